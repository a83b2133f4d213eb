// Bills and invoices of the billing fixture: drafts, new bills and reprints;
// after each the cards' histories, balances, billed marks and invoice
// numbers are checked against a recomputation from the records, and the
// printed bill is read back from the PDF.

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cards/billprint.h"
#include "cards/listpages.h"
#include "core/cfgstore.h"
#include "core/textutil.h"
#include "platform/printer.h"
#include "tests/cards/billfixture.h"
#include "tests/support/childprocess.h"

namespace calvenor {
namespace {

using test::BillDay;
using Lines = std::vector<std::string>;

const Lines kBillFormat = {
    "|FONTNAME \"Courier New\"",
    "|FONTSIZE 10",
    "|LINEHEIGHT 100",
    "|TOP 300",
    "|LEFTMARGIN 300",
    "Bill ~/____ for ~D",
    "|TRANS=TEPA",
    "~2xxxxxx ~axxxxxxxxxxxxxxxxxx ~hxxxxxxxxx",
    "Previous balance     ~2",
    "Fees                 ~3",
    "Costs                ~4",
    "Payments             ~5",
    "Tax                  ~+",
    "Amount due           ~8",
};

class BillRunTest : public test::BillingTest {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    State.Today = BillDay(3, 31);
    MainConfig.LastInvoiceNumber = 100;
    ASSERT_TRUE(WriteMainConfig("T"));
    for (const char* name : {"BILFMT1.DAB", "BILFMT0.DAB", "INVFMT1.DAB", "INVFMT0.DAB"})
      test::WriteFile(dir_ / name, test::TemplateText(kBillFormat));
    FormEntries.ProjectTransactions = &ListProjectTransactions;
  }

  TBillRequest Request(int type, int mode) {
    TBillRequest r;
    r.ReportType = type;
    r.Mode = mode;
    r.StatementDate = State.Today;
    r.Destination = 1;
    return r;
  }

  // Runs the request over every card; the outcomes.
  std::vector<TBillOutcome> RunAll(const TBillRequest& r, int first = 1, int last = 4) {
    std::vector<TBillOutcome> out;
    for (int n = first; n <= last; ++n) out.push_back(RunCardBill(n, r));
    return out;
  }

  // The line of the document that begins with `head`, after it.
  static std::string After(const Lines& lines, const std::string& head) {
    for (const std::string& l : lines)
      if (l.rfind(head, 0) == 0) return TrimStr(l.substr(head.size()));
    return "?";
  }

  // The history entry 0 of each card equals the bill recomputed from the
  // records over its period, on top of the balance of the bill before.
  void ExpectBillsMatchTheRecords(const std::vector<TBillOutcome>& outcomes, const std::vector<double>& before) {
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE("card " + std::to_string(n));
      const TBillOutcome& o = outcomes[size_t(n - 1)];
      ASSERT_EQ(o.Status, TBillStatus::kPrinted);
      const TCardRecord c = StoredCard(n);
      const TTotals t = Recompute(c.CardId.str(), o.PeriodStart, o.PeriodEnd);
      const double expected = t.Balance(before[size_t(n - 1)]);
      EXPECT_NEAR(c.BillBalances[0].value(), expected, 0.005);
      EXPECT_NEAR(c.BillUnpaid[0].value(), expected, 0.005);
      EXPECT_EQ(c.BillPeriodEnds[0], State.Today);
      EXPECT_EQ(c.BillDates[0], State.Today);
      EXPECT_EQ(c.HasNewItems, 0);
      EXPECT_EQ(After(o.Lines, "Amount due"), FormatReal(2, expected));
      for (const TStored& s : Stored()) {
        if (s.E.ProjectNum != c.CardId || s.E.Deleted) continue;
        EXPECT_EQ(s.E.Billed, 1) << s.E.Description[0].str();
      }
    }
  }
};

TEST_F(BillRunTest, NewBillsPostTheRecordsIntoTheHistoriesAndAgainTheSameDayReplaceThem) {
  const std::vector<double> before = {500, 0, 0, 0};
  const std::vector<TBillOutcome> first = RunAll(Request(0, kNewBill));
  ExpectBillsMatchTheRecords(first, before);
  const TCardRecord hourly = StoredCard(1);
  EXPECT_EQ(first[0].PeriodStart, BillDay(2, 1));
  EXPECT_EQ(hourly.BillPeriodEnds[1], BillDay(1, 31));  // the earlier bill moved one place
  EXPECT_NEAR(hourly.BillBalances[0].value(), 500 + 400 + 25 - 100 - 5 + 20, 0.005);
  EXPECT_NEAR(hourly.Balance.value(), 720, 0.005);  // the two retainer charges with their tax
  // A first bill starts on the day the card was opened.
  EXPECT_EQ(first[1].PeriodStart, BillDay(1, 2));
  EXPECT_EQ(StoredCard(2).BillPeriodEnds[1], BillDay(1, 1));
  // A second run stopped after two cards and started again over all four: no
  // card is billed twice.
  (void)RunAll(Request(0, kNewBill), 1, 2);
  const std::vector<TBillOutcome> again = RunAll(Request(0, kNewBill));
  ExpectBillsMatchTheRecords(again, before);
  for (int n = 1; n <= 4; ++n) {
    const TCardRecord c = StoredCard(n);
    EXPECT_EQ(again[size_t(n - 1)].HistoryIndex, 1);
    EXPECT_EQ(c.BillPeriodEnds[1], n == 1 ? BillDay(1, 31) : BillDay(1, 1));
    EXPECT_EQ(c.BillPeriodEnds[2], 0);
  }
  EXPECT_NEAR(StoredCard(1).Balance.value(), 720, 0.005);
}

TEST_F(BillRunTest, DraftsWriteNothing) {
  for (int type : {0, 3}) {
    const auto files = test::ReadFilesUnder(dir_.path());
    const std::vector<TBillOutcome> drafts = RunAll(Request(type, kDraftBill));
    EXPECT_EQ(test::ReadFilesUnder(dir_.path()), files);
    EXPECT_EQ(drafts[0].Status, TBillStatus::kPrinted);
    // A bill shows the month's retainer charges; an invoice has none.
    const double charges = type == 0 ? 200 + 20 : 0;
    EXPECT_EQ(After(drafts[0].Lines, "Amount due"), FormatReal(2, 500 + 200 + 25 - 100 - 5 + charges));
    EXPECT_EQ(drafts[0].InvoiceNumber, 0);
  }
}

TEST_F(BillRunTest, InvoiceNumbersAreDrawnOnceAndKeptWhenPrintedAgain) {
  const std::vector<TBillOutcome> first = RunAll(Request(3, kNewBill));
  std::set<int32_t> numbers;
  for (int n = 1; n <= 4; ++n) {
    const TBillOutcome& o = first[size_t(n - 1)];
    numbers.insert(o.InvoiceNumber);
    const TCardRecord c = StoredCard(n);
    EXPECT_EQ(c.InvoiceNumbers[0], o.InvoiceNumber);
    EXPECT_EQ(c.InvoiceSequence[0], 1);
    EXPECT_EQ(c.InvoicePeriodEnds[0], State.Today);
    EXPECT_EQ(After(o.Lines, "Bill"), std::to_string(o.InvoiceNumber).insert(0, 3, '0') + " for " +
                                          TrimStr(c.FirstName.empty() ? c.Name.str() : c.FirstName.str() + " " + c.Name.str()));
    for (const TStored& s : Stored()) {
      if (s.E.ProjectNum != c.CardId || s.E.Deleted) continue;
      EXPECT_EQ(s.E.InvoiceNum, o.InvoiceNumber);
    }
  }
  EXPECT_EQ(numbers, (std::set<int32_t>{101, 102, 103, 104}));
  ASSERT_TRUE(ReadMainConfig("T"));
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 104);
  // Started again the same day, and reprinted: the same numbers; the
  // counter never goes back.
  const std::vector<TBillOutcome> again = RunAll(Request(3, kNewBill));
  TBillRequest reprint = Request(3, kReprintBill);
  reprint.PeriodIndex = 1;
  const std::vector<TBillOutcome> old = RunAll(reprint);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(again[size_t(n - 1)].InvoiceNumber, first[size_t(n - 1)].InvoiceNumber);
    EXPECT_EQ(old[size_t(n - 1)].InvoiceNumber, first[size_t(n - 1)].InvoiceNumber);
    EXPECT_EQ(StoredCard(n).InvoiceNumbers[0], first[size_t(n - 1)].InvoiceNumber);
    EXPECT_EQ(StoredCard(n).InvoiceNumbers[1], 0);
  }
  ASSERT_TRUE(ReadMainConfig("T"));
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 104);
  // An invoice run takes back no retainer charge.
  EXPECT_NEAR(StoredCard(1).Balance.value(), 500, 0.005);
}

TEST_F(BillRunTest, AReprintWhoseBalanceChangedDropsTheNewerBills) {
  TBillRequest february = Request(0, kNewBill);
  february.BillThrough = BillDay(2, 29);
  ASSERT_EQ(RunCardBill(1, february).Status, TBillStatus::kPrinted);
  ASSERT_EQ(RunCardBill(1, Request(0, kNewBill)).Status, TBillStatus::kPrinted);
  TCardRecord c = StoredCard(1);
  ASSERT_EQ(c.BillPeriodEnds[0], BillDay(3, 31));
  ASSERT_EQ(c.BillPeriodEnds[1], BillDay(2, 29));
  ASSERT_EQ(c.BillPeriodEnds[2], BillDay(1, 31));
  const double februaryBalance = c.BillBalances[1].value();
  // A late cost in February; February's bill printed again.
  Add(test::LogEntry("P100", 10, BillDay(2, 25), 30, "Late courier"));
  TBillRequest reprint = Request(0, kReprintBill);
  reprint.PeriodIndex = 2;
  const TBillOutcome o = RunCardBill(1, reprint);
  ASSERT_EQ(o.Status, TBillStatus::kPrinted);
  EXPECT_EQ(o.PeriodStart, BillDay(2, 1));
  EXPECT_EQ(o.PeriodEnd, BillDay(2, 29));
  c = StoredCard(1);
  EXPECT_EQ(c.BillPeriodEnds[0], BillDay(2, 29));
  EXPECT_NEAR(c.BillBalances[0].value(), februaryBalance + 30, 0.005);
  EXPECT_EQ(c.BillPeriodEnds[1], BillDay(1, 31));
  EXPECT_EQ(c.BillPeriodEnds[2], 0);
  for (int k = 0; k < 11; ++k) EXPECT_LE(c.BillUnpaid[size_t(k + 1)].value(), c.BillUnpaid[size_t(k)].value());
}

TEST_F(BillRunTest, TheHistoryKeepsTheElevenNewestBillsWhenItMoves) {
  TCardRecord c = StoredCard(4);
  for (int i = 0; i < 12; ++i) {
    c.BillPeriodEnds[size_t(i)] = int16_t(BillDay(2, 29) - 30 * i);
    c.BillBalances[size_t(i)] = Real48(10.0 * (12 - i));
    c.BillUnpaid[size_t(i)] = Real48(1.0 * (12 - i));
  }
  c.DateOpened = int16_t(BillDay(2, 29) - 400);
  ASSERT_TRUE(WriteCardFrom(4, c, "T").ok());
  ASSERT_EQ(RunCardBill(4, Request(0, kNewBill)).Status, TBillStatus::kPrinted);
  const TCardRecord after = StoredCard(4);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(after.BillPeriodEnds[size_t(i)], c.BillPeriodEnds[size_t(i - 1)]) << i;
  EXPECT_NEAR(after.BillBalances[0].value(), 120 + 12.5, 0.005);
}

// After a posting no older bill shows more unpaid than a newer one: an
// older bill's unpaid part is lowered to the newer one's, from the newest
// down, whatever the history held.
TEST_F(BillRunTest, UnpaidNeverRisesFromNewerToOlderBills) {
  struct Case {
    const char* name;
    std::vector<double> unpaid;  // entries 0.. before the bill, newest first
    int mode;
  };
  const Case cases[] = {
      {"older bills owing more", {40, 300, 250, 600}, kNewBill},
      {"already falling", {90, 80, 70, 0}, kNewBill},
      {"a reprint of the bill before", {40, 300, 250, 600}, kReprintBill},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TCardRecord c = StoredCard(4);
    for (size_t i = 0; i < 12; ++i) {
      c.BillPeriodEnds[i] = i < k.unpaid.size() ? int16_t(BillDay(2, 29) - 30 * int(i)) : int16_t(0);
      c.BillBalances[i] = Real48(i < k.unpaid.size() ? 1000.0 : 0.0);
      c.BillUnpaid[i] = Real48(i < k.unpaid.size() ? k.unpaid[i] : 0.0);
    }
    c.DateOpened = int16_t(BillDay(2, 29) - 400);
    ASSERT_TRUE(WriteCardFrom(4, c, "T").ok());
    TBillRequest r = Request(0, k.mode);
    r.PeriodIndex = k.mode == kReprintBill ? 1 : 0;
    ASSERT_EQ(RunCardBill(4, r).Status, TBillStatus::kPrinted);
    const TCardRecord after = StoredCard(4);
    for (size_t i = 0; i + 1 < 12; ++i)
      EXPECT_LE(after.BillUnpaid[i + 1].value(), after.BillUnpaid[i].value() + 0.005) << "entry " << i + 1;
  }
}

TEST_F(BillRunTest, RefusalsAndSkips) {
  // A reprint without a chosen earlier bill is refused, whatever the card.
  TBillRequest reprint = Request(0, kReprintBill);
  reprint.PeriodIndex = 0;
  EXPECT_EQ(RunCardBill(1, reprint).Status, TBillStatus::kRefused);
  // A card without an earlier bill has none to print again.
  reprint.PeriodIndex = 1;
  EXPECT_EQ(RunCardBill(2, reprint).Status, TBillStatus::kSkipped);
  // A period that ends before it starts: the card the request names is told.
  TBillRequest early = Request(0, kNewBill);
  early.BillThrough = BillDay(1, 1);
  early.CardId = "P200";
  EXPECT_EQ(RunCardBill(2, early).Status, TBillStatus::kSkipped);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find("P200" + GetText(1685)), std::string::npos) << dialogs_[0];
  early.CardId.clear();
  EXPECT_EQ(RunCardBill(2, early).Status, TBillStatus::kSkipped);
  EXPECT_EQ(dialogs_.size(), 1u);
  // A missing format is named as the run needed it: a draft's is format 0
  // whatever the card's number.
  TCardRecord c = StoredCard(3);
  c.BillFormat = "7";
  ASSERT_TRUE(WriteCardFrom(3, c, "T").ok());
  std::filesystem::remove(dir_ / "BILFMT0.DAB");
  std::filesystem::remove(dir_ / "INVFMT0.DAB");
  struct Case {
    int type, mode;
    std::string said;
  };
  for (const Case& m : {Case{0, kNewBill, "P300" + GetText(1018) + " 7 (BILFMT7.DAB), " + GetText(19)},
                        Case{0, kDraftBill, "P300" + GetText(1018) + " 0 (BILFMT0.DAB), " + GetText(19)},
                        Case{3, kDraftBill, "P300" + GetText(2048) + " 0 (INVFMT0.DAB), " + GetText(19)}}) {
    dialogs_.clear();
    EXPECT_EQ(RunCardBill(3, Request(m.type, m.mode)).Status, TBillStatus::kNoFormat);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], m.said);
  }
  EXPECT_EQ(StoredCard(3).BillPeriodEnds[0], 0);
}

// The printed bill and invoice read back from the PDF show the posted
// figures; their first pages are pictured.
TEST_F(BillRunTest, PrintedBillAndInvoiceReadBackFromThePdf) {
  if (test::RunCommand("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  for (int type : {0, 3}) {
    SCOPED_TRACE(type);
    const std::string pdf = (dir_ / (type == 0 ? "BILL.PDF" : "INVOICE.PDF")).string();
    platform::Printer()->SetOutputFile(pdf);
    TBillRequest r = Request(type, kNewBill);
    r.Destination = 2;
    const TBillOutcome o = RunCardBill(1, r);
    ASSERT_EQ(o.Status, TBillStatus::kPrinted);
    EndListPrintJob();
    const std::string text = test::PdfText(pdf);
    const TCardRecord c = StoredCard(1);
    const std::string due = FormatReal(2, type == 0 ? c.BillBalances[0].value() : o.NewBalance);
    for (const std::string& expected :
         {std::string("Drafting the contract"), std::string("Amount due"), due, std::string("160.00"),
          std::string("100.00>")})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    if (type == 3) {
      EXPECT_NE(text.find(std::to_string(o.InvoiceNumber)), std::string::npos) << text;
    }
    const std::string png = test::TestImagePath(type == 0 ? "bill-page.png" : "invoice-page.png").string();
    const std::string stem = png.substr(0, png.size() - 4);
    (void)test::RunCommand("pdftoppm -png -r 60 -f 1 -singlefile '" + pdf + "' '" + stem + "' 2>&1");
    EXPECT_TRUE(std::filesystem::exists(png));
  }
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// Two copies of the program make the invoices of different cards at once:
// every number is given once, and the counter ends at the last one.
TEST_F(BillRunTest, TwoStationsInvoicingAtOnceNeverShareANumber) {
  std::vector<TCardRecord> cards;
  for (int i = 1; i <= 40; ++i) {
    TCardRecord c = test::NewCard("C" + std::to_string(100 + i), "Client");
    c.DateOpened = int16_t(BillDay(1, 2));
    cards.push_back(c);
    Add(test::LogEntry(c.CardId.view(), 10, BillDay(3, 1 + i % 28), 10.0 + i, "Work"));
  }
  test::WriteCardSet(dir_.path(), "PROJ", cards);
  const std::string texts = (test::SourceDir() / "resources" / "NOTICES.TXT").string();
  const std::string program = test::HelperProgram("stations", "calvenor_bill_station");
  auto args = [&](const char* who, int first, int last) {
    return test::StationArgs(dir_.str(), who,
                             {texts, "invoices", std::to_string(first), std::to_string(last), std::to_string(State.Today)});
  };
  test::ChildProcess a(program, args("AAA", 1, 20));
  test::ChildProcess b(program, args("BBB", 21, 40));
  std::vector<std::string> lines = a.Lines();
  for (const std::string& l : b.Lines()) lines.push_back(l);
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  std::set<int32_t> numbers;
  for (const std::string& l : lines) {
    int card = 0, number = 0;
    ASSERT_EQ(std::sscanf(l.c_str(), "invoice %d %d", &card, &number), 2) << l;
    EXPECT_TRUE(numbers.insert(number).second) << "given twice: " << number;
    EXPECT_EQ(StoredCard(card).InvoiceNumbers[0], number);
    // The entries of the card carry the number of its invoice.
    for (const TStored& s : Stored()) {
      if (s.E.ProjectNum != cards[size_t(card - 1)].CardId) continue;
      EXPECT_EQ(s.E.InvoiceNum, number);
    }
  }
  EXPECT_EQ(numbers.size(), 40u);
  EXPECT_EQ(*numbers.begin(), 101);
  EXPECT_EQ(*numbers.rbegin(), 140);
  ASSERT_TRUE(ReadMainConfig("T"));
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 140);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// After today's bill a draft, and the bill made again, show the bill posted.
TEST_F(BillRunTest, BilledTodayADraftAndTheBillMadeAgainShowThePostedBill) {
  ASSERT_EQ(RunCardBill(1, Request(0, kNewBill)).Status, TBillStatus::kPrinted);
  const double posted = StoredCard(1).BillBalances[0].value();
  const TBillOutcome draft = RunCardBill(1, Request(0, kDraftBill));
  EXPECT_EQ(draft.HistoryIndex, 1);
  EXPECT_EQ(draft.PeriodStart, BillDay(2, 1));
  EXPECT_EQ(After(draft.Lines, "Amount due"), FormatReal(2, posted));
  const TBillOutcome again = RunCardBill(1, Request(0, kNewBill));
  EXPECT_EQ(After(again.Lines, "Amount due"), FormatReal(2, posted));
  EXPECT_NEAR(StoredCard(1).BillBalances[0].value(), posted, 0.005);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

const Lines kSummaryFormat = {
    "|FONTNAME \"Courier New\"",
    "|FONTSIZE 10",
    "|LINEHEIGHT 100",
    "|TOP 300",
    "|LEFTMARGIN 300",
    "Summary for ~D",
    "|TRANS=T",
    "~rxxxxxxxxx ~txxxxxxxx ~zxxxxxxxx",
    "Group fees           ~3",
    "Group due            ~8",
};

// Three cards of master P200 billed to the printer: the master's summary
// bill read back from the PDF lists each member's bill and comes to the sum
// of their bills recomputed from the records; it posts nothing.
TEST_F(BillRunTest, AMastersSummaryBillIsTheSumOfItsMembersBills) {
  if (test::RunCommand("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  test::WriteFile(dir_ / "BILFMT99.DAB", test::TemplateText(kSummaryFormat));
  for (int n = 2; n <= 4; ++n) {
    TCardRecord c = StoredCard(n);
    c.MasterId = "P200";
    ASSERT_TRUE(WriteCardFrom(n, c, "T").ok());
  }
  const std::string pdf = (dir_ / "SUMMARY.PDF").string();
  platform::Printer()->SetOutputFile(pdf);
  TBillRequest r = Request(0, kNewBill);
  r.Destination = 2;
  TMasterSummary summary;
  std::vector<TBillOutcome> bills;
  for (int n = 2; n <= 4; ++n) {
    bills.push_back(RunCardBill(n, r));
    ASSERT_EQ(bills.back().Status, TBillStatus::kPrinted);
    ASSERT_TRUE(AddMasterMember(summary, StoredCard(n), bills.back()));
  }
  EXPECT_EQ(summary.MasterId, "P200");
  const TCardRecord masterBefore = StoredCard(2);
  const TBillOutcome total = PrintMasterBill(summary, r);
  EndListPrintJob();
  ASSERT_EQ(total.Status, TBillStatus::kPrinted);
  EXPECT_TRUE(summary.Members.empty());
  // Each member's bill is its records recomputed; the summary is their sum.
  double due = 0, fees = 0;
  for (int n = 2; n <= 4; ++n) {
    const TBillOutcome& o = bills[size_t(n - 2)];
    const TTotals t = Recompute(StoredCard(n).CardId.str(), o.PeriodStart, o.PeriodEnd);
    EXPECT_NEAR(o.NewBalance, t.Balance(0), 0.005);
    due += t.Balance(0);
    fees += t.Fees;
  }
  EXPECT_NEAR(total.NewBalance, due, 0.005);
  const std::string text = test::PdfText(pdf);
  EXPECT_NE(text.find("Summary for"), std::string::npos) << text;
  // Each line of the summary: its head, then the figures in that order.
  auto lineOf = [&](const std::string& head) {
    const size_t at = text.find("\n" + head);
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  struct TLine {
    std::string Head, First, Second;
  };
  for (const TLine& l : {TLine{"P200", "120.00", "120.00"}, TLine{"P300", "400.00", "400.00"},
                         TLine{"P400", "0.00", "12.50"}, TLine{"Group fees", FormatReal(2, fees), ""},
                         TLine{"Group due", FormatReal(2, due), ""}}) {
    const std::string line = lineOf(l.Head);
    const size_t first = line.find(l.First);
    EXPECT_NE(first, std::string::npos) << l.Head << "\n" << text;
    if (first != std::string::npos) {
      EXPECT_NE(line.find(l.Second, first + l.First.size()), std::string::npos) << line;
    }
  }
  // The master card keeps its own bill: the summary posts nothing.
  const TCardRecord masterAfter = StoredCard(2);
  EXPECT_EQ(masterAfter.BillPeriodEnds, masterBefore.BillPeriodEnds);
  EXPECT_DOUBLE_EQ(masterAfter.Balance.value(), masterBefore.Balance.value());
  EXPECT_EQ(dialogs_.size(), 0u);
}

// A summary holds 50 members: the next card is refused with a message; a
// summary for the screen is not made.
TEST_F(BillRunTest, SummaryLimitsAndScreenRuns) {
  TMasterSummary summary;
  TCardRecord member = StoredCard(2);
  member.MasterId = "P200";
  TBillOutcome bill;
  bill.NewBalance = 1;
  for (size_t i = 0; i < TMasterSummary::kMaxMembers; ++i) ASSERT_TRUE(AddMasterMember(summary, member, bill));
  EXPECT_FALSE(AddMasterMember(summary, member, bill));
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], GetText(1212) + "P200\".");
  EXPECT_EQ(summary.Members.size(), TMasterSummary::kMaxMembers);
  test::WriteFile(dir_ / "BILFMT99.DAB", test::TemplateText(kSummaryFormat));
  const TBillOutcome screen = PrintMasterBill(summary, Request(0, kNewBill));
  EXPECT_EQ(screen.Status, TBillStatus::kSkipped);
  EXPECT_TRUE(screen.Lines.empty());
  EXPECT_TRUE(summary.Members.empty());
}

}  // namespace
}  // namespace calvenor
