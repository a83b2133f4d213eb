#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "cards/docdriver.h"
#include "cards/docrun.h"
#include "core/cards.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "reports/reportfile.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor {
namespace {

// A one-page letter: the address block, the salutation, a few paragraphs and
// the amounts of the card.
constexpr const char* kLetter =
    "|TOP 300\r\n~M\r\n\r\n~D\r\n~E\r\n~F\r\n~G\r\n~H\r\n\r\nRe: ~C\r\n\r\nDear ~B,\r\n\r\n"
    "we write about the matter named above. Your balance with us is ~J, and the last\r\n"
    "payment we received is dated ~K.\r\n\r\n"
    "|IF-EMA\r\nWe will send the next statement to ~j.\r\n|ENDIF|\r\n"
    "Please call us at any time about it.\r\n\r\nYours sincerely,\r\n\r\n~?\r\n";

// A letter merged for `range(0)` cards into one report text file: the
// document run of each card with its output written to the file.
void BM_LetterMergedToAFile(benchmark::State& state) {
  bench::NobodyToAsk();
  bench::BenchDir dir("documents");
  static const bool texts = LoadTexts(std::string(CALVENOR_SOURCE_DIR) + "/resources/NOTICES.TXT");
  if (!texts) state.SkipWithError("no texts");
  FillNameTables();
  Paths.DataDir = dir.str();
  Paths.CardTemplateName = "LETTER";
  State.CurrentUserInitials = "ABC";
  State.Today = 16000;
  std::ofstream(dir.str() + "/LETTER.DAR", std::ios::binary) << kLetter;
  std::vector<TCardRecord> cards;
  for (int i = 1; i <= state.range(0); ++i) cards.push_back(test::SampleCard(uint32_t(i)));
  Records.ProjReportParams.ReportType = 9;
  Records.ProjReportParams.Destination = 3;
  const std::string out = dir.str() + "/REPRT.TXT";
  for (auto _ : state) {
    if (!ReportTextFile.Open(out, true).ok()) state.SkipWithError("no output file");
    for (const TCardRecord& card : cards) {
      Records.CardRec = card;
      RunDocumentTemplate();
    }
    (void)ReportTextFile.Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LetterMergedToAFile)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
