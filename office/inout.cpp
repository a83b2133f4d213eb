#include "office/inout.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/notices.h"
#include "office/boardlist.h"
#include "platform/files.h"

namespace calvenor {

namespace {

// The day and the clock's time, without blanks.
std::string NowStamp(int32_t today) {
  std::string text = FormatNumericDate(today) + "," + FormatTime(LocalTimeHHMM(), true, true, false);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

std::string AutoText(int n) {
  return (GetText(n) + Paths.ProgramTitle.str() + " " + NowStamp(State.Today)).substr(0, 60);
}

void Trace(std::string_view label) {
  if (TraceOn())
    WriteTraceLine(std::string(label) + State.CurrentUserInitials.str() + "  " + TraceDateText(State.Today) + " : " +
                   TraceTimeText(false));
}

}  // namespace

void TraceBoard(std::string_view label) { Trace(label); }

namespace {


int NonEmptyRecipients(const TBoardRecord& rec) {
  int n = 0;
  for (const auto& r : rec.Recipients) n += r.empty() ? 0 : 1;
  return n;
}

}  // namespace

std::string AutoSignInText() { return AutoText(2068); }
std::string AutoSignOutText() { return AutoText(2067); }

bool ShowsAutoSignIn(const TBoardRecord& rec) {
  const std::string prefix = GetText(2068) + Paths.ProgramTitle.str() + " ";
  return rec.Status == 0 && rec.Text.view().substr(0, prefix.size()) == prefix;
}

TBoardOpResult ToggleBoardEntry(const TBoardFiles& files, int32_t n, bool logSignIn) {
  ScopedLocks lock;
  if (!lock.Take(BoardLockOf(files), "BBOT")) return TBoardOpResult::kBusy;
  TakeBoardReloadFlag("SOOTA");
  TBoardRecord rec;
  const TBoardRead read = ReadBoardRecord(files, n, rec, "SOOT1");
  if (read == TBoardRead::kError) return TBoardOpResult::kFailed;
  if (!files.InOut()) {
    // A message that is not there is no message to hide or delete.
    if (read != TBoardRead::kOk) return TBoardOpResult::kNotFound;
    const bool sender = rec.Initials.view() == State.CurrentUserInitials.view();
    if (!sender) {
      if (NonEmptyRecipients(rec) > 1) {
        ShowDialog(rec.Initials.str() + GetText(1444), 0, GetText(29));
        return TBoardOpResult::kRefused;
      }
      const int slot = State.CurrentUserSlot;
      if (slot < 1 || slot > 50) return TBoardOpResult::kRefused;
      // Only the reader's own mark changes, on the record as it is now.
      rec.ReadStatus[size_t(slot)] = uint8_t(rec.ReadStatus[size_t(slot)] | 2);
    } else {
      rec.Status = rec.Status == 1 ? 0 : 1;
    }
    Trace("Omit1 Write: ");
    if (!WriteBoardRecord(files, n, rec, -1, "OT3")) return TBoardOpResult::kFailed;
    if (sender && rec.Status == 1) ArchiveMessages(n, rec, MainConfig.AutoArchive != 0);
    return TBoardOpResult::kDone;
  }
  // In/out board: signed back in. A slot past the end is made from a
  // cleared record with the slot's initials, never from another's.
  if (read == TBoardRead::kNotFound) rec.Initials = SlotInitials(MainConfig.EmployeeInitials, n);
  if (rec.Initials.empty()) rec.Initials = SlotInitials(MainConfig.EmployeeInitials, n);
  rec.Status = 1;
  rec.ReturnDay = 0;
  rec.EnteredBy = State.CurrentUserInitials;
  Trace("Omit2 Write: ");
  if (!WriteBoardRecord(files, n, rec, -1, "OT4")) return TBoardOpResult::kFailed;
  if (logSignIn) (void)WriteInOutLogLine('I', rec);  // a log line that fails is reported; the sign-in stands
  return TBoardOpResult::kDone;
}

TBoardOpResult MorningSignIn(int n, std::string_view lineName, bool markPresent) {
  if (MainConfig.MorningSignInAsk != 0 && State.CurrentUserInitials.view() != MainConfig.MainUserInitials.view() &&
      !markPresent) {
    const int own = State.CurrentUserSlot;
    const std::string ownName = own >= 1 && own <= 50 ? TrimStr(MainConfig.EmployeeNames[size_t(own - 1)].view()) : "";
    if (lineName.empty() || TrimStr(lineName) != ownName) {
      ShowDialog(GetText(1451), 0, GetText(29));
      return TBoardOpResult::kRefused;
    }
  }
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  // An office without an in/out board yet gets the whole board, every
  // employee in, before the user's entry is written: written alone, the
  // entry would make a board of the records up to his slot only, and the
  // others would be missing from it.
  if (BoardPairState(files) == TBoardPairState::kMissing) {
    (void)RebuildInOutBoard();  // a failure is reported there
    if (BoardPairState(files) == TBoardPairState::kMissing) return TBoardOpResult::kFailed;
  }
  TBoardRecord rec;
  {
    ScopedLocks lock;
    if (!lock.Take(kInOutBoardLock, "BBMSI")) return TBoardOpResult::kBusy;
    if (ReadBoardRecord(files, n, rec, "MSignIn1") == TBoardRead::kError) return TBoardOpResult::kFailed;
    if (rec.Initials.empty()) rec.Initials = SlotInitials(MainConfig.EmployeeInitials, n);
    if (markPresent) {
      rec.Text = AutoSignInText();
      rec.Status = 0;
    } else {
      rec.Status = 1;
      rec.Text = "";
    }
    rec.EnteredBy = State.CurrentUserInitials;
    Trace("MornSignIn Write3: ");
    if (!WriteBoardRecord(files, n, rec, -1, "MSignIn2")) return TBoardOpResult::kFailed;
    (void)WriteInOutLogLine('I', rec);  // a log line that fails is reported; the sign-in stands
  }
  // The user has come in: later sign-ins of the run are plain ones.
  Switches.BoardSignInAsk = false;
  return TBoardOpResult::kDone;
}

TBoardOpResult OutmarkOnExit(int n) {
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  ScopedLocks lock;
  if (!lock.Take(kInOutBoardLock, "BBASO")) return TBoardOpResult::kBusy;
  TBoardRecord rec;
  if (ReadBoardRecord(files, n, rec, "BBASO1") == TBoardRead::kError) return TBoardOpResult::kFailed;
  const std::string autoIn = GetText(2068) + Paths.ProgramTitle.str();
  if (rec.Text.empty() || rec.Text.view().substr(0, autoIn.size()) == autoIn) {
    const TBoardRecord old = rec;
    rec = TBoardRecord{};
    // The running work clock belongs to the employee, not to the entry text.
    rec.WorkClockSeconds = old.WorkClockSeconds;
    rec.WorkClockDay = old.WorkClockDay;
    rec.WorkClockRecord = old.WorkClockRecord;
    rec.Time = int16_t(LocalTimeHHMM());
    rec.Day = rec.ReturnDay = int16_t(State.Today);
    rec.ReturnTime = 2900;
    rec.EnteredBy = rec.Initials = State.CurrentUserInitials;
    rec.Text = AutoSignOutText();
    rec.Status = 0;
    (void)WriteBoardText(n, 1, {rec.Text.str()});  // a note that fails is reported; the sign-out stands
  }
  Trace("AutoOutmark Write: ");
  if (!WriteBoardRecord(files, n, rec, -1, "BBASO2")) return TBoardOpResult::kFailed;
  (void)WriteInOutLogLine('O', rec);  // a log line that fails is reported; the sign-out stands
  return TBoardOpResult::kDone;
}

TBoardOpResult OutBtnClick(int slot, bool lineMarkedX, bool typeAhead) {
  // A slot of no employee has nobody to sign out or in.
  if (SlotInitials(MainConfig.EmployeeInitials, slot).empty()) return TBoardOpResult::kNotFound;
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  TBoardIndexRecord entry;
  if (ReadBoardIndexEntry(files, slot, entry) == TBoardRead::kError) return TBoardOpResult::kFailed;
  if (slot != State.CurrentUserSlot && !typeAhead) {
    const int text = entry.Day == 0 && !lineMarkedX ? 1458 : 1457;
    if (ShowDialog(GetText(text), 3, GetText(407), GetText(408), {}, 1) != 1) return TBoardOpResult::kCancelled;
  }
  Trace("OutBtnClick: ");
  if ((entry.Flags & kBoardFlagNotSignedIn) != 0) return MorningSignIn(slot, {}, false);
  // An entry marked present by the automatic sign-in is in, as its text says.
  TBoardRecord rec;
  const bool present = ReadBoardRecord(files, slot, rec, "GOB1") == TBoardRead::kOk && ShowsAutoSignIn(rec);
  if ((entry.Flags & kBoardFlagIn) != 0 || present) {
    const std::string key = GetText(slot == State.CurrentUserSlot ? 261 : 262);
    FormEntries.BoardEntryForm(key.empty() ? ' ' : key[0], slot);
    return TBoardOpResult::kDone;
  }
  return ToggleBoardEntry(files, slot, true);
}

TOutButtonState UpdateOutButton(int n) {
  TOutButtonState s;
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  TBoardIndexRecord entry;
  if (ReadBoardIndexEntry(files, n, entry) != TBoardRead::kOk) return s;
  TBoardRecord rec;
  // A record that cannot be read is reported by the read and shows no clock.
  if (ReadBoardRecord(files, n, rec, "GOB1") != TBoardRead::kOk) rec = TBoardRecord{};
  // In: signed in today, and in or marked present by the automatic sign-in.
  const bool in = ((entry.Flags & kBoardFlagIn) != 0 || ShowsAutoSignIn(rec)) &&
                  (entry.Flags & kBoardFlagNotSignedIn) == 0;
  s.OutHint = GetText(in ? 1395 : 1394);
  s.ClockRunning = rec.WorkClockDay > 0;
  s.ClockHint = GetText(s.ClockRunning ? 1694 : 1693);
  s.ClockStartSeconds = rec.WorkClockSeconds;
  s.ClockStartDay = rec.WorkClockDay;
  return s;
}

// ---------------------------------------------------------------------------
// The work clock

double WorkClockHours(int32_t startDay, int startHHMM, int32_t endDay, int endHHMM) {
  if (endDay - startDay >= 2) return 24.0;
  if (endDay == startDay + 1 || endHHMM < startHHMM) endHHMM += 2400;
  return (endHHMM / 100 + (endHHMM % 100) / 60.0) - (startHHMM / 100 + (startHHMM % 100) / 60.0);
}

std::string WorkClockCaption(int32_t startDay, int32_t startSeconds, int32_t today, int32_t nowSeconds) {
  int64_t elapsed = int64_t(nowSeconds) - startSeconds;
  if (startDay < today) elapsed += int64_t(86400) * (today - startDay);
  if (elapsed > 86399) return GetText(1700);
  if (elapsed < 0) elapsed = 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", int(elapsed / 3600), int(elapsed / 60 % 60));
  return buf;
}

namespace {

// Whether `e` is a work clock entry of employee `user` begun on the start day.
bool IsClockEntry(const TEventRecord& e, int32_t startDay, std::string_view user) {
  return e.BeginDate == startDay && e.Employees[0].view() == user &&
         e.Description[0].view() == GetText(1697);
}

// The open clock entry of the user begun on the start day, looked for from
// the end of that month's log in one read of the file; 0 when none.
int32_t FindClockEntry(const std::string& log, int32_t startDay, int startHHMM, std::string_view user) {
  std::string bytes;
  if (!platform::FileExists(log) || !platform::ReadWholeFile(log, bytes).ok()) return 0;
  const int32_t count = int32_t(bytes.size() / TEventRecord::kSize);
  int32_t fallback = 0;
  for (int32_t r = count - 1; r >= 1; --r) {
    const TEventRecord e =
        DecodeRecord<TEventRecord>(reinterpret_cast<const uint8_t*>(bytes.data() + size_t(r) * TEventRecord::kSize));
    if (!IsClockEntry(e, startDay, user) || e.EndDate != e.BeginDate || e.EndTime != e.BeginTime) continue;
    if (e.BeginTime == startHHMM) return r;
    if (fallback == 0) fallback = r;
  }
  return fallback;
}

}  // namespace

TBoardOpResult WorkClockBtnClick() {
  TakeBoardReloadFlag("WCBC");
  const int slot = State.CurrentUserSlot;
  if (slot < 1 || slot > 50) return TBoardOpResult::kNotFound;
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  TBoardIndexRecord entry;
  if (ReadBoardIndexEntry(files, slot, entry) == TBoardRead::kError) return TBoardOpResult::kFailed;
  // LOG before the board lock, as everywhere in the program.
  ScopedLocks locks;
  if (!locks.Take("LOG", "BBWC2") || !locks.Take(kInOutBoardLock, "BBWC1")) return TBoardOpResult::kBusy;
  TBoardRecord rec;
  if (ReadBoardRecord(files, slot, rec, "WCBtn1") == TBoardRead::kError) return TBoardOpResult::kFailed;
  if (rec.Initials.empty()) rec.Initials = SlotInitials(MainConfig.EmployeeInitials, slot);
  // The flags as they are now (they are written back below).
  if (ReadBoardIndexEntry(files, slot, entry) == TBoardRead::kError) return TBoardOpResult::kFailed;

  if (rec.WorkClockDay == 0) {
    if (ShowDialog(GetText(1695), 3, GetText(407), GetText(408), {}, 1) != 1) return TBoardOpResult::kCancelled;
    const std::string log = LogFilePathOfDay(Paths.DataDir.view(), State.Today);
    TEventRecord e;
    ClearEventRecord(e);
    e.BeginDate = e.EndDate = int16_t(State.Today);
    e.BeginTime = e.EndTime = int16_t(LocalTimeHHMM());
    e.EventType = EventTypeNameText(etWorkClock).empty() ? ' ' : EventTypeNameText(etWorkClock)[0];
    e.Employees[0] = State.CurrentUserInitials;
    e.Description[0] = GetText(1697);
    int32_t n = 0;
    if (!AppendCalRecordFrom(log, e, "WCBtn2", n).ok()) return TBoardOpResult::kFailed;
    rec.WorkClockDay = State.Today;
    rec.WorkClockSeconds = SecondsNow();
    rec.WorkClockRecord = n;
  } else {
    if (ShowDialog(GetText(1696), 3, GetText(407), GetText(408), {}, 1) != 1) return TBoardOpResult::kCancelled;
    const int32_t startDay = rec.WorkClockDay;
    const int startHHMM = rec.WorkClockSeconds / 3600 * 100 + rec.WorkClockSeconds / 60 % 60;
    const std::string log = LogFilePathOfDay(Paths.DataDir.view(), startDay);
    TEventRecord e;
    int32_t r = rec.WorkClockRecord;
    if (!(ReadRecordAt(log, r, "WCBtn3", e) && IsClockEntry(e, startDay, State.CurrentUserInitials.view()))) {
      // The log was renumbered (an omit or rebuild) since the clock started:
      // its entry is found again by start day, employee and text.
      r = FindClockEntry(log, startDay, startHHMM, State.CurrentUserInitials.view());
      if (r == 0 || !ReadRecordAt(log, r, "WCBtn3", e)) r = 0;
    }
    if (r > 0) {
      const int now = LocalTimeHHMM();
      e.EndDate = int16_t(State.Today);
      e.EndTime = int16_t(now);
      e.Hours = WorkClockHours(startDay, e.BeginTime, State.Today, now);
      if (!WriteRecordAt(log, r, e, "WCBtn4")) return TBoardOpResult::kFailed;
    } else {
      // Nothing left to close: the clock is let go, and the user is told
      // that no time was logged.
      ShowDialog("*" + GetText(1697) + ": " + GetText(1601), 0, GetText(29));
      WriteTraceLine("WorkClock: entry " + std::to_string(rec.WorkClockRecord) + " gone, clock reset, " +
                     State.CurrentUserInitials.str());
    }
    rec.WorkClockDay = rec.WorkClockSeconds = rec.WorkClockRecord = 0;
  }
  if (!WriteBoardRecord(files, slot, rec, entry.Flags, "WCBtn5")) return TBoardOpResult::kFailed;
  return TBoardOpResult::kDone;
}

// ---------------------------------------------------------------------------
// The announcement

std::vector<std::string> GetAnnouncement() {
  std::vector<std::string> lines;
  const std::string path = Paths.BoardMemoPath.str();
  std::string content;
  if (!platform::FileExists(path)) return {GetText(1716) + GetText(1717) + GetText(1718)};
  const platform::IoStatus st = platform::ReadWholeFile(path, content);
  if (!st.ok()) {
    ReportIOError(st, "BBMMO1");
    return lines;
  }
  lines = SplitTextLines(content);
  return lines;
}

TBoardOpResult SaveAnnouncement(std::vector<std::string>& lines) {
  ScopedLocks lock;
  if (!lock.Take(kBoardMemoLock, "SOME")) return TBoardOpResult::kBusy;
  if (ShowDialog(GetText(1914), 3, GetText(407), GetText(408), {}, 1) != 1) {
    lines = GetAnnouncement();
    return TBoardOpResult::kCancelled;
  }
  std::string content;
  for (const std::string& l : lines) content += l + "\r\n";
  const std::string path = Paths.BoardMemoPath.str();
  const platform::IoStatus st = platform::ReplaceFile(path, content);
  MakeWritable(path);
  if (!st.ok()) {
    ReportIOError(st, "BBMMO2");
    return TBoardOpResult::kFailed;
  }
  lock.Release();
  // The letters go to each signal file under its own lock, the file's
  // other letters kept.
  for (int j = 1; j <= 50; ++j) {
    const std::string initials = SlotInitials(MainConfig.EmployeeInitials, j);
    if (j == State.CurrentUserSlot || initials.empty()) continue;
    AddUserSignal(initials, State.Today, "B");
  }
  return TBoardOpResult::kDone;
}

}  // namespace calvenor
