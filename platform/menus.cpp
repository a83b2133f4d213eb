#include "platform/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "platform/codepage.h"
#include "platform/forms.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/scriptedui.h"

namespace calvenor::platform {

struct TMenuItem::Impl {
  QAction* action = nullptr;
  QMenu* submenu = nullptr;
};

struct TMenu::Impl {
  QMenuBar* bar = nullptr;  // a main menu
  QMenu* popup = nullptr;   // a pop-up menu
  TForm* form = nullptr;    // the form a main menu sits on
  void Relayout() {
    if (bar == nullptr) return;
    bool any = false;
    for (QAction* a : bar->actions()) any = any || a->isVisible();
    const bool hidden = bar->isHidden();
    if (form == nullptr) return;
    if (any == hidden) {
      bar->setVisible(any);
      form->SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
    }
  }
};

namespace {

std::string StripAmpersand(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    out.push_back(s[i]);
  }
  return out;
}

QKeySequence KeySequenceOf(TShortCut sc) {
  if (sc == 0) return {};
  bool keypad = false;
  int key = DesktopKeyOf(uint16_t(sc & 0x1FFF), keypad);
  if (key == 0) return {};
  if (sc & scShift) key |= Qt::SHIFT;
  if (sc & scCtrl) key |= Qt::CTRL;
  if (sc & scAlt) key |= Qt::ALT;
  if (keypad) key |= Qt::KeypadModifier;
  return QKeySequence(key);
}

}  // namespace

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
  impl_->action = new QAction(nullptr);
  QObject::connect(impl_->action, &QAction::triggered, impl_->action, [this] {
    if (impl_->action->isCheckable()) impl_->action->setChecked(checked_);
    Click();
  });
}

TMenuItem::~TMenuItem() {
  for (TMenuItem* child : items_) child->parent_ = nullptr;
  if (parent_ != nullptr) parent_->Remove(this);
  delete impl_->submenu;
  delete impl_->action;
}

namespace {
// The caption with the short cut's name in the menu's second column.
QString ActionText(const std::string& caption, TShortCut sc) {
  QString text = internal::FromCp1252(caption);
  if (sc != 0) text += '\t' + KeySequenceOf(sc).toString(QKeySequence::NativeText);
  return text;
}
}  // namespace

void TMenuItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  impl_->action->setSeparator(caption == "-");
  impl_->action->setText(ActionText(caption_, shortCut_));
}

void TMenuItem::SetVisible(bool visible) {
  visible_ = visible;
  impl_->action->setVisible(visible);
  if (menu_ != nullptr && parent_ != nullptr && parent_->parent_ == nullptr) menu_->impl()->Relayout();
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  impl_->action->setEnabled(enabled);
}

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  if (checked) impl_->action->setCheckable(true);
  impl_->action->setChecked(checked);
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  // Short cuts are matched by the key dispatch (before OnKeyDown, and also
  // while the menu bar is hidden), so the menu only shows them.
  shortCut_ = shortCut;
  impl_->action->setText(ActionText(caption_, shortCut_));
}

int TMenuItem::MenuIndex() const { return parent_ != nullptr ? parent_->IndexOf(this) : -1; }

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

namespace {

// Where an item's children are shown: the menu bar or pop-up for a menu's
// root, else the item's own sub-menu.
QWidget* Container(TMenuItem* item, TMenu* menu) {
  if (item->Parent() == nullptr && menu != nullptr && menu->Items() == item) {
    if (menu->impl()->bar != nullptr) return menu->impl()->bar;
    return menu->impl()->popup;
  }
  auto* impl = item->impl();
  if (impl->submenu == nullptr) {
    impl->submenu = new QMenu;
    impl->action->setMenu(impl->submenu);
  }
  return impl->submenu;
}

}  // namespace

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item == nullptr || item == this) return;
  if (item->parent_ != nullptr) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  QWidget* container = Container(this, menu_);
  QAction* before = index < Count() ? items_[size_t(index)]->impl_->action : nullptr;
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  container->insertAction(before, item->impl_->action);
  item->menu_ = menu_;
  for (TMenuItem* child : item->items_) child->menu_ = menu_;
  if (menu_ != nullptr && parent_ == nullptr) menu_->impl()->Relayout();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  if (QWidget* container = (parent_ == nullptr && menu_ != nullptr && menu_->Items() == this)
                               ? Container(this, menu_)
                               : impl_->submenu)
    container->removeAction(item->impl_->action);
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TMenuItem* item = items_[size_t(index)];
  Remove(item);
  item->Free();
}

void TMenuItem::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
  for (TMenuItem* item : items_) {
    if (!item->enabled_) continue;
    if (item->shortCut_ == shortCut) return item;
    if (TMenuItem* found = item->FindShortCut(shortCut)) return found;
  }
  return nullptr;
}

namespace {

// Whether a caption, read without its accelerator marks, is `plain` (ignoring
// case), without making the stripped copy.
bool CaptionIs(const std::string& caption, const std::string& plain) {
  size_t j = 0;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    if (j == plain.size() || UpperCp1252(caption[i]) != UpperCp1252(plain[j])) return false;
    ++j;
  }
  return j == plain.size();
}

}  // namespace

TMenuItem* TMenuItem::FindIn(const std::string& name, const std::string& plain) {
  // A name matches only at its own length, and a caption only between the
  // plain text's length and twice it (each character behind its own "&"):
  // the lengths turn most items away before their letters are compared.
  const size_t shortest = plain.size(), longest = 2 * plain.size();
  for (TMenuItem* item : items_) {
    if (item->Name().size() == name.size() && SameText(item->Name(), name)) return item;
    const size_t length = item->caption_.size();
    if (length >= shortest && length <= longest && CaptionIs(item->caption_, plain)) return item;
    if (!item->items_.empty())
      if (TMenuItem* found = item->FindIn(name, plain)) return found;
  }
  return nullptr;
}

TMenuItem* TMenuItem::Find(const std::string& nameOrCaption) {
  return FindIn(nameOrCaption, StripAmpersand(nameOrCaption));
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

// ---- menus

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {}

TMenu::~TMenu() {
  // The items go with the menu's owner or with the menu; the widgets now.
  if (items_ != nullptr) {
    TMenuItem* root = items_;
    items_ = nullptr;
    root->Free();
  }
  delete impl_->bar;
  delete impl_->popup;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {
  impl_->bar = new QMenuBar;
  impl_->bar->setNativeMenuBar(false);
  items_ = new TMenuItem(nullptr);
  items_->menu_ = this;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
  impl_->popup = new QMenu;
  items_ = new TMenuItem(nullptr);
  items_->menu_ = this;
}

void TPopupMenu::Popup(int X, int Y) {
  if (OnPopup) OnPopup(this);
  if (DialogsScripted()) {
    ShownDialog shown;
    shown.Kind = DialogKind::Popup;
    shown.Name = Name();
    for (int i = 0; i < items_->Count(); ++i) {
      TMenuItem* item = items_->Items(i);
      if (item->Visible() && !item->IsLine()) shown.Choices.push_back(StripAmpersand(item->Caption()));
    }
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    if (!answer || answer->Item.empty()) return;
    TMenuItem* item = items_->Find(answer->Item);
    if (item == nullptr || !item->Visible() || !item->Enabled()) {
      ReportScriptFailure("Pop-up menu " + Name() + " has no visible, enabled item \"" + answer->Item + "\"");
      return;
    }
    item->Click();
    return;
  }
  impl_->popup->exec(QPoint(X, Y));
}

namespace internal {

QWidget* MenuBarWidget(TMainMenu* menu) { return menu != nullptr ? menu->impl()->bar : nullptr; }

void AttachMenuBar(TMainMenu* menu, QWidget* window, TForm* form) {
  QMenuBar* bar = menu->impl()->bar;
  menu->impl()->form = form;
  bar->setParent(window);
  bool any = false;
  for (QAction* a : bar->actions()) any = any || a->isVisible();
  bar->setVisible(any);
}

void PopupAt(TPopupMenu* menu, const QPoint& global) { menu->Popup(global.x(), global.y()); }

bool HandleShortCut(TMainMenu* menu, uint16_t key, TShiftState shift) {
  if (menu == nullptr || key == 0) return false;
  TMenuItem* item = menu->Items()->FindShortCut(ShortCut(key, shift));
  if (item == nullptr) return false;
  item->Click();
  return true;
}

}  // namespace internal

}  // namespace calvenor::platform
