// Opening the event editor on a schedule of 100,000 events, from the call
// to the form on the screen (and closed again by its scripted answer): on a
// stored event, read under its record lock, and on a new event. The editor
// reads the one record it shows, whatever the size of the schedule.
// Saving a changed event on that schedule, from OK to the editor closed: the
// checks, the conflict check over the schedule's index (the day's items read
// already while the new time was typed, the busy hours shown beside the
// box), the write of the record with its index, key and quick record
// (without a flush to disk).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/kinds.h"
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
    // The office's configuration file: the editor saves only when the data
    // directory is reachable.
    std::ofstream(Paths.MainConfigPath.str()) << "";
  }

  bench::BenchDir dir_{"editorbench"};
  bool ok_ = false;
};

// The editor opened for the command letter `key` and given up.
void OpenAndCancel(platform::ScriptedUi& ui, char key) {
  ui.Form("TSchedEdit", platform::mrCancel);
  TEditorRequest request;
  request.CommandKey = key;
  (void)RunEventEditor(request);
}

void BM_OpenEditorOnStoredEvent(benchmark::State& state) {
  EditorOffice& office = EditorOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  (void)EnsureSchedEdit();
  platform::ScriptedUi ui;
  int i = 0;
  for (auto _ : state) {
    State.LogMode = false;
    WriterState.SelectedRecNum = 1 + (i * 7919) % (kEvents - 1);
    OpenAndCancel(ui, ckShowDay);
    ++i;
  }
  FreeSchedEdit();
}
BENCHMARK(BM_OpenEditorOnStoredEvent)->Unit(benchmark::kMillisecond);

void BM_OpenEditorOnNewEvent(benchmark::State& state) {
  EditorOffice& office = EditorOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  (void)EnsureSchedEdit();
  platform::ScriptedUi ui;
  for (auto _ : state) {
    State.LogMode = false;
    OpenAndCancel(ui, ' ');
  }
  FreeSchedEdit();
}
BENCHMARK(BM_OpenEditorOnNewEvent)->Unit(benchmark::kMillisecond);

// state.range(0): 0 the description changed; 1 the begin time too, so the
// save checks the day for clashes (about 1,100 events a day in this
// schedule) and the user accepts the clash.
void BM_SaveChangedEvent(benchmark::State& state) {
  const bool timeChanged = state.range(0) != 0;
  EditorOffice& office = EditorOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  (void)EnsureSchedEdit();
  platform::ScriptedUi ui;
  int i = 0;
  bool saved = true;
  for (auto _ : state) {
    State.LogMode = false;
    WriterState.SelectedRecNum = 1 + (i * 7919) % (kEvents - 1);
    double seconds = 0;
    ui.Form("TSchedEdit", [&](platform::TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      e.Description->SetText("Changed " + std::to_string(i));
      // The generated items have any times: every saved one gets valid ones
      // (marked typed only when the time is the change).
      e.BeginTime->SetText(i % 2 == 0 ? "10:00" : "10:15");
      e.EndTime->SetText("11:00");
      e.AlarmTime->SetText("");
      e.Emplye->SetText("AB");  // the generated items name people the office does not employ
      if (timeChanged) {
        // A one-day item whose new time is typed into its box, as a user
        // does: entering the box shows the day's busy hours beside it, and
        // leaving it runs its rules.
        e.EndDate->SetText(e.BeginDate->Text());
        e.BeginTime->OnEnter(e.BeginTime);
        e.BeginTime->SetText(i % 2 == 0 ? "10:15" : "10:00");
        e.BeginTime->OnExit(e.BeginTime);
      }
      e.BeginTime->SetModified(timeChanged);
      e.EndTime->SetModified(false);
      auto start = std::chrono::steady_clock::now();
      e.OKbtn->Click();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (e.LastRefusedField == kFocusConflicts) {
        // The schedule has items at that time: the user accepts the clash.
        start = std::chrono::steady_clock::now();
        e.ConflictAccept->Click();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      if (f.ModalResult() != platform::mrOk) {
        saved = false;
        f.SetModalResult(platform::mrCancel);
      }
    });
    TEditorRequest request;
    request.CommandKey = ckShowDay;
    (void)RunEventEditor(request);
    state.SetIterationTime(seconds);
    ++i;
  }
  FreeSchedEdit();
  if (!saved) state.SkipWithError("an item was not saved");
}
BENCHMARK(BM_SaveChangedEvent)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
