/*
 * Builds clipboard text from fixed 49-byte rows, so 167 whole rows (8183 bytes) fit and later
 * lines are dropped.
 */
#include "screens/evclip.h"

namespace calvenor {

std::string DayLinesClipboardText(const std::vector<std::string>& lines) {
  constexpr size_t kLimit = 8191;
  std::string text;
  for (const std::string& line : lines) {
    std::string piece = line.substr(0, 47);
    piece.resize(47, ' ');
    piece += "\r\n";
    if (text.size() + piece.size() > kLimit) break;
    text += piece;
  }
  return text;
}

}  // namespace calvenor
