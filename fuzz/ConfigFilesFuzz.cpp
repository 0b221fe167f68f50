// Feeds arbitrary bytes to the readers of the installation's and the suite's configuration files:
// the INI file and the configuration loaded from it, the suite's "config.cfg" entries, its
// "pressconnection.xml" and "NRVersion.txt". None may crash, hang or leave a value outside the
// configuration's rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/ConfigImport.h"
#include "app/LoopConfig.h"
#include "app/SuiteDataFolder.h"
#include "documents/XmlNode.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkbridge;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  for (const char* name : {"CVLoopMAN.ini", "CVLoopKBANet.ini", "CVLoopKomori.ini"}) {
    IniFile ini = IniFile::FromText(name, text);
    LoopConfig config;
    config.LoadIni(ini);
    if (config.GetUnits() < 1 || config.GetUnits() > 12) __builtin_trap();
    if (config.GetInkKeys() < 1 || config.GetInkKeys() > 100) __builtin_trap();
    if (config.GetPerfector() < 0 || config.GetPerfector() > config.GetUnits()) __builtin_trap();
    (void)ini.GetString("GENERAL", "Lang", "");
    if (ini.GetString("S", "k", std::string(2000, 'x')).size() > IniFile::kMaxValueLength) {
      __builtin_trap();
    }
    IniFile edited = IniFile::FromText(name, text);
    edited.SetString("GENERAL", "Units", text.substr(0, 64));
    if (edited.Text().empty()) __builtin_trap();
  }

  for (const char* name : {"CVL PRESET PATH", "CVL SCAN PATH", ""})
    (void)ConfigImport::SuiteValue(text, name);
  (void)SuiteDataFolder::InstallationName(text);

  XmlNode root;
  XmlParseOptions options;
  if (root.Load(text, options)) {
    LoopConfig config;
    ConfigImport::ApplyPressConnection(config, root);
    config.ApplyCorrections();
    if (config.GetUnits() < 1 || config.GetUnits() > 12) __builtin_trap();
    if (config.GetPerfector() < 0 || config.GetPerfector() > config.GetUnits()) __builtin_trap();
  }
  return 0;
}
