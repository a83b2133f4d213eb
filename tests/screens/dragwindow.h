#pragma once
// The main window a drag, clipboard or pop-up menu test works on: 15 March
// 2024 at 10:00, users AB (the main user), CD and EF, an empty schedule the
// test adds its events to, the split state with the day list partitioned
// into hours from 08:00 to 17:00; and the user's gestures on it, given
// through the platform's simulated input.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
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
#include "platform/files.h"
#include "screens/dragdrop.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/timepicks.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

class DragWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallProgramFiles(prog_.path(), true);
    platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
    today_ = DayNumberOfDate(2024, 3, 15);
    ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    Command = TCommandState{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    MoveContext = TMoveContext{};
    DragDrop = TDragDropState{};
    Records.EventClipboard = TEventClipboard{};
    MainScreenPainted = false;
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
    ASSERT_TRUE(LoadTexts(prog_.path() / "NOTICES.TXT"));
    State.Today = today_;
    InitMainConfig();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.EmployeeInitials[2] = "EF";
    MainConfig.MainUserInitials = "AB";
    MainConfig.LastDayUsed = int16_t(today_);
    WriteRecordFile(prog_.path() / "CFGMAIN.DAF", MainConfig);
    MainConfig = TMainConfig{};
    // As the program wires it.
    MainCommands.ToggleDeleteTag = [](int32_t n, char mark, int32_t day, bool several) {
      if (MayChangeData()) (void)ToggleEventDone(n, mark, false, day, several);
    };
    MainCommands.EditCopyClick = [](platform::TObject* s) { MonthScreen->EditCopyClick(s); };
    MainCommands.EditCutClick = [](platform::TObject* s) { MonthScreen->EditCutClick(s); };
    MainCommands.EditPasteClick = [](platform::TObject* s) { MonthScreen->EditPasteClick(s); };
  }
  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    MainCommands.ToggleDeleteTag = nullptr;
    MainCommands.EditCopyClick = nullptr;
    MainCommands.EditCutClick = nullptr;
    MainCommands.EditPasteClick = nullptr;
    platform::ClearQuitRequest();
    ClearStartupState();
    Switches = TSwitchFlags{};
    Command = TCommandState{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    MoveContext = TMoveContext{};
    DragDrop = TDragDropState{};
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    MainScreenPainted = false;
    platform::ClearTestClock();
  }
  TMonthScreen* Open(const std::string& user = "AB") {
    StartupInput.Args = {"/TU=" + user};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    EXPECT_FALSE(State.FatalStop);
    MonthScreen->DailyListBox->SetMultiSelect(true);
    return MonthScreen;
  }
  // The split state, the day list in hours from 08:00 to 17:00, `day`
  // selected and the window painted.
  void Show(int32_t day) {
    TPersonalConfig& pc = PersonalConfig;
    pc.ScreenState = 1;
    pc.FreeTimeMode = 0;
    pc.PartitionChanged = 1;
    if (pc.PartitionMinutes == 0) pc.PartitionMinutes = 60;
    pc.WorkDayBegin = 800;
    pc.WorkDayEnd = 1700;
    pc.DragAndDrop = 1;
    State.SelectedDay = day;
    MonthScreen->PaintMonth();
    platform::PumpEvents();
  }
  // Appends an event of AB to the schedule; its record number.
  template <class More = void (*)(TEventRecord&)>
  int32_t Add(int32_t first, int32_t last, int begin, int end, const char* text, More more = [](TEventRecord&) {}) {
    TEventRecord r;
    r.BeginDate = int16_t(first);
    r.EndDate = int16_t(last);
    r.BeginTime = int16_t(begin);
    r.EndTime = int16_t(end);
    r.EventType = 'A';
    r.Owner = "AB";
    r.Priority = 'z';
    r.EntryDate = int16_t(today_);
    r.Description[0] = text;
    more(r);
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(Paths.SchedPath.view(), r, "TEST", n).ok());
    return n;
  }
  TEventRecord Record(int32_t n, std::string path = {}) {
    TEventRecord r;
    EXPECT_TRUE(ReadRecordAt(path.empty() ? Paths.SchedPath.str() : path, n, "TEST", r)) << n;
    return r;
  }

  // --- The day list
  int LineOf(const std::string& text) const {
    platform::TListBox* l = MonthScreen->DailyListBox;
    for (int i = 0; i < l->Items()->Count(); ++i)
      if (l->Items()->Strings(i).find(text) != std::string::npos) return i;
    ADD_FAILURE() << "no line " << text;
    return -1;
  }
  int LineOfRecord(int32_t n) const {
    platform::TListBox* l = MonthScreen->DailyListBox;
    for (int i = 0; i < l->Items()->Count(); ++i)
      if (MonthScreen->DayListLine(i).RecNum == n) return i;
    ADD_FAILURE() << "no line of record " << n;
    return -1;
  }
  bool ListShows(const std::string& text) const {
    platform::TListBox* l = MonthScreen->DailyListBox;
    for (int i = 0; i < l->Items()->Count(); ++i)
      if (l->Items()->Strings(i).find(text) != std::string::npos) return true;
    return false;
  }
  // Selects the line showing `text` (with `add`, besides those selected).
  void SelectLine(const std::string& text, bool add = false) {
    platform::TListBox* l = MonthScreen->DailyListBox;
    const int i = LineOf(text);
    if (i < 0) return;
    if (!add)
      for (int k = 0; k < l->Items()->Count(); ++k) l->SetSelected(k, false);
    l->SetItemIndex(i);
    l->SetSelected(i, true);
  }
  platform::TPoint LinePoint(const std::string& text) const {
    const platform::TRect r = MonthScreen->DailyListBox->ItemRect(LineOf(text));
    return {r.Left + 20, (r.Top + r.Bottom) / 2};
  }
  // A point inside grid cell (column, row) of the month picture.
  platform::TPoint CellPoint(int column, int row) const {
    const double SX = ScaleX, SY = Layout.ScaleY;
    return {int(std::lround(SX * (column * MonthScreen->CellWidth + 6))) + 10,
            int(std::lround(SY * (row * MonthScreen->CellHeight + 90))) + 10};
  }
  platform::TPoint DayPoint(int32_t day) const {
    const int cell = GridCellOfDay(day);
    return CellPoint(cell / 6, cell % 6);
  }

  // --- Drags: a press arms the drag of record `n` as the day list's press
  // does, the pointer moves past the threshold and over the target, and is
  // released there (target coordinates in the target's client area).
  void Drag(platform::TControl* from, platform::TPoint press, int32_t n, bool phone, platform::TControl* to,
            platform::TPoint at) {
    using namespace platform;
    const TMouseEvent saved = from->OnMouseDown;
    from->OnMouseDown = [from, n, phone](TObject*, TMouseButton, TShiftState, int, int) {
      MoveContext.DragRecNum = n;
      MoveContext.DragSourceDay = State.SelectedDay;
      MoveContext.DraggingPhoneCard = phone;
      DragDrop.PressedRecNum = phone ? 0 : n;
      from->BeginDrag(false, 5);
    };
    SimulateMouseDown(from, mbLeft, {}, press.X, press.Y);
    from->OnMouseDown = saved;
    SimulateMouseMove(from, {ssLeft}, press.X + 8, press.Y + 1);
    const TPoint p = from->ScreenToClient(to->ClientToScreen(at));
    SimulateMouseMove(from, {ssLeft}, p.X, p.Y);
    SimulateMouseUp(from, mbLeft, {}, p.X, p.Y);
    PumpEvents();
  }
  void DragLineToPoint(int32_t n, platform::TControl* to, int x, int y) {
    const platform::TRect r = MonthScreen->DailyListBox->ItemRect(LineOfRecord(n));
    Drag(MonthScreen->DailyListBox, {r.Left + 20, (r.Top + r.Bottom) / 2}, n, false, to, {x, y});
  }
  void DragLineToCell(int32_t n, int32_t day) {
    const platform::TPoint p = DayPoint(day);
    DragLineToPoint(n, MonthScreen->MonthScreenImage, p.X, p.Y);
  }
  void DragLineToLine(int32_t n, const std::string& text) {
    const platform::TPoint p = LinePoint(text);
    DragLineToPoint(n, MonthScreen->DailyListBox, p.X, p.Y);
  }
  // A card of the phone book dragged from the phone list.
  void DragCard(int32_t card, platform::TControl* to, platform::TPoint at) {
    MonthScreen->PhoneList->SetBounds(400, 300, 100, 60);
    MonthScreen->PhoneList->Show();
    Drag(MonthScreen->PhoneList, {10, 10}, card, true, to, at);
  }

  TempDir prog_;
  int32_t today_ = 0;
};

}  // namespace calvenor::test
