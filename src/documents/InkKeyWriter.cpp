/*
 * Turns a job's units back into an ink zone profile for the suite. LoadTemplate flattens and
 * parses the template text and finds its sheet partition. Build then appends a Front and a Back
 * side partition, holding one InkZoneProfile child per unit, plus the matching previews. Write
 * puts Build's text on disk through a temporary file and then archives it as the variant asks.
 * TemplateProblem runs the same LoadTemplate check as Build, so an operator can see why a template
 * would be refused.
 */
#include "documents/InkKeyWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "documents/ArchiveCopy.h"
#include "documents/InkKeyJob.h"
#include "documents/KeyConversion.h"
#include "documents/TextFile.h"
#include "documents/XmlNode.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::string_view kArchiveName = "InkKey.xml";
constexpr std::string_view kDummyName = "DummyColor";
// The suite may still be looking at the file it was just handed.
constexpr int kArchivePauseMs = 100;

// Builds a new element with its attributes in the order given; the caller owns it until it is
// handed to AppendChild.
std::unique_ptr<XmlNode> Element(std::string_view name,
                                 std::initializer_list<std::pair<std::string_view, std::string>>
                                     attributes) {
  auto node = std::make_unique<XmlNode>(std::string(name));
  for (const auto& [attribute, value] : attributes) {
    node->AppendAttribute(std::string(attribute), value);
  }
  return node;
}

// The unit's keys as space-separated fractions with three decimals, such as "0.250 0.000 1.000".
// With reverse set, the last key is written first.
std::string ZoneText(const InkKeyJob& job, const InkUnit& unit, bool reverse) {
  const KeyRule rule = job.variant().keyRule;
  const int width = KeyConversion::Width(rule);
  // keyCount counts entries, so it is clamped to the array and divided by the rule's width: 200
  // entries at width 2 give 100 keys. A negative count gives no keys.
  const int keys = std::clamp(unit.keyCount, 0, InkUnit::kMaxKeyEntries) / width;
  std::string text;
  for (int j = 0; j < keys; ++j) {
    const int key = reverse ? keys - 1 - j : j;
    const float fraction =
        KeyConversion::ToFraction(rule, job.settings().maxRange, &unit.keyValues[key * width]);
    char number[64];
    std::snprintf(number, sizeof number, "%.3f", static_cast<double>(fraction));
    if (j > 0) text += ' ';
    text += number;
  }
  return text;
}

// The template's tree and its sheet partition; null, with what is wrong in problem, when the
// template cannot be used.
XmlNode* LoadTemplate(std::string& templateText, XmlNode& root, std::string& problem) {
  // Line breaks become spaces before the empty check, so only zero-length text counts as empty;
  // text of nothing but line breaks goes on to the parse instead.
  std::replace(templateText.begin(), templateText.end(), '\r', ' ');
  std::replace(templateText.begin(), templateText.end(), '\n', ' ');
  if (templateText.empty()) {
    problem = "the file is missing or empty";
    return nullptr;
  }
  if (!root.Load(templateText, XmlParseOptions::Default())) {
    problem = "the file is not well-formed XML";
    return nullptr;
  }
  // Only the first InkZoneProfile whose SheetName is "S1" is taken as the sheet partition.
  XmlNode* sheet = root.FindDescendantWithAttribute("InkZoneProfile", "SheetName", "S1", 0);
  if (sheet == nullptr) problem = "the file has no InkZoneProfile with SheetName \"S1\"";
  return sheet;
}

}  // namespace

// Runs Build's own template check and keeps only the words; the parsed tree is dropped.
std::string InkKeyWriter::TemplateProblem(std::string templateText) {
  XmlNode root;
  std::string problem;
  LoadTemplate(templateText, root, problem);
  return problem;
}

std::optional<std::string> InkKeyWriter::Build(const InkKeyJob& job, std::string templateText) {
  XmlNode root;
  std::string problem;
  XmlNode* sheet = LoadTemplate(templateText, root, problem);
  if (sheet == nullptr) return std::nullopt;

  const JobSettings& settings = job.settings();
  auto front = Element("InkZoneProfile", {{"Side", "Front"}});
  auto back = Element("InkZoneProfile", {{"Side", "Back"}});
  // Numbers used units that have no separation name, in unit order: the first becomes SPOT1 and
  // the next SPOT2. Named units do not advance it.
  int spot = 0;
  // u is 1-based. Units up to frontUnitCount go to Front and the rest to Back, the same
  // front-first numbering JobReader reads them in.
  for (int u = 1; u <= settings.units; ++u) {
    const InkUnit& unit = job.units[u - 1];
    const bool isFront = u <= job.frontUnitCount;
    // Keys are reversed only when the variant reverses on write and the unit's side is set to
    // receive reversed.
    const bool reverse = job.variant().reverseOnWrite &&
                         (isFront ? settings.reverseFrontReceive : settings.reverseBackReceive);
    std::string name(kDummyName);
    std::string sweep;
    // An unused unit is written as DummyColor with an empty sweep, whatever name it carries.
    if (unit.used != 0) {
      name = unit.separationName.empty() ? "SPOT" + std::to_string(++spot) : unit.separationName;
      sweep = unit.inkSweep;
    }
    std::string zones;
    // A dummy name, whether set above or sent by the suite in any case, or a unit with no keys,
    // gets an empty ZoneSettingsX.
    if (!InkUnit::IsDummyName(name) && unit.keyCount > 0) zones = ZoneText(job, unit, reverse);
    (isFront ? front : back)
        ->AppendChild(Element("InkZoneProfile",
                              {{"Separation", name}, {"ZoneSettingsX", zones}, {"mr:InkSweep", sweep}}));
  }

  // The sheet preview is optional: without it the sides are still appended, and only the Preview
  // children are left out.
  XmlNode* preview = root.FindDescendantWithAttribute("Preview", "SheetName", "S1", 0);
  auto attach = [&](std::unique_ptr<XmlNode> side, const char* sideName, const std::string& url) {
    // A side with no units, such as Back when every unit is front, leaves neither an empty
    // partition nor a preview behind.
    if (side->GetChildCount() == 0) return;
    sheet->AppendChild(std::move(side));
    if (preview != nullptr && !url.empty()) {
      preview->AppendChild(Element("Preview", {{"Side", sideName}, {"URL", url}}));
    }
  };
  attach(std::move(front), "Front", job.frontPreviewUrl);
  attach(std::move(back), "Back", job.backPreviewUrl);
  return root.GetXml(&XmlWriteOptions::Default());
}

// Archiving does not change the result: neither ArchiveCopy's outcome nor the second write's is
// looked at.
int InkKeyWriter::Write(const InkKeyJob& job, std::string_view outputPath,
                        std::string_view templatePath, std::string_view archiveFolder) {
  Clock& clock = job.clock();
  const std::optional<std::string> text =
      Build(job, TextFile::ReadWholeFile(templatePath, clock));
  if (!text) return 0;
  // A file that did not get written is no success, and the old file left in its place must not
  // be archived as this one.
  if (TextFile::WriteFileViaTemp(outputPath, *text) != 1) return 0;

  // DatedCopy copies the file just written into archiveFolder. SecondWrite writes the same text
  // again under an archive name built from the local time.
  switch (job.variant().archive) {
    case ArchiveStep::None:
      break;
    case ArchiveStep::DatedCopy:
      clock.SleepMs(kArchivePauseMs);
      ArchiveCopy(archiveFolder, kArchiveName, outputPath, false, clock);
      break;
    case ArchiveStep::SecondWrite:
      clock.SleepMs(kArchivePauseMs);
      TextFile::WriteFileViaTemp(
          FileSystem::Join(archiveFolder, ArchiveName(clock.Local(), kArchiveName)), *text);
      break;
  }
  return 1;
}

}  // namespace inkbridge
