#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "network/KbaExchange.h"
#include "network/TcpLink.h"

namespace inkbridge {

// The KBA console over TCP ("KBA Ethernet"): every message has its TCP header, a new connection
// begins with the connect exchange and the mode command, one request asks for every unit, and a
// console that stops answering is reported for a restart.
//
// KBA_ConnectOneTime 1 keeps one connection for every exchange and connects again only when it is
// gone; 0 connects for each read or write and closes afterwards.
class KbaTcpExchange final : public KbaExchange {
 public:
  static constexpr std::size_t kAnswerBytesPerUnit = 160;

  explicit KbaTcpExchange(const KbaExchangeContext& context);

  bool Open(std::string& error) override { return Connect(error); }
  void Close() override { tcp_.Close(); }
  bool IsOpen() const override { return tcp_.IsConnected(); }
  void StartOver() override;
  // A new connection has had its mode command; a kept one gets it now.
  bool BeginWrite(std::string& error) override;
  bool ReadUnits(const std::vector<int>& units, const InkKeyJob& job, std::string& error) override;
  bool SendMessage(std::span<const std::uint8_t> payload, bool keyData,
                   std::string& error) override;
  void KeyDataSent() override;
  bool ConfirmWrite(std::string& error) override;
  void AfterExchange(bool succeeded) override;

 private:
  bool Connect(std::string& error);
  bool ConnectExchange(std::string& error);
  bool SendMode(std::string& error);
  // Connects unless a kept connection is still up; fresh tells which.
  bool EnsureConnection(bool& fresh, std::string& error);
  void AskForRestart(const char* text);
  // Takes an answer to a connect message.
  bool ReceiveAnswer(std::string& error);
  // Receive rounds; the bytes that came. With stopAfterAnswer the rounds end at the first quiet
  // round after an answer.
  std::vector<std::uint8_t> ReceiveRounds(std::int64_t afterBytesMs, bool stopAfterAnswer,
                                          std::string& error);

  TcpLink tcp_;
  // The exchange under way has connected already (KBA_ConnectOneTime 0 connects once per
  // exchange, not once per step).
  bool exchangeConnected_ = false;
};

}  // namespace inkbridge
