// Signing in and out, hiding and deleting messages, the work clock and the
// announcement, as scripted sequences on the test clock.
#include "office/inout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/rebuild.h"
#include "events/notices.h"
#include "office/boardlist.h"
#include "tests/office/boardtest.h"
#include "tests/support/messageboxes.h"
#include "tests/support/recordtest.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

class InOutTest : public test::BoardTest {
 protected:
  void SetUp() override {
    test::BoardTest::SetUp();
    MainConfig.InOutLog = 1;
    Paths.ProgramTitle = "Calvenor";
    loc_ = BoardFiles(TBoardKind::kInOut);
    msg_ = BoardFiles(TBoardKind::kMessages);
  }
  std::vector<std::string> LogLines(const char* initials) {
    const std::string text = test::ReadFile(data_.path() / ("INOUT" + std::string(initials) + ".DAF"));
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
  static std::string Tail(const std::string& line) { return line.substr(16); }
  // Made after SetUp has named the data directory.
  TBoardFiles loc_, msg_;
};

TEST_F(InOutTest, SignOutAtCloseSignInAndTheLogLines) {
  FreshInOutBoard();
  // Closing the program signs the user out with the automatic text.
  platform::SetTestClock({2005, 3, 10, 17, 30, 0, 0});
  ASSERT_EQ(OutmarkOnExit(1), TBoardOpResult::kDone);
  TBoardRecord r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.ReturnTime, 2900);
  EXPECT_EQ(r.ReturnDay, State.Today);
  EXPECT_EQ(r.Time, 1730);
  EXPECT_EQ(r.Text.str().rfind(GetText(2067) + "Calvenor ", 0), 0u) << r.Text.str();
  EXPECT_EQ(r.EnteredBy.str(), "AB");
  std::vector<std::string> note;
  ASSERT_TRUE(ReadBoardText(1, 1, note));
  EXPECT_EQ(note, (std::vector<std::string>{r.Text.str()}));
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags, 0);

  // Next morning the user signs in again.
  platform::SetTestClock({2005, 3, 11, 8, 15, 0, 0});
  State.Today += 1;
  ASSERT_EQ(ToggleBoardEntry(loc_, 1, true), TBoardOpResult::kDone);
  r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Day, 0);
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags, 1);

  // A destination typed by the user stays at close, but is written and logged.
  r.Text = "Client in Leeds";
  r.Status = 0;
  ASSERT_TRUE(WriteBoardRecord(loc_, 1, r, -1, "T"));
  ASSERT_EQ(OutmarkOnExit(1), TBoardOpResult::kDone);
  EXPECT_EQ(Read(TBoardKind::kInOut, 1).Text.str(), "Client in Leeds");

  const auto lines = LogLines("AB");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Tail(lines[0]), "   AB    " + GetText(1487));
  EXPECT_EQ(Tail(lines[1]), "   AB    " + GetText(1486));
  EXPECT_EQ(lines[1].substr(9, 7), PadStr(FormatTime(815, true, true, false), -7));
  EXPECT_EQ(Tail(lines[2]), "   AB    " + GetText(1487));
}

TEST_F(InOutTest, TheOutButtonAsksForOthersAndActsByTheEntrysState) {
  FreshInOutBoard();
  // CD is out; the user signs CD back in after confirming.
  TBoardRecord out = Read(TBoardKind::kInOut, 2);
  out.Status = 0;
  out.Text = "Dentist";
  out.ReturnDay = int16_t(State.Today);
  ASSERT_TRUE(WriteBoardRecord(loc_, 2, out, -1, "T"));
  {
    test::MessageBoxes boxes;
    boxes.Answer(2);
    EXPECT_EQ(OutBtnClick(2, false, false), TBoardOpResult::kCancelled);
    EXPECT_EQ(boxes.Shown().at(0), GetText(1457));
  }
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).Status, 0);
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    EXPECT_EQ(OutBtnClick(2, false, false), TBoardOpResult::kDone);
  }
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).Status, 1);
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).EnteredBy.str(), "AB");
  EXPECT_EQ(Tail(LogLines("CD").at(0)), "   CD    " + GetText(1486) + " (" + GetText(1488) + " AB)");

  // The user is in: the entry form opens to sign out.
  char key = 0;
  int slot = 0;
  FormEntries.BoardEntryForm = [&](char k, int s) {
    key = k;
    slot = s;
  };
  EXPECT_EQ(OutBtnClick(1, false, false), TBoardOpResult::kDone);
  FormEntries.BoardEntryForm = nullptr;
  EXPECT_EQ(key, GetText(261)[0]);
  EXPECT_EQ(slot, 1);

  // Not signed in today: the morning sign-in, which clears the flag.
  ASSERT_TRUE(WriteBoardIndexEntry(loc_, 1, {0, 3}, "T"));
  EXPECT_EQ(OutBtnClick(1, true, false), TBoardOpResult::kDone);
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags, 1);

  // A slot of no employee asks nothing and changes nothing.
  {
    test::MessageBoxes boxes;
    EXPECT_EQ(OutBtnClick(20, false, false), TBoardOpResult::kNotFound);
    EXPECT_TRUE(boxes.Shown().empty());
  }

  // A slot past the end of the board is signed in as a cleared record with
  // its own initials, never with the record read before.
  MainConfig.EmployeeInitials[6] = "KL";
  EXPECT_EQ(ToggleBoardEntry(loc_, 7, false), TBoardOpResult::kDone);
  EXPECT_EQ(Read(TBoardKind::kInOut, 7).Initials.str(), "KL");
  EXPECT_EQ(Read(TBoardKind::kInOut, 6).Initials.str(), "");
}

TEST_F(InOutTest, OnlyTheMainUserSignsOthersInInTheMorning) {
  FreshInOutBoard();
  MainConfig.MorningSignInAsk = 1;
  MainConfig.MainUserInitials = "IJ";
  ASSERT_TRUE(WriteBoardIndexEntry(loc_, 2, {0, 3}, "T"));
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    EXPECT_EQ(MorningSignIn(2, "Carl Dunn", false), TBoardOpResult::kRefused);
    EXPECT_EQ(boxes.Shown().at(0), GetText(1451));
  }
  EXPECT_EQ(Entry(TBoardKind::kInOut, 2).Flags, 3);
  EXPECT_EQ(MorningSignIn(1, " Anna Berg ", false), TBoardOpResult::kDone);
  SignInAs("IJ");
  EXPECT_EQ(MorningSignIn(2, "Carl Dunn", false), TBoardOpResult::kDone);
  EXPECT_EQ(Entry(TBoardKind::kInOut, 2).Flags, 1);
  // "/SX": the user is listed as present with the sign-in text.
  EXPECT_EQ(MorningSignIn(5, "", true), TBoardOpResult::kDone);
  EXPECT_EQ(Read(TBoardKind::kInOut, 5).Status, 0);
  EXPECT_EQ(Read(TBoardKind::kInOut, 5).Text.str().rfind(GetText(2068) + "Calvenor", 0), 0u);
}

// "/SX" in an office without an in/out board yet: the whole board is made
// first (every employee in, with his slot's initials), then the user is
// marked present; the Out button then reads "Sign out" for him and opens
// the entry form to sign out, as for anyone who is in.
TEST_F(InOutTest, AStartMarkedPresentMakesTheWholeBoardAndCountsAsIn) {
  ASSERT_FALSE(fs::exists(loc_.Daf));
  ASSERT_EQ(MorningSignIn(1, "", true), TBoardOpResult::kDone);
  EXPECT_EQ(BoardRecordCount(loc_), 51);
  EXPECT_EQ(BoardIndexCount(loc_), 51);
  for (int j = 2; j <= 5; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(Read(TBoardKind::kInOut, j).Initials.view(), MainConfig.EmployeeInitials[size_t(j - 1)].view());
    EXPECT_EQ(Read(TBoardKind::kInOut, j).Status, 1);
  }
  const TBoardRecord own = Read(TBoardKind::kInOut, 1);
  EXPECT_TRUE(ShowsAutoSignIn(own)) << own.Text.str();
  EXPECT_EQ(UpdateOutButton(1).OutHint, GetText(1395));
  char key = 0;
  FormEntries.BoardEntryForm = [&](char k, int) { key = k; };
  EXPECT_EQ(OutBtnClick(1, false, false), TBoardOpResult::kDone);
  FormEntries.BoardEntryForm = nullptr;
  EXPECT_EQ(key, GetText(261)[0]);
  EXPECT_EQ(Read(TBoardKind::kInOut, 1).Text.str(), own.Text.str());  // not signed "in" over it

  // Signed out by the program as it closed: out, "Sign in" again.
  ASSERT_EQ(OutmarkOnExit(1), TBoardOpResult::kDone);
  EXPECT_FALSE(ShowsAutoSignIn(Read(TBoardKind::kInOut, 1)));
  EXPECT_EQ(UpdateOutButton(1).OutHint, GetText(1394));
}

TEST_F(InOutTest, ReadersHideOnlyForThemselvesAndOnlyTheSenderDeletes) {
  MainConfig.AutoArchive = 1;
  TBoardRecord toAll;
  toAll.Initials = "CD";
  toAll.Text = "Fire drill";
  toAll.Day = int16_t(State.Today);
  toAll.ReadStatus[5] = 1;
  TBoardRecord toThree = toAll;
  toThree.Text = "Budget";
  toThree.Recipients[0] = "AB";
  toThree.Recipients[2] = "EF";
  toThree.Recipients[3] = "GH";
  ASSERT_TRUE(WriteBoardRecord(msg_, 0, toAll, -1, "T"));
  ASSERT_TRUE(WriteBoardRecord(msg_, 1, toThree, -1, "T"));
  ASSERT_TRUE(WriteBoardText(0, 0, {"Friday at ten"}));

  ASSERT_EQ(ToggleBoardEntry(msg_, 0, false), TBoardOpResult::kDone);
  TBoardRecord r = Read(TBoardKind::kMessages, 0);
  EXPECT_EQ(r.ReadStatus[1], 2);
  EXPECT_EQ(r.ReadStatus[5], 1) << "another reader's mark stays";
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(fs::exists(BoardTextPath(0, 0)));
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    EXPECT_EQ(ToggleBoardEntry(msg_, 1, false), TBoardOpResult::kRefused);
    EXPECT_EQ(boxes.Shown().at(0), "CD" + GetText(1444));
  }
  EXPECT_EQ(Read(TBoardKind::kMessages, 1).ReadStatus[1], 0);
  EXPECT_EQ(ToggleBoardEntry(msg_, 9, false), TBoardOpResult::kNotFound);
  EXPECT_EQ(BoardRecordCount(msg_), 2) << "nothing written for a message that is not there";

  SignInAs("CD");
  ASSERT_EQ(ToggleBoardEntry(msg_, 0, false), TBoardOpResult::kDone);
  r = Read(TBoardKind::kMessages, 0);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.ReadStatus[1], 2) << "the reader's hide survives the delete";
  EXPECT_FALSE(fs::exists(BoardTextPath(0, 0)));
  EXPECT_EQ(Read(TBoardKind::kArchive, 0).Text.str(), "Fire drill");
}

TEST_F(InOutTest, WorkClockHoursAndCaption) {
  struct Case {
    int startDayOffset, start, endDayOffset, end;
    double hours;
  };
  const Case cases[] = {
      {0, 900, 0, 1730, 8.5}, {0, 2200, 1, 130, 3.5}, {0, 2200, 2, 130, 24.0}, {0, 1345, 0, 1400, 0.25}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(WorkClockHours(100 + c.startDayOffset, c.start, 100 + c.endDayOffset, c.end), c.hours)
        << c.start << " to " << c.end;
  EXPECT_EQ(WorkClockCaption(100, 3600, 100, 3600 + 2 * 3600 + 5 * 60 + 9), "02:05");
  EXPECT_EQ(WorkClockCaption(100, 79200, 101, 5400), "03:30");
  EXPECT_EQ(WorkClockCaption(100, 79200, 102, 5400), GetText(1700));
}

TEST_F(InOutTest, AWorkClockStoppedAfterItsLogWasRenumberedIsFoundAgain) {
  FreshInOutBoard();
  ASSERT_TRUE(WriteBoardIndexEntry(loc_, 1, {0, 3}, "T"));
  const std::string log = LogFilePath(Paths.DataDir.view(), 2005, 3);
  // Two earlier entries in the month's log.
  for (int i = 0; i < 2; ++i) {
    TEventRecord e;
    e.BeginDate = e.EndDate = int16_t(State.Today - 3);
    e.Description[0] = "earlier";
    int32_t n = 0;
    ASSERT_TRUE(AppendCalRecordFrom(log, e, "T", n).ok());
  }
  platform::SetTestClock({2005, 3, 10, 22, 0, 0, 0});
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    ASSERT_EQ(WorkClockBtnClick(), TBoardOpResult::kDone);
  }
  TBoardRecord r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.WorkClockDay, State.Today);
  EXPECT_EQ(r.WorkClockSeconds, 22 * 3600);
  EXPECT_EQ(r.WorkClockRecord, 3);
  EXPECT_EQ(Entry(TBoardKind::kInOut, 1).Flags, 3) << "the not-signed-in flag survives";
  EXPECT_TRUE(UpdateOutButton(1).ClockRunning);
  // The clock's entry is a whole record: a rebuild of the log keeps it.
  const TRebuildReport rebuilt = RebuildRecordFile(log, {int(TEventRecord::kSize), std::string(), "T", -1});
  EXPECT_EQ(rebuilt.Result, TRebuildResult::kWhole);
  EXPECT_EQ(rebuilt.Records, 4);

  // An omit removes record 1: the clock's entry is now record 2.
  std::string bytes = test::ReadFile(log);
  bytes.erase(TEventRecord::kSize, TEventRecord::kSize);
  test::WriteFile(log, bytes);

  platform::SetTestClock({2005, 3, 11, 1, 30, 0, 0});
  State.Today += 1;
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    ASSERT_EQ(WorkClockBtnClick(), TBoardOpResult::kDone);
  }
  TEventRecord e;
  ASSERT_TRUE(ReadRecordAt(log, 2, "T", e));
  EXPECT_EQ(e.Description[0].str(), GetText(1697));
  EXPECT_EQ(e.EndDate, State.Today);
  EXPECT_EQ(e.EndTime, 130);
  EXPECT_DOUBLE_EQ(double(e.Hours), 3.5);
  r = Read(TBoardKind::kInOut, 1);
  EXPECT_EQ(r.WorkClockDay, 0);
  EXPECT_EQ(r.WorkClockRecord, 0);
  EXPECT_FALSE(UpdateOutButton(1).ClockRunning);

  // A clock whose entry is gone altogether can still be stopped; the user
  // is told that no time was logged.
  r.WorkClockDay = State.Today;
  r.WorkClockSeconds = 3600;
  r.WorkClockRecord = 40;
  ASSERT_TRUE(WriteBoardRecord(loc_, 1, r, -1, "T"));
  std::vector<test::ShownBox> shown;
  test::CollectMessageBoxes(shown);
  EXPECT_EQ(WorkClockBtnClick(), TBoardOpResult::kDone);
  DialogHandler = nullptr;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text.rfind("*" + GetText(1697), 0), 0u);
  EXPECT_EQ(Read(TBoardKind::kInOut, 1).WorkClockDay, 0);
}

// A clock started and stopped on one day: the month's log holds its entry,
// byte for byte, as a cleared record with the clock's fields, and the user's
// in/out record is read back as it was before the start.
TEST_F(InOutTest, AWorkClockLeavesItsWholeEntryInTheLogAndTheBoardRecordAsBefore) {
  struct TypeName {
    ShortString<20> saved = Tables.EventTypeNames[etWorkClock - 1];
    ~TypeName() { Tables.EventTypeNames[etWorkClock - 1] = saved; }
  } typeName;
  Tables.EventTypeNames[etWorkClock - 1] = "Work clock";
  FreshInOutBoard();
  const std::string boardBefore = test::RecordBytes(Read(TBoardKind::kInOut, 1));
  const std::string log = LogFilePath(Paths.DataDir.view(), 2005, 3);

  platform::SetTestClock({2005, 3, 10, 8, 45, 0, 0});
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    ASSERT_EQ(WorkClockBtnClick(), TBoardOpResult::kDone);
  }
  const int32_t n = Read(TBoardKind::kInOut, 1).WorkClockRecord;
  ASSERT_GT(n, 0);
  auto entry = [&] { return test::ReadFile(log).substr(size_t(n) * TEventRecord::kSize, TEventRecord::kSize); };
  TEventRecord started;
  ClearEventRecord(started);
  started.BeginDate = started.EndDate = int16_t(State.Today);
  started.BeginTime = started.EndTime = 845;
  started.EventType = 'W';
  started.Employees[0] = "AB";
  started.Description[0] = GetText(1697);
  EXPECT_EQ(entry(), test::RecordBytes(started));

  platform::SetTestClock({2005, 3, 10, 17, 15, 0, 0});
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    ASSERT_EQ(WorkClockBtnClick(), TBoardOpResult::kDone);
  }
  TEventRecord stopped = started;
  stopped.EndTime = 1715;
  stopped.Hours = 8.5;
  EXPECT_EQ(entry(), test::RecordBytes(stopped));
  EXPECT_EQ(test::RecordBytes(Read(TBoardKind::kInOut, 1)), boardBefore);
}

TEST_F(InOutTest, TheWorkClockTakesLogBeforeTheBoardAndWritesNothingWhenBusy) {
  FreshInOutBoard();
  HeldElsewhere("LOCATELK");
  EXPECT_EQ(WorkClockBtnClick(), TBoardOpResult::kBusy);
  EXPECT_FALSE(fs::exists(LockFilePath("LOG"))) << "LOG is given back";
  EXPECT_EQ(Read(TBoardKind::kInOut, 1).WorkClockDay, 0);
  fs::remove(LockFilePath("LOCATELK"));
  HeldElsewhere("LOG");
  EXPECT_EQ(WorkClockBtnClick(), TBoardOpResult::kBusy);
  EXPECT_FALSE(fs::exists(LockFilePath("LOCATELK"))) << "the board lock is never taken before LOG";
}

TEST_F(InOutTest, AnAnnouncementEditIsKeptWhileItsLockIsBusyAndTellsTheOthersOnce) {
  EXPECT_EQ(GetAnnouncement(), (std::vector<std::string>{GetText(1716) + GetText(1717) + GetText(1718)}));
  std::vector<std::string> edit = {"Office closed on Friday", "Keys at the desk"};
  HeldElsewhere("SOMEMO");
  EXPECT_EQ(SaveAnnouncement(edit), TBoardOpResult::kBusy);
  EXPECT_EQ(edit.size(), 2u) << "the edit stays for the next try";
  EXPECT_FALSE(fs::exists(Paths.BoardMemoPath.str()));
  fs::remove(LockFilePath("SOMEMO"));

  ASSERT_TRUE(AddUserSignal("CD", State.Today, "MB"));
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    EXPECT_EQ(SaveAnnouncement(edit), TBoardOpResult::kDone);
  }
  EXPECT_EQ(test::ReadFile(Paths.BoardMemoPath.str()), "Office closed on Friday\r\nKeys at the desk\r\n");
  EXPECT_EQ(GetAnnouncement(), edit);
  for (const char* who : {"CD", "EF", "GH", "IJ"}) {
    TUserSignal signal;
    bool found = false;
    ASSERT_TRUE(ClaimUserSignal(who, signal, found));
    EXPECT_TRUE(found && signal.Has('B')) << who;
    if (std::string(who) == "CD") {
      EXPECT_EQ(signal.Letters, "MB") << "letters kept, B not twice";
    }
  }
  EXPECT_FALSE(fs::exists(UserSignalPath("AB"))) << "not the user himself";

  // The second button gives back the file's text.
  std::vector<std::string> other = {"scribble"};
  test::MessageBoxes boxes;
  boxes.Answer(2);
  EXPECT_EQ(SaveAnnouncement(other), TBoardOpResult::kCancelled);
  EXPECT_EQ(other, edit);
}

}  // namespace
}  // namespace calvenor
