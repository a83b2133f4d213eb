// The transaction listing of a card and its billing walk, on the billing
// fixture: lines, bill totals, billed marks, retainer charges taken back and
// posted again, and the runs that must write nothing.

#include <chrono>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "cards/projtrans.h"
#include "cards/templcmd.h"
#include "core/kinds.h"
#include "events/recur.h"
#include "tests/cards/billfixture.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesystemfacts.h"

namespace calvenor {
namespace {

using test::BillDay;
using Lines = std::vector<std::string>;

// Date, description (21 columns) and amount (11 columns).
const std::string kLayout = "~2xxxxxx ~axxxxxxxxxxxxxxxxxx ~hxxxxxxxxx";

class TransactionWalkTest : public test::BillingTest {
 protected:
  // Walks card n over the period with the types given by their letters and
  // returns the texts of the lines (the 38-character key removed).
  Lines Walk(int32_t n, const std::string& types, int32_t from, int32_t to) {
    Cards.CurrentCardNum = n;
    Records.CardRec = StoredCard(n);
    DocRun.List.clear();
    DocRun.LineKeyBase = 1000;
    DocRun.TransactionTypes = TransactionTypeMask(types);
    DocRun.TransactionLayout = kLayout;
    DocRun.DescriptionColumn = 10;
    DocRun.DescriptionIndent = 10;
    DocRun.DescriptionWidth = 21;
    DocRun.BillPeriodBegin = int16_t(from);
    DocRun.BillPeriodEnd = int16_t(to);
    for (Real48& t : Tables.ListingTotals) t = Real48();
    ListProjectTransactions();
    Lines out;
    std::vector<std::string> sorted = DocRun.List;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return a.compare(0, 38, b, 0, 38) < 0; });
    for (const std::string& l : sorted) {
      // The text without the screen tail and its padding.
      std::string text = l.substr(38, std::min<size_t>(l.size() - 38, 163 - 38));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out.push_back(text);
    }
    return out;
  }
  double Slot(int s) { return Tables.ListingTotals[size_t(s)].value(); }
  int LiveCharges(int32_t card) {
    int count = 0;
    for (const TStored& s : Stored())
      if (s.E.AutoCharge && !s.E.Deleted && s.E.ProjectNum == cards_[size_t(card - 1)].CardId) ++count;
    return count;
  }
};

TEST_F(TransactionWalkTest, BillListsTheCardsEntriesPostsRetainersAndMarksThemBilled) {
  const Lines lines = Walk(1, "TEPA", BillDay(2, 1), BillDay(3, 31));
  EXPECT_EQ(lines, (Lines{
                       "05-02-24 Drafting the contract    160.00",
                       "         with the other side",
                       "         and their counsel",
                       "10-02-24 Courier                   25.00",
                       "12-02-24 Call not charged       no charge",
                       "20-02-24 Payment, thank you   <   100.00>",
                       "29-02-24 Monthly retainer (Feb    100.00",
                       "         24)",
                       "03-03-24 Review                    40.00",
                       "06-03-24 Rounding             <     5.00>",
                       "31-03-24 Monthly retainer (Mar    100.00",
                       "         24)",
                   }));
  // The totals equal the records: the charges are in the logs now.
  const TTotals t = Recompute("P100", BillDay(2, 1), BillDay(3, 31));
  EXPECT_DOUBLE_EQ(t.Fees, 400);
  EXPECT_DOUBLE_EQ(Slot(0), t.Fees);
  EXPECT_DOUBLE_EQ(Slot(1), t.Costs);
  EXPECT_DOUBLE_EQ(Slot(2), t.Payments);
  EXPECT_DOUBLE_EQ(Slot(3), t.Adjustments);
  EXPECT_DOUBLE_EQ(Slot(7), t.Tax);
  EXPECT_DOUBLE_EQ(t.Tax, 20);
  EXPECT_DOUBLE_EQ(Slot(4), 4);  // hours of the charged fees; the charge not made counts none
  // The balance took the two charges with their tax.
  EXPECT_DOUBLE_EQ(StoredCard(1).Balance.value(), 720);
  EXPECT_DOUBLE_EQ(Records.CardRec.Balance.value(), 720);
  // Every listed entry of the card is billed; nobody else's.
  for (const TStored& s : Stored()) {
    const bool own = s.E.ProjectNum.view() == "P100";
    EXPECT_EQ(s.E.Billed, own ? 1 : 0) << s.E.Description[0].str();
  }
  EXPECT_EQ(LiveCharges(1), 2);
  // The charges have their index entries.
  TCalIndexRecord block;
  const std::string feb = LogFilePath(dir_.str(), 2024, 2);
  ASSERT_TRUE(ReadCalIndexInto(CalCompanionPath(feb, "DAI"), 0, block, "T").ok());
  EXPECT_EQ(block.StartDays[size_t(CalIndexSlot(7))], BillDay(2, 29));
}

TEST_F(TransactionWalkTest, RunningTheBillAgainLeavesOneChargeAMonthAndTheSameBalance) {
  (void)Walk(1, "TEPA", BillDay(2, 1), BillDay(3, 31));
  const double fees = Slot(0);
  (void)Walk(1, "TEPA", BillDay(2, 1), BillDay(3, 31));
  EXPECT_DOUBLE_EQ(Slot(0), fees);
  EXPECT_EQ(LiveCharges(1), 2);
  EXPECT_DOUBLE_EQ(StoredCard(1).Balance.value(), 720);
  EXPECT_DOUBLE_EQ(Slot(0), Recompute("P100", BillDay(2, 1), BillDay(3, 31)).Fees);
}

TEST_F(TransactionWalkTest, RetainerFollowsItsIntervalFromTheLastBill) {
  // Billed 10 days before the month's end: no charge for February.
  TCardRecord c = StoredCard(1);
  c.BillPeriodEnds[0] = int16_t(BillDay(2, 19));
  ASSERT_TRUE(WriteCardFrom(1, c, "T").ok());
  (void)Walk(1, "T", BillDay(2, 20), BillDay(2, 29));
  EXPECT_EQ(LiveCharges(1), 0);
  // Two months' interval: March is due 60.875 - 15 days after January.
  c.BillPeriodEnds[0] = int16_t(BillDay(1, 31));
  c.RetainerInterval = 2;
  ASSERT_TRUE(WriteCardFrom(1, c, "T").ok());
  (void)Walk(1, "T", BillDay(2, 1), BillDay(3, 31));
  EXPECT_EQ(LiveCharges(1), 1);
}

TEST_F(TransactionWalkTest, RunsThatMustWriteNothing) {
  struct TCase {
    const char* Name;
    int BillMode;
    bool TestOnly;
  };
  for (const TCase& c : {TCase{"pre-invoice", 1, false}, TCase{"test only", 2, true}}) {
    SCOPED_TRACE(c.Name);
    Records.ProjReportParams.BillMode = uint8_t(c.BillMode);
    DocRun.TransactionTestOnly = c.TestOnly;
    DocRun.TransactionFound = false;
    const auto before = test::ReadFilesUnder(dir_.path());
    const Lines lines = Walk(1, "TEPA", BillDay(2, 1), BillDay(3, 31));
    EXPECT_EQ(test::ReadFilesUnder(dir_.path()), before);
    if (c.TestOnly) {
      EXPECT_TRUE(DocRun.TransactionFound);
      EXPECT_TRUE(lines.empty());
      // A month with nothing of the card but a retainer charge due: found,
      // and still nothing written.
      DocRun.TransactionFound = false;
      (void)Walk(1, "T", BillDay(4, 1), BillDay(4, 30));
      EXPECT_TRUE(DocRun.TransactionFound);
      EXPECT_EQ(test::ReadFilesUnder(dir_.path()), before);
    } else {
      // The charges are shown, and counted, but not posted.
      ASSERT_EQ(lines.size(), 12u);
      EXPECT_EQ(lines[6], "29-02-24 Monthly retainer (Feb    100.00");
      EXPECT_DOUBLE_EQ(Slot(0), 400);
    }
    DocRun.TransactionTestOnly = false;
  }
}

TEST_F(TransactionWalkTest, InvoiceRunNumbersEntriesAndKeepsTheBillsCharges) {
  (void)Walk(1, "T", BillDay(2, 1), BillDay(2, 29));
  ASSERT_EQ(LiveCharges(1), 1);
  Records.ProjReportParams.ReportType = 3;
  DocRun.CurrentInvoiceNumber = 4711;
  (void)Walk(1, "TEP", BillDay(2, 1), BillDay(2, 29));
  EXPECT_EQ(LiveCharges(1), 1);
  EXPECT_DOUBLE_EQ(StoredCard(1).Balance.value(), 610);
  for (const TStored& s : Stored()) {
    const bool listed = s.E.ProjectNum.view() == "P100" && s.Month == 2 && !s.E.AutoCharge &&
                        (s.E.EventType == EventTypeLetter(etTime) || s.E.EventType == EventTypeLetter(etExpense) ||
                         s.E.EventType == EventTypeLetter(etPayment));
    EXPECT_EQ(s.E.InvoiceNum, listed ? 4711 : 0) << s.E.Description[0].str();
  }
}

TEST_F(TransactionWalkTest, AccountModeListsThePostingsButMarksOnlyTheCardsOwn) {
  for (const TStored& s : Stored()) {
    if (s.Month != 2 || s.E.EventType != EventTypeLetter(etTime)) continue;
    TEventRecord e = s.E;
    e.GL1 = "BANK";
    ASSERT_TRUE(WriteCalRecordFrom(LogFilePath(dir_.str(), 2024, 2), s.N, e, "T").ok());
  }
  TCardRecord c = StoredCard(1);
  c.RelatedAccount = "BANK";
  c.Retainer = Real48(0);
  ASSERT_TRUE(WriteCardFrom(1, c, "T").ok());
  DocRun.AccountMode = true;
  const Lines lines = Walk(1, "T", BillDay(2, 1), BillDay(2, 29));
  DocRun.AccountMode = false;
  EXPECT_EQ(lines.size(), 6u);  // P100 twice (one with two more lines), P200, P300
  EXPECT_DOUBLE_EQ(Slot(6), 160 + 120 + 70 + 400);
  for (const TStored& s : Stored()) {
    if (s.Month != 2 || s.E.GL1.empty()) continue;
    EXPECT_EQ(s.E.Billed, s.E.ProjectNum.view() == "P100" ? 1 : 0);
  }
}

// A file system that keeps times to the whole second shows a file written
// within the last two seconds with a time that a later write in the same
// second keeps: the months just written are read again at every look there.
constexpr const char* kWholeSecondTimes =
    "the file system keeps times to the whole second: a month written within the last two seconds is read again at "
    "every look there";

TEST_F(TransactionWalkTest, EachMonthsIndexIsReadOnceForManyCards) {
  if (!test::FactsOf(dir_.path()).FineTimes) GTEST_SKIP() << kWholeSecondTimes;
  for (int32_t n = 1; n <= 4; ++n) (void)Walk(n, "TEPA", BillDay(2, 1), BillDay(3, 31));
  EXPECT_EQ(TransactionIndexReads(), 2);
  // Another station's entry: the month is read again and the entry found.
  TEventRecord late = test::LogEntry("P400", 10, BillDay(3, 20), 7, "Late");
  Add(late);
  const Lines lines = Walk(4, "E", BillDay(3, 1), BillDay(3, 31));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(TransactionIndexReads(), 3);
}

// A file system that keeps times to the whole second shows a log rewritten
// in place within the second its map was read in with the same size and
// time: such a map is read again at every look until its time has settled,
// and from then on it serves every card.
TEST_F(TransactionWalkTest, AMonthRewrittenWithinTheSecondOfItsTimeIsReadAgain) {
  const std::string march = LogFilePath(dir_.str(), 2024, 3);
  int32_t copies = 0;
  TEventRecord entry;
  for (const TStored& s : Stored())
    if (s.Month == 3 && s.E.Description[0].view() == "Copies") std::tie(copies, entry) = std::tie(s.N, s.E);
  ASSERT_NE(copies, 0);
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const int64_t second = now / 1000 * 1000;

  // Times of the second to come (a file server's clock a little ahead).
  test::SetFilesTime(dir_.path(), second + 1000);
  Lines lines = Walk(4, "E", BillDay(3, 1), BillDay(3, 31));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 8), "04-03-24");
  // Another station moves the entry within the month: every file keeps its
  // size, and its time stays in the same second.
  entry.BeginDate = entry.EndDate = int16_t(BillDay(3, 25));
  ASSERT_TRUE(WriteRecordAt(march, copies, entry, "T"));
  test::SetFilesTime(dir_.path(), second + 1000);
  lines = Walk(4, "E", BillDay(3, 1), BillDay(3, 31));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 8), "25-03-24");

  // Whole seconds long past: the map is read once (the walks post to the
  // month, which gives it a new time).
  if (!test::FactsOf(dir_.path()).FineTimes) GTEST_SKIP() << kWholeSecondTimes;
  test::SetFilesTime(dir_.path(), second - 10000);
  ForgetTransactionMaps();
  for (int32_t n = 1; n <= 4; ++n) (void)Walk(n, "TEPA", BillDay(3, 1), BillDay(3, 31));
  EXPECT_EQ(TransactionIndexReads(), 1);
}

TEST_F(TransactionWalkTest, LineFormatCodesAndScreenTail) {
  Records.ProjReportParams.Destination = 1;
  TEventRecord e = test::LogEntry("P100", 9, BillDay(2, 5), 100, "Fee");
  e.Tax = Real48(10);
  e.TaxRate = Real48(10);
  e.InvoiceNum = 42;
  TransactionWalk.EntryAmount = 100;
  struct TCase {
    std::string Layout, Text;
  };
  for (const TCase& c : {
           TCase{"~h         |", "    100.00 |"},
           TCase{"~5xxxxxx ~6xxxxxx ~B", "02/05/24 24/02/05 02-05-24"},
           TCase{"~3xxxx ~Dxxx-~Exxx", "2/5/24 09:00-11:00"},
           TCase{"~Fxxx ~fxxx ~gxxxx", " 2.00  2.00  50.00"},
           TCase{"~kxxx ~lxxxx ~/xxxx ~(xxxxxxxxxx|", "10.00  10.00 000042 P100        |"},
           TCase{"~Kxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|", "Fee                                    |"},
           TCase{"~mxxxxxxxxx", "    110.00 "},
       }) {
    EXPECT_EQ(FormatTransactionLine(c.Layout, e), c.Text) << c.Layout;
  }
  TEventRecord pay = test::LogEntry("P100", 11, BillDay(2, 5), 12.5, "Paid");
  TransactionWalk.EntryAmount = 12.5;
  EXPECT_EQ(FormatTransactionLine("~hxxxxxxxxx", pay), "<    12.50>");
  // The screen tail names the entry's month and record for the list's
  // double-click.
  ASSERT_EQ(Walk(4, "E", BillDay(3, 1), BillDay(3, 31)).size(), 1u);
  const std::string line = DocRun.List[0];
  ASSERT_EQ(line.size(), size_t(163 + 23));
  EXPECT_EQ(line.substr(163), Tables.MonthAbbrevs[2].str() + "24000002E" + std::string(11, ' '));
  EXPECT_EQ(line.substr(0, 38), "01000" + std::to_string(BillDay(3, 4)).insert(0, 6 - std::to_string(BillDay(3, 4)).size(), '0') +
                                    "29000000" + std::string(9, ' ') + "P400 011" + '\x01' + "1");
}

// A card's entries are log entries: their type names are the log types'
// whichever view the main window shows; a user report over the schedule
// names the schedule's types.
TEST_F(TransactionWalkTest, TheTypeNameCodeNamesTheTypeOfTheWalksFiles) {
  // A time entry and a to-do item share their letter.
  struct Names {
    std::array<ShortString<20>, 17> saved = Tables.EventTypeNames;
    ~Names() { Tables.EventTypeNames = saved; }
  } names;
  Tables.EventTypeNames[etTime - 1] = "Time";
  Tables.EventTypeNames[etToDo - 1] = "To do";
  const TEventRecord entry = test::LogEntry("P100", etTime, BillDay(2, 5), 100, "Fee");
  const std::string timeName = PadStr("Time", 13);
  const std::string toDoName = PadStr("To do", 13);
  for (const bool logView : {false, true}) {
    SCOPED_TRACE(logView ? "log view" : "schedule view");
    State.LogMode = logView;
    Records.ProjReportParams.ReportType = 0;
    EXPECT_EQ(FormatTransactionLine("~jxxxxxxxxxxx", entry), timeName);
    Records.ProjReportParams.ReportType = crUserReport;
    EXPECT_EQ(FormatTransactionLine("~jxxxxxxxxxxx", entry), logView ? timeName : toDoName);
  }
  State.LogMode = false;
  Records.ProjReportParams.ReportType = 0;
}

// A user report run for the Hunt dialog (report type 99) over the billing
// fixture's logs: every card's entries that the criteria pass, nothing
// marked or posted, and the NEWDAY block before each day's first entry.
TEST_F(TransactionWalkTest, UserReportListsByTheHuntCriteriaAndWritesNothing) {
  Records.ProjReportParams.ReportType = 99;
  for (int t : {9, 10, 11, 14}) HuntParams.IncludeType[size_t(t - 1)] = 1;
  const auto before = test::ReadFilesUnder(dir_.path());
  struct TCase {
    const char* Name;
    std::string Project, Words, Types;
    double Low;
    size_t Entries;
  };
  for (const TCase& c : {
           TCase{"every card", "", "", "TEPA", 0, 9},
           TCase{"one card", "P1", "", "TEPA", 0, 6},
           TCase{"fees only", "", "", "T", 0, 5},
           TCase{"words", "", "COURIER", "TEPA", 0, 1},
           // Words joined as the Hunt dialog joins them, over two lines of
           // one entry, and either of two entries.
           TCase{"every word", "", "CONTRACT^COUNSEL", "TEPA", 0, 1},
           TCase{"any word", "", "COURIER|REVIEW", "TEPA", 0, 2},
           TCase{"lowest amount", "", "", "TEPA", 100, 4},
       }) {
    SCOPED_TRACE(c.Name);
    HuntParams.ProjectId = c.Project;
    HuntParams.Words = c.Words;
    HuntParams.LowAmount = Real48(c.Low);
    const Lines lines = Walk(1, c.Types, BillDay(2, 1), BillDay(3, 31));
    size_t entries = 0;
    for (const std::string& l : DocRun.List) entries += l[36] == '\x01';
    EXPECT_EQ(entries, c.Entries);
    EXPECT_EQ(test::ReadFilesUnder(dir_.path()), before);
  }
  // Every entry counts into the totals, charged or not.
  HuntParams.ProjectId = "P100";
  HuntParams.Words = "";
  HuntParams.LowAmount = Real48(0);
  (void)Walk(1, "T", BillDay(2, 1), BillDay(2, 29));
  EXPECT_DOUBLE_EQ(Slot(0), 160 + 70);

  // The NEWDAY block: once before the first entry of each day.
  std::ofstream(dir_.path() / "NEWDAY.ABC") << "Day ~2xxxxxx\r\n";
  DocRun.NewDayPresent = 1;
  HuntParams.ProjectId = "";
  const Lines days = Walk(1, "TE", BillDay(2, 5), BillDay(2, 10));
  EXPECT_EQ(days, (Lines{
                      "Day 05-02-24",
                      "05-02-24 Drafting the contract    160.00",
                      "         with the other side",
                      "         and their counsel",
                      "05-02-24 Flat work                120.00",
                      "Day 10-02-24",
                      "10-02-24 Courier                   25.00",
                  }));
}

// A user report over the schedule: an entry on every day it spans, the
// occurrences of a recurring event (not on its exception date), and the
// schedule's types by the command's letters and the Hunt dialog's boxes.
TEST_F(TransactionWalkTest, UserReportOverTheScheduleTakesSpansAndRecurringEvents) {
  State.LogMode = 0;
  Records.ProjReportParams.ReportType = 99;
  const char meeting = EventTypeLetter(etAppointment);
  const char call = EventTypeLetter(etDeadline);
  TEventRecord trip;
  ClearEventRecord(trip);
  trip.EventType = meeting;
  trip.BeginDate = int16_t(BillDay(2, 5));
  trip.EndDate = int16_t(BillDay(2, 7));
  trip.Description[0] = "Trip";
  TEventRecord other = trip;
  other.EventType = call;
  other.Description[0] = "Call";
  other.EndDate = other.BeginDate;
  TEventRecord weekly = test::RecurringEvent(BillDay(1, 1), BillDay(12, 31), "Weekly");
  weekly.EventType = meeting;
  test::UseWeekday(weekly, 2, 0);  // Tuesdays: 6, 13 Feb
  weekly.ExceptionDates[0] = int16_t(BillDay(2, 13));
  ASSERT_TRUE(test::WriteScheduleRecords(Paths.SchedPath.str(), {trip, other, weekly}, State.Today));
  ASSERT_TRUE(BuildRecurTable().ok());
  HuntParams.IncludeType[3] = 1;
  HuntParams.IncludeType[4] = 1;
  std::string both{meeting, call};
  Lines lines = Walk(1, both, BillDay(2, 4), BillDay(2, 14));
  std::vector<std::string> texts;
  for (const std::string& l : lines) texts.push_back(l.substr(0, 8) + " " + TrimStr(l.substr(9, 21)));
  EXPECT_EQ(texts, (std::vector<std::string>{"05-02-24 Trip", "05-02-24 Call", "06-02-24 Trip", "06-02-24 Weekly",
                                             "07-02-24 Trip"}));
  // The box of a type left off leaves its entries out.
  HuntParams.IncludeType[4] = 0;
  EXPECT_EQ(Walk(1, both, BillDay(2, 5), BillDay(2, 5)).size(), 1u);
  ClearRecurTable();
}

TEST_F(TransactionWalkTest, DurationOfAnEntry) {
  TEventRecord e = test::LogEntry("P100", 9, BillDay(2, 5), 0, "x");
  e.BeginTime = 930;
  e.EndTime = 1115;
  EXPECT_NEAR(EntryHours(e), 1.75, 1e-9);
  e.EndDate = int16_t(e.BeginDate + 1);
  EXPECT_DOUBLE_EQ(EntryHours(e), 0);
}

}  // namespace
}  // namespace calvenor
