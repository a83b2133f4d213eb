// The first start of a day: the office-wide part on the first station of the
// day (copies, backup, sign-out), the personal part of every user (last days
// used, carry-forward, time slips), and what a second start does not do.

#include "events/firstday.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <sstream>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/board.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/dragdl.h"
#include "events/plans.h"
#include "events/recur.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

std::string ReadText(const std::string& path) {
  std::string text;
  // To the callers a missing file and an empty one look the same: Board() then has no entries, and
  // StoredMainConfig() reports a wrong size.
  if (!platform::ReadWholeFile(path, text).ok()) text.clear();  // a missing file reads as nothing
  return text;
}

// Each test stands on an office as it was left yesterday and lets stations start in it one after
// another. AddEvent fills the schedule, StartStation brings the memory to the state of a starting
// program, and EarlyMorningStuff does the day's work. Sched, Board, StoredMainConfig and
// PersonalLastDay then read the outcome back from the files, so a value changed only in memory is
// noticed.
class FirstDayTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    today = State.Today;
    copies = 0;
    // The hook counts the copies of the backup and can run a test's own action in the middle of
    // it. It captures the fixture, so TearDown has to replace it before the fixture is gone.
    BackupCopyFile = [this](std::string_view from, std::string_view to) {
      ++copies;
      if (duringBackup) {
        // The action is taken out and the member cleared before it runs, so it happens at the
        // first copy only, though the hook is called for each file. The explicit nullptr is needed
        // because a moved-from std::function has no defined content; a test also checks it to see
        // that the action ran.
        auto once = std::move(duringBackup);
        duringBackup = nullptr;
        once();
      }
      return platform::CopyFileAtomic(from, to);
    };
    // The office as it was left yesterday: AB and CD have worked, the
    // in/out board knows all four people.
    MainConfig.MainUserInitials = "AB";
    MainConfig.DragDeadlines = 1;
    MainConfig.DragReminders = 1;
    MainConfig.DragPlanDeadlines = 0;
    MainConfig.CarryForwardAll = 0;
    MainConfig.CarryForwardNoAsk = 0;
    MainConfig.ConfirmDragging = 0;
    // Yesterday as the last day used is what makes the next start the first of the day, here for
    // the office and below for AB and CD.
    MainConfig.LastDayUsed = int16_t(today - 1);
    ASSERT_TRUE(WriteMainConfig("T"));
    for (const char* who : {"AB", "CD"}) WritePersonal(who, today - 1);
    // Entry 0 keeps its default because it belongs to nobody. Entries 1 to 4 are signed in as of
    // yesterday, which gives the count of 4 in the sign-out checks.
    std::vector<TBoardIndexRecord> board(5);
    for (size_t n = 1; n < board.size(); ++n) board[n] = {int16_t(today - 1), kBoardFlagIn};
    WriteBoard(board);
    MidnightRollover = false;
    // A window of 14 reaches back 13 days: an item 13 days old is still carried, one 14 days old
    // is not.
    CarryForwardWindow = 14;
  }
  void TearDown() override {
    // The tests put functions in here that refer to their own local variables, so the services are
    // emptied before another test can call them.
    StartupServices = TStartupServices{};
    BackupCopyFile = [](std::string_view from, std::string_view to) { return platform::CopyFileAtomic(from, to); };
    MidnightRollover = false;
    OfficeTest::TearDown();
  }

  void WritePersonal(const std::string& who, int lastDay) {
    // SetUserPaths turns the global paths towards `who`, so they are kept and put back.
    // PersonalConfig is not put back: it holds the new record afterwards, until StartStation reads
    // the one of its user.
    const TPathTable keep = Paths;
    EXPECT_TRUE(SetUserPaths(who));
    PersonalConfig = TPersonalConfig{};
    PersonalConfig.LastDayUsed = int16_t(lastDay);
    WritePersonalConfig();
    Paths = keep;
  }
  int16_t PersonalLastDay(const std::string& who) {
    // Both globals are restored, so a test can look at any user's stored day between two starts
    // without disturbing the station it is playing.
    const TPathTable keepPaths = Paths;
    const TPersonalConfig keep = PersonalConfig;
    EXPECT_TRUE(SetUserPaths(who));
    ReadPersonalConfig();
    const int16_t day = PersonalConfig.LastDayUsed;
    PersonalConfig = keep;
    Paths = keepPaths;
    return day;
  }
  TMainConfig StoredMainConfig() {
    std::string bytes = ReadText(Path("CFGMAIN.DAF"));
    EXPECT_EQ(bytes.size(), TMainConfig::kSize);
    // A wrong size is reported above but does not stop the function. Bringing the text to the
    // record's size keeps the decoding inside the buffer in that case.
    bytes.resize(TMainConfig::kSize);
    return DecodeRecord<TMainConfig>(reinterpret_cast<const uint8_t*>(bytes.data()));
  }

  void WriteBoard(const std::vector<TBoardIndexRecord>& entries) {
    std::string bytes;
    for (const TBoardIndexRecord& e : entries) {
      const auto b = EncodeRecord(e);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    ASSERT_TRUE(platform::ReplaceFile(Path("LOCATE.DAI"), bytes).ok());
  }
  std::vector<TBoardIndexRecord> Board() {
    const std::string bytes = ReadText(Path("LOCATE.DAI"));
    std::vector<TBoardIndexRecord> out;
    // An entry takes three bytes, so five entries make 15. The condition leaves out an incomplete
    // entry at the end of the file.
    for (size_t at = 0; at + 3 <= bytes.size(); at += 3)
      out.push_back(DecodeRecord<TBoardIndexRecord>(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return out;
  }

  // What the start-up has done when it comes to the first start of a day: a
  // station of `who` with both records read and the recurring events known.
  void StartStation(const std::string& who) {
    // Plays a fresh program start for `who`. The main record is read from the file again, so a
    // test that changes MainConfig writes it out before calling this. The personal record is
    // blanked first so that nothing of the previous user remains. The recurring events are
    // collected last, which means that a series has to be in the schedule before the station
    // starts.
    const TMainConfig shared = MainConfig;
    test::SignInToOffice(dir.str(), who);
    State.Today = today;
    MainConfig = shared;
    ASSERT_TRUE(ReadMainConfig("T"));
    PersonalConfig = TPersonalConfig{};
    ReadPersonalConfig();
    ASSERT_TRUE(BuildRecurTable().ok());
  }
  void GoToDay(int day) {
    // The fixture's day, State.Today and the test clock move together, so that a date taken from
    // any of them is the same. A station must be started afterwards to see the new day.
    today = day;
    State.Today = day;
    platform::SetTestClock({YearOf(day), MonthOf(day), DayOf(day), 8, 30, 0, 0});
  }

  // A one-time item of the schedule; its record number.
  int32_t AddEvent(TEventRecord rec) {
    // AppendCalRecord gets no record of its own; the item travels in the shared Records.EventRec,
    // whose former content is lost.
    Records.EventRec = rec;
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecord(Paths.SchedPath.view(), "T", n).ok());
    return n;
  }
  TEventRecord Unfinished(int day, const std::string& tag, const std::string& person) {
    // An empty `person` gives an item without employees, which counts as everybody's. The item has
    // two description lines, so a carry-forward note lands on the third, Description[2].
    TEventRecord rec = test::OfficeScheduleItem(day, tag, person.empty() ? std::vector<std::string>{}
                                                                        : std::vector<std::string>{person});
    rec.DragForward = 1;
    rec.Description[1] = "Call back first";
    return rec;
  }
  TEventRecord Sched(int32_t n) { return Record(Paths.SchedPath.str(), n); }
  TCalIndexRecord IndexBlock() {
    // The index record is shared too, so it is kept and put back. Only block 0 is read, which
    // holds the few items these tests add.
    const TCalIndexRecord keep = Records.CalIndexRec;
    EXPECT_TRUE(ReadCalIndex(CalCompanionPath(Paths.SchedPath.view(), "DAI"), 0, "T").ok());
    const TCalIndexRecord block = Records.CalIndexRec;
    Records.CalIndexRec = keep;
    return block;
  }
  // Counts the lines holding the fixed part of the carry-forward note, whatever date follows it.
  // Tests use it to show that an item carried twice still has one note.
  int NoteLines(const TEventRecord& rec) {
    int n = 0;
    for (const auto& line : rec.Description)
      if (line.view().find(GetText(237)) != std::string_view::npos) ++n;
    return n;
  }

  int today = 0;
  int copies = 0;
  std::function<void()> duringBackup;
};

// ---------------------------------------------------------------------------
// The date of the last carry-forward for all users

TEST_F(FirstDayTest, CarryForwardDateIsWrittenInOneFormAndReadInEveryForm) {
  const std::string file = Path("1USRDATE.DAF");
  // Missing: created holding yesterday.
  EXPECT_EQ(CarryForwardDate('R', Paths.DataDir.view(), today), today - 1);
  EXPECT_EQ(ReadText(file), "2005-03-09");
  EXPECT_EQ(CarryForwardDate('W', Paths.DataDir.view(), today), today);
  EXPECT_EQ(ReadText(file), "2005-03-10");

  // Files left by earlier versions hold a date in their writer's style.
  struct Case {
    // Today is 10 March 2005, so the 8th in any of the styles is today - 2. An empty file, plain
    // garbage and the impossible 30 February give yesterday, the same answer as a missing file.
    // Text after a valid date is ignored.
    const char* text;
    int day;
  };
  const Case cases[] = {
      {"2005-03-08", today - 2},   {"8 Mar 05", today - 2},     {"08Mar2005", today - 2},
      {"3/8/05", today - 2},       {"", today - 1},             {"garbage", today - 1},
      {"2005-02-30", today - 1},   {"2005-03-08 and more", today - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(platform::ReplaceFile(file, c.text).ok());
    EXPECT_EQ(CarryForwardDate('R', Paths.DataDir.view(), today), c.day);
  }
  // The file does not follow the writing user's date style.
  PersonalConfig.EuroTimes = 1;
  PersonalConfig.DateStyleDots = 1;
  CarryForwardDate('W', Paths.DataDir.view(), today);
  EXPECT_EQ(ReadText(file), "2005-03-10");
  EXPECT_EQ(CarryForwardDate('R', Paths.DataDir.view(), today), today);
}

// ---------------------------------------------------------------------------
// The office-wide part

TEST_F(FirstDayTest, FirstStationOfTheDayBacksUpSignsOutAndStoresTheDay) {
  const int32_t mine = AddEvent(Unfinished(today - 2, "Report", "AB"));
  StartStation("AB");
  // As the start-up calls it.
  InstallFirstStartOfDay();
  StartupServices.EarlyMorningStuff();

  EXPECT_TRUE(FirstStartReport.OfficeFirstStart);
  EXPECT_TRUE(FirstStartReport.BackupRan);
  EXPECT_GT(copies, 0);
  for (const char* name : {"BACKUP/CFGMAIN.BA1", "BACKUP/SCHED.BA1", "BACKUP/PROJ.BA1", "CFGMAIN.BAK"})
    EXPECT_TRUE(fs::exists(Path(name))) << name;
  EXPECT_EQ(StoredMainConfig().LastDayUsed, today);
  EXPECT_EQ(PersonalLastDay("AB"), today);
  EXPECT_EQ(MainConfig.LastDayUsed, today);
  EXPECT_EQ(PersonalConfig.LastDayUsed, today);

  // Everybody is marked not signed in today; record 0 is no entry.
  const std::vector<TBoardIndexRecord> board = Board();
  ASSERT_EQ(board.size(), 5u);
  EXPECT_EQ(board[0].Flags, 0);
  // Signing out adds a flag and leaves kBoardFlagIn set, so kBoardFlagIn alone does not tell
  // whether someone has signed in today.
  for (size_t n = 1; n < board.size(); ++n) EXPECT_EQ(board[n].Flags, kBoardFlagIn | kBoardFlagNotSignedIn);
  EXPECT_EQ(FirstStartReport.SignedOut, 4);

  EXPECT_TRUE(FirstStartReport.CarryForwardRan);
  EXPECT_EQ(Sched(mine).BeginDate, today);
  EXPECT_TRUE(LockFiles().empty());
}

// The day's backup meets a full disk: the user is told which file failed
// and why (the start-up notice too), neither last day used is stored (nor
// kept in memory for a later write of either record), and the next start,
// once there is room, is again the day's first and makes the backup.
TEST_F(FirstDayTest, AFailedBackupIsToldAndMadeAtTheNextStart) {
  StartStation("AB");
  // The hook captures this flag by reference, so clearing it later frees the disk without
  // installing another hook.
  bool noSpace = true;
  BackupCopyFile = [&](std::string_view from, std::string_view to) {
    ++copies;
    // Only the schedule fails to copy. The configuration could be copied, yet its BA1 file must be
    // missing too, because a run counts as a whole or not at all.
    if (noSpace && from.find("SCHED.DAF") != std::string_view::npos) return platform::IoStatus::FromErrno(ENOSPC);
    return platform::CopyFileAtomic(from, to);
  };
  std::vector<std::string> notices;
  StartupServices.RefreshSplash = [&](const std::string& notice) { notices.push_back(notice); };
  EarlyMorningStuff();

  const std::string failed = GetText(3091) + "SCHED.DAF - " + GetText(3081);
  EXPECT_EQ(FirstStartReport.Backup, BackupRun::kIncomplete);
  EXPECT_FALSE(FirstStartReport.DayDone);
  EXPECT_EQ(notices, std::vector<std::string>{failed});
  EXPECT_TRUE(Shown(GetText(1726) + platform::IoStatus::FromErrno(ENOSPC).Describe() + ": \"" + Path("SCHED.DAF")));
  EXPECT_EQ(dialogs.back(), failed + GetText(3092));
  EXPECT_FALSE(fs::exists(Path("BACKUP/CFGMAIN.BA1"))) << "a failed run is not marked done";
  EXPECT_FALSE(fs::exists(Path("BACKUP/SCHED.BA1")));
  EXPECT_EQ(StoredMainConfig().LastDayUsed, today - 1);
  EXPECT_EQ(PersonalLastDay("AB"), today - 1);
  EXPECT_EQ(MainConfig.LastDayUsed, today - 1);
  EXPECT_EQ(PersonalConfig.LastDayUsed, today - 1);
  // If the failed run had left today in memory, this write would store it and the next start would
  // no longer be the user's first of the day.
  WritePersonalConfig();  // as the main window does when it closes
  EXPECT_EQ(PersonalLastDay("AB"), today - 1);

  // Space is freed; the next start makes the day's backup.
  noSpace = false;
  dialogs.clear();
  notices.clear();
  StartStation("AB");
  EarlyMorningStuff();
  EXPECT_TRUE(FirstStartReport.OfficeFirstStart);
  EXPECT_EQ(FirstStartReport.Backup, BackupRun::kMade);
  EXPECT_TRUE(FirstStartReport.DayDone);
  EXPECT_EQ(notices, std::vector<std::string>{GetText(1802)});
  // The message part runs only when the expectation fails, that is when there is an entry for
  // front() to return.
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  for (const char* name : {"BACKUP/CFGMAIN.BA1", "BACKUP/SCHED.BA1"}) EXPECT_TRUE(fs::exists(Path(name))) << name;
  EXPECT_EQ(StoredMainConfig().LastDayUsed, today);
  EXPECT_EQ(PersonalLastDay("AB"), today);
}

// The office's day that cannot be stored leaves the user's day unstored too:
// the next start is again the day's first.
TEST_F(FirstDayTest, AnOfficeDayThatCannotBeStoredLeavesTheUsersDay) {
  StartStation("AB");
  // Without the backup, the storing of the configuration is the step the fault below is meant for.
  Switches.DailyBackup = false;
  // A nonzero result makes the operation fail with that error, 0 lets it through. The new record
  // takes its place by a rename, so when that fails the old file is still whole and still says
  // yesterday.
  platform::SetFileFaultHook([](platform::FileOp op, std::string_view path) {
    return op == platform::FileOp::kRename && path.find("CFGMAIN.DAF") != std::string_view::npos ? ENOSPC : 0;
  });
  EarlyMorningStuff();
  platform::SetFileFaultHook(nullptr);
  Switches.DailyBackup = true;
  EXPECT_FALSE(FirstStartReport.DayDone);
  EXPECT_TRUE(Shown(GetText(3081)));
  EXPECT_EQ(StoredMainConfig().LastDayUsed, today - 1);
  EXPECT_EQ(PersonalLastDay("AB"), today - 1);
  EXPECT_EQ(PersonalConfig.LastDayUsed, today - 1);
}

TEST_F(FirstDayTest, SecondStationOfTheDayOnlyCarriesItsUsersOwnEvents) {
  const int32_t ab = AddEvent(Unfinished(today - 3, "AB's report", "AB"));
  const int32_t cd = AddEvent(Unfinished(today - 3, "CD's report", "CD"));
  StartStation("AB");
  EarlyMorningStuff();
  EXPECT_EQ(Sched(ab).BeginDate, today);
  EXPECT_EQ(Sched(cd).BeginDate, today - 3) << "another user's item stays for its user";

  // CD signs in on the board meanwhile; then CD's station starts.
  std::vector<TBoardIndexRecord> board = Board();
  // AB's start has marked everybody as not signed in. Entry 2 is now signed in for today, and a
  // second sign-out would show as the flag coming back.
  board[2] = {int16_t(today), kBoardFlagIn};
  WriteBoard(board);
  // AB's start has already counted its backup copies; from here on the count belongs to CD's
  // station alone.
  copies = 0;
  StartStation("CD");
  EarlyMorningStuff();
  EXPECT_FALSE(FirstStartReport.OfficeFirstStart);
  EXPECT_FALSE(FirstStartReport.BackupRan);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(FirstStartReport.SignedOut, 0);
  EXPECT_EQ(Board()[2].Flags, kBoardFlagIn) << "a second start signs nobody out";
  EXPECT_EQ(Sched(cd).BeginDate, today);
  EXPECT_EQ(PersonalLastDay("CD"), today);

  // AB starting again the same day: nothing at all.
  StartStation("AB");
  // Taken before the third start, so that the comparison below shows whether CD's item is touched
  // again when AB returns on the same day.
  const TEventRecord before = Sched(cd);
  EarlyMorningStuff();
  EXPECT_FALSE(FirstStartReport.OfficeFirstStart);
  EXPECT_FALSE(FirstStartReport.CarryForwardRan);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(NoteLines(Sched(ab)), 1);
  EXPECT_EQ(Sched(cd).CarriedFromDate, before.CarriedFromDate);
}

TEST_F(FirstDayTest, SettingSavedByAnotherStationDuringTheBackupIsKept) {
  StartStation("AB");
  // While the backup runs, another station stores the next invoice number.
  duringBackup = [this] {
    std::string bytes = ReadText(Path("CFGMAIN.DAF"));
    TMainConfig other = DecodeRecord<TMainConfig>(reinterpret_cast<const uint8_t*>(bytes.data()));
    // The station read its record before this change, so its memory still holds the old invoice
    // number. The number survives only if the day is stored into a freshly read record; writing
    // the one in memory would put the old number back.
    other.LastInvoiceNumber = 4711;
    const auto encoded = EncodeRecord(other);
    ASSERT_TRUE(platform::ReplaceFile(Path("CFGMAIN.DAF"),
                                      std::string(reinterpret_cast<const char*>(encoded.data()), encoded.size()))
                    .ok());
  };
  EarlyMorningStuff();
  // Makes sure that the other station's change really took place. Without a backup copy the hook
  // would never run it, and the checks below would say nothing about the merge.
  ASSERT_EQ(duringBackup, nullptr);
  const TMainConfig stored = StoredMainConfig();
  EXPECT_EQ(stored.LastInvoiceNumber, 4711);
  EXPECT_EQ(stored.LastDayUsed, today);
}

TEST_F(FirstDayTest, NoBackupWithTheSwitchAndNoSignOutWhenOutmarksAreKept) {
  MainConfig.KeepOutmarks = 1;
  ASSERT_TRUE(WriteMainConfig("T"));
  StartStation("AB");
  Switches.DailyBackup = false;
  EarlyMorningStuff();
  // The switch and KeepOutmarks each leave out one step. The start is still the first of the day,
  // and the day is still stored although no backup was made.
  EXPECT_TRUE(FirstStartReport.OfficeFirstStart);
  EXPECT_EQ(copies, 0);
  EXPECT_FALSE(fs::exists(Path("BACKUP/SCHED.BA1")));
  EXPECT_EQ(Board()[1].Flags, kBoardFlagIn);
  EXPECT_EQ(StoredMainConfig().LastDayUsed, today);
}

TEST_F(FirstDayTest, WaitForTheConfigurationGivenUpWithEscEndsTheProgram) {
  AddEvent(Unfinished(today - 2, "Report", "AB"));
  StartStation("AB");
  HoldElsewhere("CFGMAIN");
  // The lock is held by another station, and the user gives up at once. From then on nothing that
  // depends on the configuration may happen: no copy, no stored day and no carried item.
  waitUi.escAfter = 0;
  // A parked time slip of yesterday still goes.
  TTimeSlipRecord slip;
  slip.EventNum = 5;
  slip.SlipDate = int16_t(today - 1);
  // Room for two records, of which record 0 stays zero. The slip goes into record 1, the one whose
  // date decides.
  std::string bytes(2 * TTimeSlipRecord::kSize, '\0');
  const auto b = EncodeRecord(slip);
  bytes.replace(TTimeSlipRecord::kSize, b.size(), reinterpret_cast<const char*>(b.data()), b.size());
  ASSERT_TRUE(platform::ReplaceFile(Paths.TimeSlipPath.str(), bytes).ok());

  EarlyMorningStuff();
  EXPECT_TRUE(State.FatalStop);
  EXPECT_FALSE(FirstStartReport.LockHad);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(StoredMainConfig().LastDayUsed, today - 1);
  EXPECT_EQ(PersonalLastDay("AB"), today - 1);
  EXPECT_EQ(Sched(1).BeginDate, today - 2);
  // The time slips do not depend on the lock, so yesterday's file goes even though the rest of the
  // start was given up.
  EXPECT_TRUE(FirstStartReport.TimeSlipsReset);
  EXPECT_FALSE(fs::exists(Paths.TimeSlipPath.str()));
}

TEST_F(FirstDayTest, TimeSlipsAreKeptOnlyWhenRecordOneIsDatedToday) {
  struct Case {
    const char* name;
    int records;  // whole records in the file
    int slipDay;  // SlipDate of record 1
    bool kept;
  };
  // With one record the file has only record 0. That record is dated today, but the missing record
  // 1 decides and the file goes.
  const Case cases[] = {
      {"today's", 2, 0, true},
      {"yesterday's", 2, -1, false},
      {"no record 1", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has stored today for AB. Going back to yesterday makes this start AB's first
    // again; the office's own day stays stored, so the later cases run the personal part only.
    WritePersonal("AB", today - 1);
    StartStation("AB");
    TTimeSlipRecord slip;
    slip.EventNum = 3;
    slip.SlipDate = int16_t(today + c.slipDay);
    std::string bytes;
    for (int i = 0; i < c.records; ++i) {
      const auto b = EncodeRecord(slip);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    ASSERT_TRUE(platform::ReplaceFile(Paths.TimeSlipPath.str(), bytes).ok());
    // Set in memory only. It must be cleared in all three cases, including the one that keeps the
    // file.
    Records.TimeSlipRec.Running = 1;
    EarlyMorningStuff();
    EXPECT_EQ(fs::exists(Paths.TimeSlipPath.str()), c.kept);
    EXPECT_EQ(Records.TimeSlipRec.Running, 0) << "the stopwatch is reset";
  }
}

TEST_F(FirstDayTest, ThisMonthsLogIsMadeWhenTheUsersLastDayWasInAnotherMonth) {
  // The stored last day is in March, so a start in May finds a new month and has to make the log
  // file and its index before the log path can be used.
  const int may = DayNumberOfDate(2005, 5, 2);
  GoToDay(may);
  StartStation("AB");
  const std::string log = LogFilePath(Paths.DataDir.view(), 2005, 5);
  ASSERT_FALSE(fs::exists(log));
  EarlyMorningStuff();
  EXPECT_TRUE(fs::exists(log));
  EXPECT_TRUE(fs::exists(CalCompanionPath(log, "DAI")));
  EXPECT_EQ(Paths.LogPath.str(), log);
}

// ---------------------------------------------------------------------------
// The carry-forward of one-time items

TEST_F(FirstDayTest, ItemsOfTheLastThirteenDaysAreCarriedForward) {
  struct Case {
    int daysAgo;
    bool carried;
  };
  // Both edges of the window are covered: 13 days ago is the oldest item carried and 14 is just
  // outside. Today's item has nothing to catch up on and gets no note.
  const Case cases[] = {{14, false}, {13, true}, {7, true}, {1, true}, {0, false}};
  std::vector<int32_t> recs;
  for (const Case& c : cases) recs.push_back(AddEvent(Unfinished(today - c.daysAgo, "Item", "AB")));
  // One that is not marked to be carried and one tagged for deletion stay.
  TEventRecord plain = Unfinished(today - 2, "Plain", "AB");
  plain.DragForward = 0;
  const int32_t plainRec = AddEvent(plain);
  TEventRecord deleted = Unfinished(today - 2, "Deleted", "AB");
  deleted.Deleted = 1;
  const int32_t deletedRec = AddEvent(deleted);

  StartStation("AB");
  EarlyMorningStuff();
  const TCalIndexRecord index = IndexBlock();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].daysAgo);
    const TEventRecord rec = Sched(recs[i]);
    // The index holds a start day of its own for each record. It has to move together with the
    // record, so both are compared, for carried items and for those that stay.
    const int slot = CalIndexSlot(recs[i]);
    if (cases[i].carried) {
      EXPECT_EQ(rec.BeginDate, today);
      EXPECT_EQ(rec.EndDate, today);
      EXPECT_EQ(rec.CarriedFromDate, today - cases[i].daysAgo);
      EXPECT_EQ(rec.Description[2].str(), CarryForwardNoteLine(today - cases[i].daysAgo));
      EXPECT_EQ(index.StartDays[size_t(slot)], today);
    } else {
      EXPECT_EQ(rec.BeginDate, today - cases[i].daysAgo);
      EXPECT_EQ(rec.CarriedFromDate, 0);
      EXPECT_EQ(index.StartDays[size_t(slot)], today - cases[i].daysAgo);
    }
  }
  EXPECT_EQ(Sched(plainRec).BeginDate, today - 2);
  EXPECT_EQ(Sched(deletedRec).BeginDate, today - 2);
  // Three of the five cases are carried, those 13, 7 and 1 days old. The unmarked and the deleted
  // item do not count.
  EXPECT_EQ(CarryForwardReport.Moved, 3);
}

TEST_F(FirstDayTest, AnItemCarriedAgainKeepsItsFirstDateAndOneNote) {
  TEventRecord rec = Unfinished(today - 2, "Report", "AB");
  // The item runs from today - 2 to today - 1. Carrying it does not keep its length: begin and end
  // both become today.
  rec.EndDate = int16_t(today - 1);  // two days long
  const int32_t n = AddEvent(rec);
  StartStation("AB");
  EarlyMorningStuff();
  TEventRecord once = Sched(n);
  EXPECT_EQ(once.BeginDate, today);
  EXPECT_EQ(once.EndDate, today);
  EXPECT_EQ(once.CarriedFromDate, today - 2);

  // GoToDay changes `today` itself, so the first date, today - 2 until now, is written today - 3
  // from here on. It is the same day.
  GoToDay(today + 1);
  StartStation("AB");
  EarlyMorningStuff();
  const TEventRecord twice = Sched(n);
  EXPECT_EQ(twice.BeginDate, today);
  EXPECT_EQ(twice.CarriedFromDate, today - 3) << "the first date is kept";
  EXPECT_EQ(NoteLines(twice), 1);
  EXPECT_EQ(twice.Description[2].str(), once.Description[2].str());
}

TEST_F(FirstDayTest, NoteGoesAfterTheLastDescriptionLine) {
  struct Case {
    std::vector<std::string> lines;  // lines 1 ...
    int noteLine;                    // 1-based; 0 = none added
  };
  const std::string mark = GetText(237) + " 1 Mar 05)";
  const Case cases[] = {
      {{"Subject"}, 2},
      {{"Subject", "a", "", "b"}, 5},
      {{"Subject", "a", "   "}, 3},
      {{"Subject", "a", mark}, 0},
      {{"Subject", "", "", "", "", "", "", "", "", "", "", "", "", "", "last"}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.size());
    // AddCarryForwardNote works on the record passed to it, so this test needs no station and no
    // schedule file.
    ClearEventRec();
    for (size_t i = 0; i < c.lines.size(); ++i) Records.EventRec.Description[i] = c.lines[i];
    const bool added = AddCarryForwardNote(Records.EventRec, today - 9);
    EXPECT_EQ(added, c.noteLine != 0);
    if (c.noteLine != 0) {
      EXPECT_EQ(Records.EventRec.Description[size_t(c.noteLine - 1)].str(), CarryForwardNoteLine(today - 9));
    }
  }
  EXPECT_EQ(CarryForwardNoteLine(today - 9), GetText(237) + " 1 Mar 05)");
}

TEST_F(FirstDayTest, PendingRemindersMoveToToday) {
  TEventRecord rec = Unfinished(today + 5, "Tax return", "AB");
  rec.DragForward = 0;
  // The item itself lies ahead and is not marked to be carried, so the reminder is the only thing
  // that can move.
  rec.RemindDate = int16_t(today - 3);
  const int32_t n = AddEvent(rec);
  // A reminder outside the window stays.
  TEventRecord old = rec;
  old.RemindDate = int16_t(today - 20);
  old.BeginDate = int16_t(today + 1);
  old.EndDate = old.BeginDate;
  const int32_t oldRec = AddEvent(old);
  StartStation("AB");
  EarlyMorningStuff();
  const TEventRecord moved = Sched(n);
  EXPECT_EQ(moved.RemindDate, today);
  EXPECT_EQ(moved.BeginDate, today + 5);
  EXPECT_EQ(NoteLines(moved), 0);
  // The index keeps the days between the reminder and the event. Before the start that was 8, from
  // today - 3 to today + 5; with the reminder moved to today it is 5.
  EXPECT_EQ(IndexBlock().RemindLeads[size_t(CalIndexSlot(n))], 5);
  EXPECT_EQ(Sched(oldRec).RemindDate, today - 20);
}

TEST_F(FirstDayTest, PlanStepsFollowTheirCarriedEvent) {
  std::vector<TPlanLine> lines(2);
  lines[0].StepNo = "1";
  // Step 1 is on another date and not linked to the event. It has to stay where it is, which shows
  // that only the step named in the event is moved in the plan file.
  lines[0].StepDate = int16_t(today - 20);
  lines[1].StepNo = "2";
  lines[1].StepDate = int16_t(today - 4);
  ASSERT_TRUE(WritePlanLines(PlanFilePath("MOVE1"), lines).ok());
  TEventRecord rec = Unfinished(today - 4, "Step two", "AB");
  rec.PlanName = "MOVE1";
  rec.PlanStep = "2";
  const int32_t n = AddEvent(rec);

  // Plan deadlines are not carried unless the office says so.
  StartStation("AB");
  EarlyMorningStuff();
  EXPECT_EQ(Sched(n).BeginDate, today - 4);

  // The first start has stored today for AB, and a second would skip the carry-forward. Setting
  // yesterday again lets it run with the changed office setting.
  WritePersonal("AB", today - 1);
  MainConfig.DragPlanDeadlines = 1;
  ASSERT_TRUE(WriteMainConfig("T"));
  StartStation("AB");
  EarlyMorningStuff();
  EXPECT_EQ(Sched(n).BeginDate, today);
  std::vector<TPlanLine> after;
  ASSERT_TRUE(ReadPlanLines(PlanFilePath("MOVE1"), after).ok());
  EXPECT_EQ(after[0].StepDate, today - 20);
  EXPECT_EQ(after[1].StepDate, today);
}

TEST_F(FirstDayTest, WhoseEventsAreCarried) {
  struct Case {
    const char* name;
    const char* user;
    bool all, noAsk;
    std::array<bool, 3> carried;  // AB's, CD's, everybody's
  };
  // CarryForwardAll covers everyone's items whoever starts. CarryForwardNoAsk does so only for the
  // main user, AB; for CD it changes nothing. An item without employees is carried in all four
  // cases.
  const Case cases[] = {
      {"own events", "CD", false, false, {false, true, true}},
      {"all users", "CD", true, false, {true, true, true}},
      {"main user without asking", "AB", false, true, {true, true, true}},
      {"other user without asking", "CD", false, true, {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an office left yesterday, because a finished start stores the day and would
    // stop the next one. The calls stay in pairs with those the framework makes around the test
    // body.
    TearDown();
    SetUp();
    const int32_t ab = AddEvent(Unfinished(today - 2, "AB's", "AB"));
    const int32_t cd = AddEvent(Unfinished(today - 2, "CD's", "CD"));
    const int32_t all = AddEvent(Unfinished(today - 2, "Everybody's", ""));
    MainConfig.CarryForwardAll = c.all;
    MainConfig.CarryForwardNoAsk = c.noAsk;
    ASSERT_TRUE(WriteMainConfig("T"));
    StartStation(c.user);
    EarlyMorningStuff();
    EXPECT_EQ(Sched(ab).BeginDate == today, c.carried[0]);
    EXPECT_EQ(Sched(cd).BeginDate == today, c.carried[1]);
    EXPECT_EQ(Sched(all).BeginDate == today, c.carried[2]);
  }
}

TEST_F(FirstDayTest, CarryingForAllUsersRunsOnceADay) {
  MainConfig.CarryForwardAll = 1;
  ASSERT_TRUE(WriteMainConfig("T"));
  const int32_t ab = AddEvent(Unfinished(today - 2, "AB's", "AB"));
  StartStation("CD");
  EarlyMorningStuff();
  EXPECT_TRUE(FirstStartReport.CarryForwardRan);
  EXPECT_EQ(Sched(ab).BeginDate, today);
  EXPECT_EQ(ReadText(Path("1USRDATE.DAF")), "2005-03-10");

  // A later item of yesterday is not carried by the second station.
  const int32_t late = AddEvent(Unfinished(today - 1, "Late", "AB"));
  StartStation("AB");
  EarlyMorningStuff();
  EXPECT_FALSE(FirstStartReport.CarryForwardRan);
  EXPECT_EQ(Sched(late).BeginDate, today - 1);

  // The first start of the next day carries it, for everyone.
  GoToDay(today + 1);
  StartStation("CD");
  EarlyMorningStuff();
  EXPECT_EQ(Sched(late).BeginDate, today);
  EXPECT_EQ(ReadText(Path("1USRDATE.DAF")), "2005-03-11");
}

// ---------------------------------------------------------------------------
// The question

TEST_F(FirstDayTest, EachItemIsAskedAboutAndAClosedQuestionLeavesTheItem) {
  MainConfig.ConfirmDragging = 1;
  ASSERT_TRUE(WriteMainConfig("T"));
  // The five items lie in the order in which they are asked about, and the five form handlers
  // below answer in the same order: tag, close, drag, Esc and Return.
  TEventRecord withCard = Unfinished(today - 5, "Tag me", "AB");
  withCard.ProjectNum = "ACME";
  const int32_t tag = AddEvent(withCard);
  const int32_t closed = AddEvent(Unfinished(today - 4, "Close the question", "AB"));
  const int32_t drag = AddEvent(Unfinished(today - 3, "Drag me", "AB"));
  const int32_t escaped = AddEvent(Unfinished(today - 2, "Escape", "AB"));
  const int32_t ignored = AddEvent(Unfinished(today - 1, "Ignore me", "AB"));
  StartStation("AB");

  auto dlg = [](TForm& f) -> TDragDL& { return static_cast<TDragDL&>(f); };
  std::vector<std::string> labels;
  test::TestUi ui;
  ui.Form("TDragDL",
          [&](TForm& f) {
            labels.push_back(dlg(f).Label1->Caption());
            EXPECT_EQ(f.Caption(), GetText(593));
            EXPECT_EQ(dlg(f).Label2->Caption(), GetText(581));
            // The focus starts on the ignore button, so the Return key of the last question leaves
            // the item alone. Pressing Return out of habit changes nothing.
            EXPECT_EQ(f.ActiveControl(), dlg(f).IgnoreBtn);
            platform::SimulateClick(dlg(f).TagBtn, 5, 5);
          })
      .Form("TDragDL", [](TForm&) {})  // closed by its frame
      .Form("TDragDL", [&](TForm& f) { platform::SimulateKey(dlg(f).IgnoreBtn, 'D'); })
      .Form("TDragDL", [&](TForm& f) { platform::SimulateKey(dlg(f).IgnoreBtn, platform::VK_ESCAPE); })
      .Form("TDragDL", [&](TForm& f) { platform::SimulateKey(dlg(f).IgnoreBtn, platform::VK_RETURN); });
  // The question before the closed one was "T": the close must not repeat it.
  EarlyMorningStuff();
  EXPECT_EQ(ui.Pending(), 0u);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0], DragItemText(Sched(tag)));
  // The text is made of the item's date, its project in brackets, its people and the subject in
  // quotes. The 5th is five days before 10 March.
  EXPECT_EQ(labels[0], "5 Mar 05 (ACME)  (AB)    \"Tag me\"");

  EXPECT_EQ(Sched(tag).Deleted, 1);
  EXPECT_EQ(Sched(drag).BeginDate, today);
  for (int32_t n : {closed, escaped, ignored}) {
    EXPECT_EQ(Sched(n).Deleted, 0);
    EXPECT_NE(Sched(n).BeginDate, today);
  }
  EXPECT_EQ(CarryForwardReport.Tagged, 1);
  EXPECT_EQ(CarryForwardReport.Moved, 1);
  // The closed, the escaped and the ignored question all count as left. With one tagged and one
  // moved, all five items are accounted for.
  EXPECT_EQ(CarryForwardReport.Left, 3);
}

TEST_F(FirstDayTest, QuestionNamesTheKindOfItem) {
  MainConfig.ConfirmDragging = 1;
  MainConfig.DragPlanDeadlines = 1;
  ASSERT_TRUE(WriteMainConfig("T"));
  TEventRecord plan = Unfinished(today - 3, "Plan step", "AB");
  // No plan file is written under this name. The plan fields in the record are enough to choose
  // the wording of the question.
  plan.PlanName = "NOPLAN";
  plan.PlanStep = "1";
  AddEvent(plan);
  TEventRecord reminder = Unfinished(today + 3, "Reminder", "AB");
  reminder.DragForward = 0;
  reminder.RemindDate = int16_t(today - 2);
  const int32_t remind = AddEvent(reminder);
  StartStation("AB");
  std::vector<std::string> kinds;
  test::TestUi ui;
  for (int i = 0; i < 2; ++i)
    ui.Form("TDragDL", [&](TForm& f) {
      auto& d = static_cast<TDragDL&>(f);
      kinds.push_back(d.Label2->Caption());
      platform::SimulateClick(d.TagBtn, 5, 5);
    });
  EarlyMorningStuff();
  // The plan step comes first because it was added first. A reminder has its own wording, as an
  // ordinary item has in the test before.
  EXPECT_EQ(kinds, (std::vector<std::string>{GetText(583), GetText(582)}));
  // Tagging a reminder of an item still to come drops the reminder only.
  EXPECT_EQ(Sched(remind).Deleted, 0);
  EXPECT_EQ(Sched(remind).RemindDate, 0);
  EXPECT_EQ(IndexBlock().RemindLeads[size_t(CalIndexSlot(remind))], 0);
}

TEST_F(FirstDayTest, MidnightRolloverNeverAsks) {
  MainConfig.ConfirmDragging = 1;
  ASSERT_TRUE(WriteMainConfig("T"));
  const int32_t n = AddEvent(Unfinished(today - 1, "Item", "AB"));
  StartStation("AB");
  test::TestUi ui;  // any question fails the test
  // The item would be asked about, since ConfirmDragging is set. At a midnight rollover it is
  // moved as if the question had been answered with drag.
  MidnightRollover = true;
  EarlyMorningStuff();
  EXPECT_EQ(Sched(n).BeginDate, today);
}

// ---------------------------------------------------------------------------
// Recurring events

class FirstDayRecurTest : public FirstDayTest {
 protected:
  // A weekly event from 31 days ago: it occurred 3 and 10 days ago.
  int32_t AddWeekly(const std::string& person) {
    // Every seven days from 31 days ago gives occurrences 31, 24, 17, 10 and 3 days ago. Only the
    // last two lie inside the window of 14, so two copies are expected.
    TEventRecord rec = test::RecurringEvent(today - 31, today + 300, "Weekly report");
    rec.EveryDays = 7;
    rec.DragForward = 1;
    rec.Owner = "AB";
    if (!person.empty()) rec.Employees[0] = person;
    return AddEvent(rec);
  }
  // Copies are appended to the schedule, so the search starts behind the series' own record, which
  // has the same subject. Count includes record 0, which makes count - 1 the last record number.
  std::vector<int32_t> CopiesOf(const std::string& subject, int32_t after) {
    std::vector<int32_t> out;
    const int32_t count = Count(Paths.SchedPath.str());
    for (int32_t n = after + 1; n < count; ++n)
      if (Sched(n).Description[0] == subject) out.push_back(n);
    return out;
  }
};

TEST_F(FirstDayRecurTest, EachMissedOccurrenceIsCopiedOnce) {
  const int32_t series = AddWeekly("AB");
  StartStation("AB");
  EarlyMorningStuff();
  const std::vector<int32_t> made = CopiesOf("Weekly report", series);
  ASSERT_EQ(made.size(), 2u);
  // The copies are made oldest first, and the exceptions below are in the same order.
  const int days[2] = {today - 10, today - 3};
  for (size_t i = 0; i < made.size(); ++i) {
    const TEventRecord copy = Sched(made[i]);
    EXPECT_EQ(copy.Recurring, 0);
    EXPECT_EQ(copy.BeginDate, today);
    EXPECT_EQ(copy.EndDate, today);
    EXPECT_EQ(copy.EntryDate, today);
    EXPECT_EQ(copy.EntryTime, 900);
    EXPECT_EQ(copy.CarriedFromDate, days[i]);
    // This event has only a subject line, so the note goes to the second line and not to the third
    // as for the items made by Unfinished.
    EXPECT_EQ(copy.Description[1].str(), CarryForwardNoteLine(days[i]));
    EXPECT_EQ(IndexBlock().StartDays[size_t(CalIndexSlot(made[i]))], today);
  }
  // The series stays recurring and keeps its dates open for the future. Each copied day becomes an
  // exception, and that entry is what stops the same occurrence from being copied again.
  TEventRecord rec = Sched(series);
  EXPECT_EQ(rec.Recurring, 1);
  std::vector<int> exceptions;
  for (int16_t d : rec.ExceptionDates)
    if (d != 0) exceptions.push_back(d);
  EXPECT_EQ(exceptions, (std::vector<int>{today - 10, today - 3}));
  EXPECT_TRUE(IsExceptionDate(1, today - 3)) << "the table knows the new exception";

  // Another run the same day, and a station whose table is older: no more
  // copies.
  CarryForwardEvents();
  EXPECT_EQ(CopiesOf("Weekly report", series).size(), 2u);
  WritePersonal("CD", today - 1);
  StartStation("CD");
  ClearRecurTable();
  TEventRecord stale = Sched(series);
  // The table entry now claims that neither day was taken out, while the record in the file says
  // both were. No third copy may appear, so the carry-forward has to go by the stored record and
  // not by the table.
  stale.ExceptionDates = {};
  AddRecurEntry(stale, series);
  // Changed in memory only, which is enough because CarryForwardEvents is called directly and no
  // station start reads the file in between.
  MainConfig.CarryForwardAll = 1;  // CD carries for everybody
  CarryForwardEvents();
  EXPECT_EQ(CopiesOf("Weekly report", series).size(), 2u);
  EXPECT_EQ(CarryForwardReport.Copied, 0);
}

TEST_F(FirstDayRecurTest, AFullExceptionListIsShownNotSilentlyShortened) {
  TEventRecord rec = test::RecurringEvent(today - 31, today + 300, "Weekly report");
  rec.EveryDays = 7;
  rec.DragForward = 1;
  rec.Employees[0] = "AB";
  // Fourteen days already taken out, all before the window.
  for (size_t i = 0; i < 14; ++i) rec.ExceptionDates[i] = int16_t(today - 200 + int(i));
  const int32_t series = AddEvent(rec);
  StartStation("AB");
  EarlyMorningStuff();
  EXPECT_EQ(CopiesOf("Weekly report", series).size(), 2u);
  EXPECT_EQ(CarryForwardReport.ExceptionsDropped, 2);
  int shown = 0;
  for (const std::string& d : dialogs)
    if (d.find(GetText(1943)) != std::string::npos) ++shown;
  EXPECT_EQ(shown, 2);
  const TEventRecord after = Sched(series);
  // The new date has to be in the list, or the occurrence would be copied again at the next run.
  // The oldest date, today - 200, has made room.
  EXPECT_TRUE(std::find(after.ExceptionDates.begin(), after.ExceptionDates.end(), today - 3) !=
              after.ExceptionDates.end());
  EXPECT_TRUE(std::find(after.ExceptionDates.begin(), after.ExceptionDates.end(), today - 200) ==
              after.ExceptionDates.end());
}

TEST_F(FirstDayRecurTest, OthersSeriesAndSeriesNotToBeCarriedStay) {
  // CD's series is marked to be carried but is not AB's; the plain one is AB's but is not marked.
  // Either reason is enough to leave a series alone.
  const int32_t cds = AddWeekly("CD");
  TEventRecord plain = test::RecurringEvent(today - 31, today + 300, "Plain weekly");
  plain.EveryDays = 7;
  plain.Employees[0] = "AB";
  const int32_t plainRec = AddEvent(plain);
  StartStation("AB");
  EarlyMorningStuff();
  EXPECT_TRUE(CopiesOf("Weekly report", cds).empty());
  EXPECT_TRUE(CopiesOf("Plain weekly", plainRec).empty());
  // The plain series is still the last record of the file, so no copy of any kind was appended.
  EXPECT_EQ(Count(Paths.SchedPath.str()), plainRec + 1);
}

// ---------------------------------------------------------------------------
// Stations starting at once

// Another copy of the program (tests/stations/firstday_station.cpp) starting
// on `today`; its facts ("office 1", "copies 40" ...) once it has ended.
class StartingStation {
 public:
  StartingStation(const std::string& dataDir, const std::string& initials, int today, const std::string& output)
      : output_(output),
        process_(test::HelperProgram("stations", "calvenor_firstday_station"),
                 test::StationArgs(dataDir, initials,
                                   {std::to_string(today), (test::SourceDir() / "resources" / "NOTICES.TXT").string()}),
                 output) {}
  std::map<std::string, int> Facts() {
    // The output can be read only after the child has ended, as it may still be writing before
    // that. A nonzero exit code fails the test, but whatever was written is still read.
    EXPECT_EQ(process_.Wait(), 0);
    std::map<std::string, int> facts;
    std::ifstream in(output_);
    std::string name;
    int value = 0;
    while (in >> name >> value) facts[name] = value;
    return facts;
  }

 private:
  std::string output_;
  test::ChildProcess process_;
};

TEST_F(FirstDayRecurTest, StationsStartingAtOnceDoTheOfficesWorkOnceAndEachUsersOnce) {
  const std::vector<std::string> people = {"AB", "CD", "EF"};
  std::map<std::string, int32_t> items, series;
  for (const std::string& who : people) {
    // EF has no personal record from the set-up, so one is written here; for AB and CD this
    // repeats what is already there.
    WritePersonal(who, today - 1);
    items[who] = AddEvent(Unfinished(today - 2, who + "'s report", who));
    TEventRecord rec = test::RecurringEvent(today - 31, today + 300, who + "'s weekly");
    rec.EveryDays = 7;
    rec.DragForward = 1;
    rec.Employees[0] = who;
    series[who] = AddEvent(rec);
  }
  // Declared before the stations, so it is destroyed after them and the directory outlives the
  // processes writing into it.
  test::TempDir outputs;
  std::vector<std::unique_ptr<StartingStation>> stations;
  for (const std::string& who : people)
    stations.push_back(
        std::make_unique<StartingStation>(dir.str(), who, today, (outputs.path() / who).string()));
  int offices = 0;
  // All stations have been created before the first wait, so they run side by side. Which of them
  // gets to do the office's part is left open; the loop counts how many did, and exactly one may.
  for (size_t i = 0; i < stations.size(); ++i) {
    SCOPED_TRACE(people[i]);
    std::map<std::string, int> facts = stations[i]->Facts();
    EXPECT_EQ(facts["fatal"], 0);
    EXPECT_EQ(facts["moved"], 1) << "its user's own item";
    EXPECT_EQ(facts["copied"], 2) << "its user's own series";
    if (facts["office"] == 1) {
      ++offices;
      // The station that did the office's part must report copies and four people signed out, the
      // others none of either. A station that repeated only half of the work would be found here.
      EXPECT_GT(facts["copies"], 0);
      EXPECT_EQ(facts["signedout"], 4);
    } else {
      EXPECT_EQ(facts["copies"], 0);
      EXPECT_EQ(facts["signedout"], 0);
    }
  }
  EXPECT_EQ(offices, 1);

  // Backed up once: a second run would have moved generation 1 to 2.
  EXPECT_TRUE(fs::exists(Path("BACKUP/SCHED.BA1")));
  EXPECT_FALSE(fs::exists(Path("BACKUP/SCHED.BA2")));
  EXPECT_EQ(StoredMainConfig().LastDayUsed, today);
  for (const std::string& who : people) {
    SCOPED_TRACE(who);
    EXPECT_EQ(PersonalLastDay(who), today);
    const TEventRecord item = Sched(items[who]);
    EXPECT_EQ(item.BeginDate, today);
    EXPECT_EQ(NoteLines(item), 1);
    EXPECT_EQ(CopiesOf(who + "'s weekly", series[who]).size(), 2u);
    int exceptions = 0;
    // Two exceptions per series, for 10 and 3 days ago. Stations writing to the same schedule at
    // once must not lose each other's changes, so each series is checked in the file.
    for (int16_t d : Sched(series[who]).ExceptionDates) exceptions += d != 0;
    EXPECT_EQ(exceptions, 2);
  }
  const std::vector<TBoardIndexRecord> board = Board();
  for (size_t n = 1; n < board.size(); ++n) EXPECT_EQ(board[n].Flags, kBoardFlagIn | kBoardFlagNotSignedIn);
  EXPECT_TRUE(LockFiles().empty());
}

}  // namespace
}  // namespace calvenor
