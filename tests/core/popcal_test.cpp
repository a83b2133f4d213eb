/*
 * Drives the pop-up calendar from a small host form and checks hit testing, key steps, painting,
 * stepping, clicking, dragging and refused dates. A test opens the calendar on a date text; the
 * calendar fills the shared day table and paints it, and a date picked later goes back through the
 * host's OnDateToField callback. Results are read from the field, the list of offered texts, the
 * shared calendar globals and single pixels of the picture. Those globals outlive a test, so the
 * fixture sets startup state, configuration and pick position before it creates the host.
 */
#include "core/popcal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "platform/stdcontrols.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using platform::TPoint;

constexpr platform::TColor kFrameColor = platform::clRed;

// A dialog with one date field and the pop-up calendar beside it. The field
// refuses the dates `refuse` names.
class TCalendarHost : public platform::TForm {
 public:
  explicit TCalendarHost(platform::TComponent* AOwner) : TForm(AOwner) {
    SetBounds(0, 0, 440, 260);
    DateField = new platform::TEdit(this);
    DateField->SetBounds(8, 8, 120, 21);
    Cal = new TPopCalendar(this);
    // The month and picture tests rely on this corner of 140, 8, and the drag test on the width of
    // 201.
    Cal->OnPlaceBox = [this] { Cal->SmClndrBox->SetBounds(140, 8, 201, 185); };
    // The text is recorded before the refusal is looked at, so refused dates appear in offered
    // too. Returning false leaves the field as it was.
    Cal->OnDateToField = [this](const std::string& text) {
      offered.push_back(text);
      if (refuse && refuse(text)) return false;
      DateField->SetText(text);
      return true;
    };
  }
  platform::TEdit* DateField;
  TPopCalendar* Cal;
  // An empty function refuses nothing.
  std::function<bool(const std::string&)> refuse;
  std::vector<std::string> offered;
};

// The day table runs down the columns, six rows to a column: column 5, row 1 is entry 5 * 6 + 1 =
// 31. A 0 marks a cell without a day.
int DayIn(int col, int row) { return Tables.CalendarPickDays[size_t(col * 6 + row)]; }

class PopCalendarTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    // The month names are the twelve texts from number 184 on, and the abbreviations are their
    // first three characters. Expected texts such as 14 Mar 25 depend on them, so the texts have
    // to be loaded first.
    for (int m = 0; m < 12; ++m) {
      Tables.MonthNames[size_t(m)] = GetText(184 + m);
      Tables.MonthAbbrevs[size_t(m)] = GetText(184 + m).substr(0, 3);
    }
    for (int d = 0; d < 7; ++d) Tables.DayNames[size_t(d)] = GetText(177 + d);
    State = TStartupState{};
    // A fixed today keeps the jump to today the same on whatever day the tests run.
    State.Today = DayNumberOfDate(2025, 3, 14);
    PersonalConfig = TPersonalConfig{};
    // Red differs from the aqua behind the days, so one pixel tells a framed cell from a plain
    // one.
    PersonalConfig.DailyDetailColor = kFrameColor;
    PersonalConfig.BackColor = platform::clWhite;
    CalendarPickColumn = 0;
    CalendarPickRow = 0;
    host_ = platform::CreateForm<TCalendarHost>(nullptr);
    host_->Show();
  }
  void TearDown() override {
    host_->Free();
    State = TStartupState{};
    PersonalConfig = TPersonalConfig{};
  }
  TPopCalendar& Cal() { return *host_->Cal; }
  std::string Field() const { return host_->DateField->Text(); }
  // Opens the calendar on `text` as the dialogs do when a date field gets
  // the focus.
  void Open(const std::string& text) {
    host_->DateField->SetText(text);
    Cal().ShowCalendarForField(text);
  }
  platform::TColor PixelOfFrame(int col, int row) {
    // For column 3, row 2 this is the point 27 * 3 + 10 = 91, 21 * 2 + 37 = 79, two pixels above
    // where the day's text is drawn.
    return Cal().SmClndr->Canvas()->Pixels(27 * col + 10, 21 * row + 37);  // on the frame's top edge
  }

  TCalendarHost* host_ = nullptr;
};

// Cells are 27 wide and 21 high, the first starting at 3, 35. So x 29 is still column 0 and x 30
// column 1, y 55 is row 0 and y 56 row 1. The last cell starts at 3 + 6 * 27 = 165 and 35 + 5 * 21
// = 140, and y 161 is already below it. The point 2, 39 shows that a pixel left of the first
// column still counts as column 0.
TEST(PopCalendar, CellsUnderPoints) {
  struct Case {
    int x, y;
    bool inCell;
    int col, row;
  } cases[] = {
      {3, 35, true, 0, 0},     {29, 55, true, 0, 0},  {30, 56, true, 1, 1},   {2, 39, true, 0, 0},
      {165, 140, true, 6, 5},  {191, 150, true, 6, 5}, {100, 161, false, 0, 0}, {-30, 40, false, 0, 0},
      {196, 40, false, 0, 0},  {100, 14, false, 0, 0},
  };
  for (const Case& c : cases) {
    int col = -1, row = -1;
    EXPECT_EQ(CalendarCellAt(c.x, c.y, col, row), c.inCell) << c.x << "," << c.y;
    if (c.inCell) {
      EXPECT_EQ(col, c.col) << c.x << "," << c.y;
      EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
  }
}

// A key gives a signed step, positive towards later dates for the arrow keys. Keys without a use
// here, such as End or a letter, give 0.
TEST(PopCalendar, KeysThatStepTheCalendar) {
  const struct {
    uint16_t key;
    int step;
  } cases[] = {{platform::VK_RIGHT, 1},  {platform::VK_LEFT, -1},  {platform::VK_DOWN, 7},
               {platform::VK_UP, -7},    {platform::VK_NEXT, 30},  {platform::VK_PRIOR, -30},
               {platform::VK_HOME, 9},   {platform::VK_END, 0},    {'A', 0}};
  for (const auto& c : cases) EXPECT_EQ(CalendarStepForKey(c.key), c.step) << c.key;
}

// March 2025 begins on a Saturday: with weeks from Sunday its 31 days need
// all six rows, and still never the last cell under the next-month arrow.
TEST_F(PopCalendarTest, MonthFillsItsCellsFromTheFirstDaysWeekday) {
  // The two week starts shift the same month by one column. With Sunday first the 1st lies in
  // column 6, so the 31st is cell 6 + 30 = 36, column 1 of row 5; with Monday first it is cell 35,
  // column 0 of row 5.
  for (const bool monday : {false, true}) {
    SCOPED_TRACE(monday ? "weeks from Monday" : "weeks from Sunday");
    PersonalConfig.WeekStartsMonday = monday;
    platform::TCanvas* canvas = Cal().SmClndr->Canvas();
    // Both passes draw on the same canvas. Without clearing, the second would also find the first
    // one's weekday labels, and the count of 7 would fail.
    canvas->ClearRecords();
    canvas->SetRecording(true);
    Open("14 Mar 25");
    canvas->SetRecording(false);
    EXPECT_TRUE(Cal().SmClndrBox->Visible());
    EXPECT_EQ(Cal().SmClndrBox->Left(), 140);
    EXPECT_EQ(CalendarPickDay, 14);
    EXPECT_EQ(CalendarPickMonth, 3);
    EXPECT_EQ(CalendarPickYear, 25);

    const int first = monday ? 5 : 6;
    EXPECT_EQ(DayIn(first, 0), 1);
    EXPECT_EQ(DayIn(first - 1, 0), 0);
    const int last = first + 30;  // the cell of the 31st, counted along the rows
    EXPECT_EQ(DayIn(last % 7, last / 7), 31);
    EXPECT_EQ(DayIn(6, 5), 0);
    // With the 1st and the 31st in their places, exactly 31 filled entries leave no room for a
    // stray day.
    int days = 0;
    for (uint8_t d : Tables.CalendarPickDays) days += d != 0;
    EXPECT_EQ(days, 31);

    std::vector<std::string> labels;
    bool title = false, lastCellTouched = false, thirtyFirst = false;
    for (const platform::TDrawRecord& r : canvas->Records()) {
      if (r.Op != platform::TDrawOp::TextOut) continue;
      if (r.Bounds.Top == 21) labels.push_back(r.Text);
      // The trailing blanks belong to the drawn title, so the comparison needs them.
      if (r.Bounds.Left == 70 && r.Bounds.Top == 4 && r.Text == "Mar 25   ") title = true;
      if (r.Bounds.Left == 27 * 6 + 10 && r.Bounds.Top == 21 * 5 + 39) lastCellTouched = true;
      if (r.Text == "31") {
        thirtyFirst = r.Bounds.Left == 27 * (last % 7) + 10 && r.Bounds.Top == 21 * (last / 7) + 39;
        EXPECT_EQ(r.BrushColor, platform::clAqua);
      }
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(thirtyFirst);
    EXPECT_FALSE(lastCellTouched);
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(labels[0], monday ? "Mon" : "Sun");
    EXPECT_EQ(labels[1], monday ? "Tue" : "Mon");
    EXPECT_EQ(labels[6], monday ? "Sun" : "Sat");

    // The 14th is framed in the user's colour, 2 pixels wide.
    const int at = first + 13;
    // With Sunday first the 14th is cell 6 + 13 = 19, column 5 of row 2; with Monday first it is
    // cell 18, column 4 of row 2.
    EXPECT_EQ(CalendarPickColumn, at % 7);
    EXPECT_EQ(CalendarPickRow, at / 7);
    EXPECT_EQ(PixelOfFrame(at % 7, at / 7), kFrameColor);
    // The plain cell colour has to come back at the same point, which shows that the red pixel
    // belonged to the frame.
    Cal().ClearCalendarFrames();
    EXPECT_EQ(PixelOfFrame(at % 7, at / 7), platform::clAqua);
  }
}

// A month step keeps the day number where it can and otherwise cuts it to the month's last day: 31
// Jan 25 gives 28 Feb 25, 31 Jan 24 gives 29 Feb 24. Day and week steps carry over month and year
// ends. Year 99 is followed by 00, which has a 29 February, as 2000 does.
TEST_F(PopCalendarTest, StepsByDayWeekMonthAndToday) {
  struct Case {
    const char* from;
    int delta;
    const char* to;
  } cases[] = {
      {"31 Jan 25", kCalendarNextMonth, "28 Feb 25"},
      {"31 Jan 24", kCalendarNextMonth, "29 Feb 24"},
      {"31 Jan 00", kCalendarNextMonth, "29 Feb 00"},
      {"31 Jan 25", kCalendarPreviousMonth, "31 Dec 24"},
      {"31 Jan 00", kCalendarPreviousMonth, "31 Dec 99"},
      {"31 Dec 99", kCalendarNextMonth, "31 Jan 00"},
      {"15 Dec 24", kCalendarNextMonth, "15 Jan 25"},
      {"31 Jan 25", 1, "1 Feb 25"},
      {"1 Jan 00", -1, "31 Dec 99"},
      {"31 Dec 99", 1, "1 Jan 00"},
      {"10 Jan 25", 7, "17 Jan 25"},
      {"3 Jan 25", -7, "27 Dec 24"},
      {"31 Jan 25", kCalendarToday, "14 Mar 25"},
      {"14 Mar 24", kCalendarToday, "14 Mar 25"},  // the same month a year on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.delta));
    Open(c.from);
    Cal().StepCalendarDate(c.delta);
    EXPECT_EQ(Field(), c.to);
    EXPECT_EQ(Cal().PickedDateText(), c.to);
    const int32_t day = ParseDate(c.to, {}, false);
    EXPECT_EQ(Records.WorkstationInfo.PickDateText.str(), FormatDate(day, false, true));
    // The month shown is the new date's, with the new day framed.
    EXPECT_EQ(CalendarPickMonth, MonthOf(day));
    EXPECT_EQ(DayIn(CalendarPickColumn, CalendarPickRow), DayOf(day));
    EXPECT_EQ(PixelOfFrame(CalendarPickColumn, CalendarPickRow), kFrameColor);
    // Going back by the day of the month and adding one gives the 1st: from the 28th, 28 back and
    // 1 on. Its weekday is the column where row 0 must hold a 1.
    const int first = WeekdayIndex(day - DayOf(day) + 1);
    EXPECT_EQ(DayIn(first, 0), 1);
  }
}

TEST_F(PopCalendarTest, ClicksPickDaysStepMonthsAndDragTheBox) {
  Open("31 Jan 25");  // January 2025 begins on a Wednesday
  platform::TImage* picture = Cal().SmClndr;
  // January's 1st is in column 3, so the 15th, 14 cells later, is cell 17: column 3 of row 2. The
  // point works out as 96, 87.
  const TPoint fifteenth = {27 * 3 + 15, 21 * 2 + 45};  // inside the cell of the 15th
  platform::SimulateMouseDown(picture, platform::mbLeft, {}, fifteenth.X, fifteenth.Y);
  EXPECT_EQ(CalendarPickDay, 15);
  EXPECT_EQ(Field(), "15 Jan 25");
  EXPECT_EQ(PixelOfFrame(3, 2), kFrameColor);
  EXPECT_EQ(PixelOfFrame(5, 4), platform::clAqua);  // the 31st's frame is gone

  // An empty cell and the right button change nothing.
  platform::SimulateMouseDown(picture, platform::mbLeft, {}, 10, 45);
  // This is the cell of the 16th, which a left click would pick.
  platform::SimulateMouseDown(picture, platform::mbRight, {}, 27 * 4 + 10, 21 * 2 + 45);
  EXPECT_EQ(CalendarPickDay, 15);
  EXPECT_EQ(Field(), "15 Jan 25");

  // The arrows.
  platform::SimulateMouseDown(picture, platform::mbLeft, {}, 180, 10);
  EXPECT_EQ(Field(), "15 Dec 24");
  // The next-month arrow takes the place of the last cell, column 6 of row 5. Two clicks lead from
  // 15 Dec 24 over January to 15 Feb 25.
  platform::SimulateMouseDown(picture, platform::mbLeft, {}, 180, 150);
  platform::SimulateMouseDown(picture, platform::mbLeft, {}, 180, 150);
  EXPECT_EQ(Field(), "15 Feb 25");

  // The margin starts a drag: the box follows the pointer until released.
  const int left = Cal().SmClndrBox->Left(), top = Cal().SmClndrBox->Top();
  platform::SimulateMouseDown(picture, platform::mbLeft, {}, 1, 100);
  // The box moves by the pointer's distance from this grab point: from 1, 100 to 11, 105 is 10
  // right and 5 down. A CalendarGrabX of -1 means that no drag is on, so the move after the
  // release leaves the box alone.
  EXPECT_EQ(CalendarGrabX, 1);
  EXPECT_EQ(CalendarGrabY, 100);
  platform::SimulateMouseMove(picture, {platform::ssLeft}, 11, 105);
  EXPECT_EQ(Cal().SmClndrBox->Left(), left + 10);
  EXPECT_EQ(Cal().SmClndrBox->Top(), top + 5);
  EXPECT_EQ(Cal().SmClndrBox->Width(), 201);
  platform::SimulateMouseUp(picture, platform::mbLeft, {}, 11, 105);
  EXPECT_EQ(CalendarGrabX, -1);
  platform::SimulateMouseMove(picture, {}, 50, 50);
  EXPECT_EQ(Cal().SmClndrBox->Left(), left + 10);
  // A grab on the box itself works the same.
  platform::SimulateMouseDown(Cal().SmClndrBox, platform::mbLeft, {}, 100, 5);
  platform::SimulateMouseMove(Cal().SmClndrBox, {platform::ssLeft}, 90, 5);
  platform::SimulateMouseUp(Cal().SmClndrBox, platform::mbLeft, {}, 90, 5);
  EXPECT_EQ(Cal().SmClndrBox->Left(), left);
  EXPECT_EQ(Field(), "15 Feb 25");
}

// The plan window's copy keeps its own date, ignores the arrows and the
// margin and cannot be dragged.
TEST_F(PopCalendarTest, PlanCopyKeepsItsOwnDate) {
  // The calendar gets its own date before it is opened. The shared pick then receives marker
  // values that the opening and the clicks have to leave alone.
  Cal().UseOwnDate();
  Cal().AllowDrag = false;
  Cal().MonthArrows = false;
  CalendarPickDay = 3;
  CalendarPickMonth = 7;
  CalendarPickYear = 19;
  Open("31 Jan 25");
  EXPECT_EQ(Cal().PickDay(), 31);
  platform::SimulateMouseDown(Cal().SmClndr, platform::mbLeft, {}, 180, 10);
  platform::SimulateMouseDown(Cal().SmClndr, platform::mbLeft, {}, 1, 100);
  EXPECT_EQ(CalendarGrabX, -1);
  EXPECT_EQ(Cal().PickMonth(), 1);
  platform::SimulateMouseDown(Cal().SmClndr, platform::mbLeft, {}, 27 * 3 + 15, 21 * 2 + 45);
  EXPECT_EQ(Field(), "15 Jan 25");
  // One text in all: the opening and the clicks on arrow and margin offered nothing, the click on
  // the 15th did.
  EXPECT_EQ(host_->offered.size(), 1u);
  EXPECT_EQ(CalendarPickDay, 3);  // the shared date is not the plan's
  EXPECT_EQ(CalendarPickMonth, 7);
  EXPECT_EQ(CalendarPickYear, 19);
}

// A refused step offers the new date once, then the old date once, and ends there even if the old
// one is refused as well. With every date refused, a day's step from 31 Jan 25 offers 1 Feb 25 and
// 31 Jan 25 and no third text.
TEST_F(PopCalendarTest, ARefusedDateGoesBackAndTheStepEnds) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> refuse;
    int delta;
    std::vector<std::string> offered;
  } cases[] = {
      {"February refused", [](const std::string& t) { return t.find("Feb") != std::string::npos; },
       kCalendarNextMonth, {"28 Feb 25", "31 Jan 25"}},
      {"every date refused", [](const std::string&) { return true; }, 1, {"1 Feb 25", "31 Jan 25"}},
      {"every date refused, a month back", [](const std::string&) { return true; }, kCalendarPreviousMonth,
       {"31 Dec 24", "31 Jan 25"}},
      {"today refused", [](const std::string& t) { return t == "14 Mar 25"; }, kCalendarToday,
       {"14 Mar 25", "31 Jan 25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open("31 Jan 25");
    // Cleared after opening so that the list holds what the step alone offers.
    host_->offered.clear();
    host_->refuse = c.refuse;
    Cal().StepCalendarDate(c.delta);
    // Lifted again so that the next case opens its date with no refusal in place.
    host_->refuse = nullptr;
    EXPECT_EQ(host_->offered, c.offered);
    // The calendar is back on the date it had, January painted.
    EXPECT_EQ(Cal().PickedDateText(), "31 Jan 25");
    // January 2025 has its 1st in column 3, February in column 6, so this tells which month is
    // painted.
    EXPECT_EQ(DayIn(3, 0), 1);
    EXPECT_EQ(DayIn(CalendarPickColumn, CalendarPickRow), 31);
    EXPECT_EQ(PixelOfFrame(CalendarPickColumn, CalendarPickRow), kFrameColor);
  }
}

TEST_F(PopCalendarTest, NoDateNoCalendar) {
  Open("31 Jan 25");
  {
    test::TestUi ui;
    ui.Message(0, GetText(31));  // the date message
    Open("32 Foo");
  }
  EXPECT_FALSE(Cal().SmClndrBox->Visible());
  // Reopened so that the empty field, too, has a visible box to take away.
  Open("1 Feb 25");
  Open("");  // an empty field: no message, no calendar
  EXPECT_FALSE(Cal().SmClndrBox->Visible());
}

// A step to a date the date texts cannot name leaves the date as it was.
TEST_F(PopCalendarTest, StepPastTheLastYearStaysPut) {
  // A month on would be January 73. The two-digit years break here and not after 99, since the
  // stepping test passes from 31 Dec 99 to 31 Jan 00.
  Open("15 Dec 72");
  {
    test::TestUi ui;
    ui.Message(0, GetText(31));
    Cal().StepCalendarDate(kCalendarNextMonth);
  }
  EXPECT_EQ(Cal().PickedDateText(), "15 Dec 72");
  EXPECT_EQ(Field(), "15 Dec 72");
}

TEST_F(PopCalendarTest, Picture) {
  Open("14 Mar 25");
  platform::PumpEvents();
  const std::filesystem::path png = test::TestImagePath("popup-calendar.png");
  ASSERT_TRUE(host_->SaveFormImage(png.string()));
  platform::TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(png.string()));
  // The days on aqua inside the yellow box.
  EXPECT_EQ(shot.Canvas()->Pixels(140 + 4 + 100, 8 + 16 + 57), platform::clAqua);
  // Both points are counted from the box corner 140, 8 that OnPlaceBox sets and have to move with
  // it. This one is 240, 14 on the form, the one before it 244, 81.
  EXPECT_EQ(shot.Canvas()->Pixels(140 + 100, 8 + 6), platform::clYellow);  // beside the caption
}

}  // namespace
}  // namespace calvenor
