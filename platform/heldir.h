#pragma once
// A directory held open while many of its files are looked at, and the
// stamp that tells one state of a file from another.
//
// Looking at ten thousand files of one folder by their full paths resolves
// the folder's path ten thousand times; a held directory resolves only each
// file's own name. The directory's own stamp tells whether names were added,
// removed or renamed in it since it was last looked at (a file's content
// written again in place leaves the directory's stamp as it was).

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace calvenor::platform {

// What changes when a file is written, replaced or touched: its identity
// (a file renamed into place is another file), its size, the time its
// content last changed and the time anything about it last changed (which
// no one can set back, also when the content's time is set back).
struct FileStamp {
  bool exists = false;
  bool is_regular = false;
  bool is_directory = false;
  bool is_link = false;  // a symbolic link (only when links are not followed)
  uint64_t links = 0;    // the names the file has
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;  // nanoseconds since 1970-01-01 UTC
  int64_t ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
  // The content's time in milliseconds since 1970-01-01 UTC.
  int64_t MtimeMs() const { return mtime_ns / 1000000; }
};

// The stamp of `path` (following links). A missing path is ok() with
// exists false.
IoStatus GetFileStamp(std::string_view path, FileStamp& stamp);

class HeldDirectory {
 public:
  HeldDirectory() = default;
  ~HeldDirectory();
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  // Opens the directory `dir` (following links) and takes its stamp.
  IoStatus Open(std::string_view dir);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The directory's stamp as Open found it.
  const FileStamp& Stamp() const { return stamp_; }

  // The stamp of the entry `name` (a plain file name) of the directory,
  // following links unless `followLinks` is false. A missing entry is ok()
  // with exists false; a name that is no plain file name is refused.
  IoStatus StampOf(std::string_view name, FileStamp& stamp, bool followLinks = true) const;

 private:
  int fd_ = -1;
  FileStamp stamp_;
};

}  // namespace calvenor::platform
