#pragma once

namespace inkbridge {

// The relay switch box as the job loop uses it: the console line is switched to the bridge for
// each exchange with the console and back to rest afterwards. The loop knows only this; bridge/
// hands it the box of devices/. Each operation returns 1 when the box is not in use or the
// command was handed on, 0 when it could not be.
class SwitchBox {
 public:
  virtual ~SwitchBox() = default;

  // Whether anything is switched at all (the setting on, DemoMode off).
  virtual bool InUse() const = 0;
  // Port 1 is the console link's relay, port 2 the second link's.
  virtual int SetRelayPosition(int position, int port) = 0;
  // Around a console access: both relays to the bridge's side, and back to rest.
  virtual int SwitchToConsole() = 0;
  virtual int SwitchToRest(bool secondPort) = 0;
  // Komori synchronisation: port 1 to the bridge's side, tried a few times.
  virtual int ConnectForSynchronisation() = 0;
  // The return timer: port 1 (and port 2 when secondPort) back to rest, tried a few times.
  virtual int ReturnToRest(bool secondPort) = 0;
};

}  // namespace inkbridge
