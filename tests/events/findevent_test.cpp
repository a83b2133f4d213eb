/*
 * Checks the lookup of the schedule event under a clicked time, the one-line summary of an event,
 * and the stepping of the day's time slots. The lookup tests write a small schedule, call
 * FindEventAtTime and compare the record number it returns; 0 means nothing was found, and records
 * are numbered from 1 in the order of the WriteSchedule list. The lookup also leaves its result in
 * globals such as WriterState.SelectedRecNum and EventPicked, which the fixture resets before a
 * test starts. The last two tests work on plain values and need no schedule.
 */
#include "events/findevent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/writer.h"
#include "platform/stdcontrols.h"
#include "tests/events/scheduletest.h"

namespace calvenor {
namespace {

using test::Day;
using test::OneTime;
using test::Weekly;
using test::WithTimes;

class FindEventTest : public test::ScheduleTest {
 protected:
  // The base set-up runs first, so the three globals get known values on top of whatever it
  // leaves. The lookup writes EventPicked and SelectedRecNum and one test sets FindFromDblClick;
  // without the reset a value could carry over into the next test of the same process.
  void SetUp() override {
    test::ScheduleTest::SetUp();
    EventPicked = 0;
    FindFromDblClick = false;
    WriterState.SelectedRecNum = 0;
  }
};

// ---------------------------------------------------------------------------
// One-time events

TEST_F(FindEventTest, AClickOnATimeFindsTheEventThere) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Morning"), 1000, 1100)});
  struct Case {
    int from, to;
    int32_t want;
  };
  // Times are hour times 100 plus minutes. An event's begin belongs to it and its end does not:
  // 1000 finds the 1000-1100 event, 1100 does not. The window 945-959 stops one minute short of
  // the begin, while 945-1000 touches it and finds the event.
  const Case cases[] = {
      {1030, 1044, 1},  // inside
      {1000, 1014, 1},  // at its begin
      {1100, 1114, 0},  // at its end: over
      {945, 959, 0},    // before it
      {945, 1000, 1},   // the window's end reaches its begin
  };
  for (const Case& c : cases) {
    // A number no record can have, so a lookup that returns the event but forgets to store it in
    // SelectedRecNum is noticed.
    WriterState.SelectedRecNum = -7;
    EXPECT_EQ(FindEventAtTime(today, c.from, c.to, false, "JS").RecNum, c.want) << c.from << "-" << c.to;
    if (c.want != 0) {
      EXPECT_EQ(WriterState.SelectedRecNum, c.want);
    }
  }
  // Outside log mode the lookup leaves the screen paths on the schedule and its index. The log
  // mode test further down checks the other choice.
  EXPECT_EQ(Paths.ScreenEventPath.str(), Paths.SchedPath.str());
  EXPECT_EQ(Paths.ScreenIndexPath.str(), Paths.SchedIndexPath.str());
}

TEST_F(FindEventTest, AnEventEndingAtTheClickIsFoundOnlyByTheWindowsEnd) {
  const int today = State.Today;
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Short"), 1000, 1030)});
  // The first test fails (it ends at `from`); the second decides with `to`.
  EXPECT_EQ(FindEventAtTime(today, 1030, 1030, false, "JS").RecNum, 1);
  // With `to` at 1044 the event's end of 1030 lies before the window's end, so the second test
  // fails as well and nothing is found.
  EXPECT_EQ(FindEventAtTime(today, 1030, 1044, false, "JS").RecNum, 0);
}

TEST_F(FindEventTest, ThePersonDoneAndUntimedEventsAndOtherDaysDecide) {
  const int today = State.Today;
  TEventRecord done = WithTimes(OneTime(today, today, 'A', "Done"), 900, 1000);
  done.Deleted = 1;
  // Record numbers follow this order: 1 is done, 2 is MK's, 3 has no times, 4 is the three-day
  // type 'C' event and 5 is CD's three-day event.
  WriteSchedule({done,
                 WithTimes(OneTime(today, today, 'A', "MK's", {"MK"}), 900, 1000),
                 WithTimes(OneTime(today, today, 'A', "No time"), 0, 0),
                 WithTimes(OneTime(today - 1, today + 1, 'C', "Three days, type 3"), 1700, 1800),
                 WithTimes(OneTime(today - 1, today + 1, 'A', "Three days", {"CD"}), 1500, 1600)});
  // Records 1 and 2 both cover 930, but the first has Deleted set and the second belongs to MK, so
  // JS gets nothing.
  EXPECT_EQ(FindEventAtTime(today, 930, 944, false, "JS").RecNum, 0);
  EXPECT_EQ(FindEventAtTime(today, 930, 944, false, "MK").RecNum, 2);
  // The middle day of a long event is covered all day; type 3 keeps its
  // times on every day.
  EXPECT_EQ(FindEventAtTime(today, 600, 614, false, "CD").RecNum, 5);
  // Three rules meet here: record 5 covers the whole day but is CD's, record 4 keeps its 1700-1800
  // even on the middle day, and record 3 has no times to match.
  EXPECT_EQ(FindEventAtTime(today, 600, 614, false, "JS").RecNum, 0);
  EXPECT_EQ(FindEventAtTime(today, 1730, 1744, false, "JS").RecNum, 4);
  EXPECT_EQ(FindEventAtTime(today, 1730, 1744, false, "AB").RecNum, 0);
}

TEST_F(FindEventTest, APrivateEventOfOthersIsPassedOverWithANotice) {
  const int today = State.Today;
  // Both events lie at the same time and are MK's; only the first is private. The lookup shows its
  // notice for record 1 and then goes on searching, which is why record 2 is still found.
  TEventRecord secret = WithTimes(OneTime(today, today, 'A', "Secret", {"MK"}), 1000, 1100);
  secret.IsPrivate = 1;
  secret.Owner = "MK";
  WriteSchedule({secret, WithTimes(OneTime(today, today, 'A', "Open", {"MK"}), 1000, 1100)});
  EXPECT_EQ(FindEventAtTime(today, 1030, 1044, false, "MK").RecNum, 2);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], GetText(1915) + GetText(1916));

  FindFromDblClick = true;
  // shown_ still holds the notice of the first lookup, so back() reads the one this call adds. A
  // lookup started by a double click uses a different pair of texts.
  EXPECT_EQ(FindEventAtTime(today, 1030, 1044, false, "MK").RecNum, 2);
  EXPECT_EQ(shown_.back(), GetText(1876) + GetText(1877));

  // Its own person finds it without a notice.
  State.CurrentUserInitials = "MK";
  shown_.clear();
  EXPECT_EQ(FindEventAtTime(today, 1030, 1044, false, "MK").RecNum, 1);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(FindEventTest, InLogModeTheMonthsLogIsSearchedAndRecurringEventsAreNot) {
  const int today = State.Today;
  // The series falls on today at 1000-1100 and would match 1030 if it were looked at. The question
  // is switched on as well, so an empty shown_ proves that the series was not even considered.
  WriteSchedule({WithTimes(Weekly(today - 7, today + 70, 4, "Weekly"), 1000, 1100)});
  State.LogMode = true;
  SetLogFileNames(today);
  EXPECT_EQ(FindEventAtTime(today, 1030, 1044, true, "JS").RecNum, 0);
  EXPECT_EQ(Paths.ScreenEventPath.str(), Paths.LogPath.str());
  EXPECT_TRUE(shown_.empty());
}

// ---------------------------------------------------------------------------
// Recurring events

TEST_F(FindEventTest, AnOccurrenceAsksWhetherTheSeriesOrTheDayIsMeant) {
  const int today = State.Today;  // Thursday
  // The one-time event takes record 1 and pushes the series to record 2. The expected 2 is
  // therefore a record number in the file and cannot be mistaken for a position among the
  // recurring events.
  WriteSchedule({WithTimes(OneTime(today, today, 'A', "Elsewhere"), 800, 900),
                 WithTimes(Weekly(today - 7, today + 70, 4, "Weekly"), 1000, 1100)});
  struct Case {
    int answer;
    int32_t want;
    bool series;
    uint8_t picked;
  };
  const Case cases[] = {
      {1, 2, false, 0},  // this day's occurrence
      {2, 2, true, 0},   // the series
      {3, 0, false, 1},  // cancel
      {0, 0, false, 1},  // Esc
  };
  for (const Case& c : cases) {
    // EventPicked has to be cleared for each case: the last two both expect 1, so the Esc case
    // would otherwise pass on what the cancel case left behind.
    EventPicked = 0;
    shown_.clear();
    answers_ = {c.answer};
    const TTimePick pick = FindEventAtTime(today, 1030, 1044, true, "JS");
    EXPECT_EQ(pick.RecNum, c.want) << c.answer;
    EXPECT_EQ(WriterState.SelectedRecNum, c.want);
    EXPECT_EQ(pick.WholeSeries, c.series) << c.answer;
    EXPECT_EQ(EventPicked, c.picked) << c.answer;
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], GetText(365) + GetText(366) + "\r\r" + GetText(367));
    EXPECT_EQ(buttons_.back(), GetText(1971) + "|" + GetText(1972) + "|" + GetText(344));
  }

  // Without the question the occurrence is taken.
  shown_.clear();
  EXPECT_EQ(FindEventAtTime(today, 1030, 1044, false, "JS").RecNum, 2);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(FindEventTest, RecurringLookUpsFollowTheirSpansPeopleAndExceptions) {
  const int today = State.Today;  // Thursday
  TEventRecord excepted = WithTimes(Weekly(today - 7, today + 70, 4, "Not today"), 1500, 1600);
  // The exception goes into slot 3 and not the first one, so the lookup has to search further into
  // the list to see that today is taken out.
  excepted.ExceptionDates[3] = int16_t(today);
  // The series starts on Wednesdays and lasts two days, so on Thursday it is in its second day.
  // The lookup must also consider occurrences that began before the clicked day.
  TEventRecord twoDays = WithTimes(Weekly(today - 7, today + 70, 3, "From Wednesday"), 1700, 1800);
  twoDays.DaysInEvent = 2;
  WriteSchedule({WithTimes(Weekly(today - 7, today + 70, 4, "Quick"), 1000, 1010),
                 WithTimes(Weekly(today - 7, today + 70, 4, "MK weekly", {"MK"}), 1200, 1300), excepted, twoDays});
  EXPECT_EQ(FindEventAtTime(today, 1005, 1019, false, "JS").RecNum, 1);  // a short event holds `from`
  EXPECT_EQ(FindEventAtTime(today, 1230, 1244, false, "JS").RecNum, 0);
  EXPECT_EQ(FindEventAtTime(today, 1230, 1244, false, "MK").RecNum, 2);
  EXPECT_EQ(FindEventAtTime(today, 1530, 1544, false, "JS").RecNum, 0);
  EXPECT_EQ(FindEventAtTime(today, 1730, 1744, false, "JS").RecNum, 4);  // begun yesterday
}

TEST_F(FindEventTest, InASecondDataDirectoryAnOccurrenceCannotBePicked) {
  const int today = State.Today;
  WriteSchedule({WithTimes(Weekly(today - 7, today + 70, 4, "Weekly"), 1000, 1100)});
  // With RemoteDir filled, the question is replaced by a single notice. The result is the same as
  // for a cancelled question: record 0, with EventPicked set to 1.
  Paths.RemoteDir = "/srv/office";
  EXPECT_EQ(FindEventAtTime(today, 1030, 1044, true, "JS").RecNum, 0);
  EXPECT_EQ(EventPicked, 1);
  EXPECT_EQ(WriterState.SelectedRecNum, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], GetText(1648));
}

// ---------------------------------------------------------------------------
// The summary line

TEST_F(FindEventTest, TheSummaryCaptionNamesTheTypeAndItsMarks) {
  // The marks share one pair of brackets, the recurring mark first, and the comma appears only
  // when both are set.
  TEventRecord ev = OneTime(State.Today, State.Today, 'B', "x");
  EXPECT_EQ(EventSummaryCaption(ev), "Birthday");
  ev.Recurring = 1;
  EXPECT_EQ(EventSummaryCaption(ev), "Birthday (" + GetText(2036) + ")");
  ev.DragForward = 1;
  EXPECT_EQ(EventSummaryCaption(ev), "Birthday (" + GetText(2036) + ", " + GetText(2037) + ")");
  ev.Recurring = 0;
  EXPECT_EQ(EventSummaryCaption(ev), "Birthday (" + GetText(2037) + ")");

  // The log knows other types and shows no marks.
  State.LogMode = true;
  ev.EventType = 'J';
  EXPECT_EQ(EventSummaryCaption(ev), "Journal");
  ev.EventType = 'B';
  // Type 'B' has a name in the schedule but none in the log, so the caption is empty even though
  // DragForward is still set.
  EXPECT_EQ(EventSummaryCaption(ev), "");
}

TEST_F(FindEventTest, SummaryLines) {
  const int today = State.Today;
  struct Case {
    const char* name;
    TEventRecord rec;
    const char* want;  // nullptr: no line
  };
  TEventRecord withProject = WithTimes(OneTime(today, today, 'A', "x", {"AB", "CD"}), 1000, 1100);
  withProject.ProjectNum = "P1";
  TEventRecord alarmed = withProject;
  alarmed.AlarmTime = 945;
  TEventRecord projectOnly = OneTime(today, today, 'A', "x", {});
  projectOnly.ProjectNum = "P7";
  // The event is three days ahead and only its reminder falls on today. The line then names the
  // event's own date and leaves out its times.
  TEventRecord reminder = WithTimes(OneTime(today + 3, today + 3, 'A', "x", {"JS"}), 900, 1000);
  reminder.RemindDate = int16_t(today);
  // Begin and end are equal, so the time is printed once. The last argument is the alarm, which
  // appears after "to".
  TEventRecord zero = WithTimes(OneTime(today, today, 'A', "x", {}), 900, 900, 845);
  // Seven people make the line so long that the alarm at 845 is left off, while the event's times
  // still appear.
  TEventRecord longPeople = WithTimes(OneTime(today, today, 'A', "x", {"JS", "MK", "AB", "CD", "EF", "GH", "IJ"}),
                                      900, 1000, 845);
  const Case cases[] = {
      {"people, project and times", withProject, "AB,CD  (P1)  (10:00A-11:00A)"},
      {"with the alarm", alarmed, "AB,CD  (P1)  (10:00A-11:00A)to(9:45A)"},
      {"a project alone", projectOnly, "Project: P7"},
      {"the reminder day", reminder, "JS   Reminder for 13 Mar 05  "},
      {"a zero-length event", zero, "(9:00A)to(8:45A)"},
      {"too long for the times", longPeople, "JS,MK,AB,CD,EF,GH,IJ   (9:00A-10:00A)"},
      {"nothing to say", OneTime(today, today, 'A', "x", {}), nullptr},
  };
  for (const Case& c : cases) {
    std::string line;
    const bool any = EventSummaryLine(c.rec, today, line);
    EXPECT_EQ(any, c.want != nullptr) << c.name;
    if (c.want != nullptr) {
      EXPECT_EQ(line, c.want) << c.name;
    }
  }

  // A single person is left out while the views show only that employee.
  State.ViewEmployeeIndex = 1;
  std::string line;
  EXPECT_TRUE(EventSummaryLine(WithTimes(OneTime(today, today, 'A', "x", {"JS"}), 1000, 1100), today, line));
  EXPECT_EQ(line, "(10:00A-11:00A)");
}

TEST_F(FindEventTest, AddEventSummaryFillsTheMemoAndTheBox) {
  platform::TMemo memo(nullptr);
  platform::TGroupBox box(nullptr);
  // The result counts the memo lines added: the summary itself and a line holding one blank.
  EXPECT_EQ(AddEventSummary(WithTimes(OneTime(State.Today, State.Today, 'A', "x", {"AB", "CD"}), 1000, 1100), State.Today, &memo, &box),
            2);
  EXPECT_EQ(box.GetText(), "Appointment");
  ASSERT_EQ(memo.Lines()->Count(), 2);
  EXPECT_EQ(memo.Lines()->Strings(0), "AB,CD   (10:00A-11:00A)");
  EXPECT_EQ(memo.Lines()->Strings(1), " ");

  // An event with nothing to say adds no lines and leaves the earlier two in the memo, but the box
  // still takes the caption of its type.
  EXPECT_EQ(AddEventSummary(OneTime(State.Today, State.Today, 'C', "x", {}), State.Today, &memo, &box), 0);
  EXPECT_EQ(box.GetText(), "Call");
  EXPECT_EQ(memo.Lines()->Count(), 2);
}

// ---------------------------------------------------------------------------
// The day partition

TEST(NextTimeSlot, StepsByThePartition) {
  // There is no fixture here to restore the global, so the test puts it back itself. The loop uses
  // EXPECT and not ASSERT, so a failed case still reaches the last line.
  const uint8_t saved = PersonalConfig.PartitionMinutes;
  const struct {
    // Minutes carry over into hours: 1050 plus 90 is 140 minutes past ten, hence 1220. Nothing
    // wraps at midnight, so 2330 plus 60 gives 2430, and a partition of 0 leaves the time
    // unchanged.
    int t, minutes, want;
  } cases[] = {{1050, 30, 1120}, {1050, 60, 1150}, {1050, 90, 1220}, {1000, 15, 1015},
               {1045, 15, 1100}, {2330, 60, 2430}, {0, 0, 0}};
  for (const auto& c : cases) {
    PersonalConfig.PartitionMinutes = uint8_t(c.minutes);
    EXPECT_EQ(NextTimeSlot(c.t), c.want) << c.t << " + " << c.minutes;
  }
  PersonalConfig.PartitionMinutes = saved;
}

// The time rules alone, over event values: no files, no globals.
TEST(EventAtTime, OneTimeAndRecurringSpans) {
  // An arbitrary day number. The rules compare it only with the dates in the record, so no
  // calendar is involved.
  const int day = 1000;
  const struct {
    int beginDate, endDate, begin, end;
    char type;
    int from, to;
    bool oneTime, recurring;
  } cases[] = {
      {day, day, 1000, 1030, 'A', 1015, 1015, true, true},      // inside
      {day, day, 1000, 1030, 'A', 1030, 1030, true, true},      // ends at the click: `to` decides
      {day, day, 1000, 1030, 'A', 1030, 1044, false, false},    // ends before `to`
      {day, day, 1000, 1030, 'A', 930, 944, false, false},      // starts after the window
      {day, day, 1000, 1010, 'A', 1005, 1019, true, true},      // a short span holds `from`
      {day, day, 1000, 1030, 'A', 1005, 1040, true, false},     // a longer one must hold `to`
      {day - 1, day, 1000, 1030, 'A', 800, 814, true, false},   // runs from the start of a later day
      {day - 1, day, 1000, 1030, 'C', 800, 814, false, false},  // but not a type-3 event
      {day, day + 1, 1000, 1030, 'A', 2300, 2314, true, false}, // runs to the end of an earlier day
  };
  for (const auto& c : cases) {
    const TEventRecord rec = WithTimes(OneTime(c.beginDate, c.endDate, c.type, "E"), c.begin, c.end);
    // The last argument names the type that keeps its times on every day. With 'C' the event begun
    // the day before does not cover 800, while the same event of type 'A' does.
    EXPECT_EQ(OneTimeEventAt(rec, day, c.from, c.to, 'C'), c.oneTime)
        << c.beginDate << ".." << c.endDate << " " << c.begin << "-" << c.end << " at " << c.from << "-" << c.to;
    // The recurring rule gets no day and looks at the times alone. That is why the three events
    // spanning two days fail here, whatever their dates say.
    EXPECT_EQ(RecurringEventAt(rec, c.from, c.to), c.recurring) << c.begin << "-" << c.end << " at " << c.from;
  }
}

}  // namespace
}  // namespace calvenor
