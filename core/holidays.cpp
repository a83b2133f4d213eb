#include "core/holidays.h"

#include <algorithm>
#include <array>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/files.h"

namespace calvenor {

int HebrewYearsLoaded = 0;
int HebrewTypesLoaded = 0;

namespace {

// The offsets of the years within a 30-year Islamic cycle of 10631 days
// (the day before each year's 1 Muharram, counted from the cycle's first
// day), and of the months within a year (30 and 29 days alternately).
constexpr std::array<int16_t, 30> kIslamicYearStarts = {
    -1,   354,  709,  1063, 1417, 1772, 2126, 2480, 2835, 3189, 3543, 3898, 4252, 4607, 4961,
    5315, 5670, 6024, 6378, 6733, 7087, 7441, 7796, 8150, 8505, 8859, 9213, 9568, 9922, 10276};
constexpr std::array<int16_t, 12> kIslamicMonthStarts = {0, 30, 59, 89, 118, 148, 177, 207, 236, 266, 295, 325};
constexpr int kIslamicCycleDays = 10631;
constexpr int kIslamicCycleFirstYear = 1405;

// Reads a table file whose records are `recordSize` bytes; false when the
// file cannot be read. A last record cut short is not taken.
bool ReadTableFile(const char* name, size_t recordSize, std::string& content) {
  const std::string dir(Paths.ProgramDir.view());
  const std::string path = platform::FindFileNoCase(dir, name);
  if (path.empty()) return false;
  if (!platform::ReadWholeFile(path, content, kHebrewTableRoom * recordSize).ok()) return false;
  content.erase(content.size() - content.size() % recordSize);
  return true;
}

bool ValidHebrewYearType(int type) {
  return type == 1 || type == 2 || type == 3 || type == 11 || type == 12 || type == 13;
}

int HebrewYearLength(int type) { return 352 + type % 10 + (type > 10 ? 30 : 0); }

// The "<" text of a Sunday of Lent or Advent: the Sunday's ordinal text and
// the season word.
std::string SeasonSunday(int ordinalText, int seasonText) {
  return "<" + GetText(ordinalText) + GetText(seasonText);
}

// Text n followed by text m (0 = none).
std::string Texts(int n, int m = 0) { return m ? GetText(n) + GetText(m) : GetText(n); }

// The Jewish holiday of a Hebrew date, or empty. `weekday` is Mod7 of the
// day (0 Saturday, 1 Sunday ... 5 Thursday, 6 Friday).
std::string JewishHoliday(const HebrewDay& h, int weekday) {
  constexpr int kSaturday = 0, kSunday = 1, kThursday = 5, kFriday = 6;
  const int d = h.Day;
  switch (h.Month) {
    case 1:  // Tishri
      if (d == 1 || d == 2) return Texts(469);
      // The fast of Gedaliah is never kept on the Sabbath: a 3 Tishri that
      // falls on a Saturday moves it to Sunday the 4th.
      if (d == 3 && weekday != kSaturday) return Texts(470);
      if (d == 4 && weekday == kSunday) return Texts(470);
      if (d == 9) return Texts(491, 471);
      if (d == 10) return Texts(471, 1762);
      if (d == 14) return Texts(491, 472);
      if (d == 15 || d == 16) return Texts(472);
      if (d >= 17 && d <= 20) return Texts(473);
      if (d == 21) return Texts(474);
      if (d == 22) return Texts(475, 1762);
      if (d == 23) return Texts(476);
      break;
    case 3:  // Kislev
      if (d == 24) return Texts(491, 477);
      if (d >= 25) return Texts(477);
      break;
    case 4:  // Tevet: Hanukkah ends on the 3rd after a Kislev of 29 days
      if (d == 1 || d == 2) return Texts(477);
      if (d == 3 && (h.YearType == 1 || h.YearType == 11)) return Texts(477);
      if (d == 10) return Texts(478);
      break;
    case 5:  // Shevat
      if (d == 15) return Texts(479);
      break;
    case 7:  // Adar, or Adar II in a leap year
      if (d == 13 && weekday != kSaturday) return Texts(480);
      if (d == 11 && weekday == kThursday) return Texts(480);
      if (d == 14) return Texts(481);
      if (d == 15) return Texts(1763);
      break;
    case 8:  // Nisan
      if (d == 14) return Texts(482, 1764);
      if (d == 15) return Texts(484, 1765);
      if (d == 16 || d == 21) return Texts(484);
      if (d >= 17 && d <= 20) return Texts(483);
      if (d == 22) return Texts(484, 1762);
      if (d == 27) return Texts(485);
      break;
    case 9:  // Iyar
      if (d == 4) return Texts(1756);
      if (d == 5 && weekday != kSaturday) return Texts(486);
      if (d == 3 && weekday == kThursday) return Texts(486);
      if (d == 17) return Texts(491, 487);
      if (d == 18) return Texts(487);
      if (d == 28) return Texts(1757);
      break;
    case 10:  // Sivan
      if (d == 5) return Texts(491, 488);
      if (d == 6) return Texts(488);
      if (d == 7) return Texts(488, 1762);
      break;
    case 11:  // Tammuz
      if (d == 17 && weekday != kSaturday) return Texts(489);
      if (d == 18 && weekday == kSunday) return Texts(489);
      break;
    case 12:  // Av
      if (d == 8 && weekday != kFriday) return Texts(491, 490);
      if (d == 9 && weekday == kSaturday) return Texts(491, 490);
      if (d == 9 && weekday != kSaturday) return Texts(490);
      if (d == 10 && weekday == kSunday) return Texts(490);
      if (d == 15) return Texts(1758);
      break;
    case 13:  // Elul
      if (d == 29) return Texts(491, 469);
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables

void LoadHolidayTables() {
  std::string content;
  if (ReadTableFile(kHebrewYearFile, 2, content)) {
    const int n = int(content.size() / 2);
    for (int i = 0; i < n; ++i)
      Tables.HebrewYearStarts[size_t(i)] = GetI16(reinterpret_cast<const uint8_t*>(content.data()) + 2 * i);
    HebrewYearsLoaded = n;
  }
  if (ReadTableFile(kHebrewTypeFile, 1, content)) {
    const int n = int(content.size());
    for (int i = 0; i < n; ++i) Tables.HebrewYearTypes[size_t(i)] = uint8_t(content[size_t(i)]);
    HebrewTypesLoaded = n;
  }
  Tables.IslamicYearStarts = kIslamicYearStarts;
  Tables.IslamicMonthStarts = kIslamicMonthStarts;
}

// ---------------------------------------------------------------------------
// Christian feasts

int32_t EasterSunday(int fullYear) {
  // The Paschal full moon by golden number 1..19 (month, day).
  static constexpr int kFullMoon[19][2] = {{4, 14}, {4, 3},  {3, 23}, {4, 11}, {3, 31}, {4, 18}, {4, 8},
                                           {3, 28}, {4, 16}, {4, 5},  {3, 25}, {4, 13}, {4, 2},  {3, 22},
                                           {4, 10}, {3, 30}, {4, 17}, {4, 7},  {3, 27}};
  const int g = ((fullYear % 19) + 19) % 19;  // golden number - 1
  const int32_t moon = DayNumberOfDate(fullYear, kFullMoon[g][0], kFullMoon[g][1]);
  const int w = Mod7(moon);  // 0 Saturday, 1 Sunday ... 6 Friday
  return w == 0 ? moon + 1 : moon + 8 - w;
}

int32_t FirstSundayOfAdvent(int fullYear) {
  const int32_t christmas = DayNumberOfDate(fullYear, 12, 25);
  const int w = Mod7(christmas);
  return w < 2 ? christmas - 27 - w : christmas - 20 - w;
}

std::string ChristianHolidays(int32_t day) {
  const int year = YearOf(day);
  const int32_t easter = EasterSunday(year);
  const int32_t christmas = DayNumberOfDate(year, 12, 25);
  const int32_t newYear = DayNumberOfDate(year, 1, 1);

  if (day == easter) return GetText(435);
  if (day == christmas) return GetText(449);
  if (!PersonalConfig.ChristianDates) return {};

  std::string text;
  // The feasts that move with Easter, Lent and its Sundays.
  const int32_t e = day - easter;
  if (e == 56) {
    text = GetText(432);
  } else if (e == 49) {
    text = GetText(433);
  } else if (e == 39) {
    text = GetText(434);
  } else if (e == -2) {
    text = GetText(436);
  } else if (e == -3) {
    text = GetText(437);
  } else if (e == -7) {
    text = GetText(438);
  } else if (e >= -45 && e <= -1) {
    switch (e) {
      case -42: text = SeasonSunday(441, 440); break;
      case -35: text = SeasonSunday(442, 440); break;
      case -28: text = SeasonSunday(443, 440); break;
      case -21: text = SeasonSunday(444, 440); break;
      case -14: text = SeasonSunday(445, 440); break;
      default: text = GetText(439); break;
    }
  } else if (e == -46) {
    text = GetText(446);
  }

  // Fixed feasts.
  if (day == newYear) text = GetText(447);
  if (day == newYear + 5) text = GetText(448);
  if (day == christmas - 17) text = GetText(452);
  if (day == christmas - 54) text = GetText(451);
  if (day == christmas - 132) text = GetText(450);

  // Advent and its Sundays; they take the place of a fixed feast in Advent.
  const int32_t advent = FirstSundayOfAdvent(year);
  if (day >= advent && day < christmas) {
    switch (day - advent) {
      case 0: text = SeasonSunday(441, 454); break;
      case 7: text = SeasonSunday(442, 454); break;
      case 14: text = SeasonSunday(443, 454); break;
      case 21: text = SeasonSunday(444, 454); break;
      default: text = GetText(453); break;
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// Hebrew calendar

bool HebrewDateOf(int32_t day, HebrewDay& out) {
  const int years = std::min(HebrewYearsLoaded, kHebrewTableRoom);
  if (years < 1 || day <= Tables.HebrewYearStarts[0]) return false;
  // k = the number of the last entry below the day.
  int k = 1;
  while (k < years && Tables.HebrewYearStarts[size_t(k)] < day) ++k;
  if (k > std::min(HebrewTypesLoaded, kHebrewTableRoom)) return false;
  const int type = Tables.HebrewYearTypes[size_t(k - 1)];
  if (!ValidHebrewYearType(type)) return false;
  const int32_t d = day - Tables.HebrewYearStarts[size_t(k - 1)];
  // Past the end of the table's last year (or of a year the tables give
  // inconsistently): not a day the tables know.
  if (d > HebrewYearLength(type)) return false;

  // Days before each month 1..13 (index 0 unused).
  int offsets[14] = {0, 0, 30, 59, 88, 117, 147, 147, 176, 206, 235, 265, 294, 324};
  if (type % 10 == 2) {
    offsets[4] = 89;
    for (int m = 5; m <= 13; ++m) offsets[m] += 1;
  } else if (type % 10 == 3) {
    offsets[3] = 60;
    offsets[4] = 90;
    for (int m = 5; m <= 13; ++m) offsets[m] += 2;
  }
  if (type > 10)
    for (int m = 7; m <= 13; ++m) offsets[m] += 30;
  // The last month whose offset is below the day; in a common year months 6
  // and 7 start together and month 7 is taken.
  int month = 13;
  while (month > 1 && offsets[month] >= d) --month;

  out.Year = kHebrewTableYearBase + k;
  out.Month = month;
  out.Day = int(d - offsets[month]);
  out.YearType = type;
  return true;
}

std::string HebrewMonthName(int month, int yearType) {
  static constexpr int kTexts[14] = {0, 456, 457, 458, 459, 460, 461, 461, 463, 464, 465, 466, 467, 468};
  if (month < 1 || month > 13) return {};
  const int text = (month == 7 && yearType > 10) ? 462 : kTexts[month];
  std::string name = GetText(text);
  if (name.size() > 9) name.resize(9);
  return name;
}

std::string HebrewDate(int32_t day) {
  HebrewDay h;
  if (!HebrewDateOf(day, h)) return {};
  const std::string date =
      std::to_string(h.Day) + " " + HebrewMonthName(h.Month, h.YearType) + " " + std::to_string(h.Year);
  const std::string holiday = JewishHoliday(h, Mod7(day));
  return holiday.empty() ? date : holiday + " - " + date;
}

// ---------------------------------------------------------------------------
// Islamic calendar

bool IslamicDateOf(int32_t day, IslamicDay& out) {
  if (day < kFirstIslamicDay) return false;
  const int32_t a = day - kFirstIslamicDay;
  const int32_t cycles = a / kIslamicCycleDays;
  int32_t r = a - kIslamicCycleDays * cycles;
  int i = 30;
  while (i > 1 && kIslamicYearStarts[size_t(i - 1)] >= r) --i;
  r -= kIslamicYearStarts[size_t(i - 1)];
  int m = 12;
  while (m > 1 && kIslamicMonthStarts[size_t(m - 1)] >= r) --m;
  out.Year = int(30 * cycles) + kIslamicCycleFirstYear - 1 + i;
  out.Month = m;
  out.Day = int(r - kIslamicMonthStarts[size_t(m - 1)]);
  return true;
}

std::string IslamicMonthName(int month) {
  static constexpr int kTexts[13] = {0, 492, 493, 494, 495, 496, 497, 498, 499, 500, 501, 502, 503};
  if (month < 1 || month > 12) return {};
  std::string name = GetText(kTexts[month]);
  if (name.size() > 9) name.resize(9);
  return name;
}

std::string IslamicDate(int32_t day) {
  IslamicDay h;
  if (!IslamicDateOf(day, h)) return {};
  if (h.Month == 9 && h.Day == 17) return GetText(2002);
  if (h.Month == 9 && h.Day == 27) return GetText(2003);
  std::string holiday;
  if (h.Month == 1 && h.Day == 1) holiday = GetText(2005);
  else if (h.Month == 1 && h.Day == 10) holiday = GetText(1998);
  else if (h.Month == 3 && h.Day == 12) holiday = GetText(1999);
  else if (h.Month == 6 && h.Day == 20) holiday = GetText(2004);
  else if (h.Month == 7 && h.Day == 27) holiday = GetText(2000);
  else if (h.Month == 10 && h.Day == 1) holiday = GetText(505);
  else if (h.Month == 12 && h.Day == 8) holiday = GetText(506);
  else if (h.Month == 12 && h.Day == 9) holiday = GetText(2001);
  else if (h.Month == 12 && h.Day >= 10 && h.Day <= 13) holiday = GetText(507);
  const std::string date = std::to_string(h.Day) + " " + IslamicMonthName(h.Month) + " " + std::to_string(h.Year);
  return holiday.empty() ? date : holiday + " - " + date;
}

}  // namespace calvenor
