// Focus and keys on a real desktop: a click gives the keyboard to the
// control clicked, and keys reach the focused control, not the main
// window's commands.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class FocusJourneys : public DesktopGroup {};

// A place inside a day cell of the second week of the month view.
TAt SecondWeekCell(TDesktop& d) {
  const TUiControl image = d.Control("TMonthScreen", "MonthScreenImage");
  return {image.Rect.W * 225 / 1000, image.Rect.H * 336 / 1000};
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The signed-in user's notes file (MEMO and the user's initials).
std::filesystem::path NotesFile(TDesktop& d) {
  for (const auto& e : std::filesystem::directory_iterator(d.DataDir())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("MEMO", 0) == 0 && name.size() > 8 && name.substr(name.size() - 4) == ".DAF") return e.path();
  }
  return d.DataDir() / "MEMO.DAF";
}

// The notes pane takes what is typed into it: the caret keys move in the
// notes, Return starts a line, and letters, digits and the word "Insert"
// are text, not the month view's commands. Leaving the notes asks whether
// to save them; Yes writes the user's notes file.
TEST_F(FocusJourneys, TypedTextLandsInTheNotesAndIsSaved) {
  TDesktop& d = Office();
  d.ClickIn("TMonthScreen", "MonthScreenImage", SecondWeekCell(d));
  d.Click("TMonthScreen", "Memo");
  d.WaitForFocus("TMonthScreen", "Memo");
  const std::string before = d.Text("TMonthScreen", "Memo");
  d.Key("ctrl+End");
  d.Key("Return");
  d.Type("Call the bank at 9, then Insert the visit");
  d.Key("Home");
  d.Type("1. ");
  d.Key("ctrl+Home");
  d.Type("Notes: ");
  const TUiSnapshot s = d.Snapshot();
  EXPECT_EQ(s.Windows.size(), 1u) << "a window opened while typing into the notes";
  EXPECT_EQ(s.FocusName, "Memo");
  EXPECT_EQ(d.Text("TMonthScreen", "Memo"), "Notes: " + before + "\r\n1. Call the bank at 9, then Insert the visit");

  // Leaving the notes for the month view asks to save them.
  d.ClickIn("TMonthScreen", "MonthScreenImage", SecondWeekCell(d));
  const TWindow ask = d.WaitForWindow("TCalvenorDialog");
  d.Click(ask, "Yes");
  d.WaitForWindowGone("TCalvenorDialog");
  EXPECT_EQ(FileText(NotesFile(d)),
            "Notes: " + before + "\r\n1. Call the bank at 9, then Insert the visit\r\n");
}

}  // namespace
}  // namespace calvenor::test
