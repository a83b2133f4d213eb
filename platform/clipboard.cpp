#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "platform/codepage.h"

namespace calvenor::platform {

namespace {

QClipboard* Clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::clipboard()
                                                                                  : nullptr;
}

}  // namespace

void SetClipboardText(std::string_view text) {
  if (QClipboard* c = Clipboard()) c->setText(QString::fromUtf8(Cp1252ToUtf8(text)));
}

std::string ClipboardText() {
  QClipboard* c = Clipboard();
  if (c == nullptr) return {};
  return Utf8ToCp1252(c->text().toStdString());
}

}  // namespace calvenor::platform
