/*
 * Checks what can be done with the lines of an event list: the menu items offered, copying as
 * text, window placement, deletion marks, and zipping or unzipping. The first three are tested as
 * plain functions of their arguments. The others run on a fixture that writes three real schedule
 * events, and are judged by the stored records, the number of log records, the mode flags in
 * WriterState and the lock files left behind.
 */
#include "reports/listactions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "events/moves.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/scriptedui.h"
#include "tests/events/officetest.h"

namespace calvenor {
namespace {

using namespace platform;

// A pick of 0 means no line and switches everything off. The sign does not matter in the schedule:
// -7 offers the same items as 7. The log offers only editing and cloning.
TEST(ListActionsTest, PopupMenuItemsByModeAndPick) {
  struct Case {
    bool log;
    int32_t picked;
    bool edit, del, zip, clone;
  } cases[] = {
      {false, 0, false, false, false, false},
      {false, 7, true, true, true, true},
      {false, -7, true, true, true, true},  // a recurring event's line
      {true, 0, false, false, false, false},
      {true, 7, true, false, false, true},
  };
  for (const Case& c : cases) {
    const TListMenuItems m = ListMenuItems(c.log, c.picked);
    EXPECT_EQ(m.Edit, c.edit) << c.log << " " << c.picked;
    EXPECT_EQ(m.Delete, c.del) << c.log << " " << c.picked;
    EXPECT_EQ(m.Zip, c.zip) << c.log << " " << c.picked;
    EXPECT_EQ(m.Clone, c.clone) << c.log << " " << c.picked;
  }
}

TEST(ListActionsTest, CopiedLinesAreCutTo80WithLineBreaksUntilTheBufferIsFull) {
  EXPECT_EQ(ListLinesClipboardText({}), "");
  // An empty line still gets its line break, and the cut to 80 characters comes before the break
  // is added.
  EXPECT_EQ(ListLinesClipboardText({"first", "", std::string(100, 'x')}),
            "first\r\n\r\n" + std::string(80, 'x') + "\r\n");
  // 82 bytes a line: 99 lines leave 8118 bytes, and the 100th would not fit
  // with the terminating zero.
  const std::string full = ListLinesClipboardText(std::vector<std::string>(200, std::string(100, 'y')));
  EXPECT_EQ(full.size(), 99u * 82u);
  // Short lines fill the buffer up to its last byte but one.
  const std::string shortLines = ListLinesClipboardText(std::vector<std::string>(5000, std::string(2, 'z')));
  EXPECT_EQ(shortLines.size(), 2047u * 4u);
  EXPECT_LE(shortLines.size() + 1, 8192u);
}

// No result means there is nothing to change. Otherwise the width returns to 652 while left, top
// and height follow the window: {0, 5, 300, 400} becomes {0, 5, 652, 400}.
TEST(ListActionsTest, TimerPutsTheWidthBackAndKeepsWhereTheUserLeftTheWindow) {
  const TWindowPlace kept{10, 20, 652, 500};
  struct Case {
    const char* what;
    TWindowPlace now;
    std::optional<TWindowPlace> result;
  } cases[] = {
      {"unchanged", {10, 20, 652, 500}, std::nullopt},
      {"wider", {10, 20, 900, 500}, TWindowPlace{10, 20, 652, 500}},
      {"taller", {10, 20, 652, 620}, TWindowPlace{10, 20, 652, 620}},
      {"moved", {40, 60, 652, 500}, TWindowPlace{40, 60, 652, 500}},
      {"moved and narrower", {0, 5, 300, 400}, TWindowPlace{0, 5, 652, 400}},
  };
  for (const Case& c : cases) {
    const std::optional<TWindowPlace> got = ListWindowPlaceAfterMove(c.now, 652, 500, kept, 640);
    // This leaves the test on a mismatch, so c.result is known to hold a value wherever got does.
    ASSERT_EQ(got.has_value(), c.result.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->Left, c.result->Left) << c.what;
    EXPECT_EQ(got->Top, c.result->Top) << c.what;
    EXPECT_EQ(got->Width, c.result->Width) << c.what;
    EXPECT_EQ(got->Height, c.result->Height) << c.what;
  }
}

// Writes the events in a fixed order, because the tests address them by record number: 1 and 2 are
// single events, 3 is the recurring one. A new event belongs after these, or the numbers shift.
class ListActionsOfficeTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    const int today = State.Today;
    ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(today, "Budget meeting", {"AB"}), false));  // 1
    ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(today + 1, "Client visit", {"AB"}), false));  // 2
    TEventRecord weekly = test::OfficeScheduleItem(today, "Weekly call", {"AB"});
    weekly.Recurring = 1;
    ASSERT_TRUE(test::WriteNewItem(weekly, false));  // 3
    // Has to follow the writing of the weekly event, which an earlier table could not contain.
    ASSERT_TRUE(BuildRecurTable().ok());
    State.SelectedDay = today;
    RepaintViews = 0;
  }
  void TearDown() override {
    FreeSchedEdit();
    OfficeTest::TearDown();
  }
  std::string Sched() const { return Paths.SchedPath.str(); }
  std::string MarchLog() const { return LogFilePath(Paths.DataDir.view(), 2005, 3); }
};

TEST_F(ListActionsOfficeTest, DeletionMarksToggleForTheLinesWithEvents) {
  // A blank line (0) is passed over; two events are marked, then unmarked.
  EXPECT_EQ(ToggleListedDeletion({1, 0, 2}, State.Today), 2);
  EXPECT_NE(Record(Sched(), 1).Deleted, 0);
  EXPECT_NE(Record(Sched(), 2).Deleted, 0);
  // The same call takes the marks off again, and the result counts events changed in either
  // direction.
  EXPECT_EQ(ToggleListedDeletion({1, 2}, State.Today), 2);
  EXPECT_EQ(Record(Sched(), 1).Deleted, 0);
  EXPECT_EQ(Record(Sched(), 2).Deleted, 0);
  EXPECT_EQ(ToggleListedDeletion({0}, State.Today), 0);
  EXPECT_TRUE(LockFiles().empty());
}

// The steps build on each other: the second zips event 1, so the same request in the third finds
// it zipped and unzips it. The log count stays at one more than before, because unzipping marks
// the copy deleted instead of removing the record.
TEST_F(ListActionsOfficeTest, ZipUnzipAndTheRefusalsLeaveTheModesClear) {
  const int32_t logBefore = Count(MarchLog());
  struct Step {
    const char* what;
    int32_t recNum;
    TListZipClone outcome;
    int32_t logCount;  // log records afterwards, counted from logBefore
    bool zipped;       // the zipped mark of the record afterwards
  } steps[] = {
      {"nothing picked", 0, TListZipClone::kNothing, 0, false},
      {"zip at once", 1, TListZipClone::kZipped, 1, true},
      {"a zipped event unzips", 1, TListZipClone::kUnzipped, 1, false},
      {"a recurring event is refused", 3, TListZipClone::kRecurringRefused, 1, false},
  };
  for (const Step& s : steps) {
    // Cleared for each step, so the check below shows one repaint request per call, even when
    // nothing was picked or the event was refused.
    RepaintViews = 0;
    TListZipCloneRequest r;
    r.RecNum = s.recNum;
    r.SchedPath = Paths.SchedPath.str();
    EXPECT_EQ(ZipOrCloneListed(r), s.outcome) << s.what;
    EXPECT_EQ(Count(MarchLog()), logBefore + s.logCount) << s.what;
    if (s.recNum > 0) {
      EXPECT_EQ((Record(Sched(), s.recNum).ItemFlags & ifZipped) != 0, s.zipped) << s.what;
    }
    EXPECT_FALSE(WriterState.ZipMode || WriterState.CloneMode) << s.what;
    EXPECT_EQ(RepaintViews, 1) << s.what;
  }
  EXPECT_TRUE(Shown(GetText(1645)));
  // The unzipped event's log copy is marked deleted, not left as a live entry.
  EXPECT_NE(Record(MarchLog(), logBefore).Deleted, 0);
  EXPECT_TRUE(LockFiles().empty());
}

// A clone through a list is guarded by the listing window's own test; here
// the zip that the setting sends through the editor.
TEST_F(ListActionsOfficeTest, AZipThroughTheEditorOpensItInZipMode) {
  const int32_t logBefore = Count(MarchLog());
  ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
  // The editor opens in zip mode; cancelled, it writes nothing.
  bool zipMode = false;
  // The mode has to be read while the form is open, since it is clear again once ZipOrCloneListed
  // returns. The handler must be in place before that call.
  ui.Form("TSchedEdit", [&](TForm& f) {
    zipMode = WriterState.ZipMode;
    static_cast<TSchedEdit&>(f).CancelBtn->Click();
  });
  TListZipCloneRequest zip;
  zip.RecNum = 1;
  zip.ZipThroughEditor = true;
  zip.SchedPath = Paths.SchedPath.str();
  // The outcome is kEdited even though the user cancelled; it tells that the editor was opened,
  // not that something was saved.
  EXPECT_EQ(ZipOrCloneListed(zip), TListZipClone::kEdited);
  EXPECT_TRUE(zipMode);
  EXPECT_EQ(Count(MarchLog()), logBefore);
  EXPECT_EQ(Record(Sched(), 1).ItemFlags & ifZipped, 0u);
  EXPECT_FALSE(WriterState.ZipMode || WriterState.CloneMode);
  EXPECT_EQ(ui.Pending(), 0u);
  EXPECT_TRUE(LockFiles().empty());
}

}  // namespace
}  // namespace calvenor
