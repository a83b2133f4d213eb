// The main window's menus and file dialogs on a real desktop: a sub-menu
// that lists what the files hold, and the editors' dialogs that take the
// name of a file that does not exist yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/startup.h"
#include "core/texts.h"
#include "screens/stopwatch.h"
#include "tests/desktop/desktop.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class MenuJourneys : public DesktopGroup {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
    FillNameTables();  // the month names the menu's dates are written with
  }
};

// The texts of the items of the sub-menu that opened from the item `from`
// of an open menu.
std::vector<std::string> SubmenuItems(const TUiSnapshot& s, const std::string& from) {
  long parent = -1;
  for (const TUiItem& item : s.Items)
    if (WithoutAccelerator(item.Text) == WithoutAccelerator(from) && item.Submenu) parent = item.Window;
  std::vector<std::string> items;
  for (const TUiWindow& w : s.Windows) {
    if (w.Class != "QMenu" || !w.Visible || w.Id == parent || parent < 0) continue;
    for (const TUiItem& item : s.Items)
      if (item.Window == w.Id) items.push_back(WithoutAccelerator(item.Text));
  }
  return items;
}

// Closes the program's windows from their frames, the active one first,
// until the main window is alone.
void CloseAllButTheMainWindow(TDesktop& d) {
  for (int tries = 0; tries < 8; ++tries) {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* active = s.ActiveWindow();
    if (s.Windows.size() <= 1 || active == nullptr || active->Class == "TMonthScreen") return;
    const std::string key = active->Name.empty() ? active->Class : active->Name;
    const unsigned long xid = active->Xid;
    d.CloseWindow(key);
    d.WaitUntil("the window " + key + " closes", [xid](const TUiSnapshot& after) {
      for (const TUiWindow& w : after.Windows)
        if (w.Xid == xid && w.Visible) return false;
      return true;
    });
  }
}

// The file of the directory whose name is `name` in any case ("" when none).
fs::path FileNamedAnyCase(const fs::path& dir, const std::string& name) {
  const auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
  };
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (lower(e.path().filename().string()) == lower(name)) return e.path();
  return {};
}

// File › Restore lists the backup sets the backup directory holds when it
// opens: the one the first start made, and one made on demand since.
TEST_F(MenuJourneys, FileRestoreListsTheBackupSetsWhenItOpens) {
  TDesktop& d = Office();
  const fs::path backups = d.DataDir() / "BACKUP";
  ASSERT_FALSE(FileNamedAnyCase(backups, "CFGMAIN.BA1").empty()) << "the first start made no backup";
  const auto expected = [&] {
    std::vector<std::string> captions;
    for (const TRestoreItem& item : RestoreItems(backups.string(), TodayNumber())) captions.push_back(item.Caption);
    return captions;
  };
  ASSERT_EQ(expected().size(), 1u);
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem(GetText(1746));
  d.WaitUntil("the Restore menu lists the first start's backup",
              [&](const TUiSnapshot& s) { return SubmenuItems(s, GetText(1746)) == expected(); });
  d.Key("Escape Escape");
  d.WaitUntil("the menus closed", [](const TUiSnapshot& s) { return s.Windows.size() == 1; });

  // A set made on demand while the program runs is there the next time.
  fs::copy_file(FileNamedAnyCase(backups, "CFGMAIN.BA1"), backups / "CFGMAIN.BA0");
  ASSERT_EQ(expected().size(), 2u);
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem(GetText(1746));
  const TUiSnapshot shown = d.WaitUntil("the Restore menu lists both sets", [&](const TUiSnapshot& s) {
    return SubmenuItems(s, GetText(1746)) == expected();
  });
  EXPECT_EQ(SubmenuItems(shown, GetText(1746))[0].rfind(GetText(1864), 0), 0u);
  d.Key("Escape Escape");
  d.WaitUntil("the menus closed", [](const TUiSnapshot& s) { return s.Windows.size() == 1; });
}

// Office › Text database: a name typed in its dialog that does not exist
// yet opens a new database of that name (with the databases' extension),
// which is made once its headings are saved.
TEST_F(MenuJourneys, ANewTextDatabaseByTypingANameThatDoesNotExistYet) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Office");
  d.ClickMenuItem(GetText(1555));
  const TWindow dialog = d.WaitForWindow("QFileDialog");
  d.WaitForActive(dialog);
  d.Type("Clients");
  d.Key("Return");
  // The database window, after any notice that it is new.
  d.WaitUntil("the text database window", [](const TUiSnapshot& s) {
    return s.FindWindow("QFileDialog") == nullptr &&
           (s.FindWindow("infobase") != nullptr || s.FindWindow("TCalvenorDialog") != nullptr);
  });
  while (d.Snapshot().FindWindow("TCalvenorDialog") != nullptr) {
    d.WaitForActive(TWindow("TCalvenorDialog"));  // a key pressed before it is active goes elsewhere
    d.Key("Return");
    d.WaitUntil("the notice answered", [](const TUiSnapshot& s) { return s.FindWindow("infobase") != nullptr; });
  }
  const TWindow database = d.WaitForWindow("infobase");
  d.WaitForActive(database);
  d.Click(database, "+");  // the headings of a new database first
  const TWindow headings = d.WaitForWindow("IBeditForm");
  d.WaitForActive(headings);
  d.Key("ctrl+a");
  d.Type("Name");
  d.Click(headings, "Save");
  d.WaitForWindowGone("IBeditForm");
  d.WaitUntil("the database file made", [&](const TUiSnapshot&) {
    return !FileNamedAnyCase(d.DataDir(), "Clients.DAX").empty();
  });
  CloseAllButTheMainWindow(d);
  const fs::path made = FileNamedAnyCase(d.DataDir(), "Clients.DAX");
  ASSERT_FALSE(made.empty());
  EXPECT_NE(ReadFile(made).find("Name"), std::string::npos);
}

// Edit › Bill formats: a bill format of a new name is written where its
// name says once the editor saves it.
TEST_F(MenuJourneys, ANewBillFormatByTypingANameThatDoesNotExistYet) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem(GetText(1022));
  const TWindow dialog = d.WaitForWindow("QFileDialog");
  d.WaitForActive(dialog);
  d.Type("BILFMT7");
  d.Key("Return");
  const TWindow editor = d.WaitForWindow("EditForm");
  d.WaitForActive(editor);
  EXPECT_NE(d.Window(editor).Caption.find("BILFMT7.DAB"), std::string::npos) << d.Window(editor).Caption;
  d.Click(editor, "EditBox");
  d.WaitForFocus(editor, "EditBox");
  d.Type("Bill for the month");
  d.Click(editor, "OKbtn");
  // Saved through its save dialog, offered with the new file's name.
  const TWindow save = d.WaitForWindow("QFileDialog");
  d.WaitForActive(save);
  d.Key("Return");
  d.WaitForWindowGone("EditForm");
  const fs::path file = d.DataDir() / "BILFMT7.DAB";
  d.WaitForFile(file);
  EXPECT_NE(ReadFile(file).find("Bill for the month"), std::string::npos) << ReadFile(file);
}

// Search › Search and report: a report type that forces the orientation
// and the page length (the weekly sheet: landscape, standard length)
// disables the other buttons; Reset gives the criteria back to the listing,
// whose buttons are all open again.
TEST_F(MenuJourneys, ResetInTheSearchDialogOpensThePageButtonsAgain) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Search");
  d.ClickMenuItem("Search and report");
  const TWindow hunt = d.WaitForWindow("THunt");
  d.WaitForActive(hunt);
  // The weekly sheet: third from the end of the schedule's list.
  const TUiControl types = d.Control(hunt, "ReportType");
  d.ClickIn(hunt, "ReportType", {types.Rect.W - 8, types.Rect.H / 2});  // its arrow: the list opens
  d.Key("End Up Up Up Return");
  d.WaitUntil("the weekly sheet is chosen", [&](const TUiSnapshot&) { return d.Text(hunt, "ReportType") == GetText(689); });
  EXPECT_FALSE(d.Control(hunt, "PortraitBtn").Enabled);
  EXPECT_FALSE(d.Control(hunt, "ShortLengthBtn").Enabled);
  d.ClickMenu(hunt, GetText(1137));
  d.ClickMenuItem(GetText(1138));
  d.WaitUntil("the listing is shown again", [&](const TUiSnapshot&) { return d.Text(hunt, "ReportType") == GetText(672); });
  EXPECT_TRUE(d.Control(hunt, "PortraitBtn").Enabled);
  EXPECT_TRUE(d.Control(hunt, "LandscapeBtn").Enabled);
  EXPECT_TRUE(d.Control(hunt, "ShortLengthBtn").Enabled);
  d.Click(hunt, "CancelBtn");
  d.WaitForWindowGone("THunt");
}

}  // namespace
}  // namespace calvenor::test
