/*
 * Checks the Christian, Hebrew and Islamic calendar routines against date formulas computed here
 * and against published dates. Day numbers count 1 January 1984 as day 1, and the helpers convert
 * the formulas' results to that count. The fixture loads the texts, points the program directory
 * at copies of the two Hebrew table files, and loads the tables before a test body runs. The
 * routines read global settings, tables and texts, so a test that needs other tables changes the
 * globals and calls LoadHolidayTables again, and the fixture restores the saved globals
 * afterwards. Expected strings are built from numbered texts, not literals, so the tests check
 * which text is chosen and how the parts are joined.
 */
#include "core/holidays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "tests/support/civildays.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::WriteFile;

// ---------------------------------------------------------------------------
// Calendar arithmetic of the tests' own, independent of the program's.

using test::CivilDayNumber;
using test::DaysFromCivil;

// A day count where day 1 is 1 January of the year 1 (Gregorian).
long FixedDay(int y, int m, int d) { return DaysFromCivil(y, m, d) + 719163; }
// Subtracting 31 December 1983 makes 1 January 1984 day 1. That day was a Sunday, which is why the
// tests below can read Mod7(day) == 0 as a Saturday.
int32_t DayFromFixed(long fixed) { return int32_t(fixed - FixedDay(1983, 12, 31)); }

// Easter Sunday by the anonymous Gregorian algorithm.
int32_t AnonymousEaster(int y) {
  // Here a is the year's place in the 19-year lunar cycle, and b and c split off the century,
  // whose leap-day exceptions need their own terms. For 2023: a = 9, b = 20, c = 23, d = 5, e = 0,
  // f = 1, g = 6.
  const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  // For 2023 this gives h = 195 % 30 = 15, and then l = 24 % 7 = 3 and m = 240 / 451 = 0.
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  // Month and day are the quotient and remainder of one sum. For 2023 it is 15 + 3 - 0 + 114 =
  // 132, so the month is 132 / 31 = 4 and the day 132 % 31 + 1 = 9, that is 9 April.
  const int month = (h + l - 7 * m + 114) / 31;
  const int day = (h + l - 7 * m + 114) % 31 + 1;
  return CivilDayNumber(y, month, day);
}

// The Hebrew New Year by the compact form of the calendar's rules: days
// elapsed from the epoch to the molad of Tishri with the noon and weekday
// postponements folded in, then the corrections that keep year lengths
// valid.
long HebrewElapsedDays(long y) {
  // Nineteen years hold 235 months, so this integer division counts the whole months before year
  // y; for year 1 it is 1 / 19 = 0.
  const long months = (235 * y - 234) / 19;
  // A day has 25920 parts (24 hours of 1080). A month is 29 days and 13753 parts, so the whole 29
  // days are added separately below and only the excess is counted in parts.
  const long parts = 12084 + 13753 * months;
  long day = 29 * months + parts / 25920;
  // Moves a new year off the three weekdays it may not fall on, Sunday, Wednesday and Friday. For
  // 5784 the day comes to 2112205, and 3 * 2112206 % 7 = 1, so it moves on by one, from Friday to
  // Saturday 16 September 2023.
  if ((3 * (day + 1)) % 7 < 3) ++day;
  return day;
}
long HebrewNewYearFixed(long y) {
  // Both neighbouring years are needed, because whether this new year must move depends on the
  // uncorrected lengths of this year and of the one before.
  const long ny0 = HebrewElapsedDays(y - 1), ny1 = HebrewElapsedDays(y), ny2 = HebrewElapsedDays(y + 1);
  // A year of 356 days is not allowed, so its start moves two days later and leaves 354. A
  // previous year of 382 days is not allowed either, so this start moves one day and makes it 383.
  const long correction = (ny2 - ny1 == 356) ? 2 : (ny1 - ny0 == 382) ? 1 : 0;
  return -1373427 + ny1 + correction;
}
int32_t HebrewNewYear(long y) { return DayFromFixed(HebrewNewYearFixed(y)); }
// Picks 7 leap years in each 19. For 5784, 7 * 5784 + 1 = 40489 is divisible by 19, so the
// remainder 0 makes it a leap year.
bool HebrewLeap(long y) { return (7 * y + 1) % 19 < 7; }
int HebrewYearLength(long y) { return HebrewNewYear(y + 1) - HebrewNewYear(y); }

// The months of a Hebrew year as (month number, days): Adar I (6) only in a
// leap year.
std::vector<std::pair<int, int>> HebrewMonths(long y) {
  const int length = HebrewYearLength(y);
  std::vector<std::pair<int, int>> months = {{1, 30}, {2, length % 10 == 5 ? 30 : 29}, {3, length % 10 == 3 ? 29 : 30},
                                             {4, 29}, {5, 30}};
  // Month 6 has to go in before the fixed tail, because HebrewDayNumber adds up the lengths in
  // list order. Month numbers from 7 on stay the same in both kinds of year; a common year just
  // skips 6.
  if (HebrewLeap(y)) months.push_back({6, 30});
  for (auto m : {std::pair{7, 29}, {8, 30}, {9, 29}, {10, 30}, {11, 29}, {12, 30}, {13, 29}}) months.push_back(m);
  return months;
}

// The day of a Hebrew date.
int32_t HebrewDayNumber(long y, int month, int dayOfMonth) {
  // Starts at the first day of the year and adds the lengths of the months passed over, so the day
  // of the month counts from 1.
  int32_t day = HebrewNewYear(y);
  for (auto [m, days] : HebrewMonths(y)) {
    if (m == month) return day + dayOfMonth - 1;
    day += days;
  }
  // Reached when the year lacks the month, as with month 6 in a common year. Callers wanting the
  // Adar of any year therefore ask for month 7.
  return 0;
}

// The standard arithmetic Islamic calendar (leap years 2, 5, 7, 10, 13, 16,
// 18, 21, 24, 26 and 29 of each 30) from its epoch, 16 July 622 (Julian).
int32_t TabularIslamicDay(int y, int m, int d) {
  // Months alternate 30 and 29 days, which the rounded-up 29.5 * (m - 1) sums: 30 before month 2,
  // 59 before month 3. The quotient by 30 counts the leap days of earlier years. For 1 Ramadan
  // 1444: 1 + 236 + 510822 + 529 + 227014 = 738602, which is 23 March 2023.
  const long fixed = d + long(std::ceil(29.5 * (m - 1))) + (y - 1) * 354L + (3 + 11L * y) / 30 + 227015 - 1;
  return DayFromFixed(fixed);
}
// Chooses 11 years of each 30. Year 2 gives 36 % 30 = 6 and is a leap year, year 3 gives 47 % 30 =
// 17 and is not.
bool TabularIslamicLeap(int y) { return (14 + 11 * y) % 30 < 11; }

// ---------------------------------------------------------------------------

// Every test starts from the texts file, the table files in a directory of
// their own, and all calendars switched on.
class HolidaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    // The globals have to be saved before the assignments below, or TearDown would put the test's
    // own values back.
    savedPersonal_ = PersonalConfig;
    savedPaths_ = Paths;
    savedTables_ = Tables;
    savedYears_ = HebrewYearsLoaded;
    savedTypes_ = HebrewTypesLoaded;
    for (const char* name : {kHebrewYearFile, kHebrewTypeFile})
      std::filesystem::copy_file(test::SourceDir() / "resources" / name, dir_ / name);
    PersonalConfig.ChristianDates = 1;
    Paths.ProgramDir.assign(dir_.str());
    // The loader finds the table files through this path, so a path not stored unchanged must stop
    // the test here instead of surfacing later as missing Hebrew dates.
    ASSERT_EQ(Paths.ProgramDir.view(), dir_.str());
    LoadHolidayTables();
  }
  void TearDown() override {
    PersonalConfig = savedPersonal_;
    Paths = savedPaths_;
    Tables = savedTables_;
    HebrewYearsLoaded = savedYears_;
    HebrewTypesLoaded = savedTypes_;
    // Drops the loaded texts together with any entry a test overwrote; the next SetUp loads them
    // afresh.
    TextList.clear();
  }

  // What `routine` says about the day.
  static std::string Ask(std::string (*routine)(int32_t), int32_t day) { return routine(day); }

  test::TempDir dir_;
  TPersonalConfig savedPersonal_;
  TPathTable savedPaths_;
  TSharedTables savedTables_;
  int savedYears_ = 0;
  int savedTypes_ = 0;
};

// ---------------------------------------------------------------------------
// Christian feasts

TEST_F(HolidaysTest, EasterAgreesWithTheAnonymousAlgorithmForEveryYearOfTheTable) {
  // The range includes 2000, a century year with a leap day, and 1900 and 2100, which have none,
  // so a wrong century term shows.
  for (int y = 1900; y <= 2199; ++y) ASSERT_EQ(EasterSunday(y), AnonymousEaster(y)) << y;
}

TEST_F(HolidaysTest, PublishedEasterSundays) {
  // 23 March 2008 and 24 April 2011 each lie one day inside the limits of Easter, 22 March and 25
  // April.
  const struct {
    int y, m, d;
  } cases[] = {{1985, 4, 7},  {2004, 4, 11}, {2023, 4, 9},  {2042, 4, 6}, {2061, 4, 10},
               {2009, 4, 12}, {2008, 3, 23}, {2011, 4, 24}, {2000, 4, 23}, {2024, 3, 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(EasterSunday(c.y), CivilDayNumber(c.y, c.m, c.d)) << c.y;
    EXPECT_EQ(Ask(ChristianHolidays, CivilDayNumber(c.y, c.m, c.d)), GetText(435)) << c.y;
  }
}

TEST_F(HolidaysTest, FirstSundayOfAdventIsTheFourthSundayBeforeChristmas) {
  EXPECT_EQ(FirstSundayOfAdvent(1994), CivilDayNumber(1994, 11, 27));  // Christmas on a Sunday
  EXPECT_EQ(FirstSundayOfAdvent(1993), CivilDayNumber(1993, 11, 28));  // Christmas on a Saturday
  for (int y = 1985; y <= 2072; ++y) {
    const int32_t christmas = CivilDayNumber(y, 12, 25);
    // Day 0 of DaysFromCivil is 1 January 1970, a Thursday, and adding 4 makes the remainder 0 on
    // a Sunday.
    const int sundayBased = int(DaysFromCivil(y, 12, 25) + 4) % 7;  // 0 Sunday
    // When Christmas is itself a Sunday, the fourth Sunday of Advent is a full week earlier, hence
    // 7 in place of 0. For 1994 that is 25 December - 7 - 21 = 27 November; for 2023, a Monday, 25
    // - 1 - 21 = 3 December.
    const int32_t expected = christmas - (sundayBased == 0 ? 7 : sundayBased) - 21;
    ASSERT_EQ(FirstSundayOfAdvent(y), expected) << y;
  }
}

TEST_F(HolidaysTest, OnlyEasterAndChristmasWithoutTheChristianDates) {
  // The switch is read when a day is asked about, so changing it after SetUp is enough and no
  // reload is needed.
  PersonalConfig.ChristianDates = 0;
  for (int y : {1985, 2023, 2024, 2070}) {
    for (int32_t day = CivilDayNumber(y, 1, 1); day <= CivilDayNumber(y, 12, 31); ++day) {
      const std::string text = Ask(ChristianHolidays, day);
      if (day == AnonymousEaster(y))
        EXPECT_EQ(text, GetText(435));
      else if (day == CivilDayNumber(y, 12, 25))
        EXPECT_EQ(text, GetText(449));
      else
        EXPECT_EQ(text, "") << "day " << day;
    }
  }
}

TEST_F(HolidaysTest, FeastsAndSeasonsOfAYear) {
  // 2023: Easter on 9 April, Christmas on a Monday, Advent from 3 December.
  const std::string lent = GetText(440), advent = GetText(454);
  // In the notes E is Easter and C is Christmas. Sundays within a season are written as "<", an
  // ordinal text and the season's name; Lent and Advent share the ordinals 441 to 444, and only
  // Lent has a fifth Sunday before Palm Sunday.
  const struct {
    int m, d;
    std::string text;
  } cases[] = {
      {1, 1, GetText(447)},                       // New Year's Day
      {1, 6, GetText(448)},                       // Epiphany
      {1, 7, ""},
      {2, 21, ""},                                // the day before Ash Wednesday
      {2, 22, GetText(446)},                      // Ash Wednesday, E - 46
      {2, 23, GetText(439)},                      // E - 45 is Lent
      {2, 26, "<" + GetText(441) + lent},         // E - 42
      {3, 5, "<" + GetText(442) + lent},
      {3, 12, "<" + GetText(443) + lent},
      {3, 19, "<" + GetText(444) + lent},
      {3, 26, "<" + GetText(445) + lent},         // E - 14
      {3, 27, GetText(439)},
      {4, 2, GetText(438)},                       // Palm Sunday
      {4, 6, GetText(437)},                       // Maundy Thursday
      {4, 7, GetText(436)},                       // Good Friday
      {4, 8, GetText(439)},                       // E - 1 is still Lent
      {4, 9, GetText(435)},                       // Easter
      {4, 10, ""},
      {5, 18, GetText(434)},                      // Ascension, E + 39
      {5, 28, GetText(433)},                      // Pentecost, E + 49
      {6, 4, GetText(432)},                       // Trinity Sunday, E + 56
      {8, 15, GetText(450)},                      // C - 132
      {11, 1, GetText(451)},                      // C - 54
      {12, 2, ""},
      {12, 3, "<" + GetText(441) + advent},
      {12, 4, GetText(453)},
      {12, 8, GetText(453)},                      // Advent takes the place of C - 17
      {12, 10, "<" + GetText(442) + advent},
      {12, 17, "<" + GetText(443) + advent},
      {12, 24, "<" + GetText(444) + advent},
      {12, 25, GetText(449)},
      {12, 26, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(ChristianHolidays, CivilDayNumber(2023, c.m, c.d)), c.text) << c.m << "/" << c.d;
}

TEST_F(HolidaysTest, AdventTakesThePlaceOfTheFeastOnEighthDecember) {
  // 8 December always lies in Advent; the fixed feasts before Advent keep
  // their texts.
  for (int y = 1985; y <= 2072; ++y) {
    const std::string text = Ask(ChristianHolidays, CivilDayNumber(y, 12, 8));
    // The latest possible first Sunday of Advent is 3 December, so the 8th carries either the
    // weekday text or, when it is a Sunday, a text starting with "<". Calling rfind with position
    // 0 tests for a prefix only.
    EXPECT_TRUE(text == GetText(453) || text.rfind("<", 0) == 0) << y << ": " << text;
    EXPECT_EQ(Ask(ChristianHolidays, CivilDayNumber(y, 11, 1)), GetText(451)) << y;
    EXPECT_EQ(Ask(ChristianHolidays, CivilDayNumber(y, 8, 15)), GetText(450)) << y;
  }
}

TEST_F(HolidaysTest, AdventDaysOverManyYears) {
  for (int y = 1985; y <= 2072; ++y) {
    const int32_t first = FirstSundayOfAdvent(y);
    EXPECT_EQ(Ask(ChristianHolidays, first - 1), "") << y;
    // Advent lasts from 22 days, when Christmas is a Monday, to 28 days, when it is a Sunday. It
    // starts on a Sunday, so multiples of 7 from there are its Sundays.
    for (int32_t day = first; day < CivilDayNumber(y, 12, 25); ++day) {
      const std::string text = Ask(ChristianHolidays, day);
      if ((day - first) % 7 == 0)
        EXPECT_EQ(text.substr(0, 1), "<") << y;
      else
        EXPECT_EQ(text, GetText(453)) << y;
    }
  }
}

// ---------------------------------------------------------------------------
// Hebrew calendar

TEST_F(HolidaysTest, TableFilesHoldTheNewYearsAndTypesOfTheCalendarRules) {
  ASSERT_EQ(HebrewYearsLoaded, 89);
  ASSERT_EQ(HebrewTypesLoaded, 89);
  for (int k = 1; k <= 89; ++k) {
    const long year = kHebrewTableYearBase + k;
    // The table stores the day before 1 Tishri, so that subtracting the entry from a day number
    // gives the day of the year counted from 1.
    EXPECT_EQ(Tables.HebrewYearStarts[size_t(k - 1)], HebrewNewYear(year) - 1) << year;
    const int length = HebrewYearLength(year);
    // The type is 1 for a short, 2 for a regular and 3 for a long year, plus 10 in a leap year.
    // 5784 has 383 days and is a leap year, so its type is 11.
    const int type = (length % 10 == 3 ? 1 : length % 10 == 4 ? 2 : 3) + (HebrewLeap(year) ? 10 : 0);
    EXPECT_EQ(Tables.HebrewYearTypes[size_t(k - 1)], type) << year;
    EXPECT_TRUE(length == 353 || length == 354 || length == 355 || length == 383 || length == 384 || length == 385);
  }
  // The last year of the tables holds the last 16-bit day number.
  HebrewDay h;
  ASSERT_TRUE(HebrewDateOf(32767, h));
  EXPECT_EQ(h.Year, 5833);
}

TEST_F(HolidaysTest, EveryDayOfTheTablesAgreesWithTheCalendarRules) {
  // Indexed directly by year type, whose highest value is 13; the unused slots stay 0.
  int typesSeen[14] = {};
  for (long y = 5745; y <= 5833; ++y) {
    // The day runs on through all months without being reset, so a month length that differs
    // between program and rules makes the following dates disagree as well.
    int32_t day = HebrewNewYear(y);
    for (auto [month, days] : HebrewMonths(y)) {
      for (int d = 1; d <= days; ++d, ++day) {
        HebrewDay h;
        ASSERT_TRUE(HebrewDateOf(day, h)) << day;
        ASSERT_EQ(h.Year, y) << day;
        ASSERT_EQ(h.Month, month) << day;
        ASSERT_EQ(h.Day, d) << day;
      }
    }
    HebrewDay h;
    ASSERT_TRUE(HebrewDateOf(HebrewNewYear(y), h));
    ++typesSeen[h.YearType];
  }
  // Every kind of year occurs in the tables.
  for (int type : {1, 2, 3, 11, 12, 13}) EXPECT_GT(typesSeen[type], 0) << type;
}

TEST_F(HolidaysTest, PublishedHebrewDates) {
  const std::string tishri = GetText(456);
  // The expected form is the holiday, " - ", then day, month and year, or the date alone on an
  // ordinary day such as 20 October 2023. Text 491 in front marks the eve of a holiday, and some
  // days take a further text directly after the holiday's name.
  const struct {
    int y, m, d;
    std::string text;
  } cases[] = {
      {1984, 9, 27, GetText(469) + " - 1 " + tishri + " 5745"},
      {1999, 9, 11, GetText(469) + " - 1 " + tishri + " 5760"},
      {2023, 9, 16, GetText(469) + " - 1 " + tishri + " 5784"},
      {2023, 9, 17, GetText(469) + " - 2 " + tishri + " 5784"},
      {2023, 9, 25, GetText(471) + GetText(1762) + " - 10 " + tishri + " 5784"},
      {2023, 9, 24, GetText(491) + GetText(471) + " - 9 " + tishri + " 5784"},
      {2024, 10, 3, GetText(469) + " - 1 " + tishri + " 5785"},
      {2023, 4, 6, GetText(484) + GetText(1765) + " - 15 " + GetText(463) + " 5783"},
      {2024, 4, 23, GetText(484) + GetText(1765) + " - 15 " + GetText(463) + " 5784"},
      {2024, 4, 22, GetText(482) + GetText(1764) + " - 14 " + GetText(463) + " 5784"},
      {2023, 12, 8, GetText(477) + " - 25 " + GetText(458) + " 5784"},
      {2023, 12, 7, GetText(491) + GetText(477) + " - 24 " + GetText(458) + " 5784"},
      {2024, 3, 24, GetText(481) + " - 14 " + GetText(462) + " 5784"},  // Purim in Adar II
      {2023, 3, 7, GetText(481) + " - 14 " + GetText(461) + " 5783"},   // Purim in Adar
      {2024, 6, 12, GetText(488) + " - 6 " + GetText(465) + " 5784"},
      {2024, 8, 13, GetText(490) + " - 9 " + GetText(467) + " 5784"},
      {2023, 10, 1, GetText(472) + " - 16 " + tishri + " 5784"},
      {2023, 10, 20, "5 " + GetText(457) + " 5784"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(c.y, c.m, c.d)), c.text) << c.y << "-" << c.m << "-" << c.d;
}

TEST_F(HolidaysTest, AdarMonthNamesFollowTheYear) {
  // The second argument is the year type. Month 7 bears the plain Adar text 461 in a common year,
  // but 462 in a leap year, where month 6 takes 461.
  EXPECT_EQ(HebrewMonthName(6, 13), GetText(461));
  EXPECT_EQ(HebrewMonthName(7, 13), GetText(462));
  EXPECT_EQ(HebrewMonthName(7, 2), GetText(461));
  EXPECT_EQ(HebrewMonthName(1, 1), GetText(456));
  EXPECT_EQ(HebrewMonthName(13, 3), GetText(468));
  EXPECT_EQ(HebrewMonthName(0, 1), "");
  EXPECT_EQ(HebrewMonthName(14, 1), "");
  // Names are cut to 9 characters.
  TextList[456 - 1] = "Tishri-with-a-long-name";
  // Text numbers count from 1 and the list from 0, hence the index 456 - 1 above.
  EXPECT_EQ(HebrewMonthName(1, 1), "Tishri-wi");
}

TEST_F(HolidaysTest, CompleteLeapYearHasLongHeshvanKislevAndAdarI) {
  int found = 0;
  for (long y = 5745; y <= 5833; ++y) {
    if (HebrewYearLength(y) != 385) continue;
    ++found;
    HebrewDay h;
    // Adding 29 to the first of the month reaches its 30th day, which month 2 has only in a long
    // year. Were the month taken as shorter, this day would be reported as the first of the next
    // one.
    ASSERT_TRUE(HebrewDateOf(HebrewDayNumber(y, 2, 1) + 29, h));
    EXPECT_EQ(h.YearType, 13);
    EXPECT_EQ(h.Month, 2);
    EXPECT_EQ(h.Day, 30);
    ASSERT_TRUE(HebrewDateOf(HebrewDayNumber(y, 3, 1) + 29, h));
    EXPECT_EQ(h.Month, 3);
    EXPECT_EQ(h.Day, 30);
    ASSERT_TRUE(HebrewDateOf(HebrewDayNumber(y, 6, 1) + 29, h));
    EXPECT_EQ(h.Month, 6);
    EXPECT_EQ(h.Day, 30);
    ASSERT_TRUE(HebrewDateOf(HebrewDayNumber(y, 6, 1) + 30, h));
    EXPECT_EQ(h.Month, 7);
    EXPECT_EQ(h.Day, 1);
  }
  EXPECT_GT(found, 0);
}

TEST_F(HolidaysTest, HanukkahEndsOnTheThirdOfTevetAfterAShortKislev) {
  int shortYears = 0, longYears = 0;
  for (long y = 5745; y <= 5833; ++y) {
    const std::string third = Ask(HebrewDate, HebrewDayNumber(y, 4, 3));
    const std::string second = Ask(HebrewDate, HebrewDayNumber(y, 4, 2));
    EXPECT_EQ(second.substr(0, GetText(477).size()), GetText(477)) << y;
    // The eight days begin on 25 Kislev. With 29 days in Kislev five of them fall in that month
    // and three in Tevet; with 30 days it is six and two, so the 3rd of Tevet is an ordinary day
    // whose text starts with its number.
    if (HebrewYearLength(y) % 10 == 3) {
      ++shortYears;
      EXPECT_EQ(third.substr(0, GetText(477).size()), GetText(477)) << y;
    } else {
      ++longYears;
      EXPECT_EQ(third.substr(0, 1), "3") << y;
    }
  }
  EXPECT_GT(shortYears, 0);
  EXPECT_GT(longYears, 0);
}

TEST_F(HolidaysTest, FastsMoveOffTheSabbath) {
  const std::string esther = GetText(480), tammuz = GetText(489), av = GetText(490), gedaliah = GetText(470);
  auto starts = [](const std::string& text, const std::string& with) { return text.rfind(with, 0) == 0; };
  // The counters prove that the table years contain both cases; without them a loop that met no
  // Saturday would pass without testing the move.
  int estherMoved = 0, tammuzMoved = 0, avMoved = 0, gedaliahMoved = 0;
  for (long y = 5745; y <= 5833; ++y) {
    // Fast of Esther: 13 Adar (Adar II), or Thursday the 11th when the 13th
    // is a Saturday.
    const int32_t adar13 = HebrewDayNumber(y, 7, 13);
    // Month 7 is Adar in a common year and Adar II in a leap year, so one call serves both. This
    // fast moves back to Thursday, while the three below move forward to Sunday.
    if (Mod7(adar13) == 0) {
      ++estherMoved;
      EXPECT_FALSE(starts(Ask(HebrewDate, adar13), esther)) << y;
      EXPECT_TRUE(starts(Ask(HebrewDate, adar13 - 2), esther)) << y;
    } else {
      EXPECT_TRUE(starts(Ask(HebrewDate, adar13), esther)) << y;
      EXPECT_FALSE(starts(Ask(HebrewDate, adar13 - 2), esther)) << y;
    }
    // 17 Tammuz, or Sunday the 18th.
    const int32_t tammuz17 = HebrewDayNumber(y, 11, 17);
    // Comparing two truth values checks both directions at once: the 17th bears the name exactly
    // when it is not a Saturday, and the 18th exactly when the 17th is.
    EXPECT_EQ(starts(Ask(HebrewDate, tammuz17), tammuz), Mod7(tammuz17) != 0) << y;
    EXPECT_EQ(starts(Ask(HebrewDate, tammuz17 + 1), tammuz), Mod7(tammuz17) == 0) << y;
    tammuzMoved += Mod7(tammuz17) == 0;
    // 9 Av, or Sunday the 10th; its eve moves with it.
    const int32_t av9 = HebrewDayNumber(y, 12, 9);
    const std::string erev = GetText(491) + av;
    if (Mod7(av9) == 0) {
      ++avMoved;
      // In a moved year the 9th itself becomes the eve, so the 8th must lose that text.
      EXPECT_TRUE(starts(Ask(HebrewDate, av9), erev)) << y;
      EXPECT_TRUE(starts(Ask(HebrewDate, av9 + 1), av)) << y;
      EXPECT_FALSE(starts(Ask(HebrewDate, av9 - 1), erev)) << y;
    } else {
      EXPECT_TRUE(starts(Ask(HebrewDate, av9), av)) << y;
      EXPECT_TRUE(starts(Ask(HebrewDate, av9 - 1), erev)) << y;
      EXPECT_FALSE(starts(Ask(HebrewDate, av9 + 1), av)) << y;
    }
    // Fast of Gedaliah: 3 Tishri, or Sunday the 4th.
    const int32_t tishri3 = HebrewDayNumber(y, 1, 3);
    EXPECT_EQ(starts(Ask(HebrewDate, tishri3), gedaliah), Mod7(tishri3) != 0) << y;
    EXPECT_EQ(starts(Ask(HebrewDate, tishri3 + 1), gedaliah), Mod7(tishri3) == 0) << y;
    gedaliahMoved += Mod7(tishri3) == 0;
  }
  EXPECT_GT(estherMoved, 0);
  EXPECT_GT(tammuzMoved, 0);
  EXPECT_GT(avMoved, 0);
  EXPECT_GT(gedaliahMoved, 0);
  // Published: in 2024 the fast of Esther fell on Thursday 21 March and the
  // fast of Gedaliah on Sunday 6 October.
  EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(2024, 3, 21)), esther + " - 11 " + GetText(462) + " 5784");
  EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(2024, 3, 23)), "13 " + GetText(462) + " 5784");
  EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(2024, 10, 5)), "3 " + GetText(456) + " 5785");
  EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(2024, 10, 6)), gedaliah + " - 4 " + GetText(456) + " 5785");
}

TEST_F(HolidaysTest, HolidaysOfTheHebrewYear) {
  // 5784: a deficient leap year beginning on Saturday 16 September 2023.
  const long y = 5784;
  const struct {
    int month, day;
    std::string holiday;
  } cases[] = {
      {1, 14, GetText(491) + GetText(472)}, {1, 15, GetText(472)},  {1, 16, GetText(472)},
      {1, 17, GetText(473)},                {1, 20, GetText(473)},  {1, 21, GetText(474)},
      {1, 22, GetText(475) + GetText(1762)}, {1, 23, GetText(476)}, {1, 24, ""},
      {4, 10, GetText(478)},                {5, 15, GetText(479)},  {6, 14, ""},
      {7, 15, GetText(1763)},               {8, 16, GetText(484)},  {8, 17, GetText(483)},
      {8, 20, GetText(483)},                {8, 21, GetText(484)},  {8, 22, GetText(484) + GetText(1762)},
      {8, 27, GetText(485)},                {9, 4, GetText(1756)},  {9, 17, GetText(491) + GetText(487)},
      {9, 18, GetText(487)},                {9, 28, GetText(1757)}, {10, 5, GetText(491) + GetText(488)},
      {10, 7, GetText(488) + GetText(1762)}, {12, 15, GetText(1758)}, {13, 29, GetText(491) + GetText(469)},
      {13, 28, ""},
  };
  for (const auto& c : cases) {
    // 5784 has an Adar I, so the list can also show that its 14th, month 6, bears no holiday.
    const int32_t day = HebrewDayNumber(y, c.month, c.day);
    HebrewDay h;
    ASSERT_TRUE(HebrewDateOf(day, h));
    const std::string date = std::to_string(c.day) + " " + HebrewMonthName(c.month, h.YearType) + " 5784";
    EXPECT_EQ(Ask(HebrewDate, day), c.holiday.empty() ? date : c.holiday + " - " + date) << c.month << "/" << c.day;
  }
  // Independence Day on the 5th of Iyar, or Thursday the 3rd when the 5th is
  // a Saturday.
  for (long year = 5745; year <= 5833; ++year) {
    const int32_t iyar5 = HebrewDayNumber(year, 9, 5);
    const std::string atzmaut = GetText(486);
    EXPECT_EQ(Ask(HebrewDate, iyar5).rfind(atzmaut, 0) == 0, Mod7(iyar5) != 0) << year;
    // The 3rd must carry the name only in the years when it moves, so a routine that named both
    // days would fail here.
    EXPECT_EQ(Ask(HebrewDate, iyar5 - 2).rfind(atzmaut, 0) == 0, Mod7(iyar5) == 0) << year;
  }
}

TEST_F(HolidaysTest, DaysOutsideTheTablesHaveNoHebrewDate) {
  EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(1984, 9, 26)), "");  // the day before 1 Tishri 5745
  EXPECT_EQ(Ask(HebrewDate, 1), "");
  EXPECT_EQ(Ask(HebrewDate, 0), "");
  EXPECT_EQ(Ask(HebrewDate, -5000), "");
  // The first day after the last year loaded has no date, while the day before it still has one,
  // so the limit lies exactly at the year's end.
  EXPECT_EQ(Ask(HebrewDate, HebrewNewYear(5834)), "");  // past the tables' last year
  EXPECT_NE(Ask(HebrewDate, HebrewNewYear(5834) - 1), "");
}

TEST_F(HolidaysTest, MissingTableFilesLeaveTheHebrewDatesOut) {
  test::TempDir empty;
  // SetUp has already filled the tables, and a load that finds no file leaves them as they are, so
  // they must be emptied by hand to reach the state without files.
  Tables = TSharedTables{};
  HebrewYearsLoaded = HebrewTypesLoaded = 0;
  Paths.ProgramDir.assign(empty.str());
  LoadHolidayTables();
  EXPECT_EQ(HebrewYearsLoaded, 0);
  EXPECT_EQ(HebrewTypesLoaded, 0);
  EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(2023, 9, 16)), "");
  EXPECT_EQ(Ask(HebrewDate, 32767), "");
  // The Islamic tables are filled all the same.
  EXPECT_EQ(Tables.IslamicYearStarts[29], 10276);
  // Eleven months alternating between 30 and 29 days hold 6 * 30 + 5 * 29 = 325 days, the days
  // before the twelfth.
  EXPECT_EQ(Tables.IslamicMonthStarts[11], 325);
  EXPECT_EQ(Ask(IslamicDate, CivilDayNumber(2023, 3, 23)), "1 " + GetText(500) + " 1444");
}

TEST_F(HolidaysTest, AFileThatCannotBeReadKeepsWhatItsTableHeld) {
  test::TempDir empty;
  Paths.ProgramDir.assign(empty.str());
  LoadHolidayTables();
  EXPECT_EQ(HebrewYearsLoaded, 89);
  EXPECT_EQ(Ask(HebrewDate, CivilDayNumber(2023, 9, 16)), GetText(469) + " - 1 " + GetText(456) + " 5784");
}

TEST_F(HolidaysTest, ShortTableFilesServeOnlyTheYearsTheyHold) {
  test::TempDir shortDir;
  std::string years, types;
  for (int k = 1; k <= 5; ++k) {
    const int16_t v = int16_t(HebrewNewYear(kHebrewTableYearBase + k) - 1);
    // Each new year is a 16-bit number with its low byte first, so the file is written byte by
    // byte, whatever the byte order of the machine.
    years.push_back(char(v & 0xff));
    years.push_back(char((v >> 8) & 0xff));
  }
  years.push_back('\x7f');  // a last record cut short is not taken
  // Types take one byte each. They are copied from the loaded table, so this has to happen before
  // the tables are cleared below.
  for (int k = 1; k <= 3; ++k) types.push_back(char(Tables.HebrewYearTypes[size_t(k - 1)]));
  WriteFile(shortDir / "jwyear.lbf", years);  // found in any case
  WriteFile(shortDir / "JWTYPE.LBF", types);
  Tables = TSharedTables{};
  HebrewYearsLoaded = HebrewTypesLoaded = 0;
  Paths.ProgramDir.assign(shortDir.str());
  LoadHolidayTables();
  EXPECT_EQ(HebrewYearsLoaded, 5);
  EXPECT_EQ(HebrewTypesLoaded, 3);
  EXPECT_EQ(Ask(HebrewDate, HebrewNewYear(5747)), GetText(469) + " - 1 " + GetText(456) + " 5747");
  // Two days before the new year is used because the last day of the year, 29 Elul, would carry
  // the eve text in front of its date.
  EXPECT_EQ(Ask(HebrewDate, HebrewNewYear(5748) - 2), "28 " + GetText(468) + " 5747");
  // The start of 5748 is in the file, but a year needs its type as well, so the shorter of the two
  // files sets the limit.
  EXPECT_EQ(Ask(HebrewDate, HebrewNewYear(5748)), "");  // no type for 5748
  EXPECT_EQ(Ask(HebrewDate, HebrewNewYear(5760)), "");  // far past the tables
}

TEST_F(HolidaysTest, LongOrDamagedTableFilesAreReadSafely) {
  test::TempDir badDir;
  // 100 years (only 90 are taken) whose types are all out of range.
  std::string years, types(100, '\x07');
  for (int k = 1; k <= 100; ++k) {
    // From k = 89 on the value exceeds 16 bits: 300 + 365 * 89 = 32785 is stored as -32751, so the
    // starts that are taken also stop rising.
    const int16_t v = int16_t(300 + 365 * k);
    years.push_back(char(v & 0xff));
    years.push_back(char((v >> 8) & 0xff));
  }
  WriteFile(badDir / "JWYEAR.LBF", years);
  WriteFile(badDir / "JWTYPE.LBF", types);
  Paths.ProgramDir.assign(badDir.str());
  LoadHolidayTables();
  EXPECT_EQ(HebrewYearsLoaded, kHebrewTableRoom);
  EXPECT_EQ(HebrewTypesLoaded, kHebrewTableRoom);
  // The step of 97 is not a multiple of 7, so the sampled days run through all weekdays while
  // covering the 16-bit range.
  for (int32_t day = 0; day <= 32767; day += 97) EXPECT_EQ(Ask(HebrewDate, day), "") << day;
}

// ---------------------------------------------------------------------------
// Islamic calendar

TEST_F(HolidaysTest, IslamicCycleStartsOnItsFirstDay) {
  IslamicDay h;
  // Day 270 is the first day the Islamic tables cover; the day before it must give an empty text,
  // not a date in 1404.
  ASSERT_TRUE(IslamicDateOf(270, h));
  EXPECT_EQ(h.Year, 1405);
  EXPECT_EQ(h.Month, 1);
  EXPECT_EQ(h.Day, 1);
  EXPECT_EQ(CivilDayNumber(1984, 9, 26), 270);
  EXPECT_EQ(Ask(IslamicDate, 270), GetText(2005) + " - 1 " + GetText(492) + " 1405");
  EXPECT_EQ(Ask(IslamicDate, 269), "");
  EXPECT_EQ(Ask(IslamicDate, 1), "");
  EXPECT_EQ(Ask(IslamicDate, -100), "");
}

TEST_F(HolidaysTest, PublishedIslamicDates) {
  const struct {
    int y, m, d;
    int year, month, day;
  } cases[] = {
      {1999, 12, 9, 1420, 9, 1},   // 1 Ramadan 1420
      {2009, 12, 18, 1431, 1, 1},  // Islamic New Year 1431
      {2010, 8, 11, 1431, 9, 1},   // 1 Ramadan 1431
      {2015, 6, 18, 1436, 9, 1},   // 1 Ramadan 1436
      {2020, 8, 20, 1442, 1, 1},   // Islamic New Year 1442
      {2022, 7, 30, 1444, 1, 1},   // Islamic New Year 1444
      {2023, 3, 23, 1444, 9, 1},   // 1 Ramadan 1444
      {2025, 3, 1, 1446, 9, 1},    // 1 Ramadan 1446
  };
  // None of these years is year 25 of its 30-year cycle, so the published dates agree with the
  // tables without the one-day shift handled in the next test.
  for (const auto& c : cases) {
    IslamicDay h;
    ASSERT_TRUE(IslamicDateOf(CivilDayNumber(c.y, c.m, c.d), h));
    EXPECT_EQ(h.Year, c.year) << c.y;
    EXPECT_EQ(h.Month, c.month) << c.y;
    EXPECT_EQ(h.Day, c.day) << c.y;
  }
}

TEST_F(HolidaysTest, IslamicDatesFollowTheArithmeticCalendar) {
  // The cycle agrees with the standard arithmetic calendar except that its
  // year 25 (1405, 1435, 1465, 1495) is the long one instead of year 24, so
  // those years begin a day earlier.
  int shifted = 0;
  for (int y = 1405; y <= 1498; ++y) {
    for (int m = 1; m <= 12; ++m) {
      // Odd months have 30 days and even ones 29, except that the twelfth gains a day in a leap
      // year.
      const int days = (m % 2 == 1 || (m == 12 && TabularIslamicLeap(y))) ? 30 : 29;
      for (int d = 1; d <= days; ++d) {
        int32_t day = TabularIslamicDay(y, m, d);
        if (y % 30 == 24 && m == 12 && d == 30) continue;  // a day of year 25 in the cycle
        if (y % 30 == 25) {
          // The skipped 30th of month 12 in year 24 is the program's first day of year 25, so the
          // standard day numbers of year 25 are one too high. The years after it agree again,
          // because the long year 25 makes up the difference.
          --day;
          ++shifted;
        }
        // The loop runs past the end of the 16-bit day numbers, and the days beyond 32767 are not
        // asked about.
        if (day > 32767) continue;
        IslamicDay h;
        ASSERT_TRUE(IslamicDateOf(day, h)) << day;
        ASSERT_EQ(h.Year, y) << day;
        ASSERT_EQ(h.Month, m) << day;
        ASSERT_EQ(h.Day, d) << day;
      }
    }
  }
  EXPECT_GT(shifted, 0);
}

TEST_F(HolidaysTest, IslamicHolidays) {
  const int y = 1444;
  auto dayOf = [](int year, int month, int d) {
    // 1444 is not year 25 of the cycle: the standard calendar's days.
    return TabularIslamicDay(year, month, d);
  };
  // Where the last field is true, the expected text is the holiday alone, without " - " and the
  // date.
  const struct {
    int month, day;
    std::string holiday;
    bool alone;
  } cases[] = {
      {1, 1, GetText(2005), false},  {1, 10, GetText(1998), false}, {3, 12, GetText(1999), false},
      {6, 20, GetText(2004), false}, {7, 27, GetText(2000), false}, {9, 17, GetText(2002), true},
      {9, 27, GetText(2003), true},  {10, 1, GetText(505), false},  {12, 8, GetText(506), false},
      {12, 9, GetText(2001), false}, {12, 10, GetText(507), false}, {12, 13, GetText(507), false},
      {12, 14, "", false},           {9, 18, "", false},            {2, 5, "", false},
  };
  // An empty holiday stands for an ordinary day, where the date is expected without a separator;
  // 18 Ramadan checks that the text of the 17th does not run on.
  for (const auto& c : cases) {
    const std::string date = std::to_string(c.day) + " " + IslamicMonthName(c.month) + " " + std::to_string(y);
    const std::string expected = c.alone ? c.holiday : c.holiday.empty() ? date : c.holiday + " - " + date;
    EXPECT_EQ(Ask(IslamicDate, dayOf(y, c.month, c.day)), expected) << c.month << "/" << c.day;
  }
}

TEST_F(HolidaysTest, IslamicMonthNames) {
  EXPECT_EQ(IslamicMonthName(1), GetText(492));
  // The expected name is cut to 9 characters as well, since month names longer than that are
  // shortened by the routine.
  EXPECT_EQ(IslamicMonthName(12), GetText(503).substr(0, 9));
  EXPECT_EQ(IslamicMonthName(0), "");
  EXPECT_EQ(IslamicMonthName(13), "");
  TextList[502 - 1] = "Dhu al-Qadah";
  EXPECT_EQ(IslamicMonthName(11), "Dhu al-Qa");
}

}  // namespace
}  // namespace calvenor
