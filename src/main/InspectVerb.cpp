// inkbridge inspect: loads a job file the way a console's driver would and shows what the console
// would receive, so that an operator can check a job before the bridge sends it. The console is
// the one the folder's INI file configures, unless the options name one.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/InstallationFamily.h"
#include "app/LoopApp.h"
#include "bridge/ConsoleFamilies.h"
#include "documents/InkKeyJob.h"
#include "documents/TextFile.h"
#include "documents/XmlNode.h"
#include "komori/KomoriHexFrames.h"
#include "komori/KomoriProtocol.h"
#include "main/Verbs.h"
#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

// A fresh installation's configuration; the options override it.
constexpr const char* kDefaultSystem = "MAN LoopLink";
// MAN PressType 1 is MAN WIN / System 95, going by the --press-type description below.
constexpr int kDefaultPressType = 1;
constexpr int kDefaultUnits = 6;
constexpr int kDefaultKeys = 34;
constexpr int kDefaultPqcType = 4;
constexpr int kDefaultKomoriType = 1;

// Filled first from the command line, then possibly overwritten from the folder's INI by
// TakeConfiguration; Inspect takes it by value, so those overwrites stay inside that one call.
struct InspectRequest {
  std::string jobPath;
  std::string system = kDefaultSystem;
  int pressType = kDefaultPressType;
  int units = kDefaultUnits;
  int keys = kDefaultKeys;
  // Left empty unless --max-range is given or an INI file is read; while empty, InspectFor uses
  // DefaultMaxRange for the console's system.
  std::optional<int> maxRange;
  int pqcType = kDefaultPqcType;
  int komoriType = kDefaultKomoriType;
  bool reverseFrontSend = false;
  bool reverseBackSend = false;
  std::string statusPath;
  // --all runs InspectFor once for each console in Inspect's fixed list; --xml prints the file
  // alone and skips configuration and consoles entirely.
  bool every = false;
  bool xml = false;
  // Where the console's settings came from, for the "configuration:" line.
  std::string configuration = "defaults";
};

// The console options of the verb; any of them given overrides the folder's configuration.
struct ConsoleOptions {
  // Only these options decide whether the INI file is ignored; an option counts as given when the
  // parser saw it at least once, and defaults shown through capture_default_str do not count.
  std::vector<CLI::Option*> all;
  bool AnyGiven() const {
    return std::any_of(all.begin(), all.end(), [](const CLI::Option* o) { return o->count() > 0; });
  }
};

// One console as the configuration names it.
struct ConsoleChoice {
  std::string system;
  // Printed only for systems that start with "MAN".
  int pressType;
};

// The KBA and Komori installations count keys from 0 to 100, the others to 250.
int DefaultMaxRange(const std::string& system) {
  // The comparisons ignore case, so "komori" and "kba ethernet" also get 100; any unknown system
  // gets 250.
  return CaselessCompare::Equal(system, "KBA Arcnet") ||
                 CaselessCompare::Equal(system, "KBA Ethernet") ||
                 CaselessCompare::Equal(system, "Komori")
             ? 100
             : 250;
}

// Returns the text for one key, where key points at KeyWidth entries of the sent values.
// Hex-framed Komori consoles show the first entry as two hex digits. TwoByteFraction combines the
// entries through KeyNumber and shows "-" for kNoTwoByteValue. Every other rule shows only the
// first entry.
std::string KeyText(const JobVariant& variant, const std::int32_t* key) {
  // A hex-framed Komori console receives each key as two hex digits.
  if (KomoriProtocol::Row(variant.komoriProtocol).HexFramed()) {
    return KomoriHexFrames::HexByte(key[0]);
  }
  switch (variant.keyRule) {
    case KeyRule::TwoByteFraction: {
      const int number = KeyConversion::KeyNumber(variant.keyRule, key);
      return number == KeyConversion::kNoTwoByteValue ? "-" : std::to_string(number);
    }
    default:
      return std::to_string(key[0]);
  }
}

// Any mode other than 1 to 3, negative ones included, prints as "0 (nothing)".
std::string TransferModeText(int mode) {
  switch (mode) {
    case 1:
      return "1 (front side only)";
    case 2:
      return "2 (back side only)";
    case 3:
      return "3 (both sides)";
    default:
      return "0 (nothing)";
  }
}

// Each value is cast to int, so values stored as chars print as numbers rather than characters;
// count must not exceed the size of values.
template <typename Values>
void PrintList(const char* label, const Values& values, int count, std::ostream& out) {
  out << "         " << label << ":";
  for (int k = 0; k < count; ++k) out << " " << static_cast<int>(values[k]);
  out << "\n";
}

// statusRead: whether this console reads key status at all (and densities with it).
void PrintUnits(const InkKeyJob& job, bool statusRead, std::ostream& out) {
  const JobVariant& variant = job.variant();
  // Each key takes width entries, so the header's key count is keyCount / width; for example 68
  // entries at width 2 print as keys 34.
  const int width = variant.KeyWidth();
  for (int i = 0; i < job.settings().units; ++i) {
    const InkUnit& unit = job.units[i];
    char head[160];
    std::snprintf(head, sizeof head,
                  "unit %2d  %-5s  %-20s used %d  transfer %d  sweep %-4s keys %d", i + 1,
                  job.IsFrontUnit(i) ? "front" : "back", unit.separationName.c_str(), unit.used,
                  unit.transfer, unit.inkSweep.c_str(), unit.keyCount / width);
    out << head << "\n";
    // The buffer is sized for the largest unit, so GetUnitKeys can fill any unit; count is how
    // many entries it actually wrote.
    std::vector<std::int32_t> sent(InkUnit::kMaxKeyEntries);
    const int count = job.GetUnitKeys(i, sent);
    const JobSettings& settings = job.settings();
    // Keys are reversed only when the variant reverses inside frames and the flag for this unit's
    // side is set; IsFrontUnit picks which flag applies.
    if (variant.reverseInFrames &&
        (job.IsFrontUnit(i) ? settings.reverseFrontSend : settings.reverseBackSend)) {
      std::reverse(sent.begin(), sent.begin() + count);  // one-entry keys only
    }
    out << "         values:";
    // The loop steps over whole keys only, so a partial key at the end is dropped; count 7 at
    // width 2 prints the keys at entries 0, 2 and 4, and entry 6 is left out.
    for (int k = 0; k + width <= count; k += width) out << " " << KeyText(variant, &sent[k]);
    out << "\n";
    if (!statusRead) continue;
    // The status lists use keysPerUnit from the settings, not the unit's keyCount.
    const int keys = job.settings().keysPerUnit;
    PrintList("status", unit.keyStatus, keys, out);
    if (variant.readsDensities) {
      PrintList("density", unit.density, keys, out);
      PrintList("measured", unit.measuredDensity, keys, out);
    }
  }
}

// The children of the job's Front and Back partitions: the units the suite numbers.
int SeparationCount(const std::string& path) {
  XmlNode root;
  // A file that does not parse counts as 0 separations, so it can never trip the surplus check in
  // InspectFor.
  if (!root.Load(TextFile::ReadWholeFile(path))) return 0;
  int count = 0;
  for (const char* side : {"Front", "Back"}) {
    // Only the first partition found for each side is counted, and every one of its children
    // counts as a separation.
    const XmlNode* partition = root.FindDescendantWithAttribute("InkZoneProfile", "Side", side, 0);
    if (partition != nullptr) count += static_cast<int>(partition->GetChildCount());
  }
  return count;
}

// Loads the job for one console and prints it; 0 when the console would take the job.
int InspectFor(const InspectRequest& request, const ConsoleChoice& console, std::ostream& out,
               std::ostream& err) {
  const ConsoleFamily* family = ConsoleFamilies::Find(console.system, console.pressType);
  if (family == nullptr) {
    err << "inkbridge inspect: unknown system \"" << console.system << "\" ("
        << ConsoleFamilies::SystemList() << ")\n";
    return 2;
  }
  // Both Komori-related types are passed for every family; the family's job function decides what
  // they mean.
  const JobVariant variant = family->job(request.pqcType, request.komoriType);
  JobSettings settings;
  settings.units = request.units;
  settings.keysPerUnit = request.keys;
  settings.maxRange = request.maxRange.value_or(DefaultMaxRange(console.system));
  settings.reverseFrontSend = request.reverseFrontSend;
  settings.reverseBackSend = request.reverseBackSend;
  InkKeyJob job(variant, settings);
  // Everything printed from here comes from the job's own settings rather than the request, so the
  // output shows what the job will actually use.
  settings = job.settings();

  const KeyRange range = KeyConversion::Range(variant.keyRule, settings.maxRange);
  out << "console: " << variant.name << " (system \"" << console.system << "\"";
  // The size test guards substr, and the comparison ignores case, so "man LoopWeb" also shows its
  // PressType.
  if (console.system.size() >= 3 && CaselessCompare::Equal(console.system.substr(0, 3), "MAN")) {
    out << ", PressType " << console.pressType;
  }
  out << "): " << settings.units << " units, " << settings.keysPerUnit << " keys, MaxRange "
      << settings.maxRange << ", key values " << range.lowest << ".." << range.highest << "\n";

  JobLoadOptions options;
  options.keyStatusPath = request.statusPath;
  options.deleteOnUnitMismatch = false;  // looking must not cost the operator the file
  std::string error;
  // All fields start at -1; if units is still negative after a failed load, the failure was
  // something other than a unit mismatch.
  UnitMismatch mismatch{-1, -1, -1};
  // Only a result of 1 means the job was taken; any other value takes the failure path and exits
  // 1.
  if (job.LoadJob(request.jobPath, error, options, &mismatch) != 1) {
    if (mismatch.units >= 0) {
      err << "inkbridge inspect: not taken: the job has " << mismatch.front << " front and "
          << mismatch.back << " back separations, the press " << mismatch.units
          << " units (the bridge would delete the file and tell the operator)\n";
    } else {
      err << "inkbridge inspect: not taken: "
          << (error.empty() ? "the file cannot be read as a job" : error) << "\n";
      // This test only adds a hint for the operator; the exit code stays 1 whether it passes or
      // not.
      if (!FileSystem::Current().ReadExclusive(request.jobPath)) {
        err << "(the file is read-only or still open for writing: the bridge does not read such a"
               " file either)\n";
      }
    }
    return 1;
  }
  // A job that loads but leaves all of the press's units unused still counts as not taken; units
  // beyond settings.units are not looked at.
  if (std::none_of(job.units.begin(), job.units.begin() + job.settings().units,
                   [](const InkUnit& unit) { return unit.used != 0; })) {
    err << "inkbridge inspect: not taken: the job holds no key values for any unit\n";
    return 1;
  }
  // A console that does not count the job's units takes the first ones and drops the rest.
  const int separations = SeparationCount(request.jobPath);
  if (separations > job.settings().units) {
    err << "inkbridge inspect: the job has " << separations << " separations, more than the "
        << "press's " << job.settings().units << " units: the last "
        << separations - job.settings().units << " would not reach the console\n";
    return 1;
  }
  // The variant's own key-status source decides this first; a density-reading variant can also
  // turn it on when --status names a file.
  bool statusRead = variant.keyStatus != KeyStatusSource::None;
  if (variant.readsDensities && !request.statusPath.empty()) {
    // The KBA driver reads key status and densities in a step of its own.
    job.LoadKeyStatus(TextFile::ReadWholeFile(request.statusPath), error);
    statusRead = true;
  }
  out << "front units: " << job.frontUnitCount << "  front preview: " << job.frontPreviewUrl
      << "  back preview: " << job.backPreviewUrl << "\n";
  if (variant.transferRule == TransferRule::KomoriSides) {
    out << "transfer mode: " << TransferModeText(job.transferMode) << "\n";
  }
  out << "values in the console's units, in the order it receives them:\n";
  PrintUnits(job, statusRead, out);
  if (!statusRead) out << "(no key status: this console's reader does not read one)\n";
  // error can hold a message left over from LoadJob or LoadKeyStatus even after a successful load;
  // it only adds a note.
  if (!error.empty()) out << "note: " << error << "\n";
  return 0;
}

int PrintXml(const std::string& path, std::ostream& out, std::ostream& err) {
  const std::string text = TextFile::ReadWholeFile(path);
  XmlNode root;
  // An empty file is reported the same way as one that does not parse.
  if (text.empty() || !root.Load(text, XmlParseOptions::Default())) {
    err << "inkbridge inspect: not well-formed, or not readable: " << path << "\n";
    return 1;
  }
  // The output is the XML model rendered again with default options, not the file's raw bytes.
  out << root.GetXml(&XmlWriteOptions::Default()) << "\n";
  return 0;
}

// The folder's configuration in the request, unless console options were given; false with a
// reason when the folder's INI file cannot be used.
bool TakeConfiguration(InspectRequest& request, bool optionsGiven, std::string& reason) {
  const std::string folder = FileSystem::Current().CurrentFolder();
  // Once any console option is given, the INI file is not read at all: the options not given keep
  // their built-in defaults. For example, --units 8 alone inspects a MAN LoopLink press with 34
  // keys, whatever the INI says.
  if (optionsGiven) {
    request.configuration = "options";
    return true;
  }
  if (!InstallationFamily::AnyIniFile(folder)) {
    request.configuration = "defaults (no CVLoop*.ini here)";
    return true;
  }
  LoopAppOptions appOptions;
  appOptions.endOlderCopy = false;
  LoopApp app(appOptions);
  // A failed Prepare leaves its reason in reason, and Inspect turns that into exit code 2.
  if (!app.Prepare(reason)) return false;
  LoopConfig& config = app.config();
  config.Load(app.iniPath(), app.Locations(true));  // read only: nothing is saved
  request.configuration = "./" + FileSystem::FileName(app.iniPath());
  request.system = config.GetSystem();
  request.pressType = config.GetPressType();
  request.units = config.GetUnits();
  request.keys = config.GetInkKeys();
  // This always fills the optional, so with an INI file present DefaultMaxRange is never used.
  request.maxRange = config.GetMaxRange();
  request.pqcType = config.GetPQCType();
  request.komoriType = config.GetKomoriType();
  request.reverseFrontSend = config.GetReverseKeysFrontSend();
  request.reverseBackSend = config.GetReverseKeysBackSend();
  return true;
}

int Inspect(InspectRequest request, bool optionsGiven, std::ostream& out, std::ostream& err) {
  // A missing job file is reported with 1 before the configuration is read or any XML is parsed.
  if (!FileSystem::Current().IsFile(request.jobPath)) {
    err << "inkbridge inspect: no such file: " << request.jobPath << "\n";
    return 1;
  }
  // --xml is handled before configuration, so an unusable INI file does not stop it.
  if (request.xml) return PrintXml(request.jobPath, out, err);
  std::string reason;
  if (!TakeConfiguration(request, optionsGiven, reason)) {
    err << "inkbridge inspect: " << reason << "\n";
    return 2;
  }
  out << "configuration: " << request.configuration << "\n";
  out << "job file: " << request.jobPath << "\n";
  if (!request.every) return InspectFor(request, {request.system, request.pressType}, out, err);
  // The seven consoles cover both MAN systems at PressType 0 and 1, plus KBA Arcnet, Komori and
  // Shinohara; KBA Ethernet is not in the list.
  const ConsoleChoice consoles[] = {{"MAN LoopLink", 0}, {"MAN LoopLink", 1}, {"MAN LoopWeb", 0},
                                    {"MAN LoopWeb", 1},  {"KBA Arcnet", 0},   {"Komori", 0},
                                    {"Shinohara", 0}};
  int result = 0;
  for (const ConsoleChoice& console : consoles) {
    out << "\n";
    // Every console is tried even after one fails, and the result is the worst code seen: one
    // console refusing with 1 while the rest take the job gives 1.
    result = std::max(result, InspectFor(request, console, out, err));
  }
  return result;
}

}  // namespace

void AddInspectVerb(CLI::App& app, int& exitCode) {
  // Shared so the request outlives AddInspectVerb; the callback captures it and passes Inspect a
  // copy.
  auto request = std::make_shared<InspectRequest>();
  CLI::App* verb = app.add_subcommand(
      "inspect",
      "Load a job file as a console would and show the keys it would receive; the console is the "
      "one the INI file of the current folder configures, unless the options name one");
  verb->add_option("JOBFILE", request->jobPath, "The job file (ink zone profile XML)")->required();
  auto console = std::make_shared<ConsoleOptions>();
  // Only these nine options count as console options; --status, --all and --xml leave the INI file
  // in use.
  console->all = {
      verb->add_option("--system", request->system,
                       "MAN LoopLink, MAN LoopWeb, KBA Arcnet, KBA Ethernet, Komori or Shinohara")
          ->capture_default_str(),
      verb->add_option("--press-type", request->pressType,
                       "MAN consoles: 0 RCI / System 90, 1 MAN WIN / System 95")
          ->capture_default_str(),
      verb->add_option("--units", request->units, "Printing units (at most 12)")
          ->capture_default_str(),
      verb->add_option("--keys", request->keys, "Ink keys per unit (at most 100)")
          ->capture_default_str(),
      verb->add_option("--max-range", request->maxRange,
                       "Console value of a fully open key (default 250; KBA and Komori 100)"),
      verb->add_option("--pqc-type", request->pqcType, "Komori PQC type, 3 or 4")
          ->capture_default_str(),
      verb->add_option("--komori-type", request->komoriType, "Komori console type")
          ->capture_default_str(),
      verb->add_flag("--reverse-front-send", request->reverseFrontSend,
                     "Front units receive their keys last key first"),
      verb->add_flag("--reverse-back-send", request->reverseBackSend,
                     "Back units receive their keys last key first"),
  };
  verb->add_option("--status", request->statusPath, "Key-status file (\"currentkeys.xml\")");
  verb->add_flag("--all", request->every, "Show the job for every console family");
  verb->add_flag("--xml", request->xml, "Print the file as the bridge's XML model prints it");
  verb->callback([request, console, &exitCode] {
    exitCode = Inspect(*request, console->AnyGiven(), std::cout, std::cerr);
  });
}

}  // namespace inkbridge
