// A long listing on a real desktop: the program goes on answering while a
// year's listing of a large office builds, and Esc stops it.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/recur.h"
#include "tests/desktop/desktop.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"

namespace calvenor::test {
namespace {

int32_t TodayNumber() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The office's schedule replaced by `count` generated events of the year
// before today, one in ten of them recurring on a weekday every week for a
// year (each lists about fifty times), and its table of recurring events
// made anew.
void WriteYearOfEvents(const std::filesystem::path& dataDir, int count) {
  const int32_t today = TodayNumber();
  const std::string dataDirBefore = Paths.DataDir.str();
  const int32_t todayBefore = State.Today;
  State.Today = today;
  Paths.DataDir = dataDir.string();
  ASSERT_TRUE(SetDataDirPaths());
  const auto weekly = [](int32_t n, TEventRecord& rec) {
    if (n % 10 != 0) return;
    rec.Recurring = 1;
    rec.EndDate = int16_t(rec.BeginDate + 365);
    UseWeekday(rec, 1 + n / 10 % 5, 0);
  };
  ASSERT_TRUE(WriteLargeSchedule((dataDir / "SCHED.DAF").string(), count, today - 365, 365, 23, today, weekly));
  ASSERT_TRUE(BuildRecurTable().ok());
  Paths.DataDir = dataDirBefore;
  State.Today = todayBefore;
}

// Whether the listing builds: its notice shows over the search dialog, and
// the listing window is not shown yet.
bool ListingBuilding(const TUiSnapshot& s) {
  return s.FindWindow(GetText(736)) != nullptr && s.FindWindow("ListScreen") == nullptr;
}

// A year's listing of 120,000 events, a tenth of them weekly, makes some
// hundreds of thousands of lines, long enough for the Esc to land before
// it ends on a fast machine too. Meanwhile the program answers (the
// harness's snapshots, the paints) and takes no command: the Esc pressed
// while it builds stops it, and the search dialog stays open for the next
// run, its dates as they were typed.
TEST(ListingJourneys, EscStopsAYearsListingWhileItBuilds) {
  ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
  TDesktop d;
  d.StartOffice();
  d.StopProgram();
  WriteYearOfEvents(d.DataDir(), 120000);
  d.StartProgram();
  d.WaitUntil("the main window alone", [](const TUiSnapshot& s) {
    const TUiWindow* main = s.FindWindow("TMonthScreen");
    return main != nullptr && s.Windows.size() == 1 && s.Active == main->Id;
  }, 60000);

  d.Key("s");
  const TWindow hunt = d.WaitForWindow("Hunt");
  d.WaitForActive(hunt);
  // From a year ago (the field's calendar: Home today, Page Up a month
  // back) to today.
  d.Click(hunt, "BeginDate");
  d.WaitForFocus(hunt, "BeginDate");
  d.Key("Home Prior Prior Prior Prior Prior Prior Prior Prior Prior Prior Prior Prior");
  d.Click(hunt, "EndDate");
  d.WaitForFocus(hunt, "EndDate");
  d.Key("Home");
  // Out of the field, which shows the date as it takes it.
  d.Click(hunt, "RprtTitle");
  d.WaitForFocus(hunt, "RprtTitle");
  const std::string begin = d.Text(hunt, "BeginDate"), end = d.Text(hunt, "EndDate");
  EXPECT_EQ(d.Snapshot().FindWindow(GetText(736)), nullptr);  // the dates alone start nothing

  // Esc as soon as the notice shows (the snapshot that sees it is answered
  // while the listing builds).
  // The notice shows its text without the "*" that marks it as a notice.
  d.Click(hunt, "OKbtn");
  std::vector<std::string> noticeTexts;
  d.WaitUntil("the notice of the listing while it builds", [&noticeTexts](const TUiSnapshot& s) {
    if (!ListingBuilding(s)) return false;
    const long notice = s.FindWindow(GetText(736))->Id;
    for (const TUiControl& c : s.Controls)
      if (c.Window == notice && c.Visible && !c.Text.empty()) noticeTexts.push_back(c.Text);
    return true;
  }, 20000);
  EXPECT_EQ(noticeTexts, std::vector<std::string>{GetText(736)});
  d.Key("Escape");
  d.WaitUntil("the listing stopped", [](const TUiSnapshot& s) { return s.FindWindow(GetText(736)) == nullptr; }, 30000);
  // No listing shows; back at the dialog, which the Esc did not close.
  EXPECT_EQ(d.Snapshot().FindWindow("ListScreen"), nullptr);
  d.WaitForActive(hunt);
  EXPECT_EQ(d.Text(hunt, "BeginDate"), begin);
  EXPECT_EQ(d.Text(hunt, "EndDate"), end);
  d.Click(hunt, "CancelBtn");
  d.WaitForWindowGone("Hunt");
}

}  // namespace
}  // namespace calvenor::test
