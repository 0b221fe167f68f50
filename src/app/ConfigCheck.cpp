/*
 * Compares the raw text of the INI file with the values the loaded configuration holds and turns
 * each difference into a sentence for the operator. It first checks that a file exists and belongs
 * to the bridge, then that its system fits the installation's family. It then checks every
 * non-text key for being a number, a valid port, a 0/1 flag or a value the field's correction
 * leaves alone. Problems are fatal only where the bridge cannot drive a console; AnyFatal reduces
 * the list to that one decision.
 */
#include "app/ConfigCheck.h"

#include <algorithm>
#include <cctype>

#include "app/LoopConfigFields.h"
#include "app/PressSystem.h"
#include "app/SettingsValues.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {

namespace {

// One optional sign, then at least one digit and nothing else: "+12" and "-3" pass, while "", "-",
// " 5" and "5x" fail.
bool IsNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

bool IsPortKey(const LoopConfigField& field) {
  const std::string key = field.key;
  // These three keys name serial lines, so they get a range check instead of the field's
  // correction.
  return key == "COM1" || key == "COM2" || key == "COM_Synchronize";
}

// What the bridge runs with instead, and where that came from when not from the file.
std::string InForce(const LoopConfig& config, const LoopConfigField& field) {
  // The value is shown as the bridge formats it, so flags read "1 (on)" or "0 (off)".
  std::string text = LoopConfigFields::Format(field, config.values());
  if (field.type == ConfigValueType::FlagIsOne || field.type == ConfigValueType::FlagNonZero) {
    text += text == "1" ? " (on)" : " (off)";
  }
  const ConfigSource source = config.OriginOf(field).source;
  // Values from the INI file or the defaults need no origin; any other source, such as the suite's
  // files, is named.
  if (source != ConfigSource::Ini && source != ConfigSource::Default) {
    text += std::string(" (from ") + ConfigSourceName(source) + ")";
  }
  return text;
}

}  // namespace

std::vector<ConfigProblem> ConfigCheck::Problems(const LoopConfig& config,
                                                 const std::vector<std::string>& systems) {
  std::vector<ConfigProblem> problems;
  const std::string file = FileSystem::FileName(config.iniPath());
  // A missing file returns an empty list, so the defaults are never reported.
  if (!FileSystem::Current().IsFile(config.iniPath())) return problems;  // defaults, by choice
  const IniFile ini(config.iniPath());
  const auto& fields = LoopConfigFields::All();
  // If not a single field's key appears in the section, the file is taken as foreign: one fatal
  // problem, and no key-by-key check follows.
  if (std::none_of(fields.begin(), fields.end(), [&](const LoopConfigField& field) {
        return ini.HasKey(LoopConfig::kSection, field.key);
      })) {
    problems.push_back({file + ": no key of the bridge in a [" + LoopConfig::kSection +
                            "] section; the file is not a configuration of this program",
                        true});
    return problems;
  }
  // A system outside the family is only fatal when it also matches none of the six known press
  // systems.
  if (std::none_of(systems.begin(), systems.end(), [&](const std::string& system) {
        return PressSystem::Is(config.GetSystem(), system);
      })) {
    // A system of another family still drives its console; a name of none drives nothing.
    constexpr std::string_view kAll[] = {PressSystem::kManLoopLink, PressSystem::kManLoopWeb,
                                         PressSystem::kKbaArcnet,   PressSystem::kKbaEthernet,
                                         PressSystem::kKomori,      PressSystem::kShinohara};
    const bool known = std::any_of(std::begin(kAll), std::end(kAll), [&](std::string_view s) {
      return PressSystem::Is(config.GetSystem(), s);
    });
    std::string names;
    for (const std::string& system : systems) names += (names.empty() ? "" : ", ") + system;
    problems.push_back({file + ": System=" + config.GetSystem() +
                            " is no press system of this installation (" + names + ")" +
                            (known ? "" : "; there is no console to drive"),
                        !known});
  }
  // Each key is checked on its own; at most one problem is added per key.
  for (const LoopConfigField& field : fields) {
    if (field.type == ConfigValueType::Text) continue;
    const std::string raw = ini.GetString(LoopConfig::kSection, field.key, "");
    if (raw.empty()) continue;  // missing or empty: the default, as the format has it
    const std::string written = file + ": " + field.key + "=" + raw;
    // A bad port value is fatal only when the current settings actually use that port; an unused
    // port only warns.
    const bool port = IsPortKey(field) && LoopConfigFields::UsedBy(field, config.values());
    if (!IsNumber(raw)) {
      problems.push_back({written + " is not a number; " + InForce(config, field) +
                              " is used instead" + (port ? ", which names no console line" : ""),
                          port});
      continue;
    }
    // From here on raw is known to be a signed decimal number.
    const int read = IniFile::ParseInteger(raw);
    if (IsPortKey(field)) {
      // Port 0 is accepted, and so is kHighestPort; anything outside that range is reported, fatal
      // only if the port is used.
      if (read < 0 || read > SettingsValues::kHighestPort) {
        problems.push_back({written + " is not a serial port (0 to " +
                                std::to_string(SettingsValues::kHighestPort) + ")",
                            port});
      }
      continue;
    }
    std::string wrong;
    if (field.type == ConfigValueType::FlagIsOne && read != 0 && read != 1) {
      wrong = " is neither 0 nor 1";
    } else if (field.correct != nullptr &&
               field.correct(read, config.values(), config.iniFileKind()) != read) {
      wrong = " is out of range";
    }
    if (!wrong.empty()) {
      // These problems leave fatal at its default of false: the corrected value is used and the
      // bridge goes on.
      problems.push_back({written + wrong + "; " + InForce(config, field) + " is used instead"});
    }
  }
  return problems;
}

bool ConfigCheck::AnyFatal(const std::vector<ConfigProblem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const ConfigProblem& p) { return p.fatal; });
}

}  // namespace inkbridge
