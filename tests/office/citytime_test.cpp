/*
 * Checks the path from a line of the CITIES file to a city's clock and to the office's own zone
 * settings. The plain tests feed parsed lines to the time calculation, first with worked cases and
 * then against the system's zone database. The CityTimesForm tests open the window on a small file
 * of their own and drive it with keys and clicks. Settings, clock and program paths are
 * process-wide, so the fixture resets them before each test and detaches its clock and desktop
 * record afterwards. One sign rule runs through it all: a file offset counts hours ahead of
 * universal time, while the office's zone difference is its negative.
 */
#include "office/citytime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/keys.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

// The cities of the program's own CITIES file, by name.
std::map<std::string, CityEntry> ProgramCities() {
  // A failed read is reported but does not stop here, so callers then get an empty map and their
  // at() lookups throw.
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadCitiesFile((test::SourceDir() / "resources" / "CITIES").string(), lines));
  std::map<std::string, CityEntry> cities;
  // The key is the trimmed name from the first 34 columns. Should a name occur twice, the later
  // line replaces the earlier one.
  for (const std::string& line : lines) cities[TrimStr(line.substr(0, 34))] = ParseCityLine(line);
  return cities;
}

// Half carries a sign of its own beside the whole hours: -3.5 gives -3 and -1, and 0.5 gives 0 and
// -1 while Value stays 0.5. A fraction other than a half survives in Value alone, as 5.75 shows.
// Text that is no number with a decimal point, such as "5,5" or "1-2", gives zero throughout
// instead of a partly read number.
TEST(CityTimes, OffsetsReadAsWholeAndHalfHours) {
  struct Case {
    std::string text;
    int hours, half;
    double value;
  };
  const Case cases[] = {
      {"   -5", -5, 0, -5},  {"  5.5", 5, 1, 5.5},   {" -3.5", -3, -1, -3.5}, {"+10  ", 10, 0, 10},
      {"5.75", 5, 1, 5.75},  {"  0.5", 0, -1, 0.5},  {"  abc", 0, 0, 0},      {"     ", 0, 0, 0},
      {"5,5", 0, 0, 0},      {"1-2", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ZoneOffset z = ParseCityOffset(c.text);
    EXPECT_EQ(z.Hours, c.hours) << c.text;
    EXPECT_EQ(z.Half, c.half) << c.text;
    EXPECT_DOUBLE_EQ(z.Value, c.value) << c.text;
  }
}

// A city line of the file's columns.
std::string CityFileLine(const std::string& name, const std::string& offset, const std::string& start = "",
                         const std::string& end = "", const std::string& zone = "") {
  // Counted from 0, the name fills columns 0 to 33, the offset 34 to 38, the zone name 40 to 63,
  // the start rule 64 to 69 and the end rule 73 to 78. With an empty start the end is dropped as
  // well and the line stops at 64 characters.
  std::string line = PadStr(name, 34) + PadStr(offset, -5) + " " + PadStr(zone, 24);
  if (!start.empty()) line += start + "   " + end;
  return line;
}

// The calculation goes from office time to universal time and on to the city. With a zone
// difference of 5, 14:30 is 19:30 universal; nine hours on makes 28:30, so 430 with a day shift of
// 1. Landing exactly on midnight gives 2400 with no shift, not 0 on the next day.
TEST(CityTimes, TheCitysTimeFromTheOfficesZoneAndItsOwn) {
  // A July day lies inside the northern rules used below and outside the southern pair, whose
  // start comes later in the year than its end. Moving this date would change the expected results
  // of the daylight-saving rows.
  const int32_t july = DayNumberOfDate(2024, 7, 10);
  struct Case {
    std::string name;
    double zone;  // the office's zone difference
    bool officeDst;
    std::string line;
    int officeHHMM;
    int hhmm, dayShift;
    bool cityDst;
  };
  const Case cases[] = {
      {"office at +5.5, city at 5.5: the office's time", -5.5, false, CityFileLine("A", "5.5"), 1015, 1015, 0, false},
      {"office at -3.5, city at 5.5: nine hours on", 3.5, false, CityFileLine("B", "5.5"), 1015, 1915, 0, false},
      {"office at -3.5, city at -3.5", 3.5, false, CityFileLine("C", "-3.5"), 1015, 1015, 0, false},
      {"past midnight: the next day", 5, false, CityFileLine("D", "9"), 1430, 430, 1, false},
      {"behind midnight: the previous day", -9, false, CityFileLine("E", "-5"), 1200, 2200, -1, false},
      {"exactly midnight stays on the day", 0, false, CityFileLine("F", "2"), 2200, 2400, 0, false},
      {"the office's daylight saving is taken off", 5, true, CityFileLine("G", "0"), 1300, 1700, 0, false},
      {"the city's daylight saving is added", 5, true, CityFileLine("H", "1", "030105", "100105"), 1300, 1900, 0, true},
      {"southern rules: no daylight saving in July", 0, false, CityFileLine("I", "10", "100101", "040101"), 1200, 2200,
       0, false},
      {"a line shorter than 77 characters has no daylight saving", 0, false,
       CityFileLine("J", "1", "030105", "100"), 1200, 1300, 0, false},
      {"a line of 77 characters with column 76 set has it", 0, false, CityFileLine("K", "1", "030105", "1001"), 1200,
       1400, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CityEntry city = ParseCityLine(c.line);
    // In the row for city H the office's 1300 loses its daylight hour to become 1200, the zone
    // difference of 5 makes it 1700 universal, and the city's offset and daylight hour bring it to
    // 1900.
    const CityClock clock = CityTimeOf(city, c.officeHHMM, c.zone, c.officeDst, july);
    EXPECT_EQ(clock.HHMM, c.hhmm);
    EXPECT_EQ(clock.DayShift, c.dayShift);
    EXPECT_EQ(clock.OnDst, c.cityDst);
  }
}

// Local time of a universal time in a zone of the system's zone database.
struct WallClock {
  // The day is a day number like DayNumberOfDate gives, so two clocks can be compared by adding a
  // day shift. The time is hours times 100 plus minutes, from 0 to 2359; unlike CityClock it has
  // no 2400.
  int32_t day = 0;
  int hhmm = 0;
};
// Switches the TZ variable of the whole process for one conversion and then puts it back, so it
// must not run beside other threads that use local time or the environment.
WallClock WallClockIn(const char* zone, time_t utc) {
  const char* old = getenv("TZ");
  // A copy is needed because the pointer from getenv may no longer hold the old value once setenv
  // has replaced it.
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", zone, 1);
  // localtime_r is not required to look at TZ itself, so tzset has to load the new zone first. The
  // second call below does the same for the restored one.
  tzset();
  tm local{};
  localtime_r(&utc, &local);
  // A TZ that was not set must be removed again: an empty value means universal time, not the
  // machine's default zone.
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  return {DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_hour * 100 + local.tm_min};
}

// timegm reads the fields as universal time whatever TZ holds, where mktime would apply the local
// zone. The zeroed struct leaves the seconds at 0.
time_t Utc(int year, int month, int day, int hour, int minute) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return timegm(&t);
}

// The times of the program's cities, checked against the system's time-zone
// database at moments on either side of the daylight-saving changes of 2024
// (never on a day of change: the list counts daylight saving by whole days).
TEST(CityTimes, AgreeWithTheTimeZoneDatabase) {
  // Without the database the C library would take the zone names for something like universal
  // time, and the comparisons would fail for reasons unrelated to the city list.
  if (!fs::exists("/usr/share/zoneinfo/America/New_York")) GTEST_SKIP() << "no time-zone database";
  const auto cities = ProgramCities();
  struct Office {
    const char* zone;
    const char* city;  // the office's city in the file
  };
  const Office offices[] = {{"America/New_York", "New York"}, {"Europe/Berlin", "Berlin"}, {"Asia/Kolkata", "Kolkata"},
                            {"Australia/Sydney", "Sydney"}};
  const std::pair<const char*, const char*> targets[] = {
      {"London", "Europe/London"},         {"Sydney", "Australia/Sydney"},   {"Adelaide", "Australia/Adelaide"},
      {"St. John's", "America/St_Johns"},  {"Phoenix", "America/Phoenix"},   {"Kolkata", "Asia/Kolkata"},
      {"Auckland", "Pacific/Auckland"},    {"Tokyo", "Asia/Tokyo"},          {"Los Angeles", "America/Los_Angeles"},
      {"Tehran", "Asia/Tehran"},           {"Honolulu", "Pacific/Honolulu"}, {"New York", "America/New_York"}};
  // The moments include spells when regions disagree: on 20 March New York has changed its clocks
  // and Berlin has not, and on 2 November Berlin has changed back and New York has not. Hours near
  // midnight make the local dates differ too, as 00:30 on 1 December is still 30 November in New
  // York.
  const time_t moments[] = {Utc(2024, 1, 15, 12, 0),  Utc(2024, 3, 20, 23, 40), Utc(2024, 4, 20, 3, 10),
                            Utc(2024, 7, 1, 12, 0),   Utc(2024, 10, 15, 18, 5), Utc(2024, 11, 2, 12, 0),
                            Utc(2024, 12, 1, 0, 30)};
  for (const Office& office : offices) {
    const CityEntry& home = cities.at(office.city);
    // New York's offset of -5 becomes a zone difference of 5. The file's offset is standard time,
    // so daylight saving has to be passed separately.
    const double zone = -home.Offset.Value;
    for (time_t moment : moments) {
      const WallClock here = WallClockIn(office.zone, moment);
      // Just OnDst is used from this result; the 1200 and the zero zone are fillers. The office's
      // local day is what decides whether its own rules apply.
      const CityClock own = CityTimeOf(home, 1200, 0, false, here.day);  // the office's own daylight saving
      for (const auto& [name, zoneName] : targets) {
        SCOPED_TRACE(std::string(office.city) + " -> " + name + " at " + std::to_string(moment));
        const WallClock there = WallClockIn(zoneName, moment);
        const CityClock clock = CityTimeOf(cities.at(name), here.hhmm, zone, own.OnDst, here.day);
        // 24:00 of a day is 00:00 of the next.
        const bool midnight = clock.HHMM == 2400;
        EXPECT_EQ(midnight ? 0 : clock.HHMM, there.hhmm);
        EXPECT_EQ(here.day + clock.DayShift + (midnight ? 1 : 0), there.day);
      }
    }
  }
}

// The pick line moves the offset behind the blanked columns 34 to 63, to column 64, with the rules
// at 94 and 103. TakeCityZone reads those columns back, so the two functions have to agree on
// them. The offset -3.5 is stored as a zone difference of 3.5.
TEST(CityTimes, ThePickLineAndTheZoneTakenFromIt) {
  const std::string line = CityFileLine("St. John's", "-3.5", "030102", "110101");
  const std::string pick = PickCityLine(line);
  EXPECT_EQ(pick.substr(0, 34), line.substr(0, 34));
  EXPECT_EQ(pick.substr(34, 30), std::string(30, ' '));
  EXPECT_EQ(pick.substr(64, 5), " -3.5");
  EXPECT_EQ(pick.substr(94, 6), "030102");
  EXPECT_EQ(pick.substr(103, 6), "110101");
  MainConfig = TMainConfig{};
  State.DecimalSep = ',';  // the file's numbers are read with a point all the same
  TakeCityZone(pick);
  State.DecimalSep = '.';
  EXPECT_DOUBLE_EQ(MainConfig.ZoneDifference.value(), 3.5);
  EXPECT_EQ(MainConfig.DstStartRule.str(), "030102");
  EXPECT_EQ(MainConfig.DstEndRule.str(), "110101");
  // A city without daylight saving leaves no rules.
  TakeCityZone(PickCityLine(CityFileLine("Tokyo", "9")));
  // The previous call left two rules in MainConfig, so the empty strings below show that they were
  // cleared and not merely never set.
  EXPECT_DOUBLE_EQ(MainConfig.ZoneDifference.value(), -9);
  EXPECT_EQ(MainConfig.DstStartRule.str(), "");
  EXPECT_EQ(MainConfig.DstEndRule.str(), "");
}

// The window on a program directory with a small CITIES file, the office in
// Berlin on 10 July 2024 at 14:30.
class CityTimesForm : public testing::Test {
 protected:
  // Berlin's offset of 1 is a zone difference of -1. With daylight saving in force in July, 14:30
  // in the office is 12:30 universal, the figure behind the times expected below. A failed ASSERT
  // here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    Paths = TPathTable{};
    Paths.ProgramDir = prog_.str();
    State = TStartupState{};
    PersonalConfig = TPersonalConfig{};
    PersonalConfig.EuroTimes = 1;
    MainConfig = TMainConfig{};
    MainConfig.ZoneDifference = -1;
    MainConfig.DstStartRule = "030105";
    MainConfig.DstEndRule = "100105";
    Switches = TSwitchFlags{};
    SetupMode = false;
    platform::SetTestClock({2024, 7, 10, 14, 30, 0, 0});
    // State.Today is kept apart from the test clock, so both must be given the same date.
    State.Today = DayNumberOfDate(2024, 7, 10);
    platform::RecordDesktopActions(&desktop_);
  }
  // Runs before the fixture's members are destroyed, so the desktop record is detached while
  // desktop_ still exists.
  void TearDown() override {
    platform::ClearTestClock();
    platform::RecordDesktopActions(nullptr);
    SetupMode = false;
  }
  void WriteCities(const std::vector<std::string>& lines) {
    // The two heading lines are not listed as cities: with no lines given, the file still yields
    // an empty list.
    std::string text = "City heading\r\n------\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    test::WriteFile(prog_ / "CITIES", text);
  }
  // Runs whileShown while the window is up. The callback has to close the window by a key, a click
  // or a modal result, since ShowModal returns only then. PickMode is set after creation and
  // before showing, and the form is freed before Open returns, so a callback must not keep the
  // reference.
  void Open(std::function<void(TCityTimes&)> whileShown, uint8_t pickMode = 0) {
    test::TestUi ui;
    ui.Form("TCityTimes", [&](TForm& f) { whileShown(static_cast<TCityTimes&>(f)); });
    auto* form = platform::CreateForm<TCityTimes>(nullptr);
    form->PickMode = pickMode;
    form->ShowModal();
    form->Free();
  }

  test::TempDir prog_;
  platform::DesktopRecord desktop_;
};

// From 12:30 universal, Tokyo is at 21:30, London with its daylight hour at 13:30 and Honolulu at
// 02:30. Auckland reaches 00:30 on the next day, so its line ends in the date. Text 517 marks the
// cities without daylight saving at this moment, and London gets ten blanks in its place.
TEST_F(CityTimesForm, PlainModeListsEachCitysTimeNow) {
  WriteCities({CityFileLine("Tokyo", "9"), CityFileLine("London", "0", "030105", "100105"),
               CityFileLine("Honolulu", "-10"), "", CityFileLine("Auckland", "12", "090105", "040101")});
  Open([](TCityTimes& f) {
    EXPECT_EQ(f.Caption(), GetText(513));
    EXPECT_NE(f.Caption(), GetText(516)) << "the world's times, not the zone pick";
    EXPECT_EQ(f.HeadingLabel->Caption(), GetText(518));
    EXPECT_EQ(f.OKbtn->Caption(), GetText(29));
    EXPECT_FALSE(f.CancelBtn->Visible());
    EXPECT_EQ(f.LocalDstCorrection(), -60);
    ASSERT_EQ(f.CityListBox->Count(), 5);
    const std::string note = PadStr("  " + GetText(517), 10);
    EXPECT_EQ(f.CityListBox->Items()->Strings(0), PadStr("Tokyo", 34) + "   21:30" + note);
    EXPECT_EQ(f.CityListBox->Items()->Strings(1), PadStr("London", 34) + "   13:30" + std::string(10, ' '));
    EXPECT_EQ(f.CityListBox->Items()->Strings(2), PadStr("Honolulu", 34) + "   02:30" + note);
    EXPECT_EQ(f.CityListBox->Items()->Strings(3), std::string(34, ' ') + "   12:30" + note);  // an empty line
    EXPECT_EQ(f.CityListBox->Items()->Strings(4), PadStr("Auckland", 34) + "   00:30" + note + "  11/7/24");
    EXPECT_EQ(f.CityListBox->ItemIndex(), -1);
    platform::SimulateKey(&f, platform::VK_ESCAPE);  // OK is the cancel button
  });
}

// The temporary directory starts without a CITIES file, so the first window runs with none and the
// second with its headings alone.
TEST_F(CityTimesForm, AMissingOrHeadingOnlyFileGivesAnEmptyList) {
  Open([](TCityTimes& f) {
    EXPECT_EQ(f.CityListBox->Count(), 0);
    f.SetModalResult(platform::mrOk);
  });
  WriteCities({});
  Open([](TCityTimes& f) {
    EXPECT_EQ(f.CityListBox->Count(), 0);
    f.SetModalResult(platform::mrOk);
  });
}

// Opens the pick three times on one file, and each round starts from the settings the last one
// left: first Berlin, which matches neither line, then St. John's, then an office without a zone.
// The order of the rounds therefore matters.
TEST_F(CityTimesForm, PickModeSetsTheOfficesZone) {
  WriteCities({CityFileLine("Tokyo", "9"), CityFileLine("St. John's", "-3.5", "030102", "110101")});
  Open([&](TCityTimes& f) {
    EXPECT_EQ(f.Caption(), GetText(516));
    EXPECT_EQ(f.HeadingLabel->Caption(), GetText(514));
    EXPECT_TRUE(f.CancelBtn->Visible());
    EXPECT_EQ(f.OKbtn->Caption(), GetText(74));
    EXPECT_EQ(f.CityListBox->Items()->Strings(1), PickCityLine(CityFileLine("St. John's", "-3.5", "030102", "110101")));
    EXPECT_FALSE(f.CityListBox->Selected(0));
    EXPECT_FALSE(f.CityListBox->Selected(1)) << "the office's zone is in no line";
    {
      // Nothing selected: a beep and a word on what to do; the window stays.
      test::MessageBoxes boxes;
      // The answer has to be queued before the click, because the message is shown and answered
      // inside it.
      boxes.Answer(1);
      platform::SimulateClick(f.OKbtn, 5, 5);
      EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(2920)});
    }
    EXPECT_EQ(desktop_.beeps, 1);
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    f.CityListBox->SetItemIndex(1);
    platform::SimulateKey(f.CityListBox, platform::VK_RETURN);
  }, 1);
  EXPECT_DOUBLE_EQ(MainConfig.ZoneDifference.value(), 3.5);
  EXPECT_EQ(MainConfig.DstStartRule.str(), "030102");

  // Cancel changes nothing. The office's zone is selected as the pick opens.
  Open([&](TCityTimes& f) {
    EXPECT_EQ(f.CityListBox->ItemIndex(), 1);
    EXPECT_TRUE(f.CityListBox->Selected(1));
    f.CityListBox->SetItemIndex(0);
    platform::SimulateClick(f.CancelBtn, 5, 5);
  }, 1);
  EXPECT_DOUBLE_EQ(MainConfig.ZoneDifference.value(), 3.5);

  // During the first setup (no zone yet) there is no Cancel: Esc presses OK.
  SetupMode = true;
  // The value -99 stands for an office that has no zone yet, as in the OfficeZoneCity cases below.
  MainConfig.ZoneDifference = -99;
  Open([&](TCityTimes& f) {
    EXPECT_FALSE(f.CancelBtn->Visible());
    {
      test::MessageBoxes boxes;
      boxes.Answer(1);
      platform::SimulateKey(&f, platform::VK_ESCAPE);
    }
    // The record counts over all the windows of this test, so 2 means one new beep.
    EXPECT_EQ(desktop_.beeps, 2);
    f.CityListBox->SetItemIndex(0);
    platform::SimulateKey(&f, platform::VK_ESCAPE);
  }, 1);
  EXPECT_DOUBLE_EQ(MainConfig.ZoneDifference.value(), -9);
}

// The city that stands for the office's zone: by offset and rules, or for
// an office without a zone yet by the machine's zone name.
TEST(CityTimes, TheOfficesZoneCity) {
  // The empty line at index 0 parses to offset 0 but must not be picked, which the universal-time
  // case with offset 0 below checks by expecting -1. Lagos and Berlin share offset 1, so the rules
  // have to tell them apart.
  const std::vector<CityEntry> cities = {
      ParseCityLine(""),
      ParseCityLine(CityFileLine("Lagos", "1", "", "", "Africa/Lagos")),
      ParseCityLine(CityFileLine("Berlin", "1", "030105", "100105", "Europe/Berlin")),
      ParseCityLine(CityFileLine("Mumbai", "5.5", "", "", "Asia/Kolkata")),
  };
  struct Case {
    double zone;
    const char* start;
    const char* end;
    const char* system;
    int city;
  };
  const Case cases[] = {
      {-1, "030105", "100105", "", 2},        {-1, "", "", "", 1},
      {-5.5, "", "", "Europe/Berlin", 3},     {-99, "", "", "Europe/Berlin", 2},
      {-99, "", "", "Asia/Kolkata", 3},       {-99, "", "", "", -1},
      {-3, "", "", "", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OfficeZoneCity(cities, c.zone, c.start, c.end, c.system), c.city) << c.zone << " " << c.system;
  // A machine whose zone has no city of its name ("UTC"): the first city of
  // its offset; an office with a zone of its own keeps to that.
  EXPECT_EQ(OfficeZoneCity(cities, -99, "", "", "Etc/GMT-1", 1), 1);
  // The last argument is the machine's offset counted like the file's, ahead of universal time, so
  // 5.5 finds Mumbai, whereas the office's own zone would be -5.5.
  EXPECT_EQ(OfficeZoneCity(cities, -99, "", "", "UTC", 5.5), 3);
  EXPECT_EQ(OfficeZoneCity(cities, -99, "", "", "UTC", 0), -1);
  EXPECT_EQ(OfficeZoneCity(cities, -3, "", "", "UTC", 1), -1);
}

TEST_F(CityTimesForm, PicturesOfBothModes) {
  fs::copy_file(test::SourceDir() / "resources" / "CITIES", prog_ / "CITIES");
  Open([](TCityTimes& f) {
    EXPECT_GT(f.CityListBox->Count(), 80);
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("city-times.png").string()));
    f.SetModalResult(platform::mrOk);
  });
  // The second picture goes through ShowCityTimes instead of Open, so it also checks that the mode
  // reaches the form. The TestUi must exist before that call to take the window over.
  test::TestUi ui;
  ui.Form("TCityTimes", [](TForm& f) {
    auto& c = static_cast<TCityTimes&>(f);
    EXPECT_EQ(c.PickMode, 1);
    c.CityListBox->SetItemIndex(3);
    EXPECT_TRUE(c.SaveFormImage(test::TestImagePath("city-times-pick.png").string()));
    c.SetModalResult(platform::mrCancel);
  });
  ShowCityTimes(1);
}

}  // namespace
}  // namespace calvenor
