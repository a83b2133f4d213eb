#pragma once
// The transaction listing of a card: what the template commands "|TRANS=",
// "|IF-TRA", "|IF-INT" and "|IF-UPL" list of the card being merged
// (Records.CardRec, card number Cards.CurrentCardNum).
//
// The walk goes day by day over the billed period (DocRun.BillPeriodBegin
// to DocRun.BillPeriodEnd) through the monthly logs, takes the entries of
// the card of the types the command named, and for each one adds a line to
// the document's list (DocRun.List) and its amounts to the bill totals
// (Tables.ListingTotals, slots counted from 0). In a bill or invoice run
// (not a pre-invoice, not a test) it also
//   - marks every listed entry of the card billed (an invoice run gives it
//     the invoice number instead);
//   - takes back the automatic retainer charges of the period (deleted, their
//     amount and tax taken off the card's balance) and posts a new charge on
//     the last day of each month of the period that is due one: running the
//     same bill again leaves one charge a month and the same balance.
//
// A user report run for the Hunt dialog (report type 99) walks the schedule
// (or, in log mode, the months' logs) with the Hunt criteria instead: every
// entry of the day that the criteria pass, whatever its card, the days an
// entry spans and, in the schedule, the occurrences of recurring events; it
// marks and posts nothing. Before a day's first line come the lines of the
// user's NEWDAY block, formatted for that entry.
//
// A list line is the sort key of the list (columns 1-38: the command's line
// number base, the sort part by the item sort order, the first 5 characters
// of the entry's project, the entry's line counter, the line's kind) and the
// text built from the command's line layout (from column 39).
//
// The walk keeps for each month's log it has read which records of each
// project start on which day (from the log's index and key files), so a bill
// run over many cards reads each month's index once; the map is read again
// when another station has changed the log since.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"

namespace calvenor {

// The walk of the current command (FormEntries.ProjectTransactions).
void ListProjectTransactions();

// Builds and adds the lines of one entry (Records.EventRec, record number
// r) or of the current category, employee or posting line, and adds its
// amounts to the totals.
void EmitTransactionLine(int32_t r);

// The line layout `layout` expanded for `entry` (the codes of the line
// layouts), at most 254 characters. Description pieces are taken from the
// pending description of the walk.
std::string FormatTransactionLine(std::string_view layout, const TEventRecord& entry);

// The entry's duration in hours: end time less begin time, hours and
// minutes / 60; 0 for an entry that ends on a later day.
double EntryHours(const TEventRecord& entry);

// One line per category whose totals are not 0, in place of the entries.
void CategorySubtotalLines();

// The state of one walk that the formatter and the tests read.
struct TTransactionWalk {
  int32_t ListDate = 0;            // the day being walked
  int16_t LastPeriodEnd = 0;       // end of the bill period the bill concerns (retainer interval)
  bool RetainerCharged = false;    // a retainer charge was posted in this month
  int EntryLineCounter = 10;       // 10 at the start of every day, +1 a line, wraps at 256
  double EntryAmount = 0;          // the entry's amount
  bool SuppressLine = false;
  bool CategorySubtotalMode = false;
  int CategoryLineIndex = 0;       // 1..200 on a category subtotal line
  bool TaxShown = false;           // the layout shows the tax ("~l")
  int LineBreakCount = 0;
  bool PeopleBeforeDescription = false;
  int NoteLineIndex = 1;           // next description line (1..16)
  std::string PendingDescription;  // description text not yet put out
  bool NewDayPending = false;      // a user report's NEWDAY lines are still due for the day
  int OutputLineCount = 0;         // lines added to the list in this document
  bool Ended = false;              // the walk was ended (too many lines)
};
extern TTransactionWalk TransactionWalk;

// The records of `project` that start on `day` in the log at `daf` (in
// record order), from the month's map: read once, again only when another
// station has changed the log. None when the log is missing.
std::vector<int32_t> ProjectRecordsOfDay(const std::string& daf, int32_t day, const std::string& project);

// Forgets the months' maps (the next walk reads the logs' index and key
// files again).
void ForgetTransactionMaps();
// How many times a month's index has been read since the last forget.
int TransactionIndexReads();

}  // namespace calvenor
