#pragma once
// What the main window's repaint places and shows, as plain routines over
// values: the frame and grid lines of each screen state, the toolbar's
// fixed places, the header controls, the compact control set, which menu
// items and controls a user sees, the empty area below the day list and the
// slow-paint warning. TMonthScreen::PaintMonth applies them to its controls
// and paints the lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "screens/layout.h"
#include "screens/smallcal.h"

namespace calvenor {

// A line in design units (the 640 x 480 design of the main window).
struct TDesignLine {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  friend bool operator==(const TDesignLine&, const TDesignLine&) = default;
};

// The frame of every state: (3, 26) - (631, 26) - (631, 433) - (3, 433) - (3, 26).
extern const platform::TPoint kMonthFrame[5];

// The grid of one screen state (0 full month, 1 with the day list, 2 with
// the phone list): its lines, the memo box (design units), the cell size the
// month painter uses and whether the day list shows.
struct TGridPlan {
  std::vector<TDesignLine> Lines;
  TBounds MemoBox;
  int CellWidth = 90, CellHeight = 58;
  bool DayList = false;
};
TGridPlan GridPlan(int screenState);

// A toolbar button's place in pixels (the toolbar does not scale).
struct TToolPlace {
  const char* Name;
  TBounds Bounds;
};
// The buttons of the toolbar, left to right (EmpFreeTimeBtn and DetailBtn
// share a place); QuickLocate follows WatchBtn (ToolbarQuickLocate).
const std::vector<TToolPlace>& ToolbarPlaces();
TBounds ToolbarQuickLocate(const TBounds& watchBtn);

// The header controls: the today buttons, the clock and its twin in the top
// row, the month arrows and the two small buttons between them.
struct THeaderInput {
  double SX = 1, SY = 1;
  double CellScale = 1;
  double WindowFontScale = 1, FontScale = 1;
  int DeskWidth = 640;
  int ScreenState = 0;
  bool Compact = false;
};
struct THeaderLayout {
  TBounds TodayBtn, TopTodayBtn, TopTimeLbl, TimeBox, UpBtn, DownBtn, smClndrBtn, GoToBtn, DateReport;
  int TodayFontSize = 8, TimeBoxFontSize = 8;
  // The top row has room beside the toolbar for the today button and the
  // clock: they show there and the header's pair is hidden.
  bool WideHeader = false;
  bool TodayBtnVisible = false, TopTodayBtnVisible = false;
  bool TimeBoxVisible = false, TopTimeLblVisible = false;
};
THeaderLayout HeaderLayout(const THeaderInput& in);

// The edit and to-do buttons (OldBtn, ToDoBtn), 23 x 22 at 632 and 657 of
// the toolbar: after its fixed row and the stopwatch, where the bar is long
// enough for them before the clock and date of a wide header (or the
// window's right edge). Never in the compact layout.
struct TToolEnd {
  TBounds OldBtn, ToDoBtn;
  bool Visible = false;
};
TToolEnd ToolbarEndButtons(const THeaderLayout& h, int deskWidth, bool compact);

// The compact control set (pixels) for a window `widthLimit` wide.
struct TCompactPlace {
  const char* Name;
  TBounds Bounds;
};
std::vector<TCompactPlace> CompactControlPlaces(int widthLimit, int watchBtnTop);
// Hidden in the compact layout (controls and main menus).
const std::vector<std::string_view>& CompactHidden();

// Who is at the window and in which mode: what the visibility rules read.
struct TVisibilityInput {
  bool OnNetwork = false;
  bool MainUser = false;     // the signed-in user is the office's main user
  bool ReadOnlyUser = false;
  bool WorkClockView = false;
  bool UserMayUseLedger = true;
  bool LogMode = false, GenLedgerMode = false;
  bool SecondDirNotInUse = false;  // a second data directory is set and the program works in the main one
  bool Compact = false;
  int ScreenState = 0;
  bool ShowDateButtons = true;
  bool CalendarPrinting = false;
  bool ShowLogButton = true;
  bool ShowMemoPane = false, ForceMemoPane = false;
  bool FreeTimeMode = false;
  bool EmployeesConfigured = true;  // the first employee's initials are set
  bool CloneOrZipMode = false;
  bool PrintScreenEnabled = true;
};
// Restricted: view only, or the work-clock view for anyone but the main user.
bool RestrictedUser(const TVisibilityInput& in);

// What one rule does to an item or control (unset: left as it is).
struct TItemState {
  std::optional<bool> Visible, Enabled;
};
struct TItemRule {
  std::string Name;
  TItemState State;
};
// The visibility and enabled states of the repaint, in the order they are
// applied (a later rule for the same name wins). Names are menu items and
// controls of the main window; "PopMenu" stands for the day list's pop-up
// menu being attached.
std::vector<TItemRule> VisibilityRules(const TVisibilityInput& in);

// The empty area below the day list's items that a click turns into a new
// event; nullopt when the items fill the list or it is hidden.
std::optional<TBounds> EmptyDayListArea(const TBounds& list, bool listVisible, bool freeTime, int itemCount,
                                        int itemHeight);

// The slow-paint warning for a repaint that took `seconds`: empty unless
// strictly longer than `limit`.
std::string SlowPaintWarning(double seconds, int limit, int screenState, std::string_view dataDir);

// The day-list header text (numbered texts 1851-1856) by mode and filter.
std::string DayListHeaderText(bool genLedger, bool logMode, bool filtered);
// The hint of the partition button for PartitionMode 0, 1, 2.
int PartitionHintText(int partitionMode);

}  // namespace calvenor
