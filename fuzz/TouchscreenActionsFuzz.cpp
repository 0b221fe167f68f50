// Feeds arbitrary bytes to the action strings of the touch-screen file and to the key sequence of
// the configuration: none may crash, wait a negative pause, or send anything but the receiver's
// commands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/TouchscreenCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkbridge;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const TouchscreenCommands::Step& step : TouchscreenCommands::ActionSteps(text, 42)) {
    if (step.pauseMs < 0 || step.commands.size() > 2) __builtin_trap();
    for (const std::string& command : step.commands) {
      if (command.empty()) __builtin_trap();
      const char last = command.back();
      if (last != 'a' && last != 'c' && last != 'k') __builtin_trap();
    }
  }
  for (const std::string& part : TouchscreenCommands::KeySequence(text)) {
    if (part.empty() || part.find('#') != std::string::npos) __builtin_trap();
  }
  return 0;
}
