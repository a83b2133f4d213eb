/*
 * Runs the commands that move an event, mark it done and take back its zipped log copy against
 * real schedule and month log files, and compares the stored records afterwards. The fixture's
 * helpers add an item, set the global drag or log state a screen would have set, call the command
 * and read the record back by number. Because that state is shared, order matters: the log files
 * are named before a log record is read, and queued answers stand ready before a command that
 * asks. Later tests repeat a command with the storage failing at its file operations in turn, and
 * check that the item still stands once, the set's files agree and no lock file stays.
 */
#include "events/moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/calappend.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/switches.h"
#include "core/textutil.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/plans.h"
#include "events/recur.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "tests/support/filefaults.h"
#include "tests/support/messageboxes.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/daynumbers.h"

namespace calvenor {
namespace {

using test::OfficeTest;

using test::Day;

// Searches every exception slot, so a test need not know which one the command filled. Free slots
// hold 0, so this is only meaningful for a real day number.
bool HasException(const TEventRecord& rec, int day) {
  return std::find(rec.ExceptionDates.begin(), rec.ExceptionDates.end(), day) != rec.ExceptionDates.end();
}

// Record numbers in these tests start at 1, and Count includes record 0, which is no item. One
// added item therefore gives a Count of 2, and Count before an append is the number the new record
// gets.
class MovesTest : public OfficeTest {
 protected:
  // These are globals that outlive a test. ADoneOccurrenceIsACopyForItsDay, for one, ends with
  // RecurringListMode on, and without the reset here the next test's done mark on an occurrence
  // would hit the series itself.
  void SetUp() override {
    OfficeTest::SetUp();
    MoveContext = TMoveContext{};
    RecurringListMode = false;
    GenLedgerMode = false;
    FormEntries.ProjectPlan = nullptr;
    ClearAlarmTable();
    Records.DueAlarmIndex = 0;
  }
  // A test may have stored a lambda in ProjectPlan that refers to its own local variables. Those
  // are gone once the test body returns, so the hook is dropped before the base class tears the
  // rest down.
  void TearDown() override {
    FormEntries.ProjectPlan = nullptr;
    GenLedgerMode = false;
    OfficeTest::TearDown();
  }

  std::string Sched() const { return Paths.SchedPath.str(); }
  // The office fixture numbers its month logs from February, so index 1 is the log of March 2005,
  // the month of State.Today, and index 2 the one that moves into another month end up in.
  std::string February() const { return test::OfficeLogPath(0); }
  std::string March() const { return test::OfficeLogPath(1); }
  std::string April() const { return test::OfficeLogPath(2); }

  // The writer leaves the number of the record it wrote in WriterState.CalRecNum. It must be taken
  // before another write replaces it. A failed write is only reported, not thrown, so the number
  // returned then says nothing.
  int32_t AddSched(const TEventRecord& rec) {
    EXPECT_TRUE(test::WriteNewItem(rec, false));
    return WriterState.CalRecNum;
  }
  int32_t AddLog(const TEventRecord& rec) {
    EXPECT_TRUE(test::WriteNewItem(rec, true));
    return WriterState.CalRecNum;
  }
  TEventRecord Meeting(int day, const std::string& tag, const std::vector<std::string>& people = {"AB"}) {
    return test::OfficeScheduleItem(day, tag, people);
  }
  // The series starts on Thursday 3 March 2005 and runs to Thursday 29 December. State.Today, 10
  // March, and the 17 March used in most tests are thus both occurrences. Index 3 is Thursday
  // because the weekdays count from Monday as 0.
  TEventRecord Weekly(const std::string& tag, const std::vector<std::string>& people = {"AB"}) {
    TEventRecord series = Meeting(Day(2005, 3, 3), tag, people);
    series.Recurring = 1;
    series.EndDate = int16_t(Day(2005, 12, 29));
    series.WeekdayUsed[3] = 1;  // Thursdays
    series.WeekdayCode[3] = 0;
    return series;
  }

  // The screens' drag context for record r, dragged from `from` (the
  // selected day), and the move.
  bool Drag(int32_t r, int from, int to, int time, bool log = false) {
    // LogMode and the log's file names have to be set before the path is taken: Paths.LogPath
    // names the log of the month of `from` only after SetLogFileNames. With the order turned round
    // the record would be read from whatever log was named last.
    State.LogMode = log;
    State.SelectedDay = from;
    if (log) SetLogFileNames(from);
    const std::string daf = log ? Paths.LogPath.str() : Sched();
    // The old dates come from the stored record, not from Records.EventRec, so a test may leave an
    // outdated item in that buffer and still drag with the dates on disk.
    const TEventRecord rec = Record(daf, r);
    MoveContext = TMoveContext{};
    MoveContext.DragRecNum = r;
    // The source day decides what is being dragged: the event, one occurrence of a series, or the
    // reminder when it is the remind date. It is therefore passed separately and not derived from
    // the record's begin date.
    MoveContext.DragSourceDay = from;
    MoveContext.MoveOldStartDay = rec.BeginDate;
    MoveContext.MoveOldEndDay = rec.EndDate;
    const bool ok = MoveEvent(r, to, time, false);
    // Back to schedule mode whether or not the move worked, since the helpers and commands that
    // follow read this global. The result is held in `ok` so that the reset comes before the
    // return.
    State.LogMode = false;
    return ok;
  }

  // `day` is the day the mark is made on, which for a series or a reminder is not the begin date.
  // `quiet` suppresses the question about a shared event, and `allow` must be true for marks in
  // the log, as the cheque test shows.
  bool Done(int32_t r, int day, char command = 'M', bool quiet = false, bool log = false, bool allow = false) {
    State.LogMode = log;
    if (log) SetLogFileNames(day);
    const bool ok = ToggleEventDone(r, command, allow, day, quiet);
    State.LogMode = false;
    return ok;
  }

  // Changes only the initials the commands compare with owners and people. Nothing is signed out
  // or reloaded, which is enough to play several users one after the other on the same files.
  void SignInAs(const std::string& initials) { State.CurrentUserInitials = initials; }

  void ExpectTotalsAgree() {
    const auto diffs = test::TotalsDisagreements();
    EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
  }
  void ExpectSetsConsistent() {
    // All four files are checked even when a test touched one, so a write that landed in the wrong
    // month's set shows up here as well.
    for (const std::string& daf : {Sched(), February(), March(), April()})
      EXPECT_EQ(test::CalSetDisagreements(daf), std::vector<std::string>{}) << daf;
  }
};

// ---------------------------------------------------------------------------
// Times

TEST_F(MovesTest, HoursBetweenAndBack) {
  struct Case {
    int begin, end;
    double hours;
  };
  // Times past midnight come in two forms. An end below the begin wraps a day: 2400 to 130 is 1.5
  // - 24 + 24 = 1.5 hours. An end above 2400 is taken as it stands: 2200 to 2500 is 3 hours.
  for (const Case& c : {Case{900, 1030, 1.5}, Case{1345, 1400, 0.25}, Case{2400, 130, 1.5}, Case{2200, 2500, 3.0},
                        Case{0, 45, 0.75}}) {
    EXPECT_NEAR(HoursBetween(c.begin, c.end), c.hours, 1e-9) << c.begin << "-" << c.end;
  }
  struct Back {
    double hours;
    int hhmm;
  };
  // Thirds of an hour have no exact binary form. 20 minutes plus 10 hours 40 may add up to
  // slightly less than 11, and cutting off instead of rounding would give 1059.
  const double third = HoursBetween(900, 920), twoThirds = DecimalHours(1040);
  // Rounding to the minute has to carry into the hour: 9.999999 becomes 1000, not 959 or 960.
  // Hours are not wrapped at a day either, so 26.0 stays 2600.
  for (const Back& b : {Back{15.75, 1545}, Back{1.5, 130}, Back{14.0, 1400}, Back{9.999999, 1000}, Back{26.0, 2600},
                        Back{0.25, 15}, Back{third + twoThirds, 1100}, Back{12.0 - 1.0 / 3, 1140}}) {
    EXPECT_EQ(HoursToHHMM(b.hours), b.hhmm) << b.hours;
  }
}

// ---------------------------------------------------------------------------
// Moving schedule items

TEST_F(MovesTest, AMoveKeepsLengthAlarmLeadAndReminderLead) {
  // All days in the table are offsets from the fixture's today except the April one, which is
  // fixed so that the move surely crosses a month end.
  const int t = State.Today;
  struct Case {
    const char* name;
    int type;       // event type number
    int span;       // days after the begin day
    int begin, end, alarm, remindLead;
    int to, time;   // new day, new begin time (0 keeps it)
    int wantBegin, wantEnd, wantAlarm, wantSpan, wantType;
  };
  // The end and the alarm follow the begin time by their distance from it. For 900-1030 with an
  // alarm at 845, a new begin of 1415 gives 1415 + 90 minutes = 1545 and 1415 - 15 minutes = 1400.
  // An overnight item of 2200 to 100 lasts three hours: begun at 2300 it still ends the next day
  // at 200, but begun at 900 it ends at 1200 and its span drops from 1 to 0. An alarm of 0 means
  // none and stays 0.
  const Case cases[] = {
      {"another day keeps the times", 2, 0, 900, 1030, 845, 0, t + 5, 0, 900, 1030, 845, 0, 2},
      {"a new time keeps length and alarm lead", 2, 0, 900, 1030, 845, 0, t + 5, 1415, 1415, 1545, 1400, 0, 2},
      {"midnight", 2, 0, 900, 1030, 845, 0, t + 5, 2400, 2400, 130, 2400, 0, 2},
      {"three days into another month", 2, 2, 900, 1030, 0, 0, Day(2005, 4, 20), 0, 900, 1030, 0, 2, 2},
      {"three hundred days keep their length", 6, 300, 0, 0, 0, 0, t - 20, 0, 0, 0, 0, 300, 6},
      {"overnight later", 2, 1, 2200, 100, 0, 0, t + 1, 2300, 2300, 200, 0, 1, 2},
      {"overnight moved into one day", 2, 1, 2200, 100, 2130, 0, t + 1, 900, 900, 1200, 830, 0, 2},
      {"an appointment past midnight: a meeting", 4, 0, 2200, 2330, 0, 0, t, 2330, 2330, 100, 0, 1, 2},
      {"an appointment stays on one day", 4, 2, 900, 1000, 0, 0, t + 3, 0, 900, 1000, 0, 0, 4},
      {"the reminder keeps its lead", 2, 0, 900, 1000, 0, 3, t + 7, 0, 900, 1000, 0, 0, 2},
      {"an alarm never falls before the day", 2, 0, 900, 1000, 830, 0, t + 2, 15, 15, 115, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is a new record whose subject is the case name, so earlier cases stay in the
    // schedule and the consistency check after the loop covers all of them together.
    TEventRecord rec = Meeting(t + 1, c.name);
    rec.EventType = EventTypeLetter(c.type);
    rec.EndDate = int16_t(t + 1 + c.span);
    rec.BeginTime = int16_t(c.begin);
    rec.EndTime = int16_t(c.end);
    rec.AlarmTime = int16_t(c.alarm);
    // Left at 0 without a lead, since 0 is what the record holds for no reminder. With a lead of 3
    // the reminder starts at t - 2 and has to end at t + 4 when the event goes to t + 7.
    if (c.remindLead > 0) rec.RemindDate = int16_t(t + 1 - c.remindLead);
    const int32_t r = AddSched(rec);
    ASSERT_TRUE(Drag(r, t + 1, c.to, c.time));
    const TEventRecord moved = Record(Sched(), r);
    EXPECT_EQ(moved.BeginDate, c.to);
    // The span is checked apart from the begin date, because a new begin time can lengthen or
    // shorten it: the appointment of 2200-2330 put at 2330 ends at 100 the next day, so its span
    // becomes 1 and its type changes to 2.
    EXPECT_EQ(moved.EndDate - moved.BeginDate, c.wantSpan);
    EXPECT_EQ(moved.BeginTime, c.wantBegin);
    EXPECT_EQ(moved.EndTime, c.wantEnd);
    EXPECT_EQ(moved.AlarmTime, c.wantAlarm);
    EXPECT_EQ(moved.EventType, EventTypeLetter(c.wantType));
    EXPECT_EQ(moved.RemindDate, c.remindLead > 0 ? c.to - c.remindLead : 0);
    EXPECT_EQ(moved.Description[0].str(), c.name);
    // Callers find the moved item through MovedRecNum. For a one-time schedule item this is the
    // record it had before, as it is rewritten in place.
    EXPECT_EQ(MoveContext.MovedRecNum, r);
  }
  ExpectSetsConsistent();
  EXPECT_TRUE(LockFiles().empty());
  EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
}

TEST_F(MovesTest, OnlyTheBufferChangesWithTheTimeOnlyFlag) {
  const int32_t r = AddSched(Meeting(State.Today + 1, "buffer"));
  Records.EventRec = Record(Sched(), r);
  // The alarm is set in the buffer alone. The 1400 expected below can therefore only come from the
  // buffer's own lead of 15 minutes and not from the stored record.
  Records.EventRec.AlarmTime = 845;
  // With the last argument true the day is given as 0 and nothing is written. The stored item
  // keeps 900 while the buffer holds the new times, as a screen needs for an item it has not saved
  // yet.
  ASSERT_TRUE(MoveEvent(r, 0, 1415, true));
  EXPECT_EQ(Records.EventRec.BeginTime, 1415);
  EXPECT_EQ(Records.EventRec.EndTime, 1545);
  EXPECT_EQ(Records.EventRec.AlarmTime, 1400);
  EXPECT_EQ(Record(Sched(), r).BeginTime, 900);
}

TEST_F(MovesTest, AReminderDraggedFromItsDayMovesOnlyTheReminder) {
  TEventRecord rec = Meeting(State.Today + 10, "reminded");
  rec.RemindDate = int16_t(State.Today);
  const int32_t r = AddSched(rec);
  // The source day equals the remind date and not the begin date, and that makes this a drag of
  // the reminder. The time of 1500 has no effect, because the event's own begin time stays 900.
  ASSERT_TRUE(Drag(r, State.Today, State.Today + 4, 1500));
  const TEventRecord moved = Record(Sched(), r);
  EXPECT_EQ(moved.RemindDate, State.Today + 4);
  EXPECT_EQ(moved.BeginDate, State.Today + 10);
  EXPECT_EQ(moved.BeginTime, 900);
  // Never past the event itself.
  ASSERT_TRUE(Drag(r, State.Today + 4, State.Today + 30, 0));
  EXPECT_EQ(Record(Sched(), r).RemindDate, State.Today + 10);
}

TEST_F(MovesTest, AnOccurrenceBecomesACopyAndTheDayLeavesTheSeries) {
  // The series is record 1, so the copy becomes record 2 and Count is 3 with record 0. The series
  // is shared with CD so that the notice about the copy can be checked further down.
  const int32_t series = AddSched(Weekly("weekly", {"AB", "CD"}));
  const int thursday = Day(2005, 3, 17);
  ASSERT_TRUE(Drag(series, thursday, thursday + 1, 1400));
  ASSERT_EQ(Count(Sched()), 3);
  const int32_t c = MoveContext.MovedRecNum;
  EXPECT_EQ(c, 2);
  const TEventRecord copy = Record(Sched(), c);
  EXPECT_EQ(copy.Recurring, 0);
  EXPECT_EQ(copy.BeginDate, thursday + 1);
  EXPECT_EQ(copy.EndDate, thursday + 1);
  EXPECT_EQ(copy.BeginTime, 1400);
  EXPECT_EQ(copy.EndTime, 1530);
  // The copy must carry its own number here. It starts from the series' data, and a HomeRecNum
  // taken over unchanged would still point at the series.
  EXPECT_EQ(copy.HomeRecNum, c);
  EXPECT_EQ(copy.Owner.str(), "AB");
  const TEventRecord after = Record(Sched(), series);
  EXPECT_EQ(after.Recurring, 1);
  EXPECT_EQ(after.BeginDate, Day(2005, 3, 3));
  // The two writes belong together. A copy without the exception would show the event on both 17
  // and 18 March, and the exception without a copy would lose it.
  EXPECT_TRUE(HasException(after, thursday));
  EXPECT_TRUE(IsExceptionDate(1, thursday));
  ExpectSetsConsistent();
  // CD hears of the new item.
  std::vector<TUserNotice> notices;
  ASSERT_TRUE(ClaimUserNotices("CD", notices));
  ASSERT_FALSE(notices.empty());
  // Only the last notice is compared, since adding the shared series may have left CD an earlier
  // one.
  EXPECT_EQ(notices.back().RecNum, c);
}

TEST_F(MovesTest, AMoveKeepsWhatAnotherStationChangedMeanwhile) {
  const int32_t r = AddSched(Meeting(State.Today + 1, "shared", {"AB", "CD"}));
  // The screen shows the item; then another station changes it.
  Records.EventRec = Record(Sched(), r);
  // WriteCalRecord stores what is in Records.EventRec, so the other station's change is played by
  // putting it in the buffer, writing, and then putting the old contents back. The buffer is then
  // behind the file, just like a screen that has not been refreshed.
  const TEventRecord shown = Records.EventRec;
  TEventRecord changed = shown;
  changed.Description[1] = "added at CD's desk";
  changed.Employees[2] = "EF";
  Records.EventRec = changed;
  ASSERT_TRUE(WriteCalRecord(Sched(), r, "T").ok());
  Records.EventRec = shown;

  ASSERT_TRUE(Drag(r, State.Today + 1, State.Today + 2, 0));
  const TEventRecord moved = Record(Sched(), r);
  EXPECT_EQ(moved.BeginDate, State.Today + 2);
  // A move that wrote the buffer back would erase the added line and drop EF from the people. The
  // new dates have to be applied to the record as it is read from the file at the time of the
  // move.
  EXPECT_EQ(moved.Description[1].str(), "added at CD's desk");
  EXPECT_EQ(moved.Employees[2].str(), "EF");
}

TEST_F(MovesTest, APhoneCardDroppedOnADayBecomesAnAppointment) {
  // A card has no end time to carry over, so the length comes from this setting: 1045 plus 60
  // minutes is 1145.
  PersonalConfig.PartitionMinutes = 60;
  ClearCardRec();
  Records.CardRec.CardId = "SMITHJ";
  Records.CardRec.FirstName = "John";
  Records.CardRec.Name = "Smith";
  const int32_t before = Count(Sched());
  State.SelectedDay = State.Today + 2;
  MoveContext = TMoveContext{};
  // This flag makes MoveEvent build a new item from Records.CardRec. The 7 passed as record number
  // is therefore not an item of the schedule, which may well hold fewer records.
  MoveContext.DraggingPhoneCard = true;
  MoveContext.DragSourceDay = State.Today;
  MoveContext.MoveOldStartDay = MoveContext.MoveOldEndDay = int16_t(State.Today + 2);
  ASSERT_TRUE(MoveEvent(7, State.Today + 2, 1045, false));
  ASSERT_EQ(Count(Sched()), before + 1);
  // The old count is the number of the appended record, as records are numbered from 0.
  const TEventRecord rec = Record(Sched(), before);
  EXPECT_EQ(rec.Description[0].str(), "John Smith");
  EXPECT_EQ(rec.EventType, EventTypeLetter(etAppointment));
  EXPECT_EQ(rec.BeginDate, State.Today + 2);
  EXPECT_EQ(rec.EndDate, State.Today + 2);
  EXPECT_EQ(rec.BeginTime, 1045);
  EXPECT_EQ(rec.EndTime, 1145);
  EXPECT_TRUE(rec.ProjectNum.empty());
  EXPECT_EQ(rec.Owner.str(), "AB");

  // A card without a name makes nothing.
  ClearCardRec();
  EXPECT_FALSE(MoveEvent(7, State.Today + 2, 1045, false));
  EXPECT_EQ(Count(Sched()), before + 1);
  EXPECT_TRUE(Shown(GetText(1615)));
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, ARecordThatIsNotThereIsNotWritten) {
  AddSched(Meeting(State.Today, "only one"));
  // With one item the file holds records 0 and 1. So 0 is the record that is no item, 2 is the
  // first number past the end and 50 is far past it. Writing to 2 would lengthen the file, which
  // the count below would show.
  for (int32_t r : {0, 2, 50}) {
    dialogs.clear();
    EXPECT_FALSE(Drag(r, State.Today, State.Today + 1, 0)) << r;
    EXPECT_TRUE(Shown(GetText(1616))) << r;
    EXPECT_FALSE(Done(r, State.Today)) << r;
  }
  EXPECT_EQ(Count(Sched()), 2);
  EXPECT_EQ(Record(Sched(), 1).BeginDate, State.Today);
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, AnItemOfAPlanOffersThePlanInstead) {
  TEventRecord rec = Meeting(State.Today, "plan step");
  rec.ProjectNum = "ACME";
  rec.PlanName = "ACME";
  const int32_t r = AddSched(rec);
  std::string shownFor;
  uint8_t mode = 0;
  // The hook stands in for the plan window. It copies ProjectPlanMode while it runs, because the
  // mode is 1 only during the call and has to be 0 again afterwards.
  FormEntries.ProjectPlan = [&](const TPlanRequest& request) {
    shownFor = request.ProjectId;
    mode = ProjectPlanMode;
  };
  // Answer 1 accepts the offer to open the plan. The drag still returns false, since the item
  // itself was not moved, and the repaint request lets the views show what the plan changed.
  answers = {1};
  EXPECT_FALSE(Drag(r, State.Today, State.Today + 1, 0));
  EXPECT_EQ(shownFor, "ACME");
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(ProjectPlanMode, 0);
  EXPECT_EQ(RepaintViews, 1);
  EXPECT_EQ(Record(Sched(), r).BeginDate, State.Today);
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, AMoveAwayFromTodayFreesItsAlarm) {
  TEventRecord rec = Meeting(State.Today, "today", {"AB"});
  rec.BeginTime = 1500;
  rec.EndTime = 1600;
  rec.AlarmTime = 1445;
  const int32_t r = AddSched(rec);
  UpdateAlarmList();
  ASSERT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), r);

  // Same day, later time: the alarm keeps its 15 minutes and goes from 1445 to 1545. The due alarm
  // in memory has to follow at once, without another call of UpdateAlarmList.
  ASSERT_TRUE(Drag(r, State.Today, State.Today, 1600));
  EXPECT_EQ(Records.DueAlarms.Time(Records.DueAlarmIndex), 1545);
  ASSERT_TRUE(Drag(r, State.Today, State.Today + 1, 0));
  // Index 0 means that no alarm is due. Moved back to today two lines on, the item must be listed
  // again, so the move has to add alarms as well as free them.
  EXPECT_EQ(Records.DueAlarmIndex, 0);
  ASSERT_TRUE(Drag(r, State.Today + 1, State.Today, 0));
  ASSERT_NE(Records.DueAlarmIndex, 0);
  EXPECT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), r);

  // Today's occurrence of a series moved to a later time today: the copy
  // rings, the series no more today.
  ASSERT_TRUE(Drag(r, State.Today, State.Today + 1, 0));
  TEventRecord weekly = Weekly("weekly alarm");
  weekly.EventType = EventTypeLetter(etAppointment);
  weekly.BeginTime = 1200;
  weekly.EndTime = 1300;
  weekly.AlarmTime = 1150;
  // The first item was moved to tomorrow just before, so the series is the only one that can be
  // due today. Its alarm at 1150 leads by 10 minutes, which gives 1650 for the copy at 1700.
  const int32_t series = AddSched(weekly);
  UpdateAlarmList();
  ASSERT_NE(Records.DueAlarmIndex, 0);
  ASSERT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), series);
  ASSERT_TRUE(Drag(series, State.Today, State.Today, 1700));
  const int32_t copy = MoveContext.MovedRecNum;
  ASSERT_NE(Records.DueAlarmIndex, 0);
  EXPECT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), copy);
  EXPECT_EQ(Records.DueAlarms.Time(Records.DueAlarmIndex), 1650);
  // Slots count from 1, and a time of 0 marks a free one whose record number means nothing. The
  // whole table is searched, as the series could still wait behind the alarm that is due first.
  for (int k = 1; k <= Records.DueAlarms.SlotCount(); ++k) {
    if (Records.DueAlarms.Time(k) != 0) {
      EXPECT_NE(Records.DueAlarms.RecNum(k), series);
    }
  }
}

// ---------------------------------------------------------------------------
// Moving log items

TEST_F(MovesTest, ALogItemMovedIntoAnotherMonthIsAppendedThereBeforeItsOldCopyIsMarked) {
  // A second item stays in March, to show that only the dragged record gets the deleted mark and
  // that the totals still count the one left.
  const int32_t first = AddLog(test::OfficeLogItem(9, State.Today, 120, "ACME", "fee"));
  const int32_t r = AddLog(test::OfficeLogItem(9, State.Today + 1, 80, "BETA", "moving fee"));
  ASSERT_TRUE(Drag(r, State.Today + 1, Day(2005, 4, 4), 0, true));
  ASSERT_EQ(Count(April()), 2);
  // The record number alone no longer identifies the item, because each month's log numbers its
  // own records. A caller needs MovedPath along with it, compared here without regard to case.
  EXPECT_EQ(MoveContext.MovedRecNum, 1);
  EXPECT_EQ(UpperCaseStr(MoveContext.MovedPath), UpperCaseStr(April()));
  const TEventRecord moved = Record(April(), 1);
  EXPECT_EQ(moved.Description[0].str(), "moving fee");
  EXPECT_EQ(moved.BeginDate, Day(2005, 4, 4));
  EXPECT_EQ(moved.Deleted, 0);
  EXPECT_EQ(Record(March(), r).Deleted, 1);
  EXPECT_EQ(Record(March(), first).Deleted, 0);
  ExpectTotalsAgree();
  ExpectSetsConsistent();

  // Within its month the item stays where it is.
  ASSERT_TRUE(Drag(1, Day(2005, 4, 4), Day(2005, 4, 9), 0, true));
  EXPECT_EQ(Count(April()), 2);
  EXPECT_EQ(Record(April(), 1).BeginDate, Day(2005, 4, 9));
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, ALongNoteMovesWithItsCompanion) {
  // A long note is written by hand, because AddLog has no way to give the second half. The writer
  // takes that from HasCompanion and CompanionLines, and CalRecNum 0 with NewItem set makes it
  // append instead of replacing a record.
  State.LogMode = true;
  SetLogFileNames(State.Today);
  TEventRecord clock = test::OfficeLogItem(16, State.Today, 0, "", "clocked");
  clock.BeginTime = 800;
  clock.EndTime = 1700;
  WriterState.HasCompanion = true;
  WriterState.CompanionLines[0] = "second half";
  Records.EventRec = clock;
  State.NewItem = true;
  NoteLoadedItem(Records.EventRec, 0, 0);
  WriterState.CalRecNum = 0;
  Cards.CurrentCardNum = kCardNotFound;
  ASSERT_TRUE(test::WriteHeld().Saved);
  test::ClearModes();
  // Record 0, the note and its companion. The companion sits directly after its note, and the move
  // has to keep that order in April, since the pair is recognised by reading the next record.
  ASSERT_EQ(Count(March()), 3);
  const int32_t r = 1;

  ASSERT_TRUE(Drag(r, State.Today, Day(2005, 4, 1), 0, true));
  ASSERT_EQ(Count(April()), 3);
  EXPECT_EQ(Record(April(), 1).Description[0].str(), "clocked");
  EXPECT_EQ(Record(April(), 2).Description[0].str(), "second half");
  EXPECT_EQ(Record(April(), 2).BillMark, '2');
  EXPECT_TRUE(IsLongNoteCompanion(Record(April(), 1), Record(April(), 2)));
  EXPECT_EQ(Record(March(), 1).Deleted, 1);
  EXPECT_EQ(Record(March(), 2).Deleted, 1);
  ExpectSetsConsistent();
}

TEST_F(MovesTest, ABilledPeriodIsRolledBackOnlyWhenTheUserAgrees) {
  // ACME billed up to 5 March and 20 February.
  {
    // The bill fields are set directly on the stored card, newest first: slot 0 ends on 5 March,
    // slot 1 on 20 February. BoundSet has to name the card set before ReadCard, and
    // AssignCardFiles puts the usual binding back before the next item is written.
    const int32_t n = test::OfficeCardNumber("ACME");
    Cards.BoundSet = "PROJ";
    ASSERT_TRUE(ReadCard(n, "T").ok());
    TCardRecord& card = Records.CardRec;
    card.BillPeriodEnds[0] = int16_t(Day(2005, 3, 5));
    card.BillDates[0] = int16_t(Day(2005, 3, 6));
    card.BillPeriodEnds[1] = int16_t(Day(2005, 2, 20));
    card.BillDates[1] = int16_t(Day(2005, 2, 21));
    card.BillBalances[0] = 300.0;
    card.BillBalances[1] = 100.0;
    ASSERT_TRUE(WriteCard(n, "T").ok());
    AssignCardFiles();
  }
  const int32_t r = AddLog(test::OfficeLogItem(9, State.Today, 50, "ACME", "late fee"));
  const TCardRecord before = test::StoredCard("ACME");

  // The move from 10 to 1 March puts the item inside the period billed up to 5 March but after the
  // one up to 20 February. Only the newest bill is affected, and answer 2 declines to roll it
  // back.
  answers = {2};
  EXPECT_FALSE(Drag(r, State.Today, Day(2005, 3, 1), 0, true));
  EXPECT_TRUE(Shown(GetText(1604)));
  EXPECT_EQ(Record(March(), r).BeginDate, State.Today);
  EXPECT_EQ(test::StoredCard("ACME").BillPeriodEnds, before.BillPeriodEnds);

  dialogs.clear();
  answers = {1};
  ASSERT_TRUE(Drag(r, State.Today, Day(2005, 3, 1), 0, true));
  EXPECT_TRUE(Shown(GetText(1604) + GetText(1605) + "ACME"));
  EXPECT_EQ(Record(March(), r).BeginDate, Day(2005, 3, 1));
  const TCardRecord after = test::StoredCard("ACME");
  // The older bill has moved up into slot 0 with its date and balance, and slot 1 is empty. The
  // card's balance is unchanged, because the 50 was posted before and has only changed its day.
  EXPECT_EQ(after.BillPeriodEnds[0], Day(2005, 2, 20));
  EXPECT_EQ(after.BillDates[0], Day(2005, 2, 21));
  EXPECT_DOUBLE_EQ(after.BillBalances[0].value(), 100.0);
  EXPECT_EQ(after.BillPeriodEnds[1], 0);
  EXPECT_DOUBLE_EQ(after.Balance.value(), before.Balance.value());
  ExpectTotalsAgree();

  // A move that stays after the bills asks nothing.
  dialogs.clear();
  // After the rollback the last billed day is 20 February. Both 1 and 2 March lie after it, so
  // there is nothing left to ask.
  ASSERT_TRUE(Drag(r, Day(2005, 3, 1), Day(2005, 3, 2), 0, true));
  EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, AMoveThatCannotHaveTheCardLockWritesNothing) {
  {
    const int32_t n = test::OfficeCardNumber("ACME");
    Cards.BoundSet = "PROJ";
    ASSERT_TRUE(ReadCard(n, "T").ok());
    Records.CardRec.BillPeriodEnds[0] = int16_t(Day(2005, 3, 5));
    ASSERT_TRUE(WriteCard(n, "T").ok());
    AssignCardFiles();
  }
  const int32_t r = AddLog(test::OfficeLogItem(9, State.Today, 50, "ACME", "late fee"));
  // The lock is held as if by another station. The user agrees to the rollback first, and the card
  // lock fails after that. The item must not have been written by then, or its new date would
  // contradict a bill that still stands.
  HoldElsewhere("PROJ");
  answers = {1};
  EXPECT_FALSE(Drag(r, State.Today, Day(2005, 3, 1), 0, true));
  EXPECT_TRUE(Shown(GetText(1904)));
  EXPECT_EQ(Record(March(), r).BeginDate, State.Today);
  // The lock played by the test is removed first, so that any lock file found afterwards would be
  // one the refused move left itself.
  std::filesystem::remove(Path("PROJ.LOK"));
  EXPECT_TRUE(LockFiles().empty());
}

// ---------------------------------------------------------------------------
// Done marks

TEST_F(MovesTest, EachPersonOfASharedEventFinishesForThemselves) {
  const int32_t r = AddSched(Meeting(State.Today + 1, "shared", {"AB", "CD", "EF"}));
  struct Step {
    const char* who;
    const char* peopleAfter;
    int deleted;
  };
  // AB and CD finish by leaving the list, and the event stays open for the rest. EF is the last
  // one, so instead of leaving an event with nobody in it, the mark sets Deleted and keeps EF
  // listed.
  for (const Step& s : {Step{"CD", "AB,EF", 0}, Step{"AB", "EF", 0}, Step{"EF", "EF", 1}}) {
    SCOPED_TRACE(s.who);
    SignInAs(s.who);
    ASSERT_TRUE(Done(r, State.Today + 1, 'L', true));
    const TEventRecord rec = Record(Sched(), r);
    std::string people;
    for (const auto& e : rec.Employees)
      if (!e.empty()) people += (people.empty() ? "" : ",") + e.str();
    EXPECT_EQ(people, s.peopleAfter);
    EXPECT_EQ(rec.Deleted, s.deleted);
  }
  // Only the last one, which marked it done, left a stamp.
  const TEventRecord rec = Record(Sched(), r);
  EXPECT_EQ(rec.Description[1].str().rfind(GetText(1725) + "EF ", 0), 0u) << rec.Description[1].str();
  EXPECT_TRUE(rec.Description[2].empty());
  EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
}

TEST_F(MovesTest, TheSharedEventQuestion) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    bool written;
    int deleted;
    int people;
  };
  // The first answer is 1 for only me, 2 for everybody, 3 for cancel and 0 for a closed box. Only
  // 2 brings a second question, which has to be answered 1 before the event is marked for all.
  for (const Case& c : {Case{"only me", {1}, true, 0, 1}, Case{"everybody, confirmed", {2, 1}, true, 1, 2},
                        Case{"everybody, not confirmed", {2, 2}, false, 0, 2}, Case{"cancelled", {3}, false, 0, 2},
                        Case{"closed", {0}, false, 0, 2}}) {
    SCOPED_TRACE(c.name);
    const int32_t r = AddSched(Meeting(State.Today + 1, c.name, {"AB", "CD"}));
    answers.assign(c.answers.begin(), c.answers.end());
    dialogs.clear();
    EXPECT_EQ(Done(r, State.Today + 1), c.written);
    EXPECT_TRUE(Shown(GetText(1722)));
    const TEventRecord rec = Record(Sched(), r);
    EXPECT_EQ(rec.Deleted, c.deleted);
    // Looking at the first two places is enough, because the list closes up: when AB leaves, CD
    // moves into place 0 and place 1 becomes empty, which counts as 1.
    EXPECT_EQ(rec.Employees[0].empty() ? 0 : (rec.Employees[1].empty() ? 1 : 2), c.people);
  }
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, ADoneMarkOnAReminderDayClearsOnlyTheReminder) {
  TEventRecord rec = Meeting(State.Today + 5, "reminded");
  rec.RemindDate = int16_t(State.Today);
  const int32_t r = AddSched(rec);
  // The mark is made on the remind date and not on the event's day, five days later. That
  // difference is all that tells the command to clear the reminder and leave the event open.
  ASSERT_TRUE(Done(r, State.Today));
  const TEventRecord after = Record(Sched(), r);
  EXPECT_EQ(after.RemindDate, 0);
  EXPECT_EQ(after.Deleted, 0);
  // The lead is stored a second time in the set's index file. If only the record were cleared,
  // anything that goes by the index would still find a reminder there.
  ASSERT_TRUE(ReadCalIndex(CalCompanionPath(Sched(), "DAI"), 0, "T").ok());
  EXPECT_EQ(Records.CalIndexRec.RemindLeads[size_t(CalIndexSlot(r))], 0);
  // On its own day the event itself is done.
  ASSERT_TRUE(Done(r, State.Today + 5));
  EXPECT_EQ(Record(Sched(), r).Deleted, 1);
  // And undone again, without a second stamp.
  ASSERT_TRUE(Done(r, State.Today + 5));
  const TEventRecord undone = Record(Sched(), r);
  EXPECT_EQ(undone.Deleted, 0);
  EXPECT_TRUE(undone.Description[2].empty());
}

TEST_F(MovesTest, ADoneOccurrenceIsACopyForItsDay) {
  const int32_t series = AddSched(Weekly("weekly"));
  const int thursday = Day(2005, 3, 17);
  ASSERT_TRUE(Done(series, thursday));
  ASSERT_EQ(Count(Sched()), 3);
  const TEventRecord copy = Record(Sched(), 2);
  EXPECT_EQ(copy.Recurring, 0);
  EXPECT_EQ(copy.Deleted, 1);
  // A series record runs from its first to its last day, 3 March to 29 December. The copy must
  // have both dates set to the one day, or it would stand done on all the days between.
  EXPECT_EQ(copy.BeginDate, thursday);
  EXPECT_EQ(copy.EndDate, thursday);
  EXPECT_EQ(copy.Description[1].str().rfind(GetText(1725), 0), 0u);
  const TEventRecord after = Record(Sched(), series);
  EXPECT_EQ(after.Deleted, 0);
  EXPECT_TRUE(HasException(after, thursday));
  EXPECT_TRUE(after.Description[1].empty());
  ExpectSetsConsistent();

  // A shared series: the user's copy stays open for the others.
  const int32_t shared = AddSched(Weekly("weekly together", {"AB", "CD"}));
  ASSERT_TRUE(Done(shared, thursday, 'L', true));
  const TEventRecord open = Record(Sched(), Count(Sched()) - 1);
  EXPECT_EQ(open.Deleted, 0);
  // AB is signed in and leaves only the copy for 17 March. The series keeps both people, because
  // AB takes part again the week after.
  EXPECT_EQ(open.Employees[0].str(), "CD");
  EXPECT_EQ(Record(Sched(), shared).Employees[0].str(), "AB");

  // Listed for editing, the series itself is marked.
  RecurringListMode = true;
  ASSERT_TRUE(Done(series, thursday));
  EXPECT_EQ(Record(Sched(), series).Deleted, 1);
}

TEST_F(MovesTest, ADoneMarkKeepsWhatAnotherStationChangedMeanwhile) {
  const int32_t r = AddSched(Meeting(State.Today + 1, "busy", {"AB", "CD"}));
  Records.EventRec = Record(Sched(), r);
  const TEventRecord shown = Records.EventRec;
  TEventRecord moved = shown;
  // The other station moves the event two days on, while the mark is still made for the day the
  // old screen shows. The result has to hold both changes: the new date, and AB gone from the
  // list.
  moved.BeginDate = moved.EndDate = int16_t(State.Today + 3);
  Records.EventRec = moved;
  ASSERT_TRUE(WriteCalRecord(Sched(), r, "T").ok());
  Records.EventRec = shown;
  ASSERT_TRUE(Done(r, State.Today + 1, 'L', true));
  const TEventRecord rec = Record(Sched(), r);
  EXPECT_EQ(rec.BeginDate, State.Today + 3);
  EXPECT_EQ(rec.Employees[0].str(), "CD");
}

TEST_F(MovesTest, InTheLogOnlyChequesAndItemsWithoutPostingsAreMarked) {
  TEventRecord cheque = test::OfficeLogItem(13, State.Today, 45, "", "cheque");
  // The cheque posts to a ledger account, the fee to a card and the note to nothing. These are the
  // three sorts of log item the command has to tell apart.
  cheque.GL1Sign = "-";
  cheque.GL1 = "BANK";
  const int32_t c = AddLog(cheque);
  const int32_t fee = AddLog(test::OfficeLogItem(9, State.Today, 80, "ACME", "fee"));
  const int32_t note = AddLog(test::OfficeLogItem(12, State.Today, 0, "", "note"));

  EXPECT_FALSE(Done(c, State.Today, 'M', false, true, false));
  EXPECT_TRUE(Shown(GetText(1007)));
  // In ledger mode, and with `allow` set, the mark on a cheque means that it has cleared. It goes
  // into ChequeCleared and leaves Deleted at 0, since a deleted cheque would drop out of the
  // account totals.
  GenLedgerMode = true;
  ASSERT_TRUE(Done(c, State.Today, 'M', false, true, true));
  EXPECT_EQ(Record(March(), c).ChequeCleared, 1);
  EXPECT_EQ(Record(March(), c).Deleted, 0);
  GenLedgerMode = false;

  dialogs.clear();
  // Refused even with `allow` true: a deleted mark on the fee would leave its 80 on the ACME card
  // without a live record behind it. The note has no amount and no card, so marking it changes no
  // total.
  EXPECT_FALSE(Done(fee, State.Today, 'M', false, true, true));
  EXPECT_TRUE(Shown(GetText(1007)));
  EXPECT_EQ(Record(March(), fee).Deleted, 0);
  ASSERT_TRUE(Done(note, State.Today, 'M', false, true, true));
  EXPECT_EQ(Record(March(), note).Deleted, 1);
  ExpectTotalsAgree();
}

TEST_F(MovesTest, ALongNotesCompanionIsMarkedOnlyWhenItIsOne) {
  // Adds a note and its second half as two neighbouring records and then leaves log mode. Writer
  // state is filled in afresh on each call, because the save uses it up.
  auto writeClock = [&](const std::string& tag) {
    State.LogMode = true;
    SetLogFileNames(State.Today);
    Records.EventRec = test::OfficeLogItem(16, State.Today, 0, "", tag);
    WriterState.HasCompanion = true;
    WriterState.CompanionLines[0] = tag + " continued";
    State.NewItem = true;
    NoteLoadedItem(Records.EventRec, 0, 0);
    WriterState.CalRecNum = 0;
    Cards.CurrentCardNum = kCardNotFound;
    EXPECT_TRUE(test::WriteHeld().Saved);
    test::ClearModes();
  };
  writeClock("clock");  // records 1 and 2
  ASSERT_TRUE(Done(1, State.Today, 'M', false, true, true));
  EXPECT_EQ(Record(March(), 1).Deleted, 1);
  EXPECT_EQ(Record(March(), 2).Deleted, 1);
  // Marking and taking back both have to reach the pair. Otherwise the note would come back with
  // its second half still deleted.
  ASSERT_TRUE(Done(1, State.Today, 'M', false, true, true));
  EXPECT_EQ(Record(March(), 2).Deleted, 0);

  // A long note whose next record is another item's.
  TEventRecord lone = test::OfficeLogItem(16, State.Today, 0, "", "lone");
  lone.EntryTime = 1000;
  const int32_t n = AddLog(lone);
  const int32_t other = AddLog(test::OfficeLogItem(12, State.Today, 0, "", "someone else's"));
  // The type says that a long note may have a companion, but the next record belongs to someone
  // else. The command has to look at that record before marking it, not rely on its position.
  ASSERT_TRUE(Done(n, State.Today, 'M', false, true, true));
  EXPECT_EQ(Record(March(), n).Deleted, 1);
  EXPECT_EQ(Record(March(), other).Deleted, 0);

  // At the end of the file nothing is written past it.
  const int32_t last = AddLog(lone);
  const int32_t count = Count(March());
  // This note is the last record, so the number after it equals Count. Writing a mark there would
  // add a record that nobody entered.
  ASSERT_TRUE(Done(last, State.Today, 'M', false, true, true));
  EXPECT_EQ(Count(March()), count);
  ExpectSetsConsistent();
}

TEST_F(MovesTest, AnotherOwnersEventIsRefusedByTheOwnerRules) {
  TEventRecord theirs = Meeting(State.Today, "theirs", {"CD"});
  theirs.Owner = "CD";
  const int32_t r = AddSched(theirs);
  TEventRecord locked = Meeting(State.Today, "locked", {"AB", "CD"});
  locked.Owner = "CD";
  locked.Locked = 1;
  const int32_t l = AddSched(locked);

  struct Case {
    const char* name;
    bool warn, anyone;
    int32_t rec;
    bool refused;
    std::string message;
  };
  const Case cases[] = {
      {"not listed, /PU", true, false, r, true, GetText(1858) + " CD."},
      {"not listed, no /PU", false, false, r, false, ""},
      {"not listed, /PU and /UE", true, true, r, false, ""},
      {"locked by its owner", false, false, l, true, GetText(1857) + " CD."},
      {"locked, /UE", false, true, l, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switches.WarnOthersEvents = c.warn;
    Switches.AnyoneEditsEvents = c.anyone;
    dialogs.clear();
    // Only the locked event is shared, so only there is the question asked. Answer 1 takes AB off
    // the list, so even the permitted mark leaves that event's Deleted at 0.
    answers = {1};
    const TEventRecord before = Record(Sched(), c.rec);
    EXPECT_EQ(Done(c.rec, State.Today), !c.refused);
    if (c.refused) {
      // Exactly one box: a refused user gets the owner's message and is not asked the shared event
      // question as well.
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_EQ(dialogs[0], c.message);
      EXPECT_EQ(Record(Sched(), c.rec).Deleted, before.Deleted);
    }
  }
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, TheOwnerNoticeNamesOwnerAndPeople) {
  struct Case {
    const char* owner;
    const char* first;
    uint8_t locked;
    std::string want;
  };
  // The text depends on whether the first person is also the owner, and on the lock. CD alone
  // gives the first text with one name, EF with owner CD gives the second with both. A lock
  // replaces either text unless the owner is the signed-in user, as in the last case with AB.
  const Case cases[] = {
      {"CD", "CD", 0, "one CD."},
      {"CD", "EF", 0, "several EF " + GetText(27) + " CD."},
      {"CD", "EF", 1, GetText(1857) + " CD."},
      {"AB", "EF", 1, "several EF " + GetText(27) + " AB."},
  };
  for (const Case& c : cases) {
    Records.EventRec = Meeting(State.Today, "x", {c.first});
    Records.EventRec.Owner = c.owner;
    Records.EventRec.Locked = c.locked;
    dialogs.clear();
    ShowEventOwnerNotice(Records.EventRec, "one", "several");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], c.want);
  }
}

// ---------------------------------------------------------------------------
// Taking back a zip

TEST_F(MovesTest, TheLogCopyOfTheRightItemIsTakenBackWhenTwoShareAMinute) {
  // Two items AB entered in the same minute: their link keys are the same.
  TEventRecord first = Meeting(State.Today, "first of the minute");
  first.ProjectNum = "ACME";
  TEventRecord second = Meeting(State.Today, "second of the minute");
  second.ProjectNum = "ACME";
  const int32_t a = AddSched(first);
  const int32_t b = AddSched(second);
  // A precondition of the test, not a result: if the clock moved on between the two entries, the
  // keys would differ and the subject would never be needed to tell the copies apart.
  ASSERT_EQ(Record(Sched(), a).EntryTime, Record(Sched(), b).EntryTime);
  ASSERT_TRUE(test::ZipFromScreen(a));
  ASSERT_TRUE(test::ZipFromScreen(b));
  ASSERT_EQ(Count(March()), 3);
  ASSERT_EQ(Record(March(), 1).Payee, Record(March(), 2).Payee);
  const double both = test::StoredCard("ACME").Balance.value();
  ExpectTotalsAgree();

  // The second is unzipped.
  Records.EventRec = Record(Sched(), b);
  // The zipped flag is taken off the schedule record and stored first. DeleteLinkedLogEntry then
  // works from Records.EventRec, so that buffer must still hold the second item when it is called.
  Records.EventRec.ItemFlags = uint8_t(Records.EventRec.ItemFlags & ~ifZipped);
  ASSERT_TRUE(WriteCalRecord(Sched(), b, "T").ok());
  ASSERT_EQ(DeleteLinkedLogEntry(), TLinkedCopyUndo::kTakenBack);
  EXPECT_EQ(Records.EventRec.Description[0].str(), "second of the minute");
  const TEventRecord kept = Record(March(), 1), gone = Record(March(), 2);
  EXPECT_EQ(kept.Deleted, 0);
  EXPECT_EQ(kept.Description[0].str(), "first of the minute");
  EXPECT_EQ(gone.Deleted, 1);
  // The link key is cleared along with the amount. That is why the second call below finds no copy
  // and cannot take the same amount off the card twice.
  EXPECT_TRUE(gone.Payee.empty());
  EXPECT_DOUBLE_EQ(gone.Amount.value(), 0);
  // Both items put the same amount on the card, so taking one back has to leave half. The
  // tolerance of half a cent allows for rounding in the stored balance.
  EXPECT_NEAR(test::StoredCard("ACME").Balance.value(), both / 2, 0.005);
  ExpectTotalsAgree();
  EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);

  // Again: nothing is left to take back, and the user is told.
  ASSERT_EQ(DeleteLinkedLogEntry(), TLinkedCopyUndo::kNotFound);
  EXPECT_TRUE(Shown(GetText(1613)));
  EXPECT_EQ(Record(March(), 1).Deleted, 0);
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MovesTest, TwoCopiesThatCannotBeToldApartAreBothLeft) {
  const int32_t a = AddSched(Meeting(State.Today, "twin"));
  ASSERT_TRUE(test::ZipFromScreen(a));
  // A copy of the log item with the same link and subject.
  TEventRecord twin = Record(March(), 1);
  // The home record number is cleared here and in the buffer below. Link and subject agree in both
  // log records, and to pick one of them could take back the wrong entry, so the command reports
  // that it found none.
  twin.HomeRecNum = 0;
  AddLog(twin);
  Records.EventRec = Record(Sched(), a);
  Records.EventRec.HomeRecNum = 0;
  EXPECT_EQ(DeleteLinkedLogEntry(), TLinkedCopyUndo::kNotFound);
  EXPECT_TRUE(Shown(GetText(1613)));
  EXPECT_EQ(Record(March(), 1).Deleted, 0);
  EXPECT_EQ(Record(March(), 2).Deleted, 0);
}

TEST_F(MovesTest, TakingBackAZipReturnsItsAccountPostings) {
  TEventRecord item = Meeting(State.Today, "with accounts");
  item.ProjectNum = "BETA";
  const int32_t a = AddSched(item);
  // The item names its ledger accounts (as an imported one does).
  Records.EventRec = Record(Sched(), a);
  // The accounts are written into the stored item before it is zipped, because the log copy gets
  // its postings from there. The fee is added to FEES and taken from CASH, and both have to come
  // back to zero.
  Records.EventRec.GL1Sign = "+";
  Records.EventRec.GL1 = "FEES";
  Records.EventRec.GL2Sign = "-";
  Records.EventRec.GL2 = "CASH";
  ASSERT_TRUE(WriteCalRecord(Sched(), a, "T").ok());
  ASSERT_TRUE(test::ZipFromScreen(a));
  ASSERT_GT(test::StoredBalance("FEES"), 0);
  ExpectTotalsAgree();
  Records.EventRec = Record(Sched(), a);
  ASSERT_EQ(DeleteLinkedLogEntry(), TLinkedCopyUndo::kTakenBack);
  ExpectTotalsAgree();
  EXPECT_NEAR(test::StoredBalance("FEES"), 0, 0.005);
  EXPECT_NEAR(test::StoredBalance("CASH"), 0, 0.005);
  EXPECT_NEAR(test::StoredCard("BETA").Balance.value(), 0, 0.005);
}

TEST_F(MovesTest, TheLogCopyIsFoundInTheMonthItWasZippedTo) {
  // Selected in March, the event of 20 April was zipped into April's log.
  const int32_t a = AddSched(Meeting(Day(2005, 4, 20), "april"));
  ASSERT_TRUE(test::ZipFromScreen(a));
  ASSERT_EQ(Count(April()), 2);
  // The selected day is put in March on purpose. A search that used the month on the screen would
  // open the March log and find nothing, so the month has to come from the event.
  State.SelectedDay = State.Today;
  Records.EventRec = Record(Sched(), a);
  ASSERT_EQ(DeleteLinkedLogEntry(), TLinkedCopyUndo::kTakenBack);
  EXPECT_EQ(Record(April(), 1).Deleted, 1);
}

// ---------------------------------------------------------------------------
// Change lines

TEST_F(MovesTest, TheChangeStampGoesAfterTheLastLine) {
  Records.EventRec = Meeting(State.Today, "one");
  Records.EventRec.Description[1] = "two";
  Records.EventRec.Description[2] = "three";
  AddChangeStamp(Records.EventRec, State.CurrentUserInitials.view(), State.Today, LocalTimeHHMM());
  const std::string stamp = Records.EventRec.Description[3].str();
  EXPECT_EQ(stamp, (GetText(1725) + "AB " + FormatDate(State.Today, false, false) + " " +
                    FormatTime(900, true, true, false) + ")")
                       .substr(0, 41));
  EXPECT_TRUE(Records.EventRec.Description[4].empty());

  // A single user has no initials: no empty place for them.
  {
    // The initials are put back when the block ends, since the stamps after it are made with them
    // again.
    ScopedRestore user(State.CurrentUserInitials);
    State.CurrentUserInitials = "";
    Records.EventRec = Meeting(State.Today, "one");
    AddChangeStamp(Records.EventRec, State.CurrentUserInitials.view(), State.Today, LocalTimeHHMM());
    EXPECT_EQ(Records.EventRec.Description[1].str(),
              (GetText(1725) + FormatDate(State.Today, false, false) + " " + FormatTime(900, true, true, false) + ")")
                  .substr(0, 41));
  }

  // Line 15 used: the stamp takes line 16. No lines: no stamp.
  Records.EventRec = Meeting(State.Today, "");
  Records.EventRec.Description[14] = "fifteen";
  AddChangeStamp(Records.EventRec, State.CurrentUserInitials.view(), State.Today, LocalTimeHHMM());
  EXPECT_FALSE(Records.EventRec.Description[15].empty());
  Records.EventRec = Meeting(State.Today, "");
  AddChangeStamp(Records.EventRec, State.CurrentUserInitials.view(), State.Today, LocalTimeHHMM());
  for (const auto& line : Records.EventRec.Description) EXPECT_TRUE(line.empty());
}

TEST_F(MovesTest, RevisionLinesStackFromTheBottomWithoutTheClipboard) {
  platform::SetClipboardText("the user's clipboard");
  Switches.RevisionLines = true;
  Records.EventRec = Meeting(State.Today, "subject");
  UpdateRevisionLines(Records.EventRec, Switches.RevisionLines);
  const std::string first = Records.EventRec.Description[15].str();
  // Day, month and year in two digits each, then the time. The blank at the end separates it from
  // the older mark when the next one is put in front.
  EXPECT_EQ(first, "<AB 100305 0900> ");

  SignInAs("CD");
  // The test clock counts milliseconds, so this is one hour, from 0900 to 1000.
  platform::AdvanceTestClock(60 * 60 * 1000);
  UpdateRevisionLines(Records.EventRec, Switches.RevisionLines);
  EXPECT_EQ(Records.EventRec.Description[15].str(), "<CD 100305 1000> <AB 100305 0900> ");
  UpdateRevisionLines(Records.EventRec, Switches.RevisionLines);
  // Each mark takes 17 characters. Two make 34 and fit on the line, but a third would need 51,
  // more than the 41 a line holds, so it starts a new line above.
  EXPECT_EQ(Records.EventRec.Description[14].str(), "<CD 100305 1000> ");

  // A line of text is never taken; initials that are nobody's are text.
  Records.EventRec = Meeting(State.Today, "subject");
  Records.EventRec.Description[15] = "<ZZ 010105 0900>";
  Records.EventRec.Description[14] = "keep this line";
  UpdateRevisionLines(Records.EventRec, Switches.RevisionLines);
  EXPECT_EQ(Records.EventRec.Description[15].str(), "<ZZ 010105 0900>");
  EXPECT_EQ(Records.EventRec.Description[14].str(), "keep this line");
  EXPECT_EQ(Records.EventRec.Description[13].str(), "<CD 100305 1000> ");
  EXPECT_EQ(platform::ClipboardText(), "the user's clipboard");

  // Without "/RC" nothing changes.
  Switches.RevisionLines = false;
  Records.EventRec = Meeting(State.Today, "subject");
  UpdateRevisionLines(Records.EventRec, Switches.RevisionLines);
  EXPECT_TRUE(Records.EventRec.Description[15].empty());
}

// ---------------------------------------------------------------------------
// A drive that goes away while an item is added

// A step row of a project plan, dated `day`.
TPlanRow PlanStepRow(const std::string& description, int day) {
  // One numbered step of one day for AB. The dates are given as text, as the plan window holds
  // them, so they are read back when the events are written.
  TPlanRow row;
  row[kPlanColStep] = "1";
  row[kPlanColDescription] = description;
  row[kPlanColEmployee] = "AB";
  row[kPlanColType] = "D";
  row[kPlanColUnit] = "D";
  row[kPlanColDays] = "1";
  row[kPlanColDate] = FormatDate(day, false, false);
  row[kPlanColEndDate] = FormatDate(day, false, false);
  return row;
}

// Ways of adding an item, the drive going away at each of their file
// operations in turn, and staying away or back right after the operation
// that failed. Once it is back, the command done again when it failed and
// the main timer's tick leave its new item in the file once, the set's files
// agreeing with it, and no lock file behind.
TEST_F(MovesTest, EveryWayOfAddingAnItemStoresItOnceWhenTheDriveWentAwayAndItIsDoneAgain) {
  struct Case {
    const char* name;
    // Makes what the command works on, for an item tagged `tag`; returns the
    // command (true when it says it was done).
    std::function<std::function<bool()>(const std::string& tag)> prepare;
  };
  std::vector<TPlanRows> plans;  // the rows of each plan saved, kept as the plan window keeps them
  // The plan command keeps a pointer to its rows, and a vector that grows moves its elements. The
  // reserved room must exceed the number of plan runs, one plus two per file operation, or earlier
  // pointers would dangle.
  plans.reserve(1000);
  const std::vector<Case> cases = {
      {"editor's save",
       [&](const std::string& tag) {
         // The tag is copied into the command. The counting run passes a temporary string that is
         // gone as soon as the command has been made, so a reference would point at nothing when
         // it is called.
         return [this, tag] { return test::WriteNewItem(Meeting(State.Today + 3, tag), false); };
       }},
      {"plan step",
       [&](const std::string& tag) {
         plans.push_back({PlanStepRow(tag, State.Today + 4)});
         TPlanRows* rows = &plans.back();
         return [rows] {
           ScopedLocks lock;
           // The command takes the schedule lock itself and returns false when it cannot. The loop
           // below treats that like any other failure and does the command again.
           if (!lock.Take("SCHED", "PLOK2 !!")) return false;
           return WritePlanEvents(*rows, "ACME", "ACME1").ok();
         };
       }},
      {"appended (paste, clock, template)",
       [&](const std::string& tag) {
         return [this, tag] {
           ScopedLocks lock;
           if (!lock.Take("SCHED", "T")) return false;
           int32_t n = 0;
           return AppendCalRecordFrom(Sched(), Meeting(State.Today + 5, tag), "T", n).ok();
         };
       }},
  };
  // The records of the schedule tagged `tag`, deleted ones too.
  const auto count = [&](const std::string& tag) {
    int found = 0;
    // Deleted records count too, so an item stored twice is noticed even when one of the two was
    // marked deleted afterwards.
    for (int32_t n = 1; n < Count(Sched()); ++n)
      if (Record(Sched(), n).Description[0].str() == tag) ++found;
    return found;
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int operations = 0;
    {
      const std::function<bool()> command = c.prepare("counted " + std::to_string(++serial));
      // Without a drop set, the drive only counts. The number found here sets how many positions
      // the loops try, which assumes that later runs do the same operations in the same order.
      test::DroppedDrive counter(dir.str());
      ASSERT_TRUE(command());
      operations = counter.Operations();
    }
    ASSERT_GT(operations, 5);
    for (bool blip : {false, true}) {
      for (int k = 1; k <= operations; ++k) {
        const std::string tag = "t" + std::to_string(++serial) + (blip ? " back" : " away") + " op " + std::to_string(k);
        SCOPED_TRACE(tag);
        const std::function<bool()> command = c.prepare(tag);
        {
          test::DroppedDrive drive(dir.str());
          drive.DropAtOperation(k, blip);
          const bool done = command();
          ASSERT_TRUE(drive.Dropped());
          drive.Back();
          // Done again only when the command reported failure. If it reported success in spite of
          // the drop, a second call would rightly add a second item and spoil the count.
          if (!done) {
            dialogs.clear();
            EXPECT_TRUE(command()) << ::testing::PrintToString(dialogs);
          }
          (void)RemoveOwnLocksLeftBehind();
        }
        EXPECT_FALSE(State.FatalStop);
        // Reset after the check, so that one run that stopped the program does not make all the
        // later ones fail too.
        State.FatalStop = false;
        EXPECT_EQ(count(tag), 1);
        EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
      }
      ExpectSetsConsistent();
    }
  }
}

// Commands that copy an item to another place and then change the item
// itself: an occurrence dragged to another day or marked done (its copy, then
// the series that gives the day up), a log item dragged into another month
// (its copy there, then the old copy marked). The drive goes away at each of
// their file operations in turn (staying away, or back right after the
// operation that failed); once it is back the user does the command again
// two minutes later (its copy then carries another time stamp), or goes on
// with another item in that set. Afterwards the item stands once: an
// occurrence's copy only with its day given up by the series, once; the
// moved item in one month; the sets' files agreeing with their records.
TEST_F(MovesTest, ACopyingCommandThatTheDriveInterruptedLeavesItsItemOnceWhateverComesNext) {
  ScopedRestore revisionLines(Switches.RevisionLines, true);  // a drag stamps its copy with the time
  const int thursday = Day(2005, 3, 17);
  struct Case {
    const char* name;
    bool monthMove;
    bool done;  // the done mark, else a drag
  } cases[] = {{"occurrence dragged", false, false}, {"occurrence done", false, true}, {"month move", true, false}};
  // The records of `daf` tagged `tag` that are live copies: one-time items
  // (open ones of a drag, done ones of a done mark).
  const auto copies = [&](const std::string& daf, const std::string& tag, bool done) {
    // The series has the same subject as its copies, so Recurring must be 0. For a done mark the
    // copy counts only if it is marked itself, for a drag only if it is still open.
    int found = 0;
    for (int32_t n = 1; n < Count(daf); ++n) {
      const TEventRecord rec = Record(daf, n);
      if (rec.Description[0].str() == tag && rec.Recurring == 0 && rec.Deleted == (done ? 1 : 0)) ++found;
    }
    return found;
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The item a run works on, and its command.
    const auto prepare = [&](const std::string& tag) -> std::function<bool()> {
      if (c.monthMove) {
        const int32_t r = AddLog(test::OfficeLogItem(9, State.Today + 1, 0, "", tag));
        return [this, r] { return Drag(r, State.Today + 1, Day(2005, 4, 4), 0, true); };
      }
      const int32_t series = AddSched(Weekly(tag));
      if (c.done) return [this, series, thursday] { return Done(series, thursday); };
      return [this, series, thursday] { return Drag(series, thursday, thursday + 1, 1400); };
    };
    int operations = 0;
    {
      const std::function<bool()> command = prepare("counted " + std::to_string(++serial));
      test::DroppedDrive counter(dir.str());
      ASSERT_TRUE(command());
      operations = counter.Operations();
    }
    ASSERT_GT(operations, 5);
    for (bool again : {true, false}) {
      for (bool blip : {false, true}) {
        for (int k = 1; k <= operations; ++k) {
          const std::string tag = "t" + std::to_string(++serial) + (again ? " again" : " next") +
                                  (blip ? " back" : " away") + " op " + std::to_string(k);
          SCOPED_TRACE(tag);
          const std::function<bool()> command = prepare(tag);
          // Valid only here, straight after the item was added and before the command appends a
          // copy. In the month move case the number is not used.
          const int32_t series = Count(Sched()) - 1;  // the one just added (a drag of an occurrence)
          {
            test::DroppedDrive drive(dir.str());
            drive.DropAtOperation(k, blip);
            const bool done = command();
            ASSERT_TRUE(drive.Dropped());
            drive.Back();
            // Two minutes later the repeated drag stamps its copy with another time. A check that
            // looks for an identical record would then miss the first copy and add a second one.
            platform::AdvanceTestClock(120000);
            // Done again as the view still shows it (it may be refused: what
            // it would do is done already).
            if (!done && again) (void)command();
            (void)RemoveOwnLocksLeftBehind();
          }
          // The next item of the set.
          if (c.monthMove)
            AddLog(test::OfficeLogItem(9, Day(2005, 4, 6), 0, "", tag + " after"));
          else
            AddSched(Meeting(State.Today + 6, tag + " after"));
          (void)RemoveOwnLocksLeftBehind();
          EXPECT_FALSE(State.FatalStop);
          State.FatalStop = false;
          // Both months are searched together. Two live records mean the old one was not marked
          // after the append, and none means it was marked although the new one did not last.
          if (c.monthMove) {
            int live = 0;
            for (const std::string& daf : {March(), April()})
              for (int32_t n = 1; n < Count(daf); ++n) {
                const TEventRecord rec = Record(daf, n);
                if (rec.Description[0].str() == tag && rec.Deleted == 0) ++live;
              }
            EXPECT_EQ(live, 1);
            // Only a repeated command has to have finished the move. When the user goes on with
            // another item instead, the record may still stand in March, as long as it stands
            // once.
            if (again) {
              EXPECT_EQ(copies(April(), tag, false), 1);
            }
          } else {
            const TEventRecord after = Record(Sched(), series);
            ASSERT_EQ(after.Description[0].str(), tag);
            const auto given = std::count(after.ExceptionDates.begin(), after.ExceptionDates.end(), thursday);
            EXPECT_LE(given, 1);
            if (again) {
              EXPECT_EQ(given, 1);
            }
            // Both numbers are 0 when the drag left no trace and both are 1 when it is complete. A
            // copy with no exception shows the day twice, and an exception with no copy loses it.
            EXPECT_EQ(copies(Sched(), tag, c.done), given);
          }
          EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
        }
        ExpectSetsConsistent();
      }
    }
  }
}

// An occurrence dragged to another day while its storage fails from one of
// its file operations on, each in turn: a drive that goes away for that
// operation and comes back at once (the files opened before staying dead
// until opened again), and a disk that is full from then on. Right after the
// drag, before anything else is written, the day stands once: a live copy
// only with the day given up by the series. Once the cause is gone the drag
// made again copies it once.
TEST_F(MovesTest, AnOccurrenceDragThatFailsLeavesTheDayOnceRightAway) {
  const int thursday = Day(2005, 3, 17);
  const auto liveCopies = [&](const std::string& tag) {
    int found = 0;
    for (int32_t n = 1; n < Count(Sched()); ++n) {
      const TEventRecord rec = Record(Sched(), n);
      if (rec.Description[0].str() == tag && rec.Recurring == 0 && rec.Deleted == 0) ++found;
    }
    return found;
  };
  // Counts instead of merely searching, so a day entered twice by the first try and its repeat is
  // seen as 2.
  const auto given = [&](int32_t series) {
    const TEventRecord rec = Record(Sched(), series);
    return int(std::count(rec.ExceptionDates.begin(), rec.ExceptionDates.end(), thursday));
  };
  int operations = 0;
  {
    const int32_t series = AddSched(Weekly("counted"));
    test::DroppedDrive counter(dir.str());
    ASSERT_TRUE(Drag(series, thursday, thursday + 1, 1400));
    operations = counter.Operations();
  }
  ASSERT_GT(operations, 5);
  int serial = 0;
  for (const bool fullDisk : {false, true}) {
    for (int k = 1; k <= operations; ++k) {
      const std::string tag = "t" + std::to_string(++serial);
      SCOPED_TRACE(std::string(fullDisk ? "disk full" : "drive away and back") + " from operation " +
                   std::to_string(k) + " of " + std::to_string(operations));
      const int32_t series = AddSched(Weekly(tag));
      bool done = false;
      std::vector<std::string> shown;
      {
        // Collects the messages of this one drag only. They are copied out before the block ends,
        // together with the fault that caused them.
        const test::ShownTexts boxes;
        if (fullDisk) {
          test::FileFaults faults;
          // The fault counts writes, while `operations` counted file operations of every sort. For
          // a high k the drag may finish before the fault is reached, so nothing here demands that
          // it struck.
          faults.FailWritesFrom(k, ENOSPC);
          done = Drag(series, thursday, thursday + 1, 1400);
        } else {
          test::DroppedDrive drive(dir.str());
          drive.DropAtOperation(k, true);
          done = Drag(series, thursday, thursday + 1, 1400);
          ASSERT_TRUE(drive.Dropped());
        }
        shown = boxes.Texts();
      }
      EXPECT_LE(given(series), 1);
      // The day is counted as copies + 1 - given. One copy and no exception gives 2, the event in
      // both places; no copy and one exception gives 0, the event lost.
      EXPECT_EQ(liveCopies(tag), given(series)) << "the day stands " << liveCopies(tag) + 1 - given(series)
                                                << " times";
      if (done) {
        EXPECT_EQ(given(series), 1);
      } else {
        EXPECT_FALSE(shown.empty()) << "a failure the user was not told of";
        (void)RemoveOwnLocksLeftBehind();
        // What comes next depends on how far the drag got. If the series still has the day, the
        // drag is simply made again. If it has given the day up, another drag would be refused, so
        // the appends still held are settled instead.
        if (given(series) == 0)
          EXPECT_TRUE(Drag(series, thursday, thursday + 1, 1400)) << "fails again";
        else
          (void)SettleHeldAppends();  // the series gave the day up: what the drag left is made whole
        EXPECT_EQ(given(series), 1);
        EXPECT_EQ(liveCopies(tag), 1);
      }
      EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
      ExpectSetsConsistent();
      // Later runs use the same schedule, so after a first failure they would report its damage
      // again and hide where it began.
      if (HasFailure()) return;
    }
  }
}

// An occurrence that has left its series already (another station moved it
// or marked it done, or this one did before the drive failed it) is not
// copied a second time from a view that still shows it: the user is told,
// and nothing is written.
TEST_F(MovesTest, AnOccurrenceThatHasLeftItsSeriesIsNotCopiedAgain) {
  const int thursday = Day(2005, 3, 17);
  for (bool done : {false, true}) {
    SCOPED_TRACE(done ? "done" : "drag");
    const int32_t series = AddSched(Weekly(done ? "weekly done" : "weekly moved"));
    TEventRecord given = Record(Sched(), series);
    // The day is given up directly in the stored series and no copy is made, as if the copy were
    // another station's affair. Count must then stay as it is, for a command that trusted the view
    // would append one.
    given.ExceptionDates[0] = int16_t(thursday);
    ASSERT_TRUE(WriteCalRecordFrom(Sched(), series, given, "T").ok());
    const int32_t before = Count(Sched());
    dialogs.clear();
    EXPECT_FALSE(done ? Done(series, thursday) : Drag(series, thursday, thursday + 1, 1400));
    EXPECT_EQ(Count(Sched()), before);
    // The whole list is compared, so one message and no other may appear, for the drag and for the
    // done mark alike.
    EXPECT_EQ(dialogs, std::vector<std::string>{GetText(3143)});
    EXPECT_TRUE(LockFiles().empty());
  }
}

}  // namespace
}  // namespace calvenor
