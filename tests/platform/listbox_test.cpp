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

  // Released before the threshold: no drag, and the end has no target.
  log.clear();
  SimulateMouseDown(list, mbLeft, {}, 10, 4);
  SimulateMouseUp(list, mbLeft, {}, 11, 5);
  EXPECT_EQ(log, "end nowhere;");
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
