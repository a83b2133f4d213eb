// Another copy of the program working in the office of tests/events/office.h:
// signed in as <initials>, it imports an exchange file of events (own
// layout, CSV) or appends events of its own as the editor writes them,
// while other copies do the same on the same data directory.
//
//   calvenor_import_station <data dir> <initials> import <file> [<lines per batch> [gate]]
//   calvenor_import_station <data dir> <initials> append <count> [gate]
//
// With "gate" it prints "ready" once signed in and starts when its standard
// input closes, so that a test starts several stations at one moment.
//
// It prints "stored <n> duplicates <m> rejected <k> givenup <g>" after an
// import, "appended <n>" after appending "Appended 0" .. "Appended <count-1>".
// Exit code 0, 1 when something could not be stored, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin/exchange.h"
#include "core/locks.h"
#include "events/lockwait.h"
#include "platform/files.h"
#include "tests/events/office.h"
#include "tests/stations/station.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  if (!test::HasArguments(argc, argv, 5, "<data dir> <initials> import <file> | append <count>")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  test::SignInToOffice(argv[1], argv[2]);
  BoundedLockWaitMs = 20000;
  const std::string command = argv[3];
  const bool gate = std::string(argv[argc - 1]) == "gate";
  if (gate) {
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
  }
  if (command == "import") {
    std::string text;
    if (!platform::ReadWholeFile(argv[4], text).ok()) return 1;
    TEventImportOptions opt;
    if (argc > 5 && std::string(argv[5]) != "gate") opt.BatchLines = std::atoi(argv[5]);
    const TImportTally t = ImportEventText(text, opt);
    std::printf("stored %d duplicates %d rejected %zu givenup %d\n", t.Stored, t.Duplicates, t.Rejected.size(), t.GivenUp);
    return t.GivenUp == 0 && t.Rejected.empty() ? 0 : 1;
  }
  if (command == "append") {
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      const TEventRecord rec =
          test::OfficeScheduleItem(State.Today + i % 5, "Appended " + std::to_string(i), {State.CurrentUserInitials.str()});
      if (!test::WriteNewItem(rec, false)) return 1;
    }
    std::printf("appended %d\n", count);
    return 0;
  }
  return test::WrongArguments(argv[0]);
}
