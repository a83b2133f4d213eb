#include "screens/timepicks.h"
#include "screens/weekscrn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "platform/scaling.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "platform/keys.h"
#include "reports/huntparams.h"
#include "screens/layout.h"
#include "screens/screenmap.h"
#include "tests/events/officetest.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using namespace platform;

using test::Day;

// What the week screen does after the editor, by where it opened it: with
// and without a change of data, for an event that recurs and one that does
// not.
TEST(WeekStepsAfterEdit, EachOpenerTakesItsSteps) {
  using O = TWeekEditOpener;
  struct Case {
    const char* what;
    O opener;
    bool changed, recurring;
    TWeekAfterEdit steps;
  };
  const Case cases[] = {
      {"a new event saved", O::kNewEventKey, true, false, {.Repaint = true, .HideDetail = true}},
      {"a new event given up", O::kNewEventKey, false, true, {.HideDetail = true}},
      {"an empty line's event saved", O::kEmptyLine, true, false, {.Repaint = true}},
      {"an empty line's event given up", O::kEmptyLine, false, true, {}},
      {"an event line left as it was",
       O::kEventLine,
       false,
       false,
       {.EventPicked = 1, .MarkSelectedDay = true, .HideDetail = true}},
      {"a recurring event's line left as it was",
       O::kEventLine,
       false,
       true,
       {.Repaint = true, .EventPicked = 1, .MarkSelectedDay = true, .HideDetail = true}},
      {"a time block saved",
       O::kTimeBlock,
       true,
       false,
       {.Repaint = true, .EventPicked = 0, .ClearPresetTimes = true, .MarkSelectedDay = true, .HideDetail = true}},
      {"a time block given up",
       O::kTimeBlock,
       false,
       true,
       {.EventPicked = 0, .ClearPresetTimes = true, .MarkSelectedDay = true, .HideDetail = true}},
      {"a recurring event's drop left as it was",
       O::kDropConflict,
       false,
       true,
       {.Repaint = true, .EventPicked = 1, .MarkSelectedDay = true, .HideDetail = true}},
      {"a drop saved",
       O::kDropConflict,
       true,
       false,
       {.Repaint = true, .EventPicked = 1, .MarkSelectedDay = true, .HideDetail = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TWeekAfterEdit a = WeekStepsAfterEdit(c.opener, c.changed, c.recurring);
    EXPECT_EQ(a.Repaint, c.steps.Repaint);
    EXPECT_EQ(a.EventPicked, c.steps.EventPicked);
    EXPECT_EQ(a.ClearPresetTimes, c.steps.ClearPresetTimes);
    EXPECT_EQ(a.MarkSelectedDay, c.steps.MarkSelectedDay);
    EXPECT_EQ(a.HideDetail, c.steps.HideDetail);
    EXPECT_TRUE(a == c.steps);
  }
}

// The office of the event tests (10 March 2005, signed in as AB; the
// employees AB, CD, EF, GH) at window scale 1, and its week of 6 to 12 March
// with Sunday weeks.
class WeekScreenTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    const char* days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (size_t i = 0; i < 7; ++i) Tables.DayNames[i] = days[i];
    SetDefaultColors(RGB(240, 240, 240));
    ScaleX = 1.0;
    Layout = TLayoutVars{};
    State.FrameHeightExtra = 8;
    State.SelectedDay = Day(2005, 3, 9);
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    Records.ViewFilter = TViewFilter{};
    Work.ProjectFilter = "";
    DataChanged = RepaintViews = 0;
    PersonalConfig.DragAndDrop = 1;
    ASSERT_TRUE(WriteMainConfig("TEST"));  // the data directory is reachable
  }
  void TearDown() override {
    FreeSchedEdit();
    WeekMap.Fill(BlankWeekRecord());
    OfficeTest::TearDown();
  }
  int32_t Add(const std::string& daf, int32_t day, int begin, int end, char type, const std::string& text,
              std::vector<const char*> people = {}) {
    TEventRecord r;
    r.BeginDate = r.EndDate = int16_t(day);
    r.BeginTime = int16_t(begin);
    r.EndTime = int16_t(end);
    r.EventType = type;
    r.Owner = "AB";
    r.Description[0] = text;
    for (size_t i = 0; i < people.size(); ++i) r.Employees[i] = people[i];
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(daf, r, "TEST", n).ok());
    return n;
  }
  // The fixture week: a meeting of AB on Monday, a to-do of CD on Monday, an
  // appointment of CD on Wednesday and a Friday too full to show.
  void FillWeek() {
    const std::string sched = Paths.SchedPath.str();
    boardNo = Add(sched, Day(2005, 3, 7), 930, 1030, 'M', "Board", {"AB"});
    Add(sched, Day(2005, 3, 7), 0, 0, 'T', "Post", {"CD"});
    Add(sched, Day(2005, 3, 9), 800, 900, 'A', "Dentist", {"CD"});
    for (int i = 0; i < 35; ++i) Add(sched, Day(2005, 3, 11), 0, 0, 'T', "Item " + std::to_string(10 + i));
  }
  // The week screen shown modally; `work` runs while it is open, which is
  // closed afterwards unless `work` closed it.
  void WithScreen(const std::function<void(TWeekScreen&)>& work) {
    test::TestUi ui;
    ui.Form("TWeekScreen", [&](TForm& f) {
      work(static_cast<TWeekScreen&>(f));
      if (f.ModalResult() == mrNone && f.Visible()) f.SetModalResult(mrCancel);
    });
    ShowWeekScreen(State.SelectedDay);
  }

  int32_t boardNo = 0;
};

std::vector<const TDrawRecord*> TextsOf(const TCanvas& c) {
  std::vector<const TDrawRecord*> texts;
  for (const auto& r : c.Records())
    if (r.Op == TDrawOp::TextOut && r.Text.find_first_not_of(' ') != std::string::npos) texts.push_back(&r);
  return texts;
}

const TDrawRecord* TextAt(const TCanvas& c, const std::string& start, int x, int y) {
  for (const TDrawRecord* r : TextsOf(c))
    if (r->Text.rfind(start, 0) == 0 && r->Bounds.Left == x && r->Bounds.Top == y) return r;
  return nullptr;
}

TEST_F(WeekScreenTest, EachViewIsPaintedFromTheWeekAndItsMap) {
  FillWeek();
  Records.ViewFilter.PersonFilter = "";
  const int32_t friday = Day(2005, 3, 11), monday = Day(2005, 3, 7);
  for (int view = 0; view < 4; ++view) {
    SCOPED_TRACE(view);
    PersonalConfig.WeekLayout = uint8_t(view);
    TBitmap bmp(636, 455);
    TCanvas& c = *bmp.Canvas();
    c.SetRecording(true);
    TWeekPlacement p;
    ASSERT_TRUE(PaintWeekOf(c, State.SelectedDay, p).ok());
    EXPECT_EQ(p.FirstDay, Day(2005, 3, 6));
    EXPECT_NE(TextAt(c, "Sun", view == 0 ? 30 : 61, 47), nullptr);
    const char* words[4] = {"Descriptions", "Time allocated", "Event types", "Initial letters"};
    bool title = false;
    for (const TDrawRecord* r : TextsOf(c)) title |= r->Text == std::string("Schedule Week (") + words[view] + ")";
    EXPECT_TRUE(title);
    switch (view) {
      case 0: {
        EXPECT_NE(TextAt(c, "7 Mar 05", 100, 66), nullptr);
        const TDrawRecord* board = TextAt(c, "930A-1030A", 95, 85);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(LookUpWeekMapLine(WeekMap, monday, 0), boardNo);
        // Friday's lines fill every place: the last shows the more mark.
        const TWeekGeometry g = CurrentWeekGeometry();
        const int last = g.Lines - 1;
        EXPECT_EQ(LookUpWeekMapLine(WeekMap, friday, last), kMoreLineNo);
        bool covered = false;
        for (const auto& r : c.Records())
          covered |= r.Op == TDrawOp::FillRect && r.Bounds.Left == 5 * 90 + 1 && r.Bounds.Top == g.LineTop(last) &&
                     r.BrushColor == PersonalConfig.DailyDetailColor;
        EXPECT_TRUE(covered);
        EXPECT_NE(TextAt(c, "Item 10", 5 * 90 + 5, 85), nullptr);
        break;
      }
      case 1: {
        // AB's row (the first, 28 units high for four people) on Monday:
        // 09:30 to 10:30 on the ten-hour scale.
        bool bar = false;
        for (const auto& r : c.Records())
          if (r.Op == TDrawOp::FillRect && r.Bounds.Left == 82 + 2 * 39 - 30 - 1 && r.Bounds.Top == 97 &&
              r.Bounds.Right == 82 + 2 * 42 - 28 - 1)
            bar = true;
        EXPECT_TRUE(bar);
        EXPECT_NE(TextAt(c, "AB", 1, 95), nullptr);
        EXPECT_NE(TextAt(c, "GH", 1, 95 + 3 * 28), nullptr);
        EXPECT_NE(TextAt(c, "9", 82 + 34 + 8 * 2 - 9, 85), nullptr);  // the hour labels
        EXPECT_NE(TextAt(c, "5", 82 + 34 + 8 * 10 - 9, 85), nullptr);
        break;
      }
      case 2:
      case 3: {
        const bool types = view == 2;
        EXPECT_NE(TextAt(c, types ? "M" : "B", 82 + 37, 97), nullptr);          // AB, Monday
        EXPECT_NE(TextAt(c, types ? "T" : "P", 82 + 37, 97 + 28), nullptr);     // CD, Monday
        EXPECT_NE(TextAt(c, types ? "A" : "D", 3 * 82 + 37, 97 + 28), nullptr); // CD, Wednesday
        EXPECT_EQ(TextAt(c, types ? "A" : "D", 3 * 82 + 37, 97), nullptr);      // not AB's
        break;
      }
    }
  }

  // With a person filter the rows are its people; the filter and the viewed
  // employee are the user's afterwards.
  PersonalConfig.WeekLayout = 2;
  Records.ViewFilter.PersonFilter = "CD";
  State.ViewEmployeeIndex = 0;
  TBitmap bmp(636, 455);
  bmp.Canvas()->SetRecording(true);
  TWeekPlacement p;
  ASSERT_TRUE(PaintWeekOf(*bmp.Canvas(), State.SelectedDay, p).ok());
  EXPECT_NE(TextAt(*bmp.Canvas(), "CD", 1, 95), nullptr);
  EXPECT_EQ(TextAt(*bmp.Canvas(), "AB", 1, 95), nullptr);
  EXPECT_NE(TextAt(*bmp.Canvas(), "T", 82 + 37, 97), nullptr);
  EXPECT_EQ(Records.ViewFilter.PersonFilter.str(), "CD");
  EXPECT_EQ(State.ViewEmployeeIndex, 0);
}


// The week map of the fixture week painted in each view, record by record
// as its file holds it, against tests/screens/weekmap.golden
// (CALVENOR_WRITE_GOLDEN=1 writes it afresh, only after a change meant to
// alter the map). Records left blank are not listed.
TEST_F(WeekScreenTest, TheWeekMapOfEachViewAsTheGoldenFileHoldsIt) {
  FillWeek();
  Records.ViewFilter.PersonFilter = "";
  constexpr size_t kRecord = kMapRecordChars + 1;  // a length byte and 50 characters
  std::string out;
  for (int view = 0; view < 4; ++view) {
    PersonalConfig.WeekLayout = uint8_t(view);
    WeekMap.Fill(BlankWeekRecord());
    const std::string blank = WeekMap.FileImage().substr(0, kRecord);
    TBitmap bmp(636, 455);
    TWeekPlacement p;
    ASSERT_TRUE(PaintWeekOf(*bmp.Canvas(), State.SelectedDay, p).ok());
    out += "== view " + std::to_string(view) + ", first day " + std::to_string(p.FirstDay - Day(2005, 3, 6)) + "\n";
    const std::string image = WeekMap.FileImage();
    int n = 0;
    for (size_t at = 0; at < image.size(); at += kRecord, ++n) {
      const std::string record = image.substr(at, kRecord);
      if (record != blank) out += std::to_string(n) + " [" + test::Escaped(record) + "]\n";
    }
    out += "records " + std::to_string(n) + ", bytes " + std::to_string(image.size()) + "\n";
  }
  const auto golden = test::SourceDir() / "tests" / "screens" / "weekmap.golden";
  if (test::WriteGoldenIfAsked(golden, out)) GTEST_SKIP() << "written " << golden.string();
  EXPECT_TRUE(test::MatchesGolden(golden, out));
}

// The window paints the week again on the same canvas (another week, a
// changed view): the day names and the title come out as they did the first
// time, in every view, though painting the days leaves a fixed-pitch font.
TEST_F(WeekScreenTest, TheDayNamesAndTitlePaintedAgainLookTheSame) {
  FillWeek();
  for (int view = 0; view < 4; ++view) {
    SCOPED_TRACE(view);
    PersonalConfig.WeekLayout = uint8_t(view);
    TBitmap bmp(636, 455);
    TCanvas& c = *bmp.Canvas();
    c.SetRecording(true);
    const auto paint = [&] {
      c.ClearRecords();
      TWeekPlacement p;
      EXPECT_TRUE(PaintWeekOf(c, State.SelectedDay, p).ok());
      std::vector<std::pair<std::string, int>> heads;
      for (const TDrawRecord* r : TextsOf(c))
        if (r->Bounds.Top < 60) heads.emplace_back(r->Text, r->Bounds.Right - r->Bounds.Left);
      return heads;
    };
    const auto first = paint();
    ASSERT_GE(first.size(), 8u);  // seven day names and the title
    EXPECT_EQ(paint(), first);
  }
}

// A description too long for its day column is wrapped onto the next lines
// in the font it is painted in, whatever font the canvas was left with: every
// word of it shows.
TEST_F(WeekScreenTest, AWrappedDescriptionShowsEveryWordEachTimeTheWeekIsPainted) {
  FillWeek();
  // Narrow letters: the text fits the column in a proportional font, not in
  // the fixed-pitch one the lines are painted in.
  const std::string text = "fill til mill lili fill";
  Add(Paths.SchedPath.str(), Day(2005, 3, 8), 0, 0, 'A', text, {});
  PersonalConfig.WeekLayout = 0;
  TBitmap bmp(636, 455);
  TCanvas& c = *bmp.Canvas();
  c.SetRecording(true);
  for (const TFontPitch left : {fpDefault, fpVariable, fpFixed}) {
    SCOPED_TRACE(int(left));
    c.ClearRecords();
    c.Font()->SetPitch(left);
    TWeekPlacement p;
    ASSERT_TRUE(PaintWeekOf(c, State.SelectedDay, p).ok());
    std::string tuesday;
    for (const TDrawRecord* r : TextsOf(c))
      if (r->Bounds.Left == 2 * 90 + 5 && r->Bounds.Top >= 85) tuesday += r->Text;
    const auto letters = [](std::string t) {
      t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
      return t;
    };
    EXPECT_EQ(letters(tuesday), letters(text)) << tuesday;
  }
}

TEST_F(WeekScreenTest, ALogWeekAcrossAMonthEndShowsEachMonthFromItsLog) {
  State.LogMode = true;
  State.SelectedDay = Day(2005, 3, 2);  // the week of 27 February to 5 March
  const std::string feb = test::OfficeLogPath(0), mar = test::OfficeLogPath(1);
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(feb, test::OfficeLogItem(9, Day(2005, 2, 28), 0, "", "Feb work"), "T", n).ok());
  const int32_t febNo = n;
  ASSERT_TRUE(AppendCalRecordFrom(mar, test::OfficeLogItem(9, Day(2005, 3, 2), 0, "", "Mar work"), "T", n).ok());
  const int32_t marNo = n;
  PersonalConfig.WeekLayout = 0;
  TBitmap bmp(636, 455);
  bmp.Canvas()->SetRecording(true);
  TWeekPlacement p;
  ASSERT_TRUE(PaintWeekOf(*bmp.Canvas(), State.SelectedDay, p).ok());
  EXPECT_EQ(p.FirstDay, Day(2005, 2, 27));
  bool title = false;
  for (const TDrawRecord* r : TextsOf(*bmp.Canvas())) title |= r->Text == "Log Week (Descriptions)";
  EXPECT_TRUE(title);
  EXPECT_NE(TextAt(*bmp.Canvas(), "(AB) Feb", 95, 85), nullptr);
  EXPECT_NE(TextAt(*bmp.Canvas(), "(AB) Mar", 3 * 90 + 5, 85), nullptr);
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, Day(2005, 2, 28), 0), febNo);
  EXPECT_EQ(LookUpWeekMapLine(WeekMap, Day(2005, 3, 2), 0), marNo);
  EXPECT_TRUE(bmp.SaveToFile(test::TestImagePath("week-screen-log-two-months.png").string()));
}

TEST_F(WeekScreenTest, TheScreenOpensOnItsWeekAnswersItsKeysAndIsPicturedInEachView) {
  FillWeek();
  Switches.WeekTypeMenu = true;
  const int32_t entry = State.SelectedDay;
  WithScreen([&](TWeekScreen& w) {
    // After opening the first day of the week is the selected day.
    EXPECT_EQ(w.WeekFirstDay(), Day(2005, 3, 6));
    EXPECT_EQ(State.SelectedDay, Day(2005, 3, 6));
    EXPECT_TRUE(WeekScreenOpen);
    TMenuItem* views[4] = {w.ViewDescription1, w.ViewTimeAlloc, w.ViewEventType, w.ViewDescription2};
    for (int v = 0; v < 4; ++v) {
      w.WViewClick(views[v]);
      EXPECT_EQ(PersonalConfig.WeekLayout, v);
      EXPECT_EQ(w.DescriptionBtn->Enabled(), v == 1);
      EXPECT_EQ(w.tenHrBtn->Visible(), v == 1);
      std::unique_ptr<TBitmap> image(w.GetFormImage());
      ASSERT_TRUE(image);
      EXPECT_TRUE(image->SaveToFile(test::TestImagePath("week-screen-view" + std::to_string(v) + ".png").string()));
    }
    // The twenty-hour button is written to the configuration, the ten-hour
    // button only changes the scale in memory.
    w.twentyHrBtnClick(w.twentyHrBtn);
    EXPECT_EQ(PersonalConfig.WeekHourButton, 1);
    w.twentyHrClick(w.tenHrBtn);
    EXPECT_EQ(PersonalConfig.WeekHourButton, 0);
    w.WViewClick(w.ViewDescription1);

    struct {
      const char* what;
      uint16_t key;
      TShiftState shift;
      int32_t firstDay, selected;
      int viewIndex;
    } const keys[] = {
        {"down: a week on", VK_DOWN, {}, Day(2005, 3, 13), Day(2005, 3, 13), 0},
        {"up: a week back", VK_UP, {}, Day(2005, 3, 6), Day(2005, 3, 6), 0},
        {"page down: a month on", VK_NEXT, {}, Day(2005, 4, 3), Day(2005, 4, 6), 0},
        {"page up: a month back", VK_PRIOR, {}, Day(2005, 3, 6), Day(2005, 3, 6), 0},
        {"home: today", VK_HOME, {}, Day(2005, 3, 6), Day(2005, 3, 10), 0},
        {"left arrow: nothing", VK_LEFT, {}, Day(2005, 3, 6), Day(2005, 3, 10), 0},
        {"digit 2: CD's rows", '2', {}, Day(2005, 3, 6), Day(2005, 3, 10), 2},
        {"digit 7: an empty slot changes nothing", '7', {}, Day(2005, 3, 6), Day(2005, 3, 10), 2},
        {"grave accent: the user's own", VK_OEM_3, {}, Day(2005, 3, 6), Day(2005, 3, 10), 1},
        {"digit 0: everybody", '0', {}, Day(2005, 3, 6), Day(2005, 3, 10), 0},
    };
    State.CurrentUserSlot = 1;
    for (const auto& k : keys) {
      SCOPED_TRACE(k.what);
      uint16_t key = k.key;
      w.KeyDown(nullptr, key, k.shift);
      EXPECT_EQ(w.WeekFirstDay(), k.firstDay);
      EXPECT_EQ(State.SelectedDay, k.selected);
      EXPECT_EQ(State.ViewEmployeeIndex, k.viewIndex);
    }
    // Printing hides the buttons for the picture and gives them back: the
    // hour buttons only in the time-allocated view.
    for (int v : {1, 0}) {
      w.WViewClick(views[v]);
      test::TestUi printUi;
      printUi.Print(false);
      w.DayPrintScreenClick(nullptr);
      EXPECT_EQ(w.tenHrBtn->Visible(), v == 1);
      EXPECT_EQ(w.twentyHrBtn->Visible(), v == 1);
      EXPECT_TRUE(w.UpBtn->Visible());
      EXPECT_TRUE(w.OKbtn->Visible());
    }
    // A blank typed on the screen opens the editor for a new event from the
    // view.
    {
      test::TestUi editorUi;
      char keySeen = 0;
      bool fromView = false;
      editorUi.Form("TSchedEdit", [&](TForm& f) {
        keySeen = static_cast<TSchedEdit&>(f).CommandKey();
        fromView = EditorOpener.OpenedFromView;
        static_cast<TSchedEdit&>(f).CancelBtn->Click();
      });
      char typed = ' ';
      w.KeyPress(nullptr, typed);
      EXPECT_EQ(keySeen, ' ');
      EXPECT_TRUE(fromView);
    }
    // A month on from 31 January is the last day of February.
    w.MoveWeek(TDayMove::Days(Day(2005, 1, 31) - State.SelectedDay));
    uint16_t key = VK_NEXT;
    w.KeyDown(nullptr, key, {});
    EXPECT_EQ(State.SelectedDay, Day(2005, 2, 28));
    // Esc closes.
    key = VK_ESCAPE;
    w.KeyDown(nullptr, key, {});
    EXPECT_NE(w.ModalResult(), mrNone);
  });
  EXPECT_EQ(State.SelectedDay, entry);
  EXPECT_FALSE(WeekScreenOpen);
}

TEST_F(WeekScreenTest, ADragInTheDescriptionViewMovesTheEventToTheDayItIsDroppedOn) {
  FillWeek();
  PersonalConfig.WeekLayout = 0;
  bool moved = false;
  WithScreen([&](TWeekScreen& w) {
    // Press on Board's line on Monday, drop on Thursday.
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);
    EXPECT_EQ(w.DragRecNum, boardNo);
    EXPECT_EQ(w.DragSourceDay, Day(2005, 3, 7));
    moved = w.DropEventAt(4 * 90 + 20, 200);
    EXPECT_EQ(LookUpWeekMapLine(WeekMap, Day(2005, 3, 10), 0), boardNo);  // painted again at its new day
    EXPECT_EQ(w.DragRecNum, 0);
    // Another view afterwards does not take back the main window's repaint.
    w.WViewClick(w.ViewTimeAlloc);
  });
  EXPECT_TRUE(moved);
  EXPECT_EQ(RepaintViews, 1);
  const TEventRecord rec = Record(Paths.SchedPath.str(), boardNo);
  EXPECT_EQ(rec.BeginDate, Day(2005, 3, 10));
  EXPECT_EQ(rec.EndDate, Day(2005, 3, 10));
  EXPECT_EQ(rec.BeginTime, 930);
}

TEST_F(WeekScreenTest, ANewEventAfterADropTakesNoTimeLeftFromAnEarlierTimePick) {
  FillWeek();
  PersonalConfig.WeekLayout = 1;
  PersonalConfig.WeekHourButton = 0;
  Records.WorkstationInfo.PersonFilter = "-";
  std::string begin = "?";
  WithScreen([&](TWeekScreen& w) {
    // A press on a person row of the time-allocated view leaves the time
    // under the mouse (09:15) behind, then the description view.
    const int left = 2 * 82 + 35;
    w.MouseDown(nullptr, mbLeft, {}, left + 10, 105);
    w.MonthScreenImageMouseUp(nullptr, mbLeft, {}, left + 10, 105);
    w.WViewClick(w.ViewDescription1);
    // Board dragged to Thursday: a move by days, no time picked.
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);
    ASSERT_TRUE(w.DropEventAt(4 * 90 + 20, 200));
    EXPECT_EQ(Pointer.PresetBeginTime, 0);
    // A new event on an empty line of Tuesday opens without a begin time.
    test::TestUi ui;
    ui.Form("TSchedEdit", [&](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      begin = e.BeginTime->GetText();
      e.CancelBtn->Click();
    });
    w.MouseDown(nullptr, mbLeft, {}, 2 * 90 + 20, 200);
    w.WeekScreenDblClick(nullptr);
  });
  EXPECT_EQ(begin, "");
  EXPECT_EQ(Record(Paths.SchedPath.str(), boardNo).BeginTime, 930);
}

TEST_F(WeekScreenTest, ALogDropMovesTheDraggedItemReadFromItsOwnMonthsLog) {
  State.LogMode = true;
  State.SelectedDay = Day(2005, 3, 2);
  PersonalConfig.WeekLayout = 0;
  const std::string feb = test::OfficeLogPath(0), mar = test::OfficeLogPath(1);
  int32_t febNo = 0, marNo = 0;
  TEventRecord febItem = test::OfficeLogItem(9, Day(2005, 2, 28), 0, "", "Feb work");
  febItem.EndDate = int16_t(Day(2005, 2, 28));
  ASSERT_TRUE(AppendCalRecordFrom(feb, febItem, "T", febNo).ok());
  ASSERT_TRUE(AppendCalRecordFrom(mar, test::OfficeLogItem(9, Day(2005, 3, 3), 0, "", "Mar work"), "T", marNo).ok());
  ASSERT_EQ(febNo, marNo);
  const int32_t marCount = Count(mar);
  WithScreen([&](TWeekScreen& w) {
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);  // Monday 28 February
    ASSERT_EQ(w.DragRecNum, febNo);
    // The event buffer holds another item, as after a detail box of March.
    Records.EventRec = Record(mar, marNo);
    EXPECT_TRUE(w.DropEventAt(2 * 90 + 20, 200));  // Tuesday 1 March
  });
  // Moved into March's log: appended there, its February copy marked done;
  // March's item of the same number is untouched.
  EXPECT_EQ(Record(feb, febNo).Deleted, 1);
  ASSERT_EQ(Count(mar), marCount + 1);
  const TEventRecord movedRec = Record(mar, marCount);
  EXPECT_EQ(movedRec.Description[0].str(), "Feb work");
  EXPECT_EQ(movedRec.BeginDate, Day(2005, 3, 1));
  EXPECT_EQ(movedRec.EndDate, Day(2005, 3, 1));
  EXPECT_EQ(Record(mar, marNo).BeginDate, Day(2005, 3, 3));
  EXPECT_EQ(Record(mar, marNo).Deleted, 0);
}

TEST_F(WeekScreenTest, ARangeDraggedAlongAPersonRowMakesANewEventOfThatPersonInTheSchedule) {
  FillWeek();
  PersonalConfig.WeekLayout = 1;
  PersonalConfig.WeekHourButton = 0;  // ten-hour scale: two units a quarter hour from 08:00
  Records.WorkstationInfo.PersonFilter = "-";
  struct {
    int begin = 0, end = 0;
    std::string date, people;
    char key = 0;
  } seen;
  WithScreen([&](TWeekScreen& w) {
    const int left = 2 * 82 + 35;  // Tuesday's first unit
    w.MouseDown(nullptr, mbLeft, {}, left + 10, 105);
    EXPECT_EQ(Pointer.PresetBeginTime, 915);
    w.MonthScreenImageMouseMove(nullptr, {ssLeft}, left + 20, 105);
    EXPECT_TRUE(w.BeginEndTime->Visible());
    EXPECT_EQ(w.BeginEndTime->GetText(), FormatTime(915, true, true, false) + "-" + FormatTime(1030, true, true, false));
    test::TestUi editorUi;
    editorUi.Form("TSchedEdit", [&](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      seen.begin = ParseTime(e.BeginTime->GetText());
      seen.end = ParseTime(e.EndTime->GetText());
      seen.date = e.BeginDate->GetText();
      seen.people = e.Emplye->GetText();
      seen.key = e.CommandKey();
      e.Description->SetText("Planning");
      e.OKbtn->Click();
    });
    w.MonthScreenImageMouseUp(nullptr, mbLeft, {}, left + 20, 105);
    EXPECT_FALSE(w.BeginEndTime->Visible());
  });
  // A new event of AB on Tuesday from 9:15 to 10:30.
  EXPECT_EQ(seen.begin, 915);
  EXPECT_EQ(seen.end, 1030);
  EXPECT_EQ(ParseDate(seen.date, "", false), Day(2005, 3, 8));
  EXPECT_EQ(seen.people, "AB");
  EXPECT_EQ(seen.key, GetText(261)[0]);
  // Saved: the schedule's new last record.
  const std::string sched = Paths.SchedPath.str();
  const TEventRecord made = Record(sched, Count(sched) - 1);
  EXPECT_EQ(made.Description[0].str(), "Planning");
  EXPECT_EQ(made.BeginDate, Day(2005, 3, 8));
  EXPECT_EQ(made.BeginTime, 915);
  EXPECT_EQ(made.EndTime, 1030);
  EXPECT_EQ(made.Employees[0].str(), "AB");
}

TEST_F(WeekScreenTest, SavingAsAPictureAsksBeforeReplacingAndStaysOpenWhenItFails) {
  const std::string existing = (dir.path() / "WEEK.BMP").string();
  std::ofstream(existing) << "keep";
  WithScreen([&](TWeekScreen& w) {
    test::TestUi ui;
    // An existing file: the user says no, nothing is written, the screen stays.
    ui.SaveFile(existing).Message(mrNo, "exists already");
    w.FileScreenToFileClick(nullptr);
    EXPECT_EQ(w.ModalResult(), mrNone);
    std::ifstream in(existing);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
    // A folder that does not exist: the save fails, the user is told, the
    // screen stays open.
    ui.SaveFile((dir.path() / "missing" / "week.bmp").string()).Message(mrOk, "could not be saved");
    w.FileScreenToFileClick(nullptr);
    EXPECT_EQ(w.ModalResult(), mrNone);
    // Cancelled: the screen stays open.
    ui.SaveFile("");
    w.FileScreenToFileClick(nullptr);
    EXPECT_EQ(w.ModalResult(), mrNone);
    // A new file: saved under the name as typed, and the screen closes.
    ui.SaveFile((dir.path() / "week2.bmp").string()).Message(mrOk, "week2.bmp");
    w.FileScreenToFileClick(nullptr);
    EXPECT_NE(w.ModalResult(), mrNone);
  });
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "week2.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "WEEK2.BMP"));
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// The day screen opened from the week gets the week's day in its request
// and hands back the day it was left on, which becomes the week's; the
// week's close gives its opener's day back.
TEST_F(WeekScreenTest, TheDayScreenHandsBackTheDayItWasLeftOn) {
  FillWeek();
  PersonalConfig.WeekLayout = 0;
  const int32_t entry = State.SelectedDay;
  const int32_t friday = Day(2005, 3, 11), saturday = Day(2005, 3, 12);
  std::vector<int32_t> asked;
  FormEntries.DayScreen = [&](const TDayScreenRequest& r) {
    asked.push_back(r.Day);
    TDayScreenResult left;
    left.Day = saturday;
    return left;
  };
  WithScreen([&](TWeekScreen& w) {
    w.MouseDown(nullptr, mbLeft, {}, 5 * 90 + 20, 85 + 11 * 28 + 3);  // Friday's more mark
    EXPECT_EQ(w.WeekDay, saturday);
    EXPECT_EQ(State.SelectedDay, saturday);
  });
  FormEntries.DayScreen = nullptr;
  EXPECT_EQ(asked, std::vector<int32_t>{friday});
  EXPECT_EQ(State.SelectedDay, entry);
}

TEST_F(WeekScreenTest, PressesReleasesAndDoubleClicksOnTheDescriptionView) {
  FillWeek();
  PersonalConfig.WeekLayout = 0;
  int dayScreens = 0;
  int32_t dayScreenDay = 0;
  char dayScreenKey = 0;
  bool backToWeek = false;
  FormEntries.DayScreen = [&](const TDayScreenRequest& r) {
    ++dayScreens;
    dayScreenDay = r.Day;
    dayScreenKey = r.CommandKey;
    backToWeek = r.WeekScreenOpen;
    return TDayScreenResult{};
  };
  struct {
    std::string key, date, subject;
  } opened;
  WithScreen([&](TWeekScreen& w) {
    // A press and release on Board's line: its detail box, right of the
    // Monday column.
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);
    w.MonthScreenImage->EndDrag(false);  // no drop: the drag ends
    w.MonthScreenImageMouseUp(nullptr, mbLeft, {}, 100, 90);
    EXPECT_TRUE(w.EventDetailBox->Visible());
    EXPECT_EQ(w.EventDetailBox->Left(), 2 * 90 + 2);
    bool board = false;
    for (int i = 0; i < w.eventDetail->Lines()->Count(); ++i) board |= w.eventDetail->Lines()->Strings(i) == "Board";
    EXPECT_TRUE(board);
    // Moving away hides it.
    w.MonthScreenImageMouseMove(nullptr, {}, 400, 300);
    EXPECT_FALSE(w.EventDetailBox->Visible());

    // The more mark of Friday opens the day screen of Friday.
    w.MouseDown(nullptr, mbLeft, {}, 5 * 90 + 20, 85 + 11 * 28 + 3);
    EXPECT_EQ(dayScreens, 1);
    EXPECT_EQ(dayScreenDay, Day(2005, 3, 11));
    EXPECT_EQ(dayScreenKey, 13);
    EXPECT_TRUE(backToWeek) << "its close button goes back to the week";
    EXPECT_EQ(w.DragRecNum, 0);

    // A double click on Board opens it in the editor; one on an empty line
    // of Tuesday makes a new event there.
    test::TestUi ui;
    auto capture = [&](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      opened = {std::string(1, e.CommandKey()), e.BeginDate->GetText(), e.Description->Lines()->Count() > 0 ? e.Description->Lines()->Strings(0) : ""};
      e.CancelBtn->Click();
    };
    ui.Form("TSchedEdit", capture);
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);
    w.MonthScreenImage->EndDrag(false);
    w.WeekScreenDblClick(nullptr);
    EXPECT_EQ(opened.key, std::string(1, GetText(56)[1]));
    EXPECT_EQ(ParseDate(opened.date, "", false), Day(2005, 3, 7));
    EXPECT_EQ(opened.subject, "Board");
    ui.Form("TSchedEdit", capture);
    w.MouseDown(nullptr, mbLeft, {}, 2 * 90 + 20, 200);
    w.WeekScreenDblClick(nullptr);
    EXPECT_EQ(opened.key, std::string(1, GetText(261)[0]));
    EXPECT_EQ(ParseDate(opened.date, "", false), Day(2005, 3, 8));
  });
  FormEntries.DayScreen = nullptr;
}

TEST_F(WeekScreenTest, AnEditFromTheWeekRunsTheCardListTheEditorAskedFor) {
  FillWeek();
  PersonalConfig.WeekLayout = 0;
  std::vector<std::pair<int, int>> lists;
  FormEntries.CardListWindow = [&] {
    lists.emplace_back(Records.ProjReportParams.ReportType, HuntParams.Destination);
  };
  WithScreen([&](TWeekScreen& w) {
    test::TestUi ui;
    ui.Form("TSchedEdit", [](TForm& f) {
      EditorOpener.ProjectListRequest = 1;  // the job list on the screen
      static_cast<TSchedEdit&>(f).CancelBtn->Click();
    });
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);  // Board
    w.MonthScreenImage->EndDrag(false);
    w.WeekScreenDblClick(nullptr);
    EXPECT_EQ(lists.size(), 1u) << "while the week screen is open";
  });
  FormEntries.CardListWindow = nullptr;
  EXPECT_EQ(lists, (std::vector<std::pair<int, int>>{{99, 1}}));
  EXPECT_EQ(EditorOpener.ProjectListRequest, 0);
}

TEST_F(WeekScreenTest, ADropOutsideTheDaysOrWhoseConflictEditorIsCancelledMovesNothing) {
  FillWeek();
  Add(Paths.SchedPath.str(), Day(2005, 3, 10), 1000, 1100, 'M', "Clash", {"AB"});
  PersonalConfig.WeekLayout = 0;
  const TEventRecord before = Record(Paths.SchedPath.str(), boardNo);
  WithScreen([&](TWeekScreen& w) {
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);
    ASSERT_EQ(w.DragRecNum, boardNo);
    EXPECT_FALSE(w.DropEventAt(700, 200));  // right of the last column
    w.MonthScreenImage->EndDrag(false);
    EXPECT_EQ(RepaintViews, 1);
    // Thursday: AB is busy at 10:00; the editor shows the clash and is
    // cancelled.
    RepaintViews = 0;
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);
    ASSERT_EQ(w.DragRecNum, boardNo);
    test::TestUi ui;
    ui.Form("TSchedEdit", [](TForm& f) { static_cast<TSchedEdit&>(f).CancelBtn->Click(); });
    EXPECT_FALSE(w.DropEventAt(4 * 90 + 20, 200));
    EXPECT_EQ(RepaintViews, 1);
  });
  const TEventRecord after = Record(Paths.SchedPath.str(), boardNo);
  EXPECT_EQ(after.BeginDate, before.BeginDate);
  EXPECT_EQ(after.EndDate, before.EndDate);
}

TEST_F(WeekScreenTest, AnotherOwnersLockedEventIsNotMovedByADrop) {
  PersonalConfig.WeekLayout = 0;
  TEventRecord r;
  r.BeginDate = r.EndDate = int16_t(Day(2005, 3, 7));
  r.EventType = 'T';
  r.Owner = "CD";
  r.Locked = 1;
  r.Description[0] = "Locked";
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(Paths.SchedPath.str(), r, "TEST", n).ok());
  WithScreen([&](TWeekScreen& w) {
    w.MouseDown(nullptr, mbLeft, {}, 100, 90);
    ASSERT_EQ(w.DragRecNum, n);
    EXPECT_FALSE(w.DropEventAt(4 * 90 + 20, 200));
  });
  EXPECT_EQ(Record(Paths.SchedPath.str(), n).BeginDate, Day(2005, 3, 7));
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(WeekScreenTest, ALineWithoutAColourKeyIsPaintedInTheDefaultColourWhateverTheEventBufferHolds) {
  Add(Paths.SchedPath.str(), Day(2005, 3, 12), 0, 0, 'Z', "Odd type");  // no type of that letter: key 0
  Records.EventRec = TEventRecord{};
  Records.EventRec.ColorLetter = 'L';  // red, as a hover might have left it
  PersonalConfig.WeekLayout = 0;
  TBitmap bmp(636, 455);
  bmp.Canvas()->SetRecording(true);
  TWeekPlacement p;
  ASSERT_TRUE(PaintWeekOf(*bmp.Canvas(), State.SelectedDay, p).ok());
  const TDrawRecord* odd = TextAt(*bmp.Canvas(), "Odd type", 6 * 90 + 5, 85);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->FontColor, TypeColor(0));
  EXPECT_NE(odd->FontColor, LetterColor('L', 0));
  EXPECT_EQ(Records.EventRec.ColorLetter, 'L');
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(WeekScreenTest, AHolidayLineComesFirstAndHasNoEventBehindIt) {
  PersonalConfig.ChristmasEaster = 1;
  PersonalConfig.WeekLayout = 0;
  State.SelectedDay = Day(2005, 3, 27);  // Easter Sunday
  Add(Paths.SchedPath.str(), Day(2005, 3, 27), 0, 0, 'T', "Egg hunt");
  WithScreen([&](TWeekScreen& w) {
    EXPECT_EQ(LookUpWeekMapLine(WeekMap, Day(2005, 3, 27), 0), kHolidayLineNo);
    EXPECT_GT(LookUpWeekMapLine(WeekMap, Day(2005, 3, 27), 1), 0);
    w.MouseDown(nullptr, mbLeft, {}, 20, 90);
    EXPECT_EQ(w.DragRecNum, 0);  // nothing to drag
    w.WeekScreenDblClick(nullptr);
  });
  EXPECT_TRUE(Shown(GetText(1978)));
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// The description view's lines stand at least at the smallest readable size
// and the day columns show as many of them as fit their height, at each
// scale of the view: the more mark stands on the last place that fits (it
// stood at a fixed count of 11-pixel lines of a 7-point face, which was
// unreadable on a large screen and left the column's foot empty).
TEST_F(WeekScreenTest, TheDescriptionViewShowsReadableLinesAsManyAsFitTheDay) {
  FillWeek();  // 35 items on Friday
  PersonalConfig.WeekLayout = 0;
  const int32_t friday = Day(2005, 3, 11);
  ScopedRestore keepBase(Switches.BaseFontSize);
  struct {
    double scaleX, scaleY;
    int baseSize;
  } const cases[] = {{1.0, 1.0, 8}, {1.25, 1.25, 8}, {1.6, 1.6, 9}, {2.1, 1.58, 9}, {3.0, 2.25, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaleX);
    ScaleX = Layout.ViewScale = c.scaleX;
    Layout.ScaleY = c.scaleY;
    Switches.BaseFontSize = int16_t(c.baseSize);
    const TWeekGeometry g = CurrentWeekGeometry();
    TBitmap bmp(g.W, g.H);
    bmp.Canvas()->SetRecording(true);
    TWeekPlacement p;
    ASSERT_TRUE(PaintWeekOf(*bmp.Canvas(), State.SelectedDay, p).ok());
    int more = -1;
    for (int j = 0; j < kWeekDayLines; ++j)
      if (LookUpWeekMapLine(WeekMap, friday, j) == kMoreLineNo) more = j;
    EXPECT_EQ(more, g.Lines - 1);
    // The last place ends above the column's foot, and no more than a line
    // is left empty below it.
    const int foot = g.H - platform::RoundHalfEven(g.S * 49);
    EXPECT_LE(g.LineTop(g.Lines - 1) + g.LinePitch, foot);
    if (g.Lines < kWeekDayLines) {
      EXPECT_GT(g.LineTop(g.Lines) + g.LinePitch, foot);
    }
    // Every item line and every date at least at the readable size.
    int items = 0;
    for (const TDrawRecord* r : TextsOf(*bmp.Canvas())) {
      if (r->Bounds.Top < platform::RoundHalfEven(g.S * 66)) continue;  // the title, the day names
      EXPECT_GE(r->FontSize, c.baseSize) << r->Text;
      ++items;
    }
    EXPECT_GT(items, g.Lines);
  }
}

}  // namespace
}  // namespace calvenor
