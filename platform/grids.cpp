#include "platform/grids.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/maskedit.h"

namespace calvenor::platform {

namespace {

constexpr int kTextRole = Qt::UserRole + 1;

// The heading rows and columns stay put while the cells scroll: the grid's
// view scrolls by whole rows and columns and paints every cell but those
// wholly under the headings; the heading cells are then painted over the
// top and left bands of the viewport, in place (FixedRows x FixedCols at the
// corner, the heading rows under the columns shown, the heading columns
// beside the rows shown).
struct FixedBands {
  int rows = 0, cols = 0;  // heading rows and columns that exist
  int height = 0;          // of the heading rows
  int width = 0;           // of the heading columns
  int held = 0;            // while sizes change in a batch, laid out once after
};

// Lays the bands out once after a batch of size changes.
class HoldBands {
 public:
  explicit HoldBands(FixedBands& b) : b_(b) { ++b_.held; }
  ~HoldBands() { --b_.held; }
  HoldBands(const HoldBands&) = delete;
  HoldBands& operator=(const HoldBands&) = delete;

 private:
  FixedBands& b_;
};

class GridWidget : public internal::Hooked<QTableWidget> {
 public:
  using Hooked<QTableWidget>::Hooked;
  FixedBands bands;
  std::function<void()> onResized;
  std::function<void(QPainter*, const QStyleOptionViewItem&, int col, int row)> drawCell;
  bool InBands(const QPoint& p) const { return p.y() < bands.height || p.x() < bands.width; }
  // The heading column or row at a point of a band (-1 past the headings).
  int FixedColAt(int x) const {
    for (int c = 0, left = 0; c < bands.cols; left += columnWidth(c), ++c)
      if (x >= left && x < left + columnWidth(c)) return c;
    return -1;
  }
  int FixedRowAt(int y) const {
    for (int r = 0, top = 0; r < bands.rows; top += rowHeight(r), ++r)
      if (y >= top && y < top + rowHeight(r)) return r;
    return -1;
  }
  int FixedColLeft(int col) const {
    int left = 0;
    for (int c = 0; c < col; ++c) left += columnWidth(c);
    return left;
  }
  int FixedRowTop(int row) const {
    int top = 0;
    for (int r = 0; r < row; ++r) top += rowHeight(r);
    return top;
  }
  bool Editing() const { return state() == EditingState; }
  // Tab, Shift+Tab and the arrow keys pass the columns of width 0 (hidden
  // columns whose cells ride along with their rows) and the heading
  // columns: they go on in the direction they moved, Tab and Shift+Tab past
  // the end of a row to the next or previous row. Otherwise the keyboard
  // would stop in a cell nobody sees and what is typed next would go there.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    const QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    const bool across = action == MoveNext || action == MovePrevious;
    if (!across && action != MoveLeft && action != MoveRight) return next;
    const QModelIndex from = currentIndex();
    if (!next.isValid() || !from.isValid() || (columnWidth(next.column()) > 0 && next.column() >= bands.cols))
      return next;
    const int step = action == MoveNext || action == MoveRight ? 1 : -1;
    int row = from.row(), col = from.column();
    for (int guard = 0; guard <= 2 * columnCount(); ++guard) {
      col += step;
      if (col >= columnCount() || col < bands.cols) {
        row += step;
        if (!across || row < bands.rows || row >= rowCount()) return from;
        col = step > 0 ? bands.cols - 1 : columnCount();
        continue;
      }
      if (columnWidth(col) > 0) return model()->index(row, col);
    }
    return from;
  }
  // Ends the edit under way, keeping what was typed.
  void FinishEdit() {
    if (QWidget* editor = indexWidget(currentIndex())) {
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }

 protected:
  // Tab or Enter in a cell's editor moves to the next cell and opens the
  // editor there. When the grid refused the move (OnSelectCell) the cursor
  // stays on the cell left, and so does the editing: what is typed next
  // belongs in that cell, not in the one the key aimed at.
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
      QTableWidget::closeEditor(editor, hint);
      return;
    }
    const QModelIndex next =
        moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!next.isValid()) return;
    setCurrentIndex(next);
    if (currentIndex() == next && (next.flags() & Qt::ItemIsEditable)) edit(next);
  }
  // Headings are never selected: a press on them moves no cell.
  void mousePressEvent(QMouseEvent* e) override {
    if (!InBands(e->position().toPoint())) QTableWidget::mousePressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!InBands(e->position().toPoint())) QTableWidget::mouseDoubleClickEvent(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QTableWidget::resizeEvent(e);
    if (onResized) onResized();
  }
  // Scrolling moves the cells but not the headings painted over them.
  void scrollContentsBy(int dx, int dy) override {
    QTableWidget::scrollContentsBy(dx, dy);
    if (bands.rows > 0 || bands.cols > 0) viewport()->update();
  }
  void paintEvent(QPaintEvent* e) override {
    QTableWidget::paintEvent(e);
    if ((bands.rows == 0 && bands.cols == 0) || !drawCell) return;
    QPainter painter(viewport());
    const int grid = showGrid() ? 1 : 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor lineColor = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const int areaW = viewport()->width(), areaH = viewport()->height();
    auto paint = [&](int col, int x, int row, int y) {
      const int w = columnWidth(col), h = rowHeight(row);
      option.rect = QRect(x, y, w - grid, h - grid);
      option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
      painter.save();
      painter.setClipRect(QRect(x, y, w, h));
      drawCell(&painter, option, col, row);
      painter.restore();
      if (grid != 0) {
        painter.setPen(lineColor);
        painter.drawLine(x + w - 1, y, x + w - 1, y + h - 1);
        painter.drawLine(x, y + h - 1, x + w - 1, y + h - 1);
      }
    };
    // The heading rows under the columns shown, the heading columns beside
    // the rows shown, then the corner.
    for (int r = 0; r < bands.rows; ++r) {
      const int y = FixedRowTop(r);
      for (int c = bands.cols; c < columnCount(); ++c) {
        const int x = columnViewportPosition(c);
        if (x >= areaW) break;
        if (x + columnWidth(c) > bands.width) paint(c, x, r, y);
      }
    }
    for (int c = 0; c < bands.cols; ++c) {
      const int x = FixedColLeft(c);
      for (int r = bands.rows; r < rowCount(); ++r) {
        const int y = rowViewportPosition(r);
        if (y >= areaH) break;
        if (y + rowHeight(r) > bands.height) paint(c, x, r, y);
      }
    }
    for (int r = 0; r < bands.rows; ++r)
      for (int c = 0; c < bands.cols; ++c) paint(c, FixedColLeft(c), r, FixedRowTop(r));
  }
};

GridWidget* Table(const TStringGrid* g) { return static_cast<GridWidget*>(internal::Widget(g)); }

}  // namespace

// A cell's editor. It opens with its whole text selected (typing replaces
// the cell), the caret at the text's start: with the caret at the end, a
// text or mask wider than the cell is shown scrolled to its end, and once
// the first letter typed replaced the selection the box kept that letter out
// of sight while the rest was typed.
class CellEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void showEvent(QShowEvent* e) override {
    QLineEdit::showEvent(e);
    const int length = int(displayText().size());
    if (length > 0 && selectionStart() == 0 && cursorPosition() == length) setSelection(length, -length);
  }
};

// The property of a cell's editor that holds its mask's blank character.
constexpr const char* kMaskBlank = "calvenorMaskBlank";

struct GridAccess {
  static void Draw(TStringGrid* g, QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
    TCanvas* canvas = g->Canvas();
    internal::AttachCanvas(*canvas, painter);
    canvas->Font()->Assign(*g->Font());
    const bool fixed = col < g->fixedCols_ || row < g->fixedRows_;
    const bool selected = !fixed && (option.state & QStyle::State_Selected) != 0;
    canvas->Brush()->SetColor(fixed ? clBtnFace : selected ? clHighlight : clWindow);
    if (selected) canvas->Font()->SetColor(clHighlightText);
    const TRect r{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
    TGridDrawState state;
    if (selected) state.bits |= gdSelected;
    if ((option.state & QStyle::State_HasFocus) != 0) state.bits |= gdFocused;
    if (fixed) state.bits |= gdFixed;
    if (g->OnDrawCell) {
      g->OnDrawCell(g, col, row, r, state);
    } else {
      canvas->FillRect(r);
      canvas->Brush()->SetStyle(bsClear);
      canvas->TextOut(r.Left + 2, r.Top + 2, g->Cells(col, row));
    }
    internal::DetachCanvas(*canvas);
  }
  // The cell's text as typed. Under a mask the desktop's own text drops
  // every blank character, and the forms' masks use the blank as theirs, so
  // "Bank account" would come back as "Bankaccount": the shown text is taken
  // instead, its blank characters as blanks, without the places left empty
  // at its end. The blank is the one the editor was made with: the desktop
  // leaves a blank ' ' out of the mask it gives back, whose last character
  // is then a place ('x'), not the blank.
  static std::string EditorText(const QLineEdit* edit) {
    const QString mask = edit->inputMask();
    if (mask.isEmpty()) return internal::ToCp1252(edit->text());
    std::string shown = internal::ToCp1252(edit->displayText());
    const QVariant held = edit->property(kMaskBlank);
    const char blank = held.isValid() ? char(held.toInt()) : ' ';
    for (char& c : shown)
      if (c == blank) c = ' ';
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown;
  }
  static QWidget* Editor(TStringGrid* g, QWidget* parent, int col, int row) {
    auto* edit = new CellEdit(parent);
    internal::GuardLineEdit(edit);
    std::string mask;
    if (g->OnGetEditMask) g->OnGetEditMask(g, col, row, mask);
    if (!mask.empty()) {
      const std::string desktopMask = TranslateEditMask(mask);
      edit->setInputMask(internal::FromCp1252(desktopMask));
      if (!desktopMask.empty()) edit->setProperty(kMaskBlank, int(static_cast<unsigned char>(desktopMask.back())));
    }
    std::string text = g->Cells(col, row);
    if (g->OnGetEditText) g->OnGetEditText(g, col, row, text);
    edit->setText(internal::FromCp1252(text));
    edit->selectAll();  // typing replaces the cell, as in the grids the forms were made with
    return edit;
  }
  static void Commit(TStringGrid* g, QWidget* editor, int col, int row) {
    const std::string text = EditorText(static_cast<QLineEdit*>(editor));
    g->SetCells(col, row, text);
    if (g->OnSetEditText) g->OnSetEditText(g, col, row, text);
  }
  static bool& Moving(TStringGrid* g) { return g->moving_; }
};

namespace {

class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(TStringGrid* g) : g_(g) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Cells wholly under the headings are painted over; they are left out.
    const FixedBands& b = Table(g_)->bands;
    if (option.rect.bottom() < b.height || option.rect.right() < b.width) return;
    painter->save();
    GridAccess::Draw(g_, painter, option, index.column(), index.row());
    painter->restore();
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // A column of width 0 is hidden: an editor there would take what is
    // typed into a cell nobody sees.
    if (Table(g_)->columnWidth(index.column()) == 0) return nullptr;
    return GridAccess::Editor(g_, parent, index.column(), index.row());
  }
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    GridAccess::Commit(g_, editor, index.column(), index.row());
  }

 private:
  TStringGrid* g_;
};

}  // namespace

void TStringGrid::LayoutBands() {
  auto* w = Table(this);
  FixedBands& b = w->bands;
  if (b.held > 0) return;
  b.rows = std::min(fixedRows_, w->rowCount());
  b.cols = std::min(fixedCols_, w->columnCount());
  b.height = w->FixedRowTop(b.rows);
  b.width = w->FixedColLeft(b.cols);
  w->viewport()->update();
}

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {
  auto* w = new GridWidget(this, 5, 5);
  w->horizontalHeader()->hide();
  w->verticalHeader()->hide();
  w->setItemDelegate(new GridDelegate(this));
  w->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  w->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w->horizontalHeader()->setMinimumSectionSize(1);
  w->verticalHeader()->setMinimumSectionSize(1);
  internal::InitControl(this, w, w->viewport(), true);
  w->drawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
    GridAccess::Draw(this, painter, option, col, row);
  };
  QObject::connect(w->horizontalHeader(), &QHeaderView::sectionResized, w, [this] { LayoutBands(); });
  QObject::connect(w->verticalHeader(), &QHeaderView::sectionResized, w, [this] { LayoutBands(); });
  w->onResized = [this] { LayoutBands(); };
  SetColor(clWindow);
  SetDefaultColWidth(defaultColWidth_);
  SetDefaultRowHeight(defaultRowHeight_);
  ApplyFixed();
  QObject::connect(w, &QTableWidget::currentCellChanged, w,
                   [this, w](int row, int col, int previousRow, int previousCol) {
                     if (moving_ || row < 0 || col < 0) return;
                     bool can = !(col < fixedCols_ || row < fixedRows_);
                     if (can && OnSelectCell) OnSelectCell(this, col, row, can);
                     if (!can && previousRow >= 0 && previousCol >= 0) {
                       moving_ = true;
                       w->setCurrentCell(previousRow, previousCol);
                       moving_ = false;
                       return;
                     }
                     // A cell moved to under the headings scrolls into view.
                     if (can && row < TopRow()) SetTopRow(row);
                     if (can && col < LeftCol()) SetLeftCol(col);
                   });
  TControl::SetBounds(0, 0, 320, 120);
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::ColCount() const { return Table(this)->columnCount(); }
int TStringGrid::RowCount() const { return Table(this)->rowCount(); }

void TStringGrid::SetColCount(int n) {
  {
    HoldBands hold(Table(this)->bands);
    Table(this)->setColumnCount(std::max(1, n));
    SetDefaultColWidth(defaultColWidth_);
  }
  ApplyFixed();
}

void TStringGrid::SetRowCount(int n) {
  {
    HoldBands hold(Table(this)->bands);
    Table(this)->setRowCount(std::max(1, n));
    SetDefaultRowHeight(defaultRowHeight_);
  }
  ApplyFixed();
}

void TStringGrid::SetFixedCols(int n) {
  fixedCols_ = std::max(0, n);
  ApplyFixed();
}

void TStringGrid::SetFixedRows(int n) {
  fixedRows_ = std::max(0, n);
  ApplyFixed();
}

void TStringGrid::ApplyFixed() {
  // Heading cells are neither selected nor edited.
  auto* w = Table(this);
  LayoutBands();
  for (int r = 0; r < w->rowCount(); ++r)
    for (int c = 0; c < w->columnCount(); ++c) {
      QTableWidgetItem* item = w->item(r, c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setData(kTextRole, QByteArray());
        w->setItem(r, c, item);
      }
      const bool fixed = c < fixedCols_ || r < fixedRows_;
      Qt::ItemFlags flags = Qt::ItemIsEnabled;
      if (!fixed) flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
      item->setFlags(flags);
    }
  // The current cell starts at the first cell after the headings.
  const int row = w->currentRow(), col = w->currentColumn();
  if ((row < fixedRows_ || col < fixedCols_) && fixedRows_ < w->rowCount() && fixedCols_ < w->columnCount()) {
    moving_ = true;
    w->setCurrentCell(std::max(row, fixedRows_), std::max(col, fixedCols_));
    moving_ = false;
  }
}

std::string TStringGrid::Cells(int col, int row) const {
  QTableWidgetItem* item = Table(this)->item(row, col);
  return item != nullptr ? item->data(kTextRole).toByteArray().toStdString() : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  auto* w = Table(this);
  if (row < 0 || col < 0 || row >= w->rowCount() || col >= w->columnCount()) return;
  QTableWidgetItem* item = w->item(row, col);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    w->setItem(row, col, item);
  }
  item->setData(kTextRole, QByteArray::fromStdString(text));
  item->setText(internal::FromCp1252(text));
}

int TStringGrid::ColWidths(int col) const { return Table(this)->columnWidth(col); }
void TStringGrid::SetColWidths(int col, int width) { Table(this)->setColumnWidth(col, std::max(0, width)); }
int TStringGrid::RowHeights(int row) const { return Table(this)->rowHeight(row); }
void TStringGrid::SetRowHeights(int row, int height) { Table(this)->setRowHeight(row, std::max(0, height)); }

void TStringGrid::SetDefaultColWidth(int width) {
  defaultColWidth_ = width;
  auto* w = Table(this);
  {
    HoldBands hold(w->bands);
    w->horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < w->columnCount(); ++c) w->setColumnWidth(c, width);
  }
  LayoutBands();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = height;
  auto* w = Table(this);
  {
    HoldBands hold(w->bands);
    w->verticalHeader()->setDefaultSectionSize(height);
    for (int r = 0; r < w->rowCount(); ++r) w->setRowHeight(r, height);
  }
  LayoutBands();
}

int TStringGrid::Col() const { return Table(this)->currentColumn(); }
int TStringGrid::Row() const { return Table(this)->currentRow(); }
void TStringGrid::SetCol(int col) { Table(this)->setCurrentCell(std::max(0, Row()), col); }
void TStringGrid::SetRow(int row) { Table(this)->setCurrentCell(row, std::max(0, Col())); }

// The grid scrolls by whole rows and columns: scrolled by n rows, the rows
// band covers n more rows of the grid's own view, so the first row below it
// is FixedRows + n.
int TStringGrid::TopRow() const {
  auto* w = Table(this);
  return std::min(fixedRows_, w->rowCount()) + w->verticalScrollBar()->value();
}

void TStringGrid::SetTopRow(int row) {
  QScrollBar* bar = Table(this)->verticalScrollBar();
  bar->setValue(std::clamp(row - fixedRows_, bar->minimum(), bar->maximum()));
}

int TStringGrid::LeftCol() const {
  auto* w = Table(this);
  return std::min(fixedCols_, w->columnCount()) + w->horizontalScrollBar()->value();
}

void TStringGrid::SetLeftCol(int col) {
  QScrollBar* bar = Table(this)->horizontalScrollBar();
  bar->setValue(std::clamp(col - fixedCols_, bar->minimum(), bar->maximum()));
}

int TStringGrid::VisibleRowCount() const {
  auto* w = Table(this);
  int room = w->viewport()->height() - w->bands.height, n = 0;
  for (int r = TopRow(); r < w->rowCount() && w->rowHeight(r) <= room; ++r, ++n) room -= w->rowHeight(r);
  return n;
}

int TStringGrid::VisibleColCount() const {
  auto* w = Table(this);
  int room = w->viewport()->width() - w->bands.width, n = 0;
  for (int c = LeftCol(); c < w->columnCount() && w->columnWidth(c) <= room; ++c, ++n) room -= w->columnWidth(c);
  return n;
}

void TStringGrid::SetOptions(TGridOptions options) {
  options_ = options;
  auto* w = Table(this);
  w->setEditTriggers((options & goEditing) ? (QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                                              QAbstractItemView::EditKeyPressed)
                                           : QAbstractItemView::NoEditTriggers);
  w->setSelectionBehavior((options & goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  w->setShowGrid((options & (goVertLine | goHorzLine)) != 0);
  w->setTabKeyNavigation((options & goTabs) != 0);
  LayoutBands();
}

bool TStringGrid::EditorMode() const { return Table(this)->Editing(); }

void TStringGrid::SetEditorMode(bool on) {
  auto* w = Table(this);
  QTableWidgetItem* item = w->currentItem();
  if (item == nullptr) return;
  if (on && (options_ & goEditing)) w->editItem(item);
  if (!on && EditorMode()) w->FinishEdit();
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
  auto* w = Table(this);
  const FixedBands& b = w->bands;
  col = x < b.width ? w->FixedColAt(x) : w->columnAt(x);
  row = y < b.height ? w->FixedRowAt(y) : w->rowAt(y);
  if (col < 0 || row < 0) col = row = -1;
}

TRect TStringGrid::CellRect(int col, int row) const {
  auto* w = Table(this);
  if (col < 0 || row < 0 || col >= w->columnCount() || row >= w->rowCount()) return {};
  const FixedBands& b = w->bands;
  const bool fixedCol = col < fixedCols_, fixedRow = row < fixedRows_;
  const int x = fixedCol ? w->FixedColLeft(col) : w->columnViewportPosition(col);
  const int y = fixedRow ? w->FixedRowTop(row) : w->rowViewportPosition(row);
  // A cell scrolled away under the headings is not shown.
  if ((!fixedCol && x < b.width) || (!fixedRow && y < b.height)) return {};
  return {x, y, x + w->columnWidth(col), y + w->rowHeight(row)};
}

}  // namespace calvenor::platform
