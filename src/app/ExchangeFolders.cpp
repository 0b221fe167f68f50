/*
 * Lists the configured exchange folders and checks that they exist. Of turns a fixed list of eight
 * keys into each folder's value, resolved path and whether the INI file set it. Problem judges one
 * value, and Missing runs Problem over Of's result and stops at the first failure.
 */
#include "app/ExchangeFolders.h"

#include "platform/FileSystem.h"

namespace inkbridge {

std::vector<ExchangeFolder> ExchangeFolders::Of(const LoopConfig& config,
                                                const AppFolders& folders) {
  std::vector<ExchangeFolder> out;
  // This order is the order Missing reports in: the first failing key in this list wins.
  for (const char* key : {"PathPresetRCV", "PathLoopKeysSND", "PathLoopKeysRCV", "PathScanSND",
                          "PathScanRCV", "PathCommands", "PathCurrentJob", "PathSynchronize"}) {
    const LoopConfigField& field = *LoopConfigFields::Find(key);
    std::string value = LoopConfigFields::Format(field, config.values());
    std::string path = folders.Configured(value);
    out.push_back({field.key, std::move(value), std::move(path),
                   config.OriginOf(field).source == ConfigSource::Ini});
  }
  return out;
}

std::string ExchangeFolders::Problem(std::string_view key, std::string_view value,
                                     const AppFolders& folders) {
  if (value.empty()) return "No folder is given for " + std::string(key);
  const std::string path = folders.Configured(value);
  if (FileSystem::Current().IsDirectory(path)) return {};
  return "The folder for " + std::string(key) + " does not exist: " + path;
}

std::string ExchangeFolders::Missing(const LoopConfig& config, const AppFolders& folders) {
  for (const ExchangeFolder& folder : Of(config, folders)) {
    // Defaults and empty values are passed over, so only a non-empty folder written in the INI
    // file can make Missing report.
    if (!folder.given || folder.value.empty()) continue;
    std::string problem = Problem(folder.key, folder.value, folders);
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace inkbridge
