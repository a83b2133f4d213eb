// The office board's lists: message placement and expiry, the in/out
// layouts, stale entries, files that are missing, broken or unreadable for a
// while, and the poll.
#include "office/boardlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/clvdlg.h"
#include "tests/office/boardtest.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// The tests write records straight to the board's files, build the lists with FillBoardLists for a
// given TBoardView and compare the two results, Upper and Lower. Building is not pure reading: it
// can expire messages, sign stale entries in or rebuild files, so several tests look at the files
// again afterwards. The user is AB, slot 1, unless a test signs someone else in.
class BoardListTest : public test::BoardTest {
 protected:
  // Recipients are left unset, which addresses the message to everybody. The time is hour times
  // 100 plus minutes, so 900 is 9:00 in the morning.
  TBoardRecord Msg(const char* from, const char* subject, int daysAgo, int time = 900) {
    TBoardRecord r;
    r.Initials = from;
    r.EnteredBy = from;
    r.Text = subject;
    r.Day = int16_t(State.Today - daysAgo);
    r.Time = int16_t(time);
    return r;
  }
  // Removes the padding of the column, so the tests compare which messages are listed and in what
  // order, not their layout.
  static std::vector<std::string> Subjects(const std::vector<TBoardLine>& lines) {
    std::vector<std::string> out;
    for (const TBoardLine& l : lines) out.push_back(TrimStr(l.Text));
    return out;
  }
};

// Covers one message for each way through the sorting: unread ones go to Upper, read ones and the
// user's own to Lower, and those hidden, deleted or meant for someone else to neither.
TEST_F(BoardListTest, MessagesGoToTheNewOrTheReadListByTheUsersMark) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  TBoardRecord toAll = Msg("CD", "To all", 1);
  TBoardRecord read = Msg("CD", "Read it", 2);
  // ReadStatus is indexed by slot, so 1 is AB's mark. The value 1 means read and 2 hidden.
  read.ReadStatus[1] = 1;
  TBoardRecord hidden = Msg("CD", "Hidden by me", 3);
  hidden.ReadStatus[1] = 2;
  TBoardRecord mine = Msg("AB", "My own", 4);
  mine.Recipients[0] = "nul";
  mine.Recipients[1] = "CD";
  TBoardRecord notForMe = Msg("CD", "For EF only", 0);
  notForMe.Recipients[0] = "nul";
  notForMe.Recipients[2] = "EF";
  TBoardRecord deleted = Msg("CD", "Deleted", 0);
  deleted.Status = 1;
  const TBoardRecord all[] = {toAll, read, hidden, mine, notForMe, deleted, Msg("EF", "Newer", 0, 1000)};
  // The position in the array becomes the record number, which the checks on RecNum rely on.
  for (int n = 0; n < 7; ++n) ASSERT_TRUE(WriteBoardRecord(msg, n, all[n], -1, "T"));

  TBoardView view;
  TBoardLists lists = FillBoardLists(view);
  EXPECT_EQ(Subjects(lists.Upper), (std::vector<std::string>{"To all", "Newer"})) << "oldest first";
  EXPECT_EQ(Subjects(lists.Lower), (std::vector<std::string>{"Read it", "My own"})) << "newest first";
  EXPECT_EQ(lists.Upper[0].RecNum, 0);
  EXPECT_FALSE(lists.Upper[0].Deleted);
  // The subject fills the first 53 places of the line and the next three hold the mark of a
  // deleted message: blanks here, " * " in the view of deleted messages.
  EXPECT_EQ(BoardLineText(lists.Upper[0]).substr(53, 3), "   ");
  // The date and the time stand apart, also when both fill their places.
  TBoardRecord late = Msg("CD", "Late", 0, 2337);
  late.Day = int16_t(DayNumberOfDate(2005, 12, 15));
  const TBoardLine lateLine = MessageLine(late, 4, 1, true);
  EXPECT_EQ(lateLine.RecNum, 4);
  EXPECT_EQ(BoardLineText(lateLine), PadStr("Late", 53) + "   12/15/05 11:37P CD         ");

  view.DeletedView = true;
  lists = FillBoardLists(view);
  ASSERT_EQ(Subjects(lists.Upper), (std::vector<std::string>{"Deleted"}));
  EXPECT_TRUE(lists.Upper[0].Deleted);
  EXPECT_EQ(BoardLineText(lists.Upper[0]).substr(53, 3), " * ");

  // The hidden message still shows for the sender.
  SignInAs("CD");
  view.DeletedView = false;
  view.SortOrder = 2;
  lists = FillBoardLists(view);
  // Order 2 sorts both lists by subject. CD wrote these four, so they are in his Lower list
  // whatever their recipients or AB's marks are; "My own" is AB's message to him and still unread.
  EXPECT_EQ(Subjects(lists.Lower), (std::vector<std::string>{"For EF only", "Hidden by me", "Read it", "To all"}));
  EXPECT_EQ(Subjects(lists.Upper), (std::vector<std::string>{"My own", "Newer"}));
}

TEST_F(BoardListTest, OldMessagesExpireIntoTheArchiveButNotInTheArchiveView) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  // The two messages stand on either side of the limit: at 21 days one expires, at 20 it stays.
  ASSERT_TRUE(WriteBoardRecord(msg, 0, Msg("CD", "Old", 21), -1, "T"));
  ASSERT_TRUE(WriteBoardRecord(msg, 1, Msg("CD", "Recent", 20), -1, "T"));
  ASSERT_TRUE(WriteBoardText(0, 0, {"old body"}));
  TBoardView view;
  view.AutoArchive = true;
  view.ArchiveView = true;
  EXPECT_TRUE(FillBoardLists(view).Upper.empty());
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).Status, 0) << "nothing expires in the archive view";

  view.ArchiveView = false;
  // Building the list is what expires the message: the record is marked deleted with its index
  // flag, a copy goes to the archive, and the body moves from kind 0 to kind 2.
  const TBoardLists lists = FillBoardLists(view);
  EXPECT_EQ(Subjects(lists.Upper), (std::vector<std::string>{"Recent"}));
  EXPECT_EQ(Read(TBoardKind::kMessages, 0).Status, 1);
  EXPECT_EQ(Entry(TBoardKind::kMessages, 0).Flags, 1);
  EXPECT_EQ(Read(TBoardKind::kArchive, 0).Text.str(), "Old");
  EXPECT_FALSE(fs::exists(BoardTextPath(0, 0)));
  EXPECT_TRUE(fs::exists(BoardTextPath(0, 2)));
  view.ArchiveView = true;
  EXPECT_EQ(Subjects(FillBoardLists(view).Upper), (std::vector<std::string>{"Old"}));
}

TEST_F(BoardListTest, InOutLinesInTheirThreeLayouts) {
  TBoardRecord r;
  r.Initials = "CD";
  r.Text = "Bank";
  r.Day = int16_t(State.Today);
  r.Time = 1300;
  r.ReturnDay = int16_t(State.Today + 1);
  r.ReturnTime = 1500;
  // The date's text is taken from the function itself, so the cases below check where it stands in
  // the line and not how it is written. The assertion after it keeps them from passing with an
  // empty date.
  const std::string retDate = InOutLine(r, 2, 0, "Carl Dunn", {}, State.Today).ReturnDate;
  ASSERT_FALSE(retDate.empty());
  const std::string retTime = PadStr(FormatTime(1500, true, true, false), -6);
  struct Case {
    const char* what;
    bool compact, returnTimes;
    uint8_t flags;
    std::string expected;
  };
  const std::string name23 = PadStr("Carl Dunn", 23);
  // The normal and the return-times layout both fill 83 places: 23 + 36 + 1 + 6 + 8 + 9, and 17 +
  // 23 + 36 + 7. Compact is one running text padded to 93. Flag 2, not signed in, puts text 1445
  // in place of the destination.
  const Case cases[] = {
      {"normal", false, false, 0,
       name23 + PadStr("Bank", 36) + " " + retTime + PadStr(retDate, -8) + std::string(9, ' ')},
      {"not signed in", false, false, 2,
       name23 + PadStr(GetText(1445), 36) + " " + retTime + PadStr(retDate, -8) + std::string(9, ' ')},
      {"return times", false, true, 0,
       PadStr(retTime + PadStr(retDate, -8) + "   ", 17) + name23 + PadStr("Bank", 36) + "       "},
      {"compact", true, false, 0,
       PadStr("Carl Dunn: Bank  " + retTime + PadStr(retDate, -8), 93)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBoardView view;
    view.InOut = true;
    view.Compact = c.compact;
    view.ReturnTimes = c.returnTimes;
    const TBoardLine line = InOutLine(r, 2, c.flags, "Carl Dunn", view, State.Today);
    EXPECT_EQ(BoardLineText(line), c.expected);
    // The sort key is the name at a fixed width of ten, with the nine letters here padded by one
    // blank.
    EXPECT_EQ(line.SortKey, PadStr("Carl Dunn", 10));
    EXPECT_EQ(line.Name, "Carl Dunn");
    EXPECT_EQ(line.RecNum, 2);
    EXPECT_EQ(line.NotSignedIn, c.flags == 2);
  }
  // Back today, or on 32765: no return date.
  r.ReturnDay = int16_t(State.Today);
  EXPECT_EQ(InOutLine(r, 2, 0, "Carl Dunn", {}, State.Today).ReturnDate, "");
  // The date column starts at 66: 23 for the name, 36 for the place, one blank and six for the
  // time. It stays blank but keeps its width, so what follows does not shift.
  EXPECT_EQ(BoardLineText(InOutLine(r, 2, 0, "Carl Dunn", {}, State.Today)).substr(23 + 36 + 7, 8), std::string(8, ' '));
  TBoardView outTime;
  outTime.ShowOutTime = true;
  EXPECT_EQ(InOutLine(r, 2, 0, "Carl Dunn", outTime, State.Today).Text,
            "(" + FormatTime(1300, true, true, false) + ") Bank");
}


// The lists of the message board in each order and of the in/out board in
// each layout, line by line as painted, against tests/office/boardlist.golden
// (CALVENOR_WRITE_GOLDEN=1 writes it afresh, only after a change meant to
// alter the board).
TEST_F(BoardListTest, TheListsOfEachViewAsTheGoldenFileHoldsThem) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  TBoardRecord read = Msg("CD", "Read it", 2, 1415);
  read.ReadStatus[1] = 1;
  TBoardRecord mine = Msg("AB", "My own, to CD", 4, 800);
  mine.Recipients[0] = "nul";
  mine.Recipients[1] = "CD";
  TBoardRecord deleted = Msg("EF", "Deleted one", 1, 1000);
  deleted.Status = 1;
  // Besides read, own and deleted messages, one subject is longer than its column, so the golden
  // file also holds how such a line is cut.
  const TBoardRecord messages[] = {Msg("CD", "To all", 1, 930), read, mine, deleted,
                                   Msg("GH", "Zebra crossing closed", 0, 1130), Msg("EF", "Accounts due", 3, 1700),
                                   Msg("CD", "A subject long enough to fill the subject column and more", 0, 1200)};
  for (int n = 0; n < 7; ++n) ASSERT_TRUE(WriteBoardRecord(msg, n, messages[n], -1, "T"));

  FreshInOutBoard();
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  TBoardRecord bank;
  bank.Initials = "CD";
  bank.Text = "Bank";
  bank.Day = int16_t(State.Today);
  bank.Time = 1300;
  bank.ReturnDay = int16_t(State.Today + 1);
  bank.ReturnTime = 1500;
  ASSERT_TRUE(WriteBoardRecord(loc, 2, bank, 0, "T"));
  TBoardRecord lunch;
  lunch.Initials = "EF";
  lunch.Text = "Lunch";
  lunch.Day = int16_t(State.Today);
  lunch.Time = 1200;
  lunch.ReturnDay = int16_t(State.Today);
  lunch.ReturnTime = 1330;
  ASSERT_TRUE(WriteBoardRecord(loc, 3, lunch, 0, "T"));

  struct Case {
    const char* name;
    TBoardView view;
  };
  auto inOut = [](bool compact, bool returnTimes, bool outTime) {
    TBoardView v;
    v.InOut = true;
    // A poll's build leaves stale entries alone, so drawing one view cannot change the records for
    // the next.
    v.PollReload = true;
    v.Compact = compact;
    v.ReturnTimes = returnTimes;
    v.ShowOutTime = outTime;
    return v;
  };
  auto messagesBy = [](int order) {
    TBoardView v;
    v.SortOrder = order;
    return v;
  };
  const Case cases[] = {
      {"messages by date", messagesBy(1)},      {"messages by subject", messagesBy(2)},
      {"messages by sender", messagesBy(3)},    {"in/out", inOut(false, false, false)},
      {"in/out, return times", inOut(false, true, false)}, {"in/out, compact", inOut(true, false, false)},
      {"in/out, out times", inOut(false, false, true)},
  };
  std::string out;
  for (const Case& c : cases) {
    out += "== " + std::string(c.name) + "\n";
    const TBoardLists lists = FillBoardLists(c.view);
    for (const auto& [part, lines] : {std::pair{"upper", &lists.Upper}, std::pair{"lower", &lists.Lower}}) {
      // Each line gives its list, record number, sort key, text as painted and colour, so a change
      // in order or colour shows up as well as one in layout.
      for (const TBoardLine& l : *lines) {
        out += std::string(part) + " " + std::to_string(l.RecNum) + " [" + test::Escaped(l.SortKey) + "] [" +
               test::Escaped(BoardLineText(l)) + "] " + std::to_string(l.Color) + "\n";
      }
    }
  }
  const auto golden = test::SourceDir() / "tests" / "office" / "boardlist.golden";
  // A run that writes the golden file has compared nothing, so it is reported as skipped and not
  // as passed.
  if (test::WriteGoldenIfAsked(golden, out)) GTEST_SKIP() << "written " << golden.string();
  EXPECT_TRUE(test::MatchesGolden(golden, out));
}

// The colour of employees who are out goes to lines that show something in
// their return column.
TEST_F(BoardListTest, InOutLinesShowingAReturnTakeTheOutColour) {
  TBoardRecord r;
  r.Initials = "CD";
  r.Text = "Bank";
  struct Case {
    const char* what;
    bool compact, returnTimes;
    uint8_t flags;
    int returnTime;
    bool shows;
  };
  // No return day is set, so the time and the flags alone decide. An employee who is not signed in
  // counts in the return-times layout even with time 0, and a compact line without a time shows
  // nothing whatever ReturnTimes says.
  const Case cases[] = {
      {"returning", false, false, 0, 1500, true},
      {"no return time", false, false, 0, 0, false},
      {"return times, returning", false, true, 0, 1500, true},
      {"return times, no return time", false, true, 0, 0, false},
      {"return times, not signed in", false, true, 2, 0, true},
      {"compact, returning", true, false, 0, 1500, true},
      {"compact, no return time", true, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBoardView view;
    view.InOut = true;
    view.Compact = c.compact;
    view.ReturnTimes = c.returnTimes;
    r.ReturnTime = int16_t(c.returnTime);
    EXPECT_EQ(BoardLineShowsReturn(InOutLine(r, 2, c.flags, "Carl Dunn", view, State.Today)), c.shows);
  }
}

// Slot 2 was due back yesterday and is stale. Slots 3 and 4 are copies that differ in the return
// day, 0 and 32765, which must never count as past. Slot 5 holds initials that do not belong to
// it.
TEST_F(BoardListTest, StaleEntriesAreSignedBackInKeepingTheirWorkClock) {
  FreshInOutBoard();
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  TBoardRecord out;
  out.Initials = "CD";
  out.Text = "Away since Monday";
  out.ReturnDay = int16_t(State.Today - 1);
  out.WorkClockDay = State.Today - 2;
  out.WorkClockSeconds = 3600;
  out.WorkClockRecord = 7;
  ASSERT_TRUE(WriteBoardRecord(loc, 2, out, -1, "T"));
  TBoardRecord noReturn = out;
  noReturn.Initials = "EF";
  noReturn.ReturnDay = 0;
  ASSERT_TRUE(WriteBoardRecord(loc, 3, noReturn, -1, "T"));
  TBoardRecord farAway = noReturn;
  farAway.Initials = "GH";
  farAway.ReturnDay = 32765;
  ASSERT_TRUE(WriteBoardRecord(loc, 4, farAway, -1, "T"));
  TBoardRecord gone = noReturn;
  gone.Initials = "XX";  // no longer configured
  ASSERT_TRUE(WriteBoardRecord(loc, 5, gone, -1, "T"));
  ASSERT_TRUE(WriteBoardText(2, 1, {"note"}));

  TBoardView view;
  view.InOut = true;
  view.PollReload = true;
  FillBoardLists(view);
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).Status, 0) << "a poll's build leaves stale entries";

  view.PollReload = false;
  const TBoardLists lists = FillBoardLists(view);
  // Signing in empties the entry: the text, the index's day and the note go. The work clock fields
  // have to survive, or the time already counted would be lost.
  const TBoardRecord reset = Read(TBoardKind::kInOut, 2);
  EXPECT_EQ(reset.Status, 1);
  EXPECT_EQ(reset.Text.str(), "");
  EXPECT_EQ(reset.WorkClockRecord, 7);
  EXPECT_EQ(reset.WorkClockSeconds, 3600);
  EXPECT_EQ(Entry(TBoardKind::kInOut, 2).Day, 0);
  EXPECT_FALSE(fs::exists(BoardTextPath(2, 1)));
  EXPECT_EQ(Read(TBoardKind::kInOut, 3).Status, 0) << "no return day: never stale";
  EXPECT_EQ(Read(TBoardKind::kInOut, 4).Status, 0) << "32765: never stale";
  // The slot belongs to IJ, so the build replaces the foreign initials.
  EXPECT_EQ(Read(TBoardKind::kInOut, 5).Initials.str(), "IJ") << "the slot's current initials";
  ASSERT_EQ(lists.Upper.size(), 5u);
  EXPECT_EQ(lists.Upper[1].RecNum, 2);

  view.ShowAll = false;
  // Slots 3 and 4 are still out, while 2 and 5 have been signed in by the build before.
  EXPECT_EQ(FillBoardLists(view).Upper.size(), 2u) << "only those who are out";
  view.OwnOnly = true;
  view.ShowAll = true;
  EXPECT_EQ(FillBoardLists(view).Upper.size(), 1u);
}

TEST_F(BoardListTest, OnlyMissingOrBrokenInOutFilesAreRebuilt) {
  TBoardView view;
  view.InOut = true;
  // Missing: made anew, everybody in with each slot's initials.
  TBoardLists lists = FillBoardLists(view);
  EXPECT_EQ(lists.Status, TBoardListStatus::kRebuilt);
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  EXPECT_EQ(BoardRecordCount(loc), 51);
  // Both files are made together and must have equal counts, as an index entry and a record with
  // the same number belong to each other.
  EXPECT_EQ(BoardIndexCount(loc), 51);
  EXPECT_EQ(Read(TBoardKind::kInOut, 3).Initials.str(), "EF");
  EXPECT_EQ(Read(TBoardKind::kInOut, 3).Status, 1);
  // Everybody of the office is listed, and only they: the slots of no
  // employee give no blank lines.
  ASSERT_EQ(lists.Upper.size(), 5u);
  EXPECT_EQ(lists.Upper[0].Name, "Anna Berg");
  EXPECT_EQ(lists.Upper[2].Name, "Eva Fox");
  EXPECT_EQ(lists.Upper[2].RecNum, 3);

  // Broken (not whole records): made anew as well.
  TBoardRecord out;
  out.Initials = "CD";
  out.Text = "Customer visit";
  ASSERT_TRUE(WriteBoardRecord(loc, 2, out, -1, "T"));
  // One extra byte is enough: the index's size is no longer a whole number of entries.
  test::WriteFile(loc.Dai, test::ReadFile(loc.Dai) + "x");
  EXPECT_EQ(FillBoardLists(view).Status, TBoardListStatus::kRebuilt);
  // The rebuild signs everybody in, so CD's visit is lost. That is why it has to be kept to files
  // that are missing or broken, as opposed to those that merely cannot be read, which the next
  // test covers.
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).Status, 1);

}

TEST_F(BoardListTest, AnInOutBoardThatCannotBeReadForAWhileIsNeverWipedAndTellsOnce) {
  TBoardView view;
  view.InOut = true;
  FreshInOutBoard();
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  TBoardRecord out;
  out.Initials = "CD";
  out.Text = "Customer visit";
  out.WorkClockDay = State.Today;
  ASSERT_TRUE(WriteBoardRecord(loc, 2, out, -1, "T"));
  // Both files are kept as they were, to prove byte by byte that an unreadable index led to no
  // write.
  const std::string before = test::ReadFile(loc.Daf);
  const std::string beforeIndex = test::ReadFile(loc.Dai);
  // The system will not tell about the index for now (a loop it cannot
  // follow stands in for a share that is gone for a moment).
  fs::rename(loc.Dai, loc.Dai + ".kept");
  // The relative target is resolved in the link's own directory, so the link leads to itself.
  // Asking about it fails with an error other than "not found", and this is what separates
  // unavailable from missing.
  fs::create_symlink("LOCATE.DAI", loc.Dai);
  std::vector<test::ShownBox> shown;
  test::CollectMessageBoxes(shown);
  platform::AdvanceTestClock(120000);
  EXPECT_EQ(FillBoardLists(view).Status, TBoardListStatus::kUnavailable);
  EXPECT_EQ(FillBoardLists(view).Status, TBoardListStatus::kUnavailable);
  // Ends the collecting, so `shown` holds just the boxes of the two builds above.
  DialogHandler = nullptr;
  EXPECT_EQ(shown.size(), 1u) << "told once, not on every tick";
  EXPECT_EQ(test::ReadFile(loc.Daf), before) << "nobody was signed in";
  // Back again: the board is as it was, the running work clock with it.
  fs::remove(loc.Dai);
  fs::rename(loc.Dai + ".kept", loc.Dai);
  EXPECT_EQ(test::ReadFile(loc.Dai), beforeIndex);
  const TBoardLists lists = FillBoardLists(view);
  EXPECT_EQ(lists.Status, TBoardListStatus::kOk);
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).Text.str(), "Customer visit");
  EXPECT_EQ(Read(TBoardKind::kInOut, 2).WorkClockDay, State.Today);
}

TEST_F(BoardListTest, ThePollReloadsOnlyOnOthersChangesAndStaggersStations) {
  FreshInOutBoard();
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  // Just written, the files' times do not tell a rewrite in the same second:
  // the poll reloads while they are that young.
  EXPECT_TRUE(BoardPollDue(CurrentBoardFileAges(loc), CurrentBoardFileAges(loc), 0, 3, false));
  test::AgeFiles(data_.path(), 10);
  const TBoardFileAges seen = CurrentBoardFileAges(loc);
  EXPECT_FALSE(BoardPollDue(seen, CurrentBoardFileAges(loc), 0, 3, false));
  TBoardRecord out;
  out.Initials = "CD";
  out.Text = "Lunch";
  ASSERT_TRUE(WriteBoardRecord(loc, 7, out, -1, "T"));  // the files grow
  const TBoardFileAges now = CurrentBoardFileAges(loc);
  // Without staggering a change is due at once. With it, station 3 waits three seconds from the
  // write, so stations do not all read the files together: at 2000 ms it is not yet due, at 3000
  // ms it is.
  EXPECT_TRUE(BoardPollDue(seen, now, now.Daf.MtimeMs, 3, false));
  EXPECT_FALSE(BoardPollDue(seen, now, now.Daf.MtimeMs + 2000, 3, true)) << "station 3 waits 3 seconds";
  // The wait counts from the later of the two write times, as data and index may not carry the
  // same one.
  EXPECT_TRUE(BoardPollDue(seen, now, std::max(now.Daf.MtimeMs, now.Dai.MtimeMs) + 3000, 3, true));

  // The configuration editor's reload flag is taken once.
  test::WriteFile(data_.path() / "EMPAB", "");
  EXPECT_TRUE(TakeBoardReloadFlag("BBTimer"));
  EXPECT_FALSE(fs::exists(data_.path() / "EMPAB"));
  EXPECT_FALSE(TakeBoardReloadFlag("BBTimer"));
}

}  // namespace
}  // namespace calvenor
