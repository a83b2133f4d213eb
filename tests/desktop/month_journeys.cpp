// The main window's month view and day list on a real desktop: the event
// clipboard (Edit › Cut, Copy, Paste and a Shift-click on a day cell).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class MonthViewJourneys : public DesktopGroup {};

// The records of the office's schedule whose first description line is
// `subject`, tagged for deletion or not, read with the program's own reader.
std::vector<TEventRecord> RecordsNamed(TDesktop& d, const std::string& subject) {
  const std::string path = (d.DataDir() / "SCHED.DAF").string();
  int32_t count = 0;  // record 0 included
  if (!CalRecordCount(path, count).ok()) return {};
  std::vector<TEventRecord> found;
  for (int32_t n = 1; n < count; ++n) {
    TEventRecord rec;
    if (ReadRecordAt(path, n, "TEST", rec) && HasEndMarker(rec) && rec.Description[0].str() == subject)
      found.push_back(rec);
  }
  return found;
}

std::vector<TEventRecord> Live(const std::vector<TEventRecord>& records) {
  std::vector<TEventRecord> out;
  for (const TEventRecord& r : records)
    if (r.Deleted == 0) out.push_back(r);
  return out;
}

// The line of the day list that shows `text`, -1 when none does.
int DayListRow(const TUiSnapshot& s, const std::string& text) {
  const TUiWindow* w = s.FindWindow("TMonthScreen");
  const TUiControl* list = w != nullptr ? s.FindControl(*w, "DailyListBox") : nullptr;
  if (list == nullptr) return -1;
  for (const TUiCell& c : s.Cells)
    if (c.Control == list->Id && c.Text.find(text) != std::string::npos) return c.Row;
  return -1;
}

// A new item on the selected day through the event editor: a begin time and
// a description, saved.
void MakeItem(TDesktop& d, const std::string& begin, const std::string& subject) {
  d.Key("Insert");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "BeginTime");
  d.WaitForFocus(editor, "BeginTime");
  d.Type(begin);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type(subject);
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitUntil("the day list shows " + subject,
              [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
}

// Picks the day list's line that shows `subject` with a click.
void PickLine(TDesktop& d, const std::string& subject) {
  const int row = DayListRow(d.Snapshot(), subject);
  if (row < 0) d.Fail("the day list does not show " + subject);
  d.ClickCell("TMonthScreen", "DailyListBox", 0, row);
}

// Edit › Cut takes the picked item off its day (tagged for deletion), the
// arrow keys move to another day and Edit › Paste writes a copy there with
// the same times; Edit › Copy leaves the item where it is; a Shift-click on
// a day cell pastes the clipboard on that day.
TEST_F(MonthViewJourneys, EventsAreCutCopiedAndPastedOnOtherDays) {
  TDesktop& d = Office();
  const std::string subject = "Budget review";
  MakeItem(d, "2:30p", subject);
  std::vector<TEventRecord> made = RecordsNamed(d, subject);
  ASSERT_EQ(made.size(), 1u);
  const int16_t day = made[0].BeginDate;

  PickLine(d, subject);
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Cut");
  d.WaitUntil("the cut item gone from the day list",
              [&](const TUiSnapshot& s) { return DayListRow(s, subject) < 0; });
  made = RecordsNamed(d, subject);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].Deleted, 1) << "the cut item is tagged for deletion";

  d.Key("Right Right");
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Paste");
  d.WaitUntil("the pasted item in the day list",
              [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
  std::vector<TEventRecord> live = Live(RecordsNamed(d, subject));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].BeginDate, day + 2);
  EXPECT_EQ(live[0].EndDate, day + 2);
  EXPECT_EQ(live[0].BeginTime, 1430);
  EXPECT_EQ(live[0].Recurring, 0);

  // Copied from that day and pasted on the next: both stay.
  PickLine(d, subject);
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Copy");
  d.Key("Right");
  d.WaitUntil("the next day shown", [&](const TUiSnapshot& s) { return DayListRow(s, subject) < 0; });
  d.ClickMenu("TMonthScreen", "Edit");
  d.ClickMenuItem("Paste");
  d.WaitUntil("the copy in the day list", [&](const TUiSnapshot& s) { return DayListRow(s, subject) >= 0; });
  live = Live(RecordsNamed(d, subject));
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].BeginDate, day + 2);
  EXPECT_EQ(live[1].BeginDate, day + 3);

  // A Shift-click on a day cell selects that day and pastes there.
  const TUiControl image = d.Control("TMonthScreen", "MonthScreenImage");
  d.ShiftClickIn("TMonthScreen", "MonthScreenImage", {image.Rect.W * 225 / 1000, image.Rect.H * 336 / 1000});
  d.WaitUntil("the Shift-click's copy written", [&](const TUiSnapshot& s) {
    return DayListRow(s, subject) >= 0 && Live(RecordsNamed(d, subject)).size() == 3;
  });
  live = Live(RecordsNamed(d, subject));
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[2].BeginTime, 1430);
}

}  // namespace
}  // namespace calvenor::test
