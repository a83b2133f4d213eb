#include "screens/mainscrn_keys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/files.h"
#include "core/desk.h"
#include "core/locks.h"
#include "core/mssgbeep.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/notices.h"
#include "platform/keys.h"
#include "screens/dayscrn.h"
#include "screens/editsteps.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/screenmap.h"
#include "screens/detailbox.h"
#include "screens/timepicks.h"

namespace calvenor {

TMainCommandLinks MainCommands;

std::vector<TEntryBase*> TMainCommandLinks::All() {
  return {&ViewWeekClick,    &FocusQuickLocate,   &OpenCardEditing,    &DatabaseClick,  &FileSwitchClick,
          &ToolsDeleteClick, &SearchReportClick,  &PrjctHuntClick,     &FileMacroClick, &MemoPaneKey,
          &FilePrintClick,   &CalcBtnClick,       &MsgBtnClick,        &AccessEditor,   &ViewEmpClick,
          &DailyListBoxDblClick, &LetterListDblClick, &PhoneListDblClick, &PhoneListMemoDblClick,
          &EditCopyClick,    &EditCutClick,       &EditPasteClick,     &MemoSearchKey,  &ExpandShrinkMemo,
          &ToggleDeleteTag,  &SortDayList,        &FillDayList,        &ShowProjectList, &PlaceWatchButtons,
          &FillSuspenseMenu, &StopwatchTick, &RunMacroFile, &SyncSecondDataDir, &DayListPopAction,
          &IconStripAction};
}

namespace {


char At(const std::string& text, size_t pos) { return pos < text.size() ? UpperChar(text[pos]) : 0; }
// The command letters of numbered texts, in upper case (0 when missing).
char Up(char c) { return c == 0 ? char(0) : UpperChar(c); }
char First(int n) { return Up(CommandLetter(n, 0)); }
char Second(int n) { return Up(CommandLetter(n, 1)); }
char Last(int n) { return Up(CommandLetter(n, -1)); }
char AfterHotKey(int n) { return Up(AmpersandLetter(n)); }

}  // namespace

TCommandLetters CommandLetters() {
  TCommandLetters l;
  l.Make = First(261);
  l.Edit = First(262);
  l.Hunt = First(263);
  l.GoTo = First(264);
  l.FreeTime = First(265);
  l.Week = First(267);
  l.Locate = First(268);
  l.ToDo = First(269);
  l.Bills = First(271);
  l.Tag = First(272);
  l.ToDo2 = First(273);
  l.EmpPrefix = First(276);
  l.Invoices = First(926);
  l.Recurring = Second(56);
  l.Schedule = Second(104);
  l.Log = Second(105);
  l.Ledger = Second(988);
  l.PhoneBook = AfterHotKey(1104);
  l.Project = At(MainConfig.ProjectTerm.str(), 0);
  l.LocateBox = Second(1069);
  l.Print = Second(1265);
  l.Calculator = First(1499);
  l.Board = Last(610);
  l.InOut = Last(611);
  l.WorkClock = At(std::string(EventTypeNameText(etLongNote)), 0);
  return l;
}

bool ClearEventPlan(std::string_view schedPath, int32_t recNum) {
  if (recNum <= 0 || !MayChangeData()) return false;
  const std::string sched(schedPath);
  ScopedLocks locks;
  if (!locks.Take("SCHED", "MSKD1")) return false;
  // The record as it is stored now, not whatever was read last.
  TEventRecord rec;
  const platform::IoStatus read = ReadCalRecordInto(sched, recNum, rec, "MSKD1");
  if (!read.ok()) {
    ReportIOError(read, "\"MSKD1\"");
    return false;
  }
  if (rec.Deleted != 0 || rec.PlanName.empty() || !MayChangeEvent(rec, true)) return false;
  rec.PlanName = "";
  rec.PlanStep = "";
  const platform::IoStatus written = WriteCalRecordFrom(sched, recNum, rec, "MSKD1");
  if (!written.ok()) {
    ReportIOError(written, "\"MSKD1\"");
    return false;
  }
  locks.Release();
  TellUnsentNotices(NotifyEventPeople(rec, recNum));
  return true;
}

// ---------------------------------------------------------------------------
// The event command

namespace {

bool OneOf(char key, std::initializer_list<char> letters) {
  for (const char l : letters)
    if (l != 0 && key == l) return true;
  return false;
}

void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

bool RunEventCommand(TCommandWindow& window, const TEventCommandLinks& links, TEventSender sender, char key) {
  const TCommandLetters L = CommandLetters();
  // The entry test: showing the day is always allowed.
  const bool showDay = key == ckShowDay || sender == TEventSender::kViewDay;
  if (!showDay && (OtherScreensOpen() || !DataFilesReachable() || !MayChangeData())) return false;

  // The command runs.
  Command.QueuedCommandKey = 0;
  Command.CommandRunning = true;
  Command.PrevSelectedDay = State.SelectedDay;
  Command.ChangedFirstDay = State.SelectedDay;
  Command.ChangedLastDay = State.SelectedDay;

  // The sender sets the command.
  switch (sender) {
    // The open jobs and the cheque pick take no letter: one left by an
    // earlier command (the day button's) would open another mode.
    case TEventSender::kViewJobs:
      Command.JobListMode = true;
      key = 0;
      break;
    case TEventSender::kViewDay: key = ckShowDay; break;
    case TEventSender::kFileMake: key = L.Make; break;
    case TEventSender::kFileEdit:
    case TEventSender::kEditOldEvent: key = L.Edit; break;
    case TEventSender::kEditDeleteTag: key = L.Tag; break;
    case TEventSender::kToolsZip:
    case TEventSender::kFileZip: key = 'Z'; break;
    case TEventSender::kFileClone: key = 'C'; break;
    case TEventSender::kViewToDo: key = L.ToDo; break;
    case TEventSender::kPrintCheck:
      Command.ChequePickMode = true;
      key = 0;
      break;
    case TEventSender::kOther: break;
  }

  // The letter's own modes.
  const char letter = key;
  bool editAgain = letter != 0 && letter == L.Edit;
  const bool tagging = letter != 0 && letter == L.Tag;
  if (letter != 0 && letter == L.Recurring) RecurringListMode = true;
  if (letter == 'Z') WriterState.ZipMode = true;
  if (letter == 'C') WriterState.CloneMode = true;
  // A new item of the space bar takes the view's presets (its first editor only).
  bool openedFromView = letter == ' ';
  if (letter != 0 && letter == L.FreeTime) Call(links.FreeTimeToggle);

  bool queued = false;
  // Zipping needs the month's log.
  const std::string logPath(Paths.LogPath.view());
  const bool zipWithoutLog = WriterState.ZipMode && (logPath.empty() || !platform::FileExists(logPath));
  if (zipWithoutLog) {
    const std::string month = logPath.size() >= 12 ? logPath.substr(logPath.size() - 12, 5) : logPath;
    ShowDialog(GetText(156) + " " + month + ".", 0, GetText(29), {}, {}, 1);
  }

  while (!zipWithoutLog) {
    // The day screen picks the event; without it the event is the one the
    // main window's day list picked.
    int32_t pickedRec = WriterState.SelectedRecNum;
    std::optional<int> clickedField;  // the day screen's: the field of the column clicked
    if (key == ckShowDay || OneOf(key, {L.Edit, L.Tag, L.Recurring, L.ToDo, L.FreeTime}) || WriterState.ZipMode ||
        WriterState.CloneMode || Command.JobListMode || Command.ChequePickMode) {
      WriterState.SelectedRecNum = 0;
      TDayScreenRequest request;
      request.Day = State.SelectedDay;
      request.CommandKey = key;
      request.ZipMode = WriterState.ZipMode;
      request.CloneMode = WriterState.CloneMode;
      request.ChequePickMode = Command.ChequePickMode;
      request.JobListMode = Command.JobListMode;
      request.PrevSelectedDay = Command.PrevSelectedDay;
      TDayScreenResult shown;
      ShowCommandForm(window, [&] {
        if (links.DayScreen) shown = links.DayScreen(request);
      });
      pickedRec = shown.SelectedRecNum;
      clickedField = shown.ClickedField;
      key = shown.CommandKey;
      Command.QueuedCommandKey = shown.QueuedCommandKey;
      if (shown.ChangedFirstDay <= shown.ChangedLastDay) {
        Command.ChangedFirstDay = std::min<int32_t>(Command.ChangedFirstDay, shown.ChangedFirstDay);
        Command.ChangedLastDay = std::max<int32_t>(Command.ChangedLastDay, shown.ChangedLastDay);
      }
      DataChanged = 1;
      if (Command.QueuedCommandKey != 0) {
        queued = true;
        break;
      }
      Call(links.AfterDayScreen);
    }

    // Whether the editor follows.
    const char picked = key;
    const bool editPick = pickedRec > 0 &&
                          (picked == 13 || picked == 'C' || picked == 'Z' || OneOf(picked, {L.Edit, L.Recurring, L.ToDo}));
    const bool newItem = picked == ' ' || OneOf(picked, {L.Make}) || TimeSlipEventNum > 0 || EditorOpener.QuickAlarmMode;
    if (!editPick && !newItem) break;

    // The editor, again while it asks to be shown again (batch entry).
    const char saved = picked;
    bool again = true;
    for (bool first = true; again; first = false) {
      TEditorRequest request;
      request.CommandKey = saved;
      request.OpenedFromView = openedFromView;
      request.KeepEntryPreset = !first;  // the presets a batch entry leaves for its next item
      if (first && pickedRec > 0) request.RecNum = pickedRec;
      if (first) request.ClickedField = clickedField;
      openedFromView = false;
      TEditorResult result;
      ShowCommandForm(window, [&] {
        if (links.Editor) result = links.Editor(request);
      });
      again = result.ReopenForNext;
      TAfterEditHands hands;
      hands.HideDetail = [&window] { window.HideEventDetail(); };
      hands.ShowProjectList = links.ShowProjectList;
      hands.FillSuspenseMenu = links.SuspensesMenu;
      hands.PlaceWatchButtons = links.PlaceWatchButtons;
      TakeStepsAfterEdit(StepsAfterEdit(TEditOpener::kEventCommand, AfterEditFacts(result)), window, hands);
      if (!result.Accepted) {
        editAgain = false;
        again = false;
      }
    }

    // Another pass?
    if (editAgain) {
      key = L.Edit;
    } else if (WriterState.ZipMode || WriterState.CloneMode || Command.ChequePickMode) {
      key = saved;
    } else if (RecurringListMode) {
      key = L.Recurring;
    } else {
      break;
    }
  }

  if (!queued) {
    // The window brought up to date.
    if (State.SelectedDay != Command.PrevSelectedDay || editAgain || tagging || WriterState.ZipMode ||
        WriterState.CloneMode)
      DataChanged = 1;
    if (RepaintViews != 0 || RecurringListMode)
      window.RepaintMonth();
    else if (DataChanged != 0)
      window.MoveSelectedDay(State.SelectedDay - Command.PrevSelectedDay);
    Call(links.EndOfCommand);
  }

  // Clean-up, on every way out.
  if (WriterState.ZipMode) SetLogFileNames(State.SelectedDay);
  DataChanged = 0;
  RepaintViews = 0;
  RecurringListMode = false;
  WriterState.ZipMode = false;
  WriterState.CloneMode = false;
  Command.JobListMode = false;
  Command.ChequePickMode = false;
  Command.ChangedFirstDay = State.SelectedDay;
  Command.ChangedLastDay = State.SelectedDay;
  Command.PrevSelectedDay = State.SelectedDay;
  Command.CommandRunning = false;
  return true;
}

}  // namespace calvenor

// ---------------------------------------------------------------------------
// The main window's commands and keys

namespace calvenor {

namespace {

// How many lines of the day list are selected (a list that selects one line
// at a time has its current line selected).
int SelectedLines(platform::TListBox* list) {
  if (!list->MultiSelect()) return list->ItemIndex() >= 0 ? 1 : 0;
  return list->SelCount();
}

}  // namespace

bool TextBoxCtrlKey(uint16_t k) {
  using namespace platform;
  switch (k) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_HOME: case VK_END: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
    case VK_BACK: case VK_DELETE: case VK_INSERT:
    case 'A': case 'C': case 'V': case 'X': case 'Z':
      return true;
    default:
      return false;
  }
}

void TMonthScreen::WireKeys() {
  using platform::TObject;
  using platform::TShiftState;
  const auto keyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
    MonthScreenKeyDown(Sender, Key, Shift);
  };
  const auto keyPress = [this](TObject* Sender, char& Key) { MonthScreenKeyPress(Sender, Key); };
  for (platform::TWinControl* c : std::initializer_list<platform::TWinControl*>{DailyListBox, PhoneList, Dummy, Font1Dummy}) {
    c->OnKeyDown = keyDown;
    c->OnKeyPress = keyPress;
  }
  for (platform::TWinControl* c : std::initializer_list<platform::TWinControl*>{Memo, PhoneListMemo})
    c->OnKeyDown = keyDown;
  const auto eventCommand = [this](TObject* Sender) { FileMakeEditClick(Sender); };
  for (const char* name : {"FileMake", "FileEdit", "FileClone", "FileZip", "PrintCheck", "EditOldEvent",
                           "EditDeleteTag", "ViewDay", "ViewJobs", "ViewToDo"})
    MenuItem(name)->OnClick = eventCommand;
}

bool TMonthScreen::FileMakeEditClick(platform::TObject* Sender, char key) {
  TEventSender sender = TEventSender::kOther;
  const std::pair<const char*, TEventSender> senders[] = {
      {"ViewJobs", TEventSender::kViewJobs},     {"ViewDay", TEventSender::kViewDay},
      {"FileMake", TEventSender::kFileMake},     {"FileEdit", TEventSender::kFileEdit},
      {"EditOldEvent", TEventSender::kEditOldEvent}, {"EditDeleteTag", TEventSender::kEditDeleteTag},
      {"FileZip", TEventSender::kFileZip},       {"FileClone", TEventSender::kFileClone},
      {"ViewToDo", TEventSender::kViewToDo},     {"PrintCheck", TEventSender::kPrintCheck}};
  for (const auto& [name, kind] : senders)
    if (Sender != nullptr && Sender == MenuItem(name)) sender = kind;
  TMonthCommandWindow window(*this);
  TEventCommandLinks links;
  links.DayScreen = [](const TDayScreenRequest& request) { return FormEntries.DayScreen(request); };
  links.Editor = [](const TEditorRequest& request) { return RunEditorForWindow(request); };
  links.FreeTimeToggle = [this, Sender] { EmpFreeTimeBtnClick(Sender); };
  links.AfterDayScreen = [this] { PaintDayListHeader(); };
  links.ShowProjectList = [](int request) { MainCommands.ShowProjectList(request); };
  links.PlaceWatchButtons = [] {
    if (MainCommands.PlaceWatchButtons.Wired()) MainCommands.PlaceWatchButtons();
  };
  links.SuspensesMenu = [] {
    if (MainCommands.FillSuspenseMenu.Wired()) MainCommands.FillSuspenseMenu();
  };
  links.EndOfCommand = [this] { DrawDayListIcons(PersonalConfig); };
  return RunEventCommand(window, links, sender, key);
}

void TMonthScreen::EditRecursClick(platform::TObject*) { FileMakeEditClick(nullptr, CommandLetters().Recurring); }

void TMonthScreen::NewBtnClick(platform::TObject* Sender) {
  if (Sender == phoneListNewBtn) {
    MainCommands.PhoneListDblClick(Sender);
    return;
  }
  FileMakeEditClick(nullptr, CommandLetters().Make);
}

void TMonthScreen::oldBtnClick(platform::TObject* Sender) {
  if (DataFilesReachable()) {
    const int i = DailyListBox->ItemIndex();
    if (i >= 0 && i < DailyListBox->Items()->Count() && DailyListBox->SelCount() == 1)
      MainCommands.DailyListBoxDblClick(Sender);
    else
      FileMakeEditClick(Sender, CommandLetters().Edit);
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::ToDoBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  DoCommandKey(Sender, CommandLetters().ToDo);
}

void TMonthScreen::ProjBtnClick(platform::TObject* Sender) {
  const char project = CommandLetters().Project;
  if (project == 0) return;
  DoCommandKey(Sender, char(project - 64));
}

void TMonthScreen::DoCommandKey(platform::TObject* Sender, char typed) {
  const TCommandLetters L = CommandLetters();
  const bool compact = State.CompactMode;
  const uint8_t screenState = PersonalConfig.ScreenState;
  lastCommandKey_ = typed;
  // The letter still to act on: an event command that ran has used it up
  // (the quick alarm's letter is also the free time's).
  char current = typed;
  const auto key = [&current] { return current; };
  const auto is = [&current](char letter) { return letter != 0 && current == letter; };
  const auto ctrlIs = [&current](char letter) { return letter != 0 && current == char(letter - 64); };
  const auto dayListLine = [this] { return DailyListBox->ItemIndex() >= 0; };

  // Enter on one selected day-list line opens its event.
  if (key() == 13 && (Sender == DailyListBox || DailyListBox->Focused()) && dayListLine() &&
      SelectedLines(DailyListBox) == 1) {
    MainCommands.DailyListBoxDblClick(Sender);
    return;
  }
  // The week screen.
  if (is(L.Week) && !compact) MainCommands.ViewWeekClick(Sender);
  // The quick-locate box.
  if (is(L.Locate)) MainCommands.FocusQuickLocate(Sender);
  // A new event whose alarm time comes first.
  if (key() == 'A' && !State.LogMode) {
    EditorOpener.QuickAlarmMode = true;
    if (FileMakeEditClick(this, current)) current = 0;
  }
  // Project cards (Ctrl+C stays copy, except from the project button).
  if (ctrlIs(L.Project) && (L.Project != 'C' || Sender == ProjBtn)) {
    MainCommands.OpenCardEditing(Sender);
    CardChanges.PhonePickStale = true;
    CardChanges.PayeePickStale = true;
  }
  // Phone book cards.
  if (ctrlIs(L.PhoneBook) && !compact) {
    if (screenState == 2) {
      if (PhoneList->CanFocus()) PhoneList->SetFocus();
    } else {
      MainCommands.DatabaseClick(Sender);
    }
  }
  // The free time of the staff in the day list.
  if (is(L.FreeTime) && !GenLedgerMode && (screenState == 1 || screenState == 2) && !compact)
    EmpFreeTimeBtnClick(Sender);
  // The event commands.
  if (key() == 13 || is(L.Make) || is(L.Edit) || ((is(L.ToDo) || (is(L.ToDo2) && !compact)) && !GenLedgerMode) ||
      (is(L.Tag) && !compact && !State.LogMode)) {
    if (Switches.DayListKeyPrompt && Sender == DailyListBox && is(L.Make) && PersonalConfig.PartitionChanged != 0 &&
        dayListLine() && SelectedLines(DailyListBox) > 1 && MayChangeData())
      PresetTimesFromSelection();
    if (FileMakeEditClick(this, current)) current = 0;
  }
  // A new event from the view, at the time of the selected partition line.
  if (key() == ' ') {
    if (Sender == DailyListBox && PersonalConfig.PartitionChanged != 0 && dayListLine() &&
        SelectedLines(DailyListBox) == 1 && !Switches.ReadOnlyUser)
      PresetTimesFromSelection();
    if (FileMakeEditClick(this, current)) current = 0;
  }
  // Schedule, log and ledger.
  if ((ctrlIs(L.Schedule) && State.LogMode) ||
      (ctrlIs(L.Log) && (!State.LogMode || GenLedgerMode) && Switches.ShowLogButton) ||
      (ctrlIs(L.Ledger) && !GenLedgerMode && State.UserMayUseLedger))
    MainCommands.FileSwitchClick(Sender, current);
  // The date tools.
  if ((key() == '+' || key() == '-' || is(L.GoTo)) && !compact) MainCommands.ToolsDeleteClick(Sender, current);
  // Search and report.
  if (is(L.Hunt) && !compact) MainCommands.SearchReportClick(Sender, current);
  // Bills and invoices.
  if ((is(L.Bills) || is(L.Invoices)) && !compact) MainCommands.PrjctHuntClick(Sender, current);
  // The day list hands the keys on to the second key catcher.
  if (Sender == DailyListBox && Font1Dummy->CanFocus()) Font1Dummy->SetFocus();
}

void TMonthScreen::MonthScreenKeyPress(platform::TObject* Sender, char& Key) {
  if (!Visible() || PhoneList->Focused() || Command.PhoneCardEditing || Key == 13) return;
  DoCommandKey(Sender, Key >= 'a' && Key <= 'z' ? char(Key - 'a' + 'A') : UpperCaseStr(std::string(1, Key))[0]);
}


void TMonthScreen::MonthScreenKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alt = Shift.Contains(ssAlt);
  const bool shift = Shift.Contains(ssShift);
  const uint8_t mods = Shift.bits & 7;
  const bool compact = State.CompactMode;
  Command.LastKeyShift = mods;
  Command.HotItemIndex = -1;
  TMonthCommandWindow window(*this);
  const auto catcher = [&] { window.FocusKeyCatcher(); };
  const auto finish = [&] {
    if (Key != VK_CONTROL && Key != VK_SHIFT && !(Sender == DailyListBox && (Key == VK_UP || Key == VK_DOWN)))
      EventDetailBox->Hide();
  };
  if ((ctrl || alt) && !DataFilesReachable()) return finish();
  Pointer.ClickedField = 0;
  const TCommandLetters L = CommandLetters();

  // The day list: Up and Down move the event the detail follows; another
  // key leaves the list for the key catcher.
  if (Sender == DailyListBox && PersonalConfig.FreeTimeMode == 0) {
    if (Key == VK_UP || Key == VK_DOWN) {
      Command.HoverRecNum = 0;
      const int next = DailyListBox->ItemIndex() + (Key == VK_UP ? -1 : 1);
      if (next >= 0 && next <= 255 && next < DailyListBox->Items()->Count()) {
        Command.HoverRecNum = DayListLine(next).RecNum;
        // The detail box follows the line the key moves to.
        Pointer.PressY += Key == VK_UP ? -13 : 13;
        const int bih = std::max<int>(1, Switches.BaseItemHeight);
        if (Command.HoverRecNum != 0 && Command.HoverRecNum <= DayListLines().LastRecord)
          ShowEventDetail(*this, -1, (Pointer.PressY / bih) * bih + DailyListBox->Top());
        else
          HideEventDetail(*this);
      }
      Command.HotItemIndex = DailyListBox->ItemIndex();
    } else if (Key != VK_CONTROL && Key != VK_RETURN && Key != VK_DELETE && Key != VK_SHIFT &&
               DailyListBox->ItemIndex() >= 0) {
      DailyListBox->SetSelected(DailyListBox->ItemIndex(), false);
      catcher();
    }
  }
  // Alt+S closes the memo as Esc does.
  if (alt && Key == 'S' && (Memo->Focused() || !Layout.MemoNormalSize)) Key = VK_ESCAPE;
  // Ctrl moves the focus between the memo, the phone list and the key catcher.
  if (ctrl) {
    if (Memo->Focused()) {
      if (Key == uint8_t(L.LocateBox))
        MainCommands.MemoSearchKey(Sender);
      else if (Key == 'R')
        MemoDblClick(Memo);  // the link under the caret
      else if (Layout.MemoNormalSize && Memo->SelLength() == 0 && !TextBoxCtrlKey(Key)) {
        // A command chord typed in the memo belongs to the key catcher: it
        // takes the focus and the chord, as if the chord had been typed
        // there, and the memo does not see it.
        catcher();
        if (Dummy->Focused()) {
          uint16_t chord = Key;
          Key = 0;
          MonthScreenKeyDown(Dummy, chord, Shift);
          char typed = chord == 0 ? 0 : platform::TypedChar(chord, Shift, U'\0');
          if (typed != 0) MonthScreenKeyPress(Dummy, typed);
          return;
        }
      }
    } else {
      const bool phoneFocused = PhoneList->Focused() || PhoneListMemo->Focused() || PhoneListKey->Focused();
      if (Key == uint8_t(L.LocateBox)) {
        if (Command.FocusFromPhoneList) {
          Command.FocusFromPhoneList = false;
          PhoneListKey->SetColor(PersonalConfig.OddsEndsColor);
          if (PhoneListKey->CanFocus()) PhoneListKey->SetFocus();
        } else if (Sender != PhoneList && Sender != PhoneListMemo && Sender != PhoneListKey) {
          MainCommands.FocusQuickLocate(Sender);
        }
      } else if (phoneFocused) {
        Command.FocusFromPhoneList = true;
        catcher();
      } else if (Sender != PhoneList && Sender != PhoneListMemo) {
        Command.FocusFromPhoneList = false;
        catcher();
      }
    }
  }
  if (!Visible()) return finish();

  const bool inMemo = Sender == Memo;
  const bool fromLetterList = LetterList != nullptr && Sender == LetterList;
  const bool fromDetail = eventDetail != nullptr && Sender == eventDetail;
  // Up and Down move in the lists and the memos; Page Up and Down, Left and
  // Right move the day except in the memo and the phone and letter lists
  // (Left and Right also in the event detail's lines).
  const bool notListOrMemo = Sender != DailyListBox && Sender != Memo && Sender != PhoneList &&
                             Sender != PhoneListMemo && !fromLetterList && !fromDetail;
  const bool pageMovesAllowed = Sender != Memo && Sender != PhoneList && !fromLetterList;
  const bool dayMovesAllowed = pageMovesAllowed && !fromDetail;
  const auto move = [&](const TDayMove& m) {
    MoveSelectedDay(m);
  };
  const uint16_t k = Key;
  // K opens the macros with any modifier but Ctrl when Ctrl+K is the
  // calculator's key: the calculator's own row would never be reached.
  if (k == 'K' && Sender != Memo && Sender != PhoneList && !compact && !(ctrl && L.Calculator == 'K')) {
    MainCommands.FileMacroClick(nullptr);
  } else if (k == 'M' && mods == ssAlt) {
    MainCommands.MemoPaneKey(Sender);
  } else if (k == VK_BACK && inMemo) {
    if (alt && EditUndoLength != 0) {
      MemoUndoStep();
      Key = 0;
    }
  } else if (ctrl && !alt && !shift && k >= VK_F1 && k <= VK_F5) {
    MainCommands.SortDayList(int(k - VK_F1));
  } else if (k == VK_F5 && inMemo) {
    StampToClipboard('P', false);
    Memo->PasteFromClipboard();
  } else if (ctrl && !alt && L.WorkClock != 0 && k == uint8_t(L.WorkClock) && !compact && State.LogMode &&
             !GenLedgerMode) {
    EditorOpener.WorkClockView = !EditorOpener.WorkClockView;
    ResetCellMap();
    PaintMonth();
  } else if (ctrl && k == 'I' && !compact) {
    MainCommands.AccessEditor(MenuItem("InterOfficeTextDB"));
    Key = 0;
  } else if (k == VK_SNAPSHOT || (ctrl && L.Print != 0 && k == uint8_t(L.Print) && L.Print != L.Project)) {
    MainCommands.FilePrintClick(Sender);
  } else if (ctrl && L.Calculator != 0 && k == uint8_t(L.Calculator) && !compact) {
    MainCommands.CalcBtnClick(Sender);
  } else if (ctrl && ((L.Board != 0 && k == uint8_t(L.Board)) || (L.InOut != 0 && k == uint8_t(L.InOut))) &&
             State.OnNetwork) {
    BoardMode = k == uint8_t(L.Board) ? 0 : 1;
    MainCommands.MsgBtnClick(nullptr);
  } else if (ctrl && k == 'J' && Switches.UseJobOrders && !State.LogMode && !compact) {
    Command.JobListMode = true;
    FileMakeEditClick(Sender);
  } else if (ctrl && !alt && k == 'N') {
    FileMakeEditClick(Sender, L.Make);
  } else if (ctrl && !alt && k == 'O') {
    FileMakeEditClick(Sender, L.Edit);
  } else if (ctrl && alt && shift && k == 'P' && Command.HoverRecNum != 0 && !State.LogMode && !compact) {
    Beep();
    (void)ClearEventPlan(Paths.SchedPath.view(), Command.HoverRecNum);
  } else if ((k == VK_RETURN || k == VK_ESCAPE) && thisMoClndr->Visible() && compact && !Switches.CompactShowsCalendar) {
    MonthSelectClick(FullScrnClndrBtn);
    if (k == VK_ESCAPE) {
      State.SelectedDay = Command.PrevSelectedDay;
      PaintMonth();
    }
  } else if (k == VK_RETURN && (Sender == PhoneList || Sender == PhoneListMemo)) {
    if (Sender == PhoneList)
      MainCommands.PhoneListDblClick(Sender);
    else
      MainCommands.PhoneListMemoDblClick(Sender);
  } else if (k == VK_RETURN && !PhoneList->Focused() && !PhoneListMemo->Focused() && !Memo->Focused() &&
             !Command.PhoneCardEditing) {
    if (fromLetterList) {
      Key = 0;
      MainCommands.LetterListDblClick(Sender);
    } else if (!compact) {
      DoCommandKey(Sender == DailyListBox ? Sender : nullptr, ckShowDay);
    }
  } else if ((k == VK_UP || k == VK_DOWN) && notListOrMemo) {
    const int sign = k == VK_UP ? -1 : 1;
    if (ctrl) {
      move(TDayMove::Months(sign));
      catcher();
    } else {
      move(TDayMove::Days(7 * sign));
    }
  } else if (k == VK_PRIOR && State.SelectedDay > 60 && pageMovesAllowed) {
    move(TDayMove::Months(-1));
    catcher();
  } else if (k == VK_NEXT && State.SelectedDay < 32000 && pageMovesAllowed) {
    move(TDayMove::Months(1));
    catcher();
  } else if (k == VK_LEFT && State.SelectedDay > 60 && dayMovesAllowed) {
    move(ctrl ? TDayMove::Months(-1) : TDayMove::Days(-1));
    catcher();
  } else if (k == VK_RIGHT && State.SelectedDay < 32000 && dayMovesAllowed) {
    move(ctrl ? TDayMove::Months(1) : TDayMove::Days(1));
    catcher();
  } else if (k == VK_HOME && !inMemo) {
    // In the memo Home moves the caret to the line's start.
    TodayBtnClick(Sender);
  } else if (k == VK_INSERT) {
    if (mods == ssCtrl) {
      MainCommands.EditCopyClick(Sender);
    } else if (mods == ssShift) {
      // A paste writes events: the write permission first.
      if (Memo->Focused() || MayChangeData()) MainCommands.EditPasteClick(Sender);
    } else if (!Memo->Focused()) {
      FileMakeEditClick(Sender, L.Make);
    }
  } else if (k == VK_DELETE) {
    if (MayChangeData()) {
      if (Memo->Focused()) MainCommands.EditCutClick(Sender);
      if (mods != ssShift && (DailyListBox->Focused() || Dummy->Focused() || Font1Dummy->Focused() ||
                              Sender == DailyListBox || Sender == Dummy || Sender == Font1Dummy) &&
          DailyListBox->ItemIndex() >= 0)
        DelPressed(Sender);
    }
  } else if (k == VK_ESCAPE) {
    for (const char* name : {"EditCopy", "EditCut", "EditPaste", "EditMoveEvents"}) MenuItem(name)->SetEnabled(false);
    if (Memo->Focused() || Sender == MemoUpBtn || !Layout.MemoNormalSize) {
      MainCommands.ExpandShrinkMemo(Sender);
      catcher();
    } else if (LetterList != nullptr && LetterList->Focused()) {
      // The letter list is given up: a letter form goes back to the phone
      // list it was opened from (which keeps the focus), the macro chooser
      // to the key catcher.
      Key = 0;
      LetterListBox->Hide();
      if (LetterList->Mask().find(".DAM") == std::string::npos && PhoneList->CanFocus())
        PhoneList->SetFocus();
      else
        catcher();
    } else if (PhoneList->Focused() || PhoneListMemo->Focused()) {
      catcher();
    }
    // The compact window: Esc closes the memo pane and leaves the phone list.
    if (compact && (memoBox->Visible() || PhoneListBox->Visible())) {
      if (PersonalConfig.ShowMemoPane != 0) memobtnClick(memoBtn);
      if (PersonalConfig.ScreenState == 2) MonthSelectClick(PhonBookClndrBtn);
    }
  } else if ((((k >= '0' && k <= '9') || (k >= VK_NUMPAD0 && k <= VK_NUMPAD9) || k == VK_OEM_3) ||
              // the letter itself; with Alt it is the View menu's letter
              (L.EmpPrefix != 0 && k == uint8_t(L.EmpPrefix) && !(alt && !ctrl))) &&
             (Switches.KeyHelpShown || lastCommandKey_ == L.EmpPrefix) && !Command.PhoneCardEditing &&
             !PhoneList->Focused() && !Memo->Focused()) {
    lastCommandKey_ = char(k);
    MainCommands.ViewEmpClick(Sender, char(k));
  }
  finish();
}

void TMonthScreen::MemoUndoStep() {
  // The last cut (a negative length: its text is on the clipboard) is pasted
  // back; the last paste is selected and cut again. Another step redoes it.
  Memo->SetSelStart(EditUndoStart);
  if (EditUndoLength < 0) {
    Memo->SetSelLength(0);
    Memo->PasteFromClipboard();
  } else {
    Memo->SetSelLength(EditUndoLength);
    Memo->CutToClipboard();
  }
  EditUndoLength = -EditUndoLength;
}

void TMonthScreen::DelPressed(platform::TObject*) {
  if (DailyListBox->ItemIndex() < 0 || !MayChangeData()) return;
  TMonthCommandWindow window(*this);
  // The box of the event the command takes away goes with it (the pop-up's
  // Delete leaves no key handler to hide it).
  window.HideEventDetail();
  window.SetDayListBusy(true);
  const bool several = SelectedLines(DailyListBox) > 1;
  std::vector<int32_t> picked;
  for (int i = 0; i < DailyListBox->Items()->Count(); ++i) {
    if (!DailyListBox->Selected(i)) continue;
    const int32_t n = DayListLine(i).RecNum;
    if (n != 0) picked.push_back(n);
  }
  for (const int32_t n : picked) MainCommands.ToggleDeleteTag(n, 'M', State.SelectedDay, several);
  window.SetDayListBusy(false);
  MainCommands.FillDayList(State.SelectedDay);
  DataChanged = 0;
}

void TMonthScreen::PresetTimesFromSelection() {
  TPointerState& p = Pointer;
  ClearPointerPresetTimes();
  for (int i = 0; i < DailyListBox->Items()->Count(); ++i) {
    if (!DailyListBox->Selected(i)) continue;
    const int t = DayListLine(i).BeginTime;
    if (p.PresetBeginTime == 0) p.PresetBeginTime = t;
    if (p.PresetBeginTime > 0 && t > 0) p.PresetEndTime = NextTimeSlot(t);
  }
  if (PersonalConfig.FreeTimeMode == 0)
    for (int i = 0; i < DailyListBox->Items()->Count(); ++i) DailyListBox->SetSelected(i, false);
}

}  // namespace calvenor
