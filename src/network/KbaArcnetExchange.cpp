/*
 * Speaks to the KBA console through an ArcnetLink on the KBA variant. Open joins the net and
 * records the press node, and SendMessage sends one logged packet to that node. ReadUnits asks for
 * each unit in turn and stores every in-range answer in the context's current keys, opening the
 * link itself when it is closed. Poll keeps a Colortronic console busy between exchanges.
 */
#include "network/KbaArcnetExchange.h"

#include "documents/InkKeyJob.h"
#include "log/LogColour.h"
#include "log/LogWords.h"

namespace inkbridge {

namespace {

constexpr int kPollWrap = 10;

}  // namespace

KbaArcnetExchange::KbaArcnetExchange(const KbaExchangeContext& context)
    : KbaExchange(context), link_(kKbaArcnet, context.log, context.clock, context.timings.arcnet) {}

bool KbaArcnetExchange::Open(std::string& error) {
  std::string status;
  const int opened =
      link_.Open(context_.config.GetKBADriverName(), context_.config.GetKBANodeID(), status);
  context_.log.LogText(status, opened ? kBlack : kRed);
  if (!opened) {
    error = status;
    return false;
  }
  // The press node is read only here, so a changed setting takes effect at the next open.
  destination_ = context_.config.GetKBAMachineNodeID();
  return true;
}

bool KbaArcnetExchange::SendMessage(std::span<const std::uint8_t> payload, bool /*keyData*/,
                                    std::string& error) {
  context_.log.LogFrame(payload, kBlue);
  if (link_.Send(destination_, payload, error) == 1) return true;
  context_.log.LogText(error, kRed);
  return false;
}

bool KbaArcnetExchange::ReadUnits(const std::vector<int>& units, const InkKeyJob& job,
                                  std::string& error) {
  ActivityLog& log = context_.log;
  if (!link_.IsOpen() && !Open(error)) return false;
  // Packets still waiting (a poll's answer, a late answer) belong to no request of this read.
  std::vector<std::uint8_t> stale;
  std::string none;
  while (link_.TakeWaiting(stale, none) > 0) log.LogFrame(stale, kRed);
  const int keyCount = context_.KeyCount();
  std::vector<int> missed;
  for (int u : units) {
    if (context_.Family() == KbaFamily::kDensitronic) {
      log.LogText(UnitText(u) + " " + job.units[static_cast<std::size_t>(u)].separationName,
                  kBlack);
    } else {
      log.LogText(UnitText(u), kBlack);
    }
    bool read = false;
    // An answer for another unit is kept and the unit asked again, a few times.
    for (int attempt = 0; attempt <= kUnitRepeats && !read; ++attempt) {
      log.LogText("Start r", kBlack);
      std::string linkError;
      if (!SendMessage(KbaFrames::ReadUnit(u), false, linkError)) {
        error = linkError;
        return false;
      }
      std::vector<std::uint8_t> answer;
      if (link_.Receive(answer, linkError) == 0) {
        log.LogText(linkError, kRed);
        error = linkError + " (" + UnitText(u) + ")";
        return false;
      }
      log.LogFrame(answer, kRed);
      const KbaUnitKeys keys = KbaFrames::ParseArcnetAnswer(answer, keyCount);
      // An answer for a unit in range is stored even when it is not the unit asked for.
      if (keys.unit >= 0 && keys.unit < KbaFrames::kUnits) {
        context_.current[static_cast<std::size_t>(keys.unit)] = keys.keys;
        log.LogText("set unit " + std::to_string(keys.unit), kBlack);
      }
      read = keys.unit == u;
    }
    if (!read) missed.push_back(u);
  }
  if (missed.empty()) return true;
  error = "the console did not send the keys of units " + UnitList(missed);
  log.LogText(error, kRed);
  return false;
}

void KbaArcnetExchange::Poll() {
  if (context_.Family() != KbaFamily::kColortronic || !link_.IsOpen()) return;
  // Starting at 10, the first call wraps to 0 and logs, and after that one call in eleven logs.
  if (++pollCounter_ > kPollWrap) pollCounter_ = 0;
  const bool logging = pollCounter_ == 0;
  std::vector<std::uint8_t> packet;
  std::string error;
  // Waiting packets are taken off the link: those of 9 bytes or more are logged on a logging call
  // and shorter ones are dropped, while an adapter failure is shown in green.
  if (link_.TakeWaiting(packet, error) >= 9) {
    if (logging) context_.log.LogFrame(packet, kBlue);
  } else if (!error.empty()) {
    context_.log.LogText(error, kGreen);
  }
  const std::int64_t now = context_.clock.NowMs();
  // lastPollMs_ moves only after a poll went out, so a failed poll is tried again on the next
  // call.
  if (now - lastPollMs_ < context_.timings.pollIntervalMs) return;
  const std::vector<std::uint8_t> poll = KbaFrames::Poll();
  if (link_.Send(destination_, poll, error) == 1) {
    lastPollMs_ = now;
    if (logging) context_.log.LogFrame(poll, kRed);
  } else {
    context_.log.LogText(error, kRed);
  }
}

}  // namespace inkbridge
