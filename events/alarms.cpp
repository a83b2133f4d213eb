#include "events/alarms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "events/writer.h"
#include "platform/files.h"

namespace calvenor {

int32_t TimeSlipEventNum = 0;
int16_t TimeSlipSlot = 0;

namespace {

using platform::File;

// The first free slot of the table, a new one when every slot is taken; 0
// when the table cannot grow any more.
int FreeAlarmSlot() {
  TDueAlarms& table = Records.DueAlarms;
  for (int k = 1; k <= table.SlotCount(); ++k)
    if (table.Time(k) == 0) return k;
  return table.AddSlot();
}

// The user's employee slot: the last of the 50 whose initials are the
// user's; 0 when the user has no initials or is not listed.
uint8_t UserEmployeeSlot() {
  if (State.CurrentUserInitials.empty()) return 0;
  uint8_t e = 0;
  for (size_t i = 0; i < MainConfig.EmployeeInitials.size(); ++i)
    if (MainConfig.EmployeeInitials[i] == State.CurrentUserInitials) e = uint8_t(i + 1);
  return e;
}

bool SnoozedForToday(const TEventRecord& rec, int32_t today) {
  return rec.SnoozeDate == today && rec.SnoozeTime != 0;
}

// What one pass of the alarm list works with.
struct AlarmPass {
  int32_t Today = 0;
  int Now = 0;  // the clock, hhmm
  TEventFilter Filter;
};

AlarmPass StartPass() {
  AlarmPass pass;
  pass.Now = LocalTimeHHMM();  // may move Today when the clock is shifted across midnight
  pass.Today = State.Today;
  pass.Filter = MakeEventFilter(UserEmployeeSlot(), "", "", 0, 0);
  return pass;
}

// Offers the event in EventRec, record n, to the table. `rolledOnly`: the
// event's day was yesterday, so only a snooze rolled over to today lists it.
void OfferAlarm(int32_t n, bool rolledOnly, const AlarmPass& pass) {
  const TEventRecord& rec = Records.EventRec;
  if (rec.Deleted || rec.AlarmTime == 0) return;
  if (!PersonInEvent(State.CurrentUserInitials.view())) return;
  if (!EventMatches(PeopleOf(rec), pass.Filter)) return;
  const bool snoozedToday = SnoozedForToday(rec, pass.Today);
  if (rolledOnly && !snoozedToday) return;
  // Snoozed to a later day (past midnight): it rings then, not today.
  if (rec.SnoozeDate > pass.Today) return;
  if (!rolledOnly) {
    if ((IsEventType(rec, 2) || IsEventType(rec, 6) || IsEventType(rec, 7)) && rec.BeginDate != pass.Today) return;
    if (IsEventType(rec, 3) && !(pass.Now <= rec.AlarmTime || rec.SnoozeDate < pass.Today || snoozedToday)) return;
  }
  const int k = FreeAlarmSlot();
  if (k == 0) return;
  Records.DueAlarms.Time(k) = snoozedToday ? rec.SnoozeTime : rec.AlarmTime;
  Records.DueAlarms.RecNum(k) = std::abs(n);
}

// The recurring pass: each entry from today back over its DaysInEvent; the
// day before those (an occurrence that ended yesterday) only for a snooze
// rolled over to today.
void OfferRecurringAlarms(const AlarmPass& pass) {
  const uint8_t e = UserEmployeeSlot();
  TDayFactsBack facts(pass.Today);
  for (int k = 1; k <= RecurTable.Count(); ++k) {
    // A series without an alarm time offers none: it is passed over without
    // reading its record. The table keeps each series' alarm time; another
    // station's change of it rebuilds the table (its "R" signal) before the
    // alarm list is made again.
    if (RecurTable.Entry(k).Shown.AlarmTime == 0) continue;
    const int days = RecurTable.Entry(k).DaysInEvent;
    for (int back = 0; back < days + (days > 0 ? 1 : 0); ++back) {
      const bool rolled = back == days;
      if (!IsRecurringOnDay(k, facts.Get(back), e, "", "", 0, "")) continue;
      const TEventRecord& rec = Records.EventRec;
      const int32_t n = std::abs(RecurTable.Entry(k).RecNum);
      if (!rolled) {
        const bool ahead = pass.Now <= rec.AlarmTime || rec.SnoozeDate < pass.Today ||
                           SnoozedForToday(rec, pass.Today);
        if (rec.BeginDate <= pass.Today && pass.Today <= rec.EndDate && ahead &&
            !IsExceptionDate(int16_t(pass.Today))) {
          OfferAlarm(n, false, pass);
          break;
        }
      } else {
        const int32_t yesterday = pass.Today - 1;
        if (rec.BeginDate <= yesterday && yesterday <= rec.EndDate && SnoozedForToday(rec, pass.Today) &&
            !IsExceptionDate(int16_t(yesterday))) {
          OfferAlarm(n, true, pass);
          break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Time-slip file

constexpr int64_t kSlipSize = int64_t(TTimeSlipRecord::kSize);

// A failure of the time-slip file goes to the trace log only (the caller
// decides what to tell); LastIOResult keeps the operation's own result.
void LogSlipFailure(const IoStatus& st, const char* where) {
  if (st.ok()) return;
  WriteTraceLine(ErrorLogLine(st.code, where));
  LastIOResult = st.code;
}

IoStatus ReadSlip(File& file, int64_t slot, TTimeSlipRecord& rec) {
  std::array<uint8_t, TTimeSlipRecord::kSize> buf{};
  const IoStatus st = file.ReadAt(slot * kSlipSize, buf.data(), buf.size());
  if (st.ok()) DecodeRecord(buf.data(), rec);
  return st;
}

IoStatus WriteSlip(File& file, int64_t slot, const TTimeSlipRecord& rec) {
  const auto bytes = EncodeRecord(rec);
  return file.WriteAt(slot * kSlipSize, bytes.data(), bytes.size());
}

// Records 1 .. count - 1 of the file, read at once (the file is small).
IoStatus ReadParkedSlips(File& file, int64_t count, std::vector<TTimeSlipRecord>& out) {
  out.clear();
  if (count <= 1) return IoStatus::Ok();
  std::vector<uint8_t> buf(size_t((count - 1) * kSlipSize));
  size_t got = 0;
  IoStatus st = file.ReadAt(kSlipSize, buf.data(), buf.size(), &got);
  if (st.code == platform::kIoReadPastEnd) st = IoStatus::Ok();  // shortened meanwhile: what is there
  for (size_t at = 0; at + size_t(kSlipSize) <= got; at += size_t(kSlipSize))
    out.push_back(DecodeRecord<TTimeSlipRecord>(buf.data() + at));
  return st;
}

IoStatus SlipOperation(File& file, int32_t n, char op, int32_t selectedRecNum) {
  int64_t size = 0;
  IoStatus st = file.Size(size);
  if (!st.ok()) {
    LogSlipFailure(st, "TMSLP-S");
    return st;
  }
  const int64_t count = size / kSlipSize;
  TTimeSlipRecord& buffer = Records.TimeSlipRec;

  if (op == 'R') {
    if (n < 0 || n >= count) {
      st = IoStatus::Code(platform::kIoReadPastEnd);
      LogSlipFailure(st, "TMSLP-R");
      return st;
    }
    st = ReadSlip(file, n, buffer);
    LogSlipFailure(st, "TMSLP-R");
    return st;
  }

  if (op == 'W' && n != 99) {
    if (n < 0) {
      st = IoStatus::Code(platform::kIoSeekError);
      LogSlipFailure(st, "TMSLP-W");
      return st;
    }
    st = WriteSlip(file, n, buffer);
    LogSlipFailure(st, "TMSLP-W");
    return st;
  }

  if (op == 'W') {
    // Park: record 0 first, then the first free slot from 1 on, or a new
    // record after the last.
    st = WriteSlip(file, 0, buffer);
    if (!st.ok()) {
      LogSlipFailure(st, "TMSLP-W0");
      return st;
    }
    std::vector<TTimeSlipRecord> parked;
    st = ReadParkedSlips(file, count, parked);
    if (!st.ok()) {
      LogSlipFailure(st, "TMSLP-W1");
      return st;
    }
    int64_t slot = int64_t(parked.size()) + 1;
    for (size_t i = 0; i < parked.size(); ++i)
      if (parked[i].EventNum <= 0) {
        slot = int64_t(i) + 1;
        break;
      }
    TTimeSlipRecord written;
    st = ReadSlip(file, 0, written);
    if (st.ok()) {
      buffer = written;
      st = WriteSlip(file, slot, buffer);
    }
    LogSlipFailure(st, "TMSLP-W2");
    return st;
  }

  // Find the slip of the selected record.
  std::vector<TTimeSlipRecord> parked;
  st = ReadParkedSlips(file, count, parked);
  const int32_t wanted = selectedRecNum < 0 ? -selectedRecNum : selectedRecNum;
  for (size_t i = 0; i < parked.size(); ++i) {
    buffer = parked[i];
    if (buffer.EventNum == wanted) {
      TimeSlipEventNum = wanted;
      TimeSlipSlot = int16_t(std::min<size_t>(i + 1, 32767));
      break;
    }
  }
  LogSlipFailure(st, "TMSLP-C");
  return st;
}

}  // namespace

// ---------------------------------------------------------------------------
// The due-alarm table

void NextAlarmSlot() {
  const TDueAlarms& table = Records.DueAlarms;
  int16_t index = 0;
  int best = kEndOfDay;
  for (int k = 1; k <= table.SlotCount(); ++k) {
    const int t = table.Time(k);
    if (t > 0 && t <= best) {
      best = t;
      index = int16_t(k);
    }
  }
  Records.DueAlarmIndex = index;
}

void UpdateTodayAlarms(int32_t n) { UpdateTodayAlarms(Records.EventRec, n); }

void UpdateTodayAlarms(const TEventRecord& rec, int32_t n) {
  n = std::abs(n);
  int p = 0;
  for (size_t i = 0; i < rec.Employees.size(); ++i)
    if (rec.Employees[i] == State.CurrentUserInitials) p = int(i) + 1;
  if (State.OnNetwork && p == 0) return;

  TDueAlarms& table = Records.DueAlarms;
  int found = 0;
  for (int k = 1; k <= table.SlotCount() && found == 0; ++k)
    if (table.RecNum(k) == n) found = k;
  // An alarm snoozed past midnight belongs to a later day, as the rebuild
  // sees it too.
  const bool laterDay = rec.SnoozeDate > State.Today;
  if (found != 0) {
    if (rec.Deleted || rec.AlarmTime == 0 || laterDay) {
      table.Time(found) = 0;
      table.RecNum(found) = 0;
    } else {
      table.Time(found) = rec.AlarmTime;
    }
  } else if (rec.AlarmTime > 0 && !rec.Deleted && !laterDay) {
    const int k = FreeAlarmSlot();
    if (k != 0) {
      table.Time(k) = rec.AlarmTime;
      table.RecNum(k) = n;
    }
  }
  NextAlarmSlot();
}

void UpdateAlarmList() {
  ClearAlarmTable();
  const AlarmPass pass = StartPass();
  const std::string daf = Paths.SchedPath.str();
  const bool exists = CalSetExists(daf);
  IoStatus result = IoStatus::Ok();
  if (exists) {
    TScheduleHold hold;  // the recurring hits read their records through it
    CalSetReader reader;
    result = reader.Open(daf, "GAL1");
    if (result.ok()) {
      result = ForEachEventOnDays(reader, pass.Today - 1, pass.Today, "GAL2", "GAL1",
                                  [&pass](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
                                    bool today = IndexCoversDay(slot, pass.Today);
                                    if (today && slot.Span == 255 && pass.Today - slot.Start > 255)
                                      today = rec.EndDate >= pass.Today;
                                    Records.EventRec = rec;
                                    OfferAlarm(n, !today, pass);
                                    return true;
                                  });
      reader.Close();
      OfferRecurringAlarms(pass);
    }
  }
  NextAlarmSlot();
  if (exists) MakeWritable(daf);
  LastIOResult = result.code;
}

void AddDueAlarm(int32_t n) {
  const AlarmPass pass = StartPass();
  if (!ReadCalRecord(Paths.SchedPath.view(), std::abs(n), "GAL1").ok()) return;
  OfferAlarm(n, false, pass);
}

void StoreAlarmAnswer(TEventRecord& rec, int t) {
  const int32_t today = State.Today;
  if (t >= kEndOfDay) {
    rec.SnoozeDate = int16_t(today + 1);
    rec.SnoozeTime = int16_t(std::max(t - kEndOfDay, 1));
    return;
  }
  if (rec.Recurring || IsEventType(rec, 3) || SnoozedForToday(rec, today)) {
    rec.SnoozeDate = int16_t(today);
    rec.SnoozeTime = int16_t(t);
  } else if (rec.EndDate == today) {
    rec.AlarmTime = int16_t(t);
  }
}

void SetDueAlarmTime(int k, int t) {
  TDueAlarms& table = Records.DueAlarms;
  if (k >= 1 && k <= table.SlotCount()) {
    if (t >= kEndOfDay) {
      table.Time(k) = 0;
      table.RecNum(k) = 0;
    } else {
      table.Time(k) = int16_t(t);
    }
  }
  NextAlarmSlot();
}

// ---------------------------------------------------------------------------
// Time slips

IoStatus TimeSlipFile(int32_t n, char op) {
  const std::string_view path = Paths.TimeSlipPath.view();
  if (PathDir(path).empty() || PathName(path).empty()) {
    LastIOResult = platform::kIoFileNotAssigned;
    return IoStatus::Code(platform::kIoFileNotAssigned);
  }
  const std::string file_path = platform::DataFilePath(PathDir(path), PathName(path));
  File file;
  // Made only when missing: a file that exists but cannot be opened now is
  // never replaced (its parked slips stay).
  IoStatus st = file.OpenOrCreate(file_path);
  if (!st.ok()) {
    LogSlipFailure(st, "TMSLP-O");
    return st;
  }
  st = SlipOperation(file, n, op, WriterState.SelectedRecNum);
  const IoStatus closed = file.Close();
  if (st.ok() && !closed.ok()) {
    st = closed;
    LogSlipFailure(st, "TMSLP-X");
  }
  LastIOResult = st.code;
  return st;
}

std::string SecondsToHMS(int32_t s) {
  // Hours and minutes wrap at 256; the remainder keeps the sign of v.
  auto mod256 = [](int64_t v) { return v % 256; };
  const int64_t h = mod256(int64_t(std::trunc((double(s) + 0.1) / 3600.0)));
  const int64_t r = int64_t(s) - 3600 * h;
  const int64_t m = mod256(int64_t(std::trunc((double(r) + 0.1) / 60.0)));
  const int64_t sec = r - 60 * m;
  std::string out = ZeroPad(std::to_string(h), -2) + ":" + ZeroPad(std::to_string(m), -2) + ":" +
                    ZeroPad(std::to_string(sec), -2);
  if (out.size() > 8) out.resize(8);
  return out;
}

}  // namespace calvenor
