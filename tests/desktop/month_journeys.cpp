// The main window's month view and day list on a real desktop: the event
// clipboard (Edit › Cut, Copy, Paste and a Shift-click on a day cell), the
// detail box that follows the pointer, where a busy day's list opens, and
// pictures of the calendar screens (build/desktop-shots/) to look at.

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/calfiles.h"
#include "core/dates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class MonthViewJourneys : public DesktopGroup {};

// The records of the office's schedule whose first description line is
// `subject`, tagged for deletion or not, read with the program's own reader.
std::vector<TEventRecord> RecordsNamed(TDesktop& d, const std::string& subject) {
  const std::string path = (d.DataDir() / "SCHED.DAF").string();
  int32_t count = 0;  // record 0 included
  if (!CalRecordCount(path, count).ok()) return {};
  std::vector<TEventRecord> found;
  for (int32_t n = 1; n < count; ++n) {
    TEventRecord rec;
    if (ReadRecordAt(path, n, "TEST", rec) && HasEndMarker(rec) && rec.Description[0].str() == subject)
      found.push_back(rec);
  }
  return found;
}

std::vector<TEventRecord> Live(const std::vector<TEventRecord>& records) {
  std::vector<TEventRecord> out;
  for (const TEventRecord& r : records)
    if (r.Deleted == 0) out.push_back(r);
  return out;
}

// A new item on the selected day through the event editor: a begin time and
// a description, saved.
void MakeItem(TDesktop& d, const std::string& begin, const std::string& subject) {
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "BeginTime");
  d.WaitForFocus(editor, "BeginTime");
  d.Type(begin);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type(subject);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitUntil("the day list shows " + subject,
              [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
}

// Picks the day list's line that shows `subject` with a click.
void PickLine(TDesktop& d, const std::string& subject) {
  const int row = DayListRow(d.Snapshot(), subject);
  if (row < 0) d.Fail("the day list does not show " + subject);
  d.ClickCell("TMonthScreen", "DailyListBox", 0, row);
}

// Edit › Cut takes the picked item off its day (tagged for deletion), the
// arrow keys move to another day and Edit › Paste writes a copy there with
// the same times; Edit › Copy leaves the item where it is; a Shift-click on
// a day cell pastes the clipboard on that day.
TEST_F(MonthViewJourneys, EventsAreCutCopiedAndPastedOnOtherDays) {
  TDesktop& d = Office();
  const std::string subject = "Budget review";
  MakeItem(d, "2:30p", subject);
  std::vector<TEventRecord> made = RecordsNamed(d, subject);
  ASSERT_EQ(made.size(), 1u);
  const int16_t day = made[0].BeginDate;

  PickLine(d, subject);
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Cut");
  d.WaitUntil("the cut item gone from the day list",
              [&](const TUiSnapshot& s) { return DayListRow(s, subject) < 0; });
  made = RecordsNamed(d, subject);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].Deleted, 1) << "the cut item is tagged for deletion";

  d.Key("Right Right");
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Paste");
  d.WaitUntil("the pasted item in the day list",
              [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
  std::vector<TEventRecord> live = Live(RecordsNamed(d, subject));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].BeginDate, day + 2);
  EXPECT_EQ(live[0].EndDate, day + 2);
  EXPECT_EQ(live[0].BeginTime, 1430);
  EXPECT_EQ(live[0].Recurring, 0);

  // Copied from that day and pasted on the next: both stay.
  PickLine(d, subject);
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Copy");
  d.Key("Right");
  d.WaitUntil("the next day shown", [&](const TUiSnapshot& s) { return DayListRow(s, subject) < 0; });
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Paste");
  d.WaitUntil("the copy in the day list", [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
  live = Live(RecordsNamed(d, subject));
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].BeginDate, day + 2);
  EXPECT_EQ(live[1].BeginDate, day + 3);

  // A Shift-click on a day cell selects that day and pastes there.
  const TUiControl image = d.Control("TMonthScreen", "MonthScreenImage");
  d.ShiftClickIn("TMonthScreen", "MonthScreenImage", {image.Rect.W * 225 / 1000, image.Rect.H * 336 / 1000});
  d.WaitUntil("the Shift-click's copy written", [&](const TUiSnapshot& s) {
    return DayListRow(s, subject) >= 0 && Live(RecordsNamed(d, subject)).size() == 3;
  });
  live = Live(RecordsNamed(d, subject));
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[2].BeginTime, 1430);
}

bool DetailBoxShown(const TUiSnapshot& s) {
  const TUiWindow* w = s.FindWindow("TMonthScreen");
  const TUiControl* box = w != nullptr ? s.FindControl(*w, "EventDetailBox") : nullptr;
  return box != nullptr && box->Visible;
}

// With the details shown at once (the new office's setting), the box comes
// beside the day list while the pointer rests on an item's line and goes
// when it moves on below the last line or away over the month; a click on
// the line shows it again.
TEST_F(MonthViewJourneys, TheDetailBoxFollowsThePointerOverTheDayList) {
  TDesktop& d = Office();
  d.Key("Home");
  const std::string subject = "Lunch with Ann";
  MakeItem(d, "1:00p", subject);
  const TUiSnapshot s = d.Snapshot();
  const TUiCell* line = nullptr;
  const TUiWindow* w = s.FindWindow("TMonthScreen");
  const TUiControl* list = s.FindControl(*w, "DailyListBox");
  for (const TUiCell& c : s.Cells)
    if (c.Control == list->Id && c.Text.find(subject) != std::string::npos) line = &c;
  ASSERT_NE(line, nullptr);
  const TAt onLine{list->Rect.W / 2, line->Rect.Y - list->Rect.Y + line->Rect.H / 2};

  d.MoveIn("TMonthScreen", "DailyListBox", onLine);
  d.WaitUntil("the detail box shown", DetailBoxShown);
  EXPECT_LT(d.Control("TMonthScreen", "EventDetailBox").Rect.X, list->Rect.X) << "the box stands left of the list";
  d.MoveIn("TMonthScreen", "DailyListBox", {list->Rect.W / 2, list->Rect.H - 20});
  d.WaitUntil("the box gone below the last line", [](const TUiSnapshot& n) { return !DetailBoxShown(n); });

  d.MoveIn("TMonthScreen", "DailyListBox", onLine);
  d.WaitUntil("the detail box shown again", DetailBoxShown);
  const TUiControl image = d.Control("TMonthScreen", "MonthScreenImage");
  d.MoveIn("TMonthScreen", "MonthScreenImage", {image.Rect.W / 10, image.Rect.H / 2});
  d.WaitUntil("the box gone over the month", [](const TUiSnapshot& n) { return !DetailBoxShown(n); });

  d.ClickIn("TMonthScreen", "DailyListBox", onLine);
  d.WaitUntil("the detail box shown by the click", DetailBoxShown);
  d.MoveIn("TMonthScreen", "MonthScreenImage", {image.Rect.W / 10, image.Rect.H / 2});
  d.WaitUntil("the box gone", [](const TUiSnapshot& n) { return !DetailBoxShown(n); });
}

// The time of day now, as HHMM.
int NowHHMM() {
  const platform::LocalDateTime t = platform::Now();
  return t.hour * 100 + t.minute;
}

// A day with more items than its list shows opens with the line of the
// current time on the screen (the first line before the first item's time),
// not scrolled to its evening.
TEST_F(MonthViewJourneys, ABusyDaysListOpensAtTheCurrentTime) {
  TDesktop& d = Office();
  d.Key("Home");
  // Today + 3: forty items every half hour from 4:15 on, written as another
  // copy of the program writes them.
  const std::string daf = platform::DataFilePath(d.DataDir().string(), "SCHED.DAF");
  const platform::LocalDateTime now = platform::Now();
  const int today = DayNumberOfDate(now.year, now.month, now.day);
  std::vector<int> times;
  for (int i = 0; i < 40; ++i) {
    const int minutes = 4 * 60 + 15 + 30 * i;
    times.push_back((minutes / 60) * 100 + minutes % 60);
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(today + 3);
    rec.BeginTime = int16_t(times.back());
    rec.EndTime = int16_t(times.back() + 10);
    rec.EventType = 'A';
    rec.Description[0] = "Busy " + std::to_string(i);
    rec.EntryDate = int16_t(today);
    int32_t n = 0;
    ASSERT_TRUE(AppendCalRecordFrom(daf, rec, "TEST", n).ok());
  }
  const int before = NowHHMM();
  d.Key("Right Right Right");
  const TUiSnapshot s = d.WaitUntil("the busy day listed", [](const TUiSnapshot& n) {
    for (const TUiCell& c : n.Cells)
      if (c.Text.find("Busy ") != std::string::npos) return true;
    return false;
  });
  const int after = NowHHMM();
  d.Shot("busy-day");
  // The last item begun before now (the first when none has), by the clock
  // before and after the list was filled.
  auto lineAt = [&](int now) {
    int last = 0;
    for (size_t i = 0; i < times.size(); ++i)
      if (times[i] < now) last = int(i);
    return "Busy " + std::to_string(last);
  };
  bool shown = false;
  for (const TUiCell& c : s.Cells) {
    for (const std::string& want : {lineAt(before), lineAt(after)}) {
      const size_t at = c.Text.find(want);
      // "Busy 1" is not "Busy 12": the subject ends the line's text.
      if (at != std::string::npos && (at + want.size() == c.Text.size() || c.Text[at + want.size()] == ' '))
        shown = true;
    }
  }
  EXPECT_TRUE(shown) << "the list does not show " << lineAt(before) << " at " << before;
}

// Pictures of the calendar screens at 1280 x 800 with highlighted, done and
// zipped items: the month view with the day list and alone, the day screen
// and the to-do list, the week screen's four views (the two of them kept
// for "/SD"). Each screen must show; the pictures are for looking at.
//
// The start asks for the tray ("/FI"), which this desktop does not have: the
// main window shows as usual and no message comes.
TEST(CalendarPictures, TheCalendarScreensWithHighlightedDoneAndZippedItems) {
  TDesktop d(1280, 800);
  d.StartOffice({"/SD", "/FI"});
  const platform::LocalDateTime now = platform::Now();
  const int today = DayNumberOfDate(now.year, now.month, now.day);
  const std::string daf = platform::DataFilePath(d.DataDir().string(), "SCHED.DAF");
  struct Item {
    int begin, end, from, to;
    uint8_t flags;
    const char* subject;
  } const items[] = {
      {900, 1030, 0, 0, 1, "Board meeting (highlighted)"},
      {1100, 0, 0, 0, 2, "Send the invoices (done)"},
      {1400, 1415, 0, 0, 4, "Call the bank (zipped)"},
      {1600, 1700, 0, 0, 6, "Client visit (done, zipped)"},
      {0, 0, 0, 0, 0, "Order paper"},
      {1000, 1100, -1, 1, 0, "Trade fair"},
      {1500, 1530, 1, 1, 2, "Dentist (done)"},
  };
  for (const Item& i : items) {
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = int16_t(today + i.from);
    rec.EndDate = int16_t(today + i.to);
    rec.BeginTime = int16_t(i.begin);
    rec.EndTime = int16_t(i.end);
    rec.EventType = 'A';
    rec.ItemFlags = i.flags;
    rec.Description[0] = i.subject;
    rec.EntryDate = int16_t(today);
    int32_t n = 0;
    ASSERT_TRUE(AppendCalRecordFrom(daf, rec, "TEST", n).ok());
  }
  d.Key("Right Left");
  d.WaitUntil("today's items listed", [](const TUiSnapshot& s) { return DayListRow(s, "Send the invoices") >= 0; });
  d.Shot("month-and-day-list");
  d.Click("TMonthScreen", "FullScrnClndrBtn");
  d.WaitUntil("the whole month", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("TMonthScreen");
    const TUiControl* list = w != nullptr ? s.FindControl(*w, "DailyListBox") : nullptr;
    return list != nullptr && !list->Visible;
  });
  d.Shot("whole-month");
  d.Click("TMonthScreen", "SpltScrnClndrBtn");
  d.WaitUntil("the day list back", [](const TUiSnapshot& s) { return DayListRow(s, "Send the invoices") >= 0; });

  for (const char* item : {"Day", "To-do list"}) {
    d.ClickMenu("TMonthScreen", "View");
    d.ClickMenuItem(item);
    const TWindow day = d.WaitForWindow("TDayScreen");
    d.WaitForActive(day);
    d.Shot(std::string("day-screen-") + (item[0] == 'D' ? "day" : "to-do"));
    d.CloseWindow(day);
    d.WaitForWindowGone("TDayScreen");
  }

  d.ClickMenu("TMonthScreen", "View");
  d.ClickMenuItem("Week");
  const TWindow week = d.WaitForWindow("Week");
  d.WaitForActive(week);
  const char* views[] = {"Descriptions", "Time allocated, by person", "Event types, by person",
                         "Initial letters, by person"};
  for (const char* view : views) {
    d.ClickMenu(week, "View");
    d.ClickMenuItem(view);
    d.Shot(std::string("week-") + view);
  }
  d.CloseWindow(week);
  d.WaitForWindowGone("Week");

  // The editor's layout of each type: a new item of each type of the
  // schedule, then of the log, the type typed by its letter into the type box.
  const auto editorLayouts = [&d](const std::string& mode, const std::vector<std::pair<const char*, const char*>>& types) {
    for (const auto& [letter, name] : types) {
      // The key goes to the main window once the closed window handed it the keyboard.
      d.WaitForActive("TMonthScreen");
      d.Key("Insert");
      const TWindow editor = d.WaitForWindow("TSchedEdit");
      d.WaitForActive(editor);
      d.Click(editor, "EventType");
      d.WaitForFocus(editor, "EventType");
      d.Key(letter);
      const std::string type = name;
      d.WaitUntil("the type " + type, [&](const TUiSnapshot&) { return d.Text(editor, "EventType") == type; });
      d.Shot("editor-" + mode + "-" + type);
      // A changed type makes Cancel ask before the item is given up.
      d.Click(editor, "CancelBtn");
      d.WaitUntil("the editor closed or asking", [](const TUiSnapshot& s) {
        return s.FindWindow("TSchedEdit") == nullptr || s.FindWindow("TCalvenorDialog") != nullptr;
      });
      if (d.Snapshot().FindWindow("TCalvenorDialog") != nullptr) d.Click("TCalvenorDialog", "Yes");
      d.WaitForWindowGone("TSchedEdit");
    }
  };
  editorLayouts("schedule", {{"t", "To do"}, {"m", "Meeting"}, {"o", "Overnight"}, {"a", "Appointment"},
                             {"d", "Deadline"}, {"e", "Event"}, {"r", "Reminder"}});
  d.ClickMenu("TMonthScreen", "Log");
  d.ClickMenuItem("Back to the log");
  editorLayouts("log", {{"t", "Time"}, {"e", "Expense"}, {"p", "Payment"}, {"a", "Adjustment"}, {"w", "Work clock"}});
  EXPECT_TRUE(d.ProgramRunning());
}

}  // namespace
}  // namespace calvenor::test

namespace calvenor::test {
namespace {

// The main window below its toolbar (the toolbar's buttons are dimmed while
// another window is open, and its clock goes on): the month grid and the panes.
TUiRect BelowTheToolbar(TDesktop& d) {
  const TUiRect client = d.Window("TMonthScreen").Client;
  const TUiRect bar = d.Control("TMonthScreen", "SpeedBtnBox").Rect;
  const int top = bar.Y + bar.H;
  return {client.X, top, client.W, client.Y + client.H - top};
}

// How many pixels of the two pictures differ left of column `right`.
int PixelsChanged(const QImage& a, const QImage& b, int right) {
  if (a.size() != b.size()) return a.width() * a.height();
  int changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < std::min(right, a.width()); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
  return changed;
}

// The screen's `rect` once it shows `want` left of column `right` (what a
// window shown or closed a moment ago leaves to repaint), or as it is after
// two seconds; kept as the picture `name`.
QImage PartOnceSettled(TDesktop& d, const std::string& name, const TUiRect& rect, const QImage& want, int right) {
  QImage part;
  for (int i = 0; i < 20; ++i) {
    const QImage screen(QString::fromStdString(d.Shot(name).string()));
    part = screen.copy(rect.X, rect.Y, rect.W, rect.H);
    if (PixelsChanged(part, want, right) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return part;
}

QImage PartNow(TDesktop& d, const std::string& name, const TUiRect& rect) {
  const QImage screen(QString::fromStdString(d.Shot(name).string()));
  return screen.copy(rect.X, rect.Y, rect.W, rect.H);
}

// The screen's `rect` once two pictures of it 150 ms apart are the same (the
// program has done the painting a change asked for), or as it is after about
// three seconds; kept as the picture `name`.
QImage PartOnceStill(TDesktop& d, const std::string& name, const TUiRect& rect) {
  QImage part = PartNow(d, name, rect);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const QImage again = PartNow(d, name, rect);
    if (PixelsChanged(again, part, rect.W) == 0) break;
    part = again;
  }
  return part;
}

// The month window keeps its layout, painted as the screen state it is in
// (two boxes per day cell and the "Type a name" pane of the phone-list
// state): behind the day screen, after an item is saved in the editor, and
// after the window was made compact (620 x 480, the small calendars beside
// the day list) and full-size again.
TEST(MonthLayoutJourneys, TheMonthKeepsItsLayoutBehindOtherWindowsAndAfterTheCompactWindow) {
  TDesktop d(1280, 800);
  d.StartOffice();
  const TUiRect area = BelowTheToolbar(d);
  const QImage month = PartNow(d, "month", area);

  d.ClickMenu("TMonthScreen", "View");
  d.ClickMenuItem("Day");
  const TWindow day = d.WaitForWindow("TDayScreen");
  d.WaitForActive(day);
  const int dayLeft = d.Window(day).Frame.X - area.X;
  EXPECT_EQ(PixelsChanged(PartOnceSettled(d, "behind-the-day-screen", area, month, dayLeft), month, dayLeft), 0)
      << "the month changed behind the day screen";
  d.CloseWindow(day);
  d.WaitForWindowGone("TDayScreen");

  // An item saved in the editor: the panes below the grid are whole again
  // (the selected day's cell and list change).
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type("Dentist");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  const TUiRect pane = d.Control("TMonthScreen", "PhoneListBox").Rect;
  const TUiRect below = {area.X, pane.Y, area.W, area.Y + area.H - pane.Y};
  const QImage panes = month.copy(0, pane.Y - area.Y, area.W, below.H);
  EXPECT_EQ(PixelsChanged(PartOnceSettled(d, "after-the-save", below, panes, below.W), panes, below.W), 0)
      << "the panes below the month are not painted again after the save";
  d.WaitUntil("the day list shows the saved item", [](const TUiSnapshot& s) { return DayListRow(s, "Dentist") >= 0; });
  const QImage saved = PartOnceStill(d, "saved", area);

  // The day list's pop-up menu on the item, its separators as lines (a
  // picture to look at), and closed again.
  {
    const TUiSnapshot s = d.Snapshot();
    const TUiControl* list = s.FindControl(*s.FindWindow("TMonthScreen"), "DailyListBox");
    ASSERT_NE(list, nullptr);
    const TUiCell* line = nullptr;
    for (const TUiCell& c : s.Cells)
      if (c.Control == list->Id && c.Text.find("Dentist") != std::string::npos) line = &c;
    ASSERT_NE(line, nullptr);
    d.RightClickIn("TMonthScreen", "DailyListBox", {line->Rect.X - list->Rect.X + 60, line->Rect.CenterY() - list->Rect.Y});
  }
  d.WaitUntil("the pop-up menu", [](const TUiSnapshot& s) { return s.Popup >= 0; });
  d.Shot("day-list-menu");
  d.Key("Escape");
  d.WaitUntil("the pop-up menu closed", [](const TUiSnapshot& s) { return s.Popup < 0; });

  const TUiWindow full = d.Window("TMonthScreen");
  d.ResizeWindow("TMonthScreen", 620, 480);
  d.WaitUntil("the compact window", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("TMonthScreen");
    const TUiControl* left = w != nullptr ? s.FindControl(*w, "leftBtn") : nullptr;
    return left != nullptr && left->Visible;
  });
  d.Shot("compact");
  d.ResizeWindow("TMonthScreen", full.Client.W, full.Client.H);
  d.WaitUntil("the full window with the phone pane", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("TMonthScreen");
    const TUiControl* pane = w != nullptr ? s.FindControl(*w, "PhoneListBox") : nullptr;
    const TUiControl* left = w != nullptr ? s.FindControl(*w, "leftBtn") : nullptr;
    return w->Client.W == full.Client.W && pane != nullptr && pane->Visible && left != nullptr && !left->Visible;
  });
  for (const char* button : {"smClndrBtn", "CalcBtn", "WeekBtn", "HuntBtn"})
    EXPECT_TRUE(d.Control("TMonthScreen", button).Visible) << button << " is not back";
  EXPECT_EQ(PixelsChanged(PartOnceSettled(d, "full-size-again", area, saved, area.W), saved, area.W), 0)
      << "the month is not painted as before the compact window";
}

}  // namespace
}  // namespace calvenor::test
