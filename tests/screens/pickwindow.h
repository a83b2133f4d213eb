#pragma once
// The main window a mouse test drives: 15 March 2024 at 10:00, user AB (the
// main user) among AB and CD, two events today (AB's meeting 9:30-10:30 and
// CD's call 14:00-14:30), the hooks of other parts of the window noting
// their calls in `actions_`, and helpers that find points of the month
// picture and the hour band.

#include <gtest/gtest.h>

#include <string>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/scaling.h"
#include "platform/scriptedui.h"
#include "screens/daylistmouse.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "screens/timepicks.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor::test {

using namespace platform;

// The main window on 15 March 2024 at 10:00, user AB (the main user) among
// AB and CD, with a few events today; its mouse driven through the
// platform's simulated input.
class PickWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallProgramFiles(prog_.path(), true);
    platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
    today_ = DayNumberOfDate(2024, 3, 15);
    ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    MainScreenPainted = false;
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
    ASSERT_TRUE(LoadTexts(prog_.path() / "NOTICES.TXT"));
    State.Today = today_;
    InitMainConfig();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.MainUserInitials = "AB";
    MainConfig.LastDayUsed = int16_t(today_);
    WriteRecordFile(prog_.path() / "CFGMAIN.DAF", MainConfig);
    MainConfig = TMainConfig{};
    MainCommands.DailyListBoxDblClick = [](TObject* s) { DailyListBoxDblClick(*MonthScreen, s); };
    MainCommands.FillDayList = [](int32_t day) { MonthScreen->FillDayList(day); };
    MainCommands.DayListPopAction = [this](char a) { actions_ += a; };
    MainCommands.ToggleDeleteTag = [this](int32_t, char, int32_t, bool) { actions_ += 'T'; };
    MainCommands.EditPasteClick = [this](TObject*) { actions_ += 'P'; };
    FormEntries.EventColors = [] { return std::optional<char>('L'); };
  }
  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    MainCommands.DailyListBoxDblClick = nullptr;
    MainCommands.FillDayList = nullptr;
    MainCommands.DayListPopAction = nullptr;
    MainCommands.ToggleDeleteTag = nullptr;
    MainCommands.EditPasteClick = nullptr;
    FormEntries.EventColors = nullptr;
    platform::ClearQuitRequest();
    ClearStartupState();
    Switches = TSwitchFlags{};
    Command = TCommandState{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    MoveContext = TMoveContext{};
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    MainScreenPainted = false;
    platform::ClearTestClock();
  }
  TMonthScreen* Open(int state) {
    StartupInput.Args = {"/TU=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    meeting_ = Add(930, 1030, 'M', "Staff meeting", "AB");
    call_ = Add(1400, 1430, 'A', "Call the printer", "CD");
    State.SelectedDay = today_;
    PersonalConfig.ScreenState = uint8_t(state);
    PersonalConfig.DragAndDrop = 1;
    PersonalConfig.FreeTimeMode = 0;
    PersonalConfig.PartitionChanged = 0;
    PersonalConfig.FillSquares = 1;
    ResetCellMap();
    MonthScreen->PaintMonth();
    platform::PumpEvents();
    return MonthScreen;
  }
  int32_t Add(int begin, int end, char type, const char* text, const char* owner) {
    TEventRecord r;
    ClearEventRecord(r);
    r.BeginDate = r.EndDate = int16_t(today_);
    r.BeginTime = int16_t(begin);
    r.EndTime = int16_t(end);
    r.EventType = type;
    r.Owner = owner;
    r.Priority = 'z';
    r.Description[0] = text;
    r.EntryDate = int16_t(today_ - 1);
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(Paths.SchedPath.view(), r, "TEST", n).ok());
    return n;
  }
  TEventRecord Stored(int32_t n) {
    TEventRecord r;
    EXPECT_TRUE(ReadCalRecordInto(Paths.SchedPath.view(), n, r, "TEST").ok());
    return r;
  }
  static int Px(double d) { return platform::RoundHalfEven(d * ScaleX); }
  // The first x of the hour band that picks `time`.
  static int BandX(int time) {
    for (int x = Px(291); x <= Px(627); ++x)
      if (BandTimeAt(BandOffset(x, ScaleX, 291, 459, 168), ScaleX, 15, false) == time) return x;
    ADD_FAILURE() << "no band point for " << time;
    return 0;
  }
  static int Py(double d) { return platform::RoundHalfEven(d * Layout.ScaleY); }
  // A point of today's full-month cell on its cell line `line`.
  TPoint CellPoint(int line) {
    TMonthScreen* w = MonthScreen;
    const int cell = GridCellOfDay(today_);
    const int col = cell / 6, row = cell % 6;
    const int x = Px(col * w->CellWidth + 40);
    for (int y = Py(row * w->CellHeight + 90); y < Py((row + 1) * w->CellHeight + 88); ++y)
      if (MonthCellLine(y, w->CellHeight, Switches.CellTextPercent, Layout.ScaleY) == line) return {x, y};
    ADD_FAILURE() << "no cell line " << line;
    return {x, 0};
  }
  // The cell line today's map shows record n on.
  int LineOf(int32_t n) {
    for (int k = 0; k < kMonthCellLines; ++k)
      if (ReadCellMap(MonthMap, today_, k) == n) return k + 2;
    ADD_FAILURE() << "record " << n << " not in today's cell";
    return 2;
  }
  // Opens the editor through a double click and notes its letter and record.
  struct EditorCall {
    int shown = 0;
    char letter = 0;
    int32_t rec = -1;
    int32_t begin = 0, end = 0;
    int field = 0;
    std::string people;
  };
  void ExpectEditor(TestUi& ui, EditorCall& call) {
    ui.Form("TSchedEdit", [&call](TForm& f) {
      ++call.shown;
      call.letter = static_cast<TSchedEdit&>(f).CommandKey();
      call.rec = WriterState.SelectedRecNum;
      // The editor takes the presets into the new event.
      call.begin = Records.EventRec.BeginTime;
      call.end = Records.EventRec.EndTime;
      call.field = EditorOpener.ClickedField;
      if (auto* e = dynamic_cast<TSchedEdit*>(&f)) call.people = e->Emplye->Text();
      f.Close();
    });
  }

  TempDir prog_;
  int today_ = 0;
  int32_t meeting_ = 0, call_ = 0;
  std::string actions_;
};

}  // namespace calvenor::test
