#include "platform/application.h"

#include <QApplication>
#include <QStyleFactory>

#include "platform/graphics.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {
QApplication* g_app = nullptr;
}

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

}  // namespace calvenor::platform
