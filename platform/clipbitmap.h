#pragma once
// Pictures on the desktop clipboard (text goes through platform/clipboard.h).

#include "platform/graphics.h"

namespace calvenor::platform {

// Puts a copy of the picture on the clipboard, replacing what was there.
void SetClipboardBitmap(const TBitmap& bitmap);
bool ClipboardHasBitmap();
// Copies the clipboard's picture into the bitmap; false when there is none.
bool ClipboardBitmap(TBitmap& into);

}  // namespace calvenor::platform
