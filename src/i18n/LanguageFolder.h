#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/LanguageFile.h"
#include "platform/Clock.h"

namespace inkbridge {

// The "Language" folder of the application folder, where the language files lie.
class LanguageFolder {
 public:
  static std::string Path(std::string_view applicationFolder);

  // Every file of the folder whose name ends in ".xml" (any case), sorted by name. Empty when the
  // folder is missing.
  static std::vector<std::string> Files(std::string_view applicationFolder);

  // The language name of every file that names one, in file order: the choices offered to the
  // operator. Files that cannot be read or parsed, or name no language, are left out.
  static std::vector<std::string> LanguageNames(std::string_view applicationFolder, Clock& clock);

  // The first file whose language name matches language; null when none does.
  static std::unique_ptr<LanguageFile> Find(std::string_view applicationFolder,
                                            std::string_view language, Clock& clock);
};

}  // namespace inkbridge
