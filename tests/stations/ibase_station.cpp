// Another copy of the program deleting the tagged records of a text
// database, while a test's editor has a record of it open, or stopped dead at
// one step of the work (the multi-process text database tests).
//
//   calvenor_ibase_station <data dir> <initials> <texts file> compact <database> <step>
//
// With step 0 the deletion runs to its end and prints "done <kept>
// <dropped>"; with step 1 to 7 the process kills itself when the deletion
// reaches that step (after printing "stopped <step>"), as a copy that
// crashes or is killed there. Exit code 0, 1 when the deletion failed, 2 for bad arguments, 3 without
// its texts.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/shared.h"
#include "core/texts.h"
#include "office/ibcompact.h"
#include "tests/stations/station.h"

using namespace calvenor;

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 7, "<data dir> <initials> <texts file> compact <database> <step>")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  if (!LoadTexts(argv[3])) return 3;  // a station without its texts cannot say what it saw
  test::JoinDataDir(argv[1], argv[2]);
  const std::string command = argv[4];
  const std::string database = argv[5];
  const int stopAt = int(std::strtol(argv[6], nullptr, 10));
  if (command != "compact") return test::WrongArguments(argv[0]);
  InfobaseCompactionStep = [stopAt](int step) {
    if (step != stopAt) return;
    std::printf("stopped %d\n", step);
    std::fflush(stdout);
    std::raise(SIGKILL);
  };
  const TCompactResult r = CompactInfobase(database, {Paths.DataDir.str(), Paths.NoteDir.str()});
  if (r.Outcome != TCompactOutcome::kDone) {
    std::printf("failed %d %s\n", int(r.Outcome), r.Status.Describe().c_str());
    return 1;
  }
  std::printf("done %d %d\n", r.Kept, r.Dropped);
  return 0;
}
