// Another copy of the program compacting the office's files while other
// copies work in them (the multi-process file maintenance tests).
//
//   calvenor_maint_station <data dir> <initials> <texts file> <command> <count>
//
// Commands:
//   omit <n>     n runs of the omit of cards, messages and accounts
//   delete <n>   the sender deletes the messages "m0", "m2", ... "m<2n-2>",
//                each found by its subject under the board's lock
//   reindex <n>  n reindex runs, each under the locks the maintenance
//                dialog holds (SCHED, LOG, PROJ, MEMOLK, LOCATELK)
//   workclock <n> n presses of the work clock button on 10 March 2005
//                (its questions answered Yes)
//
// It prints one line at the end: "done <n>" with the number of operations
// done. Exit code 0, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin/filemnt.h"
#include "core/board.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/texts.h"
#include "office/boardlist.h"
#include "office/inout.h"
#include "tests/stations/station.h"

using namespace calvenor;

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 6, "<data dir> <initials> <texts file> <command> <count>")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  if (!LoadTexts(argv[3])) return 3;
  test::JoinDataDir(argv[1], argv[2]);
  const std::string command = argv[4];
  const int count = int(std::strtol(argv[5], nullptr, 10));
  int done = 0;
  if (command == "omit") {
    for (int i = 0; i < count; ++i)
      if (OmitCardsAndMessages(TMaintRun{})) ++done;
  } else if (command == "delete") {
    const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
    for (int i = 0; i < count; ++i) {
      const std::string subject = "m" + std::to_string(2 * i);
      ScopedLocks lock;
      if (!lock.Take(kMessageBoardLock, "STDEL")) continue;
      for (int32_t n = 0; n < BoardRecordCount(msg); ++n) {
        TBoardRecord rec;
        if (ReadBoardRecord(msg, n, rec, "ST1") != TBoardRead::kOk || rec.Text.str() != subject) continue;
        rec.Status = 1;
        if (WriteBoardRecord(msg, n, rec, -1, "ST2")) ++done;
        break;
      }
    }
  } else if (command == "reindex") {
    for (int i = 0; i < count; ++i) {
      ScopedLocks locks;
      bool held = true;
      for (const char* name : {"SCHED", "LOG", "PROJ", "MEMOLK", "LOCATELK"}) held = held && locks.Take(name, "MSDC !!");
      if (!held) continue;
      RunReindex(TMaintRun{});
      ++done;
    }
  } else if (command == "workclock") {
    ReadMainConfig("STATION");
    State.CurrentUserSlot = EmployeeSlotOf(State.CurrentUserInitials.view());
    State.Today = DayNumberOfDate(2005, 3, 10);
    State.SelectedDay = State.Today;
    for (int i = 0; i < count; ++i)
      if (WorkClockBtnClick() == TBoardOpResult::kDone) ++done;
  } else {
    return test::WrongArguments(argv[0]);
  }
  std::printf("done %d\n", done);
  return 0;
}
