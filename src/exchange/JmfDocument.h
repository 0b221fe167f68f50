#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace inkbridge {

// The one-line JMF documents the suite reads back after a transfer: a status file carries its
// result in the attribute "Transfer", the Komori transfer file in "CVM".
class JmfDocument {
 public:
  // The suite's own extension namespace, bound to the prefix "nr".
  static constexpr std::string_view kMakerNamespace = "urn:inkbridge:nr";

  // "%Y-%m-%d" of the UTC date, then "T", hour, minute and second without leading zeros, "GMT":
  // 2024-03-04T9:5:7GMT.
  static std::string TimeStamp(const BrokenDownTime& utc);

  static std::string StatusText(std::string_view result, std::string_view timeStamp);
  static std::string TransferText(std::string_view result, std::string_view timeStamp);
};

}  // namespace inkbridge
