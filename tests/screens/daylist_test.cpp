#include "screens/daylist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/textutil.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "platform/files.h"
#include "tests/support/daynumbers.h"
#include "tests/support/messageboxes.h"
#include "tests/support/programdir.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::Day;

// A schedule of March 2027 written by the program's own append routine, and
// the office's employees AB, CD and EF.
class DayListTest : public ::testing::Test {
 protected:
  static constexpr const char* kTypeNames[17] = {"To do", "Meeting", "Overnight", "Appointment", "Deadline",
                                                 "Event", "Reminder", "Holiday", "Time", "Expense",
                                                 "Payment", "No charge", "Cheque", "Adjustment", "Bill",
                                                 "Work clock", "Leave"};
  void SetUp() override {
    test::InstallProgramFiles(prog_.path());
    ASSERT_TRUE(LoadTexts(prog_.path() / "NOTICES.TXT"));
    savedTables_ = Tables;
    savedMain_ = MainConfig;
    for (int i = 0; i < 17; ++i) Tables.EventTypeNames[size_t(i)] = kTypeNames[i];
    Tables.MonthAbbrevs[2] = "Mar";
    for (auto& s : MainConfig.EmployeeInitials) s.clear();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.EmployeeInitials[2] = "EF";
    PersonalConfig = TPersonalConfig{};
    Paths.DataDir = dir_.str();
    State.CurrentUserInitials = "AB";
    daf_ = platform::DataFilePath(dir_.str(), "SCHED.DAF");
    Paths.SchedPath = daf_;
    ClearRecurTable();
    ResetDayIndexMismatchNotice();
  }
  void TearDown() override {
    Tables = savedTables_;
    MainConfig = savedMain_;
    PersonalConfig = TPersonalConfig{};
    Paths.DataDir = "";
    Paths.SchedPath = "";
    State.CurrentUserInitials = "";
    State.ViewEmployeeIndex = 0;
    State.CompactMode = false;
    Records.ViewFilter.PersonFilter.clear();
    Switches = TSwitchFlags{};
    DayListSort = 0;
    ClearRecurTable();
  }
  int32_t Add(int d1, int d2, int begin, int end, char type, const char* text,
              void (*more)(TEventRecord&) = nullptr) {
    TEventRecord r;
    r.BeginDate = int16_t(Day(2027, 3, d1));
    r.EndDate = int16_t(Day(2027, 3, d2));
    r.BeginTime = int16_t(begin);
    r.EndTime = int16_t(end);
    r.EventType = type;
    r.Owner = "AB";
    r.Priority = 'z';
    r.Description[0] = text;
    if (more) more(r);
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(daf_, r, "TEST", n).ok());
    if (r.Recurring) AddRecurEntry(r, n);
    return n;
  }
  // The text each line shows, blanks at the end cut.
  static std::vector<std::string> Shown(const TDayListFill& f) {
    std::vector<std::string> out;
    for (const auto& l : f.Lines) {
      std::string t = DayListShownText(l);
      t.erase(t.find_last_not_of(' ') + 1);
      out.push_back(t);
    }
    return out;
  }

  test::TempDir prog_, dir_;
  std::string daf_;
  TSharedTables savedTables_;
  TMainConfig savedMain_;
};

TEST_F(DayListTest, BusyDayListsItsLinesInOrderWithTheirFields) {
  PersonalConfig.EuroTimes = 1;
  PersonalConfig.Clock24 = 1;  // priority sort
  const int32_t board = Add(3, 3, 930, 1030, 'M', "Board", [](TEventRecord& r) { r.ItemFlags = 1; });
  Add(3, 3, 800, 0, 'A', "Early call", [](TEventRecord& r) {
    r.Employees[0] = "CD";
    r.Employees[1] = "EF";
  });
  Add(3, 3, 0, 0, 'E', "Lunch", [](TEventRecord& r) { r.Amount = 12.5; });
  Add(2, 4, 1000, 1100, 'A', "Fair");                        // runs through the 3rd
  Add(3, 3, 0, 0, 'T', "Call bank", [](TEventRecord& r) { r.Priority = 'b'; });
  Add(3, 3, 0, 0, 'T', "Pay rent", [](TEventRecord& r) { r.Priority = 'a'; });
  Add(3, 3, 1200, 1300, 'A', "Gone", [](TEventRecord& r) { r.Deleted = 1; });
  Add(3, 3, 1400, 1500, 'A', "Dentist", [](TEventRecord& r) {
    r.Owner = "CD";
    r.IsPrivate = 1;
    r.Employees[0] = "CD";
  });
  Add(6, 6, 900, 1000, 'M', "Audit", [](TEventRecord& r) {
    r.RemindDate = int16_t(Day(2027, 3, 3));
    r.Description[1] = "Bring the books";
    r.Description[2] = "(Done by AB)";
    r.Glyph = "../X";
  });
  // Weekly on Wednesdays for two days, but not on 10 March.
  const int32_t yoga = Add(1, 31, 1800, 1900, 'A', "Yoga", [](TEventRecord& r) {
    r.Recurring = 1;
    r.WeekdayUsed[2] = 1;
    r.WeekdayCode[2] = 0;
    r.DaysInEvent = 2;
    r.ExceptionDates[0] = int16_t(Day(2027, 3, 10));
  });

  const TDayListFill f = BuildDayList(Day(2027, 3, 3), 1000);
  ASSERT_FALSE(f.IndexMismatch);
  EXPECT_EQ(Shown(f), (std::vector<std::string>{
                          "            Pay rent",
                          "            Call bank",
                          " 0001-2359  Fair",
                          " 0800       (>>>) Early call",
                          " 0930-1030  Board",
                          " 1800-1900  Yoga",
                          "            (6 Mar 27) Audit Bring the books",
                          "      12.50 Lunch",
                      }));
  const TDayListLine& b = f.Lines[4];
  EXPECT_EQ(b.Time, " 0930-1030 ");
  EXPECT_EQ(b.Text, "Board");
  EXPECT_EQ(b.Flags, 1);                            // highlighted: drawn bold
  EXPECT_EQ(b.BeginTime, 930);
  EXPECT_EQ(b.EndTime, 1030);
  EXPECT_EQ(b.RecNum, board);
  EXPECT_EQ(f.Lines[5].RecNum, yoga);
  EXPECT_EQ(f.Lines[6].Picture, "X");               // the picture name keeps only safe characters
  EXPECT_EQ(f.Lines[6].BeginTime, 0);               // a reminder shows no times
  EXPECT_EQ(f.Lines[7].Time, "      12.50");
  EXPECT_EQ(f.Lines[7].BeginTime, 0);
  EXPECT_EQ(f.CurrentTimeLine, 4);                   // the last line that begins before 10:00
  EXPECT_EQ(f.SlotKeys[4 * 9 + 2], EventTypeIndex('A'));   // 09:30-09:45: the fair, made after the meeting
  EXPECT_EQ(BuildDayList(Day(2027, 3, 5), 0).SlotKeys, (std::array<uint8_t, 96>{}));

  // The second day of the recurring event, and its exception a week later.
  EXPECT_EQ(Shown(BuildDayList(Day(2027, 3, 4), 0)).at(1), " 1800-1900  Yoga");
  for (const auto& l : BuildDayList(Day(2027, 3, 10), 0).Lines) EXPECT_NE(l.RecNum, yoga);
}

// The middle day of an event over several days sorts as beginning at the
// day's start (time key "0000"), before an event of the first minutes of the
// day; with European times it shows from 0001 and still sorts first.
TEST_F(DayListTest, TheMiddleDayOfAMultiDayEventSortsBeforeTheDaysFirstMinutes) {
  Add(3, 3, 15, 45, 'A', "Night call");
  Add(2, 4, 1000, 1100, 'A', "Fair");
  for (int euro : {0, 1}) {
    SCOPED_TRACE(euro);
    PersonalConfig.EuroTimes = uint8_t(euro);
    const TDayListFill f = BuildDayList(Day(2027, 3, 3), 1200);
    const std::vector<std::string> shown = Shown(f);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("Fair"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("Night call"), std::string::npos) << shown[1];
    EXPECT_EQ(f.Lines[0].SortKey.substr(15, 4), euro ? "0001" : "0000");
  }
}

// The times a line carries are those its time column shows, as made: in
// 12-hour and 24-hour times, in the compact window as well, and an evening
// item with an end time begins in the evening.
TEST_F(DayListTest, TheTimesALineCarriesAreThoseItsTimeColumnShows) {
  struct Case {
    int begin, end;
    bool euro, compact;
    const char* time;
    int shownBegin, shownEnd;
  } const cases[] = {
      {2000, 2100, false, false, " 800P-900P ", 2000, 2100},
      {2000, 2100, false, true, "800P-900P ", 2000, 2100},
      {930, 0, false, false, " 930A      ", 930, 0},
      {2000, 2100, true, false, " 2000-2100 ", 2000, 2100},
      {2000, 2100, true, true, "2000-2100 ", 2000, 2100},
      {0, 0, false, false, "           ", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + (c.euro ? " euro" : "") + (c.compact ? " compact" : ""));
    PersonalConfig.EuroTimes = c.euro;
    State.CompactMode = c.compact;
    TEventRecord rec;
    rec.BeginDate = rec.EndDate = int16_t(Day(2027, 3, 3));
    rec.BeginTime = int16_t(c.begin);
    rec.EndTime = int16_t(c.end);
    rec.EventType = 'A';
    rec.Priority = 'z';
    rec.Description[0] = "Dinner";
    const TDayListLine l = DayListEventLine(rec, 5, Day(2027, 3, 3));
    EXPECT_EQ(l.Time, c.compact && c.begin == 0 ? "" : c.time);
    EXPECT_EQ(l.BeginTime, c.shownBegin);
    EXPECT_EQ(l.EndTime, c.shownEnd);
    EXPECT_EQ(l.RecNum, 5);
  }
}

// People given through a group show the group's code, from a one-time event
// and from a recurring one alike; "/ME" lists the people themselves.
TEST_F(DayListTest, PeopleGivenThroughAGroupShowTheGroupsCode) {
  auto sales = [](TEventRecord& r) {
    r.GroupCode = "SAL";
    r.Employees[0] = "CD";
    r.Employees[1] = "EF";
  };
  Add(3, 3, 900, 0, 'A', "Pitch", sales);
  Add(3, 3, 1000, 0, 'A', "Solo", [](TEventRecord& r) {
    r.GroupCode = "ONE";
    r.Employees[0] = "AB";
  });
  Add(1, 31, 1100, 0, 'A', "Weekly", [](TEventRecord& r) {
    r.GroupCode = "SAL";
    r.Employees[0] = "CD";
    r.Recurring = 1;
    r.WeekdayUsed[2] = 1;
    r.WeekdayCode[2] = 0;
  });
  struct Case {
    const char* what;
    bool noMarks;
    int viewEmployee;
    std::vector<std::string> texts;
  } cases[] = {
      {"the group's code", false, 0, {"(SAL) Pitch", "(ONE) Solo", "(SAL) Weekly"}},
      {"also in a view of one employee", false, 1, {"(ONE) Solo"}},
      {"/ME: the people", true, 0, {"(CD,EF) Pitch", "(AB) Solo", "(CD) Weekly"}},
  };
  for (const Case& c : cases) {
    Switches.NoEventMarks = c.noMarks;
    State.ViewEmployeeIndex = c.viewEmployee;
    std::vector<std::string> texts;
    for (const auto& l : BuildDayList(Day(2027, 3, 3), 0).Lines) texts.push_back(l.Text);
    EXPECT_EQ(texts, c.texts) << c.what;
  }
}

TEST_F(DayListTest, PeopleMarksSortOrdersAndTheCompactWindow) {
  Add(3, 3, 900, 0, 'A', "Zeta", [](TEventRecord& r) { r.Employees[0] = "CD"; });
  Add(3, 3, 1000, 0, 'A', "Alpha", [](TEventRecord& r) { r.Employees[0] = "AB"; });
  Add(3, 3, 0, 0, 'T', "");
  DayListSort = 3;
  auto f = BuildDayList(Day(2027, 3, 3), 0);
  ASSERT_EQ(f.Lines.size(), 3u);
  EXPECT_EQ(f.Lines[1].Text, "(AB) Alpha");
  EXPECT_EQ(f.Lines[2].Text, "(CD) Zeta");
  // A view of one employee needs no single-person mark.
  State.ViewEmployeeIndex = 2;
  DayListSort = 0;
  f = BuildDayList(Day(2027, 3, 3), 0);
  ASSERT_EQ(f.Lines.size(), 2u);
  EXPECT_EQ(f.Lines[0].Text, "Zeta");
  State.ViewEmployeeIndex = 0;
  // Compact: the blanks at the start of the shown text go, the times stay
  // what the line shows (an untimed line with no text shows nothing).
  State.CompactMode = true;
  f = BuildDayList(Day(2027, 3, 3), 0);
  EXPECT_EQ(Shown(f), (std::vector<std::string>{"900A       (CD) Zeta", "1000A       (AB) Alpha", ""}));
  EXPECT_EQ(f.Lines[0].BeginTime, 900);
  EXPECT_EQ(f.Lines[1].BeginTime, 1000);
  EXPECT_EQ(f.Lines[2].RecNum, 3);
  // With the day partitioned a blank before a time stays, and the times
  // keep their column.
  PersonalConfig.PartitionMinutes = 30;
  f = BuildDayList(Day(2027, 3, 3), 0);
  EXPECT_EQ(Shown(f), (std::vector<std::string>{" 900A       (CD) Zeta", "1000A       (AB) Alpha", ""}));
}

// The list compares its lines without regard to case, each byte as an
// unsigned character ("\xE9" "clair" after "zebra"), in Windows-1252 capitals.
TEST_F(DayListTest, LinesAreOrderedWithoutRegardToCaseAndAccentsAfterZ) {
  for (const char* text : {"zebra", "\xE9" "clair", "Banana", "apple", "Apple", "\xE0 la carte", "Mango", "mango"})
    Add(3, 3, 0, 0, 'T', text);
  DayListSort = 3;
  std::vector<std::string> order;
  for (const TDayListLine& l : BuildDayList(Day(2027, 3, 3), 0).Lines) order.push_back(l.Text);
  EXPECT_EQ(order, (std::vector<std::string>{"apple", "Apple", "Banana", "Mango", "mango", "zebra", "\xE0 la carte",
                                             "\xE9" "clair"}));
}

// The compact window's header: weekday, date and data kind in capitals, then
// whom the view shows, the initials first, then the people filter's start,
// then the employee slot.
TEST_F(DayListTest, CompactHeaderNamesTheDayTheDataAndThePeopleShown) {
  const char* days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (int i = 0; i < 7; ++i) Tables.DayNames[size_t(i)] = days[i];
  const int32_t day = Day(2027, 3, 3);  // a Wednesday
  const std::string date = UpperCaseStr(FormatDate(day, false, false));
  const std::string schedule = UpperCaseStr(GetText(104).substr(1));
  const std::string log = UpperCaseStr(GetText(105).substr(1));
  const std::string shows = GetText(32) + " ";
  struct Case {
    bool log;
    const char* initials;
    const char* filter;
    int slot;
    std::string expected;
  };
  const Case cases[] = {
      {false, "", "", 0, "WED, " + date + " " + schedule + " "},
      {true, "", "", 0, "WED, " + date + " " + log + " "},
      {false, "CD", "AB,CD", 2, "WED, " + date + " " + schedule + " " + shows + "CD"},
      {false, "", "AB,CD,EF,GH,IJ", 2, "WED, " + date + " " + schedule + " " + shows + "AB,CD,EF,GH,..."},
      {false, "", "", 3, "WED, " + date + " " + schedule + " " + shows + "EF"},
      {false, "", "", 51, "WED, " + date + " " + schedule + " "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompactDayHeaderText(day, c.log, c.initials, c.filter, c.slot, MainConfig.EmployeeInitials), c.expected) << c.initials << c.filter;
}

TEST_F(DayListTest, PartitionedDayHasSlotLinesDittoMarksAndTimeBars) {
  PersonalConfig.EuroTimes = 1;
  PersonalConfig.PartitionMinutes = 60;
  PersonalConfig.WorkDayBegin = 800;
  PersonalConfig.WorkDayEnd = 1200;
  PersonalConfig.PartitionChanged = 2;
  const int32_t meeting = Add(3, 3, 900, 1130, 'M', "Long meeting");
  Add(3, 3, 0, 0, 'T', "Untimed");

  TDayListFill f = BuildDayList(Day(2027, 3, 3), 0);
  std::vector<std::string> starts;
  for (const auto& l : f.Lines) starts.push_back(DayListShownText(l).substr(0, 5));
  // The 09:00 slot gives way to the meeting; 10:00 and 11:00 are still its time.
  EXPECT_EQ(starts, (std::vector<std::string>{" 0800", " 0900", " 1000", " 1100", " 1200", "     "}));
  EXPECT_EQ(f.Lines[1].RecNum, meeting);
  EXPECT_FALSE(f.Lines[0].Ditto);
  EXPECT_TRUE(f.Lines[2].Ditto);
  EXPECT_TRUE(f.Lines[3].Ditto);
  EXPECT_FALSE(f.Lines[4].Ditto);
  EXPECT_EQ(f.Lines[2].Color, f.Lines[1].Color);   // the mark takes the event's colour
  EXPECT_NE(f.Lines[2].Text.find('"'), std::string::npos);
  EXPECT_EQ(f.Lines[0].RecNum, f.LastRecord + 1);  // a slot line is no event line: a new item at its time
  EXPECT_EQ(f.Lines[2].BeginTime, 1000);

  // Partition mode 1: the meeting's bar on its own line and the slots it runs through.
  PersonalConfig.PartitionChanged = 1;
  f = BuildDayList(Day(2027, 3, 3), 0);
  ASSERT_EQ(f.Lines.size(), 6u);
  EXPECT_TRUE(f.Lines[0].Bars.empty());
  for (int i : {1, 2, 3}) {
    ASSERT_EQ(f.Lines[size_t(i)].Bars.size(), 1u) << i;
    EXPECT_EQ(f.Lines[size_t(i)].Bars[0].Line, 1);
    EXPECT_EQ(f.Lines[size_t(i)].Bars[0].Column, 37);
  }
  EXPECT_TRUE(f.Lines[3].Bars[0].EndsInSlot);
  EXPECT_TRUE(f.Lines[4].Bars.empty());
}

TEST_F(DayListTest, TimeBarsOfOverlappingEventsKeepTheirColumns) {
  auto line = [](int b, int e, TDayLineKind kind = TDayLineKind::kEvent) {
    TDayListLine l;
    l.Kind = kind;
    l.BeginTime = b;
    l.EndTime = e;
    return l;
  };
  std::vector<TDayListLine> lines = {line(800, 1200), line(900, 1100), line(1000, 0, TDayLineKind::kTimeSlot),
                                     line(1130, 0, TDayLineKind::kTimeSlot), line(1300, 0, TDayLineKind::kTimeSlot)};
  PlaceDayListBars(lines, 30);
  ASSERT_EQ(lines[1].Bars.size(), 2u);
  EXPECT_EQ(lines[1].Bars[0].Column, 37);
  EXPECT_EQ(lines[1].Bars[1].Column, 40);
  ASSERT_EQ(lines[2].Bars.size(), 2u);
  EXPECT_EQ(lines[2].Bars[1].Line, 1);
  EXPECT_EQ(lines[2].Bars[1].Column, 40);
  ASSERT_EQ(lines[3].Bars.size(), 1u);  // 11:30: only the long one runs
  EXPECT_EQ(lines[3].Bars[0].Column, 37);
  EXPECT_TRUE(lines[3].Bars[0].EndsInSlot);
  EXPECT_TRUE(lines[4].Bars.empty());
}

TEST_F(DayListTest, FreeTimeDayShowsEachEmployeesBusyQuartersAndSignOuts) {
  PersonalConfig.FreeTimeMode = 1;
  PersonalConfig.OddsEndsColor = 0x123456;
  Add(3, 3, 900, 1000, 'M', "AB meets", [](TEventRecord& r) { r.Employees[0] = "AB"; });
  Add(3, 3, 1400, 1430, 'A', "CD private", [](TEventRecord& r) {
    r.Owner = "CD";
    r.IsPrivate = 1;
    r.Employees[0] = "CD";
  });
  // EF signed out on the in/out board at 15:00, back at 16:00.
  Switches.ShowAllOnBoard = true;
  TBoardRecord out;
  out.Initials = "EF";
  out.Day = int16_t(Day(2027, 3, 3));
  out.Time = 1500;
  out.ReturnDay = out.Day;
  out.ReturnTime = 1600;
  out.Status = 0;
  ASSERT_TRUE(WriteBoardRecord(BoardFiles(TBoardKind::kInOut), 3, out, -1, "TEST"));

  auto busyQuarters = [](const TDayListFill& f, int slot) {
    std::vector<int> q;
    for (int k = 0; k < 96; ++k)
      if (f.Busy[size_t(slot - 1)][size_t(k)] >= 0) q.push_back(k);
    return q;
  };
  TDayListFill f = BuildDayList(Day(2027, 3, 3), 0);
  ASSERT_EQ(f.Lines.size(), 3u);
  EXPECT_EQ(f.Lines[0].Text, "AB");
  EXPECT_EQ(f.Lines[2].EmployeeSlot, 3);
  EXPECT_EQ(busyQuarters(f, 1), (std::vector<int>{36, 37, 38, 39}));
  EXPECT_EQ(busyQuarters(f, 2), (std::vector<int>{56, 57}));  // another's private event is busy time too
  EXPECT_EQ(busyQuarters(f, 3), (std::vector<int>{60, 61, 62, 63}));
  EXPECT_EQ(f.Busy[2][60], 0x123456);

  // A person filter naming two employees: their two lines, in slot order;
  // the view's filter is the same afterwards.
  Records.ViewFilter.PersonFilter = "EF,AB";
  f = BuildDayList(Day(2027, 3, 3), 0);
  ASSERT_EQ(f.Lines.size(), 2u);
  EXPECT_EQ(f.Lines[0].EmployeeSlot, 1);
  EXPECT_EQ(f.Lines[1].EmployeeSlot, 3);
  EXPECT_EQ(Records.ViewFilter.PersonFilter.str(), "EF,AB");
  EXPECT_EQ(State.ViewEmployeeIndex, 0);
}

TEST_F(DayListTest, AnIndexThatDoesNotFitIsReportedOncePerRun) {
  Add(3, 3, 900, 0, 'A', "First");
  Add(3, 3, 1000, 0, 'A', "Second");
  // The second record's index slot names a day its record does not have.
  const std::string dai = platform::DataFilePath(dir_.str(), "SCHED.DAI");
  TCalIndexRecord block;
  ASSERT_TRUE(ReadCalIndexInto(dai, 0, block, "TEST").ok());
  block.StartDays[1] = int16_t(Day(2027, 3, 3) - 1);
  block.Spans[1] = 1;
  ASSERT_TRUE(WriteCalIndexFrom(dai, 0, block, "TEST").ok());

  TDayListFill f = BuildDayList(Day(2027, 3, 3), 0);
  EXPECT_TRUE(f.IndexMismatch);
  ASSERT_EQ(f.Lines.size(), 1u);  // what was found before it
  {
    test::MessageBoxes boxes;
    boxes.Answer(2);  // not now
    EXPECT_TRUE(ReportDayIndexMismatch(daf_, Day(2027, 3, 3), Day(2027, 3, 3)));
    EXPECT_FALSE(ReportDayIndexMismatch(daf_, Day(2027, 3, 3), Day(2027, 3, 3)));  // a refill says nothing
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].find(GetText(1661)), std::string::npos);
  }
  // Rebuilding the index on the offer mends the list.
  ResetDayIndexMismatchNotice();
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    EXPECT_TRUE(ReportDayIndexMismatch(daf_, Day(2027, 3, 3), Day(2027, 3, 3)));
  }
  f = BuildDayList(Day(2027, 3, 3), 0);
  EXPECT_FALSE(f.IndexMismatch);
  EXPECT_EQ(f.Lines.size(), 2u);
}

// A day read while another station was between writing a record and its
// index slot looks out of step; when the set fits by the time the notice
// would come (looked at under the set's lock), nothing is said, and a later
// real mismatch is still reported.
TEST_F(DayListTest, AMismatchThatIsGoneUnderTheLockIsNotReported) {
  Add(3, 3, 900, 0, 'A', "First");
  Add(3, 3, 1000, 0, 'A', "Second");
  const std::string dai = platform::DataFilePath(dir_.str(), "SCHED.DAI");
  TCalIndexRecord fits;
  ASSERT_TRUE(ReadCalIndexInto(dai, 0, fits, "TEST").ok());
  TCalIndexRecord halfWritten = fits;
  halfWritten.StartDays[1] = int16_t(Day(2027, 3, 3) - 1);
  halfWritten.Spans[1] = 1;
  ASSERT_TRUE(WriteCalIndexFrom(dai, 0, halfWritten, "TEST").ok());
  EXPECT_TRUE(BuildDayList(Day(2027, 3, 3), 0).IndexMismatch);
  // The other station's write ends.
  ASSERT_TRUE(WriteCalIndexFrom(dai, 0, fits, "TEST").ok());
  {
    test::MessageBoxes boxes;
    EXPECT_FALSE(ReportDayIndexMismatch(daf_, Day(2027, 3, 3), Day(2027, 3, 3)));
    EXPECT_TRUE(boxes.Shown().empty());
  }
  ASSERT_TRUE(WriteCalIndexFrom(dai, 0, halfWritten, "TEST").ok());
  {
    test::MessageBoxes boxes;
    boxes.Answer(2);
    EXPECT_TRUE(ReportDayIndexMismatch(daf_, Day(2027, 3, 3), Day(2027, 3, 3)));
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
}

TEST_F(DayListTest, HolidaySunAndSlotLines) {
  const TDayListLine h = DayListHolidayLine("Easter Sunday", "CROSS", false);
  EXPECT_EQ(h.Kind, TDayLineKind::kHoliday);
  EXPECT_EQ(h.RecNum, 0);
  EXPECT_EQ(h.Picture, "CROSS");
  EXPECT_EQ(DayListShownText(h), std::string(12, ' ') + "Easter Sunday");
  // A plain date gets no picture, except a Christian one beginning with a digit.
  EXPECT_EQ(DayListHolidayLine("<14 Adar", "STARDAVD", false).Picture, "");
  EXPECT_EQ(DayListHolidayLine("3 Tammuz", "STARDAVD", false).Picture, "");
  EXPECT_EQ(DayListHolidayLine("3 Kings", "CROSS", false).Picture, "CROSS");
  // In the compact window the holiday's text begins the line.
  EXPECT_EQ(DayListShownText(DayListHolidayLine("Easter Sunday", "CROSS", true)), "Easter Sunday");

  const TDayListLine sun = DayListSunLine("Sunrise 6:30");
  EXPECT_EQ(sun.Kind, TDayLineKind::kSun);
  EXPECT_EQ(DayListShownText(sun), std::string(12, ' ') + "Sunrise 6:30");
  // A text longer than the line is cut where the line ends.
  EXPECT_EQ(DayListShownText(DayListSunLine(std::string(300, 'x'))).size(), kDayListShownWidth);

  PersonalConfig.EuroTimes = 1;
  const TDayListLine s = DayListSlotLine(900, 41);
  EXPECT_EQ(s.Kind, TDayLineKind::kTimeSlot);
  EXPECT_EQ(s.RecNum, 42);  // a new item at the slot's time
  EXPECT_EQ(s.BeginTime, 900);
  EXPECT_EQ(s.SortKey, "2" + std::string(14, ' ') + "09002");
  // Holiday and sun lines sort above the events, the sun first; an event
  // sorts before a time slot of its time.
  TEventRecord rec;
  rec.BeginDate = rec.EndDate = int16_t(Day(2027, 3, 3));
  rec.BeginTime = 900;
  rec.EventType = 'A';
  rec.Priority = 'z';
  const TDayListLine e = DayListEventLine(rec, 7, Day(2027, 3, 3));
  EXPECT_TRUE(DayListLineBefore(sun, h));
  EXPECT_TRUE(DayListLineBefore(h, e));
  EXPECT_TRUE(DayListLineBefore(e, s));
  EXPECT_FALSE(DayListLineBefore(s, e));
}

// The owner draw writes the characters that begin left of the line's right
// edge: with widths of 7 pixels a character (10 for "W"), a line 30 pixels
// wide shows the characters beginning at 0, 7, 14, 21 and 28.
// The quarter hours an event keeps busy on a day, as the first and last
// quarter (0..95) of the one run of busy quarters, -1 -1 for none.
TEST(DayListBusy, QuartersRunFromTheBeginToTheEndOfTheEventsTimeOnThatDay) {
  const TMainConfig saved = MainConfig;
  MainConfig.EventTypeName3 = "Overnight";
  const int32_t d = Day(2027, 3, 10);
  struct Row {
    int beginDay, endDay, begin, end;
    char type;
    bool recurring;
    int first, last;
  } rows[] = {
      {0, 0, 930, 1100, 'M', false, 38, 43},     // 09:30-11:00
      {0, 0, 930, 945, 'M', false, 38, 38},      // within one quarter
      {0, 0, 940, 950, 'M', false, 38, 39},      // across a quarter's end
      {0, 0, 1200, 0, 'M', false, 48, 95},       // no end: to the end of the day
      {0, 0, 1200, 1200, 'M', false, -1, -1},    // ends where it begins
      {0, 0, 0, 1000, 'M', false, -1, -1},       // no begin time: not busy
      {0, 0, 2400, 100, 'M', false, 0, 3},       // begins at midnight
      {0, 0, 2400, 2400, 'M', false, -1, -1},   // midnight to midnight: no time
      {-1, 0, 2200, 300, 'M', false, 0, 11},     // from the day before: from midnight
      {0, 1, 2200, 300, 'M', false, 88, 95},     // into the next day: to midnight
      {-1, 1, 2200, 300, 'M', false, 0, 95},     // through the whole day
      {-1, 1, 2200, 300, 'O', false, -1, -1},    // the third type keeps its times on each day
      {-1, 1, 900, 1000, 'M', true, 36, 39},     // a recurring event keeps its times
      {0, 0, 2345, 2359, 'M', false, 95, 95},    // the last quarter
  };
  for (const Row& r : rows) {
    TEventRecord rec;
    rec.BeginDate = int16_t(d + r.beginDay);
    rec.EndDate = int16_t(d + r.endDay);
    rec.BeginTime = int16_t(r.begin);
    rec.EndTime = int16_t(r.end);
    rec.EventType = r.type;
    rec.Recurring = r.recurring;
    const std::array<bool, 96> q = BusyQuarters(rec, d, MainConfig.EventTypeName3.view());
    int first = -1, last = -1, runs = 0;
    for (int k = 0; k < 96; ++k) {
      if (!q[size_t(k)]) continue;
      if (k == 0 || !q[size_t(k - 1)]) ++runs;
      if (first < 0) first = k;
      last = k;
    }
    EXPECT_LE(runs, 1) << r.begin << "-" << r.end;
    EXPECT_EQ(first, r.first) << r.begin << "-" << r.end << " days " << r.beginDay << ".." << r.endDay;
    EXPECT_EQ(last, r.last) << r.begin << "-" << r.end << " days " << r.beginDay << ".." << r.endDay;
  }
  MainConfig = saved;
}

TEST(DayListDraw, OnlyTheCharactersBeginningInsideTheLineAreWrittenWithoutTrailingBlanks) {
  const auto widthOf = [](std::string_view s) {
    int w = 0;
    for (char c : s) w += c == 'W' ? 10 : 7;
    return w;
  };
  struct Case {
    std::string text;
    int width;
    size_t shown;
  } cases[] = {
      {"abcdefghij", 30, 5}, {"abcdefghij", 28, 4}, {"abcdefghij", 29, 5}, {"abcdefghij", 1, 1},
      {"abc", 300, 3},       {"", 30, 0},           {"abc", 0, 0},         {"WWWa", 30, 3},
      {"WWWa", 31, 4},       {std::string(204, 'x'), 700, 100},
      // Trailing blanks are not written; blanks between words are.
      {"ab  cd    ", 300, 6}, {"ab  cd    ", 21, 2}, {"     ", 300, 0}, {"abc" + std::string(200, ' '), 700, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(CharsBeginningWithin(c.text, c.width, widthOf), c.shown) << c.text << " " << c.width;
}

}  // namespace
}  // namespace calvenor
