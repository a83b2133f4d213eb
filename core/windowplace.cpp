/*
 * Copies a window's four place fields together out of and into its configuration slots.
 */
#include "core/windowplace.h"

namespace calvenor {

TWindowPlace TPlaceKeeper::Place() const { return {Left(), Top(), Width(), Height()}; }

void TPlaceKeeper::Keep(const TWindowPlace& p) {
  SetLeft(p.Left);
  SetTop(p.Top);
  SetWidth(p.Width);
  SetHeight(p.Height);
}

}  // namespace calvenor
