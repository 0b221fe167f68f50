/*
 * Implements the init verb, which makes an application folder for one installation family.
 * AddInitVerb binds the options into a shared InitOptions, and the callback passes them to RunInit
 * once parsing is done. RunInit makes the folder path absolute, lets StarterFolder refuse it
 * before anything is created, then fills it from the shared data folder found next to the
 * executable. It then prints what was made and the next steps, naming a systemctl instance when
 * the folder sits directly in the service folder. The exit code is 2 for a refused folder, 1 when
 * creation fails and 0 otherwise.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/InstallationFamily.h"
#include "bridge/StarterFolder.h"
#include "main/Verbs.h"
#include "platform/FileSystem.h"
#include "platform/Processes.h"

namespace inkbridge {

namespace {

constexpr const char* kServiceFolders = "/srv/inkbridge";

struct InitOptions {
  std::string family;
  std::string folder = ".";
};

int RunInit(const InitOptions& options) {
  // The option's check has let only family names through.
  const InstallationFamily family = *InstallationFamily::FromOption(options.family);
  std::filesystem::path path = std::filesystem::absolute(options.folder).lexically_normal();
  // For example, "." run in /srv/inkbridge/press1 normalises to "/srv/inkbridge/press1/"; trimming
  // it leaves the path ending in press1, which the service-folder test below needs.
  if (!path.has_filename()) path = path.parent_path();  // "." and "dir/" end in a separator
  const std::string folder = path.string();
  StarterFolder starter(folder, family);
  // The refusal comes before any creation, so a refused folder is left untouched; it exits with 2,
  // apart from the 1 used for a failed creation.
  if (std::string refusal = starter.Refusal(); !refusal.empty()) {
    std::fprintf(stderr, "inkbridge init: %s\n", refusal.c_str());
    return 2;
  }
  const std::string program = Processes::OwnExecutable();
  // The shared data is looked up from the folder that holds the running executable, so the result
  // depends on where the program is installed.
  const std::string data = StarterFolder::SharedDataFolder(FileSystem::Parent(program));
  std::string reason;
  if (!starter.Create(data, reason)) {
    std::fprintf(stderr, "inkbridge init: %s\n", reason.c_str());
    return 1;
  }
  std::printf("inkbridge init: made %s for a %s press\n", folder.c_str(), family.OptionName());
  for (const auto& line : starter.Contents()) std::printf("  %s\n", line.c_str());
  // The service unit runs a bridge in each folder of /srv/inkbridge, the instance naming it.
  const bool serviceFolder = FileSystem::Parent(folder) == kServiceFolders;
  const std::string start = serviceFolder
                                ? "systemctl enable --now inkbridge@" + FileSystem::FileName(folder)
                                : "cd " + folder + " && inkbridge run";
  std::printf(
      "Next:\n"
      "  1. set the exchange folders and the console's port in %s\n"
      "     (`inkbridge config` in the folder shows what the bridge would use)\n"
      "  2. link the console's serial line in dev/ (dev/README says how)\n"
      "  3. start the bridge: %s\n",
      starter.IniPath().c_str(), start.c_str());
  // The hint about service folders appears only when the folder is not already one of them.
  if (!serviceFolder) {
    std::printf(
        "     (as a service: a folder in %s, started by systemctl enable --now "
        "inkbridge@FOLDERNAME)\n",
        kServiceFolders);
  }
  return 0;
}

}  // namespace

void AddInitVerb(CLI::App& app, int& exitCode) {
  // The options live in a shared_ptr that the callback captures, because the callback runs during
  // parsing, after AddInitVerb has returned; exitCode is captured by reference, so the caller's
  // int must outlive parsing.
  auto options = std::make_shared<InitOptions>();
  CLI::App* verb = app.add_subcommand(
      "init",
      "Make an application folder for a press: the family's INI file with every key at its "
      "default, Templates/, Language/, Logs/ and dev/");
  // init makes the shared --family option required and replaces its description, which talks about
  // falling back to the INI file.
  AddFamilyOption(*verb, options->family)
      ->required()
      ->description("Installation family of the press (man, kba, komori, shinohara)");
  verb->add_option("--folder", options->folder,
                   "The application folder to make (default: the current folder); one that "
                   "already holds a CVLoop*.ini file is refused");
  verb->callback([options, &exitCode] { exitCode = RunInit(*options); });
}

}  // namespace inkbridge
