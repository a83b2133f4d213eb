#include "core/windowplace.h"

#include <gtest/gtest.h>

#include <array>

namespace calvenor {
namespace {

// The slots each window's place takes in the personal record: other copies
// of the program read them in these orders.
TEST(WindowPlace, EachOrderStoresAndReadsItsOwnSlots) {
  const TWindowPlace place{.Left = 11, .Top = 22, .Width = 33, .Height = 44};
  struct Case4 {
    TPlaceSlots Order;
    std::array<int16_t, 4> Slots;
  } fours[] = {
      {kWidthHeightTopLeft, {33, 44, 22, 11}},
      {kLeftTopWidthHeight, {11, 22, 33, 44}},
      {kTopLeftWidthHeight, {22, 11, 33, 44}},
  };
  for (const Case4& c : fours) {
    std::array<int16_t, 4> slots{};
    TPlaceKeeper keeper(slots, c.Order);
    keeper.Keep(place);
    EXPECT_EQ(slots, c.Slots);
    EXPECT_EQ(keeper.Left(), 11);
    EXPECT_EQ(keeper.Top(), 22);
    EXPECT_EQ(keeper.Width(), 33);
    EXPECT_EQ(keeper.Height(), 44);
  }
  // A window of fixed width keeps three slots and reads no width.
  struct Case3 {
    TPlaceSlots Order;
    std::array<int16_t, 3> Slots;
  } threes[] = {
      {kHeightTopLeft, {44, 22, 11}},
      {kTopLeftHeight, {22, 11, 44}},
  };
  for (const Case3& c : threes) {
    std::array<int16_t, 3> slots{};
    TPlaceKeeper keeper(slots, c.Order);
    keeper.Keep(place);
    EXPECT_EQ(slots, c.Slots);
    EXPECT_EQ(keeper.Width(), 0);
    EXPECT_EQ(keeper.Height(), 44);
  }
}

}  // namespace
}  // namespace calvenor
