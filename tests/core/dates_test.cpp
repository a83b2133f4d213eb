/*
 * Checks the conversions between day numbers, calendar parts, date texts and HHMM times, and the
 * clock routines built on them. The code under test reads global settings: the styles in
 * PersonalConfig, the month words in Tables, State.Today and ClockShiftHours. The DatesTest
 * fixture therefore sets a known start before each test, on top of a base fixture that loads the
 * program's texts and collects message boxes. Some calls also leave state behind: FormatDate
 * stores a year that ParseDate may use, ParseDate stores its result in ParsedDate, and
 * LocalTimeHHMM can move State.Today.
 */
#include "core/dates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::ShownBox;

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// Collects the message boxes shown while a test runs (each is answered with
// its default button).
class DialogsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CollectMessageBoxes(dialogs_);
    // The tests compare messages with GetText, so the texts must be loaded. A failed ASSERT in
    // SetUp makes the framework skip the test body.
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
  }
  void TearDown() override {
    // The handler is removed here, while dialogs_ still exists; the fixture object is destroyed
    // only after TearDown.
    DialogHandler = nullptr;
    TextList.clear();
  }
  const std::vector<ShownBox>& Dialogs() const { return dialogs_; }
  // Needed by loops that count the boxes of a single input, since the list otherwise grows through
  // the whole test.
  void ClearDialogs() { dialogs_.clear(); }

  std::vector<ShownBox> dialogs_;
};

// The date routines read the user's styles, the month words and State.Today; each
// test starts from month-first dates, 12-hour times and English month words.
class DatesTest : public DialogsFixture {
 protected:
  void SetUp() override {
    // If the base part fails, its ASSERT returns only from the base function. The lines below
    // still run, so TearDown, which the framework calls in any case, has real saved values to
    // restore.
    DialogsFixture::SetUp();
    savedPersonal_ = PersonalConfig;
    savedMain_ = MainConfig;
    savedToday_ = State.Today;
    PersonalConfig.DateStyleDots = 0;
    PersonalConfig.EuroTimes = 0;
    PersonalConfig.WeekStartsMonday = 0;
    // With -99 the clock is not shifted; LocalTimeHHMM then gives the PC's own time.
    ClockShiftHours = -99;
    // The abbreviations are the first three letters of the names, so for May both words are the
    // same.
    for (int m = 0; m < 12; ++m) {
      Tables.MonthNames[size_t(m)] = kMonths[m];
      Tables.MonthAbbrevs[size_t(m)] = std::string(kMonths[m]).substr(0, 3);
    }
    // A year left over from an earlier test would otherwise complete dates typed without one.
    LastYearText.clear();
    // A fixed day, Thursday 14 May 2026, keeps results for "T" and "today" independent of the real
    // date.
    State.Today = DayNumberOfDate(2026, 5, 14);
  }
  // Undoes the setup, removes a test clock that a test may have set, and calls the base part last,
  // the reverse of SetUp.
  void TearDown() override {
    PersonalConfig = savedPersonal_;
    MainConfig = savedMain_;
    State.Today = savedToday_;
    ClockShiftHours = -99;
    platform::ClearTestClock();
    DialogsFixture::TearDown();
  }

  TPersonalConfig savedPersonal_;
  TMainConfig savedMain_;
  int32_t savedToday_ = 0;
};

int32_t D(int y, int m, int d) { return DayNumberOfDate(y, m, d); }

// ---------------------------------------------------------------------------
// Day numbers and calendar parts

TEST_F(DatesTest, DayNumbersStartOnSundayFirstJanuary1984) {
  EXPECT_EQ(D(1984, 1, 1), 1);
  EXPECT_EQ(D(1984, 12, 31), 366);
  EXPECT_EQ(D(1985, 1, 1), 367);
  // The day number is the whole part of the date value minus 30681, and the time of day is
  // dropped: 30682.99 is still day 1, and 35492.5 is day 4811.
  EXPECT_EQ(DateToDayNumber(30682.0), 1);
  EXPECT_EQ(DateToDayNumber(30682.99), 1);
  EXPECT_EQ(DateToDayNumber(35492.5), 35492 - 30681);
  EXPECT_EQ(YearOf(1), 1984);
  // 1984 is a leap year, so day 60 is 31 days of January plus 29 of February.
  EXPECT_EQ(MonthOf(60), 2);
  EXPECT_EQ(DayOf(60), 29);
  EXPECT_EQ(YearOf2(D(1999, 6, 1)), 99);
  EXPECT_EQ(YearOf2(D(2000, 6, 1)), 0);
  EXPECT_EQ(YearOf2(D(2072, 6, 1)), 72);
}

TEST_F(DatesTest, CalendarPartsAndFormatDateAgreeOnEveryDay) {
  // Walks through every day that can be formatted, which covers each leap day and each turn of
  // month and year. Turning the parts back into a day number must give the starting day, and
  // DateOfDay must agree with the three single functions.
  for (int32_t day = kFirstFormattedDay; day <= kLastFormattedDay; ++day) {
    const int y = YearOf(day), m = MonthOf(day), d = DayOf(day);
    ASSERT_EQ(D(y, m, d), day);
    const TDayDate all = DateOfDay(day);
    ASSERT_EQ(all.Year, y) << day;
    ASSERT_EQ(all.Month, m) << day;
    ASSERT_EQ(all.Day, d) << day;
    char want[24];
    // The default style is month first, with no leading zeros except in the two-digit year: 14 May
    // 2026 gives "5/14/26".
    std::snprintf(want, sizeof want, "%d/%d/%02d", m, d, y % 100);
    ASSERT_EQ(FormatNumericDate(day), want) << day;
  }
}

TEST_F(DatesTest, WeekdaysInTheThreeNumberings) {
  // Mod7 is the remainder of the day number, so Sunday is 1 and Saturday 0. DayOfWeek7 runs from
  // Monday 1 to Sunday 7. WeekdayIndex counts from 0 at the first day of the user's week, so
  // Thursday is 4 in a Sunday week and 3 in a Monday week. The first two do not follow the
  // setting.
  struct Case {
    int32_t day;
    int mod7, dayOfWeek7, indexSunday, indexMonday;
  } cases[] = {
      {1, 1, 7, 0, 6},                 // Sunday 1 January 1984
      {2, 2, 1, 1, 0},                 // Monday
      {7, 0, 6, 6, 5},                 // Saturday
      {D(2026, 5, 14), 5, 4, 4, 3},    // a Thursday
      {D(2070, 12, 31), 4, 3, 3, 2},   // a Wednesday
      {0, 0, 6, 6, 5},                 // the Saturday before day 1
  };
  for (const Case& c : cases) {
    // Set again for each row because the end of the loop body switches it to Monday.
    PersonalConfig.WeekStartsMonday = 0;
    EXPECT_EQ(Mod7(c.day), c.mod7) << c.day;
    EXPECT_EQ(DayOfWeek7(c.day), c.dayOfWeek7) << c.day;
    EXPECT_EQ(WeekdayIndex(c.day), c.indexSunday) << c.day;
    PersonalConfig.WeekStartsMonday = 1;
    EXPECT_EQ(WeekdayIndex(c.day), c.indexMonday) << c.day;
  }
}

TEST_F(DatesTest, DaysInMonth) {
  // Years may have two or four digits; 0 stands for 2000, a leap year, so February has 29 days. A
  // month outside 1 to 12 gives 0 days.
  struct Case {
    int month, year, days;
  } cases[] = {{1, 97, 31},  {2, 97, 28}, {2, 96, 29},   {2, 0, 29},  {2, 2000, 29}, {2, 1999, 28},
               {4, 1997, 30}, {12, 72, 31}, {11, 5, 30}, {0, 97, 0},  {13, 97, 0},   {-1, 97, 0}};
  for (const Case& c : cases) EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

// Only the first three characters count, so "MARCH" and "Dec 97" match, while two letters are too
// few. No match gives 0.
TEST_F(DatesTest, MonthFromAbbrevUsesTheMonthWordsInAnyCase) {
  EXPECT_EQ(MonthFromAbbrev("mar"), 3);
  EXPECT_EQ(MonthFromAbbrev("MARCH"), 3);
  EXPECT_EQ(MonthFromAbbrev("Dec 97"), 12);
  EXPECT_EQ(MonthFromAbbrev("Ma"), 0);
  EXPECT_EQ(MonthFromAbbrev(""), 0);
  EXPECT_EQ(MonthFromAbbrev("xyz"), 0);
  // Only the abbreviation table decides: the full name in Tables.MonthNames is still "May", yet
  // "May" is no longer found.
  Tables.MonthAbbrevs[4] = "Mai";
  EXPECT_EQ(MonthFromAbbrev("MAI"), 5);
  EXPECT_EQ(MonthFromAbbrev("May"), 0);
}

// ---------------------------------------------------------------------------
// FormatDate

TEST_F(DatesTest, FormatDateOfTheEdgeDays) {
  // The day numbers mark the turns of years: 1984 has 366 days, and 366 + 3 * 365 = 1461 is the
  // last day of 1987.
  struct Case {
    int32_t day;
    const char* shortText;
    const char* longCentury;
  } cases[] = {
      {1, "1 Jan 84", "1 January 1984"},         {60, "29 Feb 84", "29 February 1984"},
      {366, "31 Dec 84", "31 December 1984"},    {367, "1 Jan 85", "1 January 1985"},
      {731, "31 Dec 85", "31 December 1985"},    {1461, "31 Dec 87", "31 December 1987"},
      {1462, "1 Jan 88", "1 January 1988"},      {D(2000, 2, 29), "29 Feb 00", "29 February 2000"},
      {D(2070, 12, 31), "31 Dec 70", "31 December 2070"}, {D(2072, 12, 31), "31 Dec 72", "31 December 2072"},
      // Days after 2072 cannot be typed but can be reached by counting; they
      // show their true year.
      {kLastFormattedDay, "8 Sep 73", "8 September 2073"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDate(c.day, false, false), c.shortText) << c.day;
    EXPECT_EQ(FormatDate(c.day, true, true), c.longCentury) << c.day;
  }
  // The two flags work separately: the first selects the full month name, the second the
  // four-digit year.
  EXPECT_EQ(FormatDate(D(1997, 3, 5), false, true), "5 Mar 1997");
  EXPECT_EQ(FormatDate(D(1997, 3, 5), true, false), "5 March 97");
}

TEST_F(DatesTest, FormatDateStyles) {
  const int32_t day = D(1997, 3, 5);
  PersonalConfig.DateStyleDots = 1;
  EXPECT_EQ(FormatDate(day, true, true), "5.3.97");  // month word and century are ignored
  EXPECT_EQ(FormatNumericDate(day), "5.3.97");  // dotted dates win
  PersonalConfig.DateStyleDots = 0;
  EXPECT_EQ(FormatNumericDate(day), "3/5/97");
  // EuroTimes puts the day first in slashed dates. Day and month stay unpadded, but the year keeps
  // two digits, as in "2/1/05".
  PersonalConfig.EuroTimes = 1;
  EXPECT_EQ(FormatNumericDate(day), "5/3/97");
  EXPECT_EQ(FormatNumericDate(D(2005, 1, 2)), "2/1/05");
}

TEST_F(DatesTest, FormatDateOutsideTheRangeIsNineBlanks) {
  // A day out of range must not touch the remembered year, or a later ParseDate would complete a
  // date with the wrong one.
  LastYearText = "97";
  for (int32_t day : {0, -1, -32768, kLastFormattedDay + 1, 32767, 100000}) {
    EXPECT_EQ(FormatDate(day, true, true), "         ") << day;
  }
  EXPECT_EQ(LastYearText, "97");
}

TEST_F(DatesTest, FormatDateLeavesTheYearForParseDate) {
  // Called only for its side effect, the remembered year "03". "5 Mar" has neither a year nor a
  // reference text, so ParseDate takes 2003 from there.
  FormatDate(D(2003, 7, 1), false, false);
  EXPECT_EQ(LastYearText, "03");
  EXPECT_EQ(ParseDate("5 Mar", "", true), D(2003, 3, 5));
  FormatDate(D(1999, 7, 1), false, false);
  EXPECT_EQ(ParseDate("5-mar", "", true), D(1999, 3, 5));
  EXPECT_TRUE(Dialogs().empty());
}

// ---------------------------------------------------------------------------
// ParseDate

struct ParseCase {
  const char* text;
  // The date text from which a missing month or year is taken.
  const char* reference;
  int32_t monthFirst;  // with 12-hour times and word dates
  int32_t dayFirst;    // with EuroTimes
};

TEST_F(DatesTest, ParseDateForms) {
  const int32_t today = State.Today;
  // Two-digit years from 85 on belong to the 1900s and 00 to 72 to the 2000s. Four bare digits are
  // month and year, and the day becomes the 1st. EuroTimes changes only all-number dates:
  // "12/5/97" is 5 December or 12 May, while dates with a month word read the same either way.
  // February 1997 has 28 days, so the 31st runs three days over, to 3 March.
  const ParseCase cases[] = {
      {"1 Jan 85", "", 367, 367},
      {"31 Dec 70", "", D(2070, 12, 31), D(2070, 12, 31)},
      {"1 Jan 72", "", D(2072, 1, 1), D(2072, 1, 1)},
      {"31 Dec 72", "", D(2072, 12, 31), D(2072, 12, 31)},
      {"1 Jan 2070", "", D(2070, 1, 1), D(2070, 1, 1)},
      {"1 Jan 1985", "", 367, 367},
      {"5 March 1997", "", D(1997, 3, 5), D(1997, 3, 5)},
      {"5-March-1997", "", D(1997, 3, 5), D(1997, 3, 5)},
      {"05Mar97", "", D(1997, 3, 5), D(1997, 3, 5)},
      {"5mar97", "", D(1997, 3, 5), D(1997, 3, 5)},
      {"  5 MAR 97  ", "", D(1997, 3, 5), D(1997, 3, 5)},
      {"1 JAN 5", "", D(2005, 1, 1), D(2005, 1, 1)},  // two-digit year written without its zero
      {"01 JAN 0", "", D(2000, 1, 1), D(2000, 1, 1)},
      {"12/5/97", "", D(1997, 12, 5), D(1997, 5, 12)},
      {"12/5/1997", "", D(1997, 12, 5), D(1997, 5, 12)},
      {"12-5-97", "", D(1997, 12, 5), D(1997, 5, 12)},
      {"1/2/03", "", D(2003, 1, 2), D(2003, 2, 1)},
      {"120597", "", D(1997, 12, 5), D(1997, 5, 12)},
      {"0397", "", D(1997, 3, 1), D(1997, 3, 1)},
      {"03 97", "", D(1997, 3, 1), D(1997, 3, 1)},
      {"3/97", "", D(1997, 3, 1), D(1997, 3, 1)},
      // A day past the month's end carries into the next month.
      {"31 Feb 97", "", D(1997, 3, 3), D(1997, 3, 3)},
      {"30 Feb 96", "", D(1996, 3, 1), D(1996, 3, 1)},
      // Completion from the reference.
      {"7", "05 Mar 1997", D(1997, 3, 7), D(1997, 3, 7)},
      {"7 Apr", "05 Mar 1997", D(1997, 4, 7), D(1997, 4, 7)},
      {"7", "5 Mar 1997", D(1997, 3, 7), D(1997, 3, 7)},
      {"17", "5 Mar 1997", D(1997, 3, 17), D(1997, 3, 17)},
      // State.Today.
      {"T", "", today, today},
      {"t", "", today, today},
      {"today", "", today, today},
      {"TOD", "", today, today},
      // Empty is no date.
      {"", "", 0, 0},
      {"     ", "5 Mar 1997", 0, 0},
  };
  for (int euro = 0; euro <= 1; ++euro) {
    PersonalConfig.EuroTimes = uint8_t(euro);
    for (const ParseCase& c : cases) {
      const int32_t want = euro ? c.dayFirst : c.monthFirst;
      EXPECT_EQ(ParseDate(c.text, c.reference, true), want) << '"' << c.text << "\" euro " << euro;
      // ParsedDate must match the returned value on each call, the 0 for empty text included.
      EXPECT_EQ(ParsedDate, want) << c.text;
    }
  }
  EXPECT_TRUE(Dialogs().empty());
}

// The dotted style puts the day first for slashes too, even though EuroTimes is off here.
TEST_F(DatesTest, DottedDatesReadDayFirst) {
  PersonalConfig.DateStyleDots = 1;
  EXPECT_EQ(ParseDate("5.3.97", "", true), D(1997, 3, 5));
  EXPECT_EQ(ParseDate("12/5/97", "", true), D(1997, 5, 12));
}

TEST_F(DatesTest, ParseDateRefusesWhatIsNoDate) {
  // Four-digit years end sooner than two-digit ones: "1 Jan 2071" is refused although "1 Jan 72"
  // is read as 2072. The literal with \xB2 and \xB3 is split because a hex escape takes in all hex
  // digits that follow and would swallow the 5 and the 9.
  const char* const bad[] = {
      "1 Jan 2071",  // four-digit years end with 2070
      "1 Jan 84",    // before 1985
      "31 Dec 1984", "1 Jan 73", "1/1/83",
      "31/13/99",    // month 31 in month-first order
      "13/13/99", "0/5/97", "5/0/97", "32 Jan 97", "0 Jan 97",
      "abc", "5 Xyz 97", "5/5", "1-2", "1.2.3", "+", "-", "/", "1234567",
      "tomorrow", "Thu 5", "Tue", "todays",  // only "T" and "today" mean today
      "5 Mar 197", "5 Mar 19977x",
      "\xE9\xE9 \xFF 97", "5 M\xE4r 97", "\x80\x81\x82\x83", "12\xB2" "5\xB3" "97",
  };
  for (const char* text : bad) {
    ClearDialogs();
    // Without reporting, a bad text returns 0, the same as an empty one, and shows nothing. With
    // reporting it returns kInvalidDate and shows exactly one box, so only then can a caller tell
    // the two apart.
    EXPECT_EQ(ParseDate(text, "", false), 0) << text;
    EXPECT_EQ(ParsedDate, 0) << text;
    EXPECT_TRUE(Dialogs().empty()) << text;
    EXPECT_EQ(ParseDate(text, "", true), kInvalidDate) << text;
    EXPECT_EQ(ParsedDate, kInvalidDate) << text;
    ASSERT_EQ(Dialogs().size(), 1u) << text;
    EXPECT_EQ(Dialogs()[0].text, "\"" + TrimStr(text) + "\" " + GetText(31));
  }
}

// A date typed into a form that stores it: a day past its month's end is
// refused (ParseDate carries it into the next month); every other text reads
// as ParseDate reads it.
TEST_F(DatesTest, AnEnteredDateMayNotRunPastItsMonth) {
  struct Case {
    const char* text;
    const char* reference;
    int32_t want;  // 0: refused
  } const cases[] = {
      {"31 Feb 2027", "", 0},  {"29 Feb 2027", "", 0},  {"29 Feb 2028", "", DayNumberOfDate(2028, 2, 29)},
      {"31 Apr 27", "", 0},    {"30 Apr 27", "", DayNumberOfDate(2027, 4, 30)},
      {"31", "05 Jun 2027", 0}, {"30", "05 Jun 2027", DayNumberOfDate(2027, 6, 30)},
      {"2/30/27", "", 0},      {"0227", "", DayNumberOfDate(2027, 2, 1)},
      {"T", "", State.Today},  {"", "", 0},
  };
  for (const Case& c : cases) {
    ClearDialogs();
    EXPECT_EQ(ParseEnteredDate(c.text, c.reference, false), c.want) << c.text;
    EXPECT_TRUE(Dialogs().empty()) << c.text;
    // An empty text also expects 0, but that means no date and not a refusal, so it must show no
    // box and must not return kInvalidDate.
    const bool refused = c.want == 0 && *c.text != 0;
    EXPECT_EQ(ParseEnteredDate(c.text, c.reference, true), refused ? kInvalidDate : c.want) << c.text;
    EXPECT_EQ(Dialogs().size(), refused ? 1u : 0u) << c.text;
    // Refused rows are left out because the two functions differ there on purpose: ParseDate turns
    // "31 Feb 2027" into 3 March 2027.
    if (!refused) {
      EXPECT_EQ(ParseEnteredDate(c.text, c.reference, false), ParseDate(c.text, c.reference, false)) << c.text;
    }
  }
}

TEST_F(DatesTest, TheInvalidDateMessageIsAnInformationBoxWithOneButton) {
  EXPECT_EQ(ParseDate("  31/13/99 ", "", true), kInvalidDate);
  ASSERT_EQ(Dialogs().size(), 1u);
  const ShownBox& box = Dialogs()[0];
  // The blanks typed around the date do not appear in the message.
  EXPECT_EQ(box.text, "\"31/13/99\" is not a valid date.");
  EXPECT_EQ(box.kind, 0);
  EXPECT_EQ(box.captions[0], "");
  EXPECT_EQ(box.captions[1], "");
  EXPECT_EQ(box.captions[2], GetText(29));
  // Buttons are counted from 1 and captions from 0, so button 3 is captions[2], the only one with
  // a text.
  EXPECT_EQ(box.defaultButton, 3);
}

TEST_F(DatesTest, ParseDateReadsOnlyTheFirst20Characters) {
  EXPECT_EQ(ParseDate("5 Mar 97" + std::string(100, ' ') + "xyz", "", true), D(1997, 3, 5));
  // Four blanks, eight characters of date and eight more blanks make 20, so the final 5 is
  // character 21 and is ignored.
  EXPECT_EQ(ParseDate("    5 Mar 97        5", "", true), D(1997, 3, 5));
  EXPECT_EQ(ParseDate("7", "05 Mar 1997" + std::string(9, ' ') + "!!!", true), D(1997, 3, 7));
  // In the last text the cut leaves just "1". The reference is cut the same way and supplies no
  // month, so the result is 0.
  for (std::string text : {std::string(5000, '9'), std::string(5000, '/'), std::string(5000, 'a'),
                           std::string(5000, '\xFF'), "1" + std::string(5000, ' ') + "2"}) {
    EXPECT_EQ(ParseDate(text, text, false), 0);
  }
}

TEST_F(DatesTest, ParseDateNeverFailsOnAnyText) {
  std::mt19937 rng(7);
  // Seven of eight characters come from this set, so that many inputs get past the first checks;
  // the others may be any byte. Lengths from 0 to 23 cross the limit of 20 characters, and every
  // third text also serves as its own reference.
  const std::string alphabet = "0123456789 /-.TtMarDecJnFbpyulgSOoNvAPR\xE4\xFF\x80";
  for (int i = 0; i < 200000; ++i) {
    std::string text(size_t(rng() % 24), ' ');
    for (char& c : text) c = rng() % 8 == 0 ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
    std::string reference = i % 3 ? "05 Mar 1997" : text;
    const int32_t day = ParseDate(text, reference, false);
    // Carrying a day over cannot pass 31 December 2072: December has 31 days and a day of 32 is
    // refused.
    ASSERT_TRUE(day == 0 || day == State.Today || (day >= kFirstEnteredDay && day <= D(2072, 12, 31))) << text;
  }
}

TEST_F(DatesTest, EveryDayRoundTripsThroughEveryStyle) {
  struct Style {
    uint8_t dots, numeric, euro;
    bool longMonth, century;
  } styles[] = {
      {0, 0, 0, false, false}, {0, 0, 0, false, true}, {0, 0, 0, true, false}, {0, 0, 0, true, true},
      {0, 0, 1, false, true},  {0, 1, 0, false, false}, {0, 1, 1, false, false}, {1, 0, 0, false, false},
      {1, 0, 1, false, false},
  };
  // Four-digit years are read only up to 2070, so the styles with a century would fail beyond this
  // day.
  const int32_t last = D(2070, 12, 31);
  for (const Style& s : styles) {
    PersonalConfig.DateStyleDots = s.dots;
    PersonalConfig.EuroTimes = s.euro;
    for (int32_t day = kFirstEnteredDay; day <= last; ++day) {
      // The text is parsed under the same settings that produced it. Under EuroTimes a slashed
      // date has its day first, and reading it month first would give another day or none.
      const std::string text = s.numeric ? FormatNumericDate(day) : FormatDate(day, s.longMonth, s.century);
      ASSERT_EQ(ParseDate(text, "", false), day)
          << '"' << text << "\" dots " << int(s.dots) << " numeric " << int(s.numeric) << " euro " << int(s.euro);
    }
  }
}

// ---------------------------------------------------------------------------
// Times

TEST_F(DatesTest, FormatTimeIn12HourStyle) {
  // 0 means no time and gives an empty text, while midnight is 2400; 5 is still five past
  // midnight. The long suffix wins when both are asked for. A negative value is shown by its
  // magnitude, and an hour of 29 gives nothing.
  struct Case {
    int hhmm;
    bool colon, shortSuffix, longSuffix;
    const char* want;
  } cases[] = {
      {0, true, true, true, ""},          {2900, true, false, true, ""},
      {2400, true, false, true, "12:00 AM"}, {5, true, true, false, "12:05A"},
      {30, false, false, false, "1230"},  {830, true, false, false, "8:30"},
      {830, false, true, false, "830A"},  {1159, true, false, true, "11:59 AM"},
      {1200, true, false, true, "12:00 PM"}, {1330, true, true, true, "1:30 PM"},
      {2359, true, true, false, "11:59P"}, {-1330, true, false, true, "1:30 PM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatTime(c.hhmm, c.colon, c.shortSuffix, c.longSuffix), c.want) << c.hhmm;
}

TEST_F(DatesTest, FormatTimeIn24HourStyle) {
  // In this style the suffix flags have no effect, hours are padded to two digits and midnight
  // reads 24:00.
  PersonalConfig.EuroTimes = 1;
  EXPECT_EQ(FormatTime(830, true, true, true), "08:30");
  EXPECT_EQ(FormatTime(830, false, false, false), "0830");
  EXPECT_EQ(FormatTime(2400, true, false, true), "24:00");
  EXPECT_EQ(FormatTime(5, true, false, false), "00:05");
  EXPECT_EQ(FormatTime(1730, true, false, false), "17:30");
  EXPECT_EQ(FormatTime(2900, true, false, false), "");
}

TEST_F(DatesTest, ParseTimeReadsTypedTimes) {
  // In 12-hour style an unmarked time from 1:00 to 6:59 is taken as afternoon: "3" is 1500 and
  // "6:59" is 1859, but "7:15" stays 715. "12a" gives 2400 and "12:30am" gives 30. "1:05 A." does
  // not count as marked and so becomes 1305. In 24-hour style the marks are ignored, so "8p" is
  // 800. The 75 minutes in "1075" are cut to 59.
  struct Case {
    const char* text;
    int twelveHour, twentyFourHour;
  } cases[] = {
      {"3", 1500, 300},      {"9", 900, 900},        {"12", 1200, 1200},     {"12a", 2400, 1200},
      {"12 AM", 2400, 1200}, {"12:30am", 30, 1230},  {"12:30 pm", 1230, 1230}, {"10:30 pm", 2230, 1030},
      {"7:15", 715, 715},    {"6:59", 1859, 659},    {"1:05 A.", 1305, 105}, {"1:05 AM", 105, 105},
      {"8p", 2000, 800},     {"0830", 830, 830},     {"17:45", 1745, 1745},  {"2400", 2400, 2400},
      // Minutes above 59 read as 59; past the end of the day is no time.
      {"1075", 1059, 1059},  {"2401", 0, 0},         {"2500", 0, 0},         {"30", 0, 0},
      {"", 0, 0},            {"abc", 0, 0},          {"9.30", 0, 0},         {"-5", 0, 0},
      {"\xFF\xFE", 0, 0},    {"12:34567890123", 0, 0},
  };
  for (const Case& c : cases) {
    PersonalConfig.EuroTimes = 0;
    EXPECT_EQ(ParseTime(c.text), c.twelveHour) << c.text;
    PersonalConfig.EuroTimes = 1;
    EXPECT_EQ(ParseTime(c.text), c.twentyFourHour) << c.text;
  }
}

TEST_F(DatesTest, ParseTimeAmPmFitsTheTypedTimeToTheOtherBox) {
  // 'E' fits an end time to the begin in the other box, 'B' a begin to the end. After "1a", a
  // typed "2" first reads as 1400, which is 13 hours later, so it moves back to 200. Before "10:00
  // PM", a typed "9" reads as 900, 13 hours earlier, and moves on to 2100.
  struct Case {
    const char* other;
    const char* entered;
    char which;
    const char* want;
  } cases[] = {
      {"9:00 AM", "4", 'E', "4:00 PM"},    // 1:00 to 6:59 are afternoon anyway
      {"1:00 PM", "11", 'E', "11:00 PM"},  // an end before the begin moves to the evening
      {"9:00 AM", "8", 'E', "8:00 PM"},
      {"9:00 AM", "8a", 'E', "8:00 AM"},   // a marked time stays
      {"1a", "2", 'E', "2:00 AM"},         // an end more than 12 hours after the begin moves back
      {"8:00", "4:00", 'E', "4:00 PM"},
      {"", "8", 'E', "8:00 AM"},           // nothing to fit to
      {"10:00 PM", "9", 'B', "9:00 PM"},   // a begin more than 12 hours before the end moves on
      {"1a", "11", 'B', "11:00 AM"},
      {"9:00 AM", "5", 'B', "5:00 AM"},    // a begin after the end moves back
      {"9:00 AM", "", 'B', ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseTimeAmPm(c.other, c.entered, c.which), c.want) << c.other << " / " << c.entered;
}

// HHMM values keep hours and minutes in separate decimal places, so plain addition can leave more
// than 59 minutes: 1275 means 12 hours and 75 minutes, which is 1315. There is no wrap at
// midnight: 2350 plus 20 minutes is 2410, and 800 plus a whole day is 3200. Going below zero gives
// a negative value: 30 - 90 = -60 minutes, written -100.
TEST_F(DatesTest, HHMMArithmeticCarriesMinutesIntoTheHour) {
  EXPECT_EQ(CarryMinutes(1260), 1300);
  EXPECT_EQ(CarryMinutes(1275), 1315);
  EXPECT_EQ(CarryMinutes(1259), 1259);
  EXPECT_EQ(CarryMinutes(2360), 2400);
  EXPECT_EQ(HHMMToMinutes(1330), 810);
  EXPECT_EQ(HHMMToMinutes(1275), 795);
  EXPECT_EQ(MinutesToHHMM(810), 1330);
  EXPECT_EQ(MinutesToHHMM(795), 1315);
  EXPECT_EQ(AddMinutesHHMM(1350, 20), 1410);
  EXPECT_EQ(AddMinutesHHMM(2350, 20), 2410);
  EXPECT_EQ(AddMinutesHHMM(1259, 1), 1300);
  EXPECT_EQ(AddMinutesHHMM(100, -30), 30);
  EXPECT_EQ(AddMinutesHHMM(30, -90), -100);
  EXPECT_EQ(AddMinutesHHMM(800, 24 * 60), 3200);
}

// ---------------------------------------------------------------------------
// The clock

TEST_F(DatesTest, LocalTimeHHMMWithAndWithoutTheClockShift) {
  platform::SetTestClock({2026, 3, 10, 1, 30, 15, 0});
  const int32_t pcDay = D(2026, 3, 10);
  State.Today = pcDay;
  MainConfig.ZoneDifference = 3.0;
  EXPECT_EQ(LocalTimeHHMM(), 130);  // no "/SZ="
  EXPECT_EQ(State.Today, pcDay);

  // Any value other than -99 turns the shift on; with 0 only the office's zone difference counts.
  // It is subtracted: 1:30 minus three hours is 22:30 of the day before.
  ClockShiftHours = 0;
  EXPECT_EQ(LocalTimeHHMM(), 2230);  // three hours back, into yesterday
  EXPECT_EQ(State.Today, pcDay - 1);

  // LocalTimeHHMM has just moved State.Today back by a day, so the next case has to start from the
  // PC's day again.
  State.Today = pcDay;
  MainConfig.ZoneDifference = 3.75;  // whole hours only
  EXPECT_EQ(LocalTimeHHMM(), 2230);

  State.Today = pcDay;
  MainConfig.ZoneDifference = 1.0;
  EXPECT_EQ(LocalTimeHHMM(), 30);
  EXPECT_EQ(State.Today, pcDay);

  // Without the office's zone difference there is no shift.
  MainConfig.ZoneDifference = -99.0;
  EXPECT_EQ(LocalTimeHHMM(), 130);
  EXPECT_EQ(State.Today, pcDay);

  // A shift forward past midnight wraps and moves State.Today on.
  platform::SetTestClock({2026, 3, 10, 23, 30, 0, 0});
  // A negative difference adds hours: 23:30 plus two is 25:30, that is 1:30 on the next day.
  // State.Today still holds the PC's day, because the unshifted call before left it alone.
  MainConfig.ZoneDifference = -2.0;
  EXPECT_EQ(LocalTimeHHMM(), 130);
  EXPECT_EQ(State.Today, pcDay + 1);
}

TEST_F(DatesTest, SecondsOfTheClock) {
  platform::SetTestClock({2026, 3, 10, 13, 45, 27, 900});
  // The 900 milliseconds are dropped and not rounded up to 28.
  EXPECT_EQ(CurrentSecond(), 27);
  EXPECT_EQ(SecondsNow(), 13 * 3600 + 45 * 60 + 27);
  EXPECT_EQ(SecondsOfDay(46000.5), 43200);
  EXPECT_EQ(SecondsOfDay(46000.0), 0);
  // The sum of a large day number and this fraction is not exact in binary and may fall just below
  // the full second, where simple truncation could give 86398.
  EXPECT_EQ(SecondsOfDay(46000.0 + 86399.0 / 86400.0), 86399);
}

// The wait starts 100 ms before midnight on the last day of the year, so seconds of the day drop
// back to 0 while it runs. The elapsed time is measured on the monotonic clock, which midnight
// does not affect.
TEST_F(DatesTest, DelayAcrossMidnightEndsAfterItsTime) {
  platform::SetTestClock({2026, 12, 31, 23, 59, 59, 900});
  const int64_t start = platform::MonotonicMs();
  Delay(500);
  EXPECT_GE(platform::MonotonicMs() - start, 500);
  const platform::LocalDateTime t = platform::Now();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  // Delay moves the test clock on by exactly its time: 23:59:59.900 plus 500 ms is 00:00:00.400 on
  // 1 January 2027. A delay of 0 leaves the clock as it is.
  EXPECT_EQ(t.millisecond, 400);
  Delay(0);
  EXPECT_EQ(platform::Now().millisecond, 400);
}

}  // namespace
}  // namespace calvenor
