/*
 * Lays the suite's settings over a loaded configuration in a fixed order. config.cfg supplies the
 * exchange folders, then drive-relative paths are completed, then pressconnection.xml supplies the
 * press data. Finally the corrections are applied again and the INI file may be saved. Both suite
 * files go through ReadSuiteFile, so in read-only mode nothing beside them is created and nothing
 * is saved. Each assigned value carries its source, which ConfigCheck and the report later show.
 */
#include "app/ConfigImport.h"

#include <cctype>

#include "app/LoopConfig.h"
#include "documents/TextFile.h"
#include "documents/XmlNode.h"
#include "documents/XmlOptions.h"
#include "platform/ConfiguredPath.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {

namespace {

std::string_view TrimWhite(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Reads one of the suite's files: through a copy named copyName beside it, which is deleted
// again; directly in read-only mode.
std::string ReadSuiteFile(const std::string& path, std::string_view copyName,
                          const ConfigLocations& locations, Clock& clock) {
  // Read-only mode reads the original directly and leaves no copy behind.
  if (locations.readOnly) return TextFile::ReadWholeFile(path, clock);
  std::string copy = FileSystem::Join(FileSystem::Parent(path), copyName);
  // A copy left from an earlier run must not stand in for a file that is gone.
  if (!FileSystem::Current().CopyFile(path, copy, true)) return std::string();
  std::string text = TextFile::ReadWholeFile(copy, clock);
  // The copy is deleted once its text is read, whether or not that text is usable.
  FileSystem::Current().DeleteFile(copy);
  return text;
}

// An attribute of the element, else the text of its child element of that name.
std::optional<std::string> ValueOf(const XmlNode& element, std::string_view name) {
  // An attribute wins over a child element of the same name.
  if (const XmlAttribute* attribute = element.FindAttribute(name)) return attribute->value;
  return element.GetChildValue(name);
}

// Inkpreset_active of the Komori and KBA elements: off only for "FALSE", on otherwise, also when
// the value is missing.
int PresetActiveUnlessFalse(const XmlNode& element) {
  auto value = ValueOf(element, "Inkpreset_active");
  // The comparison is case-sensitive after trimming, so "false" in lower case still means on.
  return value && TrimWhite(*value) == "FALSE" ? 0 : 1;
}

struct IntegerLink {
  const char* xmlName;
  const char* key;
};

// Only names present in the element are assigned; a missing one leaves the setting untouched.
// Values are read with IniFile::ParseInteger and marked as coming from pressconnection.xml.
void ApplyIntegers(LoopConfig& config, const XmlNode& element,
                   std::initializer_list<IntegerLink> links) {
  for (const auto& link : links) {
    if (auto value = ValueOf(element, link.xmlName)) {
      config.AssignInteger(link.key, IniFile::ParseInteger(*value), ConfigSource::PressConnection);
    }
  }
}

}  // namespace

std::string ConfigImport::SuiteConfigPath(const ConfigLocations& locations) {
  // documents is joined without a separator, relying on suiteDataFolder's leading and trailing
  // one.
  return locations.documents + locations.suiteDataFolder + "config.cfg";
}

std::string ConfigImport::PressConnectionPath(const ConfigLocations& locations) {
  return locations.documents + locations.suiteDataFolder + "pressconnection.xml";
}

// Walks the entries one "$;" at a time and returns the first whose trimmed name matches; the value
// itself is not trimmed. For "A = x$;C=z", name "A" gives " x", while "C" gives nullopt because
// its entry has no closing "$;". Entries without "=" are skipped.
std::optional<std::string> ConfigImport::SuiteValue(std::string_view text, std::string_view name) {
  constexpr std::string_view kEnd = "$;";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(kEnd, start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view entry = text.substr(start, end - start);
    std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos && TrimWhite(entry.substr(0, eq)) == name) {
      return std::string(entry.substr(eq + 1));
    }
    start = end + kEnd.size();
  }
}

bool ConfigImport::ImportSuiteConfig(LoopConfig& config, const ConfigLocations& locations,
                                     Clock& clock) {
  std::string text = ReadSuiteFile(SuiteConfigPath(locations), "config.sil", locations, clock);
  // An empty or unreadable file changes nothing and reports false.
  if (text.empty()) return false;

  // A name the file lacks, or leaves empty, keeps the folder as it is.
  auto take = [&](const char* name, std::initializer_list<const char*> keys) {
    auto value = SuiteValue(text, name);
    if (!value || value->empty()) return false;
    // One suite name can feed several keys; the command path sets both the synchronise and the
    // commands folder.
    for (const char* key : keys) config.AssignText(key, *value, ConfigSource::ConfigCfg);
    return true;
  };
  take("CVL PRESET PATH", {"PathPresetRCV"});
  take("CVL INPUT PATH", {"PathLoopKeysSND"});
  take("CVL OUTPUT PATH", {"PathLoopKeysRCV"});
  take("CVL COMMAND PATH", {"PathSynchronize", "PathCommands"});
  // Set whenever config.cfg held text, even if it names none of the folders.
  config.AssignText("PathCurrentJob",
                    locations.applicationData + locations.suiteDataFolder + "currentjob",
                    ConfigSource::ConfigCfg);
  // The scan receive folder is derived only when a scan path was taken. It reads the value just
  // assigned, so "C:/scan" gives "C:/scan/tmp".
  if (take("CVL SCAN PATH", {"PathScanSND"})) {
    config.AssignText("PathScanRCV", config.GetPathScanSND() + "/tmp", ConfigSource::ConfigCfg);
  }
  return true;
}

void ConfigImport::ResolvePaths(LoopConfig& config, std::string_view applicationData) {
  static constexpr const char* kPathKeys[] = {
      "PathCurrentJob", "PathPresetRCV", "PathLoopKeysSND", "PathLoopKeysRCV",
      "PathScanSND",    "PathScanRCV",   "PathCommands",    "PathSynchronize",
  };
  for (const char* key : kPathKeys) {
    // Every key listed here must exist in the field table, since the lookup is dereferenced
    // unchecked.
    const LoopConfigField& field = *LoopConfigFields::Find(key);
    std::string path = LoopConfigFields::Format(field, config.values());
    if (!ConfiguredPath::IsDriveRelative(path)) continue;
    // The value keeps the source it had, so the report still names where the folder came from; the
    // remark records the completion.
    ConfigSource source = config.OriginOf(field).source;
    config.AssignText(key, ConfiguredPath::Resolve(path, applicationData), source);
    config.Remark(key, "completed with the application-data folder");
  }
}

void ConfigImport::ApplyPressConnection(LoopConfig& config, const XmlNode& root) {
  constexpr ConfigSource kSource = ConfigSource::PressConnection;
  for (const auto& child : root.children()) {
    const XmlNode& element = *child;
    // Only direct element children of the root are read; other node kinds and unknown element
    // names are ignored.
    if (element.kind != XmlNodeKind::Element) continue;
    if (element.name == "Press") {
      ApplyIntegers(config, element,
                    {{"Units", "Units"}, {"Keys", "InkKeys"}, {"Perfector", "Perfector"}});
    } else if (element.name == "CVSwitchbox") {
      ApplyIntegers(config, element, {{"SwitchBoxActive", "Switchbox_Control"}});
      if (auto ip = ValueOf(element, "SwitchBoxIP")) {
        config.AssignText("Switchbox_IP", std::string(TrimWhite(*ip)), kSource);
      }
    } else if (element.name == "CVLoopMAN") {
      ApplyIntegers(config, element,
                    {{"COM1", "COM1"}, {"COM2", "COM2"}, {"COM3", "COM_Synchronize"}});
      if (auto pc = ValueOf(element, "Press_PC")) {
        // Any other Press_PC text leaves PressType as it was.
        if (TrimWhite(*pc) == "MS-DOS") config.AssignInteger("PressType", 0, kSource);
        if (TrimWhite(*pc) == "WINDOWS") config.AssignInteger("PressType", 1, kSource);
      }
      if (auto active = ValueOf(element, "Inkpreset_active")) {
        // Unlike Komori and KBA, the MAN flag is on only for "TRUE", and a missing value leaves
        // PresetActive unchanged.
        config.AssignInteger("PresetActive", TrimWhite(*active) == "TRUE" ? 1 : 0, kSource);
      }
    } else if (element.name == "CVLoopKomori") {
      // The suite numbers the Komori lines the other way round.
      ApplyIntegers(config, element,
                    {{"COM1", "COM2"},
                     {"COM2", "COM1"},
                     {"PQC_version", "PQC_Type"},
                     {"Console_version", "Komori_Type"}});
      config.AssignInteger("PresetActive", PresetActiveUnlessFalse(element), kSource);
    } else if (element.name == "CVLoopKBANet") {
      config.AssignInteger("PresetActive", PresetActiveUnlessFalse(element), kSource);
    }
  }
}

void ConfigImport::Run(LoopConfig& config, const ConfigLocations& locations, Clock& clock) {
  ConfigImportReport report;
  report.suiteConfigPath = SuiteConfigPath(locations);
  report.suiteConfigRead = ImportSuiteConfig(config, locations, clock);
  // Paths are completed after config.cfg so that folders it supplies in drive-relative form are
  // completed too.
  ResolvePaths(config, locations.applicationData);

  report.pressConnectionPath = PressConnectionPath(locations);
  // Checked apart from parsing, so the report can tell a missing file from one that is present but
  // unreadable or not XML.
  report.pressConnectionFound = FileSystem::Current().IsFile(report.pressConnectionPath);
  std::string text =
      ReadSuiteFile(report.pressConnectionPath, "pressconnection.sil", locations, clock);
  XmlNode root;
  XmlParseOptions options;
  report.pressConnectionParsed = !text.empty() && root.Load(text, options).has_value();
  if (report.pressConnectionParsed) ApplyPressConnection(config, root);

  // Corrections run after both imports, so values from the suite's files are clamped like those
  // from the INI file.
  config.ApplyCorrections();
  // Saving follows only a parsed pressconnection.xml; config.cfg alone never causes a save.
  if (report.pressConnectionParsed && !locations.readOnly) report.saved = config.Save();
  config.SetImportReport(std::move(report));
}

}  // namespace inkbridge
