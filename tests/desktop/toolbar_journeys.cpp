// The toolbar's row on a small screen: the edit and to-do buttons at its end
// are shown and take what is dropped on them.

#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

// On an 800 x 600 screen the main window has room for the whole toolbar:
// the edit and to-do buttons show after the stopwatch, with the clock and
// the date clear of them (the clock stood over them and they were hidden),
// and an item of the day list dragged onto the edit button opens in the
// editor.
TEST(ToolbarJourneys, TheEditButtonTakesADroppedItemOnASmallScreen) {
  TDesktop d(800, 600);
  d.StartOffice();
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* main = s.FindWindow("TMonthScreen");
  ASSERT_NE(main, nullptr);
  const TUiControl* old = s.FindControl(*main, "OldBtn");
  const TUiControl* todo = s.FindControl(*main, "ToDoBtn");
  ASSERT_TRUE(old != nullptr && todo != nullptr);
  EXPECT_TRUE(old->Visible);
  EXPECT_TRUE(todo->Visible);
  for (const char* other : {"TopTimeLbl", "TopTodayBtn", "WatchBtn", "QuickLocate"}) {
    const TUiControl* c = s.FindControl(*main, other);
    if (c == nullptr || !c->Visible) continue;
    EXPECT_FALSE(Overlap(c->Rect, old->Rect)) << other;
    EXPECT_FALSE(Overlap(c->Rect, todo->Rect)) << other;
  }
  EXPECT_LE(todo->Rect.X + todo->Rect.W, main->Client.X + main->Client.W);
  d.Shot("toolbar");

  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  for (int i = 0; i < 30 && d.Snapshot().Focused()->Name != "Description"; ++i) d.Key("Tab");
  d.Type("Water the plants");
  d.Key("alt+s");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitUntil("the day list shows the item",
              [](const TUiSnapshot& n) { return DayListRow(n, "Water the plants") >= 0; });
  const TUiSnapshot n = d.Snapshot();
  const TUiControl* list = n.FindControl(*n.FindWindow("TMonthScreen"), "DailyListBox");
  ASSERT_NE(list, nullptr);
  TUiRect line;
  for (const TUiCell& c : n.Cells)
    if (c.Control == list->Id && c.Text.find("Water the plants") != std::string::npos) line = c.Rect;
  d.Drag("TMonthScreen", "DailyListBox", {line.X - list->Rect.X + line.W / 2, line.Y - list->Rect.Y + line.H / 2},
         "OldBtn", {old->Rect.W / 2, old->Rect.H / 2});
  const TWindow opened = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(opened);
  EXPECT_EQ(d.Text(opened, "Description"), "Water the plants");
  d.Shot("dropped");
  d.Click(opened, "CancelBtn");
  d.WaitForWindowGone("TSchedEdit");
}

}  // namespace
}  // namespace calvenor::test
