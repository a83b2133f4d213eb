#pragma once
// Holidays and religious calendars: the Christian feasts and seasons, the
// Hebrew date with the Jewish holidays and the Islamic date with the Islamic
// holidays of one day number at a time.
//
// Each of ChristianHolidays, HebrewDate and IslamicDate returns its text for
// the day, empty when it has nothing to say. A Hebrew or Islamic text that is only the date begins with a
// digit; the texts of the weeks of Lent and Advent begin with "<". Every name
// of a feast or month is a numbered text.
//
// The Hebrew dates come from two tables in the program directory, loaded at
// start-up by LoadHolidayTables:
//   JWYEAR.LBF  16-bit little-endian signed integers: entry k (from 1) is the
//               day number of the day before 1 Tishri of Hebrew year 5744 + k
//   JWTYPE.LBF  one byte per year: the type of year 5744 + k: 1 deficient
//               (Heshvan and Kislev of 29 days), 2 regular (Kislev of 30),
//               3 complete (both of 30), plus 10 in a leap year
// (scripts/hebrew_tables.py writes them from the rules of the calendar).
// The Islamic dates follow a 30-year arithmetic cycle of 10631 days that
// starts with 1 Muharram 1405 on day 270 (26 September 1984).

#include <cstdint>
#include <string>

namespace calvenor {

// The table files, in the program directory.
inline constexpr const char* kHebrewYearFile = "JWYEAR.LBF";
inline constexpr const char* kHebrewTypeFile = "JWTYPE.LBF";
// The room of the Hebrew tables (Tables.HebrewYearStarts, HebrewYearTypes).
inline constexpr int kHebrewTableRoom = 90;
// The Hebrew year of table entry 0 (entry k belongs to year 5744 + k).
inline constexpr int kHebrewTableYearBase = 5744;
// The first day the Islamic dates are given for (1 Muharram 1405).
inline constexpr int32_t kFirstIslamicDay = 270;

// How many entries of each Hebrew table the last successful reads took; no
// entry beyond them is used.
extern int HebrewYearsLoaded;
extern int HebrewTypesLoaded;

// Reads JWYEAR.LBF into Tables.HebrewYearStarts and JWTYPE.LBF into
// Tables.HebrewYearTypes from Paths.ProgramDir (the names found in any case),
// at most 90 entries each; a file that cannot be read is skipped silently and
// its table keeps what it held. Fills Tables.IslamicYearStarts and
// Tables.IslamicMonthStarts.
void LoadHolidayTables();

// Easter Sunday of a four-digit year, from the table of Paschal full moons
// by the golden number (years 1900 to 2199).
int32_t EasterSunday(int fullYear);

// The first Sunday of Advent of a four-digit year.
int32_t FirstSundayOfAdvent(int fullYear);

// The Christian feast or season text of the day: Easter Sunday and Christmas
// Day always; with TPersonalConfig.ChristianDates also the feasts that depend
// on Easter, Lent and its Sundays, New Year's Day, Epiphany, Assumption, All
// Saints, Immaculate Conception and Advent with its Sundays.
std::string ChristianHolidays(int32_t day);

// A day of the Hebrew calendar. Month 1 is Tishri ... 5 Shevat, 6 Adar I
// (leap years only), 7 Adar (Adar II in a leap year), 8 Nisan ... 13 Elul.
struct HebrewDay {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int YearType = 0;  // 1, 2, 3, 11, 12 or 13
};

// The Hebrew date of a day from the loaded tables; false when the day lies
// outside the years the tables hold.
bool HebrewDateOf(int32_t day, HebrewDay& out);

// The name of Hebrew month 1-13 in a year of the given type (at most 9
// characters); empty for another month.
std::string HebrewMonthName(int month, int yearType);

// The Hebrew date of the day ("day month year"), with the holiday's name and
// " - " in front on a Jewish holiday. Outside the years of the tables it says
// nothing.
std::string HebrewDate(int32_t day);

// A day of the Islamic calendar.
struct IslamicDay {
  int Year = 0;
  int Month = 0;  // 1 Muharram ... 12 Dhul-Hijjah
  int Day = 0;
};

// The Islamic date of a day; false before day 270.
bool IslamicDateOf(int32_t day, IslamicDay& out);

// The name of Islamic month 1-12 (at most 9 characters); empty for another
// month.
std::string IslamicMonthName(int month);

// The Islamic date of the day ("day month year"), with the holiday's name
// and " - " in front on an Islamic holiday; on 17 and 27 Ramadan the name of
// the night alone. Before day 270 it says nothing.
std::string IslamicDate(int32_t day);

}  // namespace calvenor
