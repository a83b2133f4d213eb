/*
 * Turns typed text into numbers, shapes numbers and strings for display, and picks phone numbers
 * and addresses out of free text. Number input follows one path: CheckNumberText tests the
 * characters and shows the messages, SplitNumber enforces the grammar, and ParseReal splits the
 * accepted text again to compute its value. FormatReal goes the other way and rounds on decimal
 * digits instead of on the double. Reading and formatting both take the separator from
 * State.DecimalSep, so that must be set before amounts are handled. Head limits inputs and CutTo
 * limits results to the stated capacities.
 */
#include "core/textutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/bytes.h"
#include "core/clvdlg.h"
#include "core/shared.h"
#include "core/texts.h"

namespace calvenor {

int16_t MinDialDigits = 7;

namespace {

// The amount every character of a stored password is shifted by.
constexpr uint8_t kScrambleShift = 0x5B;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Head(std::string_view s, size_t n) { return s.substr(0, n < s.size() ? n : s.size()); }

std::string CutTo(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// A number split into its parts by the strict grammar
//   [+|-] digits [separator digits]
// with at least one digit in all.
struct NumberParts {
  bool negative = false;
  std::string_view whole;     // digits before the separator (may be empty)
  std::string_view fraction;  // digits after it (may be empty)
};

constexpr long kMaxWhole = 2147483647;

// Splits `text` by the grammar above; false when it does not follow it or
// its whole part does not fit 32 bits.
bool SplitNumber(std::string_view text, char sep, NumberParts& parts) {
  size_t i = 0;
  parts = NumberParts{};
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    parts.negative = text[i] == '-';
    ++i;
  }
  const size_t wholeStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  parts.whole = text.substr(wholeStart, i - wholeStart);
  if (i < text.size() && text[i] == sep) {
    ++i;
    const size_t fracStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    parts.fraction = text.substr(fracStart, i - fracStart);
  }
  // Anything left over breaks the grammar: a second separator, or a sign inside the number as in
  // "1-2".
  if (i != text.size()) return false;
  // A lone sign or separator is no number, while "5" followed by the separator, or the separator
  // followed by "5", passes with one part empty.
  if (parts.whole.empty() && parts.fraction.empty()) return false;
  // Leading zeros do not count towards the size of the whole part.
  size_t lead = 0;
  while (lead < parts.whole.size() && parts.whole[lead] == '0') ++lead;
  const std::string_view significant = parts.whole.substr(lead);
  // kMaxWhole has 10 digits, so a longer number cannot fit and a shorter one must; only exactly 10
  // digits need comparing.
  if (significant.size() > 10) return false;
  if (significant.size() == 10 && std::strtol(std::string(significant).c_str(), nullptr, 10) > kMaxWhole) return false;
  return true;
}

// Expects digits only and does not check for overflow. SplitNumber limits the whole part and
// ParseReal cuts the fraction to 9 digits before they get here; an empty part gives 0.
long DigitsValue(std::string_view digits) {
  long v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Checks a number text and shows the messages of a bad one.
bool CheckNumberText(std::string_view text, bool showMessage) {
  const char sep = State.DecimalSep;
  bool valid = !text.empty();
  for (char c : text) {
    if (c == ',' && sep == '.') {
      // A comma typed as the decimal point is pointed out whatever the caller asked.
      ShowDialog(Quoted(text) + ":   " + GetText(1273), 0, "", "", GetText(29), 3);
    }
    // A comma that is not the separator also fails here and ends the loop, so its hint appears at
    // most once per call. With showMessage set, text 403 follows it.
    if (!(IsDigit(c) || c == '+' || c == '-' || c == sep)) {
      valid = false;
      break;
    }
  }
  NumberParts parts;
  // The loop above lets signs and separators stand anywhere; their position and number are checked
  // only here.
  if (valid) valid = SplitNumber(text, sep, parts);
  if (!valid && showMessage) ShowDialog(Quoted(text) + GetText(403), 0, "", "", GetText(29), 3);
  return valid;
}

}  // namespace

std::string UpperShort(std::string_view s) { return UpperCaseStr(Head(s, 80)); }

std::string UpperCaseStr(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string RemoveSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string RepeatChar(char ch, int count) {
  // A count of 300 gives 44 characters, and -1 becomes 255 and is then limited to 180.
  const int n = count & 0xFF;
  return std::string(size_t(n < 180 ? n : 180), ch);
}

std::string ZeroPad(std::string_view s, int8_t n) {
  std::string text(Head(s, 20));
  // n is widened to int before it is negated, so -128 gives 128 and then 20. ZeroPad("7", 3) gives
  // "700", ZeroPad("7", -3) gives "007", and ZeroPad("1234", -2) keeps the front, "12".
  const int width = n > 0 ? (n < 20 ? n : 20) : (-n < 20 ? -n : 20);
  if (text.size() < size_t(width)) {
    const std::string zeros(size_t(width) - text.size(), '0');
    text = n > 0 ? text + zeros : zeros + text;
  }
  return CutTo(std::move(text), size_t(width));
}

std::string PadCut(std::string_view s, size_t n) {
  std::string out(n, ' ');
  s.copy(out.data(), std::min(s.size(), n));
  return out;
}

std::string RightCut(std::string_view s, size_t n) {
  std::string out(n, ' ');
  if (s.size() >= n)
    s.copy(out.data(), n);
  else
    s.copy(out.data() + (n - s.size()), s.size());
  return out;
}

std::string RightAlign(std::string_view s, size_t n) {
  std::string out;
  if (s.size() < n) out.assign(n - s.size(), ' ');
  out.append(s);
  return out;
}

std::string ColumnsOf(std::string_view s, size_t col, size_t len) {
  // Needed because substr throws when it starts past the end. Column 0 wraps to the largest size_t
  // and so gives an empty text too.
  if (col - 1 >= s.size()) return {};
  return std::string(s.substr(col - 1, len));
}

std::string ZeroDigits(int64_t v, int n) {
  // Negating in unsigned arithmetic keeps the smallest int64_t from overflowing. The sign is
  // dropped: -5 with n = 3 gives "005".
  const uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  std::string out = std::to_string(u);
  if (int(out.size()) < n) out.insert(0, size_t(n) - out.size(), '0');
  return out;
}

// The test is on the unrounded value, so 0.001 shows as zero with two decimals and not as an empty
// text.
std::string AmountOrBlank(double v) { return v == 0 ? std::string() : FormatReal(2, v); }

std::string WholeOrBlank(int64_t v) { return v == 0 ? std::string() : std::to_string(v); }

int DigitCount(std::string_view s) {
  int n = 0;
  for (char c : s)
    if (c >= '0' && c <= '9') ++n;
  return n;
}

bool ContainsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string ScrambleText(std::string_view s, uint8_t direction) {
  std::string out(Head(s, 254));
  // Direction 255 gives 0x5B * 255 mod 256 = 0xA5, and 0x5B + 0xA5 = 256, so the second shift
  // undoes the first.
  const uint8_t shift = uint8_t(kScrambleShift * direction);
  for (char& c : out) c = char(uint8_t(uint8_t(c) + shift));
  return out;
}

std::string DigitsOnly(std::string_view s) {
  const char sep = State.DecimalSep;
  std::string text(Head(s, 12));
  // Done before the stripping below, so only a separator that opens the text gets the zero. The
  // cut keeps the result within 12 characters.
  if (!text.empty() && text[0] == sep) text = CutTo("0" + text, 12);
  size_t first = 0;
  bool minus = false;
  // Stops with one character left, so text is never emptied here. With "," as separator,
  // "ab-12,5x" loses "ab-" and sets minus, then loses "x", and comes back as "-12,5".
  while (text.size() - first > 1 && !IsDigit(text[first]) && text[first] != sep) {
    if (text[first] == '-') minus = true;
    ++first;
  }
  text.erase(0, first);
  while (text.size() > 1 && !IsDigit(text.back())) text.pop_back();
  if (minus) text = CutTo("-" + text, 12);
  return text;
}

std::string FormatReal(uint8_t decimals, double value) {
  if (!std::isfinite(value)) value = 0;
  // The exact decimal expansion of the value, rounded by hand so that halves
  // go away from zero as the stored amounts expect (0.125 shows as 0.13).
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals + 30 > 340 ? 340 : decimals + 30, std::fabs(value));
  std::string digits(buf);
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : digits.substr(point + 1);
  // Only the first dropped digit decides, which rounds the magnitude; the sign is added at the
  // end, so -0.125 becomes -0.13.
  const bool roundUp = frac.size() > decimals && frac[decimals] >= '5';
  frac.resize(decimals);
  std::string all = whole + frac;
  if (roundUp) {
    // Carries the one leftwards through the nines. For 9.996 with 2 decimals, "999" turns into
    // "000" and gets a "1" in front, "1000", which is split below into "10" and "00".
    size_t i = all.size();
    while (i > 0) {
      --i;
      if (all[i] == '9') {
        all[i] = '0';
      } else {
        ++all[i];
        break;
      }
      if (i == 0) all.insert(all.begin(), '1');
    }
  }
  // Split by counting from the end, because the carry may have made the whole part one digit
  // longer.
  whole = all.substr(0, all.size() - decimals);
  frac = all.substr(all.size() - decimals);
  // Keeps a negative value that rounds to nothing from showing a minus: -0.001 with 2 decimals has
  // only zeros left.
  bool zero = true;
  for (char c : all)
    if (c != '0') zero = false;
  std::string out = (value < 0 && !zero ? "-" : "") + whole;
  if (decimals > 0) out += State.DecimalSep + frac;
  return CutTo(std::move(out), 12);
}

bool IsNumberText(std::string_view text, bool showMessage) { return CheckNumberText(Head(text, 12), showMessage); }

double ParseReal(std::string_view text) {
  const std::string_view t = Head(text, 30);
  // Checks up to 30 characters where IsNumberText checks 12, so a text that passed there can still
  // fail here, with a message, on a later character.
  if (t.empty() || !CheckNumberText(t, true)) return 0;
  NumberParts parts;
  if (!SplitNumber(t, State.DecimalSep, parts)) return 0;
  const double whole = double(DigitsValue(parts.whole));
  const std::string_view fracDigits = Head(parts.fraction, 9);
  double fraction = 0;
  if (!fracDigits.empty()) {
    // The fraction is kept as a 6-byte real, as the amounts are.
    fraction = Real48(double(DigitsValue(fracDigits)) / std::pow(10.0, double(fracDigits.size()))).value();
  }
  const double v = whole + fraction;
  // The sign is applied last, to the sum, so that "-0" with a fraction of "5" gives -0.5 although
  // its whole part is 0.
  return parts.negative ? -v : v;
}

std::string ExtractPhone(std::string_view text) {
  text = Head(text, 254);
  std::string result;
  for (char c : text) {
    if (IsDigit(c)) {
      result += c;
    } else if (c == ',' || c == '-') {
      continue;
    } else if (int(result.size()) < MinDialDigits) {
      result.clear();
    } else {
      break;
    }
  }
  return TrimStr(result);
}

std::string ExtractEMail(std::string_view text) {
  text = Head(text, 254);
  const size_t at = text.find('@');
  // At least two characters must stand before the "@", counted from the start of the text and not
  // of the word.
  if (at == std::string_view::npos || at < 2) return {};
  size_t start = at;
  while (start > 0 && text[start - 1] != ' ') --start;
  // A blank directly before the "@" leaves no name, so nothing is returned.
  if (start == at) return {};
  size_t end = text.find(' ', at);
  if (end == std::string_view::npos) end = text.size();
  return std::string(text.substr(start, end - start));
}

std::string ExtractURL(std::string_view text) {
  text = Head(text, 254);
  // Upper-casing keeps the length, so positions found in upper also hold in text, from which the
  // result is cut in its original case. "HTTP" wins even when "WWW" stands earlier.
  const std::string upper = UpperCaseStr(text);
  size_t start = upper.find("HTTP");
  if (start == std::string::npos) start = upper.find("WWW");
  if (start == std::string::npos) return {};
  size_t end = text.find(' ', start);
  if (end == std::string_view::npos) end = text.size();
  return std::string(text.substr(start, end - start));
}

}  // namespace calvenor
