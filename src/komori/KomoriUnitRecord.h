#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inkbridge {

// What the Komori link keeps of one unit between exchanges: filled from the job before a write and
// from the console by a read, so that the bytes the bridge does not interpret go back as the
// console gave them.
struct KomoriUnitRecord {
  // One number per key in the console's units; the hex framings send each as two hex digits.
  std::vector<std::uint8_t> keys;
  bool active = false;  // the loaded job carries the unit; an inactive unit sends no keys
  std::string separation;
  std::string inkSweep = "0";  // decimal text
  // The bytes after the ink sweep as last read: 26 hex characters (hex framings), 4 bytes
  // (PQC 3), or block bytes 44..57 (Z). Empty for a unit never read.
  std::vector<std::uint8_t> tail;
};

}  // namespace inkbridge
