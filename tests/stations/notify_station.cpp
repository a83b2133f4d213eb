// Another copy of the program working in the office of tests/events/office.h:
// signed in as <initials>, it makes events for the user <to>, moves them a
// day on and tags them deleted, in a seeded random order, as the editor's
// save writes them, so that <to> is told of each through the signal and
// notice files while its own copy reads them.
//
//   calvenor_notify_station <data dir> <initials> <to> <seed> <rounds>
//
// It prints one line per write:
//   sent <recnum>   the schedule record <recnum> was written for <to>
//   bad <what>      something that must never happen
// and "end" once every notice is written. Exit code 0, or 1 after a "bad"
// line, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "events/lockwait.h"
#include "events/notices.h"
#include "events/writer.h"
#include "platform/clock.h"
#include "tests/events/office.h"
#include "tests/stations/station.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  if (!test::HasArguments(argc, argv, 6, "<data dir> <initials> <to> <seed> <rounds>")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  test::SignInToOffice(argv[1], argv[2]);
  BoundedLockWaitMs = 20000;
  const std::string to = argv[3];
  std::mt19937 rng(uint32_t(std::strtoul(argv[4], nullptr, 10)));
  const int rounds = int(std::strtol(argv[5], nullptr, 10));
  const std::string sched(Paths.SchedPath.view());
  std::vector<int32_t> live;
  bool bad = false;
  for (int i = 0; i < rounds && !bad; ++i) {
    const unsigned op = live.size() < 2 ? 0 : rng() % 4;
    if (op <= 1) {
      const TEventRecord rec = test::OfficeScheduleItem(State.Today + int(rng() % 5), "N" + std::to_string(i), {to});
      if (!test::WriteNewItem(rec, false)) {
        std::printf("bad make %d\n", i);
        bad = true;
        break;
      }
      live.push_back(WriterState.CalRecNum);
      std::printf("sent %d\n", WriterState.CalRecNum);
    } else {
      const size_t k = rng() % live.size();
      const int32_t n = live[k];
      if (!test::LoadItem(sched, n, false)) {
        std::printf("bad load %d\n", n);
        bad = true;
        break;
      }
      if (op == 2) {
        Records.EventRec.BeginDate = int16_t(Records.EventRec.BeginDate + 1);
        Records.EventRec.EndDate = int16_t(Records.EventRec.EndDate + 1);
      } else {
        Records.EventRec.Deleted = 1;
        live.erase(live.begin() + long(k));
      }
      if (!test::SaveChange(false)) {
        std::printf("bad change %d\n", n);
        bad = true;
        break;
      }
      std::printf("sent %d\n", n);
    }
    std::fflush(stdout);
    platform::SleepMs(int(rng() % 15));
  }
  // Notices whose lock was busy are written before the station ends.
  while (FlushPendingNotices() != 0) platform::SleepMs(20);
  std::printf("end\n");
  std::fflush(stdout);
  return bad ? 1 : 0;
}
