#include <iostream>
#include <memory>

#include "main/Verbs.h"
#include "platform/FileSystem.h"
#include "platform/SerialDeviceName.h"
#include "serial/CommDrvPort.h"

namespace inkbridge {

void AddCheckPortVerb(CLI::App& app, int& exitCode) {
  auto port = std::make_shared<int>(0);
  CLI::App* verb = app.add_subcommand(
      "check-port", "Check whether serial port N opens (dev/COMn in the current folder first)");
  verb->add_option("N", *port, "Port number, as in the COM1 and COM2 settings")->required();
  verb->callback([port, &exitCode] {
    std::string error;
    const std::string folder = FileSystem::Current().CurrentFolder();
    const CommDrvPort checker(folder);
    // The device the port leads to is named either way: the operator has to know which one
    // opened, or which link points to nothing.
    const std::string device =
        *port > 0 ? SerialDeviceName::ForPort(*port) + " (" +
                        SerialDeviceName::Describe(SerialDeviceName::ForPort(*port), folder) + ")"
                  : std::string();
    if (checker.CheckPort(*port, error)) {
      std::cout << device << ": the port opens\n";
      exitCode = 0;
    } else {
      std::cerr << "inkbridge check-port: " << (device.empty() ? "" : device + ": ") << error
                << "\n";
      exitCode = 1;
    }
  });
}

}  // namespace inkbridge
