#pragma once
// Window places kept in the personal configuration: a window's left, top,
// width and height read and stored by name.
//
// Each window that remembers where it was keeps its place in a run of
// int16 slots of TPersonalConfig, and the windows order their slots
// differently (other copies of the program read them as they are, so the
// orders stay). TPlaceSlots says which slot holds which field for one
// window; a window whose width is fixed keeps no width. TPlaceKeeper reads
// and stores the place through those slots; the windows' timers compare the
// place they have with the one kept and store it when it moved.

#include <array>
#include <cstdint>

namespace calvenor {

// The slot of each field (0-based); -1 for a field the window does not keep.
struct TPlaceSlots {
  int Left;
  int Top;
  int Width;
  int Height;
};

inline constexpr TPlaceSlots kWidthHeightTopLeft{3, 2, 0, 1};  // plan, board, text database, categories
inline constexpr TPlaceSlots kLeftTopWidthHeight{0, 1, 2, 3};  // the listing windows
inline constexpr TPlaceSlots kTopLeftWidthHeight{1, 0, 2, 3};  // the format file editor
inline constexpr TPlaceSlots kHeightTopLeft{2, 1, -1, 0};      // accounts, day screen, card pick list
inline constexpr TPlaceSlots kTopLeftHeight{1, 0, -1, 2};      // calculator

struct TWindowPlace {
  int Left = 0;
  int Top = 0;
  int Width = 0;   // 0 when the window keeps no width
  int Height = 0;
};

class TPlaceKeeper {
 public:
  TPlaceKeeper(std::array<int16_t, 3>& slots, TPlaceSlots order) : slots_(slots.data()), order_(order) {}
  TPlaceKeeper(std::array<int16_t, 4>& slots, TPlaceSlots order) : slots_(slots.data()), order_(order) {}

  int Left() const { return Get(order_.Left); }
  int Top() const { return Get(order_.Top); }
  int Width() const { return Get(order_.Width); }
  int Height() const { return Get(order_.Height); }

  void SetLeft(int v) { Set(order_.Left, v); }
  void SetTop(int v) { Set(order_.Top, v); }
  void SetWidth(int v) { Set(order_.Width, v); }
  void SetHeight(int v) { Set(order_.Height, v); }

  TWindowPlace Place() const;
  // Stores every field the window keeps.
  void Keep(const TWindowPlace& p);

 private:
  int Get(int slot) const { return slot < 0 ? 0 : slots_[slot]; }
  void Set(int slot, int v) {
    if (slot >= 0) slots_[slot] = int16_t(v);
  }

  int16_t* slots_;
  TPlaceSlots order_;
};

}  // namespace calvenor
