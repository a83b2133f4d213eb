/*
 * Checks the fixed-column text of card list lines and the two records built from it. Each sample
 * line is turned into text, encoded behind a sort line into a 256-byte record, decoded, and
 * encoded again, which must give the same bytes. A saved card makes a similar trip through a
 * 26-byte record.
 */
#include "cards/projlines.h"

#include <gtest/gtest.h>

#include <string>

namespace calvenor {
namespace {

// The pointer borrows the string's buffer, so it is good only while that string lives; a temporary
// lasts to the end of the full expression.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TProjLine Card(TProjLineLayout layout, std::string columns) {
  TProjLine l;
  l.Layout = layout;
  l.CardId = "SMITH";
  l.Mark = '*';
  l.Columns = std::move(columns);
  l.RecNum = 31999;
  l.MasterId = layout == TProjLineLayout::kAgedBalances ? "" : "MSTR";
  l.ColorLetter = layout == TProjLineLayout::kPeople ? ' ' : 'C';
  return l;
}

// Each layout goes into a list file record and comes back with its fields,
// its columns where the window and the readers of the file expect them.
TEST(ProjLines, EachLayoutKeepsItsColumnsThroughTheListFile) {
  struct Case {
    TProjLine line;
    size_t length;      // of the whole line
    std::string tail;   // from column 107 on
    int32_t cardNum;
  };
  // For kCards, 106 columns, six digits, a master ID padded to 12 and one colour letter make 125.
  const Case cases[] = {
      {Card(TProjLineLayout::kCards, "Ann Smith"), 125, "031999MSTR        C", 31999},
      {Card(TProjLineLayout::kPeople, "Jim Jones"), 124, "031999MSTR        ", 31999},
      {Card(TProjLineLayout::kAgedBalances, "    12.50"), 113, "031999C", 31999},
      {TotalsLine("Totals"), 120, std::string(14, ' '), 0},
      {TProjLine{TProjLineLayout::kText, "", ' ', "Ann ", 0, "", ' '}, 4, "", 0},
  };
  for (const Case& c : cases) {
    const std::string text = ProjLineText(c.line);
    SCOPED_TRACE(text);
    ASSERT_EQ(text.size(), c.length);
    // substr throws when the start lies past the end, as it would for the four-character text
    // line.
    EXPECT_EQ(text.size() > 106 ? text.substr(106) : "", c.tail);
    if (IsCardLine(c.line)) {
      EXPECT_EQ(text.substr(0, 15), "SMITH       * " + std::string(1, c.line.Columns[0]));
      EXPECT_EQ(ProjLineShown(c.line), text.substr(0, 106));
    } else {
      EXPECT_EQ(ProjLineShown(c.line), text.substr(0, 124));
    }
    const std::string bytes = EncodeProjListRecord({"Smith  Ann     31999", c.line});
    ASSERT_EQ(bytes.size(), 256u);
    // The length byte counts the 20-character sort line too: 145 for kCards.
    EXPECT_EQ(uint8_t(bytes[0]), 20 + c.length);
    const TProjListRecord back = DecodeProjListRecord(Bytes(bytes));
    EXPECT_EQ(back.SortLine, "Smith  Ann     31999");
    EXPECT_EQ(ProjLineCardNum(back.Line), c.cardNum);
    EXPECT_EQ(ProjLineText(back.Line), text);
    EXPECT_EQ(EncodeProjListRecord(back), bytes);
  }
  // A card without an ID opens nothing.
  TProjLine blank = Card(TProjLineLayout::kCards, "Nobody");
  blank.CardId.clear();
  EXPECT_EQ(ProjLineCardNum(blank), 0);
}

TEST(ProjLines, ASavedCardIsItsIdAndRecordNumber) {
  const std::string bytes = EncodeSavedCard({"ADAMS", 7});
  ASSERT_EQ(bytes.size(), 26u);
  // The literal is split because the A and D of ADAMS would be read as more hex digits. 0x12 is
  // 18: the ID padded to 12, then six digits.
  EXPECT_EQ(bytes.substr(0, 19), "\x12" "ADAMS       000007");
  EXPECT_EQ(bytes.substr(19), std::string(7, '\0'));
  const TSavedCard back = DecodeSavedCard(Bytes(bytes));
  EXPECT_EQ(back.CardId, "ADAMS");
  EXPECT_EQ(back.RecNum, 7);
  // A record without a number names no card.
  EXPECT_EQ(DecodeSavedCard(Bytes(std::string("\x05" "ADAMS") + std::string(20, '\0'))).RecNum, 0);
}

}  // namespace
}  // namespace calvenor
