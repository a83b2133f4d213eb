/*
 * Tests how project plans and templates are loaded, saved and turned into schedule events, how a
 * step's clashes are found and how a single step is redated. A plan lives in three forms: text
 * rows as edited, fixed-size records in a .DAP file, and event records in the schedule. The tests
 * build one form, run a load or a save, and compare the others, often byte for byte. The loaded
 * date and step columns of a row tie it to the event it wrote earlier, so a test that replaces
 * events must start from loaded rows. Records, Paths, PersonalConfig and ChosenTemplate are shared
 * state that the tests set or read directly.
 */
#include "events/plans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <cstdio>
#include <functional>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/switches.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/template.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/timers.h"
#include "tests/support/daynumbers.h"
#include "tests/support/testui.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/filebytes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::OfficeTest;
using test::ReadFile;

using test::Day;
// The same helper makes the input of a save and the text expected after a load, so those
// comparisons do not spell out a date style.
std::string DateText(int day) { return FormatDate(day, false, false); }

// A step as the plan window leaves it after checking: type "D" (deadline),
// unit "D", one day.
TPlanRow Step(int n, const std::string& description, const std::string& employee, int day,
              const std::string& begin = "", const std::string& end = "") {
  // Columns not set below stay empty, among them the loaded date and step. A row from here
  // therefore has no earlier event to replace, unlike one that comes from LoadPlanFile.
  TPlanRow row;
  row[kPlanColStep] = std::to_string(n);
  row[kPlanColDescription] = description;
  row[kPlanColEmployee] = employee;
  row[kPlanColType] = "D";
  row[kPlanColUnit] = "D";
  row[kPlanColDays] = "1";
  // Day 0 stands for an undated step: both date cells stay empty, and saving such a step writes no
  // event.
  if (day > 0) {
    row[kPlanColDate] = DateText(day);
    row[kPlanColEndDate] = DateText(day);
  }
  row[kPlanColBeginTime] = begin;
  row[kPlanColEndTime] = end;
  return row;
}

// The record form of a step, for tests that write the file without going through rows. Fields not
// set here keep the record's defaults, such as the -32000 that marks an empty count. A date of 0
// means no date.
TPlanLine Line(const std::string& step, const std::string& description, int16_t date) {
  TPlanLine line;
  line.StepNo = step;
  line.Description = description;
  line.EventType = 'D';
  line.OffsetUnit = 'D';
  line.StepDate = date;
  line.EndDate = date;
  return line;
}

// Gives each test a plan folder and a group TM made of AB, CD and EF, which a step assigned to TM
// expands to. The helpers read the schedule files directly, so results are checked against what
// was stored and not against what the save reports.
class PlanTest : public OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    ASSERT_TRUE(platform::MakeDirectory(Paths.PlanDir.view()).ok());
    MainConfig.GroupCodes[0] = "TM";
    MainConfig.GroupMembers[0][0] = "AB";
    MainConfig.GroupMembers[0][1] = "CD";
    MainConfig.GroupMembers[0][2] = "EF";
    // This is a global, so a choice left by another test would carry over; the template test
    // expects it to be still empty after a load.
    ChosenTemplate.clear();
  }

  std::string Sched() const { return Paths.SchedPath.str(); }
  // Joins the path by hand instead of calling PlanFilePath, which gives the tests an independent
  // value to compare with. It neither checks the name nor changes its case, so callers pass it in
  // capitals.
  std::string PlanPath(const std::string& name) const { return (fs::path(Paths.PlanDir.str()) / (name + ".DAP")).string(); }

  // AppendCalRecord takes the event from the shared Records.EventRec, so the record is copied
  // there first and whatever the buffer held is lost. Returns the number of the new record.
  int32_t Append(const TEventRecord& rec) {
    Records.EventRec = rec;
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecord(Sched(), "TAP", n).ok());
    return n;
  }
  // The index keeps many events in one block. This finds the block that covers record n; the
  // caller picks the entry inside it with CalIndexSlot(n).
  TCalIndexRecord IndexBlock(int32_t n) {
    CalSetReader reader;
    TCalIndexRecord block;
    EXPECT_TRUE(reader.Open(Sched(), "TIX").ok());
    EXPECT_TRUE(reader.ReadIndexBlock(CalIndexBlock(n), block).ok());
    return block;
  }
  std::vector<std::string> DataDirNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) names.push_back(e.path().string());
    // A directory iterator gives no fixed order, so two listings can be compared only after
    // sorting.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The plan's events in the schedule: record number and record.
  std::vector<std::pair<int32_t, TEventRecord>> PlanEvents(bool withDeleted = false) const {
    std::vector<std::pair<int32_t, TEventRecord>> out;
    // The test is a plan name that is not empty, whichever plan it is. Events of another card's
    // plan are therefore counted too, which the callers allow for in their expected sizes.
    for (auto& [n, rec] : test::ReadAllRecords(Sched()))
      if (!rec.PlanName.empty() && (withDeleted || rec.Deleted == 0)) out.emplace_back(n, rec);
    return out;
  }
};

// ---------------------------------------------------------------------------
// The line and the file

TEST(PlanLineTest, FieldsSitAtTheirOffsets) {
  EXPECT_EQ(CheckLayout<TPlanLine>(), "");
  // Text fields take a length byte plus their room: StepNo runs from 0 to 3 and holds 3
  // characters, Description from 12 to 52 and holds 40. Moving a field would make existing plan
  // files unreadable, so every offset is pinned.
  const std::vector<std::pair<size_t, std::string>> want = {
      {0, "StepNo"},       {4, "AfterStep"},   {8, "Employee"},    {12, "Description"}, {53, "Description2"},
      {94, "OffsetCount"}, {96, "Days"},       {98, "RemindLead"}, {100, "StepDate"},   {102, "EndDate"},
      {104, "RemindDate"}, {106, "BeginTime"}, {108, "EndTime"},   {110, "AlarmTime"},  {112, "OffsetUnit"},
      {113, "EventType"}};
  const auto table = FieldTable<TPlanLine>();
  // Has to stop the test on a difference, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(table.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(table[i].offset, want[i].first);
    EXPECT_EQ(table[i].name, want[i].second);
  }

  TPlanLine line;
  line.StepNo = "12";
  line.Description = "Hand in";
  line.OffsetCount = -3;
  line.StepDate = 7740;
  line.EventType = 'D';
  // Numbers are stored as 16 bits, low byte first. -3 is 0xFFFD and gives FD FF, -32000 is 0x8300
  // and gives 00 83, and 7740 is 0x1E3C and gives 3C 1E. A text begins with its length, so StepNo
  // "12" starts with 2 and "Hand in" with 7.
  const auto bytes = EncodeRecord(line);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], '1');
  EXPECT_EQ(bytes[12], 7);
  EXPECT_EQ(bytes[13], 'H');
  EXPECT_EQ(bytes[94], 0xFD);  // -3
  EXPECT_EQ(bytes[95], 0xFF);
  EXPECT_EQ(bytes[98], 0x00);  // -32000: no reminder lead
  EXPECT_EQ(bytes[99], 0x83);
  EXPECT_EQ(bytes[100], 7740 & 0xFF);
  EXPECT_EQ(bytes[101], 7740 >> 8);
  // OffsetUnit was not set above: its default is a blank, not a zero byte.
  EXPECT_EQ(bytes[112], ' ');
  EXPECT_EQ(bytes[113], 'D');
}

// A plan saved, loaded into rows and saved again is the same file, byte for
// byte, in every date and time style.
TEST_F(PlanTest, RowsRoundTripByteForByte) {
  // The four lines are picked for values that are easily lost on the way through text: a step with
  // all its dates and times, texts that fill their 40 characters, a step with blanks and zeros,
  // and times at the edges of the clock. Times are hours times 100 plus minutes, so 930 is 9:30
  // and 1 is one minute past midnight.
  std::vector<TPlanLine> lines;
  TPlanLine a = Line("1", "Kick-off meeting with the client", int16_t(Day(2005, 3, 14)));
  a.Employee = "TM";
  a.EventType = 'M';
  a.Days = 3;
  a.EndDate = int16_t(Day(2005, 3, 16));
  a.RemindLead = 2;
  a.RemindDate = int16_t(Day(2005, 3, 12));
  a.BeginTime = 930;
  a.EndTime = 1415;
  a.AlarmTime = 915;
  a.Description2 = "bring the {contract} draft";
  lines.push_back(a);
  TPlanLine b = Line("2", std::string(40, 'x'), int16_t(Day(2005, 4, 1)));
  b.AfterStep = "1";
  b.OffsetCount = -12;
  b.OffsetUnit = 'W';
  b.Employee = "CD";
  // 2400 must come back as 2400 and not as 0, in the twelve-hour style as well.
  b.BeginTime = 2400;
  b.EndTime = 2400;
  b.Description2 = std::string(40, 'y');
  lines.push_back(b);
  TPlanLine c = Line("3", "No date yet", 0);
  // Blank unit, blank type and zero days have to survive as they are. Zero days differs from an
  // empty length, which a load turns into one day.
  c.OffsetUnit = ' ';
  c.EventType = ' ';
  c.Days = 0;
  lines.push_back(c);
  TPlanLine d = Line("4", "Last of the year", int16_t(Day(2070, 12, 31)));
  d.BeginTime = 1;
  d.EndTime = 1259;
  d.AlarmTime = 100;
  lines.push_back(d);

  struct Style {
    uint8_t dots, euro;
  };
  // Rows hold dates and times as text in the current style, so each style is a separate chance to
  // lose a value. The file is written anew in each pass, which keeps a failure in one style from
  // spreading to the next.
  for (const Style style : {Style{0, 0}, Style{0, 1}, Style{1, 0}, Style{1, 1}}) {
    SCOPED_TRACE("dots " + std::to_string(style.dots) + " euro " + std::to_string(style.euro));
    PersonalConfig.DateStyleDots = style.dots;
    PersonalConfig.EuroTimes = style.euro;
    const std::string path = PlanPath("ACME1");
    ASSERT_TRUE(WritePlanLines(path, lines).ok());
    const std::string before = ReadFile(path);
    // The file is just its records one after the other, with no header, so its size gives the
    // number of steps.
    ASSERT_EQ(before.size(), 4 * TPlanLine::kSize);

    TPlanLoad load = LoadPlanFile(true, "ACME1", nullptr);
    ASSERT_TRUE(load.FromFile);
    ASSERT_EQ(load.Rows.size(), 4u);
    EXPECT_EQ(load.Rows[0][kPlanColCount], "");      // -32000 shows empty
    EXPECT_EQ(load.Rows[0][kPlanColRemindLead], "2");
    EXPECT_EQ(load.Rows[1][kPlanColCount], "-12");
    EXPECT_EQ(load.Rows[2][kPlanColDate], "         ");  // no date: nine blanks
    EXPECT_EQ(load.Rows[2][kPlanColLoadedDate], "");     // and nothing to find again
    EXPECT_EQ(load.Rows[3][kPlanColLoadedDate], load.Rows[3][kPlanColDate]);
    EXPECT_EQ(load.Rows[3][kPlanColLoadedStep], "4");

    const TPlanSaveResult saved = SavePlanFile(load.Rows, true, "ACME1");
    EXPECT_EQ(saved.Status, PlanSaveStatus::kSaved) << saved.Message;
    EXPECT_EQ(ReadFile(path), before);
  }
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
}

TEST_F(PlanTest, LoadingNumbersStepsByTheirRows) {
  // The stored numbers 7 and 9 come back as 1 and 2, because the position in the file decides. The
  // loaded step column gets the new number as well, not the stored one.
  TPlanLine a = Line("7", "first", 0), b = Line("9", "second", 0);
  b.Days = TPlanLine::kEmpty;  // an empty length reads as one day
  ASSERT_TRUE(WritePlanLines(TemplateFilePath("STD"), {a, b}).ok());
  const TPlanLoad load = LoadPlanFile(false, "STD", nullptr);
  ASSERT_EQ(load.Rows.size(), 2u);
  EXPECT_EQ(load.Rows[0][kPlanColStep], "1");
  EXPECT_EQ(load.Rows[1][kPlanColStep], "2");
  EXPECT_EQ(load.Rows[1][kPlanColLoadedStep], "2");
  EXPECT_EQ(load.Rows[1][kPlanColDays], "1");
  // A template gets no date of today.
  EXPECT_EQ(TrimStr(load.Rows[0][kPlanColDate]), "");

  // Saved again, the steps carry their new numbers.
  TPlanRows rows = load.Rows;
  // A save writes back into the rows it is given, hence the copy of the constant load result.
  ASSERT_EQ(SavePlanFile(rows, false, "STD").Status, PlanSaveStatus::kSaved);
  std::vector<TPlanLine> back;
  ASSERT_TRUE(ReadPlanLines(TemplateFilePath("STD"), back).ok());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].StepNo, "1");
  EXPECT_EQ(back[1].StepNo, "2");
  EXPECT_EQ(back[1].Days, 1);
}

TEST_F(PlanTest, SaveMakesEndAndReminderDatesFitTheStepDate) {
  // The employee is typed in small letters on purpose: the stored code is AB.
  TPlanRows rows = {Step(1, "Review", "ab", Day(2005, 3, 10))};
  rows[0][kPlanColEndDate] = DateText(Day(2005, 3, 8));      // before the step: becomes the step's date
  rows[0][kPlanColRemindDate] = DateText(Day(2005, 3, 12));  // after the step: becomes the step's date
  // Empty number cells are not errors, but they do not all become the same value: count and
  // reminder lead are stored as the empty marker, the length as 1.
  rows[0][kPlanColCount] = "";
  rows[0][kPlanColRemindLead] = "";
  rows[0][kPlanColDays] = "";
  ASSERT_EQ(SavePlanFile(rows, true, "ACME1").Status, PlanSaveStatus::kSaved);
  std::vector<TPlanLine> lines;
  ASSERT_TRUE(ReadPlanLines(PlanPath("ACME1"), lines).ok());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Employee, "AB");
  EXPECT_EQ(lines[0].EndDate, Day(2005, 3, 10));
  EXPECT_EQ(lines[0].RemindDate, Day(2005, 3, 10));
  EXPECT_EQ(lines[0].OffsetCount, TPlanLine::kEmpty);
  EXPECT_EQ(lines[0].RemindLead, TPlanLine::kEmpty);
  EXPECT_EQ(lines[0].Days, 1);
  EXPECT_EQ(rows[0][kPlanColEndDate], DateText(Day(2005, 3, 10)));  // the row shows what was stored
}

// ---------------------------------------------------------------------------
// Refusals: nothing is written, the cell and the step are named

TEST_F(PlanTest, ABadRowRefusesTheWholeSave) {
  // One cell to spoil: row and col count from 0, while the message names the step from 1, so row 3
  // is expected as "step 4". The field shown is the part of the dialog text that must identify the
  // cell or its step.
  struct Case {
    std::string name;
    int row, col;
    std::string text;  // put into the cell ("" = emptied)
    std::string shown;
  };
  // Each case uses a row of its own, so a result that always named the same row would be noticed.
  // The blank description is refused because steps follow it; at the end of the list it would
  // simply end the plan. 99999 is a proper number but exceeds the 32767 a 16-bit field can hold.
  const std::vector<Case> cases = {
      {"blank description before later steps", 3, kPlanColDescription, "", "step 4"},
      {"date that is no date", 1, kPlanColDate, "31 Fob 05", "\"31 Fob 05\""},
      {"end date", 5, kPlanColEndDate, "12/45/05", "step 6"},
      {"reminder date", 7, kPlanColRemindDate, "soon", "step 8"},
      {"count", 2, kPlanColCount, "3x", "\"3x\""},
      {"days past 16 bits", 4, kPlanColDays, "99999", "step 5"},
      {"reminder lead", 6, kPlanColRemindLead, "--", "step 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPlanRows rows;
    for (int i = 0; i < 8; ++i) rows.push_back(Step(i + 1, "Step " + std::to_string(i + 1), "AB", Day(2005, 3, 11 + i)));
    // Every pass saves a good plan first and then takes its snapshots, so events left by earlier
    // passes are part of both sides of the comparison.
    ASSERT_EQ(SavePlan(rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
    const std::string before = ReadFile(PlanPath("ACME1"));
    const auto eventsBefore = test::ReadAllRecords(Sched());
    dialogs.clear();

    TPlanRows changed = rows;
    changed[size_t(c.row)][size_t(c.col)] = c.text;
    // Moves the spoiled row to 1 April as well, so a save that got part of the way would leave a
    // visible change in the file or the events. The date case keeps its bad text, since a good
    // date would remove the error under test.
    changed[size_t(c.row)][kPlanColDate] = c.col == kPlanColDate ? c.text : DateText(Day(2005, 4, 1));
    const TPlanSaveResult r = SavePlan(changed, true, "ACME1", "ACME");
    EXPECT_EQ(r.Status, PlanSaveStatus::kRefused);
    EXPECT_EQ(r.Row, c.row);
    EXPECT_EQ(r.Col, c.col);
    // One refusal gives one dialog, which holds both the bad cell or step and the general text
    // 560.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find(c.shown), std::string::npos) << dialogs[0];
    EXPECT_NE(dialogs[0].find(GetText(560)), std::string::npos) << dialogs[0];
    EXPECT_EQ(ReadFile(PlanPath("ACME1")), before);
    const auto eventsAfter = test::ReadAllRecords(Sched());
    ASSERT_EQ(eventsAfter.size(), eventsBefore.size());
    for (size_t i = 0; i < eventsAfter.size(); ++i)
      EXPECT_EQ(EncodeRecord(eventsAfter[i].second), EncodeRecord(eventsBefore[i].second));
    // A refusal also has to give back any lock it took, or the next save would find it held.
    EXPECT_TRUE(LockFiles().empty());
  }
  std::vector<std::string> names;
  ASSERT_TRUE(platform::ListFiles(Paths.PlanDir.view(), "*", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"ACME1.DAP"});  // no temporary file left
}

TEST_F(PlanTest, RowsAfterTheLastStepAreNotSteps) {
  TPlanRows rows = {Step(1, "one", "AB", Day(2005, 3, 14)), Step(2, "two", "AB", Day(2005, 3, 15))};
  TPlanRow junk = Step(3, "", "AB", 0);  // defaults of a row entered and left without a description
  junk[kPlanColDate] = "not a date";
  rows.push_back(junk);
  rows.push_back(TPlanRow{});
  // The plan ends at its last row with a description, so rows 3 and 4 do not count and the text
  // "not a date" is not read. The same gap with a described row after it would refuse the save.
  EXPECT_EQ(PlanStepCount(rows), 2);
  EXPECT_EQ(SavePlan(rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  std::vector<TPlanLine> lines;
  ASSERT_TRUE(ReadPlanLines(PlanPath("ACME1"), lines).ok());
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(PlanEvents().size(), 2u);
  EXPECT_TRUE(dialogs.empty());
}

// ---------------------------------------------------------------------------
// Events written from the steps

TEST_F(PlanTest, DatedStepsBecomeEventsOfTheProject) {
  // Small letters in the employee, the type and the project are all stored as capitals. The text
  // from "{" on is a note for the plan: it is cut from the event, and the blank before it stays,
  // which gives "File the " with its trailing blank.
  TPlanRows rows = {Step(1, "File the {brief}", "ab", Day(2005, 3, 10), "9:00 AM", "")};
  rows[0][kPlanColDays] = "3";
  rows[0][kPlanColRemindLead] = "2";
  rows[0][kPlanColEndDate] = DateText(Day(2005, 3, 12));
  rows[0][kPlanColRemindDate] = DateText(Day(2005, 3, 8));
  rows[0][kPlanColAlarmTime] = "8:45 AM";
  rows[0][kPlanColDescription2] = "{internal note}";
  // The end time lies before the begin time and the alarm after it. Both are pulled to 10:00, so
  // the event is stored with 1000 for each.
  TPlanRow meeting = Step(2, "{Team} meeting", "TM", Day(2005, 3, 15), "10:00 AM", "9:00 AM");
  meeting[kPlanColType] = "m";
  meeting[kPlanColDescription2] = "Room 4 {big}";
  meeting[kPlanColAlarmTime] = "11:00 AM";
  rows.push_back(meeting);
  rows.push_back(Step(3, "Undated step", "CD", 0));
  // A step without an employee still becomes an event; only a missing date keeps a step out of the
  // schedule.
  TPlanRow todo = Step(4, "To do item", "", Day(2005, 3, 20));
  todo[kPlanColType] = "T";
  rows.push_back(todo);

  ASSERT_EQ(SavePlan(rows, true, "ACME1", "acme").Status, PlanSaveStatus::kSaved);
  const auto events = PlanEvents();
  // Four steps give three events, so the positions shift: events[2] comes from step 4, since step
  // 3 has no date.
  ASSERT_EQ(events.size(), 3u);

  const auto& [n1, e1] = events[0];
  EXPECT_EQ(e1.ProjectNum, "ACME");
  EXPECT_EQ(e1.PlanName, "ACME1");
  EXPECT_EQ(e1.PlanStep, "1");
  EXPECT_EQ(e1.Description[0], "File the ");
  EXPECT_EQ(e1.Description[1], "");  // a second line that begins with "{" is left out
  EXPECT_EQ(e1.Employees[0], "AB");
  EXPECT_EQ(e1.EventType, 'D');
  EXPECT_EQ(e1.DragForward, 1);  // deadlines are carried forward
  EXPECT_EQ(e1.BeginDate, Day(2005, 3, 10));
  EXPECT_EQ(e1.EndDate, Day(2005, 3, 12));
  EXPECT_EQ(e1.RemindDate, Day(2005, 3, 8));
  EXPECT_EQ(e1.BeginTime, 900);
  EXPECT_EQ(e1.EndTime, 900);  // no end time: the begin time
  EXPECT_EQ(e1.AlarmTime, 845);
  EXPECT_TRUE(HasEndMarker(e1));
  const TCalIndexRecord block = IndexBlock(n1);
  // The index holds day differences, not dates: the span is 12 March minus 10 March, which is 2,
  // and the lead is 10 March minus 8 March, also 2. They come from the dates and not from the Days
  // cell, which says 3.
  EXPECT_EQ(block.StartDays[size_t(CalIndexSlot(n1))], Day(2005, 3, 10));
  EXPECT_EQ(block.Spans[size_t(CalIndexSlot(n1))], 2);
  EXPECT_EQ(block.RemindLeads[size_t(CalIndexSlot(n1))], 2);

  // A group step: one event for every member of the group.
  const TEventRecord& e2 = events[1].second;
  EXPECT_EQ(e2.Description[0], "{Team} meeting");  // a "{" in front is kept
  EXPECT_EQ(e2.Description[1], "Room 4 ");
  EXPECT_EQ(e2.Employees[0], "AB");
  EXPECT_EQ(e2.Employees[1], "CD");
  EXPECT_EQ(e2.Employees[2], "EF");
  EXPECT_EQ(e2.Employees[3], "");
  EXPECT_EQ(e2.EventType, 'M');
  EXPECT_EQ(e2.DragForward, 0);
  EXPECT_EQ(e2.EndTime, 1000);   // never before the begin time
  EXPECT_EQ(e2.AlarmTime, 1000); // never after it
  // Without a reminder date the index stores a lead of 0.
  EXPECT_EQ(IndexBlock(events[1].first).RemindLeads[size_t(CalIndexSlot(events[1].first))], 0);

  EXPECT_EQ(events[2].second.PlanStep, "4");
  EXPECT_EQ(events[2].second.DragForward, 1);  // the first configurable type
  EXPECT_EQ(events[2].second.Employees[0], "");

  // The rows now know the events they wrote; the undated step wrote none.
  EXPECT_EQ(rows[0][kPlanColLoadedDate], DateText(Day(2005, 3, 10)));
  EXPECT_EQ(rows[0][kPlanColLoadedStep], "1");
  EXPECT_EQ(rows[2][kPlanColLoadedDate], "");
  // An empty list means the files of the schedule set still agree with each other after the save.
  EXPECT_EQ(test::CalSetDisagreements(Sched()), std::vector<std::string>{});
}

TEST_F(PlanTest, ASaveReplacesTheEventsTheStepsWroteBefore) {
  // Another card's event on the same day with the same step number stays.
  TEventRecord other;
  ClearEventRecord(other);
  other.BeginDate = other.EndDate = int16_t(Day(2005, 3, 3));
  other.ProjectNum = "BETA";
  other.PlanStep = "2";
  other.PlanName = "BETA1";
  const int32_t otherNum = Append(other);

  TPlanRows rows = {Step(1, "One", "AB", Day(2005, 3, 1)), Step(2, "Two", "AB", Day(2005, 3, 3)),
                    Step(3, "Three", "CD", Day(2005, 3, 4))};
  ASSERT_EQ(SavePlan(rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  const auto first = PlanEvents();
  // BETA's event was appended first, so it is first[0] and the steps 1 to 3 of ACME1 are first[1]
  // to first[3]. The checks below rely on these positions.
  ASSERT_EQ(first.size(), 4u);  // with BETA's
  const int32_t count = Count(Sched());

  // The plan opened again: step 2 moves from 3 March to 10 March, step 3
  // loses its date.
  TPlanLoad load = LoadPlanFile(true, "ACME1", nullptr);
  ASSERT_EQ(load.Rows.size(), 3u);
  // Only the visible date changes. The loaded date still says 3 March, and with the loaded step 2
  // it leads the save to the event it has to replace.
  load.Rows[1][kPlanColDate] = DateText(Day(2005, 3, 10));
  load.Rows[1][kPlanColEndDate] = DateText(Day(2005, 3, 10));
  load.Rows[2][kPlanColDate] = "";
  load.Rows[2][kPlanColEndDate] = "";
  ASSERT_EQ(SavePlan(load.Rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);

  // An unchanged count shows that step 2 was written over its old record instead of being
  // appended. The event of step 3 is only flagged as deleted and keeps its place, so record
  // numbers held elsewhere stay valid.
  EXPECT_EQ(Count(Sched()), count);  // the moved step took its old record
  const TEventRecord moved = Record(Sched(), first[2].first);
  EXPECT_EQ(moved.PlanStep, "2");
  EXPECT_EQ(moved.BeginDate, Day(2005, 3, 10));
  EXPECT_EQ(moved.Deleted, 0);
  EXPECT_EQ(IndexBlock(first[2].first).StartDays[size_t(CalIndexSlot(first[2].first))], Day(2005, 3, 10));
  EXPECT_EQ(Record(Sched(), first[3].first).Deleted, 1);  // step 3 has no event now
  EXPECT_EQ(Record(Sched(), otherNum).Deleted, 0);
  EXPECT_EQ(Record(Sched(), otherNum).BeginDate, Day(2005, 3, 3));

  // Saving again changes nothing: every step finds its own event.
  load = LoadPlanFile(true, "ACME1", nullptr);
  ASSERT_EQ(SavePlan(load.Rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  EXPECT_EQ(Count(Sched()), count);
  // The three are One, Two and BETA's event; step 3 is still in the plan but has no date.
  EXPECT_EQ(PlanEvents().size(), 3u);

  // A line inserted before step 2: the steps after it take new numbers and
  // keep their events.
  load = LoadPlanFile(true, "ACME1", nullptr);
  load.Rows.insert(load.Rows.begin() + 1, Step(2, "Inserted", "AB", Day(2005, 3, 8)));
  // Only the visible numbers are redone. The step "Two" now shows 3 while its loaded step is still
  // 2, so it finds its own event even though the inserted row has taken the number 2.
  for (size_t i = 0; i < load.Rows.size(); ++i) load.Rows[i][kPlanColStep] = std::to_string(i + 1);
  ASSERT_EQ(SavePlan(load.Rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  // The inserted row has empty loaded columns and gets a new record. The count grows by one, so
  // the deleted record of step 3 was not used again.
  EXPECT_EQ(Count(Sched()), count + 1);
  std::map<std::string, std::string> byStep;
  // The undated "Three" is step 4 now and is missing from the map, because it has no event.
  for (const auto& [n, rec] : PlanEvents())
    if (rec.ProjectNum == "ACME") byStep[rec.PlanStep.str()] = rec.Description[0].str();
  EXPECT_EQ(byStep, (std::map<std::string, std::string>{{"1", "One"}, {"2", "Inserted"}, {"3", "Two"}}));
  EXPECT_EQ(test::CalSetDisagreements(Sched()), std::vector<std::string>{});
}

TEST_F(PlanTest, TwoRowsFromOneStepNeverShareAnEvent) {
  TPlanRows rows = {Step(1, "One", "AB", Day(2005, 3, 1))};
  ASSERT_EQ(SavePlan(rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  TPlanLoad load = LoadPlanFile(true, "ACME1", nullptr);
  // Copy Row and Undelete Row bring the hidden columns along.
  TPlanRow copy = load.Rows[0];
  // The copy keeps loaded date 1 March and loaded step 1, the same as its source, so both rows
  // point to one event. The first row may take it; the second has to get a record of its own, or
  // it would overwrite the first.
  copy[kPlanColStep] = "2";
  copy[kPlanColDescription] = "Copy of one";
  load.Rows.push_back(copy);
  ASSERT_EQ(SavePlan(load.Rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  const auto events = PlanEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].second.Description[0], "One");
  EXPECT_EQ(events[1].second.Description[0], "Copy of one");
}

TEST_F(PlanTest, ABusyScheduleSavesNothing) {
  TPlanRows rows = {Step(1, "One", "AB", Day(2005, 3, 1)), Step(2, "Two", "AB", Day(2005, 3, 3))};
  ASSERT_EQ(SavePlan(rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  const std::string before = ReadFile(PlanPath("ACME1"));
  const std::string schedBefore = ReadFile(Sched());

  TPlanLoad load = LoadPlanFile(true, "ACME1", nullptr);
  // The end date is left on 3 March, before the new date; the later save that succeeds moves it up
  // to the step's date.
  load.Rows[1][kPlanColDate] = DateText(Day(2005, 3, 10));
  // Has to come after the first save, which needs the schedule lock itself.
  HoldElsewhere("SCHED");
  waitUi.escAfter = 2;  // the user gives up waiting
  const TPlanSaveResult r = SavePlan(load.Rows, true, "ACME1", "ACME");
  EXPECT_EQ(r.Status, PlanSaveStatus::kSchedBusy);
  // Plan file and schedule must change together or not at all. If the file already said 10 March
  // while the event stayed on 3 March, the next load would take 10 March as the loaded date and no
  // longer find the old event.
  EXPECT_EQ(ReadFile(PlanPath("ACME1")), before);
  EXPECT_EQ(ReadFile(Sched()), schedBefore);
  EXPECT_TRUE(Shown(GetText(564)));
  EXPECT_EQ(load.Rows[1][kPlanColLoadedDate], DateText(Day(2005, 3, 3)));  // still the old event's date

  // Once the schedule is free the same rows save and replace the old event.
  fs::remove(Path("SCHED.LOK"));
  ASSERT_EQ(SavePlan(load.Rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  const auto events = PlanEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].second.BeginDate, Day(2005, 3, 10));
}

TEST_F(PlanTest, TemplatesWriteNoEventsAndTakeNoScheduleLock) {
  TPlanRows rows = {Step(1, "One", "AB", 0), Step(2, "Two", "AB", 0)};
  // With the lock held elsewhere, a template save that asked for it would have to wait, and the
  // pass count below would not be 0.
  HoldElsewhere("SCHED");
  EXPECT_EQ(SavePlan(rows, false, "STD", "").Status, PlanSaveStatus::kSaved);
  EXPECT_TRUE(platform::FileExists(TemplateFilePath("STD")));
  // A schedule without any event already counts 1 here, so 1 means that nothing was appended.
  EXPECT_EQ(Count(Sched()), 1);
  EXPECT_EQ(waitUi.passes, 0);
}

// ---------------------------------------------------------------------------
// Names from data stay in their folders

TEST_F(PlanTest, NamesThatCouldLeaveTheirFolderAreRefused) {
  // The names cover parent folders, both kinds of slash, a dot, a blank and an embedded zero byte.
  // The last one needs its length given: built from the bare literal it would end at the zero and
  // become "A".
  const std::vector<std::string> bad = {"", "..", "../X", "..\\X", "A/B", "X.DAT", "A B", "/ETC", std::string("A\0B", 3)};
  const auto before = DataDirNames();
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsUsablePlanName(name));
    // An empty path is how both functions report a name they do not accept, so a caller has to
    // test for it before opening anything.
    EXPECT_EQ(PlanFilePath(name), "");
    EXPECT_EQ(TemplateFilePath(name), "");
    TPlanRows rows = {Step(1, "One", "AB", Day(2005, 3, 1))};
    dialogs.clear();
    EXPECT_EQ(SavePlan(rows, true, name, "ACME").Status, PlanSaveStatus::kRefused);
    EXPECT_EQ(SavePlan(rows, false, name, "").Status, PlanSaveStatus::kRefused);
    // One dialog for each of the two saves. The count is taken before the load below, which may
    // show its own.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(Shown(GetText(563)));
    // The callback fails the test if it runs: the name has to be turned down before any template
    // is offered, and the window is told to close.
    const TPlanLoad load = LoadPlanFile(true, name, []() -> TTemplateChoice { ADD_FAILURE() << "no template offered"; return {}; });
    EXPECT_TRUE(load.CloseRequest);
    EXPECT_TRUE(load.Rows.empty());
  }
  EXPECT_EQ(DataDirNames(), before);
  EXPECT_EQ(Count(Sched()), 1);
  EXPECT_TRUE(IsUsablePlanName("Acme_1-b"));
  // A usable name is put in capitals for the file, so "acme1" and "ACME1" are the same plan.
  EXPECT_EQ(PlanFilePath("acme1"), (fs::path(Paths.PlanDir.str()) / "ACME1.DAP").string());
}

TEST_F(PlanTest, PlanLocksNeverTakeASystemLock) {
  // The prefix keeps plan locks apart from the locks the program uses for itself: without it,
  // editing a plan called SCHED would hold the schedule's lock. Names are put in capitals, and
  // dots and slashes are dropped, so "../LOG" gives TMPL-LOG.
  EXPECT_EQ(PlanLockName("SCHED", false), "PLAN-SCHED");
  EXPECT_EQ(PlanLockName("123", false), "PLAN-123");
  EXPECT_EQ(PlanLockName("std", true), "TMPL-STD");
  EXPECT_EQ(PlanLockName("../LOG", true), "TMPL-LOG");
  for (const char* id : {"SCHED", "LOG", "PROJ", "BAK", "123", "../x"}) {
    Lock(PlanLockName(id, false), "PLFS !!");
    ASSERT_EQ(LockBusy, 0);
    // Checked while the plan lock is held, to show that the two names are separate locks. Both are
    // released at the end of each pass, or the final check for leftover lock files would fail.
    EXPECT_EQ(LockHeldCount(id), 0) << id;
    TryLock(id, "T");  // the system's lock is still free
    EXPECT_EQ(LockBusy, 0) << id;
    Unlock(id);
    Unlock(PlanLockName(id, false));
  }
  EXPECT_TRUE(LockFiles().empty());
}

// ---------------------------------------------------------------------------
// Loading a project plan that has no file yet

TEST_F(PlanTest, AProjectWithoutAPlanIsOfferedATemplate) {
  TPlanLine a = Line("1", "From the template", 0), b = Line("2", "Second", 0);
  b.AfterStep = "1";
  ASSERT_TRUE(WritePlanLines(TemplateFilePath("STD"), {a, b}).ok());

  // Answers for three rounds of the template list: one without a file, one with a name that is
  // refused, and one that loads. The list is offered again after each failure, and a fourth call
  // would read past the end of these picks.
  std::vector<std::string> picks = {"MISSING", "../STD", "STD"};
  int offered = 0;
  TPlanLoad load = LoadPlanFile(true, "ACME1", [&] { return TTemplateChoice{picks[size_t(offered++)], false}; });
  EXPECT_EQ(offered, 3);
  EXPECT_TRUE(Shown("MISSING" + GetText(562)));
  EXPECT_TRUE(Shown("../STD" + GetText(563)));
  EXPECT_EQ(load.StartTemplate, "STD");
  // The chosen name is reported only in StartTemplate; the load leaves the global alone.
  EXPECT_TRUE(ChosenTemplate.empty());
  EXPECT_FALSE(load.CloseRequest);
  ASSERT_EQ(load.Rows.size(), 2u);
  EXPECT_EQ(load.Rows[0][kPlanColDescription], "From the template");
  EXPECT_EQ(load.Rows[0][kPlanColDate], DateText(State.Today));  // the first step starts today
  EXPECT_EQ(load.Rows[0][kPlanColLoadedDate], "");                // and wrote no event yet

  // The save writes the project's plan; the template stays as it was.
  const std::string templ = ReadFile(TemplateFilePath("STD"));
  ASSERT_EQ(SavePlan(load.Rows, true, "ACME1", "ACME").Status, PlanSaveStatus::kSaved);
  EXPECT_TRUE(platform::FileExists(PlanPath("ACME1")));
  EXPECT_EQ(ReadFile(TemplateFilePath("STD")), templ);
  // Only the first step was given a date, today's, by the load. The second is still undated and
  // writes no event.
  EXPECT_EQ(PlanEvents().size(), 1u);

  // Cancel in the list closes the window; the no-template button gives an
  // empty plan starting today.
  load = LoadPlanFile(true, "BETA1", [] { return TTemplateChoice{}; });
  EXPECT_TRUE(load.CloseRequest);
  EXPECT_TRUE(load.Rows.empty());
  load = LoadPlanFile(true, "BETA1", [] { return TTemplateChoice{"", true}; });
  EXPECT_FALSE(load.CloseRequest);
  EXPECT_FALSE(load.FromFile);
  ASSERT_EQ(load.Rows.size(), 1u);
  EXPECT_EQ(load.Rows[0][kPlanColStep], "1");
  EXPECT_EQ(load.Rows[0][kPlanColDate], DateText(State.Today));
  // The single row has a number and a date but no description, so it does not count as a step yet.
  EXPECT_EQ(PlanStepCount(load.Rows), 0);

  // A missing template loads nothing and offers nothing.
  load = LoadPlanFile(false, "NONE", []() -> TTemplateChoice { ADD_FAILURE() << "no list for a template"; return {}; });
  EXPECT_TRUE(load.Rows.empty());
  EXPECT_FALSE(load.CloseRequest);
}

TEST_F(PlanTest, ShortAndGarbageFilesLoadWithoutHarm) {
  // The fixed seed makes the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string garbage(2 * TPlanLine::kSize + 50, '\0');
  for (char& c : garbage) c = char(random());
  // Byte 0 is the length of StepNo in the first record, and byte 12 of the second record is the
  // length of its Description. The values 200 and 255 claim far more than the 3 and 40 characters
  // these fields hold, and a reader that believed them would run into the fields behind.
  garbage[0] = char(200);  // lengths past the field's room
  garbage[TPlanLine::kSize + 12] = char(255);
  {
    // Each stream is a temporary that is closed at the end of its statement, so the files are
    // complete before they are loaded. Opening the second one is enough to create an empty file.
    std::ofstream(PlanPath("GARBAGE"), std::ios::binary) << garbage;
    std::ofstream(PlanPath("EMPTY"), std::ios::binary);
    std::ofstream(PlanPath("SHORT"), std::ios::binary) << std::string(50, 'x');
  }

  TPlanLoad load = LoadPlanFile(true, "GARBAGE", []() -> TTemplateChoice { ADD_FAILURE() << "the plan exists"; return {}; });
  ASSERT_EQ(load.Rows.size(), 2u);  // the partial third record is no step
  EXPECT_EQ(load.Rows[0][kPlanColStep], "1");
  // The loaded texts are cut to the room of their fields, whatever the length byte says.
  EXPECT_LE(load.Rows[1][kPlanColDescription].size(), 40u);
  EXPECT_LE(load.Rows[0][kPlanColAfterStep].size(), 3u);
  // Saving it either stores its steps or names what cannot be read; either
  // way the schedule and the file stay whole.
  const TPlanSaveResult r = SavePlan(load.Rows, true, "GARBAGE", "ACME");
  if (r.Status == PlanSaveStatus::kSaved) {
    // A stored file again consists of whole records; the 50 stray bytes at the end are gone.
    EXPECT_EQ(ReadFile(PlanPath("GARBAGE")).size() % TPlanLine::kSize, 0u);
  } else {
    EXPECT_EQ(r.Status, PlanSaveStatus::kRefused);
    EXPECT_EQ(ReadFile(PlanPath("GARBAGE")), garbage);
  }
  EXPECT_EQ(test::CalSetDisagreements(Sched()), std::vector<std::string>{});

  for (const char* name : {"EMPTY", "SHORT"}) {
    SCOPED_TRACE(name);
    load = LoadPlanFile(true, name, []() -> TTemplateChoice { ADD_FAILURE() << "the plan exists"; return {}; });
    // A file that exists counts as the project's plan even when it holds no whole record, so no
    // template is offered. The 50 bytes of SHORT are less than one record and give the same single
    // row for today as the empty file.
    EXPECT_TRUE(load.FromFile);
    ASSERT_EQ(load.Rows.size(), 1u);
    EXPECT_EQ(load.Rows[0][kPlanColDate], DateText(State.Today));
  }
}

// ---------------------------------------------------------------------------
// Conflicts

TEST(PlanTimesTest, OverlapIsASharedMinute) {
  struct Case {
    int a, b, m, c;
    bool overlap;
  };
  // The first pair is the step and the second the other event. An end is not part of its range, so
  // 800 to 900 does not meet 900 to 1000. A step whose end equals its begin is treated as one
  // minute long: at 900 it meets 900 to 1000, at 1000 it does not.
  const Case cases[] = {
      {900, 930, 900, 1000, true},     // starts together
      {1000, 1100, 900, 1000, false},  // begins as the other ends
      {800, 900, 900, 1000, false},    // ends as the other begins
      {830, 1030, 900, 1000, true},    // around it
      {930, 945, 900, 1000, true},     // inside it
      {900, 900, 900, 1000, true},     // no end: one minute
      {1000, 1000, 900, 1000, false},  // that minute is after the other
      {930, 930, 1000, 1000, false},   // the other has no length
      {1000, 900, 800, 1200, false},   // the step ends before it begins
      {0, 0, 800, 1200, false},        // no times at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimesOverlap(c.a, c.b, c.m, c.c), c.overlap) << c.a << "-" << c.b << " " << c.m << "-" << c.c;
}

TEST_F(PlanTest, ConflictLinesShowDatesTimesPersonProjectAndSubject) {
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.BeginDate = int16_t(Day(2005, 3, 15));
  rec.EndDate = int16_t(Day(2005, 3, 16));
  rec.Employees[0] = "AB";
  rec.ProjectNum = "ACME";
  rec.Description[0] = "Site visit";
  // The times come from the arguments, not from the record. Each time has five characters, so 900
  // shows as 9:00A while 1030 fills the space with 10:30 and has no letter.
  EXPECT_EQ(FormatConflictLine(rec, 900, 1030), "15Mar05-16Mar05  9:00A-10:30  AB   (ACME) Site visit");
  rec.Recurring = 1;
  rec.ProjectNum.clear();
  rec.Employees[0] = "CDE";
  // A recurring event has no single date to show, so 17 blanks take the place of the 15 characters
  // of the date range and the two blanks after it, and the times still line up. An empty project
  // leaves out its brackets too.
  EXPECT_EQ(FormatConflictLine(rec, 1300, 1400), std::string(17, ' ') + "1:00P-2:00P  CDE  Site visit");
}

TEST_F(PlanTest, StepsClashWithOneTimeAndRecurringEventsOfTheirPerson) {
  const int day = Day(2005, 3, 15);  // a Tuesday
  auto item = [&](const std::string& tag, const std::string& who, int begin, int end) {
    TEventRecord rec = test::OfficeScheduleItem(day, tag, {who});
    rec.BeginTime = int16_t(begin);
    rec.EndTime = int16_t(end);
    return rec;
  };
  // The record number is kept so that a later call can name this event as the one open in the
  // editor.
  const int32_t meeting = Append(item("Meeting", "AB", 900, 1000));
  TEventRecord own = item("Own plan step", "AB", 900, 1000);
  // Events that carry the name of the plan being checked are left out; otherwise a step would
  // clash with the event it wrote itself.
  own.PlanName = "ACME1";
  Append(own);
  Append(item("Someone else", "CD", 900, 1000));
  TEventRecord gone = item("Deleted", "AB", 900, 1000);
  gone.Deleted = 1;
  Append(gone);
  TEventRecord trip = item("Trip", "AB", 800, 1100);  // from the day before: until 11:00 on this day
  trip.BeginDate = int16_t(day - 1);
  Append(trip);
  Append(item("Lunch", "AB", 1200, 1300));
  TEventRecord weekly = test::RecurringEvent(Day(2005, 1, 4), Day(2005, 12, 31), "Weekly");
  test::UseWeekday(weekly, 2, 0);  // every Tuesday
  weekly.BeginTime = 900;
  weekly.EndTime = 1000;
  weekly.Employees[0] = "AB";
  Append(weekly);
  TEventRecord holiday = test::RecurringEvent(Day(2005, 1, 4), Day(2005, 12, 31), "Holiday");
  test::UseWeekday(holiday, 2, 0);
  // It falls on the same Tuesday as the weekly event but is marked as a holiday, and it must not
  // appear among the clashes.
  holiday.Holiday = 1;
  Append(holiday);
  // Comes after the last recurring event has been appended, so that the table the check relies on
  // covers both of them.
  ASSERT_TRUE(BuildRecurTable().ok());
  // The check reads many events, yet the shared buffer may hold a record that its caller is still
  // working on. This copy is compared afterwards to prove that the buffer was left as it was.
  const TEventRecord kept = Records.EventRec;

  std::vector<std::string> lines;
  const TPlanRow step = Step(1, "Review", "ab", day);
  ASSERT_TRUE(CheckPlanConflicts(step, 900, 930, "ACME1", 0, lines));
  // Trip, Weekly and Meeting remain. The plan's own event, the one of CD, the deleted one, Lunch
  // at 12:00 and the holiday are left out. The employee in the step is "ab", so the match does not
  // depend on case.
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  // By their times (the trip runs from 00:01 on its later day), then by
  // their lines, where the recurring event's blank dates come first.
  EXPECT_NE(lines[0].find("Trip"), std::string::npos);
  EXPECT_NE(lines[1].find("Weekly"), std::string::npos);
  EXPECT_EQ(lines[1].substr(0, 17), std::string(17, ' '));
  EXPECT_NE(lines[2].find("Meeting"), std::string::npos);
  EXPECT_EQ(EncodeRecord(Records.EventRec), EncodeRecord(kept));

  // After the meetings only the trip is still on; after lunch nothing.
  EXPECT_FALSE(CheckPlanConflicts(step, 1300, 1330, "ACME1", 0, lines));
  ASSERT_TRUE(CheckPlanConflicts(step, 1000, 1100, "ACME1", 0, lines));
  // Meeting and Weekly end at 10:00, just as the step begins. One line also shows that the list is
  // emptied by each call and does not collect earlier results.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Trip"), std::string::npos);

  // Without a begin time the step clashes with everything of its person that
  // day; the event open in the editor is left out.
  ASSERT_TRUE(CheckPlanConflicts(step, 0, 0, "ACME1", meeting, lines));
  // Trip, Lunch and Weekly are left; Meeting is skipped because its record number was passed in.
  EXPECT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Meeting"), std::string::npos);

  // Another day, or a step without a date, meets nothing.
  EXPECT_FALSE(CheckPlanConflicts(Step(1, "Review", "AB", day + 1), 900, 930, "ACME1", 0, lines));
  EXPECT_FALSE(CheckPlanConflicts(Step(1, "Review", "AB", 0), 900, 930, "ACME1", 0, lines));
  EXPECT_TRUE(lines.empty());
}

// ---------------------------------------------------------------------------
// The carry-forward moves a step

TEST_F(PlanTest, RedatingAStepChangesOnlyItsDate) {
  // Two lines carry the number 2, so the test also settles which one is changed: the first match.
  std::vector<TPlanLine> lines = {Line("1", "One", int16_t(Day(2005, 3, 1))), Line("2", "Two", int16_t(Day(2005, 3, 2))),
                                  Line("2", "Duplicate number", int16_t(Day(2005, 3, 3)))};
  ASSERT_TRUE(WritePlanLines(PlanPath("ACME1"), lines).ok());
  const std::string before = ReadFile(PlanPath("ACME1"));

  TEventRecord rec;
  ClearEventRecord(rec);
  rec.PlanName = "ACME1";
  rec.PlanStep = "2";
  rec.BeginDate = int16_t(State.Today);
  // Passes the shared buffer itself, so the redating has to work on a record that lives in global
  // state.
  Records.EventRec = rec;
  EXPECT_TRUE(RedatePlanStep(Records.EventRec));
  std::string after = ReadFile(PlanPath("ACME1"));
  ASSERT_EQ(after.size(), before.size());
  // Only StepDate is replaced. EndDate keeps its old value here, whereas a save from rows would
  // adjust an end date that lies before the step.
  lines[1].StepDate = int16_t(State.Today);
  std::string want = before;
  const auto changed = EncodeRecord(lines[1]);
  // The expected file differs only in its second record, which starts at one record length.
  // Everything around it has to stay the same byte for byte.
  want.replace(TPlanLine::kSize, TPlanLine::kSize, reinterpret_cast<const char*>(changed.data()), changed.size());
  EXPECT_EQ(after, want);

  // A plan without a file, a refused name and an empty name all give false instead of an error.
  // The same holds below for step 9, which the plan does not have, and none of these calls may
  // touch the file.
  for (const char* name : {"NOPLAN", "../ACME1", ""}) {
    rec.PlanName = name;
    EXPECT_FALSE(RedatePlanStep(rec)) << name;
  }
  rec.PlanName = "ACME1";
  rec.PlanStep = "9";
  EXPECT_FALSE(RedatePlanStep(rec));
  EXPECT_EQ(ReadFile(PlanPath("ACME1")), want);
}

}  // namespace
}  // namespace calvenor
