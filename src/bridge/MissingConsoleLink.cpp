/*
 * Fails each console call with the stored reason: Open and ReadJob return false, and WriteJob
 * returns 2 to show nothing was transferred.
 */
#include "bridge/MissingConsoleLink.h"

namespace inkbridge {

namespace {

constexpr int kNotTransferred = 2;

}  // namespace

bool MissingConsoleLink::Open(std::string& error) {
  error = reason_;
  return false;
}

int MissingConsoleLink::WriteJob(InkKeyJob&, JobKind, std::string& error) {
  error = reason_;
  return kNotTransferred;
}

bool MissingConsoleLink::ReadJob(InkKeyJob&, std::string& error) {
  error = reason_;
  return false;
}

}  // namespace inkbridge
