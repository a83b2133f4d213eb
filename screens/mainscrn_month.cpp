// The main window's month navigation: moving the selected day and the
// buttons that do it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "core/clvdlg.h"
#include "core/entries.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "screens/daylist.h"
#include "screens/monthgrid.h"
#include "screens/monthview.h"
#include "screens/layout.h"
#include "screens/smallcal.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"

namespace calvenor {

void TMonthScreen::WireMonthView() {
  using platform::TObject;
  UpBtn->OnClick = [this](TObject* Sender) { UpDnBtnClick(Sender); };
  DownBtn->OnClick = [this](TObject* Sender) { UpDnBtnClick(Sender); };
  TodayBtn->OnClick = [this](TObject* Sender) { TodayBtnClick(Sender); };
  TopTodayBtn->OnClick = [this](TObject* Sender) { TodayBtnClick(Sender); };
  for (platform::TImage* cal : {lastMoClndr, nextMoClndr, thisMoClndr})
    cal->OnClick = [this](TObject* Sender) { nextMoClndrClick(Sender); };
  DailyListBox->OnDrawItem = [this](platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                                    platform::TOwnerDrawState St) { DailyListBoxDrawItem(Control, Index, Rect, St); };
}

void TMonthScreen::MoveSelectedDay(const TDayMove& move) {
  EventDetailBox->Hide();
  const TPersonalConfig& pc = PersonalConfig;
  const int32_t old = State.SelectedDay;
  const bool cellsPainted = pc.ScreenState == 0 || (pc.FillSquares && !State.CompactMode);
  const bool changed = DataChanged != 0;
  const TDayMovePlan plan = PlanDayMove(old, move, State.Today, cellsPainted, changed, Command.ChangedFirstDay,
                                        Command.ChangedLastDay);
  State.SelectedDay = plan.NewDay;
  Records.WorkstationInfo.DateText = FormatDate(State.SelectedDay, false, true);
  SetLogFileNames(State.SelectedDay);
  if (plan.WholeMonth) {
    // Another month: its log in log mode, and the whole grid.
    if (State.LogMode) SelectCalendarFiles();
    OpenDayFiles();
    LastRepaintedDays.clear();
    ResetCellMap();
    // The cells are painted from the map the placement fills; a failed read
    // was reported by the reader and the cells show what was read.
    (void)PaintMonthOf(*MonthScreenImage->Canvas(), State.SelectedDay);
    PaintSmallCalendars();
    ShowHighlightedDay();
  } else {
    // The same month: the cell left, the changed days and the new cell.
    OpenDayFiles();
    DrawSelectionFrame(SelectedColumn, SelectedRow, pc.BackColor);
    (void)RepaintDayCells(*MonthScreenImage->Canvas(), plan.Repaint, changed);
    LastRepaintedDays = plan.Repaint;
    ShowHighlightedDay();
  }
  MonthScreenImage->Invalidate();
}

void TMonthScreen::UpDnBtnClick(platform::TObject* Sender) {
  if (DataFilesReachable()) {
    if (Sender == UpBtn && State.SelectedDay > 60) MoveSelectedDay(TDayMove::Months(-1));
    if (Sender == DownBtn && State.SelectedDay < 32000) MoveSelectedDay(TDayMove::Months(1));
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::TodayBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  const platform::LocalDateTime now = platform::Now();
  const int32_t systemDay = DayNumberOfDate(now.year, now.month, now.day);
  if (systemDay != State.Today) {
    // A new calendar day since the last look: the whole window follows it.
    State.Today = systemDay;
    TodayBtn->SetText(FormatDate(State.Today, false, false));
    TopTodayBtn->SetText(TodayBtn->Text());
    State.SelectedDay = State.Today;
    ResetCellMap();
    PaintMonth();
  } else {
    MoveSelectedDay(TDayMove::Today());
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

}  // namespace calvenor

// ---------------------------------------------------------------------------
// The day list of the split states

namespace calvenor {
namespace {


}  // namespace

// ---------------------------------------------------------------------------
// Day selection

int TMonthScreen::CellAtPixel(int x, int y, int& column, int& row) const {
  const double SX = ScaleX, SY = Layout.ScaleY;
  column = int(std::trunc((x - 6 * SX) / (SX * CellWidth)));
  row = int(std::trunc((y - 89 * SY) / (SY * CellHeight)));
  if (column < 0 || column > 6 || row < 0 || row > 5) return 0;
  return Tables.MonthGridDays[size_t(column * 6 + row)];
}

void TMonthScreen::DrawSelectionFrame(int column, int row, platform::TColor color) {
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int CW = CellWidth, RH = CellHeight;
  const int W = column == 6 && pc.ScreenState == 0 ? CW - 3 : CW - 1;
  const int H = row == 5 && pc.ScreenState != 2 ? RH - 3 : RH - 1;
  platform::TCanvas* c = MonthScreenImage->Canvas();
  const int desk = Layout.DeskWidth > 0 ? Layout.DeskWidth : ClientWidth();
  if (desk < 800)
    c->Pen()->SetWidth(2);
  else if (desk < 1400)
    c->Pen()->SetWidth(4);
  else if (desk < 3001)
    c->Pen()->SetWidth(8);
  const int x1 = RoundAway(SX * (column * CW + 6)), y1 = RoundAway(SY * (row * RH + 90));
  const int x2 = RoundAway(SX * (column * CW + W + 1)), y2 = RoundAway(SY * (row * RH + H + 85));
  c->Pen()->SetColor(color);
  c->Polyline({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
  c->Pen()->SetWidth(1);
}

void TMonthScreen::PaintDateTitle() {
  using namespace platform;
  const TPersonalConfig& pc = PersonalConfig;
  DefaultTextColor = pc.FrameColor;
  if (State.CompactMode) return;
  const double SX = ScaleX, SY = Layout.ScaleY;
  TCanvas* c = MonthScreenImage->Canvas();
  c->Pen()->SetColor(ShadedButtonColor(PersonalConfig));
  c->Brush()->SetColor(ShadedButtonColor(PersonalConfig));
  c->Brush()->SetStyle(bsSolid);
  c->Rectangle(RoundAway(288 * SX), RoundAway(31 * SY), RoundAway(631 * SX) - 1, RoundAway(51 * SY));
  c->Font()->SetName("arial");
  c->Font()->SetSize(int(std::trunc(Layout.WindowFontScale * 9)));
  c->Font()->SetStyle({fsBold});
  c->Font()->SetColor(pc.FrameColor);
  c->Brush()->SetStyle(bsClear);
  const int weekday = DayOfWeek7(State.SelectedDay);
  const std::string first = (std::string(DayNameText(weekday)) + ", ").substr(0, 12) +
                            FormatDate(State.SelectedDay, false, false);
  c->TextOut(RoundAway(458 * SX - std::trunc(c->TextWidth(first) * 0.5)), RoundAway(32 * SY), first);
  const std::string filter = ViewFilterText();
  if (!filter.empty()) c->TextOut(RoundAway(458 * SX - std::trunc(c->TextWidth(filter) * 0.5)), RoundAway(50 * SY), filter);
  c->Font()->SetStyle({});
  c->Brush()->SetStyle(bsSolid);
}

bool TMonthScreen::SelectDayAt(int x, int y, bool press) {
  const TPersonalConfig& pc = PersonalConfig;
  DayCellHit = false;
  int column = 0, row = 0;
  const int day = CellAtPixel(x, y, column, row);
  if (day == 0 || CalendarPrinting) return false;
  DayCellHit = true;
  if (!State.CompactMode) {
    DrawSelectionFrame(SelectedColumn, SelectedRow, pc.BackColor);
    SelectedColumn = column;
    SelectedRow = row;
    SetDayFromGrid();
    DrawSelectionFrame(SelectedColumn, SelectedRow, pc.BorderColor);
  }
  if (pc.ScreenState != 0) {
    PaintDateTitle();
    PaintDayHeaderPictures(*MonthScreenImage->Canvas(), State.SelectedDay, WideHeader, Layout.DeskWidth);
  }
  // A press in the lower right corner of the cell opens the day screen.
  if (press && pc.ScreenState == 0 && !State.CompactMode) {
    const double SX = ScaleX, SY = Layout.ScaleY;
    const int cx = RoundAway(SX * (column * CellWidth + 82.5));
    const int cy = RoundAway(SY * (row * CellHeight + CellHeight + 88.2) - 13 * RoundAway(Switches.CellScale));
    if (x >= cx && x <= cx + 7 && y >= cy && y <= cy + 9) {
      FillDayListLines(State.SelectedDay);
      TDayScreenRequest request;
      request.Day = State.SelectedDay;
      request.CommandKey = ckShowDay;
      (void)FormEntries.DayScreen(request);
      return true;
    }
  }
  // The full-month state hides the list: it is filled when it shows again.
  if (pc.ScreenState != 0 || DailyListBox->Visible()) FillDayListLines(State.SelectedDay);
  return true;
}

bool TMonthScreen::SetDayFromGrid() {
  const int day = Tables.MonthGridDays[size_t(SelectedColumn * 6 + SelectedRow)];
  if (day == 0) return true;
  const int32_t before = State.SelectedDay;
  const int32_t first = before - DayOf(before) + 1;
  State.SelectedDay = first + day - 1;
  Records.WorkstationInfo.DateText = FormatDate(State.SelectedDay, false, true);
  SetLogFileNames(State.SelectedDay);
  return true;
}

void TMonthScreen::ShowHighlightedDay() {
  const int cell = GridCellOfDay(State.SelectedDay);
  if (cell < 0) return;
  const int column = cell / 6, row = cell % 6;
  const double SX = ScaleX, SY = Layout.ScaleY;
  if (PersonalConfig.ScreenState != 0 && !State.CompactMode) {
    platform::TCanvas* c = MonthScreenImage->Canvas();
    c->Pen()->SetColor(ShadedButtonColor(PersonalConfig));
    c->Brush()->SetColor(ShadedButtonColor(PersonalConfig));
    c->Brush()->SetStyle(platform::bsSolid);
    // The whole title area: both lines (the date and the view filter) down
    // to the hour ruler, which the day list's header paints again.
    c->Rectangle(RoundAway(287 * SX), RoundAway(28 * SY), RoundAway(630 * SX), RoundAway(84 * SY));
  }
  Tables.MonthGridDays = MonthGridCells(State.SelectedDay - DayOf(State.SelectedDay) + 1).Days;
  (void)SelectDayAt(RoundAway(8 * SX + column * CellWidth * SX), RoundAway(92 * SY + row * CellHeight * SY));
}

void TMonthScreen::nextMoClndrClick(platform::TObject*) {
  if (!DataFilesReachable() || HoverCalDay == 0) return;
  State.SelectedDay = HoverCalDay;
  KeepSmallCalendars = true;
  if (State.CompactMode) {
    lastMoClndr->Hide();
    nextMoClndr->Hide();
    thisMoClndr->Hide();
    DailyListBox->Show();
    MonthScreenImage->Show();
  }
  ResetCellMap();
  PaintMonth();
}

void ShowNoRecordNotice() {
  ShowDialog(calvenor::GetText(1978) + calvenor::GetText(1979), 2, "", "", calvenor::GetText(29), 3);
}

void TMonthScreen::OpenDayFiles() {
  if (State.LogMode) {
    Paths.ScreenEventPath = Paths.LogPath;
    Paths.ScreenIndexPath = Paths.LogIndexPath;
  } else {
    Paths.ScreenEventPath = Paths.SchedPath;
    Paths.ScreenIndexPath = Paths.SchedIndexPath;
  }
  std::string quick = Paths.ScreenEventPath.str();
  if (quick.size() >= 3) quick.replace(quick.size() - 3, 3, "DAQ");
  Paths.ScreenQuickPath = quick;
  MonthScanLastRecord = 0;
  const std::string daf = Paths.ScreenEventPath.str();
  if (!daf.empty() && CalSetExists(daf)) {
    CalSetReader reader;
    int32_t count = 0;
    if (reader.Open(daf, "MSODF").ok() && reader.RecordCount(count).ok()) MonthScanLastRecord = std::max(0, count - 1);
  }
}

void TMonthScreen::FillDayList(int32_t day) {
  FillDayListLines(day);
  // The day's cell shows what its list shows: a change the list was filled
  // again for (a delete, a strike-out, another station's write) shows in
  // the grid at once.
  if (!MainScreenPainted || MonthOf(day) != MonthOf(State.SelectedDay) || YearOf(day) != YearOf(State.SelectedDay) ||
      GridCellOfDay(day) < 0)
    return;
  OpenDayFiles();
  // A failed read was reported by the reader; the cell shows what was read.
  (void)RepaintDayCells(*MonthScreenImage->Canvas(), {day}, true);
  // The year print paints each month with no day framed; the cell kept in
  // SelectedColumn/SelectedRow is that of the day selected before it.
  if (!State.CompactMode && !CalendarPrinting)
    DrawSelectionFrame(SelectedColumn, SelectedRow, PersonalConfig.BorderColor);
  MonthScreenImage->Invalidate();
}

void TMonthScreen::FillDayListLines(int32_t day) {
  const TPersonalConfig& pc = PersonalConfig;
  const bool freeTime = pc.FreeTimeMode == 1;
  Paths.ListEventPath = State.LogMode ? Paths.LogPath : Paths.SchedPath;
  Paths.ListIndexPath = State.LogMode ? Paths.LogIndexPath : Paths.SchedIndexPath;

  // The compact window has no title strip: one line above the list says
  // which day, data and people it shows.
  if (State.CompactMode) {
    platform::TCanvas* c = MonthScreenImage->Canvas();
    c->Brush()->SetColor(platform::clBtnFace);
    c->Font()->SetName("arial");
    c->Font()->SetStyle({platform::fsBold});
    c->TextOut(2, 26,
               CompactDayHeaderText(day, State.LogMode, State.ViewEmployeeInitials.view(),
                                    Records.ViewFilter.PersonFilter.view(), State.ViewEmployeeIndex,
                                    MainConfig.EmployeeInitials) +
                   std::string(255, ' '));
    c->Font()->SetStyle({});
  }

  // The list's metrics.
  const int itemHeight = int(std::trunc(Layout.ListFontScale * (14 + 0.501)));
  DailyListBox->SetStyle(platform::lbOwnerDrawFixed);
  DailyListBox->SetItemHeight(std::max(1, itemHeight));
  DailyListBox->Font()->SetName("courier new");
  DailyListBox->Font()->SetSize(State.CompactMode ? int(std::trunc(CompactFontFactor * 7))
                                                  : RoundAway(Layout.ListFontScale * ScreenFontScale * 8));

  // The lines; the list keeps the order they come in.
  ShowDayListLines(BuildDayList(day, LocalTimeHHMM()));
  if (!freeTime) {
    Tables.DaySlotTypes.fill(0);
    for (size_t k = 0; k < 96; ++k) Tables.DaySlotTypes[k + 1] = dayListFill_.SlotKeys[k];
  }
  FreeTimeLineCount = 0;
  for (const TDayListLine& l : dayListFill_.Lines) {
    if (l.Kind != TDayLineKind::kFreeTime) continue;
    ++FreeTimeLineCount;
    for (size_t k = 0; k < 96; ++k) Tables.SlotRecordMap[size_t(l.EmployeeSlot - 1)][k] = dayListFill_.Busy[size_t(l.EmployeeSlot - 1)][k];
  }

  // Free-time lines share the list's height when there are few of them.
  if (freeTime && FreeTimeLineCount >= 1) {
    const int H = DailyListBox->Height();
    const int m = int(std::trunc(H / 263.0 * 16));
    if (FreeTimeLineCount <= m) {
      DailyListBox->SetItemHeight(std::max(1, H / std::max(10, FreeTimeLineCount)));
      DailyListBox->Font()->SetSize(int(std::trunc(Layout.WindowFontScale * 8)));
    }
  }

  // Scrolled to the current time: its line four lines above the list's
  // bottom (as many lines as the list's height holds at its line height).
  if (Switches.TimeBarsInDayList || pc.PartitionMinutes == 0)
    DailyListBox->SetTopIndex(
        std::max(dayListFill_.CurrentTimeLine - DailyListBox->Height() / std::max(1, DailyListBox->ItemHeight()) + 4, 0));

  if (pc.ScreenState != 0) PaintDayListStrip();

  // The memo fills the list's area below its last line.
  if (DailyListBox->Visible() && !freeTime) {
    const int h = DailyListBox->Count() * DailyListBox->ItemHeight() + 5;
    const int W = h < DailyListBox->Height() ? DailyListBox->Width() : 0;
    const int Hm = h < DailyListBox->Height() ? DailyListBox->Height() - h : 0;
    DailyListBoxMemo->SetBounds(DailyListBox->Left() + 1, DailyListBox->Top() + h, W, Hm);
  }
  DailyListBox->Invalidate();
  if (dayListFill_.IndexMismatch) (void)ReportDayIndexMismatch(Paths.ListEventPath.view(), day, day);
}

const TDayListLine& TMonthScreen::DayListLine(int i) const {
  static const TDayListLine none;
  return i >= 0 && size_t(i) < dayListFill_.Lines.size() ? dayListFill_.Lines[size_t(i)] : none;
}

void TMonthScreen::ShowDayListLines(TDayListFill fill) {
  dayListFill_ = std::move(fill);
  DailyListBox->SetSorted(false);
  // All lines in one step, and the box keeps no copy of them: it asks the
  // window for the text a line shows and its colour when it needs one (the
  // window draws them itself from the same lines).
  DailyListBox->SetLineSource(
      int(dayListFill_.Lines.size()),
      [this](int i) { return DayListShownText(DayListLine(i)); },
      [this](int i) { return intptr_t(DayListLine(i).Color); });
}

void TMonthScreen::PaintDayListStrip() {
  using namespace platform;
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  TCanvas* c = MonthScreenImage->Canvas();
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(pc.MemoColor);
  c->Brush()->SetColor(pc.MemoColor);
  c->Rectangle(RoundAway(SX * 285) + 1, RoundAway(SY * 71), RoundAway(SX * 631) - 1, RoundAway(SY * 87) - 1);
  c->Font()->SetName("arial");
  c->Font()->SetStyle({});
  c->Font()->SetColor(pc.FrameColor);
  DefaultTextColor = pc.FrameColor;
  c->Brush()->SetStyle(bsClear);
  if (GenLedgerMode) {
    const TRecentIds& ids = Records.RecentIds;
    if (!ids.DebitAccount.empty()) {
      c->Font()->SetSize(int(std::trunc(Layout.WindowFontScale * 8 * Switches.FontScale)));
      const std::string sym = State.CurrencySymbol ? std::string(1, State.CurrencySymbol) : std::string();
      c->TextOut(RoundAway(SX * 286), RoundAway(SY * 72),
                 calvenor::GetText(902) + (ids.CreditAccount.empty() ? "" : "s") + ":   " + ids.DebitAccount.str() +
                     ": " + sym + FormatReal(2, ids.DebitBalance));
      if (!ids.CreditAccount.empty()) {
        const std::string t = ids.CreditAccount.str() + ": " + sym + FormatReal(2, ids.CreditBalance);
        c->TextOut(MonthScreenImage->Width() - c->TextWidth(t) - RoundAway(12 * SX), RoundAway(SY * 72), t);
      }
    }
  } else {
    // The hour ruler and, below it, the quarter hours the day's events take.
    // The digits stand at least at the smallest readable size, centred on
    // their hour's tick with their foot just above the ticks.
    c->Font()->SetSize(ReadableSize(int(std::trunc(Layout.WindowFontScale * 5 * Switches.FontScale))));
    const int digitsTop = RoundAway(SY * 79) - RoundAway(c->TextHeight("0") * 0.81) - 1;
    for (int h = 1; h <= 23; ++h) {
      const std::string shown = std::to_string(h >= 13 && !pc.EuroTimes ? h - 12 : h);
      c->TextOut(RoundAway(SX * (14 * h + 291)) - c->TextWidth(shown) / 2, digitsTop, shown);
    }
    c->Pen()->SetColor(ShadedButtonColor(PersonalConfig));
    for (int h = 0; h <= 24; ++h) {
      c->MoveTo(RoundAway(SX * (14 * h + 291)), RoundAway(SY * 79));
      c->LineTo(RoundAway(SX * (14 * h + 291)), RoundAway(SY * 86));
    }
    if (pc.FreeTimeMode != 1) {
      const int s = RoundAway(1.5 * SX + 0.24);
      for (int h = 0; h < 24; ++h)
        for (int q = 1; q <= 4; ++q) {
          const uint8_t key = Tables.DaySlotTypes[size_t(4 * h + q)];
          if (key == 0) continue;
          c->Pen()->SetColor(TypeColor(key));
          for (int x = RoundAway((14 * h + 291 + 3 * q) * SX) - s; x < RoundAway((14 * h + 294 + 3 * q) * SX) - s; ++x) {
            c->MoveTo(x, RoundAway(SY * 79));
            c->LineTo(x, RoundAway(SY * 85));
          }
        }
    }
  }
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetColor(pc.BackColor);
  c->Brush()->SetColor(pc.BackColor);
  MonthScreenImage->Invalidate();
}

void TMonthScreen::DailyListBoxDrawItem(platform::TWinControl*, int Index, const platform::TRect& Rect,
                                        platform::TOwnerDrawState St) {
  using namespace platform;
  if (Index < 0 || size_t(Index) >= dayListFill_.Lines.size()) return;
  const TPersonalConfig& pc = PersonalConfig;
  const TDayListLine& line = dayListFill_.Lines[size_t(Index)];
  const double SX = ScaleX;
  TCanvas* c = DailyListBox->Canvas();
  const bool freeTime = line.Kind == TDayLineKind::kFreeTime;
  const bool selected = St.Contains(odSelected);
  c->FillRect(Rect);
  TColor font = line.Color;
  if (selected && !freeTime) font = clHighlightText;
  c->Font()->SetColor(font);
  c->Pen()->SetWidth(1);
  const TColor pen = c->Pen()->Color();

  if (freeTime) {
    if (selected) {
      c->Brush()->SetColor(pc.BackColor);
      c->FillRect(Rect);
    }
    c->Pen()->SetColor(pc.FrameColor);
    for (int i = 1; i <= 24; ++i) {
      const int x = Rect.Left + RoundAway((14 * i + 7) * SX);
      c->MoveTo(x, Rect.Top);
      c->LineTo(x, Rect.Bottom - 1);
    }
    const int s = RoundAway(1.5 * SX + 0.24);
    if (!GenLedgerMode && line.EmployeeSlot >= 1 && !MainConfig.EmployeeInitials[size_t(line.EmployeeSlot - 1)].empty()) {
      const auto& row = dayListFill_.Busy[size_t(line.EmployeeSlot - 1)];
      for (int h = 0; h < 24; ++h)
        for (int q = 1; q <= 4; ++q) {
          const int32_t color = row[size_t(4 * h + q - 1)];
          if (color < 0) continue;
          c->Pen()->SetColor(color);
          for (int x = RoundAway((14 * h + 7 + 3 * q) * SX) - s; x < RoundAway((14 * h + 10 + 3 * q) * SX) - s; ++x) {
            c->MoveTo(Rect.Left + x, Rect.Top + 1);
            c->LineTo(Rect.Left + x, Rect.Bottom - 3);
          }
        }
    }
    c->Pen()->SetColor(ShadeColor(pc.FrameColor, 0.7));
    c->MoveTo(Rect.Left, Rect.Bottom - 1);
    c->LineTo(Rect.Left + RoundAway(343 * SX), Rect.Bottom - 1);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(Rect.Left + 2, Rect.Top, line.Text);
    c->Brush()->SetStyle(bsSolid);
    if (St.Contains(odSelected) && St.Contains(odFocused)) c->DrawFocusRect(Rect);
    return;
  }

  const uint8_t flags = line.Flags;
  const bool event = line.Kind == TDayLineKind::kEvent;
  TFontStyles style;
  if (event && (flags & 1)) style << fsBold;
  if (event && (flags & 2)) style << fsStrikeOut;
  c->Font()->SetStyle(style);
  // Only the characters that begin inside the line are written: a line's
  // text is far wider than the list, and the rest would fall past its edge.
  std::string text = DayListShownText(line);
  text.resize(kDayListShownWidth, ' ');
  const size_t shown = CharsBeginningWithin(text, Rect.Right - Rect.Left,
                                            [c](std::string_view s) { return c->TextWidth(std::string(s)); });
  c->TextOut(Rect.Left, Rect.Top, text.substr(0, shown));

  // The partition display: silver rules between the slots and, in the first
  // partition mode, a bar for each event running through the line's time.
  int x = 34;
  if (pc.PartitionChanged > 0) {
    const TColor silver = c->Brush()->Color() == clSilver ? pc.FrameColor : clSilver;
    c->Pen()->SetColor(silver);
    c->MoveTo(Rect.Left, Rect.Top);
    c->LineTo(Rect.Right, Rect.Top);
    c->MoveTo(Rect.Left, Rect.Bottom - 1);
    c->LineTo(Rect.Right, Rect.Bottom - 1);
    if (pc.PartitionChanged == 1 && !State.CompactMode && pc.ScreenState != 0 && DayListSort == 0) {
      for (const TDayListBar& bar : line.Bars) {
        const TDayListLine& k = dayListFill_.Lines[size_t(bar.Line)];
        const TColor shade = ShadeColor(k.Color, 0.95);
        if (!selected) c->Brush()->SetColor(shade);
        c->Pen()->SetColor(k.Color);
        const int bx = Rect.Left + bar.Column;
        c->MoveTo(bx, Rect.Top);
        c->LineTo(bx, Rect.Bottom);
        c->MoveTo(bx, Rect.Bottom - 1);
        c->LineTo(Rect.Right, Rect.Bottom - 1);
        if (size_t(bar.Line) == size_t(Index)) {
          c->MoveTo(bx, Rect.Top);
          c->LineTo(Rect.Right, Rect.Top);
          c->MoveTo(Rect.Left + 36, Rect.Top + 7);
          c->LineTo(bx + 3, Rect.Top + 7);
        } else if (bar.EndsInSlot) {
          c->MoveTo(bx, Rect.Bottom - 2);
          c->LineTo(Rect.Right, Rect.Bottom - 2);
        }
        x = bar.Column;
      }
      if (!line.Bars.empty() && text.size() > 5) {
        c->Font()->SetColor(font);
        std::string rest = text.substr(5);
        rest.erase(rest.find_last_not_of(' ') + 1);  // struck out under the text only
        c->TextOut(Rect.Left + x + 4, Rect.Top, rest);
      }
    }
    if (!GenLedgerMode && !selected) {
      c->Brush()->SetColor(ShadeColor(pc.DailyDetailColor, -0.05));
      c->Font()->SetColor(font);
      c->TextOut(Rect.Left, Rect.Top, text.substr(0, 5));
      c->Pen()->SetColor(clSilver);
      c->MoveTo(Rect.Left, Rect.Top);
      c->LineTo(Rect.Left + 35, Rect.Top);
      c->MoveTo(Rect.Left, Rect.Bottom - 1);
      c->LineTo(Rect.Left + 35, Rect.Bottom - 1);
    }
    c->Pen()->SetColor(pen);
  }

  // The event's picture at the line's right end.
  const std::string& picture = line.Picture;
  if (!picture.empty() && platform::IsSafeNamePart(picture) && !FindPictureDir(picture).empty())
    DrawEventPicture(picture, Rect.Right - 12, Rect.Top + 1, 11, uint8_t(std::max(1, Rect.Height() - 2)), false,
                     false, true, c);
  // The zipped mark: at the line's right end in the compact window, behind
  // the partition bar, else in the blank column between the time and the
  // text, no wider than that blank so that it covers neither (the line's
  // font as drawn gives the column's place).
  if ((flags & 4) && event && pc.ScreenState != 0) {
    if (State.CompactMode || pc.PartitionChanged == 1) {
      const int cx = State.CompactMode ? Rect.Right - 11 : Rect.Left + 41 + x;
      DrawEventPicture("CHECK", cx, Rect.Top + 1, 11, 11, false, false, true, c);
    } else {
      const int from = c->TextWidth(text.substr(0, 11));
      const int side = std::clamp(c->TextWidth(text.substr(0, 12)) - from, 1, 11);
      DrawEventPicture("CHECK", Rect.Left + from, Rect.Top + std::max(1, (Rect.Height() - side) / 2), uint8_t(side),
                       uint8_t(side), false, false, true, c);
    }
  }
  c->Font()->SetStyle({});
  if (St.Contains(odSelected) && St.Contains(odFocused)) c->DrawFocusRect(Rect);
}

}  // namespace calvenor
