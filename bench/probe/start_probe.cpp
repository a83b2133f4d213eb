// The program's start as its own main does it, ending as soon as the main
// window is shown: the benchmark of a whole start times this process from
// its creation to the moment the window is shown (bench/shownsignal.h), and
// to its end.
//
//   calvenor_start_probe <program directory> <data directory> <yyyy-mm-dd>
//
// The date fixes the clock, so that the day the office's files were made for
// is the probe's today. Exit status: 0 the main window was shown, 1 the start
// failed, 2 bad arguments, 3 another probe runs on the data directory.
// A probe still running after 60 seconds (a box waiting for an answer that
// nobody gives) is ended by the alarm signal.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/shownsignal.h"
#include "core/shared.h"
#include "core/startup.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/instance.h"
#include "platform/memory.h"
#include "screens/mainscrn.h"
#include "screens/wiring.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  platform::UseLargePagesForHeap();  // as the program's own main
  alarm(60);
  int year = 0, month = 0, day = 0;
  if (argc != 4 || std::sscanf(argv[3], "%d-%d-%d", &year, &month, &day) != 3) {
    std::fprintf(stderr, "usage: calvenor_start_probe <program dir> <data dir> <yyyy-mm-dd>\n");
    return 2;
  }
  platform::SetTestClock({year, month, day, 10, 0, 0, 0});

  int qtArgc = 1;
  platform::InitApplication(qtArgc, argv);
  // The single-start lock is taken in the data directory, so that a copy of
  // the program the developer has open does not stop the probe.
  platform::SingleInstance instance;
  if (!ClaimSingleStart(instance, argv[2])) return 3;

  StartupInput.ProgramDir = argv[1];
  StartupInput.Args = {std::string("/MD=") + argv[2]};
  WireProgram();
  CreateProgramWindows();
  platform::PumpEvents();
  const bool shown = MonthScreen != nullptr && MonthScreen->Visible() && !State.FatalStop;
  if (shown) bench::TellWindowShown();
  if (MonthScreen != nullptr) MonthScreen->Free();
  return shown ? 0 : 1;
}
