#include "platform/grids.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/maskedit.h"

namespace calvenor::platform {

namespace {

constexpr int kTextRole = Qt::UserRole + 1;

class GridWidget : public internal::Hooked<QTableWidget> {
 public:
  using Hooked<QTableWidget>::Hooked;
  bool Editing() const { return state() == EditingState; }
  // Ends the edit under way, keeping what was typed.
  void FinishEdit() {
    if (QWidget* editor = indexWidget(currentIndex())) {
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
};

GridWidget* Table(const TStringGrid* g) { return static_cast<GridWidget*>(internal::Widget(g)); }

}  // namespace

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
  static QWidget* Editor(TStringGrid* g, QWidget* parent, int col, int row) {
    auto* edit = new QLineEdit(parent);
    std::string mask;
    if (g->OnGetEditMask) g->OnGetEditMask(g, col, row, mask);
    if (!mask.empty()) edit->setInputMask(internal::FromCp1252(TranslateEditMask(mask)));
    std::string text = g->Cells(col, row);
    if (g->OnGetEditText) g->OnGetEditText(g, col, row, text);
    edit->setText(internal::FromCp1252(text));
    edit->selectAll();  // typing replaces the cell, as in the grids the forms were made with
    return edit;
  }
  static void Commit(TStringGrid* g, QWidget* editor, int col, int row) {
    const std::string text = internal::ToCp1252(static_cast<QLineEdit*>(editor)->text());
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
    painter->save();
    GridAccess::Draw(g_, painter, option, index.column(), index.row());
    painter->restore();
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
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

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {
  auto* w = new GridWidget(this, 5, 5);
  w->horizontalHeader()->hide();
  w->verticalHeader()->hide();
  w->setItemDelegate(new GridDelegate(this));
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w->horizontalHeader()->setMinimumSectionSize(1);
  w->verticalHeader()->setMinimumSectionSize(1);
  internal::InitControl(this, w, w->viewport(), true);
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
                     }
                   });
  TControl::SetBounds(0, 0, 320, 120);
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::ColCount() const { return Table(this)->columnCount(); }
int TStringGrid::RowCount() const { return Table(this)->rowCount(); }

void TStringGrid::SetColCount(int n) {
  Table(this)->setColumnCount(std::max(1, n));
  SetDefaultColWidth(defaultColWidth_);
  ApplyFixed();
}

void TStringGrid::SetRowCount(int n) {
  Table(this)->setRowCount(std::max(1, n));
  SetDefaultRowHeight(defaultRowHeight_);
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
  w->horizontalHeader()->setDefaultSectionSize(width);
  for (int c = 0; c < w->columnCount(); ++c) w->setColumnWidth(c, width);
}

void TStringGrid::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = height;
  auto* w = Table(this);
  w->verticalHeader()->setDefaultSectionSize(height);
  for (int r = 0; r < w->rowCount(); ++r) w->setRowHeight(r, height);
}

int TStringGrid::Col() const { return Table(this)->currentColumn(); }
int TStringGrid::Row() const { return Table(this)->currentRow(); }
void TStringGrid::SetCol(int col) { Table(this)->setCurrentCell(std::max(0, Row()), col); }
void TStringGrid::SetRow(int row) { Table(this)->setCurrentCell(row, std::max(0, Col())); }

int TStringGrid::TopRow() const {
  const QModelIndex index = Table(this)->indexAt(QPoint(1, 1));
  return index.isValid() ? index.row() : 0;
}

void TStringGrid::SetTopRow(int row) {
  auto* w = Table(this);
  if (QTableWidgetItem* item = w->item(row, 0)) w->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int TStringGrid::LeftCol() const {
  const QModelIndex index = Table(this)->indexAt(QPoint(1, 1));
  return index.isValid() ? index.column() : 0;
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
  const QModelIndex index = Table(this)->indexAt(QPoint(x, y));
  col = index.isValid() ? index.column() : -1;
  row = index.isValid() ? index.row() : -1;
}

TRect TStringGrid::CellRect(int col, int row) const {
  auto* w = Table(this);
  const QRect r = w->visualRect(w->model()->index(row, col));
  if (!r.isValid()) return {};
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace calvenor::platform
