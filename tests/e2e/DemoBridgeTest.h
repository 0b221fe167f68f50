#pragma once

// A whole-program test against a demo installation: `inkbridge run` in a demo folder with the
// suite's folders inside it, started by the test and stopped or killed when it ends.
#include <gtest/gtest.h>

#include <string>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "bridge/DemoFolder.h"

namespace inkbridge::test {

class DemoBridgeTest : public ::testing::Test {
 protected:
  explicit DemoBridgeTest(DemoPress press = DemoPress::kDemoMode) : demo(dir / "press", press) {}

  void SetUp() override {
    preset = SourceFile("demo/preset.xml");
    std::string reason;
    ASSERT_TRUE(demo.Create(
        {SourceFile("Templates/CVL_template.XML"), SourceFile("demo/inkkeys.xml"), preset}, reason))
        << reason;
  }

  void StartBridge() {
    ASSERT_TRUE(bridge.Start(demo.folder(), {"run"}, SuiteEnvironment(demo)));
    ASSERT_TRUE(LogHasWithin(Logs(), "Start LOOP application:", 20));
  }

  std::string Logs() const { return demo.Path("Logs"); }
  std::string Status() const { return demo.CommandsFolder() + "/statusCVLoopMAN.xml"; }

  TempFolder dir;
  DemoFolder demo;
  std::string preset;
  BridgeProcess bridge;
};

}  // namespace inkbridge::test
