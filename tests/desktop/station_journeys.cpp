// The calendar on two stations at once: two copies of the program, each on
// a desktop of its own, working on one data directory as a small office
// does.

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/desktop/desktop.h"
#include "tests/desktop/twooffice.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {
namespace {

int Today() {
  const platform::LocalDateTime now = platform::Now();
  return DayNumberOfDate(now.year, now.month, now.day);
}

// Appends an item of today to the office's schedule.
void WriteItem(const std::filesystem::path& dir, int begin, const std::string& subject) {
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.BeginDate = rec.EndDate = int16_t(Today());
  rec.BeginTime = int16_t(begin);
  rec.EndTime = int16_t(begin + 100);
  rec.EventType = 'A';
  rec.Description[0] = subject;
  rec.EntryDate = int16_t(Today());
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(platform::DataFilePath(dir.string(), "SCHED.DAF"), rec, "TEST", n).ok());
}

// Opens the day list's line showing `subject` in the event editor.
void OpenLine(TDesktop& d, const std::string& subject) {
  const TUiSnapshot s = d.WaitUntil("the day list shows " + subject,
                                    [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
  d.DoubleClickCell("TMonthScreen", "DailyListBox", 0, DayListRow(s, subject));
}

// True when a window of the class shows a control whose text holds `text`.
bool WindowShows(const TUiSnapshot& s, const std::string& windowClass, const std::string& text) {
  for (const TUiWindow& w : s.Windows)
    if (w.Class == windowClass)
      for (const TUiControl& c : s.Controls)
        if (c.Window == w.Id && c.Text.find(text) != std::string::npos) return true;
  return false;
}

bool MessageShown(const TUiSnapshot& s) { return s.FindWindow("QMessageBox") != nullptr; }

// Ann has an item open in her editor. Carl opens the same item on his
// station: he is told that he waits for a lock Ann holds (no message that
// another window of his is open), and his editor opens with the item once
// Ann's editor has closed. When he gives up the wait with Esc instead, his
// editor does not open by itself after Ann's has closed.
TEST(StationJourneys, AnItemOpenOnOneStationMakesTheOtherWaitForItsHolder) {
  TDesktop ann;
  WriteTwoPersonOffice(ann.DataDir());
  WriteItem(ann.DataDir(), 1000, "Budget review");
  ann.StartOffice({"/TU=AB"});
  TDesktop carl;
  carl.StartOffice({"/MD=" + ann.DataDir().string(), "/TU=CD"});
  const auto waitsForAnn = [](const TUiSnapshot& s) {
    return WindowShows(s, "TBeepMssg", GetText(16) + " AB") || MessageShown(s);
  };

  // Ann's editor holds the item (not a new item of a line next to it).
  const auto annOpens = [&] {
    OpenLine(ann, "Budget review");
    const TWindow annEditor = ann.WaitForWindow("TSchedEdit");
    const std::string text = ann.Text(annEditor, "Description");
    const TUiWindow shown = ann.Window(annEditor);
    ASSERT_NE(text.find("Budget review"), std::string::npos)
        << "Ann's double click opened another line: [" << text << "] " << shown.Caption << " / " << shown.Title
        << " visible " << shown.Visible;
  };

  // Carl waits until Ann's editor closes; then his opens.
  annOpens();
  if (testing::Test::HasFatalFailure()) return;
  OpenLine(carl, "Budget review");
  TUiSnapshot s = carl.WaitUntil("the lock-wait notice naming AB", waitsForAnn);
  carl.Shot("carl-waits-for-ann");
  EXPECT_FALSE(MessageShown(s)) << "no message box while Carl waits for the lock";
  EXPECT_EQ(s.FindWindow("TSchedEdit"), nullptr) << "no editor before the lock is had";
  ann.Click("TSchedEdit", "CancelBtn");
  ann.WaitForWindowGone("TSchedEdit");
  const TWindow editor = carl.WaitForWindow("TSchedEdit");
  EXPECT_NE(carl.Text(editor, "Description").find("Budget review"), std::string::npos);
  carl.Click(editor, "CancelBtn");
  carl.WaitForWindowGone("TSchedEdit");

  // Carl gives up with Esc: nothing opens after Ann has closed her editor.
  annOpens();
  if (testing::Test::HasFatalFailure()) return;
  OpenLine(carl, "Budget review");
  s = carl.WaitUntil("the lock-wait notice naming AB", waitsForAnn);
  EXPECT_FALSE(MessageShown(s)) << "no message box while Carl waits for the lock";
  carl.Key("Escape");
  carl.WaitUntil("the wait given up", [](const TUiSnapshot& s) {
    return s.FindWindow("TBeepMssg") == nullptr && s.FindWindow("TSchedEdit") == nullptr && !MessageShown(s);
  });
  ann.Click("TSchedEdit", "CancelBtn");
  ann.WaitForWindowGone("TSchedEdit");
  // The record's lock is gone with Ann's editor; Carl's station, which gave
  // its wait up, takes no lock and opens nothing.
  const std::filesystem::path lock = ann.DataDir() / "REC-SCHED-1.LOK";  // the record lock of item 1
  carl.WaitUntil("Ann's record lock gone", [&](const TUiSnapshot&) { return !std::filesystem::exists(lock); });
  s = carl.Snapshot();
  EXPECT_EQ(s.FindWindow("TSchedEdit"), nullptr) << "the given-up command does not run by itself";
  EXPECT_FALSE(MessageShown(s));
  EXPECT_FALSE(std::filesystem::exists(lock));
}

// The month grid of the main window on the screen: the month image below
// the toolbar, left of the day list and down to the list's foot (the panes
// below start there).
TUiRect MonthGrid(TDesktop& d) {
  const TUiRect image = d.Control("TMonthScreen", "MonthScreenImage").Rect;
  const TUiRect list = d.Control("TMonthScreen", "DailyListBox").Rect;
  const TUiRect bar = d.Control("TMonthScreen", "SpeedBtnBox").Rect;
  const int top = bar.Y + bar.H;
  return {image.X, top, std::min(image.W, list.X - image.X), list.Y + list.H - top};
}

QImage ScreenPart(TDesktop& d, const std::string& name, const TUiRect& rect) {
  const QImage screen(QString::fromStdString(d.Shot(name).string()));
  return screen.copy(rect.X, rect.Y, rect.W, rect.H);
}

// The day cells are painted on the month image: no edit box of the main
// window lies over the grid, none there has the keyboard, so no caret shows
// in a cell. (The two boxes of a cell in the split states are its morning
// and afternoon time bars; an item of a quarter hour is one thin bar in
// them.)
void ExpectNoEditBoxInTheGrid(TDesktop& d) {
  const TUiRect grid = MonthGrid(d);
  const TUiSnapshot s = d.Snapshot();
  const TUiWindow* w = s.FindWindow("TMonthScreen");
  ASSERT_NE(w, nullptr);
  for (const TUiControl& c : s.Controls) {
    if (c.Window != w->Id || !c.Visible || c.Rect.W <= 0 || c.Rect.H <= 0) continue;
    if (c.Class != "TEdit" && c.Class != "TMemo" && c.Class != "TMaskEdit") continue;
    EXPECT_FALSE(Overlap(c.Rect, grid)) << c.Class << " " << c.Name << " lies over the month grid";
    EXPECT_FALSE(c.Focused && Overlap(c.Rect, grid)) << c.Name << " has the keyboard in the grid";
  }
}

// Ann makes an item on another day of the month. Carl's station, which
// shows the month with today selected, paints it in that day's cell once
// it has read the signal Ann's station left (at most a minute later).
TEST(StationJourneys, AnItemMadeOnOneStationShowsInTheOthersMonthCell) {
  TDesktop ann;
  WriteTwoPersonOffice(ann.DataDir());
  ann.StartOffice({"/TU=AB"});
  TDesktop carl;
  carl.StartOffice({"/MD=" + ann.DataDir().string(), "/TU=CD"});
  // Carl's grid once the window's first paintings are done (two looks agree).
  const TUiRect grid = MonthGrid(carl);
  QImage before = ScreenPart(carl, "carl-before", grid);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const QImage again = ScreenPart(carl, "carl-before", grid);
    if (again == before) break;
    before = again;
  }

  // Another day of this month on Ann's station.
  const platform::LocalDateTime now = platform::Now();
  ann.Key(now.day < 15 ? "Right" : "Left");
  ann.Key("Insert");
  const TWindow editor = ann.WaitForWindow("TSchedEdit");
  ann.WaitForActive(editor);
  ann.Click(editor, "BeginTime");
  ann.WaitForFocus(editor, "BeginTime");
  ann.Type("9:00a");
  ann.Click(editor, "Description");
  ann.WaitForFocus(editor, "Description");
  ann.Type("Stocktaking");
  ann.Click(editor, "OKbtn");
  ann.WaitForWindowGone("TSchedEdit");
  ann.WaitUntil("Ann's day list shows the item", [](const TUiSnapshot& s) { return DayListRow(s, "Stocktaking") >= 0; });
  ExpectNoEditBoxInTheGrid(ann);

  // Carl's station reads the signal within the minute, and its grid then
  // shows the item's bar. Its timer may already have taken the signal file
  // by now, so the grid's change is what shows the signal was left and read.
  const std::filesystem::path signal = ann.DataDir() / "TIMER.CD";
  carl.WaitUntil("Carl's station read the signal", [&](const TUiSnapshot&) { return !std::filesystem::exists(signal); },
                 75000);
  bool changed = false;
  for (int i = 0; i < 20 && !changed; ++i) {
    changed = ScreenPart(carl, "carl-after", grid) != before;
    if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(changed) << "Carl's month grid did not change after the signal";
}

}  // namespace
}  // namespace calvenor::test
