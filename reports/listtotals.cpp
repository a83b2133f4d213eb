/*
 * Keeps the running sums of a listing and turns them into text lines. The adding routines sort an
 * event by its entry and put its amount or hours into Tables.ListingTotals, PersonTotals,
 * EmployeeTotals or the category arrays; the formatters only read those sums back. The same
 * numbered slots carry different figures for different reports, so ClearRunTotals has to run
 * before another kind of report starts adding. LineHours must already hold the hours of the event
 * in hand when AddListingTotals or PersonHourTotals is called.
 */
#include "reports/listtotals.h"

#include <cmath>
#include <string_view>

#include "core/config.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "events/eventtypes.h"
#include "reports/huntparams.h"

namespace calvenor {

// The columns mean what the routine that filled them put there: column 4 is time amounts after
// PersonHourTotals but entry 13 amounts after AddPersonAmounts. The two must not add into the same
// uncleared rows.
TPersonTotals PersonTotals;
TEmployeeTotals EmployeeTotals;
Real48 LineHours;
bool CategorySubtotals = false;

namespace {

// The sum is formed as a double and rounded back to a six-byte real at every step, so the stored
// total carries that type's precision, not a double's.
void Add(Real48& total, double v) { total = Real48(double(total) + v); }
void AddE(int k, double v) { Add(Tables.ListingTotals[size_t(k - 1)], v); }
double E(int k) { return Tables.ListingTotals[size_t(k - 1)]; }

// FormatReal with 2 decimals, right-aligned in w and cut to w.
std::string R(double x, int w) { return PadStr(FormatReal(2, x), -w); }
std::string L(std::string_view s, int w) { return PadStr(s, w); }


// The first rate configured in `config` for the employee slot with these
// initials (the last such slot), 0 when none.
double ConfiguredRate(std::string_view initials, const TMainConfig& config) {
  double rate = 0;
  // There is no break on a match, so a later slot with the same initials replaces the rate of an
  // earlier one.
  for (int p = 1; p <= 50; ++p)
    if (config.EmployeeInitials[size_t(p - 1)].view() == initials) rate = config.EmployeeRates[size_t(p - 1)][0];
  return rate;
}

void AddToPersonRow(int row, const TEventRecord& rec) {
  const double amount = rec.Amount;
  // Entries 8 and 16 are both time: hours go to column 1 from LineHours, not from rec.Hours, and
  // only the amount in column 4 is subject to NoCategoryTotals. An event of another entry than
  // those tested here leaves the row as it was.
  if (IsOfEntry(rec, 8) || IsOfEntry(rec, 16)) {
    Add(PersonTotals.At(row, 1), LineHours);
    if (!Switches.NoCategoryTotals) Add(PersonTotals.At(row, 4), amount);
  } else if (IsOfEntry(rec, 9)) {
    Add(PersonTotals.At(row, 2), amount);
  } else if (IsOfEntry(rec, 10)) {
    Add(PersonTotals.At(row, 3), amount);
  } else if (IsOfEntry(rec, 13)) {
    Add(PersonTotals.At(row, 5), amount);
  }
}

}  // namespace

// CategorySubtotals is a setting of the run and not a sum, so it keeps its value here.
void ClearRunTotals() {
  Tables.ListingTotals.fill(Real48());
  Tables.CategoryAmountTotals.fill(Real48());
  Tables.CategoryHourTotals.fill(Real48());
  PersonTotals = TPersonTotals{};
  EmployeeTotals = TEmployeeTotals{};
  LineHours = Real48();
}

double ListingTotal(int k) { return E(k); }

// Entries count from 0 and IsEventType from 1, so entry 8 asks for type 9.
bool IsOfEntry(const TEventRecord& rec, int k) { return IsEventType(rec, k + 1); }

void AddListingTotals(const TEventRecord& rec) {
  const double amount = rec.Amount, hours = rec.Hours;
  AddE(1, LineHours);
  // Slot 2 is a signed balance: an entry 10 event of 40 takes 40 off, other entries add their
  // amount as it stands. NoCategoryTotals keeps time amounts out; NoRateTotals keeps out time,
  // entry 9 and entry 10, while entry 13 still counts.
  if (IsOfEntry(rec, 10)) {
    if (!Switches.NoRateTotals) AddE(2, -amount);
  } else {
    const bool time = IsOfEntry(rec, 8) || IsOfEntry(rec, 16);
    const bool skipNc = Switches.NoCategoryTotals && time;
    const bool skipNr = Switches.NoRateTotals && (time || IsOfEntry(rec, 9));
    if (!skipNc && !skipNr) AddE(2, amount);
  }
  // Slots from 16 up are filled only past this point, so outside log mode they stay at their
  // cleared value.
  if (!State.LogMode || Switches.NoCategoryTotals) return;

  if (IsOfEntry(rec, 9)) {
    AddE(40, std::fabs(amount));
    // Without a project the amount goes to slot 16 alone. With one it is split by sign: 100 adds
    // to 19, and to 18 too while unbilled; -30 adds 30 to slot 20.
    if (rec.ProjectNum.empty()) {
      AddE(16, std::fabs(amount));
    } else {
      if (rec.Billed == 0 && amount > 0) AddE(18, amount);
      if (amount > 0)
        AddE(19, amount);
      else
        AddE(20, std::fabs(amount));
    }
  }
  if (IsOfEntry(rec, 10) || IsOfEntry(rec, 13)) {
    if (IsOfEntry(rec, 13)) {
      if (amount > 0)
        AddE(32, amount);
      else
        AddE(33, std::fabs(amount));
    } else {
      AddE(34, std::fabs(amount));
    }
    AddE(35, rec.Advance);
  }
  if (IsOfEntry(rec, 8) || IsOfEntry(rec, 16)) {
    double r = 0;
    if (!rec.RespEmployee.empty()) r = ConfiguredRate(rec.RespEmployee.view(), MainConfig);
    // The event's own rate, when not zero, overrides the configured one.
    if (double(rec.Rate) != 0) r = rec.Rate;
    // Slot 21 takes the hours without their sign, but slot 22 keeps the sign of the amount.
    if (rec.Billed == 0 && rec.BillMark == '-') {
      AddE(21, std::fabs(hours));
      AddE(22, amount);
    }
    // Positive hours marked '-' are finished here with the event's own amount. Zero or negative
    // hours with that mark fall to the default of the switch and add nothing more.
    if (rec.BillMark == '-' && hours > 0) {
      AddE(23, hours);
      AddE(39, amount);
      return;
    }
    int hoursEntry = 0;
    switch (rec.BillMark) {
      case 'X': hoursEntry = 24; break;
      case 'R': hoursEntry = 26; break;
      case 'C': hoursEntry = 28; break;
      case 'F': hoursEntry = 30; break;
      default: return;
    }
    // Each mark owns a pair of slots, hours and then value. With mark 'R', hours -2 and rate 50,
    // slot 26 grows by 2 and slot 27 by 100; rec.Amount is not used.
    AddE(hoursEntry, std::fabs(hours));
    AddE(hoursEntry + 1, r * std::fabs(hours));
  }
}

void PersonHourTotals(const TEventRecord& rec) {
  if (Switches.NoRateTotals) return;
  if (!rec.Employees[0].empty()) {
    const TEventPeople people = PeopleOf(rec);
    for (int p = 1; p <= 50; ++p) {
      if (MainConfig.EmployeeInitials[size_t(p - 1)].empty()) continue;
      if (EventMatches(people, MakeEventFilter(uint8_t(p), "", "", 0, 0))) AddToPersonRow(p, rec);
    }
  } else {
    AddToPersonRow(kNoPersonRow, rec);
  }
  // Added once, outside the loop: an event with two matching employees counts in both of their
  // rows but only once here. The sum of the person rows can therefore exceed this row.
  AddToPersonRow(kAllPersonsRow, rec);
}

void AddPersonAmounts(const TEventRecord& rec) {
  const double amount = rec.Amount;
  // Billed events still marked '-' are counted a second time in a column of their own, on top of
  // the column of their entry.
  const bool billedOpen = rec.Billed != 0 && rec.BillMark == '-' &&
                          (IsOfEntry(rec, 8) || IsOfEntry(rec, 9) || IsOfEntry(rec, 13));
  for (int p = 1; p <= 50; ++p) {
    const std::string_view initials = MainConfig.EmployeeInitials[size_t(p - 1)].view();
    // The test for empty initials keeps an event without a person from matching unused slots,
    // whose initials are empty as well.
    if (!rec.Employees[0].empty() && rec.Employees[0].view() == initials) {
      if (IsOfEntry(rec, 8)) {
        Add(EmployeeTotals.At('A', p), amount);
        AddE(1, amount);
      } else if (IsOfEntry(rec, 9)) {
        Add(EmployeeTotals.At('B', p), amount);
        AddE(2, amount);
      } else if (IsOfEntry(rec, 10)) {
        Add(EmployeeTotals.At('C', p), amount);
        AddE(3, amount);
      } else if (IsOfEntry(rec, 13)) {
        Add(EmployeeTotals.At('D', p), amount);
        AddE(4, amount);
      }
      if (billedOpen) {
        Add(EmployeeTotals.At('G', p), amount);
        AddE(5, amount);
      }
      if (IsOfEntry(rec, 8)) {
        Add(EmployeeTotals.At('F', p), rec.Hours);
        AddE(6, rec.Hours);
      }
    }
    // Independent of the test above: when the first person is also the responsible employee, the
    // event counts in both tables, each with its own grand totals (slots 1-6 and 7-11).
    if (!rec.RespEmployee.empty() && rec.RespEmployee.view() == initials) {
      if (IsOfEntry(rec, 8)) {
        Add(PersonTotals.At(p, 1), amount);
        AddE(7, amount);
      } else if (IsOfEntry(rec, 9)) {
        Add(PersonTotals.At(p, 2), amount);
        AddE(8, amount);
      } else if (IsOfEntry(rec, 10)) {
        Add(PersonTotals.At(p, 3), amount);
        AddE(9, amount);
      } else if (IsOfEntry(rec, 13)) {
        Add(PersonTotals.At(p, 4), amount);
        AddE(10, amount);
      }
      if (billedOpen) {
        Add(PersonTotals.At(p, 5), amount);
        AddE(11, amount);
      }
    }
  }
}

void CategoryTotals(const TEventRecord& rec, const TCategoryTable& table) {
  if (!table.Loaded()) return;
  const double amount = rec.Amount;
  const char timeLetter = EventTypeLetter(etTime);
  // The category arrays are indexed by record number, so no record past 200 may be reached.
  const int limit = table.Count() < 200 ? table.Count() : 200;
  for (int i = 1; i <= limit; ++i) {
    const TCategoryRecord& cat = table.Record(i);
    // A matching code is not enough. When the record's type letter is neither time, income nor
    // expense, the search goes on to later records with the same code.
    if (cat.Code.view() != rec.Category.view()) continue;
    if (timeLetter != 0 && cat.TypeLetter == timeLetter) {
      if (!Switches.NoCategoryTotals) Add(Tables.CategoryAmountTotals[size_t(i - 1)], amount);
      Add(Tables.CategoryHourTotals[size_t(i - 1)], rec.Hours);
      return;
    }
    const bool income = cat.TypeLetter == State.IncomeLetter && State.IncomeLetter != 0;
    const bool expense = cat.TypeLetter == State.ExpenseLetter && State.ExpenseLetter != 0;
    if (!income && !expense) continue;
    double v;
    // An expense with check number 5 and amount -40 adds 40, since its sign is turned. Check
    // number 0 or -32000, or entry 10, keeps the sign, except that income with -32000 is
    // subtracted.
    if (IsOfEntry(rec, 10) || rec.CheckNum == 0 || rec.CheckNum == -32000)
      v = (income && rec.CheckNum == -32000) ? -amount : amount;
    else
      v = income ? amount : -amount;
    if (!CategorySubtotals) AddE(income ? 12 : 14, v);
    Add(Tables.CategoryAmountTotals[size_t(i - 1)], v);
    return;
  }
  if (CategorySubtotals) return;
  // Slots 11 and 13 hold the uncategorised part alone; 12 and 14 include it along with the
  // categorised income and expense from the loop.
  if (IsOfEntry(rec, 9)) {
    AddE(11, amount);
    AddE(12, amount);
  } else if (IsOfEntry(rec, 10)) {
    AddE(13, amount);
    AddE(14, amount);
  }
}

std::string ListLineFormat(int n) {
  auto pair = [](int a, double h, int b, double m) {
    return L(GetText(a), 45) + R(h, 7) + GetText(1229) + PadStr(GetText(b), -13) + R(m, 10);
  };
  auto gl = [](int text, double v) { return GetText(text) + R(v, 9); };
  switch (n) {
    // Spacer lines are answered before the type test, so they come out even when the group they
    // separate is switched off.
    case 1: case 2: case 3: case 5: case 11: case 17: case 21: case 25:
      return " ";
    default: break;
  }
  if (n < 1 || n > 28) return {};
  const int sw = (n >= 4 && n <= 10) || n == 18 || n == 19 ? 8
                 : (n >= 12 && n <= 16)                    ? 9
                 : n == 20                                 ? 8
                 : (n >= 22 && n <= 24)                    ? 10
                                                           : 13;
  if (!IncludesType(sw) || (n == 20 && !IncludesType(9))) return {};
  switch (n) {
    case 4: return L(GetText(1221), 45) + R(E(23), 7) + GetText(1229) + PadStr(GetText(1222), -14) + R(E(39), 9);
    case 6: return pair(1223, E(26), 1230, E(27));
    case 7: return pair(1224, E(28), 1230, E(29));
    case 8: return pair(1225, E(30), 1230, E(31));
    case 9: return pair(1227, E(24), 1230, E(25));
    case 10: return pair(1228, E(24) + E(26) + E(28) + E(30), 1230, E(25) + E(27) + E(29) + E(31));
    case 12: return gl(1231, E(40));
    case 13: return gl(1232, E(16));
    case 14: return gl(1233, E(20));
    case 15: return gl(1234, E(19));
    case 16: return gl(1235, E(18));
    case 18: return gl(1236, E(18) + E(22));
    case 19: return pair(1237, E(21), 1230, E(22));
    case 20: return gl(1238, E(18));
    case 22: return gl(1239, E(34));
    case 23: return gl(1240, E(35));
    case 24: return gl(1241, E(34) - E(35));
    case 26: {
      const double d = E(32) - E(33);
      // A negative difference is shown in angle brackets without a minus sign. The blank in front
      // of a positive one keeps the digits in the same columns.
      return GetText(1242) + (d < 0 ? "<" + R(std::fabs(d), 8) + ">" : " " + R(d, 8));
    }
    case 27: return GetText(1243) + "<" + R(std::fabs(E(33)), 8) + ">";
    case 28: return gl(1244, E(32));
    default: return {};
  }
}

std::string PersonTotalsLine(int p, int t) {
  if (t == 1) {
    const TEmployeeTotals& e = EmployeeTotals;
    return R(e.Get('F', p), 8) + R(e.Get('A', p), 11) + R(e.Get('B', p), 12) + R(e.Get('D', p), 12) +
           R(e.Get('G', p), 18) + R(e.Get('C', p), 11);
  }
  const TPersonTotals& s = PersonTotals;
  // Column 3, entry 10, is printed last to match column C of the first table. The first width is
  // 19 = 8 + 11, covering the hours and first amount columns there, so both kinds of line are 72
  // wide.
  return R(s.Get(p, 1), 19) + R(s.Get(p, 2), 12) + R(s.Get(p, 4), 12) + R(s.Get(p, 5), 18) + R(s.Get(p, 3), 11);
}

std::string ListingTotalsLine() {
  // The first column is 4 wider than in PersonTotalsLine (12 against 8), making 76 in all.
  // ListingTotalsLine2 keeps the same right edges with 23 = 12 + 11.
  return R(E(6), 12) + R(E(1), 11) + R(E(2), 12) + R(E(4), 12) + R(E(5), 18) + R(E(3), 11);
}

std::string ListingTotalsLine2() {
  return R(E(7), 23) + R(E(8), 12) + R(E(10), 12) + R(E(11), 18) + R(E(9), 11);
}

std::string ListingSummaryLines(bool toPrinter) {
  const int w = toPrinter ? 5 : 0;
  std::string out = L(L("l" + ZeroPad("1", -4), 33) + GetText(1194), 54 + w);
  // The printer gets 5 more characters per column: 8 x 12 after a label of 59, against 8 x 7 after
  // 54.
  for (int k = 1; k <= 8; ++k) out += R(E(k), 7 + w);
  return out;
}

}  // namespace calvenor
