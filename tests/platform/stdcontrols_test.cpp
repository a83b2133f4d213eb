#include "platform/stdcontrols.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/buttons.h"
#include "platform/clipbitmap.h"
#include "platform/clock.h"
#include "platform/grids.h"
#include "platform/help.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/maskedit.h"
#include "platform/richedit.h"
#include "platform/trayicon.h"
#include "platform/internal/controlimpl.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

class ControlsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = CreateForm<TForm>(nullptr);
    form->SetBounds(30, 30, 640, 480);
  }
  void TearDown() override { form->Free(); }
  TForm* form = nullptr;
};

TEST(MaskEdit, TheProgramsMaskNotationTranslates) {
  struct Row {
    const char* mask;
    const char* translated;
  } rows[] = {
      {"###", "###;_"},            {"AAA", "NNN;_"},       {"00:00", "99:99;_"},
      {"!99/99/00;1;_", "00/00/99;_"}, {">LL<ll", ">AA<aa;_"}, {"\\A-0", "\\A-9;_"},
      {"cC;0; ", "xX; "},          {"9_9", "0 0;_"},       {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(TranslateEditMask(r.mask), r.translated) << r.mask;
  SetDefaultMaskBlank(' ');
  EXPECT_EQ(TranslateEditMask("99"), "00; ");
  SetDefaultMaskBlank('_');
}

TEST_F(ControlsFixture, MaskedEditKeepsItsLiteralsAndBlanks) {
  auto* time = new TMaskEdit(form);
  time->SetEditMask("99:99;1; ");
  time->SetText("0930");
  EXPECT_EQ(time->Text(), "09:30");
  time->SetText("7");
  EXPECT_EQ(time->Text(), "7 :  ");
  auto* digits = new TMaskEdit(form);
  digits->SetEditMask("99:99;0;_");
  digits->SetText("0930");
  EXPECT_EQ(digits->Text(), "0930");  // literals left out
  EXPECT_EQ(digits->EditText(), "09:30");
  auto* priority = new TMaskEdit(form);
  priority->SetEditMask(">L;0;_");
  form->Show();
  SimulateTyping(priority, "b");
  EXPECT_EQ(priority->Text(), "B");
}

TEST_F(ControlsFixture, MemoLinesAndPositionsCountLineEndsTwice) {
  auto* memo = new TMemo(form);
  EXPECT_EQ(memo->Lines()->Count(), 0);
  memo->Lines()->Add("first");
  memo->Lines()->Add("second");
  memo->Lines()->Insert(1, "middle");
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Text(), "first\r\nmiddle\r\nsecond");
  memo->SetText("ab\r\ncd\r\n");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  memo->SetSelStart(4);  // "ab", CR LF, then "c"
  memo->SetSelLength(1);
  EXPECT_EQ(memo->SelText(), "c");
  EXPECT_EQ(memo->SelStart(), 4);
  EXPECT_EQ(memo->LineFromPos(5), 1);
  EXPECT_EQ(memo->LineStart(1), 4);
  memo->Lines()->Delete(0);
  EXPECT_EQ(memo->Lines()->Strings(0), "cd");
  memo->Lines()->SetStrings(0, "caf\xE9");
  EXPECT_EQ(memo->Lines()->Strings(0), "caf\xE9");
  memo->Lines()->SetText("one\r\ntwo\r\n");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Text(), "one\r\ntwo\r\n");
  auto* rich = new TRichEdit(form);
  rich->SetText("pasted");
  EXPECT_EQ(rich->Lines()->Count(), 1);
}

TEST_F(ControlsFixture, AnEditSelectsItsTextWhenTheFocusComesByKeyOrProgram) {
  auto* first = new TEdit(form);
  auto* second = new TEdit(form);
  second->SetTop(30);
  second->SetText("10:30a");
  form->Show();
  PumpEvents();
  second->SetFocus();
  PumpEvents();
  EXPECT_EQ(second->SelLength(), 6);
  SimulateTyping(second, "9");
  EXPECT_EQ(second->Text(), "9");  // typing replaced the whole entry
  second->SetAutoSelect(false);
  first->SetFocus();
  PumpEvents();
  second->SetFocus();
  PumpEvents();
  EXPECT_EQ(second->SelLength(), 0);
}

TEST_F(ControlsFixture, CheckedStateChangesFireOnClickAsClicksDo) {
  auto* check = new TCheckBox(form);
  int clicks = 0;
  check->OnClick = [&](TObject*) { ++clicks; };
  check->SetChecked(true);
  check->SetChecked(true);  // no change, no click
  EXPECT_EQ(clicks, 1);
  form->Show();
  SimulateClick(check, 5, 5);
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(clicks, 2);

  auto* yes = new TRadioButton(form);
  auto* no = new TRadioButton(form);
  yes->SetTop(40);
  no->SetTop(60);
  yes->SetChecked(true);
  no->SetChecked(true);
  EXPECT_FALSE(yes->Checked());  // buttons of one parent exclude each other
  EXPECT_TRUE(no->Checked());
}

TEST_F(ControlsFixture, ComboBoxItemsTextAndChanges) {
  auto* combo = new TComboBox(form);
  combo->SetSorted(true);
  combo->Items()->AddObject("PAYROLL", intptr_t{7});
  combo->Items()->AddObject("admin", intptr_t{3});
  EXPECT_EQ(combo->Items()->Strings(0), "admin");
  EXPECT_EQ(combo->Items()->ObjectData(1), 7);
  combo->SetText("PAYROLL");
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetText("new project");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "new project");
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  form->Show();
  combo->SetText("");
  SimulateTyping(combo, "ad");
  EXPECT_EQ(combo->Text(), "ad");
  EXPECT_EQ(changes, 2);
  combo->SetStyle(csDropDownList);
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->Text(), "admin");
  combo->Items()->Insert(0, "aaa");  // adding lines keeps the chosen one
  EXPECT_EQ(combo->ItemIndex(), 1);
  // An edit box again, asked for twice: a typed key is still one change.
  combo->SetStyle(csDropDown);
  combo->SetStyle(csDropDown);
  changes = 0;
  SimulateTyping(combo, "x");
  EXPECT_EQ(changes, 1);
  auto* fresh = new TComboBox(form);
  fresh->SetStyle(csDropDownList);
  fresh->Items()->Add("only");
  EXPECT_EQ(fresh->ItemIndex(), -1);
}

// What the office's files cannot hold never enters a box: typed or pasted, a
// character outside the program's character set is left out, and one notice
// names what was left out; the rest of what came arrives.
TEST_F(ControlsFixture, ABoxLeavesOutWhatTheFilesCannotHoldAndSaysSo) {
  auto* edit = new TEdit(form);
  auto* memo = new TMemo(form);
  auto* combo = new TComboBox(form);
  memo->SetTop(40);
  combo->SetTop(140);
  std::vector<std::u32string> told;
  SetRefusedCharactersNotice([&](const std::u32string& refused) { told.push_back(refused); });
  form->Show();
  struct Case {
    const char* what;
    TWinControl* box;
    bool paste;            // else typed a character at a time
    const char* utf8;      // what comes
    const char* kept;      // the box's text after (program text)
    std::u32string named;  // the notice
  };
  const std::vector<Case> cases = {
      {"typed in an edit box", edit, false, "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xF3" "d", U"\u0141\u017A"},
      {"pasted in an edit box", edit, true, "\xE6\x9D\xB1\xE4\xBA\xAC Ltd", " Ltd", U"\u6771\u4EAC"},
      {"fits: nothing said", edit, true, "Caf\xC3\xA9 \xE2\x82\xAC" "5", "Caf\xE9 \x80" "5", U""},
      {"pasted in a memo", memo, true, "\xC5\x81\xC3\xB3" "d\xC5\xBA\nKrak\xC3\xB3w", "\xF3" "d\r\nKrak\xF3w",
       U"\u0141\u017A"},
      {"typed in a memo", memo, false, "a\xCE\xA9" "b", "ab", U"\u03A9"},
      {"typed in a combo box", combo, false, "\xD0\x96" "x", "x", U"\u0416"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    told.clear();
    c.box->SetText("");
    c.box->SetFocus();
    const QString text = QString::fromUtf8(c.utf8);
    QWidget* target = internal::Widget(c.box);
    if (auto* box = qobject_cast<QComboBox*>(target)) target = box->lineEdit();
    ASSERT_NE(target, nullptr);
    if (c.paste) {
      QApplication::clipboard()->setText(text);
      SimulateKey(c.box, 'V', {ssCtrl});
    } else {
      for (char32_t code : text.toUcs4()) {
        const QString one = QString::fromUcs4(&code, 1);
        QKeyEvent down(QEvent::KeyPress, code == '\n' ? int(Qt::Key_Return) : int(Qt::Key_unknown), Qt::NoModifier,
                       code == '\n' ? QString("\r") : one);
        QCoreApplication::sendEvent(target, &down);
      }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(c.box->GetText(), c.kept);
    if (c.named.empty()) {
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0], c.named);
    }
  }
  SetRefusedCharactersNotice(nullptr);
}

// A drop-down list searches the beginning typed in quick succession; after a
// pause a letter picks its first line anew. The clock is the test clock, so
// "quick" and "a pause" need no waiting.
TEST_F(ControlsFixture, ADropDownListSearchesTheBeginningTypedInQuickSuccession) {
  auto* list = new TComboBox(form);
  list->SetStyle(csDropDownList);
  for (const char* line : {"Expense", "Payment", "Petty cash", "Time"}) list->Items()->Add(line);
  list->SetItemIndex(0);
  std::vector<std::string> chosen;
  list->OnSelect = [&](TObject*) { chosen.push_back(list->Text()); };
  form->Show();
  list->SetFocus();
  QCoreApplication::processEvents();  // the focus settled before the letters come
  SetTestClock({2026, 12, 17, 9, 0, 0});
  struct Step {
    const char* typed;
    int64_t pauseBeforeMs;  // since the letter before
    const char* shown;
  };
  const std::vector<Step> steps = {
      {"payment", 0, "Payment"},                             // the whole word, not "Time" of its last letter
      {"t", TComboBox::kTypeAheadMs + 1, "Time"},            // a pause: one letter anew
      {"p", TComboBox::kTypeAheadMs + 1, "Payment"},         // a single letter: its first line
      {"e", TComboBox::kTypeAheadMs, "Petty cash"},          // quick: "pe"
      {"x", 10, "Petty cash"},                               // "pex" begins no line: it stays
      {"E", TComboBox::kTypeAheadMs + 1, "Expense"},         // either case
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.typed);
    AdvanceTestClock(st.pauseBeforeMs);
    SimulateTyping(list, st.typed);
    EXPECT_EQ(list->Text(), st.shown);
  }
  ClearTestClock();
  EXPECT_EQ(chosen, (std::vector<std::string>{"Payment", "Time", "Payment", "Petty cash", "Expense"}));
}

// A text wider than its combo box, set while the box does not have the
// keyboard, shows from its first letter (the caret at its start), however it
// came into the box: set, chosen by its line, kept while lines are added or
// cleared, or kept when the box becomes an edit box again.
TEST_F(ControlsFixture, AComboBoxTextWiderThanTheBoxShowsFromItsFirstLetter) {
  auto* combo = new TComboBox(form);
  combo->SetBounds(10, 10, 60, 24);
  auto* other = new TEdit(form);
  form->Show();
  other->SetFocus();
  const std::string wide = "Appointment with the bank manager";
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"set", [&] { combo->SetText(wide); }},
      {"chosen", [&] { combo->SetItemIndex(combo->Items()->Add(wide)); }},
      {"lines added", [&] { combo->Items()->Add("Deadline"); }},
      {"lines cleared", [&] { combo->Items()->Clear(); }},
      {"edit box again", [&] { combo->SetStyle(csDropDownList); combo->SetStyle(csDropDown); combo->SetText(wide); }},
  };
  for (const auto& [way, act] : ways) {
    combo->SetSelStart(5);
    act();
    EXPECT_EQ(combo->Text(), wide) << way;
    EXPECT_EQ(combo->SelStart(), 0) << way;
  }
}

// A narrow box whose lines say more than it shows opens its list wide
// enough to read them whole; a box that does not ask for it opens its list
// as wide as itself.
TEST_F(ControlsFixture, ANarrowComboBoxOpensItsListWideEnoughForItsLines) {
  const std::string line = "1:   1 Dec 26 - 15 Dec 26";
  for (const bool fits : {true, false}) {
    auto* combo = new TComboBox(form);
    combo->SetBounds(10, 10, 45, 21);
    combo->SetDropDownFitsItems(fits);
    combo->Items()->Add(line);
    form->Show();
    combo->SetDroppedDown(true);
    auto* box = static_cast<QComboBox*>(internal::Widget(combo));
    const int shown = box->view()->width();
    const int needed = box->view()->fontMetrics().horizontalAdvance(QString::fromStdString(line));
    combo->SetDroppedDown(false);
    if (fits) EXPECT_GT(shown, needed) << shown;
    else EXPECT_LT(shown, needed) << shown;
  }
}

TEST_F(ControlsFixture, AlignedControlsShareTheirParentsClientArea) {
  auto* top = new TPanel(form);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* left = new TPanel(form);
  left->SetWidth(100);
  left->SetAlign(alLeft);
  auto* image = new TImage(form);
  image->SetAlign(alClient);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, form->ClientWidth(), 30));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 100, form->ClientHeight()));
  EXPECT_EQ(image->BoundsRect(), Rect(100, 30, form->ClientWidth(), form->ClientHeight()));
  form->SetBounds(0, 0, 400, 300);  // the window shrinks: they follow
  EXPECT_EQ(image->BoundsRect(), Rect(100, 30, 392, 269));
}

// A picture named by LoadFromFileWhenShown is read when it is first needed
// and then shows exactly what a picture read at once shows.
TEST_F(ControlsFixture, APictureReadWhenShownShowsWhatAPictureReadAtOnceShows) {
  test::TempDir dir;
  auto writePicture = [&](const std::string& name, TColor face, TColor mark) {
    TBitmap bmp;
    bmp.SetSize(40, 30);
    bmp.Canvas()->Brush()->SetColor(face);
    bmp.Canvas()->FillRect(Rect(0, 0, 40, 30));
    for (int i = 0; i < 30; ++i) bmp.Canvas()->SetPixels(i, i, mark);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(bmp.SaveToFile(path));
    return path;
  };
  const std::string picture = writePicture("picture.bmp", clYellow, clNavy);
  form->SetColor(clWhite);
  struct Shown {
    TImage* image;
    bool atOnce;
  };
  std::vector<Shown> shown;
  for (bool atOnce : {true, false})
    for (int kind = 0; kind < 3; ++kind) {  // plain, stretched, centred
      auto* image = new TImage(form);
      image->SetBounds(10 + 70 * kind, atOnce ? 10 : 80, 60, 50);
      if (kind == 1) image->SetStretch(true);
      if (kind == 2) image->SetCenter(true);
      if (atOnce)
        ASSERT_TRUE(image->LoadFromFile(picture));
      else
        image->LoadFromFileWhenShown(picture);
      shown.push_back({image, atOnce});
    }
  // Not read before it is needed: the file changed after it was named shows
  // as it is when the image is first painted.
  const std::string later = writePicture("later.bmp", clLime, clRed);
  auto* changed = new TImage(form);
  changed->SetBounds(220, 80, 40, 30);
  changed->LoadFromFileWhenShown(later);
  std::filesystem::copy_file(picture, later, std::filesystem::copy_options::overwrite_existing);
  // Asking for the picture reads it; an image that takes its picture's size
  // reads it at once; a file that cannot be read leaves the picture empty.
  auto* asked = new TImage(form);
  asked->LoadFromFileWhenShown(picture);
  EXPECT_EQ(asked->Bitmap()->Width(), 40);
  EXPECT_EQ(asked->Canvas()->Pixels(5, 5), clNavy);
  auto* sized = new TImage(form);
  sized->SetAutoSize(true);
  sized->LoadFromFileWhenShown(picture);
  EXPECT_EQ(sized->Width(), 40);
  EXPECT_EQ(sized->Height(), 30);
  auto* missing = new TImage(form);
  missing->SetBounds(300, 10, 40, 30);
  missing->LoadFromFileWhenShown((dir / "none.bmp").string());
  form->Show();
  PumpEvents();
  std::unique_ptr<TBitmap> shot(form->GetFormImage());
  for (int kind = 0; kind < 3; ++kind)
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x)
        ASSERT_EQ(shot->Canvas()->Pixels(10 + 70 * kind + x, 80 + y), shot->Canvas()->Pixels(10 + 70 * kind + x, 10 + y))
            << "kind " << kind << " at " << x << "," << y;
  EXPECT_EQ(shot->Canvas()->Pixels(220 + 20, 80 + 5), clYellow);  // the picture the file held when painted
  EXPECT_EQ(shot->Canvas()->Pixels(300 + 5, 10 + 5), clWhite);    // nothing to show: the form's colour
  EXPECT_TRUE(missing->Bitmap()->Empty());
}

TEST_F(ControlsFixture, LabelsSizeToTheirTextAndWrap) {
  auto* label = new TLabel(form);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-13);
  label->SetCaption("Save && close");
  TCanvas measure;
  measure.Font()->Assign(*label->Font());
  EXPECT_EQ(label->Width(), measure.TextWidth("Save & close"));
  EXPECT_EQ(label->Height(), measure.TextHeight("S"));
  label->SetWordWrap(true);
  label->SetWidth(60);
  label->SetCaption("one two three four five six");
  EXPECT_GE(label->Height(), 3 * measure.TextHeight("S"));
  EXPECT_EQ(label->Width(), 60);
}

// A static text shown over other controls hides what lies under it: the
// text of the box below does not show through its empty part.
TEST_F(ControlsFixture, AStaticTextHidesTheControlsBelowIt) {
  auto* memo = new TMemo(form);
  memo->SetBounds(10, 10, 300, 200);
  memo->Font()->SetColor(clBlack);
  std::string text;
  for (int i = 0; i < 12; ++i) text += std::string(40, 'W') + "\r\n";
  memo->SetText(text);
  auto* panel = new TStaticText(form);
  panel->SetAutoSize(false);
  panel->SetBounds(20, 20, 200, 150);
  panel->SetCaption("Hint");
  panel->BringToFront();
  form->Show();
  PumpEvents();
  const std::filesystem::path png = test::TestImagePath("static-text-over-memo.png");
  ASSERT_TRUE(form->SaveFormImage(png.string()));
  TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(png.string()));
  int dark = 0;  // pixels of the memo's text in the panel's lower part
  for (int y = 80; y < 160; ++y)
    for (int x = 30; x < 210; ++x)
      if (shot.Canvas()->Pixels(x, y) == clBlack) ++dark;
  EXPECT_EQ(dark, 0);
}

TEST_F(ControlsFixture, StringGridCellsHeadingsAndMaskedEditing) {
  auto* grid = new TStringGrid(form);
  grid->SetColCount(3);
  grid->SetRowCount(4);
  grid->SetOptions(grid->Options() | goEditing);
  grid->SetCells(1, 1, "12");
  grid->SetCells(0, 1, "Day");
  EXPECT_EQ(grid->Cells(1, 1), "12");
  EXPECT_EQ(grid->Cells(2, 3), "");
  grid->SetCells(9, 9, "outside");  // ignored
  std::vector<std::string> log;
  grid->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
    log.push_back("select " + std::to_string(c) + "," + std::to_string(r));
    can = r != 3;
  };
  grid->OnGetEditMask = [](TObject*, int c, int, std::string& mask) { mask = c == 2 ? std::string(30, 'c') : "###"; };
  grid->OnSetEditText = [&](TObject*, int c, int r, const std::string& v) {
    log.push_back("set " + std::to_string(c) + "," + std::to_string(r) + "=" + v);
  };
  form->Show();
  PumpEvents();
  grid->SetCol(1);
  grid->SetRow(2);
  grid->SetRow(3);  // refused by OnSelectCell
  EXPECT_EQ(grid->Row(), 2);
  grid->SetEditorMode(true);
  ASSERT_TRUE(grid->EditorMode());
  SimulateTyping(grid, "42x");  // the mask takes digits only
  grid->SetEditorMode(false);
  EXPECT_EQ(grid->Cells(1, 2), "42");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "set 1,2=42");
  // A blank typed between words is kept, whatever character stands for the
  // places left empty; the empty places at the end are not. The letters of
  // the mask's own notation ("x" a place of any character) stay as typed.
  for (char blank : {' ', '_'}) {
    SetDefaultMaskBlank(blank);
    grid->SetCol(2);
    grid->SetEditorMode(true);
    ASSERT_TRUE(grid->EditorMode());
    SimulateTyping(grid, "Tax and box expenses");
    grid->SetEditorMode(false);
    EXPECT_EQ(grid->Cells(2, 2), "Tax and box expenses") << "blank '" << blank << "'";
  }
  SetDefaultMaskBlank('_');
  int col = 0, row = 0;
  const TRect r = grid->CellRect(2, 1);
  grid->MouseToCell(r.Left + 1, r.Top + 1, col, row);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 1);
}

// Columns of width 0 keep values with their rows unseen. Tab, Shift+Tab
// and the arrow keys pass them and the heading column, Tab past the row's
// last shown column to the next row, so nothing typed goes into a cell
// nobody sees. A cell's editor shows the start of its text: the first letter
// typed into a masked cell wider than the column stays in sight.
TEST_F(ControlsFixture, StringGridKeysPassHiddenColumnsAndTheEditorShowsTheFirstLetter) {
  auto* grid = new TStringGrid(form);
  grid->SetBounds(0, 0, 400, 120);
  grid->SetColCount(6);
  grid->SetRowCount(4);
  grid->SetOptions(grid->Options() | goEditing | goTabs | goAlwaysShowEditor);
  for (int c = 0; c < 6; ++c) grid->SetColWidths(c, c == 2 || c == 4 || c == 5 ? 0 : 60);
  grid->OnGetEditMask = [](TObject*, int, int, std::string& mask) { mask = std::string(30, 'c'); };
  form->Show();
  PumpEvents();
  grid->SetFocus();
  grid->SetCol(1);
  grid->SetRow(1);
  PumpEvents();
  struct Step {
    uint16_t key;
    TShiftState shift;
    int col, row;
  } steps[] = {
      {VK_TAB, {}, 3, 1},           {VK_TAB, {}, 1, 2},    {VK_TAB, {ssShift}, 3, 1}, {VK_LEFT, {}, 1, 1},
      {VK_LEFT, {}, 1, 1},          {VK_RIGHT, {}, 3, 1}, {VK_RIGHT, {}, 3, 1},
  };
  for (const Step& s : steps) {
    SimulateKey(grid, s.key, s.shift);
    PumpEvents();
    EXPECT_EQ(grid->Col(), s.col) << "key " << s.key;
    EXPECT_EQ(grid->Row(), s.row) << "key " << s.key;
  }
  grid->SetEditorMode(true);
  PumpEvents();
  auto* edit = internal::Widget(grid)->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  SimulateTyping(grid, "Meeting");
  edit->repaint();
  // The caret stands after the seventh letter, not at the box's left edge.
  EXPECT_GE(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), edit->fontMetrics().horizontalAdvance("Meetin"));
  grid->SetEditorMode(false);
  EXPECT_EQ(grid->Cells(3, 1), "Meeting");
}

// Initials typed into a cell and left with Tab, where the grid refuses the
// move (the initials are taken): the cursor stays in the initials cell, no
// editor opens on the name beside it, and what is typed next replaces the
// initials.
TEST_F(ControlsFixture, AMoveRefusedByTheGridKeepsTheEditorOnTheCellLeft) {
  auto* grid = new TStringGrid(form);
  grid->SetColCount(2);
  grid->SetRowCount(3);
  grid->SetFixedCols(0);
  grid->SetOptions(grid->Options() | goEditing);
  grid->SetCells(0, 1, "AB");
  grid->SetCells(1, 2, "Carl Dunn");
  grid->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
    can = (c == 0 && r == 2) || grid->Cells(0, 2) != "AB";
  };
  form->Show();
  PumpEvents();
  grid->SetRow(2);
  grid->SetCol(0);
  grid->SetEditorMode(true);
  ASSERT_TRUE(grid->EditorMode());
  SimulateTyping(grid, "AB");
  SimulateKey(grid, VK_TAB);
  PumpEvents();
  EXPECT_EQ(grid->Col(), 0);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_FALSE(grid->EditorMode()) << "no editor on the name cell the Tab aimed at";
  SimulateTyping(grid, "CD");
  grid->SetEditorMode(false);
  EXPECT_EQ(grid->Cells(0, 2), "CD");
  EXPECT_EQ(grid->Cells(1, 2), "Carl Dunn");
}

TEST_F(ControlsFixture, SpeedButtonsInAGroupStayDownOneAtATime) {
  auto* full = new TSpeedButton(form);
  auto* split = new TSpeedButton(form);
  for (TSpeedButton* b : {full, split}) b->SetGroupIndex(1);
  int clicks = 0;
  split->OnClick = [&](TObject*) { ++clicks; };
  full->SetDown(true);
  split->Click();
  EXPECT_TRUE(split->Down());
  EXPECT_FALSE(full->Down());
  split->Click();  // without AllowAllUp it stays down
  EXPECT_TRUE(split->Down());
  EXPECT_EQ(clicks, 2);

  auto* ok = new TBitBtn(form);
  ok->SetKind(bkOK);
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_TRUE(ok->Default());
  ok->Glyph()->SetSize(16, 16);
  ok->Glyph()->Canvas()->SetPixels(8, 8, clGreen);
}

TEST(ClipboardBitmap, APictureRoundTrips) {
  TBitmap bmp(8, 6);
  bmp.Canvas()->SetPixels(3, 2, clRed);
  SetClipboardBitmap(bmp);
  ASSERT_TRUE(ClipboardHasBitmap());
  TBitmap back;
  ASSERT_TRUE(ClipboardBitmap(back));
  EXPECT_EQ(back.Width(), 8);
  EXPECT_EQ(back.Canvas()->Pixels(3, 2), clRed);
}

TEST(Help, ContextNumbersOpenTheirPagesOrTheIndex) {
  test::TempDir dir;
  std::ofstream(dir / "CONTEXT.MAP") << "# context page\n200 quick.html\n227 print.html#setup\n999 missing.html\n";
  std::ofstream(dir / "index.html") << "<h1>Index</h1>";
  std::ofstream(dir / "quick.html") << "<h1>Quick help</h1>";
  std::ofstream(dir / "print.html") << "<h1 id=setup>Printing</h1>";
  SetHelpDirectory(dir.str());
  EXPECT_EQ(HelpPageFor(200), "quick.html");
  EXPECT_EQ(HelpPageFor(227), "print.html#setup");
  EXPECT_EQ(HelpPageFor(120), "index.html");  // not mapped
  EXPECT_EQ(HelpPageFor(999), "");            // mapped to a page that is not there
  EXPECT_TRUE(Application()->HelpContext(227));
  EXPECT_EQ(ShownHelpPage(), "print.html#setup");
  EXPECT_FALSE(ShowHelpTopic("../etc/passwd"));
  EXPECT_FALSE(ShowHelpContext(999));
  // Esc in the help window closes it.
  QWidget* help = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("QTextBrowser")) help = w;
  ASSERT_NE(help, nullptr);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(help, &esc);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ShownHelpPage(), "");
  EXPECT_TRUE(Application()->HelpContext(200));
  CloseHelp();
  EXPECT_EQ(ShownHelpPage(), "");
  // The program's own help folder has its index and map.
  SetHelpDirectory((test::SourceDir() / "resources" / "help").string());
  EXPECT_EQ(HelpPageFor(0), "index.html");
  SetHelpDirectory("");
}

TEST(TrayIcon, WithoutATrayThereIsNoIcon) {
  TTrayIcon tray(nullptr);
  if (TTrayIcon::Available()) GTEST_SKIP() << "this desktop has a tray";
  EXPECT_FALSE(tray.Show());
  EXPECT_FALSE(tray.Visible());
}

// One picture per family of windows: a dialog with group boxes, masked
// edits, check boxes, a combo box, a grid, an owner-drawn list and buttons.
TEST_F(ControlsFixture, AnEditorStyleFormRendersToPng) {
  form->SetCaption("Event");
  form->Font()->SetName("Arial");
  form->Font()->SetHeight(-13);
  auto* box = new TGroupBox(form);
  box->SetBounds(6, 6, 200, 49);
  box->SetCaption("Begin Date");
  auto* date = new TMaskEdit(box);
  date->SetBounds(8, 20, 180, 21);
  date->SetEditMask("!99/99/0000;1;_");
  date->SetText("03142026");
  auto* check = new TCheckBox(form);
  check->SetBounds(6, 64, 120, 17);
  check->SetCaption("Private");
  check->SetChecked(true);
  auto* combo = new TComboBox(form);
  combo->SetBounds(220, 20, 150, 21);
  combo->Items()->Add("Appointment");
  combo->SetText("Appointment");
  auto* grid = new TStringGrid(form);
  grid->SetBounds(220, 60, 200, 100);
  grid->SetCells(1, 1, "Mon");
  auto* list = new TListBox(form);
  list->SetBounds(6, 180, 300, 120);
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(18);
  for (const char* s : {"9:00a Dentist", "12:00p Lunch"}) list->Items()->Add(s);
  list->OnDrawItem = [list](TWinControl*, int index, const TRect& r, TOwnerDrawState) {
    TCanvas* c = list->Canvas();
    c->FillRect(r);
    c->Font()->SetColor(index == 0 ? clRed : clNavy);
    c->TextOut(r.Left + 4, r.Top + 2, list->Items()->Strings(index));
  };
  auto* ok = new TBitBtn(form);
  ok->SetBounds(500, 400, 75, 25);
  ok->SetKind(bkOK);
  auto* image = new TImage(form);
  image->SetBounds(440, 60, 150, 100);
  image->Canvas()->Brush()->SetColor(clAqua);
  image->Canvas()->FillRect(Rect(0, 0, 150, 100));
  image->Canvas()->Font()->SetName("Symbol");
  image->Canvas()->TextOut(10, 10, "\xD6");
  form->Show();
  PumpEvents();
  const std::filesystem::path png = test::TestImagePath("editor-form.png");
  ASSERT_TRUE(form->SaveFormImage(png.string()));
  TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(png.string()));
  EXPECT_EQ(shot.Width(), 632);
  EXPECT_EQ(shot.Canvas()->Pixels(580, 150), clAqua);  // the image's own picture
  EXPECT_EQ(date->Text(), "03/14/2026");
}

}  // namespace
}  // namespace calvenor::platform
