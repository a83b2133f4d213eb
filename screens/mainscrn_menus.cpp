// The main window's menus: the items, their captions from the numbered
// texts and the rules that show or hide them for this user and office.

#include <string>
#include <stdexcept>
#include <string_view>

#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "platform/menus.h"
#include "screens/mainscrn.h"

namespace calvenor {

namespace {

// The menu bar, left to right. A caption of 0 is set elsewhere (the mode
// menus take their captions from the current mode).
struct TTopMenu {
  // The key that MenuItem finds the item by. The same spelling is repeated as a Parent in
  // kMenuItems and in the calls below, so a renamed item has to be renamed in all of them.
  const char* Name;
  // A number for GetText, or 0 for an entry the caption loop skips.
  int Text;
};
constexpr TTopMenu kTopMenus[] = {
    {"MainMenuFile", 41},  {"MainMenuEdit", 48},  {"MainMenuSearch", 49}, {"MenuSchedLog", 0},
    {"MainMenuView", 47},  {"MainMenuProj", 0},   {"MenuGenLedger", 0},   {"MainMenuInterOffice", 609},
    {"MainMenuTools", 46}, {"MainMenuHelp", 43},
};

// The items under the menu bar, in the order their captions are set.
// Text 0: the caption is made in SetMenuCaptions.
struct TMenuEntry {
  // Set as the item's name when it is built; SetMenuCaptions looks the item up again by it.
  const char* Name;
  // Has to name a top menu or a row further up in kMenuItems, because BuildMainMenu looks the
  // parent up while it is still adding rows. FileExportImport therefore stands before
  // FileImportSchedLog, and ToolOptions before its two batch items; the other way round MenuItem
  // would throw.
  const char* Parent;
  // Above 0 it is a number for GetText, and -1 makes the item a separator captioned "-". One
  // number may serve several rows: 67 captions both ViewReport and SearchReport.
  int Text;
};
constexpr TMenuEntry kMenuItems[] = {
    {"DialParamChange", "MainMenuTools", 1374},
    {"MainMenuExit", "MainMenuFile", 42},
    {"HelpAbout", "MainMenuHelp", 0},
    {"HelpTutorial", "MainMenuHelp", 1410},
    {"HelpQuickHelp", "MainMenuHelp", 45},
    {"ToolEditConfig", "MainMenuTools", 50},
    {"InterOfficeSend", "MainMenuInterOffice", 610},
    {"EditPrjct", "MainMenuEdit", 0},
    {"InterOfficeLocate", "MainMenuInterOffice", 611},
    {"AltMonthView", "MainMenuView", 97},
    {"InterOfficeTextDB", "MainMenuInterOffice", 1555},
    {"EditConfig", "MainMenuEdit", 51},
    {"EditLetter", "MainMenuEdit", 1023},
    {"EditLogForm", "MainMenuEdit", 1254},
    {"EditCalForm", "MainMenuEdit", 1253},
    {"EditBillFormat", "MainMenuEdit", 1022},
    {"ToolsColors", "MainMenuTools", 935},
    {"ToolsTimeZoneChange", "MainMenuTools", 515},
    {"toolsWindowLocation", "MainMenuTools", 1347},
    {"FileMake", "MainMenuFile", 52},
    {"FileEdit", "MainMenuFile", 53},
    {"FileTemplate", "MainMenuFile", 54},
    {"FilePlan", "MainMenuFile", 55},
    {"FileMacro", "MainMenuFile", 58},
    {"FileClone", "MainMenuFile", 60},
    {"FileScreenToFile", "MainMenuFile", 1767},
    {"FilePrinterSetup", "MainMenuFile", 723},
    {"FilePrint", "MainMenuFile", 1265},
    {"FilePrintYear", "MainMenuFile", 1263},
    {"FilePrintHalfYear", "MainMenuFile", 1264},
    {"FileOtherReports", "MainMenuFile", 1459},
    {"FileDelete", "MainMenuFile", 61},
    {"FileIndex", "MainMenuFile", 87},
    {"FileBuild", "MainMenuFile", 88},
    {"FileRestore", "MainMenuFile", 1746},
    {"FileCopyMain", "MainMenuFile", 1543},
    {"FileExportImport", "MainMenuFile", 1631},
    {"FileImportSchedLog", "FileExportImport", 1632},
    {"FileImportProj", "FileExportImport", 1633},
    {"FileImportPhone", "FileExportImport", 1634},
    {"FileOutlookImportSchedLog", "FileExportImport", 1952},
    {"FileOutlookImportProjects", "FileExportImport", 1953},
    {"FileOutlookImportPhone", "FileExportImport", 1954},
    {"FileImportEmail", "FileExportImport", 1753},
    {"FileExportSchedLog", "FileExportImport", 1635},
    {"FileExportProj", "FileExportImport", 1636},
    {"FileExportPhone", "FileExportImport", 1637},
    {"FileOutlookExportPhone", "FileExportImport", 1951},
    {"FileOutlookExportProj", "FileExportImport", 1950},
    {"FileOutlookExportSchedLog", "FileExportImport", 1947},
    {"PrjctMake", "MainMenuProj", 1866},
    {"PrjctEdit", "MainMenuProj", 1867},
    {"PrjctSwitch", "MainMenuProj", 1411},
    {"prjctBill", "MainMenuProj", 1869},
    {"prjctInvoice", "MainMenuProj", 1870},
    {"PrjctHunt", "MainMenuProj", 1868},
    {"PrjctTag", "MainMenuProj", 388},
    {"EditCheck", "MenuGenLedger", 1156},
    {"EditOldEvent", "MainMenuEdit", 85},
    {"EditPlan", "MainMenuEdit", 55},
    {"EditRecurs", "MainMenuEdit", 56},
    {"EditTemplate", "MainMenuEdit", 54},
    {"EditIncExpCat", "MenuGenLedger", 59},
    {"EditAccounts", "MenuGenLedger", 979},
    {"PrintCheck", "MenuGenLedger", 1153},
    {"EditCopy", "MainMenuEdit", 86},
    {"EditCut", "MainMenuEdit", 92},
    {"EditPaste", "MainMenuEdit", 93},
    {"EditFindWord", "MainMenuSearch", 1071},
    {"EditMoveEvents", "MainMenuEdit", 1293},
    {"EditMacro", "MainMenuEdit", 0},
    {"DataPhonebook", "MainMenuEdit", 1104},
    {"DataPayees", "MainMenuEdit", 1105},
    {"DataNotebook", "MainMenuEdit", 1214},
    {"ToolsResched", "MainMenuTools", 63},
    {"EditDeleteTag", "MainMenuEdit", 64},
    {"ToolChangePW", "MainMenuTools", 550},
    {"N8", "MainMenuTools", -1},
    {"ToolOptions", "MainMenuTools", 1275},
    {"ToolOptionsBatchEntry", "ToolOptions", 1277},
    {"ToolOptionsBatchHunt", "ToolOptions", 1276},
    {"ViewWeek", "MainMenuView", 65},
    {"ViewDay", "MainMenuView", 66},
    {"ViewReport", "MainMenuView", 67},
    {"SearchReport", "MainMenuSearch", 67},
    {"ViewJobs", "MainMenuView", 72},
    {"SearchQuick", "MainMenuSearch", 68},
    {"FileZip", "MainMenuFile", 69},
    {"ToolsFactor", "MainMenuTools", 71},
    {"FileArchive", "MainMenuFile", 96},
    {"ViewEmp", "MainMenuView", 73},
    {"ViewWorldTimes", "MainMenuView", 91},
    {"ViewToDo", "MainMenuView", 77},
    {"ViewMiscel", "MainMenuView", 78},
    {"ViewStopwatch", "MainMenuView", 79},
    {"ToolsDateCalc", "MainMenuTools", 80},
    {"toolsCalc", "MainMenuTools", 1508},
    {"SearchAdd", "MainMenuSearch", 83},
    {"SearchSubtract", "MainMenuSearch", 84},
    {"SearchGoTo", "MainMenuSearch", 89},
    // Captions set by the repaint from the mode, and the separators and the
    // income and expenses entry that a restricted user does not see.
    {"FileSwitch", "MenuSchedLog", 0},
    {"GenLedgSwitch", "MenuGenLedger", 0},
    {"SearchFreeTime", "MainMenuSearch", 0},
    {"FileIncExp", "MainMenuFile", 2200},
    {"N2", "MainMenuFile", -1},
    {"N13", "MainMenuFile", -1},
    {"N15", "MainMenuEdit", -1},
    {"N4", "MainMenuEdit", -1},
    // Designed hidden: kept for the layout, never shown.
    {"N14", "MainMenuFile", -1},
    {"N17", "FileExportImport", -1},
    {"FilePalmExportPhone", "FileExportImport", -1},
    {"FilePalmExportProj", "FileExportImport", -1},
    {"FilePalmExportSchedLog", "FileExportImport", -1},
};

}  // namespace

// Has to run before any call of MenuItem or SetMenuCaptions, as both reach the items through
// MenuBar. The top menus are added first so that the second loop finds its parents; apart from the
// separators, the items have no caption until SetMenuCaptions runs.
void TMonthScreen::BuildMainMenu() {
  using namespace platform;
  // Assigned before the loops because MenuItem, used for the parents below, reads MenuBar.
  MenuBar = new TMainMenu(this);
  for (const TTopMenu& top : kTopMenus) {
    auto* item = new TMenuItem(this);
    item->SetName(top.Name);
    MenuBar->Items()->Add(item);
  }
  for (const TMenuEntry& e : kMenuItems) {
    auto* item = new TMenuItem(this);
    item->SetName(e.Name);
    // A caption of a single dash is how the menu shows a separator line. SetMenuCaptions leaves
    // negative entries alone, so this caption stays.
    if (e.Text < 0) item->SetCaption("-");
    MenuItem(e.Parent)->Add(item);
  }
  // Starts hidden and disabled because SetMenuCaptions only ever turns these two on: visible when
  // a remote directory is set, enabled when the window is also in the second data directory.
  MenuItem("FileCopyMain")->SetVisible(false);
  MenuItem("FileCopyMain")->SetEnabled(false);
  MenuItem("FileCopyMain")->OnClick = [this](TObject* Sender) { FileCopyMainClick(Sender); };
  MenuItem("MainMenuExit")->OnClick = [this](TObject* Sender) { MainMenuExitClick(Sender); };
  // F1 anywhere in the window opens the help of the month view.
  MenuItem("HelpQuickHelp")->SetShortCut(ShortCut(VK_F1, {}));
  SetMenu(MenuBar);
}

// Never returns null: an unknown name throws std::logic_error, which is why callers use the result
// without a check. A mistyped name in a table or a call thus fails at its first use.
platform::TMenuItem* TMonthScreen::MenuItem(std::string_view name) const {
  platform::TMenuItem* item = MenuBar->Items()->Find(std::string(name));
  if (item == nullptr) throw std::logic_error("no menu item " + std::string(name));
  return item;
}

// Sets the texts first and then works out visibility from the user, the configuration and the
// modes as they stand at this call. A later change of any of these does not reach the menus by
// itself.
void TMonthScreen::SetMenuCaptions() {
  using calvenor::GetText;
  // Entries with 0 are skipped, so a caption the mode has already given them is not overwritten
  // here.
  for (const TTopMenu& top : kTopMenus)
    if (top.Text > 0) MenuItem(top.Name)->SetCaption(GetText(top.Text));
  // The ampersand makes the term's first letter the menu's Alt key.
  std::string project = "&" + MainConfig.ProjectTerm.str();
  // The limit counts the ampersand, so a term of 20 characters keeps its first 15.
  if (project.size() > 16) project.resize(16);
  MenuItem("MainMenuProj")->SetCaption(project);
  for (const TMenuEntry& e : kMenuItems) {
    platform::TMenuItem* item = MenuItem(e.Name);
    if (e.Text > 0) item->SetCaption(GetText(e.Text));
  }
  MenuItem("HelpAbout")->SetCaption(GetText(44) + " " + Paths.ProgramTitle.str());
  MenuItem("EditPrjct")->SetCaption(project);
  // Uses the same text as FileMacro, but at most 25 characters of it; a shorter text is taken
  // whole.
  MenuItem("EditMacro")->SetCaption(GetText(58).substr(0, 25));
  memoBox->SetText(GetText(571));
  PhoneListBox->SetText(GetText(1328));
  LetterListBox->Hide();

  // The buttons' hints.
  struct THint {
    const char* Name;
    int Text;
  };
  static constexpr THint kHints[] = {
      {"MemoUpBtn", 1793}, {"memoDnBtn", 1794},       {"GoToBtn", 1065},          {"UpBtn", 1066},
      {"DownBtn", 1067},   {"memoBtn", 1068},         {"DayBtn", 1197},           {"NewBtn", 1198},
      {"HuntBtn", 1200},   {"delBtn", 1201},          {"WatchBtn", 1353},         {"billBtn", 1336},
      {"ProjBtn", 1337},   {"CalcBtn", 1499},         {"WeekBtn", 1324},          {"FullScrnClndrBtn", 1325},
      {"SpltScrnClndrBtn", 1326}, {"PhonBookClndrBtn", 1930}, {"InOutBtn", 1424}, {"MsgBtn", 1423},
      {"OldBtn", 85},      {"ToDoBtn", 77},
  };
  for (const THint& h : kHints) Control(h.Name)->SetHint(GetText(h.Text));
  // The two buttons share one place and take turns, so showing one goes with hiding the other.
  // ExpandShrinkMemo swaps them when the memo changes size.
  MemoUpBtn->Show();
  memoDnBtn->Hide();
  smClndrBtn->SetHint(GetText(PersonalConfig.ShowSideCalendars ? 1792 : 1791));

  // Who may do what.
  const bool mainUser = State.CurrentUserInitials.str() == MainConfig.MainUserInitials.str();
  // Restricted: view only, or the work-clock view for anyone but the main
  // user.
  const bool noEditing = Switches.ReadOnlyUser || (EditorOpener.WorkClockView && !mainUser);
  // A read-only user loses these items even as the main user. With the work-clock view on, the
  // main user keeps them and everyone else loses them.
  for (const char* name : {"FileMake", "FileEdit", "EditOldEvent"}) MenuItem(name)->SetVisible(!noEditing);
  if (!Paths.RemoteDir.empty()) {
    MenuItem("FileCopyMain")->SetVisible(true);
    if (State.InSecondDataDir) MenuItem("FileCopyMain")->SetEnabled(true);
  }
  // These items carry the separator caption, so they would appear as stray lines if they were
  // shown.
  for (const char* name : {"FilePalmExportPhone", "FilePalmExportProj", "FilePalmExportSchedLog", "N17", "N14"})
    MenuItem(name)->SetVisible(false);
  MenuItem("FileImportEmail")->SetVisible(!Paths.EmailDropDir.empty());
  // Either the user's own setting or the office-wide one is enough to show the item.
  MenuItem("ToolChangePW")->SetVisible(PersonalConfig.AskPassword || MainConfig.AskPasswordAll);
  MenuItem("ToolOptions")->SetVisible(Switches.OptionsMenuShown);
  // This separator stands just before ToolOptions and is hidden with it, so no line is left
  // without its item.
  MenuItem("N8")->SetVisible(Switches.OptionsMenuShown);
  // Hidden whatever the options say, though its check mark is still kept in step with the setting
  // below.
  MenuItem("ToolOptionsBatchHunt")->SetVisible(false);
  MenuItem("ToolOptionsBatchEntry")->SetChecked(PersonalConfig.BatchEntryMode != 0);
  MenuItem("ToolOptionsBatchHunt")->SetChecked(PersonalConfig.BatchHuntMode != 0);
  MenuItem("ViewWeek")->SetVisible(!GenLedgerMode);
  // Needs both conditions: with job orders in use, the item still disappears in log mode.
  MenuItem("ViewJobs")->SetVisible(Switches.UseJobOrders && !State.LogMode);
  MenuItem("MenuGenLedger")->SetVisible(State.UserMayUseLedger);
  MenuItem("MenuSchedLog")->SetVisible(Switches.ShowLogButton);
  // Hidden only for someone other than the main user on a network; on a single station every user
  // sees it.
  MenuItem("ToolsTimeZoneChange")->SetVisible(!(State.OnNetwork && !mainUser));
}

}  // namespace calvenor
