/*
 * Converts between characters and their entity references. Decode scans the text left to right and
 * tries every entry at each position. Encode instead looks each byte up in a 256-slot table that
 * the constructor fills. Default builds the five predefined entities once, on first use.
 */
#include "documents/XmlEntityTable.h"

namespace inkbridge {

XmlEntityTable::XmlEntityTable(std::vector<XmlEntity> entries) : entries_(std::move(entries)) {
  // Walks backwards so that, when two entries share a character, the earliest one is stored last
  // and wins; indexes from 255 up are skipped because 1 + index must fit in a byte.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (i < 255)
      entryOf_[static_cast<unsigned char>(entries_[i].character)] =
          static_cast<unsigned char>(i + 1);
  }
}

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
  out.reserve(text.size() + text.size() / 8);
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char entry = entryOf_[static_cast<unsigned char>(text[i])];
    if (entry == 0) continue;
    // Bytes copied unchanged are appended as one run, e.g. "a<b" gives "a", then "&lt;", and
    // finally "b" at the end.
    out.append(text.substr(plain, i - plain));
    out += entries_[entry - 1].reference;
    plain = i + 1;
  }
  out.append(text.substr(plain));
  return out;
}

}  // namespace inkbridge
