/*
 * Edits the category table: a file of fixed-size records is read whole, shown as rows of a grid,
 * checked and written back whole. FormShow reads the file and fills the cells; OKBtnClick turns
 * the cells back into records through CheckCategoryCells and passes them to SaveCategoryTable,
 * which writes under a lock. The row commands, the price commands and the colour button work on
 * currentRow_ and currentCol_, which the mouse, key and cell events keep up to date. The flag
 * loadFailed_ from the reading is needed again at the saving, and changed_ decides whether Cancel
 * asks first.
 */
#include "cards/catedit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/entries.h"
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
#include "events/eventtypes.h"
#include "platform/formparts.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace calvenor {

using platform::IoStatus;


IoStatus ReadCategoryTable(std::string_view path, std::vector<TCategoryRecord>& records) {
  records.clear();
  if (!platform::FileExists(path)) {
    // A folder under the file's name is told apart from a missing file, because FormShow lets a
    // missing file start a new table but treats any other failure as a table that must not be
    // saved over.
    if (platform::DirectoryExists(path)) return IoStatus::Code(platform::kIoAccessDenied);
    return IoStatus::Code(platform::kIoFileNotFound);
  }
  std::string bytes;
  const IoStatus st = platform::ReadWholeFile(path, bytes, size_t(kCategoryRows) * TCategoryRecord::kSize);
  if (!st.ok()) return st;
  // The division drops an incomplete record at the end: a file of two and a half records gives
  // two.
  const size_t count = bytes.size() / TCategoryRecord::kSize;
  for (size_t k = 0; k < count; ++k)
    records.push_back(DecodeRecord<TCategoryRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) +
                                                     k * TCategoryRecord::kSize));
  return IoStatus::Ok();
}

namespace {

// A zero byte stands for no letter and must give an empty cell; a string of one zero character
// would not count as empty. FirstUpper turns an empty cell back into the zero byte.
std::string Letter(char c) { return c == 0 ? std::string() : std::string(1, c); }

char FirstUpper(const std::string& cell) {
  const std::string t = TrimStr(cell);
  return t.empty() ? char(0) : UpperCaseStr(t.substr(0, 1))[0];
}

}  // namespace

void FillCategoryCells(const std::vector<TCategoryRecord>& records, TCellTable& cells) {
  // The table is made anew, so rows without a record stay blank. Row 0 belongs to the headers,
  // which is why the records start in row 1.
  cells = TCellTable(kCategoryCols, kCategoryGridRows);
  int row = 1;
  for (const TCategoryRecord& c : records) {
    if (row > kCategoryRows) break;
    const double amount = c.Amount.value();
    const double rate = c.Rate.value();
    cells.SetCell(0, row, c.Code.str());
    cells.SetCell(1, row, c.Description.str());
    cells.SetCell(2, row, Letter(c.TypeLetter));
    cells.SetCell(3, row, c.Posting1.str());
    cells.SetCell(4, row, c.Posting2.str());
    cells.SetCell(5, row, amount == 0 ? std::string() : TwoDecimals(amount));
    // A stored rate of 0 means that none was given and shows as blank, while -1 stands for a rate
    // typed as zero and shows as 0.00. CheckCategoryCells makes the same distinction on the way
    // back.
    cells.SetCell(6, row, rate == 0 ? std::string() : rate == -1 ? std::string("0.00") : TwoDecimals(rate));
    cells.SetCell(7, row, Letter(c.RateUnit));
    cells.SetCell(8, row, Letter(c.ColorLetter));
    ++row;
  }
}

TRowFault CheckCategoryCells(const TRowCells& cells, std::vector<TCategoryRecord>& records) {
  // The check ends at the first fault and returns its row, column and message; records then holds
  // only the rows before it and is not fit for saving. Without a fault it has one record for each
  // of the kCategoryRows rows, blank ones included, so a row keeps its place in the file.
  records.clear();
  const char kinds[] = {CommandLetter(786, 0), CommandLetter(787, 0), CommandLetter(788, 0), CommandLetter(789, 0)};
  for (int r = 1; r <= kCategoryRows; ++r) {
    TCategoryRecord c;
    const std::string code = TrimStr(UpperCaseStr(cells.Cell(0, r))).substr(0, 12);
    const std::string desc = TrimStr(cells.Cell(1, r)).substr(0, 34);
    // Code and description go together: both filled or both empty. The column returned is that of
    // the empty cell, where the user has to type.
    if (!code.empty() && desc.empty()) return {r, 1, GetText(995)};
    if (code.empty() && !desc.empty()) return {r, 0, GetText(995)};
    c.Code = code;
    c.Description = desc;
    c.TypeLetter = FirstUpper(cells.Cell(2, r));
    // The type letter is required only in a row with a code, so blank rows pass. The allowed
    // letters come from the program's texts and are not fixed here.
    if (!code.empty() && std::find(std::begin(kinds), std::end(kinds), c.TypeLetter) == std::end(kinds))
      return {r, 2, GetText(993) + GetText(994)};
    for (int col : {3, 4}) {
      const std::string posting = TrimStr(UpperCaseStr(cells.Cell(col, r))).substr(0, 13);
      // A posting may be left empty, but one that is filled in has to begin with a plus or a minus
      // sign.
      if (!posting.empty() && posting[0] != '+' && posting[0] != '-') return {r, col, GetText(991) + GetText(992)};
      (col == 3 ? c.Posting1 : c.Posting2) = posting;
    }
    c.Amount = Real48::FromDouble(NumberCell(TrimStr(cells.Cell(5, r)).substr(0, 254)));
    const std::string rateText = TrimStr(cells.Cell(6, r));
    double rate = 0;
    // A typed zero is kept as -1 so that it differs from an empty cell, which stays 0. The
    // comparison is by text: "0", "0.0" and "0.00" count as a typed zero.
    if (!rateText.empty() && IsNumberText(rateText, true))
      rate = (rateText == "0.00" || rateText == "0" || rateText == "0.0") ? -1 : ParseReal(rateText);
    c.Rate = Real48::FromDouble(rate);
    c.RateUnit = FirstUpper(cells.Cell(7, r));
    // A rate needs a unit, and a typed zero does too, since it is -1 by now. An empty unit cell is
    // the zero byte, which is not among the four letters, so it is caught here as well.
    if (rate != 0 && std::string_view("$HIL").find(c.RateUnit) == std::string_view::npos)
      return {r, 7, GetText(1015) + GetText(1016)};
    if (c.RateUnit == 'I' && c.TypeLetter != kinds[0] && c.TypeLetter != kinds[3]) return {r, 7, GetText(1714)};
    const std::string colour = TrimStr(cells.Cell(8, r));
    c.ColorLetter = colour.empty() ? char(0) : colour[0];
    records.push_back(c);
  }
  // An empty fault tests as false in OKBtnClick and means that the whole table passed.
  return {};
}

TableSave SaveCategoryTable(std::string_view path, const std::vector<TCategoryRecord>& records, bool loadFailed,
                            bool readOnly) {
  // Both refusals come before the lock and the file are touched, so a read-only user or a table
  // that failed to load leaves the disk as it was.
  if (readOnly) return TableSave::kReadOnly;
  if (loadFailed) return TableSave::kUnreadable;
  std::string bytes;
  bytes.reserve(records.size() * TCategoryRecord::kSize);
  for (const TCategoryRecord& c : records) {
    const auto rec = EncodeRecord(c);
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
  }
  // The lock object lives to the end of the function, so the file is replaced while the lock is
  // held. It has to be declared ahead of the replacing.
  ScopedLocks locks;
  // A lock file that could not be written was reported with its cause; no
  // other station is saving the table.
  IoStatus lockFailure;
  // A failed Take with a clean status means that another station holds the lock; with an error in
  // it the lock file itself could not be written.
  if (!locks.Take("CATGRY", "CATSAVE", lockFailure))
    return lockFailure.ok() ? TableSave::kLockBusy : TableSave::kWriteFailed;
  // Why the file could not be written, and which, is told before the
  // table's own message says that nothing was saved.
  const IoStatus written = platform::ReplaceFile(path, bytes);
  ReportIOError(written, "CATSAVE2", path);
  return written.ok() ? TableSave::kSaved : TableSave::kWriteFailed;
}

namespace {

// The number written right after "(" and the currency sign in `text`,
// changed as the column was; false when there is none.
bool ChangePrice(std::string& text, double value, bool multiply, char currencySymbol) {
  // Example: with "$", the value 2 and multiply set, "Copies ($0.25 each)" becomes "Copies ($0.50
  // each)". Only the first such mark in the text is looked at.
  const std::string mark = std::string("(") + currencySymbol;
  const size_t at = text.find(mark);
  if (currencySymbol == 0 || at == std::string::npos) return false;
  // The mark is two characters, the bracket and the sign, so the number starts two places on. The
  // scan takes digits and full stops only, and a comma or a blank ends it.
  const size_t begin = at + 2;
  size_t end = begin;
  while (end < text.size() && end - begin < 99 &&
         (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
    ++end;
  while (end > begin && text[end - 1] == '.') --end;  // a full stop after the price is not part of it
  if (end == begin) return false;
  const double price = std::strtod(text.substr(begin, end - begin).c_str(), nullptr);
  const std::string changed = TwoDecimals(multiply ? value * price : value + price).substr(0, 12);
  text = text.substr(0, begin) + changed + text.substr(end);
  return true;
}

}  // namespace

void ApplyColumnFactor(TRowCells& cells, int col, double value, bool multiply, char currencySymbol) {
  for (int r = 1; r <= kCategoryRows + 1 && r < cells.Rows(); ++r) {
    const std::string cell = TrimStr(cells.Cell(col, r));
    // Blank cells and cells without a number are passed over, so the command never puts a value
    // into an empty row. Example: 20.00 multiplied by 1.5 becomes 30.00, and adding 1.5 gives
    // 21.50.
    if (cell.empty() || !IsNumberText(cell, false)) continue;
    const double number = ParseReal(cell);
    cells.SetCell(col, r, TwoDecimals(multiply ? value * number : value + number));
    std::string desc = cells.Cell(1, r);
    // The price in the description follows the column: it is changed only in rows whose number was
    // changed, and by the same value.
    if (ChangePrice(desc, value, multiply, currencySymbol)) cells.SetCell(1, r, desc);
  }
}

std::string CategoryPrintLine(const TRowCells& cells, int row) {
  auto left = [&](int col, size_t cut, size_t width) {
    std::string t = TrimStr(cells.Cell(col, row)).substr(0, cut);
    // The cut is never larger than the width, so each column gets its exact width and the whole
    // line is 120 characters long. The columns line up only in a fixed-pitch font, which
    // PrintTable sets.
    t.resize(std::max(width, t.size()), ' ');
    return t;
  };
  auto right = [&](int col, size_t width) {
    std::string t = TrimStr(cells.Cell(col, row)).substr(0, width);
    // The text has been cut to the width already; without that the subtraction could wrap below
    // zero and ask for an enormous string.
    return std::string(width - t.size(), ' ') + t;
  };
  return left(0, 12, 14) + left(1, 40, 42) + left(2, 4, 6) + left(3, 14, 16) + left(4, 14, 16) + right(5, 8) +
         "   " + right(6, 8) + "   " + left(7, 4, 4);
}

// ---------------------------------------------------------------------------
// The window

using namespace platform;

TCategories::TCategories(TComponent* AOwner) : TForm(AOwner) {
  SetName("TCategories");
  SetBorderStyle(bsDialog);
  MenuBar = new TMainMenu(this);
  CatMenuFile = NewMenuItem(this, MenuBar->Items(), "CatMenuFile");
  CatMenuFilePrint = NewMenuItem(this, CatMenuFile, "CatMenuFilePrint");
  CatMenuEdit = NewMenuItem(this, MenuBar->Items(), "CatMenuEdit");
  CatMenuInsertLine = NewMenuItem(this, CatMenuEdit, "CatMenuInsertLine");
  CatMenuDeleteLine = NewMenuItem(this, CatMenuEdit, "CatMenuDeleteLine");
  CatMenuCopyRow = NewMenuItem(this, CatMenuEdit, "CatMenuCopyRow");
  CatMenuUndeleteRow = NewMenuItem(this, CatMenuEdit, "CatMenuUndeleteRow");
  catMenuColMult = NewMenuItem(this, CatMenuEdit, "catMenuColMult");
  catMenuColAdd = NewMenuItem(this, CatMenuEdit, "catMenuColAdd");
  CatMenuHelp = NewMenuItem(this, MenuBar->Items(), "CatMenuHelp");
  CatMenuHelp->SetCaption("&Help");
  CatMenuHelp->SetShortCut(ShortCut(VK_F1, {}));
  SetMenu(MenuBar);

  catgrid = new TStringGrid(this);
  catgrid->SetName("catgrid");
  catgrid->SetParent(this);
  catgrid->SetFixedCols(0);
  catgrid->SetFixedRows(1);
  catgrid->SetDefaultRowHeight(18);
  catgrid->SetOptions(catgrid->Options() | goEditing | goColSizing);
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetParent(this);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  colorBtn = new TButton(this);
  colorBtn->SetName("colorBtn");
  colorBtn->SetParent(this);
  // The left edges are placeholders: FormShow sets them from the final window width, and
  // Timer1Timer sets them again after a change.
  OKbtn->SetBounds(0, 6, 75, 25);
  CancelBtn->SetBounds(0, 6, 75, 25);
  colorBtn->SetBounds(0, 6, 25, 25);
  colorBtn->SetText("...");
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(GroupBox1);
  Label1->SetAutoSize(true);
  MaskEdit1 = new TMaskEdit(this);
  MaskEdit1->SetName("MaskEdit1");
  MaskEdit1->SetParent(GroupBox1);
  MaskEdit1->SetBounds(0, 12, 60, 21);
  PrintDialog1 = new TPrintDialog(this);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  // OK and Cancel share one handler, which tells them apart by the sender; the two price commands
  // below do the same. A new control wired to either handler falls into its default branch, saving
  // or multiplying.
  OKbtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  CancelBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  colorBtn->OnClick = [this](TObject* s) { colorImageClick(s); };
  CatMenuFilePrint->OnClick = [this](TObject* s) { CatMenuFilePrintClick(s); };
  CatMenuInsertLine->OnClick = [this](TObject* s) { CatEditClick(s); };
  CatMenuDeleteLine->OnClick = [this](TObject* s) { CatEditClick(s); };
  CatMenuCopyRow->OnClick = [this](TObject* s) { CatMenuCopyRowClick(s); };
  CatMenuUndeleteRow->OnClick = [this](TObject* s) { CatMenuUndeleteRowClick(s); };
  catMenuColMult->OnClick = [this](TObject* s) { catMenuColMultClick(s); };
  catMenuColAdd->OnClick = [this](TObject* s) { catMenuColMultClick(s); };
  CatMenuHelp->OnClick = [this](TObject* s) { CatMenuHelpClick(s); };
  MaskEdit1->OnExit = [this](TObject* s) { MaskEdit1Exit(s); };
  MaskEdit1->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { MaskEdit1KeyDown(s, k, sh); };
  catgrid->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    catGridMouseDown(s, b, sh, x, y);
  };
  catgrid->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { catgridKeyDown(s, k, sh); };
  catgrid->OnGetEditText = [this](TObject* s, int c, int r, std::string& v) { catgridGetEditText(s, c, r, v); };
  // The row commands act on the row the user is on, however it was reached.
  catgrid->OnSelectCell = [this](TObject*, int c, int r, bool&) {
    currentCol_ = c;
    currentRow_ = r;
    if (r > 0) SetRowCommands(true);
  };
  catgrid->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    catgridSetEditText(s, c, r, v);
  };
  catgrid->OnGetEditMask = [this](TObject* s, int c, int r, std::string& v) { catgridGetEditMask(s, c, r, v); };
  catgrid->OnDrawCell = [this](TObject* s, int c, int r, const TRect& rect, TGridDrawState st) {
    catgridDrawCell(s, c, r, rect, st);
  };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

// The grid starts below the button row, which ends at 31, and takes its size from the window. It
// has to be called again after each change of the window's size.
void TCategories::PlaceGrid() { catgrid->SetBounds(0, 38, Width() - 8, Height() - 94); }

void TCategories::FormShow(TObject*) {
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  currentRow_ = 1;
  // While this is false Timer1Timer does nothing, so the moves made during the set-up are not
  // stored as the user's own. It becomes true as the very last step.
  shown_ = false;
  changed_ = false;
  fieldEdited_ = false;
  SetText(calvenor::GetText(783));
  catgrid->SetColCount(kCategoryCols);
  catgrid->SetRowCount(kCategoryGridRows);
  const int widths[] = {74, 200, 31, 80, 80, 46, 50, 31, 0};  // the colour letter is not shown
  for (int c = 0; c < kCategoryCols; ++c) catgrid->SetColWidths(c, widths[c]);
  const TPlaceKeeper place(PersonalConfig.CategoriesWindow, kWidthHeightTopLeft);
  width_ = 632;
  height_ = 304;
  // A stored height of 0 means that no place has been saved yet; the window then opens near the
  // middle of the desk. On a desk 1920 wide starting at 0 the left edge is 960 - 315 = 645.
  if (place.Height() != 0) {
    width_ = place.Width();
    height_ = place.Height();
    SetBounds(place.Left(), place.Top(), width_, height_);
  } else {
    SetBounds(State.DeskLeft + int(State.DeskWidth * 0.5 - 315), State.DeskTop + int(State.DeskHeight * 0.5 - 148),
              width_, height_);
  }
  PlaceGrid();
  GroupBox1->SetBounds(0, 0, 0, 0);
  GroupBox1->SetVisible(false);
  SetColor(clBtnFace);
  CatMenuFile->SetCaption(calvenor::GetText(41));
  CatMenuFilePrint->SetCaption(calvenor::GetText(721));
  CatMenuEdit->SetCaption(calvenor::GetText(48));
  CatMenuInsertLine->SetCaption(calvenor::GetText(94));
  CatMenuDeleteLine->SetCaption(calvenor::GetText(95));
  CatMenuUndeleteRow->SetCaption(calvenor::GetText(982));
  CatMenuUndeleteRow->SetEnabled(false);
  CatMenuCopyRow->SetCaption(calvenor::GetText(1270));
  CatMenuCopyRow->SetEnabled(false);
  OKbtn->SetText(calvenor::GetText(74));
  readOnly_ = Switches.ReadOnlyUser;
  OKbtn->SetVisible(!readOnly_);
  CancelBtn->SetText(calvenor::GetText(344));
  CancelBtn->SetEnabled(true);
  // The buttons are set from the right edge, so this must follow SetBounds. At a width of 632 OK
  // stands at 545, Cancel at 462 and the colour button at 429.
  OKbtn->SetLeft(Width() - OKbtn->Width() - 12);
  CancelBtn->SetLeft(Width() - 2 * OKbtn->Width() - 20);
  colorBtn->SetLeft(CancelBtn->Left() - colorBtn->Width() - 8);
  const int headers[] = {779, 780, 785, 996, 997, 866, 867, 868};
  for (int c = 0; c < 8; ++c) catgrid->SetCells(c, 0, calvenor::GetText(headers[c]));

  std::vector<TCategoryRecord> records;
  const IoStatus st = ReadCategoryTable(CategoryFilePath(), records);
  // A file that is there but cannot be read is shown empty and is never
  // saved over; a missing one starts an empty table.
  loadFailed_ = !st.ok() && st.code != kIoFileNotFound;
  TCellTable cells(kCategoryCols, kCategoryGridRows);
  FillCategoryCells(records, cells);
  TGridCells grid(catgrid, kCategoryCols);
  // The blank rows are written too, so nothing from an earlier showing remains in the grid.
  for (int r = 1; r < kCategoryGridRows; ++r)
    for (int c = 0; c < kCategoryCols; ++c) grid.SetCell(c, r, cells.Cell(c, r));
  colorBtn->SetHint(calvenor::GetText(2035));
  colorBtn->SetShowHint(true);
  if (State.CompactMode) {
    Font()->SetSize(7);
    PlaceGrid();
    catgrid->SetDefaultRowHeight(15);
  }
  catMenuColMult->SetVisible(false);
  catMenuColAdd->SetVisible(false);
  GridFocus(0, 1);
  shown_ = true;
}

void TCategories::SetRowCommands(bool on) {
  CatMenuInsertLine->SetEnabled(on);
  CatMenuCopyRow->SetEnabled(on);
  CatMenuDeleteLine->SetEnabled(on);
}

void TCategories::GridFocus(int col, int row) {
  if (row >= 1 && row < catgrid->RowCount()) catgrid->SetRow(row);
  // Column 8 holds the colour letter and has no width, so the focus is not put there.
  if (col >= 0 && col < 8) catgrid->SetCol(col);
  if (catgrid->CanFocus()) catgrid->SetFocus();
  SetRowCommands(catgrid->Row() > 0 && currentRow_ > 0);
}

void TCategories::catgridGetEditText(TObject*, int ACol, int ARow, std::string&) {
  currentCol_ = ACol;
  currentRow_ = ARow;
  fieldEdited_ = false;
  if (ARow > 0) SetRowCommands(true);
}

void TCategories::catgridSetEditText(TObject*, int, int, const std::string&) { fieldEdited_ = false; }

void TCategories::catgridGetEditMask(TObject*, int ACol, int, std::string& Value) {
  // In an edit mask "c" allows any character without requiring one, so the mask only limits the
  // length. The lengths for code, description and postings equal the cuts in CheckCategoryCells;
  // if one is changed, the other has to follow.
  static const int lengths[] = {12, 34, 1, 13, 13, 7, 5, 1};
  if (ACol >= 0 && ACol < 8) Value = std::string(size_t(lengths[ACol]), 'c');
}

void TCategories::catGridMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (!DataFilesReachable() || Button != mbLeft) return;
  // The price commands are hidden first and come back only for a click in the amount or rate
  // column by the main user. A click anywhere else in the grid takes them away again.
  catMenuColMult->SetVisible(false);
  catMenuColAdd->SetVisible(false);
  int col = -1, row = -1;
  catgrid->MouseToCell(X, Y, col, row);
  if (row < 0 || col < 0) return;
  currentCol_ = col;
  currentRow_ = row;
  SetRowCommands(row > 0);
  if ((col == 5 || col == 6) && State.CurrentUserInitials.str() == MainConfig.MainUserInitials.str()) {
    const std::string header = TrimStr(catgrid->Cells(col, 0));
    catMenuColMult->SetCaption(calvenor::GetText(1595) + " " + header + "s");
    catMenuColAdd->SetCaption(calvenor::GetText(1596) + " " + header + "s");
    catMenuColMult->SetVisible(true);
    catMenuColAdd->SetVisible(true);
  }
}

void TCategories::catgridKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  switch (Key) {
    case VK_ESCAPE:
      OKBtnClick(CancelBtn);
      return;
    // The handler moves currentRow_ along with the grid and holds it between 1 and kCategoryRows +
    // 1. A page is 7 rows: page up from row 5 gives row 1, not -2.
    case VK_UP: if (currentRow_ > 1) --currentRow_; return;
    case VK_DOWN: if (currentRow_ < kCategoryRows + 1) ++currentRow_; return;
    case VK_PRIOR: currentRow_ = std::max(1, currentRow_ - 7); return;
    case VK_NEXT: currentRow_ = std::min(kCategoryRows + 1, currentRow_ + 7); return;
    default: break;
  }
  const bool altAlone = Shift == TShiftState{ssAlt};
  if (Key == VK_DELETE) {
    changed_ = true;
    fieldEdited_ = true;
  } else if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !fieldEdited_ && !altAlone) {
    changed_ = true;
  }
}

void TCategories::InsertRow() {
  TGridCells cells(catgrid, kCategoryCols);
  const RowEdit done = InsertTableRow(cells, currentRow_);
  if (done == RowEdit::kTableFull) ShowDialog(calvenor::GetText(2078), 0, "", "", calvenor::GetText(29), 3);
  if (done == RowEdit::kDone) changed_ = true;
}

void TCategories::DeleteRow() {
  TGridCells cells(catgrid, kCategoryCols);
  if (DeleteTableRow(cells, currentRow_) != RowEdit::kDone) return;
  CatMenuUndeleteRow->SetEnabled(true);
  changed_ = true;
}

void TCategories::CatEditClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Sender == CatMenuInsertLine) InsertRow();
  else if (Sender == CatMenuDeleteLine) DeleteRow();
}

void TCategories::CatMenuCopyRowClick(TObject*) {
  if (!DataFilesReachable()) return;
  TGridCells cells(catgrid, kCategoryCols);
  // A copied row is brought back by the undelete command just like a deleted one, so copying
  // followed by undeleting duplicates a row.
  if (CopyTableRow(cells, currentRow_) == RowEdit::kDone) CatMenuUndeleteRow->SetEnabled(true);
}

void TCategories::CatMenuUndeleteRowClick(TObject*) {
  if (!DataFilesReachable()) return;
  TGridCells cells(catgrid, kCategoryCols);
  const RowEdit done = UndeleteTableRow(cells, currentRow_);
  if (done == RowEdit::kTableFull) ShowDialog(calvenor::GetText(2078), 0, "", "", calvenor::GetText(29), 3);
  if (done == RowEdit::kDone) CatMenuUndeleteRow->SetEnabled(false);
}

void TCategories::catMenuColMultClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  // The choice is kept until MaskEdit1Exit applies it, together with currentCol_. The commands
  // appear only after a click in column 5 or 6.
  multiply_ = Sender != catMenuColAdd;
  const std::string header = TrimStr(catgrid->Cells(currentCol_, 0));
  Label1->SetLeft(5);
  Label1->SetTop(18);
  Label1->SetText(calvenor::GetText(multiply_ ? 1595 : 1596) + " " + header + "s " + calvenor::GetText(1597));
  // The label sizes itself to its text, so the edit field can be placed only after the text is
  // set.
  MaskEdit1->SetBounds(Label1->Left() + Label1->Width() + 5, 12, 60, 21);
  GroupBox1->SetBounds(catgrid->Left(), std::max(0, OKbtn->Top() - 10),
                       Label1->Left() + Label1->Width() + MaskEdit1->Width() + 10, OKbtn->Height() + 10);
  GroupBox1->SetVisible(true);
  if (MaskEdit1->CanFocus()) MaskEdit1->SetFocus();
}

void TCategories::MaskEdit1Exit(TObject*) {
  // Return calls this handler directly and hides the box; when the field then loses the focus the
  // hidden box ends the second call, so the factor is not applied twice.
  if (!GroupBox1->Visible()) return;
  const std::string text = TrimStr(MaskEdit1->GetText());
  // Without a number nothing changes (a factor that is not a number would
  // wipe out the column).
  if (!text.empty() && IsNumberText(text, true)) {
    TGridCells cells(catgrid, kCategoryCols);
    ApplyColumnFactor(cells, currentCol_, ParseReal(text), multiply_, State.CurrencySymbol);
  }
  // The text is emptied before the box is hidden, so an exit event raised by the hiding finds no
  // number to apply.
  MaskEdit1->SetText("");
  GroupBox1->SetVisible(false);
  GroupBox1->SetBounds(0, 0, 0, 0);
}

void TCategories::MaskEdit1KeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN) MaskEdit1Exit(Sender);
}

void TCategories::colorImageClick(TObject*) {
  if (currentRow_ < 1) return;
  const std::optional<char> picked = FormEntries.EventColors();
  // No value means that the choice was called off and the row stays as it is; a zero letter is a
  // real choice and clears the colour.
  if (!picked) return;
  const char letter = *picked;
  catgrid->SetCells(8, currentRow_, letter == 0 ? std::string() : std::string(1, letter));
  // The letter sits in the column without width, so the eight other cells are set again to their
  // own text to have the row drawn in its new colour.
  for (int c = 0; c < 8; ++c) catgrid->SetCells(c, currentRow_, catgrid->Cells(c, currentRow_));
  changed_ = true;
}

void TCategories::catgridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect, TGridDrawState State) {
  TCanvas* canvas = catgrid->Canvas();
  canvas->FillRect(Rect);
  // The background has just been filled, so the text is drawn with a clear brush that does not
  // paint over it.
  canvas->Brush()->SetStyle(bsClear);
  const std::string colour = ARow < 1 ? std::string() : TrimStr(catgrid->Cells(8, ARow));
  if (colour.empty()) {
    // The grid's ordinary way.
    canvas->TextOut(Rect.Left + 2, Rect.Top + 2, catgrid->Cells(ACol, ARow));
    return;
  }
  const char letter = colour[0];
  // A selected cell keeps the font colour it came with. Letters from A to P have a colour of their
  // own, and any other letter is drawn in black.
  if (!State.Contains(gdSelected))
    canvas->Font()->SetColor(letter >= 'A' && letter <= 'P' ? TColor(LetterColor(letter, clBlack)) : clBlack);
  canvas->TextOut(Rect.Left + 1, Rect.Top + 1, catgrid->Cells(ACol, ARow));
}

void TCategories::PrintTable() {
  TPrinter* printer = Printer();
  printer->SetOrientation(poPortrait);
  Screen()->SetCursor(crHourGlass);
  TFont* font = printer->Canvas()->Font();
  font->SetName("courier new");
  font->SetPitch(fpFixed);
  font->SetSize(8);
  TFontStyles style = catgrid->Font()->Style();
  font->SetStyle(style >> fsBold);
  if (!printer->Printing() && !printer->BeginDoc()) {
    Screen()->SetCursor(crDefault);
    return;
  }
  FixPrinterFont(printer);
  const int pageLines = 66;
  const int lineHeight = printer->PageHeight() / pageLines;
  auto heading = [&] {
    font->SetStyle(font->Style() | fsBold);
    printer->Canvas()->TextOut(4, 0, calvenor::GetText(1766));
    font->SetStyle(font->Style() >> fsBold);
  };
  heading();
  int line = 2;
  // The rows come from the grid and not from the file, so changes not yet saved are printed too.
  // Rows without a description are passed over.
  TGridCells cells(catgrid, kCategoryCols);
  for (int r = 1; r <= kCategoryRows; ++r) {
    if (TrimStr(cells.Cell(1, r)).empty()) continue;
    if (line >= pageLines) {
      printer->NewPage();
      heading();
      line = 2;
    }
    printer->Canvas()->TextOut(4, line * lineHeight, CategoryPrintLine(cells, r));
    ++line;
  }
  printer->EndDoc();
  Screen()->SetCursor(crDefault);
}

void TCategories::CatMenuFilePrintClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (!PrintDialog1->Execute()) return;
  try {
    PrintTable();
  } catch (const std::exception& e) {
    // PrintTable shows the hourglass and resets it only on its ordinary ways out, so the cursor
    // has to be restored here after an exception.
    Screen()->SetCursor(crDefault);
    ShowExceptionError(e, "ERDSPR");
  }
}

void TCategories::CatMenuHelpClick(TObject*) {
  if (!DataFilesReachable()) return;
  try {
    HelpCommand(HELP_CONTEXT, 1000);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "CATHLP");
  }
}

void TCategories::OKBtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Sender == CancelBtn) {
    // Without changes the window closes at once; otherwise only the answer 1 closes it, and any
    // other leaves the table open.
    if (!changed_ ||
        ShowDialog(calvenor::GetText(782), 3, calvenor::GetText(407), calvenor::GetText(408), "", 1) == 1)
      SetModalResult(mrCancel);
    return;
  }
  CancelBtn->SetEnabled(false);
  std::vector<TCategoryRecord> records;
  TGridCells cells(catgrid, kCategoryCols);
  const TRowFault fault = CheckCategoryCells(cells, records);
  if (fault) {
    ShowDialog(fault.Text, 0, "", "", calvenor::GetText(29), 3);
    // The row is set before GridFocus because that method reads currentRow_ when it enables the
    // row commands.
    currentRow_ = fault.Row;
    GridFocus(fault.Col, fault.Row);
    return;
  }
  const std::string path = CategoryFilePath();
  const TableSave result = SaveCategoryTable(path, records, loadFailed_, readOnly_);
  if (result != TableSave::kSaved) {
    // The window stays open after a failed save, so what the user typed is still in the grid.
    ShowDialog(TableSaveMessage(result, path), 0, "", "", calvenor::GetText(29), 3);
    return;
  }
  State.CategoryListStale = true;
  State.HuntCategoryListStale = true;
  SetModalResult(mrOk);
}

void TCategories::Timer1Timer(TObject*) {
  if (State.CompactMode || !shown_) return;
  TPlaceKeeper place(PersonalConfig.CategoriesWindow, kWidthHeightTopLeft);
  // The timer runs once a second, and this test keeps it from writing the configuration while the
  // window stands still.
  if (Width() == width_ && Height() == height_ && Top() == place.Top() && Left() == place.Left()) return;
  // The width goes back to 632 whatever the user did; only the height and the position are kept.
  width_ = 632;
  height_ = Height();
  place.SetTop(Top());
  place.SetLeft(Left());
  // The window gets its bounds first, since the grid and the buttons are placed from its width and
  // height.
  SetBounds(Left(), Top(), width_, height_);
  PlaceGrid();
  OKbtn->SetLeft(Width() - OKbtn->Width() - 12);
  CancelBtn->SetLeft(Width() - 2 * OKbtn->Width() - 20);
  colorBtn->SetLeft(CancelBtn->Left() - colorBtn->Width() - 8);
  place.SetWidth(width_);
  place.SetHeight(height_);
  (void)WritePersonalConfig();
}

void TCategories::FormClose(TObject*, TCloseAction&) { shown_ = false; }

// The call returns when the window is closed and gives no result; after a successful save the two
// stale flags in State are set.
void RunCategoryEditor() {
  TModalForm<TCategories> form(nullptr);
  form.ShowModal();
}

}  // namespace calvenor
