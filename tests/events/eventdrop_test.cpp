/*
 * Checks what dropping an event on another day does: which end time a new start gives, and whether
 * the event moves, stays or goes through the editor first. The fixture writes records to an
 * office's schedule file, hands DropEventOnDay a drop and a callback that plays the editor, and
 * compares the outcome with the record read back from the file. The drop and the editor share the
 * EditorOpener and MoveContext globals, so the fixture resets these before each test.
 */
#include "events/eventdrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "tests/events/officetest.h"

namespace calvenor {
namespace {

TEST(EventDrop, AMovedEventKeepsItsLength) {
  struct Case {
    // Times are clock numbers, hours times 100 plus minutes: 900 to 920 lasts 20 minutes, so a
    // start at 950 ends at 1010 and not at 970.
    int begin, end, t, expected;
  } const cases[] = {
      {900, 1015, 1330, 1445},  // the length kept
      {900, 920, 950, 1010},    // minutes past 59 carry into the hour
      {958, 1002, 1158, 1202},  // across the hour both ways
      {1400, 0, 900, 0},        // no end time: none after the move
      {2330, 2400, 1000, 1030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin * 10000 + c.t);
    EXPECT_EQ(KeepDurationEndTime(c.begin, c.end, c.t), c.expected);
  }
}

class EventDropTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    MoveContext = TMoveContext{};
    // -1 means that no drop is under way; the test expects this value again after each drop.
    EditorOpener.DropStartDay = -1;
  }
  std::string Sched() const { return Paths.SchedPath.str(); }
  int32_t AddSched(const TEventRecord& rec) {
    EXPECT_TRUE(test::WriteNewItem(rec, false));
    // The writer leaves the new record's number in shared state, so it is read here before another
    // write can replace it.
    return WriterState.CalRecNum;
  }
  TEventDrop Drop(int32_t n, int32_t day) {
    TEventDrop d;
    d.RecNum = n;
    d.SourceDay = State.Today;
    d.SourcePath = Sched();
    d.ReadTag = "TDD";
    d.TargetDay = day;
    d.CheckConflicts = true;
    return d;
  }
};

TEST_F(EventDropTest, OwnerRuleConflictsAndTheEditorDecideWhereTheEventGoes) {
  const int32_t tomorrow = State.Today + 1, later = State.Today + 3;
  // AB is taken tomorrow, so the unlocked events below, which also list AB, meet a conflict when
  // dropped there.
  TEventRecord busyThen = test::OfficeScheduleItem(tomorrow, "busy then", {"AB"});
  AddSched(busyThen);
  TEventRecord theirs = test::OfficeScheduleItem(State.Today, "theirs", {"CD"});
  theirs.Owner = "CD";
  theirs.Locked = 1;
  const int32_t locked = AddSched(theirs);

  enum EditorDoes { kNone, kCancels, kSavesLater };
  struct Case {
    const char* name;
    EditorDoes editor;
    bool lockedEvent;
    TEventDropOutcome want;
    int32_t day;  // where the event is after the drop
    bool editorShown;
  };
  const std::vector<Case> cases = {
      {"another owner's locked event stays", kNone, true, TEventDropOutcome::kRefused, State.Today, false},
      {"busy people, the editor cancelled", kCancels, false, TEventDropOutcome::kCancelled, State.Today, true},
      {"busy people, the editor saved another day", kSavesLater, false, TEventDropOutcome::kMoved, later, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    // Each unlocked case gets a new event because a case may move it; the refused one must still
    // be on today.
    const int32_t n = c.lockedEvent ? locked : AddSched(test::OfficeScheduleItem(State.Today, c.name, {"AB"}));
    bool shown = false;
    int32_t dropEnd = 0;
    const TDropResult done = DropEventOnDay(Drop(n, tomorrow), [&] {
      shown = true;
      dropEnd = EditorOpener.DropEndDay;
      EXPECT_EQ(EditorOpener.DropStartDay, tomorrow);
      // False tells the drop that the editor was cancelled.
      if (c.editor != kSavesLater) return false;
      // Plays a save by writing the record itself, on a day other than the target. The drop must
      // then report a move and leave the event on that later day.
      TEventRecord rec = Record(Sched(), n);
      rec.BeginDate = rec.EndDate = int16_t(later);
      EXPECT_TRUE(WriteCalRecordFrom(Sched(), n, rec, "TDD").ok());
      return true;
    });
    EXPECT_EQ(done.Outcome, c.want);
    EXPECT_EQ(shown, c.editorShown);
    if (shown) {
      EXPECT_EQ(dropEnd, tomorrow);
    }
    EXPECT_EQ(Record(Sched(), n).BeginDate, c.day);
    EXPECT_EQ(EditorOpener.DropStartDay, -1);
    // The old start day is noted even when the drop is refused or cancelled.
    EXPECT_EQ(MoveContext.MoveOldStartDay, State.Today);
    if (c.want == TEventDropOutcome::kRefused) {
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_NE(dialogs[0].find("CD"), std::string::npos);
    }
  }
  // Without the conflict check the event moves at once, times kept.
  const int32_t n = AddSched(test::OfficeScheduleItem(State.Today, "unchecked", {"AB"}));
  TEventDrop d = Drop(n, tomorrow);
  d.CheckConflicts = false;
  bool shown = false;
  // The callback would report a saved edit if it ran, so the outcome alone proves nothing; shown
  // tells that the editor stayed closed.
  const TDropResult done = DropEventOnDay(d, [&] { return shown = true; });
  EXPECT_EQ(done.Outcome, TEventDropOutcome::kMoved);
  EXPECT_FALSE(shown);
  EXPECT_EQ(Record(Sched(), n).BeginDate, tomorrow);
  EXPECT_EQ(Record(Sched(), n).BeginTime, 900);
  EXPECT_TRUE(LockFiles().empty());
}

}  // namespace
}  // namespace calvenor
