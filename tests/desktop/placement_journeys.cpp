// Every main form of the program, opened through its menu item or key on a
// real desktop, shows wholly inside the screen: on the common laptop screens
// of 1280 x 800 and 1366 x 768 and on a large one, where the main window
// fills the screen and the other forms place themselves by it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/texts.h"
#include "tests/desktop/desktop.h"
#include "tests/desktop/twooffice.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {
namespace {

// How a form is opened: a key on the main window, or a menu title and item.
struct TOpener {
  std::string What;
  std::string Key;    // a key chord on the main window, or
  std::string Menu;   // the menu bar's title
  int Item = 0;       // and the text of the item
};

// The program's windows that show now, but the menus, by X window.
std::set<unsigned long> ShownWindows(const TUiSnapshot& s) {
  std::set<unsigned long> shown;
  for (const TUiWindow& w : s.Windows)
    if (w.Visible && w.Class != "QMenu") shown.insert(w.Xid);
  return shown;
}

std::string Describe(const TUiWindow& w) {
  return "\"" + w.Caption + "\" (" + (w.Name.empty() ? w.Class : w.Name) + ") at " + std::to_string(w.Frame.X) + "," +
         std::to_string(w.Frame.Y) + " " + std::to_string(w.Frame.W) + "x" + std::to_string(w.Frame.H);
}

// Opens each form in turn from the main window alone and checks that every
// window it shows lies wholly on the screen, frame included; closes them as
// the window frame's button does.
void EveryFormOpensInsideTheScreen(TDesktop& d) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  const std::vector<TOpener> openers = {
      {"the event editor", "Insert", "", 0},
      {"the week screen", "", "View", 65},
      {"the day screen", "", "View", 66},
      {"the phone book", "", "Edit", 1104},
      {"the search and report criteria", "", "Search", 67},
      {"the world times", "", "View", 91},
      {"the calculator", "", "Tools", 1508},
      {"the time zone picker", "", "Tools", 515},
      {"the configuration", "", "Tools", 50},
      {"the help page", "", "Help", 45},
  };
  const TUiWindow main = d.Window("TMonthScreen");
  const std::set<unsigned long> before = ShownWindows(d.Snapshot());
  for (const TOpener& o : openers) {
    SCOPED_TRACE(o.What);
    if (!o.Key.empty()) {
      d.ActivateWindow("TMonthScreen");
      d.WaitForActive("TMonthScreen");
      d.Key(o.Key);
    } else {
      d.ClickMenu("TMonthScreen", o.Menu);
      d.ClickMenuItem(WithoutAccelerator(GetText(o.Item)));
    }
    d.WaitUntil(o.What + " opens", [&](const TUiSnapshot& now) {
      return ShownWindows(now).size() > before.size() && now.Popup < 0;
    });
    // Settled where the window manager put it.
    const TUiSnapshot settled = d.Snapshot();
    for (const TUiWindow& w : settled.Windows) {
      if (!w.Visible || w.Class == "QMenu" || before.count(w.Xid) > 0) continue;
      EXPECT_GE(w.Frame.X, 0) << Describe(w);
      EXPECT_GE(w.Frame.Y, 0) << Describe(w);
      EXPECT_LE(w.Frame.X + w.Frame.W, d.Width()) << Describe(w);
      EXPECT_LE(w.Frame.Y + w.Frame.H, d.Height()) << Describe(w);
    }
    // Closed from the frame, the newest first, until the main window is alone.
    for (int tries = 0; tries < 6; ++tries) {
      const TUiSnapshot now = d.Snapshot();
      const TUiWindow* newest = nullptr;
      for (const TUiWindow& w : now.Windows)
        if (w.Visible && w.Class != "QMenu" && before.count(w.Xid) == 0) newest = &w;
      if (newest == nullptr) break;
      const std::string key = newest->Name.empty() ? newest->Class : newest->Name;
      d.CloseWindow(key);
      d.WaitUntil(o.What + " closes", [&, xid = newest->Xid](const TUiSnapshot& after) {
        return ShownWindows(after).count(xid) == 0;
      });
    }
    ASSERT_EQ(ShownWindows(d.Snapshot()), before) << d.Snapshot().Describe();
  }
  // The main window itself.
  EXPECT_GE(main.Frame.X, 0);
  EXPECT_GE(main.Frame.Y, 0);
  EXPECT_LE(main.Frame.X + main.Frame.W, d.Width());
  EXPECT_LE(main.Frame.Y + main.Frame.H, d.Height());
}

TEST(FormsOnA1280x800Screen, EveryFormOpensWhollyInsideTheScreen) {
  TDesktop d(1280, 800);
  d.StartOffice();
  EveryFormOpensInsideTheScreen(d);
}

TEST(FormsOnA1366x768Screen, EveryFormOpensWhollyInsideTheScreen) {
  TDesktop d(1366, 768);
  d.StartOffice();
  EveryFormOpensInsideTheScreen(d);
}

// A large screen: the main window scales up and the forms follow it.
TEST(FormsOnA1920x1080Screen, EveryFormOpensWhollyInsideTheScreen) {
  TDesktop d(1920, 1080);
  d.StartOffice();
  EveryFormOpensInsideTheScreen(d);
}

// One office used on three screens in turn: the main window kept on the
// smaller screen is neither narrower nor lower on the larger ones, and it
// lies on each screen.
TEST(WindowOnThreeScreens, TheMainWindowKeepsItsSizeFromScreenToScreen) {
  TempDir office;
  const std::filesystem::path data = office.path() / "office";
  std::filesystem::create_directories(data);
  const std::string md = "/MD=" + data.string();
  TUiRect before;
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1024, 768}, {1280, 900}, {1920, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TDesktop d(w, h);
    if (before.W == 0)
      d.StartOffice({md});
    else
      d.StartProgram({md});
    d.WaitForActive("TMonthScreen");
    // Each screen here is wider for its height than the one before: the
    // window kept there is laid out to this screen's proportion, wider.
    const TUiSnapshot s = d.WaitUntil("the main window laid out", [&](const TUiSnapshot& now) {
      const TUiWindow* m = now.FindWindow("TMonthScreen");
      return m != nullptr && m->Frame.W > before.W;
    });
    const TUiWindow main = *s.FindWindow("TMonthScreen");
    EXPECT_GE(main.Frame.H, before.H);
    EXPECT_GE(main.Frame.X, 0);
    EXPECT_GE(main.Frame.Y, 0);
    EXPECT_LE(main.Frame.X + main.Frame.W, w);
    EXPECT_LE(main.Frame.Y + main.Frame.H, h);
    d.Shot("main");
    before = main.Frame;
    d.Key("alt+F4");
    EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
  }
}

// The main timer lays the main window out again on its first tick (about a
// second after the start), which may move and resize it: the window keeps its
// title bar on the screen, where a person takes it to move the window.
TEST(MainWindowOnTheScreen, ItsTitleBarStaysOnTheScreenOnceTheTimerHasLaidItOut) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1024, 768}, {1280, 800}, {1920, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TDesktop d(w, h);
    WriteTwoPersonOffice(d.DataDir());
    d.StartOffice({"/TU=AB"});
    d.WaitForActive("TMonthScreen");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past two ticks of the main timer
    const TUiWindow main = d.Window("TMonthScreen");
    d.Shot("after-the-first-ticks");
    EXPECT_GE(main.Frame.Y, 0) << Describe(main);
    EXPECT_LT(main.Frame.Y, main.Client.Y) << "the title bar lies above the window's inner area: " << Describe(main);
    EXPECT_GE(main.Frame.X, 0) << Describe(main);
    EXPECT_LE(main.Frame.Y + main.Frame.H, h) << Describe(main);
  }
}

}  // namespace
}  // namespace calvenor::test
