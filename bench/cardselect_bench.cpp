#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchdir.h"
#include "cards/cardselect.h"
#include "core/cards.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor {
namespace {

constexpr uint32_t kSelectCards = 32000;

// 32,000 sample project cards, each with a note file of about 1 KB, made once
// per run.
class SelectSetOnDisk {
 public:
  SelectSetOnDisk() : dir_("cardselect") {
    if (!dir_.made()) return;
    test::WriteSampleCardSet(dir_.str(), "PROJ", kSelectCards);
    const std::filesystem::path notes = std::filesystem::path(dir_.str()) / "PROJNOTE";
    std::filesystem::create_directories(notes);
    std::string body;
    for (int i = 0; i < 16; ++i) body += "A line of notes about the work done for this client.\r\n";
    for (uint32_t i = 1; i <= kSelectCards; ++i) std::ofstream(notes / ("N" + std::to_string(i) + ".DAN")) << body;
  }
  void Use() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    Cards.CardFileKind = kProjectCards;
    AssignCardFiles();
    State.CurrentUserInitials = "AB";
    InitProjReportParams();
  }

 private:
  bench::BenchDir dir_;
};

const SelectSetOnDisk& Set() {
  static const SelectSetOnDisk set;
  return set;
}

// A plain filter (name contains "BAKER"), sorted by name: every card read.
void BM_SelectCardsPlainFilter(benchmark::State& state) {
  Set().Use();
  size_t kept = 0;
  for (auto _ : state) {
    InitProjReportParams();
    Records.ProjReportParams.Name = "BAKER";
    kept = SelectReportProjects(Records.ProjReportParams, CurrentSelectContext()).size();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["kept"] = double(kept);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSelectCards));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSelectCards) * int64_t(TCardRecord::kSize));
}
BENCHMARK(BM_SelectCardsPlainFilter)->Unit(benchmark::kMillisecond);

// An "&&" search for a word no card holds: each card's note file is read
// once (the note names of the sample cards are set here).
void BM_SelectCardsThroughNotes(benchmark::State& state) {
  Set().Use();
  // Give the sample cards their note names once.
  static bool named = false;
  if (!named) {
    for (uint32_t i = 1; i <= kSelectCards; ++i) {
      TCardRecord card;
      if (!ReadCardInto(int32_t(i), card, "B").ok()) std::abort();
      card.NoteFile = "N" + std::to_string(i);
      if (!WriteCardFrom(int32_t(i), card, "B").ok()) std::abort();
    }
    named = true;
  }
  int64_t noteBytes = 0;
  for (auto _ : state) {
    InitProjReportParams();
    Records.ProjReportParams.Misc[0] = "&&QXQX";
    CardSelect.NoteBytesRead = 0;
    benchmark::DoNotOptimize(SelectReportProjects(Records.ProjReportParams, CurrentSelectContext()).size());
    noteBytes = CardSelect.NoteBytesRead;
  }
  state.counters["note_bytes_read"] = double(noteBytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSelectCards));
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          (int64_t(kSelectCards) * int64_t(TCardRecord::kSize) + noteBytes));
}
BENCHMARK(BM_SelectCardsThroughNotes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
