/*
 * Tests the recurrence table and what is built on it: filters, exception dates and the counting of
 * working days. Schedule records go to a temporary data directory, BuildRecurTable turns them into
 * entries numbered from 1, and the tests ask entry by entry and day by day whether the rule
 * occurs. The main check compares these answers with Expand, a second implementation that builds
 * the dates from the calendar and shares no rule code with the table. Further tests cover damaged
 * files, failing reads and entries that lag behind their records. State, Switches and the
 * configurations are globals, set and restored by the fixture.
 */
#include "events/recur.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <type_traits>
#include <set>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/files.h"
#include "tests/events/office.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/daynumbers.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

using test::RecurringEvent;
using test::UseWeekday;

// Weekdays count from Monday = 1 to Sunday = 7, and a weekday's slot in WeekdayUsed and
// WeekdayCode is its number minus one.
constexpr int kMon = 1, kTue = 2, kWed = 3, kThu = 4, kFri = 5, kSat = 6, kSun = 7;

using test::Day;

std::string Ymd(int32_t day) {
  return std::to_string(YearOf(day)) + "-" + std::to_string(MonthOf(day)) + "-" + std::to_string(DayOf(day));
}

// ---------------------------------------------------------------------------
// An independent expander: the occurrences of a rule generated month by
// month from the calendar, the way a person reads the rule.

int Weekday(int32_t day) { return (day + 5) % 7 + 1; }  // day 1 (1 January 1984) was a Sunday

// The century rule is left out: 2000 is a leap year under the full rule as well, and the days that
// rules can fall on end in 2072.
int LengthOfMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && y % 4 == 0 ? 29 : kDays[m - 1];
}

// Returns the days in from..to on which the rule occurs. It gathers base days first, then moves
// them off weekends and last cuts them to the range. The step comes in separately as everyDays,
// because an office factor may stretch the record's own EveryDays; it has to be at least 1, or the
// loop for such rules would never end. Exception dates and filters play no part, just as
// RecurEntryOccurs leaves exceptions to its callers.
std::set<int32_t> Expand(const TEventRecord& r, int32_t from, int32_t to, int everyDays) {
  std::set<int32_t> out;
  if (r.Recurring != 1 || r.Deleted) return out;
  const int by = YearOf(r.BeginDate), bm = MonthOf(r.BeginDate);
  auto monthOk = [&](int m) { return r.RecurMonth == 0 || r.RecurMonth == m; };
  auto stepOk = [&](int y, int m) {
    if (r.EveryMonths == 0) return true;
    // Months are counted from the month of the first date. For months before it diff is negative
    // and so is the C++ remainder, hence the second addition: with every 3 months, diff -1 gives 2
    // and is left out, while diff -3 gives 0 and fits.
    const int diff = (y * 12 + m) - (by * 12 + bm);
    return ((diff % r.EveryMonths) + r.EveryMonths) % r.EveryMonths == 0;
  };
  std::set<int32_t> base;
  bool anySlot = false;
  // A slot counts when it is marked used and its code is not 9, the code for an empty slot. One
  // counting slot makes this a weekday rule, and RecurDay then turns from a day of the month into
  // an offset or an anchor.
  for (int k = 0; k < 7; ++k) anySlot = anySlot || (r.WeekdayUsed[size_t(k)] && r.WeekdayCode[size_t(k)] != 9);
  // An every-N-months rule without a day takes the day of its first date; as
  // a weekday rule it has no offset.
  const bool anchorPath = r.EveryMonths != 0 && r.RecurDay == 0;
  const int dayOfRule = anchorPath ? DayOf(r.BeginDate) : r.RecurDay;

  if (r.EveryDays > 0) {
    // Runs one day past the range because of the weekend shift: if to + 1 is a Saturday, its
    // occurrence moves back onto the last day asked for.
    for (int32_t d = r.BeginDate; d <= to + 1; d += everyDays)
      if (monthOk(MonthOf(d))) base.insert(d);
  } else {
    // Starts a year early and ends a year late, since a rule may land outside the month it is
    // anchored in. The first Friday on or after 28 December 2024 is 3 January 2025, and a 15th
    // weekday lies some fourteen weeks behind its anchor.
    for (int y = YearOf(from) - 1; y <= YearOf(to) + 1; ++y) {
      for (int m = 1; m <= 12; ++m) {
        if (!monthOk(m) || !stepOk(y, m)) continue;
        const int len = LengthOfMonth(y, m);
        if (!anySlot) {
          // 32 stands for the last day of the month. A fixed day that the month does not have is
          // left out and not moved: the 31st gives nothing in April.
          const int d = dayOfRule == 32 ? len : dayOfRule;
          if (d >= 1 && d <= len) base.insert(Day(y, m, d));
          continue;
        }
        for (int k = 1; k <= 7; ++k) {
          if (!r.WeekdayUsed[size_t(k - 1)]) continue;
          const int c = r.WeekdayCode[size_t(k - 1)];
          std::vector<int32_t> days;  // the days of the month on weekday k
          for (int d = 1; d <= len; ++d)
            if (Weekday(Day(y, m, d)) == k) days.push_back(Day(y, m, d));
          // The codes 7 and 8 use this list and ignore the slot's own weekday, so "first working
          // day" gives the same days whichever slot carries it. Holidays are not considered.
          std::vector<int32_t> workDays;  // Monday to Friday
          for (int d = 1; d <= len; ++d)
            if (Weekday(Day(y, m, d)) <= 5) workDays.push_back(Day(y, m, d));
          const int offset = anchorPath ? 0 : r.RecurDay;
          if (c == 0) {
            for (int32_t d : days) base.insert(d + offset);
          } else if (c >= 1 && c <= 5) {
            // A fifth weekday exists in some months only; where it is missing, the month has no
            // occurrence.
            if (size_t(c) <= days.size()) base.insert(days[size_t(c - 1)] + offset);
          } else if (c == 6) {
            base.insert(days.back() + offset);
          } else if (c == 7) {
            base.insert(workDays.front() + offset);
          } else if (c == 8) {
            base.insert(workDays.back() + offset);
          } else if (std::abs(c) >= 16 && std::abs(c) <= 31 && r.RecurDay != 0) {
            // For the anchored codes RecurDay is the anchor, again with 32 for the last day. A
            // month too short for the anchor is passed over.
            const int ad = r.RecurDay == 32 ? len : r.RecurDay;
            if (ad > len) continue;
            const int32_t anchor = Day(y, m, ad);
            int32_t x = anchor;
            if (std::abs(c) == 16) {
              // The weekday in the anchor's Monday-Sunday week, unless more
              // than 4 days away: then the one in the week next to it.
              x = anchor + (k - Weekday(anchor));
              // Example: the anchor is a Monday and the rule wants a Sunday. The Sunday of that
              // week is 6 days ahead, more than 4, so the one a day before the anchor is taken. A
              // Friday is 4 days ahead and stays.
              if (x - anchor > 4) x -= 7;
              if (x - anchor < -4) x += 7;
            } else {
              // 17 asks for the first such weekday, 18 for the second, up to 31 for the 15th; the
              // sign gives the direction. The anchor itself is looked at first, so it counts when
              // it falls on the weekday. n is at least 1 here, which is what lets the search end.
              const int n = std::abs(c) - 16;
              const int dir = c > 0 ? 1 : -1;
              int seen = 0;
              for (;; x += dir)
                if (Weekday(x) == k && ++seen == n) break;
            }
            base.insert(x);
          }
        }
      }
    }
  }
  // The limits are applied after the weekend shift below, so they hold for the day shown: a base
  // day before BeginDate still counts if it moves onto it, and one that moves past EndDate is
  // dropped.
  const int32_t lo = std::max<int32_t>(from, r.BeginDate), hi = std::min<int32_t>(to, r.EndDate);
  for (int32_t b : base) {
    int32_t d = b;
    if (r.SkipWeekends && Weekday(b) == kSat) d = b - 1;
    if (r.SkipWeekends && Weekday(b) == kSun) d = b + 1;
    if (d >= lo && d <= hi) out.insert(d);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Fixture: a data directory with a schedule, texts loaded, messages recorded.

class RecurTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the texts are loaded once for the whole test program and not again for each test.
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    Paths = TPathTable{};
    // SetDataDirPaths derives the other paths from DataDir, so DataDir has to be set first;
    // Sched() is usable from then on.
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    State.Today = Day(2005, 3, 10);
    State.CurrentUserInitials = "JS";
    Records.EventRec = TEventRecord{};
    savedMain_ = MainConfig;
    savedPersonal_ = PersonalConfig;
    PersonalConfig.DateStyleDots = 0;
    PersonalConfig.EuroTimes = 0;
    Switches = TSwitchFlags{};
    HolidaysOnly = 0;
    ProjectFilterContains = false;
    ClearRecurTable();
    test::CollectMessageTexts(dialogs_, 0);
  }

  void TearDown() override {
    // The calendar files are let go while Paths still names them. The dialog handler goes too,
    // because it writes into dialogs_, which ends with this fixture.
    ReleaseCalFiles();
    ClearRecurTable();
    DialogHandler = nullptr;
    MainConfig = savedMain_;
    PersonalConfig = savedPersonal_;
    Switches = TSwitchFlags{};
    HolidaysOnly = 0;
    State = TStartupState{};
    Paths = TPathTable{};
  }

  std::string Sched() const { return Paths.SchedPath.str(); }

  // Writes the records as the schedule and builds the table from it.
  void BuildFrom(const std::vector<TEventRecord>& records) {
    // The record at position i of the vector becomes record i + 1 in the file. Tests that compare
    // entries with their records rely on this, and on the table leaving out deleted and one-time
    // events.
    ASSERT_TRUE(test::WriteScheduleRecords(Sched(), records, State.Today));
    ASSERT_TRUE(BuildRecurTable().ok());
  }

  // The days from `from` to `to` on which entry e occurs, from the table alone.
  std::set<int32_t> Occurrences(int e, int32_t from, int32_t to, const TRecurQuery& query = MakeRecurQuery(0, "", "", "")) {
    std::set<int32_t> out;
    // The facts of the day are worked out anew for each day and handed in, so that many entries
    // could share them. The default query has no employee, keyword, people or category and lets
    // each public event pass.
    for (int32_t d = from; d <= to; ++d)
      if (RecurEntryOccurs(e, RecurDayFacts(d), query)) out.insert(d);
    return out;
  }

  bool Shown(const std::string& part) const {
    for (const std::string& d : dialogs_)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
  TMainConfig savedMain_;
  TPersonalConfig savedPersonal_;
};

// Names up to six extra days, and missing ones as long as the running count of differences is
// below twelve, so that a rule that is wrong throughout does not flood the message.
std::string Differences(const std::set<int32_t>& got, const std::set<int32_t>& want) {
  std::string out;
  int shown = 0;
  for (int32_t d : got)
    if (!want.count(d) && shown++ < 6) out += " extra " + Ymd(d);
  for (int32_t d : want)
    if (!got.count(d) && shown++ < 12) out += " missing " + Ymd(d);
  return out;
}

// ---------------------------------------------------------------------------
// Every rule code against the expander, over two full years

struct RuleCase {
  std::string name;
  // Applied to a record that already has its begin, end and subject, so a case sets just the
  // fields that make up its rule.
  std::function<void(TEventRecord&)> set;
  int32_t begin = 0, end = 0;  // 0: 10 January 2024 .. 20 December 2025
};

std::vector<RuleCase> RuleCases() {
  // The names state what is meant, the lambdas how it is stored. A case gets dates of its own
  // where two years would show too little: a rule of every 24 months needs several years, and 1
  // January off weekends needs the years in which it falls on a Saturday or a Sunday.
  std::vector<RuleCase> cases = {
      {"every Monday and Wednesday", [](TEventRecord& r) { UseWeekday(r, kMon, 0); UseWeekday(r, kWed, 0); }},
      {"every Sunday", [](TEventRecord& r) { UseWeekday(r, kSun, 0); }},
      {"last Friday", [](TEventRecord& r) { UseWeekday(r, kFri, 6); }},
      {"last Sunday", [](TEventRecord& r) { UseWeekday(r, kSun, 6); }},
      {"first working day", [](TEventRecord& r) { UseWeekday(r, kWed, 7); }},
      {"last working day", [](TEventRecord& r) { UseWeekday(r, kSat, 8); }},
      {"first working day of May", [](TEventRecord& r) { UseWeekday(r, kMon, 7); r.RecurMonth = 5; }},
      {"last working day of November", [](TEventRecord& r) { UseWeekday(r, kFri, 8); r.RecurMonth = 11; }},
      {"first Monday of March", [](TEventRecord& r) { UseWeekday(r, kMon, 1); r.RecurMonth = 3; }},
      {"two days after the first Monday", [](TEventRecord& r) { UseWeekday(r, kMon, 1); r.RecurDay = 2; }},
      {"a week after the last Friday", [](TEventRecord& r) { UseWeekday(r, kFri, 6); r.RecurDay = 7; }},
      {"first Thursday on or after 15 March", [](TEventRecord& r) { UseWeekday(r, kThu, 17); r.RecurDay = 15; r.RecurMonth = 3; }},
      {"first Thursday on or before 15 March", [](TEventRecord& r) { UseWeekday(r, kThu, -17); r.RecurDay = 15; r.RecurMonth = 3; }},
      {"Thursday near 15 March", [](TEventRecord& r) { UseWeekday(r, kThu, 16); r.RecurDay = 15; r.RecurMonth = 3; }},
      {"Tuesday near the 15th, on or before", [](TEventRecord& r) { UseWeekday(r, kTue, -16); r.RecurDay = 15; }},
      {"second Monday on or after the 28th", [](TEventRecord& r) { UseWeekday(r, kMon, 18); r.RecurDay = 28; }},
      {"second Friday on or before the 3rd", [](TEventRecord& r) { UseWeekday(r, kFri, -18); r.RecurDay = 3; }},
      {"sixth Sunday on or after the 1st", [](TEventRecord& r) { UseWeekday(r, kSun, 22); r.RecurDay = 1; }},
      {"sixth Saturday on or before the 20th", [](TEventRecord& r) { UseWeekday(r, kSat, -22); r.RecurDay = 20; }},
      {"15th Wednesday on or after the 10th", [](TEventRecord& r) { UseWeekday(r, kWed, 31); r.RecurDay = 10; }},
      {"15th Tuesday on or before 20 June", [](TEventRecord& r) { UseWeekday(r, kTue, -31); r.RecurDay = 20; r.RecurMonth = 6; }},
      {"first Monday on or after the 31st", [](TEventRecord& r) { UseWeekday(r, kMon, 17); r.RecurDay = 31; }},
      {"first Saturday on or after the last day", [](TEventRecord& r) { UseWeekday(r, kSat, 17); r.RecurDay = 32; }},
      {"first Friday on or after 28 December", [](TEventRecord& r) { UseWeekday(r, kFri, 17); r.RecurDay = 28; r.RecurMonth = 12; }},
      {"first Monday on or before 2 January", [](TEventRecord& r) { UseWeekday(r, kMon, -17); r.RecurDay = 2; r.RecurMonth = 1; }},
      {"first Monday and first Thursday on or after the 15th",
       [](TEventRecord& r) { UseWeekday(r, kMon, 17); UseWeekday(r, kThu, 17); r.RecurDay = 15; }},
      {"the 1st", [](TEventRecord& r) { r.RecurDay = 1; }},
      {"the 15th", [](TEventRecord& r) { r.RecurDay = 15; }},
      {"the 29th", [](TEventRecord& r) { r.RecurDay = 29; }},
      {"the 30th", [](TEventRecord& r) { r.RecurDay = 30; }},
      {"the 31st", [](TEventRecord& r) { r.RecurDay = 31; }},
      {"the last day", [](TEventRecord& r) { r.RecurDay = 32; }},
      {"29 February", [](TEventRecord& r) { r.RecurDay = 29; r.RecurMonth = 2; }},
      {"31 April", [](TEventRecord& r) { r.RecurDay = 31; r.RecurMonth = 4; }},
      {"4 July", [](TEventRecord& r) { r.RecurDay = 4; r.RecurMonth = 7; }},
      {"last day of February", [](TEventRecord& r) { r.RecurDay = 32; r.RecurMonth = 2; }},
      {"every 2 months on the 10th", [](TEventRecord& r) { r.EveryMonths = 2; r.RecurDay = 10; }},
      {"every 3 months on the 10th", [](TEventRecord& r) { r.EveryMonths = 3; r.RecurDay = 10; }},
      {"every 4 months on the 31st", [](TEventRecord& r) { r.EveryMonths = 4; r.RecurDay = 31; }},
      {"every 6 months on the last day", [](TEventRecord& r) { r.EveryMonths = 6; r.RecurDay = 32; }},
      {"every 3 months, day of the first date", [](TEventRecord& r) { r.EveryMonths = 3; }},
      {"every 12 months, day of the first date", [](TEventRecord& r) { r.EveryMonths = 12; }},
      {"every 24 months from the 31st", [](TEventRecord& r) { r.EveryMonths = 24; }, Day(2024, 1, 31), Day(2028, 12, 31)},
      {"every 24 months on 29 February", [](TEventRecord& r) { r.EveryMonths = 24; r.RecurDay = 29; r.RecurMonth = 2; },
       Day(2024, 2, 1), Day(2032, 12, 31)},
      {"every 3 months on the first Monday", [](TEventRecord& r) { r.EveryMonths = 3; UseWeekday(r, kMon, 1); }},
      {"every 24 months, first Monday of March",
       [](TEventRecord& r) { r.EveryMonths = 24; r.RecurMonth = 3; UseWeekday(r, kMon, 1); }, Day(2025, 3, 3),
       Day(2031, 12, 31)},
      {"every day", [](TEventRecord& r) { r.EveryDays = 1; }},
      {"every 7 days", [](TEventRecord& r) { r.EveryDays = 7; }},
      {"every 10 days", [](TEventRecord& r) { r.EveryDays = 10; }},
      {"every 45 days", [](TEventRecord& r) { r.EveryDays = 45; }},
      {"every 3 days in July", [](TEventRecord& r) { r.EveryDays = 3; r.RecurMonth = 7; }},
      {"the 1st, off weekends", [](TEventRecord& r) { r.RecurDay = 1; r.SkipWeekends = 1; }},
      {"the 15th, off weekends", [](TEventRecord& r) { r.RecurDay = 15; r.SkipWeekends = 1; }},
      {"the 30th, off weekends", [](TEventRecord& r) { r.RecurDay = 30; r.SkipWeekends = 1; }},
      {"the 31st, off weekends", [](TEventRecord& r) { r.RecurDay = 31; r.SkipWeekends = 1; }},
      {"the last day, off weekends", [](TEventRecord& r) { r.RecurDay = 32; r.SkipWeekends = 1; }},
      {"1 January, off weekends", [](TEventRecord& r) { r.RecurDay = 1; r.RecurMonth = 1; r.SkipWeekends = 1; },
       Day(2021, 1, 1), Day(2023, 12, 31)},
      {"31 December, off weekends", [](TEventRecord& r) { r.RecurDay = 31; r.RecurMonth = 12; r.SkipWeekends = 1; },
       Day(2021, 1, 1), Day(2024, 1, 31)},
      {"every Saturday, off weekends", [](TEventRecord& r) { UseWeekday(r, kSat, 0); r.SkipWeekends = 1; }},
      {"first Sunday, off weekends", [](TEventRecord& r) { UseWeekday(r, kSun, 1); r.SkipWeekends = 1; }},
      {"every 3 months on the 2nd, off weekends",
       [](TEventRecord& r) { r.EveryMonths = 3; r.RecurDay = 2; r.SkipWeekends = 1; }},
  };
  for (int c = 1; c <= 5; ++c)
    cases.push_back({"Tuesday number " + std::to_string(c), [c](TEventRecord& r) { UseWeekday(r, kTue, int8_t(c)); }});
  // Seven weekdays against the same day of the month bring up each possible distance between
  // weekday and anchor over two years, including those where the neighbouring week is nearer.
  for (int k = 1; k <= 7; ++k)
    cases.push_back({"weekday " + std::to_string(k) + " near the 15th",
                     [k](TEventRecord& r) { UseWeekday(r, k, 16); r.RecurDay = 15; }});
  return cases;
}

// Puts the rules into one schedule, so entry i + 1 belongs to case i, and compares each with
// Expand. The days reach 40 beyond either end of the series, which also shows that nothing occurs
// before BeginDate or after EndDate.
TEST_F(RecurTest, EveryRuleOccursOnTheDaysTheCalendarGives) {
  const std::vector<RuleCase> cases = RuleCases();
  std::vector<TEventRecord> records;
  for (const RuleCase& c : cases) {
    TEventRecord r = RecurringEvent(c.begin ? c.begin : Day(2024, 1, 10), c.end ? c.end : Day(2025, 12, 20), c.name);
    c.set(r);
    records.push_back(r);
  }
  BuildFrom(records);
  ASSERT_EQ(RecurTable.Count(), int(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    const TEventRecord& r = records[i];
    const int32_t from = r.BeginDate - 40, to = r.EndDate + 40;
    const std::set<int32_t> want = Expand(r, from, to, r.EveryDays);
    const std::set<int32_t> got = Occurrences(int(i + 1), from, to);
    // Two empty sets would agree without testing anything, so each rule has to occur at least
    // once. 31 April is the exception, as that day does not exist.
    EXPECT_FALSE(want.empty() && cases[i].name != "31 April") << cases[i].name;
    EXPECT_EQ(got, want) << cases[i].name << ":" << Differences(got, want);
    // The rule tested day by day, without the month's days kept, agrees.
    std::set<int32_t> direct;
    const TRecurQuery any = MakeRecurQuery(0, "", "", "");
    for (int32_t d = from; d <= to; ++d) {
      // Only the day is filled in, so the rule has to work out the rest for itself. Both ways have
      // to give the same days, since callers use either.
      TRecurDayFacts bare;
      bare.Day = d;
      if (RecurEntryOccurs(int(i + 1), bare, any)) direct.insert(d);
    }
    EXPECT_EQ(direct, want) << cases[i].name << " day by day:" << Differences(direct, want);
  }
}

TEST_F(RecurTest, SpecialDaysOfTheRules) {
  // A few occurrences named outright, beside the expander.
  std::vector<TEventRecord> records;
  // The order of the add calls fixes the entry numbers that on() is called with; a new rule
  // belongs at the end, or the numbers below would point at other rules.
  auto add = [&](auto set) {
    TEventRecord r = RecurringEvent(Day(2004, 1, 1), Day(2030, 12, 31), "rule");
    set(r);
    records.push_back(r);
  };
  add([](TEventRecord& r) { UseWeekday(r, kThu, 17); r.RecurDay = 15; r.RecurMonth = 3; });   // 1
  add([](TEventRecord& r) { UseWeekday(r, kThu, -17); r.RecurDay = 15; r.RecurMonth = 3; });  // 2
  add([](TEventRecord& r) { r.RecurDay = 15; r.SkipWeekends = 1; });                          // 3
  add([](TEventRecord& r) { r.RecurDay = 1; r.SkipWeekends = 1; });                           // 4
  add([](TEventRecord& r) { r.RecurDay = 32; r.SkipWeekends = 1; });                          // 5
  add([](TEventRecord& r) { UseWeekday(r, kMon, 1); r.RecurDay = 2; });                       // 6
  add([](TEventRecord& r) { UseWeekday(r, kMon, 6); });                                       // 7
  BuildFrom(records);
  const TRecurQuery any = MakeRecurQuery(0, "", "", "");
  auto on = [&](int e, int y, int m, int d) { return RecurEntryOccurs(e, RecurDayFacts(Day(y, m, d)), any); };
  // 15 March 2007 is a Thursday: both anchored rules give the day itself.
  EXPECT_TRUE(on(1, 2007, 3, 15));
  EXPECT_TRUE(on(2, 2007, 3, 15));
  // 15 March 2005 is a Tuesday: on or after gives the 17th, on or before 10 March.
  EXPECT_TRUE(on(1, 2005, 3, 17));
  EXPECT_FALSE(on(1, 2005, 3, 15));
  EXPECT_TRUE(on(2, 2005, 3, 10));
  // The 15th on a Saturday (October 2005) shows on Friday the 14th; on a
  // Sunday (May 2005) on Monday the 16th.
  EXPECT_TRUE(on(3, 2005, 10, 14));
  EXPECT_FALSE(on(3, 2005, 10, 15));
  EXPECT_TRUE(on(3, 2005, 5, 16));
  // 1 October 2005 is a Saturday: Friday 30 September.
  EXPECT_TRUE(on(4, 2005, 9, 30));
  EXPECT_FALSE(on(4, 2005, 10, 1));
  // 31 July 2005 is a Sunday: Monday 1 August.
  EXPECT_TRUE(on(5, 2005, 8, 1));
  EXPECT_FALSE(on(5, 2005, 7, 31));
  // The Wednesday two days after the first Monday: 7 September 2005.
  EXPECT_TRUE(on(6, 2005, 9, 7));
  // The last Monday of May 2005 is the 30th.
  EXPECT_TRUE(on(7, 2005, 5, 30));
  EXPECT_FALSE(on(7, 2005, 5, 23));
}

TEST_F(RecurTest, EveryNDaysUsesTheOfficeFactorWithTheSwitch) {
  TEventRecord r = RecurringEvent(Day(2024, 1, 10), Day(2025, 12, 20), "fortnight");
  r.EveryDays = 14;
  TEventRecord tiny = r;
  // The table is built once, before the factor is set. The changing results below therefore show
  // that the factor is applied when a day is tested and not when the table is built.
  BuildFrom({r, tiny});
  const int32_t from = r.BeginDate, to = r.EndDate;

  Switches.UseFactorMenu = true;
  // 14 days times 1.5 makes 21. Further down, 14 times 0.01 is 0.14, which rounds to 0 and is
  // raised to 1.
  MainConfig.RecurFactor = 1.5;  // every 21 days
  EXPECT_EQ(Occurrences(1, from, to), Expand(r, from, to, 21));
  MainConfig.RecurFactor = 0.0;  // unset: 1.0
  EXPECT_EQ(Occurrences(1, from, to), Expand(r, from, to, 14));
  MainConfig.RecurFactor = 0.01;  // rounds to 0 days: every day, never a division by zero
  EXPECT_EQ(Occurrences(1, from, to), Expand(r, from, to, 1));
  Switches.UseFactorMenu = false;
  MainConfig.RecurFactor = 1.5;
  EXPECT_EQ(Occurrences(1, from, to), Expand(r, from, to, 14));
}

TEST_F(RecurTest, ImpossibleRulesNeverOccur) {
  // Values a damaged record may hold. 12 lies between the plain codes up to 8 and the anchored
  // ones from 16, and 40 lies above 31. -128 is the one int8_t value whose opposite does not fit
  // the type. Day number 32700 lies beyond kLastRecurDay. Each has to end in "no occurrence" and
  // not in a wrong date, a crash or an endless search.
  std::vector<std::pair<std::string, std::function<void(TEventRecord&)>>> bad = {
      {"month 13", [](TEventRecord& r) { r.RecurDay = 5; r.RecurMonth = 13; }},
      {"day 40", [](TEventRecord& r) { r.RecurDay = 40; }},
      {"offset 200", [](TEventRecord& r) { r.RecurDay = 200; UseWeekday(r, kMon, 0); }},
      {"weekday code 12", [](TEventRecord& r) { UseWeekday(r, kMon, 12); }},
      {"weekday code 40", [](TEventRecord& r) { r.RecurDay = 3; UseWeekday(r, kMon, 40); }},
      {"weekday code -5", [](TEventRecord& r) { UseWeekday(r, kMon, -5); }},
      {"weekday code -128", [](TEventRecord& r) { r.RecurDay = 3; UseWeekday(r, kMon, -128); }},
      {"anchored without a day", [](TEventRecord& r) { UseWeekday(r, kMon, 17); }},
      {"every -3 days", [](TEventRecord& r) { r.EveryDays = -3; }},
      {"no rule at all", [](TEventRecord&) {}},
      {"a month without a day", [](TEventRecord& r) { r.RecurMonth = 4; }},
      {"end before begin", [](TEventRecord& r) { r.RecurDay = 1; r.EndDate = int16_t(r.BeginDate - 1); }},
      {"no first date", [](TEventRecord& r) { r.RecurDay = 1; r.BeginDate = 0; }},
      {"first date past the range", [](TEventRecord& r) { r.RecurDay = 1; r.BeginDate = 32700; r.EndDate = 32767; }},
      {"not recurring", [](TEventRecord& r) { r.RecurDay = 1; r.Recurring = 0; }},
  };
  std::vector<TEventRecord> records;
  for (auto& [name, set] : bad) {
    TEventRecord r = RecurringEvent(Day(2024, 1, 1), Day(2025, 12, 31), name);
    set(r);
    records.push_back(r);
  }
  // Entries filled from the records as they stand (the index may mark a
  // record recurring that is not).
  for (size_t i = 0; i < records.size(); ++i) AddRecurEntry(records[i], int32_t(i + 1));
  // The entry number gives the name back because the records were added in the order of the list,
  // each as one entry. The days reach a month beyond the series at both ends.
  for (int e = 1; e <= RecurTable.Count(); ++e)
    EXPECT_TRUE(Occurrences(e, Day(2023, 12, 1), Day(2026, 1, 31)).empty()) << bad[size_t(e - 1)].first;
}

TEST_F(RecurTest, DaysOutsideTheRangeAndEntriesOutsideTheTableGiveNoOccurrence) {
  // An entry that runs every day to the highest int16_t value, so that a "no" below comes from the
  // limits of the range and not from the rule.
  TEventRecord r = RecurringEvent(kFirstRecurDay, 32767, "every day");
  r.EveryDays = 1;
  BuildFrom({r});
  EXPECT_EQ(kFirstRecurDay, Day(1985, 1, 1));
  EXPECT_EQ(kLastRecurDay, Day(2072, 12, 31));
  const TRecurQuery any = MakeRecurQuery(0, "", "", "");
  EXPECT_TRUE(RecurEntryOccurs(1, RecurDayFacts(kFirstRecurDay), any));
  EXPECT_TRUE(RecurEntryOccurs(1, RecurDayFacts(kLastRecurDay), any));
  // Both neighbours of the range, values that no longer fit an int16_t and the extremes of
  // int32_t: the range has to be checked before anything is computed from the day, or the
  // arithmetic could overflow.
  for (int32_t day : {0, -100, kFirstRecurDay - 1, kLastRecurDay + 1, 32767, 40000, INT32_MAX, INT32_MIN}) {
    EXPECT_FALSE(RecurEntryOccurs(1, RecurDayFacts(day), any)) << day;
    EXPECT_FALSE(IsRecurringOnDay(1, day, 0, 0, 0, 0, 0, 0, "", "", 0, "")) << day;
  }
  // The table has one entry and entries count from 1, so 0 and 2 are its nearest wrong numbers.
  // The test has to refuse them without touching the table.
  for (int e : {0, -1, 2, 1000}) {
    EXPECT_FALSE(RecurEntryOccurs(e, RecurDayFacts(Day(2005, 1, 3)), any));
    EXPECT_FALSE(IsRecurringOnDay(e, Day(2005, 1, 3), 0, 3, 1, 1, 1, 31, "", "", 0, ""));
    EXPECT_FALSE(IsExceptionDate(e, Day(2005, 1, 3)));
  }
  // Facts that do not fit the day do no harm: the day decides.
  EXPECT_TRUE(IsRecurringOnDay(1, Day(2005, 1, 3), 0, 0, 0, 0, 0, 0, "", "", 0, ""));
  EXPECT_TRUE(IsRecurringOnDay(1, Day(2005, 1, 4), 0, 200, 99, 9, 9, 0, "", "", 0, ""));
  EXPECT_TRUE(dialogs_.empty());
}

// ---------------------------------------------------------------------------
// The table

TEST_F(RecurTest, TheTableHoldsEveryRecurringEventInRecordOrder) {
  // Each series is followed by a one-time item, so record numbers and entry numbers drift apart
  // and a mix-up of the two would show.
  std::vector<TEventRecord> records;
  for (int i = 0; i < 600; ++i) {
    TEventRecord r = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "series " + std::to_string(i));
    r.RecurDay = uint8_t(1 + i % 28);
    if (i % 7 == 0) r.SkipWeekends = 1;
    if (i % 11 == 0) {
      r.RecurDay = 0;
      r.EveryDays = 9;
    }
    records.push_back(r);
    TEventRecord once = RecurringEvent(Day(2005, 2, 1), Day(2005, 2, 1), "once");
    once.Recurring = 0;
    records.push_back(once);
  }
  // Two records are added per round, so index 10 is the series of round 5. Of the 600 series 599
  // are left.
  records[10].Deleted = 1;  // a deleted series is left out
  BuildFrom(records);
  ASSERT_EQ(RecurTable.Count(), 599);
  int32_t previous = 0;
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    const TRecurEntry& entry = RecurTable.Entry(e);
    const int32_t n = std::abs(entry.RecNum);
    EXPECT_GT(n, previous);
    previous = n;
    const TEventRecord& r = records[size_t(n - 1)];
    // The sign of RecNum carries a mark: it is negative for series that avoid weekends or go by a
    // number of days. Whoever needs the record number has to take the absolute value.
    EXPECT_EQ(entry.RecNum < 0, r.SkipWeekends != 0 || r.EveryDays != 0) << n;
    EXPECT_EQ(entry.RecurDay, r.RecurDay);
  }
  EXPECT_TRUE(dialogs_.empty());
  // The entry of the last series works like the first.
  EXPECT_FALSE(Occurrences(RecurTable.Count(), Day(2005, 1, 1), Day(2005, 12, 31)).empty());
}

TEST_F(RecurTest, EntriesKeepTheColumnsCallersRead) {
  TEventRecord quarterly = RecurringEvent(Day(2005, 2, 17), Day(2007, 1, 1), "quarterly");
  quarterly.EveryMonths = 3;
  quarterly.DaysInEvent = 2;
  TEventRecord weekly = RecurringEvent(Day(2005, 2, 17), Day(2007, 1, 1), "quarterly Mondays");
  weekly.EveryMonths = 3;
  UseWeekday(weekly, kMon, 1);
  weekly.WeekdayCode[1] = 3;  // a code in a slot that is not used does not count
  BuildFrom({quarterly, weekly});
  ASSERT_EQ(RecurTable.Count(), 2);
  const TRecurEntry& q = RecurTable.Entry(1);
  // The quarterly rule names no day, so the entry takes the 17th from the first date. The second
  // series goes by a weekday: its RecurDay stays 0, because there the field would be an offset.
  // FirstDay is the first day of the starting month, from which the months are counted.
  EXPECT_EQ(q.AnchorDay, 17);
  EXPECT_EQ(q.RecurDay, 17);
  EXPECT_EQ(q.FirstDay, Day(2005, 2, 1));
  EXPECT_EQ(q.DaysInEvent, 2);
  EXPECT_EQ(q.RecNum, 1);
  const TRecurEntry& w = RecurTable.Entry(2);
  EXPECT_EQ(w.AnchorDay, 17);
  EXPECT_EQ(w.RecurDay, 0);
  EXPECT_EQ(w.WeekdayCodes, (std::array<int8_t, 7>{1, 9, 9, 9, 9, 9, 9}));
}

TEST_F(RecurTest, AMissingScheduleOrIndexGivesAnEmptyTable) {
  // An entry put in by hand before any schedule exists. The build has to clear it even though it
  // finds nothing to read.
  AddRecurEntry(RecurringEvent(Day(2005, 1, 1), Day(2005, 2, 1), "left over"), 1);
  EXPECT_TRUE(BuildRecurTable().ok());
  EXPECT_EQ(RecurTable.Count(), 0);

  TEventRecord r = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "monthly");
  r.RecurDay = 3;
  ASSERT_TRUE(test::WriteScheduleRecords(Sched(), {r}, State.Today));
  // Now the schedule is there and its index is not. The series are found through the index, so the
  // table comes out empty; that counts as success and no message is shown.
  ASSERT_TRUE(platform::DeleteFile(CalCompanionPath(Sched(), "DAI")).ok());
  EXPECT_TRUE(BuildRecurTable().ok());
  EXPECT_EQ(RecurTable.Count(), 0);
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(RecurTest, AnIndexCutShortKeepsTheEntriesItHolds) {
  std::vector<TEventRecord> records;
  for (int i = 0; i < 5000; ++i) {
    TEventRecord r = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "series");
    r.RecurDay = 3;
    records.push_back(r);
  }
  ASSERT_TRUE(test::WriteScheduleRecords(Sched(), records, State.Today));
  // Only block 0 and half of block 1's start days survive.
  platform::File index;
  ASSERT_TRUE(index.Open(CalCompanionPath(Sched(), "DAI"), platform::OpenMode::kReadWrite).ok());
  ASSERT_TRUE(index.Resize(IndexBlockSize + 1000).ok());
  ASSERT_TRUE(index.Close().ok());
  EXPECT_TRUE(BuildRecurTable().ok());
  // Block 0 holds the start days of 4096 records. The 1000 bytes left of block 1 hold 500 more, at
  // two bytes each. Entries of whole records are kept, the other 404 are lost.
  EXPECT_EQ(RecurTable.Count(), 4096 + 500);
}

// Series scattered over the schedule as an office has them: packed, one in
// ten, far apart, and runs that take in a gap as long as they are.
std::vector<TEventRecord> ScatteredSeries(int& series) {
  std::vector<TEventRecord> records;
  // Returns the number of series through the parameter; the one-time items and the deleted series
  // at the end are not counted. Series n also becomes entry n, which the tests use to look up the
  // lines of a certain series.
  series = 0;
  auto add = [&](int gapBefore) {
    for (int i = 0; i < gapBefore; ++i) {
      TEventRecord item = RecurringEvent(Day(2005, 1, 1), Day(2005, 1, 1), "one-time");
      item.Recurring = 0;
      records.push_back(item);
    }
    TEventRecord r = test::GeneratedRecurringEvent(++series, Day(2005, 1, 1), 300, 5);
    r.Description[0] = "series " + std::to_string(series);
    if (series % 3 == 0) r.Description[2] = "third line of " + std::to_string(series);
    // Lines after empty ones, and a series of every line after it.
    if (series % 5 == 0) r.Description[7] = "eighth line of " + std::to_string(series);
    // Sixteen lines of 41 characters fill the description completely. The series after it has one
    // line, so anything carried over from one record to the next would show there.
    if (series % 7 == 0)
      for (size_t k = 0; k < r.Description.size(); ++k) r.Description[k] = std::string(41, char('a' + k));
    // Times, colours and flags change from series to series with different periods, so entries
    // that were swapped would differ in at least some of them.
    r.BeginTime = int16_t(800 + series % 10 * 100);
    r.ColorLetter = char('A' + series % 16);
    r.ItemFlags = uint8_t(series % 8);
    records.push_back(r);
  };
  // Gaps around the one that a run of two takes in.
  for (int gap : {0, 1, 2, 3, 4, 63, 64, 65, 200, 3000, 0, 2}) add(gap);
  // A run of twenty, then a gap of its length, and one just longer.
  for (int gapAfterRun : {20, 22}) {
    for (int i = 0; i < 20; ++i) add(0);
    add(gapAfterRun);
  }
  for (int i = 0; i < 1500; ++i) add(i % 3);  // runs longer than one read takes
  for (int i = 0; i < 400; ++i) add(9);       // one in ten, over several reads
  TEventRecord deleted = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "deleted series");
  deleted.RecurDay = 3;
  deleted.Deleted = 1;
  records.push_back(deleted);
  return records;
}

TEST_F(RecurTest, TheBuildKeepsWhatEverySeriesShowsHoweverScatteredTheyLie) {
  int series = 0;
  BuildFrom(ScatteredSeries(series));
  EXPECT_EQ(RecurTable.Count(), series);
  const auto diffs = test::RecurTableDisagreements(Sched());
  EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
  EXPECT_EQ(RecurTable.DescriptionLine(3, 2), "third line of 3");
  EXPECT_EQ(RecurTable.DescriptionLine(3, 3), "");
  EXPECT_EQ(RecurTable.DescriptionLine(1, 2), "");
  EXPECT_EQ(RecurTable.DescriptionLines(5), 8);
  EXPECT_EQ(RecurTable.DescriptionLine(5, 7), "eighth line of 5");
  EXPECT_EQ(RecurTable.DescriptionLines(7), 16);
  EXPECT_EQ(RecurTable.DescriptionLines(8), 1);  // nothing of the series before it is left
  EXPECT_EQ(RecurTable.DescriptionLine(8, 15), "");
}

// A read of the schedule that fails stops the build: the entries read
// before it stay, the failure is reported once, and the next build, once the
// drive answers, has every series. A schedule cut short meanwhile gives the
// series it still holds, without a report.
TEST_F(RecurTest, AReadThatFailsKeepsTheEntriesReadBeforeItAndABuildAfterItHasThemAll) {
  // The first build shows that the schedule is sound and how many series it has; the failures
  // below are then measured against that number.
  int series = 0;
  BuildFrom(ScatteredSeries(series));
  ASSERT_EQ(RecurTable.Count(), series);
  const uintmax_t whole = std::filesystem::file_size(Sched());
  int reads = 0;
  // The hook is asked before each file operation; an error number makes the operation fail and 0
  // lets it go on. Counting the reads of the schedule lets the first one through, so some entries
  // exist when the second fails.
  platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
    return op == platform::FileOp::kRead && path.ends_with("SCHED.DAF") && ++reads == 2 ? EIO : 0;
  });
  EXPECT_FALSE(BuildRecurTable().ok());
  platform::SetFileFaultHook(nullptr);
  EXPECT_GT(RecurTable.Count(), 0);
  EXPECT_LT(RecurTable.Count(), series);
  int32_t previous = 0;
  // Rising record numbers show that the entries kept are a clean beginning of the table, without
  // repeats.
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    EXPECT_GT(std::abs(RecurTable.Entry(e).RecNum), previous);
    previous = std::abs(RecurTable.Entry(e).RecNum);
  }
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find("GRIR2"), std::string::npos) << dialogs_[0];

  dialogs_.clear();
  EXPECT_TRUE(BuildRecurTable().ok());
  EXPECT_EQ(RecurTable.Count(), series);
  EXPECT_TRUE(test::RecurTableDisagreements(Sched()).empty());

  // The last 5,000 records cut off between the index's read and the
  // schedule's.
  platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
    // The comparison of sizes makes the cut happen once, at the first read of the schedule after
    // the index was read. 5000 * 1024 bytes are 5,000 records of 1024 bytes.
    if (op == platform::FileOp::kRead && path.ends_with("SCHED.DAF") && std::filesystem::file_size(Sched()) == whole)
      std::filesystem::resize_file(Sched(), whole - 5000 * 1024);
    return 0;
  });
  EXPECT_TRUE(BuildRecurTable().ok());
  platform::SetFileFaultHook(nullptr);
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_GT(RecurTable.Count(), 0);
  EXPECT_LT(RecurTable.Count(), series);
  EXPECT_TRUE(test::RecurTableDisagreements(Sched()).empty()) << ::testing::PrintToString(test::RecurTableDisagreements(Sched()));
}

// The build decodes only what an entry keeps of a record: on records whose
// every field holds something, its entries give the events that entries made
// from the whole records give.
TEST_F(RecurTest, TheBuildKeepsWhatAnEntryOfTheWholeRecordKeeps) {
  std::vector<TEventRecord> records;
  for (int i = 0; i < 4; ++i) {
    std::array<uint8_t, TEventRecord::kSize> bytes{};
    // Gives values from 0x21 to 0x7A, so that no byte is zero and a field the build forgets to
    // keep cannot pass as an empty one. The record's number i shifts the pattern from record to
    // record.
    for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = uint8_t(0x21 + (b * 7 + size_t(i)) % 90);
    TEventRecord r = DecodeRecord<TEventRecord>(bytes.data());
    TEventRecord::Layout(r, [](size_t, const char*, auto& field) {
      using F = std::remove_cvref_t<decltype(field)>;
      // The length byte of a short string holds pattern data too and may exceed the room behind
      // it, so it is brought down to 0 up to the capacity: for three characters, the remainder by
      // 4. The two arrays of strings need the same for each element.
      if constexpr (detail::IsShortString<F>) field.len = uint8_t(field.len % (field.chars.size() + 1));
      if constexpr (std::is_same_v<F, std::array<ShortString<3>, 15>> ||
                    std::is_same_v<F, std::array<ShortString<41>, 16>>)
        for (auto& s : field) s.len = uint8_t(s.len % (s.chars.size() + 1));
    });
    // The fields that decide where a series occurs come from a sound rule; pattern bytes there
    // could mark the record deleted or make the rule impossible. The remaining fields keep the
    // pattern.
    const TEventRecord rule = test::GeneratedRecurringEvent(i + 1, Day(2005, 1, 1), 300, 5);
    r.BeginDate = rule.BeginDate;
    r.EndDate = rule.EndDate;
    r.Deleted = 0;
    r.Recurring = 1;
    r.Holiday = 0;
    r.SkipWeekends = rule.SkipWeekends;
    r.RecurDay = rule.RecurDay;
    r.RecurMonth = rule.RecurMonth;
    r.EveryMonths = rule.EveryMonths;
    r.EveryDays = rule.EveryDays;
    r.DaysInEvent = rule.DaysInEvent;
    r.WeekdayUsed = rule.WeekdayUsed;
    r.WeekdayCode = rule.WeekdayCode;
    r.ExceptionDates = rule.ExceptionDates;
    records.push_back(r);
  }
  BuildFrom(records);
  ASSERT_EQ(RecurTable.Count(), int(records.size()));
  std::vector<std::array<uint8_t, TEventRecord::kSize>> built;
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    TEventRecord shown;
    ASSERT_TRUE(RecurEventOf(e, shown));
    // The events are kept as bytes, because the table is cleared below and filled again from the
    // whole records. Comparing bytes covers each stored field at once.
    built.push_back(EncodeRecord(shown));
  }
  ClearRecurTable();
  for (size_t k = 0; k < records.size(); ++k) AddRecurEntry(records[k], int32_t(k + 1));
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    TEventRecord shown;
    ASSERT_TRUE(RecurEventOf(e, shown));
    EXPECT_EQ(EncodeRecord(shown), built[size_t(e - 1)]) << e;
    EXPECT_NE(shown.Glyph.view(), "");
  }
}

// One record that takes one entry's event after another gets, each time,
// the record RecurEventOf gives: nothing of an entry taken before stays
// (more description lines, a picture, times, people).
TEST_F(RecurTest, EventsTakenOneAfterAnotherIntoOneRecordAreEachTheTablesEvent) {
  std::vector<TEventRecord> records;
  for (int i = 0; i < 6; ++i) {
    TEventRecord r = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "subject " + std::to_string(i));
    r.RecurDay = uint8_t(i + 1);
    for (int k = 1; k < (i * 5) % 16; ++k) r.Description[size_t(k)] = "line " + std::to_string(k);
    if (i % 2 == 0) {
      r.Glyph = "CAKE";
      r.BeginTime = int16_t(800 + i);
      r.EndTime = 1700;
      r.Employees[0] = "AB";
      r.ColorLetter = 'C';
    }
    records.push_back(r);
  }
  BuildFrom(records);
  ASSERT_EQ(RecurTable.Count(), 6);
  TEventRecord reused;
  ClearEventRecord(reused);
  // The order puts poor entries after rich ones: entry 4 with its 15 lines comes right before
  // entry 2 with 5, and entries with a picture and times stand next to entries without. Anything
  // not cleared in the reused record makes the bytes differ.
  for (int e : {1, 4, 2, 3, 6, 5, 1, 6}) {
    TEventRecord fresh;
    ASSERT_TRUE(RecurEventOf(e, fresh));
    ASSERT_TRUE(RecurEventInto(e, reused));
    EXPECT_EQ(EncodeRecord(reused), EncodeRecord(fresh)) << e;
  }
  // An entry that does not exist gives false and leaves the record cleared, so a caller that
  // misses the result does not go on showing the event before it.
  EXPECT_FALSE(RecurEventInto(7, reused));
  TEventRecord cleared;
  ClearEventRecord(cleared);
  EXPECT_EQ(EncodeRecord(reused), EncodeRecord(cleared));
}

// The table holds copies of what its events show, so it goes out of date when a record is
// rewritten. Two things bring it up to date: a hit in IsRecurringOnDay, which reads the record and
// renews that one entry, and a full rebuild.
TEST_F(RecurTest, AnotherStationsChangeShowsOnceTheTableIsRebuiltOrTheEventIsRead) {
  TEventRecord a = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "monthly on the 3rd");
  a.RecurDay = 3;
  TEventRecord b = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "monthly on the 5th");
  b.RecurDay = 5;
  BuildFrom({a, b});

  // Another copy of the program rewrites both records.
  auto rewrite = [this](int32_t n, TEventRecord rec, const char* subject) {
    // WriteCalRecord writes what is in the global Records.EventRec, so the changed record has to
    // be put there first. The table is not told, which is how a change by another station looks
    // from here.
    rec.Description[0] = subject;
    rec.BeginTime = 1400;
    rec.ColorLetter = 'K';
    Records.EventRec = rec;
    ASSERT_TRUE(WriteCalRecord(Sched(), n, "T").ok());
  };
  rewrite(1, a, "moved to the afternoon");
  rewrite(2, b, "also moved");
  TEventRecord shown;
  ASSERT_TRUE(RecurEventOf(1, shown));
  EXPECT_EQ(shown.Description[0].str(), "monthly on the 3rd");  // as the table was built

  // A hit read from the record brings that entry up to date.
  EXPECT_TRUE(IsRecurringOnDay(1, RecurDayFacts(Day(2005, 2, 3)), 0, "", "", 0, ""));
  ASSERT_TRUE(RecurEventOf(1, shown));
  EXPECT_EQ(shown.Description[0].str(), "moved to the afternoon");
  EXPECT_EQ(shown.BeginTime, 1400);
  EXPECT_EQ(shown.ColorLetter, 'K');
  EXPECT_FALSE(test::RecurTableDisagreements(Sched()).empty());  // entry 2 not yet

  // The rebuild the other copy's signal asks for brings every entry up to date.
  ASSERT_TRUE(BuildRecurTable().ok());
  const auto diffs = test::RecurTableDisagreements(Sched());
  EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);

  // The views' test of an occurrence gives the event from the table.
  TEventRecord occurrence;
  EXPECT_TRUE(RecurOccurrence(2, RecurDayFacts(Day(2005, 3, 5)), MakeRecurQuery(0, "", "", ""), occurrence));
  EXPECT_EQ(occurrence.Description[0].str(), "also moved");
  EXPECT_FALSE(RecurOccurrence(2, RecurDayFacts(Day(2005, 3, 6)), MakeRecurQuery(0, "", "", ""), occurrence));
  EXPECT_FALSE(RecurEventOf(3, occurrence));
}

// Views test many days against many entries, so the test has to answer from the table alone. The
// occurrences are gathered once with the schedule in place and once after its files are deleted,
// and no message about a missing file may come up.
TEST_F(RecurTest, TestingADayReadsNoRecord) {
  std::vector<TEventRecord> records;
  for (int i = 0; i < 40; ++i) records.push_back(test::GeneratedRecurringEvent(i + 1, Day(2005, 1, 1), 300, 7));
  BuildFrom(records);
  std::vector<std::set<int32_t>> before;
  for (int e = 1; e <= RecurTable.Count(); ++e) before.push_back(Occurrences(e, Day(2005, 1, 1), Day(2006, 12, 31)));
  // With the schedule gone the table still answers: no test read a record.
  for (const char* ext : {"DAF", "DAI", "DAE", "DAQ"}) (void)platform::DeleteFile(CalCompanionPath(Sched(), ext));  // those there are
  for (int e = 1; e <= RecurTable.Count(); ++e)
    EXPECT_EQ(Occurrences(e, Day(2005, 1, 1), Day(2006, 12, 31)), before[size_t(e - 1)]) << e;
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(RecurTest, AHitReadsTheEventAndARecordChangedMeanwhileUpdatesItsEntry) {
  TEventRecord r = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "Rent");
  r.RecurDay = 15;
  r.Description[1] = "second line";
  BuildFrom({r});
  const int32_t day = Day(2005, 4, 15);
  // Emptied first, so the second line found below can only come from the record that the hit read.
  // Callers find the event in this global after a true result.
  Records.EventRec = TEventRecord{};
  ASSERT_TRUE(IsRecurringOnDay(1, day, 0, 15, 4, DayOfWeek7(day), 3, 30, "", "", 0, ""));
  EXPECT_EQ(Records.EventRec.Description[1].view(), "second line");
  EXPECT_FALSE(IsRecurringOnDay(1, day + 1, 0, 16, 4, DayOfWeek7(day + 1), 3, 30, "", "", 0, ""));

  // Another station deletes the series; this station has not rebuilt yet.
  Records.EventRec = r;
  Records.EventRec.Deleted = 1;
  ASSERT_TRUE(WriteCalRecord(Sched(), 1, "T").ok());
  // By the table the rule still occurs on this day; it is the record read for the hit that turns
  // the answer to false. The entry is marked deleted at the same time, so later tests of a day
  // need no further read.
  EXPECT_FALSE(IsRecurringOnDay(1, RecurDayFacts(day), 0, "", "", 0, ""));
  EXPECT_EQ(RecurTable.Entry(1).Deleted, 1);
  EXPECT_TRUE(Occurrences(1, Day(2005, 1, 1), Day(2006, 1, 1)).empty());
}

TEST_F(RecurTest, QuickScansReadTheHitFromTheQuickFile) {
  TEventRecord r = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "Rent");
  r.RecurDay = 15;
  r.Employees[0] = "AB";
  BuildFrom({r});
  Switches.QuickFileScan = true;
  PersonalConfig.ScreenState = 1;
  Records.EventRec = TEventRecord{};
  // A mark in a field that the quick file does not carry. It survives the quick read, which fills
  // in dates and people and leaves the description alone, so after such a hit the description may
  // belong to another event.
  Records.EventRec.Description[0] = "left as it was";
  ASSERT_TRUE(IsRecurringOnDay(1, RecurDayFacts(Day(2005, 6, 15)), 0, "", "", 1, ""));
  EXPECT_EQ(Records.EventRec.BeginDate, r.BeginDate);
  EXPECT_EQ(Records.EventRec.Employees[0].view(), "AB");
  EXPECT_EQ(Records.EventRec.Description[0].view(), "left as it was");
  // Without the switch the whole record is read.
  Switches.QuickFileScan = false;
  ASSERT_TRUE(IsRecurringOnDay(1, RecurDayFacts(Day(2005, 6, 15)), 0, "", "", 1, ""));
  EXPECT_EQ(Records.EventRec.Description[0].view(), "Rent");
}

TEST_F(RecurTest, SetRecurEntryAddsUpdatesAndRemoves) {
  TEventRecord a = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "a");
  a.RecurDay = 1;
  TEventRecord b = a, c = a;
  b.RecurDay = 2;
  b.Description[0] = "b";
  c.RecurDay = 3;
  c.Description[0] = "c";
  c.Description[1] = "c's second line";
  BuildFrom({a, b, c});
  ASSERT_EQ(RecurTable.Count(), 3);

  TEventRecord changed = b;
  changed.RecurDay = 20;
  changed.SkipWeekends = 1;
  changed.Description[0] = "b changed";
  // The first argument is a record number, not an entry number, and the last one tells whether the
  // record is to leave the table. RecNum turns to -2 because the changed series avoids weekends.
  SetRecurEntry(2, changed, 0);
  ASSERT_EQ(RecurTable.Count(), 3);
  EXPECT_EQ(RecurTable.Entry(2).RecurDay, 20);
  EXPECT_EQ(RecurTable.Entry(2).RecNum, -2);
  EXPECT_EQ(RecurTable.DescriptionLine(2, 0), "b changed");

  TEventRecord added = a;
  added.RecurDay = 9;
  added.Description[0] = "added";
  SetRecurEntry(7, added, 0);  // a record without an entry gets one at the end
  ASSERT_EQ(RecurTable.Count(), 4);
  EXPECT_EQ(RecurTable.Entry(4).RecNum, 7);

  // The record number alone picks the entry; the event passed along is a different one. The
  // entries behind it move up, so entry numbers kept from before are no longer valid after a
  // removal.
  SetRecurEntry(2, added, 1);  // no longer recurring: out of the table, no hole left
  ASSERT_EQ(RecurTable.Count(), 3);
  EXPECT_EQ(RecurTable.Entry(1).RecNum, 1);
  EXPECT_EQ(RecurTable.Entry(2).RecNum, 3);
  EXPECT_EQ(RecurTable.Entry(3).RecNum, 7);
  // Each entry keeps its own description lines as the entries move up.
  EXPECT_EQ(RecurTable.DescriptionLine(1, 0), "a");
  EXPECT_EQ(RecurTable.DescriptionLines(2), 2);
  EXPECT_EQ(RecurTable.DescriptionLine(2, 0), "c");
  EXPECT_EQ(RecurTable.DescriptionLine(2, 1), "c's second line");
  EXPECT_EQ(RecurTable.DescriptionLines(3), 1);
  EXPECT_EQ(RecurTable.DescriptionLine(3, 0), "added");
  EXPECT_TRUE(Occurrences(3, Day(2005, 1, 1), Day(2005, 1, 31)).count(Day(2005, 1, 9)));
  SetRecurEntry(99, added, 1);  // nothing to remove
  EXPECT_EQ(RecurTable.Count(), 3);
}

// ---------------------------------------------------------------------------
// Filters

TEST_F(RecurTest, PeopleKeywordAndCategoryFiltersDecideWithTheRule) {
  // An employee number in a query is a place in this list, counted from 1: 1 is AB, 2 is CD and 3
  // is MK. The list is emptied first, so that nobody from the configuration takes part.
  for (int i = 0; i < 50; ++i) MainConfig.EmployeeInitials[size_t(i)].clear();
  MainConfig.EmployeeInitials[0] = "AB";
  MainConfig.EmployeeInitials[1] = "CD";
  MainConfig.EmployeeInitials[2] = "MK";
  TEventRecord shared = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "Staff meeting");
  UseWeekday(shared, kMon, 0);
  shared.Employees[0] = "AB";
  shared.Employees[1] = "CD";
  shared.ProjectNum = "X10";
  shared.Category = "TRAVEL";
  TEventRecord secret = shared;
  // Private, owned by MK and with AB as its one employee. The fixture's user is JS, who is
  // neither, so this series stays hidden throughout the table of cases.
  secret.Owner = "MK";
  secret.IsPrivate = 1;
  secret.Employees[1].clear();
  TEventRecord everyone = shared;
  // An event without people belongs to everybody: it passes a search for a single employee who is
  // in none of the others, such as number 3.
  for (auto& p : everyone.Employees) p.clear();
  BuildFrom({shared, secret, everyone});
  const int32_t monday = Day(2005, 3, 7);

  struct Case {
    uint8_t emp;
    std::string people, keyword, category;
    bool shared, secret, everyone;
  };
  // The keyword is compared with the whole project number, without regard to case: "x10" finds X10
  // and "x1" does not. The category matches on a part, so "AVE" finds TRAVEL. People are looked
  // for with their case, so "ab" finds nothing.
  const std::vector<Case> cases = {
      {0, "", "", "", true, false, true},
      {0, "AB", "", "", true, false, true},
      {0, "B", "", "", false, false, true},
      {0, "ABC", "", "", false, false, true},
      {0, "ABCD", "", "", false, false, false},
      {0, "AB, CD", "", "", true, false, true},
      {0, "ab", "", "", false, false, false},
      {0, "CD", "", "", true, false, true},
      {1, "", "", "", true, false, true},
      {3, "", "", "", false, false, true},
      {0, "", "x10", "", true, false, true},
      {0, "", "x1", "", false, false, false},
      {0, "", "", "AVE", true, false, true},
      {0, "", "", "XYZ", false, false, false},
  };
  for (const Case& c : cases) {
    // Mind the order of the arguments: the query takes the keyword before the people, while the
    // last two arguments of IsRecurringOnDay are the quick-scan flag and the category.
    const TRecurQuery q = MakeRecurQuery(c.emp, c.keyword, c.people, c.category);
    const TRecurDayFacts f = RecurDayFacts(monday);
    EXPECT_EQ(RecurEntryOccurs(1, f, q), c.shared) << c.people << "/" << c.keyword << "/" << c.category;
    EXPECT_EQ(RecurEntryOccurs(2, f, q), c.secret) << c.people << "/" << c.keyword << "/" << c.category;
    EXPECT_EQ(RecurEntryOccurs(3, f, q), c.everyone) << c.people << "/" << c.keyword << "/" << c.category;
    EXPECT_EQ(IsRecurringOnDay(1, f, c.emp, c.keyword, c.people, 0, c.category), c.shared);
  }
  // The private series shows to its owner, to its people and during the
  // carry-forward run.
  for (const char* user : {"MK", "AB"}) {
    State.CurrentUserInitials = user;
    EXPECT_TRUE(IsRecurringOnDay(2, RecurDayFacts(monday), 0, "", "AB", 0, "")) << user;
  }
  State.CurrentUserInitials = "CD";
  // The people filter AB fits the event, and still CD does not see it: who is logged on decides
  // about private events, not what is searched for.
  EXPECT_FALSE(IsRecurringOnDay(2, RecurDayFacts(monday), 0, "", "AB", 0, ""));
  State.CarryForwardActive = true;
  EXPECT_TRUE(IsRecurringOnDay(2, RecurDayFacts(monday), 0, "", "AB", 0, ""));
  State.CarryForwardActive = false;
  ProjectFilterContains = true;
  EXPECT_TRUE(IsRecurringOnDay(1, RecurDayFacts(monday), 0, "x1", "", 0, ""));
}

TEST_F(RecurTest, HolidaysOnlyAndLogModeLeaveOnlyWhatCounts) {
  TEventRecord meeting = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "meeting");
  meeting.RecurDay = 25;
  TEventRecord christmas = meeting;
  christmas.RecurMonth = 12;
  christmas.Holiday = 1;
  BuildFrom({meeting, christmas});
  // Both series fall on this day, one as the 25th of each month and one as 25 December, so the
  // difference in the answers comes from the modes and not from the rules.
  const TRecurDayFacts xmas = RecurDayFacts(Day(2005, 12, 25));
  const TRecurQuery any = MakeRecurQuery(0, "", "", "");
  EXPECT_TRUE(RecurEntryOccurs(1, xmas, any));
  HolidaysOnly = 1;
  EXPECT_FALSE(RecurEntryOccurs(1, xmas, any));
  EXPECT_TRUE(RecurEntryOccurs(2, xmas, any));
  // Set back before the log mode is tried, so that the "no" for the holiday comes from the log
  // mode alone.
  HolidaysOnly = 0;
  State.LogMode = true;
  EXPECT_FALSE(RecurEntryOccurs(2, xmas, any));
  EXPECT_FALSE(IsRecurringOnDay(2, xmas, 0, "", "", 0, ""));
}

// ---------------------------------------------------------------------------
// Exception dates

TEST_F(RecurTest, ExceptionDatesAreFoundInTheEventAndInItsEntry) {
  TEventRecord r = RecurringEvent(Day(2005, 1, 1), Day(2006, 1, 1), "daily");
  r.EveryDays = 1;
  // Place 4 is filled while the places before it are 0. A zero marks a free place and does not end
  // the list, so the search has to go on behind it; for the same reason day 0 is never an
  // exception.
  r.ExceptionDates[4] = int16_t(Day(2005, 5, 5));
  BuildFrom({r});
  Records.EventRec = r;
  EXPECT_TRUE(IsExceptionDate(Records.EventRec, int16_t(Day(2005, 5, 5))));
  EXPECT_FALSE(IsExceptionDate(Records.EventRec, int16_t(Day(2005, 5, 6))));
  EXPECT_FALSE(IsExceptionDate(Records.EventRec, int16_t(0)));
  EXPECT_TRUE(IsExceptionDate(1, Day(2005, 5, 5)));
  EXPECT_FALSE(IsExceptionDate(1, 0));
  // The test itself does not look at them: callers do.
  EXPECT_TRUE(RecurEntryOccurs(1, RecurDayFacts(Day(2005, 5, 5)), MakeRecurQuery(0, "", "", "")));
}

TEST_F(RecurTest, AFullExceptionListDropsTheOldestDayAndSaysSo) {
  ClearEventRec();
  TEventRecord& ev = Records.EventRec;
  // 14 days in the list, not in date order, one place empty.
  const int32_t base = Day(2005, 1, 3);
  // Shuffled, so that the oldest day, number 0, stands in sixth place. Dropping whatever stands
  // first would remove the wrong one.
  const int order[14] = {5, 9, 1, 12, 3, 0, 7, 13, 2, 11, 4, 8, 10, 6};
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(AddExceptionDate(Records.EventRec, int16_t(base + 7 * order[i]), false).Added);
  EXPECT_EQ(std::count(ev.ExceptionDates.begin(), ev.ExceptionDates.end(), 0), 1);

  TExceptionAdd again = AddExceptionDate(Records.EventRec, int16_t(base + 7 * 3));
  EXPECT_TRUE(again.AlreadyThere);
  EXPECT_FALSE(again.Added);

  // The list has 15 places and one of them is to stay empty, so 14 days already make it full. A
  // further day pushes out the oldest, and the count of empty places is still 1 afterwards.
  const int32_t added = base + 7 * 20;
  const TExceptionAdd full = AddExceptionDate(Records.EventRec, int16_t(added));
  EXPECT_TRUE(full.Added);
  ASSERT_EQ(full.DroppedCount, 1);
  EXPECT_EQ(full.Dropped[0], base);  // the oldest by date, wherever it stood
  EXPECT_FALSE(IsExceptionDate(Records.EventRec, int16_t(base)));
  EXPECT_TRUE(IsExceptionDate(Records.EventRec, int16_t(added)));
  EXPECT_EQ(std::count(ev.ExceptionDates.begin(), ev.ExceptionDates.end(), 0), 1);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find(GetText(1943)), std::string::npos);
  EXPECT_NE(dialogs_[0].find("1/3/05."), std::string::npos);

  // Quietly: the result names the day, no message.
  const TExceptionAdd quiet = AddExceptionDate(Records.EventRec, int16_t(added + 7), false);
  EXPECT_EQ(quiet.DroppedCount, 1);
  EXPECT_EQ(quiet.Dropped[0], base + 7);
  EXPECT_EQ(dialogs_.size(), 1u);
}

TEST_F(RecurTest, ExceptionDatesOutsideTheRangeAreRefusedAndADamagedListIsMended) {
  ClearEventRec();
  for (int16_t day : {int16_t(0), int16_t(-5), int16_t(kFirstRecurDay - 1), int16_t(32767)}) {
    const TExceptionAdd r = AddExceptionDate(Records.EventRec, day);
    EXPECT_TRUE(r.Refused) << day;
    EXPECT_FALSE(r.Added);
  }
  EXPECT_EQ(std::count(Records.EventRec.ExceptionDates.begin(), Records.EventRec.ExceptionDates.end(), 0), 15);
  // All 15 places filled (a damaged record): the two oldest go.
  for (int i = 0; i < 15; ++i) Records.EventRec.ExceptionDates[size_t(i)] = int16_t(Day(2005, 2, 1) + 14 - i);
  const TExceptionAdd r = AddExceptionDate(Records.EventRec, int16_t(Day(2005, 6, 1)), false);
  EXPECT_TRUE(r.Added);
  ASSERT_EQ(r.DroppedCount, 2);
  EXPECT_EQ(r.Dropped[0], Day(2005, 2, 1));
  EXPECT_EQ(r.Dropped[1], Day(2005, 2, 2));
  EXPECT_EQ(std::count(Records.EventRec.ExceptionDates.begin(), Records.EventRec.ExceptionDates.end(), 0), 1);
}

// ---------------------------------------------------------------------------
// Date arithmetic

class DateArithTest : public RecurTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first: it sets up the paths that BuildFrom writes to and clears
    // the table.
    RecurTest::SetUp();
    static const char* const names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    for (int m = 0; m < 12; ++m) {
      Tables.MonthNames[size_t(m)] = names[m];
      Tables.MonthAbbrevs[size_t(m)] = std::string(names[m]).substr(0, 3);
    }
    // A holiday on 3 January every year, and a meeting on 4 January that is no holiday.
    TEventRecord newYear = RecurringEvent(Day(2000, 1, 1), Day(2010, 12, 31), "New Year holiday");
    newYear.RecurDay = 3;
    newYear.RecurMonth = 1;
    newYear.Holiday = 1;
    // Same range and month as the holiday, one day later and not marked as a holiday. If the
    // counting took each recurring event for a day off, 4 January would be skipped and the
    // expected dates would not fit.
    TEventRecord meeting = newYear;
    meeting.RecurDay = 4;
    meeting.Holiday = 0;
    BuildFrom({newYear, meeting});
  }
};

TEST_F(DateArithTest, SignedDeltasMoveTheBaseDate) {
  struct Case {
    std::string base, delta, out;
    bool ok;
  };
  // 31 December 2004 is a Friday. "+3w" passes the weekend and the holiday on Monday the 3rd and
  // counts the 4th, 5th and 6th; "-2w" from Wednesday the 5th counts the 4th and then the 31st.
  // Text without a sign is handed back as it is. A delta that cannot be used gives the base date,
  // and a base that is no date gives the delta.
  const std::vector<Case> cases = {
      {"31 Dec 2004", "+5", "1/5/05", true},
      {"31 Dec 2004", "-3", "12/28/04", true},
      {"31 Dec 2004", "+3w", "1/6/05", true},   // Monday 3 January is a holiday
      {"31 Dec 2004", "+3W", "1/6/05", true},
      {"31 Dec 2004", "+ 3 W", "1/6/05", true},
      {"5 Jan 2005", "-2w", "12/31/04", true},  // back over the holiday and the weekend
      {"31 Dec 2004", "+0", "12/31/04", true},
      {"31 Dec 2004", "5 Mar 05", "5 Mar 05", true},
      {"31 Dec 2004", "", "", true},
      {"31 Dec 2004", "+x", "12/31/04", false},
      {"31 Dec 2004", "+99999999", "12/31/04", false},
      {"31 Dec 2004", "-9999w", "12/31/04", false},
      {"no date", "+3", "+3", false},
  };
  for (const Case& c : cases) {
    dialogs_.clear();
    // None of the cases expects this word, so an output left unset would fail the comparison.
    std::string out = "unchanged";
    EXPECT_EQ(DateArith(c.base, c.delta, out), c.ok) << c.base << " " << c.delta;
    EXPECT_EQ(out, c.out) << c.base << " " << c.delta;
    EXPECT_EQ(dialogs_.empty(), c.ok) << c.base << " " << c.delta;
  }
  // The search for holidays switches this global on for a while; left on, it would hide all other
  // events from the views.
  EXPECT_EQ(HolidaysOnly, 0);
}

TEST_F(DateArithTest, AddWorkDaysCountsWorkingDaysOnly) {
  const int32_t friday = Day(2004, 12, 31);
  // The arguments are start day, number of steps, days per step and whether days off are passed
  // over. With 0 at the end plain days are counted: Friday plus 3 is Monday the 3rd, holiday or
  // not.
  EXPECT_EQ(AddWorkDays(friday, 3, 1, 1), Day(2005, 1, 6));
  EXPECT_EQ(AddWorkDays(friday, 3, 1, 0), Day(2005, 1, 3));
  EXPECT_EQ(AddWorkDays(Day(2005, 1, 6), 3, -1, 1), Day(2004, 12, 31));
  // With no steps, a negative number of them or a step of 0 days there is no way to go, and the
  // start day comes back.
  EXPECT_EQ(AddWorkDays(friday, 0, 1, 1), friday);
  EXPECT_EQ(AddWorkDays(friday, -4, 1, 1), friday);
  EXPECT_EQ(AddWorkDays(friday, 4, 0, 1), friday);
  EXPECT_EQ(AddWorkDays(friday, 10, 7, 0), friday + 70);
  // 0 is the answer for "no such day": a start that is no day, or a count that leaves the range.
  // The huge count has to stop at the edge and not run through all its steps.
  EXPECT_EQ(AddWorkDays(0, 3, 1, 1), 0);
  EXPECT_EQ(AddWorkDays(kLastRecurDay - 1, 5, 1, 0), 0);
  EXPECT_EQ(AddWorkDays(friday, INT32_MAX, -1, 1), 0);
  EXPECT_EQ(HolidaysOnly, 0);
  EXPECT_TRUE(IsHolidayEventDay(Day(2005, 1, 3)));
  EXPECT_FALSE(IsHolidayEventDay(Day(2005, 1, 4)));
}

TEST_F(DateArithTest, AHolidayTakenOutOfItsSeriesIsAWorkingDay) {
  TEventRecord newYear = RecurringEvent(Day(2000, 1, 1), Day(2010, 12, 31), "New Year holiday");
  newYear.RecurDay = 3;
  newYear.RecurMonth = 1;
  newYear.Holiday = 1;
  // The exception takes 2005 out and leaves the other years. Monday the 3rd is then a working day,
  // so three working days after the Friday are the 3rd, 4th and 5th. Since the rule test ignores
  // exceptions, the holiday check has to look at them itself.
  newYear.ExceptionDates[0] = int16_t(Day(2005, 1, 3));
  BuildFrom({newYear});
  EXPECT_FALSE(IsHolidayEventDay(Day(2005, 1, 3)));
  EXPECT_TRUE(IsHolidayEventDay(Day(2006, 1, 3)));
  EXPECT_EQ(AddWorkDays(Day(2004, 12, 31), 3, 1, 1), Day(2005, 1, 5));
}

TEST_F(DateArithTest, EasterHolidaysOfTheScheduleAreSkippedAsTheCalendarGivesThem) {
  // Good Friday and Easter Monday as holiday events of each year, from the
  // office's holiday routines.
  std::vector<TEventRecord> records;
  std::set<int32_t> easterDays;
  for (int year = 2024; year <= 2026; ++year) {
    const int32_t easter = EasterSunday(year);
    for (int32_t day : {easter - 2, easter + 1}) {
      // The date of Easter changes from year to year, so each holiday gets a series of its own
      // that is limited to one year; without the limits the day of 2024 would come back in 2025
      // and 2026.
      TEventRecord r = RecurringEvent(Day(year, 1, 1), Day(year, 12, 31), "Easter holiday");
      r.RecurDay = uint8_t(DayOf(day));
      r.RecurMonth = uint8_t(MonthOf(day));
      r.Holiday = 1;
      records.push_back(r);
      easterDays.insert(day);
    }
  }
  BuildFrom(records);
  PersonalConfig.ChristianDates = 1;
  // Goes through each day of the three years, so it also proves that no day outside the six is
  // taken for a holiday.
  for (int32_t d = Day(2024, 1, 1); d <= Day(2026, 12, 31); ++d) {
    EXPECT_EQ(IsHolidayEventDay(d), easterDays.count(d) == 1) << Ymd(d);
    // The calendar names Good Friday; Easter Monday is the office's own.
    if (easterDays.count(d) && d < EasterSunday(YearOf(d))) {
      EXPECT_FALSE(ChristianHolidays(d).empty()) << Ymd(d);
    }
  }
  // From the Thursday before Easter 2025 (17 April) one working day is the
  // Tuesday after it.
  EXPECT_EQ(AddWorkDays(EasterSunday(2025) - 3, 1, 1, 1), EasterSunday(2025) + 2);
  std::string out;
  EXPECT_TRUE(DateArith("17 Apr 2025", "+1w", out));
  EXPECT_EQ(out, "4/22/25");
}

}  // namespace
}  // namespace calvenor
