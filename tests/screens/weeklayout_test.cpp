#include "screens/weeklayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/recur.h"
#include "platform/files.h"
#include "screens/screenmap.h"
#include "tests/support/daynumbers.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::Day;

constexpr const char* kTypeNames[17] = {"To do", "Meeting", "Overnight", "Appointment", "Deadline", "Event",
                                        "Reminder", "Holiday", "Time", "Expense", "Payment", "No charge",
                                        "Cheque", "Adjustment", "Bill", "Work clock", "Leave"};

// Type names, two employees and a user, put back afterwards.
class WeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTables_ = Tables;
    savedMain_ = MainConfig;
    for (int i = 0; i < 17; ++i) Tables.EventTypeNames[size_t(i)] = kTypeNames[i];
    const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) Tables.MonthAbbrevs[size_t(i)] = months[i];
    for (auto& s : MainConfig.EmployeeInitials) s.clear();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.EmployeeInitials[3] = "EF";
    PersonalConfig = TPersonalConfig{};
    State.CurrentUserInitials = "AB";
    Paths.DataDir = dir_.str();  // where the week map's file goes
    State.ViewEmployeeIndex = 0;
    Records.ViewFilter = TViewFilter{};
    Work.ProjectFilter.clear();
  }
  void TearDown() override {
    Tables = savedTables_;
    MainConfig = savedMain_;
    PersonalConfig = TPersonalConfig{};
    State.CurrentUserInitials = "";
    State.LogMode = false;
    Paths.DataDir = "";
    Paths.SchedPath = "";
    Switches.WeekLineLength = 0;
  }
  test::TempDir dir_;
  TSharedTables savedTables_;
  TMainConfig savedMain_;
};

TEST(WeekFirstDay, IsTheMondayOrTheSundayOfTheWeek) {
  struct {
    int32_t day;
    bool monday;
    int32_t first;
  } const cases[] = {
      {Day(2027, 3, 3), false, Day(2027, 2, 28)},   // a Wednesday, Sunday weeks
      {Day(2027, 3, 3), true, Day(2027, 3, 1)},     // Monday weeks
      {Day(2027, 2, 28), false, Day(2027, 2, 28)},  // a Sunday is its own first day
      {Day(2027, 2, 28), true, Day(2027, 2, 22)},   // and the last day of a Monday week
      {Day(2027, 3, 1), true, Day(2027, 3, 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(WeekFirstDayOf(c.day, c.monday), c.first) << c.day << " " << c.monday;
}

TEST_F(WeekTest, PersonRowsFollowTheViewFilterAndShareTheHeight) {
  struct {
    const char* what;
    int viewIndex;
    const char* filter;
    std::vector<int> slots;
  } const cases[] = {
      {"no filter: everybody with initials", 0, "", {1, 2, 4}},
      {"one employee viewed", 2, "", {2}},
      {"a person filter", 0, "EF,AB", {1, 4}},
      {"the viewed employee and the filter", 2, "EF", {2, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(WeekRowSlots({c.viewIndex, c.filter}, MainConfig.EmployeeInitials), c.slots) << c.what;
  EXPECT_EQ(WeekRowHeightFor(0, 1.0), 8);
  EXPECT_EQ(WeekRowHeightFor(3, 1.0), 28);   // 126 cut to 28
  EXPECT_EQ(WeekRowHeightFor(20, 1.0), 19);
  EXPECT_EQ(WeekRowHeightFor(50, 1.0), 7);   // 7.6 cut down, kept at 7
}

TEST_F(WeekTest, WeekLinesShowTimesAcrossSeveralDaysAndSortByTheirKey) {
  TEventRecord trip;
  trip.BeginDate = int16_t(Day(2027, 3, 1));
  trip.EndDate = int16_t(Day(2027, 3, 3));
  trip.BeginTime = 1400;
  trip.EndTime = 1100;
  trip.EventType = 'M';
  trip.Description[0] = "Trip";
  TWeekLineOptions o;
  struct {
    const char* what;
    int32_t day;
    bool euro;
    std::string key, text;
  } const cases[] = {
      {"first day: to midnight", Day(2027, 3, 1), false, "2 1400", "200P-1159P Trip"},
      {"a day between: the whole day", Day(2027, 3, 2), false, "2 1400", "1200A-1159P Trip"},
      {"last day: from midnight", Day(2027, 3, 3), false, "2 1400", "1200A-1100A Trip"},
      {"a day between, 24-hour times", Day(2027, 3, 2), true, "2 1400", "0001-2359 Trip"},
  };
  for (const auto& c : cases) {
    PersonalConfig.EuroTimes = c.euro ? 1 : 0;
    o.EuroTimes = c.euro;
    const TWeekLine line = WeekLineOf(trip, 12, c.day, 'M', o);
    EXPECT_EQ(line.SortKey, c.key + "1") << c.what;
    EXPECT_EQ(line.Text, c.text) << c.what;
    EXPECT_EQ(line.RecNum, 12);
    EXPECT_EQ(line.ColorKey, 'M');
  }
  PersonalConfig.EuroTimes = 0;

  // The third type shows its own times every day: its begin time alone, as
  // its end lies before it.
  trip.EventType = 'O';
  EXPECT_EQ(WeekLineOf(trip, 12, Day(2027, 3, 2), 'M', TWeekLineOptions{}).Text, "200P Trip");

  // People, project, amount, a cut line, the priority and the holiday keys.
  TEventRecord call;
  call.BeginDate = call.EndDate = int16_t(Day(2027, 3, 2));
  call.EventType = 'T';
  call.Description[0] = "Call the bank about the loan";
  call.Employees[0] = "CD";
  call.ProjectNum = "ACME";
  call.Amount = 12.5;
  call.Priority = 'B';
  TWeekLine line = WeekLineOf(call, 3, Day(2027, 3, 2), 'T', TWeekLineOptions{});
  EXPECT_EQ(line.SortKey, "2 29001");  // no time
  EXPECT_EQ(line.Text, "12.50 (ACME) (CD) Call the bank about the loan");
  TWeekLineOptions cut;
  cut.LineLength = 20;
  cut.ShowPerson = false;
  cut.PrioritySort = true;
  line = WeekLineOf(call, 3, Day(2027, 3, 2), 'T', cut);
  EXPECT_EQ(line.SortKey, "1B29001");  // a to-do sorts by its priority first
  EXPECT_EQ(line.Text, "12.50 (ACME) Call th");
  call.Holiday = 1;
  EXPECT_EQ(WeekLineOf(call, 3, Day(2027, 3, 2), 'T', TWeekLineOptions{}).SortKey, "2 Q   1");

  std::vector<TWeekLine> lines = {WeekLineOf(trip, 1, Day(2027, 3, 2), 'M', o),
                                    WeekLineOf(call, 3, Day(2027, 3, 2), 'T', TWeekLineOptions{}),
                                    WeekHolidayLineOf("Saint's day")};
  SortWeekLines(lines);
  EXPECT_EQ(lines[0].Text, "Saint's day");
  EXPECT_EQ(lines[0].RecNum, kHolidayLineNo);
  EXPECT_EQ(lines[1].RecNum, 1);
  // Placed in the map, the holiday line is the map's holiday record, byte
  // for byte, and the event line carries its number, colour key and flags.
  ResetWeekMap(0);
  PlaceWeekDayLines(WeekMap, Day(2027, 3, 2), lines, [](std::string_view) { return true; });
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(Day(2027, 3, 2), 0)), WeekHolidayRecord("Saint's day"));
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(Day(2027, 3, 2), 1)),
            WeekEventRecord(lines[1].Text, 1, 'M', 0));
}

// Twelve characters fit a line.
bool TwelveWide(std::string_view s) { return s.size() <= 12; }

TEST_F(WeekTest, DayLinesWrapAtBlanksAndEveryLineOfAnEventKeepsItsNumber) {
  const int32_t day = Day(2027, 3, 3);  // a Wednesday: map lines 72..107
  ResetWeekMap(0);
  TWeekLineOptions o;
  o.ShowPerson = false;
  TEventRecord a, b;
  a.BeginDate = a.EndDate = b.BeginDate = b.EndDate = int16_t(day);
  a.EventType = b.EventType = 'T';
  a.Description[0] = "Quarterly review of accounts";
  a.ItemFlags = 1;
  b.BeginTime = 930;
  b.Description[0] = "Board";
  std::vector<TWeekLine> lines = {WeekLineOf(a, 7, day, 'T', o), WeekLineOf(b, 8, day, 'M', o)};
  SortWeekLines(lines);
  EXPECT_EQ(PlaceWeekDayLines(WeekMap, day, lines, TwelveWide), 4);
  auto text = [&](int j) {
    std::string t = WeekMap.Read(WeekMapIndex(day, j)).Text;
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  };
  EXPECT_EQ(text(0), "930A Board");
  EXPECT_EQ(text(1), "Quarterly");
  EXPECT_EQ(text(2), " review of");
  EXPECT_EQ(text(3), " accounts");
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, day, 0), 8);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(LookUpWeekMapLine(WeekMap, day, j), 7) << j;
    EXPECT_EQ(WeekMap.Read(WeekMapIndex(day, j)).Status, 1) << j;  // bold on every line
  }
  // The lines after the last text carry blank text and its number.
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(day, 20)), WeekNoTextRecord(7));
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, day, 20), 0);

  // More events than lines: the day stops at 36.
  std::vector<TWeekLine> many;
  for (int i = 0; i < 40; ++i) many.push_back(WeekLineOf(b, 100 + i, day, 'M', o));
  SortWeekLines(many);
  EXPECT_EQ(PlaceWeekDayLines(WeekMap, day, many, TwelveWide), kWeekDayLines);
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, day, 35), 135);
}

TEST(WeekSlots, AnEventCoversTheQuarterHoursOfItsTimes) {
  TEventRecord r;
  r.BeginDate = r.EndDate = int16_t(Day(2027, 3, 3));
  r.EventType = 'M';
  auto covered = [&](int32_t day) {
    std::vector<int> slots;
    for (int i = 1; i <= 96; ++i)
      if (WeekEventCoversSlot(r, day, i)) slots.push_back(i);
    return slots;
  };
  const int32_t d = r.BeginDate;
  r.BeginTime = 700;
  r.EndTime = 900;
  EXPECT_EQ(covered(d), (std::vector<int>{29, 30, 31, 32, 33, 34, 35, 36}));  // 07:00 to 09:00
  r.EndTime = 0;  // no end: to the end of the day
  EXPECT_EQ(covered(d).size(), 96u - 28u);
  r.BeginTime = 0;  // no begin time: nothing
  EXPECT_TRUE(covered(d).empty());
  // Several days: the whole day between.
  r.BeginTime = 1600;
  r.EndTime = 1000;
  r.EndDate = int16_t(d + 2);
  EXPECT_EQ(covered(d + 1).size(), 96u);
  EXPECT_EQ(covered(d + 2).back(), 40);
}

// The time-allocated view marks exactly the quarter hours an event covers:
// begin and end times on and between the quarter hours, at midnight and
// without an end, on each day of an event of one and of several days, with
// and without the day edges counting.
TEST(WeekSlots, TheSlotsMarkedAreTheQuarterHoursCovered) {
  const int32_t d = Day(2027, 3, 3);
  const int times[] = {0, 1, 14, 15, 16, 45, 100, 700, 710, 900, 1159, 1200, 2345, 2359, 2400};
  TEventRecord r;
  r.EventType = 'M';
  for (int recurring : {0, 1})
    for (int days : {0, 2})
      for (int b : times)
        for (int e : times) {
          r.Recurring = uint8_t(recurring);
          r.BeginDate = int16_t(d);
          r.EndDate = int16_t(d + days);
          r.BeginTime = int16_t(b);
          r.EndTime = int16_t(e);
          for (int32_t day = d; day <= d + days; ++day) {
            TWeekSlotColors slots;
            for (auto& person : slots) person.fill(-1);
            MarkWeekSlots(slots, r, day, 7, TWeekView{});
            std::string marked, covered;
            for (int i = 1; i <= 96; ++i) {
              marked += slots[0][size_t(i - 1)] == 7 ? 'x' : '.';
              covered += WeekEventCoversSlot(r, day, i) ? 'x' : '.';
            }
            EXPECT_EQ(marked, covered) << b << "-" << e << " day " << day - d << " of " << days
                                       << (recurring ? " recurring" : "");
          }
        }
}

TEST(WeekPointer, ColumnsTimesAndRows) {
  EXPECT_EQ(WeekColumnAt(95, 1.0, 0), 1);
  EXPECT_EQ(WeekColumnAt(34 + 82 * 6 + 5, 1.0, 1), 6);
  EXPECT_EQ(WeekColumnAt(20, 1.0, 1), -1);
  EXPECT_EQ(WeekColumnAt(700, 1.0, 0), -1);
  struct {
    int offset;
    bool twenty;
    int time;
  } const cases[] = {
      {10, true, 630}, {10, false, 915}, {0, true, 400}, {0, false, 800},
      {-1, true, 400},                 // left of the first unit: still a time of day
      {81, true, 2400}, {80, false, 1800},
  };
  for (const auto& c : cases) EXPECT_EQ(WeekTimeAtOffset(c.offset, c.twenty), c.time) << c.offset << c.twenty;
  // Rows of 20 units from y = 97.
  EXPECT_EQ(WeekRowAt(97, 1.0, 3, 20).Row, 1);
  EXPECT_EQ(WeekRowAt(114, 1.0, 3, 20).Row, 1);
  EXPECT_EQ(WeekRowAt(120, 1.0, 3, 20).Row, 2);
  EXPECT_EQ(WeekRowAt(120, 1.0, 3, 20).Top, 117);
  EXPECT_EQ(WeekRowAt(200, 1.0, 3, 20).Row, 0);
}

// A week from Sunday 28 February 2027 in the schedule, and in the logs of
// February and March.
class WeekPlaceTest : public WeekTest {
 protected:
  void SetUp() override {
    WeekTest::SetUp();
    Paths.SchedPath = platform::DataFilePath(dir_.str(), "SCHED.DAF");
    ClearRecurTable();
  }
  void TearDown() override {
    ClearRecurTable();
    WeekTest::TearDown();
  }
  int32_t Add(const std::string& daf, int32_t day, int time, char type, const char* text,
              std::vector<const char*> people = {}) {
    TEventRecord r;
    r.BeginDate = r.EndDate = int16_t(day);
    r.BeginTime = int16_t(time);
    r.EndTime = int16_t(time ? time + 100 : 0);
    r.EventType = type;
    r.Owner = "AB";
    r.Description[0] = text;
    for (size_t i = 0; i < people.size(); ++i) r.Employees[i] = people[i];
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(daf, r, "TEST", n).ok());
    return n;
  }
  TWeekSources Sources() {
    TWeekSources s;
    s.CalendarOf = [](int32_t day) {
      return State.LogMode ? LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day)) : Paths.SchedPath.str();
    };
    s.Fits = TwelveWide;
    s.ColorOf = [](const TEventRecord& r) { return r.EventType == 'M' ? 0x0000FF : 0x00FF00; };
    return s;
  }
  std::string Text(int32_t day, int line) {
    std::string t = WeekMap.Read(WeekMapIndex(day, line)).Text;
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }
  const int32_t first_ = Day(2027, 2, 28);
};

TEST_F(WeekPlaceTest, EachViewPlacesTheWeekFromTheSchedule) {
  const std::string sched = Paths.SchedPath.str();
  Add(sched, first_ + 1, 930, 'M', "Board", {"AB"});
  Add(sched, first_ + 1, 0, 'T', "Post", {"CD"});
  Add(sched, first_ + 3, 800, 'A', "Dentist", {"CD"});
  Add(sched, first_ + 10, 800, 'A', "Next week");
  TEventRecord rent;
  rent.BeginDate = int16_t(Day(2027, 1, 1));
  rent.EndDate = int16_t(Day(2027, 12, 31));
  rent.Recurring = 1;
  rent.RecurDay = 2;
  rent.EventType = 'D';
  rent.BeginTime = 1000;
  rent.Description[0] = "Rent";
  int32_t rentNo = 0;
  ASSERT_TRUE(AppendCalRecordFrom(sched, rent, "TEST", rentNo).ok());
  AddRecurEntry(rent, rentNo);

  TWeekView view;
  view.UserInitials = "AB";
  TWeekPlacement p;

  view.Layout = 0;
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  EXPECT_EQ(p.DayNumbers, (std::array<uint8_t, 7>{28, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Text(first_ + 1, 0), "930A-1030A");
  EXPECT_EQ(Text(first_ + 1, 1), " (AB) Board");
  EXPECT_EQ(Text(first_ + 1, 2), "(CD) Post");
  EXPECT_EQ(Text(first_ + 2, 0), "1000A Rent");          // the recurring event on the 2nd
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, first_ + 2, 0), rentNo);
  EXPECT_EQ(Text(first_ + 3, 0), "800A-900A");
  EXPECT_EQ(Text(first_ + 3, 1), " (CD)");            // cut at the blank before the word that does not fit
  EXPECT_EQ(Text(first_ + 3, 2), " Dentist");
  EXPECT_EQ(Text(first_ + 4, 0), "");

  view.Layout = 1;
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  ASSERT_TRUE(p.Slots);
  const auto& monday = (*p.Slots)[1];
  EXPECT_EQ(monday[0][38], 0x0000FF);   // AB busy 09:30-09:45 with the meeting
  EXPECT_EQ(monday[1][38], -1);         // CD is not in it
  EXPECT_EQ(monday[0][41], 0x0000FF);   // until 10:30
  EXPECT_EQ(monday[0][42], -1);
  EXPECT_EQ((*p.Slots)[2][0][40], 0x00FF00);  // the rent, everybody's, 10:00
  EXPECT_EQ((*p.Slots)[2][3][40], 0x00FF00);
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(first_ + 1, 0)).Text, "");  // the time view writes no lines

  view.Layout = 2;
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(first_ + 1, 0)).Text, "M");    // AB's letters on Monday
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(first_ + 1, 1)).Text, "T");    // CD's
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(first_ + 2, 0)).Text, "");     // no recurring events in the letters
  view.Layout = 3;
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(first_ + 3, 1)).Text, "D");

  // With a person filter each row keeps its own letters, and the filter
  // given is the filter used: nothing shared changes.
  view.People = {0, "CD"};
  Records.ViewFilter.PersonFilter = "AB";
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(first_ + 1, 1)).Text, "P");
  EXPECT_EQ(Records.ViewFilter.PersonFilter.str(), "AB");
}

// An office without employees (one user alone) has one person row in the
// person views, named after the user, with everybody's events in it.
TEST_F(WeekPlaceTest, WithoutEmployeesThePersonViewsShowTheUsersOwnRow) {
  const std::string sched = Paths.SchedPath.str();
  Add(sched, first_ + 1, 930, 'M', "Board");
  Add(sched, first_ + 1, 1400, 'A', "Dentist", {"XY"});
  for (auto& initials : MainConfig.EmployeeInitials) initials.clear();
  State.CurrentUserInitials = "";
  EXPECT_EQ(WeekRowSlots({}, MainConfig.EmployeeInitials), std::vector<int>{1});
  EXPECT_EQ(WeekRowName(1), "");
  TWeekView view;
  TWeekPlacement p;
  view.Layout = 1;
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  ASSERT_TRUE(p.Slots);
  const auto& monday = (*p.Slots)[1];
  EXPECT_EQ(monday[0][38], 0x0000FF);  // 09:30, the meeting
  EXPECT_EQ(monday[0][56], 0x00FF00);  // 14:00, the dentist, whoever it is for
  EXPECT_EQ(monday[0][50], -1);
  view.Layout = 2;
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  EXPECT_EQ(WeekMap.Read(WeekMapIndex(first_ + 1, 0)).Text, "M,A");
}

TEST_F(WeekPlaceTest, InLogModeAWeekAcrossAMonthEndReadsEachMonthsLog) {
  State.LogMode = true;
  const std::string feb = LogFilePath(dir_.str(), 2027, 2), mar = LogFilePath(dir_.str(), 2027, 3);
  ASSERT_TRUE(CreateCalendarSet(feb, Day(2027, 2, 1)).ok());
  ASSERT_TRUE(CreateCalendarSet(mar, Day(2027, 3, 1)).ok());
  const int32_t febNo = Add(feb, first_, 900, 'T', "Feb hours");
  const int32_t marNo = Add(mar, first_ + 2, 900, 'T', "Mar hours");
  Add(mar, first_, 900, 'T', "Misfiled");  // a March log item dated in February is not March's
  TWeekView view;
  view.LogMode = true;
  view.UserInitials = "AB";
  TWeekPlacement p;
  ASSERT_TRUE(PlaceWeek(first_, view, Sources(), p).ok());
  EXPECT_EQ(p.Files[0], feb);
  EXPECT_EQ(p.Files[1], mar);
  EXPECT_EQ(Text(first_, 0), "900A-1000A");
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, first_, 0), febNo);
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, first_, 2), 0);
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, first_ + 2, 0), marNo);
  EXPECT_EQ(febNo, marNo);  // the same number in two files: each day knows its file
}

}  // namespace
}  // namespace calvenor
