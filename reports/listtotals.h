#pragma once
// The totals of a listing run. While the listing takes the matched events
// one by one, these routines add each event's hours and amounts to:
//
//   Tables.ListingTotals   40 grand totals of a listing pass (entry k at
//                          index k - 1)
//   PersonTotals           per-person scratch rows of this run, five
//                          columns each: rows 1-50 the employee slots,
//                          kNoPersonRow the events without a person,
//                          kAllPersonsRow every event. The block belongs to
//                          the run; the configured employee rates
//                          (MainConfig.EmployeeRates) are never touched, so
//                          a bill priced after a listing, and a later write
//                          of the configuration, see the real rates.
//   EmployeeTotals         the per-employee columns of the person totals
//                          report (type 16)
//   Tables.CategoryAmountTotals, Tables.CategoryHourTotals
//                          one total per record of the category file
//
// "Entry k" is event type name k of Tables.EventTypeNames counted from 0: an
// event is of entry k when its type letter is the first letter of that name.
// Money sits in entries 8, 9, 10, 11, 13 and 16. Every total is a six-byte
// real, as in the data files. The line formatters cut every value to its
// column, so an over-wide amount loses characters and never shifts the
// columns after it.

#include <array>
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "reports/cattable.h"

namespace calvenor {

inline constexpr int kPersonRows = 52;
inline constexpr int kNoPersonRow = 51;
inline constexpr int kAllPersonsRow = 52;

struct TPersonTotals {
  std::array<std::array<Real48, 5>, kPersonRows> Rows;
  // Column c (1..5) of row r (1..kPersonRows).
  Real48& At(int r, int c) { return Rows[size_t(r - 1)][size_t(c - 1)]; }
  double Get(int r, int c) const { return Rows[size_t(r - 1)][size_t(c - 1)]; }
};

// Columns A..G of the person totals report, one value per employee slot.
struct TEmployeeTotals {
  std::array<std::array<Real48, 50>, 7> Columns;
  // Column letter 'A'..'G', employee slot 1..50.
  Real48& At(char col, int p) { return Columns[size_t(col - 'A')][size_t(p - 1)]; }
  double Get(char col, int p) const { return Columns[size_t(col - 'A')][size_t(p - 1)]; }
};

extern TPersonTotals PersonTotals;
extern TEmployeeTotals EmployeeTotals;
// The hours of the event line last built (the line builder sets it).
extern Real48 LineHours;
// The card list's template asks for totals per category (its run sets it).
extern bool CategorySubtotals;

// Clears the grand totals, the person rows, the employee columns and both
// category arrays: the start of a listing run or pass.
void ClearRunTotals();

// Entry k of the listing totals (1..40).
double ListingTotal(int k);

// The event is of entry k (0..16).
bool IsOfEntry(const TEventRecord& rec, int k);

// Adds one listed event to the grand totals (log mode outside the ledger
// view): hours, signed amounts and the bookkeeping detail by bill mark. The
// rate of a time entry without a rate of its own is the responsible
// employee's first configured rate.
void AddListingTotals(const TEventRecord& rec);

// Adds one matched event to the person rows (log mode): to the row of every
// employee slot listed in it that the user may see, to kNoPersonRow when it
// lists nobody, and to kAllPersonsRow always. Nothing with "/NR".
void PersonHourTotals(const TEventRecord& rec);

// The person totals report: the event counts for its first person's slot
// (EmployeeTotals) and for the responsible employee's slot (person rows).
void AddPersonAmounts(const TEventRecord& rec);

// The category statement: the event's amount (and hours) for its category,
// income and expense with their signs; an event whose category is not among
// the first 200 records counts as uncategorised.
void CategoryTotals(const TEventRecord& rec, const TCategoryTable& table);

// Line n (1..28) of the extra totals block; empty when the group is switched
// off or n names no line.
std::string ListLineFormat(int n);
// Six (t = 1, from EmployeeTotals) or five (t = 2, from the person rows)
// right-aligned values of employee slot p.
std::string PersonTotalsLine(int p, int t);
// The grand totals under the columns of the first and second person table.
std::string ListingTotalsLine();
std::string ListingTotalsLine2();
// The summary line of the weekly time sheet (report type 17), its columns
// wider for the printer.
std::string ListingSummaryLines(bool toPrinter);

}  // namespace calvenor
