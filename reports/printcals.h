#pragma once
// The printed calendars: the week page (seven days in six boxes, the last
// box shared by two days), the month page (a 7 x 6 grid) and the six-week
// page (the same grid, one week row per call). The listing builder has
// written one spool file per day (<MMM><day><initials>.RPT); these routines
// copy each day's spooled lines into its box, with their colour, bold and
// strike-out, the check mark, the picture, a down arrow on the last line a
// box shows when the day holds more, and the holiday symbols at the top of
// the box. PrintEventList has drawn the page's frame and grid before (it
// sets the print area's height). Each day's spool file is read once per
// call.

#include <cstdint>
#include <string>
#include <vector>

namespace calvenor {

// One spool record as the calendar printers read it.
struct TSpoolCell {
  std::string Text;     // the text, cut and without trailing blanks
  std::string Picture;  // picture name (trimmed), empty for none
  int32_t Color = 0;    // the text colour (white becomes black)
  uint8_t Style = 0;    // bit 0 bold, bit 1 struck out, bit 2 check mark
};
// Record `record` of a day file; `cut` is the length a record longer than
// 216 characters is cut to (81 on a week page, 216 on month pages).
TSpoolCell ParseSpoolCell(const std::string& record, size_t cut);

// The week of Listing.ListFromDate .. ListToDate on a week page.
void PrintWeekCalendar();
// The days Listing.ListFromDate .. ListToDate: a whole month ('M') from
// row 1, or one week row of a six-week page ('W') in row
// PrintState.WeekRowOnPage.
void PrintMonthCalendar(char layout);

}  // namespace calvenor
