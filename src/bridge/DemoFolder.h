#pragma once

#include <string>
#include <string_view>

namespace inkbridge {

// The data files a demo needs, carried by the program.
struct DemoFiles {
  std::string_view templateXml;  // Templates/CVL_template.XML
  std::string_view demoKeys;     // demo/inkkeys.xml: the keys the demo "press" holds
  std::string_view preset;       // a job as the suite would drop it
};

// What stands in for the press: a simulated console on serial port 1 (a pseudo-terminal the demo
// links at dev/COM1), or DemoMode, where no device is opened at all.
enum class DemoPress { kSimulatedConsole, kDemoMode };

// A complete application folder for the demo: a MAN RCI installation with the activity log on,
// every exchange folder and the suite's own folders inside it, so the demo never reads or writes
// anything outside.
class DemoFolder {
 public:
  explicit DemoFolder(std::string folder, DemoPress press = DemoPress::kSimulatedConsole)
      : folder_(std::move(folder)), press_(press) {}

  // Creates the folders and files, the marker among them; false with a reason when something
  // could not be written.
  bool Create(const DemoFiles& files, std::string& reason) const;

  // Whether a demo may be set up in folder: one that does not exist yet, an empty one, or one an
  // earlier demo made (it holds the marker). Anything else may be a real installation, whose INI
  // file and templates the demo would overwrite: false with a reason.
  static bool MayUse(const std::string& folder, std::string& reason);
  // The file every demo folder holds, so a later demo knows it may write there.
  static constexpr const char* kMarker = ".inkbridge-demo";

  const std::string& folder() const { return folder_; }
  std::string Path(std::string_view relative) const;
  // The folders that stand in for the user's documents and application data.
  std::string Documents() const { return Path("suite/documents"); }
  std::string ApplicationData() const { return Path("suite/appdata"); }

  std::string PresetFolder() const { return Path("exchange/preset"); }
  std::string ScanRequestFolder() const { return Path("exchange/density/tmp"); }
  std::string ScanAnswerFolder() const { return Path("exchange/density"); }
  std::string KeysOutFolder() const { return Path("exchange/keyin"); }
  std::string CommandsFolder() const { return Path("exchange/commands"); }

  // The serial port the simulated console is reached at.
  std::string ConsolePortLink() const { return Path("dev/COM1"); }
  DemoPress press() const { return press_; }

  // The INI file of the demo installation.
  static std::string IniText(DemoPress press);

 private:
  std::string folder_;
  DemoPress press_;
};

}  // namespace inkbridge
