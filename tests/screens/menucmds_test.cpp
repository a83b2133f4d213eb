#include "screens/menucmds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/locks.h"
#include "core/macrotext.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/menus.h"
#include "platform/scriptedui.h"
#include "screens/mainscrn.h"
#include "screens/stopwatch.h"
#include "tests/support/lockwaits.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

class MenuRules : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT")); }
};

TEST_F(MenuRules, DataSwitchGoesBetweenScheduleLogAndLedger) {
  const char schedule = CtrlLetterOfText(104), log = CtrlLetterOfText(105), ledger = CtrlLetterOfText(988);
  ASSERT_NE(schedule, log);
  ASSERT_NE(log, ledger);
  struct Case {
    bool ledgerItem;
    TDataModes before;
    TDataModes after;
  };
  const Case cases[] = {
      // The Log item: schedule to log and back.
      {false, {false, false}, {true, false}},
      {false, {true, false}, {false, false}},
      // The GenLedger item: the ledger on (the log with it) and off (staying in the log).
      {true, {false, false}, {true, true}},
      {true, {true, false}, {true, true}},
      {true, {true, true}, {true, false}},
  };
  for (const Case& c : cases) {
    const char letter = FileSwitchLetter(c.ledgerItem, c.before);
    EXPECT_EQ(SwitchedModes(letter, c.before), c.after) << c.ledgerItem << c.before.Log << c.before.Ledger;
  }
  // The buttons' letters.
  EXPECT_EQ(SwitchedModes(schedule, {true, true}), (TDataModes{false, false}));
  EXPECT_EQ(SwitchedModes(log, {true, true}), (TDataModes{true, false}));
  EXPECT_EQ(SwitchedModes(ledger, {false, false}), (TDataModes{true, true}));
}

TEST_F(MenuRules, LogKeepsTheSelectedDayUpToTheMonthAfterToday) {
  const int32_t today = DayNumberOfDate(2024, 3, 15);
  // The limit is the first of today's month plus the length of the selected
  // day's month: March 1 + 31 = April 1 for a March or May day, March 31
  // for an April day.
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 3, 20), today), DayNumberOfDate(2024, 3, 20));
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 1, 20), today), DayNumberOfDate(2024, 1, 20));
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 3, 31), today), DayNumberOfDate(2024, 3, 31));
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 4, 1), today), today);
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 5, 2), today), today);
}

TEST_F(MenuRules, DigitKeysShowTheEmployeeSlotTheyNameOnlyWhenItHasInitials) {
  TMainConfig main{};
  main.EmployeeInitials[2] = "CC";    // slot 3
  main.EmployeeInitials[14] = "OO";   // slot 15
  main.EmployeeInitials[9] = "TT";    // slot 10
  main.EmployeeInitials[6] = "SS";    // slot 7
  struct Case {
    int key;
    bool ctrl, alt;
    int shown;
    bool noFilter;
    TEmployeeKey expected;
  };
  const Case cases[] = {
      {'3', false, false, 0, true, {true, 3}},
      {'0', false, false, 3, true, {true, 0}},      // 0: everybody
      {'3', false, false, 3, true, {false, 0}},     // the slot already shown, no filter
      {'3', false, false, 3, false, {true, 3}},     // ... but with a person filter set
      {'4', false, false, 0, true, {false, 0}},     // slot 4 has no initials
      // Ctrl adds 10, Alt 20: the slot shown is the one checked.
      {'3', true, false, 0, true, {false, 0}},      // slot 13 is empty although slot 3 is not
      {'5', true, false, 0, true, {true, 15}},      // slot 15 is shown although slot 5 is empty
      {'0', true, false, 0, true, {true, 10}},
      {'7', false, true, 0, true, {false, 0}},      // slot 27 is empty
      {99, false, false, 0, true, {true, 3}},       // keypad 3
      {192, true, false, 0, true, {true, 10}},      // the grave-accent key with Ctrl: slot 10
      {192, false, false, 0, true, {true, 7}},      // plain: the user's own slot
      {'A', false, false, 0, true, {false, 0}},
  };
  for (const Case& c : cases) {
    const TEmployeeKey k = EmployeeDigitKey(c.key, c.ctrl, c.alt, c.shown, c.noFilter, 7, main);
    EXPECT_EQ(k.Acts, c.expected.Acts) << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
    EXPECT_EQ(k.Slot, c.expected.Slot) << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
  }
}

TEST_F(MenuRules, TextEditorsOfferTheirKindOfFile) {
  const std::pair<char, std::string> cases[] = {{'M', "DAM"}, {'L', "DAR"}, {'C', "DAK"}, {'G', "DAL"},
                                                {'S', "DAS"}, {'I', "DAX"}, {'B', "DAB"}, {'?', "DAB"}};
  for (const auto& [letter, ext] : cases) {
    const TEditorFileKind kind = EditorFileKind(letter);
    EXPECT_EQ(kind.DefaultExt, ext);
    EXPECT_NE(kind.Filter.find("." + ext + "|"), std::string::npos) << kind.Filter;
  }
  EXPECT_EQ(EditorFileKind('M').Filter, GetText(1751) + " (*.DAM)|*.DAM|");
  EXPECT_EQ(EditorFileKind('C').Filter, GetText(1256) + " (CHECK.DAK)|CHECK.DAK|");
}

// ---------------------------------------------------------------------------
// The stopwatch, on seconds of the day

TEST(Stopwatch, RunsPausesResumesAndStops) {
  TStopwatchState s;
  EXPECT_EQ(StopwatchClick(s, 1000, nullptr), TWatchClick::kStarted);
  EXPECT_TRUE(s.Running());
  TickStopwatch(s, 1090);
  EXPECT_EQ(s.Elapsed, 90);
  // The right button pauses it: the time stays.
  ToggleStopwatch(s, 1100);
  EXPECT_FALSE(s.Running());
  TickStopwatch(s, 1500);
  EXPECT_EQ(s.Elapsed, 100);
  // A click on a paused stopwatch resumes it rather than stopping it.
  EXPECT_EQ(StopwatchClick(s, 2000, nullptr), TWatchClick::kResumed);
  TickStopwatch(s, 2030);
  EXPECT_EQ(s.Elapsed, 130);
  // Stopping asks first with "/SW"; any answer but the first keeps it running.
  EXPECT_EQ(StopwatchClick(s, 2040, [] { return false; }), TWatchClick::kKeptRunning);
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(StopwatchClick(s, 2040, [] { return true; }), TWatchClick::kStopped);
  EXPECT_FALSE(s.On);
  // Started again, it counts from 0.
  EXPECT_EQ(StopwatchClick(s, 3000, nullptr), TWatchClick::kStarted);
  TickStopwatch(s, 3005);
  EXPECT_EQ(s.Elapsed, 5);
}

TEST(Stopwatch, ARunPastMidnightCountsOn) {
  TStopwatchState s;
  (void)StopwatchClick(s, 86390, nullptr);
  TickStopwatch(s, 20);
  EXPECT_EQ(s.Elapsed, 30);
}

TEST(Stopwatch, ButtonsMakeRoomForTheRunningStopwatch) {
  TStopwatchState s;
  TWatchPlaces off = WatchButtonPlaces(s, false);
  EXPECT_EQ(off.Watch, platform::Bounds(607, 0, 23, 22));
  EXPECT_EQ(off.Dial, platform::Bounds(583, 0, 23, 22));
  EXPECT_EQ(off.Email, platform::Bounds(556, 0, 23, 22));
  EXPECT_EQ(off.QuickLocateWidth, 92);
  EXPECT_EQ(off.Caption, "");
  EXPECT_EQ(WatchButtonPlaces(s, true).QuickLocateWidth, -1);
  s.On = true;
  s.Elapsed = 3723;
  const TWatchPlaces on = WatchButtonPlaces(s, true);
  EXPECT_EQ(on.Watch, platform::Bounds(562, 0, 70, 22));
  EXPECT_EQ(on.Dial, platform::Bounds(0, 0, 0, 0));
  EXPECT_EQ(on.QuickLocateWidth, 47);
  EXPECT_EQ(on.Caption, "01:02:03");
}

// ---------------------------------------------------------------------------
// The Suspenses and Restore menus from their files

TEST(SuspenseMenu, ListsTheParkedSlipsOfSlotsOneToNine) {
  test::TempDir dir;
  const std::string path = (dir.path() / "TMSLP.AB").string();
  platform::IoStatus status;
  EXPECT_TRUE(SuspenseItems(path, status).empty());
  std::string bytes;
  for (int i = 0; i <= 11; ++i) {
    TTimeSlipRecord rec{};
    // Slot 0 is the running slip; slot 4 is free; slots 10 and 11 are never listed.
    if (i != 4) rec.EventNum = 100 + i;
    rec.Label = "Slip " + std::to_string(i);
    uint8_t raw[TTimeSlipRecord::kSize];
    EncodeRecord(rec, raw);
    bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  std::ofstream(path, std::ios::binary) << bytes;
  const auto items = SuspenseItems(path, status);
  EXPECT_TRUE(status.ok());
  std::vector<int> slots;
  for (const TSuspenseItem& item : items) slots.push_back(item.Slot);
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));
  EXPECT_EQ(items[0].Caption, "Slip 1");
  // An empty file shows nothing.
  std::ofstream(path, std::ios::binary | std::ios::trunc);
  EXPECT_TRUE(SuspenseItems(path, status).empty());
}

TEST_F(MenuRules, RestoreMenuListsTheSetsAndTheOnDemandSetOnlyOnItsDay) {
  test::TempDir dir;
  platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
  const int32_t today = DayNumberOfDate(2024, 3, 15);
  auto make = [&](int n, int day) {
    const fs::path p = dir.path() / ("CFGMAIN.BA" + std::to_string(n));
    std::ofstream(p) << "x";
    platform::LocalDateTime t{2024, 3, day, 12, 0, 0, 0};
    int64_t ms = 0;
    ASSERT_TRUE(platform::EpochMsFromLocal(t, ms));
    fs::last_write_time(p, fs::file_time_type::clock::now() +
                               std::chrono::milliseconds(ms - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  std::chrono::system_clock::now().time_since_epoch())
                                                                  .count()));
  };
  make(0, 14);
  make(1, 14);
  make(3, 10);
  auto sets = [&] {
    std::vector<int> v;
    for (const TRestoreItem& item : RestoreItems(dir.str(), today)) v.push_back(item.Set);
    return v;
  };
  EXPECT_EQ(sets(), (std::vector<int>{1, 3}));
  make(0, 15);
  EXPECT_EQ(sets(), (std::vector<int>{0, 1, 3}));
  const auto items = RestoreItems(dir.str(), today);
  EXPECT_EQ(items[0].Caption, GetText(1864) + FormatDate(today, false, false));
  EXPECT_EQ(items[1].Caption, GetText(1747) + FormatDate(today - 1, false, false));
  platform::ClearTestClock();
}

}  // namespace
}  // namespace calvenor
