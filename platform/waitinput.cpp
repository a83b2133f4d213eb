#include "platform/waitinput.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/keys.h"

namespace calvenor::platform {

namespace {

// The input a wait holds back from the program's windows.
bool HeldInput(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    case QEvent::Close:
      return e->spontaneous();  // the close box, not the program's own Close
    default:
      return false;
  }
}

// The top-level widget an event goes to: the window of a widget, or the
// widget of a window of the desktop (input reaches the window first, and
// there it would move the focus before the widget sees it).
QWidget* TopLevelOf(QObject* watched) {
  if (auto* w = qobject_cast<QWidget*>(watched)) return w->window();
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == window) return top;
  }
  return nullptr;
}

// Holds back the input of the program's windows while one pass of a wait
// dispatches events (see PumpWaitEvents). Installed last, it sees each event
// before the program's own filters do.
class WaitInputHold : public QObject {
 public:
  WaitInputHold(std::vector<TTypedKey>& typed, QWidget* modalBefore) : typed_(typed), modalBefore_(modalBefore) {
    qApp->installEventFilter(this);
  }
  ~WaitInputHold() override { qApp->removeEventFilter(this); }
  WaitInputHold(const WaitInputHold&) = delete;
  WaitInputHold& operator=(const WaitInputHold&) = delete;

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!HeldInput(e)) return false;
    QWidget* top = TopLevelOf(watched);
    if (top == nullptr || OpenedDuringTheWait(top)) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
        NoteKey(static_cast<QKeyEvent*>(e));
        return true;
      case QEvent::ShortcutOverride:
        e->accept();  // taken here: no menu short cut or letter fires
        return true;
      case QEvent::Close:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        e->ignore();
        return true;
      default:
        return true;
    }
  }

 private:
  // A modal window (or a pop-up) that came up while the wait runs.
  bool OpenedDuringTheWait(QWidget* top) const {
    if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr && popup->window() == top) return true;
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal != modalBefore_ && modal->window() == top;
  }

  // A key press is noted once: the desktop's press goes to the window
  // first, and a press held there never reaches the widget.
  void NoteKey(const QKeyEvent* k) {
    const bool keypad = (k->modifiers() & Qt::KeypadModifier) != 0;
    const uint16_t vk = VirtualKeyOf(k->key(), keypad);
    TShiftState shift;
    if (k->modifiers() & Qt::ShiftModifier) shift << ssShift;
    if (k->modifiers() & Qt::AltModifier) shift << ssAlt;
    if (k->modifiers() & Qt::ControlModifier) shift << ssCtrl;
    const QString text = k->text();
    const char ch = TypedChar(vk, shift, text.isEmpty() ? U'\0' : text.toUcs4().value(0));
    if (vk == 0 && ch == 0) return;
    typed_.push_back(TTypedKey{vk, shift, ch, keypad});
  }

  std::vector<TTypedKey>& typed_;
  QPointer<QWidget> modalBefore_;
};

}  // namespace

bool PumpWaitEvents(std::vector<TTypedKey>& typed) {
  if (qApp == nullptr) return PumpEvents(&typed);
  // The keys go to the wait through the hold alone: a key typed into a
  // message opened meanwhile is that message's, not an answer to the wait.
  std::vector<TTypedKey> notedElsewhere;
  WaitInputHold hold(typed, QApplication::activeModalWidget());
  return PumpEvents(&notedElsewhere);
}


}  // namespace calvenor::platform
