// Going to a date and finding an item on a real desktop: the Go to dialog
// as it stands on small and large screens, a day and month typed without a
// year, and the quick locate's listing with its dates.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/dates.h"
#include "core/startup.h"
#include "core/texts.h"
#include "tests/desktop/desktop.h"
#include "tests/support/daynumbers.h"

namespace calvenor::test {
namespace {

class NavigationJourneys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
    FillNameTables();  // the month names of the dates compared
  }
};

// Today as the program counts days.

// The Go to dialog stands without holes: each part directly under the one
// before it, the buttons under the calendar, the dialog's edge under the
// buttons, and all of it on the screen.
void ExpectNoHoles(TDesktop& d, const TWindow& dialog) {
  d.WaitUntil("the calendar beside the date", [&](const TUiSnapshot&) { return d.Control(dialog, "SmClndrBox").Visible; });
  const TUiWindow w = d.Window(dialog);
  EXPECT_GE(w.Frame.X, 0);
  EXPECT_GE(w.Frame.Y, 0);
  EXPECT_LE(w.Frame.X + w.Frame.W, d.Width());
  EXPECT_LE(w.Frame.Y + w.Frame.H, d.Height());
  int bottom = w.Client.Y;
  for (const char* part : {"Label1", "Label2", "FileMaintDateBox"}) {
    const TUiControl c = d.Control(dialog, part);
    ASSERT_TRUE(c.Visible) << part;
    EXPECT_LE(c.Rect.Y - bottom, 20) << "a hole above " << part;
    bottom = c.Rect.Y + c.Rect.H;
  }
  const TUiControl calendar = d.Control(dialog, "SmClndrBox");
  const TUiControl ok = d.Control(dialog, "OKbtn");
  EXPECT_GE(ok.Rect.Y, calendar.Rect.Y + calendar.Rect.H);
  EXPECT_LE(ok.Rect.Y - (calendar.Rect.Y + calendar.Rect.H), 30) << "a hole above the buttons";
  EXPECT_LE(w.Client.Y + w.Client.H - (ok.Rect.Y + ok.Rect.H), 20) << "a hole under the buttons";
}

// Whether a line of the quick locate's listing shows both texts.
bool ListingShows(const TUiSnapshot& s, const std::string& a, const std::string& b) {
  for (const TUiCell& c : s.Cells)
    if (c.Text.find(a) != std::string::npos && c.Text.find(b) != std::string::npos) return true;
  return false;
}

// By the keyboard alone on a small screen: "g" opens Go to; "5 Mar" and
// Enter go to 5 March of the year the field showed; an item made on today
// and found with the quick locate shows its date as the program writes
// dates everywhere ("17 Dec 26", not "12/17/26").
TEST_F(NavigationJourneys, ByTheKeyboardOnASmallScreen) {
  TDesktop d(1024, 768);
  d.StartOffice();
  const int32_t today = TodayNumber();
  d.Key("Home");
  d.Key("g");
  TWindow dialog = d.WaitForWindow("FileMaint");
  d.WaitForActive(dialog);
  d.WaitForFocus(dialog, "FileMaintDate");
  EXPECT_EQ(d.Text(dialog, "FileMaintDate"), FormatDate(today, false, true));
  ExpectNoHoles(d, dialog);
  d.Shot("go-to");
  d.Type("5 Mar");
  d.Key("Return");
  d.WaitForWindowGone("FileMaint");
  d.WaitForActive("TMonthScreen");
  // The dialog opened again shows the day gone to.
  d.Key("g");
  dialog = d.WaitForWindow("FileMaint");
  d.WaitForFocus(dialog, "FileMaintDate");
  EXPECT_EQ(d.Text(dialog, "FileMaintDate"), FormatDate(DayNumberOfDate(YearOf(today), 3, 5), false, true));
  d.Key("Escape");
  d.WaitForWindowGone("FileMaint");

  // An item today, found by its word.
  d.WaitForActive("TMonthScreen");
  d.Key("Home");
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  for (int i = 0; i < 30 && d.Snapshot().Focused()->Name != "Description"; ++i) d.Key("Tab");
  d.Type("Measure the hall");
  d.Key("alt+s");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitForActive("TMonthScreen");
  d.Key("f");
  d.WaitForFocus("TMonthScreen", "QuickLocate");
  d.Type("hall");
  d.Key("Return");
  const TWindow listing = d.WaitForWindow("TListScreen");
  d.WaitForActive(listing);
  const std::string shown = FormatDate(today, false, false);
  d.WaitUntil("the listing shows the item on " + shown,
              [&](const TUiSnapshot& s) { return ListingShows(s, "Measure the hall", shown); });
  d.Shot("quick-locate");
  // Esc leaves it at once, the time zone's double-click at the start
  // notwithstanding.
  d.Key("Escape");
  d.WaitForWindowGone("TListScreen");
}

// By the mouse on a large screen: Search > Go to a date stands without
// holes; a day picked in its calendar is gone to with OK; the quick locate's
// box finds the item made there, dated as the program writes dates.
TEST_F(NavigationJourneys, ByTheMouseOnALargeScreen) {
  TDesktop d(1920, 1080);
  d.StartOffice();
  d.ClickMenu("TMonthScreen", "Search");
  d.ClickMenuItem(GetText(333));
  const TWindow dialog = d.WaitForWindow("FileMaint");
  d.WaitForActive(dialog);
  ExpectNoHoles(d, dialog);
  d.Shot("go-to");
  d.Click(dialog, "FileMaintDate");
  d.Type("5 Mar");
  d.Click(dialog, "OKbtn");
  d.WaitForWindowGone("FileMaint");
  d.WaitForActive("TMonthScreen");
  const int32_t fifth = DayNumberOfDate(YearOf(TodayNumber()), 3, 5);

  d.Click("TMonthScreen", "NewBtn");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  EXPECT_EQ(ParseDate(d.Text(editor, "BeginDate"), {}, false), fifth) << "the day gone to";
  d.Click(editor, "Description");
  d.Type("Order the chairs");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  d.Click("TMonthScreen", "QuickLocate");
  d.WaitForFocus("TMonthScreen", "QuickLocate");
  d.Type("chairs");
  d.Key("Return");
  const TWindow listing = d.WaitForWindow("TListScreen");
  d.WaitForActive(listing);
  const std::string shown = FormatDate(fifth, false, false);
  d.WaitUntil("the listing shows the item on " + shown,
              [&](const TUiSnapshot& s) { return ListingShows(s, "Order the chairs", shown); });
  d.Shot("quick-locate");
  d.Click(listing, "Cancel");
  d.WaitForWindowGone("TListScreen");
}

}  // namespace
}  // namespace calvenor::test
