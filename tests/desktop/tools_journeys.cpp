// The desk tools and settings windows of the main window on a real desktop,
// as an office worker uses them: the window's place, the colours, the date
// tools and the text-file editors' open dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/texts.h"
#include "tests/desktop/desktop.h"
#include "tests/support/recordtest.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class ToolsJourneys : public DesktopGroup {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT")); }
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
  d.ClickMenu("TMonthScreen", "Tools");
  d.ClickMenuItem(GetText(935));
  const TWindow colours = d.WaitForWindow("TColorForm");
  d.WaitForActive(colours);
  d.Key("Escape");
  d.WaitForWindowGone("TColorForm");
  d.WaitForActive("TMonthScreen");
}

}  // namespace
}  // namespace calvenor::test
