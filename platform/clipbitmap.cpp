/*
 * Moves pictures between a TBitmap and the desktop clipboard as Qt images, doing nothing or
 * returning false when there is no clipboard.
 */
#include "platform/clipbitmap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

void SetClipboardBitmap(const TBitmap& bitmap) {
  if (QClipboard* c = QGuiApplication::clipboard()) c->setImage(internal::BitmapImage(bitmap).copy());
}

bool ClipboardHasBitmap() {
  QClipboard* c = QGuiApplication::clipboard();
  return c != nullptr && c->mimeData() != nullptr && c->mimeData()->hasImage();
}

bool ClipboardBitmap(TBitmap& into) {
  QClipboard* c = QGuiApplication::clipboard();
  if (c == nullptr) return false;
  const QImage image = c->image();
  if (image.isNull()) return false;
  into.SetSize(image.width(), image.height());
  internal::BitmapImage(into) = image.convertToFormat(QImage::Format_RGB32);
  // The pixels were assigned straight to the underlying image, so listeners are told here, after
  // size and content are in place.
  if (into.OnChange) into.OnChange();
  return true;
}

}  // namespace calvenor::platform
