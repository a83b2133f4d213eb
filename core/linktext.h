#pragma once
// Acting on a link in a text: a word or quoted phrase that the user picked in
// a memo, a card field or an alarm is opened as a web
// address, written to as an e-mail address, dialled as a phone number, or
// opened as a file.
//
// The texts are written by other users of the office (and imported from
// outside), so nothing a text names runs before the user has seen exactly
// what will happen and agreed: a program or script is started with the
// words after its name as its arguments, each passed as it stands and never
// through a shell, once the user has seen the whole command; a document, or
// an http or https address, is opened with the desktop's program once the
// user has seen it (a document's program takes the file alone, so words
// after a document's name are not passed). An e-mail address is taken
// only when it is one plain address, and every part of the "mailto:" address
// is encoded. A keyboard macro file (.DAM) is handed back to the caller to
// play only when it lies in the data directory; the player keeps its keys
// inside the program and asks before it runs anything.

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor {

namespace platform {
class TMemo;
}


enum class LinkKind : uint8_t {
  kNothing,      // nothing to act on
  kMacroFile,    // a keyboard macro file (.DAM)
  kProgram,      // a program or script (started only after the user agrees)
  kDocument,     // a document or folder (opened only after the user agrees)
  kMissingFile,  // a file path that names nothing here
  kWebAddress,   // an http or https address
  kEmail,        // an e-mail address
  kPhone,        // a phone number of at least MinDialDigits digits
};

// What LaunchLinkText did.
enum class LinkAction : uint8_t {
  kNone,      // nothing to act on, or a file that is not there
  kOpened,    // opened by the desktop (a document, a web or e-mail address) or a program started
  kDeclined,  // the user was asked and said no (or the desktop could not open it)
  kRefused,   // refused with a message: a macro outside the data directory, a bad address
  kQueued,    // a macro file in the data directory, handed back to the caller to play
  kDialled,   // handed to the dialler
};

struct LinkTarget {
  LinkKind Kind = LinkKind::kNothing;
  std::string Text;        // the text after its clean-up
  std::string File;        // the file or macro file
  std::string Parameters;  // what follows the file (from the blank on)
  std::string Address;     // the address opened: "http..." or "mailto:..."
};

// What a link text names. The text is cleaned up first: quotes around it,
// line ends, and signs at its ends (a "," or "." closing a sentence, a
// bracket) are dropped; a leading "/" stays, as it starts a path.
LinkTarget ClassifyLinkText(std::string_view text);

// True for one plain e-mail address: a local part and a domain of letters,
// digits and the signs an address may hold unquoted, no blanks, quotes,
// "?", "&", "%" or control characters, at most 254 characters.
bool IsPlainEmailAddress(std::string_view address);

// Acts on the link in `text` (see the top) and says what it did. The
// result of a document's opening or a program's start is in LastIOResult (above 32 done, 2 no
// such file, 5 declined, 31 failed). A keyboard macro file is not played
// here: for kQueued its path is put in `macroFile` for the caller (the alarm
// window hands it to the main window, which plays it once the window has
// closed).
LinkAction LaunchLinkText(std::string_view text, std::string& macroFile);
// The same for the memos, fields and lists that act on a picked text: a
// macro file gives kQueued and is played (RunMacroFile) once the caller's
// handler has returned, its keys going to the control focused then.
LinkAction LaunchLinkText(std::string_view text);

// The text a memo pick takes: the selection (selStart from 0, selLength
// characters) of `text` (line ends CR LF counting two characters, as memo
// positions do), widened to the left to a double quote that opens a phrase
// around it, else a selection to the start of its run of characters between
// blanks, and extended to the right to the end of the word, or with a
// quoted phrase to its closing quote. Line ends are left out of the text,
// which is trimmed and at most 254 characters.
struct LinkPick {
  bool Picked = false;  // false for an empty text
  int Start = 0;        // the picked range (from 0)
  int Length = 0;
  std::string Text;
};
LinkPick PickLinkText(std::string_view text, int selStart, int selLength);

// Picks the text at the memo's caret or selection (PickLinkText), selects
// the picked range and returns the text (empty when nothing was picked, as
// for an empty memo).
std::string PickLinkTextFromMemo(platform::TMemo* memo);

}  // namespace calvenor
