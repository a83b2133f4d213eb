#pragma once
// The rows of a table editor (accounts, categories): a grid whose row 0 holds
// the headings, rows 1 to the row before the last hold the table, and the
// last row is a scratch row that keeps the last deleted or copied row and is
// never saved. The row commands move whole rows, every column included, and
// never push a filled row off the end of the table.

#include <string>
#include <vector>

#include "platform/grids.h"

namespace calvenor {

// The cells of a table, by column and row.
class TRowCells {
 public:
  virtual ~TRowCells() = default;
  virtual int Rows() const = 0;  // the heading row and the scratch row included
  virtual int Cols() const = 0;
  virtual std::string Cell(int col, int row) const = 0;
  virtual void SetCell(int col, int row, const std::string& text) = 0;
  int ScratchRow() const { return Rows() - 1; }
};

// Cells held in memory: for loading, checking and tests.
class TCellTable : public TRowCells {
 public:
  TCellTable(int cols, int rows) : cols_(cols), cells_(size_t(rows), std::vector<std::string>(size_t(cols))) {}
  int Rows() const override { return int(cells_.size()); }
  int Cols() const override { return cols_; }
  std::string Cell(int col, int row) const override { return cells_.at(size_t(row)).at(size_t(col)); }
  void SetCell(int col, int row, const std::string& text) override { cells_.at(size_t(row)).at(size_t(col)) = text; }
  void SetRows(int rows) { cells_.resize(size_t(rows), std::vector<std::string>(size_t(cols_))); }

 private:
  int cols_;
  std::vector<std::vector<std::string>> cells_;
};

// The cells of a string grid.
class TGridCells : public TRowCells {
 public:
  TGridCells(platform::TStringGrid* grid, int cols) : grid_(grid), cols_(cols) {}
  int Rows() const override { return grid_->RowCount(); }
  int Cols() const override { return cols_; }
  std::string Cell(int col, int row) const override { return grid_->Cells(col, row); }
  void SetCell(int col, int row, const std::string& text) override { grid_->SetCells(col, row, text); }

 private:
  platform::TStringGrid* grid_;
  int cols_;
};

// Copies every cell of `from` whose row exists in `to` (rows and columns
// beyond either are left alone).
void CopyCells(const TRowCells& from, TRowCells& to);

// True when every cell of the row is empty or blank.
bool RowIsEmpty(const TRowCells& cells, int row);

enum class RowEdit {
  kDone,
  kNoRow,      // the current row is the heading or the scratch row: nothing done
  kTableFull,  // the last row of the table holds an entry: nothing done
};

// Rows from `current` on move down one row (the last row of the table takes
// the one before it) and the current row is emptied. Refused while the last
// row of the table holds anything, which would be lost.
RowEdit InsertTableRow(TRowCells& cells, int current);
// The current row goes into the scratch row, the rows below it move up one
// row and the last row of the table is emptied.
RowEdit DeleteTableRow(TRowCells& cells, int current);
// The current row is copied into the scratch row.
RowEdit CopyTableRow(TRowCells& cells, int current);
// Inserts a row at `current` as InsertTableRow does and fills it from the
// scratch row (which keeps its contents); refused as InsertTableRow is.
RowEdit UndeleteTableRow(TRowCells& cells, int current);

// A number with two decimals and a point as decimal separator.
std::string TwoDecimals(double value);

// The number a cell holds, its blanks around it dropped: 0 for an empty cell,
// and 0 after telling the user for a cell that holds no number.
double NumberCell(const std::string& cell);

// The row and column of a failed check with its message; row 0 = no fault.
struct TRowFault {
  int Row = 0;
  int Col = 0;
  std::string Text;
  explicit operator bool() const { return Row != 0; }
};

}  // namespace calvenor
