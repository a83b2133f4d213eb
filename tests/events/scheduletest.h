#pragma once
// A data directory with a schedule for the tests of the alarm list, the
// conflict check and the look-ups: texts loaded, the user "JS" signed in on
// 10 March 2005 at 10:00, a small employee table, type names with the
// letters A (type 1) to Q (type 17), message boxes answered by a script.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "events/writer.h"
#include "platform/clock.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/daynumbers.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

// The type letters of the fixture's log types: entry k is the letter 'A' + k.
constexpr char kTime = 'I', kDeposit = 'J', kCheque = 'K', kExpense = 'L', kPayment = 'N', kClock = 'Q';

// A one-time event of `type` (a letter) from begin to end.
inline TEventRecord OneTime(int begin, int end, char type, std::string_view subject,
                            std::vector<std::string> people = {"JS"}) {
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.BeginDate = int16_t(begin);
  rec.EndDate = int16_t(end);
  rec.EventType = type;
  rec.Owner = "JS";
  rec.Description[0] = subject;
  for (size_t i = 0; i < people.size() && i < 15; ++i) rec.Employees[i] = people[i];
  return rec;
}

inline TEventRecord WithTimes(TEventRecord rec, int begin, int end, int alarm = 0) {
  rec.BeginTime = int16_t(begin);
  rec.EndTime = int16_t(end);
  rec.AlarmTime = int16_t(alarm);
  return rec;
}

// A recurring event on one weekday (1 = Monday) every week, over the range.
inline TEventRecord Weekly(int begin, int end, int weekday, std::string_view subject,
                           std::vector<std::string> people = {"JS"}) {
  TEventRecord rec = RecurringEvent(begin, end, subject);
  UseWeekday(rec, weekday, 0);
  rec.EventType = 'A';
  for (size_t i = 0; i < people.size() && i < 15; ++i) rec.Employees[i] = people[i];
  return rec;
}

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    savedMain_ = MainConfig;
    savedPersonal_ = PersonalConfig;
    savedTables_ = Tables;
    Paths = TPathTable{};
    Paths.ProgramDir.assign((SourceDir() / "resources").string());
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    ASSERT_TRUE(SetUserPaths("JS"));
    State = TStartupState{};
    State.Today = Day(2005, 3, 10);  // a Thursday
    State.SelectedDay = State.Today;
    State.CurrentUserInitials = "JS";
    Switches = TSwitchFlags{};
    HolidaysOnly = 0;
    ProjectFilterContains = false;
    PersonalConfig.DateStyleDots = 0;
    PersonalConfig.EuroTimes = 0;
    PersonalConfig.ColorByEmployee = 0;
    PersonalConfig.ChristianDates = 0;
    PersonalConfig.ChristmasEaster = 0;
    PersonalConfig.JewishDates = 0;
    PersonalConfig.MuslimDates = 0;
    MainConfig.EmployeeInitials = {};
    const char* employees[] = {"JS", "MK", "AB", "CD"};
    for (size_t i = 0; i < 4; ++i) MainConfig.EmployeeInitials[i] = employees[i];
    const char* types[] = {"Appointment", "Birthday", "Call",     "Deadline", "Errand",   "Follow-up",
                           "Gathering",   "Holiday",  "Invoice",  "Journal",  "Kilometres", "Ledger",
                           "Meal",        "Note",     "Overdue",  "Punch",    "Quote"};
    for (size_t i = 0; i < 17; ++i) Tables.EventTypeNames[i] = types[i];
    MainConfig.EventTypeName1 = types[0];
    MainConfig.EventTypeName2 = types[1];
    MainConfig.EventTypeName3 = types[2];
    MainConfig.ProjectTerm = "Project";
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (size_t m = 0; m < 12; ++m) {
      Tables.MonthNames[m] = months[m];
      Tables.MonthAbbrevs[m] = std::string(months[m]).substr(0, 3);
    }
    WriterState = TWriterState{};
    Billing = TBillingState{};
    Records.EventRec = TEventRecord{};
    Records.ViewFilter = TViewFilter{};
    Work.ProjectFilter.clear();
    ClearRecurTable();
    ClearAlarmTable();
    Records.DueAlarmIndex = 0;
    SetClock(10, 0);
    DialogHandler = [this](std::string_view text, int, std::string_view c1, std::string_view c2, std::string_view c3,
                           int defaultButton) {
      shown_.emplace_back(text);
      buttons_.push_back(std::string(c1) + "|" + std::string(c2) + "|" + std::string(c3));
      if (answers_.empty()) return defaultButton;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
  }

  void TearDown() override {
    ReleaseCalFiles();
    ClearRecurTable();
    ClearAlarmTable();
    DialogHandler = nullptr;
    WriterState = TWriterState{};
    Billing = TBillingState{};
    platform::ClearTestClock();
    MainConfig = savedMain_;
    PersonalConfig = savedPersonal_;
    Tables = savedTables_;
    Switches = TSwitchFlags{};
    HolidaysOnly = 0;
    State = TStartupState{};
    Paths = TPathTable{};
  }

  // The clock on the test's today at hh:mm.
  void SetClock(int hour, int minute) {
    platform::SetTestClock({YearOf(State.Today), MonthOf(State.Today), DayOf(State.Today), hour, minute, 0, 0});
  }

  std::string Sched() const { return Paths.SchedPath.str(); }

  // Writes the records (record 1 first) as the schedule and builds the
  // recurring-event table from it.
  void WriteSchedule(const std::vector<TEventRecord>& records) {
    ASSERT_TRUE(WriteScheduleRecords(Sched(), records, State.Today));
    ASSERT_TRUE(BuildRecurTable().ok());
  }

  bool Shown(std::string_view part) const {
    for (const std::string& d : shown_)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }

  TempDir dir_;
  std::vector<std::string> shown_;
  std::vector<std::string> buttons_;
  std::deque<int> answers_;  // answers of the next message boxes; the default button when empty
  TMainConfig savedMain_;
  TPersonalConfig savedPersonal_;
  TSharedTables savedTables_;
};

}  // namespace calvenor::test
