#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// One predefined entity: the character and the reference text that stands for it.
struct XmlEntity {
  char character;
  std::string reference;
};

// The entities the model decodes and encodes. No numeric character references are known.
class XmlEntityTable {
 public:
  explicit XmlEntityTable(std::vector<XmlEntity> entries);

  // &amp; &quot; &apos; &lt; &gt;, in that order.
  static const XmlEntityTable& Default();

  // Left to right; at each position the first entry whose reference starts there wins.
  std::string Decode(std::string_view text) const;
  // Each entity character becomes its reference; every other byte is copied unchanged.
  std::string Encode(std::string_view text) const;

  const std::vector<XmlEntity>& entries() const { return entries_; }

 private:
  std::vector<XmlEntity> entries_;
  // For each byte, 1 + the index of its entry, or 0 when the byte is written as it is.
  unsigned char entryOf_[256] = {};
};

}  // namespace inkbridge
