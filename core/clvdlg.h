#pragma once
// The program's own message box, the exception report and the waits that
// keep the program responsive.
//
// The box itself (TCalvenorDialog) is being built on the platform layer;
// until then ShowDialog goes to DialogHandler, which tests may set.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace calvenor {

// Shows `text` in the program's message box of `kind` with up to three
// buttons (an empty caption hides its button) and `defaultButton` (0-3)
// focused. Returns 1, 2 or 3 for the button chosen, 0 for Esc or a closed
// box, and 0 at once for a modeless box.
int ShowDialog(std::string_view text, int kind, std::string_view caption1, std::string_view caption2 = {},
               std::string_view caption3 = {}, int defaultButton = 0);

// Beeps and shows "Exception Error: " with the exception's class, its message
// and the caller's location code (first 80 characters).
void ShowExceptionError(const std::exception& e, std::string_view location);
void ShowExceptionError(std::string_view className, std::string_view message, std::string_view location);

// Tells that a first time lies after a second one.
void ShowTimeOrderMessage(std::string_view firstTime, std::string_view secondTime);

// The system's default beep.
void Beep();

// Dispatches every waiting event; true when a character was typed meanwhile.
bool PumpMessages();

// The next character typed, pumping events until one arrives.
char WaitKey();

// Temporary route of ShowDialog until the dialog form exists: receives the
// arguments and returns the answer. The default writes the text to the
// standard error stream and returns the default button.
using DialogHandlerFn = std::function<int(std::string_view text, int kind, std::string_view c1,
                                          std::string_view c2, std::string_view c3, int defaultButton)>;
extern DialogHandlerFn DialogHandler;

}  // namespace calvenor
