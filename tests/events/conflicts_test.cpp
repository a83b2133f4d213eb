#include "events/conflicts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/holidays.h"
#include "events/alarms.h"
#include "events/findevent.h"
#include "tests/events/scheduletest.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::Day;
using test::OneTime;
using test::Weekly;
using test::WithTimes;

std::array<ShortString<3>, 15> People(std::vector<std::string> initials) {
  std::array<ShortString<3>, 15> out;
  for (size_t i = 0; i < initials.size() && i < 15; ++i) out[i] = initials[i];
  return out;
}

// The lines of the list that hold `part`.
int LinesWith(const std::string& part) {
  int n = 0;
  for (const std::string& line : ConflictList)
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

std::string AllLines() {
  std::string out;
  for (const std::string& line : ConflictList) out += "[" + line + "]\n";
  return out;
}

class ConflictsTest : public test::ScheduleTest {};

// ---------------------------------------------------------------------------
// Overlap tests

TEST_F(ConflictsTest, OverlapTablesWithAndWithoutTheGuard) {
  struct Case {
    int b, e, B, E;
    bool conflicts, inside;              // with the guard
    bool conflictsNoGuard, insideNoGuard;  // with "/BC+"
  };
  const Case cases[] = {
      {1000, 1100, 1030, 1200, true, true, true, true},      // overlaps the start of the other
      {1000, 1100, 1100, 1200, false, false, false, false},  // meets it end to start
      {1000, 1100, 900, 1000, false, false, false, false},   // meets it start to end
      {1000, 1100, 1030, 0, false, false, true, true},       // the other has no end time
      {900, 900, 900, 930, true, true, true, true},          // one minute, 0900-0901
      {1000, 1100, 900, 1200, true, true, true, true},       // inside the other
      {900, 1300, 1000, 1100, true, true, true, true},       // around the other
      {1000, 1100, 1000, 0, false, false, true, true},       // same begin, no end
      {1100, 1000, 1030, 1200, false, false, true, true},     // an inverted range being saved
      {1000, 1100, 1300, 1200, false, false, false, false},   // an inverted other range
      {0, 0, 0, 0, false, false, true, true},                 // no times at all
      {1000, 1100, 1000, 1100, true, true, true, true},      // the same range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeRangeConflicts(c.b, c.e, c.B, c.E, false), c.conflicts) << c.b << "-" << c.e << " / " << c.B << "-" << c.E;
    EXPECT_EQ(TimeRangeInside(c.b, c.e, c.B, c.E, false), c.inside) << c.b << "-" << c.e << " / " << c.B << "-" << c.E;
    EXPECT_EQ(TimeRangeConflicts(c.b, c.e, c.B, c.E, true), c.conflictsNoGuard)
        << "/BC+ " << c.b << "-" << c.e << " / " << c.B << "-" << c.E;
    EXPECT_EQ(TimeRangeInside(c.b, c.e, c.B, c.E, true), c.insideNoGuard)
        << "/BC+ " << c.b << "-" << c.e << " / " << c.B << "-" << c.E;
  }
}

// ---------------------------------------------------------------------------
// One-time events

TEST_F(ConflictsTest, OneTimeEventsOfThePeopleThatOverlapAreListed) {
  const int today = State.Today;
  TEventRecord deleted = WithTimes(OneTime(today, today, 'A', "Deleted meeting"), 1000, 1100);
  deleted.Deleted = 1;
  TEventRecord secret = WithTimes(OneTime(today, today, 'A', "Secret plan", {}), 1000, 1100);
  secret.IsPrivate = 1;
  secret.Owner = "MK";
  WriteSchedule({
      WithTimes(OneTime(today, today, 'A', "Budget review"), 1030, 1200),        // 1
      WithTimes(OneTime(today, today, 'A', "Lunch"), 1100, 1200),                // 2
      WithTimes(OneTime(today, today, 'A', "Open end"), 1030, 0),                // 3
      WithTimes(OneTime(today, today, 'A', "MK alone", {"MK"}), 1000, 1100),     // 4
      deleted,                                                                   // 5
      WithTimes(OneTime(today - 1, today + 1, 'A', "Trip"), 1400, 1500),        // 6
      WithTimes(OneTime(today - 1, today + 1, 'C', "Calls all week"), 1400, 1500),  // 7: type 3 keeps its times
      secret,                                                                    // 8
      WithTimes(OneTime(today + 1, today + 1, 'A', "Tomorrow"), 1000, 1100),     // 9
  });

  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today));
  EXPECT_EQ(ConflictList.size(), 3u) << AllLines();
  EXPECT_EQ(LinesWith("Budget review"), 1) << AllLines();
  EXPECT_EQ(LinesWith("Trip"), 1) << AllLines();
  EXPECT_EQ(LinesWith(GetText(1715)), 1) << AllLines();  // the private item's subject is not shown
  EXPECT_EQ(LinesWith("Secret"), 0);

  // The exact line, and the order: begin date, end date, begin time, end time.
  ASSERT_EQ(ConflictList.size(), 3u);
  EXPECT_EQ(ConflictList[0], " 9Mar05-11Mar05  12:01-11:59  JS   Trip");
  EXPECT_EQ(ConflictList[1], "10Mar05-10Mar05  10:00-11:00  " + std::string(5, ' ') + GetText(1715));
  EXPECT_EQ(ConflictList[2], "10Mar05-10Mar05  10:30-12:00  JS   Budget review");

  // The item being saved never meets itself.
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today, {1, 0, false}));
  EXPECT_EQ(LinesWith("Budget review"), 0);

  // "/BC+" lets the event without end time count.
  Switches.ConflictGuardOff = true;
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Open end"), 1) << AllLines();
}

// The day is read once for the busy-time strip and the check of the same
// day; a record written in between is seen by the next check at once, the
// file no longer being as it was read.
TEST_F(ConflictsTest, ARecordWrittenBetweenTwoLooksAtTheDayIsSeen) {
  const int today = State.Today;
  WriteSchedule({
      WithTimes(OneTime(today, today, 'A', "Budget review"), 1030, 1200),  // 1
      WithTimes(OneTime(today, today, 'A', "Lunch"), 1300, 1400),          // 2
  });
  DayTimeMap(today, 0, "", "", 0, 0);
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Budget review"), 1) << AllLines();
  // Moved away, and another moved in: in place, the file keeps its size.
  ASSERT_TRUE(WriteRecordAt(Sched(), 1, WithTimes(OneTime(today, today, 'A', "Budget review"), 1500, 1600), "T"));
  ASSERT_TRUE(WriteRecordAt(Sched(), 2, WithTimes(OneTime(today, today, 'A', "Lunch"), 1000, 1030), "T"));
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Budget review"), 0) << AllLines();
  EXPECT_EQ(LinesWith("Lunch"), 1) << AllLines();
  // Checked again unchanged, and for another day and back: the same answers.
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today));
  EXPECT_EQ(ConflictList.size(), 1u) << AllLines();
  EXPECT_FALSE(CheckConflicts(1000, 1100, People({"JS"}), today + 1));
  EXPECT_TRUE(CheckConflicts(1500, 1530, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Budget review"), 1) << AllLines();
  // An item added by appending.
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(Sched(), WithTimes(OneTime(today, today, 'A', "Visitor"), 1530, 1700), "T", n).ok());
  EXPECT_TRUE(CheckConflicts(1500, 1600, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Visitor"), 1) << AllLines();
}

// The day read by the first check is kept while the set's files are
// unchanged. A record rewritten in place keeps the file's size, and a file
// system that keeps times to the second (or a copy that sets the time back)
// can leave the data file's time as it was: the second check still sees it,
// whether the record's index entry was written again or, its day and span
// unchanged, left alone.
TEST_F(ConflictsTest, ARecordRewrittenInPlaceUnderTheSameFileTimeIsSeen) {
  const int today = State.Today;
  for (const bool withIndex : {false, true}) {
    SCOPED_TRACE(withIndex ? "record and index entry rewritten" : "record alone rewritten");
    WriteSchedule({
        WithTimes(OneTime(today, today, 'A', "Budget review"), 1030, 1200),  // 1
        WithTimes(OneTime(today, today, 'A', "Lunch"), 1300, 1400),          // 2
    });
    const std::string daf = Sched();
    const std::string dai = Paths.SchedIndexPath.str();
    ASSERT_TRUE(fs::exists(dai));
    // Times long settled, so that the first check keeps the day.
    const fs::file_time_type dataTime = fs::last_write_time(daf) - std::chrono::hours(1);
    const fs::file_time_type indexTime = fs::last_write_time(dai) - std::chrono::hours(1);
    fs::last_write_time(daf, dataTime);
    fs::last_write_time(dai, indexTime);
    EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today));
    EXPECT_EQ(LinesWith("Budget review"), 1) << AllLines();

    const TEventRecord moved = WithTimes(OneTime(today, today, 'A', "Budget review"), 1500, 1600);
    if (withIndex) {
      ASSERT_TRUE(WriteRecordAt(daf, 1, moved, "T"));
    } else {
      ASSERT_TRUE(WriteCalRecordFrom(daf, 1, moved, "T").ok());
    }
    ASSERT_EQ(fs::file_size(daf), 3 * TEventRecord::kSize) << "rewritten in place";
    // Only a file that was written gets its time set back: setting a time
    // is itself a change of the file.
    fs::last_write_time(daf, dataTime);
    if (withIndex) fs::last_write_time(dai, indexTime);
    EXPECT_FALSE(CheckConflicts(1000, 1100, People({"JS"}), today)) << AllLines();
    EXPECT_TRUE(CheckConflicts(1500, 1530, People({"JS"}), today));
    EXPECT_EQ(LinesWith("Budget review"), 1) << AllLines();
  }
}

TEST_F(ConflictsTest, ThePeopleOfTheEventDecide) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "MK's meeting", {"MK"}), 1000, 1100),
                 WithTimes(OneTime(today, today, 'A', "AB's call", {"AB"}), 1000, 1100),
                 WithTimes(OneTime(today, today, 'A', "Everybody's", {}), 1000, 1100)});
  // Two people: no single employee slot, the people text decides.
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"MK", "AB"}), today));
  EXPECT_EQ(LinesWith("MK's meeting"), 1);
  EXPECT_EQ(LinesWith("AB's call"), 1);
  EXPECT_EQ(LinesWith("Everybody's"), 1);

  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"", "CD"}), today));
  EXPECT_EQ(ConflictList.size(), 1u) << AllLines();
}

TEST_F(ConflictsTest, AOneMinuteEventAndTheDaysOfALongEvent) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Early call"), 900, 930),
                 WithTimes(OneTime(today, today + 2, 'A', "Conference"), 1400, 1600),
                 WithTimes(OneTime(today - 300, today + 100, 'C', "Year-long course"), 800, 845),
                 WithTimes(OneTime(today - 700, today - 300, 'A', "Long past"), 0, 0)});
  EXPECT_TRUE(CheckConflicts(900, 900, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Early call"), 1) << AllLines();

  // The first day of the conference runs from its begin time to 2359.
  EXPECT_TRUE(CheckConflicts(1700, 1800, People({"JS"}), today));
  EXPECT_EQ(LinesWith("2:00P-11:59  JS   Conference"), 1) << AllLines();
  EXPECT_FALSE(CheckConflicts(1200, 1300, People({"JS"}), today)) << AllLines();

  // A course of 400 days is found 300 days after it began (the index keeps
  // only 255 days of its span); the event that ended long ago is not.
  EXPECT_TRUE(CheckConflicts(800, 900, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Year-long course"), 1) << AllLines();
  EXPECT_EQ(LinesWith("Long past"), 0);
}

// ---------------------------------------------------------------------------
// Recurring events and holidays

TEST_F(ConflictsTest, RecurringEventsAndHolidaysOfTheDay) {
  const int today = State.Today;  // a Thursday
  TEventRecord excepted = WithTimes(Weekly(today - 14, today + 60, 4, "Taken out today"), 1000, 1100);
  excepted.ExceptionDates[0] = int16_t(today);
  TEventRecord holiday = Weekly(today - 14, today + 60, 4, "Office closed", {});
  holiday.Holiday = 1;
  TEventRecord otherHoliday = Weekly(today - 14, today + 60, 5, "Closed on Fridays", {});
  otherHoliday.Holiday = 1;
  TEventRecord twoDays = WithTimes(Weekly(today - 14, today + 60, 3, "Wednesday and Thursday"), 1030, 1045);
  twoDays.DaysInEvent = 2;
  WriteSchedule({WithTimes(Weekly(today - 14, today + 60, 4, "Weekly planning"), 1000, 1100),
                 WithTimes(Weekly(today - 14, today + 60, 4, "Weekly lunch"), 1200, 1300), excepted, holiday,
                 otherHoliday, twoDays, WithTimes(Weekly(today - 14, today + 60, 4, "MK weekly", {"MK"}), 1000, 1100)});

  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today));
  EXPECT_EQ(LinesWith("Weekly planning"), 1) << AllLines();
  EXPECT_EQ(LinesWith("Office closed"), 1) << AllLines();
  EXPECT_EQ(LinesWith("Wednesday and Thursday"), 1) << AllLines();
  EXPECT_EQ(ConflictList.size(), 3u) << AllLines();
  // A recurring line shows no dates.
  EXPECT_EQ(ConflictList.back().substr(0, 17), std::string(17, ' '));

  // The series being saved does not meet itself.
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today, {1, 0, false}));
  EXPECT_EQ(LinesWith("Weekly planning"), 0);
  EXPECT_EQ(HolidaysOnly, 0);
}

TEST_F(ConflictsTest, FeastDaysOfTheCalendarsTheUserShowsComeFirst) {
  const int christmas = Day(2005, 12, 25);
  WriteSchedule({WithTimes(OneTime(christmas, christmas, 'A', "Carols"), 1000, 1100)});
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), christmas));
  EXPECT_EQ(ConflictList.size(), 1u) << AllLines();

  PersonalConfig.ChristmasEaster = 1;
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), christmas));
  ASSERT_EQ(ConflictList.size(), 2u) << AllLines();
  EXPECT_NE(ConflictList[0].find(GetText(449)), std::string::npos) << AllLines();
  EXPECT_EQ(ConflictList[0][0], ' ');
  EXPECT_EQ(LinesWith("Carols"), 1);

  // A season is no feast.
  PersonalConfig.ChristianDates = 1;
  const int lentDay = EasterSunday(2005) - 20;
  EXPECT_FALSE(CheckConflicts(1000, 1100, People({"JS"}), lentDay)) << AllLines();
}

TEST_F(ConflictsTest, HebrewAndIslamicHolidaysAreFeastsAndPlainDatesAreNot) {
  LoadHolidayTables();
  PersonalConfig.JewishDates = 1;
  PersonalConfig.MuslimDates = 1;
  // The first day of 2005 with a Hebrew holiday, and one with no holiday in
  // either calendar.
  int feast = 0, plain = 0;
  for (int d = Day(2005, 1, 1); d <= Day(2005, 12, 31) && (feast == 0 || plain == 0); ++d) {
    const std::string hebrew = HebrewDate(d);
    const std::string islamic = IslamicDate(d);
    const bool hebrewFeast = !hebrew.empty() && !(hebrew[0] >= '0' && hebrew[0] <= '9');
    const bool islamicFeast = !islamic.empty() && !(islamic[0] >= '0' && islamic[0] <= '9');
    if (feast == 0 && hebrewFeast && !islamicFeast) feast = d;
    if (plain == 0 && !hebrew.empty() && !hebrewFeast && !islamic.empty() && !islamicFeast) plain = d;
  }
  ASSERT_NE(feast, 0);
  ASSERT_NE(plain, 0);
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), feast));
  EXPECT_EQ(ConflictList.size(), 1u) << AllLines();
  EXPECT_FALSE(CheckConflicts(1000, 1100, People({"JS"}), plain)) << AllLines();
}

// ---------------------------------------------------------------------------
// What the check leaves, and input it refuses

TEST_F(ConflictsTest, TheCheckLeavesTheEventBufferClearedWithTheLoadedFlags) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "  Padded subject  "), 1000, 1100)});
  Records.EventRec.Description[0] = "being edited";
  EXPECT_TRUE(CheckConflicts(1000, 1100, People({"JS"}), today, {0, 5, true}));
  EXPECT_TRUE(Records.EventRec.Description[0].empty());
  EXPECT_EQ(Records.EventRec.ItemFlags, 5);
  EXPECT_EQ(Records.EventRec.Priority, 'z');
  ASSERT_EQ(ConflictList.size(), 1u);
  EXPECT_EQ(ConflictList[0].back(), 't');  // trimmed in the compact layout
}

TEST_F(ConflictsTest, LogModeAndDaysOutsideTheCalendarTestNothing) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Meeting"), 1000, 1100)});
  PersonalConfig.ChristmasEaster = 1;
  State.LogMode = true;
  EXPECT_FALSE(CheckConflicts(1000, 1100, People({"JS"}), today));
  EXPECT_TRUE(ConflictList.empty());
  State.LogMode = false;
  for (int32_t day : {0, -5, Day(1984, 12, 25), Day(2073, 1, 1), 32767})
    EXPECT_FALSE(CheckConflicts(1000, 1100, People({"JS"}), day)) << day;
  EXPECT_TRUE(shown_.empty());
}

// ---------------------------------------------------------------------------
// The busy-time map

class BusyMapTest : public test::ScheduleTest {
 protected:
  // The slots 1..96 that hold `key`.
  static std::vector<int> SlotsWith(uint8_t key) {
    std::vector<int> out;
    for (int i = 1; i <= 96; ++i)
      if (Tables.DaySlotTypes[size_t(i)] == key) out.push_back(i);
    return out;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
};

TEST_F(BusyMapTest, QuarterHoursAreMarkedWithTheEventsColourKey) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Half an hour"), 930, 1000),     // 1: type 1
                 WithTimes(OneTime(today, today, 'D', "Open end"), 1005, 0),           // 2: type 4
                 WithTimes(OneTime(today, today, 'B', "MK's", {"MK"}), 700, 800),      // 3: not JS
                 WithTimes(OneTime(today, today, 'E', "No time"), 0, 0),               // 4: no begin time
                 WithTimes(Weekly(today - 7, today + 70, 4, "Weekly"), 600, 700)});    // 5: recurring, type 1
  TimeMapStale = true;
  DayTimeMap(today, 1, "", "JS", 0, 1);
  EXPECT_EQ(SlotsWith(1), (std::vector<int>{25, 26, 27, 28, 39, 40}));  // 0600-0700 and 0930-1000
  EXPECT_EQ(SlotsWith(4), Range(41, 96));                               // 1000 to 2400
  EXPECT_EQ(Tables.DaySlotTypes[0], 0);
  EXPECT_FALSE(TimeMapStale);
  EXPECT_EQ(Paths.ListEventPath.str(), Paths.SchedPath.str());

  // The event being edited is left out, with the people filter and the
  // employee slot of recurring events as the editor passes them.
  DayTimeMap(today, 1, "", "JS", -1, 1);
  EXPECT_EQ(SlotsWith(1), (std::vector<int>{25, 26, 27, 28}));
  DayTimeMap(today, 1, "", "JS", -1, 2);  // recurring events of MK only
  EXPECT_TRUE(SlotsWith(1).empty());
}

TEST_F(BusyMapTest, LongEventsFillTheirInnerDaysAndColoursCanFollowThePerson) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today - 1, today + 1, 'A', "Trip", {"MK"}), 1400, 1500),
                 WithTimes(OneTime(today - 1, today + 1, 'C', "Calls", {"AB"}), 1400, 1500),
                 WithTimes(OneTime(today, today, 'A', "Nobody's", {}), 800, 900)});
  DayTimeMap(today, 0, "", "MK", 0, 0);
  EXPECT_EQ(SlotsWith(1), Range(1, 96));

  PersonalConfig.ColorByEmployee = 1;
  DayTimeMap(today, 0, "", "AB", 0, 0);
  EXPECT_EQ(SlotsWith(3), Range(57, 60));  // type 3 keeps its own times; AB is employee 3
  EXPECT_EQ(SlotsWith(0).size(), 92u);     // the event of nobody has no colour key
}

TEST_F(BusyMapTest, InLogModeTheMonthsLogIsMapped) {
  State.LogMode = true;
  SetLogFileNames(State.Today);
  DayTimeMap(State.Today, 0, "", "", 0, 0);
  EXPECT_EQ(Paths.ListEventPath.str(), Paths.LogPath.str());
  EXPECT_EQ(SlotsWith(0).size(), 96u);
  EXPECT_TRUE(shown_.empty());
}

// ---------------------------------------------------------------------------
// Garbage in the schedule

TEST_F(ConflictsTest, DamagedRecordsNeverBreakTheScans) {
  const int today = State.Today;
  std::mt19937 rng(5);
  std::vector<TEventRecord> recs;
  for (int i = 0; i < 200; ++i) {
    std::array<uint8_t, TEventRecord::kSize> bytes{};
    for (uint8_t& b : bytes) b = uint8_t(rng());
    TEventRecord rec = DecodeRecord<TEventRecord>(bytes.data());
    if (i % 2 == 0) {  // half of them on the day, so that they are read
      rec.BeginDate = int16_t(today - int(rng() % 3));
      rec.Recurring = uint8_t(rng() % 2);
    }
    recs.push_back(rec);
  }
  WriteSchedule(recs);
  PersonalConfig.ChristianDates = 1;
  State.OnNetwork = false;
  CheckConflicts(1000, 1100, People({"JS"}), today);
  for (const std::string& line : ConflictList) EXPECT_LE(line.size(), 99u);
  DayTimeMap(today, 1, "", "", 0, 1);
  UpdateAlarmList();
  for (int k = 1; k <= Records.DueAlarms.SlotCount(); ++k) EXPECT_GT(Records.DueAlarms.RecNum(k), -1);
  FindEventAtTime(today, 1000, 1014, false, "JS");
  std::string line;
  for (const TEventRecord& rec : recs) {
    EventSummaryLine(rec, today, line);
    EXPECT_LE(line.size(), 254u);
  }
}

TEST_F(ConflictsTest, DaysOutsideTheCalendarFindNothing) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Meeting"), 1000, 1100, 945),
                 WithTimes(Weekly(today - 7, today + 70, 4, "Weekly"), 1200, 1300, 1145)});
  for (int32_t day : {0, -5, Day(1984, 6, 1), Day(2073, 1, 1), 32767, -32768}) {
    State.Today = day;
    State.SelectedDay = day;
    UpdateAlarmList();
    EXPECT_EQ(Records.DueAlarmIndex, 0) << day;
    DayTimeMap(day, 1, "", "JS", 0, 1);
    for (int i = 1; i <= 96; ++i) EXPECT_EQ(Tables.DaySlotTypes[size_t(i)], 0) << day;
    EXPECT_EQ(FindEventAtTime(day, 1000, 1014, true, "JS").RecNum, 0) << day;
  }
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace calvenor
