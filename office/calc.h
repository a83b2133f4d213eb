#pragma once
// The calculator TCalculator (form Calculator): an adding machine with a
// paper tape. The user types amounts and operators on the input line at the
// bottom of the tape; every entry moves the tape up one line, and each line
// keeps its running total. The tape lives in the user's tape file
// CALC<initials>.DAF between uses.
//
// Openers create the form, show it modally and free it:
//   - for a number field ShowCalculator(false) answers whether the total
//     was handed back: it is then on the clipboard and the field takes it;
//   - the main window and the tray open it on their own with
//     ShowCalculator(true): the total then also goes into
//     TWorkstationInfo.PendingKeystrokes for the main window, which hands it
//     only to the program's own windows.
//
// The tape's rules are the plain class CalcTape below; the form shows it in
// its grid and calls it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// One line of the tape file CALC<initials>.DAF (14 bytes).
struct TTapeLine {
  static constexpr size_t kSize = 14;
  Real48 Amount;      // kNoTapeAmount: a line without amount
  Real48 Total;       // 0 when the line has none
  char Operator = ' ';
  uint8_t Decimals = 2;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Amount", self.Amount);
    v(6, "Total", self.Total);
    v(12, "Operator", self.Operator);
    v(13, "Decimals", self.Decimals);
  }
};

inline constexpr double kNoTapeAmount = -9080706;

// The new total of an operator: "*" total times amount, "+" plus, "-" minus,
// "/" divided by (0 for an amount of 0); "=" and any other character leave
// the total as it is.
double ApplyTapeOperator(char op, double amount, double total);

bool IsTapeOperator(char c);

// The two memories; they keep their values until the program ends.
extern double CalcMemory[2];

// The tape: rows of operator, amount (text as shown) and running total
// (text with 20 decimals); the last row is the input line.
class CalcTape {
 public:
  struct Row {
    char Op = ' ';
    std::string Amount;  // right-aligned in 13 characters, or empty
    std::string Total;   // 20 decimals, or empty
  };

  explicit CalcTape(int rows = 100);

  // The decimal separator the amounts and totals are shown with ("." until
  // set).
  void SetDecimalSep(char sep) { sep_ = sep; }

  int RowCount() const { return int(rows_.size()); }
  int InputRow() const { return RowCount() - 1; }
  Row& At(int row) { return rows_.at(size_t(row)); }
  const Row& At(int row) const { return rows_.at(size_t(row)); }

  int Decimals() const { return decimals_; }
  // Within 0..9; the amounts are formatted anew by the caller (save and
  // read the tape).
  void SetDecimals(int decimals);
  bool DecimalsKnown() const { return decimalsKnown_; }

  // Every operator a blank, amounts and totals empty.
  void Clear();

  // An amount as the tape shows it: the tape's decimals, padded on the left
  // to 13 characters.
  std::string FormatAmount(double value) const;
  std::string FormatTotal(double value) const;

  // An operator key ("*", "+", "-", "/", "=") typed in the amount of the
  // input line, or Enter there (key "=", fromEnter). kTyped: the key is
  // not an entry and goes into the cell as text; kTaken: the entry was
  // taken (the tape moved); kRefused: the amount is not a number (the
  // message was shown), nothing changed.
  enum class KeyResult { kTyped, kTaken, kRefused };
  KeyResult EnterKey(char key, bool fromEnter);

  // Recalculates the totals from `row` down (nothing for rows 0 and 1).
  // editingAmount: the row's amount was just edited, so a row without
  // operator (or "=") takes its own amount as total first.
  void Recalc(int row, bool editingAmount);

  // The printed form of the lines with an amount from `fromRow` on: the
  // operator followed by the amount.
  std::vector<std::string> PrintLines(int fromRow) const;

  // The trimmed amount of the last tape line (after "=" the total).
  std::string LastAmount() const;

  // Called with the printed form of every line entered.
  std::function<void(const std::string&)> OnLineEntered;

  // The tape file. Read: at most RowCount records; the first record's
  // decimals count while the tape's are not yet known. A file that cannot
  // be read leaves the tape empty. Save: one record per row, the whole file
  // replaced at once.
  void Read(std::string_view path);
  bool Save(std::string_view path) const;

 private:
  char sep_ = '.';
  bool TakeEntry(bool withKey, char key, bool fromEnter);
  double TotalAbove(int row) const;  // the total of row-1, negated after a tape begun with "-"
  std::vector<Row> rows_;
  int decimals_ = 2;
  bool decimalsKnown_ = false;
};

class TCalculator;

// The calculator while it is open (nullptr otherwise): the tray's Restore
// command closes it through CancelBtnClick.
extern TCalculator* Calculator;

// Opens the calculator modally and frees it. For a number field
// (standalone false): true when the user handed the total back, which is
// then on the clipboard. On its own (standalone true) the total also goes
// to the main window, and the opener learns nothing.
bool ShowCalculator(bool standalone);

class TCalculator : public platform::TForm {
 public:
  // Runs on its own (from the main window or the tray), set by its opener
  // before it is shown: the Transfer button and the total for the main window.
  bool Standalone = false;
  explicit TCalculator(platform::TComponent* AOwner);
  ~TCalculator() override;

  platform::TStringGrid* calcGrid;
  platform::TButton* CancelBtn;
  platform::TButton* TransferBtn;
  platform::TEdit* mem1Btn;
  platform::TEdit* mem2Btn;
  platform::TLabel* mem1Label;
  platform::TLabel* mem2Label;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* calcFile;
  platform::TMenuItem* calcPrint;
  platform::TMenuItem* calcToClipbrd;
  platform::TMenuItem* calcTotExit;
  platform::TMenuItem* calcExit;
  platform::TMenuItem* CalcTools;
  platform::TMenuItem* CalcErase;
  platform::TMenuItem* calcUnerase;
  platform::TMenuItem* calcRecalc;
  platform::TMenuItem* calcIncDecimals;
  platform::TMenuItem* calcDecDecimals;
  platform::TMenuItem* Mem1in;
  platform::TMenuItem* Mem1Out;
  platform::TMenuItem* Mem2in;
  platform::TMenuItem* Mem2Out;
  platform::TMenuItem* calcHelp;
  platform::TTimer* Timer1;

  void FormShow(platform::TObject* Sender);
  void ReadGrid();
  void SaveGrid();
  void CancelBtnClick(platform::TObject* Sender);
  void calcTotExitClick(platform::TObject* Sender);
  void calcPrintClick(platform::TObject* Sender);
  void CalcEraseClick(platform::TObject* Sender);
  void calcUneraseClick(platform::TObject* Sender);
  void ChangeDecimals(int step);
  void MemInClick(int memory);
  void MemOutClick(int memory);
  void PrinterRoutine();
  void Timer1Timer(platform::TObject* Sender);
  void calcHelpClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void GridKeyPress(platform::TObject* Sender, char& Key);
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);

  CalcTape& Tape() { return tape_; }
  // Shows the tape in the grid.
  void ShowTape();
  bool TapePrinting() const { return tapePrinting_; }
  // The total was handed back (the tape's total exit).
  bool TotalHandedBack() const { return totalHandedBack_; }

 private:
  // Recalculates from an edited line that the cursor leaves, saves and
  // reads the tape again.
  void LeaveEditedLine(int row);
  void CursorToInput();
  void TypeIntoCell(int row, int col, char key);
  void ShowMemories();
  void CopyTape();
  void PrintTape();
  void PrintEnteredLine(const std::string& line);
  CalcTape tape_;
  // The user's tape file and the line printer ("/LP="), as the calculator
  // opened.
  std::string tapePath_;
  int linePrinter_ = -1;
  bool tapePrinting_ = false;
  bool totalHandedBack_ = false;
  bool tapeEdited_ = false;  // a tape line was changed and is recalculated when left
  int savedPrinter_ = 0;     // the printer in use before tape printing
  int printLine_ = 0;
  int lastRow_ = -1;
  int currentRow_ = -1;
  bool freshCell_ = true;
  double dragValue_ = 0;  // the tape amount being dragged  // the cursor has just reached the cell: a key replaces it
};

}  // namespace calvenor
