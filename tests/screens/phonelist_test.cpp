#include "screens/phonelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/shared.h"
#include "core/textutil.h"
#include "platform/folderwatch.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/support/childprocess.h"
#include "tests/support/filesystemfacts.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::string> Texts(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    std::string t = l.substr(0, kPhoneLineTextWidth);
    t.erase(t.find_last_not_of(' ') + 1);
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A phone book of six cards and a note folder: Smith only in a note, a
// private card of another user, a private card of the user looking, a
// tagged card, a card whose note name tries to leave the note folder, a
// card whose note file is not there (yet).
class PhoneListWalk : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(notes());
    TCardRecord a = test::NewCard("ADAMS", "Adams", "Ann");
    a.Phone = "555-1000";
    a.NoteFile = "ADAMS";
    TCardRecord b = test::NewCard("BROWN", "Brown");
    b.NoteFile = "BROWN";
    WriteText(notes() / "BROWN.DAW", "met at the fair\r\nsister of John Smith\r\n");
    TCardRecord c = test::NewCard("CLARK", "Clark", "Carl");
    c.Private = 1;
    c.PrivateOwner = "CD";
    c.RespEmployee = "CD";
    c.Email = "carl.smith@example.org";
    TCardRecord d = test::NewCard("DAVIS", "Davis");
    d.Private = 1;
    d.PrivateOwner = "CD";
    d.RespEmployee = "AB";
    d.Misc[2] = "golf with ";
    d.MiscTail[2] = "Smith";
    TCardRecord e = test::NewCard("EVANS", "Evans");
    e.Tagged = 1;
    e.Company = "Smith & Sons";
    TCardRecord f = test::NewCard("FOX", "Fox");
    f.NoteFile = "../OUT";
    WriteText(dir_.path() / "OUT.DAW", "Smith\r\n");  // beside the note folder, not in it
    test::WriteCardSet(dir_.path(), "PHONBOOK", {a, b, c, d, e, f}, kPhoneBookCards);
  }
  fs::path notes() const { return dir_.path() / "PROJNOTE"; }
  // The note folder and its notes as last changed an hour ago: what a walk
  // reads of them is kept for the walks after it.
  void SettleNotes() {
    for (const fs::directory_entry& e : fs::directory_iterator(notes()))
      fs::last_write_time(e.path(), fs::last_write_time(e.path()) - std::chrono::hours(1));
    fs::last_write_time(notes(), fs::last_write_time(notes()) - std::chrono::hours(1));
  }
  TPhoneListResult Walk(const std::string& search, int16_t kind = kPhoneBookCards, const char* base = "PHONBOOK") {
    TPhoneListQuery q;
    q.SearchText = search;
    q.UserInitials = "AB";
    q.Kind = kind;
    q.NoteDir = notes().string();
    return ReadPhoneList(dir_.str(), base, q);
  }
  test::TempDir dir_;
};

TEST_F(PhoneListWalk, PlainListingLeavesOutTaggedAndOthersPrivateCards) {
  const TPhoneListResult r = Walk("");
  ASSERT_TRUE(r.FilesOpened);
  EXPECT_EQ(r.LastRecNum, 6);
  EXPECT_EQ(Texts(r.Lines), (std::vector<std::string>{"ADAMS, ANN", "BROWN", "DAVIS", "FOX"}));
  for (const std::string& l : r.Lines) {
    ASSERT_EQ(l.size(), kPhoneLineLength);
    if (l.rfind("DAVIS", 0) == 0) {
      EXPECT_EQ(l.substr(78, 12), "DAVIS       ");
      EXPECT_EQ(PhoneListLineRecNum(l), 4);
    }
  }
}

TEST_F(PhoneListWalk, SearchFindsFieldsAndNoteLinesButNotOutsideTheNoteFolder) {
  // Brown only in a note line; Davis (private, but the user is responsible)
  // in a miscellaneous field across its two parts; Clark is another's
  // private card, Evans is tagged, Fox's note name is cut to OUT, which the
  // note folder does not hold.
  EXPECT_EQ(Texts(Walk("SMITH").Lines), (std::vector<std::string>{"BROWN", "DAVIS"}));
  EXPECT_EQ(Texts(Walk("555-1").Lines), (std::vector<std::string>{"ADAMS, ANN"}));
  EXPECT_TRUE(Walk("NOBODY").Lines.empty());
}

TEST_F(PhoneListWalk, AProjectCardWithACaseNameIsListedTwice) {
  TCardRecord p = test::NewCard("P1", "Hughes", "Hal");
  p.CaseName = "Hughes v. Smith";
  test::WriteCardSet(dir_.path(), "PROJ", {p}, kProjectCards);
  const TPhoneListResult r = Walk("SMITH", kProjectCards, "PROJ");
  EXPECT_EQ(Texts(r.Lines), (std::vector<std::string>{"HUGHES V. SMITH", "HUGHES, HAL"}));
  for (const std::string& l : r.Lines) EXPECT_EQ(PhoneListLineRecNum(l), 1);
}

TEST_F(PhoneListWalk, ACardChangedSinceTheLastWalkIsReadAgain) {
  // A phone book written an hour ago: the second walk uses the fields kept
  // from the first.
  const fs::path daf = dir_.path() / "PHONBOOK.DAF";
  fs::last_write_time(daf, fs::last_write_time(daf) - std::chrono::hours(1));
  EXPECT_EQ(Texts(Walk("WEBER").Lines), std::vector<std::string>{});
  EXPECT_EQ(Texts(Walk("ADAMS").Lines), (std::vector<std::string>{"ADAMS, ANN"}));
  // Another station renames Adams in place: the file's size stays, its time
  // changes.
  TCardRecord a = test::NewCard("ADAMS", "Weber", "Ann");
  {
    std::fstream f(daf, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(TCardRecord::kSize));
    const auto bytes = EncodeRecord(a);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  EXPECT_EQ(Texts(Walk("WEBER").Lines), (std::vector<std::string>{"WEBER, ANN"}));
  EXPECT_TRUE(Walk("ADAMS").Lines.empty());
}

TEST_F(PhoneListWalk, ANoteChangedSinceTheLastWalkIsReadAgain) {
  const fs::path note = notes() / "BROWN.DAW";
  fs::last_write_time(note, fs::last_write_time(note) - std::chrono::hours(1));
  EXPECT_EQ(Texts(Walk("SMITH").Lines), (std::vector<std::string>{"BROWN", "DAVIS"}));
  EXPECT_EQ(Texts(Walk("FAIR").Lines), (std::vector<std::string>{"BROWN"}));
  // Rewritten to the same size: the time stamp tells.
  std::string text = "met at the fair\r\nsister of John Jones\r\n";
  WriteText(note, text);
  EXPECT_EQ(Texts(Walk("SMITH").Lines), (std::vector<std::string>{"DAVIS"}));
  EXPECT_EQ(Texts(Walk("JONES").Lines), (std::vector<std::string>{"BROWN"}));
}

// The walks over notes changed between them, with the note folder watched
// (a local disk: the system reports each change) and without a watch (a
// network disk: each note is looked at by every walk).
class PhoneListNoteChanges : public PhoneListWalk, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    platform::SetFolderWatchesForTests(GetParam());
    PhoneListWalk::SetUp();
  }
  void TearDown() override { platform::SetFolderWatchesForTests(true); }
};
// A note written over in place with its time set back leaves a trace only
// in a change time that the file system keeps apart from the modification
// time; a network drive may keep none (a note written there by another
// station gets a new modification time, which the walks see).
constexpr const char* kNoChangeTimes =
    "the file system keeps no change time apart from the modification time: a note written over with its time set "
    "back cannot be told there";
INSTANTIATE_TEST_SUITE_P(FolderWatch, PhoneListNoteChanges, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Watched" : "NotWatched"; });

TEST_P(PhoneListNoteChanges, ANoteWrittenOverByAnotherProcessIsReadAgain) {
  // The note is written over in place (same size, its time set back, the
  // folder untouched), then replaced by a rename (same size and time, the
  // folder's time set back): neither leaves a trace but in the note's own
  // stamp, and each walk after it finds the new text.
  SettleNotes();
  const fs::path note = notes() / "BROWN.DAW";
  const auto size = fs::file_size(note);
  EXPECT_EQ(Texts(Walk("SMITH").Lines), (std::vector<std::string>{"BROWN", "DAVIS"}));
  const bool changeTimes = test::FactsOf(dir_.path()).ChangeTimes;
  if (changeTimes) {
    EXPECT_TRUE(Walk("JONES").Lines.empty());
    const auto noteTime = fs::last_write_time(note);
    const auto folderTime = fs::last_write_time(notes());
    test::ChildProcess writer("/bin/sh", {"-c", "printf %s \"$1\" 1<> \"$2\"", "sh",
                                          "met at the fair\r\nsister of John Jones\r\n", note.string()},
                              (dir_.path() / "writer.out").string());
    ASSERT_EQ(writer.Wait(), 0);
    fs::last_write_time(note, noteTime);
    ASSERT_EQ(fs::file_size(note), size);
    ASSERT_EQ(fs::last_write_time(notes()), folderTime);
    EXPECT_EQ(Texts(Walk("JONES").Lines), (std::vector<std::string>{"BROWN"}));
    EXPECT_EQ(Texts(Walk("SMITH").Lines), (std::vector<std::string>{"DAVIS"}));
  } else {
    // Written over as another station does: the note gets a later time.
    const auto noteTime = fs::last_write_time(note);
    WriteText(note, "met at the fair\r\nsister of John Jones\r\n");
    fs::last_write_time(note, noteTime + std::chrono::seconds(30));
  }

  SettleNotes();
  EXPECT_EQ(Texts(Walk("JONES").Lines), (std::vector<std::string>{"BROWN"}));
  const fs::path next = dir_.path() / "BROWN.NEW";
  WriteText(next, "met at the fair\r\nsister of John Perez\r\n");
  fs::last_write_time(next, fs::last_write_time(note));
  const auto settledFolderTime = fs::last_write_time(notes());
  fs::rename(next, note);
  fs::last_write_time(notes(), settledFolderTime);
  ASSERT_EQ(fs::file_size(note), size);
  EXPECT_EQ(Texts(Walk("PEREZ").Lines), (std::vector<std::string>{"BROWN"}));
  EXPECT_TRUE(Walk("JONES").Lines.empty());
  if (!changeTimes) GTEST_SKIP() << kNoChangeTimes;
}

TEST_P(PhoneListNoteChanges, ANoteFileAddedOrRemovedIsSeenByTheNextWalk) {
  // Adams names a note that is not there: the walks keep the folder's
  // listing while the folder is unchanged.
  SettleNotes();
  EXPECT_TRUE(Walk("ORCHARD").Lines.empty());
  EXPECT_EQ(Texts(Walk("SMITH").Lines), (std::vector<std::string>{"BROWN", "DAVIS"}));
  // Another station adds the note (in lower case, found all the same).
  WriteText(notes() / "adams.daw", "lives by the orchard\r\n");
  EXPECT_EQ(Texts(Walk("ORCHARD").Lines), (std::vector<std::string>{"ADAMS, ANN"}));
  SettleNotes();
  EXPECT_EQ(Texts(Walk("ORCHARD").Lines), (std::vector<std::string>{"ADAMS, ANN"}));
  // ... and removes it again; then removes Brown's note with the folder's
  // time set back, so that only the note's own look tells.
  fs::remove(notes() / "adams.daw");
  EXPECT_TRUE(Walk("ORCHARD").Lines.empty());
  SettleNotes();
  EXPECT_EQ(Texts(Walk("FAIR").Lines), (std::vector<std::string>{"BROWN"}));
  const auto folderTime = fs::last_write_time(notes());
  fs::remove(notes() / "BROWN.DAW");
  fs::last_write_time(notes(), folderTime);
  EXPECT_TRUE(Walk("FAIR").Lines.empty());
}

TEST_P(PhoneListNoteChanges, ANoteFolderPutInPlaceOfAnotherIsListedAndReadAgain) {
  SettleNotes();
  EXPECT_EQ(Texts(Walk("FAIR").Lines), (std::vector<std::string>{"BROWN"}));
  // Another station moves the folder away and puts one with a note of the
  // same name, size and time in its place.
  const auto time = fs::last_write_time(notes() / "BROWN.DAW");
  fs::rename(notes(), dir_.path() / "OLDNOTES");
  fs::create_directories(notes());
  WriteText(notes() / "BROWN.DAW", "met at the zoo!\r\nsister of John Smith\r\n");
  fs::last_write_time(notes() / "BROWN.DAW", time);
  SettleNotes();
  EXPECT_TRUE(Walk("FAIR").Lines.empty());
  EXPECT_EQ(Texts(Walk("ZOO").Lines), (std::vector<std::string>{"BROWN"}));
}

TEST_P(PhoneListNoteChanges, ANoteWithANameOutsideTheFolderIsLookedAtByEveryWalk) {
  // Brown's note has a second name beside the folder and is written over
  // through it, which a watch of the note folder does not see. Adams's note
  // is a link to a file there: it is never read through the link.
  const fs::path outside = dir_.path() / "ADAMS.TXT";
  WriteText(outside, "lives by the orchard\r\n");
  fs::create_symlink(outside, notes() / "ADAMS.DAW");
  if (std::error_code ec; fs::read_symlink(notes() / "ADAMS.DAW", ec).empty())
    GTEST_SKIP() << "the file system of " << dir_.str() << " reads no symbolic link to another folder: " << ec.message();
  fs::create_hard_link(notes() / "BROWN.DAW", dir_.path() / "BROWN.TXT");
  SettleNotes();
  EXPECT_TRUE(Walk("ORCHARD").Lines.empty());
  EXPECT_EQ(Texts(Walk("FAIR").Lines), (std::vector<std::string>{"BROWN"}));
  if (!test::FactsOf(dir_.path()).ChangeTimes) GTEST_SKIP() << kNoChangeTimes;
  for (const fs::path& other : {outside, dir_.path() / "BROWN.TXT"}) {
    const auto time = fs::last_write_time(other);
    std::fstream f(other, std::ios::in | std::ios::out | std::ios::binary);
    f << "moved to ";
    f.close();
    fs::last_write_time(other, time);
  }
  EXPECT_EQ(Texts(Walk("MOVED").Lines), (std::vector<std::string>{"BROWN"}));
}

TEST_F(PhoneListWalk, MissingFilesGiveNoLines) {
  fs::remove(dir_.path() / "PHONBOOK.DAE");
  const TPhoneListResult r = Walk("");
  EXPECT_FALSE(r.FilesOpened);
  EXPECT_TRUE(r.Lines.empty());
}

// The cards are read in pieces of many cards: a file of several pieces whose
// last card is cut short lists each whole card once and leaves the cut one
// out; a file of one card read after it lists that card alone.
TEST(PhoneListPieces, EveryWholeCardOfAManyPieceFileIsListedAndACutCardIsLeftOut) {
  test::TempDir dir;
  std::vector<TCardRecord> cards;
  for (int n = 1; n <= 600; ++n) {
    char id[8];
    std::snprintf(id, sizeof id, "C%04d", n);
    cards.push_back(test::NewCard(id, id));
  }
  test::WriteCardSet(dir.path(), "PHONBOOK", cards, kPhoneBookCards);
  const fs::path daf = dir.path() / "PHONBOOK.DAF";
  fs::resize_file(daf, fs::file_size(daf) - TCardRecord::kSize / 2);
  TPhoneListQuery q;
  q.UserInitials = "AB";
  q.Kind = kPhoneBookCards;
  TPhoneListResult r = ReadPhoneList(dir.str(), "PHONBOOK", q);
  ASSERT_TRUE(r.FilesOpened);
  EXPECT_EQ(r.LastRecNum, 599);
  EXPECT_TRUE(r.Unreadable.empty());
  const std::vector<std::string> texts = Texts(r.Lines);
  ASSERT_EQ(texts.size(), 599u);
  EXPECT_EQ(texts.front(), "C0001");
  EXPECT_EQ(texts[255], "C0256");
  EXPECT_EQ(texts[256], "C0257");
  EXPECT_EQ(texts.back(), "C0599");

  test::TempDir one;
  test::WriteCardSet(one.path(), "PHONBOOK", {test::NewCard("SOLE", "Sole")}, kPhoneBookCards);
  r = ReadPhoneList(one.str(), "PHONBOOK", q);
  EXPECT_EQ(Texts(r.Lines), (std::vector<std::string>{"SOLE"}));
}

TEST(PhoneListLines, NewEntryLineComesFirstAndCarriesTheNextNumber) {
  const std::string l = PhoneNewEntryLine("<<< New phone book entry >>>", 7);
  ASSERT_EQ(l.size(), kPhoneLineLength);
  EXPECT_EQ(l[0], ' ');
  EXPECT_EQ(PhoneListLineRecNum(l), 7);
  EXPECT_LT(l, PhoneListLine("AARON", "A", 1));
  EXPECT_EQ(PhoneListLineRecNum("short"), 0);
}

// A line reads back into the parts it was made of; a line cut short has
// only the parts it still holds.
TEST(PhoneListLines, ALineReadsBackIntoItsParts) {
  struct Case {
    const char* name;
    std::string line;
    std::string text, id;
    int32_t recNum;
  };
  const std::string made = PhoneListLine("Smith, Jo   555-1234", "SMITH-7", 42);
  const Case cases[] = {
      {"a card's line", made, "Smith, Jo   555-1234" + std::string(58, ' '), "SMITH-7", 42},
      {"an id of twelve characters", PhoneListLine("Long", "ABCDEFGHIJKL", 999999), "Long" + std::string(74, ' '),
       "ABCDEFGHIJKL", 999999},
      {"the new-entry line", PhoneNewEntryLine("<<< New phone book entry >>>", 7),
       " New phone book entry >>>" + std::string(53, ' '), "", 7},
      {"cut after its id", made.substr(0, 90), made.substr(0, 78), "SMITH-7", 0},
      {"cut in its text", "short", "short", "", 0},
      {"a number padded with blanks", std::string(90, ' ') + "    12", std::string(78, ' '), "", 12},
      {"a number that is none", std::string(90, ' ') + "  1x2 ", std::string(78, ' '), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PhoneListLineText(c.line), c.text);
    EXPECT_EQ(PhoneListLineCardId(c.line), c.id);
    EXPECT_EQ(PhoneListLineRecNum(c.line), c.recNum);
  }
}

TEST(PhoneDetails, LinesInOrderEachOnlyWhenSet) {
  TCardRecord c = test::NewCard("X", "Smith", "Jo");
  c.Phone = "555-1234";
  c.Email = "jo@example.org";
  c.Company = "Acme";
  c.Address1 = "1 Mill Lane";
  c.Address3 = "Town";
  c.Zip = "12345";
  c.Misc[1] = "first half ";
  c.MiscTail[1] = "second half";
  TPhoneLabels l{"Tel: ", "Cell: ", "Fax: ", "Mail: ", "Re", "Firm: "};
  EXPECT_EQ(PhoneDetailLines(c, l, false),
            (std::vector<std::string>{"Tel:      555-1234", "Mail:     jo@example.org", "Firm:     Acme",
                                      "          1 Mill Lane", "          Town", "            12345",
                                      "     first half second half"}));
  c.Company = "";
  const auto compact = PhoneDetailLines(c, l, true);
  EXPECT_EQ(compact[0], "Smith, Jo");
  EXPECT_EQ(compact[3], "Firm:     1 Mill Lane");
}

TEST(PhoneDetails, MarkedEmailText) {
  const std::string marker = "E-MAIL\"";
  const std::string note = "notes\r\nE-MAIL\"boss@example.org\" end";
  EXPECT_EQ(EmailMarkText(note, FindEmailMark(note, marker)), "boss@example.org");
  EXPECT_EQ(EmailMarkText("no marker", FindEmailMark("no marker", marker)), "");
  EXPECT_EQ(EmailMarkText("E-MAIL\"open", FindEmailMark("E-MAIL\"open", marker)), "");
}

TEST(PhoneDetails, MailAddressEncodesEveryPart) {
  // A crafted address or marked note text adds no header and no body.
  const std::string url = PhoneMailAddress("a@example.org?cc=eve@evil.org&body=hi\r\nBcc: x");
  EXPECT_EQ(url.rfind("mailto:", 0), 0u);
  EXPECT_EQ(url.find("?cc"), std::string::npos);
  EXPECT_EQ(url.find("&body"), std::string::npos);
  EXPECT_EQ(url.find('\n'), std::string::npos);
  EXPECT_NE(url.find("%3F"), std::string::npos);
  EXPECT_NE(url.find("?Subject=%20"), std::string::npos);
  EXPECT_EQ(PhoneMailAddress(" jo@example.org "), "mailto:jo@example.org?Subject=%20&Body=");
}

TEST(PhoneDetails, DoubleClickTakesTheTextFromTheWordOn) {
  struct Case {
    const char* line;
    int column;
    const char* text;
  } const cases[] = {
      {"Tel:      555-1234, 555-9876", 24, "555-9876"},
      {"Tel:      555-1234, 555-9876", 12, "555-1234, 555-9876"},
      {"Tel:      555-1234;555-9876", 22, "555-9876"},
      // The start never moves left of the second character; a press right
      // of the line's end counts as on its last character.
      {"ab", 1, "b"},
      {"abc", 40, "bc"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DetailTextFromColumn(c.line, c.column), c.text) << c.line << " @" << c.column;
}

TEST(PhoneContacts, ButtonsByTheirSource) {
  MinDialDigits = 7;
  TContactInput card;
  card.PhoneCardSource = true;
  card.CardPhone = "555-1234";
  card.CardEmail = "jo@example.org";
  TContactButtons b = ContactButtonsFor(card);
  EXPECT_TRUE(b.Dial);
  EXPECT_EQ(b.Number, "5551234");
  EXPECT_TRUE(b.Email);
  EXPECT_EQ(b.EmailShown, "jo@example.org");

  card.CardPhone = "12-34";
  card.CardEmail = "";
  b = ContactButtonsFor(card);
  EXPECT_FALSE(b.Dial);
  EXPECT_FALSE(b.Email);

  TContactInput detail;
  detail.DetailLineSource = true;
  detail.DetailLine = "Mail:     someone@example.org";
  b = ContactButtonsFor(detail);
  EXPECT_TRUE(b.Email);
  EXPECT_EQ(b.EmailShown, "someone@example.org");
  EXPECT_FALSE(b.Dial);

  TContactInput day;
  day.DayLineSource = true;
  day.DayLineText = "call 555 1234 567 back";
  day.DayListFocused = true;
  EXPECT_FALSE(ContactButtonsFor(day).Dial);
  // The number in the selected line's text, from its first character.
  day.DayListFocused = false;
  day.DayLineText = "5551234567 back";
  b = ContactButtonsFor(day);
  EXPECT_TRUE(b.Dial);
  EXPECT_NE(b.Number.find("5551234567"), std::string::npos) << b.Number;
}

}  // namespace
}  // namespace calvenor
