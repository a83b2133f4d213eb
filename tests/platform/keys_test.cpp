#include "platform/keys.h"

#include <gtest/gtest.h>

#include <Qt>

namespace calvenor::platform {
namespace {

TEST(Keys, DesktopKeysMapToVirtualKeyCodes) {
  struct Row {
    int qt;
    bool keypad;
    uint16_t vk;
  } rows[] = {
      {Qt::Key_A, false, 'A'},          {Qt::Key_Z, false, 'Z'},          {Qt::Key_5, false, '5'},
      {Qt::Key_F1, false, VK_F1},       {Qt::Key_F12, false, VK_F12},     {Qt::Key_Return, false, VK_RETURN},
      {Qt::Key_Enter, true, VK_RETURN}, {Qt::Key_Escape, false, VK_ESCAPE}, {Qt::Key_Tab, false, VK_TAB},
      {Qt::Key_Backtab, false, VK_TAB}, {Qt::Key_Backspace, false, VK_BACK}, {Qt::Key_Delete, false, VK_DELETE},
      {Qt::Key_Insert, false, VK_INSERT}, {Qt::Key_Home, false, VK_HOME}, {Qt::Key_End, false, VK_END},
      {Qt::Key_PageUp, false, VK_PRIOR}, {Qt::Key_PageDown, false, VK_NEXT}, {Qt::Key_Left, false, VK_LEFT},
      {Qt::Key_Down, false, VK_DOWN},   {Qt::Key_Print, false, VK_SNAPSHOT}, {Qt::Key_Space, false, VK_SPACE},
      // The numeric keypad: digits and operators have their own codes;
      // with Num Lock off its keys report the cursor keys.
      {Qt::Key_0, true, VK_NUMPAD0},    {Qt::Key_9, true, VK_NUMPAD9},    {Qt::Key_Asterisk, true, VK_MULTIPLY},
      {Qt::Key_Plus, true, VK_ADD},     {Qt::Key_Minus, true, VK_SUBTRACT}, {Qt::Key_Period, true, VK_DECIMAL},
      {Qt::Key_Slash, true, VK_DIVIDE}, {Qt::Key_Home, true, VK_HOME},    {Qt::Key_Clear, true, VK_CLEAR},
      // Punctuation as on a US keyboard, shifted or not.
      {Qt::Key_Minus, false, VK_OEM_MINUS}, {Qt::Key_Underscore, false, VK_OEM_MINUS},
      {Qt::Key_Plus, false, VK_OEM_PLUS}, {Qt::Key_Semicolon, false, VK_OEM_1}, {Qt::Key_Comma, false, VK_OEM_COMMA},
      {Qt::Key_Period, false, VK_OEM_PERIOD}, {Qt::Key_Slash, false, VK_OEM_2},
      {Qt::Key_QuoteLeft, false, VK_OEM_3}, {Qt::Key_BracketLeft, false, VK_OEM_4},
      {Qt::Key_Backslash, false, VK_OEM_5}, {Qt::Key_BracketRight, false, VK_OEM_6},
      {Qt::Key_Apostrophe, false, VK_OEM_7}, {Qt::Key_Exclam, false, '1'}, {Qt::Key_ParenRight, false, '0'},
      {Qt::Key_unknown, false, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VirtualKeyOf(r.qt, r.keypad), r.vk) << std::hex << r.qt;
    if (r.vk == 0) continue;
    bool keypad = false;
    // Every code maps back to a key that gives it.
    const int key = DesktopKeyOf(r.vk, keypad);
    EXPECT_EQ(VirtualKeyOf(key, keypad), r.vk) << r.vk;
  }
}

TEST(Keys, TypedCharactersFollowControlAndSpecialKeys) {
  EXPECT_EQ(TypedChar('A', {ssCtrl}, U'a'), 1);
  EXPECT_EQ(TypedChar('Z', {ssCtrl}, 0), 26);
  EXPECT_EQ(TypedChar('A', {ssCtrl, ssAlt}, U'a'), 'a');  // AltGr combinations type their character
  // Alt alone with a key types nothing: the chord is a command or opens a menu.
  EXPECT_EQ(TypedChar('F', {ssAlt}, U'f'), 0);
  EXPECT_EQ(TypedChar('S', {ssAlt, ssShift}, U'S'), 0);
  EXPECT_EQ(TypedChar(VK_RETURN, {ssAlt}, U'\r'), 0);
  EXPECT_EQ(TypedChar(VK_RETURN, {}, U'\r'), 13);
  EXPECT_EQ(TypedChar(VK_ESCAPE, {}, 0), 27);
  EXPECT_EQ(TypedChar('A', {ssShift}, U'A'), 'A');
  EXPECT_EQ(TypedChar(0, {}, U'\u00E9'), '\xE9');
  EXPECT_EQ(TypedChar(0, {}, U'\u20AC'), '\x80');  // the euro sign's Windows-1252 place
  EXPECT_EQ(TypedChar(VK_F1, {}, 0), 0);
  EXPECT_EQ(TypedChar(0, {}, U'\u4E00'), 0);  // nothing the program's text can hold
}

// Which keys count as typing, in each set: a character key in all three
// (but four of them not for the editors), the keys that change a text from
// the second on, Enter and Shift only for the editors; a function key, a
// Windows key, a move or Esc in none.
TEST(Keys, TypingKeysOfEachSet) {
  struct Row {
    const char* name;
    uint16_t key;
    bool character, textChange, editing;
  };
  const Row rows[] = {
      {"0", '0', true, true, true},
      {"9", '9', true, true, true},
      {"A", 'A', true, true, true},
      {"Z", 'Z', true, true, true},
      {"keypad 0", VK_NUMPAD0, true, true, true},
      {"keypad *", VK_MULTIPLY, true, true, true},
      {"keypad .", VK_DECIMAL, true, true, false},
      {"keypad separator", VK_SEPARATOR, true, true, false},
      {"keypad /", VK_DIVIDE, true, true, true},
      {"; and :", VK_OEM_1, true, true, true},
      {"= and +", VK_OEM_PLUS, true, true, true},
      {", and <", VK_OEM_COMMA, true, true, true},
      {"- and _", VK_OEM_MINUS, true, true, true},
      {". and >", VK_OEM_PERIOD, true, true, true},
      {"` and ~", VK_OEM_3, true, true, true},
      {"[ and {", VK_OEM_4, true, true, false},
      {"] and }", VK_OEM_6, true, true, false},
      {"\\ and |", VK_OEM_5, true, true, true},
      {"' and \"", VK_OEM_7, true, true, true},
      {"Space", VK_SPACE, false, true, true},
      {"Backspace", VK_BACK, false, true, true},
      {"Delete", VK_DELETE, false, true, true},
      {"Enter", VK_RETURN, false, false, true},
      {"Shift", VK_SHIFT, false, false, true},
      {"F1", VK_F1, false, false, false},
      {"F11", VK_F11, false, false, false},
      {"F12", VK_F12, false, false, false},
      {"Windows key", VK_LWIN, false, false, false},
      {"menu key", VK_APPS, false, false, false},
      {"Esc", VK_ESCAPE, false, false, false},
      {"Tab", VK_TAB, false, false, false},
      {"Ctrl", VK_CONTROL, false, false, false},
      {"Alt", VK_MENU, false, false, false},
      {"Insert", VK_INSERT, false, false, false},
      {"Home", VK_HOME, false, false, false},
      {"Down", VK_DOWN, false, false, false},
      {"Page Down", VK_NEXT, false, false, false},
      {"Num Lock", VK_NUMLOCK, false, false, false},
      {"the code between the keypad and the Windows keys", 95, false, false, false},
      {"the code after ` and ~", 193, false, false, false},
      {"the code after ' and \"", 223, false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IsTypingKey(r.key, TTypingKeys::kCharacter), r.character) << r.name;
    EXPECT_EQ(IsTypingKey(r.key, TTypingKeys::kTextChange), r.textChange) << r.name;
    EXPECT_EQ(IsTypingKey(r.key, TTypingKeys::kEditing), r.editing) << r.name;
  }
}

}  // namespace
}  // namespace calvenor::platform
