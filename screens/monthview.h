#pragma once
// The month view painted on a canvas: the header strip with the month's
// title, the weekday names, the day cells with their numbers, the neighbour
// months' numbers greyed, and in the full-month state each cell's lines as
// the month map holds them (sorted, coloured, completed lines struck out, a
// check mark on zipped ones and the "more" arrow on a full cell's last line).
// Where the lines come from is decided by screens/monthgrid.h.

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/graphics.h"
#include "screens/monthgrid.h"

namespace calvenor {

struct TMonthViewSize {
  int CellWidth = 90;   // design units: 90 in the full-month state, 40 split
  int CellHeight = 58;  // 58, or 44 with the phone list
};

// The cell size of a screen state.
TMonthViewSize MonthViewSize(int screenState);

// Paints the month whose first day is `firstDay` (the map's lines must be
// placed already for the full-month state).
void PaintMonthView(platform::TCanvas& canvas, int32_t firstDay, const TMonthViewSize& size);

// The month of `shownDay` on the canvas: in the full-month state the lines of
// the schedule (or of the log in log mode) are placed into the month map
// first, through one open set for the whole month. A missing set shows an
// empty month; a failed read is returned (and the cells show what was read).
platform::IoStatus PaintMonthOf(platform::TCanvas& canvas, int32_t shownDay);

// The view filter as the title's second line and the day title show it
// (empty when the view is not narrowed).
std::string ViewFilterText();

// The marks of the month painted last (its cells' strips, bars, pictures).
const TMonthMarks& ShownMonthMarks();

// The selected day's pictures drawn large in the header of the split states
// (three, or six across a wide header).
void PaintDayHeaderPictures(platform::TCanvas& canvas, int32_t day, bool wideHeader, int deskWidth);

// The grid cell (column x 6 + row) that shows `day` in its month's grid.
int GridCellOfDay(int32_t day);

// The cells of `days` (days of one month) painted again on the month's
// picture, each cleared first; with `placeAgain` (their events changed) the
// full-month state places their lines into the month map again from the
// files first, through one open set. The status of the reads is returned.
platform::IoStatus RepaintDayCells(platform::TCanvas& canvas, const std::vector<int32_t>& days, bool placeAgain);

}  // namespace calvenor
