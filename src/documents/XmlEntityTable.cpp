#include "documents/XmlEntityTable.h"

namespace inkbridge {

const XmlEntityTable& XmlEntityTable::Default() {
  static const XmlEntityTable table({
      {'&', "&amp;"},
      {'"', "&quot;"},
      {'\'', "&apos;"},
      {'<', "&lt;"},
      {'>', "&gt;"},
  });
  return table;
}

std::string XmlEntityTable::Decode(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const auto& e : entries_) {
      if (!e.reference.empty() && e.reference[0] == text[i] &&
          text.compare(i, e.reference.size(), e.reference) == 0) {
        out += e.character;
        i += e.reference.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string XmlEntityTable::Encode(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const XmlEntity* hit = nullptr;
    for (const auto& e : entries_) {
      if (e.character == c) {
        hit = &e;
        break;
      }
    }
    if (hit != nullptr) {
      out += hit->reference;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace inkbridge
