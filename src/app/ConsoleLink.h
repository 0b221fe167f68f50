#pragma once

#include <string>

#include "app/ConsoleDriver.h"

namespace inkbridge {

class InkKeyJob;

// The console side of a driver: the link to one console family and its protocol. The document
// side (finding, loading and storing files) is the same for every console and lives in
// DocumentDriver; a link only moves keys between the job and the console.
class ConsoleLink {
 public:
  virtual ~ConsoleLink() = default;

  // Opens the device, socket or port; false with a reason when it did not open.
  virtual bool Open(std::string& error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends the loaded job's keys: 0 when every unit arrived, 2 when nothing was transferred,
  // anything else a failure; the reason goes to error.
  virtual int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) = 0;
  // Reads every unit from the console into the job; false with a reason when not all arrived.
  virtual bool ReadJob(InkKeyJob& job, std::string& error) = 0;
};

}  // namespace inkbridge
