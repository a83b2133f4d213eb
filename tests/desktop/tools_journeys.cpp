// The desk tools and settings windows of the main window on a real desktop,
// as an office worker uses them: the window's place, the colours, the date
// tools and the text-file editors' open dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/dates.h"
#include "core/startup.h"
#include "core/texts.h"
#include "tests/desktop/desktop.h"
#include "tests/support/recordtest.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class ToolsJourneys : public DesktopGroup {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
    FillNameTables();  // the month names the dates are written with
  }
};

// The signed-in user's personal configuration file (CFG and the user's
// initials; not the office's CFGMAIN).
fs::path PersonalFile(TDesktop& d) {
  for (const fs::directory_entry& e : fs::directory_iterator(d.DataDir())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("CFG", 0) == 0 && name.rfind("CFGMAIN", 0) != 0 && e.path().extension() == ".DAF")
      return e.path();
  }
  return d.DataDir() / "CFG.DAF";
}

// The text of the window's label that holds `part` ("" when none does).
std::string LabelWith(const TUiSnapshot& s, const std::string& window, const std::string& part) {
  const TUiWindow* w = s.FindWindow(window);
  if (w == nullptr) return {};
  for (const TUiControl& c : s.Controls)
    if (c.Window == w->Id && c.Visible && c.Class == "TLabel" && c.Text.find(part) != std::string::npos)
      return c.Text;
  return {};
}

// The day number written as `shown` by FormatDate (short month, century),
// looked for around `near`; 0 when none is.
int32_t DayShownAs(const std::string& shown, int32_t near) {
  for (int32_t n = near - 2000; n < near + 2000; ++n)
    if (n > 0 && FormatDate(n, false, true) == shown) return n;
  return 0;
}

// Tools › Colours, open and active.
TWindow OpenColours(TDesktop& d) {
  d.ClickMenu("TMonthScreen", "Tools");
  d.ClickMenuItem(GetText(935));
  const TWindow colours = d.WaitForWindow("TColorForm");
  d.WaitForActive(colours);
  return colours;
}

// Tools › Window location puts the main window at its default place and
// size. Started again, the program shows it there at that size, start after
// start (it grew by its border's width at every start).
TEST_F(ToolsJourneys, TheWindowLocationIsKeptStartAfterStart) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Tools");
  d.ClickMenuItem(GetText(1347));
  const fs::path cfg = PersonalFile(d);
  // The next tick lays the window out at its place and stores it.
  d.WaitForFile(cfg, 10000, [&] { return ReadRecordFile<TPersonalConfig>(cfg).MainWindowWidth < 700; });
  EXPECT_EQ(ReadRecordFile<TPersonalConfig>(cfg).MainWindowWidth, 642);
  const TUiWindow placed = d.Window("TMonthScreen");
  ASSERT_LT(placed.Client.W, 700);
  for (int start = 1; start <= 2; ++start) {
    d.StopProgram();
    const fs::file_time_type stopped = fs::last_write_time(cfg);
    d.StartProgram();
    d.WaitForWindow("TMonthScreen");
    // The first tick lays the window out again and stores its place.
    d.WaitForFile(cfg, 10000, [&] { return fs::last_write_time(cfg) != stopped; });
    const TPersonalConfig stored = ReadRecordFile<TPersonalConfig>(cfg);
    EXPECT_EQ(stored.MainWindowWidth, 642) << "start " << start;
    const TUiWindow shown = d.Window("TMonthScreen");
    EXPECT_EQ(shown.Client.W, placed.Client.W) << "start " << start;
    EXPECT_EQ(shown.Client.H, placed.Client.H) << "start " << start;
  }
}

// Tools › Colours has no Cancel button: Esc leaves it as OK does (it did
// nothing, and the window stayed in front of the main window).
TEST_F(ToolsJourneys, EscLeavesTheColours) {
  TDesktop& d = Office();
  const TWindow colours = OpenColours(d);
  d.Key("Escape");
  d.WaitForWindowGone("TColorForm");
  d.WaitForActive("TMonthScreen");
}

// Search › Add a day with "45w": 45 working days on from the selected day.
// The result is shown with the question whether to go there; the first
// button goes there (the question asked whether to calculate again, and
// its Yes moved the month instead).
TEST_F(ToolsJourneys, FortyFiveWorkingDaysOnAndGoThere) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Search");
  d.ClickMenuItem(GetText(83));
  const TWindow dialog = d.WaitForWindow("FileMaint");
  d.WaitForActive(dialog);
  d.WaitForFocus(dialog, "FileMaintDate");
  // "Add days to <the selected day>."
  const std::string head = GetText(399) + " ";
  std::string from = LabelWith(d.Snapshot(), "FileMaint", head);
  ASSERT_FALSE(from.empty());
  from = from.substr(from.find(head) + head.size());
  from = from.substr(0, from.find('.'));
  const int32_t start = DayShownAs(from, DayNumberOfDate(2026, 1, 1));
  ASSERT_NE(start, 0) << from;
  // Day 1 is a Sunday: Monday to Friday are the working days of a new office.
  int32_t want = start;
  for (int left = 45; left > 0;) {
    ++want;
    const int weekday = (want - 1) % 7;  // 0 Sunday .. 6 Saturday
    if (weekday != 0 && weekday != 6) --left;
  }
  d.Type("45w");
  d.Key("Return");
  const std::string result = FormatDate(want, false, true);
  const TUiSnapshot shown = d.WaitUntil("the result shown", [&](const TUiSnapshot& s) {
    return !LabelWith(s, "FileMaint", result).empty();
  });
  const std::string text = LabelWith(shown, "FileMaint", result);
  EXPECT_NE(text.find(from), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(406)), std::string::npos) << text;
  // The first button answers the question: the month goes to the result.
  d.Key("Return");
  d.WaitForWindowGone("FileMaint");
  d.ClickMenu("TMonthScreen", "Search");
  d.ClickMenuItem(GetText(89));
  const TWindow goTo = d.WaitForWindow("FileMaint");
  d.WaitForFocus(goTo, "FileMaintDate");
  EXPECT_EQ(d.Text(goTo, "FileMaintDate"), result);
  d.Key("Escape");
  d.WaitForWindowGone("FileMaint");
}

// Edit › Log forms and Edit › Calendar forms open the file dialog on the
// forms of their kind, named as the menu names them (they were offered as
// "Letter templates" and "Report templates").
TEST_F(ToolsJourneys, TheFormsDialogNamesTheFormsItOffers) {
  TDesktop& d = Office();
  struct Case { int item; const char* pattern; } cases[] = {{1254, "(*.DAL)"}, {1253, "(*.DAS)"}};
  for (const Case& c : cases) {
    d.ClickMenu("TMonthScreen", "Edit");
    d.ClickMenuItem(GetText(c.item));
    const TWindow dialog = d.WaitForWindow("QFileDialog");
    d.WaitForActive(dialog);
    EXPECT_EQ(d.Text(dialog, "fileTypeCombo"), GetText(c.item) + " " + c.pattern);
    d.Key("Escape");
    d.WaitForWindowGone("QFileDialog");
  }
}

// F1 in the main window opens the help, as Help › Read Me does (the key
// did nothing).
TEST_F(ToolsJourneys, FOneInTheMainWindowOpensTheHelp) {
  TDesktop& d = Office();
  d.WaitForActive("TMonthScreen");
  d.Key("F1");
  const TWindow help = d.WaitForWindow("QTextBrowser");
  d.CloseWindow(help);
  d.WaitForWindowGone("QTextBrowser");
  d.WaitForActive("TMonthScreen");
}

// Help asked for in a dialog (the Help button of Tools › Colours) opens
// above the dialog and can be read and closed while the dialog waits (it
// opened blocked by the dialog: its close box and its text took no input).
TEST_F(ToolsJourneys, HelpAskedForInADialogCanBeReadAndClosed) {
  TDesktop& d = Office();
  const TWindow colours = OpenColours(d);
  d.Click(colours, "Help");
  const TWindow help = d.WaitForWindow("QTextBrowser");
  d.WaitForActive(help);
  d.CloseWindow(help);
  d.WaitForWindowGone("QTextBrowser");
  d.WaitForActive(colours);
  d.Key("Escape");
  d.WaitForWindowGone("TColorForm");
}

}  // namespace
}  // namespace calvenor::test
