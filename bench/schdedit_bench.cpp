// Opening the event editor on a schedule of 100,000 events, from the call
// to the form on the screen (and closed again by its scripted answer): on a
// stored event, read under its record lock, and on a new event. The editor
// reads the one record it shows, whatever the size of the schedule.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/texts.h"
#include "events/schdedit.h"
#include "platform/scriptedui.h"
#include "tests/events/office.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;

class EditorOffice {
 public:
  static EditorOffice& Get() {
    static EditorOffice office;
    return office;
  }
  bool ok() const { return ok_; }
  void Use() const {
    test::SignInToOffice(dir_.str(), "AB");
    EditorOpener = TEditorOpener{};
    Records.WorkstationInfo.PersonFilter = "-";
  }

 private:
  EditorOffice() {
    if (!dir_.made()) return;
    bench::EnsureApplication();
    bench::NobodyToAsk();
    if (!LoadTexts(std::filesystem::path(CALVENOR_SOURCE_DIR) / "resources" / "NOTICES.TXT")) return;
    test::MakeOfficeFiles(dir_.str());
    ok_ = test::WriteLargeSchedule(Paths.SchedPath.str(), kEvents, DayNumberOfDate(2005, 2, 1), 89, 7, State.Today);
  }

  bench::BenchDir dir_{"editorbench"};
  bool ok_ = false;
};

void OpenAndCancel(TSchedEdit* form, platform::ScriptedUi& ui) {
  ui.Form("TSchedEdit", platform::mrCancel);
  form->ShowModal();
}

void BM_OpenEditorOnStoredEvent(benchmark::State& state) {
  EditorOffice& office = EditorOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  TSchedEdit* form = EnsureSchedEdit();
  platform::ScriptedUi ui;
  int i = 0;
  for (auto _ : state) {
    State.LogMode = false;
    State.CommandKey = 13;
    WriterState.SelectedRecNum = 1 + (i * 7919) % (kEvents - 1);
    OpenAndCancel(form, ui);
    ++i;
  }
  FreeSchedEdit();
}
BENCHMARK(BM_OpenEditorOnStoredEvent)->Unit(benchmark::kMillisecond);

void BM_OpenEditorOnNewEvent(benchmark::State& state) {
  EditorOffice& office = EditorOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  TSchedEdit* form = EnsureSchedEdit();
  platform::ScriptedUi ui;
  for (auto _ : state) {
    State.LogMode = false;
    State.CommandKey = ' ';
    OpenAndCancel(form, ui);
  }
  FreeSchedEdit();
}
BENCHMARK(BM_OpenEditorOnNewEvent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
