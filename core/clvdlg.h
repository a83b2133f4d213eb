#pragma once
// The program's own message box (TCalvenorDialog, shown by ShowDialog), the
// report of a caught exception, and the waits that keep the program
// responsive while a handler waits (PumpMessages, WaitKey).
//
// Under test the box passes through the platform's scripted answers
// (platform/scriptedui.h) as a message box named "TCalvenorDialog": its text
// is the message, its caption the window caption and its choices the
// captions of the buttons shown. The answer is the number of the button
// (1, 2 or 3) or 0 for Esc:
//
//   ui.Message(2, "Delete");               // the second button of the box
//   ui.Answer(DialogBoxAnswer("Delete",    // or work the box while it shows
//       [](TCalvenorDialog& box) { SimulateKey(box.Button1, VK_ESCAPE); }));
//
// A box nobody answered fails the test with its text and returns 0.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "platform/forms.h"
#include "platform/scriptedui.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The message box

// The state of the box last shown: its kind (0-3), the button to focus (0-3)
// and the answer (0-3).
extern uint8_t DialogKind;
extern uint8_t DialogDefault;
extern uint8_t DialogResult;

// The program's message box: the message over up to three buttons. Buttons 1
// and 2 stand on one row at 20% and 80% of the width, button 3 centred
// below them (or button 1 on button 3's row when button 3 is hidden); a
// button without a caption is hidden. A message beginning with "*" makes a
// red notice titled with the rest of the message.
class TCalvenorDialog : public platform::TForm {
 public:
  explicit TCalvenorDialog(platform::TComponent* AOwner);

  platform::TLabel* DlgMessage;
  platform::TButton* Button1;
  platform::TButton* Button2;
  platform::TButton* Button3;

  // Lays the box out for its text, captions, kind and focused button, as
  // ShowDialog gave them.
  void FormShow(platform::TObject* Sender);
  // Answers with the button clicked (0 after Esc) and closes the box.
  void ButtonClick(platform::TObject* Sender);
  // Esc on a button answers 0.
  void ButtonKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);

  // The answer of this box: 1-3, or 0 (Esc, closed, not answered yet).
  int Answer() const { return answer_; }
  // Shown without waiting (a "*" notice).
  bool Notice() const { return notice_; }
  // The message as shown (cut to 254 characters).
  const std::string& Text() const { return text_; }
  // The button Enter chooses (1-3; 0 none).
  int DefaultButton() const { return default_; }

 private:
  friend int ShowDialog(std::string_view, int, std::string_view, std::string_view, std::string_view, int);
  int answer_ = 0;
  bool escPressed_ = false;
  bool notice_ = false;
  // What ShowDialog asked this box to show: each box keeps its own, so that
  // a notice left showing is laid out again with its own words.
  std::string text_;
  std::array<std::string, 3> captions_;
  int kind_ = 0;
  int default_ = 0;
};

// The box on screen: during a ShowDialog call its box, afterwards the last
// notice shown without waiting (nullptr when there is none).
extern TCalvenorDialog* CalvenorDialog;

// Shows `text` (cut to 254 characters) in the program's message box of
// `kind` (0 information, 1 error, 2 notice, 3 question: the window caption)
// with up to three buttons (each caption cut to 12; an empty caption hides
// its button) and `defaultButton` (1-3) focused. Returns 1, 2 or 3 for the
// button chosen, 0 for Esc or a closed box.
//
// A text beginning with "*" is a notice shown without waiting: the call
// returns 0 at once, and the notice stays until the user closes it or the
// caller frees it with CloseDialogNotice. A new notice replaces the one
// still showing.
int ShowDialog(std::string_view text, int kind, std::string_view caption1, std::string_view caption2 = {},
               std::string_view caption3 = {}, int defaultButton = 0);

// Frees the notice that ShowDialog left showing, if any.
void CloseDialogNotice();

// A scripted answer that works the box while it is shown (see the top).
platform::DialogAnswer DialogBoxAnswer(std::string textContains, std::function<void(TCalvenorDialog&)> whileShown);

// The notice of characters that an edit box left out because the office's
// files cannot hold them: text 3281, their code points ("U+0141"), and text
// 3282 on a line of its own, in a box of kind 0 with one button (text 29).
std::string RefusedCharactersText(const std::u32string& refused);
void ShowRefusedCharacters(const std::u32string& refused);

// Tells that a first time lies after a second one: texts 148 and 149 and the
// two times (each cut to 10) in a box of kind 0 with one button (text 29) in
// the third place, focused.
void ShowTimeOrderMessage(std::string_view firstTime, std::string_view secondTime);

// ---------------------------------------------------------------------------
// Exceptions

// Beeps and shows "Exception Error: " with the exception's class, its message
// and the caller's location code (first 80 characters, the caller's quotes
// included), each followed by a line end and an empty line, in a standard
// information box with one OK button.
void ShowExceptionError(const std::exception& e, std::string_view location);
void ShowExceptionError(std::string_view className, std::string_view message, std::string_view location);

// The text of that report.
std::string ExceptionErrorText(std::string_view className, std::string_view message, std::string_view location);

// The readable class name of an exception ("std::runtime_error").
std::string ExceptionClassName(const std::exception& e);

// ---------------------------------------------------------------------------
// Beeps and waits

// The system's default beep.
void Beep();

// LastKeyChar when no character waits to be read.
inline constexpr int kNoKeyChar = -1;

// The last character typed during a wait and not yet read by WaitKey;
// kNoKeyChar when none.
extern int LastKeyChar;

// Dispatches every waiting event (paint, timers, input). The last character
// typed meanwhile goes into LastKeyChar:
// a letter typed with Ctrl becomes its control code (1-26), other letters
// keep the case they were typed in, and a key of the numeric keypad gives its
// own character (its digit, or "*", "+", ",", "-", ".", "/"). True when a
// character was typed.
//
// Once the program has been asked to end, every call returns true with Esc
// in LastKeyChar: the wait gives up, and the program ends after its handler
// has unwound and released what it holds.
bool PumpMessages();

// The next character typed (the one in LastKeyChar, else the next to
// arrive), pumping events until there is one; Esc once the program has been
// asked to end. LastKeyChar is cleared.
char WaitKey();

// Dispatches every waiting event like PumpMessages and appends the
// characters typed meanwhile to `typed`. False once the program has been
// asked to end.
bool PumpTypedChars(std::string& typed);

// ---------------------------------------------------------------------------
// Tests

// When set, ShowDialog and ShowExceptionError hand their arguments here
// instead of showing a box, and ShowDialog returns what it returns (0 for a
// "*" notice). For tests that answer boxes by their arguments.
using DialogHandlerFn = std::function<int(std::string_view text, int kind, std::string_view c1,
                                          std::string_view c2, std::string_view c3, int defaultButton)>;
extern DialogHandlerFn DialogHandler;

// The text as a screen control shows it: each CR LF and each lone CR becomes
// a line feed.
std::string ScreenLineEnds(std::string_view text);

}  // namespace calvenor
