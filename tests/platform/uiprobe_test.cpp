/*
 * Checks a text snapshot of the shown forms against the live controls. The fixture builds and
 * shows one form; a test then calls UiSnapshot(), has ParseUiSnapshot turn the text into windows,
 * controls and cells, and compares these with what the controls report. Events are pumped after a
 * change of focus or visibility and before the snapshot, so that the change has taken effect. The
 * last test needs no form: it feeds the reader broken text.
 */
#include "platform/uiprobe.h"

#include <gtest/gtest.h>

#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/listbox.h"
#include "platform/stdcontrols.h"
#include "tests/support/uisnapshot.h"

namespace calvenor::platform {
namespace {

using test::ParseUiSnapshot;
using test::TUiSnapshot;

// A form as the desktop tests meet one: named controls, one of them hidden,
// a grid and a list, text with tabs, line ends and accented letters.
class UiProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    form = CreateForm<TForm>(nullptr);
    form->SetName("EditForm");
    // The hex escape ends at the t because t is no hex digit; a letter from a to f in its place
    // would be read as part of the number.
    form->SetCaption("Event \xe9t\xe9");  // Windows-1252 e-acute
    form->SetBounds(40, 50, 400, 300);
    description = new TEdit(form);
    description->SetName("Description");
    description->SetBounds(10, 20, 200, 24);
    hidden = new TEdit(form);
    hidden->SetName("Hidden");
    hidden->SetVisible(false);
    panel = new TPanel(form);
    panel->SetBounds(10, 60, 300, 200);
    ok = new TButton(panel);
    ok->SetParent(panel);
    ok->SetCaption("&Save");
    ok->SetBounds(5, 5, 80, 25);
    grid = new TStringGrid(panel);
    grid->SetParent(panel);
    grid->SetName("Grid1");
    grid->SetBounds(5, 40, 250, 100);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    // Tab and line end also separate the fields and lines of the snapshot, so this text comes back
    // whole only if the writer escapes them, and the backslash too.
    grid->SetCells(1, 2, "a\tb\nc\\d");
    list = new TListBox(form);
    list->SetName("List");
    list->SetBounds(220, 10, 150, 40);
    list->Items()->Add("first");
    list->Items()->Add("second");
    form->Show();
    PumpEvents();
  }
  // Freeing the form is enough: the controls have the form, or its panel, as owner.
  void TearDown() override { form->Free(); }

  TForm* form = nullptr;
  TEdit* description = nullptr;
  TEdit* hidden = nullptr;
  TPanel* panel = nullptr;
  TButton* ok = nullptr;
  TStringGrid* grid = nullptr;
  TListBox* list = nullptr;
};

TEST_F(UiProbe, TheSnapshotNamesEachControlWithItsPlaceOnTheScreenAndReadsBack) {
  description->SetFocus();
  PumpEvents();
  const TUiSnapshot s = ParseUiSnapshot(UiSnapshot());
  const test::TUiWindow* w = s.FindWindow("EditForm");
  ASSERT_NE(w, nullptr) << s.Describe();
  EXPECT_EQ(w->Caption, "Event \xc3\xa9t\xc3\xa9");  // UTF-8
  // A window is found by name or by caption, and both ways must lead to the same entry.
  EXPECT_EQ(s.FindWindow("Event \xc3\xa9t\xc3\xa9"), w);
  EXPECT_EQ(w->Class, "TForm");

  const test::TUiControl* d = s.FindControl(*w, "Description");
  ASSERT_NE(d, nullptr) << s.DescribeWindow(*w);
  const TPoint at = description->ClientToScreen({0, 0});
  EXPECT_EQ(d->Rect.X, at.X);
  EXPECT_EQ(d->Rect.Y, at.Y);
  EXPECT_EQ(d->Rect.W, 200);
  EXPECT_EQ(d->Class, "TEdit");
  EXPECT_TRUE(d->Visible && d->Enabled && d->Focused);
  EXPECT_EQ(s.Focused(), d);
  EXPECT_EQ(s.FocusName, "Description");

  const test::TUiControl* h = s.FindControl(*w, "Hidden");
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(h->Visible);

  // A button without a name is found by its caption, the & left out; it
  // sits in the panel.
  const test::TUiControl* b = s.FindControl(*w, "Save");
  ASSERT_NE(b, nullptr);
  const test::TUiControl* p = s.ControlById(b->Parent);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Class, "TPanel");
  // The snapshot gives screen coordinates for parent and child alike, so their difference is the 5
  // from the button's SetBounds.
  EXPECT_EQ(b->Rect.X, p->Rect.X + 5);
}

TEST_F(UiProbe, GridCellsAndListLinesAreListedWithTheirTextAndPlace) {
  const TUiSnapshot s = ParseUiSnapshot(UiSnapshot());
  const test::TUiWindow* w = s.FindWindow("EditForm");
  ASSERT_NE(w, nullptr);
  const test::TUiControl* g = s.FindControl(*w, "Grid1");
  ASSERT_NE(g, nullptr);
  const test::TUiCell* cell = s.FindCell(*g, 1, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Text, "a\tb\nc\\d");
  // CellRect counts from the grid's own corner, so its corner goes through ClientToScreen before
  // the comparison.
  const TRect r = grid->CellRect(1, 2);
  const TPoint at = grid->ClientToScreen({r.Left, r.Top});
  EXPECT_EQ(cell->Rect.X, at.X);
  EXPECT_EQ(cell->Rect.Y, at.Y);
  EXPECT_EQ(cell->Rect.W, r.Width());

  const test::TUiControl* l = s.FindControl(*w, "List");
  ASSERT_NE(l, nullptr);
  // A list is read as a grid of one column: column 0, with the line's index as the row.
  const test::TUiCell* second = s.FindCell(*l, 0, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text, "second");
  EXPECT_GT(second->Rect.Y, s.FindCell(*l, 0, 0)->Rect.Y);
}

TEST_F(UiProbe, AHiddenFormIsLeftOut) {
  form->Hide();
  PumpEvents();
  const TUiSnapshot s = ParseUiSnapshot(UiSnapshot());
  EXPECT_EQ(s.FindWindow("EditForm"), nullptr);
}

TEST(UiSnapshotReader, MalformedLinesAreRefused) {
  const char* bad[] = {
      "",                                            // no head line
      "snapshot\tseq=1\nwidget\tid=1\n",             // unknown kind
      "snapshot\tseq=1\nwindow\tid\n",               // a field without '='
      "snapshot\tseq=1\nwindow\tid=x\n",             // no number
  };
  for (const char* text : bad) EXPECT_THROW(ParseUiSnapshot(text), std::runtime_error) << text;
}

}  // namespace
}  // namespace calvenor::platform
