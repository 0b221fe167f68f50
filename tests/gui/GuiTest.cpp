// The window on the offscreen platform, with a demo bridge behind it.
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "GuiBridge.h"
#include "log/ActivityLog.h"
#include "platform/FileSystem.h"

namespace inkbridge {

// How long a test waits for the bridge: generous, for a machine busy with other tests.
constexpr int kWaitMs = 15000;

class GuiTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    // The language table is the process's own: every test starts from the built-in texts.
    LanguageTable::Instance().Activate(nullptr);
  }

  void StartAndStopFollowTheLoop() {
    GuiBridge bridge;
    MainWindow& window = bridge.window();
    QVERIFY(!window.loopPage()->startButton()->isEnabled());  // no bridge attached yet
    QVERIFY(bridge.Start());
    LoopPage* page = window.loopPage();
    QVERIFY(!page->startButton()->isEnabled());
    QVERIFY(page->stopButton()->isEnabled());
    QVERIFY(!window.settingsPage()->acceptButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().startsWith("inkbridge - v"), kWaitMs);
    QVERIFY(window.windowTitle().endsWith(" - DEMO"));

    QTest::mouseClick(page->stopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), kWaitMs);
    QVERIFY(page->startButton()->isEnabled());
    QVERIFY(!page->stopButton()->isEnabled());
    QVERIFY(window.settingsPage()->acceptButton()->isEnabled());

    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.running(), kWaitMs);
    QVERIFY(!page->startButton()->isEnabled());
  }

  void AcceptWritesTheIniAndStartsTheLoopAgain() {
    GuiBridge bridge;
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    QVERIFY(bridge.StopLoop());
    QVERIFY(window.settingsPage()->acceptButton()->isEnabled());

    SettingsPage* page = window.settingsPage();
    QVERIFY(FileSystem::Current().CreateFolders(bridge.Path("exchange/commands2")));
    page->com1Edit()->setText(" 7 ");
    page->folderEdit(5)->setText("exchange\\commands2");  // the exchange-command folder
    QSignalSpy done(&window, &MainWindow::acceptDone);
    QTest::mouseClick(page->acceptButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kWaitMs);
    QCOMPARE(done.at(0).at(0).toBool(), true);

    const std::string ini = bridge.IniText();
    QVERIFY2(ini.find("COM1=7") != std::string::npos, ini.c_str());
    QVERIFY2(ini.find("PathCommands=exchange\\commands2") != std::string::npos, ini.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(window.running(), kWaitMs);
    QCOMPARE(page->com1Edit()->text(), QString("7"));
    QVERIFY(!window.loopPage()->startButton()->isEnabled());
  }

  void InvalidSettingsAreRefusedBeforeAnythingIsSaved_data() {
    QTest::addColumn<int>("field");  // -1: COM1, else a folder row
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("port that is no number") << -1 << "COM3"
                                            << "is not a serial port number";
    QTest::newRow("port out of range") << -1 << "300"
                                       << "is not a serial port number";
    QTest::newRow("folder that does not exist") << 0 << "exchange\\nowhere"
                                                << "does not exist";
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
    QTRY_VERIFY2(window.lastMessage().contains(message), qPrintable(window.lastMessage()));
    QTest::qWait(200);
    QCOMPARE(done.count(), 0);
    QCOMPARE(bridge.IniText(), before);
    QVERIFY(!window.running());
  }

  void ALanguageChangeRelabelsTheControls() {
    GuiBridge bridge;
    QVERIFY(
        FileSystem::Current().CopyFile(std::string(INKBRIDGE_SOURCE_DIR) + "/Language/Deutsch.xml",
                                       bridge.Path("Language/Deutsch.xml")));
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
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

    QCOMPARE(window.loopPage()->hideButton()->text(), QString("Minimieren"));
    QCOMPARE(window.settingsPage()->acceptButton()->text(), QString("Speichern"));
    QCOMPARE(window.tabs()->tabText(1), QString("Einstellungen"));
    QCOMPARE(window.settingsPage()->folderLabel(6)->text(), QString("Farbzonenstatus"));
    QCOMPARE(window.settingsPage()->folderPickerTitle(), QString("Ordner auswählen:"));
    QCOMPARE(window.tray()->settingsAction()->text(), QString("Einstellungen"));
    QVERIFY(bridge.IniText().find("Lang=Deutsch") != std::string::npos);
  }

  void TheConsolesCommandRunsOnTheLoopThreadWhileTheWindowGoesOn() {
    GuiBridge bridge;
    // A MAN RCI console, played by the simulator on the application folder's first port.
    QProcess console;
    console.start(QString(INKBRIDGE_BIN_DIR) + "/inkbridge",
                  {"sim", "man-rci", "--keys", "34", "--link",
                   QString::fromStdString(bridge.Path("dev/COM1"))});
    QVERIFY(console.waitForReadyRead(10000));
    QVERIFY(console.readLine().startsWith("ready "));
    QVERIFY(bridge.EditIni("DemoMode=1", "DemoMode=0\r\nCOM1=1"));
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
    QCOMPARE(done.at(0).at(1).toBool(), true);
    QVERIFY2(window.lastMessage().contains("Start Test: Test finish successful!"),
             qPrintable(window.lastMessage()));
    QTRY_VERIFY_WITH_TIMEOUT(!window.notification()->isVisible(), kWaitMs);
    QCOMPARE(test->text(), QString("Start Test"));
    QVERIFY(test->isEnabled());

    bridge.Stop();
    console.terminate();
    QVERIFY(console.waitForFinished(10000));
  }

  void SaveFileWritesTheReadBackFileOnTheLoopThread() {
    GuiBridge bridge;
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    QTRY_VERIFY_WITH_TIMEOUT(window.statesShown() > 0, kWaitMs);
    QPushButton* save = window.loopPage()->saveFileButton();
    QVERIFY(!save->isHidden());  // a MAN LoopLink installation
    QVERIFY(save->isEnabled());
    const std::string inkKeys = bridge.Path("exchange/keyin/InkKeys.xml");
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
    QCOMPARE(done.at(1).at(0).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().endsWith("  Template file problem!"), kWaitMs);
    bridge.Stop();
  }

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
    QCOMPARE(note.label()->geometry(), QRect(0, 0, window.width() - 5, window.height() - 15));
    QCOMPARE(note.label()->font().family(), QString("Arial"));
    QVERIFY(note.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }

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
    QVERIFY(!window.tray()->OnCallback(2, QSystemTrayIcon::DoubleClick));
    QVERIFY(!window.tray()->OnCallback(2, QSystemTrayIcon::Trigger));
    QVERIFY(!window.isVisible());
    QVERIFY(window.tray()->OnCallback(TrayControl::kIconId, QSystemTrayIcon::DoubleClick));
    QVERIFY(window.isVisible());
    // The menu's Quit hides the window; its Settings brings it back on the settings page.
    window.tray()->quitAction()->trigger();
    QVERIFY(!window.isVisible() || window.isMinimized());
    window.tray()->settingsAction()->trigger();
    QVERIFY(window.isVisible());
    QCOMPARE(window.tabs()->currentWidget(), static_cast<QWidget*>(window.settingsPage()));
  }

  void MinimisingHidesIntoTheTrayOnlyWhereThereIsOne() {
    QtShell shell;
    LoopHandle handle;
    MainWindow window(shell, handle);
    window.show();
    window.tray()->SetMinimiseToTray(false);
    window.showMinimized();
    QTest::qWait(50);
    QVERIFY(window.isVisible());
    QVERIFY(window.isMinimized());

    window.ShowWindow();
    QTRY_VERIFY(!window.isMinimized());
    window.tray()->SetMinimiseToTray(true);
    window.showMinimized();
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(window.tray()->OnCallback(TrayControl::kIconId, QSystemTrayIcon::Trigger));
    QVERIFY(window.isVisible());
  }

  void TheLogViewShowsWhatTheLoggerWrote() {
    QTemporaryDir folder;
    QVERIFY(FileSystem::Current().CreateFolders(folder.path().toStdString() + "/Logs"));
    ActivityLog log;
    ActivityLogSettings settings;
    settings.applicationFolder = folder.path().toStdString();
    settings.enabled = true;
    log.Configure(settings);
    log.LogText("Start LOOP application:", 3, true);
    log.LogText("plain words <b>with</b> markup & more", 0);
    const std::uint8_t frame[] = {0x02, 0x41, 0x03};
    log.LogFrame(frame, 2);

    LogView view;
    view.Follow(log.LogPath());
    QTRY_VERIFY2(view.toPlainText().contains("plain words <b>with</b> markup & more"),
                 qPrintable(view.toPlainText()));
    log.LogText("Communication failure to console!", 1);
    QTRY_VERIFY_WITH_TIMEOUT(view.toPlainText().contains("Communication failure to console!"),
                             kWaitMs);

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
  }

  void TheInkKeysShowWhatWasWrittenAndReadBack() {
    GuiBridge bridge;
    QVERIFY(bridge.Start());
    MainWindow& window = bridge.window();
    // The suite asks for the keys, then sends a preset: both land in the view as they happen.
    QVERIFY(
        FileSystem::Current().WriteBytes(bridge.Path("exchange/density/tmp/Scan.xml"), "<Scan/>"));
    QTRY_VERIFY_WITH_TIMEOUT(window.keysView()->keys().read.has_value(), kWaitMs);
    const std::string preset =
        FileSystem::Current()
            .ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/demo/preset.xml")
            .value_or("");
    QVERIFY(FileSystem::Current().WriteBytes(bridge.Path("exchange/preset/job.xml.part"), preset));
    QVERIFY(FileSystem::Current().ReplaceFile(bridge.Path("exchange/preset/job.xml.part"),
                                              bridge.Path("exchange/preset/job.xml")));
    QTRY_VERIFY_WITH_TIMEOUT(window.keysView()->keys().written.has_value(), kWaitMs);

    const KeysSnapshot& written = *window.keysView()->keys().written;
    QCOMPARE(static_cast<int>(written.units.size()), 6);
    QVERIFY(written.succeeded);
    QVERIFY(QString::fromStdString(written.source).endsWith("job.xml"));
    QCOMPARE(static_cast<int>(written.units[0].values.size()), 34);
  }

  void KeysThatDifferAreCounted() {
    InkKeyMonitor::State state;
    KeysSnapshot written;
    written.units = {{"Cyan", true, true, {10, 20, 30}, {0.1f, 0.2f, 0.3f}},
                     {"Pantone 286", true, true, {5, 5}, {0.05f, 0.05f}}};
    KeysSnapshot read = written;
    read.units[0].values[1] = 21;
    read.units[1].values.pop_back();  // a key that never came back
    state.written = written;
    state.read = read;
    InkKeyView view;
    view.SetKeys(state);
    QCOMPARE(view.MismatchCount(), 2);
    QCOMPARE(InkKeyView::InkColour("cyan"), InkKeyView::InkColour("Cyan"));
    QCOMPARE(InkKeyView::InkColour("Pantone 286"), QColor(150, 150, 150));
    QVERIFY(InkKeyView::InkColour("Yellow") != InkKeyView::InkColour("Magenta"));
    QVERIFY(!view.grab().isNull());
  }
};

}  // namespace inkbridge

QTEST_MAIN(inkbridge::GuiTest)
#include "GuiTest.moc"
