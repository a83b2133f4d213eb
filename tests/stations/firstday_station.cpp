// Another copy of the program starting on a new day in the office of
// tests/events/office.h: signed in as <initials>, it reads both
// configuration records and the recurring events as the start-up does and
// runs the first start of the day, while other copies start at the same
// time on the same data directory.
//
//   calvenor_firstday_station <data dir> <initials> <today> <texts file>
//
// It prints what it did, one fact a line:
//   office <0|1>      this was the office's first start today
//   copies <n>        backup copies it made
//   signedout <n>     in/out entries it marked
//   moved <n>         one-time items it carried forward
//   copied <n>        recurring occurrences it copied to today
//   fatal <0|1>       the start was ended
// Exit code 0, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/backups.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/texts.h"
#include "events/firstday.h"
#include "events/lockwait.h"
#include "events/recur.h"
#include "platform/clock.h"
#include "tests/events/office.h"
#include "tests/stations/station.h"

using namespace calvenor;

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 5, "<data dir> <initials> <today> <texts file>")) return 2;
  test::StartStation();
  if (!LoadTexts(argv[4])) return 3;  // a station without its texts cannot say what it saw
  test::EchoMessageBoxes();
  test::SignInToOffice(argv[1], argv[2]);
  const int today = int(std::strtol(argv[3], nullptr, 10));
  State.Today = today;
  platform::SetTestClock({YearOf(today), MonthOf(today), DayOf(today), 8, 0, 0, 0});

  int copies = 0;
  BackupCopyFile = [&copies](std::string_view from, std::string_view to) {
    ++copies;
    return platform::CopyFileAtomic(from, to);
  };
  ReadMainConfig("Station");
  ReadPersonalConfig();
  (void)BuildRecurTable();  // a failure is reported as the table is built
  EarlyMorningStuff();

  std::printf("office %d\n", FirstStartReport.OfficeFirstStart ? 1 : 0);
  std::printf("copies %d\n", copies);
  std::printf("signedout %d\n", FirstStartReport.SignedOut);
  std::printf("moved %d\n", CarryForwardReport.Moved);
  std::printf("copied %d\n", CarryForwardReport.Copied);
  std::printf("fatal %d\n", State.FatalStop ? 1 : 0);
  return 0;
}
