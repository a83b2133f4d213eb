#pragma once
// The rules behind the main window's menu and button commands that need no
// window: which view the data switch goes to, which employee a digit key
// shows, which files a text editor command offers.

#include <cstdint>
#include <string>

#include "cards/editor.h"

#include "core/config.h"

namespace calvenor {

// The two view modes of the calendar data.
struct TDataModes {
  bool Log = false;
  bool Ledger = false;  // the general-ledger view (of the log)
  friend bool operator==(const TDataModes&, const TDataModes&) = default;
};

// The letter of the Log menu item (FileSwitch) or the GenLedger item
// (GenLedgSwitch): back to the schedule from the log, the log from the
// schedule; the ledger off from the ledger, on otherwise.
char FileSwitchLetter(bool ledgerItem, TDataModes now);

// The modes after a switch with `letter`: the ledger letter (or the log
// letter in the ledger) turns the ledger on or off, the log on with it;
// any other letter turns the log on or off and the ledger off.
TDataModes SwitchedModes(char letter, TDataModes now);

// The selected day after a switch to the log: a day after the first day of
// today's month plus the length of the selected day's month lies beyond
// anything the log holds, and becomes today.
int32_t LogSelectedDay(int32_t selected, int32_t today);

// A digit key (or the grave-accent key, 192) of the employee filter.
struct TEmployeeKey {
  bool Acts = false;  // the view changes to Slot
  int Slot = 0;       // 0 everybody, else the employee slot 1..50
};
// `key` '0'..'9', a keypad digit (96..105) or 192; Ctrl adds 10, Alt 20 (the
// grave-accent key: 10 or 20, plain the user's own slot). The key acts when
// the slot it names has initials (slot 0: always), and not when, without a
// modifier, it names the slot already shown while no person filter is set.
TEmployeeKey EmployeeDigitKey(int key, bool ctrl, bool alt, int shownSlot, bool noPersonFilter,
                              int currentUserSlot, const TMainConfig& main);

// The open dialog of a text editor command by its letter: the format-file
// editor's kinds, and 'I' a text database.
TEditorFileKind OpenDialogFileKind(char letter);

}  // namespace calvenor
