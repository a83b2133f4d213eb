#pragma once
// The desktop harness: the built program in a real X window, driven as a
// person drives it.
//
// A TDesktop is an X server of its own (Xvfb on a free display) with a
// window manager (openbox, with the harness's own configuration), a
// run-time directory, a home and a data directory of its own, so that
// desktops of several tests run side by side. It starts the program there
// and drives it with real X input (XTest through libxdo): keys, typed text,
// mouse moves, clicks and drags. Where a control is comes from the
// program's own snapshot of its windows (CALVENOR_UI_PROBE, see
// platform/uiprobe.h): controls are named by their component name
// ("Description", "OKBtn") or, where they have none, by their text ("Save").
//
//   TDesktop d;                                   // 1280 x 800
//   d.StartOffice();                              // a new office, past the first start
//   d.Key("Insert");
//   auto w = d.WaitForWindow("Event");
//   d.Click(w, "Description");
//   d.Type("Dentist");
//   d.Key("ctrl+s");
//   d.WaitForWindowGone("Event");
//
// Every action is a step: after it the harness makes a round trip to the
// program (a snapshot) and fails the journey when the program died (with the
// signal's name). A step that fails throws TJourneyFailure, which ends the
// test with the step, the reason, the windows shown and a screenshot
// (build/desktop-shots/<suite>.<test>/<step>.png). A failed EXPECT_ in a
// test that holds a desktop also leaves a screenshot.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/support/uisnapshot.h"

namespace calvenor::test {

// A journey step that failed: the message names the step, what was waited
// for, what the program showed and the screenshot taken.
class TJourneyFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A window of the program, found again by its key at each step: its
// caption, its title, its form name or its class (TUiSnapshot::FindWindow).
struct TWindow {
  TWindow() = default;
  TWindow(const char* key) : Key(key) {}
  TWindow(std::string key) : Key(std::move(key)) {}
  std::string Key;
};

// A place in a window or control: pixels from its top left corner.
struct TAt {
  int X = 0, Y = 0;
};

class TDesktop {
 public:
  // Starts Xvfb with a screen of width x height, and openbox on it.
  explicit TDesktop(int width = 1280, int height = 800);
  // Ends the program (if it runs), openbox and Xvfb.
  ~TDesktop();
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The X display (":N").
  const std::string& Display() const { return display_; }
  // The data directory the program is started on unless the arguments
  // name another one with /MD=.
  std::filesystem::path DataDir() const { return data_.path() / "office"; }

  // --- the program
  // Starts the built program with the arguments (a "/MD=" of DataDir()
  // added unless one is given) and waits for its first window.
  void StartProgram(const std::vector<std::string>& args = {});
  // Starts the built program as StartProgram does, without waiting for it
  // (the latency bench times the start from here, watching the screen).
  void LaunchProgram(const std::vector<std::string>& args = {});
  // Whether the program started takes snapshot requests yet (its probe
  // listens); a request made before would end it.
  bool ProgramListening() const;
  // StartProgram, then the first start of a new office (the configuration
  // and the time zone saved as offered) until the main window alone shows
  // and is active.
  void StartOffice(const std::vector<std::string>& args = {});
  bool ProgramRunning();
  // Waits for the program to end by itself: its exit code (fails the step on
  // a signal or after `ms`).
  int WaitForExit(int ms = 15000);
  // Asks the program to end (SIGTERM) and waits for it; kills it after `ms`.
  void StopProgram(int ms = 10000);
  // The program's standard output and error so far.
  std::string ProgramLog() const;

  // --- what the program shows
  TUiSnapshot Snapshot();
  // Waits until the window shows; returns it.
  TWindow WaitForWindow(const std::string& key, int ms = 10000);
  void WaitForWindowGone(const std::string& key, int ms = 10000);
  // Waits until the window is the active window (the one taking keys).
  void WaitForActive(const TWindow& window, int ms = 10000);
  // Waits until the named control of the window has the keyboard focus.
  void WaitForFocus(const TWindow& window, const std::string& control, int ms = 10000);
  // Waits until `ready` holds for a snapshot; `what` names it in a failure.
  TUiSnapshot WaitUntil(const std::string& what, const std::function<bool(const TUiSnapshot&)>& ready,
                        int ms = 10000);
  // The window and the control as shown now (the step fails when missing).
  TUiWindow Window(const TWindow& window);
  TUiControl Control(const TWindow& window, const std::string& control);
  // The text of a control as shown now.
  std::string Text(const TWindow& window, const std::string& control) { return Control(window, control).Text; }

  // --- mouse (places in screen pixels are taken from the snapshot)
  void Click(const TWindow& window, const std::string& control);
  // A click at a place in the control (pixels from its top left corner).
  void ClickIn(const TWindow& window, const std::string& control, TAt at);
  // A click at a place in the window's client area.
  void ClickAt(const TWindow& window, TAt at);
  void DoubleClickIn(const TWindow& window, const std::string& control, TAt at);
  void ShiftClickIn(const TWindow& window, const std::string& control, TAt at);
  // The pointer moved onto a place in the control, no button held (hovering).
  void MoveIn(const TWindow& window, const std::string& control, TAt at);
  void RightClickIn(const TWindow& window, const std::string& control, TAt at);
  // A click in a grid's cell or a list box's line (col 0), as shown now.
  void ClickCell(const TWindow& window, const std::string& control, int col, int row);
  void DoubleClickCell(const TWindow& window, const std::string& control, int col, int row);
  // Presses the left button at one place of a control, moves in steps to
  // another place (of the same control or of `toControl`) and releases it.
  void Drag(const TWindow& window, const std::string& control, TAt from, const std::string& toControl, TAt to);
  // A click on a title of the window's menu bar, or on an item of the open
  // menu ("&" marks left out).
  void ClickMenu(const TWindow& window, const std::string& title);
  void ClickMenuItem(const std::string& item);

  // --- the window manager, as a person uses the frame or the task bar
  // Asks the window manager to close the window (its frame's close button).
  void CloseWindow(const TWindow& window);
  // Asks the window manager to activate the window (raise it and give it
  // the keyboard).
  void ActivateWindow(const TWindow& window);
  // Asks the window manager to give the window's client area this size, as
  // a drag of the frame's edge does.
  void ResizeWindow(const TWindow& window, int width, int height);
  // Whether the window manager stacks the first window over the second (as
  // shown in a snapshot).
  bool StackedAbove(const TUiWindow& upper, const TUiWindow& lower);

  // --- keyboard: to whatever has the X input focus, as a person types
  // Key chords, one or more separated by spaces: "Return", "shift+Insert",
  // "alt+f", "ctrl+s", "Tab Tab".
  void Key(const std::string& chords);
  // Text typed key by key (UTF-8; letters, digits, punctuation, spaces).
  void Type(const std::string& text);

  // --- files
  // Waits until the file exists (and, with a test, until the test holds).
  void WaitForFile(const std::filesystem::path& path, int ms = 10000,
                   const std::function<bool()>& test = nullptr);

  // --- screenshots
  // The whole screen as a PNG in build/desktop-shots/<suite>.<test>/; its path.
  std::filesystem::path Shot(const std::string& name);

  // Fails the current step: the message, the windows shown and a screenshot.
  [[noreturn]] void Fail(const std::string& why);

 private:
  struct X;
  // A snapshot; none when the program has ended by itself (a death by a
  // signal fails the step).
  std::optional<TUiSnapshot> TrySnapshot();
  void Step(const std::string& name);
  void AfterStep();
  // Waits until the window manager has handled what the X server sent it so
  // far (a click it passes on, a request to close or activate a window).
  void WindowManagerRoundTrip();
  void CheckAlive();
  // Waits until a window of the program takes keys: one is active, and it
  // is the modal window when one shows.
  void WaitForKeyboard();
  void MoveTo(int x, int y);
  // The pointer to a place of the screen, once the window (or the X window)
  // is uppermost there.
  void PointAt(const TWindow& window, int x, int y);
  void PointAt(unsigned long xid, int x, int y);
  void Button(int button, int clicks, const char* held);
  // Whether the X server shows the window mapped, its client area where
  // the snapshot says.
  bool ShownWhereSaid(const TUiWindow& w);
  // Whether the X window, or the frame around it, is on the screen.
  bool OnScreen(unsigned long xid);
  // The window once the X server shows it where the program says (after
  // the window manager has placed it), or as it is after 10 s.
  TUiWindow PlacedWindow(const TWindow& window);
  TUiRect ControlRect(const TWindow& window, const std::string& control);
  TUiRect CellRect(const TWindow& window, const std::string& control, int col, int row);
  void StartServer();
  void StartWindowManager();
  void EndProcess(pid_t& pid, int ms);
  void ReapProgram(int status);

  int width_, height_;
  TempDir data_;
  std::string display_;
  std::unique_ptr<X> x_;
  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  unsigned long wmProbe_ = 0;  // a window of the harness's own, never shown
  int wmAnswers_ = 0;          // the window manager answers round trips (1), does not (-1)
  pid_t program_ = -1;
  std::string programEnd_;  // how the program ended, once it has
  int endStatus_ = 0;       // its wait status then
  bool programDied_ = false;  // killed by a signal, not yet reported
  std::filesystem::path probe_;
  std::filesystem::path log_;
  int step_ = 0;
  std::string stepName_;
  int stepDelayMs_ = 0;
  bool shotEveryStep_ = false;
};

// A group of journeys (one gtest suite) on one desktop and one program
// start: the desktop is made at the group's first journey and ended after
// its last. Each journey begins at the main window alone: when the program
// has ended (a crash in an earlier journey) or shows another window (a
// journey that failed half-way), it is started again on the same office.
//
//   class MonthJourneys : public DesktopGroup {};
//   TEST_F(MonthJourneys, ...) { TDesktop& d = Office(); ... }
class DesktopGroup : public ::testing::Test {
 public:
  static void TearDownTestSuite() { desktop_.reset(); }

 protected:
  static TDesktop& Office(int width = 1280, int height = 800);

 private:
  static std::unique_ptr<TDesktop> desktop_;
};

// The line of the main window's day list that shows `text`, -1 when none
// does.
int DayListRow(const TUiSnapshot& s, const std::string& text);

// The texts of the controls of the window `key` shows now, a line each (a
// message box's text among them); empty when no such window shows.
std::string WindowText(TDesktop& d, const std::string& key);

}  // namespace calvenor::test
