#pragma once
// The main window's layout: the window is designed for 640 x 480 pixels and
// every painter and pane works in that design space; ScaleX and ScaleY turn
// design coordinates into window coordinates.
//
// The routines here work on plain values: the window's bounds and state and
// the screen size go in, the layout variables (Layout, ScaleX of the desk
// services, the scales of Switches and State.CompactMode) change, and what
// the window must do (new bounds, a repaint, a configuration write) comes
// back. The main window applies the result to its controls.

#include <cstdint>

namespace calvenor {

// Design units to pixels as the screens write them: R to the nearest
// integer with halves to the even neighbour (the screens' scaling rule), T
// toward zero, RoundAway to the nearest with halves away from zero (the
// month view's cells, the day screen, the day list's drag and font size).
int R(double v);
int T(double v);
int RoundAway(double v);

// A window's or control's bounds: left, top, width, height.
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TBounds&, const TBounds&) = default;
};

enum class TWinState : uint8_t { kNormal = 0, kMinimized = 1, kMaximized = 2 };

// The layout variables the painters and the other forms read.
struct TLayoutVars {
  double ScaleXUnclamped = 1.0;  // ScaleX as computed, before the clamp to 1.0
  double ScaleXApplied = 1.0;    // ScaleX when the layout was last applied
  double AspectFactor = 1.0;
  double ScaleY = 1.0;
  double SmallCalendarScale = 1.0;  // the small calendars and the day list's drawing
  double ViewScale = 1.0;           // the day, week and text-database screens
  double ListFontScale = 1.0;       // ScaleX with "/FF", else 1.0
  double WindowFontScale = 1.0;     // ListFontScale x ScreenFontScale
  int FontHeightExtra = 0;          // extra height larger system fonts need
  int FrameHeightExtra = 8;
  int DeskLeft = 0, DeskTop = 0, DeskWidth = 0, DeskHeight = 0;
  int TrackedWidth = 0, TrackedHeight = 0, TrackedTop = 0, TrackedLeft = 0;
  TWinState WindowStateBefore = TWinState::kNormal;
  bool MaximizeHandled = false;  // the tick that shrank a newly maximised window
  bool MemoNormalSize = true;
  // The screen state the window had when it became compact (the compact
  // window shows the split state with the day list); the window returns to
  // it when it is made full-size again. -1 when none is kept.
  int ScreenStateBeforeCompact = -1;
};
extern TLayoutVars Layout;

// Hands the main window's bounds, the extra heights and the form area to
// the other windows (State.Desk*, State.*HeightExtra, EditorOpener.FormArea*),
// which place themselves by them. The routines below call it after each
// change; a caller that sets Layout's values itself calls it afterwards.
void ShareLayout();

// 1.0 when the screen's height / width lies in 0.73 .. 0.77 or in compact
// mode, else (height / width) x 4/3.
double AspectFactorFor(int screenWidth, int screenHeight, bool compact);

// The start-up layout (mode 1 before the core start-up, 2 after it).
// `window` is the window's bounds and is changed to what the window must be
// set to: with mode 2 the stored bounds of the personal configuration when
// they are present (brought inside the screen's work area), then the whole
// screen (the first painting puts the window back to DeskLeft .. DeskHeight).
void InitWindowLayout(int mode, TBounds& window, int screenWidth, int screenHeight, const TBounds& workArea);

// Computes the scale factors from the window (start-up and the repaint).
void ComputeScaleFactors(const TBounds& window, TWinState state, int screenWidth,
                         int screenHeight);

// What one tick of the window tracking asks of the window.
struct TTrackResult {
  bool HideDetail = false;    // the program is not the active one: hide the detail box
  bool Applied = false;       // the layout was applied again
  TBounds Bounds;             // the window's new bounds (when Applied)
  bool FullMenus = false;     // outside compact mode after a change: main menus shown, leftBtn/ExitBtn hidden, smClndrBtn shown
  bool Repaint = false;       // ResetCellMap and PaintMonth (also when the window left compact mode)
  bool FillDayList = false;   // the day list in free-time mode is refilled
  bool WriteConfig = false;   // the personal configuration is written
};

// The window tracking the main timer runs on every tick. `painted` is
// MainScreenPainted; `active` tells whether the program is the active one.
// Changes nothing and writes nothing when the window did not move, resize
// or change its state.
TTrackResult TrackWindow(const TBounds& window, TWinState state, int screenWidth,
                         int screenHeight, bool painted, bool active);

// What PlacePanes needs beyond the layout variables and the configuration.
struct TPaneInputs {
  int PhoneKeyHeightMin = 16;  // (not changed; the search box is at least 16 high)
  int NewBtnHeight = 22;       // phoneListNewBtn's height
  int MemoBoxWidth = 0;        // memoBox's width
  int MemoUpBtnWidth = 0;      // MemoUpBtn's width
  bool EmployeeConfigured = true;  // the first employee's initials are set
  bool PhoneListStale = false;
};

// Where PlacePanes puts the panes and what it shows.
struct TPaneLayout {
  TBounds DailyListBox;
  bool CompactCalendar = false;   // the compact layout with the calendar shown
  TBounds PanelFill;              // filled in the panel colour (compact calendar only)
  bool ShowThisMonth = false, ShowNextMonth = false, ShowLastMonth = false;
  int DetailBtnHint = 0, EmpFreeTimeBtnHint = 0;  // text numbers, 0 = unchanged
  bool DetailBtnVisible = false, EmpFreeTimeBtnVisible = false;
  bool PaneHeader = false;        // PaintDayListHeader and PaintPaneLines
  bool RefillPhoneList = false;
  bool PhonePane = false;         // ScreenState 2: the phone pane's controls below
  TBounds PhoneListBox, PhoneListKey, PhoneList, PhoneListMemo, PhoneListNewBtn;
  int PhoneKeyFontSize = 0, PhoneKeyMaxLength = 0, PhoneNewBtnHint = 0;
  bool PhoneMemoVisible = true;
  int PhoneMemoFontSize = 0;
  int SearchFreeTimeText = 0;     // the caption of the menu item SearchFreeTime
  bool PartitionBtnVisible = false;
  bool MemoLocatePlaced = false;  // the memo pane is shown
  TBounds MemoLocate;
  int MemoLocateFontSize = 0;
};

// The font factor of the compact control set.
extern double CompactFontFactor;

// The size in points of the program's smallest readable face on this screen
// (the base font size, 8 or 9 on a large screen, at the system's font
// scale). Every text a person must read stands at least at this size.
int SmallestReadableSize();
// `points`, raised to the smallest readable size.
int ReadableSize(int points);

// Places the day list, the phone pane and the memo's quick-locate box for
// the current screen state (PersonalConfig, State, Switches).
TPaneLayout PlacePanes(const TPaneInputs& in);

// The day list's height; sets MemoNormalSize.
int DoListHeights();

// Where DrawDayListIcons draws, for a day list at (L, Y) of width W.
struct TDayListIcons {
  bool Strip = false;            // compact: the strip (0, Y-15)..(640, Y) in the button colour
  bool Icons = false;            // the letters, the line and the icons are drawn
  bool CompactButtons = false;   // leftBtn, GoToBtn, UpBtn, DownBtn placed
  TBounds LeftBtn, GoToBtn, UpBtn, DownBtn;
  int FontSize = 0;
  int HX = 0, SX = 0, LetterY = 0;          // "H" bold, "S" struck out
  int LineY = 0, LineX1 = 0, LineX2 = 0;    // the 1-pixel line above the list
  int LineColorKind = 0;                    // 0 text colour, 1 schedule colour (log mode), 2 log colour (ledger)
  int ColorsLeft = 0, ColorsTop = 0, ColorsRight = 0, ColorsBottom = 0;  // colors.BMP stretched
  int CloneX = 0, BulbX = 0, IconY = 0;     // clone.BMP, bulb.BMP (transparent)
  bool CheckAndTrash = false;               // outside log mode
  int CheckX = 0, CheckY = 0, TrashX = 0;
};
TDayListIcons DayListIconPlaces(int L, int Y, int W, int delBtnLeft);

}  // namespace calvenor
