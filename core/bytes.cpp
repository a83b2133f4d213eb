#include "core/bytes.h"

#include <cmath>
#include <limits>

namespace calvenor {

namespace {

// Unicode of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

char UnicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (int i = 0; i < 32; ++i)
    if (kHighTable[i] == c) return char(0x80 + i);
  return '?';
}

}  // namespace

char32_t Cp1252ToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighTable[byte - 0x80];
  return byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) AppendUtf8(out, Cp1252ToUnicode(uint8_t(ch)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const uint8_t b = uint8_t(text[i]);
    if (b < 0x80) {
      out += char(b);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      extra = 1;
      c = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      c = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      c = b & 0x07;
      min = 0x10000;
    } else {
      out += '?';
      ++i;
      continue;
    }
    bool ok = i + size_t(extra) < n;
    size_t j = i + 1;
    for (int k = 0; ok && k < extra; ++k, ++j) {
      const uint8_t cb = uint8_t(text[j]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok || c < min || c > 0x10FFFF) {
      out += '?';
      ++i;  // resynchronise on the next byte
      continue;
    }
    out += UnicodeToCp1252(c);
    i = j;
  }
  return out;
}

double Real48::ToDouble(const uint8_t* p) {
  const int exponent = p[0];
  if (exponent == 0) return 0.0;
  const uint64_t mantissa = uint64_t(p[1]) | (uint64_t(p[2]) << 8) | (uint64_t(p[3]) << 16) |
                            (uint64_t(p[4]) << 24) | (uint64_t(p[5] & 0x7F) << 32);
  // (2^39 + mantissa) fits in 40 bits, exactly representable in a double.
  const double v = std::ldexp(double((uint64_t(1) << 39) | mantissa), exponent - 129 - 39);
  return (p[5] & 0x80) ? -v : v;
}

Real48 Real48::FromDouble(double v) {
  Real48 r;
  if (v == 0.0 || std::isnan(v)) return r;
  const bool negative = std::signbit(v);
  double a = std::fabs(v);
  int exponent = 0;
  uint64_t mantissa = 0;
  if (std::isinf(a)) {
    exponent = 255;
    mantissa = (uint64_t(1) << 39) - 1;
  } else {
    int e2 = 0;
    const double f = std::frexp(a, &e2);  // a = f * 2^e2, f in [0.5, 1)
    // 53 significant bits: 2^52 <= m53 < 2^53
    uint64_t m53 = uint64_t(std::ldexp(f, 53));
    // keep 40 bits (hidden bit + 39), rounding the 13 dropped bits half to even
    uint64_t m40 = m53 >> 13;
    const uint64_t rest = m53 & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (m40 & 1))) ++m40;
    exponent = e2 + 128;  // value = (m40 / 2^39) * 2^(e2 - 1); bias 129
    if (m40 >> 40) {
      m40 >>= 1;
      ++exponent;
    }
    if (exponent <= 0) return r;  // below the smallest Real48: zero
    if (exponent > 255) {
      exponent = 255;
      m40 = (uint64_t(1) << 40) - 1;
    }
    mantissa = m40 & ((uint64_t(1) << 39) - 1);
  }
  r.bytes[0] = uint8_t(exponent);
  r.bytes[1] = uint8_t(mantissa);
  r.bytes[2] = uint8_t(mantissa >> 8);
  r.bytes[3] = uint8_t(mantissa >> 16);
  r.bytes[4] = uint8_t(mantissa >> 24);
  r.bytes[5] = uint8_t((mantissa >> 32) & 0x7F) | (negative ? 0x80 : 0);
  return r;
}

bool Real48::Exact(double v) {
  if (std::isnan(v) || std::isinf(v)) return false;
  return FromDouble(v).value() == v || (v == 0.0);
}

int64_t PascalRound(double v) {
  const double fl = std::floor(v);
  const double diff = v - fl;
  double r = fl;
  if (diff > 0.5) {
    r = fl + 1;
  } else if (diff == 0.5) {
    r = (std::fmod(fl, 2.0) == 0.0) ? fl : fl + 1;
  }
  return int64_t(r);
}

}  // namespace calvenor
