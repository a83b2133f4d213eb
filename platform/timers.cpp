/*
 * Drives timers from one of two time sources: a QTimer for each, or a manual time that moves only
 * in TickTimers. Timers join a shared list when constructed and leave it when destroyed, so a
 * change of mode can restart them all. Restart applies a new interval, enabled state or mode.
 */
#include "platform/timers.h"

#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace calvenor::platform {

struct TTimer::Impl {
  std::unique_ptr<QTimer> timer;
  int64_t due = 0;  // manual time at which it fires next
};

namespace {

std::vector<TTimer*> g_timers;
int g_manual = -1;  // -1: follow the platform
int64_t g_now = 0;  // manual time

}  // namespace

bool ManualTimers() {
  if (g_manual >= 0) return g_manual == 1;
  return QGuiApplication::instance() != nullptr && QGuiApplication::platformName() == QLatin1String("offscreen");
}

void SetManualTimers(bool manual) {
  g_manual = manual ? 1 : 0;
  for (TTimer* t : g_timers) t->Restart();
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
  g_timers.push_back(this);
  Restart();
}

TTimer::~TTimer() { g_timers.erase(std::remove(g_timers.begin(), g_timers.end(), this), g_timers.end()); }

void TTimer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = std::max(0, ms);
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void TTimer::Restart() {
  // Each restart begins a full interval; the manual due time is kept up even while a QTimer does
  // the firing.
  impl_->due = g_now + interval_;
  if (ManualTimers() || !enabled_ || interval_ <= 0) {
    if (impl_->timer) impl_->timer->stop();
    return;
  }
  if (!impl_->timer) {
    impl_->timer = std::make_unique<QTimer>();
    QObject::connect(impl_->timer.get(), &QTimer::timeout, impl_->timer.get(), [this] { Tick(); });
  }
  impl_->timer->start(interval_);
}

void TTimer::Tick() {
  if (OnTimer) OnTimer(this);
}

void TickTimers(int64_t milliseconds) {
  const int64_t end = g_now + std::max<int64_t>(0, milliseconds);
  for (;;) {
    // The enabled timer that comes due first (handlers may change the list).
    TTimer* next = nullptr;
    for (TTimer* t : g_timers) {
      // A timer due exactly at `end` still fires: with interval 1000 at time 0, 2500 ms fire it at
      // 1000 and 2000 and leave it due at 3000.
      if (!t->enabled_ || t->interval_ <= 0 || t->impl_->due > end) continue;
      if (next == nullptr || t->impl_->due < next->impl_->due) next = t;
    }
    if (next == nullptr) break;
    const int64_t due = next->impl_->due;
    if (TestClockSet() && due > g_now) AdvanceTestClock(due - g_now);
    g_now = std::max(g_now, due);
    // Set before the handler runs, so a restart made in the handler is not overwritten.
    next->impl_->due = due + next->interval_;
    next->Tick();
  }
  if (TestClockSet() && end > g_now) AdvanceTestClock(end - g_now);
  g_now = end;
}

}  // namespace calvenor::platform
