#pragma once
// The bodies a listing run builds beside its event lines, into the same
// list: the time-chart bars (report type 7), the separators between chart
// lines and between days (types 7, 0 and 1), the totals section that ends
// most listings, the account list (type 15), the two person tables (type
// 16) and the weekly numbered time sheet (type 17).
//
// Each line places itself by its key. Lines that must follow every event
// line begin with a run of one key character and a section character:
// event keys begin with a day number (digits), so a run of a letter sorts
// after them. The key character is "K", or "Z" while the listing is sorted
// by something else than the date or shows people in the day list (so that
// it still follows keys that begin with initials or names); successive
// blocks step it up. The section characters "0"-"9", "x", "y" and "A"-"Z"
// order the lines inside a section.
//
// The per-person columns come from the run's own scratch rows
// (PersonTotals): row 1-50 the employee slots, the "no person" row and the
// row of every event each have their own row, so employee slots 49 and 50
// are counted like every other slot.

#include <cstdint>
#include <string>

#include "core/calfiles.h"
#include "reports/listlines.h"

namespace calvenor {

// Report type 7: the bar of an event on its first day (made once per record
// and text, however often the run meets it).
void AddTimeChartLine(TListTarget& screen, const TEventRecord& rec, int32_t recNum);

// After the day loop: a separator after every fourth chart line (type 7)
// and the day separators of the listings (types 0 and 1).
void AddListSeparators(TListTarget& screen);

// After the day loop: the totals section (types 0, 1, 5, 6, 7, 12, 13, 15,
// 17), the hours column and summary of the weekly sheet, and the cut of
// every line to its columns 34-262; for type 16 the two person tables (cut
// to their columns 32-260).
void AddEndSections(TListTarget& screen);

// Report type 15: the accounts of ACCT.DAF that pass the account filter,
// with their balances and a summary; every line cut to its columns 32-260.
void AddAccountList(TListTarget& screen);

// Report type 17: the four rows of every employee slot 1-50 for the week
// Listing.ListFromDate .. +6 (begin times, end times, hours, a rule).
void AddTimeSheetRows(TListTarget& screen);
// Report type 17: an entry of the second event type that begins on the day
// scanned, in the rows of the slot of its first person.
void AddTimeSheetEntry(TListTarget& screen, const TEventRecord& rec);
// The hours from `begin` to `end` (HHMM) as the sheet counts them: an end on
// the next day counts from midnight on; a begin of 2400 counts as 0; a
// begin after the end gives 0.
double SheetHours(int begin, int end, bool endsNextDay);

// Points the run's body steps (ListingSteps) at these routines for the
// target.
void InstallListingBodies(TListTarget& screen);

}  // namespace calvenor
