#include "screens/monthgrid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/recur.h"
#include "platform/files.h"
#include "screens/monthview.h"
#include "screens/layout.h"
#include "screens/screenmap.h"
#include "core/desk.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::Day;

// --- The grid's cells

struct GridCase {
  const char* what;
  int year, month;
  bool monday;
  int firstColumn;
  int lastColumn, lastRow;                 // cell of the month's last day
  std::vector<int> rowZeroOthers;          // previous month's days in row 0, column 0 on
  int nextInCell05, nextInCell15;          // next month's days in cells (0, 5) and (1, 5), 0 = none
};

TEST(MonthGridCells, PlacesEveryDayAndTheNeighbourMonths) {
  const GridCase cases[] = {
      // 1 May 2027 is a Saturday: with Sunday weeks the 31st lands in (1, 5).
      {"31 days from the last column", 2027, 5, false, 6, 1, 5, {25, 26, 27, 28, 29, 30}, 0, 0},
      // 1 Feb 2026 is a Sunday: rows 0-3, then March fills row 4 and (0, 5), (1, 5).
      {"28-day February from column 0", 2026, 2, false, 0, 6, 3, {}, 8, 9},
      {"Monday weeks, March 2027 from column 0", 2027, 3, true, 0, 2, 4, {}, 5, 6},
      {"Monday weeks, 1 Jan 2027 a Friday, year end before it", 2027, 1, true, 4, 6, 4, {28, 29, 30, 31}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PersonalConfig.WeekStartsMonday = c.monday ? 1 : 0;
    const auto g = MonthGridCells(Day(c.year, c.month, 1));
    EXPECT_EQ(g.FirstColumn, c.firstColumn);
    const int days = DaysInMonth(c.month, c.year);
    EXPECT_EQ(g.Days[size_t(c.lastColumn * 6 + c.lastRow)], days);
    int seen = 0;
    for (int cell = 0; cell < kGridCells; ++cell) {
      const int col = cell / 6, row = cell % 6;
      if (g.Days[size_t(cell)]) {
        ++seen;
        EXPECT_TRUE(GridCellExists(col, row));
        EXPECT_EQ(g.OtherDays[size_t(cell)], 0);
      } else if (GridCellExists(col, row)) {
        EXPECT_NE(g.OtherDays[size_t(cell)], 0) << "cell " << col << "," << row << " left empty";
      } else {
        EXPECT_EQ(g.OtherDays[size_t(cell)], 0);
      }
    }
    EXPECT_EQ(seen, days);
    for (size_t i = 0; i < c.rowZeroOthers.size(); ++i) EXPECT_EQ(g.OtherDays[i * 6], c.rowZeroOthers[i]);
    if (!g.Days[5]) {
      EXPECT_EQ(g.OtherDays[5], c.nextInCell05);
    }
    if (!g.Days[11]) {
      EXPECT_EQ(g.OtherDays[11], c.nextInCell15);
    }
  }
  PersonalConfig = TPersonalConfig{};
}

TEST(WeekOneStart, FollowsTheWeekStartAndTheOffset) {
  struct {
    const char* what;
    int32_t yearFirst;
    bool monday;
    int offset;
    int32_t start;
  } const cases[] = {
      {"Monday weeks, n=4, 1 Jan a Friday", Day(2027, 1, 1), true, 4, Day(2027, 1, 4)},
      {"Monday weeks, n=0, 1 Jan a Friday", Day(2027, 1, 1), true, 0, Day(2026, 12, 28)},
      {"Monday weeks, n=4, 1 Jan a Thursday", Day(2026, 1, 1), true, 4, Day(2025, 12, 29)},
      {"Sunday weeks, 1 Jan a Sunday", Day(2023, 1, 1), false, 0, Day(2023, 1, 1)},
      {"Sunday weeks, n=0, 1 Jan a Friday", Day(2027, 1, 1), false, 0, Day(2026, 12, 27)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t start = WeekOneStartOf(c.yearFirst, c.monday, c.offset);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(WeekNumberOf(start + 6, start), 1);
    EXPECT_EQ(WeekNumberOf(start + 7, start), 2);
  }
}

// --- Cell lines

bool TwelveWide(std::string_view s) { return s.size() <= 12; }

TEST(WrapCellText, CutsAtABlankOrHyphenIntoTwoLines) {
  struct {
    const char* text;
    std::vector<std::string> lines;
  } const cases[] = {
      {"Short", {"Short"}},
      {"Exactly 12ch", {"Exactly 12ch"}},
      {"Board meeting at noon", {"Board ", "meeting at "}},
      {"Pre-planning session", {"Pre-planning", " session"}},
      {"Do re-planning", {"Do re-", "planning"}},
      {"A re-planning", {"A re-plannin", "g"}},  // the blank comes too early to cut at
      {"Overlongwordwithoutblanks", {"Overlongword", "withoutblan"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapCellText(c.text, TwelveWide), c.lines) << c.text;
}

// A schedule of March 2027 written by the program's own append routine.
class MonthCellsTest : public ::testing::Test {
 protected:
  static constexpr const char* kTypeNames[17] = {"To do", "Meeting", "Overnight", "Appointment", "Deadline",
                                                 "Event", "Reminder", "Holiday", "Time", "Expense",
                                                 "Payment", "No charge", "Cheque", "Adjustment", "Bill",
                                                 "Work clock", "Leave"};
  void SetUp() override {
    savedTables_ = Tables;
    savedMain_ = MainConfig;
    for (int i = 0; i < 17; ++i) Tables.EventTypeNames[size_t(i)] = kTypeNames[i];
    for (auto& s : MainConfig.EmployeeInitials) s.clear();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    PersonalConfig = TPersonalConfig{};
    Paths.DataDir = dir_.str();
    State.CurrentUserInitials = "AB";
    MonthMapWriting = true;
    MonthMap.Fill(BlankMonthRecord());
    daf_ = platform::DataFilePath(dir_.str(), "SCHED.DAF");
  }
  void TearDown() override {
    Tables = savedTables_;
    MainConfig = savedMain_;
    PersonalConfig = TPersonalConfig{};
    Paths.DataDir = "";
    State.CurrentUserInitials = "";
    MonthMapWriting = false;
  }
  int32_t Add(int d1, int d2, int time, char type, const char* text, void (*more)(TEventRecord&) = nullptr) {
    TEventRecord r;
    r.BeginDate = int16_t(Day(2027, 3, d1));
    r.EndDate = int16_t(Day(2027, 3, d2));
    r.BeginTime = int16_t(time);
    r.EventType = type;
    r.Owner = "AB";
    r.Description[0] = text;
    if (more) more(r);
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(daf_, r, "TEST", n).ok());
    return n;
  }
  // The month placed for the current view; the lines of each day kept.
  void Place() {
    CalSetReader reader;
    ASSERT_TRUE(reader.Open(daf_, "TEST").ok());
    counts_.fill(0);
    ASSERT_TRUE(PlaceMonthEvents(reader, Day(2027, 3, 1), 31, CurrentMonthCellView(), TwelveWide, counts_).ok());
  }
  // Rent, monthly on the 15th for three days but not on 16 March, added and
  // the month placed with it as the recurring table holds it; its number.
  int32_t AddRentAndPlaceWithRecurring() {
    const int32_t rentNo = Add(1, 1, 0, 'D', "Rent", [](TEventRecord& r) {
      r.BeginDate = int16_t(Day(2027, 1, 1));
      r.EndDate = int16_t(Day(2027, 12, 31));
      r.Recurring = 1;
      r.RecurDay = 15;
      r.DaysInEvent = 3;
      r.ExceptionDates[0] = int16_t(Day(2027, 3, 16));
    });
    TEventRecord rent;
    EXPECT_TRUE(ReadCalRecordInto(daf_, rentNo, rent, "TEST").ok());
    ClearRecurTable();
    AddRecurEntry(rent, rentNo);
    CalSetReader reader;
    EXPECT_TRUE(reader.Open(daf_, "TEST").ok());
    EXPECT_TRUE(PlaceMonthLines(reader, Day(2027, 3, 1), CurrentMonthCellView(), TwelveWide, counts_).ok());
    ClearRecurTable();
    return rentNo;
  }
  // Text (characters 7-42, trimmed) of the day's stored lines 0..count-1.
  std::vector<std::string> Texts(int d) {
    std::vector<std::string> out;
    for (int i = 0; i < counts_[size_t(d - 1)]; ++i) {
      std::string t = MonthMap.Read((d - 1) * kMonthCellLines + i).Text;
      t.erase(t.find_last_not_of(' ') + 1);
      out.push_back(t);
    }
    return out;
  }
  const TMapLine& Rec(int d, int line) { return MonthMap.Read((d - 1) * kMonthCellLines + line); }

  test::TempDir dir_;
  std::string daf_;
  std::array<int, 31> counts_{};
  TSharedTables savedTables_;
  TMainConfig savedMain_;
};

TEST_F(MonthCellsTest, ListsEachDaysEventsInRecordOrderWithTimesAmountsAndWraps) {
  Add(3, 3, 930, 'M', "Board");
  Add(3, 3, 0, 'T', "Lunch", [](TEventRecord& r) { r.Amount = 12.5; });
  Add(5, 7, 1400, 'M', "Trip");      // a meeting: its time only on the first day
  Add(5, 6, 800, 'A', "Shift");      // an appointment: its time every day
  Add(15, 15, 0, 'T', "Quarterly review of accounts");
  Add(12, 12, 0, 'T', "Gone", [](TEventRecord& r) { r.Deleted = 1; });
  Add(12, 12, 0, 'T', "Done", [](TEventRecord& r) { r.ItemFlags = 2; });
  Add(14, 14, 1000, 'A', "Dentist", [](TEventRecord& r) {
    r.Owner = "CD";
    r.IsPrivate = 1;
    r.Employees[0] = "CD";
  });
  Add(20, 25, 0, 'T', "Later", [](TEventRecord& r) { r.RemindDate = r.BeginDate - 3; });
  TEventRecord febTrip;
  febTrip.BeginDate = int16_t(Day(2027, 2, 26));
  febTrip.EndDate = int16_t(Day(2027, 3, 2));
  febTrip.EventType = 'T';
  febTrip.Description[0] = "Fair";
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(daf_, febTrip, "TEST", n).ok());
  Place();

  EXPECT_EQ(Texts(1), (std::vector<std::string>{"Fair"}));
  EXPECT_EQ(Texts(2), (std::vector<std::string>{"Fair"}));
  EXPECT_EQ(Texts(3), (std::vector<std::string>{"930A Board", "12.50 Lunch"}));
  EXPECT_EQ(Texts(5), (std::vector<std::string>{"200P Trip", "800A Shift"}));
  EXPECT_EQ(Texts(6), (std::vector<std::string>{"Trip", "800A Shift"}));
  EXPECT_EQ(Texts(7), (std::vector<std::string>{"Trip"}));
  EXPECT_EQ(Texts(12), (std::vector<std::string>{"Done"}));   // the deleted one is left out
  EXPECT_EQ(Rec(12, 0).Status, 2);                          // completed: struck out when painted
  EXPECT_EQ(Texts(14), (std::vector<std::string>{}));         // another user's private event
  EXPECT_EQ(Texts(15), (std::vector<std::string>{"Quarterly", " review of"}));
  EXPECT_EQ(Texts(17), (std::vector<std::string>{}));         // a reminder day is not a day of the event
  EXPECT_EQ(Texts(20), (std::vector<std::string>{"Later"}));
  EXPECT_EQ(MonthRecordNo(Rec(3, 0)), 1);
  EXPECT_EQ(MonthRecordNo(Rec(3, 1)), 2);
  EXPECT_EQ(Rec(3, 0).SortKey, "093001");                // sort key: time and record number
}


// The month map of a month with one-time, long, private, deleted, completed
// and recurring events, a holiday and a full day, record by record as its
// file holds it, against tests/screens/monthmap.golden
// (CALVENOR_WRITE_GOLDEN=1 writes it afresh, only after a change meant to
// alter the map). Records left blank are not listed.
TEST_F(MonthCellsTest, TheMonthMapAsTheGoldenFileHoldsIt) {
  ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));  // the holiday's name
  PersonalConfig.ChristmasEaster = 1;
  constexpr size_t kRecord = kMapRecordChars + 1;  // a length byte and 50 characters
  const std::string blank = MonthMap.FileImage().substr(0, kRecord);
  Add(3, 3, 930, 'M', "Board");
  Add(3, 3, 0, 'T', "Lunch", [](TEventRecord& r) { r.Amount = 12.5; });
  Add(5, 7, 1400, 'M', "Trip");
  Add(5, 6, 800, 'A', "Shift");
  Add(15, 15, 0, 'T', "Quarterly review of accounts");
  Add(12, 12, 0, 'T', "Gone", [](TEventRecord& r) { r.Deleted = 1; });
  Add(12, 12, 0, 'T', "Done", [](TEventRecord& r) { r.ItemFlags = 2; });
  Add(14, 14, 1000, 'A', "Dentist", [](TEventRecord& r) {
    r.Owner = "CD";
    r.IsPrivate = 1;
    r.Employees[0] = "CD";
  });
  Add(20, 25, 0, 'T', "Later", [](TEventRecord& r) { r.RemindDate = r.BeginDate - 3; });
  Add(28, 28, 0, 'T', "Egg hunt");
  for (int i = 0; i < 10; ++i) Add(10, 10, 800 + 100 * i, 'T', ("Item " + std::to_string(i)).c_str());
  AddRentAndPlaceWithRecurring();

  const std::string image = MonthMap.FileImage();
  std::string out;
  int n = 0;
  for (size_t at = 0; at < image.size(); at += kRecord, ++n) {
    const std::string record = image.substr(at, kRecord);
    if (record != blank) out += std::to_string(n) + " [" + test::Escaped(record) + "]\n";
  }
  out += "records " + std::to_string(n) + ", bytes " + std::to_string(image.size()) + "\n";
  const auto golden = test::SourceDir() / "tests" / "screens" / "monthmap.golden";
  if (test::WriteGoldenIfAsked(golden, out)) GTEST_SKIP() << "written " << golden.string();
  EXPECT_TRUE(test::MatchesGolden(golden, out));
}

TEST_F(MonthCellsTest, AFullDayKeepsEightLinesAndAFreshOfficeShowsEverything) {
  for (int i = 0; i < 10; ++i) Add(10, 10, 800 + 100 * i, 'T', ("Item " + std::to_string(i)).c_str());
  // Events entered by a user with no initials in a fresh office: no filter set.
  State.CurrentUserInitials = "";
  Place();
  ASSERT_EQ(counts_[9], kMonthCellLines);
  EXPECT_EQ(Texts(10).front(), "800A Item 0");
  EXPECT_EQ(Texts(10).back(), "300P Item 7");
}

TEST_F(MonthCellsTest, SplitStatesListNoLinesAndPaintingLeavesTheEventBufferAlone) {
  Add(3, 3, 930, 'M', "Board");
  Records.EventRec.Description[0] = "being edited";
  PersonalConfig.ScreenState = 1;
  Place();
  EXPECT_EQ(counts_[2], 0);
  PersonalConfig.ScreenState = 0;
  Place();
  EXPECT_EQ(counts_[2], 1);
  EXPECT_EQ(Records.EventRec.Description[0].str(), "being edited");
  Records.EventRec = TEventRecord{};
}

TEST_F(MonthCellsTest, HolidaysComeFirstAndRecurringEventsFollowTheOneTimeEvents) {
  PersonalConfig.ChristmasEaster = 1;
  Add(28, 28, 0, 'T', "Egg hunt");
  Add(15, 15, 800, 'T', "Audit");
  const int32_t rentNo = AddRentAndPlaceWithRecurring();

  ASSERT_GE(counts_[27], 2);
  EXPECT_EQ(MonthRecordNo(Rec(28, 0)), kHolidayLineNo);  // Easter Sunday
  EXPECT_EQ(Texts(28).back(), "Egg hunt");
  EXPECT_EQ(Texts(15), (std::vector<std::string>{"800A Audit", "Rent"}));
  EXPECT_EQ(MonthRecordNo(Rec(15, 1)), rentNo);
  EXPECT_EQ(Texts(16), (std::vector<std::string>{}));
  EXPECT_EQ(Texts(17), (std::vector<std::string>{"Rent"}));
  EXPECT_EQ(Texts(18), (std::vector<std::string>{}));
}

// Several series on the same days: each day lists them in the table's
// order, a series of two days each also on its second day, and a cell full
// of lines takes no more lines (its marks still see every event).
TEST_F(MonthCellsTest, RecurringEventsReachEachDayInTheTablesOrder) {
  ClearRecurTable();
  auto weekly = [&](const char* text, int days) {
    static int span;
    span = days;
    const int32_t n = Add(1, 31, 0, 'T', text, [](TEventRecord& r) {
      r.Recurring = 1;
      r.WeekdayUsed[2] = 1;  // Wednesdays: 3, 10, 17, 24 and 31 March 2027
      r.WeekdayCode[2] = 0;
      r.DaysInEvent = uint8_t(span);
    });
    TEventRecord rec;
    EXPECT_TRUE(ReadCalRecordInto(daf_, n, rec, "TEST").ok());
    AddRecurEntry(rec, n);
  };
  const std::vector<std::string> names = {"Alpha", "Bravo", "Charlie", "Delta", "Echo",
                                           "Foxtrot", "Golf", "Hotel", "India", "Juliet"};
  for (const std::string& name : names) weekly(name.c_str(), name == "Bravo" ? 2 : 1);
  CalSetReader reader;
  ASSERT_TRUE(reader.Open(daf_, "TEST").ok());
  TMonthMarks marks;
  PersonalConfig.ScreenState = 0;
  ASSERT_TRUE(PlaceMonthLines(reader, Day(2027, 3, 1), CurrentMonthCellView(), TwelveWide, counts_, &marks).ok());
  // Single days placed again (a cell repainted after a change): each gets
  // the series of its own day.
  for (int d : {16, 17, 18}) {
    std::array<int, 31> one{};
    BlankDayMapLines(Day(2027, 3, d));
    PlaceRecurringEvents(Day(2027, 3, d), 1, CurrentMonthCellView(), TwelveWide, one, nullptr);
    counts_[size_t(d - 1)] = one[0];
  }
  ClearRecurTable();
  EXPECT_EQ(Texts(16), (std::vector<std::string>{}));
  EXPECT_EQ(Texts(18), (std::vector<std::string>{"Bravo"}));
  for (int wednesday : {3, 10, 17, 24, 31}) {
    SCOPED_TRACE(wednesday);
    EXPECT_EQ(Texts(wednesday), std::vector<std::string>(names.begin(), names.begin() + kMonthCellLines));
    EXPECT_TRUE(marks[size_t(wednesday - 1)].Presence);
  }
  for (int thursday : {4, 11, 18, 25}) EXPECT_EQ(Texts(thursday), (std::vector<std::string>{"Bravo"}));
  // Bravo's second day of 31 March is 1 April: not in this month.
  EXPECT_EQ(Texts(30), (std::vector<std::string>{}));
}

TEST_F(MonthCellsTest, PaintsTheMonthFromTheScheduleInEachScreenState) {
  const char* months[12] = {"January", "February", "March", "April", "May", "June",
                            "July", "August", "September", "October", "November", "December"};
  const char* days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (int i = 0; i < 12; ++i) Tables.MonthNames[size_t(i)] = months[i];
  for (int i = 0; i < 7; ++i) Tables.DayNames[size_t(i)] = days[i];
  SetDefaultColors(platform::RGB(240, 240, 240));
  Add(3, 3, 930, 'M', "Board");
  Add(12, 12, 0, 'T', "Done", [](TEventRecord& r) { r.ItemFlags = 2; });
  Add(14, 14, 1000, 'A', "Dentist", [](TEventRecord& r) {
    r.Owner = "CD";
    r.IsPrivate = 1;
    r.Employees[0] = "CD";
  });
  for (int i = 0; i < 5; ++i) Add(10, 10, 800 + 100 * i, 'T', ("Item " + std::to_string(i)).c_str());
  Paths.ScreenEventPath = daf_;
  ScaleX = 1.0;
  Layout.ScaleY = 1.0;
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = uint8_t(state);
    platform::TBitmap bmp(640, 480);
    platform::TCanvas& c = *bmp.Canvas();
    c.Brush()->SetColor(platform::clWhite);
    c.FillRect({0, 0, 640, 480});
    c.SetRecording(true);
    ASSERT_TRUE(PaintMonthOf(c, Day(2027, 3, 3)).ok());
    std::vector<const platform::TDrawRecord*> texts;
    for (const auto& r : c.Records())
      if (r.Op == platform::TDrawOp::TextOut) texts.push_back(&r);
    auto find = [&](const std::string& t) -> const platform::TDrawRecord* {
      for (auto* r : texts)
        if (r->Text == t) return r;
      return nullptr;
    };
    ASSERT_NE(find("31"), nullptr);    // the last day's number
    ASSERT_NE(find("Mon"), nullptr);
    if (state == 0) {
      const auto* board = find("930A Board");
      ASSERT_NE(board, nullptr);
      EXPECT_EQ(board->Bounds.Left, 3 * 90 + 9);          // Wednesday 3 March, Sunday weeks: column 3
      const auto* done = find("Done");
      ASSERT_NE(done, nullptr);
      EXPECT_TRUE(done->FontStyle.Contains(platform::fsStrikeOut));
      EXPECT_EQ(find("1000A Dentist"), nullptr);           // another user's private event
      EXPECT_EQ(find("1100A Item 3"), nullptr);            // only three lines of a full cell are drawn
      EXPECT_NE(find("1000A Item 2"), nullptr);
    } else {
      EXPECT_EQ(find("930A Board"), nullptr);              // split states show no lines
    }
    c.SetRecording(false);
    EXPECT_TRUE(bmp.SaveToFile(test::TestImagePath("month-view-state" + std::to_string(state) + ".png").string()));
  }
  Paths.ScreenEventPath = "";
}

// A line whose event has no colour of its own (its type letter names no
// type) keeps colour key 0 in the month map, and is painted in the view's
// default colour: not in the colour of whatever event another command left
// in the shared event buffer.
TEST_F(MonthCellsTest, ALineWithoutAColourKeyIsPaintedInTheDefaultColour) {
  SetDefaultColors(platform::RGB(240, 240, 240));
  PersonalConfig.GridColor = platform::RGB(1, 2, 3);
  Add(3, 3, 930, 'Z', "Unnamed");
  Paths.ScreenEventPath = daf_;
  ScaleX = 1.0;
  Layout.ScaleY = 1.0;
  const TEventRecord bufferBefore = Records.EventRec;
  const bool storedBefore = Switches.DayCellMapFile;
  Records.EventRec = TEventRecord{};
  Records.EventRec.ColorLetter = 'L';  // red, the colour of an event read by another command
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "sorted day lines" : "the map's lines as stored (/FM)");
    Switches.DayCellMapFile = stored;
    platform::TBitmap bmp(640, 480);
    platform::TCanvas& c = *bmp.Canvas();
    c.SetRecording(true);
    ASSERT_TRUE(PaintMonthOf(c, Day(2027, 3, 3)).ok());
    const platform::TDrawRecord* line = nullptr;
    for (const auto& r : c.Records())
      if (r.Op == platform::TDrawOp::TextOut && r.Text == "930A Unnamed") line = &r;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FontColor, platform::RGB(1, 2, 3));
    c.SetRecording(false);
  }
  Switches.DayCellMapFile = storedBefore;
  Records.EventRec = bufferBefore;
  Paths.ScreenEventPath = "";
}

// --- Marks of the split states and the picture table

TEST(DayPictures, OnePerNameUpToSixWithSafeNames) {
  std::vector<TDayPicture> table;
  EXPECT_TRUE(AddDaySymbol(table, "Phone", 4, 0));
  EXPECT_FALSE(AddDaySymbol(table, "PHONE", 5, 0));  // the same picture, another case
  EXPECT_TRUE(AddDaySymbol(table, "../../x", 6, 0));
  EXPECT_EQ(table.back().Name, "x");                 // no way out of the picture folder
  EXPECT_FALSE(AddDaySymbol(table, "/..", 7, 0));     // nothing safe left
  for (const char* n : {"a", "b", "c", "d", "e"}) (void)AddDaySymbol(table, n, 1, 0);
  EXPECT_EQ(table.size(), kDayPictureSlots);
  EXPECT_EQ(table.back().Name, "d");
}

TEST_F(MonthCellsTest, SplitStatesMarkPresenceTimeAndPicturesOfEachDay) {
  PersonalConfig.ScreenState = 1;
  Add(3, 3, 930, 'M', "Board", [](TEventRecord& r) {
    r.EndTime = 1030;
    r.Glyph = "phone";
  });
  Add(3, 3, 1400, 'M', "Call", [](TEventRecord& r) {
    r.EndTime = 1415;
    r.Glyph = "PHONE";
  });
  Add(5, 6, 2200, 'A', "Night shift", [](TEventRecord& r) { r.EndTime = 600; });
  Add(8, 8, 0, 'T', "Untimed");
  const int32_t fair = Add(1, 1, 0, 'H', "Fair", [](TEventRecord& r) {
    r.BeginDate = int16_t(Day(2027, 1, 1));
    r.EndDate = int16_t(Day(2027, 12, 31));
    r.Recurring = 1;
    r.RecurDay = 20;
    r.Holiday = 1;
  });
  TEventRecord fairRec;
  ASSERT_TRUE(ReadCalRecordInto(daf_, fair, fairRec, "TEST").ok());
  ClearRecurTable();
  AddRecurEntry(fairRec, fair);

  CalSetReader reader;
  ASSERT_TRUE(reader.Open(daf_, "TEST").ok());
  TMonthMarks marks;
  bool mismatch = false;
  ASSERT_TRUE(PlaceMonthLines(reader, Day(2027, 3, 1), CurrentMonthCellView(), TwelveWide, counts_, &marks, &mismatch).ok());
  ClearRecurTable();
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(counts_[2], 0);  // no lines in the split states
  const TDayCellMarks& third = marks[2];
  EXPECT_TRUE(third.Presence);
  EXPECT_FALSE(third.Money);
  std::vector<int> busy;
  for (int q = 0; q < 96; ++q)
    if (third.SlotKeys[size_t(q)]) busy.push_back(q);
  EXPECT_EQ(busy, (std::vector<int>{38, 39, 40, 41, 56}));
  ASSERT_EQ(third.Pictures.size(), 1u);  // one picture per name
  EXPECT_EQ(third.Pictures[0].RecNum, 1);
  // An event past midnight runs to the end of its first day and from the start of its second.
  EXPECT_NE(marks[4].SlotKeys[95], 0);
  EXPECT_EQ(marks[4].SlotKeys[87], 0);
  EXPECT_NE(marks[5].SlotKeys[0], 0);
  EXPECT_EQ(marks[5].SlotKeys[24], 0);
  EXPECT_TRUE(marks[7].Presence);
  EXPECT_EQ(marks[7].SlotKeys, (std::array<uint8_t, 96>{}));
  EXPECT_EQ(marks[19].StripPictures, (std::vector<std::string>{"HOLIDAY"}));
  EXPECT_FALSE(marks[1].Presence);
}

// A recurring event shows on several days of the month: each gets the marks
// the event gives that day on its own (its quarter hours, presence and
// picture), whether its occurrences last one day or several, of the third
// type or not.
TEST_F(MonthCellsTest, EachDayOfARecurringEventGetsTheMarksOfThatDay) {
  PersonalConfig.ScreenState = 1;
  auto weekly = [](TEventRecord& r) {
    r = test::RecurringEvent(Day(2027, 1, 1), Day(2027, 12, 31), "Weekly");
    test::UseWeekday(r, 3, 0);  // Wednesdays
    r.EventType = 'M';
    r.BeginTime = 930;
    r.EndTime = 1030;
    r.Glyph = "phone";
  };
  auto overnight = [](TEventRecord& r) {
    r = test::RecurringEvent(Day(2027, 1, 1), Day(2027, 12, 31), "Overnight");
    test::UseWeekday(r, 5, 0);  // Fridays, into Saturday
    r.EventType = 'O';          // the third type
    r.BeginTime = 2200;
    r.EndTime = 600;
    r.DaysInEvent = 2;
  };
  auto daily = [](TEventRecord& r) {
    r = test::RecurringEvent(Day(2027, 3, 10), Day(2027, 3, 12), "Daily");
    r.EveryDays = 1;
    r.EventType = 'A';
    r.BeginTime = 1400;
    r.EndTime = 0;
  };
  ClearRecurTable();
  std::vector<std::pair<int32_t, TEventRecord>> events;
  for (void (*more)(TEventRecord&) : {+weekly, +overnight, +daily}) {
    const int32_t n = Add(1, 1, 0, 'M', "", more);
    TEventRecord rec;
    ASSERT_TRUE(ReadCalRecordInto(daf_, n, rec, "TEST").ok());
    AddRecurEntry(rec, n);
    events.emplace_back(n, rec);
  }
  ASSERT_EQ(RecurTable.Count(), 3);
  TMonthMarks marks;
  marks.fill(TDayCellMarks{});
  std::array<int, 31> counts{};
  PlaceRecurringEvents(Day(2027, 3, 1), 31, CurrentMonthCellView(), TwelveWide, counts, &marks);
  ClearRecurTable();
  // The same marks made day by day from the events.
  TMonthMarks expected;
  expected.fill(TDayCellMarks{});
  int shownDays = 0;
  for (int d = 1; d <= 31; ++d) {
    const int32_t day = Day(2027, 3, d);
    for (const auto& [n, rec] : events) {
      const bool wednesday = DayOfWeek7(day) == 3, friday = DayOfWeek7(day) == 5, saturday = DayOfWeek7(day) == 6;
      const bool shows = rec.Description[0].str() == "Weekly"      ? wednesday
                         : rec.Description[0].str() == "Overnight" ? friday || saturday
                                                                   : d >= 10 && d <= 12;
      if (!shows) continue;
      AddEventMarks(expected[size_t(d - 1)], rec, n, day, false);
      ++shownDays;
    }
  }
  EXPECT_EQ(shownDays, 5 + 4 + 4 + 3);  // five Wednesdays, four Fridays and Saturdays, three days
  for (int d = 1; d <= 31; ++d) {
    const TDayCellMarks& got = marks[size_t(d - 1)];
    const TDayCellMarks& want = expected[size_t(d - 1)];
    EXPECT_EQ(got.Presence, want.Presence) << d;
    EXPECT_EQ(got.SlotKeys, want.SlotKeys) << d;
    ASSERT_EQ(got.Pictures.size(), want.Pictures.size()) << d;
    for (size_t i = 0; i < got.Pictures.size(); ++i) EXPECT_EQ(got.Pictures[i].Name, want.Pictures[i].Name) << d;
  }
  EXPECT_NE(marks[2].SlotKeys[38], 0);  // Wednesday 3 March, 9:30
  EXPECT_NE(marks[10].SlotKeys[95], 0);  // Thursday 11 March, 14:00 to the end of the day
}

// The quarter hours an event marks, from the first that has begun at its
// begin to the last that has not ended before its end, at the day's edges
// and on the quarters' own boundaries.
TEST_F(MonthCellsTest, QuarterHoursRunFromTheBeginToTheEnd) {
  struct Case {
    int Begin, End;
    int First, Last;  // -1: none
  } cases[] = {
      {1, 15, 0, 0},    {15, 30, 1, 1},     {14, 16, 0, 1},    {930, 1030, 38, 41}, {929, 931, 37, 38},
      {2345, 2400, 95, 95}, {2344, 0, 94, 95}, {2359, 2400, 95, 95}, {1200, 1200, 48, 48}, {600, 615, 24, 24},
      {1205, 1205, 48, 48}, {1215, 1215, 49, 49}, {1000, 945, -1, -1}, {1000, 1001, 40, 40},
  };
  for (const Case& c : cases) {
    TEventRecord rec;
    rec.BeginDate = rec.EndDate = 9000;
    rec.BeginTime = int16_t(c.Begin);
    rec.EndTime = int16_t(c.End);
    rec.EventType = 'M';
    TDayCellMarks marks;
    AddEventMarks(marks, rec, 1, 9000, false);
    int first = -1, last = -1;
    for (int q = 0; q < 96; ++q)
      if (marks.SlotKeys[size_t(q)] != 0) {
        if (first < 0) first = q;
        last = q;
      }
    EXPECT_EQ(first, c.First) << c.Begin << "-" << c.End;
    EXPECT_EQ(last, c.Last) << c.Begin << "-" << c.End;
  }
}

TEST_F(MonthCellsTest, AnIndexEntryThatDoesNotFitItsRecordIsNoted) {
  Add(3, 3, 930, 'M', "Board");
  Add(4, 4, 930, 'M', "Other");
  const std::string dai = platform::DataFilePath(dir_.str(), "SCHED.DAI");
  TCalIndexRecord block;
  ASSERT_TRUE(ReadCalIndexInto(dai, 0, block, "TEST").ok());
  block.StartDays[1] = int16_t(Day(2027, 3, 3));  // record 2 begins on the 4th
  ASSERT_TRUE(WriteCalIndexFrom(dai, 0, block, "TEST").ok());
  CalSetReader reader;
  ASSERT_TRUE(reader.Open(daf_, "TEST").ok());
  bool mismatch = false;
  ASSERT_TRUE(PlaceMonthEvents(reader, Day(2027, 3, 1), 31, CurrentMonthCellView(), TwelveWide, counts_, nullptr,
                               &mismatch).ok());
  EXPECT_TRUE(mismatch);
  EXPECT_EQ(Texts(3), (std::vector<std::string>{"930A Board"}));
}

TEST_F(MonthCellsTest, FilledSquaresShowMarksBarsAndWeekNumbers) {
  const char* months[12] = {"January", "February", "March", "April", "May", "June",
                            "July", "August", "September", "October", "November", "December"};
  const char* days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (int i = 0; i < 12; ++i) Tables.MonthNames[size_t(i)] = months[i];
  for (int i = 0; i < 7; ++i) Tables.DayNames[size_t(i)] = days[i];
  SetDefaultColors(platform::RGB(240, 240, 240));
  Add(3, 3, 930, 'M', "Board", [](TEventRecord& r) { r.EndTime = 1130; });
  Add(10, 10, 0, 'T', "Untimed");
  Paths.ScreenEventPath = daf_;
  ScaleX = 1.0;
  Layout.ScaleY = 1.0;
  PersonalConfig.FillSquares = 1;
  PersonalConfig.JulianWeeks = 1;
  State.ViewEmployeeInitials = "AB";
  for (int state : {1, 2}) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = uint8_t(state);
    platform::TBitmap bmp(640, 480);
    platform::TCanvas& c = *bmp.Canvas();
    c.Brush()->SetColor(platform::clWhite);
    c.FillRect({0, 0, 640, 480});
    c.SetRecording(true);
    ASSERT_TRUE(PaintMonthOf(c, Day(2027, 3, 3)).ok());
    int stars = 0, barLines = 0;
    bool week10 = false, filter = false;
    const std::string week = std::to_string(WeekNumberOf(Day(2027, 3, 7), WeekOneStartOf(Day(2027, 1, 1), false, 0)));
    for (const auto& r : c.Records()) {
      if (r.Op == platform::TDrawOp::TextOut && r.Text == "*") ++stars;
      if (r.Op == platform::TDrawOp::TextOut && r.Text == week) week10 = week10 || r.FontName == "courier new";
      if (r.Op == platform::TDrawOp::TextOut && r.Text.find("AB") != std::string::npos && r.Bounds.Top == 50) filter = true;
      if (r.Op == platform::TDrawOp::Line && r.PenColor == platform::TColor(TypeColor(EventTypeIndex('M')))) ++barLines;
    }
    c.SetRecording(false);
    EXPECT_EQ(stars, 2);                  // the 3rd and the 10th
    EXPECT_EQ(barLines, 8);               // 09:30-11:30: eight quarter hours
    EXPECT_EQ(week, "11");
    EXPECT_TRUE(week10);                  // Sunday 7 March begins a week: its number is written
    EXPECT_TRUE(filter);                  // the view's filter under the title
    EXPECT_TRUE(bmp.SaveToFile(test::TestImagePath("month-view-squares-state" + std::to_string(state) + ".png").string()));
  }
  State.ViewEmployeeInitials = "";
  Paths.ScreenEventPath = "";
}

}  // namespace
}  // namespace calvenor
