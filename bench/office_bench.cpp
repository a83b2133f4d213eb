#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/shared.h"
#include "office/calc.h"
#include "platform/files.h"

namespace calvenor {
namespace {

// One entry ("12.5" and "+") on a full tape of `rows` lines: the tape moves
// up by one line per entry.
void BM_CalcTapeEntry(benchmark::State& state) {
  bench::NobodyToAsk();
  CalcTape tape(int(state.range(0)));
  for (int r = 0; r < tape.InputRow(); ++r) tape.At(r) = {'+', tape.FormatAmount(r), tape.FormatTotal(r)};
  for (auto _ : state) {
    tape.At(tape.InputRow()).Amount = "12.5";
    tape.EnterKey('+', false);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcTapeEntry)->Arg(100)->Arg(32767);

// Saving and reading a tape of `rows` lines (one file written whole, one
// read).
void BM_CalcTapeSaveAndRead(benchmark::State& state) {
  bench::NobodyToAsk();
  bench::BenchDir dir("calcbench");
  const std::string path = platform::JoinPath(dir.str(), "CALCABC.DAF");
  CalcTape tape(int(state.range(0)));
  for (int r = 0; r < tape.InputRow(); ++r) tape.At(r) = {'+', tape.FormatAmount(r), tape.FormatTotal(r)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(tape.Save(path));
    CalcTape again(int(state.range(0)));
    again.Read(path);
    benchmark::DoNotOptimize(again.LastAmount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalcTapeSaveAndRead)->Arg(100)->Arg(32767);

}  // namespace
}  // namespace calvenor
