// The window on the offscreen platform, with a demo bridge behind it.
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTextBlock>

#include "GuiBridge.h"
#include "log/ActivityLog.h"
#include "platform/FileSystem.h"

namespace inkbridge {

// How long a test waits for the bridge: generous, for a machine busy with other tests.
constexpr int kWaitMs = 15000;

// A MAN RCI console played by the simulator on the application folder's first port, with the
// bridge's INI set to reach it; extra are further simulator options (faults).
class SimulatedConsole {
 public:
  // Runs the simulator from the build's bin folder on the application folder's dev/COM1 with 34
  // keys per unit. Extra options are appended after the fixed ones.
  SimulatedConsole(GuiBridge& bridge, const QStringList& extra = {}) {
    process_.start(QString(INKBRIDGE_BIN_DIR) + "/inkbridge",
                   QStringList{"sim", "man-rci", "--keys", "34", "--link",
                               QString::fromStdString(bridge.Path("dev/COM1"))} +
                       extra);
    // The && chain stops at the first failure, so the INI is changed only after the simulator
    // printed a line starting "ready " within 10 seconds. The INI edit turns demo mode off and
    // adds COM1=1.
    ready_ = process_.waitForReadyRead(10000) && process_.readLine().startsWith("ready ") &&
             bridge.EditIni("DemoMode=1", "DemoMode=0\r\nCOM1=1");
  }
  // Tests declare the console after the bridge, so the simulator is ended before the bridge's
  // destructor stops the loop. Tests that call bridge.Stop() first end the loop while the
  // simulator still answers.
  ~SimulatedConsole() {
    process_.terminate();
    process_.waitForFinished(10000);
  }
  bool ready() const { return ready_; }

 private:
  QProcess process_;
  bool ready_ = false;
};

// Uses contains rather than equality because the panel lines carry more text around the part being
// checked.
bool LineHas(const QLabel* line, const QString& text) {
  return line->text().contains(text);
}

class GuiTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after every test function, so a language activated by one test does not carry over to the
  // next.
  void cleanup() {
    // The language table is the process's own: every test starts from the built-in texts.
    LanguageTable::Instance().Activate(nullptr);
  }

  // Before Start, the Start button is disabled because no session is attached yet. Once the loop
  // runs, Start, Accept and the settings fields are locked and the lock reason is shown.
  void StartAndStopFollowTheLoop() {
    GuiBridge bridge;
    MainWindow& window = bridge.window();
    QVERIFY(!window.loopPage()->startButton()->isEnabled());  // no bridge attached yet
    QVERIFY(bridge.Start());
    LoopPage* page = window.loopPage();
    QVERIFY(!page->startButton()->isEnabled());
    QVERIFY(page->stopButton()->isEnabled());
    QVERIFY(!window.settingsPage()->acceptButton()->isEnabled());
    // Locked fields say why.
    QVERIFY(!window.settingsPage()->lockReason()->isHidden());
    QCOMPARE(window.settingsPage()->lockReason()->text(),
             QString("Stop the loop to change settings"));
    // The title is set asynchronously, so it is polled. The " - DEMO" suffix comes from the demo
    // installation.
    QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().startsWith("inkbridge - v"), kWaitMs);
    QVERIFY(window.windowTitle().endsWith(" - DEMO"));

    // Stopping unlocks the settings, hides the lock reason and reports the operator as the cause.
    QTest::mouseClick(page->stopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), kWaitMs);
    QVERIFY(page->startButton()->isEnabled());
    QVERIFY(!page->stopButton()->isEnabled());
    QVERIFY(window.settingsPage()->acceptButton()->isEnabled());
    QVERIFY(window.settingsPage()->lockReason()->isHidden());
    QCOMPARE(page->loopLine()->text(), QString("Loop stopped: by the operator"));

    // Start on the same window runs the loop again without a new bridge.
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.running(), kWaitMs);
    QVERIFY(!page->startButton()->isEnabled());
  }

  // Accept saves the settings page into the INI and starts the loop again on its own.
  void AcceptWritesTheIniAndStartsTheLoopAgain() {
    GuiBridge bridge;
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    QVERIFY(bridge.StopLoop());
    QVERIFY(window.settingsPage()->acceptButton()->isEnabled());

    SettingsPage* page = window.settingsPage();
    // The folder is created first because a folder that does not exist is refused, as the
    // invalid-settings test shows.
    QVERIFY(FileSystem::Current().CreateFolders(bridge.Path("exchange/commands2")));
    // The spaces are trimmed: the INI gets COM1=7 and the field reads back "7".
    page->com1Edit()->setText(" 7 ");
    page->folderEdit(5)->setText("exchange\\commands2");  // the exchange-command folder
    QSignalSpy done(&window, &MainWindow::acceptDone);
    QTest::mouseClick(page->acceptButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kWaitMs);
    // The first argument of acceptDone tells whether the save succeeded.
    QCOMPARE(done.at(0).at(0).toBool(), true);

    const std::string ini = bridge.IniText();
    QVERIFY2(ini.find("COM1=7") != std::string::npos, ini.c_str());
    // The backslash path is written to the INI exactly as typed.
    QVERIFY2(ini.find("PathCommands=exchange\\commands2") != std::string::npos, ini.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(window.running(), kWaitMs);
    QCOMPARE(page->com1Edit()->text(), QString("7"));
    QVERIFY(!window.loopPage()->startButton()->isEnabled());
  }

  // field selects the edit: -1 is the COM1 field, any other value is a folder row of the settings
  // page.
  void InvalidSettingsAreRefusedBeforeAnythingIsSaved_data() {
    QTest::addColumn<int>("field");  // -1: COM1, else a folder row
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("port that is no number") << -1 << "COM3"
                                            << "is not a serial port number";
    // A number is accepted in the COM1 field only within a range, and 300 lies outside it.
    QTest::newRow("port out of range") << -1 << "300"
                                       << "is not a serial port number";
    QTest::newRow("folder that does not exist") << 0 << "exchange\\nowhere"
                                                << "does not exist";
    // An empty folder row is refused with a message that names its INI key, here PathScanSND for
    // row 3.
    QTest::newRow("no folder") << 3 << ""
                               << "No folder is given for PathScanSND";
  }

  void InvalidSettingsAreRefusedBeforeAnythingIsSaved() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    GuiBridge bridge;
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    QVERIFY(bridge.StopLoop());
    QVERIFY(window.settingsPage()->acceptButton()->isEnabled());
    const std::string before = bridge.IniText();

    QLineEdit* edit =
        field < 0 ? window.settingsPage()->com1Edit() : window.settingsPage()->folderEdit(field);
    edit->setText(text);
    QSignalSpy done(&window, &MainWindow::acceptDone);
    QTest::mouseClick(window.settingsPage()->acceptButton(), Qt::LeftButton);
    // The test waits for the refusal message first, then waits 200 ms so that a late acceptDone
    // would still be caught. The INI must match its earlier bytes exactly.
    QTRY_VERIFY2(window.lastMessage().contains(message), qPrintable(window.lastMessage()));
    QTest::qWait(200);
    QCOMPARE(done.count(), 0);
    QCOMPARE(bridge.IniText(), before);
    QVERIFY(!window.running());
  }

  // The German language file is copied in before Start so that the language box lists it.
  void ALanguageChangeRelabelsTheControls() {
    GuiBridge bridge;
    QVERIFY(
        FileSystem::Current().CopyFile(std::string(INKBRIDGE_SOURCE_DIR) + "/Language/Deutsch.xml",
                                       bridge.Path("Language/Deutsch.xml")));
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    // The built-in English texts are shown before the change.
    QCOMPARE(window.loopPage()->hideButton()->text(), QString("Minimize"));
    QCOMPARE(window.settingsPage()->acceptButton()->text(), QString("Save"));
    QVERIFY(bridge.StopLoop());
    QVERIFY(window.settingsPage()->acceptButton()->isEnabled());
    QComboBox* languages = window.settingsPage()->languageBox();
    QVERIFY(languages->findText("Deutsch") >= 0);
    languages->setCurrentIndex(languages->findText("Deutsch"));
    QSignalSpy done(&window, &MainWindow::acceptDone);
    QTest::mouseClick(window.settingsPage()->acceptButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kWaitMs);

    // After the save, every labelled control is relabelled without a restart: the loop and
    // settings pages, tab titles, folder labels, the folder picker title and the tray menu. The
    // choice is also saved as Lang=Deutsch.
    QCOMPARE(window.loopPage()->hideButton()->text(), QString("Minimieren"));
    QCOMPARE(window.settingsPage()->acceptButton()->text(), QString("Speichern"));
    QCOMPARE(window.tabs()->tabText(1), QString("Einstellungen"));
    QCOMPARE(window.settingsPage()->folderLabel(6)->text(), QString("Farbzonenstatus"));
    QCOMPARE(window.settingsPage()->folderPickerTitle(), QString("Ordner auswählen:"));
    QCOMPARE(window.tray()->settingsAction()->text(), QString("Einstellungen"));
    QVERIFY(bridge.IniText().find("Lang=Deutsch") != std::string::npos);
  }

  // A diagnostic runs on the loop thread while the window thread stays responsive. The simulated
  // console offers one diagnostic button, labelled "Start Test".
  void TheConsolesCommandRunsOnTheLoopThreadWhileTheWindowGoesOn() {
    GuiBridge bridge;
    SimulatedConsole console(bridge);
    QVERIFY(console.ready());
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    QCOMPARE(window.loopPage()->diagnosticButtons().size(), std::size_t{1});
    QPushButton* test = window.loopPage()->diagnosticButtons()[0];
    QCOMPARE(test->text(), QString("Start Test"));

    QSignalSpy done(&window, &MainWindow::diagnosticDone);
    QTest::mouseClick(test, Qt::LeftButton);
    // While the loop thread talks to the console, this thread shows its busy notice.
    QTRY_VERIFY_WITH_TIMEOUT(window.notification()->isVisible() || done.count() == 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
    // The second argument of diagnosticDone tells whether the diagnostic succeeded.
    QCOMPARE(done.at(0).at(1).toBool(), true);
    QVERIFY2(window.lastMessage().contains("Start Test: Test finish successful!"),
             qPrintable(window.lastMessage()));
    QTRY_VERIFY_WITH_TIMEOUT(!window.notification()->isVisible(), kWaitMs);
    // The button keeps its label and is enabled again once the diagnostic is over.
    QCOMPARE(test->text(), QString("Start Test"));
    QVERIFY(test->isEnabled());
    // Stops the loop while the simulator still runs, since the console object is destroyed before
    // the bridge.
    bridge.Stop();
  }

  // Save File asks the loop thread to write InkKeys.xml from the keys read back, using the
  // installation's template.
  void SaveFileWritesTheReadBackFileOnTheLoopThread() {
    GuiBridge bridge;
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    QTRY_VERIFY_WITH_TIMEOUT(window.statesShown() > 0, kWaitMs);
    QPushButton* save = window.loopPage()->saveFileButton();
    QVERIFY(!save->isHidden());  // a MAN LoopLink installation
    QVERIFY(save->isEnabled());
    const std::string inkKeys = bridge.Path("exchange/keyin/InkKeys.xml");
    // The file is absent at the start, so its later presence proves that this click wrote it.
    QVERIFY(!FileSystem::Current().Exists(inkKeys));

    QSignalSpy done(&window, &MainWindow::saveFileDone);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kWaitMs);
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QVERIFY(FileSystem::Current().ReadBytes(inkKeys).value_or("").find("Side=\"Front\"") !=
            std::string::npos);

    // Without its template the file cannot be made, and the title says so.
    QVERIFY(FileSystem::Current().DeleteFile(bridge.Path("Templates/CVL_template.XML")));
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, kWaitMs);
    // The second save fails because the template is gone, and the failure shows up in the window
    // title as well.
    QCOMPARE(done.at(1).at(0).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().endsWith("  Template file problem!"), kWaitMs);
    bridge.Stop();
  }

  // The notification is half the desktop's width and height and centred in it, using integer
  // division. For 1366x767 the size is 683x383, placed at 341 and 191. For a desktop at (100,40)
  // of 1000x800 the size is 500x400, placed at 350 and 240.
  void TheNotificationCoversTheMiddleOfTheDesktop_data() {
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QRect>("window");
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1080) << QRect(480, 270, 960, 540);
    QTest::newRow("odd size") << QRect(0, 0, 1366, 767) << QRect(341, 191, 683, 383);
    QTest::newRow("desktop beside a task bar")
        << QRect(100, 40, 1000, 800) << QRect(350, 240, 500, 400);
  }

  void TheNotificationCoversTheMiddleOfTheDesktop() {
    QFETCH(QRect, desktop);
    QFETCH(QRect, window);
    NotificationWindow note;
    note.ShowText("Press connection is busy!", desktop);
    QCOMPARE(note.geometry(), window);
    // The label starts at the window's origin and is 5 px narrower and 15 px shorter than the
    // window.
    QCOMPARE(note.label()->geometry(), QRect(0, 0, window.width() - 5, window.height() - 15));
    QCOMPARE(note.label()->font().family(), QString("Arial"));
    QVERIFY(note.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }

  // Needs no bridge: the shell alone shows and closes the window's busy notice, which is waited
  // for rather than checked at once.
  void TheBusyNotificationFollowsTheShell() {
    QtShell shell;
    LoopHandle handle;
    MainWindow window(shell, handle);
    shell.ShowNotification("Press connection is busy!");
    QTRY_VERIFY_WITH_TIMEOUT(window.notification()->isVisible(), kWaitMs);
    QCOMPARE(window.notification()->text(), QString("Press connection is busy!"));
    shell.CloseNotification();
    QTRY_VERIFY_WITH_TIMEOUT(!window.notification()->isVisible(), kWaitMs);
  }

  void ATrayCallbackForAnotherIconIsIgnored() {
    QtShell shell;
    LoopHandle handle;
    MainWindow window(shell, handle);
    window.hide();
    // Callbacks for an icon id other than kIconId return false and leave the window hidden,
    // whatever the activation.
    QVERIFY(!window.tray()->OnCallback(2, QSystemTrayIcon::DoubleClick));
    QVERIFY(!window.tray()->OnCallback(2, QSystemTrayIcon::Trigger));
    QVERIFY(!window.isVisible());
    QVERIFY(window.tray()->OnCallback(TrayControl::kIconId, QSystemTrayIcon::DoubleClick));
    QVERIFY(window.isVisible());
    // The menu's Quit hides the window; its Settings brings it back on the settings page.
    window.tray()->quitAction()->trigger();
    // Either hidden or minimised is accepted after Quit.
    QVERIFY(!window.isVisible() || window.isMinimized());
    window.tray()->settingsAction()->trigger();
    QVERIFY(window.isVisible());
    QCOMPARE(window.tabs()->currentWidget(), static_cast<QWidget*>(window.settingsPage()));
  }

  // Minimising hides the window only while minimise-to-tray is on. Otherwise the window stays
  // visible and minimised.
  void MinimisingHidesIntoTheTrayOnlyWhereThereIsOne() {
    QtShell shell;
    LoopHandle handle;
    MainWindow window(shell, handle);
    window.show();
    window.tray()->SetMinimiseToTray(false);
    window.showMinimized();
    // The short wait lets the window react before the test checks that it stayed visible.
    QTest::qWait(50);
    QVERIFY(window.isVisible());
    QVERIFY(window.isMinimized());

    window.ShowWindow();
    QTRY_VERIFY(!window.isMinimized());
    window.tray()->SetMinimiseToTray(true);
    window.showMinimized();
    QTRY_VERIFY(!window.isVisible());
    // A single Trigger on the tray icon brings the hidden window back.
    QVERIFY(window.tray()->OnCallback(TrayControl::kIconId, QSystemTrayIcon::Trigger));
    QVERIFY(window.isVisible());
  }

  // LogView follows the file the ActivityLog writes, colours each record, can hide frame records,
  // and finds text as it is typed.
  void TheLogViewShowsWhatTheLoggerWrote() {
    QTemporaryDir folder;
    QVERIFY(FileSystem::Current().CreateFolders(folder.path().toStdString() + "/Logs"));
    ActivityLog log;
    ActivityLogSettings settings;
    settings.applicationFolder = folder.path().toStdString();
    settings.enabled = true;
    log.Configure(settings);
    log.LogText("Start LOOP application:", 3, true);
    // The markup must appear as literal text, not be rendered as HTML.
    log.LogText("plain words <b>with</b> markup & more", 0);
    const std::uint8_t frame[] = {0x02, 0x41, 0x03};
    // The frame is shown as hex pairs, " 02 41 03", which the checks below look for.
    log.LogFrame(frame, 2);

    LogPage page;
    LogView& view = *page.view();
    view.Follow(log.LogPath());
    // The view picks up the file's lines asynchronously, so the text is polled.
    QTRY_VERIFY2(view.toPlainText().contains("plain words <b>with</b> markup & more"),
                 qPrintable(view.toPlainText()));
    log.LogText("Communication failure to console!", 1);
    QTRY_VERIFY_WITH_TIMEOUT(view.toPlainText().contains("Communication failure to console!"),
                             kWaitMs);

    // Gives the foreground colour of the first fragment in the first block containing the text, or
    // an invalid QColor if no block contains it.
    auto colourOf = [&view](const QString& text) {
      for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text)) {
          return block.begin().fragment().charFormat().foreground().color();
        }
      }
      return QColor();
    };
    QCOMPARE(colourOf("Start LOOP application:"), QColor("green"));
    QCOMPARE(colourOf("plain words"), QColor("black"));
    QCOMPARE(colourOf(" 02 41 03"), QColor("blue"));
    QCOMPARE(colourOf("Communication failure"), QColor("red"));

    // The frame records go and come back, in their place and colour.
    page.framesBox()->setChecked(false);
    QVERIFY(!view.toPlainText().contains(" 02 41 03"));
    QVERIFY(view.toPlainText().contains("plain words"));
    // A frame logged while frames are hidden stays hidden too. Rechecking shows both frames, the
    // first still before the "Communication" line where it was logged.
    log.LogFrame(frame, 2);
    log.LogText("after the frame", 0);
    QTRY_VERIFY_WITH_TIMEOUT(view.toPlainText().contains("after the frame"), kWaitMs);
    QVERIFY(!view.toPlainText().contains(" 02 41 03"));
    page.framesBox()->setChecked(true);
    QCOMPARE(view.toPlainText().count(" 02 41 03"), 2);
    QVERIFY(view.toPlainText().indexOf(" 02 41 03") < view.toPlainText().indexOf("Communication"));
    QCOMPARE(colourOf(" 02 41 03"), QColor("blue"));

    // Found as it is typed; Enter goes on to the next place, a word not there is shown so.
    QTest::keyClicks(page.findEdit(), "with");
    QCOMPARE(view.textCursor().selectedText(), QString("with"));
    QVERIFY(view.textCursor().block().text().contains("plain words"));
    QTest::keyClicks(page.findEdit(), "</b");
    QCOMPARE(view.textCursor().selectedText(), QString("with</b"));
    page.findEdit()->clear();
    QTest::keyClicks(page.findEdit(), "LOOP");
    const int first = view.textCursor().position();
    // "LOOP" occurs once, so Return wraps back to the same place.
    QTest::keyClick(page.findEdit(), Qt::Key_Return);
    QCOMPARE(view.textCursor().position(), first);  // one place only: found again
    // Appending "zzz" makes the search text "LOOPzzz", which is not found: the selection is
    // cleared and the field gets a style sheet.
    QTest::keyClicks(page.findEdit(), "zzz");
    QVERIFY(!view.textCursor().hasSelection());
    QVERIFY(!page.findEdit()->styleSheet().isEmpty());
  }

  // A frame record is a timestamp with a four-digit fraction followed by hex pairs, or a
  // continuation line of hex pairs after a leading space. A time inside text, a header ending in
  // such a timestamp, or indented words are not frame records, even when the words start with hex
  // letters.
  void FrameRecordsAreToldFromText_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("frame");
    QTest::newRow("frame") << "2026-12-13 14:15:00:0123 02 41 03" << true;
    QTest::newRow("frame going on") << " 0A 0B" << true;
    QTest::newRow("text") << "2026-12-13 14:15:00 Start LOOP application:" << false;
    QTest::newRow("text with a time in it") << "2026-12-13 14:15:00 12:30 done" << false;
    QTest::newRow("header") << "Log end at 2026-12-13 14:15:00:0123" << false;
    QTest::newRow("indented text") << " Go on" << false;
    QTest::newRow("indented text of hex letters") << " Added keys" << false;
  }

  void FrameRecordsAreToldFromText() {
    QFETCH(QString, plain);
    QFETCH(bool, frame);
    QCOMPARE(LogView::IsFrameRecord(plain.toStdString()), frame);
  }

  // Writing Scan.xml into density/tmp makes the demo press read the keys; dropping a preset makes
  // it write them. Both appear in the keys view.
  void TheInkKeysShowWhatWasWrittenAndReadBack() {
    GuiBridge bridge;
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    // The suite asks for the keys, then sends a preset: both land in the view as they happen.
    QVERIFY(
        FileSystem::Current().WriteBytes(bridge.Path("exchange/density/tmp/Scan.xml"), "<Scan/>"));
    QTRY_VERIFY_WITH_TIMEOUT(window.keysView()->keys().read.has_value(), kWaitMs);
    QVERIFY(bridge.Drop("exchange/preset/job.xml", GuiBridge::DemoPreset()));
    QTRY_VERIFY_WITH_TIMEOUT(window.keysView()->keys().written.has_value(), kWaitMs);

    const KeysSnapshot& written = *window.keysView()->keys().written;
    // The demo preset has six units, each with 34 key values.
    QCOMPARE(static_cast<int>(written.units.size()), 6);
    QVERIFY(written.succeeded);
    QVERIFY(QString::fromStdString(written.source).endsWith("job.xml"));
    QCOMPARE(static_cast<int>(written.units[0].values.size()), 34);
  }

  // Needs no bridge. A read is compared with the written keys only when its order number is later
  // than the write's.
  void KeysThatDifferAreCountedOnlyAgainstALaterRead() {
    InkKeyMonitor::State state;
    KeysSnapshot written;
    written.units = {{"Cyan", true, true, {10, 20, 30}, {0.1f, 0.2f, 0.3f}},
                     {"Pantone 286", true, true, {5, 5}, {0.05f, 0.05f}}};
    KeysSnapshot read = written;
    read.units[0].values[1] = 21;
    read.units[1].values.pop_back();  // a key that never came back
    written.order = 2;
    // With read order 1 below write order 2, there is no read after the write, no key counts as a
    // mismatch, and the tooltip says the key is not read back yet.
    read.order = 1;  // read before the write: it says nothing about it
    state.written = written;
    state.read = read;
    InkKeyView view;
    view.resize(800, 300);
    view.SetKeys(state);
    QVERIFY(view.ReadAfterWrite() == nullptr);
    QCOMPARE(view.MismatchCount(), 0);
    QVERIFY2(view.ToolTipAt(view.KeyCentre(0, 1)).contains("not read back yet"),
             qPrintable(view.ToolTipAt(view.KeyCentre(0, 1))));

    // Order 3 puts the read after the write. Unit 0 key 1 differs (20 against 21), and unit 1 key
    // 1 is missing, so its tooltip says "read none".
    state.read->order = 3;
    view.SetKeys(state);
    const std::vector<std::pair<int, int>> expected{{0, 1}, {1, 1}};
    QCOMPARE(view.Mismatches(), expected);
    QCOMPARE(view.ToolTipAt(view.KeyCentre(0, 1)),
             QString("Unit 1 (Cyan), key 2: written 20, read 21"));
    QCOMPARE(view.ToolTipAt(view.KeyCentre(1, 1)),
             QString("Unit 2 (Pantone 286), key 2: written 5, read none"));
    // A point outside every key gives an empty tooltip.
    QVERIFY(view.ToolTipAt(QPoint(2, 2)).isEmpty());
    // Ink names match regardless of case, and a name without its own colour falls back to grey
    // 150.
    QCOMPARE(InkKeyView::InkColour("cyan"), InkKeyView::InkColour("Cyan"));
    QCOMPARE(InkKeyView::InkColour("Pantone 286"), QColor(150, 150, 150));
    QVERIFY(InkKeyView::InkColour("Yellow") != InkKeyView::InkColour("Magenta"));
    QVERIFY(!view.grab().isNull());
  }

  // SyncDelay=0 is added after PresetActive=1 so that a synchronisation right after the write can
  // be tested.
  void TheKeyViewMarksOnlyWhatAReadAfterTheWriteShows() {
    GuiBridge bridge;
    // A synchronisation right after the write reads the press, not the keys held.
    QVERIFY(bridge.EditIni("PresetActive=1", "PresetActive=1\r\nSyncDelay=0"));
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    InkKeyView* view = window.keysView();
    // The keys tab is the last one; showing it lets the view take a real width, so KeyCentre
    // points fall on the keys.
    window.tabs()->setCurrentIndex(window.tabs()->count() - 1);
    QTRY_VERIFY(view->width() > 400);
    // A read before any write: the demo press's keys.
    QVERIFY(bridge.Drop("exchange/density/tmp/Scan.xml", "<Scan/>"));
    QTRY_VERIFY_WITH_TIMEOUT(view->keys().read.has_value(), kWaitMs);
    QVERIFY(bridge.Drop("exchange/preset/job.xml", GuiBridge::DemoPreset()));
    QTRY_VERIFY_WITH_TIMEOUT(view->keys().written.has_value(), kWaitMs);
    QVERIFY(view->ReadAfterWrite() == nullptr);
    QCOMPARE(view->MismatchCount(), 0);
    // The earlier read came before the write, so nothing is marked yet.
    QVERIFY(view->ToolTipAt(view->KeyCentre(0, 5)).endsWith("read not read back yet"));

    // The suite asks to synchronise: the demo press gives back its own keys, which are not the
    // preset's, so the keys that differ are marked and no other.
    QVERIFY(bridge.Drop("exchange/commands/Synchronize.xml", "<Synchronize/>"));
    QTRY_VERIFY_WITH_TIMEOUT(view->ReadAfterWrite() != nullptr, kWaitMs);
    const KeysSnapshot& written = *view->keys().written;
    const KeysSnapshot& read = *view->ReadAfterWrite();
    std::vector<std::pair<int, int>> differing;
    // The differing keys are worked out here independently, then compared with the view's own
    // list.
    for (std::size_t u = 0; u < written.units.size(); ++u) {
      for (std::size_t k = 0; k < written.units[u].values.size(); ++k) {
        if (written.units[u].values[k] != read.units[u].values[k]) {
          differing.emplace_back(static_cast<int>(u), static_cast<int>(k));
        }
      }
    }
    QVERIFY(!differing.empty());
    // Some keys differ but not all of them; a full mismatch would be every unit times 34 keys.
    QVERIFY(differing.size() < written.units.size() * 34);
    QCOMPARE(view->Mismatches(), differing);
    const auto [unit, key] = differing.front();
    const QString tip = view->ToolTipAt(view->KeyCentre(unit, key));
    const auto u = static_cast<std::size_t>(unit);
    const auto k = static_cast<std::size_t>(key);
    QVERIFY2(tip.endsWith(QString(": written %1, read %2")
                              .arg(written.units[u].values[k])
                              .arg(read.units[u].values[k])),
             qPrintable(tip));
    bridge.Stop();
  }

  // The panel's lines follow a preset from the drop through its transfer to the read-back.
  void TheStatePanelTellsWhatBecameOfAPreset() {
    GuiBridge bridge;
    QVERIFY(bridge.EditIni("PresetActive=1", "PresetActive=1\r\nSyncDelay=0"));
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    StatePanel* panel = window.loopPage()->panel();
    QCOMPARE(window.loopPage()->loopLine()->text(), QString("Loop running"));
    QTRY_VERIFY2(
        LineHas(panel->consoleLine(), "MAN LoopLink, demo: no device is opened: link open"),
        qPrintable(panel->consoleLine()->text()));
    QCOMPARE(panel->waitingLine()->text(), QString("nothing"));

    QVERIFY(bridge.Drop("exchange/preset/Preset 7.xml", GuiBridge::DemoPreset()));
    QTRY_VERIFY2_WITH_TIMEOUT(LineHas(panel->transferLine(), "Preset 7.xml (preset)  OK"),
                              qPrintable(panel->transferLine()->text()), kWaitMs);
    // The transfer line starts with today's date in yyyy-MM-dd form.
    QVERIFY(panel->transferLine()->text().startsWith(QDate::currentDate().toString("yyyy-MM-dd")));
    // Before any synchronisation, the read-back line says that nothing has been read.
    QVERIFY(LineHas(panel->readBackLine(), "none since the bridge started"));
    QVERIFY(bridge.Drop("exchange/commands/Synchronize.xml", "<Synchronize/>"));
    QTRY_VERIFY2_WITH_TIMEOUT(LineHas(panel->readBackLine(), "read, keys passed to the suite"),
                              qPrintable(panel->readBackLine()->text()), kWaitMs);
    bridge.Stop();
  }

  // dev/COM1 is made a link to a path that does not exist, so the link cannot open.
  void ARefusedStartIsOnThePanelWithItsReason() {
    GuiBridge bridge;
    // The console's port is an adapter that is not plugged in: the link cannot open, Start is
    // refused.
    QVERIFY(QFile::link("/nonexistent/ttyUSB9", QString::fromStdString(bridge.Path("dev/COM1"))));
    QVERIFY(bridge.EditIni("DemoMode=1", "DemoMode=0\r\nCOM1=1"));
    // Launch is used instead of Start because the loop is refused and never runs.
    QVERIFY(bridge.Launch());
    MainWindow& window = bridge.window();
    LoopPage* page = window.loopPage();
    QTRY_VERIFY2_WITH_TIMEOUT(page->loopLine()->text().startsWith(
                                  "Loop stopped: Start refused: the console link is not open"),
                              qPrintable(page->loopLine()->text()), kWaitMs);
    QVERIFY(!window.running());
    QVERIFY(page->startButton()->isEnabled());
    QTRY_VERIFY2(LineHas(page->panel()->consoleLine(), "MAN LoopLink, COM1 (") &&
                     page->panel()->consoleLine()->text().endsWith(": link not open"),
                 qPrintable(page->panel()->consoleLine()->text()));
    // The list of messages puts the newest first.
    QTRY_VERIFY(page->messages()->count() >= 1);
    QVERIFY(page->messages()->item(0)->text().contains("Start refused"));

    // The console's test has its say too; the newest message comes first.
    QCOMPARE(page->diagnosticButtons().size(), std::size_t{1});
    QSignalSpy done(&window, &MainWindow::diagnosticDone);
    QTest::mouseClick(page->diagnosticButtons()[0], Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
    QTRY_VERIFY(page->messages()->count() >= 2);
    QVERIFY2(page->messages()->item(0)->text().contains("Start Test: "),
             qPrintable(page->messages()->item(0)->text()));
    // Gives the lowest row that contains the text, which is the newest such message, or -1 if none
    // does. A larger row therefore means an older message.
    auto newestWith = [page](const QString& text) {
      for (int row = 0; row < page->messages()->count(); ++row) {
        if (page->messages()->item(row)->text().contains(text)) return row;
      }
      return -1;
    };
    QVERIFY(newestWith("Start refused") > newestWith("Start Test: "));
    QVERIFY(!window.running());
    bridge.Stop();
  }

  // The simulator's --late 150 option slows every answer, so the Stop click lands while the six
  // units are still being written.
  void AStopDuringATransferWaitsForItOnThePanel() {
    GuiBridge bridge;
    // Every answer comes late, so the write of six units takes its time.
    SimulatedConsole console(bridge, {"--late", "150"});
    QVERIFY(console.ready());
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    LoopPage* page = window.loopPage();
    QVERIFY(bridge.Drop("exchange/preset/long.xml", GuiBridge::DemoPreset()));
    QTRY_VERIFY_WITH_TIMEOUT(
        LineHas(page->panel()->transferLine(), "long.xml (preset)  in progress"), kWaitMs);
    QTest::mouseClick(page->stopButton(), Qt::LeftButton);
    // While the transfer runs, the loop line says the loop will stop after it.
    QTRY_COMPARE_WITH_TIMEOUT(page->loopLine()->text(),
                              QString("Loop running: stopping after the transfer in progress"),
                              kWaitMs);
    // Up to 60 seconds are allowed because the slowed transfer finishes before the loop stops.
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 60000);
    QCOMPARE(page->loopLine()->text(), QString("Loop stopped: by the operator"));
    // The transfer went to its end before the loop stopped.
    QVERIFY2(!LineHas(page->panel()->transferLine(), "in progress"),
             qPrintable(page->panel()->transferLine()->text()));
    QVERIFY(LineHas(page->panel()->transferLine(), "long.xml (preset)  "));
    bridge.Stop();
  }

  // An empty list says why when the log it is read from is not written.
  void TheJobsTabSaysWhenTheLogIsOff() {
    // With false the summary points to the AvailableLogs=0 setting; with true an empty list just
    // says that no job was written.
    JobsPage page;
    page.SetJobs({}, false);
    QVERIFY2(page.summary()->text().contains("AvailableLogs=0"),
             qPrintable(page.summary()->text()));
    page.SetJobs({}, true);
    QVERIFY2(page.summary()->text().startsWith("No job was written"),
             qPrintable(page.summary()->text()));
  }

  // The console accepts a preset and refuses an update with no ink zones. The Jobs tab lists both
  // and can show the preset's keys from its copy in Logs.
  void TheJobsTabListsWhatWasWrittenWithItsAnswer() {
    GuiBridge bridge;
    SimulatedConsole console(bridge);
    QVERIFY(console.ready());
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    StatePanel* panel = window.loopPage()->panel();
    QVERIFY(bridge.Drop("exchange/preset/press 7.xml", GuiBridge::DemoPreset()));
    QTRY_VERIFY2_WITH_TIMEOUT(LineHas(panel->transferLine(), "press 7.xml (preset)  OK"),
                              qPrintable(panel->transferLine()->text()), 60000);
    // An update the console cannot be sent: no ink zones in it.
    QVERIFY(bridge.Drop("exchange/keyout/newinkkeys.xml", "<JDF/>"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        LineHas(panel->transferLine(), "newinkkeys.xml (update)  Not Transfered"),
        qPrintable(panel->transferLine()->text()), 60000);

    JobsPage* jobs = window.jobsPage();
    QSignalSpy listed(&window, &MainWindow::jobsShown);
    window.tabs()->setCurrentWidget(jobs);
    QTRY_VERIFY_WITH_TIMEOUT(listed.count() >= 1, kWaitMs);
    QTableWidget* table = jobs->table();
    QCOMPARE(table->rowCount(), 2);
    auto row = [table](int r) {
      QStringList cells;
      // Joins the cells from column kJob up to the one before kColumns.
      for (int c = JobsPage::kJob; c < JobsPage::kColumns; ++c) cells << table->item(r, c)->text();
      return cells.join(" | ");
    };
    // The newest job comes first. The last column is 0 for the refused update and 6 for the
    // preset's units.
    QCOMPARE(row(0), QString("newinkkeys.xml | update | Not Transfered | 0"));
    QCOMPARE(row(1), QString("press 7.xml | preset | OK | 6"));
    // Open Folder stays disabled until a row is selected.
    QVERIFY(!jobs->openFolderButton()->isEnabled());

    // The preset's keys, from its copy in Logs; nothing read back is claimed for it.
    QSignalSpy keysShown(&window, &MainWindow::jobKeysShown);
    table->selectRow(1);
    QTRY_COMPARE_WITH_TIMEOUT(keysShown.count(), 1, kWaitMs);
    QCOMPARE(keysShown.at(0).at(0).toBool(), true);
    const KeysSnapshot& keys = *window.keysView()->keys().written;
    // The keys come from the copy in Logs, whose name ends with "_press 7.xml". No read-back is
    // claimed for it, so there are no mismatches.
    QVERIFY(QString::fromStdString(keys.source).endsWith("_press 7.xml"));
    QCOMPARE(static_cast<int>(keys.units.size()), 6);
    QCOMPARE(window.keysView()->MismatchCount(), 0);
    QVERIFY(jobs->openFolderButton()->isEnabled());
    QCOMPARE(jobs->SelectedFolder(), QString::fromStdString(bridge.Path("Logs")));
    // Show Keys switches to the tab that holds the keys view.
    QTest::mouseClick(jobs->showKeysButton(), Qt::LeftButton);
    QCOMPARE(window.tabs()->currentWidget()->isAncestorOf(window.keysView()), true);
    bridge.Stop();
  }
};

}  // namespace inkbridge

// Creates the application and runs each private slot as a test. GuiTest.moc is included because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(inkbridge::GuiTest)
#include "GuiTest.moc"
