#pragma once
// The user side of a lock wait in tests. Header only: for the test
// executables that link core/.

#include <string>
#include <string_view>

#include "core/locks.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/station.h"

namespace calvenor::test {

// A lock wait whose user gives up at once (Esc); its pauses move the test
// clock.
class GiveUpWaitUi : public LockWaitUi {
 public:
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {}
  char TakeAnswer() override { return kEscKey; }
  bool QuitRequested() override { return false; }
  void Pause(int milliseconds) override { platform::AdvanceTestClock(milliseconds); }
};

// The line of a lock file that a user of another workstation holds (a
// process of another machine, whose life this station cannot look at).
inline std::string OtherStationLockLine(std::string_view initials, std::string_view purpose) {
  platform::StationIdentity holder;
  (void)platform::ParseIdentity("0123456789abcdef.01234567.4242.99", holder);
  if (platform::SameMachine(holder, platform::ThisStation())) holder.machine = "fedcba9876543210";
  return PadStr(initials, 3) + " " + PadStr(purpose, 15) + " " + PadStr(platform::ShortIdentity(holder), 15) + " " +
         platform::FullIdentity(holder) + "\n";
}

}  // namespace calvenor::test
