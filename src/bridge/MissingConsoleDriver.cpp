/*
 * Makes each call to a console this build cannot drive fail with the stored reason: Open and
 * ReadJob return false, and WriteJob returns 2.
 */
#include "bridge/MissingConsoleDriver.h"

namespace inkbridge {

namespace {

constexpr int kNotTransferred = 2;

}  // namespace

bool MissingConsoleDriver::Open(std::string& error) {
  error = reason_;
  return false;
}

int MissingConsoleDriver::WriteJob(InkKeyJob&, JobKind, std::string& error) {
  error = reason_;
  return kNotTransferred;
}

bool MissingConsoleDriver::ReadJob(InkKeyJob&, std::string& error) {
  error = reason_;
  return false;
}

}  // namespace inkbridge
