/*
 * Builds a demo installation inside a temporary folder, points the bridge's folder environment
 * variables into it, and runs the bridge loop on its own thread behind a MainWindow so tests can
 * drive the GUI. The constructor prepares the folder and the window, which share shell_ and
 * handle_ with the loop thread that Launch starts. RunBridge's started and ending callbacks attach
 * and detach handle_. Stop quits the loop through handle_ and joins the thread, and the destructor
 * calls it too.
 */
#include "GuiBridge.h"

#include <QTest>

#include "bridge/DemoFolder.h"
#include "bridge/RunBridge.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

// INKBRIDGE_SOURCE_DIR is a build definition; a file that cannot be read comes back as an empty
// string rather than an error.
std::string SourceFile(const char* relative) {
  return FileSystem::Current()
      .ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/" + relative)
      .value_or("");
}

}  // namespace

GuiBridge::GuiBridge() {
  const std::string templateXml = SourceFile("Templates/CVL_template.XML");
  const std::string keys = SourceFile("demo/inkkeys.xml");
  const std::string preset = SourceFile("demo/preset.xml");
  std::string reason;
  // The demo folder sits inside the QTemporaryDir, so it disappears with this object.
  DemoFolder demo(folder_.path().toStdString(), DemoPress::kDemoMode);
  demo.Create({templateXml, keys, preset}, reason);
  // Nothing outside the temporary folder is read or written.
  qputenv("INKBRIDGE_DOCUMENTS", QByteArray::fromStdString(demo.Documents()));
  qputenv("INKBRIDGE_APPDATA", QByteArray::fromStdString(demo.ApplicationData()));
  qputenv("INKBRIDGE_PROGRAMFILES", QByteArray::fromStdString(demo.Path("suite/programs")));
  qputenv("INKBRIDGE_COMMONAPPDATA", QByteArray::fromStdString(demo.Path("suite/common")));
  // The window is created only after the environment variables are set. It shares shell_ and
  // handle_ with the loop thread that Launch starts later.
  window_ = std::make_unique<MainWindow>(shell_, handle_);
  window_->SetMessageBoxes(false);
}

GuiBridge::~GuiBridge() {
  Stop();
}

bool GuiBridge::Launch() {
  LoopAppOptions options;
  options.applicationFolder = folder_.path().toStdString();
  options.family = "man";
  options.endOlderCopy = false;
  // The lambda copies options and captures this. The FrontEnd lives on the loop thread's stack for
  // the whole RunBridge call.
  loopThread_ = std::thread([this, options] {
    FrontEnd frontEnd;
    frontEnd.shell = &shell_;
    frontEnd.handleSignals = false;
    // A refused start waits for the operator instead of ending the thread, which is why Launch can
    // succeed when Start would not.
    frontEnd.startRefused = FrontEnd::StartRefused::kWaitForOperator;
    frontEnd.started = [this](BridgeSession& session, MessageLoop& loop) {
      handle_.Attach(&session, &loop);
      // started runs on the loop thread, so Attached is queued to run on the window's thread.
      QMetaObject::invokeMethod(
          window_.get(), [this] { window_->Attached(); }, Qt::QueuedConnection);
    };
    frontEnd.ending = [this] { handle_.Detach(); };
    RunBridge(options, frontEnd);
  });
  window_->show();
  // Waits only for the first state to be shown, not for a running loop, and gives false after 10
  // seconds.
  return QTest::qWaitFor([this] { return window_->statesShown() > 0; }, 10000);
}

bool GuiBridge::Start() {
  return Launch() && QTest::qWaitFor([this] { return window_->running(); }, 10000);
}

bool GuiBridge::StopLoop() {
  // The count taken before the click lets the wait tell a fresh state from one that was already
  // shown.
  const int shown = window_->statesShown();
  QTest::mouseClick(window_->loopPage()->stopButton(), Qt::LeftButton);
  return QTest::qWaitFor(
      [this, shown] { return !window_->running() && window_->statesShown() > shown; }, 10000);
}

void GuiBridge::Stop() {
  // Returns at once when no thread was started or it has already been joined, so a test may call
  // Stop and the destructor may call it again.
  if (!loopThread_.joinable()) return;
  handle_.Quit();
  loopThread_.join();
}

std::string GuiBridge::Path(const std::string& relative) const {
  return FileSystem::Join(folder_.path().toStdString(), relative);
}

bool GuiBridge::EditIni(const std::string& from, const std::string& to) {
  std::string ini = IniText();
  // Only the first occurrence is replaced. For example, "DemoMode=1" becoming
  // "DemoMode=0\r\nCOM1=1" adds a COM1 line after the changed one. The result is false if the text
  // is absent or the write fails.
  const std::size_t at = ini.find(from);
  if (at == std::string::npos) return false;
  ini.replace(at, from.size(), to);
  return FileSystem::Current().WriteBytes(Path("CVLoopMAN.ini"), ini);
}

bool GuiBridge::Drop(const std::string& relative, const std::string& text) {
  // The text is written to "<relative>.part" and then replaces the target, so a watcher sees
  // either no file or the whole one.
  const std::string aside = Path(relative + ".part");
  return FileSystem::Current().WriteBytes(aside, text) &&
         FileSystem::Current().ReplaceFile(aside, Path(relative));
}

std::string GuiBridge::DemoPreset() {
  return SourceFile("demo/preset.xml");
}

std::string GuiBridge::IniText() const {
  // Empty when the INI cannot be read.
  return FileSystem::Current().ReadBytes(Path("CVLoopMAN.ini")).value_or("");
}

}  // namespace inkbridge
