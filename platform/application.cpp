#include "platform/application.h"

#include <QApplication>

namespace calvenor::platform {

namespace {
QApplication* g_app = nullptr;
}

void InitApplication(int& argc, char** argv) {
  if (g_app == nullptr && QApplication::instance() == nullptr) g_app = new QApplication(argc, argv);
}

int RunEventLoop() { return QApplication::exec(); }

}  // namespace calvenor::platform
