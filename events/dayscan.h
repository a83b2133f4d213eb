#pragma once
// Finding the events of a day in a calendar set, the way the alarm list, the
// conflict check, the busy-time map and the click on a time look for them:
//
//   - one-time events through the index: every block of the .DAI is read
//     once, in order, and only the records whose slots cover the day are
//     read from the .DAF, all through one open CalSetReader (never a file
//     opened per record);
//   - recurring events through the recurring-event table (events/recur.h),
//     whose hits read their record through the set held open for the scan.
//
// An index slot holds the start day (negated for a recurring event, which
// so never covers a day here) and the span EndDate - BeginDate cut to 255:
// a span of 255 stands for "255 days or more", so a slot with it covers
// every later day too and the record's own EndDate decides.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "events/recur.h"
#include "platform/files.h"
#include "platform/heldir.h"

namespace calvenor {

// What the index says of a record.
struct TIndexSlot {
  int16_t Start = 0;  // BeginDate as indexed (negative: recurring)
  uint8_t Span = 0;   // EndDate - BeginDate, 255 = 255 or more
};

// The days the index slot covers include `day` (a capped span reaching past
// 255 days counts as covering; the record confirms it).
inline bool IndexCoversDay(const TIndexSlot& slot, int32_t day) {
  return slot.Start > 0 && slot.Start <= day && (day - slot.Start <= slot.Span || slot.Span == 255);
}

// Calls fn(i) for each i < n, in rising order, whose byte in `flags` is
// not 0, until fn returns false (false is then returned). Eight bytes that
// are all 0 are passed over at once: a scan of the index flags only a few
// slots in a thousand.
template <class Fn>
bool ForEachFlagged(const uint8_t* flags, int n, Fn&& fn) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, flags + i, sizeof eight);
    if (eight == 0) continue;
    for (int k = i; k < i + 8; ++k)
      if (flags[k] != 0 && !fn(k)) return false;
  }
  for (; i < n; ++i)
    if (flags[i] != 0 && !fn(i)) return false;
  return true;
}

// Calls fn(n, rec, slot) in record order for each record n (1 up to the
// last record of the set) whose index slot covers one of the days firstDay
// .. lastDay. A record whose span is capped at 255 is passed only when its
// EndDate reaches firstDay. Index blocks are read with the location tag
// `indexTag`, records with `recordTag`; a block or record that cannot be
// read is reported by the reader and passed over. fn returns false to end
// the scan. The status of the first failure (ok when none) is returned.
IoStatus ForEachEventOnDays(CalSetReader& reader, int32_t firstDay, int32_t lastDay, std::string_view indexTag,
                            std::string_view recordTag,
                            const std::function<bool(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn);

// As ForEachEventOnDays, for a scan that takes every record it is given: the
// whole index is read first, and the records it names are then read several
// at once (CalSetReader::ReadRecords), a few calls into the system instead of
// one per record. fn gets the same records in the same order, a record that
// cannot be read is reported as ForEachEventOnDays reports it and passed
// over, and the status of the first failure is returned (an index block's
// failure, reported as its block is read, comes before any record's).
IoStatus ForEachEventOnDaysAtOnce(CalSetReader& reader, int32_t firstDay, int32_t lastDay, std::string_view indexTag,
                                  std::string_view recordTag,
                                  const std::function<void(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn);

// The records that ForEachEventOnDays passes for one day of one calendar
// set, kept with the stamps of the .DAF and .DAI they were read from. The
// editor's busy-time strip reads the item's day when it opens and the
// conflict check of its save reads the same day again; the second finds the
// day kept while neither file has been written since.
struct TKeptDay {
  struct TItem {
    int32_t N = 0;
    TEventRecord Rec;
    TIndexSlot Slot;
  };
  std::string DafPath;
  int32_t Day = 0;
  platform::FileStamp Data, Index;
  bool Valid = false;
  std::vector<TItem> Items;
};

// Calls fn(n, rec, slot) as ForEachEventOnDays(reader, day, day, ...) does,
// from `kept` when it holds that day of the set open in `reader` and both
// files carry the stamps they had when it was read; otherwise the day is
// read through `reader` and kept (only when it was read whole, neither
// file changed during the reading and both files' times are settled, so
// that a later write shows in their stamps, platform::FileTimeSettled). Every record is passed, whatever fn
// returns. Failures are reported and returned as ForEachEventOnDays does.
IoStatus ForEachEventOnDayKept(CalSetReader& reader, int32_t day, std::string_view indexTag,
                               std::string_view recordTag, TKeptDay& kept,
                               const std::function<void(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn);

// The .DAF of a calendar set exists, in whatever case its name has on disk
// (a scan of a missing set would be reported as a failure).
bool CalSetExists(std::string_view dafPath);

// Holds the schedule (its .DAF `schedPath`) open (HoldCalFilesOpen) while it
// lives, so that the recurring hits of a scan read their records through the
// open files; does nothing when a set is held already or the schedule does
// not exist.
class TScheduleHold {
 public:
  explicit TScheduleHold(std::string_view schedPath);
  ~TScheduleHold();
  TScheduleHold(const TScheduleHold&) = delete;
  TScheduleHold& operator=(const TScheduleHold&) = delete;

 private:
  bool held_ = false;
};

// The calendar facts of the days from `day` back, worked out once each.
class TDayFactsBack {
 public:
  explicit TDayFactsBack(int32_t day) : day_(day) {}
  // The facts of day - back (0 <= back).
  const TRecurDayFacts& Get(int back);

 private:
  int32_t day_;
  std::vector<TRecurDayFacts> facts_;
  std::vector<bool> known_;
};

}  // namespace calvenor
