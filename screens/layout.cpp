/*
 * Derives the window's scale from its size and turns that into pixel rectangles for the panes,
 * buttons and icons. InitWindowLayout runs first and records the desk bounds and extra heights;
 * ComputeScaleFactors then sets the scales, and TrackWindow repeats that work on timer ticks once
 * the window is painted. All of them share the globals Layout, ScaleX, Switches and State, so
 * PlacePanes, DoListHeights and DayListIconPlaces give results only as current as the last scale
 * computation. In compact mode the pane code uses the width and height limits that TrackWindow
 * stores in PersonalConfig instead of the scale.
 */
#include "screens/layout.h"

#include <algorithm>
#include <cmath>

#include "core/cards.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "platform/forms.h"
#include "platform/scaling.h"
#include "screens/mainscrn.h"

namespace calvenor {

TLayoutVars Layout;
double CompactFontFactor = 1.0;

int R(double v) { return platform::RoundHalfEven(v); }
int T(double v) { return platform::Trunc(v); }
// Halves differ from R: 2.5 becomes 3 here but 2 there, so swapping one for the other can move an
// edge by a pixel.
int RoundAway(double v) { return int(std::lround(v)); }

namespace {

// Step 1 of the scale computation: from the width when it changed, else
// from the height when that changed.
void ScaleFromWindow(const TBounds& w, bool restored = false) {
  // The layout makes the window the 640-pixel design at the scale plus a
  // 2-pixel border (TrackWindow). The scale is taken from the width without
  // that border, so that a window given its width back from its own scale
  // keeps it: at every start the stored width comes back unchanged instead
  // of growing by the border each time.
  // The compact window (narrower than 640) keeps the design's own scale
  // whatever its height: its panes stand in pixels beside the small
  // calendars, which a scale taken from a tall window would push under the
  // day list.
  // The first layout of a start (`restored`) takes the window as it was
  // restored: the larger of the scales its width and its height give, so
  // that a window kept from a screen of another shape keeps at least its
  // size and grows to the design proportion of this screen (a window kept
  // as 1016 x 762 on a 4:3 screen would be only 578 high at the proportion
  // of a 16:9 screen; it becomes 1342 x 762 there).
  // A height within a pixel of the one the width gives is the width's own
  // (rounded): the width decides then, so the window keeps its size start
  // after start.
  const double designHeight = Layout.AspectFactor * 480 + Layout.FontHeightExtra;
  // Inverse of the width TrackWindow sets: a 1282-pixel window gives (1282 - 2) / 640 = 2.0, and
  // 2.0 * 640 + 2 is 1282 again. When neither size differs from the tracked one, ScaleX keeps its
  // value.
  const double fromWidth = (w.Width - 2) * (1.0 / 640);
  if (restored && w.Width >= 640 && R(fromWidth * designHeight) + Layout.FrameHeightExtra < w.Height - 1) {
    ScaleX = (w.Height - Layout.FrameHeightExtra) / designHeight;
  } else if (w.Width != Layout.TrackedWidth) {
    ScaleX = fromWidth;
  } else if (w.Height != Layout.TrackedHeight) {
    ScaleX = w.Width < 640 ? 1.0 : w.Height / (Layout.AspectFactor * 480);
  }
}

void SetListFontScale() {
  // Reads ScaleX after the callers have clamped it, so the list font never shrinks below its
  // design size.
  Layout.ListFontScale = Switches.FontsFollowScale ? ScaleX : 1.0;
}

// Depends on the desk bounds and the form area's size, so SetDesk and InitWindowLayout must have
// run. At scale 1.0 the area sits at a fixed offset from the window's corner; above that it is
// centred.
void PlaceFormArea() {
  EditorOpener.FormAreaTop = Layout.DeskTop + Layout.FrameHeightExtra + Layout.FontHeightExtra + 23;
  EditorOpener.FormAreaLeft = Layout.DeskLeft + 2;
  if (ScaleX > 1.0) {
    EditorOpener.FormAreaLeft = Layout.DeskLeft + R((Layout.DeskWidth - EditorOpener.FormAreaWidth) * 0.5);
    // The 23 pixels come off before halving and go back on afterwards, which centres the area in
    // the space below them. A desk 968 high with an area 465 high gives 480 * 0.5 + 23 = 263.
    EditorOpener.FormAreaTop =
        Layout.DeskTop + T((Layout.DeskHeight - EditorOpener.FormAreaHeight - 23) * 0.5 + 23);
  }
}

void SetDesk(const TBounds& w) {
  Layout.DeskWidth = w.Width;
  Layout.DeskHeight = w.Height;
  // These two scales come from the actual desk size, not from ScaleX, so they include the border:
  // a width of 1282 gives a PaneScale slightly above 2.0.
  Switches.CellScale = Layout.DeskHeight * (1.0 / 480);
  Switches.PaneScale = Layout.DeskWidth * (1.0 / 640);
  Layout.DeskLeft = w.Left;
  Layout.DeskTop = w.Top;
}

}  // namespace

int SmallestReadableSize() {
  // A font scale not yet set, or not positive, counts as 1.0. With base size 9 and scale 0.8 the
  // result is R(7.2) = 7.
  const double fontScale = ScreenFontScale > 0 ? ScreenFontScale : 1.0;
  return std::max(1, R(fontScale * Switches.BaseFontSize));
}

int ReadableSize(int points) { return std::max(points, SmallestReadableSize()); }

// Copies into State only; the form area is written straight into EditorOpener by the routines that
// compute it. The extra heights are narrowed to 16 bits.
void ShareLayout() {
  State.DeskLeft = Layout.DeskLeft;
  State.DeskTop = Layout.DeskTop;
  State.DeskWidth = Layout.DeskWidth;
  State.DeskHeight = Layout.DeskHeight;
  State.FontHeightExtra = int16_t(Layout.FontHeightExtra);
  State.FrameHeightExtra = int16_t(Layout.FrameHeightExtra);
}

double AspectFactorFor(int screenWidth, int screenHeight, bool compact) {
  // The width test also keeps the division below from dividing by zero.
  if (compact || screenWidth <= 0) return 1.0;
  double ratio = static_cast<double>(screenHeight) / screenWidth;
  if (ratio >= 0.73 && ratio <= 0.77) return 1.0;
  // A 1920 x 1080 screen has ratio 0.5625 and gets 0.75, which makes the design 360 units high
  // instead of 480.
  return ratio * 4.0 / 3.0;
}

void InitWindowLayout(int mode, TBounds& window, int screenWidth, int screenHeight, const TBounds& workArea) {
  double fontScale = ScreenFontScale > 0 ? ScreenFontScale : 1.0;
  // A font scale of 1.0 adds nothing; 0.8 gives R(50) - 40 = 10 extra pixels.
  Layout.FontHeightExtra = R(40 / fontScale) - 40;
  Layout.FrameHeightExtra = 8;
  const TPersonalConfig& pc = PersonalConfig;
  // A left edge of 0 together with a width of 630 or less counts as no stored position, and the
  // caller's bounds stay in use.
  if (mode == 2 && (pc.MainWindowLeft != 0 || pc.MainWindowWidth > 630)) {
    // Kept from another screen or another size of this one: brought inside.
    const platform::TRect stored = platform::FitWindowInArea(
        platform::Bounds(pc.MainWindowLeft, pc.MainWindowTop, pc.MainWindowWidth, pc.MainWindowHeight),
        platform::Bounds(workArea.Left, workArea.Top, workArea.Width, workArea.Height));
    window = {stored.Left, stored.Top, stored.Width(), stored.Height()};
  }
  if (screenWidth > 1152 || screenHeight > 864) {
    Switches.BaseFontSize = 9;
    Switches.BaseItemHeight = 14;
  }
  // Must come before `window` is overwritten with the whole screen below: the desk fields are what
  // keeps the real bounds.
  SetDesk(window);
  // Only a desk wider than 4:3 changes the font scale: 1600 x 900 gives 900 * 1.3 / 1600 = 0.73.
  // The height test guards the division.
  if (Layout.DeskHeight > 0 &&
      static_cast<double>(Layout.DeskWidth) / Layout.DeskHeight > 4.0 / 3.0)
    Switches.FontScale = Layout.DeskHeight * 1.3 / Layout.DeskWidth;
  EditorOpener.FormAreaWidth = 636;
  EditorOpener.FormAreaHeight = Layout.FrameHeightExtra + 457 + Layout.FontHeightExtra;
  window = {0, 0, screenWidth, screenHeight + Layout.FontHeightExtra + Layout.FrameHeightExtra};
  ShareLayout();
}

void ComputeScaleFactors(const TBounds& window, TWinState state, int screenWidth,
                         int screenHeight) {
  ScaleFromWindow(window);
  // Taken before the clamp, while ScaleXApplied is taken after it; TrackWindow compares the two to
  // detect a new scale.
  Layout.ScaleXUnclamped = ScaleX;
  if (ScaleX < 1.0) ScaleX = 1.0;
  Layout.ScaleXApplied = ScaleX;
  Layout.ViewScale = ScaleX;
  SetListFontScale();
  Layout.WindowFontScale = Layout.ListFontScale * ScreenFontScale;
  Layout.WindowStateBefore = state;
  PlaceFormArea();
  // Has to precede ScaleY, which is built from it, and the small calendars' scale, which copies
  // ScaleY.
  Layout.AspectFactor = AspectFactorFor(screenWidth, screenHeight, State.CompactMode);
  Layout.ScaleY = Layout.AspectFactor * ScaleX;
  Layout.SmallCalendarScale = Layout.ScaleY;
  ShareLayout();
}

TTrackResult TrackWindow(const TBounds& window, TWinState state, int screenWidth,
                         int screenHeight, bool painted, bool active) {
  TTrackResult out;
  Layout.DeskLeft = window.Left;
  Layout.DeskTop = window.Top;
  // Before the first painting only the position is followed. The tracked sizes stay 0, so the
  // first painted tick still counts as the restored window.
  if (!painted) {
    ShareLayout();
    return out;
  }
  out.HideDetail = !active;

  ScaleFromWindow(window, Layout.TrackedWidth == 0 && Layout.TrackedHeight == 0);
  Layout.ScaleXUnclamped = ScaleX;
  if (ScaleX < 1.0) ScaleX = 1.0;
  Layout.ScaleY = Layout.AspectFactor * ScaleX;
  // In compact mode PlacePanes may have set this scale from the day list's height, so it is left
  // alone.
  if (!State.CompactMode) Layout.SmallCalendarScale = Layout.ScaleY;

  // A compact window differs here for one tick only: width 400 gives 0.62 unclamped against 1.0
  // applied. On the next tick the width matches the tracked one, ScaleX stays at the clamped 1.0,
  // and the values agree.
  bool unchanged = Layout.ScaleXApplied == Layout.ScaleXUnclamped &&
                   state == Layout.WindowStateBefore &&
                   (!State.CompactMode || window.Width == Layout.TrackedWidth) &&
                   Layout.TrackedTop == window.Top && Layout.TrackedLeft == window.Left &&
                   Layout.TrackedWidth != 0 && Layout.TrackedHeight != 0;
  TBounds w = window;
  if (!unchanged) {
    TPersonalConfig& pc = PersonalConfig;
    // The old mode must be saved before the new one is set; the screen-state switch and the
    // repaint decision below both need the pair.
    CompactModeBefore = State.CompactMode;
    State.CompactMode = w.Width < 640;
    // The compact window shows the day list whatever the state; made
    // full-size again it shows what it showed before (the phone pane, the
    // whole month).
    if (State.CompactMode && !CompactModeBefore) {
      Layout.ScreenStateBeforeCompact = pc.ScreenState;
    } else if (!State.CompactMode && CompactModeBefore && Layout.ScreenStateBeforeCompact >= 0) {
      pc.ScreenState = static_cast<uint8_t>(Layout.ScreenStateBeforeCompact);
      Layout.ScreenStateBeforeCompact = -1;
    }
    // Evaluated before ScaleXApplied is updated further down; afterwards the two scales could no
    // longer show the change.
    bool scaleChanged = Layout.ScaleXApplied != Layout.ScaleXUnclamped;
    if (scaleChanged || State.CompactMode) {
      if (State.CompactMode) {
        pc.ScreenWidthLimit = static_cast<int16_t>(w.Width);
        pc.ScreenHeightLimit = static_cast<int16_t>(w.Height);
        if (Switches.SmallDialogs) {
          pc.ScreenTop = static_cast<int16_t>(w.Top);
          pc.ScreenLeft = static_cast<int16_t>(w.Left);
        }
      } else {
        out.FullMenus = true;
      }
    }
    if (State.CompactMode) {
      w.Height = std::min(w.Height, 480);
      w.Width = std::min(w.Width, 640);
    } else {
      // Brings the window to the design's proportion, capped at the screen. With scale 2.0, aspect
      // 0.75, no font extra and a frame extra of 8, the result is 1282 x 728.
      w.Height = std::min(screenHeight, R(ScaleX * (Layout.AspectFactor * 480 +
                                                    Layout.FontHeightExtra)) +
                                            Layout.FrameHeightExtra);
      w.Width = std::min(screenWidth, R(ScaleX * 640 + 2));
    }
    // Runs on the first tick that sees the window maximised; WindowStateBefore keeps later ticks
    // from shrinking it again by another 12 pixels.
    if (state == TWinState::kMaximized && !Layout.MaximizeHandled &&
        state != Layout.WindowStateBefore) {
      Layout.MaximizeHandled = true;
      Layout.WindowStateBefore = TWinState::kMaximized;
      w.Width -= 12;
      w.Height -= 12;
      w.Left = 2;
      w.Top = 2;
    } else {
      Layout.MaximizeHandled = false;
    }
    // Uses the corrected bounds, so it must follow the capping and the maximise adjustment; the
    // form area below is placed from these desk values.
    SetDesk(w);
    out.Repaint = scaleChanged || State.CompactMode || CompactModeBefore;
    out.FillDayList = pc.FreeTimeMode == 1;
    Layout.ScaleXApplied = ScaleX;
    Layout.ViewScale = ScaleX;
    SetListFontScale();
    Layout.WindowStateBefore = state;
    Layout.TrackedTop = w.Top;
    Layout.TrackedLeft = w.Left;
    if (!Switches.SmallDialogs) {
      pc.MainWindowLeft = static_cast<int16_t>(w.Left);
      pc.MainWindowTop = static_cast<int16_t>(w.Top);
      pc.MainWindowWidth = static_cast<int16_t>(w.Width);
      pc.MainWindowHeight = static_cast<int16_t>(w.Height);
    }
    if (State.CompactMode) {
      EditorOpener.FormAreaTop = Layout.DeskTop;
      EditorOpener.FormAreaLeft = Layout.DeskLeft;
      if (ScaleX > 1.0) {
        EditorOpener.FormAreaLeft = Layout.DeskLeft + R((Layout.DeskWidth - EditorOpener.FormAreaWidth) * 0.5);
        EditorOpener.FormAreaTop =
            Layout.DeskTop + T((Layout.DeskHeight - EditorOpener.FormAreaHeight - 23) * 0.5 + 23);
      }
    } else {
      PlaceFormArea();
    }
    // A maximised window still gets its new bounds through Applied, but asks for no configuration
    // write.
    out.WriteConfig = state != TWinState::kMaximized;
    out.Applied = true;
    out.Bounds = w;
  }
  // Stores the corrected size rather than the incoming one, so the caller's own SetBounds is not
  // taken for another resize on the next tick. It also runs when nothing was applied.
  Layout.TrackedWidth = w.Width;
  Layout.TrackedHeight = w.Height;
  ShareLayout();
  return out;
}

TPaneLayout PlacePanes(const TPaneInputs& in) {
  TPaneLayout out;
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int E = Layout.FrameHeightExtra + Layout.FontHeightExtra;
  // TrackWindow refreshes these limits while the window is compact, so the compact branches here
  // work in its real pixels.
  const int CW = pc.ScreenWidthLimit, CH = pc.ScreenHeightLimit;
  const bool memo = pc.ShowMemoPane != 0;
  const bool compact = State.CompactMode;

  if (pc.FreeTimeMode == 1) {
    out.DailyListBox = memo ? TBounds{R(SX * 284), R(SY * 89), R(SX * 346), R(SY * 260)}
                            : TBounds{R(SX * 284), T(SY * 89), R(SX * 346), R(SY * 343)};
    out.DetailBtnHint = 1251;
    out.EmpFreeTimeBtnVisible = false;
    out.DetailBtnVisible = pc.ScreenState > 0;
  } else {
    // Outside free-time mode a full-size list starts 14 pixels lower and is 14 shorter, leaving
    // room for the pane header. At scale 1.0 without the memo it runs from 103 to 432, the same
    // bottom edge as in free-time mode.
    if (compact && Switches.CompactShowsCalendar) {
      out.CompactCalendar = true;
      out.DailyListBox = {83, E + 47, CW - 91, CH - E - 81};
      // One small calendar takes 55.9 units of height, and the height is shared by one, two or
      // three of them. With E = 8, a CH of 201 gives 112 / 55.9, just over 2, and 257 gives 168 /
      // 55.9, just over 3, matching the visibility limits below.
      double s = out.DailyListBox.Height * (1 / 55.9);
      if (s > 3)
        s *= 1.0 / 3;
      else if (s > 2)
        s *= 0.5;
      Layout.SmallCalendarScale = s;
      out.PanelFill = {0, out.DailyListBox.Top, 640, 640 - out.DailyListBox.Top};
      out.ShowThisMonth = true;
      out.ShowNextMonth = CH > 200;
      out.ShowLastMonth = CH > 256 || (State.LogMode && CH > 200);
    } else if (compact) {
      out.DailyListBox = {0, E + 47, CW - 8, CH - E - 81};
    } else if (memo) {
      out.DailyListBox = {R(SX * 284), R(SY * 89) + 14, R(SX * 346), R(SY * 261) - 14};
    } else {
      out.DailyListBox = {R(SX * 284), T(SY * 89) + 14, R(SX * 346), R(SY * 343) - 14};
    }
    out.PaneHeader = true;
    out.EmpFreeTimeBtnHint = 1252;
    out.DetailBtnVisible = false;
    out.EmpFreeTimeBtnVisible = pc.ScreenState > 0 && !GenLedgerMode && !compact;
  }
  out.RefillPhoneList = in.PhoneListStale && pc.ScreenState == 2;

  if (pc.ScreenState == 2) {
    out.PhonePane = true;
    TBounds box = compact ? TBounds{0, 25, CW - 8, CH - E - 51}
                          : TBounds{R(SX * 4), R(SY * 352), R(SX * 278), R(SY * 80)};
    out.PhoneListBox = box;
    TBounds key;
    key.Width = R(Switches.PaneScale * 65);
    // Right-aligned in the box: at scale 1.0 it is 278 - 65 - 4 = 209.
    key.Left = R(box.Width - key.Width - Switches.PaneScale * 4);
    key.Height = std::max(16, R(SX * 11));
    key.Top = 1;
    out.PhoneListKey = key;
    out.PhoneKeyFontSize = R(Switches.CellScale * 8);
    out.PhoneKeyMaxLength = R(SX * 15);
    // With a key 16 high the list starts at 20 and, full size, is 80 - 19 - 2 = 59 high, ending
    // one pixel inside the box.
    int listTop = key.Top + key.Height + 3;
    int below = key.Top + key.Height + 2;
    out.PhoneList = compact ? TBounds{R(SX * 3), listTop, CW - 14, box.Height - below - 4}
                            : TBounds{R(SX * 3), listTop, R(SX * 271), box.Height - below - 2};
    const TBounds& list = out.PhoneList;
    if (compact) {
      // The memo covers the right part of the list and narrows with the window: a CW of 200 puts
      // it at 186 - 150 = 36, with width 151.
      out.PhoneListMemo = {list.Width - std::min(191, CW - 50), list.Top + 2,
                           std::min(192, CW - 49), list.Height - 4};
      out.PhoneMemoFontSize = T(CompactFontFactor * 7);
      out.PhoneMemoVisible = false;
    } else {
      out.PhoneListMemo = {R(SX * 285), list.Top, R(SX * 337), list.Height};
    }
    out.PhoneListNewBtn = {key.Left - 30, R(key.Height * 0.5) - R(in.NewBtnHeight * 0.5), 23,
                           22};
    out.PhoneNewBtnHint = Cards.CardFileKind == kProjectCards ? 1657 : 1658;
  }
  out.SearchFreeTimeText = pc.FreeTimeMode == 0 ? 76 : 1692;
  out.PartitionBtnVisible = pc.ScreenState > 0 && pc.PartitionMinutes > 0 &&
                            pc.FreeTimeMode == 0 && !GenLedgerMode;
  // Must stay after the mode branches above, because it overrides the visibility they chose for
  // both buttons.
  if (!in.EmployeeConfigured) {
    out.EmpFreeTimeBtnVisible = false;
    out.DetailBtnVisible = false;
  }
  if (memo) {
    out.MemoLocatePlaced = true;
    TBounds m;
    m.Top = 0;
    m.Width = R(Switches.PaneScale * 65);
    // Leaves room on the right for MemoUpBtn and 12 pixels: a box 400 wide with a button of 20
    // gives 400 - 65 - 20 - 12 = 303.
    m.Left = R(in.MemoBoxWidth - m.Width - in.MemoUpBtnWidth - 12);
    m.Height = std::max(16, R(SX * 11));
    out.MemoLocate = m;
    out.MemoLocateFontSize = R(Switches.CellScale * 8);
  }
  return out;
}

// The margin of 14 matches the header strip PlacePanes leaves above the list. Compact mode returns
// early and leaves MemoNormalSize as it was.
int DoListHeights() {
  const TPersonalConfig& pc = PersonalConfig;
  int margin = pc.FreeTimeMode == 0 ? 14 : 0;
  if (State.CompactMode)
    return pc.ScreenHeightLimit - (Layout.FrameHeightExtra + Layout.FontHeightExtra + 66);
  if (pc.ShowMemoPane) {
    Layout.MemoNormalSize = false;
    return R(Layout.ScaleY * 260) - margin;
  }
  Layout.MemoNormalSize = true;
  return R(Layout.ScaleY * 343) - margin;
}

TDayListIcons DayListIconPlaces(int L, int Y, int W, int delBtnLeft) {
  TDayListIcons out;
  const TPersonalConfig& pc = PersonalConfig;
  // Set before the early return, so a compact window reports its strip even when no icons are
  // drawn.
  out.Strip = State.CompactMode;
  if (pc.ScreenState == 0 || pc.FreeTimeMode != 0) return out;
  out.Icons = true;
  if (State.CompactMode) {
    out.CompactButtons = true;
    // The step between buttons is held to 20 or 21 pixels: a delBtnLeft of 80 gives 20, and 84 or
    // more gives 21.
    int a = std::max(20, std::min(21, T(delBtnLeft * 0.25)));
    out.LeftBtn = {0, Y - 18, 21, 21};
    out.GoToBtn = {a, out.LeftBtn.Top, 21, out.LeftBtn.Height};
    out.UpBtn = {2 * a, out.LeftBtn.Top, 21, out.LeftBtn.Height};
    out.DownBtn = {3 * a, out.LeftBtn.Top, 21, out.LeftBtn.Height};
  }
  out.FontSize = R(ScreenFontScale * 9);
  // Most icon positions count back from the list's right edge, so they follow its width. For L =
  // 284 and W = 346 that edge is 630, which puts HX at 602 and TrashX at 520.
  out.HX = L + W - 28;
  out.SX = L + W - 61;
  out.LetterY = Y - 15;
  out.LineY = Y - 1;
  out.LineX1 = L - 1;
  out.LineX2 = L + W;
  // Ledger mode is tested first and wins when log mode is on as well.
  out.LineColorKind = GenLedgerMode ? 2 : State.LogMode ? 1 : 0;
  out.ColorsLeft = L + W - 47;
  out.ColorsTop = Y - 14;
  out.ColorsRight = L + W - 35;
  out.ColorsBottom = Y - 2;
  out.CloneX = L + W - 77;
  out.BulbX = L + W - 94;
  out.IconY = Y - 15;
  if (!State.LogMode) {
    out.CheckAndTrash = true;
    out.CheckX = State.CompactMode ? L + W - 14 : L + 76;
    out.CheckY = Y - 14;
    out.TrashX = L + W - 110;
  }
  return out;
}

}  // namespace calvenor
