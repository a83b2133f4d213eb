#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "cards/cardedit.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor {
namespace {

// A data directory with 32,000 project cards, made once per run.
const bench::BenchDir& CardDir() {
  static bench::BenchDir dir("cardedit");
  static const bool made = [] {
    test::WriteSampleCardSet(dir.str(), "PROJ", 32000);
    return true;
  }();
  (void)made;
  return dir;
}

void JoinCardDir() {
  bench::NobodyToAsk();
  bench::EnsureApplication();
  static const bool loaded = LoadTexts(std::string(CALVENOR_SOURCE_DIR) + "/resources/NOTICES.TXT");
  (void)loaded;
  Paths = TPathTable{};
  Paths.DataDir = CardDir().str();
  (void)SetDataDirPaths();
  State.CurrentUserInitials = "ABC";
  Cards.CardFileKind = kProjectCards;
  AssignCardFiles();
}

// The card editor opening card 16,000 of 32,000: the form made, the card
// read and shown with its editor lock, then closed again.
void BM_CardEditorOpen(benchmark::State& state) {
  JoinCardDir();
  for (auto _ : state) {
    Cards.CurrentCardNum = 16000;
    auto* form = platform::CreateForm<TBigProjectRecord>(nullptr);
    form->FormShow(nullptr);
    if (!State.CardEditorOpen) state.SkipWithError("not opened");
    platform::TCloseAction action = platform::caFree;
    form->FormClose(nullptr, action);
    form->Free();
  }
}
BENCHMARK(BM_CardEditorOpen)->Unit(benchmark::kMillisecond);

// OK in the card editor on card 16,000 of 32,000: the fields collected and
// the card written with its index and name under the lock "PROJ".
void BM_CardEditorSave(benchmark::State& state) {
  JoinCardDir();
  Cards.CurrentCardNum = 16000;
  auto* form = platform::CreateForm<TBigProjectRecord>(nullptr);
  form->FormShow(nullptr);
  for (auto _ : state) {
    form->CardSaved = false;
    form->OKbtnClick(form->OKbtn);
    if (!form->CardSaved) state.SkipWithError("not saved");
  }
  platform::TCloseAction action = platform::caFree;
  form->FormClose(nullptr, action);
  form->Free();
}
BENCHMARK(BM_CardEditorSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
