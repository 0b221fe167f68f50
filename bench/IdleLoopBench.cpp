// What an idle bridge costs: the job loop with its 1000 ms timer, the two file watchers and the
// scan-system watcher, with nothing arriving in their folders, for 60 seconds (or the number of
// seconds given as the first argument). Reports the CPU time the process used meanwhile.
//
//   build/bin/IdleLoopBench [seconds]

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/LoopMessages.h"
#include "app/ScanSystemFiles.h"
#include "platform/FileWatcher.h"
#include "platform/MessageLoop.h"
#include "platform/ScanSystemWatcher.h"

namespace {

// Adds the user and system CPU time of a usage record in milliseconds; for example 1 s and 500 µs
// of user time with no system time gives 1000.5.
double CpuMs(const rusage& usage) {
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace inkbridge;
  namespace fs = std::filesystem;
  // std::atoi returns 0 for a non-numeric argument, so that case and any count below 1 fall back
  // to 60 seconds.
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (seconds <= 0) seconds = 60;

  // mkdtemp overwrites the XXXXXX in this string in place, so the string then holds the folder's
  // real name.
  std::string pattern = (fs::temp_directory_path() / "inkbridge-idle-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string root = pattern;
  // Only the folders are made; none of the watched files exist, so the watchers see nothing arrive
  // during the run.
  for (const char* folder :
       {"suite", "commands", "currentjob", "keys", "presets", "scan/in", "scan/out"}) {
    fs::create_directories(root + "/" + folder);
  }

  MessageLoop loop;
  // Atomic because the timer handler runs on the loop thread while the main thread reads the
  // count.
  std::atomic<int> ticks{0};
  loop.SetTimerHandler([&](unsigned) { ++ticks; });
  loop.SetTimer(kTimerManRci, kJobTickPeriodMs);

  FileWatcher first(loop);
  FileWatcher second(loop);
  ScanSystemWatcher scan(loop);
  std::string note;
  bool ok = first.Start(
      {WatchEntry::File(root + "/suite/config.cfg", kMsgConfigCfgChanged, kSuiteFileSettleMs, 0),
       WatchEntry::File(root + "/suite/pressconnection.xml", kMsgPressConnectionChanged,
                        kSuiteFileSettleMs, 0),
       WatchEntry::File(root + "/commands/statusCVPToPressConnection.xml",
                        kMsgPressConnectionStatusChanged, kWatchedFileSettleMs,
                        kWatchedFileHoldoffMs),
       WatchEntry::File(root + "/currentjob/currentjob.xml", kMsgCurrentJobChanged,
                        kWatchedFileSettleMs, kWatchedFileHoldoffMs),
       WatchEntry::Folder(root + "/presets", "*.xml", kMsgRunTickNow, kJobFolderSettleMs),
       WatchEntry::Folder(root + "/keys", "*.xml", kMsgRunTickNow, kJobFolderSettleMs)},
      note);
  // The && skips starting the second watcher and the scan watcher once an earlier start has
  // failed.
  ok = ok &&
       second.Start(
           {WatchEntry::File(root + "/currentjob/newInkKeys.xml", kMsgNewInkKeysChanged,
                             kWatchedFileSettleMs, kWatchedFileHoldoffMs),
            WatchEntry::File(root + "/commands/transfertoCVKomori.xml", kMsgKomoriTransferChanged,
                             kWatchedFileSettleMs, kWatchedFileHoldoffMs)},
           note);
  ok = ok && scan.Start(ScanSystemFiles::Patterns(3, root, root + "/scan/in", root + "/scan/out"),
                        kMsgScanSystemLog, std::nullopt, note);
  // A note is printed even when every start succeeded, but the run goes on either way; only a
  // failed start sets the exit code to 1.
  if (!ok || !note.empty())
    std::fprintf(stderr, "watchers: %s\n", note.empty() ? "did not start" : note.c_str());

  std::thread runner([&] { loop.Run(); });
  // The 200 ms pass before the first usage sample, so thread start-up is kept out of the measured
  // CPU time.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let every thread settle in

  rusage before{};
  rusage after{};
  ::getrusage(RUSAGE_SELF, &before);
  int ticksBefore = ticks;
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  ::getrusage(RUSAGE_SELF, &after);
  double wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  int ticksDuring = ticks - ticksBefore;

  // The watchers stop before the loop quits, and the loop thread is joined before the folder they
  // watch is removed.
  scan.Stop();
  second.Stop();
  first.Stop();
  loop.Quit();
  runner.join();
  fs::remove_all(root);

  // RUSAGE_SELF covers every thread of the process, so this is the loop thread and the three
  // watcher threads together.
  double cpuMs = CpuMs(after) - CpuMs(before);
  std::printf("idle for %.1f s: loop thread + 3 watcher threads, %d timer ticks handled\n",
              wallMs / 1000.0, ticksDuring);
  // The per-60 s figure scales to the measured wall time; for example 5 ms of CPU over 30000 ms
  // gives 10 ms.
  std::printf(
      "CPU time used: %.2f ms (%.4f %% of one core); per 60 s: %.2f ms (target below 30 ms)\n",
      cpuMs, 100.0 * cpuMs / wallMs, cpuMs * 60000.0 / wallMs);
  std::printf("context switches: %ld voluntary, %ld involuntary\n",
              after.ru_nvcsw - before.ru_nvcsw, after.ru_nivcsw - before.ru_nivcsw);
  return ok ? 0 : 1;
}
