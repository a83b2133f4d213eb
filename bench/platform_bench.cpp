#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "platform/graphics.h"

namespace calvenor::platform {
namespace {

// A month view as the main window paints it on a 1024 x 768 window: the
// background, 42 day cells framed (weekend columns shaded) with their day
// number, week number and event lines in two faces and four colours, cut to
// the cell's width, and the weekday headers: about 930 TextOut calls.
void BM_PaintMonthView(benchmark::State& state) {
  bench::EnsureApplication();
  TBitmap image(1024, 768);
  TCanvas* c = image.Canvas();
  const std::string lines[] = {"9:00a Dentist", "10:30a Board meeting with the auditors", "12:00p Lunch",
                               "2:15p Call Smith & Co.", "4:00p Review plans", "6:30p Dinner at home"};
  const TColor colors[] = {clNavy, clMaroon, clGreen, clPurple};
  for (auto _ : state) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 1024, 768));
    c->Font()->SetName("Arial");
    c->Font()->SetSize(12);
    c->Font()->SetStyle({fsBold});
    for (int d = 0; d < 7; ++d) c->TextOut(20 + d * 145, 64, "Wednesday");
    c->Font()->SetStyle({});
    int drawn = 7;
    for (int cell = 0; cell < 42; ++cell) {
      const int x = 5 + (cell % 7) * 145;
      const int y = 88 + (cell / 7) * 112;
      c->Pen()->SetColor(clGray);
      if (cell % 7 == 0 || cell % 7 == 6) c->Brush()->SetColor(clCream);
      else c->Brush()->SetStyle(bsClear);
      c->Rectangle(x, y, x + 146, y + 113);
      c->Brush()->SetStyle(bsClear);
      c->Font()->SetName("Arial");
      c->Font()->SetSize(9);
      c->Font()->SetColor(clBlack);
      c->TextOut(x + 3, y + 2, std::to_string(cell % 31 + 1));
      c->TextOut(x + 120, y + 2, "W" + std::to_string(cell / 7 + 1));
      c->Font()->SetName(cell % 3 == 0 ? "Courier New" : "Arial");
      c->Font()->SetSize(8);
      for (int line = 0; line < 22; ++line) {
        const std::string& text = lines[(cell + line) % 6];
        c->Font()->SetColor(colors[(cell + line) % 4]);
        // Cut to the cell's width as the painters do.
        std::string shown = text;
        while (!shown.empty() && c->TextWidth(shown) > 138) shown.pop_back();
        c->TextOut(x + 4, y + 16 + line * 4, shown);
        ++drawn;
      }
    }
    benchmark::DoNotOptimize(drawn);
    benchmark::ClobberMemory();
    state.counters["TextOut"] = drawn;
  }
}
BENCHMARK(BM_PaintMonthView)->Unit(benchmark::kMillisecond);

void BM_TextWidth(benchmark::State& state) {
  bench::EnsureApplication();
  TCanvas c;
  c.Font()->SetName("Arial");
  c.Font()->SetSize(8);
  const std::string text = "10:30a Board meeting with the auditors";
  for (auto _ : state) benchmark::DoNotOptimize(c.TextWidth(text));
}
BENCHMARK(BM_TextWidth);

}  // namespace
}  // namespace calvenor::platform
