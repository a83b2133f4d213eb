/*
 * Copies text to and from the desktop clipboard, converting between Windows-1252 and Qt strings.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {

QClipboard* Clipboard() {
  // The cast yields null without an application object or with a plain QCoreApplication; callers
  // then skip the clipboard.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::clipboard()
                                                                                  : nullptr;
}

}  // namespace

void SetClipboardText(std::string_view text) {
  if (QClipboard* c = Clipboard()) c->setText(internal::FromCp1252(text));
}

std::string ClipboardText() {
  QClipboard* c = Clipboard();
  if (c == nullptr) return {};
  return internal::ToCp1252(c->text());
}

}  // namespace calvenor::platform
