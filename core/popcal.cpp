/*
 * Paints a month into a picture, keeps one selected day in it and hands that day as text to a
 * callback of the owning dialog. Key steps and arrow clicks run through StepCalendarDate, which
 * changes the date, repaints or moves the frame, and offers the text to the field; a click on a
 * day moves the frame first and then offers the text. Everything finds days through the matrix
 * Tables.CalendarPickDays, which PaintCalendarMonth refills, so a month must be painted before
 * cells can be picked. The matrix and the grab point are shared by all calendars, the selection
 * only by those that have not called UseOwnDate.
 */
#include "core/popcal.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "platform/scaling.h"

namespace calvenor {

using platform::TCanvas;
using platform::TObject;
using platform::TPoint;

int32_t CalendarPickDay = 0;
int32_t CalendarPickMonth = 0;
int32_t CalendarPickYear = 0;
int16_t CalendarPickColumn = 0;
int16_t CalendarPickRow = 0;
int16_t CalendarGrabX = -1;
int16_t CalendarGrabY = -1;

namespace {

constexpr int kColumns = 7;
constexpr int kRows = 6;
constexpr int kPictureWidth = 192;
constexpr int kPictureHeight = 163;
constexpr platform::TColor kDayBackground = platform::clAqua;

// The point ClearCalendarFrames and the painting use for a cell: its
// top-left corner.
TPoint CellPoint(int col, int row) { return {27 * col + 3, 21 * row + 35}; }

bool InPreviousArrow(int x, int y) { return x > 170 && x < 190 && y >= 3 && y <= 21; }
bool InNextArrow(int x, int y) { return x > 170 && x < 190 && y >= 142 && y <= 160; }
bool InDayArea(int x, int y) { return x >= 2 && x <= 190 && y >= 39 && y <= 161; }

// The matrix is stored column by column: cell (2, 1) is entry 2 * 6 + 1 = 13. A cell outside the
// grid answers 0 like an empty one, so callers need a single test.
uint8_t CellDay(int col, int row) {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return 0;
  return Tables.CalendarPickDays[size_t(col * kRows + row)];
}

// The added 100 turns a negative remainder positive, so -1 gives "99"; 5 gives "05".
std::string TwoDigits(int n) {
  n = ((n % 100) + 100) % 100;
  return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
}

std::string MonthAbbrev(int month) {
  if (month < 1 || month > 12) return {};
  return Tables.MonthAbbrevs[size_t(month - 1)].str();
}

// A two-digit year as the date texts read it: 00-72 are 2000-2072.
int FullYear(int year2) { return year2 <= 72 ? 2000 + year2 : 1900 + year2; }

}  // namespace

int CalendarStepForKey(uint16_t key) {
  switch (key) {
    case platform::VK_RIGHT: return 1;
    case platform::VK_LEFT: return -1;
    case platform::VK_DOWN: return 7;
    case platform::VK_UP: return -7;
    case platform::VK_NEXT: return kCalendarNextMonth;
    case platform::VK_PRIOR: return kCalendarPreviousMonth;
    case platform::VK_HOME: return kCalendarToday;
    default: return 0;
  }
}

// For the point (57, 98) this gives column 54 / 27 = 2 and row 63 / 21 = 3. Both outputs are
// written even when the result is false, so they may then lie outside the grid.
bool CalendarCellAt(int x, int y, int& col, int& row) {
  col = platform::Trunc((x - 3) / 27.0);
  row = platform::Trunc((y - 35) / 21.0);
  return col >= 0 && col < kColumns && row >= 0 && row < kRows;
}

TPopCalendar::TPopCalendar(platform::TWinControl* parent)
    : TComponent(parent),
      day_(&CalendarPickDay),
      month_(&CalendarPickMonth),
      year_(&CalendarPickYear),
      column_(&CalendarPickColumn),
      row_(&CalendarPickRow),
      dateText_(&Records.WorkstationInfo.PickDateText) {
  SmClndrBox = new platform::TGroupBox(parent);
  SmClndrBox->SetParent(parent);
  SmClndrBox->SetBounds(0, 0, 201, 185);
  SmClndrBox->SetColor(platform::clYellow);
  SmClndrBox->SetCaption("Date");
  SmClndrBox->SetVisible(false);
  SmClndr = new platform::TImage(SmClndrBox);
  SmClndr->SetParent(SmClndrBox);
  SmClndr->SetBounds(4, 16, kPictureWidth, kPictureHeight);
  DrawPicture();

  // The picture's own moves and releases drive the drag too, so that a drag
  // that starts on the picture's margin works. A mouse event the picture
  // does not take also reaches the box; the box passes over that copy.
  SmClndr->OnMouseDown = [this](TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                                int Y) {
    NotePictureEvent(1, X, Y);
    SmClndrMouseDown(Sender, Button, Shift, X, Y);
  };
  SmClndr->OnMouseMove = [this](TObject* Sender, platform::TShiftState Shift, int X, int Y) {
    NotePictureEvent(2, X, Y);
    SmClndrBoxMouseMove(Sender, Shift, X, Y);
  };
  SmClndr->OnMouseUp = [this](TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                              int Y) {
    NotePictureEvent(3, X, Y);
    SmClndrBoxMouseUp(Sender, Button, Shift, X, Y);
  };
  SmClndrBox->OnMouseDown = [this](TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                                   int X, int Y) {
    if (!FromPicture(1, X, Y)) SmClndrBoxMouseDown(Sender, Button, Shift, X, Y);
  };
  SmClndrBox->OnMouseMove = [this](TObject* Sender, platform::TShiftState Shift, int X, int Y) {
    // A picture move repeated by the box has coordinates larger by the picture's offset in the
    // box. Handling that copy too would measure it against a grab point taken in picture
    // coordinates and move the box by the offset as well.
    if (!FromPicture(2, X, Y)) SmClndrBoxMouseMove(Sender, Shift, X, Y);
  };
  SmClndrBox->OnMouseUp = [this](TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                                 int Y) {
    if (!FromPicture(3, X, Y)) SmClndrBoxMouseUp(Sender, Button, Shift, X, Y);
  };
}

// The point is stored in box coordinates, the ones the box will report for the same event: with
// the picture at (4, 16), its point (10, 20) becomes (14, 36).
void TPopCalendar::NotePictureEvent(int kind, int x, int y) {
  lastPictureEvent_ = {kind, x + SmClndr->Left(), y + SmClndr->Top()};
}

// The note is cleared whether or not it matches, so it can hold back one box event at most. A
// later real event at the same point is handled.
bool TPopCalendar::FromPicture(int kind, int x, int y) {
  const PictureEvent e = std::exchange(lastPictureEvent_, PictureEvent{});
  return e.kind == kind && e.x == x && e.y == y;
}

// Only the pointers are switched; the shared date is not copied. The calendar therefore has day,
// month and year 0 until ShowCalendarForField or a step to today sets them.
void TPopCalendar::UseOwnDate() {
  day_ = &own_.day;
  month_ = &own_.month;
  year_ = &own_.year;
  column_ = &own_.column;
  row_ = &own_.row;
  dateText_ = &own_.dateText;
}

// The background picture: the days' colour with a rule under the weekday
// labels and the two month arrows at the right.
void TPopCalendar::DrawPicture() {
  SmClndr->Bitmap()->SetSize(kPictureWidth, kPictureHeight);
  TCanvas* c = SmClndr->Canvas();
  c->Brush()->SetColor(kDayBackground);
  c->FillRect({0, 0, kPictureWidth, kPictureHeight});
  c->Pen()->SetColor(platform::clTeal);
  c->Pen()->SetWidth(1);
  c->MoveTo(3, 36);
  c->LineTo(190, 36);
  c->Brush()->SetColor(platform::clNavy);
  c->Pen()->SetColor(platform::clNavy);
  c->Polygon({{180, 5}, {188, 19}, {172, 19}});       // previous month: pointing up
  c->Polygon({{172, 144}, {188, 144}, {180, 158}});   // next month: pointing down
  c->Brush()->SetColor(kDayBackground);
  c->Font()->SetName("Arial");
  c->Font()->SetSize(8);
  c->Font()->SetColor(platform::clBlack);
}

// Draws with whatever pen is set, so the caller's pen colour decides whether the frame appears or
// is erased.
void TPopCalendar::DrawCellFrame(int col, int row) {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return;
  const int left = 27 * col + 3, top = 21 * row + 37, right = 27 * col + 27, bottom = 21 * row + 55;
  SmClndr->Canvas()->Polyline({{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}});
}

// The first pass erases the frame at the old cell and moves the selection, the second draws the
// frame at the new one. day_ is read before the cell changes, so after a single pass it holds the
// old cell's day while column_ and row_ already name the new cell; the second pass brings them
// into line.
void TPopCalendar::FrameCalendarDay(int x, int y, int passes) {
  int col = 0, row = 0;
  if (!CalendarCellAt(x, y, col, row) || CellDay(col, row) == 0) return;
  TCanvas* c = SmClndr->Canvas();
  c->Pen()->SetColor(kDayBackground);
  c->Pen()->SetWidth(2);
  for (int pass = 0; pass < passes; ++pass) {
    // The old cell is framed without a look at its day, so its frame is erased even when a newly
    // painted month leaves that cell empty.
    DrawCellFrame(*column_, *row_);
    *day_ = CellDay(*column_, *row_);
    *column_ = int16_t(col);
    *row_ = int16_t(row);
    c->Pen()->SetColor(PersonalConfig.DailyDetailColor);
  }
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(PersonalConfig.BackColor);
}

void TPopCalendar::ClearCalendarFrames() {
  // The points are the cells' top-left corners: i = 1, j = 1 gives (3, 35). Each call moves the
  // selection on to the next filled cell, so the selected date does not survive this loop.
  for (int i = 1; i <= kColumns; ++i)
    for (int j = 1; j <= kRows; ++j) FrameCalendarDay(27 * i - 24, 21 * j + 14, 1);
}

// Finds the cell from the day number, which brings column_ and row_ up to date after day_ was set
// directly. A day stands in one cell at most; if none holds it, nothing is drawn and the cell
// stays as it was.
void TPopCalendar::FrameSelectedDay() {
  for (int col = 0; col < kColumns; ++col)
    for (int row = 0; row < kRows; ++row)
      if (CellDay(col, row) != 0 && CellDay(col, row) == *day_) {
        const TPoint p = CellPoint(col, row);
        FrameCalendarDay(p.X, p.Y, 2);
      }
}

// The first weekday comes from the text but the number of days from month_ and year_, so the
// selection must already be in the month the text names.
void TPopCalendar::PaintCalendarMonth(std::string_view dateText) {
  Tables.CalendarPickDays.fill(0);
  TCanvas* c = SmClndr->Canvas();
  c->Brush()->SetStyle(platform::bsSolid);
  c->Brush()->SetColor(kDayBackground);

  const size_t blank = dateText.find(' ');
  const std::string_view rest = blank == std::string_view::npos ? std::string_view{} : dateText.substr(blank + 1);
  // "01 Mar 97" is titled "Mar 97". The trailing blanks paint over the end of a longer title left
  // from before.
  c->TextOut(70, 4, std::string(rest) + "   ");

  for (int col = 0; col < kColumns; ++col)
    for (int row = 0; row < kRows; ++row)
      if (col != kColumns - 1 || row != kRows - 1) c->TextOut(27 * col + 10, 21 * row + 39, "    ");

  // The month and year of the text; what it does not name, the selection
  // gives.
  int month = MonthFromAbbrev(rest.substr(0, 3));
  if (month == 0) month = *month_;
  int year2 = *year_;
  const size_t yearAt = rest.find(' ');
  if (yearAt != std::string_view::npos) {
    const std::string digits(rest.substr(yearAt + 1));
    // Anything but one or two digits after the month keeps the selection's year.
    if (!digits.empty() && digits.size() <= 2 && std::all_of(digits.begin(), digits.end(), [](char d) {
          return d >= '0' && d <= '9';
        }))
      year2 = std::atoi(digits.c_str());
  }
  // The matrix has been cleared by now, so without a valid month every cell counts as empty and
  // cannot be picked.
  if (month < 1 || month > 12) return;

  // Six rows are enough: if day 1 falls in column 6, a month of 31 days has 30 left, which fill
  // rows 1 to 4 and columns 0 and 1 of row 5.
  int col = WeekdayIndex(DayNumberOfDate(FullYear(year2), month, 1));
  int row = 0;
  const int days = DaysInMonth(*month_, *year_);
  for (int d = 1; d <= days && row < kRows; ++d) {
    c->TextOut(27 * col + 10, 21 * row + 39, std::to_string(d));
    Tables.CalendarPickDays[size_t(col * kRows + row)] = uint8_t(d);
    if (++col == kColumns) {
      col = 0;
      ++row;
    }
  }
  FrameSelectedDay();
}

std::string TPopCalendar::MonthText() const { return "01 " + MonthAbbrev(*month_) + " " + TwoDigits(*year_); }

std::string TPopCalendar::PickedDateText() const {
  return std::to_string(*day_) + " " + MonthAbbrev(*month_) + " " + TwoDigits(*year_);
}

void TPopCalendar::ShowCalendarForField(std::string_view dateText) {
  // The box is placed before the text is read, so this callback runs even when the box then stays
  // hidden.
  if (OnPlaceBox) OnPlaceBox();
  const int32_t date = ParseDate(dateText, {}, true);
  if (date == kInvalidDate || date == kNoDate) {
    SmClndrBox->Hide();
    return;
  }
  *day_ = DayOf(date);
  *month_ = MonthOf(date);
  *year_ = YearOf2(date);
  // The selection has to be set first: the painting takes the month's length from it and looks for
  // day_ to frame.
  PaintCalendarMonth(MonthText());

  TCanvas* c = SmClndr->Canvas();
  c->Brush()->SetStyle(platform::bsSolid);
  c->Brush()->SetColor(kDayBackground);
  // Tables.DayNames runs from Monday (entry 0) to Sunday (entry 6).
  const int first = PersonalConfig.WeekStartsMonday ? 0 : 6;
  for (int i = 1; i <= kColumns; ++i)
    c->TextOut(27 * i - 24, 21, Tables.DayNames[size_t((first + i - 1) % 7)].str().substr(0, 3));
  SmClndrBox->Show();
  SmClndrBox->BringToFront();
}

TPopCalendar::PickState TPopCalendar::Save() const {
  PickState s;
  s.day = *day_;
  s.month = *month_;
  s.year = *year_;
  s.column = *column_;
  s.row = *row_;
  s.dateText = *dateText_;
  return s;
}

void TPopCalendar::Restore(const PickState& s) {
  *day_ = s.day;
  *month_ = s.month;
  *year_ = s.year;
  *column_ = s.column;
  *row_ = s.row;
  *dateText_ = s.dateText;
}

TPopCalendar::StepResult TPopCalendar::StepOnce(int delta) {
  const int32_t oldMonth = *month_;
  const int32_t oldYear = *year_;
  // The codes share one parameter with the day counts, so 30, -30 and 9 can never mean that many
  // days.
  if (std::abs(delta) == kCalendarNextMonth) {
    if (delta > 0) {
      if (++*month_ > 12) {
        *month_ = 1;
        *year_ = (*year_ + 1) % 100;
      }
    } else if (--*month_ < 1) {
      *month_ = 12;
      *year_ = (*year_ + 99) % 100;
    }
    *day_ = std::min(*day_, int32_t(DaysInMonth(*month_, *year_)));
    // The selection already holds the target date, so nothing may be added to it below; only day
    // and week steps keep their delta.
    delta = 0;
  } else if (delta == kCalendarToday) {
    *day_ = DayOf(State.Today);
    *month_ = MonthOf(State.Today);
    *year_ = YearOf2(State.Today);
    delta = 0;
  }
  *dateText_ = std::to_string(*day_) + " " + MonthAbbrev(*month_) + " " + TwoDigits(*year_);
  int32_t date = ParseDate(dateText_->view(), {}, true);
  // By now a month step or a step to today has changed the selection and the date text, so the
  // caller has to restore both.
  if (date == kInvalidDate || date == kNoDate) return StepResult::kUnreadable;
  date += delta;
  *dateText_ = FormatDate(date, false, true);
  *day_ = DayOf(date);
  *month_ = MonthOf(date);
  *year_ = YearOf2(date);
  // Within the same month the day numbers stand as they are and only the frame moves; another
  // month needs the matrix and picture filled anew.
  if (*month_ == oldMonth && *year_ == oldYear) FrameSelectedDay();
  else PaintCalendarMonth(MonthText());
  return CalendarDateToField() ? StepResult::kTaken : StepResult::kRefused;
}

void TPopCalendar::StepCalendarDate(int delta) {
  // Taken before StepOnce, which changes the selection even in steps it reports as failed.
  const PickState before = Save();
  const StepResult result = StepOnce(delta);
  if (result == StepResult::kTaken) return;
  if (result == StepResult::kUnreadable) {
    Restore(before);  // the date message has been shown; nothing was painted
    return;
  }
  // The field refused the date: back to the date as it was, which the field
  // is given again, and no further tries (a field that refuses both would
  // otherwise keep the step going back and forth).
  const bool repaint = *month_ != before.month || *year_ != before.year;
  Restore(before);
  if (repaint) PaintCalendarMonth(MonthText());
  else FrameSelectedDay();
  CalendarDateToField();
}

bool TPopCalendar::CalendarDateToField() {
  if (CellDay(*column_, *row_) == 0) return true;
  // The text is built from the selection, not taken from dateText_: a click on a day changes day_
  // but leaves dateText_ at the last step.
  return OnDateToField ? OnDateToField(PickedDateText()) : true;
}

void TPopCalendar::SmClndrMouseDown(TObject*, platform::TMouseButton Button, platform::TShiftState, int X, int Y) {
  if (Button != platform::mbLeft) return;
  // The arrows are tested before the day area because the next-month arrow lies inside it.
  if (InPreviousArrow(X, Y) || InNextArrow(X, Y)) {
    if (!MonthArrows) return;
    StepCalendarDate(InPreviousArrow(X, Y) ? kCalendarPreviousMonth : kCalendarNextMonth);
  } else if (!InDayArea(X, Y)) {
    if (!AllowDrag) return;
    CalendarGrabX = int16_t(X);
    CalendarGrabY = int16_t(Y);
  } else {
    FrameCalendarDay(X, Y, 2);
  }
  // A press on the margin or on an empty cell also gets here and gives the unchanged date again.
  // After an arrow step the field has already been given the date once, so OnDateToField must cope
  // with the same text twice.
  CalendarDateToField();
}

void TPopCalendar::SmClndrBoxMouseDown(TObject*, platform::TMouseButton Button, platform::TShiftState, int X,
                                       int Y) {
  if (!AllowDrag || Button != platform::mbLeft) return;
  CalendarGrabX = int16_t(X);
  CalendarGrabY = int16_t(Y);
}

void TPopCalendar::SmClndrBoxMouseMove(TObject*, platform::TShiftState, int X, int Y) {
  if (!AllowDrag || CalendarGrabX == -1) return;
  // X and Y are relative to a control that moves along with the box, so the grab point stays valid
  // without an update: grabbed at 10 and moved to 15, the box shifts by 5 and the mouse is over 10
  // again.
  SmClndrBox->SetBounds(SmClndrBox->Left() + X - CalendarGrabX, SmClndrBox->Top() + Y - CalendarGrabY,
                        SmClndrBox->Width(), SmClndrBox->Height());
}

// The release of any button ends the drag, and -1 in CalendarGrabX is what stops further moves
// from shifting the box.
void TPopCalendar::SmClndrBoxMouseUp(TObject*, platform::TMouseButton, platform::TShiftState, int, int) {
  CalendarGrabX = -1;
  CalendarGrabY = -1;
}

}  // namespace calvenor
