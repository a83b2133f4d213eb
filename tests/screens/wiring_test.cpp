#include "screens/wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/entries.h"
#include "core/startup.h"
#include "core/texts.h"
#include "screens/mainscrn.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

// The hooks are program-wide: each test puts back what it found.
class WiringTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT")); }
  void TearDown() override {
    StartupServices = startup_;
    MainWindowLinks = links_;
    FormEntries.CategoryEditor = nullptr;
    FormEntries.ProjectPlan = nullptr;
  }
  TStartupServices startup_ = StartupServices;
  TMainWindowLinks links_ = MainWindowLinks;
};

// After the wiring, a hook is set exactly when it is not in the table of hooks
// whose form or service is not built yet; the table names only real hooks.
// A hook added without wiring, or wired without leaving the table, fails here.
TEST_F(WiringTest, EveryHookIsWiredOrListedAsNotAvailableYet) {
  WireProgram();
  const auto& notYet = HooksNotAvailableYet();
  const std::set<std::string> listed(notYet.begin(), notYet.end());
  EXPECT_EQ(listed.size(), notYet.size()) << "a hook is listed twice";

  std::set<std::string> known;
  for (const THookState& h : ProgramHooks()) {
    EXPECT_TRUE(known.insert(h.Name).second) << h.Name << " twice";
    if (listed.count(h.Name) != 0) {
      EXPECT_FALSE(h.Wired) << h.Name << " is wired: take it out of the not-available table";
    } else {
      EXPECT_TRUE(h.Wired) << h.Name << " is left unset";
    }
  }
  for (const std::string& name : listed) EXPECT_EQ(known.count(name), 1u) << name << " is no hook";
}

TEST_F(WiringTest, AHookLeftUnsetIsFound) {
  WireProgram();
  StartupServices.UpdateAlarmList = nullptr;
  StartupServices.EarlyMorningStuff = TStartupServices{}.EarlyMorningStuff;  // the stand-in
  std::vector<std::string> unset;
  for (const THookState& h : ProgramHooks())
    if (!h.Wired) unset.push_back(h.Name);
  EXPECT_NE(std::find(unset.begin(), unset.end(), "StartupServices.UpdateAlarmList"), unset.end());
  EXPECT_NE(std::find(unset.begin(), unset.end(), "StartupServices.EarlyMorningStuff"), unset.end());
}

// An entry whose form is not built says so in the program's message box and
// returns; once set, it runs its form instead.
TEST_F(WiringTest, AnUnsetEntryTellsTheFormIsNotAvailable) {
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    FormEntries.CategoryEditor();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(2032));
    EXPECT_FALSE(GetText(2032).empty());
  }
  int opened = 0;
  FormEntries.CategoryEditor = [&] { ++opened; };
  test::MessageBoxes none;
  FormEntries.CategoryEditor();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(FormEntries.CategoryEditor.Wired());
}

}  // namespace
}  // namespace calvenor
