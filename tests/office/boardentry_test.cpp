// The board entry form's lists, destination codes, recipients, dial number
// and new record numbers, over a data directory of five employees.

#include "office/boardentry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/clock.h"
#include "tests/office/boardtest.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

using Lines = std::vector<std::string>;

// Adds to BoardTest a clean PersonalConfig and short helpers for files and times. PersonalConfig
// is global, so it is reset before and after each test to keep one test's working hours out of the
// next.
class BoardEntryTest : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    PersonalConfig = TPersonalConfig{};
  }
  void TearDown() override {
    PersonalConfig = TPersonalConfig{};
    BoardTest::TearDown();
  }
  void Put(const char* name, std::string_view text) { test::WriteFile(data_.path() / name, text); }
  // Times are written as hour times 100 plus minutes, so 1405 splits into hour 14 and minute 5.
  // Only the clock is set here; the tests take the day from State.Today.
  static void ClockAt(int hhmm) { platform::SetTestClock({2005, 3, 10, hhmm / 100, hhmm % 100, 0, 0}); }
  // Formats an expected time with the program's own routine, so the tests compare times and not a
  // particular way of writing them.
  static std::string T(int hhmm) { return FormatTime(hhmm, true, false, true); }
};

TEST_F(BoardEntryTest, ReturnTimesFromTheOfficesFileLeaveOutTodaysPastTimes) {
  Put("returntm.daf", "9:00A\r\n3:00P\r\nlunch\r\n");  // found in any case
  ClockAt(1405);
  // At 2:05 PM the 9:00A line has passed and is dropped. The line "lunch", which is no time, is
  // left out for today as well but stays in tomorrow's list.
  EXPECT_EQ(ReturnTimeList(State.Today, State.Today), (Lines{"3:00P"}));
  EXPECT_EQ(ReturnTimeList(State.Today + 1, State.Today), (Lines{"9:00A", "3:00P", "lunch"}));
}

TEST_F(BoardEntryTest, WithoutTheFileTheWorkingDayIsListedInStepsOfThePartition) {
  PersonalConfig.WorkDayBegin = 800;
  PersonalConfig.WorkDayEnd = 1730;
  PersonalConfig.PartitionMinutes = 30;
  ClockAt(1405);
  const Lines tomorrow = ReturnTimeList(State.Today + 1, State.Today);
  // From 8:00 to 17:30 there are 19 steps of 30 minutes, and with both ends listed that makes 20
  // lines.
  ASSERT_EQ(tomorrow.size(), 20u);
  EXPECT_EQ(tomorrow.front(), T(800));
  EXPECT_EQ(tomorrow[1], T(830));
  EXPECT_EQ(tomorrow.back(), T(1730));
  const Lines today = ReturnTimeList(State.Today, State.Today);
  // After 14:05 the first step still ahead is 14:30, and from there to 17:30 there are 7 lines.
  ASSERT_EQ(today.size(), 7u);
  EXPECT_EQ(today.front(), T(1430));
  // A step of zero would never reach the end of the day, so the list must come back empty.
  PersonalConfig.PartitionMinutes = 0;
  EXPECT_TRUE(ReturnTimeList(State.Today + 1, State.Today).empty());
}

TEST_F(BoardEntryTest, DestinationsListThePersonalFileFirstAndTheDefaultLocationPrefersIt) {
  std::string text;
  EXPECT_TRUE(DestinationList(State.CurrentUserInitials.str()).empty());
  EXPECT_FALSE(DefaultLocationText(State.CurrentUserInitials.str(), text));
  Put("PLACE.DAF", "Bank @2:30P!\nPost office\n");
  EXPECT_EQ(DestinationList(State.CurrentUserInitials.str()), (Lines{"Bank @2:30P!", "Post office"}));
  // The user's initials are part of the name of the personal file. Its two lines come before the
  // two shared ones, and the line of 300 characters is cut to 254.
  Put("PLACEAB.DAF", "Dentist <90>\n" + std::string(300, 'x') + "\n");
  const Lines all = DestinationList(State.CurrentUserInitials.str());
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], "Dentist <90>");
  EXPECT_EQ(all[1].size(), 254u);
  EXPECT_EQ(all[2], "Bank @2:30P!");

  // Only the first line of a default location file counts.
  Put("SO.DAF", "Office\nignored\n");
  ASSERT_TRUE(DefaultLocationText(State.CurrentUserInitials.str(), text));
  EXPECT_EQ(text, "Office");
  // The personal file now wins over SO.DAF, which stays in place for users without one.
  Put("SOAB.DAF", "Home office <60>\n");
  ASSERT_TRUE(DefaultLocationText(State.CurrentUserInitials.str(), text));
  EXPECT_EQ(text, "Home office <60>");
  SignInAs("CD");  // CD keeps no file of his own
  ASSERT_TRUE(DefaultLocationText(State.CurrentUserInitials.str(), text));
  EXPECT_EQ(text, "Office");
}

TEST_F(BoardEntryTest, DestinationCodesSetLocationReturnDateAndTime) {
  const int32_t today = State.Today;
  // Differs from today so the cases can tell which day a code starts from: a minute code counts
  // from this day, while a time code keeps the day in the field, or moves it to tomorrow if that
  // day is today and the time has passed.
  const int32_t shown = today + 2;  // the day the form noted
  struct Case {
    const char* line;
    int now;
    int32_t fieldDay;
    const char* location;
    int32_t day;
    int time;  // -1: ReturnTime untouched
    int minutes;
  };
  // Minutes are added to the clock and carried into days: 14:05 plus 45 gives 14:50, 23:30 plus 90
  // gives 1:00 one day later, and 2880 minutes are exactly two days. In the Train line the minute
  // code sets the day and MinutesAhead, then the time code replaces 14:35 with 17:00.
  const Case cases[] = {
      {"Lunch <45>", 1405, today, "Lunch", shown, 1450, 45},
      {"Dentist <90>", 1445, today, "Dentist", shown, 1615, 90},
      {"Dentist <90>", 2330, today, "Dentist", shown + 1, 100, 90},  // past midnight: the next day's time
      {"Trip <2880>", 1000, today, "Trip", shown + 2, 1000, 2880},
      {"Bank @2:30P!", 1405, today, "Bank", today, 1430, 0},
      {"Bank @9:00A!", 1000, today, "Bank", today + 1, 900, 0},       // already past today: tomorrow
      {"Bank @9:00A!", 1000, today + 7, "Bank", today + 7, 900, 0},   // another day keeps its date
      {"Gym <4a>", 1405, today, "Gym <4a>", shown, -1, 0},             // not a number: only the date reset
      {"Gym <>", 1405, today, "Gym <>", today, -1, 0},                 // nothing between: no code
      {"Gym @!", 1405, today, "Gym @!", today, -1, 0},
      {"Long <12345678901>", 1405, today, "Long <12345678901>", shown, -1, 0},
      {"Train @5:00P! <30>", 1405, today, "Train", shown, 1700, 30},  // time code on what stood before "<"
      {"  Plain text  ", 1405, today, "  Plain text  ", today, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.now));
    ClockAt(c.now);
    TDestinationFields f;
    f.Location = c.line;
    f.ReturnDay = c.fieldDay;
    // A marker that no code can produce, so a case with time -1 proves that the field was not
    // written.
    f.ReturnTime = "untouched";
    ApplyDestinationCodes(f, shown, State.Today);
    EXPECT_EQ(f.Location, c.location);
    EXPECT_EQ(f.ReturnDay, c.day);
    EXPECT_EQ(f.ReturnTime, c.time < 0 ? "untouched" : T(c.time));
    EXPECT_EQ(f.MinutesAhead, c.minutes);
  }
}

// Adds two groups to the employees: SAL, with one member who does not exist, and ADM, whose only
// member is AB. Recipient slots follow the employees' order, AB in the first, CD in the second and
// so on.
class RecipientTest : public BoardEntryTest {
 protected:
  void SetUp() override {
    BoardEntryTest::SetUp();
    MainConfig.GroupCodes[0] = "SAL";
    MainConfig.GroupMembers[0][0] = "CD";
    MainConfig.GroupMembers[0][1] = "EF";
    MainConfig.GroupMembers[0][2] = "ZZ";  // no such employee
    MainConfig.GroupCodes[1] = "ADM";
    MainConfig.GroupMembers[1][0] = "AB";
  }
  // Copies the first six slots into a list so that a whole record can be compared at once. Index 0
  // is position 1.
  static Lines Filled(const TBoardRecord& rec) {
    Lines out;
    for (size_t j = 0; j < 6; ++j) out.push_back(rec.Recipients[j].str());
    return out;
  }
};

TEST_F(RecipientTest, CodesFillTheSlotsOfTheirEmployees) {
  const std::string all = AllEmployeesWord();
  struct Case {
    const char* text;
    const char* upper;
    Lines slots;  // positions 1..6
  };
  // An empty first slot stands for everybody, so when AB is not among those named the slot gets
  // "nul" instead. "cd" therefore gives "nul", "CD", while "ab, cd" needs no filler. ZZ from the
  // group SAL has no slot and is passed over without an error.
  const Case cases[] = {
      {" ab, cd ", "AB, CD", {"AB", "CD", "", "", "", ""}},
      {"cd", "CD", {"nul", "CD", "", "", "", ""}},
      {"ab,sales", "AB,SALES", {"AB", "CD", "EF", "", "", ""}},  // SALES is read as SAL
      {"sal;ij", "SAL;IJ", {"nul", "CD", "EF", "", "IJ", ""}},
      {"adm", "ADM", {"AB", "", "", "", "", ""}},
      {"", "", {"", "", "", "", "", ""}},  // nobody named: everybody
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TBoardRecord rec;
    // A leftover from an earlier list; parsing must clear it, or the old recipient would stay
    // addressed.
    rec.Recipients[5] = "old";
    std::string text = c.text, bad;
    EXPECT_EQ(ParseRecipients(text, rec, bad), TRecipientCheck::kOk);
    // The text is changed in place: trimmed at the ends and put in capitals.
    EXPECT_EQ(text, c.upper);
    EXPECT_EQ(Filled(rec), c.slots);
  }
  TBoardRecord rec;
  // The word for everybody outweighs the codes around it: CD gets no slot, and the unknown "xx" is
  // not refused.
  std::string text = "cd, " + all + " xx", bad;
  EXPECT_EQ(ParseRecipients(text, rec, bad), TRecipientCheck::kOk);
  EXPECT_EQ(Filled(rec), Lines(6, ""));
}

TEST_F(RecipientTest, UnknownCodesAndAddressesAreRefusedWithAMessage) {
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    TBoardRecord rec;
    std::string text = "ab, xy, cd";
    EXPECT_FALSE(CheckRecipientList(text, rec));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(215) + " XY.");
    EXPECT_EQ(rec.Recipients[0].str(), "AB");  // what came before the bad code stays
    EXPECT_TRUE(rec.Recipients[1].empty());
  }
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    TBoardRecord rec;
    // The address contains the word for everybody, yet it must be refused as an address and not be
    // taken as a message to all.
    std::string text = "sally@" + AllEmployeesWord() + ".example.com";
    EXPECT_FALSE(CheckRecipientList(text, rec));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(2400));
  }
  // No answer is prepared here, as a good list must not bring up a message box.
  test::MessageBoxes none;
  TBoardRecord rec;
  std::string text = "ab";
  EXPECT_TRUE(CheckRecipientList(text, rec));
  EXPECT_TRUE(none.Shown().empty());
}

TEST_F(RecipientTest, TheFormShowsRecipientsAndItsPickLines) {
  TBoardRecord rec;
  EXPECT_EQ(RecipientText(rec), AllEmployeesWord());
  // The filler "nul" only keeps the first slot from being empty, so it must not show up in the
  // text.
  rec.Recipients[0] = "nul";
  rec.Recipients[1] = "CD";
  rec.Recipients[4] = "IJ";
  EXPECT_EQ(RecipientText(rec), "CD,IJ");

  MainConfig.EmployeeNames[1] = "Carl Dunnington-Whitfield";  // the name keeps 20 characters
  MainConfig.GroupMembers[0][3] = "GH";
  MainConfig.GroupMembers[0][4] = "IJ";  // only members 1 to 4 are shown
  // The group SAL now has five members, and the fifth, IJ, is left out of its line. The dots do
  // not depend on that: ADM has a single member and ends in them too.
  const Lines out = RecipientPickLines(false);
  EXPECT_EQ(out, (Lines{"AB: Anna Berg", "CD: Carl Dunnington-Whit", "EF: Eva Fox", "GH: Gus Hill",
                        "IJ: Ida Jones", "SAL: CD,EF,ZZ,GH...", "ADM: AB..."}));
  // With true the list has one more line, text 1419, at its end.
  const Lines in = RecipientPickLines(true);
  ASSERT_EQ(in.size(), out.size() + 1);
  EXPECT_EQ(in.back(), GetText(1419));
}

TEST_F(BoardEntryTest, TheDialNumberIsTheFirstLongEnoughNumberOfTheLocation) {
  bool visible = false;
  // The "12" is too short to be a number to dial, so 555-1234 is taken, without its dash. The
  // later "777 8888" is not reached.
  EXPECT_EQ(DialNumberOf({"Dentist", "call 555-1234 or 12", "777 8888"}, visible), "5551234");
  EXPECT_TRUE(visible);
  // The flag is still true from the call above, so this checks that it is cleared when no number
  // is found.
  DialNumberOf({"Room 12", "Floor 3"}, visible);
  EXPECT_FALSE(visible);
  DialNumberOf({}, visible);
  EXPECT_FALSE(visible);
}

TEST_F(BoardEntryTest, ANewMessageReusesASlotItsSenderDeletedAndErasesTheOldBodyOnlyWhenTaken) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  EXPECT_EQ(NewBoardRecordNumber(msg, 1).RecNum, 0);  // no files yet
  // Records are numbered from 0, so after these three the next free number is 3.
  for (int n = 0; n < 3; ++n) {
    TBoardRecord r;
    r.Initials = "AB";
    r.Text = "message " + std::to_string(n);
    ASSERT_TRUE(WriteBoardRecord(msg, n, r, -1, "T"));
  }
  TNewBoardRecord nr = NewBoardRecordNumber(msg, 1);
  EXPECT_EQ(nr.RecNum, 3);
  EXPECT_FALSE(nr.ReusesDeleted);

  TBoardRecord gone = Read(TBoardKind::kMessages, 1);
  // Status 1 marks a message as deleted. Its record stays in the file, which is what lets the slot
  // be given out again.
  gone.Status = 1;
  ASSERT_TRUE(WriteBoardRecord(msg, 1, gone, -1, "T"));
  ASSERT_TRUE(WriteBoardText(1, 0, {"old body"}));
  nr = NewBoardRecordNumber(msg, 1);
  EXPECT_EQ(nr.RecNum, 1);
  EXPECT_TRUE(nr.ReusesDeleted);
  EXPECT_TRUE(std::filesystem::exists(BoardTextPath(1, 0)));  // looking changes nothing
  // Unlike the lookup above, taking the number removes the old body, so the new message cannot
  // show the deleted one's text.
  nr = TakeBoardRecordNumber(msg, 1);
  EXPECT_EQ(nr.RecNum, 1);
  EXPECT_FALSE(std::filesystem::exists(BoardTextPath(1, 0)));

  FreshInOutBoard();
  // On the in/out board the number passed in comes back as the record number, with no search for a
  // free or deleted slot.
  EXPECT_EQ(NewBoardRecordNumber(BoardFiles(TBoardKind::kInOut), 4).RecNum, 4);
}

TEST_F(BoardEntryTest, AReplyNumbersItsSubject) {
  const std::string sixty(60, 's');
  struct Case {
    std::string subject, reply;
    bool message;
  };
  // A number in braces at the end is raised by one, and a subject without one gets " {1}". Going
  // from 9 to 10 adds a digit. A long subject is cut to 48 characters first, which gives 52 with
  // the suffix.
  const Case cases[] = {
      {"Budget", "Budget {1}", false},
      {"Budget {1}", "Budget {2}", false},
      {"Budget {9}", "Budget {10}", false},
      {"Budget {x1}", "Budget {x1}", true},  // not a number: said so, subject kept
      {"{1}", "{2}", false},
      {"Budget {not counted}", "Budget {not counted}", false},  // "{" too far back
      {"", " {1}", false},
      {sixty, sixty.substr(0, 48) + " {1}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    test::MessageBoxes boxes;
    // An answer is prepared only where a message is expected, and the count below catches one that
    // is missing or not wanted.
    if (c.message) boxes.Answer(1);
    EXPECT_EQ(ReplySubject(c.subject), c.reply);
    EXPECT_EQ(boxes.Shown().size(), c.message ? 1u : 0u);
  }
}

TEST_F(BoardEntryTest, RepliesAndForwardsQuoteTheTextHandedToThem) {
  TBoardRecord rec;
  rec.Initials = "CD";
  rec.Day = int16_t(State.Today);
  rec.Time = 905;
  std::string date = FormatDate(State.Today, false, false);
  // The quoted heading has its date without blanks, so they are taken out of the formatted date
  // before comparing.
  date.erase(std::remove(date.begin(), date.end(), ' '), date.end());
  const std::string head = GetText(1436) + " " + date + " " + GetText(1437) + " 9:05AM, ";
  EXPECT_EQ(QuotedBody(rec, false, "AB", ""), "");  // a reply without a selection quotes nothing
  // A reply's heading has text 1438 where a forward, checked next, names the sender and adds the
  // recipients. Both put the quoted text between "<<" and ">>" lines and end with an empty line.
  EXPECT_EQ(QuotedBody(rec, false, "AB", "the line"),
            head + GetText(1438) + " " + GetText(1439) + ": \r\n\r\n<<\r\nthe line\r\n>>\r\n\r\n");
  EXPECT_EQ(QuotedBody(rec, true, "AB,EF", "one\r\ntwo"),
            head + "Carl Dunn " + GetText(1439) + " " + GetText(1446) + " AB,EF: \r\n\r\n<<\r\none\r\ntwo\r\n>>\r\n\r\n");
}

// A reader may hold an old copy of a message, so SaveReaderMark must change the record as it now
// stands in the file. Writing back the old copy would undo the sender's correction and deletion.
TEST_F(BoardEntryTest, AReadersSaveChangesOnlyHisMarkOnAFreshRecord) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  TBoardRecord rec;
  rec.Initials = "CD";
  rec.Text = "Budget";
  rec.ReadStatus[3] = 1;  // EF read it before
  ASSERT_TRUE(WriteBoardRecord(msg, 0, rec, -1, "T"));
  ASSERT_TRUE(WriteBoardText(0, 0, {"the sender's body"}));
  // Meanwhile the sender changed the subject and deleted the message.
  rec.Text = "Budget, corrected";
  rec.Status = 1;
  ASSERT_TRUE(WriteBoardRecord(msg, 0, rec, -1, "T"));

  ClockAt(1010);
  ASSERT_TRUE(SaveReaderMark(msg, 0, 1, true, false));  // AB, slot 1
  // Read again from the file, to see what was stored.
  TBoardRecord now = Read(TBoardKind::kMessages, 0);
  EXPECT_EQ(now.Text.str(), "Budget, corrected");
  EXPECT_EQ(now.Status, 1);
  EXPECT_EQ(now.ReadStatus[1], 1);
  EXPECT_EQ(now.ReadStatus[3], 1);
  // EF's earlier mark was set by hand without a time, so AB's is the first read to be noted, at
  // 10:10.
  EXPECT_EQ(now.FirstReadTime, 1010);
  EXPECT_EQ(now.FirstReadDay, State.Today);
  std::vector<std::string> body;
  ASSERT_TRUE(ReadBoardText(0, 0, body));
  EXPECT_EQ(body, (Lines{"the sender's body"}));

  ClockAt(1100);
  SignInAs("EF");
  ASSERT_TRUE(SaveReaderMark(msg, 0, 3, true, true));  // EF hides it
  now = Read(TBoardKind::kMessages, 0);
  // Hiding stores 3 in the reader's own slot, in place of the 1 for a message that was read. AB's
  // slot is not touched.
  EXPECT_EQ(now.ReadStatus[3], 3);
  EXPECT_EQ(now.ReadStatus[1], 1);
  EXPECT_EQ(now.FirstReadTime, 1010);  // the first read stays

  // While the lock is held elsewhere the save must report failure and leave the stored mark at 3.
  HeldElsewhere("MEMOLK");
  EXPECT_FALSE(SaveReaderMark(msg, 0, 3, false, false));
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).ReadStatus[3], 3);
  EXPECT_FALSE(SaveReaderMark(msg, 0, 0, true, false));
}

}  // namespace
}  // namespace calvenor
