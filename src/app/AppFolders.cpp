/*
 * Builds every fixed path of a console driver by plain string concatenation on the roots taken
 * from the LoopApp once. Configured is the one method that looks at the path itself, deciding
 * whether it stays absolute or is placed under the program's folder.
 */
#include "app/AppFolders.h"

#include "app/LoopApp.h"
#include "platform/ConfiguredPath.h"
#include "platform/FileSystem.h"

namespace inkbridge {

AppFolders AppFolders::Of(const LoopApp& app) {
  return {app.applicationFolder(), app.applicationData(), app.suiteDataFolder().folder(),
          app.specialFolders()};
}

// The path is first completed with the application-data folder; whatever then starts with a slash
// or backslash is treated as absolute and returned as is.
std::string AppFolders::Configured(std::string_view path) const {
  if (path.empty()) return std::string();
  std::string resolved = ConfiguredPath::Resolve(path, applicationData);
  if (resolved.front() == '/' || resolved.front() == '\\') return resolved;
  // The installations ship relative defaults such as "..\currentjob"; they mean the program's
  // folder, wherever the process was started from.
  return FileSystem::Join(applicationFolder, resolved);
}

std::string AppFolders::CurrentJobFile() const {
  // There is no separator between the parts, so suiteDataFolder must begin and end with one, as in
  // "/NR/<installation>/".
  return applicationData + suiteDataFolder + "currentjob/currentjob.xml";
}

std::string AppFolders::TemplateFile() const {
  return applicationFolder + "/Templates/CVL_template.XML";
}

std::string AppFolders::PresetHistoryFile() const {
  return applicationFolder + "/Templates/CVL_PresetHistory.xml";
}

std::string AppFolders::LogsFolder() const {
  return applicationFolder + "/Logs/";
}

std::string AppFolders::DemoKeysFile() const {
  return applicationFolder + "/demo/inkkeys.xml";
}

}  // namespace inkbridge
