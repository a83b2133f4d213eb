/*
 * Converts between day numbers (1 is 1 January 1984), date texts, and times of day held as HHMM
 * integers such as 1730, and reads the clock. Date texts go through ReadDate, which rewrites a
 * small fixed buffer step by step until the day, month and year stand at known positions;
 * FormatDateAs does the reverse. The two are linked by LastYearText: formatting a date normally
 * stores its two-digit year there, and reading a day and month without a year picks it up, so the
 * order of calls can change a result. ParseDate and ParseEnteredDate also leave their outcome in
 * ParsedDate, and LocalTimeHHMM may move State.Today when a clock shift crosses midnight.
 */
#include "core/dates.h"

#include <cmath>
#include <cstring>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/clock.h"

namespace calvenor {

// Outcome of the last ParseDate or ParseEnteredDate call: a day number, kNoDate for an empty text,
// 0 for a quiet failure, kInvalidDate once the message has been shown.
int32_t ParsedDate = 0;
// Two-digit year of the last date formatted without keepYearText; ReadDate completes texts like "5
// Mar" with it.
std::string LastYearText;
// -99 or lower means that no shift is set, and LocalTimeHHMM then returns the platform's time
// unchanged.
int8_t ClockShiftHours = -99;

namespace {

// Days before each month in a year that is not a leap year.
constexpr int kMonthStarts[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Day count of a civil date from 1 January 1970 (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  // Division truncates towards zero, so a negative year is moved down first to get the floor.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before each month: 0 for March, 31 for
  // April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct CivilDate {
  int year, month, day;
};

// The inverse of DaysFromCivil, using the same 400-year eras of 146097 days and years that start
// in March.
CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far in the era, so that dividing by 365 lands on the right
  // year even on 29 February.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the previous March-based year, so they get one year
  // added back.
  return {int(yoe + era * 400 + (month <= 2)), month, day};
}

// Day 1 (1 January 1984) is day 5113 counted from 1 January 1970.
constexpr int64_t kDayNumberEpoch = 5112;

CivilDate Decode(int32_t day) { return CivilFromDays(int64_t(day) + kDayNumberEpoch); }

// Remainder from 0 to b - 1 for negative values too, where % alone would give a negative one: -1
// with 7 gives 6.
int FloorMod(int64_t a, int b) {
  const int r = int(a % b);
  return r < 0 ? r + b : r;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '-' || c == '.' || c == '/'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// A short text of fixed capacity, addressed from position 1, as the date
// reading works on it; it never allocates.
class DateText {
 public:
  // The parsing functions cut their input to 20 characters, which leaves room for the part taken
  // from a reference and for inserted zeros and blanks.
  static constexpr int kCapacity = 64;

  DateText() = default;
  explicit DateText(std::string_view s) { Assign(s); }

  void Assign(std::string_view s) {
    len_ = int(s.size() < size_t(kCapacity) ? s.size() : size_t(kCapacity));
    if (len_ > 0) std::memcpy(data_, s.data(), size_t(len_));  // an empty view may hold no pointer
  }
  int Len() const { return len_; }
  bool Empty() const { return len_ == 0; }
  // Character at position i (1-based); '\0' outside the text.
  char At(int i) const { return i >= 1 && i <= len_ ? data_[i - 1] : '\0'; }
  // The view points into this object's buffer, so any later edit changes what it shows; the same
  // holds for Sub.
  std::string_view View() const { return {data_, size_t(len_)}; }
  // Characters from position `from` (1-based), at most `count` of them.
  std::string_view Sub(int from, int count = kCapacity) const {
    if (from < 1) from = 1;
    if (from > len_) return {};
    const int n = count < len_ - from + 1 ? count : len_ - from + 1;
    return n > 0 ? std::string_view(data_ + from - 1, size_t(n)) : std::string_view();
  }
  // Puts `c` in front of position i (1-based; Len() + 1 appends).
  void Insert(int i, char c) {
    // A full buffer or a position outside the text leaves the text as it is, with no sign to the
    // caller.
    if (len_ >= kCapacity || i < 1 || i > len_ + 1) return;
    std::memmove(data_ + i, data_ + i - 1, size_t(len_ - i + 1));
    data_[i - 1] = c;
    ++len_;
  }
  void Erase(int i, int count = 1) {
    if (i < 1 || i > len_) return;
    if (count > len_ - i + 1) count = len_ - i + 1;
    std::memmove(data_ + i - 1, data_ + i - 1 + count, size_t(len_ - i + 1 - count));
    len_ -= count;
  }
  void Truncate(int n) {
    if (n < len_) len_ = n < 0 ? 0 : n;
  }
  void Append(std::string_view s) {
    for (char c : s) Insert(len_ + 1, c);
  }
  void Append(char c) { Insert(len_ + 1, c); }
  void TrimBlanks() {
    int a = 0;
    while (a < len_ && data_[a] == ' ') ++a;
    int b = len_;
    while (b > a && data_[b - 1] == ' ') --b;
    std::memmove(data_, data_ + a, size_t(b - a));
    len_ = b - a;
  }

 private:
  char data_[kCapacity] = {};
  int len_ = 0;
};

std::string_view Head(std::string_view s, size_t n) { return s.substr(0, n < s.size() ? n : s.size()); }

// Reads a whole number: an optional sign and digits. An empty text reads 0;
// anything else that is not a whole number makes the result false.
bool ReadInt(std::string_view s, long& value) {
  value = 0;
  if (s.empty()) return true;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  // A sign alone is no number, and the limit of nine digits keeps the value within a 32-bit long.
  if (i == s.size() || s.size() - i > 9) return false;
  for (; i < s.size(); ++i) {
    // The value may already hold the leading digits here, so callers must not use it after a false
    // result.
    if (!IsDigit(s[i])) return false;
    value = value * 10 + (s[i] - '0');
  }
  if (negative) value = -value;
  return true;
}

// A numeric field of a date text, read through DigitsOnly.
bool ReadField(std::string_view s, long& value) { return ReadInt(DigitsOnly(s), value); }

// A text that asks for today: "T" and the other beginnings of "today", in
// any case.
bool IsTodayWord(std::string_view t) {
  static constexpr std::string_view kToday = "TODAY";
  // An empty text would otherwise pass as a beginning of the word, since the loop would have
  // nothing to compare.
  if (t.empty() || t.size() > kToday.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (Upper(t[i]) != kToday[i]) return false;
  return true;
}

// Decides how six bare digits are read: 120597 is 12 May 1997 when this is true and 5 December
// 1997 when it is false.
bool DayFirstDates() { return PersonalConfig.EuroTimes != 0 || PersonalConfig.DateStyleDots != 0; }

void InvalidDateMessage(std::string_view shown) {
  ShowDialog("\"" + std::string(shown) + "\" " + GetText(31), 0, "", "", GetText(29), 3);
  // Set after the dialog returns, so that the caller finds the failure in ParsedDate.
  ParsedDate = kInvalidDate;
}

// The date of a text after the quiet steps of ParseDate; 0 when the text is
// not a date.
int32_t ReadDate(DateText t, DateText r, bool* pastMonthEnd = nullptr) {
  // A first character standing alone gets a "0" in front: 5/3/97 reads as 05/3/97.
  if (t.Len() < 2 || !IsDigit(t.At(2))) t.Insert(1, '0');
  // The reference gets the same padding because the copying below goes by position: "5 Mar 97"
  // becomes "05 Mar 97", nine characters, with the month from position 4 and the year from 8.
  if (r.Len() < 2 || !IsDigit(r.At(2))) r.Insert(1, '0');

  // A day and month word, or a day alone, takes the rest from the reference.
  if (r.Len() > 8) {
    // With that reference "12 Apr" takes " 97" and becomes "12 Apr 97", while "12" takes " Mar 97"
    // and becomes "12 Mar 97".
    if (t.Len() == 6 && t.At(3) == ' ')
      t.Append(r.Sub(7));
    else if (t.Len() == 2)
      t.Append(r.Sub(3));
  }

  // The year: the run of digits at the end, after something else. Three or
  // four digits must name a year from 1985 to 2070 and shrink to two.
  char yearDigits[4];
  // Stays 0 when no year is found, and the month word step then appends an empty year.
  int yearLen = 0;
  {
    int i = t.Len();
    while (i >= 1 && IsDigit(t.At(i))) --i;
    // A text made of digits alone, such as 120597 or 0397, is not touched here; its year is split
    // off by position further down.
    if (i >= 1 && i < t.Len()) {
      const std::string_view run = t.Sub(i + 1, 4);
      if (run.size() >= 3) {
        long year = 0;
        ReadInt(run, year);
        if (year < 1985 || year > 2070) return 0;
        // The digits are copied out first, because run is a view into t, which is cut and extended
        // just below.
        yearDigits[0] = run[run.size() - 2];
        yearDigits[1] = run[run.size() - 1];
        yearLen = 2;
      } else {
        yearLen = int(run.size());
        std::memcpy(yearDigits, run.data(), run.size());
      }
      t.Truncate(i);
      t.Append(std::string_view(yearDigits, size_t(yearLen)));
    }
  }

  // The month word: the last run of letters, cut to three; the text becomes
  // day, blank, word, blank, year (5-March-1997 reads as 05 Mar 97).
  {
    int k = t.Len();
    while (k >= 1 && !IsLetter(t.At(k))) --k;
    if (k >= 1) {
      const int end = k;
      while (k >= 1 && IsLetter(t.At(k))) --k;
      char word[3];
      const int wordLen = end - k < 3 ? end - k : 3;
      std::memcpy(word, t.Sub(k + 1, wordLen).data(), size_t(wordLen));
      // Built in a second buffer since the pieces are still views into t. Only the first two
      // characters are kept as the day, and whatever stood between the parts is dropped.
      DateText rebuilt(t.Sub(1, 2));
      rebuilt.Append(' ');
      rebuilt.Append(std::string_view(word, size_t(wordLen)));
      rebuilt.Append(' ');
      rebuilt.Append(std::string_view(yearDigits, size_t(yearLen)));
      t = rebuilt;
    }
  }

  // Separators go; a single digit between two of them gets a "0" in front
  // (12/5/97 reads as 120597).
  for (int j = t.Len(); j >= 2; --j) {
    // Going from the end to the front keeps the positions still to be visited valid while the text
    // behind them changes.
    if (!IsSeparator(t.At(j))) continue;
    int sep = j;
    if (j == 2 || (j - 2 >= 1 && IsSeparator(t.At(j - 2)))) {
      t.Insert(j - 1, '0');
      sep = j + 1;
    }
    // For 12/5/97 the slash at 5 goes first, with a zero put before the 5, giving 12/0597; the
    // slash at 3 then goes, giving 120597.
    DateText joined(t.Sub(1, sep - 1));
    joined.Append(t.Sub(sep + 1, 9));
    t = joined;
  }

  // Two final digits not already set apart are the year.
  {
    const int n = t.Len();
    // Six characters are left alone as a complete numeric date. 0397 becomes "03 97" here, and the
    // blank is taken out again below, which leads it to the month and year case.
    if (!(n == 6 || (n >= 3 && t.At(n - 2) == ' ') || !IsDigit(t.At(n)))) t.Insert(n >= 2 ? n - 1 : 1, ' ');
  }

  long day = 0, month = 0, year = 0;
  if (t.Len() == 5 && t.At(3) == ' ') t.Erase(3);
  if (t.Len() == 4) {
    // Month and year: the first of the month (0397 is 1 March 1997).
    if (!ReadField(t.Sub(1, 2), month) || !ReadField(t.Sub(3, 2), year)) return 0;
    day = 1;
  } else {
    // "05 Mar " ends in the blank that the month word step added, so LastYearText is appended to
    // give "05 Mar 97".
    if (t.Len() > 4 && !IsDigit(t.At(t.Len())) && t.At(3) == ' ') {
      // Day and month word without a year: the year of the last date shown.
      DateText completed(t.Sub(1, 6));
      completed.Append(' ');
      completed.Append(LastYearText);
      t = completed;
    }
    if (t.Len() > 6 && !IsDigit(t.At(4))) {
      char word[3] = {Upper(t.At(4)), Upper(t.At(5)), Upper(t.At(6))};
      // An unknown word gives month 0, which the range check further down turns into a failed
      // read.
      month = MonthFromAbbrev(std::string_view(word, 3));
      if (!ReadField(t.Sub(1, 2), day)) return 0;
      while (t.Len() > 7 && t.At(7) != ' ') t.Erase(7);
      if (!ReadField(t.Sub(8, 2), year)) return 0;
    } else if (t.Len() == 6) {
      // The year is in the last two positions either way; only day and month change places.
      const bool dayFirst = DayFirstDates();
      if (!ReadField(t.Sub(dayFirst ? 1 : 3, 2), day) || !ReadField(t.Sub(dayFirst ? 3 : 1, 2), month) ||
          !ReadField(t.Sub(5, 2), year))
        return 0;
    } else {
      return 0;
    }
  }

  // Years count from 1900 from here on: 05 becomes 105 for 2005 and 97 stays 97. 73 to 83 stay
  // below 84 and are refused, so two digits cover 1984 to 2072.
  if (year < 73) year += 100;
  const int n = t.Len();
  // The day is checked against 31 only: a day past the month's end carries
  // into the next month (31 Feb 97 is 3 March 1997).
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 84 || year > 172 || (n >= 1 && n <= 3) || n == 5)
    return 0;
  // Reported separately because the result itself carries over; ParseEnteredDate and
  // ParseExistingDate use this to refuse such a day.
  if (pastMonthEnd != nullptr) *pastMonthEnd = day > DaysInMonth(int(month), int(year) + 1900);
  const long y = year - 84;
  // Whole years of 365 days plus the leap days of earlier years; 1984 itself is added by the next
  // step. For 1 January 1985, y is 1 and the sum is 365 + 0 + 0 + 1, then one more for 1984,
  // giving 367.
  long result = 365 * y + (y > 0 ? (y - 1) / 4 : 0) + kMonthStarts[month] + day;
  if (y > 0) ++result;
  // From March on, a leap year's own 29 February counts as well. Every fourth year is a leap year
  // throughout the accepted range, as 2000 is one.
  if (y % 4 == 0 && month >= 3) ++result;
  if (result < kFirstEnteredDay) return 0;
  return int32_t(result);
}

}  // namespace

// ---------------------------------------------------------------------------
// Day numbers

int32_t DateToDayNumber(double dateTime) {
  // Infinities and NaN have no day, and converting them to an integer would be undefined; finite
  // values out of range are clamped below for the same reason.
  if (!std::isfinite(dateTime)) return 0;
  const double whole = std::trunc(dateTime) - kDateTimeDayOffset;
  if (whole > 2147483647.0) return 2147483647;
  if (whole < -2147483648.0) return -2147483647 - 1;
  return int32_t(whole);
}

int32_t DayNumberOfDate(int year, int month, int day) {
  return int32_t(DaysFromCivil(year, month, day) - kDayNumberEpoch);
}

int MonthOf(int32_t day) { return Decode(day).month; }
int DayOf(int32_t day) { return Decode(day).day; }
int YearOf(int32_t day) { return Decode(day).year; }
TDayDate DateOfDay(int32_t day) {
  const CivilDate d = Decode(day);
  return {d.year, d.month, d.day};
}
// Gives 97 for 1997 and 5 for 2005, as a number without a leading zero.
int YearOf2(int32_t day) {
  const int y = YearOf(day);
  return y < 2000 ? y - 1900 : y - 2000;
}

int Mod7(int32_t day) { return FloorMod(day, 7); }

// Monday is 1 and Sunday is 7: day 1, a Sunday, leaves remainder 0 and is turned into 7.
int DayOfWeek7(int32_t day) {
  const int r = FloorMod(int64_t(day) - 1, 7);
  return r == 0 ? 7 : r;
}

// Column of the day in a week, from 0 to 6. With weeks starting on Monday, day 2 (a Monday) gives
// 0 and day 1 (a Sunday) gives 6; otherwise day 1 gives 0.
int WeekdayIndex(int32_t day) {
  const int64_t a = PersonalConfig.WeekStartsMonday ? int64_t(day) - 1 : int64_t(day);
  const int r = FloorMod(a, 7) - 1;
  return r == -1 ? 6 : r;
}

int DaysInMonth(int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      // The plain four-year rule holds from 1901 to 2099, which covers the years that ReadDate
      // passes in.
      return year % 4 == 0 ? 29 : 28;
    default:
      return 0;
  }
}

// Compares the first three characters without regard to case, so "March" matches an abbreviation
// "Mar"; returns 0 when nothing matches.
int MonthFromAbbrev(std::string_view text) {
  text = Head(text, 3);
  if (text.empty()) return 0;
  for (int m = 1; m <= 12; ++m) {
    const std::string_view abbrev = Tables.MonthAbbrevs[size_t(m - 1)].view();
    if (abbrev.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) same = Upper(text[i]) == Upper(abbrev[i]);
    if (same) return m;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Date texts

namespace {

// Shared by the public formatters. A day outside the supported range gives nine blanks and leaves
// LastYearText as it was.
std::string FormatDateAs(int32_t day, bool longMonth, bool withCentury, bool numeric, bool keepYearText) {
  if (day < kFirstFormattedDay || day > kLastFormattedDay) return std::string(9, ' ');

  // Four-year cycles from 1984, then whole years within the cycle.
  const int c = day / 1461;
  int r = day - 1461 * c;
  int y = 0;
  // The first year of a cycle has 366 days. Dropping one day beyond it lets the other three divide
  // evenly by 365: day 367 becomes 366, so y is 1 and d is 1, which is 1 January 1985.
  if (r > 366) {
    --r;
    y = r / 365;
  }
  int offset = 4 * c + y;  // years after 1984
  const int d = r - 365 * y;
  int month = 0, dom = 0;
  if (d > 0) {
    const bool leap = offset % 4 == 0;
    for (int m = 12; m >= 1; --m) {
      // In a leap year the months from March start one day later. Day 60 is not past March's start
      // of 60, so it falls to February as the 29th.
      const int start = kMonthStarts[m] + (leap && d > 59 && m >= 3 ? 1 : 0);
      if (start < d) {
        month = m;
        dom = d - start;
        break;
      }
    }
  }
  if (month == 0) {
    // The last day of a year falls out of the cycle arithmetic as day 0.
    --offset;
    month = 12;
    dom = 31;
  }

  // The two-digit year: 84-99 for 1984-1999, then 00 onwards.
  const int year2 = offset <= 15 ? offset + 84 : offset - 16;
  const char yearText[2] = {char('0' + year2 / 10 % 10), char('0' + year2 % 10)};
  if (!keepYearText) LastYearText.assign(yearText, 2);

  char buf[48];
  int n = 0;
  auto put = [&](char c) { buf[n++] = c; };
  auto putNumber = [&](int v) {
    if (v >= 10) put(char('0' + v / 10));
    put(char('0' + v % 10));
  };
  auto putText = [&](std::string_view s) {
    for (char c : s) put(c);
  };
  // The dotted style comes before the numeric and month name forms, and it is day first whatever
  // EuroTimes says.
  if (PersonalConfig.DateStyleDots) {
    putNumber(dom);
    put('.');
    putNumber(month);
    put('.');
  } else if (numeric) {
    const bool dayFirst = PersonalConfig.EuroTimes != 0;
    putNumber(dayFirst ? dom : month);
    put('/');
    putNumber(dayFirst ? month : dom);
    put('/');
  } else {
    putNumber(dom);
    put(' ');
    putText(longMonth ? Tables.MonthNames[size_t(month - 1)].view() : Tables.MonthAbbrevs[size_t(month - 1)].view());
    put(' ');
    if (withCentury) putText(year2 > 83 ? "19" : "20");
  }
  put(yearText[0]);
  put(yearText[1]);
  return std::string(buf, size_t(n < 20 ? n : 20));
}

}  // namespace

// The month must be 1 to 12, as it is not checked here; the same goes for MonthAbbrevText, and for
// DayNameText with 1 to 7 as DayOfWeek7 returns.
std::string_view MonthNameText(int month) { return Tables.MonthNames[size_t(month - 1)].view(); }

std::string_view MonthAbbrevText(int month) { return Tables.MonthAbbrevs[size_t(month - 1)].view(); }

std::string_view DayNameText(int weekday7) { return Tables.DayNames[size_t(weekday7 - 1)].view(); }

std::string FormatDate(int32_t day, bool longMonth, bool withCentury) {
  return FormatDateAs(day, longMonth, withCentury, false, false);
}

std::string FormatNumericDate(int32_t day) { return FormatDateAs(day, false, false, true, false); }

// Like FormatNumericDate, but leaves LastYearText alone, so showing this date does not affect how
// a later text without a year is read.
std::string NumericDateAside(int32_t day) { return FormatDateAs(day, false, false, true, true); }

// Blank text gives kNoDate and a today word gives State.Today before any parsing. A text that
// cannot be read gives kInvalidDate after the message, or 0 without one.
int32_t ParseDate(std::string_view text, std::string_view reference, bool showMessage) {
  DateText t(Head(text, 20));
  t.TrimBlanks();
  if (t.Empty()) {
    ParsedDate = kNoDate;
    return kNoDate;
  }
  if (IsTodayWord(t.View())) {
    ParsedDate = State.Today;
    return State.Today;
  }
  DateText r(Head(reference, 20));
  r.TrimBlanks();
  ParsedDate = 0;
  const int32_t day = ReadDate(t, r);
  if (day != 0) {
    ParsedDate = day;
    return day;
  }
  if (showMessage) {
    InvalidDateMessage(t.View());
    return kInvalidDate;
  }
  return 0;
}

// Stricter than ParseDate: 31 Feb 97 is refused instead of becoming 3 March.
int32_t ParseEnteredDate(std::string_view text, std::string_view reference, bool showMessage) {
  DateText t(Head(text, 20));
  t.TrimBlanks();
  if (t.Empty() || IsTodayWord(t.View())) return ParseDate(text, reference, showMessage);
  DateText r(Head(reference, 20));
  r.TrimBlanks();
  bool pastMonthEnd = false;
  // This first read is only a test for a day past the month's end; everything else goes to
  // ParseDate, which sets ParsedDate and shows the message if needed.
  if (ReadDate(t, r, &pastMonthEnd) == 0 || !pastMonthEnd) return ParseDate(text, reference, showMessage);
  ParsedDate = 0;
  if (showMessage) {
    InvalidDateMessage(t.View());
    ParsedDate = kInvalidDate;
    return kInvalidDate;
  }
  return 0;
}

// Reads without a reference, shows no message and leaves ParsedDate untouched; a day past the
// month's end gives 0.
int32_t ParseExistingDate(std::string_view text) {
  DateText t(Head(text, 20));
  t.TrimBlanks();
  if (t.Empty()) return kNoDate;
  if (IsTodayWord(t.View())) return State.Today;
  bool pastMonthEnd = false;
  const int32_t day = ReadDate(t, DateText(std::string_view()), &pastMonthEnd);
  return pastMonthEnd ? 0 : day;
}

// ---------------------------------------------------------------------------
// Times of day

std::string FormatTime(int hhmm, bool withColon, bool shortSuffix, bool longSuffix) {
  return FormatTimeAs(hhmm, PersonalConfig.EuroTimes != 0, withColon, shortSuffix, longSuffix);
}

// Formats the absolute value of the time, with AM and PM only on the 12-hour clock; the two
// no-time values give an empty text.
std::string FormatTimeAs(int hhmm, bool euroTimes, bool withColon, bool shortSuffix, bool longSuffix) {
  int v = hhmm < 0 ? -hhmm : hhmm;
  if (v == kNoTime || v == kNoTimeAlt) return {};
  char digits[24];
  const char* suffix = "";
  if (euroTimes) {
    std::snprintf(digits, sizeof digits, "%04d", v);
  } else {
    // Decided before the loop below reduces v. 2400 lies outside the range, so it comes out as
    // 12:00 AM.
    const bool pm = v >= 1160 && v <= 2399;
    while (v > 1259) v -= 1200;
    // The hour after midnight is written as 12, so 5 becomes 1205 and 45 becomes 1245.
    if (v < 10)
      std::snprintf(digits, sizeof digits, "120%d", v);
    else if (v < 100)
      std::snprintf(digits, sizeof digits, "12%d", v);
    else
      std::snprintf(digits, sizeof digits, "%d", v);
    if (longSuffix)
      suffix = pm ? " PM" : " AM";
    else if (shortSuffix)
      suffix = pm ? "P" : "A";
  }
  std::string out(digits);
  // Only the 24-hour form can produce this, so there a time of 0 gives an empty text while 2400
  // gives 24:00.
  if (out == "0000") out.clear();
  if (withColon && out.size() >= 2) out.insert(out.size() - 2, 1, ':');
  out += suffix;
  if (out.size() > 10) out.resize(10);
  return out;
}

// Returns HHMM, or 0 when the text is no time, which is also the result for an empty text.
int ParseTime(std::string_view text) {
  std::string t;
  for (char c : Head(text, 10))
    if (c != ':' && c != ' ') t += c;
  // Dropping a final M leaves the A or P as the last character, so "5 PM" and "5p" are read alike.
  if (!t.empty() && (t.back() == 'M' || t.back() == 'm')) t.pop_back();
  char mark = 0;
  if (!t.empty()) {
    const char last = Upper(t.back());
    if (last == 'A' || last == 'P') {
      mark = last;
      t.pop_back();
      long rest = 0;
      if (!ReadInt(DigitsOnly(t), rest)) rest = 0;
      t = std::to_string(rest);
    }
  }
  // One or two digits are an hour: "5p" gives 500 here and 1700 after the P is applied.
  if (t.size() < 3) t += "00";
  long v = 0;
  if (!ReadInt(DigitsOnly(t), v)) return 0;
  if (!PersonalConfig.EuroTimes) {
    // On the 12-hour clock an unmarked time from 1:00 to 6:59 is taken as afternoon: 530 becomes
    // 1730, while 700 stays in the morning.
    if (!mark && v > 99 && v < 700) v += 1200;
    if (mark == 'P' && v < 1200) v += 1200;
    // 12 AM becomes 2400, the end of the day, and 1230 with an A becomes 30.
    if (mark == 'A' && v > 1159) v = v == 1200 ? 2400 : v - 1200;
  }
  if (v % 100 > 59) v = v - v % 100 + 59;
  // Past the end of the day, or below its start, is no time.
  if (v > 2400 || v < 0) return 0;
  return int(v);
}

// Reads entered as one end of a time span and moves it by twelve hours where that fits the other
// end better; 'E' means entered is the later end. Text ending in a letter, such as an AM or PM
// mark, is not moved.
std::string ParseTimeAmPm(std::string_view otherText, std::string_view enteredText, char which) {
  const std::string other = TrimStr(Head(otherText, 15));
  const std::string entered = TrimStr(Head(enteredText, 15));
  const int c = ParseTime(other);
  const int e = ParseTime(entered);
  int d = e;
  if (!other.empty() && !entered.empty() && IsDigit(entered.back())) {
    int typed = 0;
    for (char ch : entered)
      if (IsDigit(ch)) ++typed;
    if (which == 'E') {
      // With a start of 4:00 AM, an end typed as 5 is first read as 1700, more than twelve hours
      // later, so it becomes 500. Four typed digits are taken as meant.
      if (typed < 4 && (e > c + 1200 || c == kEndOfDay) && d > 1200) d -= 1200;
      // With a start of 5:00 PM, an end typed as 9 is read as 900, before the start, so it becomes
      // 2100.
      if (typed < 4 && e < c && c != kEndOfDay && d < 1200) d += 1200;
    } else {
      if ((c > e + 1200 || c == kEndOfDay) && d < 1200) d += 1200;
      // With an end of 9:00 AM, a start typed as 5 is read as 1700, after the end, so it becomes
      // 500.
      if (c < e && c != kEndOfDay && d > 1200) d -= 1200;
    }
  }
  std::string out = FormatTime(d, true, false, true);
  if (out.size() > 15) out.resize(15);
  return out;
}

int CarryMinutes(int hhmm) {
  if (hhmm < 0) return -CarryMinutes(-hhmm);
  // Adding 40 turns 60 surplus minutes into an hour: 975 becomes 1015. One carry is enough, since
  // the last two digits are at most 99.
  return hhmm % 100 > 59 ? hhmm + 40 : hhmm;
}

int HHMMToMinutes(int hhmm) {
  if (hhmm < 0) return -HHMMToMinutes(-hhmm);
  return hhmm / 100 * 60 + hhmm % 100;
}

int MinutesToHHMM(int minutes) {
  if (minutes < 0) return -MinutesToHHMM(-minutes);
  return minutes / 60 * 100 + minutes % 60;
}

// The sum does not wrap at midnight: 2330 plus 60 gives 2430, and 30 minus 60 gives -30.
int AddMinutesHHMM(int hhmm, int minutes) { return MinutesToHHMM(HHMMToMinutes(hhmm) + minutes); }

// ---------------------------------------------------------------------------
// The clock

int32_t CalendarMinutesNow() {
  // Must run before State.Today is read, because LocalTimeHHMM may change it when the shift
  // crosses midnight.
  const int hhmm = LocalTimeHHMM();
  return int32_t(State.Today) * 1440 + HHMMToMinutes(hhmm);
}

int LocalTimeHHMM() {
  const platform::LocalDateTime now = platform::Now();
  const int hhmm = now.hour * 100 + now.minute;
  if (ClockShiftHours <= -99) return hhmm;
  const double zone = MainConfig.ZoneDifference.value();
  // Without the office's zone difference there is nothing to shift against.
  if (zone <= -99) return hhmm;
  // With a zone difference of 2 and a ClockShiftHours of -1 the shift is 3 hours, so 01:30 becomes
  // 22:30 of the day before.
  const int shift = int(std::trunc(zone - ClockShiftHours));
  int minutes = now.hour * 60 + now.minute - shift * 60;
  int dayShift = 0;
  while (minutes < 0) {
    minutes += 1440;
    --dayShift;
  }
  while (minutes >= 1440) {
    minutes -= 1440;
    ++dayShift;
  }
  // The day is worked out from the platform's date rather than from the old State.Today, so
  // repeated calls do not add up. Without a crossing, State.Today is not written.
  if (dayShift != 0) State.Today = DayNumberOfDate(now.year, now.month, now.day) + dayShift;
  return MinutesToHHMM(minutes);
}

int CurrentSecond() { return platform::Now().second; }

int SecondsOfDay(double dateTime) {
  if (!std::isfinite(dateTime)) return 0;
  const double frac = dateTime - std::floor(dateTime);
  // Rounding to milliseconds first keeps a fraction stored slightly too low from losing a whole
  // second.
  const long long ms = std::llround(frac * 86400000.0);
  const int seconds = int(ms / 1000);
  // A fraction just under one can round up to 86400, which would belong to the next day.
  return seconds > 86399 ? 86399 : seconds;
}

int SecondsNow() {
  const platform::LocalDateTime now = platform::Now();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

void Delay(uint16_t milliseconds) {
  // With a test clock set, the wait only moves that clock forward and returns at once.
  if (platform::TestClockSet()) {
    platform::AdvanceTestClock(milliseconds);
    return;
  }
  const int64_t end = platform::MonotonicMs() + milliseconds;
  // Checks the remaining time after each sleep, so waking early does not shorten the delay.
  for (;;) {
    const int64_t left = end - platform::MonotonicMs();
    if (left <= 0) break;
    platform::SleepMs(int(left));
  }
}

}  // namespace calvenor
