// Another copy of the program with its main window, on a program directory
// that is its data directory too, signed in with "/TU=<initials>" and the
// switches given; it runs its event loop until the window closes, so that a
// test can ask it to end from outside (SIGTERM, SIGHUP).
//
//   calvenor_mainwindow_station <program dir> <initials> [quit] [<switch> ...]
//
// With "quit" the application is told to quit as soon as its event loop
// runs, as the desktop does when the session ends.
//
// It prints, one fact a line:
//   ready            the main window is shown and the event loop starts
//   outmarked <n>    the close signed employee slot n out on the in/out board
//   message <text>   a message box it showed (answered with its default)
//   ended <code>     the event loop returned
// Exit code: the event loop's, 2 for bad arguments.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/clvdlg.h"
#include "core/shared.h"
#include "core/startup.h"
#include "platform/application.h"
#include "screens/mainscrn.h"
#include "tests/stations/station.h"

using namespace calvenor;

namespace {
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 3, "<program dir> <initials> [quit] [<switch> ...]")) return 2;
  platform::InitApplication(argc, argv);
  StartupInput.ProgramDir = argv[1];
  StartupInput.Args.push_back(std::string("/TU=") + argv[2]);
  int first = 3;
  const bool quit = argc > 3 && std::string_view(argv[3]) == "quit";
  if (quit) ++first;
  for (int i = first; i < argc; ++i) StartupInput.Args.emplace_back(argv[i]);
  DialogHandler = [](std::string_view text, int, std::string_view, std::string_view, std::string_view, int button) {
    Say("message " + std::string(text));
    return button;
  };
  MainWindowLinks.OutmarkOnExit = [](int slot) { Say("outmarked " + std::to_string(slot)); };
  CreateProgramWindows();
  if (State.FatalStop) Say("fatal");
  // A request that comes before the loop runs waits for it.
  Say("ready");
  if (quit) QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  const int code = platform::RunEventLoop();
  Say("ended " + std::to_string(code));
  if (MonthScreen != nullptr) MonthScreen->Free();
  return code;
}
