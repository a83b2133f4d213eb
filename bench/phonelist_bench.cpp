#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchdir.h"
#include "core/cards.h"
#include "platform/folderwatch.h"
#include "screens/phonelist.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor {
namespace {

constexpr uint32_t kPhoneCards = 100000;

// A phone book of 100,000 sample cards; every tenth card names a note file
// of a few lines. Two note folders: NOTES10 holds the notes of all those
// cards (10,000 files), NOTES100 those of every hundredth card (1,000).
// Everything was last written an hour ago. Made once per run.
class PhoneBookOnDisk {
 public:
  PhoneBookOnDisk() : dir_("phonebench") {
    if (!dir_.made()) return;
    namespace fs = std::filesystem;
    const fs::path notes10 = fs::path(dir_.str()) / "NOTES10";
    const fs::path notes100 = fs::path(dir_.str()) / "NOTES100";
    fs::create_directories(notes10);
    fs::create_directories(notes100);
    std::vector<TCardRecord> cards;
    cards.reserve(kPhoneCards);
    for (uint32_t i = 1; i <= kPhoneCards; ++i) {
      TCardRecord c = test::SampleCard(i);
      c.Tagged = 0;
      if (i % 10 == 0) {
        c.NoteFile = "N" + std::to_string(i);
        for (const fs::path& notes : {notes10, notes100}) {
          if (notes == notes100 && i % 100 != 0) continue;
          const fs::path note = notes / ("N" + std::to_string(i) + ".DAW");
          std::ofstream(note, std::ios::binary)
              << "Called on " << i % 28 + 1 << " March about the order\r\n"
              << "Wants the catalogue sent to the office\r\n"
              << (i == kPhoneCards / 2 ? "Knows Mr Qxylo\r\n" : "Pays by the month\r\n");
          fs::last_write_time(note, fs::last_write_time(note) - std::chrono::hours(1));
        }
      }
      cards.push_back(c);
    }
    test::WriteCardSet(dir_.str(), "PHONBOOK", cards, kPhoneBookCards);
    const fs::path daf = fs::path(dir_.str()) / "PHONBOOK.DAF";
    fs::last_write_time(daf, fs::last_write_time(daf) - std::chrono::hours(1));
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
// note file are looked at. The first walk reads the cards and notes; the
// walks after it find them unchanged (the folder's watch saw no change on
// this local disk) and search what was kept from them.
// The argument: one card in how many has its note file there.
void BM_PhoneListSearch(benchmark::State& state) {
  TPhoneListQuery q;
  q.SearchText = "QXYLO";
  q.UserInitials = "AB";
  q.Kind = kPhoneBookCards;
  q.NoteDir = Book().Dir() + "/NOTES" + std::to_string(state.range(0));
  size_t lines = ReadPhoneList(Book().Dir(), "PHONBOOK", q).Lines.size();  // the first walk reads the cards
  for (auto _ : state) {
    const TPhoneListResult r = ReadPhoneList(Book().Dir(), "PHONBOOK", q);
    lines = r.Lines.size();
    benchmark::DoNotOptimize(lines);
  }
  if (lines != 1) state.SkipWithError("the search did not find the one note line");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPhoneCards));
}
BENCHMARK(BM_PhoneListSearch)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

// The same search where the system cannot report the note folder's changes
// (a network disk): each note whose text is searched is looked at by every
// walk.
void BM_PhoneListSearchUnwatched(benchmark::State& state) {
  platform::SetFolderWatchesForTests(false);
  BM_PhoneListSearch(state);
  platform::SetFolderWatchesForTests(true);
}
BENCHMARK(BM_PhoneListSearchUnwatched)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

// The same search after each change of the note folder's names (a note
// added or removed by another station before every walk): the folder is
// listed again and the cards' notes found in the new listing; the notes'
// texts kept from earlier walks are used again.
void BM_PhoneListSearchAfterNoteAdded(benchmark::State& state) {
  namespace fs = std::filesystem;
  TPhoneListQuery q;
  q.SearchText = "QXYLO";
  q.UserInitials = "AB";
  q.Kind = kPhoneBookCards;
  q.NoteDir = Book().Dir() + "/NOTES10";
  const fs::path extra = fs::path(q.NoteDir) / "EXTRA.DAW";
  size_t lines = ReadPhoneList(Book().Dir(), "PHONBOOK", q).Lines.size();
  bool add = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (add)
      std::ofstream(extra, std::ios::binary) << "Added\r\n";
    else
      fs::remove(extra);
    add = !add;
    // The folder's time an hour back: a listing made now is trusted.
    fs::last_write_time(q.NoteDir, fs::last_write_time(q.NoteDir) - std::chrono::hours(1));
    state.ResumeTiming();
    lines = ReadPhoneList(Book().Dir(), "PHONBOOK", q).Lines.size();
    benchmark::DoNotOptimize(lines);
  }
  std::error_code ec;
  fs::remove(extra, ec);
  if (lines != 1) state.SkipWithError("the search did not find the one note line");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPhoneCards));
}
BENCHMARK(BM_PhoneListSearchAfterNoteAdded)->Unit(benchmark::kMillisecond);

// The plain list of every card by its name entry.
void BM_PhoneListAll(benchmark::State& state) {
  TPhoneListQuery q;
  q.UserInitials = "AB";
  q.Kind = kPhoneBookCards;
  q.NoteDir = Book().Dir() + "/NOTES10";
  (void)ReadPhoneList(Book().Dir(), "PHONBOOK", q);
  for (auto _ : state) benchmark::DoNotOptimize(ReadPhoneList(Book().Dir(), "PHONBOOK", q).Lines.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPhoneCards));
}
BENCHMARK(BM_PhoneListAll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
