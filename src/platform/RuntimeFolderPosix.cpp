/*
 * Finds the per-user runtime folder. Path takes XDG_RUNTIME_DIR only when it is absolute, a
 * folder, and owned by the effective user. Otherwise it builds /tmp/inkbridge-<euid> and passes it
 * to MakePrivate, which creates or vets it.
 */
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace inkbridge {

std::string RuntimeFolder::Path(std::string& reason) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    struct stat st {};
    if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return xdg;
  }
  std::string fallback = "/tmp/inkbridge-" + std::to_string(::geteuid());
  if (!MakePrivate(fallback, reason)) return std::string();
  return fallback;
}

bool RuntimeFolder::MakePrivate(const std::string& path, std::string& reason) {
  std::string native = FileSystem::NativePath(path);
  // EEXIST falls through, so whatever already exists there, folder, file or link, is judged by the
  // checks below.
  if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) {
    reason = "cannot create " + native + ": " + std::strerror(errno);
    return false;
  }
  // Checked and tightened through the opened folder, so a link put in its place is not followed.
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    reason = native + " is not a folder: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (ok && st.st_uid != ::geteuid()) {
    reason = native + " belongs to another user";
    ok = false;
  } else if (ok && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    reason = "cannot make " + native + " private: " + std::strerror(errno);
    ok = false;
  } else if (!ok) {
    reason = native + " is not a folder";
  }
  ::close(fd);
  return ok;
}

}  // namespace inkbridge
