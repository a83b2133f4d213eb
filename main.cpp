// The program body: one copy per user and display; the start-up runs while
// the main window is created; then the event loop runs until the main window
// closes.

#include "core/shared.h"
#include "core/startup.h"
#include "platform/application.h"
#include "platform/instance.h"
#include "platform/memory.h"
#include "screens/mainscrn.h"
#include "screens/wiring.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  platform::UseLargePagesForHeap();
  platform::InitApplication(argc, argv);
  platform::SingleInstance instance;
  if (!ClaimSingleStart(instance)) return 0;

  for (int i = 1; i < argc; ++i) StartupInput.Args.emplace_back(argv[i]);
  WireProgram();
  CreateProgramWindows();
  if (State.FatalStop) {
    // The start could not go on and has said why: the program ends here
    // instead of waiting for the main window's first tick, which a display
    // that nobody works at (timers ticked only by hand) never gives.
    MonthScreen->Close();
    if (MonthScreen != nullptr) MonthScreen->Free();
    return 1;
  }
  const int code = platform::RunEventLoop();
  if (MonthScreen != nullptr) MonthScreen->Free();
  return code;
}
