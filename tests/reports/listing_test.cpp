#include "reports/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/entries.h"
#include "core/pwdlg.h"
#include "platform/printer.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/reports/listingtest.h"

namespace calvenor::test {
namespace {

using Firsts = std::vector<std::pair<int, int32_t>>;

// The schedule of the listing tests, records 1..9 around the week of 7 to
// 11 March 2005 (a Monday to a Friday).
std::vector<TEventRecord> WeekSchedule() {
  std::vector<TEventRecord> s;
  TEventRecord meeting = WithTimes(OneTime(Day(2005, 3, 7), Day(2005, 3, 7), 'A', "Budget meeting"), 900, 1000);
  meeting.ProjectNum = "ACME";
  meeting.Description[1] = "Room 4 review";
  s.push_back(meeting);                                                                        // 1
  s.push_back(WithTimes(OneTime(Day(2005, 3, 8), Day(2005, 3, 10), 'F', "Trip to Lyon", {"MK"}), 800, 1700));  // 2
  TEventRecord deadline = OneTime(Day(2005, 3, 15), Day(2005, 3, 15), 'E', "Report due");
  deadline.RemindDate = int16_t(Day(2005, 3, 12));
  deadline.Category = "FEES";
  s.push_back(deadline);                                                                       // 3
  s.push_back(WithTimes(OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'D', "Lunch with client", {"JS", "MK"}), 1200,
                        1300));                                                                // 4
  TEventRecord old = OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'A', "Old item");
  old.Deleted = 1;
  s.push_back(old);                                                                            // 5
  TEventRecord call = OneTime(Day(2005, 3, 11), Day(2005, 3, 11), 'B', "Call the bank", {"AB"});
  call.ProjectNum = "BETA1";
  call.Category = "FEEDBACK";
  s.push_back(call);                                                                           // 6
  s.push_back(Weekly(Day(2005, 3, 1), Day(2005, 3, 31), 1, "Staff meeting"));                  // 7
  s.push_back(OneTime(Day(2004, 1, 1), Day(2005, 6, 30), 'F', "Sabbatical", {}));             // 8: span past 255 days
  TEventRecord conference = RecurringEvent(Day(2005, 3, 1), Day(2005, 3, 31), "Conference");
  UseWeekday(conference, 2, 0);  // Tuesdays, three days each
  conference.DaysInEvent = 3;
  conference.EventType = 'F';
  s.push_back(conference);                                                                     // 9
  return s;
}

class ListingScanTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    MakeSchedule(WeekSchedule());
  }
  Firsts Week() {
    Firsts f = FirstLines(Day(2005, 3, 7), Day(2005, 3, 11));
    std::sort(f.begin(), f.end());
    return f;
  }
};

TEST_F(ListingScanTest, CriteriaChooseTheEntriesOfEachDay) {
  const Firsts all = {{7, 1}, {7, 7}, {7, 8}, {8, 2}, {8, 8}, {8, 9}, {9, 2}, {9, 4},
                      {9, 8}, {9, 9}, {10, 2}, {10, 8}, {10, 9}, {11, 6}, {11, 8}};
  struct Case {
    const char* name;
    std::function<void()> criteria;
    Firsts want;
  } cases[] = {
      {"everything, a capped span and a three-day occurrence on each of its days", [] {}, all},
      {"a word", [] { HuntParams.Words = "LYON"; }, {{8, 2}, {9, 2}, {10, 2}}},
      {"all words, across two description lines", [] { HuntParams.Words = "BUDGET^ROOM"; }, {{7, 1}}},
      {"any word", [] { HuntParams.Words = "LYON|LUNCH"; }, {{8, 2}, {9, 2}, {9, 4}, {10, 2}}},
      {"leading & ignored", [] { HuntParams.Words = "&&LYON|LUNCH"; }, {{8, 2}, {9, 2}, {9, 4}, {10, 2}}},
      {"project", [] { HuntParams.ProjectId = "ACME"; }, {{7, 1}}},
      {"project contains", [] { HuntParams.ProjectId = "&ETA"; }, {{11, 6}}},
      {"category exactly", [] { HuntParams.Category = "FEEDBACK!"; }, {{11, 6}}},
      {"category contains", [] { HuntParams.Category = "FEED"; }, {{11, 6}}},
      {"people", [] { HuntParams.Employees = "MK"; },
       {{8, 2}, {8, 8}, {8, 9}, {9, 2}, {9, 4}, {9, 8}, {9, 9}, {10, 2}, {10, 8}, {10, 9}, {11, 8}, {7, 8}}},
      {"type switched off", [] { HuntParams.IncludeType[5] = 0; }, {{7, 1}, {7, 7}, {9, 4}, {11, 6}}},
      {"deleted items too", [] { HuntParams.IncludeDeleted = 1; },
       {{7, 1}, {7, 7}, {7, 8}, {8, 2}, {8, 8}, {8, 9}, {9, 2}, {9, 4}, {9, 5},
        {9, 8}, {9, 9}, {10, 2}, {10, 8}, {10, 9}, {11, 6}, {11, 8}}},
      {"job number", [] { HuntParams.JobNumber = 7; }, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitHuntParams();
    c.criteria();
    Firsts want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Week(), want);
  }
}

TEST_F(ListingScanTest, ReminderDayGivesAReminderLineOnlyWhenAsked) {
  const int32_t d = Day(2005, 3, 12);
  HuntParams.IncludeType[14] = 0;
  EXPECT_EQ(FirstLines(d, d), (Firsts{{12, 8}}));
  HuntParams.IncludeType[14] = 1;
  Firsts got = FirstLines(d, d);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Firsts{{12, 3}, {12, 8}}));
  for (const TListed& l : Run(d, d)) {
    if (l.rec == 3 && l.letters == "A1") {
      EXPECT_EQ(l.line.substr(176, 2), "R ");
    }
  }
  HuntParams.ReportType = 7;  // the time chart takes no reminders
  EXPECT_EQ(FirstLines(d, d).size(), 0u);
}

TEST_F(ListingScanTest, QuickLocateListsEachOneTimeEntryOnce) {
  HuntParams.ReportType = 13;
  std::map<int32_t, int> count;
  for (const auto& [day, rec] : FirstLines(Day(2005, 3, 1), Day(2005, 3, 31))) ++count[rec];
  for (int32_t rec : {1, 2, 3, 4, 6, 8}) EXPECT_EQ(count[rec], 1) << rec;
  EXPECT_EQ(count[5], 0);
  EXPECT_EQ(count[7], 4);  // the Mondays of March
}

TEST_F(ListingScanTest, KeysFollowTheSortOrder) {
  const std::string d7 = "00" + std::to_string(Day(2005, 3, 7));
  ASSERT_EQ(d7.size(), 6u);
  struct Case {
    int sort;
    std::string key;
    int second = -1;
    bool alternate = false;  // "/AS"
    bool people = false;     // "/PS"
  } cases[] = {
      {0, d7 + d7 + "09001000" + d7},
      {6, "10000000" + std::string(18, ' ')},
      {2, "ACME            Budget mee", 3},
      {0, d7 + d7 + "0900" + "Budget mee", 3},
      {1, "JS              0000000001", 5},
      {1, "JS              " + d7 + "0900"},
      {2, "ACME            " + d7 + "0900"},
      {3, "Budget meeting  " + d7 + "0900"},
      {4, std::string(16, ' ') + d7 + "0900"},
      {5, "000001" + std::string(20, ' ')},
      {0, d7 + d7 + "09001000" + d7.substr(0, 3) + "JS ", 1},
      {0, d7 + d7 + "09" + "ACME        ", 2},
      {0, d7 + d7 + "0900" + std::string(10, ' '), 4},
      {0, d7 + d7 + "0900" + "0000000001", 5},
      {0, d7 + d7 + "090010" + "10000000", 6},
      {0, d7 + "ACME    Budget m0900", -1, true},
      {0, "JS " + d7 + d7 + "09001000" + d7.substr(0, 3), -1, false, true},
      {3, "Budget meeting  " + d7 + "0900", -1, false, true},
  };
  for (const Case& c : cases) {
    HuntSortOrder = uint8_t(c.sort);
    HuntSecondSortOrder = int8_t(c.second);
    Switches.AlternateSort = c.alternate;
    Switches.PeopleInDayList = c.people;
    bool seen = false;
    for (const TListed& l : Run(Day(2005, 3, 7), Day(2005, 3, 7))) {
      if (l.rec == 1 && l.letters == "A1") {
        EXPECT_EQ(l.line.substr(0, 26), c.key) << c.sort << "/" << c.second;
        seen = true;
      }
    }
    EXPECT_TRUE(seen);
  }
  Switches.AlternateSort = Switches.PeopleInDayList = false;
}

TEST_F(ListingScanTest, LinesCarryTheirColumns) {
  std::map<std::string, std::string> byTag;
  for (const TListed& l : Run(Day(2005, 3, 7), Day(2005, 3, 11)))
    byTag[std::to_string(l.day) + "/" + std::to_string(l.rec) + "/" + l.letters] = l.line;
  const std::string meeting = byTag["7/1/A1"];
  ASSERT_FALSE(meeting.empty());
  EXPECT_EQ(meeting.substr(26, 7), "2 001A1");
  EXPECT_EQ(meeting.substr(33, 14), "A ACME        ");
  EXPECT_EQ(meeting.substr(47, 10), " 7 Mar 05 ");  // room for a date of a two-digit day
  EXPECT_EQ(meeting.substr(57, 14), " 9:00A-10:00A ");
  EXPECT_EQ(meeting.substr(71, 4), "JS  ");
  EXPECT_EQ(meeting.substr(75, 36), PadStr("Budget meeting", 36));
  EXPECT_EQ(meeting.substr(170, 8), "000001A ");
  // The second description line follows as a continuation line, under the
  // first.
  EXPECT_EQ(byTag["7/1/B2"].substr(33 + 42, 13), "Room 4 review");
  // Two people: the first line names them, the description follows.
  EXPECT_NE(byTag["9/4/A1"].find("(JS,MK) "), std::string::npos);
  EXPECT_NE(byTag["9/4/A2"].find("Lunch with client"), std::string::npos);
  // A middle day of a timed trip is the whole day.
  EXPECT_EQ(byTag["9/2/A1"].substr(12, 8), "00002359");
  // A recurring occurrence is marked.
  EXPECT_EQ(byTag["7/7/A1"].substr(176, 2), "A*");
}

TEST_F(ListingScanTest, CalendarDaysGoToSpoolFilesOfTheirOwnWithReservedLanes) {
  HuntParams.ReportType = 2;
  HuntParams.Destination = 2;
  Run(Day(2005, 3, 7), Day(2005, 3, 9));
  std::vector<std::string> day8, day9;
  ASSERT_TRUE(ReadSpoolFile(DaySpoolPath(Day(2005, 3, 8)), day8).ok());
  ASSERT_TRUE(ReadSpoolFile(DaySpoolPath(Day(2005, 3, 9)), day9).ok());
  ASSERT_EQ(day8.size(), 4u);  // a lane the sabbatical held, then the day's three entries
  for (const std::string& r : day8) EXPECT_EQ(r.size(), 235u);
  EXPECT_NE(day8[2].find("Trip to Lyon"), std::string::npos);
  EXPECT_NE(day8[2].find("->"), std::string::npos);
  // The lanes that earlier multi-day entries still hold come first, blank.
  EXPECT_EQ(day9[0], std::string(235, ' '));
  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(DaySpoolPath(Day(2005, 3, 8)), info).ok());
}

TEST_F(ListingScanTest, MonthGridDrawsAMultiDayEntryAsOneBarAndKeepsItsLane) {
  HuntParams.ReportType = 3;
  HuntParams.Destination = 2;
  Lines.CalendarCellChars = 30;  // wide cells: the trip's text fits its bar on every day
  Run(Day(2005, 3, 8), Day(2005, 3, 10));
  std::vector<std::string> d8, d9, d10;
  ASSERT_TRUE(ReadSpoolFile(DaySpoolPath(Day(2005, 3, 8)), d8).ok());
  ASSERT_TRUE(ReadSpoolFile(DaySpoolPath(Day(2005, 3, 9)), d9).ok());
  ASSERT_TRUE(ReadSpoolFile(DaySpoolPath(Day(2005, 3, 10)), d10).ok());
  std::string bar;
  for (const std::string& r : d8)
    if (r.find("Trip to Lyon") != std::string::npos) bar = r.substr(0, 216);
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar[0], '|');  // the trip begins on this day
  EXPECT_NE(bar.find("--"), std::string::npos);
  EXPECT_EQ(TrimStr(bar).back(), '|');  // and ends in the row
  for (const auto* day : {&d9, &d10}) {
    bool trip = false, blank = false;
    for (const std::string& r : *day) {
      trip = trip || r.find("Trip to Lyon") != std::string::npos;
      blank = blank || r == std::string(235, ' ');
    }
    EXPECT_FALSE(trip);
    EXPECT_TRUE(blank);
  }
}

TEST_F(ListingScanTest, SpoolFileReplacesALinkInsteadOfWritingThroughIt) {
  const std::string victim = dir_.str() + "/VICTIM.TXT";
  ASSERT_TRUE(platform::ReplaceFile(victim, "keep").ok());
  const std::string spool = DaySpoolPath(Day(2005, 3, 8));
  ASSERT_EQ(std::system(("ln -s '" + victim + "' '" + spool + "'").c_str()), 0);
  HuntParams.ReportType = 3;
  HuntParams.Destination = 2;
  Run(Day(2005, 3, 8), Day(2005, 3, 8));
  std::string content;
  ASSERT_TRUE(platform::ReadWholeFile(victim, content).ok());
  EXPECT_EQ(content, "keep");
  EXPECT_EQ(std::filesystem::status(spool).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ListingScanTest, FileDestinationWritesEachDayUnderItsHeading) {
  HuntParams.Destination = 3;
  HuntParams.Words = "LYON";
  ASSERT_EQ(OpenReportFile(), ReportFileResult::kOpened);
  Run(Day(2005, 3, 8), Day(2005, 3, 9));
  ASSERT_TRUE(ReportTextFile.Close().ok());
  std::string content;
  ASSERT_TRUE(platform::ReadWholeFile(HuntParams.FileName, content).ok());
  const size_t heading = content.find("Tuesday, 8 Mar 05");
  ASSERT_NE(heading, std::string::npos);
  const size_t line = content.find("Trip to Lyon", heading);
  ASSERT_NE(line, std::string::npos);
  EXPECT_LT(line, content.find("Wednesday, 9 Mar 05"));
  EXPECT_EQ(content.find("Trip to Lyon", content.find("Wednesday")) == std::string::npos, false);
}

TEST_F(ListingScanTest, PrinterDestinationDrawsHeadingsAndLinesAndTurnsFullPages) {
  platform::TPrinter* printer = platform::Printer();
  printer->SetOutputFile(dir_.str() + "/LISTING.PDF");
  ASSERT_TRUE(printer->BeginDoc());
  platform::TCanvas* canvas = printer->Canvas();
  canvas->SetRecording(true, false);
  canvas->ClearRecords();
  HuntParams.Destination = 2;
  Listing.PageLines = 6;
  Listing.LineHeight = 50;
  int frames = 0;
  ListingSteps.PageFrame = [&] { ++frames; };
  Run(Day(2005, 3, 7), Day(2005, 3, 8));
  std::vector<platform::TDrawRecord> texts;
  for (const platform::TDrawRecord& r : canvas->Records())
    if (r.Op == platform::TDrawOp::TextOut) texts.push_back(r);
  canvas->SetRecording(false);
  printer->EndDoc();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_NE(texts[0].Text.find("Monday, 7 Mar 05"), std::string::npos);
  EXPECT_TRUE(texts[0].FontStyle.Contains(platform::fsBold));
  bool meeting = false;
  for (const auto& t : texts) {
    meeting = meeting || t.Text.find("Budget meeting") != std::string::npos;
    EXPECT_LE(t.Text.size(), 132u);  // the hidden columns are never printed
  }
  EXPECT_TRUE(meeting);
  EXPECT_GE(frames, 1);
}

TEST_F(ListingScanTest, ExportsAMultiDayEntryOnceHoweverManyDaysItCovers) {
  HuntParams.ReportType = 18;
  HuntParams.Destination = 3;
  std::vector<int32_t> exported;
  FormEntries.ExportEventText = [&](const TEventRecord& rec) {
    exported.push_back(rec.BeginDate == Day(2005, 3, 8) ? 2 : 0);
  };
  HuntParams.Words = "LYON";
  Run(Day(2005, 3, 1), Day(2005, 3, 31));
  EXPECT_EQ(exported, (std::vector<int32_t>{2}));
  FormEntries.ExportEventText = nullptr;
  shown_.clear();
  Run(Day(2005, 3, 1), Day(2005, 3, 31));
  EXPECT_TRUE(Listing.ExportWriterMissing);
  EXPECT_EQ(shown_.size(), 1u);  // said once, not per event
}

// The day-note export (type 20) hands a holiday of the period to the export
// writer as a note of no record, its text the description.
TEST_F(ListingScanTest, TheDayNoteExportTakesTheHolidaysOfThePeriod) {
  PersonalConfig.HolidaysOnReports = 1;
  PersonalConfig.ChristmasEaster = 1;
  HuntParams.ReportType = 20;
  HuntParams.Destination = 3;
  const std::string out = (dir_.path() / "NOTES.TXT").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  std::vector<std::string> exported;
  FormEntries.ExportEventText = [&](const TEventRecord& rec) {
    if (Listing.ExportRecNum == 0) exported.push_back(rec.Description[0].str());
  };
  Run(Day(2005, 3, 27), Day(2005, 3, 27));
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0], "* EASTER *");
}

TEST_F(ListingScanTest, HolidaySunAndSlotLines) {
  PersonalConfig.HolidaysOnReports = 1;
  PersonalConfig.ChristmasEaster = 1;
  const int32_t easter = Day(2005, 3, 27);
  bool cross = false;
  for (const TListed& l : Run(easter, easter)) {
    if (l.line.size() > 26 && l.line[26] == '\x05') cross = true;
  }
  EXPECT_TRUE(cross);
  EXPECT_EQ(Lines.HolidaySymbol, "CROSS");

  PersonalConfig.HolidaysOnReports = 0;
  PersonalConfig.PartitionChanged = 1;
  PersonalConfig.PartitionMinutes = 30;
  PersonalConfig.WorkDayBegin = 800;
  PersonalConfig.WorkDayEnd = 1100;
  Switches.SequenceNumbers = true;
  std::vector<std::string> lines;
  for (const TListed& l : Run(Day(2005, 3, 7), Day(2005, 3, 7))) lines.push_back(l.line);
  // The meeting from 9:00 to 10:00 is followed by the half hour it covers,
  // shown as continued; the other slots stay slot lines.
  int slots = 0, continued = 0;
  for (const std::string& l : lines) {
    if (l.size() > 26 && l[26] == '\x01') ++slots;
    if (l.find(GetText(607).substr(8)) != std::string::npos) ++continued;
  }
  EXPECT_GT(slots, 0);
  EXPECT_EQ(continued, 1);
}

TEST_F(ListingTest, AnOccurrenceLastingPastTheEndOfItsRangeIsListedOnEachOfItsDays) {
  TEventRecord fair = RecurringEvent(Day(2005, 3, 1), Day(2005, 3, 15), "Fair");  // Tuesdays to the 15th
  UseWeekday(fair, 2, 0);
  fair.DaysInEvent = 3;
  fair.EventType = 'F';
  MakeSchedule({fair});
  Firsts got = FirstLines(Day(2005, 3, 13), Day(2005, 3, 19));
  EXPECT_EQ(got, (Firsts{{15, 1}, {16, 1}, {17, 1}}));
  got = FirstLines(Day(2005, 2, 25), Day(2005, 3, 2));
  EXPECT_EQ(got, (Firsts{{1, 1}, {2, 1}}));
}

// A recurring entry listed on many days makes on each day the lines a run
// of that day alone makes: its key, the day's line count and the date
// column follow the day (entries of other days change the line count).
TEST_F(ListingTest, ARecurringEntryListsOnEachDayTheLinesOfThatDayAlone) {
  TEventRecord weekly = Weekly(Day(2005, 3, 1), Day(2005, 4, 30), 2, "Weekly review", {"JS", "MK"});
  weekly.Description[1] = "Agenda";
  weekly.Description[2] = "Minutes";
  weekly.BeginTime = 930;
  weekly.EndTime = 1030;
  weekly.Priority = 'B';
  weekly.ColorLetter = 'C';
  TEventRecord fair = RecurringEvent(Day(2005, 3, 1), Day(2005, 4, 30), "Fair");  // Thursdays, three days
  UseWeekday(fair, 4, 0);
  fair.DaysInEvent = 3;
  fair.EventType = 'B';
  fair.RemindDate = int16_t(Day(2005, 3, 9));
  TEventRecord daily = RecurringEvent(Day(2005, 3, 5), Day(2005, 4, 30), "Mail");
  for (int w = 1; w <= 7; ++w) UseWeekday(daily, w, 0);
  daily.EventType = 'A';
  std::vector<TEventRecord> records = {weekly, fair, daily};
  for (int d : {8, 10, 15, 17, 22})
    records.push_back(OneTime(Day(2005, 3, d), Day(2005, 3, d), 'A', "Visit " + std::to_string(d)));
  MakeSchedule(records);
  const int32_t from = Day(2005, 3, 1), to = Day(2005, 3, 31);
  for (int type : {0, 1})
    for (int clock24 : {0, 1}) {
      HuntParams.ReportType = uint8_t(type);
      PersonalConfig.Clock24 = uint8_t(clock24);
      std::vector<std::string> whole, dayByDay;
      for (const TListed& l : Run(from, to)) whole.push_back(l.line);
      for (int32_t day = from; day <= to; ++day)
        for (const TListed& l : Run(day, day)) dayByDay.push_back(l.line);
      EXPECT_GT(whole.size(), 40u);
      EXPECT_EQ(whole, dayByDay) << "type " << type << " clock " << clock24;
    }
}

TEST_F(ListingTest, OccurrencesReachingIntoTheNextMonthOrYearAreListedOnEachOfTheirDays) {
  TEventRecord course = RecurringEvent(Day(2005, 12, 1), Day(2006, 1, 31), "Course");  // Tuesdays, six days each
  UseWeekday(course, 2, 0);
  course.DaysInEvent = 6;
  course.EventType = 'F';
  MakeSchedule({course});
  Firsts want{{1, 1}};  // 1 January: the occurrence of Tuesday 27 December
  for (int tuesday : {3, 10, 17, 24})
    for (int d = tuesday; d < tuesday + 6; ++d) want.emplace_back(d, 1);
  for (int d : {31, 1, 2, 3, 4, 5}) want.emplace_back(d, 1);  // 31 January into February
  EXPECT_EQ(FirstLines(Day(2006, 1, 1), Day(2006, 2, 6)), want);
  // A period reaching back over the turn of the year, day by day the same.
  Firsts days;
  for (int32_t d = Day(2005, 12, 26); d <= Day(2006, 1, 4); ++d)
    for (const auto& f : FirstLines(d, d)) days.push_back(f);
  EXPECT_EQ(FirstLines(Day(2005, 12, 26), Day(2006, 1, 4)), days);
  EXPECT_EQ(days, (Firsts{{27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {1, 1}, {3, 1}, {4, 1}}));
}

TEST_F(ListingTest, APeriodListsWhatItsDaysListOneByOne) {
  // A generated schedule: one-day and multi-day items, spans past 255 days,
  // reminders, and weekly recurring events lasting one to four days.
  const int first = Day(2004, 1, 1);
  ASSERT_TRUE(WriteLargeSchedule(Sched(), 3000, first, 2 * 365, 5, State.Today, [](int32_t n, TEventRecord& rec) {
    if (rec.Recurring) rec.DaysInEvent = uint8_t(1 + n % 4);
  }));
  ASSERT_TRUE(BuildRecurTable().ok());
  HuntParams.IncludeType[14] = 1;  // reminder lines too
  const int32_t from = Day(2004, 11, 20), to = Day(2005, 3, 10);
  std::vector<std::string> days;
  for (int32_t d = from; d <= to; ++d)
    for (const TListed& l : Run(d, d)) days.push_back(l.line);
  std::vector<std::string> period;
  for (const TListed& l : Run(from, to)) period.push_back(l.line);
  EXPECT_GT(period.size(), 2000u);
  EXPECT_EQ(period, days);
}

TEST_F(ListingTest, ARecordCutOffTheFileDuringARunIsReportedOnceAndLeftOut) {
  MakeSchedule({OneTime(Day(2005, 3, 7), Day(2005, 3, 7), 'A', "Kept"),
                OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'A', "Also kept"),
                OneTime(Day(2005, 3, 8), Day(2005, 3, 10), 'A', "Cut off")});
  // Another station shortens the file after the run has read the index.
  ListingSteps.DrawListHeader = [this] { std::filesystem::resize_file(Sched(), 3 * 1024); };
  shown_.clear();
  EXPECT_EQ(FirstLines(Day(2005, 3, 7), Day(2005, 3, 11)), (Firsts{{7, 1}, {9, 2}}));
  int reports = 0;
  for (const std::string& text : shown_)
    if (text.find("LI2") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
}

// The run asks the window before each day and between the passes over the
// finished list; the window's "no" stops it: no further day is read, and the
// list is left empty rather than holding a part of the period.
TEST_F(ListingTest, AStoppedRunListsNothingAndReadsNoFurtherDay) {
  MakeSchedule({OneTime(Day(2005, 3, 7), Day(2005, 3, 7), 'A', "Monday item"),
                OneTime(Day(2005, 3, 8), Day(2005, 3, 8), 'A', "Tuesday item"),
                OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'A', "Wednesday item")});
  for (int stopAt : {1, 2, 4, 5}) {
    SCOPED_TRACE(stopAt);
    int asked = 0;
    ListingSteps.KeepAnswering = [&] { return ++asked < stopAt; };
    EXPECT_TRUE(Run(Day(2005, 3, 7), Day(2005, 3, 9)).empty());
    EXPECT_TRUE(Listing.RunStopped);
    EXPECT_EQ(asked, stopAt);  // not asked again once stopped
    EXPECT_FALSE(State.BatchRunActive);
  }
  // Asked before each of the three days and before each of the four passes
  // after them; a run that goes on lists the whole period.
  int asked = 0;
  ListingSteps.KeepAnswering = [&] { return ++asked > 0; };
  EXPECT_EQ(FirstLines(Day(2005, 3, 7), Day(2005, 3, 9)), (Firsts{{7, 1}, {8, 2}, {9, 3}}));
  EXPECT_FALSE(Listing.RunStopped);
  EXPECT_EQ(asked, 3 + 4);
}

TEST_F(ListingTest, PrioritiesSortFirstAndTaggedDescriptionLinesAreLeftOut) {
  const int32_t d = Day(2005, 3, 8);
  TEventRecord b = OneTime(d, d, 'A', "Second to do");
  b.Priority = 'B';
  TEventRecord a = OneTime(d, d, 'A', "First to do");
  a.Priority = 'A';
  TEventRecord plain = OneTime(d, d, 'B', "Plain entry");
  plain.Description[1] = "<MK";  // a line tagged for one user
  plain.Description[2] = "Third line";
  MakeSchedule({b, plain, a});
  PersonalConfig.Clock24 = 1;
  std::vector<std::string> order;
  for (const TListed& l : Run(d, d)) order.push_back(l.line.substr(26, 2) + l.letters + std::to_string(l.rec));
  EXPECT_EQ(order, (std::vector<std::string>{"1AA13", "1BA11", "2 A12", "2 C22"}));
}

TEST_F(ListingTest, ByEmployeePassesGoOnPastEmptySlotsToSlotFifty) {
  MainConfig.EmployeeInitials = {};
  MainConfig.EmployeeInitials[1] = "MK";
  MainConfig.EmployeeInitials[4] = "AB";
  MainConfig.EmployeeInitials[49] = "ZZ";
  std::vector<int> passes;
  for (int p = NextEmployeePass(1, MainConfig.EmployeeInitials); p != 0;
       p = NextEmployeePass(p + 1, MainConfig.EmployeeInitials)) passes.push_back(p);
  EXPECT_EQ(passes, (std::vector<int>{2, 5, 50}));
}

// Each occurrence of a recurring entry after its first is made from the lines
// the run kept for that entry: with a thousand and more entries, weekly on
// five weekdays, every line on every day is still its own entry's.
TEST_F(ListingTest, EachOccurrenceOfManyRecurringEntriesShowsItsOwnEntry) {
  constexpr int kEntries = 1100;
  std::vector<TEventRecord> schedule;
  char subject[16];
  for (int i = 0; i < kEntries; ++i) {
    std::snprintf(subject, sizeof subject, "Weekly %04d", i);
    schedule.push_back(Weekly(Day(2005, 2, 1), Day(2005, 6, 30), 1 + i % 5, subject));
  }
  MakeSchedule(schedule);
  std::map<int, int32_t> recordOf;  // the entry's number in its subject, and its record
  std::map<int, int> days;          // the entry, and the days it is listed on
  for (const TListed& l : Run(Day(2005, 3, 7), Day(2005, 3, 20))) {
    if (l.letters != "A1") continue;
    const size_t at = l.line.find("Weekly ");
    ASSERT_NE(at, std::string::npos) << l.line;
    const int entry = std::atoi(l.line.substr(at + 7, 4).c_str());
    EXPECT_EQ(recordOf.emplace(entry, l.rec).first->second, l.rec) << l.line;
    EXPECT_EQ((l.day - 7) % 7, entry % 5) << l.line;  // on its weekday (7 March 2005 a Monday)
    ++days[entry];
  }
  ASSERT_EQ(int(recordOf.size()), kEntries);
  std::set<int32_t> records;
  for (const auto& [entry, rec] : recordOf) records.insert(rec);
  EXPECT_EQ(int(records.size()), kEntries);  // no two entries share a record
  for (const auto& [entry, n] : days) EXPECT_EQ(n, 2) << entry;  // two weeks: twice each
}

}  // namespace
}  // namespace calvenor::test
