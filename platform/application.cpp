#include "platform/application.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/graphics.h"
#include "platform/forms.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/uiprobe.h"

namespace calvenor::platform {

namespace {
QApplication* g_app = nullptr;

// The end requests: the signals write a byte into the pipe; the event loop
// reads it and calls the handler.
int g_endPipe[2] = {-1, -1};
std::function<void()> g_endHandler;

void OnEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (::write(g_endPipe[1], &byte, 1) < 0) {
    // The pipe is full: a request is waiting already.
  }
  errno = saved;
}

void RunEndHandler() {
  if (g_endHandler) g_endHandler();
}

bool WatchEndRequests() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return false;
  if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
    char buf[64];
    while (::read(g_endPipe[0], buf, sizeof buf) > 0) {
    }
    RunEndHandler();
  });
  struct sigaction sa {};
  sa.sa_handler = &OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) { RunEndHandler(); });
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { RunEndHandler(); });
  return true;
}

// The icon of a menu bar's overflow button, read from the style when it is
// first measured or drawn. The button shows only when the menu titles do
// not fit the window; reading the icon at once would read its pictures and
// load every picture format module at each start. Until then the icon is
// known not to be empty, as the style's own icon is not.
class DeferredStyleIcon : public QIconEngine {
 public:
  DeferredStyleIcon(const QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction,
                    const QWidget* widget)
      : style_(const_cast<QStyle*>(style)), which_(which), direction_(direction),
        widget_(const_cast<QWidget*>(widget)) {}

  // As the style's icon paints: its picture for the rectangle's size at the
  // painter's pixel ratio, drawn into the rectangle.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, Real().pixmap(rect.size(), ratio, mode, state));
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Real().pixmap(size / scale, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  bool isNull() override { return false; }
  QIconEngine* clone() const override { return new DeferredStyleIcon(*this); }

 private:
  const QIcon& Real() {
    if (!read_ && style_ != nullptr) {
      read_ = true;
      // The style decides the picture by the direction alone; the option
      // carries the direction the button had when it asked.
      QStyleOption option;
      option.direction = direction_;
      real_ = style_->standardIcon(which_, &option, widget_.data());
    }
    return real_;
  }
  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  Qt::LayoutDirection direction_;
  QPointer<QWidget> widget_;
  bool read_ = false;
  QIcon real_;
};

// The program's look: the Fusion style, with the overflow buttons' icons
// read when first needed.
class ProgramStyle : public QProxyStyle {
 public:
  explicit ProgramStyle(QStyle* fusion) : QProxyStyle(fusion) {}
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    // At a device pixel ratio of 1 the deferred icon hands out exactly the
    // pictures the style's icon would.
    const bool overflow = which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
    const bool deferred = overflow && qApp->devicePixelRatio() == 1.0;
    if (!deferred) return QProxyStyle::standardIcon(which, option, widget);
    const Qt::LayoutDirection direction = option != nullptr ? option->direction : QGuiApplication::layoutDirection();
    return QIcon(new DeferredStyleIcon(baseStyle(), which, direction, widget));
  }
};

// Watches the paints of the program until one of a window's own widgets
// is painted, then calls its work once the event loop turns again (after
// the paint has been handed to the window system). It belongs to the
// window: a window freed unpainted takes it with it.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* window, std::function<void()> then) : QObject(window), window_(window), then_(std::move(then)) {
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || painted_) return false;
    const auto* w = qobject_cast<const QWidget*>(watched);
    if (w == nullptr || w->window() != window_) return false;
    painted_ = true;
    qApp->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
      std::function<void()> then = std::move(then_);
      deleteLater();
      if (then && FormAlive()) then();
    });
    return false;
  }

 private:
  // Whether the window's form is still there: a form freed lets its window
  // go only at a later turn of the event loop, and the work (a routine of
  // the form) must not run for a form that is gone.
  bool FormAlive() const {
    const auto* hook = dynamic_cast<const internal::HookBase*>(window_);
    return hook != nullptr && hook->control != nullptr;
  }

  QWidget* window_;
  std::function<void()> then_;
  bool painted_ = false;
};

// The desktop's font configuration (its files and the caches of every font
// folder, about 10 ms) is read once per process by the font library, when
// the first text is measured. It is read on a thread of its own while the
// application connects to the display, which takes longer, so that the
// main window's first text finds it read. The library is the one the
// toolkit's font database loads with it; where it is not there, nothing is
// read ahead, nor without a thread. The library keeps one configuration
// for the process and may be asked for it from two threads at once.
std::thread ReadFontConfigurationAhead() {
  using FontInit = int (*)();
  const auto init = reinterpret_cast<FontInit>(::dlsym(RTLD_DEFAULT, "FcInit"));
  if (init == nullptr) return {};
  try {
    return std::thread([init] { (void)init(); });
  } catch (const std::system_error&) {
    return {};  // read when the first text is measured, as without the thread
  }
}

}  // namespace

void InitApplication(int& argc, char** argv) {
  if (g_app != nullptr || QApplication::instance() != nullptr) return;
  std::thread fonts = ReadFontConfigurationAhead();
  g_app = new QApplication(argc, argv);
  // One look and one set of metrics on every desktop; the program ends when
  // its main window closes, not when the last window is hidden.
  if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(new ProgramStyle(style));
  // The desktop's own widgets (the dialogs of the print system among them)
  // scale their fonts from the application font's point size: it is given
  // in points, the size the program's default font names.
  QFont font = internal::ToWidgetFont(TFont());
  font.setPointSize(TFont().Size());
  QApplication::setFont(font);
  QApplication::setQuitOnLastWindowClosed(false);
  WatchUiProbeRequests();
  if (fonts.joinable()) fonts.join();
}

int RunEventLoop() { return QApplication::exec(); }

void SetEndRequestHandler(std::function<void()> handler) {
  static bool watching = false;
  g_endHandler = std::move(handler);
  if (!watching) watching = WatchEndRequests();
}

void AfterFirstPaint(TForm* form, std::function<void()> then) {
  QWidget* window = form != nullptr ? internal::Widget(form) : nullptr;
  if (window == nullptr || qApp == nullptr) return;
  new FirstPaintWatch(window, std::move(then));
}

}  // namespace calvenor::platform
