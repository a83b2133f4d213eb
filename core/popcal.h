#pragma once
// The pop-up month calendar: a small month shown beside the date fields of a
// dialog. The user steps the picked date with keys (a day, a week, a month,
// today) or clicks a day, and the date goes at once into the focused date
// field. Each dialog that offers it owns one TPopCalendar, which carries the
// yellow group box SmClndrBox with the calendar picture SmClndr, and tells
// it how the dialog differs: where the box opens, what a picked date does to
// the dialog's fields, whether the box can be dragged.
//
// The picture (pixels of SmClndr, 192 x 163): 7 columns x 6 rows of day
// cells. Cell (col, row) shows its day at (27 col + 10, 21 row + 39) inside
// the frame from (27 col + 3, 21 row + 37) to (27 col + 27, 21 row + 55).
// The title stands at (70, 4), the weekday labels at (27 i - 24, 21) for
// i = 1..7. The previous-month arrow is 170 < x < 190, 3 <= y <= 21, the
// next-month arrow 170 < x < 190, 142 <= y <= 160, the days lie in
// 2 <= x <= 190, 39 <= y <= 161. The last cell (column 6, row 5) lies under
// the next-month arrow and is never used: no month needs it.
//
// The selection frame is 2 pixels wide in the user's
// TPersonalConfig.DailyDetailColor and is erased by drawing it in aqua, the
// colour the days are painted on.
//
// A date text here is the day, a blank, the month abbreviation, a blank and
// the two-digit year ("5 Mar 97"); the month painted is named by its first
// day ("01 Mar 97").

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "platform/controls.h"
#include "platform/image.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Shared state of the calendar. The day of month shown in each cell is
// Tables.CalendarPickDays (index col x 6 + row, 0 = empty cell); the date
// text being stepped is Records.WorkstationInfo.PickDateText.

extern int32_t CalendarPickDay;     // the selected day of month
extern int32_t CalendarPickMonth;   // month shown, 1-12
extern int32_t CalendarPickYear;    // two-digit year shown, 0-99
extern int16_t CalendarPickColumn;  // the selected cell
extern int16_t CalendarPickRow;
extern int16_t CalendarGrabX;       // grab point while the box is dragged; -1 = not dragging
extern int16_t CalendarGrabY;

// Step codes of StepCalendarDate besides a number of days (+1, -1, +7, -7).
inline constexpr int kCalendarNextMonth = 30;
inline constexpr int kCalendarPreviousMonth = -30;
inline constexpr int kCalendarToday = 9;

// The step a key asks for in a date field that is not being typed into:
// Right +1, Left -1, Down +7, Up -7, Page Down the next month, Page Up the
// previous month, Home today; 0 for any other key.
int CalendarStepForKey(uint16_t key);

// The cell (col 0-6, row 0-5) under a point of the picture; false when the
// point lies outside every cell.
bool CalendarCellAt(int x, int y, int& col, int& row);

// ---------------------------------------------------------------------------
// The calendar component

class TPopCalendar : public platform::TComponent {
 public:
  // The box is placed on `parent` (the owning dialog, or a panel of it),
  // hidden, at (0, 0) until the owner places it.
  explicit TPopCalendar(platform::TWinControl* parent);

  platform::TGroupBox* SmClndrBox;  // yellow, 201 x 185, captioned "Date"
  platform::TImage* SmClndr;        // the calendar picture at (4, 16), 192 x 163

  // --- How the owning dialog differs

  // Places the box when it opens; unset, the box stays where it is.
  std::function<void()> OnPlaceBox;
  // Writes a picked date text into the focused date field of the dialog and
  // does the dialog's follow-up work; false when the field refuses the date.
  // Unset, every date is taken.
  std::function<bool(const std::string& dateText)> OnDateToField;
  // The box can be dragged by its margin (not in the plan window).
  bool AllowDrag = true;
  // The month arrows step the month (the plan window ignores them).
  bool MonthArrows = true;
  // Keeps its own date, date text and selected cell instead of the shared
  // ones (the plan window); the day matrix stays shared.
  void UseOwnDate();

  // --- The picked date

  int32_t PickDay() const { return *day_; }
  int32_t PickMonth() const { return *month_; }
  int32_t PickYear() const { return *year_; }  // two digits
  int PickColumn() const { return *column_; }
  int PickRow() const { return *row_; }
  // The date text being stepped.
  std::string PickDateText() const { return dateText_->str(); }
  // The selected date as a date text: "5 Mar 97".
  std::string PickedDateText() const;

  // --- The routines the owning dialog calls

  // Moves the selection to the cell under (x, y) of the picture; nothing
  // happens on an empty cell or outside the cells. With two passes the old
  // frame is erased and the new one drawn; with one the old frame is only
  // erased and the selection moves.
  void FrameCalendarDay(int x, int y, int passes);
  // Erases the frames of every cell.
  void ClearCalendarFrames();
  // Paints the month named by `dateText` ("01 Mar 97"): title, days from the
  // first day's weekday (counted from the user's first day of the week) and
  // the frame of the selected day.
  void PaintCalendarMonth(std::string_view dateText);
  // Moves the selected date: +1 / -1 a day, +7 / -7 a week,
  // kCalendarNextMonth / kCalendarPreviousMonth a month (keeping the day
  // where the new month has it, else its last day), kCalendarToday today.
  // The new date goes into the focused field at once; when the field
  // refuses it, the calendar goes back to the date it had, which the field
  // is given again, and the step ends there. A step to a date the date texts
  // cannot name (the date message is shown) leaves the date as it was.
  void StepCalendarDate(int delta);
  // Opens the calendar on the date of the focused field's text: places the
  // box, paints the month with the weekday labels and shows the box. A text
  // that is no date (after the date message) or an empty one leaves the box
  // hidden.
  void ShowCalendarForField(std::string_view dateText);
  // Gives the selected date to the focused field (OnDateToField); true when
  // it was taken, and when the selected cell is empty (nothing to give).
  bool CalendarDateToField();

  // --- Mouse handlers (bound to the picture and the box)

  // Left button: an arrow steps the month, the margin starts a drag, a day
  // is selected; then the date goes to the field.
  void SmClndrMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                        int X, int Y);
  void SmClndrBoxMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                           int X, int Y);
  void SmClndrBoxMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void SmClndrBoxMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                         int X, int Y);

 private:
  struct PickState {
    int32_t day = 0, month = 0, year = 0;
    int16_t column = 0, row = 0;
    ShortString<15> dateText;
  };
  PickState Save() const;
  void Restore(const PickState& s);
  enum class StepResult { kTaken, kRefused, kUnreadable };
  // One step: the field took the new date, refused it, or the date could not
  // be read.
  StepResult StepOnce(int delta);
  void DrawPicture();
  void DrawCellFrame(int col, int row);
  void FrameSelectedDay();
  std::string MonthText() const;  // "01 Mar 97" of the month selected

  // The mouse event the picture handled last (1 down, 2 move, 3 up) at its
  // place in the box: the same event reaching the box is passed over.
  struct PictureEvent {
    int kind = 0, x = 0, y = 0;
  };
  void NotePictureEvent(int kind, int x, int y);
  bool FromPicture(int kind, int x, int y);
  PictureEvent lastPictureEvent_;

  int32_t* day_;
  int32_t* month_;
  int32_t* year_;
  int16_t* column_;
  int16_t* row_;
  ShortString<15>* dateText_;
  PickState own_;
};

}  // namespace calvenor
