#include <cstdlib>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchdir.h"
#include "core/backups.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// A data directory of its own under the system's temporary directory,
// removed afterwards.
class BenchDataDir {
 public:
  BenchDataDir() : dir_("backupbench") {
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    Paths.BackupDir = dir_.str() + "/BACKUP";
    if (!SetDataDirPaths()) std::abort();
    State = TStartupState{};
  }
  bool ok() const { return dir_.made(); }
  fs::path path() const { return dir_.str(); }

 private:
  bench::BenchDir dir_;
};

// A backup on demand of a note directory of n files: every file and its
// generations are looked up once per directory listing, so the time per file
// stays flat as the directory grows.
void BM_BackupNoteFiles(benchmark::State& state) {
  BenchDataDir dir;
  if (!dir.ok()) return state.SkipWithError("no temporary directory");
  const int n = int(state.range(0));
  fs::create_directories(dir.path() / "PROJNOTE");
  const std::string note(200, 'n');
  for (int i = 0; i < n; ++i) std::ofstream(dir.path() / "PROJNOTE" / ("N" + std::to_string(i) + ".DAN")) << note;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BackupAllFiles(kBackupOnDemand, kBackupAllKinds));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_BackupNoteFiles)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

// The read of the office record that the main timer makes on every tick.
void BM_ReadMainConfig(benchmark::State& state) {
  BenchDataDir dir;
  if (!dir.ok()) return state.SkipWithError("no temporary directory");
  MainConfig = TMainConfig{};
  if (!WriteMainConfig("Bench")) return state.SkipWithError("the configuration could not be written");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadMainConfig("MScrnTimer"));
  }
}
BENCHMARK(BM_ReadMainConfig);

}  // namespace
}  // namespace calvenor
