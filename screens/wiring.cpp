#include "screens/wiring.h"

#include "admin/cardcsv.h"
#include "admin/configeditor.h"
#include "admin/exchange.h"
#include "admin/secondmerge.h"
#include "admin/eventcsv.h"
#include "admin/filemnt.h"
#include "cards/cardedit.h"
#include "cards/catedit.h"
#include "cards/editor.h"
#include "cards/listpages.h"
#include "cards/projtrans.h"
#include "cards/listproj.h"
#include "cards/projrprt.h"
#include "cards/projscrn.h"
#include "core/clvdlg.h"
#include "core/desk.h"
#include "core/macrotext.h"
#include "core/paths.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/shared.h"
#include "core/startup.h"
#include "events/alarms.h"
#include "events/evntclrs.h"
#include "events/firstday.h"
#include "events/moves.h"
#include "events/planwindow.h"
#include "events/recur.h"
#include "office/about.h"
#include "office/boardwindow.h"
#include "office/calc.h"
#include "office/ibwindow.h"
#include "office/inout.h"
#include "office/boardentryform.h"
#include "office/phonedial.h"
#include "reports/viewfilter.h"
#include "reports/hunt.h"
#include "reports/huntparams.h"
#include "screens/daylistmouse.h"
#include "screens/dayscrn.h"
#include "reports/listscrn.h"
#include "reports/printrun.h"
#include "reports/projsched.h"
#include "reports/printservices.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/stopwatch.h"
#include "screens/timepicks.h"
#include "screens/weekscrn.h"

namespace calvenor {

void WireProgram() {
  // Start-up services.
  InstallAboutBoxSplash();  // ShowSplash, CloseSplash, RefreshSplash
  InstallPhoneDial();       // FormEntries.Dialler
  // A number field's calculator: the total comes back on the clipboard.
  FormEntries.Calculator = [] { return ShowCalculator(false); };
  StartupServices.BuildRecurTable = [] {
    // A table that cannot be read is reported where the read fails; the
    // start goes on with what was read.
    (void)BuildRecurTable();
  };
  InstallFirstStartOfDay();  // EarlyMorningStuff
  StartupServices.UpdateAlarmList = &UpdateAlarmList;
  StartupServices.FinishMaintenance = [] { (void)FinishInterruptedOmit(false); };
  // The close's copy of the data set to the second data directory.
  MainWindowLinks.CopyToSecondDataDir = [](std::string_view name) {
    // The content of each copied record file is noted for the merge's
    // conflict check.
    if (CopyFileToSecondDataDir(name).ok()) NoteSecondDirBaseline(Paths.RemoteDir.view(), name);
  };
  MainWindowLinks.MergeSecondDataDir = [] { (void)SyncSecondDataDir(); };
  InstallHuntParams();  // InitHuntParams
  // A document for a printer when the system has none: the user may write
  // it to a PDF file instead.
  InstallPrintFileChooser();
  // An edit box that leaves out characters the files cannot hold says so.
  platform::SetRefusedCharactersNotice(&ShowRefusedCharacters);

  // Form entries.
  FormEntries.CategoryEditor = &RunCategoryEditor;
  FormEntries.ProjectTransactions = &ListProjectTransactions;
  FormEntries.PrintListPages = &PrintListPages;
  FormEntries.ConfigEditor = &ShowConfigEditor;
  FormEntries.EventColors = &ShowEventColors;
  FormEntries.ProjectPlan = &ShowPlanWindow;
  FormEntries.MainStopwatch = [] { return StopwatchValuesAt(Stopwatch, SecondsNow()); };
  FormEntries.TextDatabase = &RunTextDatabase;
  FormEntries.ExportEventText = &ExportEventText;
  // File maintenance and the date tools, by the mode letter in CommandKey.
  FormEntries.MaintenanceDialog = &ShowFileMaint;
  FormEntries.RestoreBackup = [](int generation) { (void)RestoreFromBackup(generation); };
  FormEntries.CardEditor = &RunCardEditor;
  FormEntries.CardRecordText = &CardRecordText;
  FormEntries.DayScreen = &ShowDayScreen;
  FormEntries.ListingWindow = &ShowListingWindow;
  FormEntries.HuntDialog = &ShowHuntDialog;
  FormEntries.ViewFilter = &ShowViewFilter;
  FormEntries.WeekScreen = &ShowWeekScreen;
  FormEntries.FormatFileEditor = &RunFormatFileEditor;
  // The import and export commands, by the letter in CommandKey; the new
  // items of the second data directory; its merge from the main timer.
  FormEntries.ImportExport = [](char letter) {
    // An import shows its progress in the main window's caption line.
    const auto progress = [](const std::string& line) {
      if (MonthScreen != nullptr) MonthScreen->ShowImportProgress(line);
    };
    ImportExportCommand(letter, progress);
    progress({});
  };
  FormEntries.NewItemsExport = [] { (void)ExportNewEventItems(false); };
  FormEntries.NewCardItemsExport = [] { (void)ExportNewCardItems(Cards.CardFileKind, false); };
  MainCommands.SyncSecondDataDir = [] { (void)SyncSecondDataDir(); };
  FormEntries.PrintedReport = &PrintReportLayout;
  FormEntries.ProjectSchedule = &ShowProjectSchedule;
  // The page header, captions, text-file header and frame of printed listings.
  InstallPrintServices();
  FormEntries.CardListWindow = &ShowCardListWindow;
  FormEntries.CardReport = &ShowCardReport;
  FormEntries.CardPickList = &TCardPick;
  // The office board's entry form, for the board shown (BoardMode).
  FormEntries.BoardEntryForm = [](char commandKey, int slot) { ShowBoardEntryForm(commandKey, slot); };
  FormEntries.BoardWindow = &ShowBoardWindow;
  // The office board signs the user out as the program closes ("/SX").
  MainWindowLinks.OutmarkOnExit = [](int slot) { (void)OutmarkOnExit(slot); };
  MainWindowLinks.BoardSignInAtStart = &BoardSignInAtStart;
  // The main window's handlers that its keys and its timer reach.
  MainCommands.ViewWeekClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->ViewWeekClick(s);
  };
  MainCommands.OpenCardEditing = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->OpenCardEditing(s);
  };
  MainCommands.DatabaseClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->DatabaseClick(s);
  };
  MainCommands.FileSwitchClick = [](platform::TObject* s, char key) {
    if (MonthScreen != nullptr) MonthScreen->SwitchFiles(s, key);
  };
  MainCommands.ToolsDeleteClick = [](platform::TObject* s, char key) {
    if (MonthScreen != nullptr) MonthScreen->DateTools(s, key);
  };
  MainCommands.SearchReportClick = [](platform::TObject* s, char key) {
    if (MonthScreen != nullptr) MonthScreen->SearchReport(s, key);
  };
  MainCommands.PrjctHuntClick = [](platform::TObject* s, char key) {
    if (MonthScreen != nullptr) MonthScreen->CardReportFor(s, key);
  };
  MainCommands.FileMacroClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->FileMacroClick(s);
  };
  MainCommands.CalcBtnClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->CalcBtnClick(s);
  };
  MainCommands.MsgBtnClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->MsgBtnClick(s);
  };
  MainCommands.AccessEditor = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->AccessEditor(s);
  };
  MainCommands.ViewEmpClick = [](platform::TObject* s, char key) {
    if (MonthScreen != nullptr) MonthScreen->ChooseViewPeople(s, key);
  };
  MainCommands.LetterListDblClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->LetterListDblClick(s);
  };
  MainCommands.PhoneListDblClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->phoneListDblClick(s);
  };
  MainCommands.PhoneListMemoDblClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->PhoneListMemoDblClick(s);
  };
  MainCommands.MemoPaneKey = [](platform::TObject*) {
    if (MonthScreen != nullptr) MonthScreen->OpenMemoPane();
  };
  MainCommands.MemoSearchKey = [](platform::TObject*) {
    if (MonthScreen != nullptr) MonthScreen->MemoSearchKey();
  };
  MainCommands.ExpandShrinkMemo = [](platform::TObject*) {
    if (MonthScreen != nullptr) MonthScreen->ExpandShrinkMemo();
  };
  MainCommands.FocusQuickLocate = [](platform::TObject*) {
    if (MonthScreen != nullptr) MonthScreen->FocusQuickLocate();
  };
  MainCommands.FilePrintClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->FilePrintClick(s);
  };
  MainCommands.ShowProjectList = [](int request) {
    if (MonthScreen != nullptr) MonthScreen->ShowProjectList(request);
  };
  MainCommands.PlaceWatchButtons = [] {
    if (MonthScreen != nullptr) MonthScreen->PlaceWatchButtons();
  };
  MainCommands.FillDayList = [](int32_t day) {
    if (MonthScreen != nullptr) MonthScreen->FillDayList(day);
  };
  MainCommands.StopwatchTick = [] {
    if (MonthScreen != nullptr) MonthScreen->StopwatchTick();
  };
  MainCommands.FillSuspenseMenu = [] {
    if (MonthScreen != nullptr) MonthScreen->FillSuspenseMenu();
  };
  MainCommands.DailyListBoxDblClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) DailyListBoxDblClick(*MonthScreen, s);
  };
  // The icon strip above the day list and the day list's pop-up menu act
  // through the same commands.
  MainCommands.DayListPopAction = [](char action) {
    if (MonthScreen == nullptr) return;
    TMonthScreen& w = *MonthScreen;
    switch (action) {
      case 'Z': w.PopMenuCloneClick(w.PopMenuZip); break;
      case 'C': w.PopMenuCloneClick(w.PopMenuClone); break;
      case 'S': w.PopMenuStrikeOutClick(w.PopMenuStrikeOut); break;
      case 'H': w.PopMenuStrikeOutClick(w.popMenuHighlight); break;
      default: break;
    }
  };
  MainCommands.IconStripAction = [](int x, int y) {
    if (MonthScreen == nullptr) return;
    Pointer.MouseX = x;
    Pointer.MouseY = y;
    IconStripAction(*MonthScreen);
  };
  MainCommands.SortDayList = [](int sort) {
    if (MonthScreen != nullptr) SortDayList(*MonthScreen, sort);
  };
  MainCommands.EditCopyClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->EditCopyClick(s);
  };
  MainCommands.EditCutClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->EditCutClick(s);
  };
  MainCommands.EditPasteClick = [](platform::TObject* s) {
    if (MonthScreen != nullptr) MonthScreen->EditPasteClick(s);
  };
  // The delete tag of an event of the day list (the delete key, the delete
  // button and a drop on it): only for a user who may change data.
  MainCommands.ToggleDeleteTag = [](int32_t recNum, char mark, int32_t day, bool several) {
    if (MayChangeData()) (void)ToggleDeleteTag(recNum, mark, false, day, several);
  };
  MainCommands.RunMacroFile = [](const std::string& path) { RunMacroFile(path); };
}

const std::vector<std::string_view>& HooksNotAvailableYet() {
  static const std::vector<std::string_view> names = {
      // The main window's handlers that its keys reach, each set by the
      // part of the window that builds it.
  };
  return names;
}

std::vector<THookState> ProgramHooks() {
  const TStartupServices& s = StartupServices;
  const auto* pending = s.EarlyMorningStuff.target<void (*)()>();
  std::vector<THookState> hooks = {
      {"StartupServices.ShowSplash", bool(s.ShowSplash)},
      {"StartupServices.CloseSplash", bool(s.CloseSplash)},
      {"StartupServices.RefreshSplash", bool(s.RefreshSplash)},
      {"StartupServices.BuildRecurTable", bool(s.BuildRecurTable)},
      // Its default only notes in the trace log that the first start of a day
      // is due; wired is the real one.
      {"StartupServices.EarlyMorningStuff", s.EarlyMorningStuff && !(pending && *pending == &FirstStartOfDayPending)},
      {"StartupServices.UpdateAlarmList", bool(s.UpdateAlarmList)},
      {"StartupServices.InitHuntParams", bool(s.InitHuntParams)},
      {"StartupServices.FinishMaintenance", bool(s.FinishMaintenance)},
      {"MainWindowLinks.CopyToSecondDataDir", bool(MainWindowLinks.CopyToSecondDataDir)},
      {"MainWindowLinks.MergeSecondDataDir", bool(MainWindowLinks.MergeSecondDataDir)},
      {"MainWindowLinks.OutmarkOnExit", bool(MainWindowLinks.OutmarkOnExit)},
      {"MainWindowLinks.BoardSignInAtStart", bool(MainWindowLinks.BoardSignInAtStart)},
  };
  for (const TEntryBase* e : FormEntries.All()) hooks.push_back({"FormEntries." + e->Name(), e->Wired()});
  for (const TEntryBase* e : MainCommands.All()) hooks.push_back({"MainCommands." + e->Name(), e->Wired()});
  return hooks;
}

}  // namespace calvenor
