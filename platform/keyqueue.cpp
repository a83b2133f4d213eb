#include "platform/keyqueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>

#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

// Offers a key to the shortcuts of the focused window (menu short cuts and
// mnemonics) as a key from the keyboard is offered; true when a shortcut
// took it. It belongs to the Qt GUI library (its test library declares it too).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace calvenor::platform {

namespace {

// Time stamps of the keys typed here: apart from the desktop's and the test
// input's, so that no key is taken for one already dispatched.
quint64 g_stamp = 3000000000000ull;
int g_pending = 0;

struct QueuedKey : QEvent {
  static QEvent::Type Kind() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
  }
  QueuedKey(uint16_t vk, TShiftState s) : QEvent(Kind()), key(vk), shift(s) {}
  explicit QueuedKey(std::function<void()> a) : QEvent(Kind()), action(std::move(a)) {}
  explicit QueuedKey(QString t) : QEvent(Kind()), text(std::move(t)) {}
  uint16_t key = 0;
  QString text;
  TShiftState shift;
  std::function<void()> action;
};

// The control of ours that has the focus, as the widget that takes its keys.
QWidget* FocusTarget() {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr || internal::ControlOf(target) == nullptr) {
    TWinControl* control = internal::FocusedControl();
    target = control != nullptr ? internal::Widget(control) : nullptr;
    if (target != nullptr && target->focusProxy() != nullptr) target = target->focusProxy();
  }
  // A hidden or disabled control takes no keys.
  if (target == nullptr || !target->isVisible() || !target->isEnabled()) return nullptr;
  return target;
}

void TypeKey(uint16_t vk, TShiftState shift) {
  QWidget* target = FocusTarget();
  if (target == nullptr) return;
  Qt::KeyboardModifiers mods;
  if (shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
  if (shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
  if (shift.Contains(ssAlt)) mods |= Qt::AltModifier;
  bool keypad = false;
  int qkey = DesktopKeyOf(vk, keypad);
  if (keypad) mods |= Qt::KeypadModifier;
  const char ch = keypad ? 0 : UsKeyChar(vk, shift.Contains(ssShift));
  // A key of the main block reports the character it types (Shift+1 is "!").
  if (ch != 0) qkey = (ch >= 'a' && ch <= 'z') ? ch - 32 : static_cast<unsigned char>(ch);
  if (qkey == 0) return;  // no such key on the desktop's keyboard
  QString text;
  if (!shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
    if (ch != 0) text = QString(QChar(ch));
    else if (vk == VK_RETURN) text = "\r";
    else if (vk == VK_TAB) text = "\t";
    else if (vk == VK_ESCAPE) text = QString(QChar(27));
    else if (vk == VK_BACK) text = QString(QChar(8));
  } else if (shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && vk >= 'A' && vk <= 'Z') {
    text = QString(QChar(vk - 64));
  }
  QPointer<QWidget> guard(target);
  const quint64 stamp = ++g_stamp;
  if (qt_sendShortcutOverrideEvent(target, ulong(stamp), qkey, mods, text, false, 1)) return;
  if (!guard) return;
  QKeyEvent down(QEvent::KeyPress, qkey, mods, text);
  down.setTimestamp(stamp);
  QCoreApplication::sendEvent(target, &down);
  // The key may have moved the focus or closed the window: the release goes
  // where the press went, if that is still there.
  if (!guard) return;
  QKeyEvent up(QEvent::KeyRelease, qkey, mods, text);
  up.setTimestamp(++g_stamp);
  QCoreApplication::sendEvent(target, &up);
}

// One character typed as text: no key of the keyboard, so no key handler
// takes it for a key; the key-press handlers and the control see the
// character.
void TypeText(const QString& text) {
  QWidget* target = FocusTarget();
  if (target == nullptr) return;
  QPointer<QWidget> guard(target);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  down.setTimestamp(++g_stamp);
  QCoreApplication::sendEvent(target, &down);
  if (!guard) return;
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  up.setTimestamp(++g_stamp);
  QCoreApplication::sendEvent(target, &up);
}

class KeyRelay : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != QueuedKey::Kind()) return QObject::event(e);
    auto* q = static_cast<QueuedKey*>(e);
    --g_pending;
    if (q->action) q->action();
    else if (!q->text.isEmpty()) TypeText(q->text);
    else TypeKey(q->key, q->shift);
    return true;
  }
};

KeyRelay* Relay() {
  static QPointer<KeyRelay> relay;
  if (!relay && QCoreApplication::instance() != nullptr) {
    relay = new KeyRelay;
    relay->setParent(QCoreApplication::instance());
  }
  return relay;
}

void Post(QueuedKey* item) {
  KeyRelay* relay = Relay();
  if (relay == nullptr) {
    delete item;
    return;
  }
  ++g_pending;
  QCoreApplication::postEvent(relay, item);
}

}  // namespace

void PostKey(uint16_t virtualKey, TShiftState shift) { Post(new QueuedKey(virtualKey, shift)); }

void PostText(std::string_view text) {
  for (char c : text) Post(new QueuedKey(internal::FromCp1252(std::string_view(&c, 1))));
}

void PostKeyAction(std::function<void()> action) {
  if (action) Post(new QueuedKey(std::move(action)));
}

int PendingPostedKeys() { return g_pending; }

char UsKeyChar(uint16_t vk, bool shifted) {
  if (vk >= 'A' && vk <= 'Z') return char(shifted ? vk : vk + 32);
  if (vk >= '0' && vk <= '9') return shifted ? ")!@#$%^&*("[vk - '0'] : char(vk);
  if (vk == VK_SPACE) return ' ';
  struct Row {
    uint16_t vk;
    char plain;
    char shifted;
  };
  static constexpr Row kPunctuation[] = {
      {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
      {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
      {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'}};
  for (const Row& r : kPunctuation)
    if (r.vk == vk) return shifted ? r.shifted : r.plain;
  return 0;
}

}  // namespace calvenor::platform
