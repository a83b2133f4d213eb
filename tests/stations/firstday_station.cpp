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

namespace {

using namespace calvenor;

class SleepingWaitUi final : public LockWaitUi {
 public:
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {}
  char TakeAnswer() override { return 0; }
  bool QuitRequested() override { return false; }
  void Pause(int milliseconds) override { platform::SleepMs(milliseconds); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <data dir> <initials> <today> <texts file>\n", argv[0]);
    return 2;
  }
  MissingTextHook = {};
  LoadTexts(argv[4]);
  DialogHandler = [](std::string_view text, int, std::string_view, std::string_view, std::string_view, int button) {
    std::fprintf(stderr, "dialog: %.*s\n", int(text.size()), text.data());
    return button;
  };
  static SleepingWaitUi ui;
  SetLockWaitUi(&ui);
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
  BuildRecurTable();
  EarlyMorningStuff();

  std::printf("office %d\n", FirstStartReport.OfficeFirstStart ? 1 : 0);
  std::printf("copies %d\n", copies);
  std::printf("signedout %d\n", FirstStartReport.SignedOut);
  std::printf("moved %d\n", CarryForwardReport.Moved);
  std::printf("copied %d\n", CarryForwardReport.Copied);
  std::printf("fatal %d\n", State.FatalStop ? 1 : 0);
  return 0;
}
