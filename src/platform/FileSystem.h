#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// One entry of a folder listing.
struct FolderEntry {
  std::string name;  // file name only, no folder
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::int64_t lastWriteMs = 0;  // milliseconds since 1970-01-01 UTC
};

// File work the bridge does, behind one small interface of plain functions. Every path may use
// "/" or "\" as a separator (the suite and the INI files write Windows paths); on POSIX a "\" is
// turned into "/" before the system sees it. Results are booleans or empty optionals, never
// exceptions.
class FileSystem {
 public:
  // The path as this system wants it: on POSIX every "\" becomes "/".
  static std::string NativePath(std::string_view path);
  // folder + separator + name, without doubling a separator that is already there.
  static std::string Join(std::string_view folder, std::string_view name);
  // The part after the last separator ("/" or "\").
  static std::string FileName(std::string_view path);
  // Everything before the last separator, or empty text when there is none.
  static std::string Parent(std::string_view path);

  // The process's current folder; empty when it cannot be told.
  static std::string CurrentFolder();

  static bool Exists(std::string_view path);
  static bool IsFile(std::string_view path);
  static bool IsDirectory(std::string_view path);

  // Deletes a file (not a folder). False when it did not exist or could not be deleted.
  static bool DeleteFile(std::string_view path);
  // Copies a file; an existing target is replaced only when overwrite is set.
  static bool CopyFile(std::string_view from, std::string_view to, bool overwrite = true);
  // Moves a file; fails when the target exists (as the system's move does).
  static bool MoveFile(std::string_view from, std::string_view to);
  // Puts from in place of to in one step, replacing to if it exists.
  static bool ReplaceFile(std::string_view from, std::string_view to);
  // Creates one folder; true when it exists afterwards.
  static bool CreateFolder(std::string_view path);
  // Creates a folder and every missing folder above it.
  static bool CreateFolders(std::string_view path);

  // Entries of folder whose names match a wildcard pattern ("*.xml", "*.*", "Scan.xml"): '*' is any
  // run of characters, '?' one character, compared without regard to case as the system's
  // enumeration does; "*.*" matches every name. "." and ".." are never listed, nor names that
  // hold a "\": every path given here turns "\" into a separator, so such a file could not be
  // addressed by its name and an attempt would reach another file, possibly outside the folder.
  // Sorted by name.
  static std::vector<FolderEntry> List(std::string_view folder, std::string_view pattern = "*");

  static std::optional<std::int64_t> LastWriteMs(std::string_view path);
  static std::optional<std::uint64_t> Size(std::string_view path);

  // Reads a whole file as bytes; nullopt when it cannot be read. No sharing rules (see TextFile).
  static std::optional<std::string> ReadBytes(std::string_view path);
  // Reads up to maxBytes from offset on (fewer at the end of the file, none past it); nullopt when
  // the file cannot be read. For readers that follow a file as it grows.
  static std::optional<std::string> ReadRange(std::string_view path, std::uint64_t offset,
                                              std::size_t maxBytes);
  // Creates or truncates path and writes bytes to it; with sync, waits until they are on disk.
  static bool WriteBytes(std::string_view path, std::string_view bytes, bool sync = false);

  // Reads a whole file the way the system's exclusive open would allow it: nullopt when the file
  // is missing, marked read-only (no write permission for its owner), or still held open for
  // writing by another process as far as this system can tell.
  static std::optional<std::string> ReadExclusive(std::string_view path);

  // The wildcard matching used by List, exposed for callers that filter names themselves.
  static bool MatchesPattern(std::string_view name, std::string_view pattern);
};

}  // namespace inkbridge
