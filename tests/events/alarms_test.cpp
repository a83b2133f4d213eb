#include "events/alarms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "events/writer.h"
#include "platform/files.h"
#include "tests/events/scheduletest.h"

namespace calvenor {
namespace {

using test::Day;
using test::OneTime;
using test::Weekly;
using test::WithTimes;

// The table as record number -> time, for the slots in use.
std::map<int32_t, int> Listed() {
  std::map<int32_t, int> out;
  const TDueAlarms& t = Records.DueAlarms;
  for (int k = 1; k <= t.SlotCount(); ++k)
    if (t.Time(k) != 0) out[t.RecNum(k)] = t.Time(k);
  return out;
}

class AlarmsTest : public test::ScheduleTest {};

// ---------------------------------------------------------------------------
// Slot choice

TEST_F(AlarmsTest, NextAlarmSlotTakesTheEarliestTimeAndTheHighestSlotOnTies) {
  struct Case {
    const char* name;
    std::map<int, int> times;  // slot -> time
    int16_t want;
  };
  const Case cases[] = {
      {"earliest wins", {{1, 1000}, {3, 900}, {5, 900}}, 5},
      {"ties go to the highest slot", {{2, 1300}, {7, 1300}, {4, 1400}}, 7},
      {"2400 can be chosen", {{6, 2400}}, 6},
      {"above 2400 never", {{6, 2401}, {9, 2500}}, 0},
      {"an empty table", {}, 0},
      {"a slot past the twentieth", {{3, 1200}, {25, 800}}, 25},
  };
  for (const Case& c : cases) {
    ClearAlarmTable();
    for (const auto& [slot, time] : c.times) {
      while (Records.DueAlarms.SlotCount() < slot) Records.DueAlarms.AddSlot();
      Records.DueAlarms.Time(slot) = int16_t(time);
      Records.DueAlarms.RecNum(slot) = 100 + slot;
    }
    Records.DueAlarmIndex = 99;
    NextAlarmSlot();
    EXPECT_EQ(Records.DueAlarmIndex, c.want) << c.name;
  }
}

TEST_F(AlarmsTest, AFreeSlotCountsFreeEvenWithARecordNumber) {
  Records.DueAlarms.RecNums[0] = 42;  // rung and done: time 0
  Records.DueAlarms.Times[1] = 1100;
  Records.DueAlarms.RecNums[1] = 7;
  NextAlarmSlot();
  EXPECT_EQ(Records.DueAlarmIndex, 2);
}

// ---------------------------------------------------------------------------
// The rebuild: the index pass and the recurring pass

TEST_F(AlarmsTest, TheRebuildListsTodaysAlarmsOfTheUserByTheTypeAndSnoozeRules) {
  const int today = State.Today;  // Thursday 10 March 2005; the clock says 10:00
  std::vector<TEventRecord> recs;
  auto add = [&recs](const TEventRecord& r) {
    recs.push_back(r);
    return int32_t(recs.size());
  };
  const int32_t passed = add(WithTimes(OneTime(today, today, 'A', "passed, type 1"), 900, 930, 900));
  // Type 3: a passed alarm rings unless it was dismissed today (never
  // snoozed counts as a snooze day before today).
  const int32_t call = add(WithTimes(OneTime(today, today, 'C', "passed, type 3"), 900, 930, 900));
  TEventRecord callDismissed = WithTimes(OneTime(today, today, 'C', "type 3 dismissed today"), 900, 930, 900);
  callDismissed.SnoozeDate = int16_t(today);
  const int32_t callDismissedNum = add(callDismissed);
  TEventRecord snoozed = WithTimes(OneTime(today, today, 'C', "type 3 snoozed"), 900, 930, 900);
  snoozed.SnoozeDate = int16_t(today);
  snoozed.SnoozeTime = 1015;
  const int32_t snoozedNum = add(snoozed);
  TEventRecord oldSnooze = WithTimes(OneTime(today, today, 'C', "type 3 snoozed before"), 900, 930, 900);
  oldSnooze.SnoozeDate = int16_t(today - 3);
  oldSnooze.SnoozeTime = 930;
  const int32_t oldSnoozeNum = add(oldSnooze);
  const int32_t ahead = add(WithTimes(OneTime(today, today, 'C', "type 3 ahead"), 1100, 1130, 1045));
  const int32_t type2 = add(WithTimes(OneTime(today - 1, today + 1, 'B', "type 2 began yesterday"), 0, 0, 1100));
  const int32_t type6 = add(WithTimes(OneTime(today, today + 2, 'F', "type 6 begins today"), 0, 0, 1200));
  const int32_t fourDays = add(WithTimes(OneTime(today - 2, today + 1, 'A', "four days"), 0, 0, 1400));
  const int32_t others = add(WithTimes(OneTime(today, today, 'A', "MK's", {"MK"}), 0, 0, 1500));
  const int32_t nobody = add(WithTimes(OneTime(today, today, 'A', "everybody's", {}), 0, 0, 1530));
  TEventRecord done = WithTimes(OneTime(today, today, 'A', "done"), 0, 0, 1600);
  done.Deleted = 1;
  const int32_t doneNum = add(done);
  const int32_t noAlarm = add(WithTimes(OneTime(today, today, 'A', "no alarm"), 1000, 1100, 0));
  const int32_t tomorrow = add(WithTimes(OneTime(today + 1, today + 1, 'A', "tomorrow"), 0, 0, 800));

  // Recurring events, by the table.
  const int32_t weekly = add(WithTimes(Weekly(today - 30, today + 300, 4, "weekly on Thursday"), 0, 0, 1600));
  TEventRecord fourDayRun = WithTimes(Weekly(today - 30, today + 300, 3, "four days from Wednesday"), 0, 0, 1700);
  fourDayRun.DaysInEvent = 4;
  const int32_t fourDayRunNum = add(fourDayRun);
  const int32_t recurPassed = add(WithTimes(Weekly(today - 30, today + 300, 4, "recurring, passed"), 0, 0, 800));
  TEventRecord dismissed = WithTimes(Weekly(today - 30, today + 300, 4, "dismissed today"), 0, 0, 800);
  dismissed.SnoozeDate = int16_t(today);
  dismissed.SnoozeTime = 0;
  const int32_t dismissedNum = add(dismissed);
  TEventRecord excepted = WithTimes(Weekly(today - 30, today + 300, 4, "taken out today"), 0, 0, 1800);
  excepted.ExceptionDates[0] = int16_t(today);
  const int32_t exceptedNum = add(excepted);
  const int32_t recurOthers = add(WithTimes(Weekly(today - 30, today + 300, 4, "MK's weekly", {"MK"}), 0, 0, 1900));
  WriteSchedule(recs);

  UpdateAlarmList();
  const std::map<int32_t, int> want = {
      {passed, 900},   {call, 900},        {snoozedNum, 1015}, {oldSnoozeNum, 900}, {ahead, 1045},      {type6, 1200},
      {fourDays, 1400}, {nobody, 1530},    {weekly, 1600},      {fourDayRunNum, 1700}, {recurPassed, 800},
  };
  EXPECT_EQ(Listed(), want);
  for (int32_t left : {callDismissedNum, type2, others, doneNum, noAlarm, tomorrow, dismissedNum, exceptedNum, recurOthers})
    EXPECT_EQ(Listed().count(left), 0u) << "record " << left;
  EXPECT_EQ(Records.DueAlarms.Time(Records.DueAlarmIndex), 800);
  EXPECT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), recurPassed);
}

TEST_F(AlarmsTest, AMissingScheduleGivesAnEmptyTable) {
  Records.DueAlarms.Times[0] = 900;
  Records.DueAlarms.RecNums[0] = 3;
  UpdateAlarmList();
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Records.DueAlarmIndex, 0);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(AlarmsTest, MoreThanTwentyAlarmsInADayAreAllListed) {
  const int today = State.Today;
  std::vector<TEventRecord> recs;
  for (int i = 0; i < 30; ++i)
    recs.push_back(WithTimes(OneTime(today, today, 'A', "item " + std::to_string(i)), 0, 0, 1100 + i));
  // The earliest alarm of the day is the last record: it lands past slot 20.
  recs.push_back(WithTimes(OneTime(today, today, 'A', "earliest"), 0, 0, 700));
  WriteSchedule(recs);

  UpdateAlarmList();
  EXPECT_EQ(Listed().size(), 31u);
  EXPECT_EQ(Records.DueAlarms.SlotCount(), 31);
  EXPECT_EQ(Records.DueAlarmIndex, 31);
  EXPECT_EQ(Records.DueAlarms.Time(31), 700);

  // The save of a 32nd alarm of today finds room too; the rebuild drops the
  // slots it does not need.
  Records.EventRec = WithTimes(OneTime(today, today, 'A', "saved now"), 0, 0, 650);
  UpdateTodayAlarms(500);
  EXPECT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), 500);
  EXPECT_EQ(Records.DueAlarms.SlotCount(), 32);
  ClearAlarmTable();
  EXPECT_EQ(Records.DueAlarms.SlotCount(), 20);
}

TEST_F(AlarmsTest, AnEventLongerThan255DaysIsFoundOnItsLaterDays) {
  const int today = State.Today;
  const int32_t longOne = 1;
  const int32_t ended = 2;
  WriteSchedule({WithTimes(OneTime(today - 400, today + 10, 'A', "long project"), 0, 0, 1300),
                 WithTimes(OneTime(today - 700, today - 300, 'A', "long, ended"), 0, 0, 1300)});
  UpdateAlarmList();
  EXPECT_EQ(Listed(), (std::map<int32_t, int>{{longOne, 1300}}));
  EXPECT_EQ(Listed().count(ended), 0u);
}

// ---------------------------------------------------------------------------
// One slot brought up to date

TEST_F(AlarmsTest, SavingAnEventOfTodayUpdatesItsSlot) {
  const int today = State.Today;
  Records.EventRec = WithTimes(OneTime(today, today, 'A', "meeting"), 0, 0, 1100);
  UpdateTodayAlarms(7);
  ASSERT_EQ(Records.DueAlarmIndex, 1);
  EXPECT_EQ(Records.DueAlarms.RecNum(1), 7);

  Records.EventRec.AlarmTime = 1130;  // a new time: the same slot
  UpdateTodayAlarms(7);
  EXPECT_EQ(Records.DueAlarms.Time(1), 1130);
  EXPECT_EQ(Listed().size(), 1u);

  Records.EventRec.AlarmTime = 0;  // the alarm removed: the slot is emptied
  UpdateTodayAlarms(7);
  EXPECT_EQ(Records.DueAlarms.Time(1), 0);
  EXPECT_EQ(Records.DueAlarms.RecNum(1), 0);
  EXPECT_EQ(Records.DueAlarmIndex, 0);

  Records.EventRec.AlarmTime = 1200;
  UpdateTodayAlarms(7);
  Records.EventRec.Deleted = 1;  // marked done: emptied
  UpdateTodayAlarms(7);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(AlarmsTest, OnANetworkOnlyTheUsersOwnEventsAreAddedBySaving) {
  const int today = State.Today;
  State.OnNetwork = true;
  Records.DueAlarmIndex = 9;  // untouched when nothing happens
  Records.EventRec = WithTimes(OneTime(today, today, 'A', "everybody's", {}), 0, 0, 1100);
  UpdateTodayAlarms(3);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Records.DueAlarmIndex, 9);

  // The next full rebuild lists it: an event without people is everybody's.
  WriteSchedule({Records.EventRec});
  UpdateAlarmList();
  EXPECT_EQ(Listed(), (std::map<int32_t, int>{{1, 1100}}));

  // Without a network every event counts.
  State.OnNetwork = false;
  ClearAlarmTable();
  Records.EventRec = WithTimes(OneTime(today, today, 'A', "everybody's", {}), 0, 0, 1100);
  UpdateTodayAlarms(3);
  EXPECT_EQ(Listed(), (std::map<int32_t, int>{{3, 1100}}));
}

// ---------------------------------------------------------------------------
// Snoozes

TEST_F(AlarmsTest, TheAlarmAnswerIsStoredWhereTheEventKeepsIt) {
  const int today = State.Today;
  TEventRecord oneDay = WithTimes(OneTime(today, today, 'A', "one day"), 0, 0, 900);
  StoreAlarmAnswer(oneDay, 1105);
  EXPECT_EQ(oneDay.AlarmTime, 1105);
  EXPECT_EQ(oneDay.SnoozeDate, 0);

  TEventRecord longer = WithTimes(OneTime(today, today + 2, 'A', "ends later"), 0, 0, 900);
  StoreAlarmAnswer(longer, 1105);
  EXPECT_EQ(longer.AlarmTime, 900);

  TEventRecord recurring = WithTimes(Weekly(today - 7, today + 70, 4, "weekly"), 0, 0, 900);
  StoreAlarmAnswer(recurring, 0);  // dismissed
  EXPECT_EQ(recurring.SnoozeDate, today);
  EXPECT_EQ(recurring.SnoozeTime, 0);
  EXPECT_EQ(recurring.AlarmTime, 900);

  TEventRecord call = WithTimes(OneTime(today, today + 2, 'C', "type 3"), 0, 0, 900);
  StoreAlarmAnswer(call, 1055);
  EXPECT_EQ(call.SnoozeDate, today);
  EXPECT_EQ(call.SnoozeTime, 1055);
}

TEST_F(AlarmsTest, ASnoozePastMidnightRingsTheNextDay) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "ends today"), 0, 0, 2300),
                 WithTimes(Weekly(today - 21, today + 300, 4, "weekly on Thursday"), 0, 0, 2310)});
  SetClock(23, 20);
  UpdateAlarmList();
  ASSERT_EQ(Listed(), (std::map<int32_t, int>{{1, 2300}, {2, 2310}}));

  // Both are snoozed for an hour at 23:30: 2430, which is 00:30 tomorrow.
  for (int32_t n : {1, 2}) {
    int k = 0;
    for (int s = 1; s <= Records.DueAlarms.SlotCount(); ++s)
      if (Records.DueAlarms.RecNum(s) == n) k = s;
    ASSERT_NE(k, 0);
    ASSERT_TRUE(ReadCalRecord(Sched(), n, "T").ok());
    StoreAlarmAnswer(Records.EventRec, 2430);
    EXPECT_EQ(Records.EventRec.SnoozeDate, today + 1);
    EXPECT_EQ(Records.EventRec.SnoozeTime, 30);
    ASSERT_TRUE(WriteCalRecord(Sched(), n, "T").ok());
    SetDueAlarmTime(k, 2430);
  }
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Records.DueAlarmIndex, 0);

  // A rebuild later today does not ring them again, nor does saving one.
  SetClock(23, 45);
  UpdateAlarmList();
  EXPECT_TRUE(Listed().empty());
  ASSERT_TRUE(ReadCalRecord(Sched(), 1, "T").ok());
  UpdateTodayAlarms(1);
  EXPECT_TRUE(Listed().empty());

  // The rebuild of the next day lists both at 00:30, though neither happens
  // that day.
  State.Today = today + 1;
  SetClock(0, 1);
  UpdateAlarmList();
  EXPECT_EQ(Listed(), (std::map<int32_t, int>{{1, 30}, {2, 30}}));

  // Dismissed then, they stay away.
  for (int32_t n : {1, 2}) {
    ASSERT_TRUE(ReadCalRecord(Sched(), n, "T").ok());
    StoreAlarmAnswer(Records.EventRec, 0);
    ASSERT_TRUE(WriteCalRecord(Sched(), n, "T").ok());
  }
  UpdateAlarmList();
  EXPECT_TRUE(Listed().empty());
}

TEST_F(AlarmsTest, ASnoozeToMidnightExactlyRingsAtTheFirstMinute) {
  TEventRecord rec = WithTimes(OneTime(State.Today, State.Today, 'A', "x"), 0, 0, 2300);
  StoreAlarmAnswer(rec, 2400);
  EXPECT_EQ(rec.SnoozeDate, State.Today + 1);
  EXPECT_EQ(rec.SnoozeTime, 1);
}

// ---------------------------------------------------------------------------
// Time slips

class TimeSlipTest : public test::ScheduleTest {
 protected:
  std::string SlipPath() const { return Paths.TimeSlipPath.str(); }

  static TTimeSlipRecord Slip(int32_t eventNum, const char* label) {
    TTimeSlipRecord s;
    s.EventNum = eventNum;
    s.StartSecs = 3600;
    s.ElapsedSecs = 120;
    s.Label = label;
    s.Running = 1;
    return s;
  }

  void WriteSlips(const std::vector<TTimeSlipRecord>& slips) {
    std::string bytes;
    for (const TTimeSlipRecord& s : slips) {
      const auto b = EncodeRecord(s);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    platform::File f;
    ASSERT_TRUE(f.Create(SlipPath()).ok());
    ASSERT_TRUE(f.Append(bytes).ok());
    ASSERT_TRUE(f.Close().ok());
  }

  std::vector<int32_t> EventNums() {
    std::string content;
    EXPECT_TRUE(platform::ReadWholeFile(SlipPath(), content).ok());
    std::vector<int32_t> out;
    for (size_t at = 0; at + 40 <= content.size(); at += 40)
      out.push_back(DecodeRecord<TTimeSlipRecord>(reinterpret_cast<const uint8_t*>(content.data()) + at).EventNum);
    return out;
  }
};

TEST_F(TimeSlipTest, ParkingWritesRecordZeroAndTheFirstFreeSlotOrAppends) {
  WriteSlips({Slip(0, ""), Slip(11, "A"), Slip(0, ""), Slip(13, "C")});
  Records.TimeSlipRec = Slip(21, "P21");
  ASSERT_TRUE(TimeSlipFile(99, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{21, 11, 21, 13}));

  Records.TimeSlipRec = Slip(22, "P22");
  TimeSlipSlot = 5;
  ASSERT_TRUE(TimeSlipFile(99, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{22, 11, 21, 13, 22}));
  EXPECT_EQ(TimeSlipSlot, 5);  // parking leaves it alone
  EXPECT_EQ(LastIOResult, 0);
}

TEST_F(TimeSlipTest, ParkingIntoAFileThatIsNotThereMakesIt) {
  Records.TimeSlipRec = Slip(5, "first");
  ASSERT_TRUE(TimeSlipFile(99, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{5, 5}));
}

TEST_F(TimeSlipTest, FindingASlipByItsItem) {
  WriteSlips({Slip(0, ""), Slip(11, "A"), Slip(12, "B"), Slip(13, "C")});
  TimeSlipEventNum = 0;
  TimeSlipSlot = 0;
  WriterState.SelectedRecNum = -12;
  ASSERT_TRUE(TimeSlipFile(0, 'C').ok());
  EXPECT_EQ(TimeSlipEventNum, 12);
  EXPECT_EQ(TimeSlipSlot, 2);
  EXPECT_EQ(Records.TimeSlipRec.Label.str(), "B");

  // Not found: nothing set, the buffer holds the file's last record.
  TimeSlipEventNum = 0;
  TimeSlipSlot = 0;
  WriterState.SelectedRecNum = 99;
  ASSERT_TRUE(TimeSlipFile(0, 'C').ok());
  EXPECT_EQ(TimeSlipEventNum, 0);
  EXPECT_EQ(TimeSlipSlot, 0);
  EXPECT_EQ(Records.TimeSlipRec.EventNum, 13);
}

TEST_F(TimeSlipTest, ReadingAndWritingASlot) {
  WriteSlips({Slip(0, ""), Slip(11, "A"), Slip(12, "B")});
  ASSERT_TRUE(TimeSlipFile(2, 'R').ok());
  EXPECT_EQ(Records.TimeSlipRec.EventNum, 12);

  Records.TimeSlipRec.EventNum = 0;  // the save frees the slot
  ASSERT_TRUE(TimeSlipFile(2, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{0, 11, 0}));

  // A slot past the end leaves the buffer as it was and says so.
  Records.TimeSlipRec = Slip(77, "kept");
  const IoStatus st = TimeSlipFile(3, 'R');
  EXPECT_EQ(st.code, platform::kIoReadPastEnd);
  EXPECT_EQ(LastIOResult, platform::kIoReadPastEnd);
  EXPECT_EQ(Records.TimeSlipRec.EventNum, 77);
  EXPECT_EQ(TimeSlipFile(-1, 'R').code, platform::kIoReadPastEnd);
  EXPECT_FALSE(TimeSlipFile(-1, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{0, 11, 0}));
  EXPECT_TRUE(shown_.empty());  // nothing is shown
}

TEST_F(TimeSlipTest, AFileThatCannotBeOpenedIsNeverReplaced) {
  // Something that is there but cannot be opened as the slip file.
  std::filesystem::create_directory(SlipPath());
  std::filesystem::path inside = std::filesystem::path(SlipPath()) / "kept";
  { platform::File f; ASSERT_TRUE(f.Create(inside.string()).ok()); }
  Records.TimeSlipRec = Slip(5, "x");
  EXPECT_FALSE(TimeSlipFile(99, 'W').ok());
  EXPECT_NE(LastIOResult, 0);
  EXPECT_TRUE(std::filesystem::is_directory(SlipPath()));
  EXPECT_TRUE(std::filesystem::exists(inside));
  EXPECT_TRUE(shown_.empty());
}

TEST(SecondsToHMS, WritesTwoDigitsEach) {
  const std::pair<int32_t, const char*> cases[] = {
      {3725, "01:02:05"}, {0, "00:00:00"}, {86399, "23:59:59"}, {59, "00:00:59"},
      {3600 * 99 + 61, "99:01:01"},
      {3600 * 100, "10:00:00"},  // three-digit hours keep their first two digits
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(SecondsToHMS(s), want) << s;
  for (int32_t odd : {-5, -86399, 2147483647, -2147483647 - 1}) EXPECT_LE(SecondsToHMS(odd).size(), 8u) << odd;
}

}  // namespace
}  // namespace calvenor
