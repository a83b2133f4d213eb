#pragma once
// Daylight saving and sun times.
//
// The office's place and time zone are in the shared configuration:
// TMainConfig.Latitude (degrees, north positive), Longitude (degrees, west
// positive), ZoneDifference (hours behind Greenwich, west positive; -99 =
// unset) and the daylight-saving rules DstStartRule and DstEndRule.
//
// A daylight-saving rule is a text of up to 8 characters:
//   date rule     MMDD: characters 1-2 the month, 3-4 the day of the month
//                 ("0401" is 1 April); a rule shorter than 5 characters or
//                 with a blank at position 5 is a date rule;
//   weekday rule  MMWWNN: the month, the weekday in the numbering of Mod7
//                 (00 Saturday, 01 Sunday ... 06 Friday) and the occurrence
//                 1 to 8 in the month, 5 and more meaning the last one
//                 ("040101" the first Sunday of April, "100105" the last
//                 Sunday of October).
// Rules whose start lies after their end in the year (the southern
// hemisphere) span the turn of the year.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace calvenor {

// The month and the two-digit year of the day being tested; the caller sets
// both before InDaylightTime (SunriseSunset does so from its day, the world
// times from the current date).
extern int32_t DstMonth;
extern ShortString<2> DstYearText;

// A parsed daylight-saving rule.
struct TDstRule {
  int Month = 0;
  int Day = 0;         // date rule: the day of the month
  int Weekday = 0;     // weekday rule: 0 Saturday ... 6 Friday
  int Occurrence = 0;  // weekday rule: 1..8, 5 and more = the last
  bool ByWeekday = false;
};

// Reads a rule (its first 8 characters). A field that is no number reads 0.
TDstRule ParseDstRule(std::string_view rule);

// The day number of a rule's boundary ('B' the begin, 'E' the end) in the
// year that belongs to DstMonth and DstYearText: the year of DstYearText,
// moved back (begin) or forward (end) by one where the rules span the turn of
// the year and DstMonth lies on the other side of it. `startMonth` and
// `endMonth` are the months of the start and the end rule. 0 for a rule whose
// month is not 1-12.
int32_t DstBoundary(char kind, const TDstRule& rule, int startMonth, int endMonth);

// True when the day lies in daylight time: on or after the start rule's
// boundary and before the end rule's. Rules with a month outside 1-12 never
// give daylight time.
bool InDaylightTime(int32_t day, std::string_view startRule, std::string_view endRule);

// The astronomical day count of a Gregorian date (1 January 2000 gives
// 2451545); the day of the month may carry a fraction.
double JulianDay(int month, double year, double dayOfMonth);

// The text that stands for a day without sunrise.
inline constexpr const char* kNoSunText = "No Sun";

// The sunrise and sunset of the day at the office's place, in its local time
// (daylight time included when DstEndRule has more than 3 characters):
// text 510, the sunrise, two blanks, text 511 and the sunset, each time with
// a colon and a long suffix; "No Sun" on a day the sun does not rise, text
// 509 on a day it does not set; empty while ZoneDifference is unset. At most
// 40 characters.
std::string SunriseSunset(int32_t day);

}  // namespace calvenor
