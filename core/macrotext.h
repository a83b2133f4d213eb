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
//                         "~0" resets the report criteria, "~:" the extra
//                         keys of the document's e-mail (none elsewhere)
// A lead before a character it does not combine with is typed itself, and
// that character is read again on its own; a lead at the very end is
// dropped.

#include <string>
#include <string_view>
#include <vector>

#include "core/desk.h"

namespace calvenor {

// The key codes of a line in the notation (at most 254; the rest dropped).
// `extraKeys` stands for "~:".
std::string MacroCodes(std::string_view notation, std::string_view extraKeys);

// The steps of a line in the notation: each pair of the notation one key
// code, every other character (and each character of `extraKeys`) a
// character of the text, typed as it stands. So an accented letter of the
// text is typed as that letter and never taken for the code with its number
// (a "run a program", "reset" or "pause" code). At most 254 steps.
std::vector<TMacroStep> MacroSteps(std::string_view notation, std::string_view extraKeys);

// Translates the line `notation` (its first 254 characters), "~:" standing
// for `extraKeys`, and plays its steps (also when there are none).
void EncodeMacroText(std::string_view notation, std::string_view extraKeys);

// Plays the keyboard macro file `path` line by line, each line (at most 254
// characters, its line end not counted) through EncodeMacroText. A missing
// file does nothing. LastIOResult keeps the result of the read.
void RunMacroFile(const std::string& path);

// The start macro of this user in `dataDir`, or empty when there is none to
// play: START<initials>.DAM of the user signed in, else STARTUP.DAM, but that
// only when the main user set it up: it belongs to the same system account
// as the main user's own configuration file CFG<main user>.DAF. Any user of
// the office can write the data directory, and a start macro types into
// every station that starts, so nobody else's STARTUP.DAM is played.
std::string StartMacroFile(std::string_view dataDir, std::string_view initials, std::string_view mainUser);

// The main timer's start macro (once a run): the start macro of the user
// signed in (StartMacroFile of the data directory) is played with
// RunMacroFile, unless "/UM" switched start macros off.
void RunStartMacro();

}  // namespace calvenor
