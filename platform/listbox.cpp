/*
 * Shows a list box through a QListView whose model keeps the lines held apart from the rows the
 * view has been told of. Changes made through TListBox or its TStrings reach LineModel, which
 * announces them at once or, between BeginUpdate and EndUpdate, leaves them for Publish. Lines are
 * stored in the model or fetched from the owner's routines on demand; an edit to fetched lines
 * first copies them in. Questions about rows, selection or geometry go through Synced, so that the
 * view's answer fits the lines. TFileListBox fills such a box with the names in a directory that
 * match its masks.
 */
#include "platform/listbox.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {

// One line of a list box: its text as program text and the number attached.
struct Line {
  std::string text;
  intptr_t data = 0;
};

// The lines of one list box. The view sees `published` rows; while the list
// is being updated (BeginUpdate), lines added at the end are only counted and
// announced to the view in one step, and any other change is announced as a
// reset, so filling a list of many lines costs no view work per line.
class LineModel : public QAbstractListModel {
 public:
  std::vector<Line> lines;
  // Lines kept by the box's owner (SetLineSource): while sourceCount >= 0,
  // `lines` is empty and the owner's routines give each line on demand.
  int sourceCount = -1;
  // Called whenever a line is read, painting included, so what the two routines capture must stay
  // valid until the lines are taken in or replaced. sourceData may be empty; each line's number is
  // then 0.
  std::function<std::string(int)> sourceText;
  std::function<intptr_t(int)> sourceData;
  // The row count the view was last told. During an update it can differ from Size(): smaller
  // after lines are added, larger after lines are removed.
  int published = 0;
  int updateDepth = 0;
  bool resetPending = false;

  int Size() const { return sourceCount >= 0 ? sourceCount : int(lines.size()); }
  std::string TextAt(int i) const {
    if (i < 0 || i >= Size()) return {};
    return sourceCount >= 0 ? sourceText(i) : lines[size_t(i)].text;
  }
  intptr_t DataAt(int i) const {
    if (i < 0 || i >= Size()) return 0;
    return sourceCount >= 0 ? (sourceData ? sourceData(i) : 0) : lines[size_t(i)].data;
  }
  // Takes the owner's lines into the box (before a line is changed here).
  void Materialize() {
    if (sourceCount < 0) return;
    std::vector<Line> all(static_cast<size_t>(sourceCount));
    // TextAt and DataAt ask the owner only while sourceCount is set, so the lines are copied out
    // before DropSource. Their count stays the same, so there is nothing to announce.
    for (int i = 0; i < sourceCount; ++i) all[size_t(i)] = Line{TextAt(i), DataAt(i)};
    DropSource();
    lines = std::move(all);
  }
  void DropSource() {
    sourceCount = -1;
    sourceText = nullptr;
    sourceData = nullptr;
  }

  // Gives published, not Size(): Qt requires the row count to change only between a begin and an
  // end call. The list is flat, so a row has no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : published; }
  QVariant data(const QModelIndex& index, int role) const override {
    // During an update a line may be gone while the view still counts its row: after one of 5
    // published lines is removed, row 4 is still known to the view but Size() is 4.
    if (!index.isValid() || index.row() >= Size()) return {};
    if (role == Qt::DisplayRole) return internal::FromCp1252(TextAt(index.row()));
    return {};
  }

  // Announces to the view what changed since the last announcement.
  void Publish() {
    if (resetPending) {
      beginResetModel();
      published = Size();
      resetPending = false;
      endResetModel();
    } else if (published < Size()) {
      // With 3 rows published and 5 lines held this announces rows 3 to 4; the last row is
      // inclusive.
      beginInsertRows(QModelIndex(), published, Size() - 1);
      published = Size();
      endInsertRows();
    }
  }
  void Insert(int index, Line line) {
    Materialize();
    if (updateDepth > 0) {
      if (index != int(lines.size())) resetPending = true;
      lines.insert(lines.begin() + index, std::move(line));
      return;
    }
    Publish();
    beginInsertRows(QModelIndex(), index, index);
    lines.insert(lines.begin() + index, std::move(line));
    published = int(lines.size());
    endInsertRows();
  }
  void Remove(int index) {
    Materialize();
    if (updateDepth > 0) {
      lines.erase(lines.begin() + index);
      resetPending = true;
      return;
    }
    Publish();
    beginRemoveRows(QModelIndex(), index, index);
    lines.erase(lines.begin() + index);
    published = int(lines.size());
    endRemoveRows();
  }
  void ReplaceAll(std::vector<Line> all) {
    DropSource();
    if (updateDepth > 0) {
      lines = std::move(all);
      resetPending = true;
      return;
    }
    beginResetModel();
    lines = std::move(all);
    published = int(lines.size());
    resetPending = false;
    endResetModel();
  }
  // Shows the owner's lines instead of the box's own.
  void ReplaceBySource(int count, std::function<std::string(int)> text, std::function<intptr_t(int)> data) {
    if (updateDepth > 0) {
      lines = {};
      sourceCount = count;
      sourceText = std::move(text);
      sourceData = std::move(data);
      resetPending = true;
      return;
    }
    beginResetModel();
    lines = {};
    sourceCount = count;
    sourceText = std::move(text);
    sourceData = std::move(data);
    published = count;
    resetPending = false;
    endResetModel();
  }
  void Changed(int index) {
    // A line added during an update has no row in the view yet; its text is read once Publish has
    // announced it.
    if (index < published) emit dataChanged(this->index(index), this->index(index));
  }
};

class ListView : public internal::Hooked<QListView> {
 public:
  using Hooked<QListView>::Hooked;
  bool pressing = false;
  LineModel* lineModel = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    pressing = true;
    QListView::mousePressEvent(e);
    pressing = false;
  }
};

ListView* Box(const TListBox* lb) { return static_cast<ListView*>(internal::Widget(lb)); }

// The view's model with every change announced, so rows, selection and
// geometry asked of the view match the lines.
LineModel* Synced(const TListBox* lb) {
  // This publishes even in the middle of an update, so asking for ItemIndex between additions
  // gives up the saving that BeginUpdate brings.
  LineModel* m = Box(lb)->lineModel;
  m->Publish();
  return m;
}

}  // namespace

struct ListBoxAccess {
  static void Draw(TListBox* lb, QPainter* painter, const QStyleOptionViewItem& option, int row) {
    TCanvas* canvas = lb->Canvas();
    internal::AttachCanvas(*canvas, painter);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    // The font is set afresh for each line, because the highlight colour given to a selected line
    // would otherwise carry over to the next.
    canvas->Font()->Assign(*lb->Font());
    canvas->Brush()->SetColor(selected ? clHighlight : (lb->Color() == clDefault ? clWindow : lb->Color()));
    if (selected) canvas->Font()->SetColor(clHighlightText);
    const TRect r{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
    TOwnerDrawState state;
    if (selected) state.bits |= odSelected;
    if (focused) state.bits |= odFocused;
    if (!lb->Enabled()) state.bits |= odDisabled;
    // A handler paints the line's background as well, as nothing is filled for it here; the brush
    // and font are already set for the line's state.
    if (lb->OnDrawItem) {
      lb->OnDrawItem(lb, row, r, state);
    } else {
      canvas->FillRect(r);
      canvas->TextOut(r.Left + 2, r.Top, lb->Items()->Strings(row));
    }
    if (focused) canvas->DrawFocusRect(r);
    // The painter belongs to the caller and serves for this paint only, so the canvas must let go
    // of it before returning.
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
    // Drawing through the canvas may change the painter's settings; saving and restoring them
    // keeps the change from the lines painted next.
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

// The box's lines as a TStrings. It stores none itself: each call goes to the LineModel of the
// box's widget, looked up at that moment, because the constructor of TListBox creates this object
// before the widget exists.
class TListBoxItems : public TStrings {
 public:
  explicit TListBoxItems(TListBox* lb) : lb_(lb) {}
  LineModel* M() const { return Box(lb_)->lineModel; }
  int Count() const override { return M()->Size(); }
  std::string Strings(int index) const override { return M()->TextAt(index); }
  void SetStrings(int index, const std::string& s) override {
    M()->Materialize();
    auto& lines = M()->lines;
    if (index < 0 || size_t(index) >= lines.size()) return;
    lines[size_t(index)].text = s;
    M()->Changed(index);
  }
  intptr_t ObjectData(int index) const override { return M()->DataAt(index); }
  void SetObjectData(int index, intptr_t data) override {
    M()->Materialize();
    auto& lines = M()->lines;
    if (index >= 0 && size_t(index) < lines.size()) lines[size_t(index)].data = data;
  }
  void InsertObject(int index, const std::string& s, intptr_t data) override {
    M()->Insert(std::clamp(index, 0, Count()), Line{s, data});
  }
  int AddObject(const std::string& s, intptr_t data) override {
    M()->Materialize();
    const auto& lines = M()->lines;
    int index = Count();
    // Equal lines stay in the order they came: adding a second "b" to "a", "b", "c" gives index 2.
    // The search relies on the lines already being in CompareText order.
    if (lb_->sorted_) {
      // After the last line not greater than s.
      index = int(std::upper_bound(lines.begin(), lines.end(), s,
                                   [](const std::string& v, const Line& l) { return CompareText(v, l.text) < 0; }) -
                  lines.begin());
    }
    M()->Insert(index, Line{s, data});
    return index;
  }
  void Delete(int index) override {
    if (index >= 0 && index < Count()) M()->Remove(index);
  }
  void Clear() override { M()->ReplaceAll({}); }
  void BeginUpdate() override {
    if (M()->updateDepth++ == 0) Box(lb_)->setUpdatesEnabled(false);
  }
  void EndUpdate() override {
    if (M()->updateDepth == 0) return;
    if (--M()->updateDepth > 0) return;
    auto* w = Box(lb_);
    // Read before Publish, since a reset makes the view forget its current line.
    const int current = w->currentIndex().row();
    const bool reset = M()->resetPending;
    M()->Publish();
    // A reset forgets the current line; the line at its place becomes current
    // again, as when the lines had changed one at a time.
    if (reset && current >= 0 && current < Count()) {
      // Keeps the currentRowChanged handler from reporting a click that the user did not make.
      lb_->settingIndex_ = true;
      w->selectionModel()->setCurrentIndex(M()->index(current),
                                           lb_->multiSelect_ ? QItemSelectionModel::NoUpdate
                                                             : QItemSelectionModel::ClearAndSelect);
      lb_->settingIndex_ = false;
    }
    w->setUpdatesEnabled(true);
  }

 private:
  TListBox* lb_;
};

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TListBoxItems>(this)), canvas_(std::make_unique<TCanvas>()) {
  auto* w = new ListView(this);
  w->lineModel = new LineModel();
  w->lineModel->setParent(w);
  w->setModel(w->lineModel);
  w->setUniformItemSizes(true);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setItemDelegate(new OwnerDrawDelegate(this));
  w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // nativeClick is true because the box calls Click itself, from the handler below and from
  // BeforeMouseDown.
  internal::InitControl(this, w, w->viewport(), true);
  SetColor(clWindow);
  QObject::connect(w->selectionModel(), &QItemSelectionModel::currentRowChanged, w,
                   [this, w](const QModelIndex&, const QModelIndex&) {
                     // A line chosen with the keyboard is a click; a press reports its own.
                     if (!w->pressing && !settingIndex_ && Focused()) Click();
                   });
  TControl::SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox() = default;

TStrings* TListBox::Items() { return items_.get(); }
int TListBox::Count() const { return Box(this)->lineModel->Size(); }
TCanvas* TListBox::Canvas() {
  if (canvas_->Font()->Name() != Font()->Name() || canvas_->Font()->Height() != Font()->Height())
    canvas_->Font()->Assign(*Font());
  return canvas_.get();
}

int TListBox::ItemIndex() const {
  Synced(this);
  // An invalid index has row -1, so the result is -1 when no line is current.
  return Box(this)->currentIndex().row();
}

// An index out of range leaves no line current and none selected. With multiple selection on, a
// valid index moves the current line and leaves the selection as it is.
void TListBox::SetItemIndex(int index) {
  LineModel* m = Synced(this);
  settingIndex_ = true;
  auto* w = Box(this);
  if (index < 0 || index >= m->published) {
    w->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    w->clearSelection();
  } else {
    w->selectionModel()->setCurrentIndex(m->index(index), multiSelect_ ? QItemSelectionModel::NoUpdate
                                                                        : QItemSelectionModel::ClearAndSelect);
  }
  settingIndex_ = false;
}

bool TListBox::Selected(int index) const {
  LineModel* m = Synced(this);
  if (index < 0 || index >= m->published) return false;
  return Box(this)->selectionModel()->isSelected(m->index(index));
}

void TListBox::SetSelected(int index, bool selected) {
  LineModel* m = Synced(this);
  if (index < 0 || index >= m->published) return;
  settingIndex_ = true;
  auto* w = Box(this);
  // With single selection, choosing a line also makes it current, so ItemIndex follows; in the
  // other cases only the line's selected state changes.
  if (!multiSelect_ && selected)
    w->selectionModel()->setCurrentIndex(m->index(index), QItemSelectionModel::ClearAndSelect);
  else
    w->selectionModel()->select(m->index(index), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  settingIndex_ = false;
}

int TListBox::SelCount() const {
  if (!multiSelect_) return -1;
  Synced(this);
  return int(Box(this)->selectionModel()->selectedIndexes().size());
}

void TListBox::SetMultiSelect(bool on) {
  multiSelect_ = on;
  Box(this)->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListBox::SetSorted(bool on) {
  // A box already sorted is not sorted again, and turning sorting off leaves the lines in the
  // order they have.
  if (on && !sorted_) {
    LineModel* m = Box(this)->lineModel;
    m->Materialize();
    std::vector<Line> lines = m->lines;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return CompareText(a.text, b.text) < 0; });
    m->ReplaceAll(std::move(lines));
  }
  sorted_ = on;
}

void TListBox::SetStyle(TListBoxStyle style) {
  style_ = style;
  // Lines of one height let the view skip measuring each.
  Box(this)->setUniformItemSizes(style != lbOwnerDrawVariable);
  PlaceLinesOnGrid();
  Box(this)->doItemsLayout();
}

// An owner-drawn line of fixed height is as wide as the list and ItemHeight
// high: the view places its lines on a grid of that height, stepping down a
// line at a time without asking for any line's size (a list of a hundred
// thousand lines is laid out without work per line beyond its place). The
// grid is one pixel wide: each line still takes the list's whole width.
void TListBox::PlaceLinesOnGrid() {
  Box(this)->setGridSize(style_ == lbOwnerDrawFixed ? QSize(1, itemHeight_) : QSize());
}

void TListBox::RemeasureItems() {
  Synced(this);
  Box(this)->doItemsLayout();
}

void TListBox::SetItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  PlaceLinesOnGrid();
  Box(this)->doItemsLayout();
}

int TListBox::TopIndex() const {
  Synced(this);
  // A point one pixel inside the corner of the viewport finds the first line shown. Where there is
  // no line, as in an empty box, the result is 0.
  const QModelIndex index = Box(this)->indexAt(QPoint(1, 1));
  return index.isValid() ? index.row() : 0;
}

void TListBox::SetTopIndex(int index) {
  LineModel* m = Synced(this);
  if (index >= 0 && index < m->published) Box(this)->scrollTo(m->index(index), QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(TPoint p, bool Existing) const {
  LineModel* m = Synced(this);
  const QModelIndex index = Box(this)->indexAt(QPoint(p.X, p.Y));
  if (index.isValid()) return index.row();
  // In a box of 5 lines, a point below the last one gives -1 with Existing set and 5 without it.
  return Existing ? -1 : m->published;
}

TRect TListBox::ItemRect(int index) const {
  LineModel* m = Synced(this);
  if (index < 0 || index >= m->published) return {};
  const QRect r = Box(this)->visualRect(m->index(index));
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void TListBox::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  Box(this)->setFrameShape(style == bsNoBorder ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TListBox::Clear() { items_->Clear(); }

// data may be shorter than texts: the lines left over keep the number 0. Text and number sit in
// one Line, so sorting moves them together.
void TListBox::SetLines(std::vector<std::string> texts, const std::vector<intptr_t>& data) {
  std::vector<Line> lines(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    lines[i].text = std::move(texts[i]);
    if (i < data.size()) lines[i].data = data[i];
  }
  if (sorted_)
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return CompareText(a.text, b.text) < 0; });
  Box(this)->lineModel->ReplaceAll(std::move(lines));
}

// text must be callable when count is above 0; a negative count is taken as 0. An unsorted box
// fetches no lines up front, so a long list costs little until its lines are read.
void TListBox::SetLineSource(int count, std::function<std::string(int)> text, std::function<intptr_t(int)> data) {
  LineModel* m = Box(this)->lineModel;
  m->ReplaceBySource(std::max(0, count), std::move(text), std::move(data));
  // A sorted list keeps its lines in its own order: it takes them in.
  if (sorted_) {
    // SetSorted sorts only when the flag goes from off to on, so the flag is cleared first. The
    // sort then fetches each line from the owner once and stores it in the box.
    sorted_ = false;
    SetSorted(true);
  }
}

void TListBox::BeforeMouseDown(int x, int y) {
  Synced(this);
  if (Box(this)->indexAt(QPoint(x, y)).isValid()) Click();
}

void TListBox::FontChanged() {
  TWinControl::FontChanged();
  // A standard box takes its line height from the font; an owner-drawn one keeps the height it
  // has.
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
  // For "*.txt; *.csv" the passes yield *.txt and *.csv; end is then 12, the length, and start
  // becomes 13, which ends the loop. Blank parts are dropped, and with no part left no name is
  // listed.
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
  // One update around clearing and filling gives the view a single reset. EndUpdate then makes the
  // line at the old row current again, whichever name now stands there.
  Items()->BeginUpdate();
  Items()->Clear();
  // A name that matches several masks is added once.
  for (const std::string& name : names)
    if (std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(name, m); }))
      Items()->Add(name);
  Items()->EndUpdate();
}

}  // namespace calvenor::platform
