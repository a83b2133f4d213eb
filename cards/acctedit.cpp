/*
 * Loads the account table from its file into a grid, lets the user edit it by rows, and writes the
 * whole table back. Reading, filling cells, checking and saving are free functions that know
 * nothing of the window; the form calls them in that order. RunAccountsEditor holds the account
 * lock around the form, FormShow loads the records, and OKBtnClick checks the cells and saves
 * them. What FormShow learns about a failed read or a read-only user is kept in the form and
 * handed to the save, which then refuses to write.
 */
#include "cards/acctedit.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/cfgstore.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"
#include "core/windowplace.h"
#include "platform/dialogs.h"
#include "platform/keys.h"

namespace calvenor {

using platform::IoStatus;

// The result tells a missing file from one that is there but can't be read, because FormShow
// allows saving after the first and not after the second. On any failure the records are left
// empty before the file is read.
IoStatus ReadAccountTable(std::string_view path, std::vector<TAccountRecord>& records) {
  records.clear();
  if (!platform::FileExists(path)) {
    // A directory under the file's name must not pass for a missing file, or the editor would
    // start an empty table and try to save it there.
    if (platform::DirectoryExists(path)) return IoStatus::Code(platform::kIoAccessDenied);
    return IoStatus::Code(platform::kIoFileNotFound);
  }
  std::string bytes;
  const IoStatus st = platform::ReadWholeFile(path, bytes);
  if (!st.ok()) return st;
  // A trailing piece shorter than a record holds no account.
  const size_t count = bytes.size() / TAccountRecord::kSize;
  records.reserve(count);
  for (size_t k = 0; k < count; ++k)
    records.push_back(DecodeRecord<TAccountRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) +
                                                    k * TAccountRecord::kSize));
  return IoStatus::Ok();
}

// Puts record k, counted from 0, in grid row k + 1, unnamed records included, so the file's order
// is the grid's order.
void FillAccountCells(const std::vector<TAccountRecord>& records, TCellTable& cells) {
  int unnamed = 0;
  // The two rows counted beforehand are the heading and one at the bottom that no record fills.
  int rows = 2;
  for (const TAccountRecord& a : records)
    if (TrimStr(a.Name.str()).empty()) ++unnamed;
    else ++rows;
  // Unnamed records use up spare rows instead of adding to them. With two named accounts and one
  // unnamed the table gets 2 + 2 rows plus the larger of kAccountSpareRows and 1, so there is room
  // for all three records whatever the constant is.
  rows += std::max(kAccountSpareRows, unnamed);
  cells = TCellTable(kAccountCols, rows);
  int row = 1;
  for (const TAccountRecord& a : records) {
    cells.SetCell(0, row, a.Code.str());
    cells.SetCell(1, row, a.Name.str());
    // A zero letter becomes an empty cell, since a string holding a zero character would not count
    // as blank when the cells are checked.
    cells.SetCell(2, row, a.TypeLetter == 0 ? std::string() : std::string(1, a.TypeLetter));
    // Rows without a code keep their number cells blank, so spare lines don't show columns of
    // zeros.
    if (!TrimStr(a.Code.str()).empty()) {
      cells.SetCell(3, row, TwoDecimals(a.Balance.value()));
      cells.SetCell(4, row, TwoDecimals(a.Amount1.value()));
      cells.SetCell(5, row, TwoDecimals(a.Amount2.value()));
      cells.SetCell(6, row, std::to_string(a.LastNumber));
    }
    // A zero flag is left blank; CheckAccountCells turns the blank back into 0, as atoi gives 0
    // for an empty string.
    if (a.Flag != 0) cells.SetCell(7, row, std::to_string(a.Flag));
    ++row;
  }
}

// Builds one record for each row above the scratch row, blank rows too, so spare lines are saved
// with the table. It stops at the first fault, and the records then hold just the rows before it:
// use them only when no fault is returned.
TRowFault CheckAccountCells(const TRowCells& cells, std::vector<TAccountRecord>& records) {
  records.clear();
  const int last = cells.ScratchRow() - 1;
  // Rows of each code, so that a row finds the next row with its code at
  // once instead of comparing with every other row.
  std::map<std::string, std::vector<int>> rowsOfCode;
  for (int r = 1; r <= last; ++r) {
    const std::string code = TrimStr(UpperCaseStr(cells.Cell(0, r)));
    if (!code.empty()) rowsOfCode[code].push_back(r);
  }
  // The two permitted type letters come from the program's texts. The typed letter is upper-cased
  // before it is compared, so a text has to begin with a capital to match.
  const char debit = GetText(1011).empty() ? 0 : GetText(1011)[0];
  const char credit = GetText(1010).empty() ? 0 : GetText(1010)[0];
  for (int r = 1; r <= last; ++r) {
    TAccountRecord a;
    const std::string code = TrimStr(UpperCaseStr(cells.Cell(0, r)));
    if (!code.empty()) {
      const std::vector<int>& same = rowsOfCode[code];
      // The first row of a repeated code meets the fault, and the row reported is the next one
      // with that code. With the same code in rows 2 and 5, the check stops at r = 2 and returns
      // row 5, column 0, so the focus goes to the later entry.
      const auto other = std::find_if(same.begin(), same.end(), [r](int o) { return o != r; });
      if (other != same.end()) {
        return {*other, 0,
                GetText(1495) + " " + std::to_string(*other) + " " + GetText(27) + " " + std::to_string(r) + " " +
                    GetText(1496) + code + GetText(1497)};
      }
    }
    a.Code = code.substr(0, 12);
    a.Name = TrimStr(cells.Cell(1, r)).substr(0, 30);
    const std::string type = TrimStr(UpperCaseStr(cells.Cell(2, r)));
    if (!type.empty() && !(type.size() == 1 && (type[0] == debit || type[0] == credit))) {
      return {r, 2, GetText(980)};
    }
    // A blank type is stored as a space, not as zero. Loaded again it gives a cell with one space,
    // which the trimming above treats as blank.
    a.TypeLetter = type.empty() ? ' ' : type[0];
    a.Balance = Real48::FromDouble(NumberCell(cells.Cell(3, r)));
    a.Amount1 = Real48::FromDouble(NumberCell(cells.Cell(4, r)));
    a.Amount2 = Real48::FromDouble(NumberCell(cells.Cell(5, r)));
    a.LastNumber = int32_t(NumberCell(cells.Cell(6, r)));
    a.Flag = uint8_t(std::atoi(cells.Cell(7, r).c_str()));
    records.push_back(a);
  }
  return {};
}

// Both refusals come before anything is written. The caller must pass on the outcome of its own
// load: after a failed read the records are empty, and saving them would wipe out the accounts in
// the file.
TableSave SaveAccountTable(std::string_view path, const std::vector<TAccountRecord>& records, bool loadFailed,
                           bool readOnly) {
  if (readOnly) return TableSave::kReadOnly;
  if (loadFailed) return TableSave::kUnreadable;
  std::string bytes;
  bytes.reserve(records.size() * TAccountRecord::kSize);
  for (const TAccountRecord& a : records) {
    const auto rec = EncodeRecord(a);
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
  }
  // Why the file could not be written, and which, is told before the
  // table's own message says that nothing was saved.
  const IoStatus written = platform::ReplaceFile(path, bytes);
  ReportIOError(written, "ACSAVE", path);
  return written.ok() ? TableSave::kSaved : TableSave::kWriteFailed;
}

// An empty result means there is nothing to tell. The file's name goes in front only where the
// trouble lies with the file itself.
std::string TableSaveMessage(TableSave result, std::string_view path) {
  const std::string name(PathName(path));
  switch (result) {
    case TableSave::kSaved: return {};
    case TableSave::kReadOnly: return GetText(2079);
    case TableSave::kUnreadable: return name + GetText(2077);
    case TableSave::kLockBusy: return GetText(2080);
    case TableSave::kWriteFailed: return name + GetText(2081);
  }
  // Reached only for a value outside the enumeration.
  return {};
}

// ---------------------------------------------------------------------------
// The window

using namespace platform;

// Creates the controls and connects their events; captions, sizes and data wait for FormShow,
// which needs the settings and texts in force when the window opens.
TAccounts::TAccounts(TComponent* AOwner) : TForm(AOwner) {
  SetName("TAccounts");
  SetBorderStyle(bsDialog);
  MenuBar = new TMainMenu(this);
  CatMenuEdit = new TMenuItem(this);
  CatMenuInsertLine = new TMenuItem(this);
  CatMenuDeleteLine = new TMenuItem(this);
  CatMenuCopyLine = new TMenuItem(this);
  CatMenuUndeleteLine = new TMenuItem(this);
  CatMenuHelp = new TMenuItem(this);
  CatMenuEdit->SetName("CatMenuEdit");
  CatMenuInsertLine->SetName("CatMenuInsertLine");
  CatMenuDeleteLine->SetName("CatMenuDeleteLine");
  CatMenuCopyLine->SetName("CatMenuCopyLine");
  CatMenuUndeleteLine->SetName("CatMenuUndeleteLine");
  CatMenuHelp->SetName("CatMenuHelp");
  CatMenuHelp->SetCaption("&Help");
  CatMenuHelp->SetShortCut(ShortCut(VK_F1, {}));
  for (TMenuItem* item : {CatMenuInsertLine, CatMenuDeleteLine, CatMenuCopyLine, CatMenuUndeleteLine})
    CatMenuEdit->Add(item);
  MenuBar->Items()->Add(CatMenuEdit);
  MenuBar->Items()->Add(CatMenuHelp);
  SetMenu(MenuBar);

  acctGrid = new TStringGrid(this);
  acctGrid->SetName("acctGrid");
  acctGrid->SetParent(this);
  acctGrid->SetFixedCols(0);
  // Row 0 is the heading, so account rows start at 1 and the row commands are off for row 0.
  acctGrid->SetFixedRows(1);
  acctGrid->SetDefaultRowHeight(18);
  acctGrid->SetOptions(acctGrid->Options() | goEditing | goColSizing);
  CheckBox1 = new TCheckBox(this);
  CheckBox1->SetName("CheckBox1");
  CheckBox1->SetParent(this);
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetParent(this);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  OKbtn->SetBounds(0, 8, 75, 25);
  CancelBtn->SetBounds(0, 8, 75, 25);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);

  OnShow = [this](TObject* s) { FormShow(s); };
  OKbtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  // Both buttons share one handler, which tells them apart by the sender.
  CancelBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  CatMenuInsertLine->OnClick = [this](TObject* s) { CatEditClick(s); };
  CatMenuDeleteLine->OnClick = [this](TObject* s) { CatEditClick(s); };
  CatMenuCopyLine->OnClick = [this](TObject* s) { CatMenuCopyLineClick(s); };
  CatMenuUndeleteLine->OnClick = [this](TObject* s) { CatMenuUndeleteLineClick(s); };
  CatMenuHelp->OnClick = [this](TObject* s) { CatMenuHelpClick(s); };
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
  acctGrid->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    acctGridMouseDown(s, b, sh, x, y);
  };
  acctGrid->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { acctGridKeyDown(s, k, sh); };
  acctGrid->OnGetEditText = [this](TObject* s, int c, int r, std::string& v) { acctGridGetEditText(s, c, r, v); };
  // The row commands act on the row the user is on, however it was reached
  // (the keys move the current cell as the mouse does).
  acctGrid->OnSelectCell = [this](TObject*, int c, int r, bool&) {
    currentCol_ = c;
    currentRow_ = r;
    SetRowCommands(r > 0);
  };
  acctGrid->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    acctGridSetEditText(s, c, r, v);
  };
  acctGrid->OnGetEditMask = [this](TObject* s, int c, int r, std::string& v) { acctGridGetEditMask(s, c, r, v); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

// The grid keeps all seven columns; those not shown have no width, so their
// cells stay with their rows.
void TAccounts::ShowColumns(int count) {
  shownCols_ = count;
  LayoutAccountButtons();
}

// Resets the editing state, places the window, then loads the table. The grid gets its row count
// from the filled cell table before the cells are copied into it.
void TAccounts::FormShow(TObject*) {
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  fieldEdited_ = false;
  changed_ = false;
  saved_ = false;
  // No row is current yet; the row commands refuse to work until a cell is selected.
  currentRow_ = -1;
  SetText(calvenor::GetText(972));
  CheckBox1->SetChecked(false);
  width_ = 359;
  height_ = 326;
  const TPlaceKeeper place(PersonalConfig.AccountsWindow, kHeightTopLeft);
  // A stored height of 0 means no place has been kept. Only height, top and left are restored; the
  // width stays at 359. Without a stored place, a desk 1024 wide starting at 0 gives a left edge
  // of 512 - 178 = 334.
  if (place.Height() != 0) {
    height_ = place.Height();
    SetBounds(place.Left(), place.Top(), width_, height_);
  } else {
    SetBounds(State.DeskLeft + int(State.DeskWidth * 0.5 - 178), State.DeskTop + int(State.DeskHeight * 0.5 - 138),
              width_, height_);
  }
  acctGrid->SetBounds(2, 58, Width() - 11, Height() - 116);
  CheckBox1->SetBounds(4, 40, 200, 17);
  CheckBox1->SetText(calvenor::GetText(981));
  SetColor(clBtnFace);
  CatMenuEdit->SetCaption(calvenor::GetText(48));
  CatMenuInsertLine->SetCaption(calvenor::GetText(94));
  CatMenuDeleteLine->SetCaption(calvenor::GetText(95));
  CatMenuUndeleteLine->SetCaption(calvenor::GetText(982));
  CatMenuUndeleteLine->SetEnabled(false);
  CatMenuCopyLine->SetCaption(calvenor::GetText(1270));
  CatMenuCopyLine->SetEnabled(false);
  OKbtn->SetText(calvenor::GetText(74));
  // Hiding OK is the first bar for a read-only user; the same flag makes SaveAccountTable refuse
  // as well.
  readOnly_ = Switches.ReadOnlyUser;
  OKbtn->SetVisible(!readOnly_);
  CancelBtn->SetText(calvenor::GetText(344));
  CancelBtn->SetEnabled(true);

  acctGrid->SetColCount(kAccountCols);
  std::vector<TAccountRecord> records;
  const std::string path = ResolveDataPath(Paths.AccountPath.view());
  const IoStatus st = ReadAccountTable(path, records);
  // A file that is there but cannot be read is shown empty and is never
  // saved over; a missing one starts an empty table with spare rows.
  loadFailed_ = !st.ok() && st.code != kIoFileNotFound;
  TCellTable cells(kAccountCols, 2);
  FillAccountCells(records, cells);
  unnamed_ = 0;
  for (const TAccountRecord& a : records)
    if (TrimStr(a.Name.str()).empty()) ++unnamed_;
  acctGrid->SetRowCount(cells.Rows());
  TGridCells grid(acctGrid, kAccountCols);
  for (int r = 1; r < cells.Rows(); ++r)
    for (int c = 0; c < kAccountCols; ++c) grid.SetCell(c, r, cells.Cell(c, r));
  // Texts 973 to 978 head the first six columns; the columns after them get no heading.
  for (int c = 0; c < 6; ++c) acctGrid->SetCells(c, 0, calvenor::GetText(973 + c));
  ShowColumns(3);
  GridFocus(0, 1);
}

// Sets the buttons from the right edge and hides columns by giving them no width. At width 359
// with buttons of 75, OK starts at 272 and Cancel at 189, which leaves 8 between them.
void TAccounts::LayoutAccountButtons() {
  OKbtn->SetLeft(Width() - OKbtn->Width() - 12);
  CancelBtn->SetLeft(Width() - 2 * OKbtn->Width() - 20);
  // One width per column, so the list must be at least kAccountCols long. The last is 0: the flag
  // column stays hidden at any count but still moves with its row.
  const int widths[] = {90, 200, 31, 70, 70, 70, 70, 0};
  for (int c = 0; c < kAccountCols; ++c) acctGrid->SetColWidths(c, c < shownCols_ ? widths[c] : 0);
}

// Undelete is left out because it depends on an earlier delete or copy, not on the current row.
void TAccounts::SetRowCommands(bool on) {
  CatMenuInsertLine->SetEnabled(on);
  CatMenuCopyLine->SetEnabled(on);
  CatMenuDeleteLine->SetEnabled(on);
}

// A column or row out of range, or a column not shown, leaves that part of the position as it was.
void TAccounts::GridFocus(int col, int row) {
  if (row >= 1 && row < acctGrid->RowCount()) acctGrid->SetRow(row);
  if (col >= 0 && col < shownCols_) acctGrid->SetCol(col);
  if (acctGrid->CanFocus()) acctGrid->SetFocus();
  SetRowCommands(acctGrid->Row() > 0 && currentRow_ > 0);
}

void TAccounts::acctGridGetEditText(TObject*, int ACol, int ARow, std::string&) {
  currentCol_ = ACol;
  currentRow_ = ARow;
  fieldEdited_ = false;
  SetRowCommands(ARow > 0);
}

void TAccounts::acctGridMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  int col = -1, row = -1;
  acctGrid->MouseToCell(X, Y, col, row);
  // A click outside the cells keeps the current row, so a menu command still acts on the row
  // chosen before.
  if (row < 0) return;
  currentCol_ = col;
  currentRow_ = row;
  SetRowCommands(row > 0);
}

void TAccounts::acctGridSetEditText(TObject*, int, int, const std::string&) { fieldEdited_ = false; }

// In an edit mask 'c' stands for an optional character of any kind, so the mask only limits the
// length. The 12 and 30 match what CheckAccountCells keeps of the code and name.
void TAccounts::acctGridGetEditMask(TObject*, int ACol, int, std::string& Value) {
  static const int lengths[] = {12, 30, 1, 10, 10, 10, 10};
  if (ACol >= 0 && ACol < 7) Value = std::string(size_t(lengths[ACol]), 'c');
}

// Records that the user has changed something, which decides whether Cancel asks first. Escape in
// the grid acts as the Cancel button, and a key pressed with Alt alone is a menu key, not typing.
void TAccounts::acctGridKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    OKBtnClick(CancelBtn);
    return;
  }
  const bool altAlone = Shift == TShiftState{ssAlt};
  if (Key == VK_DELETE) {
    changed_ = true;
    fieldEdited_ = true;
  } else if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !fieldEdited_ && !altAlone) {
    changed_ = true;
  }
}

void TAccounts::ShowRowRefusal(RowEdit result) {
  if (result == RowEdit::kTableFull) MessageDlg(calvenor::GetText(2078), mtWarning, mbOK);
}

void TAccounts::InsertRow() {
  TGridCells cells(acctGrid, kAccountCols);
  const RowEdit done = InsertTableRow(cells, currentRow_);
  ShowRowRefusal(done);
  if (done == RowEdit::kDone) changed_ = true;
}

// The heading and the scratch row can't be deleted. A row without a code goes without a question.
void TAccounts::DeleteRow() {
  TGridCells cells(acctGrid, kAccountCols);
  if (currentRow_ < 1 || currentRow_ >= cells.ScratchRow()) return;
  const std::string code = TrimStr(acctGrid->Cells(0, currentRow_));
  if (!code.empty() &&
      MessageDlg(calvenor::GetText(983) + calvenor::GetText(984) + " " + code + "?", mtConfirmation, mbYes | mbNo) != mrYes)
    return;
  if (DeleteTableRow(cells, currentRow_) != RowEdit::kDone) return;
  CatMenuUndeleteLine->SetEnabled(true);
  changed_ = true;
}

void TAccounts::CatEditClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Sender == CatMenuInsertLine) InsertRow();
  else if (Sender == CatMenuDeleteLine) DeleteRow();
}

// A copied row is put back by the same Undelete command as a deleted one, hence the enabling here.
void TAccounts::CatMenuCopyLineClick(TObject*) {
  if (!DataFilesReachable()) return;
  TGridCells cells(acctGrid, kAccountCols);
  if (CopyTableRow(cells, currentRow_) == RowEdit::kDone) CatMenuUndeleteLine->SetEnabled(true);
}

void TAccounts::CatMenuUndeleteLineClick(TObject*) {
  if (!DataFilesReachable()) return;
  TGridCells cells(acctGrid, kAccountCols);
  const RowEdit done = UndeleteTableRow(cells, currentRow_);
  ShowRowRefusal(done);
  // One delete or copy allows one undelete; the command stays off until the next.
  if (done == RowEdit::kDone) CatMenuUndeleteLine->SetEnabled(false);
}

// Shows or hides the balance column. Only the wanted width is set here; Timer1Timer sees the
// difference on its next tick and resizes the window, the grid and the buttons.
void TAccounts::CheckBox1Click(TObject*) {
  if (!DataFilesReachable()) return;
  if (CheckBox1->Checked()) {
    ShowColumns(4);
    width_ = 425;
  } else {
    ShowColumns(3);
    width_ = 359;
  }
}

void TAccounts::CatMenuHelpClick(TObject*) {
  try {
    HelpCommand(HELP_CONTEXT, 1200);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ACCTHLP");
  }
}

// Cancel closes at once when nothing was changed and otherwise asks. OK closes only after a
// successful save; a faulty cell or a failed write leaves the window open with the entries still
// in the grid.
void TAccounts::OKBtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Sender == CancelBtn) {
    if (!changed_ || MessageDlg(calvenor::GetText(782), mtConfirmation, mbYes | mbNo) == mrYes) SetModalResult(mrCancel);
    return;
  }
  CancelBtn->SetEnabled(false);
  std::vector<TAccountRecord> records;
  TGridCells cells(acctGrid, kAccountCols);
  const TRowFault fault = CheckAccountCells(cells, records);
  if (fault) {
    MessageDlg(fault.Text, mtWarning, mbOK);
    // The columns are laid out again before the focus moves, since GridFocus ignores a column that
    // is not shown.
    ShowColumns(CheckBox1->Checked() ? 4 : 3);
    GridFocus(fault.Col, fault.Row);
    return;
  }
  const std::string path = ResolveDataPath(Paths.AccountPath.view());
  const TableSave result = SaveAccountTable(path, records, loadFailed_, readOnly_);
  if (result != TableSave::kSaved) {
    MessageDlg(TableSaveMessage(result, path), mtWarning, mbOK);
    return;
  }
  saved_ = true;
  // Set only once the new table is on disk, so that lists marked stale are not refreshed from the
  // old one.
  State.AccountListStale = true;
  State.HuntAccountListStale = true;
  SetModalResult(mrOk);
}

// Runs once a second and does nothing while size and place match those kept. A width dragged by
// the user is put back to width_, whereas a new height is accepted and kept.
void TAccounts::Timer1Timer(TObject*) {
  TPlaceKeeper place(PersonalConfig.AccountsWindow, kHeightTopLeft);
  if (Width() == width_ && Height() == place.Height() && Top() == place.Top() && Left() == place.Left()) return;
  // The height has to be taken over before SetBounds, or the window would jump back to its former
  // height.
  height_ = Height();
  place.SetTop(Top());
  place.SetLeft(Left());
  SetBounds(Left(), Top(), width_, height_);
  acctGrid->SetBounds(2, 58, Width() - 11, Height() - 116);
  LayoutAccountButtons();
  place.SetHeight(height_);
  if (!State.CompactMode) (void)WritePersonalConfig();
}

void RunAccountsEditor() {
  // The lock is taken before the form exists, so the table is read, edited and written under one
  // lock. Declared first, locks is also destroyed after the form.
  ScopedLocks locks;
  if (!locks.Take("ACCT", "MSAC !!")) return;
  TModalForm<TAccounts> form(nullptr);
  form.ShowModal();
}

}  // namespace calvenor
