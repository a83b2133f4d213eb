#pragma once
// The office a main-window test opens the window in: the program's files in
// `prog` (which is also the data directory), the test clock at `when`, the
// start-up state and the window's links cleared, the office's employees AB
// and CD (and `mainUser` as the main user when given) with today the last
// day used, and the small schedule around today. Returns the schedule's path.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "events/schdedit.h"
#include "office/about.h"
#include "platform/clock.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"

namespace calvenor::test {

inline std::string PrepareMainWindowOffice(const std::filesystem::path& prog, const platform::LocalDateTime& when,
                                           std::string_view mainUser = {}) {
  InstallProgramFiles(prog, true);
  platform::SetTestClock(when);
  const int32_t today = DayNumberOfDate(when.year, when.month, when.day);
  ClearStartupState();
  MainWindowLinks = TMainWindowLinks{};
  CalFiles = TCalFileNames{};
  Command = TCommandState{};
  EditorOpener = TEditorOpener{};
  StartupInput.ProgramDir = prog.string();
  InstallAboutBoxSplash();
  if (!LoadTexts(prog / "NOTICES.TXT")) return {};
  State.Today = today;
  InitMainConfig();
  MainConfig.EmployeeInitials[0] = "AB";
  MainConfig.EmployeeInitials[1] = "CD";
  if (!mainUser.empty()) MainConfig.MainUserInitials = std::string(mainUser);
  MainConfig.LastDayUsed = int16_t(today);
  WriteRecordFile(prog / "CFGMAIN.DAF", MainConfig);
  MainConfig = TMainConfig{};
  return WriteSmallSchedule(prog.string(), today);
}

}  // namespace calvenor::test
