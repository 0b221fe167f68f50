// inkbridge-gui: the bridge inside a window. The bridge runs on a loop thread of its own; this
// thread only shows what it reports and hands it the operator's commands.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/InstallationFamily.h"
#include "bridge/RunBridge.h"
#include "gui/GuiCommandLine.h"
#include "gui/LoopHandle.h"
#include "gui/MainWindow.h"
#include "gui/QtShell.h"
#include "gui/Screenshots.h"
#include "platform/TerminationSignals.h"

namespace {

std::atomic<bool> applicationUp{false};

}  // namespace

int main(int argc, char** argv) {
  using namespace inkbridge;
  // Help and version need no window, and without a display Qt would wait and then abort: both are
  // answered before a window is tried.
  if (GuiCommandLine::AsksForHelpOrVersion(argc, argv) ||
      !GuiCommandLine::DisplayAvailable(argc, argv)) {
    QCoreApplication application(argc, argv);
    GuiCommandLine commandLine;
    commandLine.parser.process(application);  // ends the program after help or version
    std::fprintf(stderr, "%s\n", GuiCommandLine::NoDisplayText());
    return GuiCommandLine::kNoDisplay;
  }

  // Before Qt starts threads of its own, so every thread leaves SIGINT and SIGTERM to the waiter,
  // which closes the window as the operator would.
  TerminationSignals terminationSignals;
  terminationSignals.Start([](int) {
    if (applicationUp)
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  });

  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  GuiCommandLine commandLine;
  QCommandLineParser& parser = commandLine.parser;
  const QCommandLineOption& family = commandLine.family;
  const QCommandLineOption& screenshot = commandLine.screenshot;
  const QCommandLineOption& screenshotAfter = commandLine.screenshotAfter;
  parser.process(application);

  LoopAppOptions options;
  options.family = parser.value(family).toStdString();
  if (!options.family.empty() && !InstallationFamily::FromOption(options.family)) {
    std::fprintf(stderr, "inkbridge-gui: unknown family \"%s\"\n", options.family.c_str());
    return 2;
  }

  QtShell shell;
  LoopHandle handle;
  MainWindow window(shell, handle);
  if (parser.isSet(screenshot)) window.SetMessageBoxes(false);
  window.show();

  FrontEnd frontEnd;
  frontEnd.shell = &shell;
  frontEnd.handleSignals = false;
  frontEnd.startRefused = FrontEnd::StartRefused::kWaitForOperator;
  frontEnd.started = [&](BridgeSession& session, MessageLoop& loop) {
    handle.Attach(&session, &loop);
    QMetaObject::invokeMethod(
        &window, [&window] { window.Attached(); }, Qt::QueuedConnection);
  };
  frontEnd.ending = [&handle] { handle.Detach(); };

  int bridgeCode = 0;
  std::thread loopThread([&] {
    bridgeCode = RunBridge(options, frontEnd);
    QMetaObject::invokeMethod(
        &window, [&window] { window.Ended(); }, Qt::QueuedConnection);
  });

  if (parser.isSet(screenshot)) {
    const QString folder = parser.value(screenshot);
    QTimer::singleShot(parser.value(screenshotAfter).toInt(), &window, [&window, folder] {
      const bool saved = SaveScreenshots(window, folder);
      std::fprintf(stderr, "inkbridge-gui: screenshots %s %s\n", saved ? "saved in" : "failed for",
                   folder.toStdString().c_str());
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }

  applicationUp = true;
  const int code = application.exec();
  applicationUp = false;
  handle.Quit();
  loopThread.join();
  terminationSignals.Stop();
  return code != 0 ? code : bridgeCode;
}
