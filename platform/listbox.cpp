#include "platform/listbox.h"

#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {

constexpr int kTextRole = Qt::UserRole + 1;  // the line as program text
constexpr int kDataRole = Qt::UserRole + 2;  // the attached object

class ListWidget : public internal::Hooked<QListWidget> {
 public:
  using Hooked<QListWidget>::Hooked;
  bool pressing = false;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    pressing = true;
    QListWidget::mousePressEvent(e);
    pressing = false;
  }
};

ListWidget* Box(const TListBox* lb) { return static_cast<ListWidget*>(internal::Widget(lb)); }

std::string ItemText(const QListWidgetItem* item) {
  return item != nullptr ? item->data(kTextRole).toByteArray().toStdString() : std::string();
}

QListWidgetItem* MakeItem(const std::string& s, intptr_t data) {
  auto* item = new QListWidgetItem(internal::FromCp1252(s));
  item->setData(kTextRole, QByteArray::fromStdString(s));
  item->setData(kDataRole, qlonglong(data));
  return item;
}

}  // namespace

struct ListBoxAccess {
  static void Draw(TListBox* lb, QPainter* painter, const QStyleOptionViewItem& option, int row) {
    TCanvas* canvas = lb->Canvas();
    internal::AttachCanvas(*canvas, painter);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    canvas->Font()->Assign(*lb->Font());
    canvas->Brush()->SetColor(selected ? clHighlight : (lb->Color() == clDefault ? clWindow : lb->Color()));
    if (selected) canvas->Font()->SetColor(clHighlightText);
    const TRect r{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
    TOwnerDrawState state;
    if (selected) state.bits |= odSelected;
    if (focused) state.bits |= odFocused;
    if (!lb->Enabled()) state.bits |= odDisabled;
    if (lb->OnDrawItem) {
      lb->OnDrawItem(lb, row, r, state);
    } else {
      canvas->FillRect(r);
      canvas->TextOut(r.Left + 2, r.Top, lb->Items()->Strings(row));
    }
    if (focused) canvas->DrawFocusRect(r);
    internal::DetachCanvas(*canvas);
  }
};

namespace {

class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawDelegate(TListBox* lb) : lb_(lb) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (lb_->Style() == lbStandard) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    ListBoxAccess::Draw(lb_, painter, option, index.row());
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (lb_->Style() == lbStandard) {
      QSize s = QStyledItemDelegate::sizeHint(option, index);
      s.setHeight(lb_->ItemHeight());
      return s;
    }
    int height = lb_->ItemHeight();
    if (lb_->Style() == lbOwnerDrawVariable && lb_->OnMeasureItem) {
      lb_->OnMeasureItem(lb_, index.row(), height);
      height = std::max(1, height);
    }
    return {option.rect.width(), height};
  }

 private:
  TListBox* lb_;
};

}  // namespace

class TListBoxItems : public TStrings {
 public:
  explicit TListBoxItems(TListBox* lb) : lb_(lb) {}
  QListWidget* W() const { return Box(lb_); }
  int Count() const override { return W()->count(); }
  std::string Strings(int index) const override { return ItemText(W()->item(index)); }
  void SetStrings(int index, const std::string& s) override {
    QListWidgetItem* item = W()->item(index);
    if (item == nullptr) return;
    item->setText(internal::FromCp1252(s));
    item->setData(kTextRole, QByteArray::fromStdString(s));
  }
  intptr_t ObjectData(int index) const override {
    QListWidgetItem* item = W()->item(index);
    return item != nullptr ? intptr_t(item->data(kDataRole).toLongLong()) : 0;
  }
  void SetObjectData(int index, intptr_t data) override {
    if (QListWidgetItem* item = W()->item(index)) item->setData(kDataRole, qlonglong(data));
  }
  void InsertObject(int index, const std::string& s, intptr_t data) override {
    W()->insertItem(std::clamp(index, 0, Count()), MakeItem(s, data));
  }
  int AddObject(const std::string& s, intptr_t data) override {
    int index = Count();
    if (lb_->sorted_) {
      // After the last line not greater than s.
      int lo = 0, hi = Count();
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (CompareText(Strings(mid), s) <= 0) lo = mid + 1;
        else hi = mid;
      }
      index = lo;
    }
    W()->insertItem(index, MakeItem(s, data));
    return index;
  }
  void Delete(int index) override { delete W()->takeItem(index); }
  void Clear() override { W()->clear(); }
  void BeginUpdate() override { W()->setUpdatesEnabled(false); }
  void EndUpdate() override { W()->setUpdatesEnabled(true); }

 private:
  TListBox* lb_;
};

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TListBoxItems>(this)), canvas_(std::make_unique<TCanvas>()) {
  auto* w = new ListWidget(this);
  w->setUniformItemSizes(true);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setItemDelegate(new OwnerDrawDelegate(this));
  w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  internal::InitControl(this, w, w->viewport(), true);
  SetColor(clWindow);
  QObject::connect(w, &QListWidget::currentRowChanged, w, [this, w](int) {
    // A line chosen with the keyboard is a click; a press reports its own.
    if (!w->pressing && !settingIndex_ && Focused()) Click();
  });
  TControl::SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox() = default;

TStrings* TListBox::Items() { return items_.get(); }
int TListBox::Count() const { return Box(this)->count(); }
TCanvas* TListBox::Canvas() {
  if (canvas_->Font()->Name() != Font()->Name() || canvas_->Font()->Height() != Font()->Height())
    canvas_->Font()->Assign(*Font());
  return canvas_.get();
}

int TListBox::ItemIndex() const { return Box(this)->currentRow(); }

void TListBox::SetItemIndex(int index) {
  settingIndex_ = true;
  auto* w = Box(this);
  if (index < 0 || index >= w->count()) {
    w->setCurrentRow(-1);
    w->clearSelection();
  } else if (multiSelect_) {
    w->setCurrentRow(index, QItemSelectionModel::NoUpdate);
  } else {
    w->setCurrentRow(index);
  }
  settingIndex_ = false;
}

bool TListBox::Selected(int index) const {
  QListWidgetItem* item = Box(this)->item(index);
  return item != nullptr && item->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
  QListWidgetItem* item = Box(this)->item(index);
  if (item == nullptr) return;
  settingIndex_ = true;
  if (!multiSelect_ && selected) Box(this)->setCurrentRow(index);
  else item->setSelected(selected);
  settingIndex_ = false;
}

int TListBox::SelCount() const {
  if (!multiSelect_) return -1;
  return int(Box(this)->selectedItems().size());
}

void TListBox::SetMultiSelect(bool on) {
  multiSelect_ = on;
  Box(this)->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListBox::SetSorted(bool on) {
  if (on && !sorted_) {
    TStringList sorted;
    for (int i = 0; i < items_->Count(); ++i) sorted.AddObject(items_->Strings(i), items_->ObjectData(i));
    sorted.Sort();
    auto* w = Box(this);
    w->clear();
    for (int i = 0; i < sorted.Count(); ++i) w->addItem(MakeItem(sorted.Strings(i), sorted.ObjectData(i)));
  }
  sorted_ = on;
}

void TListBox::SetStyle(TListBoxStyle style) {
  style_ = style;
  // Lines of one height let the view skip measuring each.
  Box(this)->setUniformItemSizes(style != lbOwnerDrawVariable);
  Box(this)->doItemsLayout();
}

void TListBox::RemeasureItems() { Box(this)->doItemsLayout(); }

void TListBox::SetItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  Box(this)->doItemsLayout();
}

int TListBox::TopIndex() const {
  auto* w = Box(this);
  const QModelIndex index = w->indexAt(QPoint(1, 1));
  return index.isValid() ? index.row() : 0;
}

void TListBox::SetTopIndex(int index) {
  auto* w = Box(this);
  if (QListWidgetItem* item = w->item(index)) w->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(TPoint p, bool Existing) const {
  auto* w = Box(this);
  const QModelIndex index = w->indexAt(QPoint(p.X, p.Y));
  if (index.isValid()) return index.row();
  return Existing ? -1 : w->count();
}

TRect TListBox::ItemRect(int index) const {
  auto* w = Box(this);
  QListWidgetItem* item = w->item(index);
  if (item == nullptr) return {};
  const QRect r = w->visualItemRect(item);
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void TListBox::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  Box(this)->setFrameShape(style == bsNoBorder ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TListBox::Clear() { items_->Clear(); }

void TListBox::BeforeMouseDown(int x, int y) {
  if (Box(this)->indexAt(QPoint(x, y)).isValid()) Click();
}

void TListBox::FontChanged() {
  TWinControl::FontChanged();
  if (style_ == lbStandard) {
    TCanvas measure;
    measure.Font()->Assign(*Font());
    itemHeight_ = measure.TextHeight("Wg");
  }
  canvas_->Font()->Assign(*Font());
  Box(this)->doItemsLayout();
}

// ---- TFileListBox

TFileListBox::TFileListBox(TComponent* AOwner) : TListBox(AOwner) { SetSorted(true); }

void TFileListBox::SetDirectory(const std::string& directory) {
  directory_ = directory;
  Update();
}

void TFileListBox::SetMask(const std::string& mask) {
  std::string m = mask;
  std::replace(m.begin(), m.end(), '\\', '/');
  const size_t slash = m.rfind('/');
  if (slash != std::string::npos) {
    directory_ = slash == 0 ? "/" : m.substr(0, slash);
    m = m.substr(slash + 1);
  }
  mask_ = m.empty() ? "*.*" : m;
  Update();
}

std::string TFileListBox::FileName() const {
  const int index = ItemIndex();
  if (index < 0) return {};
  return JoinPath(directory_, const_cast<TFileListBox*>(this)->Items()->Strings(index));
}

void TFileListBox::Update() {
  std::vector<std::string> masks;
  size_t start = 0;
  while (start <= mask_.size()) {
    size_t end = mask_.find(';', start);
    if (end == std::string::npos) end = mask_.size();
    std::string_view part(mask_.data() + start, end - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (!part.empty()) masks.emplace_back(part);
    start = end + 1;
  }
  std::string dir = directory_;
  std::replace(dir.begin(), dir.end(), '\\', '/');
  // The directory is read once; each name is matched against every mask
  // ("*.*" matches every name, with or without an extension).
  std::vector<std::string> names;
  // A directory that cannot be read lists no names.
  if (!ListFiles(dir, "*", names).ok()) names.clear();
  Items()->BeginUpdate();
  Items()->Clear();
  for (const std::string& name : names)
    if (std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(name, m); }))
      Items()->Add(name);
  Items()->EndUpdate();
}

}  // namespace calvenor::platform
