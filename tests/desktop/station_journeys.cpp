// The calendar on two stations at once: two copies of the program, each on
// a desktop of its own, working on one data directory as a small office
// does.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/desktop/desktop.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {
namespace {

// An office of Ann Baker (AB, the main user) and Carl Dunn (CD) that both
// have worked in before, written with the program's own writers before
// either station starts.
void WriteTwoPersonOffice(const std::filesystem::path& dir) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  Paths = TPathTable{};
  Paths.DataDir.assign(dir.string());
  ASSERT_TRUE(SetDataDirPaths());
  InitMainConfig();
  MainConfig.EmployeeInitials[0] = "AB";
  MainConfig.EmployeeNames[0] = "Ann Baker";
  MainConfig.EmployeeInitials[1] = "CD";
  MainConfig.EmployeeNames[1] = "Carl Dunn";
  MainConfig.MainUserInitials = "AB";
  MainConfig.ZoneDifference = 0;
  ASSERT_TRUE(WriteMainConfig("T"));
  for (const char* who : {"AB", "CD"}) {
    ASSERT_TRUE(SetUserPaths(who));
    InitPersonalConfig(DesktopDefaults{1280, 800});
    ASSERT_TRUE(WritePersonalConfig());
  }
  Paths = TPathTable{};
}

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

// The line of the day list that shows `text`, -1 when none does.
int DayListRow(const TUiSnapshot& s, const std::string& text) {
  const TUiWindow* w = s.FindWindow("TMonthScreen");
  const TUiControl* list = w != nullptr ? s.FindControl(*w, "DailyListBox") : nullptr;
  if (list == nullptr) return -1;
  for (const TUiCell& c : s.Cells)
    if (c.Control == list->Id && c.Text.find(text) != std::string::npos) return c.Row;
  return -1;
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

  // Carl waits until Ann's editor closes; then his opens.
  OpenLine(ann, "Budget review");
  ann.WaitForWindow("TSchedEdit");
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
  OpenLine(ann, "Budget review");
  ann.WaitForWindow("TSchedEdit");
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

}  // namespace
}  // namespace calvenor::test
