// The start of the program on an office's data directory that holds a
// schedule of 100,000 events (about one in 50 recurring) and ten years of
// monthly logs: from the start of ProgramStartup (inside the creation of the
// main window) to the main window shown, and from the creation of a process
// that starts as the program does to the main window shown (the process then
// ends at once). The configuration exists and the
// user has already started today, as at every start but the day's first.
// Nothing at start may read every record: the start reads the configuration,
// the texts, the holiday tables, the card name lists, the index blocks of
// the schedule and its recurring events, and writes the two screen maps.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
// made once.
class Office {
 public:
  static Office& Get() {
    static Office office;
    return office;
  }
  bool ok() const { return ok_; }
  const std::string& programDir() const { return prog_; }
  const std::string& dataDir() const { return data_; }
  const platform::LocalDateTime& now() const { return now_; }

 private:
  Office() {
    if (!root_.made()) return;
    prog_ = root_.str() + "/prog";
    data_ = root_.str() + "/data";
    fs::create_directories(prog_);
    fs::create_directories(data_);
    const fs::path resources = fs::path(CALVENOR_SOURCE_DIR) / "resources";
    for (const char* file : {"NOTICES.TXT", "JWYEAR.LBF", "JWTYPE.LBF", "CALVENOR.ICO"})
      fs::copy_file(resources / file, fs::path(prog_) / file);
    fs::copy(resources / "help", fs::path(prog_) / "help", fs::copy_options::recursive);

    now_ = {2024, 3, 15, 10, 0, 0, 0};
    const int today = DayNumberOfDate(2024, 3, 15);
    State.Today = today;
    Paths.DataDir = data_;
    SetDataDirPaths();
    if (!test::WriteLargeSchedule(data_ + "/SCHED.DAF", kEvents, today - 2 * 365, 3 * 365, 17, today)) return;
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
  CalRecordCount(Paths.SchedPath.view(), events);
  state.counters["events"] = events - 1;
  platform::ClearTestClock();
}
BENCHMARK(BM_StartToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(10);

extern "C" char** environ;

// Runs the start probe on the office and waits for its end: its exit status,
// -1 when it could not be started or did not end normally.
int RunStartProbe(const Office& office, const std::string& date) {
  const std::string probe = CALVENOR_START_PROBE;
  std::vector<std::string> args = {probe, office.programDir(), office.dataDir(), date};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ProcessStartToMainWindowShown(benchmark::State& state) {
  Office& office = Office::Get();
  if (!office.ok()) {
    state.SkipWithError("the office's files could not be made");
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const platform::LocalDateTime& now = office.now();
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
  for (auto _ : state) {
    const int status = RunStartProbe(office, date);
    if (status != 0) {
      state.SkipWithError(("the start probe ended with status " + std::to_string(status)).c_str());
      return;
    }
  }
}
BENCHMARK(BM_ProcessStartToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace calvenor
