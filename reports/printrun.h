#pragma once
// One pass of a report run's printed layout (the printed-report entry of the
// run): week pages (type 2), month pages (3), six-week pages (4), month
// pages on short pages followed by the staff grid and two-column page (10),
// year calendars (5), the staff grid (6), the staff grid with the two- or
// three-column page (8, 9), the columns of one page of the column-per-person
// layout (11) and the category statement (14). It sets up the page for the
// layout, walks the weeks or months of the run's period, lets the listing
// builder spool each page's days, draws the page and deletes the spool
// files again.

#include "reports/listlines.h"

namespace calvenor {

// The page set-up of the calendar layouts (types 2, 3, 4 and 10) by the
// printer's orientation, the print size and the page length.
struct TCalendarPageSetup {
  int PrintFontSize = 4;
  int PageLines = 111;
  int LineHeight = 0;
  int CalendarCellChars = 33;
};
TCalendarPageSetup CalendarPageSetup(int type, bool landscape, int printSize, bool shortPage, bool extraLong,
                                     int pageHeight);

// The pass of HuntParams.ReportType into the run's list (ReportRunTarget).
void PrintReportLayout();

}  // namespace calvenor
