// The main window's month navigation: moving the selected day and the
// buttons that do it.
#include <algorithm>
#include <cmath>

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
#include "screens/daylist.h"
#include "screens/layout.h"
#include "screens/smallcal.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "screens/mainscrn.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"

namespace calvenor {

void TMonthScreen::WireMonthView() {
  using platform::TObject;
  UpBtn->OnClick = [this](TObject* Sender) { UpDnBtnClick(Sender); };
  DownBtn->OnClick = [this](TObject* Sender) { UpDnBtnClick(Sender); };
  TodayBtn->OnClick = [this](TObject* Sender) { TodayBtnClick(Sender); };
  DailyListBox->OnDrawItem = [this](platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                                    platform::TOwnerDrawState St) { DailyListBoxDrawItem(Control, Index, Rect, St); };
}

void TMonthScreen::MoveSelectedDay(const TDayMove& move) {
  EventDetailBox->Hide();
  const TDayMovePlan plan = PlanDayMove(State.SelectedDay, move, State.Today, true, false, 0, 0);
  State.SelectedDay = plan.NewDay;
  Records.WorkstationInfo.DateText = FormatDate(State.SelectedDay, false, true);
  SetLogFileNames(State.SelectedDay);
  if (plan.WholeMonth) ResetCellMap();
  // The cells are painted from the map the placement fills; a failed read
  // was reported by the reader and the cells show what was read.
  (void)PaintMonthOf(*MonthScreenImage->Canvas(), State.SelectedDay);
  PaintSmallCalendars();
  if (PersonalConfig.ScreenState != 0) FillDayList(State.SelectedDay);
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

int Rd(double v) { return int(std::lround(v)); }

}  // namespace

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
  DayScanBlockCount = MonthScanLastRecord > 0 ? (MonthScanLastRecord * 4 - 1) / IndexBlockSize : 0;
}

void TMonthScreen::FillDayList(int32_t day) {
  const TPersonalConfig& pc = PersonalConfig;
  const bool freeTime = pc.FreeTimeMode == 1;
  Paths.ListEventPath = State.LogMode ? Paths.LogPath : Paths.SchedPath;
  Paths.ListIndexPath = State.LogMode ? Paths.LogIndexPath : Paths.SchedIndexPath;

  // The list's metrics.
  const int itemHeight = int(std::trunc(Layout.ListFontScale * (14 + 0.501)));
  DailyListBox->SetStyle(platform::lbOwnerDrawFixed);
  DailyListBox->SetItemHeight(std::max(1, itemHeight));
  DailyListBox->Font()->SetName("courier new");
  DailyListBox->Font()->SetSize(State.CompactMode ? int(std::trunc(CompactFontFactor * 7))
                                                  : Rd(Layout.ListFontScale * ScreenFontScale * 8));

  // The lines; the list keeps the order they come in.
  dayListFill_ = BuildDayList(day, LocalTimeHHMM());
  DayListLastRecord = dayListFill_.LastRecord;
  YearFirstDay = DayNumberOfDate(YearOf(day), 1, 1);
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
  DailyListBox->SetSorted(false);
  DailyListBox->Clear();
  platform::TStrings* items = DailyListBox->Items();
  for (const TDayListLine& l : dayListFill_.Lines) items->AddObject(l.Text, intptr_t(l.Color));

  // Free-time lines share the list's height when there are few of them.
  if (freeTime && FreeTimeLineCount >= 1) {
    const int H = DailyListBox->Height();
    const int m = int(std::trunc(H / 263.0 * 16));
    if (FreeTimeLineCount <= m) {
      DailyListBox->SetItemHeight(std::max(1, H / std::max(10, FreeTimeLineCount)));
      DailyListBox->Font()->SetSize(int(std::trunc(Layout.WindowFontScale * 8)));
    }
  }

  // Scrolled to the current time.
  if (Switches.TimeBarsInDayList || pc.PartitionMinutes == 0)
    DailyListBox->SetTopIndex(std::max(dayListFill_.CurrentTimeLine - DailyListBox->Height() / 13 + 4, 0));

  if (pc.ScreenState != 0) PaintDayListStrip();

  // The memo fills the list's area below its last line.
  if (DailyListBox->Visible() && !freeTime) {
    const int h = DailyListBox->Count() * DailyListBox->ItemHeight() + 5;
    const int W = h < DailyListBox->Height() ? DailyListBox->Width() : 0;
    const int Hm = h < DailyListBox->Height() ? DailyListBox->Height() - h : 0;
    DailyListBoxMemo->SetBounds(DailyListBox->Left() + 1, DailyListBox->Top() + h, W, Hm);
  }
  DailyListBox->Invalidate();
  if (dayListFill_.IndexMismatch) (void)ReportDayIndexMismatch(Paths.ListEventPath.view());
}

void TMonthScreen::PaintDayListStrip() {
  using namespace platform;
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  TCanvas* c = MonthScreenImage->Canvas();
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(pc.MemoColor);
  c->Brush()->SetColor(pc.MemoColor);
  c->Rectangle(Rd(SX * 285) + 1, Rd(SY * 71), Rd(SX * 631) - 1, Rd(SY * 87) - 1);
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
      c->TextOut(Rd(SX * 286), Rd(SY * 72),
                 calvenor::GetText(902) + (ids.CreditAccount.empty() ? "" : "s") + ":   " + ids.DebitAccount.str() +
                     ": " + sym + FormatReal(2, ids.DebitBalance));
      if (!ids.CreditAccount.empty()) {
        const std::string t = ids.CreditAccount.str() + ": " + sym + FormatReal(2, ids.CreditBalance);
        c->TextOut(MonthScreenImage->Width() - c->TextWidth(t) - Rd(12 * SX), Rd(SY * 72), t);
      }
    }
  } else {
    // The hour ruler and, below it, the quarter hours the day's events take.
    c->Font()->SetSize(int(std::trunc(Layout.WindowFontScale * 5 * Switches.FontScale)));
    for (int h = 1; h <= 23; ++h) {
      const int shown = h >= 13 && !pc.EuroTimes ? h - 12 : h;
      c->TextOut(Rd(SX * (14 * h + 288)), Rd(SY * 71), std::to_string(shown));
    }
    c->Pen()->SetColor(ShadedButtonColor());
    for (int h = 0; h <= 24; ++h) {
      c->MoveTo(Rd(SX * (14 * h + 291)), Rd(SY * 79));
      c->LineTo(Rd(SX * (14 * h + 291)), Rd(SY * 86));
    }
    if (pc.FreeTimeMode != 1) {
      const int s = Rd(1.5 * SX + 0.24);
      for (int h = 0; h < 24; ++h)
        for (int q = 1; q <= 4; ++q) {
          const uint8_t key = Tables.DaySlotTypes[size_t(4 * h + q)];
          if (key == 0) continue;
          c->Pen()->SetColor(TypeColor(key));
          for (int x = Rd((14 * h + 291 + 3 * q) * SX) - s; x < Rd((14 * h + 294 + 3 * q) * SX) - s; ++x) {
            c->MoveTo(x, Rd(SY * 79));
            c->LineTo(x, Rd(SY * 85));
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
      const int x = Rect.Left + Rd((14 * i + 7) * SX);
      c->MoveTo(x, Rect.Top);
      c->LineTo(x, Rect.Bottom - 1);
    }
    const int s = Rd(1.5 * SX + 0.24);
    if (!GenLedgerMode && line.EmployeeSlot >= 1 && !MainConfig.EmployeeInitials[size_t(line.EmployeeSlot - 1)].empty()) {
      const auto& row = dayListFill_.Busy[size_t(line.EmployeeSlot - 1)];
      for (int h = 0; h < 24; ++h)
        for (int q = 1; q <= 4; ++q) {
          const int32_t color = row[size_t(4 * h + q - 1)];
          if (color < 0) continue;
          c->Pen()->SetColor(color);
          for (int x = Rd((14 * h + 7 + 3 * q) * SX) - s; x < Rd((14 * h + 10 + 3 * q) * SX) - s; ++x) {
            c->MoveTo(Rect.Left + x, Rect.Top + 1);
            c->LineTo(Rect.Left + x, Rect.Bottom - 3);
          }
        }
    }
    c->Pen()->SetColor(ShadeColor(pc.FrameColor, 0.7));
    c->MoveTo(Rect.Left, Rect.Bottom - 1);
    c->LineTo(Rect.Left + Rd(343 * SX), Rect.Bottom - 1);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(Rect.Left + 2, Rect.Top, line.Text);
    c->Brush()->SetStyle(bsSolid);
    if (St.Contains(odSelected) && St.Contains(odFocused)) c->DrawFocusRect(Rect);
    return;
  }

  const uint8_t flags = line.Text.size() > 228 ? uint8_t(line.Text[228]) : 0;
  const bool event = line.Kind == TDayLineKind::kEvent;
  TFontStyles style;
  if (event && (flags & 1)) style << fsBold;
  if (event && (flags & 2)) style << fsStrikeOut;
  c->Font()->SetStyle(style);
  c->TextOut(Rect.Left, Rect.Top, line.Text.substr(0, 204));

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
      if (!line.Bars.empty() && line.Text.size() > 5) {
        c->Font()->SetColor(font);
        c->TextOut(Rect.Left + x + 4, Rect.Top, line.Text.substr(5, 199));
      }
    }
    if (!GenLedgerMode && !selected) {
      c->Brush()->SetColor(ShadeColor(pc.DailyDetailColor, -0.05));
      c->Font()->SetColor(font);
      c->TextOut(Rect.Left, Rect.Top, line.Text.substr(0, 5));
      c->Pen()->SetColor(clSilver);
      c->MoveTo(Rect.Left, Rect.Top);
      c->LineTo(Rect.Left + 35, Rect.Top);
      c->MoveTo(Rect.Left, Rect.Bottom - 1);
      c->LineTo(Rect.Left + 35, Rect.Bottom - 1);
    }
    c->Pen()->SetColor(pen);
  }

  // The event's picture at the line's right end.
  const std::string picture = line.Text.size() > 220 ? calvenor::TrimStr(line.Text.substr(220, 8)) : std::string();
  if (!picture.empty() && platform::IsSafeNamePart(picture) && !FindPictureDir(picture).empty())
    DrawEventPicture(picture, Rect.Right - 12, Rect.Top + 1, 11, uint8_t(std::max(1, Rect.Height() - 2)), false,
                     false, true, c);
  // The zipped mark.
  if ((flags & 4) && event && pc.ScreenState != 0) {
    const int cx = State.CompactMode ? Rect.Right - 11
                   : pc.PartitionChanged == 1 ? Rect.Left + 41 + x
                                              : Rect.Left + 76;
    DrawEventPicture("CHECK", cx, Rect.Top + 1, 11, 11, false, false, true, c);
  }
  c->Font()->SetStyle({});
  if (St.Contains(odSelected) && St.Contains(odFocused)) c->DrawFocusRect(Rect);
}

}  // namespace calvenor
