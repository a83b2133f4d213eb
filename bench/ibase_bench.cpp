// The text database: opening and sorting a database of 50,000 records, as
// the list window does at every opening and after every change: the list
// lines built and sorted, and the whole list window shown with them; beside
// reading the file whole (the floor of a build).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/paths.h"
#include "core/shared.h"
#include "office/iblist.h"
#include "office/ibwindow.h"
#include "platform/files.h"
#include "platform/forms.h"

namespace calvenor {
namespace {

constexpr int kRecords = 50000;

// A database of kRecords records with four fields in random-looking order,
// made once.
const std::string& Database() {
  static bench::BenchDir dir("textdb");
  static const std::string path = dir.str() + "/CUSTOMERS.DAX";
  static const bool made = [] {
    bench::NobodyToAsk();
    Paths = TPathTable{};
    Paths.DataDir = dir.str();
    if (!SetDataDirPaths()) return false;
    std::string bytes;
    bytes.reserve(size_t(kRecords + 1) * TInfobaseRecord::kSize);
    TInfobaseRecord rec;
    ClearInfobaseRec(rec);
    rec.Field(1) = "Name";
    rec.Field(2) = "Town";
    rec.Field(3) = "Phone";
    rec.Field(4) = "Amount";
    rec.Field(11) = "Notes";
    auto add = [&bytes](const TInfobaseRecord& r) {
      const auto b = EncodeRecord(r);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    };
    add(rec);
    uint32_t x = 12345;
    for (int n = 1; n <= kRecords; ++n) {
      x = x * 1103515245u + 12345u;
      ClearInfobaseRec(rec);
      rec.Field(1) = "Customer " + std::to_string(x % 1000003);
      rec.Field(2) = "Town " + std::to_string(x % 97);
      rec.Field(3) = "555-" + std::to_string(1000 + x % 9000);
      rec.Field(4) = std::to_string(x % 1000) + ".50";
      rec.Field(11) = "A first memo line";
      rec.Owner = "ABC";
      add(rec);
    }
    return platform::ReplaceFile(path, bytes).ok();
  }();
  (void)made;
  return path;
}

TInfobaseListInput Input() {
  TInfobaseListInput in;
  TInfobaseRecord header;
  ClearInfobaseRec(header);
  (void)ReadInfobaseRecord(Database(), 0, header);
  in.Sections = InfobaseHeaderSections(header, false, false);
  in.CurrentUser = "ABC";
  return in;
}

// The list lines of the whole database, sorted by field 1.
void BM_InfobaseListBuild(benchmark::State& state) {
  const TInfobaseListInput in = Input();
  size_t lines = 0;
  for (auto _ : state) {
    const TInfobaseList list = BuildInfobaseList(in, Database());
    lines = list.Lines.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = double(lines);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_InfobaseListBuild)->Unit(benchmark::kMillisecond);

// The list window opened on the database: record 0, the headers, the lines
// built, sorted and put in the list box.
void BM_InfobaseWindowOpen(benchmark::State& state) {
  bench::EnsureApplication();
  Database();
  int count = 0;
  for (auto _ : state) {
    auto* form = platform::CreateForm<Tinfobase>(nullptr);
    form->DatabasePath = Database();
    form->FormShow(nullptr);
    count = form->List->Count();
    form->Free();
    benchmark::DoNotOptimize(count);
  }
  state.counters["lines"] = double(count);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_InfobaseWindowOpen)->Unit(benchmark::kMillisecond);

// The floor: the database read whole.
void BM_InfobaseFileRead(benchmark::State& state) {
  Database();
  for (auto _ : state) {
    std::string bytes;
    benchmark::DoNotOptimize(platform::ReadWholeFile(Database(), bytes, size_t(1) << 30).ok());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_InfobaseFileRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
