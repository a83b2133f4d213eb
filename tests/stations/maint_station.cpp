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
//   omitsched <day>   one omit of the schedule with the cut-off day <day>
//   rebuildsched <n>  one rebuild of the schedule (n unused)
//   archive <day>     one archive with the cut-off day <day>
//   restore <gen>     one restore of backup generation <gen> by the main user
//                     (its questions answered Yes)
//
// Options after the count:
//   kill=<op>:<k>  the station kills itself with SIGKILL right before its
//                  k-th file operation of the kind <op> (open, read, write,
//                  resize, flush, close, rename, link, delete, or any)
//   kill=work:<k>  the same before the k-th file operation counted from the
//                  first one on a staging or journal file (a name ending in
//                  "~", lock files' own aside, or ".JNL"): the command's
//                  work is under way then
//   count          counts the file operations: the last line printed is
//                  "ops <n> work <s>", n operations in all and s the number
//                  of the first on a staging or journal file (0: none)
//   noflush        nothing is flushed to the disk (a killed process loses
//                  nothing the system holds for it)
//
// It prints one line at the end: "done <n>" with the number of operations
// done. Exit code 0, 2 for bad arguments.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "admin/filemnt.h"
#include "core/board.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/calfiles.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/rebuild.h"
#include "core/shared.h"
#include "core/texts.h"
#include "office/boardlist.h"
#include "office/inout.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/stations/station.h"

using namespace calvenor;

namespace {

int killCount = 0;
int opCount = 0;   // file operations so far
int workFrom = 0;  // the number of the first on a staging or journal file, 0 = none yet
bool counting = false;  // "count": the operations are printed at the end

// A staging file, a temporary file of a whole-file write (but not of a lock
// file) or a journal: the command's work has begun.
bool WorkFile(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.ends_with(".JNL") || name.ends_with(".jnl")) return true;
  return name.ends_with('~') && name.find(".LOK") == std::string_view::npos;
}

// Counts an operation on `path`; the number of it counted from the first
// on a work file (0 before that).
int CountOperation(std::string_view path) {
  ++opCount;
  if (workFrom == 0 && WorkFile(path)) workFrom = opCount;
  return workFrom == 0 ? 0 : opCount - workFrom + 1;
}

int32_t TodayFromClock() {
  const platform::LocalDateTime now = platform::Now();
  return DayNumberOfDate(now.year, now.month, now.day);
}

// The kind of a file operation by its name in the "kill=" option; -1 any.
bool OpByName(std::string_view name, int& op) {
  static constexpr const char* kNames[] = {"open", "read", "write", "resize", "flush", "close", "rename", "link", "delete"};
  if (name == "any") {
    op = -1;
    return true;
  }
  for (int i = 0; i < int(std::size(kNames)); ++i)
    if (name == kNames[i]) {
      op = i;
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 6, "<data dir> <initials> <texts file> <command> <count> [options]")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  if (!LoadTexts(argv[3])) return 3;
  test::JoinDataDir(argv[1], argv[2]);
  const std::string command = argv[4];
  const int count = int(std::strtol(argv[5], nullptr, 10));
  for (int i = 6; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "noflush") {
      platform::SetFlushToDiskForTests(false);
    } else if (option == "count") {
      counting = true;
      platform::SetFileFaultHook([](platform::FileOp, std::string_view path) {
        (void)CountOperation(path);
        return 0;
      });
    } else if (option.rfind("kill=work:", 0) == 0) {
      const int k = int(std::strtol(option.c_str() + 10, nullptr, 10));
      platform::SetFileFaultHook([k](platform::FileOp, std::string_view path) {
        if (CountOperation(path) == k) std::raise(SIGKILL);
        return 0;
      });
    } else if (option.rfind("kill=", 0) == 0 && option.find(':') != std::string::npos) {
      const size_t colon = option.find(':');
      int op = 0;
      if (!OpByName(std::string_view(option).substr(5, colon - 5), op)) return test::WrongArguments(argv[0]);
      const int k = int(std::strtol(option.c_str() + colon + 1, nullptr, 10));
      platform::SetFileFaultHook([op, k](platform::FileOp what, std::string_view) {
        if ((op < 0 || int(what) == op) && ++killCount == k) std::raise(SIGKILL);
        return 0;
      });
    } else {
      return test::WrongArguments(argv[0]);
    }
  }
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
  } else if (command == "omitsched" || command == "rebuildsched" || command == "archive") {
    // As the maintenance dialog runs them: under the locks it holds.
    ReadMainConfig("STATION");
    State.Today = TodayFromClock();
    State.SelectedDay = State.Today;
    SetLogFileNames(State.SelectedDay);
    ScopedLocks locks;
    bool held = true;
    for (const char* name : {"SCHED", "LOG", "PROJ", "MEMOLK", "LOCATELK"}) held = held && locks.Take(name, "MSDC !!");
    TMaintRun run;
    if (held && command == "omitsched" && OmitEventFile(Paths.SchedPath.view(), count, run)) ++done;
    if (held && command == "rebuildsched") {
      const TRebuildResult r = RebuildEventFile(Paths.SchedPath.view(), run).Result;
      if (r == TRebuildResult::kWhole || r == TRebuildResult::kRepaired) ++done;
    }
    if (held && command == "archive" && ArchiveOldEvents(count, run)) ++done;
  } else if (command == "restore") {
    ReadMainConfig("STATION");
    State.Today = TodayFromClock();
    State.SelectedDay = State.Today;
    SetLogFileNames(State.SelectedDay);
    // Both questions answered Yes.
    DialogHandler = [](std::string_view text, int, std::string_view, std::string_view, std::string_view, int) {
      std::fprintf(stderr, "message box: %.*s\n", int(text.size()), text.data());
      return 1;
    };
    if (RestoreFromBackup(count)) ++done;
  } else {
    return test::WrongArguments(argv[0]);
  }
  std::printf("done %d\n", done);
  if (counting) std::printf("ops %d work %d\n", opCount, workFrom);
  return 0;
}
