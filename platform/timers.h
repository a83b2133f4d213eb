#pragma once
// Timers. A timer fires OnTimer every Interval milliseconds while Enabled,
// also while a modal form or message box is open. Under test (the offscreen
// platform) timers fire only when the test ticks them: TickTimers advances
// the timers' time (and the test clock, when set) and fires each enabled
// timer as often as its interval elapsed, in the order they come due.

#include <cstdint>
#include <memory>

#include "platform/classes.h"

namespace calvenor::platform {

void TickTimers(int64_t milliseconds);
void SetManualTimers(bool manual);

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Fires OnTimer now, as when the interval has elapsed.
  void Tick();
  TNotifyEvent OnTimer;

  struct Impl;

 private:
  friend void TickTimers(int64_t milliseconds);
  friend void SetManualTimers(bool manual);
  void Restart();
  std::unique_ptr<Impl> impl_;
  int interval_ = 1000;
  bool enabled_ = true;
};

// Whether timers wait for TickTimers (the default under test) or run on
// their own.
bool ManualTimers();
void SetManualTimers(bool manual);
void TickTimers(int64_t milliseconds);

}  // namespace calvenor::platform
