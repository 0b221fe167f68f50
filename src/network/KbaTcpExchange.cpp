/*
 * Drives the KBA console over one TCP link. Connecting sends the registration, two status requests
 * and the mode command; a read sends one request for all units and collects their records from the
 * answer stream; a write sends framed messages and waits for any answer. A step that gets nothing
 * back logs a red line, sets the restart text and closes the link, so the next exchange connects
 * anew. StartOver clears exchangeConnected_ and EnsureConnection sets it, so with
 * KBA_ConnectOneTime 0 each read or write connects once and its later steps reuse that link.
 */
#include "network/KbaTcpExchange.h"

#include <algorithm>

#include "log/LogColour.h"
#include "log/LogWords.h"

namespace inkbridge {

// The link takes its clock and connect timeout from the context, whose references the driver keeps
// alive.
KbaTcpExchange::KbaTcpExchange(const KbaExchangeContext& context)
    : KbaExchange(context), tcp_(context.clock, context.timings.connectTimeoutMs) {}

void KbaTcpExchange::StartOver() {
  KbaExchange::StartOver();
  // With KBA_ConnectOneTime 0, a cleared flag makes the next EnsureConnection connect anew even if
  // the link is still up.
  exchangeConnected_ = false;
}

void KbaTcpExchange::AskForRestart(const char* text) {
  // The text names the step that went unanswered; restart() reports kRestartText until the next
  // StartOver clears it.
  context_.log.LogText(text, kRed);
  restart_ = kRestartText;
  // The connection is useless now; the next exchange starts with a fresh one.
  tcp_.Close();
}

bool KbaTcpExchange::Connect(std::string& error) {
  const std::string& address = context_.config.GetKBAIPAdress();
  const int port = context_.config.GetKBAIPPort();
  // Only a return of 1 is a connection; any other result logs the error text and fails.
  if (tcp_.Connect(address, port, error) != 1) {
    context_.log.LogText(error, kRed);
    return false;
  }
  context_.log.LogText(address + " : " + std::to_string(port), kBlack);
  // The registration goes out only after this pause, and the mode command is sent only when the
  // registration exchange succeeded.
  context_.clock.SleepMs(context_.timings.afterConnectMs);
  return ConnectExchange(error) && SendMode(error);
}

// Up to answerTries receives, answerPauseMs apart.
bool KbaTcpExchange::ReceiveAnswer(std::string& error) {
  // Returns at the first receive that brings bytes; a receive error ends the tries at once and
  // stays in error, while an empty receive waits and tries again, about 500 ms in all with the
  // defaults.
  for (int attempt = 0; attempt < context_.timings.answerTries; ++attempt) {
    std::vector<std::uint8_t> answer;
    if (tcp_.Receive(answer, error) > 0) {
      context_.log.LogFrame(answer, kRed);
      return true;
    }
    if (!error.empty()) return false;
    context_.clock.SleepMs(context_.timings.answerPauseMs);
  }
  return false;
}

bool KbaTcpExchange::ConnectExchange(std::string& error) {
  ActivityLog& log = context_.log;
  const std::vector<std::uint8_t> registration = KbaFrames::Registration();
  log.LogFrame(registration, kBlue);
  std::string sendError;
  // A failed send closes the link but sets no restart text; only a console that stays silent does.
  if (tcp_.Send(registration, sendError) != 1) {
    error = "Failed send init command:" + sendError;
    log.LogText(error, kRed);
    log.LogFrame(registration, kRed);
    tcp_.Close();
    return false;
  }
  std::string receiveError;
  if (!ReceiveAnswer(receiveError)) {
    AskForRestart("restart status i");
    error = "the console did not answer the registration" +
            (receiveError.empty() ? std::string() : ": " + receiveError);
    return false;
  }
  // The two requests go out in order, each followed by its receive tries; a failed send ends the
  // connect.
  for (const auto& request : {KbaFrames::StatusRequestA(), KbaFrames::StatusRequestB()}) {
    log.LogFrame(request, kBlue);
    if (tcp_.Send(request, sendError) != 1) {
      error = "Failed send init command:" + sendError;
      log.LogText(error, kRed);
      tcp_.Close();
      return false;
    }
    // The status answers only tell what the console is doing; one that stays away is no fault.
    ReceiveAnswer(receiveError);
  }
  return true;
}

std::vector<std::uint8_t> KbaTcpExchange::ReceiveRounds(std::int64_t afterBytesMs,
                                                        bool stopAfterAnswer, std::string& error) {
  std::vector<std::uint8_t> received;
  // Chunks are appended in arrival order, and each round that brings bytes waits afterBytesMs and
  // goes on, so a steady stream uses every round.
  for (int round = 0; round < context_.timings.receiveRounds; ++round) {
    std::vector<std::uint8_t> chunk;
    const int got = tcp_.Receive(chunk, error);
    if (got > 0) {
      context_.log.LogText("#size: " + std::to_string(got) + "#", kBlack);
      context_.log.LogFrame(chunk, kRed);
      received.insert(received.end(), chunk.begin(), chunk.end());
      context_.clock.SleepMs(afterBytesMs);
      continue;
    }
    // A receive error ends the rounds, but the bytes so far are still returned with error set.
    if (!error.empty()) break;
    // An answer that has come whole leaves the line quiet.
    if (stopAfterAnswer && !received.empty()) break;
    context_.clock.SleepMs(context_.timings.emptyRoundMs);
  }
  return received;
}

bool KbaTcpExchange::SendMode(std::string& error) {
  const std::vector<std::uint8_t> mode =
      KbaFrames::ModeCommand(context_.config.GetKBADynamicKeys());
  context_.log.LogFrame(mode, kBlue);
  std::string sendError;
  if (tcp_.Send(mode, sendError) != 1) {
    error = "Failed send command:" + sendError;
    context_.log.LogText(error, kRed);
    return false;
  }
  std::string receiveError;
  // Only a receive error fails the mode command; the returned bytes are not checked, so a silent
  // console still passes.
  ReceiveRounds(context_.timings.modeAfterBytesMs, true, receiveError);
  if (!receiveError.empty()) {
    error = receiveError;
    context_.log.LogText(error, kRed);
    return false;
  }
  return true;
}

// With KBA_ConnectOneTime 1 a successful exchange keeps its link; with 0 every exchange closes it.
void KbaTcpExchange::AfterExchange(bool succeeded) {
  // A connection that failed an exchange is not trusted with the next one.
  if (!succeeded || !context_.config.GetKBAConnectOneTime()) tcp_.Close();
}

bool KbaTcpExchange::EnsureConnection(bool& fresh, std::string& error) {
  fresh = false;
  // A connected link is reused only with KBA_ConnectOneTime 1 or once this exchange has connected;
  // otherwise a new connection is made.
  if (tcp_.IsConnected() && (context_.config.GetKBAConnectOneTime() || exchangeConnected_)) {
    // Whatever the console sent before belongs to an earlier exchange; a console that has
    // closed the connection since is connected anew.
    std::vector<std::uint8_t> stale;
    std::string gone;
    // The bytes taken into stale are dropped; only an error text counts as the link being gone.
    tcp_.Receive(stale, gone);
    if (gone.empty()) return true;
    context_.log.LogText(gone, kRed);
  }
  fresh = true;
  // fresh is true even when connecting fails; the flag records whether this exchange now holds a
  // connection.
  exchangeConnected_ = Connect(error);
  return exchangeConnected_;
}

bool KbaTcpExchange::BeginWrite(std::string& error) {
  bool fresh = false;
  return EnsureConnection(fresh, error) && (fresh || SendMode(error));
}

bool KbaTcpExchange::SendMessage(std::span<const std::uint8_t> payload, bool keyData,
                                 std::string& error) {
  const std::vector<std::uint8_t> message =
      keyData ? KbaFrames::TcpKeyData(payload) : KbaFrames::TcpShort(payload);
  context_.log.LogFrame(message, kBlue);
  std::string sendError;
  if (tcp_.Send(message, sendError) == 1) return true;
  error = "Failed send command:" + sendError;
  context_.log.LogText(error, kRed);
  return false;
}

bool KbaTcpExchange::ReadUnits(const std::vector<int>& units, const InkKeyJob& /*job*/,
                               std::string& error) {
  ActivityLog& log = context_.log;
  log.LogText("IS1", kBlack);
  bool fresh = false;
  if (!EnsureConnection(fresh, error)) return false;

  // All read requests go out in one send, back to back, each in its own 22-byte frame, so three
  // units make 66 bytes.
  std::vector<std::uint8_t> requests;
  for (int u : units) {
    log.LogText(UnitText(u), kBlack);
    const std::vector<std::uint8_t> request = KbaFrames::TcpReadUnit(u);
    requests.insert(requests.end(), request.begin(), request.end());
  }
  log.LogFrame(requests, kBlue);
  std::string sendError;
  if (tcp_.Send(requests, sendError) != 1) {
    error = "Failed send command:" + sendError;
    log.LogText(error, kRed);
    tcp_.Close();
    return false;
  }

  const int keyCount = context_.KeyCount();
  std::vector<std::uint8_t> stream;
  // missing starts as every unit asked for, and each unit drops out as its record arrives; the
  // rounds stop once it is empty.
  std::vector<int> missing = units;
  for (int round = 0; round < context_.timings.receiveRounds && !missing.empty(); ++round) {
    std::string receiveError;
    const int got = tcp_.Receive(stream, receiveError);
    if (!receiveError.empty()) {
      error = receiveError;
      log.LogText(error, kRed);
      tcp_.Close();
      return false;
    }
    if (got == 0) {
      context_.clock.SleepMs(context_.timings.emptyRoundMs);
      continue;
    }
    log.LogText("#size: " + std::to_string(got) + "#", kBlack);
    context_.clock.SleepMs(context_.timings.afterBytesMs);
    // The whole stream is parsed each round, and each record found overwrites that unit's keys in
    // current.
    std::vector<KbaUnitKeys> records = KbaFrames::ParseTcpStream(stream, keyCount);
    for (const KbaUnitKeys& record : records) {
      context_.current[static_cast<std::size_t>(record.unit)] = record.keys;
      std::erase(missing, record.unit);
    }
    // Units still missing once the stream holds 160 bytes per unit asked for end the rounds early:
    // two units give a 320-byte threshold.
    if (!missing.empty() && stream.size() >= units.size() * kAnswerBytesPerUnit) break;
  }
  if (!stream.empty()) log.LogFrame(stream, kRed);
  if (missing.empty()) return true;
  // No bytes at all counts as a silent console and asks for a restart; bytes without every unit
  // fail the read without a restart request or closing the link.
  if (stream.empty()) {
    AskForRestart("restart status r");
    error = "the console did not answer the read";
    return false;
  }
  error = "the console did not send the keys of units " + UnitList(missing);
  log.LogText(error, kRed);
  return false;
}

void KbaTcpExchange::KeyDataSent() {
  context_.log.LogText("Stop write e data", kBlack);
}

bool KbaTcpExchange::ConfirmWrite(std::string& error) {
  std::string receiveError;
  // Any bytes at all count as the console taking the write; their content is not checked.
  if (ReceiveRounds(context_.timings.afterBytesMs, true, receiveError).empty()) {
    if (!receiveError.empty()) context_.log.LogText(receiveError, kRed);
    AskForRestart("restart status ws");
    error = "the console did not answer the key data";
    return false;
  }
  return true;
}

}  // namespace inkbridge
