#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchdir.h"
#include "core/cards.h"
#include "screens/phonelist.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor {
namespace {

constexpr uint32_t kPhoneCards = 100000;
constexpr uint32_t kNoteEvery = 10;

// A phone book of 100,000 sample cards; every tenth card has a note file of
// a few lines in the note folder. Made once per run.
class PhoneBookOnDisk {
 public:
  PhoneBookOnDisk() : dir_("phonebench") {
    if (!dir_.made()) return;
    namespace fs = std::filesystem;
    const fs::path notes = fs::path(dir_.str()) / "PROJNOTE";
    fs::create_directories(notes);
    std::vector<TCardRecord> cards;
    cards.reserve(kPhoneCards);
    for (uint32_t i = 1; i <= kPhoneCards; ++i) {
      TCardRecord c = test::SampleCard(i);
      c.Tagged = 0;
      if (i % kNoteEvery == 0) {
        c.NoteFile = "N" + std::to_string(i);
        std::ofstream(notes / ("N" + std::to_string(i) + ".DAW"), std::ios::binary)
            << "Called on " << i % 28 + 1 << " March about the order\r\n"
            << "Wants the catalogue sent to the office\r\n"
            << (i == kPhoneCards / 2 ? "Knows Mr Qxylo\r\n" : "Pays by the month\r\n");
      }
      cards.push_back(c);
    }
    test::WriteCardSet(dir_.str(), "PHONBOOK", cards, kPhoneBookCards);
  }
  const std::string& Dir() const { return dir_.str(); }

 private:
  bench::BenchDir dir_;
};

const PhoneBookOnDisk& Book() {
  static const PhoneBookOnDisk book;
  return book;
}

// A search text only one note line holds: every card's fields and every
// note file are looked at.
void BM_PhoneListSearch(benchmark::State& state) {
  TPhoneListQuery q;
  q.SearchText = "QXYLO";
  q.UserInitials = "AB";
  q.Kind = kPhoneBookCards;
  q.NoteDir = Book().Dir() + "/PROJNOTE";
  size_t lines = 0;
  for (auto _ : state) {
    const TPhoneListResult r = ReadPhoneList(Book().Dir(), "PHONBOOK", q);
    lines = r.Lines.size();
    benchmark::DoNotOptimize(lines);
  }
  if (lines != 1) state.SkipWithError("the search did not find the one note line");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPhoneCards));
}
BENCHMARK(BM_PhoneListSearch)->Unit(benchmark::kMillisecond);

// The plain list of every card by its name entry.
void BM_PhoneListAll(benchmark::State& state) {
  TPhoneListQuery q;
  q.UserInitials = "AB";
  q.Kind = kPhoneBookCards;
  q.NoteDir = Book().Dir() + "/PROJNOTE";
  for (auto _ : state) benchmark::DoNotOptimize(ReadPhoneList(Book().Dir(), "PHONBOOK", q).Lines.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPhoneCards));
}
BENCHMARK(BM_PhoneListAll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
