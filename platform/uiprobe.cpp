#include "platform/uiprobe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/listbox.h"

namespace calvenor::platform {

namespace {

int g_requestPipe[2] = {-1, -1};
long g_seq = 0;

void OnProbeSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (::write(g_requestPipe[1], &byte, 1) < 0) {
    // The pipe is full: a request is waiting already.
  }
  errno = saved;
}

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }
std::string ProgramText(const std::string& s) { return Utf8(internal::FromCp1252(s)); }

// One line of the snapshot: its kind, then key=value fields.
class Line {
 public:
  Line(std::ostringstream& out, const char* kind) : out_(out) { out_ << kind; }
  ~Line() { out_ << '\n'; }
  Line& F(const char* key, const std::string& value) {
    out_ << '\t' << key << '=' << Escape(value);
    return *this;
  }
  Line& F(const char* key, long value) {
    out_ << '\t' << key << '=' << value;
    return *this;
  }
  Line& Rect(const QRect& r) { return F("x", r.x()).F("y", r.y()).F("w", r.width()).F("h", r.height()); }

 private:
  std::ostringstream& out_;
};

QRect GlobalRect(const QWidget* w) {
  if (w == nullptr) return {};
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

class Snapshot {
 public:
  std::string Take() {
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* focusWidget = QApplication::focusWidget();
    TControl* focus = internal::ControlOf(focusWidget);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible()) WriteWindow(top);
    }
    std::ostringstream head;
    {
      Line l(head, "snapshot");
      l.F("seq", g_seq).F("active", WindowId(active)).F("focus", ControlId(focus));
      l.F("focusclass", focus != nullptr ? focus->ClassName() : std::string());
      l.F("focusname", focus != nullptr ? focus->Name() : std::string());
      l.F("focuswidget", focusWidget != nullptr ? focusWidget->metaObject()->className() : "");
      l.F("modal", WindowId(modal)).F("popup", WindowId(popup));
    }
    return head.str() + body_.str();
  }

 private:
  long WindowId(QWidget* w) const {
    auto it = windows_.find(w);
    return it != windows_.end() ? it->second : -1;
  }
  long ControlId(TControl* c) const {
    auto it = controls_.find(c);
    return it != controls_.end() ? it->second : -1;
  }

  void WriteWindow(QWidget* top) {
    const long id = long(windows_.size());
    windows_[top] = id;
    TControl* c = internal::ControlOf(top);
    auto* form = dynamic_cast<TForm*>(c);
    {
      Line l(body_, "window");
      l.F("id", id);
      l.F("class", form != nullptr ? form->ClassName() : std::string(top->metaObject()->className()));
      l.F("name", form != nullptr ? form->Name() : Utf8(top->objectName()));
      l.F("caption", form != nullptr ? ProgramText(form->Caption()) : Utf8(top->windowTitle()));
      l.F("title", Utf8(top->windowTitle()));
      l.Rect(top->geometry());
      const QRect f = top->frameGeometry();
      l.F("fx", f.x()).F("fy", f.y()).F("fw", f.width()).F("fh", f.height());
      l.F("visible", top->isVisible() ? 1 : 0).F("enabled", top->isEnabled() ? 1 : 0);
      l.F("xid", long(top->internalWinId()));
    }
    for (QMenuBar* bar : top->findChildren<QMenuBar*>()) {
      if (bar->isVisible()) WriteMenuItems(id, bar);
    }
    if (auto* menu = qobject_cast<QMenu*>(top)) WriteMenuItems(id, menu);
    if (form != nullptr) {
      for (int i = 0; i < form->ControlCount(); ++i) WriteControl(id, -1, form->Controls(i));
    } else {
      WriteQtChildren(id, top);
    }
  }

  void WriteMenuItems(long window, QWidget* menu) {
    auto* bar = qobject_cast<QMenuBar*>(menu);
    auto* popup = qobject_cast<QMenu*>(menu);
    for (QAction* a : menu->actions()) {
      if (!a->isVisible() || a->isSeparator()) continue;
      const QRect r = bar != nullptr ? bar->actionGeometry(a) : popup->actionGeometry(a);
      if (r.isEmpty()) continue;
      Line l(body_, "item");
      l.F("window", window).F("control", -1L).F("text", Utf8(a->text()));
      l.Rect(QRect(menu->mapToGlobal(r.topLeft()), r.size()));
      l.F("enabled", a->isEnabled() ? 1 : 0).F("checked", a->isChecked() ? 1 : 0);
      l.F("submenu", a->menu() != nullptr ? 1 : 0);
      l.F("active", (popup != nullptr ? popup->activeAction() : bar->activeAction()) == a ? 1 : 0);
    }
  }

  void WriteControl(long window, long parent, TControl* c) {
    const long id = next_++;
    controls_[c] = id;
    QWidget* w = internal::Widget(c);
    const bool shown = w != nullptr ? w->isVisible() : c->Showing();
    QWidget* focusWidget = QApplication::focusWidget();
    {
      Line l(body_, "control");
      l.F("id", id).F("window", window).F("parent", parent);
      l.F("class", c->ClassName()).F("name", c->Name()).F("text", ProgramText(c->GetText()));
      l.Rect(GlobalRect(w));
      l.F("visible", shown ? 1 : 0).F("enabled", c->Enabled() ? 1 : 0);
      l.F("focused", focusWidget != nullptr && internal::ControlOf(focusWidget) == c ? 1 : 0);
      // A label whose wrapped text needs more room than it has shows it cut.
      const auto* label = qobject_cast<const QLabel*>(w);
      l.F("cut", label != nullptr && label->wordWrap() && label->heightForWidth(label->width()) > label->height() ? 1 : 0);
    }
    if (shown) WriteCells(id, c);
    if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      for (int i = 0; i < wc->ControlCount(); ++i) WriteControl(window, id, wc->Controls(i));
    }
  }

  void Cell(long control, int col, int row, const TControl* c, const TRect& r, const std::string& text,
            bool selected = false) {
    const TPoint at = c->ClientToScreen({r.Left, r.Top});
    Line l(body_, "cell");
    l.F("control", control).F("col", col).F("row", row);
    l.Rect(QRect(at.X, at.Y, r.Width(), r.Height()));
    l.F("text", ProgramText(text));
    l.F("selected", selected ? 1 : 0);
  }

  // The cells of a grid and the lines of a list box that are on the screen.
  void WriteCells(long id, TControl* c) {
    if (auto* g = dynamic_cast<TStringGrid*>(c)) {
      std::vector<int> rows, cols;
      for (int r = 0; r < g->FixedRows() && r < g->RowCount(); ++r) rows.push_back(r);
      for (int r = g->TopRow(); r < g->RowCount() && r <= g->TopRow() + g->VisibleRowCount(); ++r) rows.push_back(r);
      for (int k = 0; k < g->FixedCols() && k < g->ColCount(); ++k) cols.push_back(k);
      for (int k = g->LeftCol(); k < g->ColCount() && k <= g->LeftCol() + g->VisibleColCount(); ++k) cols.push_back(k);
      for (int r : rows) {
        for (int k : cols) {
          const TRect rect = g->CellRect(k, r);
          if (rect.Width() > 0 && rect.Height() > 0) Cell(id, k, r, c, rect, g->Cells(k, r));
        }
      }
    } else if (auto* lb = dynamic_cast<TListBox*>(c)) {
      const int count = lb->Items()->Count();
      for (int i = std::max(0, lb->TopIndex()); i < count; ++i) {
        const TRect rect = lb->ItemRect(i);
        if (rect.Top >= lb->ClientHeight()) break;
        if (rect.Height() > 0) Cell(id, 0, i, c, rect, lb->Items()->Strings(i), lb->Selected(i));
      }
    }
  }

  // A window that is no form: its buttons, edits, labels, combo boxes and
  // lists, by their Qt class and object name.
  void WriteQtChildren(long window, QWidget* top) {
    for (QWidget* w : top->findChildren<QWidget*>()) {
      std::string text;
      if (auto* b = qobject_cast<QAbstractButton*>(w)) text = Utf8(b->text());
      else if (auto* e = qobject_cast<QLineEdit*>(w)) text = Utf8(e->text());
      else if (auto* lab = qobject_cast<QLabel*>(w)) text = Utf8(lab->text());
      else if (auto* cb = qobject_cast<QComboBox*>(w)) text = Utf8(cb->currentText());
      else if (qobject_cast<QAbstractItemView*>(w) == nullptr) continue;
      if (!w->isVisible()) continue;
      const long id = next_++;
      Line l(body_, "control");
      l.F("id", id).F("window", window).F("parent", -1L);
      l.F("class", w->metaObject()->className()).F("name", Utf8(w->objectName())).F("text", text);
      l.Rect(GlobalRect(w));
      l.F("visible", 1L).F("enabled", w->isEnabled() ? 1 : 0);
      l.F("focused", w == QApplication::focusWidget() ? 1 : 0);
    }
  }

  std::ostringstream body_;
  std::map<QWidget*, long> windows_;
  std::map<TControl*, long> controls_;
  long next_ = 0;
};

void WriteSnapshot(const QString& path) {
  const std::string text = UiSnapshot();
  const QString tmp = path + ".tmp";
  QFile f(tmp);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(text.data(), qint64(text.size()));
  f.close();
  ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData());
}

}  // namespace

std::string UiSnapshot() {
  ++g_seq;
  return Snapshot().Take();
}

namespace {

// A request is answered once the program has handled every X event the X
// server sent it before the request: the window system's events reach the
// program in the order they were sent, and Qt hands them on in that order,
// but a request (a signal through a pipe) may be served before the events
// already waiting on the X connection, typed keys among them. So a request
// sends a marker to the program itself through the X server, behind every
// event the server has sent so far (the tests make a round trip to the
// server after their input, before they ask). When the marker comes back,
// every event before it has been read and queued for delivery; a second
// marker then comes back once the event loop has gone on for two turns, in
// which the queued events are delivered to the windows (a key that opens a
// modal window runs that window's own loop, which goes on answering). Then
// the snapshot is written, from the event loop and never inside a loop of
// its own.
class TRequestMarker : public QAbstractNativeEventFilter {
 public:
  TRequestMarker(xcb_connection_t* connection, QString target) : connection_(connection), target_(std::move(target)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char name[] = "_CALVENOR_UI_PROBE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (screen == nullptr || atom == nullptr) {
      free(atom);
      return;
    }
    atom_ = atom->atom;
    free(atom);
    // A window of its own that is never shown: the markers go to it, and
    // an event sent to a window with no event mask goes to its maker.
    window_ = xcb_generate_id(connection);
    xcb_create_window(connection, 0, window_, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(connection);
    if (auto* loop = QAbstractEventDispatcher::instance()) {
      QObject::connect(loop, &QAbstractEventDispatcher::awake, [this] { ++turns_; });
      QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] { ++turns_; });
    }
  }

  bool Usable() const { return window_ != 0; }

  void Request() {
    ++requested_;
    Send(1, requested_);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* marker = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (marker->window != window_ || marker->type != atom_) return false;
    const uint32_t phase = marker->data.data32[0];
    const uint32_t request = marker->data.data32[1];
    if (phase == 1) {
      queuedAt_ = turns_;
      Send(2, request);
    } else if (turns_ < queuedAt_ + 2) {
      Send(2, request);
    } else if (request == requested_) {
      // Only the latest request is answered: an earlier one still on its
      // way would answer with an older look.
      WriteSnapshot(target_);
    }
    return true;
  }

 private:
  void Send(uint32_t phase, uint32_t request) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window_;
    e.type = atom_;
    e.data.data32[0] = phase;
    e.data.data32[1] = request;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  QString target_;
  xcb_atom_t atom_ = 0;
  xcb_window_t window_ = 0;
  uint32_t requested_ = 0;
  uint64_t turns_ = 0;     // turns of the event loop so far
  uint64_t queuedAt_ = 0;  // the turn the first marker came back in
};

}  // namespace

void WatchUiProbeRequests() {
  static bool watching = false;
  const char* path = std::getenv("CALVENOR_UI_PROBE");
  if (watching || path == nullptr || *path == 0) return;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || ::pipe2(g_requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  watching = true;
  const QString target = QFile::decodeName(path);
  // On the X window system the requests wait for the X events before them;
  // elsewhere (no window system, as in the headless tests) they are
  // answered at once.
  TRequestMarker* marker = nullptr;
  if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
    if (xcb_connection_t* connection = x11->connection()) {
      marker = new TRequestMarker(connection, target);
      if (marker->Usable()) {
        app->installNativeEventFilter(marker);
      } else {
        delete marker;
        marker = nullptr;
      }
    }
  }
  auto* notifier = new QSocketNotifier(g_requestPipe[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [target, marker] {
    char buf[64];
    while (::read(g_requestPipe[0], buf, sizeof buf) > 0) {
    }
    if (marker != nullptr) marker->Request();
    else WriteSnapshot(target);
  });
  struct sigaction sa {};
  sa.sa_handler = &OnProbeSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
  // The first snapshot tells the tests that requests are taken from now on.
  WriteSnapshot(target);
}

}  // namespace calvenor::platform
