// The office board: building the message lists of a board of 5,000 messages,
// as every station does after any change, compared with reading the board's
// two files whole (the floor of a build).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/board.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"
#include "office/boardlist.h"
#include "platform/files.h"

namespace calvenor {
namespace {

constexpr int kMessages = 5000;

// A board of kMessages messages to everybody from two senders, made once.
const bench::BenchDir& Board() {
  static bench::BenchDir dir("board");
  static const bool made = [] {
    bench::NobodyToAsk();
    Paths = TPathTable{};
    Paths.DataDir = dir.str();
    if (!SetDataDirPaths()) return false;
    State.Today = 8000;
    State.CurrentUserInitials = "AB";
    State.CurrentUserSlot = 1;
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    std::string daf, dai;
    const TBoardFiles files = BoardFiles(TBoardKind::kMessages);
    for (int n = 0; n < kMessages; ++n) {
      TBoardRecord r;
      r.Initials = n % 2 ? "AB" : "CD";
      r.Text = "Message number " + std::to_string(n);
      r.Day = int16_t(State.Today - n % 15);
      r.Time = int16_t(800 + n % 900);
      r.ReadStatus[1] = uint8_t(n % 3 == 0);
      const auto b = EncodeRecord(r);
      daf.append(reinterpret_cast<const char*>(b.data()), b.size());
      const auto e = EncodeRecord(BoardIndexEntryOf(files, r, -1));
      dai.append(reinterpret_cast<const char*>(e.data()), e.size());
    }
    return platform::ReplaceFile(files.Daf, daf).ok() && platform::ReplaceFile(files.Dai, dai).ok();
  }();
  (void)made;
  return dir;
}

void BM_BoardMessageLists(benchmark::State& state) {
  Board();
  TBoardView view;
  size_t lines = 0;
  for (auto _ : state) {
    const TBoardLists lists = FillBoardLists(view);
    lines = lists.Upper.size() + lists.Lower.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = double(lines);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_BoardMessageLists)->Unit(benchmark::kMillisecond);

// The floor: the board's two files read whole.
void BM_BoardFilesRead(benchmark::State& state) {
  Board();
  const TBoardFiles files = BoardFiles(TBoardKind::kMessages);
  for (auto _ : state) {
    std::string daf, dai;
    benchmark::DoNotOptimize(platform::ReadWholeFile(files.Daf, daf).ok());
    benchmark::DoNotOptimize(platform::ReadWholeFile(files.Dai, dai).ok());
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_BoardFilesRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
