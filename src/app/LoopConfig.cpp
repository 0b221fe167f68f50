/*
 * Holds the bridge's settings as a plain value struct plus one origin record per field, both
 * reached through the field table of LoopConfigFields. LoadIni resets everything to defaults, then
 * walks that table in its order, reading, correcting and possibly forcing each key, so a field's
 * rules may rely on fields read before it. Load adds the suite's overrides through ConfigImport
 * afterwards. Save and SaveTo write a fresh INI file from the table's save order. The Assign,
 * Remark and ApplyCorrections methods let the import step set values and keep their origins.
 */
#include "app/LoopConfig.h"

#include "app/ConfigImport.h"
#include "app/PressSystem.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {

namespace {

// Note put on a field's origin when a rule changed the value read; for example InkKeys 0 becomes
// 34 with the note corrected from "0".
std::string Corrected(std::string_view from) {
  return "corrected from \"" + std::string(from) + "\"";
}

// The keys a forcing rule names, split at the commas.
std::vector<std::string_view> KeysOf(std::string_view list) {
  // Each piece between commas is taken as written, with no trimming, so the forced lists in the
  // field table carry no spaces; "A,B" gives "A" and "B".
  std::vector<std::string_view> keys;
  while (!list.empty()) {
    auto comma = list.find(',');
    keys.push_back(list.substr(0, comma));
    // With no comma left, the whole rest was pushed as the last key, and the empty view ends the
    // loop.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return keys;
}

}  // namespace

LoopConfig::LoopConfig() {
  Reset();
}

// Clears values and origins, then fills in each field that has a defaultFor rule, in table order,
// so PerfectorDefault sees the Units value already in place. With the constructor's Other kind,
// MaxRange starts at 250 and SyncDelay at 30. Fields without defaultFor keep the initializers of
// LoopConfigValues.
void LoopConfig::Reset() {
  values_ = LoopConfigValues{};
  // One origin per table entry, in the table's order, which is what the index in OriginAt relies
  // on.
  origins_.assign(LoopConfigFields::All().size(), ConfigOrigin{});
  for (const auto& field : LoopConfigFields::All()) {
    if (field.defaultFor)
      LoopConfigFields::StoreInteger(field, values_, field.defaultFor(values_, fileKind_));
  }
}

// The field must be an entry of LoopConfigFields::All(), because IndexOf takes its offset in that
// vector.
ConfigOrigin& LoopConfig::OriginAt(const LoopConfigField& field) {
  return origins_[LoopConfigFields::IndexOf(field)];
}

const ConfigOrigin& LoopConfig::OriginOf(const LoopConfigField& field) const {
  return origins_[LoopConfigFields::IndexOf(field)];
}

void LoopConfig::Load(std::string_view iniPath, const ConfigLocations& locations, Clock& clock) {
  LoadIni(iniPath);
  ConfigImport::Run(*this, locations, clock);
}

void LoopConfig::LoadIni(std::string_view iniPath) {
  LoadIni(IniFile(std::string(iniPath)));
}

void LoopConfig::LoadIni(const IniFile& ini) {
  // Path and file kind are set before Reset, whose defaults depend on the kind; the import report
  // of any earlier Load is dropped.
  iniPath_ = ini.path();
  fileKind_ = IniFileKindOf(iniPath_);
  importReport_ = ConfigImportReport{};
  Reset();
  for (const auto& field : LoopConfigFields::All()) {
    // A field whose read condition fails keeps its default and its Default origin, and its forcing
    // rule below is skipped too. The conditions see the values read so far, such as System before
    // the KBA keys.
    if (field.readWhen && !field.readWhen(values_, ini)) continue;
    ConfigOrigin& origin = OriginAt(field);
    // Ini only when the key is present; a missing key reads its fallback and stays Default.
    origin.source = ini.HasKey(kSection, field.key) ? ConfigSource::Ini : ConfigSource::Default;
    if (field.type == ConfigValueType::Text) {
      std::string current = LoopConfigFields::Format(field, values_);
      // A missing text key reads textReadDefault when the table gives one (the empty text for the
      // KBA driver and address, which then trips the forcing), else the value already in place.
      std::string read = ini.GetString(kSection, field.key,
                                       field.textReadDefault ? field.textReadDefault : current);
      std::string value = field.correctText ? field.correctText(read) : read;
      // The note records the text as read, while the value stored is the corrected one.
      if (value != read) origin.note = Corrected(read);
      LoopConfigFields::StoreText(field, values_, std::move(value));
    } else {
      // Integer and flag fields fall back to the kind-dependent default when there is one, else to
      // the value in place; flags pass through as 0 or 1.
      int fallback = field.defaultFor ? field.defaultFor(values_, fileKind_)
                                      : LoopConfigFields::IntegerOf(field, values_);
      int read = ini.GetInt(kSection, field.key, fallback);
      // Corrections may look at fields read earlier: Perfector 8 with Units 6 is read as 8, stored
      // as 6 and noted corrected from "8".
      int value = field.correct ? field.correct(read, values_, fileKind_) : read;
      if (value != read) origin.note = Corrected(std::to_string(read));
      LoopConfigFields::StoreInteger(field, values_, value);
    }
    // Forcing may overwrite values other fields already read, such as MaxRange and SyncDelay for
    // KBA Ethernet. Each key of the forced list is then marked Default with a note naming this
    // field.
    if (field.forceWhen && field.forceWhen(values_)) {
      field.force(values_);
      for (auto key : KeysOf(field.forced)) {
        ConfigOrigin& forced = OriginAt(*LoopConfigFields::Find(key));
        forced.source = ConfigSource::Default;
        forced.note = "set because " + std::string(field.key) + " is empty";
      }
    }
  }
}

// Saves to the path of the last LoadIni; before any load that path is empty and SaveTo returns
// false.
bool LoopConfig::Save() const {
  return SaveTo(iniPath_);
}

bool LoopConfig::SaveTo(std::string_view iniPath, bool withNotes) const {
  if (iniPath.empty()) return false;
  // Starts from an empty profile, so keys of the old file that the save order does not write for
  // the system in force are dropped.
  IniFile ini = IniFile::Empty(std::string(iniPath));
  for (const auto& entry : LoopConfigFields::SaveOrder()) {
    // Entries whose condition fails for the values in force are left out of the file.
    if (entry.when && !entry.when(values_)) continue;
    const LoopConfigField* field = LoopConfigFields::Find(entry.key);
    // An unknown key in the save order, a failed comment or a failed set returns false before
    // Flush is called.
    if (field == nullptr || (withNotes && field->what && !ini.AddComment(kSection, field->what)) ||
        !ini.SetString(kSection, field->key, LoopConfigFields::Format(*field, values_))) {
      return false;
    }
  }
  return ini.Flush();
}

// A flag field takes the integer through StoreInteger, so a FlagIsOne field is on only for 1; the
// origin is replaced, dropping any earlier note.
bool LoopConfig::AssignInteger(std::string_view key, int value, ConfigSource source) {
  const LoopConfigField* field = LoopConfigFields::Find(key);
  if (field == nullptr || field->type == ConfigValueType::Text) return false;
  LoopConfigFields::StoreInteger(*field, values_, value);
  OriginAt(*field) = ConfigOrigin{source, {}};
  return true;
}

// Only Text fields accept text; the new origin carries no note.
bool LoopConfig::AssignText(std::string_view key, std::string value, ConfigSource source) {
  const LoopConfigField* field = LoopConfigFields::Find(key);
  if (field == nullptr || field->type != ConfigValueType::Text) return false;
  LoopConfigFields::StoreText(*field, values_, std::move(value));
  OriginAt(*field) = ConfigOrigin{source, {}};
  return true;
}

// Unknown keys are ignored; a second remark is appended after "; " rather than replacing the
// first.
void LoopConfig::Remark(std::string_view key, std::string_view note) {
  const LoopConfigField* field = LoopConfigFields::Find(key);
  if (field == nullptr) return;
  std::string& text = OriginAt(*field).note;
  if (!text.empty()) text += "; ";
  text += note;
}

// Runs in table order, so a correction sees the fields above it already corrected in this pass. A
// change is found by comparing the formatted value before and after, and it adds a remark while
// keeping earlier notes.
void LoopConfig::ApplyCorrections() {
  for (const auto& field : LoopConfigFields::All()) {
    std::string before = LoopConfigFields::Format(field, values_);
    if (field.correctText) {
      LoopConfigFields::StoreText(field, values_, field.correctText(before));
    } else if (field.correct) {
      int value = LoopConfigFields::IntegerOf(field, values_);
      LoopConfigFields::StoreInteger(field, values_, field.correct(value, values_, fileKind_));
    }
    if (LoopConfigFields::Format(field, values_) != before) Remark(field.key, Corrected(before));
  }
}

// The switch-box address counts only when GetSwitchboxControl is true, so in DemoMode, on the KBA
// systems or on System 95 it gives no line.
std::vector<std::string> LoopConfig::PlaceholderWarnings() const {
  std::vector<std::string> warnings;
  const auto& v = values_;
  if (GetSwitchboxControl() && v.switchboxIp == kPlaceholderSwitchboxIp) {
    warnings.push_back(std::string("Switchbox_IP is not set: the placeholder address ") +
                       kPlaceholderSwitchboxIp + " is in force and reaches no switch box");
  }
  if (PressSystem::Is(v.system, PressSystem::kKbaEthernet) &&
      v.kbaIpAddress == kPlaceholderKbaPressIp) {
    warnings.push_back(std::string("KBA_IPAdress is not set: the placeholder address ") +
                       kPlaceholderKbaPressIp + " is in force and reaches no press");
  }
  return warnings;
}

std::string LoopConfig::OptimizedTransferPath(std::string_view applicationFolder) {
  // The file sits in a folder beside the application folder, reached through "..".
  return FileSystem::Join(applicationFolder, "../RIDadaduv/riDadaduv.ini");
}

int LoopConfig::ReadOptimizedTransfer(std::string_view applicationFolder) {
  constexpr std::string_view kOpen = "<OPTIMIZED_TRANSFER>";
  constexpr std::string_view kClose = "</OPTIMIZED_TRANSFER>";
  // A missing or unreadable file reads as empty text, which leaves the value at 0.
  std::string text = FileSystem::Current()
                         .ReadBytes(OptimizedTransferPath(applicationFolder))
                         .value_or(std::string());
  // Reset first, so a file that lost its tags since the last loop start yields 0 and not the old
  // value.
  optimizedTransfer_ = 0;
  auto open = text.find(kOpen);
  if (open != std::string::npos) {
    auto start = open + kOpen.size();
    // The closing tag is searched only after the opening one; without it the value stays 0.
    auto close = text.find(kClose, start);
    if (close != std::string::npos) {
      optimizedTransfer_ =
          IniFile::ParseInteger(std::string_view(text).substr(start, close - start));
    }
  }
  return optimizedTransfer_;
}

// With ids {7, 9}, id 1 gives 9, while id 5 or -1 is returned as it is.
int LoopConfig::KomoriJobAt(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) < komoriJobIds_.size() ? komoriJobIds_[id] : id;
}

JobSettings LoopConfig::GetJobSettings() const {
  JobSettings settings;
  settings.units = values_.units;
  settings.keysPerUnit = values_.inkKeys;
  settings.maxRange = values_.maxRange;
  settings.reverseFrontSend = values_.reverseKeysFrontSend;
  settings.reverseBackSend = values_.reverseKeysBackSend;
  settings.reverseFrontReceive = values_.reverseKeysFrontReceive;
  settings.reverseBackReceive = values_.reverseKeysBackReceive;
  return settings;
}

int LoopConfig::GetKomoriPresetJob() const {
  return KomoriJobAt(values_.komoriPresetId);
}

int LoopConfig::GetKomoriReadbackJob() const {
  return KomoriJobAt(values_.komoriReadbackId);
}

}  // namespace inkbridge
