#pragma once
// The shared state a start fills, put back to what a new program run begins
// with, for tests that run the start more than once in one process.
// Header only: for the test executables that link core/.

#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"

namespace calvenor::test {

// Empties the start's input and services, the start-up state, the path
// table, both configuration buffers, the view filter and the card file state,
// and clears SetupMode and PersonalConfigWriteHeld. A notice still showing
// (the editor's load problems, say) is closed: it would stand over the next
// test's window and take its clicks and drops.
inline void ClearStartupState() {
  CloseDialogNotice();
  StartupInput = TStartupInput{};
  StartupServices = TStartupServices{};
  State = TStartupState{};
  Paths = TPathTable{};
  MainConfig = TMainConfig{};
  PersonalConfig = TPersonalConfig{};
  Records.ViewFilter = TViewFilter{};
  Cards = TCardFileState{};
  SetupMode = false;
  PersonalConfigWriteHeld = false;
}

}  // namespace calvenor::test
