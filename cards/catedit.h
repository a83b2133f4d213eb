#pragma once
// The categories table editor: the 200 rows of CATGRY.DAF edited in a grid
// (code, description, kind, two postings, amount, rate, rate unit, and the
// colour letter in a column not shown), with row commands, multiplying or
// adding to the amount or rate column (a "($price)" in a description
// follows), the colour of a row, printing and a whole-file save.
//
// The save checks every row before anything is written and replaces the
// file in one piece (a temporary file renamed over it) under the lock
// "CATGRY": another copy reading the table sees the old table or the new
// one, never a part of each. A file that exists but cannot be read is never
// saved over, and a view-only user saves nothing.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/acctedit.h"
#include "cards/tablerows.h"
#include "events/categories.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/maskedit.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

inline constexpr int kCategoryCols = 9;     // the colour letter in the last, not shown
inline constexpr int kCategoryRows = 200;   // rows 1..200; row 201 is the scratch row
inline constexpr int kCategoryGridRows = kCategoryRows + 2;

// The first 200 records of CATGRY.DAF at `path` (records beyond the table's
// 200 rows are not read). A missing file gives kIoFileNotFound.
[[nodiscard]] platform::IoStatus ReadCategoryTable(std::string_view path, std::vector<TCategoryRecord>& records);

// The grid rows of the records (202 rows: heading, 200, scratch). Amounts
// and rates with two decimals, a rate of -1 as "0.00", zeros and letters 0
// as empty cells.
void FillCategoryCells(const std::vector<TCategoryRecord>& records, TCellTable& cells);

// Checks rows 1 to 200 in order and builds their 200 records. The first
// failed check gives its message and the cell to focus, and `records` is
// then incomplete. A number cell that is not a number says so and counts
// as 0.
TRowFault CheckCategoryCells(const TRowCells& cells, std::vector<TCategoryRecord>& records);

// Replaces CATGRY.DAF at `path` with `records` in one piece under the lock
// "CATGRY"; nothing is written for a view-only user (`readOnly`).
[[nodiscard]] TableSave SaveCategoryTable(std::string_view path, const std::vector<TCategoryRecord>& records,
                                          bool loadFailed, bool readOnly);

// Multiplies (or adds to) every number of column `col` in rows 1 to 201 by
// `value`; in each row changed, a price written after "(" and the currency
// sign in the description changes the same way. Rows whose cell is empty or
// not a number are left as they are.
void ApplyColumnFactor(TRowCells& cells, int col, double value, bool multiply, char currencySymbol);

// The printed line of a row: code, description, kind, postings, amount,
// rate and unit in fixed columns.
std::string CategoryPrintLine(const TRowCells& cells, int row);

class TCategories : public platform::TForm {
 public:
  explicit TCategories(platform::TComponent* AOwner);

  platform::TStringGrid* catgrid;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TButton* colorBtn;
  platform::TGroupBox* GroupBox1;
  platform::TLabel* Label1;
  platform::TMaskEdit* MaskEdit1;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* CatMenuFile;
  platform::TMenuItem* CatMenuFilePrint;
  platform::TMenuItem* CatMenuEdit;
  platform::TMenuItem* CatMenuInsertLine;
  platform::TMenuItem* CatMenuDeleteLine;
  platform::TMenuItem* CatMenuCopyRow;
  platform::TMenuItem* CatMenuUndeleteRow;
  platform::TMenuItem* catMenuColMult;
  platform::TMenuItem* catMenuColAdd;
  platform::TMenuItem* CatMenuHelp;
  platform::TPrintDialog* PrintDialog1;
  platform::TTimer* Timer1;

  void FormShow(platform::TObject* Sender);
  void OKBtnClick(platform::TObject* Sender);
  void CatEditClick(platform::TObject* Sender);
  void CatMenuCopyRowClick(platform::TObject* Sender);
  void CatMenuUndeleteRowClick(platform::TObject* Sender);
  void catMenuColMultClick(platform::TObject* Sender);
  void MaskEdit1Exit(platform::TObject* Sender);
  void MaskEdit1KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void colorImageClick(platform::TObject* Sender);
  void CatMenuFilePrintClick(platform::TObject* Sender);
  void CatMenuHelpClick(platform::TObject* Sender);
  void catGridMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                        int X, int Y);
  void catgridKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void catgridGetEditText(platform::TObject* Sender, int ACol, int ARow, std::string& Value);
  void catgridSetEditText(platform::TObject* Sender, int ACol, int ARow, const std::string& Value);
  void catgridGetEditMask(platform::TObject* Sender, int ACol, int ARow, std::string& Value);
  void catgridDrawCell(platform::TObject* Sender, int ACol, int ARow, const platform::TRect& Rect,
                       platform::TGridDrawState State);
  void Timer1Timer(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);

  void GridFocus(int col, int row);
  void InsertRow();
  void DeleteRow();

  int CurrentRow() const { return currentRow_; }
  int CurrentCol() const { return currentCol_; }
  bool Changed() const { return changed_; }

 private:
  void SetRowCommands(bool on);
  void PlaceGrid();
  void PrintTable();

  int currentRow_ = 1;
  int currentCol_ = 0;
  bool changed_ = false;
  bool fieldEdited_ = false;
  bool shown_ = false;
  bool multiply_ = true;
  bool loadFailed_ = false;
  bool readOnly_ = false;  // a view-only user ("/VO"), as the table opened
  int width_ = 632;
  int height_ = 304;
};

// Opens the categories editor modally and frees it afterwards (the form
// entry CategoryEditor). On a shared data directory only the main user may
// open it; the openers check that.
void RunCategoryEditor();

}  // namespace calvenor
