#include "screens/daylines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"
#include "core/paths.h"
#include "core/texts.h"
#include "tests/screens/dayfixture.h"
#include "tests/support/filebytes.h"

namespace calvenor {
namespace {

using test::DayFixture;

std::string Visible(const TDayLine& l) {
  std::string s = l.Text.substr(0, 91);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class DayLines : public DayFixture {
 protected:
  std::vector<TDayLine> List(TDayMode mode, int32_t day, int sort = 0, int prev = -1) {
    std::vector<TDayLine> lines;
    int32_t last = 0;
    const TDayListView v = CurrentDayListView(mode, day, sort, prev);
    const std::string daf = State.LogMode ? Paths.LogPath.str() : Paths.SchedPath.str();
    EXPECT_TRUE(BuildDayLines(v, daf, lines, last).ok());
    return lines;
  }
  // The record numbers of the lines, in list order.
  static std::vector<int32_t> Numbers(const std::vector<TDayLine>& lines) {
    std::vector<int32_t> n;
    for (const TDayLine& l : lines) n.push_back(l.RecNum);
    return n;
  }
};

TEST_F(DayLines, DayViewListsEachDescriptionLineInTimeOrder) {
  const auto lines = List(TDayMode::kView, today_);
  const std::string room(41, ' ');
  struct Row {
    int32_t rec;
    std::string visible;
  };
  const std::vector<Row> want = {
      // 9 to 11 March, listed on the 10th: from the day's start to its end.
      {test::kTrip, "M              12:00A-11:59P            Trip"},
      {test::kMeeting, "M               9:00A-10:30A      (AB ) Board meeting"},
      {test::kMeeting, room + "Room 4"},
      {test::kMeeting, room + "Bring notes"},
      // Two people: an extra first line with the people, the description after it.
      {test::kLunch, "M              12:00P- 1:00P      (>>>) (AB,CD)"},
      {test::kLunch, room + "Lunch"},
      {test::kPlants, "T*                                      Water plants"},
      // The reminder of a deadline five days on.
      {test::kReport, "R" + std::string(39, ' ') + "(" + GetText(1741) + "15 Mar 05)"},
      {test::kReport, room + "Report due"},
  };
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Visible(lines[i]), want[i].visible);
    EXPECT_EQ(lines[i].RecNum, want[i].rec);
    EXPECT_EQ(lines[i].Text.size(), 91u);
  }
  EXPECT_FALSE(lines[1].Continues);
  EXPECT_TRUE(lines[2].Continues);
  EXPECT_EQ(lines[1].BeginTime, 900);
  EXPECT_EQ(lines[2].BeginTime, 0) << "a continuation line shows no time";
  EXPECT_EQ(lines[6].BeginTime, 0) << "an event without a time";

  // The time its time column shows, also where a record number column leads
  // the line (a picking mode) or the project column is left out (compact).
  auto meetingBegin = [&](TDayMode mode) {
    for (const TDayLine& l : List(mode, today_))
      if (l.RecNum == test::kMeeting && !l.Continues) return l.BeginTime;
    return -1;
  };
  EXPECT_EQ(meetingBegin(TDayMode::kEdit), 900);
  State.CompactMode = true;
  EXPECT_EQ(meetingBegin(TDayMode::kView), 900);
  State.CompactMode = false;
}

TEST_F(DayLines, EachModeListsItsOwnEvents) {
  struct Case {
    const char* what;
    TDayMode mode;
    bool log;
    std::vector<int32_t> numbers;
  };
  const std::vector<Case> cases = {
      {"edit: deleted items too, the reminder kept", TDayMode::kEdit, false,
       {test::kTrip, test::kMeeting, test::kLunch, test::kOld, test::kPlants, test::kReport}},
      {"delete: no reminder on its reminder day", TDayMode::kDelete, false,
       {test::kTrip, test::kMeeting, test::kLunch, test::kOld, test::kPlants}},
      {"zip: no deleted item, no reminder", TDayMode::kZip, false,
       {test::kTrip, test::kMeeting, test::kLunch, test::kPlants}},
      {"clone", TDayMode::kClone, false, {test::kTrip, test::kMeeting, test::kLunch, test::kPlants}},
      {"recurring list: the series only", TDayMode::kRecurring, false, {test::kPlants}},
      {"open jobs", TDayMode::kJobs, false, {test::kLunch}},
      {"no mode lists as the picking modes", TDayMode::kNone, false,
       {test::kTrip, test::kMeeting, test::kLunch, test::kOld, test::kPlants, test::kReport}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    State.LogMode = c.log;
    std::vector<int32_t> firsts;  // each event once, in list order
    for (const TDayLine& l : List(c.mode, today_))
      if (firsts.empty() || firsts.back() != l.RecNum) firsts.push_back(l.RecNum);
    EXPECT_EQ(firsts, c.numbers);
  }
}

TEST_F(DayLines, PickingLinesCarryTheRecordNumberColumn) {
  const auto lines = List(TDayMode::kEdit, today_);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Visible(lines[1]), "1     M                 9:00A-10:30A AB  Board meeting");
  EXPECT_EQ(Visible(lines[2]), "2     M                12:00P- 1:00P >>> Lunch");
  EXPECT_EQ(Visible(lines[3]), "5     " + GetText(247).substr(0, 4) + "               2:00P- 3:00P     Old");
}

TEST_F(DayLines, ToDoListHasOneLinePerOccurrenceWithItsDate) {
  const auto lines = List(TDayMode::kToDo, today_);
  // 10 March to 9 April: 31 occurrences of the daily to-do, the call-back on
  // the 12th and the deadline on the 15th.
  int plants = 0;
  for (const TDayLine& l : lines) plants += l.RecNum == test::kPlants && !l.Continues;
  EXPECT_EQ(plants, 31);
  // Date (10), project (13), time (14), people (4), then the description.
  EXPECT_EQ(Visible(lines[0]), "10 Mar 05" + std::string(32, ' ') + "Water plants");
  EXPECT_EQ(Visible(lines[1]), "11 Mar 05" + std::string(32, ' ') + "Water plants");
  // On the 12th the call-back, counted first, before that day's to-do.
  EXPECT_EQ(Visible(lines[2]), "12 Mar 05" + std::string(32, ' ') + "Call back");
  EXPECT_EQ(lines[3].RecNum, test::kPlants);
}

TEST_F(DayLines, SortKindsAndTheSecondaryKey) {
  // By description, and by record number.
  auto order = Numbers(List(TDayMode::kZip, today_, 3));
  EXPECT_EQ(order, (std::vector<int32_t>{test::kMeeting, test::kLunch, test::kTrip, test::kPlants}));
  order = Numbers(List(TDayMode::kZip, today_, 5));
  EXPECT_EQ(order, (std::vector<int32_t>{test::kMeeting, test::kLunch, test::kTrip, test::kPlants}));
  // By person (AB, AB+CD, nobody): the people first, time decides between them.
  order = Numbers(List(TDayMode::kZip, today_, 1, 0));
  EXPECT_EQ(order, (std::vector<int32_t>{test::kTrip, test::kPlants, test::kMeeting, test::kLunch}));

  struct Pick {
    int sort, prev, chosen, wantSort, wantPrev;
  } picks[] = {
      {0, -1, 2, 2, 0},  // project, then time
      {2, 0, 3, 3, 2},   // description, then project
      {3, 2, 3, 3, 3},   // the same again: no secondary key
      {0, 3, 0, 0, -1},  // time twice clears the secondary key
  };
  for (const Pick& p : picks) {
    int sort = p.sort, prev = p.prev;
    ChooseDaySort(p.chosen, sort, prev);
    EXPECT_EQ(sort, p.wantSort);
    EXPECT_EQ(prev, p.wantPrev);
  }
}

TEST_F(DayLines, MultiDayTimesFollowTheClockStyle) {
  PersonalConfig.EuroTimes = 1;
  const auto lines = List(TDayMode::kView, today_);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].RecNum, test::kTrip);
  EXPECT_EQ(Visible(lines[0]), "M               00:01- 23:59            Trip");
}

TEST_F(DayLines, HolidayAndSunLinesLeadTheDay) {
  TDayListView v = CurrentDayListView(TDayMode::kView, today_, 0, -1);
  TDayLineBuilder b(v);
  Records.EventRec = TEventRecord{};
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.EventType = 'M';
  rec.BeginDate = rec.EndDate = int16_t(today_);
  rec.Description[0] = "Dentist";
  b.AddEvent(rec, 12);
  b.AddHoliday("Purim", "STARDAVD");
  b.AddHoliday("<note>", "CROSS");       // a note, not a holiday
  b.AddHoliday("14 Adar", "STARDAVD");   // a date, not a holiday
  b.AddHoliday("3rd Sunday", "CROSS");   // a Christian day named by a number
  b.AddSunLine("Sunrise 6:12 Sunset 17:58");
  const auto lines = b.Finish();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Visible(lines[0]), std::string(40, ' ') + "Sunrise 6:12 Sunset 17:58");
  // Holiday lines in the order of their texts.
  EXPECT_EQ(Visible(lines[1]), std::string(40, ' ') + "3rd Sunday");
  EXPECT_EQ(lines[1].Glyph, "");  // the numbered day has no picture
  EXPECT_EQ(Visible(lines[2]), std::string(40, ' ') + "Purim");
  EXPECT_EQ(lines[2].Glyph, "STARDAVD");
  EXPECT_EQ(lines[1].RecNum, 0);
  EXPECT_EQ(lines[3].RecNum, 12);
}

TEST_F(DayLines, LogLinesShowTheMoneyColumns) {
  State.LogMode = true;
  SetLogFileNames(today_);
  const std::string log = test::OfficeLogPath(1);  // March 2005
  ASSERT_EQ(Paths.LogPath.str(), log);
  auto add = [&](TEventRecord rec) {
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(log, rec, "T", n).ok());
    return n;
  };
  TEventRecord time = test::OfficeLogItem(9, today_, 75.0, "ACME", "Consulting");
  time.Hours = 1.5;
  const int32_t timeRec = add(time);
  TEventRecord payment = test::OfficeLogItem(11, today_, 20.0, "", "Cheque to ACME");
  payment.CheckNum = 101;
  payment.Payee = "ACME";
  payment.BillMark = 'X';
  payment.Employees[0].clear();
  const int32_t paymentRec = add(payment);
  TEventRecord clock = test::OfficeLogItem(16, today_, 0, "", "Clock in");
  const int32_t clockRec = add(clock);
  TEventRecord companion = clock;
  companion.BillMark = '2';
  companion.Description[0] = "second half";
  add(companion);

  auto lines = List(TDayMode::kView, today_);
  ASSERT_EQ(lines.size(), 4u);
  // A payment (type 11) leads the log view; a long note comes last, its
  // companion's line pointing at it.
  EXPECT_EQ(Numbers(lines), (std::vector<int32_t>{paymentRec, timeRec, clockRec, clockRec}));
  EXPECT_EQ(lines[0].Text.substr(15, 14), "        20.00 ");
  EXPECT_EQ(lines[1].Text.substr(0, 15), "T ACME         ");
  EXPECT_EQ(lines[1].Text.substr(15, 14), " 1.5   $75.00 ");
  EXPECT_EQ(Visible(lines[1]).substr(29), "     (AB ) Consulting");
  EXPECT_EQ(Visible(lines[3]).substr(0, 2), "  ");
  EXPECT_NE(Visible(lines[3]).find("second half"), std::string::npos);

  // The picking modes leave the companion out; the cheque pick takes only
  // items with a cheque number and a payee.
  EXPECT_EQ(Numbers(List(TDayMode::kEdit, today_)), (std::vector<int32_t>{paymentRec, timeRec, clockRec}));
  EXPECT_EQ(Numbers(List(TDayMode::kCheque, today_)), (std::vector<int32_t>{paymentRec}));
  State.LogMode = false;
}


// The lines of the day list in each mode and sort, whole, against
// tests/screens/daylines.golden (CALVENOR_WRITE_GOLDEN=1 writes it afresh
// from the program, only after a change meant to alter the list).
TEST_F(DayLines, TheListOfEachModeAndSortAsTheGoldenFileHoldsIt) {
  struct Case {
    const char* name;
    TDayMode mode;
    int dayOffset;
    int sort;
  };
  const Case cases[] = {
      {"view", TDayMode::kView, 0, 0},         {"view by person", TDayMode::kView, 0, 1},
      {"view by project", TDayMode::kView, 0, 2}, {"view by description", TDayMode::kView, 0, 3},
      {"view by category", TDayMode::kView, 0, 4}, {"view by record", TDayMode::kView, 0, 5},
      {"view, the day before", TDayMode::kView, -1, 0}, {"view, five days on", TDayMode::kView, 5, 0},
      {"to do", TDayMode::kToDo, 0, 0},        {"open jobs", TDayMode::kJobs, 0, 0},
      {"edit", TDayMode::kEdit, 0, 0},         {"delete", TDayMode::kDelete, 0, 0},
      {"recurring", TDayMode::kRecurring, 0, 0}, {"zip", TDayMode::kZip, 0, 0},
      {"clone", TDayMode::kClone, 0, 0},       {"cheque", TDayMode::kCheque, 0, 0},
  };
  std::string out;
  for (const Case& c : cases) {
    out += "== " + std::string(c.name) + "\n";
    for (const TDayLine& l : List(c.mode, today_ + c.dayOffset, c.sort)) {
      out += std::to_string(l.RecNum) + " [" + test::Escaped(l.SortKey) + "] [" + test::Escaped(l.Text) + "] " + l.Glyph + " " +
             std::to_string(l.Flags) + (l.Continues ? " cont " : " first ") + std::to_string(l.BeginTime) + " " +
             std::to_string(l.Color) + "\n";
    }
  }
  const auto golden = test::SourceDir() / "tests" / "screens" / "daylines.golden";
  if (test::WriteGoldenIfAsked(golden, out)) GTEST_SKIP() << "written " << golden.string();
  EXPECT_TRUE(test::MatchesGolden(golden, out));
}

TEST(DayDates, MovesByDaysMonthsAndToToday) {
  auto D = [](int y, int m, int d) { return DayNumberOfDate(y, m, d); };
  const int32_t today = D(2005, 3, 10);
  struct Case {
    int32_t from;
    int delta;
    int32_t to;
  } cases[] = {
      {D(2005, 1, 31), 30, D(2005, 2, 28)},   // cut to the shorter month
      {D(2004, 12, 15), 30, D(2005, 1, 15)},  // into the next year
      {D(2005, 1, 15), -30, D(2004, 12, 15)},
      {D(2005, 3, 31), -30, D(2005, 2, 28)},
      {D(2005, 2, 27), 9, today},             // 9 goes to today
      {D(2005, 2, 27), 7, D(2005, 3, 6)},
      {D(2005, 3, 1), -1, D(2005, 2, 28)},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveDayDelta(c.from, c.delta, today), c.to) << c.from << " " << c.delta;
}

TEST(DayHeader, ColumnTitleClicksChooseTheSort) {
  struct Case {
    TDayMode mode;
    bool log, ledger;
    int x, y, sort;
  } cases[] = {
      {TDayMode::kView, false, false, 20, 90, 2},  // project
      {TDayMode::kView, false, false, 20, 70, -1}, // above the titles
      {TDayMode::kView, false, false, 130, 90, 0},
      {TDayMode::kView, true, false, 130, 90, -1}, // no time column in the log
      {TDayMode::kView, false, false, 300, 90, 1},
      {TDayMode::kView, false, false, 400, 90, 3},
      {TDayMode::kEdit, false, false, 10, 90, 5},
      {TDayMode::kToDo, false, false, 10, 90, 0},
      {TDayMode::kEdit, false, false, 322, 90, 1}, // the person range wins
      {TDayMode::kEdit, false, false, 400, 90, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeaderClickSort(c.mode, c.log, c.ledger, c.x, c.y), c.sort) << int(c.mode) << " " << c.x;
  // The time bar: 26 pixels to the hour in quarter hours.
  EXPECT_EQ(TimeBarTime(9 * 26), 900);
  EXPECT_EQ(TimeBarTime(9 * 26 + 13), 930);
  EXPECT_EQ(TimeBarTime(10 * 26 + 25), 1100);
}

}  // namespace
}  // namespace calvenor
