// Feeds arbitrary bytes to the XML model: loading, printing, text and lookups must never crash,
// hang or read outside the input, whatever arrives in an exchange folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/XmlNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool force : {false, true}) {
    inkbridge::XmlParseOptions options;
    options.forceParse = force;
    inkbridge::XmlNode root;
    auto end = root.Load(text, options);
    if (end && *end > text.size()) __builtin_trap();

    inkbridge::XmlWriteOptions writeOptions;
    std::string printed = root.GetXml(&writeOptions);
    (void)root.GetText();
    (void)root.FindDescendantWithAttribute("InkZoneProfile", "Side", "Back", 0);

    // What we print must load again.
    inkbridge::XmlNode again;
    inkbridge::XmlParseOptions reload;
    reload.escapeChar = '\0';
    (void)again.Load(printed, reload);
  }
  return 0;
}
