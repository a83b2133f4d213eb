#include "events/dayscan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/tracelog.h"
#include "platform/files.h"
#include "tests/events/scheduletest.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::Day;
using test::OneTime;
using test::Weekly;

// What a scan of some days gave: the records in the order passed, the
// status, the last result left behind and the messages shown.
struct TScan {
  struct TSeen {
    int32_t N;
    int Begin, End;
    std::string Subject;
    int Start, Span;
    bool operator==(const TSeen&) const = default;
  };
  std::vector<TSeen> Seen;
  int Code = 0;
  std::vector<std::string> Shown;
  bool operator==(const TScan&) const = default;
};

void PrintTo(const TScan& s, std::ostream* os) {
  *os << "code " << s.Code << " seen";
  for (const TScan::TSeen& r : s.Seen) *os << " " << r.N << "(" << r.Begin << "-" << r.End << ")";
  *os << " shown " << s.Shown.size();
}

TEST(ForEachFlagged, GivesEachFlaggedPlaceInOrderAndStopsWhenAsked) {
  struct Case {
    std::vector<int> Flagged;  // places set among n
    int N;
    int StopAfter;  // fn returns false at this call (1 = the first), 0: never
  } cases[] = {
      {{}, 0, 0},           {{}, 21, 0},          {{0}, 1, 0},         {{7, 8}, 16, 0},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 8, 0}, {{3, 15, 16, 19, 20}, 21, 0},  {{20}, 21, 0},
      {{5, 9, 30}, 31, 2},  {{5, 9, 30}, 31, 1},  {{2, 40}, 40, 0},   // a flag past n is not looked at
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> flags(64, 0);
    for (int i : c.Flagged) flags[size_t(i)] = uint8_t(1 + i % 3);
    std::vector<int> seen;
    const bool all = ForEachFlagged(flags.data(), c.N, [&](int i) {
      seen.push_back(i);
      return int(seen.size()) != c.StopAfter;
    });
    std::vector<int> expected;
    for (int i : c.Flagged)
      if (i < c.N && (c.StopAfter == 0 || int(expected.size()) < c.StopAfter)) expected.push_back(i);
    EXPECT_EQ(seen, expected) << c.N;
    EXPECT_EQ(all, c.StopAfter == 0) << c.N;
  }
}

class DayScanTest : public test::ScheduleTest {
 protected:
  // A schedule with many events on a few days around today (more than a
  // batch of reads takes at once), two that last far longer than 255 days,
  // one reaching today and one that ended before, and a recurring event.
  void SetUp() override {
    test::ScheduleTest::SetUp();
    const int32_t t = State.Today;
    std::vector<TEventRecord> records;
    for (int i = 0; i < 40; ++i)
      records.push_back(OneTime(t - 1 + i % 5, t - 1 + i % 5 + i % 3, 'A', "Item " + std::to_string(i)));
    records.push_back(OneTime(t - 400, t + 5, 'D', "Long, reaching"));
    records.push_back(OneTime(t - 400, t - 40, 'D', "Long, ended"));
    records.push_back(Weekly(t - 30, t + 30, 4, "Weekly"));
    records.push_back(OneTime(t + 20, t + 20, 'A', "Later"));
    WriteSchedule(records);
  }

  // The days scanned one record at a time (ForEachEventOnDays) or at once.
  TScan Scan(bool atOnce, int32_t from, int32_t to) {
    TScan out;
    shown_.clear();
    CalSetReader reader;
    EXPECT_TRUE(reader.Open(Sched(), "T1").ok());
    auto take = [&out](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
      out.Seen.push_back({n, rec.BeginDate, rec.EndDate, rec.Description[0].str(), slot.Start, slot.Span});
    };
    const IoStatus st =
        atOnce ? ForEachEventOnDaysAtOnce(reader, from, to, "TI", "TR", take)
               : ForEachEventOnDays(reader, from, to, "TI", "TR", [&](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
                   take(n, rec, slot);
                   return true;
                 });
    out.Code = st.code;
    out.Shown = shown_;
    return out;
  }

  // Both ways give the same scan of each range; the scan at once is returned.
  TScan SameBothWays(int32_t from, int32_t to) {
    const TScan one = Scan(false, from, to);
    const TScan all = Scan(true, from, to);
    EXPECT_EQ(all, one) << from << ".." << to;
    return all;
  }
};

TEST_F(DayScanTest, ReadingTheRecordsAtOncePassesTheSameRecordsInTheSameOrder) {
  const int32_t t = State.Today;
  struct Case {
    int32_t From, To;
    size_t Records;  // passed by the scan
  };
  const Case cases[] = {
      {t, t, 14},            // the day's items and the long event reaching it
      {t - 1, t, 17},        // yesterday and today, as the alarm list asks
      {t + 2, t + 6, 25},    // later days, events lasting several days among them
      {t - 300, t - 300, 2}, // only the long events
      {t + 100, t + 100, 0}, // a capped span that the records show ended
      {t + 20, t + 20, 1},
      {t + 1, t, 0},         // an empty range
  };
  for (const Case& c : cases) {
    const TScan scan = SameBothWays(c.From, c.To);
    EXPECT_EQ(scan.Seen.size(), c.Records) << c.From - t << ".." << c.To - t;
    EXPECT_EQ(scan.Code, 0);
    EXPECT_TRUE(scan.Shown.empty());
  }
}

TEST_F(DayScanTest, RecordsCutOffTheDataFileDuringTheScanAreReportedAndPassedOverAlike) {
  // Another station cuts the last six records off the .DAF while the scan
  // reads it (right before its first record read).
  const uintmax_t whole = fs::file_size(Sched());
  TScan scans[2];
  for (bool atOnce : {false, true}) {
    fs::resize_file(Sched(), whole);
    bool cut = false;
    platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
      if (op == platform::FileOp::kRead && path.ends_with("SCHED.DAF") && !cut) {
        cut = true;
        fs::resize_file(Sched(), whole - 6 * 1024);
      }
      return 0;
    });
    scans[atOnce] = Scan(atOnce, State.Today - 1, State.Today + 4);
    platform::SetFileFaultHook(nullptr);
  }
  EXPECT_EQ(scans[1], scans[0]);
  const TScan& scan = scans[1];
  EXPECT_EQ(scan.Code, platform::kIoReadPastEnd);
  // Records 39 to 41 of the range are gone (items 38 and 39 and the long
  // event reaching today); each is reported.
  ASSERT_FALSE(scan.Shown.empty());
  EXPECT_NE(scan.Shown.front().find("RCR1-TR"), std::string::npos) << scan.Shown.front();
  ASSERT_EQ(scan.Seen.size(), 38u);  // items 0 to 37, records 1 to 38
  EXPECT_EQ(scan.Seen.back().N, 38);
}

TEST_F(DayScanTest, ReadsThatFailAreReportedAlike) {
  // Every read of the .DAF fails, or every read of the .DAI; or the drive
  // goes away at the first record read and stays away. The scan is told
  // once, not once for each of the day's records.
  struct Case {
    const char* failing;
    int error;
    bool gone;  // every operation fails from the first read on
  } cases[] = {{"SCHED.DAF", EIO, false}, {"SCHED.DAI", EIO, false}, {"SCHED.DAF", ENOTCONN, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + " " + std::to_string(c.error));
    bool gone = false;
    platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
      if (op == platform::FileOp::kRead && path.ends_with(c.failing)) gone = c.gone;
      return gone || (op == platform::FileOp::kRead && path.ends_with(c.failing)) ? c.error : 0;
    });
    for (bool atOnce : {false, true}) {
      gone = false;
      const TScan scan = Scan(atOnce, State.Today - 1, State.Today);
      EXPECT_TRUE(scan.Seen.empty()) << atOnce;
      EXPECT_NE(scan.Code, 0) << atOnce;
      int told = 0;
      for (const std::string& shown : scan.Shown) told += shown.find("RC") != std::string::npos;
      EXPECT_EQ(told, 1) << atOnce << ::testing::PrintToString(scan.Shown);
    }
    platform::SetFileFaultHook(nullptr);
  }
}

}  // namespace
}  // namespace calvenor
