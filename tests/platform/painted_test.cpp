// Painted views: paint boxes, resizing, variable owner-drawn lists, drags,
// the wheel and context menus and modal-form holders.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/timers.h"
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

}  // namespace
}  // namespace calvenor::platform
