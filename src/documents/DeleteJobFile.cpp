/*
 * Deletes a job file, then its previews.
 */
#include "documents/DeleteJobFile.h"

#include <string>

#include "platform/FileSystem.h"

namespace inkbridge {

bool DeleteJobFile(std::string_view path) {
  FileSystem& files = FileSystem::Current();
  const bool deleted = files.DeleteFile(path);
  // The last four characters are replaced: "a/job.xml" also removes "a/job.png" and
  // "a/job_back.png", whose results are ignored.
  if (path.size() > 4) {
    const std::string base(path.substr(0, path.size() - 4));
    files.DeleteFile(base + ".png");
    files.DeleteFile(base + "_back.png");
  }
  return deleted;
}

}  // namespace inkbridge
