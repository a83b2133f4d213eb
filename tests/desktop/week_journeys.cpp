// The week screen on a real desktop: its views, the items of the week picked
// with the mouse, and the event editor it opens.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class WeekJourneys : public DesktopGroup {};

// The week screen opened from the main window's View menu, in its
// description view.
TWindow OpenWeekDescriptions(TDesktop& d) {
  d.ClickMenu("TMonthScreen", "View");
  d.ClickMenuItem("Week");
  const TWindow week = d.WaitForWindow("Week");
  d.WaitForActive(week);
  d.ClickMenu(week, "View");
  d.ClickMenuItem("Descriptions");
  return week;
}

// A place on the first line of the first day column of the description
// view, in the week's picture (its design space is 640 units wide; the
// lines begin 85 units down, 11 pixels apart).
TAt FirstLineOfFirstDay(TDesktop& d, const TWindow& week) {
  const double s = d.Control(week, "MonthScreenImage").Rect.W / 640.0;
  return {int(std::lround(s * 45)), int(std::lround(s * 85)) + 5};
}

// A new item on the week's first day, with the new-item key.
void AddItemOnTheFirstDay(TDesktop& d, const TWindow& week, const std::string& description) {
  d.Key("space");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type(description);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitForActive(week);
}

// A click on an item's line shows the item in the detail box: the press
// that may begin a drag of the item, released where it was pressed, is a
// click and not a drag.
TEST_F(WeekJourneys, AClickOnAnItemsLineShowsItsDetails) {
  TDesktop& d = Office();
  const TWindow week = OpenWeekDescriptions(d);
  AddItemOnTheFirstDay(d, week, "Team lunch");

  d.ClickIn(week, "MonthScreenImage", FirstLineOfFirstDay(d, week));
  d.WaitUntil("the item's detail box", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("Week");
    const TUiControl* box = w != nullptr ? s.FindControl(*w, "EventDetailBox") : nullptr;
    const TUiControl* text = w != nullptr ? s.FindControl(*w, "eventDetail") : nullptr;
    return box != nullptr && box->Visible && text != nullptr && text->Text.find("Team lunch") != std::string::npos;
  });
  d.Shot("week-detail-box");
  d.Key("Escape");
  d.WaitForWindowGone("Week");
}

// What the week window shows: its place, its menu, each control with its
// place, text and state, and the control that has the keyboard.
std::string WeekWindowShown(TDesktop& d) {
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow("Week");
  if (w == nullptr) return "no week window";
  std::ostringstream out;
  out << "frame " << w->Frame.X << "," << w->Frame.Y << " " << w->Frame.W << "x" << w->Frame.H << "; active "
      << (s.Active == w->Id) << "\n";
  for (const TUiItem& i : s.Items)
    if (i.Window == w->Id) out << "menu " << i.Text << " " << i.Enabled << "\n";
  for (const TUiControl& c : s.Controls) {
    if (c.Window != w->Id) continue;
    out << c.Class << " " << c.Name << " \"" << c.Text << "\" " << c.Rect.X << "," << c.Rect.Y << " " << c.Rect.W
        << "x" << c.Rect.H << " visible " << c.Visible << " enabled " << c.Enabled << " focused " << c.Focused
        << "\n";
  }
  return out.str();
}

// The week window is kept between openings: opened again after its editor
// was used, the week stepped and the detail box left showing, it shows what
// it showed when it opened before.
TEST_F(WeekJourneys, OpenedAgainItShowsWhatItShowedAtItsLastOpening) {
  TDesktop& d = Office();
  TWindow week = OpenWeekDescriptions(d);
  AddItemOnTheFirstDay(d, week, "Weekly review");
  d.Key("Escape");
  d.WaitForWindowGone("Week");

  d.Key("w");
  week = d.WaitForWindow("Week");
  d.WaitForActive(week);
  const std::string first = WeekWindowShown(d);
  d.Click(week, "v");  // a week on and back
  d.Click(week, "^");
  d.ClickIn(week, "MonthScreenImage", FirstLineOfFirstDay(d, week));
  d.WaitUntil("the item's detail box", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("Week");
    const TUiControl* box = w != nullptr ? s.FindControl(*w, "EventDetailBox") : nullptr;
    return box != nullptr && box->Visible;
  });
  d.Click(week, "Change");  // the close button: a key would hide the box first
  d.WaitForWindowGone("Week");

  d.Key("w");
  week = d.WaitForWindow("Week");
  d.WaitForActive(week);
  EXPECT_EQ(WeekWindowShown(d), first);
  d.Shot("week-opened-again");
  d.Key("Escape");
  d.WaitForWindowGone("Week");
}

}  // namespace
}  // namespace calvenor::test
