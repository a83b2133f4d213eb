// Another copy of the program working in the office of tests/events/office.h:
// signed in as <initials>, it makes one schedule event as the editor's save
// writes it (its people told through their signal files), so that the copy
// of one of them shows it in its day list after its next tick.
//
//   calvenor_dayevent_station <data dir> <initials> <tag> <kind> <first day> <last day> [<people>...]
//
// <kind> is "once" (one event from <first day> to <last day>, day numbers)
// or "weekly" (a series on the weekday of <first day>, every week up to
// <last day>); no people means everybody. It prints
//   made <recnum>   the event was written as schedule record <recnum>
//   bad <what>      the write failed
// Exit code 0, 1 after a "bad" line, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dates.h"
#include "events/lockwait.h"
#include "events/notices.h"
#include "events/writer.h"
#include "tests/events/office.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/stations/station.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  if (!test::HasArguments(argc, argv, 7, "<data dir> <initials> <tag> <kind> <first day> <last day> [<people>...]"))
    return 2;
  const std::string kind = argv[4];
  if (kind != "once" && kind != "weekly") return test::WrongArguments(argv[0]);
  test::StartStation();
  test::EchoMessageBoxes();
  test::SignInToOffice(argv[1], argv[2]);
  BoundedLockWaitMs = 20000;
  const int first = int(std::strtol(argv[5], nullptr, 10));
  const int last = int(std::strtol(argv[6], nullptr, 10));
  std::vector<std::string> people;
  for (int i = 7; i < argc; ++i) people.emplace_back(argv[i]);
  TEventRecord rec = test::OfficeScheduleItem(first, argv[3], people);
  rec.EndDate = int16_t(last);
  if (kind == "weekly") {
    rec.Recurring = 1;
    rec.DaysInEvent = 1;
    test::UseWeekday(rec, DayOfWeek7(first), 0);
  }
  if (!test::WriteNewItem(rec, false)) {
    std::printf("bad write\n");
    return 1;
  }
  // A notice whose lock was busy is written before the station ends.
  while (FlushPendingNotices() != 0) platform::SleepMs(20);
  std::printf("made %d\n", WriterState.CalRecNum);
  std::fflush(stdout);
  return 0;
}
