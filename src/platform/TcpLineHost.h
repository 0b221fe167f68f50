#pragma once

#include <string>

#include "platform/OsHandle.h"
#include "platform/SimulatorLine.h"

namespace inkbridge {

// A simulator's line as a serial-device server on a loopback port, reached by the bridge as
// "tcp:127.0.0.1:PORT". One client at a time: the next is taken when the current one leaves.
class TcpLineHost final : public SimulatorLine {
 public:
  TcpLineHost() = default;
  ~TcpLineHost() override;
  TcpLineHost(const TcpLineHost&) = delete;
  TcpLineHost& operator=(const TcpLineHost&) = delete;

  // port 0 takes a free port; port() tells which.
  bool Listen(int port, std::string& reason);
  void Close();

  int port() const { return port_; }
  bool hasClient() const { return client_ != nullptr; }

  std::string Address() const override;
  ReadResult Read(std::vector<std::uint8_t>& into, std::int64_t timeoutMs,
                  WakeSignal& wake) override;
  bool Write(std::span<const std::uint8_t> bytes) override;
  void DropLine() override;
  bool RestoreLine(std::string& reason) override;

 private:
  void CloseClient();

  OwnedOsHandle listener_;
  OwnedOsHandle client_;
  int port_ = 0;
  bool dropped_ = false;
};

}  // namespace inkbridge
