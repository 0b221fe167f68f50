// libFuzzer target: a language file from arbitrary bytes, then every lookup the window would make.
// Build: clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -Isrc fuzz/LanguageFileFuzz.cpp
//        src/i18n/*.cpp src/documents/*.cpp src/platform/*.cpp
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "i18n/ControlTexts.h"
#include "i18n/DefaultTexts.h"
#include "i18n/LanguageFile.h"
#include "i18n/LanguageTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkbridge;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = LanguageFile::Parse(text);
  if (file == nullptr) return 0;
  file->Matches(file->name());
  file->Matches("DEUTSCH");

  LanguageTable table;
  table.Activate(std::move(file));
  table.SetUnitConfiguration(12, true);
  for (const auto& entry : DefaultTexts::All()) table.Lookup(entry.key);
  for (const auto& control : ControlTexts::All()) table.ControlCaption(control.key);
  table.Lookup("sclang");
  table.Lookup("#COMMENT");
  return 0;
}
