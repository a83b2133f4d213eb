// Another copy of the program, as far as the category table goes: saves the
// table again and again, or lists totals by category while another copy
// saves, so that tests can run several copies at once.
//
//   calvenor_cards_station <data dir> <initials> save <count>
//       saves the category table <count> times, each time the other of two
//       tables ("A" and "B": every category's description and rate tell the
//       table), printing "saved <n>" at the end; "bad <what>" when a save
//       failed.
//   calvenor_cards_station <data dir> <initials> list
//       until its standard input closes: reads the table as a listing with
//       category totals does and totals a fixed set of items by category;
//       every table read must be all "A" or all "B". Prints
//       "ok <passes> <A tables> <B tables>", or "bad <pass> <what>" at the
//       first mixed table.
//
//   calvenor_cards_station <data dir> <initials> add <count> <prefix>
//       adds the project cards <prefix>0 .. <prefix><count - 1> as the card
//       editor's save of a new card does; prints "added <written>
//       <refused as duplicates>".
//   calvenor_cards_station <data dir> <initials> tophone <count> <prefix>
//       copies the project cards <prefix>0 .. into the phone book as the
//       card editor does; prints "copied <count>".
//
// Exit code 0 on success, 1 for a fault found, 2 for bad arguments.

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cards/cardedit.h"
#include "cards/catedit.h"
#include "core/shared.h"
#include "core/switches.h"
#include "tests/fixtures/cardfixture.h"
#include "events/categories.h"
#include "tests/stations/station.h"

namespace {

using namespace calvenor;

// Table "A" or "B": 200 categories whose descriptions and rates name it.
std::vector<TCategoryRecord> Table(char which) {
  std::vector<TCategoryRecord> table(kCategoryRows);
  for (int i = 0; i < kCategoryRows; ++i) {
    TCategoryRecord& c = table[size_t(i)];
    c.Code = "C" + std::to_string(i);
    c.Description = std::string(1, which) + " category " + std::to_string(i);
    c.TypeLetter = 'E';
    c.RateUnit = '$';
    c.Rate = Real48::FromDouble(which == 'A' ? 1 : 2);
  }
  return table;
}

bool InputClosed() {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char c;
  return read(0, &c, 1) <= 0;
}

int Save(int count) {
  const std::vector<TCategoryRecord> tables[2] = {Table('A'), Table('B')};
  for (int n = 0; n < count; ++n) {
    if (SaveCategoryTable(CategoryFilePath(), tables[n % 2], false, Switches.ReadOnlyUser) != TableSave::kSaved) {
      std::printf("bad save %d\n", n);
      return 1;
    }
  }
  std::printf("saved %d\n", count);
  return 0;
}

int List() {
  int passes = 0, seen[2] = {0, 0};
  while (!InputClosed()) {
    std::vector<TCategoryRecord> table;
    if (!ReadCategoryTable(CategoryFilePath(), table).ok()) continue;  // not there yet
    ++passes;
    if (table.size() != size_t(kCategoryRows)) {
      std::printf("bad %d %zu records\n", passes, table.size());
      return 1;
    }
    // Totals of 1,000 items of 1.00 each spread over the categories, at the
    // categories' rates.
    std::map<std::string, double> totals;
    for (int item = 0; item < 1000; ++item) {
      const TCategoryRecord& c = table[size_t(item % kCategoryRows)];
      totals[c.Code.str()] += c.Rate.value();
    }
    const char which = table[0].Description.str()[0];
    const double rate = which == 'A' ? 1 : 2;
    for (const TCategoryRecord& c : table) {
      if (c.Description.str()[0] != which || totals[c.Code.str()] != 5 * rate) {
        std::printf("bad %d mixed table: %s after %c\n", passes, c.Description.str().c_str(), which);
        return 1;
      }
    }
    ++seen[which == 'A' ? 0 : 1];
  }
  std::printf("ok %d %d %d\n", passes, seen[0], seen[1]);
  return 0;
}

int Add(int count, const std::string& prefix) {
  Cards.CardFileKind = kProjectCards;
  AssignCardFiles();
  int written = 0, duplicates = 0;
  for (int i = 0; i < count; ++i) {
    TCardRecord card = test::NewCard(prefix + std::to_string(i), "Station " + std::string(State.CurrentUserInitials));
    int32_t n = kCardNotFound;
    switch (WriteCardUnderLock(card, n, true, 0)) {
      case CardWrite::kWritten: ++written; break;
      case CardWrite::kDuplicateId: ++duplicates; break;
      default: std::printf("bad add %d\n", i); return 1;
    }
  }
  std::printf("added %d %d\n", written, duplicates);
  return 0;
}

int ToPhone(int count, const std::string& prefix) {
  Cards.CardFileKind = kProjectCards;
  AssignCardFiles();
  for (int i = 0; i < count; ++i) {
    int32_t written = 0;
    const TCardRecord card = test::NewCard(prefix + std::to_string(i), "Copied");
    if (CopyCardToOtherFile(card, kProjectCards, written) != CardWrite::kWritten) {
      std::printf("bad copy %d\n", i);
      return 1;
    }
  }
  std::printf("copied %d\n", count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace calvenor;
  if (!test::HasArguments(argc, argv, 4, "<data dir> <initials> save <count> | list")) return 2;
  test::StartStation();
  test::JoinDataDir(argv[1], argv[2]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string command = argv[3];
  if (command == "save" && argc >= 5) return Save(std::atoi(argv[4]));
  if (command == "list") return List();
  if (command == "add" && argc >= 6) return Add(std::atoi(argv[4]), argv[5]);
  if (command == "tophone" && argc >= 6) return ToPhone(std::atoi(argv[4]), argv[5]);
  return test::WrongArguments(argv[0]);
}
