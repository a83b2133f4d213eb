// The day list of one copy of the program while another copy, on the same
// data directory, makes events: what the other copy wrote shows after this
// copy's next tick of the main timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/notices.h"
#include "events/schdedit.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_keys.h"
#include "tests/events/office.h"
#include "tests/screens/mainwindowoffice.h"
#include "tests/support/childprocess.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

// The record numbers of the day list's event lines.
std::vector<int32_t> ListedRecords(const TMonthScreen& w) {
  std::vector<int32_t> out;
  for (const TDayListLine& l : w.DayListLines().Lines)
    if (l.Kind == TDayLineKind::kEvent) out.push_back(l.RecNum);
  return out;
}

bool Listed(const TMonthScreen& w, int32_t n) {
  const std::vector<int32_t> listed = ListedRecords(w);
  return std::find(listed.begin(), listed.end(), n) != listed.end();
}

// Station CD makes events while AB's main window shows today in its day
// list: after AB's next tick each event of today is listed, whoever it is
// for and whatever day it began on; an event of another day is not.
TEST(DayListStations, AnotherStationsNewEventIsListedAfterTheNextTick) {
  test::TempDir dir;
  const int today = test::PrepareStationOffice(dir.path());
  ASSERT_NE(today, 0);
  // The notices of the events made for AB are answered No: the list is what
  // is looked at here.
  DialogHandler = [](std::string_view, int, std::string_view, std::string_view, std::string_view, int) { return 2; };

  // The timer fills the day list as the program wires it.
  MainCommands.FillDayList = [](int32_t day) { MonthScreen->FillDayList(day); };

  StartupInput.Args = {"/TU=AB"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  TMonthScreen& w = *MonthScreen;
  w.Show();
  platform::PumpEvents();
  ASSERT_FALSE(State.FatalStop);
  ASSERT_TRUE(State.OnNetwork);
  int minute = 1;
  auto tick = [&] {
    platform::SetTestClock({2005, 3, 10, 8 + minute / 60, minute % 60, 0, 0});
    ++minute;
    w.Timer1->Tick();
    platform::PumpEvents();
  };
  tick();  // the new user's configuration
  Records.DueAlarmIndex = 0;
  PersonalConfig.ScreenState = 1;  // the grid beside the day list
  State.SelectedDay = today;
  w.PaintMonth();
  platform::PumpEvents();
  ASSERT_TRUE(ListedRecords(w).empty());

  struct Case {
    const char* what;
    const char* kind;
    int first, last;  // days from today
    std::vector<std::string> people;
    bool listed;
  } const cases[] = {
      {"an event for AB", "once", 0, 0, {"AB"}, true},
      {"an event for everybody", "once", 0, 0, {}, true},
      {"an event for AB and EF", "once", 0, 0, {"EF", "AB"}, true},
      {"an event for AB tomorrow", "once", 1, 1, {"AB"}, false},
      {"an event of three days that began yesterday", "once", -1, 1, {"AB"}, true},
      {"a weekly series on today's weekday", "weekly", -7, 60, {"AB"}, true},
      {"a weekly series that began a week ago, everybody's", "weekly", -7, 60, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {dir.str(), "CD", c.what, c.kind, std::to_string(today + c.first),
                                     std::to_string(today + c.last)};
    args.insert(args.end(), c.people.begin(), c.people.end());
    test::ChildProcess station(test::HelperProgram("stations", "calvenor_dayevent_station"), args, 20000);
    const std::string made = station.ReadLine(30000);
    ASSERT_EQ(station.Wait(), 0) << made;
    ASSERT_EQ(made.rfind("made ", 0), 0u) << made;
    const int32_t n = std::stoi(made.substr(5));
    // The list shows the files as they were at its last fill ...
    EXPECT_FALSE(Listed(w, n));
    // ... and as they are after the next tick.
    tick();
    EXPECT_EQ(Listed(w, n), c.listed);
  }

  // Two events before one tick: the first for another day, the second for
  // today.
  std::vector<int32_t> made;
  for (int first : {2, 0}) {
    test::ChildProcess station(test::HelperProgram("stations", "calvenor_dayevent_station"),
                               {dir.str(), "CD", "Two at once", "once", std::to_string(today + first),
                                std::to_string(today + first), "AB"},
                               20000);
    const std::string line = station.ReadLine(30000);
    ASSERT_EQ(station.Wait(), 0) << line;
    made.push_back(std::stoi(line.substr(5)));
  }
  tick();
  EXPECT_TRUE(Listed(w, made[1])) << "today's event of two made before one tick";
  EXPECT_FALSE(Listed(w, made[0]));
  EXPECT_FALSE(platform::FileExists(UserSignalPath("AB")));

  DialogHandler = nullptr;
  MainCommands.FillDayList = nullptr;
  FormEntries.ConfigEditor = nullptr;
  MonthScreen->Free();
  platform::ClearQuitRequest();
  test::ClearStartupState();
  Switches = TSwitchFlags{};
  platform::ClearTestClock();
}

}  // namespace
}  // namespace calvenor
