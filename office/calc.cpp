#include "office/calc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/windowplace.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace calvenor {

TCalculator* Calculator = nullptr;
double CalcMemory[2] = {0, 0};

namespace {

constexpr int kCalcWidth = 162;
constexpr int kDefaultHeight = 357;
constexpr int kAmountWidth = 13;
constexpr int kMaxDecimals = 9;
constexpr size_t kClipboardLimit = kClipboardBufferSize - 1;
constexpr const char* kClipboardFullText =
    "The tape is longer than the clipboard holds; only its first lines were copied.";

std::string Trim(std::string_view s) { return TrimStr(s); }

bool IsAmountEnd(char c, char sep) { return (c >= '0' && c <= '9') || c == '.' || c == sep; }

// The tape computes with the amounts as shown: the trimmed text read back.
double ValueOf(const std::string& text) { return ParseReal(Trim(text)); }

}  // namespace

bool IsTapeOperator(char c) { return c == '*' || c == '+' || c == '-' || c == '/' || c == '='; }

double ApplyTapeOperator(char op, double amount, double total) {
  switch (op) {
    case '*': return total * amount;
    case '+': return total + amount;
    case '-': return total - amount;
    case '/': return amount == 0 ? 0 : total / amount;
    default: return total;
  }
}

// ---------------------------------------------------------------------------
// The tape

CalcTape::CalcTape(int rows) : rows_(size_t(std::max(rows, 2))) {}

void CalcTape::SetDecimals(int decimals) {
  decimals_ = std::clamp(decimals, 0, kMaxDecimals);
  decimalsKnown_ = true;
}

void CalcTape::Clear() {
  for (Row& r : rows_) r = Row{};
}

std::string CalcTape::FormatAmount(double value) const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals_, value);
  std::string s(buf);
  if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
  if (sep_ != '.')
    for (char& c : s)
      if (c == '.') c = sep_;
  return PadStr(s, -std::max(kAmountWidth, int(s.size())));
}

std::string CalcTape::FormatTotal(double value) const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.20f", value);
  std::string s(buf);
  if (sep_ != '.')
    for (char& c : s)
      if (c == '.') c = sep_;
  return s;
}

double CalcTape::TotalAbove(int row) const {
  if (row < 1) return 0;
  double total = ValueOf(rows_[size_t(row - 1)].Total);
  // A tape begun with "-" counts from the negative amount.
  if (rows_[size_t(row - 1)].Op == '-' && (row < 2 || rows_[size_t(row - 2)].Total.empty())) total = -total;
  return total;
}

CalcTape::KeyResult CalcTape::EnterKey(char key, bool fromEnter) {
  const std::string a = Trim(At(InputRow()).Amount);
  bool take = false;
  if (a.size() >= 2) take = true;
  // A lone "-" is a sign still waiting for its number; a one-digit amount
  // followed by "-" is a subtraction like any other.
  else if (a.size() == 1) take = a != "-";
  if (!take && key != '=') return KeyResult::kTyped;
  if (!TakeEntry(true, key, fromEnter)) return KeyResult::kRefused;
  // A "=" left on the input line writes the total line as well.
  if (At(InputRow()).Op == '=') TakeEntry(false, 0, false);
  return KeyResult::kTaken;
}

bool CalcTape::TakeEntry(bool withKey, char key, bool fromEnter) {
  const int n = RowCount();
  Row& in = rows_[size_t(n - 1)];
  std::string body;
  if (withKey) {
    const std::string cell = Trim(in.Amount);
    const std::string text = cell + key;
    if (IsTapeOperator(text[0])) {
      if (cell.empty()) {
        // The operator alone: it stays as the operator, without amount; a
        // "=" from Enter on a line with no operator waiting leaves no
        // operator (an empty line). After a trailing operator ("7.5+")
        // Enter asks for the total, as "=" does.
        if (fromEnter && key == '=' && (in.Op == ' ' || in.Op == 0)) {
          in.Op = ' ';
          body.clear();
        } else {
          in.Op = key;
          body = std::string(1, key);
        }
      } else {
        in.Op = text[0];
        body = text.substr(1);
      }
    } else {
      body = text;
    }
    // The amount without the key just appended must be a number.
    const std::string amount = Trim(body.empty() ? std::string_view() : std::string_view(body).substr(0, body.size() - 1));
    if (!amount.empty() && !IsNumberText(amount, true)) return false;
  } else {
    body = Trim(in.Amount);
    if (!body.empty() && !IsNumberText(body, true)) return false;
  }
  in.Amount = body;

  // Move the tape up one line; the input line's trailing operator becomes
  // the operator of the new input line. The lines already on the tape are
  // formatted (and a line without operator has its amount as total), so
  // they move as they are; only the line from the input is formatted.
  std::move(rows_.begin() + 1, rows_.end() - 1, rows_.begin());
  char newOp = ' ';
  Row& entered = rows_[size_t(n - 2)];
  entered.Op = in.Op;
  entered.Total = in.Total;
  std::string amount = Trim(in.Amount);
  if (!amount.empty() && !IsAmountEnd(amount.back(), sep_)) {
    newOp = amount.back();
    amount = Trim(std::string_view(amount).substr(0, amount.size() - 1));
  }
  entered.Amount = amount.empty() ? std::string() : FormatAmount(ParseReal(amount));
  if (entered.Op == ' ' || entered.Op == 0)
    entered.Total = entered.Amount.empty() ? std::string() : FormatTotal(ValueOf(entered.Amount));
  in.Op = newOp;

  // The total of the line just entered.
  const int l = n - 2;
  Row& line = rows_[size_t(l)];
  if (l < 1 || rows_[size_t(l - 1)].Total.empty() || line.Op == ' ' || line.Op == 0)
    line.Total = line.Amount.empty() ? std::string() : FormatTotal(ValueOf(line.Amount));
  else
    line.Total = FormatTotal(ApplyTapeOperator(line.Op, ValueOf(line.Amount), TotalAbove(l)));

  if (newOp == '=') {
    if (Trim(in.Amount) == "=") {
      line.Amount = FormatAmount(ValueOf(line.Total));
      in = Row{};
    } else {
      in.Total = line.Total;
      in.Amount = FormatAmount(ValueOf(line.Total));
    }
  } else {
    in.Amount.clear();
    in.Total.clear();
  }
  if (OnLineEntered) OnLineEntered(std::string(1, line.Op) + line.Amount);
  return true;
}

void CalcTape::Recalc(int row, bool editingAmount) {
  if (row < 2 || row >= RowCount()) return;
  int start = row;
  Row& first = rows_[size_t(row)];
  if ((first.Op == ' ' || first.Op == 0 || first.Op == '=') && editingAmount) {
    first.Total = Trim(first.Amount).empty() ? std::string() : FormatTotal(ValueOf(first.Amount));
    start = row + 1;
  }
  for (int r = start; r < RowCount(); ++r) {
    Row& cur = rows_[size_t(r)];
    const Row& above = rows_[size_t(r - 1)];
    const std::string amount = Trim(cur.Amount);
    const std::string totalAbove = Trim(above.Total);
    if (totalAbove.empty() || amount.empty()) continue;
    if (!IsNumberText(totalAbove, true) || !IsNumberText(amount, true)) continue;
    if (cur.Op == ' ' || cur.Op == 0) {
      cur.Total = FormatTotal(ValueOf(cur.Amount));
    } else if (cur.Op == '=') {
      cur.Total = FormatTotal(TotalAbove(r));
      cur.Amount = FormatAmount(TotalAbove(r));
    } else {
      cur.Total = FormatTotal(ApplyTapeOperator(cur.Op, ValueOf(cur.Amount), TotalAbove(r)));
    }
  }
}

std::vector<std::string> CalcTape::PrintLines(int fromRow) const {
  std::vector<std::string> lines;
  for (int r = std::max(fromRow, 0); r < RowCount(); ++r) {
    const Row& row = rows_[size_t(r)];
    if (Trim(row.Amount).empty()) continue;
    lines.push_back(std::string(1, row.Op == 0 ? ' ' : row.Op) + row.Amount);
  }
  return lines;
}

std::string CalcTape::LastAmount() const { return Trim(rows_[size_t(InputRow() - 1)].Amount); }

void CalcTape::Read(std::string_view path) {
  std::string content;
  if (path.empty() || !platform::ReadWholeFile(path, content, size_t(RowCount()) * TTapeLine::kSize).ok()) return;
  const size_t records = std::min(content.size() / TTapeLine::kSize, size_t(RowCount()));
  for (size_t i = 0; i < records; ++i) {
    const TTapeLine rec = DecodeRecord<TTapeLine>(reinterpret_cast<const uint8_t*>(content.data()) + i * TTapeLine::kSize);
    if (i == 0 && !decimalsKnown_) SetDecimals(std::min<int>(rec.Decimals, kMaxDecimals));
    Row& row = rows_[i];
    row.Op = rec.Operator == 0 ? ' ' : rec.Operator;
    const double amount = rec.Amount.value();
    const bool noAmount = amount == kNoTapeAmount;
    row.Amount = noAmount ? std::string() : FormatAmount(amount);
    // A line stored without amount and total had none: it reads back so,
    // so that the totals above a tape begun with "-" count as before.
    row.Total = noAmount && rec.Total.value() == 0 ? std::string() : FormatTotal(rec.Total.value());
  }
}

bool CalcTape::Save(std::string_view path) const {
  if (path.empty()) return false;
  std::string content;
  content.reserve(rows_.size() * TTapeLine::kSize);
  for (const Row& row : rows_) {
    TTapeLine rec;
    rec.Operator = row.Op == 0 ? ' ' : row.Op;
    const std::string amount = Trim(row.Amount);
    rec.Amount = amount.empty() ? kNoTapeAmount : ParseReal(amount);
    const std::string total = Trim(row.Total);
    rec.Total = total.empty() ? 0.0 : ParseReal(total);
    rec.Decimals = uint8_t(decimals_);
    const auto bytes = EncodeRecord(rec);
    content.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return platform::ReplaceFile(path, content).ok();
}

// ---------------------------------------------------------------------------
// The window

TCalculator::TCalculator(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  tape_.SetDecimalSep(State.DecimalSep);
  SetName("Calculator");
  SetBorderStyle(bsSingle);
  SetBounds(0, 0, kCalcWidth, kDefaultHeight);
  SetKeyPreview(true);

  MenuBar = new TMainMenu(this);
  calcFile = NewMenuItem(this, MenuBar->Items());
  calcPrint = NewMenuItem(this, calcFile, [this](TObject*) { calcPrintClick(calcPrint); });
  calcToClipbrd = NewMenuItem(this, calcFile, [this](TObject*) { CopyTape(); });
  calcTotExit = NewMenuItem(this, calcFile, [this](TObject*) { calcTotExitClick(calcTotExit); });
  calcExit = NewMenuItem(this, calcFile, [this](TObject*) { CancelBtnClick(calcExit); });
  CalcTools = NewMenuItem(this, MenuBar->Items());
  CalcErase = NewMenuItem(this, CalcTools, [this](TObject*) { CalcEraseClick(CalcErase); });
  calcUnerase = NewMenuItem(this, CalcTools, [this](TObject*) { calcUneraseClick(calcUnerase); });
  calcRecalc = NewMenuItem(this, CalcTools, [this](TObject*) {
    tape_.Recalc(std::max(calcGrid->Row(), 0), false);
    ShowTape();
  });
  calcIncDecimals = NewMenuItem(this, CalcTools, [this](TObject*) { ChangeDecimals(1); });
  calcDecDecimals = NewMenuItem(this, CalcTools, [this](TObject*) { ChangeDecimals(-1); });
  Mem1in = NewMenuItem(this, CalcTools, [this](TObject*) { MemInClick(0); });
  Mem1Out = NewMenuItem(this, CalcTools, [this](TObject*) { MemOutClick(0); });
  Mem2in = NewMenuItem(this, CalcTools, [this](TObject*) { MemInClick(1); });
  Mem2Out = NewMenuItem(this, CalcTools, [this](TObject*) { MemOutClick(1); });
  calcHelp = NewMenuItem(this, MenuBar->Items(), [this](TObject*) { calcHelpClick(calcHelp); });
  SetMenu(MenuBar);

  TransferBtn = new TButton(this);
  TransferBtn->SetName("TransferBtn");
  TransferBtn->OnClick = [this](TObject* Sender) { calcTotExitClick(Sender); };
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->OnClick = [this](TObject* Sender) { CancelBtnClick(Sender); };
  mem1Label = new TLabel(this);
  mem2Label = new TLabel(this);
  mem1Btn = new TEdit(this);
  mem2Btn = new TEdit(this);
  for (int m = 0; m < 2; ++m) {
    TEdit* edit = m == 0 ? mem1Btn : mem2Btn;
    edit->SetMaxLength(kAmountWidth);
    edit->OnExit = [this, m, edit](TObject*) {
      // A typed memory: its number, or 0.
      const std::string text = Trim(edit->GetText());
      CalcMemory[m] = IsNumberText(text, false) ? ParseReal(text) : 0;
      ShowMemories();
    };
  }
  for (int m = 0; m < 2; ++m) {
    TEdit* edit = m == 0 ? mem1Btn : mem2Btn;
    // A tape amount dropped on a memory is stored in it; pressing on a
    // memory drags its value.
    edit->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
      Accept = Source == calcGrid;
    };
    edit->OnDragDrop = [this, m](TObject*, TObject*, int, int) {
      CalcMemory[m] = dragValue_;
      ShowMemories();
    };
    edit->OnMouseDown = [edit](TObject*, TMouseButton Button, TShiftState, int, int) {
      if (Button == mbLeft) edit->BeginDrag(false);
    };
  }
  auto focusTape = [this](TObject*) { calcGrid->SetFocus(); };
  mem1Label->OnClick = focusTape;
  mem2Label->OnClick = focusTape;

  calcGrid = new TStringGrid(this);
  calcGrid->SetName("calcGrid");
  calcGrid->SetFixedCols(0);
  calcGrid->SetFixedRows(0);
  calcGrid->SetColCount(3);
  // The calculator takes every key itself (GridKeyPress), so that an
  // operator key acts on what has been typed so far.
  calcGrid->SetOptions(goVertLine | goHorzLine);
  calcGrid->SetDefaultRowHeight(18);
  calcGrid->OnKeyPress = [this](TObject* Sender, char& Key) { GridKeyPress(Sender, Key); };
  calcGrid->OnSelectCell = [this](TObject*, int ACol, int ARow, bool& CanSelect) {
    // The hidden total column is never edited.
    if (ACol == 2) CanSelect = false;
    const int previous = currentRow_;
    currentRow_ = ARow;
    freshCell_ = true;
    if (ARow != previous && previous >= 0 && tapeEdited_) LeaveEditedLine(previous);
  };

  calcGrid->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbLeft) return;
    int col = -1, row = -1;
    calcGrid->MouseToCell(X, Y, col, row);
    if (row < 0) return;
    if (row != tape_.InputRow() && Trim(tape_.At(row).Amount).empty()) {
      // A line without amount: back to the line clicked last, or to the
      // input line.
      Beep();
      if (lastRow_ >= 0 && lastRow_ != tape_.InputRow()) {
        calcGrid->SetRow(lastRow_);
        currentRow_ = lastRow_;
        freshCell_ = true;
      } else {
        CursorToInput();
      }
      return;
    }
    lastRow_ = row;
    // An amount can be dragged onto a memory.
    if (col == 1) {
      dragValue_ = ValueOf(tape_.At(row).Amount);
      calcGrid->BeginDrag(false);
    }
  };
  // A memory dropped on the tape goes into the amount under the mouse.
  calcGrid->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
    Accept = Source == mem1Btn || Source == mem2Btn;
  };
  calcGrid->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
    int col = -1, row = -1;
    calcGrid->MouseToCell(X, Y, col, row);
    if (row < 0) return;
    tape_.At(row).Amount = tape_.FormatAmount(CalcMemory[Source == mem2Btn ? 1 : 0]);
    tape_.Recalc(row, true);
    ShowTape();
  };

  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);
  Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

  tape_.OnLineEntered = [this](const std::string& line) { PrintEnteredLine(line); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
}


void TCalculator::FormShow(platform::TObject*) {
  using namespace platform;
  SetScaled(State.FormsScaled);
  tape_.SetDecimalSep(State.DecimalSep);
  SetAutoScroll(false);
  Calculator = this;
  tapeEdited_ = false;
  lastRow_ = -1;
  Records.WorkstationInfo.PendingKeystrokes.clear();
  SetCaption(calvenor::GetText(1499));

  tapePath_ = Paths.CalcPath.str();
  linePrinter_ = Switches.LinePrinterIndex;
  const int rows = PersonalConfig.CalcTapeLines > 0 ? PersonalConfig.CalcTapeLines : 100;
  tape_ = CalcTape(rows);
  tape_.OnLineEntered = [this](const std::string& line) { PrintEnteredLine(line); };
  calcGrid->SetRowCount(rows);

  const TPlaceKeeper place(PersonalConfig.CalculatorWindow, kTopLeftHeight);
  SetWidth(kCalcWidth);
  if (place.Height() > 0) {
    SetTop(place.Top());
    SetLeft(place.Left());
    SetHeight(place.Height());
  } else {
    SetHeight(kDefaultHeight);
    SetLeft(int(State.DeskLeft + (State.DeskWidth / 2.0 - 80)));
    SetTop(int(State.DeskTop + (State.DeskHeight / 2.0 - 138)));
  }
  calcGrid->SetBounds(2, 77, 150, std::max(Height() - 134, 40));
  SetColor(clBtnFace);

  const int right = ClientWidth() - 10;
  CancelBtn->SetCaption(calvenor::GetText(1498));
  CancelBtn->SetBounds(right - 60, 4, 60, 22);
  mem1Btn->SetBounds(right - 90, 29, 90, 21);
  mem2Btn->SetBounds(right - 90, 53, 90, 21);
  mem1Label->SetBounds(2, 32, right - 90 - 4, 16);
  mem2Label->SetBounds(2, 56, right - 90 - 4, 16);
  TransferBtn->SetCaption(calvenor::GetText(1897));
  TransferBtn->SetHint(calvenor::GetText(1898));
  TransferBtn->SetBounds(2, 4, 70, 22);
  TransferBtn->SetVisible(Standalone);
  calcGrid->SetColWidths(0, 10);
  calcGrid->SetColWidths(1, 115);
  calcGrid->SetColWidths(2, 0);

  CalcTools->SetCaption(calvenor::GetText(1500));
  CalcErase->SetCaption(calvenor::GetText(1501));
  calcUnerase->SetCaption(calvenor::GetText(1502));
  calcRecalc->SetCaption(calvenor::GetText(1503));
  calcRecalc->SetVisible(false);
  calcIncDecimals->SetCaption(calvenor::GetText(1504));
  calcDecDecimals->SetCaption(calvenor::GetText(1505));
  calcFile->SetCaption(calvenor::GetText(41));
  calcExit->SetCaption(calvenor::GetText(42));
  calcTotExit->SetCaption(calvenor::GetText(Standalone ? 1899 : 1506));
  calcPrint->SetCaption(calvenor::GetText(1507));
  calcToClipbrd->SetCaption(calvenor::GetText(1509));
  calcHelp->SetCaption(calvenor::GetText(43));
  mem1Label->SetCaption(calvenor::GetText(1514));
  mem2Label->SetCaption(calvenor::GetText(1515));
  Mem1in->SetCaption(calvenor::GetText(1510));
  Mem1Out->SetCaption(calvenor::GetText(1511));
  Mem2in->SetCaption(calvenor::GetText(1512));
  Mem2Out->SetCaption(calvenor::GetText(1513));

  ShowMemories();
  calcUnerase->SetEnabled(false);
  CalcErase->SetEnabled(true);
  tape_.Clear();
  for (int r = 0; r < rows; ++r) calcGrid->SetRowHeights(r, 18);
  ReadGrid();
  if (tapePrinting_) PrinterRoutine();
  tapeEdited_ = false;
  CursorToInput();
  // The keyboard starts on the tape, so that a sum typed at once lands on
  // the input line and Enter computes rather than pressing a button.
  SetActiveControl(calcGrid);
}

void TCalculator::ShowTape() {
  for (int r = 0; r < tape_.RowCount(); ++r) {
    const CalcTape::Row& row = tape_.At(r);
    calcGrid->SetCells(0, r, std::string(1, row.Op == 0 ? ' ' : row.Op));
    calcGrid->SetCells(1, r, row.Amount);
    calcGrid->SetCells(2, r, row.Total);
  }
}

void TCalculator::ShowMemories() {
  mem1Btn->SetText(tape_.FormatAmount(CalcMemory[0]));
  mem2Btn->SetText(tape_.FormatAmount(CalcMemory[1]));
}

void TCalculator::CursorToInput() {
  calcGrid->SetCol(1);
  calcGrid->SetRow(tape_.InputRow());
  currentRow_ = tape_.InputRow();
  freshCell_ = true;
}

void TCalculator::ReadGrid() {
  tape_.Read(tapePath_);
  ShowTape();
}

void TCalculator::SaveGrid() { (void)tape_.Save(tapePath_); }

void TCalculator::LeaveEditedLine(int row) {
  tape_.Recalc(row, true);
  SaveGrid();
  tape_.Clear();
  ReadGrid();
  tapeEdited_ = false;
}

void TCalculator::TypeIntoCell(int row, int col, char key) {
  CalcTape::Row& r = tape_.At(row);
  if (col == 0) {
    r.Op = key;
  } else {
    // The first key on a cell the cursor has just reached replaces it.
    if (freshCell_) r.Amount.clear();
    r.Amount += key;
  }
  freshCell_ = false;
  calcGrid->SetCells(0, row, std::string(1, r.Op == 0 ? ' ' : r.Op));
  calcGrid->SetCells(1, row, r.Amount);
}

void TCalculator::GridKeyPress(platform::TObject*, char& Key) {
  const int row = calcGrid->Row();
  const int col = calcGrid->Col();
  if (row < 0 || row >= tape_.RowCount()) return;
  const bool inputLine = row == tape_.InputRow();
  if (Key >= '0' && Key <= '9') {
    CalcErase->SetEnabled(true);
    if (!inputLine) tapeEdited_ = true;
    if (col == 1) TypeIntoCell(row, col, Key);
    Key = 0;
    return;
  }
  if (!inputLine && (Key == '-' || Key == '.')) tapeEdited_ = true;
  // Any other key first takes a leading blank off the cell.
  if (Key != '-' && Key != '.' && col == 1 && !tape_.At(row).Amount.empty() && tape_.At(row).Amount[0] == ' ')
    tape_.At(row).Amount.erase(0, 1);
  if (col == 0 && IsTapeOperator(Key)) {
    // An operator typed on a line's operator: recalculated from there.
    tape_.At(row).Op = Key;
    tape_.Recalc(row, false);
    SaveGrid();
    tape_.Clear();
    ReadGrid();
    tapeEdited_ = false;
    if (inputLine && Key == '=') tape_.EnterKey('=', false);
    ShowTape();
    Key = 0;
    return;
  }
  if (Key == '\r' && !inputLine) {
    tape_.At(row).Amount = PadStr(Trim(tape_.At(row).Amount), -kAmountWidth);
    if (tapeEdited_) LeaveEditedLine(row);
    ShowTape();
    CursorToInput();
    Key = 0;
    return;
  }
  if (inputLine && col == 1 && (IsTapeOperator(Key) || Key == '\r')) {
    const bool fromEnter = Key == '\r';
    if (tape_.EnterKey(fromEnter ? '=' : Key, fromEnter) == CalcTape::KeyResult::kTyped) {
      TypeIntoCell(row, col, Key);
    } else {
      ShowTape();
      CursorToInput();
    }
    Key = 0;
    return;
  }
  if (col == 1 && static_cast<unsigned char>(Key) >= 32) {
    if (!inputLine) tapeEdited_ = true;
    TypeIntoCell(row, col, Key);
  }
  Key = 0;
}

void TCalculator::FormKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  const bool ctrl = Shift.Contains(ssCtrl);
  auto done = [&Key] { Key = 0; };
  if (ctrl && (Key == VK_LEFT || Key == 'L')) return ChangeDecimals(1), done();
  if (ctrl && (Key == VK_RIGHT || Key == 'R')) return ChangeDecimals(-1), done();
  if (ctrl && Key == '1') return MemOutClick(0), done();
  if (ctrl && Key == '2') return MemOutClick(1), done();
  if (ctrl && Key == 'T') return calcTotExitClick(this), done();
  if (ctrl && Key == 'P') return calcPrintClick(this), done();
  if (ctrl && Key == 'E') {
    if (CalcErase->Enabled()) CalcEraseClick(this);
    return done();
  }
  if (ctrl && Key == 'U') return calcUneraseClick(this), done();
  if (ctrl && Key == 'C') {
    tape_.Recalc(std::max(calcGrid->Row(), 0), false);
    SaveGrid();
    tape_.Clear();
    ReadGrid();
    return done();
  }
  if (ctrl && Key == 'K') {
    if (linePrinter_ >= 0) PrinterRoutine();
    return done();
  }
  if (Key == VK_BACK && calcGrid->Focused() && calcGrid->Col() == 1 && calcGrid->Row() >= 0) {
    CalcTape::Row& r = tape_.At(calcGrid->Row());
    if (!r.Amount.empty()) r.Amount.pop_back();
    if (calcGrid->Row() != tape_.InputRow()) tapeEdited_ = true;
    freshCell_ = false;
    calcGrid->SetCells(1, calcGrid->Row(), r.Amount);
    return done();
  }
  if (Key == VK_RETURN && calcGrid->Focused()) {
    char enter = '\r';
    GridKeyPress(calcGrid, enter);
    return done();
  }
  if (Key == VK_HOME && calcGrid->Focused()) {
    // Home acts as Enter on the input line and as Down on a tape line.
    if (calcGrid->Row() == tape_.InputRow()) {
      char enter = '\r';
      GridKeyPress(calcGrid, enter);
    } else {
      if (tapeEdited_) LeaveEditedLine(calcGrid->Row());
      calcGrid->SetRow(std::min(calcGrid->Row() + 1, tape_.InputRow()));
    }
    return done();
  }
  if (Key == VK_F11) return MemInClick(0), done();
  if (Key == VK_F12) return MemInClick(1), done();
  if (Key == VK_ESCAPE) return CancelBtnClick(this), done();
  if (Key == VK_UP && calcGrid->Row() > 0 && calcGrid->Row() < tape_.InputRow() &&
      Trim(tape_.At(calcGrid->Row() - 1).Amount).empty()) {
    Beep();
    return done();
  }
  if ((Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_TAB) && tapeEdited_)
    LeaveEditedLine(calcGrid->Row());
}

void TCalculator::ChangeDecimals(int step) {
  SaveGrid();
  tape_.SetDecimals(tape_.Decimals() + step);
  tape_.Clear();
  ReadGrid();
  ShowMemories();
  CursorToInput();
}

void TCalculator::MemInClick(int memory) {
  const int row = std::max(calcGrid->Row(), 0);
  const int input = tape_.InputRow();
  double value = ValueOf(tape_.At(row).Amount);
  if (row == input && value == 0) value = ValueOf(tape_.At(input - 1).Amount);
  CalcMemory[memory] = value;
  ShowMemories();
}

void TCalculator::MemOutClick(int memory) {
  const int row = std::max(calcGrid->Row(), 0);
  CalcTape::Row& cell = tape_.At(row);
  const std::string value = tape_.FormatAmount(CalcMemory[memory]);
  const std::string current = Trim(cell.Amount);
  if (current.size() == 1 && IsTapeOperator(current[0]))
    cell.Amount = current + Trim(value);
  else
    cell.Amount = value;
  tape_.Recalc(row, true);
  ShowTape();
  calcUnerase->SetEnabled(false);
  CalcErase->SetEnabled(true);
}

void TCalculator::CalcEraseClick(platform::TObject*) {
  if (!CalcErase->Enabled()) return;
  SaveGrid();
  tape_.Clear();
  ShowTape();
  calcUnerase->SetEnabled(true);
  CalcErase->SetEnabled(false);
  CursorToInput();
}

void TCalculator::calcUneraseClick(platform::TObject*) {
  tape_.Clear();
  ReadGrid();
  calcUnerase->SetEnabled(false);
  CalcErase->SetEnabled(true);
  CursorToInput();
}

void TCalculator::CopyTape() {
  const int row = calcGrid->Row();
  std::string text;
  bool cut = false;
  for (const std::string& line : tape_.PrintLines(row >= 0 && row < tape_.InputRow() ? row : 0)) {
    if (text.size() + line.size() + 2 > kClipboardLimit) {
      cut = true;
      break;
    }
    text += line + "\r\n";
  }
  platform::SetClipboardText(text);
  if (cut) ShowDialog(kClipboardFullText, 0, calvenor::GetText(29));
}

void TCalculator::calcPrintClick(platform::TObject*) {
  auto* dialog = new platform::TPrintDialog(this);
  const bool ok = dialog->Execute();
  dialog->Free();
  if (ok) PrintTape();
}

void TCalculator::PrintTape() {
  try {
    platform::TPrinter* printer = platform::Printer();
    printer->SetOrientation(platform::poPortrait);
    const bool ownDocument = !printer->Printing();
    if (ownDocument && !printer->BeginDoc()) {
      // The user chose no PDF file for want of a printer: nothing to report.
      if (printer->Declined()) return;
      throw std::runtime_error("The printer cannot begin the document.");
    }
    platform::TFont* font = printer->Canvas()->Font();
    font->SetName("courier new");
    font->SetPitch(platform::fpFixed);
    font->SetSize(11);
    font->SetStyle({});
    FixPrinterFont(printer);
    const int row = calcGrid->Row();
    const double page = printer->PageHeight();
    int onPage = 0;
    for (const std::string& line : tape_.PrintLines(row >= 0 && row < tape_.InputRow() ? row : 0)) {
      if (onPage == 48) {
        printer->NewPage();
        onPage = 0;
      }
      const int y = int(page / 7.53 + onPage * (page / 54));
      printer->Canvas()->TextOut(4, y, line);
      ++onPage;
    }
    if (ownDocument) printer->EndDoc();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"CALCPR\"");
  }
}

void TCalculator::PrinterRoutine() {
  platform::TPrinter* printer = platform::Printer();
  if (!tapePrinting_) {
    savedPrinter_ = printer->PrinterIndex();
    printer->SetPrinterIndex(linePrinter_);
    if (!printer->BeginDoc()) {
      printer->SetPrinterIndex(savedPrinter_);
      if (!printer->Declined())
        ShowExceptionError("EPrinter", "The line printer cannot begin the document.", "\"CALCPR\"");
      return;
    }
    platform::TFont* font = printer->Canvas()->Font();
    font->SetName("courier new");
    font->SetPitch(platform::fpFixed);
    font->SetSize(11);
    font->SetStyle({});
    FixPrinterFont(printer);
    printLine_ = 0;
    tapePrinting_ = true;
  } else {
    if (printer->Printing()) printer->EndDoc();
    printer->SetPrinterIndex(savedPrinter_);
    tapePrinting_ = false;
  }
}

void TCalculator::PrintEnteredLine(const std::string& line) {
  if (!tapePrinting_) return;
  platform::TPrinter* printer = platform::Printer();
  const int lineHeight = printer->Canvas()->TextHeight("X") + 2;
  if ((printLine_ + 2) * lineHeight > printer->PageHeight()) {
    printer->NewPage();
    printLine_ = 0;
  }
  printer->Canvas()->TextOut(4, lineHeight * (printLine_ + 1), line);
  ++printLine_;
}

void TCalculator::calcTotExitClick(platform::TObject* Sender) {
  const std::string total = tape_.LastAmount();
  if (Standalone) Records.WorkstationInfo.PendingKeystrokes = total.substr(0, 15);
  platform::SetClipboardText(total);
  totalHandedBack_ = true;
  CancelBtnClick(Sender);
}

void TCalculator::CancelBtnClick(platform::TObject*) {
  SaveGrid();
  (void)WritePersonalConfig();
  SetModalResult(platform::mrCancel);
  if (!Modal()) Close();
}

void TCalculator::Timer1Timer(platform::TObject*) {
  TPlaceKeeper place(PersonalConfig.CalculatorWindow, kTopLeftHeight);
  if (Width() == kCalcWidth && Height() == place.Height() && Top() == place.Top() && Left() == place.Left()) return;
  SetWidth(kCalcWidth);
  place.Keep({Left(), Top(), 0, Height()});
  calcGrid->SetHeight(std::max(Height() - 134, 40));
  if (!State.CompactMode) (void)WritePersonalConfig();
}

void TCalculator::calcHelpClick(platform::TObject*) {
  try {
    platform::ShowHelpContext(295);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"CALCHLP\"");
  }
}

void TCalculator::FormClose(platform::TObject*, platform::TCloseAction&) {
  if (tapePrinting_) PrinterRoutine();
  tapeEdited_ = false;
  Timer1->SetEnabled(false);
  if (Calculator == this) Calculator = nullptr;
}

TCalculator::~TCalculator() {
  if (Calculator == this) Calculator = nullptr;
}

bool ShowCalculator(bool standalone) {
  auto* form = platform::CreateForm<TCalculator>(nullptr);
  form->Standalone = standalone;
  form->ShowModal();
  const bool handedBack = form->TotalHandedBack();
  form->Free();
  return !standalone && handedBack;
}

}  // namespace calvenor
