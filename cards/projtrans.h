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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "core/cards.h"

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
// station has changed the log. None when the log is missing; nullopt when
// it cannot be read (told).
std::optional<std::vector<int32_t>> ProjectRecordsOfDay(const std::string& daf, int32_t day, const std::string& project);

// A read or write of the card's bill failed (told): the walk ends, lists
// and writes nothing more, and the bill is not posted (DocRun.BillFailed).
void FailBill();

// An automatic charge (a retainer, interest or uplift entry) that a bill
// writes in a log: record N of the log Daf, the charge as it stands (not
// deleted), its amount with its tax, and whether the card's balance carries
// it before the write. The card carries a charge exactly while the log
// holds it standing.
struct TChargeStep {
  std::string Daf;
  int32_t N = 0;
  TEventRecord Charge;
  double Amount = 0;
  bool CardCarries = false;
};

// Whether `found` is a standing automatic charge of the same card, day,
// type and text as `charge` (the charge a bill made again posts anew).
bool SameStandingCharge(const TEventRecord& found, const TEventRecord& charge);
// The record of the charge of `step` standing, or taken back (deleted, its
// amount 0).
TEventRecord ChargeRecord(const TChargeStep& step, bool standing);
// Writes the charge of `step` standing, or taken back; false when the write
// failed (told).
bool WriteCharge(const TChargeStep& step, bool standing, std::string_view tag);

// Changes the balance of the walk's card (Cards.CurrentCardNum) by `delta`
// for the charges of `steps` just written: the card is read again, changed
// and written; Records.CardRec keeps the balance written. When the card
// cannot be read or written (told) the bill fails and the charges are put
// back as the card carries them (PutChargesBack). False when the change
// was not made.
bool ChangeWalkCardBalance(double delta, std::string_view readTag, std::string_view writeTag,
                           const std::vector<TChargeStep>& steps);
// Puts the charges of `steps` back as the card carries them (standing or
// taken back). A charge that cannot be written, or whose write failed with
// an outcome not known, is in doubt (NoteChargeInDoubt).
void PutChargesBack(const std::vector<TChargeStep>& steps);
// Keeps a charge whose record may or may not hold what was written (the
// drive went away during the write) for the card's next bill, which looks
// at it first (SettleChargesInDoubt).
void NoteChargeInDoubt(const TChargeStep& step);
// Settles the charges in doubt of card n, read into `card` (under the lock
// "PROJ"): a charge found standing that the card does not carry is taken
// back, and one found gone that the card carries is taken off the card's
// balance (the card is written, and `card` takes it). False when a record
// or the card could not be read or written (told): the doubt stays.
bool SettleChargesInDoubt(int32_t n, TCardRecord& card, std::string_view tag);
// Forgets the charges in doubt (tests).
void ForgetChargesInDoubt();

// Forgets the months' maps (the next walk reads the logs' index and key
// files again).
void ForgetTransactionMaps();
// How many times a month's index has been read since the last forget.
int TransactionIndexReads();

}  // namespace calvenor
