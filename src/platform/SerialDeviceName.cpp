/*
 * Maps console port names ("COMn" and "\\.\COMn") to port numbers and back, and to the device path
 * to open on this system. It looks first for an entry in the application's dev folder, then
 * /dev/COMn, then /dev/ttyS<n-1>. Describe adds a link's target for messages.
 */
#include "platform/SerialDeviceName.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";

// Compares byte by byte after toupper, so "com" matches "COM". A text shorter than the prefix
// never matches.
bool StartsCaseless(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string SerialDeviceName::ForPort(int portNumber) {
  // e.g. port 9 gives "COM9" and port 10 gives "\\.\COM10".
  std::string name = portNumber > 9 ? std::string(kDevicePrefix) : std::string();
  return name + "COM" + std::to_string(portNumber);
}

int SerialDeviceName::PortNumber(std::string_view name) {
  // The device prefix is stripped only on an exact match; "COM" then matches in any case. At most
  // six digits are taken, so the number fits an int. e.g. "\\.\com12" gives 12, while "COM1a" and
  // "COM" give 0.
  if (name.substr(0, kDevicePrefix.size()) == kDevicePrefix) name.remove_prefix(kDevicePrefix.size());
  if (!StartsCaseless(name, "COM")) return 0;
  name.remove_prefix(3);
  if (name.empty() || name.size() > 6) return 0;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

bool SerialDeviceName::IsTcp(std::string_view name) { return StartsCaseless(name, kTcpPrefix); }

std::string SerialDeviceName::Resolve(std::string_view name, std::string_view applicationFolder) {
  const int number = PortNumber(name);
  // "COM0" and every name that is not a COM name come here and are returned untouched.
  if (number < 1) return std::string(name);
  // Rebuilt from the number, so "com01" looks for COM1.
  const std::string comName = "COM" + std::to_string(number);
  if (!applicationFolder.empty()) {
    std::string local = FileSystem::Join(FileSystem::Join(applicationFolder, "dev"), comName);
    std::error_code ec;
    if (std::filesystem::exists(
            std::filesystem::symlink_status(FileSystem::NativePath(local), ec))) {
      return FileSystem::NativePath(local);
    }
  }
  std::string system = "/dev/" + comName;
  if (FileSystem::Current().Exists(system)) return system;
  // e.g. COM1 becomes /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(number - 1);
}

std::string SerialDeviceName::Describe(std::string_view name, std::string_view applicationFolder) {
  const std::string path = Resolve(name, applicationFolder);
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
  if (ec) return path;
  // exists follows the link, so it is false when the link's target is gone.
  const bool missing = !std::filesystem::exists(path, ec);
  return path + " -> " + target.string() + (missing ? ", which does not exist" : "");
}

}  // namespace inkbridge
