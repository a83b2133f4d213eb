/*
 * Rounds values and derives window scale factors: 1280 x 480 gives 2.0 and 1.0.
 */
#include "platform/scaling.h"

#include <cmath>

namespace calvenor::platform {

// nearbyint obeys the current rounding mode; halves go to even in the default one.
int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

int Trunc(double value) { return int(std::trunc(value)); }

TDesignScale ScaleForSize(int width, int height) {
  return {double(width) / kDesignWidth, double(height) / kDesignHeight};
}

}  // namespace calvenor::platform
