#pragma once
// Keys as the program handles them: virtual-key codes (VK_...) with the shift
// state, and the characters typed. One table turns the keys the desktop
// reports into these codes (numeric keypad included; punctuation keys as on
// a US keyboard).

#include <cstdint>
#include <initializer_list>

namespace calvenor::platform {

enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

// The keys and mouse buttons held: TShiftState{ssCtrl, ssShift}, s.Contains(ssCtrl).
struct TShiftState {
  uint8_t bits = 0;
  TShiftState() = default;
  TShiftState(std::initializer_list<TShiftFlag> flags) {
    for (TShiftFlag f : flags) bits |= f;
  }
  bool Contains(TShiftFlag f) const { return (bits & f) != 0; }
  bool Empty() const { return bits == 0; }
  TShiftState& operator<<(TShiftFlag f) { bits |= f; return *this; }
  TShiftState& operator>>(TShiftFlag f) { bits &= uint8_t(~f); return *this; }
  friend TShiftState operator|(TShiftState a, TShiftFlag f) { a.bits |= f; return a; }
  friend bool operator==(const TShiftState&, const TShiftState&) = default;
};

// Virtual-key codes. Letters and digits are their upper-case characters.
enum : uint16_t {
  VK_LBUTTON = 1, VK_RBUTTON = 2, VK_CANCEL = 3, VK_MBUTTON = 4, VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12,
  VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19, VK_CAPITAL = 20,
  VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37,
  VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_SELECT = 41, VK_PRINT = 42, VK_EXECUTE = 43,
  VK_SNAPSHOT = 44, VK_INSERT = 45, VK_DELETE = 46, VK_HELP = 47, VK_LWIN = 91, VK_RWIN = 92,
  VK_APPS = 93, VK_NUMPAD0 = 96, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6,
  VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, VK_MULTIPLY = 106, VK_ADD = 107, VK_SEPARATOR = 108,
  VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6,
  VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12, VK_F13, VK_F14, VK_F15, VK_F16, VK_F17, VK_F18, VK_F19,
  VK_F20, VK_F21, VK_F22, VK_F23, VK_F24, VK_NUMLOCK = 144, VK_SCROLL = 145, VK_OEM_1 = 186,
  VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189, VK_OEM_PERIOD = 190, VK_OEM_2 = 191,
  VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220, VK_OEM_6 = 221, VK_OEM_7 = 222, VK_OEM_102 = 226
};

// The virtual-key code of a key as the desktop reports it (its Qt key
// number), 0 for a key without one. keypad: the key is on the numeric keypad.
uint16_t VirtualKeyOf(int qtKey, bool keypad);

// The desktop's key for a virtual-key code (for input that tests send);
// keypad is set for the numeric keypad's keys.
int DesktopKeyOf(uint16_t virtualKey, bool& keypad);

// The character a key press types, as the program reads it: Ctrl with a
// letter gives its control code (1..26), Enter 13, Esc 27, Backspace 8,
// Tab 9; Alt without Ctrl types nothing (a command or a menu's letter);
// otherwise the typed text's first character (Windows-1252), or 0.
char TypedChar(uint16_t virtualKey, TShiftState shift, char32_t typed);

// The keys that count as typing into a box, as the forms mark a box or the
// form changed (or let the first key replace a box's text). Each set holds
// the one before it.
enum class TTypingKeys {
  kCharacter,   // a key that types a character: digits, letters, the numeric
                // keypad's and punctuation (not Space, nor a function key)
  kTextChange,  // and Space, Backspace and Delete, which change a text too
  kEditing,     // and Enter and Shift: the editors that count a new line or
                // the start of a capital as editing, and that count neither
                // the keypad's separator and decimal point nor the square
                // brackets
};
bool IsTypingKey(uint16_t key, TTypingKeys keys);

}  // namespace calvenor::platform
