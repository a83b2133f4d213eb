/*
 * Takes file stamps with the stat calls, by full path or by name relative to a directory
 * descriptor kept open. Both ways end in StatResult, which tells a missing file from a failure.
 * The object owns its descriptor: Open closes an earlier one first, and StampOf needs a successful
 * Open before it.
 */
#include "platform/heldir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ospath.h"

namespace calvenor::platform {

namespace {

// Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + int64_t(t.tv_nsec); }

void FromStat(const struct stat& st, FileStamp& stamp) {
  stamp.exists = true;
  stamp.is_regular = S_ISREG(st.st_mode);
  stamp.is_directory = S_ISDIR(st.st_mode);
  stamp.is_link = S_ISLNK(st.st_mode);
  stamp.links = uint64_t(st.st_nlink);
  stamp.device = uint64_t(st.st_dev);
  stamp.inode = uint64_t(st.st_ino);
  stamp.size = int64_t(st.st_size);
  stamp.mtime_ns = Nanoseconds(st.st_mtim);
  stamp.ctime_ns = Nanoseconds(st.st_ctim);
}

// A missing file (or a path through a missing folder) is no failure.
IoStatus StatResult(int result, const struct stat& st, FileStamp& stamp) {
  // Cleared first, so a reused stamp keeps nothing of an earlier file.
  stamp = FileStamp{};
  if (result != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return IoStatus::Ok();
    return IoStatus::FromErrno(err);
  }
  FromStat(st, stamp);
  return IoStatus::Ok();
}

}  // namespace

IoStatus GetFileStamp(std::string_view path, FileStamp& stamp) {
  struct stat st{};
  const int result = ::stat(OsPath::FromProgramText(path).c_str(), &st);
  return StatResult(result, st, stamp);
}

HeldDirectory::~HeldDirectory() { Close(); }

IoStatus HeldDirectory::Open(std::string_view dir) {
  Close();
  const OsPath os = OsPath::FromProgramText(dir.empty() ? "." : dir);
  int fd;
  do {
    fd = ::open(os.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoStatus::FromErrno(errno);
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno, so the cause is saved before it.
    const int err = errno;
    ::close(fd);
    return IoStatus::FromErrno(err);
  }
  // Set only after both calls succeeded: a failed Open leaves the object closed.
  fd_ = fd;
  FromStat(st, stamp_);
  return IoStatus::Ok();
}

void HeldDirectory::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stamp_ = FileStamp{};
}

IoStatus HeldDirectory::StampOf(std::string_view name, FileStamp& stamp, bool followLinks) const {
  stamp = FileStamp{};
  if (fd_ < 0) return IoStatus::Code(kIoFileNotOpen);
  // fstatat ignores fd_ for an absolute path, so the name is checked first.
  if (!IsPlainFileName(name)) return IoStatus::FromErrno(EINVAL);
  const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
  struct stat st{};
  // A plain ASCII name is its own file-system form: it needs no conversion.
  char ascii[256];
  // A name of 255 bytes still leaves room for the ending zero; a longer one is converted below.
  // Where char is signed, 0xE9 without the cast would be negative and pass as ASCII.
  if (name.size() < sizeof ascii &&
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::memcpy(ascii, name.data(), name.size());
    ascii[name.size()] = '\0';
    return StatResult(::fstatat(fd_, ascii, &st, flags), st, stamp);
  }
  const int result = ::fstatat(fd_, OsPath::FromProgramText(name).c_str(), &st, flags);
  return StatResult(result, st, stamp);
}

}  // namespace calvenor::platform
