// The trial of the file maintenance killed at random moments on a large
// office (run by hand; CI runs the small tests of the kills at chosen
// points):
//
//   calvenor_kill_trial <work dir> [runs] [events] [seed]
//
// Makes an office in <work dir> (emptied first) with <events> events in the
// schedule (default 101,000), spread over 800 days around today, and a
// backup generation of it; then, <runs> times (default 100), puts that
// office back and starts a copy of the program (the maintenance station)
// running one of Omit, Rebuild, Reindex, Archive or Restore, kills it with
// SIGKILL in the middle of its work, and starts the next copy as the program starts: a swap cut short
// is settled, what the dead copy left is swept, companions that do not fit
// are rebuilt. The kills are timed to the work, not to the clock (on a fast
// machine most of a run's time is the start of the process): a whole run of
// each command counts its file operations and the one at which its first
// staging or journal file appears; each killed run dies right before an
// operation drawn from those of the work, so every kill interrupts a step
// under way. Then it checks that
//   - every event of the office is found (in the schedule or a month's log,
//     as it was or as the run made it: no run here drops an event),
//   - every calendar file's index, keys and quick records fit its records
//     (the calendar shows every event), and
//   - no journal, marker of marks under way or staging file is left behind.
// One line per run, the figures at the end. Exit code 0 when every run
// passed, 1 when one did not, 2 for bad arguments.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "admin/filemnt.h"
#include "core/backups.h"
#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/stations/station.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempdir.h"

using namespace calvenor;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMainUser = "MU";

int32_t TodayNow() {
  const platform::LocalDateTime now = platform::Now();
  return DayNumberOfDate(now.year, now.month, now.day);
}

// The live events of a calendar file, by the number in "Generated item <n>".
void FindEvents(const std::string& daf, std::vector<char>& found) {
  CalSetReader reader;
  if (!reader.Open(daf, "TRIAL").ok()) return;
  (void)reader.ForEachRecord(1, [&](int32_t, const TEventRecord& rec) {
    const std::string d = rec.Description[0].str();
    constexpr std::string_view kPrefix = "Generated item ";
    if (rec.Deleted == 0 && d.rfind(kPrefix, 0) == 0) {
      const long n = std::strtol(d.c_str() + kPrefix.size(), nullptr, 10);
      if (n > 0 && size_t(n) < found.size()) found[size_t(n)] = 1;
    }
    return true;
  });
}

std::vector<std::string> CalendarFiles(const std::string& dir) {
  std::vector<std::string> files{ResolveDataPath(Paths.SchedPath.view())};
  std::vector<std::string> logs;
  if (platform::ListFiles(dir, "*LOG.DAF", logs).ok())
    for (const std::string& l : logs) files.push_back(platform::JoinPath(dir, l));
  return files;
}

// The start of the next copy of the program, as far as the files go; the
// problems found afterwards.
std::vector<std::string> StartAndCheck(const std::string& dir, int32_t events) {
  std::vector<std::string> problems;
  State.FatalStop = false;
  State.LogMode = false;
  SetLogFileNames(State.Today);
  const std::string sched = ResolveDataPath(Paths.SchedPath.view());
  OpenCalendarFiles(sched.substr(0, sched.size() - 4));
  for (const std::string& daf : CalendarFiles(dir)) (void)RepairCalendarCompanions(daf);
  (void)FinishInterruptedOmit(true);
  SweepEndedProcessTemps();
  if (State.FatalStop) problems.push_back("the start stopped");

  std::vector<char> found(size_t(events) + 1, 0);
  for (const std::string& daf : CalendarFiles(dir)) {
    FindEvents(daf, found);
    const std::vector<std::string> d = test::CalSetDisagreements(daf);
    if (!d.empty()) problems.push_back(std::string(PathName(daf)) + ": " + d.front() + " (" + std::to_string(d.size()) + " in all)");
  }
  const int32_t missing = int32_t(std::count(found.begin() + 1, found.end(), 0));
  if (missing > 0) problems.push_back(std::to_string(missing) + " events not found");
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!name.empty() && name.back() == '~') problems.push_back("left behind: " + name);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".JNL") problems.push_back("journal left: " + name);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".MRK") problems.push_back("marks marker left: " + name);
  }
  return problems;
}

struct Op {
  const char* name;
  std::vector<std::string> args;  // command and count for the station
  const char* initials;
};

// The file operations of a whole run: how many, and the number of the first
// on a staging or journal file (0: none).
struct TWorkOps {
  int ops = 0;
  int from = 0;
};

// The "ops <n> work <s>" line of the station's output.
TWorkOps ReadWork(const std::string& outputFile) {
  TWorkOps w;
  std::FILE* f = std::fopen(outputFile.c_str(), "r");
  if (f == nullptr) return w;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) (void)std::sscanf(line, "ops %d work %d", &w.ops, &w.from);
  std::fclose(f);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <work dir> [runs] [events] [seed]\n", argv[0]);
    return 2;
  }
  const std::string dir = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 100;
  const int32_t events = argc > 3 ? std::atoi(argv[3]) : 101000;
  const uint32_t seed = argc > 4 ? uint32_t(std::strtoul(argv[4], nullptr, 10)) : 20261216u;
  const std::string texts = (test::SourceDir() / "resources" / "NOTICES.TXT").string();
  test::StartStation();
  test::EchoMessageBoxes();
  if (!LoadTexts(texts)) return 2;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  test::JoinDataDir(dir, kMainUser);
  platform::SetFlushToDiskForTests(false);  // a killed process loses nothing the system holds

  // The office.
  State.Today = TodayNow();
  State.SelectedDay = State.Today;
  MainConfig = TMainConfig{};
  InitMainConfig();
  MainConfig.MainUserInitials = kMainUser;
  MainConfig.EmployeeInitials[0] = kMainUser;
  MainConfig.LastDayUsed = int16_t(State.Today);
  if (!WriteMainConfig("TRIAL")) return 1;
  const int32_t first = State.Today - 400;
  std::printf("making an office of %d events ...\n", events);
  std::fflush(stdout);
  if (!test::WriteLargeSchedule(ResolveDataPath(Paths.SchedPath.view()), events, first, 800, seed, State.Today)) return 1;
  SetLogFileNames(State.Today);
  if (BackupAllFiles(kBackupOnDemand, kBackupAllKinds) != BackupRun::kMade) {
    std::printf("the backup was not made\n");
    return 1;
  }
  // Generation 1 for the restore: the copy on demand under that name.
  for (const char* name : {"CFGMAIN", "SCHED"})
    fs::copy_file(fs::path(dir) / "BACKUP" / (std::string(name) + ".BA0"), fs::path(dir) / "BACKUP" / (std::string(name) + ".BA1"),
                  fs::copy_options::overwrite_existing);

  // The office as made, put back before every run: what a run finds decides
  // its work (an archive moves the old events out of the schedule, so the
  // next one had little left to do, and ended before the operation drawn),
  // so each run starts from the same files as the whole run it is drawn
  // from, and each kill lands inside the work.
  const std::string pristine = (fs::path(dir).parent_path() / "trial-office").string();
  fs::remove_all(pristine, ec);
  fs::copy(dir, pristine, fs::copy_options::recursive, ec);
  if (ec) {
    std::printf("the office could not be kept aside: %s\n", ec.message().c_str());
    return 1;
  }
  const auto putOfficeBack = [&](const char* name) {
    std::error_code e;
    fs::remove_all(dir, e);
    if (!e) fs::copy(pristine, dir, fs::copy_options::recursive, e);
    if (e) {
      std::printf("the office could not be put back: %s\n", e.message().c_str());
      return false;
    }
    // The damage a rebuild repairs: the partial bytes of a write cut off.
    if (std::string(name) == "rebuild") {
      std::FILE* f = std::fopen(ResolveDataPath(Paths.SchedPath.view()).c_str(), "ab");
      if (f == nullptr) return false;
      const std::string tail(300, 'x');
      std::fwrite(tail.data(), 1, tail.size(), f);
      std::fclose(f);
    }
    return true;
  };

  const std::vector<Op> ops = {
      {"omit", {"omitsched", std::to_string(first - 1000)}, kMainUser},
      {"rebuild", {"rebuildsched", "1"}, kMainUser},
      {"reindex", {"reindex", "1"}, kMainUser},
      {"archive", {"archive", std::to_string(first + 20)}, kMainUser},
      {"restore", {"restore", "1"}, kMainUser},
  };
  const std::string station = test::HelperProgram("stations", "calvenor_maint_station");
  const std::string output = dir + "/../trial-station.out";
  const auto startStation = [&](const Op& op, const std::string& option) {
    std::vector<std::string> args = {dir, op.initials, texts};
    args.insert(args.end(), op.args.begin(), op.args.end());
    args.push_back("noflush");
    args.push_back(option);
    return std::make_unique<test::ChildProcess>(station, args, output);
  };

  // The file operations of each command's whole run: the kills are drawn
  // from those of its work. The first run of each also checks the office
  // after a whole run.
  std::map<std::string, TWorkOps> work;
  bool passed = true;
  for (const Op& op : ops) {
    if (!putOfficeBack(op.name)) return 1;
    auto child = startStation(op, "count");
    (void)child->Wait();
    TWorkOps& w = work[op.name];
    w = ReadWork(output);
    const std::vector<std::string> problems = StartAndCheck(dir, events);
    std::printf("whole %-8s %6d operations, the work from %d: %s\n", op.name, w.ops, w.from,
                problems.empty() ? "ok" : problems.front().c_str());
    passed = passed && problems.empty();
    std::fflush(stdout);
  }

  struct Figures {
    int runs = 0, killed = 0, failed = 0;
  };
  std::map<std::string, Figures> figures;
  std::mt19937 rng(seed);
  for (int run = 1; run <= runs; ++run) {
    const Op& op = ops[rng() % ops.size()];
    if (!putOfficeBack(op.name)) return 1;
    // Right before an operation of the work (from the first staging or
    // journal file to the last operation; from the first operation when
    // the command has neither).
    const TWorkOps& w = work[op.name];
    const int span = std::max(1, w.from > 0 ? w.ops - w.from + 1 : w.ops);
    const int at = 1 + int(rng() % uint32_t(span));
    auto child = startStation(op, std::string(w.from > 0 ? "kill=work:" : "kill=any:") + std::to_string(at));
    const int code = child->Wait();
    const bool killed = code == -1;
    const std::vector<std::string> problems = StartAndCheck(dir, events);
    Figures& f = figures[op.name];
    ++f.runs;
    if (killed) ++f.killed;
    if (!problems.empty()) ++f.failed;
    passed = passed && problems.empty();
    std::printf("run %3d %-8s %s at operation %6d of %6d: %s\n", run, op.name, killed ? "killed" : "ended ", at,
                span, problems.empty() ? "ok" : problems.front().c_str());
    for (size_t i = 1; i < problems.size(); ++i) std::printf("        %s\n", problems[i].c_str());
    std::fflush(stdout);
  }
  std::printf("\n%-8s %5s %7s %7s\n", "run", "runs", "killed", "failed");
  Figures all;
  for (const auto& [name, f] : figures) {
    std::printf("%-8s %5d %7d %7d\n", name.c_str(), f.runs, f.killed, f.failed);
    all.runs += f.runs;
    all.killed += f.killed;
    all.failed += f.failed;
  }
  std::printf("%-8s %5d %7d %7d\n", "all", all.runs, all.killed, all.failed);
  return passed ? 0 : 1;
}
