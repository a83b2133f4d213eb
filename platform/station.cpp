/*
 * Gives a process an identity made of machine hash, boot hash, process number and start time, and
 * tells from it whether that process still runs. ThisStation builds it from Machine() and /proc,
 * FullIdentity and ShortIdentity write it as dotted text, and ParseIdentity reads both forms back.
 * The short form also marks temporary file names. It lacks boot and start time, so the comparisons
 * treat an empty boot or a start time of 0 as unknown, not as different.
 */
#include "platform/station.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace calvenor::platform {

namespace {

// Passing an earlier result as h continues that hash, as if the texts had been joined.
uint64_t Fnv1a(std::string_view text, uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(uint64_t v, int digits) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  // The buffer always holds 16 digits and the last ones are kept, so digits must be 0 to 16:
  // 0x1234abcd with 4 gives "abcd".
  return std::string(buf + 16 - digits, size_t(digits));
}

std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// State letter and start time (field 22) of a process, from /proc/<pid>/stat.
bool ReadProcStat(int64_t pid, char& state, uint64_t& start_time) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::ifstream in(path);
  std::string text;
  if (!std::getline(in, text)) return false;
  const size_t close = text.rfind(')');  // the command name may hold blanks and parentheses
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  std::string field;
  // The text after the parenthesis starts with field 3, the state. From "7 (a b) S 1 ..." the
  // first round reads "S", and after the last round field holds number 22, the start time.
  for (int i = 3; i <= 22; ++i) {
    if (!(rest >> field)) return false;
    if (i == 3) state = field.empty() ? '?' : field[0];
  }
  try {
    start_time = std::stoull(field);
  } catch (...) {
    return false;
  }
  return true;
}

struct MachineFacts {
  std::string machine;
  std::string boot;
};

const MachineFacts& Machine() {
  // Worked out once, on first use. If the boot id cannot be read, boot stays empty.
  static const MachineFacts facts = [] {
    MachineFacts f;
    std::string id = ReadFirstLine("/etc/machine-id");
    if (id.empty()) id = ReadFirstLine("/var/lib/dbus/machine-id");
    // The host name is mixed in so that machines cloned from one image (with
    // one machine id) still differ.
    f.machine = Hex(Fnv1a(HostName(), Fnv1a("\n", Fnv1a(id))), 16);
    const std::string boot = ReadFirstLine("/proc/sys/kernel/random/boot_id");
    if (!boot.empty()) f.boot = Hex(Fnv1a(boot), 8);
    return f;
  }();
  return facts;
}

bool IsHex(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool ParseNumber(std::string_view s, uint64_t& out) {
  // Nineteen digits are at most 9999999999999999999, which still fits in 64 bits, so the loop
  // cannot overflow.
  if (s.empty() || s.size() > 19) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + uint64_t(c - '0');
  }
  return true;
}

}  // namespace

// For "data.txt", a machine hash starting with 1a2b3c and process 4711 this gives
// "data.txt.1a2b3c.4711~".
std::string ProcessTempPath(std::string_view path) {
  return std::string(path) + "." + ShortIdentity(ThisStation()) + "~";
}

bool ParseProcessTempName(std::string_view name, StationIdentity& id) {
  if (name.size() < 2 || name.back() != '~') return false;
  name.remove_suffix(1);
  // The identity is the last two dot-separated parts: machine and process.
  const size_t pidDot = name.rfind('.');
  // A dot at position 0 has no machine part before it, and pidDot - 1 below would wrap around.
  if (pidDot == std::string_view::npos || pidDot == 0) return false;
  const size_t machineDot = name.rfind('.', pidDot - 1);
  if (machineDot == std::string_view::npos) return false;
  const std::string_view identity = name.substr(machineDot + 1);
  if (identity.find('/') != std::string_view::npos) return false;
  return ParseIdentity(identity, id);
}

std::string HostName() {
  char buf[256] = {};
  // The last byte is kept out of the call and stays 0, so even a truncated name is terminated.
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::optional<StationIdentity> IdentityOfProcess(int64_t pid) {
  char state = '?';
  StationIdentity id;
  if (pid <= 0 || !ReadProcStat(pid, state, id.start_time)) return std::nullopt;
  id.machine = Machine().machine;
  id.boot = Machine().boot;
  id.pid = pid;
  return id;
}

StationIdentity ThisStation() {
  // Kept per process number, so that a forked child gets its own.
  static std::mutex mutex;
  static StationIdentity cached;
  std::lock_guard<std::mutex> lock(mutex);
  const int64_t pid = getpid();
  if (cached.pid != pid) {
    // If /proc cannot be read the start time becomes 0, and the process is then known by machine,
    // boot and number alone.
    cached = IdentityOfProcess(pid).value_or(StationIdentity{Machine().machine, Machine().boot, pid, 0});
  }
  return cached;
}

std::string ShortIdentity(const StationIdentity& id) {
  return id.machine.substr(0, 6) + "." + std::to_string(id.pid);
}

std::string FullIdentity(const StationIdentity& id) {
  return id.machine + "." + id.boot + "." + std::to_string(id.pid) + "." + std::to_string(id.start_time);
}

bool ParseIdentity(std::string_view text, StationIdentity& id) {
  std::string_view parts[4];
  int n = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    // Tested before storing, so a fifth part is refused instead of written past the array.
    if (n == 4) return false;
    parts[n++] = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  StationIdentity out;
  uint64_t pid = 0;
  if (n == 2) {
    if (parts[0].size() != 6 || !IsHex(parts[0]) || !ParseNumber(parts[1], pid)) return false;
    out.machine = std::string(parts[0]);
  } else if (n == 4) {
    // The boot part may be empty, because FullIdentity writes two dots in a row when the boot id
    // was unknown.
    if (parts[0].size() != 16 || !IsHex(parts[0]) || parts[1].size() > 8 || (!parts[1].empty() && !IsHex(parts[1])) ||
        !ParseNumber(parts[2], pid) || !ParseNumber(parts[3], out.start_time))
      return false;
    out.machine = std::string(parts[0]);
    out.boot = std::string(parts[1]);
  } else {
    return false;
  }
  if (pid == 0 || pid > uint64_t(INT32_MAX)) return false;
  out.pid = int64_t(pid);
  // Assigned only after every check, so a failed parse leaves the caller's id untouched.
  id = out;
  return true;
}

bool SameMachine(const StationIdentity& a, const StationIdentity& b) {
  // Compares over the shorter text, so a six-digit short form fits the sixteen-digit hash it was
  // cut from. The minimum of 6 keeps an empty machine from matching everything.
  const size_t n = std::min(a.machine.size(), b.machine.size());
  return n >= 6 && a.machine.compare(0, n, b.machine, 0, n) == 0;
}

bool SameProcess(const StationIdentity& a, const StationIdentity& b) {
  if (!SameMachine(a, b) || a.pid != b.pid) return false;
  if (!a.boot.empty() && !b.boot.empty() && a.boot != b.boot) return false;
  return a.start_time == 0 || b.start_time == 0 || a.start_time == b.start_time;
}

Liveness ProcessLiveness(const StationIdentity& id) {
  const StationIdentity self = ThisStation();
  if (!SameMachine(id, self)) return Liveness::kUnknown;
  // The machine has been restarted since: every process of before is gone.
  if (!id.boot.empty() && !self.boot.empty() && id.boot != self.boot) return Liveness::kDead;
  // kill takes 0 and negative numbers as process groups, and a larger number would not survive the
  // cast to pid_t.
  if (id.pid <= 0 || id.pid > INT32_MAX) return Liveness::kDead;
  // Signal 0 sends nothing and only tests. Just ESRCH proves the process gone; a refusal for lack
  // of permission means it exists.
  if (::kill(pid_t(id.pid), 0) != 0 && errno == ESRCH) return Liveness::kDead;
  // The process exists (or belongs to another user); make sure it is the one
  // meant and not a new process that got the same number, nor an ended one
  // that nobody has reaped yet.
  char state = '?';
  uint64_t start = 0;
  if (!ReadProcStat(id.pid, state, start)) return Liveness::kAlive;  // /proc hidden: trust the signal test
  if (state == 'Z' || state == 'X') return Liveness::kDead;
  // If the identity says 4711 started at 5000 and the present 4711 started at 9000, the number has
  // been reused and the process meant is gone.
  if (id.start_time != 0 && start != id.start_time) return Liveness::kDead;
  return Liveness::kAlive;
}

}  // namespace calvenor::platform
