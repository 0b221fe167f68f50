#include "documents/StableFileWatch.h"

#include <algorithm>
#include <optional>

#include "documents/XmlNode.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

// A file not asked about for this long is no longer a candidate (taken, superseded or deleted).
constexpr std::int64_t kForgetAfterMs = 2 * StableFileWatch::kUnreadableMs;

}  // namespace

bool StableFileWatch::Readable(const std::string& path) {
  const std::optional<std::string> text = FileSystem::Current().ReadExclusive(path);
  return text && IsWholeElement(*text);
}

bool StableFileWatch::IsWholeElement(std::string_view text) {
  XmlNode root;
  const std::optional<std::size_t> end = root.Load(text);
  if (!end) return false;
  // The element closed before the end of the text; else the text must end with its closing.
  if (*end < text.size()) return true;
  if (text.ends_with("</" + root.name + ">")) return true;
  return root.GetChildCount() == 0 && root.value.empty() && text.ends_with("/>");
}

void StableFileWatch::ForgetOld(std::int64_t nowMs) {
  std::erase_if(files_, [nowMs](const auto& file) {
    return nowMs - file.second.lastCheckMs > kForgetAfterMs;
  });
}

StableFileWatch::Verdict StableFileWatch::Check(const std::string& path) {
  const std::int64_t now = clock_.SteadyMs();
  ForgetOld(now);
  FileSystem& files = FileSystem::Current();
  const std::optional<std::uint64_t> size = files.Size(path);
  const std::optional<std::int64_t> lastWriteMs = files.LastWriteMs(path);
  if (!size || !lastWriteMs || !files.IsFile(path)) {
    files_.erase(path);
    return {Verdict::kGone, 0};
  }

  auto [it, isNew] = files_.try_emplace(path);
  Seen& seen = it->second;
  if (isNew || seen.size != *size || seen.lastWriteMs != *lastWriteMs) {
    // The file's own time tells how long it has held still before this look (the folder watcher
    // is a few milliseconds behind the write). That is counted, but at most kWriteCreditMs: the
    // rest of the settling time is seen by the watch itself, so a coarse time stamp, or one from
    // a writer whose clock runs ahead, cannot let a file through early.
    const std::int64_t credit = std::clamp(clock_.NowMs() - *lastWriteMs, std::int64_t{0},
                                           kWriteCreditMs);
    seen = Seen{*size, *lastWriteMs, now - credit, now};
    return {Verdict::kWaiting, kSettleMs - credit};
  }
  seen.lastCheckMs = now;

  const std::int64_t stableFor = now - seen.sinceMs;
  if (stableFor < kSettleMs) return {Verdict::kWaiting, kSettleMs - stableFor};
  if (Readable(path)) return {Verdict::kReady, 0, true};
  if (stableFor >= kSettleMs + kUnreadableMs) return {Verdict::kReady, 0, false};
  return {Verdict::kWaiting, std::min(kSettleMs, kSettleMs + kUnreadableMs - stableFor)};
}

}  // namespace inkbridge
