#include "screens/mainscrn_timer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/firstday.h"
#include "events/billing.h"
#include "events/notices.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "office/about.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/scriptedui.h"
#include "platform/trayicon.h"
#include "events/alarms.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/timepicks.h"
#include "admin/cardcsv.h"
#include "admin/eventcsv.h"
#include "core/cards.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/events/office.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/messageboxes.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/screens/mainwindowoffice.h"
#include "tests/support/tempdir.h"
#include "tests/support/filebytes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

TEST(RollOverRule, StationTimesAndWhenTheDayIsDue) {
  // Slot 1 at 00:01, slot 50 at 00:50, slots 61..99 in the hour after; a
  // copy not on a network at midnight; a base of 01:00 moves them all.
  EXPECT_EQ(StationRollOverTime(0, 1, true), 1);
  EXPECT_EQ(StationRollOverTime(0, 50, true), 50);
  EXPECT_EQ(StationRollOverTime(0, 61, true), 101);
  EXPECT_EQ(StationRollOverTime(0, 99, true), 139);
  EXPECT_EQ(StationRollOverTime(100, 5, true), 105);
  EXPECT_EQ(StationRollOverTime(0, 0, true), -1);
  EXPECT_EQ(StationRollOverTime(0, 60, true), -1);
  EXPECT_EQ(StationRollOverTime(0, 7, false), 0);

  struct Case {
    const char* what;
    int32_t today;
    int now;
    int32_t last;
    int station;
    bool due;
  };
  const Case cases[] = {
      {"the station's minute of a new day", 101, 5, 100, 5, true},
      {"before the station's minute", 101, 4, 100, 5, false},
      {"a tick missed: later the same morning", 101, 930, 100, 5, true},
      {"the machine slept two days", 103, 1200, 100, 5, true},
      {"already rolled over today", 101, 6, 101, 5, false},
      {"a slot without a time", 101, 2359, 100, -1, false},
      {"the clock was set back a day", 99, 1200, 100, 5, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(RollOverDue(k.today, k.now, k.last, k.station), k.due);
  }
}

TEST(SignalRule, WhatEachSignalAsksFor) {
  struct Case {
    int day;  // from the selected day (15 March 2024); none without
    std::string letters;
    bool recur, alarms, fill, place, board, announcement;
  };
  constexpr int kNone = -99;
  const int32_t selected = DayNumberOfDate(2024, 3, 15);
  const Case cases[] = {
      {0, "A", false, true, true, true, false, false},
      {0, "", false, false, true, true, false, false},
      {1, "A", false, true, true, true, false, false},  // an event written for another day may run into this one
      {1, "R", true, false, true, true, false, false},
      {3, "", false, false, false, true, false, false},  // another day of the month: its cell
      {20, "", false, false, false, false, false, false},  // a day of April
      {-15, "", false, false, false, false, false, false},  // a day of February
      {kNone, "M", false, false, false, false, true, false},
      {kNone, "B", false, false, false, false, false, true},
  };
  for (const Case& k : cases) {
    const std::string text = (k.day == kNone ? "" : std::to_string(selected + k.day)) + k.letters;
    SCOPED_TRACE(text);
    const TSignalActions a = SignalActions(ParseUserSignal(text), selected);
    EXPECT_EQ(a.RebuildRecurring, k.recur);
    EXPECT_EQ(a.UpdateAlarms, k.alarms);
    EXPECT_EQ(a.FillDayList, k.fill);
    EXPECT_EQ(a.PlaceMonth, k.place);
    EXPECT_EQ(a.Board, k.board);
    EXPECT_EQ(a.Announcement, k.announcement);
  }
}

// The main window of user AB (slot 1) in an office on a network with main
// user MU, on 15 March 2024 at 23:58; the timer ticked by hand.
class MainTimerTest : public testing::Test {
 protected:
  void SetUp() override {
    sched_ = test::PrepareMainWindowOffice(prog_.path(), {2024, 3, 15, 23, 58, 0, 0}, "MU");
    ASSERT_FALSE(sched_.empty());
    today_ = DayNumberOfDate(2024, 3, 15);
    MainCommands.FillDayList = [this](int32_t) { ++filled_; };
    MainCommands.ViewWeekClick = [this](platform::TObject*) { calls_.push_back("week"); };
    FormEntries.DayScreen = [this](const TDayScreenRequest&) {
      calls_.push_back("day screen");
      return TDayScreenResult{};
    };
    // The user's first start makes the user's configuration: the first
    // tick offers the configuration editor.
    FormEntries.ConfigEditor = [this] { calls_.push_back("configuration"); };
  }
  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    MainCommands.FillDayList = nullptr;
    MainCommands.ViewWeekClick = nullptr;
    FormEntries.DayScreen = nullptr;
    FormEntries.ConfigEditor = nullptr;
    platform::ClearQuitRequest();
    test::ClearStartupState();
    Switches = TSwitchFlags{};
    Command = TCommandState{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    DialogHandler = nullptr;
    platform::CloseHelp();
    platform::ClearTestClock();
  }
  TMonthScreen* Open() {
    StartupInput.Args = {"/TU=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    // The first tick after the start: the configuration editor of the new
    // user, once.
    MonthScreen->Timer1->Tick();
    platform::PumpEvents();
    EXPECT_EQ(calls_, (std::vector<std::string>{"configuration"}));
    calls_.clear();
    // Today's alarms of the small schedule are rung in their own test.
    Records.DueAlarmIndex = 0;
    return MonthScreen;
  }
  void TickAt(int day, int hour, int minute, int second = 0) {
    platform::SetTestClock({2024, 3, day, hour, minute, second, 0});
    MonthScreen->Timer1->Tick();
    platform::PumpEvents();
  }

  test::TempDir prog_;
  int today_ = 0;
  std::string sched_;
  int filled_ = 0;
  std::vector<std::string> calls_;
};

TEST_F(MainTimerTest, RollOverRunsOnceADayAtTheStationsMinuteAlsoAfterASkippedTick) {
  int rolled = 0;
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  ASSERT_TRUE(State.OnNetwork);
  ASSERT_EQ(State.CurrentUserSlot, 1);
  StartupServices.EarlyMorningStuff = [&] {
    ++rolled;
    EXPECT_FALSE(State.LogMode);  // the roll-over works on the schedule
    EXPECT_TRUE(MidnightRollover);
  };
  State.LogMode = true;
  TickAt(15, 23, 59);
  TickAt(16, 0, 0, 30);  // a new day, but before this station's minute
  EXPECT_EQ(rolled, 0);
  // The tick of 00:01 never came (the machine slept): 00:03 rolls over.
  TickAt(16, 0, 3);
  EXPECT_EQ(rolled, 1);
  EXPECT_EQ(State.Today, today_ + 1);
  EXPECT_EQ(State.SelectedDay, today_ + 1);
  EXPECT_TRUE(State.LogMode);
  EXPECT_FALSE(MidnightRollover);
  for (int m = 4; m < 10; ++m) TickAt(16, 0, m);
  TickAt(16, 12, 0);
  EXPECT_EQ(rolled, 1);
  // The next day once more.
  TickAt(17, 0, 1);
  EXPECT_EQ(rolled, 2);
  EXPECT_TRUE(w->Visible());
}

TEST_F(MainTimerTest, WithUMTheRollOverOnlyTellsAndGoesToToday) {
  Switches.MidnightUpdateOn = true;
  Open();
  Switches.MidnightUpdateOn = false;
  int rolled = 0;
  StartupServices.EarlyMorningStuff = [&] { ++rolled; };
  std::vector<test::ShownBox> boxes;
  test::CollectMessageBoxes(boxes);
  TickAt(16, 0, 2);
  EXPECT_EQ(rolled, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GetText(1909));
  EXPECT_EQ(State.Today, today_ + 1);
}

TEST_F(MainTimerTest, SignalFileIsClaimedAndHandledOncePerMinute) {
  Open();
  TickAt(15, 23, 58);  // this minute's look
  ASSERT_TRUE(AddUserSignal("AB", State.SelectedDay, "R"));
  const std::string path = UserSignalPath("AB");
  ASSERT_TRUE(platform::FileExists(path));
  TickAt(15, 23, 58, 30);  // the same minute: not looked at
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_EQ(filled_, 0);
  TickAt(15, 23, 59);
  EXPECT_FALSE(platform::FileExists(path));
  EXPECT_EQ(filled_, 1);
  // A record with only another day's number is consumed too, without a refill.
  ASSERT_TRUE(AddUserSignal("AB", State.SelectedDay + 3, ""));
  TickAt(16, 0, 0);
  EXPECT_FALSE(platform::FileExists(path));
  EXPECT_EQ(filled_, 1);
}

// Another station wrote an item on another day of the shown month: the
// signal it left places the month again, so the item's cell shows it.
TEST_F(MainTimerTest, AnotherStationsItemShowsInItsCellAtTheSignal) {
  Open();
  // Early in the day, so that the alarm list the signal renews rings none.
  TickAt(15, 6, 0);  // this minute's look
  int32_t day = today_ + 1;  // a free day of the month after today
  while (DayOf(day) > 1 && ShownMonthMarks()[size_t(DayOf(day) - 1)].Presence) ++day;
  ASSERT_GT(DayOf(day), 1) << "the small schedule leaves a day of March free";
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.BeginDate = rec.EndDate = int16_t(day);
  rec.BeginTime = 900;
  rec.EndTime = 1000;
  rec.EventType = 'A';
  rec.Description[0] = "Written elsewhere";
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(sched_, rec, "TEST", n).ok());
  TickAt(15, 6, 0, 30);
  EXPECT_FALSE(ShownMonthMarks()[size_t(DayOf(day) - 1)].Presence) << "nothing said yet";
  ASSERT_TRUE(AddUserSignal("AB", day, "A"));
  TickAt(15, 6, 1);
  const TDayCellMarks& marks = ShownMonthMarks()[size_t(DayOf(day) - 1)];
  EXPECT_TRUE(marks.Presence);
  EXPECT_EQ(marks.SlotKeys[9 * 4], marks.SlotKeys[9 * 4 + 3]);
  EXPECT_NE(marks.SlotKeys[9 * 4], 0) << "the 9:00-10:00 bar";
}

// Another station changed the selected day and left a message while this
// user's editor is open: the day list follows at once; the board and the
// notice wait until the editor has closed.
TEST_F(MainTimerTest, WhileTheEditorIsOpenTheDayListFollowsAndTheBoardAndNoticesWait) {
  Open();
  TickAt(15, 23, 57);  // this minute's look
  int boards = 0;
  FormEntries.BoardWindow = [&] { ++boards; };
  TEventRecord rec;
  ASSERT_TRUE(ReadCalRecordInto(sched_, 1, rec, "TEST").ok());
  const TUserNotice notice{rec.BeginDate, 0, rec.Owner.str(), 1};
  ASSERT_TRUE(AppendUserNotice("AB", notice));
  ASSERT_TRUE(AddUserSignal("AB", State.SelectedDay, "M"));
  test::MessageBoxes boxes;
  boxes.Answer(2);  // the notice is declined
  EditorOpener.EditorOpen = true;
  TickAt(15, 23, 58);
  EXPECT_EQ(filled_, 1) << "the selected day was changed elsewhere";
  EXPECT_EQ(boards, 0);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(platform::FileExists(UserNoticePath("AB")));
  TickAt(15, 23, 58, 30);
  EXPECT_EQ(boards, 0);
  EditorOpener.EditorOpen = false;
  TickAt(15, 23, 59);
  EXPECT_EQ(boards, 1) << "the message read during the edit";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], NoticeQuestion(notice) + "?");
  TickAt(16, 0, 0);
  EXPECT_EQ(boards, 1);
  FormEntries.BoardWindow = nullptr;
}

TEST_F(MainTimerTest, NoticeOpensItsEventOnlyWhileTheRecordIsThatEvent) {
  Open();
  TEventRecord rec;
  ASSERT_TRUE(ReadCalRecordInto(sched_, 1, rec, "TEST").ok());
  TUserNotice good{rec.BeginDate, 930, rec.Owner.str(), 1};
  TUserNotice stale{int16_t(rec.BeginDate + 1), 0, rec.Owner.str(), 1};
  EXPECT_TRUE(NoticeMatchesRecord(good, sched_));
  EXPECT_FALSE(NoticeMatchesRecord(stale, sched_));
  EXPECT_FALSE(NoticeMatchesRecord({rec.BeginDate, 0, "ZZ", 1}, sched_));
  EXPECT_FALSE(NoticeMatchesRecord({rec.BeginDate, 0, rec.Owner.str(), 99999}, sched_));

  // Two notices: the first is declined, the second no longer matches its
  // record and says so instead of opening some other event.
  ASSERT_TRUE(AppendUserNotice("AB", good));
  ASSERT_TRUE(AppendUserNotice("AB", stale));
  test::MessageBoxes boxes;
  boxes.Answer(2).Answer(1).Answer(1);
  TickAt(15, 23, 59);
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0], NoticeQuestion(good) + "?");
  EXPECT_EQ(boxes.Shown()[2], GetText(2560));
  EXPECT_FALSE(platform::FileExists(UserNoticePath("AB")));
  EXPECT_FALSE(TimerState.NoticeInProgress);
}

TEST_F(MainTimerTest, AcceptedNoticeOpensTheEditorOnItsRecord) {
  Open();
  TEventRecord rec;
  ASSERT_TRUE(ReadCalRecordInto(sched_, 2, rec, "TEST").ok());
  ASSERT_TRUE(AppendUserNotice("AB", {rec.BeginDate, 0, rec.Owner.str(), 2}));
  int32_t opened = -1;
  char letter = 0;
  {
    platform::ScriptedUi ui;
    ui.Message(1);
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      opened = WriterState.SelectedRecNum;
      letter = static_cast<TSchedEdit&>(f).CommandKey();
      EXPECT_FALSE(State.LogMode);
      f.Close();
    });
    TickAt(15, 23, 59);
  }
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(letter, CommandLetters().Edit);
  EXPECT_FALSE(platform::FileExists(UserNoticePath("AB")));
}

TEST_F(MainTimerTest, ViewOnlyUserNoticesAreConsumedUnseen) {
  StartupInput.Args = {"/TU=AB", "/VO"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  MonthScreen->Timer1->Tick();
  Records.DueAlarmIndex = 0;
  ASSERT_TRUE(AppendUserNotice("AB", {today_, 0, "CD", 1}));
  test::MessageBoxes none;
  TickAt(15, 23, 59);
  EXPECT_FALSE(platform::FileExists(UserNoticePath("AB")));
}

TEST_F(MainTimerTest, QueuedCommandRunsOnTheNextTickUnlessACommandRuns) {
  Open();
  const char week = CommandLetters().Week;
  Command.QueuedCommandKey = week;
  Command.CommandRunning = true;
  TickAt(15, 23, 58, 10);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(Command.QueuedCommandKey, week);
  Command.CommandRunning = false;
  TickAt(15, 23, 58, 20);
  EXPECT_EQ(calls_, (std::vector<std::string>{"week"}));
  EXPECT_EQ(Command.QueuedCommandKey, 0);
  TickAt(15, 23, 58, 30);
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(MainTimerTest, DueAlarmRingsOnceInTheAlarmWindow) {
  Open();
  Records.DueAlarms.Time(1) = 2300;
  Records.DueAlarms.RecNum(1) = 1;
  Records.DueAlarmIndex = 1;
  int shown = 0;
  {
    platform::ScriptedUi ui;
    ui.Form("TAlarm", [&](platform::TForm& f) {
      ++shown;
      EXPECT_EQ(AlarmShownByTimer, 1);
      EXPECT_FALSE(TimerState.AlarmCheckArmed);
      // A tick inside the alarm window does not ring it again.
      MonthScreen->Timer1->Tick();
      f.Close();
    });
    MonthScreen->Dummy->SetFocus();
    platform::PumpEvents();
    TickAt(15, 23, 58, 10);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(TimerState.AlarmCheckArmed);
  EXPECT_EQ(AlarmShownByTimer, 0);
  // The keyboard is back on the main window's key catcher, where the
  // command keys (Insert, the arrows) are taken.
  EXPECT_TRUE(MonthScreen->Dummy->Focused());
}

// A tick that comes inside a window an earlier tick opened follows the
// clock only: a queued command waits until the window has closed. Over the
// office board that a message opened, a due alarm still rings.
TEST_F(MainTimerTest, ATickInsideAWindowTheTimerOpenedStartsNothingElse) {
  Open();
  const char week = CommandLetters().Week;
  Records.DueAlarms.Time(1) = 2300;
  Records.DueAlarms.RecNum(1) = 1;
  Records.DueAlarmIndex = 0;
  // The board of a message: the alarm rings inside it, nothing else runs.
  int rung = 0;
  FormEntries.BoardWindow = [&] {
    Command.QueuedCommandKey = week;
    Records.DueAlarmIndex = 1;
    platform::ScriptedUi ui;
    ui.Form("TAlarm", [&](platform::TForm& f) {
      ++rung;
      Records.DueAlarmIndex = 0;  // dismissed
      f.Close();
    });
    TickAt(15, 23, 59, 5);
    EXPECT_TRUE(calls_.empty());
  };
  ASSERT_TRUE(AddUserSignal("AB", State.SelectedDay, "M"));
  TickAt(15, 23, 59);
  FormEntries.BoardWindow = nullptr;
  EXPECT_EQ(rung, 1);
  EXPECT_TRUE(calls_.empty());
  TickAt(15, 23, 59, 10);
  EXPECT_EQ(calls_, (std::vector<std::string>{"week"}));

  // The alarm window: a tick inside it runs no command either.
  calls_.clear();
  Records.DueAlarmIndex = 1;
  {
    platform::ScriptedUi ui;
    ui.Form("TAlarm", [&](platform::TForm& f) {
      Command.QueuedCommandKey = week;
      TickAt(15, 23, 59, 30);
      EXPECT_TRUE(calls_.empty());
      EXPECT_EQ(MonthScreen->TimeBox->Text(), FormatTime(2359, true, false, true));
      Records.DueAlarmIndex = 0;  // dismissed
      f.Close();
    });
    TickAt(15, 23, 59, 20);
  }
  EXPECT_EQ(Command.QueuedCommandKey, week);
  TickAt(15, 23, 59, 40);
  EXPECT_EQ(calls_, (std::vector<std::string>{"week"}));
}

// A keyboard macro whose link the user agrees to in the alarm window plays
// once the window has closed; a link declined plays nothing.
TEST_F(MainTimerTest, MacroAgreedToInTheAlarmWindowPlaysAfterItCloses) {
  Open();
  std::vector<std::string> steps;
  MainCommands.RunMacroFile = [&](const std::string& path) { steps.push_back("macro " + path); };
  // The macro lies in a data directory of a short path, so that the link
  // fits one description line.
  const test::TempDir data(test::ShortTempRoot());
  const std::string macro = (data.path() / "A.DAM").string();
  test::WriteFile(macro, "x\n");
  struct Case {
    const char* what;
    int answer;  // to the question whether to play it
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"agreed", 1, {"alarm", "macro " + macro}},
      {"declined", 2, {"alarm"}},
  };
  int second = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps.clear();
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(today_);
    rec.BeginTime = rec.EndTime = rec.AlarmTime = 2300;
    rec.EventType = 'A';
    rec.Owner = "AB";
    rec.Employees[0] = "AB";
    rec.Description[0] = GetText(1991) + " " + macro;
    int32_t n = 0;
    ASSERT_TRUE(AppendCalRecordFrom(sched_, rec, "TEST", n).ok());
    Records.DueAlarms.Time(1) = 2300;
    Records.DueAlarms.RecNum(1) = n;
    Records.DueAlarmIndex = 1;
    test::MessageBoxes boxes;
    boxes.Answer(c.answer);
    {
      platform::ScriptedUi ui;
      ui.Form("TAlarm", [&](platform::TForm& f) {
        steps.push_back("alarm");
        ScopedRestore<PathSlot> dataDir(Paths.DataDir);
        Paths.DataDir = data.path().string();
        platform::TickTimers(100);  // the link is offered on the window's first tick
        if (f.ModalResult() == platform::mrNone) f.Close();
      });
      TickAt(15, 23, 58, second);
      second += 10;
    }
    EXPECT_EQ(steps, c.steps);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown()[0].find(macro), std::string::npos);
  }
  MainCommands.RunMacroFile = nullptr;
}

// The first tick after a new user's configuration was made opens the
// configuration editor and then the tutorial, once.
TEST_F(MainTimerTest, FirstRunShowsTheConfigurationThenTheTutorialOnce) {
  platform::CloseHelp();
  Open();  // the configuration editor on the first tick
  ASSERT_FALSE(platform::HelpPageFor(120).empty());
  EXPECT_EQ(platform::ShownHelpPage(), platform::HelpPageFor(120));
  platform::CloseHelp();
  TickAt(15, 23, 58, 10);
  TickAt(15, 23, 58, 20);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(platform::ShownHelpPage(), "");
}

TEST_F(MainTimerTest, CalculatorTotalGoesToTheClipboardWithAWord) {
  Open();
  Records.WorkstationInfo.PendingKeystrokes = "1234.50";
  platform::SetClipboardText("");
  test::MessageBoxes boxes;
  boxes.Answer(1);
  TickAt(15, 23, 58, 10);
  EXPECT_EQ(platform::ClipboardText(), "1234.50");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].find("1234.50"), std::string::npos);
  EXPECT_TRUE(Records.WorkstationInfo.PendingKeystrokes.empty());
}

// The tray icon flashes on every tick, between the program's icon and
// FLASH.ICO; an icon that cannot be read is reported once, never on each
// tick.
TEST_F(MainTimerTest, TrayFlashReportsAnIconItCannotReadOnce) {
  const std::filesystem::path flash = prog_.path() / "FLASH.ICO";
  std::filesystem::copy_file(test::BinaryDir() / "FLASH.ICO", flash);
  TMonthScreen* w = Open();
  Switches.TrayIconOn = Switches.StartInTray = true;
  w->TrayIcon = new platform::TTrayIcon(w);
  TimerState.TrayFlashState = 1;
  {
    test::MessageBoxes none;
    for (int second = 1; second <= 4; ++second) TickAt(15, 23, 58, second);
    EXPECT_TRUE(none.Shown().empty());
  }
  std::filesystem::remove(flash);
  test::MessageBoxes boxes;
  boxes.Answer(1);
  for (int second = 5; second <= 12; ++second) TickAt(15, 23, 58, second);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].find("FLASH.ICO"), std::string::npos) << boxes.Shown()[0];
  EXPECT_NE(boxes.Shown()[0].find("MODICO"), std::string::npos) << boxes.Shown()[0];
  EXPECT_GT(TimerState.TrayFlashState, 0);
}


// ---------------------------------------------------------------------------
// Two copies of the program on one data directory

// Station CD makes, moves and deletes events for AB while AB's main window
// ticks at a new minute again and again: every notice CD sent is asked
// once, opened on its own record while the record still is that event, and
// none is lost; the signal and notice files are consumed.
TEST(MainTimerStations, NoticesFromAnotherStationAreShownOnceAndNoneIsLost) {
  test::TempDir dir;
  const int today = test::PrepareStationOffice(dir.path());
  ASSERT_NE(today, 0);
  int filled = 0;
  MainCommands.FillDayList = [&](int32_t) { ++filled; };

  StartupInput.Args = {"/TU=AB"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  ASSERT_FALSE(State.FatalStop);
  ASSERT_TRUE(State.OnNetwork);
  MonthScreen->Timer1->Tick();  // the new user's configuration
  Records.DueAlarmIndex = 0;

  // Every question is answered Yes; the editor notes the record it shows.
  int questions = 0, stale = 0;
  std::vector<std::string> others;
  std::map<int32_t, int> opened;
  DialogHandler = [&](std::string_view text, int, std::string_view, std::string_view, std::string_view, int) {
    if (text == GetText(2560))
      ++stale;
    else if (text.rfind(GetText(1318), 0) == 0)
      ++questions;
    else
      others.emplace_back(text);
    return 1;
  };
  std::vector<std::string> failures;
  platform::ScriptedUi ui([&](const std::string& m) {
    if (m.rfind("Scripted answer never used", 0) != 0) failures.push_back(m);
  });
  for (int i = 0; i < 400; ++i)
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      ++opened[WriterState.SelectedRecNum];
      f.Close();
    });

  std::map<int32_t, int> sent;
  int sentCount = 0;
  {
    test::ChildProcess a(test::HelperProgram("stations", "calvenor_notify_station"),
                         {dir.str(), "CD", "AB", "7", "60"}, 20000);
    int minute = 1;
    bool ended = false;
    while (!ended) {
      const std::string line = a.ReadLine(30);
      if (line == "end") ended = true;
      if (line.rfind("sent ", 0) == 0) {
        ++sent[std::stoi(line.substr(5))];
        ++sentCount;
      }
      ASSERT_EQ(line.rfind("bad", 0), std::string::npos) << line;
      platform::SetTestClock({2005, 3, 10, 8 + minute / 60, minute % 60, 0, 0});
      ++minute;
      MonthScreen->Timer1->Tick();
      platform::PumpEvents();
      ASSERT_LT(minute, 3000) << "the station did not end";
    }
    EXPECT_EQ(a.Wait(), 0);
    // The minute after the station's end reads what is left.
    platform::SetTestClock({2005, 3, 10, 20, 0, 0, 0});
    MonthScreen->Timer1->Tick();
    platform::PumpEvents();
  }
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(others.empty()) << others.size() << " other boxes, the first: " << others.front();
  EXPECT_EQ(sentCount, 60);
  // Each notice asked once: opened on its record, or told to be out of date.
  EXPECT_EQ(questions, sentCount);
  int openedCount = 0;
  for (const auto& [n, count] : opened) {
    openedCount += count;
    EXPECT_GE(sent[n], count) << "record " << n << " opened more often than it was sent";
  }
  EXPECT_EQ(openedCount + stale, sentCount);
  EXPECT_GT(openedCount, 0);
  EXPECT_GT(filled, 0);
  EXPECT_FALSE(platform::FileExists(UserNoticePath("AB")));
  EXPECT_FALSE(platform::FileExists(UserSignalPath("AB")));

  DialogHandler = nullptr;
  MainCommands.FillDayList = nullptr;
  FormEntries.ConfigEditor = nullptr;
  MonthScreen->Free();
  platform::ClearQuitRequest();
  test::ClearStartupState();
  Switches = TSwitchFlags{};
  platform::ClearTestClock();
}

// The event file given with "/IA=" is imported by the first tick after the
// month is painted while another station appends to the schedule: every
// event of both is there once, each under its own record number.
TEST_F(MainTimerTest, EventImportAtStartAppendsUnderTheLockWhileAnotherStationAppends) {
  const fs::path importFile = prog_.path() / "IMPORT.TXT";
  StartupInput.Args = {"/TU=AB", "/IA=" + importFile.string(), "/IAX"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  {
    // The file in the own layout: schedule events of the office's first
    // schedule type.
    std::string text;
    for (int i = 0; i < 40; ++i) {
      TEventRecord rec;
      ClearEventRecord(rec);
      rec.BeginDate = int16_t(today_ + i % 5);
      rec.EndDate = rec.BeginDate;
      rec.EventType = EventTypeLetter(etMeeting);
      rec.Description[0] = "Imported " + std::to_string(i);
      text += EventCsvText(rec, rec.BeginDate, false);
    }
    ASSERT_TRUE(platform::ReplaceFile(importFile.string(), text).ok());
  }
  int32_t before = 0;
  ASSERT_TRUE(CalRecordCount(sched_, before).ok());
  test::ChildProcess other(test::HelperProgram("stations", "calvenor_calfiles_station"),
                           {prog_.str(), "ZZ", "append", "150", "5", "1"}, 60000);
  ASSERT_TRUE(Switches.ImportAtStart);
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    MonthScreen->Timer1->Tick();
    // The tally, as the menu's import shows it.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].find("IMPORT.TXT: " + calvenor::GetText(1957)), std::string::npos) << boxes.Shown()[0];
    EXPECT_NE(boxes.Shown()[0].find(calvenor::GetText(2805) + " 40"), std::string::npos) << boxes.Shown()[0];
  }
  EXPECT_FALSE(Switches.ImportAtStart);
  EXPECT_FALSE(platform::FileExists(importFile.string()));
  const std::vector<std::string> appended = other.Lines();
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(appended.size(), 150u);

  std::map<std::string, int> seen;
  std::map<int32_t, int> numbers;
  CalSetReader reader;
  ASSERT_TRUE(reader.Open(sched_, "TEST").ok());
  int32_t count = 0;
  ASSERT_TRUE(reader.RecordCount(count).ok());
  EXPECT_EQ(count, before + 150 + 40);
  ASSERT_TRUE(reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
                ++numbers[n];
                const std::string d = rec.Description[0].str();
                if (d.rfind("Imported ", 0) == 0) ++seen[d];
                if (rec.ProjectNum.str().rfind("ZZ-", 0) == 0) ++seen[rec.ProjectNum.str()];
                return true;
              }).ok());
  EXPECT_EQ(seen.size(), 190u);
  for (const auto& [key, times] : seen) EXPECT_EQ(times, 1) << key;
}


// The card files found at start with "/IP" go into their card files under
// the lock "PROJ" on the first tick after the painting (a busy lock: on a
// later tick); a card whose key the file holds, or an earlier line gave, is
// not added again, and "/IPX" deletes the files read.
TEST_F(MainTimerTest, CardImportAtStartAddsNewKeysOnceUnderTheCardLock) {
  test::WriteCardSet(prog_.path(), "PROJ", {test::NewCard("ACME", "Acme")});
  StartupInput.Args = {"/TU=AB", "/IP", "/IPX"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  ASSERT_TRUE(Switches.ImportPhoneAtStart);
  std::string text;
  for (const char* id : {"ACME", "NEWONE", "NEWONE", "OTHER"})
    text += CardCsvText(test::NewCard(id, std::string("Client ") + id), false, MainConfig);
  const std::string importFile = (prog_.path() / "IMPPROJ.TXT").string();
  ASSERT_TRUE(platform::ReplaceFile(importFile, text).ok());

  // Another station holds the card files: nothing yet.
  const std::string other = "ZZ  MSDC !!         ffffff.1        ffffff-boot-1-1\r\n";
  ASSERT_TRUE(platform::ReplaceFile(LockFilePath("PROJ"), other).ok());
  MonthScreen->Timer1->Tick();
  EXPECT_TRUE(Switches.ImportPhoneAtStart);
  EXPECT_TRUE(platform::FileExists(importFile));
  ASSERT_TRUE(platform::DeleteFile(LockFilePath("PROJ")).ok());
  Records.DueAlarmIndex = 0;
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    MonthScreen->Timer1->Tick();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].find(calvenor::GetText(2805) + " 2"), std::string::npos) << boxes.Shown()[0];
    EXPECT_NE(boxes.Shown()[0].find(calvenor::GetText(2806) + " 2"), std::string::npos) << boxes.Shown()[0];
  }
  EXPECT_FALSE(Switches.ImportPhoneAtStart);
  EXPECT_FALSE(platform::FileExists(importFile));
  EXPECT_FALSE(platform::FileExists(LockFilePath("PROJ")));

  UseProjectCards();
  const auto size = fs::file_size(CardFilePath("DAF"));
  std::vector<std::string> ids;
  for (int32_t n = 1; n < int32_t(size / TCardRecord::kSize); ++n) {
    TCardRecord card;
    ASSERT_TRUE(ReadCardInto(n, card, "TEST").ok());
    ids.push_back(card.CardId.str());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"ACME", "NEWONE", "OTHER"}));
}

// The phone book's text file may give cards without a key by their names
// (1 to 12 characters); its CSV file and the project files may not. The
// window counts the cards taken with their keys.
TEST_F(MainTimerTest, PhoneBookTextCardsWithoutAKeyGoByTheirNames) {
  test::WriteCardSet(prog_.path(), "PROJ", {test::NewCard("ACME", "Acme")});
  test::WriteCardSet(prog_.path(), "PHONBOOK", {test::NewCard("OLD", "Old")}, kPhoneBookCards);
  StartupInput.Args = {"/TU=AB", "/IP"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  const auto write = [&](const char* name, std::vector<TCardRecord> cards, bool csv) {
    std::string text;
    for (const TCardRecord& c : cards) text += CardCsvText(c, csv, MainConfig);
    ASSERT_TRUE(platform::ReplaceFile((prog_.path() / name).string(), text).ok());
  };
  write("IMPPHON.TXT", {test::NewCard("", "Jones"), test::NewCard("", "Name far too long"), test::NewCard("SMITH", "Smith")},
        false);
  write("IMPPHON.CSV", {test::NewCard("", "Brown")}, true);
  write("IMPPROJ.TXT", {test::NewCard("", "Green")}, false);
  MonthScreen->DateReport->SetText("");
  Records.DueAlarmIndex = 0;
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    MonthScreen->Timer1->Tick();
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
  EXPECT_FALSE(Switches.ImportPhoneAtStart);
  const auto names = [](bool phone) {
    if (phone) UsePhoneBookCards();
    else UseProjectCards();
    std::vector<std::string> got;
    const auto size = fs::file_size(CardFilePath("DAF"));
    for (int32_t n = 1; n < int32_t(size / TCardRecord::kSize); ++n) {
      TCardRecord card;
      EXPECT_TRUE(ReadCardInto(n, card, "TEST").ok());
      got.push_back(card.Name.str());
    }
    UseProjectCards();
    return got;
  };
  EXPECT_EQ(names(true), (std::vector<std::string>{"Old", "Jones", "Smith"}));
  EXPECT_EQ(names(false), (std::vector<std::string>{"Acme"}));
  EXPECT_EQ(MonthScreen->DateReport->Text(), "2: SMITH");
  EXPECT_FALSE(MonthScreen->DateReport->Visible());
}

// The imports at start tell what they did, as the menu's imports do: the
// lines stored, those held already and the rejected ones with their line
// numbers and reasons; the good lines after a bad one are stored. A file
// with rejected lines is not deleted by "/IAX" or "/IPX" (nothing of it is
// lost); a file that cannot be read is named.
TEST_F(MainTimerTest, ImportsAtStartTellTheirTallyAndKeepAFileWithRejectedLines) {
  const fs::path events = prog_.path() / "IMPORT.CSV";
  StartupInput.Args = {"/TU=AB", "/IA=" + events.string(), "/IAX", "/IP", "/IPX"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  const auto item = [&](const std::string& tag) {
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(today_ + 1);
    rec.EventType = EventTypeLetter(etMeeting);
    rec.Description[0] = tag;
    return EventCsvText(rec, rec.BeginDate, true);
  };
  std::string bad = item("impossible");
  bad.replace(bad.find("\",\"") + 3, bad.find("\",\"", bad.find("\",\"") + 3) - bad.find("\",\"") - 3, "2/30/24");
  ASSERT_TRUE(platform::ReplaceFile(events.string(), item("one") + bad + item("two")).ok());
  const std::string cards = (prog_.path() / "IMPPROJ.CSV").string();
  ASSERT_TRUE(platform::ReplaceFile(cards, CardCsvText(test::NewCard("NEWONE", "New"), true, MainConfig) + "\"SHORT\",\"line\"\r\n" +
                                               CardCsvText(test::NewCard("LATER", "Later"), true, MainConfig))
                  .ok());
  Records.DueAlarmIndex = 0;
  test::MessageBoxes boxes;
  boxes.Answer(1).Answer(1);
  MonthScreen->Timer1->Tick();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const std::string& shown : boxes.Shown()) {
    EXPECT_NE(shown.find(calvenor::GetText(2805) + " 2"), std::string::npos) << shown;
    EXPECT_NE(shown.find(calvenor::GetText(2808) + " 1"), std::string::npos) << shown;
  }
  // The cards first (the timer's order), then the events.
  EXPECT_NE(boxes.Shown()[0].find("IMPPROJ.CSV, line 2: 2 fields where the layout has 33"), std::string::npos)
      << boxes.Shown()[0];
  EXPECT_NE(boxes.Shown()[1].find("line 2: field 2: not a date"), std::string::npos) << boxes.Shown()[1];
  // The progress line told each event line read; it is hidden at the end.
  EXPECT_EQ(MonthScreen->DateReport->Text(), "3: " + TrimStr(FormatDate(today_ + 1, false, true)));
  EXPECT_FALSE(MonthScreen->DateReport->Visible());
  EXPECT_TRUE(platform::FileExists(events.string()));
  EXPECT_TRUE(platform::FileExists(cards));
  UseProjectCards();
  for (const char* id : {"NEWONE", "LATER"}) EXPECT_NE(FindCardForward(id, 0, 1), kCardNotFound) << id;
}

// The start macro is the user's own START<initials>.DAM, played once; the
// shared STARTUP.DAM of an office with no main user is not played.
TEST_F(MainTimerTest, StartMacroIsTheUsersOwnAndPlaysOnce) {
  std::vector<std::string> played;
  MainCommands.RunMacroFile = [&](const std::string& path) { played.push_back(path); };
  ASSERT_TRUE(platform::ReplaceFile((prog_.path() / "STARTUP.DAM").string(), "x").ok());
  Open();
  EXPECT_TRUE(played.empty());  // nothing of AB's own, and no main user set the shared one up
  MonthScreen->Free();
  MonthScreen = nullptr;
  ASSERT_TRUE(platform::ReplaceFile((prog_.path() / "STARTAB.DAM").string(), "x").ok());
  StartupInput.Args = {"/TU=AB"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  Records.DueAlarmIndex = 0;
  TickAt(15, 23, 58, 20);
  TickAt(15, 23, 58, 30);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(fs::path(played[0]).filename(), "STARTAB.DAM");
  MainCommands.RunMacroFile = nullptr;
}

// The merge with the second data directory asked for (Ctrl+Shift+F10 or
// "/EX") runs once, then the reindex it asked for, then the month again.
TEST_F(MainTimerTest, SecondDirectoryMergeRunsOnceWhenAskedFor) {
  Open();
  int merged = 0, reindexed = 0;
  MainCommands.SyncSecondDataDir = [&] { ++merged; };
  MainCommands.ToolsDeleteClick = [&](platform::TObject* s, char) {
    EXPECT_EQ(s, MonthScreen->MenuItem("FileIndex"));
    ++reindexed;
  };
  Switches.SyncSecondDirPending = true;
  Switches.ReindexAfterSync = true;
  TickAt(15, 23, 58, 10);
  EXPECT_EQ(merged, 0);  // only while the data directory is the one with a second copy
  State.InSecondDataDir = true;
  TickAt(15, 23, 58, 20);
  TickAt(15, 23, 58, 30);
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(reindexed, 1);
  EXPECT_FALSE(Switches.SyncSecondDirPending);
  MainCommands.SyncSecondDataDir = nullptr;
  MainCommands.ToolsDeleteClick = nullptr;
}

}  // namespace
}  // namespace calvenor
