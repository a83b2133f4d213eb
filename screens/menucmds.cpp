/*
 * Turns menu letters and key codes into plain results and leaves applying them to the caller.
 * FileSwitchLetter picks a letter from the current modes and SwitchedModes interprets such
 * letters, so the two must agree on the command numbers.
 */
#include "screens/menucmds.h"

#include "core/dates.h"
#include "core/kinds.h"
#include "core/texts.h"

namespace calvenor {

char FileSwitchLetter(bool ledgerItem, TDataModes now) {
  if (ledgerItem) return now.Ledger ? CtrlCommandLetter(105) : CtrlCommandLetter(988);
  return now.Log ? CtrlCommandLetter(104) : CtrlCommandLetter(105);
}

TDataModes SwitchedModes(char letter, TDataModes now) {
  TDataModes next = now;
  if (letter == CtrlCommandLetter(988) || (letter == CtrlCommandLetter(105) && now.Ledger)) {
    next.Ledger = !now.Ledger;
    // Turning the ledger off leaves Log as it was, so the ledger gives way to the log, not the
    // schedule.
    if (next.Ledger) next.Log = true;
  } else {
    next.Log = !now.Log;
    next.Ledger = false;
  }
  return next;
}

int32_t LogSelectedDay(int32_t selected, int32_t today) {
  const int32_t firstOfMonth = today - DayOf(today) + 1;
  // With today 15 March and 1 April selected, the limit is 1 March + 30 = 31 March, so today is
  // returned.
  const int32_t limit = firstOfMonth + DaysInMonth(MonthOf(selected), YearOf2(selected));
  return selected > limit ? today : selected;
}

TEmployeeKey EmployeeDigitKey(int key, bool ctrl, bool alt, int shownSlot, bool noPersonFilter,
                              int currentUserSlot, const TMainConfig& main) {
  if (key >= 96 && key <= 105) key = '0' + (key - 96);
  TEmployeeKey result;
  int slot = 0;
  if (key == 192) {
    slot = ctrl ? 10 : alt ? 20 : currentUserSlot;
  } else if (key >= '0' && key <= '9') {
    const int d = key - '0';
    // Ctrl wins when both modifiers are down.
    slot = ctrl ? d + 10 : alt ? d + 20 : d;
  } else {
    return result;
  }
  // The slot shown is the one checked: Ctrl+3 shows slot 13, so slot 13
  // must have initials.
  if (slot < 0 || slot > 50) return result;
  // Slots count from 1, the initials from 0; slot 0 must skip this lookup.
  if (slot != 0 && main.EmployeeInitials[size_t(slot - 1)].empty()) return result;
  if (!ctrl && !alt && slot == shownSlot && noPersonFilter) return result;
  result.Acts = true;
  result.Slot = slot;
  return result;
}

TEditorFileKind OpenDialogFileKind(char letter) {
  if (letter == 'I') return {GetText(1556) + " (*.DAX)|*.DAX|", "DAX"};
  return EditorFileKind(letter, 0);
}

}  // namespace calvenor
