/*
 * Checks the shared record blocks at byte level: their sizes, the offset of each field, and what
 * the clearing routines zero or leave alone. The clearing tests fill a global record with nonzero
 * bytes, run the routine, then encode the record again and look at the bytes. Records, Tables and
 * Work are globals shared by the tests, so some tests put back a default record at the end.
 */
#include "core/shared.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/recordtest.h"

namespace calvenor {
namespace {

using test::ExpectFields;

TEST(SharedRecordLayouts, CoverTheirBlocks) {
  EXPECT_EQ(CheckLayout<TRecentIds>(), "");
  EXPECT_EQ(CheckLayout<TEventClipboard>(), "");
  EXPECT_EQ(CheckLayout<TDueAlarms>(), "");
  EXPECT_EQ(CheckLayout<TTimeSlipRecord>(), "");
  EXPECT_EQ(CheckLayout<TWorkstationInfo>(), "");
  EXPECT_EQ(TRecentIds::kSize, 222u);
  EXPECT_EQ(TEventClipboard::kSize, 62u);
  EXPECT_EQ(TDueAlarms::kSize, 120u);
  EXPECT_EQ(TTimeSlipRecord::kSize, 40u);
  EXPECT_EQ(TWorkstationInfo::kSize, 208u);
}

// The editor addresses the recent values also by byte offset (+130 is the
// date slot ...): the slots must sit where those offsets point.
TEST(SharedRecordLayouts, RecentIdsSlotsAtTheirOffsets) {
  // Each entry is offset, size and name. Fourteen 13-byte slots fill 0 to 181, so slot 10, Date,
  // starts at 10 * 13 = 130; the smaller fields and Payee end at 196 + 26 = 222, the block size.
  ExpectFields<TRecentIds>({
      {0, 13, "CardId"},          {13, 13, "Account"},       {26, 13, "Amount"},
      {39, 13, "Category"},       {52, 13, "People"},        {65, 13, "BeginTime"},
      {78, 13, "EndTime"},        {91, 13, "AlarmTime"},     {104, 13, "Hours"},
      {117, 13, "Rate"},          {130, 13, "Date"},         {143, 13, "ChequeNumber"},
      {156, 13, "DebitAccount"},  {169, 13, "CreditAccount"}, {182, 6, "DebitBalance"},
      {188, 6, "CreditBalance"},  {194, 1, "LastLogType"},   {195, 1, "LastScheduleType"},
      {196, 26, "Payee"},
  });
}

TEST(SharedRecordLayouts, TimeSlipAndClipboardFields) {
  ExpectFields<TTimeSlipRecord>({
      {0, 4, "StartSecs"},
      {4, 4, "StopSecs"},
      {8, 4, "ElapsedSecs"},
      {12, 4, "RunStart"},
      {16, 4, "CarrySecs"},
      {20, 4, "EventNum"},
      {24, 2, "SlipDate"},
      {26, 13, "Label"},
      {39, 1, "Running"},
  });
  ExpectFields<TEventClipboard>({{0, 2, "Day"}, {2, 60, "RecNums"}});
  ExpectFields<TDueAlarms>({{0, 40, "Times"}, {40, 80, "RecNums"}});
}

template <class R>
void Fill(R& rec, uint64_t seed) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937_64 rng(seed);
  std::vector<uint8_t> b(R::kSize);
  for (auto& x : b) x = uint8_t(rng() | 1);  // no zero byte, so clearing shows
  DecodeRecord(b.data(), rec);
}

template <class R>
bool AllZero(const R& rec) {
  // Goes over the encoded bytes rather than the fields, so text bytes count as well as numbers.
  for (uint8_t x : EncodeRecord(rec))
    if (x != 0) return false;
  return true;
}

TEST(RecordInitialisers, ClearRecentIdsAndAlarmTableZeroEveryByte) {
  Fill(Records.RecentIds, 1);
  Fill(Records.DueAlarms, 2);
  ClearRecentIds();
  EXPECT_TRUE(AllZero(Records.RecentIds));
  // The alarm table still holds its fill here, which shows that clearing the recent values does
  // not reach into it.
  EXPECT_FALSE(AllZero(Records.DueAlarms));
  ClearAlarmTable();
  EXPECT_TRUE(AllZero(Records.DueAlarms));
}

TEST(RecordInitialisers, ResetStopwatchKeepsTheSlipsItem) {
  Fill(Records.TimeSlipRec, 3);
  const auto before = EncodeRecord(Records.TimeSlipRec);
  ResetStopwatch();
  const auto after = EncodeRecord(Records.TimeSlipRec);
  // Bytes 0 to 23 are the six four-byte fields from StartSecs to EventNum, and 39 is Running.
  // SlipDate and Label, bytes 24 to 38, must survive.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(after[i], 0) << "byte " << i;
  EXPECT_EQ(after[39], 0);
  for (size_t i = 24; i < 39; ++i) EXPECT_EQ(after[i], before[i]) << "byte " << i;
  Records.TimeSlipRec = TTimeSlipRecord{};
}

TEST(QuarterHoursTable, HoldsTheQuarterHoursOfADay) {
  FillQuarterHours();
  const auto& q = Tables.QuarterHours;
  // Entry j is j * 15 minutes written as hours * 100 + minutes: 47 is 705 minutes, 11:45, so 1145.
  const std::pair<int, int> cases[] = {{0, 0},     {1, 15},    {2, 30},    {3, 45},   {4, 100},
                                       {5, 115},   {47, 1145}, {48, 1200}, {95, 2345}, {96, 2400}};
  for (auto [j, hhmm] : cases) EXPECT_EQ(q[size_t(j)], hhmm) << j;
  for (size_t j = 1; j <= 96; ++j) {
    EXPECT_GT(q[j], q[j - 1]) << j;
    EXPECT_LT(q[j] % 100, 60) << j;
  }
  EXPECT_EQ(q[97], 0);  // the block's spare entries stay empty
}

TEST(SharedBlocks, StringBlocksKeepTheirCapacity) {
  // A block of n bytes holds at most n - 1 characters; longer texts are cut.
  const std::string long_text(300, 'x');
  Work.PickListStartKey = long_text;
  Work.LockLine = long_text;
  Records.WorkstationInfo.MachineIdentity = long_text;
  EXPECT_EQ(Work.PickListStartKey.size(), 12u);
  EXPECT_EQ(Work.LockLine.size(), 120u);
  EXPECT_EQ(Records.WorkstationInfo.MachineIdentity.size(), 15u);
  Work = TWorkTexts{};
  Records.WorkstationInfo = TWorkstationInfo{};
}

}  // namespace
}  // namespace calvenor
