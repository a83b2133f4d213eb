#pragma once
// Main menus, pop-up menus and their items. Captions use "&" before the
// mnemonic letter and "-" for a separator line. A short cut is a
// virtual-key code with scShift, scCtrl and scAlt added (ShortCut builds it).
// Clicking an item does not check it: the handler sets Checked itself.
// Under test a pop-up menu passes through the scripted answers, which name
// the item chosen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/keys.h"

namespace calvenor::platform {

using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
inline TShortCut ShortCut(uint16_t key, TShiftState shift) {
  TShortCut s = key;
  if (shift.Contains(ssShift)) s |= scShift;
  if (shift.Contains(ssCtrl)) s |= scCtrl;
  if (shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

class TMenu;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool radio) { radioItem_ = radio; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int context) { helpContext_ = context; }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  bool IsLine() const { return caption_ == "-"; }

  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(size_t(index)); }
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Delete(int index);
  void Remove(TMenuItem* item);
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  // The enabled item (here or below, under enabled items) with this short cut.
  TMenuItem* FindShortCut(TShortCut shortCut);
  // The item (here or below) with this name or caption ("&" ignored), or nullptr.
  TMenuItem* Find(const std::string& nameOrCaption);

  // What choosing the item does: fires OnClick.
  void Click();
  TNotifyEvent OnClick;
  // Fires each time the item's sub-menu is about to show, before it is laid
  // out: the place to fill or change the items it shows (choosing an item
  // that opens a sub-menu is not a click).
  TNotifyEvent OnPopup;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend class TMenu;
  // Find with the caption to look for already stripped of its marks.
  TMenuItem* FindIn(const std::string& name, const std::string& plain);
  friend class TMainMenu;
  friend class TPopupMenu;
  std::unique_ptr<Impl> impl_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  bool checked_ = false;
  bool radioItem_ = false;
  TShortCut shortCut_ = 0;
  int helpContext_ = 0;
  std::string hint_;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_; }
  // The item with this name or caption anywhere in the menu, or nullptr.
  TMenuItem* Find(const std::string& nameOrCaption) const { return items_->Find(nameOrCaption); }

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  std::unique_ptr<Impl> impl_;
  TMenuItem* items_ = nullptr;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu at a point of the screen; returns when it is closed.
  void Popup(int X, int Y);
  // The control the menu was last shown for.
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
  TNotifyEvent OnPopup;

 private:
  TComponent* popupComponent_ = nullptr;
};

// Opens the item's sub-menu as a person does, each menu above it first:
// their OnPopup handlers fire as they would on the screen (for tests).
void SimulateMenuPopup(TMenuItem* item);

}  // namespace calvenor::platform
