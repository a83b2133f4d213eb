/*
 * Moves whole rows inside a table by copying cell texts through the TRowCells interface, so the
 * same code serves a grid on screen and a table in memory. Each row command first checks that the
 * current row belongs to the table and changes nothing when it refuses. Deleting and copying leave
 * the row in the scratch row, and undeleting inserts an empty row and fills it from there.
 */
#include "cards/tablerows.h"

#include <algorithm>

#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"

namespace calvenor {

void CopyCells(const TRowCells& from, TRowCells& to) {
  const int rows = std::min(from.Rows(), to.Rows());
  const int cols = std::min(from.Cols(), to.Cols());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) to.SetCell(c, r, from.Cell(c, r));
}

bool RowIsEmpty(const TRowCells& cells, int row) {
  for (int c = 0; c < cells.Cols(); ++c)
    if (!TrimStr(cells.Cell(c, row)).empty()) return false;
  return true;
}

namespace {

void MoveRow(TRowCells& cells, int from, int to) {
  for (int c = 0; c < cells.Cols(); ++c) cells.SetCell(c, to, cells.Cell(c, from));
}

void EmptyRow(TRowCells& cells, int row) {
  for (int c = 0; c < cells.Cols(); ++c) cells.SetCell(c, row, "");
}

bool IsTableRow(const TRowCells& cells, int row) { return row >= 1 && row < cells.ScratchRow(); }

}  // namespace

RowEdit InsertTableRow(TRowCells& cells, int current) {
  if (!IsTableRow(cells, current)) return RowEdit::kNoRow;
  const int last = cells.ScratchRow() - 1;
  if (!RowIsEmpty(cells, last)) return RowEdit::kTableFull;
  // Runs from the bottom up, so each row is read before it is overwritten: with last 8 and current
  // 6, row 7 goes to 8, then 6 to 7.
  for (int r = last; r > current; --r) MoveRow(cells, r - 1, r);
  EmptyRow(cells, current);
  return RowEdit::kDone;
}

RowEdit DeleteTableRow(TRowCells& cells, int current) {
  if (!IsTableRow(cells, current)) return RowEdit::kNoRow;
  const int scratch = cells.ScratchRow();
  // Saved first, since the steps below overwrite or empty the current row.
  MoveRow(cells, current, scratch);
  for (int r = current; r < scratch - 1; ++r) MoveRow(cells, r + 1, r);
  EmptyRow(cells, scratch - 1);
  return RowEdit::kDone;
}

RowEdit CopyTableRow(TRowCells& cells, int current) {
  if (!IsTableRow(cells, current)) return RowEdit::kNoRow;
  MoveRow(cells, current, cells.ScratchRow());
  return RowEdit::kDone;
}

RowEdit UndeleteTableRow(TRowCells& cells, int current) {
  const RowEdit made = InsertTableRow(cells, current);
  if (made == RowEdit::kDone) MoveRow(cells, cells.ScratchRow(), current);
  return made;
}

double NumberCell(const std::string& cell) {
  const std::string t = TrimStr(cell);
  // The empty cell is sorted out before IsNumberText, so it gives 0 without a message.
  if (t.empty() || !IsNumberText(t, true)) return 0;
  return ParseReal(t);
}

std::string TwoDecimals(double value) {
  std::string text = FormatReal(2, value);
  if (State.DecimalSep != '.') std::replace(text.begin(), text.end(), State.DecimalSep, '.');
  return text;
}

}  // namespace calvenor
