/*
 * Runs the program on an X display of its own and works it as a user would, with mouse and
 * keyboard events sent through libxdo. An action names itself with Step, finds its target in a
 * snapshot, sends the input and ends in AfterStep, which waits until the X server, the window
 * manager and the program have dealt with it. Snapshots come by a file: the old one is removed,
 * SIGUSR1 is sent, and the new one is parsed. The server must run before the window manager, and
 * both before the program. Failures go through Fail, which adds the screen's state and throws.
 */
#include "tests/desktop/desktop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

extern "C" {
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xdo.h>
}

extern char** environ;

namespace calvenor::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr useconds_t kKeyDelayUs = 12000;  // between two keys, as xdotool types
// The pause between two looks in most of the waiting loops below.
constexpr int kPollMs = 20;

std::vector<TDesktop*>& LiveDesktops() {
  // Made on first use, so it is ready whatever the order in which static objects are initialised.
  // The constructor of TDesktop adds to it and the destructor removes, so the listener below meets
  // only desktops that are fully started.
  static std::vector<TDesktop*> desktops;
  return desktops;
}

// The test running now, as the listener below hears of it (asking gtest
// from inside its report of a failure would wait on its own lock).
std::string& CurrentTest() {
  // This value names the directory of screenshots taken before gtest has announced a suite or a
  // test.
  static std::string name = "no-test";
  return name;
}

std::string CurrentTestName() { return CurrentTest(); }

// A failed assertion in a test that holds a desktop leaves a screenshot
// (a failed step has taken its own already and says so in its message).
class ShotOnFailure : public testing::EmptyTestEventListener {
  // Covers what runs in SetUpTestSuite, before a test has started: a suite called DayListJourneys
  // gets its pictures under "DayListJourneys.suite".
  void OnTestSuiteStart(const testing::TestSuite& suite) override { CurrentTest() = std::string(suite.name()) + ".suite"; }
  void OnTestStart(const testing::TestInfo& info) override {
    CurrentTest() = std::string(info.test_suite_name()) + "." + info.name();
  }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    const std::string message = result.message() != nullptr ? result.message() : "";
    // Shot stores its pictures below a directory of this name and Fail puts the path in its
    // message, so finding the word here means that the failure has its picture already.
    if (message.find("desktop-shots") != std::string::npos) return;
    for (TDesktop* d : LiveDesktops()) {
      // Shot throws when the screen cannot be read or the file not written. That must not leave
      // the listener, and the other desktops still get their turn.
      try {
        std::printf("screenshot of the failure: %s\n", d->Shot("failed-assertion").c_str());
      } catch (const std::exception&) {
      }
    }
  }
};

// Its initialiser adds the listener once for the whole process. The list of gtest takes ownership
// of the object, so nothing here deletes it.
const bool kListening = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ShotOnFailure);
  return true;
}();

// For signal 11 this gives "SIGSEGV (Segmentation fault)". A number without an abbreviation is put
// after "SIG" as it is.
std::string SignalText(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  const char* text = strsignal(sig);
  return std::string("SIG") + (abbrev != nullptr ? abbrev : std::to_string(sig)) + " (" +
         (text != nullptr ? text : "") + ")";
}

// Takes the status of a child that has ended. The calls of waitpid here do not ask for stopped
// children, so a status that is not a signal's is an exit code.
std::string EndText(int status) {
  if (WIFSIGNALED(status)) return "was killed by the signal " + SignalText(WTERMSIG(status));
  return "exited with code " + std::to_string(WEXITSTATUS(status));
}

// A file that cannot be opened gives an empty string, not an error, so the messages built from
// logs still come out when a log was never written.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Goes back over one newline more than `lines`, because output normally ends in one: "a\nb\nc\n"
// with 1 line passes the newline at 5, stops at the one at 3 and gives "\nc\n". The result begins
// with the newline it stopped at; a text with too few newlines comes back whole.
std::string Tail(const std::string& text, size_t lines) {
  size_t at = text.size();
  for (size_t n = 0; n <= lines && at > 0; ++n) {
    const size_t nl = text.rfind('\n', at - 1);
    if (nl == std::string::npos) return text;
    at = nl;
  }
  return text.substr(at);
}

// Starts a process. The argument and environment arrays are made before the
// fork: the child only redirects, closes and executes.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::filesystem::path& cwd, const std::filesystem::path& output, int keepFd = -1) {
  // The arrays hold pointers into the strings of `argv` and `env`, which must stay unchanged until
  // the fork. Building them in the child would allocate memory there, and after a fork from a
  // process with several threads the allocator's lock may be held for good.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // O_APPEND keeps the output of earlier starts that used the same log. O_CLOEXEC does not reach
  // the child's output, since dup2 makes copies without that flag.
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::string dir = cwd.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (keepFd >= 0 && keepFd != 3) ::dup2(keepFd, 3);
    if (null >= 0) ::dup2(null, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::close_range(keepFd >= 0 ? 4 : 3, ~0U, 0);
    // The child leaves with 126 when the directory cannot be entered and with 127 when the program
    // cannot be executed, as shells do; EndText shows the number later. _exit is used so that
    // buffers and exit handlers copied from the parent are not run a second time.
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The child has its own copies by now; without these calls each start would leave two
  // descriptors open in the tests.
  if (out >= 0) ::close(out);
  if (null >= 0) ::close(null);
  if (pid < 0) throw TJourneyFailure("cannot start " + argv[0] + ": " + std::strerror(errno));
  return pid;
}

// The environment of this process with `set` put over it ("NAME=value").
std::vector<std::string> Environment(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Compares the name together with its "=", so "HOME=/x" in `set` replaces the inherited HOME
    // but not a variable called HOMEDIR. The old entry is left out, because with two entries of
    // one name it depends on the reader which one counts.
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& s) {
      return s.compare(0, name.size() + 1, name + "=") == 0;
    });
    // SESSION_MANAGER is left out so that the children do not register with the session the tests
    // are run from.
    if (!replaced && name != "SESSION_MANAGER") env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// What the steps rely on: a new window gets the focus, the pointer moving over a window does not
// change it, and a press in a window focuses and raises it. Alt+F4 is the one key bound here; a
// chord added to the keyboard section would be taken by the window manager and not reach the
// program.
const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
    <focusLast>yes</focusLast>
  </focus>
  <placement><policy>Smart</policy><center>yes</center><monitor>Primary</monitor></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><animateIconify>no</animateIconify></theme>
  <desktops><number>1</number><popupTime>0</popupTime></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <dragThreshold>3</dragThreshold>
    <doubleClickTime>400</doubleClickTime>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
  <applications/>
</openbox_config>
)";

}  // namespace

// Owns the connection to the X server, which xdo_free closes. The direct Xlib calls and the input
// sent by libxdo share this one connection, so the server handles them in the order they were
// made, and one XSync covers both. dpy() needs `xdo` to be set, which StartServer checks.
struct TDesktop::X {
  xdo_t* xdo = nullptr;
  ::Display* dpy() const { return xdo->xdpy; }
  ~X() {
    if (xdo != nullptr) xdo_free(xdo);
  }
};

// A window of the program may be gone by the time the harness asks the X
// server about it: the request fails, which is an answer, not the end of the
// tests (Xlib's own handler ends the process).
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The directories come first because the logs of the server and the window manager are written
// there, and the server before the window manager, which needs its display. The desktop joins the
// live ones last, so a start that threw is never asked for a screenshot.
TDesktop::TDesktop(int width, int height) : width_(width), height_(height) {
  (void)kListening;
  XSetErrorHandler(&IgnoreXError);
  // A pause before each step, to follow a journey by eye; text that is not a number counts as 0,
  // which means no pause.
  if (const char* ms = std::getenv("CALVENOR_DESKTOP_STEP_MS")) stepDelayMs_ = std::atoi(ms);
  if (const char* shots = std::getenv("CALVENOR_DESKTOP_SHOTS")) shotEveryStep_ = std::string(shots) == "all";
  for (const char* sub : {"office", "home", "run"}) std::filesystem::create_directories(data_.path() / sub);
  // The program gets this directory as XDG_RUNTIME_DIR, which has to be open to its owner alone.
  std::filesystem::permissions(data_.path() / "run", std::filesystem::perms::owner_all);
  probe_ = data_.path() / "probe.txt";
  log_ = data_.path() / "program.log";
  StartServer();
  StartWindowManager();
  LiveDesktops().push_back(this);
}

// The order matters. The desktop leaves the live list before its parts go, so the listener cannot
// ask it for a picture. The program and the window manager end while the server still runs, and
// the harness's own connection is closed before that too: Xlib ends the whole process when it
// finds its connection broken.
TDesktop::~TDesktop() {
  auto& live = LiveDesktops();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (program_ > 0) EndProcess(program_, 5000);
  x_.reset();
  if (wm_ > 0) EndProcess(wm_, 2000);
  if (xvfb_ > 0) EndProcess(xvfb_, 2000);
}

void TDesktop::StartServer() {
  if (const char* own = std::getenv("CALVENOR_DESKTOP_DISPLAY")) {
    display_ = own;  // a display of the developer's, to watch the journey
  } else {
    // Xvfb picks a free display number itself and writes it, followed by a newline, to descriptor
    // 3, which Spawn makes from the pipe's writing end. So test processes can run side by side
    // without agreeing on numbers.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw TJourneyFailure("pipe: " + std::string(std::strerror(errno)));
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
    xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                  Environment({}), data_.path(), data_.path() / "xvfb.log", fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto until = Clock::now() + std::chrono::seconds(20);
    // Reads until the newline, since the number may come in pieces. The parent has closed its
    // writing end, so a server that dies gives an end of file and the loop stops at once, not
    // after 20 seconds.
    while (Clock::now() < until && number.find('\n') == std::string::npos) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
      }
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      throw TJourneyFailure("Xvfb did not start (is the package xvfb installed?): " +
                            Tail(ReadFile(data_.path() / "xvfb.log"), 10));
    }
    // "99\n" becomes the display ":99".
    display_ = ":" + number.substr(0, number.find('\n'));
  }
  x_ = std::make_unique<X>();
  x_->xdo = xdo_new(display_.c_str());
  if (x_->xdo == nullptr) throw TJourneyFailure("cannot open the X display " + display_);
}

void TDesktop::StartWindowManager() {
  ::Display* dpy = x_->dpy();
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  // Whether a window manager is at work: by the EWMH convention it keeps a property on the root
  // window that names one window of its own, so exactly one item is expected.
  auto managed = [&] {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                        &n, &after, &data) == Success &&
                     n == 1;
    if (data != nullptr) XFree(data);
    return has;
  };
  // A window manager already at work on the developer's display is kept, as a display has room for
  // only one. In that case `wm_` is not set here and the destructor has none to end.
  if (std::getenv("CALVENOR_DESKTOP_DISPLAY") != nullptr && managed()) return;
  const std::filesystem::path rc = data_.path() / "openbox-rc.xml";
  std::ofstream(rc) << kOpenboxConfig;
  wm_ = Spawn({"openbox", "--sm-disable", "--config-file", rc.string()},
              Environment({"DISPLAY=" + display_, "HOME=" + (data_.path() / "home").string()}), data_.path(),
              data_.path() / "openbox.log");
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (!managed()) {
    int status = 0;
    // An early end is noticed here and reported with the log, without using up the 20 seconds.
    // waitpid has then released the process number, so it is forgotten; otherwise the destructor
    // might signal a stranger that got the same number.
    if (::waitpid(wm_, &status, WNOHANG) == wm_) {
      wm_ = -1;
      throw TJourneyFailure("openbox " + EndText(status) + ": " + Tail(ReadFile(data_.path() / "openbox.log"), 10));
    }
    if (Clock::now() > until) throw TJourneyFailure("openbox did not start on " + display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

// Asks with SIGTERM and after `ms` milliseconds forces the end with SIGKILL; either way the child
// is collected and leaves no zombie. The caller's variable becomes -1, so a second call does
// nothing. The loop goes on only while waitpid returns 0, so it also ends when waitpid reports an
// error.
void TDesktop::EndProcess(pid_t& pid, int ms) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

// --- the program

void TDesktop::StartProgram(const std::vector<std::string>& args) {
  // LaunchProgram removes the probe file of an earlier run, so a file found by the wait below was
  // written by this start.
  LaunchProgram(args);
  Step("start");
  // The probe writes a first snapshot once it listens: before that a
  // request would end the program.
  WaitForFile(probe_, 20000);
  WaitUntil("a window of the program", [](const TUiSnapshot& s) { return !s.Windows.empty(); }, 20000);
  AfterStep();
}

// For use after LaunchProgram, which returns without waiting. `program_` is as last seen: an end
// that ProgramRunning has not noticed yet does not show here.
bool TDesktop::ProgramListening() const { return program_ > 0 && std::filesystem::exists(probe_); }

void TDesktop::LaunchProgram(const std::vector<std::string>& args) {
  if (program_ > 0) Fail("the program runs already on this desktop");
  std::vector<std::string> argv{(BinaryDir() / "calvenor").string()};
  bool dataDir = false;
  for (const std::string& a : args) {
    argv.push_back(a);
    // The first four characters are compared in capitals, so "/md=/tmp/x" counts as a data
    // directory given by the caller and the desktop's own is not added.
    std::string head = a.substr(0, 4);
    std::transform(head.begin(), head.end(), head.begin(), ::toupper);
    dataDir = dataDir || head == "/MD=";
  }
  if (!dataDir) argv.push_back("/MD=" + DataDir().string());
  const std::filesystem::path home = data_.path() / "home";
  // The old snapshot and the old ending are cleared before the start. Left in place, the file
  // would look like a sign that the new program listens, and a later message would report how the
  // previous one ended.
  std::filesystem::remove(probe_);
  programEnd_.clear();
  programDied_ = false;
  // HOME and the XDG directories lie in the desktop's own temporary directory, so the settings of
  // the user running the tests are neither read nor changed. The xcb platform makes Qt use the X
  // display even when the tests are started from a Wayland session.
  program_ = Spawn(argv,
                   Environment({"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "CALVENOR_UI_PROBE=" + probe_.string(),
                                "XDG_RUNTIME_DIR=" + (data_.path() / "run").string(), "HOME=" + home.string(),
                                "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                "XDG_STATE_HOME=" + (home / ".local/state").string(),
                                "XDG_CACHE_HOME=" + (home / ".cache").string()}),
                   data_.path(), log_);
}

void TDesktop::StartOffice(const std::vector<std::string>& args) {
  StartProgram(args);
  const auto until = Clock::now() + std::chrono::seconds(40);
  // Each pass looks at the screen anew and deals with one window of the first start, so it does
  // not matter which of them appear. It ends when the main window is the only one and active. The
  // 40 seconds are looked at only in a pass that finds nothing to do; the waits inside have limits
  // of their own.
  while (true) {
    const TUiSnapshot s = Snapshot();
    const TUiWindow* main = s.FindWindow("TMonthScreen");
    // Tested before the configuration: while both show, the time zone window is the one on top and
    // has to be answered first.
    if (const TUiWindow* zone = s.FindWindow("Time zone")) {
      // Asked for by the configuration's Save, on top of it.
      const TUiControl* list = nullptr;
      for (const TUiControl& c : s.Controls)
        if (c.Window == zone->Id && c.Class == "TListBox" && c.Visible) list = &c;
      if (list == nullptr) Fail("the time zone window shows no list");
      // The first city (Accra, on universal time) chosen by a double click,
      // once the window manager has placed and activated the window.
      WaitForActive("Time zone");
      // A list without a name is asked for by its class, which CellRect accepts for unnamed
      // controls.
      DoubleClickCell("Time zone", list->Name.empty() ? "TListBox" : list->Name, 0, 0);
      WaitForWindowGone("Time zone", 20000);
    } else if (s.FindWindow("Configuration") != nullptr) {
      WaitForActive("Configuration");
      Click("Configuration", "Save");
      // Save leads to one of two things, the window closing or the time zone question opening over
      // it. Waiting for the closing alone would hang on the second.
      WaitUntil("the configuration saved", [](const TUiSnapshot& n) {
        return n.FindWindow("Configuration") == nullptr || n.FindWindow("Time zone") != nullptr;
      }, 20000);
    } else if (const TUiWindow* help = s.FindWindow("QTextBrowser")) {
      // A new office opens the help's first page, in front of the main window.
      WaitUntil("the help page in front of the main window",
                [&](const TUiSnapshot& n) {
                  const TUiWindow* shown = n.FindWindow("QTextBrowser");
                  const TUiWindow* behind = n.FindWindow("TMonthScreen");
                  return shown == nullptr || behind == nullptr || StackedAbove(*shown, *behind);
                });
      CloseWindow(TWindow(help->Class));
      WaitForWindowGone(help->Class);
    } else if (main != nullptr && s.Windows.size() == 1 && s.Active == main->Id) {
      return;
    } else if (Clock::now() > until) {
      Fail("the first start did not end at the main window");
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

// Keeps the ending in words for messages and as a raw status for WaitForExit. waitpid has already
// released the process number, so `program_` must not be signalled again.
void TDesktop::ReapProgram(int status) {
  programEnd_ = "the program " + EndText(status);
  endStatus_ = status;
  program_ = -1;
}

// Not a mere question: when the program has ended, this call collects it and records how. Only an
// end by a signal sets `programDied_`; after an exit with a code the answer is simply false and
// the text says, for instance, "the program exited with code 0".
bool TDesktop::ProgramRunning() {
  if (program_ <= 0) return false;
  int status = 0;
  if (::waitpid(program_, &status, WNOHANG) == program_) {
    ReapProgram(status);
    programDied_ = WIFSIGNALED(status);
    return false;
  }
  return true;
}

// An end by a signal fails the journey, an ordinary exit does not. The flag is cleared before Fail
// throws, so one crash is reported once and later calls just find no program running.
void TDesktop::CheckAlive() {
  ProgramRunning();
  if (programDied_) {
    programDied_ = false;
    const std::string output = Tail(ProgramLog(), 20);
    Fail(programEnd_ + (output.empty() ? "" : "\n--- its output:\n" + output));
  }
}

// Gives the exit code, at once if the program was already collected by ProgramRunning. CheckAlive
// stands before the return because a status left by a signal holds no exit code.
int TDesktop::WaitForExit(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (ProgramRunning()) {
    if (Clock::now() > until) Fail("the program did not end within " + std::to_string(ms) + " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  CheckAlive();
  return WEXITSTATUS(endStatus_);
}

// An end that the test wants. EndProcess collects the program itself and leaves `programDied_`
// alone, so the SIGTERM sent here is not taken for a crash by a later CheckAlive.
void TDesktop::StopProgram(int ms) {
  if (program_ > 0) EndProcess(program_, ms);
}

std::string TDesktop::ProgramLog() const { return ReadFile(log_); }

// --- steps

void TDesktop::Step(const std::string& name) {
  // Number and name go into the messages and the file names of screenshots. The actions call this
  // before they look for their target, so that a target not found is reported under the right
  // step.
  ++step_;
  stepName_ = name;
  if (stepDelayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stepDelayMs_));
}

void TDesktop::WindowManagerRoundTrip() {
  // The window manager sees a click before the program does (it raises and
  // activates the window clicked, then lets the click go on to it) and
  // acts on the requests made to it (close, activate, resize) in its own
  // time. A request to it that it answers, made after the input, is
  // answered once it has done with everything before: it tells the frame's
  // sizes of a window of the harness's own by setting a property there.
  if (wmAnswers_ < 0) return;
  ::Display* dpy = x_->dpy();
  const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  // The window is made once per desktop and never mapped; it only serves as the address of the
  // question. Without the property mask the server would not report the answer.
  if (wmProbe_ == 0) {
    wmProbe_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, wmProbe_, PropertyChangeMask);
  }
  XEvent e{};
  // Throws away notices left from earlier questions, such as an answer that came after its time
  // limit; one of those would end the wait below too early.
  while (XCheckTypedWindowEvent(dpy, wmProbe_, PropertyNotify, &e)) {
  }
  e = XEvent{};
  // A request to the window manager is a client message sent to the root window with these two
  // masks, the only way it gets to see it.
  e.xclient.type = ClientMessage;
  e.xclient.window = wmProbe_;
  e.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  e.xclient.format = 32;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(dpy, False);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    while (XCheckTypedWindowEvent(dpy, wmProbe_, PropertyNotify, &e)) {
      if (e.xproperty.atom == extents) {
        wmAnswers_ = 1;
        return;
      }
    }
    // The events already received have been looked through by now, so this sleeps until the server
    // sends more, at most 20 ms, and then looks again.
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&p, 1, kPollMs);
  }
  // A window manager that never answers (one of the developer's own, on
  // CALVENOR_DESKTOP_DISPLAY): the steps go on without the round trip.
  std::printf("step %d: the window manager does not answer\n", step_);
  // Only a window manager that has never answered is given up, so later steps do not lose 10
  // seconds each. Once `wmAnswers_` is 1, a single late answer does not switch the round trip off.
  if (wmAnswers_ == 0) wmAnswers_ = -1;
}

void TDesktop::AfterStep() {
  // The order follows the way of an input: the server takes it, the window manager sees it next,
  // and the program gets it last. A snapshot asked for earlier could show the state before the
  // click. TrySnapshot is used because a step may rightly end the program; only an end by a signal
  // fails here.
  XSync(x_->dpy(), False);
  WindowManagerRoundTrip();
  TrySnapshot();  // the program has taken the input (or has ended)
  if (shotEveryStep_) {
    // Step 3 named "click-OKbtn" gives "03-click-OKbtn". A longer name is cut at 95 characters.
    char name[96];
    std::snprintf(name, sizeof name, "%02d-%s", step_, stepName_.c_str());
    Shot(name);
  }
}

// Never returns: it ends by throwing TJourneyFailure. The additions to the message are each
// optional, so that the reason in `why` gets out whatever state the program and the screen are in.
void TDesktop::Fail(const std::string& why) {
  std::string message = "step " + std::to_string(step_) + " (" + stepName_ + "): " + why;
  if (ProgramRunning()) {
    // What the program shows, if it still answers.
    const auto at = probe_;
    // Asks for the snapshot by itself, with 2 seconds of patience. Snapshot and TrySnapshot call
    // Fail when the program does not answer, which would lead back here without end.
    std::filesystem::remove(at);
    ::kill(program_, SIGUSR1);
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (!std::filesystem::exists(at) && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    try {
      if (std::filesystem::exists(at)) message += "\n" + ParseUiSnapshot(ReadFile(at)).Describe();
    } catch (const std::exception&) {
    }
  } else if (!programEnd_.empty()) {
    message += "\n(" + programEnd_ + ")";
  }
  char name[96];
  std::snprintf(name, sizeof name, "%02d-%s-failed", step_, stepName_.c_str());
  // A screenshot that cannot be taken must not replace the failure being reported, so its error is
  // only added to the message.
  try {
    message += "\nscreenshot: " + Shot(name).string();
  } catch (const std::exception& e) {
    message += std::string("\nno screenshot: ") + e.what();
  }
  throw TJourneyFailure(message);
}

// --- what the program shows

std::optional<TUiSnapshot> TDesktop::TrySnapshot() {
  // Empty when the program has exited with a code, now or while the answer is awaited; an end by a
  // signal throws from CheckAlive.
  if (!ProgramRunning()) {
    CheckAlive();
    return std::nullopt;
  }
  // Removing the old file first makes the mere existence of a file the sign that this request has
  // been answered. Without it the snapshot of an earlier moment would be read.
  std::filesystem::remove(probe_);
  ::kill(program_, SIGUSR1);
  const auto until = Clock::now() + std::chrono::seconds(15);
  while (!std::filesystem::exists(probe_)) {
    if (!ProgramRunning()) {
      CheckAlive();
      return std::nullopt;
    }
    if (Clock::now() > until) Fail("the program does not answer (busy or hung)");
    // A shorter pause than elsewhere: at least one snapshot is taken in each step, often several,
    // so a longer one would add up over a journey.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  try {
    return ParseUiSnapshot(ReadFile(probe_));
  } catch (const std::exception& e) {
    Fail(std::string("unreadable snapshot: ") + e.what());
  }
}

// For callers that need the program to be running: here an ordinary exit is a failure too.
TUiSnapshot TDesktop::Snapshot() {
  std::optional<TUiSnapshot> s = TrySnapshot();
  if (!s) Fail(programEnd_.empty() ? "the program is not running" : programEnd_);
  return *s;
}

// The condition is tried at least once, even with a limit of 0. The snapshot returned is the one
// that met it, so callers can use its windows and places without asking again. The limit is
// checked between snapshots, so a program slow to answer can stretch the wait beyond `ms`.
TUiSnapshot TDesktop::WaitUntil(const std::string& what, const std::function<bool(const TUiSnapshot&)>& ready,
                                int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    TUiSnapshot s = Snapshot();
    if (ready(s)) return s;
    if (Clock::now() > until) Fail("waited " + std::to_string(ms) + " ms for " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

// The result holds just the key, and later steps look the window up afresh, so it stays usable
// when the window moves or is opened again.
TWindow TDesktop::WaitForWindow(const std::string& key, int ms) {
  WaitUntil("the window \"" + key + "\"", [&](const TUiSnapshot& s) { return s.FindWindow(key) != nullptr; }, ms);
  return TWindow(key);
}

void TDesktop::WaitForWindowGone(const std::string& key, int ms) {
  // Filled in while the window still shows. If it is gone at the first look the number stays 0,
  // and the wait for the frame below is skipped, as there is nothing to ask the server about.
  unsigned long xid = 0;
  WaitUntil("the window \"" + key + "\" to close", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow(key);
    if (w != nullptr) xid = w->Xid;
    return w == nullptr;
  }, ms);
  // The window manager takes the window's frame off the screen after the
  // program has hidden the window: until then a click there reaches the
  // frame, and the windows below are not painted again.
  // (A window that shows on under another caption stays, of course.)
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (xid != 0 && OnScreen(xid)) {
    const TUiSnapshot s = Snapshot();
    if (std::any_of(s.Windows.begin(), s.Windows.end(), [&](const TUiWindow& w) { return w.Xid == xid; })) return;
    if (Clock::now() > until) {
      // A frame that stays is only noted and the journey goes on; PointAt still waits for an
      // uncovered place before a click.
      std::printf("step %d: the frame of \"%s\" stays on the screen\n", step_, key.c_str());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  if (xid != 0) Snapshot();  // the program has painted what the frame left
}

// A window that does not show yet counts as not active, so this may be called before it opens.
void TDesktop::WaitForActive(const TWindow& window, int ms) {
  WaitUntil("the window \"" + window.Key + "\" to be active", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow(window.Key);
    return w != nullptr && w->Id == s.Active;
  }, ms);
}

// A missing window or control counts as not focused and the wait goes on; a misspelt name
// therefore fails only when the time is up.
void TDesktop::WaitForFocus(const TWindow& window, const std::string& control, int ms) {
  WaitUntil("the focus in \"" + control + "\" of \"" + window.Key + "\"", [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow(window.Key);
    const TUiControl* c = w != nullptr ? s.FindControl(*w, control) : nullptr;
    return c != nullptr && c->Focused;
  }, ms);
}

// Returns a copy, because the snapshot it was found in ends with this call.
TUiWindow TDesktop::Window(const TWindow& window) {
  const TUiSnapshot s = Snapshot();
  const TUiWindow* w = s.FindWindow(window.Key);
  if (w == nullptr) Fail("no window \"" + window.Key + "\" shows\n" + s.Describe());
  return *w;
}

// Window and control are looked up in the same snapshot, so the control cannot belong to an
// earlier state than the window.
TUiControl TDesktop::Control(const TWindow& window, const std::string& control) {
  const TUiSnapshot s = Snapshot();
  const TUiWindow* w = s.FindWindow(window.Key);
  if (w == nullptr) Fail("no window \"" + window.Key + "\" shows\n" + s.Describe());
  const TUiControl* c = s.FindControl(*w, control);
  if (c == nullptr) Fail("the window \"" + window.Key + "\" has no control \"" + control + "\"\n" + s.DescribeWindow(*w));
  return *c;
}

bool TDesktop::OnScreen(unsigned long xid) {
  ::Display* dpy = x_->dpy();
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // Up to the root's child that holds the window (its frame).
  ::Window top = xid;
  // Asks about the outermost window because a window manager puts the program's window into a
  // frame, which may still be on the screen when the window inside is already hidden.
  for (::Window w = xid;; w = parent) {
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) == 0) return false;  // destroyed
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) {
      top = w;
      break;
    }
  }
  XWindowAttributes a{};
  return XGetWindowAttributes(dpy, top, &a) != 0 && a.map_state == IsViewable;
}

bool TDesktop::ShownWhereSaid(const TUiWindow& w) {
  // Without an X window there is nothing to compare, and the program's word is taken.
  if (w.Xid == 0) return true;
  ::Display* dpy = x_->dpy();
  XWindowAttributes a{};
  if (XGetWindowAttributes(dpy, w.Xid, &a) == 0 || a.map_state != IsViewable) return false;
  int x = 0, y = 0;
  ::Window child = 0;
  // The position in the attributes is relative to the parent, here the frame: a window at 5,22 in
  // a frame at 100,100 says 5,22. The translation gives 105,122 on the screen, which is what the
  // snapshot's client area is compared with.
  if (!XTranslateCoordinates(dpy, w.Xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child)) return false;
  return x == w.Client.X && y == w.Client.Y && a.width == w.Client.W && a.height == w.Client.H;
}

TUiRect TDesktop::ControlRect(const TWindow& window, const std::string& control) {
  // A window just mapped may still be laid out, or placed by the window
  // manager after the program put it somewhere: the place is taken once the
  // X server shows the window where the program says it is, and two looks
  // in a row agree on the control's place.
  auto same = [](const TUiRect& a, const TUiRect& b) { return a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H; };
  TUiControl c = Control(window, control);
  TUiRect frame = Window(window).Frame;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const TUiControl again = Control(window, control);
    const TUiWindow shown = Window(window);
    // Each look is compared with the one before it, and then takes its place. A control at most
    // one pixel wide or high is taken as not laid out yet. If nothing settles in 10 seconds the
    // last place seen is used.
    const bool settled = same(again.Rect, c.Rect) && same(shown.Frame, frame) && again.Rect.W > 1 &&
                         again.Rect.H > 1 && ShownWhereSaid(shown);
    c = again;
    frame = shown.Frame;
    if (settled) break;
  }
  if (!c.Visible) Fail("the control \"" + control + "\" of \"" + window.Key + "\" is hidden");
  if (!ShownWhereSaid(Window(window)))
    std::printf("step %d: \"%s\" is not shown where the program says\n", step_, window.Key.c_str());
  return c.Rect;
}

// Like the wait in ControlRect, but for the window alone: one agreement between the server and the
// program is enough. After 10 seconds the step goes on with what the program says.
TUiWindow TDesktop::PlacedWindow(const TWindow& window) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  TUiWindow w = Window(window);
  while (!ShownWhereSaid(w)) {
    if (Clock::now() > until) {
      std::printf("step %d: \"%s\" is not shown where the program says\n", step_, window.Key.c_str());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    w = Window(window);
  }
  return w;
}

TUiRect TDesktop::CellRect(const TWindow& window, const std::string& control, int col, int row) {
  // The window has to be in place before the snapshot is taken, since the cell's rectangle is used
  // as a place on the screen.
  PlacedWindow(window);
  const TUiSnapshot s = Snapshot();
  const TUiWindow* w = s.FindWindow(window.Key);
  if (w == nullptr) Fail("no window \"" + window.Key + "\" shows\n" + s.Describe());
  const TUiControl* c = s.FindControl(*w, control);
  // A control without a name can be asked for by its class; the first visible one in the window is
  // taken, as the test for null stops later ones from replacing it. A control found by name goes
  // first.
  for (const TUiControl& k : s.Controls)
    if (c == nullptr && k.Window == w->Id && k.Name.empty() && k.Class == control && k.Visible) c = &k;
  if (c == nullptr) Fail("the window \"" + window.Key + "\" shows no control \"" + control + "\"\n" + s.DescribeWindow(*w));
  const TUiCell* cell = s.FindCell(*c, col, row);
  if (cell == nullptr)
    Fail("the cell " + std::to_string(col) + "," + std::to_string(row) + " of \"" + control + "\" is not shown");
  return cell->Rect;
}

// --- mouse

void TDesktop::MoveTo(int x, int y) {
  xdo_move_mouse(x_->xdo, x, y, 0);
  // Returns once the server has moved the pointer, so a query or a press that follows meets it at
  // the new place.
  XSync(x_->dpy(), False);
}

namespace {

// The root's child (a frame of the window manager, or an override-redirect
// window such as a menu) that holds the X window; 0 when it is gone.
::Window TopLevel(::Display* dpy, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  for (::Window w = window;; w = parent) {
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return w;
  }
}

// The root's child that is uppermost at the place of the screen.
::Window TopLevelAt(::Display* dpy, int x, int y) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) == 0) return 0;
  ::Window found = 0;
  // The server lists the children from bottom to top, so the walk goes backwards: with 3 children
  // it tries 2, 1, 0 and stops at the first hit. Hidden windows are passed over, and so are those
  // of the InputOnly kind, which show nothing.
  for (unsigned int i = count; i-- > 0 && found == 0;) {  // top first
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, children[i], &a) == 0 || a.map_state != IsViewable || a.c_class == InputOnly)
      continue;
    // Width and height leave out the border, which lies on both sides: a window at x 10, 100 wide
    // with a border of 1, covers 10 to 111.
    const int b = a.border_width;
    if (x >= a.x && y >= a.y && x < a.x + a.width + 2 * b && y < a.y + a.height + 2 * b) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

void TDesktop::PointAt(const TWindow& window, int x, int y) { PointAt(Window(window).Xid, x, y); }

void TDesktop::PointAt(unsigned long xid, int x, int y) {
  // A window that closed a moment ago may still cover the place (the window
  // manager takes its frame away after the program has hidden it), and a
  // window just shown may not be there yet: the pointer goes there once the
  // window is the uppermost at that place.
  ::Display* dpy = x_->dpy();
  const auto until = Clock::now() + std::chrono::seconds(10);
  // The comparison is between children of the root, since the server stacks frames and not the
  // windows inside them. Without an X window there is no wait. After 10 seconds the pointer goes
  // there all the same, and the note in the output explains a click that went astray.
  while (xid != 0 && TopLevelAt(dpy, x, y) != TopLevel(dpy, xid)) {
    if (Clock::now() > until) {
      std::printf("step %d: another window covers %d,%d\n", step_, x, y);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  MoveTo(x, y);
}

// With CURRENTWINDOW libxdo makes the events through the server's XTEST extension. They go to
// whatever is under the pointer, through the window manager, like those of a real mouse, so
// PointAt must come first. Button 1 is the left and 3 the right; `held` is a key kept down around
// the clicks.
void TDesktop::Button(int button, int clicks, const char* held) {
  if (held != nullptr) xdo_send_keysequence_window_down(x_->xdo, CURRENTWINDOW, held, 0);
  if (clicks == 1) xdo_click_window(x_->xdo, CURRENTWINDOW, button);
  else xdo_click_window_multiple(x_->xdo, CURRENTWINDOW, button, clicks, 60000);
  if (held != nullptr) xdo_send_keysequence_window_up(x_->xdo, CURRENTWINDOW, held, 0);
  AfterStep();
}

// The pattern of the mouse steps: name the step, wait for a settled place, bring the pointer
// there, press. Button calls AfterStep, so the program has taken the click on return, but a window
// it opens may still have to be waited for.
void TDesktop::Click(const TWindow& window, const std::string& control) {
  Step("click-" + control);
  const TUiRect r = ControlRect(window, control);
  PointAt(window, r.CenterX(), r.CenterY());
  Button(1, 1, nullptr);
}

// `at` counts from the control's top left corner: 5 in a control whose left edge is at 200 points
// to 205. It is not checked against the control's size.
void TDesktop::ClickIn(const TWindow& window, const std::string& control, TAt at) {
  Step("click-in-" + control);
  const TUiRect r = ControlRect(window, control);
  PointAt(window, r.X + at.X, r.Y + at.Y);
  Button(1, 1, nullptr);
}

void TDesktop::ClickAt(const TWindow& window, TAt at) {
  Step("click-at");
  // Here `at` counts from the client area, so the title bar and the frame do not shift the place.
  const TUiWindow w = PlacedWindow(window);
  PointAt(window, w.Client.X + at.X, w.Client.Y + at.Y);
  Button(1, 1, nullptr);
}

void TDesktop::DoubleClickIn(const TWindow& window, const std::string& control, TAt at) {
  Step("double-click-in-" + control);
  const TUiRect r = ControlRect(window, control);
  PointAt(window, r.X + at.X, r.Y + at.Y);
  Button(1, 2, nullptr);
}

void TDesktop::ShiftClickIn(const TWindow& window, const std::string& control, TAt at) {
  Step("shift-click-in-" + control);
  const TUiRect r = ControlRect(window, control);
  PointAt(window, r.X + at.X, r.Y + at.Y);
  Button(1, 1, "shift");
}

void TDesktop::MoveIn(const TWindow& window, const std::string& control, TAt at) {
  Step("move-in-" + control);
  const TUiRect r = ControlRect(window, control);
  PointAt(window, r.X + at.X, r.Y + at.Y);
  // No button is pressed, so AfterStep is called here; the other steps get it from Button.
  AfterStep();
}

void TDesktop::RightClickIn(const TWindow& window, const std::string& control, TAt at) {
  Step("right-click-in-" + control);
  const TUiRect r = ControlRect(window, control);
  PointAt(window, r.X + at.X, r.Y + at.Y);
  Button(3, 1, nullptr);
}

void TDesktop::ClickCell(const TWindow& window, const std::string& control, int col, int row) {
  Step("click-cell-" + control);
  const TUiRect r = CellRect(window, control, col, row);
  PointAt(window, r.CenterX(), r.CenterY());
  Button(1, 1, nullptr);
}

void TDesktop::DoubleClickCell(const TWindow& window, const std::string& control, int col, int row) {
  Step("double-click-cell-" + control);
  const TUiRect r = CellRect(window, control, col, row);
  PointAt(window, r.CenterX(), r.CenterY());
  // Both clicks go out in one call, 60 ms apart and with no snapshot between them. Two calls of
  // ClickCell would wait for the program in between and might count as two single clicks.
  Button(1, 2, nullptr);
}

void TDesktop::Drag(const TWindow& window, const std::string& control, TAt from, const std::string& toControl,
                    TAt to) {
  Step("drag-from-" + control);
  // Both places are taken before the press, because ControlRect waits and looks repeatedly, which
  // would hold the button down for an unknown time. Both controls belong to the same window.
  const TUiRect a = ControlRect(window, control);
  const TUiRect b = ControlRect(window, toControl);
  const int x0 = a.X + from.X, y0 = a.Y + from.Y, x1 = b.X + to.X, y1 = b.Y + to.Y;
  PointAt(window, x0, y0);
  xdo_mouse_down(x_->xdo, CURRENTWINDOW, 1);
  XSync(x_->dpy(), False);
  // The press has to reach the window manager and then the program before the pointer moves, so
  // that the drag starts from the intended place.
  WindowManagerRoundTrip();
  Snapshot();
  // The way is cut into steps with a snapshot after each, so the program handles every movement
  // and not just the last. From 100 to 180 the pointer goes to 110, 120 and so on. Multiplying
  // before dividing makes the eighth step land exactly on the target.
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    MoveTo(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
    Snapshot();
  }
  xdo_mouse_up(x_->xdo, CURRENTWINDOW, 1);
  AfterStep();
}

void TDesktop::ClickMenu(const TWindow& window, const std::string& title) {
  Step("menu-" + title);
  // Waits for the window to be in place, as the title's rectangle below is used as a place on the
  // screen.
  PlacedWindow(window);
  const TUiSnapshot s = Snapshot();
  const TUiWindow* w = s.FindWindow(window.Key);
  if (w == nullptr) Fail("no window \"" + window.Key + "\" shows\n" + s.Describe());
  const TUiItem* item = s.FindItem(*w, title);
  if (item == nullptr) Fail("the menu bar of \"" + window.Key + "\" has no title \"" + title + "\"");
  PointAt(window, item->Rect.CenterX(), item->Rect.CenterY());
  Button(1, 1, nullptr);
}

void TDesktop::ClickMenuItem(const std::string& text) {
  Step("menu-item-" + text);
  // The menu opens a little after the click on its title. The condition makes sure of both the
  // popup and the item, and the same snapshot is used below, so neither pointer can be null there.
  const TUiSnapshot s = WaitUntil("an open menu with the item \"" + text + "\"", [&](const TUiSnapshot& snap) {
    const TUiWindow* popup = snap.WindowById(snap.Popup);
    return popup != nullptr && snap.FindItem(*popup, text) != nullptr;
  });
  const TUiWindow* popup = s.WindowById(s.Popup);
  const TUiItem* item = s.FindItem(*popup, text);
  // A menu is an X window of its own, so the uncovered place is checked for the popup and not for
  // the window the menu belongs to.
  PointAt(popup->Xid, item->Rect.CenterX(), item->Rect.CenterY());
  Button(1, 1, nullptr);
}

// --- the window manager

void TDesktop::CloseWindow(const TWindow& window) {
  Step("close-" + window.Key);
  const TUiWindow w = Window(window);
  if (w.Xid == 0) Fail("the window \"" + window.Key + "\" has no X window");
  ::Display* dpy = x_->dpy();
  // Closes the window the way a task bar does: the request goes to the window manager, which
  // passes it on to the program. The program may ask something first or refuse, so a caller that
  // needs the window gone has to use WaitForWindowGone.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.Xid;
  e.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2;  // from a pager or task bar
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  AfterStep();
}

void TDesktop::ActivateWindow(const TWindow& window) {
  Step("activate-" + window.Key);
  const TUiWindow w = Window(window);
  if (w.Xid == 0) Fail("the window \"" + window.Key + "\" has no X window");
  // Only a request to the window manager; WaitForActive tells when the program has become aware of
  // it.
  xdo_activate_window(x_->xdo, w.Xid);
  AfterStep();
}

void TDesktop::ResizeWindow(const TWindow& window, int width, int height) {
  Step("resize-" + window.Key);
  const TUiWindow w = Window(window);
  if (w.Xid == 0) Fail("the window \"" + window.Key + "\" has no X window");
  // The flags are 0, so width and height are pixels and not units of the window's size hints. The
  // window manager may still grant another size.
  xdo_set_window_size(x_->xdo, w.Xid, width, height, 0);
  XFlush(x_->dpy());
  AfterStep();
}

namespace {

// The window's place in the stacking order of the root's children (its
// frame's, as the window manager reparents it); -1 when not found.
int StackingPlace(::Display* dpy, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // Up to the root's child that holds the window.
  for (::Window w = window;; w = parent) {
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) == 0) return -1;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) {
      window = w;
      break;
    }
  }
  // A second query, now for the root itself, whose children come in stacking order. The first one
  // only climbed to the frame.
  if (XQueryTree(dpy, root, &root, &parent, &children, &count) == 0) return -1;
  int place = -1;
  for (unsigned int i = 0; i < count; ++i)
    if (children[i] == window) place = int(i);  // bottom first
  if (children != nullptr) XFree(children);
  return place;
}

}  // namespace

bool TDesktop::StackedAbove(const TUiWindow& upper, const TUiWindow& lower) {
  if (upper.Xid == 0 || lower.Xid == 0) return false;
  const int up = StackingPlace(x_->dpy(), upper.Xid), low = StackingPlace(x_->dpy(), lower.Xid);
  // A window that vanished meanwhile has the place -1 and makes the answer false, whichever of the
  // two it was. Two windows with the same outermost window are not above one another either.
  return up >= 0 && low >= 0 && up > low;
}

// --- keyboard

void TDesktop::WaitForKeyboard() {
  // Keys go to the window that has the X input focus. A window shown a
  // moment ago gets it from the window manager a little later; until then
  // the keys reach the window below, and a window that a modal one blocks
  // drops them.
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (true) {
    const TUiSnapshot s = Snapshot();
    // Ready when a window of the program is active and no modal window stands in the way: with
    // window 3 active and 5 modal the wait goes on until 5 is active. After 10 seconds the keys
    // are sent anyway.
    if (s.Active >= 0 && (s.Modal < 0 || s.Modal == s.Active)) return;
    if (Clock::now() > until) {
      std::printf("step %d: keys sent with no window of the program taking them\n", step_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

void TDesktop::Key(const std::string& chords) {
  Step("key-" + chords);
  WaitForKeyboard();
  // Chords are separated by blanks and sent one after the other: "Right Left" is two presses,
  // "ctrl+a" one chord. The wait for the keyboard and AfterStep happen once for the whole row, so
  // a chord that opens a window should end the call.
  std::istringstream in(chords);
  std::string chord;
  while (in >> chord) {
    if (xdo_send_keysequence_window(x_->xdo, CURRENTWINDOW, chord.c_str(), kKeyDelayUs) != 0)
      Fail("the key \"" + chord + "\" is unknown to the X server");
  }
  AfterStep();
}

void TDesktop::Type(const std::string& text) {
  Step("type");
  WaitForKeyboard();
  // The text goes to the control that has the focus; no control is named, so callers wait with
  // WaitForFocus first. What the control already holds is not cleared.
  xdo_enter_text_window(x_->xdo, CURRENTWINDOW, text.c_str(), kKeyDelayUs);
  AfterStep();
}

// --- files

void TDesktop::WaitForFile(const std::filesystem::path& path, int ms, const std::function<bool()>& test) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  // `test` is tried only once the file exists, so it may open it without checking.
  while (!std::filesystem::exists(path) || (test && !test())) {
    // A crash ends the wait at once. An ordinary exit does not, so a file can also be awaited
    // after the program has closed.
    CheckAlive();
    if (Clock::now() > until) {
      Fail("waited " + std::to_string(ms) + " ms for the file " + path.string() +
           (std::filesystem::exists(path) ? " to change" : ""));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

// --- screenshots

std::filesystem::path TDesktop::Shot(const std::string& name) {
  static std::set<std::string> cleared;
  const std::string test = CurrentTestName();
  const std::filesystem::path dir = BinaryDir() / "desktop-shots" / test;
  // The first picture of a test in this process removes those of an earlier run; the later ones
  // are added. Two pictures of one test under the same name overwrite each other.
  if (cleared.insert(test).second) std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string file = name;
  // Step names hold blanks and punctuation that do not belong in a file name: "key-Right Left"
  // becomes "key-Right_Left".
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  const std::filesystem::path path = dir / (file + ".png");
  ::Display* dpy = x_->dpy();
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(width_), unsigned(height_), AllPlanes, ZPixmap);
  // Thrown directly and not through Fail, because Fail calls Shot and the two would call each
  // other without end.
  if (image == nullptr) throw TJourneyFailure("cannot read the screen of " + display_);
  QImage picture(width_, height_, QImage::Format_RGB32);
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width_; ++x) {
      // XGetPixel takes care of the image's byte order. The shifts expect red in bits 16 to 23,
      // green in 8 to 15 and blue below: 0x336699 gives 51, 102, 153.
      const unsigned long p = XGetPixel(image, x, y);
      row[x] = qRgb(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
    }
  }
  XDestroyImage(image);
  if (!picture.save(QString::fromStdString(path.string()), "PNG")) throw TJourneyFailure("cannot write " + path.string());
  return path;
}

// --- groups of journeys

std::unique_ptr<TDesktop> DesktopGroup::desktop_;

// Shares one desktop among the tests of a group, which saves the first start for each. Data
// written by one test is not cleared for the next.
TDesktop& DesktopGroup::Office(int width, int height) {
  // The size of the screen is fixed when the server starts, so another size needs a new desktop;
  // the old one is ended completely first.
  if (desktop_ && (desktop_->Width() != width || desktop_->Height() != height)) desktop_.reset();
  if (!desktop_) desktop_ = std::make_unique<TDesktop>(width, height);
  TDesktop& d = *desktop_;
  if (d.ProgramRunning()) {
    const TUiSnapshot s = d.Snapshot();
    const TUiWindow* main = s.FindWindow("TMonthScreen");
    // The running program is handed on only when nothing but the main window is open. A test that
    // left a dialog behind, or failed halfway, has the program stopped and started again.
    if (main != nullptr && s.Windows.size() == 1) return d;
    d.StopProgram();
  }
  d.StartOffice();
  return d;
}

// The line of the main window's day list that shows `text`, -1 when none does.
std::string WindowText(TDesktop& d, const std::string& key) {
  // Collects the texts of the window's controls in the snapshot's order, one to a line, hidden
  // controls included. A window that does not show gives an empty string and no failure.
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow(key);
  std::string text;
  if (w == nullptr) return text;
  for (const TUiControl& c : s.Controls)
    if (c.Window == w->Id) text += c.Text + "\n";
  return text;
}

// Looks for `text` anywhere within a cell and returns the row of the first match in the snapshot's
// order. The result is also -1 when the main window or its list is missing, so a caller waiting
// for an item just goes on waiting.
int DayListRow(const TUiSnapshot& s, const std::string& text) {
  const TUiWindow* w = s.FindWindow("TMonthScreen");
  const TUiControl* list = w != nullptr ? s.FindControl(*w, "DailyListBox") : nullptr;
  if (list == nullptr) return -1;
  for (const TUiCell& c : s.Cells)
    if (c.Control == list->Id && c.Text.find(text) != std::string::npos) return c.Row;
  return -1;
}

}  // namespace calvenor::test
