// Another copy of the program, as far as the schedule goes: appends events
// to SCHED.* of a data directory under the lock "SCHED", or reads the set
// while others write, so that tests can run several copies at once.
//
//   calvenor_calfiles_station <data dir> <initials> append <count> <seed> [<hold ms>]
//       appends <count> events, each with its record, key, quick record and
//       index entry, taking and releasing the lock around each one (and
//       keeping it <hold ms> longer, as a writer with more to do would);
//       after each append prints "<i> <n>": the event's number i (from 0)
//       and the record number it got. Event i carries the key
//       "<initials>-<i>".
//   calvenor_calfiles_station <data dir> <initials> read
//       reads the whole set again and again until its standard input
//       closes, checking that the record count never shrinks, that every
//       record is whole (end marker) and that every index entry already
//       written agrees with its record; then prints "ok <passes>", or
//       "bad <what>" at the first fault.
//   calvenor_calfiles_station <data dir> <initials> open
//       opens the schedule as the start does (its companions rebuilt when
//       they are short), printing "message <text>" for each message box,
//       then "opened".
//
// Exit code 0 on success, 1 for a fault found, 2 for bad arguments, 3 when
// the lock or a write failed.

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/stations/station.h"

namespace {

using namespace calvenor;

TEventRecord StationEvent(const std::string& initials, int i, std::mt19937& rng) {
  TEventRecord rec;
  ClearEventRecord(rec);
  const int begin = 7700 + int(rng() % 700);
  rec.BeginDate = int16_t(begin);
  rec.EndDate = int16_t(begin + int(rng() % 4));
  rec.EventType = 'M';
  rec.Owner = initials;
  rec.ProjectNum = initials + "-" + std::to_string(i);
  rec.Description[0] = initials + " event " + std::to_string(i);
  rec.Employees[0] = initials;
  if (rng() % 5 == 0) rec.RemindDate = int16_t(begin - 1 - int(rng() % 30));
  if (rng() % 10 == 0) {
    rec.Recurring = 1;
    rec.EndDate = int16_t(begin + 365);
    rec.WeekdayUsed[2] = 1;
    rec.WeekdayCode[2] = 0;
  }
  return rec;
}

int Append(const std::string& initials, int count, unsigned seed, int holdMs) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    Records.EventRec = StationEvent(initials, i, rng);
    Lock("SCHED", "STATION");
    if (LockBusy) return 3;
    int32_t n = 0;
    const IoStatus st = AppendCalRecord(Paths.SchedPath.view(), "STN", n);
    if (holdMs > 0) platform::SleepMs(holdMs);
    Unlock("SCHED");
    if (!st.ok()) return 3;
    std::printf("%d %d\n", i, int(n));
    std::fflush(stdout);
    // Room for the others between two takes.
    if (rng() % 4 == 0) platform::SleepMs(1);
  }
  return 0;
}

bool InputClosed() {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char c = 0;
  return read(0, &c, 1) <= 0;
}

int Read() {
  int passes = 0;
  int32_t lastCount = 0;
  std::vector<TCalIndexRecord> index;
  while (!InputClosed()) {
    CalSetReader reader;
    if (!platform::FileExists(Paths.SchedPath.view()) || !reader.Open(Paths.SchedPath.view(), "STR").ok()) {
      platform::SleepMs(1);
      continue;
    }
    std::string bad;
    int blocks = 0;
    if (!reader.IndexBlockCount(blocks).ok()) bad = "the index could not be sized";
    index.resize(size_t(blocks));
    for (int b = 0; b < blocks; ++b)
      if (!reader.ReadIndexBlock(b, index[size_t(b)]).ok()) bad = "index block " + std::to_string(b) + " unread";
    int32_t count = 0;
    const platform::IoStatus scanned = reader.ForEachRecord(0, [&](int32_t n, const TEventRecord& rec) {
      count = n + 1;
      if (!HasEndMarker(rec)) {
        bad = "record " + std::to_string(n) + " is not whole";
        return false;
      }
      if (n == 0) return true;
      const size_t b = size_t(CalIndexBlock(n)), s = size_t(CalIndexSlot(n));
      if (b < index.size() && index[b].StartDays[s] != 0 && index[b].StartDays[s] != IndexStartDay(rec)) {
        bad = "index entry " + std::to_string(n) + " disagrees with its record";
        return false;
      }
      return true;
    });
    if (bad.empty() && !scanned.ok()) bad = "the records could not be read: " + scanned.Describe();
    if (bad.empty() && count < lastCount)
      bad = "the record count went back from " + std::to_string(lastCount) + " to " + std::to_string(count);
    if (!bad.empty()) {
      std::printf("bad %s\n", bad.c_str());
      return 1;
    }
    lastCount = count;
    ++passes;
  }
  std::printf("ok %d\n", passes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 4, "<data dir> <initials> append <count> <seed> [<hold ms>] | read | open")) return 2;
  test::StartStation();
  test::EchoMessageBoxes(false);
  test::JoinDataDir(argv[1], argv[2]);
  State.Today = 7800;
  const std::string command = argv[3];
  if (command == "append" && (argc == 6 || argc == 7))
    return Append(argv[2], std::atoi(argv[4]), unsigned(std::strtoul(argv[5], nullptr, 10)),
                  argc == 7 ? std::atoi(argv[6]) : 0);
  if (command == "read" && argc == 4) return Read();
  if (command == "open" && argc == 4) {
    DialogHandler = [](std::string_view text, int, std::string_view, std::string_view, std::string_view,
                       int button) {
      std::printf("message %.*s\n", int(text.size()), text.data());
      return button;
    };
    const std::string daf = Paths.SchedPath.str();
    OpenCalendarFiles(daf.substr(0, daf.size() - 4));
    std::printf("opened\n");
    return 0;
  }
  return test::WrongArguments(argv[0]);
}
