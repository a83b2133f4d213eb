/*
 * Finds serial devices under /dev and does timed input and output on one of them through a
 * non-blocking descriptor. Open sets fd_, which the other operations need and without which they
 * return kIoFileNotOpen; Configure comes next when line settings matter. Since reads and writes
 * return at once, the waiting is done in loops that measure against MonotonicMs and sleep in poll
 * between attempts. ProbeModemPort runs open, status read and close in one call.
 */
#include "platform/serial.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/ospath.h"

namespace calvenor::platform {

namespace {

// A number after `prefix` in a device name ("ttyUSB12" -> 12), or -1.
int DeviceNumber(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return -1;
  int n = 0;
  for (char c : name.substr(prefix.size())) {
    // The limit is tested before the multiplication, so n never exceeds 100000 * 10 + 9 and cannot
    // overflow an int.
    if (c < '0' || c > '9' || n > 100000) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A built-in port without a serial chip reports the type 0.
bool BuiltInPortPresent(const std::string& name) {
  std::ifstream in("/sys/class/tty/" + name + "/type");
  int type = -1;
  if (!(in >> type)) return true;  // cannot tell: offer it
  return type != 0;
}

// Milliseconds left of a wait that began at `start`.
int Remaining(int64_t start, int timeout_ms) {
  const int64_t left = start + timeout_ms - MonotonicMs();
  // Never negative, because poll takes a negative timeout as "wait for ever". The callers read 0
  // as "time is up".
  return left > 0 ? int(left) : 0;
}

// B0 marks a rate that is not supported. As a termios speed it means "hang up", so Configure must
// reject it before it reaches the driver.
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

}  // namespace

std::vector<std::string> ListModemPorts() {
  struct Found {
    int kind;
    int number;
    std::string name;
  };
  std::vector<Found> found;
  const std::string_view kinds[] = {"ttyACM", "ttyUSB", "ttyS"};
  if (DIR* d = ::opendir("/dev")) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      for (int k = 0; k < 3; ++k) {
        const int n = DeviceNumber(name, kinds[k]);
        // The index into kinds is also the sort rank. Only the built-in ports (k == 2) need the
        // chip check, since their device nodes can exist without hardware.
        if (n >= 0 && (k < 2 || BuiltInPortPresent(name))) found.push_back({k, n, name});
      }
    }
    ::closedir(d);
  }
  // readdir gives no useful order. Comparing numbers instead of names puts ttyUSB2 before
  // ttyUSB10.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.kind != b.kind ? a.kind < b.kind : a.number < b.number; });
  std::vector<std::string> out;
  for (const Found& f : found) out.push_back("/dev/" + f.name);
  return out;
}

std::string ModemPortPath(int number) {
  // The list is made afresh on each call, so the same number can mean another device after one has
  // been plugged in or removed.
  const std::vector<std::string> ports = ListModemPorts();
  if (number < 1 || size_t(number) > ports.size()) return {};
  return ports[size_t(number) - 1];
}

IoStatus SerialPort::Open(std::string_view path, int timeout_ms, bool for_writing) {
  // Gives up a port still held from an earlier Open, so a failed Open leaves the object closed.
  Close(0);
  if (path.empty()) return IoStatus::Code(kIoFileNotAssigned);
  // A device driver may still sleep in open; the open runs on a helper thread
  // so that the caller waits at most timeout_ms. A late open is closed by the
  // helper itself.
  struct Pending {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
    int fd = -1;
    int err = 0;
  };
  // Shared by the caller and the helper thread, so the state lives until the later of the two has
  // finished with it.
  auto pending = std::make_shared<Pending>();
  const OsPath os_path = OsPath::FromProgramText(path);
  // O_NONBLOCK stays set after the open, and the loops in Write and ReadUntil depend on it: a
  // blocking call would ignore their time limits.
  const int flags = (for_writing ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  // Everything is captured by value, because a late open may finish after the caller's stack frame
  // is gone.
  auto open_port = [pending, os_path, flags] {
    int fd;
    do {
      fd = ::open(os_path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    const int err = fd < 0 ? errno : 0;
    std::lock_guard<std::mutex> lock(pending->mutex);
    // Both flags change only under the mutex, so exactly one side ends up owning the descriptor:
    // the helper if the caller has given up, otherwise the caller.
    if (pending->abandoned) {
      if (fd >= 0) ::close(fd);
      return;
    }
    pending->fd = fd;
    pending->err = err;
    pending->done = true;
    pending->cv.notify_all();
  };
  try {
    std::thread(open_port).detach();
  } catch (const std::system_error&) {
    open_port();  // no thread to be had: open here (still without blocking flags)
  }
  int fd = -1, err = 0;
  {
    std::unique_lock<std::mutex> lock(pending->mutex);
    // If the open ran on this thread, done is already true and the wait ends at once. After a
    // timeout the lock is held again, so the helper cannot publish a descriptor between the last
    // test of done and the setting of abandoned.
    if (!pending->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return pending->done; })) {
      pending->abandoned = true;
      return {kIoDeviceNotReady, ETIMEDOUT};
    }
    fd = pending->fd;
    err = pending->err;
  }
  if (fd < 0) return IoStatus::FromErrno(err);
  // Until the last check has passed the descriptor is only local: each failure closes it, and fd_
  // is set at the very end.
  if (!::isatty(fd)) {
    ::close(fd);
    return IoStatus::FromErrno(ENOTTY);
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    const int e = errno;
    ::close(fd);
    return IoStatus::FromErrno(e);
  }
  fd_ = fd;
  return IoStatus::Ok();
}

IoStatus SerialPort::Configure(const SerialSettings& s) {
  if (fd_ < 0) return IoStatus::Code(kIoFileNotOpen);
  const speed_t speed = SpeedOf(s.baud);
  if (speed == B0 || s.data_bits < 5 || s.data_bits > 8 || (s.stop_bits != 1 && s.stop_bits != 2) ||
      (s.parity != 'N' && s.parity != 'E' && s.parity != 'O'))
    return IoStatus::FromErrno(EINVAL);
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return IoStatus::FromErrno(errno);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  // The fields are OR-ed in below, so the bits of the previous settings have to go first.
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // Seven data bits, even parity and two stop bits give sizes[2] = CS7 with PARENB and CSTOPB.
  // CLOCAL makes the driver ignore the carrier line, and CREAD switches the receiver on.
  t.c_cflag |= sizes[s.data_bits - 5] | CLOCAL | CREAD;
  if (s.parity != 'N') t.c_cflag |= PARENB | (s.parity == 'O' ? PARODD : 0);
  if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (s.rts_cts) t.c_cflag |= CRTSCTS;
  // With both at 0 a read returns at once even when nothing has arrived. ReadUntil treats a result
  // of 0 and EAGAIN alike as "nothing yet".
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return IoStatus::FromErrno(errno);
  return IoStatus::Ok();
}

IoStatus SerialPort::Write(std::string_view data, int timeout_ms) {
  if (fd_ < 0) return IoStatus::Code(kIoFileNotOpen);
  const int64_t start = MonotonicMs();
  size_t done = 0;
  while (done < data.size()) {
    // The port may take only a part: of 10 bytes it accepts 6, done becomes 6 and the next round
    // offers the other 4. After a timeout the part already accepted is not taken back.
    const ssize_t w = ::write(fd_, data.data() + done, data.size() - done);
    if (w > 0) {
      done += size_t(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return IoStatus::FromErrno(errno, IoDirection::kWrite);
    const int left = Remaining(start, timeout_ms);
    if (left == 0) return {kIoDeviceWriteFault, ETIMEDOUT};
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return IoStatus::Ok();
}

IoStatus SerialPort::WaitSent(int timeout_ms) {
  if (fd_ < 0) return IoStatus::Code(kIoFileNotOpen);
  const int64_t start = MonotonicMs();
  // poll can report room in the output queue but not that it is empty, so the queue length is
  // asked for again after sleeps of at most 10 ms.
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return IoStatus::FromErrno(errno, IoDirection::kWrite);
    if (queued <= 0) return IoStatus::Ok();
    const int left = Remaining(start, timeout_ms);
    if (left == 0) return {kIoDeviceWriteFault, ETIMEDOUT};
    ::poll(nullptr, 0, std::min(left, 10));
  }
}

IoStatus SerialPort::ReadUntil(std::string& out, int timeout_ms, bool (*done)(std::string_view received)) {
  if (fd_ < 0) return IoStatus::Code(kIoFileNotOpen);
  const int64_t start = MonotonicMs();
  for (;;) {
    // The test sees all of out, including text the caller left in it, and comes before the first
    // read. With a null done the loop collects input until time runs out, so it ends with the
    // timeout status while out holds what came.
    if (done != nullptr && done(out)) return IoStatus::Ok();
    char buf[128];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return IoStatus::FromErrno(errno, IoDirection::kRead);
    const int left = Remaining(start, timeout_ms);
    if (left == 0) return {kIoDeviceNotReady, ETIMEDOUT};
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, std::min(left, 50));
  }
}

IoStatus SerialPort::ModemStatus(int& lines) {
  // Cleared first, so a failed call leaves 0 and not old bits. CTS and carrier together give 1 | 4
  // = 5.
  lines = 0;
  if (fd_ < 0) return IoStatus::Code(kIoFileNotOpen);
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) return IoStatus::FromErrno(errno, IoDirection::kRead);
  if (bits & TIOCM_CTS) lines |= kModemCts;
  if (bits & TIOCM_DSR) lines |= kModemDsr;
  if (bits & TIOCM_CAR) lines |= kModemDcd;
  if (bits & TIOCM_RNG) lines |= kModemRing;
  return IoStatus::Ok();
}

void SerialPort::Close(int drain_timeout_ms) {
  if (fd_ < 0) return;
  // Close(0) skips the wait, so sent is false and unsent output is dropped along with unread
  // input.
  const bool sent = drain_timeout_ms > 0 && WaitSent(drain_timeout_ms).ok();
  // Dropping what is still queued keeps close from waiting for it (the
  // system would otherwise wait up to half a minute for a stalled line).
  // Once everything has left there is nothing to drop; on a
  // pseudo-terminal a flush would even take back what the other side has
  // not read yet.
  if (!sent) ::tcflush(fd_, TCIOFLUSH);
  ::close(fd_);
  fd_ = -1;
}

// The status tells the two kinds of false apart: an error means the port could not be opened or
// read, while Ok means it works but clear-to-send is off.
bool ProbeModemPort(std::string_view path, int timeout_ms, IoStatus* status) {
  SerialPort port;
  IoStatus s = port.Open(path, timeout_ms, false);
  int lines = 0;
  if (s.ok()) s = port.ModemStatus(lines);
  port.Close(0);
  if (status != nullptr) *status = s;
  return s.ok() && (lines & kModemCts) != 0;
}

}  // namespace calvenor::platform
