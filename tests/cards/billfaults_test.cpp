// A bill run of a card with each of its file operations failing in turn:
// the card's balance, history and invoice numbers, the entries' billed
// marks and the retainer and interest charges are as before the run or as
// a clean run leaves them, the user is told the cause, a failure is never
// reported as a bill made, and the same run works once the fault is gone.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cards/billprint.h"
#include "core/calappend.h"
#include "core/cfgstore.h"
#include "core/textutil.h"
#include "tests/cards/billfixture.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/faultsweep.h"
#include "tests/support/filefaults.h"

namespace calvenor {
namespace {

using test::BillDay;

// A bill format that lists the card's entries, charges its interest and
// shows the totals.
const std::vector<std::string> kSweptFormat = {
    "Bill ~/____ for ~D",
    "|TRANS=TEPA",
    "~2xxxxxx ~axxxxxxxxxxxxxxxxxx ~hxxxxxxxxx",
    "|IF-INT",
    "Interest             ~*",
    "|ENDIF|",
    "Amount due           ~8",
};

struct BillFaultCase {
  const char* name;
  int type;         // crBills or crInvoices
  bool madeBefore;  // the same bill was made before, with another retainer
};
void PrintTo(const BillFaultCase& c, std::ostream* os) { *os << c.name; }

class BillFaultsTest : public test::BillingTest, public testing::WithParamInterface<BillFaultCase> {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    State.Today = BillDay(3, 31);
    DocRun.InterestText = "Interest";
    FormEntries.ProjectTransactions = &ListProjectTransactions;
  }

  TBillRequest Request() const {
    TBillRequest r;
    r.ReportType = GetParam().type;
    r.Mode = kNewBill;
    r.StatementDate = State.Today;
    r.Destination = 1;
    return r;
  }

  // The office as the run finds it: P100 with a retainer and interest on
  // its last bill, entries in February and March, invoice number 100 the
  // last one given.
  void Prepare() {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.is_regular_file()) std::filesystem::remove(e.path());
    ForgetTransactionMaps();
    ForgetUnknownAppends();
    ForgetUnfinishedBills();
    MainConfig.LastInvoiceNumber = 100;
    ASSERT_TRUE(WriteMainConfig("T"));
    for (const char* name : {"BILFMT1.DAB", "INVFMT1.DAB"})
      test::WriteFile(dir_ / name, test::TemplateText(kSweptFormat));
    Cards.BoundSet.clear();
    WriteBillingFiles();
    TCardRecord c = StoredCard(1);
    c.InterestRate = Real48(12);
    ASSERT_TRUE(WriteCardFrom(1, c, "T").ok());
    if (GetParam().madeBefore) {
      ASSERT_TRUE(RunCardBill(1, Request()).Posted);
      c = StoredCard(1);
      c.Retainer = Real48(120);
      ASSERT_TRUE(WriteCardFrom(1, c, "T").ok());
    }
  }

  // The card's balance and histories, the office's last invoice number and
  // every entry of the logs that is not deleted.
  std::string BillState() {
    std::ostringstream out;
    TCardRecord c;
    if (!LookAtCard(1, c).ok()) return "card unreadable";
    auto cents = [](const Real48& r) { return std::llround(r.value() * 100); };
    out << "balance " << cents(c.Balance) << " new items " << int(c.HasNewItems) << "\nbills";
    for (size_t i = 0; i < 3; ++i)
      out << " " << c.BillPeriodEnds[i] << "/" << c.BillDates[i] << "/" << cents(c.BillBalances[i]) << "/"
          << cents(c.BillUnpaid[i]);
    out << "\ninvoices";
    for (size_t i = 0; i < 3; ++i)
      out << " " << c.InvoicePeriodEnds[i] << "/" << c.InvoiceNumbers[i] << "/" << c.InvoiceSequence[i];
    const TMainConfig kept = MainConfig;
    out << "\nlast invoice " << (ReadMainConfig("T") ? MainConfig.LastInvoiceNumber : -1) << "\n";
    MainConfig = kept;
    std::vector<std::string> entries;
    for (const TStored& s : Stored()) {
      if (s.E.Deleted) continue;
      std::ostringstream e;
      e << s.Month << " " << s.E.BeginDate << " " << s.E.ProjectNum.str() << " " << s.E.Description[0].str() << " "
        << cents(s.E.Amount) << "+" << cents(s.E.Tax) << " billed " << int(s.E.Billed) << " invoice " << s.E.InvoiceNum;
      entries.push_back(e.str());
    }
    std::sort(entries.begin(), entries.end());
    for (const std::string& e : entries) out << e << "\n";
    return out.str();
  }

  // The logs agree with their companions, and the card's balance carries
  // its charges: the balance it started from and each charge standing in
  // the logs, with its tax.
  std::vector<std::string> Disagreements() {
    std::vector<std::string> out;
    for (int m : {2, 3})
      for (const std::string& d : test::CalSetDisagreements(LogFilePath(dir_.str(), 2024, m)))
        out.push_back("log " + std::to_string(m) + ": " + d);
    double charges = 500;
    for (const TStored& s : Stored())
      if (!s.E.Deleted && s.E.AutoCharge && s.E.ProjectNum.view() == "P100") charges += s.E.Amount.value() + s.E.Tax.value();
    TCardRecord c;
    if (!LookAtCard(1, c).ok()) out.push_back("card unreadable");
    else if (std::llround(c.Balance.value() * 100) != std::llround(charges * 100))
      out.push_back("balance " + FormatReal(2, c.Balance.value()) + ", its charges " + FormatReal(2, charges));
    return out;
  }
};

TEST_P(BillFaultsTest, EachFailingOperationLosesAndDoublesNothingAndTheBillIsMadeAgain) {
  test::FaultSweep sweep;
  sweep.dataDir = dir_.str();
  sweep.prepare = [&] { Prepare(); };
  sweep.command = [&] {
    const TBillOutcome o = RunCardBill(1, Request());
    // A bill not posted is never said to be printed.
    EXPECT_EQ(o.Status == TBillStatus::kPrinted, o.Posted);
    return o.Posted;
  };
  sweep.state = [&] { return BillState(); };
  sweep.consistency = [&] { return Disagreements(); };
  // A run that stopped part of the way leaves entries marked that the run
  // made again marks in the same way.
  sweep.resumable = true;
  test::SweepFileFaults(sweep);
}

// A log whose records, index or keys cannot be read while everything else
// works (a damaged sector, a file the user may not read): the bill is not
// made, nothing of it is written, the user is told; once the file reads
// again the bill is made as a clean run makes it.
TEST_P(BillFaultsTest, ALogThatCannotBeReadFailsTheBillWithNothingWritten) {
  struct Case {
    const char* file;
    int error;
  };
  const Case cases[] = {{"FEB24LOG.DAF", EIO}, {"MAR24LOG.DAF", EACCES}, {"FEB24LOG.DAI", EIO}, {"MAR24LOG.DAE", EIO}};
  Prepare();
  ASSERT_TRUE(RunCardBill(1, Request()).Posted);
  const std::string clean = BillState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Prepare();
    const std::string before = BillState();
    dialogs_.clear();
    TBillOutcome o;
    {
      test::FileFaults faults;
      platform::SetFileFaultHook([&c](platform::FileOp op, std::string_view path) {
        return op == platform::FileOp::kRead && path.ends_with(c.file) ? c.error : 0;
      });
      o = RunCardBill(1, Request());
    }
    EXPECT_FALSE(o.Posted);
    EXPECT_EQ(o.Status, TBillStatus::kFailed);
    EXPECT_TRUE(o.Lines.empty());
    EXPECT_EQ(BillState(), before);
    ASSERT_FALSE(dialogs_.empty());
    EXPECT_NE(dialogs_.front().find(c.file), std::string::npos) << dialogs_.front();
    EXPECT_EQ(dialogs_.back(), "P100" + GetText(3168));
    EXPECT_TRUE(RunCardBill(1, Request()).Posted);
    EXPECT_EQ(BillState(), clean);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, BillFaultsTest,
                         testing::Values(BillFaultCase{"Bill", crBills, false}, BillFaultCase{"Invoice", crInvoices, false},
                                         BillFaultCase{"BillMadeAgain", crBills, true}),
                         [](const testing::TestParamInfo<BillFaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvenor
