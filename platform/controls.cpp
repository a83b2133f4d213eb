#include "platform/controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/timers.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

// Reaches the protected parts of controls for the dispatch below.
struct ControlAccess {
  static void BeforeMouseDown(TControl* c, int x, int y) { c->BeforeMouseDown(x, y); }
  static std::vector<TControl*>& Children(TWinControl* w) { return w->controls_; }
  static void FocusEntered(TWinControl* w) { w->FocusEntered(); }
};

namespace internal {

namespace {

QPointer<QWidget> g_focusWidget;
// A box that a click entered and whose entry selected its whole text: the
// click's own press, which comes after the entry, would drop that selection.
QPointer<QLineEdit> g_clickKeepsSelection;
// The control the keyboard went to last, and whether a click sent it there.
QPointer<QWidget> g_focusInWidget;
bool g_focusInByMouse = false;
TWinControl* g_focused = nullptr;

// The drag in progress (one at a time, as the pointer is one).
struct DragState {
  TControl* source = nullptr;
  bool pending = false;
  bool active = false;
  QPoint start;
  int threshold = 5;
  TControl* target = nullptr;
  bool accept = false;
  QPoint last;
  bool cursorShown = false;     // the drag's pointer is on show
  TCursor cursor = crDefault;   // which one
};
DragState g_drag;

// A drag held near the top or bottom edge of a scrolled control scrolls it
// a line per pointer move and per tick of this timer.
constexpr int kDragScrollBand = 8;       // pixels inside the edge
constexpr int kDragScrollInterval = 60;  // milliseconds between lines
TTimer* g_dragScrollTimer = nullptr;
QPoint g_lastPressGlobal;

// The last key event dispatched, so that an event a child ignored and Qt
// hands on to the parent is not dispatched twice.
struct KeySeen {
  const QEvent* event = nullptr;
  quint64 timestamp = 0;
  int key = 0;
  int type = 0;
} g_keySeen;
bool g_bypassKeys = false;
// An Alt chord (Alt without Ctrl) is offered to the key-down handlers before
// the menu bar may take it for a mnemonic: the chord already offered, and
// whether a handler took it, so that its key press is not offered again.
struct AltChord {
  bool pending = false;
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  bool taken = false;
} g_altChord;
quint64 g_simulatedStamp = 1000000000ull;

TShiftState ShiftFrom(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s;
  if (m & Qt::ShiftModifier) s << ssShift;
  if (m & Qt::AltModifier) s << ssAlt;
  if (m & Qt::ControlModifier) s << ssCtrl;
  if (b & Qt::LeftButton) s << ssLeft;
  if (b & Qt::RightButton) s << ssRight;
  if (b & Qt::MiddleButton) s << ssMiddle;
  return s;
}

TMouseButton ButtonFrom(Qt::MouseButton b) {
  if (b == Qt::RightButton) return mbRight;
  if (b == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

void OnFocusChanged(QWidget* old, QWidget* now) {
  g_clickKeepsSelection = nullptr;
  if (now == nullptr) return;  // the program lost the keyboard: nothing is left
  g_focusWidget = now;
  TControl* from = ControlOf(old);
  TControl* to = ControlOf(now);
  auto* wfrom = dynamic_cast<TWinControl*>(from);
  auto* wto = dynamic_cast<TWinControl*>(to);
  if (dynamic_cast<TForm*>(wfrom) != nullptr) wfrom = nullptr;
  if (dynamic_cast<TForm*>(wto) != nullptr) wto = nullptr;
  TForm* ff = from != nullptr ? from->ParentForm() : nullptr;
  TForm* tf = to != nullptr ? to->ParentForm() : nullptr;
  g_focused = wto;
  if (wfrom == wto) return;
  // Each form keeps its own focused control: moving between forms leaves
  // nothing and enters only a control its form did not have focused.
  if (wfrom != nullptr && ff == tf && wfrom->OnExit) wfrom->OnExit(wfrom);
  // The boxes and panels around the control left hear their exit too, from
  // the innermost out, when the focus goes outside them (a box checks what
  // was typed into it as a whole once the user leaves it).
  if (from != nullptr && ff != nullptr && ff == tf) {
    std::vector<TWinControl*> left;
    for (TWinControl* box = from->Parent(); box != nullptr && box != ff; box = box->Parent()) {
      bool holdsNew = false;
      for (TControl* c = to; c != nullptr && !holdsNew; c = c->Parent()) holdsNew = c == box;
      if (holdsNew) break;
      left.push_back(box);
    }
    for (TWinControl* box : left)
      if (box->OnExit) box->OnExit(box);
  }
  // An exit that sent the focus elsewhere (a box refused what was typed and
  // keeps the caret, a box sends it on) has entered that control already:
  // the control first aimed at is not entered.
  if (QApplication::focusWidget() != now) return;
  if (wto != nullptr && tf != nullptr && FormLastFocused(tf) != wto) {
    SetFormLastFocused(tf, wto);
    ControlAccess::FocusEntered(wto);
    QPointer<QLineEdit> entered(qobject_cast<QLineEdit*>(now));
    if (wto->OnEnter) wto->OnEnter(wto);
    // A box whose entry selects its whole text (an end time preset to the
    // begin time, to be typed over) keeps it selected through the click
    // that entered it, so what the user types replaces the text instead of
    // landing in the middle of it.
    if (entered && QApplication::focusWidget() == now && g_focusInWidget == now && g_focusInByMouse &&
        !entered->text().isEmpty() && entered->selectedText() == entered->text())
      g_clickKeepsSelection = entered;
  } else if (tf != nullptr && wto != nullptr) {
    SetFormLastFocused(tf, wto);
  }
}

void EnsureFocusTracking() {
  static bool connected = false;
  if (connected || qApp == nullptr) return;
  connected = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, &OnFocusChanged);
}

bool DragOver(TControl* target, TDragState state, const QPoint& global) {
  if (target == nullptr || !target->OnDragOver) return false;
  QWidget* in = InputWidget(target);
  const QPoint local = in != nullptr ? in->mapFromGlobal(global) : QPoint();
  bool accept = true;
  target->OnDragOver(target, g_drag.source, local.x(), local.y(), state, accept);
  return accept;
}

void ShowDragCursor(TCursor cursor) {
  if (g_drag.cursorShown && g_drag.cursor == cursor) return;
  const QCursor shape(CursorShape(cursor));
  if (!g_drag.cursorShown) QApplication::setOverrideCursor(shape);
  else QApplication::changeOverrideCursor(shape);
  g_drag.cursorShown = true;
  g_drag.cursor = cursor;
}

// The scroll bar a drag at a point of t's client area moves: -1 near the
// top edge, +1 near the bottom, 0 elsewhere or when t does not scroll.
int DragScrollDirection(TControl* t, const QPoint& local, QScrollBar** bar) {
  *bar = nullptr;
  QWidget* in = InputWidget(t);
  auto* area = in != nullptr ? qobject_cast<QAbstractScrollArea*>(in->parentWidget()) : nullptr;
  if (area == nullptr || area->viewport() != in) return 0;
  QScrollBar* v = area->verticalScrollBar();
  if (v == nullptr || v->minimum() == v->maximum()) return 0;
  *bar = v;
  if (local.x() < 0 || local.x() >= in->width()) return 0;
  if (local.y() < kDragScrollBand && v->value() > v->minimum()) return -1;
  if (local.y() >= in->height() - kDragScrollBand && v->value() < v->maximum()) return 1;
  return 0;
}

void DragTo(const QPoint& global);

void DragScrollTick(TObject*) {
  if (g_drag.source == nullptr || !g_drag.active) {
    g_dragScrollTimer->SetEnabled(false);
    return;
  }
  DragTo(g_drag.last);
}

// Scrolls the control under the drag a line when the pointer is at its
// edge, and keeps the timer running while it stays there.
void DragScroll(TControl* t, const QPoint& local) {
  QScrollBar* bar = nullptr;
  const int direction = t != nullptr ? DragScrollDirection(t, local, &bar) : 0;
  if (direction != 0) bar->setValue(bar->value() + direction * bar->singleStep());
  if (g_dragScrollTimer == nullptr) {
    g_dragScrollTimer = new TTimer(nullptr);
    g_dragScrollTimer->SetInterval(kDragScrollInterval);
    g_dragScrollTimer->OnTimer = &DragScrollTick;
  }
  g_dragScrollTimer->SetEnabled(direction != 0);
}

void DragTo(const QPoint& global) {
  g_drag.last = global;
  QPoint local;
  TControl* t = ControlAt(global, &local);
  DragScroll(t, local);
  if (t != g_drag.target) {
    if (g_drag.target != nullptr) DragOver(g_drag.target, dsDragLeave, global);
    g_drag.target = t;
    if (t != nullptr) DragOver(t, dsDragEnter, global);
  }
  if (g_drag.source == nullptr) return;  // a handler ended the drag
  g_drag.accept = t != nullptr && DragOver(t, dsDragMove, global);
  if (g_drag.source != nullptr) ShowDragCursor(g_drag.accept ? g_drag.source->DragCursor() : crNoDrop);
}

void DragFinish(bool drop) {
  TControl* source = g_drag.source;
  TControl* target = g_drag.target;
  const bool dropped = drop && g_drag.active && target != nullptr && g_drag.accept;
  const QPoint global = g_drag.last;
  const bool hadCursor = g_drag.cursorShown;
  g_drag = DragState{};
  if (g_dragScrollTimer != nullptr) g_dragScrollTimer->SetEnabled(false);
  if (hadCursor) QApplication::restoreOverrideCursor();
  if (source == nullptr) return;
  QPoint local;
  if (dropped) {
    QWidget* in = InputWidget(target);
    local = in != nullptr ? in->mapFromGlobal(global) : QPoint();
    if (target->OnDragDrop) target->OnDragDrop(target, source, local.x(), local.y());
  }
  if (source->OnEndDrag) source->OnEndDrag(source, dropped ? target : nullptr, local.x(), local.y());
}

bool DragEngaged() { return g_drag.source != nullptr && (g_drag.pending || g_drag.active); }

// The drag really starts: the source hears of it and the drag cursor shows.
void StartDrag() {
  g_drag.pending = false;
  g_drag.active = true;
  TControl* source = g_drag.source;
  if (source->OnStartDrag) source->OnStartDrag(source);
  if (g_drag.source != source || !g_drag.active) return;
  ShowDragCursor(source->DragCursor());
}

void DragMove(const QPoint& global) {
  if (g_drag.pending) {
    const QPoint d = global - g_drag.start;
    if (std::abs(d.x()) < g_drag.threshold && std::abs(d.y()) < g_drag.threshold) return;
    StartDrag();
    if (g_drag.source == nullptr) return;  // OnStartDrag ended it
  }
  DragTo(global);
}

bool IsAltChord(const QKeyEvent* k) {
  const Qt::KeyboardModifiers m = k->modifiers();
  return (m & Qt::AltModifier) && !(m & Qt::ControlModifier) && k->key() != Qt::Key_Alt &&
         k->key() != Qt::Key_Shift && k->key() != Qt::Key_unknown;
}

// The Menu key (and Shift+F10) does what a right click at the control's
// current line does (at its middle, when it has no lines): the control hears
// of the click, and its pop-up menu opens there. False when the control has
// neither a pop-up menu nor mouse handlers.
// The desktop sends a pop-up request of its own after the Menu key; once
// ContextKey has done the key's work, that request is dropped.
bool g_menuKeyDone = false;
bool g_sendingContextKey = false;

bool ContextKey(TControl* c) {
  QWidget* in = InputWidget(c);
  if (in == nullptr || !in->isVisible() || (c->PopupMenu() == nullptr && !c->OnContextPopup && !c->OnMouseDown))
    return false;
  QPoint local = in->rect().center();
  if (auto* view = qobject_cast<QAbstractItemView*>(Widget(c))) {
    const QRect r = view->currentIndex().isValid() ? view->visualRect(view->currentIndex()) : QRect();
    if (!r.isEmpty()) local = QPoint(r.left() + std::min(r.width() / 2, 40), r.center().y());
  }
  const QPoint global = in->mapToGlobal(local);
  QPointer<QWidget> guard(in);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(in, &press);
  if (!guard) return true;
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(in, &release);
  if (!guard) return true;
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, local, global);
  g_menuKeyDone = true;
  g_sendingContextKey = true;
  QCoreApplication::sendEvent(in, &menu);
  g_sendingContextKey = false;
  return true;
}

bool KeyDown(TControl* c, QWidget* target, QKeyEvent* k) {
  if (g_bypassKeys) return false;
  if (k->type() == QEvent::KeyPress && g_altChord.pending && g_altChord.key == k->key() &&
      g_altChord.modifiers == k->modifiers()) {
    // The handlers had this chord before the menu bar: no second time, also
    // not for the parent Qt hands the press on to.
    g_altChord.pending = false;
    g_keySeen = {k, k->timestamp(), k->key(), int(k->type())};
    return g_altChord.taken;
  }
  if (k->type() == QEvent::KeyRelease && g_altChord.key == k->key()) g_altChord.pending = false;
  if (g_keySeen.event == k && g_keySeen.timestamp == k->timestamp() && g_keySeen.key == k->key() &&
      g_keySeen.type == int(k->type()))
    return false;  // handed on from a child that ignored it
  g_keySeen = {k, k->timestamp(), k->key(), int(k->type())};
  const bool keypad = (k->modifiers() & Qt::KeypadModifier) != 0;
  const uint16_t vk = VirtualKeyOf(k->key(), keypad);
  // A key's chord is its keyboard modifiers: the toolkit's idea of the mouse
  // buttons held stays "down" after a window closed between a press and its
  // release (a double-click that picks and closes), and Enter and Esc would
  // then work as no dialog key until the mouse moved.
  const TShiftState shift = ShiftFrom(k->modifiers(), Qt::NoButton);
  TForm* form = c->ParentForm();
  auto* wc = dynamic_cast<TWinControl*>(c);
  const bool preview = form != nullptr && form != c && form->KeyPreview();
  if (k->type() == QEvent::KeyRelease) {
    uint16_t key = vk;
    if (vk == 0) return false;
    if (preview && form->OnKeyUp) {
      form->OnKeyUp(form, key, shift);
      if (key == 0) return true;
    }
    if (wc != nullptr && wc->OnKeyUp) wc->OnKeyUp(wc, key, shift);
    return key == 0;
  }
  uint16_t key = vk;
  if (form != nullptr && HandleShortCut(form->Menu(), vk, shift)) return true;
  if (vk != 0) {
    if (preview && form->OnKeyDown) {
      form->OnKeyDown(form, key, shift);
      if (key == 0) return true;
    }
    if (wc != nullptr && wc->OnKeyDown) {
      wc->OnKeyDown(wc, key, shift);
      if (key == 0) return true;
    }
  }
  // An Alt chord offered before the menu bar: a handler that turned it into
  // another key took it; otherwise the menu bar may have it, and it types
  // nothing.
  if (k->type() == QEvent::ShortcutOverride) return key != vk;
  if (vk != VK_APPS) g_menuKeyDone = false;
  if ((vk == VK_APPS || (vk == VK_F10 && shift.bits == ssShift)) && ContextKey(c)) return true;
  if ((vk == VK_RETURN || vk == VK_ESCAPE) && form != nullptr && shift.Empty() &&
      HandleDialogKey(form, wc != nullptr && wc != form ? wc : nullptr, vk))
    return true;
  const QString text = k->text();
  char ch = TypedChar(vk, shift, text.isEmpty() ? U'\0' : text.toUcs4().value(0));
  NoteTypedKey(vk, shift, ch, keypad);
  if (ch == 0) return false;
  const char typed = ch;
  if (preview && form->OnKeyPress) {
    form->OnKeyPress(form, ch);
    if (ch == 0) return true;
  }
  if (wc != nullptr && wc->OnKeyPress) {
    wc->OnKeyPress(wc, ch);
    if (ch == 0) return true;
  }
  if (ch == typed) return false;
  // A handler changed the character: the widget gets the new one instead.
  const QString changed = FromCp1252(std::string(1, ch));
  int qkey = Qt::Key_unknown;
  if (ch >= 'a' && ch <= 'z') qkey = Qt::Key_A + (ch - 'a');
  else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ') qkey = ch;
  else if (ch == 13) qkey = Qt::Key_Return;
  QKeyEvent replacement(QEvent::KeyPress, qkey, k->modifiers() & ~Qt::ControlModifier, changed);
  g_bypassKeys = true;
  QCoreApplication::sendEvent(target, &replacement);
  g_bypassKeys = false;
  return true;
}

// An Alt chord goes to the key-down handlers before the menu bar's mnemonics
// see it, as the key-down handlers of a form see every key first: a handler
// that takes the chord keeps it from the menu; otherwise Alt and a menu's
// underlined letter open that menu.
bool AltChordDown(TControl* c, QWidget* target, QKeyEvent* k) {
  if (g_bypassKeys || !IsAltChord(k)) return false;
  if (g_keySeen.event == k && g_keySeen.type == int(k->type())) return false;  // a parent of the control
  if (g_altChord.pending && g_altChord.key == k->key() && g_altChord.modifiers == k->modifiers()) {
    // The same press offered again (a key press sent by the program is
    // offered to the shortcuts once more): the handlers had it already.
    if (g_altChord.taken) k->accept();
    return g_altChord.taken;
  }
  g_altChord = {false, k->key(), k->modifiers(), false};
  const bool taken = KeyDown(c, target, k);
  g_altChord = {true, k->key(), k->modifiers(), taken};
  if (taken) k->accept();
  return taken;
}

}  // namespace

TWinControl* FocusedControl() { return g_focused; }

bool PreEvent(TControl* c, QWidget* target, QEvent* e) {
  auto* form = dynamic_cast<TForm*>(c);
  if (form != nullptr && FormPreEvent(form, target, e)) return true;
  switch (e->type()) {
    case QEvent::FocusIn:
      g_focusInWidget = target;
      g_focusInByMouse = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
      return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return KeyDown(c, target, static_cast<QKeyEvent*>(e));
    case QEvent::ShortcutOverride:
      return AltChordDown(c, target, static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      g_lastPressGlobal = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      return false;
    case QEvent::MouseMove:
      if (DragEngaged()) {
        DragMove(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        return true;
      }
      return false;
    case QEvent::MouseButtonRelease:
      if (DragEngaged()) {
        const QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        const bool started = g_drag.active;
        if (started) DragTo(g);
        DragFinish(true);
        // A press released before the pointer moved past the threshold was
        // a click, not a drag: the control still hears of its release.
        return started;
      }
      return false;
    case QEvent::ContextMenu: {
      auto* m = static_cast<QContextMenuEvent*>(e);
      if (m->reason() == QContextMenuEvent::Keyboard && g_menuKeyDone && !g_sendingContextKey) {
        g_menuKeyDone = false;  // the desktop's own request after a Menu key already done
        return true;
      }
      if (c->OnContextPopup) {
        bool handled = false;
        const TPoint at = m->reason() == QContextMenuEvent::Keyboard ? TPoint{-1, -1} : TPoint{m->x(), m->y()};
        QPointer<QWidget> guard(target);
        c->OnContextPopup(c, at, handled);
        if (handled || !guard || ControlOf(target) != c) return true;
      }
      if (c->PopupMenu() != nullptr) {
        c->PopupMenu()->SetPopupComponent(c);
        PopupAt(c->PopupMenu(), m->globalPos());
        return true;
      }
      return false;
    }
    case QEvent::Wheel: {
      if (!c->OnMouseWheel) return false;
      auto* w = static_cast<QWheelEvent*>(e);
      const QPoint angle = w->angleDelta();
      const int delta = angle.y() != 0 ? angle.y() : angle.x();
      const QPoint g = w->globalPosition().toPoint();
      bool handled = false;
      c->OnMouseWheel(c, ShiftFrom(w->modifiers(), w->buttons()), delta, TPoint{g.x(), g.y()}, handled);
      if (handled) e->accept();
      return handled;
    }
    default:
      return false;
  }
}

void PostEvent(TControl* c, QWidget* target, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (g_clickKeepsSelection && g_clickKeepsSelection == target) {
        g_clickKeepsSelection->selectAll();
        g_clickKeepsSelection = nullptr;
      }
      const QPoint p = m->position().toPoint();
      c->impl()->clickArmed = m->button() == Qt::LeftButton;
      if (m->button() == Qt::LeftButton) ControlAccess::BeforeMouseDown(c, p.x(), p.y());
      QPointer<QWidget> guard(target);
      if (c->OnMouseDown) c->OnMouseDown(c, ButtonFrom(m->button()), ShiftFrom(m->modifiers(), m->buttons()), p.x(), p.y());
      if (!guard || ControlOf(target) != c) break;
      if (m->button() == Qt::LeftButton && c->DragMode() == dmAutomatic && !c->Dragging()) c->BeginDrag(false);
      break;
    }
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      QPointer<QWidget> guard(target);
      if (m->button() == Qt::LeftButton && c->OnDblClick) c->OnDblClick(c);
      if (!guard || ControlOf(target) != c) break;
      if (c->OnMouseDown)
        c->OnMouseDown(c, ButtonFrom(m->button()), ShiftFrom(m->modifiers(), m->buttons()) | ssDouble, p.x(), p.y());
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      if (c->OnMouseMove) c->OnMouseMove(c, ShiftFrom(m->modifiers(), m->buttons()), p.x(), p.y());
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      const bool click = !c->impl()->nativeClick && c->impl()->clickArmed && m->button() == Qt::LeftButton &&
                         target->rect().contains(p);
      c->impl()->clickArmed = false;
      QPointer<QWidget> guard(target);
      if (click) c->Click();
      if (!guard || ControlOf(target) != c) break;
      if (c->OnMouseUp) c->OnMouseUp(c, ButtonFrom(m->button()), ShiftFrom(m->modifiers(), m->buttons()), p.x(), p.y());
      break;
    }
    default:
      break;
  }
  if (auto* form = dynamic_cast<TForm*>(c)) FormPostEvent(form, target, e);
}

QWidget* Widget(const TControl* c) { return c != nullptr ? c->impl()->widget.data() : nullptr; }

QWidget* InputWidget(const TControl* c) {
  if (c == nullptr) return nullptr;
  return c->impl()->input ? c->impl()->input.data() : c->impl()->widget.data();
}

QWidget* ClientWidget(const TControl* c) {
  if (c == nullptr) return nullptr;
  return c->impl()->client ? c->impl()->client.data() : c->impl()->widget.data();
}

TControl* ControlOf(const QObject* o) {
  for (; o != nullptr; o = o->parent()) {
    if (const auto* h = dynamic_cast<const HookBase*>(o)) {
      if (h->control != nullptr) return h->control;
    }
  }
  return nullptr;
}

namespace {

class KeyRouter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
      return false;
    auto* w = qobject_cast<QWidget*>(watched);
    TControl* c = ControlOf(w);
    return c != nullptr && w != nullptr && PreEvent(c, w, e);
  }
};

}  // namespace

void RouteKeys(TControl*, QWidget* inner) {
  static KeyRouter* router = new KeyRouter;
  inner->installEventFilter(router);
}

TControl* ControlAt(const QPoint& global, QPoint* local) {
  QList<QWidget*> order;
  if (QWidget* modal = QApplication::activeModalWidget()) order.append(modal);
  if (QWidget* active = QApplication::activeWindow()) order.append(active);
  for (QWidget* w : QApplication::topLevelWidgets()) order.append(w);
  for (QWidget* top : order) {
    if (!top->isVisible() || !top->geometry().contains(global)) continue;
    QWidget* w = top->childAt(top->mapFromGlobal(global));
    if (w == nullptr) w = top;
    TControl* c = ControlOf(w);
    if (c == nullptr) continue;
    if (local != nullptr) {
      QWidget* in = InputWidget(c);
      *local = in != nullptr ? in->mapFromGlobal(global) : QPoint();
    }
    return c;
  }
  return nullptr;
}

Qt::CursorShape CursorShape(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

void InitControl(TControl* c, QWidget* w, QWidget* input, bool nativeClick) {
  EnsureFocusTracking();
  c->impl()->widget = w;
  c->impl()->input = input;
  c->impl()->nativeClick = nativeClick;
  w->setAttribute(Qt::WA_MouseTracking, true);
  if (input != nullptr) input->setAttribute(Qt::WA_MouseTracking, true);
  w->setFont(ToWidgetFont(*c->Font()));
  if (auto* parent = dynamic_cast<TWinControl*>(c->Owner()); parent != nullptr && dynamic_cast<TForm*>(c) == nullptr)
    c->SetParent(parent);
}

}  // namespace internal

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
  font_.OnChange = [this] {
    if (!applyingParentFont_) parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  if (internal::g_drag.source == this) {
    if (internal::g_drag.cursorShown) QApplication::restoreOverrideCursor();
    internal::g_drag = internal::DragState{};
  }
  if (internal::g_drag.target == this) internal::g_drag.target = nullptr;
  if (internal::g_focused == this) internal::g_focused = nullptr;
  if (parent_ != nullptr) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent_ = nullptr;
  }
  for (QWidget* w : {impl_->widget.data(), impl_->input.data(), impl_->client.data()}) {
    if (auto* h = dynamic_cast<internal::HookBase*>(w)) h->control = nullptr;
  }
  if (QWidget* w = impl_->widget.data()) {
    w->hide();
    w->deleteLater();
  }
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c != nullptr) {
    if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
    c = c->parent_;
  }
  return nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_ != nullptr) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = parent;
  QWidget* w = internal::Widget(this);
  if (parent_ == nullptr) {
    if (w != nullptr) {
      w->hide();
      w->setParent(nullptr);
    }
    return;
  }
  parent_->controls_.push_back(this);
  if (parentFont_) ParentFontChanged(*parent_->Font());
  if (w != nullptr) {
    w->setParent(internal::ClientWidget(parent_));
    w->setGeometry(left_, top_, width_, height_);
    w->setVisible(visible_);
  }
  ApplyHint();
  parent_->ApplyTabOrder();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const bool resized = std::max(0, width) != width_ || std::max(0, height) != height_;
  left_ = left;
  top_ = top;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  if (QWidget* w = internal::Widget(this)) w->setGeometry(left_, top_, width_, height_);
  if (resized) {
    if (auto* wc = dynamic_cast<TWinControl*>(this)) wc->Realign();
    if (OnResize) OnResize(this);
  }
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

TPoint TControl::ClientToScreen(TPoint p) const {
  QWidget* w = internal::InputWidget(this);
  if (w == nullptr) return p;
  const QPoint g = w->mapToGlobal(QPoint(p.X, p.Y));
  return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  QWidget* w = internal::InputWidget(this);
  if (w == nullptr) return p;
  const QPoint l = w->mapFromGlobal(QPoint(p.X, p.Y));
  return {l.x(), l.y()};
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  if (QWidget* w = internal::Widget(this); w != nullptr && parent_ != nullptr) w->setVisible(visible);
}

bool TControl::Showing() const {
  if (!visible_) return false;
  if (parent_ == nullptr) return dynamic_cast<const TForm*>(this) != nullptr;
  return parent_->Showing();
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (QWidget* w = internal::Widget(this)) w->setEnabled(enabled);
}

void TControl::SetText(const std::string& s) { text_ = s; }

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  ApplyHint();
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  ApplyHint();
  if (auto* wc = dynamic_cast<TWinControl*>(this))
    for (TControl* child : wc->controls_) child->ApplyHint();
}

void TControl::ApplyHint() {
  QWidget* w = internal::Widget(this);
  if (w == nullptr) return;
  bool show = false;
  for (const TControl* c = this; c != nullptr && !show; c = c->parent_) show = c->showHint_;
  const size_t bar = hint_.find('|');
  w->setToolTip(show ? internal::FromCp1252(hint_.substr(0, bar)) : QString());
}

void TControl::SetColor(TColor color) {
  color_ = color;
  ColorChanged();
}

void TControl::ColorChanged() {
  QWidget* w = internal::Widget(this);
  if (w == nullptr) return;
  if (color_ == clDefault || color_ == clNone) {
    w->setAutoFillBackground(false);
    return;
  }
  QPalette pal = w->palette();
  const QColor c = internal::ToQColor(color_);
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Base, c);
  pal.setColor(QPalette::Button, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void TControl::SetParentFont(bool follow) {
  parentFont_ = follow;
  if (follow && parent_ != nullptr) ParentFontChanged(*parent_->Font());
}

void TControl::ParentFontChanged(const TFont& font) {
  applyingParentFont_ = true;
  font_.Assign(font);
  applyingParentFont_ = false;
}

void TControl::FontChanged() {
  QWidget* w = internal::Widget(this);
  if (w == nullptr) return;
  // A font or text colour the widget already holds as its own is not set
  // again: every setting resolves the widget's font or palette anew, and a
  // window's controls hear of each change of their parent's font.
  const QFont font = internal::ToWidgetFont(font_);
  if (!w->testAttribute(Qt::WA_SetFont) || w->font() != font) w->setFont(font);
  const QColor c = internal::ToQColor(font_.Color());
  const QPalette& now = w->palette();
  if (w->testAttribute(Qt::WA_SetPalette) && now.color(QPalette::WindowText) == c && now.color(QPalette::Text) == c &&
      now.color(QPalette::ButtonText) == c)
    return;
  // The colour is the control's while it is enabled; a disabled control
  // keeps the style's dimmed text, so that it shows it takes no input.
  QPalette pal = now;
  for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::WindowText, c);
    pal.setColor(g, QPalette::Text, c);
    pal.setColor(g, QPalette::ButtonText, c);
  }
  w->setPalette(pal);
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  QWidget* w = internal::InputWidget(this);
  if (w == nullptr) return;
  if (cursor == crDefault) w->unsetCursor();
  else w->setCursor(internal::CursorShape(cursor));
}

void TControl::BringToFront() {
  if (QWidget* w = internal::Widget(this)) w->raise();
}
void TControl::SendToBack() {
  if (QWidget* w = internal::Widget(this)) w->lower();
}
void TControl::Invalidate() {
  if (QWidget* w = internal::InputWidget(this)) w->update();
}
void TControl::Repaint() {
  if (QWidget* w = internal::InputWidget(this)) w->repaint();
}
void TControl::Update() { Repaint(); }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  using internal::g_drag;
  if (g_drag.source != nullptr) internal::DragFinish(false);
  g_drag.source = this;
  g_drag.threshold = Threshold < 0 ? 5 : Threshold;
  g_drag.start = internal::g_lastPressGlobal;
  g_drag.last = g_drag.start;
  g_drag.target = nullptr;
  g_drag.accept = false;
  g_drag.pending = !Immediate;
  g_drag.active = false;
  if (Immediate) {
    internal::StartDrag();
    if (g_drag.source == this) internal::DragTo(g_drag.start);
  }
}

void TControl::EndDrag(bool Drop) {
  if (internal::g_drag.source == this) internal::DragFinish(Drop);
}

bool TControl::Dragging() const { return internal::g_drag.source == this && internal::DragEngaged(); }

// ---- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
}

bool TWinControl::Focused() const {
  QWidget* f = QApplication::focusWidget();
  return f != nullptr && internal::ControlOf(f) == this;
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return ParentForm() != nullptr;
}

void TWinControl::SetFocus() {
  QWidget* w = internal::Widget(this);
  if (w == nullptr) return;
  QWidget* target = w->focusProxy() != nullptr ? w->focusProxy() : w;
  target->setFocus(Qt::OtherFocusReason);
  QWidget* top = w->window();
  if (top != nullptr && top->isVisible() && !top->isActiveWindow()) top->activateWindow();
}

int TWinControl::TabOrder() const {
  if (Parent() == nullptr) return -1;
  int index = 0;
  for (TControl* c : Parent()->controls_) {
    if (c == this) return index;
    if (dynamic_cast<TWinControl*>(c) != nullptr) ++index;
  }
  return -1;
}

void TWinControl::SetTabOrder(int order) {
  TWinControl* p = Parent();
  if (p == nullptr) return;
  auto& list = p->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Insert before the order-th windowed control.
  int seen = 0;
  auto it = list.begin();
  for (; it != list.end(); ++it) {
    if (dynamic_cast<TWinControl*>(*it) == nullptr) continue;
    if (seen == order) break;
    ++seen;
  }
  list.insert(it, this);
  p->ApplyTabOrder();
}

void TWinControl::SetTabStop(bool stop) {
  tabStop_ = stop;
  QWidget* w = internal::Widget(this);
  if (w == nullptr || w->focusPolicy() == Qt::NoFocus) return;
  w->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::ApplyTabOrder() {
  // A box that takes no focus itself (a group box, a panel) holds its place
  // in the order with the controls inside it, as a block.
  const auto takesPart = [](QWidget* w) {
    if (w->focusPolicy() != Qt::NoFocus) return true;
    for (QWidget* child : w->findChildren<QWidget*>())
      if (child->focusPolicy() != Qt::NoFocus) return true;
    return false;
  };
  QWidget* previous = nullptr;
  for (TControl* c : controls_) {
    if (dynamic_cast<TWinControl*>(c) == nullptr) continue;
    QWidget* w = internal::Widget(c);
    if (w == nullptr || !takesPart(w)) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

void TWinControl::Realign() {
  int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : controls_) {
      if (c->align_ != pass || !c->Visible()) continue;
      switch (pass) {
        case alTop:
          c->SetBounds(left, top, right - left, c->Height());
          top += c->Height();
          break;
        case alBottom:
          bottom -= c->Height();
          c->SetBounds(left, bottom, right - left, c->Height());
          break;
        case alLeft:
          c->SetBounds(left, top, c->Width(), bottom - top);
          left += c->Width();
          break;
        case alRight:
          right -= c->Width();
          c->SetBounds(right, top, c->Width(), bottom - top);
          break;
        default:
          c->SetBounds(left, top, right - left, bottom - top);
          break;
      }
    }
  }
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* child : controls_)
    if (child->ParentFont()) child->ParentFontChanged(*Font());
}

// ---- simulated input

namespace {

Qt::KeyboardModifiers ModifiersFrom(TShiftState s) {
  Qt::KeyboardModifiers m;
  if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (s.Contains(ssAlt)) m |= Qt::AltModifier;
  if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
  return m;
}

Qt::MouseButtons ButtonsFrom(TShiftState s) {
  Qt::MouseButtons b;
  if (s.Contains(ssLeft)) b |= Qt::LeftButton;
  if (s.Contains(ssRight)) b |= Qt::RightButton;
  if (s.Contains(ssMiddle)) b |= Qt::MiddleButton;
  return b;
}

Qt::MouseButton QtButton(TMouseButton b) {
  return b == mbRight ? Qt::RightButton : b == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

void SendMouse(TControl* c, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, TShiftState shift,
               int x, int y) {
  QWidget* w = internal::InputWidget(c);
  if (w == nullptr) return;
  const QPointF local(x, y);
  const QPointF global = w->mapToGlobal(local);
  QMouseEvent ev(type, local, global, button, held, ModifiersFrom(shift));
  QCoreApplication::sendEvent(w, &ev);
}

QWidget* KeyTarget(TWinControl* c) {
  QWidget* w = internal::Widget(c);
  // The widget with the focus, or the one that will have it when the
  // window is active (a grid's cell editor), when it belongs to the control.
  for (QWidget* focus : {QApplication::focusWidget(), w != nullptr ? w->window()->focusWidget() : nullptr})
    if (focus != nullptr && internal::ControlOf(focus) == c) return focus;
  if (w != nullptr && w->focusProxy() != nullptr) return w->focusProxy();
  return w;
}

void SendKey(QWidget* target, int qkey, Qt::KeyboardModifiers mods, const QString& text) {
  if (target == nullptr) return;
  QKeyEvent down(QEvent::KeyPress, qkey, mods, text);
  down.setTimestamp(++internal::g_simulatedStamp);
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, qkey, mods, text);
  up.setTimestamp(++internal::g_simulatedStamp);
  QCoreApplication::sendEvent(target, &up);
}

}  // namespace

void SimulateMouseDown(TControl* control, TMouseButton button, TShiftState shift, int x, int y) {
  const Qt::MouseButton b = QtButton(button);
  SendMouse(control, QEvent::MouseButtonPress, b, ButtonsFrom(shift) | b, shift, x, y);
}

void SimulateMouseMove(TControl* control, TShiftState shift, int x, int y) {
  SendMouse(control, QEvent::MouseMove, Qt::NoButton, ButtonsFrom(shift), shift, x, y);
}

void SimulateMouseUp(TControl* control, TMouseButton button, TShiftState shift, int x, int y) {
  const Qt::MouseButton b = QtButton(button);
  SendMouse(control, QEvent::MouseButtonRelease, b, ButtonsFrom(shift) & ~Qt::MouseButtons(b), shift, x, y);
}

void SimulateClick(TControl* control, int x, int y) {
  SimulateMouseDown(control, mbLeft, {}, x, y);
  SimulateMouseUp(control, mbLeft, {}, x, y);
}

void SimulateDblClick(TControl* control, int x, int y) {
  SimulateClick(control, x, y);
  SendMouse(control, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {}, x, y);
  SimulateMouseUp(control, mbLeft, {}, x, y);
}

void SimulateMouseWheel(TControl* control, TShiftState shift, int delta, int x, int y) {
  QWidget* w = internal::InputWidget(control);
  if (w == nullptr) return;
  const QPointF local(x, y);
  QWheelEvent ev(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), ButtonsFrom(shift), ModifiersFrom(shift),
                 Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &ev);
}

void SimulateContextPopup(TControl* control, int x, int y) {
  QWidget* w = internal::InputWidget(control);
  if (w == nullptr) return;
  const QPoint local(x, y);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, local, w->mapToGlobal(local));
  QCoreApplication::sendEvent(w, &ev);
}

TCursor ShownCursor() {
  if (internal::g_drag.cursorShown) return internal::g_drag.cursor;
  return Screen()->Cursor();
}

void SimulateKey(TWinControl* control, uint16_t key, TShiftState shift) {
  if (control == nullptr) return;
  if (!control->Focused()) control->SetFocus();
  bool keypad = false;
  const int qkey = DesktopKeyOf(key, keypad);
  Qt::KeyboardModifiers mods = ModifiersFrom(shift);
  if (keypad) mods |= Qt::KeypadModifier;
  QString text;
  const char ch = TypedChar(key, shift, 0);
  if (ch != 0) {
    text = QString(QChar(ch));
  } else if (key >= 'A' && key <= 'Z' && !shift.Contains(ssAlt)) {
    text = QString(QChar(shift.Contains(ssShift) ? key : key + 32));
  } else if (key >= '0' && key <= '9' && shift.Empty()) {
    text = QString(QChar(key));
  } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
    text = QString(QChar('0' + (key - VK_NUMPAD0)));
  } else if (key == VK_SPACE) {
    text = " ";
  } else if (key >= VK_MULTIPLY && key <= VK_DIVIDE) {
    static const char kOps[] = {'*', '+', ',', '-', '.', '/'};
    text = QString(QChar(kOps[key - VK_MULTIPLY]));
  }
  SendKey(KeyTarget(control), qkey, mods, text);
}

void SimulateTyping(TWinControl* control, const std::string& text) {
  if (control == nullptr) return;
  if (!control->Focused()) control->SetFocus();
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    int qkey = Qt::Key_unknown;
    Qt::KeyboardModifiers mods;
    if (b >= 'a' && b <= 'z') qkey = Qt::Key_A + (b - 'a');
    else if (b >= 'A' && b <= 'Z') {
      qkey = b;
      mods |= Qt::ShiftModifier;
    } else if ((b >= '0' && b <= '9') || b == ' ') qkey = b;
    else if (b == '\r' || b == '\n') qkey = Qt::Key_Return;
    SendKey(KeyTarget(control), qkey, mods, internal::FromCp1252(std::string(1, ch)));
  }
}

}  // namespace calvenor::platform
