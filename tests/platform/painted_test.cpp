// Painted views: paint boxes, resizing, variable owner-drawn lists, drags,
// the wheel and context menus, the grid's headings, modal-form holders, and
// a form that uses them together.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/timers.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor::platform {
namespace {

class PaintedFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = CreateForm<TForm>(nullptr);
    form->SetBounds(20, 20, 420, 320);
  }
  void TearDown() override { form->Free(); }
  void ShowForm() {
    form->Show();
    PumpEvents();
  }
  static std::vector<TDrawRecord> Texts(TCanvas* canvas) {
    std::vector<TDrawRecord> out;
    for (const TDrawRecord& r : canvas->Records())
      if (r.Op == TDrawOp::TextOut) out.push_back(r);
    return out;
  }
  TForm* form = nullptr;
};

// ---- work after a window's first paint

TEST_F(PaintedFixture, AfterFirstPaintRunsOnceAfterTheWindowsFirstPaintAndNotForAnUnpaintedWindow) {
  auto* box = new TPaintBox(form);
  box->SetBounds(10, 10, 100, 60);
  std::vector<std::string> steps;
  box->OnPaint = [&](TObject*) { steps.push_back("paint"); };
  AfterFirstPaint(form, [&] { steps.push_back("after"); });
  PumpEvents();
  EXPECT_TRUE(steps.empty()) << "the hidden window is not painted";

  // Another window's paint does not count.
  TForm* other = CreateForm<TForm>(nullptr);
  other->SetBounds(500, 20, 200, 100);
  other->Show();
  PumpEvents();
  EXPECT_TRUE(steps.empty());
  other->Free();

  ShowForm();
  PumpEvents();  // the turn of the event loop after the paint
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.front(), "paint");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "after"), 1);
  EXPECT_EQ(steps.back(), "after");

  box->Invalidate();
  PumpEvents();
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "after"), 1) << "once";

  // A window freed before it is painted never calls it.
  TForm* unpainted = CreateForm<TForm>(nullptr);
  bool called = false;
  AfterFirstPaint(unpainted, [&] { called = true; });
  unpainted->Free();
  PumpEvents();
  EXPECT_FALSE(called);

  // Nor one freed after its paint, before the event loop turned: the work
  // belongs to the form, which is gone although its window is let go later.
  TForm* freedAfterPaint = CreateForm<TForm>(nullptr);
  freedAfterPaint->SetBounds(500, 20, 200, 100);
  bool painted = false;
  auto* itsBox = new TPaintBox(freedAfterPaint);
  itsBox->SetBounds(0, 0, 50, 50);
  itsBox->OnPaint = [&](TObject*) { painted = true; };
  AfterFirstPaint(freedAfterPaint, [&] { called = true; });
  freedAfterPaint->Show();
  for (int turn = 0; turn < 50 && !painted; ++turn) PumpEvents();
  ASSERT_TRUE(painted);
  ASSERT_FALSE(called) << "the work waits for the turn of the event loop after the paint";
  freedAfterPaint->Free();
  PumpEvents();
  EXPECT_FALSE(called);
}

// ---- paint box and OnResize

TEST_F(PaintedFixture, PaintBoxPaintsOnShowOnDemandAndAtItsNewSize) {
  auto* box = new TPaintBox(form);
  box->SetBounds(10, 10, 100, 60);
  box->SetColor(clYellow);
  std::vector<TRect> painted;  // the client rectangle of each paint
  box->OnPaint = [&](TObject* sender) {
    auto* b = static_cast<TPaintBox*>(sender);
    b->Canvas()->FillRect(b->ClientRect());
    b->Canvas()->TextOut(2, 2, "Mon 5");
    painted.push_back(b->ClientRect());
  };
  box->Canvas()->SetRecording(true);
  ShowForm();
  ASSERT_FALSE(painted.empty());

  // On demand: Repaint draws at once, Invalidate at the next event pass.
  painted.clear();
  box->Canvas()->ClearRecords();
  box->Repaint();
  ASSERT_EQ(painted.size(), 1u);
  const std::vector<TDrawRecord>& records = box->Canvas()->Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Op, TDrawOp::FillRect);
  EXPECT_EQ(records[0].BrushColor, clYellow);  // each paint starts with the box's colour
  EXPECT_EQ(records[1].Text, "Mon 5");
  painted.clear();
  box->Invalidate();
  EXPECT_TRUE(painted.empty());
  PumpEvents();
  EXPECT_EQ(painted.size(), 1u);

  // Resized: painted again, whole, at the new size.
  painted.clear();
  box->SetBounds(10, 10, 180, 90);
  PumpEvents();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), Rect(0, 0, 180, 90));
}

TEST_F(PaintedFixture, OnResizeFiresWhenTheSizeChangesAndNotWhenTheControlOnlyMoves) {
  auto* panel = new TPaintBox(form);
  auto* list = new TListBox(form);
  std::vector<std::string> heard;
  panel->OnResize = [&](TObject*) { heard.push_back("box " + std::to_string(panel->Width())); };
  list->OnResize = [&](TObject*) { heard.push_back("list " + std::to_string(list->Height())); };
  panel->SetBounds(0, 0, 50, 50);
  panel->SetBounds(5, 5, 50, 50);   // moved only
  list->SetBounds(0, 100, 120, 80);
  list->SetAlign(alBottom);         // alignment resizes it to the form's width
  ShowForm();
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard[0], "box 50");
  EXPECT_EQ(heard[1], "list 80");
  EXPECT_EQ(heard[2], "list 80");   // alBottom keeps the height and takes the width
  EXPECT_EQ(list->Width(), form->ClientWidth());
}

// ---- variable-height owner-drawn lists

TEST_F(PaintedFixture, VariableListAsksEachLinesHeightAndLaysTheLinesOutByIt) {
  auto* list = new TListBox(form);
  list->SetBounds(10, 10, 200, 200);
  list->SetItemHeight(14);
  // A day heading is taller than the event lines under it.
  for (const char* line : {"#Monday", "9:00 Dentist", "12:00 Lunch", "#Tuesday", "8:30 Board"})
    list->Items()->Add(line);
  std::vector<int> asked;
  list->OnMeasureItem = [&](TWinControl*, int index, int& height) {
    asked.push_back(index);
    EXPECT_EQ(height, 14);  // starts as ItemHeight
    if (list->Items()->Strings(index)[0] == '#') height = 30;
  };
  list->OnDrawItem = [&](TWinControl*, int index, const TRect& r, TOwnerDrawState) {
    list->Canvas()->FillRect(r);
    list->Canvas()->TextOut(r.Left + 2, r.Top + 1, list->Items()->Strings(index));
  };
  list->SetStyle(lbOwnerDrawVariable);
  ShowForm();
  EXPECT_FALSE(asked.empty());
  const int tops[] = {0, 30, 44, 58, 88};
  const int bottoms[] = {30, 44, 58, 88, 102};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list->ItemRect(i).Top, tops[i]);
    EXPECT_EQ(list->ItemRect(i).Bottom, bottoms[i]);
    EXPECT_EQ(list->ItemAtPos({5, tops[i] + 1}, true), i);
  }
  list->Canvas()->SetRecording(true);
  list->Repaint();
  const std::vector<TDrawRecord> texts = Texts(list->Canvas());
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[3].Text, "#Tuesday");
  EXPECT_EQ(texts[3].Bounds.Top, 59);

  // The handler's answers change (a heading folds): asked again on request.
  list->OnMeasureItem = [&](TWinControl*, int, int& height) { height = 10; };
  list->RemeasureItems();
  EXPECT_EQ(list->ItemRect(4).Top, 40);
  // A fixed owner-drawn list does not ask.
  asked.clear();
  list->OnMeasureItem = [&](TWinControl*, int index, int&) { asked.push_back(index); };
  list->SetStyle(lbOwnerDrawFixed);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(list->ItemRect(4).Top, 56);
}

// ---- drags

struct DragScene {
  explicit DragScene(TForm* form) {
    source = new TListBox(form);
    source->SetBounds(10, 10, 120, 100);
    for (const char* s : {"Dentist", "Lunch", "Board"}) source->Items()->Add(s);
    target = new TPaintBox(form);
    target->SetBounds(200, 10, 100, 100);
    target->OnDragOver = [this](TObject*, TObject* src, int x, int, TDragState, bool& accept) {
      accept = src == source && x < 50;  // only the left half takes events
    };
    target->OnDragDrop = [this](TObject*, TObject*, int x, int y) { log.push_back("drop " + Point(x, y)); };
    source->OnStartDrag = [this](TObject*) { log.push_back("start"); };
    source->OnEndDrag = [this](TObject*, TObject* t, int, int) { log.push_back(t == target ? "end on box" : "end"); };
  }
  static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  // Moves the held pointer to a point of the target's client area.
  void MoveOverTarget(int x, int y) {
    const TPoint p = source->ScreenToClient(target->ClientToScreen({x, y}));
    SimulateMouseMove(source, {ssLeft}, p.X, p.Y);
  }
  void ReleaseOverTarget(int x, int y) {
    const TPoint p = source->ScreenToClient(target->ClientToScreen({x, y}));
    SimulateMouseUp(source, mbLeft, {}, p.X, p.Y);
  }
  TListBox* source;
  TPaintBox* target;
  std::vector<std::string> log;
};

TEST_F(PaintedFixture, AutomaticDragStartsAfterTheThresholdAndShowsItsCursorWhereItIsTaken) {
  DragScene scene(form);
  scene.source->SetDragMode(dmAutomatic);
  scene.source->SetDragCursor(crMultiDrag);
  ShowForm();
  SimulateMouseDown(scene.source, mbLeft, {}, 20, 5);
  EXPECT_TRUE(scene.source->Dragging());  // armed by the press
  SimulateMouseMove(scene.source, {ssLeft}, 22, 6);
  EXPECT_TRUE(scene.log.empty());         // not yet past 5 pixels
  EXPECT_EQ(ShownCursor(), crDefault);
  scene.MoveOverTarget(20, 20);
  ASSERT_EQ(scene.log, std::vector<std::string>{"start"});
  EXPECT_EQ(ShownCursor(), crMultiDrag);  // the source's drag cursor over a taker
  scene.MoveOverTarget(80, 20);
  EXPECT_EQ(ShownCursor(), crNoDrop);     // the right half refuses
  scene.MoveOverTarget(30, 40);
  scene.ReleaseOverTarget(30, 40);
  EXPECT_EQ(scene.log, (std::vector<std::string>{"start", "drop 30,40", "end on box"}));
  EXPECT_FALSE(scene.source->Dragging());
  EXPECT_EQ(ShownCursor(), crDefault);
}

TEST_F(PaintedFixture, ManualDragStartsOnlyThroughBeginDrag) {
  DragScene scene(form);
  ShowForm();
  // dmManual: a press and a move do nothing of themselves.
  SimulateMouseDown(scene.source, mbLeft, {}, 20, 5);
  scene.MoveOverTarget(20, 20);
  SimulateMouseUp(scene.source, mbLeft, {}, 20, 5);
  EXPECT_TRUE(scene.log.empty());
  // BeginDrag(true) starts at once; a release where nothing takes it ends it unanswered.
  scene.source->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { scene.source->BeginDrag(true); };
  SimulateMouseDown(scene.source, mbLeft, {}, 20, 5);
  EXPECT_EQ(scene.log, std::vector<std::string>{"start"});
  EXPECT_EQ(ShownCursor(), crNoDrop);  // over the list itself, which takes nothing
  scene.MoveOverTarget(90, 20);
  scene.ReleaseOverTarget(90, 20);
  EXPECT_EQ(scene.log, (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(ShownCursor(), crDefault);
}

TEST_F(PaintedFixture, DragHeldAtAListsEdgeScrollsItLineByLine) {
  auto* source = new TPaintBox(form);
  source->SetBounds(250, 10, 50, 50);
  auto* list = new TListBox(form);
  list->SetBounds(10, 10, 150, 100);
  list->SetItemHeight(20);
  for (int i = 0; i < 30; ++i) list->Items()->Add("Line " + std::to_string(i));
  list->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  ShowForm();
  SimulateMouseDown(source, mbLeft, {}, 5, 5);
  source->BeginDrag(true);
  auto moveTo = [&](int x, int y) {
    const TPoint p = source->ScreenToClient(list->ClientToScreen({x, y}));
    SimulateMouseMove(source, {ssLeft}, p.X, p.Y);
  };
  moveTo(40, 50);  // the middle: no scrolling
  EXPECT_EQ(list->TopIndex(), 0);
  moveTo(40, 90);  // in the band along the bottom edge
  moveTo(41, 91);
  EXPECT_EQ(list->TopIndex(), 2);  // a line per move
  TickTimers(180);                 // held still: a line per tick
  EXPECT_EQ(list->TopIndex(), 5);
  moveTo(40, 50);
  TickTimers(500);
  EXPECT_EQ(list->TopIndex(), 5);  // away from the edge it stops
  moveTo(40, 2);
  EXPECT_EQ(list->TopIndex(), 4);  // the top edge scrolls back
  source->EndDrag(false);
  TickTimers(500);
  EXPECT_EQ(list->TopIndex(), 4);
}

// ---- wheel and context menu

TEST_F(PaintedFixture, WheelReachesTheHandlerWithShiftAndDeltaAndHandledKeepsTheListStill) {
  auto* list = new TListBox(form);
  list->SetBounds(10, 10, 150, 100);
  list->SetItemHeight(20);
  for (int i = 0; i < 30; ++i) list->Items()->Add("Line " + std::to_string(i));
  struct Heard {
    TShiftState shift;
    int delta;
    TPoint at;
  };
  std::vector<Heard> heard;
  bool handle = true;
  list->OnMouseWheel = [&](TObject*, TShiftState shift, int delta, TPoint at, bool& handled) {
    heard.push_back({shift, delta, at});
    handled = handle;
  };
  ShowForm();
  SimulateMouseWheel(list, {ssCtrl}, -120, 30, 40);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].shift.Contains(ssCtrl));
  EXPECT_FALSE(heard[0].shift.Contains(ssShift));
  EXPECT_EQ(heard[0].delta, -120);
  EXPECT_EQ(heard[0].at, list->ClientToScreen({30, 40}));
  EXPECT_EQ(list->TopIndex(), 0);  // handled: the list did not scroll
  handle = false;
  SimulateMouseWheel(list, {}, -120, 30, 40);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_GT(list->TopIndex(), 0);  // not handled: the list scrolls as usual
}

TEST_F(PaintedFixture, ContextPopupComesBeforeThePopupMenuAndCanKeepItAway) {
  test::TestUi ui;
  auto* box = new TPaintBox(form);
  box->SetBounds(10, 10, 200, 100);
  auto* menu = new TPopupMenu(form);
  menu->SetName("CellMenu");
  auto* item = new TMenuItem(menu);
  item->SetName("NewEvent");
  item->SetCaption("New event");
  menu->Items()->Add(item);
  int chosen = 0;
  item->OnClick = [&](TObject*) { ++chosen; };
  box->SetPopupMenu(menu);
  std::vector<TPoint> asked;
  bool handle = false;
  box->OnContextPopup = [&](TObject*, TPoint at, bool& handled) {
    asked.push_back(at);
    handled = handle;
  };
  ShowForm();
  ui.Popup("New event");
  SimulateContextPopup(box, 40, 30);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (TPoint{40, 30}));
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(menu->PopupComponent(), box);
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].Kind, DialogKind::Popup);
  handle = true;  // the handler shows its own thing instead
  SimulateContextPopup(box, 5, 5);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(ui.Pending(), 0u);
}

// ---- grid headings

class GridFixture : public PaintedFixture {
 protected:
  void SetUp() override {
    PaintedFixture::SetUp();
    grid = new TStringGrid(form);
    grid->SetBounds(10, 10, 300, 200);
    grid->SetColCount(10);
    grid->SetRowCount(40);
    grid->SetDefaultColWidth(60);
    grid->SetDefaultRowHeight(20);
    grid->SetFixedRows(2);
    grid->SetFixedCols(1);
    for (int c = 0; c < 10; ++c)
      for (int r = 0; r < 40; ++r) grid->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
    ShowForm();
  }
  // The texts painted at each row's top in column x, read from the canvas.
  std::string PaintedAt(int x, int y) {
    grid->Canvas()->SetRecording(true);
    grid->Canvas()->ClearRecords();
    grid->Repaint();
    std::string text;
    for (const TDrawRecord& r : grid->Canvas()->Records())
      if (r.Op == TDrawOp::TextOut && r.Bounds.Left <= x && x < r.Bounds.Left + 58 && r.Bounds.Top <= y &&
          y < r.Bounds.Top + 18)
        text = r.Text;  // the last drawn there is what shows
    grid->Canvas()->SetRecording(false);
    return text;
  }
  TStringGrid* grid = nullptr;
};

TEST_F(GridFixture, HeadingsStayPutWhileTheCellsScroll) {
  EXPECT_EQ(grid->TopRow(), 2);
  EXPECT_EQ(grid->LeftCol(), 1);
  grid->SetTopRow(12);
  grid->SetLeftCol(4);
  EXPECT_EQ(grid->TopRow(), 12);
  EXPECT_EQ(grid->LeftCol(), 4);
  EXPECT_GE(grid->VisibleRowCount(), 6);
  EXPECT_GE(grid->VisibleColCount(), 3);
  struct Case {
    int x, y;            // a point of the client area
    int col, row;        // the cell there
    const char* shown;   // what is painted there
  };
  const Case cases[] = {
      {5, 5, 0, 0, "0:0"},       // the corner never moves
      {5, 25, 0, 1, "0:1"},
      {65, 5, 4, 0, "4:0"},      // heading rows follow the columns across
      {125, 25, 5, 1, "5:1"},
      {5, 45, 0, 12, "0:12"},    // heading columns follow the rows down
      {5, 65, 0, 13, "0:13"},
      {65, 45, 4, 12, "4:12"},   // the first scrolled cell lies right below and beside the headings
      {125, 85, 5, 14, "5:14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    int col = -9, row = -9;
    grid->MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(PaintedAt(c.x, c.y), c.shown);
    const TRect r = grid->CellRect(c.col, c.row);
    EXPECT_TRUE(r.Left <= c.x && c.x < r.Right && r.Top <= c.y && c.y < r.Bottom);
  }
  // Cells scrolled away under the headings are not shown anywhere.
  EXPECT_EQ(grid->CellRect(4, 5), TRect{});
  EXPECT_EQ(grid->CellRect(2, 12), TRect{});
  EXPECT_EQ(grid->Cells(4, 5), "4:5");  // and still read back
}

TEST_F(GridFixture, CellMovedUnderTheHeadingsScrollsBackAndHeadingsTakeNoSelection) {
  grid->SetTopRow(12);
  grid->SetFocus();
  grid->SetRow(12);
  grid->SetCol(4);
  PumpEvents();
  grid->SetLeftCol(4);
  SimulateKey(grid, VK_UP);
  EXPECT_EQ(grid->Row(), 11);
  EXPECT_EQ(grid->TopRow(), 11);  // the cell is shown below the headings
  EXPECT_EQ(PaintedAt(65, 45), "4:11");
  // A click on a heading moves no cell (what lies beneath it is not chosen).
  SimulateClick(grid, 125, 5);
  SimulateClick(grid, 5, 85);
  EXPECT_EQ(grid->Row(), 11);
  EXPECT_EQ(grid->Col(), 4);
  // Without headings nothing lies over the cells.
  grid->SetFixedRows(0);
  grid->SetFixedCols(0);
  grid->SetTopRow(0);
  grid->SetLeftCol(0);
  EXPECT_EQ(PaintedAt(5, 5), "0:0");
  EXPECT_EQ(grid->CellRect(0, 0), Rect(0, 0, 60, 20));
}

// ---- modal forms held

class THeldForm : public TForm {
 public:
  explicit THeldForm(TComponent* AOwner) : TForm(AOwner) { SetBounds(0, 0, 200, 100); }
};

TEST(ModalFormHolder, FreesTheFormOnEveryWayOut) {
  test::TestUi ui;
  int destroyed = 0;
  auto make = [&](TModalForm<THeldForm>& held) {
    held->OnDestroy = [&](TObject*) { ++destroyed; };
  };
  // Shown and answered.
  ui.Form("THeldForm", mrOk);
  {
    TModalForm<THeldForm> held(nullptr);
    make(held);
    EXPECT_EQ(held.ShowModal(), mrOk);
    EXPECT_TRUE(FormAlive(held.Form()));
  }
  EXPECT_EQ(destroyed, 1);
  // Never shown (the caller left early).
  { TModalForm<THeldForm> held(nullptr); make(held); }
  EXPECT_EQ(destroyed, 2);
  // An exception thrown while the form is shown passes through the holder.
  ui.Form("THeldForm", [](TForm&) { throw std::runtime_error("disk gone"); });
  TForm* seen = nullptr;
  EXPECT_THROW(
      {
        TModalForm<THeldForm> held(nullptr);
        make(held);
        seen = held.Form();
        held.ShowModal();
      },
      std::runtime_error);
  EXPECT_EQ(destroyed, 3);
  EXPECT_FALSE(FormAlive(seen));
  // The next modal form is shown as usual (nothing was left half modal).
  ui.Form("THeldForm", mrCancel);
  {
    TModalForm<THeldForm> held(nullptr);
    EXPECT_EQ(held.ShowModal(), mrCancel);
    EXPECT_FALSE(held->Modal());
  }
  // A form that frees itself on closing is not freed twice.
  ui.Form("THeldForm", mrOk);
  {
    TModalForm<THeldForm> held(nullptr);
    make(held);
    held->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    held.ShowModal();
    PumpEvents();  // its release runs
  }
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(ui.Pending(), 0u);
}

// ---- the views together

// A small form with the painted views side by side: a month of cells painted
// by a paint box, a day list with taller day headings, and an hour grid
// whose day and hour headings stay while it scrolls.
class TPaintedViewsForm : public TForm {
 public:
  explicit TPaintedViewsForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Painted views");
    SetBounds(0, 0, 470, 360);
    Font()->SetName("Arial");
    Font()->SetSize(8);
    MonthBox = new TPaintBox(this);
    MonthBox->SetBounds(8, 8, 7 * kCell + 1, 5 * kRow + 1);
    MonthBox->SetColor(clWhite);
    MonthBox->OnPaint = [this](TObject*) { PaintMonth(); };
    DayList = new TListBox(this);
    DayList->SetBounds(8 + 7 * kCell + 10, 8, 160, 5 * kRow + 1);
    for (const char* line : {"#Tuesday 5", "09:00 Dentist", "12:30 Lunch with Ada", "#Wednesday 6",
                             "08:30 Board meeting", "14:00 Call the printer", "#Thursday 7", "10:00 Visit"})
      DayList->Items()->Add(line);
    DayList->SetItemHeight(16);
    DayList->OnMeasureItem = [this](TWinControl*, int index, int& height) {
      if (DayList->Items()->Strings(index)[0] == '#') height = 22;
    };
    DayList->OnDrawItem = [this](TWinControl*, int index, const TRect& r, TOwnerDrawState state) {
      TCanvas* c = DayList->Canvas();
      const std::string line = DayList->Items()->Strings(index);
      const bool heading = line[0] == '#';
      if (heading && !state.Contains(odSelected)) c->Brush()->SetColor(clBtnFace);
      c->FillRect(r);
      if (heading) c->Font()->SetStyle({fsBold});
      c->TextOut(r.Left + (heading ? 2 : 12), r.Top + (heading ? 4 : 1), heading ? line.substr(1) : line);
    };
    DayList->SetStyle(lbOwnerDrawVariable);
    HourGrid = new TStringGrid(this);
    HourGrid->SetBounds(8, 5 * kRow + 18, 7 * kCell + 170, 150);
    HourGrid->SetColCount(8);
    HourGrid->SetRowCount(25);
    HourGrid->SetDefaultColWidth(54);
    HourGrid->SetDefaultRowHeight(18);
    HourGrid->SetColWidths(0, 44);
    HourGrid->SetFixedRows(1);
    HourGrid->SetFixedCols(1);
    const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int d = 0; d < 7; ++d) HourGrid->SetCells(d + 1, 0, days[d]);
    for (int h = 0; h < 24; ++h) HourGrid->SetCells(0, h + 1, (h < 10 ? "0" : "") + std::to_string(h) + ":00");
    HourGrid->SetCells(2, 10, "Dentist");
    HourGrid->SetCells(2, 13, "Lunch");
    HourGrid->SetCells(3, 9, "Board");
    HourGrid->SetCells(4, 11, "Visit");
  }
  static constexpr int kCell = 40, kRow = 30;
  void PaintMonth() {
    TCanvas* c = MonthBox->Canvas();
    for (int week = 0; week < 5; ++week)
      for (int day = 0; day < 7; ++day) {
        const int n = week * 7 + day - 1;  // the month starts on a Tuesday
        const TRect r = Rect(day * kCell, week * kRow, (day + 1) * kCell + 1, (week + 1) * kRow + 1);
        c->Brush()->SetColor(n == 5 ? clAqua : n < 1 || n > 31 ? clBtnFace : clWhite);
        c->Rectangle(r);
        if (n >= 1 && n <= 31) {
          c->Brush()->SetStyle(bsClear);
          c->TextOut(r.Left + 3, r.Top + 2, std::to_string(n));
          c->Brush()->SetStyle(bsSolid);
        }
      }
  }
  TPaintBox* MonthBox;
  TListBox* DayList;
  TStringGrid* HourGrid;
};

TEST(PaintedViewsForm, DrawsTheViewsTogetherAndPicturesThem) {
  auto* form = CreateForm<TPaintedViewsForm>(nullptr);
  form->MonthBox->Canvas()->SetRecording(true);
  form->Show();
  PumpEvents();
  form->HourGrid->SetTopRow(9);  // the morning hours; days and hours stay as headings
  PumpEvents();
  int cells = 0;
  std::vector<std::string> days;
  form->MonthBox->Canvas()->ClearRecords();
  form->MonthBox->Repaint();
  for (const TDrawRecord& r : form->MonthBox->Canvas()->Records()) {
    if (r.Op == TDrawOp::Rectangle) ++cells;
    if (r.Op == TDrawOp::TextOut) days.push_back(r.Text);
  }
  EXPECT_EQ(cells, 35);
  ASSERT_EQ(days.size(), 31u);
  EXPECT_EQ(days.front(), "1");
  EXPECT_EQ(form->DayList->ItemRect(3).Top, 22 + 16 + 16);
  EXPECT_EQ(form->DayList->ItemRect(3).Bottom - form->DayList->ItemRect(3).Top, 22);
  int col = -1, row = -1;
  form->HourGrid->MouseToCell(70, 5, col, row);
  EXPECT_EQ(row, 0);  // the day headings still on top
  form->HourGrid->MouseToCell(70, 25, col, row);
  EXPECT_EQ(row, 9);
  EXPECT_EQ(form->HourGrid->Cells(2, row + 1), "Dentist");
  const std::filesystem::path png = test::TestImagePath("painted-views.png");
  ASSERT_TRUE(form->SaveFormImage(png.string()));
  EXPECT_TRUE(std::filesystem::exists(png));
  form->Free();
}

}  // namespace
}  // namespace calvenor::platform
