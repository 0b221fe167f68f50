#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "app/LoopConfig.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// Keys a save leaves out on purpose, and why.
const std::map<std::string, std::string>& NotKept() {
  static const std::map<std::string, std::string> keys = {
      {"LastDate",
       "read only: Accept sets it from the scan system's newest log, and a save never writes it"},
  };
  return keys;
}

// Keys whose own rule allows only their default for a console, so that no other value can be
// loaded (and none can be lost): the key, the PressType the rule holds for, and the rule.
struct FixedKey {
  const char* key;
  int pressType;
  const char* rule;
};
const FixedKey kFixedByTheirRule[] = {
    {"MachineID", 1, "always 53 with PressType 1"},
};

bool FixedByItsRule(const std::string& key, const LoopConfigValues& values) {
  for (const FixedKey& fixed : kFixedByTheirRule) {
    if (key == fixed.key && values.pressType == fixed.pressType) return true;
  }
  return false;
}

// One console: the family's INI file, the system and, for the MAN systems, the PressType.
struct Console {
  const char* iniName;
  const char* system;
  std::optional<int> pressType;
};

const Console kConsoles[] = {
    {"CVLoopMAN.ini", "MAN LoopLink", 0},   {"CVLoopMAN.ini", "MAN LoopLink", 1},
    {"CVLoopMAN.ini", "MAN LoopWeb", 0},    {"CVLoopMAN.ini", "MAN LoopWeb", 1},
    {"CVLoopKBANet.ini", "KBA Arcnet", {}}, {"CVLoopKBANet.ini", "KBA Ethernet", {}},
    {"CVLoopKomori.ini", "Komori", {}},     {"CVLoopShinohara.ini", "Shinohara", {}},
};

// The keys that name the console; every other key of the table is filled in.
bool NamesTheConsole(const LoopConfigField& field) {
  return std::string(field.key) == "System" || std::string(field.key) == "PressType";
}

std::string Value(const LoopConfig& config, const LoopConfigField& field) {
  return LoopConfigFields::Format(field, config.values());
}

std::string ConsoleLines(const Console& console) {
  std::string lines = std::string("System=") + console.system + "\r\n";
  if (console.pressType) lines += "PressType=" + std::to_string(*console.pressType) + "\r\n";
  return lines;
}

LoopConfig LoadText(const std::string& path, const std::string& lines) {
  EXPECT_TRUE(FileSystem::Current().WriteBytes(path, "[GENERAL]\r\n" + lines));
  LoopConfig config;
  config.LoadIni(path);
  return config;
}

// Values to try for a key in place of its default, in order; the first is different for every
// key where the key's range allows, so a value saved under another key's name shows.
std::vector<std::string> Candidates(const LoopConfigField& field, const std::string& byDefault) {
  switch (field.type) {
    case ConfigValueType::Text:
      return {std::string(field.key) + "-set", "10.20.30.40", "2025,6,1,8,30,15"};
    case ConfigValueType::FlagIsOne:
    case ConfigValueType::FlagNonZero:
      return {byDefault == "0" ? "1" : "0"};
    case ConfigValueType::Integer: {
      const int n = std::stoi(byDefault);
      const int own = 3 + static_cast<int>(LoopConfigFields::IndexOf(field));
      return {std::to_string(n + own), std::to_string(n + 1), std::to_string(n - 1),
              std::to_string(n + 2), std::to_string(n + 100)};
    }
  }
  return {};
}

// Writes every key of the table with a value other than its default for the console and loads
// it. A key whose rules turn a value back into the default gets the next of its candidates.
LoopConfig LoadEveryKeySet(const std::string& path, const Console& console,
                           const LoopConfig& defaults) {
  std::map<std::string, std::size_t> attempt;
  for (;;) {
    std::string lines = ConsoleLines(console);
    for (const auto& field : LoopConfigFields::All()) {
      if (NamesTheConsole(field)) continue;
      lines += std::string(field.key) + "=" +
               Candidates(field, Value(defaults, field))[attempt[field.key]] + "\r\n";
    }
    LoopConfig config = LoadText(path, lines);
    bool again = false;
    for (const auto& field : LoopConfigFields::All()) {
      std::size_t& next = attempt[field.key];
      if (NamesTheConsole(field) || Value(config, field) != Value(defaults, field) ||
          next + 1 >= Candidates(field, Value(defaults, field)).size()) {
        continue;
      }
      ++next;
      again = true;
    }
    if (!again) return config;
  }
}

// For every console: a configuration with every key set, and one with every key at its default,
// is saved and loaded again; every key the console uses comes back with the value it had.
TEST(LoopConfigRoundTripTest, ASavedConfigurationKeepsEverySettingItsConsoleUses) {
  for (const Console& console : kConsoles) {
    for (const bool everyKeySet : {true, false}) {
      SCOPED_TRACE(std::string(console.system) + " PressType " +
                   (console.pressType ? std::to_string(*console.pressType) : "-") +
                   (everyKeySet ? ", every key set" : ", every key at its default"));
      TempFolder dir;
      const std::string loaded = dir / console.iniName;
      const LoopConfig defaults = LoadText(loaded, ConsoleLines(console));
      const LoopConfig first = everyKeySet ? LoadEveryKeySet(loaded, console, defaults) : defaults;
      ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "saved"));
      const std::string saved = dir / ("saved/" + std::string(console.iniName));
      ASSERT_TRUE(first.SaveTo(saved));
      LoopConfig second;
      second.LoadIni(saved);

      const IniFile savedFile(saved);
      for (const auto& field : LoopConfigFields::All()) {
        const std::string key = field.key;
        if (NotKept().count(key) != 0) {
          EXPECT_FALSE(savedFile.HasKey(LoopConfig::kSection, key))
              << key << " is written, though it is not kept: " << NotKept().at(key);
          continue;
        }
        if (!LoopConfigFields::UsedBy(field, first.values())) continue;
        if (everyKeySet && !NamesTheConsole(field) && !FixedByItsRule(key, first.values())) {
          EXPECT_NE(Value(first, field), Value(defaults, field))
              << key << ": no value other than its default could be loaded";
        }
        EXPECT_EQ(Value(second, field), Value(first, field)) << key << " changed in the save";
      }
    }
  }
}

}  // namespace
}  // namespace inkbridge
