// Plans and templates on a real desktop: the template list and the plan
// window's grid, typed into as a person types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/plans.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class PlanJourneys : public DesktopGroup {};

// A template typed with the keyboard. Tab passes the hidden columns (a
// template's step date, the end and reminder dates, the columns as loaded),
// whether a cell is being edited or only selected, so the times typed land
// in the begin and end cells, not in a cell nobody sees (which then kept the
// template from being saved at all), and Tab after the last column goes on
// to the next step.
TEST_F(PlanJourneys, TabPassesTheHiddenColumnsSoTypedTimesLandInTheirCells) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem("Templates");
  const TWindow list = d.WaitForWindow("TemplateList");
  d.WaitForActive(list);
  d.Type("welcome");
  d.Key("Return");
  const TWindow plan = d.WaitForWindow("Plan");
  d.WaitForActive(plan);
  d.WaitForFocus(plan, "PlanGrid");
  // Step 1 by Tab alone: who, type, count, unit, after step, days, reminder lead.
  d.Type("Prepare desk and phone");  // the first step's description is selected on opening
  d.Key("Tab Tab Tab Tab Tab Tab Tab Tab");
  d.Type("9:00a");
  d.Key("Tab");
  d.Type("10:00a");
  d.Key("Tab Tab Tab");  // the alarm, the second description, on to step 2
  // Step 2: Tab from a reminder lead that was clicked, not edited.
  d.Type("Introduce to the team");
  d.Key("Tab Tab Tab Tab Tab Tab");
  d.ClickCell(plan, "PlanGrid", 10, 3);
  d.Key("Tab");
  d.Type("2:00p");
  d.Key("Tab");
  d.Type("3:00p");
  d.Key("Tab");
  d.Click(plan, "Save");
  d.WaitForWindowGone("Plan");
  std::vector<TPlanLine> steps;
  ASSERT_TRUE(ReadPlanLines((d.DataDir() / "WELCOME.DAT").string(), steps).ok())
      << "the template was not saved";
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].Description.str(), "Prepare desk and phone");
  EXPECT_EQ(steps[0].BeginTime, 900);
  EXPECT_EQ(steps[0].EndTime, 1000);
  EXPECT_EQ(steps[1].Description.str(), "Introduce to the team");
  EXPECT_EQ(steps[1].BeginTime, 1400);
  EXPECT_EQ(steps[1].EndTime, 1500);
  for (const TPlanLine& step : steps) EXPECT_EQ(step.RemindDate, 0) << step.Description.str();
}

// The number cells of a step take digits and signs only: letters typed into
// the count and the reminder lead are refused as they are typed, so the save takes
// the plan at once (they used to stand in the cell until the save refused
// the step).
TEST_F(PlanJourneys, NumberCellsTakeNoLetters) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem("Templates");
  const TWindow list = d.WaitForWindow("TemplateList");
  d.WaitForActive(list);
  d.Type("digits");
  d.Key("Return");
  const TWindow plan = d.WaitForWindow("Plan");
  d.WaitForActive(plan);
  d.WaitForFocus(plan, "PlanGrid");
  d.Type("Order paper");
  d.Key("Tab Tab Tab");  // who, type, on to the count
  d.Type("x2y");
  d.Key("Tab Tab Tab Tab");  // the unit, the step it follows, the days, on to the reminder lead
  d.Type("r4");
  d.Key("Tab");
  d.Shot("typed");
  d.Click(plan, "Save");
  d.WaitForWindowGone("Plan");
  std::vector<TPlanLine> steps;
  ASSERT_TRUE(ReadPlanLines((d.DataDir() / "DIGITS.DAT").string(), steps).ok()) << "the template was not saved";
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].OffsetCount, 2);
  EXPECT_EQ(steps[0].RemindLead, 4);
}

}  // namespace
}  // namespace calvenor::test
