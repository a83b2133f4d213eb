/*
 * Wraps a QSystemTrayIcon and turns its activations into OnDblClick, OnClick or the popup menu.
 * The handlers and the menu are looked up at each activation, so they may be set or replaced after
 * construction.
 */
#include "platform/trayicon.h"

#include <QCursor>
#include <QIcon>
#include <QSystemTrayIcon>

#include "platform/internal/qtbridge.h"
#include "platform/menus.h"

namespace calvenor::platform {

struct TTrayIcon::Impl {
  std::unique_ptr<QSystemTrayIcon> icon;
};

TTrayIcon::TTrayIcon(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
  impl_->icon = std::make_unique<QSystemTrayIcon>();
  // The icon is sender and context at once, so the connection ends with it; this object owns the
  // icon, which keeps the captured `this` valid.
  QObject::connect(impl_->icon.get(), &QSystemTrayIcon::activated, impl_->icon.get(),
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::DoubleClick && OnDblClick) OnDblClick(this);
                     if (reason == QSystemTrayIcon::Trigger && OnClick) OnClick(this);
                     if (reason == QSystemTrayIcon::Context && popupMenu_ != nullptr) {
                       // The signal carries only a reason and no position, so the menu opens at
                       // the mouse pointer.
                       const QPoint p = QCursor::pos();
                       popupMenu_->Popup(p.x(), p.y());
                     }
                   });
}

TTrayIcon::~TTrayIcon() { impl_->icon->hide(); }

bool TTrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TTrayIcon::Show() {
  if (!Available()) return false;
  impl_->icon->show();
  return true;
}

void TTrayIcon::Hide() { impl_->icon->hide(); }

bool TTrayIcon::Visible() const { return impl_->icon->isVisible(); }

bool TTrayIcon::LoadIcon(const std::string& path) {
  QIcon icon(internal::QtPathOf(path));
  // A QIcon made from an unreadable file need not be null, hence the check for sizes too. On
  // failure the icon set before stays.
  if (icon.isNull() || icon.availableSizes().isEmpty()) return false;
  impl_->icon->setIcon(icon);
  return true;
}

void TTrayIcon::SetHint(const std::string& hint) { impl_->icon->setToolTip(internal::FromCp1252(hint)); }

}  // namespace calvenor::platform
