// The day list in the main window: filled from the schedule beside the grid
// and painted line by line, in each of its modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/recur.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/buttons.h"
#include "platform/files.h"
#include "screens/daylist.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

class DayListWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    test::InstallProgramFiles(prog_.path(), true);
    platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
    today_ = DayNumberOfDate(2024, 3, 15);
    test::ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    MainScreenPainted = false;
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
    ASSERT_TRUE(LoadTexts(prog_.path() / "NOTICES.TXT"));
    State.Today = today_;
    InitMainConfig();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.EmployeeInitials[2] = "EF";
    MainConfig.MainUserInitials = "AB";
    MainConfig.LastDayUsed = int16_t(today_);
    test::WriteRecordFile(prog_.path() / "CFGMAIN.DAF", MainConfig);
    MainConfig = TMainConfig{};
  }
  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    platform::ClearQuitRequest();
    test::ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    MainScreenPainted = false;
    platform::ClearTestClock();
  }
  TMonthScreen* Open() {
    StartupInput.Args = {"/TU=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    return MonthScreen;
  }
  int32_t Add(int begin, int end, char type, const char* text, void (*more)(TEventRecord&) = nullptr) {
    TEventRecord r;
    r.BeginDate = r.EndDate = int16_t(today_);
    r.BeginTime = int16_t(begin);
    r.EndTime = int16_t(end);
    r.EventType = type;
    r.Owner = "AB";
    r.Priority = 'z';
    r.Description[0] = text;
    if (more) more(r);
    int32_t n = 0;
    EXPECT_TRUE(AppendCalRecordFrom(Paths.SchedPath.view(), r, "TEST", n).ok());
    return n;
  }

  test::TempDir prog_;
  int today_ = 0;
};

TEST_F(DayListWindowTest, FillsAndPaintsTheDayListInItsModes) {
  platform::ScriptedUi none;
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  const int32_t meeting = Add(900, 1130, 'M', "Staff meeting", [](TEventRecord& r) { r.ItemFlags = 1; });
  Add(1000, 1030, 'A', "Call supplier", [](TEventRecord& r) { r.Employees[0] = "CD"; });
  Add(1400, 1500, 'A', "Dentist", [](TEventRecord& r) {
    r.Employees[0] = "EF";
    r.ItemFlags = 2;
  });
  Add(0, 0, 'T', "Order paper");
  State.SelectedDay = today_;

  struct Mode {
    const char* name;
    uint8_t freeTime, partition;
    size_t lines;
  } const modes[] = {
      {"events", 0, 0, 4},
      {"partitioned", 0, 1, 4 + 7},  // slots 08:00 .. 17:00; those of 09:00, 10:00 and 14:00 give way
      {"free-time", 1, 0, 3},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    PersonalConfig.ScreenState = 1;
    PersonalConfig.FreeTimeMode = m.freeTime;
    PersonalConfig.PartitionChanged = m.partition;
    PersonalConfig.PartitionMinutes = m.partition ? 60 : 0;
    PersonalConfig.WorkDayBegin = 800;
    PersonalConfig.WorkDayEnd = 1700;
    w->PaintMonth();
    platform::PumpEvents();
    ASSERT_EQ(size_t(w->DailyListBox->Count()), m.lines);
    ASSERT_EQ(w->DayListLines().Lines.size(), m.lines);
    // Every line painted through the owner draw, on a recording canvas.
    platform::TCanvas* c = w->DailyListBox->Canvas();
    c->SetRecording(true);
    for (int i = 0; i < w->DailyListBox->Count(); ++i)
      w->DailyListBoxDrawItem(w->DailyListBox, i, w->DailyListBox->ItemRect(i), {});
    bool boldMeeting = false, struckDentist = false;
    for (const auto& r : c->Records()) {
      if (r.Op != platform::TDrawOp::TextOut) continue;
      if (r.Text.find("Staff meeting") != std::string::npos && r.FontStyle.Contains(platform::fsBold))
        boldMeeting = true;
      if (r.Text.find("Dentist") != std::string::npos && r.FontStyle.Contains(platform::fsStrikeOut))
        struckDentist = true;
    }
    c->SetRecording(false);
    if (m.freeTime) {
      EXPECT_EQ(w->DailyListBox->Items()->Strings(0), "AB");
      EXPECT_EQ(w->FreeTimeLineCount, 3);
    } else {
      EXPECT_TRUE(boldMeeting);
      EXPECT_TRUE(struckDentist);
      // The meeting's line carries its record and shows its text.
      const TDayListLine& line = w->DayListLines().Lines[m.partition ? 1 : 0];
      EXPECT_NE(w->DailyListBox->Items()->Strings(m.partition ? 1 : 0).find("Staff meeting"), std::string::npos);
      EXPECT_EQ(line.RecNum, meeting);
    }
    ASSERT_TRUE(w->SaveFormImage(test::TestImagePath(std::string("day-list-") + m.name + ".png").string()));
  }
}

// Search › Find free time turns the day list into one line per employee at
// once, and back to the day's items: the list is filled anew for the mode
// it switches to, not left holding the other mode's lines until another day
// is picked.
TEST_F(DayListWindowTest, FindFreeTimeShowsTheNewModesLinesAtOnce) {
  platform::ScriptedUi none;
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  Add(900, 1130, 'M', "Staff meeting");
  State.SelectedDay = today_;
  PersonalConfig.ScreenState = 1;
  PersonalConfig.FreeTimeMode = 0;
  PersonalConfig.PartitionMinutes = 0;
  w->PaintMonth();
  platform::PumpEvents();
  ASSERT_EQ(w->DailyListBox->Count(), 1);
  ASSERT_NE(w->DailyListBox->Items()->Strings(0).find("Staff meeting"), std::string::npos);

  w->MenuItem("SearchFreeTime")->Click();
  platform::PumpEvents();
  EXPECT_EQ(PersonalConfig.FreeTimeMode, 1);
  ASSERT_GT(w->DailyListBox->Count(), 0);
  EXPECT_EQ(w->DailyListBox->Items()->Strings(0), "AB");

  w->MenuItem("SearchFreeTime")->Click();
  platform::PumpEvents();
  EXPECT_EQ(PersonalConfig.FreeTimeMode, 0);
  ASSERT_EQ(w->DailyListBox->Count(), 1);
  EXPECT_NE(w->DailyListBox->Items()->Strings(0).find("Staff meeting"), std::string::npos);
}

// In an office without employees the free-time display has no line to show:
// Find free time (the menu, and the letter that is easily typed by mistake)
// says so and leaves the day list with its items, where it used to empty the
// list, heading and all, until the program was started again.
TEST_F(DayListWindowTest, FreeTimeIsNotSwitchedOnInAnOfficeWithoutEmployees) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  Add(900, 1130, 'M', "Staff meeting");
  for (auto& initials : MainConfig.EmployeeInitials) initials.clear();
  State.SelectedDay = today_;
  PersonalConfig.ScreenState = 1;
  PersonalConfig.FreeTimeMode = 0;
  PersonalConfig.PartitionMinutes = 0;
  w->PaintMonth();
  platform::PumpEvents();
  ASSERT_EQ(w->DailyListBox->Count(), 1);
  test::MessageBoxes boxes;
  boxes.Answer(1);
  w->MenuItem("SearchFreeTime")->Click();
  platform::PumpEvents();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], GetText(3241));
  EXPECT_EQ(PersonalConfig.FreeTimeMode, 0);
  EXPECT_EQ(w->MenuItem("SearchFreeTime")->Caption(), GetText(76));
  ASSERT_EQ(w->DailyListBox->Count(), 1);
  EXPECT_NE(w->DailyListBox->Items()->Strings(0).find("Staff meeting"), std::string::npos);
}

// A done item is struck out under its text only (the blanks that end its
// line are not written); a zipped item's check mark stands in the blank
// column between the time and the text and covers neither, also after a
// time whose end fills its column.
TEST_F(DayListWindowTest, DoneItemsAreStruckUnderTheirTextAndTheZippedMarkCoversNoText) {
  test::InstallProgramPictures(prog_.path());
  platform::ScriptedUi none;
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  Add(1030, 1159, 'A', "Call the bank", [](TEventRecord& r) { r.ItemFlags = 4; });
  Add(1400, 1500, 'A', "Client visit", [](TEventRecord& r) { r.ItemFlags = 6; });
  Add(1600, 1700, 'A', "Board meeting", [](TEventRecord& r) { r.ItemFlags = 5; });
  State.SelectedDay = today_;
  PersonalConfig.ScreenState = 1;
  PersonalConfig.PartitionChanged = 0;
  PersonalConfig.FreeTimeMode = 0;
  w->PaintMonth();
  platform::PumpEvents();
  ASSERT_EQ(w->DailyListBox->Count(), 3);
  platform::TCanvas* c = w->DailyListBox->Canvas();
  for (int i = 0; i < 3; ++i) {
    const platform::TRect rect = w->DailyListBox->ItemRect(i);
    c->ClearRecords();
    c->SetRecording(true);
    w->DailyListBoxDrawItem(w->DailyListBox, i, rect, {});
    c->SetRecording(false);
    std::string text;
    platform::TFontStyles style;
    std::string font;
    int size = 0;
    std::vector<platform::TRect> marks;
    for (const platform::TDrawRecord& r : c->Records()) {
      if (r.Op == platform::TDrawOp::TextOut && r.Bounds.Left == rect.Left && text.empty()) {
        text = r.Text;
        style = r.FontStyle;
        font = r.FontName;
        size = r.FontSize;
      }
      if ((r.Op == platform::TDrawOp::Draw || r.Op == platform::TDrawOp::StretchDraw) &&
          UpperCaseStr(std::filesystem::path(r.Source).filename().string()) == "CHECK.BMP")
        marks.push_back(r.Bounds);
    }
    SCOPED_TRACE(text);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), ' ');
    ASSERT_FALSE(marks.empty());
    // The time column's 11 characters and the blank, in the font the line was written in.
    c->Font()->SetName(font);
    c->Font()->SetSize(size);
    c->Font()->SetStyle(style);
    const int timeEnd = rect.Left + c->TextWidth(text.substr(0, 11));
    const int textStart = rect.Left + c->TextWidth(text.substr(0, 12));
    for (const platform::TRect& m : marks) {
      EXPECT_GE(m.Left, timeEnd);
      EXPECT_LE(m.Right, textStart);
      EXPECT_GT(m.Right - m.Left, 3);
    }
  }
}

// With the program's pictures beside it, the tool buttons show pictures
// instead of letters, and the icons above the day list stand at their
// places: colour, clone and new item always, zip and delete outside the log.
// A busy day opens with the line of the current time four lines above the
// list's bottom, at the list's own line height (lines taller than 13 pixels
// on a large screen too); before the day's first item, at its first line.
TEST_F(DayListWindowTest, ABusyDayOpensWithTheCurrentTimesLineInView) {
  platform::ScriptedUi none;
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  for (int i = 0; i < 60; ++i) Add(400 + (i / 4) * 100 + (i % 4) * 15, 0, 'A', "Busy");
  State.SelectedDay = today_;
  PersonalConfig.ScreenState = 1;
  PersonalConfig.PartitionMinutes = 0;
  for (double scale : {1.0, 1.6}) {
    SCOPED_TRACE(scale);
    ScopedRestore font(Layout.ListFontScale, scale);
    for (const int now : {300, 1000, 1900}) {
      SCOPED_TRACE(now);
      platform::SetTestClock({2024, 3, 15, now / 100, now % 100, 0, 0});
      w->FillDayList(today_);
      const platform::TListBox* L = w->DailyListBox;
      // The last line begun before now (0 before the first one).
      int current = 0;
      const std::vector<TDayListLine>& lines = w->DayListLines().Lines;
      ASSERT_EQ(lines.size(), 60u);
      for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].BeginTime < now) current = int(i);
      const int shown = L->Height() / L->ItemHeight();
      ASSERT_GT(shown, 8);
      EXPECT_LE(L->TopIndex(), current);
      EXPECT_LT(current, L->TopIndex() + shown);
      if (current > shown && current + 4 < L->Count()) {
        EXPECT_EQ(L->TopIndex() + shown - 4, current);
      }
    }
  }
}

TEST_F(DayListWindowTest, ToolButtonsAndDayListIconsShowTheShippedPictures) {
  test::InstallProgramPictures(prog_.path());
  platform::ScriptedUi none;
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  for (const char* name : {"FullScrnClndrBtn", "SpltScrnClndrBtn", "PhonBookClndrBtn", "memoBtn", "EmpFreeTimeBtn",
                           "DetailBtn", "WeekBtn", "DayBtn", "NewBtn", "delBtn", "HuntBtn", "billBtn", "CalcBtn",
                           "MsgBtn", "InOutBtn", "ProjBtn", "ScheduleBtn", "logBtn", "GenLdgrBtn", "WatchBtn",
                           "ExitBtn", "leftBtn", "dialBtn", "emailBtn"}) {
    SCOPED_TRACE(name);
    auto* b = dynamic_cast<platform::TSpeedButton*>(w->FindComponent(name));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->Glyph()->Empty());
    EXPECT_EQ(b->Text(), "");
  }
  const struct {
    const char* name;
    bool logMode;
    std::vector<std::string> drawn;  // in the order drawn
  } cases[] = {
      {"schedule", false, {"colors.BMP", "clone.BMP", "bulb.BMP", "check.BMP", "Trash.BMP"}},
      {"log", true, {"colors.BMP", "clone.BMP", "bulb.BMP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    State.LogMode = c.logMode;
    PersonalConfig.ScreenState = 1;
    platform::TCanvas* canvas = w->MonthScreenImage->Canvas();
    canvas->SetRecording(true);
    w->PaintMonth();
    canvas->SetRecording(false);
    const platform::TControl* list = w->DailyListBox;
    const TDayListIcons d = DayListIconPlaces(list->Left(), list->Top(), list->Width(), w->delBtn->Left());
    const std::map<std::string, platform::TPoint> places = {{"colors.BMP", {d.ColorsLeft, d.ColorsTop}},
                                                            {"clone.BMP", {d.CloneX, d.IconY}},
                                                            {"bulb.BMP", {d.BulbX, d.IconY}},
                                                            {"check.BMP", {d.CheckX, d.CheckY}},
                                                            {"Trash.BMP", {d.TrashX, d.IconY}}};
    std::vector<std::string> drawn;
    for (const platform::TDrawRecord& r : canvas->Records()) {
      if (r.Op != platform::TDrawOp::Draw && r.Op != platform::TDrawOp::StretchDraw) continue;
      const std::string file = std::filesystem::path(r.Source).filename().string();
      const auto place = places.find(file);
      if (place == places.end()) continue;
      drawn.push_back(file);
      EXPECT_EQ(r.Op == platform::TDrawOp::StretchDraw, file == "colors.BMP") << file;
      EXPECT_EQ((platform::TPoint{r.Bounds.Left, r.Bounds.Top}), place->second) << file;
      EXPECT_LE(r.Bounds.Bottom, list->Top()) << file;  // inside the strip above the list
    }
    canvas->ClearRecords();
    EXPECT_EQ(drawn, c.drawn);
  }
  State.LogMode = false;
  ASSERT_TRUE(w->SaveFormImage(test::TestImagePath("day-list-icons.png").string()));
}

}  // namespace
}  // namespace calvenor
