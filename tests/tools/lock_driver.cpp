// Another copy of the program, as far as lock files go: takes, holds and
// releases locks on a data directory so that tests can run several copies at
// once on one machine.
//
//   calvenor_lock_driver <data dir> <initials> count <name> <counter file> <times>
//       <times> rounds of: take the lock, read the number in the counter
//       file, write it back one higher, release the lock
//   calvenor_lock_driver <data dir> <initials> hold <name> <purpose>
//       takes the lock, prints "held", and keeps it until its standard
//       input closes; then releases it
//   calvenor_lock_driver <data dir> <initials> churn <name> <journal> <times> <die at>
//       <times> rounds of: take the lock, append "E <pid>" to the journal,
//       hold it a moment, append "L <pid>", release it; in round <die at>
//       (counted from 1; 0 = never) the process kills itself with SIGKILL
//       while it holds the lock, as a copy killed mid-work would
//   calvenor_lock_driver <data dir> <initials> try <name>
//       one attempt: exit 0 when the lock was taken (and released again),
//       1 when another holds it
//
// Exit code 2 for bad arguments, 3 when a lock could not be had at all.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "core/locks.h"
#include "tests/stations/station.h"

namespace {

using namespace calvenor;

long ReadCounter(const std::string& path) {
  std::ifstream in(path);
  long value = 0;
  in >> value;
  return value;
}

int Count(std::string_view name, const std::string& counter, long times) {
  for (long i = 0; i < times; ++i) {
    Lock(name, "COUNT");
    if (LockBusy) return 3;
    const long value = ReadCounter(counter);
    std::ofstream(counter, std::ios::trunc) << value + 1 << "\n";
    Unlock(name);
  }
  return 0;
}

// One line appended in one write, so that the lines of several processes
// never mix.
void Journal(int fd, char what) {
  const std::string line = std::string(1, what) + " " + std::to_string(getpid()) + "\n";
  if (write(fd, line.data(), line.size()) != ssize_t(line.size())) std::abort();
}

// A wait that tries again at once: the copies press on the lock as hard as
// they can, so that breaks of one dead holder's lock meet.
class EagerWaitUi final : public LockWaitUi {
 public:
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {}
  char TakeAnswer() override { return 0; }
  bool QuitRequested() override { return false; }
  void Pause(int) override { sched_yield(); }
};

int Churn(std::string_view name, const std::string& journal, long times, long dieAt) {
  static EagerWaitUi eager;
  SetLockWaitUi(&eager);
  const int fd = open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return 2;
  for (long round = 1; round <= times; ++round) {
    Lock(name, "CHURN");
    if (LockBusy) return 3;
    Journal(fd, 'E');
    for (int i = 0; i < 20; ++i) sched_yield();  // hold it a moment: others try meanwhile
    if (round == dieAt) raise(SIGKILL);
    Journal(fd, 'L');
    Unlock(name);
  }
  close(fd);
  return 0;
}

int Hold(std::string_view name, std::string_view purpose) {
  Lock(name, purpose);
  if (LockBusy) return 3;
  std::cout << "held" << std::endl;
  std::string rest;
  while (std::getline(std::cin, rest)) {
  }
  Unlock(name);
  return 0;
}

int Try(std::string_view name) {
  TryLock(name, "TRY");
  if (LockBusy) return 1;
  Unlock(name);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 5, "<data dir> <initials> count|hold|churn|try <name> ...")) return 2;
  test::StartStation();
  test::JoinDataDir(argv[1], argv[2]);
  const std::string command = argv[3];
  const std::string name = argv[4];
  if (command == "count" && argc == 7) return Count(name, argv[5], std::strtol(argv[6], nullptr, 10));
  if (command == "hold" && argc == 6) return Hold(name, argv[5]);
  if (command == "churn" && argc == 8)
    return Churn(name, argv[5], std::strtol(argv[6], nullptr, 10), std::strtol(argv[7], nullptr, 10));
  if (command == "try" && argc == 5) return Try(name);
  return test::WrongArguments(argv[0]);
}
