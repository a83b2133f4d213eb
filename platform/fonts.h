#pragma once
// The font faces the program names, mapped to installed metric-compatible
// faces so that text widths (and with them word wrapping and truncation) are
// the same on every machine: Arial and the other common sans-serif faces to
// Liberation Sans, Courier New to Liberation Mono, Lucida Console to DejaVu
// Sans Mono; a font asked for with a fixed pitch is drawn in a fixed-pitch
// face. The symbol face and the terminal face keep their own character
// sets: their bytes are read as symbol or OEM (code page 437) glyphs and drawn
// with the Unicode characters they stand for (175 in the symbol face is a down
// arrow, 214 a check mark; 26 and 27 in the terminal face are arrows).

#include <string>
#include <string_view>

namespace calvenor::platform {

enum class GlyphSet { Windows1252, Symbol, Oem437 };

struct FontFace {
  std::string family;  // the installed family drawn with
  GlyphSet glyphs = GlyphSet::Windows1252;
};

// The installed face for a face name as the program writes it (any case).
// Unknown names fall back to the sans-serif face. A fixed pitch asked for
// gives the fixed-pitch face whatever proportional face is named (the
// symbol and terminal faces keep theirs).
FontFace MapFontName(std::string_view name, bool fixedPitch = false);

// True for the installed fixed-pitch families MapFontName gives.
bool FixedPitchFamily(std::string_view family);

// The text as UTF-8, each byte read in the glyph set.
std::string GlyphsToUtf8(std::string_view text, GlyphSet glyphs);

}  // namespace calvenor::platform
