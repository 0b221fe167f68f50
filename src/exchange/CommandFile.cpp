#include "exchange/CommandFile.h"

#include "documents/XmlNode.h"
#include "documents/XmlOptions.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::string_view kCommandElement = "nr:command";

}  // namespace

std::string CommandFile::Take(std::string_view path, std::int64_t pauseMs, Clock& clock) {
  clock.SleepMs(pauseMs);
  std::optional<std::string> text = FileSystem::Current().ReadExclusive(path);
  if (!text) return {};
  FileSystem::Current().DeleteFile(path);
  return *text;
}

std::optional<std::string> CommandFile::CommandAttribute(std::string_view text,
                                                         std::string_view attributeName) {
  // A parse of our own: a malformed request must not leave its error in the shared options.
  XmlParseOptions options;
  XmlNode root;
  if (!root.Load(text, options)) return std::nullopt;
  const XmlNode* command = root.name == kCommandElement ? &root : root.FindDescendant(kCommandElement);
  if (command == nullptr) return std::nullopt;
  return command->GetAttributeValue(attributeName);
}

}  // namespace inkbridge
