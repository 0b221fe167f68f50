/*
 * Reads a job file written by the suite into a job's units. ReadTree checks the path and size and
 * reads the text, and ParseTree parses it and finds the Front and Back side partitions. LoadTree
 * then checks the unit count and takes previews, names, flags, key values and key status as the
 * JobReadScope allows, clearing the units beyond the press's count. Units are numbered front
 * first, then back, by each side's child count. Errors are inserted at the start of error; most
 * appear only when the variant reports errors, while size refusals appear whenever error is given.
 */
#include "documents/JobReader.h"

#include <cstdint>
#include <optional>
#include <string>

#include "documents/InkKeyJob.h"
#include "documents/KeyConversion.h"
#include "documents/TextFile.h"
#include "documents/XmlNode.h"
#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::string_view kPathMissing = "Load - path file missing!";
constexpr std::string_view kFileEmpty = "Load - get string file empty!";
constexpr std::string_view kBadStructure = "Load - incorrect xml structure!";
constexpr std::string_view kTooLarge = "Load - file too large! ";
// Ink-key jobs are tens of kilobytes; a file many times larger is not one, and reading and parsing
// it would hold the loop and its memory for seconds.
constexpr std::uint64_t kMaxJobFileBytes = 16u << 20;
constexpr std::string_view kDefaultPreview = "default.png";
// A unit whose separation prints nothing still gets this many closed keys.
constexpr int kDummyZones = 40;
// Index into InkUnit::texts of the ductor value, the third text.
constexpr int kDuctorText = 2;

// A side is transferred unless its partition says otherwise.
bool TransferOn(const XmlNode& partition) {
  // Any value other than TRUE in any case, such as "false" or "0", turns transfer off; an empty
  // value leaves it on.
  std::string value = partition.GetAttributeValue("Transfer");
  return value.empty() || CaselessCompare::Equal(value, "TRUE");
}

// Forty "0.000" entries separated by spaces: the zone text read for a unit that takes no values
// from the file.
std::string ClosedZones() {
  std::string zones = "0.000";
  for (int j = 1; j < kDummyZones; ++j) zones += " 0.000";
  return zones;
}

// 0 no partition, 1 transferred, 2 not transferred.
int KomoriSideState(const XmlNode* partition) {
  if (partition == nullptr) return 0;
  return TransferOn(*partition) ? 1 : 2;
}

// 3 is returned when the front is transferred and the back is absent or transferred, or when only
// a transferred back exists. 1 means front transferred with the back not; 2 means back transferred
// with the front not. 0 covers the rest, such as no partitions or two untransferred sides.
int KomoriTransferMode(int front, int back) {
  if ((front == 1 && (back == 0 || back == 1)) || (front == 0 && back == 1)) return 3;
  if (front == 1 && back == 2) return 1;
  if (front == 2 && back == 1) return 2;
  return 0;
}

// Mode 3 reads units of both sides, mode 1 only front units, mode 2 only back units, and mode 0
// none.
bool SideTransferred(int transferMode, bool front) {
  return transferMode == 3 || transferMode == (front ? 1 : 2);
}

// The parts of a job file every reader looks up.
struct JobTree {
  XmlNode root;
  const XmlNode* front = nullptr;
  const XmlNode* back = nullptr;
  int frontCount = 0;
  int backCount = 0;

  // The unit's element below its side partition: front units first, then back units.
  const XmlNode* UnitElement(const XmlNode* frontParent, const XmlNode* backParent,
                             std::string_view name, std::string_view attribute, int unit) const {
    // unit is 0-based across the job: with 4 front children, unit 5 is looked up below the back
    // parent at index 1, its second match.
    const bool isFront = unit < frontCount;
    const XmlNode* parent = isFront ? frontParent : backParent;
    if (parent == nullptr) return nullptr;
    // The index counts matching elements below the parent; std::nullopt leaves the attribute's
    // value open.
    return parent->FindDescendantWithAttribute(name, attribute, std::nullopt,
                                               isFront ? unit : unit - frontCount);
  }
  const XmlNode* Separation(int unit) const {
    // A unit's separation is the matching InkZoneProfile below its side that carries
    // ZoneSettingsX.
    return UnitElement(front, back, "InkZoneProfile", "ZoneSettingsX", unit);
  }
};

// Parses a job's text; on failure says why (when the console reports it) and returns false.
bool ParseTree(const InkKeyJob& job, std::string_view text, std::string* error, JobTree& tree) {
  // These messages depend on reportsErrors; a null error never receives text.
  const bool reports = error != nullptr && job.variant().reportsErrors;
  if (text.empty()) {
    if (reports) error->insert(0, kFileEmpty);
    return false;
  }
  XmlParseOptions& parse = XmlParseOptions::Default();
  if (!tree.root.Load(text, parse)) {
    // The parser's depth and element-count limits count as a size refusal, and its own error text
    // is added to the message.
    const bool tooLarge = parse.errorCode == XmlParseError::TooDeep ||
                          parse.errorCode == XmlParseError::TooManyElements;
    // Whatever the console reports otherwise, a file refused for its size says so: the operator
    // must learn it was not a job, not that the loop failed.
    if (tooLarge && error != nullptr) {
      error->insert(0, std::string(kTooLarge) + parse.errorText);
    } else if (reports) {
      error->insert(0, kBadStructure);
    }
    return false;
  }
  // Only the first Front and the first Back partition are used. Either may be missing, which
  // leaves its count at 0.
  tree.front = tree.root.FindDescendantWithAttribute("InkZoneProfile", "Side", "Front", 0);
  tree.back = tree.root.FindDescendantWithAttribute("InkZoneProfile", "Side", "Back", 0);
  // Every child counts, not only separations: that is how the suite numbers its units.
  tree.frontCount = tree.front != nullptr ? static_cast<int>(tree.front->GetChildCount()) : 0;
  tree.backCount = tree.back != nullptr ? static_cast<int>(tree.back->GetChildCount()) : 0;
  return true;
}

// Reads and parses the file; on failure says why (when the console reports it) and returns false.
bool ReadTree(const InkKeyJob& job, std::string_view path, std::string* error, std::string& text,
              JobTree& tree) {
  if (path.empty()) {
    if (error != nullptr && job.variant().reportsErrors) error->insert(0, kPathMissing);
    return false;
  }
  // A size that cannot be read does not stop the read; only a known size over 16 MiB does,
  // reported for example as "Load - file too large! 20000000 bytes, at most 16777216".
  const std::optional<std::uint64_t> size = FileSystem::Current().Size(path);
  if (size && *size > kMaxJobFileBytes) {
    if (error != nullptr) {
      error->insert(0, std::string(kTooLarge) + std::to_string(*size) + " bytes, at most " +
                           std::to_string(kMaxJobFileBytes));
    }
    return false;
  }
  // The text is handed back as well, since a key status may later be read from the job text
  // itself.
  text = TextFile::ReadWholeFile(path, job.clock());
  return ParseTree(job, text, error, tree);
}

std::string PreviewUrl(const JobTree& tree, std::string_view side, const JobVariant& variant) {
  const XmlNode* preview = tree.root.FindDescendantWithAttribute("Preview", "Side", side, 0);
  std::string url = preview != nullptr ? preview->GetAttributeValue("URL") : std::string();
  // A side without a URL falls back to default.png only for variants that ask for it. Otherwise it
  // stays empty, and InkKeyWriter then writes no preview for that side.
  if (url.empty() && variant.defaultPreview) url = kDefaultPreview;
  return url;
}

// Used and transfer flags of one unit that has been read, by the console's rule.
void SetFlags(InkUnit& unit, const JobTree& tree, int index, bool used, const JobVariant& variant) {
  // Print conditions are matched like separations: the unit's index picks the matching
  // PrintCondition carrying Separation below its side's condition element.
  const XmlNode* frontCondition =
      tree.root.FindDescendantWithAttribute("PrintCondition", "Side", "Front", 0);
  const XmlNode* backCondition =
      tree.root.FindDescendantWithAttribute("PrintCondition", "Side", "Back", 0);
  const XmlNode* condition =
      tree.UnitElement(frontCondition, backCondition, "PrintCondition", "Separation", index);
  auto updates = [condition] {
    // UpdateUnit counts as set when it contains "TRUE" anywhere, matched case-sensitively, so
    // "true" does not count.
    return condition->GetAttributeValue("UpdateUnit").find("TRUE") != std::string::npos;
  };

  unit.used = used ? 1 : 0;
  switch (variant.transferRule) {
    case TransferRule::None:
      unit.transfer = 0;
      break;
    case TransferRule::UpdateUnit:
      // A used unit without a print condition is transferred; one with a condition is transferred
      // only when UpdateUnit is set.
      unit.transfer = used && (condition == nullptr || updates()) ? 1 : 0;
      break;
    case TransferRule::SideThenUpdateUnit: {
      const XmlNode* side = index < tree.frontCount ? tree.front : tree.back;
      // Transfer here comes from the side partition. The condition decides used instead: a used
      // unit whose condition lacks UpdateUnit TRUE becomes unused.
      unit.transfer = side != nullptr && TransferOn(*side) ? 1 : 0;
      if (used && condition != nullptr) unit.used = updates() ? 1 : 0;
      break;
    }
    case TransferRule::KomoriSides:
      // Only units of a transferred side are read at all.
      unit.transfer = 1;
      break;
  }
}

void ReadKeys(InkUnit& unit, std::string_view zoneText, const JobSettings& settings, KeyRule rule) {
  const int width = KeyConversion::Width(rule);
  const std::vector<std::string> pieces = SplitText(zoneText, " ");
  // Every entry is zeroed first, so values past keysPerUnit from an earlier job do not linger.
  unit.keyValues.fill(0);
  for (int j = 0; j < settings.keysPerUnit; ++j) {
    std::optional<std::string_view> piece;
    // Keys beyond the pieces in the text get no piece (nullopt) for ToConsole to handle; pieces
    // past keysPerUnit are ignored.
    if (j < static_cast<int>(pieces.size())) piece = pieces[j];
    KeyConversion::ToConsole(rule, settings.maxRange, piece, &unit.keyValues[j * width]);
  }
  // keyCount counts entries: 60 keys at width 2 give 120.
  unit.keyCount = settings.keysPerUnit * width;
}

void ReadKeyStatus(InkKeyJob& job, const JobLoadOptions& options, std::string_view jobText,
                   std::string& error) {
  std::string text;
  switch (job.variant().keyStatus) {
    case KeyStatusSource::None:
      return;
    case KeyStatusSource::StatusFile:
      // With no status path, StatusFile hands empty text to LoadKeyStatus.
      if (!options.keyStatusPath.empty()) {
        text = TextFile::ReadWholeFile(options.keyStatusPath, job.clock());
      }
      break;
    case KeyStatusSource::StatusFileOrJobText:
      // Without a status file, the job text itself serves as the status source.
      text = options.keyStatusPath.empty()
                 ? std::string(jobText)
                 : TextFile::ReadWholeFile(options.keyStatusPath, job.clock());
      break;
  }
  job.LoadKeyStatus(text, error);
}

// Takes a parsed job into the units. path is the file the text came from, empty for text that
// came from memory.
int LoadTree(InkKeyJob& job, const JobTree& tree, std::string_view text, std::string_view path,
             std::string& error, const JobLoadOptions& options, const JobReadScope& scope,
             UnitMismatch* mismatch) {
  const JobVariant& variant = job.variant();
  const JobSettings& settings = job.settings();
  // Every child of both sides counts toward the total. The file is deleted only when it came from
  // a path and the options allow it, and the error then starts like "F-4; B-3; U-8".
  if (variant.checksUnitCount && tree.frontCount + tree.backCount != settings.units) {
    // The suite must send this job again for this press; the caller has archived it.
    if (options.deleteOnUnitMismatch && !path.empty()) FileSystem::Current().DeleteFile(path);
    error.insert(0, "F-" + std::to_string(tree.frontCount) + "; B-" +
                        std::to_string(tree.backCount) + "; U-" + std::to_string(settings.units));
    if (mismatch != nullptr) *mismatch = UnitMismatch{tree.frontCount, tree.backCount, settings.units};
    return 0;
  }

  if (scope.previews) {
    job.frontPreviewUrl = PreviewUrl(tree, "Front", variant);
    job.backPreviewUrl = PreviewUrl(tree, "Back", variant);
  }
  job.frontUnitCount = tree.frontCount;
  if (variant.transferRule == TransferRule::KomoriSides) {
    // The mode is set before the unit loop, which relies on it to skip untransferred sides.
    job.transferMode = KomoriTransferMode(KomoriSideState(tree.front), KomoriSideState(tree.back));
  }

  // Colour-sequence scopes round fraction keys to the nearest value; every other rule stays as the
  // variant sets it.
  const KeyRule rule = scope.nearestRounding && variant.keyRule == KeyRule::Fraction
                           ? KeyRule::FractionNearest
                           : variant.keyRule;
  for (int i = 0; i < settings.units; ++i) {
    InkUnit& unit = job.units[i];
    if (variant.transferRule == TransferRule::KomoriSides &&
        !SideTransferred(job.transferMode, i < tree.frontCount)) {
      continue;
    }
    const XmlNode* separation = tree.Separation(i);
    const std::string name =
        separation != nullptr ? separation->GetAttributeValue("Separation") : std::string();
    // A unit with no separation element is not a dummy; it gets an empty name, is unused, and
    // reads sweep "0" with closed zones.
    const bool dummy = separation != nullptr && InkUnit::IsDummyName(name);

    if (scope.namesAndFlags) {
      // Variants that keep names once set overwrite only an empty name, so a name taken earlier
      // survives later jobs.
      if (!variant.keepsNamesOnceSet || unit.separationName.empty()) unit.separationName = name;
      // Used means the separation exists and is not a dummy, unless the variant counts dummies as
      // used.
      SetFlags(unit, tree, i, separation != nullptr && (!dummy || variant.dummyIsUsed), variant);
    }
    if (scope.sweepsAndValues) {
      unit.inkSweep = separation != nullptr ? separation->GetAttributeValue("mr:InkSweep") : "0";
      // Missing or dummy separations read forty closed zones instead, unless the variant keeps a
      // dummy's values from the file.
      const bool zonesFromFile = separation != nullptr && (!dummy || variant.dummyKeepsValues);
      ReadKeys(unit, zonesFromFile ? separation->GetAttributeValue("ZoneSettingsX") : ClosedZones(),
               settings, rule);
    }
    if (options.resetDuctorTexts) unit.texts[kDuctorText] = "0";
  }

  // Units past the press's count are cleared in the same scopes, but their names, sweeps and entry
  // values stay as they were.
  for (int i = settings.units; i < InkKeyJob::kUnitCount; ++i) {
    InkUnit& unit = job.units[i];
    if (scope.namesAndFlags) {
      unit.used = 0;
      unit.transfer = 0;
    }
    if (scope.sweepsAndValues) unit.keyCount = 0;
  }

  // The saved copy is taken from every unit after loading, so it holds the keys just loaded.
  if (variant.keepsSecondCopy && scope.sweepsAndValues) {
    for (InkUnit& unit : job.units) {
      unit.savedKeyCount = unit.keyCount;
      unit.savedKeyValues = unit.keyValues;
    }
  }
  // Key status is read last; its problems go into error but do not change the result of 1.
  if (scope.keyStatus) ReadKeyStatus(job, options, text, error);
  return 1;
}

// Names only: every unit up to the press's count is marked used, with an empty name when its
// separation is missing. Keys and transfer flags stay untouched.
void TakeSeparationNames(InkKeyJob& job, const JobTree& tree) {
  job.frontUnitCount = tree.frontCount;
  for (int i = 0; i < job.settings().units; ++i) {
    const XmlNode* separation = tree.Separation(i);
    job.units[i].separationName =
        separation != nullptr ? separation->GetAttributeValue("Separation") : std::string();
    job.units[i].used = 1;
  }
}

}  // namespace

// Leaves names, flags and key status untouched, and every other part as the default scope has it.
JobReadScope JobReadScope::JobValues() {
  JobReadScope scope;
  scope.namesAndFlags = false;
  scope.keyStatus = false;
  return scope;
}

// Names and flags with nearest rounding, and values only when withValues is set; no previews or
// key status.
JobReadScope JobReadScope::ColourSequence(bool withValues) {
  JobReadScope scope;
  scope.previews = false;
  scope.sweepsAndValues = withValues;
  scope.keyStatus = false;
  scope.nearestRounding = true;
  return scope;
}

int JobReader::Load(InkKeyJob& job, std::string_view path, std::string& error,
                    const JobLoadOptions& options, const JobReadScope& scope,
                    UnitMismatch* mismatch) {
  // Cleared first, so after a 0 it holds only this load's reason, or nothing when the console
  // reports none.
  error.clear();
  std::string text;
  JobTree tree;
  if (!ReadTree(job, path, &error, text, tree)) return 0;
  return LoadTree(job, tree, text, path, error, options, scope, mismatch);
}

int JobReader::LoadFromText(InkKeyJob& job, std::string_view text, std::string& error,
                            const JobLoadOptions& options, const JobReadScope& scope,
                            UnitMismatch* mismatch) {
  error.clear();
  JobTree tree;
  if (!ParseTree(job, text, &error, tree)) return 0;
  // Text from memory has no path, so a unit mismatch deletes nothing.
  return LoadTree(job, tree, text, std::string_view(), error, options, scope, mismatch);
}

void JobReader::LoadSeparationNames(InkKeyJob& job, std::string_view path) {
  std::string text;
  JobTree tree;
  // Failures give no error text, and the job then stays as it was.
  if (ReadTree(job, path, nullptr, text, tree)) TakeSeparationNames(job, tree);
}

void JobReader::LoadSeparationNamesFromText(InkKeyJob& job, std::string_view text) {
  JobTree tree;
  if (ParseTree(job, text, nullptr, tree)) TakeSeparationNames(job, tree);
}

}  // namespace inkbridge
