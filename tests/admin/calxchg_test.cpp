// The 22-column calendar exchange layout: the line written for an event, the
// parse of an imported line and of its subject, and the identity number.

#include "admin/calxchg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/events/scheduletest.h"

namespace calvenor::test {
namespace {

// Runs events through the calendar exchange text and back, comparing literal columns on the way
// out and record fields on the way in. The fixture fixes the decimal separator and leaves GRP as
// the only group code, so the expected texts do not hang on settings from elsewhere. Meeting
// supplies the sample event, Columns cuts a written line apart, and Parse feeds one line to a
// fresh reader. The later tests go below whole lines, to the identity number, the subject parser
// and the overlay of an imported event on a stored one.
class CalXchgTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    State.DecimalSep = '.';
    MainConfig.GroupCodes = {};
    MainConfig.GroupMembers = {};
    MainConfig.GroupCodes[0] = "GRP";
  }

  // The columns of one written line (the quotes and separators taken off).
  static std::vector<std::string> Columns(std::string line) {
    EXPECT_TRUE(line.ends_with("\"\r\n"));
    // Drops four characters: the opening quote, and the closing quote with its CR and LF. For
    // "a","b" with its line end, nine characters, substr(1, 5) leaves a","b for the loop to cut.
    line = line.substr(1, line.size() - 4);
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
      // The separator is the whole run quote, comma, quote, so the bare commas within a column
      // such as GRP,AB,CD do not split it.
      const size_t sep = line.find("\",\"", at);
      // Without a further separator the rest of the line is the last column, so 21 separators give
      // 22 columns, and empty columns keep their place.
      out.push_back(line.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
      if (sep == std::string::npos) break;
      at = sep + 3;
    }
    return out;
  }

  TCalendarLine Parse(const std::string& text, TEventRecord& rec) {
    TImportReader reader(text, true);
    return ImportCalendarExchangeLine(reader, rec);
  }

  static TEventRecord Meeting() {
    // Times are hours times 100 plus minutes: 930 to 1000 with the alarm at 915. The quotes around
    // "the" are there to show that the export leaves them out.
    TEventRecord rec = WithTimes(OneTime(Day(1998, 5, 12), Day(1998, 5, 12), 'A', "Plan \"the\" budget", {"AB", "CD"}), 930, 1000, 915);
    rec.GroupCode = "GRP";
    rec.ProjectNum = "P1";
    rec.Category = "SALES";
    // Two days before the event, because the import drops a reminder that falls on or after the
    // begin date; a later day would not survive the round trip.
    rec.RemindDate = int16_t(Day(1998, 5, 10));
    rec.EntryDate = int16_t(Day(1998, 5, 1));
    rec.EntryTime = 1415;
    return rec;
  }
};

TEST_F(CalXchgTest, ExportColumns) {
  const TEventRecord rec = Meeting();
  auto c = Columns(CalendarExchangeText(rec, rec.BeginDate, 42, true, true, false));
  // An assertion that stops the test, since the checks below index up to column 21.
  ASSERT_EQ(c.size(), 22u);
  EXPECT_EQ(c[0], "(GRP,AB,CD) (P1) Plan the budget");
  EXPECT_EQ(c[1], "05/12/1998");
  EXPECT_EQ(c[2], "9:30 AM");
  EXPECT_EQ(c[3], "05/12/1998");
  EXPECT_EQ(c[4], "10:00 AM");
  EXPECT_EQ(c[5], "False");
  EXPECT_EQ(c[6], "True");
  EXPECT_EQ(c[7], "05/10/1998");
  EXPECT_EQ(c[8], "9:15 AM");
  EXPECT_EQ(c[10], "GRP,AB,CD");
  EXPECT_EQ(c[14], "SALES");
  EXPECT_EQ(c[15], "");
  EXPECT_EQ(c[16], "GRP,AB,CD");
  // Record number 42, passed to the export, travels inside the identity text of this column.
  EXPECT_EQ(c[17], EventIdentityText(rec, 42));
  EXPECT_EQ(c[21], "2");
  // Without the people in the subject ("/ES"); European style; an event
  // without a span ends in "3".
  PersonalConfig.EuroTimes = 1;
  TEventRecord same = rec;
  // Equal begin and end times make the event one without a span, which turns the last column from
  // "2" to "3".
  same.EndTime = same.BeginTime;
  c = Columns(CalendarExchangeText(same, same.BeginDate, 42, false, true, true));
  EXPECT_EQ(c[0], "(P1) Plan the budget");
  EXPECT_EQ(c[1], "12/05/1998");
  EXPECT_EQ(c[2], "09:30");
  EXPECT_EQ(c[21], "3");
}

// An exported file read back: the heading names each of the 22 columns and
// is passed over; the event comes back with its people, group, category,
// dates and times.
TEST_F(CalXchgTest, AnExportedFileComesBackPastItsHeading) {
  const std::string heading = GetText(1946) + GetText(1958);
  EXPECT_EQ(Columns(heading + "\r\n").size(), 22u) << heading;
  const TEventRecord rec = Meeting();
  const std::string file =
      heading + "\r\n" + CalendarExchangeText(rec, rec.BeginDate, 42, true, true, PersonalConfig.EuroTimes != 0);
  // Both calls below share this reader: the first uses up the heading line, so the second finds
  // the event.
  TImportReader reader(file, true);
  TEventRecord back;
  EXPECT_EQ(ImportCalendarExchangeLine(reader, back).Result.Verdict, TImportVerdict::kSkipped);
  const TCalendarLine line = ImportCalendarExchangeLine(reader, back);
  ASSERT_EQ(line.Result.Verdict, TImportVerdict::kImported) << line.Result.Reason;
  EXPECT_EQ(back.GroupCode.str(), "GRP");
  EXPECT_EQ(back.Employees[0].str(), "AB");
  EXPECT_EQ(back.Employees[1].str(), "CD");
  EXPECT_EQ(back.Employees[2].str(), "");
  EXPECT_EQ(back.Category.str(), "SALES");
  EXPECT_EQ(back.Description[0].str(), "Plan the budget");
  EXPECT_EQ(back.BeginDate, rec.BeginDate);
  EXPECT_EQ(back.EndDate, rec.EndDate);
  EXPECT_EQ(back.BeginTime, rec.BeginTime);
  EXPECT_EQ(back.EndTime, rec.EndTime);
  EXPECT_EQ(back.AlarmTime, rec.AlarmTime);
  EXPECT_EQ(back.RemindDate, rec.RemindDate);
  EXPECT_TRUE(line.Identity.Present);
  EXPECT_EQ(line.Identity.RecNum, 42);
  // A line that only looks like the heading in its first column is an entry.
  TImportReader other("\"Subject\",\"05/12/1998\"\r\n", true);
  // Two columns are enough here: the line is imported although the other twenty are absent.
  EXPECT_EQ(ImportCalendarExchangeLine(other, back).Result.Verdict, TImportVerdict::kImported);
}

TEST_F(CalXchgTest, IdentityNumberCarriesStampsAndRecordNumber) {
  const TEventRecord rec = Meeting();
  // The same stamps are paired with a one-digit, a two-digit and a six-digit record number, so a
  // number that spilled into the stamps would show.
  for (const int32_t n : {1, 42, 999999}) {
    TEventIdentity id;
    ASSERT_TRUE(ReadEventIdentity(EventIdentityText(rec, n), id)) << n;
    EXPECT_EQ(id.EntryDate, rec.EntryDate);
    EXPECT_EQ(id.EntryTime, rec.EntryTime);
    EXPECT_EQ(id.RecNum, n);
  }
  TEventIdentity id;
  // Refused forms are empty text, letters, a second point, a sign, an exponent, and more digits
  // than an integer can hold.
  for (const char* bad : {"", "abc", "12.3.4", "-5.0", "1e5", "99999999999999999999.5"})
    EXPECT_FALSE(ReadEventIdentity(bad, id)) << bad;
}

TEST_F(CalXchgTest, LongDescriptionGoesOnInTheNotesAndComesBack) {
  TEventRecord rec = Meeting();
  // Each line has 32 or 33 characters, so the sixteen joined by spaces come to 533, well past the
  // 254 allowed in the subject column; the rest must go to column 15.
  for (size_t i = 0; i < 16; ++i) rec.Description[i] = "Line " + std::to_string(i) + " of a long text that fills";
  const std::string line = CalendarExchangeText(rec, rec.BeginDate, 7, true, true, PersonalConfig.EuroTimes != 0);
  const auto c = Columns(line);
  EXPECT_LE(c[0].size(), 254u);
  EXPECT_FALSE(c[15].empty());
  TEventRecord back;
  const TCalendarLine parsed = Parse(line, back);
  ASSERT_EQ(parsed.Result.Verdict, TImportVerdict::kImported) << parsed.Result.Reason;
  std::string want, got;
  for (const auto& d : rec.Description) want += (want.empty() ? "" : " ") + TrimStr(d.view());
  for (const auto& d : back.Description) {
    EXPECT_LE(d.size(), 36u);
    // Joined without adding spaces, since the import may cut the text anywhere within its
    // 36-character lines; a space lost at a cut would make the comparison below fail.
    got += d.str();
  }
  // Only as much as came back is compared, so a missing tail is accepted. The length check after
  // it keeps an empty or very short result from passing.
  EXPECT_EQ(got, want.substr(0, got.size()));
  EXPECT_GT(got.size(), 400u);
  EXPECT_TRUE(parsed.Identity.Present);
  EXPECT_EQ(parsed.Identity.RecNum, 7);
}

TEST_F(CalXchgTest, ImportedLineRules) {
  auto line = [](const std::string& subject, const std::string& begin, const std::string& bt, const std::string& end,
                 const std::string& et, const std::string& allDay = "False", const std::string& reminder = "False",
                 const std::string& remind = "", const std::string& alarm = "") {
    // Fills all 22 columns; the fixed ones are AB as the people, 1.0 as the identity and 2 at the
    // end.
    return "\"" + subject + "\",\"" + begin + "\",\"" + bt + "\",\"" + end + "\",\"" + et + "\",\"" + allDay + "\",\"" +
           reminder + "\",\"" + remind + "\",\"" + alarm + "\",\"\",\"AB\",\"\",\"\",\"\",\"\",\"\",\"\",\"1.0\",\"\",\"\",\"\",\"2\"\r\n";
  };
  struct Case {
    const char* name;
    std::string text;
    int begin, end, beginTime, endTime, remind, alarm;
  };
  const int d = Day(2005, 3, 14);
  // In the midnight case an end on the 15th without a time becomes the 14th. An end date before
  // the begin is pulled up to the begin and both times are cleared. The reminder flag governs the
  // alarm time and not the remind date: with True 845 stays while the date is dropped, with False
  // the date of the 12th stays and the alarm is 0. All day clears times and reminder, and ends on
  // the 14th though the line says the 16th.
  const Case cases[] = {
      {"seconds removed", line("A", "03/14/2005", "9:30:00 AM", "03/14/2005", "10:00:00 AM"), d, d, 930, 1000, 0, 0},
      {"2400 to 0 next day", line("A", "03/14/2005", "12:00 AM", "03/15/2005", ""), d, d, 0, 0, 0, 0},
      {"end before begin", line("A", "03/14/2005", "9:00 AM", "03/10/2005", "8:00 AM"), d, d, 0, 0, 0, 0},
      {"reminder on or after the begin dropped", line("A", "03/14/2005", "9:00 AM", "03/14/2005", "9:00 AM", "False", "True", "03/14/2005", "8:45 AM"), d, d, 900, 900, 0, 845},
      {"reminder before kept", line("A", "03/14/2005", "9:00 AM", "03/14/2005", "9:00 AM", "False", "False", "03/12/2005", "8:45 AM"), d, d, 900, 900, Day(2005, 3, 12), 0},
      {"all day", line("A", "03/14/2005", "9:00 AM", "03/16/2005", "5:00 PM", "True", "False", "03/12/2005"), d, d, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEventRecord rec;
    const TCalendarLine r = Parse(c.text, rec);
    ASSERT_EQ(r.Result.Verdict, TImportVerdict::kImported) << r.Result.Reason;
    EXPECT_EQ(rec.BeginDate, c.begin);
    EXPECT_EQ(rec.EndDate, c.end);
    EXPECT_EQ(rec.BeginTime, c.beginTime);
    EXPECT_EQ(rec.EndTime, c.endTime);
    EXPECT_EQ(rec.RemindDate, c.remind);
    EXPECT_EQ(rec.AlarmTime, c.alarm);
  }
  // A bad date or time rejects the line and names the column; record 0 in
  // the identity skips it.
  TEventRecord rec;
  // Reasons count columns from 1, so the begin date, index 1 in Columns, is column 2. The nine
  // characters compared are exactly "column 2:".
  EXPECT_EQ(Parse(line("A", "13/45/2005", "9:00 AM", "", ""), rec).Result.Reason.substr(0, 9), "column 2:");
  EXPECT_EQ(Parse(line("A", "03/14/2005", "quarter past", "", ""), rec).Result.Reason.substr(0, 9), "column 3:");
  std::string zero = line("A", "03/14/2005", "9:00 AM", "03/14/2005", "9:00 AM");
  // The five characters replaced include both quotes, so the new identity has to bring its own.
  zero.replace(zero.find("\"1.0\""), 5, "\"" + EventIdentityText(Meeting(), 0) + "\"");
  EXPECT_EQ(Parse(zero, rec).Result.Verdict, TImportVerdict::kSkipped);
}

TEST_F(CalXchgTest, SubjectParse) {
  struct Case {
    const char* subject;
    std::vector<std::string> people;
    std::string first;
    bool askDelete;
  };
  // GRP is a group code and does not appear among the people. The unknown ZZ is left out, yet its
  // parentheses still come off the text. The xxx before the parentheses raises the delete
  // question, an unclosed parenthesis stays as plain text, and an empty subject gets a stock text.
  for (const Case& c : {Case{"(AB,CD) Plan", {"AB", "CD"}, "Plan", false},
                        Case{"xxx (GRP,AB) Gone", {"AB"}, "Gone", true},
                        Case{"(ZZ) Unknown people", {}, "Unknown people", false},
                        Case{"", {}, GetText(2046), false},
                        Case{"(unclosed", {}, "(unclosed", false}}) {
    SCOPED_TRACE(c.subject);
    TEventRecord rec;
    ClearEventRecord(rec);
    bool askDelete = false;
    TEventIdentity id;
    const std::string key = ParseImportedTitle(c.subject, rec, askDelete, id);
    std::vector<std::string> people;
    for (const auto& e : rec.Employees)
      if (!e.empty()) people.push_back(e.str());
    EXPECT_EQ(people, c.people);
    EXPECT_EQ(TrimStr(rec.Description[0].view()), c.first);
    EXPECT_EQ(askDelete, c.askDelete);
    // The returned key is the description without its spaces, the form OverlayImportedEvent is
    // given below: "Unknown people" gives Unknownpeople.
    EXPECT_EQ(key, RemoveChar(' ', c.first));
  }
  // An identity number in parentheses at the end of the text.
  TEventRecord rec;
  ClearEventRecord(rec);
  bool askDelete = false;
  TEventIdentity id;
  (void)ParseImportedTitle("Call back (" + EventIdentityText(Meeting(), 5) + ")", rec, askDelete, id);
  EXPECT_EQ(TrimStr(rec.Description[0].view()), "Call back");
  EXPECT_TRUE(id.Present);
  EXPECT_EQ(id.RecNum, 5);
}

TEST_F(CalXchgTest, OverlayKeepsTheStoredRecordsOwnFields) {
  TEventRecord stored = Meeting();
  stored.Description[0] = "Plan the budget";
  stored.Description[1] = "and more";
  stored.Deleted = 1;
  stored.Amount = 12.5;
  TEventRecord line;
  ClearEventRecord(line);
  line.Description[0] = "Plan the budget";
  line.BeginDate = stored.BeginDate;
  line.BeginTime = 1100;
  line.EndTime = 1200;
  line.Employees[0] = "CD";
  line.Category = "ops";
  // The key matches the start of the stored description once spaces are removed, so that
  // description stays whole, second line included. The other key does not match, and the line's
  // text takes its place.
  OverlayImportedEvent(line, "Planthebudget", stored);
  TEventRecord other = Meeting();
  OverlayImportedEvent(line, "Somethingelse", other);
  // Meeting has quotes around "the"; their absence shows that the text came from the line.
  EXPECT_EQ(other.Description[0].str(), "Plan the budget");  // replaced
  EXPECT_TRUE(other.Description[1].empty());
  EXPECT_EQ(stored.Description[1].str(), "and more");  // begins with the line's text: kept
  EXPECT_EQ(stored.BeginTime, 1100);
  EXPECT_EQ(stored.Employees[0].str(), "CD");
  // The people are replaced as a set: CD moves to the first place and AB does not linger behind
  // it.
  EXPECT_TRUE(stored.Employees[1].empty());
  EXPECT_EQ(stored.Category.str(), "OPS");
  // The line carries no project, group or amount, and its blanks do not wipe the stored values.
  EXPECT_EQ(stored.ProjectNum.str(), "P1");
  EXPECT_EQ(stored.GroupCode.str(), "GRP");
  EXPECT_EQ(double(stored.Amount), 12.5);
  // The stored event was tagged as deleted; the overlay takes the tag off.
  EXPECT_EQ(stored.Deleted, 0);
  EXPECT_EQ(stored.EntryTime, 1415);
}

}  // namespace
}  // namespace calvenor::test
