/*
 * Translates between Qt key numbers and the program's virtual-key codes, and decides which
 * character a key press types and whether it counts as typing into a box. Both directions use the
 * same two tables: VirtualKeyOf searches them by Qt key, DesktopKeyOf by code. Several Qt keys
 * share one code, so the order of the rows matters on the way back, where the first row with the
 * code wins.
 */
#include "platform/keys.h"

#include <Qt>

#include "platform/codepage.h"

namespace calvenor::platform {

namespace {

struct KeyRow {
  int qt;
  uint16_t vk;
};

// Keys off the keypad. Shifted punctuation reports its own key: it maps to
// the code of the key that types it on a US keyboard.
constexpr KeyRow kMain[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB}, {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU}, {Qt::Key_AltGr, VK_MENU}, {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT}, {Qt::Key_Printer, VK_PRINT}, {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_SysReq, VK_SNAPSHOT}, {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP}, {Qt::Key_Meta, VK_LWIN}, {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Super_R, VK_RWIN}, {Qt::Key_Menu, VK_APPS}, {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1}, {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS}, {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2}, {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3}, {Qt::Key_AsciiTilde, VK_OEM_3}, {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4}, {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7}};

// Keys on the numeric keypad; with Num Lock off the digit keys report the
// cursor keys, which keep their own codes.
constexpr KeyRow kKeypad[] = {
    {Qt::Key_0, VK_NUMPAD0}, {Qt::Key_1, VK_NUMPAD1}, {Qt::Key_2, VK_NUMPAD2}, {Qt::Key_3, VK_NUMPAD3},
    {Qt::Key_4, VK_NUMPAD4}, {Qt::Key_5, VK_NUMPAD5}, {Qt::Key_6, VK_NUMPAD6}, {Qt::Key_7, VK_NUMPAD7},
    {Qt::Key_8, VK_NUMPAD8}, {Qt::Key_9, VK_NUMPAD9}, {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Period, VK_DECIMAL}, {Qt::Key_Comma, VK_DECIMAL},
    {Qt::Key_Slash, VK_DIVIDE}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Clear, VK_CLEAR}};

}  // namespace

// The keypad table is tried first, so 5 on the keypad gives VK_NUMPAD5 while the same Qt key
// elsewhere gives '5'. A keypad key without a row there, such as an arrow, goes on to the tests
// and the main table below.
uint16_t VirtualKeyOf(int qtKey, bool keypad) {
  if (keypad)
    for (const KeyRow& r : kKeypad)
      if (r.qt == qtKey) return r.vk;
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return uint16_t(qtKey);
  // Both ranges run without gaps: F5 gives 112 + 4 = 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return uint16_t(VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyRow& r : kMain)
    if (r.qt == qtKey) return r.vk;
  return 0;
}

// The way back is not exact: VK_RETURN gives Key_Return even for a press that came from Key_Enter,
// and VK_TAB gives Key_Tab, not Key_Backtab. keypad is cleared first, so it has a value on each
// path out.
int DesktopKeyOf(uint16_t vk, bool& keypad) {
  keypad = false;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  // VK_SEPARATOR lies in this range but has no row in kKeypad; it goes on to the main table and
  // ends as 0 with keypad still false.
  if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) {
    for (const KeyRow& r : kKeypad)
      if (r.vk == vk) {
        keypad = true;
        return r.qt;
      }
  }
  for (const KeyRow& r : kMain)
    if (r.vk == vk) return r.qt;
  return 0;
}

char TypedChar(uint16_t vk, TShiftState shift, char32_t typed) {
  // Alt without Ctrl types nothing: the chord is a command or a menu's
  // underlined letter (Ctrl+Alt is AltGr, which types).
  if (shift.Contains(ssAlt) && !shift.Contains(ssCtrl)) return 0;
  // Ctrl+C gives 67 - 64 = 3. With Alt held as well this is AltGr, and the typed character decides
  // further down.
  if (shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && vk >= 'A' && vk <= 'Z') return char(vk - 64);
  switch (vk) {
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    default: break;
  }
  // Delete and the control characters of the 0x80 row type nothing.
  if (typed == 0 || typed == 127 || (typed >= 0x80 && typed < 0xA0)) return 0;
  // The test above looks at the Unicode value, so the euro sign (U+20AC) gets through although its
  // Windows-1252 byte is 0x80.
  const int byte = UnicodeToCp1252(typed);
  return byte < 0 ? 0 : char(byte);
}

bool IsTypingKey(uint16_t key, TTypingKeys keys) {
  const bool character = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
                         (key >= VK_NUMPAD0 && key <= VK_DIVIDE) || (key >= VK_OEM_1 && key <= VK_OEM_3) ||
                         (key >= VK_OEM_4 && key <= VK_OEM_7);
  // Four character keys the editors do not count as editing.
  const bool notEditing = key == VK_SEPARATOR || key == VK_DECIMAL || key == VK_OEM_4 || key == VK_OEM_6;
  // Character keys are settled here and never reach the tests below. VK_OEM_4, for one, counts for
  // kCharacter and kTextChange but not for kEditing.
  if (character) return keys != TTypingKeys::kEditing || !notEditing;
  if (keys == TTypingKeys::kCharacter) return false;
  if (key == VK_SPACE || key == VK_BACK || key == VK_DELETE) return true;
  return keys == TTypingKeys::kEditing && (key == VK_RETURN || key == VK_SHIFT);
}

}  // namespace calvenor::platform
