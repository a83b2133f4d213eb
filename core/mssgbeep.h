#pragma once
// The flash notice: a small window that tells the user what a wait is
// waiting for (a lock another workstation holds) and how to answer it: Esc
// gives up the wait, Ctrl+F breaks the lock. It never takes the keyboard;
// the wait reads the keys typed into the program's windows meanwhile. One
// instance, BeepMssg, lives from its first flash to the end of the program.
//
// The lock waits reach it through LockWaitUi (core/locks.h). Start-up makes
// them use it with one call, InstallFlashNotice, before it takes its first
// lock; until then (and in tests that script the waits) the waits flash
// nothing. The window itself is made when a wait first flashes it, not at
// the start.

#include <cstdint>
#include <string_view>

#include "core/locks.h"
#include "platform/forms.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// Set while the flash notice is on screen.
extern uint8_t FlashShowing;

class TBeepMssg : public platform::TForm {
 public:
  explicit TBeepMssg(platform::TComponent* AOwner);
  ~TBeepMssg() override;

  platform::TTimer* Timer;  // closes the notice once its time is up
  platform::TLabel* Label1;  // the text, centred and word-wrapped

  // Shows the first 80 characters of `text` for about `duration`
  // milliseconds, titled with text 18 and placed in the middle of the main
  // window's design area, unless a notice is showing already (which then
  // stays as it is).
  void Flash(std::string_view text, uint16_t duration);

  // Takes the notice off the screen at once (the wait was answered), so that
  // the next flash shows anew.
  void CloseNow();

  void FormShow(platform::TObject* Sender);
  // Once the time is up the notice closes and FlashShowing is cleared.
  void TimerTimer(platform::TObject* Sender);
  // Esc answers the wait with kEscKey, Ctrl+F with kForceLockKey (in
  // LockAnswer); either closes the notice. (The notice is disabled, so only
  // keys sent to it on purpose arrive here.)
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
};

// The program's flash notice (nullptr before it is created).
extern TBeepMssg* BeepMssg;

// BeepMssg, created the first time it is needed.
TBeepMssg& FlashNotice();

// The lock waits' dealings with the user through the flash notice: it
// flashes the wait's text, processes events while the wait goes on (the
// program's windows take no input meanwhile, PumpTypedChars), reads Esc and
// Ctrl+F pressed in whichever of the program's windows has the keyboard
// (other characters typed meanwhile are dropped), takes the notice away once
// one of them is read, and gives up once the program has been asked to end.
LockWaitUi& FlashNoticeWaitUi();

// Makes every lock wait use the flash notice (BeepMssg is made at the first
// flash).
void InstallFlashNotice();

}  // namespace calvenor
