#include "core/macrotext.h"

#include <cstdint>

#include "core/desk.h"
#include "core/shared.h"

namespace calvenor {

namespace {

bool IsDigitOrLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The code of "~" and a character; 0 when the pair means nothing.
uint8_t TildeCode(char c) {
  switch (c) {
    case '"': return 234;
    case '&': return 252;
    case '(': return 231;
    case '*': return 253;
    case ',': return 255;
    case '/': return 237;
    case '0': return 233;
    case '<': return 254;
    case '>': return 235;
    case '@': return 232;
    case 'D': return 250;
    case 'E': return 245;
    case 'H': return 246;
    case 'L': return 247;
    case 'N': return 244;
    case 'P': return 243;
    case 'R': return 249;
    case 'S': return 242;
    case 'U': return 248;
    case 'X': return 238;
    case 'Z': return 236;
    case '^': return 251;
    case '_': return 239;
    default: return 0;
  }
}

}  // namespace

std::string MacroCodes(std::string_view notation, std::string_view extraKeys) {
  std::string codes;
  size_t i = 0;
  while (i < notation.size()) {
    const char lead = notation[i];
    if (lead != '#' && lead != '^' && lead != '`' && lead != '~') {
      codes += lead;
      ++i;
      continue;
    }
    if (i + 1 == notation.size()) break;  // a lead at the end is dropped
    char next = notation[i + 1];
    if (next >= 'a' && next <= 'z') next = char(next - 32);
    int code = 0;
    bool extra = false;
    switch (lead) {
      case '#':
        if (IsDigitOrLetter(next)) code = next + 80;
        else if (next == '>') code = 240;
        break;
      case '^':
        if (next >= 'A' && next <= 'Z') code = next - 64;
        break;
      case '`':
        if (IsDigitOrLetter(next)) code = next + 128;
        break;
      default:
        if (next == ':') extra = true;
        else code = TildeCode(next);
        break;
    }
    if (extra) {
      codes += extraKeys;
      i += 2;
    } else if (code != 0) {
      codes += char(uint8_t(code));
      i += 2;
    } else {
      codes += lead;  // the lead is typed and the next character read again
      ++i;
    }
  }
  if (codes.size() > 254) codes.resize(254);
  return codes;
}

void EncodeMacroText() {
  Work.MacroText = MacroCodes(Work.WorkStr.view(), Work.EmailExtraKeys.view());
  PlayMacro();
}

}  // namespace calvenor
