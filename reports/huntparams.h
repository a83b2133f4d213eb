#pragma once
// The criteria of the current search-and-report run (THuntParams behind
// HuntParams) and the shared values that go with them: the date range, the
// sort of the listing, the export kind and the stamp that decides when the
// criteria have gone stale. They live in memory only: every start of the
// program begins with the defaults of InitHuntParams.
//
// The Hunt dialog is the record's only regular editor. Other commands borrow
// fields for one run of their own (the quick locate, the export command, the
// listing run, the project list after an event edit, the day screen's print,
// the card list window): each takes a THuntBorrow, which copies the fields
// that command changes and puts them back when it goes out of scope, on
// every path out of the run, an exception included.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"

namespace calvenor {

// Entries of IncludeType: entry k is the listing switch of the event type
// whose name is Tables.EventTypeNames[k] (entries 17 to 19 stand for no type).
inline constexpr int kHuntTypeEntries = 20;

struct THuntParams {
  ShortString<3> UserInitials;  // the user's initials (with OwnInitialsOnly); nothing reads it
  ShortString<3> GroupCode;     // the group code when the employee text named exactly one group
  ShortString<12> ProjectId;    // project filter, upper case; "&" first = contained in the key; empty = any
  ShortString<12> Account;      // account filter in the general-ledger view, as ProjectId
  ShortString<25> Words;        // words to find in the description, upper case ("^" all, "|" any)
  ShortString<25> Payee;        // payee filter (log mode), upper case
  ShortString<30> Category;     // a category code, "code!" (exactly), or "low..high"
  std::string FileName;         // the report output file (any length: the record is never stored)
  ShortString<60> Employees;    // initials and group codes joined by ",", upper case; empty = everybody
  uint8_t ReportType = 0;       // 0..20 (texts 672..692), 99 a user report file, 254 not found yet
  uint8_t HuntMethod = 0;       // 0 normal, 1 by project card, 2 by employee
  uint8_t FirstEmployee = 0;    // employee slot 1..50 of the first entry of Employees, 0 = none
  uint8_t Destination = 0;      // 1 screen, 2 printer, 3 text file
  uint8_t PrintSize = 0;        // 0 small .. 3 extra large
  uint8_t Landscape = 0;
  uint8_t ShortPage = 0;
  uint8_t CategoryLow = 0;      // record number (from 1) in CATGRY.DAF of the range's first code, 0 = none
  uint8_t CategoryHigh = 0;     // the same of its second code
  std::array<uint8_t, kHuntTypeEntries> IncludeType{};
  std::array<uint8_t, kHuntTypeEntries> SavedIncludeType{};  // kept aside during a quick locate
  uint8_t IncludeDeleted = 0;
  uint8_t OnlyNewItems = 0;
  uint8_t WideLayout = 0;       // the wide column layout of this run
  int32_t JobNumber = 0;        // job number filter, 0 = none
  bool JobOrder = false;        // the card list runs the job order of the item the editor just saved
  Real48 LowAmount;             // lowest amount (log mode), 0 = no bound
  Real48 HighAmount;            // highest amount (log mode), 0 = no bound
};

// The one criteria record. Only the GUI thread touches it.
extern THuntParams HuntParams;

// The shared values of the criteria.
extern int32_t HuntBeginDate;     // first day of the run; 0 when the begin box was left empty
extern int32_t HuntEndDate;       // last day of the run
extern int32_t ParamsTimeStamp;   // minute of the last OK of the Hunt or card report dialog (StampHuntParams)
inline constexpr int32_t kNoParamsTimeStamp = 32000;  // no OK since the start or the last reset
extern uint8_t HuntSortOrder;     // 0 date, 1 employee, 2 project, 3 description, 4 category, 5 record, 6 amount
extern int8_t HuntSecondSortOrder;  // 0..6 as HuntSortOrder for the tail of the key; negative = none
extern uint8_t CsvMode;           // the output is a comma-separated file
extern int16_t ExportKind;        // 0 no export, 1 plain export, 2 the other column order

// Puts the default criteria in place: every field empty, every type switch
// on except entry 16 (the log's reminder box), the output file REPRT.TXT in
// the data directory (REPRT<initials>.TXT when the directory is shared), the
// range from the first of this month to today, the destination screen, and
// with OwnInitialsOnly the user's initials as the user and the employees.
void InitHuntParams();

// Hands InitHuntParams to the start-up.
void InstallHuntParams();

// The stale-criteria rule of the Hunt dialog, applied each time it is shown:
// when more than five minutes have passed since ParamsTimeStamp (counted
// with the date, so across midnight too) the criteria are reset
// (InitHuntParams) and the stamp becomes kNoParamsTimeStamp, so that they
// are not reset again before the next OK. True when the criteria were reset.
bool ResetStaleHuntParams();
// The stamp an OK stores: the minute now, counted from day 0 with the date.
void StampHuntParams();

// The Hunt dialog's eight type boxes, in the order IncludeGotc, IncludeExer,
// IncludeMisc, IncludeAppt, IncludeDead, IncludeTrip, IncludeVaca,
// IncludeRmnd.
inline constexpr int kHuntTypeBoxes = 8;
// The IncludeType entry of box `box` (0..7) in the schedule or in the log.
int HuntTypeBoxEntry(int box, bool logMode);

// The run's criteria as the listing, its lines and its printing ask for them:
// the report type, whether it is one of `types`, whether the report goes to
// the printer (destination 2), and whether type entry k (0..16) is included.
int ReportType();
bool ReportTypeIn(std::initializer_list<int> types);
bool ReportToPrinter();
bool IncludesType(int k);

// ---------------------------------------------------------------------------
// Borrowing fields for one run

// Copies fields when they are kept and puts every kept field back, last kept
// first, when it is destroyed or Restore is called (once). A field that is
// not kept stays as the borrower left it.
class THuntBorrow {
 public:
  THuntBorrow() = default;
  ~THuntBorrow() { Restore(); }
  THuntBorrow(THuntBorrow&& other) noexcept : restorers_(std::move(other.restorers_)) { other.restorers_.clear(); }
  THuntBorrow& operator=(THuntBorrow&&) = delete;
  THuntBorrow(const THuntBorrow&) = delete;
  THuntBorrow& operator=(const THuntBorrow&) = delete;

  template <class T>
  THuntBorrow& Keep(T& field) {
    restorers_.emplace_back([&field, saved = field]() { field = saved; });
    return *this;
  }
  void Restore() {
    for (auto it = restorers_.rbegin(); it != restorers_.rend(); ++it) (*it)();
    restorers_.clear();
  }

 private:
  std::vector<std::function<void()>> restorers_;
};

// What each borrower keeps, taken before it changes anything.
//
// The quick locate: the type switches (also copied into SavedIncludeType),
// the report type, destination, both dates, the words, the project id and
// the employees. The first employee and the user initials it empties stay
// empty.
THuntBorrow BorrowForQuickLocate();
// The export command: report type, destination, both dates, user initials,
// employees and the file name (also copied into Work.SavedReportFile).
THuntBorrow BorrowForExport();
// The listing run: the project id in the general-ledger view, otherwise the
// account (copied into Work.SavedHuntProjectId), and the employees, which a
// by-employee run sets per person.
THuntBorrow BorrowForListingRun();
// The project list after an event edit: the destination and the card report
// type.
THuntBorrow BorrowForProjectList();
// The day screen's print: the report type.
THuntBorrow BorrowForDayPrint();
// The card list window (and the template commands it runs): the destination
// and the employees.
THuntBorrow BorrowForCardList();

}  // namespace calvenor
