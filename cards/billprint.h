#pragma once
// Bills and invoices of project cards: the bill format of the card is run as
// a document (its "|TRANS=" lines list the card's entries of the billed
// period through the billing walk), the document goes to the screen list,
// the printer or the report output file, and a bill or invoice that is not a
// draft is posted into the card's history.
//
// A card keeps its last 12 bills (BillPeriodEnds, BillDates, BillBalances,
// BillUnpaid) and its last 12 invoices (InvoicePeriodEnds, InvoiceDates,
// InvoiceNumbers, InvoiceSequence), entry 0 the newest. The billing period of
// a new bill starts the day after the last bill's period end (the day the
// card was opened for its first bill) and ends on the bill-through date,
// else today. A bill made again for a period that was billed already (the
// same card billed twice on one day, a run started again after it was
// stopped) replaces that history entry instead of adding one; a reprint of
// an earlier bill rewrites that bill's entry and drops the newer ones when
// its balance or period end changed.
//
// Invoice numbers: a new invoice draws the next number of the office
// (TMainConfig.LastInvoiceNumber) under the configuration's lock before
// the invoice is printed: read the counter, take the next number, write it
// back. The counter only ever rises, so no two stations print the same
// number; an invoice printed again keeps the number it was given.
//
// Locks: "LOG" (the walk marks and posts entries in the months' logs) and
// "PROJ" (the card) are held from the start of a card's bill to the end of
// its posting, so no change another station makes to the card in between is
// lost.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/docrun.h"
#include "core/cards.h"

namespace calvenor {

inline constexpr int kDraftBill = 1;    // printed from BILFMT0/INVFMT0, nothing posted
inline constexpr int kNewBill = 2;      // the next bill of the card
inline constexpr int kReprintBill = 3;  // an earlier bill printed (and posted) again

struct TBillRequest {
  int ReportType = 0;      // crBills or crInvoices
  int Mode = kNewBill;     // kDraftBill, kNewBill or kReprintBill
  int PeriodIndex = 0;     // a reprint: the earlier bill chosen, 1 (the newest) .. 10
  int32_t BillThrough = 0; // last day billed; 0 = today
  int32_t StatementDate = 0;
  std::string CardId;      // the card the request names (it is told why it is not billed)
  int Destination = 1;     // 1 the screen list, 2 the printer, 3 the report output file
  std::array<uint8_t, 4> ItemSortKeys{1, 0, 0, 0};  // date, employee, type, category
};

enum class TBillStatus {
  kPrinted,     // made (and posted unless a draft)
  kSkipped,     // nothing to bill for the card (an empty period, no earlier bill)
  kRefused,     // the request cannot be run (a reprint without a chosen bill)
  kNoFormat,    // the card's bill format file is missing
  kBusy,        // a lock or the invoice counter could not be had
  kFailed,      // a file of the bill could not be read or written (told):
                // nothing shown, the card's history not posted
};

struct TBillOutcome {
  TBillStatus Status = TBillStatus::kSkipped;
  bool Posted = false;
  int HistoryIndex = 0;        // the history entry the bill concerned
  int32_t PeriodStart = 0;
  int32_t PeriodEnd = 0;
  int32_t InvoiceNumber = 0;
  int32_t InvoiceSequence = 0;
  double NewBalance = 0;       // the balance of the bill
  // The bill's figures: fees, costs, payments, adjustments, tax, fee hours.
  double Fees = 0, Costs = 0, Payments = 0, Adjustments = 0, Tax = 0, Hours = 0;
  std::vector<std::string> Lines;  // the document, for the screen list
};

// Makes the bill or invoice of card `cardNum` of the project cards and posts
// it (not a draft). The card is read here, under the locks. The document's
// lines are handed back for the screen list; on the printer or in the report
// output file they are printed here.
TBillOutcome RunCardBill(int32_t cardNum, const TBillRequest& request);

// Forgets what failed bills left for the card's next bill: invoice numbers
// drawn, changes of balances (tests).
void ForgetUnfinishedBills();

// Master summary bills. The cards of a run that share a master id form a
// group (the saved list is ordered by master id); each card's bill made in
// the run is recorded in the group's summary (DocRun.MasterSummary). When
// the group ends, a group of two cards or more gets a summary bill: the
// master card's bill format BILFMT99.DAB run on the master card, whose
// "|TRANS=" lines list the members (the codes of the per-employee lines:
// "~r" card id, "~s" case name, "~t" fees, "~u" costs, "~v" payments,
// "~w" adjustments, "~x" fee hours, "~y" tax, "~z" new balance) and whose
// totals are the members' sums ("~8" the sum of their new balances). A
// summary is printed or filed, never shown on the screen, takes no invoice
// number and posts nothing.
//
// Records a card's bill in the summary; false, after telling the user, when
// the summary holds 50 members already (the card is not recorded).
bool AddMasterMember(TMasterSummary& summary, const TCardRecord& card, const TBillOutcome& bill);
// Prints the summary bill of the group (printer or file requests only) and
// empties the summary.
TBillOutcome PrintMasterBill(TMasterSummary& summary, const TBillRequest& request);

// The path of the bill format a request runs for a card, in the data
// directory: BILFMT0/INVFMT0.DAB for drafts, else BILFMT<n>/INVFMT<n>.DAB
// with the card's format number; empty when the number makes no plain file
// name.
std::string BillFormatPath(const TBillRequest& request, std::string_view formatNumber);

// Slot `s` (from 0) of the run's totals in the listing totals: the bill's
// fees, costs, payments, adjustments ... as the walk of its entries summed them.
double BillTotalSlot(int s);

}  // namespace calvenor
