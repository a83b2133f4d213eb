/*
 * Checks the function that turns the place an editor was opened from, and the facts its run left
 * behind, into the set of steps to take afterwards. A table pairs each input with the whole result
 * expected for it, and one loop calls the function for each row and compares the answer field by
 * field, then as a whole. The test itself sets up no window, file or shared state: a row carries
 * everything it needs, so rows can be added or reordered freely.
 */
#include "screens/editsteps.h"

#include <gtest/gtest.h>

namespace calvenor {
namespace {

// What the main window and the day screen do after the editor, by where it
// was opened and what its run left.
TEST(StepsAfterEdit, EachOpenerTakesItsSteps) {
  using O = TEditOpener;
  using V = TAfterEditView;
  // The rows name only the fields that matter to them, and a field left out takes its declared
  // default. In the facts this means "did not happen"; in the steps it is still an expectation, so
  // a row also fails when the function returns a step the row doesn't name. Designated
  // initializers must follow the order in which the structure declares its members.
  struct Case {
    const char* what;
    O opener;
    TAfterEditFacts facts;
    TAfterEdit steps;
  };
  // Rows of one opener differ by few facts, to show which fact decides. For a picked event,
  // DataChanged with OnlySelectedDayChanged gives kMoveInPlace, without it kPaintMonth, and with
  // RepaintViews kRepaintShownMonth. The same facts can count for nothing elsewhere: the event
  // command without NewEntryEditMode expects no view despite DataChanged, RepaintViews and
  // DayMoved, and the day screen expects no RefillSuspenses despite SlipChanged.
  const Case cases[] = {
      {"a drop saved on the day selected",
       O::kDropConflict,
       {},
       {.View = V::kFillDayList,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1}},
      {"a drop with the job list and a slip parked, the day moved",
       O::kDropConflict,
       {.ProjectListRequest = 2, .SlipChanged = true, .DayMoved = true},
       {.ProjectList = 2,
        .RefillSuspenses = true,
        .View = V::kMoveSelection,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1}},
      {"a notice's event changed",
       O::kUserNotice,
       {.DataChanged = true},
       {.HideDetail = true,
        .View = V::kMoveSelection,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .MarkSelectedDay = true}},
      {"a notice's event left as it was",
       O::kUserNotice,
       {.RepaintViews = true},
       {.HideDetail = true,
        .View = V::kFillDayList,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .MarkSelectedDay = true}},
      {"a time pick in the list of recurring events",
       O::kTimePick,
       {.DataChanged = true, .RecurringList = true},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .View = V::kRepaintShownMonth,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1}},
      {"a time pick that saved",
       O::kTimePick,
       {.ProjectListRequest = 1, .DataChanged = true},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .ProjectList = 1,
        .View = V::kMoveSelection,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1}},
      {"a time pick cancelled",
       O::kTimePick,
       {},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .View = V::kFillDayList,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1}},
      {"a picked event changed on its day alone",
       O::kPickedEvent,
       {.OnlySelectedDayChanged = true, .DataChanged = true},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .View = V::kMoveInPlace,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1,
        .MarkSelectedDay = true}},
      {"a picked event changed over other days",
       O::kPickedEvent,
       {.SlipChanged = true, .DataChanged = true},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .RefillSuspenses = true,
        .View = V::kPaintMonth,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1,
        .MarkSelectedDay = true}},
      {"a picked event whose day moved",
       O::kPickedEvent,
       {.OnlySelectedDayChanged = true, .DayMoved = true},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .View = V::kPaintMonth,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1,
        .MarkSelectedDay = true}},
      {"a picked event left as it was",
       O::kPickedEvent,
       {.OnlySelectedDayChanged = true},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1,
        .MarkSelectedDay = true}},
      {"a picked event after which the views are painted again",
       O::kPickedEvent,
       {.DataChanged = true, .RepaintViews = true},
       {.HideDetail = true,
        .ClearPresetTimes = true,
        .View = V::kRepaintShownMonth,
        .ClearDataChanged = true,
        .PlaceWatchButtons = true,
        .EventPicked = 1,
        .MarkSelectedDay = true}},
      {"the event command's editor: the command shows its changes at its end",
       O::kEventCommand,
       {.ProjectListRequest = 3, .DataChanged = true, .RepaintViews = true, .DayMoved = true},
       {.HideDetail = true, .ProjectList = 3, .PlaceWatchButtons = true}},
      {"the event command's batch entry keeping its place, the views painted again",
       O::kEventCommand,
       {.DataChanged = true, .RepaintViews = true, .NewEntryEditMode = true},
       {.HideDetail = true, .View = V::kPaintMonth, .PlaceWatchButtons = true, .TakePrevSelectedDay = true}},
      {"the event command's batch entry keeping its place, data changed",
       O::kEventCommand,
       {.SlipChanged = true, .DataChanged = true, .NewEntryEditMode = true},
       {.HideDetail = true,
        .RefillSuspenses = true,
        .View = V::kMoveSelection,
        .PlaceWatchButtons = true,
        .TakePrevSelectedDay = true}},
      {"the event command's batch entry keeping its place, nothing changed",
       O::kEventCommand,
       {.NewEntryEditMode = true},
       {.HideDetail = true, .PlaceWatchButtons = true, .TakePrevSelectedDay = true}},
      {"the day screen's editor",
       O::kDayScreen,
       {.ProjectListRequest = 3, .SlipChanged = true, .DataChanged = true, .RepaintViews = true, .DayMoved = true},
       {.ProjectList = 3, .ClearSelectedRecNum = true}},
  };
  for (const Case& c : cases) {
    // The checks below are shared by all rows, so a failure's source line can't tell which row
    // broke; the trace adds the row's label to the message.
    SCOPED_TRACE(c.what);
    const TAfterEdit a = StepsAfterEdit(c.opener, c.facts);
    // EXPECT rather than ASSERT, so one run reports every differing field of every row.
    EXPECT_EQ(a.HideDetail, c.steps.HideDetail);
    EXPECT_EQ(a.ClearPresetTimes, c.steps.ClearPresetTimes);
    // The request's number must come through, not just the fact that there was one: the rows use
    // 1, 2 and 3.
    EXPECT_EQ(a.ProjectList, c.steps.ProjectList);
    EXPECT_EQ(a.RefillSuspenses, c.steps.RefillSuspenses);
    // Compared as int so that a failure prints plain numbers for the two views.
    EXPECT_EQ(int(a.View), int(c.steps.View));
    EXPECT_EQ(a.ClearDataChanged, c.steps.ClearDataChanged);
    EXPECT_EQ(a.PlaceWatchButtons, c.steps.PlaceWatchButtons);
    EXPECT_EQ(a.EventPicked, c.steps.EventPicked);
    EXPECT_EQ(a.MarkSelectedDay, c.steps.MarkSelectedDay);
    // Expected only in the rows with NewEntryEditMode set.
    EXPECT_EQ(a.TakePrevSelectedDay, c.steps.TakePrevSelectedDay);
    EXPECT_EQ(a.ClearSelectedRecNum, c.steps.ClearSelectedRecNum);
    // Covers a field that has no line of its own above, as far as the type's operator== compares
    // it. A failure here prints no values, so a field added to the steps needs its own line too.
    EXPECT_TRUE(a == c.steps);
  }
}

}  // namespace
}  // namespace calvenor
