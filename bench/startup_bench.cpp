// The start of the program on an office's data directory that holds a
// schedule of 100,000 events (about one in 50 recurring) and ten years of
// monthly logs: from the start of ProgramStartup (inside the creation of the
// main window) to the main window shown, and from the creation of a process
// that starts as the program does to the main window shown (the process then
// ends at once). The configuration exists and the
// user has already started today, as at every start but the day's first.
// The same start on a schedule whose recurring events are many (about 11,700
// of the 100,000, scattered through it) is timed beside an empty program
// linked with the same libraries, the floor no start can go below.
// Nothing at start may read every record: the start reads the configuration,
// the texts, the holiday tables, the card name lists, the index blocks of
// the schedule and its recurring events, and writes the two screen maps.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "events/recur.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/mainscrn.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kEvents = 100000;
constexpr int kLogYears = 10;

template <class R>
bool WriteRecord(const std::string& path, const R& rec) {
  const auto bytes = EncodeRecord(rec);
  return platform::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
      .ok();
}

// The program directory (installed files) and the office's data directory,
// made once per kind of schedule.
class Office {
 public:
  // The schedule with about one event in 50 recurring.
  static Office& Get() {
    static Office office(false);
    return office;
  }
  // The schedule with about 11,700 recurring events scattered through it.
  static Office& ScatteredRecurring() {
    static Office office(true);
    return office;
  }
  bool ok() const { return ok_; }
  const std::string& programDir() const { return prog_; }
  const std::string& dataDir() const { return data_; }
  const platform::LocalDateTime& now() const { return now_; }
  // The recurring events of the schedule.
  int recurring() const { return recurring_; }

 private:
  explicit Office(bool scattered) {
    if (!root_.made()) return;
    prog_ = root_.str() + "/prog";
    data_ = root_.str() + "/data";
    fs::create_directories(prog_);
    fs::create_directories(data_);
    bench::CopyProgramFiles(prog_);
    fs::copy(fs::path(CALVENOR_SOURCE_DIR) / "resources" / "help", fs::path(prog_) / "help", fs::copy_options::recursive);

    now_ = {2024, 3, 15, 10, 0, 0, 0};
    const int today = DayNumberOfDate(2024, 3, 15);
    State.Today = today;
    Paths.DataDir = data_;
    if (!SetDataDirPaths()) std::abort();
    const auto adjust = [this, scattered](int32_t n, TEventRecord& rec) {
      if (scattered) bench::MakeScatteredRecurring(n, rec);
      if (rec.Recurring != 0) ++recurring_;
    };
    if (!test::WriteLargeSchedule(data_ + "/SCHED.DAF", kEvents, today - 2 * 365, 3 * 365, 17, today, adjust))
      return;
    for (int m = 0; m < kLogYears * 12; ++m) {
      const int month = (2 + 12 - m % 12) % 12 + 1;  // March back to April ten years before
      const int year = 2024 - (m + 9) / 12;
      test::WriteMonthLog(data_, year, month);
    }

    // The office's configuration and the user's, both used today already.
    if (!LoadTexts(fs::path(prog_) / "NOTICES.TXT")) return;
    InitMainConfig();
    MainConfig.LastDayUsed = int16_t(today);
    TMainConfig office = MainConfig;
    InitPersonalConfig(DesktopDefaults{});
    PersonalConfig.LastDayUsed = int16_t(today);
    ok_ = WriteRecord(data_ + "/CFGMAIN.DAF", office) && WriteRecord(data_ + "/CFG.DAF", PersonalConfig);
  }

  bool ok_ = false;
  int recurring_ = 0;
  bench::BenchDir root_{"startbench"};
  std::string prog_, data_;
  platform::LocalDateTime now_;
};

void BM_StartToMainWindowShown(benchmark::State& state) {
  bench::EnsureApplication();
  Office& office = Office::Get();
  if (!office.ok()) {
    state.SkipWithError("the office's files could not be made");
    return;
  }
  platform::SetTestClock(office.now());
  for (auto _ : state) {
    StartupInput = TStartupInput{};
    StartupInput.ProgramDir = office.programDir();
    StartupInput.Args = {"/MD=" + office.dataDir()};
    StartupServices = TStartupServices{};
    InstallAboutBoxSplash();
    State = TStartupState{};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    state.PauseTiming();
    if (State.FatalStop) state.SkipWithError("the start failed");
    MonthScreen->Free();
    platform::PumpEvents();
    state.ResumeTiming();
  }
  state.counters["recurring"] = RecurTable.Count();
  int32_t events = 0;
  if (!CalRecordCount(Paths.SchedPath.view(), events).ok()) events = 0;
  state.counters["events"] = events - 1;
  platform::ClearTestClock();
}
BENCHMARK(BM_StartToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(10);

extern "C" char** environ;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Runs a program and waits for its end: its exit status, -1 when it could not
// be started or did not end normally. `cpuMs`, when given, receives the
// processor time (user and system) the program used: on a loaded machine it
// grows far less than the time on the clock. `shownMs`, when given, receives
// the time from just before the program was started to the moment it said
// its window was shown (bench/shownsignal.h), or to its end when it never
// said so.
int RunProgram(std::vector<std::string> args, double* cpuMs = nullptr, double* shownMs = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The pipe's writing end becomes the program's descriptor 3, named in its
  // environment; the reading end stays here.
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::string shownVar = "CALVENOR_SHOWN_FD=3";
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "CALVENOR_SHOWN_FD=", 18) != 0) env.push_back(*e);
  env.push_back(shownVar.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return -1;
  }
  // One byte when the window is shown; none (the end of the pipe) when the
  // program ends without it.
  char byte = 0;
  while (::read(fds[0], &byte, 1) < 0 && errno == EINTR) {
  }
  if (shownMs != nullptr)
    *shownMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) return -1;
  if (cpuMs != nullptr) {
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    *cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The probe's date argument: the office's today.
std::string ProbeDate(const Office& office) {
  const platform::LocalDateTime& now = office.now();
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
  return date;
}

// Runs the start probe on the office and waits for its end.
int RunStartProbe(const Office& office, double* cpuMs = nullptr, double* shownMs = nullptr) {
  return RunProgram({CALVENOR_START_PROBE, office.programDir(), office.dataDir(), ProbeDate(office)}, cpuMs,
                    shownMs);
}

// The time of each iteration is the probe's, from its start to its window
// shown; `to_end_ms` is the median of the whole process, to its end.
void BM_ProcessStartToMainWindowShown(benchmark::State& state) {
  Office& office = Office::Get();
  if (!office.ok()) {
    state.SkipWithError("the office's files could not be made");
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<double> ends;
  for (auto _ : state) {
    double shown = 0;
    const auto begin = std::chrono::steady_clock::now();
    const int status = RunStartProbe(office, nullptr, &shown);
    ends.push_back(MillisecondsSince(begin));
    if (status != 0) {
      state.SkipWithError(("the start probe ended with status " + std::to_string(status)).c_str());
      return;
    }
    state.SetIterationTime(shown / 1000.0);
  }
  state.counters["to_end_ms"] = Median(ends);
}
BENCHMARK(BM_ProcessStartToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// The whole start on the schedule with many scattered recurring events, and
// the empty program, one after the other in each iteration: the time is the
// start's, from the process's start to its window shown. The counters give
// the medians of the start, of the floor and of the start above the floor,
// in milliseconds: to the window shown (start_ms, floor_ms, above_floor_ms),
// to each process's end (..._end_ms), and in processor time of the whole
// process (cpu_...).
void BM_ProcessStartAboveFloor(benchmark::State& state) {
  Office& office = Office::ScatteredRecurring();
  if (!office.ok()) {
    state.SkipWithError("the office's files could not be made");
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<double> starts, floors, startEnds, floorEnds, startCpus, floorCpus;
  for (auto _ : state) {
    double startCpu = 0, floorCpu = 0, start = 0, floor = 0;
    auto begin = std::chrono::steady_clock::now();
    int status = RunStartProbe(office, &startCpu, &start);
    startEnds.push_back(MillisecondsSince(begin));
    if (status != 0) {
      state.SkipWithError(("the start probe ended with status " + std::to_string(status)).c_str());
      return;
    }
    begin = std::chrono::steady_clock::now();
    status = RunProgram({CALVENOR_EMPTY_PROGRAM}, &floorCpu, &floor);
    floorEnds.push_back(MillisecondsSince(begin));
    if (status != 0) {
      state.SkipWithError(("the empty program ended with status " + std::to_string(status)).c_str());
      return;
    }
    state.SetIterationTime(start / 1000.0);
    starts.push_back(start);
    floors.push_back(floor);
    startCpus.push_back(startCpu);
    floorCpus.push_back(floorCpu);
  }
  state.counters["start_ms"] = Median(starts);
  state.counters["floor_ms"] = Median(floors);
  state.counters["above_floor_ms"] = Median(starts) - Median(floors);
  state.counters["start_end_ms"] = Median(startEnds);
  state.counters["floor_end_ms"] = Median(floorEnds);
  state.counters["above_floor_end_ms"] = Median(startEnds) - Median(floorEnds);
  state.counters["cpu_start_ms"] = Median(startCpus);
  state.counters["cpu_floor_ms"] = Median(floorCpus);
  state.counters["cpu_above_floor_ms"] = Median(startCpus) - Median(floorCpus);
  state.counters["recurring"] = office.recurring();
}
BENCHMARK(BM_ProcessStartAboveFloor)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace
}  // namespace calvenor
