#pragma once
// The user side of a lock wait in tests. Header only: for the test
// executables that link core/.

#include <string_view>

#include "core/locks.h"
#include "platform/clock.h"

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

}  // namespace calvenor::test
