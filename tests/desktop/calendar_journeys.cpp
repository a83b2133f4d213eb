// The calendar screens on a real desktop: the month view, the day list and
// the memo pane, with the event editor they open.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/texts.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class CalendarJourneys : public DesktopGroup {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT")); }
};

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

// Whether a control of the window named `window` shows `text` in its text.
bool ShowsText(const TUiSnapshot& s, const std::string& window, const std::string& text) {
  const TUiWindow* w = s.FindWindow(window);
  if (w == nullptr) return false;
  for (const TUiControl& c : s.Controls)
    if (c.Window == w->Id && c.Text.find(text) != std::string::npos) return true;
  return false;
}

// Whether the list or grid `control` of the window shows a line or cell
// holding `text`.
bool ShowsCell(const TUiSnapshot& s, const std::string& window, const std::string& control, const std::string& text) {
  const TUiWindow* w = s.FindWindow(window);
  const TUiControl* c = w != nullptr ? s.FindControl(*w, control) : nullptr;
  if (c == nullptr) return false;
  for (const TUiCell& cell : s.Cells)
    if (cell.Control == c->Id && cell.Text.find(text) != std::string::npos) return true;
  return false;
}

// Insert on the selected day, `subject` typed into the editor's description
// after a click there, and saved.
void SaveNewItem(TDesktop& d, const std::string& subject) {
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type(subject);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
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
  // A letter meant for the description is refused there and says why; a
  // second one only beeps.
  d.Type("D");
  (void)d.WaitForWindow("TCalvenorDialog");
  EXPECT_TRUE(ShowsText(d.Snapshot(), "TCalvenorDialog", "not a time of day"));
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  d.WaitForFocus(editor, "EndTime");
  d.Type("r");
  EXPECT_EQ(d.Snapshot().FindWindow("TCalvenorDialog"), nullptr);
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

// Times typed after a click into each time box, then a click into the
// description: the description takes the keyboard, whatever the end box's
// exit did with what was typed there, and the item keeps both times.
TEST_F(CalendarJourneys, AClickIntoTheDescriptionAfterTheTimesTakesTheKeyboard) {
  TDesktop& d = Office();
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "BeginTime");
  d.WaitForFocus(editor, "BeginTime");
  d.Type("2:00p");
  // The end box is set to the begin time as the click enters it; what is
  // typed replaces that.
  d.Click(editor, "EndTime");
  d.WaitForFocus(editor, "EndTime");
  d.Type("3:30p");
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type("Budget review");
  EXPECT_EQ(d.Text(editor, "EndTime"), "3:30 PM");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  const std::vector<TEventRecord> made = EventsNamed(d, "Budget review");
  ASSERT_EQ(made.size(), 1u) << "events in the schedule: " << ScheduleEvents(d).size();
  EXPECT_EQ(made[0].BeginTime, 1400);
  EXPECT_EQ(made[0].EndTime, 1530);
}

// The weekday column of today in the editor's weekday grid (Monday first).
int TodaysWeekdayColumn() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_wday + 6) % 7;
}

// Whether a line of the main window's day list holds `text`.
bool DayListShows(const TUiSnapshot& s, const std::string& text) {
  const TUiWindow* main = s.FindWindow("TMonthScreen");
  const TUiControl* list = main != nullptr ? s.FindControl(*main, "DailyListBox") : nullptr;
  if (list == nullptr) return false;
  for (const TUiCell& c : s.Cells)
    if (c.Control == list->Id && c.Text.find(text) != std::string::npos) return true;
  return false;
}

// A weekly item made in the editor's weekday grid: with Recurring checked, a
// click on today's weekday cell and "0" typed there (that weekday of every
// week), the item is saved with its rule, and the day list of the same
// weekday two weeks on shows it. Home first: an earlier journey of the group
// may have left another day selected, and the item is made on today.
TEST_F(CalendarJourneys, AWeeklyRuleTypedIntoTheWeekdayGridIsSavedAndShowsEveryWeek) {
  TDesktop& d = Office();
  d.Key("Home");
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type("Team meeting");
  d.Click(editor, "RecurCheckBox");
  d.WaitUntil("the weekday grid shows", [&](const TUiSnapshot&) { return d.Control(editor, "RecurGrid2").Visible; });
  const int column = TodaysWeekdayColumn();
  d.ClickCell(editor, "RecurGrid2", column, 1);
  d.WaitForFocus(editor, "RecurGrid2");
  d.Type("0");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  const std::vector<TEventRecord> made = EventsNamed(d, "Team meeting");
  ASSERT_EQ(made.size(), 1u) << "events in the schedule: " << ScheduleEvents(d).size();
  EXPECT_EQ(made[0].Recurring, 1);
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(made[0].WeekdayUsed[size_t(k)], k == column ? 1 : 0) << "weekday slot " << k + 1;
    EXPECT_EQ(made[0].WeekdayCode[size_t(k)], k == column ? 0 : 9) << "weekday slot " << k + 1;
  }
  // Down moves the selected day a week on, twice.
  d.Key("Down Down");
  d.WaitUntil("the day list two weeks on shows the item",
              [&](const TUiSnapshot& s) { return DayListShows(s, "Team meeting"); });
  d.Key("Home");
}

// Whether an open menu lists `item`.
bool MenuOpenWith(const TUiSnapshot& s, const std::string& item) {
  const TUiWindow* popup = s.WindowById(s.Popup);
  return popup != nullptr && s.FindItem(*popup, item) != nullptr;
}

// Alt with a menu's underlined letter opens that menu, and types nothing
// and runs no command of the main window; Esc closes the menu again.
TEST_F(CalendarJourneys, AltAndAMenusUnderlinedLetterOpensThatMenu) {
  TDesktop& d = Office();
  const struct {
    const char* keys;
    const char* item;  // an item of that menu
  } menus[] = {{"alt+f", "Exit"},           {"alt+e", "Configuration..."}, {"alt+s", "Find..."},
               {"alt+v", "Other month view"}, {"alt+o", "Text database"}, {"alt+t", "Dialling settings"},
               {"alt+h", "Read Me"}};
  for (const auto& m : menus) {
    d.Key(m.keys);
    d.WaitUntil(std::string("the menu of ") + m.keys, [&](const TUiSnapshot& s) { return MenuOpenWith(s, m.item); });
    d.Key("Escape");
    d.Key("Escape");
    d.WaitUntil("the menu closed", [](const TUiSnapshot& s) { return s.Popup == -1; });
    const TUiSnapshot s = d.Snapshot();
    EXPECT_EQ(s.Windows.size(), 1u) << m.keys << " opened a window:\n" << s.Describe();
  }
}

// The selected day's item by the keyboard alone: Enter on the main window
// opens the day's list, Down selects the item and Enter opens it in the
// editor; a changed description is saved; Delete in the list marks it
// deleted.
TEST_F(CalendarJourneys, TheKeyboardOpensChangesAndDeletesTheSelectedDaysItem) {
  TDesktop& d = Office();
  SaveNewItem(d, "Call the printer");
  ASSERT_EQ(EventsNamed(d, "Call the printer").size(), 1u);

  d.Key("Return");
  const TWindow day = d.WaitForWindow("TDayScreen");
  d.WaitForActive(day);
  d.Key("Down");
  d.Key("Return");
  TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Key("ctrl+End");
  d.Type(" about toner");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  EXPECT_EQ(EventsNamed(d, "Call the printer about toner").size(), 1u);

  // Back in the day's list (it opens again after an edit, and reads the
  // day's items again): the item goes.
  d.WaitForActive(day);
  d.WaitUntil("the day list shows the changed item",
              [](const TUiSnapshot& s) { return ShowsCell(s, "TDayScreen", "EditList", "about toner"); });
  (void)d.Shot("day-screen-after-edit");
  d.Key("Down");
  d.Key("Delete");
  d.WaitUntil("the item is deleted", [&](const TUiSnapshot&) {
    return EventsNamed(d, "Call the printer about toner").empty();
  });
  d.Key("Escape");
  d.WaitForWindowGone("TDayScreen");
}

// A description line typed longer than the box is wide wraps on the screen;
// saved, it is kept whole over as many description lines as it takes.
TEST_F(CalendarJourneys, ALongDescriptionLineIsSavedWhole) {
  TDesktop& d = Office();
  const std::string subject = "Call with the supplier";
  const std::string line =
      "Ask about the delivery dates for the new desks and chairs, and whether the November invoice was paid";
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type(subject);
  d.Key("Return");
  d.Type(line);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  const std::vector<TEventRecord> made = EventsNamed(d, subject);
  ASSERT_EQ(made.size(), 1u) << "events in the schedule: " << ScheduleEvents(d).size();
  std::string stored;
  for (size_t i = 1; i < made[0].Description.size(); ++i) stored += made[0].Description[i].str();
  EXPECT_EQ(stored, line);
}

// The sun times: with "Sunrise and sunset" checked and the office's
// latitude and longitude typed in the configuration, the day list shows the
// day's sunrise and sunset.
TEST_F(CalendarJourneys, TheLocationTypedInTheConfigurationGivesTheDaysSunTimes) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Configuration...");
  const TWindow config = d.WaitForWindow("Configuration");
  d.WaitForActive(config);
  d.Click(config, "RiseSetCheckBox");
  d.WaitForFocus(config, "latitude");
  d.Type("N405000");
  d.Key("Tab");
  d.WaitForFocus(config, "Longitude");
  d.Type("W0740000");
  d.Click(config, "Save");
  d.WaitUntil("the configuration saved", [](const TUiSnapshot& s) {
    return s.FindWindow("Configuration") == nullptr || s.FindWindow("Time zone") != nullptr;
  }, 20000);
  if (d.Snapshot().FindWindow("Time zone") != nullptr) {
    // Asked again while the zone chosen has no daylight-saving rule.
    d.WaitForActive("Time zone");
    d.Key("Return");
    d.WaitForWindowGone("Time zone", 20000);
  }
  d.WaitForWindowGone("Configuration", 20000);
  d.WaitUntil("the day list shows the sun times",
              [](const TUiSnapshot& s) { return DayListShows(s, "Sunrise") && DayListShows(s, "Sunset"); });
}

// Double-clicks the line of the list `control` that shows `text` near the
// line's right end, where its description stands and where the event's
// detail box comes up after the first click.
void DoubleClickLineAtTheRight(TDesktop& d, const TWindow& window, const std::string& control,
                               const std::string& text) {
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow(window.Key);
  const TUiControl* list = w != nullptr ? s.FindControl(*w, control) : nullptr;
  if (list == nullptr) d.Fail("no list " + control);
  const TUiCell* line = nullptr;
  for (const TUiCell& c : s.Cells)
    if (c.Control == list->Id && c.Text.find(text) != std::string::npos) line = &c;
  if (line == nullptr) d.Fail("no line showing " + text);
  d.DoubleClickIn(window, control, {list->Rect.W - 120, line->Rect.CenterY() - list->Rect.Y});
}

// A double-click on an item's description opens the item, in the list of
// Edit > Change an old item and in the quick locate's listing alike: the
// first click brings the detail box up over the description, and the second
// lands on that box.
TEST_F(CalendarJourneys, ADoubleClickOnAnItemsDescriptionInAListOpensTheItem) {
  TDesktop& d = Office();
  SaveNewItem(d, "Measure the kitchen");
  ASSERT_EQ(EventsNamed(d, "Measure the kitchen").size(), 1u);

  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Change an old item");
  const TWindow day = d.WaitForWindow("TDayScreen");
  d.WaitForActive(day);
  d.WaitUntil("the day list shows the item",
              [](const TUiSnapshot& s) { return ShowsCell(s, "TDayScreen", "EditList", "Measure the kitchen"); });
  DoubleClickLineAtTheRight(d, day, "EditList", "Measure the kitchen");
  TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  EXPECT_EQ(d.Text(editor, "Description"), "Measure the kitchen");
  d.Click(editor, "CancelBtn");
  d.WaitForWindowGone("TSchedEdit");
  if (d.Snapshot().FindWindow("TDayScreen") != nullptr) {
    d.WaitForActive(day);
    d.Key("Escape");
    d.WaitForWindowGone("TDayScreen");
  }

  d.WaitForActive("TMonthScreen");
  d.Click("TMonthScreen", "QuickLocate");
  d.WaitForFocus("TMonthScreen", "QuickLocate");
  d.Type("kitchen");
  d.Key("Return");
  const TWindow listing = d.WaitForWindow("TListScreen");
  d.WaitForActive(listing);
  d.WaitUntil("the listing shows the item",
              [](const TUiSnapshot& s) { return ShowsCell(s, "TListScreen", "RptList", "Measure the kitchen"); });
  DoubleClickLineAtTheRight(d, listing, "RptList", "Measure the kitchen");
  editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  EXPECT_EQ(d.Text(editor, "Description"), "Measure the kitchen");
  d.Click(editor, "CancelBtn");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitForActive(listing);
  d.Key("Escape");
  d.WaitForWindowGone("TListScreen");
}

// A quick locate is over once its listing is closed: the box is left empty
// (and the search is over, so that a card's log lists its totals again).
TEST_F(CalendarJourneys, AQuickLocateLeavesItsBoxEmpty) {
  TDesktop& d = Office();
  d.Click("TMonthScreen", "QuickLocate");
  d.WaitForFocus("TMonthScreen", "QuickLocate");
  d.Type("zebra");
  d.Key("Return");
  const TWindow listing = d.WaitForWindow("TListScreen");
  d.WaitForActive(listing);
  d.Key("Escape");
  d.WaitForWindowGone("TListScreen");
  d.WaitForActive("TMonthScreen");
  d.WaitUntil("the quick locate box emptied",
              [&](const TUiSnapshot&) { return d.Text("TMonthScreen", "QuickLocate").empty(); });
}

// An item made with a double-click on a day and closed with the window's
// close box is given up only when the user agrees: No keeps the editor open
// with the typed description, which Save then keeps; Yes leaves it unsaved.
TEST_F(CalendarJourneys, TheEditorsCloseBoxAsksBeforeATypedItemIsLost) {
  TDesktop& d = Office();
  auto asks = [](const TUiSnapshot& s) {
    const TUiWindow* box = s.FindWindow("TCalvenorDialog");
    if (box == nullptr) return false;
    for (const TUiControl& c : s.Controls)
      if (c.Window == box->Id && c.Text.rfind(GetText(28), 0) == 0) return true;
    return false;
  };
  for (const char* answer : {"No", "Yes"}) {
    SCOPED_TRACE(answer);
    const std::string subject = std::string("Lunch with Sam, answered ") + answer;
    // Near the top of a second-week day cell, above its hours (where a
    // double-click makes an item whatever the day holds).
    const TUiControl image = d.Control("TMonthScreen", "MonthScreenImage");
    d.DoubleClickIn("TMonthScreen", "MonthScreenImage", {image.Rect.W * 225 / 1000, image.Rect.H * 300 / 1000});
    const TWindow editor = d.WaitForWindow("TSchedEdit");
    d.WaitForActive(editor);
    EXPECT_EQ(d.Text(editor, "Description"), "");
    d.Click(editor, "Description");
    d.WaitForFocus(editor, "Description");
    d.Type(subject);
    d.CloseWindow(editor);
    d.WaitUntil("the editor asks before the item is given up", asks);
    d.Click("TCalvenorDialog", GetText(answer[0] == 'N' ? 408 : 407));
    d.WaitForWindowGone("TCalvenorDialog");
    if (answer[0] == 'N') {
      d.WaitForActive(editor);
      EXPECT_EQ(d.Text(editor, "Description"), subject);
      d.Click(editor, "OKbtn");
    }
    d.WaitForWindowGone("TSchedEdit");
    d.WaitForActive("TMonthScreen");
    EXPECT_EQ(EventsNamed(d, subject).size(), answer[0] == 'N' ? 1u : 0u);
  }
}

}  // namespace
}  // namespace calvenor::test
