/*
 * Works out how the main window should look for a given state and hands the result back as plain
 * data: grid lines, control places, show and enable rules, and hint or warning texts. Nothing here
 * paints or touches a control, and the only things kept between calls are constant tables.
 * HeaderLayout has to run before ToolbarEndButtons, which reads the header's right-hand places to
 * see whether the last two buttons fit. VisibilityRules yields an ordered list in which later
 * entries correct earlier ones. For the compact window the names of CompactHidden have to be
 * applied after those rules, because the rules still show many of them.
 */
#include "screens/repaint.h"

#include <algorithm>
#include <cmath>

#include "core/texts.h"
#include "platform/scaling.h"
#include "screens/layout.h"

namespace calvenor {

namespace {


// Appends one rule. An empty optional leaves that property out of the rule, so visibility and
// enabling can be set independently. Earlier rules for the same name stay in the list.
void Set(std::vector<TItemRule>& rules, std::string_view name, std::optional<bool> visible,
         std::optional<bool> enabled = std::nullopt) {
  rules.push_back({std::string(name), {visible, enabled}});
}

void Show(std::vector<TItemRule>& rules, std::initializer_list<std::string_view> names, bool visible) {
  for (std::string_view n : names) Set(rules, n, visible);
}

void Enable(std::vector<TItemRule>& rules, std::initializer_list<std::string_view> names, bool enabled) {
  for (std::string_view n : names) Set(rules, n, std::nullopt, enabled);
}

}  // namespace

// The fifth point repeats the first, so that drawing from point to point closes the rectangle.
const platform::TPoint kMonthFrame[5] = {{3, 26}, {631, 26}, {631, 433}, {3, 433}, {3, 26}};

// Builds the grid in unscaled coordinates. State 0 is the full-width month; other states put the
// month left of x = 283 with a day list beside it, and state 2 uses lower rows.
TGridPlan GridPlan(int screenState) {
  TGridPlan g;
  if (screenState == 0) {
    for (int y : {87, 145, 203, 261, 319, 377}) g.Lines.push_back({3, y, 630, y});
    for (int x : {93, 183}) g.Lines.push_back({x, 87, x, 432});
    // These four stop at 377 because the memo box starts at 378 and fills the bottom row from the
    // third column on. The two lines above run down to 432, since that row still holds two day
    // cells.
    for (int x : {273, 363, 453, 543}) g.Lines.push_back({x, 87, x, 377});
    g.MemoBox = {184, 378, 446, 54};
    g.CellWidth = 90;
    g.CellHeight = 58;
    g.DayList = false;
    return g;
  }
  g.Lines.push_back({3, 87, 630, 87});
  const bool phone = screenState == 2;
  // Rows start at 87 in both cases: steps of 44 put the sixth line at 87 + 6 * 44 = 351, which
  // closes the grid and leaves the space below it free. Steps of 58 need five lines, the sixth row
  // running down to the frame.
  const std::vector<int> rows = phone ? std::vector<int>{131, 175, 219, 263, 307, 351}
                                      : std::vector<int>{145, 203, 261, 319, 377};
  for (int y : rows) g.Lines.push_back({3, y, 283, y});
  g.Lines.push_back({283, 26, 283, 432});
  const int longEnd = phone ? 351 : 432;
  const int shortEnd = phone ? 307 : 377;
  // The first two columns reach through the sixth row, the other four end one row earlier, so the
  // bottom row has two cells as in the full-width month.
  for (int x : {43, 83}) g.Lines.push_back({x, 87, x, longEnd});
  for (int x : {123, 163, 203, 243}) g.Lines.push_back({x, 87, x, shortEnd});
  g.MemoBox = {284, 352, 346, 80};
  g.CellWidth = 40;
  g.CellHeight = phone ? 44 : 58;
  g.DayList = true;
  return g;
}

// The table is built on the first call and the same one is returned afterwards, so the reference
// stays valid. EmpFreeTimeBtn and DetailBtn share a place on purpose: VisibilityRules hides both
// and then shows at most one.
const std::vector<TToolPlace>& ToolbarPlaces() {
  static const std::vector<TToolPlace> places = {
      {"FullScrnClndrBtn", {4, 0, 23, 22}}, {"SpltScrnClndrBtn", {29, 0, 23, 22}},
      {"PhonBookClndrBtn", {64, 0, 23, 22}}, {"memoBtn", {89, 0, 23, 22}},
      {"EmpFreeTimeBtn", {110, 0, 16, 22}},  {"DetailBtn", {110, 0, 16, 22}},
      {"WeekBtn", {140, 0, 23, 22}},         {"DayBtn", {165, 0, 23, 22}},
      {"NewBtn", {199, 0, 23, 22}},          {"delBtn", {224, 2, 19, 19}},
      {"HuntBtn", {257, 0, 38, 22}},         {"billBtn", {296, 0, 21, 22}},
      {"CalcBtn", {321, 1, 23, 22}},         {"MsgBtn", {348, 0, 23, 22}},
      {"InOutBtn", {375, 0, 23, 22}},        {"ProjBtn", {402, 0, 23, 22}},
      {"ScheduleBtn", {432, 0, 23, 22}},     {"logBtn", {457, 0, 23, 22}},
      {"GenLdgrBtn", {482, 0, 23, 22}},
  };
  return places;
}

// Takes its vertical place from the stopwatch button, one unit in at the top and at the bottom; a
// button at 0 and 22 high gives 1 and 20.
TBounds ToolbarQuickLocate(const TBounds& watchBtn) {
  return {510, watchBtn.Top + 1, 92, watchBtn.Height - 2};
}

namespace {
// The edit and to-do buttons close the toolbar's row, after the stopwatch.
constexpr TBounds kOldBtnPlace{632, 0, 23, 22};
// This place also fixes kToolbarEnd, 657 + 23 + 4 = 684, and so moves the width at which
// HeaderLayout switches to the wide header.
constexpr TBounds kToDoBtnPlace{657, 0, 23, 22};
// Where the toolbar's row ends, with the gap kept before what follows it.
constexpr int kToolbarEnd = kToDoBtnPlace.Left + kToDoBtnPlace.Width + 4;
}  // namespace

// Needs the result of HeaderLayout for the same window. The places are filled in even when the
// buttons do not fit; Visible alone tells whether to show them. Without a wide header the desk
// must be at least 684 wide.
TToolEnd ToolbarEndButtons(const THeaderLayout& h, int deskWidth, bool compact) {
  TToolEnd e;
  e.OldBtn = kOldBtnPlace;
  e.ToDoBtn = kToDoBtnPlace;
  // What the top row holds at its right: the clock and the date of a wide
  // header, else nothing before the window's edge.
  const int limit = h.TopTimeLblVisible ? h.TopTimeLbl.Left : h.TopTodayBtnVisible ? h.TopTodayBtn.Left : deskWidth;
  e.Visible = !compact && kToolbarEnd <= limit;
  return e;
}

// Fills the places of both the header's and the top row's controls, whichever pair is shown. With
// DW = 800, a clock and today button 52 wide and the clock at 690, the sum 52 + 640 + 52 + 10 =
// 754 fits and 684 <= 690, so the header is wide. With the clock at 683 the second test fails and
// the pair stays in the header.
THeaderLayout HeaderLayout(const THeaderInput& in) {
  THeaderLayout h;
  const double SX = in.SX, SY = in.SY;
  const int DW = in.DeskWidth;
  h.TodayBtn = {DW - R(SX * 64), R(SY * 45), R(SX * 52), R(SY * 13)};
  h.TodayFontSize = R(in.WindowFontScale * 8);
  h.TopTodayBtn = {DW - R(SX * 61), 2, R(SX * 52), R(SX * 13)};
  h.TopTimeLbl = {DW - R(SX * 58) - h.TopTodayBtn.Width, 4, R(SX * 52), R(in.CellScale * 17)};
  h.TimeBox = {DW - R(SX * 64), R(SY * 28), R(SX * 52), R(SY * 16)};
  h.TimeBoxFontSize = R(in.FontScale * in.WindowFontScale * 8);
  // The today button and the clock go up to the top row only where it has
  // room for them after the whole toolbar, its edit and to-do buttons
  // included; otherwise they stand in the header and the toolbar keeps its
  // row to the end (the edit button takes dropped items).
  h.WideHeader = h.TopTimeLbl.Width + 640 + h.TopTodayBtn.Width + 10 <= DW && kToolbarEnd <= h.TopTimeLbl.Left;
  h.TodayBtnVisible = !h.WideHeader;
  // The top-row twins take over where the header's pair is hidden.
  h.TopTodayBtnVisible = !h.TodayBtnVisible;
  // The compact window shows neither clock, whatever its width, while one of the two today buttons
  // stays marked visible.
  h.TimeBoxVisible = !h.WideHeader && !in.Compact;
  h.TopTimeLblVisible = h.WideHeader && !in.Compact;

  const TSmallCalZone zone = SmallCalendarZone(in.ScreenState);
  // The buttons stand left of the small calendars in the full month and to their right in the
  // other states.
  const int upLeft = in.ScreenState == 0 ? R(SX * (zone.Left - 26)) : R(SX * (zone.Left + 175));
  h.UpBtn = {upLeft, R(SY * zone.Top), R(SX * 19), R(SY * 14)};
  const TBounds& up = h.UpBtn;
  // Placed by its bottom edge, 40 units times the zone's vertical scale below the zone's top, and
  // then moved up by its own height.
  h.DownBtn = {up.Left, R((zone.VScale * 40 + zone.Top) * SY) - up.Height, up.Width, up.Height};
  const int upBottom = up.Top + up.Height;
  const int downBottom = h.DownBtn.Top + h.DownBtn.Height;
  // Sits in the gap between the two arrows. With SX = 1, the up button at 28 and 14 high and the
  // down button at 54, the bottoms are 42 and 68, so the top is 28 + 1 + 13 = 42 and the height
  // 12, which fills the gap to 54. It takes just under half the width; GoToBtn takes the same at
  // the right edge.
  h.smClndrBtn = {up.Left, up.Top + R(SX + (downBottom - upBottom) / 2.0), R(up.Width / 2.0) - 1,
                  R(up.Height - 2 * SX)};
  h.GoToBtn = {up.Left + up.Width - h.smClndrBtn.Width, h.smClndrBtn.Top, h.smClndrBtn.Width,
               h.smClndrBtn.Height};
  h.DateReport = {R(SX * 78), R(SY * 148), R(SX * 131), R(SY * 23)};
  return h;
}

// Some places are shared: 104 by ScheduleBtn and logBtn, 81 by three buttons that CompactHidden
// lists.
std::vector<TCompactPlace> CompactControlPlaces(int widthLimit, int watchBtnTop) {
  std::vector<TCompactPlace> p = {
      {"TopTodayBtn", {0, 1, 35, 22}},     {"PhonBookClndrBtn", {35, 1, 23, 22}},
      {"memoBtn", {58, 1, 23, 22}},        {"ProjBtn", {81, 1, 23, 22}},
      {"ScheduleBtn", {104, 1, 23, 22}},   {"logBtn", {104, 1, 23, 22}},
      {"ExitBtn", {widthLimit - 30, 1, 23, 22}}, {"SpltScrnClndrBtn", {81, 1, 23, 22}},
      {"DayBtn", {81, 1, 23, 22}},
  };
  const int logRight = 104 + 23;
  const int exitLeft = widthLimit - 30;
  // Takes what is left before the exit button, at most 60: a limit of 200 gives 170 - 129 = 41,
  // and from 219 on it is 60. The limit must be above 159 for any width to remain.
  p.push_back({"QuickLocate", {logRight + 2, watchBtnTop + 2, std::min(60, exitLeft - (logRight + 2)), 22 - 2}});
  return p;
}

const std::vector<std::string_view>& CompactHidden() {
  static const std::vector<std::string_view> names = {
      "EmpFreeTimeBtn", "DetailBtn",     "FullScrnClndrBtn", "SpltScrnClndrBtn", "DayBtn",
      "ProjBtn",        "WeekBtn",       "billBtn",          "NewBtn",           "delBtn",
      "CalcBtn",        "MsgBtn",        "InOutBtn",         "GenLdgrBtn",       "MainMenuFile",
      "MainMenuEdit",   "MainMenuSearch", "MenuSchedLog",    "MainMenuView",     "MainMenuProj",
      "MenuGenLedger",  "MainMenuInterOffice", "MainMenuTools", "MainMenuHelp",  "HuntBtn",
      "memoBox",        "TodayBtn",      "smClndrBtn",
  };
  return names;
}

// The main user escapes the work-clock restriction but not the read-only one.
bool RestrictedUser(const TVisibilityInput& in) {
  return in.ReadOnlyUser || (in.WorkClockView && !in.MainUser);
}

// Apply the rules in order, since one name can occur several times and the last entry counts:
// delBtn is shown to an unrestricted user and hidden again in log mode. An item without a rule
// keeps its present state, so several blocks below only hide or disable and send nothing
// otherwise.
std::vector<TItemRule> VisibilityRules(const TVisibilityInput& in) {
  std::vector<TItemRule> r;
  const bool restricted = RestrictedUser(in);
  const bool split = in.ScreenState > 0;
  const bool othersOnNetwork = in.OnNetwork && !in.MainUser;

  // Before the table: the project menu, the editing commands that a press
  // in a list or the memo enables, and the print commands.
  Show(r, {"PrjctMake", "PrjctEdit", "PrjctTag", "PrjctHunt"}, true);
  Show(r, {"PrjctSwitch"}, false);
  Enable(r, {"EditCopy", "EditCut", "EditPaste", "EditMoveEvents", "EditFindWord"}, false);
  Show(r, {"FilePrintHalfYear", "FilePrintYear"}, true);
  // Outside the compact window the whole menu bar is there.
  if (!in.Compact) {
    Show(r, {"MainMenuFile", "MainMenuEdit", "MainMenuSearch", "MenuSchedLog", "MainMenuView", "MainMenuProj",
             "MenuGenLedger", "MainMenuInterOffice", "MainMenuTools", "MainMenuHelp"},
         true);
    Show(r, {"ExitBtn", "leftBtn"}, false);
  }
  if (!in.ShowLogButton) {
    Show(r, {"MenuSchedLog"}, false);
    if (in.GenLedgerMode) Show(r, {"MenuGenLedger"}, false);
  }

  // The table.
  if (othersOnNetwork) Show(r, {"EditBillFormat", "EditAccounts", "EditLetter"}, false);
  Show(r, {"SpeedBtnBox", "DayBtn", "ProjBtn", "billBtn", "HuntBtn", "memoBtn", "WeekBtn", "FullScrnClndrBtn",
           "SpltScrnClndrBtn", "PhonBookClndrBtn"},
       true);
  Set(r, "memoBox", in.ShowMemoPane || in.ForceMemoPane);
  Show(r, {"NewBtn", "phoneListNewBtn", "delBtn"}, !restricted);
  Set(r, "DailyListBox", split);
  // While the calendar prints, the memo pane is hidden over the rule just above, and the arrows
  // get no rule at all.
  if (in.CalendarPrinting) {
    Show(r, {"memoBox"}, false);
  } else {
    Show(r, {"DownBtn", "UpBtn"}, true);
    if (in.ShowDateButtons) {
      Show(r, {"GoToBtn"}, true);
      // In the split states no rule is sent here, so smClndrBtn keeps the state it had.
      if (!split) Show(r, {"smClndrBtn"}, true);
    }
  }
  if (!in.ShowDateButtons) Show(r, {"GoToBtn", "smClndrBtn"}, false);
  Enable(r, {"ViewToDo", "FileZip", "FileTemplate", "FilePlan", "FileArchive", "EditTemplate", "EditPlan"},
         !in.LogMode);
  Show(r, {"EditDeleteTag", "N4"}, !in.LogMode);
  if (in.LogMode) Show(r, {"delBtn"}, false);
  Set(r, "PopMenu", !(in.CloneOrZipMode || restricted));
  if (!in.UserMayUseLedger) Show(r, {"EditAccounts", "MenuGenLedger"}, false);
  if (!in.ShowLogButton) Show(r, {"MenuSchedLog"}, false);
  // Both are hidden first because they share one toolbar place; the next step brings back the one
  // that fits the mode.
  Show(r, {"EmpFreeTimeBtn", "DetailBtn"}, false);
  if (split && !in.GenLedgerMode && in.EmployeesConfigured && !in.Compact)
    Set(r, in.FreeTimeMode ? "DetailBtn" : "EmpFreeTimeBtn", true);
  Show(r, {"MsgBtn", "InOutBtn", "InterOfficeSend", "InterOfficeLocate"}, in.OnNetwork);
  Set(r, "WatchBtn", !in.Compact);
  Set(r, "InterOfficeTextDB", true);
  Enable(r, {"PrintCheck"}, in.GenLedgerMode);
  // Must follow the log-mode rules above, which would otherwise enable these commands again.
  if (in.SecondDirNotInUse)
    Enable(r, {"FileArchive", "FileDelete", "FileIndex", "FileBuild", "FileRestore", "EditTemplate", "EditPlan",
               "FileTemplate", "FilePlan"},
           false);
  if (restricted)
    Show(r, {"N2",          "N13",           "N15",         "N4",           "FileMake",       "FileEdit",
             "FileClone",   "FilePlan",      "FileTemplate", "FileIncExp",  "FileZip",        "FileArchive",
             "FileDelete",  "FileIndex",     "FileBuild",   "FileRestore",  "FileExportImport", "EditOldEvent",
             "EditRecurs",  "EditPlan",      "EditTemplate", "EditPrjct",   "EditIncExpCat",  "EditAccounts",
             "EditBillFormat", "EditLetter", "EditCalForm", "EditLogForm",  "EditCheck",      "EditDeleteTag",
             "EditMoveEvents"},
         false);
  if (othersOnNetwork)
    Enable(r, {"FileDelete", "FileIndex", "FileBuild", "FileRestore", "FileImportSchedLog", "FileImportProj",
               "FileImportPhone", "FileOutlookImportSchedLog", "FileOutlookImportProjects", "FileOutlookImportPhone",
               "FileImportEmail"},
           false);

  // After the table: the free-time search and the print commands.
  const bool freeTimeSearch = split && in.EmployeesConfigured;
  // When hidden, the item's enabled state is left alone.
  Set(r, "SearchFreeTime", freeTimeSearch, freeTimeSearch ? std::optional<bool>(true) : std::nullopt);
  if (!in.PrintScreenEnabled) Show(r, {"FilePrint", "FilePrintYear", "FilePrintHalfYear"}, false);
  return r;
}

// Finds the strip below the last item, which starts 5 units after the items' total height. Ten
// items of 16 in a list 300 high use 165 and leave 135; nineteen use 309, so there is no strip. An
// exact fit gives none either.
std::optional<TBounds> EmptyDayListArea(const TBounds& list, bool listVisible, bool freeTime, int itemCount,
                                        int itemHeight) {
  const int used = itemCount * itemHeight + 5;
  if (!listVisible || freeTime || used >= list.Height) return std::nullopt;
  return TBounds{list.Left + 1, list.Top + used, list.Width, list.Height - used};
}

// Empty unless the time is strictly above the limit. Only the texts for the states other than 0
// name the data folder.
std::string SlowPaintWarning(double seconds, int limit, int screenState, std::string_view dataDir) {
  if (!(seconds > limit)) return {};
  if (screenState == 0) return GetText(1799) + GetText(1800) + GetText(1801);
  return GetText(1769) + GetText(1770) + GetText(1771) + std::string(dataDir) + GetText(1772);
}

// Ledger mode wins when log mode is set too. A filtered list gets its own text and 30 blanks after
// it.
std::string DayListHeaderText(bool genLedger, bool logMode, bool filtered) {
  const std::string pad(filtered ? 30 : 0, ' ');
  if (genLedger) return (filtered ? GetText(1854) : GetText(1853)) + pad;
  if (logMode) return (filtered ? GetText(1856) : GetText(1855)) + pad;
  return (filtered ? GetText(1852) : GetText(1851)) + pad;
}

// Returns the text's number, not the text; modes other than 1 and 2 fall to 1941.
int PartitionHintText(int partitionMode) {
  return partitionMode == 1 ? 1963 : partitionMode == 2 ? 1942 : 1941;
}

}  // namespace calvenor
