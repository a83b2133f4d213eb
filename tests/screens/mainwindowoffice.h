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
#include "core/entries.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "events/schdedit.h"
#include "office/about.h"
#include "platform/clock.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/timepicks.h"
#include "tests/events/office.h"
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
  Pointer = TPointerState{};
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

// The office of the tests in which another station's process writes while
// this process's main window ticks: the program's files in `dir` (also the
// data directory) with the office's files, the test clock at 8:00 on the
// office's today, the start-up state and the window's links cleared, the
// office's four people with MU as the main user and today the last day used;
// a first run's configuration editor does nothing. Returns today, or 0 when
// the texts cannot be read.
inline int PrepareStationOffice(const std::filesystem::path& dir) {
  InstallProgramFiles(dir, true);
  if (!LoadTexts(dir / "NOTICES.TXT")) return 0;
  MakeOfficeFiles(dir.string());
  ClearStartupState();
  MainWindowLinks = TMainWindowLinks{};
  CalFiles = TCalFileNames{};
  Command = TCommandState{};
  EditorOpener = TEditorOpener{};
  Pointer = TPointerState{};
  const int today = OfficeToday();
  platform::SetTestClock({2005, 3, 10, 8, 0, 0, 0});
  StartupInput.ProgramDir = dir.string();
  InstallAboutBoxSplash();
  if (!LoadTexts(dir / "NOTICES.TXT")) return 0;
  State.Today = today;
  InitMainConfig();
  for (size_t i = 0; i < 4; ++i) MainConfig.EmployeeInitials[i] = kOfficePeople[i];
  MainConfig.MainUserInitials = "MU";
  MainConfig.LastDayUsed = int16_t(today);
  WriteRecordFile(dir / "CFGMAIN.DAF", MainConfig);
  MainConfig = TMainConfig{};
  FormEntries.ConfigEditor = [] {};
  return today;
}

}  // namespace calvenor::test
