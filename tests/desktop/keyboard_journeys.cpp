// The calendar by the keyboard alone: a morning's work done without the
// mouse, and the keys that leave, answer and choose in the windows it opens.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/dates.h"
#include "core/texts.h"
#include "tests/desktop/desktop.h"
#include "tests/support/daynumbers.h"

namespace calvenor::test {
namespace {

class KeyboardJourneys : public DesktopGroup {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT")); }
};

// Every record of the office's schedule with `subject` as its first
// description line, done or not, read with the program's own reader.
std::vector<TEventRecord> Named(TDesktop& d, const std::string& subject) {
  const std::string path = (d.DataDir() / "SCHED.DAF").string();
  int32_t count = 0;
  std::vector<TEventRecord> found;
  if (!CalRecordCount(path, count).ok()) return found;
  for (int32_t n = 1; n < count; ++n) {
    TEventRecord rec;
    if (ReadRecordAt(path, n, "TEST", rec) && HasEndMarker(rec) && rec.Description[0].str() == subject)
      found.push_back(rec);
  }
  return found;
}

// Today as the program counts days.

// Today's column in the editor's weekday grid (Monday first).
int TodaysWeekdayColumn() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_wday + 6) % 7;
}

// Tab until `control` of the window has the keyboard.
void TabTo(TDesktop& d, const std::string& window, const std::string& control) {
  for (int i = 0; i < 30; ++i) {
    const TUiSnapshot s = d.Snapshot();
    const TUiControl* focused = s.Focused();
    if (focused != nullptr && focused->Name == control) return;
    d.Key("Tab");
  }
  d.Fail("Tab never took the keyboard to " + control + " of " + window);
}

// Whether a line of the list `control` of the window holds `text`.
bool ListShows(const TUiSnapshot& s, const std::string& window, const std::string& control,
               const std::string& text) {
  const TUiWindow* w = s.FindWindow(window);
  const TUiControl* c = w != nullptr ? s.FindControl(*w, control) : nullptr;
  if (c == nullptr) return false;
  for (const TUiCell& cell : s.Cells)
    if (cell.Control == c->Id && cell.Text.find(text) != std::string::npos) return true;
  return false;
}

// A new item by the keyboard: Insert, the begin time when given, the
// description, and Alt+S saves it.
void NewItem(TDesktop& d, const std::string& subject, const std::string& begin = "") {
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  if (!begin.empty()) {
    TabTo(d, "TSchedEdit", "BeginTime");
    d.Type(begin);
  }
  TabTo(d, "TSchedEdit", "Description");
  d.Type(subject);
  d.Key("alt+s");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitUntil("the day list shows " + subject,
              [&](const TUiSnapshot& s) { return ListShows(s, "TMonthScreen", "DailyListBox", subject); });
}

// In the day's list (the daily screen, open), Down or Up until the line
// holding `text` is the selected one.
void DownTo(TDesktop& d, const std::string& text) {
  d.Key("Home");  // today (the list of the day shown)
  for (int i = 0; i < 20; ++i) {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* w = s.FindWindow("TDayScreen");
    const TUiControl* list = w != nullptr ? s.FindControl(*w, "EditList") : nullptr;
    int target = -1, selected = -1;
    if (list != nullptr) {
      for (const TUiCell& cell : s.Cells) {
        if (cell.Control != list->Id) continue;
        if (cell.Text.find(text) != std::string::npos) target = cell.Row;
        if (cell.Selected) selected = cell.Row;
      }
    }
    if (target >= 0 && selected == target) return;
    d.Key(selected > target ? "Up" : "Down");
  }
  d.Fail("Down and Up never reached the line of " + text);
}

// A morning's work with the keyboard alone: three items, one of them
// recurring; one moved to tomorrow, one marked done, one deleted; one found;
// the day printed; and the program left.
TEST_F(KeyboardJourneys, AMorningsWorkByTheKeyboardAlone) {
  TDesktop d;
  d.StartOffice();
  const int32_t today = TodayNumber();
  d.Key("Home");

  // Three items: the dentist at nine, a call, and a weekly meeting (the
  // Recurring box ticked with Space, the weekday's cell of the grid reached
  // with the arrow keys).
  NewItem(d, "Dentist", "9:00a");
  NewItem(d, "Call the bank");
  d.Key("Insert");
  TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  TabTo(d, "TSchedEdit", "Description");
  d.Type("Team meeting");
  TabTo(d, "TSchedEdit", "RecurCheckBox");
  d.Key("space");
  d.WaitUntil("the weekday grid shows", [&](const TUiSnapshot&) { return d.Control(editor, "RecurGrid2").Visible; });
  TabTo(d, "TSchedEdit", "RecurGrid2");
  // From Monday's cell, right to today's weekday: "0" there is that weekday
  // of every week.
  d.Key("Home");
  for (int i = 0; i < TodaysWeekdayColumn(); ++i) d.Key("Right");
  d.Type("0");
  d.Shot("weekday-grid");
  d.Key("alt+s");
  d.WaitForWindowGone("TSchedEdit");
  ASSERT_EQ(Named(d, "Dentist").size(), 1u);
  ASSERT_EQ(Named(d, "Call the bank").size(), 1u);
  ASSERT_EQ(Named(d, "Team meeting").size(), 1u);
  EXPECT_EQ(Named(d, "Dentist")[0].BeginTime, 900);

  // The day's list (Enter): the call moved to tomorrow in its editor ("+1"
  // in the begin date).
  d.Key("Return");
  const TWindow day = d.WaitForWindow("TDayScreen");
  d.WaitForActive(day);
  DownTo(d, "Call the bank");
  d.Key("Return");
  editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  TabTo(d, "TSchedEdit", "BeginDate");
  d.Type("+1");
  d.Key("Tab");
  d.Key("alt+s");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitForActive(day);
  ASSERT_EQ(Named(d, "Call the bank").size(), 1u);
  EXPECT_EQ(Named(d, "Call the bank")[0].BeginDate, today + 1);

  // The dentist marked done: the Menu key opens the line's menu, Done.
  DownTo(d, "Dentist");
  d.Key("Menu");
  d.WaitUntil("the line's menu is open", [](const TUiSnapshot& s) { return s.Popup != -1; });
  d.Shot("line-menu");
  const TUiSnapshot menu = d.Snapshot();
  const TUiWindow* popup = menu.WindowById(menu.Popup);
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(menu.FindItem(*popup, "Done"), nullptr) << menu.Describe();
  // Down to the item, Enter.
  for (int i = 0; i < 10; ++i) {
    d.Key("Down");
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* p = s.WindowById(s.Popup);
    const TUiItem* item = p != nullptr ? s.FindItem(*p, "Done") : nullptr;
    if (item != nullptr && item->Active) break;
  }
  d.Shot("done-item");
  d.Key("Return");
  d.WaitUntil("the dentist is marked done", [&](const TUiSnapshot&) {
    const auto e = Named(d, "Dentist");
    return e.size() == 1 && (e[0].ItemFlags & 2) != 0;
  });

  // The meeting's occurrence today deleted with the Delete key: it leaves
  // the day, and no line is written into its description.
  DownTo(d, "Team meeting");
  d.Key("Delete");
  d.WaitUntil("today's meeting is gone from the list",
              [](const TUiSnapshot& s) { return !ListShows(s, "TDayScreen", "EditList", "Team meeting"); });
  for (const TEventRecord& e : Named(d, "Team meeting"))
    for (size_t i = 1; i < e.Description.size(); ++i)
      EXPECT_EQ(e.Description[i].str().find(GetText(1725)), std::string::npos) << e.Description[i].str();

  // The day printed from the list's Print menu (Alt+P), with the print
  // dialog's Print (Alt+P) to its PDF file.
  d.Key("alt+p");
  d.WaitUntil("the Print menu is open", [](const TUiSnapshot& s) { return s.Popup != -1; });
  d.Key("Return");
  const TWindow printDialog = d.WaitForWindow("QPrintDialog");
  d.WaitForActive(printDialog);
  std::string pdf;
  {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* w = s.FindWindow("QPrintDialog");
    ASSERT_NE(w, nullptr);
    for (const TUiControl& c : s.Controls)
      if (c.Window == w->Id && c.Text.size() > 4 && c.Text.substr(c.Text.size() - 4) == ".pdf") pdf = c.Text;
  }
  ASSERT_FALSE(pdf.empty()) << "the print dialog names no PDF file";
  d.Shot("print-dialog");
  d.Key("alt+p");
  d.WaitForWindowGone("QPrintDialog");
  d.WaitForFile(pdf, 20000, [&] {
    return std::system(("pdftotext '" + pdf + "' - 2>/dev/null | grep -q Dentist").c_str()) == 0;
  });
  d.Key("Escape");
  d.WaitForWindowGone("TDayScreen");

  // The call found by its word: F takes the keyboard to the quick-locate
  // box; the listing shows the item.
  d.WaitForActive("TMonthScreen");
  d.Key("f");
  d.WaitForFocus("TMonthScreen", "QuickLocate");
  d.Type("bank");
  d.Key("Return");
  const TWindow listing = d.WaitForWindow("TListScreen");
  d.WaitForActive(listing);
  d.WaitUntil("the listing shows the call", [](const TUiSnapshot& s) {
    for (const TUiCell& c : s.Cells)
      if (c.Text.find("Call the bank") != std::string::npos) return true;
    for (const TUiControl& c : s.Controls)
      if (c.Text.find("Call the bank") != std::string::npos) return true;
    return false;
  });
  d.Key("Escape");
  d.WaitForWindowGone("TListScreen");

  // Quit: Alt+F opens the File menu on its first item, Exit; Enter, and Y
  // for Yes.
  d.WaitForActive("TMonthScreen");
  d.Key("alt+f");
  d.WaitUntil("the File menu is open on Exit", [](const TUiSnapshot& s) {
    const TUiWindow* p = s.WindowById(s.Popup);
    const TUiItem* exit = p != nullptr ? s.FindItem(*p, "Exit") : nullptr;
    return exit != nullptr && exit->Active;
  });
  d.Key("Return");
  const TWindow leave = d.WaitForWindow("TCalvenorDialog");
  d.WaitForActive(leave);
  d.Key("y");
  d.WaitForExit();
}

}  // namespace
}  // namespace calvenor::test
