/*
 * Turns card list lines and saved report cards into fixed-width text inside length-prefixed
 * records, and reads them back. Encoding lays the fields out in columns and packs them behind a
 * length byte. No layout is stored, so decoding infers it from the length of the line and the
 * digits in it. A change to a column width therefore has to be made in both directions at once.
 * The functions keep no state between calls.
 */
#include "cards/projlines.h"

#include <algorithm>
#include <cstdlib>

#include "core/textutil.h"

namespace calvenor {

namespace {

constexpr size_t kSortLineWidth = 20;
constexpr size_t kCardColumns = 92;   // columns 15-106
constexpr size_t kRecNumAt = 106;     // columns 107-112
constexpr size_t kTotalsWidth = 120;

std::string TrimRight(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

// A negative number is written as 000000, and 42 becomes 000042.
std::string SixDigits(int32_t n) {
  std::string d = std::to_string(std::max(n, 0));
  if (d.size() < 6) d.insert(0, 6 - d.size(), '0');
  return d;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The bytes of a record of `size`: the length byte, the text cut to size - 1,
// zeros after it.
std::string LengthPrefixed(std::string_view text, size_t size) {
  std::string rec(size, '\0');
  // With a size of at most 256 the count is at most 255 and fits the length byte; a text of 300
  // characters keeps its first 255.
  const size_t n = std::min(text.size(), size - 1);
  rec[0] = char(n);
  text.copy(rec.data() + 1, n);
  return rec;
}

std::string LengthPrefixedText(const uint8_t* bytes, size_t size) {
  // The cap keeps the read inside the record: a length byte of 200 in a 26-byte record still
  // yields 25 characters.
  const size_t n = std::min<size_t>(bytes[0], size - 1);
  return std::string(reinterpret_cast<const char*>(bytes) + 1, n);
}

}  // namespace

bool IsCardLine(const TProjLine& line) {
  return line.Layout == TProjLineLayout::kPeople || line.Layout == TProjLineLayout::kCards ||
         line.Layout == TProjLineLayout::kAgedBalances;
}

std::string ProjLineText(const TProjLine& line) {
  if (line.Layout == TProjLineLayout::kText) return line.Columns;
  // These fields fill 12 + 1 + 1 + 92 + 6 = 112 columns. The additions below bring aged balances
  // to 113, people to 124 and cards to 125; decoding depends on these three lengths staying
  // different.
  std::string text = PadCut(line.CardId, 12) + line.Mark + ' ' + PadCut(line.Columns, kCardColumns) + SixDigits(line.RecNum);
  if (line.Layout != TProjLineLayout::kAgedBalances) text += PadCut(line.MasterId, 12);
  if (line.Layout != TProjLineLayout::kPeople) text += line.ColorLetter;
  return text;
}

std::string ProjLineShown(const TProjLine& line) {
  return ProjLineText(line).substr(0, IsCardLine(line) ? kRecNumAt : 124);
}

int32_t ProjLineCardNum(const TProjLine& line) {
  // A blank ID is trimmed to empty on decoding, but a line built in memory may still hold blanks,
  // so both forms are tested.
  if (!IsCardLine(line) || line.CardId.empty() || line.CardId[0] == ' ') return 0;
  return line.RecNum;
}

TProjLine TotalsLine(std::string_view text) {
  TProjLine line;
  // A width of 120 equals none of the card lengths 113, 124 and 125, so totals read back as text
  // even with digits in columns 107-112.
  line.Columns = PadCut(text, kTotalsWidth);
  return line;
}

std::string EncodeProjListRecord(const TProjListRecord& record) {
  return LengthPrefixed(PadCut(record.SortLine, kSortLineWidth) + ProjLineText(record.Line), kProjListRecordSize);
}

TProjListRecord DecodeProjListRecord(const uint8_t* bytes) {
  const std::string text = LengthPrefixedText(bytes, kProjListRecordSize);
  TProjListRecord record;
  record.SortLine = text.substr(0, kSortLineWidth);
  const std::string line = text.size() > kSortLineWidth ? text.substr(kSortLineWidth) : std::string();
  TProjLine& l = record.Line;
  // A card's line has its record number in columns 107-112 and, after it,
  // the master ID and the colour letter of its layout: its length tells
  // which.
  const bool card = line.size() > kRecNumAt + 6 && AllDigits(std::string_view(line).substr(kRecNumAt, 6));
  if (card && line.size() == 113) l.Layout = TProjLineLayout::kAgedBalances;
  else if (card && line.size() == 124) l.Layout = TProjLineLayout::kPeople;
  else if (card && line.size() == 125) l.Layout = TProjLineLayout::kCards;
  if (!IsCardLine(l)) {
    l.Columns = line;
    return record;
  }
  l.CardId = TrimRight(line.substr(0, 12));
  l.Mark = line[12];
  l.Columns = line.substr(14, kCardColumns);
  // The six characters were checked to be digits when the layout was chosen, so the conversion
  // cannot throw.
  l.RecNum = std::stoi(line.substr(kRecNumAt, 6));
  if (l.Layout != TProjLineLayout::kAgedBalances) l.MasterId = TrimRight(line.substr(112, 12));
  if (l.Layout != TProjLineLayout::kPeople) l.ColorLetter = line.back();
  return record;
}

std::string EncodeSavedCard(const TSavedCard& card) {
  return LengthPrefixed(PadCut(card.CardId, 12) + SixDigits(card.RecNum), kSavedCardRecordSize);
}

TSavedCard DecodeSavedCard(const uint8_t* bytes) {
  const std::string text = LengthPrefixedText(bytes, kSavedCardRecordSize);
  TSavedCard card;
  card.CardId = TrimRight(std::string_view(text).substr(0, 12));
  // The size test comes first because a short record may end before column 13; without a digit
  // there, RecNum stays 0.
  if (text.size() > 12 && text[12] >= '0' && text[12] <= '9') card.RecNum = std::atoi(text.substr(12, 6).c_str());
  return card;
}

}  // namespace calvenor
