#include "events/dayscan.h"

#include <algorithm>
#include <array>

#include "core/paths.h"
#include "core/shared.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

namespace {

// Reads the index blocks of records 1 .. last in order, with the location tag
// `indexTag`, and calls covered(n, slot) in record order for each record
// whose slot covers one of the days firstDay .. lastDay (only a few in a
// thousand do). A block that cannot be read is reported by the reader, given
// to note and passed over. covered returns false to end the scan.
template <class Note, class Covered>
void ForEachCoveringSlot(CalSetReader& reader, int32_t firstDay, int32_t lastDay, int32_t last,
                         std::string_view indexTag, Note&& note, Covered&& covered) {
  TCalIndexRecord block;
  std::array<uint8_t, kIndexSlots> covers{};
  const int blocks = CalIndexBlock(last) + 1;
  for (int b = 0; b < blocks; ++b) {
    reader.SetTag(indexTag);
    bool pastEnd = false;
    const IoStatus st = reader.ReadIndexBlock(b, block, &pastEnd);
    if (!st.ok()) {
      note(st);
      continue;
    }
    if (pastEnd) break;  // the .DAI ends here: no later block holds a slot
    // Every slot first, without branches; only a few in a thousand qualify.
    for (size_t s = 0; s < size_t(kIndexSlots); ++s) {
      const int start = block.StartDays[s];
      const int span = block.Spans[s];
      covers[s] = uint8_t((start > 0) & (start <= lastDay) & ((firstDay - start <= span) | (span == 255)));
    }
    const int32_t base = int32_t(b) * kIndexSlots;
    const int slots = int(std::min<int32_t>(kIndexSlots, last - base));
    const bool more = ForEachFlagged(covers.data(), slots, [&](int s) {
      return covered(base + s + 1, TIndexSlot{block.StartDays[size_t(s)], block.Spans[size_t(s)]});
    });
    if (!more) return;
  }
}

// The last record number a scan of the set looks at (count - 1, at most
// kMaxCalRecordNum); false, with the failure reported under "RCR-" and the
// record tag and left in `result`, when the .DAF cannot be measured.
bool LastRecordOfScan(CalSetReader& reader, std::string_view recordTag, int32_t& last, IoStatus& result) {
  int32_t count = 0;
  const IoStatus st = reader.RecordCount(count);
  if (!st.ok()) {
    reader.SetTag(recordTag);
    ReportIOError(st, "RCR-" + std::string(recordTag));
    result = st;
    return false;
  }
  last = std::min<int32_t>(count - 1, kMaxCalRecordNum);
  return true;
}

// The start of a scan of days firstDay .. lastDay: the last record it looks
// at in `last`; false when there is nothing to scan, either because the .DAF
// cannot be measured (the failure is in `result`) or because the set or the
// days are empty.
bool StartScan(CalSetReader& reader, int32_t firstDay, int32_t lastDay, std::string_view recordTag, int32_t& last,
               IoStatus& result) {
  if (!LastRecordOfScan(reader, recordTag, last, result)) return false;
  if (last < 1 || firstDay > lastDay) return false;
  return true;
}

// A capped span says only "255 days or more": the record tells whether the
// event ends before firstDay.
bool EndsBefore(const TIndexSlot& slot, const TEventRecord& rec, int32_t firstDay) {
  return slot.Span == 255 && firstDay - slot.Start > 255 && rec.EndDate < firstDay;
}

}  // namespace

IoStatus ForEachEventOnDays(CalSetReader& reader, int32_t firstDay, int32_t lastDay, std::string_view indexTag,
                            std::string_view recordTag,
                            const std::function<bool(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn) {
  IoStatus result = IoStatus::Ok();
  auto note = [&result](const IoStatus& st) {
    if (!st.ok() && result.ok()) result = st;
  };
  int32_t last = 0;
  if (!StartScan(reader, firstDay, lastDay, recordTag, last, result)) return result;
  TEventRecord rec;
  ForEachCoveringSlot(reader, firstDay, lastDay, last, indexTag, note, [&](int32_t n, const TIndexSlot& slot) {
    reader.SetTag(recordTag);
    const IoStatus st = reader.ReadRecord(n, rec);
    if (!st.ok()) {
      note(st);
      // A record past the end (the file cut meanwhile) is passed over; any
      // other failure (the drive went away) ends the scan, told once: every
      // record after it would fail alike, each with a message of its own.
      return st.code == platform::kIoReadPastEnd;
    }
    if (EndsBefore(slot, rec, firstDay)) return true;
    return fn(n, rec, slot);
  });
  return result;
}

IoStatus ForEachEventOnDaysAtOnce(CalSetReader& reader, int32_t firstDay, int32_t lastDay, std::string_view indexTag,
                                  std::string_view recordTag,
                                  const std::function<void(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn) {
  IoStatus result = IoStatus::Ok();
  auto note = [&result](const IoStatus& st) {
    if (!st.ok() && result.ok()) result = st;
  };
  int32_t last = 0;
  if (!StartScan(reader, firstDay, lastDay, recordTag, last, result)) return result;
  // The whole index first, then the records it names, several at once.
  std::vector<int32_t> ns;
  std::vector<TIndexSlot> slots;
  ForEachCoveringSlot(reader, firstDay, lastDay, last, indexTag, note, [&](int32_t n, const TIndexSlot& slot) {
    ns.push_back(n);
    slots.push_back(slot);
    return true;
  });
  reader.SetTag(recordTag);
  size_t k = 0;
  note(reader.ReadRecords(ns, [&](int32_t n, const IoStatus& st, const TEventRecord& rec) {
    const TIndexSlot& slot = slots[k++];
    if (!st.ok()) return true;  // reported by the reader
    if (EndsBefore(slot, rec, firstDay)) return true;
    fn(n, rec, slot);
    return true;
  }));
  return result;
}

namespace {

// The stamps of a set's .DAF and .DAI; false when either cannot be had (a
// set without an index is not kept).
bool StampSet(const CalSetReader& reader, platform::FileStamp& data, platform::FileStamp& index) {
  return !reader.IndexPath().empty() && platform::GetFileStamp(reader.DataPath(), data).ok() &&
         platform::GetFileStamp(reader.IndexPath(), index).ok();
}

}  // namespace

IoStatus ForEachEventOnDayKept(CalSetReader& reader, int32_t day, std::string_view indexTag,
                               std::string_view recordTag, TKeptDay& kept,
                               const std::function<void(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn) {
  // The stamps are taken after the set was opened, which on a network drive
  // brings the file server's latest word on them.
  platform::FileStamp data, index;
  const bool stamped = StampSet(reader, data, index);
  IoStatus result = IoStatus::Ok();
  if (!(stamped && kept.Valid && kept.DafPath == reader.DataPath() && kept.Day == day && kept.Data == data &&
        kept.Index == index)) {
    kept.Valid = false;
    kept.Items.clear();
    result = ForEachEventOnDays(reader, day, day, indexTag, recordTag,
                                [&kept](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
                                  kept.Items.push_back({n, rec, slot});
                                  return true;
                                });
    // Kept only while both files' times are settled: a file written again
    // within its time's resolution would keep the stamps it has now.
    platform::FileStamp dataAfter, indexAfter;
    kept.Valid = result.ok() && stamped && StampSet(reader, dataAfter, indexAfter) && dataAfter == data &&
                 indexAfter == index && platform::FileTimeSettled(data.MtimeMs()) &&
                 platform::FileTimeSettled(index.MtimeMs());
    kept.DafPath = reader.DataPath();
    kept.Day = day;
    kept.Data = data;
    kept.Index = index;
  }
  for (const TKeptDay::TItem& item : kept.Items) fn(item.N, item.Rec, item.Slot);
  return result;
}

bool CalSetExists(std::string_view dafPath) {
  if (PathDir(dafPath).empty() || PathName(dafPath).empty()) return false;
  return !platform::FindFileNoCase(PathDir(dafPath), PathName(dafPath)).empty();
}

TScheduleHold::TScheduleHold(std::string_view schedPath) {
  if (CalFilesHeldOpen()) return;
  // Opening a missing set would be reported; there is nothing to hold then.
  if (!CalSetExists(schedPath)) return;
  held_ = HoldCalFilesOpen(schedPath).ok();
}

TScheduleHold::~TScheduleHold() {
  if (held_) ReleaseCalFiles();
}

const TRecurDayFacts& TDayFactsBack::Get(int back) {
  if (back < 0) back = 0;
  if (size_t(back) >= facts_.size()) {
    facts_.resize(size_t(back) + 1);
    known_.resize(size_t(back) + 1, false);
  }
  if (!known_[size_t(back)]) {
    const int32_t day = day_ - back;
    // Days outside the engine's range have no calendar facts (and no
    // occurrences).
    facts_[size_t(back)] = IsRecurDayInRange(day) ? RecurDayFacts(day) : TRecurDayFacts{day, 0, 0, 0, 0, 0, 0};
    known_[size_t(back)] = true;
  }
  return facts_[size_t(back)];
}

}  // namespace calvenor
