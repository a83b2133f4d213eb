// File maintenance and data exchange on a real desktop, as one person
// working alone in a new office uses them: the restore of a backup set and
// the import of a file saved from a spreadsheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/startup.h"
#include "screens/stopwatch.h"
#include "core/texts.h"
#include "tests/desktop/cardsteps.h"
#include "tests/desktop/desktop.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class AdminJourneys : public DesktopGroup {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
    FillNameTables();  // the month names the Restore menu's dates are written with
  }
};

// The file of the directory whose name is `name` in any case ("" when none).
fs::path FileNamedAnyCase(const fs::path& dir, const std::string& name) {
  const auto upper = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
  };
  if (!fs::is_directory(dir)) return {};
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (upper(e.path().filename().string()) == upper(name)) return e.path();
  return {};
}

// True when a message box shows a text that begins with `text`.
bool AsksWith(const TUiSnapshot& s, const std::string& text) {
  const TUiWindow* box = s.FindWindow("TCalvenorDialog");
  if (box == nullptr) return false;
  for (const TUiControl& c : s.Controls)
    if (c.Window == box->Id && c.Text.rfind(text, 0) == 0) return true;
  return false;
}

// File › Restore in an office of one person (no main user set): the
// restore asks its two questions and puts the set back, keeping the files it
// replaces as the safety set.
TEST_F(AdminJourneys, OnePersonWorkingAloneRestoresABackupSet) {
  TDesktop& d = Office();
  const fs::path backups = d.DataDir() / "BACKUP";
  ASSERT_FALSE(FileNamedAnyCase(backups, "SCHED.BA1").empty()) << "the first start made no backup";
  const std::vector<TRestoreItem> sets = RestoreItems(backups.string(), TodayNumber());
  ASSERT_EQ(sets.size(), 1u);
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem(GetText(1746));
  d.ClickMenuItem(sets[0].Caption);
  d.WaitUntil("the restore asks whether to restore",
              [](const TUiSnapshot& s) { return AsksWith(s, GetText(1779)); });
  d.Click("TCalvenorDialog", GetText(407));
  d.WaitUntil("the restore asks again", [](const TUiSnapshot& s) { return AsksWith(s, GetText(1748)); });
  d.Click("TCalvenorDialog", GetText(407));
  d.WaitForWindowGone("TCalvenorDialog");
  d.WaitForFile(backups / "SCHED.BA9");
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) { return s.Windows.size() == 1; });
  EXPECT_TRUE(fs::exists(d.DataDir() / "SCHED.DAF"));
}

// File › Export and import › Import schedule or log, of a file a person saved
// from a spreadsheet as UTF-8: its heading line is named as not stored, and
// the event keeps its accented letters.
TEST_F(AdminJourneys, AnEventFileSavedFromASpreadsheetKeepsItsAccents) {
  TDesktop& d = Office();
  const fs::path file = d.DataDir() / "from spreadsheet.csv";
  {
    std::ofstream out(file, std::ios::binary);
    out << "\xEF\xBB\xBF" "Entered,Begin,End,Type,Category,Project,Person,Line 1\r\n"
           "5/12/26,5/12/26,5/12/26,A,,,,\"Lunch with Zo\xC3\xAB, \"\"the boss\"\"\""
           ",,,,,,,,,,,,,,,,10:00,11:00,,0.00,0.00,0.00,0.00,,,,,\r\n";
  }
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem(GetText(1631));
  d.ClickMenuItem(GetText(1632));
  const TWindow dialog = d.WaitForWindow("QFileDialog");
  d.WaitForActive(dialog);
  d.Type(file.string());
  d.Key("Return");
  d.WaitUntil("the import's tally", [](const TUiSnapshot& s) { return AsksWith(s, GetText(1957)); });
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  // The description in the program's own characters, the doubled quotes of
  // the spreadsheet's quoting read as one.
  const std::string sched = ReadFile(d.DataDir() / "SCHED.DAF");
  EXPECT_NE(sched.find("Lunch with Zo\xEB, \"the boss\""), std::string::npos);
  EXPECT_EQ(sched.find("Zo\xC3"), std::string::npos);
}

// File › Export and import › Export Project cards, as the first report of a
// session: the file named .CSV is comma-separated with every field quoted,
// the card's quotes left out and its comma kept inside its field.
TEST_F(AdminJourneys, ProjectCardsExportToACommaSeparatedFile) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(editor, "ClientNumber");
  d.Type("ACME2");
  d.Click(editor, "ClientName");
  d.WaitForFocus(editor, "ClientName");
  d.Type("Smith, \"Bob\"");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");

  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem(GetText(1631));
  d.ClickMenuItem("Export Project cards");
  const TWindow report = d.WaitForWindow("ProjectReport");
  d.WaitForActive(report);
  const std::string file = d.Text(report, "ReportFileName");
  ASSERT_EQ(file.substr(file.size() - 4), ".CSV") << file;
  fs::remove(file);
  d.Click(report, "OKbtn");
  d.WaitUntil("the report's end", [](const TUiSnapshot& s) { return AsksWith(s, GetText(1956)); });
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.rfind("\"ACME2\",\"ACME2\",\"Smith, Bob\",\"", 0), 0u) << text;
}

// Tools › Configuration: the office's location for the sun times, typed
// into its two boxes and left with Tab, is saved and shown again the next
// time the configuration opens.
TEST_F(AdminJourneys, TheLocationTypedForTheSunTimesIsSaved) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Tools");
  d.ClickMenuItem("Configuration");
  TWindow config = d.WaitForWindow("Custom");
  d.WaitForActive(config);
  d.Click(config, "RiseSetCheckBox");
  d.WaitForFocus(config, "latitude");
  d.Type("N523000");
  d.Key("Tab");
  d.WaitForFocus(config, "Longitude");
  d.Type("E0132400");
  d.Key("Tab");
  d.Click(config, "Save");
  d.WaitForWindowGone("Custom");
  const std::string main = ReadFile(d.DataDir() / "CFGMAIN.DAF");
  EXPECT_NE(main.find("N:52:30:00"), std::string::npos);
  EXPECT_NE(main.find("E:013:24:00"), std::string::npos);

  d.ClickMenu("TMonthScreen", "Tools");
  d.ClickMenuItem("Configuration");
  config = d.WaitForWindow("Custom");
  d.WaitForActive(config);
  EXPECT_EQ(d.Text(config, "latitude"), "N:52:30:00");
  EXPECT_TRUE(d.Control(config, "latitude").Visible) << "the sun times are not on";
  d.Click(config, "Cancel");
  d.WaitForWindowGone("Custom");
}

// Tools › Configuration with the user's own settings file that cannot be
// replaced (a folder holds its name): the save names the failure and the
// window stays open with the change; once the folder is gone, Save stores
// it and closes the window.
TEST_F(AdminJourneys, OwnSettingsThatCannotBeWrittenAreToldAndSavedLater) {
  TDesktop& d = Office();
  fs::path own;
  for (const fs::directory_entry& e : fs::directory_iterator(d.DataDir())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("CFG", 0) == 0 && name.ends_with(".DAF") && name != "CFGMAIN.DAF") own = e.path();
  }
  ASSERT_FALSE(own.empty()) << "the user's settings file";
  const std::string before = ReadFile(own);
  const TPersonalConfig stored = DecodeRecord<TPersonalConfig>(reinterpret_cast<const uint8_t*>(before.data()));

  d.ClickMenu("TMonthScreen", "Tools");
  d.ClickMenuItem("Configuration");
  const TWindow config = d.WaitForWindow("Custom");
  d.WaitForActive(config);
  fs::rename(own, own.string() + ".aside");
  fs::create_directories(own / "in the way");
  d.Click(config, GetText(2057));  // Show details at once
  d.Click(config, "Save");
  d.WaitUntil("the failed save named", [](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.find("(WPCfg)") != std::string::npos) return true;
    return false;
  });
  d.Shot("own-settings-failed");
  d.Key("Return");
  d.WaitUntil("the configuration open again", [](const TUiSnapshot& s) {
    for (const TUiControl& c : s.Controls)
      if (c.Text.find("(WPCfg)") != std::string::npos) return false;
    return s.FindWindow("Custom") != nullptr;
  });
  d.WaitForActive(config);

  fs::remove_all(own);
  fs::rename(own.string() + ".aside", own);
  d.Click(config, "Save");
  d.WaitForWindowGone("Custom");
  const std::string after = ReadFile(own);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(DecodeRecord<TPersonalConfig>(reinterpret_cast<const uint8_t*>(after.data())).AutoDetail,
            stored.AutoDetail);
}

// The text of a cell of a grid of the configuration window as shown ("" when
// the cell is not on the screen).
std::string ConfigCell(TDesktop& d, const std::string& grid, int col, int row) {
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* window = s.FindWindow("Custom");
  const TUiControl* control = window != nullptr ? s.FindControl(*window, grid) : nullptr;
  const TUiCell* cell = control != nullptr ? s.FindCell(*control, col, row) : nullptr;
  return cell != nullptr ? cell->Text : "";
}

// Initials typed twice in the employee table. Left with Tab, the second AB
// is refused and the keyboard stays in its cell, so the initials typed next
// replace it (they landed in the name beside it). Typed again and left by a
// click on Cancel, nothing is checked: the window asks whether to give the
// changes up and closes (the refusal kept it open and Cancel did nothing).
// The same for a type name emptied in the terms.
TEST_F(AdminJourneys, InitialsTypedTwiceAreRetypedOrGivenUpWithCancel) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Configuration...");
  const TWindow config = d.WaitForWindow("Custom");
  d.WaitForActive(config);
  d.ClickCell(config, "EmpGrid", 0, 1);
  d.WaitForFocus(config, "EmpGrid");
  d.Type("AB");
  d.Key("Tab");
  d.Type("Ann Baker");
  d.Key("Return");
  d.ClickCell(config, "EmpGrid", 0, 2);
  d.Type("AB");
  d.Key("Tab");
  d.WaitUntil("the initials refused", [](const TUiSnapshot& s) { return AsksWith(s, "\"AB\" " + GetText(119)); });
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  d.WaitForActive(config);
  d.Type("CD");
  d.Key("Tab");
  d.Type("Carl Dunn");
  d.Key("Return");
  EXPECT_EQ(ConfigCell(d, "EmpGrid", 0, 2), "CD");
  EXPECT_EQ(ConfigCell(d, "EmpGrid", 1, 2), "Carl Dunn");
  EXPECT_EQ(ConfigCell(d, "EmpGrid", 1, 1), "Ann Baker");

  const std::string before = ReadFile(d.DataDir() / "CFGMAIN.DAF");
  d.ClickCell(config, "EmpGrid", 0, 3);
  d.Type("CD");
  d.Click(config, "Cancel");
  d.WaitUntil("the question whether to give the changes up",
              [](const TUiSnapshot& s) { return AsksWith(s, GetText(28)); });
  d.Click("TCalvenorDialog", GetText(407));
  d.WaitForWindowGone("Custom");
  EXPECT_EQ(ReadFile(d.DataDir() / "CFGMAIN.DAF"), before) << "Cancel stored nothing";

  // A type name emptied and the window left with Cancel: the same.
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Configuration...");
  const TWindow again = d.WaitForWindow("Custom");
  d.WaitForActive(again);
  d.ClickCell(again, "TermSubsGrid", 1, 1);  // the grid grows as it is entered
  d.WaitForFocus(again, "TermSubsGrid");
  d.ClickCell(again, "TermSubsGrid", 1, 2);
  d.Key("F2");
  d.Key("ctrl+a BackSpace Return");
  d.Click(again, "Cancel");
  d.WaitUntil("the question whether to give the changes up",
              [](const TUiSnapshot& s) { return AsksWith(s, GetText(28)); });
  d.Click("TCalvenorDialog", GetText(407));
  d.WaitForWindowGone("Custom");
  EXPECT_EQ(ReadFile(d.DataDir() / "CFGMAIN.DAF"), before) << "Cancel stored nothing";
}

// Search › Go to a date: a date that is none, typed while the small calendar
// follows the typing, is refused and the field gets its date back; the
// calendar goes back with it, so that the arrow keys step from the date the
// field shows (Down was a week after the month the typing had reached).
TEST_F(AdminJourneys, AnArrowAfterARefusedDateStepsFromTheFieldsDate) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Search");
  d.ClickMenuItem(GetText(333));
  const TWindow dialog = d.WaitForWindow("FileMaint");
  d.WaitForActive(dialog);
  d.WaitForFocus(dialog, "FileMaintDate");
  const std::string shown = d.Text(dialog, "FileMaintDate");
  int32_t day = 0;
  for (int32_t n = TodayNumber() - 1000; n < TodayNumber() + 1000 && day == 0; ++n)
    if (FormatDate(n, false, true) == shown) day = n;
  ASSERT_NE(day, 0) << shown;
  d.Type("99/99/99");
  d.Key("Return");
  d.WaitUntil("the date is refused", [](const TUiSnapshot& s) { return AsksWith(s, "\"99/99/99\""); });
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  d.WaitForFocus(dialog, "FileMaintDate");
  EXPECT_EQ(d.Text(dialog, "FileMaintDate"), shown);
  d.Key("Down");
  EXPECT_EQ(d.Text(dialog, "FileMaintDate"), FormatDate(day + 7, false, true));
  d.Key("Escape");
  d.WaitForWindowGone("FileMaint");
}

// File › Delete items on the screens an office has: the omit shows its
// explanation whole (its last line was cut in half at 1280 x 800), above
// its buttons, inside the dialog.
TEST(OmitDialogJourneys, TheOmitShowsItsExplanationWhole) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{1024, 768}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    TDesktop d(width, height);
    d.StartOffice();
    d.ClickMenu("TMonthScreen", "File");
    d.ClickMenuItem(GetText(61));
    const TWindow dialog = d.WaitForWindow("FileMaint");
    d.WaitForActive(dialog);
    d.Shot("omit-" + std::to_string(width) + "x" + std::to_string(height));
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* shown = s.FindWindow("FileMaint");
    ASSERT_NE(shown, nullptr);
    const TUiControl* text = s.FindControl(*shown, "Label1");
    const TUiControl* start = s.FindControl(*shown, "OKbtn");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(text->Text, GetText(328) + "\r\n\r\n" + GetText(329));
    EXPECT_FALSE(text->Cut) << "the explanation is cut off";
    EXPECT_LE(text->Rect.Y + text->Rect.H, start->Rect.Y) << "the explanation runs under the buttons";
    EXPECT_LE(start->Rect.Y + start->Rect.H, shown->Client.Y + shown->Client.H) << "the buttons run off the dialog";
    d.Key("Escape");  // asks whether to stop
    const TWindow question = d.WaitForWindow("Question");
    d.WaitForActive(question);
    d.Click(question, "Yes");
    d.WaitForWindowGone("FileMaint");
  }
}

// A bill dialog for one card, then File › Export and import › Export Project
// cards (contacts program order): the dialog names the file it writes and
// the cards it takes; the file named holds them.
TEST_F(AdminJourneys, AContactsExportNamesItsFileAndTakesTheCardsSelected) {
  TDesktop& d = Office();
  for (const std::string id : {"CX1", "CX2"}) {
    AddCardByMenu(d, id, "Client " + id);
  }
  // The bill dialog for CX1 alone, left with Cancel.
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Bill");
  TWindow report = d.WaitForWindow("ProjectReport");
  d.WaitForActive(report);
  d.Click(report, "clientNumber");
  d.Key("ctrl+a");
  d.Type("CX1");
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");

  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem(GetText(1631));
  d.ClickMenuItem("Export Project cards (contacts program order)");
  report = d.WaitForWindow("ProjectReport");
  d.WaitForActive(report);
  d.Shot("contacts-export-dialog");
  EXPECT_EQ(d.Text(report, "clientNumber"), "") << "no card named: every card goes";
  const std::string file = d.Text(report, "ReportFileName");
  ASSERT_EQ(file, (d.DataDir() / "PROJ.CSV").string());
  fs::remove(file);
  d.Click(report, "OKbtn");
  d.WaitUntil("the report's end", [](const TUiSnapshot& s) { return AsksWith(s, GetText(1956)); });
  std::string told;
  {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* box = s.FindWindow("TCalvenorDialog");
    for (const TUiControl& c : s.Controls)
      if (box != nullptr && c.Window == box->Id && c.Text.rfind(GetText(1956), 0) == 0) told = c.Text;
  }
  EXPECT_NE(told.find(file), std::string::npos) << "the message names the file: " << told;
  d.Shot("contacts-export-done");
  d.Key("Return");
  d.WaitForWindowGone("TCalvenorDialog");
  d.Click(report, "CancelBtn");
  d.WaitForWindowGone("ProjectReport");
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("\"Client CX1\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Client CX2\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"CX2\""), std::string::npos) << text;
}

}  // namespace
}  // namespace calvenor::test
