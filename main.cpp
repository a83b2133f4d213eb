// The program body: one copy per user and display; the start-up runs while
// the main window is created; then the event loop runs until the main window
// closes.

#include "core/startup.h"
#include "platform/application.h"
#include "platform/instance.h"
#include "screens/mainscrn.h"
#include "screens/wiring.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  platform::InitApplication(argc, argv);
  platform::SingleInstance instance;
  if (!ClaimSingleStart(instance)) return 0;

  for (int i = 1; i < argc; ++i) StartupInput.Args.emplace_back(argv[i]);
  WireProgram();
  CreateProgramWindows();
  const int code = platform::RunEventLoop();
  if (MonthScreen != nullptr) MonthScreen->Free();
  return code;
}
