/*
 * Tests of the billing calculations behind an event entry: charge rounding, hours, rates, amount
 * and tax, the fee cap, deposits, time slips and the charge mark. The functions under test mostly
 * take no arguments: a test fills shared globals such as the current card, the editor boxes and
 * the settings, makes the call, then reads the result back from the same globals. Order therefore
 * matters within a test, because a later step starts from what earlier calls left behind. Several
 * tests loop over a table of cases and set each input again for every row.
 */
#include "events/billing.h"

#include <gtest/gtest.h>

#include "core/cards.h"
#include "core/switches.h"
#include "events/categories.h"
#include "tests/events/officetest.h"

namespace calvenor {
namespace {

// Gives each test a current card, log mode and an event of type "Time". Hours and amounts depend
// on the last two: ComputeHours computes nothing for "Expense", and ComputeAmount leaves the
// amount empty once log mode is off.
class BillingTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    // The base setup runs first, so the values below land on top of whatever it prepares.
    OfficeTest::SetUp();
    Records.CardRec = test::NewCard("ACME");
    State.LogMode = true;
    EditorBoxes.EventType = "Time";
  }
  // Returns a reference to the shared record, so assigning to Card() replaces the card that the
  // billing functions read.
  TCardRecord& Card() { return Records.CardRec; }
};

TEST_F(BillingTest, TimeIsRoundedUpToTheIncrementAndRaisedToTheMinimum) {
  struct Case {
    double cardMin, cardStep, userMin, userStep, x, want;
  } cases[] = {
      {0, 0, 0, 0.25, 1.10, 1.25},  {0, 0, 0, 0.25, 1.25, 1.25}, {0, 0.25, 0, 0.5, 1.10, 1.25},
      {0.5, 0.25, 1.0, 0, 0.10, 0.50},  // the card minimum wins, the user's is not tested
      {0.5, 0.25, 1.0, 0, 0.60, 1.00},  {0, 0, 0, 0, 1.37, 1.37},
      {0, 0.1, 0, 0, 0.25, 0.30},
  };
  // The card's increment goes before the user's: 1.10 with steps 0.25 and 0.5 gives 1.25, not
  // 1.50. An amount above the card minimum can still be raised by the user's: 0.60 passes 0.50 but
  // becomes 1.00. With every setting zero, 1.37 comes back unchanged.
  for (const Case& c : cases) {
    Card().MinCharge1 = c.cardMin;
    Card().MinCharge2 = c.cardStep;
    PersonalConfig.ChargeInterval1 = c.userMin;
    PersonalConfig.ChargeInterval2 = c.userStep;
    // Compared with a tolerance because multiples of a step such as 0.1 have no exact binary form.
    EXPECT_NEAR(RoundBillingAmount(c.x), c.want, 1e-9) << c.x;
  }
}

TEST_F(BillingTest, HoursComeFromTheTimesAcrossMidnightAndDays) {
  PersonalConfig.EuroTimes = 1;  // times typed on a 24-hour clock
  struct Case {
    int beginDay, endDay;
    const char *begin, *end, *want;
  } cases[] = {
      {100, 100, "23:00", "01:00", "2.00"},
      {100, 101, "09:00", "17:30", "32.50"},
      {100, 100, "09:15", "10:05", "0.83"},
  };
  // An end earlier than the begin on the same day counts as past midnight, so 23:00 to 01:00 is 2
  // hours. Days add 24 hours each: 09:00 to 17:30 the next day is 24 + 8.5 = 32.50. Fifty minutes
  // is 0.8333, shown as 0.83.
  for (const Case& c : cases) {
    EditorBoxes.BeginDay = c.beginDay;
    EditorBoxes.EndDay = c.endDay;
    EditorBoxes.BeginTime = c.begin;
    EditorBoxes.EndTime = c.end;
    ComputeHours();
    EXPECT_EQ(EditorBoxes.Hours, c.want) << c.begin << "-" << c.end;
  }
  // Typed hours are left alone; a type without times computes nothing.
  Billing.HoursTyped = true;
  // The boxes still hold 09:15 to 10:05 from the last row, so a recalculation would show up as
  // 0.83 here.
  EditorBoxes.Hours = "7.00";
  ComputeHours();
  EXPECT_EQ(EditorBoxes.Hours, "7.00");
  Billing.HoursTyped = false;
  EditorBoxes.EventType = "Expense";
  ComputeHours();
  EXPECT_EQ(EditorBoxes.Hours, "7.00");
}

TEST_F(BillingTest, RatesComeFromTheEmployeeFormulasFlatAndMaximumRates) {
  // Both indexes start at zero, so level 3 is column 2.
  MainConfig.EmployeeRates[0][2] = 95.0;  // AB, level 3
  struct Case {
    const char* people;
    int level;
    const char* resp;
    double flat, max;
    const char* misc;
    double typed;
    double want;
    bool flatUsed;
  } cases[] = {
      {"AB", 3, "", 0, 0, "", 0, 95, false},
      {"AB", 3, "", 0, 80, "", 0, 80, false},               // the maximum rate caps
      {"AB", 3, "", 60, 80, "", 0, 60, true},               // the flat rate replaces
      {"CD", 3, "AB", 0, 0, "", 0, 95, false},              // the responsible employee first
      {"AB", 3, "", 0, 0, "Rates ($AB=90.00$) ($CD=75$)", 0, 90, false},
      {"CD", 3, "", 0, 0, "Rates ($AB=90.00$) ($CD=75$)", 0, 75, false},
      {"AB,CD", 3, "", 0, 0, "Rates ($AB=90.00$)", 42, 42, false},  // a list names nobody
      {"AB", 0, "", 0, 0, "", 42, 42, false},               // levels outside 1..5 give no rate
      {"AB", 6, "", 0, 0, "", 42, 42, false},
      {"AB", -1, "", 0, 0, "", 42, 42, false},
      {"ZZ", 3, "", 0, 0, "", 42, 42, false},               // no employee
  };
  for (const Case& c : cases) {
    // A fresh card for each row keeps a flat rate, maximum or responsible employee from carrying
    // over to the next one.
    Card() = test::NewCard("ACME");
    Card().RateLevel = int16_t(c.level);
    Card().RespEmployee = c.resp;
    Card().FlatRate = c.flat;
    Card().MaxRate = c.max;
    // The rate text is split after 30 characters between the field and its tail. The longest text
    // in the table has 28, so the tail stays empty in these rows.
    Card().Misc[0] = std::string(c.misc).substr(0, 30);
    Card().MiscTail[0] = std::string(c.misc).size() > 30 ? std::string(c.misc).substr(30) : std::string();
    // The reset has to come before the typed rate is set, or it would wipe it. It also clears
    // FlatRateUsed from the row before.
    Billing = TBillingState{};
    Billing.EntryRate = c.typed;
    LookUpBillingRate(c.people);
    EXPECT_DOUBLE_EQ(Billing.EntryRate, c.want) << c.people << " level " << c.level << " " << c.misc;
    EXPECT_EQ(Billing.FlatRateUsed, c.flatUsed);
    // The level is recorded as the card gives it, even when it is outside 1..5 and yields no rate.
    EXPECT_EQ(Billing.RateLevelInUse, c.level);
  }
}

TEST_F(BillingTest, ProjectDefaultsFillThePeopleRateAndTaxRate) {
  Cards.CurrentCardNum = 1;
  Card().RespEmployee = "CD";
  Card().RateLevel = 1;
  State.NewItem = true;
  EditorBoxes.Project = "ACME";
  EditorBoxes.TaxRateVisible = true;
  MainConfig.TaxRate = 7.5;
  LoadProjectDefaults();
  EXPECT_EQ(EditorBoxes.People, "CD");
  EXPECT_EQ(EditorBoxes.Rate, "60.00");  // CD's first rate
  EXPECT_EQ(EditorBoxes.TaxRate, "7.50");
  EXPECT_TRUE(Billing.ProjectLoaded);

  // The card's own tax rate wins; a typed rate stays only when the card
  // gives none.
  Card().ExtraValue3 = 5.0;
  // Level 0 gives no rate, so the typed 33.00 survives the second load.
  Card().RateLevel = 0;
  EditorBoxes.Rate = "33.00";
  LoadProjectDefaults();
  EXPECT_EQ(EditorBoxes.TaxRate, "5.00");
  EXPECT_EQ(EditorBoxes.Rate, "33.00");

  // A card number past 32000 is a card like any other.
  Cards.CurrentCardNum = 32010;
  Card().RateLevel = 2;
  LoadProjectDefaults();
  EXPECT_EQ(EditorBoxes.Rate, "61.00");
  // The card record still has level 2, which gave 61.00 just above; the unchanged 33.00 shows that
  // nothing is taken from it without a card number.
  Cards.CurrentCardNum = kCardNotFound;
  EditorBoxes.Rate = "33.00";
  LoadProjectDefaults();
  EXPECT_EQ(EditorBoxes.Rate, "33.00");
}

TEST_F(BillingTest, AmountTaxAndTheCategorysSecondRate) {
  EditorBoxes.Hours = "3.00";
  EditorBoxes.Rate = "100.00";
  EditorBoxes.TaxRateVisible = true;
  EditorBoxes.TaxRate = "8.25";
  // 3 hours at 100 make 300.00, and 8.25 percent of that is 24.75.
  ComputeAmount();
  EXPECT_EQ(EditorBoxes.Amount, "300.00");
  EXPECT_EQ(EditorBoxes.Tax, "24.75");

  Billing.CategoryRateMode = true;
  CategoryRec.Description = "Travel ($45/h)";
  ComputeAmount();
  EXPECT_EQ(EditorBoxes.Amount, "190.00");  // the first hour at 100, two more at 45

  // Outside the log only a zip computes.
  State.LogMode = false;
  // Clears the 190.00 left by the previous call, so an empty box proves that nothing was computed.
  EditorBoxes.Amount.clear();
  ComputeAmount();
  EXPECT_EQ(EditorBoxes.Amount, "");
}

TEST_F(BillingTest, TheFeeCapWarnsOnceAndSwitchesChargingOff) {
  Billing.ProjectLoaded = true;
  Card().MaxFee = 500.0;
  Card().ChargesToDate = 450.0;
  EditorBoxes.Amount = "100.00";
  EditorBoxes.ChargeClient = true;
  CheckFeeCap();
  // An assertion that ends the test, since the next lines index the first dialog.
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0].find("500.00"), std::string::npos);
  EXPECT_NE(dialogs[0].find("550.00"), std::string::npos);
  EXPECT_FALSE(EditorBoxes.ChargeClient);
  CheckFeeCap();
  EXPECT_EQ(dialogs.size(), 1u);
  // Charging is switched on again, but 450 + 40 = 490 stays under the cap of 500, so no second
  // dialog appears.
  EditorBoxes.ChargeClient = true;
  EditorBoxes.Amount = "40.00";
  CheckFeeCap();
  EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(BillingTest, TheAdvanceIsTheAmountOrTheDepositLeft) {
  Billing.ProjectLoaded = true;
  Card().DepositBalance = 50.0;
  EXPECT_EQ(AdvanceFromDeposit("30"), "30.00");
  EXPECT_EQ(AdvanceFromDeposit("80"), "50.00");
  // Without a loaded project the amount does not limit the result: 10 still gives the full deposit
  // of 50.00.
  Billing.ProjectLoaded = false;
  EXPECT_EQ(AdvanceFromDeposit("10"), "50.00");
}

TEST_F(BillingTest, TheTimeSlipFillsTimesAndRoundedHours) {
  TTimeSlipRecord& slip = Records.TimeSlipRec;
  slip.StartSecs = 9 * 3600;
  slip.StopSecs = 10 * 3600 + 20 * 60;
  slip.ElapsedSecs = 80 * 60;
  EditorBoxes.Rate = "60.00";
  ShowTimeSlip();
  EXPECT_EQ(EditorBoxes.Hours, "1.33");
  // The amount follows the hours as displayed: 1.33 x 60 = 79.80, where the exact 80 minutes would
  // give 80.00.
  EXPECT_EQ(EditorBoxes.Amount, "79.80");
  State.NewItem = true;
  EditorBoxes.Project = "ACME";
  // For a new item with a project, the 1.33 hours are rounded up to the next quarter, 1.50. The
  // begin and end times stay as recorded; ParseTime returns them as hour times 100 plus minutes,
  // so 10:20 is 1020.
  PersonalConfig.ChargeInterval2 = 0.25;
  ShowTimeSlip();
  EXPECT_EQ(EditorBoxes.Hours, "1.50");
  EXPECT_EQ(ParseTime(EditorBoxes.BeginTime), 900);
  EXPECT_EQ(ParseTime(EditorBoxes.EndTime), 1020);
  // An evening slip reads back as the evening, on a 12-hour clock too.
  PersonalConfig.EuroTimes = 0;
  slip.StartSecs = 22 * 3600 + 31 * 60;
  slip.StopSecs = 23 * 3600 + 5 * 60;
  ShowTimeSlip();
  EXPECT_EQ(ParseTime(EditorBoxes.BeginTime), 2231);
  EXPECT_EQ(ParseTime(EditorBoxes.EndTime), 2305);
}

TEST_F(BillingTest, TheChargeBoxFollowsTheCardsBillingTerms) {
  struct Case {
    const char* type;
    double retainer, contingent, fixed;
    uint8_t disbursements;
    char mark;
  } cases[] = {
      {"Time", 0, 0, 0, 1, '-'},     {"Time", 100, 0, 0, 1, 'R'},  {"Time", 100, 5, 0, 1, 'C'},
      {"Time", 0, 0, 250, 1, 'F'},   {"Expense", 0, 0, 0, 0, 'X'}, {"Expense", 100, 0, 0, 1, '-'},
      {"Payment", 100, 0, 0, 0, '-'}, {"Time", 0, 5, 250, 1, 'F'},   {"Time", 100, 5, 250, 1, 'F'},
      {"Time", 100, 5, 0, 1, 'C'},
  };
  // For time entries a fixed fee outranks a contingent percent, which outranks a retainer: 100, 5
  // and 250 together give F, and without the 250 they give C. Expenses ignore the retainer and get
  // X when the card does not charge disbursements. A payment keeps '-' even then.
  for (const Case& c : cases) {
    Card() = test::NewCard("ACME");
    Card().Retainer = c.retainer;
    Card().ContingentPercent = c.contingent;
    Card().FixedFee = c.fixed;
    Card().ChargeDisbursements = c.disbursements;
    Billing.ProjectLoaded = true;
    EditorBoxes.EventType = c.type;
    EditorBoxes.Project = "ACME";
    EditorBoxes.Amount = "10.00";
    EditorBoxes.ChargeBoxVisible = true;
    SetChargeBox();
    EXPECT_EQ(EditorBoxes.EditorBillMark, c.mark) << c.type;
    if (std::string(c.type) != "Payment") {
      // The client is charged exactly when no term has marked the entry. Payments are left out of
      // this check.
      EXPECT_EQ(EditorBoxes.ChargeClient, c.mark == '-') << c.type;
    }
  }
  // A zero amount hides the box, which was set visible before the last row's call.
  EditorBoxes.Amount = "0.00";
  SetChargeBox();
  EXPECT_FALSE(EditorBoxes.ChargeBoxVisible);
}

// The card's terms give a time entry its mark; a contingent percent counts
// as a term only while the card's extra field is not the customer, but it
// still names the mark when another term applies.
TEST_F(BillingTest, AContingentPercentIsNoTermWhenTheExtraFieldHoldsTheCustomer) {
  struct Case {
    bool extraIsCustomer;
    double retainer, contingent;
    char mark;
  } cases[] = {{false, 0, 5, 'C'}, {true, 0, 5, '-'}, {true, 100, 5, 'C'}, {true, 100, 0, 'R'}};
  // The mark is taken from a local card passed in directly, not from the shared record. With the
  // customer in the extra field, 5 percent alone gives '-', yet adding a retainer of 100 gives C
  // rather than R.
  for (const Case& c : cases) {
    TCardRecord card = test::NewCard("ACME");
    card.Retainer = c.retainer;
    card.ContingentPercent = c.contingent;
    EXPECT_EQ(CardBillingMark(card, 9, c.extraIsCustomer), c.mark) << c.extraIsCustomer << " " << c.retainer << " " << c.contingent;
  }
}

}  // namespace
}  // namespace calvenor
