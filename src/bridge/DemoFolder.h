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

// A complete application folder for the demo: a MAN RCI installation in DemoMode with the
// activity log on, every exchange folder and the suite's own folders inside it, so the demo never
// reads or writes anything outside.
class DemoFolder {
 public:
  explicit DemoFolder(std::string folder) : folder_(std::move(folder)) {}

  // Creates the folders and files; false with a reason when something could not be written.
  bool Create(const DemoFiles& files, std::string& reason) const;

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

  // The INI file of the demo installation.
  static std::string IniText();

 private:
  std::string folder_;
};

}  // namespace inkbridge
