#include "platform/application.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <cerrno>
#include <utility>

#include "platform/graphics.h"
#include "platform/internal/qtbridge.h"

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

}  // namespace

void InitApplication(int& argc, char** argv) {
  if (g_app != nullptr || QApplication::instance() != nullptr) return;
  g_app = new QApplication(argc, argv);
  // One look and one set of metrics on every desktop; the program ends when
  // its main window closes, not when the last window is hidden.
  if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
  QApplication::setFont(internal::ToQFont(TFont()));
  QApplication::setQuitOnLastWindowClosed(false);
}

int RunEventLoop() { return QApplication::exec(); }

void SetEndRequestHandler(std::function<void()> handler) {
  static bool watching = false;
  g_endHandler = std::move(handler);
  if (!watching) watching = WatchEndRequests();
}

}  // namespace calvenor::platform
