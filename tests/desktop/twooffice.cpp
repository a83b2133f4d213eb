/*
 * Writes the main configuration and then one personal configuration per user into a given
 * directory, steering the writers through the global path table, which is cleared before and
 * after.
 */
#include "tests/desktop/twooffice.h"

#include <gtest/gtest.h>

#include "core/cfgstore.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/texts.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

// A failed ASSERT returns from this function only: the caller runs on, and Paths stays as far as
// it was set.
void WriteTwoPersonOffice(const std::filesystem::path& dir) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  Paths = TPathTable{};
  Paths.DataDir.assign(dir.string());
  ASSERT_TRUE(SetDataDirPaths());
  InitMainConfig();
  MainConfig.EmployeeInitials[0] = "AB";
  MainConfig.EmployeeNames[0] = "Ann Baker";
  MainConfig.EmployeeInitials[1] = "CD";
  MainConfig.EmployeeNames[1] = "Carl Dunn";
  MainConfig.MainUserInitials = "AB";
  MainConfig.ZoneDifference = 0;
  ASSERT_TRUE(WriteMainConfig("T"));
  for (const char* who : {"AB", "CD"}) {
    // WritePersonalConfig is given no user, so the paths must be switched first.
    ASSERT_TRUE(SetUserPaths(who));
    InitPersonalConfig(DesktopDefaults{1280, 800});
    ASSERT_TRUE(WritePersonalConfig());
  }
  Paths = TPathTable{};
}

}  // namespace calvenor::test
