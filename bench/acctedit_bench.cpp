#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "cards/acctedit.h"
#include "cards/catedit.h"
#include "core/shared.h"
#include "core/texts.h"

namespace calvenor {
namespace {

// The kind and type letters the checks accept come from the texts.
bool Texts() {
  static const bool loaded = LoadTexts(std::string(CALVENOR_SOURCE_DIR) + "/resources/NOTICES.TXT");
  return loaded;
}

// A table of `named` accounts, each with a code, name, type and amounts,
// then the spare rows and the scratch row, as the editor loads it.
TCellTable AccountRows(int named) {
  std::vector<TAccountRecord> records(static_cast<size_t>(named));
  for (int i = 0; i < named; ++i) {
    TAccountRecord& a = records[size_t(i)];
    a.Code = "AC" + std::to_string(i);
    a.Name = "Account " + std::to_string(i);
    a.TypeLetter = i % 2 ? 'D' : 'C';
    a.Balance = Real48::FromDouble(i * 1.5);
    a.LastNumber = i;
  }
  TCellTable cells(kAccountCols, 2);
  FillAccountCells(records, cells);
  return cells;
}

// OK in the accounts editor: every row checked (duplicate codes among all
// rows) and the whole file replaced.
void BM_AccountTableCheckAndSave(benchmark::State& state) {
  bench::NobodyToAsk();
  if (!Texts()) state.SkipWithError("no texts");
  bench::BenchDir dir("acctedit");
  const TCellTable cells = AccountRows(int(state.range(0)));
  const std::string path = dir.str() + "/ACCT.DAF";
  std::vector<TAccountRecord> records;
  for (auto _ : state) {
    if (CheckAccountCells(cells, records)) state.SkipWithError("a row was refused");
    if (SaveAccountTable(path, records, false, false) != TableSave::kSaved) state.SkipWithError("not saved");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AccountTableCheckAndSave)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// OK in the categories editor: 200 rows checked and CATGRY.DAF replaced.
void BM_CategoryTableCheckAndSave(benchmark::State& state) {
  bench::NobodyToAsk();
  if (!Texts()) state.SkipWithError("no texts");
  bench::BenchDir dir("catedit");
  State.OnNetwork = false;
  TCellTable cells(kCategoryCols, kCategoryGridRows);
  for (int r = 1; r <= kCategoryRows; ++r) {
    cells.SetCell(0, r, "C" + std::to_string(r));
    cells.SetCell(1, r, "Category ($" + std::to_string(r) + ") each");
    cells.SetCell(2, r, "E");
    cells.SetCell(5, r, "12.50");
    cells.SetCell(6, r, "3");
    cells.SetCell(7, r, "H");
  }
  const std::string path = dir.str() + "/CATGRY.DAF";
  std::vector<TCategoryRecord> records;
  for (auto _ : state) {
    if (CheckCategoryCells(cells, records)) state.SkipWithError("a row was refused");
    if (SaveCategoryTable(path, records, false, false) != TableSave::kSaved) state.SkipWithError("not saved");
  }
}
BENCHMARK(BM_CategoryTableCheckAndSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
