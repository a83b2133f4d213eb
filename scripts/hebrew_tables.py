#!/usr/bin/env python3
"""Writes the Hebrew calendar tables the program loads at start-up.

  hebrew_tables.py [--out DIR]   write JWYEAR.LBF and JWTYPE.LBF into DIR
                                 (default: resources/ beside this script)
  hebrew_tables.py --check [DIR] compare the files in DIR with what the rules
                                 give; exit 1 when they differ
  hebrew_tables.py --list        print the years, their New Year days and types

JWYEAR.LBF holds 16-bit little-endian signed integers: entry k (from 1) is
the program's day number (Sunday 1 January 1984 = day 1) of the day before
1 Tishri of Hebrew year 5744 + k. JWTYPE.LBF holds one byte per year: entry k
is the type of year 5744 + k: 1 deficient (Heshvan and Kislev of 29 days),
2 regular (Kislev of 30), 3 complete (both of 30), plus 10 in a leap year.
The program has room for 90 entries; the files hold the 89 years 5745-5833.
Year 5833 runs from 13 September 2072 to 1 October 2073 and so holds the
last 16-bit day number (32767); the day before 1 Tishri 5834 (day 32782)
would not fit in 16 bits.

The years are computed from the arithmetic rules of the fixed Hebrew
calendar:
  * the molad (mean conjunction) of Tishri of year 1 is Monday, 5 hours and
    204 parts after 6 pm of Sunday evening (an hour has 1080 parts); a lunar
    month is 29 days, 12 hours and 793 parts;
  * years 3, 6, 8, 11, 14, 17 and 19 of each 19-year cycle are leap years of
    13 months;
  * 1 Tishri is the day of the molad of Tishri, moved on by these rules:
    - the molad falls at noon (18 hours) or later: the next day;
    - in a common year, a molad on Tuesday at 9 hours 204 parts or later: the
      next day (and on by the next rule to Thursday);
    - in a year after a leap year, a molad on Monday at 15 hours 589 parts or
      later: the next day (Tuesday);
    - 1 Tishri never falls on a Sunday, Wednesday or Friday: such a day moves
      on to the next.
The year's length (353-355 or 383-385 days) is the distance to the next
1 Tishri, and gives the type.
"""
import os
import struct
import sys

FIRST_YEAR = 5745  # entry 1
ENTRIES = 89

PARTS_PER_HOUR = 1080
PARTS_PER_DAY = 24 * PARTS_PER_HOUR
MONTH_PARTS = 29 * PARTS_PER_DAY + 12 * PARTS_PER_HOUR + 793
# Molad of Tishri of year 1: day 1 (a Monday, counting Sunday as day 0 of the
# same week), 5 hours, 204 parts.
FIRST_MOLAD = 1 * PARTS_PER_DAY + 5 * PARTS_PER_HOUR + 204

# The day count used here has day 1 = the Monday of that first molad. That
# Monday is Julian day number 347998; Sunday 1 January 1984 is Julian day
# number 2445701, the program's day 1.
PROGRAM_DAY_OFFSET = 347997 - 2445700

SUNDAY, MONDAY, TUESDAY, WEDNESDAY, FRIDAY = 0, 1, 2, 3, 5


def is_leap(year):
    return (year - 1) % 19 + 1 in (3, 6, 8, 11, 14, 17, 19)


def months_before(year):
    """Lunar months from the first molad to the molad of Tishri of `year`."""
    cycles, rest = divmod(year - 1, 19)
    months = cycles * 235
    for y in range(1, rest + 1):
        months += 13 if is_leap(y) else 12
    return months


def new_year_day(year):
    """Day count (day 1 = Monday of the first molad) of 1 Tishri of `year`."""
    molad = FIRST_MOLAD + months_before(year) * MONTH_PARTS
    day, parts = divmod(molad, PARTS_PER_DAY)
    weekday = day % 7
    if parts >= 18 * PARTS_PER_HOUR:
        day += 1
    elif not is_leap(year) and weekday == TUESDAY and parts >= 9 * PARTS_PER_HOUR + 204:
        day += 1
    elif is_leap(year - 1) and weekday == MONDAY and parts >= 15 * PARTS_PER_HOUR + 589:
        day += 1
    if day % 7 in (SUNDAY, WEDNESDAY, FRIDAY):
        day += 1
    return day


def year_type(year):
    length = new_year_day(year + 1) - new_year_day(year)
    kinds = {353: 1, 354: 2, 355: 3, 383: 11, 384: 12, 385: 13}
    if length not in kinds:
        raise ValueError("year %d has %d days" % (year, length))
    return kinds[length]


def tables():
    starts, types = [], []
    for year in range(FIRST_YEAR, FIRST_YEAR + ENTRIES):
        starts.append(new_year_day(year) + PROGRAM_DAY_OFFSET - 1)
        types.append(year_type(year))
    return starts, types


def encode(starts, types):
    return struct.pack("<%dh" % len(starts), *starts), bytes(types)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_dir = os.path.join(here, "..", "resources")
    starts, types = tables()
    year_bytes, type_bytes = encode(starts, types)
    if len(argv) >= 1 and argv[0] == "--list":
        for k, (b, t) in enumerate(zip(starts, types), 1):
            print("%2d  year %d  1 Tishri = day %d  type %d" % (k, FIRST_YEAR + k - 1, b + 1, t))
        return 0
    if len(argv) >= 1 and argv[0] == "--check":
        out = argv[1] if len(argv) > 1 else default_dir
        bad = []
        for name, data in (("JWYEAR.LBF", year_bytes), ("JWTYPE.LBF", type_bytes)):
            path = os.path.join(out, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                bad.append(name)
        if bad:
            print("differs from the calendar rules: " + ", ".join(bad))
            return 1
        print("JWYEAR.LBF and JWTYPE.LBF match the calendar rules")
        return 0
    out = default_dir
    if len(argv) == 2 and argv[0] == "--out":
        out = argv[1]
    elif argv:
        print(__doc__)
        return 2
    for name, data in (("JWYEAR.LBF", year_bytes), ("JWTYPE.LBF", type_bytes)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print("wrote JWYEAR.LBF and JWTYPE.LBF for the years %d-%d to %s"
          % (FIRST_YEAR, FIRST_YEAR + ENTRIES - 1, out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
