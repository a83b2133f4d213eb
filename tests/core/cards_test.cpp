#include "core/cards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::NewCard;
using test::WriteCardSet;
using test::ReadFile;
using test::WriteFile;

// Each test works in a fresh data directory with the project set bound, the
// switches off and the message boxes collected (answered with their default).
class CardFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    test::CollectMessageTexts(dialogs_);
    savedState_ = State;
    State = TStartupState{};
    savedMain_ = MainConfig;
    Records.CardRec = TCardRecord{};
    Records.AccountRec = TAccountRecord{};
    Records.ViewFilter = TViewFilter{};
    Cards = TCardFileState{};
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    ASSERT_TRUE(SetDataDirPaths());
    fs::create_directories(dir_ / "PROJNOTE");
    fs::create_directories(dir_ / "PROJPLAN");
    AssignCardFiles();
  }
  void TearDown() override {
    DialogHandler = nullptr;
    TextList.clear();
    State = savedState_;
    MainConfig = savedMain_;
    platform::ClearTestClock();
  }

  fs::path File(const std::string& name) const { return dir_ / name; }
  bool Shown(std::string_view part) const {
    for (const std::string& d : dialogs_)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
  TStartupState savedState_;
  TMainConfig savedMain_;
};

// ---------------------------------------------------------------------------
// Layouts

TEST(CardRecordLayouts, CoverTheirRecords) {
  EXPECT_EQ(CheckLayout<TCardRecord>(), "");
  EXPECT_EQ(CheckLayout<TCardIndexEntry>(), "");
  EXPECT_EQ(CheckLayout<TCardNameEntry>(), "");
  EXPECT_EQ(CheckLayout<TAccountRecord>(), "");
  EXPECT_EQ(TCardRecord::kSize, 2048u);
  EXPECT_EQ(TCardIndexEntry::kSize, 15u);
  EXPECT_EQ(TCardNameEntry::kSize, 31u);
  EXPECT_EQ(TAccountRecord::kSize, 68u);

  // Fields that other units and stored files reach by offset.
  const struct {
    const char* name;
    size_t offset, width;
  } want[] = {{"CardId", 26, 13},        {"Company", 259, 51},         {"Tagged", 310, 1},
              {"NoteFile", 320, 9},      {"Balance", 463, 6},          {"RateLevel", 485, 2},
              {"BillBalances", 631, 72}, {"BillUnpaid", 919, 72},      {"BillFormat", 1003, 4},
              {"Closed", 1008, 1},       {"Misc", 1057, 248},          {"FirstName", 1307, 21},
              {"Private", 1350, 1},      {"Email", 1404, 61},          {"InvoiceFormat", 1514, 4},
              {"MiscTail", 1562, 248},   {"CellPhone", 1810, 31},      {"MinCharge2", 1854, 6},
              {"EndMarker", 2039, 9}};
  const auto table = FieldTable<TCardRecord>();
  for (const auto& w : want) {
    bool seen = false;
    for (const FieldInfo& f : table)
      if (f.name == w.name) {
        seen = true;
        EXPECT_EQ(f.offset, w.offset) << w.name;
        EXPECT_EQ(f.width, w.width) << w.name;
      }
    EXPECT_TRUE(seen) << w.name;
  }
}

TEST_F(CardFilesTest, ClearedCardHasTheDefaultsAndTheMarker) {
  Records.CardRec.Name = "left over";
  ClearCardRec();
  const auto bytes = EncodeRecord(Records.CardRec);
  std::vector<uint8_t> want(2048, 0);
  want[485] = 1;
  want[1007] = 1;
  want[1003] = 1;
  want[1004] = '1';
  want[1514] = 1;
  want[1515] = '1';
  const std::string marker = "*ZUV7837*";
  for (size_t i = 0; i < 9; ++i) want[2039 + i] = uint8_t(marker[i]);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), want);
}

// ---------------------------------------------------------------------------
// Amounts

TEST(CardAmounts, CutToCentsKeepsTheStoredRule) {
  const struct {
    double in, out;
  } cases[] = {{12.3449, 12.34}, {12.3491, 12.35}, {-5.678, -5.67}, {0.0, 0.0},     {0.1 + 0.2, 0.30},
               {19.99, 19.99},   {-19.99, -19.99}, {0.0091, 0.01},  {0.0089, 0.00}, {1234567.891, 1234567.89},
               {100.0, 100.0},   {-0.004, -0.00}};
  for (const auto& c : cases) EXPECT_NEAR(CutToCents(c.in), c.out, 1e-9) << c.in;
}

TEST(CardAmounts, RoundCardAmountsCutsAndDropsBillsBeforeTheOpening) {
  TCardRecord card;
  card.DateOpened = 5000;
  card.Balance = 12.3449;
  card.FeesToDate = 7.777;  // running totals other than these keep their value
  for (size_t k = 0; k < 12; ++k) {
    card.BillBalances[k] = 10.006 + double(k);
    card.BillUnpaid[k] = -3.339;
  }
  card.BillPeriodEnds = {5000, 5001, 4999, 0, 6000, 4000, 5000, 5000, 5000, 5000, 5000, 5000};
  RoundCardAmounts(card);
  EXPECT_NEAR(card.Balance, 12.34, 1e-9);
  EXPECT_NEAR(card.FeesToDate, 7.777, 1e-9);
  EXPECT_NEAR(card.BillBalances[0], 10.00, 1e-9);  // period end on the opening day stays
  EXPECT_NEAR(card.BillBalances[1], 11.00, 1e-9);
  EXPECT_EQ(card.BillBalances[2].value(), 0.0);    // before the opening
  EXPECT_EQ(card.BillBalances[3].value(), 0.0);    // empty period end
  EXPECT_NEAR(card.BillBalances[4], 14.00, 1e-9);
  EXPECT_EQ(card.BillBalances[5].value(), 0.0);
  for (size_t k = 0; k < 12; ++k) EXPECT_NEAR(card.BillUnpaid[k], -3.33, 1e-9) << k;
}

// ---------------------------------------------------------------------------
// Display names and index flags

TEST_F(CardFilesTest, DisplayNameRules) {
  const struct {
    int16_t kind;
    bool noPhoneBookLink;
    const char *caseName, *name, *first, *want;
  } cases[] = {
      {kProjectCards, false, "Smith v. Jones", "Smith", "", "Smith v. Jones"},  // case name unchanged
      {kProjectCards, false, "", "Smith", "", "SMITH"},
      {kProjectCards, false, "", "Miller", "Ann", "MILLER, ANN"},
      {kProjectCards, true, "Smith v. Jones", "Smith", "Al", "SMITH, AL"},  // "/PP": never the case name
      {kPhoneBookCards, false, "Re: lease", "Miller", "Ann", "MILLER, ANN"},
      {kPayeeCards, false, "Re: lease", "Gas Board", "", "GAS BOARD"},
      {kPhoneBookCards, false, "", "Abcdefghijklmnopqrstuvwxyz", "Firstname", "ABCDEFGHIJKLMNOPQRSTUVWXYZ, FI"},
  };
  for (const auto& c : cases) {
    State.NoPhoneBookLink = c.noPhoneBookLink;
    TCardRecord card = NewCard("K", c.name, c.first);
    card.CaseName = c.caseName;
    EXPECT_EQ(CardDisplayName(card, c.kind), c.want) << c.name << "/" << c.first;
  }
}

TEST_F(CardFilesTest, WriteCardWritesTheEntriesOfTheSet) {
  Cards.CardFileKind = kPhoneBookCards;
  AssignCardFiles();
  WriteCardSet(dir_.path(), "PHONBOOK", {NewCard("A1", "Alpha")}, kPhoneBookCards);

  ClearCardRec();
  Records.CardRec.CardId = "MIL1";
  Records.CardRec.Name = "Miller";
  Records.CardRec.FirstName = "Ann";
  Records.CardRec.IndexByte = 9;
  Records.CardRec.Private = 1;
  Records.CardRec.Closed = 1;
  Records.CardRec.Tagged = 1;
  Records.CardRec.Balance = 12.3491;
  ASSERT_TRUE(WriteCard(2, "T1").ok());
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(Paths.CardPath.str(), (dir_ / "PHONBOOK.DAF").string());

  const std::string daf = ReadFile(File("PHONBOOK.DAF"));
  const std::string dai = ReadFile(File("PHONBOOK.DAI"));
  const std::string dae = ReadFile(File("PHONBOOK.DAE"));
  ASSERT_EQ(daf.size(), 3 * 2048u);
  ASSERT_EQ(dai.size(), 3 * 15u);
  ASSERT_EQ(dae.size(), 3 * 31u);
  const auto card = DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(daf.data()) + 2 * 2048);
  EXPECT_EQ(card.CardId, "MIL1");
  EXPECT_NEAR(card.Balance, 12.35, 1e-9);  // amounts are cut before the write
  const auto entry = DecodeRecord<TCardIndexEntry>(reinterpret_cast<const uint8_t*>(dai.data()) + 2 * 15);
  EXPECT_EQ(entry.CardId, "MIL1");
  EXPECT_EQ(entry.Spare, 9);
  EXPECT_EQ(entry.Flags, 7);
  const auto name = DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(dae.data()) + 2 * 31);
  EXPECT_EQ(name.DisplayName, "MILLER, ANN");

  // The flags one at a time.
  const struct {
    uint8_t priv, closed, tagged, flags;
  } flags[] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 4}, {0, 0, 0, 0}, {2, 5, 9, 7}};
  for (const auto& f : flags) {
    Records.CardRec.Private = f.priv;
    Records.CardRec.Closed = f.closed;
    Records.CardRec.Tagged = f.tagged;
    EXPECT_EQ(CardIndexEntryOf(Records.CardRec).Flags, f.flags);
  }
}

TEST_F(CardFilesTest, WriteCardMakesAMissingSetWithoutTouchingOthers) {
  ClearCardRec();
  ASSERT_TRUE(WriteCard(0, "OCLNTF1").ok());
  EXPECT_EQ(fs::file_size(File("PROJ.DAF")), 2048u);
  EXPECT_EQ(fs::file_size(File("PROJ.DAI")), 15u);
  EXPECT_EQ(fs::file_size(File("PROJ.DAE")), 31u);
  EXPECT_FALSE(fs::exists(File("PHONBOOK.DAF")));
}

TEST_F(CardFilesTest, ANameFileShorterThanTheCardKeepsItsLength) {
  // Five cards, but the .DAE holds entries 0..2 only.
  std::vector<TCardRecord> cards;
  for (int i = 1; i <= 5; ++i) cards.push_back(NewCard("K" + std::to_string(i), "Name" + std::to_string(i)));
  WriteCardSet(dir_.path(), "PROJ", cards, kProjectCards, 3);

  Records.CardRec = cards[4];
  Records.CardRec.Name = "Changed";
  ASSERT_TRUE(WriteCard(5, "T").ok());
  EXPECT_EQ(fs::file_size(File("PROJ.DAE")), 3 * 31u);
  EXPECT_EQ(fs::file_size(File("PROJ.DAF")), 6 * 2048u);

  // An entry right at the end extends the file by one.
  Records.CardRec = cards[2];
  ASSERT_TRUE(WriteCard(3, "T").ok());
  const std::string dae = ReadFile(File("PROJ.DAE"));
  ASSERT_EQ(dae.size(), 4 * 31u);
  EXPECT_EQ(DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(dae.data()) + 3 * 31).DisplayName, "NAME3");
}

TEST_F(CardFilesTest, AFileThatCannotBeOpenedIsNeverReplaced) {
  WriteCardSet(dir_.path(), "PROJ", {NewCard("K1", "One")});
  const std::string dafBefore = ReadFile(File("PROJ.DAF"));
  const std::string daeBefore = ReadFile(File("PROJ.DAE"));
  // The index is there but cannot be opened for writing (a directory in its
  // place stands for a file another program holds).
  fs::remove(File("PROJ.DAI"));
  fs::create_directory(File("PROJ.DAI"));
  platform::SetTestClock({2024, 3, 1, 9, 0, 0, 0});
  const int64_t start = platform::MonotonicMs();

  Records.CardRec = NewCard("K2", "Two");
  EXPECT_FALSE(WriteCard(2, "T").ok());
  EXPECT_TRUE(State.FatalStop);
  EXPECT_GE(platform::MonotonicMs() - start, 10000);  // ten tries a second apart
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find("PROJ.DAI"), std::string::npos);
  EXPECT_NE(dialogs_[0].find(GetText(1903)), std::string::npos);
  EXPECT_EQ(ReadFile(File("PROJ.DAF")), dafBefore);
  EXPECT_EQ(ReadFile(File("PROJ.DAE")), daeBefore);
  EXPECT_TRUE(fs::is_directory(File("PROJ.DAI")));
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(CardFilesTest, ReadCardReadsAndReportsWhatIsNotThere) {
  WriteCardSet(dir_.path(), "PROJ", {NewCard("K1", "One"), NewCard("K2", "Two")});
  ASSERT_TRUE(ReadCard(1, "T").ok());
  EXPECT_EQ(Records.CardRec.CardId, "K1");
  ASSERT_TRUE(ReadCard(-1, "T").ok());
  EXPECT_EQ(Records.CardRec.CardId, "K2");
  EXPECT_TRUE(dialogs_.empty());

  // Past the end: reported, and card 2 does not stay in the buffer as card 3.
  EXPECT_EQ(ReadCard(3, "RX").code, platform::kIoReadPastEnd);
  EXPECT_TRUE(Shown("RClR-RX (3:2)"));
  EXPECT_TRUE(Records.CardRec.CardId.empty());
  EXPECT_EQ(Records.CardRec.RateLevel, 1);

  // A card cut short at the end of the file is not a card either.
  fs::resize_file(File("PROJ.DAF"), 2 * 2048 + 100);
  EXPECT_FALSE(ReadCard(2, "T").ok());
  EXPECT_TRUE(Records.CardRec.CardId.empty());

  // A missing set.
  Cards.CardFileKind = kPayeeCards;
  AssignCardFiles();
  dialogs_.clear();
  EXPECT_EQ(ReadCard(1, "T").code, platform::kIoFileNotFound);
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_FALSE(State.FatalStop);
}

TEST_F(CardFilesTest, GarbageFilesReadSafely) {
  std::mt19937 rng(7);
  std::string junk(40 * 2048 + 77, '\0');
  for (char& c : junk) c = char(rng());
  WriteFile(File("PROJ.DAF"), junk);
  WriteFile(File("PROJ.DAI"), junk.substr(0, 40 * 15 + 3));
  WriteFile(File("PROJ.DAE"), junk.substr(0, 17 * 31 + 5));

  for (int n = 1; n < 40; ++n) {
    ASSERT_TRUE(ReadCard(n, "T").ok());
    EXPECT_LE(Records.CardRec.CardId.size(), 12u);
    EXPECT_LE(Records.CardRec.Email.str().size(), 60u);
  }
  State.ShowClientNumbers = true;
  State.ProjectFilterByPeople = true;
  State.MarkClosedCards = true;
  BuildNameList();
  for (const std::string& line : Cards.NameList) EXPECT_LE(line.size(), 30u + 2 + 12 + 1);
  for (const char* text : {"&A", "&", "ZZ", ""}) {
    const int32_t n = FindCardForward(text, 0, 1);
    EXPECT_TRUE(n == kCardNotFound || (n >= 0 && n < 40)) << text;
    const int32_t m = FindCardText(text, 40, -1);
    EXPECT_TRUE(m == kCardNotFound || (m >= 1 && m < 40)) << text;
  }
}

// ---------------------------------------------------------------------------
// Name list

TEST_F(CardFilesTest, NameListLinesAndMarks) {
  TCardRecord closed = NewCard("CLO", "Closed one");
  closed.Closed = 1;
  TCardRecord tagged = NewCard("TAG", "Tagged one");
  tagged.Tagged = 1;
  TCardRecord all = NewCard("ALL", "All flags");
  all.Private = all.Closed = all.Tagged = 1;
  TCardRecord priv = NewCard("PRI", "Private one");
  priv.Private = 1;
  WriteCardSet(dir_.path(), "PROJ", {NewCard("A1", "Adams", "Al"), closed, tagged, all, priv});
  const std::string mark(1, char(254));

  BuildNameList();
  EXPECT_EQ(Cards.NameList, (std::vector<std::string>{"A1 ", "CLO ", "PRI "}));

  State.MarkClosedCards = true;
  State.ShowClientNumbers = true;
  BuildNameList();
  EXPECT_EQ(Cards.NameList,
            (std::vector<std::string>{"ADAMS, AL: A1 ", "CLOSED ONE: CLO" + mark, "PRIVATE ONE: PRI "}));

  // A .DAE shorter than the index lists the missing names empty.
  WriteCardSet(dir_.path(), "PROJ", {NewCard("A1", "Adams"), NewCard("B2", "Baker")}, kProjectCards, 2);
  BuildNameList();
  EXPECT_EQ(Cards.NameList, (std::vector<std::string>{"ADAMS: A1 ", ": B2 "}));

  // No index, no list.
  fs::remove(File("PROJ.DAI"));
  BuildNameList();
  EXPECT_TRUE(Cards.NameList.empty());
}

TEST_F(CardFilesTest, NameListFollowsTheViewPeople) {
  TCardRecord ab = NewCard("AB1");
  ab.RespEmployee = "AB";
  TCardRecord abc = NewCard("ABC1");
  abc.RespEmployee = "ABC";
  TCardRecord cd = NewCard("CD1");
  cd.RespEmployee = "CD";
  WriteCardSet(dir_.path(), "PROJ", {NewCard("NONE"), ab, abc, cd});
  MainConfig.EmployeeInitials[0] = "AB";
  MainConfig.EmployeeInitials[1] = "CD";
  State.ProjectFilterByPeople = true;

  const struct {
    int viewEmployee;
    const char* filter;
    std::vector<std::string> want;
  } cases[] = {
      {0, "", {"NONE ", "AB1 ", "ABC1 ", "CD1 "}},  // no filter: every card
      {1, "", {"NONE ", "AB1 "}},
      {2, "", {"NONE ", "CD1 "}},
      {0, "ABC", {"NONE ", "ABC1 "}},                 // whole entries only: AB is not in ABC
      {0, "CD/ABC", {"NONE ", "ABC1 ", "CD1 "}},
      {1, "CD", {"NONE ", "AB1 ", "CD1 "}},
  };
  for (const auto& c : cases) {
    State.ViewEmployeeIndex = c.viewEmployee;
    Records.ViewFilter.PersonFilter = c.filter;
    BuildNameList();
    EXPECT_EQ(Cards.NameList, c.want) << c.viewEmployee << " " << c.filter;
  }
  EXPECT_TRUE(dialogs_.empty());

  // Without the cards themselves every card is listed, and that is said once.
  fs::remove(File("PROJ.DAF"));
  BuildNameList();
  EXPECT_EQ(Cards.NameList.size(), 4u);
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_TRUE(Shown("RClR-CCL1"));
}

// ---------------------------------------------------------------------------
// Searches

class CardSearchTest : public CardFilesTest {
 protected:
  void SetUp() override {
    CardFilesTest::SetUp();
    TCardRecord c1 = NewCard("ZZ", "Abc Holdings");
    TCardRecord c2 = NewCard("ABC", "Other");
    TCardRecord c3 = NewCard("SMITH", "Jones");
    c3.MasterId = "SMI-M";
    TCardRecord c4 = NewCard("K4", "Carter");
    c4.Misc[3] = "ends with sm";
    c4.MiscTail[3] = "ith";
    TCardRecord c5 = NewCard("K5", "Smithers", "Ann");
    WriteCardSet(dir_.path(), "PROJ", {c1, c2, c3, c4, c5});
  }
};

TEST_F(CardSearchTest, KeySearchFindsTheExactKeyForward) {
  const struct {
    const char* text;
    int32_t start;
    int direction;
    int32_t want;
  } cases[] = {
      {"ABC", 0, 1, 2},  {"ABC", 2, 1, kCardNotFound}, {"ABC", 5, -1, kCardNotFound},  // forward only
      {"abc", 0, 1, kCardNotFound},                                                     // same characters
      {"SMI", 0, 1, kCardNotFound},  {"K5", 0, -1, 5},  {"K5", -7, 1, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindCardForward(c.text, c.start, c.direction), c.want) << c.text << " " << c.start;
    EXPECT_EQ(Cards.CurrentCardNum, c.want);
  }
  // An empty text leaves the start.
  EXPECT_EQ(FindCardForward("", 3, 1), 3);
  // The key search reads no card.
  Records.CardRec.CardId = "KEEP";
  EXPECT_EQ(FindCardForward("ABC", 0, 1), 2);
  EXPECT_EQ(Records.CardRec.CardId, "KEEP");
  EXPECT_EQ(Records.CardIndexEntry.CardId, "ABC");
}

TEST_F(CardSearchTest, TextSearchLooksInEveryFieldInAnyCase) {
  const char* const ids[] = {"", "ZZ", "ABC", "SMITH", "K4", "K5"};
  const struct {
    const char* text;
    int32_t start;
    int direction;
    int32_t want;
  } cases[] = {
      {"&smi", 0, 1, 3},  // the key SMITH
      {"&smi", 3, 1, 4},  // Misc and its tail read as one text
      {"&smi", 4, 1, 5},
      {"&smi", 5, 1, kCardNotFound},
      {"&smi", 6, -1, 5},
      {"&smi", 3, -1, kCardNotFound},
      {"&abc", 0, 1, 1},
      {"&ann", 0, 1, 5},  // first name
      {"&", 0, 1, 1},     // no text: the first card stepped to
      {"&", 2, -1, 1},
      {"&", 1, -1, kCardNotFound},
      {"&smi", 0, 0, kCardNotFound},  // no direction finds nothing
  };
  for (const auto& c : cases) {
    Records.CardRec = NewCard("BEFORE");
    EXPECT_EQ(FindCardForward(c.text, c.start, c.direction), c.want) << c.text << " " << c.start;
    // The card found is in the buffer; a search that finds nothing leaves it.
    EXPECT_EQ(Records.CardRec.CardId.str(), c.want == kCardNotFound ? "BEFORE" : ids[c.want]) << c.text;
  }
}

TEST_F(CardSearchTest, SwitchesChooseBetweenKeyAndTextSearch) {
  // Card 1 holds ABC in its name, card 2 has the key ABC.
  const struct {
    const char* text;
    bool findPartial, pickByText;
    int32_t want;
  } cases[] = {
      {"&ABC", false, false, 1}, {"&ABC", false, true, 1},
      {"&ABC", true, false, kCardNotFound},  // "/PF": "&ABC" is a key
      {"&ABC", true, true, kCardNotFound},   {"ABC", false, false, 2},
      {"ABC", false, true, 2},               {"ABC", true, false, 2},
      {"ABC", true, true, 1},  // "/PF" with a text search asked: the whole text in the fields
  };
  for (const auto& c : cases) {
    State.FindPartial = c.findPartial;
    EXPECT_EQ(FindCardForward(c.text, 0, 1, c.pickByText), c.want) << c.text << " " << c.findPartial << c.pickByText;
  }
}

TEST_F(CardSearchTest, FindCardTextSearchesNamesAsGiven) {
  const struct {
    const char* text;
    int32_t start;
    int direction;
    int32_t want;
  } cases[] = {
      {"SMITHERS", 0, 1, 5},
      {"smithers", 0, 1, kCardNotFound},  // names are compared as given
      {"ER", 0, 1, 2},               // OTHER
      {"ER", 2, 1, 4},               // CARTER
      {"ER", 5, -1, 4},
      {"ER", 4, -1, 2},
      {"ER", 2, -1, kCardNotFound},  // entry 0 is never a card
      {"ER", 5, 1, kCardNotFound},   // forward from the last entry
      {"ER", 0, -1, kCardNotFound},  // back from below 1
      {"ER", 7, -1, kCardNotFound},  // back from past the end
      {"ER", 6, -1, 5},
      {"&smi", 0, 1, 4},    // the text search leaves out the key and master id of card 3
      {"&smi", 5, -1, 4},
      {"&SMI-M", 0, 1, kCardNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindCardText(c.text, c.start, c.direction), c.want) << c.text << " " << c.start << " " << c.direction;
  }
  EXPECT_EQ(FindCardText("JON", 0, 1), 3);
  EXPECT_EQ(Records.CardNameEntry.DisplayName, "JONES");
}

TEST_F(CardFilesTest, CardsAboveThirtyTwoThousandAreFound) {
  // Sparse files: only the cards near the far end hold anything.
  const int32_t far = 32003;
  {
    std::ofstream daf(File("PROJ.DAF"), std::ios::binary);
    std::ofstream dai(File("PROJ.DAI"), std::ios::binary);
    TCardRecord card = NewCard("FAR", "Faraway");
    const auto cardBytes = EncodeRecord(card);
    const auto entryBytes = EncodeRecord(CardIndexEntryOf(card));
    daf.seekp(std::streamoff(far) * 2048);
    daf.write(reinterpret_cast<const char*>(cardBytes.data()), 2048);
    dai.seekp(std::streamoff(far) * 15);
    dai.write(reinterpret_cast<const char*>(entryBytes.data()), 15);
    const auto lastEntry = EncodeRecord(TCardIndexEntry{});
    dai.write(reinterpret_cast<const char*>(lastEntry.data()), 15);
  }
  EXPECT_EQ(FindCardForward("FAR", 0, 1), far);
  EXPECT_TRUE(IsCardNumber(Cards.CurrentCardNum));
  EXPECT_EQ(FindCardForward("&FARAWAY", 0, 1), far);
  EXPECT_EQ(Records.CardRec.CardId, "FAR");
  ASSERT_TRUE(ReadCard(far, "T").ok());
  EXPECT_EQ(Records.CardRec.Name, "Faraway");

  EXPECT_FALSE(IsCardNumber(kCardNotFound));
  EXPECT_FALSE(IsCardNumber(-1));
  EXPECT_FALSE(IsCardNumber(0));
  EXPECT_GT(kCardNotFound, 32000);  // older tests of "found below 32000" still read it as not found
}

// ---------------------------------------------------------------------------
// Note files

TEST_F(CardFilesTest, UniqueNoteFileNameSkipsNamesInUse) {
  WriteFile(dir_ / "PROJNOTE" / "ab12x1.dan", "x");  // any letter case counts
  WriteFile(dir_ / "PROJNOTE" / "AB12X3.DAN", "x");
  WriteFile(dir_ / "PROJNOTE" / "AB12X2.DAW", "x");  // a phone-book note
  WriteFile(dir_ / "PROJPLAN" / "AB12X1.DAP", "x");

  EXPECT_EQ(UniqueNoteFileName("ab-12/x", 'N'), "AB12X2");
  EXPECT_EQ(Work.CoreWorkText.str(), (dir_ / "PROJNOTE" / "AB12X2.DAN").string());
  EXPECT_EQ(UniqueNoteFileName("ab-12/x", 'P'), "AB12X2");
  EXPECT_EQ(Work.CoreWorkText.str(), (dir_ / "PROJPLAN" / "AB12X2.DAP").string());
  Cards.CardFileKind = kPhoneBookCards;
  EXPECT_EQ(UniqueNoteFileName("ab-12/x", 'N'), "AB12X1");
  EXPECT_EQ(UniqueNoteFileName("Abcdefgh", 'N'), "ABCDE1");
  EXPECT_EQ(UniqueNoteFileName("../..", 'N'), "1");

  // The text database: six characters of the key and the extension .DAI,
  // the extension of its note files, so that a name in use is never given again.
  EXPECT_EQ(UniqueNoteFileName("Abcdefgh", 'I'), "ABCDEF1");
  EXPECT_EQ(Work.CoreWorkText.str(), (dir_ / "PROJNOTE" / "ABCDEF1.DAI").string());
  // When the number needs more room the key gives way: the name returned is
  // the name tested and never longer than 8.
  for (int i = 1; i <= 99; ++i) WriteFile(dir_ / "PROJNOTE" / ("ABCDEF" + std::to_string(i) + ".DAI"), "x");
  EXPECT_EQ(UniqueNoteFileName("Abcdefgh", 'I'), "ABCDE100");
}

TEST_F(CardFilesTest, NoteFileContainsReadsTheCardsNote) {
  std::string longLine(254, 'a');
  WriteFile(dir_ / "PROJNOTE" / "NOTE1.DAN", "first line\r\nThe Lease Agreement\r\n" + longLine + "hidden\n");
  WriteFile(dir_ / "SECRET.DAN", "the lease\n");
  ClearCardRec();
  EXPECT_FALSE(NoteFileContains("LEASE"));  // no note file
  Records.CardRec.NoteFile = "note1";
  EXPECT_TRUE(NoteFileContains("LEASE"));
  EXPECT_TRUE(NoteFileContains("lease agr"));
  EXPECT_FALSE(NoteFileContains("HIDDEN"));  // past the 254 characters a line is read into
  EXPECT_FALSE(NoteFileContains("MISSING"));
  Cards.CardFileKind = kPhoneBookCards;  // phone-book notes are .DAW files
  EXPECT_FALSE(NoteFileContains("LEASE"));
  Cards.CardFileKind = kProjectCards;
  // A note name from the card never leads out of the note folder.
  Records.CardRec.NoteFile = "../SECRET";
  EXPECT_FALSE(NoteFileContains("LEASE"));
  Records.CardRec.NoteFile = "../..";
  EXPECT_FALSE(NoteFileContains(""));
}

// ---------------------------------------------------------------------------
// Selecting the set and the poll flags

TEST_F(CardFilesTest, SelectingSetsResetsTheCardReportCriteria) {
  State.Today = DayNumberOfDate(2024, 3, 15);
  WriteCardSet(dir_.path(), "PROJ", {NewCard("P1", "Project")});
  WriteCardSet(dir_.path(), "PHONBOOK", {NewCard("B1", "Phone")}, kPhoneBookCards);

  Records.ProjReportParams.ReportType = 7;
  UsePhoneBookCards();
  EXPECT_EQ(Cards.CardFileKind, kPhoneBookCards);
  EXPECT_EQ(Records.ProjReportParams.ReportType, 1);
  ASSERT_TRUE(ReadCard(1, "T").ok());
  EXPECT_EQ(Records.CardRec.CardId, "B1");

  Records.ProjReportParams.ReportType = 7;
  UsePhoneBookCards();  // already the phone book: the criteria stay
  EXPECT_EQ(Records.ProjReportParams.ReportType, 7);
  UseProjectCards();
  EXPECT_EQ(Cards.CardFileKind, kProjectCards);
  EXPECT_EQ(Records.ProjReportParams.ReportType, 1);
  EXPECT_EQ(Records.ProjReportParams.DefaultType, 1);
  ASSERT_TRUE(ReadCard(1, "T").ok());
  EXPECT_EQ(Records.CardRec.CardId, "P1");

  // "/PP": the phone book is kept in the project file.
  State.NoPhoneBookLink = true;
  UsePhoneBookCards();
  EXPECT_EQ(Cards.CardFileKind, kProjectCards);
  ASSERT_TRUE(ReadCard(1, "T").ok());
  EXPECT_EQ(Records.CardRec.CardId, "P1");

  const TProjReportParams& p = Records.ProjReportParams;
  EXPECT_EQ(p.OutputFile.str(), (dir_ / "PHUNT.TXT").string());
  EXPECT_EQ(p.Destination, 1);
  EXPECT_EQ(p.IncludeOpen, 1);
  EXPECT_EQ(p.BillMode, 1);
  EXPECT_EQ(p.CardSortKeys[0], 1);
  EXPECT_EQ(p.CardSortKeys[1], 0);
  EXPECT_EQ(p.ItemSortKeys[0], 1);
  EXPECT_EQ(p.PayDate, State.Today);
  EXPECT_EQ(p.PeriodBegin, DayNumberOfDate(2024, 3, 1));
  EXPECT_EQ(p.PeriodEnd, State.Today);
  State.OnNetwork = true;
  State.CurrentUserInitials = "ab";
  InitProjReportParams();
  EXPECT_EQ(Records.ProjReportParams.OutputFile.str(), (dir_ / "PHUNTAB.TXT").string());
}

TEST_F(CardFilesTest, ProjectPollFlagsOnASharedDirectory) {
  MainConfig.EmployeeInitials = {};
  MainConfig.EmployeeInitials[0] = "AB";
  MainConfig.EmployeeInitials[3] = "CD";
  MainConfig.EmployeeInitials[7] = "../";  // nothing of it is safe in a file name
  SetProjectPoll();
  EXPECT_FALSE(fs::exists(File("PROJPOLL.AB")));  // not shared: no flags

  State.OnNetwork = true;
  State.CurrentUserInitials = "AB";
  SetProjectPoll();
  EXPECT_EQ(ReadFile(File("PROJPOLL.AB")), "1");
  EXPECT_EQ(ReadFile(File("PROJPOLL.CD")), "1");
  size_t flags = 0;
  for (const auto& e : fs::directory_iterator(dir_.path())) flags += e.path().filename().string().rfind("PROJPOLL", 0) == 0;
  EXPECT_EQ(flags, 2u);
  SetProjectPoll();  // replaces, never appends
  EXPECT_EQ(ReadFile(File("PROJPOLL.AB")), "1");

  ClearProjectPoll();
  EXPECT_FALSE(fs::exists(File("PROJPOLL.AB")));
  EXPECT_TRUE(fs::exists(File("PROJPOLL.CD")));
}

// ---------------------------------------------------------------------------
// Accounts

TEST_F(CardFilesTest, FindAccountFindsOrClears) {
  test::WriteAccountFile(File("ACCT.DAF"), {test::NewAccount("1000", "Cash", 10.5), test::NewAccount("2000", "Bank", 99),
                                           test::NewAccount("3000", "Sales", -4)});
  EXPECT_TRUE(FindAccount("2000", "T"));
  EXPECT_EQ(FoundAccountIndex, 1);
  EXPECT_EQ(Records.AccountRec.Name, "Bank");
  EXPECT_TRUE(FindAccount("3000", "T"));
  EXPECT_EQ(FoundAccountIndex, 2);

  // A miss leaves no account in the buffer that a caller could post to.
  EXPECT_FALSE(FindAccount("9999", "T"));
  EXPECT_EQ(FoundAccountIndex, -1);
  EXPECT_TRUE(Records.AccountRec.Code.empty());
  EXPECT_EQ(Records.AccountRec.Balance.value(), 0.0);
  EXPECT_FALSE(FindAccount("", "T"));
  EXPECT_FALSE(FindAccount("200", "T"));  // whole codes only
  EXPECT_TRUE(dialogs_.empty());

  // An office that has set up no accounts has no file: nothing is found and
  // no disk fault is reported. A file that is there but cannot be read is.
  fs::remove(File("ACCT.DAF"));
  EXPECT_FALSE(FindAccount("1000", "GAL1"));
  EXPECT_EQ(FoundAccountIndex, -1);
  EXPECT_TRUE(dialogs_.empty());
  fs::create_directory(File("ACCT.DAF"));
  EXPECT_FALSE(FindAccount("1000", "GAL1"));
  EXPECT_EQ(FoundAccountIndex, -1);
  EXPECT_TRUE(Shown("RAcR-GAL1"));
}

TEST_F(CardFilesTest, WriteAccountWritesInPlaceAndNeverOverAnotherAccount) {
  // A missing file is made; a negative record number writes its first record.
  Records.AccountRec = test::NewAccount("1000", "Cash", 1);
  ASSERT_TRUE(WriteAccount(-1, "T").ok());
  EXPECT_EQ(fs::file_size(File("ACCT.DAF")), 68u);
  Records.AccountRec = test::NewAccount("2000", "Bank", 2);
  ASSERT_TRUE(WriteAccount(1, "T").ok());
  ASSERT_TRUE(FindAccount("2000", "T"));
  Records.AccountRec.Balance = 50.0;
  Records.AccountRec.LastNumber = 1201;
  ASSERT_TRUE(WriteAccount(FoundAccountIndex, "T").ok());
  EXPECT_EQ(fs::file_size(File("ACCT.DAF")), 136u);
  ASSERT_TRUE(FindAccount("2000", "T"));
  EXPECT_EQ(Records.AccountRec.Balance.value(), 50.0);
  EXPECT_EQ(Records.AccountRec.LastNumber, 1201);

  // After a miss the record number is -1: the write is refused and reported.
  const std::string before = ReadFile(File("ACCT.DAF"));
  EXPECT_FALSE(FindAccount("9999", "T"));
  Records.AccountRec.Balance = 5.0;
  EXPECT_FALSE(WriteAccount(FoundAccountIndex, "PWA").ok());
  EXPECT_TRUE(Shown("WAcR-PWA"));
  EXPECT_EQ(ReadFile(File("ACCT.DAF")), before);
}

}  // namespace
}  // namespace calvenor
