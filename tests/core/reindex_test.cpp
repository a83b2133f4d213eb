#include "core/reindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/recordtest.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/netdrive.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// A data directory with a schedule and this month's log, made by the
// writers; every message box is noted and answered with its default.
class ReindexTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    State.Today = DayNumberOfDate(2005, 3, 10);
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});
    test::CollectMessageTexts(dialogs_);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    platform::ClearTestClock();
    State = TStartupState{};
    Paths = TPathTable{};
  }

  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }
  // The bytes of the three companions of a set.
  std::map<std::string, std::string> Companions(const std::string& daf) const {
    std::map<std::string, std::string> bytes;
    for (const char* ext : {"DAI", "DAE", "DAQ"}) bytes[ext] = test::ReadFile(CalCompanionPath(daf, ext));
    return bytes;
  }
  std::string Told(const std::string& daf) const { return GetText(1912) + daf + GetText(1913); }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
};

// The companions of a set whose .DAF holds events, lost or cut short in any
// way, are built again from the records at the start, byte for byte as the
// writers made them, and the user is told once.
TEST_F(ReindexTest, ShortCompanionsAreRebuiltFromTheRecordsAtTheStart) {
  const std::string daf = PathOf("SCHED.DAF");
  // 5000 events: two index blocks.
  ASSERT_TRUE(test::WriteLargeSchedule(daf, 5000, State.Today - 200, 400, 7, State.Today));
  const auto good = Companions(daf);
  struct Case {
    const char* what;
    const char* ext;
    intmax_t size;  // -1: removed
  };
  const Case cases[] = {
      {"index removed", "DAI", -1},        {"index emptied", "DAI", 0},
      {"second index block lost", "DAI", IndexBlockSize}, {"keys removed", "DAE", -1},
      {"keys cut short", "DAE", 13 * 4000}, {"quick records removed", "DAQ", -1},
      {"quick records cut short", "DAQ", 151 * 4999 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path companion = CalCompanionPath(daf, c.ext);
    if (c.size < 0) fs::remove(companion);
    else fs::resize_file(companion, uintmax_t(c.size));
    EXPECT_TRUE(CalCompanionsShort(daf));
    dialogs_.clear();
    OpenCalendarFiles(PathOf("SCHED"));
    EXPECT_EQ(Companions(daf), good);
    EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], Told(daf));
    // Once rebuilt, the next start says nothing.
    dialogs_.clear();
    EXPECT_FALSE(CalCompanionsShort(daf));
    OpenCalendarFiles(PathOf("SCHED"));
    EXPECT_TRUE(dialogs_.empty());
  }
}

// Companions that are whole but do not fit the records (left from a longer
// file, as a compaction cut short leaves them, or written for another file,
// or garbage, or a link to another file) are built again at the start, as
// short ones are: the calendar shows every event, and the user is told once.
TEST_F(ReindexTest, CompanionsThatDoNotFitTheRecordsAreRebuiltAtTheStart) {
  const std::string daf = PathOf("SCHED.DAF");
  const std::string outside = PathOf("outside.txt");
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"companions of a longer file",
       [&] { fs::resize_file(daf, fs::file_size(daf) - 7 * TEventRecord::kSize); }},
      {"an index of another file of the same length",
       [&] {
         const std::string other = PathOf("OTHER.DAF");
         ASSERT_TRUE(test::WriteLargeSchedule(other, 5000, State.Today - 100, 300, 99, State.Today));
         fs::copy_file(CalCompanionPath(other, "DAI"), CalCompanionPath(daf, "DAI"), fs::copy_options::overwrite_existing);
       }},
      {"an index of random bytes", [&] {
         test::WriteFile(CalCompanionPath(daf, "DAI"), test::NoiseBytes(2 * IndexBlockSize, 5));
       }},
      {"keys of more records", [&] { test::AppendToFile(CalCompanionPath(daf, "DAE"), std::string(13 * 3, '\0')); }},
      {"an index that is a link", [&] {
         fs::remove(CalCompanionPath(daf, "DAI"));
         fs::create_symlink(outside, CalCompanionPath(daf, "DAI"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test::WriteLargeSchedule(daf, 5000, State.Today - 200, 400, 7, State.Today));
    test::WriteFile(outside, std::string(2 * IndexBlockSize, 'o'));
    c.spoil();
    EXPECT_TRUE(CalCompanionsOutOfStep(daf));
    dialogs_.clear();
    OpenCalendarFiles(PathOf("SCHED"));
    EXPECT_EQ(test::CalSetDisagreements(daf), std::vector<std::string>{});
    EXPECT_FALSE(CalCompanionsOutOfStep(daf));
    EXPECT_FALSE(fs::is_symlink(CalCompanionPath(daf, "DAI")));
    EXPECT_EQ(test::ReadFile(outside), std::string(2 * IndexBlockSize, 'o'));  // nothing written through the link
    ASSERT_FALSE(dialogs_.empty());
    EXPECT_EQ(dialogs_.back(), Told(daf));
  }
}

// A card index that does not fit its cards (random bytes, or the index of a
// longer file) is built anew at the start from the cards, with a word.
TEST_F(ReindexTest, CardIndexesThatDoNotFitTheCardsAreRebuiltAtTheStart) {
  std::vector<TCardRecord> cards;
  for (int i = 1; i <= 40; ++i) cards.push_back(test::NewCard("K" + std::to_string(i), "Name " + std::to_string(i)));
  const auto spoils = std::vector<std::pair<const char*, std::function<void(const std::string&)>>>{
      {"random bytes", [](const std::string& dai) { test::WriteFile(dai, test::NoiseBytes(41 * 15, 9)); }},
      {"the index of more cards", [](const std::string& dai) { test::AppendToFile(dai, std::string(15 * 4, 'k')); }},
      {"an index of other cards",
       [](const std::string& dai) {
         std::string bytes = test::ReadFile(dai);
         std::reverse(bytes.begin() + 15, bytes.end());
         test::WriteFile(dai, bytes);
       }},
  };
  for (const auto& [what, spoil] : spoils) {
    SCOPED_TRACE(what);
    test::WriteCardSet(dir_.path(), "PROJ", cards);
    const std::string dai = PathOf("PROJ.DAI");
    const std::string good = test::ReadFile(dai);
    spoil(dai);
    EXPECT_TRUE(CardCompanionsOutOfStep(kProjectCards));
    dialogs_.clear();
    EXPECT_TRUE(RepairCardCompanions(kProjectCards));
    EXPECT_EQ(test::ReadFile(dai), good);
    EXPECT_FALSE(CardCompanionsOutOfStep(kProjectCards));
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], Told(ResolveDataPath(PathOf("PROJ.DAF"))));
  }
}

// A set that one station keeps adding to, looked at by another station
// through another mount of a network drive whose client still holds an older
// size for the .DAF's name (it looked at the name before the records were
// added), is no set out of step: nothing is rebuilt and nobody is told.
class ReindexOnDrivesTest : public ReindexTest, public test::OnDrives {
 protected:
  void SetUp() override {
    ReindexTest::SetUp();
    if (HasFatalFailure()) return;
    if (!ReachDataDir(dir_.path())) GTEST_SKIP() << WhyNotReached();
  }
};

TEST_P(ReindexOnDrivesTest, ASetGrownByAnotherStationIsNotTakenForOneOutOfStep) {
  const std::string written = platform::JoinPath(StationDir(0), "SCHED.DAF");
  const std::string seen = platform::JoinPath(StationDir(1), "SCHED.DAF");
  ASSERT_TRUE(test::WriteLargeSchedule(written, 100, State.Today - 100, 200, 3, State.Today));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    platform::FileInfo looked;
    ASSERT_TRUE(platform::GetFileInfo(seen, looked).ok());
    for (int32_t i = 0; i < 5; ++i) {
      int32_t n = 0;
      ASSERT_TRUE(AppendCalRecordFrom(written, test::GeneratedEvent(100 + 5 * round + i, State.Today, 30, 5), "T", n).ok());
    }
    EXPECT_FALSE(CalCompanionsOutOfStep(seen));
    EXPECT_FALSE(RepairCalendarCompanions(seen));
  }
  EXPECT_TRUE(dialogs_.empty()) << ::testing::PrintToString(dialogs_);
  EXPECT_TRUE(test::CalSetDisagreements(written).empty());
}

CALVENOR_ON_BOTH_DRIVES(ReindexOnDrivesTest);

// A log selected in log mode is repaired the same way; a set holding only its
// header gets empty companions without a word; a .DAF that is missing is no
// set to repair.
TEST_F(ReindexTest, LogsAndSetsWithoutEvents) {
  const std::string log = test::WriteMonthLog(dir_.str(), 2005, 3);
  const auto good = Companions(log);
  fs::resize_file(CalCompanionPath(log, "DAI"), 0);
  State.LogMode = true;
  SetLogFileNames(State.Today);
  SelectCalendarFiles();
  EXPECT_EQ(Companions(log), good);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], Told(log));
  State.LogMode = false;

  dialogs_.clear();
  const std::string empty = PathOf("APR05LOG.DAF");
  ASSERT_TRUE(CreateCalendarSet(empty, State.Today).ok());
  const auto fresh = Companions(empty);
  for (const char* ext : {"DAI", "DAE", "DAQ"}) fs::remove(CalCompanionPath(empty, ext));
  EXPECT_TRUE(RepairCalendarCompanions(empty));
  EXPECT_EQ(Companions(empty), fresh);
  EXPECT_TRUE(dialogs_.empty());

  EXPECT_FALSE(CalCompanionsShort(PathOf("MAY05LOG.DAF")));
  EXPECT_FALSE(RepairCalendarCompanions(PathOf("MAY05LOG.DAF")));
}

// A rebuild gives every record its companions as the records stand, deleted
// ones and a partial record at the end aside (it is not a record).
TEST_F(ReindexTest, RebuildFollowsTheRecordsAsTheyStand) {
  const std::string daf = test::WriteSmallSchedule(dir_.str(), State.Today);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(daf, count).ok());
  {
    std::string bytes = test::ReadFile(daf);
    bytes += std::string(300, 'x');  // a write cut off
    test::WriteFile(daf, bytes);
  }
  for (const char* ext : {"DAI", "DAE", "DAQ"}) test::WriteFile(CalCompanionPath(daf, ext), "");
  TReindexReport report;
  ASSERT_TRUE(ReindexCalendarSet(daf, &report).ok());
  EXPECT_EQ(report.Records, count);
  EXPECT_EQ(report.Blocks, 1);
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
  EXPECT_EQ(fs::file_size(CalCompanionPath(daf, "DAQ")), uintmax_t(count) * TQuickRecord::kSize);
  EXPECT_TRUE(dialogs_.empty());
}

// Copies of the program starting at once on a schedule whose index was lost
// rebuild it once, under the lock "SCHED": one of them says so, the others
// find it whole.
TEST_F(ReindexTest, CopiesStartingAtOnceRebuildOnce) {
  const std::string daf = PathOf("SCHED.DAF");
  ASSERT_TRUE(test::WriteLargeSchedule(daf, 5000, State.Today - 200, 400, 11, State.Today));
  const auto good = Companions(daf);
  fs::remove(CalCompanionPath(daf, "DAI"));
  std::vector<std::unique_ptr<test::ChildProcess>> copies;
  for (int i = 0; i < 6; ++i)
    copies.push_back(std::make_unique<test::ChildProcess>(
        test::HelperProgram("stations", "calvenor_calfiles_station"),
        test::StationArgs(dir_.str(), std::string("S") + char('A' + i), {"open"})));
  int told = 0;
  for (auto& copy : copies) {
    const std::vector<std::string> lines = copy->Lines();
    EXPECT_EQ(copy->Wait(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "opened");
    for (const std::string& line : lines)
      if (line.rfind("message ", 0) == 0) {
        ++told;
        EXPECT_NE(line.find(daf), std::string::npos) << line;
      }
  }
  EXPECT_EQ(told, 1);
  EXPECT_EQ(Companions(daf), good);
  EXPECT_FALSE(fs::exists(PathOf("SCHED.LOK")));
}

// The maintenance's reindex mends what the records got wrong on the way:
// dates (a start stored negative without recurrence, an end before the
// start) and the people of items assigned through a group; the start's
// repair leaves every record as it is. A reminder further ahead than a slot
// holds gets the longest lead, not one taken modulo 256.
TEST_F(ReindexTest, MaintenanceMendsDatesGroupsAndLongReminders) {
  MainConfig = TMainConfig{};
  MainConfig.GroupCodes[0] = "SAL";
  MainConfig.GroupMembers[0][0] = "AB";
  MainConfig.GroupMembers[0][1] = "OFF";  // a group within the group
  MainConfig.GroupMembers[0][2] = "CD";
  MainConfig.GroupCodes[3] = "OFF";
  MainConfig.GroupMembers[3][0] = "EF";
  MainConfig.GroupMembers[3][4] = "GH";
  const int today = State.Today;
  const auto event = [](int begin, int end, const char* group, bool recurring = false) {
    TEventRecord rec = test::RecurringEvent(begin, end, "item");
    rec.Recurring = recurring ? 1 : 0;
    rec.GroupCode = group;
    rec.Employees[0] = "ZZ";
    return rec;
  };
  std::vector<TEventRecord> records = {
      event(-(today + 3), today + 3, ""),       // 1: start stored negative
      event(today + 5, today + 1, ""),          // 2: end before start
      event(today + 1, today + 1, "SAL"),       // 3: a group's item from today on
      event(today - 10, today - 10, "SAL"),     // 4: a past group item stays as it was
      event(today - 400, today + 400, "SAL", true),  // 5: recurring: refreshed
      event(today + 1, today + 1, "XYZ"),       // 6: no such group
      event(today + 300, today + 300, ""),      // 7: a reminder 300 days ahead
  };
  records[6].RemindDate = int16_t(today);
  const std::string daf = PathOf("SCHED.DAF");
  ASSERT_TRUE(test::WriteScheduleRecords(daf, records, today));
  const std::string stored = test::ReadFile(daf);
  ASSERT_TRUE(ReindexCalendarSet(daf).ok());
  EXPECT_TRUE(test::ReadFile(daf) == stored);  // the start's kind of reindex changes no record

  ASSERT_TRUE(ReindexCalendarSet(daf, nullptr, {true, true}).ok());
  std::vector<TEventRecord> now(records.size() + 1);
  for (int32_t n = 1; n <= int32_t(records.size()); ++n) ASSERT_TRUE(ReadCalRecordInto(daf, n, now[size_t(n)], "T").ok());
  EXPECT_EQ(now[1].BeginDate, today + 3);
  EXPECT_EQ(now[2].BeginDate, today + 5);
  EXPECT_EQ(now[2].EndDate, today + 5);
  const auto people = [](const TEventRecord& rec) {
    std::string all;
    for (const auto& e : rec.Employees) all += e.str() + ",";
    return all;
  };
  const std::string refreshed = "AB,EF,GH,CD,,,,,,,,,,,,";
  EXPECT_EQ(people(now[3]), refreshed);
  EXPECT_EQ(people(now[4]), "ZZ,,,,,,,,,,,,,,,");
  EXPECT_EQ(people(now[5]), refreshed);
  EXPECT_EQ(people(now[6]), "ZZ,,,,,,,,,,,,,,,");
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
  TCalIndexRecord block;
  ASSERT_TRUE(ReadCalIndexInto(CalCompanionPath(daf, "DAI"), 0, block, "T").ok());
  EXPECT_EQ(block.StartDays[0], today + 3);
  EXPECT_EQ(block.RemindLeads[6], 255);
  MainConfig = TMainConfig{};
}

// The card reindex gives each card its key, flags and display name; the
// board reindex each message and in/out record its entry from the record.
TEST_F(ReindexTest, CardAndBoardFilesFromTheirRecords) {
  TCardRecord flagged = test::NewCard("K1", "Doe", "Ann");
  flagged.Private = 1;
  flagged.Closed = 1;
  flagged.Tagged = 1;
  TCardRecord matter = test::NewCard("K2", "Roe");
  matter.CaseName = "Roe v. Doe";
  test::WriteCardSet(dir_.path(), "PROJ", {flagged, matter});
  test::WriteCardSet(dir_.path(), "PHONBOOK", {test::NewCard("P1", "Doe", "Ann")}, kPhoneBookCards);
  for (const char* base : {"PROJ", "PHONBOOK"})
    for (const char* ext : {"DAI", "DAE"}) test::WriteFile(dir_.path() / (std::string(base) + "." + ext), "junk");
  int32_t count = 0;
  ASSERT_TRUE(ReindexCardSet(kProjectCards, &count).ok());
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(ReindexCardSet(kPhoneBookCards).ok());
  ASSERT_TRUE(ReindexCardSet(kPayeeCards).ok());  // no payee file: empty companions
  const auto index = test::ReadFile(dir_.path() / "PROJ.DAI");
  ASSERT_EQ(index.size(), 3 * TCardIndexEntry::kSize);
  const TCardIndexEntry e1 = DecodeRecord<TCardIndexEntry>(reinterpret_cast<const uint8_t*>(index.data()) + 15);
  EXPECT_EQ(e1.CardId.str(), "K1");
  EXPECT_EQ(e1.Flags, 7);
  const auto names = test::ReadFile(dir_.path() / "PROJ.DAE");
  ASSERT_EQ(names.size(), 3 * TCardNameEntry::kSize);
  EXPECT_EQ(DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(names.data()) + 31).DisplayName.str(),
            "DOE, ANN");
  EXPECT_EQ(DecodeRecord<TCardNameEntry>(reinterpret_cast<const uint8_t*>(names.data()) + 62).DisplayName.str(),
            "Roe v. Doe");
  EXPECT_EQ(test::ReadFile(dir_.path() / "PHONBOOK.DAE").substr(31, 9), std::string(1, char(8)) + "DOE, ANN");
  EXPECT_EQ(test::ReadFile(dir_.path() / "PAYEE.DAI"), "");

  const TBoardFiles messages = BoardFiles(TBoardKind::kMessages);
  TBoardRecord sent;
  sent.Status = 1;
  test::WriteFile(messages.Daf, test::RecordBytes(TBoardRecord{}) + test::RecordBytes(sent));
  test::WriteFile(messages.Dai, "");
  ASSERT_TRUE(ReindexBoardFiles().ok());
  ASSERT_EQ(BoardIndexCount(messages), 2);
  TBoardIndexRecord entry;
  ASSERT_EQ(ReadBoardIndexEntry(messages, 1, entry), TBoardRead::kOk);
  EXPECT_EQ(entry.Flags, BoardIndexEntryOf(messages, sent, -1).Flags);
  EXPECT_EQ(entry.Flags, 1);
}

}  // namespace
}  // namespace calvenor
