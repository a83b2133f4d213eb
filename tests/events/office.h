#pragma once
// A small office for the event writer's tests and for the station program
// that tests start as other copies: a data directory with the schedule,
// three months' logs, project cards and accounts, the employees AB, CD, EF
// and GH, and the calls a screen or the editor makes to write items. Also
// the recomputation of card and account totals from the log records that
// the tests compare with the stored totals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/billing.h"
#include "events/categories.h"
#include "events/notices.h"
#include "events/recur.h"
#include "events/writer.h"
#include "platform/files.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor::test {

// The day all office tests run on: 10 March 2005, and the months of the logs.
inline int OfficeToday() { return DayNumberOfDate(2005, 3, 10); }
inline const int kOfficeMonths[3][2] = {{2005, 2}, {2005, 3}, {2005, 4}};

inline const char* kOfficePeople[4] = {"AB", "CD", "EF", "GH"};
inline const char* kOfficeCards[3] = {"ACME", "BETA", "GAMMA"};

// The names of the event types and months, as the start-up sets them from
// the texts file.
inline void SetOfficeNames() {
  const char* types[17] = {"To do",   "Meeting",        "Overnight", "Appointment", "Deadline", "Event",
                           "Reminder", "Holiday",       "Time",      "Expense",     "Payment",  "No charge time",
                           "Cheque",  "Adjustment",     "Bill",      "Work clock",  "Leave"};
  for (size_t i = 0; i < 17; ++i) Tables.EventTypeNames[i] = types[i];
  const char* months[12] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
  for (size_t i = 0; i < 12; ++i) {
    Tables.MonthNames[i] = months[i];
    Tables.MonthAbbrevs[i] = std::string(months[i]).substr(0, 3);
  }
}

// The state of a copy of the program signed in as `initials` on the office's
// data directory (the files are not touched).
inline void SignInToOffice(const std::string& dataDir, const std::string& initials) {
  SetOfficeNames();
  SetSwitchDefaults();
  Switches.NotifyAllPeople = false;
  Switches.NotifyUnconditional = true;
  Paths = TPathTable{};
  Paths.DataDir = dataDir;
  if (!SetDataDirPaths() || !SetUserPaths(initials)) std::abort();  // paths the system cannot take
  State = TStartupState{};
  State.Today = OfficeToday();
  State.SelectedDay = State.Today;
  State.OnNetwork = true;
  State.CurrentUserInitials = initials;
  State.CurrencySymbol = '$';
  State.DecimalSep = '.';
  InitMainConfig();
  for (size_t i = 0; i < 4; ++i) {
    MainConfig.EmployeeInitials[i] = kOfficePeople[i];
    MainConfig.EmployeeNames[i] = std::string("Employee ") + kOfficePeople[i];
    for (size_t r = 0; r < 5; ++r) MainConfig.EmployeeRates[i][r] = 50.0 + 10.0 * double(i) + double(r);
  }
  MainConfig.TaxRate = 0.0;
  PersonalConfig = TPersonalConfig{};
  PersonalConfig.ConfirmDelete = 1;
  Cards = TCardFileState{};
  AssignCardFiles();
  WriterState = TWriterState{};
  EditorBoxes = TEditorBoxes{};
  Billing = TBillingState{};
  EventChanged = false;
  ClearZipStash();
  Records.EventRec = TEventRecord{};
  Records.CardRec = TCardRecord{};
  Records.AccountRec = TAccountRecord{};
}

inline std::string OfficeLogPath(int i) {
  return LogFilePath(Paths.DataDir.view(), kOfficeMonths[i][0], kOfficeMonths[i][1]);
}

// Makes the office's files in `dataDir`: the schedule and the three logs
// (empty), the project cards ACME, BETA and GAMMA (cards 1-3), the accounts
// CASH (type A), BANK (type A) and FEES (type I), and a category file.
inline void MakeOfficeFiles(const std::string& dataDir) {
  SignInToOffice(dataDir, "AB");
  // Stations and benchmarks use these files too: a set that cannot be made
  // ends the program here rather than fail later for another reason.
  if (!CreateCalendarSet(Paths.SchedPath.view(), State.Today).ok()) std::abort();
  for (int i = 0; i < 3; ++i)
    if (!CreateCalendarSet(OfficeLogPath(i), State.Today).ok()) std::abort();
  std::vector<TCardRecord> cards;
  for (const char* id : kOfficeCards) cards.push_back(NewCard(id, std::string("Client ") + id));
  // ACME charges the responsible employee's second rate, BETA a flat rate.
  cards[0].RespEmployee = "AB";
  cards[0].RateLevel = 2;
  cards[1].FlatRate = 60.0;
  WriteCardSet(dataDir, "PROJ", cards);
  std::vector<TAccountRecord> accounts = {NewAccount("CASH", "Cash", 0), NewAccount("BANK", "Bank", 0),
                                          NewAccount("FEES", "Fees", 0)};
  accounts[0].TypeLetter = 'A';
  accounts[1].TypeLetter = 'A';
  accounts[2].TypeLetter = 'I';
  WriteAccountFile(std::filesystem::path(dataDir) / "ACCT.DAF", accounts);
}

// A log item of type `type` (9..17) on `day`.
inline TEventRecord OfficeLogItem(int type, int day, double amount, const std::string& card, const std::string& tag) {
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.EventType = EventTypeLetter(type);
  rec.BeginDate = int16_t(day);
  rec.EndDate = int16_t(day);
  rec.Owner = State.CurrentUserInitials;
  rec.EntryDate = int16_t(State.Today);
  rec.EntryTime = 900;
  rec.Amount = amount;
  rec.ProjectNum = card;
  rec.Description[0] = tag;
  rec.Employees[0] = State.CurrentUserInitials;
  return rec;
}

// A one-day schedule item.
inline TEventRecord OfficeScheduleItem(int day, const std::string& tag, const std::vector<std::string>& people) {
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.EventType = EventTypeLetter(etMeeting);
  rec.BeginDate = int16_t(day);
  rec.EndDate = int16_t(day);
  rec.BeginTime = 900;
  rec.EndTime = 1030;
  rec.Owner = State.CurrentUserInitials;
  rec.EntryDate = int16_t(State.Today);
  rec.EntryTime = 800;
  rec.Description[0] = tag;
  for (size_t i = 0; i < people.size() && i < 15; ++i) rec.Employees[i] = people[i];
  return rec;
}

// The card number of a card id (searched as the editor does), or
// kCardNotFound.
inline int32_t OfficeCardNumber(const std::string& id) {
  if (id.empty()) return kCardNotFound;
  const std::string bound = Cards.BoundSet;
  Cards.BoundSet = "PROJ";
  const int32_t n = FindCardForward(id, 0, 1);
  Cards.BoundSet = bound;
  return n;
}

inline void ClearModes() {
  State.LogMode = false;
  State.NewItem = false;
  WriterState.ZipMode = WriterState.CloneMode = WriterState.OneTimeCopy = false;
  WriterState.HasCompanion = false;
  EventChanged = false;
  ClearZipStash();
}

// The editor's save's request for the item in Records.EventRec: its modes
// and record numbers as WriterState and State.NewItem hold them after a load.
inline TWriteRequest HeldRequest() {
  TWriteRequest request;
  request.Record = Records.EventRec;
  request.NewItem = State.NewItem;
  request.ZipMode = WriterState.ZipMode;
  request.CloneMode = WriterState.CloneMode;
  request.OneTimeCopy = WriterState.OneTimeCopy;
  request.OccurrenceDay = State.SelectedDay;  // the view's day
  request.EditRecNum = WriterState.EditRecNum;
  request.CalRecNum = WriterState.CalRecNum;
  request.SelectedRecNum = WriterState.SelectedRecNum;
  request.ZipLinkKey = WriterState.ZipLinkKey;
  return request;
}

// The item in Records.EventRec written as the editor's save asks for it; the
// record buffer and the pick then hold the item as written, as the editor's
// do.
inline TWriteOutcome WriteHeld() {
  const TWriteOutcome outcome = WriteEvent(HeldRequest());
  Records.EventRec = outcome.Record;
  WriterState.SelectedRecNum = outcome.SelectedRecNum;
  return outcome;
}

// A new item written as the editor's save writes it.
inline bool WriteNewItem(const TEventRecord& rec, bool log) {
  ClearModes();
  State.LogMode = log;
  State.NewItem = true;
  Records.EventRec = rec;
  NoteLoadedItem(Records.EventRec, 0, 0);
  WriterState.CalRecNum = 0;
  Cards.CurrentCardNum = OfficeCardNumber(rec.ProjectNum.str());
  const bool ok = WriteHeld().Saved;
  ClearModes();
  return ok;
}

// Loads record n of a log (or the schedule) as the editor does for a change:
// the values kept at load and the card it was posted to.
inline bool LoadItem(const std::string& daf, int32_t n, bool log) {
  ClearModes();
  State.LogMode = log;
  if (!ReadCalRecord(daf, n, "TLD").ok()) return false;
  Paths.EditEventPath = daf;
  const int32_t card = OfficeCardNumber(Records.EventRec.ProjectNum.str());
  NoteLoadedItem(Records.EventRec, n, IsCardNumber(card) ? card : 0);
  WriterState.CalRecNum = n;
  Cards.CurrentCardNum = card;
  return true;
}

// Saves the item in EventRec, loaded by LoadItem, as changed.
inline bool SaveChange(bool log) {
  State.LogMode = log;
  EventChanged = true;
  Cards.CurrentCardNum = OfficeCardNumber(Records.EventRec.ProjectNum.str());
  const bool ok = WriteHeld().Saved;
  ClearModes();
  return ok;
}

// Clones the loaded item.
inline bool SaveClone(bool log) {
  State.LogMode = log;
  WriterState.CloneMode = true;
  Cards.CurrentCardNum = OfficeCardNumber(Records.EventRec.ProjectNum.str());
  const bool ok = WriteHeld().Saved;
  ClearModes();
  return ok;
}

// Zips schedule record n straight from a screen (no editor), with the link
// key the screens leave for it.
inline bool ZipFromScreen(int32_t n, bool oneTimeCopy = false) {
  ClearModes();
  if (!ReadCalRecord(Paths.SchedPath.view(), n, "TZR").ok()) return false;
  const TEventRecord& rec = Records.EventRec;
  WriterState.ZipLinkKey = rec.Owner.str() + std::to_string(rec.EntryDate) + std::to_string(rec.EntryTime);
  NoteLoadedItem(Records.EventRec, n, 0);
  PersonalConfig.ZipOption = 0;
  WriterState.ZipMode = true;
  WriterState.OneTimeCopy = oneTimeCopy;
  WriterState.SelectedRecNum = n;
  const bool ok = WriteHeld().Saved;
  ClearModes();
  return ok;
}

// ---------------------------------------------------------------------------
// Reading the files back

inline std::vector<std::pair<int32_t, TEventRecord>> ReadAllRecords(const std::string& daf) {
  std::vector<std::pair<int32_t, TEventRecord>> out;
  CalSetReader reader;
  if (!reader.Open(daf, "TRA").ok()) return out;
  const platform::IoStatus scanned = reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
    out.emplace_back(n, rec);
    return true;
  });
  if (!scanned.ok()) std::abort();  // a set that cannot be read back is no result to check
  return out;
}

// Every disagreement between the recurring-event table and the schedule: each
// live recurring record has one entry, each entry a live recurring record,
// and what the table keeps of an entry's event (RecurEventOf) is what the
// record holds.
inline std::vector<std::string> RecurTableDisagreements(const std::string& daf) {
  std::vector<std::string> out;
  std::map<int32_t, int> entryOf;
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    const int32_t n = std::abs(RecurTable.Entry(e).RecNum);
    if (!entryOf.emplace(n, e).second) out.push_back("record " + std::to_string(n) + ": two entries");
  }
  for (const auto& [n, want] : ReadAllRecords(daf)) {
    const std::string at = "record " + std::to_string(n) + ": ";
    const bool live = want.Recurring == 1 && want.Deleted == 0;
    const auto found = entryOf.find(n);
    if (found == entryOf.end()) {
      if (live) out.push_back(at + "no entry");
      continue;
    }
    const int e = found->second;
    entryOf.erase(found);
    if (!live) {
      out.push_back(at + "an entry, but not a live recurring event");
      continue;
    }
    TEventRecord got;
    RecurEventOf(e, got);
    auto expect = [&](bool same, const char* field) {
      if (!same) out.push_back(at + field + " differs");
    };
    expect(got.BeginDate == want.BeginDate && got.EndDate == want.EndDate, "range");
    expect(got.BeginTime == want.BeginTime && got.EndTime == want.EndTime, "times");
    expect(got.EventType == want.EventType && got.ColorLetter == want.ColorLetter, "type or colour");
    expect(got.ItemFlags == want.ItemFlags && got.Locked == want.Locked && got.Holiday == want.Holiday, "flags");
    expect(got.Owner.view() == want.Owner.view() && got.IsPrivate == want.IsPrivate, "owner or privacy");
    for (size_t i = 0; i < want.Employees.size(); ++i)
      expect(got.Employees[i].view() == want.Employees[i].view(), "people");
    for (size_t k = 0; k < want.Description.size(); ++k)
      expect(got.Description[k].view() == want.Description[k].view(), "description");
    expect(got.ProjectNum.view() == want.ProjectNum.view() && got.Category.view() == want.Category.view(),
           "project or category");
    expect(got.Glyph.view() == want.Glyph.view() && got.Priority == want.Priority, "picture or priority");
    expect(got.Amount.bytes == want.Amount.bytes && got.Hours.bytes == want.Hours.bytes &&
               got.BillMark == want.BillMark && got.CheckNum == want.CheckNum && got.GL1.view() == want.GL1.view(),
           "money");
    expect(got.AlarmTime == want.AlarmTime && got.RemindDate == want.RemindDate, "alarm or reminder");
    expect(got.RecurDay == want.RecurDay && got.RecurMonth == want.RecurMonth && got.EveryMonths == want.EveryMonths &&
               got.EveryDays == want.EveryDays && got.DaysInEvent == want.DaysInEvent &&
               got.SkipWeekends == want.SkipWeekends && got.WeekdayUsed == want.WeekdayUsed &&
               got.WeekdayCode == want.WeekdayCode,
           "rule");
    expect(got.ExceptionDates == want.ExceptionDates, "exception dates");
  }
  for (const auto& [n, e] : entryOf) out.push_back("entry " + std::to_string(e) + ": no record " + std::to_string(n));
  return out;
}

struct CardTotals {
  double Fees = 0, Costs = 0, Charges = 0, Payments = 0, Adjustments = 0, Balance = 0, Hours = 0;
};

// The card totals as the live log items of the three logs give them (items
// still to bill; a deleted item counts no more).
inline std::map<std::string, CardTotals> RecomputeCardTotals() {
  std::map<std::string, CardTotals> out;
  for (int i = 0; i < 3; ++i) {
    for (const auto& [n, rec] : ReadAllRecords(OfficeLogPath(i))) {
      if (rec.Deleted != 0 || rec.ProjectNum.empty() || rec.BillMark != '-') continue;
      CardTotals& t = out[rec.ProjectNum.str()];
      const double a = rec.Amount.value() + rec.Tax.value();
      const char type = rec.EventType;
      if (type == EventTypeLetter(etTime)) {
        t.Fees += a;
        t.Charges += a;
        t.Hours += rec.Hours.value();
        t.Balance += a;
      } else if (type == EventTypeLetter(etExpense)) {
        t.Costs += a;
        t.Charges += a;
        t.Balance += a;
      } else if (type == EventTypeLetter(etPayment)) {
        t.Payments += a;
        t.Balance -= a;
      } else if (type == EventTypeLetter(etAdjustment)) {
        t.Adjustments += a;
        t.Balance += a;
      } else {
        t.Balance += a;
      }
    }
  }
  return out;
}

// The account balances as the live log items give them: each posts its
// amount (without tax) to GL1 and GL2 with their signs.
inline std::map<std::string, double> RecomputeAccountBalances() {
  std::map<std::string, double> out;
  for (int i = 0; i < 3; ++i) {
    for (const auto& [n, rec] : ReadAllRecords(OfficeLogPath(i))) {
      if (rec.Deleted != 0 || rec.GL1.empty()) continue;
      const double a = rec.Amount.value();
      out[rec.GL1.str()] += rec.GL1Sign == "+" ? a : -a;
      if (!rec.GL2.empty()) out[rec.GL2.str()] += rec.GL2Sign == "+" ? a : -a;
    }
  }
  return out;
}

inline TCardRecord StoredCard(const std::string& id) {
  const int32_t n = OfficeCardNumber(id);
  const std::string bound = Cards.BoundSet;
  Cards.BoundSet = "PROJ";
  EXPECT_TRUE(ReadCard(n, "TSC").ok()) << id;
  Cards.BoundSet = bound;
  return Records.CardRec;
}

inline double StoredBalance(const std::string& code) {
  EXPECT_TRUE(FindAccount(code, "TSB")) << code;
  return Records.AccountRec.Balance.value();
}

// Every disagreement between the stored card and account totals and the
// recomputation (amounts compared to the cent).
inline std::vector<std::string> TotalsDisagreements() {
  std::vector<std::string> out;
  const auto want = RecomputeCardTotals();
  auto near = [](double a, double b) { return std::fabs(a - b) < 0.005; };
  for (const char* id : kOfficeCards) {
    const TCardRecord card = StoredCard(id);
    CardTotals t;
    if (const auto it = want.find(id); it != want.end()) t = it->second;
    auto check = [&](const char* field, double stored, double expected) {
      if (!near(stored, expected))
        out.push_back(std::string(id) + "." + field + " " + std::to_string(stored) + " != " + std::to_string(expected));
    };
    check("Fees", card.FeesToDate.value(), t.Fees);
    check("Costs", card.CostsToDate.value(), t.Costs);
    check("Charges", card.ChargesToDate.value(), t.Charges);
    check("Payments", card.PaymentsToDate.value(), t.Payments);
    check("Adjustments", card.AdjustmentsToDate.value(), t.Adjustments);
    check("Balance", card.Balance.value(), t.Balance);
    check("Hours", card.FeeExtraToDate.value(), t.Hours);
  }
  const auto balances = RecomputeAccountBalances();
  for (const char* code : {"CASH", "BANK", "FEES"}) {
    double expected = 0;
    if (const auto it = balances.find(code); it != balances.end()) expected = it->second;
    const double stored = StoredBalance(code);
    if (!near(stored, expected))
      out.push_back(std::string(code) + " " + std::to_string(stored) + " != " + std::to_string(expected));
  }
  return out;
}

}  // namespace calvenor::test
