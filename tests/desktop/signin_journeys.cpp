// A new office on a real desktop: its main user sets it up with a password,
// then two more people sign in; each person answers the configuration (and
// the office its time zone) once, and what each set is theirs afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

// Closes the help page a first session opens, if it shows.
void CloseHelpIfShown(TDesktop& d) {
  const TUiSnapshot s = d.Snapshot();
  if (s.FindWindow("QTextBrowser") == nullptr) return;
  d.CloseWindow("QTextBrowser");
  d.WaitForWindowGone("QTextBrowser");
}

// Saves the configuration shown; picks the first city when the time zone
// is asked. Returns whether it was asked.
bool SaveConfiguration(TDesktop& d) {
  d.Click("Configuration", "Save");
  const TUiSnapshot s = d.WaitUntil("the configuration saved", [](const TUiSnapshot& n) {
    return n.FindWindow("Configuration") == nullptr || n.FindWindow("Time zone") != nullptr;
  }, 20000);
  if (s.FindWindow("Time zone") == nullptr) return false;
  d.WaitForActive("Time zone");
  d.DoubleClickCell("Time zone", "TListBox", 0, 0);
  d.WaitForWindowGone("Time zone", 20000);
  d.WaitForWindowGone("Configuration", 20000);
  return true;
}

// Signs in with `initials` in the centred sign-in box.
void SignIn(TDesktop& d, const std::string& initials) {
  const TWindow box = d.WaitForWindow("TPWDlg");
  d.WaitForActive(box);
  const TUiWindow w = d.Window(box);
  // Centred on the screen (it stood at the top left corner).
  EXPECT_NEAR(w.Frame.X + w.Frame.W / 2, d.Width() / 2, 40);
  EXPECT_NEAR(w.Frame.Y + w.Frame.H / 2, d.Height() / 2, 60);
  d.Type(initials);
  d.Key("Return");
}

// Whether the configuration shows at this start (it opens at the main
// window's first timer tick, after the window is shown): when `expected`,
// waited for; otherwise looked for over the first ticks. It is saved, and
// the help page a first session opens is closed, until the main window
// stands alone.
bool ConfigurationShown(TDesktop& d, bool expected, bool& zoneAsked) {
  zoneAsked = false;
  bool shown = false;
  if (expected) {
    d.WaitForWindow("Configuration", 20000);
    shown = true;
  } else {
    d.WaitForActive("TMonthScreen", 20000);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!shown && std::chrono::steady_clock::now() < until) {
      shown = d.Snapshot().FindWindow("Configuration") != nullptr;
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (shown) {
    d.WaitForActive("Configuration");
    zoneAsked = SaveConfiguration(d);
    d.WaitUntil("the help page or the main window", [](const TUiSnapshot& n) {
      const TUiWindow* main = n.FindWindow("TMonthScreen");
      return n.FindWindow("QTextBrowser") != nullptr || (main != nullptr && n.Active == main->Id);
    }, 20000);
    CloseHelpIfShown(d);
  }
  d.WaitForActive("TMonthScreen");
  return shown;
}

void Quit(TDesktop& d) {
  d.Key("alt+F4");
  EXPECT_EQ(d.WaitForExit(), 0) << d.ProgramLog();
}

TEST(NewOfficeSignIns, EachPersonAnswersTheConfigurationOnceAndKeepsWhatTheySet) {
  TDesktop d(1280, 800);
  // The first session: no initials yet. The main user enters the office's
  // people, names himself the main user and asks for a password.
  d.StartProgram();
  d.WaitForWindow("Configuration", 20000);
  d.WaitForActive("Configuration");
  const char* people[][2] = {{"AB", "Anne Baker"}, {"CD", "Carl Dunn"}, {"EF", "Eva Fox"}};
  for (int row = 1; row <= 3; ++row) {
    d.ClickCell("Configuration", "EmpGrid", 0, row);
    d.Type(people[row - 1][0]);
    d.Key("Tab");
    d.Type(people[row - 1][1]);
    d.Key("Return");
  }
  d.Click("Configuration", "Ask for a password");
  const auto initialsShown = [](const TUiSnapshot& n) {
    const TUiWindow* w = n.FindWindow("Configuration");
    const TUiControl* c = w != nullptr ? n.FindControl(*w, "MainUserInitials") : nullptr;
    return c != nullptr && c->Visible;
  };
  d.Click("Configuration", "MultiUserCheckBox");
  if (!initialsShown(d.Snapshot())) d.Key("space");
  d.WaitUntil("the main user's box", initialsShown);
  d.Click("Configuration", "MainUserInitials");
  d.Type("AB");
  d.Shot("first-configuration");
  EXPECT_TRUE(SaveConfiguration(d));
  d.WaitUntil("the help page or the main window", [](const TUiSnapshot& n) {
    const TUiWindow* main = n.FindWindow("TMonthScreen");
    return n.FindWindow("QTextBrowser") != nullptr || (main != nullptr && n.Active == main->Id);
  }, 20000);
  CloseHelpIfShown(d);
  d.WaitForActive("TMonthScreen");
  Quit(d);

  // The main user's sign-in: no configuration again; the password asked for
  // in the first session is set now.
  d.StartProgram();
  SignIn(d, "AB");
  const TWindow password = d.WaitForWindow("TPWDlg");
  d.WaitForActive(password);
  d.Type("secret");
  d.Key("Return");
  d.Key("Return");  // the new password is shown; OK
  bool zone = false;
  EXPECT_FALSE(ConfigurationShown(d, false, zone)) << "the main user asked again";
  Quit(d);

  // Two more people: each answers his own configuration once, the time zone
  // never (it is the office's, set by the main user).
  for (const char* who : {"CD", "EF"}) {
    SCOPED_TRACE(who);
    for (int start = 1; start <= 2; ++start) {
      d.StartProgram();
      SignIn(d, who);
      EXPECT_EQ(ConfigurationShown(d, start == 1, zone), start == 1) << "start " << start;
      EXPECT_FALSE(zone);
      if (start == 2) {
        // Tools > Configuration saved again later: it closes, asking nothing
        // (it opened the time zone and then asked whether to close without
        // saving).
        d.ClickMenu("TMonthScreen", "Tools");
        d.ClickMenuItem("Configuration");
        d.WaitForActive("Configuration");
        EXPECT_FALSE(SaveConfiguration(d)) << "the time zone was asked";
        d.WaitForActive("TMonthScreen");
        EXPECT_EQ(d.Snapshot().FindWindow("TCalvenorDialog"), nullptr);
      }
      Quit(d);
    }
  }
}

}  // namespace
}  // namespace calvenor::test
