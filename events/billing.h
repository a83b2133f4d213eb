#pragma once
// Money of a log entry: hours, hourly rate, amount, tax rate, tax and advance
// payment, computed from one another, from the project card linked to the
// entry (Records.CardRec), from the employee rates of the office
// configuration and from the user's billing settings.
//
// The event editor shows these values in text boxes holding numbers with two
// decimals. The routines here work on those boxes as plain values
// (EditorBoxes), so that they run without a window: the editor keeps its
// boxes and EditorBoxes in step, and the event writer uses EditorBoxes when
// it zips an item to the log without showing the editor. Every number put
// into a box is first made a 6-byte real and written with two decimals
// (FormatReal), so values carry the precision of the stored amounts; a box
// whose text is not a number reads as 0.
//
// Event types are named by their number 1..17 in Tables.EventTypeNames and
// recognised by the first character of the type box:
//   timed types    9, 12, 17   hours come from the begin and end times
//   charge types   9, 10       amount = hours x rate; the fee cap applies
//   taxable types  9, and 10 while the switch "/TD" is on

#include <cstdint>
#include <string>
#include <string_view>

#include "core/kinds.h"

namespace calvenor {

struct TCardRecord;

// ---------------------------------------------------------------------------
// The editor's boxes as plain values

struct TEditorBoxes {
  std::string EventType;     // the type box: a type name, or its letter
  std::string Project;       // the project box (card id)
  std::string People;        // the people box (Emplye)
  std::string Category;      // the category box
  std::string Description1;  // the first line of the description
  int32_t BeginDay = 0;      // the day numbers of the begin and end date boxes
  int32_t EndDay = 0;
  std::string BeginTime;     // the time boxes as typed
  std::string EndTime;
  std::string Hours;         // the hours box (the alarm box of the schedule, in log and zip mode)
  std::string Rate;
  std::string Amount;
  std::string TaxRate;       // percent
  std::string Tax;
  std::string Advance;       // advance payment drawn from the project's deposit
  bool TaxRateVisible = false;    // the tax rate box is shown
  bool ChargeBoxVisible = false;  // the Charge Client box is shown
  bool ChargeClient = true;       // Charge Client: yes (no = the no-charge button)
  char EditorBillMark = '-';      // the billing mark the item will be saved with
  char EditorColorLetter = 0;     // colour letter 'A'..'P' of the item, 0 = none
};
extern TEditorBoxes EditorBoxes;

// ---------------------------------------------------------------------------
// The editor's money state

struct TBillingState {
  double EntryRate = 0;     // the hourly rate settled for the entry
  double ShownRate = 0;     // the rate put into the rate box
  double FormulaValue = 0;  // value of the last rate formula; scratch of some routines
  bool FlatRateUsed = false;     // the card's flat rate replaced the rate
  bool ProjectLoaded = false;    // a project card was read for this entry
  int16_t CurEmployeeIndex = 0;  // employee slot 1..50 whose rates are used, 0 = none
  int16_t RateLevelInUse = 0;    // the card's rate level as last read
  bool RoundHours = false;       // hours of timed entries are rounded (set each time the editor shows)
  bool HoursTyped = false;       // the hours box is not recomputed from the times
  bool CategoryRateMode = false;   // the category charges further hours at a second rate
  bool CategoryKeepsRate = false;  // a category set the rate; the project's defaults leave it
  bool CategoryReapply = false;    // applying a category sets colour and rate again
  int DescCategoryMatch = 0;       // length of the category text at the start of the description
};
extern TBillingState Billing;

// ---------------------------------------------------------------------------
// Helpers shared with the writer and the editor

// The letter of type n (1..17): the first character of its name; 0 when the
// name is empty or n is out of range.
char EventTypeLetter(int n);
// The type box begins with the letter of type n.
bool BoxTypeIs(std::string_view boxText, int n);
// The type box holds the whole name of type n (trimmed, any case).
bool BoxTypeNameIs(std::string_view boxText, int n);

// A value as a box shows it: made a 6-byte real, two decimals.
std::string BoxMoney(double value);
// A box's value: 0 for an empty text or one that is not a number (quietly).
double BoxValue(std::string_view text);

// Decimal hours of an hhmm value: hours plus minutes / 60.
double DecimalHours(double hhmm);

// ---------------------------------------------------------------------------
// The computations

// Rounds an amount of time up to the charging increment (the card's, else
// the user's) and raises it to the minimum (the card's, else the user's).
// Callers pass only amounts above 0 with a fractional part.
double RoundBillingAmount(double x);

// Settles Billing.CurEmployeeIndex and Billing.EntryRate from the card in
// Records.CardRec and the upper-cased people text `people`: the card's
// responsible employee (else the one person of the entry) and the card's rate
// level pick an employee rate; then rate formulas, the flat rate and the
// maximum rate. A rate level outside 1..5 gives no employee rate.
void LookUpBillingRate(std::string_view people);

// Scans the card's eight misc lines for rate formulas "(<c>NAME=VALUE<c>)"
// (c the currency character): a formula whose NAME is the whole people text
// (`people`) sets Billing.EntryRate; the last one wins.
void EvaluateFormula(std::string_view people);

// After a project card was read into Records.CardRec: the responsible
// employee as the people of a new entry, the rate, the tax rate.
void LoadProjectDefaults();

// The hours box from the dates and times (work past midnight counts on).
void ComputeHours();

// Begin, end and hours boxes from the running time slip
// (Records.TimeSlipRec), then ComputeAmount.
void ShowTimeSlip();

// The amount box from hours and rate (a category's second rate for further
// hours), then the Charge Client box, the fee cap and the tax.
void ComputeAmount();

// Warns (texts 870-872) when the entry takes the card's charges past its
// maximum fee, and switches Charge Client to no.
void CheckFeeCap();

// The tax box from the amount and the tax rate.
void ComputeTax();

// The advance payment of a new entry from the amount typed: the amount, or
// the card's deposit when that is smaller (the deposit alone when no project
// is loaded), with two decimals.
std::string AdvanceFromDeposit(std::string_view typed);

// The billing mark an entry of `type` (10 disbursements, 11 payments, any
// other number the other types) takes from its project card: '-' (still to
// bill) unless the card bills it otherwise: 'X', replaced by 'R' for a
// retainer, then 'C' for a contingent percent, then 'F' for a fixed fee (the
// last that applies wins). Disbursements take a letter exactly when the card
// does not charge them; payments never; the other types when the card has
// billing terms (a retainer, a contingent percent unless the card's extra
// field holds the customer (`extraIsCustomer`, switch "/CC"), or a fixed
// fee).
char CardBillingMark(const TCardRecord& card, int type, bool extraIsCustomer);

// The Charge Client box, its default and EditorBillMark (the billing kind
// of the card's terms).
void SetChargeBox();

}  // namespace calvenor
