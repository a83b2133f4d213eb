#pragma once
// The program's icon in the desktop's notification area, with its menu.
// Where the desktop has no such area there is no icon: Show returns false
// and the program keeps its window instead.

#include <memory>
#include <string>

#include "platform/classes.h"

namespace calvenor::platform {

class TPopupMenu;

class TTrayIcon : public TComponent {
 public:
  explicit TTrayIcon(TComponent* AOwner);
  ~TTrayIcon() override;
  // The desktop shows tray icons.
  static bool Available();
  // False (and nothing shown) without a tray.
  bool Show();
  void Hide();
  bool Visible() const;
  // The icon from a picture file (.ico or .png); false when unreadable.
  bool LoadIcon(const std::string& path);
  void SetHint(const std::string& hint);
  // Shown on a right click.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  TNotifyEvent OnDblClick;
  TNotifyEvent OnClick;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  TPopupMenu* popupMenu_ = nullptr;
};

}  // namespace calvenor::platform
