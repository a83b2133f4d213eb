#pragma once
// A billing fixture: project cards with hourly, flat, retainer and
// maximum-fee terms, time and expense entries, payments and an entry not to
// be charged over February and March 2024, in the months' logs; and the
// recomputation of what a bill over them must come to, from the records.

#include <filesystem>
#include <string>
#include <vector>

#include "cards/projtrans.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/kinds.h"
#include "events/billing.h"
#include "tests/cards/doctest.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor::test {

inline int32_t BillDay(int month, int day) { return DayNumberOfDate(2024, month, day); }

// One log entry of a card.
inline TEventRecord LogEntry(std::string_view card, int type, int32_t day, double amount, std::string_view text) {
  TEventRecord e;
  ClearEventRecord(e);
  e.ProjectNum = std::string(card);
  e.EventType = EventTypeLetter(type);
  e.BeginDate = e.EndDate = int16_t(day);
  e.Amount = Real48(amount);
  e.Description[0] = std::string(text);
  if (type == 9) {
    e.BeginTime = 900;
    e.EndTime = 1100;
    e.Hours = Real48(2);
    e.Rate = Real48(amount / 2);
    e.Employees[0] = "AB";
  }
  return e;
}

class BillingTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    MainConfig.TaxRate = Real48(10);
    State.LogMode = 1;
    DocRun.RetainerText = "Monthly retainer";
    Records.ProjReportParams.ReportType = 0;
    Records.ProjReportParams.BillMode = 2;
    Records.ProjReportParams.StatementDate = int16_t(BillDay(3, 31));
    ForgetTransactionMaps();
    TransactionWalk = TTransactionWalk{};
    WriteBillingFiles();
  }

  // The cards and the months' logs of the fixture, written afresh.
  void WriteBillingFiles() {
    // P100 hourly with a retainer, P200 flat rate, P300 with a maximum fee,
    // P400 plain hourly.
    TCardRecord hourly = MergeCard();
    hourly.Retainer = Real48(100);
    hourly.RetainerInterval = 1;
    hourly.DateOpened = int16_t(BillDay(1, 2));
    hourly.BillPeriodEnds[0] = int16_t(BillDay(1, 31));
    hourly.BillDates[0] = int16_t(BillDay(1, 31));
    hourly.BillBalances[0] = Real48(500);
    hourly.BillUnpaid[0] = Real48(500);
    hourly.Balance = Real48(500);
    TCardRecord flat = NewCard("P200", "Cole");
    flat.FlatRate = Real48(60);
    flat.DateOpened = int16_t(BillDay(1, 2));
    TCardRecord capped = NewCard("P300", "Dale");
    capped.MaxFee = Real48(1000);
    capped.DateOpened = int16_t(BillDay(1, 2));
    TCardRecord plain = NewCard("P400", "Eve");
    plain.DateOpened = int16_t(BillDay(1, 2));
    cards_ = {hourly, flat, capped, plain};
    WriteCardSet(dir_.path(), "PROJ", cards_);
    Cards.CardFileKind = kProjectCards;
    AssignCardFiles();
    TEventRecord drafting = LogEntry("P100", 9, BillDay(2, 5), 160, "Drafting the contract with the other side");
    drafting.Description[1] = "and their counsel";
    Add(drafting);
    Add(LogEntry("P200", 9, BillDay(2, 5), 120, "Flat work"));
    Add(LogEntry("P100", 10, BillDay(2, 10), 25, "Courier"));
    TEventRecord free = LogEntry("P100", 9, BillDay(2, 12), 70, "Call not charged");
    free.BillMark = 'N';
    Add(free);
    Add(LogEntry("P100", 11, BillDay(2, 20), 100, "Payment, thank you"));
    Add(LogEntry("P300", 9, BillDay(2, 21), 400, "Capped work"));
    Add(LogEntry("P100", 9, BillDay(3, 3), 40, "Review"));
    Add(LogEntry("P400", 10, BillDay(3, 4), 12.5, "Copies"));
    Add(LogEntry("P100", 14, BillDay(3, 6), -5, "Rounding"));
  }

  void Add(const TEventRecord& e) {
    int32_t n = 0;
    ASSERT_TRUE(AppendCalRecordFrom(LogFilePath(dir_.str(), 2024, MonthOf(e.BeginDate)), e, "T", n).ok());
  }

  // Every entry of both months' logs with its record number and month.
  struct TStored {
    int Month;
    int32_t N;
    TEventRecord E;
  };
  std::vector<TStored> Stored() {
    std::vector<TStored> out;
    for (int m : {2, 3}) {
      const std::string log = LogFilePath(dir_.str(), 2024, m);
      int32_t count = 0;
      if (!CalRecordCount(log, count).ok()) continue;
      for (int32_t n = 1; n < count; ++n) {
        TEventRecord e;
        if (ReadRecordAt(log, n, "T", e)) out.push_back({m, n, e});
      }
    }
    return out;
  }

  // The bill totals of a card over a period recomputed from the records:
  // fees, costs, payments, adjustments, tax of the entries still to bill.
  struct TTotals {
    double Fees = 0, Costs = 0, Payments = 0, Adjustments = 0, Tax = 0;
    double Balance(double before) const { return before + Fees + Costs - Payments + Adjustments + Tax; }
  };
  TTotals Recompute(std::string_view card, int32_t from, int32_t to) {
    TTotals t;
    for (const TStored& s : Stored()) {
      const TEventRecord& e = s.E;
      if (e.Deleted || e.ProjectNum.view() != card || e.BeginDate < from || e.BeginDate > to || e.BillMark != '-')
        continue;
      const double a = e.Amount.value();
      if (e.EventType == EventTypeLetter(etTime)) t.Fees += a;
      if (e.EventType == EventTypeLetter(etExpense)) t.Costs += a;
      if (e.EventType == EventTypeLetter(etPayment)) t.Payments += a;
      if (e.EventType == EventTypeLetter(etAdjustment)) t.Adjustments += a;
      t.Tax += e.Tax.value();
    }
    return t;
  }

  TCardRecord StoredCard(int32_t n) {
    TCardRecord c;
    EXPECT_TRUE(ReadCardInto(n, c, "T").ok());
    return c;
  }

  std::vector<TCardRecord> cards_;
};

}  // namespace calvenor::test
