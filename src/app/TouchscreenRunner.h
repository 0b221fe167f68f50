#pragma once

#include <functional>
#include <string>
#include <vector>

namespace inkbridge {

// The touch-screen part of the configuration, as plain values.
struct TouchscreenSettings {
  int mode = 0;  // CVTouchscreen_Control: 0 off, 1 key sequence, 2 scripted
  int width = 1024;
  int height = 768;
  std::string ip;
  int port = 0;
  std::string keySequence;  // CVTouchscreen_Sync
};

// One section of the action file: "Start", "U1".."U16", "End".
struct TouchscreenScript {
  std::string start;
  std::vector<std::string> units;  // U1 first
  std::string end;
};

// What one synchronisation runs.
struct TouchscreenRun {
  TouchscreenSettings settings;
  // Run one after the other on the same connection.
  std::vector<TouchscreenScript> scripts;
  int units = 0;  // the press's units: "U1" to "U<units>" run, later ones never
  // The value each unit's "VALUE" stands for, unit 1 first; a unit without one gets 0.
  std::vector<int> unitValues;
};

// Replays a synchronisation on the console computer's touch screen, as a console driver asks for
// it after a preset or on the operator's request. The driver builds the run from its own state;
// how the commands reach the screen is the runner's business, so a driver never depends on the
// device code (bridge/ hands it the runner).
class TouchscreenRunner {
 public:
  virtual ~TouchscreenRunner() = default;

  // Starts the scripted synchronisation (mode 2) or the key sequence (mode 1) without waiting
  // for it; done is called at its end (not when it was stopped). False when the run's mode is
  // another or an earlier run is still going.
  virtual bool StartScripted(TouchscreenRun run, std::function<void()> done) = 0;
  virtual bool StartKeySequence(TouchscreenRun run, std::function<void()> done) = 0;
  // Stops a running synchronisation and waits for it.
  virtual void Stop() = 0;
};

}  // namespace inkbridge
