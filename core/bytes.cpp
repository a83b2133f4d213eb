#include "core/bytes.h"

#include <cmath>
#include <limits>

namespace calvenor {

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
    // For 1.0, f is 0.5 and e2 is 1, so the stored exponent is 129 and the mantissa 0.
    exponent = e2 + 128;  // value = (m40 / 2^39) * 2^(e2 - 1); bias 129
    // Rounding up forty one-bits carries into bit 40; the exponent rises before the range checks,
    // as this can push 255 to 256.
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

int64_t RoundHalfToEven(double v) {
  const double fl = std::floor(v);
  const double diff = v - fl;
  double r = fl;
  if (diff > 0.5) {
    r = fl + 1;
  } else if (diff == 0.5) {
    // Holds below zero too: -2.5 has floor -3, which is odd, so the result is -2; 2.5 gives 2.
    r = (std::fmod(fl, 2.0) == 0.0) ? fl : fl + 1;
  }
  // The cast is undefined for NaN, infinities and values outside int64_t, so callers must pass
  // none.
  return int64_t(r);
}

}  // namespace calvenor
