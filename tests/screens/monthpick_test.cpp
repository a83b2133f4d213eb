#include "screens/monthpick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/scaling.h"
#include "platform/scriptedui.h"
#include "screens/daylist.h"
#include "screens/daylistmouse.h"
#include "screens/detailbox.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "screens/smallcal.h"
#include "screens/timepicks.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"
#include "tests/screens/pickwindow.h"

namespace calvenor {
namespace {

using namespace platform;

TEST(MonthPickZones, TitleAndStripPicturesAndTheCellsEightLines) {
  const std::vector<TDayPicture> pics = {{"A", 5, 0}, {"B", -1, 0}, {"C", 7, 0}, {"D", 8, 0}};
  // Without a wide header three pictures run right from 285, 35 apart.
  EXPECT_EQ(TitlePictureAt(285, 40, pics, false, 640, 1.0, 1.0, false), 0);
  EXPECT_EQ(TitlePictureAt(285, 40, pics, false, 640, 1.0, 1.0, true), -1);  // the double click's zone is narrower
  EXPECT_EQ(TitlePictureAt(321, 40, pics, false, 640, 1.0, 1.0, false), 1);
  EXPECT_EQ(TitlePictureAt(300, 66, pics, false, 640, 1.0, 1.0, false), -1);
  // With a wide header the first three run left from the window's right end,
  // the fourth from 286 on.
  EXPECT_EQ(TitlePictureAt(640 - 45 + 10, 40, pics, true, 640, 1.0, 1.0, false), 0);
  EXPECT_EQ(TitlePictureAt(640 - 45 - 20, 40, pics, true, 640, 1.0, 1.0, false), 1);
  EXPECT_EQ(TitlePictureAt(290, 40, pics, true, 640, 1.0, 1.0, false), 3);
  // The strip of the full-month cell (1, 2) behind an offset of 12.
  EXPECT_EQ(StripPictureAt(90 + 12 + 9, 2 * 58 + 95, pics, 1, 2, 90, 58, 12, 1.0, 1.0), 0);
  EXPECT_EQ(StripPictureAt(90 + 12 + 22, 2 * 58 + 95, pics, 1, 2, 90, 58, 12, 1.0, 1.0), 1);  // the last hit wins
  EXPECT_EQ(StripPictureAt(90 + 12 + 9, 2 * 58 + 107, pics, 1, 2, 90, 58, 12, 1.0, 1.0), -1);
  // A press and a double click agree: cell lines 2 to 9 are the day's eight lines.
  EXPECT_EQ(MapLineOfCellLine(1), -1);
  EXPECT_EQ(MapLineOfCellLine(2), 0);
  EXPECT_EQ(MapLineOfCellLine(9), 7);
  EXPECT_EQ(MapLineOfCellLine(10), -1);
  EXPECT_TRUE(InPressGrid(4, 85, 0, 1.0, 1.0));
  EXPECT_FALSE(InPressGrid(4, 84, 0, 1.0, 1.0));
  EXPECT_FALSE(InPressGrid(300, 100, 1, 1.0, 1.0));
  EXPECT_FALSE(InPressGrid(100, 360, 2, 1.0, 1.0));
  EXPECT_TRUE(InLastStepGrid(100, 70, 1.0, 1.0));
}

class MonthPickTest : public test::PickWindowTest {};

TEST_F(MonthPickTest, APressOnAnEventLineShowsItsDetailsAndArmsItsDrag) {
  test::TestUi ui;
  TMonthScreen* w = Open(0);
  ASSERT_FALSE(State.FatalStop);
  const TPoint p = CellPoint(LineOf(meeting_));
  SimulateMouseDown(w->MonthScreenImage, mbLeft, {}, p.X, p.Y);
  EXPECT_EQ(State.SelectedDay, today_);
  EXPECT_EQ(MoveContext.DragRecNum, meeting_);
  EXPECT_EQ(MoveContext.DragSourceDay, today_);
  ASSERT_TRUE(w->EventDetailBox->Visible());
  ASSERT_GE(w->eventDetail->Lines()->Count(), 1);
  bool meetingShown = false;
  for (int i = 0; i < w->eventDetail->Lines()->Count(); ++i)
    meetingShown = meetingShown || w->eventDetail->Lines()->Strings(i) == "Staff meeting";
  EXPECT_TRUE(meetingShown);
  EXPECT_TRUE(w->SaveFormImage(test::TestImagePath("month-detail-box.png").string()));
  // After the release a move without the button clears the armed drag.
  SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, p.X, p.Y);
  SimulateMouseMove(w->MonthScreenImage, {}, p.X, p.Y);
  EXPECT_EQ(MoveContext.DragRecNum, 0);
  // Moving far from the pick hides the box.
  SimulateMouseMove(w->MonthScreenImage, {}, p.X + Px(120), p.Y);
  EXPECT_FALSE(w->EventDetailBox->Visible());

  // A user who may not write arms no drag.
  Switches.ReadOnlyUser = true;
  SimulateMouseDown(w->MonthScreenImage, mbLeft, {}, p.X, p.Y);
  EXPECT_EQ(MoveContext.DragRecNum, 0);
  SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, p.X, p.Y);
  // Shift-click pastes the event clipboard onto the day, only for a user who
  // may write.
  SimulateMouseDown(w->MonthScreenImage, mbLeft, {ssShift}, p.X, p.Y);
  SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, p.X, p.Y);
  Switches.ReadOnlyUser = false;
  EXPECT_EQ(actions_, "");
  SimulateMouseDown(w->MonthScreenImage, mbLeft, {ssShift}, p.X, p.Y);
  SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, p.X, p.Y);
  EXPECT_EQ(actions_, "P");
}

TEST_F(MonthPickTest, ADoubleClickOpensTheLinesEventOrMakesOneOnAnEmptyLine) {
  TMonthScreen* w = Open(0);
  ASSERT_FALSE(State.FatalStop);
  {
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    const TPoint p = CellPoint(LineOf(meeting_));
    SimulateDblClick(w->MonthScreenImage, p.X, p.Y);
    SimulateMouseMove(w->MonthScreenImage, {}, p.X, p.Y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.letter, SeriesLetter());
    EXPECT_EQ(call.rec, meeting_);
  }
  {
    // An empty line makes a new event on the day, once.
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    int empty = 2;
    while (empty < 9 && ReadCellMap(MonthMap, today_, empty - 2) != 0) ++empty;
    const TPoint p = CellPoint(empty);
    SimulateDblClick(w->MonthScreenImage, p.X, p.Y);
    SimulateMouseMove(w->MonthScreenImage, {}, p.X, p.Y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.letter, MakeLetter());
    EXPECT_EQ(State.SelectedDay, today_);
  }
  {
    // The eighth line of a cell (cell line 9) opens its event, as a press
    // there drags it.
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    MonthMap.Write((DayOf(today_) - 1) * kMonthCellLines + 7, MonthEventRecord(1400, call_, "Call", 'A', 0));
    Pointer.CellLine = 9;
    w->DayCellHit = true;
    MonthScreenDblClick(*w, w->MonthScreenImage);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.rec, call_);
    EXPECT_EQ(call.letter, SeriesLetter());
  }
  {
    // A user who may not write gets nothing from a double click.
    test::TestUi ui;
    Switches.ReadOnlyUser = true;
    const TPoint p = CellPoint(LineOf(meeting_));
    SimulateDblClick(w->MonthScreenImage, p.X, p.Y);
    Switches.ReadOnlyUser = false;
  }
}

TEST_F(MonthPickTest, ARangeDraggedAlongTheHourBandOpensTheEditorForItsTimes) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  const int y = Py(82);
  const int x9 = BandX(900), x11 = BandX(1100);
  {
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    SimulateMouseDown(w->MonthScreenImage, mbLeft, {}, x9, y);
    EXPECT_EQ(Pointer.PresetBeginTime, 900);
    SimulateMouseMove(w->MonthScreenImage, {ssLeft}, x11, y);
    EXPECT_TRUE(w->BeginEndTime->Visible());
    SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, x11, y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.letter, MakeLetter());
    EXPECT_EQ(call.begin, 900);
    EXPECT_EQ(call.end, 1100);
    EXPECT_FALSE(w->BeginEndTime->Visible());
    EXPECT_EQ(Pointer.PresetBeginTime, 0);
  }
  {
    // A release at the press point opens nothing and shows the event at
    // that time.
    test::TestUi ui;
    const int x945 = BandX(945);
    SimulateMouseDown(w->MonthScreenImage, mbLeft, {}, x945, y);
    SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, x945, y);
    EXPECT_TRUE(w->EventDetailBox->Visible());
    EXPECT_EQ(Command.HoverRecNum, meeting_);
  }
  {
    // A double click on the band opens the event at that time.
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    const int x945 = BandX(945);
    SimulateDblClick(w->MonthScreenImage, x945, y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.letter, EditLetter());
    EXPECT_EQ(call.rec, meeting_);
  }
}


TEST_F(MonthPickTest, TheSideCalendarsShowOverTheirAreaAndAClickSelectsTheDayUnderThePointer) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.ShowSideCalendars = 0;
  w->lastMoClndr->Hide();
  w->nextMoClndr->Hide();
  const TSmallCalZone z = SmallCalendarZone(1);
  SimulateMouseMove(w->MonthScreenImage, {}, Px(z.Left + 100), Py(z.Top + 10));
  ASSERT_TRUE(w->nextMoClndr->Visible());
  EXPECT_TRUE(w->lastMoClndr->Visible());
  // The tenth of the next month, under the pointer in its calendar.
  const TSmallCalendar cal = LayoutSmallCalendar(TSmallCal::kNext, today_, w->DailyListBox->Top());
  const double K = Layout.SmallCalendarScale * z.VScale;
  int column = -1, row = -1;
  for (int c = 0; c < 7; ++c)
    for (int r = 0; r < 6; ++r)
      if (cal.DayAt(c, r) == 10) column = c, row = r;
  ASSERT_GE(column, 0);
  const int x = int(8.3 * ScaleX + 10 * ScaleX * column + 5 * ScaleX);
  const int y = int(5 * K + 6 * K * row + 3 * K);
  SimulateMouseMove(w->nextMoClndr, {}, x, y);
  EXPECT_EQ(w->HoverCalDay, DayNumberOfDate(2024, 4, 10));
  SimulateClick(w->nextMoClndr, x, y);
  EXPECT_EQ(State.SelectedDay, DayNumberOfDate(2024, 4, 10));
  // Over the memo the side calendars go again.
  SimulateMouseMove(w->Memo, {}, 5, 5);
  EXPECT_FALSE(w->nextMoClndr->Visible());
}


TEST_F(MonthPickTest, TheSelectedDaysHourGridAndTitlePicturesPickTheirEvents) {
  TMonthScreen* w = Open(1);
  ASSERT_FALSE(State.FatalStop);
  // The meeting gets a picture: the title shows it large.
  {
    TEventRecord m = Stored(meeting_);
    m.Glyph = "CLOCK";
    ASSERT_TRUE(WriteCalRecordFrom(Paths.SchedPath.view(), meeting_, m, "TEST").ok());
  }
  ResetCellMap();
  w->PaintMonth();
  platform::PumpEvents();
  // A point of today's hour grid at 9:45.
  const int cell = GridCellOfDay(today_);
  const int col = cell / 6, row = cell % 6;
  TPoint at{0, 0};
  for (int y = Py(row * w->CellHeight + 89 + 16); y < Py(row * w->CellHeight + 89 + 50) && at.X == 0; ++y)
    for (int x = Px(col * 40 + 12); x < Px(col * 40 + 40) && at.X == 0; ++x) {
      int ox = 0, oy = 0;
      if (HourGridTime(x, y, col, row, w->CellHeight, 1, 15, ScaleX, Layout.ScaleY, ox, oy) == 945 &&
          oy >= 16 * Layout.ScaleY)
        at = {x, y};
    }
  ASSERT_NE(at.X, 0);
  {
    test::TestUi ui;
    SimulateMouseDown(w->MonthScreenImage, mbLeft, {}, at.X, at.Y);
    SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, at.X, at.Y);
    EXPECT_EQ(Command.HoverRecNum, meeting_);
    EXPECT_TRUE(w->EventDetailBox->Visible());
  }
  {
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    SimulateDblClick(w->MonthScreenImage, at.X, at.Y);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.rec, meeting_);
    EXPECT_EQ(call.letter, EditLetter());
  }
  // The first title picture: the press shows its event and arms its drag.
  ASSERT_FALSE(DayPictures(today_).empty());
  int b = 0, d = 0, j = 0;
  TitlePicturePlace(0, w->WideHeader, Layout.DeskWidth, ScaleX, b, d, j);
  const int tx = b + 5, ty = Py(40);
  {
    test::TestUi ui;
    SimulateMouseDown(w->MonthScreenImage, mbLeft, {}, tx, ty);
    EXPECT_EQ(MoveContext.DragRecNum, meeting_);
    EXPECT_EQ(Pointer.DragStartIndex, 999);
    EXPECT_TRUE(w->EventDetailBox->Visible());
    SimulateMouseUp(w->MonthScreenImage, mbLeft, {}, tx, ty);
  }
  {
    test::TestUi ui;
    EditorCall call;
    ExpectEditor(ui, call);
    SimulateDblClick(w->MonthScreenImage, tx, ty);
    EXPECT_EQ(call.shown, 1);
    EXPECT_EQ(call.rec, meeting_);
    EXPECT_EQ(call.letter, SeriesLetter());
  }
}

}  // namespace
}  // namespace calvenor
