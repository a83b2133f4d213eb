#pragma once
// Keys the program types into its own windows (keyboard macros).
//
// A key posted here is queued behind the events already waiting and is
// handed, when its turn comes, to the control of this program that has the
// keyboard focus at that moment, through the same dispatch as a key the user
// presses (key handlers, shortcuts of menus, the typed character). So a key
// that opens a window sends the keys after it to that window, and keys never
// reach another program: with no focused control of ours a key is dropped.
// Characters are typed as on a US keyboard.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/keys.h"

namespace calvenor::platform {

// Queues a press and release of the key with the modifiers held.
void PostKey(uint16_t virtualKey, TShiftState shift = {});

// Queues the characters of `text` (Windows-1252), each typed as text into
// the focused control: a character the keyboard has no key for (an accented
// letter, a control character) arrives as the character itself and is
// never read as a key or a command.
void PostText(std::string_view text);

// Queues an action that runs in turn with the queued keys (after the keys
// posted before it have been handled).
void PostKeyAction(std::function<void()> action);

// The number of keys and actions queued and not yet handled.
int PendingPostedKeys();

// The character the key types on a US keyboard with Shift held or not
// (letters, digits, the blank and the punctuation keys); 0 for any other key.
char UsKeyChar(uint16_t virtualKey, bool shifted);

}  // namespace calvenor::platform
