#pragma once
// One copy of the program per user and display. The first copy holds a lock
// in the user's run-time directory for as long as it runs (the system drops
// it when the process ends, however it ends); a second start finds it held
// and tells the user that the program is already running.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace calvenor::platform {

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock in `dir` (the run-time directory when empty). False only
  // when another copy holds it; when the lock cannot be made at all the
  // start goes on (true, with the reason in LastStatus).
  bool Claim(std::string_view dir = {});
  void Release();
  bool Held() const { return fd_ >= 0; }
  const IoStatus& LastStatus() const { return status_; }

  // The lock file's name for this user and the current display
  // ($WAYLAND_DISPLAY, else $DISPLAY without its screen number).
  static std::string LockName();

 private:
  int fd_ = -1;
  IoStatus status_;
};

}  // namespace calvenor::platform
