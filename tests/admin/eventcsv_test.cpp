// The own event layout: export, the field reader, the line parser with its
// wrap, skip mark, duplicate check and the rejection of unreadable fields.

#include "admin/eventcsv.h"

#include "admin/calxchg.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/entries.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/reportfile.h"
#include "tests/events/scheduletest.h"
#include "tests/support/filebytes.h"
#include "tests/support/recordtest.h"

namespace calvenor::test {
namespace {

// Builds event records, writes them out as import text and reads that text back, comparing whole
// records, single fields or the reason given for a refusal. Most tests start from the record of
// `Full`, turn it into a line with `EventCsvText` and hand one or more lines to `ImportAll`, which
// returns one verdict and one record per line read. Others call the parts behind the import
// directly: the field reader, the description wrap, the duplicate index, the split of people and
// groups. The configuration, the listing and the report settings are globals, so a test sets what
// it needs before it writes or reads.
class EventCsvTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    // The amounts expected below ("12.50") and the refusal of "12,50" both depend on the point as
    // decimal separator, so it is set after the base has done its own set-up.
    State.DecimalSep = '.';
  }

  // An event with every field the own layout carries, entered by the user
  // on `listed` at 10:00 (what an import of its line gives).
  static TEventRecord Full(int32_t listed) {
    // The two blanks at the end of the text are deliberate: the round trip compares whole records
    // and so shows whether a field loses its trailing blanks.
    TEventRecord rec = WithTimes(OneTime(Day(2005, 3, 14), Day(2005, 3, 15), 'C', "Budget meeting  "), 1330, 1545, 1300);
    rec.EntryDate = int16_t(listed);
    rec.EntryTime = 1000;
    rec.Category = "SALES";
    rec.ProjectNum = "ACME-7";
    rec.Description[1] = "second line";
    rec.Description[15] = "last";
    // These amounts are exact in binary and need no more than two decimals, so writing them as
    // text and reading them back can give the same bytes.
    rec.Amount = 12.5;
    rec.Tax = 1.25;
    rec.Rate = 80;
    rec.TaxRate = 10;
    // This is the largest check number that is written; 32000 comes out as an empty field, as the
    // field rules test shows.
    rec.CheckNum = 31999;
    rec.Payee = "Office Supplies Ltd";
    rec.GL1 = "4000";
    rec.GL2 = "2100";
    return rec;
  }

  // Parses every line of `text`.
  std::vector<TImportResult> ImportAll(std::string_view text, bool csv, std::vector<TEventRecord>& out,
                                       const TEventDuplicateIndex* dup = nullptr) {
    // The last argument says that fields of this layout hold no line breaks, so a quote left open
    // cannot swallow the lines after it.
    TImportReader reader(text, csv, false);
    std::vector<TImportResult> results;
    while (!reader.AtEnd()) {
      TEventRecord rec;
      // The record is kept whatever the verdict, so `out[i]` belongs to `results[i]` when `out`
      // starts empty. A caller that reuses its vector has to clear it first.
      results.push_back(ImportCalendarLine(reader, dup, rec));
      out.push_back(rec);
    }
    return results;
  }
};

TEST_F(EventCsvTest, RoundTripGivesTheSameRecordInEveryStyle) {
  struct Style {
    uint8_t euro, dots;
    bool csv;
  };
  // The styles vary the times, the dates and the CSV form. Writer and reader take the first two
  // from the same configuration, so both are set before the text is made.
  for (const Style s : {Style{0, 0, true}, Style{1, 0, true}, Style{0, 1, true}, Style{0, 0, false}, Style{1, 1, false}}) {
    SCOPED_TRACE(std::to_string(s.euro) + std::to_string(s.dots) + std::to_string(s.csv));
    PersonalConfig.EuroTimes = s.euro;
    PersonalConfig.DateStyleDots = s.dots;
    const int32_t listed = Day(2005, 3, 14);
    const TEventRecord rec = Full(listed);
    const std::string text = EventCsvText(rec, listed, s.csv);
    std::vector<TEventRecord> back;
    const auto results = ImportAll(text, s.csv, back);
    // The checks that guard an index are ASSERTs: with no result, `results[0]` and `back[0]` would
    // read past the end.
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].Verdict, TImportVerdict::kImported) << results[0].Reason;
    // Comparing the whole record also catches a field the import fills although the line does not
    // carry it.
    EXPECT_EQ(RecordBytes(back[0]), RecordBytes(rec));
    EXPECT_EQ(EventCsvText(back[0], listed, s.csv), text);  // a second trip changes nothing
  }
}

TEST_F(EventCsvTest, ExportLineInCsvForm) {
  const int32_t listed = Day(2005, 3, 14);
  TEventRecord rec = Full(listed);
  rec.Description[15].clear();
  // The 35 fields in order: listed day, begin and end date, type, category, project, people (1 to
  // 7), the 16 description lines (8 to 23), three times (24 to 26), amount, tax, rate, tax rate
  // (27 to 30), hours (31), check number, payee and the two account codes (32 to 35). Other tests
  // address fields by these numbers.
  EXPECT_EQ(EventCsvText(rec, listed, true),
            "\"3/14/05\",\"3/14/05\",\"3/15/05\",\"C\",\"SALES\",\"ACME-7\",\"JS\",\"Budget meeting  \",\"second line\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"1:30P\",\"3:45P\",\"1:00P\","
            "\"12.50\",\"1.25\",\"80.00\",\"10.00\",\"\",\"31999\",\"Office Supplies Ltd\",\"4000\",\"2100\"\r\n");
  // Without CSV each field stands on its own line.
  const std::string lines = EventCsvText(rec, listed, false);
  // Two dates of 7 characters, each with its CR LF, make the 18 characters: the listed day and the
  // begin date.
  EXPECT_EQ(lines.substr(0, 18), "3/14/05\r\n3/14/05\r\n");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), kEventCsvFields);
}

TEST_F(EventCsvTest, ExportFieldRules) {
  const int32_t listed = Day(2005, 3, 14);
  // Picks field n, counted from 1, out of the form with one field per line, where no quotes or
  // commas have to be undone. It steps over n - 1 line ends, 2 characters each; n must not go past
  // the last field.
  auto field = [&](const TEventRecord& rec, int32_t day, int n) {
    const std::string text = EventCsvText(rec, day, false);
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
  };
  TEventRecord rec = Full(listed);
  // Zero and the two limits of 32000 stand for no check number and give an empty field; 31999 and
  // -31999 are still written as numbers.
  for (const auto& [check, written] : std::vector<std::pair<int32_t, std::string>>{
           {32000, ""}, {-32000, ""}, {31999, "31999"}, {-31999, "-31999"}, {0, ""}}) {
    rec.CheckNum = check;
    EXPECT_EQ(field(rec, listed, 32), written) << check;
  }
  rec.Hours = 2.5;
  EXPECT_EQ(field(rec, listed, 31), "");  // not the 9th type
  // 'I' is the ninth letter and so the 9th type. The same 2.5 hours that gave an empty field for
  // type 'C' are now written as "2.50".
  rec.EventType = 'I';
  EXPECT_EQ(field(rec, listed, 31), "2.50");
  // Quotes go from every field, the category and account codes included.
  rec.Category = "A\"B";
  rec.GL1 = "\"4000";
  rec.Description[0] = "say \"hi\"";
  EXPECT_EQ(field(rec, listed, 5), "AB");
  EXPECT_EQ(field(rec, listed, 34), "4000");
  EXPECT_EQ(field(rec, listed, 8), "say hi");
  // A recurring event is written with the listed day as its dates.
  TEventRecord weekly = Weekly(Day(2005, 1, 3), Day(2005, 12, 31), 1, "Staff");
  // Three Mondays of the series. Begin and end must follow the listed day; the series' own start
  // of 3 January must not show up in the line.
  for (int32_t day : {Day(2005, 3, 7), Day(2005, 3, 14), Day(2005, 3, 21)}) {
    EXPECT_EQ(field(weekly, day, 2), field(weekly, day, 1));
    EXPECT_EQ(field(weekly, day, 3), field(weekly, day, 1));
  }
  // Listed on its reminder day before it begins.
  rec = Full(listed);
  // Listed on the 10th for an event of the 14th, the text gets the begin date in front. The other
  // 15 description lines and the three times (fields 9 to 26) are empty, while the amounts from
  // field 27 on stay.
  rec.RemindDate = int16_t(Day(2005, 3, 10));
  EXPECT_EQ(field(rec, Day(2005, 3, 10), 8), "(3/14/05) Budget meeting  ");
  for (int n = 9; n <= 26; ++n) EXPECT_EQ(field(rec, Day(2005, 3, 10), n), "") << n;
  EXPECT_EQ(field(rec, Day(2005, 3, 10), 27), "12.50");
}

TEST_F(EventCsvTest, FieldReaderCases) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  // Doubled quotes inside a quoted field become one, and a line break inside it is dropped,
  // joining "two" and "lines". Blanks around an unquoted field go, and a quote in the middle of an
  // unquoted field is an ordinary character.
  const std::vector<Case> cases = {
      {"a,b,c\r\n", {"a", "b", "c"}},
      {"\"x, y\",\"2\"\r\n", {"x, y", "2"}},
      {"\"say \"\"hi\"\"\",z\n", {"say \"hi\"", "z"}},
      {"\"two\nlines\",n\n", {"twolines", "n"}},
      {"  padded  ,\"\"\n", {"padded", ""}},
      {"ab\"c,d\n", {"ab\"c", "d"}},
  };
  for (const Case& c : cases) {
    TImportReader reader(c.text, true);
    std::vector<std::string> got;
    while (!reader.AtEnd()) got.push_back(reader.ReadImportField());
    EXPECT_EQ(got, c.fields) << c.text;
  }
  // In a layout whose fields hold no line breaks, a quote left open ends
  // with its line.
  TImportReader own("\"open\nb,\"c\"\n", true, false);
  std::vector<std::string> got;
  std::vector<bool> ended;
  while (!own.AtEnd()) {
    got.push_back(own.ReadImportField());
    // `LineEnded` speaks of the field just read, so it is asked before the next read. Here "b"
    // ends at a comma and gives false; the other two end with their lines.
    ended.push_back(own.LineEnded());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"open", "b", "c"}));
  EXPECT_EQ(ended, (std::vector<bool>{true, false, true}));
  // Outside CSV a field is a whole line.
  TImportReader lines("a, b\r\n\"c\"\r\n", false);
  // Commas and quotes mean nothing in this form: the comma stays in the first field and the second
  // keeps its quotes. The last CR LF does not produce a further, empty field.
  EXPECT_EQ(lines.ReadImportField(), "a, b");
  EXPECT_EQ(lines.ReadImportField(), "\"c\"");
  EXPECT_TRUE(lines.AtEnd());
}

// The shape of a line of a layout (here of three fields), as both own
// layouts check it: each case reads its first line, then the line after it
// reads on its own.
TEST_F(EventCsvTest, TheShapeOfALayoutLine) {
  using V = TImportVerdict;
  const std::string longField(kImportFieldCap + 1, 'x');
  struct Case {
    const char* name;
    std::string text;
    bool csv;
    V verdict;
    std::string reason;
    std::vector<std::string> fields;
  };
  // The text with the NUL byte is given its length of 13, since a plain literal would end at that
  // byte. The reasons count fields from 1.
  const std::vector<Case> cases = {
      {"a whole line", "a,\"b\", c \r\nnext", true, V::kImported, "", {"a", "b", "c"}},
      {"a blank line", "  \r\nnext", true, V::kSkipped, "", {"", "", ""}},
      {"a short line", "a,b\r\nnext", true, V::kRejected, "2 fields where the layout has 3", {}},
      {"one field", "a\r\nnext", true, V::kRejected, "1 field where the layout has 3", {}},
      {"a long line", "a,b,c,d\r\nnext", true, V::kRejected, "more fields than the 3 of the layout", {}},
      {"a field over the cap", "a," + longField + ",c\r\nnext", true, V::kRejected,
       "field 2: longer than 4096 characters", {}},
      {"a NUL byte", std::string("a,b\0b,c\r\nnext", 13), true, V::kRejected, "field 2: holds a NUL byte", {}},
      {"one field per line", "a\r\nb\r\nc\r\nnext", false, V::kImported, "", {"a", "b", "c"}},
      {"a field over the cap, one per line", "a\r\n" + longField + "\r\nc\r\nnext", false, V::kRejected,
       "field 2: longer than 4096 characters", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImportReader reader(c.text, c.csv, false);
    // Four elements for three fields: element 0 is not used, so an index is also the field number,
    // and the size of the array sets how many fields the layout has.
    std::array<std::string, 4> fields, raw;
    const TImportResult r = ReadLayoutLine(reader, fields, raw);
    EXPECT_EQ(r.Verdict, c.verdict);
    EXPECT_EQ(r.Reason, c.reason);
    if (c.verdict == V::kImported) {
      EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.end()), c.fields);
      // `raw` keeps the field as it stood in the line, here with the blanks that `fields` has
      // lost.
      EXPECT_EQ(raw[3], c.csv ? " c " : "c");
    }
    // Whatever the verdict, the whole line must have been consumed, the surplus field of the long
    // line and the lines after an over-long field included. Otherwise the next record would start
    // in the middle of this one.
    EXPECT_EQ(reader.ReadImportField(), "next");
  }
}

// An import file written as UTF-8 (a spreadsheet's, with or without its
// byte-order mark) becomes program text; the program's own Windows-1252
// files are taken as they stand.
TEST_F(EventCsvTest, ImportFilesOfEitherEncodingBecomeProgramText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  // The choice is made for the file as a whole: one sequence that is not valid UTF-8 leaves every
  // byte as it is, so the overlong case keeps its correct C3 A9 too. A character outside the code
  // page becomes "?". The literals are split after the mark because "D" or "1" would otherwise be
  // read as a further hex digit.
  const std::vector<Case> cases = {
      {"plain ASCII", "a,\"b\"\r\n", "a,\"b\"\n"},
      {"Windows-1252", "Zo\xEB, caf\xE9 \x80", "Zo\xEB, caf\xE9 \x80"},
      {"UTF-8", "Zo\xC3\xAB, caf\xC3\xA9 \xE2\x82\xAC", "Zo\xEB, caf\xE9 \x80"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "Date,Zo\xC3\xAB", "Date,Zo\xEB"},
      {"the mark alone before ASCII", "\xEF\xBB\xBF" "1/2/26,x", "1/2/26,x"},
      {"UTF-8 outside the code page", "\xE2\x98\x83 ok \xC3\xA9", "? ok \xE9"},
      {"a sequence cut short at the end", "caf\xC3", "caf\xC3"},
      {"an overlong form", "\xC0\xAF\xC3\xA9", "\xC0\xAF\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportFileText(c.bytes).Text, c.text) << c.what;
}

TEST_F(EventCsvTest, DescriptionWrap) {
  std::array<ShortString<41>, 16> lines;
  // 50 characters: cut back at the last break character within 36.
  const std::string fifty = "Quarterly review with the regional sales managers!";
  ASSERT_EQ(fifty.size(), 50u);
  // The result is the index of the next free line. The first 36 characters end in the "s" of
  // "sales", so the cut goes back behind the blank before it: 35 characters in the first line, 15
  // in the second.
  EXPECT_EQ(WrapImportedDescription(fifty, lines, 0), 2u);
  EXPECT_EQ(lines[0].str(), "Quarterly review with the regional ");
  EXPECT_EQ(lines[1].str(), "sales managers!");
  // No blank: cut at 36.
  lines = {};
  EXPECT_EQ(WrapImportedDescription(std::string(50, 'x'), lines, 0), 2u);
  EXPECT_EQ(lines[0].size(), 36u);
  EXPECT_EQ(lines[1].size(), 14u);
  // 500 characters fill the lines and stop after the 16th.
  lines = {};
  std::string longText;
  while (longText.size() < 500) longText += "word ";
  // Starting at index 3 leaves 13 lines. Each takes seven words of 5 characters, 35 in all, so 455
  // of the 500 characters fit and the rest is dropped; 16 is one past the last index.
  EXPECT_EQ(WrapImportedDescription(longText, lines, 3), 16u);
  for (size_t i = 3; i < 16; ++i) EXPECT_FALSE(lines[i].empty()) << i;
}

// A line stands alone: one broken after field 20 is rejected (its fields
// are not taken from the next line, which would lose that line too), and
// the next line is read on its own.
TEST_F(EventCsvTest, AShortLineIsRejectedAndTheNextLineStandsAlone) {
  const int32_t listed = Day(2005, 3, 14);
  const TEventRecord rec = Full(listed);
  std::string text = EventCsvText(rec, listed, true);
  // Break the line after field 20.
  size_t at = 0;
  // After 20 steps `at` stands on the first character of field 21, behind its opening quote. The
  // cut below therefore leaves out the comma at `at - 2` and begins the second half with the quote
  // at `at - 1`.
  for (int i = 0; i < 20; ++i) at = text.find("\",\"", at) + 3;
  text = text.substr(0, at - 2) + "\r\n" + text.substr(at - 1) + EventCsvText(rec, listed, true);
  std::vector<TEventRecord> back;
  const auto results = ImportAll(text, true, back);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Verdict, TImportVerdict::kRejected);
  EXPECT_EQ(results[0].Reason, "20 fields where the layout has 35");
  EXPECT_EQ(results[1].Verdict, TImportVerdict::kRejected);  // the other half of the broken line
  EXPECT_EQ(results[2].Verdict, TImportVerdict::kImported);
  EXPECT_EQ(RecordBytes(back[2]), RecordBytes(rec));
}

TEST_F(EventCsvTest, BadLinesAreRejectedAndTheRunGoesOn) {
  const int32_t listed = Day(2005, 3, 14);
  const std::string good = EventCsvText(Full(listed), listed, true);
  // Replaces field n, counted from 1, in a good line. `begin` starts at 1 to skip the opening
  // quote, and the field ends at the next quote, which holds because no field of `Full` contains
  // one.
  auto withField = [&](int n, const std::string& value) {
    TEventRecord rec = Full(listed);
    std::string text = EventCsvText(rec, listed, true);
    size_t begin = 1;
    for (int i = 1; i < n; ++i) begin = text.find("\",\"", begin) + 3;
    const size_t end = text.find('"', begin);
    return text.substr(0, begin) + value + text.substr(end);
  };
  struct Bad {
    int field;
    std::string value;
  };
  // One unreadable value per kind of field: dates, a time, an amount with the wrong separator, a
  // rate in exponent form, a check number with a letter and one too large for 32 bits.
  for (const Bad& b : {Bad{2, "32/13/05"}, Bad{1, "tomorrowish"}, Bad{24, "noon-ish"}, Bad{27, "12,50"},
                       Bad{29, "1e5"}, Bad{32, "12A"}, Bad{32, "99999999999"}}) {
    SCOPED_TRACE(b.value);
    std::vector<TEventRecord> back;
    shown_.clear();
    // The good line behind the bad one shows that the refusal neither stops the run nor takes
    // anything from the next line.
    const auto results = ImportAll(withField(b.field, b.value) + good, true, back);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Verdict, TImportVerdict::kRejected);
    EXPECT_NE(results[0].Reason.find("field " + std::to_string(b.field)), std::string::npos) << results[0].Reason;
    EXPECT_EQ(results[1].Verdict, TImportVerdict::kImported);
    EXPECT_TRUE(shown_.empty());  // rejected quietly: the caller reports at the end
  }
  // An unterminated quote is cut at the field cap; the lines after it come in.
  std::string runaway = "\"3/14/05\",\"3/14/05\",\"3/14/05\",\"C\",\"" + std::string(kImportFieldCap + 10, 'z') + "\n";
  std::vector<TEventRecord> back;
  const auto results = ImportAll(runaway + good + good, true, back);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Verdict, TImportVerdict::kRejected);
  // This line also has only five fields, yet the reason names the length and not the count.
  EXPECT_NE(results[0].Reason.find("longer than"), std::string::npos);
  EXPECT_EQ(results[1].Verdict, TImportVerdict::kImported);
  EXPECT_EQ(results[2].Verdict, TImportVerdict::kImported);
  // One field per line: an over-long field rejects its record, not the next.
  std::string plain = EventCsvText(Full(listed), listed, false);
  // The filler goes in front of "SALES" and so lengthens field 5 without adding a line. The record
  // still has its 35 lines, and the next one starts where it should.
  plain.insert(plain.find("SALES"), std::string(kImportFieldCap + 1, 'y'));
  back.clear();
  const auto plainResults = ImportAll(plain + EventCsvText(Full(listed), listed, false), false, back);
  ASSERT_EQ(plainResults.size(), 2u);
  EXPECT_EQ(plainResults[0].Verdict, TImportVerdict::kRejected);
  EXPECT_EQ(plainResults[1].Verdict, TImportVerdict::kImported);
  EXPECT_EQ(RecordBytes(back[1]), RecordBytes(Full(listed)));
}

TEST_F(EventCsvTest, DefaultsOfAnImportedLine) {
  // Only the begin date and the people mark "*" are filled in; the loop adds the empty fields 8 to
  // 35, as a line with fewer fields would be rejected before any default applies.
  std::string line = "\"\",\"3/14/05\",\"\",\"\",\"\",\"\",\"*\"";
  for (int n = 8; n <= 35; ++n) line += ",\"\"";
  line += "\r\n";
  for (bool logMode : {false, true}) {
    State.LogMode = logMode;
    std::vector<TEventRecord> back;
    ASSERT_EQ(ImportAll(line, true, back)[0].Verdict, TImportVerdict::kImported);
    // An empty type depends on the mode: 'I' while the log is in use, 'D' for the schedule. The
    // empty end date stays 0 and is not filled from the begin date.
    EXPECT_EQ(back[0].EventType, logMode ? 'I' : 'D');
    EXPECT_EQ(back[0].Employees[0].str(), "JS");
    EXPECT_EQ(back[0].Owner.str(), "JS");
    EXPECT_EQ(back[0].EntryTime, 1000);
    EXPECT_EQ(back[0].EndDate, 0);
  }
  State.LogMode = false;
}

TEST_F(EventCsvTest, SkipMarkAndDuplicates) {
  const int32_t listed = Day(2005, 3, 14);
  TEventRecord holiday = Full(listed);
  for (auto& d : holiday.Description) d.clear();
  // The mark is split over two description lines and has blanks around it, so it is found only
  // when the lines are joined and trimmed.
  holiday.Description[0] = " *HOLI";
  holiday.Description[1] = "DAY* ";
  std::vector<TEventRecord> back;
  EXPECT_EQ(ImportAll(EventCsvText(holiday, listed, true), true, back)[0].Verdict, TImportVerdict::kSkipped);

  // The schedule holds the event (its description longer) and a weekly one.
  TEventRecord stored = Full(listed);
  // The stored last line goes on past the "last" of the import file, and the event still has to
  // count as the same one.
  stored.Description[15] = "last and more";
  TEventRecord weekly = WithTimes(Weekly(Day(2005, 1, 3), Day(2005, 12, 31), 1, "Staff meeting"), 900, 1000);
  WriteSchedule({stored, weekly});
  TEventDuplicateIndex dup;
  ASSERT_TRUE(dup.Load(Sched()).ok());
  TEventRecord other = Full(listed);
  // A different begin time alone is enough to make the event a new one.
  other.BeginTime = 1400;
  const std::string file = EventCsvText(Full(listed), listed, true) + EventCsvText(weekly, Day(2005, 3, 21), true) +
                           EventCsvText(other, listed, true);
  back.clear();
  const auto results = ImportAll(file, true, back, &dup);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Verdict, TImportVerdict::kDuplicate);
  EXPECT_EQ(results[1].Verdict, TImportVerdict::kDuplicate);  // recurring: same times on another day
  EXPECT_EQ(results[2].Verdict, TImportVerdict::kImported);
  // Once stored, the same line later in the run is a duplicate too.
  dup.Add(back[2]);
  EXPECT_TRUE(dup.Contains(back[2]));
  // A missing event file is an empty index.
  TEventDuplicateIndex none;
  EXPECT_TRUE(none.Load(Sched() + ".NONE").ok());
  EXPECT_FALSE(none.Contains(back[2]));
}

TEST_F(EventCsvTest, DayListWritesOneDateLinePerDay) {
  TEventRecord a = WithTimes(OneTime(Day(2005, 3, 14), Day(2005, 3, 14), 'A', "Dentist \"Dr\""), 930, 1030);
  a.GroupCode = "SAL";
  a.ProjectNum = "P1";
  TEventRecord b = OneTime(Day(2005, 3, 14), Day(2005, 3, 14), 'A', "  Call back");
  b.Description[1] = "the bank";
  // `last` carries the day of the last date line from call to call. At 0 the first event writes
  // the date and sets it; the second, on the same day, adds only its own line.
  int32_t last = 0;
  std::string text = DayListText(a, Day(2005, 3, 14), true, last);
  text += DayListText(b, Day(2005, 3, 14), true, last);
  const std::string date = FormatDate(Day(2005, 3, 14), false, false);
  // An event with a group shows the group where the other shows its people. Quotes are dropped,
  // leading blanks go, and the description lines are joined with a blank.
  EXPECT_EQ(text, "\"" + date + " \",\" \"\r\n\"  930A-1030A (SAL) (P1) Dentist Dr\",\" \"\r\n\"       (JS) Call back the bank\",\" \"\r\n");
  EXPECT_EQ(last, Day(2005, 3, 14));
  // With an employee filter the people are not shown.
  last = 0;
  // The date line is the date plus 9 characters (four quotes, two blanks, a comma and CR LF), so
  // the comparison starts at the event's own line.
  EXPECT_EQ(DayListText(b, Day(2005, 3, 14), false, last).substr(date.size() + 9), "\"       Call back the bank\",\" \"\r\n");
}

TEST_F(EventCsvTest, ListingExportWritesTheReportFile) {
  const std::string path = dir_.str() + "/OUT.CSV";
  ASSERT_TRUE(ReportTextFile.Open(path, true).ok());
  HuntParams.ReportType = 18;
  CsvMode = 1;
  Listing.ListDate = Day(2005, 3, 14);
  const TEventRecord rec = Full(Listing.ListDate);
  ExportEventText(rec);
  HuntParams.ReportType = 20;  // the calendar exchange layout of record 7
  Listing.ExportRecNum = 7;
  ExportEventText(rec);
  // The file is closed before it is read back, so that everything written has reached it.
  ASSERT_TRUE(ReportTextFile.Close().ok());
  EXPECT_EQ(ReadFile(path), EventCsvText(rec, Listing.ListDate, true) +
                                CalendarExchangeText(rec, Listing.ListDate, 7, Switches.QuoteExportFields, true,
                                                     PersonalConfig.EuroTimes != 0));
  EXPECT_TRUE(shown_.empty());
  // These globals outlive the test and are put back by hand.
  HuntParams = THuntParams{};
  Listing = TListingState{};
  CsvMode = 0;
}

TEST_F(EventCsvTest, ImportedPeopleAndGroups) {
  MainConfig.EmployeeInitials = {};
  MainConfig.EmployeeInitials[0] = "AB";
  MainConfig.EmployeeInitials[1] = "CD";
  MainConfig.EmployeeInitials[2] = "EF";
  MainConfig.GroupCodes = {};
  MainConfig.GroupMembers = {};
  MainConfig.GroupCodes[3] = "SAL";
  MainConfig.GroupMembers[3][0] = "CD";
  MainConfig.GroupMembers[3][1] = "EF";
  struct Case {
    std::string text;
    std::vector<std::string> people;
    std::string group;
  };
  // A group code is replaced by its members in place, and a person already there is not repeated:
  // "AB,SAL,CD" gives AB, CD, EF. Blanks, commas and doubled commas all separate, and unknown
  // initials are dropped without a word.
  for (const Case& c : std::vector<Case>{{"SAL,AB", {"CD", "EF", "AB"}, "SAL"},
                                         {"AB CD", {"AB", "CD"}, ""},
                                         {"AB, ZZ,, EF", {"AB", "EF"}, ""},
                                         {"ZZZ", {}, ""},
                                         {"AB,SAL,CD", {"AB", "CD", "EF"}, "SAL"}}) {
    TEventRecord rec;
    ClearEventRecord(rec);
    SplitImportedPeople(c.text, rec);
    std::vector<std::string> got;
    for (const auto& e : rec.Employees)
      if (!e.empty()) got.push_back(e.str());
    EXPECT_EQ(got, c.people) << c.text;
    EXPECT_EQ(rec.GroupCode.str(), c.group) << c.text;
    for (const auto& p : c.people) EXPECT_TRUE(IsInEventPeople(rec, p));
    EXPECT_FALSE(IsInEventPeople(rec, "ZZ"));
  }
  // A later column fills the slots again from the first, without repeats.
  TEventRecord rec;
  ClearEventRecord(rec);
  SplitImportedPeople("AB,EF", rec);
  // EF is already in the second slot, so nothing is overwritten. CD, below, is new and goes into
  // the first slot, replacing AB while EF stays.
  SplitImportedPeople("EF", rec);
  EXPECT_EQ(rec.Employees[0].str() + rec.Employees[1].str(), "ABEF");
  SplitImportedPeople("CD", rec);
  EXPECT_EQ(rec.Employees[0].str() + rec.Employees[1].str(), "CDEF");
}

TEST_F(EventCsvTest, DeleteQuestionForLinesMarkedXxx) {
  TEventRecord rec = Full(Day(2005, 3, 14));
  EXPECT_FALSE(ConfirmDeleteImported(rec, false, false));
  EXPECT_TRUE(shown_.empty());
  // Answers are button numbers counted from 1: 2 is No, and 1, further down, is Yes.
  answers_ = {2};
  EXPECT_FALSE(ConfirmDeleteImported(rec, true, false));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "\"14 Mar 05:  XXXBudget meeting   ...\"\r\n\n\n" + GetText(1969));
  EXPECT_EQ(buttons_[0], "Yes|No|");
  answers_ = {1};
  EXPECT_TRUE(ConfirmDeleteImported(rec, true, false));
  // Yes marks the caller's record itself as deleted, which is why the next call returns false
  // without asking.
  EXPECT_EQ(rec.Deleted, 1);
  shown_.clear();
  EXPECT_FALSE(ConfirmDeleteImported(rec, true, false));  // already deleted
  // The mark is taken off again so that the last argument alone is what suppresses the question in
  // the next call.
  rec.Deleted = 0;
  EXPECT_FALSE(ConfirmDeleteImported(rec, true, true));
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace calvenor::test
