/*
 * Looks command letters up in the numbered texts on each call, keeping no copy; 0 means the text
 * has no such character.
 */
#include "core/kinds.h"

#include <string>

#include "core/texts.h"

namespace calvenor {

// The empty test must precede back(), which is undefined on an empty string.
char CommandLetter(int text, int place) {
  const std::string t = GetText(text);
  if (t.empty()) return 0;
  if (place < 0) return t.back();
  return size_t(place) < t.size() ? t[size_t(place)] : char(0);
}

char UpperCommandLetter(int text, int place) {
  const char c = CommandLetter(text, place);
  return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// An '&' that ends the text also gives 0.
char AmpersandLetter(int text) {
  const std::string t = GetText(text);
  const size_t amp = t.find('&');
  return amp == std::string::npos || amp + 1 >= t.size() ? char(0) : t[amp + 1];
}

// For example, 'e' becomes 'E' (69), and 69 - 64 gives 5, the value of ckEmail.
char CtrlCommandLetter(int text) {
  char c = CommandLetter(text, 1);
  if (c == 0) return 0;
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  return char(c - 64);
}

char MakeLetter() { return CommandLetter(261, 0); }
char EditLetter() { return CommandLetter(262, 0); }
char SeriesLetter() { return CommandLetter(56, 1); }

}  // namespace calvenor
