#include "documents/TextFile.h"

#include <cstdlib>

#include "documents/XmlParser.h"
#include "platform/FileSystem.h"

namespace inkbridge {

std::string TextFile::ReadWholeFile(std::string_view path, Clock& clock) {
  // The suite may have just finished writing; give it a moment to close the file.
  clock.SleepMs(50);
  return FileSystem::Current().ReadExclusive(path).value_or(std::string());
}

std::string TextFile::TemporaryName(std::string_view path) {
  // Only a '.' inside the file name counts: a dot in a folder name must not move the temporary
  // out of the target's folder (it has to replace the target in one step, on one file system).
  std::size_t nameStart = path.find_last_of("/\\");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  std::size_t dot = path.find_last_of('.');
  if (dot != std::string_view::npos && dot > nameStart) {
    return std::string(path.substr(0, dot)) + ".sil";
  }
  return std::string(path) + ".sil";
}

int TextFile::WriteFileViaTemp(std::string_view path, std::string_view text) {
  // The target is replaced only by a complete temporary, so a full disk or a failed write leaves
  // the file the suite reads as it was.
  std::string temporary = TemporaryName(path);
  // A target that already ends in ".sil" must not be its own temporary.
  if (temporary == path) temporary += ".sil";
  if (FileSystem::Current().IsDirectory(temporary)) return 0;
  FileSystem::Current().DeleteFile(temporary);
  if (!FileSystem::Current().WriteBytes(temporary, text, true)) {
    FileSystem::Current().DeleteFile(temporary);
    return 0;
  }
  if (!FileSystem::Current().ReplaceFile(temporary, path)) {
    FileSystem::Current().DeleteFile(temporary);
    return 0;
  }
  return 1;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  auto trimmed = [](std::string_view piece) {
    while (!piece.empty() && IsXmlWhite(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && IsXmlWhite(piece.back())) piece.remove_suffix(1);
    return std::string(piece);
  };
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.push_back(trimmed(text));
    return pieces;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) break;
    pieces.push_back(trimmed(text.substr(start, found - start)));
    start = found + separator.size();
  }
  pieces.push_back(trimmed(text.substr(start)));
  return pieces;
}

std::vector<int> NumberList(std::string_view text) {
  std::vector<int> out;
  if (text.find_first_not_of(" \t") == std::string_view::npos) return out;
  for (const std::string& item : SplitText(text, ",")) {
    out.push_back(static_cast<int>(std::strtol(item.c_str(), nullptr, 10)));
  }
  return out;
}

}  // namespace inkbridge
