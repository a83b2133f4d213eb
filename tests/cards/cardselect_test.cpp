/*
 * Checks which cards a report picks, in what order, and how each one looks as a line of the card
 * list. Each test sets the shared Records.ProjReportParams, runs the selection over the card file
 * in the temporary directory and compares ids. Sort keys and list lines are built directly from a
 * card and compared column by column. The selection writes into the parameters and adds to
 * Tables.ListingTotals, so both have to be reset before a run that must not see the last one.
 */
#include "cards/cardselect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/cardedit.h"
#include "tests/cards/cardlisttest.h"

namespace calvenor {
namespace {

// Pads to a column's width; a string longer than n would be cut to n.
std::string PadRight(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

class CardSelectTest : public test::CardListTest {
 protected:
  // The ids of the cards selected, in their list order ("ID#n" for cards
  // whose id is not unique).
  std::vector<std::string> Selected() {
    // The selection returns record numbers, so each card is read back from the file to get its id.
    // Records 1 and 8 share the id SMITH and are told apart only by that number.
    std::vector<std::string> ids;
    for (const TSortedCard& s : SelectReportProjects(Records.ProjReportParams, CurrentSelectContext())) {
      TCardRecord card;
      EXPECT_TRUE(ReadCardInto(s.RecNum, card, "T").ok());
      ids.push_back(card.CardId.str() == "SMITH" ? "SMITH#" + std::to_string(s.RecNum) : card.CardId.str());
    }
    return ids;
  }
  using V = std::vector<std::string>;
};

TEST_F(CardSelectTest, EachCriterionListsItsCardsInSortOrder) {
  struct Case {
    const char* what;
    std::function<void(TProjReportParams&)> set;
    V expected;
  };
  // The pay date case keeps cards last paid no later than today - 50. Ann Smith paid at today - 40
  // and drops out; the other three, which the fixture gives no pay date, stay.
  const int32_t today = State.Today;
  // The search words are in upper case while the cards hold "blue house" or "green car", so a
  // match ignores case. "RED^CAR" finds Adams although "red" is in Misc1 and "car" in Misc2;
  // "&&GARDEN^ANN" finds one word in the note and the other in the first name.
  const Case cases[] = {
      // Name order (name part "Smith  Ann   "): open, untagged, not private, not hidden cards.
      {"defaults", [](TProjReportParams&) {}, {"ADAMS", "INV", "SMITH#1", "SMITH#8"}},
      {"closed too", [](TProjReportParams& p) { p.IncludeClosed = 1; }, {"ACME", "ADAMS", "INV", "SMITH#1", "SMITH#8"}},
      {"closed only", [](TProjReportParams& p) { p.IncludeClosed = 1; p.IncludeOpen = 0; }, {"ACME"}},
      {"tagged too", [](TProjReportParams& p) { p.IncludeTagged = 1; }, {"ADAMS", "BROWN", "INV", "SMITH#1", "SMITH#8"}},
      {"an exact id stops at the first card", [](TProjReportParams& p) { p.CardId = "SMITH"; }, {"SMITH#1"}},
      {"an exact id lists a tagged card", [](TProjReportParams& p) { p.CardId = "BROWN"; }, {"BROWN"}},
      {"a private card of another user never", [](TProjReportParams& p) { p.CardId = "ZED"; }, {}},
      {"a hidden card never", [](TProjReportParams& p) { p.CardId = "HIDDEN"; }, {}},
      {"a contained id", [](TProjReportParams& p) { p.CardId = "&MI"; }, {"SMITH#1", "SMITH#8"}},
      {"master id", [](TProjReportParams& p) { p.MasterId = "M2"; }, {"ADAMS"}},
      {"name and first name", [](TProjReportParams& p) { p.Name = "SMITHBOB"; }, {"SMITH#8"}},
      {"balance from", [](TProjReportParams& p) { p.BalanceFrom = 60; }, {"ADAMS", "INV"}},
      {"balance range", [](TProjReportParams& p) { p.BalanceFrom = -20; p.BalanceTo = 10; }, {"SMITH#1", "SMITH#8"}},
      {"unpaid range", [](TProjReportParams& p) { p.UnpaidFrom = 50; }, {"INV"}},
      {"balance of the last bill", [](TProjReportParams& p) { p.BalanceOfLastBill = 1; p.BalanceFrom = 70; }, {"INV"}},
      {"pay date", [today](TProjReportParams& p) { p.PayDate = int16_t(today - 50); }, {"ADAMS", "INV", "SMITH#8"}},
      {"responsible employee", [](TProjReportParams& p) { p.RespEmployee = "ABC"; }, {"SMITH#1"}},
      {"Misc1 contained", [](TProjReportParams& p) { p.Misc[0] = "HOUSE"; }, {"ADAMS", "SMITH#1"}},
      {"Misc1 & through the Misc pairs", [](TProjReportParams& p) { p.Misc[0] = "&GREEN"; }, {"ADAMS"}},
      {"Misc1 & does not search the note", [](TProjReportParams& p) { p.Misc[0] = "&PARTY"; }, {}},
      {"Misc1 && searches the note in any case", [](TProjReportParams& p) { p.Misc[0] = "&&PARTY"; }, {"SMITH#1"}},
      {"Misc1 && searches the e-mail",
       [](TProjReportParams& p) { p.Misc[0] = "&&PARTY"; p.IncludeTagged = 1; }, {"BROWN", "SMITH#1"}},
      {"all words", [](TProjReportParams& p) { p.Misc[0] = "RED^CAR"; }, {"ADAMS"}},
      {"any word", [](TProjReportParams& p) { p.Misc[0] = "BLUE|GREEN"; }, {"ADAMS", "SMITH#1"}},
      {"all words through every field",
       [](TProjReportParams& p) { p.Misc[0] = "&&GARDEN^ANN"; }, {"SMITH#1"}},
      {"Misc2", [](TProjReportParams& p) { p.Misc[1] = "CAR"; }, {"ADAMS"}},
  };
  // The parameters are shared, so without the reset one case's criteria would also narrow the
  // next.
  for (const Case& c : cases) {
    InitProjReportParams();
    c.set(Records.ProjReportParams);
    EXPECT_EQ(Selected(), c.expected) << c.what;
  }
}

TEST_F(CardSelectTest, ABillNumberNamesItsCardAndPeriod) {
  TProjReportParams& p = Records.ProjReportParams;
  p.ReportType = 3;
  p.BillNumber = 501;
  // INV holds its numbers as 503, 502, 501, so 501 is the third, and the period index counts from
  // 1. The selection itself stores the index and the card id in p.
  EXPECT_EQ(Selected(), V{"INV"});
  EXPECT_EQ(p.PeriodIndex, 3);
  EXPECT_EQ(p.CardId.str(), "INV");
  // A number no card has lists only cards with an empty id: none here.
  InitProjReportParams();
  // The reset just before matters: the first selection left "INV" in p.CardId.
  p.BillNumber = 999;
  EXPECT_EQ(Selected(), V{});
}

TEST_F(CardSelectTest, ARetainerCardWaitsForItsInterval) {
  TProjReportParams& p = Records.ProjReportParams;
  p.ReportType = 0;
  p.BillThrough = int16_t(State.Today);
  // Narrows the run to the one retainer card, so an empty result can only mean that it is held
  // back.
  p.Name = "INVOICE";
  // Period ended 20 days ago: 20 is not less than 1 x 30.4375 - 15.
  EXPECT_EQ(Selected(), V{"INV"});
  TCardRecord inv;
  ASSERT_TRUE(ReadCardInto(6, inv, "T").ok());
  // Two months give 2 x 30.4375 - 15 = 45.875 days. The period ended only 20 days ago, so the card
  // is held back; an interval of 0 below sets no wait.
  inv.RetainerInterval = 2;
  // The selection reads the cards from the file, so the change must be written there before it
  // counts.
  ASSERT_TRUE(WriteCardFrom(6, inv, "T").ok());
  EXPECT_EQ(Selected(), V{});
  inv.RetainerInterval = 0;
  ASSERT_TRUE(WriteCardFrom(6, inv, "T").ok());
  EXPECT_EQ(Selected(), V{"INV"});
}

TEST_F(CardSelectTest, NewItemsOfBillRunsWithAllProjects) {
  Switches.BillAllProjects = true;
  TCardRecord adams;
  ASSERT_TRUE(ReadCardInto(7, adams, "T").ok());
  adams.HasNewItems = 1;
  ASSERT_TRUE(WriteCardFrom(7, adams, "T").ok());
  TProjReportParams& p = Records.ProjReportParams;
  p.BalanceTo = 100;  // Adams (1000) is out of range
  p.ReportType = 0;
  p.BillMode = 2;
  // Adams is listed in spite of the 1000 balance: with BillAllProjects on, its new items outweigh
  // the balance range in this bill run.
  EXPECT_EQ(Selected(), (V{"ADAMS", "INV", "SMITH#1", "SMITH#8"}));
  p.ReportType = 3;
  p.BalanceTo = 0;
  // With report type 3 the result turns round and Adams, the card given new items, is left out.
  // INV at 80 and Bob at 5 still pass, so a BalanceTo of 0 is not an upper limit of zero.
  EXPECT_EQ(Selected(), (V{"INV", "SMITH#1", "SMITH#8"}));
}

TEST_F(CardSelectTest, SortKeysAndTotals) {
  TProjReportParams& p = Records.ProjReportParams;
  const TCardRecord smith = [] {
    TCardRecord c;
    EXPECT_TRUE(ReadCardInto(1, c, "T").ok());
    return c;
  }();
  // The position in CardSortKeys chooses the field and the value its rank in the key; 0 leaves the
  // field out. Here the name comes first in 13 columns, then the id.
  p.CardSortKeys = {1, 2, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BuildProjectSortKey(smith, p, kProjectCards, State.Today, 0).substr(0, 15), "Smith  Ann   SM");
  p.CardSortKeys = {0, 0, 0, 1, 0, 2, 3, 0};
  std::string payDay = std::to_string(State.Today - 40);
  // Day numbers are padded to six digits so that comparing text gives date order. The subtraction
  // is unsigned and relies on the number having no more than six digits.
  payDay.insert(0, 6 - payDay.size(), '0');
  // Balance, zip and pay date follow each other in 8, 15 and 6 columns. The zip "12 345" loses its
  // inner space, and -12.50 becomes "0" and 0000013.
  EXPECT_EQ(BuildProjectSortKey(smith, p, kProjectCards, State.Today, 0).substr(0, 29),
            "00000013" "12345          " + payDay);
  // The balance part: "1" for a balance of 0 or more, "0" for a negative
  // one, then the whole amount in 7 digits; so a zero balance sorts with the
  // positive ones, before every card that is owed money.
  p.CardSortKeys = {0, 0, 0, 1, 0, 0, 0, 0};
  struct Balance {
    double balance;
    const char* key;
  };
  // The sign is taken before rounding: -0.4 gets the "0" of a negative amount though its digits
  // are all zero, while -0.0 counts as zero and gets "1".
  for (const Balance& b : {Balance{0, "10000000"}, Balance{-0.0, "10000000"}, Balance{0.4, "10000000"},
                           Balance{1234.6, "10001235"}, Balance{-12.5, "00000013"}, Balance{-0.4, "00000000"}}) {
    TCardRecord c = smith;
    c.Balance = b.balance;
    EXPECT_EQ(BuildProjectSortKey(c, p, kProjectCards, State.Today, 0).substr(0, 8), b.key) << b.balance;
  }
  p.CardSortKeys = {0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Selected(), (V{"SMITH#1", "ADAMS", "INV", "SMITH#8"}));  // empty Misc1 last
  // With 4 as the last argument the key starts with the sign digit and the amount in 14 columns
  // with two decimals, although CardSortKeys names only Misc1.
  EXPECT_EQ(BuildProjectSortKey(smith, p, kProjectCards, State.Today, 4).substr(0, 15), "0         12.50");
  // Totals: unpaid older than 0 days (entry 0), balances (entry 12).
  for (auto& t : Tables.ListingTotals) t = Real48();
  InitProjReportParams();
  (void)Selected();
  EXPECT_DOUBLE_EQ(Tables.ListingTotals[0].value(), 80);
  EXPECT_DOUBLE_EQ(Tables.ListingTotals[1].value(), 0);
  // Only selected cards are added up: Acme's 300 (closed) and Brown's 50 (tagged) are missing from
  // the sum of 1072.50.
  EXPECT_DOUBLE_EQ(Tables.ListingTotals[12].value(), 1000 + 80 - 12.5 + 5);
}

// A line's columns, and the card it stands for as a list file record
// gives it back.
int32_t CardNumThroughFile(const TProjLine& line) {
  // The decoder gets a bare pointer without a length, so the encoded bytes must stay alive in this
  // string until it has run.
  const std::string bytes = EncodeProjListRecord({"sort", line});
  return ProjLineCardNum(DecodeProjListRecord(reinterpret_cast<const uint8_t*>(bytes.data())).Line);
}

TEST_F(CardSelectTest, ListLinesKeepTheirColumns) {
  TCardRecord smith;
  ASSERT_TRUE(ReadCardInto(1, smith, "T").ok());
  smith.ColorLetter = 'C';
  smith.MasterId = "MSTR";
  TProjReportParams& p = Records.ProjReportParams;
  p.ReportType = 0;
  const auto text = [&](const TCardRecord& card, int32_t rec, int16_t kind, int destination) {
    return ProjLineText(BuildProjectListLine(card, rec, p, kind, destination, State.Today));
  };
  std::string line = text(smith, 1, kProjectCards, 1);
  ASSERT_EQ(line.size(), 125u);
  // Column 12 carries a mark for report type 0; further down, type 1 leaves it blank.
  EXPECT_EQ(line.substr(0, 15), "SMITH       * A");
  EXPECT_EQ(line.substr(14, 36), PadRight("Ann Smith", 36));
  // A negative balance is shown in angle brackets instead of with a minus sign.
  EXPECT_EQ(line.substr(79, 9), "<  12.50>");
  EXPECT_EQ(line.substr(106, 6), "000001");
  EXPECT_EQ(line.substr(112, 13), "MSTR        C");
  EXPECT_EQ(CardNumThroughFile(BuildProjectListLine(smith, 1, p, kProjectCards, 1, State.Today)), 1);
  // A balance too wide for its column does not move the record number.
  smith.Balance = 12345678.5;
  // 12345678.50 needs 11 characters and the column has 9, yet the number must still start at
  // column 106.
  EXPECT_EQ(text(smith, 31999, kProjectCards, 1).substr(106, 6), "031999");
  EXPECT_EQ(CardNumThroughFile(BuildProjectListLine(smith, 31999, p, kProjectCards, 1, State.Today)), 31999);
  p.ReportType = 1;
  EXPECT_EQ(text(smith, 2, kProjectCards, 1)[12], ' ');
  // Aged balances: wider columns off the screen.
  p.ReportType = 2;
  smith.Balance = -12.5;
  const std::string screen = text(smith, 1, kProjectCards, 1);
  const std::string printed = text(smith, 1, kProjectCards, 2);
  EXPECT_EQ(screen.substr(15, 9), " < 12.50>");
  EXPECT_EQ(printed.substr(15, 12), " <    12.50>");
  // In this report the colour letter directly follows the record number, with no master id between
  // them.
  EXPECT_EQ(screen.substr(106, 7), "000001C");
  EXPECT_EQ(CardNumThroughFile(BuildProjectListLine(smith, 1, p, kProjectCards, 1, State.Today)), 1);
  // Phone book.
  TCardRecord jones = test::NewCard("JONES", "Jones", "Jim");
  jones.Phone = "555 1234";
  p.ReportType = 1;
  line = text(jones, 7, kPhoneBookCards, 1);
  EXPECT_EQ(line.substr(14, 30), PadRight("Jim Jones", 30));
  EXPECT_EQ(line.substr(75, 15), PadRight("555 1234", 15));
  EXPECT_EQ(line.substr(106, 6), "000007");
  EXPECT_EQ(CardNumThroughFile(BuildProjectListLine(jones, 7, p, kPhoneBookCards, 1, State.Today)), 7);
}

TEST_F(CardSelectTest, MoreThan32000CardsAreSelectedAndListed) {
  test::WriteSampleCardSet(dir_ / "data", "PROJ", 32010);
  // The card set was replaced by a larger one, so the files are assigned again before anything
  // reads them.
  AssignCardFiles();
  TProjReportParams& p = Records.ProjReportParams;
  // Closed and tagged cards are let in so that these two filters cannot hide the high record
  // numbers.
  p.IncludeClosed = 1;
  p.IncludeTagged = 1;
  p.PayDate = 0;
  p.CardSortKeys = {0, 0, 0, 0, 0, 0, 1, 0};  // pay date
  const auto kept = SelectReportProjects(p, CurrentSelectContext());
  bool high = false;
  // One record from 32001 to 32010 among the results is enough to show that the selection does not
  // stop at 32000.
  for (const TSortedCard& s : kept) high = high || s.RecNum > 32000;
  EXPECT_TRUE(high);
  TCardRecord card;
  ASSERT_TRUE(ReadCardInto(32005, card, "T").ok());
  p.ReportType = 1;
  EXPECT_EQ(CardNumThroughFile(BuildProjectListLine(card, 32005, p, kProjectCards, 1, State.Today)), 32005);
}

}  // namespace
}  // namespace calvenor
