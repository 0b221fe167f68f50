// How long a byte takes through the MAN WIN relay, from the moment a station writes it on one
// line to the moment the other station can read it, next to a bare relay: one thread in poll() on
// the same kind of lines, reading and writing at once. Both run in the same process over
// pseudo-terminals, their samples taken in turn, and the median and the 99th percentile of each
// are printed.
//
//   build/bin/RelayLatencyBench [samples]   (default 2000)

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/ConsoleShell.h"
#include "app/LoopConfig.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "serial/ManWinDriver.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// A pseudo-terminal: the master is the station's end, the slave the bridge's line.
struct Terminal {
  int master = -1;
  std::string slave;

  bool Open() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    if (name == nullptr) return false;
    slave = name;
    termios raw{};
    if (::tcgetattr(master, &raw) != 0) return false;
    ::cfmakeraw(&raw);
    return ::tcsetattr(master, TCSANOW, &raw) == 0;
  }
  ~Terminal() {
    if (master >= 0) ::close(master);
  }
};

// One sample: a byte written into from, the time until to can read it. Negative when it did not
// come within a second.
double LatencyMs(const Terminal& from, const Terminal& to, unsigned char value) {
  const auto start = Steady::now();
  if (::write(from.master, &value, 1) != 1) return -1;
  pollfd p{to.master, POLLIN, 0};
  if (::poll(&p, 1, 1000) != 1) return -1;
  const auto end = Steady::now();
  unsigned char got = 0;
  if (::read(to.master, &got, 1) != 1 || got != value) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// The yardstick: a thread that waits in poll() on both lines and passes what comes.
class BareRelay {
 public:
  bool Start(const std::string& first, const std::string& second) {
    a_ = OpenRaw(first);
    b_ = OpenRaw(second);
    if (a_ < 0 || b_ < 0 || ::pipe(stop_) != 0) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~BareRelay() {
    if (thread_.joinable()) {
      [[maybe_unused]] ssize_t n = ::write(stop_[1], "x", 1);
      thread_.join();
    }
    for (int fd : {a_, b_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }

 private:
  static int OpenRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios raw{};
    if (fd < 0 || ::tcgetattr(fd, &raw) != 0) return fd;
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    return fd;
  }
  void Run() {
    unsigned char buffer[512];
    for (;;) {
      pollfd fds[3] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 3, -1) < 0) continue;
      if (fds[2].revents != 0) return;
      for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) [[maybe_unused]] ssize_t w = ::write(fds[1 - i].fd, buffer, static_cast<size_t>(n));
      }
    }
  }
  int a_ = -1;
  int b_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

struct Figures {
  double p50 = 0;
  double p99 = 0;
  double max = 0;
  int lost = 0;
};

Figures Summarise(std::vector<double> samples) {
  Figures f;
  std::vector<double> kept;
  for (double s : samples) {
    if (s < 0) {
      ++f.lost;
    } else {
      kept.push_back(s);
    }
  }
  if (kept.empty()) return f;
  std::sort(kept.begin(), kept.end());
  const auto at = [&kept](double q) {
    return kept[std::min(kept.size() - 1, static_cast<std::size_t>(q * static_cast<double>(kept.size())))];
  };
  f.p50 = at(0.50);
  f.p99 = at(0.99);
  f.max = kept.back();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace inkbridge;
  const int samples = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 2000;

  std::string folder = (fs::temp_directory_path() / "inkbridge-relay-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  fs::create_directories(folder + "/dev");
  fs::create_directories(folder + "/Logs");

  Terminal station1, station2, bare1, bare2;
  for (Terminal* t : {&station1, &station2, &bare1, &bare2}) {
    if (!t->Open()) {
      std::fprintf(stderr, "no pseudo-terminal\n");
      return 1;
    }
  }
  fs::create_symlink(station1.slave, folder + "/dev/COM1");
  fs::create_symlink(station2.slave, folder + "/dev/COM2");

  LoopConfig config;
  for (auto [key, value] : {std::pair{"PressType", 1}, {"COM1", 1}, {"COM2", 2}, {"Units", 6},
                            {"InkKeys", 34}}) {
    config.AssignInteger(key, value, ConfigSource::Ini);
  }
  // The log is on, as in the bridge: every relayed chunk is logged as received.
  ActivityLog log;
  ActivityLogSettings logSettings;
  logSettings.applicationFolder = folder;
  logSettings.enabled = true;
  log.Configure(logSettings);
  ConsoleShell shell(nullptr);
  LanguageTable languages;
  ManWinDriver driver({.config = config,
                       .shell = shell,
                       .log = log,
                       .clock = Clock::System(),
                       .languages = languages,
                       .applicationFolder = folder,
                       .applicationTitle = "bench"});
  std::string error;
  if (!driver.Open(error)) {
    std::fprintf(stderr, "the MAN WIN driver did not open: %s\n", error.c_str());
    return 1;
  }
  BareRelay bare;
  if (!bare.Start(bare1.slave, bare2.slave)) {
    std::fprintf(stderr, "the bare relay did not start\n");
    return 1;
  }

  std::vector<double> relay;
  std::vector<double> yardstick;
  // A byte value the MAN WIN telegrams never start with, both ways in turn; a pause between
  // samples so that each one finds the relay asleep, as a station's byte does.
  for (int i = 0; i < samples; ++i) {
    const bool forth = i % 2 == 0;
    relay.push_back(forth ? LatencyMs(station1, station2, 'x') : LatencyMs(station2, station1, 'x'));
    yardstick.push_back(forth ? LatencyMs(bare1, bare2, 'x') : LatencyMs(bare2, bare1, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  driver.Close();

  const Figures r = Summarise(relay);
  const Figures b = Summarise(yardstick);
  std::printf("%-24s %10s %10s %10s %6s\n", "relay (samples)", "p50 ms", "p99 ms", "max ms", "lost");
  std::printf("%-24s %10.3f %10.3f %10.3f %6d\n", "MAN WIN relay", r.p50, r.p99, r.max, r.lost);
  std::printf("%-24s %10.3f %10.3f %10.3f %6d\n", "bare poll() relay", b.p50, b.p99, b.max, b.lost);
  fs::remove_all(folder);
  return r.lost == 0 && b.lost == 0 ? 0 : 1;
}
