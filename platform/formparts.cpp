/*
 * Makes menu items; the overload without a name passes an empty one to the other.
 */
#include "platform/formparts.h"

#include <utility>

namespace calvenor::platform {

TMenuItem* NewMenuItem(TComponent* owner, TMenuItem* parent, TNotifyEvent onClick) {
  return NewMenuItem(owner, parent, std::string(), std::move(onClick));
}

TMenuItem* NewMenuItem(TComponent* owner, TMenuItem* parent, const std::string& name, TNotifyEvent onClick) {
  auto* item = new TMenuItem(owner);
  if (!name.empty()) item->SetName(name);
  if (onClick) item->OnClick = std::move(onClick);
  // Added last, so the parent receives an item already named and with its handler.
  if (parent != nullptr) parent->Add(item);
  return item;
}

}  // namespace calvenor::platform
