#include "core/suntimes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/texts.h"
#include "tests/support/civildays.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::CivilDayNumber;
using test::DaysFromCivil;

class SunTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    savedMain_ = MainConfig;
    savedPersonal_ = PersonalConfig;
    savedPaths_ = Paths;
    savedMonth_ = DstMonth;
    savedYear_ = DstYearText;
    PersonalConfig.EuroTimes = 1;  // 24-hour times: "06:04"
    MainConfig.DstStartRule.clear();
    MainConfig.DstEndRule.clear();
  }
  void TearDown() override {
    MainConfig = savedMain_;
    PersonalConfig = savedPersonal_;
    Paths = savedPaths_;
    DstMonth = savedMonth_;
    DstYearText = savedYear_;
    TextList.clear();
  }

  // The office's place: degrees north, degrees west, hours behind Greenwich.
  static void Place(double latitude, double longitudeWest, double zoneWest) {
    MainConfig.Latitude = latitude;
    MainConfig.Longitude = longitudeWest;
    MainConfig.ZoneDifference = zoneWest;
  }

  // DstMonth and DstYearText of a day, as the callers set them.
  static void SetDstDay(int32_t day) {
    DstMonth = MonthOf(day);
    const int y = YearOf2(day);
    DstYearText.assign(std::string(1, char('0' + y / 10)) + char('0' + y % 10));
  }

  TMainConfig savedMain_;
  TPersonalConfig savedPersonal_;
  TPathTable savedPaths_;
  int32_t savedMonth_ = 0;
  ShortString<2> savedYear_;
};

// Minutes of a 24-hour "hh:mm" time.
int Minutes(const std::string& hhmm) { return std::atoi(hhmm.substr(0, 2).c_str()) * 60 + std::atoi(hhmm.substr(3, 2).c_str()); }

// ---------------------------------------------------------------------------
// Daylight saving

TEST_F(SunTimesTest, RulesAreReadAsDateOrWeekdayRules) {
  const struct {
    const char* rule;
    int month, day, weekday, occurrence;
    bool byWeekday;
  } cases[] = {
      {"0401", 4, 1, 0, 0, false},   {"1015", 10, 15, 0, 0, false}, {"0401 x", 4, 1, 0, 0, false},
      {"040101", 4, 0, 1, 1, true},  {"100105", 10, 0, 1, 5, true}, {"030008", 3, 0, 0, 8, true},
      {"", 0, 0, 0, 0, false},       {"ab01", 0, 1, 0, 0, false},
  };
  for (const auto& c : cases) {
    const TDstRule r = ParseDstRule(c.rule);
    EXPECT_EQ(r.Month, c.month) << c.rule;
    EXPECT_EQ(r.ByWeekday, c.byWeekday) << c.rule;
    if (c.byWeekday) {
      EXPECT_EQ(r.Weekday, c.weekday) << c.rule;
      EXPECT_EQ(r.Occurrence, c.occurrence) << c.rule;
    } else {
      EXPECT_EQ(r.Day, c.day) << c.rule;
    }
  }
}

TEST_F(SunTimesTest, BoundariesOfWeekdayRules) {
  const struct {
    const char* rule;
    int y, m, d;  // the boundary in the month of the rule
  } cases[] = {
      {"040101", 2022, 4, 3},   // first Sunday of April 2022
      {"040105", 2022, 4, 24},  // the fifth Sunday would be in May: the last one
      {"040108", 2022, 4, 24},
      {"040104", 2022, 4, 24},
      {"100105", 2023, 10, 29},  // last Sunday of October
      {"030105", 2024, 3, 31},   // last Sunday of March, on the 31st
      {"030101", 2024, 3, 3},
      {"110002", 2023, 11, 11},  // second Saturday
      {"110602", 2023, 11, 10},  // second Friday
      {"020105", 2024, 2, 25},   // last Sunday of a leap February
      {"1001", 2023, 10, 1},     // a date rule
  };
  for (const auto& c : cases) {
    SetDstDay(CivilDayNumber(c.y, c.m, 15));
    const TDstRule r = ParseDstRule(c.rule);
    EXPECT_EQ(DstBoundary('B', r, r.Month, r.Month), CivilDayNumber(c.y, c.m, c.d)) << c.rule;
  }
}

TEST_F(SunTimesTest, DaylightTimeByRulePairs) {
  const char* kUsStart = "040101";    // first Sunday of April
  const char* kUsEnd = "100105";      // last Sunday of October
  const char* kSouthStart = "100101";  // first Sunday of October
  const char* kSouthEnd = "040101";    // first Sunday of April
  const struct {
    const char *start, *end;
    int y, m, d;
    bool daylight;
  } cases[] = {
      {kUsStart, kUsEnd, 2023, 6, 15, true},
      {kUsStart, kUsEnd, 2023, 12, 15, false},
      {kUsStart, kUsEnd, 2023, 1, 15, false},
      {kUsStart, kUsEnd, 2023, 4, 1, false},   // the Saturday before
      {kUsStart, kUsEnd, 2023, 4, 2, true},    // the first Sunday
      {kUsStart, kUsEnd, 2023, 10, 28, true},
      {kUsStart, kUsEnd, 2023, 10, 29, false},  // the last Sunday ends it
      {kUsStart, kUsEnd, 2023, 11, 5, false},
      {kSouthStart, kSouthEnd, 2023, 1, 15, true},
      {kSouthStart, kSouthEnd, 2023, 6, 15, false},
      {kSouthStart, kSouthEnd, 2023, 12, 15, true},
      {kSouthStart, kSouthEnd, 2023, 4, 1, true},
      {kSouthStart, kSouthEnd, 2023, 4, 2, false},
      {kSouthStart, kSouthEnd, 2023, 9, 30, false},
      {kSouthStart, kSouthEnd, 2023, 10, 1, true},
      {kSouthStart, kSouthEnd, 2000, 1, 10, true},  // the start lies in October 1999
      {kSouthStart, kSouthEnd, 1999, 12, 31, true},  // the end lies in April 2000
      {"0401", "1001", 2023, 3, 31, false},         // date rules
      {"0401", "1001", 2023, 4, 1, true},
      {"0401", "1001", 2023, 9, 30, true},
      {"0401", "1001", 2023, 10, 1, false},
      {kUsStart, "1015", 2023, 10, 14, true},  // a weekday start with a date end
      {kUsStart, "1015", 2023, 10, 15, false},
      {"1001", "040101", 2024, 3, 20, true},  // a date start with a weekday end
      {"1001", "040101", 2024, 4, 7, false},
      {"", "", 2023, 6, 15, false},  // no rules
      {"1301", "1001", 2023, 6, 15, false},
      {"0401", "0001", 2023, 6, 15, false},
  };
  for (const auto& c : cases) {
    const int32_t day = CivilDayNumber(c.y, c.m, c.d);
    SetDstDay(day);
    EXPECT_EQ(InDaylightTime(day, c.start, c.end), c.daylight) << c.start << "-" << c.end << " " << c.y << "-"
                                                              << c.m << "-" << c.d;
  }
}

TEST_F(SunTimesTest, EveryDayOfAYearAgreesWithTheBoundaries) {
  // European rules: the last Sundays of March and October.
  for (int y : {1996, 2023, 2024}) {
    const int32_t start = CivilDayNumber(y, 3, 31) - int(DaysFromCivil(y, 3, 31) + 4) % 7;
    const int32_t end = CivilDayNumber(y, 10, 31) - int(DaysFromCivil(y, 10, 31) + 4) % 7;
    for (int32_t day = CivilDayNumber(y, 1, 1); day <= CivilDayNumber(y, 12, 31); ++day) {
      SetDstDay(day);
      ASSERT_EQ(InDaylightTime(day, "030105", "100105"), day >= start && day < end) << day;
    }
  }
}

// ---------------------------------------------------------------------------
// Julian days

TEST_F(SunTimesTest, JulianDayCounts) {
  EXPECT_DOUBLE_EQ(JulianDay(1, 2000, 1), 2451545);
  EXPECT_DOUBLE_EQ(JulianDay(1, 1900, 0), 2415020);
  EXPECT_DOUBLE_EQ(JulianDay(1, 1900, 0.5), 2415020.5);
  EXPECT_DOUBLE_EQ(JulianDay(3, 2024, 1) - JulianDay(2, 2024, 28), 2);  // 29 February
  EXPECT_DOUBLE_EQ(JulianDay(3, 2023, 1) - JulianDay(2, 2023, 28), 1);
  EXPECT_DOUBLE_EQ(JulianDay(1, 2024, 1) - JulianDay(1, 2023, 1), 365);
  EXPECT_DOUBLE_EQ(JulianDay(1, 2025, 1) - JulianDay(1, 2024, 1), 366);
  EXPECT_DOUBLE_EQ(JulianDay(1, 1984, 1), 2445701);
}

// ---------------------------------------------------------------------------
// Sunrise and sunset

TEST_F(SunTimesTest, SunTimesAgreeWithPublishedTables) {
  // Sunrise and sunset in standard time (no daylight saving), to the
  // minute, as the almanacs give them (upper limb on the horizon with the
  // standard refraction).
  const struct {
    const char* place;
    double latitude, longitudeWest, zoneWest;
    int y, m, d;
    const char *rise, *set;
  } cases[] = {
      {"London", 51.5074, 0.1278, 0, 2023, 3, 20, "06:04", "18:13"},
      {"London", 51.5074, 0.1278, 0, 2023, 6, 21, "03:43", "20:21"},
      {"London", 51.5074, 0.1278, 0, 2023, 9, 23, "05:48", "17:57"},
      {"London", 51.5074, 0.1278, 0, 2023, 12, 21, "08:04", "15:53"},
      {"London", 51.5074, 0.1278, 0, 1985, 3, 21, "06:01", "18:15"},
      {"New York", 40.7128, 74.0060, 5, 2023, 3, 20, "06:00", "18:08"},
      {"New York", 40.7128, 74.0060, 5, 2023, 6, 21, "04:25", "19:31"},
      {"New York", 40.7128, 74.0060, 5, 2023, 12, 21, "07:16", "16:32"},
      {"New York", 40.7128, 74.0060, 5, 2070, 12, 21, "07:17", "16:32"},
      {"Sydney", -33.8688, -151.2093, -10, 2023, 6, 21, "07:00", "16:54"},
      {"Sydney", -33.8688, -151.2093, -10, 2023, 12, 21, "04:41", "19:05"},
      {"Sydney", -33.8688, -151.2093, -10, 2024, 3, 20, "05:58", "18:06"},
      {"Tokyo", 35.6762, -139.6503, -9, 2023, 6, 21, "04:26", "19:00"},
      {"Tokyo", 35.6762, -139.6503, -9, 2023, 9, 23, "05:30", "17:38"},
      {"Quito", -0.1807, 78.4678, 5, 2023, 3, 20, "06:18", "18:25"},
      {"Quito", -0.1807, 78.4678, 5, 2023, 12, 21, "06:08", "18:16"},
      {"Delhi", 28.6139, -77.2090, -5.5, 2023, 6, 21, "05:24", "19:22"},
      {"Delhi", 28.6139, -77.2090, -5.5, 2023, 12, 21, "07:09", "17:29"},
      {"Cape Town", -33.9249, -18.4241, -2, 2023, 12, 21, "05:32", "19:57"},
      {"Cape Town", -33.9249, -18.4241, -2, 2000, 6, 21, "07:51", "17:45"},
  };
  const std::string rise = GetText(510) + " ", set = "  " + GetText(511) + " ";
  for (const auto& c : cases) {
    Place(c.latitude, c.longitudeWest, c.zoneWest);
    const std::string text = SunriseSunset(CivilDayNumber(c.y, c.m, c.d));
    SCOPED_TRACE(std::string(c.place) + " " + std::to_string(c.y) + "-" + std::to_string(c.m) + "-" +
                 std::to_string(c.d) + ": " + text);
    ASSERT_EQ(text.substr(0, rise.size()), rise);
    const size_t at = text.find(set);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(std::abs(Minutes(text.substr(rise.size(), 5)) - Minutes(c.rise)), 2);
    EXPECT_LE(std::abs(Minutes(text.substr(at + set.size(), 5)) - Minutes(c.set)), 2);
  }
}

TEST_F(SunTimesTest, DaylightTimeMovesBothTimesByAnHour) {
  // London on 21 June 2023 in summer time: sunrise 04:43, sunset 21:21.
  Place(51.5074, 0.1278, 0);
  MainConfig.DstStartRule = "030105";
  MainConfig.DstEndRule = "100105";
  const std::string summer = SunriseSunset(CivilDayNumber(2023, 6, 21));
  EXPECT_LE(std::abs(Minutes(summer.substr(GetText(510).size() + 1, 5)) - Minutes("04:43")), 2) << summer;
  // In December the same rules leave the times alone.
  const std::string winter = SunriseSunset(CivilDayNumber(2023, 12, 21));
  EXPECT_LE(std::abs(Minutes(winter.substr(GetText(510).size() + 1, 5)) - Minutes("08:04")), 2) << winter;
  // An end rule of 3 characters or fewer switches daylight time off.
  MainConfig.DstEndRule = "100";
  const std::string off = SunriseSunset(CivilDayNumber(2023, 6, 21));
  EXPECT_LE(std::abs(Minutes(off.substr(GetText(510).size() + 1, 5)) - Minutes("03:43")), 2) << off;
}

TEST_F(SunTimesTest, TwelveHourTextShape) {
  PersonalConfig.EuroTimes = 0;
  Place(40.7128, 74.0060, 5);
  const std::string text = SunriseSunset(CivilDayNumber(2023, 6, 21));
  // "Sunrise 4:24 AM  Sunset 7:30 PM"
  const std::string rise = GetText(510) + " ";
  ASSERT_EQ(text.substr(0, rise.size()), rise) << text;
  EXPECT_NE(text.find(" AM  " + GetText(511) + " "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 3), " PM") << text;
  EXPECT_LE(text.size(), 40u);
}

TEST_F(SunTimesTest, PolarNightAndMidnightSun) {
  Place(70.0, -25.0, -1);
  for (int d : {21, 28}) {
    EXPECT_EQ(SunriseSunset(CivilDayNumber(2023, 12, d)), "No Sun");
    EXPECT_EQ(SunriseSunset(CivilDayNumber(2023, 6, d)), GetText(509));
  }
  // The south has them the other way round.
  Place(-70.0, 0, 0);
  EXPECT_EQ(SunriseSunset(CivilDayNumber(2023, 6, 21)), "No Sun");
  EXPECT_EQ(SunriseSunset(CivilDayNumber(2023, 12, 21)), GetText(509));
}

TEST_F(SunTimesTest, TimesPastMidnightShowAsClockTimes) {
  // Reykjavik's midsummer sunset comes just after midnight; a place far
  // east of its zone's meridian has its sunset after midnight too.
  Place(64.1466, 21.9426, 0);
  std::string text = SunriseSunset(CivilDayNumber(2023, 6, 21));
  const std::string set = "  " + GetText(511) + " ";
  size_t at = text.find(set);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_LE(Minutes(text.substr(at + set.size(), 5)), 10) << text;
  Place(0, 0, -10);  // 10 hours ahead of Greenwich on the Greenwich meridian
  text = SunriseSunset(CivilDayNumber(2023, 3, 20));
  at = text.find(set);
  ASSERT_NE(at, std::string::npos) << text;
  // At 0 north, 0 east on 20 March 2023 the sun rises at 06:04 and sets at
  // 18:11 Greenwich time.
  EXPECT_NEAR(Minutes(text.substr(GetText(510).size() + 1, 5)), 16 * 60 + 4, 2) << text;
  EXPECT_NEAR(Minutes(text.substr(at + set.size(), 5)), 4 * 60 + 11, 2) << text;
}

TEST_F(SunTimesTest, NoTimesWithoutATimeZone) {
  Place(51.5074, 0.1278, -99);
  EXPECT_EQ(SunriseSunset(CivilDayNumber(2023, 6, 21)), "");
}

TEST_F(SunTimesTest, SetsTheDaylightMonthAndYearOfItsDay) {
  Place(51.5074, 0.1278, 0);
  MainConfig.DstStartRule = "030105";
  MainConfig.DstEndRule = "100105";
  DstMonth = 1;
  DstYearText = "99";
  SunriseSunset(CivilDayNumber(2005, 7, 1));
  EXPECT_EQ(DstMonth, 7);
  EXPECT_EQ(DstYearText.str(), "05");
}

}  // namespace
}  // namespace calvenor
