// Another copy of the program running the daily backup of a data directory
// on a day, while other copies do the same (the multi-process backup tests).
// Signed in as <initials> on the network, with no main user in the office;
// <initials> "-" is a copy with nobody signed in, not on the network.
//
//   calvenor_backup_station <data dir> <initials> <today> <texts file> [<kill at>]
//
// With <kill at> n the station kills itself (SIGKILL) as its n-th backup copy
// begins, as a copy of the program ended in the middle of a backup.
//
// It prints what it did, one fact a line:
//   run <n>          the BackupRun result (0 made, 1 incomplete, 2 done today, ...)
//   copies <n>       backup copies it made
//   message <text>   a message box it showed (answered with its default)
// Exit code 0, 2 for bad arguments.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/backups.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/stations/station.h"

using namespace calvenor;

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 5, "<data dir> <initials> <today> <texts file> [<kill at>]")) return 2;
  test::StartStation();
  if (!LoadTexts(argv[4])) return 3;  // a station without its texts cannot say what it saw
  test::JoinDataDir(argv[1], argv[2]);
  if (std::string(argv[2]) == "-") {
    State.OnNetwork = false;
    State.CurrentUserInitials.clear();
  }
  InitMainConfig();
  const int today = int(std::strtol(argv[3], nullptr, 10));
  const int killAt = argc > 5 ? int(std::strtol(argv[5], nullptr, 10)) : 0;
  State.Today = today;
  platform::SetTestClock({YearOf(today), MonthOf(today), DayOf(today), 8, 0, 0, 0});
  DialogHandler = [](std::string_view text, int, std::string_view, std::string_view, std::string_view, int button) {
    std::printf("message %.*s\n", int(text.size()), text.data());
    std::fflush(stdout);
    return button;
  };

  int copies = 0;
  BackupCopyFile = [&copies, killAt](std::string_view from, std::string_view to) {
    if (++copies == killAt) std::raise(SIGKILL);
    return platform::CopyFileAtomic(from, to);
  };
  const BackupRun run = BackupAllFiles(kBackupDaily, kBackupAllKinds);
  std::printf("run %d\n", int(run));
  std::printf("copies %d\n", copies);
  return 0;
}
