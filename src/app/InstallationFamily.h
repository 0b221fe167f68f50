#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// The console family an installation is set up for. It names the INI file in the application
// folder and the press systems the installation may run.
class InstallationFamily {
 public:
  enum class Kind { Man, KbaNetwork, Komori, Shinohara };

  explicit InstallationFamily(Kind kind = Kind::Man) : kind_(kind) {}

  // "man", "kba", "komori" or "shinohara" (any case); nullopt for anything else.
  static std::optional<InstallationFamily> FromOption(std::string_view option);
  // The family of the one family INI file present in applicationFolder; MAN when there is none.
  // When several are present the choice is ambiguous: MAN, and reason says so.
  static InstallationFamily Detect(std::string_view applicationFolder, std::string& reason);
  // Whether applicationFolder holds the INI file of any family.
  static bool AnyIniFile(std::string_view applicationFolder);
  // The family named by option when one is given, else the one Detect finds. False with a reason
  // for an option that names no family.
  static bool Choose(std::string_view option, std::string_view applicationFolder,
                     InstallationFamily& family, std::string& reason);

  Kind kind() const { return kind_; }
  // "man", "kba", "komori", "shinohara": the spelling of the command-line option.
  const char* OptionName() const;
  // "CVLoopMAN.ini", "CVLoopKBANet.ini", "CVLoopKomori.ini", "CVLoopShinohara.ini".
  const char* IniFileName() const;
  // The press systems the family allows, the first being the one it starts with.
  std::vector<std::string> Systems() const;

  // The option names, for the command line's help text.
  static const std::vector<std::string>& OptionNames();

  bool operator==(const InstallationFamily& other) const = default;

 private:
  Kind kind_;
};

}  // namespace inkbridge
