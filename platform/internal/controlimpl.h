#pragma once
// How a control and its Qt widget are joined. For the platform layer's own
// sources only.

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/controls.h"
#include "platform/menus.h"

class QLineEdit;

namespace calvenor::platform {

struct TControl::Impl {
  QPointer<QWidget> widget;      // the control's own widget
  QPointer<QWidget> input;       // where its mouse input arrives (a scroll area's viewport)
  QPointer<QWidget> client;      // where its child controls are placed
  bool nativeClick = false;      // the widget reports clicks itself (buttons)
  bool clickArmed = false;       // a left press landed on it (for OnClick on release)
  bool selfFree = false;         // a form that frees itself after closing
};

namespace internal {

// The link from a widget back to its control; cleared when the control goes.
struct HookBase {
  TControl* control = nullptr;
};

bool PreEvent(TControl* control, QWidget* target, QEvent* e);
void PostEvent(TControl* control, QWidget* target, QEvent* e);

// A widget of a control: its events pass through the control's dispatch
// before (keys, drags) and after (mouse, activation) the widget's own
// handling, so that mouse handlers see the widget's new state (a list box
// has selected the pressed line when OnMouseDown runs).
template <class W>
class Hooked : public W, public HookBase {
 public:
  template <class... A>
  explicit Hooked(TControl* c, A&&... args) : W(std::forward<A>(args)...) {
    control = c;
  }

 protected:
  bool event(QEvent* e) override {
    if (control != nullptr && PreEvent(control, this, e)) return true;
    QPointer<QWidget> guard(this);
    const bool result = W::event(e);
    if (guard && control != nullptr) PostEvent(control, this, e);
    return result;
  }
  // Overrides the scroll area's viewportEvent when W is one (same signature).
  bool viewportEvent(QEvent* e) {
    if constexpr (std::is_base_of_v<QAbstractScrollArea, W>) {
      QWidget* vp = this->viewport();
      if (control != nullptr && PreEvent(control, vp, e)) return true;
      QPointer<QWidget> guard(this);
      const bool result = W::viewportEvent(e);
      if (guard && control != nullptr) PostEvent(control, vp, e);
      return result;
    } else {
      return false;
    }
  }
};

// Joins a control to its widget: places it in the parent's client area,
// applies the control's bounds, font, colour and visibility, and routes its
// events. input is where mouse input arrives (default: the widget).
void InitControl(TControl* control, QWidget* widget, QWidget* input = nullptr, bool nativeClick = false);
QWidget* Widget(const TControl* control);
QWidget* InputWidget(const TControl* control);
QWidget* ClientWidget(const TControl* control);
// The control a widget belongs to (climbing to its parents), or nullptr.
TControl* ControlOf(const QObject* object);
// Routes the key events of an inner widget (a combo box's editor) to the control.
void RouteKeys(TControl* control, QWidget* inner);
// The control under a point of the screen and the point in its client area.
TControl* ControlAt(const QPoint& global, QPoint* local);
Qt::CursorShape CursorShape(TCursor cursor);

// Forms take part in the dispatch (closing, activation, resizing).
bool FormPreEvent(TForm* form, QWidget* target, QEvent* e);
void FormPostEvent(TForm* form, QWidget* target, QEvent* e);
// The menu bar widget of a main menu, and placing it on a form's window.
QWidget* MenuBarWidget(TMainMenu* menu);
void AttachMenuBar(TMainMenu* menu, QWidget* window, TForm* form);
// The control of a form that last had the focus (OnEnter fires only when
// the focus comes to a control its form did not have focused).
TWinControl* FormLastFocused(TForm* form);
void SetFormLastFocused(TForm* form, TWinControl* control);
// A key that is the short cut of an enabled item of the form's main menu
// clicks it; true when it did.
bool HandleShortCut(TMainMenu* menu, uint16_t key, TShiftState shift);
// Enter and Esc on a form with a default or cancel button click it (after
// OnKeyDown); true when the key was used so.
bool HandleDialogKey(TForm* form, TWinControl* focused, uint16_t key);
// Every key typed is noted for the waits that pump events.
void NoteTypedKey(uint16_t key, TShiftState shift, char typed, bool keypad);
// Shows a pop-up menu at a point of the screen (through the scripted
// answers in tests).
void PopupAt(TPopupMenu* menu, const QPoint& global);
// The control that holds the keyboard focus (during OnExit: the control
// receiving it).
TWinControl* FocusedControl();

// Characters that the office's files cannot hold never enter an edit box:
// GuardLineEdit takes them out of every change the user makes in a one-line
// box (typing, pasting, a drop) and names them (TellRefusedCharacters, the
// notice of SetRefusedCharactersNotice).
void GuardLineEdit(QLineEdit* edit);
void TellRefusedCharacters(const std::u32string& refused);

}  // namespace internal
}  // namespace calvenor::platform
