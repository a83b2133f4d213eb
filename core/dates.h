#pragma once
// Day numbers, dates and times.
//
// Every date the program stores, compares or shows is a day number: day 1 is
// Sunday 1 January 1984, 0 means no date and 32767 marks a date text that
// could not be read. Records hold day numbers in 16 bits; arithmetic uses 32.
// A date-time value counts days since 30 December 1899 with the time of day
// as its fraction; its day number is its integer part minus 30681.
//
// Every clock time is an integer hhmm (1330 = 13:30): 0 means no time, 2400
// is midnight at the end of a day, 2900 also means no time where 0 is a
// valid time. Minutes carry into the hour by adding 40.
//
// Date texts are read and written in the user's configured styles
// (TPersonalConfig.DateStyleDots and EuroTimes) with the month words of the
// texts file (Tables.MonthNames, Tables.MonthAbbrevs).

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor {

// The day number of no date and of an unreadable date text.
inline constexpr int32_t kNoDate = 0;
inline constexpr int32_t kInvalidDate = 32767;
// The first and the last day FormatDate writes.
inline constexpr int32_t kFirstFormattedDay = 1;
inline constexpr int32_t kLastFormattedDay = 32759;
// The first day a date text may name (1 January 1985).
inline constexpr int32_t kFirstEnteredDay = 367;
// The offset between a date-time value's day count and a day number.
inline constexpr int32_t kDateTimeDayOffset = 30681;
// Time values with a meaning of their own.
inline constexpr int kNoTime = 0;
inline constexpr int kNoTimeAlt = 2900;
inline constexpr int kEndOfDay = 2400;
inline constexpr int kLastMinute = 2359;  // the day's last minute

// ---------------------------------------------------------------------------
// Shared state of the date routines.

// The result of the last ParseDate: a day number, 0, or 32767 after the
// message about an unreadable text.
extern int32_t ParsedDate;

// The two-digit year text of the last date FormatDate wrote; ParseDate gives
// it to a day and month typed without a year.
extern std::string LastYearText;


// The PC clock's own zone difference in hours (switch "/SZ="); -99 when not
// given. When given, LocalTimeHHMM shifts the PC time by the whole hours of
// (TMainConfig.ZoneDifference - ClockShiftHours).
extern int8_t ClockShiftHours;

// ---------------------------------------------------------------------------
// Day numbers and their calendar parts.

// The day number of a date-time value.
int32_t DateToDayNumber(double dateTime);

// The day number of a calendar date (four-digit year); no range check.
int32_t DayNumberOfDate(int year, int month, int day);

// Month 1-12, day of month 1-31, four-digit year of a day number.
int MonthOf(int32_t day);
int DayOf(int32_t day);
int YearOf(int32_t day);
// The two-digit year: year - 1900 before 2000, year - 2000 from 2000 on.
int YearOf2(int32_t day);
// The three calendar parts of a day number at once (as YearOf, MonthOf and
// DayOf give them one by one), for callers that need more than one.
struct TDayDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};
TDayDate DateOfDay(int32_t day);

// Weekdays in the three numberings: 0 Saturday, 1 Sunday ... 6 Friday;
// 1 Monday ... 7 Sunday; 0 for the first day of the user's week (Sunday, or
// Monday with TPersonalConfig.WeekStartsMonday) ... 6.
int Mod7(int32_t day);
int DayOfWeek7(int32_t day);
int WeekdayIndex(int32_t day);

// Days in the month (1-12) of the year (two or four digits; every year
// divisible by 4 is a leap year); 0 for a month outside 1-12.
int DaysInMonth(int month, int year);

// The name and the abbreviation of month 1-12 as the texts of the program
// give them (Tables.MonthNames, MonthAbbrevs).
std::string_view MonthNameText(int month);
std::string_view MonthAbbrevText(int month);
// The name of weekday 1 Monday ... 7 Sunday (Tables.DayNames).
std::string_view DayNameText(int weekday7);

// The month (1-12) whose abbreviation (Tables.MonthAbbrevs) the first 3 characters
// of `text` are, in any case; 0 when none matches.
int MonthFromAbbrev(std::string_view text);

// ---------------------------------------------------------------------------
// Date texts.

// The day as text in the user's style (at most 20 characters): "5.3.97" with
// dotted dates; otherwise "5 Mar 97", with longMonth "5 March 97", with
// withCentury "5 Mar 1997". Day 0 and days outside 1..32759 give nine blanks.
// Leaves the two-digit year text in LastYearText.
std::string FormatDate(int32_t day, bool longMonth, bool withCentury);
// The same in the numeric style of text and CSV exports: "5.3.97" with dotted
// dates, otherwise "3/5/97" (or "5/3/97" with EuroTimes).
std::string FormatNumericDate(int32_t day);
// FormatNumericDate for a date written aside (a trace line, another city's
// day), which leaves LastYearText as it was: a day and month typed next take
// the year of the last date shown, not of this one.
std::string NumericDateAside(int32_t day);

// Reads a date text (its first 20 characters): "T" or "today" (or a
// beginning of it, in any case) is State.Today; a day, a month word and a
// year with or without blanks or separators; numeric dates with "-", "." or
// "/", day first with EuroTimes or dotted dates, else month first; digits only
// ("120597", "0397" = 1 March 1997). A day alone takes the month and year of
// `reference` (its first 20 characters), a day and month word its year, or
// LastYearText when the reference has none. Years run 1985 to 2070 written
// with four digits, two-digit years 00-72 are 2000-2072. An empty text gives
// 0. An unreadable text gives, with `showMessage`, the message (text 31) and
// 32767, otherwise a quiet 0. The result is also left in ParsedDate.
int32_t ParseDate(std::string_view text, std::string_view reference, bool showMessage);

// A date as a person types it into a form that stores it: read as ParseDate
// reads it, except that a day past the end of its month ("31 Feb 2027"),
// which ParseDate carries into the next month, is unreadable (the message
// with `showMessage`, and 32767; else a quiet 0).
int32_t ParseEnteredDate(std::string_view text, std::string_view reference, bool showMessage);

// ParseDate of a date text from a file (an import), without a reference and
// without a message, where a day past the end of its month (31 February, 29
// February of a year that has none) is no date (0) instead of a day of the
// next month. Leaves ParsedDate alone.
int32_t ParseExistingDate(std::string_view text);

// ---------------------------------------------------------------------------
// Times of day.

// hhmm as text (at most 10 characters): 24-hour with EuroTimes ("0830",
// "08:30"), else 12-hour ("830", "8:30") with the suffix "A"/"P"
// (shortSuffix) or " AM"/" PM" (longSuffix, which wins). 0 and 2900 give an
// empty text; the sign of hhmm is ignored.
std::string FormatTime(int hhmm, bool withColon, bool shortSuffix, bool longSuffix);
// FormatTime in the style given: 24-hour with `euroTimes`, whatever the
// user's EuroTimes.
std::string FormatTimeAs(int hhmm, bool euroTimes, bool withColon, bool shortSuffix, bool longSuffix);

// Reads a time text (its first 10 characters): blanks and ":" are ignored, a
// final "A"/"P" (with or without "M") marks the half-day, one or two digits
// are whole hours. In 12-hour mode 1:00 to 6:59 without a mark are afternoon
// times and "12A" is 2400. Minutes above 59 read as 59. Gives 0-2400, 0 for
// a text it cannot read or a time past 2400.
int ParseTime(std::string_view text);

// The typed time of a begin or end box, moved by 12 hours where that fits the
// other box's time better (which = 'E': the typed time is the end and
// `otherText` the begin; any other letter: the typed time is the begin).
// Only a time typed without an A or P mark is moved. Returns the time as
// FormatTime with colon and long suffix (at most 15 characters).
std::string ParseTimeAmPm(std::string_view otherText, std::string_view enteredText, char which);

// hhmm arithmetic. Minute digits above 59 carry into the hour by adding 40
// (1260 becomes 1300, 1275 becomes 1315); the other routines go through
// minutes since midnight and so carry the same way. Negative values mirror
// the positive ones (-90 minutes is -130).
int CarryMinutes(int hhmm);
int HHMMToMinutes(int hhmm);
int MinutesToHHMM(int minutes);
// hhmm plus `minutes` (negative to go back); the result may pass 2400 or fall
// below 0 as the sum does (1350 + 20 = 1410, 2350 + 20 = 2410).
int AddMinutesHHMM(int hhmm, int minutes);

// ---------------------------------------------------------------------------
// The clock.

// The program's clock as hhmm: the PC time, shifted by whole hours with
// "/SZ=" (ClockShiftHours) against TMainConfig.ZoneDifference when both are
// set. A shift across midnight moves State.Today back (or forward) a day.
int LocalTimeHHMM();
// The minute of the calendar now: State.Today x 1440 plus the minutes of
// LocalTimeHHMM (which may move Today across midnight first).
int32_t CalendarMinutesNow();

// The second of the current PC time, 0-59.
int CurrentSecond();

// Seconds since midnight of the time part of a date-time value.
int SecondsOfDay(double dateTime);

// Seconds since midnight now.
int SecondsNow();

// Returns after `milliseconds`, measured on the monotonic clock (so a wait
// across midnight ends on time). It does not process events. While the test
// clock is set the wait moves the test clock instead of sleeping.
void Delay(uint16_t milliseconds);

}  // namespace calvenor
