#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace inkbridge::test {

// The kinds of file work a fault can hit.
enum class FileOperation {
  Read,          // ReadBytes, ReadRange, ReadExclusive
  Write,         // WriteBytes, CopyFile (its target), OpenForAppend and every append
  Rename,        // MoveFile, ReplaceFile (either path matching)
  Delete,        // DeleteFile
  CreateFolder,  // CreateFolder, CreateFolders
  List,          // List (a failed listing finds nothing)
};

// One fault: operations of a kind on paths matching a wildcard pattern (over the whole path, so
// "*.sil" hits every temporary) fail, after the first `skip` of them have passed; `times` failures
// in all, or every one from then on when it is negative.
struct FileFault {
  FileOperation operation = FileOperation::Write;
  std::string pattern = "*";
  int skip = 0;
  int times = -1;
};

// A file system in front of another (the real one by default) that fails operations on request,
// the way storage engines test what they promise for a full disk, a failed rename or a file that
// vanishes. A failed write leaves what a full disk leaves: the first half of the bytes, then
// failure; a failed copy likewise. Every other failure changes nothing. Thread-safe.
class FaultInjectingFileSystem final : public FileSystem {
 public:
  explicit FaultInjectingFileSystem(FileSystem& target = FileSystem::System());

  void Add(FileFault fault);
  // A file matching pattern is deleted just before each read of it, as when the suite takes a file
  // back between a listing and the read.
  void Vanish(std::string pattern);
  // Every fault and vanishing file is forgotten; the counts stay.
  void Heal();
  // How many operations of this kind were asked for, failed ones included.
  int Count(FileOperation operation) const;

  std::string CurrentFolder() override;
  bool Exists(std::string_view path) override;
  bool IsFile(std::string_view path) override;
  bool IsDirectory(std::string_view path) override;
  bool IsLink(std::string_view path) override;
  std::string ResolvedPath(std::string_view path) override;
  bool DeleteFile(std::string_view path) override;
  bool CopyFile(std::string_view from, std::string_view to, bool overwrite) override;
  bool MoveFile(std::string_view from, std::string_view to) override;
  bool ReplaceFile(std::string_view from, std::string_view to) override;
  bool CreateFolder(std::string_view path) override;
  bool CreateFolders(std::string_view path) override;
  std::vector<FolderEntry> List(std::string_view folder, std::string_view pattern) override;
  std::optional<std::int64_t> LastWriteMs(std::string_view path) override;
  std::optional<std::uint64_t> Size(std::string_view path) override;
  std::optional<std::string> ReadBytes(std::string_view path) override;
  std::optional<std::string> ReadRange(std::string_view path, std::uint64_t offset,
                                       std::size_t maxBytes) override;
  bool WriteBytes(std::string_view path, std::string_view bytes, bool sync) override;
  std::unique_ptr<Appender> OpenForAppend(std::string_view path, bool truncate) override;
  std::optional<std::string> ReadExclusive(std::string_view path) override;

  // True when this operation on path is to fail; counts it. For the appenders this hands out.
  bool Fails(FileOperation operation, std::string_view path,
             std::string_view otherPath = std::string_view());

 private:
  struct ActiveFault {
    FileFault fault;
    int seen = 0;
    int failed = 0;
  };

  // Deletes path when it is marked to vanish, then says whether the read fails.
  bool ReadFails(std::string_view path);

  FileSystem& target_;
  mutable std::mutex mutex_;
  std::vector<ActiveFault> faults_;
  std::vector<std::string> vanishing_;
  std::map<FileOperation, int> counts_;
};

}  // namespace inkbridge::test
