#pragma once
// Processing events while a command waits (for a lock, a file or an answer).

#include <vector>

#include "platform/forms.h"

namespace calvenor::platform {

// Dispatches every waiting event for a wait that runs inside a command:
// paints, timers and the desktop's requests go on, but the program's windows
// take no input meanwhile. No click, wheel, key, drop or close box reaches
// them, so no second command starts while the first one waits (a second Save
// does not save twice) and the focus stays where it is; every key pressed in
// any of them is appended to `typed` instead, for the wait to read its answer
// from (Esc, Ctrl+F), whichever window has the keyboard. A modal window
// opened during the wait (a message that a timer shows) takes its input as
// usual, and its keys are its own. False when the program was asked to end:
// the caller cancels its wait.
bool PumpWaitEvents(std::vector<TTypedKey>& typed);

}  // namespace calvenor::platform
