/*
 * Builds a new application folder for one press family from the shipped data, and lists what it
 * made. Refusal is meant to be checked before Create. Create first verifies that the template and
 * at least one language file exist. It then makes the subfolders, copies the files, writes the
 * dev/ note, and last writes the INI file through LoopConfig, so the file holds exactly what the
 * bridge will load. Contents describes the result, reading the language file names back from the
 * new folder.
 */
#include "bridge/StarterFolder.h"

#include "app/LoopConfig.h"
#include "i18n/LanguageFolder.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {

namespace {

constexpr std::string_view kTemplate = "Templates/CVL_template.XML";

// What dev/ is for: the bridge opens serial port n as dev/COMn before /dev/COMn and /dev/ttyS<n-1>.
constexpr std::string_view kDevNote =
    "Serial port n of the INI file (COM1=1, COM2=2, ...) is opened through a link dev/COMn in\n"
    "this folder when there is one, else as /dev/COMn, else as /dev/ttyS<n-1>. Link the console's\n"
    "line here, for a USB adapter for instance:\n"
    "\n"
    "    ln -s /dev/ttyUSB0 dev/COM1\n"
    "\n"
    "or better its stable name, which survives replugging:\n"
    "\n"
    "    ln -s /dev/serial/by-id/usb-FTDI_...-if00-port0 dev/COM1\n"
    "\n"
    "A link whose device is gone is still port n: it fails to open and says so.\n"
    "`inkbridge check-port 1`, run in the application folder, tells whether port 1 opens and\n"
    "which device it leads to. The user the bridge runs as needs to be in the dialout group.\n";

}  // namespace

std::string StarterFolder::SharedDataFolder(std::string_view programFolder) {
  // With /opt/x/bin as programFolder, the parent is /opt/x and the result is
  // /opt/x/share/inkbridge.
  return FileSystem::Join(FileSystem::Parent(programFolder), "share/inkbridge");
}

std::string StarterFolder::Path(std::string_view relative) const {
  return FileSystem::Join(folder_, relative);
}

std::string StarterFolder::IniPath() const {
  return Path(family_.IniFileName());
}

std::string StarterFolder::Refusal() const {
  FileSystem& files = FileSystem::Current();
  if (files.Exists(folder_) && !files.IsDirectory(folder_)) {
    return folder_ + " is a file, not a folder";
  }
  // Any INI file matching CVLoop*.ini counts, not only this family's, and the first one listed is
  // named in the refusal.
  const auto inis = files.List(folder_, "CVLoop*.ini");
  if (!inis.empty()) {
    return folder_ + " already holds " + inis.front().name +
           ": it is an installation; choose a new folder";
  }
  return {};
}

bool StarterFolder::Create(std::string_view dataFolder, std::string& reason) const {
  FileSystem& files = FileSystem::Current();
  const std::string templateFile = FileSystem::Join(dataFolder, kTemplate);
  const std::vector<std::string> languages = LanguageFolder::Files(dataFolder);
  // Checked before anything is written, so a failure here leaves the folder untouched.
  if (!files.IsFile(templateFile) || languages.empty()) {
    reason = "the shipped data is incomplete: " + std::string(dataFolder) + " holds no " +
             std::string(kTemplate) + " or no Language/*.xml";
    return false;
  }

  // Each step stops at the first failure with a reason naming the path, and whatever was made
  // before it stays.
  for (const char* sub : {"Templates", "Language", "Logs", "dev"}) {
    if (!files.CreateFolders(Path(sub))) {
      reason = "cannot create " + Path(sub);
      return false;
    }
  }
  if (!files.CopyFile(templateFile, Path(kTemplate), false)) {
    reason = "cannot copy " + templateFile + " to " + Path(kTemplate);
    return false;
  }
  // Language files go to the folder LanguageFolder gives for this folder, each keeping its file
  // name.
  const std::string languageFolder = LanguageFolder::Path(folder_);
  for (const auto& language : languages) {
    const std::string to = FileSystem::Join(languageFolder, FileSystem::FileName(language));
    if (!files.CopyFile(language, to, false)) {
      reason = "cannot copy " + language + " to " + to;
      return false;
    }
  }
  if (!files.WriteBytes(Path("dev/README"), kDevNote)) {
    reason = "cannot write " + Path("dev/README");
    return false;
  }

  // The values a file that names only the family's first system loads to: every default, and
  // every rule a load applies to them, as the bridge will read the file back.
  LoopConfig config;
  config.LoadIni(IniFile::FromText(
      IniPath(), std::string("[GENERAL]\r\nSystem=") + family_.Systems().front() + "\r\n"));
  // Written last, so an INI file in the folder means every step before it succeeded, and Refusal
  // then turns the folder away.
  if (!config.SaveTo(IniPath(), true)) {
    reason = "cannot write " + IniPath();
    return false;
  }
  return true;
}

std::vector<std::string> StarterFolder::Contents() const {
  std::string languages;
  for (const auto& file : LanguageFolder::Files(folder_)) {
    // Joins the names with ", " and no separator before the first, giving for example a.xml,
    // b.xml.
    languages += (languages.empty() ? "" : ", ") + FileSystem::FileName(file);
  }
  return {
      std::string(family_.IniFileName()) + ": the " + family_.Systems().front() +
          " console's keys at their defaults, a comment on each",
      std::string(kTemplate) + ": the template of every read-back file",
      "Language/: " + languages,
      "Logs/: the activity log (written once AvailableLogs=1) and the dated copies",
      "dev/: links to the serial ports (dev/README: ln -s /dev/ttyUSB0 dev/COM1)",
  };
}

}  // namespace inkbridge
