#pragma once
// The macro notation: one line of a keyboard macro as the user writes it
// (in a macro file, a template's macro command, the e-mail keys) turned into
// the key codes the macro player types (core/desk.h).
//
// Ordinary characters stand for themselves. Four lead characters combine
// with the character after them (taken in upper case) into one code:
//   "#" digit or letter   Alt with the key (code + 80); "#>" Alt+Tab (240)
//   "^" letter            Ctrl with the letter (1-26)
//   "`" digit or letter   Ctrl+Alt with the key (code + 128)
//   "~" sign or letter    a special key or command: "~S" Space, "~P" Page
//                         Up, "~N" Page Down, "~E" End, "~H" Home, "~L"
//                         Left, "~U" Up, "~R" Right, "~D" Down, "~>" Tab,
//                         "~<" Shift+Tab, "~Z" Esc, "~/" Enter, "~X"
//                         Delete, "~_" Shift+End, "~&" Shift+Insert
//                         (paste), "~*" Ctrl+Insert (copy), "~@" Ctrl+Esc,
//                         "~^" the program's window to the front, "~," a
//                         pause of 500 ms, "~(" program ";" parameters ")"
//                         runs a program, '~"' text '"' shows a message,
//                         "~0" resets the report criteria, "~:" the keys of
//                         Work.EmailExtraKeys
// A lead before a character it does not combine with is typed itself, and
// that character is read again on its own; a lead at the very end is
// dropped.

#include <string>
#include <string_view>

namespace calvenor {

// The key codes of a line in the notation (at most 254; the rest dropped).
// `extraKeys` stands for "~:".
std::string MacroCodes(std::string_view notation, std::string_view extraKeys);

// Translates Work.WorkStr into Work.MacroText and plays it (PlayMacro, also
// when it is empty).
void EncodeMacroText();

}  // namespace calvenor
