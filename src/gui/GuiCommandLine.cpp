/*
 * Declares the inkbridge-gui options and answers two questions before any QApplication exists:
 * whether the run needs no window, and whether a window can be opened. main calls
 * AsksForHelpOrVersion and DisplayAvailable on the raw argv. Only then does it build the parser,
 * whose process call prints the help or version text and exits.
 */
#include "gui/GuiCommandLine.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <cstring>

#include "app/Version.h"

namespace inkbridge {

namespace {

// The platform named by -platform NAME on the command line, else by QT_QPA_PLATFORM.
QString PlatformOf(int argc, char** argv) {
  // Stops one short of the end so the name after -platform always exists; the first such pair
  // wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return QString::fromLocal8Bit(argv[i + 1]);
    }
  }
  return qEnvironmentVariable("QT_QPA_PLATFORM");
}

}  // namespace

GuiCommandLine::GuiCommandLine()
    : family("family",
             "The installation family (man, kba, komori, shinohara); default: the INI file "
             "present.",
             "F"),
      screenshot("screenshot", "Save pictures of the pages into DIR and quit.", "DIR"),
      screenshotAfter("screenshot-after", "Wait MS before the pictures.", "MS", "5000") {
  // Qt's version and help texts print this name and version.
  QCoreApplication::setApplicationName("inkbridge-gui");
  QCoreApplication::setApplicationVersion(kVersionText);
  parser.setApplicationDescription(
      "The inkbridge bridge in a window, run in the current folder (the application folder).");
  parser.addHelpOption();
  parser.addVersionOption();
  screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
  screenshotAfter.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOptions({family, screenshot, screenshotAfter});
}

bool GuiCommandLine::AsksForHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Only whole arguments equal to one of these count.
    for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
      if (std::strcmp(argv[i], option) == 0) return true;
    }
  }
  return false;
}

bool GuiCommandLine::DisplayAvailable(int argc, char** argv) {
  // Windows and macOS draw on their own desktop.
  const QString kernel = QSysInfo::kernelType();
  if (kernel == "winnt" || kernel == "darwin") return true;
  // "xcb", "wayland", "wayland-egl"; options may follow the name after a colon.
  const QString platform = PlatformOf(argc, argv).section(':', 0, 0);
  // With no platform named, Qt may pick X11 or Wayland, so either display variable is enough.
  // "xcb:opt" is cut to "xcb", and "wayland-egl" counts as Wayland.
  const bool x11 = platform.isEmpty() || platform == "xcb";
  const bool wayland = platform.isEmpty() || platform.startsWith("wayland");
  if (!x11 && !wayland) return true;
  return (x11 && !qEnvironmentVariableIsEmpty("DISPLAY")) ||
         (wayland && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

const char* GuiCommandLine::NoDisplayText() {
  return "inkbridge-gui: no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Run it on a "
         "desktop, or run the bridge without a window: inkbridge run";
}

}  // namespace inkbridge
