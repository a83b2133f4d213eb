/*
 * Checks how mouse input on the day list and the strip above it becomes a field, a sort, a drag, a
 * time range or an editor call. The first two tests pass plain numbers to the calculating
 * functions; the others open the main window through the fixture, send simulated input and then
 * look at shared globals such as Pointer, MoveContext and DayListSort, at the detail box and at
 * the editor call that was caught. Settings live in globals too, so they are set before the list
 * is repainted, and several tests put them back at the end. A press has to come before its
 * release, and a line has to be pressed before an icon acts on it.
 */
#include "screens/daylistmouse.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "events/findevent.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screens/daylist.h"
#include "screens/detailbox.h"
#include "tests/screens/pickwindow.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

using namespace platform;

TEST(DayListMouse, TheFieldFromXAndTheSortHeadings) {
  // At x 90 the last flag alone decides between fields 10 and 11, while 116 gives 11 without it.
  EXPECT_EQ(ClickedFieldAt(20, 1.0, false), 5);
  EXPECT_EQ(ClickedFieldAt(37, 1.0, false), 6);
  EXPECT_EQ(ClickedFieldAt(90, 1.0, false), 10);
  EXPECT_EQ(ClickedFieldAt(90, 1.0, true), 11);
  EXPECT_EQ(ClickedFieldAt(116, 1.0, false), 11);
  // The heading positions are offsets from this x. With no flags set, offset 60 falls between
  // headings, but with the log flag it still belongs to heading 0.
  const int H = 283;
  struct Case {
    int x;
    bool log, ledger, narrowed;
    // -1 means that no heading lies at this x.
    int sort;
  } const cases[] = {
      {H + 10, false, false, false, 0},  {H + 60, false, false, false, -1}, {H + 60, true, false, false, 0},
      {H + 20, false, true, false, -1},  {H + 40, false, true, false, 0},   {H + 100, false, false, false, 1},
      {H + 150, false, false, false, 3}, {H + 100, false, false, true, 3},  {H + 200, false, false, true, -1},
      {H + 212, false, false, false, -1},
  };
  for (const Case& c : cases) {
    // The trace shows x with H added, so offset 10 appears as 293. Offsets 60 and 100 each occur
    // twice with different flags, so the trace alone does not tell those cases apart.
    SCOPED_TRACE(c.x);
    EXPECT_EQ(SortHeadingAt(c.x, H, c.log, c.ledger, c.narrowed), c.sort);
  }
}

TEST(DayListMouse, SelectedTimeSlotsMakeARangeUpToTheSlotAfterTheLast) {
  // The partition length matters only when the last line is selected, because no later line gives
  // the end then.
  PersonalConfig.PartitionMinutes = 30;
  // 9:00 and 9:30 slots selected, then the 10:00 slot line after them.
  const std::vector<int> times = {900, 930, 1000, 1030};
  const std::vector<int32_t> recs = {51, 51, 51, 51};
  TSlotRange r;
  ASSERT_TRUE(SlotRangeOf(times, {true, true, false, false}, recs, 50, r));
  EXPECT_EQ(r.First, 0);
  EXPECT_EQ(r.Last, 1);
  EXPECT_EQ(r.Begin, 900);
  // The end is the time of the first line after the selection: 900 and 930 are selected, so 1000
  // ends the range.
  EXPECT_EQ(r.End, 1000);
  // Up to the list's last line: the slot after its time.
  ASSERT_TRUE(SlotRangeOf(times, {false, false, true, true}, recs, 50, r));
  EXPECT_EQ(r.Begin, 1000);
  // Nothing follows 1030, so the 30 minutes are added. Times are hours and minutes in one number,
  // which makes the result 1100 and not 1060.
  EXPECT_EQ(r.End, 1100);
  // Both lines are selected, yet times of 0 with record numbers below the 50 passed in give no
  // range.
  EXPECT_FALSE(SlotRangeOf({0, 0}, {true, true}, {3, 4}, 50, r));
  PersonalConfig = TPersonalConfig{};
}

class DayListWindowMouseTest : public test::PickWindowTest {
 protected:
  int LineOfRec(int32_t n) {
    for (int i = 0; i < MonthScreen->DailyListBox->Count(); ++i)
      if (MonthScreen->DayListLine(i).RecNum == n) return i;
    ADD_FAILURE() << "no line of record " << n;
    return 0;
  }
  // Gives the vertical middle of the line in the list's own coordinates. The default x of 150 lies
  // right of the time column; tests that mean the time column pass 20.
  TPoint PointOfLine(int i, int x = 150) {
    const TRect r = MonthScreen->DailyListBox->ItemRect(i);
    return {x, (r.Top + r.Bottom) / 2};
  }
  // Presses the line of record n and clicks the strip's icon at R - fromRight.
  void ClickIcon(int32_t n, int fromRight) {
    TMonthScreen* w = MonthScreen;
    const TPoint p = PointOfLine(LineOfRec(n));
    // The full press and release comes first because the icons act on the line chosen here.
    SimulateMouseDown(w->DailyListBox, mbLeft, {}, p.X, p.Y);
    SimulateMouseUp(w->DailyListBox, mbLeft, {}, p.X, p.Y);
    // The icons are drawn on the image around the list, so their x is counted from the list's
    // right edge in the coordinates of that image, not of the list.
    const int R = w->DailyListBox->Left() + w->DailyListBox->Width();
    SimulateClick(w->MonthScreenImage, R - fromRight, w->DailyListBox->Top() - 9);
  }
};

TEST_F(DayListWindowMouseTest, ADoubleClickOpensTheLinesEventAndAPressArmsItsDrag) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  ASSERT_EQ(w->DailyListBox->Count(), 2);
  const TPoint p = PointOfLine(LineOfRec(meeting_));
  {
    test::TestUi ui;
    SimulateMouseDown(w->DailyListBox, mbLeft, {}, p.X, p.Y);
    // These checks stand between press and release because they describe the state while the
    // button is still down.
    EXPECT_TRUE(Pointer.DragArmed);
    EXPECT_EQ(MoveContext.DragRecNum, meeting_);
    EXPECT_EQ(Pointer.PressedRecNum, meeting_);
    EXPECT_EQ(Pointer.ClickedField, 11);
    SimulateMouseUp(w->DailyListBox, mbLeft, {}, p.X, p.Y);
    // The release shows the event's details beside the list.
    EXPECT_TRUE(w->EventDetailBox->Visible());
    EXPECT_LT(w->EventDetailBox->Left(), w->DailyListBox->Left());
    EXPECT_TRUE(w->SaveFormImage(test::TestImagePath("day-list-detail-box.png").string()));
  }
  {
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    SimulateDblClick(w->DailyListBox, p.X, p.Y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.letter, SeriesLetter());
    EXPECT_EQ(call.rec, meeting_);
  }
  {
    // Ctrl copies the selected lines' events; a user who may not write arms
    // no drag.
    std::string copied;
    // The handler appends instead of setting a flag, so a second call would show as "copycopy". It
    // refers to a local string and is therefore removed before the block ends.
    MainCommands.EditCopyClick = [&copied](TObject*) { copied += "copy"; };
    Switches.ReadOnlyUser = true;
    SimulateMouseDown(w->DailyListBox, mbLeft, {ssCtrl}, p.X, p.Y);
    SimulateMouseUp(w->DailyListBox, mbLeft, {}, p.X, p.Y);
    Switches.ReadOnlyUser = false;
    MainCommands.EditCopyClick = nullptr;
    EXPECT_EQ(copied, "copy");
    // The first press in this test had put the meeting's record here, so 0 also shows that nothing
    // of that drag is left.
    EXPECT_EQ(MoveContext.DragRecNum, 0);
    EXPECT_FALSE(Pointer.DragArmed);
  }
}

TEST_F(DayListWindowMouseTest, TheHeadingsAboveTheListSortIt) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  // The heading offset is scaled with Px to match the window, and y lies 8 pixels above the list,
  // inside the strip.
  const int H = Px(283), y = w->DailyListBox->Top() - 8;
  DayListSort = 0;
  SimulateClick(w->MonthScreenImage, H + 150, y);
  EXPECT_EQ(DayListSort, 3);
  // Each change of sort keeps the one it replaced: going from 0 to 3 leaves 0 here, and going back
  // to 0 leaves 3.
  EXPECT_EQ(DayListPrevSort, 0);
  SimulateClick(w->MonthScreenImage, H + 10, y);
  EXPECT_EQ(DayListSort, 0);
  EXPECT_EQ(DayListPrevSort, 3);
  SimulateClick(w->MonthScreenImage, H + 10, y);
  // Clicking the heading already in use keeps the sort at 0 but sets the previous sort to -1,
  // which tells a repeated click from a real change.
  EXPECT_EQ(DayListPrevSort, -1);  // already by time
  // Over the icons the hint names the icon under the pointer.
  const int R = w->DailyListBox->Left() + w->DailyListBox->Width();
  SimulateMouseMove(w->MonthScreenImage, {}, R - 105, y);
  EXPECT_TRUE(w->HintBox->Visible());
  EXPECT_EQ(w->HintBox->Text(), GetText(2009));
  EXPECT_TRUE(w->SaveFormImage(test::TestImagePath("day-list-strip.png").string()));
  // 30 pixels higher the pointer is off the icons, and the hint has to go.
  SimulateMouseMove(w->MonthScreenImage, {}, R - 105, y - 30);
  EXPECT_FALSE(w->HintBox->Visible());
  // Ctrl+F-keys through the main window's hook.
  SortDayList(*w, 2);
  EXPECT_EQ(DayListSort, 2);
  // The -1 of the repeated click is not carried along: the sort in force until now was 0.
  EXPECT_EQ(DayListPrevSort, 0);
  SortDayList(*w, 0);
}

TEST_F(DayListWindowMouseTest, TheIconStripWritesNothingForAUserWhoMayNotChangeTheEvent) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  // CD's call is locked by its owner.
  {
    // The stored record is read, changed and written back under its own number, so only the lock
    // differs.
    TEventRecord call = Stored(call_);
    call.Locked = 1;
    ASSERT_TRUE(WriteCalRecordFrom(Paths.SchedPath.view(), call_, call, "TEST").ok());
  }
  const std::string sched(Paths.SchedPath.view());
  struct Icon {
    const char* name;
    // Counted from the list's right edge. The negative value marks the one icon that is placed
    // from the left edge instead.
    int fromRight;
    char action;  // the pop-up action asked for; 0 the colour, 'T' the delete tag
  } const icons[] = {{"colours", 40, 0}, {"strike", 55, 'S'}, {"highlight", 20, 'H'}, {"zip", -1, 'Z'},
                     {"delete", 105, 'T'}};
  struct Case {
    const char* who;
    bool readOnly;
    bool workClockOther;
    bool lockedOther;
    bool allowed;
  } const cases[] = {
      {"the owner", false, false, false, true},
      {"a read-only user", true, false, false, false},
      {"another user's locked event", false, false, true, false},
      {"not the main user in the work-clock view", false, true, false, false},
  };
  // No answers are queued, so a message box shown on the way is closed with its default button and
  // cannot hold up the loop.
  std::deque<int> answers;
  std::vector<std::string> shown;
  test::AnswerMessageBoxes(answers, shown, test::Unanswered::kDefaultButton);
  for (const Case& c : cases) {
    for (const Icon& icon : icons) {
      SCOPED_TRACE(std::string(c.who) + ", " + icon.name);
      Switches.ReadOnlyUser = c.readOnly;
      // The work-clock case needs both this view and a main user other than AB, so the two are set
      // together.
      EditorOpener.WorkClockView = c.workClockOther;
      MainConfig.MainUserInitials = c.workClockOther ? "CD" : "AB";
      const int32_t rec = c.lockedOther ? call_ : meeting_;
      // The whole schedule file is compared before and after the click, so a write to any record
      // counts, not just one to the clicked event.
      const std::string before = test::ReadFile(sched);
      actions_.clear();
      const int R = w->DailyListBox->Left() + w->DailyListBox->Width();
      // For the zip icon the distance is chosen so that R cancels out in ClickIcon: R - (R - (Left
      // + 80)) leaves Left + 80.
      ClickIcon(rec, icon.fromRight > 0 ? icon.fromRight : R - (w->DailyListBox->Left() + 80));
      const bool written = test::ReadFile(sched) != before;
      if (!c.allowed) {
        EXPECT_FALSE(written);
        EXPECT_EQ(actions_, "");
      } else if (icon.action == 0) {
        // Only the colour icon changes the schedule directly. The others ask for a pop-up action,
        // which is seen here as one letter in actions_ while the file stays as it was.
        EXPECT_TRUE(written);
        EXPECT_EQ(Stored(rec).ColorLetter, 'L');
      } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(actions_, std::string(1, icon.action));
      }
    }
  }
  // The answers and the shown texts are locals of this test, so the handler must not stay
  // installed after it.
  DialogHandler = nullptr;
  Switches.ReadOnlyUser = false;
  EditorOpener.WorkClockView = false;
}


TEST_F(DayListWindowMouseTest, RangesOfTimeSlotsAndOfTheFreeTimeListMakeNewEvents) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.PartitionChanged = 1;
  PersonalConfig.PartitionMinutes = 60;
  PersonalConfig.WorkDayBegin = 800;
  PersonalConfig.WorkDayEnd = 1700;
  // The new partition settings reach the list only when it is filled again, so the slot lines are
  // looked up after this.
  w->PaintMonth();
  platform::PumpEvents();
  w->DailyListBox->SetMultiSelect(true);
  const auto slotLine = [&](int time) {
    for (int i = 0; i < w->DailyListBox->Count(); ++i) {
      const TDayListLine& line = w->DayListLine(i);
      // The kind is checked as well as the time, because an event's line can begin with the same
      // time as a slot.
      if (line.Kind == TDayLineKind::kTimeSlot && ParseTime(DayListShownText(line).substr(0, 5)) == time) return i;
    }
    ADD_FAILURE() << "no slot line " << time;
    return 0;
  };
  {
    // 11:00 and 12:00 selected in the time column: a new event up to the
    // slot after them.
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    const TPoint a = PointOfLine(slotLine(1100), 20), b = PointOfLine(slotLine(1200), 20);
    SimulateMouseDown(w->DailyListBox, mbLeft, {}, a.X, a.Y);
    SimulateMouseUp(w->DailyListBox, mbLeft, {}, a.X, a.Y);
    // Shift extends the selection from the 11:00 line to the 12:00 line. One editor call is
    // expected for both clicks together, so the plain click before must not open it.
    SimulateMouseDown(w->DailyListBox, mbLeft, {ssShift}, b.X, b.Y);
    SimulateMouseUp(w->DailyListBox, mbLeft, {ssShift}, b.X, b.Y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.letter, MakeLetter());
    EXPECT_EQ(call.begin, 1100);
    EXPECT_EQ(call.end, 1300);
  }
  {
    // The free-time list: a range dragged along CD's line makes CD's event,
    // though the view shows both AB and CD.
    PersonalConfig.PartitionChanged = 0;
    PersonalConfig.FreeTimeMode = 1;
    Records.ViewFilter.PersonFilter = "AB CD";
    w->PaintMonth();
    platform::PumpEvents();
    // In the free-time list there is one line per person in the filter, so CD is at index 1.
    ASSERT_EQ(w->DailyListBox->Count(), 2);
    // Finds a pixel for a time by trying each x until the band functions return that time, so the
    // test needs no inverse formula of its own.
    const auto freeX = [](int time) {
      for (int x = 0; x < Px(400); ++x)
        if (BandTimeAt(BandOffset(x, ScaleX, 7, 175, 175), ScaleX, 15, false) == time) return x;
      ADD_FAILURE() << "no free-time point for " << time;
      return 0;
    };
    const TRect r = w->DailyListBox->ItemRect(1);
    const int y = (r.Top + r.Bottom) / 2;
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    SimulateMouseDown(w->DailyListBox, mbLeft, {}, freeX(900), y);
    // The person is taken from the pressed line at once, before the pointer has moved.
    EXPECT_EQ(Pointer.PickedInitials, "CD");
    SimulateMouseMove(w->DailyListBox, {ssLeft}, freeX(1100), y);
    EXPECT_TRUE(w->BeginEndTime->Visible());
    SimulateMouseUp(w->DailyListBox, mbLeft, {}, freeX(1100), y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.begin, 900);
    EXPECT_EQ(call.end, 1100);
    // The filter still names both people, so this shows that the pressed line decides whose event
    // it is.
    EXPECT_EQ(call.people, "CD");
    Records.ViewFilter.PersonFilter = "";
    PersonalConfig.FreeTimeMode = 0;
  }
}

TEST_F(DayListWindowMouseTest, AClickInTheDetailBoxOpensTheEventAtTheClickedField) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.AutoDetail = 1;
  const int line = LineOfRec(meeting_);
  const TPoint p = PointOfLine(line);
  // Hovering shows the line's event beside the list; Up and Down move it.
  SimulateMouseMove(w->DailyListBox, {}, p.X, p.Y);
  ASSERT_TRUE(w->EventDetailBox->Visible());
  EXPECT_EQ(Pointer.DetailRecNum, meeting_);
  test::TestUi ui;
  EditorCall call;
  ExpectEditor(ui, call);
  // A click in the summary line of an event with people: the people field.
  w->eventDetail->SetSelStart(2);
  // The handler is called directly because the caret was placed by hand; a simulated click would
  // need the pixel position of that character.
  w->eventDetail->OnClick(w->eventDetail);
  EXPECT_EQ(call.shown, 1);
  EXPECT_EQ(call.rec, meeting_);
  // The caret position is handed to the editor for this one call and is back at -1 afterwards.
  EXPECT_EQ(EditorOpener.DetailSelStart, -1);
  // The editor took the box away; the same line shows it again.
  EXPECT_FALSE(w->EventDetailBox->Visible());
  // One pixel lower is still the same line, but it is a new pointer position, so the box must
  // return without a visit to another line.
  SimulateMouseMove(w->DailyListBox, {}, p.X, p.Y + 1);
  EXPECT_TRUE(w->EventDetailBox->Visible());
}

// The pop-up's Delete takes the event's box away with the event.
TEST_F(DayListWindowMouseTest, ThePopUpDeleteTakesTheDetailBoxAway) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.AutoDetail = 1;
  const int line = LineOfRec(meeting_);
  const TPoint p = PointOfLine(line);
  SimulateMouseMove(w->DailyListBox, {}, p.X, p.Y);
  ASSERT_TRUE(w->EventDetailBox->Visible());
  // No right click is simulated, so the selection and the selected record are set by hand before
  // the menu's popup handler runs.
  w->DailyListBox->SetItemIndex(line);
  w->DailyListBox->SetSelected(line, true);
  WriterState.SelectedRecNum = meeting_;
  w->PopMenuPopup(nullptr);
  w->PopMenuDelete->Click();
  EXPECT_EQ(actions_, "T");
  EXPECT_FALSE(w->EventDetailBox->Visible());
  PersonalConfig.AutoDetail = 0;
}

// The box shown by hovering a line goes when the pointer moves on below the
// last line (over the blank area under the lines) and when the lines scroll
// under it.
TEST_F(DayListWindowMouseTest, TheHoverBoxGoesBelowTheLastLineAndWhenTheListScrolls) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.AutoDetail = 1;
  const TPoint p = PointOfLine(LineOfRec(meeting_));
  SimulateMouseMove(w->DailyListBox, {}, p.X, p.Y);
  ASSERT_TRUE(w->EventDetailBox->Visible());
  ASSERT_TRUE(w->DailyListBoxMemo->Visible());
  SimulateMouseMove(w->DailyListBoxMemo, {}, p.X, 10);
  EXPECT_FALSE(w->EventDetailBox->Visible());
  // The box is gone after the first half, so it has to be brought back before the wheel can be
  // tested.
  SimulateMouseMove(w->DailyListBox, {}, p.X, p.Y);
  ASSERT_TRUE(w->EventDetailBox->Visible());
  SimulateMouseWheel(w->DailyListBox, {}, -120, p.X, p.Y);
  EXPECT_FALSE(w->EventDetailBox->Visible());
  PersonalConfig.AutoDetail = 0;
}

TEST_F(DayListWindowMouseTest, UpAndDownMoveTheDetailBoxAlongTheList) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  const TPoint p = PointOfLine(LineOfRec(meeting_));
  SimulateMouseDown(w->DailyListBox, mbLeft, {}, p.X, p.Y);
  SimulateMouseUp(w->DailyListBox, mbLeft, {}, p.X, p.Y);
  SimulateKey(w->DailyListBox, VK_DOWN);
  // The call stands directly below the meeting, so one Down is enough to reach it.
  EXPECT_EQ(Command.HoverRecNum, call_);
  ASSERT_TRUE(w->EventDetailBox->Visible());
  bool callShown = false;
  for (int i = 0; i < w->eventDetail->Lines()->Count(); ++i)
    callShown = callShown || w->eventDetail->Lines()->Strings(i) == "Call the printer";
  EXPECT_TRUE(callShown);
  // Beyond the last line the box stays as it is.
  SimulateKey(w->DailyListBox, VK_DOWN);
  // The list has two lines and the call is the last, so both of these presses go beyond the end.
  SimulateKey(w->DailyListBox, VK_DOWN);
  EXPECT_TRUE(w->EventDetailBox->Visible());
}


TEST_F(DayListWindowMouseTest, ADoubleClickOnADittoLineOpensTheEventAboveAndOnTheTimeColumnMakesOne) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.PartitionChanged = 2;
  PersonalConfig.PartitionMinutes = 60;
  PersonalConfig.WorkDayBegin = 800;
  PersonalConfig.WorkDayEnd = 1700;
  w->PaintMonth();
  platform::PumpEvents();
  int ditto = -1;
  for (int i = 0; i < int(w->DayListLines().Lines.size()); ++i)
    if (w->DayListLines().Lines[size_t(i)].Ditto) ditto = i;
  // A ditto line repeats the event of a line above it, so it cannot be the first. The loop keeps
  // the last one found.
  ASSERT_GE(ditto, 1);
  {
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    const TPoint p = PointOfLine(ditto, 150);
    SimulateDblClick(w->DailyListBox, p.X, p.Y);
    EXPECT_EQ(call.shown, 1);
    // The ditto line leads to the meeting itself, not to a new event.
    EXPECT_EQ(call.rec, meeting_);
    EXPECT_EQ(call.letter, SeriesLetter());
  }
  {
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    const TPoint p = PointOfLine(ditto, 20);
    SimulateDblClick(w->DailyListBox, p.X, p.Y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.letter, MakeLetter());
    // The expected time is read from the line's own text, so it holds whichever ditto line was
    // found.
    EXPECT_EQ(call.begin, ParseTime(DayListShownText(w->DayListLine(ditto)).substr(0, 5)));
  }
}


TEST_F(DayListWindowMouseTest, APressOnThePhoneListStartsADragOfItsCard) {
  TMonthScreen* w = Open(2);
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.PartitionChanged = 1;
  UsePhoneBookCards();
  ClearCardRec();
  Records.CardRec.CardId = "B1";
  Records.CardRec.Name = "Baker";
  ASSERT_TRUE(WriteCard(1, "TEST").ok());
  // A phone line: the card's record number in characters 91-96.
  std::string line = "Baker";
  // Padding to 90 characters puts the six that follow, five blanks and the 1, exactly in columns
  // 91 to 96.
  line.resize(90, ' ');
  line += "     1";
  w->PhoneList->Items()->Clear();
  w->PhoneList->Items()->Add(line);
  w->PhoneList->Items()->Add(std::string(90, ' ') + "    99");  // no such card
  w->PhoneList->Show();
  w->PhoneList->SetFocus();
  platform::PumpEvents();
  ASSERT_TRUE(w->PhoneList->Focused());
  const TRect r0 = w->PhoneList->ItemRect(0), r1 = w->PhoneList->ItemRect(1);
  // The line without a card is pressed first, while no drag has been started, so the values
  // checked next cannot come from the good line.
  SimulateMouseDown(w->PhoneList, mbLeft, {}, 20, (r1.Top + r1.Bottom) / 2);
  EXPECT_FALSE(MoveContext.DraggingPhoneCard);
  EXPECT_EQ(MoveContext.DragRecNum, 0);
  SimulateMouseUp(w->PhoneList, mbLeft, {}, 20, (r1.Top + r1.Bottom) / 2);
  SimulateMouseDown(w->PhoneList, mbLeft, {}, 20, (r0.Top + r0.Bottom) / 2);
  EXPECT_TRUE(MoveContext.DraggingPhoneCard);
  EXPECT_EQ(MoveContext.DragRecNum, 1);
  EXPECT_EQ(Records.CardRec.CardId.str(), "B1");
  // Checked before the release, since the drag lasts only while the button is down.
  EXPECT_TRUE(w->PhoneList->Dragging());
  SimulateMouseUp(w->PhoneList, mbLeft, {}, 20, (r0.Top + r0.Bottom) / 2);
}

}  // namespace
}  // namespace calvenor
