/*
 * Tests the category table and its editor: loading, row checks, saving, row and column commands,
 * colours, printing and locking. A test usually writes CATGRY.DAF in a temporary directory, opens
 * the form through RunEditor with a function that plays the user, and compares the grid, the
 * shared flags and the file afterwards. Message boxes are announced beforehand with their text and
 * the button that answers them. Other tests call the check and save functions directly, or run
 * helper programs as further stations on the same directory.
 */
#include "cards/catedit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/printer.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

// The type, unit and colour are single characters, and 0 stands for an unset one. Amount and rate
// are converted to Real48, the form in which the record holds them.
TCategoryRecord Category(const std::string& code, const std::string& desc, char kind, double amount = 0,
                         double rate = 0, char unit = 0, char colour = 0) {
  TCategoryRecord c;
  c.Code = code;
  c.Description = desc;
  c.TypeLetter = kind;
  c.Amount = Real48::FromDouble(amount);
  c.Rate = Real48::FromDouble(rate);
  c.RateUnit = unit;
  c.ColorLetter = colour;
  return c;
}

// Writes just the records given, so a test can start from a file shorter than the 200 records that
// a save produces.
void WriteCategories(const fs::path& path, const std::vector<TCategoryRecord>& records) {
  std::string bytes;
  for (const TCategoryRecord& c : records) {
    const auto rec = EncodeRecord(c);
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
  }
  test::WriteFile(path, bytes);
}

std::vector<TCategoryRecord> ReadCategories(const fs::path& path) {
  std::vector<TCategoryRecord> records;
  // A failed read marks the test as failed but does not stop it, so callers still compare whatever
  // was read.
  EXPECT_TRUE(ReadCategoryTable(path.string(), records).ok());
  return records;
}

using test::RunCommand;

// A ShowDialog box: its text must contain `text`; answered with `button`.
void Box(test::TestUi& ui, int button, const std::string& text) { ui.Message(button, text); }

class CategoriesEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    Paths = TPathTable{};
    // The data directory has to be set before SetDataDirPaths, which derives the other paths from
    // it.
    Paths.DataDir = dir_.str();
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    // The column commands look for this symbol to find a price inside a description.
    State.CurrencySymbol = '$';
    Switches = TSwitchFlags{};
    PersonalConfig = TPersonalConfig{};
    MainConfig = TMainConfig{};
    // Both flags start false, so a true value later can only come from a save made by the test.
    State.CategoryListStale = State.HuntCategoryListStale = false;
  }
  // The colour test installs a callback that refers to its own local variables; it must not stay
  // behind once they are gone.
  void TearDown() override { FormEntries.EventColors = nullptr; }
  fs::path File() const { return dir_ / "CATGRY.DAF"; }

  // The work function and the expected boxes are registered before the form is shown, because
  // ShowModal does not return until the form is closed. The work function therefore has to end
  // with a modal result, by OK, by Escape or by setting one. The handler is found by the form's
  // class name, which is what makes the cast to TCategories valid.
  void RunEditor(std::function<void(TCategories&)> work, std::function<void(test::TestUi&)> boxes = {}) {
    test::TestUi ui;
    ui.Form("TCategories", [work](TForm& f) { work(static_cast<TCategories&>(f)); });
    if (boxes) boxes(ui);
    auto* form = platform::CreateForm<TCategories>(nullptr);
    form->ShowModal();
    form->Free();
  }

  // Opens the cell editor of (col, row), as a click into it does.
  static void Pick(TCategories& f, int col, int row) {
    std::string unused;
    // The text handed back is of no interest. The call is made because the row and column commands
    // act on the cell whose editor was opened last.
    f.catgridGetEditText(f.catgrid, col, row, unused);
  }

  test::TempDir dir_;
};

TEST_F(CategoriesEditorTest, AShortFileLoadsIntoTheFirstRowsAndSavesAsTwoHundredRecordsFieldByField) {
  TCategoryRecord paint = Category("PAINT", "Paint ($20) each", 'E', 10, 25.5, 'H', 'L');
  paint.Posting1 = "+BANK";
  paint.Posting2 = "-SALES";
  // The second record stores a rate of -1, the file's way of keeping a zero that was typed in; the
  // third is an empty record.
  WriteCategories(File(), {paint, Category("ZERO", "Zero rate", 'S', 0, -1, 'I'), Category("", "", 0)});
  RunEditor([](TCategories& f) {
    const std::vector<std::string> row1 = {"PAINT", "Paint ($20) each", "E", "+BANK", "-SALES", "10.00", "25.50",
                                           "H", "L"};
    // Grid row 0 is the heading, so record i of the file stands in row i + 1.
    for (int c = 0; c < kCategoryCols; ++c) EXPECT_EQ(f.catgrid->Cells(c, 1), row1[size_t(c)]) << c;
    EXPECT_EQ(f.catgrid->Cells(6, 2), "0.00");  // a rate of zero
    EXPECT_EQ(f.catgrid->Cells(5, 2), "");
    // 202 rows are the heading, 200 categories and the scratch row 201.
    EXPECT_EQ(f.catgrid->RowCount(), 202);
    // The cells of this row are typed in lower case, the code with spaces around it. The save has
    // to trim and raise them: " travel " becomes TRAVEL, p becomes P and l becomes L.
    f.catgrid->SetCells(0, 3, " travel ");
    f.catgrid->SetCells(1, 3, "Travel costs");
    f.catgrid->SetCells(2, 3, "p");
    f.catgrid->SetCells(6, 3, "0");
    f.catgrid->SetCells(7, 3, "l");
    f.OKbtn->Click();
  });
  const auto saved = ReadCategories(File());
  ASSERT_EQ(saved.size(), 200u);
  // The file held three records before; a save fills it up to the full table of 200 x 91 = 18200
  // bytes.
  EXPECT_EQ(fs::file_size(File()), 200u * 91u);
  EXPECT_EQ(saved[0].Code.str(), "PAINT");
  EXPECT_EQ(saved[0].Description.str(), "Paint ($20) each");
  EXPECT_EQ(saved[0].TypeLetter, 'E');
  EXPECT_EQ(saved[0].Posting1.str(), "+BANK");
  EXPECT_EQ(saved[0].Posting2.str(), "-SALES");
  EXPECT_DOUBLE_EQ(saved[0].Amount.value(), 10);
  EXPECT_DOUBLE_EQ(saved[0].Rate.value(), 25.5);
  EXPECT_EQ(saved[0].RateUnit, 'H');
  EXPECT_EQ(saved[0].ColorLetter, 'L');
  // The zero rate survives the round trip: -1 in the file, "0.00" in the grid, -1 again. The "0"
  // typed into row 3 is stored the same way.
  EXPECT_EQ(saved[1].Rate.value(), -1);
  EXPECT_EQ(saved[2].Code.str(), "TRAVEL");
  EXPECT_EQ(saved[2].TypeLetter, 'P');
  EXPECT_EQ(saved[2].Rate.value(), -1);
  EXPECT_EQ(saved[2].RateUnit, 'L');
  for (size_t i = 3; i < 200; ++i) EXPECT_TRUE(saved[i].Code.str().empty() && saved[i].Description.str().empty());
  // A save marks the category lists held elsewhere as out of date, both the normal one and the
  // hunt one.
  EXPECT_TRUE(State.CategoryListStale);
  EXPECT_TRUE(State.HuntCategoryListStale);
}

TEST_F(CategoriesEditorTest, RowChecksRefuseTheSaveWithTheirMessageAndWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> cells;  // row 2, columns 0..7
    std::string message;
    int col;
  };
  // Each case names the column that must end up selected: the cell at fault, or the empty one when
  // a code or description lacks its partner. The postings are checked even in a row that is
  // otherwise empty.
  const Case cases[] = {
      {"code without description", {"X", "", "E"}, GetText(995), 1},
      {"description without code", {"", "Something"}, GetText(995), 0},
      {"unknown kind", {"X", "Thing", "Q"}, GetText(993) + GetText(994), 2},
      {"no kind", {"X", "Thing", ""}, GetText(993) + GetText(994), 2},
      {"posting without sign", {"X", "Thing", "E", "BANK"}, GetText(991) + GetText(992), 3},
      {"second posting without sign", {"X", "Thing", "E", "+BANK", "SALES"}, GetText(991) + GetText(992), 4},
      {"empty row: posting still checked", {"", "", "", "CASH"}, GetText(991) + GetText(992), 3},
      {"rate with a wrong unit", {"X", "Thing", "E", "", "", "", "12", "Q"}, GetText(1015) + GetText(1016), 7},
      {"rate without unit", {"X", "Thing", "E", "", "", "", "12", ""}, GetText(1015) + GetText(1016), 7},
      {"unit I with a payment kind, rate 0", {"X", "Thing", "P", "", "", "", "", "I"}, GetText(1714), 7},
  };
  WriteCategories(File(), {Category("KEEP", "Kept", 'E', 5)});
  const std::string bytes = test::ReadFile(File());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunEditor(
        [&](TCategories& f) {
          // The file has one category, so row 2 starts empty and the cells a case does not list
          // stay empty.
          for (size_t col = 0; col < c.cells.size(); ++col) f.catgrid->SetCells(int(col), 2, c.cells[col]);
          f.catgrid->SetCells(5, 1, "99");  // a change elsewhere that must not be written
          f.OKbtn->Click();
          // mrNone keeps the form open after a refusal, with the cursor on the cell to be
          // corrected.
          EXPECT_EQ(f.ModalResult(), platform::mrNone);
          EXPECT_EQ(f.catgrid->Row(), 2);
          EXPECT_EQ(f.catgrid->Col(), c.col);
          EXPECT_FALSE(f.CancelBtn->Enabled());
          f.SetModalResult(platform::mrCancel);
        },
        [&](test::TestUi& ui) { Box(ui, 3, c.message); });
    // The file is compared byte by byte, so the valid change in row 1 must not have been written
    // either: one bad row stops the whole save.
    EXPECT_EQ(test::ReadFile(File()), bytes);
    EXPECT_FALSE(State.CategoryListStale);
  }

  // Accepted: a rate of 0 with any unit, an empty row's stray unit, the
  // unit I with an expense or schedule kind; rates "00" and "0.000" are 0.
  TCellTable cells(kCategoryCols, kCategoryGridRows);
  const std::vector<std::vector<std::string>> rows = {
      {"A", "Any unit", "E", "", "", "", "", "Q"},
      {"B", "Items", "S", "", "", "", "3", "i"},
      {"C", "Zeros", "E", "", "", "", "00", "X"},
      {"D", "Zeros", "E", "", "", "", "0.000", ""},
  };
  // Rows are filled from 1 because row 0 is the heading; record r then comes from row r + 1.
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t col = 0; col < rows[r].size(); ++col) cells.SetCell(int(col), int(r) + 1, rows[r][col]);
  std::vector<TCategoryRecord> records;
  // A false result means that no row was at fault; the records are then filled for the whole
  // table.
  EXPECT_FALSE(CheckCategoryCells(cells, records));
  ASSERT_EQ(records.size(), 200u);
  EXPECT_EQ(records[1].RateUnit, 'I');
  // The unit X is accepted here because "00" counts as a rate of zero, and a unit is only checked
  // against the allowed letters when there is a rate.
  EXPECT_EQ(records[2].Rate.value(), 0.0);
  EXPECT_EQ(records[3].Rate.value(), 0.0);
}

TEST_F(CategoriesEditorTest, AFileThatCannotBeReadIsNeverSavedOverAndAViewOnlyUserSavesNothing) {
  // A directory under the table's name makes the load fail although the name exists, unlike a
  // missing file.
  fs::create_directory(File());  // there, but no file to read
  RunEditor(
      [](TCategories& f) {
        // The row is complete and valid, so the refusal can only come from the failed load and not
        // from a row check.
        f.catgrid->SetCells(0, 1, "NEW");
        f.catgrid->SetCells(1, 1, "New");
        f.catgrid->SetCells(2, 1, "E");
        f.OKbtn->Click();
        EXPECT_EQ(f.ModalResult(), platform::mrNone);
        f.SetModalResult(platform::mrCancel);
      },
      [](test::TestUi& ui) { Box(ui, 3, "CATGRY.DAF" + GetText(2077)); });
  EXPECT_TRUE(fs::is_directory(File()));
  // The directory is still empty and can be removed, which frees the name for a real file.
  fs::remove(File());

  WriteCategories(File(), {Category("KEEP", "Kept", 'E')});
  Switches.ReadOnlyUser = true;
  std::vector<TCategoryRecord> records(200);
  // The save function refuses on its own, whatever the form does. The file keeps its one record
  // instead of growing to 200.
  EXPECT_EQ(SaveCategoryTable(File().string(), records, false, Switches.ReadOnlyUser), TableSave::kReadOnly);
  EXPECT_EQ(ReadCategories(File()).size(), 1u);
  RunEditor([](TCategories& f) {
    EXPECT_FALSE(f.OKbtn->Visible());
    f.SetModalResult(platform::mrCancel);
  });
}

// A lock file that cannot be written (the disk is full) is told by its
// cause, and so is the table's own file; the table stays as it was and the
// save is not called another station's. Once there is room the same save is
// made.
TEST_F(CategoriesEditorTest, AFileThatCannotBeWrittenIsToldByItsCauseNotAsAnotherStationsSave) {
  WriteCategories(File(), {Category("KEEP", "Kept", 'E')});
  const std::string before = test::ReadFile(File());
  std::vector<TCategoryRecord> records(200);
  records[0] = Category("NEW", "New", 'E');
  test::ShownTexts shown;
  // The hook gives an error number for the operations to fail and 0 for those to let through. Here
  // everything on the lock file fails, so the save never reaches the table.
  platform::SetFileFaultHook(
      [](platform::FileOp, std::string_view path) { return path.ends_with("CATGRY.LOK") ? ENOSPC : 0; });
  const TableSave failed = SaveCategoryTable(File().string(), records, false, Switches.ReadOnlyUser);
  // The hook applies to the whole process and is removed at once, so that the comparison below
  // reads the file undisturbed.
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(failed, TableSave::kWriteFailed);
  EXPECT_EQ(test::ReadFile(File()), before);
  ASSERT_FALSE(shown.Texts().empty());
  EXPECT_NE(shown.Texts()[0].find(GetText(3081)), std::string::npos) << shown.Texts()[0];
  EXPECT_NE(shown.Texts()[0].find("CATGRY.LOK"), std::string::npos) << shown.Texts()[0];

  // The table's own file that cannot be written names its cause too.
  const size_t told = shown.Texts().size();
  platform::SetFileFaultHook([](platform::FileOp op, std::string_view path) {
    // This time only writes fail, and only for names containing CATGRY.DAF. The lock can be taken,
    // and the failure comes while the table itself is written.
    return op == platform::FileOp::kWrite && path.find("CATGRY.DAF") != std::string_view::npos ? ENOSPC : 0;
  });
  EXPECT_EQ(SaveCategoryTable(File().string(), records, false, Switches.ReadOnlyUser), TableSave::kWriteFailed);
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(test::ReadFile(File()), before);
  ASSERT_GT(shown.Texts().size(), told);
  EXPECT_NE(shown.Texts()[told].find(GetText(3081)), std::string::npos) << shown.Texts()[told];
  EXPECT_NE(shown.Texts()[told].find("CATGRY.DAF"), std::string::npos) << shown.Texts()[told];

  // The same records are saved once the hook is gone, which also shows that the failed attempts
  // left no lock behind.
  EXPECT_EQ(SaveCategoryTable(File().string(), records, false, Switches.ReadOnlyUser), TableSave::kSaved);
  EXPECT_EQ(ReadCategories(File())[0].Code.str(), "NEW");
}

TEST_F(CategoriesEditorTest, RowCommandsMoveWholeRowsColourIncludedAndNeverDropRowTwoHundred) {
  WriteCategories(File(), {Category("A", "First", 'E', 1, 0, 0, 'C'), Category("B", "Second", 'P'),
                           Category("C", "Third", 'S')});
  RunEditor([](TCategories& f) {
    Pick(f, 0, 1);
    // Deleting moves the row into scratch row 201 and closes the gap: B is now in row 1 and C in
    // row 2.
    f.CatMenuDeleteLine->Click();
    EXPECT_EQ(f.catgrid->Cells(0, 1), "B");
    EXPECT_EQ(f.catgrid->Cells(8, 201), "C");
    Pick(f, 0, 3);
    f.CatMenuUndeleteRow->Click();  // the category moves below C, colour included
    EXPECT_EQ(f.catgrid->Cells(0, 3), "A");
    EXPECT_EQ(f.catgrid->Cells(8, 3), "C");
    EXPECT_EQ(f.catgrid->Cells(0, 201), "A");  // the scratch row keeps it
    Pick(f, 0, 1);
    f.CatMenuCopyRow->Click();
    // The copy put B into the scratch row, so Undelete inserts a second B at row 1 and pushes the
    // rest down: B, B, C, A.
    f.CatMenuUndeleteRow->Click();  // B twice
    EXPECT_EQ(f.catgrid->Cells(0, 1), "B");
    EXPECT_EQ(f.catgrid->Cells(0, 2), "B");
    f.catgrid->SetCells(0, 2, "B2");
    // Row 200 in use: Insert and Undelete refuse and say so.
    f.catgrid->SetCells(0, 200, "LAST");
    f.catgrid->SetCells(1, 200, "Last one");
    f.catgrid->SetCells(2, 200, "E");
    // Inserting shifts the rows below by one and would push row 200 out of the table, so both
    // commands refuse while it is in use.
    f.CatMenuInsertLine->Click();
    f.CatMenuUndeleteRow->Click();
    EXPECT_EQ(f.catgrid->Cells(0, 200), "LAST");
    EXPECT_EQ(f.catgrid->Cells(0, 1), "B");
    // The scratch row takes no row command.
    Pick(f, 0, 201);
    // Neither command does anything on row 201. Insert shows no message either, although row 200
    // is still in use; only the two boxes from before are expected.
    f.CatMenuDeleteLine->Click();
    f.CatMenuInsertLine->Click();
    EXPECT_EQ(f.catgrid->Cells(0, 200), "LAST");
    f.OKbtn->Click();
  }, [](test::TestUi& ui) {
    Box(ui, 3, GetText(2078));
    Box(ui, 3, GetText(2078));
  });
  const auto saved = ReadCategories(File());
  ASSERT_EQ(saved.size(), 200u);
  // The scratch row still holds B but is not saved. The file has the four moved rows in front and
  // LAST as its 200th record.
  const char* codes[] = {"B", "B2", "C", "A"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(saved[i].Code.str(), codes[i]) << i;
  EXPECT_EQ(saved[3].ColorLetter, 'C');
  EXPECT_EQ(saved[199].Code.str(), "LAST");
}

TEST_F(CategoriesEditorTest, MultiplyAndAddChangeTheNumbersOfTheColumnAndThePriceInTheDescription) {
  struct Case {
    const char* name;
    int col;
    const char* factor;
    bool multiply;
    std::string amount, desc, rate;
  };
  // The number in the chosen column and the price in the description change together: 10 x 1.1 =
  // 11.00 and $20 x 1.1 = $22.00. With the rate column chosen, 4 becomes 8.00 and the price
  // $40.00, while the amount stays 10.00.
  const Case cases[] = {
      {"multiply amounts by 1.1", 5, "1.1", true, "11.00", "Paint ($22.00) each", "4.00"},
      {"add 2.5 to amounts", 5, "2.5", false, "12.50", "Paint ($22.50) each", "4.00"},
      {"multiply rates by 2", 6, "2", true, "10.00", "Paint ($40.00) each", "8.00"},
      {"not a number: nothing changes", 5, "x1", true, "10.00", "Paint ($20) each", "4.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCategories(File(), {Category("PAINT", "Paint ($20) each", 'E', 10, 4, 'H'),
                             Category("FREE", "No amount (free)", 'E'), Category("TEXT", "Price ($) unknown", 'E', 3)});
    RunEditor(
        [&](TCategories& f) {
          f.catgrid->SetCells(c.col, 2, "n/a");  // not a number: left alone
          // The picked cell decides the column the factor applies to; the change is not limited to
          // its row.
          Pick(f, c.col, 1);
          (c.multiply ? f.catMenuColMult : f.catMenuColAdd)->Click();
          EXPECT_TRUE(f.GroupBox1->Visible());
          f.MaskEdit1->SetText(c.factor);
          // The handler takes the key by reference, so it needs a variable.
          uint16_t enter = platform::VK_RETURN;
          f.MaskEdit1KeyDown(f.MaskEdit1, enter, {});
          // The input panel closes and its text is cleared even when the factor was not a number.
          EXPECT_FALSE(f.GroupBox1->Visible());
          EXPECT_EQ(f.MaskEdit1->GetText(), "");
          EXPECT_EQ(f.catgrid->Cells(5, 1), c.amount);
          EXPECT_EQ(f.catgrid->Cells(1, 1), c.desc);
          EXPECT_EQ(f.catgrid->Cells(6, 1), c.rate);
          EXPECT_EQ(f.catgrid->Cells(c.col, 2), "n/a");
          EXPECT_EQ(f.catgrid->Cells(1, 2), "No amount (free)");
          // This row has an amount, but no digits follow the currency sign, so its description
          // must stay as it is.
          EXPECT_EQ(f.catgrid->Cells(1, 3), "Price ($) unknown");
          f.SetModalResult(platform::mrCancel);
        },
        [&](test::TestUi& ui) {
          // Only the factor that is not a number brings up a message, and the message repeats what
          // was typed.
          if (std::string(c.factor) == "x1") Box(ui, 3, "x1");
        });
  }
  // The scratch row takes part; the typed factor applies unchanged to each row.
  TCellTable cells(kCategoryCols, kCategoryGridRows);
  for (int r : {1, 100, 201}) cells.SetCell(5, r, "10");
  // Each row must give 10 x 3 = 30.00. A factor altered on the way through the rows would show in
  // row 100 or 201.
  ApplyColumnFactor(cells, 5, 3, true, '$');
  for (int r : {1, 100, 201}) EXPECT_EQ(cells.Cell(5, r), "30.00");
}

TEST_F(CategoriesEditorTest, ColourPickSetsTheRowsLetterAndAnUnsetPickerSaysItIsNotAvailable) {
  WriteCategories(File(), {Category("A", "First", 'E', 0, 0, 0, 'C')});
  RunEditor([](TCategories& f) {
    Pick(f, 0, 1);
    // No picker is installed yet: the button only shows a message, and neither the colour nor the
    // changed flag may move.
    f.colorBtn->Click();  // not available yet
    EXPECT_EQ(f.catgrid->Cells(8, 1), "C");
    EXPECT_FALSE(f.Changed());
    int shown = 0;
    // The picker answers with no value when the user gives up, which leaves the row alone, and
    // with a letter when a colour is chosen. The first call gives up and the second picks L.
    FormEntries.EventColors = [&]() -> std::optional<char> {
      ++shown;
      if (shown == 1) return std::nullopt;
      return shown == 2 ? 'L' : char(0);
    };
    f.colorBtn->Click();  // given up
    EXPECT_EQ(f.catgrid->Cells(8, 1), "C");
    f.colorBtn->Click();  // red
    EXPECT_EQ(f.catgrid->Cells(8, 1), "L");
    EXPECT_TRUE(f.Changed());
    f.OKbtn->Click();
  }, [](test::TestUi& ui) { ui.Message(0, GetText(2032)); });
  EXPECT_EQ(ReadCategories(File())[0].ColorLetter, 'L');
}

TEST_F(CategoriesEditorTest, EscapeClosesAtOnceWithoutChangesAndAsksAfterOne) {
  WriteCategories(File(), {Category("A", "First", 'E')});
  const std::string bytes = test::ReadFile(File());
  RunEditor([](TCategories& f) {
    uint16_t key = platform::VK_ESCAPE;
    // Nothing has been changed, so Escape cancels without a question; a box here would be
    // unexpected, as none is announced.
    f.catgridKeyDown(f.catgrid, key, {});
    EXPECT_EQ(f.ModalResult(), platform::mrCancel);
  });
  RunEditor(
      [](TCategories& f) {
        uint16_t key = 'X';
        f.catgridKeyDown(f.catgrid, key, {platform::ssAlt});  // Alt alone changes nothing
        EXPECT_FALSE(f.Changed());
        // The plain key marks the table as changed, which is what makes Escape ask.
        f.catgridKeyDown(f.catgrid, key, {});
        f.catgrid->SetCells(1, 1, "Changed");
        key = platform::VK_ESCAPE;
        // Button 2 answers the question with No and the form stays open. The second Escape is
        // answered with button 1 and closes it, still without writing to the file.
        f.catgridKeyDown(f.catgrid, key, {});  // No
        EXPECT_EQ(f.ModalResult(), platform::mrNone);
        f.catgridKeyDown(f.catgrid, key, {});  // Yes
      },
      [](test::TestUi& ui) {
        Box(ui, 2, GetText(782));
        Box(ui, 1, GetText(782));
      });
  EXPECT_EQ(test::ReadFile(File()), bytes);
}

// A character typed into a cell changes the table, punctuation as a letter
// does (Esc then asks before the typing is given up); a function key or a
// Windows key types nothing and changes nothing.
TEST_F(CategoriesEditorTest, ACharacterKeyChangesTheTableAndAFunctionKeyDoesNot) {
  WriteCategories(File(), {Category("A", "First", 'E')});
  struct Case {
    const char* name;
    uint16_t key;
    bool changes;
  };
  for (const Case& c : {Case{"a letter", 'X', true}, Case{"a comma", platform::VK_OEM_COMMA, true},
                        Case{"a minus", platform::VK_OEM_MINUS, true}, Case{"a full stop", platform::VK_OEM_PERIOD, true},
                        Case{"F2", platform::VK_F2, false}, Case{"the Windows key", platform::VK_LWIN, false}}) {
    SCOPED_TRACE(c.name);
    // Each key gets a freshly opened editor, because the changed flag set by one key would hide
    // that the next one does nothing.
    RunEditor([&](TCategories& f) {
      uint16_t key = c.key;
      f.catgridKeyDown(f.catgrid, key, {});
      EXPECT_EQ(f.Changed(), c.changes);
      f.SetModalResult(platform::mrCancel);
    });
  }
}

TEST_F(CategoriesEditorTest, PrintedTableReadsBackFromThePdf) {
  std::vector<TCategoryRecord> records;
  // Makes C0 to C69, 70 categories, so that the list cannot fit on one page. An empty record
  // follows them, which must not add a line.
  for (int i = 0; i < 70; ++i) records.push_back(Category("C" + std::to_string(i), "Category " + std::to_string(i), 'E', i));
  records[0] = Category("PAINT", "Paint ($20) each", 'E', 10, 25.5, 'H');
  records[0].Posting1 = "+BANK";
  records.push_back(Category("", "", 0));
  WriteCategories(File(), records);
  // The line is built from grid cells, so the records are first put through the same fill function
  // that formats amounts and rates. Every column is padded to its width, the empty second posting
  // included.
  EXPECT_EQ(CategoryPrintLine([&] {
              TCellTable cells(kCategoryCols, kCategoryGridRows);
              FillCategoryCells(records, cells);
              return cells;
            }(), 1),
            "PAINT         Paint ($20) each                          E     +BANK                              "
            "10.00      25.50   H   ");
  const std::string pdf = (dir_ / "CATEGORIES.PDF").string();
  // The output file has to be set before the print command runs; the print dialog is then answered
  // with yes.
  platform::Printer()->SetOutputFile(pdf);
  RunEditor([](TCategories& f) {
    f.CatMenuFilePrint->Click();
    f.SetModalResult(platform::mrCancel);
  }, [](test::TestUi& ui) { ui.Print(true); });
  // The -layout option keeps the words of a printed line together, so a description can be
  // searched for as one string. If the tool is missing, the text is empty and the next check stops
  // the test.
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("Paint ($20) each"), std::string::npos) << text;
  EXPECT_NE(text.find("+BANK"), std::string::npos);
  EXPECT_NE(text.find("25.50"), std::string::npos);
  EXPECT_NE(text.find("Category 69"), std::string::npos);
  // 70 lines: 64 on the first page, the rest on a second with the heading again.
  const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>&1");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // Skips the six characters of "Pages:"; atoi passes over the spaces that follow. Printing all
  // 200 rows at 64 to a page would give four pages instead of two.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
  size_t headings = 0;
  // Counts the heading text once for each page; the search goes on one character after the last
  // hit so that it moves forward.
  for (size_t at = text.find(GetText(1766)); at != std::string::npos; at = text.find(GetText(1766), at + 1))
    ++headings;
  EXPECT_EQ(headings, 2u);
}

TEST_F(CategoriesEditorTest, Picture) {
  WriteCategories(File(), {Category("PAINT", "Paint ($20) each", 'E', 10, 25.5, 'H', 'L'),
                           Category("TRAVEL", "Travel costs", 'P', 0, -1, 'L'),
                           Category("HOURS", "Office hours", 'T', 0, 45, 'H', 'K'),
                           Category("MEET", "Meetings", 'S')});
  const std::string png = test::TestImagePath("categories-editor.png").string();
  const std::string bulk = test::TestImagePath("categories-editor-multiply.png").string();
  RunEditor([&](TCategories& f) {
    EXPECT_TRUE(f.SaveFormImage(png));
    // An amount cell is picked first because the multiply panel works on the picked column; the
    // second picture shows that panel open.
    Pick(f, 5, 1);
    f.catMenuColMult->Click();
    EXPECT_TRUE(f.SaveFormImage(bulk));
    f.SetModalResult(platform::mrCancel);
  });
  EXPECT_TRUE(fs::exists(png));
}

// Another copy holds the table's lock: the save waits for it, and when the
// user gives up nothing is written and the message says so.
TEST_F(CategoriesEditorTest, TheSaveTakesTheTablesLockAndWritesNothingWithoutIt) {
  WriteCategories(File(), {Category("KEEP", "Kept", 'E')});
  const std::string bytes = test::ReadFile(File());
  test::WriteFile(dir_ / "CFGMAIN.DAF", "");  // the shared directory is reachable
  // Makes this copy one station among several, with its own initials, so that it has to respect a
  // lock held by XYZ.
  State.OnNetwork = true;
  State.CurrentUserInitials = "ABC";
  test::GiveUpWaitUi giveUp;
  // Replaces the waiting dialog by one that gives up. Only the pointer is handed over, so it is
  // taken back before giveUp goes out of scope.
  SetLockWaitUi(&giveUp);
  {
    test::ChildProcess holder(test::HelperProgram("tools", "calvenor_lock_driver"),
                              test::StationArgs(dir_.str(), "XYZ", {"hold", "CATGRY", "CATSAVE"}));
    // The child reports once it has the lock. Saving before that line arrives could win the race
    // and succeed.
    ASSERT_EQ(holder.ReadLine(), "held");
    RunEditor(
        [](TCategories& f) {
          f.catgrid->SetCells(1, 1, "Changed");
          f.OKbtn->Click();
          // After the user gives up, the form stays open with the change still in the grid, so
          // nothing typed is lost.
          EXPECT_EQ(f.ModalResult(), platform::mrNone);
          f.SetModalResult(platform::mrCancel);
        },
        [](test::TestUi& ui) { Box(ui, 3, GetText(2080)); });
    EXPECT_EQ(test::ReadFile(File()), bytes);
    // The end of its input tells the holder to let go; waiting for its exit makes sure that the
    // lock is free before the second save.
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
  }
  RunEditor([](TCategories& f) {
    f.catgrid->SetCells(1, 1, "Changed");
    f.OKbtn->Click();
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  SetLockWaitUi(nullptr);
  EXPECT_EQ(ReadCategories(File())[0].Description.str(), "Changed");
  // A finished save also removes the lock file.
  EXPECT_FALSE(fs::exists(dir_ / "CATGRY.LOK"));
}

// One copy saves the table again and again while another lists totals by
// category: every table the lister reads is the old one or the new one.
TEST_F(CategoriesEditorTest, AListerNeverSeesHalfASavedTable) {
  const std::string station = test::HelperProgram("stations", "calvenor_cards_station");
  // The lister is started before the saver and told to stop only after the saver has ended, so
  // that its reads run alongside the 300 saves.
  test::ChildProcess lister(station, test::StationArgs(dir_.str(), "LST", {"list"}));
  test::ChildProcess saver(station, test::StationArgs(dir_.str(), "SAV", {"save", "300"}));
  EXPECT_EQ(saver.ReadLine(), "saved 300");
  EXPECT_EQ(saver.Wait(), 0);
  lister.CloseInput();
  const std::string result = lister.ReadLine();
  EXPECT_EQ(lister.Wait(), 0) << result;
  int passes = 0, a = 0, b = 0;
  // The lister reports its passes and how many of them saw each of the two tables.
  ASSERT_EQ(std::sscanf(result.c_str(), "ok %d %d %d", &passes, &a, &b), 3) << result;
  EXPECT_GT(passes, 0);
  // A pass that met a mixture of both tables would be in neither count, and the sum would fall
  // short of the passes.
  EXPECT_EQ(a + b, passes);
}

}  // namespace
}  // namespace calvenor
