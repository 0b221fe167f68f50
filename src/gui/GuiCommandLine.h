#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace inkbridge {

// The options of inkbridge-gui, and what is answered before a window is tried: help and version,
// and the lack of a display, which Qt would otherwise meet by waiting and then aborting.
class GuiCommandLine {
 public:
  // The exit status when there is no display to show the window on, clear of the statuses the
  // bridge itself ends with, which the window passes on.
  static constexpr int kNoDisplay = 4;

  GuiCommandLine();

  // Whether the arguments ask for the help or the version text, which need no window.
  static bool AsksForHelpOrVersion(int argc, char** argv);
  // Whether Qt has a display to open the window on: a platform that draws without one
  // (offscreen, minimal, vnc, eglfs, ...) always has; X11 and Wayland, which Qt picks by itself on
  // Linux, need DISPLAY or WAYLAND_DISPLAY.
  static bool DisplayAvailable(int argc, char** argv);
  static const char* NoDisplayText();

  QCommandLineParser parser;
  QCommandLineOption family;
  QCommandLineOption screenshot;
  QCommandLineOption screenshotAfter;
};

}  // namespace inkbridge
