/*
 * Exercises the calendar file set on real files in a temporary directory: the .DAF holds the event
 * records, the .DAI their start days, spans and reminder leads, the .DAQ the short records for
 * drawing and the .DAE the keys. The first tests fix the record layouts and the numbering rules in
 * memory. The later ones go through a fixture that resets the shared state, catches dialogs and
 * feeds back prepared answers. Many calls pass their data through the global Records buffers, so a
 * test fills or wipes these before a call and inspects them after it.
 */
#include "core/calfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, the same as an empty file. Where the
// difference matters, use FileSize.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Returns -1 when the size cannot be had, so that a missing file is told apart from one of zero
// bytes.
int64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : int64_t(size);
}

// Replaces the whole content. An empty vector leaves a file of zero bytes, which some tests use as
// a damaged .DAF.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void AppendBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The same seed gives the same bytes in each run, so a failure on garbage input can be repeated.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

std::string TraceLogText() {
  std::string text;
  if (!platform::ReadWholeFile(TraceLogPath(), text).ok()) text.clear();  // no log yet: no lines
  return text;
}

// ---------------------------------------------------------------------------
// Record layouts

TEST(CalRecordLayout, RecordKindsCoverTheirBytes) {
  EXPECT_EQ(TEventRecord::kSize, 1024u);
  EXPECT_EQ(TCalIndexRecord::kSize, 16384u);
  EXPECT_EQ(TCalKeyEntry::kSize, 13u);
  EXPECT_EQ(TQuickRecord::kSize, 151u);
  // An empty string from CheckLayout means that the fields fill the record to its last byte. The
  // sizes above are those by which record numbers turn into file offsets, so a change there would
  // shift every later record in existing files.
  EXPECT_EQ(CheckLayout<TEventRecord>(), "");
  EXPECT_EQ(CheckLayout<TCalIndexRecord>(), "");
  EXPECT_EQ(CheckLayout<TCalKeyEntry>(), "");
  EXPECT_EQ(CheckLayout<TQuickRecord>(), "");
}

// Fields set through the record land at the offsets the files hold them.
TEST(CalRecordLayout, EventFieldsLandAtTheirOffsets) {
  struct Case {
    const char* field;
    std::function<void(TEventRecord&)> set;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"BeginDate", [](TEventRecord& r) { r.BeginDate = 0x1234; }, 0, {0x34, 0x12}},
      {"EndDate", [](TEventRecord& r) { r.EndDate = -2; }, 2, {0xFE, 0xFF}},
      {"ProjectNum", [](TEventRecord& r) { r.ProjectNum = "AB"; }, 5, {2, 'A', 'B'}},
      {"EventType", [](TEventRecord& r) { r.EventType = 'M'; }, 18, {'M'}},
      {"Owner", [](TEventRecord& r) { r.Owner = "JS"; }, 19, {2, 'J', 'S'}},
      {"Employees[1]", [](TEventRecord& r) { r.Employees[1] = "MK"; }, 32, {2, 'M', 'K'}},
      {"Description[2]", [](TEventRecord& r) { r.Description[2] = "x"; }, 88 + 2 * 42, {1, 'x'}},
      {"EntryDate", [](TEventRecord& r) { r.EntryDate = 7; }, 760, {7, 0}},
      {"Tax", [](TEventRecord& r) { r.Tax = 1.0; }, 765, {0x81, 0, 0, 0, 0, 0}},
      {"InvoiceNum", [](TEventRecord& r) { r.InvoiceNum = 0x01020304; }, 783, {4, 3, 2, 1}},
      {"ColorLetter", [](TEventRecord& r) { r.ColorLetter = 'C'; }, 793, {'C'}},
      {"Amount", [](TEventRecord& r) { r.Amount = 0.25; }, 802, {0x7F, 0, 0, 0, 0, 0}},
      {"Priority", [](TEventRecord& r) { r.Priority = 'A'; }, 812, {'A'}},
      {"Category", [](TEventRecord& r) { r.Category = "C"; }, 826, {1, 'C'}},
      {"RemindDate", [](TEventRecord& r) { r.RemindDate = 300; }, 839, {0x2C, 0x01}},
      {"HomeRecNum", [](TEventRecord& r) { r.HomeRecNum = 5; }, 845, {5, 0, 0, 0}},
      {"Recurring..DaysInEvent",
       [](TEventRecord& r) {
         // Seven one-byte fields lie side by side from 849 to 855. Distinct values in one case
         // show an exchange of two of them, which setting them one at a time to the same value
         // would need more cases to do.
         r.Recurring = 1, r.Holiday = 2, r.SkipWeekends = 3, r.RecurDay = 4, r.RecurMonth = 5, r.EveryMonths = 6,
         r.DaysInEvent = 7;
       },
       849, {1, 2, 3, 4, 5, 6, 7}},
      {"EveryDays", [](TEventRecord& r) { r.EveryDays = 14; }, 856, {14, 0}},
      {"WeekdayUsed[6]", [](TEventRecord& r) { r.WeekdayUsed[6] = 1; }, 864, {1}},
      {"WeekdayCode[0]", [](TEventRecord& r) { r.WeekdayCode[0] = -17; }, 865, {0xEF}},
      {"ExceptionDates[14]", [](TEventRecord& r) { r.ExceptionDates[14] = 9; }, 902, {9, 0}},
      {"Payee", [](TEventRecord& r) { r.Payee = "P"; }, 904, {1, 'P'}},
      {"BillMark", [](TEventRecord& r) { r.BillMark = '2'; }, 930, {'2'}},
      {"GL2Sign", [](TEventRecord& r) { r.GL2Sign = "-"; }, 933, {1, '-'}},
      {"CheckNum", [](TEventRecord& r) { r.CheckNum = 1017; }, 939, {0xF9, 0x03, 0, 0}},
      {"GroupCode", [](TEventRecord& r) { r.GroupCode = "G1"; }, 947, {2, 'G', '1'}},
      {"Hours", [](TEventRecord& r) { r.Hours = 1.0; }, 969, {0x81, 0, 0, 0, 0, 0}},
      {"ItemFlags", [](TEventRecord& r) { r.ItemFlags = 4; }, 978, {4}},
      {"GL2", [](TEventRecord& r) { r.GL2 = "51"; }, 992, {2, '5', '1'}},
      {"Glyph", [](TEventRecord& r) { r.Glyph = "SUN"; }, 1006, {3, 'S', 'U', 'N'}},
  };
  for (const Case& c : cases) {
    // A bare record is used, not a cleared one, because clearing sets defaults that would be
    // counted as stray bytes below.
    TEventRecord rec;
    c.set(rec);
    const auto bytes = EncodeRecord(rec);
    for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(bytes[c.offset + i], c.bytes[i]) << c.field << " +" << i;
    // Counting the non-zero bytes of the whole record finds a field that also writes elsewhere.
    // For HomeRecNum = 5 the expected bytes are 5, 0, 0, 0, so exactly one byte of the 1024 may
    // differ from zero.
    size_t nonZero = 0;
    for (uint8_t b : bytes) nonZero += b != 0;
    size_t want = 0;
    for (uint8_t b : c.bytes) want += b != 0;
    EXPECT_EQ(nonZero, want) << c.field << " touches other bytes";
  }
}

TEST(CalRecords, ClearedRecordHoldsItsDefaultsAndTheEndMarker) {
  TEventRecord rec;
  // Puts old content in the record first, so that the comparison shows it being wiped and not just
  // defaults being added.
  rec.Description[3] = "left over";
  rec.Amount = 12.5;
  ClearEventRecord(rec);
  const auto bytes = EncodeRecord(rec);
  std::vector<uint8_t> want(1024, 0);
  // The defaults that are not zero: Priority is 'z', the seven weekday codes are 9, DaysInEvent is
  // 1 and BillMark is '-'. DaysInEvent is the last of the seven bytes that start at 849, hence
  // 855.
  want[812] = 'z';
  for (size_t i = 865; i <= 871; ++i) want[i] = 9;
  want[855] = 1;
  want[930] = '-';
  const std::string marker = "*ZUV7837*";
  for (size_t i = 0; i < 9; ++i) want[1015 + i] = uint8_t(marker[i]);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), want);
  EXPECT_TRUE(HasEndMarker(rec));
  // One wrong character is enough to make the marker invalid.
  rec.EndMarker[4] = 'X';
  EXPECT_FALSE(HasEndMarker(rec));
}

// Byte ranges of the quick record and the event fields they copy.
struct QuickRange {
  // One piece of the quick record: where it starts there, where the same bytes start in the event
  // record, and how many there are.
  size_t quick, event, width;
};
// The pieces follow each other in the quick record without a gap: each starts where the one before
// ends, as with 5 + 13 = 18. In the event record they are scattered. A new piece needs its own row
// here, or the total checked below no longer comes to 151.
const std::vector<QuickRange> kQuickRanges = {
    {0, 0, 2},     {2, 2, 2},     {4, 4, 1},    {5, 5, 13},   {18, 18, 1},   {19, 23, 1},
    {20, 24, 2},   {22, 26, 2},   {24, 28, 60}, {84, 802, 6}, {90, 839, 2},  {92, 849, 7},
    {99, 856, 2},  {101, 858, 7}, {108, 865, 7}, {115, 872, 2}, {117, 874, 30}, {147, 947, 4},
};

TEST(CalRecords, QuickRecordCopiesTheDrawingFields) {
  // Random bytes instead of plausible events, so that two fields swapped by mistake are unlikely
  // to hold equal values and pass unnoticed.
  const auto eventBytes = RandomBytes(1024, 1);
  const TEventRecord rec = DecodeRecord<TEventRecord>(eventBytes.data());
  TQuickRecord quick;
  EventToQuick(rec, quick);
  const auto quickBytes = EncodeRecord(quick);
  size_t covered = 0;
  for (const QuickRange& r : kQuickRanges) {
    for (size_t i = 0; i < r.width; ++i)
      EXPECT_EQ(quickBytes[r.quick + i], eventBytes[r.event + i]) << "quick offset " << r.quick + i;
    covered += r.width;
  }
  // With pieces that neither overlap nor leave gaps, a total equal to the record size shows that
  // no quick byte went unchecked.
  EXPECT_EQ(covered, TQuickRecord::kSize);

  // Back into another record: the copied fields change, the others stay,
  // the picture name is emptied.
  const auto otherBytes = RandomBytes(1024, 2);
  TEventRecord other = DecodeRecord<TEventRecord>(otherBytes.data());
  QuickToEvent(quick, other);
  // The expected result starts as the other record and takes over just the listed pieces. Fields
  // missing from the quick record therefore have to keep their old values.
  auto want = otherBytes;
  for (const QuickRange& r : kQuickRanges)
    for (size_t i = 0; i < r.width; ++i) want[r.event + i] = eventBytes[r.event + i];
  // Bytes 1006 to 1014 hold Glyph. The range ends just before the end marker at 1015, which must
  // stay as it was.
  std::fill(want.begin() + 1006, want.begin() + 1015, 0);
  const auto got = EncodeRecord(other);
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want);
}

// ---------------------------------------------------------------------------
// Index entries

TEST(CalIndex, RecordNumbersMapToBlockAndSlot) {
  struct Case {
    int32_t n;
    int block, slot;
  };
  // Records are counted from 1 and slots from 0, so the block is (n - 1) / 4096 and the slot is
  // the remainder. Record 4096 is the last of block 0 and 4097 the first of block 1. The highest
  // number, 256 * 4096, takes the last slot of block 255.
  for (const Case& c : std::vector<Case>{{1, 0, 0}, {2, 0, 1}, {4096, 0, 4095}, {4097, 1, 0}, {8192, 1, 4095},
                                         {8193, 2, 0}, {kMaxCalRecordNum, 255, 4095}}) {
    EXPECT_EQ(CalIndexBlock(c.n), c.block) << c.n;
    EXPECT_EQ(CalIndexSlot(c.n), c.slot) << c.n;
    // The other form of the same rule: (4n - 1) div 16384.
    EXPECT_EQ(CalIndexBlock(c.n), int((4 * int64_t(c.n) - 1) / IndexBlockSize)) << c.n;
  }
}

TEST(CalIndex, StartSpanAndLeadOfARecord) {
  struct Case {
    const char* what;
    int begin, end, remind;
    bool recurring;
    int16_t start;
    uint8_t span, lead;
  };
  // The span is the number of days after the first, so 7000 to 7002 gives 2. Span and lead are
  // single bytes and stop at 255 instead of wrapping: 300 days would otherwise become 44. A
  // recurring event is marked by a negative start day, and an end before the begin counts as one
  // day.
  const std::vector<Case> cases = {
      {"one day", 7000, 7000, 0, false, 7000, 0, 0},
      {"three days", 7000, 7002, 0, false, 7000, 2, 0},
      {"recurring", 14000, 14365, 0, true, -14000, 255, 0},
      {"300 days", 7000, 7300, 0, false, 7000, 255, 0},
      {"255 days", 7000, 7255, 0, false, 7000, 255, 0},
      {"end before begin", 7000, 6990, 0, false, 7000, 0, 0},
      {"reminder 7 days ahead", 7000, 7000, 6993, false, 7000, 0, 7},
      {"reminder 300 days ahead: the longest lead", 7000, 7000, 6700, false, 7000, 0, 255},
      {"reminder on the day", 7000, 7000, 7000, false, 7000, 0, 0},
      {"reminder after the begin: no lead", 7000, 7000, 7001, false, 7000, 0, 0},
  };
  for (const Case& c : cases) {
    TEventRecord rec;
    // Each case starts from a cleared record and a fresh block, so a value from the case before
    // cannot make a wrong result look right.
    ClearEventRecord(rec);
    rec.BeginDate = int16_t(c.begin);
    rec.EndDate = int16_t(c.end);
    rec.RemindDate = int16_t(c.remind);
    rec.Recurring = c.recurring ? 1 : 0;
    TCalIndexRecord block;
    SetCalIndexSlot(block, 17, rec);
    EXPECT_EQ(block.StartDays[17], c.start) << c.what;
    EXPECT_EQ(block.Spans[17], c.span) << c.what;
    EXPECT_EQ(block.RemindLeads[17], c.lead) << c.what;
    // The block keeps three arrays one after the other, not one entry per record: 4096 start days
    // of two bytes, then 4096 spans from 8192, then 4096 leads from 12288. A record's three values
    // are therefore found at three distant places.
    const auto bytes = EncodeRecord(block);
    EXPECT_EQ(GetI16(&bytes[2 * 17]), c.start) << c.what;
    EXPECT_EQ(bytes[8192 + 17], c.span) << c.what;
    EXPECT_EQ(bytes[12288 + 17], c.lead) << c.what;
  }
}

TEST(CalNames, LogStemsAreFixedUpperCaseMonthsAndTwoDigitYears) {
  struct Case {
    int year, month;
    const char* stem;
  };
  // The year is cut to its last two digits, which gives "00" for 2000 and "70" for 2070. The stem
  // alone does not tell the century.
  for (const Case& c : std::vector<Case>{{1999, 12, "DEC99"}, {2000, 1, "JAN00"}, {2005, 3, "MAR05"},
                                         {1985, 5, "MAY85"}, {2070, 11, "NOV70"}})
    EXPECT_EQ(LogFileStem(c.year, c.month), c.stem);
}

// ---------------------------------------------------------------------------
// Files

class CalFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static makes the texts load once for the whole run, while the assertion below still
    // fails each test if that load did not succeed.
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    // The tables are global and outlive a test, so they are emptied before the new directory goes
    // in. DataDir has to be set before SetDataDirPaths.
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    // The program's day and the test clock are both set to 10 March 2005, so results do not depend
    // on the day the tests run.
    State.Today = DayNumberOfDate(2005, 3, 10);
    Records.EventRec = TEventRecord{};
    Records.CalIndexRec = TCalIndexRecord{};
    // Stands in for the user: the text is kept for the checks, and the next prepared answer is
    // taken from the front of the list. With no answer left the result is 0, so a test that
    // expects a question must fill answers_ before the call.
    DialogHandler = [this](std::string_view text, int, std::string_view, std::string_view, std::string_view, int) {
      dialogs_.emplace_back(text);
      if (answers_.empty()) return 0;
      const int answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});
  }

  void TearDown() override {
    // Held files are closed while the directory still exists, since the members are destroyed
    // after this function.
    ReleaseCalFiles();
    // The handler captures this fixture by pointer. Left in place, it would be called on a
    // destroyed object by the next dialog.
    DialogHandler = nullptr;
    platform::ClearTestClock();
    State = TStartupState{};
    Paths = TPathTable{};
  }

  std::string PathOf(const std::string& name) const { return dir_.str() + "/" + name; }
  std::string Sched() const { return PathOf("SCHED.DAF"); }

  // True when a report or message named `location` (its start).
  bool Reported(const std::string& location) const {
    // The opening bracket anchors the match at the start of the location, and the hyphen separates
    // codes that begin alike: "RCR-T6" is not found in a message with "(RCR1-T6".
    for (const std::string& d : dialogs_)
      if (d.find("(" + location) != std::string::npos) return true;
    return false;
  }
  bool Shown(const std::string& part) const {
    for (const std::string& d : dialogs_)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }

  // Appends an event made by `fill` to the schedule; returns its number.
  int32_t Append(const std::function<void(TEventRecord&)>& fill, const std::string& daf = {}) {
    // Clearing comes before the fill, so the event has its defaults and end marker and nothing
    // from an earlier append. Afterwards the shared buffer still holds this event, and a test that
    // wants to prove a later read has to wipe it first.
    ClearEventRec();
    fill(Records.EventRec);
    // Starts at -1 so that a failed append cannot pass for a valid record number.
    int32_t n = -1;
    EXPECT_TRUE(AppendCalRecord(daf.empty() ? Sched() : daf, "T1", n).ok());
    return n;
  }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
  std::vector<int> answers_;
};

TEST_F(CalFilesTest, CreatingASetInAnEmptyDirectory) {
  OpenCalendarFiles(PathOf("SCHED"));
  EXPECT_FALSE(State.FatalStop);
  EXPECT_TRUE(dialogs_.empty());
  // A new set holds one record in each of three files, the header with number 0. The index is the
  // exception: it starts as one whole block of zeros, and the header takes no slot in it.
  EXPECT_EQ(FileSize(PathOf("SCHED.DAF")), 1024);
  EXPECT_EQ(FileSize(PathOf("SCHED.DAQ")), 151);
  EXPECT_EQ(FileSize(PathOf("SCHED.DAE")), 13);
  EXPECT_EQ(FileBytes(PathOf("SCHED.DAI")), std::vector<uint8_t>(16384, 0));

  const auto header = FileBytes(PathOf("SCHED.DAF"));
  EXPECT_EQ(GetI16(&header[0]), State.Today);
  EXPECT_EQ(header[812], 'z');
  EXPECT_EQ(header[855], 1);
  EXPECT_EQ(header[930], '-');
  for (size_t i = 865; i <= 871; ++i) EXPECT_EQ(header[i], 9);
  EXPECT_EQ(std::string(header.begin() + 1015, header.end()), "*ZUV7837*");
  EXPECT_EQ(FileBytes(PathOf("SCHED.DAE")), std::vector<uint8_t>(13, 0));

  // Opening it again changes nothing.
  const auto before = FileBytes(PathOf("SCHED.DAF"));
  // Moving the day makes an unwanted rewrite visible, because a header written anew would carry
  // the later date.
  State.Today += 5;
  OpenCalendarFiles(PathOf("SCHED"));
  EXPECT_EQ(FileBytes(PathOf("SCHED.DAF")), before);
}

TEST_F(CalFilesTest, AppendedRecordsReadBackWithTheirCompanions) {
  const std::vector<TEventRecord> events = test::SmallScheduleEvents(State.Today);
  const std::string daf = test::WriteSmallSchedule(dir_.str(), State.Today);
  EXPECT_TRUE(dialogs_.empty());
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(daf, count).ok());
  // The header counts as a record, so n events give a count of n + 1 and the last valid number is
  // count - 1.
  ASSERT_EQ(count, int32_t(events.size()) + 1);
  for (size_t i = 0; i < events.size(); ++i) {
    // Wiped before each read, or a read that changed nothing could still match on what was left in
    // the buffer.
    Records.EventRec = TEventRecord{};
    ASSERT_TRUE(ReadCalRecord(daf, int32_t(i + 1), "T2").ok());
    EXPECT_EQ(EncodeRecord(Records.EventRec), EncodeRecord(events[i])) << "record " << i + 1;
  }
  EXPECT_EQ(test::CalSetDisagreements(daf), std::vector<std::string>{});
  EXPECT_EQ(CalLastRecNum, count - 1);

  ASSERT_TRUE(ReadCalIndex(PathOf("SCHED.DAI"), 0, "T3").ok());
  EXPECT_EQ(Records.CalIndexRec.StartDays[0], State.Today);          // record 1
  // Slots are one below record numbers, so slot 6 belongs to record 7. Its start day is negative
  // because the event recurs.
  EXPECT_EQ(Records.CalIndexRec.StartDays[6], -(State.Today - 30));  // record 7, recurring
  EXPECT_EQ(Records.CalIndexRec.Spans[1], 3);                        // record 2, four days
  EXPECT_EQ(Records.CalIndexRec.RemindLeads[2], 7);                  // record 3, reminder a week ahead
  EXPECT_EQ(Records.CalIndexRec.StartDays[size_t(count)], 0);       // no record yet

  // The month log fixture is a consistent set too.
  const std::string log = test::WriteMonthLog(dir_.str(), 2005, 3);
  EXPECT_EQ(fs::path(log).filename(), "MAR05LOG.DAF");
  EXPECT_EQ(test::CalSetDisagreements(log), std::vector<std::string>{});
}

TEST_F(CalFilesTest, WritingIntoAMissingSetMakesItsHeaderFirst) {
  ClearEventRec();
  Records.EventRec.BeginDate = 7100;
  Records.EventRec.ProjectNum = "ACME";
  // Writing record 5 into nothing must create the files, put the header at record 0 and leave room
  // for records 1 to 4. The .DAF then has six records, 6 * 1024 bytes.
  ASSERT_TRUE(WriteCalRecord(Sched(), 5, "T4").ok());
  const auto data = FileBytes(Sched());
  ASSERT_EQ(data.size(), 6u * 1024);
  EXPECT_EQ(GetI16(&data[0]), State.Today);  // the header, not the item
  EXPECT_EQ(std::string(data.begin() + 1015, data.begin() + 1024), "*ZUV7837*");
  EXPECT_EQ(GetI16(&data[5 * 1024]), 7100);
  const auto keys = FileBytes(PathOf("SCHED.DAE"));
  ASSERT_EQ(keys.size(), 6u * 13);
  // Entries 0 to 4 are empty and entry 5 begins at 5 * 13 = 65. Its first byte is the length of
  // the key, so the text starts one byte later.
  EXPECT_EQ(std::vector<uint8_t>(keys.begin(), keys.begin() + 5 * 13), std::vector<uint8_t>(5 * 13, 0));
  EXPECT_EQ(std::string(keys.begin() + 5 * 13 + 1, keys.begin() + 5 * 13 + 5), "ACME");
  EXPECT_EQ(FileSize(PathOf("SCHED.DAQ")), 6 * 151);
  EXPECT_EQ(FileSize(PathOf("SCHED.DAI")), 16384);
  EXPECT_EQ(CalFiles.CalDataFile, Sched());
  EXPECT_EQ(CalFiles.CalKeyFile, PathOf("SCHED.DAE"));

  // A set without its .DAE gets one with empty entries up to the record.
  fs::remove(PathOf("SCHED.DAE"));
  ASSERT_TRUE(WriteCalRecord(Sched(), 5, "T4").ok());
  EXPECT_EQ(FileSize(PathOf("SCHED.DAE")), 6 * 13);
}

TEST_F(CalFilesTest, AppendingNeverUsesTheHeaderRecord) {
  // A missing set, and a .DAF that lost its header (empty file).
  EXPECT_EQ(Append([](TEventRecord& r) { r.BeginDate = 7000; }), 1);
  for (const char* ext : {"DAF", "DAI", "DAE", "DAQ"}) fs::remove(PathOf(std::string("SCHED.") + ext));
  // A file of zero bytes holds no records, and its count taken as the next number would be 0, the
  // place of the header. The append must write the header first and return 1.
  WriteBytes(Sched(), {});
  EXPECT_EQ(Append([](TEventRecord& r) { r.BeginDate = 7001; }), 1);
  const auto data = FileBytes(Sched());
  ASSERT_EQ(data.size(), 2048u);
  EXPECT_EQ(GetI16(&data[0]), State.Today);
  EXPECT_EQ(GetI16(&data[1024]), 7001);
  EXPECT_EQ(test::CalSetDisagreements(Sched()), std::vector<std::string>{});
}

TEST_F(CalFilesTest, Records4096And4097LandInBlocksZeroAndOne) {
  OpenCalendarFiles(PathOf("SCHED"));
  for (int32_t n : {4096, 4097}) {
    ClearEventRec();
    // The two records sit on either side of a block boundary. Adding n to the day gives each its
    // own value, so an entry in the wrong block shows.
    Records.EventRec.BeginDate = int16_t(8000 + n);
    Records.EventRec.EndDate = int16_t(8002 + n);
    ASSERT_TRUE(WriteCalRecord(Sched(), n, "T5").ok());
    ASSERT_TRUE(WriteCalIndexEntry(Sched(), n, "T5").ok());
  }
  const auto index = FileBytes(PathOf("SCHED.DAI"));
  ASSERT_EQ(index.size(), 2u * 16384);
  EXPECT_EQ(GetI16(&index[2 * 4095]), 8000 + 4096);
  EXPECT_EQ(index[8192 + 4095], 2);
  EXPECT_EQ(GetI16(&index[16384]), 8000 + 4097);
  EXPECT_EQ(index[16384 + 8192], 2);
  // Nothing else was set.
  int set = 0;
  for (size_t b = 0; b < 2; ++b)
    for (size_t s = 0; s < 4096; ++s) set += GetI16(&index[b * 16384 + 2 * s]) != 0;
  // Counting the start days of both blocks shows that neither the neighbours nor the header
  // received an entry.
  EXPECT_EQ(set, 2);
}

TEST_F(CalFilesTest, ReadingBeyondTheEndIsReportedAndLeavesTheBuffer) {
  test::WriteSmallSchedule(dir_.str(), State.Today);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(Sched(), count).ok());
  ClearEventRec();
  // A recognisable text in the buffer shows that a failed read does not overwrite the caller's
  // record, even in part.
  Records.EventRec.Description[0] = "still here";
  const auto before = EncodeRecord(Records.EventRec);
  dialogs_.clear();
  // Numbers run from 0 to count - 1, so count itself is the first one past the end.
  EXPECT_EQ(ReadCalRecord(Sched(), count, "T6").code, platform::kIoReadPastEnd);
  EXPECT_EQ(EncodeRecord(Records.EventRec), before);
  // The location tells the two failures apart: RCR1 for a record outside an open file, RCR for a
  // file that could not be opened.
  EXPECT_TRUE(Reported("RCR1-T6")) << ::testing::PrintToString(dialogs_);
  EXPECT_EQ(LastIOResult, platform::kIoReadPastEnd);

  // A missing file is reported as such.
  dialogs_.clear();
  EXPECT_EQ(ReadCalRecord(PathOf("NONE.DAF"), 1, "T6").code, platform::kIoFileNotFound);
  EXPECT_TRUE(Reported("RCR-T6"));

  // Held open, the same.
  ASSERT_TRUE(HoldCalFilesOpen(Sched()).ok());
  dialogs_.clear();
  // With held files the read takes a different path from opening by name, so the same rules are
  // checked again on it.
  EXPECT_EQ(ReadCalRecord(Sched(), count + 3, "T7").code, platform::kIoReadPastEnd);
  EXPECT_TRUE(Reported("RCR1-T7"));
  EXPECT_EQ(EncodeRecord(Records.EventRec), before);
}

TEST_F(CalFilesTest, AHeldSetIsReadThroughItsOpenFiles) {
  const std::string daf = test::WriteSmallSchedule(dir_.str(), State.Today);
  ASSERT_TRUE(HoldCalFilesOpen(daf).ok());
  EXPECT_TRUE(CalFilesHeldOpen());
  // Gone from the directory, still readable through the held files.
  fs::remove(PathOf("SCHED.DAF"));
  fs::remove(PathOf("SCHED.DAI"));
  ASSERT_TRUE(ReadCalRecord(daf, 2, "T8").ok());
  EXPECT_EQ(Records.EventRec.Description[0], "Trade fair in Leeds");
  // Starts as true, so the check below also proves that the call sets the flag when the block is
  // present.
  bool pastEnd = true;
  ASSERT_TRUE(ReadCalIndex(PathOf("SCHED.DAI"), 0, "T8", &pastEnd).ok());
  EXPECT_FALSE(pastEnd);
  EXPECT_EQ(Records.CalIndexRec.StartDays[1], State.Today + 3);
  ReleaseCalFiles();
  EXPECT_FALSE(CalFilesHeldOpen());
  // Once released, the name has to be opened again, and there is no longer a file behind it.
  EXPECT_FALSE(ReadCalRecord(daf, 2, "T8").ok());
}

// A held set is measured once and its names are found once; records appended
// meanwhile (by another station: through other files) are still read, and a
// set held later is not mistaken for the one held before.
TEST_F(CalFilesTest, AHeldSetStillSeesRecordsAppendedMeanwhile) {
  const std::string daf = test::WriteSmallSchedule(dir_.str(), State.Today);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(daf, count).ok());
  ASSERT_TRUE(HoldCalFilesOpen(daf).ok());
  ASSERT_TRUE(ReadCalRecord(daf, 1, "T8").ok());
  EXPECT_EQ(CalLastRecNum, count - 1);

  // The held set was measured before this append. A reader that trusted the old size would refuse
  // the new record as past the end.
  const int32_t added = Append([](TEventRecord& r) { r.Description[0] = "Added meanwhile"; });
  ASSERT_EQ(added, count);
  // The append left the same event in the buffer, so without this line the comparison would pass
  // even if nothing were read.
  Records.EventRec = TEventRecord{};
  ASSERT_TRUE(ReadCalRecord(daf, added, "T8").ok());
  EXPECT_EQ(Records.EventRec.Description[0], "Added meanwhile");
  EXPECT_EQ(CalLastRecNum, added);
  // The same file by a name in other letter case, the set's index too.
  ASSERT_TRUE(ReadCalRecord(PathOf("sched.daf"), added, "T8").ok());
  EXPECT_EQ(Records.EventRec.Description[0], "Added meanwhile");
  ASSERT_TRUE(ReadCalIndex(PathOf("Sched.Dai"), 0, "T8").ok());
  EXPECT_EQ(Records.CalIndexRec.StartDays[size_t(added - 1)], Records.EventRec.BeginDate);
  // Past the new end: reported as before.
  dialogs_.clear();
  EXPECT_EQ(ReadCalRecord(daf, added + 1, "T9").code, platform::kIoReadPastEnd);
  EXPECT_TRUE(Reported("RCR1-T9"));
  ReleaseCalFiles();

  // Another set held next: the schedule's name is read from the schedule.
  const std::string log = test::WriteMonthLog(dir_.str(), 2005, 3);
  ASSERT_TRUE(HoldCalFilesOpen(log).ok());
  // The name asked for belongs to a set that is not held now. Remembered name matches from the
  // earlier hold must not lead this read into the month log.
  ASSERT_TRUE(ReadCalRecord(daf, added, "T8").ok());
  EXPECT_EQ(Records.EventRec.Description[0], "Added meanwhile");
  ReleaseCalFiles();
}

TEST_F(CalFilesTest, AnUnopenableIndexIsNeverReplaced) {
  test::WriteSmallSchedule(dir_.str(), State.Today);
  // A .DAI that exists but cannot be opened: a directory in its place, with
  // something inside that must survive.
  fs::remove(PathOf("SCHED.DAI"));
  // A directory with a file in it cannot be opened as an index, nor can it be replaced without
  // first being emptied. The file inside thus reveals an attempt to create a new index over the
  // old one.
  fs::create_directory(PathOf("SCHED.DAI"));
  WriteBytes(PathOf("SCHED.DAI") + "/keep", {1, 2, 3});
  const auto dataBefore = FileBytes(Sched());

  // Start-up asks; "try again" asks again, "no" stops the program.
  answers_ = {1, 2};
  OpenCalendarFiles(PathOf("SCHED"));
  EXPECT_EQ(dialogs_.size(), 2u);
  EXPECT_TRUE(Shown(GetText(1721)));
  EXPECT_TRUE(Shown(PathOf("SCHED.DAI")));
  EXPECT_TRUE(State.FatalStop);

  // Writers report and write nothing: no record without its index entry.
  dialogs_.clear();
  EXPECT_FALSE(WriteCalIndex(PathOf("SCHED.DAI"), 0, "T9").ok());
  EXPECT_TRUE(Reported("WCIF-T9"));
  int32_t n = -1;
  Records.EventRec.BeginDate = 7000;
  // The append reads the index block before it writes the record, as the RCIF location shows. In
  // the other order a failure here would leave an event in the .DAF that the index does not know.
  EXPECT_FALSE(AppendCalRecord(Sched(), "T9", n).ok());
  EXPECT_TRUE(Reported("RCIF-T9"));
  EXPECT_EQ(FileBytes(Sched()), dataBefore);
  EXPECT_FALSE(WriteCalIndexEntry(Sched(), 3, "T9").ok());
  EXPECT_EQ(FileBytes(PathOf("SCHED.DAI") + "/keep"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(fs::is_directory(PathOf("SCHED.DAI")));
}

TEST_F(CalFilesTest, AnUnopenableDataFileIsTriedTenTimesThenStopsTheProgram) {
  fs::create_directory(Sched());
  WriteBytes(Sched() + "/keep", {7});
  // The waits between the tries are real, so this test takes at least ten seconds.
  const int64_t start = platform::MonotonicMs();
  ClearEventRec();
  EXPECT_FALSE(WriteCalRecord(Sched(), 1, "T10").ok());
  EXPECT_GE(platform::MonotonicMs() - start, 10000);  // ten waits of a second
  // The tries themselves stay silent: one message appears after the last of them, with the path
  // between the texts.
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], GetText(1901) + "\"" + Sched() + GetText(1902) + GetText(1903));
  EXPECT_TRUE(State.FatalStop);
  EXPECT_EQ(FileBytes(Sched() + "/keep"), std::vector<uint8_t>{7});

  // At start-up the user is asked instead.
  State.FatalStop = false;
  dialogs_.clear();
  answers_ = {2};
  OpenCalendarFiles(PathOf("SCHED"));
  EXPECT_TRUE(State.FatalStop);
  EXPECT_TRUE(Shown(GetText(1720) + Sched()));
}

TEST_F(CalFilesTest, APartialRecordAtTheEndIsNotedAndOverwrittenByTheNextAppend) {
  test::WriteSmallSchedule(dir_.str(), State.Today);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(Sched(), count).ok());
  // A hundred bytes are less than one record, like a write that was cut off. The count is rounded
  // down to whole records and does not change.
  AppendBytes(Sched(), RandomBytes(100, 3));
  int32_t after = 0;
  ASSERT_TRUE(CalRecordCount(Sched(), after).ok());
  EXPECT_EQ(after, count);

  CalSetReader reader;
  ASSERT_TRUE(reader.Open(Sched(), "T11").ok());
  int32_t seen = 0;
  // Starting at 0 includes the header, so the number of calls equals the record count. The partial
  // record is not handed out.
  ASSERT_TRUE(reader.ForEachRecord(0, [&](int32_t n, const TEventRecord& rec) {
    EXPECT_EQ(n, seen);
    EXPECT_TRUE(HasEndMarker(rec));
    ++seen;
    return true;
  }).ok());
  EXPECT_EQ(seen, count);
  reader.Close();
  EXPECT_NE(TraceLogText().find("CalData-Partial \"" + Sched()), std::string::npos);

  EXPECT_EQ(Append([](TEventRecord& r) { r.BeginDate = 7300; }), count);
  // The new record begins where the partial one began. Had it been put behind the 100 bytes, the
  // file would be longer and the record would not lie on a multiple of 1024.
  EXPECT_EQ(FileSize(Sched()), int64_t(count + 1) * 1024);
  EXPECT_EQ(test::CalSetDisagreements(Sched()), std::vector<std::string>{});
}

TEST_F(CalFilesTest, ATruncatedIndexKeepsWhatIsLeftAndIsNoted) {
  test::WriteSmallSchedule(dir_.str(), State.Today);
  const std::string dai = PathOf("SCHED.DAI");
  const auto full = FileBytes(dai);
  // Cut inside the spans: the start days and the first spans are left.
  fs::resize_file(dai, 8192 + 3);
  bool pastEnd = true;
  ASSERT_TRUE(ReadCalIndex(dai, 0, "T12", &pastEnd).ok());
  EXPECT_FALSE(pastEnd);
  EXPECT_EQ(Records.CalIndexRec.StartDays[1], State.Today + 3);
  EXPECT_EQ(Records.CalIndexRec.Spans[1], 3);
  // What was cut off reads as zero, not as leftovers from a block read before.
  EXPECT_EQ(Records.CalIndexRec.Spans[6], 0);  // cut off
  EXPECT_NE(TraceLogText().find("CalIndex-Short \"" + dai), std::string::npos);
  EXPECT_TRUE(dialogs_.empty());

  // The next append puts the block back whole with every start day kept.
  const int32_t n = Append([](TEventRecord& r) { r.BeginDate = 7300; });
  const auto repaired = FileBytes(dai);
  ASSERT_EQ(repaired.size(), 16384u);
  // The loop covers the slots of the records that existed before, 0 to n - 2. Slot n - 1 belongs
  // to the new event and is checked separately.
  for (size_t s = 0; s + 1 < size_t(n); ++s) EXPECT_EQ(GetI16(&repaired[2 * s]), GetI16(&full[2 * s])) << s;
  EXPECT_EQ(GetI16(&repaired[2 * size_t(n - 1)]), 7300);
}

// A record that reaches a writer without its end marker (built from a bare
// record instead of a cleared one) still goes out whole, whichever write
// takes it, so that a rebuild does not cut it out.
TEST_F(CalFilesTest, EveryWriteGivesTheRecordItsEndMarker) {
  // Gives the set a record 1, which the cases that write to a fixed number then replace.
  Append([](TEventRecord& r) { r.BeginDate = 7300; });
  struct Case {
    const char* name;
    std::function<bool(const TEventRecord&, int32_t&)> write;
  };
  // Two of the writers choose the number themselves and return it in n; the others overwrite
  // record 1. The writers without a From version take their event from the shared buffer, so it is
  // copied there first.
  const std::vector<Case> cases = {
      {"AppendCalRecordFrom", [&](const TEventRecord& r, int32_t& n) { return AppendCalRecordFrom(Sched(), r, "T", n).ok(); }},
      {"WriteCalRecordFrom", [&](const TEventRecord& r, int32_t& n) { n = 1; return WriteCalRecordFrom(Sched(), n, r, "T").ok(); }},
      {"WriteRecordAt", [&](const TEventRecord& r, int32_t& n) { n = 1; return WriteRecordAt(Sched(), n, r, "T"); }},
      {"WriteCalRecord", [&](const TEventRecord& r, int32_t& n) {
         Records.EventRec = r;
         n = 1;
         return WriteCalRecord(Sched(), n, "T").ok();
       }},
      {"AppendCalRecord", [&](const TEventRecord& r, int32_t& n) {
         Records.EventRec = r;
         return AppendCalRecord(Sched(), "T", n).ok();
       }},
      {"CalRecordMarker::WriteWithQuick", [&](const TEventRecord& r, int32_t& n) {
         CalRecordMarker marker;
         n = 1;
         return marker.WriteWithQuick(Sched(), n, r, "T").ok();
       }},
  };
  for (const Case& c : cases) {
    // Filled by hand without ClearEventRecord, so it carries no end marker. The name of the writer
    // serves as its text and proves that the record read back is the one just written.
    TEventRecord bare;
    bare.BeginDate = bare.EndDate = 7301;
    bare.Description[0] = c.name;
    int32_t n = -1;
    ASSERT_TRUE(c.write(bare, n)) << c.name;
    TEventRecord back;
    ASSERT_TRUE(ReadCalRecordInto(Sched(), n, back, "T").ok()) << c.name;
    EXPECT_TRUE(HasEndMarker(back)) << c.name;
    EXPECT_EQ(back.Description[0].str(), c.name);
  }
}

// Deleted marks written through one open .DAF and .DAQ: the quick records
// follow the records, the keys stay, and the set agrees with itself. A set
// without its .DAQ is not given one.
TEST_F(CalFilesTest, MarksWrittenWithTheirQuickRecordsKeepTheSetInAgreement) {
  const std::string daf = test::WriteSmallSchedule(dir_.str(), State.Today);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(daf, count).ok());
  // Guarantees at least one record that gets the mark and one that does not.
  ASSERT_GT(count, 4);
  const auto keys = FileBytes(PathOf("SCHED.DAE"));
  {
    // The block ends the marker's life, and with it its hold on the files, before the set is
    // compared.
    CalRecordMarker marker;
    // Every second record is marked, starting with 1. In the quick records Deleted must then equal
    // n % 2, which also catches a mark that lands one record off.
    for (int32_t n = 1; n < count; n += 2) {
      TEventRecord rec;
      ASSERT_TRUE(ReadCalRecordInto(daf, n, rec, "T").ok());
      rec.Deleted = 1;
      ASSERT_TRUE(marker.WriteWithQuick(daf, n, rec, "T").ok()) << n;
    }
  }
  EXPECT_EQ(test::CalSetDisagreements(daf), std::vector<std::string>{});
  EXPECT_EQ(FileBytes(PathOf("SCHED.DAE")), keys);
  CalSetReader reader;
  ASSERT_TRUE(reader.Open(daf, "T").ok());
  for (int32_t n = 1; n < count; ++n) {
    TQuickRecord quick;
    ASSERT_TRUE(reader.ReadQuick(n, quick).ok());
    EXPECT_EQ(quick.Deleted, n % 2) << n;
  }
  reader.Close();

  fs::remove(PathOf("SCHED.DAQ"));
  CalRecordMarker marker;
  TEventRecord rec;
  ASSERT_TRUE(ReadCalRecordInto(daf, 2, rec, "T").ok());
  rec.Deleted = 1;
  EXPECT_TRUE(marker.WriteWithQuick(daf, 2, rec, "T").ok());
  // Closed before the check, so that a file created on closing would be noticed too.
  marker.Close();
  EXPECT_FALSE(fs::exists(PathOf("SCHED.DAQ")));
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(CalFilesTest, GarbageFilesAreReadWithoutHarm) {
  // Sizes are chosen as well as contents: three whole data records, quick records with 20 bytes
  // over, and a .DAE shorter than a single 13-byte entry.
  WriteBytes(Sched(), RandomBytes(3 * 1024, 4));
  WriteBytes(PathOf("SCHED.DAI"), RandomBytes(16384, 5));
  WriteBytes(PathOf("SCHED.DAQ"), RandomBytes(3 * 151 + 20, 6));
  WriteBytes(PathOf("SCHED.DAE"), RandomBytes(7, 7));

  CalSetReader reader;
  ASSERT_TRUE(reader.Open(Sched(), "T13").ok());
  int32_t seen = 0;
  const platform::IoStatus scanned = reader.ForEachRecord(0, [&](int32_t, const TEventRecord& rec) {
    EXPECT_FALSE(HasEndMarker(rec));
    // A random length byte can be as high as 255, while a line has room for 41 characters. The
    // view must be cut to that room or it would run into the next field.
    for (const auto& line : rec.Description) EXPECT_LE(line.view().size(), 41u);
    ++seen;
    return true;
  });
  ASSERT_TRUE(scanned.ok()) << scanned.Describe();
  EXPECT_EQ(seen, 3);
  TQuickRecord quick;
  EXPECT_TRUE(reader.ReadQuick(2, quick).ok());
  TCalKeyEntry key;
  EXPECT_EQ(reader.ReadKey(2, key).code, platform::kIoReadPastEnd);
  reader.Close();

  ASSERT_TRUE(ReadCalRecord(Sched(), 2, "T13").ok());
  ASSERT_TRUE(ReadCalIndex(PathOf("SCHED.DAI"), 0, "T13").ok());
  const TCalIndexRecord garbageIndex = Records.CalIndexRec;

  // An append lands after the garbage and changes only its own slot.
  const int32_t n = Append([](TEventRecord& r) { r.BeginDate = 7300; });
  // The .DAF holds three records, numbered 0 to 2, so the append gets 3 and uses slot 2. The
  // garbage record 0 is counted as the header, although it has no end marker.
  EXPECT_EQ(n, 3);
  ASSERT_TRUE(ReadCalIndex(PathOf("SCHED.DAI"), 0, "T13").ok());
  for (size_t s = 0; s < 4096; ++s) {
    // The one slot the append may change.
    if (s == 2) continue;
    ASSERT_EQ(Records.CalIndexRec.StartDays[s], garbageIndex.StartDays[s]) << s;
  }
  EXPECT_EQ(Records.CalIndexRec.StartDays[2], 7300);
  ASSERT_TRUE(ReadCalRecord(Sched(), 3, "T13").ok());
  EXPECT_TRUE(HasEndMarker(Records.EventRec));
}

TEST_F(CalFilesTest, RecordsReadSeveralAtOnceComeInTheOrderAsked) {
  // The day repeats the record number, 7301 for record 1 and so on, so the values below show at
  // once which record was delivered.
  for (int i = 1; i <= 6; ++i) Append([&](TEventRecord& r) { r.BeginDate = int16_t(7300 + i); });
  CalSetReader reader;
  ASSERT_TRUE(reader.Open(Sched(), "T15").ok());
  std::vector<std::pair<int32_t, int>> seen;
  // The function is called for a record that cannot be read as well, with its own status, and
  // reading then goes on with the next. The status of the whole call reports the failure
  // afterwards.
  const platform::IoStatus st = reader.ReadRecords({5, 2, 9, 6}, [&](int32_t n, const platform::IoStatus& rs, const TEventRecord& rec) {
    seen.emplace_back(n, rs.ok() ? rec.BeginDate : -1);
    return true;
  });
  EXPECT_EQ(st.code, platform::kIoReadPastEnd);  // record 9 is not in the file
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int>>{{5, 7305}, {2, 7302}, {9, -1}, {6, 7306}}));
  EXPECT_TRUE(Reported("RCR1-T15"));

  // The next call, and a call made from inside the function while a call
  // is under way, each get their own records (the batch memory is kept
  // from call to call), and a record past the end is never one read before.
  seen.clear();
  std::vector<std::pair<int32_t, int>> inner;
  CalSetReader other;
  ASSERT_TRUE(other.Open(Sched(), "T15").ok());
  (void)reader.ReadRecords({9, 1, 3}, [&](int32_t n, const platform::IoStatus& rs, const TEventRecord& rec) {
    // The second reader starts its call in the middle of the first one's. Were both to share
    // memory, record 3 of the outer call would come out as one of the inner records.
    if (n == 1)
      (void)other.ReadRecords({4, 9, 5}, [&](int32_t m, const platform::IoStatus& ms, const TEventRecord& r) {
        inner.emplace_back(m, ms.ok() ? r.BeginDate : -1);
        return true;
      });
    seen.emplace_back(n, rs.ok() ? rec.BeginDate : -1);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int>>{{9, -1}, {1, 7301}, {3, 7303}}));
  EXPECT_EQ(inner, (std::vector<std::pair<int32_t, int>>{{4, 7304}, {9, -1}, {5, 7305}}));
}

TEST_F(CalFilesTest, IndexBlocksBeyond256AreRefusedNotWrapped) {
  test::WriteSmallSchedule(dir_.str(), State.Today);
  const std::string dai = PathOf("SCHED.DAI");
  const auto before = FileBytes(dai);
  // One past the last block, one well beyond it and a negative number. Kept in a single byte, 256
  // would turn into 0, and the write would land on the first block.
  for (int block : {256, 300, -1}) {
    dialogs_.clear();
    EXPECT_FALSE(WriteCalIndex(dai, block, "T14").ok()) << block;
    EXPECT_TRUE(Reported("WCIF-T14")) << block;
    EXPECT_FALSE(ReadCalIndex(dai, block, "T14").ok()) << block;
  }
  EXPECT_EQ(FileBytes(dai), before);

  // A full set: the next record would need block 256.
  fs::resize_file(Sched(), uint64_t(kMaxCalRecordNum + 1) * 1024);  // sparse
  dialogs_.clear();
  ClearEventRec();
  int32_t n = -1;
  EXPECT_FALSE(AppendCalRecord(Sched(), "T15", n).ok());
  EXPECT_TRUE(Reported("WCR-T15"));
  // A refused append must not have lengthened the .DAF before the index limit was noticed.
  EXPECT_EQ(FileSize(Sched()), int64_t(kMaxCalRecordNum + 1) * 1024);
  EXPECT_FALSE(WriteCalRecord(Sched(), kMaxCalRecordNum + 1, "T15").ok());
  EXPECT_FALSE(WriteCalIndexEntry(Sched(), kMaxCalRecordNum + 1, "T15").ok());
  EXPECT_EQ(FileBytes(dai), before);
  // The last record of a full set still has its slot, in block 255.
  Records.EventRec.BeginDate = 7777;
  ASSERT_TRUE(WriteCalIndexEntry(Sched(), kMaxCalRecordNum, "T15").ok());
  // Writing into block 255 extends the index to 256 blocks, 4 MB in all, even though the blocks
  // between were not written by this test.
  EXPECT_EQ(FileSize(dai), int64_t(256) * 16384);
  ASSERT_TRUE(ReadCalIndex(dai, 255, "T15").ok());
  EXPECT_EQ(Records.CalIndexRec.StartDays[4095], 7777);
  ASSERT_TRUE(ReadCalIndex(dai, 0, "T15").ok());
  // The first block still has its own start day, so the entry in the last block did not wrap round
  // onto it.
  EXPECT_EQ(Records.CalIndexRec.StartDays[0], State.Today);
}

TEST_F(CalFilesTest, LogFilesFollowTheDayNotTheMonthTexts) {
  struct Case {
    int year, month, day;
    const char* name;
  };
  // Reworded month names do not rename the logs.
  Tables.MonthNames[2] = "M\xE4rz";
  Tables.MonthAbbrevs[2] = "M\xE4r";
  for (const Case& c : std::vector<Case>{{1999, 12, 31, "DEC99LOG"}, {2000, 1, 1, "JAN00LOG"}, {2005, 3, 15, "MAR05LOG"}}) {
    SetLogFileNames(DayNumberOfDate(c.year, c.month, c.day));
    EXPECT_EQ(Paths.LogPath.str(), PathOf(std::string(c.name) + ".DAF"));
    EXPECT_EQ(Paths.LogIndexPath.str(), PathOf(std::string(c.name) + ".DAI"));
  }
  // A log copied from another machine in lower case is found as it is.
  WriteBytes(PathOf("mar05log.daf"), std::vector<uint8_t>(2048, 0));
  WriteBytes(PathOf("mar05log.dai"), std::vector<uint8_t>(16384, 0));
  SetLogFileNames(DayNumberOfDate(2005, 3, 1));
  EXPECT_EQ(Paths.LogPath.str(), PathOf("mar05log.daf"));
  EXPECT_EQ(Paths.LogIndexPath.str(), PathOf("mar05log.dai"));
  // There is no .DAQ in the directory to match, so the name is built in upper case, although the
  // log itself was found in lower case.
  EXPECT_EQ(CalCompanionPath(Paths.LogPath.view(), "DAQ"), PathOf("MAR05LOG.DAQ"));
}

TEST_F(CalFilesTest, LogModeMakesTheMonthsLogWhenMissing) {
  State.LogMode = true;
  SetLogFileNames(DayNumberOfDate(2005, 4, 2));
  // During a batch run the selection must not create files. The same call without the flag,
  // further down, does create them.
  State.BatchRunActive = true;
  SelectCalendarFiles();
  EXPECT_FALSE(fs::exists(PathOf("APR05LOG.DAF")));

  State.BatchRunActive = false;
  SelectCalendarFiles();
  // The new log has the shape of a fresh schedule: a header record and one empty index block.
  EXPECT_EQ(FileSize(PathOf("APR05LOG.DAF")), 1024);
  EXPECT_EQ(FileSize(PathOf("APR05LOG.DAI")), 16384);
  EXPECT_EQ(CalFiles.CalDataFile, PathOf("APR05LOG.DAF"));
  EXPECT_EQ(CalFiles.CalQuickFile, PathOf("APR05LOG.DAQ"));

  // Outside log mode the schedule is chosen and its first block read.
  test::WriteSmallSchedule(dir_.str(), State.Today);
  State.LogMode = false;
  // Wiped so that the start day found below must come from the selection reading the first block.
  Records.CalIndexRec = TCalIndexRecord{};
  SelectCalendarFiles();
  EXPECT_EQ(CalFiles.CalDataFile, Sched());
  EXPECT_EQ(Records.CalIndexRec.StartDays[0], State.Today);
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(CalFilesTest, ADateTypedInLogModeChoosesItsMonthsLog) {
  // Outside log mode nothing is chosen.
  EXPECT_TRUE(SelectLogForDate("4/20/05"));
  EXPECT_TRUE(Paths.LogPath.empty());

  State.LogMode = true;
  EXPECT_TRUE(SelectLogForDate("4/20/05"));
  EXPECT_EQ(Paths.LogPath.str(), PathOf("APR05LOG.DAF"));
  EXPECT_EQ(CalFiles.CalDataFile, PathOf("APR05LOG.DAF"));
  EXPECT_EQ(FileSize(PathOf("APR05LOG.DAF")), 1024);
  EXPECT_TRUE(dialogs_.empty());

  // Not a date: the date message, and the month in use stays.
  EXPECT_FALSE(SelectLogForDate("4/45/05"));
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(Paths.LogPath.str(), PathOf("APR05LOG.DAF"));
}

TEST_F(CalFilesTest, WorkInTheSecondDataDirectoryMarksRecordsAsChangedOffline) {
  struct Case {
    const char* remote;
    bool inSecond, carryForward;
    uint8_t mark;
  };
  int32_t n = 0;
  // The mark is set in just one of the four cases: a remote directory is named, work is not in the
  // second directory, and no carry-forward is running. Each of the other rows changes one of these
  // conditions.
  for (const Case& c : std::vector<Case>{{"", false, false, 0}, {"/remote", false, false, 1},
                                         {"/remote", true, false, 0}, {"/remote", false, true, 0}}) {
    Paths.RemoteDir.assign(c.remote);
    State.InSecondDataDir = c.inSecond;
    State.CarryForwardActive = c.carryForward;
    n = Append([](TEventRecord& r) { r.BeginDate = 7000; });
    // The record is read back so that the mark is checked as stored, not just as it stood in the
    // buffer.
    ASSERT_TRUE(ReadCalRecord(Sched(), n, "T16").ok());
    EXPECT_EQ(Records.EventRec.OfflineChanged, c.mark) << c.remote << c.inSecond << c.carryForward;
  }
}

TEST_F(CalFilesTest, RecordsReadInRunsComeWholeAndInOrder) {
  const int first = DayNumberOfDate(2004, 1, 1);
  // The generator computes an event from its number and these arguments, so the checks can rebuild
  // the expected record without keeping 2000 of them. The arguments here and in GeneratedEvent
  // must stay the same.
  ASSERT_TRUE(test::WriteLargeSchedule(Sched(), 2000, first, 700, 13, State.Today));
  CalSetReader reader;
  ASSERT_TRUE(reader.Open(Sched(), "T18").ok());
  struct Case {
    const char* what;
    std::vector<int32_t> ns;
    std::vector<int32_t> missing;  // past the end: reported, left out
  };
  std::vector<int32_t> longRun, spread;
  for (int32_t n = 100; n < 700; ++n) longRun.push_back(n);  // longer than one read takes
  // The step varies between 3 and 19, which mixes records close enough to be read together with
  // others that need a read of their own.
  for (int32_t n = 1; n <= 2000; n += 3 + n % 17) spread.push_back(n);  // gaps below and above the read-along limit
  const Case cases[] = {
      {"one record", {1}, {}},
      {"neighbours and far apart", {2, 3, 5, 9, 18, 40, 1999, 2000}, {}},
      {"a long run", longRun, {}},
      {"spread over the file", spread, {}},
      {"a run reaching past the end", {1995, 1998, 2000, 2001, 2004}, {2001, 2004}},
  };
  for (const Case& c : cases) {
    dialogs_.clear();
    std::vector<int32_t> seen;
    // Unlike ReadRecords, this function is not called for a record past the end. Such a record
    // shows only in the returned status and the report.
    const platform::IoStatus st = reader.ReadRecordRuns(c.ns, [&](int32_t n, const TEventRecord& rec) {
      seen.push_back(n);
      EXPECT_EQ(EncodeRecord(rec), EncodeRecord(test::GeneratedEvent(n, first, 700, 13))) << c.what << " " << n;
    });
    std::vector<int32_t> want;
    // The expected order is the order asked for, with the missing numbers taken out.
    for (int32_t n : c.ns)
      if (std::find(c.missing.begin(), c.missing.end(), n) == c.missing.end()) want.push_back(n);
    EXPECT_EQ(seen, want) << c.what;
    EXPECT_EQ(st.ok(), c.missing.empty()) << c.what;
    EXPECT_EQ(Reported("RCR1-T18"), !c.missing.empty()) << c.what;
  }
}

// Runs of records far apart go to the file many in one call: a read that
// fails among them is read again record by record, and the runs after it
// still come from the batch.
TEST_F(CalFilesTest, ARunThatFailsAmongManyReadAtOnceIsReadAgainRecordByRecord) {
  const int first = DayNumberOfDate(2004, 1, 1);
  ASSERT_TRUE(test::WriteLargeSchedule(Sched(), 3000, first, 700, 13, State.Today));
  std::vector<int32_t> ns;
  // The numbers are 5, 25, 45 and so on up to 2985. With 19 unused records between two of them,
  // joining neighbours into one read does not happen.
  for (int32_t n = 5; n <= 3000; n += 20) ns.push_back(n);  // one record a run, 150 runs
  struct Case {
    const char* what;
    int failFrom, failTo;  // the reads of the .DAF that fail (counted from 1)
    size_t seen;           // records given before the reading ends
    bool failed;
  };
  // A single failure is made good by the second attempt, so all 150 records arrive and nothing is
  // reported. When reads keep failing from the tenth on, the second attempt fails too, and the
  // reading ends with the nine records before it.
  const Case cases[] = {
      {"one read fails", 3, 3, ns.size(), false},
      {"the first read fails", 1, 1, ns.size(), false},
      {"every read fails from the tenth on", 10, INT32_MAX, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.clear();
    CalSetReader reader;
    // Opened before the hook is set, so the count covers just the reads of the records.
    ASSERT_TRUE(reader.Open(Sched(), "T19").ok());
    int reads = 0;
    const std::string path = Sched();
    platform::SetFileFaultHook([&](platform::FileOp op, std::string_view p) {
      // Operations other than reads, and files other than the .DAF, pass untouched and are not
      // counted. Zero lets the operation go ahead; another value is the error it reports.
      if (op != platform::FileOp::kRead || p != path) return 0;
      ++reads;
      return reads >= c.failFrom && reads <= c.failTo ? EIO : 0;
    });
    std::vector<int32_t> seen;
    const platform::IoStatus st = reader.ReadRecordRuns(ns, [&](int32_t n, const TEventRecord& rec) {
      seen.push_back(n);
      EXPECT_EQ(EncodeRecord(rec), EncodeRecord(test::GeneratedEvent(n, first, 700, 13))) << n;
    });
    // Removed before the checks, because the hook refers to locals of this loop and would also
    // disturb later file access.
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(seen, std::vector<int32_t>(ns.begin(), ns.begin() + std::ptrdiff_t(c.seen)));
    EXPECT_EQ(st.ok(), !c.failed);
    EXPECT_EQ(Reported("RCR1-T19"), c.failed);
  }
}

TEST_F(CalFilesTest, AScanReadsEveryRecordInOrderInLargePieces) {
  const int first = DayNumberOfDate(2004, 1, 1);
  ASSERT_TRUE(test::WriteLargeSchedule(Sched(), 5000, first, 700, 11, State.Today));
  EXPECT_EQ(test::CalSetDisagreements(Sched()), std::vector<std::string>{});
  CalSetReader reader;
  ASSERT_TRUE(reader.Open(Sched(), "T17").ok());
  int32_t next = 1;
  ASSERT_TRUE(reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
    // The counter ties each call to the number it must carry, so a skipped, repeated or swapped
    // record fails at once.
    EXPECT_EQ(n, next++);
    const TEventRecord want = test::GeneratedEvent(n, first, 700, 11);
    EXPECT_EQ(EncodeRecord(rec), EncodeRecord(want)) << n;
    // Returning false ends the scan without making it an error. Record 4000 is still delivered,
    // which leaves the counter at 4001.
    return n < 4000;  // stops when asked
  }).ok());
  EXPECT_EQ(next, 4001);
  int blocks = 0;
  ASSERT_TRUE(reader.IndexBlockCount(blocks).ok());
  // Record 5000 lies in block (5000 - 1) / 4096 = 1, so blocks 0 and 1 exist.
  EXPECT_EQ(blocks, 2);
  bool pastEnd = false;
  TCalIndexRecord block;
  // Reading the block after the last one is not a failure: the status is good and the flag tells
  // the caller that there is nothing more.
  ASSERT_TRUE(reader.ReadIndexBlock(2, block, &pastEnd).ok());
  EXPECT_TRUE(pastEnd);
}

}  // namespace
}  // namespace calvenor
