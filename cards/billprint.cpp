#include "cards/billprint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "cards/docdriver.h"
#include "cards/docrun.h"
#include "cards/listpages.h"
#include "cards/projtrans.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "reports/listtotals.h"

namespace calvenor {

namespace {

constexpr int kHistory = 12;


// The bill's own amounts: fees, costs, less payments, adjustments, tax,
// interest and uplift.
double BillAmounts() {
  return BillTotalSlot(0) + BillTotalSlot(1) - BillTotalSlot(2) + BillTotalSlot(3) + BillTotalSlot(7) +
         DocRun.InterestAmount + DocRun.UpliftAmount;
}

// The period ends of the bills, or of the invoices.
std::array<int16_t, 12>& PeriodEnds(TCardRecord& card, bool invoices) {
  return invoices ? card.InvoicePeriodEnds : card.BillPeriodEnds;
}

struct TBillState {
  int Index = 0;  // 0..11
  int32_t Start = 0;
  int32_t End = 0;
  int32_t Number = 0;
  int32_t Sequence = 0;
  bool DrawNumber = false;  // a new invoice: the next number of the office is drawn
};

// The billing period and invoice number of a card, billed on `today`. False
// when the card is not billed (nothing to bill, or no earlier bill to print
// again).
bool BillPeriod(TCardRecord& card, const TBillRequest& request, TBillState& s, bool summary, int32_t today) {
  const bool invoices = request.ReportType == crInvoices;
  auto& pe = PeriodEnds(card, invoices);
  auto PE = [&](int i) -> int32_t { return i >= 0 && i < kHistory ? pe[size_t(i)] : 0; };
  int idx = request.Mode == kReprintBill ? std::clamp(request.PeriodIndex, 1, 10) : 0;
  if (request.Mode == kReprintBill)
    while (idx > 1 && PE(idx) == 0) --idx;
  s.Start = std::min<int32_t>(PE(0) + 1, today);
  s.End = 0;
  if (request.BillThrough > 0) s.End = request.BillThrough;
  else if (idx > 0) s.End = PE(idx - 1);
  // Without a bill-through date a new bill, as a new invoice, runs to today.
  if (s.End == 0) s.End = today;
  s.Number = 0;
  s.Sequence = 0;
  if (request.Mode == kNewBill && PE(0) >= s.End) idx = 1;  // made again over the same period
  if (request.Mode != kDraftBill && idx > 0) {
    if (request.Mode == kReprintBill || PE(idx - 1) == s.End) {
      // A bill printed again keeps its number.
      s.Number = card.InvoiceNumbers[size_t(idx - 1)];
      s.Sequence = card.InvoiceSequence[size_t(idx - 1)];
    }
  }
  // Only an invoice takes a number of the office's counter: a bill showing
  // the next number without taking it would share it with the next invoice.
  if (request.Mode == kNewBill && s.Number == 0 && invoices && !summary) {
    s.DrawNumber = true;
    s.Sequence = card.InvoiceSequence[0] + 1;
  }
  if (request.Mode == kReprintBill && PE(idx) <= 0 && !summary) return false;
  if (idx > 0 && request.Mode != kDraftBill) s.Start = std::min<int32_t>(PE(idx) + 1, today);
  // Billed through today already: today's bill is made again over the same
  // period (once; a bill already made again stays on its entry, so that the
  // bill printed and the bill posted build on the same earlier balance).
  if (request.Mode != kReprintBill && idx == 0 && s.Start == today && PE(0) == today && PE(1) != 0) {
    s.Start = std::min<int32_t>(PE(1) + 1, today);
    ++idx;
  }
  if (s.Start < 99) s.Start = card.DateOpened;
  s.Index = idx;
  if (s.End < s.Start) {
    if (request.CardId == card.CardId.str()) {
      const std::string text = card.CardId.str() + GetText(invoices ? 2049 : 1685) + FormatDate(s.End, false, false) +
                               GetText(invoices ? 2050 : 1686) + FormatDate(s.Start, false, false) + ".";
      ShowDialog(text, 0, GetText(29));
    }
    // A master's summary is made whatever the master card's own period.
    return summary;
  }
  return true;
}

// Invoice numbers drawn for bills that then failed, by card number (card
// ID, number): the card's bill made again takes its number, so that a
// failed run leaves no gap in the office's numbers.
std::map<int32_t, std::pair<std::string, int32_t>> UnusedInvoiceNumbers;

// Draws the next invoice number of the office: the counter is read, raised
// and written under the configuration's lock, before anything is printed.
bool DrawInvoiceNumber(int32_t& number) {
  int32_t drawn = 0;
  const bool stored = UpdateMainConfig("PrntBill", [&](TMainConfig& c) {
    drawn = c.LastInvoiceNumber + 1;
    c.LastInvoiceNumber = drawn;
  });
  if (!stored) return false;
  number = drawn;
  return true;
}

// Gives a drawn invoice number back to the office's counter when it is
// still the last one drawn; true when it went back.
bool GiveBackInvoiceNumber(int32_t number) {
  bool back = false;
  const bool stored = UpdateMainConfig("PrntBill", [&](TMainConfig& c) {
    back = c.LastInvoiceNumber == number;
    if (back) c.LastInvoiceNumber = number - 1;
  });
  return stored && back;
}

// Clears the document run's state for a card's bill.
void ResetBillRun(const TBillRequest& request, const TBillState& s) {
  TDocumentRun& run = DocRun;
  DeleteDocumentTempFiles();
  run.List.clear();
  run.WorkResult.clear();
  run.LineHasContent = false;
  run.TemplateLineCount = 0;
  run.LineKeyBase = 0;
  run.Header2Present = run.FooterPresent = run.NewDayPresent = 0;
  run.HeadFootCapture = false;
  run.CategorySubtotals = false;
  run.AccountMode = false;
  run.InterestPosted = run.UpliftPosted = false;
  run.InterestAmount = run.UpliftAmount = run.TaxAmount = 0;
  run.PostedCharges.clear();
  run.BillFailed = false;
  run.InvoiceNumberWritten = false;
  run.EmployeeTotalsBill = false;
  run.ReportEmployeeIndex = 0;
  run.TransactionOptionC = false;
  run.TransactionTestOnly = false;
  run.TransactionFound = false;
  run.ItemSortOrder = request.ItemSortKeys;
  run.BillHistoryIndex = s.Index;
  run.BillPeriodBegin = int16_t(s.Start);
  run.BillPeriodEnd = int16_t(s.End);
  run.CurrentInvoiceNumber = s.Number;
  run.CurrentInvoiceSequence = s.Sequence;
  run.PostingMonthDay = s.End;
  for (Real48& t : Tables.ListingTotals) t = Real48();
  for (Real48& t : Tables.CategoryAmountTotals) t = Real48();
  for (Real48& t : Tables.CategoryHourTotals) t = Real48();
  TransactionWalk = TTransactionWalk{};
}

// Moves history entry `from` to `to` (bills or invoices).
void MoveEntry(TCardRecord& c, bool invoices, int from, int to) {
  const size_t f = size_t(from), t = size_t(to);
  if (invoices) {
    c.InvoicePeriodEnds[t] = c.InvoicePeriodEnds[f];
    c.InvoiceDates[t] = c.InvoiceDates[f];
    c.InvoiceNumbers[t] = c.InvoiceNumbers[f];
    c.InvoiceSequence[t] = c.InvoiceSequence[f];
  } else {
    c.BillPeriodEnds[t] = c.BillPeriodEnds[f];
    c.BillDates[t] = c.BillDates[f];
    c.BillBalances[t] = c.BillBalances[f];
    c.BillUnpaid[t] = c.BillUnpaid[f];
  }
}

void ClearEntry(TCardRecord& c, bool invoices, int i) {
  const size_t k = size_t(i);
  if (invoices) {
    c.InvoicePeriodEnds[k] = c.InvoiceDates[k] = 0;
    c.InvoiceNumbers[k] = 0;
    c.InvoiceSequence[k] = 0;
  } else {
    c.BillPeriodEnds[k] = c.BillDates[k] = 0;
    c.BillBalances[k] = c.BillUnpaid[k] = Real48();
  }
}

// Writes history entry k of the bill just made; `older` is the entry whose
// balance the bill's balance builds on.
void WriteEntry(TCardRecord& c, bool invoices, int k, int older, const TBillState& s, int32_t statementDate) {
  const size_t i = size_t(k);
  if (invoices) {
    c.InvoicePeriodEnds[i] = int16_t(s.End);
    c.InvoiceDates[i] = int16_t(statementDate);
    c.InvoiceNumbers[i] = s.Number;
    c.InvoiceSequence[i] = int16_t(s.Sequence);
  } else {
    c.BillPeriodEnds[i] = int16_t(s.End);
    c.BillDates[i] = int16_t(statementDate);
    const double before = older < kHistory ? c.BillBalances[size_t(older)].value() : 0.0;
    c.BillBalances[i] = Real48(before + BillAmounts());
    c.BillUnpaid[i] = c.BillBalances[i];
  }
}

// The history entries that start before the card was opened hold no
// balance.
void ClearBalancesBeforeOpening(TCardRecord& c) {
  for (int i = 0; i < kHistory; ++i)
    if (c.BillPeriodEnds[size_t(i)] < c.DateOpened) c.BillBalances[size_t(i)] = Real48();
}

// Posts the bill just made into the card's history.
void PostBill(TCardRecord& c, const TBillRequest& request, const TBillState& s) {
  const bool invoices = request.ReportType == crInvoices;
  auto& pe = PeriodEnds(c, invoices);
  const int i = s.Index;
  const int32_t keptEnd = i >= 1 ? pe[size_t(i - 1)] : 0;
  const double keptBalance = i >= 1 ? c.BillBalances[size_t(i - 1)].value() : 0.0;
  if (request.Mode == kNewBill) {
    if (pe[0] < s.End) {
      for (int k = kHistory - 1; k >= 1; --k) MoveEntry(c, invoices, k - 1, k);  // the oldest drops out
    }
    c.HasNewItems = 0;
    WriteEntry(c, invoices, 0, 1, s, request.StatementDate);
    if (pe[1] == 0) pe[1] = int16_t(s.Start - 1);
  } else if (request.Mode == kReprintBill && i >= 1 && i < kHistory) {
    const bool billedThrough = pe[0] >= s.End;
    WriteEntry(c, invoices, i - 1, i, s, request.StatementDate);
    if (billedThrough) {
      if (pe[size_t(i)] == 0) pe[size_t(i)] = int16_t(s.Start - 1);
    } else if (!invoices) {
      c.BillUnpaid[size_t(i)] = Real48(std::max(c.BillBalances[size_t(i)].value() - BillTotalSlot(2), 0.0));
    }
    const bool balanceChanged =
        !invoices && std::trunc(c.BillBalances[size_t(i - 1)].value() * 100) != std::trunc(keptBalance * 100);
    if (balanceChanged || pe[size_t(i - 1)] != keptEnd) {
      // The newer bills no longer follow from this one: they are dropped.
      for (int k = i - 1; k < kHistory; ++k) MoveEntry(c, invoices, k, k - (i - 1));
      for (int k = kHistory - (i - 1); k < kHistory; ++k) ClearEntry(c, invoices, k);
    }
  }
  if (!invoices)
    for (int k = 0; k < kHistory - 1; ++k)
      if (c.BillUnpaid[size_t(k + 1)].value() > c.BillUnpaid[size_t(k)].value()) c.BillUnpaid[size_t(k + 1)] = c.BillUnpaid[size_t(k)];
}

// Whether two cards hold the same bill and invoice histories (amounts to
// the cent, as a card is stored).
bool SameHistories(const TCardRecord& a, const TCardRecord& b) {
  auto cents = [](const std::array<Real48, 12>& x, const std::array<Real48, 12>& y) {
    for (size_t i = 0; i < x.size(); ++i)
      if (std::llround(x[i].value() * 100) != std::llround(y[i].value() * 100)) return false;
    return true;
  };
  return a.BillPeriodEnds == b.BillPeriodEnds && a.BillDates == b.BillDates && cents(a.BillBalances, b.BillBalances) &&
         cents(a.BillUnpaid, b.BillUnpaid) && a.InvoicePeriodEnds == b.InvoicePeriodEnds &&
         a.InvoiceDates == b.InvoiceDates && a.InvoiceNumbers == b.InvoiceNumbers &&
         a.InvoiceSequence == b.InvoiceSequence;
}

// A printed bill begins the print job of the run when none is open yet (the
// walk prints the lines of each finished day as it goes).
void BeginPrintJob() {
  if (!PrintingRun()) return;
  platform::TPrinter* printer = platform::Printer();
  if (printer->Printing()) return;
  if (!printer->BeginDoc()) return;
  FixPrinterFont(printer);
  DocRun.PrintLineNo = 1;
}

void PrintOrFile(std::vector<std::string>& lines) {
  if (lines.empty() || !PrinterOrFileRun()) return;
  PrintListPages(lines, 254);
}

}  // namespace

std::string BillFormatPath(const TBillRequest& request, std::string_view formatNumber) {
  const bool invoices = request.ReportType == crInvoices;
  std::string name = invoices ? "INVFMT" : "BILFMT";
  name += request.Mode == kDraftBill ? std::string("0") : TrimStr(formatNumber);
  name += ".DAB";
  if (!platform::IsPlainFileName(name)) return {};
  return platform::DataFilePath(Paths.DataDir.view(), name);
}

namespace {

// The columns of the per-employee totals a summary bill's lines show, from
// the members of the group: fees, costs, payments, adjustments, fee hours,
// tax and new balance (the order the bill totals take them in).
void FillSummaryColumns(const TMasterSummary& summary) {
  EmployeeTotals = TEmployeeTotals{};
  int k = 0;
  for (const TMasterMember& m : summary.Members) {
    if (++k > int(TMasterSummary::kMaxMembers)) break;
    const double values[7] = {m.Fees, m.Costs, m.Payments, m.Adjustments, m.Hours, m.Tax, m.NewBalance};
    for (int c = 0; c < 7; ++c) EmployeeTotals.At(char('A' + c), k) = Real48(values[c]);
  }
}

// The bill of a card, or with `summary` the master summary bill of the
// group on its master card (BILFMT99, one line per member, nothing posted).
TBillOutcome RunBill(int32_t cardNum, const TBillRequest& request, const TMasterSummary* summary) {
  TBillOutcome out;
  const bool invoices = request.ReportType == crInvoices;
  const int32_t today = State.Today;
  // A reprint names the earlier bill it prints.
  if (request.Mode == kReprintBill && (request.PeriodIndex < 1 || request.PeriodIndex > 10)) {
    out.Status = TBillStatus::kRefused;
    return out;
  }
  TProjReportParams params = Records.ProjReportParams;
  params.ReportType = uint8_t(request.ReportType);
  params.BillMode = uint8_t(request.Mode);
  params.Destination = uint8_t(request.Destination);
  params.StatementDate = int16_t(request.StatementDate);
  params.ItemSortKeys = request.ItemSortKeys;
  ScopedRestore keepParams(Records.ProjReportParams, params);
  ScopedRestore keepCardNum(Cards.CurrentCardNum, cardNum);
  ScopedRestore keepLogMode(State.LogMode, true);
  ScopedRestore keepBatch(State.BatchRunActive, true);
  ScopedLocks locks;
  if (!locks.Take("LOG", "LPPBF1 !!") || !locks.Take("PROJ", "LPPBF2 !!")) {
    out.Status = TBillStatus::kBusy;
    return out;
  }
  TCardRecord card;
  if (!ReadCardInto(cardNum, card, "LPPBF3").ok()) {
    out.Status = TBillStatus::kFailed;
    return out;
  }
  // A bill that failed may have left charges in doubt; settled first, the
  // card carries the charges the logs hold.
  if (!SettleChargesInDoubt(cardNum, card, "LPPBF3")) {
    out.Status = TBillStatus::kFailed;
    return out;
  }
  // Told when the bill fails once its files are being read or written. An
  // invoice number drawn for it that no entry was given goes back to the
  // office's counter when no other number was drawn since; otherwise the
  // card's bill made again takes it.
  int32_t drawn = 0;
  auto failed = [&] {
    if (drawn != 0 && !DocRun.InvoiceNumberWritten && GiveBackInvoiceNumber(drawn)) UnusedInvoiceNumbers.erase(cardNum);
    ShowDialog(card.CardId.str() + GetText(3168), 0, GetText(29));
    out = TBillOutcome{};
    out.Status = TBillStatus::kFailed;
    DeleteDocumentTempFiles();
    return out;
  };
  ClearBalancesBeforeOpening(card);
  TBillState s;
  if (!BillPeriod(card, request, s, summary != nullptr, today)) return out;
  const std::string format = summary != nullptr ? platform::DataFilePath(Paths.DataDir.view(), "BILFMT99.DAB")
                                                : BillFormatPath(request, (invoices ? card.InvoiceFormat : card.BillFormat).view());
  // The format is read before an invoice number is drawn: a format that
  // cannot be read uses up no number. It is held here until the run starts
  // (clearing the run's files closes the run's template).
  TDocumentRun& run = DocRun;
  TTemplateSource formatText;
  const platform::IoStatus formatRead = format.empty() ? platform::IoStatus::Code(platform::kIoFileNotFound)
                                                       : formatText.Load(format);
  if (!formatRead.ok() && formatRead.code != platform::kIoFileNotFound) {
    ReportIOError(formatRead, "LPPBF4", format);
    return failed();
  }
  if (!formatRead.ok()) {
    // The message names the format the run needed (a draft's is 0) and its
    // file, so the user knows which file to write.
    const std::string number = summary != nullptr         ? std::string("99")
                               : request.Mode == kDraftBill ? std::string("0")
                                                           : TrimStr((invoices ? card.InvoiceFormat : card.BillFormat).view());
    const std::string file = format.empty() ? std::string() : " (" + std::string(PathName(format)) + ")";
    ShowDialog(card.CardId.str() + GetText(invoices && summary == nullptr ? 2048 : 1018) + " " + number + file + ", " +
                   GetText(19),
               0, GetText(29));
    out.Status = TBillStatus::kNoFormat;
    return out;
  }
  if (s.DrawNumber) {
    // The number a failed bill of the card drew, unless the card shows it
    // already (the failed bill was posted all the same).
    const auto kept = UnusedInvoiceNumbers.find(cardNum);
    if (kept != UnusedInvoiceNumbers.end() && kept->second.first == card.CardId.str() &&
        std::find(card.InvoiceNumbers.begin(), card.InvoiceNumbers.end(), kept->second.second) ==
            card.InvoiceNumbers.end()) {
      s.Number = kept->second.second;
    } else if (!DrawInvoiceNumber(s.Number)) {
      out.Status = TBillStatus::kBusy;
      return out;
    }
    UnusedInvoiceNumbers[cardNum] = {card.CardId.str(), s.Number};
    drawn = s.Number;
    MainConfig.LastInvoiceNumber = std::max(MainConfig.LastInvoiceNumber, s.Number);
  }
  ResetBillRun(request, s);
  Records.CardRec = card;
  if (summary != nullptr) {
    FillSummaryColumns(*summary);
    run.EmployeeTotalsBill = true;
    run.SingleCardBill = true;
    run.PrintedSummary = summary;
    run.ReportEmployeeIndex = int(std::min(summary->Members.size(), TMasterSummary::kMaxMembers));
  }
  BeginPrintJob();
  run.Template = std::move(formatText);
  RunBillFormat();
  run.Template.Close();
  if (run.BillFailed) {
    // A log or the card could not be read or written (told): the bill is
    // neither shown nor posted; made again, it lists, marks and charges its
    // period whole.
    if (summary != nullptr) {
      run.EmployeeTotalsBill = false;
      run.SingleCardBill = false;
      run.PrintedSummary = nullptr;
      run.ReportEmployeeIndex = 0;
      EmployeeTotals = TEmployeeTotals{};
    }
    run.List.clear();
    return failed();
  }
  std::stable_sort(run.List.begin(), run.List.end(),
                   [](const std::string& a, const std::string& b) { return a.compare(0, 38, b, 0, 38) < 0; });
  for (std::string& line : run.List) line.erase(0, std::min<size_t>(line.size(), 38));
  out.Lines = run.List;
  PrintOrFile(run.List);
  out.Status = TBillStatus::kPrinted;
  out.HistoryIndex = s.Index;
  out.PeriodStart = s.Start;
  out.PeriodEnd = s.End;
  out.InvoiceNumber = s.Number;
  out.InvoiceSequence = s.Sequence;
  out.NewBalance = (s.Index < kHistory ? card.BillBalances[size_t(s.Index)].value() : 0.0) + BillAmounts();
  out.Fees = BillTotalSlot(0);
  out.Costs = BillTotalSlot(1);
  out.Payments = BillTotalSlot(2);
  out.Adjustments = BillTotalSlot(3);
  out.Hours = BillTotalSlot(4);
  out.Tax = BillTotalSlot(7);
  if (summary != nullptr) {
    // The summary's amount due is the sum of its members' new balances.
    out.NewBalance = BillTotalSlot(5);
    run.EmployeeTotalsBill = false;
    run.SingleCardBill = false;
    run.PrintedSummary = nullptr;
    run.ReportEmployeeIndex = 0;
    EmployeeTotals = TEmployeeTotals{};
    DeleteDocumentTempFiles();
    return out;
  }
  if (request.Mode == kDraftBill) {
    DeleteDocumentTempFiles();
    return out;
  }
  // The card as it is now (the walk changed its balance), with the bill in
  // its history; "PROJ" has been held since the card was read.
  TCardRecord posted;
  if (!ReadCardInto(cardNum, posted, "UCLRCRD").ok()) return failed();
  ClearBalancesBeforeOpening(posted);
  const bool direct = (Switches.BillUnbilledOnly || Switches.BillPerProject) && request.BillThrough == today;
  if (direct) posted.Balance = Real48(out.NewBalance);
  PostBill(posted, request, s);
  if (!WriteCardFrom(cardNum, posted, "UCLRCRD").ok()) {
    // The write may have reached the card all the same: a card that shows
    // the bill has it.
    TCardRecord now;
    const bool known = LookAtCard(cardNum, now).ok();
    if (!known || !SameHistories(now, posted)) {
      if (!known) drawn = 0;  // the card may hold the number
      return failed();
    }
  }
  out.Posted = true;
  Records.CardRec = posted;
  UnusedInvoiceNumbers.erase(cardNum);
  DeleteDocumentTempFiles();
  return out;
}

}  // namespace

TBillOutcome RunCardBill(int32_t cardNum, const TBillRequest& request) { return RunBill(cardNum, request, nullptr); }

void ForgetUnfinishedBills() {
  UnusedInvoiceNumbers.clear();
  ForgetChargesInDoubt();
}

bool AddMasterMember(TMasterSummary& summary, const TCardRecord& card, const TBillOutcome& bill) {
  if (summary.Members.size() >= TMasterSummary::kMaxMembers) {
    ShowDialog(GetText(1212) + card.MasterId.str() + "\".", 0, GetText(29));
    return false;
  }
  summary.MasterId = card.MasterId.str();
  TMasterMember m;
  m.CardId = card.CardId.str();
  m.Name = card.CaseName.str();
  m.Fees = bill.Fees;
  m.Costs = bill.Costs;
  m.Payments = bill.Payments;
  m.Adjustments = bill.Adjustments;
  m.Tax = bill.Tax;
  m.Hours = bill.Hours;
  m.NewBalance = bill.NewBalance;
  summary.Members.push_back(std::move(m));
  return true;
}

TBillOutcome PrintMasterBill(TMasterSummary& summary, const TBillRequest& request) {
  TBillOutcome out;
  if (request.Destination != 2 && request.Destination != 3) {
    summary.Clear();
    return out;
  }
  const int32_t master = FindCardForward(summary.MasterId, 0, 1);
  if (IsCardNumber(master)) {
    TBillRequest r = request;
    r.CardId.clear();  // the master is not told about its own period
    out = RunBill(master, r, &summary);
  }
  summary.Clear();
  for (Real48& t : Tables.ListingTotals) t = Real48();
  return out;
}

double BillTotalSlot(int s) { return Tables.ListingTotals[size_t(s)].value(); }

}  // namespace calvenor
