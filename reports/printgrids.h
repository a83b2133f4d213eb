#pragma once
// The printed layouts that are neither calendars nor plain listings:
//
//   the staff time grid (report type 6): one row per day, one character per
//     quarter hour, a mark where an event takes the time;
//   the two-column page (types 8 and 10): the listing on the left, the first
//     weeks of the staff grid on the right and ruled note lines below it;
//   the three-column page (type 9): staff grid and to-do list on the left,
//     the listing in the middle, six small month calendars and note lines on
//     the right;
//   one column per person (type 11);
//   the category statement (type 14): the categories of CATGRY.DAF with the
//     log amounts of the period, rolled up by the outline marks (">", ">>",
//     ">>>") of their descriptions, with expense and income totals.
//
// The spool files ONE, DL, TWO and <n><initials>.RPT live between the writer
// and the reader of one page; every reader here deletes its file.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reports/listlines.h"

namespace calvenor {

// The quarter-hour marks of one day (slot 1..96 at index 1..96, 0 = free).
using TDaySlots = std::array<uint8_t, 100>;

// The time window of a staff grid row: first and last slot.
struct TSlotWindow {
  int First = 1;
  int Last = 96;
};
// The window of the report type: all 96 slots with the wide layout, 04:00
// to 23:00 for type 6, 06:00 to 23:00 for types 8-11.
TSlotWindow StaffWindow(int type, bool wide);

// The printed staff grid of type 6 (the rows at dx(4), a day's date and a
// blank before the slots, four slots an hour): the x of the rule that opens
// hour column k of the window, k = 0 .. its hours (the last closes the last
// hour), for characters `charWidth` wide.
int StaffHourRuleX(int left, int charWidth, int k);
// The hours of the printed staff grid's window.
int StaffGridHours();
// The report's font size steps down from PrintFontSize until a printed row
// of the staff grid, up to the rule after its last hour, fits the page.
void FitStaffGridFont();

// The row of day d (key 1-6, date 7-12, blank, one character per slot of
// the window, blanks to 136, the key again at 137-142).
std::string StaffGridRow(int32_t day, const TDaySlots& slots, TSlotWindow window, char mark);

// The rows of the days `from` .. `to` in print order: for type 6 a separator
// row after every four day rows (with the key of the next day) and the keys
// taken off. `printed` makes the separator a dashed line.
std::vector<std::string> StaffGridRows(const std::map<int32_t, TDaySlots>& days, int32_t from, int32_t to, int type,
                                       bool wide, char mark, bool printed, int maxRows);

// The quarter hours of each day of the period that the events passing the
// criteria take (one scan of the calendar files for the whole period).
std::map<int32_t, TDaySlots> ScanStaffSlots(TListTarget& target);

// The staff grid of ListFromDate .. ListToDate: into the list (screen),
// onto the printer, into the report file, or (types 8-11) into TWO.
void PrintStaffGrid(TListTarget& target);

// ONE (mode '0') or DL (mode 'D') into its column; deletes it.
void PrintListColumn(int maxLines, char mode);
// TWO into its column; deletes it.
void PrintStaffColumn(int maxLines);
void PrintTwoColumnPage();
void PrintThreeColumnPage(TListTarget& target);

// The lines of the category statement from the category table and the
// amounts the listing summed per category (index = record number - 1).
struct TStatementResult {
  std::vector<std::string> Lines;
  bool OrderWarning = false;  // an expense category follows an income one
};
TStatementResult CategoryStatementLines();
// The statement into the list, onto the printer or into the report file.
void PrintCategoryStatement(TListTarget& target);

// The project list the event editor asked for from the listing window
// (`request`, its result's ProjectListRequest: 1 screen, 2 printer, 3 file;
// 0 shows nothing), run in the card list window as card report type 99 and
// as the job order of the item saved.
void ShowProjectListAfterEdit(int request);

// Column k (1..n) of a one-column-per-person page for employee slot `slot`.
void PrintPersonColumn(int k, int slot, int n);

}  // namespace calvenor
