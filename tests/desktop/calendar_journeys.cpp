// The calendar screens on a real desktop: the month view, the day list and
// the memo pane, with the event editor they open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class CalendarJourneys : public DesktopGroup {};

// The events of the office's schedule that are not deleted, read with the
// program's own reader.
std::vector<TEventRecord> ScheduleEvents(TDesktop& d) {
  const std::string path = (d.DataDir() / "SCHED.DAF").string();
  int32_t count = 0;  // record 0 included
  if (!CalRecordCount(path, count).ok()) return {};
  std::vector<TEventRecord> events;
  for (int32_t n = 1; n < count; ++n) {
    TEventRecord rec;
    if (ReadRecordAt(path, n, "TEST", rec) && rec.Deleted == 0 && HasEndMarker(rec)) events.push_back(rec);
  }
  return events;
}

// The schedule's events whose first description line is `subject`.
std::vector<TEventRecord> EventsNamed(TDesktop& d, const std::string& subject) {
  std::vector<TEventRecord> found;
  for (const TEventRecord& e : ScheduleEvents(d))
    if (e.Description[0].str() == subject) found.push_back(e);
  return found;
}

// A place inside a day cell of the second week of the month view, in the
// main window's picture (the month grid fills the left half of it, below the
// weekday names).
TAt SecondWeekCell(TDesktop& d) {
  const TUiControl image = d.Control("TMonthScreen", "MonthScreenImage");
  return {image.Rect.W * 225 / 1000, image.Rect.H * 336 / 1000};
}

// Shift+Insert pastes an event on the selected day: after a click on a day
// cell nothing may hold the keyboard that cannot take it.
TEST_F(CalendarJourneys, ShiftInsertAfterAClickOnADayCellKeepsTheProgramRunning) {
  TDesktop& d = Office();
  d.ClickIn("TMonthScreen", "MonthScreenImage", SecondWeekCell(d));
  d.Key("shift+Insert");
  d.Key("Escape");
  EXPECT_TRUE(d.ProgramRunning());
}

// Insert opens the event editor on the selected day. The begin time typed
// sets the end box to it; Tab into the end box selects that preset, so the
// end time typed replaces it, and letters meant for the description are not
// taken there. A click into the description takes the keyboard there, and
// Save writes exactly what was typed.
TEST_F(CalendarJourneys, AnEventMadeWithInsertHoldsTheTypedTimesAndDescription) {
  TDesktop& d = Office();
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "BeginTime");
  d.WaitForFocus(editor, "BeginTime");
  d.Type("9:30a");
  d.Key("Tab");
  d.WaitForFocus(editor, "EndTime");
  EXPECT_EQ(d.Text(editor, "EndTime"), "9:30 AM");
  d.Type("10:15a");
  d.Type("Dr");
  EXPECT_EQ(d.Text(editor, "EndTime"), "10:15a");
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type("Dentist, Dr. Smith");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  const std::vector<TEventRecord> made = EventsNamed(d, "Dentist, Dr. Smith");
  ASSERT_EQ(made.size(), 1u) << "events in the schedule: " << ScheduleEvents(d).size();
  EXPECT_EQ(made[0].BeginTime, 930);
  EXPECT_EQ(made[0].EndTime, 1015);
  EXPECT_EQ(made[0].Description[1].str(), "");
}

}  // namespace
}  // namespace calvenor::test
