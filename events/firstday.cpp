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

// The trace line's stamp: the user, the day and the time.
std::string Stamp(std::string_view user, int today) {
  return std::string(user) + "  " + TraceDateText(today) + " : " + TraceTimeText(false);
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

// What the carry-forward's rules go by, read once as the run starts.
struct TCarryRules {
  int Today = 0;
  int Window = 14;  // the days before today looked at
  bool DragDeadlines = false;
  bool DragPlanDeadlines = false;
  bool DragReminders = false;
  bool Ask = false;   // each item is asked about (else it is moved)
  bool Note = false;  // a moved item gets the note line
  Whose whose;
  std::string Daf;    // the schedule
};

bool Belongs(const TEventRecord& rec, const Whose& whose) {
  return whose.everyone || EventMatches(PeopleOf(rec), MakeEventFilter(whose.slot, "", "", 0, 0));
}

bool PendingReminder(const TEventRecord& rec, int today) { return rec.RemindDate != 0 && today < rec.BeginDate; }

bool InWindow(int day, const TCarryRules& r) { return day >= r.Today - (r.Window - 1) && day <= r.Today - 1; }

// The one-time item `rec` qualifies for the carry-forward.
bool OneTimeQualifies(const TEventRecord& rec, const TCarryRules& r) {
  if (rec.Deleted != 0) return false;
  const bool hasPlan = !rec.PlanName.empty();
  const bool deadline = rec.DragForward != 0 && (r.DragDeadlines || (hasPlan && r.DragPlanDeadlines));
  const bool reminder = PendingReminder(rec, r.Today) && r.DragReminders;
  if (!deadline && !reminder) return false;
  if (hasPlan && !r.DragPlanDeadlines) return false;
  return Belongs(rec, r.whose);
}

char AnswerFor(const TEventRecord& rec, const TCarryRules& r) { return r.Ask ? AskDragForward(rec) : 'D'; }

// Moves the one-time item `rec` to today (answer "D").
void DragForwardItem(TEventRecord& rec, const TCarryRules& r) {
  if (PendingReminder(rec, r.Today)) rec.RemindDate = int16_t(r.Today);
  if (rec.CarriedFromDate < 2) {
    const int from = rec.BeginDate;
    rec.CarriedFromDate = int16_t(from);
    if (r.Note && rec.RemindDate != r.Today) AddCarryForwardNote(rec, from);
  }
  if (rec.BeginDate < r.Today) rec.BeginDate = int16_t(r.Today);
  rec.EndDate = int16_t(std::max<int>(r.Today, rec.EndDate));
  if (!rec.PlanName.empty()) RedatePlanStep(rec);
}

// What the run over the one-time items did.
struct TOneTimeCounts {
  int Moved = 0, Tagged = 0, Left = 0;
};

// The one-time events and reminders of the window, block by block.
TOneTimeCounts CarryOneTimeEvents(const TCarryRules& r) {
  TOneTimeCounts counts;
  const std::string& daf = r.Daf;
  const std::string dai = CalCompanionPath(daf, "DAI");
  int32_t count = 0;
  if (!CalRecordCount(daf, count).ok() || count < 2) return counts;
  const int32_t last = count - 1;
  const int blocks = CalIndexBlock(last) + 1;
  for (int b = 0; b < blocks; ++b) {
    TCalIndexRecord block;
    if (!ReadCalIndexInto(dai, b, block, "BOEF1").ok()) continue;  // reported; nothing of this block is touched
    bool changed = false;
    for (int slot = 0; slot < kIndexSlots; ++slot) {
      const int32_t n = int32_t(b) * kIndexSlots + slot + 1;
      if (n > last) break;
      const int start = block.StartDays[size_t(slot)];
      if (start <= 0) continue;
      const int lead = block.RemindLeads[size_t(slot)];
      const bool considered = InWindow(start, r) || (r.DragReminders && lead != 0 && InWindow(start - lead, r));
      if (!considered) continue;
      TEventRecord rec;
      if (!ReadCalRecordInto(daf, n, rec, "BOEF2").ok()) continue;
      if (!OneTimeQualifies(rec, r)) continue;

      const char answer = AnswerFor(rec, r);
      if (answer == 'D') {
        DragForwardItem(rec, r);
        ++counts.Moved;
      } else if (answer == 'T') {
        if (rec.BeginDate < r.Today)
          rec.Deleted = 1;
        else
          rec.RemindDate = 0;  // the reminder of an item still to come
        ++counts.Tagged;
      } else {
        ++counts.Left;
        continue;
      }
      if (!WriteCalRecordFrom(daf, n, rec, "BOEF3").ok()) continue;
      // The index keeps what the record now says.
      SetCalIndexSlot(block, slot, rec);
      changed = true;
    }
    if (changed) static_cast<void>(WriteCalIndexFrom(dai, b, block, "BOEF4"));  // a failure is reported by the write
  }
  return counts;
}

// Each unfinished occurrence of a recurring event in the window becomes a
// one-time event of today; its day leaves the series afterwards.
void CarryRecurringEvents(const TCarryRules& r) {
  if (!r.DragDeadlines) return;
  const std::string& daf = r.Daf;
  const TRecurQuery anyone = MakeRecurQuery(0, "", "", "");
  for (int k = r.Today - (r.Window - 1); k <= r.Today - 1; ++k) {
    if (!IsRecurDayInRange(k)) continue;
    const TRecurDayFacts facts = RecurDayFacts(k);
    for (int e = 1; e <= RecurTable.Count(); ++e) {
      if (!RecurEntryOccurs(e, facts, anyone) || IsExceptionDate(e, k)) continue;
      const int32_t n = std::abs(RecurTable.Entry(e).RecNum);
      if (!ReadCalRecord(daf, n, "BOEF5").ok()) continue;
      TEventRecord& rec = Records.EventRec;
      // The record decides: another station may have copied this day since
      // the table was built.
      if (rec.Recurring == 0 || IsExceptionDate(rec, int16_t(k)) || rec.DragForward == 0 || rec.Deleted != 0) continue;
      if (!Belongs(rec, r.whose)) continue;

      if (rec.CarriedFromDate < 2) {
        rec.CarriedFromDate = int16_t(k);
        AddCarryForwardNote(rec, k);
      }
      if (rec.BeginDate < r.Today) rec.BeginDate = int16_t(r.Today);
      rec.EntryDate = int16_t(r.Today);
      rec.EntryTime = int16_t(LocalTimeHHMM());
      rec.EndDate = int16_t(r.Today);
      rec.Recurring = 0;
      // A copy for today has no reminder ahead of it: its index lead is 0.
      rec.RemindDate = 0;
      int32_t copy = 0;
      if (!AppendCalRecord(daf, "BOEF6", copy).ok()) continue;  // the series stays as it was
      ++CarryForwardReport.Copied;

      if (!ReadCalRecord(daf, n, "BOEF7").ok()) continue;
      const TExceptionAdd added = AddExceptionDate(Records.EventRec, int16_t(k), true);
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

int CarryForwardDate(char mode, std::string_view dataDir, int today) {
  const std::string path = platform::DataFilePath(dataDir, kCarryForwardFile);
  const int yesterday = today - 1;
  if (path.empty()) return yesterday;
  if (mode == 'W') {
    const platform::IoStatus st = platform::ReplaceFile(path, CarryForwardDateText(today));
    if (!st.ok()) ReportIOError(st, "FUD");
    MakeWritable(path);
    return today;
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

bool AddCarryForwardNote(TEventRecord& rec, int day) {
  auto& lines = rec.Description;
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
  if (MainConfig.CarryForwardAll != 0) CarryForwardDate('W', Paths.DataDir.view(), State.Today);

  if (ScopedLocks locks; locks.Take("SCHED", "BOEF !!")) {
    CarryForwardReport.LockHad = true;
    {
      ScopedRestore scheduleMode(State.LogMode, false);
      SelectCalendarFiles();

      TCarryRules rules;
      rules.Today = State.Today;
      rules.Window = CarryForwardWindow;
      rules.DragDeadlines = MainConfig.DragDeadlines != 0;
      rules.DragPlanDeadlines = MainConfig.DragPlanDeadlines != 0;
      rules.DragReminders = MainConfig.DragReminders != 0;
      rules.Ask = MainConfig.ConfirmDragging != 0 && !MidnightRollover;
      rules.Note = Switches.CarryForwardNote;
      rules.Daf = Paths.SchedPath.str();
      const std::string_view user = State.CurrentUserInitials.view();
      const bool mainUser = State.CurrentUserInitials == MainConfig.MainUserInitials;
      rules.whose.everyone = user.empty() || MainConfig.CarryForwardAll != 0 ||
                             ((MainConfig.CarryForwardNoAsk != 0 || MidnightRollover) && mainUser);
      if (!rules.whose.everyone) rules.whose.slot = LastEmployeeSlot(user, MainConfig.EmployeeInitials);

      // The schedule's reads go through one open set for the whole run.
      const bool hold = !CalFilesHeldOpen() && HoldCalFilesOpen(Paths.SchedPath.view()).ok();
      const TOneTimeCounts counts = CarryOneTimeEvents(rules);
      CarryForwardReport.Moved += counts.Moved;
      CarryForwardReport.Tagged += counts.Tagged;
      CarryForwardReport.Left += counts.Left;
      CarryRecurringEvents(rules);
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
  if (TraceOn()) WriteTraceLine("EarlyMorningStuff: " + Stamp(State.CurrentUserInitials.view(), State.Today));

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
      WriteTraceLine("EMstuff: " + Stamp(State.CurrentUserInitials.view(), State.Today) +
                     "   lastDateUsed = " + TraceDateText(MainConfig.LastDayUsed));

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
        carry = State.CurrentUserInitials == MainConfig.MainUserInitials;
      else if (MainConfig.CarryForwardAll != 0)
        carry = false;
    }
    if (carry && (MainConfig.DragDeadlines != 0 || MainConfig.DragReminders != 0 ||
                  MainConfig.DragPlanDeadlines != 0)) {
      const int reference = MainConfig.CarryForwardAll != 0 ? CarryForwardDate('R', Paths.DataDir.view(), today) : previous;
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
