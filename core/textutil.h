#pragma once
// Small text and number routines shared by every screen: case folding, blank
// removal, padding, digit extraction, amounts with the configured decimal
// separator, picking a phone number, e-mail address or web address out of a
// line of text, and the scrambler of the stored password.
//
// Text is Windows-1252, as everywhere inside the program. Each routine works
// on the first characters of its input as stated and cuts its result to the
// capacity it states.

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor {

// The fewest digits a run of digits needs to count as a phone number
// (switch "/PN=").
extern int16_t MinDialDigits;

// Letters a-z of the first 80 characters made A-Z; all else unchanged.
std::string UpperShort(std::string_view s);

// Letters a-z made A-Z; all else unchanged.
std::string UpperCaseStr(std::string_view s);
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// `s` without any blank.
std::string RemoveSpaces(std::string_view s);

// `ch` repeated min(count mod 256, 180) times (only the low byte of count
// counts).
std::string RepeatChar(char ch, int count);

// Like PadStr with "0" in place of the blank, on the first 20 characters of
// `s`: n > 0 appends zeros up to min(n, 20) characters, n <= 0 puts zeros in
// front up to min(-n, 20) characters; then the result is cut to its first
// |n| characters (at most 20; n = 0 gives an empty text).
std::string ZeroPad(std::string_view s, int8_t n);

// Column shapers of fixed-width lines (no cap on the width):
// `s` padded on the right with blanks and cut to n characters.
std::string PadCut(std::string_view s, size_t n);
// `s` right-aligned in n characters, or its first n characters when longer.
std::string RightCut(std::string_view s, size_t n);
// `s` right-aligned in n characters; a longer text is kept whole.
std::string RightAlign(std::string_view s, size_t n);
// At most `len` characters of `s` from column `col` (columns count from 1);
// empty from past its end.
std::string ColumnsOf(std::string_view s, size_t col, size_t len);
// |v| in decimal, with leading zeros up to n digits (more digits are kept).
std::string ZeroDigits(int64_t v, int n);

// `v` with 2 decimals, or an empty text for 0 (a box showing no amount).
std::string AmountOrBlank(double v);
// `v` in decimal, or an empty text for 0.
std::string WholeOrBlank(int64_t v);
// How many digits 0-9 `s` holds.
int DigitCount(std::string_view s);
// Whether `part` stands somewhere in `text`.
bool ContainsText(std::string_view text, std::string_view part);

// Shifts every character of the first 254 characters of `s`, modulo 256, by
// a fixed amount times `direction`: direction 1 scrambles, direction 255
// (acting as -1) unscrambles. The length is kept.
std::string ScrambleText(std::string_view s, uint8_t direction);

// The number inside the first 12 characters of `s`: leading characters that
// are neither digits nor the decimal separator and trailing non-digits are
// dropped (a leading "-" among them is put back in front), a leading decimal
// separator gets a "0" in front. Characters inside the number stay. A single
// character is left as it is.
std::string DigitsOnly(std::string_view s);

// `value` in fixed-point notation with `decimals` digits after the decimal
// separator (halves rounded away from zero), cut to 12 characters.
std::string FormatReal(uint8_t decimals, double value);

// True when the first 12 characters of `text` are a number: an optional
// leading "+" or "-", digits and at most one decimal separator, with at least
// one digit and a whole part that fits 32 bits. A "," while the separator is
// "." is pointed out at once (text 1273), whatever `showMessage` says; an
// invalid text with `showMessage` is named in a message (text 403).
bool IsNumberText(std::string_view text, bool showMessage);

// The value of the first 30 characters of `text` read as a number with the
// configured decimal separator; 0 for an empty text and, after the messages
// of IsNumberText, for one that is not a number. At most 9 digits after the
// separator count.
double ParseReal(std::string_view text);

// What they find in the first 254 characters of `text` (empty when nothing):
// the first run of at least MinDialDigits digits ("," and "-" inside it are
// passed over; a shorter run at the very end still counts), the word around
// the first "@", or the text from "HTTP" (else "WWW") up to the next blank.
std::string ExtractPhone(std::string_view text);
std::string ExtractEMail(std::string_view text);
std::string ExtractURL(std::string_view text);

}  // namespace calvenor
