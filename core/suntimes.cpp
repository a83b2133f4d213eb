#include "core/suntimes.h"

#include <cmath>

#include "core/config.h"
#include "core/dates.h"
#include "core/texts.h"

namespace calvenor {

int32_t DstMonth = 0;
ShortString<2> DstYearText;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// The number in a field of a rule: its digits, 0 when it has none.
int RuleField(std::string_view rule, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count && i < rule.size(); ++i)
    if (rule[i] >= '0' && rule[i] <= '9') value = value * 10 + (rule[i] - '0');
  return value;
}

bool ValidMonth(int month) { return month >= 1 && month <= 12; }

// The four-digit year of a two-digit year (80-99 are 19xx, the rest 20xx).
int FullYear(int twoDigitYear) { return twoDigitYear >= 80 ? 1900 + twoDigitYear : 2000 + twoDigitYear; }

// Hours as hhmm, the minutes truncated (6.75 hours is 0645).
int HoursToHHMM(double hours) {
  const int whole = int(hours);
  return whole * 100 + int((hours - whole) * 60.0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Daylight saving

TDstRule ParseDstRule(std::string_view rule) {
  rule = rule.substr(0, 8);
  TDstRule r;
  r.Month = RuleField(rule, 0, 2);
  r.ByWeekday = rule.size() >= 5 && rule[4] != ' ';
  if (r.ByWeekday) {
    r.Weekday = RuleField(rule, 2, 2);
    r.Occurrence = RuleField(rule, 4, 2);
  } else {
    r.Day = RuleField(rule, 2, 2);
  }
  return r;
}

int32_t DstBoundary(char kind, const TDstRule& rule, int startMonth, int endMonth) {
  if (!ValidMonth(rule.Month)) return 0;
  const int r = rule.Month, s = startMonth, n = endMonth, m = DstMonth;
  int y = RuleField(DstYearText.view(), 0, 2);
  if (kind == 'B') {
    if ((m > r && s < n) || (m < r && s > n && m <= n)) y = y == 0 ? 99 : y - 1;
  } else {
    if ((m < r && s < n) || (m > r && s > n && m >= s)) y = y == 99 ? 0 : y + 1;
  }
  const int year = FullYear(y);
  if (!rule.ByWeekday) return DayNumberOfDate(year, r, rule.Day);

  const int32_t first = DayNumberOfDate(year, r, 1);
  const int32_t last = first + DaysInMonth(r, year) - 1;
  const int w = Mod7(first);
  int32_t date = first + (rule.Weekday - w) + (w > rule.Weekday ? 7 : 0);
  // An occurrence of 0 reads as the first.
  date += 7 * ((rule.Occurrence > 1 ? rule.Occurrence : 1) - 1);
  while (date > last) date -= 7;
  return date;
}

bool InDaylightTime(int32_t day, std::string_view startRule, std::string_view endRule) {
  const TDstRule start = ParseDstRule(startRule);
  const TDstRule end = ParseDstRule(endRule);
  if (!ValidMonth(start.Month) || !ValidMonth(end.Month)) return false;
  if (day < DstBoundary('B', start, start.Month, end.Month)) return false;
  return day < DstBoundary('E', end, start.Month, end.Month);
}

// ---------------------------------------------------------------------------
// Sun times

double JulianDay(int month, double year, double dayOfMonth) {
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int before = (month >= 1 && month <= 12) ? kDaysBefore[month - 1] : 0;
  double j = 365.0 * (year + 4712) + std::trunc((year + 4711) / 4) - 10 - std::trunc((year - 1501) / 100) +
             std::trunc((year - 1201) / 400) + before + dayOfMonth;
  if (std::fmod(year, 4.0) == 0 && month > 2) j += 1;
  return j;
}

std::string SunriseSunset(int32_t day) {
  const double zone = MainConfig.ZoneDifference.value();
  const double latitude = MainConfig.Latitude.value();
  const double longitude = MainConfig.Longitude.value();
  // Without a time zone the times would mean nothing.
  if (zone <= -99 || !std::isfinite(zone) || !std::isfinite(latitude) || !std::isfinite(longitude)) return {};

  // The zone in whole hours, a fraction counting as half an hour in its own
  // direction (as the world times read it).
  const double z = std::trunc(zone) + (zone != std::trunc(zone) ? (zone > 0 ? 0.5 : -0.5) : 0.0);
  const double phi = latitude * kDegree;
  double lh = longitude * kDegree * 12.0 / kPi;  // the longitude in hours, west positive

  const int year = YearOf(day);
  const int month = MonthOf(day);
  const double t = DayOf(day) - 0.5 + lh / 24.0;
  const double n = JulianDay(month, year, t) - JulianDay(1, 1900, 0);  // days since 1900
  const double T = n / 36525.0;                                        // centuries since 1900
  lh -= z;

  // The sun's orbit: eccentricity, mean anomaly, eccentric and true anomaly.
  const double e = 0.01675104 - T * (4.08e-5 + 1.26e-7 * T);
  double meanAnomaly = 0.985600267 * n - 1.52417 + T * T * (1.5e-4 + 3e-6 * T);
  if (meanAnomaly > 360) meanAnomaly -= 360.0 * std::trunc(meanAnomaly / 360.0);
  meanAnomaly *= kDegree;
  double ecc = meanAnomaly;
  for (int i = 0; i < 3; ++i) ecc += (meanAnomaly - ecc + e * std::sin(ecc)) / (1 - e * std::cos(ecc));
  double v = 2 * std::atan(std::sqrt((1 + e) / (1 - e)) * std::tan(ecc / 2));
  if (v < 0) v += 2 * kPi;

  // Obliquity, perigee, the moon's node and the nutation.
  double eps = (23.452294 - T * (0.0130125 + T * (1.64e-6 - 5.03e-7 * T))) * kDegree;
  const double perigee = (281.22083 + 4.70684e-5 * n + T * T * (4.53e-4 + 3e-6 * T)) * kDegree;
  const double node = (259.183275 - 0.0529539222 * n + T * T * (0.002078 + 2e-6 * T)) * kDegree;
  eps += std::cos(node) * (0.0025583333 + 2.5e-7 * T) * kDegree;
  const double longitudeCorrection = -std::sin(node) * (0.0047872222 + 4.72222222e-6 * T) * kDegree;

  // Declination, right ascension and the equation of time.
  const double sinDec = std::sin(eps) * std::sin(v + perigee);
  const double dec = std::atan(sinDec / std::sqrt(1 - sinDec * sinDec));
  const double meanLongitude = std::fmod(std::fmod(meanAnomaly + perigee, 2 * kPi) + 2 * kPi, 2 * kPi);
  const double lambda = std::fmod(std::fmod(v + perigee + longitudeCorrection, 2 * kPi) + 2 * kPi, 2 * kPi);
  const double tanHalf = std::tan(eps / 2) * std::tan(eps / 2);
  const double alpha = std::atan((1 - tanHalf) / (1 + tanHalf) * std::tan(lambda));
  double q = meanLongitude - alpha;
  q -= kPi * std::trunc(q / kPi);
  if (std::fabs(q) > 0.9 * kPi) q += q > 0 ? -kPi : kPi;

  // The half-day arc with an allowance for refraction.
  const double a = std::cos(phi - dec);
  const double b = -std::cos(phi + dec);
  const double c = b > 0 ? b : 0;
  const double r = a * -b > 0 ? 0.0555555556 / std::sqrt(a * -b) : 0;

  std::string text;
  if (a < c) {
    text = kNoSunText;
  } else {
    const double h = 1 - (2 / kPi) * std::atan(std::sqrt((c - b) / (a - c)));
    if (!(h < 1)) {
      text = GetText(509);
    } else {
      const double halfDay = 12 * h;
      // The equation of time (mean minus apparent sun) in hours: the sun
      // passes the meridian that much before mean noon.
      const double qh = 12 * q / kPi;
      if (MainConfig.DstEndRule.size() > 3) {
        DstMonth = month;
        DstYearText.assign(std::to_string(YearOf2(day) % 100 + 100).substr(1));
        if (InDaylightTime(day, MainConfig.DstStartRule.view(), MainConfig.DstEndRule.view())) lh += 1;
      }
      double rise = 12 - halfDay - r - qh + lh;
      double set = 12 + halfDay + r - qh + lh;
      if (!std::isfinite(rise) || !std::isfinite(set)) return {};
      // Times before midnight or past it (a place far from its zone's
      // meridian, a sunset after midnight) show as clock times.
      rise = std::fmod(std::fmod(rise, 24.0) + 24.0, 24.0);
      set = std::fmod(std::fmod(set, 24.0) + 24.0, 24.0);
      // 0:00 is written 2400, as hhmm 0 means no time.
      const int riseHHMM = HoursToHHMM(rise) == 0 ? 2400 : HoursToHHMM(rise);
      const int setHHMM = HoursToHHMM(set) == 0 ? 2400 : HoursToHHMM(set);
      text = GetText(510) + " " + FormatTime(riseHHMM, true, false, true) + "  " + GetText(511) + " " +
             FormatTime(setHHMM, true, false, true);
    }
  }
  if (text.size() > 40) text.resize(40);
  return text;
}

}  // namespace calvenor
