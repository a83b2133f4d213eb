/*
 * Works out the money of a log entry step by step on the global EditorBoxes and Billing, so a step
 * sees whatever the earlier ones left there. LoadProjectDefaults settles the hourly rate and the
 * tax rate from the card already read into Records.CardRec. ComputeHours or ShowTimeSlip then
 * fills the hours, and ComputeAmount multiplies them and goes on to the charge box, the fee cap
 * and the tax. ShowTimeSlip calls ComputeAmount itself; after ComputeHours the caller has to do
 * so.
 */
#include "events/billing.h"

#include <cmath>

#include "core/bytes.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/categories.h"
#include "events/writer.h"

namespace calvenor {

TEditorBoxes EditorBoxes;
TBillingState Billing;

namespace {

double R48(double v) { return Real48(v).value(); }

// Keeps the sign: -1.25 gives -0.25, so a negative value never passes the "Frac(hours) > 0" tests
// below.
double Frac(double v) { return v - std::trunc(v); }

bool HasText(const std::string& s) { return !TrimStr(s).empty(); }

// Hours of a timed entry are rounded up to the charging rules when the
// entry is new, the time slip runs or the item is zipped, and it belongs to
// a project; whole hours are never rounded.
double RoundedHours(double hours) {
  const bool fresh = State.NewItem || Records.TimeSlipRec.RunStart != 0 || WriterState.ZipMode;
  if (Billing.RoundHours && hours > 0 && fresh && HasText(EditorBoxes.Project) && Frac(hours) > 0)
    return R48(RoundBillingAmount(hours));
  return hours;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

char EventTypeLetter(int n) {
  if (n < 1 || n > 17) return 0;
  const std::string_view name = EventTypeNameText(n);
  return name.empty() ? char(0) : name[0];
}

// Compares case and leading blanks exactly; a letter of 0 from an unnamed or out-of-range type
// matches no box.
bool BoxTypeIs(std::string_view boxText, int n) {
  const char letter = EventTypeLetter(n);
  return letter != 0 && !boxText.empty() && boxText.front() == letter;
}

bool BoxTypeNameIs(std::string_view boxText, int n) {
  if (n < 1 || n > 17) return false;
  const std::string name = UpperCaseStr(TrimStr(EventTypeNameText(n)));
  return !name.empty() && UpperCaseStr(TrimStr(boxText)) == name;
}

std::string BoxMoney(double value) { return FormatReal(2, R48(value)); }

double BoxValue(std::string_view text) {
  const std::string t = TrimStr(text);
  if (t.empty() || !IsNumberText(t, false)) return 0;
  return ParseReal(t);
}

double DecimalHours(double t) { return std::trunc((t + 0.0001) * 0.01) + Frac(t * 0.01) * 5.0 / 3.0; }

// ---------------------------------------------------------------------------
// Rates

double RoundBillingAmount(double x) {
  const TCardRecord& card = Records.CardRec;
  double inc = 0;
  if (card.MinCharge2.value() > 0) {
    inc = card.MinCharge2.value();
  } else if (PersonalConfig.ChargeInterval2.value() > 0) {
    inc = PersonalConfig.ChargeInterval2.value();
  }
  double v = x;
  // Subtracting 0.0001 before adding one step leaves exact multiples alone. With a step of 0.25,
  // 1.3 is 5.2 steps and becomes 6 steps = 1.5, while 1.5 is 6 steps, truncates to 5 and comes
  // back as 1.5.
  if (inc > 0) v = (std::trunc(x / inc - 0.0001) + 1) * inc;
  if (v < card.MinCharge1.value()) return card.MinCharge1.value();
  if (v < PersonalConfig.ChargeInterval1.value()) return PersonalConfig.ChargeInterval1.value();
  return v;
}

// Later sources overwrite earlier ones: employee rate, formula, flat rate, then the ceiling. When
// none applies, EntryRate keeps the value the caller put there, so it must be set beforehand.
void LookUpBillingRate(std::string_view people) {
  const TCardRecord& card = Records.CardRec;
  Billing.CurEmployeeIndex = 0;
  if (!card.RespEmployee.empty() && !State.OwnInitialsOnly) {
    for (int i = 1; i <= 50; ++i)
      if (MainConfig.EmployeeInitials[size_t(i - 1)] == card.RespEmployee) Billing.CurEmployeeIndex = int16_t(i);
  }
  // Also reached when the card names an employee whose initials match none of the 50 slots.
  if (Billing.CurEmployeeIndex == 0 && !people.empty()) {
    for (int i = 1; i <= 50; ++i)
      if (MainConfig.EmployeeInitials[size_t(i - 1)] == people) Billing.CurEmployeeIndex = int16_t(i);
  }
  // Only levels 1 to 5 name one of the employee's five rates; any other level
  // gives no employee rate rather than a value of another employee.
  const int level = card.RateLevel;
  if (Billing.CurEmployeeIndex > 0 && level >= 1 && level <= 5)
    Billing.EntryRate = MainConfig.EmployeeRates[size_t(Billing.CurEmployeeIndex - 1)][size_t(level - 1)].value();
  EvaluateFormula(people);
  if (card.FlatRate.value() > 0) {
    Billing.FlatRateUsed = true;
    Billing.EntryRate = card.FlatRate.value();
  }
  // Comes last so that it limits a rate from any source: a flat rate of 150 with a maximum of 120
  // gives 120, and FlatRateUsed stays true. A maximum of 0 means no limit.
  if (card.MaxRate.value() > 0 && card.MaxRate.value() < Billing.EntryRate) Billing.EntryRate = card.MaxRate.value();
}

void EvaluateFormula(std::string_view people) {
  const TCardRecord& card = Records.CardRec;
  const char c = State.CurrencySymbol;
  const std::string open = std::string("(") + c;
  const std::string close = std::string(1, c) + ")";
  // One line may hold several formulas; each pass cuts off the one just read, and an incomplete
  // one ends the scan of that line. With '$' as the symbol, "($ANN=120$)" gives the name ANN and
  // the value 120, so the people text "ANN" sets EntryRate to 120. Names are cut to 8 characters
  // before the comparison, and values that are not numbers or not above 0 change nothing.
  for (size_t k = 0; k < 8; ++k) {
    std::string text = (card.Misc[k].str() + card.MiscTail[k].str()).substr(0, 60);
    for (;;) {
      const size_t p1 = text.find(open);
      if (p1 == std::string::npos) break;
      const size_t eq = text.find('=', p1 + 2);
      if (eq == std::string::npos) break;
      const size_t end = text.find(close, eq + 1);
      if (end == std::string::npos) break;
      const std::string name = UpperCaseStr(text.substr(p1 + 2, eq - p1 - 2)).substr(0, 8);
      const std::string value = text.substr(eq + 1, end - eq - 1);
      Billing.FormulaValue = 0;
      if (IsNumberText(value, false)) Billing.FormulaValue = R48(ParseReal(value));
      if (Billing.FormulaValue > 0 && !people.empty() && name == people) Billing.EntryRate = Billing.FormulaValue;
      text = text.substr(end + 2);
    }
  }
  Billing.RateLevelInUse = card.RateLevel;
}

void LoadProjectDefaults() {
  const TCardRecord& card = Records.CardRec;
  TEditorBoxes& b = EditorBoxes;
  Billing.ProjectLoaded = true;
  Billing.FlatRateUsed = false;
  if (State.NewItem && !card.RespEmployee.empty() && !State.OwnInitialsOnly && !Switches.KeepOwnPeople)
    b.People = card.RespEmployee.str();
  Billing.EntryRate = 0;
  // Read after the card's employee may have replaced People, so the rate is looked up for the new
  // person.
  const std::string people = UpperCaseStr(b.People);
  // The rate already in the box is the fallback that survives when the card and the employee table
  // supply none.
  if (HasText(b.Rate)) Billing.EntryRate = BoxValue(b.Rate);
  if (HasText(b.Project) && IsCardNumber(Cards.CurrentCardNum)) LookUpBillingRate(people);
  // EntryRate is still settled when a category set the rate; just the box and ShownRate stay as
  // they are.
  if (!Billing.CategoryKeepsRate) {
    Billing.ShownRate = Billing.EntryRate;
    b.Rate = Billing.EntryRate == 0 ? std::string() : BoxMoney(Billing.EntryRate);
  }
  const double own = card.ExtraValue3.value();
  // A card without its own tax rate that is also the recent card leaves the tax rate box and the
  // tax untouched.
  if (own == 0 && card.CardId == Records.RecentIds.CardId) return;
  if (b.TaxRateVisible) {
    b.TaxRate = BoxMoney(own != 0 ? own : MainConfig.TaxRate.value());
    ComputeTax();
  }
}

// ---------------------------------------------------------------------------
// Hours, amount, tax

void ComputeHours() {
  TEditorBoxes& b = EditorBoxes;
  const bool timed = BoxTypeIs(b.EventType, etTime) || BoxTypeIs(b.EventType, etNoChargeTime) || BoxTypeIs(b.EventType, etWorkClock);
  if (Billing.HoursTyped) return;
  if (!WriterState.ZipMode && !(timed && HasText(b.BeginTime) && HasText(b.EndTime))) return;
  const int begin = ParseTime(b.BeginTime);
  double end = ParseTime(b.EndTime);
  // Times are hhmm numbers, so a day counts as 2400. From 2230 to 115 on the same date, the end
  // becomes 2515, and 25.25 - 22.5 gives 2.75 hours.
  if (b.BeginDay < b.EndDay) {
    end += 2400.0 * (b.EndDay - b.BeginDay);
  } else if (end < begin) {
    end += 2400;  // the work ran past midnight
  }
  double hours = R48(DecimalHours(end) - DecimalHours(begin));
  hours = RoundedHours(hours);
  b.Hours = BoxMoney(hours);
}

void ShowTimeSlip() {
  TEditorBoxes& b = EditorBoxes;
  const TTimeSlipRecord& slip = Records.TimeSlipRec;
  // Seconds since midnight to an hhmm number: 37860 is 10 hours and 1860 seconds, that is 31
  // minutes, so 1031.
  auto hhmm = [](int32_t s) {
    const int h = int(std::trunc((s + 0.0001) / 3600));
    const int m = int(std::trunc((s - 3600.0 * h + 0.0001) / 60));
    return h * 100 + m;
  };
  // With the suffix of the editor's other time boxes: "10:31" alone reads
  // back as the morning, so an evening slip was saved twelve hours early.
  b.BeginTime = FormatTime(hhmm(slip.StartSecs), true, false, true);
  b.EndTime = FormatTime(hhmm(slip.StopSecs), true, false, true);
  const double e = slip.ElapsedSecs;
  const double whole = std::trunc((e + 0.0001) / 3600);
  // A hundredth of an hour is 36 seconds: 5400 seconds leave 1800 after the whole hour, which is
  // 50 hundredths, so 1.50 hours.
  const double rest = (e - 3600 * std::trunc((e + 0.0001) / 3600 + 0.0001)) / 36;
  std::string hundredths = std::to_string(RoundHalfToEven(rest));
  // Without the leading zero, 3780 seconds (1 hour and 5 hundredths) would read as 1.5 instead of
  // 1.05.
  if (hundredths.size() < 2) hundredths.insert(0, 2 - hundredths.size(), '0');
  const std::string text = std::to_string(int64_t(whole)) + State.DecimalSep + hundredths;
  double hours = BoxValue(text);
  const bool fresh = State.NewItem || slip.RunStart != 0 || WriterState.ZipMode;
  if (hours > 0 && fresh && HasText(b.Project) && Frac(hours) > 0) hours = R48(RoundBillingAmount(hours));
  b.Hours = BoxMoney(hours);
  ComputeAmount();
}

void ComputeAmount() {
  TEditorBoxes& b = EditorBoxes;
  const bool charge = BoxTypeIs(b.EventType, etTime) || BoxTypeIs(b.EventType, etExpense);
  if (!WriterState.ZipMode && !(State.LogMode && charge && HasText(b.Hours))) return;
  // Without a rate or hours the amount stays as it is, and the charge box, fee cap and tax steps
  // are not run from here.
  if (!HasText(b.Rate) || !HasText(b.Hours)) return;
  const double hours = RoundedHours(BoxValue(b.Hours));
  const double rate = BoxValue(b.Rate);
  double amount = R48(hours * rate);
  // The first hour costs the rate in the box, each further one the number after "(" and the
  // currency symbol in the category's description. With "($80$)", a rate of 120 and 3 hours: 2 x
  // 80 + 120 = 280. Trailing non-digits are stripped first because BoxValue reads "80$)" as 0.
  if (Billing.CategoryRateMode) {
    const std::string desc = CategoryRec.Description.str();
    const std::string open = std::string("(") + State.CurrencySymbol;
    const size_t p = desc.find(open);
    if (p != std::string::npos) {
      std::string second = desc.substr(p + 2, 12);
      while (!second.empty() && !(second.back() >= '0' && second.back() <= '9')) second.pop_back();
      Billing.FormulaValue = BoxValue(second);
      amount = R48((hours - 1) * Billing.FormulaValue + rate);
    }
  }
  b.Amount = BoxMoney(amount);
  // Must run before CheckFeeCap: it sets ChargeClient afresh and would undo the "no" that the cap
  // puts there.
  if (!WriterState.ZipMode) SetChargeBox();
  CheckFeeCap();
  ComputeTax();
}

void CheckFeeCap() {
  const TEditorBoxes& b = EditorBoxes;
  const bool charge = BoxTypeIs(b.EventType, etTime) || BoxTypeIs(b.EventType, etExpense);
  if (!Billing.ProjectLoaded || !State.LogMode || !charge || !HasText(b.Amount)) return;
  const TCardRecord& card = Records.CardRec;
  const double total = card.ChargesToDate.value() + card.AdjustmentsToDate.value() + BoxValue(b.Amount);
  const double cap = card.MaxFee.value();
  // Reaching the cap exactly is still allowed, and a cap of 0 means none. Testing ChargeClient
  // keeps the warning from coming up again once the entry is already set to no charge.
  if (cap > 0 && total > cap && b.ChargeClient) {
    ShowDialog(GetText(870) + " " + FormatReal(2, cap) + GetText(871) + " " + FormatReal(2, total) + GetText(872), 0,
               GetText(29));
    EditorBoxes.ChargeClient = false;
  }
}

void ComputeTax() {
  TEditorBoxes& b = EditorBoxes;
  const bool taxable = BoxTypeIs(b.EventType, etTime) || (Switches.TallDescription && BoxTypeIs(b.EventType, etExpense));
  if (!WriterState.ZipMode && !(State.LogMode && taxable)) return;
  // If the amount or the tax rate is missing, the old tax text stays. Example: 200.00 at 8.25
  // percent gives 16.50.
  if (HasText(b.Amount) && b.TaxRateVisible && HasText(b.TaxRate))
    b.Tax = BoxMoney(BoxValue(b.Amount) * BoxValue(b.TaxRate) * 0.01);
}

std::string AdvanceFromDeposit(std::string_view typed) {
  const double deposit = Records.CardRec.DepositBalance.value();
  // An empty or non-numeric text counts as 0, so with a loaded project and a positive deposit the
  // result is a formatted zero.
  const double amount = BoxValue(typed);
  return BoxMoney(Billing.ProjectLoaded && deposit > amount ? amount : deposit);
}

char CardBillingMark(const TCardRecord& card, int type, bool extraIsCustomer) {
  const bool terms = card.Retainer.value() > 0 ||
                     (card.ContingentPercent.value() > 0 && !extraIsCustomer) ||
                     card.FixedFee.value() > 0;
  bool kind = false;
  if (type == 10) {
    kind = card.ChargeDisbursements == 0;
  } else if (type != 11) {
    kind = terms;
  }
  if (!kind) return '-';
  // 'X' remains for a disbursement the card does not charge when the card has no terms at all; a
  // card with both a retainer and a fixed fee ends at 'F'.
  char mark = 'X';
  if (card.Retainer.value() != 0) mark = 'R';
  if (card.ContingentPercent.value() != 0) mark = 'C';
  if (card.FixedFee.value() != 0) mark = 'F';
  return mark;
}

void SetChargeBox() {
  TEditorBoxes& b = EditorBoxes;
  const TCardRecord& card = Records.CardRec;
  if (State.NewItem) b.ChargeClient = true;
  // This tests the visibility left by the previous call, since the new one is set at the end.
  // While the box is hidden, the existing EditorBillMark stays and decides ChargeClient below.
  if (b.ChargeBoxVisible) {
    b.EditorBillMark = '-';
    if (Billing.ProjectLoaded) {
      const int type = BoxTypeNameIs(b.EventType, etExpense) ? 10 : BoxTypeNameIs(b.EventType, etPayment) ? 11 : 0;
      b.EditorBillMark = CardBillingMark(card, type, Switches.CardExtraIsCustomer);
    }
  }
  const bool chargeType = BoxTypeNameIs(b.EventType, etTime) || BoxTypeNameIs(b.EventType, etExpense);
  if (chargeType) b.ChargeClient = b.EditorBillMark == '-';
  const std::string amount = TrimStr(b.Amount);
  // The amount is compared as text with a formatted zero, so a box showing zero counts as having
  // no amount.
  b.ChargeBoxVisible = State.LogMode && chargeType && HasText(b.Project) && !amount.empty() &&
                       amount != BoxMoney(0);
}

}  // namespace calvenor
