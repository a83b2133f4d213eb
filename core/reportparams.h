#pragma once
// Report criteria kept in memory for the whole run of the program: the card
// report criteria (TProjReportParams behind Records.ProjReportParams) and
// the view filter of the calendar views (TViewFilter behind
// Records.ViewFilter). Neither is ever written to a file.

#include <array>
#include <cstdint>

#include "core/bytes.h"

namespace calvenor {

// The criteria of the last card report or export. The texts are held in
// upper case, trimmed; amounts of 0 and empty texts mean "no limit".
struct TProjReportParams {
  ShortString<3> OrigEmployee;          // originating employee, equal
  ShortString<3> RespEmployee;          // responsible employee, equal
  ShortString<8> Matter;                // matter code, equal
  ShortString<15> CardId;               // card id: equal, or contained when it starts with "&"
  ShortString<15> MasterId;             // master id, same rule
  ShortString<15> Name;                 // contained in name + first name
  ShortString<15> Company;              // contained in the company
  ShortString<15> Phone;                // contained in phone, cell phone, fax, e-mail
  ShortString<15> Address;              // contained in the address lines and postal code
  std::array<ShortString<25>, 8> Misc;  // Misc1..Misc8; Misc1 "&": all Misc texts, "&&": every text and the note
  ShortString<120> OutputFile;          // the report's text file
  uint8_t ReportType = 0;               // the selected card report type
  uint8_t DefaultType = 0;              // the default card report type
  uint8_t BillMode = 0;                 // 1 = pre-invoice, 2 new bill, 3 old bill
  uint8_t Destination = 0;              // 1 screen, 2 printer, 3 text file
  uint8_t PeriodIndex = 0;              // the prior bill (1..10) of an old-bill run
  int16_t PeriodBegin = 0;              // day numbers of the report period
  int16_t PeriodEnd = 0;
  int16_t BillThrough = 0;              // day number: bill through
  int16_t BillNumber = 0;               // invoice number searched for
  int16_t PayDate = 0;                  // day number
  int16_t StatementDate = 0;            // day number: the statement date of bills and documents
  std::array<uint8_t, 8> CardSortKeys{};  // sort priority of name, id, master id, balance, unpaid, zip, pay date, misc
  std::array<uint8_t, 4> ItemSortKeys{};  // sort priority of date, employee, type, category
  uint8_t IncludeTagged = 0;
  uint8_t IncludeClosed = 0;
  uint8_t IncludeOpen = 0;
  uint8_t BalanceOfLastBill = 0;        // the balance range tests the newest bill's unpaid part
  uint8_t NewItemsOnly = 0;             // type 8 exports only new items of the second data directory
  uint8_t PreList = 0;                  // the card list window shows the cards before it runs
  double BalanceFrom = 0;
  double BalanceTo = 0;
  double UnpaidFrom = 0;
  double UnpaidTo = 0;
};

// The people filter of the calendar views.
struct TViewFilter {
  ShortString<60> ClickedPeople;  // people a click on a view leaves for the event editor
  ShortString<60> PersonFilter;   // initials or group codes (upper case) the views are narrowed to,
                                  // separated by any character that is not a letter or digit
  ShortString<60> AltViewPeople;  // the people list of the view filter's second mode (its dialog only)
};

// Puts the default card report criteria into Records.ProjReportParams: every
// field empty, then the output file PHUNT<initials>.TXT in the data
// directory (PHUNT.TXT when the data directory is not shared), destination
// screen, open items included, sorted by name and by date, pre-invoice mode,
// the report types 1, the pay date today and the period from the first of
// this month to today.
void InitProjReportParams();

}  // namespace calvenor
