#include "app/DemoConsoleDriver.h"

#include "documents/InkKeyJob.h"

namespace inkbridge {

bool DemoConsoleDriver::Open(std::string& error) {
  error.clear();
  return true;
}

int DemoConsoleDriver::WriteJob(InkKeyJob&, JobKind, std::string& error) {
  error.clear();
  return 0;
}

bool DemoConsoleDriver::ReadJob(InkKeyJob& job, std::string& error) {
  // The demo file is read as this console reads a job, so the keys arrive in its own units. It
  // is read aside with the unit-count check off: that check deletes a job that does not fit the
  // press, and the demo file must serve every configuration.
  JobVariant variant = job.variant();
  variant.checksUnitCount = false;
  InkKeyJob demo(variant, job.settings(), job.clock());
  if (demo.LoadJob(keysFile_, error) != 1) {
    if (error.empty()) error = "the demo keys could not be read from " + keysFile_;
    return false;
  }
  job.units = demo.units;
  job.frontUnitCount = demo.frontUnitCount;
  job.frontPreviewUrl = demo.frontPreviewUrl;
  job.backPreviewUrl = demo.backPreviewUrl;
  job.transferMode = demo.transferMode;
  error.clear();
  return true;
}

}  // namespace inkbridge
