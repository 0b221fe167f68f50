// The bridge's own serial transport against the simulator host, over both kinds of line, so a
// driver test run against a simulator exercises the same open, write, read and hang-up paths as
// at the press.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/Clock.h"
#include "platform/PseudoTerminalHost.h"
#include "platform/SerialDevice.h"
#include "platform/TcpLineHost.h"
#include "sim/BridgeEnd.h"
#include "sim/ManRciConsole.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {
namespace {

using test::Bytes;

enum class LineKind { PseudoTerminal, Tcp };

class SimulatorHostSerialDeviceTest : public ::testing::TestWithParam<LineKind> {
 protected:
  SimulatorHostSerialDeviceTest() {
    console_.SetUnitKeys(4, Bytes{9, 8, 7});
    ManRciFaults faults;
    faults.hangUpAfterFrames = 1;
    console_.SetFaults(faults);
    std::string reason;
    if (GetParam() == LineKind::Tcp) {
      auto socket = std::make_unique<TcpLineHost>();
      opened_ = socket->Listen(0, reason);
      address_ = socket->Address();
      line_ = std::move(socket);
    } else {
      auto terminal = std::make_unique<PseudoTerminalHost>();
      address_ = folder_ / "dev/COM4";
      opened_ = terminal->Open(address_, reason);
      line_ = std::move(terminal);
    }
    host_ = std::make_unique<SimulatorHost>(console_, *line_, Clock::System());
    server_ = std::thread([this] { host_->Run(); });
  }
  ~SimulatorHostSerialDeviceTest() override {
    host_->Stop();
    server_.join();
  }

  // Sends a key request for unit 5 and reads what comes back.
  SerialStatus Ask(SerialDevice& device, Bytes& answer) {
    const Bytes request = test::KeyRequest(5, 3);
    std::size_t written = 0;
    SerialStatus status = device.Write(request.data(), request.size(), written, 1000);
    if (status != SerialStatus::Ok) return status;
    answer.clear();
    while (answer.size() < 4) {
      std::uint8_t buffer[8];
      std::size_t got = 0;
      status = device.Read(buffer, sizeof buffer, got, 3000);
      if (status != SerialStatus::Ok) return status;
      answer.insert(answer.end(), buffer, buffer + got);
    }
    return SerialStatus::Ok;
  }

  test::TempFolder folder_;
  ManRciConsole console_{3, Clock::System()};
  std::unique_ptr<SimulatorLine> line_;
  std::string address_;
  bool opened_ = false;
  std::unique_ptr<SimulatorHost> host_;
  std::thread server_;
};

TEST_P(SimulatorHostSerialDeviceTest, AnswersThenDropsTheLineThenComesBack) {
  ASSERT_TRUE(opened_);
  SerialDevice device;
  ASSERT_EQ(device.Open(address_, SerialLineSettings{}), SerialStatus::Ok);
  Bytes answer;
  ASSERT_EQ(Ask(device, answer), SerialStatus::Ok);
  EXPECT_EQ(answer, test::KeyAnswer(Bytes{9, 8, 7}));

  // The second frame is one too many: the console hangs up instead of answering.
  EXPECT_EQ(Ask(device, answer), SerialStatus::HungUp);
  device.Close();

  host_->RestoreLine();
  ASSERT_TRUE(test::WaitUntil([&] { return host_->LinesRestored() == 1; }, 3000));
  ASSERT_EQ(device.Open(address_, SerialLineSettings{}), SerialStatus::Ok);
  ASSERT_EQ(Ask(device, answer), SerialStatus::Ok);
  EXPECT_EQ(answer, test::KeyAnswer(Bytes{9, 8, 7}));
}

INSTANTIATE_TEST_SUITE_P(EitherLine, SimulatorHostSerialDeviceTest,
                         ::testing::Values(LineKind::PseudoTerminal, LineKind::Tcp));

}  // namespace
}  // namespace inkbridge
