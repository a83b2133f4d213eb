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

}  // namespace
}  // namespace calvenor::platform
