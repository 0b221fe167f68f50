#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/LoopConfigValues.h"

namespace inkbridge {

class IniFile;

// Where a field's value in force came from.
enum class ConfigSource { Default, Ini, ConfigCfg, PressConnection };

const char* ConfigSourceName(ConfigSource source);

// Which INI file is loaded; a few defaults differ for the KBA-network and Komori files.
enum class IniFileKind { Other, KbaNetwork, Komori };

IniFileKind IniFileKindOf(std::string_view iniPath);

// How a key's text becomes the field's value.
enum class ConfigValueType {
  Integer,      // decimal
  FlagIsOne,    // true only for the integer 1
  FlagNonZero,  // true for any integer but 0
  Text,         // up to 999 characters
};

// One INI key of the configuration and its rules. The loader, the saver, the suite imports and the
// "config" verb all work from the table of these, so a key's rules are written once.
struct LoopConfigField {
  using Member = std::variant<int LoopConfigValues::*, bool LoopConfigValues::*,
                              std::string LoopConfigValues::*>;

  const char* key;
  ConfigValueType type;
  Member member;
  // Read only when this holds (nullptr: always). The INI file is at hand for keys whose reading
  // depends on another key's raw text.
  bool (*readWhen)(const LoopConfigValues&, const IniFile&) = nullptr;
  // A default that depends on the INI file or on fields read before (nullptr: the value in
  // LoopConfigValues).
  int (*defaultFor)(const LoopConfigValues&, IniFileKind) = nullptr;
  // Corrects an integer or flag (as 0/1) read for the key; also applied to values the suite sets.
  int (*correct)(int, const LoopConfigValues&, IniFileKind) = nullptr;
  std::string (*correctText)(std::string) = nullptr;
  // Text read when the key is missing (nullptr: the field's value); "" lets a missing key and an
  // empty one take the same road.
  const char* textReadDefault = nullptr;
  // After the read: when forceWhen holds, force sets this and other fields; forced names them.
  bool (*forceWhen)(const LoopConfigValues&) = nullptr;
  void (*force)(LoopConfigValues&) = nullptr;
  const char* forced = nullptr;  // comma-separated keys force sets
  // The consoles the key matters to (nullptr: every console). A save writes the key at least for
  // these, so that a saved configuration drives the press as the one it was loaded from.
  bool (*usedWhen)(const LoopConfigValues&) = nullptr;
  // What the key is, in a line: the comment a new installation's INI file gives it.
  const char* what = nullptr;
};

// The keys in the order they are read, and the order and conditions in which they are saved.
class LoopConfigFields {
 public:
  static const std::vector<LoopConfigField>& All();
  // nullptr for an unknown key; keys compare without regard to case, as in the INI file.
  static const LoopConfigField* Find(std::string_view key);
  static std::size_t IndexOf(const LoopConfigField& field);

  struct SaveEntry {
    const char* key;
    bool (*when)(const LoopConfigValues&) = nullptr;
  };
  static const std::vector<SaveEntry>& SaveOrder();

  // Whether the key matters to the console the values name (system and PressType).
  static bool UsedBy(const LoopConfigField& field, const LoopConfigValues& values);
  // Whether the console the values name works through the relay switch box: not the KBA consoles
  // and not the System 95 web console, whose links are no serial lines.
  static bool UsesSwitchbox(const LoopConfigValues& values);

  // The field as stored in the INI file: integers with "%d", flags as 1 or 0, text as it is.
  static std::string Format(const LoopConfigField& field, const LoopConfigValues& values);
  // Integers and flags as 1/0; 0 for text.
  static int IntegerOf(const LoopConfigField& field, const LoopConfigValues& values);
  // Stores an integer (a flag by the field's rule) or a text into the field.
  static void StoreInteger(const LoopConfigField& field, LoopConfigValues& values, int value);
  static void StoreText(const LoopConfigField& field, LoopConfigValues& values, std::string value);
};

}  // namespace inkbridge
