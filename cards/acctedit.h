#pragma once
// The accounts table editor: ACCT.DAF loaded whole into a grid of seven
// columns (code, name, type letter, balance, two amounts, last number; the
// balance shown only while "Enter balances" is checked, the rest kept
// unseen), edited in place and written back in one piece on OK.
//
// The save checks every row before anything is written and then replaces
// the file whole (a temporary file renamed over it), so a refused save
// leaves the accounts as they were and no other copy reads half a table. A
// file that exists but cannot be read is never saved over, and a view-only
// user saves nothing. The opener (RunAccountsEditor) holds the lock "ACCT"
// while the window is open.

#include <string>
#include <string_view>
#include <vector>

#include "cards/tablerows.h"
#include "core/accounts.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// Columns 0-6 hold code, name, type letter, balance, the two amounts and
// the last number; column 7, never shown, keeps an account's removal mark
// with its row.
inline constexpr int kAccountCols = 8;
inline constexpr int kAccountSpareRows = 50;

// Every whole record of ACCT.DAF at `path`. A missing file gives
// kIoFileNotFound and no records; any other failure leaves `records` empty.
[[nodiscard]] platform::IoStatus ReadAccountTable(std::string_view path, std::vector<TAccountRecord>& records);

// The grid rows of the records: record k in row k, then spare rows (50 less
// one for each record without a name, none when 50 or more have none), then
// the scratch row. Amounts and the last number are shown only where the
// code is not empty.
void FillAccountCells(const std::vector<TAccountRecord>& records, TCellTable& cells);

// Checks every row of the table (1 to the row before the scratch row) in
// order and builds its record into `records` (one per row, empty rows
// included). A duplicate code (compared upper-cased and trimmed) or a type
// letter other than the first letters of texts 1010 and 1011 is a fault:
// its message and the cell to focus; `records` is then incomplete. A number
// cell that is not a number says so (IsNumberText) and counts as 0.
TRowFault CheckAccountCells(const TRowCells& cells, std::vector<TAccountRecord>& records);

enum class TableSave {
  kSaved,
  kReadOnly,    // a view-only user ("/VO"): nothing written
  kUnreadable,  // the file exists but could not be read when the editor opened
  kLockBusy,    // the table's lock could not be had
  kWriteFailed, // the new file could not be written; the old one stays
};

// Replaces ACCT.DAF at `path` with `records` in one piece; nothing is
// written for a view-only user (`readOnly`).
[[nodiscard]] TableSave SaveAccountTable(std::string_view path, const std::vector<TAccountRecord>& records,
                                         bool loadFailed, bool readOnly);

// The message of a refused save (empty for kSaved), naming `path`.
std::string TableSaveMessage(TableSave result, std::string_view path);

class TAccounts : public platform::TForm {
 public:
  explicit TAccounts(platform::TComponent* AOwner);

  platform::TStringGrid* acctGrid;
  platform::TCheckBox* CheckBox1;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* CatMenuEdit;
  platform::TMenuItem* CatMenuInsertLine;
  platform::TMenuItem* CatMenuDeleteLine;
  platform::TMenuItem* CatMenuCopyLine;
  platform::TMenuItem* CatMenuUndeleteLine;
  platform::TMenuItem* CatMenuHelp;
  platform::TTimer* Timer1;

  void FormShow(platform::TObject* Sender);
  void OKBtnClick(platform::TObject* Sender);
  void CatEditClick(platform::TObject* Sender);
  void CatMenuCopyLineClick(platform::TObject* Sender);
  void CatMenuUndeleteLineClick(platform::TObject* Sender);
  void CheckBox1Click(platform::TObject* Sender);
  void CatMenuHelpClick(platform::TObject* Sender);
  void acctGridMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                         int X, int Y);
  void acctGridKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void acctGridGetEditText(platform::TObject* Sender, int ACol, int ARow, std::string& Value);
  void acctGridSetEditText(platform::TObject* Sender, int ACol, int ARow, const std::string& Value);
  void acctGridGetEditMask(platform::TObject* Sender, int ACol, int ARow, std::string& Value);
  void Timer1Timer(platform::TObject* Sender);

  void GridFocus(int col, int row);
  void InsertRow();
  void DeleteRow();
  void LayoutAccountButtons();

  int CurrentRow() const { return currentRow_; }
  bool Changed() const { return changed_; }
  bool Saved() const { return saved_; }
  int ShownColumns() const { return shownCols_; }

 private:
  void SetRowCommands(bool on);
  void ShowRowRefusal(RowEdit result);
  void ShowColumns(int count);

  int currentRow_ = -1;
  int currentCol_ = 0;
  bool changed_ = false;
  bool fieldEdited_ = false;
  bool loadFailed_ = false;
  bool readOnly_ = false;  // a view-only user ("/VO"), as the table opened
  bool saved_ = false;
  int unnamed_ = 0;
  int shownCols_ = 3;
  int width_ = 359;
  int height_ = 326;
};

// The main window's Accounts command: takes the lock "ACCT" (purpose
// "MSAC !!"), shows the editor modally, frees it and releases the lock.
// Nothing opens when the lock is not had.
void RunAccountsEditor();

}  // namespace calvenor
