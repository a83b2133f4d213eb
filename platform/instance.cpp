/*
 * Claims the right to run through an exclusive flock on a file. LockName builds the file's name
 * from the user id and the display, Claim opens the file and tries the lock without waiting, and
 * fd_ stays open while the lock is held. Release leaves the file on disk: the lock counts, not the
 * file's presence.
 */
#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/ospath.h"
#include "platform/userdirs.h"

namespace calvenor::platform {

namespace {

std::string DisplayKey() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') return std::string("w") + wayland;
  const char* x = std::getenv("DISPLAY");
  if (x == nullptr || *x == '\0') return "console";
  std::string d = x;
  // ":0" and ":0.0" are one display; the screen number does not count.
  const size_t colon = d.rfind(':');
  if (colon != std::string::npos) {
    const size_t dot = d.find('.', colon);
    if (dot != std::string::npos) d.erase(dot);
  }
  return "x" + d;
}

}  // namespace

SingleInstance::~SingleInstance() { Release(); }

std::string SingleInstance::LockName() {
  std::string key = DisplayKey();
  for (char& c : key)
    if (!IsSafeNamePart(std::string_view(&c, 1))) c = '_';
  return "calvenor-" + std::to_string(getuid()) + "-" + key + ".lock";
}

bool SingleInstance::Claim(std::string_view dir) {
  // A lock this object already holds would block it here too, since flock treats a second open of
  // the file as another holder.
  Release();
  const std::string where = dir.empty() ? RuntimeDir() : std::string(dir);
  const OsPath path = OsPath::FromProgramText(JoinPath(where, LockName()));
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    status_ = IoStatus::FromErrno(errno);
    return true;
  }
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // close may overwrite errno, so the reason is kept first.
    const int err = errno;
    ::close(fd);
    status_ = IoStatus::FromErrno(err);
    return err != EWOULDBLOCK;
  }
  fd_ = fd;
  status_ = IoStatus::Ok();
  return true;
}

void SingleInstance::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

}  // namespace calvenor::platform
