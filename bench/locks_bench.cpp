#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"

namespace calvenor {
namespace {

// A data directory of its own under the system's temporary directory, with
// this process as a signed-in station on a shared data directory.
class BenchDataDir {
 public:
  BenchDataDir() : dir_("lockbench") {
    Paths.DataDir = dir_.str();
    State.OnNetwork = true;
    State.CurrentUserInitials = "ABC";
  }
  bool ok() const { return dir_.made(); }

 private:
  bench::BenchDir dir_;
};

// Taking a free lock and releasing it: the cost every shared write pays
// (exclusive create of the whole lock file, then the check and erase).
void BM_LockUnlockUncontended(benchmark::State& state) {
  BenchDataDir dir;
  if (!dir.ok()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  for (auto _ : state) {
    Lock("SCHED", "SEWC1");
    if (LockBusy) {
      state.SkipWithError("lock busy");
      break;
    }
    Unlock("SCHED");
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LockUnlockUncontended)->UseRealTime();

// Taking a lock this process already holds (a nested take).
void BM_LockNested(benchmark::State& state) {
  BenchDataDir dir;
  Lock("SCHED", "SEWC1");
  for (auto _ : state) {
    Lock("SCHED", "SEWC1");
    Unlock("SCHED");
  }
  Unlock("SCHED");
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LockNested)->UseRealTime();

}  // namespace
}  // namespace calvenor
