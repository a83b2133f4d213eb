#include "events/firstday.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/backups.h"
#include "core/board.h"
#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/dragdl.h"
#include "events/eventtypes.h"
#include "events/plans.h"
#include "events/recur.h"
#include "platform/files.h"

namespace calvenor {

int CarryForwardWindow = 14;
bool MidnightRollover = false;
TFirstStartReport FirstStartReport;
TCarryForwardReport CarryForwardReport;

namespace {

constexpr std::string_view kCarryForwardFile = "1USRDATE.DAF";
// The longest text of the file that is read.
constexpr size_t kCarryForwardTextLength = 10;

std::string Stamp() {
  return State.CurrentUserInitials.str() + "  " + TraceDateText(State.Today) + " : " + TraceTimeText(false);
}

bool IsMainUser() { return State.CurrentUserInitials == MainConfig.MainUserInitials; }

// The last employee slot 1..50 holding the user's initials; 0 when none.
uint8_t UserSlot() {
  uint8_t slot = 0;
  if (State.CurrentUserInitials.empty()) return 0;
  for (size_t i = 0; i < MainConfig.EmployeeInitials.size(); ++i)
    if (MainConfig.EmployeeInitials[i] == State.CurrentUserInitials) slot = uint8_t(i + 1);
  return slot;
}

std::string DafBase(std::string_view daf) {
  return std::string(daf.substr(0, daf.size() >= 4 ? daf.size() - 4 : 0));
}

// ---------------------------------------------------------------------------
// The time slips of an earlier day

// The parked time slips are kept while record 1 of the user's file is dated
// today; otherwise the file goes. A file that cannot be read is kept.
bool ResetTimeSlips() {
  if (Paths.TimeSlipPath.empty()) return false;
  const std::string path = FindDataFile(Paths.TimeSlipPath.view());
  if (!platform::FileExists(path)) return false;
  ResetStopwatch();
  Records.TimeSlipRec.SlipDate = 0;  // a file without record 1 holds no slip of today
  const platform::IoStatus st = TimeSlipFile(1, 'R');
  if (!st.ok() && st.code != platform::kIoReadPastEnd) return false;
  if (Records.TimeSlipRec.SlipDate == State.Today) return false;
  return platform::DeleteFile(path).ok();
}

// ---------------------------------------------------------------------------
// Carry-forward helpers

// Who the carry-forward works for.
struct Whose {
  bool everyone = false;
  uint8_t slot = 0;
};

bool Belongs(const Whose& whose) { return whose.everyone || EventMatches(whose.slot, "", "", 0, 0); }

bool PendingReminder(const TEventRecord& rec) { return rec.RemindDate != 0 && State.Today < rec.BeginDate; }

bool InWindow(int day) { return day >= State.Today - (CarryForwardWindow - 1) && day <= State.Today - 1; }

// The one-time item in EventRec qualifies for the carry-forward.
bool OneTimeQualifies(const Whose& whose) {
  const TEventRecord& rec = Records.EventRec;
  if (rec.Deleted != 0) return false;
  const bool hasPlan = !rec.PlanName.empty();
  const bool deadline =
      rec.DragForward != 0 && (MainConfig.DragDeadlines != 0 || (hasPlan && MainConfig.DragPlanDeadlines != 0));
  const bool reminder = PendingReminder(rec) && MainConfig.DragReminders != 0;
  if (!deadline && !reminder) return false;
  if (hasPlan && MainConfig.DragPlanDeadlines == 0) return false;
  return Belongs(whose);
}

char AnswerFor() {
  if (MainConfig.ConfirmDragging == 0 || MidnightRollover) return 'D';
  return AskDragForward(Records.EventRec);
}

// Moves the one-time item in EventRec to today (answer "D").
void DragForwardItem() {
  TEventRecord& rec = Records.EventRec;
  if (PendingReminder(rec)) rec.RemindDate = int16_t(State.Today);
  if (rec.CarriedFromDate < 2) {
    const int from = rec.BeginDate;
    rec.CarriedFromDate = int16_t(from);
    if (Switches.CarryForwardNote && rec.RemindDate != State.Today) AddCarryForwardNote(from);
  }
  if (rec.BeginDate < State.Today) rec.BeginDate = int16_t(State.Today);
  rec.EndDate = int16_t(std::max<int>(State.Today, rec.EndDate));
  if (!rec.PlanName.empty()) RedatePlanStep();
}

// The one-time events and reminders of the window, block by block.
void CarryOneTimeEvents(const Whose& whose) {
  const std::string daf = Paths.SchedPath.str();
  const std::string dai = CalCompanionPath(daf, "DAI");
  int32_t count = 0;
  if (!CalRecordCount(daf, count).ok() || count < 2) return;
  const int32_t last = count - 1;
  const int blocks = CalIndexBlock(last) + 1;
  for (int b = 0; b < blocks; ++b) {
    if (!ReadCalIndex(dai, b, "BOEF1").ok()) continue;  // reported; nothing of this block is touched
    TCalIndexRecord block = Records.CalIndexRec;
    bool changed = false;
    for (int slot = 0; slot < kIndexSlots; ++slot) {
      const int32_t n = int32_t(b) * kIndexSlots + slot + 1;
      if (n > last) break;
      const int start = block.StartDays[size_t(slot)];
      if (start <= 0) continue;
      const int lead = block.RemindLeads[size_t(slot)];
      const bool considered =
          InWindow(start) || (MainConfig.DragReminders != 0 && lead != 0 && InWindow(start - lead));
      if (!considered) continue;
      if (!ReadCalRecord(daf, n, "BOEF2").ok()) continue;
      if (!OneTimeQualifies(whose)) continue;

      const char answer = AnswerFor();
      if (answer == 'D') {
        DragForwardItem();
        ++CarryForwardReport.Moved;
      } else if (answer == 'T') {
        if (Records.EventRec.BeginDate < State.Today)
          Records.EventRec.Deleted = 1;
        else
          Records.EventRec.RemindDate = 0;  // the reminder of an item still to come
        ++CarryForwardReport.Tagged;
      } else {
        ++CarryForwardReport.Left;
        continue;
      }
      if (!WriteCalRecord(daf, n, "BOEF3").ok()) continue;
      // The index keeps what the record now says.
      SetCalIndexSlot(block, slot, Records.EventRec);
      changed = true;
    }
    if (changed) {
      Records.CalIndexRec = block;
      static_cast<void>(WriteCalIndex(dai, b, "BOEF4"));  // a failure is reported by the write
    }
  }
}

// Each unfinished occurrence of a recurring event in the window becomes a
// one-time event of today; its day leaves the series afterwards.
void CarryRecurringEvents(const Whose& whose) {
  if (MainConfig.DragDeadlines == 0) return;
  const std::string daf = Paths.SchedPath.str();
  const TRecurQuery anyone = MakeRecurQuery(0, "", "", "");
  for (int k = State.Today - (CarryForwardWindow - 1); k <= State.Today - 1; ++k) {
    if (!IsRecurDayInRange(k)) continue;
    const TRecurDayFacts facts = RecurDayFacts(k);
    for (int e = 1; e <= RecurTable.Count(); ++e) {
      if (!RecurEntryOccurs(e, facts, anyone) || IsExceptionDate(e, k)) continue;
      const int32_t n = std::abs(RecurTable.Entry(e).RecNum);
      if (!ReadCalRecord(daf, n, "BOEF5").ok()) continue;
      TEventRecord& rec = Records.EventRec;
      // The record decides: another station may have copied this day since
      // the table was built.
      if (rec.Recurring == 0 || IsExceptionDate(int16_t(k)) || rec.DragForward == 0 || rec.Deleted != 0) continue;
      if (!Belongs(whose)) continue;
      State.CommandKey = 0;

      if (rec.CarriedFromDate < 2) {
        rec.CarriedFromDate = int16_t(k);
        AddCarryForwardNote(k);
      }
      if (rec.BeginDate < State.Today) rec.BeginDate = int16_t(State.Today);
      rec.EntryDate = int16_t(State.Today);
      rec.EntryTime = int16_t(LocalTimeHHMM());
      rec.EndDate = int16_t(State.Today);
      rec.Recurring = 0;
      // A copy for today has no reminder ahead of it: its index lead is 0.
      rec.RemindDate = 0;
      int32_t copy = 0;
      if (!AppendCalRecord(daf, "BOEF6", copy).ok()) continue;  // the series stays as it was
      ++CarryForwardReport.Copied;

      if (!ReadCalRecord(daf, n, "BOEF7").ok()) continue;
      const TExceptionAdd added = AddExceptionDate(int16_t(k), true);
      CarryForwardReport.ExceptionsDropped += added.DroppedCount;
      if (!added.Added) continue;
      if (WriteCalRecord(daf, n, "BOEF8").ok()) SetRecurEntry(n, Records.EventRec, 0);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// 1USRDATE.DAF

std::string CarryForwardDateText(int day) {
  if (day <= 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", YearOf(day), MonthOf(day), DayOf(day));
  return text;
}

int ParseCarryForwardDate(std::string_view text) {
  const std::string t = TrimStr(text.substr(0, std::min(text.size(), kCarryForwardTextLength)));
  if (t.empty()) return 0;
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-' &&
      std::sscanf(t.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3) {
    if (y < 1985 || y > 2072 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(m, y)) return 0;
    return DayNumberOfDate(y, m, d);
  }
  // A date as an earlier version wrote it, in its user's style.
  const int32_t day = ParseDate(t, std::string_view("", 0), false);
  return day == kInvalidDate ? 0 : day;
}

int CarryForwardDate(char mode) {
  const std::string path = platform::DataFilePath(Paths.DataDir.view(), kCarryForwardFile);
  const int yesterday = State.Today - 1;
  if (path.empty()) return yesterday;
  if (mode == 'W') {
    const platform::IoStatus st = platform::ReplaceFile(path, CarryForwardDateText(State.Today));
    if (!st.ok()) ReportIOError(st, "FUD");
    MakeWritable(path);
    return State.Today;
  }
  if (!platform::FileExists(path)) {
    const platform::IoStatus st = platform::ReplaceFile(path, CarryForwardDateText(yesterday));
    if (!st.ok()) ReportIOError(st, "FUD");
    MakeWritable(path);
    return yesterday;
  }
  std::string text;
  const platform::IoStatus st = platform::ReadWholeFile(path, text, 256);
  if (!st.ok()) {
    ReportIOError(st, "FUD");
    return yesterday;
  }
  const int day = ParseCarryForwardDate(text);
  return day > 0 ? day : yesterday;
}

// ---------------------------------------------------------------------------
// The note line

std::string CarryForwardNoteLine(int day) {
  return (GetText(237) + " " + TrimStr(FormatDate(day, false, false)) + ")").substr(0, 41);
}

bool AddCarryForwardNote(int day) {
  auto& lines = Records.EventRec.Description;
  size_t last = 0;  // line 1 when lines 2 to 15 are all blank
  for (size_t i = 1; i <= 14; ++i)
    if (!TrimStr(lines[i].view()).empty()) last = i;
  const std::string mark = GetText(237);
  if (last > 0 && !mark.empty() && lines[last].view().find(mark) != std::string_view::npos) return false;
  lines[last + 1] = CarryForwardNoteLine(day);
  return true;
}

// ---------------------------------------------------------------------------
// The carry-forward

void CarryForwardEvents() {
  CarryForwardReport = TCarryForwardReport{};
  State.CarryForwardActive = true;
  if (MainConfig.CarryForwardAll != 0) CarryForwardDate('W');

  if (ScopedLocks locks; locks.Take("SCHED", "BOEF !!")) {
    CarryForwardReport.LockHad = true;
    {
      ScopedRestore scheduleMode(State.LogMode, false);
      SelectCalendarFiles();

      Whose whose;
      whose.everyone = State.CurrentUserInitials.empty() || MainConfig.CarryForwardAll != 0 ||
                       ((MainConfig.CarryForwardNoAsk != 0 || MidnightRollover) && IsMainUser());
      if (!whose.everyone) whose.slot = UserSlot();

      // The schedule's reads go through one open set for the whole run.
      const bool hold = !CalFilesHeldOpen() && HoldCalFilesOpen(Paths.SchedPath.view()).ok();
      CarryOneTimeEvents(whose);
      CarryRecurringEvents(whose);
      if (hold) ReleaseCalFiles();

      MakeWritable(Paths.SchedPath.view());
    }
    SetLogFileNames(State.Today);
    SelectCalendarFiles();
  }
  State.CarryForwardActive = false;
}

// ---------------------------------------------------------------------------
// The first start of a day

void InstallFirstStartOfDay() { StartupServices.EarlyMorningStuff = &EarlyMorningStuff; }

void EarlyMorningStuff() {
  FirstStartReport = TFirstStartReport{};
  if (TraceOn()) WriteTraceLine("EarlyMorningStuff: " + Stamp());

  // The lock is held through the backup, which may take long: "!!" keeps a
  // waiting station from breaking it by its age.
  ScopedLocks configLock;
  if (!configLock.Take("CFGMAIN", "ErlMrnStf !!")) {
    if (LockAnswer == kEscKey) State.FatalStop = true;
  } else {
    FirstStartReport.LockHad = true;
    const int today = State.Today;
    const int lastMonth = YearOf(PersonalConfig.LastDayUsed) * 12 + MonthOf(PersonalConfig.LastDayUsed);
    if (PersonalConfig.LastDayUsed <= 0 || lastMonth != YearOf(today) * 12 + MonthOf(today)) {
      {
        ScopedRestore logMode(State.LogMode, true);
        SetLogFileNames(today);
        OpenCalendarFiles(DafBase(Paths.LogPath.view()));
      }
      SetLogFileNames(today);
      SelectCalendarFiles();
    }

    ReadMainConfig("ErlyMrn 1");
    ReadPersonalConfig();

    const bool officeFirst = MainConfig.LastDayUsed != today;
    FirstStartReport.OfficeFirstStart = officeFirst;
    // The day counts as done for the office and the user only once its
    // backup is made and the office's last day used is stored; otherwise the
    // next start is again the day's first and makes the backup again.
    bool dayDone = true;
    if (officeFirst) {
      DailyConfigCopy();
      if (Switches.DailyBackup) {
        FirstStartReport.BackupRan = true;
        TBackupReport backup;
        FirstStartReport.Backup = BackupAllFiles(kBackupDaily, kBackupAllKinds, &backup);
        if (BackupFailed(FirstStartReport.Backup)) dayDone = false;
        const std::string notice = DailyBackupNotice(backup);
        if (StartupServices.RefreshSplash) StartupServices.RefreshSplash(notice);
        if (!dayDone) {
          Beep();
          ShowDialog(notice + GetText(3092), 0, GetText(29));
        }
      }
      if (State.FatalStop) return;
    }

    const int previous = PersonalConfig.LastDayUsed;
    const int officePrevious = MainConfig.LastDayUsed;
    PersonalConfig.LastDayUsed = int16_t(today);
    MainConfig.LastDayUsed = int16_t(today);
    if (TraceOn())
      WriteTraceLine("EMstuff: " + Stamp() + "   lastDateUsed = " + TraceDateText(MainConfig.LastDayUsed));

    // Only the last day used changes in the shared file, read and written
    // under "MCFG": what other stations saved meanwhile stays. A failed
    // update is reported by it.
    if (officeFirst && dayDone &&
        !UpdateMainConfig("ErlyMrn 2", [today](TMainConfig& m) { m.LastDayUsed = int16_t(today); }))
      dayDone = false;
    FirstStartReport.DayDone = dayDone;
    if (dayDone) {
      WritePersonalConfig();
    } else {
      // Neither day is stored, now or by a later write of either record.
      PersonalConfig.LastDayUsed = int16_t(previous);
      MainConfig.LastDayUsed = int16_t(officePrevious);
    }
    configLock.Release();
    // The configuration was read again from the files: the switches given
    // at start hold for the rest of the run, so they are laid over it again
    // (after the write, so that they never go into the stored files).
    ApplySwitchOverlay(MainConfig, PersonalConfig);

    bool carry = true;
    if (!officeFirst) {
      if (MainConfig.CarryForwardNoAsk != 0)
        carry = IsMainUser();
      else if (MainConfig.CarryForwardAll != 0)
        carry = false;
    }
    if (carry && (MainConfig.DragDeadlines != 0 || MainConfig.DragReminders != 0 ||
                  MainConfig.DragPlanDeadlines != 0)) {
      const int reference = MainConfig.CarryForwardAll != 0 ? CarryForwardDate('R') : previous;
      if (reference != today && reference != 0) {
        FirstStartReport.CarryForwardRan = true;
        CarryForwardEvents();
      }
    }

    if (State.OnNetwork && officeFirst && MainConfig.KeepOutmarks == 0) FirstStartReport.SignedOut = SignAllOut();
  }

  FirstStartReport.TimeSlipsReset = ResetTimeSlips();
}

}  // namespace calvenor
