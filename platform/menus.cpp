#include "platform/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/codepage.h"
#include "platform/forms.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/scriptedui.h"

namespace calvenor::platform {

namespace {

// A sub-menu that takes its actions when it is first measured or about to
// show: the menu bar and the parent menu measure a sub-menu before they
// place it, so it is complete before anything depends on its size.
class LazyMenu : public QMenu {
 public:
  explicit LazyMenu(std::function<void()> fill) : fill_(std::move(fill)) {
    QObject::connect(this, &QMenu::aboutToShow, this, [this] { Fill(); });
  }
  QSize sizeHint() const override {
    Fill();
    return QMenu::sizeHint();
  }

 private:
  void Fill() const {
    if (!fill_) return;
    const std::function<void()> fill = std::move(fill_);
    fill_ = nullptr;
    fill();
  }
  mutable std::function<void()> fill_;
};

}  // namespace

// An item's Qt objects are made only when a menu that can show it needs
// them: the items right under a menu bar or pop-up menu at once, those of a
// sub-menu when the sub-menu is first measured or about to show. Until then
// the item's own fields are all there is of it (short cuts and look-ups use
// only them), and what the Qt objects get when they are made is the same
// as what the setters would have given them one by one.
struct TMenuItem::Impl {
  QAction* action = nullptr;
  QMenu* submenu = nullptr;
  bool checkable = false;     // checked once: the item keeps its check box
  bool hasSubmenu = false;    // had children once: the item keeps its sub-menu
  bool submenuFilled = false; // the sub-menu holds the children's actions

  // Whether the item is the root of a menu: its children sit in the bar or
  // the pop-up itself.
  static bool IsMenuRoot(const TMenuItem* item);
  // Where the children's actions are shown now: the bar or pop-up of a root,
  // the sub-menu once it has been filled, else nothing yet.
  static QWidget* ShownContainer(const TMenuItem* item);
  // The item's action, made with the item's state when first needed.
  static QAction* MakeAction(TMenuItem* item);
  // The item's sub-menu, made (empty) once the item has an action; it takes
  // the children's actions when it is first measured or about to show.
  static void MakeSubmenu(TMenuItem* item);
  static void FillSubmenu(TMenuItem* item);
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

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {}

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
  if (QAction* action = impl_->action) {
    action->setSeparator(caption == "-");
    action->setText(caption == "-" ? QString() : ActionText(caption_, shortCut_));
  }
}

void TMenuItem::SetVisible(bool visible) {
  visible_ = visible;
  if (impl_->action != nullptr) impl_->action->setVisible(visible);
  if (menu_ != nullptr && parent_ != nullptr && parent_->parent_ == nullptr) menu_->impl()->Relayout();
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (impl_->action != nullptr) impl_->action->setEnabled(enabled);
}

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  if (checked) impl_->checkable = true;
  if (QAction* action = impl_->action) {
    if (checked) action->setCheckable(true);
    action->setChecked(checked);
  }
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  // Short cuts are matched by the key dispatch (before OnKeyDown, and also
  // while the menu bar is hidden), so the menu only shows them.
  shortCut_ = shortCut;
  if (impl_->action != nullptr) impl_->action->setText(ActionText(caption_, shortCut_));
}

int TMenuItem::MenuIndex() const { return parent_ != nullptr ? parent_->IndexOf(this) : -1; }

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

bool TMenuItem::Impl::IsMenuRoot(const TMenuItem* item) {
  return item->parent_ == nullptr && item->menu_ != nullptr && item->menu_->Items() == item;
}

QWidget* TMenuItem::Impl::ShownContainer(const TMenuItem* item) {
  if (IsMenuRoot(item)) {
    if (item->menu_->impl()->bar != nullptr) return item->menu_->impl()->bar;
    return item->menu_->impl()->popup;
  }
  return item->impl_->submenuFilled ? item->impl_->submenu : nullptr;
}

QAction* TMenuItem::Impl::MakeAction(TMenuItem* item) {
  Impl* impl = item->impl_.get();
  if (impl->action != nullptr) return impl->action;
  auto* action = new QAction(nullptr);
  impl->action = action;
  QObject::connect(action, &QAction::triggered, action, [item] {
    if (item->impl_->action->isCheckable()) item->impl_->action->setChecked(item->checked_);
    item->Click();
  });
  // A separator is a line without a text (a style that shows a separator's
  // text would show the "-").
  if (item->caption_ == "-") action->setSeparator(true);
  else if (!item->caption_.empty() || item->shortCut_ != 0) action->setText(ActionText(item->caption_, item->shortCut_));
  if (!item->visible_) action->setVisible(false);
  if (!item->enabled_) action->setEnabled(false);
  if (impl->checkable) action->setCheckable(true);
  if (item->checked_) action->setChecked(true);
  if (impl->hasSubmenu) MakeSubmenu(item);
  return action;
}

void TMenuItem::Impl::MakeSubmenu(TMenuItem* item) {
  Impl* impl = item->impl_.get();
  impl->hasSubmenu = true;
  if (impl->submenu != nullptr || impl->action == nullptr) return;
  impl->submenu = new LazyMenu([item] { FillSubmenu(item); });
  // After the menu has taken its actions: the handler changes them as it
  // would change items already shown.
  QObject::connect(impl->submenu, &QMenu::aboutToShow, impl->submenu, [item] {
    if (item->OnPopup) item->OnPopup(item);
  });
  impl->action->setMenu(impl->submenu);
}

void TMenuItem::Impl::FillSubmenu(TMenuItem* item) {
  Impl* impl = item->impl_.get();
  if (impl->submenuFilled || impl->submenu == nullptr) return;
  impl->submenuFilled = true;
  for (TMenuItem* child : item->items_) impl->submenu->addAction(MakeAction(child));
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item == nullptr || item == this) return;
  if (item->parent_ != nullptr) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  if (!Impl::IsMenuRoot(this)) Impl::MakeSubmenu(this);
  QWidget* container = Impl::ShownContainer(this);
  QAction* before = container != nullptr && index < Count() ? items_[size_t(index)]->impl_->action : nullptr;
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  item->menu_ = menu_;
  for (TMenuItem* child : item->items_) child->menu_ = menu_;
  if (container != nullptr) container->insertAction(before, Impl::MakeAction(item));
  if (menu_ != nullptr && parent_ == nullptr) menu_->impl()->Relayout();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  if (QWidget* container = Impl::ShownContainer(this); container != nullptr && item->impl_->action != nullptr)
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
  // No item may reach the menu from here on: the items the menu owns are
  // freed after this body, when the menu is no longer a menu.
  if (items_ != nullptr) {
    TMenuItem* root = items_;
    items_ = nullptr;
    std::function<void(TMenuItem*)> forget = [&forget](TMenuItem* item) {
      item->menu_ = nullptr;
      for (TMenuItem* child : item->items_) forget(child);
    };
    forget(root);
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

void SimulateMenuPopup(TMenuItem* item) {
  std::vector<TMenuItem*> path;
  for (TMenuItem* i = item; i != nullptr && !TMenuItem::Impl::IsMenuRoot(i); i = i->Parent()) path.push_back(i);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    TMenuItem::Impl* impl = (*it)->impl();
    if (impl->submenu == nullptr) return;  // an item without a sub-menu opens nothing
    emit impl->submenu->aboutToShow();
  }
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
