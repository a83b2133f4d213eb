// The program's latency as a person sees it: the built program under an X
// server of its own (Xvfb) with a window manager (openbox), on a generated
// office of N events (one in ten recurring every week for a year), driven
// with real keys and clicks (XTest). Each action is timed from the input
// sent to the last paint of the screen once it has settled: the X server
// reports every paint of every window (DAMAGE), and the action is over when
// nothing has been painted for a quiet period (100 ms by default) and the
// program shows what the action leads to (checked with a snapshot of its
// windows after the quiet period, so the check costs the program nothing
// while it works). The time taken is that of the last paint.
//
// An empty Qt window's start (bench/floor with "stay") is timed beside the
// program's start in the same run, as the floor of a start on this machine.
// Both run with a session bus, as on a desktop: the bench starts one
// (dbus-run-session) when it is run without (CALVENOR_LATENCY_NO_BUS=1 in
// the environment times them without a bus).
//
//   calvenor_latency [--events 10000,100000,1000000] [--rounds 5]
//                    [--start-rounds N] [--listing-rounds 3] [--quiet-ms 100] [--offices DIR]
//                    [--no-keys] [--actions steps,goto,day,week,editor,search]
//
// --start-rounds times the start that many times (as many as --rounds by
// default); --no-keys leaves out the rounds of keys after the start (the
// start, and the listing's rounds, alone); --actions times only the groups
// of keys it names (all of them by default), to look at one action closely.
//
// With --offices, each generated office is kept in DIR/<events> and used
// again by later runs of the same day (the events lie around the day they
// were made), so that a run spends its time on the timing alone; the
// events the run saves stay in it.
//
// Prints, for each office, the machine's load average before and after and
// a table of min, median and max per action in milliseconds. A benchmark
// run by hand, not a test: the numbers depend on the machine and its load.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "events/recur.h"
#include "tests/desktop/desktop.h"
#include "tests/fixtures/calfixtures.h"

// Last: the X headers define macros (None, Status, Bool) that clash with
// names in the headers above.
extern "C" {
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
}

extern char** environ;

namespace calvenor {
namespace {

using Clock = std::chrono::steady_clock;
using test::TDesktop;
using test::TUiSnapshot;
using test::TUiWindow;
using test::TWindow;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Every paint on the display, as the X server reports it, and input sent
// through XTest, on a connection of its own.
class TPaintWatch {
 public:
  explicit TPaintWatch(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr) throw std::runtime_error("cannot open the display " + display);
    int error = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(dpy_, &damageEvent_, &error))
      throw std::runtime_error("the X server has no DAMAGE extension");
    if (!XTestQueryExtension(dpy_, &error, &error, &major, &minor))
      throw std::runtime_error("the X server has no XTEST extension");
    Track(DefaultRootWindow(dpy_));
    XSync(dpy_, False);
  }
  ~TPaintWatch() { XCloseDisplay(dpy_); }
  TPaintWatch(const TPaintWatch&) = delete;
  TPaintWatch& operator=(const TPaintWatch&) = delete;

  // Waits until nothing has been painted for `quietMs` (at most `limitMs`).
  void Settle(int quietMs, int limitMs = 10000) {
    const auto until = Clock::now() + std::chrono::milliseconds(limitMs);
    Pump();
    auto last = Clock::now();
    painted_ = false;
    while (Clock::now() < until) {
      Wait(5);
      if (Pump()) last = lastPaint_;
      if (MsBetween(last, Clock::now()) >= quietMs) return;
    }
  }

  // The milliseconds from `from` to the last paint before `quietMs` of no
  // paint, once `done` holds (asked after each quiet period); -1 when
  // nothing was painted, or `done` did not hold, within `limitMs`. `done`
  // runs beside the watch: a program that is busy answers it late, and the
  // paints it makes meanwhile are taken as they come, so the time is that of
  // the last paint, not of the answer.
  double Measure(Clock::time_point from, int quietMs, int limitMs, const std::function<bool()>& done) {
    const auto until = from + std::chrono::milliseconds(limitMs);
    Clock::time_point checked{};
    bool everChecked = false;
    bool held = false;  // `done` held after the paint `checked`
    while (Clock::now() < until) {
      Pump();
      const auto now = Clock::now();
      if (painted_ && MsBetween(lastPaint_, now) >= quietMs) {
        if (held) return MsBetween(from, lastPaint_);
        // Asked again after a further paint, or a while after the last ask.
        if (!everChecked || checked != lastPaint_ || MsBetween(askedAt_, now) > 250) {
          everChecked = true;
          checked = lastPaint_;
          if (!done || Ask(done, until)) {
            // Painted since the ask began: the screen settles first.
            if (lastPaint_ == checked) return MsBetween(from, checked);
            held = true;
          }
          askedAt_ = Clock::now();
          continue;
        }
      }
      Wait(painted_ ? std::max(1, quietMs - int(MsBetween(lastPaint_, now))) : 20);
    }
    return -1;
  }

  // Starts a measurement: forgets the paints so far.
  Clock::time_point Begin() {
    Pump();
    painted_ = false;
    return Clock::now();
  }

  // Presses and releases a chord ("Next", "ctrl+s", "Return"); the time the
  // first key went down.
  Clock::time_point Key(const std::string& chord) {
    std::vector<KeyCode> codes;
    std::stringstream in(chord);
    std::string part;
    while (std::getline(in, part, '+')) {
      std::string name = part == "ctrl" ? "Control_L" : part == "shift" ? "Shift_L" : part == "alt" ? "Alt_L" : part;
      const KeySym sym = XStringToKeysym(name.c_str());
      const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
      if (code == 0) throw std::runtime_error("the key \"" + part + "\" is unknown to the X server");
      codes.push_back(code);
    }
    const auto from = Begin();
    for (KeyCode c : codes) XTestFakeKeyEvent(dpy_, c, True, CurrentTime);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(dpy_, *c, False, CurrentTime);
    XFlush(dpy_);
    return from;
  }

  // The window that has the keyboard's focus, as the X server has it.
  Window Focus() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &w, &revert);
    return w;
  }

  // Waits until the focus has gone from `from` to a window (at most
  // `limitMs`), asking the X server alone; whether it has.
  bool WaitForFocusOtherThan(Window from, int limitMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < until) {
      const Window w = Focus();
      if (w != from && w != None && w != PointerRoot) return true;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XSync(dpy_, False);
  }

  // A click of the left button where the pointer is; the time it went down.
  Clock::time_point Click() {
    const auto from = Begin();
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XFlush(dpy_);
    return from;
  }

 private:
  // Reports the paints of the window and of every window made in it.
  void Track(Window w) {
    if (!tracked_.insert(w).second) return;
    XSelectInput(dpy_, w, SubstructureNotifyMask);
    XDamageCreate(dpy_, w, XDamageReportRawRectangles);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy_, w, &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) Track(children[i]);
      if (children != nullptr) XFree(children);
    }
  }

  // Handles the events that have come; whether a paint was among them.
  bool Pump() {
    bool paint = false;
    while (XPending(dpy_) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == damageEvent_ + XDamageNotify) {
        paint = true;
      } else if (e.type == CreateNotify) {
        Track(e.xcreatewindow.window);
      } else if (e.type == DestroyNotify) {
        tracked_.erase(e.xdestroywindow.window);
      }
    }
    if (paint) {
      painted_ = true;
      lastPaint_ = Clock::now();
    }
    return paint;
  }

  // Asks `done` on a thread of its own while the paints go on being taken.
  bool Ask(const std::function<bool()>& done, Clock::time_point until) {
    auto answer = std::async(std::launch::async, done);
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      Pump();
      Wait(5);
      if (Clock::now() > until + std::chrono::seconds(60)) break;
    }
    return answer.get();
  }

  void Wait(int ms) {
    if (XPending(dpy_) > 0) return;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    ::poll(&p, 1, ms);
  }

  Display* dpy_ = nullptr;
  int damageEvent_ = 0;
  std::unordered_set<Window> tracked_;
  bool painted_ = false;
  Clock::time_point lastPaint_{};
  Clock::time_point askedAt_{};
};

struct TOptions {
  std::vector<int> events{10000, 100000, 1000000};
  int rounds = 5;
  int startRounds = -1;  // the rounds of the start; -1 for `rounds`
  int listingRounds = 3;
  int quietMs = 100;
  bool keys = true;     // the rounds of keys after the start
  std::string actions;  // the groups of keys timed, comma-separated; empty for all
  bool Times(const std::string& group) const {
    return actions.empty() || ("," + actions + ",").find("," + group + ",") != std::string::npos;
  }
  std::string offices;  // where the generated offices are kept between runs
};

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

int32_t TodayNumber() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The office's schedule replaced by `count` generated events from two years
// before today to a year after, one in ten recurring every week for a year,
// and its table of recurring events made anew.
void WriteOffice(const std::filesystem::path& dataDir, int count) {
  const int32_t today = TodayNumber();
  State.Today = today;
  Paths.DataDir = dataDir.string();
  if (!SetDataDirPaths()) throw std::runtime_error("the data directory's paths are too long");
  const auto adjust = [](int32_t n, TEventRecord& rec) { bench::MakeScatteredRecurring(n, rec); };
  if (!test::WriteLargeSchedule((dataDir / "SCHED.DAF").string(), count, today - 2 * 365, 3 * 365, 17, today, adjust))
    throw std::runtime_error("the schedule could not be written");
  if (!BuildRecurTable().ok()) throw std::runtime_error("the table of recurring events could not be made");
}

// The times of each action, in the order the actions were first timed.
class TResults {
 public:
  void Add(const std::string& action, double ms) {
    if (times_.find(action) == times_.end()) order_.push_back(action);
    times_[action].push_back(ms);
  }
  void Print(int events, const std::string& loadBefore, const std::string& loadAfter) const {
    std::printf("\n%d events; load average before %s, after %s\n", events, loadBefore.c_str(), loadAfter.c_str());
    std::printf("| action | n | min ms | median ms | max ms |\n|---|---|---|---|---|\n");
    for (const std::string& action : order_) {
      std::vector<double> t = times_.at(action);
      std::vector<double> ok;
      for (double v : t)
        if (v >= 0) ok.push_back(v);
      std::sort(ok.begin(), ok.end());
      const int failed = int(t.size() - ok.size());
      if (ok.empty()) {
        std::printf("| %s | 0 | - | - | - |%s\n", action.c_str(), failed ? " (not settled)" : "");
        continue;
      }
      const double median =
          ok.size() % 2 == 1 ? ok[ok.size() / 2] : (ok[ok.size() / 2 - 1] + ok[ok.size() / 2]) / 2;
      std::printf("| %s | %zu | %.0f | %.0f | %.0f |", action.c_str(), ok.size(), ok.front(), median, ok.back());
      if (failed > 0) std::printf(" %d not settled", failed);
      std::printf("\n");
    }
    std::fflush(stdout);
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::vector<double>> times_;
};

// Whether the snapshot shows the window (by its key) active and no modal
// window but it.
bool ActiveIs(const TUiSnapshot& s, const std::string& key) {
  const TUiWindow* w = s.FindWindow(key);
  return w != nullptr && s.Active == w->Id && (s.Modal < 0 || s.Modal == w->Id);
}

// Whether the main window alone shows, and takes the keys.
bool MainAlone(const TUiSnapshot& s) {
  const TUiWindow* main = s.FindWindow("TMonthScreen");
  return main != nullptr && s.Windows.size() == 1 && s.Active == main->Id;
}

// The empty Qt window started on the display; its process.
pid_t StartEmptyWindow(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("QT_QPA_PLATFORM=xcb");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = CALVENOR_EMPTY_PROGRAM, stay = "stay";
  char* argv[] = {program.data(), stay.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  return pid;
}

void EndEmptyWindow(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The main window's date format, as the office's settings give it: the
// dialog's field is read to check that it agrees.
std::string DateText(int32_t day) { return FormatDate(day, false, true); }

// The office of `events` events kept under `offices` (made there when it
// is missing, or was made on another day: its events lie around the day it
// was made); empty when the offices are not kept.
std::filesystem::path KeptOffice(const std::string& offices, int events) {
  if (offices.empty()) return {};
  const std::filesystem::path dir = std::filesystem::absolute(offices) / std::to_string(events);
  const std::filesystem::path mark = dir / "MADE.TXT";
  std::ifstream in(mark);
  int32_t made = 0;
  if (in >> made && made == TodayNumber()) return dir;
  std::printf("\n== %d events: making the office in %s\n", events, dir.c_str());
  std::fflush(stdout);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir.parent_path());
  {
    TDesktop maker(1280, 800);
    maker.StartOffice();
    maker.StopProgram();
    WriteOffice(maker.DataDir(), events);
    std::filesystem::copy(maker.DataDir(), dir, std::filesystem::copy_options::recursive);
  }
  std::ofstream(mark) << TodayNumber() << "\n";
  return dir;
}

void RunOffice(const TOptions& o, int events) {
  const std::filesystem::path kept = KeptOffice(o.offices, events);
  const std::string loadBefore = LoadAverage();
  TDesktop d(1280, 800);
  std::vector<std::string> args;
  if (kept.empty()) {
    std::printf("\n== %d events: making the office\n", events);
    std::fflush(stdout);
    d.StartOffice();
    d.StopProgram();
    WriteOffice(d.DataDir(), events);
  } else {
    std::printf("\n== %d events: the office in %s\n", events, kept.c_str());
    std::fflush(stdout);
    args.push_back("/MD=" + kept.string());
  }
  TPaintWatch watch(d.Display());
  TResults r;
  const int q = o.quietMs;
  const auto settle = [&] { watch.Settle(std::max(300, 3 * q)); };

  // The start, and the empty window's start beside it.
  const int startRounds = o.startRounds < 0 ? o.rounds : std::max(1, o.startRounds);
  for (int round = 0; round < startRounds; ++round) {
    settle();
    const auto emptyFrom = watch.Begin();
    const pid_t empty = StartEmptyWindow(d.Display());
    r.Add("an empty Qt window's start", watch.Measure(emptyFrom, q, 30000, nullptr));
    EndEmptyWindow(empty);
    settle();
    const auto from = watch.Begin();
    d.LaunchProgram(args);
    r.Add("start to the main window painted", watch.Measure(from, q, 180000, [&] {
      return d.ProgramListening() && MainAlone(d.Snapshot());
    }));
    if (round + 1 < startRounds) d.StopProgram();
  }
  d.WaitUntil("the main window alone after the start", MainAlone, 30000);

  // A timed key: from the key to the screen settled with `done` holding.
  const auto timedKey = [&](const std::string& action, const std::string& chord, const std::function<bool()>& done,
                            int limitMs = 60000) {
    settle();
    const auto from = watch.Key(chord);
    const double ms = watch.Measure(from, q, limitMs, done);
    r.Add(action, ms);
    if (ms < 0) std::printf("  %s: not settled within %d ms\n", action.c_str(), limitMs);
  };
  const auto mainAlone = [&] { return MainAlone(d.Snapshot()); };
  const auto active = [&](const std::string& key) { return [&d, key] { return ActiveIs(d.Snapshot(), key); }; };
  const auto backToMain = [&] {
    if (MainAlone(d.Snapshot())) return;
    d.Key("Escape");
    d.WaitUntil("the main window alone", MainAlone, 30000);
  };

  for (int round = 0; o.keys && round < o.rounds; ++round) {
    std::printf("  round %d of the actions\n", round + 1);
    std::fflush(stdout);
    if (o.Times("steps")) {
      timedKey("month step (PgDn)", "Next", nullptr);
      timedKey("month step (PgDn)", "Next", nullptr);
      timedKey("Home (back to today)", "Home", nullptr);
    }

    // Go To: the dialog opened with its letter; a date four weeks on
    // taken with Enter.
    if (o.Times("goto")) {
      timedKey("Go To: the dialog open", "g", active("FileMaint"));
      d.WaitForFocus("FileMaint", "FileMaintDate");
      d.Key("Down Down Down Down");
      timedKey("Go To: Enter to the date", "Return", mainAlone);
      backToMain();
      d.Key("Home");
    }

    if (o.Times("day")) {
      timedKey("day screen (Enter)", "Return", [&] {
        const TUiSnapshot s = d.Snapshot();
        return s.Windows.size() == 2 && s.ActiveWindow() != nullptr && s.ActiveWindow()->Class != "TMonthScreen";
      });
      timedKey("close the day screen (Esc)", "Escape", mainAlone);
      backToMain();
    }

    if (o.Times("week")) {
      timedKey("week screen (W)", "w", active("Week"));
      timedKey("close the week screen (Esc)", "Escape", mainAlone);
      backToMain();
    }

    if (o.Times("editor")) {
      timedKey("editor open (Insert)", "Insert", active("TSchedEdit"));
      d.Click("TSchedEdit", "Description");
      d.WaitForFocus("TSchedEdit", "Description");
      d.Type("Latency check " + std::to_string(round + 1));
      timedKey("editor save (Ctrl+S)", "ctrl+s", mainAlone);
      backToMain();
    }

    if (o.Times("search")) {
      timedKey("search dialog open (S)", "s", active("Hunt"));
      timedKey("close the search dialog (Esc)", "Escape", mainAlone);
      backToMain();
    }
  }

  // A year's listing: from the day a year ago to yesterday.
  const int32_t today = TodayNumber();
  for (int round = 0; round < o.listingRounds; ++round) {
    std::printf("  round %d of the listing\n", round + 1);
    std::fflush(stdout);
    d.Key("s");
    const TWindow hunt = d.WaitForWindow("Hunt");
    d.WaitForActive(hunt);
    if (round == 0 && d.Text(hunt, "BeginDate") != DateText(today))
      std::printf("  (the dialog shows today as %s, the bench types it as %s)\n", d.Text(hunt, "BeginDate").c_str(),
                  DateText(today).c_str());
    // The dates set as a person sets them with the keys of the fields'
    // calendar: Home today, Page Up a month back, Left a day back.
    d.Click(hunt, "BeginDate");
    d.WaitForFocus(hunt, "BeginDate");
    d.Key("Home Prior Prior Prior Prior Prior Prior Prior Prior Prior Prior Prior Prior");
    d.Click(hunt, "EndDate");
    d.WaitForFocus(hunt, "EndDate");
    d.Key("Home Left");
    if (round == 0) {
      const std::string begin = d.Text(hunt, "BeginDate"), end = d.Text(hunt, "EndDate");
      std::printf("  the listing: %s to %s\n", begin.c_str(), end.c_str());
      if (begin != DateText(today - 365) && begin != DateText(today - 366))
        std::printf("  (the bench expected it from %s)\n", DateText(today - 365).c_str());
    }
    const test::TUiControl ok = d.Control(hunt, "OKbtn");
    watch.MoveTo(ok.Rect.CenterX(), ok.Rect.CenterY());
    settle();
    const auto from = watch.Click();
    // Done once the window shows its lines and takes the keys (the run
    // answers snapshots while it works, behind its notice).
    const double run = watch.Measure(from, q, 900000, [&] {
      const TUiSnapshot s = d.Snapshot();
      const TUiWindow* w = s.FindWindow("ListScreen");
      if (w == nullptr || !ActiveIs(s, "ListScreen")) return false;
      const test::TUiControl* list = s.FindControl(*w, "RptList");
      return list != nullptr && std::any_of(s.Cells.begin(), s.Cells.end(),
                                            [&](const test::TUiCell& c) { return c.Control == list->Id; });
    });
    r.Add("a year's listing: Run to its window", run);
    if (run < 0) d.Fail("the listing did not show within 15 minutes");
    // The close, and a month step pressed as soon as the search dialog that
    // the listing came from has been closed too (Esc, Esc, Page Down),
    // while the listing's memory is being given back. They are timed by
    // their paints alone, each key sent once the window manager has moved
    // the focus, and checked after the step: a check between them would ask
    // the program, and the next key would wait for its answer.
    settle();
    const Window listingFocus = watch.Focus();
    const auto closeFrom = watch.Key("Escape");
    const double close = watch.Measure(closeFrom, q, 60000, nullptr);
    bool focusMoved = watch.WaitForFocusOtherThan(listingFocus, 10000);
    const Window dialogFocus = watch.Focus();
    (void)watch.Measure(watch.Key("Escape"), q, 60000, nullptr);
    focusMoved = watch.WaitForFocusOtherThan(dialogFocus, 10000) && focusMoved;
    const auto stepFrom = watch.Key("Next");
    const double step = watch.Measure(stepFrom, q, 60000, nullptr);
    const bool closed = focusMoved && MainAlone(d.Snapshot());
    r.Add("close the listing (Esc)", closed ? close : -1);
    r.Add("month step (PgDn) right after the listing and its dialog closed", closed ? step : -1);
    r.Add("(that step sent, ms after the listing's Esc)", MsBetween(closeFrom, stepFrom));
    if (!closed) std::printf("  the main window was not alone after the listing's close and a month step\n");
    d.Key("Home");
    backToMain();
  }
  d.StopProgram();
  r.Print(events, loadBefore, LoadAverage());
}

}  // namespace
}  // namespace calvenor

int main(int argc, char** argv) {
  using namespace calvenor;
  // A desktop has a session bus, which both programs ask for as they start
  // (without one, each waits while the bus library tries to start one): the
  // bench runs under a session bus of its own when there is none.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && std::getenv("CALVENOR_LATENCY_NO_BUS") == nullptr) {
    setenv("CALVENOR_LATENCY_NO_BUS", "1", 1);  // not again inside it
    std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("dbus-run-session", args.data());
    std::fprintf(stderr, "latency: no session bus (dbus-run-session: %s); timed without one\n", std::strerror(errno));
  }
  std::printf("session bus: %s\n", std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr ? "yes" : "none");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--events") {
      o.events.clear();
      std::stringstream in(value);
      std::string n;
      while (std::getline(in, n, ',')) o.events.push_back(std::atoi(n.c_str()));
      ++i;
    } else if (a == "--rounds") {
      o.rounds = std::max(1, std::atoi(value.c_str()));
      ++i;
    } else if (a == "--start-rounds") {
      o.startRounds = std::max(1, std::atoi(value.c_str()));
      ++i;
    } else if (a == "--listing-rounds") {
      o.listingRounds = std::max(0, std::atoi(value.c_str()));
      ++i;
    } else if (a == "--offices") {
      o.offices = value;
      ++i;
    } else if (a == "--actions") {
      o.actions = value;
      ++i;
    } else if (a == "--no-keys") {
      o.keys = false;
    } else if (a == "--quiet-ms") {
      o.quietMs = std::max(10, std::atoi(value.c_str()));
      ++i;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--events 10000,100000,1000000] [--rounds 5] [--start-rounds N] [--listing-rounds 3]\n"
                   "       [--quiet-ms 100] [--offices DIR] [--no-keys] [--actions steps,goto,day,week,editor,search]\n",
                   argv[0]);
      return 2;
    }
  }
  // The texts, and the date format of a new office's settings, for the
  // dates typed.
  if (!LoadTexts(test::BinaryDir() / "NOTICES.TXT")) {
    std::fprintf(stderr, "latency: the texts file is missing beside the program\n");
    return 1;
  }
  FillNameTables();
  InitMainConfig();
  InitPersonalConfig(DesktopDefaults{});
  try {
    for (int events : o.events) RunOffice(o, events);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "latency: %s\n", e.what());
    return 1;
  }
  return 0;
}
