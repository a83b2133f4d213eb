/*
 * Checks how the schedule and log entries of one project are listed, copied, printed, recoloured
 * and edited. The fixture writes a small set of schedule and log records to files. Tests then
 * either call BuildProjectSchedule and inspect its lines and entries, or queue steps in a
 * ScriptedUi and let ShowProjectSchedule run them inside the window. Record numbers follow the
 * order of writing, and many expectations name records by number, so inserting a record in the
 * middle shifts them. Global switches and the mode flag are shared state that the fixture puts
 * back after each test.
 */
#include "reports/projsched.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/paths.h"
#include "core/textutil.h"
#include "events/schdedit.h"
#include "platform/clipboard.h"
#include "platform/printer.h"
#include "platform/scriptedui.h"
#include "reports/listtotals.h"
#include "tests/reports/listingtest.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"

namespace calvenor::test {
namespace {

// Schedule dates are offsets from State.Today while log dates are fixed days in March 2005. The
// two agree as long as the base fixture's today stays 10 March 2005; a different day would also
// upset the dates spelled out in the expected lines.
class ProjScheduleTest : public ListingTest {
 protected:
  // The base set-up has to run first, because State.Today is read right after it and every
  // schedule date is computed from that value.
  void SetUp() override {
    ListingTest::SetUp();
    const int32_t today = State.Today;  // Thursday 10 March 2005
    std::vector<TEventRecord> s;
    auto acme = [](TEventRecord r) {
      r.ProjectNum = "ACME";
      return r;
    };
    // Runs from 14 to 16 March with a start at 10:00 and an end at 15:00, so this single record
    // has to give three lines, one for each day.
    s.push_back(acme(WithTimes(OneTime(today + 4, today + 6, 'A', "Workshop"), 1000, 1500)));  // 1
    TEventRecord five = acme(OneTime(today + 10, today + 10, 'A', "Kick-off"));
    // Index 0 already holds "Kick-off", so the loop fills indexes 1 to 4 with "Point 1" to "Point
    // 4". The record thus yields one main line and four further ones.
    for (size_t k = 1; k < 5; ++k) five.Description[k] = "Point " + std::to_string(k);
    s.push_back(five);                                                                       // 2
    // This record and records 5 and 6 are dated two or three days ahead, well within the listed
    // range. What keeps each out is its own mark: another project number, privacy under another
    // owner, or deletion.
    TEventRecord other = OneTime(today + 2, today + 2, 'A', "Other project");
    other.ProjectNum = "BETA";
    s.push_back(other);                                                                      // 3
    // It belongs to ACME and runs from today to today + 60, so neither project nor dates would
    // exclude it; being a recurring entry does.
    TEventRecord weekly = acme(Weekly(today, today + 60, 2, "Weekly call"));
    s.push_back(weekly);                                                                     // 4
    TEventRecord hidden = acme(OneTime(today + 3, today + 3, 'A', "Private talk", {"MK"}));
    hidden.IsPrivate = 1;
    hidden.Owner = "MK";
    s.push_back(hidden);                                                                     // 5
    TEventRecord gone = acme(OneTime(today + 3, today + 3, 'A', "Deleted one"));
    gone.Deleted = 1;
    s.push_back(gone);                                                                       // 6
    s.push_back(acme(OneTime(today - 5, today - 5, 'A', "Last week")));                      // 7
    // Written last but dated tomorrow, 11 March. Since it must head the listing as record 8, a
    // listing that kept file order would fail.
    s.push_back(acme(WithTimes(OneTime(today + 1, today + 1, 'C', "Phone Acme"), 900, 930)));  // 8
    MakeSchedule(s);
    // Builds a log entry from a day in March 2005, its hours, its amount and its people. An empty
    // people list leaves the entry without a person, which is how the 50.00 of 9 March lands in
    // the row "All" of the totals.
    auto item = [&](int day, double hours, double amount, std::vector<std::string> people) {
      TEventRecord rec = acme(OneTime(Day(2005, 3, day), Day(2005, 3, day), kTime, "Work " + std::to_string(day), people));
      rec.Hours = hours;
      rec.Amount = amount;
      return rec;
    };
    // Stored as records 1, 2 and 3 for the days 8, 3 and 9, out of date order on purpose of the
    // ordering checks: the listing must show records 2, 1, 3. The sums are 2 + 1.5 + 1 = 4.5 hours
    // and 160 + 90 + 50 = 300.00.
    Append(Log(), {item(8, 2, 160, {"JS"}), item(3, 1.5, 90, {"MK"}), item(9, 1, 50, {})});
    // The id equals the ProjectNum of the ACME records, which ties them to the card. DateOpened
    // becomes the first day of the log listing, so it must not be later than the earliest log
    // entry, 3 March.
    card_.CardId = "ACME";
    card_.DateOpened = int16_t(Day(2005, 3, 1));
    PersonalConfig.EuroTimes = 1;
  }
  // Both flags are global and would carry over into the next test. The last test leaves LogMode
  // true after its second pass and relies on this reset.
  void TearDown() override {
    Switches.ReadOnlyUser = false;
    State.LogMode = false;
    ListingTest::TearDown();
  }
  std::string Log() const { return LogFilePath(Paths.DataDir.view(), 2005, 3); }
  // Returns copies of the lines whose text contains the given words, in listing order. That order
  // lets a caller take index 0 as the first day of an entry that spans several.
  static std::vector<TScheduleLine> With(const std::vector<TScheduleLine>& lines, const std::string& text) {
    std::vector<TScheduleLine> out;
    for (const TScheduleLine& l : lines)
      if (l.Text.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  // Kept in memory and never stored by these tests, so each test can set the colour letter on it
  // before building a listing.
  TCardRecord card_;
};

// The second argument of BuildProjectSchedule chooses the source: false lists the schedule from
// today to a year ahead, true lists the log. Columns checked here are the type letter at 0, the
// date from 2, the times from 24, the person from 38 and the description from 42.
TEST_F(ProjScheduleTest, ScheduleLinesByDayWithTimesAcrossDaysAndFurtherLines) {
  const TScheduleListing s = BuildProjectSchedule(card_, false);
  EXPECT_EQ(s.From, State.Today);
  EXPECT_EQ(s.To, State.Today + 365);
  // A timed entry of three days: to 23:59 on the first, 00:01 to 23:59 in
  // the middle, from 00:01 on the last.
  const auto workshop = With(s.Lines, "Workshop");
  // An assertion rather than an expectation, because the checks below index three elements.
  ASSERT_EQ(workshop.size(), 3u);
  EXPECT_EQ(TrimStr(workshop[0].Text.substr(24, 14)), "10:00- 23:59");
  EXPECT_EQ(TrimStr(workshop[1].Text.substr(24, 14)), "00:01- 23:59");
  EXPECT_EQ(TrimStr(workshop[2].Text.substr(24, 14)), "00:01- 15:00");
  EXPECT_EQ(workshop[0].Text.substr(0, 2), "A ");
  EXPECT_EQ(TrimStr(workshop[0].Text.substr(2, 8)), "14Mar05");
  EXPECT_EQ(workshop[0].Text.substr(38, 4), "JS  ");
  EXPECT_EQ(workshop[0].RecNum, 1);
  EXPECT_EQ(workshop[0].Type, 'A');
  // The column caption stands over its columns.
  EXPECT_EQ(GetText(1148).substr(24, 4), "Time");
  EXPECT_EQ(GetText(1148).substr(38, 3), "Who");
  EXPECT_EQ(GetText(1148).substr(42, 4), "Desc");
  // One main line and its four further lines in a row.
  auto at = std::find_if(s.Lines.begin(), s.Lines.end(), [](const TScheduleLine& l) { return l.Text.find("Kick-off") != std::string::npos; });
  ASSERT_NE(at, s.Lines.end());
  for (int k = 1; k <= 4; ++k) {
    // Checked at every step, so the iterator moves at most one place at a time and is not read
    // once it has reached the end.
    ASSERT_NE(at + k, s.Lines.end());
    EXPECT_EQ((at + k)->Text.substr(0, 42), std::string(42, ' '));
    EXPECT_EQ(TrimStr((at + k)->Text.substr(42, 36)), "Point " + std::to_string(k));
    // Further lines repeat the number of their main record, so a command given on "Point 3" still
    // finds record 2.
    EXPECT_EQ((at + k)->RecNum, 2);
  }
  // In day order: the call of tomorrow first.
  EXPECT_NE(s.Lines[0].Text.find("Phone Acme"), std::string::npos);
  // Never: another project, a recurring entry, someone else's private
  // entry, a deleted one, one before today.
  for (const char* never : {"Other project", "Weekly call", "Private talk", "Deleted one", "Last week"})
    EXPECT_TRUE(With(s.Lines, never).empty()) << never;
  // Entries counts records and not lines: records 1, 2 and 8 make three entries, while their lines
  // number 3 + 5 + 1 = 9.
  EXPECT_EQ(s.Entries.size(), 3u);
}

TEST_F(ProjScheduleTest, LogLinesAscendWithTheTotalsBlockAfterThem) {
  const TScheduleListing s = BuildProjectSchedule(card_, true);
  EXPECT_EQ(s.From, Day(2005, 3, 1));
  EXPECT_EQ(s.To, State.Today + 30);
  ASSERT_GE(s.Lines.size(), 3u);
  EXPECT_NE(s.Lines[0].Text.find("Work 3"), std::string::npos);
  EXPECT_NE(s.Lines[1].Text.find("Work 8"), std::string::npos);
  EXPECT_NE(s.Lines[2].Text.find("Work 9"), std::string::npos);
  // The time column and the hours with the amount; the log month.
  EXPECT_EQ(s.Lines[1].Text.substr(24, 4), " 2.0");
  EXPECT_EQ(TrimStr(s.Lines[1].Text.substr(28, 10)), "160.00");
  EXPECT_EQ(ScheduleLineText(s.Lines[1]).substr(79, 5), "Mar05");
  EXPECT_EQ(s.Lines[1].LogMonth, Day(2005, 3, 1));
  // The totals: 4.5 hours, 300.00; then one line per employee and "all".
  EXPECT_NE(s.Lines[3].Text.find(GetText(1014)), std::string::npos);
  EXPECT_EQ(TrimStr(s.Lines[4].Text.substr(0, 28)), "4.5");
  EXPECT_EQ(TrimStr(s.Lines[4].Text.substr(28, 9)), "300.00");
  EXPECT_EQ(s.Lines[4].RecNum, 0);
  // Searching backwards from position 0 matches at the very start of the text only. Entry lines
  // start with their type letter, so the "JS" in their person column cannot be mistaken for the
  // totals row.
  const auto js = std::find_if(s.Lines.begin(), s.Lines.end(), [](const TScheduleLine& l) { return l.Text.rfind("JS ", 0) == 0; });
  ASSERT_NE(js, s.Lines.end());
  const auto total = std::find_if(s.Lines.begin(), s.Lines.end(), [](const TScheduleLine& l) { return l.Text.find(GetText(797)) != std::string::npos; });
  ASSERT_NE(total, s.Lines.end());
  EXPECT_LT(js, total);
  // The row with the total's caption is the last but one, and its figures stand on the final line.
  // That is why the hours of everybody are read from total + 1 below.
  EXPECT_EQ(total + 1 + 1, s.Lines.end());
  // The person rows carry the hours of their time entries (third value,
  // right-aligned in columns 28-37): JS 2, everybody 4.5.
  EXPECT_EQ(TrimStr(js->Text.substr(27, 10)), "2.00") << js->Text;
  EXPECT_EQ(TrimStr((total + 1)->Text.substr(27, 10)), "4.50") << (total + 1)->Text;
  // The block sits below every entry line and carries no record number.
  for (auto it = s.Lines.begin() + 3; it != s.Lines.end(); ++it) EXPECT_EQ(it->RecNum, 0) << it->Text;
}

TEST_F(ProjScheduleTest, AKeyFileMissingOrUnreadableLosesNoEntry) {
  // Each way the schedule's and the log's key file can be lost: the entries
  // are listed all the same, from a rebuilt key file or from the records.
  struct Case {
    const char* name;
    bool asFolder;  // a folder stands where the key file was: it cannot be read nor rebuilt
    bool told;      // the user is told of the rebuild
  };
  for (const Case& c : {Case{"missing", false, true}, Case{"unreadable", true, false}}) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, otherwise the rebuild message of the first case would still be found
    // in the second, which expects none.
    shown_.clear();
    for (const std::string& daf : {Sched(), Log()}) {
      const std::filesystem::path dae = CalCompanionPath(daf, "DAE");
      // Removes a file or a whole folder alike and accepts that nothing is there, so it serves
      // whatever the previous listing left behind.
      std::filesystem::remove_all(dae);
      if (c.asFolder) std::filesystem::create_directory(dae);
    }
    const TScheduleListing schedule = BuildProjectSchedule(card_, false);
    EXPECT_EQ(schedule.Entries.size(), 3u);
    EXPECT_EQ(With(schedule.Lines, "Workshop").size(), 3u);
    const TScheduleListing log = BuildProjectSchedule(card_, true);
    EXPECT_EQ(log.Entries.size(), 3u);
    EXPECT_EQ(With(log.Lines, "Work 8").size(), 1u);
    EXPECT_EQ(Shown(GetText(1912)), c.told);
    // Takes away the folders or the rebuilt key files, so that no folder stands in the place of a
    // key file after the case.
    for (const std::string& daf : {Sched(), Log()}) std::filesystem::remove_all(CalCompanionPath(daf, "DAE"));
  }
}

// The lines in their fixed columns, as the window shows, copies and prints
// them, stay as they were: the schedule and the log of the fixture with an
// entry that carries a picture, a highlight and a reminder, and an unbilled
// entry of the sixteenth type.
TEST_F(ProjScheduleTest, LinesInTheirColumnsAsTheWindowShowsCopiesAndPrintsThem) {
  // Falls on 15 March, the middle day of the workshop, and becomes record 9 after the eight of the
  // fixture. Its line must follow the workshop line of that day and end in byte 1 and the picture
  // name padded to eight characters.
  TEventRecord marked = OneTime(State.Today + 5, State.Today + 5, 'A', "Marked review");
  marked.ProjectNum = "ACME";
  marked.Glyph = "PHONE";
  marked.ItemFlags = 1;
  marked.RemindDate = int16_t(State.Today + 2);
  Append(Sched(), {marked});
  TEventRecord unbilled = OneTime(Day(2005, 3, 4), Day(2005, 3, 4), 'P', "Unbilled call", {"JS"});
  unbilled.ProjectNum = "ACME";
  unbilled.BillMark = 'x';
  unbilled.Amount = 12.5;
  // The amount of 12.50 raises the sum under the entries to 312.50, while the expected table per
  // person stays at 160 + 90 + 50 = 300.00.
  Append(Log(), {unbilled});
  using namespace std::string_literals;
  // The s suffix is needed because the lines contain a zero byte: a plain literal converted to
  // std::string would end there and lose the picture column. Further lines have a blank in that
  // place, so the two kinds differ although they look the same when printed.
  const std::vector<std::string> schedule = {
      "C 11Mar05                09:00- 09:30 JS  Phone Acme                                000008C \x00" "        "s,
      "A 14Mar05                10:00- 23:59 JS  Workshop                                  000001A \x00" "        "s,
      "A 15Mar05                00:01- 23:59 JS  Workshop                                  000001A \x00" "        "s,
      "A 15Mar05                             JS  Marked review                             000009A \x01" "PHONE   "s,
      "A 16Mar05                00:01- 15:00 JS  Workshop                                  000001A \x00" "        "s,
      "A 20Mar05                             JS  Kick-off                                  000002A \x00" "        "s,
      "                                          Point 1                                   000002A          "s,
      "                                          Point 2                                   000002A          "s,
      "                                          Point 3                                   000002A          "s,
      "                                          Point 4                                   000002A          "s,
  };
  // Behind the visible text come the log month at column 79 and six digits of record number,
  // followed on entry lines by the type letter and the marks. Rows of the totals block have a
  // blank month and the number 000000, and end there.
  const std::vector<std::string> log = {
      "I  3Mar05                1.5    90.00 MK  Work 3                               Mar05000002I \x00" "        "s,
      "                                12.50     Unbilled call                        Mar05000003P \x00" "        "s,
      "I  8Mar05                2.0   160.00 JS  Work 8                               Mar05000001I \x00" "        "s,
      "I  9Mar05                1.0    50.00     Work 9                               Mar05000003I \x00" "        "s,
      "Per-person totals                                                                   000000"s,
      "                         4.5   312.50                                               000000"s,
      "                                                                                    000000"s,
      "                                                                                    000000"s,
      "                                                                                    000000"s,
      "-----------------------------------------------------------------------------       000000"s,
      "Who         Fees   Adjusted     Hours      Payments -  Expenses   =       Net       000000"s,
      "-----------------------------------------------------------------------------       000000"s,
      "JS        160.00        0.0      2.00          0.00 -      0.00   =      0.00       000000"s,
      "MK         90.00        0.0      1.50          0.00 -      0.00   =      0.00       000000"s,
      "AB          0.00        0.0      0.00          0.00 -      0.00   =      0.00       000000"s,
      "CD          0.00        0.0      0.00          0.00 -      0.00   =      0.00       000000"s,
      "All        50.00        0.0      1.00          0.00 -      0.00   =      0.00       000000"s,
      "Total                                                                               000000"s,
      "          300.00        0.0      4.50          0.00 -      0.00   =      0.00       000000"s,
  };
  for (const bool inLog : {false, true}) {
    SCOPED_TRACE(inLog);
    const TScheduleListing s = BuildProjectSchedule(card_, inLog);
    std::vector<std::string> got;
    // ScheduleLineText gives the full line with its trailing columns, whereas the Text field used
    // in other tests is compared for the visible part.
    for (const TScheduleLine& l : s.Lines) got.push_back(ScheduleLineText(l));
    EXPECT_EQ(got, inLog ? log : schedule);
  }
}

TEST_F(ProjScheduleTest, CopiedLinesEndWithLineBreaks) {
  EXPECT_EQ(ScheduleCopyText({}), "");
  // A line of 100 characters is cut to 80, and every line, the last included, ends in a carriage
  // return and line feed.
  EXPECT_EQ(ScheduleCopyText({"first", std::string(100, 'x')}), "first\r\n" + std::string(80, 'x') + "\r\n");
  const std::string many = ScheduleCopyText(std::vector<std::string>(200, std::string(90, 'y')));
  // Each line of 90 characters becomes 80 + 2 = 82, so 200 of them would need 16400. The bound
  // allows 8192 + 82 - 120 = 8154, which is at most 99 lines or 8118 characters. The remainder
  // check below proves that the text stops after a whole line.
  EXPECT_LE(many.size() + 120, 8192u + 82u);
  EXPECT_EQ(many.size() % 82, 0u);
}

TEST_F(ProjScheduleTest, ColourLetterIsWrittenOnlyWhereItChangesAndNeverForAViewOnlyUser) {
  card_.ColorLetter = 'C';
  TScheduleListing s = BuildProjectSchedule(card_, false);
  // The raw bytes are compared as well as the returned count, so a write that reported nothing
  // would still be noticed.
  const std::string before = ReadFile(Sched());
  Switches.ReadOnlyUser = true;
  EXPECT_EQ(WriteBackColorLetter(s.Entries, 'C', false), 0);
  EXPECT_EQ(ReadFile(Sched()), before);
  Switches.ReadOnlyUser = false;
  EXPECT_EQ(WriteBackColorLetter(s.Entries, 'C', false), 3);
  // The lock on the schedule must be released once the letters are written, or later writers would
  // find it still held.
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  for (int32_t n : {1, 2, 8}) {
    TEventRecord rec;
    ASSERT_TRUE(ReadRecordAt(Sched(), n, "T", rec));
    EXPECT_EQ(rec.ColorLetter, 'C') << n;
  }
  TEventRecord other;
  ASSERT_TRUE(ReadRecordAt(Sched(), 3, "T", other));
  EXPECT_EQ(other.ColorLetter, 0);
  // Listed again, nothing changes and nothing is written.
  s = BuildProjectSchedule(card_, false);
  const std::string after = ReadFile(Sched());
  EXPECT_EQ(WriteBackColorLetter(s.Entries, 'C', false), 0);
  EXPECT_EQ(ReadFile(Sched()), after);
  // A card without a colour letter, value 0, does not clear the entries: they hold 'C' at this
  // point, and still nothing is written.
  EXPECT_EQ(WriteBackColorLetter(s.Entries, 0, false), 0);
}

TEST_F(ProjScheduleTest, WindowListsCopiesAndPrintsTheEntries) {
  card_.ColorLetter = 'B';
  const std::string pdf = (dir_.path() / "SCHEDULE.PDF").string();
  // The output file is set before the window opens, since printing happens inside the queued form
  // step.
  platform::Printer()->SetOutputFile(pdf);
  platform::ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
  ui.Form("TProjSchedule", [&](platform::TForm& f) {
    auto& w = static_cast<TProjSchedule&>(f);
    EXPECT_EQ(w.Caption(), GetText(1147) + " " + GetText(32) + " ACME");
    ASSERT_EQ(w.RptList->Count(), int(w.Lines().size()));
    // Opening the window already writes the card's letter to the three listed entries; no command
    // is given for it.
    EXPECT_EQ(w.ColorLettersWritten, 3);
    const int first = 0, kick = int(std::find_if(w.Lines().begin(), w.Lines().end(), [](const TScheduleLine& l) {
                                   return l.Text.find("Kick-off") != std::string::npos;
                                 }) - w.Lines().begin());
    w.RptList->SetSelected(first, true);
    w.RptList->SetSelected(kick, true);
    w.RptEditCopyClick(w.RptEditCopy);
    const std::string copied = platform::ClipboardText();
    // Two selected rows give two line ends. The four further lines of "Kick-off" are not selected
    // and so are not copied along with their main line.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 2);
    EXPECT_NE(copied.find("Phone Acme"), std::string::npos);
    // Both rows are deselected again before the image and the printout, and the printed count is
    // then expected to cover the whole list.
    w.RptList->SetSelected(first, false);
    w.RptList->SetSelected(kick, false);
    ASSERT_TRUE(w.SaveFormImage(TestImagePath("project-schedule.png").string()));
    w.ListPrintClick(w.ListPrint);
    EXPECT_EQ(w.PrintedLines, int(w.Lines().size()));
    w.OKbtn->Click();
  });
  // Queued before ShowProjectSchedule, because the print command runs while that call is still in
  // progress. An empty queue afterwards shows that the form step and the print step were both
  // used.
  ui.Print(true);
  ShowProjectSchedule(card_);
  EXPECT_EQ(ui.Pending(), 0u);
  const std::string text = PdfText(pdf);
  for (const std::string& want : {GetText(1147), std::string("Workshop"), std::string("Point 4"), GetText(1148).substr(2, 4)})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// An entry opened from the list and saved: the window says that the list
// shows the change when it is made again; a cancelled edit says nothing.
TEST_F(ProjScheduleTest, AnEntrySavedFromTheListIsAnnouncedACancelledOneIsNot) {
  platform::ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
  ui.Form("TProjSchedule", [&](platform::TForm& f) {
    auto& w = static_cast<TProjSchedule&>(f);
    const auto kick = std::find_if(w.Lines().begin(), w.Lines().end(),
                                   [](const TScheduleLine& l) { return l.Text.find("Kick-off") != std::string::npos; });
    ASSERT_NE(kick, w.Lines().end());
    const int index = int(kick - w.Lines().begin());
    // Cancelling comes first, so the saving pass starts from an unchanged record. The same row
    // index serves both passes.
    for (const bool save : {false, true}) {
      SCOPED_TRACE(save ? "saved" : "cancelled");
      w.RptList->SetItemIndex(index);
      for (int i = 0; i < w.RptList->Count(); ++i) w.RptList->SetSelected(i, i == index);
      // The double-click handler is called directly, without a real mouse click, so the test sets
      // the row, the selection and the record number itself beforehand.
      w.SelectedRecNum = w.Lines()[size_t(index)].RecNum;
      // Queued from within the running list step, as the editor opens only when the double click
      // below is handled.
      ui.Form("TSchedEdit", [&](platform::TForm& e) {
        auto& editor = static_cast<TSchedEdit&>(e);
        if (!save) {
          editor.CancelBtn->Click();
          return;
        }
        editor.Description->Lines()->SetStrings(0, "Kick-off moved");
        editor.OKbtn->Click();
      });
      // (The editor also notes that the project has no card here.)
      std::vector<ShownBox> shown;
      CollectMessageBoxes(shown);
      w.RptListDblClick(w.RptList);
      // The collected boxes go into a vector that lives for one pass, so the handler is removed
      // before that vector is gone.
      DialogHandler = nullptr;
      EXPECT_EQ(ui.Pending(), 0u);
      // Other boxes may appear as well, so the announcement is counted by its exact text: once
      // after saving, not at all after cancelling.
      EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                              [](const ShownBox& b) { return b.text == GetText(1585) + GetText(1586); }),
                save ? 1 : 0);
    }
    w.OKbtn->Click();
  });
  ShowProjectSchedule(card_);
  TEventRecord saved;
  // Reads record 2 back from the schedule file, which proves that the edit was stored and not
  // merely shown in the editor.
  ASSERT_TRUE(ReadCalRecordInto(Paths.SchedPath.view(), 2, saved, "TST").ok());
  EXPECT_EQ(saved.Description[0].str(), "Kick-off moved");
}

TEST_F(ProjScheduleTest, TheWindowShowsTheLinesWithoutTheirInternalColumns) {
  // The log month, the record number and the marks stay out of sight; the
  // lines keep them for the commands.
  for (const bool log : {false, true}) {
    SCOPED_TRACE(log);
    // ShowProjectSchedule takes no argument for the source; this global flag stands in its place,
    // and so one loop covers both windows.
    State.LogMode = log;
    // The log of the day the screens go back to when the window closes, in
    // the office's directory.
    SetLogFileNames(State.Today);
    platform::ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TProjSchedule", [&](platform::TForm& f) {
      auto& w = static_cast<TProjSchedule&>(f);
      ASSERT_EQ(w.RptList->Count(), int(w.Lines().size()));
      ASSERT_GT(w.RptList->Count(), 0);
      // The close button under the list, inside the window.
      EXPECT_LE(w.RptList->Top() + w.RptList->Height(), w.OKbtn->Top());
      EXPECT_LE(w.OKbtn->Top() + w.OKbtn->Height(), w.ClientHeight());
      for (int i = 0; i < w.RptList->Count(); ++i) {
        const std::string shown = w.RptList->Items()->Strings(i);
        // The log month begins at column 79, so a row of at most 79 characters ends before the
        // first internal column.
        EXPECT_LE(shown.size(), 79u) << shown;
      }
      // The first line is an entry in both modes, record 8 in the schedule and record 2 in the
      // log, so its number must still be there although the row does not show it.
      EXPECT_NE(w.Lines()[0].RecNum, 0);
      w.OKbtn->Click();
    });
    ShowProjectSchedule(card_);
    EXPECT_EQ(ui.Pending(), 0u);
  }
}

}  // namespace
}  // namespace calvenor::test
