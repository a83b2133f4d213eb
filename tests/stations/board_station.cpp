// Another copy of the program working on the office board while other copies
// do the same (the multi-process board tests). Signed in as <initials> on
// the network; the office's employees come from CFGMAIN.DAF.
//
//   calvenor_board_station <data dir> <initials> <texts file> <command> <count>
//
// Commands:
//   inout <n>   n rounds of signing employees 2 to 5 out (under LOCATELK)
//               and back in (the board's sign-in)
//   poll <n>    n list builds of the in/out board as the poll makes them
//   hide <n>    hides messages 0 to n-1 for itself (a reader)
//   delete <n>  deletes messages 0 to n-1 (their sender)
//
// It prints one line at the end: "done <n>" with the number of operations
// done, and "bad <what>" for every list build that found the board wrong.
// Exit code 0, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/board.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/locks.h"
#include "core/shared.h"
#include "core/texts.h"
#include "office/boardlist.h"
#include "office/inout.h"
#include "tests/stations/station.h"

using namespace calvenor;

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 6, "<data dir> <initials> <texts file> <command> <count>")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  if (!LoadTexts(argv[3])) return 3;  // a station without its texts cannot say what it saw
  test::JoinDataDir(argv[1], argv[2]);
  ReadMainConfig("STATION");
  State.CurrentUserSlot = EmployeeSlotOf(State.CurrentUserInitials.view());
  const std::string command = argv[4];
  const int count = int(std::strtol(argv[5], nullptr, 10));
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  int done = 0;
  if (command == "inout") {
    for (int round = 0; round < count; ++round) {
      for (int slot = 2; slot <= 5; ++slot) {
        {
          ScopedLocks lock;
          if (!lock.Take(kInOutBoardLock, "STOUT")) continue;
          TBoardRecord rec;
          if (ReadBoardRecord(loc, slot, rec, "ST1") != TBoardRead::kOk) continue;
          rec.Status = 0;
          rec.Text = "Round " + std::to_string(round);
          rec.EnteredBy = State.CurrentUserInitials;
          if (!WriteBoardRecord(loc, slot, rec, -1, "ST2")) continue;
        }
        if (ToggleBoardEntry(loc, slot, true) == TBoardOpResult::kDone) ++done;
      }
    }
  } else if (command == "poll") {
    TBoardView view;
    view.InOut = true;
    view.PollReload = true;
    for (int i = 0; i < count; ++i) {
      const TBoardLists lists = FillBoardLists(view);
      if (lists.Status != TBoardListStatus::kOk) std::printf("bad status %d\n", int(lists.Status));
      else if (lists.Upper.size() != 5) std::printf("bad lines %zu\n", lists.Upper.size());
      else ++done;
    }
  } else if (command == "hide" || command == "delete") {
    for (int n = 0; n < count; ++n)
      if (ToggleBoardEntry(msg, n, false) == TBoardOpResult::kDone) ++done;
  } else {
    return test::WrongArguments(argv[0]);
  }
  std::printf("done %d\n", done);
  return 0;
}
