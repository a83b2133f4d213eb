#pragma once
// The lines of the card list. A line is kept as its fields (TProjLine); its
// fixed columns are made only where it leaves the program: in the per-user
// list file PROJLIST.<initials>, and in the text the window paints, copies
// and prints or a run writes to the report file. A card's line, in columns
// counted from 1:
//
//   1-12     the card ID, blank-padded
//   13       the mark: "*" when the card takes part in a card-by-card run
//   14       a blank
//   15-106   the columns of the layout (names, case, phones, amounts, date)
//   107-112  the card's record number, six digits with leading zeros
//   113-124  the master ID (phone book and payees, card lists and runs)
//   125      the colour letter (card lists and runs; 113 in the aged
//            balances, which carry no master ID)
//
// The totals under a list are lines of text in 120 columns. A record of
// the list file is 256 bytes: a
// length byte, the card's 20-character sort line and the line's columns.
// A card-by-card run saves its marked cards as RPRTLIST.<initials>: per
// card the ID (12) and the record number (6) in a 26-byte record (a length
// byte and 25 characters).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

// Which columns a line has.
enum class TProjLineLayout : uint8_t {
  kText,          // text alone (no card): the totals under a list
  kPeople,        // a phone-book or payee card: record number and master ID
  kCards,         // a project card: record number, master ID and colour letter
  kAgedBalances,  // a project card in the aged balances: record number and colour letter
};

struct TProjLine {
  TProjLineLayout Layout = TProjLineLayout::kText;
  std::string CardId;    // as the card holds it (the line shows 12 columns)
  char Mark = ' ';       // '*': the card takes part in a card-by-card run
  std::string Columns;   // columns 15-106 of a card; the text of the other layouts
  int32_t RecNum = 0;    // the card's record number
  std::string MasterId;  // as the card holds it
  char ColorLetter = ' ';
};

// True for the layouts of a card.
bool IsCardLine(const TProjLine& line);

// The line's whole text, every column included.
std::string ProjLineText(const TProjLine& line);

// What the window shows of a line: a card's first 106 columns (its record
// number, master ID and colour letter are the window's own), the first 124
// of any other.
std::string ProjLineShown(const TProjLine& line);

// The record number of the card a line stands for, 0 for a line of no card
// or of a card without an ID.
int32_t ProjLineCardNum(const TProjLine& line);

// A totals line: the text in 120 columns.
TProjLine TotalsLine(std::string_view text);

// One record of the list file: the card's sort line and its line.
struct TProjListRecord {
  std::string SortLine;  // 20 characters
  TProjLine Line;
};

// The sizes of a list file record and of a saved report list's record.
inline constexpr size_t kProjListRecordSize = 256;
inline constexpr size_t kSavedCardRecordSize = 26;

// The 256 bytes of a list file record, and back: the record's line reads
// back in the layout its length and its record number's digits show.
std::string EncodeProjListRecord(const TProjListRecord& record);
TProjListRecord DecodeProjListRecord(const uint8_t* bytes);

// A card of the saved report list.
struct TSavedCard {
  std::string CardId;
  int32_t RecNum = 0;  // 0 when the record holds no number
};

// The 26 bytes of a saved report list record, and back.
std::string EncodeSavedCard(const TSavedCard& card);
TSavedCard DecodeSavedCard(const uint8_t* bytes);

}  // namespace calvenor
