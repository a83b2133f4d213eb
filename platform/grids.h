#pragma once
// String grids: a table of program-text cells. The first FixedRows rows and
// FixedCols columns are headings (grey, never selected or edited) that stay
// in place while the other cells scroll by whole rows and columns. With
// goEditing a cell is edited in place; OnGetEditMask gives the edit mask
// (maskedit.h notation) and OnGetEditText the text the editor starts with;
// OnSetEditText tells the text typed.

#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace calvenor::platform {

enum TGridOption : uint32_t {
  goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8, goRangeSelect = 16,
  goDrawFocusSelected = 32, goRowSizing = 64, goColSizing = 128, goEditing = 512, goTabs = 1024,
  goRowSelect = 2048, goAlwaysShowEditor = 4096, goThumbTracking = 8192
};
using TGridOptions = uint32_t;

enum TGridDrawFlag : uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
struct TGridDrawState {
  uint8_t bits = 0;
  bool Contains(TGridDrawFlag f) const { return (bits & f) != 0; }
};

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;

class TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;

  int ColCount() const;
  void SetColCount(int n);
  int RowCount() const;
  void SetRowCount(int n);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int n);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int n);
  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string& text);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int w);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int h);
  // The current cell (moving it asks OnSelectCell).
  int Col() const;
  void SetCol(int col);
  int Row() const;
  void SetRow(int row);
  // The first row below the heading rows and the first column right of the
  // heading columns (FixedRows and FixedCols when not scrolled).
  int TopRow() const;
  void SetTopRow(int row);
  int LeftCol() const;
  void SetLeftCol(int col);
  // Rows and columns shown whole beside the headings.
  int VisibleRowCount() const;
  int VisibleColCount() const;
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions options);
  bool EditorMode() const;
  void SetEditorMode(bool on);
  // The cell at a point of the client area (-1, -1 outside the cells).
  void MouseToCell(int x, int y, int& col, int& row) const;
  // Where a cell is in the client area; empty for a cell scrolled away
  // under the headings.
  TRect CellRect(int col, int row) const;
  TCanvas* Canvas() { return canvas_.get(); }

  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  // When set, cells are drawn by the handler on Canvas().
  TDrawCellEvent OnDrawCell;

 private:
  friend struct GridAccess;
  void ApplyFixed();
  void LayoutBands();
  std::unique_ptr<TCanvas> canvas_;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
  bool moving_ = false;
};

}  // namespace calvenor::platform
