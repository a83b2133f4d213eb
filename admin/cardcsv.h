#pragma once
// Cards as text: the program's own 33-field card layout (card report type
// 8), the card report line with its note text (type 7), the contacts layout
// of 92 columns (type 6), and the parsers of one imported card line.
//
// The parsers work on the parsed card in memory: a line is matched against
// the keys of the card file (TCardKeyIndex, built in one pass) and against a
// stored card read by the caller, and the verdict says what the caller is to
// store. No record of the card file is used as scratch.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "admin/eventcsv.h"
#include "core/cards.h"
#include "core/config.h"

namespace calvenor {

inline constexpr int kCardCsvFields = 33;
inline constexpr int kContactColumns = 92;
// Verdicts of ImportContactLine in the card number.
inline constexpr int32_t kImportNewCard = -999;
inline constexpr int32_t kImportSkipLine = -888;

// ---------------------------------------------------------------------------
// Export

// The charge rate of `card`: its responsible employee's rate at the card's
// rate level in the office configuration, replaced by FlatRate when above 0,
// lowered to MaxRate when that is above 0 and below it. `employeeIndex` gets
// the employee's slot (0-49), or -1 when the initials are not an employee's.
double CardChargeRate(const TCardRecord& card, const TMainConfig& office, int& employeeIndex);

// The own-layout line of `card` with its line end: quoted and comma-separated
// with `csv`, else one field per line. Every field loses its double quotes.
// The charge rate comes from the office configuration `office`.
std::string CardCsvText(const TCardRecord& card, bool csv, const TMainConfig& office);

// The card report line of `card`: columns 1-20 (cut to 255 characters
// without leaving a quote open), then, when the card names a note file, the
// note column made of `noteLines` (at most `noteLineLimit`, the "/CT="
// switch; a note file that could not be read is passed as null and gives a
// blank), then a blank column.
std::string CardReportLineText(const TCardRecord& card, const std::vector<std::string>* noteLines,
                               int32_t noteLineLimit);

// The record-number column of the contacts layout: `n` with six decimals
// whose fraction is a check value of `n`.
std::string CheckedRecordNumberText(int32_t n);
// The record number of such a column; false when the text is not one or its
// check does not hold.
bool ReadCheckedRecordNumber(std::string_view text, int32_t& n);

// The contacts line of `card` stored as record `recordNum`.
std::string ContactLineText(const TCardRecord& card, int32_t recordNum);

// Writes `card` (record `recordNum` of the current card set) to
// ReportTextFile in the layout of the card report type
// (Records.ProjReportParams.ReportType): 6 contacts, 7 card report line with
// the note file of the card's kind, anything else the own layout.
void CardRecordText(const TCardRecord& card, int32_t recordNum);

// ---------------------------------------------------------------------------
// Import

// The keys of one card file (trimmed, upper case) with the first card that
// holds each.
class TCardKeyIndex {
 public:
  void Add(std::string_view cardId, int32_t recordNum);
  // The first card with `key`, or 0 when there is none.
  int32_t Find(std::string_view key) const;
  // The file's record count (record 0 included), for the record-number check.
  int32_t RecordCount = 0;

 private:
  std::unordered_map<std::string, int32_t> first_;
};

// The key the contacts import gives a card: the first 4 characters of the
// name and of the first name, each without blanks, joined by a blank, upper
// case and trimmed; when that is empty, the first 8 characters of the company
// without blanks, upper case.
std::string ContactCardKey(std::string_view name, std::string_view firstName, std::string_view company);

struct TCardImportResult {
  TImportVerdict Verdict = TImportVerdict::kRejected;
  std::string Reason;               // for kRejected: the field and its text
  int32_t CardNum = kImportNewCard;  // kImportNewCard, kImportSkipLine or the card to write over
  bool AskDelete = false;           // the line was marked "XXX"
  bool Merged = false;              // the line was matched to a stored card
};

// Reads stored card `n` of the file being imported into.
using TStoredCardReader = std::function<platform::IoStatus(int32_t n, TCardRecord& card)>;

// Parses the next own-layout line (33 fields) into `card` (cleared first).
// A date or amount that does not read rejects the line. A line whose card ID
// the file holds already updates that card: the stored card (read through
// `readStored`) takes the line's fields and keeps the rest, and becomes
// `card` (Merged, CardNum its number), so that an import of the same file
// twice adds nothing and an edited file brings its changes in.
TCardImportResult ImportCardLine(TImportReader& reader, const TCardKeyIndex& keys, const TStoredCardReader& readStored,
                                 TCardRecord& card);

// Parses the next contacts line into `card`. With a valid record number whose
// card (or failing that, the first card with the line's key) is found, the
// stored card takes the line's name, address and phone fields and becomes
// `card` (Merged, CardNum its number, its tag cleared). Otherwise the line is
// a new card keyed as the line says, tagged when marked "XXX" — or, without a
// valid record number, skipped when the key is in the file already.
TCardImportResult ImportContactLine(TImportReader& reader, const TCardKeyIndex& keys,
                                    const TStoredCardReader& readStored, TCardRecord& card);

// For a line marked "XXX" and matched to an untagged card: asks whether the
// card is to be tagged for omission; Yes tags it.
bool ConfirmTagImported(const TCardImportResult& result, TCardRecord& card);

}  // namespace calvenor
