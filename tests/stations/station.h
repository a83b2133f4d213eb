#pragma once
// What every station program (tests/stations, tests/tools) does at its start:
// another copy of the program that nobody sits at. Header only: each station
// is one source file linked with the libraries it drives.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"

namespace calvenor::test {

// Nobody to ask: the lock waits only sleep.
class SleepingWaitUi final : public LockWaitUi {
 public:
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {}
  char TakeAnswer() override { return 0; }
  bool QuitRequested() override { return false; }
  void Pause(int milliseconds) override { platform::SleepMs(milliseconds); }
};

// True when the station got at least `least` arguments (the program's name
// counted); otherwise prints "usage: <program> <usage>" and the station ends
// with exit code 2.
inline bool HasArguments(int argc, char** argv, int least, const char* usage) {
  if (argc >= least) return true;
  std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
  return false;
}

// The end of a station whose command or arguments were not understood.
inline int WrongArguments(const char* program) {
  std::fprintf(stderr, "%s: unknown command or wrong arguments\n", program);
  return 2;
}

// A missing text is not reported, and the lock waits only sleep.
inline void StartStation() {
  MissingTextHook = {};
  static SleepingWaitUi ui;
  SetLockWaitUi(&ui);
}

// What a message box would show goes to standard error; the box is answered
// with its default button, or with 0 (no button) when `defaultButton` is
// false.
inline void EchoMessageBoxes(bool defaultButton = true) {
  DialogHandler = [defaultButton](std::string_view text, int, std::string_view, std::string_view, std::string_view,
                                  int button) {
    std::fprintf(stderr, "message box: %.*s\n", int(text.size()), text.data());
    return defaultButton ? button : 0;
  };
}

// This process as the station `initials` on the shared data directory
// `dataDir`: the data file names set from it, on the network.
inline void JoinDataDir(const std::string& dataDir, const std::string& initials) {
  Paths.DataDir = dataDir;
  if (!SetDataDirPaths()) std::exit(2);  // a directory the system cannot take
  State.OnNetwork = true;
  State.CurrentUserInitials = initials;
}

}  // namespace calvenor::test
