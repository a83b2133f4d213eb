#pragma once
// Who holds a lock: the identity of this workstation (the machine) and of
// this copy of the program on it (the process). Two copies on one machine
// have different identities, and a process that has ended can be told from a
// live one, also when the system has given its number to a new process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calvenor::platform {

struct StationIdentity {
  std::string machine;      // hex digits of a hash of the machine id and host name (16; 6 in the short form)
  std::string boot;         // 8 hex digits of the boot id; empty when not known (short form)
  int64_t pid = 0;          // the process number
  uint64_t start_time = 0;  // the process's start, in clock ticks since boot; 0 when not known
};

// This process on this machine.
StationIdentity ThisStation();

// The identity of a process of this machine; nothing when there is no such
// process.
std::optional<StationIdentity> IdentityOfProcess(int64_t pid);

// The short form fits in the 15 characters of a lock line: the first 6 hex
// digits of the machine, a dot and the process number ("3fa09c.41207").
std::string ShortIdentity(const StationIdentity& id);
// The full form: machine, boot, process number and start time, separated by
// dots ("3fa09c5d11e2b7a4.9b1c2d3e.41207.1079120").
std::string FullIdentity(const StationIdentity& id);
// Reads either form (as trimmed text); false for anything else.
bool ParseIdentity(std::string_view text, StationIdentity& id);

// Same machine: the machine digits agree as far as both go (at least 6).
bool SameMachine(const StationIdentity& a, const StationIdentity& b);
// Same process: same machine and process number, and the same boot and start
// time where both are known.
bool SameProcess(const StationIdentity& a, const StationIdentity& b);

enum class Liveness {
  kAlive,    // a process of this machine that is running
  kDead,     // a process of this machine that has ended (or its number now belongs to another)
  kUnknown,  // a process of another machine: cannot be checked from here
};

// Whether the process named by `id` still runs. A short identity (without a
// start time) is checked by its number alone.
Liveness ProcessLiveness(const StationIdentity& id);

// A temporary file of this process beside `path`: the path, a dot, this
// process's short identity and "~" ("BACKUP/SCHED.BA1.3fa09c.41207~"). Two
// copies of the program never share one, and the identity tells whether the
// process that left one behind has ended.
std::string ProcessTempPath(std::string_view path);
// The identity of the process that made a temporary file named by
// ProcessTempPath (a name or a path); false for any other name.
bool ParseProcessTempName(std::string_view name, StationIdentity& id);

// The machine's host name.
std::string HostName();

}  // namespace calvenor::platform
