// Focus and keys on a real desktop: a click gives the keyboard to the
// control clicked, and keys reach the focused control, not the main
// window's commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/texts.h"
#include "office/calc.h"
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

// The text of the short string (a length byte and its characters) at
// `offset` of a record.
std::string StoredString(const std::string& record, size_t offset) {
  if (offset >= record.size()) return {};
  const size_t length = static_cast<unsigned char>(record[offset]);
  return record.substr(offset + 1, length);
}

// A click gives the keyboard to the box, list or grid cell clicked, and what
// is typed lands there: the month view's letter and digit commands do not
// run, and a box keeps its own Ctrl keys. Esc in the search boxes and the
// phone list hands the keyboard back to the month view. An employee typed
// into the cells of the configuration's staff grid is saved, the name with
// its blank.
TEST_F(FocusJourneys, AClickGivesTheKeyboardToTheBoxListOrCellClicked) {
  TDesktop& d = Office();
  struct Box {
    const char* name;
    const char* typed;
    const char* retyped;  // over the whole text, selected with Ctrl+A
  };
  for (const Box& box : {Box{"QuickLocate", "Dentist 9", "Dr Lee"}, Box{"PhoneListKey", "Smith", "Jones"}}) {
    SCOPED_TRACE(box.name);
    d.Click("TMonthScreen", box.name);
    d.WaitForFocus("TMonthScreen", box.name);
    d.Type(box.typed);
    EXPECT_EQ(d.Text("TMonthScreen", box.name), box.typed);
    d.Key("ctrl+a");
    d.Type(box.retyped);
    EXPECT_EQ(d.Text("TMonthScreen", box.name), box.retyped);
    EXPECT_EQ(d.Snapshot().Windows.size(), 1u) << "a window opened while typing into " << box.name;
    d.Key("Escape");
    d.WaitForFocus("TMonthScreen", "Dummy");
  }
  d.Click("TMonthScreen", "PhoneList");
  d.WaitForFocus("TMonthScreen", "PhoneList");
  d.Type("e2");
  EXPECT_EQ(d.Snapshot().Windows.size(), 1u) << "a window opened while typing into the phone list";
  d.Key("Escape");
  d.WaitForFocus("TMonthScreen", "Dummy");

  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Configuration...");
  const TWindow config = d.WaitForWindow("Configuration");
  d.WaitForActive(config);
  d.ClickCell(config, "EmpGrid", 0, 3);
  d.WaitForFocus(config, "EmpGrid");
  d.Type("AL");
  d.Key("Tab");
  d.Type("Ann Lee");
  d.Key("Return");
  d.Click(config, "Save");
  d.WaitForWindowGone("Configuration", 20000);
  const std::string stored = FileText(d.DataDir() / "CFGMAIN.DAF");
  // The employee typed in, in whichever slot the saved table gives it.
  std::string name = "(no employee AL)";
  for (size_t slot = 0; slot < 50; ++slot)
    if (StoredString(stored, 6 + slot * 4) == "AL") name = StoredString(stored, 206 + slot * 21);
  EXPECT_EQ(name, "Ann Lee");
}

// The calculator opened from the toolbar has the keyboard on its tape's
// input line: a sum typed at once lands on the tape, Enter after an amount
// computes (it does not press a button), and Esc saves the tape and closes.
TEST_F(FocusJourneys, TheCalculatorTakesASumTypedAsItOpens) {
  TDesktop& d = Office();
  d.Click("TMonthScreen", "CalcBtn");
  const TWindow calc = d.WaitForWindow("TCalculator");
  d.WaitForActive(calc);
  d.WaitForFocus(calc, "calcGrid");
  d.Type("12*3=");
  d.Type("5*2");
  d.Key("Return");
  const TUiSnapshot s = d.Snapshot();
  ASSERT_NE(s.FindWindow("TCalculator"), nullptr) << "Enter closed the calculator";
  const TUiControl* grid = s.FindControl(*s.FindWindow("TCalculator"), "calcGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->Focused);
  // The bottom of the tape: 12, *3, =36, 5, *2, =10 and the empty input line.
  std::string shown;
  for (int row = 93; row <= 99; ++row) {
    const TUiCell* op = s.FindCell(*grid, 0, row);
    const TUiCell* amount = s.FindCell(*grid, 1, row);
    ASSERT_TRUE(op != nullptr && amount != nullptr) << "row " << row << " is not on the screen";
    shown += op->Text + "|" + TrimStr(amount->Text) + "\n";
  }
  EXPECT_EQ(shown, " |12.00\n*|3.00\n=|36.00\n |5.00\n*|2.00\n=|10.00\n |\n");
  d.Key("Escape");
  d.WaitForWindowGone("TCalculator");
  d.WaitForActive("TMonthScreen");
  // The tape was saved in the user's tape file.
  std::filesystem::path tapeFile;
  for (const auto& e : std::filesystem::directory_iterator(d.DataDir()))
    if (e.path().filename().string().rfind("CALC", 0) == 0) tapeFile = e.path();
  ASSERT_FALSE(tapeFile.empty()) << "no tape file";
  CalcTape tape;
  tape.Read(tapeFile.string());
  EXPECT_EQ(TrimStr(tape.At(98).Amount), "10.00");
  EXPECT_EQ(tape.At(98).Op, '=');
  EXPECT_EQ(TrimStr(tape.At(95).Amount), "36.00");
}

}  // namespace
}  // namespace calvenor::test
