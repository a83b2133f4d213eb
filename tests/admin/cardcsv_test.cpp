// Cards as text: the own card layout, the card report line, the contacts
// layout with its record-number check, and the parsers of imported lines.

#include "admin/cardcsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "cards/listproj.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/textutil.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"
#include "tests/events/scheduletest.h"
#include "tests/support/filebytes.h"
#include "tests/support/recordtest.h"

namespace calvenor::test {
namespace {

// Puts employee QQ into slot 40 of the shared settings and offers two helpers: Full builds a card,
// and ImportAll runs a whole text through the own-layout import. The tests write a card out with
// CardCsvText, change the text where needed, and compare what the import makes of it.
class CardCsvTest : public ScheduleTest {
 protected:
  // The base set-up runs first, so the decimal point and the employee written here stand on top of
  // whatever it puts into the shared globals.
  void SetUp() override {
    ScheduleTest::SetUp();
    State.DecimalSep = '.';
    MainConfig.EmployeeInitials[40] = "QQ";
    // Rates of levels 1 to 5. Levels 2 and 4 are both 150 on purpose: the layout carries a rate
    // and not a level, so the import has to choose between them.
    MainConfig.EmployeeRates[40] = {100.0, 150.0, 90.0, 150.0, 200.0};
  }

  // A card with every field the own layout carries, as its import gives it.
  static TCardRecord Full() {
    // The record is cleared before the fields are set, because the round trip compares whole
    // records byte for byte and leftovers in fields not set here would show up as differences.
    TCardRecord c;
    ClearCardRecord(c);
    c.CardId = "SMITH-7";
    c.MasterId = "SMITH";
    c.Name = "Smith";
    c.FirstName = "Ann Marie";
    c.Address1 = "12 High Street";
    c.Address2 = "Unit 4";
    c.Address3 = "Leeds";
    c.Zip = "LS1 4AB";
    c.Phone = "0113 555 0101";
    c.CellPhone = "07700 900123";
    c.Fax = "0113 555 0102";
    c.Email = "ann@example.com";
    c.Company = "Smith, Jones & Co";
    c.Salutation = "Dear Ann";
    c.CaseName = "Lease renewal";
    c.RelatedAccount = "1200";
    c.RespEmployee = "QQ";
    c.DateOpened = int16_t(Day(2004, 11, 2));
    c.LastPayDate = int16_t(Day(2005, 2, 28));
    c.Misc[0] = "first misc";
    // Thirty characters plus a tail in the same slot: the import has to put the two pieces back
    // into Misc and MiscTail as they were, or the byte comparison fails.
    c.Misc[1] = std::string(30, 'x');
    c.MiscTail[1] = "tail of the second";
    c.Balance = 1234.5;
    c.Retainer = 500;
    c.ContingentPercent = 12.5;
    c.FixedFee = 750;
    c.InterestRate = 4.25;
    c.RateLevel = 4;  // 150, also the rate of level 2: the last level that gives it
    return c;
  }

  // Imports line after line until the reader is at its end. results[i] and cards[i] belong to the
  // same line, rejected lines included, so a test can index both by line number. stored plays the
  // card file, keyed by record number, and is empty unless a test passes it.
  static std::vector<TCardImportResult> ImportAll(const std::string& text, bool csv, const TCardKeyIndex& keys,
                                                  std::vector<TCardRecord>& cards,
                                                  const std::map<int32_t, TCardRecord>& stored = {}) {
    TImportReader reader(text, csv, false);
    std::vector<TCardImportResult> results;
    // Stands in for reading the card file: a number absent from stored gives an error status,
    // which is how the tests produce a card that cannot be read.
    auto read = [&](int32_t n, TCardRecord& c) {
      auto it = stored.find(n);
      if (it == stored.end()) return platform::IoStatus::Code(5);
      c = it->second;
      return platform::IoStatus{};
    };
    while (!reader.AtEnd()) {
      // A fresh record for each line, so nothing of the previous card can be carried over into the
      // next one.
      TCardRecord c;
      results.push_back(ImportCardLine(reader, keys, read, c));
      cards.push_back(c);
    }
    return results;
  }
};

// Writes a card, imports the text with an empty key index, and expects a new card with identical
// bytes. The rate travels as 150 and has to come back as level 4, the level that Full sets.
TEST_F(CardCsvTest, OwnLayoutRoundTripGivesTheSameCard) {
  for (const bool csv : {true, false}) {
    SCOPED_TRACE(csv);
    const TCardRecord card = Full();
    const std::string text = CardCsvText(card, csv, MainConfig);
    std::vector<TCardRecord> back;
    const auto results = ImportAll(text, csv, TCardKeyIndex{}, back);
    // Fatal, because results[0] and back[0] are used right below.
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].Verdict, TImportVerdict::kImported) << results[0].Reason;
    EXPECT_EQ(results[0].CardNum, kImportNewCard);
    EXPECT_EQ(RecordBytes(back[0]), RecordBytes(card));
    EXPECT_EQ(CardCsvText(back[0], csv, MainConfig), text);  // a second trip changes nothing
  }
}

// Quotes inside values are dropped and not doubled, so O"Brien is written as OBrien and each field
// keeps exactly its two enclosing quotes.
TEST_F(CardCsvTest, OwnLayoutFieldsAndQuotes) {
  TCardRecord card = Full();
  card.Name = "O\"Brien";
  card.RespEmployee = "Q\"Q";
  const std::string text = CardCsvText(card, true, MainConfig);
  EXPECT_TRUE(text.starts_with("\"SMITH-7\",\"SMITH\",\"OBrien\",\"Ann Marie\","));
  // The closing 0.00 is the charge rate: the initials Q"Q match no employee, as slot 40 holds QQ,
  // and a card without a known employee has no rate.
  EXPECT_TRUE(text.ends_with(",\"1234.50\",\"500.00\",\"12.50\",\"750.00\",\"4.25\",\"0.00\"\r\n")) << text;
  // Two quotes for each field and none besides; a quote left inside a value would raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '"'), 2 * kCardCsvFields);
}

// Checks how level, flat rate and maximum combine into one rate, and that the employee's slot is
// reported through the last argument.
TEST_F(CardCsvTest, ChargeRateRules) {
  struct Case {
    int16_t level;
    double flat, max, want;
  };
  // A flat rate above zero replaces the level's rate, and a maximum above zero then caps the
  // result; zero means not set. Level 5 with maximum 120 gives 120 instead of 200, level 1 stays
  // at 100 under the same cap, and a flat 300 is cut to 250.
  for (const Case c : {Case{2, 0, 0, 150}, Case{5, 0, 0, 200}, Case{1, 80, 0, 80}, Case{5, 0, 120, 120},
                       Case{1, 0, 120, 100}, Case{5, 300, 250, 250}}) {
    TCardRecord card = Full();
    card.RateLevel = c.level;
    card.FlatRate = c.flat;
    card.MaxRate = c.max;
    // Starts at a value other than the expected 40, so the check below proves that the call has
    // set it. The unknown employee further down starts at 0 and expects -1 for the same reason.
    int slot = -1;
    EXPECT_DOUBLE_EQ(CardChargeRate(card, MainConfig, slot), c.want) << c.level << " " << c.flat << " " << c.max;
    EXPECT_EQ(slot, 40);
  }
  TCardRecord unknown = Full();
  unknown.RespEmployee = "ZZ";
  int slot = 0;
  EXPECT_DOUBLE_EQ(CardChargeRate(unknown, MainConfig, slot), 0.0);
  EXPECT_EQ(slot, -1);
}

// The reverse of the charge rate: the import looks for the imported rate among the employee's
// levels and falls back to a flat rate.
TEST_F(CardCsvTest, ImportedRateGivesLevelOrFlatRate) {
  struct Case {
    std::string who, rate;
    int16_t level;
    double flat;
  };
  // 150 fits levels 2 and 4 and the last one is taken; 90.00 fits level 3. 99 fits no level, and
  // ZZ has no rates to compare with, so both become level 1 with the amount as flat rate.
  for (const Case& c : {Case{"QQ", "150", 4, 0}, Case{"QQ", "90.00", 3, 0}, Case{"QQ", "99", 1, 99},
                        Case{"ZZ", "150", 1, 150}}) {
    TCardRecord card = Full();
    card.RespEmployee = c.who;
    std::string text = CardCsvText(card, true, MainConfig);
    // Swaps the value of the last field. The text ends in comma, quote, value, quote, CR, LF, so
    // five characters besides the value follow the last comma-quote position: with 150.00 the tail
    // is 11 characters long and 11 - 5 = 6 are replaced, starting two characters in.
    text.replace(text.rfind(",\"") + 2, text.size() - text.rfind(",\"") - 5, c.rate);
    std::vector<TCardRecord> back;
    const auto results = ImportAll(text, true, TCardKeyIndex{}, back);
    ASSERT_EQ(results[0].Verdict, TImportVerdict::kImported) << results[0].Reason << text;
    EXPECT_EQ(back[0].RateLevel, c.level) << c.who << c.rate;
    EXPECT_DOUBLE_EQ(back[0].FlatRate, c.flat) << c.who << c.rate;
  }
}

// A line whose card ID is in the key index is laid over the stored card: fields of the layout are
// replaced, while the note file, the charges to date and the bill balances stay as stored.
TEST_F(CardCsvTest, OwnLayoutLineWithAKnownCardIdUpdatesThatCard) {
  // The stored card holds what the layout does not carry.
  TCardRecord stored = Full();
  stored.NoteFile = "NOTE12";
  stored.ChargesToDate = 395.5;
  stored.BillBalances[0] = 120.0;
  stored.Tagged = 0;
  stored.FlatRate = 80;  // replaced by the line's rate, which is a level's
  TCardRecord edited = Full();
  edited.Phone = "0113 555 0199";
  edited.Zip = "LS2 9JT";
  TCardKeyIndex keys;
  // Lower case and a trailing blank: the index has to find SMITH-7 under this spelling too.
  keys.Add("smith-7 ", 12);
  std::vector<TCardRecord> back;
  const std::string line = CardCsvText(edited, true, MainConfig);
  // The same line twice. Both have to update card 12, the second one no less than the first, and
  // neither may be added as a new card.
  const auto results = ImportAll(line + line, true, keys, back, {{12, stored}});
  ASSERT_EQ(results.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].Verdict, TImportVerdict::kImported) << results[i].Reason;
    EXPECT_TRUE(results[i].Merged);
    EXPECT_EQ(results[i].CardNum, 12);
    EXPECT_EQ(back[i].Phone.str(), "0113 555 0199");
    EXPECT_EQ(back[i].Zip.str(), "LS2 9JT");
    EXPECT_EQ(back[i].NoteFile.str(), "NOTE12");
    EXPECT_EQ(double(back[i].ChargesToDate), 395.5);
    EXPECT_EQ(double(back[i].BillBalances[0]), 120.0);
    int slot = -1;
    // 150 proves that the stored flat rate of 80 is gone; had it stayed, it would win over the
    // level and the result would be 80.
    EXPECT_DOUBLE_EQ(CardChargeRate(back[i], MainConfig, slot), 150.0);
  }
  // A stored card that cannot be read: the line is refused, not added again.
  const auto unread = ImportAll(line, true, keys, back);
  // No stored cards are passed in this call, so the index points at card 12 but reading it fails
  // with the error status.
  EXPECT_EQ(unread[0].Verdict, TImportVerdict::kRejected);
}

// Puts one bad line in front of a good one. The bad line has to be rejected with a reason that
// names the field, counted from 1, and the reader has to stand at the start of the good line
// afterwards.
TEST_F(CardCsvTest, MalformedLinesAreRejectedAndTheRunGoesOn) {
  const std::string good = CardCsvText(Full(), true, MainConfig);
  // Returns a card line whose n-th field holds the given value. It works on the finished text,
  // because a card record could not hold such a date or number.
  auto withField = [&](int n, const std::string& value) {
    TCardRecord c = Full();
    c.CardId = "OTHER";
    std::string t = CardCsvText(c, true, MainConfig);
    size_t pos = 0;
    // Each step jumps over one quote-comma-quote group and lands on the first character of the
    // next field, so field 18 takes 17 steps. With n = 1 the position stays at 0, on the opening
    // quote, hence the 1 used in that case below.
    for (int i = 1; i < n; ++i) pos = t.find("\",\"", pos) + 3;
    const size_t end = t.find('"', pos == 0 ? 1 : pos);
    t.replace(pos == 0 ? 1 : pos, end - (pos == 0 ? 1 : pos), value);
    return t;
  };
  struct Case {
    std::string line, reason;
  };
  // Two impossible dates, two broken numbers and a field ten characters over the cap. The reasons
  // are compared by their beginning, so the text that follows may vary.
  for (const Case& c : {Case{withField(18, "31/31/2005"), "field 18: not a date"},
                        Case{withField(19, "soon"), "field 19: not a date"},
                        Case{withField(28, "12x"), "field 28: not a number"},
                        Case{withField(33, "1,5,0"), "field 33: not a number"},
                        Case{"\"" + std::string(kImportFieldCap + 10, 'a') + "\"\r\n", "field 1: longer than"}}) {
    std::vector<TCardRecord> back;
    const auto results = ImportAll(c.line + good, true, TCardKeyIndex{}, back);
    ASSERT_EQ(results.size(), 2u) << c.reason;
    EXPECT_EQ(results[0].Verdict, TImportVerdict::kRejected);
    EXPECT_TRUE(results[0].Reason.starts_with(c.reason)) << results[0].Reason;
    EXPECT_EQ(results[1].Verdict, TImportVerdict::kImported) << c.reason;
    EXPECT_EQ(back[1].CardId.str(), "SMITH-7");
  }
}

// The key made for a contact that brings none, from last name, first name and company.
TEST_F(CardCsvTest, ContactKeyRule) {
  struct Case {
    std::string name, first, company, key;
  };
  // At most four characters of the last name, a blank, and the start of the first name, in upper
  // case: Smith and Ann give SMIT ANN, while Van Der Berg gives VAN because its fourth character
  // is a blank. The company counts when both names are empty, and nothing but blanks gives an
  // empty key.
  for (const Case& c : {Case{"Van Der Berg", "Ann Marie", "", "VAN ANN"}, Case{"", "", "Acme Tools Ltd", "ACMETOO"},
                        Case{"Li", "", "Acme", "LI"}, Case{"", "Bo", "", "BO"}, Case{"", "", "   ", ""}}) {
    EXPECT_EQ(ContactCardKey(c.name, c.first, c.company), c.key) << c.name << "/" << c.first << "/" << c.company;
  }
}

// The exported record number carries check digits behind a point. The number has to read back, and
// changing one digit on either side of the point has to be noticed.
TEST_F(CardCsvTest, RecordNumberCheck) {
  for (const int32_t n : {1, 2, 77, 31999, 250000}) {
    const std::string t = CheckedRecordNumberText(n);
    int32_t back = 0;
    ASSERT_TRUE(ReadCheckedRecordNumber(t, back)) << t;
    EXPECT_EQ(back, n);
    std::string bad = t;
    // Moves the last check digit on by one, with 9 wrapping to 0, so the text keeps its length and
    // form and the check alone can refuse it.
    bad.back() = bad.back() == '9' ? '0' : char(bad.back() + 1);
    EXPECT_FALSE(ReadCheckedRecordNumber(bad, back)) << bad;
    std::string other = t;
    // Changes the number and leaves its check digits alone. 9 becomes 1 and not 0, which avoids a
    // leading zero: 250000 turns into 350000 with the check of 250000.
    other[0] = other[0] == '9' ? '1' : char(other[0] + 1);
    EXPECT_FALSE(ReadCheckedRecordNumber(other, back)) << other;
  }
  int32_t n = 0;
  for (const char* t : {"", "12", "12.5", "abc.000000", "-1.000000", "1.0000000", ".123456"})
    EXPECT_FALSE(ReadCheckedRecordNumber(t, n)) << t;
}

// Keeps a small card file in memory for the contacts import. Store fills the cards and the key
// index together, and Import runs a single line against them. The import result is not written
// back, so a test that needs a second trip stores it itself.
class ContactImportTest : public CardCsvTest {
 protected:
  std::map<int32_t, TCardRecord> stored_;
  TCardKeyIndex keys_;

  void Store(int32_t n, const TCardRecord& c) {
    stored_[n] = c;
    keys_.Add(c.CardId.view(), n);
    // The count is one above the highest number stored: after Store(3) it is 4, so number 3 lies
    // inside the file.
    keys_.RecordCount = std::max(keys_.RecordCount, n + 1);
  }
  // Reads one contact line; the resulting card comes back through card. A number that is not in
  // stored_ gives an error status.
  TCardImportResult Import(const std::string& line, TCardRecord& card) {
    TImportReader reader(line, true);
    return ImportContactLine(reader, keys_, [&](int32_t n, TCardRecord& c) {
      auto it = stored_.find(n);
      if (it == stored_.end()) return platform::IoStatus::Code(2);
      c = it->second;
      return platform::IoStatus{};
    }, card);
  }
};

TEST_F(ContactImportTest, RoundTripMergesOntoTheStoredCard) {
  TCardRecord card = Full();
  card.State = "WY";
  Store(3, card);
  std::string line = ContactLineText(card, 3);
  TCardRecord edited;
  ASSERT_EQ(std::count(line.begin(), line.end(), '"'), 2 * kContactColumns);
  // Changed outside: the phone number.
  line.replace(line.find("0113 555 0101"), 13, "0113 555 0199");
  const auto r = Import(line, edited);
  EXPECT_EQ(r.Verdict, TImportVerdict::kImported);
  EXPECT_TRUE(r.Merged);
  EXPECT_EQ(r.CardNum, 3);
  EXPECT_EQ(edited.Phone.str(), "0113 555 0199");
  EXPECT_EQ(edited.Balance, card.Balance);  // the card keeps what the line does not carry
  // The line has separate columns for city and state, and the import joins both into the third
  // address line.
  EXPECT_EQ(edited.Address3.str(), "Leeds, WY");
}

// An updating line carries names, addresses and phones only: every amount of
// the stored card, its balances among them, comes back byte for byte.
TEST_F(ContactImportTest, AnUpdatingLineLeavesEveryAmountOfTheCard) {
  TCardRecord card = Full();
  // Pointers into card itself, so the loop below fills the record's own fields.
  Real48* const amounts[] = {&card.RetainerLimit, &card.MaxRate,          &card.MaxFee,         &card.ChargesToDate,
                             &card.FeesToDate,    &card.CostsToDate,      &card.PaymentsToDate, &card.AdjustmentsToDate,
                             &card.FeeExtraToDate, &card.DepositBalance,  &card.HistoryExtra,   &card.ExtraValue1,
                             &card.ExtraValue2,   &card.ExtraValue3,      &card.FlatRate,       &card.SpareAmount,
                             &card.MinCharge1,    &card.MinCharge2};
  double value = 11.25;
  // The addition happens first, so the fields get 18.75, 26.25 and so on. No two are alike, and an
  // amount that landed in a neighbouring field would show.
  for (Real48* a : amounts) *a = value += 7.5;
  for (size_t i = 0; i < card.BillBalances.size(); ++i) {
    card.BillBalances[i] = 900.5 - double(i);
    card.BillUnpaid[i] = 40.75 + double(i);
  }
  Store(3, card);
  std::string line = ContactLineText(card, 3);
  line.replace(line.find("0113 555 0101"), 13, "0113 555 0199");
  TCardRecord got;
  const auto r = Import(line, got);
  ASSERT_TRUE(r.Merged);
  ASSERT_EQ(r.CardNum, 3);
  // The phone is the one expected difference. Full sets no State, so the third address line stays
  // Leeds as well.
  TCardRecord expected = card;
  expected.Phone = "0113 555 0199";
  EXPECT_EQ(test::RecordBytes(got), test::RecordBytes(expected));
}

// Sends the same card out and in three times. The state is appended to the city on import, so
// without a check for a state already there the address would grow on each trip.
TEST_F(ContactImportTest, PostalCodeAndStateSurviveRepeatedTrips) {
  struct Case {
    const char* city;
    const char* state;
    const char* zip;
    const char* want;
  };
  // The state is added once and not repeated when the city already ends in it. NY is not the
  // card's own state, so WY is still appended behind it.
  for (const Case& c : {Case{"Leeds", "WY", "LS1 4AB", "Leeds, WY"}, Case{"Leeds, WY", "WY", "LS1 4AB", "Leeds, WY"},
                        Case{"Leeds", "", "LS1 4AB", "Leeds"}, Case{"Leeds, NY", "WY", "", "Leeds, NY, WY"}}) {
    SCOPED_TRACE(c.city);
    stored_.clear();
    keys_ = TCardKeyIndex{};
    TCardRecord card = Full();
    card.Address3 = c.city;
    card.State = c.state;
    card.Zip = c.zip;
    Store(3, card);
    for (int trip = 1; trip <= 3; ++trip) {
      TCardRecord got;
      const auto r = Import(ContactLineText(stored_[3], 3), got);
      ASSERT_EQ(r.CardNum, 3);
      // The result becomes the stored card, so the next trip starts from what this one produced.
      stored_[3] = got;
      EXPECT_EQ(got.Zip.str(), c.zip) << trip;
      EXPECT_EQ(got.State.str(), c.state) << trip;
      EXPECT_EQ(got.Address3.str(), c.want) << trip;
    }
  }
}

// Walks through the ways a line finds its card: by checked record number, by key, or not at all.
// fresh has no card ID, so its key comes from the names: Smith and Ann Marie give SMIT ANN, which
// is card 1.
TEST_F(ContactImportTest, MatchingCases) {
  TCardRecord a = Full();
  a.CardId = "SMIT ANN";
  Store(1, a);
  TCardRecord b = Full();
  b.CardId = "OTHER";
  Store(2, b);
  TCardRecord fresh = Full();
  fresh.CardId.clear();

  TCardRecord got;
  // A corrupted record number: a line from another program; its key is known, so it is skipped.
  std::string line = ContactLineText(fresh, 1);
  line.replace(line.find("1.") + 2, 1, line[line.find("1.") + 2] == '9' ? "0" : "9");
  auto r = Import(line, got);
  EXPECT_EQ(r.CardNum, kImportSkipLine);
  EXPECT_EQ(stored_[1].Phone, a.Phone);

  // A valid number pointing at a card with another key: the first card with its key.
  r = Import(ContactLineText(fresh, 2), got);
  // The number passes its check but card 2 is keyed OTHER, so the key decides and the line goes to
  // card 1.
  EXPECT_EQ(r.CardNum, 1);
  EXPECT_TRUE(r.Merged);

  // No card with the key: a new card keyed by the rule.
  fresh.Name = "Jones";
  r = Import(ContactLineText(fresh, 2), got);
  EXPECT_EQ(r.CardNum, kImportNewCard);
  EXPECT_EQ(got.CardId.str(), "JONE ANN");
  EXPECT_EQ(got.MasterId.str(), "JONE ANN");

  // A number past the end of the file: a new card.
  r = Import(ContactLineText(fresh, 40), got);
  // The number is 40 while the count is 3, so there is no such record, and the key JONE ANN is not
  // in the index either.
  EXPECT_EQ(r.CardNum, kImportNewCard);

  // Marked XXX (any case): a new card is tagged at once, a matched one asks.
  std::string xxx = ContactLineText(fresh, 0);
  // Position 1 is the first character behind the opening quote, so the mark goes into the first
  // column of the line.
  xxx.replace(1, 1, "xXx");
  r = Import(xxx, got);
  EXPECT_TRUE(r.AskDelete);
  EXPECT_EQ(r.CardNum, kImportNewCard);
  EXPECT_EQ(got.Tagged, 1);
  std::string xxxMatched = ContactLineText(a, 1);
  xxxMatched.replace(1, 1, "XXX");
  r = Import(xxxMatched, got);
  EXPECT_TRUE(r.Merged);
  EXPECT_TRUE(r.AskDelete);
  // A matched card is not tagged by the import; AskDelete leaves that to the answer.
  EXPECT_EQ(got.Tagged, 0);
}

TEST_F(ContactImportTest, ShortAndOverlongLines) {
  TCardRecord got;
  // A line that ends early keeps what it read; the next line is read on its own.
  TImportReader reader("\" \",\"Ann\",\"\",\"Smith\"\r\n\" \",\"Bo\",\"\",\"Li\"\r\n", true);
  // The index is empty in this test, so both lines become new cards and there is nothing for this
  // callback to supply.
  auto read = [&](int32_t, TCardRecord&) { return platform::IoStatus{}; };
  auto r = ImportContactLine(reader, keys_, read, got);
  EXPECT_EQ(r.CardNum, kImportNewCard);
  EXPECT_EQ(got.CardId.str(), "SMIT ANN");
  r = ImportContactLine(reader, keys_, read, got);
  // LI BO shows that the early end of the first line did not make it take columns from the second.
  EXPECT_EQ(got.CardId.str(), "LI BO");
  EXPECT_TRUE(reader.AtEnd());
  // An unterminated quote running on past the cap rejects its line.
  const auto bad = Import("\" \",\"" + std::string(kImportFieldCap + 5, 'a'), got);
  EXPECT_EQ(bad.Verdict, TImportVerdict::kRejected);
}

TEST_F(CardCsvTest, TheContactsHeadingNamesTheColumnsOfTheLinesUnderIt) {
  // Splits a line into its columns without the import reader, so the check does not depend on it.
  // A line end is removed if there is one.
  auto columns = [](std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> out;
    size_t at = 1;  // past the opening quote
    for (size_t end; (end = line.find("\",\"", at)) != std::string::npos; at = end + 3) out.push_back(line.substr(at, end - at));
    // What remains is the last column, less its closing quote.
    out.push_back(line.substr(at, line.size() - at - 1));
    return out;
  };
  TCardRecord card = Full();
  card.State = "WY";
  const std::vector<std::string> heading = columns(ContactHeadingLine());
  const std::vector<std::string> row = columns(ContactLineText(card, 9));
  ASSERT_EQ(row.size(), size_t(kContactColumns));
  ASSERT_EQ(heading.size(), row.size());
  struct Case {
    std::string name, value;
  };
  for (const Case& c : {Case{"First Name", "Ann Marie"}, Case{"Last Name", "Smith"}, Case{"Company", "Smith, Jones & Co"},
                        Case{"Business Street", "12 High Street"}, Case{"Business Street 2", "Unit 4"},
                        Case{"Business City", "Leeds"}, Case{"Business State", "WY"},
                        Case{"Business Postal Code", "LS1 4AB"}, Case{"Business Fax", "0113 555 0102"},
                        Case{"Business Phone", "0113 555 0101"}, Case{"Mobile Phone", "07700 900123"},
                        Case{"E-mail Address", "ann@example.com"}, Case{"Account", "SMITH-7"},
                        Case{GetText(2837), CheckedRecordNumberText(9)}}) {
    // The position is looked up by heading and then used in the row, so the pairs hold whatever
    // the order of the columns is.
    const auto at = std::find(heading.begin(), heading.end(), c.name);
    ASSERT_NE(at, heading.end()) << c.name;
    EXPECT_EQ(row[size_t(at - heading.begin())], c.value) << c.name;
  }
  // Every value of the line stands under a heading.
  for (size_t i = 0; i < row.size(); ++i) {
    // Blank columns may go without a heading; a value without one would be lost on whoever reads
    // the table.
    if (!TrimStr(row[i]).empty()) {
      EXPECT_FALSE(heading[i].empty()) << "column " << i + 1 << ": " << row[i];
    }
  }
  // The import takes the heading line for what it is.
  const std::string headingLine = ContactHeadingLine() + "\r\n";
  TImportReader reader(headingLine, true);
  TCardRecord got;
  TCardKeyIndex keys;
  (void)ImportContactLine(reader, keys, [](int32_t, TCardRecord&) { return platform::IoStatus{}; }, got);
  // Read as a contact, the heading line leaves its own column title in the first name. The title
  // First Name is ten characters long, and it is compared, ignoring case, with ten characters of
  // text 1948.
  EXPECT_EQ(UpperCaseStr(TrimStr(got.FirstName.view())), UpperCaseStr(GetText(1948).substr(9, 10)));
}

// The report line ends its values in a blank, drops quotes, limits the note and cuts long text.
TEST_F(CardCsvTest, CardReportLine) {
  TCardRecord card = Full();
  const std::string plain = CardReportLineText(card, nullptr, Switches.CardTextLimit);
  EXPECT_TRUE(plain.starts_with("\"Smith \",\"Ann Marie \",\" \",\"Smith, Jones & Co \",")) << plain;
  EXPECT_TRUE(plain.ends_with("\",\" \"\r\n"));
  EXPECT_NE(plain.find("\"SMITH-7" + GetText(1665) + " \""), std::string::npos);

  card.NoteFile = "N1";
  std::vector<std::string> notes;
  for (int i = 0; i < 1200; ++i) notes.push_back("l\"" + std::to_string(i));
  const std::string withNotes = CardReportLineText(card, &notes, Switches.CardTextLimit);
  EXPECT_NE(withNotes.find("l998 \""), std::string::npos);
  // Of 1200 note lines, numbered from 0, the first 999 are taken, so l998 is the last one in the
  // line.
  EXPECT_EQ(withNotes.find("l999 "), std::string::npos);
  EXPECT_NE(CardReportLineText(card, nullptr, Switches.CardTextLimit).find(",\" \",\" \"\r\n"), std::string::npos);  // unreadable note

  // Long values are cut at 255 characters without leaving a quote open.
  for (auto& m : card.Misc) m = std::string(30, 'm');
  for (auto& t : card.MiscTail) t = std::string(30, 't');
  const std::string cut = CardReportLineText(card, nullptr, Switches.CardTextLimit);
  EXPECT_EQ(std::count(cut.begin(), cut.end(), '"') % 2, 0);
  // The closing columns have to begin within the first 255 characters. If they were not found at
  // all, find would give a huge value and the check would fail too.
  EXPECT_LE(cut.find(",\" \",\" \"\r\n"), 255u);
}

TEST_F(CardCsvTest, CardExportWritesTheReportFileInTheChosenLayout) {
  TCardRecord card = Full();
  card.NoteFile = "N1";
  std::filesystem::create_directories(Paths.NoteDir.str());
  // The temporary stream is closed at the end of the statement, so the note is complete on disk
  // before the export reads it. Its lines match the notes vector below.
  std::ofstream(Paths.NoteDir.str() + "/N1.DAN") << "first \"note\"\r\nsecond\r\n";
  Cards.CardFileKind = kProjectCards;
  CsvMode = 1;
  const std::vector<std::string> notes = {"first \"note\"", "second"};
  EXPECT_NE(CardReportLineText(card, &notes, Switches.CardTextLimit).find(",\"first note second \",\" \"\r\n"), std::string::npos);
  struct Case {
    uint8_t type;
    std::string want;
  };
  // Type 6 writes the contacts layout, 7 the report line with the note, and 8 and 0 the own
  // layout.
  for (const Case& c : {Case{6, ContactLineText(card, 9)}, Case{8, CardCsvText(card, true, MainConfig)}, Case{0, CardCsvText(card, true, MainConfig)},
                        Case{7, CardReportLineText(card, &notes, Switches.CardTextLimit)}}) {
    const std::string path = dir_.str() + "/OUT.CSV";
    ASSERT_TRUE(ReportTextFile.Open(path, true).ok());
    Records.ProjReportParams.ReportType = c.type;
    CardRecordText(card, 9);
    // Closed before reading, so that buffered text has reached the file.
    ASSERT_TRUE(ReportTextFile.Close().ok());
    EXPECT_EQ(ReadFile(path), c.want) << int(c.type);
  }
  // The report type and CSV mode are program-wide, and later tests would otherwise inherit them.
  Records.ProjReportParams = TProjReportParams{};
  CsvMode = 0;
}

}  // namespace
}  // namespace calvenor::test
