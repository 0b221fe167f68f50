/*
 * Lays out a self-contained demo installation under one folder. MayUse refuses a folder that would
 * lose unrelated files. Create makes the folder tree, writes a marker file and an INI file in the
 * suite's format, and writes the template, demo-key and preset-history texts it is given.
 */
#include "bridge/DemoFolder.h"

#include "platform/FileSystem.h"

namespace inkbridge {

std::string DemoFolder::Path(std::string_view relative) const {
  return FileSystem::Join(folder_, relative);
}

// Lines end in CRLF. kDemoMode turns the demo console on; the other press leaves DemoMode off and
// sets COM1=1, and the rest of the text is the same.
std::string DemoFolder::IniText(DemoPress press) {
  // Paths are relative to the application folder, written the way the suite writes them.
  return std::string("[GENERAL]\r\n") +
         (press == DemoPress::kDemoMode ? "DemoMode=1\r\n" : "DemoMode=0\r\nCOM1=1\r\n") +
         "System=MAN LoopLink\r\n"
         "PressType=0\r\n"
         "PresetActive=1\r\n"
         "AvailableLogs=1\r\n"
         "Units=6\r\n"
         "InkKeys=34\r\n"
         "MaxRange=250\r\n"
         "Switchbox_Control=0\r\n"
         "PathPresetRCV=exchange\\preset\r\n"
         "PathLoopKeysRCV=exchange\\keyout\r\n"
         "PathLoopKeysSND=exchange\\keyin\r\n"
         "PathScanRCV=exchange\\density\\tmp\r\n"
         "PathScanSND=exchange\\density\r\n"
         "PathCommands=exchange\\commands\r\n"
         "PathCurrentJob=exchange\\currentjob\r\n"
         "PathSynchronize=exchange\\commands\r\n";
}

bool DemoFolder::MayUse(const std::string& folder, std::string& reason) {
  FileSystem& files = FileSystem::Current();
  // A folder not there yet may be used: Create makes it.
  if (!files.Exists(folder)) return true;
  if (!files.IsDirectory(folder)) {
    reason = folder + " is a file, not a folder";
    return false;
  }
  // An empty folder, or one holding an earlier demo's marker, may be overwritten, so running the
  // demo again over the same folder is allowed.
  if (files.List(folder).empty() || files.IsFile(FileSystem::Join(folder, kMarker))) return true;
  reason = folder + " holds files and no earlier demo (no " + kMarker +
           " in it): the demo would overwrite its INI file and Templates; choose a new or an "
           "empty folder";
  return false;
}

bool DemoFolder::Create(const DemoFiles& files, std::string& reason) const {
  const char* folders[] = {"Logs",
                           "Templates",
                           "demo",
                           "Language",
                           "exchange/preset",
                           "exchange/keyout",
                           "exchange/keyin",
                           "exchange/density/tmp",
                           "exchange/commands",
                           "exchange/currentjob",
                           "suite/documents",
                           "suite/appdata",
                           "dev"};
  for (const char* f : folders) {
    // The first folder that cannot be made stops Create with its path in reason; folders made
    // before it stay.
    if (!FileSystem::Current().CreateFolders(Path(f))) {
      reason = "cannot create " + Path(f);
      return false;
    }
  }
  struct Out {
    const char* name;
    std::string_view text;
  };
  const std::string ini = IniText(press_);
  // The marker is written first, so a run that fails partway leaves a folder that MayUse accepts
  // for another try.
  const Out outputs[] = {{kMarker, "This folder was made by `inkbridge demo`.\n"},
                         {"CVLoopMAN.ini", ini},
                         {"Templates/CVL_template.XML", files.templateXml},
                         {"demo/inkkeys.xml", files.demoKeys},
                         // The last job sent to the press: its units are the ones read back.
                         {"Templates/CVL_PresetHistory.xml", files.preset}};
  for (const auto& out : outputs) {
    // A failure stops at that file and leaves the files written before it in place.
    if (!FileSystem::Current().WriteBytes(Path(out.name), out.text)) {
      reason = "cannot write " + Path(out.name);
      return false;
    }
  }
  return true;
}

}  // namespace inkbridge
