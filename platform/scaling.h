#pragma once
// The 640 x 480 design space. Windows and painters place things in design
// coordinates; a window's scale factors turn them into pixels, rounded to
// the nearest integer with halves going to the even neighbour. A window 639
// pixels wide or less runs in compact mode.

#include "platform/graphics.h"

namespace calvenor::platform {

constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int RoundHalfEven(double value);
// Toward zero.
int Trunc(double value);
// The remainder with the sign of the dividend (-7 mod 3 = -1).
inline int ModTrunc(int a, int b) { return b == 0 ? 0 : a % b; }

inline bool IsCompactWidth(int windowWidth) { return windowWidth <= kDesignWidth - 1; }

struct TDesignScale {
  double X = 1.0;
  double Y = 1.0;
  int Left(double x) const { return RoundHalfEven(x * X); }
  int Top(double y) const { return RoundHalfEven(y * Y); }
  int Width(double w) const { return RoundHalfEven(w * X); }
  int Height(double h) const { return RoundHalfEven(h * Y); }
  // Design bounds (left, top, width, height) in pixels, each of the four
  // rounded on its own as the layouts write them: (R(sx*l), R(sy*t),
  // R(sx*w), R(sy*h)).
  TRect Bounds(double left, double top, double width, double height) const {
    return platform::Bounds(Left(left), Top(top), Width(width), Height(height));
  }
};

// The scale of a window of the given client size: across by its width,
// down by its height.
TDesignScale ScaleForSize(int width, int height);

}  // namespace calvenor::platform
