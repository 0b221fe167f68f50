#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ConsoleDriver.h"

namespace inkbridge {

class InkKeyJob;

// The console side of a driver: one console family's protocol. The document side (finding,
// loading and storing files) is the same for every console and lives in DocumentDriver; a
// protocol only moves keys between the job and the console.
//
// Names across the drivers: a "Driver" speaks one console family's protocol and implements this
// interface (LoopLinkDriver, KomoriDriver, KbaDriver, ...); a "Link" carries bytes or packets to a
// device and knows no console (ArcnetLink, TcpLink, DatagramLink).
class ConsoleProtocol {
 public:
  virtual ~ConsoleProtocol() = default;

  // Opens the device, socket or port; false with a reason when it did not open.
  virtual bool Open(std::string& error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends the loaded job's keys: 0 when every unit arrived, 2 when nothing was transferred,
  // anything else a failure; the reason goes to error.
  virtual int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) = 0;
  // Reads every unit from the console into the job; false with a reason when not all arrived.
  virtual bool ReadJob(InkKeyJob& job, std::string& error) = 0;

  // Whether the driver takes the last job sent ("CVL_PresetHistory.xml") back into the job model
  // each time the link opens, so the first read after a start knows which units the press uses.
  virtual bool ReloadsLastJobOnOpen() const { return false; }
  // The poll of a console that wants to hear from the bridge between transfers; called on the
  // loop thread while no transfer runs.
  virtual void Poll() {}
  // The keep-alive packet of a console that wants one at the configured interval; false with the
  // reason when it did not go out. Consoles without one have nothing to send.
  virtual bool SendKeepAlive(std::string& /*error*/) { return true; }
  // Between transfers: keys the console sent on its own, stored into the job. True when they
  // completed the press, so the suite's ink-key file is to be written anew from them.
  virtual bool TakeUnsolicited(InkKeyJob& /*job*/) { return false; }
  // Not empty when the last exchange found the console gone and the suite should restart the
  // connection: the text for the status file.
  virtual std::string RestartRequest() const { return ""; }

  // The touch-screen synchronisation of the consoles that have one (see ConsoleDriver).
  virtual bool StartTouchscreenSync() { return false; }
  virtual void SetTouchscreenDone(std::function<void(int mode)> /*done*/) {}

  // The console's own diagnostic commands (a line test, a detection, a net map), by the name the
  // operator sees; none by default.
  virtual std::vector<std::string> Diagnostics() const { return {}; }
  // What the operator is asked before the command runs; empty when nothing needs asking.
  virtual std::string DiagnosticQuestion(const std::string& /*name*/) const { return ""; }
  // Runs one of them on the open link; result is what the operator reads, success or not.
  virtual bool RunDiagnostic(const std::string& name, std::string& result) {
    result = "\"" + name + "\" is not a command of this console";
    return false;
  }
};

}  // namespace inkbridge
