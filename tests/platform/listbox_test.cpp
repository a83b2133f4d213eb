#include "platform/listbox.h"

#include <gtest/gtest.h>

#include "platform/forms.h"
#include "platform/image.h"
#include "tests/support/tempdir.h"

#include <fstream>

namespace calvenor::platform {
namespace {

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = CreateForm<TForm>(nullptr);
    form->SetBounds(20, 20, 400, 300);
    list = new TListBox(form);
    list->SetBounds(10, 10, 150, 100);
  }
  void TearDown() override { form->Free(); }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Items()->Strings(i));
    return out;
  }
  TForm* form = nullptr;
  TListBox* list = nullptr;
};

TEST_F(ListFixture, OwnerDrawnLinesPaintIntoTheRecordingCanvas) {
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(16);
  list->Items()->AddObject("Dentist", intptr_t{clRed});
  list->Items()->AddObject("Lunch", intptr_t{clGreen});
  list->Items()->AddObject("Board meeting", intptr_t{clBlue});
  list->OnDrawItem = [this](TWinControl*, int index, const TRect& r, TOwnerDrawState state) {
    TCanvas* c = list->Canvas();
    c->FillRect(r);
    if (!state.Contains(odSelected)) c->Font()->SetColor(TColor(list->Items()->ObjectData(index)));
    c->TextOut(r.Left + 2, r.Top + 1, list->Items()->Strings(index));
  };
  form->Show();
  list->SetItemIndex(1);
  list->SetFocus();
  PumpEvents();
  list->Canvas()->SetRecording(true);
  list->Repaint();
  std::vector<TDrawRecord> texts;
  bool focusFrame = false;
  for (const TDrawRecord& r : list->Canvas()->Records()) {
    if (r.Op == TDrawOp::TextOut) texts.push_back(r);
    if (r.Op == TDrawOp::FocusRect) focusFrame = r.Bounds.Top == 16;
  }
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Text, "Dentist");
  EXPECT_EQ(texts[0].FontColor, clRed);
  EXPECT_EQ(texts[0].Bounds.Top, 1);
  EXPECT_EQ(texts[1].Text, "Lunch");
  EXPECT_EQ(texts[1].FontColor, clHighlightText);  // the selected line
  EXPECT_EQ(texts[1].BrushColor, clHighlight);
  EXPECT_EQ(texts[1].Bounds.Top, 17);
  EXPECT_EQ(texts[2].FontColor, clBlue);
  EXPECT_TRUE(focusFrame);  // drawn after the handler, on the line with the caret
  EXPECT_EQ(list->ItemAtPos({5, 20}, true), 1);
  EXPECT_EQ(list->ItemAtPos({5, 90}, true), -1);
  EXPECT_EQ(list->ItemAtPos({5, 90}, false), 3);
  EXPECT_EQ(list->ItemRect(2), Rect(0, 32, list->ItemRect(2).Right, 48));
}

// An owner-drawn list places its lines by the line height and style of the
// moment: changing either lays the lines out again, each as wide as the list.
TEST_F(ListFixture, OwnerDrawnLinesFollowTheLineHeightAndStyleOfTheMoment) {
  for (int i = 0; i < 40; ++i) list->Items()->Add("Line " + std::to_string(i));
  list->OnMeasureItem = [](TWinControl*, int index, int& height) { height = 10 + index % 3; };
  form->Show();
  PumpEvents();
  const int width = list->ItemRect(0).Right;
  struct Case {
    TListBoxStyle style;
    int height;
    std::vector<int> tops;  // of lines 0..3
  };
  const Case cases[] = {{lbOwnerDrawFixed, 16, {0, 16, 32, 48}},
                        {lbOwnerDrawFixed, 21, {0, 21, 42, 63}},
                        {lbOwnerDrawVariable, 21, {0, 10, 21, 33}},
                        {lbOwnerDrawFixed, 21, {0, 21, 42, 63}},
                        {lbStandard, 21, {0, 21, 42, 63}},
                        {lbOwnerDrawFixed, 9, {0, 9, 18, 27}}};
  for (const Case& c : cases) {
    list->SetStyle(c.style);
    list->SetItemHeight(c.height);
    PumpEvents();
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("style " + std::to_string(c.style) + " height " + std::to_string(c.height) + " line " +
                   std::to_string(i));
      const TRect r = list->ItemRect(i);
      EXPECT_EQ(r.Top, c.tops[size_t(i)]);
      EXPECT_EQ(r.Left, 0);
      EXPECT_EQ(r.Right, width);
      EXPECT_EQ(list->ItemAtPos({5, c.tops[size_t(i)] + 1}, true), i);
    }
  }
  list->SetTopIndex(25);
  PumpEvents();
  EXPECT_EQ(list->TopIndex(), 25);
  EXPECT_EQ(list->ItemAtPos({5, 10}, true), 26);
}

TEST_F(ListFixture, SortingAndMultipleSelectionSwitchAtRunTime) {
  for (const char* s : {"pear", "Apple", "banana", "apple"}) list->Items()->AddObject(s, intptr_t(s[0]));
  list->SetSorted(true);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Apple", "apple", "banana", "pear"}));
  EXPECT_EQ(list->Items()->ObjectData(3), intptr_t('p'));
  list->Items()->Add("Banana");
  EXPECT_EQ(list->Items()->IndexOf("BANANA"), 2);
  EXPECT_EQ(Lines()[3], "Banana");  // after the equal line added before it
  list->SetSorted(false);
  list->Items()->Add("aardvark");
  EXPECT_EQ(Lines().back(), "aardvark");

  EXPECT_EQ(list->SelCount(), -1);
  list->SetMultiSelect(true);
  list->SetSelected(0, true);
  list->SetSelected(2, true);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(2));
  list->SetMultiSelect(false);
  list->SetItemIndex(3);
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_TRUE(list->Selected(3));
  EXPECT_FALSE(list->Selected(0));
  list->Items()->Delete(0);
  EXPECT_EQ(list->Count(), 5);
  list->Clear();
  EXPECT_EQ(list->ItemIndex(), -1);
}

// A list filled inside BeginUpdate/EndUpdate shows every line once the update
// ends; the selection on lines kept through the update stays on them, and
// the view asked in the middle of an update sees the lines as they stand.
TEST_F(ListFixture, LinesChangedDuringAnUpdateReachTheViewWhole) {
  for (const char* s : {"one", "two"}) list->Items()->Add(s);
  list->SetMultiSelect(true);
  list->SetSelected(1, true);
  list->SetItemIndex(1);
  form->Show();
  PumpEvents();

  TStrings* items = list->Items();
  items->BeginUpdate();
  items->BeginUpdate();  // updates nest
  for (int i = 0; i < 1000; ++i) items->AddObject("line " + std::to_string(i), intptr_t(i));
  items->EndUpdate();
  EXPECT_EQ(list->Count(), 1002);
  items->EndUpdate();
  EXPECT_TRUE(list->Selected(1));  // lines added after it leave it selected
  EXPECT_EQ(list->ItemIndex(), 1);
  list->SetTopIndex(900);
  EXPECT_EQ(list->TopIndex(), 900);
  EXPECT_EQ(list->ItemAtPos({5, 1}, true), 900);

  // Lines inserted and deleted inside an update, with the view asked between.
  items->BeginUpdate();
  items->Insert(0, "first");
  items->Delete(1);
  EXPECT_EQ(list->ItemRect(1001).Bottom - list->ItemRect(1001).Top, list->ItemHeight());
  EXPECT_EQ(list->ItemAtPos({5, 10000}, false), 1002);
  items->Add("last");
  items->EndUpdate();
  EXPECT_EQ(list->Count(), 1003);
  EXPECT_EQ(Lines().front(), "first");
  EXPECT_EQ(Lines()[1], "two");
  EXPECT_EQ(Lines().back(), "last");
  EXPECT_EQ(items->ObjectData(1001), intptr_t(999));

  // A sorted list filled in an update, out of order, with equal lines kept
  // in the order they came.
  list->Clear();
  list->SetMultiSelect(false);
  list->SetSorted(true);
  items->BeginUpdate();
  for (const char* s : {"pear", "Apple", "fig", "apple", "banana"}) items->AddObject(s, intptr_t(s[1]));
  items->EndUpdate();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Apple", "apple", "banana", "fig", "pear"}));
  EXPECT_EQ(items->ObjectData(1), intptr_t('p'));
  list->SetItemIndex(3);
  EXPECT_TRUE(list->Selected(3));
  items->BeginUpdate();
  items->Clear();
  items->EndUpdate();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->ItemIndex(), -1);
}

// Lines set whole replace the old ones in one step, in a shown list and in
// the middle of an update, with their numbers; a sorted list sorts them.
TEST_F(ListFixture, LinesSetWholeReplaceTheListInOneStep) {
  for (const char* s : {"old", "older"}) list->Items()->Add(s);
  list->SetItemIndex(1);
  form->Show();
  PumpEvents();
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back("line " + std::to_string(i));
  list->SetLines(texts, {7, 8});
  EXPECT_EQ(list->Count(), 5000);
  EXPECT_EQ(list->Items()->Strings(4999), "line 4999");
  EXPECT_EQ(list->Items()->ObjectData(1), 8);
  EXPECT_EQ(list->Items()->ObjectData(2), 0);  // past the numbers given
  EXPECT_EQ(list->ItemIndex(), -1);
  list->SetTopIndex(4000);
  EXPECT_EQ(list->TopIndex(), 4000);
  EXPECT_EQ(list->ItemAtPos({5, 1}, true), 4000);
  list->SetItemIndex(4001);
  EXPECT_TRUE(list->Selected(4001));

  list->Items()->BeginUpdate();
  list->Items()->Add("added first");
  list->SetLines({"b", "a"}, {});
  list->Items()->Add("c");
  list->Items()->EndUpdate();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(list->ItemAtPos({5, 10000}, false), 3);

  list->SetSorted(true);
  list->SetLines({"pear", "Apple", "fig", "apple"}, {1, 2, 3, 4});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Apple", "apple", "fig", "pear"}));
  EXPECT_EQ(list->Items()->ObjectData(1), 4);
  list->SetLines({}, {});
  EXPECT_EQ(list->Count(), 0);
}

// Lines kept by the owner: the box shows them without copies, asks for
// each as it needs it, and takes them in before one of them is changed, so
// the owner's store is never written through the box. A sorted list takes
// them in and sorts them at once.
TEST_F(ListFixture, LinesKeptByTheOwnerAreAskedForAndTakenInBeforeAChange) {
  std::vector<std::string> store;
  for (int i = 0; i < 3000; ++i) store.push_back("kept " + std::to_string(i));
  int asked = 0;
  auto text = [&](int i) {
    ++asked;
    return store[size_t(i)];
  };
  list->Items()->Add("old");
  list->SetItemIndex(0);
  form->Show();
  PumpEvents();
  list->SetLineSource(int(store.size()), text, [](int i) { return intptr_t(i * 2); });
  EXPECT_EQ(list->Count(), 3000);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->Items()->Strings(2999), "kept 2999");
  EXPECT_EQ(list->Items()->Strings(3000), "");
  EXPECT_EQ(list->Items()->ObjectData(7), 14);
  EXPECT_LT(asked, 3000);  // nothing copied
  list->SetTopIndex(2000);
  EXPECT_EQ(list->TopIndex(), 2000);
  list->SetItemIndex(2001);
  EXPECT_TRUE(list->Selected(2001));

  // The owner's change shows; a change through the box takes the lines in first.
  store[5] = "changed by the owner";
  EXPECT_EQ(list->Items()->Strings(5), "changed by the owner");
  list->Items()->SetStrings(6, "changed in the box");
  list->Items()->Delete(0);
  list->Items()->Add("added");
  store.assign(3, "gone");
  EXPECT_EQ(list->Count(), 3000);
  EXPECT_EQ(list->Items()->Strings(0), "kept 1");
  EXPECT_EQ(list->Items()->Strings(4), "changed by the owner");
  EXPECT_EQ(list->Items()->Strings(5), "changed in the box");
  EXPECT_EQ(list->Items()->ObjectData(6), 14);
  EXPECT_EQ(list->Items()->Strings(2999), "added");

  // Without numbers, in an update, and cleared.
  store = {"b", "a"};
  list->Items()->BeginUpdate();
  list->SetLineSource(2, text, nullptr);
  list->Items()->EndUpdate();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(list->Items()->ObjectData(1), 0);
  list->SetSorted(true);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b"}));
  store = {"pear", "Apple", "fig"};
  list->SetLineSource(3, text, nullptr);
  store.clear();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Apple", "fig", "pear"}));
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(ListFixture, AClickOnALineSelectsItBeforeOnMouseDownAndCountsAsAClick) {
  for (const char* s : {"one", "two", "three"}) list->Items()->Add(s);
  list->SetItemHeight(14);
  form->Show();
  std::string log;
  list->OnClick = [&](TObject*) { log += "click " + std::to_string(list->ItemIndex()) + ";"; };
  list->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int, int) {
    log += "down " + std::to_string(list->ItemIndex()) + (b == mbLeft && s.Contains(ssLeft) ? "L" : "") + ";";
  };
  list->OnDblClick = [&](TObject*) { log += "dbl;"; };
  SimulateClick(list, 5, 16);
  SimulateDblClick(list, 5, 30);
  EXPECT_EQ(log, "click 1;down 1L;click 2;down 2L;dbl;down 2L;");
}

TEST_F(ListFixture, DragFromAListToAnImageDropsAfterTheThreshold) {
  for (const char* s : {"Dentist", "Lunch"}) list->Items()->Add(s);
  list->SetItemHeight(14);
  auto* image = new TImage(form);
  image->SetBounds(200, 10, 100, 100);
  form->Show();
  PumpEvents();
  std::string log;
  list->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { list->BeginDrag(false, 5); };
  list->OnMouseMove = [&](TObject*, TShiftState, int, int) { log += "move;"; };
  image->OnDragOver = [&](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = source == list && sender == image;
    if (state == dsDragEnter) log += "enter " + std::to_string(x) + "," + std::to_string(y) + ";";
  };
  image->OnDragDrop = [&](TObject*, TObject* source, int x, int y) {
    auto* from = static_cast<TListBox*>(source);
    log += "drop " + from->Items()->Strings(from->ItemIndex()) + " at " + std::to_string(x) + "," +
           std::to_string(y) + ";";
  };
  list->OnEndDrag = [&](TObject*, TObject* target, int, int) {
    log += target == image ? "end on image;" : "end nowhere;";
  };
  SimulateMouseDown(list, mbLeft, {}, 10, 18);
  SimulateMouseMove(list, {ssLeft}, 13, 20);  // under the threshold: nothing yet
  EXPECT_TRUE(list->Dragging());
  const TPoint onImage = list->ScreenToClient(image->ClientToScreen({30, 40}));
  SimulateMouseMove(list, {ssLeft}, onImage.X, onImage.Y);
  SimulateMouseUp(list, mbLeft, {}, onImage.X, onImage.Y);
  EXPECT_EQ(log, "enter 30,40;drop Lunch at 30,40;end on image;");
  EXPECT_FALSE(list->Dragging());

  // Released before the threshold: no drag, and the end has no target; the
  // release ends the click (a list hears of its click at the press), and the
  // list hears of the release.
  log.clear();
  list->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log += "up " + std::to_string(x) + "," + std::to_string(y) + ";";
  };
  list->OnClick = [&](TObject*) { log += "click;"; };
  SimulateMouseDown(list, mbLeft, {}, 10, 4);
  SimulateMouseUp(list, mbLeft, {}, 11, 5);
  EXPECT_EQ(log, "click;end nowhere;up 11,5;");
}

TEST(FileListBox, ListsADirectoryThroughAMaskIgnoringCase) {
  test::TempDir dir;
  for (const char* name : {"START.DAM", "startup.dam", "notes.txt", "B.LOK"}) std::ofstream(dir / name) << "x";
  auto* form = CreateForm<TForm>(nullptr);
  auto* files = new TFileListBox(form);
  files->SetMask(dir.str() + "/*.X");  // a dummy mask first makes it read the directory again
  EXPECT_EQ(files->Count(), 0);
  files->SetMask(dir.str() + "\\*.DAM");
  ASSERT_EQ(files->Count(), 2);
  EXPECT_EQ(files->Items()->Strings(0), "START.DAM");
  EXPECT_EQ(files->Items()->Strings(1), "startup.dam");
  files->SetItemIndex(1);
  EXPECT_EQ(files->FileName(), dir.str() + "/startup.dam");
  files->SetMask("*.lok;*.TXT");
  EXPECT_EQ(files->Count(), 2);
  form->Free();
}

}  // namespace
}  // namespace calvenor::platform
