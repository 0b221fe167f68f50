/*
 * Maps installation families to their option name, INI file and press systems through one static
 * table, and picks the family for a start. Choose takes an explicit option through FromOption;
 * otherwise Detect looks for each family's INI file in the application folder. Every per-instance
 * query looks its row up by kind.
 */
#include "app/InstallationFamily.h"

#include <array>

#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

struct FamilyRow {
  InstallationFamily::Kind kind;
  const char* option;
  const char* iniFile;
  std::vector<std::string> systems;
};

const std::array<FamilyRow, 4>& Rows() {
  // Built once, on first call. The row order is the order PresentRows checks and lists files in,
  // and the order of OptionNames.
  static const std::array<FamilyRow, 4> rows = {{
      {InstallationFamily::Kind::Man, "man", "CVLoopMAN.ini", {"MAN LoopLink", "MAN LoopWeb"}},
      {InstallationFamily::Kind::KbaNetwork,
       "kba",
       "CVLoopKBANet.ini",
       {"KBA Arcnet", "KBA Ethernet"}},
      {InstallationFamily::Kind::Komori, "komori", "CVLoopKomori.ini", {"Komori"}},
      {InstallationFamily::Kind::Shinohara, "shinohara", "CVLoopShinohara.ini", {"Shinohara"}},
  }};
  return rows;
}

const FamilyRow& RowOf(InstallationFamily::Kind kind) {
  for (const auto& row : Rows()) {
    if (row.kind == kind) return row;
  }
  // Falls back to the first row when no row matches kind.
  return Rows()[0];
}

// The families whose INI file the folder holds.
std::vector<const FamilyRow*> PresentRows(std::string_view applicationFolder) {
  std::vector<const FamilyRow*> present;
  for (const auto& row : Rows()) {
    // Only regular files count; each row's INI name is joined to the folder and tested in table
    // order.
    if (FileSystem::Current().IsFile(FileSystem::Join(applicationFolder, row.iniFile)))
      present.push_back(&row);
  }
  return present;
}

}  // namespace

std::optional<InstallationFamily> InstallationFamily::FromOption(std::string_view option) {
  for (const auto& row : Rows()) {
    if (CaselessCompare::Equal(option, row.option)) return InstallationFamily(row.kind);
  }
  return std::nullopt;
}

InstallationFamily InstallationFamily::Detect(std::string_view applicationFolder,
                                              std::string& reason) {
  const std::vector<const FamilyRow*> present = PresentRows(applicationFolder);
  // Exactly one file found decides. None or several fall back to the default kind, and reason
  // names the files found, in table order, so the operator can pick one with --family.
  if (present.size() == 1) {
    reason = std::string("from ") + present[0]->iniFile;
    return InstallationFamily(present[0]->kind);
  }
  if (present.empty()) {
    reason = "no family INI file present, MAN by default";
  } else {
    reason = "several family INI files present (";
    for (std::size_t i = 0; i < present.size(); ++i) {
      reason += (i > 0 ? ", " : "") + std::string(present[i]->iniFile);
    }
    reason += "), MAN by default; choose one with --family";
  }
  return InstallationFamily(Kind::Man);
}

bool InstallationFamily::AnyIniFile(std::string_view applicationFolder) {
  return !PresentRows(applicationFolder).empty();
}

bool InstallationFamily::Choose(std::string_view option, std::string_view applicationFolder,
                                InstallationFamily& family, std::string& reason) {
  if (option.empty()) {
    // An empty option never fails: Detect always yields a family.
    family = Detect(applicationFolder, reason);
    return true;
  }
  auto chosen = FromOption(option);
  if (!chosen) {
    reason = "unknown installation family \"" + std::string(option) +
             "\" (man, kba, komori or shinohara)";
    return false;
  }
  family = *chosen;
  reason = "from --family";
  return true;
}

const char* InstallationFamily::OptionName() const {
  return RowOf(kind_).option;
}

const char* InstallationFamily::IniFileName() const {
  return RowOf(kind_).iniFile;
}

std::vector<std::string> InstallationFamily::Systems() const {
  // Returns a copy of the row's list, so callers may change it.
  return RowOf(kind_).systems;
}

const std::vector<std::string>& InstallationFamily::OptionNames() {
  // Filled once, as a function-local static, in table order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& row : Rows()) out.push_back(row.option);
    return out;
  }();
  return names;
}

}  // namespace inkbridge
