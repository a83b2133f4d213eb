#pragma once
// The small month calendars beside the month grid (the month before and the
// month after the selected day, and in the compact window the selected
// day's own month), the hint strip that explains the day cells' time bars,
// and the day-of-year number written into a day cell.
//
// Placement and the day matrix are plain routines over values; the painters
// draw on the canvas they are given.
//
// Months before January 1985 and after December 2070 lie outside the years
// the program keeps; a neighbour calendar of such a month is hidden.

#include <array>
#include <cstdint>
#include <string>

#include "platform/graphics.h"
#include "screens/layout.h"

namespace calvenor {

struct TPersonalConfig;

enum class TSmallCal : uint8_t { kThis, kLast, kNext };

struct TSmallCalendar {
  TBounds Bounds;
  bool Visible = false;
  int Month = 0;  // 1..12
  int Year = 0;   // four digits
  // The day of month in column c (0..6), row r (0..5) at c * 6 + r; 0 empty.
  std::array<uint8_t, 42> Days{};
  int DayAt(int column, int row) const { return Days[size_t(column * 6 + row)]; }
};

// The zone of the side calendars per screen state.
struct TSmallCalZone {
  int Left = 31, Top = 28;
  double VScale = 1.0;
};
TSmallCalZone SmallCalendarZone(int screenState);

// The month the calendar shows for the selected day, its bounds and its day
// matrix. `listTop` is the day list's top (the compact layout).
TSmallCalendar LayoutSmallCalendar(TSmallCal which, int32_t selectedDay, int listTop);

// The mode colour: the log colour in the ledger, the schedule colour in the
// log, else the text colour.
platform::TColor ModeColor();
// The shaded button colour of the settings `pc`: the button colour 60%
// towards white, or the background when the button colour is a system colour.
platform::TColor ShadedButtonColor(const TPersonalConfig& pc);

// Paints the calendar on `canvas` (its own image, origin at its top left).
// `selectedDay` is marked in the accent colour in compact mode.
void PaintSmallCalendar(platform::TCanvas& canvas, const TSmallCalendar& cal, int32_t selectedDay);

// Fills the area behind the side calendars in the split states.
void FrameSmallCalendars(platform::TCanvas& canvas);

// The hint strip: the legend of the time bars (texts 220-224) in the split
// states, outside the ledger, when the side calendars are not fixed.
// `cellHeight` is the grid's row height in design units. Returns false when
// nothing is drawn.
bool DrawHintStrip(platform::TCanvas& canvas, int cellHeight, bool printing);

// The day-of-year number of `day` ("1" for 1 January), and where cell
// (column, row) shows it; false when no number is written (log mode, or a
// picture in the cell while pictures are in the squares or in the full-month
// state).
std::string DayOfYearText(int32_t day);
bool PaintDayMarker(platform::TCanvas& canvas, int32_t day, int column, int row, int cellWidth,
                    int cellHeight, bool cellHasPicture);

}  // namespace calvenor
