// The main window's day list on a real desktop, in an office without
// employees: the free-time display, which lists the employees, is not
// switched on there, so the list never goes blank.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/texts.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class DayListJourneys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT")); }
};

// Whether a message box of the program shows `text`.
bool Says(const TUiSnapshot& s, const std::string& text) {
  const TUiWindow* box = s.FindWindow("TCalvenorDialog");
  if (box == nullptr) return false;
  for (const TUiControl& c : s.Controls)
    if (c.Window == box->Id && c.Text.find(text) != std::string::npos) return true;
  return false;
}

// An item today by the keyboard: Insert, Tab to the description, Alt+S.
void NewItem(TDesktop& d, const std::string& subject) {
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  for (int i = 0; i < 30 && d.Snapshot().Focused()->Name != "Description"; ++i) d.Key("Tab");
  d.Type(subject);
  d.Key("alt+s");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitUntil("the day list shows " + subject, [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
}

// Leaves the daily screen and the new item the letter of Available time goes
// on to, by Esc or by their buttons, until the main window is active.
void BackToTheMainWindow(TDesktop& d, bool mouse) {
  d.WaitForWindow("TDayScreen");
  for (int i = 0; i < 6; ++i) {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* main = s.FindWindow("TMonthScreen");
    if (s.FindWindow("TSchedEdit") != nullptr) {
      d.WaitForActive("TSchedEdit");
      if (mouse) d.Click("TSchedEdit", "CancelBtn");
      else d.Key("Escape");
      d.WaitForWindowGone("TSchedEdit");
    } else if (s.FindWindow("TDayScreen") != nullptr) {
      d.WaitForActive("TDayScreen");
      if (mouse) d.Click("TDayScreen", "OK");
      else d.Key("Escape");
      d.WaitUntil("the daily screen closed or a new item open", [](const TUiSnapshot& n) {
        return n.FindWindow("TDayScreen") == nullptr || n.FindWindow("TSchedEdit") != nullptr;
      });
    } else if (main != nullptr && s.Active == main->Id) {
      return;
    }
  }
  d.WaitForActive("TMonthScreen");
}

// The letter of Available time typed by mistake in an office without
// employees (the letters of a note typed while the memo did not have the
// keyboard): the program says why it shows no free time, and the day list
// keeps its heading and items (it went blank, on every day, until the
// program was started again).
TEST_F(DayListJourneys, TheFreeTimeLetterLeavesTheListInAnOfficeWithoutEmployees) {
  TDesktop d(1024, 768);
  d.StartOffice();
  d.Key("Home");
  NewItem(d, "Sort the post");
  d.Key(std::string(1, char(std::tolower(static_cast<unsigned char>(GetText(265)[0])))));
  d.WaitUntil("the reason is given", [](const TUiSnapshot& s) { return Says(s, GetText(3241)); });
  d.Shot("reason");
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  // The letter goes on to the daily screen (and from there to a new item at
  // an available time): given up with Esc.
  BackToTheMainWindow(d, false);
  EXPECT_GE(DayListRow(d.Snapshot(), "Sort the post"), 0);
  d.Key("Right Left");  // another day and back
  d.WaitUntil("the day list shows the item again",
              [](const TUiSnapshot& s) { return DayListRow(s, "Sort the post") >= 0; });
  d.Shot("list");
}

// The same on a large screen, answered by the mouse (the menu offers no
// free time in an office without employees).
TEST_F(DayListJourneys, TheFreeTimeLetterOnALargeScreenAnsweredByTheMouse) {
  TDesktop d(1920, 1080);
  d.StartOffice();
  NewItem(d, "Sort the post");
  d.Key(std::string(1, char(std::tolower(static_cast<unsigned char>(GetText(265)[0])))));
  d.WaitUntil("the reason is given", [](const TUiSnapshot& s) { return Says(s, GetText(3241)); });
  d.Click("TCalvenorDialog", GetText(29));
  d.WaitForWindowGone("TCalvenorDialog");
  BackToTheMainWindow(d, true);
  EXPECT_GE(DayListRow(d.Snapshot(), "Sort the post"), 0);
  d.Shot("list");
}

}  // namespace
}  // namespace calvenor::test
