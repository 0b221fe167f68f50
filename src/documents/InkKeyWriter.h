#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inkbridge {

class InkKeyJob;

// Writes a job's units back for the suite as an ink zone profile file, built on the installation's
// template ("CVL_template.XML").
class InkKeyWriter {
 public:
  // Builds the file, writes it through a temporary and archives it as the job's console does.
  // 1 when written; 0 for an unusable template or when the file could not be written (the
  // previous file then stays, and nothing is archived).
  static int Write(const InkKeyJob& job, std::string_view outputPath,
                   std::string_view templatePath, std::string_view archiveFolder);

  // The file's text: the template with a Front and a Back side partition appended to its sheet
  // partition ("InkZoneProfile" with SheetName "S1") and the previews to its sheet preview.
  // nullopt when the template is empty, does not load or has no sheet partition.
  static std::optional<std::string> Build(const InkKeyJob& job, std::string templateText);
  // What makes the template unusable for Build, in words for the operator; empty when it is fine.
  static std::string TemplateProblem(std::string templateText);
};

}  // namespace inkbridge
