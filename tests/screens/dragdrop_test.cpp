// Moving events with the mouse on the main window: the drop rules, and drags
// on the live window through simulated input, checked in the files.
#include "screens/dragdrop.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "admin/filemnt.h"
#include "cards/docdriver.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/scriptedui.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "screens/smallcal.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/screens/dragwindow.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using namespace platform;

// ---------------------------------------------------------------------------
// The rules of a drop

TEST(DropRules, TimesAndSmallCalendarDays) {
  // The band starts at design x 293; 14 units an hour.
  struct BandCase {
    double x;  // design units
    int partitionMode, partitionMinutes, expected;
  } const band[] = {
      {293 + 10 * 14 + 14 * 40 / 60.0, 1, 30, 1030},  // 10 h 40: snapped down to the half hour
      {293 + 10 * 14 + 14 * 40 / 60.0, 0, 30, 1030},  // no partition: quarter hours
      {293 + 10 * 14 + 14 * 50 / 60.0, 0, 0, 1045},
      {293 + 10 * 14 + 13.9, 1, 15, 1100},  // the last part of an hour: the next full hour
      {293 + 10 * 14 + 14 * 41 / 60.0, 1, 15, 1030},  // 10:41 at any scale (the hour's width is not rounded)
      {293 + 1, 1, 60, 0},                  // a partition over 15 minutes snaps to 15
      {290, 1, 15, -1},                     // left of the band
      {293 + 337, 1, 15, -1},               // right of it
  };
  for (const double sx : {1.0, 1.24375, 2.0}) {
    for (const BandCase& c : band) {
      SCOPED_TRACE(std::to_string(c.x) + " at " + std::to_string(sx));
      EXPECT_EQ(HourBandTimeAt(int(std::lround(c.x * sx)), sx, c.partitionMode, c.partitionMinutes), c.expected);
    }
  }

  // A month whose 1st is a Wednesday (column 2).
  std::array<uint8_t, 42> days{};
  int col = 2, row = 0;
  for (int d = 1; d <= 31; ++d) {
    days[size_t(col * 6 + row)] = uint8_t(d);
    if (++col > 6) col = 0, ++row;
  }
  EXPECT_EQ(SmallCalendarDropDay(int(8.3 + 2 * 10 + 5), int(5 + 3), 1.0, 1.0, days), 1);
  EXPECT_EQ(SmallCalendarDropDay(int((8.3 + 2 * 10 + 5) * 2), int((5 + 3) * 1.5), 2.0, 1.5, days), 1);
  EXPECT_EQ(SmallCalendarDropDay(int(8.3 + 0 * 10 + 5), int(5 + 6 + 3), 1.0, 1.0, days), 6);
  EXPECT_EQ(SmallCalendarDropDay(int(8.3 + 0 * 10 + 5), int(5 + 3), 1.0, 1.0, days), 0);  // before the 1st
  EXPECT_EQ(SmallCalendarDropDay(5, 20, 1.0, 1.0, days), 0);                              // left of the days
  EXPECT_EQ(SmallCalendarDropDay(30, 41, 1.0, 1.0, days), 0);                             // below them
}

// ---------------------------------------------------------------------------
// Drags on the live window

class DragDropWindowTest : public test::DragWindowTest {};

TEST_F(DragDropWindowTest, AnEventDraggedToAnotherDayKeepsItsLengthAndLeads) {
  TMonthScreen* w = Open();
  const int32_t oneDay = Add(today_, today_, 900, 1015, "Dentist", [&](TEventRecord& r) {
    r.RemindDate = int16_t(today_ - 2);
    r.AlarmTime = 845;
  });
  const int32_t trip = Add(today_, today_ + 2, 0, 0, "Trade fair", [](TEventRecord& r) { r.EventType = 'O'; });
  Show(today_);
  const int32_t target = today_ + 5;  // 20 March 2024, the same month

  DragLineToCell(oneDay, target);
  TEventRecord r = Record(oneDay);
  EXPECT_EQ(r.BeginDate, target);
  EXPECT_EQ(r.EndDate, target);
  EXPECT_EQ(r.BeginTime, 900);
  EXPECT_EQ(r.EndTime, 1015);
  EXPECT_EQ(r.RemindDate, target - 2);
  EXPECT_EQ(r.AlarmTime, 845);
  // Only the two cells were painted again; the day list no longer shows it.
  EXPECT_EQ(w->LastRepaintedDays, (std::vector<int32_t>{today_, target}));
  EXPECT_FALSE(ListShows("Dentist"));
  EXPECT_TRUE(ListShows("Trade fair"));
  EXPECT_EQ(MoveContext.DragRecNum, 0);

  DragLineToCell(trip, target);
  r = Record(trip);
  EXPECT_EQ(r.BeginDate, target);
  EXPECT_EQ(r.EndDate, target + 2);  // three days still
  EXPECT_TRUE(w->LastRepaintedDays.empty());  // the whole month was painted
  EXPECT_EQ(test::CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});

  // A cell of the neighbouring month shown in the grid changes nothing.
  const int32_t other = Add(today_ + 5, today_ + 5, 0, 0, "Letters");
  Show(today_ + 5);
  const std::string before = test::ReadFile(Paths.SchedPath.str());
  DragLineToPoint(other, w->MonthScreenImage, CellPoint(0, 0).X, CellPoint(0, 0).Y);  // 25 February
  EXPECT_EQ(test::ReadFile(Paths.SchedPath.str()), before);
}

TEST_F(DragDropWindowTest, AnEventDraggedToATimeOrTheHourBandKeepsItsDuration) {
  TMonthScreen* w = Open();
  const int32_t n = Add(today_, today_, 900, 1015, "Budget talk");
  Show(today_);
  // The 13:00 slot line of the partitioned day list (12-hour times).
  DragLineToLine(n, " 100P");
  TEventRecord r = Record(n);
  EXPECT_EQ(r.BeginTime, 1300);
  EXPECT_EQ(r.EndTime, 1415);
  EXPECT_EQ(r.BeginDate, today_);
  // Dropped on its own line: nothing changes.
  const std::string before = test::ReadFile(Paths.SchedPath.str());
  DragLineToLine(n, "Budget talk");
  EXPECT_EQ(test::ReadFile(Paths.SchedPath.str()), before);

  // The hour band: 10 hours and 40 minutes in, with half-hour slots.
  PersonalConfig.PartitionMinutes = 30;
  Show(today_);
  const int x = int(std::lround((293 + 10 * 14 + 14 * 40 / 60.0) * ScaleX));
  const int y = int(std::lround(82 * Layout.ScaleY));
  DragLineToPoint(n, w->MonthScreenImage, x, y);
  r = Record(n);
  EXPECT_EQ(r.BeginTime, 1030);
  EXPECT_EQ(r.EndTime, 1145);
  EXPECT_EQ(test::CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});
}

TEST_F(DragDropWindowTest, AnEventDraggedToASmallCalendarGoesToThatMonth) {
  TMonthScreen* w = Open();
  PersonalConfig.ShowSideCalendars = 1;
  const int32_t n = Add(today_, today_, 1000, 1100, "Audit");
  Show(today_);
  ASSERT_TRUE(w->nextMoClndr->Visible());
  // The 10th of April: Wednesday (column 3), second row.
  const TSmallCalendar cal = LayoutSmallCalendar(TSmallCal::kNext, today_, w->DailyListBox->Top());
  const double k = Layout.SmallCalendarScale * SmallCalendarZone(PersonalConfig.ScreenState).VScale;
  int cell = -1;
  for (int i = 0; i < 42; ++i)
    if (cal.Days[size_t(i)] == 10) cell = i;
  ASSERT_GE(cell, 0);
  const int x = int(std::lround((8.3 + (cell / 6) * 10 + 5) * ScaleX));
  const int y = int(std::lround((5 + (cell % 6) * 6 + 3) * k));
  DragLineToPoint(n, w->nextMoClndr, x, y);
  const TEventRecord r = Record(n);
  EXPECT_EQ(r.BeginDate, DayNumberOfDate(2024, 4, 10));
  EXPECT_EQ(r.BeginTime, 1000);
  EXPECT_EQ(r.EndTime, 1100);
  EXPECT_FALSE(ListShows("Audit"));
}

TEST_F(DragDropWindowTest, TheDeleteButtonTagsTheDroppedOrSelectedEvent) {
  TMonthScreen* w = Open();
  const int32_t a = Add(today_, today_, 900, 1000, "Old memo");
  const int32_t b = Add(today_, today_, 1100, 1200, "Old letter");
  Show(today_);
  DragLineToPoint(a, w->delBtn, 5, 5);
  EXPECT_EQ(Record(a).Deleted, 1);
  EXPECT_FALSE(ListShows("Old memo"));
  // The button's click tags the one selected line.
  SelectLine("Old letter");
  w->delBtn->Click();
  EXPECT_EQ(Record(b).Deleted, 1);
  EXPECT_FALSE(ListShows("Old letter"));
}

TEST_F(DragDropWindowTest, ADropOntoBusyPeopleGoesThroughTheEditor) {
  Open();
  const int32_t n = Add(today_, today_, 900, 1000, "Sales call", [](TEventRecord& r) { r.Employees[0] = "AB"; });
  Add(today_ + 1, today_ + 1, 900, 1000, "Training", [](TEventRecord& r) { r.Employees[0] = "AB"; });
  Show(today_);
  {
    // Cancelled: the event stays.
    test::TestUi ui;
    ui.Form("TSchedEdit", [](TForm& f) { static_cast<TSchedEdit&>(f).CancelBtn->Click(); });
    DragLineToCell(n, today_ + 1);
  }
  EXPECT_EQ(Record(n).BeginDate, today_);
  EXPECT_EQ(EditorOpener.DropStartDay, -1);
  {
    // Saved: the editor moves it to the new day, the conflict accepted.
    test::TestUi ui;
    std::string shownDate;
    ui.Form("TSchedEdit", [&](TForm& f) {
      // The editor's timer puts the new place into its boxes and tries the
      // save; the user accepts the conflict.
      auto& e = static_cast<TSchedEdit&>(f);
      e.Timer1Timer(e.Timer1);
      shownDate = e.BeginDate->GetText();
      EXPECT_TRUE(e.ConflictBox->Visible());
      e.ConflictAccept->Click();
    });
    DragLineToCell(n, today_ + 1);
    EXPECT_EQ(ParseDate(shownDate, "", false), today_ + 1);
  }
  const TEventRecord r = Record(n);
  EXPECT_EQ(r.BeginDate, today_ + 1);
  EXPECT_EQ(r.BeginTime, 900);
  EXPECT_EQ(test::CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});
}

// The card list opens the editor and reads only whether it saved: a job
// list asked for there is that editor's answer, which no later opener takes
// up as its own.
TEST_F(DragDropWindowTest, AJobListAskedForInAnotherOpenersEditorIsNotShownAfterADrop) {
  Open();
  const int32_t n = Add(today_, today_, 900, 1000, "Sales call", [](TEventRecord& r) { r.Employees[0] = "AB"; });
  Add(today_ + 1, today_ + 1, 900, 1000, "Training", [](TEventRecord& r) { r.Employees[0] = "AB"; });
  Show(today_);
  int lists = 0;
  FormEntries.CardListWindow = [&] { ++lists; };
  {
    // The card list's editor: the item saved with the job printed.
    test::TestUi ui;
    ui.Form("TSchedEdit", [](TForm& f) { static_cast<TSchedEdit&>(f).MakePrintJobClick(nullptr); });
    TEditorRequest request;
    request.CommandKey = EditLetter();
    request.RecNum = n;
    EXPECT_EQ(RunEventEditor(request).ProjectListRequest, 2);
  }
  EXPECT_FALSE(DocumentTemplatePath().ends_with("JOBORDER.DAS")) << "the card list's documents are no job orders";
  {
    // The drop's editor, cancelled: no job list.
    test::TestUi ui;
    ui.Form("TSchedEdit", [](TForm& f) { static_cast<TSchedEdit&>(f).CancelBtn->Click(); });
    DragLineToCell(n, today_ + 1);
  }
  FormEntries.CardListWindow = nullptr;
  EXPECT_EQ(lists, 0);
  EXPECT_EQ(EditorOpener.ProjectListRequest, 0);
}

TEST_F(DragDropWindowTest, APhoneCardDroppedOnATimeMakesAnEvent) {
  TMonthScreen* w = Open();
  test::WriteCardSet(prog_.path(), "PHONBOOK", {test::NewCard("", "Miller", "Anna")}, kPhoneBookCards);
  Show(today_);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(Paths.SchedPath.str(), count).ok());
  DragCard(1, w->DailyListBox, LinePoint(" 200P"));
  int32_t after = 0;
  ASSERT_TRUE(CalRecordCount(Paths.SchedPath.str(), after).ok());
  ASSERT_EQ(after, count + 1);
  const TEventRecord r = Record(after - 1);
  EXPECT_EQ(r.BeginDate, today_);
  EXPECT_EQ(r.BeginTime, 1400);
  EXPECT_EQ(r.Owner.str(), "AB");
  EXPECT_NE(r.Description[0].str().find("Miller"), std::string::npos);
  EXPECT_TRUE(ListShows("Miller"));
  // On a day of a small calendar: an event without a time on that day. On
  // a day cell it is not taken.
  PersonalConfig.ShowSideCalendars = 1;
  Show(today_);
  const TSmallCalendar cal = LayoutSmallCalendar(TSmallCal::kNext, today_, w->DailyListBox->Top());
  const double k = Layout.SmallCalendarScale * SmallCalendarZone(PersonalConfig.ScreenState).VScale;
  int cell = 0;
  for (int i = 0; i < 42; ++i)
    if (cal.Days[size_t(i)] == 10) cell = i;
  DragCard(1, w->nextMoClndr,
           {int(std::lround((8.3 + (cell / 6) * 10 + 5) * ScaleX)), int(std::lround((5 + (cell % 6) * 6 + 3) * k))});
  ASSERT_TRUE(CalRecordCount(Paths.SchedPath.str(), after).ok());
  ASSERT_EQ(after, count + 2);
  const TEventRecord onCalendar = Record(after - 1);
  EXPECT_EQ(onCalendar.BeginDate, DayNumberOfDate(2024, 4, 10));
  EXPECT_EQ(onCalendar.BeginTime, 0);
  DragCard(1, w->MonthScreenImage, DayPoint(today_ + 2));
  ASSERT_TRUE(CalRecordCount(Paths.SchedPath.str(), after).ok());
  EXPECT_EQ(after, count + 2);
  EXPECT_EQ(test::CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});
}

TEST_F(DragDropWindowTest, EditMoveEventsMovesTheSelectedEventsToTheDateTaken) {
  TMonthScreen* w = Open();
  const int32_t a = Add(today_, today_, 900, 1000, "Inventory");
  const int32_t b = Add(today_, today_ + 1, 0, 0, "Fair", [](TEventRecord& r) { r.EventType = 'O'; });
  const int32_t c = Add(today_, today_, 1300, 1400, "Lunch");
  Show(today_);
  SelectLine("Inventory");
  SelectLine("Fair", true);
  const int32_t target = DayNumberOfDate(2024, 4, 2);
  FormEntries.MaintenanceDialog = [target](char) { MoveTargetDate = target; };
  w->EditMoveEventsClick(nullptr);
  EXPECT_EQ(Record(a).BeginDate, target);
  EXPECT_EQ(Record(b).BeginDate, target);
  EXPECT_EQ(Record(b).EndDate, target + 1);
  EXPECT_EQ(Record(c).BeginDate, today_);
  EXPECT_TRUE(ListShows("Lunch"));
  EXPECT_FALSE(ListShows("Inventory"));
  // Cancelled, or the selected day itself: nothing moves.
  for (const int32_t t : {0, int32_t(today_)}) {
    FormEntries.MaintenanceDialog = [t](char) { MoveTargetDate = t; };
    SelectLine("Lunch");
    const std::string before = test::ReadFile(Paths.SchedPath.str());
    w->EditMoveEventsClick(nullptr);
    EXPECT_EQ(test::ReadFile(Paths.SchedPath.str()), before);
  }
  FormEntries.MaintenanceDialog = nullptr;
}

// In log mode the dropped item is read from the log of the month it was
// dragged from, not from whatever the shared event buffer holds.
TEST_F(DragDropWindowTest, ALogItemDropReadsTheItemFromItsOwnMonthsLog) {
  Open();
  State.LogMode = true;
  SetLogFileNames(today_);
  const std::string log = Paths.LogPath.str();
  TEventRecord item;
  item.BeginDate = item.EndDate = int16_t(today_);
  item.BeginTime = 1000;
  item.EndTime = 1130;
  item.EventType = 'T';
  item.Owner = "AB";
  item.Description[0] = "Site visit";
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(log, item, "TEST", n).ok());
  // The buffer holds some other event, as a hover or a paint leaves it.
  Records.EventRec = TEventRecord{};
  Records.EventRec.BeginDate = int16_t(today_ - 40);
  Records.EventRec.EndDate = int16_t(today_ - 30);
  Records.EventRec.Owner = "ZZ";
  Records.EventRec.Locked = 1;
  MoveContext.DragRecNum = n;
  MoveContext.DragSourceDay = today_;
  const TDropOutcome out = DropDraggedEvent({today_ + 3, 0, true, false}, {});
  EXPECT_EQ(out, TDropOutcome::kMoved);
  EXPECT_EQ(MoveContext.MoveOldStartDay, today_);
  EXPECT_EQ(MoveContext.MoveOldEndDay, today_);
  TEventRecord r;
  ASSERT_TRUE(ReadRecordAt(log, n, "TEST", r));
  EXPECT_EQ(r.BeginDate, today_ + 3);
  EXPECT_EQ(r.EndDate, today_ + 3);
  MoveContext = TMoveContext{};
  State.LogMode = false;
}


// While an event is dragged near the place of the small calendars they
// show, so that it can be dropped on a day of the month before or after;
// away from there they go again (unless the user keeps them shown). A
// double click on a small calendar makes a new event.
TEST_F(DragDropWindowTest, TheSmallCalendarsShowWhileADragIsNearThem) {
  TMonthScreen* w = Open();
  PersonalConfig.ShowSideCalendars = 0;
  const int32_t n = Add(today_, today_, 900, 1000, "Filing");
  Show(today_);
  ASSERT_FALSE(w->lastMoClndr->Visible());
  const TSmallCalZone zone = SmallCalendarZone(PersonalConfig.ScreenState);
  TListBox* list = w->DailyListBox;
  const TRect line = list->ItemRect(LineOfRecord(n));
  const TMouseEvent saved = list->OnMouseDown;
  list->OnMouseDown = [list, n](TObject*, TMouseButton, TShiftState, int, int) {
    MoveContext.DragRecNum = n;
    MoveContext.DragSourceDay = State.SelectedDay;
    list->BeginDrag(false, 5);
  };
  SimulateMouseDown(list, mbLeft, {}, line.Left + 20, line.Top + 3);
  list->OnMouseDown = saved;
  auto over = [&](double x, double y) {
    const TPoint p = list->ScreenToClient(w->MonthScreenImage->ClientToScreen(
        {int(std::lround(x * ScaleX)), int(std::lround(y * Layout.ScaleY))}));
    SimulateMouseMove(list, {ssLeft}, p.X, p.Y);
  };
  over(zone.Left + 60, zone.Top + 20);
  EXPECT_TRUE(w->lastMoClndr->Visible());
  EXPECT_TRUE(w->nextMoClndr->Visible());
  over(150, 150);
  EXPECT_FALSE(w->lastMoClndr->Visible());
  list->EndDrag(false);
  EXPECT_EQ(MoveContext.DragRecNum, 0);
  EXPECT_EQ(Record(n).BeginDate, today_);

  PersonalConfig.ShowSideCalendars = 1;
  Show(today_);
  test::TestUi ui;
  char key = 0;
  ui.Form("TSchedEdit", [&](TForm& f) {
    key = static_cast<TSchedEdit&>(f).CommandKey();
    static_cast<TSchedEdit&>(f).CancelBtn->Click();
  });
  EventPicked = 0;
  w->lastMoClndrDblClick(w->lastMoClndr);
  EXPECT_EQ(key, GetText(261)[0]);
}

// An event dropped on the icon strip above the day list: the icon under the
// point acts on the pressed line; the new-event icon does nothing.
TEST_F(DragDropWindowTest, ADropOnTheIconStripActsOnThePressedLine) {
  TMonthScreen* w = Open();
  const int32_t n = Add(today_, today_, 900, 1000, "Invoices");
  Show(today_);
  std::vector<std::string> calls;
  MainCommands.IconStripAction = [&](int x, int) {
    calls.push_back(std::to_string(WriterState.SelectedRecNum) + " at " + std::to_string(x));
  };
  SelectLine("Invoices");
  const int top = w->DailyListBox->Top(), right = w->DailyListBox->Left() + w->DailyListBox->Width();
  DragLineToPoint(n, w->MonthScreenImage, right - 61, top - 8);  // the strike-out icon
  DragLineToPoint(n, w->MonthScreenImage, right - 90, top - 8);  // the new-event icon
  MainCommands.IconStripAction = nullptr;
  EXPECT_EQ(calls, std::vector<std::string>{std::to_string(n) + " at " + std::to_string(right - 61)});
  EXPECT_EQ(Record(n).BeginDate, today_);
}

// A day of a recurring event dropped on another day: the series stays and
// loses that day; a one-time copy is made on the target day.
TEST_F(DragDropWindowTest, ARecurringEventsDayDroppedElsewhereBecomesACopy) {
  Open();
  const int32_t series = Add(today_ - 14, today_ + 300, 800, 830, "Stand-up", [](TEventRecord& r) {
    r.Recurring = 1;
    r.EveryDays = 7;
    r.DaysInEvent = 1;
  });
  ASSERT_TRUE(BuildRecurTable().ok());
  Show(today_);
  ASSERT_TRUE(ListShows("Stand-up"));
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(Paths.SchedPath.str(), count).ok());
  DragLineToCell(series, today_ + 2);
  const TEventRecord copy = Record(count);
  EXPECT_EQ(copy.Recurring, 0);
  EXPECT_EQ(copy.BeginDate, today_ + 2);
  EXPECT_EQ(copy.BeginTime, 800);
  const TEventRecord after = Record(series);
  EXPECT_EQ(after.Recurring, 1);
  EXPECT_EQ(after.BeginDate, today_ - 14);
  EXPECT_EQ(after.ExceptionDates[0], today_);
  EXPECT_FALSE(ListShows("Stand-up"));
  EXPECT_EQ(MoveContext.DragRecNum, 0);
  EXPECT_FALSE(DragDrop.RepaintPending);
  EXPECT_EQ(WriterState.SelectedRecNum, 0);
}

// In the full-month state an event is dragged from its line in a day cell
// to another cell: the screen map then names it on the target day's lines
// and no longer on the source day's.
TEST_F(DragDropWindowTest, InTheFullMonthAnEventMovesFromCellToCell) {
  TMonthScreen* w = Open();
  const int32_t n = Add(today_, today_, 1000, 1100, "Payroll");
  Show(today_);
  PersonalConfig.ScreenState = 0;
  w->PaintMonth();
  PumpEvents();
  auto mapShows = [](int32_t day, int32_t rec) {
    for (int line = 0; line < 8; ++line)
      if (ReadCellMap(MonthMap, day, line) == rec) return true;
    return false;
  };
  ASSERT_TRUE(mapShows(today_, n));
  Drag(w->MonthScreenImage, DayPoint(today_), n, false, w->MonthScreenImage, DayPoint(today_ + 7));
  EXPECT_EQ(Record(n).BeginDate, today_ + 7);
  EXPECT_TRUE(mapShows(today_ + 7, n));
  EXPECT_FALSE(mapShows(today_, n));
  EXPECT_EQ(test::CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});
}

// Two copies on one data directory: this window drags an event from day to
// day while another copy strikes the same record out and in again. Both
// write the record under the calendar lock after reading it there, so
// neither change is lost.
TEST_F(DragDropWindowTest, ADragAndAnotherStationsStrikeOutOfOneEventBothStay) {
  Open();
  const int32_t n = Add(today_, today_, 900, 1000, "Weekly report");
  test::ChildProcess other(test::HelperProgram("stations", "calvenor_strike_station"),
                           {prog_.str(), "AB", std::to_string(n), "300"}, 60000);
  ASSERT_EQ(other.ReadLine(), "struck 1");
  int32_t day = today_;
  for (int i = 0; i < 12; ++i) {
    const int32_t to = day == today_ ? today_ + 1 : today_;
    Show(day);
    DragLineToCell(n, to);
    ASSERT_EQ(Record(n).BeginDate, to) << "drag " << i;
    day = to;
  }
  int struck = 1;
  for (const std::string& line : other.Lines()) {
    ASSERT_NE(line.rfind("bad", 0), 0u) << line;
    if (line.rfind("struck", 0) == 0) ++struck;
  }
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(struck, 300);
  const TEventRecord r = Record(n);
  EXPECT_EQ(r.BeginDate, day);
  EXPECT_EQ(r.BeginTime, 900);
  EXPECT_EQ((r.ItemFlags & ifCompleted) != 0, struck % 2 == 1);
  EXPECT_EQ(test::CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});
}

}  // namespace
}  // namespace calvenor
