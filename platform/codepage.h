#pragma once
// The single-byte code page of the program's text (Windows-1252) and its
// conversion to and from UTF-8, which the screen, the clipboard and file
// names use. Every byte of the code page round-trips through UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor::platform {

// Converts single-byte Windows-1252 text to UTF-8. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same value, so every byte round-trips.
std::string Cp1252ToUtf8(std::string_view text);

// Converts UTF-8 to Windows-1252; characters the code page cannot hold, and
// malformed UTF-8 sequences, become '?'.
std::string Utf8ToCp1252(std::string_view text);

// The Unicode code point of one Windows-1252 byte, and back: the byte of a
// code point, or -1 when the code page has none.
char32_t Cp1252ToUnicode(uint8_t byte);
int UnicodeToCp1252(char32_t code);

// True when every byte above 127 of `text` belongs to a well-formed UTF-8
// sequence (no stray or cut byte, no overlong form, no surrogate, nothing
// beyond U+10FFFF). Plain ASCII is well formed.
bool IsWellFormedUtf8(std::string_view text);

// True when the UTF-8 text converts to Windows-1252 and back unchanged (it
// is well formed and every character is in the code page).
bool FitsCp1252(std::string_view utf8);

// The upper-case form of Windows-1252 text: ASCII letters, the accented
// Latin-1 letters (a grave .. y acute, without the division sign and sharp s)
// and the four letters of the 0x80 row that have capitals (s and z caron,
// oe, y diaeresis). Used to compare file names and program text (CompareText)
// without regard to case.
std::string UpperCp1252(std::string_view text);
inline char UpperCp1252(char c) {
  const auto b = static_cast<uint8_t>(c);
  if (b >= 'a' && b <= 'z') return char(b - 0x20);
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return char(b - 0x20);
  switch (b) {
    case 0x9A: return char(0x8A);  // s caron
    case 0x9C: return char(0x8C);  // oe
    case 0x9E: return char(0x8E);  // z caron
    case 0xFF: return char(0x9F);  // y diaeresis
    default: return c;
  }
}

}  // namespace calvenor::platform
