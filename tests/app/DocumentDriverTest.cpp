/*
 * Tests for DocumentDriver, run against a fake console link and a DriverSetup installation,
 * covering how job files are found and loaded, how their keys are sent, and how the keys read back
 * from the press are stored and handed to the suite. Most tests use the fixture: Driver() builds a
 * new driver over the fixture's setup and keeps a raw pointer to its fake link. The link's fields
 * are then set to choose what the next open, write or read returns. The shared Log records what
 * reached the console, and the files under setup.root show what the driver wrote.
 */
#include "app/DocumentDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DriverSetup.h"
#include "bridge/ConsoleFamilies.h"
#include "documents/ArchiveCopy.h"
#include "documents/JobFiles.h"
#include "documents/JobFolderFiles.h"
#include "documents/TextFile.h"
#include "komori/KomoriProtocol.h"
#include "platform/FaultInjectingFileSystem.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::DriverSetup;
using test::JobSeparation;
using test::JobSide;
using test::JobXml;

// A console that keeps what it was sent and hands back what it was told to hold.
class FakeConsoleProtocol final : public ConsoleProtocol {
 public:
  // Counters and the last job's data are kept outside the fake, because the fake itself is moved
  // into the driver and owned by it.
  struct Log {
    int writes = 0;
    int reads = 0;
    JobKind kind = JobKind::kUpdate;
    int transferMode = -1;  // of the job as it was written
    // Each inner vector is cut to the count GetUnitKeys returns, so a unit with no keys gives an
    // empty vector, not kMaxKeyEntries zeros.
    std::vector<std::vector<std::int32_t>> sent;  // per unit, as GetUnitKeys gives them
  };

  explicit FakeConsoleProtocol(Log& log) : log_(log) {}

  // Open stores openResult in open, so IsOpen and LinkOpen follow whatever the test set before the
  // call.
  bool Open(std::string& error) override {
    open = openResult;
    if (!open) error = "port busy";
    return open;
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  // Every call is counted, even when writeResult reports a failure, and sent is cleared first so
  // it holds only the last job's keys.
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override {
    ++log_.writes;
    log_.kind = kind;
    log_.transferMode = job.transferMode;
    log_.sent.clear();
    // Units come from the job's settings, not from the job's separations, so units with no
    // separation are sent too.
    for (int unit = 0; unit < job.settings().units; ++unit) {
      std::vector<std::int32_t> keys(InkUnit::kMaxKeyEntries);
      keys.resize(job.GetUnitKeys(unit, keys));
      log_.sent.push_back(keys);
    }
    // writeResult and writeError are handed back as they were set, so tests can pair any result
    // code with any link text.
    error = writeError;
    return writeResult;
  }
  // A failing read leaves the job's keys as they were. A successful one fills only as many units
  // as pressKeys has entries, starting at unit 0.
  bool ReadJob(InkKeyJob& job, std::string& error) override {
    ++log_.reads;
    if (!readResult) {
      error = "unit 3 did not answer";
      return false;
    }
    for (std::size_t unit = 0; unit < pressKeys.size(); ++unit) {
      job.SetUnitKeys(static_cast<int>(unit), pressKeys[unit], 1);
    }
    return true;
  }

  // The keys arrive once: they are cleared after being taken. Only completesPress decides whether
  // this poll finishes a press.
  bool TakeUnsolicited(InkKeyJob& job) override {
    if (unsolicited.empty()) return false;
    job.SetUnitKeys(0, unsolicited, 1);
    unsolicited.clear();
    return completesPress;
  }

  bool openResult = true;
  bool open = false;
  // These are written into unit index 0 through SetUnitKeys.
  std::vector<std::int32_t> unsolicited;  // keys unit 1 sends on its own at the next poll
  bool completesPress = false;
  int writeResult = 0;
  std::string writeError;
  bool readResult = true;
  std::vector<std::vector<std::int32_t>> pressKeys;

 private:
  Log& log_;
};

// The profile is named after the job variant, so the selection variant can be swapped without
// changing the name.
ConsoleProfile Profile(JobVariant job, SelectionVariant selection) {
  return {job.name, std::move(job), std::move(selection)};
}

ConsoleProfile ManRci() {
  return Profile(JobVariant::ManLoopLink(), SelectionVariant::ManLoopLink());
}

// A driver of the installation in setup, with a fake console that logs to console.
std::unique_ptr<DocumentDriver> MakeDriver(DriverSetup& setup, ConsoleProfile profile,
                                           FakeConsoleProtocol::Log& console,
                                           FakeConsoleProtocol** link = nullptr) {
  auto fake = std::make_unique<FakeConsoleProtocol>(console);
  if (link != nullptr) *link = fake.get();
  return std::make_unique<DocumentDriver>(setup.config, setup.folders, std::move(profile),
                                          std::move(fake), setup.shell, setup.log, setup.clock,
                                          setup.languages);
}

class DocumentDriverTest : public ::testing::Test {
 protected:
  // Each call replaces driver_, which destroys the previous driver and its fake. References from
  // earlier calls must not be used after this. The console log is not reset, so its counters run
  // across drivers.
  DocumentDriver& Driver(ConsoleProfile profile = ManRci()) {
    driver_ = MakeDriver(setup, std::move(profile), console, &link_);
    return *driver_;
  }
  FakeConsoleProtocol& link() { return *link_; }

  // A job of two front and two back separations; "0.500 0.250" and so on in its first keys.
  std::string PutJob(const std::string& path) {
    // Three Black keys, one Cyan, two Magenta and one Yellow. These are the fractions the key
    // tests multiply by the console's range.
    return setup.Put(path, JobXml(JobSide({{"Black", "0.500 0.250 1.000"}, {"Cyan", "0.100"}}),
                                  JobSide({{"Magenta", "0.200 0.300"}, {"Yellow", "0.040"}})));
  }

  DriverSetup setup;
  FakeConsoleProtocol::Log console;

 private:
  FakeConsoleProtocol* link_ = nullptr;
  std::unique_ptr<DocumentDriver> driver_;
};

TEST_F(DocumentDriverTest, FindJobFileFollowsTheConsolesSelection) {
  struct Case {
    const char* label;
    SelectionVariant selection;
    int presetActive;
    std::vector<const char*> files;  // below the exchange folders
    const char* found;               // empty for none
    JobKind kind;
  };
  const Case cases[] = {
      {"preset before update",
       SelectionVariant::ManLoopLink(),
       1,
       {"preset/job.xml", "keysrcv/newinkkeys.xml"},
       "preset/job.xml",
       JobKind::kPreset},
      {"presets not active: the update",
       SelectionVariant::ManLoopLink(),
       0,
       {"preset/job.xml", "keysrcv/newinkkeys.xml"},
       "keysrcv/newinkkeys.xml",
       JobKind::kUpdate},
      {"presets not active, no update",
       SelectionVariant::Shinohara(),
       0,
       {"preset/job.xml"},
       "",
       JobKind::kUpdate},
      {"MAN WIN: the sync file first",
       SelectionVariant::ManWin(),
       1,
       {"sync/LoopSynch.xml", "preset/job.xml"},
       "sync/LoopSynch.xml",
       JobKind::kSynchronize},
      {"MAN WIN: its preset kind",
       SelectionVariant::ManWin(),
       1,
       {"preset/job.xml", "keysrcv/keys.xml"},
       "preset/job.xml",
       JobKind::kPreset},
      {"MAN WIN: its update kind",
       SelectionVariant::ManWin(),
       0,
       {"preset/job.xml", "keysrcv/keys.xml"},
       "keysrcv/keys.xml",
       JobKind::kUpdate},
      {"the sync folder is only the MAN WIN console's",
       SelectionVariant::ManLoopLink(),
       1,
       {"sync/LoopSynch.xml"},
       "",
       JobKind::kUpdate},
      {"nothing waiting", SelectionVariant::ManLoopLink(), 1, {}, "", JobKind::kUpdate},
  };
  // Each case gets a fresh installation, so files from one case cannot be found in another. The
  // shared console log is never checked here.
  for (const Case& c : cases) {
    DriverSetup fresh;
    fresh.Set("PresetActive", c.presetActive);
    // Files go under x/, the root of the exchange folders in DriverSetup. The content only has to
    // exist, since finding does not parse it.
    for (const char* file : c.files) fresh.Put(std::string("x/") + file, "<x/>");
    auto driver = MakeDriver(fresh, Profile(JobVariant::ManLoopLink(), c.selection), console);
    const JobFound found =
        test::LookUntilSettled(fresh.clock, [&] { return driver->FindJobFile(); });
    // An empty expectation is tested through its first character, and maps to an empty path.
    // Otherwise the name is joined to the fresh root.
    const std::string want = *c.found ? fresh.root / (std::string("x/") + c.found) : "";
    // A named file comes with the system's "\\" before it.
    EXPECT_EQ(FileSystem::NativePath(found.path), want) << c.label;
    EXPECT_EQ(found.kind, c.kind) << c.label;
  }
}

// A job cut short must be found, then rejected as unfinished before its model ever reads it. The
// same name written whole later must pass.
TEST_F(DocumentDriverTest, AJobThatNeverBecameWholeFailsWithoutBeingRead) {
  DocumentDriver& driver = Driver();
  const std::string whole =
      JobXml(JobSide({{"Black", "0.500 0.250 1.000"}, {"Cyan", "0.100"}}), std::nullopt);
  // Cut after the first separation: the model alone would read one unit from it.
  setup.Put("x/preset/cut.xml", whole.substr(0, whole.find("Cyan")));
  JobFound found;
  // At most 40 looks. Each one advances the fake clock by the recheck time the driver asked for,
  // so its wait for the file to settle passes without real time.
  for (int look = 0; look < 40 && found.path.empty(); ++look) {
    found = driver.FindJobFile();
    setup.clock.Advance(found.recheckMs);
  }
  ASSERT_EQ(FileSystem::FileName(found.path), "cut.xml");
  // Result 1 with no write on the console: the incomplete document is refused before anything is
  // sent.
  EXPECT_EQ(driver.WriteJob(found.path, found.kind), 1);
  EXPECT_NE(driver.ErrorText().find("never became a whole XML document"), std::string::npos)
      << driver.ErrorText();
  EXPECT_EQ(console.writes, 0);

  // A whole job under the same name later is read as usual.
  setup.Put("x/preset/cut.xml", whole);
  found = test::LookUntilSettled(setup.clock, [&] { return driver.FindJobFile(); });
  ASSERT_EQ(FileSystem::FileName(found.path), "cut.xml");
  // The same name now holds a whole document, so the earlier refusal is not remembered against it.
  EXPECT_EQ(driver.WriteJob(found.path, found.kind), 0);
  EXPECT_EQ(console.writes, 1);
}

TEST_F(DocumentDriverTest, ConfiguredFoldersAreResolvedAgainstTheApplicationFolder) {
  // The installation default for the key-status folder is relative to the program.
  setup.config.SetPathPresetRCV("../x/preset");
  const std::string job = PutJob("x/preset/job.xml");
  DocumentDriver& driver = Driver();
  EXPECT_EQ(test::LookUntilSettled(setup.clock, [&] { return driver.FindJobFile(); }).path,
            setup.root / "app/../x/preset/job.xml");
  // Finding a job leaves the file where it is.
  EXPECT_TRUE(FileSystem::Current().IsFile(job));
}

// A read-back request is found in scanrcv (plain) or commands (synchronise). When both exist,
// Synchronize wins. The same file names in the swapped folders are not requests.
TEST_F(DocumentDriverTest, FindReadBackRequest) {
  struct Case {
    std::vector<const char*> files;
    bool found;
    bool synchronize;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"x/scanrcv/Scan.xml"}, true, false},
      {{"x/commands/Synchronize.xml"}, true, true},
      {{"x/scanrcv/Scan.xml", "x/commands/Synchronize.xml"}, true, true},
      {{"x/commands/Scan.xml", "x/scanrcv/Synchronize.xml"}, false, false},
  };
  for (const Case& c : cases) {
    DriverSetup fresh;
    for (const char* file : c.files) fresh.Put(file, "<x/>");
    const auto driver = MakeDriver(fresh, ManRci(), console);
    // Starting from the opposite of the expected value proves that FindReadBackRequest wrote the
    // flag.
    bool synchronize = !c.synchronize;
    // The file count labels each case, because every case has a different number of files.
    EXPECT_EQ(driver->FindReadBackRequest(synchronize), c.found) << c.files.size();
    if (c.found) {
      EXPECT_EQ(synchronize, c.synchronize) << c.files.size();
    }
  }
}

TEST_F(DocumentDriverTest, WriteJobSendsTheKeysInConsoleUnits) {
  DocumentDriver& driver = Driver();
  // The written job is PutJob's. Its four separations land in units 0 to 3, and the other two of
  // the six configured units stay empty.
  EXPECT_EQ(driver.WriteJob(PutJob("x/preset/job.xml"), JobKind::kPreset), 0);
  ASSERT_EQ(console.writes, 1);
  EXPECT_EQ(console.kind, JobKind::kPreset);
  ASSERT_EQ(console.sent.size(), 6u);
  // MaxRange 250, 34 keys: the fraction times MaxRange, cut off; missing keys are 0.
  std::vector<std::int32_t> black(34, 0);
  // 0.500 × 250 = 125, and 0.250 × 250 = 62.5, which is cut to 62.
  black[0] = 125;
  black[1] = 62;
  black[2] = 250;
  EXPECT_EQ(console.sent[0], black);
  // 0.300 × 250 = 75 for Magenta's second key.
  EXPECT_EQ(console.sent[2][1], 75);  // Magenta, the first back unit
  // Yellow: 0.040 × 250 = 10.
  EXPECT_EQ(console.sent[3][0], 10);
  EXPECT_EQ(console.sent[4], std::vector<std::int32_t>(34, 0));  // no fifth separation
  EXPECT_EQ(driver.ErrorText(), "");
}

TEST_F(DocumentDriverTest, WriteJobGivesTheLinksResult) {
  struct Case {
    int result;
    const char* linkError;
    const char* error;
  };
  // A nonzero result with no link text gets a message built by the driver that carries the number.
  // With link text, the driver passes it on unchanged.
  const Case cases[] = {
      {0, "", ""},
      {2, "the console is in local mode", "the console is in local mode"},
      {5, "no answer from unit 2", "no answer from unit 2"},
      {-1, "", "the console did not take the keys (result -1)"},
  };
  // One driver and one job file serve every case, so a failed write does not stop the next one
  // from being sent. That is why four writes are expected.
  DocumentDriver& driver = Driver();
  const std::string job = PutJob("x/keysrcv/newinkkeys.xml");
  for (const Case& c : cases) {
    link().writeResult = c.result;
    link().writeError = c.linkError;
    EXPECT_EQ(driver.WriteJob(job, JobKind::kUpdate), c.result);
    EXPECT_EQ(driver.ErrorText(), c.error) << c.result;
  }
  EXPECT_EQ(console.writes, 4);
}

// A preset while PresetActive is 0, for every console family of the table: what the log says,
// what reaches the console and what the loop is told. With presets on, every family writes it.
TEST(DocumentDriverPresetTest, APresetWhilePresetsAreOffGoesAsItsFamilySays) {
  // The log line that shows the suite's colours were taken over even though the preset was not
  // sent.
  constexpr const char* kColours =
      "Preset NOT active! The application load the new color sequence!";
  struct Case {
    const char* system;
    int pressType;
    int result;
    bool coloursLoaded;  // logged, and the job model names the suite's colours
    int writes;          // what the console received
    const char* error;
  };
  // The pairs of system name and press type are looked up in ConsoleFamilies. Each case is run
  // with PresetActive 0 and 1 over the same expectations.
  const Case cases[] = {
      {"MAN LoopLink", 0, 0, true, 0, ""},
      {"MAN LoopLink", 1, 0, true, 0, ""},
      {"MAN LoopWeb", 0, 2, false, 0, "Preset not active!"},
      {"MAN LoopWeb", 1, 0, true, 1, ""},
      {"KBA Arcnet", 0, 2, false, 0, "Preset not active!"},
      {"KBA Ethernet", 1, 2, false, 0, "Preset not active!"},
      {"Komori", 0, 0, true, 0, ""},
      {"Shinohara", 0, 0, true, 0, ""},
  };
  for (const Case& c : cases) {
    for (const int active : {0, 1}) {
      SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.pressType) +
                   " PresetActive " + std::to_string(active));
      const ConsoleFamily* family = ConsoleFamilies::Find(c.system, c.pressType);
      ASSERT_NE(family, nullptr);
      // Every pass builds its own installation with four units and the activity log switched on,
      // so LoggedText sees only this pass's lines.
      DriverSetup setup;
      setup.Set("Units", 4);
      setup.Set("PresetActive", active);
      ActivityLogSettings logSettings;
      logSettings.applicationFolder = setup.folders.applicationFolder;
      logSettings.enabled = true;
      setup.log.Configure(logSettings);
      FakeConsoleProtocol::Log received;
      auto driver = MakeDriver(setup, family->Profile(0, 0), received);
      // The link is opened first. The inactive-preset handling that loads colours needs an open
      // link, as the Shinohara test below shows.
      ASSERT_TRUE(driver->OpenLink());
      const std::string job =
          setup.Put("x/preset/job.xml", JobXml(JobSide({{"Black", "0.5"}, {"Cyan", "0.1"}}),
                                               JobSide({{"Magenta", "0.2"}, {"Yellow", "0.4"}})));

      const int result = driver->WriteJob(job, JobKind::kPreset);
      const bool logged = setup.LoggedText().find(kColours) != std::string::npos;
      // With presets active, no family takes the colours-only route: the job is written once and
      // the colours line is absent.
      if (active == 1) {
        EXPECT_EQ(result, 0) << driver->ErrorText();
        EXPECT_EQ(received.writes, 1);
        EXPECT_FALSE(logged);
        continue;
      }
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(driver->ErrorText(), c.error);
      EXPECT_EQ(received.writes, c.writes);
      if (c.writes > 0) {
        EXPECT_EQ(received.kind, JobKind::kPreset);
      }
      EXPECT_EQ(logged, c.coloursLoaded);
      // The colours reach the job model only where the family takes them over. A refused preset
      // leaves unit 0 unnamed.
      EXPECT_EQ(driver->job().units[0].separationName, c.coloursLoaded ? "Black" : "");
      EXPECT_TRUE(FileSystem::Current().Exists(job)) << "the loop decides what becomes of the file";
    }
  }
}

// With presets off and the link never opened, the driver fails before loading colours, and the job
// model keeps no names.
TEST_F(DocumentDriverTest, AnInactivePresetTakesNoColoursFromAConsoleOutOfReach) {
  setup.Set("PresetActive", 0);
  DocumentDriver& driver = Driver(Profile(JobVariant::Shinohara(), SelectionVariant::Shinohara()));
  EXPECT_EQ(driver.WriteJob(PutJob("x/preset/job.xml"), JobKind::kPreset), 1);
  EXPECT_EQ(driver.ErrorText(), "the console link is not open");
  EXPECT_EQ(driver.job().units[0].separationName, "");
  EXPECT_EQ(console.writes, 0);
}

TEST_F(DocumentDriverTest, AJobThatDoesNotLoadNeverReachesTheConsole) {
  struct Case {
    const char* label;
    const char* text;  // nullptr: no file
  };
  const Case cases[] = {
      {"missing", nullptr},
      {"empty", ""},
      {"badly nested", "<JDF><InkZoneProfile Side=\"Front\"></Preview></JDF>"},
  };
  DocumentDriver& driver = Driver(Profile(JobVariant::Shinohara(), SelectionVariant::Shinohara()));
  for (const Case& c : cases) {
    // All file cases rewrite the same name. The missing case points at a name that was never put
    // under the root.
    const std::string path = c.text != nullptr ? setup.Put("x/preset/broken.xml", c.text)
                                               : setup.root / "x/preset/none.xml";
    EXPECT_EQ(driver.WriteJob(path, JobKind::kPreset), 1) << c.label;
    // rfind with position 0 tests that ErrorText begins with the load failure.
    EXPECT_EQ(driver.ErrorText().rfind("Load file failed!", 0), 0u)
        << c.label << driver.ErrorText();
  }
  // Shinohara's reader says why.
  EXPECT_NE(driver.ErrorText().find("Load - incorrect xml structure!"), std::string::npos);
  EXPECT_EQ(console.writes, 0);
}

TEST_F(DocumentDriverTest, KomoriUnitMismatchFailsAndTellsTheOperator) {
  // Six units are configured against a Komori job variant built for four. The four-separation job
  // then does not fit.
  setup.Set("Units", 6);
  DocumentDriver& driver =
      Driver(Profile(KomoriProtocol::JobVariantFor(4), SelectionVariant::Komori()));
  const std::string job = PutJob("x/preset/job.xml");
  EXPECT_NE(driver.WriteJob(job, JobKind::kPreset), 0);
  EXPECT_EQ(console.writes, 0);
  // The expected text carries the job's two front and two back separations and the six configured
  // units.
  EXPECT_NE(driver.ErrorText().find("F-2; B-2; U-6"), std::string::npos) << driver.ErrorText();
  ASSERT_EQ(setup.shell.messages.size(), 1u);
  EXPECT_EQ(setup.shell.messages[0].second, setup.languages.UnitMismatchText(6, false));
  // The suite has to send a job that fits this press.
  EXPECT_FALSE(FileSystem::Current().Exists(job));
}

TEST_F(DocumentDriverTest, WriteJobForSideSendsTheSideTheSuiteAskedFor) {
  struct Case {
    std::optional<std::string> frontTransfer;
    int side;
    int sent;
  };
  // Side 0 takes the transfer mode from the job: 3 when both sides transfer, 2 when the front is
  // marked FALSE. Any other side is sent as the mode itself, whatever the job says, so "FALSE"
  // with side 3 still gives 3.
  const Case cases[] = {
      {std::nullopt, 0, 3},  // the job's own: both partitions transfer
      {"FALSE", 0, 2},
      {std::nullopt, 1, 1},
      {std::nullopt, 2, 2},
      {"FALSE", 3, 3},
  };
  setup.Set("Units", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontTransfer.value_or("-") + " side " + std::to_string(c.side));
    // A fresh driver for each case. The shared console log's transferMode is overwritten by each
    // case's single write.
    DocumentDriver& driver =
        Driver(Profile(KomoriProtocol::JobVariantFor(4), SelectionVariant::Komori()));
    const std::string job =
        setup.Put("x/keysrcv/tmp/newInkKeys.xml",
                  JobXml(JobSide({{"Black", "0.5"}, {"Cyan", "0.1"}}, c.frontTransfer),
                         JobSide({{"Magenta", "0.2"}, {"Yellow", "0.4"}})));
    EXPECT_EQ(driver.WriteJobForSide(job, JobKind::kUpdate, c.side), 0);
    EXPECT_EQ(console.transferMode, c.sent);
    EXPECT_TRUE(FileSystem::Current().Exists(job)) << "the loop decides what becomes of the file";
  }
}

// Reloading the current-job file renames the units only. Key values and statuses stay those of the
// job last written.
TEST_F(DocumentDriverTest, ReloadCurrentJobTakesOverOnlyTheNames) {
  DocumentDriver& driver = Driver();
  ASSERT_EQ(driver.WriteJob(PutJob("x/preset/job.xml"), JobKind::kPreset), 0);
  const InkUnit before = driver.job().units[0];
  setup.Put("appdata/NR/Test/currentjob/currentjob.xml",
            JobXml(JobSide({{"Orange", "0.900"}, {"DummyColor", "0.900"}}),
                   JobSide(std::vector<JobSeparation>{{"Violet", "0.900"}})));
  driver.ReloadCurrentJob(setup.folders.CurrentJobFile());

  const auto& units = driver.job().units;
  // Names are set by unit position. Units with no separation in the file get an empty name, yet
  // all six are marked used.
  const std::vector<std::string> names = {"Orange", "DummyColor", "Violet", "", "", ""};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(units[i].separationName, names[i]) << i;
    EXPECT_EQ(units[i].used, 1) << i;
  }
  EXPECT_EQ(units[0].keyValues, before.keyValues);
  EXPECT_EQ(units[0].keyStatus, before.keyStatus);

  // An empty file (the suite is still writing it) changes nothing.
  setup.Put("appdata/NR/Test/currentjob/currentjob.xml", "");
  driver.ReloadCurrentJob(setup.folders.CurrentJobFile());
  EXPECT_EQ(driver.job().units[0].separationName, "Orange");
}

// The watcher's reload of the current-job file may come at any time after the file changed: after
// a read the driver wrote it itself, and by then a new job may have been written. Only a file the
// suite wrote after the job last loaded brings names of its own.
TEST_F(DocumentDriverTest, ReloadKeepsTheNamesOfTheJobWrittenSince) {
  using namespace std::chrono_literals;
  DocumentDriver& driver = Driver();
  ASSERT_EQ(driver.WriteJob(PutJob("x/preset/first.xml"), JobKind::kPreset), 0);
  // ReadKeys writes currentjob.xml from the job in hand, so the driver's own file carries
  // first.xml's names.
  link().pressKeys = {{250}, {125}, {25}, {0}};
  ASSERT_TRUE(driver.ReadKeys()) << driver.ErrorText();  // currentjob.xml: Black, Cyan, ...

  const std::string next = setup.Put(
      "x/preset/next.xml", JobXml(JobSide({{"Orange", "0.5"}, {"Green", "0.5"}}),
                                  JobSide(std::vector<JobSeparation>{{"Violet", "0.5"}})));
  // next.xml is dated a minute back. That leaves room to date currentjob.xml 10 s before and 10 s
  // after the job's load.
  const auto nextWritten = std::filesystem::file_time_type::clock::now() - 60s;
  std::filesystem::last_write_time(next, nextWritten);
  ASSERT_EQ(driver.WriteJob(next, JobKind::kPreset), 0);
  const std::vector<std::string> nextNames = {"Orange", "Green", "Violet"};
  auto names = [&] {
    std::vector<std::string> got;
    for (int u = 0; u < 3; ++u) got.push_back(driver.job().units[u].separationName);
    return got;
  };

  const std::string currentJob = setup.folders.CurrentJobFile();
  // The file on disk still holds the names from the read, yet the names of next.xml are kept.
  driver.ReloadCurrentJob(currentJob);
  EXPECT_EQ(names(), nextNames) << "the file the driver wrote itself";

  setup.Put("appdata/NR/Test/currentjob/currentjob.xml",
            JobXml(JobSide({{"Red", "0.1"}, {"Blue", "0.1"}}),
                   JobSide(std::vector<JobSeparation>{{"Gold", "0.1"}})));
  // A file dated before next.xml counts as older than the loaded job and is ignored.
  std::filesystem::last_write_time(currentJob, nextWritten - 10s);
  driver.ReloadCurrentJob(currentJob);
  EXPECT_EQ(names(), nextNames) << "a file of the suite older than the job";

  // The same file dated after next.xml counts as the suite's own change, so its names replace the
  // job's.
  std::filesystem::last_write_time(currentJob, nextWritten + 10s);
  driver.ReloadCurrentJob(currentJob);
  EXPECT_EQ(names(), (std::vector<std::string>{"Red", "Blue", "Gold"}))
      << "the suite's file written after the job";
}

// The keys of a synchronised file go into both the live and the saved key values. Nothing is sent
// to the console.
TEST_F(DocumentDriverTest, LoadSynchronisedKeysSetsBothCopiesOfTheKeys) {
  DocumentDriver& driver = Driver(Profile(JobVariant::ManWin(), SelectionVariant::ManWin()));
  const std::string keys = setup.Put(
      "appdata/NR/Test/currentjob/currentkeys.xml",
      JobXml(JobSide(std::vector<JobSeparation>{{"Black", "0.500 0.100"}}),
             JobSide(std::vector<JobSeparation>{{"Cyan", "0.200"}})));
  driver.LoadSynchronisedKeys(keys);
  const InkUnit& black = driver.job().units[0];
  // 0.500 × 250 = 125 and 0.100 × 250 = 25. Cyan's 0.200 gives 50 in unit 1.
  EXPECT_EQ(black.keyValues[0], 125);
  EXPECT_EQ(black.keyValues[1], 25);
  EXPECT_EQ(black.savedKeyValues[0], 125);
  EXPECT_EQ(driver.job().units[1].savedKeyValues[0], 50);
  EXPECT_EQ(console.writes, 0);

  // A missing file keeps the values loaded before.
  driver.LoadSynchronisedKeys(setup.root / "missing.xml");
  EXPECT_EQ(driver.job().units[0].keyValues[0], 125) << "a missing file changes nothing";
}

TEST_F(DocumentDriverTest, WriteJobReadsTheCurrentKeysAsKeyStatus) {
  // The last field is the key status string. printConditions makes JobXml write it out.
  JobSide front({{"Black", "0.5 0.5 0.5", "10", std::nullopt, "1 0 1"}});
  front.printConditions = true;
  setup.Put("x/currentjob/currentkeys.xml", JobXml(front, std::nullopt));
  // Only three keys are configured, so only the first three statuses are compared.
  setup.Set("InkKeys", 3);
  DocumentDriver& driver = Driver();
  ASSERT_EQ(driver.WriteJob(PutJob("x/preset/job.xml"), JobKind::kPreset), 0);
  const auto& status = driver.job().units[0].keyStatus;
  EXPECT_EQ(std::vector<std::int32_t>(status.begin(), status.begin() + 3),
            (std::vector<std::int32_t>{1, 0, 1}));
}

TEST_F(DocumentDriverTest, ReadKeysStoresTheCurrentJobAndKeys) {
  setup.Set("InkKeys", 4);
  DocumentDriver& driver = Driver();
  ASSERT_EQ(driver.WriteJob(PutJob("x/preset/job.xml"), JobKind::kPreset), 0);
  // Six units of four keys. The job names only four, so units 4 and 5 have no name of their own.
  link().pressKeys = {{250, 125, 0, 25}, {10, 20, 30, 40}, {1, 2, 3, 4},
                      {0, 0, 0, 0},      {5, 6, 7, 8},     {100, 0, 100, 0}};
  ASSERT_TRUE(driver.ReadKeys()) << driver.ErrorText();

  const std::string currentJob = setup.root / "appdata/NR/Test/currentjob/currentjob.xml";
  // The current job file and the current keys file are both reloaded into a fresh model and must
  // hold the same names and keys.
  for (const std::string& path : {currentJob, setup.CurrentKeysFile()}) {
    InkKeyJob stored(JobVariant::ManLoopLink(), setup.config.GetJobSettings(), setup.clock);
    std::string error;
    ASSERT_EQ(stored.LoadJob(path, error), 1) << path;
    EXPECT_EQ(stored.frontUnitCount, 2) << path;
    // The names come from the job; units 5 and 6 had none and are written as spot colours.
    EXPECT_EQ(stored.units[0].separationName, "Black") << path;
    EXPECT_EQ(stored.units[4].separationName, "SPOT1") << path;
    for (int unit = 0; unit < 6; ++unit) {
      EXPECT_EQ(test::Keys(stored.units[unit]), link().pressKeys[unit]) << path << " unit " << unit;
    }
  }
  // Not archived: only the read-back file that follows is.
  EXPECT_TRUE(
      FileSystem::Current().List(setup.folders.applicationFolder + "/Logs", "*InkKey*").empty());
}

TEST_F(DocumentDriverTest, ReadKeysFailures) {
  DocumentDriver& driver = Driver();
  link().pressKeys = {{1, 2, 3}};
  link().readResult = false;
  // With the link read failing, the link's own text becomes the error and no current keys file is
  // written.
  EXPECT_FALSE(driver.ReadKeys());
  EXPECT_EQ(driver.ErrorText(), "unit 3 did not answer");
  EXPECT_FALSE(FileSystem::Current().Exists(setup.CurrentKeysFile()));

  link().readResult = true;
  // The template check comes after the console read: all three failures below still count a read,
  // giving 3 reads in all.
  FileSystem::Current().DeleteFile(setup.folders.TemplateFile());
  EXPECT_FALSE(driver.ReadKeys());
  EXPECT_EQ(driver.ErrorText(), ConsoleDriver::kTemplateProblem);

  // With PathCurrentJob empty, the error names the setting.
  setup.config.SetPathCurrentJob("");
  EXPECT_FALSE(driver.ReadKeys());
  EXPECT_NE(driver.ErrorText().find("PathCurrentJob"), std::string::npos);
  EXPECT_EQ(console.reads, 3);
}

TEST_F(DocumentDriverTest, WriteReadBackFileWritesInkKeysAndItsArchiveCopy) {
  setup.Set("InkKeys", 2);
  DocumentDriver& driver = Driver();
  link().pressKeys = {{250, 50}, {25, 0}};
  ASSERT_TRUE(driver.ReadKeys()) << driver.ErrorText();
  // The keys written come from the last ReadKeys. 250/250 gives 1.000 and 50/250 gives 0.200 for
  // unit 0.
  ASSERT_TRUE(driver.WriteReadBackFile()) << driver.ErrorText();

  const std::string written = TextFile::ReadWholeFile(setup.ReadBackFile(), setup.clock);
  EXPECT_NE(written.find("ZoneSettingsX=\"1.000 0.200\""), std::string::npos) << written;
  const auto copies =
      FileSystem::Current().List(setup.folders.applicationFolder + "/Logs", "*_InkKey.xml");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(
      FileSystem::Current().ReadBytes(setup.folders.applicationFolder + "/Logs/" + copies[0].name),
      FileSystem::Current().ReadBytes(setup.ReadBackFile()));

  // A broken template fails the write and also removes the earlier read-back file.
  FileSystem::Current().WriteBytes(setup.folders.TemplateFile(), "<JDF><Broken");
  EXPECT_FALSE(driver.WriteReadBackFile());
  EXPECT_EQ(driver.ErrorText(), ConsoleDriver::kTemplateProblem);
  EXPECT_FALSE(FileSystem::Current().Exists(setup.ReadBackFile()))
      << "the keys of the read before are no answer to this one";
}

// A full disk in the keys folder: the read-back fails with the file named, and the keys of an
// earlier read are not left there as if they were the answer.
TEST_F(DocumentDriverTest, AReadBackFileThatCannotBeWrittenLeavesNoEarlierKeysBehind) {
  setup.Set("InkKeys", 2);
  DocumentDriver& driver = Driver();
  link().pressKeys = {{250, 50}, {25, 0}};
  ASSERT_TRUE(driver.ReadKeys()) << driver.ErrorText();
  ASSERT_TRUE(driver.WriteReadBackFile()) << driver.ErrorText();
  ASSERT_TRUE(FileSystem::Current().Exists(setup.ReadBackFile()));

  test::FaultInjectingFileSystem full;
  // ScopedUse makes the fault-injecting file system the current one until the end of the test.
  // Writes to names matching *InkKeys.sil then fail.
  FileSystem::ScopedUse use(full);
  full.Add({test::FileOperation::Write, "*InkKeys.sil"});
  link().pressKeys = {{10, 20}, {30, 40}};
  // The read succeeds, because only the write of the read-back file is blocked.
  ASSERT_TRUE(driver.ReadKeys()) << driver.ErrorText();
  EXPECT_FALSE(driver.WriteReadBackFile());
  EXPECT_EQ(driver.ErrorText(), "could not write " + setup.ReadBackFile());
  // The earlier file is gone, so the suite cannot take the first read's keys as this answer.
  EXPECT_FALSE(FileSystem::Current().Exists(setup.ReadBackFile()));

  // Room again: the next read is answered.
  full.Heal();
  // No new ReadKeys is needed: the keys of the second read are still held and can be written once
  // the fault is healed.
  EXPECT_TRUE(driver.WriteReadBackFile()) << driver.ErrorText();
  EXPECT_TRUE(FileSystem::Current().Exists(setup.ReadBackFile()));
}

TEST_F(DocumentDriverTest, CheckTemplateNamesTheFileAndWhatIsWrongWithIt) {
  struct Case {
    std::optional<std::string> text;  // nullopt: no file
    const char* problem;              // empty: usable
  };
  // The template shipped with the installation is kept first, so the first case can restore it as
  // the usable one.
  const std::string shipped =
      FileSystem::Current().ReadBytes(setup.folders.TemplateFile()).value_or("");
  const Case cases[] = {
      {shipped, ""},
      {std::nullopt, "missing or empty"},
      {"", "missing or empty"},
      {"<JDF><A></B></JDF>", "not well-formed"},
      {"<JDF><InkZoneProfile SheetName=\"S2\"/></JDF>", "SheetName \"S1\""},
  };
  DocumentDriver& driver = Driver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("<no file>"));
    // Each case starts from no template, and the file is written only when the case has text.
    FileSystem::Current().DeleteFile(setup.folders.TemplateFile());
    if (c.text) setup.Put("app/Templates/CVL_template.XML", *c.text);
    std::string problem;
    // CheckTemplate must return true exactly when the case expects no problem.
    EXPECT_EQ(driver.CheckTemplate(problem), *c.problem == '\0');
    if (*c.problem == '\0') continue;
    // Every problem begins with the fixed prefix and the template's full path, followed by the
    // reason.
    EXPECT_EQ(problem.rfind("Template file problem! " + setup.folders.TemplateFile() + ": ", 0), 0u)
        << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST_F(DocumentDriverTest, KeysTheConsoleSentOnItsOwnReachTheSuiteOnceThePressIsComplete) {
  setup.Set("InkKeys", 2);
  DocumentDriver& driver = Driver();
  link().unsolicited = {100, 50};
  // Keys arrive without completing the press, so nothing is written for the suite yet.
  driver.PollConsole();
  EXPECT_FALSE(FileSystem::Current().Exists(setup.ReadBackFile()));
  link().unsolicited = {250, 50};
  link().completesPress = true;
  // Only the latest unsolicited keys are written: 250 and 50 give 1.000 and 0.200.
  driver.PollConsole();
  const std::string written = TextFile::ReadWholeFile(setup.ReadBackFile(), setup.clock);
  EXPECT_NE(written.find("ZoneSettingsX=\"1.000 0.200\""), std::string::npos) << written;
}

TEST_F(DocumentDriverTest, LinkOpenCloseAndReset) {
  DocumentDriver& driver = Driver();
  // Building the driver does not open the link.
  EXPECT_FALSE(driver.LinkOpen());
  link().openResult = false;
  EXPECT_FALSE(driver.OpenLink());
  EXPECT_EQ(driver.ErrorText(), "port busy");
  link().openResult = true;
  EXPECT_TRUE(driver.OpenLink());
  EXPECT_TRUE(driver.LinkOpen());
  EXPECT_EQ(driver.ErrorText(), "");
  driver.CloseLink();
  EXPECT_FALSE(driver.LinkOpen());
  link().openResult = false;
  // A reset that cannot reopen the link leaves it closed and returns false.
  EXPECT_FALSE(driver.ResetLink());
  EXPECT_FALSE(driver.LinkOpen());
}

TEST_F(DocumentDriverTest, TheKeyMonitorSeesWhatWasSentAndWhatCameBack) {
  InkKeyMonitor monitor;
  DocumentDriver& driver = Driver();
  driver.SetKeyMonitor(&monitor);
  const std::string job = PutJob("x/preset/job.xml");

  // Result 2 makes the write fail, but the monitor still receives what was sent.
  link().writeResult = 2;
  EXPECT_EQ(driver.WriteJob(job, JobKind::kPreset), 2);
  InkKeyMonitor::State state = monitor.Get();
  ASSERT_TRUE(state.written.has_value());
  EXPECT_FALSE(state.written->succeeded);  // a write that failed is shown as failed
  EXPECT_EQ(state.written->source, job);
  ASSERT_EQ(state.written->units.size(), 6u);
  EXPECT_EQ(state.written->units[0].separationName, "Black");
  // The monitor's values match the console's unit 0 key by key, and fractions keep the job's 0.5
  // from before scaling.
  ASSERT_EQ(state.written->units[0].values.size(), console.sent[0].size());
  for (std::size_t k = 0; k < console.sent[0].size(); ++k) {
    EXPECT_EQ(state.written->units[0].values[k], console.sent[0][k]) << "key " << k;
  }
  EXPECT_FLOAT_EQ(state.written->units[0].fractions[0], 0.5f);
  EXPECT_FALSE(state.read.has_value());

  link().pressKeys = {{10, 20, 30}, {40}};
  ASSERT_TRUE(driver.ReadKeys());
  state = monitor.Get();
  ASSERT_TRUE(state.read.has_value());
  EXPECT_TRUE(state.read->succeeded);
  EXPECT_EQ(state.read->units[0].values, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(state.read->units[1].values, (std::vector<int>{40}));

  // A read that fails leaves the last keys read in view.
  const std::uint64_t generation = monitor.generation();
  link().readResult = false;
  EXPECT_FALSE(driver.ReadKeys());
  EXPECT_EQ(monitor.generation(), generation);

  // DemoMode's preview loads the job and shows it without a word to the console.
  const int writes = console.writes;
  // Previewing loads the job into the monitor as a successful write, bumps the generation and
  // sends nothing.
  driver.PreviewJob(job, JobKind::kPreset);
  EXPECT_EQ(console.writes, writes);
  state = monitor.Get();
  EXPECT_TRUE(state.written->succeeded);
  EXPECT_GT(state.generation, generation);
}

}  // namespace
}  // namespace inkbridge
