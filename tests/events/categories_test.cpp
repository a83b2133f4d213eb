/*
 * Drives ApplyCategory through shared editor state: a typical test sets EditorBoxes, Billing and
 * State, applies a category by its text, then reads what landed in the boxes. The fixture first
 * writes ten encoded records to CATGRY.DAF, so the lookup runs against a real file. Messages shown
 * on the way collect in dialogs, and the replies to them have to be queued in answers before the
 * call. CheckProjectInList, tested last, uses the same dialogs but takes its list as an argument.
 */
#include "events/categories.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/entries.h"
#include "events/billing.h"
#include "tests/events/officetest.h"

namespace calvenor {
namespace {

// kindText is the number of a text whose first letter becomes the record's kind, so the letters
// follow the text table; 0 gives a record without a kind. The tests pair 786 with expenses, 787
// with payments, 788 with time and 789 with schedule items.
TCategoryRecord Category(const char* code, const char* description, int kindText, char unit = 0, double rate = 0,
                         double tax = 0, char color = 0) {
  TCategoryRecord c;
  c.Code = code;
  c.Description = description;
  c.TypeLetter = kindText == 0 ? char(0) : GetText(kindText).front();
  c.RateUnit = unit;
  c.Rate = rate;
  // The tax percentage travels in Amount: TAXED stores 16 here, which ends up as 16.00 in the tax
  // rate box.
  c.Amount = tax;
  c.ColorLetter = color;
  return c;
}

class CategoriesTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    // With unit L the rate is a position among the employee's own rates, not a price. A rate of -1
    // stands for an entered zero, which differs from a record that names no rate.
    Write({Category("TRAVEL", "Travel costs {internal}", 786, '$', 25),
           Category("FREE", "Free of charge", 786, '$', -1), Category("FREEH", "Free hours", 788, 'H', -1),
           Category("ITEMS", "Items ($45 each)", 786, 'I', 2.5), Category("CONSULT", ">>Consulting", 788, 'H', 120),
           Category("LEVEL", "Level rate", 788, 'L', 3), Category("BADLEVEL", "Level nine", 788, 'L', 9),
           Category("TAXED", "Taxed", 788, 0, 0, 16), Category("MEET", "Meeting", 789, 'D', 0, 0),
           Category("PAY", "Payment in", 787)});
    State.LogMode = true;
    Billing.CategoryReapply = true;
    EditorBoxes.EventType = "Time";
  }
  // Records lie back to back with no header, and trunc makes each call replace the whole file, so
  // a test can swap in its own set.
  void Write(const std::vector<TCategoryRecord>& records) {
    std::ofstream out(Path("CATGRY.DAF"), std::ios::binary | std::ios::trunc);
    for (const TCategoryRecord& r : records) {
      const auto bytes = EncodeRecord(r);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }
};

TEST(CategoryRecordLayout, CoversItsRecord) {
  EXPECT_EQ(CheckLayout<TCategoryRecord>(), "");
  // Nothing separates the records in the file, so a changed size would misread every record after
  // the first.
  EXPECT_EQ(TCategoryRecord::kSize, 91u);
}

TEST_F(CategoriesTest, ACodeIsFoundAsTypedOrAsTheListLineButNotByItsBeginning) {
  EditorBoxes.EventType = "Expense";
  EXPECT_EQ(ApplyCategory("travel", 1), 1);
  EXPECT_EQ(ApplyCategory("TRAVEL: Travel costs", 1), 1);
  EXPECT_TRUE(dialogs.empty());
  // Reply 2 turns down the offer to create the category, so the call ends with 0 after a single
  // message.
  answers = {2};
  EXPECT_EQ(ApplyCategory("TRAV", 1), 0);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], "\"TRAV" + GetText(784));
  EXPECT_EQ(EditorBoxes.Category, "");
  // An empty text means no category, which is accepted and not treated as an unknown code.
  EXPECT_EQ(ApplyCategory("", 1), 1);
}

TEST_F(CategoriesTest, UnitsPutTheRateIntoTheAmountOrTheRateBox) {
  struct Case {
    const char* code;
    const char* type;
    const char* amount;
    const char* rate;
    bool rateMode;
  } cases[] = {
      {"TRAVEL", "Expense", "25.00", "", false},
      {"FREE", "Expense", "0.00", "", false},     // an entered zero amount
      {"FREEH", "Time", "", "0.00", false},       // an entered zero rate
      {"ITEMS", "Expense", "", "2.500", true},    // three decimals, further items at the second rate
      {"CONSULT", "Time", "", "120.00", false},
      {"LEVEL", "Time", "", "52.00", false},      // AB's third rate
      {"BADLEVEL", "Time", "", "", false},        // no ninth rate, and none of another employee
  };
  for (const Case& c : cases) {
    // Boxes and rate mode start afresh for each case; otherwise the rate mode left by ITEMS could
    // spoil the check for CONSULT.
    EditorBoxes = TEditorBoxes{};
    EditorBoxes.EventType = c.type;
    Billing.CategoryRateMode = false;
    Billing.CurEmployeeIndex = 1;
    EXPECT_EQ(ApplyCategory(c.code, 1), 1) << c.code;
    EXPECT_EQ(EditorBoxes.Amount, c.amount) << c.code;
    EXPECT_EQ(EditorBoxes.Rate, c.rate) << c.code;
    EXPECT_EQ(Billing.CategoryRateMode, c.rateMode) << c.code;
    // The flag is set even where no rate is written, as for TRAVEL. The formula test below shows a
    // case where it is not.
    EXPECT_TRUE(Billing.CategoryKeepsRate) << c.code;
  }
  // Without an employee a level names no rate.
  Billing.CurEmployeeIndex = 0;
  // A leftover rate is planted so that the empty box proves it was cleared, not merely left
  // unwritten.
  EditorBoxes.Rate = "1.00";
  ApplyCategory("LEVEL", 1);
  EXPECT_EQ(EditorBoxes.Rate, "");
}

TEST_F(CategoriesTest, APersonsFormulaRateOutranksTheCategoryExceptPerItemRates) {
  Records.CardRec = test::NewCard("ACME");
  Records.CardRec.Misc[0] = "($AB=90$)";
  Billing.ProjectLoaded = true;
  EditorBoxes.Project = "ACME";
  EditorBoxes.People = "AB";
  // The box already holds the formula's 90.00, so the check shows that CONSULT's 120 does not
  // overwrite it, not that the formula is worked out here.
  EditorBoxes.Rate = "90.00";
  ApplyCategory("CONSULT", 1);
  EXPECT_EQ(EditorBoxes.Rate, "90.00");
  EXPECT_FALSE(Billing.CategoryKeepsRate);
  EditorBoxes.EventType = "Expense";
  ApplyCategory("ITEMS", 1);
  EXPECT_EQ(EditorBoxes.Rate, "2.500");
}

TEST_F(CategoriesTest, TheCategoryTextStartsTheDescriptionAndReplacesAnEarlierOne) {
  PersonalConfig.ConfirmDelete = 1;
  EditorBoxes.EventType = "Expense";
  ApplyCategory("TRAVEL", 1);
  // The part in braces is dropped but the blank before it stays, and one more blank follows to
  // separate what the user types.
  EXPECT_EQ(EditorBoxes.Description1, "Travel costs  ");
  EditorBoxes.Description1 += "to Leeds";
  // Entering the box measures the text; applying another replaces it.
  ApplyCategory("TRAVEL", 0);
  // 13 covers "Travel costs" and one of its two blanks. Replacing just those characters with
  // "Consulting" leaves " to Leeds", hence the line expected below.
  EXPECT_EQ(Billing.DescCategoryMatch, 13);
  EditorBoxes.EventType = "Time";
  ApplyCategory("CONSULT", 1);
  EXPECT_EQ(EditorBoxes.Description1, "Consulting to Leeds");

  Billing.DescCategoryMatch = 0;
  EditorBoxes.Description1.clear();
  // With this switch the code and a colon go in instead of the category's description.
  Switches.CategoryDescriptions = true;
  EditorBoxes.EventType = "Expense";
  ApplyCategory("TRAVEL", 1);
  EXPECT_EQ(EditorBoxes.Description1, "TRAVEL: ");

  // A description the user wrote is left alone.
  Billing.DescCategoryMatch = 0;
  EditorBoxes.Description1 = "my own words";
  ApplyCategory("TRAVEL", 1);
  EXPECT_EQ(EditorBoxes.Description1, "my own words");
}

// In the table, message is the text number of the refusal, or 0 where the category is accepted.
// The log refuses with a text per type, the schedule with 862 alone, and a time category such as
// CONSULT suits a meeting too.
TEST_F(CategoriesTest, TheKindMustSuitTheType) {
  struct Case {
    bool log;
    const char* type;
    const char* code;
    int message;
  } cases[] = {
      {true, "Expense", "TRAVEL", 0},    {true, "Expense", "CONSULT", 863}, {true, "Payment", "PAY", 0},
      {true, "Payment", "TRAVEL", 864},  {true, "Time", "CONSULT", 0},      {true, "Time", "TRAVEL", 865},
      {true, "Adjustment", "TRAVEL", 0},  // other log types are not checked
      {false, "Meeting", "MEET", 0},     {false, "Meeting", "CONSULT", 0},  {false, "Meeting", "TRAVEL", 862},
      {false, "Meeting", "PAY", 862},
  };
  for (const Case& c : cases) {
    dialogs.clear();
    State.LogMode = c.log;
    EditorBoxes.EventType = c.type;
    EXPECT_EQ(ApplyCategory(c.code, 1), c.message == 0 ? 1 : 0) << c.type << " " << c.code;
    if (c.message == 0) {
      EXPECT_TRUE(dialogs.empty()) << c.code;
    } else {
      ASSERT_EQ(dialogs.size(), 1u) << c.code;
      EXPECT_EQ(dialogs[0], GetText(c.message));
    }
    // Measuring (apply 0) tells nothing.
    dialogs.clear();
    // The verdict is the same as with apply 1. The silence covers an unsuitable kind; a category
    // that cannot be found still asks, as the missing file shows further down.
    EXPECT_EQ(ApplyCategory(c.code, 0), c.message == 0 ? 1 : 0);
    EXPECT_TRUE(dialogs.empty());
  }
}

TEST_F(CategoriesTest, ColourAndTaxRateComeWithTheCategory) {
  State.LogMode = false;
  EditorBoxes.EventType = "Meeting";
  ApplyCategory("MEET", 1);
  EXPECT_EQ(EditorBoxes.EditorColorLetter, 'D');  // the unit letter colours a schedule category
  State.LogMode = true;
  EditorBoxes.EventType = "Time";
  EditorBoxes.TaxRateVisible = true;
  // The tax is worked out from the amount, so that has to be in the box first: 16% of 200.00 is
  // 32.00.
  EditorBoxes.Amount = "200.00";
  ApplyCategory("TAXED", 1);
  EXPECT_EQ(EditorBoxes.TaxRate, "16.00");
  EXPECT_EQ(EditorBoxes.Tax, "32.00");
}

TEST_F(CategoriesTest, OnlyTheFirst201RecordsAreSearched) {
  // The 201st record is still found; the 202nd is not.
  std::vector<TCategoryRecord> many(200, Category("", "", 0));
  many.push_back(Category("LAST", "Last searched", 788));
  many.push_back(Category("LATE", "Late", 788));
  Write(many);
  EXPECT_EQ(ApplyCategory("LAST", 1), 1);
  EXPECT_TRUE(dialogs.empty());
  answers = {2};
  // LATE is in the file, yet past the limit it is treated like an unknown code, with the same
  // offer to decline.
  EXPECT_EQ(ApplyCategory("LATE", 1), 0);
  EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(CategoriesTest, AnUnknownCategoryIsMadeOnlyByTheMainUser) {
  int opened = 0;
  // The hook captures a local counter by reference, so it has to be cleared before the test
  // returns, as its last line does.
  FormEntries.CategoryEditor = [&] { ++opened; };
  MainConfig.MainUserInitials = "CD";
  // One reply is for the offer to create the category, the other for the notice naming the main
  // user.
  answers = {1, 1};
  EXPECT_EQ(ApplyCategory("NEWONE", 1), 0);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1], GetText(1732) + " CD.");
  EXPECT_EQ(opened, 0);

  MainConfig.MainUserInitials = "AB";
  answers = {1};
  ApplyCategory("NEWONE", 1);
  EXPECT_EQ(opened, 1);

  // A missing file offers the same, with apply 0 too.
  std::filesystem::remove(Path("CATGRY.DAF"));
  answers = {2};
  EXPECT_EQ(ApplyCategory("TRAVEL", 0), 0);
  EXPECT_EQ(dialogs.back(), "\"TRAVEL" + GetText(784));
  FormEntries.CategoryEditor = nullptr;
}

// The result is 1 for a match or an empty text, 0 when the offer is declined and 2 when it is
// accepted. The last argument turns on matching by the number after the colon, so 4711 finds its
// client only with true.
TEST_F(CategoriesTest, AProjectIsInTheListByItsIdOrItsClientNumber) {
  const std::vector<std::string> list = {"ACME        ", "BETA", "Client X: 4711"};
  std::string text = "  acme ";
  EXPECT_EQ(CheckProjectInList(text, list, false), 1);
  // The text is passed by reference and comes back trimmed but in the user's case; neither case
  // nor the list's padding prevents the match.
  EXPECT_EQ(text, "acme");
  text = "";
  EXPECT_EQ(CheckProjectInList(text, list, false), 1);
  text = "4711";
  answers = {2};
  EXPECT_EQ(CheckProjectInList(text, list, false), 0);
  EXPECT_EQ(dialogs.back(), "\"4711" + GetText(320));
  EXPECT_EQ(CheckProjectInList(text, list, true), 1);
  text = "ACM";
  answers = {1};
  EXPECT_EQ(CheckProjectInList(text, list, true), 2);
}

}  // namespace
}  // namespace calvenor
