#include "exchange/JmfDocument.h"

#include <cstdio>

#include "documents/XmlEntityTable.h"

namespace inkbridge {

namespace {

// The suite compares these files byte for byte with what it expects: one line, the elements
// separated by one blank, no line end at all.
constexpr std::string_view kStatusTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?> "
    "<JMF SenderID=\"Color Measurement System\" Version=\"1.3\" "
    "xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:nr=\"urn:inkbridge:nr\"> "
    "<Command ID=\"cmd.1\" Type=\"Resource\" Time=\"replace_GMT\"> "
    "<nr:command Transfer=\"replace_transfer\"/> "
    "</Command> "
    "</JMF>";

constexpr std::string_view kTransferTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?> "
    "<JMF SenderID=\"Color Measurement System\" Version=\"1.3\" "
    "xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:nr=\"urn:inkbridge:nr\"> "
    "<Command ID=\"cmd.1\" Type=\"Resource\" Time=\"replace_GMT\"> "
    "<nr:command CVM=\"replace_transfer\"/> "
    "</Command> "
    "</JMF>";

constexpr std::string_view kTimePlaceholder = "replace_GMT";
constexpr std::string_view kResultPlaceholder = "replace_transfer";

void ReplaceFirst(std::string& text, std::string_view placeholder, std::string_view value) {
  std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

std::string Fill(std::string_view documentTemplate, std::string_view result,
                 std::string_view timeStamp) {
  std::string text(documentTemplate);
  // The time goes in first, so a result that happens to contain a placeholder name stays as it is.
  ReplaceFirst(text, kTimePlaceholder, timeStamp);
  // A restart text comes from a driver and may hold a quote or '<'; encoded, it cannot break the
  // attribute. The fixed results contain nothing to encode.
  ReplaceFirst(text, kResultPlaceholder, XmlEntityTable::Default().Encode(result));
  return text;
}

}  // namespace

static_assert(kStatusTemplate.find(JmfDocument::kMakerNamespace) != std::string_view::npos);
static_assert(kTransferTemplate.find(JmfDocument::kMakerNamespace) != std::string_view::npos);

std::string JmfDocument::TimeStamp(const BrokenDownTime& utc) {
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", utc.year, utc.month, utc.day);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%sT%d:%d:%dGMT", date, utc.hour, utc.minute, utc.second);
  return stamp;
}

std::string JmfDocument::StatusText(std::string_view result, std::string_view timeStamp) {
  return Fill(kStatusTemplate, result, timeStamp);
}

std::string JmfDocument::TransferText(std::string_view result, std::string_view timeStamp) {
  return Fill(kTransferTemplate, result, timeStamp);
}

}  // namespace inkbridge
