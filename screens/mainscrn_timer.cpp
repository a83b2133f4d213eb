#include "screens/mainscrn_timer.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/macrotext.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/firstday.h"
#include "events/moves.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "admin/cardcsv.h"
#include "admin/eventcsv.h"
#include "admin/exchange.h"
#include "admin/importrpt.h"
#include "office/boardwindow.h"
#include "office/boardentryform.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/daymove.h"
#include "screens/editsteps.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"

namespace calvenor {

TTimerState TimerState;

int StationRollOverTime(int baseHHMM, int slot, bool onNetwork) {
  if (!onNetwork) return 0;
  if (slot >= 1 && slot <= 59) return baseHHMM + slot;
  if (slot >= 61 && slot <= 99) return baseHHMM + 40 + slot;
  return -1;
}

bool RollOverDue(int32_t today, int nowHHMM, int32_t lastRollOverDay, int stationTime) {
  return stationTime >= 0 && today > lastRollOverDay && nowHHMM >= stationTime;
}

void MidnightUpdate() {
  {
    ScopedRestore logMode(State.LogMode, false);
    ScopedRestore ledger(GenLedgerMode);
    SelectCalendarFiles();
    if (StartupServices.EarlyMorningStuff) StartupServices.EarlyMorningStuff();
    MidnightRollover = false;
  }
  if (State.LogMode) {
    SetLogFileNames(State.SelectedDay);
    SelectCalendarFiles();
  }
}

TSignalActions SignalActions(const TUserSignal& signal, int32_t selectedDay) {
  TSignalActions a;
  a.RebuildRecurring = signal.Has(kSignalRecurring);
  a.UpdateAlarms = signal.Has(kSignalAlarms);
  // The day a signal names is only the first day of the first event written
  // since the last look: an event running into the selected day from an
  // earlier one, or a second event written before the look, names no day of
  // its own. Any event written (A) therefore fills the list again.
  a.FillDayList = a.RebuildRecurring || a.UpdateAlarms || (signal.Day != 0 && signal.Day == selectedDay);
  // For the same reason the whole shown month is placed again, not only the
  // named day's cell.
  a.PlaceMonth = a.FillDayList || (signal.Day > 0 && MonthOf(signal.Day) == MonthOf(selectedDay) &&
                                   YearOf(signal.Day) == YearOf(selectedDay));
  a.Board = signal.Has(kSignalMessage);
  a.Announcement = signal.Has(kSignalBoard);
  return a;
}

std::string NoticeQuestion(const TUserNotice& n) {
  std::string text = GetText(1318) + " " + n.Owner.substr(0, 3) + GetText(1319) + " " + FormatDate(n.BeginDate, false, false);
  if (n.BeginTime != 0) text += GetText(1320) + " " + FormatTime(n.BeginTime, false, true, false);
  return text;
}

bool NoticeMatchesRecord(const TUserNotice& n, std::string_view schedPath) {
  if (n.RecNum <= 0 || schedPath.empty()) return false;
  // A record past the end of the file (the file was rebuilt shorter) is no
  // match, not a read error.
  int32_t count = 0;
  if (!CalRecordCount(schedPath, count).ok() || n.RecNum >= count) return false;
  TEventRecord rec;
  const platform::IoStatus st = ReadCalRecordInto(schedPath, n.RecNum, rec, "MSTT1");
  if (!st.ok()) return false;
  return rec.Deleted == 0 && rec.BeginDate == n.BeginDate && rec.Owner.view() == std::string_view(n.Owner);
}

namespace {

// The cards of the bound set (record 0 included) and their keys.
bool ReadCardKeys(TCardKeyIndex& keys) {
  int64_t size = 0;
  const std::string daf = CardFilePath("DAF");
  if (platform::FileExists(daf)) {
    platform::File f;
    if (!f.Open(daf, platform::OpenMode::kRead).ok() || !f.Size(size).ok()) return false;
  }
  keys.RecordCount = int32_t(size / int64_t(TCardRecord::kSize));
  for (int32_t n = 1; n < keys.RecordCount; ++n) {
    TCardRecord card;
    if (!ReadCardInto(n, card, "IMPPROJ0").ok()) return false;
    if (card.Tagged == 0) keys.Add(TrimStr(card.CardId.view()), n);
  }
  return true;
}

}  // namespace

bool ImportCardFilesAtStart(bool deleteFiles, TImportTally& tally,
                            const std::function<void(int, const std::string&)>& progress) {
  tally = TImportTally{};
  ScopedLocks locks;
  if (!locks.TakeWith("PROJ", "MSTT2 !!", [](std::string_view name, std::string_view purpose) {
        TryLock(name, purpose);
        return LockBusy == 0;
      }))
    return false;
  const std::string dir(Paths.DataDir.view());
  for (const char* name : {"IMPPROJ.TXT", "IMPPROJ.CSV", "IMPPHON.TXT", "IMPPHON.CSV"}) {
    const std::string path = platform::FindFileNoCase(dir, name);
    if (path.empty()) continue;
    const bool phone = name[3] == 'P' && name[4] == 'H';
    const bool phoneText = phone && std::string_view(name).substr(8) == "TXT";
    if (phone)
      UsePhoneBookCards();
    else
      UseProjectCards();
    std::string text;
    TCardKeyIndex keys;
    if (!platform::ReadWholeFile(path, text).ok() || !ReadCardKeys(keys)) {
      // Not read: left in place for the next start, and said so.
      tally.Rejected.push_back(std::string(PathName(path)) + ": " + GetText(2809));
      ++tally.GivenUp;
      continue;
    }
    const auto fileLine = [&](int64_t line) { return std::string(PathName(path)) + ", line " + std::to_string(line); };
    bool whole = true;  // every line of the file stored or found already
    const TImportFileText decoded = ImportFileText(text);
    if (!decoded.Refusal.empty()) {
      // Not read (its encoding, or no text): left in place, and said why.
      tally.Rejected.push_back(std::string(PathName(path)) + ": " + GetText(3121) + decoded.Refusal);
      ++tally.GivenUp;
      continue;
    }
    text = decoded.Text;
    TImportReader reader(text, std::string_view(name).substr(8) == "CSV", false);
    while (!reader.AtEnd()) {
      const int64_t lineNo = reader.LineNo();
      TCardRecord card;
      const TCardImportResult r = ImportCardLine(
          reader, keys, [](int32_t n, TCardRecord& c) { return ReadCardInto(n, c, "IMPPROJ3"); }, card);
      ++tally.Lines;
      if (r.Verdict == TImportVerdict::kRejected) {
        AddRejectedLine(tally, fileLine(lineNo), r.Reason);
        whole = false;
        continue;
      }
      if (r.Verdict == TImportVerdict::kSkipped) {
        ++tally.Skipped;
        continue;
      }
      // The pick-up at start adds new cards only; a known card ID is left alone.
      if (r.Verdict != TImportVerdict::kImported || r.CardNum != kImportNewCard) {
        ++tally.Duplicates;
        continue;
      }
      // A card needs its key; a phone book text line may go by its name.
      const std::string key = TrimStr(card.CardId.view());
      const size_t nameSize = TrimStr(card.Name.view()).size();
      const bool byName = key.empty() && phoneText && nameSize >= 1 && nameSize <= 12;
      if (!byName && (key.empty() || key.size() > 12)) {
        ++tally.Skipped;
        continue;
      }
      if (!key.empty() && keys.Find(key) != 0) {
        ++tally.Duplicates;
        continue;
      }
      const int32_t n = std::max<int32_t>(keys.RecordCount, 1);
      if (!WriteCardFrom(n, card, "IMPPROJ1").ok()) {
        ++tally.GivenUp;
        tally.GivenUpLines.push_back(lineNo);
        whole = false;
        break;
      }
      if (!key.empty()) keys.Add(key, n);
      keys.RecordCount = n + 1;
      ++tally.Stored;
      if (progress) progress(tally.Stored, key);
    }
    // "/IPX" deletes only a file whose every line was stored or found: one
    // with lines rejected or not stored stays, so that nothing of it is lost.
    if (deleteFiles && whole) (void)platform::DeleteFile(path);
  }
  UseProjectCards();
  return true;
}

// ---------------------------------------------------------------------------
// The steps of the main window's timer

void TMonthScreen::TimerClock() {
  TimerState.NowHHMM = LocalTimeHHMM();
  if (ClockShiftHours > -99) {
    TodayBtn->SetText(FormatDate(State.Today, false, false));
    TopTodayBtn->SetText(TodayBtn->Text());
  }
  // The caption changes once a minute; setting it only then keeps the idle
  // tick cheap.
  const std::string time = FormatTime(TimerState.NowHHMM, true, false, true);
  if (TimeBox->Text() != time) {
    TimeBox->SetText(time);
    TopTimeLbl->SetText(time);
  }
  if (MainCommands.StopwatchTick.Wired()) MainCommands.StopwatchTick();
}

void TMonthScreen::TimerRollOver() {
  if (TimerState.RollOverRunning) return;
  if (TimerState.LastRollOverDay == 0) TimerState.LastRollOverDay = State.Today;
  const platform::LocalDateTime now = platform::Now();
  const int32_t systemDay = DayNumberOfDate(now.year, now.month, now.day);
  const int slot = State.CurrentUserSlot;
  const int stationTime =
      StationRollOverTime(RollOverBaseHHMM(MainConfig.RollOverHour), slot, State.OnNetwork);
  if (!RollOverDue(systemDay, TimerState.NowHHMM, TimerState.LastRollOverDay, stationTime)) return;

  // Set before the work: a tick inside one of its dialogs does not start it
  // again, and a failed roll-over is not tried again every tick.
  TimerState.LastRollOverDay = systemDay;
  TimerState.RollOverRunning = true;
  const int32_t dayBefore = State.Today;
  State.Today = systemDay;
  TodayBtn->SetText(FormatDate(State.Today, false, false));
  TopTodayBtn->SetText(TodayBtn->Text());
  if (Switches.MidnightUpdateOn) {
    const int n = TimerState.NowHHMM;
    if (MainConfig.TraceLog != 0)
      WriteTraceLine("MIDNIGHT UPDATING: USER(" + State.CurrentUserInitials.str() + ") TIME(" + std::to_string(n) +
                     ") THISKEY(" + std::to_string(slot) + ")  TIME-40(" + std::to_string(n - 40) + ")");
    MidnightRollover = true;
    MidnightUpdate();
    if (State.SelectedDay == dayBefore) {
      State.SelectedDay = State.Today;
      ResetCellMap();
      PaintMonth();
    }
    UpdateAlarmList();
    if (MainConfig.TraceLog != 0) WriteTraceLine(std::string("  UPDATED(") + (State.FatalStop ? "FALSE" : "TRUE") + ")");
  } else {
    ShowDialog(calvenor::GetText(1909), 3, {}, {}, calvenor::GetText(29), 3);
    TodayBtnClick(this);
  }
  TimerState.RollOverRunning = false;
}

void TMonthScreen::TimerQueuedCommand() {
  if ((Command.QueuedCommandKey == 0 && !Switches.DayViewDefault) || Command.CommandRunning) return;
  const char key = Command.QueuedCommandKey != 0 ? Command.QueuedCommandKey : char(13);
  Command.QueuedCommandKey = 0;
  DoCommandKey(this, key);
}

void TMonthScreen::TimerSignalFile() {
  // The gate of the signal and the notice file: once a minute.
  if (!State.OnNetwork || !Switches.NotifyPeople || TimerState.LastSignalMinute == TimerState.NowHHMM ||
      !MainScreenPainted)
    return;
  // While the user's own editor is open the day list still follows what the
  // other stations wrote; the office board and the notices, which open
  // windows of their own, wait until the editor has closed.
  const bool editorOpen = EditorOpener.EditorOpen;
  TimerState.LastSignalMinute = TimerState.NowHHMM;
  ++TimerState.SignalFileChecks;
  TSignalActions a;
  if (!editorOpen) {
    TimerState.NoticeCheckDue = true;
    a.Board = std::exchange(TimerState.BoardSignalWaiting, false);
    a.Announcement = std::exchange(TimerState.AnnouncementWaiting, false);
  }
  TUserSignal signal;
  bool found = false;
  // A claim that fails leaves the file for the next minute.
  if (ClaimUserSignal(State.CurrentUserInitials.view(), signal, found) && found) {
    const TSignalActions read = SignalActions(signal, State.SelectedDay);
    a.RebuildRecurring = read.RebuildRecurring;
    a.UpdateAlarms = read.UpdateAlarms;
    a.FillDayList = read.FillDayList;
    a.PlaceMonth = read.PlaceMonth;
    a.Board = a.Board || read.Board;
    a.Announcement = a.Announcement || read.Announcement;
  }
  if (a.RebuildRecurring) (void)BuildRecurTable();  // a table that cannot be read is reported where it fails
  if (a.UpdateAlarms) UpdateAlarmList();
  if (a.FillDayList && MainCommands.FillDayList.Wired()) MainCommands.FillDayList(State.SelectedDay);
  if (a.PlaceMonth && !State.LogMode) {
    // The cells are painted from the month map and the day marks, which are
    // read from the files only when the month is placed: another station's
    // items show in the cells once the shown month is placed again (one pass
    // over the month through the index, as paging to it does).
    OpenDayFiles();
    ResetCellMap();
    // A failed read was reported by the reader; the cells show what was read.
    (void)PaintMonthOf(*MonthScreenImage->Canvas(), State.SelectedDay);
    if (!State.CompactMode) DrawSelectionFrame(SelectedColumn, SelectedRow, PersonalConfig.BorderColor);
    MonthScreenImage->Invalidate();
  }
  if (editorOpen) {
    TimerState.BoardSignalWaiting = TimerState.BoardSignalWaiting || a.Board;
    TimerState.AnnouncementWaiting = TimerState.AnnouncementWaiting || a.Announcement;
    return;
  }
  if (a.Board) {
    if (!TrayMode()) RestoreFromTray();
    TimerState.TrayFlashState = 1;
    if (BoardShowing) {
      BoardWindowSignalled(true, false);
    } else {
      BoardAlertPending = true;  // the board plays it as it shows
      BoardMode = 0;
      BoardSession.ArchiveView = false;
      TMonthCommandWindow window(*this);
      ScopedRestore boardFromTimer(TimerState.BoardFromTimer, true);
      ShowCommandForm(window, [] { FormEntries.BoardWindow(); });
    }
    if (TrayMode()) {
      TimerState.TrayFlashState = 0;
      RestoreFromTray();
    }
  }
  if (a.Announcement) BoardWindowSignalled(false, true);
}

void TMonthScreen::TimerNoticeFile() {
  // Within the gate of the signal file: once a minute.
  if (!TimerState.NoticeCheckDue || TimerState.NoticeInProgress) return;
  TimerState.NoticeCheckDue = false;
  const std::string path = UserNoticePath(State.CurrentUserInitials.view());
  if (path.empty() || !platform::FileExists(path)) return;
  TimerState.NoticeInProgress = true;
  std::vector<TUserNotice> notices;
  {
    // The notices concern the schedule.
    ScopedRestore logMode(State.LogMode, false);
    ScopedRestore ledger(GenLedgerMode, false);
    if (ClaimUserNotices(State.CurrentUserInitials.view(), notices) && MayChangeData()) {
      const std::string sched(Paths.SchedPath.view());
      const TCommandLetters L = CommandLetters();
      TMonthCommandWindow window(*this);
      for (const TUserNotice& n : notices) {
        Beep();
        RestoreFromTray();
        if (ShowDialog(NoticeQuestion(n) + "?", 3, calvenor::GetText(407), calvenor::GetText(408), {}, 2) != 1) continue;
        if (!NoticeMatchesRecord(n, sched)) {
          // Omit, rebuild or archive may have renumbered the records since
          // the notice was written: the record is not that event any more.
          ShowDialog(calvenor::GetText(2560), 0, calvenor::GetText(29), {}, {}, 1);
          continue;
        }
        Command.PrevSelectedDay = State.SelectedDay;
        TEditorRequest request;
        request.CommandKey = L.Edit;
        request.RecNum = n.RecNum;
        request.PresetBeginTime = 0;
        request.PresetEndTime = 0;
        request.ChangedFromDay = State.SelectedDay;
        request.KeepEntryPreset = true;
        TEditorResult result;
        ShowCommandForm(window, [&] { result = RunEditorForWindow(request); });
        TAfterEditHands hands;
        hands.HideDetail = [&window] { window.HideEventDetail(); };
        hands.ShowProjectList = [](int r) { MainCommands.ShowProjectList(r); };
        hands.FillSuspenseMenu = [] {
          if (MainCommands.FillSuspenseMenu.Wired()) MainCommands.FillSuspenseMenu();
        };
        hands.FillDayList = [](int32_t day) {
          if (MainCommands.FillDayList.Wired()) MainCommands.FillDayList(day);
        };
        hands.PlaceWatchButtons = [] {
          if (MainCommands.PlaceWatchButtons.Wired()) MainCommands.PlaceWatchButtons();
        };
        TakeStepsAfterEdit(StepsAfterEdit(TEditOpener::kUserNotice, AfterEditFacts(result)), window, hands);
      }
    }
  }
  if (State.LogMode) {
    SetLogFileNames(State.SelectedDay);
    SelectCalendarFiles();
  }
  TimerState.NoticeInProgress = false;
}

void TMonthScreen::TimerFirstRunOrAlarm() {
  if (!TimerState.AlarmCheckArmed || !MainScreenPainted) return;
  TMonthCommandWindow window(*this);
  if (SetupMode && Switches.FirstRunPending) {
    Switches.FirstRunPending = false;
    TimerState.AlarmCheckArmed = false;
    ShowCommandForm(window, [] { FormEntries.ConfigEditor(); });
    ResetCellMap();
    PaintMonth();
    TimerState.AlarmCheckArmed = true;
    // The new configuration's month, then the tutorial for the new user.
    RepaintShownMonth();
    HelpTutorialClick(nullptr);
    return;
  }
  const int index = Records.DueAlarmIndex;
  if (index <= 0 || index > Records.DueAlarms.SlotCount() || Records.DueAlarms.Time(index) > TimerState.NowHHMM)
    return;
  if (!TrayMode()) RestoreFromTray();
  TimerState.AlarmCheckArmed = false;
  AlarmShownByTimer = 1;
  TimerState.TrayFlashState = 1;
  // A macro link agreed to in the alarm window is played once the window
  // has closed.
  std::string macro;
  try {
    window.HideEventDetail();
    macro = ShowAlarmWindow(index);
  } catch (...) {
    // The alarm window closes itself on its way out; the timer goes on.
  }
  if (!macro.empty()) MainCommands.RunMacroFile(macro);
  if (TrayMode()) {
    TimerState.TrayFlashState = 0;
    RestoreFromTray();
  }
  TimerState.AlarmCheckArmed = true;
  AlarmShownByTimer = 0;
  // The focus goes back to the windows that were open (the alarm may have
  // rung inside another window's modal loop), each with the keyboard on the
  // control that had it there: the main window's command keys are taken by
  // its key catcher, not by the window itself.
  platform::TApplication* app = platform::Application();
  for (int i = 0; i < app->FormCount(); ++i) {
    platform::TForm* f = app->Forms(i);
    if (f == nullptr || !f->Visible() || !f->CanFocus()) continue;
    platform::TWinControl* had = f->ActiveControl();
    if (had != nullptr && had != f && had->CanFocus())
      had->SetFocus();
    else
      f->SetFocus();
  }
}

void TMonthScreen::TimerCardImport() {
  if (!Switches.ImportPhoneAtStart || !MainScreenPainted) return;
  TImportTally tally;
  DateReport->Show();
  // A busy lock leaves the request for the next tick.
  const auto progress = [this](int count, const std::string& key) {
    ShowImportProgress(std::to_string(count) + ": " + key);
  };
  const bool ran = ImportCardFilesAtStart(Switches.DeletePhoneImportFile, tally, progress);
  DateReport->Hide();
  if (!ran) return;
  Switches.ImportPhoneAtStart = false;
  // What the import did, as the menu's import tells it.
  if (tally.Lines > 0 || !tally.Rejected.empty()) ShowImportSummary(ImportSummaryText(tally));
}

void TMonthScreen::ShowImportProgress(const std::string& line) {
  if (line.empty()) {
    DateReport->Hide();
    return;
  }
  DateReport->SetText(line);
  // The caption is painted at once (the import holds the event loop), a few
  // times a second: painting every line would slow a long import down.
  const int64_t now = platform::MonotonicMs();
  if (DateReport->Visible() && now - importProgressPainted_ < 100) return;
  DateReport->Show();
  DateReport->Repaint();
  importProgressPainted_ = now;
}

void TMonthScreen::TimerEventImport() {
  if (!Switches.ImportAtStart || !MainScreenPainted) return;
  Switches.ImportAtStart = false;
  const std::string path(Paths.SavedDir.view());
  DateReport->Show();
  if (!path.empty() && platform::FileExists(path)) {
    // "/IAX" deletes the file only when every line was dealt with: a file
    // with lines not stored stays for the next start, which stores only
    // what is missing.
    const TImportTally tally =
        ImportEventFileAtStartup(path, [this](const std::string& line) { ShowImportProgress(line); });
    // A file with lines rejected or not stored stays, so that nothing of it
    // is lost; the next start stores only what is missing.
    if (Switches.DeleteImportFile && tally.Complete() && tally.Rejected.empty()) (void)platform::DeleteFile(path);
    DateReport->Hide();
    // What the import did, as the menu's import tells it.
    ShowImportSummary(std::string(PathName(path)) + ": " +
                      (tally.Unread ? calvenor::GetText(2809) : ImportSummaryText(tally)));
  }
  DateReport->Hide();
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  ResetCellMap();
  PaintMonth();
}

void TMonthScreen::TimerSync() {
  if (!Switches.SyncSecondDirPending || !State.InSecondDataDir || !MainScreenPainted) return;
  Switches.SyncSecondDirPending = false;
  DateReport->Show();
  MainCommands.SyncSecondDataDir();
  DateReport->Hide();
  if (Switches.ReindexAfterSync) MainCommands.ToolsDeleteClick(MenuItem("FileIndex"), 0);
  Switches.ReindexAfterSync = false;
  ResetCellMap();
  PaintMonth();
}

void TMonthScreen::TimerStartMacro() {
  if (!MainScreenPainted || TimerState.StartMacroDone) return;
  TimerState.StartMacroDone = true;
  if (!Switches.MacroAtStart) return;
  const std::string path =
      StartMacroFile(Paths.DataDir.view(), State.CurrentUserInitials.view(), MainConfig.MainUserInitials.view());
  if (!path.empty()) MainCommands.RunMacroFile(path);
}

void TMonthScreen::TimerCalculatorTotal() {
  std::string total = Records.WorkstationInfo.PendingKeystrokes.str();
  if (total.empty()) return;
  Records.WorkstationInfo.PendingKeystrokes.clear();
  // The total goes to the clipboard, with a word to the user, never as
  // keystrokes into whatever window happens to be behind.
  platform::SetClipboardText(total);
  ShowDialog(calvenor::GetText(2561) + " " + total, 0, calvenor::GetText(29), {}, {}, 1);
}

void TMonthScreen::TimerTrayFlash() {
  if (TimerState.TrayFlashState <= 0 || !TrayMode() || TrayIcon == nullptr) return;
  const char* name = TimerState.TrayFlashState == 1 ? "CALVENOR.ICO" : "FLASH.ICO";
  TimerState.TrayFlashState = TimerState.TrayFlashState == 1 ? 2 : 1;
  const std::string icon = platform::FindFileNoCase(Paths.ProgramDir.view(), name);
  if (!icon.empty() && TrayIcon->LoadIcon(icon)) return;
  // The flash goes on every tick: an icon that cannot be read is reported
  // once, and the tray keeps the icon it shows.
  if (TimerState.TrayFlashIconReported) return;
  TimerState.TrayFlashIconReported = true;
  ShowExceptionError(std::runtime_error(std::string("Cannot read the icon file ") + name + "."), "\"MODICO\"");
}

}  // namespace calvenor
