/*
 * Checks the fixed-width records that stand for the lines of the month and week pictures, and the
 * files that mirror them. Records are built from events or holidays, stored in the global MonthMap
 * and WeekMap at an index made from day and line, and read back as record numbers. The caller's
 * `line` counter runs through the writing calls of one day, and the sort needs its final value.
 * The maps live in memory until a reset or a flush puts them on disk as 256 records of 51 bytes, a
 * length byte and 50 characters.
 */
#include "screens/screenmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/tracelog.h"
#include "platform/heldir.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

// The maps, paths and settings used here are globals, so each test starts from blank maps and a
// temporary directory of its own.
class ScreenMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PersonalConfig = TPersonalConfig{};
    Paths.DataDir = dir_.str();
    // The initials become the extension of the map files, hence MB.AB and WB.AB below.
    State.CurrentUserInitials = "AB";
    // AddEventLines stores nothing while this is false.
    MonthMapWriting = true;
    MonthMap.Fill(MapTextLine(kScreenMapBlankLine));
    WeekMap.Fill(MapTextLine(kScreenMapBlankLine));
  }
  void TearDown() override {
    PersonalConfig = TPersonalConfig{};
    Paths.DataDir = "";
    State.CurrentUserInitials = "";
    MonthMapWriting = false;
  }
  // Reads in binary so that length bytes and zero bytes arrive unchanged. A missing file gives an
  // empty string, so callers check the size before they index into it.
  std::string FileBytes(const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  test::TempDir dir_;
  // The two ends of the month map: at eight lines a day the 1st has records 0 to 7 and the 31st
  // has (31 - 1) * 8 = 240 to 247.
  const int32_t may31_ = DayNumberOfDate(2026, 5, 31);
  const int32_t may1_ = DayNumberOfDate(2026, 5, 1);
};

TEST_F(ScreenMapTest, MonthRecordLayouts) {
  const TMapLine evLine = MonthEventRecord(930, 1234, "Dentist", 'C', 2);
  std::string ev = MapRecordText(evLine);
  ASSERT_EQ(ev.size(), 50u);
  // Four digits of time, then the last two digits of the record number: 930 and 1234 give "0930"
  // and "34". The whole number follows the 36 characters of text.
  EXPECT_EQ(ev.substr(0, 6), "093034");
  EXPECT_EQ(ev.substr(6, 36), "Dentist" + std::string(29, ' '));
  EXPECT_EQ(ev.substr(42, 6), "001234");
  EXPECT_EQ(ev[48], 'C');
  EXPECT_EQ(ev[49], '\x02');
  EXPECT_EQ(MonthRecordNo(evLine), 1234);
  EXPECT_EQ(MapRecordText(MonthEventRecord(0, 5, std::string(40, 'x'), 'A', 0)).substr(0, 6), "000005");
  EXPECT_EQ(MapRecordText(MonthEventRecord(0, 5, std::string(40, 'x'), 'A', 0)).size(), 50u);  // text cut to 36

  std::string blank = MapRecordText(BlankMonthRecord());
  EXPECT_EQ(blank, std::string(42, ' ') + "000000" + std::string(2, '\0'));
  EXPECT_EQ(MonthRecordNo(BlankMonthRecord()), 0);
  std::string hol = MapRecordText(HolidayMonthRecord("Easter"));
  EXPECT_EQ(hol.substr(0, 6), "000000");
  EXPECT_EQ(hol.substr(6, 36), "Easter" + std::string(30, ' '));
  // The holiday number, sign included, just fills the six-character number field, and "00" takes
  // the last two places.
  EXPECT_EQ(hol.substr(42), "-3276600");
  EXPECT_EQ(MonthRecordNo(HolidayMonthRecord("Easter")), kHolidayLineNo);
  EXPECT_EQ(MonthRecordNo(MapTextLine(kScreenMapBlankLine)), 0);  // the start-up form is shorter
  EXPECT_EQ(MapRecordText(MapTextLine(kScreenMapBlankLine)), kScreenMapBlankLine);
}

TEST_F(ScreenMapTest, HolidayTextIsShortened) {
  // The text is cut at the first "(" or "-", and a blank before the cut stays, as in "St. John ".
  struct Case { const char* in; const char* out; } cases[] = {
      {"Easter Monday", "Easter Monday"},
      {"St. John (Baptist) - local", "St. John "},
      {"New-Year", "New"},
      {"Feast (Eve)", "Feast "},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortHolidayText(c.in), c.out) << c.in;

  int line = 0;
  WriteHolidayLine(MonthMap, may1_, "X", line);  // one character: not written
  EXPECT_EQ(line, 0);
  WriteHolidayLine(MonthMap, may1_, "Labour Day", line);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 0), kHolidayLineNo);
}

TEST_F(ScreenMapTest, CellHoldsEightLinesAndKeepsTwoPerEvent) {
  int line = 0;
  // `line` is taken by reference and moves on by the lines stored: two here, though three texts
  // are given.
  AddEventLines(may31_, line, 800, 11, {"first part", "second", "third is dropped"}, 'A', 0);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(MonthMap.Read(240).Text, "first part");
  EXPECT_EQ(MonthMap.Read(241).Text, " second");  // a continuation line
  for (int32_t no = 20; no < 30; ++no) AddEventLines(may31_, line, 900, no, {"ev"}, 'A', 0);
  EXPECT_EQ(line, 8);  // the 31st uses records 240..247 and no more
  EXPECT_EQ(ReadCellMap(MonthMap, may31_, 7), 25);
  EXPECT_EQ(MonthMap.Read(248), MapTextLine(kScreenMapBlankLine));
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 3), 0);  // a line never painted

  MonthMapWriting = false;  // the year print paints without event lines
  line = 0;
  AddEventLines(may1_, line, 800, 99, {"x"}, 'A', 0);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 0), 0);
}

TEST_F(ScreenMapTest, DayLinesSortHolidayFirstThenTimeWithContinuations) {
  int line = 0;
  AddEventLines(may1_, line, 1400, 7, {"afternoon"}, 'A', 0);
  AddEventLines(may1_, line, 900, 123456, {"morning meeting", "with the board"}, 'B', 4);
  WriteHolidayLine(MonthMap, may1_, "Labour Day", line);
  // Written by index, past the helpers, so `line` has to be moved on by hand. The sort is then
  // given five lines: two first lines, one continuation, the holiday and this blank.
  MonthMap.Write((DayOf(may1_) - 1) * 8 + line++, BlankMonthRecord());
  std::vector<TMapLine> sorted = SortDayLines(MonthMap, may1_, line);
  ASSERT_EQ(sorted.size(), 4u);  // the blank line is dropped
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 0), kHolidayLineNo);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 1), 123456);
  EXPECT_TRUE(MonthMap.Read(2).Continues);
  // In the file's form the continuation has a "z" where Text has its leading blank. The six
  // characters before it are the time and number digits.
  EXPECT_EQ(MapRecordText(MonthMap.Read(2)).substr(6, 15), "zwith the board");  // as the file holds it
  EXPECT_EQ(sorted[2].Text, " with the board");
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 2), 123456);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 3), 7);
}

// A text that begins with "z" is the text of a first line, shown whole.
TEST_F(ScreenMapTest, ALineBeginningWithZIsNoContinuation) {
  int line = 0;
  AddEventLines(may1_, line, 0, 9, {"zoo trip"}, 'A', 0);
  const std::vector<TMapLine> sorted = SortDayLines(MonthMap, may1_, line);
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_FALSE(sorted[0].Continues);
  EXPECT_EQ(sorted[0].Text, "zoo trip");
}

TEST_F(ScreenMapTest, BlankingAndResetOnlyInTheFullMonthState) {
  int line = 0;
  AddEventLines(may1_, line, 800, 42, {"a", "b"}, 'A', 0);
  AddEventLines(may1_, line, 900, 43, {"c"}, 'A', 0);
  ClearMonthMapEntries(may1_, 42);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 0), 0);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 1), 0);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 2), 43);

  // Outside state 0 both calls must do nothing, neither touching the map in memory nor creating
  // the file.
  PersonalConfig.ScreenState = 1;  // split: the map is left as it is
  BlankDayMapLines(may1_);
  ResetCellMap();
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 2), 43);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "MB.AB"));

  PersonalConfig.ScreenState = 0;
  BlankDayMapLines(may1_);
  EXPECT_EQ(ReadCellMap(MonthMap, may1_, 2), 0);
  ResetCellMap();
  std::string bytes = FileBytes("MB.AB");
  ASSERT_EQ(bytes.size(), 256u * 51);
  // Each record in the file is led by its length, so the first blank record fills bytes 1 to 50.
  EXPECT_EQ(bytes[0], char(50));
  EXPECT_EQ(bytes.substr(1, 50), MapRecordText(BlankMonthRecord()));
}

TEST_F(ScreenMapTest, WeekRecordsAndLookup) {
  const int32_t monday = DayNumberOfDate(2026, 5, 4);
  // The week map has 36 lines a day from Monday on: Sunday's last line is 6 * 36 + 35 = 251, which
  // still fits in the 256 records.
  ASSERT_EQ(WeekMapIndex(monday, 0), 0);
  ASSERT_EQ(WeekMapIndex(monday + 6, 35), 251);
  ResetWeekMap(0);
  struct Case { TMapLine record; int32_t want; } cases[] = {
      {WeekEventRecord("Visit", 77, 'A', 0), 77},
      {WeekNoTextRecord(88), 0},  // blank text: 0 even with digits behind it
      {WeekHolidayRecord("Whit Monday"), kHolidayLineNo},
      {WeekMoreRecord(), kMoreLineNo},
      {BlankWeekRecord(), 0},
      {TMapLine{}, 0},
  };
  int line = 0;
  for (const Case& c : cases) WeekMap.Write(WeekMapIndex(monday + 2, line++), c.record);
  line = 0;
  // Holiday and "more" lines come back as their own negative numbers, so a caller must tell them
  // from event records. Blank and empty records give 0.
  for (const Case& c : cases) EXPECT_EQ(LookUpWeekMapLine(WeekMap, monday + 2, line++), c.want) << MapRecordText(c.record);
  // The records as the file holds them.
  const std::string blank40(40, ' ');
  EXPECT_EQ(MapRecordText(WeekEventRecord("Visit", 77, 'A', 1)), "Visit" + std::string(35, ' ') + "000077A\x01");
  EXPECT_EQ(MapRecordText(WeekNoTextRecord(88)), blank40 + "000088");
  EXPECT_EQ(MapRecordText(WeekHolidayRecord("Whit Monday")), "Whit Monday" + std::string(29, ' ') + "-3276600");
  EXPECT_EQ(MapRecordText(WeekMoreRecord()), std::string(39, ' ') + "*-32767");
  EXPECT_EQ(MapRecordText(BlankWeekRecord()), blank40 + "000000" + std::string(2, '\0'));
  EXPECT_EQ(MapRecordText(PersonLettersRecord({'A', 'B', 'C'})), "A,B,C");
  // Forty letters with their commas would take 79 characters; the record is cut at 50.
  EXPECT_EQ(MapRecordText(PersonLettersRecord(std::vector<char>(40, 'x'))).size(), 50u);

  ResetWeekMap(2);  // the time-block views: empty records
  EXPECT_EQ(WeekMap.Read(0).Text, "");
  std::string bytes = FileBytes("WB.AB");
  ASSERT_EQ(bytes.size(), 256u * 51);
  // An empty record has length 0 but still takes its full 51 bytes, so the file size does not
  // change.
  EXPECT_EQ(bytes[0], '\0');
}

TEST_F(ScreenMapTest, MapIsNeverWrittenThroughALinkUnderItsName) {
  const auto target = dir_ / "elsewhere.txt";
  { std::ofstream(target) << "keep me"; }
  std::filesystem::create_symlink(target, dir_ / "MB.AB");
  ResetCellMap();
  // The link itself is replaced by a regular file. Writing through it would have overwritten the
  // target's "keep me".
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ / "MB.AB"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "MB.AB"), 256u * 51);
  std::ifstream in(target);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "keep me");
}

// A flush whose map the file holds already leaves the file in place; any
// difference, a missing file or a link under the map's name is written anew.
TEST_F(ScreenMapTest, FlushRewritesTheFileOnlyWhenItDoesNotHoldTheMap) {
  namespace fs = std::filesystem;
  // ResetCellMap writes the file in this state only, and the test needs one to start from.
  PersonalConfig.ScreenState = 0;
  ResetCellMap();
  const fs::path file = dir_ / "MB.AB", second = dir_ / "second-name";
  // The file as it is now keeps a second name, so that a file put in its
  // place is another file (not one given its number again).
  fs::create_hard_link(file, second);
  // The inode number shows whether the file was replaced: it stays the same if the file is left
  // alone and differs once a new file takes the name.
  const auto fileNumber = [&] {
    platform::FileStamp stamp;
    EXPECT_TRUE(platform::GetFileStamp(file.string(), stamp).ok());
    return stamp.inode;
  };
  const uint64_t first = fileNumber();
  // A flush reports its result twice, in the returned status and in the global LastIOResult, and
  // both must show success.
  auto flushed = [] {
    const platform::IoStatus st = MonthMap.Flush();
    return st.ok() && LastIOResult == 0;
  };

  MonthMap.Write(3, MonthMap.Read(3));  // the same line again
  ASSERT_TRUE(flushed());
  EXPECT_EQ(fileNumber(), first);

  int line = 0;
  AddEventLines(may1_, line, 800, 42, {"Visit"}, 'A', 0);
  ASSERT_TRUE(flushed());
  EXPECT_NE(fileNumber(), first);
  EXPECT_EQ(FileBytes("MB.AB"), MonthMap.FileImage());

  struct Change {
    const char* name;
    std::function<void()> apply;
  } changes[] = {
      {"changed by another", [&] { std::ofstream(file, std::ios::binary) << MonthMap.FileImage().substr(0, 51); }},
      {"same length, one byte differs",
       [&] {
         std::string bytes = MonthMap.FileImage();
         // Byte 7 is the first text character of record 0, after the length byte and six digits,
         // so the "V" of "Visit" becomes "x". The size still matches, and only a comparison of the
         // contents can find it.
         bytes[7] = 'x';
         std::ofstream(file, std::ios::binary) << bytes;
       }},
      {"removed", [&] { fs::remove(file); }},
      {"a link to a file holding the map",
       [&] {
         { std::ofstream(dir_ / "elsewhere", std::ios::binary) << MonthMap.FileImage(); }
         fs::remove(file);
         // Read through the link, the bytes equal the map, so comparing contents alone would leave
         // the link in place.
         fs::create_symlink(dir_ / "elsewhere", file);
       }},
  };
  for (const Change& c : changes) {
    c.apply();
    // Puts the same line back, so the map's contents stay as they were and only the file differs
    // from them.
    MonthMap.Write(3, MonthMap.Read(3));
    ASSERT_TRUE(flushed()) << c.name;
    EXPECT_FALSE(fs::is_symlink(file)) << c.name;
    EXPECT_EQ(FileBytes("MB.AB"), MonthMap.FileImage()) << c.name;
  }
}

}  // namespace
}  // namespace calvenor
