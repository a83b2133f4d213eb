#pragma once
// The desktop clipboard. Text is Windows-1252 at this interface, as
// everywhere in the program, and UTF-8 on the clipboard.

#include <string>
#include <string_view>

namespace calvenor::platform {

// Puts the text on the clipboard, replacing what was there.
void SetClipboardText(std::string_view text);

// The clipboard's text; characters the code page cannot hold become '?'.
// Empty when the clipboard holds no text.
std::string ClipboardText();

}  // namespace calvenor::platform
