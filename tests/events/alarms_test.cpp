/*
 * Exercises the day's alarms from the schedule file to the alarm window, and the file of time
 * slips. A test writes events and sets the clock, UpdateAlarmList turns them into slots of
 * Records.DueAlarms with DueAlarmIndex at the next one to ring, and the window tests answer that
 * alarm through Ring. Results are read in two places, the table and the stored records, because an
 * answer can change one and leave the other. Records, State, PersonalConfig and the clock are
 * shared with the code under test, so they must be set before the table is rebuilt.
 */
#include "events/alarms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fstream>
#include <functional>

#include "core/entries.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/textutil.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/timers.h"
#include "tests/events/scheduletest.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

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
  // Slots count from 1, while the arrays behind them count from 0, so Times[0] belongs to slot 1.
  // A record held by two slots would appear once, with the time of the higher slot.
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
  // In the first case 900 beats 1000 and stands in slots 3 and 5, so the higher slot, 5, is
  // wanted. A time above 2400 is passed over even when nothing else is in the table, and 0 means
  // that no slot was found.
  const Case cases[] = {
      {"earliest wins", {{1, 1000}, {3, 900}, {5, 900}}, 5},
      {"ties go to the highest slot", {{2, 1300}, {7, 1300}, {4, 1400}}, 7},
      {"2400 can be chosen", {{6, 2400}}, 6},
      {"above 2400 never", {{6, 2401}, {9, 2500}}, 0},
      {"an empty table", {}, 0},
      {"a slot past the twentieth", {{3, 1200}, {25, 800}}, 25},
  };
  for (const Case& c : cases) {
    // Without this the times and the added slots of the case before would still compete.
    ClearAlarmTable();
    // The table is grown until the wanted slot exists: from twenty slots, slot 25 takes five calls
    // of AddSlot.
    for (const auto& [slot, time] : c.times) {
      while (Records.DueAlarms.SlotCount() < slot) Records.DueAlarms.AddSlot();
      Records.DueAlarms.Time(slot) = int16_t(time);
      Records.DueAlarms.RecNum(slot) = 100 + slot;
    }
    EXPECT_EQ(NextAlarmSlot(Records.DueAlarms), c.want) << c.name;
  }
}

// The time alone decides whether a slot is in use. Slot 1 has a record number but time 0 and is
// skipped, so slot 2 with 1100 is chosen.
TEST_F(AlarmsTest, AFreeSlotCountsFreeEvenWithARecordNumber) {
  Records.DueAlarms.RecNums[0] = 42;  // rung and done: time 0
  Records.DueAlarms.Times[1] = 1100;
  Records.DueAlarms.RecNums[1] = 7;
  EXPECT_EQ(NextAlarmSlot(Records.DueAlarms), 2);
}

// ---------------------------------------------------------------------------
// The rebuild: the index pass and the recurring pass

TEST_F(AlarmsTest, TheRebuildListsTodaysAlarmsOfTheUserByTheTypeAndSnoozeRules) {
  const int today = State.Today;  // Thursday 10 March 2005; the clock says 10:00
  std::vector<TEventRecord> recs;
  // The number returned is the vector's size after the push. It therefore counts from 1 and equals
  // the record number the event gets in the written schedule, which is what the table stores.
  auto add = [&recs](const TEventRecord& r) {
    recs.push_back(r);
    return int32_t(recs.size());
  };
  // The clock is an hour past this alarm, yet a type 1 event stays listed at 900.
  const int32_t passed = add(WithTimes(OneTime(today, today, 'A', "passed, type 1"), 900, 930, 900));
  // Type 3: a passed alarm rings unless it was dismissed today (never
  // snoozed counts as a snooze day before today).
  const int32_t call = add(WithTimes(OneTime(today, today, 'C', "passed, type 3"), 900, 930, 900));
  TEventRecord callDismissed = WithTimes(OneTime(today, today, 'C', "type 3 dismissed today"), 900, 930, 900);
  // Today as the snooze date with no snooze time is how a dismissal is stored, so this record must
  // stay out of the table.
  callDismissed.SnoozeDate = int16_t(today);
  const int32_t callDismissedNum = add(callDismissed);
  TEventRecord snoozed = WithTimes(OneTime(today, today, 'C', "type 3 snoozed"), 900, 930, 900);
  snoozed.SnoozeDate = int16_t(today);
  // A snooze of today replaces the alarm time: the slot is expected to hold 1015 and not 900.
  snoozed.SnoozeTime = 1015;
  const int32_t snoozedNum = add(snoozed);
  TEventRecord oldSnooze = WithTimes(OneTime(today, today, 'C', "type 3 snoozed before"), 900, 930, 900);
  // A snooze from an earlier day no longer counts. The 930 is ignored and the event is listed at
  // its own 900.
  oldSnooze.SnoozeDate = int16_t(today - 3);
  oldSnooze.SnoozeTime = 930;
  const int32_t oldSnoozeNum = add(oldSnooze);
  const int32_t ahead = add(WithTimes(OneTime(today, today, 'C', "type 3 ahead"), 1100, 1130, 1045));
  // This event covers today but began yesterday, and as type 2 it is left out. The type 1 event
  // two lines down began two days ago and is still listed, so the rule depends on the type.
  const int32_t type2 = add(WithTimes(OneTime(today - 1, today + 1, 'B', "type 2 began yesterday"), 0, 0, 1100));
  const int32_t type6 = add(WithTimes(OneTime(today, today + 2, 'F', "type 6 begins today"), 0, 0, 1200));
  const int32_t fourDays = add(WithTimes(OneTime(today - 2, today + 1, 'A', "four days"), 0, 0, 1400));
  // An event for other people only is left out, while the next one, which names nobody, counts as
  // everybody's and is listed.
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
  // The run starts on Wednesday, yesterday, and lasts four days, so today is its second day. The
  // rebuild has to look back past today's weekday to find it.
  fourDayRun.DaysInEvent = 4;
  const int32_t fourDayRunNum = add(fourDayRun);
  const int32_t recurPassed = add(WithTimes(Weekly(today - 30, today + 300, 4, "recurring, passed"), 0, 0, 800));
  TEventRecord dismissed = WithTimes(Weekly(today - 30, today + 300, 4, "dismissed today"), 0, 0, 800);
  // For a recurring event the dismissal covers this day alone: the alarm time of 800 stays in the
  // record, and the snooze date of today keeps it out.
  dismissed.SnoozeDate = int16_t(today);
  dismissed.SnoozeTime = 0;
  const int32_t dismissedNum = add(dismissed);
  TEventRecord excepted = WithTimes(Weekly(today - 30, today + 300, 4, "taken out today"), 0, 0, 1800);
  // An exception date takes a single day out of the series, so the Thursday rule still matches
  // today but the alarm must not be listed.
  excepted.ExceptionDates[0] = int16_t(today);
  const int32_t exceptedNum = add(excepted);
  const int32_t recurOthers = add(WithTimes(Weekly(today - 30, today + 300, 4, "MK's weekly", {"MK"}), 0, 0, 1900));
  // The rebuild reads the schedule file and not the vector, so the file has to be written first.
  WriteSchedule(recs);

  UpdateAlarmList();
  const std::map<int32_t, int> want = {
      {passed, 900},   {call, 900},        {snoozedNum, 1015}, {oldSnoozeNum, 900}, {ahead, 1045},      {type6, 1200},
      {fourDays, 1400}, {nobody, 1530},    {weekly, 1600},      {fourDayRunNum, 1700}, {recurPassed, 800},
  };
  EXPECT_EQ(Listed(), want);
  // The comparison above already fails if one of these is listed. The loop adds the number of the
  // record that slipped in.
  for (int32_t left : {callDismissedNum, type2, others, doneNum, noAlarm, tomorrow, dismissedNum, exceptedNum, recurOthers})
    EXPECT_EQ(Listed().count(left), 0u) << "record " << left;
  // The earliest listed time is 800, although the clock says 10:00: a passed alarm that is still
  // in the table is the next to ring.
  EXPECT_EQ(Records.DueAlarms.Time(Records.DueAlarmIndex), 800);
  EXPECT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), recurPassed);
}

TEST_F(AlarmsTest, AMissingScheduleGivesAnEmptyTable) {
  // An alarm left over in slot 1 shows that the rebuild empties the table even when there is no
  // schedule to read. That state gives index 0 and no message.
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
  // The times run from 1100 to 1129, so adding the loop counter still gives valid clock times.
  for (int i = 0; i < 30; ++i)
    recs.push_back(WithTimes(OneTime(today, today, 'A', "item " + std::to_string(i)), 0, 0, 1100 + i));
  // The earliest alarm of the day is the last record: it lands past slot 20.
  recs.push_back(WithTimes(OneTime(today, today, 'A', "earliest"), 0, 0, 700));
  WriteSchedule(recs);

  UpdateAlarmList();
  EXPECT_EQ(Listed().size(), 31u);
  // One slot is used for each of the 31 records, which takes the table eleven past its twenty. The
  // last record, at 700, is in slot 31 and must still be found as the earliest.
  EXPECT_EQ(Records.DueAlarms.SlotCount(), 31);
  EXPECT_EQ(Records.DueAlarmIndex, 31);
  EXPECT_EQ(Records.DueAlarms.Time(31), 700);

  // The save of a 32nd alarm of today finds room too; the rebuild drops the
  // slots it does not need.
  Records.EventRec = WithTimes(OneTime(today, today, 'A', "saved now"), 0, 0, 650);
  // Record 500 is not in the schedule file: the save works from the record handed over and does
  // not need a rebuild. Its 650 is earlier than 700, so the index moves to the new slot.
  UpdateTodayAlarms(Records.EventRec, 500);
  EXPECT_EQ(Records.DueAlarms.RecNum(Records.DueAlarmIndex), 500);
  EXPECT_EQ(Records.DueAlarms.SlotCount(), 32);
  ClearAlarmTable();
  EXPECT_EQ(Records.DueAlarms.SlotCount(), 20);
}

TEST_F(AlarmsTest, AnEventLongerThan255DaysIsFoundOnItsLaterDays) {
  const int today = State.Today;
  const int32_t longOne = 1;
  const int32_t ended = 2;
  // The first event began 400 days ago and runs ten days more, so today must be found far from its
  // start. The second is just as long but ended 300 days ago, which shows that length alone does
  // not get an event listed.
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
  UpdateTodayAlarms(Records.EventRec, 7);
  // The table was empty, so the event takes slot 1, which is then also the next alarm.
  ASSERT_EQ(Records.DueAlarmIndex, 1);
  EXPECT_EQ(Records.DueAlarms.RecNum(1), 7);

  Records.EventRec.AlarmTime = 1130;  // a new time: the same slot
  UpdateTodayAlarms(Records.EventRec, 7);
  EXPECT_EQ(Records.DueAlarms.Time(1), 1130);
  EXPECT_EQ(Listed().size(), 1u);

  Records.EventRec.AlarmTime = 0;  // the alarm removed: the slot is emptied
  UpdateTodayAlarms(Records.EventRec, 7);
  // Both the time and the record number are cleared, unlike a slot that merely has time 0 and
  // keeps its number.
  EXPECT_EQ(Records.DueAlarms.Time(1), 0);
  EXPECT_EQ(Records.DueAlarms.RecNum(1), 0);
  EXPECT_EQ(Records.DueAlarmIndex, 0);

  // The alarm is put back first, so that marking the event done has a slot to empty.
  Records.EventRec.AlarmTime = 1200;
  UpdateTodayAlarms(Records.EventRec, 7);
  Records.EventRec.Deleted = 1;  // marked done: emptied
  UpdateTodayAlarms(Records.EventRec, 7);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(AlarmsTest, OnANetworkOnlyTheUsersOwnEventsAreAddedBySaving) {
  const int today = State.Today;
  State.OnNetwork = true;
  Records.DueAlarmIndex = 9;  // untouched when nothing happens
  Records.EventRec = WithTimes(OneTime(today, today, 'A', "everybody's", {}), 0, 0, 1100);
  UpdateTodayAlarms(Records.EventRec, 3);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Records.DueAlarmIndex, 9);

  // The next full rebuild lists it: an event without people is everybody's.
  WriteSchedule({Records.EventRec});
  UpdateAlarmList();
  EXPECT_EQ(Listed(), (std::map<int32_t, int>{{1, 1100}}));

  // Without a network every event counts.
  State.OnNetwork = false;
  // The rebuild above left record 1 in the table. Clearing it means that only the save below can
  // account for what is listed.
  ClearAlarmTable();
  Records.EventRec = WithTimes(OneTime(today, today, 'A', "everybody's", {}), 0, 0, 1100);
  UpdateTodayAlarms(Records.EventRec, 3);
  EXPECT_EQ(Listed(), (std::map<int32_t, int>{{3, 1100}}));
}

// ---------------------------------------------------------------------------
// Snoozes

TEST_F(AlarmsTest, TheAlarmAnswerIsStoredWhereTheEventKeepsIt) {
  const int today = State.Today;
  TEventRecord oneDay = WithTimes(OneTime(today, today, 'A', "one day"), 0, 0, 900);
  StoreAlarmAnswer(oneDay, 1105, today);
  EXPECT_EQ(oneDay.AlarmTime, 1105);
  EXPECT_EQ(oneDay.SnoozeDate, 0);

  TEventRecord longer = WithTimes(OneTime(today, today + 2, 'A', "ends later"), 0, 0, 900);
  StoreAlarmAnswer(longer, 1105, today);
  EXPECT_EQ(longer.AlarmTime, 900);

  TEventRecord recurring = WithTimes(Weekly(today - 7, today + 70, 4, "weekly"), 0, 0, 900);
  StoreAlarmAnswer(recurring, 0, today);  // dismissed
  EXPECT_EQ(recurring.SnoozeDate, today);
  EXPECT_EQ(recurring.SnoozeTime, 0);
  EXPECT_EQ(recurring.AlarmTime, 900);

  TEventRecord call = WithTimes(OneTime(today, today + 2, 'C', "type 3"), 0, 0, 900);
  StoreAlarmAnswer(call, 1055, today);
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
    // Searches for the slot of record n, since slot numbers need not follow record numbers. A k of
    // 0 would mean not found, and the assertion stops before it is used as a slot.
    int k = 0;
    for (int s = 1; s <= Records.DueAlarms.SlotCount(); ++s)
      if (Records.DueAlarms.RecNum(s) == n) k = s;
    ASSERT_NE(k, 0);
    ASSERT_TRUE(ReadCalRecord(Sched(), n, "T").ok());
    // The answer is put into Records.EventRec, the buffer that ReadCalRecord fills and
    // WriteCalRecord stores, so the three calls must stay in this order.
    StoreAlarmAnswer(Records.EventRec, 2430, State.Today);
    // Past midnight even the one-day event uses the snooze fields, because its own day is over
    // when the alarm rings. The 2430 is split into tomorrow's date and 2430 - 2400 = 30.
    EXPECT_EQ(Records.EventRec.SnoozeDate, today + 1);
    EXPECT_EQ(Records.EventRec.SnoozeTime, 30);
    ASSERT_TRUE(WriteCalRecord(Sched(), n, "T").ok());
    // The table holds one day, so a time of 2430 frees the slot instead of being stored in it. The
    // result is the slot of the next alarm, and 0 once both are snoozed.
    Records.DueAlarmIndex = SetDueAlarmTime(Records.DueAlarms, k, 2430);
  }
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Records.DueAlarmIndex, 0);

  // A rebuild later today does not ring them again, nor does saving one.
  SetClock(23, 45);
  UpdateAlarmList();
  EXPECT_TRUE(Listed().empty());
  ASSERT_TRUE(ReadCalRecord(Sched(), 1, "T").ok());
  UpdateTodayAlarms(Records.EventRec, 1);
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
    StoreAlarmAnswer(Records.EventRec, 0, State.Today);
    ASSERT_TRUE(WriteCalRecord(Sched(), n, "T").ok());
  }
  // The table is built from the file again, so the alarms stay away only if the dismissals reached
  // the stored records.
  UpdateAlarmList();
  EXPECT_TRUE(Listed().empty());
}

TEST_F(AlarmsTest, ASnoozeToMidnightExactlyRingsAtTheFirstMinute) {
  TEventRecord rec = WithTimes(OneTime(State.Today, State.Today, 'A', "x"), 0, 0, 2300);
  // Midnight would come out as time 0 of the next day, but a snooze time of 0 means dismissed.
  // Minute 1 is stored instead, so that the alarm still rings.
  StoreAlarmAnswer(rec, 2400, State.Today);
  EXPECT_EQ(rec.SnoozeDate, State.Today + 1);
  EXPECT_EQ(rec.SnoozeTime, 1);
}

// ---------------------------------------------------------------------------
// Time slips

class TimeSlipTest : public test::ScheduleTest {
 protected:
  std::string SlipPath() const { return Paths.TimeSlipPath.str(); }

  // The item's number is what the tests tell slips apart by. A slip with EventNum 0 marks a free
  // slot.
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
    // The records are laid end to end with no header, so a slot number times the record size is
    // the record's place in the file.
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
    // A function that returns a value cannot use the ASSERT macros, so a failed read is reported
    // and the empty content then gives an empty list.
    EXPECT_TRUE(platform::ReadWholeFile(SlipPath(), content).ok());
    std::vector<int32_t> out;
    // Each slip takes 40 bytes in the file. The bound leaves out an incomplete record at the end
    // rather than decoding past the content.
    for (size_t at = 0; at + 40 <= content.size(); at += 40)
      out.push_back(DecodeRecord<TTimeSlipRecord>(reinterpret_cast<const uint8_t*>(content.data()) + at).EventNum);
    return out;
  }
};

TEST_F(TimeSlipTest, ParkingWritesRecordZeroAndTheFirstFreeSlotOrAppends) {
  WriteSlips({Slip(0, ""), Slip(11, "A"), Slip(0, ""), Slip(13, "C")});
  Records.TimeSlipRec = Slip(21, "P21");
  // Slot number 99 with 'W' asks for parking. Record zero gets a copy of the slip, and the search
  // for a free slot begins after it: slot 1 holds item 11, so slot 2 is taken and the file reads
  // 21, 11, 21, 13.
  ASSERT_TRUE(TimeSlipFile(99, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{21, 11, 21, 13}));

  Records.TimeSlipRec = Slip(22, "P22");
  TimeSlipSlot = 5;
  // No slot after record zero is free now, so the slip is added at the end as a fifth record, and
  // record zero is replaced once more.
  ASSERT_TRUE(TimeSlipFile(99, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{22, 11, 21, 13, 22}));
  EXPECT_EQ(TimeSlipSlot, 5);  // parking leaves it alone
}

TEST_F(TimeSlipTest, ParkingIntoAFileThatIsNotThereMakesIt) {
  Records.TimeSlipRec = Slip(5, "first");
  ASSERT_TRUE(TimeSlipFile(99, 'W').ok());
  // The new file gets two records at once, the copy in record zero and the parked slip in slot 1.
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{5, 5}));
}

TEST_F(TimeSlipTest, FindingASlipByItsItem) {
  WriteSlips({Slip(0, ""), Slip(11, "A"), Slip(12, "B"), Slip(13, "C")});
  TimeSlipEventNum = 0;
  TimeSlipSlot = 0;
  // The sign of the selected number is ignored in the search: -12 finds the slip of item 12, in
  // slot 2 counted from record zero.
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
  // The file has slots 0 to 2, so slot 3 is the first one past the end. The status carries the
  // failure, and the buffer keeps item 77.
  const IoStatus st = TimeSlipFile(3, 'R');
  EXPECT_EQ(st.code, platform::kIoReadPastEnd);
  EXPECT_EQ(Records.TimeSlipRec.EventNum, 77);
  // A negative slot fails like one past the end. The write is refused too, and the list checked
  // below shows that no record was changed.
  EXPECT_EQ(TimeSlipFile(-1, 'R').code, platform::kIoReadPastEnd);
  EXPECT_FALSE(TimeSlipFile(-1, 'W').ok());
  EXPECT_EQ(EventNums(), (std::vector<int32_t>{0, 11, 0}));
  EXPECT_TRUE(shown_.empty());  // nothing is shown
}

TEST_F(TimeSlipTest, AFileThatCannotBeOpenedIsNeverReplaced) {
  // Something that is there but cannot be opened as the slip file.
  std::filesystem::create_directory(SlipPath());
  // A file inside the directory would be lost if the directory were removed and made again, so
  // finding it afterwards shows that nothing was replaced.
  std::filesystem::path inside = std::filesystem::path(SlipPath()) / "kept";
  { platform::File f; ASSERT_TRUE(f.Create(inside.string()).ok()); }
  Records.TimeSlipRec = Slip(5, "x");
  EXPECT_FALSE(TimeSlipFile(99, 'W').ok());
  EXPECT_TRUE(std::filesystem::is_directory(SlipPath()));
  EXPECT_TRUE(std::filesystem::exists(inside));
  EXPECT_TRUE(shown_.empty());
}

TEST(SecondsToHMS, WritesTwoDigitsEach) {
  // 3725 seconds are one hour (3600), two minutes (120) and five seconds. Hours are not wrapped at
  // a day's end: 3600 * 99 + 61 gives 99:01:01.
  const std::pair<int32_t, const char*> cases[] = {
      {3725, "01:02:05"}, {0, "00:00:00"}, {86399, "23:59:59"}, {59, "00:00:59"},
      {3600 * 99 + 61, "99:01:01"},
      {3600 * 100, "10:00:00"},  // three-digit hours keep their first two digits
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(SecondsToHMS(s), want) << s;
  // For negative and very large values only the length is checked, at most eight characters. The
  // last value is the smallest 32-bit number, written as a subtraction because 2147483648 does not
  // fit an int.
  for (int32_t odd : {-5, -86399, 2147483647, -2147483647 - 1}) EXPECT_LE(SecondsToHMS(odd).size(), 8u) << odd;
}

}  // namespace
}  // namespace calvenor

// ---------------------------------------------------------------------------
// The alarm window

namespace calvenor {
namespace {

using platform::TForm;

TEST(AlarmArithmetic, SnoozeCountsFromNowAndMayPassMidnight) {
  struct Case {
    int now, minutes, want;
  };
  // Times are hours times 100 plus minutes, so minutes carry at 60: 1058 and 5 give 1103. The hour
  // is not wrapped at midnight: 2330 and 60 give 2430, which is how StoreAlarmAnswer can tell
  // tomorrow from today.
  const Case cases[] = {{1020, 45, 1105}, {1010, 45, 1055}, {2330, 60, 2430}, {2359, 1, 2400},
                        {1058, 5, 1103},  {900, 240, 1300}, {2215, 180, 2515}, {0, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(SnoozeTarget(c.now, c.minutes), c.want) << c.now << " + " << c.minutes;
}

TEST(AlarmArithmetic, ReAlarmCountsMinutesOfTheDayAcrossMidnight) {
  struct Case {
    int last, now, minutes;
    bool due;
  };
  // The distance is counted in real minutes: from 1058 to 1103 is 5, though the numbers differ by
  // 45. From 2358 to 3 is also 5, across midnight. An interval of 0 turns ringing again off,
  // however long ago the last sound was.
  const Case cases[] = {{1058, 1103, 5, true}, {1058, 1102, 5, false}, {1000, 1100, 60, true},
                        {2358, 3, 5, true},    {2358, 2359, 5, false}, {1000, 1300, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(ReAlarmDue(c.last, c.now, c.minutes), c.due) << c.last << " " << c.now;
}

class AlarmWindowTest : public test::ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    // Sounds, beeps and opened links are noted in desk, where the tests count them.
    platform::RecordDesktopActions(&desk);
    // One beep, no sound file and no repeat are the starting point, and a test that needs other
    // settings changes them before it calls Ring.
    PersonalConfig.AlarmBeeps = 1;
    PersonalConfig.AlarmSound.clear();
    PersonalConfig.ReAlarmMinutes = 0;
  }
  void TearDown() override {
    EditorOpener = TEditorOpener{};
    // The recorder holds a pointer to desk, a member of this fixture, so it is taken off before
    // the fixture is destroyed. The wait screen is taken off too, because a test may have set one
    // of its own locals.
    platform::RecordDesktopActions(nullptr);
    SetLockWaitUi(nullptr);
    ScheduleTest::TearDown();
  }
  // Rings record n at its slot: the table rebuilt, the window shown with
  // `work` as the user's doing.
  void Ring(std::function<void(TAlarm&)> work) {
    UpdateAlarmList();
    // An index of 0 means that nothing is due, and there would be no window to open. A failed
    // assertion leaves this helper but not the test that called it.
    ASSERT_GT(Records.DueAlarmIndex, 0);
    test::TestUi ui;
    // The callback has to be in place before the window is shown, because ShowAlarmWindow returns
    // only when the window has closed. The Pending check afterwards fails if the window did not
    // open at all.
    ui.Form("TAlarm", [&](TForm& f) { work(static_cast<TAlarm&>(f)); });
    ShowAlarmWindow(Records.DueAlarmIndex);
    EXPECT_EQ(ui.Pending(), 0u);
  }
  // Reads into a record of its own, so looking at the file does not disturb Records.EventRec.
  TEventRecord Stored(int32_t n) {
    TEventRecord rec;
    EXPECT_TRUE(ReadRecordAt(Sched(), n, "T", rec));
    return rec;
  }
  int SlotOf(int32_t n) const {
    // What comes back is the time in the slot that holds record n, not the slot's number. 0 means
    // that the record has no slot in use.
    for (int k = 1; k <= Records.DueAlarms.SlotCount(); ++k)
      if (Records.DueAlarms.RecNum(k) == n && Records.DueAlarms.Time(k) != 0) return Records.DueAlarms.Time(k);
    return 0;
  }
  platform::DesktopRecord desk;
};

TEST_F(AlarmWindowTest, TheListShowsTheDueEventsLines) {
  const int today = State.Today;
  TEventRecord rec = WithTimes(OneTime(today, today, 'A', "Dentist"), 1000, 1130, 945);
  rec.ProjectNum = "ACME";
  rec.Description[1] = "Bring the papers";
  rec.Description[3] = "Call 555-1234 first";
  WriteSchedule({rec});
  SetClock(9, 50);
  std::vector<std::string> lines;
  // The lines are copied while the window is open, because the list belongs to the window and is
  // gone when Ring returns.
  Ring([&](TAlarm& a) {
    for (int i = 0; i < a.AlarmList->Items()->Count(); ++i) lines.push_back(a.AlarmList->Items()->Strings(i));
    EXPECT_EQ(a.Caption(), Paths.ProgramTitle.str() + " " + GetText(321));
    a.FiveMinBtn->Click();
  });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], PadStr("ACME          10:00A-11:30A   JS    Dentist", 97));
  EXPECT_EQ(lines[1], PadStr(std::string(36, ' ') + "Bring the papers", 97));
  EXPECT_EQ(lines[2], PadStr(std::string(36, ' ') + "Call 555-1234 first", 97));
  // With the compact flag the columns are joined by single spaces instead of being padded.
  EXPECT_EQ(AlarmListLines(rec, true)[0].substr(0, 27), "ACME 10:00A-11:30A JS Denti");
}

TEST_F(AlarmWindowTest, AnswersAreWrittenIntoTheEventAndTheSlot) {
  const int today = State.Today;
  struct Case {
    const char* name;
    TEventRecord rec;
    int hour, minute;
    std::function<void(TAlarm&)> answer;
    int alarmTime, snoozeDate, snoozeTime;  // stored in the record
    int slot;                                // the slot's time afterwards (0 = freed)
  };
  // The expected times follow from the clock of each case. At 10:20, 45 minutes give 1105, stored
  // in both record and slot. For the event ending later, 10:10 gives 1055 in the slot alone, and
  // the record shows no trace of it. At 23:50, 30 minutes give 2420, so the record gets tomorrow's
  // date and 20, and today's slot is freed.
  const Case cases[] = {
      {"dismissing a one-day event", WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 900), 9, 5,
       [](TAlarm& a) { a.CancelBtn->Click(); }, 0, 0, 0, 0},
      {"dismissing a recurring event keeps its alarm time", WithTimes(Weekly(today - 7, today + 70, 4, "w"), 0, 0, 900),
       9, 5, [](TAlarm& a) { a.CancelBtn->Click(); }, 900, today, 0, 0},
      {"45 minutes at 10:20", WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 1000), 10, 20,
       [](TAlarm& a) { a.FortyFiveMinBtn->Click(); }, 1105, 0, 0, 1105},
      {"an event ending later keeps its alarm time", WithTimes(OneTime(today, today + 2, 'A', "long"), 0, 0, 1000),
       10, 10, [](TAlarm& a) { a.FortyFiveMinBtn->Click(); }, 1000, 0, 0, 1055},
      {"an hour at 23:30 rings tomorrow at 00:30", WithTimes(OneTime(today, today, 'A', "late"), 0, 0, 2300), 23,
       30, [](TAlarm& a) { a.OneHrBtn->Click(); }, 2300, today + 1, 30, 0},
      {"a recurring event snoozed past midnight", WithTimes(Weekly(today - 7, today + 70, 4, "w"), 0, 0, 2300), 23,
       50, [](TAlarm& a) { a.ThirtyMinBtn->Click(); }, 2300, today + 1, 20, 0},
      {"an empty reset time dismisses", WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 900), 9, 5,
       [](TAlarm& a) { a.OKbtn->SetEnabled(true); a.OKbtn->Click(); }, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSchedule({c.rec});
    ClearAlarmTable();
    // A snooze counts from the present time and not from the alarm time, so the clock is set
    // before the window opens.
    SetClock(c.hour, c.minute);
    Ring(c.answer);
    const TEventRecord got = Stored(1);
    EXPECT_EQ(got.AlarmTime, c.alarmTime);
    EXPECT_EQ(got.SnoozeDate, c.snoozeDate);
    EXPECT_EQ(got.SnoozeTime, c.snoozeTime);
    EXPECT_EQ(SlotOf(1), c.slot);
  }
}

// The answer goes to the event the window shows, also when an alarm due
// earlier comes into the table while the window is open.
TEST_F(AlarmWindowTest, TheAnswerGoesToTheEventShownNotToAnAlarmAddedMeanwhile) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "shown"), 0, 0, 1000),
                 WithTimes(OneTime(today, today, 'A', "saved meanwhile"), 0, 0, 1200)});
  SetClock(10, 5);
  Ring([&](TAlarm& a) {
    ASSERT_GT(a.AlarmList->Items()->Count(), 0);
    EXPECT_NE(a.AlarmList->Items()->Strings(0).find("shown"), std::string::npos);
    // This puts 930 into the table, earlier than the 1000 being shown, so the next alarm is now
    // record 2. An answer that went by the index at the time of the click would reach the wrong
    // event.
    UpdateTodayAlarms(WithTimes(OneTime(today, today, 'A', "saved meanwhile"), 0, 0, 930), 2);
    a.FiveMinBtn->Click();
  });
  // Five minutes from 10:05 make 1010, in record 1 and in its slot.
  EXPECT_EQ(Stored(1).AlarmTime, 1010);
  // Record 2 still has 1200 in the file and 930 in its slot, because UpdateTodayAlarms changes the
  // table and does not write the schedule.
  EXPECT_EQ(Stored(2).AlarmTime, 1200);
  EXPECT_EQ(SlotOf(1), 1010);
  EXPECT_EQ(SlotOf(2), 930);
}

TEST_F(AlarmWindowTest, AResetTimeIsTakenAsTheAfternoonsOnlyInTwelveHourMode) {
  struct Case {
    bool euro;
    const char* typed;
    int now, want;
  };
  // In twelve-hour mode a time without a or p that is not later than now gets twelve hours added:
  // 9:00 at 10:00 becomes 2100, while 11:30 is still ahead and stays 1130. The result may itself
  // have passed, as 2:00 at 15:00 gives 1400. Refusing that is left to the window. In 24-hour mode
  // the time is taken as typed.
  const Case cases[] = {{false, "2:00", 1300, 1400}, {false, "2:00", 1500, 1400}, {false, "9:00", 1000, 2100},
                        {false, "9:00a", 1000, 900},  {false, "11:30", 1000, 1130}, {true, "09:00", 1000, 900},
                        {true, "21:00", 1000, 2100}};
  for (const Case& c : cases) {
    EXPECT_EQ(ResetTimeOf(c.typed, c.now, c.euro), c.want) << c.typed << " at " << c.now << (c.euro ? " (24h)" : "");
  }
}

TEST_F(AlarmWindowTest, AResetTimeNotLaterThanNowIsRefusedAndALaterOneRingsThen) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 1400)});
  SetClock(15, 0);
  Ring([&](TAlarm& a) {
    // The digit is typed into another control and must still arrive in the time field, otherwise
    // the first key of the entry would be lost.
    platform::SimulateTyping(a.Dummy, "2");  // a digit starts the entry
    EXPECT_EQ(a.AlrmTimeInput->Text(), "2");
    platform::SimulateTyping(a.AlrmTimeInput, ":00");
    platform::SimulateKey(a.AlrmTimeInput, platform::VK_RETURN);
    // 2:00 is read as 14:00, an hour before the present 15:00. The field shows how it was
    // understood, the message appears, and the window waits for another time.
    EXPECT_EQ(a.AlrmTimeInput->Text(), "2:00 PM");
    EXPECT_TRUE(Shown(GetText(289)));
    EXPECT_EQ(a.ModalResult(), platform::mrNone);  // still open
    a.AlrmTimeInput->SetText("4:15 PM");
    a.OKbtn->SetEnabled(true);
    a.OKbtn->Click();
  });
  EXPECT_EQ(Stored(1).AlarmTime, 1615);
  EXPECT_EQ(SlotOf(1), 1615);
}

// The first character key typed into the reset time replaces the time shown,
// a digit of the numeric keypad as one of the main keys; a function key
// leaves it.
TEST_F(AlarmWindowTest, TheFirstCharacterKeyReplacesTheResetTime) {
  const int today = State.Today;
  struct Case {
    const char* name;
    uint16_t key;
    bool replaces;
  };
  for (const Case& c : {Case{"2", '2', true}, Case{"keypad 2", platform::VK_NUMPAD2, true},
                        Case{"F2", platform::VK_F2, false}}) {
    SCOPED_TRACE(c.name);
    WriteSchedule({WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 1400)});
    SetClock(15, 0);
    Ring([&](TAlarm& a) {
      a.AlrmTimeInput->SetText("4:15 PM");
      uint16_t key = c.key;
      // The key-down handler is called directly and no character follows it, so a replaced time
      // leaves an empty field rather than the digit.
      a.AlrmTimeInputKeyDown(a.AlrmTimeInput, key, {});
      EXPECT_EQ(a.AlrmTimeInput->Text(), c.replaces ? "" : "4:15 PM");
      a.CancelBtn->Click();
    });
  }
}

TEST_F(AlarmWindowTest, BeepsWithoutASoundAndRingsAgainAfterTheReAlarmMinutes) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 1058)});
  PersonalConfig.AlarmBeeps = 2;
  PersonalConfig.ReAlarmMinutes = 5;
  SetClock(10, 58);
  Ring([&](TAlarm& a) {
    // The ticks move the clock as well as the timers. The two beeps of one ring come a second
    // apart, and the next ring waits until ReAlarmDue finds five minutes passed: 1058 to 1103,
    // then 1103 to 1108. Three rings of two beeps make six.
    platform::TickTimers(100);
    EXPECT_EQ(desk.beeps, 1);
    platform::TickTimers(1000);
    EXPECT_EQ(desk.beeps, 2);
    platform::TickTimers(60 * 1000);  // 10:59: nothing more
    EXPECT_EQ(desk.beeps, 2);
    platform::TickTimers(3 * 60 * 1000);  // 11:02
    EXPECT_EQ(desk.beeps, 2);
    platform::TickTimers(60 * 1000 + 100);  // 11:03, five minutes after the last sound: two more
    EXPECT_EQ(desk.beeps, 4);
    platform::TickTimers(60 * 1000);
    EXPECT_EQ(desk.beeps, 4);
    platform::TickTimers(4 * 60 * 1000);  // 11:08: again
    EXPECT_EQ(desk.beeps, 6);
    // A press on the list stops the sound without closing the window, so the alarm still needs an
    // answer.
    platform::SimulateMouseDown(a.AlarmList, platform::mbLeft, {}, 5, 5);  // silenced
    platform::TickTimers(2000);
    EXPECT_EQ(desk.beeps, 6);
    a.CancelBtn->Click();
  });
  EXPECT_TRUE(desk.sounds.empty());
}

TEST_F(AlarmWindowTest, TheSoundFileIsPlayedAndABeepStandsInForAMissingFileOrDevice) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 1000)});
  // The setting keeps 40 characters of the path: the file lies in a short one.
  const test::TempDir sounds(test::ShortTempRoot());
  const std::string sound = (sounds.path() / "CHIME.WAV").string();
  test::WriteFile(sound, "RIFF....WAVE");
  struct Case {
    const char* name;
    std::string setting;
    bool device;
    int sounds, beeps;
  };
  // Only a file that exists, together with an audio device, is played. In the three other cases a
  // single beep is expected, as AlarmBeeps is 1.
  const Case cases[] = {{"a full path", sound, true, 1, 0},
                        {"a bare name in the program directory that is not there", "nosuch.wav", true, 0, 1},
                        {"a missing file", (sounds.path() / "GONE.WAV").string(), true, 0, 1},
                        {"no audio output", sound, false, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is emptied in place, so the pointer given in SetUp stays good. The device is set
    // afterwards, or the reset would undo it.
    desk = {};
    desk.audioOutput = c.device;
    PersonalConfig.AlarmSound = c.setting;
    ClearAlarmTable();
    SetClock(10, 0);
    Ring([&](TAlarm& a) {
      platform::TickTimers(100);
      a.OneMinBtn->Click();
    });
    EXPECT_EQ(int(desk.sounds.size()), c.sounds);
    EXPECT_EQ(desk.beeps, c.beeps);
  }
  PersonalConfig.AlarmSound = "alarm.wav";
  // A bare file name is looked for in the program directory, not in the current one.
  EXPECT_EQ(AlarmSoundFile(), Paths.ProgramDir.str() + "/alarm.wav");
}

TEST_F(AlarmWindowTest, ADismissKeepsWhatAnotherStationChangedMeanwhile) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 900)});
  SetClock(9, 5);
  Ring([&](TAlarm& a) {
    // The record is changed in the file while the window is open. The dismissal has to read it
    // again before writing, because storing the copy read at opening would wipe out the added
    // line.
    TEventRecord other = Stored(1);
    other.Description[1] = "added elsewhere";
    ASSERT_TRUE(WriteRecordAt(Sched(), 1, other, "T"));
    a.CancelBtn->Click();
  });
  EXPECT_EQ(Stored(1).Description[1].str(), "added elsewhere");
  EXPECT_EQ(Stored(1).AlarmTime, 0);
}

TEST_F(AlarmWindowTest, AnEventDeletedElsewhereIsNamedAndItsAlarmRemoved) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 900)});
  SetClock(9, 5);
  Ring([&](TAlarm& a) {
    TEventRecord other = Stored(1);
    other.Deleted = 1;
    ASSERT_TRUE(WriteRecordAt(Sched(), 1, other, "T"));
    // The snooze finds the record deleted, so it shows the message and drops the alarm instead of
    // storing 915.
    a.TenMinBtn->Click();
  });
  EXPECT_TRUE(Shown(GetText(2162)));
  EXPECT_EQ(Records.DueAlarmIndex, 0);
  EXPECT_EQ(Stored(1).AlarmTime, 900);  // nothing written

  // Deleted before the window opened: named on the first tick.
  shown_.clear();
  TEventRecord alive = Stored(1);
  alive.Deleted = 0;
  ASSERT_TRUE(WriteRecordAt(Sched(), 1, alive, "T"));
  // The table is rebuilt while the event is still alive and the deletion is written afterwards. In
  // the other order the rebuild would leave the event out and no window would open.
  UpdateAlarmList();
  alive.Deleted = 1;
  ASSERT_TRUE(WriteRecordAt(Sched(), 1, alive, "T"));
  // Ring is not used here, because it rebuilds the table first and would lose the alarm of the
  // deleted event.
  test::TestUi ui;
  ui.Form("TAlarm", [&](TForm& f) {
    EXPECT_EQ(static_cast<TAlarm&>(f).AlarmList->Items()->Count(), 0);
    platform::TickTimers(100);
  });
  ShowAlarmWindow(Records.DueAlarmIndex);
  EXPECT_TRUE(Shown(GetText(2162)));
  EXPECT_EQ(Records.DueAlarmIndex, 0);
}

TEST_F(AlarmWindowTest, ABusyScheduleLeavesTheRecordAndMovesOnlyTheSlot) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "one"), 0, 0, 900)});
  SetClock(9, 5);
  // A lock file naming another station makes the schedule look busy for as long as the test runs.
  std::ofstream(dir_.path() / "SCHED.LOK") << PadStr("ZZ", 3) << " " << PadStr("OTHER", 15) << " "
                                           << PadStr("0badc0.4242", 15) << "\n";
  // Gives up the wait for the lock, so the answer has to be handled without access to the
  // schedule.
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  Ring([](TAlarm& a) { a.FifteenMinBtn->Click(); });
  EXPECT_EQ(Stored(1).AlarmTime, 900);
  // Fifteen minutes from 9:05 make 920. The slot moves, so the alarm rings again in this session,
  // while the record keeps its 900.
  EXPECT_EQ(SlotOf(1), 920);
}

TEST_F(AlarmWindowTest, ALinkIsOfferedShowingItsTargetAndNeverOpenedUnasked) {
  const int today = State.Today;
  // The link and its path fit one description line: the file lies in a
  // short path.
  const test::TempDir scripts(test::ShortTempRoot());
  const std::string script = (scripts.path() / "run.sh").string();
  test::WriteFile(script, "#!/bin/sh\necho planted\n");
  // The file is made executable so that it counts as a program to be started.
  std::filesystem::permissions(script, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  struct Case {
    const char* name;
    std::string description;
    int answer;  // of the question
    bool opened;
    bool program = false;
  };
  // Answer 1 agrees and answer 2 declines. An agreed web address is counted in desk.urls and an
  // agreed file in desk.programs, and a declined link must appear in neither. The keyword is found
  // in capitals and in small letters.
  const Case cases[] = {
      {"a web address declined", "See LAUNCH: https://example.com/agenda now", 2, false},
      {"a web address agreed", "See launch: https://example.com/agenda now", 1, true},
      {"a program declined", "LAUNCH:\"" + script + "\"", 2, false, true},
      {"a program agreed", "LAUNCH:\"" + script + "\"", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk = {};
    shown_.clear();
    answers_ = {c.answer};
    WriteSchedule({WithTimes(OneTime(today, today, 'A', c.description), 0, 0, 900)});
    ClearAlarmTable();
    SetClock(9, 5);
    Ring([&](TAlarm& a) {
      platform::TickTimers(100);
      // An agreed link has already closed the window by now. A declined one leaves it open, and
      // the snooze button ends it.
      if (a.ModalResult() == platform::mrNone) a.OneMinBtn->Click();
    });
    EXPECT_EQ(desk.urls.size(), c.opened && !c.program ? 1u : 0u);
    EXPECT_EQ(desk.programs.size(), c.opened && c.program ? 1u : 0u);
    ASSERT_FALSE(shown_.empty());
    // The question has to name the target, so that the user sees what would be opened before
    // agreeing.
    EXPECT_NE(shown_[0].find(c.program ? script : "example.com/agenda"), std::string::npos);
    // An opened link dismisses the alarm; otherwise the user's answer stands.
    EXPECT_EQ(Stored(1).AlarmTime, c.opened ? 0 : 906);
  }
  // The quotes stay part of the link text. They allow a blank inside the path, and the word after
  // the closing quote is left off.
  EXPECT_EQ(AlarmLinkText(OneTime(today, today, 'A', "LAUNCH:\"/srv/a b.pdf\" today")), "\"/srv/a b.pdf\"");
  EXPECT_EQ(AlarmLinkText(OneTime(today, today, 'A', "no link here")), "");
}

TEST_F(AlarmWindowTest, Picture) {
  const int today = State.Today;
  TEventRecord rec = WithTimes(OneTime(today, today, 'A', "Meeting with the auditors"), 1000, 1130, 945);
  rec.ProjectNum = "ACME";
  rec.Description[1] = "Room 2, bring the ledger";
  WriteSchedule({rec});
  SetClock(9, 50);
  const auto png = test::TestImagePath("alarm-window.png");
  Ring([&](TAlarm& a) {
    EXPECT_TRUE(a.SaveFormImage(png.string()));
    a.CancelBtn->Click();
  });
  // A PNG file begins with a byte that is not text, followed by these three letters, so the check
  // starts at the second byte.
  EXPECT_EQ(test::ReadFile(png).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(AlarmWindowTest, TheCompactLayoutFitsTheSmallFormArea) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Dentist"), 1000, 1100, 945)});
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 240;
  // The form area is 240 by 300, and the compact window is expected to be 180 by 200, which fits
  // inside it.
  EditorOpener.FormAreaLeft = 10;
  EditorOpener.FormAreaTop = 20;
  EditorOpener.FormAreaWidth = 240;
  EditorOpener.FormAreaHeight = 300;
  SetClock(9, 50);
  std::string line;
  Ring([&](TAlarm& a) {
    EXPECT_EQ(a.Width(), 180);
    EXPECT_EQ(a.Height(), 200);
    EXPECT_FALSE(a.OKbtn->Visible());
    EXPECT_FALSE(a.AlrmLabel->Visible());
    EXPECT_EQ(a.MinuteBox->Caption(), GetText(2063));
    EXPECT_EQ(a.FortyFiveMinBtn->Left(), 89);
    line = a.AlarmList->Items()->Strings(0);
    EXPECT_TRUE(a.SaveFormImage(test::TestImagePath("alarm-window-compact.png").string()));
    a.TenMinBtn->Click();
  });
  // Without a project number the compact line begins with the times. It is trimmed here because
  // the columns' padding is not what this test is about.
  EXPECT_EQ(TrimStr(line), "10:00A-11:00A JS Dentist");
  // Ten minutes from 9:50 carry over the hour to 1000, stored in the record as for a one-day event
  // in the full layout.
  EXPECT_EQ(Stored(1).AlarmTime, 1000);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(AlarmWindowTest, ADoubleClickedLineWithANumberIsDialled) {
  const int today = State.Today;
  TEventRecord rec = WithTimes(OneTime(today, today, 'A', "Call the bank"), 1000, 0, 945);
  rec.Description[1] = "on 555-0199 ext 12";
  WriteSchedule({rec});
  SetClock(9, 50);
  std::vector<std::string> dialled;
  // The hook takes the place of dialling and keeps the number that would be called. It refers to a
  // local vector, so it is removed again before the test ends.
  FormEntries.Dialler = [&](const TDialRequest& request) {
    EXPECT_TRUE(request.Dial);
    dialled.push_back(ExtractPhone(request.NumberText));
  };
  Ring([&](TAlarm& a) {
    a.AlarmList->SetItemIndex(0);  // no number in the first line
    a.AlarmListDblClick(a.AlarmList);
    a.AlarmList->SetItemIndex(1);
    a.AlarmListDblClick(a.AlarmList);
    a.CancelBtn->Click();
  });
  FormEntries.Dialler = nullptr;
  // Both lines were double-clicked and one call is expected, so the line without a number must not
  // reach the dialler.
  ASSERT_EQ(dialled.size(), 1u);
  EXPECT_NE(dialled[0].find("555"), std::string::npos);
}

}  // namespace
}  // namespace calvenor
