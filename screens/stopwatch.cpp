/*
 * Keeps the toolbar stopwatch's time and builds the entries of the Suspenses and Restore menus.
 * The stopwatch routines work on the state and time they are given, not on the global Stopwatch: a
 * click starts, resumes or stops it, ticks refresh Elapsed, and WatchButtonPlaces turns the result
 * into button places and a caption. The two menu builders read files on each call and keep nothing
 * between calls.
 */
#include "screens/stopwatch.h"

#include "core/bytes.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/alarms.h"
#include "platform/clock.h"

namespace calvenor {

TStopwatchState Stopwatch;

int32_t StopwatchElapsedAt(const TStopwatchState& s, int32_t now) {
  if (!s.Running()) return s.Carry;
  // A start at 86390 read at 20 gives -86370, and the added day makes it 30 seconds. Only one
  // midnight can be made up for, so a run must stay shorter than a day.
  int32_t run = now - s.RunStart;
  if (run < 0) run += 86400;  // the run went past midnight
  return s.Carry + run;
}

void TickStopwatch(TStopwatchState& s, int32_t now) {
  if (s.On) s.Elapsed = StopwatchElapsedAt(s, now);
}

TStopwatchValues StopwatchValuesAt(const TStopwatchState& s, int32_t now) {
  TStopwatchValues v;
  if (!s.On) return v;
  v.Start = s.Start;
  v.RunStart = s.RunStart;
  v.Carry = s.Carry;
  v.Elapsed = StopwatchElapsedAt(s, now);
  return v;
}

void ToggleStopwatch(TStopwatchState& s, int32_t now) {
  if (s.RunStart <= 0) {
    s.RunStart = now;
  } else {
    // The total is taken while RunStart is still set; once it is cleared, StopwatchElapsedAt would
    // return only the old Carry and lose this run.
    s.Elapsed = StopwatchElapsedAt(s, now);
    s.RunStart = 0;
    s.Carry = s.Elapsed;
  }
}

TWatchClick StopwatchClick(TStopwatchState& s, int32_t now, bool (*confirmStop)()) {
  if (!s.On) {
    s = TStopwatchState{};
    s.On = true;
    s.Start = now;
    ToggleStopwatch(s, now);
    return TWatchClick::kStarted;
  }
  if (s.Running()) {
    if (confirmStop != nullptr && !confirmStop()) return TWatchClick::kKeptRunning;
    // Start and Elapsed keep their last values after a stop, until the next start resets the whole
    // state.
    s.RunStart = 0;
    s.On = false;
    s.Carry = 0;
    return TWatchClick::kStopped;
  }
  ToggleStopwatch(s, now);
  return TWatchClick::kResumed;
}

TWatchPlaces WatchButtonPlaces(const TStopwatchState& s, bool contactButtonsVisible) {
  TWatchPlaces p;
  if (s.On) {
    p.Watch = platform::Bounds(562, 0, 70, 22);
    p.Dial = p.Email = platform::Bounds(0, 0, 0, 0);
    p.QuickLocateWidth = 47;
    // The caption shows the stored Elapsed, so TickStopwatch has to run first for it to be
    // current.
    p.Caption = SecondsToHMS(s.Elapsed);
  } else {
    p.Watch = platform::Bounds(607, 0, 23, 22);
    p.Dial = platform::Bounds(583, 0, 23, 22);
    p.Email = platform::Bounds(556, 0, 23, 22);
    if (!contactButtonsVisible) p.QuickLocateWidth = 92;
  }
  return p;
}

std::vector<TSuspenseItem> SuspenseItems(std::string_view path, platform::IoStatus& status) {
  std::vector<TSuspenseItem> items;
  std::string content;
  status = platform::IoStatus::Ok();
  if (path.empty() || !platform::FileExists(path)) {
    status = platform::IoStatus::Code(platform::kIoFileNotFound);
    return items;
  }
  status = platform::ReadWholeFile(path, content, 64 * 1024);
  if (!status.ok()) return items;
  const size_t count = content.size() / TTimeSlipRecord::kSize;
  // Record 0 is never listed, and the division drops an incomplete record at the end: three and a
  // half records give slots 1 and 2 at most.
  for (size_t i = 1; i < count && i <= 9; ++i) {
    const auto rec =
        DecodeRecord<TTimeSlipRecord>(reinterpret_cast<const uint8_t*>(content.data()) + i * TTimeSlipRecord::kSize);
    if (rec.EventNum != 0) items.push_back({int(i), rec.Label.str()});
  }
  return items;
}

std::vector<TRestoreItem> RestoreItems(std::string_view backupDir, int32_t today) {
  std::vector<TRestoreItem> items;
  for (int n = 0; n <= 4; ++n) {
    const std::string file = platform::FindFileNoCase(backupDir, "CFGMAIN.BA" + std::to_string(n));
    platform::FileInfo info;
    // A set that is missing or has no readable date is skipped, yet the others keep their numbers,
    // so Set may have gaps.
    if (file.empty() || !platform::GetFileInfo(file, info).ok() || !info.is_regular) continue;
    platform::LocalDateTime t;
    if (!platform::LocalFromEpochMs(info.mtime_ms, t)) continue;
    const int32_t day = DayNumberOfDate(t.year, t.month, t.day);
    if (n == 0 && day < today) continue;
    // The caption's text and the set's date, a blank between them.
    std::string caption = n == 0 ? GetText(1864) : GetText(1747);
    const std::string date = FormatDate(day, false, false);
    if (!caption.empty() && caption.back() != ' ' && !date.empty() && date.front() != ' ') caption += ' ';
    items.push_back({n, caption + date});
  }
  return items;
}

}  // namespace calvenor
