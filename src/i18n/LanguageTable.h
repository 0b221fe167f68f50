#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "i18n/LanguageFile.h"
#include "platform/Clock.h"

namespace inkbridge {

// The texts the operator reads, looked up by key ("BT_", "ST_", "MSG_", "INI_", "MSG_p"): from the
// active language file where it gives a text, else from the built-in English table. Safe to use
// from the loop thread and a front-end thread at once.
class LanguageTable {
 public:
  LanguageTable() = default;
  LanguageTable(const LanguageTable&) = delete;
  LanguageTable& operator=(const LanguageTable&) = delete;

  // The table the whole program shares.
  static LanguageTable& Instance();

  // Activates the first file of the application folder's "Language" folder whose language name
  // matches language. Returns false, and leaves only the built-in texts in force, when none does
  // (missing folder, unreadable or broken files, an unknown name).
  bool Load(std::string_view applicationFolder, std::string_view language,
            Clock& clock = Clock::System());

  // Makes file the active language; null leaves the built-in texts alone in force.
  void Activate(std::unique_ptr<LanguageFile> file);

  // The name of the active language file, empty when the built-in texts are in force.
  std::string ActiveLanguage() const;

  // The text for key with "//" turned into line breaks; empty when neither the language file nor
  // the built-in table knows it. "MSG_31" comes back filled with the unit configuration.
  std::string Lookup(std::string_view key) const;

  // The caption of a window control: the looked-up text, or the control's own fallback when that
  // is empty.
  std::string ControlCaption(std::string_view key) const;

  // The configured unit count and whether a Komori varnish unit is set up, for the unit mismatch
  // message. Whoever owns the configuration passes them on each change; until then the
  // configuration defaults (6 units, no varnish unit) are used.
  void SetUnitConfiguration(int units, bool komoriVarnish);

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<LanguageFile> file_;
  int units_ = 6;
  bool komoriVarnish_ = false;
};

}  // namespace inkbridge
