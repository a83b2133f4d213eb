#pragma once
// The steps a form takes for each menu item and control it makes, in one
// place: made with an owner (which frees it), named, hung in its menu or
// placed in its parent, and given its click handler or bounds.

#include <string>

#include "platform/classes.h"
#include "platform/controls.h"
#include "platform/menus.h"

namespace calvenor::platform {

// A new item owned by `owner`, added at the end of `parent` (out of every
// menu while `parent` is nullptr, for the caller to add), named `name`
// (left unnamed when empty); choosing it fires `onClick`.
TMenuItem* NewMenuItem(TComponent* owner, TMenuItem* parent, TNotifyEvent onClick = {});
TMenuItem* NewMenuItem(TComponent* owner, TMenuItem* parent, const std::string& name, TNotifyEvent onClick = {});

// A new control of kind T owned by `owner`, named `name` (left unnamed when
// empty) and placed in `parent` (where its owner puts it when nullptr), then
// set to the given bounds.
template <class T>
T* NewControl(TComponent* owner, TWinControl* parent, const std::string& name) {
  auto* control = new T(owner);
  if (!name.empty()) control->SetName(name);
  if (parent != nullptr) control->SetParent(parent);
  return control;
}
template <class T>
T* NewControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
              int height) {
  T* control = NewControl<T>(owner, parent, name);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace calvenor::platform
