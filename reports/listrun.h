#pragma once
// A report run: everything the listing window does when it is shown, from
// the criteria in HuntParams to the lines left in its list, the lines
// written to the report file or the pages printed. The run prepares the
// shared values of the listing (period, page lines, line height, layout),
// widens the period to whole weeks or months where a layout needs it, and
// runs the body of the report type once, once per project card or once per
// employee (HuntParams.HuntMethod).
//
// The printed calendar and grid layouts (week pages, month and six-week
// grids, the year calendar, the staff grids, the column pages, one column
// per person and the category statement) are drawn by the printed-report
// entry (FormEntries.PrintedReport), once per pass, with the run's list in
// ReportRunTarget; the listings, the plain listings, the weekly sheet, the
// ruled form and the exports are built here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "reports/listlines.h"

namespace calvenor {

// The state of the run that the listing window reads.
struct TListRunState {
  bool ListReady = false;          // the run is over
  bool ListCompact = false;        // the compact layout
  int32_t RunFromDate = 0;         // the whole (widened) period of the run
  int32_t RunToDate = 0;
  bool SavedLogMode = false;       // the log mode the run found
  std::string PickedPeopleText;    // HuntParams.Employees as the run found them
  int32_t CardCount = 0;           // records of the card file (record 0 is no card)
  char StaffSlotChar = 22;         // the staff grid's mark of a busy quarter hour
  bool CategoryOrderWarning = false;  // the category statement found income and expense categories mixed
  int PrintFontSize = 12;
  int Passes = 0;                  // passes the run made (by method)
  bool PrintedLayoutMissing = false;  // the printed layout of the type is not in this program (said once)
  // One column per person (report type 11): the employee slots of the
  // columns in the order the employee text names them (at most 15), and
  // the columns of the page being printed (at most six a page; further
  // persons go on further pages).
  std::vector<int> ColumnPersons;
  int PageFirstColumn = 0;  // index into ColumnPersons
  int PageColumns = 0;
};
extern TListRunState ListRun;

// The list of the run in progress (for the printed-report entry).
extern TListTarget* ReportRunTarget;

// The period of the report type: for types 2, 4 and 17 whole weeks (type 2
// only while the week pages wrap their memos, "/WM"; type 4 in six-week
// pages, from the Sunday on or before the begin date when weeks start on
// Sunday), for types 3 and 10 whole months; the other types keep it.
struct TRunPeriod {
  int32_t From = 0;
  int32_t To = 0;
};
TRunPeriod WidenReportPeriod(int type, int32_t from, int32_t to, bool weekStartsMonday, bool wrapListMemos);

// The employee slots a column-per-person run prints, in the order the
// text names them: each run of letters and digits (in capitals, at most
// three kept) is the initials of the last employee slot that has them. A
// run that names no employee (a group code, unknown initials) gets no
// column; at most 15 columns. `employees`: the configuration's
// EmployeeInitials.
std::vector<int> ColumnPersonsOf(std::string_view text, const std::array<ShortString<3>, 50>& employees);

// Deletes the per-day spool files of the user for the days from..to (a
// missing file is no error).
void DeleteDayReportFiles(int32_t from, int32_t to);

// Runs the report of HuntParams into the target.
void RunListingReport(TListTarget& target);

}  // namespace calvenor
