#pragma once

#include <cstdint>
#include <memory>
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

// File work the bridge does, behind one interface: every operation that reaches the OS is virtual,
// so that each system has its own implementation and tests can put one in between that fails on
// request (a full disk, a failed rename, a file that vanishes). The path helpers are plain
// functions: they only work on text.
//
// Code reaches the file system through Current(), the process's real one unless a test has put
// another in place with a ScopedUse. Every path may use "/" or "\" as a separator (the suite and
// the INI files write Windows paths); on POSIX a "\" is turned into "/" before the system sees it.
// Results are booleans or empty optionals, never exceptions. Implementations are thread-safe:
// helper threads read and write files too.
class FileSystem {
 public:
  // A file kept open between writes, each write appended at the end and handed to the system at
  // once, so a crash loses at most the write in progress.
  class Appender {
   public:
    virtual ~Appender() = default;
    // Appends all of bytes. False when the system took less than all of them.
    virtual bool Append(std::string_view bytes) = 0;
  };

  // Puts another file system in place of the current one for its lifetime and restores the one
  // before when it ends. Meant for tests; scopes nest but must end in reverse order.
  class ScopedUse {
   public:
    explicit ScopedUse(FileSystem& replacement);
    ~ScopedUse();
    ScopedUse(const ScopedUse&) = delete;
    ScopedUse& operator=(const ScopedUse&) = delete;

   private:
    FileSystem* previous_;
  };

  virtual ~FileSystem() = default;

  // The file system the bridge uses now.
  static FileSystem& Current();
  // This system's real file system (the one Current() gives when nothing is put in place).
  static FileSystem& System();

  // The path as this system wants it: on POSIX every "\" becomes "/".
  static std::string NativePath(std::string_view path);
  // folder + separator + name, without doubling a separator that is already there.
  static std::string Join(std::string_view folder, std::string_view name);
  // The part after the last separator ("/" or "\").
  static std::string FileName(std::string_view path);
  // Everything before the last separator, or empty text when there is none.
  static std::string Parent(std::string_view path);
  // Wildcard matching of a name against a pattern ("*.xml", "*.*", "Scan.xml"): '*' is any run of
  // characters, '?' one character, compared without regard to case as the system's enumeration
  // does; "*.*" matches every name.
  static bool MatchesPattern(std::string_view name, std::string_view pattern);

  // The process's current folder; empty when it cannot be told.
  virtual std::string CurrentFolder() = 0;

  virtual bool Exists(std::string_view path) = 0;
  virtual bool IsFile(std::string_view path) = 0;
  virtual bool IsDirectory(std::string_view path) = 0;
  // True when path itself is a symbolic link, wherever it leads.
  virtual bool IsLink(std::string_view path) = 0;
  // The absolute path with every link in it followed and "." and ".." taken out; empty when it
  // cannot be told (a link that leads nowhere, a missing folder).
  virtual std::string ResolvedPath(std::string_view path) = 0;

  // Deletes a file (not a folder). False when it did not exist or could not be deleted.
  virtual bool DeleteFile(std::string_view path) = 0;
  // Copies a file; an existing target is replaced only when overwrite is set.
  virtual bool CopyFile(std::string_view from, std::string_view to, bool overwrite = true) = 0;
  // Moves a file; fails when the target exists (as the system's move does).
  virtual bool MoveFile(std::string_view from, std::string_view to) = 0;
  // Puts from in place of to in one step, replacing to if it exists.
  virtual bool ReplaceFile(std::string_view from, std::string_view to) = 0;
  // Creates one folder; true when it exists afterwards.
  virtual bool CreateFolder(std::string_view path) = 0;
  // Creates a folder and every missing folder above it.
  virtual bool CreateFolders(std::string_view path) = 0;

  // Entries of folder whose names match a wildcard pattern (see MatchesPattern). "." and ".." are
  // never listed, nor names that hold a "\": every path given here turns "\" into a separator, so
  // such a file could not be addressed by its name and an attempt would reach another file,
  // possibly outside the folder. Sorted by name.
  virtual std::vector<FolderEntry> List(std::string_view folder,
                                        std::string_view pattern = "*") = 0;

  virtual std::optional<std::int64_t> LastWriteMs(std::string_view path) = 0;
  virtual std::optional<std::uint64_t> Size(std::string_view path) = 0;

  // Reads a whole file as bytes; nullopt when it cannot be read. No sharing rules (see
  // ReadExclusive).
  virtual std::optional<std::string> ReadBytes(std::string_view path) = 0;
  // Reads up to maxBytes from offset on (fewer at the end of the file, none past it); nullopt when
  // the file cannot be read. For readers that follow a file as it grows.
  virtual std::optional<std::string> ReadRange(std::string_view path, std::uint64_t offset,
                                               std::size_t maxBytes) = 0;
  // Creates or truncates path and writes bytes to it; with sync, waits until they are on disk.
  virtual bool WriteBytes(std::string_view path, std::string_view bytes, bool sync = false) = 0;
  // Opens path for appending and creates it when missing; with truncate an existing file is
  // emptied first. Null when the file cannot be opened.
  virtual std::unique_ptr<Appender> OpenForAppend(std::string_view path, bool truncate) = 0;

  // Reads a whole file the way the system's exclusive open would allow it: nullopt when the file
  // is missing, marked read-only (no write permission for its owner), or still held open for
  // writing by another process as far as this system can tell.
  virtual std::optional<std::string> ReadExclusive(std::string_view path) = 0;
};

}  // namespace inkbridge
