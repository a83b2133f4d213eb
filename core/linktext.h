#pragma once
// Acting on a link in a text: a word or quoted phrase that the user picked in
// a memo, a card field or an alarm (left in Work.WorkStr) is opened as a web
// address, written to as an e-mail address, dialled as a phone number, or
// opened as a file.
//
// The texts are written by other users of the office, so a link is never
// run on one click: web addresses are followed only when they are http or
// https, e-mail only through "mailto:", and a file is opened with the
// desktop's program, or started when it is a program, only after the user
// has seen it and agreed (LaunchWithShell, core/desk.h). A keyboard macro
// file (.DAM) is only queued for the main window, whose player keeps its
// keys inside the program and asks before it runs anything.

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor {

// Set when a link named a keyboard macro file (its path in Work.WorkStr2):
// the main window plays it after the alarm window has closed.
extern uint8_t RunAlarmMacro;

// Set while the dialler is opened to dial at once (the dialler clears it
// when it closes).
extern uint8_t DialRequest;

// Opens the dialler (TPhoneDial) modally to dial the number in
// Work.WorkStr; set by the desk tools that own the dialler. Empty: a phone
// number is not dialled.
extern void (*ShowPhoneDialer)();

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

struct LinkTarget {
  LinkKind Kind = LinkKind::kNothing;
  std::string Text;        // the text after its clean-up
  std::string File;        // the file or macro file
  std::string Parameters;  // what follows the file (from the blank on)
  std::string Address;     // the address opened: "http..." or "mailto:..."
};

// What a link text names. The text is cleaned up first: quotes around it,
// line ends, and signs at its ends (a "," or "." closing a sentence, a
// bracket) are dropped; a leading "/" stays, as it starts a path. Uses
// Work.WorkStr and Work.WorkResult as the address and number finders do
// (core/textutil.h): afterwards Work.WorkStr holds the cleaned text.
LinkTarget ClassifyLinkText(std::string_view text);

// Acts on the link in Work.WorkStr (see the top). The result of a file's
// launch is in LastIOResult.
void LaunchLinkText();

}  // namespace calvenor
