// The main window's menu and button commands that are not event commands:
// the data switch, the card files, reports, the employee filter, the week
// screen, the editors of the office's tables and text files, the desk
// tools, file maintenance and the date tools, help and printer setup.
// Commands whose form another part of the program brings call its entry
// (core/entries.h).

#include <exception>
#include <string>

#include "cards/acctedit.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/desk.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"
#include "events/colors.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/plans.h"
#include "events/schdedit.h"
#include "events/template.h"
#include "office/about.h"
#include "office/calc.h"
#include "office/citytime.h"
#include "office/ibwindow.h"
#include "office/boardentryform.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "reports/huntparams.h"
#include "reports/printgrids.h"
#include "screens/mainscrn.h"
#include "screens/detailbox.h"
#include "screens/editsteps.h"
#include "screens/mainscrn_commands.h"
#include "screens/menucmds.h"
#include "screens/screenmap.h"
#include "screens/monthview.h"
#include "screens/monthpick.h"

namespace calvenor {

namespace {

// Compares the initials exactly. When no main user is set up, a user with initials does not count
// as the main user here, so DateTools tests for empty main initials before it asks.
bool IsMainUser() { return State.CurrentUserInitials.str() == MainConfig.MainUserInitials.str(); }

// The refusal of a command kept for the main user (text `text`, the main
// user's initials `mainUser` and `tail`).
void TellMainUserOnly(int text, const std::string& between, const std::string& mainUser, const std::string& tail) {
  // The message is put together without added blanks, so the caller supplies them: text 775 is
  // called with a blank before the initials and no tail, text 1731 with no blank and a full stop
  // as tail.
  ShowDialog(GetText(text) + between + mainUser + tail, 0, {}, {}, calvenor::GetText(29), 3);
}

// Sets the flags of the lists built from the card files and of the editor's own project, category
// and account lists. It only sets flags, so calling it without a real change loses no data.
void MarkCardListsStale() {
  CardChanges.ProjectListStale = CardChanges.HuntProjectListStale = CardChanges.ProjectCardsChanged = true;
  CardChanges.ReportCardListStale = CardChanges.PhonePickStale = CardChanges.PayeePickStale = true;
  CardChanges.PhoneListStale = CardChanges.EmpPrjListStale = true;
  EditorOpener.ProjectListStale = EditorOpener.CategoryListStale = EditorOpener.AccountListStale = true;
}

}  // namespace

// Gives nullptr for a name that is not in the map, so callers test the result before they use it,
// as ToggleToolbarButtons does.
platform::TControl* TMonthScreen::FindControl(std::string_view name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// The frame of a command

void TMonthScreen::ToggleToolbarButtons() {
  // Each button is flipped, not set, so calls must come in pairs with the same ScreenState: the
  // first switches the toolbar off and the second brings each button back to what it was.
  const bool state0 = PersonalConfig.ScreenState == 0;
  if (!state0) {
    FullScrnClndrBtn->SetEnabled(!FullScrnClndrBtn->Enabled());
    PhonBookClndrBtn->SetEnabled(!PhonBookClndrBtn->Enabled());
  } else {
    SpltScrnClndrBtn->SetEnabled(!SpltScrnClndrBtn->Enabled());
  }
  for (platform::TSpeedButton* b : {memoBtn, EmpFreeTimeBtn, DetailBtn, WeekBtn, DayBtn, NewBtn, delBtn, HuntBtn,
                                     ProjBtn, billBtn, WatchBtn, MsgBtn, InOutBtn, CalcBtn})
    b->SetEnabled(!b->Enabled());
  for (const char* name : {"dialBtn", "emailBtn"})
    if (platform::TControl* c = FindControl(name)) c->SetEnabled(!c->Enabled());
  // These three are off after either call, whatever they were before. A caller that toggles the
  // toolbar back on has to call SetFileBtns afterwards, as PrjctEditClick does.
  GenLdgrBtn->SetEnabled(false);
  logBtn->SetEnabled(false);
  ScheduleBtn->SetEnabled(false);
  // True only after a toggle that left WeekBtn on but both calendar buttons off; the buttons are
  // then set from the screen state.
  if (!FullScrnClndrBtn->Enabled() && !SpltScrnClndrBtn->Enabled() && WeekBtn->Enabled()) SetScreenStateButtons(PersonalConfig.ScreenState);
}

void TMonthScreen::RunMenuForm(const std::function<void()>& show) {
  TMonthCommandWindow window(*this);
  ShowCommandForm(window, show);
  // LogMode is read after the form has closed, so a mode changed while it was open decides whether
  // the menu is filled.
  if (State.LogMode) FillSuspenseMenu();
}

void TMonthScreen::RepaintShownMonth() {
  Records.WorkstationInfo.DateText = FormatDate(State.SelectedDay, false, true);
  // The month of the selected day, which a command may have moved to
  // another month: its files (the log of that month in log mode), its grid,
  // and the selected day framed and listed.
  SetLogFileNames(State.SelectedDay);
  // The order is the one SwitchFiles uses too: log names for the day, then the choice of files.
  // The files are opened only after both, and the cells are painted from them last.
  if (State.LogMode) SelectCalendarFiles();
  OpenDayFiles();
  ResetCellMap();
  // A failed read was reported by the reader; the cells show what was read.
  (void)PaintMonthOf(*MonthScreenImage->Canvas(), State.SelectedDay);
  PaintSmallCalendars();
  // A selected day of 0 or less has no cell, so nothing is framed or listed for it.
  if (State.SelectedDay > 0) ShowHighlightedDay();
  MonthScreenImage->Invalidate();
}

// ---------------------------------------------------------------------------
// Schedule, log and general ledger

void TMonthScreen::FileSwitchClick(platform::TObject* Sender) { SwitchFiles(Sender, 0); }

// The buttons pass a letter in `key`; the two menu items pass 0 and have their letter worked out
// below from the modes in force. The letter and the old modes together give the new modes.
void TMonthScreen::SwitchFiles(platform::TObject* Sender, char key) {
  if (!DataFilesReachable()) return;
  // Emptied on each call that gets past the guard, even when the modes turn out unchanged.
  Records.EventClipboard = TEventClipboard{};
  // Kept as a copy because the globals are overwritten below, while the letter, the new modes and
  // the final comparison all need the old values.
  const TDataModes before{State.LogMode, GenLedgerMode};
  if (StartupServices.InitHuntParams) StartupServices.InitHuntParams();
  if (Sender == MenuItem("GenLedgSwitch")) key = FileSwitchLetter(true, before);
  else if (Sender == MenuItem("FileSwitch")) key = FileSwitchLetter(false, before);
  const TDataModes after = SwitchedModes(key, before);
  State.LogMode = after.Log;
  GenLedgerMode = after.Ledger;
  SetFileBtns();
  // The day is adjusted before the log file names are set from it; the other way round the names
  // could belong to a month that is no longer selected.
  if (State.LogMode) State.SelectedDay = LogSelectedDay(State.SelectedDay, State.Today);
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  // The work-clock view lasts only in the log without the ledger. While it is set, MayChangeData
  // refuses everyone but the main user, so leaving it on would carry that limit into the other
  // modes.
  if (!State.LogMode || GenLedgerMode) EditorOpener.WorkClockView = false;
  // Pressing the button of the mode already shown changes nothing here. After a real switch the
  // list is sorted, allows several selected lines and leaves the free-time mode before the month
  // is painted.
  if (!(after == before)) {
    DailyListBox->SetSorted(true);
    DailyListBox->SetMultiSelect(true);
    PersonalConfig.FreeTimeMode = 0;
    ResetCellMap();
    PaintMonth();
  }
  EditorOpener.CategoryListStale = true;
}

void TMonthScreen::ScheduleBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable() || !State.LogMode) return;
  // The sender is a button, not one of the two menu items SwitchFiles looks for, so the letter
  // given here is the one used.
  SwitchFiles(Sender, CtrlCommandLetter(104));
}

void TMonthScreen::logBtnClick(platform::TObject* Sender) {
  // LogMode alone does not mean the plain log is showing: with GenLedgerMode on as well the click
  // goes through, and only the log without the ledger ends here.
  if (!DataFilesReachable() || (State.LogMode && !GenLedgerMode)) return;
  SwitchFiles(Sender, CtrlCommandLetter(105));
}

void TMonthScreen::GenLdgrBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable() || GenLedgerMode) return;
  SwitchFiles(Sender, CtrlCommandLetter(988));
}

// ---------------------------------------------------------------------------
// Configuration, templates and plans

void TMonthScreen::EditConfigurationClick(platform::TObject*) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  RunMenuForm([] { FormEntries.ConfigEditor(); });
  // The repaint does not depend on RepaintViews: the month is painted anew after each visit to the
  // configuration, and RepaintShownMonth then opens the selected month's files and frames its day.
  ResetCellMap();
  PaintMonth();
  RepaintShownMonth();
}

void TMonthScreen::EditTemplateClick(platform::TObject*) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  // The list and the plan window share one RunMenuForm, so the toolbar stays off between them and
  // an error in the list also skips the plan window.
  RunMenuForm([] {
    // The plan window opens on the template picked.
    ChosenTemplate = ShowTemplateList('E').Name;
    // An empty name means no template was picked and no plan window opens.
    if (!ChosenTemplate.empty()) {
      ProjectPlanMode = 0;
      FormEntries.ProjectPlan({});
    }
  });
}

// ---------------------------------------------------------------------------
// Card files

void TMonthScreen::PrjctEditClick(platform::TObject* Sender) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  // The plan window and the card editor read ProjectPlanMode: a card editor
  // opened under a project's plan offers no plan of its own.
  ProjectPlanMode = 0;
  // 'E' stands for every sender not named below, which is how the phone book and payee items reach
  // the card editor through DatabaseClick.
  char letter = 'E';
  TCardPickRequest pick;
  if (Sender == MenuItem("FilePlan") || Sender == MenuItem("EditPlan")) {
    ProjectPlanMode = 1;
    letter = 'P';
    pick.Mode = TCardPickMode::kPlan;
  } else if (Sender == MenuItem("PrjctMake")) {
    letter = 'M';
  } else if (Sender == MenuItem("PrjctTag")) {
    letter = 'T';
    pick.Mode = TCardPickMode::kTag;
  }
  // The toolbar is held off across both forms. ShowCommandForm then finds WeekBtn disabled and
  // leaves the toolbar off, so it does not come back between the pick list and the editor.
  const bool toolbarWasOn = WeekBtn->Enabled();
  if (toolbarWasOn) ToggleToolbarButtons();
  TCardPickResult picked;
  // A new card needs no pick, so 'M' skips the list and leaves CurrentCardNum as it was.
  if (letter != 'M') {
    RunMenuForm([&] { picked = FormEntries.CardPickList(pick); });
    if (RepaintViews) RepaintShownMonth();
    // The card the editor or the plan window opens.
    Cards.CurrentCardNum = picked.Chosen ? picked.CardNum : 0;
  }
  // The editor opens on a picked card only if its number is valid; a new card has no number to
  // check. With 'T' neither this branch nor the next applies, and the command ends with the pick
  // list.
  if (letter == 'M' || (letter == 'E' && picked.Chosen && IsCardNumber(picked.CardNum))) {
    const TCardEditMode mode = letter == 'M' ? TCardEditMode::kNew : TCardEditMode::kEdit;
    RunMenuForm([mode] { (void)FormEntries.CardEditor({{}, mode}); });
  }
  if (letter == 'P' && picked.Chosen) {
    // The id is copied into the lambda. Unlike the card editor, which gets an empty id, the plan
    // window is told its project directly.
    RunMenuForm([id = picked.CardId] { FormEntries.ProjectPlan({id}); });
    RepaintShownMonth();
  }
  // Because toggling flips, WeekBtn is looked at again: if it is already enabled, a second toggle
  // would switch the buttons off.
  if (toolbarWasOn && !WeekBtn->Enabled()) ToggleToolbarButtons();
  SetFileBtns();
  // Put back to 0 because the card editor reads it too and would otherwise act as if it had been
  // opened under a project's plan.
  ProjectPlanMode = 0;
}

void TMonthScreen::EditPlanClick(platform::TObject* Sender) { PrjctEditClick(Sender); }

void TMonthScreen::OpenCardEditing(platform::TObject* Sender) {
  // PrjctEditClick makes the same test; returning here first keeps the notice from showing twice.
  if (OtherScreensOpen()) return;
  PrjctEditClick(Sender);
}

// Points the shared card files at the payees or the phone book, runs the card editing on them and
// switches back to the project cards. The code between must not return early, or later commands
// would work on the wrong card file.
void TMonthScreen::DatabaseClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  const bool payees = Sender == MenuItem("DataPayees");
  if (payees) {
    // The report settings are reset only when the card kind changes, so a report type chosen for
    // the payees stays while the payees remain in use.
    if (Cards.CardFileKind != kPayeeCards) {
      InitProjReportParams();
      Records.ProjReportParams.DefaultType = Records.ProjReportParams.ReportType = 0;
    }
    // The kind is set first and the files are assigned after it.
    Cards.CardFileKind = kPayeeCards;
    AssignCardFiles();
  } else {
    if (Cards.CardFileKind != kPhoneBookCards)
      Records.ProjReportParams.DefaultType = Records.ProjReportParams.ReportType = 0;
    Cards.CardFileKind = kPhoneBookCards;
    UsePhoneBookCards();
  }
  OpenCardEditing(Sender);
  // Marked even when the editing was refused or cancelled, since no result comes back to tell.
  CardChanges.ProjectPickStale = true;
  if (payees) CardChanges.PayeePickStale = true;
  else CardChanges.PhonePickStale = true;
  // Reached also when a form failed, because the forms run inside the error guard of
  // ShowCommandForm.
  UseProjectCards();
}

void TMonthScreen::MainMenuProjClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  OpenCardEditing(Sender);
  if (Cards.CardFileKind != kProjectCards)
    Records.ProjReportParams.DefaultType = Records.ProjReportParams.ReportType = crCardList;
  CardChanges.PhonePickStale = CardChanges.PayeePickStale = true;
}

void TMonthScreen::PrjctHuntClick(platform::TObject* Sender) { CardReportFor(Sender, 0); }

// `letter` may be 0, meaning no particular report was asked for; the default type is then used.
void TMonthScreen::CardReportFor(platform::TObject* Sender, char letter) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  const std::string key(1, letter);
  bool exportItem = false;
  for (const char* name : {"FileOutlookExportPhone", "FileOutlookExportProj", "FileExportPhone", "FileExportProj"})
    if (Sender == MenuItem(name)) exportItem = true;
  // The four export items leave ReportType as it was; any other sender sets it.
  if (!exportItem) {
    uint8_t type = Records.ProjReportParams.DefaultType;
    // The letters come from the first character of the numbered texts, so they follow the wording
    // of those texts. A match with text 923 gives type 0, one with text 926 gives type 3, and
    // anything else keeps the default. An empty text yields an empty string, which cannot equal
    // the one-character key.
    if (letter != 0 && calvenor::GetText(923).substr(0, 1) == key) type = 0;
    else if (letter != 0 && calvenor::GetText(926).substr(0, 1) == key) type = 3;
    Records.ProjReportParams.ReportType = type;
  }
  RunMenuForm([] { FormEntries.CardReport(); });
}

void TMonthScreen::FileExchangeClick(platform::TObject* Sender) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  // The command letter of each item (upper case the own layouts, lower case
  // the other programs' column orders).
  static constexpr std::pair<const char*, char> kLetters[] = {
      {"FileImportSchedLog", 'S'},        {"FileImportProj", 'P'},           {"FileImportPhone", 'H'},
      {"FileOutlookImportSchedLog", 's'}, {"FileOutlookImportProjects", 'p'}, {"FileOutlookImportPhone", 'h'},
      {"FileImportEmail", 'D'},           {"FileExportSchedLog", 'E'},        {"FileOutlookExportSchedLog", 'e'},
      {"FileExportProj", 'J'},            {"FileOutlookExportProj", 'j'},     {"FileExportPhone", 'B'},
      {"FileOutlookExportPhone", 'b'},
  };
  // Stays 0 for a sender that is not in the table, and the command then ends without opening
  // anything.
  char letter = 0;
  for (const auto& [name, l] : kLetters)
    if (Sender == MenuItem(name)) letter = l;
  if (letter == 0) return;
  RunMenuForm([letter] { FormEntries.ImportExport(letter); });
  // The month is painted again after an export as well as after an import, without asking whether
  // the dialog changed any events.
  ResetCellMap();
  PaintMonth();
}

void TMonthScreen::prjctBillClick(platform::TObject* Sender) {
  CardReportFor(Sender, Sender == MenuItem("prjctInvoice") ? 'I' : 'B');
}

void TMonthScreen::billBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  // An empty text 271 gives letter 0, and CardReportFor then falls back to the default report
  // type.
  CardReportFor(Sender, calvenor::GetText(271).empty() ? 0 : calvenor::GetText(271)[0]);
}

// ---------------------------------------------------------------------------
// Search and report, the employee filter, the week screen, world times

void TMonthScreen::SearchReportClick(platform::TObject* Sender) { SearchReport(Sender, 0); }

// Opens the search dialog for the three items named below or for the search letter; any other call
// only moves the focus to the quick search field. SearchQuick and ViewReport arrive here with key
// 0 and so normally end in that field.
void TMonthScreen::SearchReport(platform::TObject* Sender, char key) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  // With text 263 empty this is 0, and a call with key 0 then counts as the search letter and
  // opens the dialog.
  const char huntLetter = calvenor::GetText(263).empty() ? 0 : calvenor::GetText(263)[0];
  const bool always = Sender == MenuItem("SearchReport") || Sender == MenuItem("FileExportSchedLog") ||
                      Sender == MenuItem("FileOutlookExportSchedLog");
  if (!always && key != huntLetter) {
    if (QuickLocate->CanFocus()) QuickLocate->SetFocus();
    return;
  }
  RunMenuForm([] { FormEntries.HuntDialog(); });
  if (RepaintViews) RepaintShownMonth();
  // Both flags are cleared once the window is up to date, so that the next command does not
  // repaint for changes already shown.
  DataChanged = 0;
  RepaintViews = 0;
}

void TMonthScreen::HuntBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  // Passes the very letter SearchReport compares with, so the button opens the dialog instead of
  // going to the quick search field.
  SearchReport(Sender, calvenor::GetText(263).empty() ? 0 : calvenor::GetText(263)[0]);
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::ViewEmpClick(platform::TObject* Sender) { ChooseViewPeople(Sender, 0); }

void TMonthScreen::ChooseViewPeople(platform::TObject*, char typed) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  // In either case the shown people are fixed, and neither a digit nor the filter dialog may
  // change them.
  if (Switches.KeepOwnPeople || State.OwnInitialsOnly) return;
  // The cast keeps codes above 127 positive. Where char is signed, 192 would arrive as -64 and
  // miss the test below.
  int key = uint8_t(typed);
  // Codes 96 to 105 are folded onto the digits: 103 becomes '0' + 7, which is '7'.
  if (key >= 96 && key <= 105) key = '0' + (key - 96);
  if ((key >= '0' && key <= '9') || key == 192) {
    const bool ctrl = (Command.LastKeyShift & 4) != 0;
    const bool alt = (Command.LastKeyShift & 2) != 0;
    // The person filter of the view (several people chosen in the filter
    // dialog): a digit replaces it.
    const bool noFilter = State.ViewEmployeeInitials.empty() && Records.ViewFilter.PersonFilter.empty();
    // Must run before the initials and the person filter are emptied below, because noFilter
    // describes the view as it was when the key was pressed.
    const TEmployeeKey k =
        EmployeeDigitKey(key, ctrl, alt, State.ViewEmployeeIndex, noFilter, State.CurrentUserSlot, MainConfig);
    // Only a key that acts changes the slot and asks for a repaint.
    if (k.Acts) {
      State.ViewEmployeeIndex = k.Slot;
      State.ViewEmployeeInitials = "";
      RepaintViews = 1;
      lastCommandKey_ = 0;
    }
    Records.ViewFilter.PersonFilter = "";
  } else {
    // Any other key, and the menu item with its 0, opens the filter dialog, which can ask for the
    // repaint through RepaintViews.
    RunMenuForm([] { FormEntries.ViewFilter({}); });
  }
  if (RepaintViews) RepaintShownMonth();
  // The header is painted on both ways, whether or not the month was.
  PaintDayListHeader();
  RepaintViews = 0;
}

void TMonthScreen::ViewWeekClick(platform::TObject*) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  const int32_t before = State.SelectedDay;
  Command.PrevSelectedDay = State.SelectedDay;
  RunMenuForm([] { FormEntries.WeekScreen(State.SelectedDay); });
  // Leaving the week screen on another day counts as a change, so the main window follows even
  // when no event was edited.
  if (State.SelectedDay != before) DataChanged = 1;
  // Only the widest repaint needed is done: the whole month if asked for, else the move, else an
  // in-place repaint for the free-time view. SelectedDay already holds the new day, hence a move
  // of 0 days.
  if (RepaintViews) RepaintShownMonth();
  else if (DataChanged) MoveSelectedDay(TDayMove::Days(0));
  else if (PersonalConfig.FreeTimeMode == 1) MoveSelectedDay(TDayMove::InPlace());
  RepaintViews = 0;
  DataChanged = 0;
}

void TMonthScreen::ViewWorldTimesClick(platform::TObject* Sender) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  const uint8_t mode = Sender == MenuItem("ToolsTimeZoneChange") ? 1 : 0;
  // The mode tells changing the time zone (1) from only viewing the times (0); the configuration
  // is written after either.
  RunMenuForm([mode] { ShowCityTimes(mode); });
  (void)WriteMainConfig("WrldTime");
}

// ---------------------------------------------------------------------------
// Categories, accounts, text files

void TMonthScreen::EditIncExpCatClick(platform::TObject*) {
  if (!DataFilesReachable() || OtherScreensOpen() || !MayChangeData()) return;
  // The limit to the main user holds only on a network; a single workstation passes whatever the
  // initials are.
  if (State.OnNetwork && !IsMainUser()) {
    TellMainUserOnly(1731, "", MainConfig.MainUserInitials.str(), ".");
    return;
  }
  RunMenuForm([] { FormEntries.CategoryEditor(); });
}

void TMonthScreen::EditAccountsClick(platform::TObject*) {
  if (!DataFilesReachable() || OtherScreensOpen() || !MayChangeData()) return;
  // The lock is held until the handler returns, so it covers the whole time the accounts editor is
  // open. If it cannot be taken, the editor does not open.
  ScopedLocks locks;
  if (!locks.Take("ACCT", "MSAC !!")) return;
  RunMenuForm([] { RunAccountsEditor(); });
}

// Picks a file first and then opens its editor. The menu item gives a letter that decides the open
// dialog's filter, who may edit and which editor is used.
void TMonthScreen::AccessEditor(platform::TObject* Sender) {
  struct TItem {
    const char* Name;
    char Letter;
  };
  static constexpr TItem kItems[] = {{"EditLetter", 'L'},  {"EditCheck", 'C'},         {"EditLogForm", 'G'},
                                     {"EditCalForm", 'S'}, {"InterOfficeTextDB", 'I'}, {"EditMacro", 'M'},
                                     {"EditBillFormat", 'B'}};
  char letter = 0;
  for (const TItem& item : kItems)
    if (Sender != nullptr && Sender == MenuItem(item.Name)) letter = item.Letter;
  // On a network the log and calendar forms are kept for the main user; the other kinds are open
  // to everyone who gets this far.
  if ((letter == 'G' || letter == 'S') && State.OnNetwork && !IsMainUser()) {
    TellMainUserOnly(1731, "", MainConfig.MainUserInitials.str(), ".");
    return;
  }
  if (OtherScreensOpen()) return;
  const TEditorFileKind kind = OpenDialogFileKind(letter);
  platform::TOpenDialog dialog(this);
  dialog.SetInitialDir(Paths.DataDir.str());
  dialog.SetFilter(kind.Filter);
  dialog.SetDefaultExt(kind.DefaultExt);
  // Cancelling ends here, before the remembered infobase file or its item index is touched.
  if (!dialog.Execute()) return;
  const std::string file = dialog.FileName();
  // The item index belongs to one file. Opening the same infobase again keeps the place, while
  // another file starts at item 0.
  if (letter == 'I' && file != Paths.LastInfobaseFile.str()) {
    InfobaseItemIndex = 0;
    Paths.LastInfobaseFile = file;
  }
  RunMenuForm([letter, file] {
    if (letter == 'I') ShowInfobase(file);
    else FormEntries.FormatFileEditor(file, letter, 0, 0);
  });
}

void TMonthScreen::EditFindWordClick(platform::TObject*) {
  EventDetailBox->Hide();
  // Set only for this search; it and PWDlgMode are both 0 again when the handler ends, whether or
  // not a text was entered.
  FindWordActive = 1;
  if (AskSearchText(2)) FindTextInMemo(Memo);
  FindWordActive = 0;
  PWDlgMode = 0;
}

void TMonthScreen::ToolChangePWClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  ChangePassword();
}

void TMonthScreen::ToolsColorsClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  // Remembered because the window is repainted with ForceMemoPane set while the dialog runs. The
  // old visibility is put back after the guard, so also when the dialog ended in an error.
  const bool memoShown = memoBox->Visible();
  EventDetailBox->Hide();
  // The dialog comes back after each colour chosen and ends on its own
  // result (OK); the window is painted in the new colours before each round.
  RunGuarded([this] {
    RunColorSettings([this] {
      // Raised only around this one PaintMonth; other painting goes by the usual state of the
      // pane.
      ForceMemoPane = true;
      PaintMonth();
      ForceMemoPane = false;
    });
  });
  memoBox->SetVisible(memoShown);
}

void TMonthScreen::DialParamChangeClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  RunMenuForm([] { FormEntries.Dialler({}); });
}

void TMonthScreen::CalcBtnClick(platform::TObject*) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  // This control is not among the buttons ShowCommandForm disables, so it is switched off by hand
  // while the calculator shows. RunMenuForm returns after an error too, so it is enabled again.
  iconTabulator->SetEnabled(false);
  RunMenuForm([] { (void)ShowCalculator(true); });
  iconTabulator->SetEnabled(true);
}

void TMonthScreen::MsgBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  // Picks the messages (0) or the in/out board (1) from the sender. A sender that is none of the
  // four leaves BoardMode at its last value.
  if (Sender == MsgBtn || Sender == MenuItem("InterOfficeSend")) BoardMode = 0;
  if (Sender == InOutBtn || Sender == MenuItem("InterOfficeLocate")) BoardMode = 1;
  BoardSession.ArchiveView = false;  // the board opens on the current messages
  RunMenuForm([] { FormEntries.BoardWindow(); });
  // With "/SA" the day list shows the sign-outs: the in/out board may have
  // changed them.
  const bool inOutShown = BoardMode == 1 || Sender == MenuItem("InterOfficeLocate");
  // BoardMode was read after the window closed, so changing to the in/out board inside it also
  // refills the list. In log mode the list is left alone.
  if (inOutShown && !State.LogMode && Switches.ShowAllOnBoard) FillDayList(State.SelectedDay);
}

void TMonthScreen::ToolOptionsSwitch(platform::TObject* Sender) {
  // Only the batch entry item is tested; any other sender flips the search option. A stored value
  // other than 0 or 1 counts as on and becomes 0.
  if (Sender == MenuItem("ToolOptionsBatchEntry"))
    PersonalConfig.BatchEntryMode = PersonalConfig.BatchEntryMode != 0 ? 0 : 1;
  else
    PersonalConfig.BatchHuntMode = PersonalConfig.BatchHuntMode != 0 ? 0 : 1;
  // A configuration that cannot be written was reported by the writer; the
  // choice holds for this run.
  (void)WritePersonalConfig();
  // The check marks are set from the stored values, not flipped, so they cannot drift from the
  // configuration.
  MenuItem("ToolOptionsBatchEntry")->SetChecked(PersonalConfig.BatchEntryMode != 0);
  MenuItem("ToolOptionsBatchHunt")->SetChecked(PersonalConfig.BatchHuntMode != 0);
}

// ---------------------------------------------------------------------------
// File maintenance and the date tools

void TMonthScreen::ToolsDeleteClick(platform::TObject* Sender) { DateTools(Sender, 0); }

// Serves the date items, the two step buttons and file maintenance. The sender, or else the typed
// key, selects one letter for the maintenance dialog, and the window then follows the day selected
// when it closes.
void TMonthScreen::DateTools(platform::TObject* Sender, char key) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  const char goTo = calvenor::GetText(264).empty() ? 0 : calvenor::GetText(264)[0];
  if (Sender == MenuItem("ToolsFactor")) key = 'F';
  if (Sender == MenuItem("SearchGoTo") || Sender == GoToBtn) {
    key = goTo;
    // In compact mode the go-to command asks for no date and steps one day ahead. The limit keeps
    // the day number from passing 32000.
    if (State.CompactMode) {
      if (State.SelectedDay < 32000) MoveSelectedDay(TDayMove::Days(1));
      return;
    }
  }
  if (Sender == leftBtn) {
    // The step back stops at day 60: from 61 it still moves, from 60 it does nothing.
    if (State.SelectedDay > 60) MoveSelectedDay(TDayMove::Days(-1));
    return;
  }
  if (Sender == MenuItem("SearchAdd")) key = '+';
  if (Sender == MenuItem("SearchSubtract")) key = '-';
  if (Sender == MenuItem("ToolsDateCalc")) key = 'D';
  const int32_t before = State.SelectedDay;
  Command.PrevSelectedDay = State.SelectedDay;
  // The range starts as the selected day alone, so a later repaint of changed days covers at least
  // that one.
  Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;

  // Stays 0 for the date tools. A maintenance item wins over any key, because it is tested first.
  char maintenance = 0;
  if (Sender == MenuItem("FileDelete")) maintenance = 'O';
  if (Sender == MenuItem("FileIndex")) maintenance = 'I';
  if (Sender == MenuItem("FileBuild")) maintenance = 'B';
  if (Sender == MenuItem("FileArchive")) maintenance = 'A';
  if (maintenance != 0) {
    // File maintenance changes every user's data: only the main user's
    // command, and never one without the right to change data (view only,
    // also when no main user is set up).
    if ((!MainConfig.MainUserInitials.empty() && !IsMainUser()) || !MayChangeData()) {
      TellMainUserOnly(775, " ", MainConfig.MainUserInitials.str(), "");
    } else {
      ScopedLocks locks;
      // All five locks or no dialog: the chain stops at the first one refused, and leaving the
      // block releases those already taken. They stay held while the dialog is open.
      if (locks.Take("SCHED", "MSDC !!") && locks.Take("LOG", "MSDC !!") && locks.Take("PROJ", "MSDC !!") &&
          locks.Take("MEMOLK", "MSDC !!") && locks.Take("LOCATELK", "MSDC !!")) {
        RunMenuForm([maintenance] { FormEntries.MaintenanceDialog(maintenance); });
      }
    }
    // Done even if the command was refused or a lock was missing; the lists are then only marked
    // without need.
    MarkCardListsStale();
  } else if (key == '+' || key == '-' || key == 'D' || key == 'F' || (goTo != 0 && key == goTo)) {
    // The go-to letter depends on text 264, while the dialog expects a fixed 'G'. If the text
    // began with 'Z', the key 'Z' would be passed on as 'G'; the other keys go through unchanged.
    const char mode = key == goTo ? 'G' : key;
    RunMenuForm([mode] { FormEntries.MaintenanceDialog(mode); });
  }

  Records.WorkstationInfo.DateText = FormatDate(State.SelectedDay, false, true);
  // Runs for every way through the command, also when no dialog was shown. The whole month is
  // painted if that was asked for or the day left its month; otherwise only the move is.
  if (RepaintViews) {
    RepaintShownMonth();
  } else if (MonthOf(State.SelectedDay) == MonthOf(before) && YearOf(State.SelectedDay) == YearOf(before)) {
    const int32_t moved = State.SelectedDay - before;
    // The dialog has already moved the selection, so the old day is put back for MoveSelectedDay
    // to start from. From 100 to 103, `moved` is 3 and the move begins at 100 again.
    State.SelectedDay = before;
    MoveSelectedDay(moved == 0 ? TDayMove::InPlace() : TDayMove::Days(moved));
  } else {
    RepaintShownMonth();
  }
  DataChanged = 0;
  RepaintViews = 0;
  // The range is narrowed to the day now selected, so the next command does not take over days
  // already painted.
  Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

// ---------------------------------------------------------------------------
// Help and printer setup

void TMonthScreen::HelpAboutClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  EventDetailBox->Hide();
  // Tells the box it was opened from the menu. It is cleared after the guard, so an error in the
  // box does not leave it set.
  AboutFromMenu = 1;
  RunGuarded([this] {
    TAboutBox* box = platform::CreateForm<TAboutBox>(this);
    box->Free();
  });
  AboutFromMenu = 0;
}

void TMonthScreen::HelpQuickHelpClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  try {
    (void)HelpCommand(HELP_CONTEXT, 200);
  } catch (const std::exception& e) {
    // The error is shown and goes no further than this handler; HelpTutorialClick does the same
    // with its own label.
    ShowExceptionError(e, "\"EMSHLP\"");
  }
}

void TMonthScreen::HelpTutorialClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  try {
    (void)HelpCommand(HELP_CONTEXT, 120);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"HlpTut\"");
  }
}

void TMonthScreen::FilePrinterSetupClick(platform::TObject*) {
  // There is no test for the data directory here, so the printer can also be set up while the data
  // files are out of reach.
  try {
    platform::TPrinterSetupDialog dialog(this);
    (void)dialog.Execute();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"MSMPS\"");
  }
}

// ---------------------------------------------------------------------------
// The project list after an edit

// The same run as after an edit in the day screen or a listing: a list sent to
// a file opens (or asks about) the report file first and closes it after.
void TMonthScreen::ShowProjectList(int request) {
  // The request is copied into the lambda, and an error while listing ends in the guard instead of
  // reaching the code that takes the steps after an edit.
  RunGuarded([request] { ShowProjectListAfterEdit(request); });
}

// Bundles the window's own actions for TakeStepsAfterEdit, so that code needs no knowledge of
// TMonthScreen. The lambdas hold `this`, so the result must not outlive the window.
TAfterEditHands TMonthScreen::AfterEditHands() {
  TAfterEditHands h;
  h.HideDetail = [this] { HideEventDetail(*this); };
  h.ShowProjectList = [this](int request) { ShowProjectList(request); };
  h.FillSuspenseMenu = [this] { FillSuspenseMenu(); };
  h.FillDayList = [this](int32_t day) { FillDayList(day); };
  h.RepaintShownMonth = [this] { RepaintShownMonth(); };
  h.PlaceWatchButtons = [this] { PlaceWatchButtons(); };
  return h;
}

// ---------------------------------------------------------------------------
// The bindings

void TMonthScreen::WireMenuCommands() {
  using platform::TObject;
  // The menu item is used without a test, so each name passed must be an item of this window.
  // Handler and window are copied into the lambda, which lives on after this method returns.
  auto bindItem = [this](const char* name, void (TMonthScreen::*handler)(TObject*)) {
    MenuItem(name)->OnClick = [this, handler](TObject* Sender) { (this->*handler)(Sender); };
  };
  auto bindButton = [this](platform::TSpeedButton* button, void (TMonthScreen::*handler)(TObject*)) {
    button->OnClick = [this, handler](TObject* Sender) { (this->*handler)(Sender); };
  };
  struct TBinding {
    const char* Item;
    void (TMonthScreen::*Handler)(TObject*);
  };
  // Many items share a handler, which tells them apart by Sender. A new item for such a handler
  // therefore needs both a row here and a case in the handler, or it gets the handler's default
  // treatment.
  static const TBinding kItems[] = {
      {"FileSwitch", &TMonthScreen::FileSwitchClick},
      {"GenLedgSwitch", &TMonthScreen::FileSwitchClick},
      {"EditConfig", &TMonthScreen::EditConfigurationClick},
      {"ToolEditConfig", &TMonthScreen::EditConfigurationClick},
      {"FilePlan", &TMonthScreen::EditPlanClick},
      {"EditPlan", &TMonthScreen::EditPlanClick},
      {"FileTemplate", &TMonthScreen::EditTemplateClick},
      {"EditTemplate", &TMonthScreen::EditTemplateClick},
      {"EditPrjct", &TMonthScreen::PrjctEditClick},
      {"PrjctMake", &TMonthScreen::PrjctEditClick},
      {"PrjctEdit", &TMonthScreen::PrjctEditClick},
      {"PrjctTag", &TMonthScreen::PrjctEditClick},
      {"DataPhonebook", &TMonthScreen::DatabaseClick},
      {"DataPayees", &TMonthScreen::DatabaseClick},
      {"PrjctSwitch", &TMonthScreen::MainMenuProjClick},
      {"PrjctHunt", &TMonthScreen::PrjctHuntClick},
      {"prjctBill", &TMonthScreen::prjctBillClick},
      {"prjctInvoice", &TMonthScreen::prjctBillClick},
      {"SearchReport", &TMonthScreen::SearchReportClick},
      {"FileImportSchedLog", &TMonthScreen::FileExchangeClick},
      {"FileImportProj", &TMonthScreen::FileExchangeClick},
      {"FileImportPhone", &TMonthScreen::FileExchangeClick},
      {"FileOutlookImportSchedLog", &TMonthScreen::FileExchangeClick},
      {"FileOutlookImportProjects", &TMonthScreen::FileExchangeClick},
      {"FileOutlookImportPhone", &TMonthScreen::FileExchangeClick},
      {"FileImportEmail", &TMonthScreen::FileExchangeClick},
      {"FileExportSchedLog", &TMonthScreen::FileExchangeClick},
      {"FileOutlookExportSchedLog", &TMonthScreen::FileExchangeClick},
      {"FileExportProj", &TMonthScreen::FileExchangeClick},
      {"FileOutlookExportProj", &TMonthScreen::FileExchangeClick},
      {"FileExportPhone", &TMonthScreen::FileExchangeClick},
      {"FileOutlookExportPhone", &TMonthScreen::FileExchangeClick},
      {"SearchQuick", &TMonthScreen::SearchReportClick},
      {"ViewReport", &TMonthScreen::SearchReportClick},
      {"FileOtherReports", &TMonthScreen::HuntBtnClick},
      {"ViewEmp", &TMonthScreen::ViewEmpClick},
      {"ViewWeek", &TMonthScreen::ViewWeekClick},
      {"ViewWorldTimes", &TMonthScreen::ViewWorldTimesClick},
      {"ToolsTimeZoneChange", &TMonthScreen::ViewWorldTimesClick},
      {"EditIncExpCat", &TMonthScreen::EditIncExpCatClick},
      {"EditAccounts", &TMonthScreen::EditAccountsClick},
      {"EditBillFormat", &TMonthScreen::AccessEditor},
      {"EditLetter", &TMonthScreen::AccessEditor},
      {"EditCalForm", &TMonthScreen::AccessEditor},
      {"EditLogForm", &TMonthScreen::AccessEditor},
      {"EditCheck", &TMonthScreen::AccessEditor},
      {"EditMacro", &TMonthScreen::AccessEditor},
      {"InterOfficeTextDB", &TMonthScreen::AccessEditor},
      {"EditFindWord", &TMonthScreen::EditFindWordClick},
      {"ToolChangePW", &TMonthScreen::ToolChangePWClick},
      {"ToolsColors", &TMonthScreen::ToolsColorsClick},
      {"DialParamChange", &TMonthScreen::DialParamChangeClick},
      {"toolsCalc", &TMonthScreen::CalcBtnClick},
      {"InterOfficeSend", &TMonthScreen::MsgBtnClick},
      {"InterOfficeLocate", &TMonthScreen::MsgBtnClick},
      {"ToolOptionsBatchEntry", &TMonthScreen::ToolOptionsSwitch},
      {"ToolOptionsBatchHunt", &TMonthScreen::ToolOptionsSwitch},
      {"FileDelete", &TMonthScreen::ToolsDeleteClick},
      {"FileIndex", &TMonthScreen::ToolsDeleteClick},
      {"FileBuild", &TMonthScreen::ToolsDeleteClick},
      {"FileArchive", &TMonthScreen::ToolsDeleteClick},
      {"SearchGoTo", &TMonthScreen::ToolsDeleteClick},
      {"SearchAdd", &TMonthScreen::ToolsDeleteClick},
      {"SearchSubtract", &TMonthScreen::ToolsDeleteClick},
      {"ToolsDateCalc", &TMonthScreen::ToolsDeleteClick},
      {"ToolsFactor", &TMonthScreen::ToolsDeleteClick},
      {"HelpAbout", &TMonthScreen::HelpAboutClick},
      {"HelpQuickHelp", &TMonthScreen::HelpQuickHelpClick},
      {"HelpTutorial", &TMonthScreen::HelpTutorialClick},
      {"FilePrinterSetup", &TMonthScreen::FilePrinterSetupClick},
  };
  // Each binding assigns OnClick, so for a name listed twice the later row would win.
  for (const TBinding& b : kItems) bindItem(b.Item, b.Handler);
  // DataNotebook does nothing.
  bindButton(ScheduleBtn, &TMonthScreen::ScheduleBtnClick);
  bindButton(logBtn, &TMonthScreen::logBtnClick);
  bindButton(GenLdgrBtn, &TMonthScreen::GenLdgrBtnClick);
  bindButton(billBtn, &TMonthScreen::billBtnClick);
  bindButton(HuntBtn, &TMonthScreen::HuntBtnClick);
  bindButton(WeekBtn, &TMonthScreen::ViewWeekClick);
  bindButton(NewBtn, &TMonthScreen::NewBtnClick);
  bindButton(phoneListNewBtn, &TMonthScreen::NewBtnClick);
  bindButton(ProjBtn, &TMonthScreen::ProjBtnClick);
  bindButton(OldBtn, &TMonthScreen::oldBtnClick);
  bindButton(ToDoBtn, &TMonthScreen::ToDoBtnClick);
  bindItem("EditRecurs", &TMonthScreen::EditRecursClick);
  bindButton(CalcBtn, &TMonthScreen::CalcBtnClick);
  bindButton(MsgBtn, &TMonthScreen::MsgBtnClick);
  bindButton(InOutBtn, &TMonthScreen::MsgBtnClick);
  // The go-to and left buttons reach DateTools through ToolsDeleteClick with key 0 and are
  // recognised there by Sender alone.
  bindButton(GoToBtn, &TMonthScreen::ToolsDeleteClick);
  bindButton(leftBtn, &TMonthScreen::ToolsDeleteClick);
  // The mouse on the month picture, the detail box and the day list.
  WireMousePicking(*this);
}

}  // namespace calvenor
