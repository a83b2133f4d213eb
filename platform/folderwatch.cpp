/*
 * Reads a folder's change events from a non-blocking inotify descriptor, so asking for changes
 * does not wait for one to happen. Start opens the descriptor, TakeChanges drains it into a sorted
 * list of names, and Stop closes it; fd_ is -1 while no watch runs. A lost watch closes itself,
 * and the caller must call Start again to get further reports.
 */
#include "platform/folderwatch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/ospath.h"

namespace calvenor::platform {

namespace {

std::atomic<bool>& WatchesOn() {
  static std::atomic<bool> on{true};
  return on;
}

// File systems of this machine's own disks and memory, where the system
// reports every change to a file. Network and user-space file systems are
// left out: changes made by other machines would go unreported there.
bool LocalFileSystem(int64_t type) {
  // Cut to 32 bits so that a type with its top bit set, such as 0x9123683E, still matches after
  // sign extension to 64 bits.
  switch (uint32_t(type)) {
    case 0xEF53u:      // ext2, ext3, ext4
    case 0x58465342u:  // xfs
    case 0x9123683Eu:  // btrfs
    case 0x01021994u:  // tmpfs
    case 0xF2F52010u:  // f2fs
    case 0x3153464Au:  // jfs
    case 0x52654973u:  // reiserfs
      return true;
    default:
      return false;
  }
}

constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_MOVED_TO;
// The kernel sends overflow, ignored and unmount events unasked, so Start requests only the two
// SELF events.
constexpr uint32_t kLostEvents = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

void SetFolderWatchesForTests(bool on) { WatchesOn().store(on); }

FolderWatch::~FolderWatch() { Stop(); }

bool FolderWatch::Start(std::string_view dir) {
  Stop();
  if (!WatchesOn().load()) return false;
  const OsPath os = OsPath::FromProgramText(dir.empty() ? "." : dir);
  struct statfs fs{};
  if (::statfs(os.c_str(), &fs) != 0 || !LocalFileSystem(int64_t(fs.f_type))) return false;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  if (::inotify_add_watch(fd, os.c_str(), kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void FolderWatch::Stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FolderWatch::TakeChanges(std::vector<std::string>& names) {
  names.clear();
  if (fd_ >= 0 && !WatchesOn().load()) Stop();
  if (fd_ < 0) return false;
  alignas(struct inotify_event) char buf[64 * 1024];
  bool lost = false;
  for (;;) {
    const ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      // EAGAIN means the queue is drained, the normal way out of the loop.
      if (errno != EAGAIN && errno != EWOULDBLOCK) lost = true;
      break;
    }
    if (got == 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= got;) {
      struct inotify_event e;
      std::memcpy(&e, buf + at, sizeof e);
      if (e.mask & kLostEvents) lost = true;
      if (e.len > 0) {
        const char* name = buf + at + sizeof e;
        // e.len counts the padding zeros too: "a.txt" may come with len 16, so strnlen finds the
        // real end while the step below skips all 16.
        names.push_back(OsPath::FromSystem(std::string(name, ::strnlen(name, e.len))).ToProgramText());
      }
      at += ssize_t(sizeof e) + ssize_t(e.len);
    }
  }
  // One save can queue several events for a name; sorting brings them together for unique.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (lost) Stop();
  return !lost;
}

}  // namespace calvenor::platform
