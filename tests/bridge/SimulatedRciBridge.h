#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ScopedEnvironment.h"
#include "StartedBridge.h"
#include "TempFolder.h"
#include "bridge/DemoFolder.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/RuntimeFolder.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManRciConsole.h"

namespace inkbridge::test {

// A demo press folder with a simulated MAN RCI console on its serial port, for a whole bridge in
// this process whose loop the test steps by hand.
inline std::string Source(const std::string& name) {
  return FileSystem::Current()
      .ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/" + name)
      .value_or("");
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class SimulatedRciBridge : public ::testing::Test {
 protected:
  SimulatedRciBridge() : demo(dir / "press") {}

  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(demo.Create({Source("Templates/CVL_template.XML"), Source("demo/inkkeys.xml"),
                             Source("demo/preset.xml")},
                            reason))
        << reason;
    // Every synchronisation reads the console, however soon after a transfer.
    ASSERT_TRUE(IniFile(demo.Path("CVLoopMAN.ini")).WriteString("GENERAL", "SyncDelay", "0"));
    env.Set("INKBRIDGE_DOCUMENTS", demo.Documents());
    env.Set("INKBRIDGE_APPDATA", demo.ApplicationData());
    env.Set("INKBRIDGE_PROGRAMFILES", demo.Path("suite/programs"));
    env.Set("INKBRIDGE_COMMONAPPDATA", demo.Path("suite/common"));
    ASSERT_TRUE(RuntimeFolder::MakePrivate(dir / "run", reason)) << reason;
    env.Set("XDG_RUNTIME_DIR", dir / "run");
    ASSERT_TRUE(simulator.StartOnTerminal(demo.ConsolePortLink(), reason)) << reason;
  }

  // How a program starts the bridge of this folder, the running copy left alone.
  LoopAppOptions Options() const {
    LoopAppOptions options;
    options.applicationFolder = demo.folder();
    options.endOlderCopy = false;
    return options;
  }

  // The whole bridge goes before anything a test fixture added (a file system it uses, say).
  void TearDown() override { started_.reset(); }

  // Starts the bridge of this folder as a program starts it, the running copy left alone.
  ::testing::AssertionResult StartBridge() {
    started_ = std::make_unique<StartedBridge>(Options());
    std::string reason;
    if (started_->Start(reason)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << reason;
  }
  Bridge& bridge() { return *started_->bridge; }
  MessageLoop& loop() { return started_->loop; }

  // Runs ticks until done() holds, for ten seconds at the most: a job may have to be seen
  // unchanged twice before a tick takes it.
  bool TickUntil(const std::function<bool()>& done) {
    const std::int64_t end = Clock::System().SteadyMs() + 10000;
    while (!done() && Clock::System().SteadyMs() < end) {
      bridge().dialog().Tick();
      if (!done()) loop().RunFor(50);
    }
    return done();
  }

  bool TickUntilTaken(const std::string& file) {
    return TickUntil([&] { return !FileSystem::Current().Exists(file); });
  }

  // The suite asks for a synchronisation and a tick answers it.
  void Synchronise() {
    const std::string request = FileSystem::Join(demo.CommandsFolder(), "Synchronize.xml");
    ASSERT_TRUE(FileSystem::Current().WriteBytes(request, "<Synchronize/>"));
    ASSERT_TRUE(TickUntilTaken(request));
  }

  TempFolder dir;
  ScopedEnvironment env;
  DemoFolder demo;
  ManRciConsole console{34, Clock::System()};
  BackgroundSimulator simulator{console};
  std::unique_ptr<StartedBridge> started_;
};

}  // namespace inkbridge::test
