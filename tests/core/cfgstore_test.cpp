#include "core/cfgstore.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "tests/support/faultsweep.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RecordBytes;
using test::WriteFile;

// An office configuration told apart from others by its invoice number.
std::string MainRecord(int invoice) {
  TMainConfig c;
  c.LastInvoiceNumber = invoice;
  c.RecurFactor = Real48(1.0);
  c.EventTypeName1 = "Meeting";
  c.EventTypeName2 = "Call";
  c.EventTypeName3 = "Errand";
  return RecordBytes(c);
}

int InvoiceOf(const std::string& bytes) {
  if (bytes.size() < TMainConfig::kSize) return -1;
  return DecodeRecord<TMainConfig>(reinterpret_cast<const uint8_t*>(bytes.data())).LastInvoiceNumber;
}

// Milliseconds of the day on the test clock, which only waits move.
int64_t ClockMs() {
  const platform::LocalDateTime t = platform::Now();
  return ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

std::string PersonalRecord(int beeps) {
  TPersonalConfig c;
  c.AlarmBeeps = int16_t(beeps);
  c.Password = "secret";
  return RecordBytes(c);
}

// The user side of a lock wait: gives up at once.
class GiveUpWaitUi : public LockWaitUi {
 public:
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {}
  char TakeAnswer() override { return kEscKey; }
  bool QuitRequested() override { return false; }
  void Pause(int) override {}
};

// A station of user "ABC" with its data directory, its backup directory
// inside it, the test clock at 5 March 2024 and scripted message boxes: each
// box takes the next queued answer, and a box nobody expected fails the test.
class ConfigStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    data_ = root_.path() / "data";
    fs::create_directory(data_);
    Paths = TPathTable{};
    Paths.DataDir = data_.string();
    Paths.BackupDir = (data_ / "BACKUP").string();
    ASSERT_TRUE(SetDataDirPaths());
    ASSERT_TRUE(SetUserPaths("ABC"));
    State = TStartupState{};
    State.CurrentUserInitials = "ABC";
    platform::SetTestClock({2024, 3, 5, 9, 0, 0, 0});
    State.Today = DayNumberOfDate(2024, 3, 5);
    MainConfig = TMainConfig{};
    PersonalConfig = TPersonalConfig{};
    ConfigReadOK = false;
    SetupMode = false;
    PersonalConfigWriteHeld = false;
    ConfigRetryWait = [this](int ms) {
      ++waits_;
      if (onWait_) onWait_(waits_);
      Delay(uint16_t(ms));
    };
    test::AnswerMessageBoxes(answers_, dialogs_);
  }
  void TearDown() override {
    SetLockWaitUi(nullptr);
    DialogHandler = nullptr;
    ConfigRetryWait = [](int ms) { Delay(uint16_t(ms)); };
    platform::ClearTestClock();
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected messages were not shown";
  }

  fs::path Data(const std::string& name) const { return data_ / name; }
  void Answer(int answer, int times = 1) { answers_.insert(answers_.end(), size_t(times), answer); }
  std::string TraceLog() const { return ReadFile(state_.path() / "calvenor" / "TEST"); }
  // Names in the data directory (temporary files of a replace included).
  std::vector<std::string> DataNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir state_;
  test::TempDir root_;
  fs::path data_;
  int waits_ = 0;
  std::function<void(int)> onWait_;
  std::deque<int> answers_;
  std::vector<std::string> dialogs_;
};

// ---------------------------------------------------------------------------
// The office record

TEST_F(ConfigStoreTest, WrittenWholeAndReadBack) {
  MainConfig.LastInvoiceNumber = 4711;
  MainConfig.RecurFactor = Real48(1.0);
  ASSERT_TRUE(WriteMainConfig("Initlz"));
  EXPECT_EQ(ConfigFileSize, 6144);
  EXPECT_EQ(ReadFile(Data("CFGMAIN.DAF")), RecordBytes(MainConfig));
  // Replaced in one step: nothing but the file is left behind.
  EXPECT_EQ(DataNames(), std::vector<std::string>{"CFGMAIN.DAF"});

  MainConfig = TMainConfig{};
  EXPECT_TRUE(ReadMainConfig("MScrnTimer"));
  EXPECT_TRUE(ConfigReadOK);
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 4711);
  EXPECT_EQ(waits_, 0);
}

TEST_F(ConfigStoreTest, StoredRecurFactorZeroReadsAsOne) {
  TMainConfig c;
  WriteFile(Data("CFGMAIN.DAF"), RecordBytes(c));
  ASSERT_TRUE(ReadMainConfig("MScrnTimer"));
  EXPECT_EQ(MainConfig.RecurFactor.bytes, (std::array<uint8_t, 6>{0x81, 0, 0, 0, 0, 0}));
}

TEST_F(ConfigStoreTest, LongAndGarbageFilesReadTheirFirstRecord) {
  // A longer file reads its first record and is left as it is.
  WriteFile(Data("CFGMAIN.DAF"), MainRecord(12) + std::string(100, 'x'));
  ASSERT_TRUE(ReadMainConfig("MScrnTimer"));
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 12);
  EXPECT_EQ(fs::file_size(Data("CFGMAIN.DAF")), 6244u);

  // A file of the right size full of other bytes is no configuration: it
  // is never taken into the buffer (which keeps the record read before);
  // without a daily copy to restore from, the read gives up at the ninth
  // attempt.
  std::string garbage(6144, '\xff');
  WriteFile(Data("CFGMAIN.DAF"), garbage);
  EXPECT_FALSE(ReadMainConfig("MScrnTimer"));
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 12);
  EXPECT_EQ(waits_, 8);
  EXPECT_EQ(ReadFile(Data("CFGMAIN.DAF")), garbage);
}

// A configuration of random bytes met at the start is kept aside as
// CFGMAIN.BAD and replaced by its daily copy (one that is a record: a copy
// of random bytes is no copy), else by the default settings; the user is
// told which. A running station that meets one mid-run restores it from the
// copy, keeping it aside too.
TEST_F(ConfigStoreTest, AConfigurationOfRandomBytesIsKeptAsideAndReplaced) {
  const std::string noise = test::NoiseBytes(6144, 7);
  struct Case {
    const char* what;
    bool goodCopy;
  };
  for (const Case c : {Case{"with its daily copy", true}, Case{"without one", false}}) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(data_)) fs::remove_all(e.path());
    WriteFile(Data("CFGMAIN.DAF"), noise);
    WriteFile(Data("CFGMAIN.BAK"), c.goodCopy ? MainRecord(55) : test::NoiseBytes(6144, 8));
    SetupMode = false;
    State.FatalStop = false;
    MainConfig = TMainConfig{};
    Answer(1);
    WorkMainConfig(3);
    EXPECT_FALSE(State.FatalStop);
    EXPECT_EQ(ReadFile(Data("CFGMAIN.BAD")), noise);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], GetText(2941) + Data("CFGMAIN.DAF").string() + GetText(2939) + "CFGMAIN.BAD" +
                               GetText(c.goodCopy ? 2942 : 2943));
    EXPECT_EQ(MainConfig.LastInvoiceNumber, c.goodCopy ? 55 : 0);
    EXPECT_EQ(SetupMode, !c.goodCopy);
    EXPECT_TRUE(ShortStringsWithinCapacity(DecodeRecord<TMainConfig>(
        reinterpret_cast<const uint8_t*>(ReadFile(Data("CFGMAIN.DAF")).data()))));
    dialogs_.clear();
  }
  // Mid-run.
  WriteFile(Data("CFGMAIN.BAK"), MainRecord(66));
  WriteFile(Data("CFGMAIN.DAF"), noise);
  fs::remove(Data("CFGMAIN.BAD"));
  Answer(1);
  EXPECT_TRUE(ReadMainConfig("MScrnTimer"));
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 66);
  EXPECT_EQ(ReadFile(Data("CFGMAIN.BAD")), noise);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].rfind(GetText(3096) + Data("CFGMAIN.DAF").string() + GetText(3097) + "CFGMAIN.BAK (", 0), 0u)
      << dialogs_[0];
}

// A reader meets the file short while it is being replaced by a copy of an
// older program or a slow network: it waits and reads the whole record once
// it is there, and never restores yesterday's copy over it.
TEST_F(ConfigStoreTest, TornReadRetriesAndNeverRestoresOverTheCurrentFile) {
  WriteFile(Data("CFGMAIN.BAK"), MainRecord(1));  // yesterday's copy
  for (const int wholeAfter : {1, 3, 8}) {
    SCOPED_TRACE(wholeAfter);
    waits_ = 0;
    WriteFile(Data("CFGMAIN.DAF"), MainRecord(2).substr(0, 1000));
    onWait_ = [&](int wait) {
      if (wait == wholeAfter) WriteFile(Data("CFGMAIN.DAF"), MainRecord(2));
    };
    const int64_t before = ClockMs();
    ASSERT_TRUE(ReadMainConfig("MScrnTimer"));
    EXPECT_EQ(MainConfig.LastInvoiceNumber, 2);
    EXPECT_EQ(waits_, wholeAfter);
    EXPECT_EQ(ClockMs() - before, 250 * wholeAfter);  // every 250 ms, on the clock
    EXPECT_EQ(InvoiceOf(ReadFile(Data("CFGMAIN.DAF"))), 2);
  }
  EXPECT_EQ(TraceLog().find("RestoreMCFG"), std::string::npos);
  EXPECT_NE(TraceLog().find(" CantRead "), std::string::npos);
}

// A file that stays short (or empty) is damaged: at the ninth attempt it is
// restored from CFGMAIN.BAK, or from CFGMAIN.BAC when there is no .BAK, and
// the user is told which copy the configuration now holds and that the
// settings changed since are lost.
TEST_F(ConfigStoreTest, ShortFileRestoredFromBakThenBac) {
  struct Case {
    bool bak, bac;
    int want;
    size_t size;  // of the damaged file
  };
  for (const Case& c : {Case{true, true, 1, 10}, Case{false, true, 7, 10}, Case{true, true, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.want) + " from " + std::to_string(c.size) + " bytes");
    fs::remove(Data("CFGMAIN.BAK"));
    fs::remove(Data("CFGMAIN.BAC"));
    if (c.bak) WriteFile(Data("CFGMAIN.BAK"), MainRecord(1));
    if (c.bac) WriteFile(Data("CFGMAIN.BAC"), MainRecord(7));
    WriteFile(Data("CFGMAIN.DAF"), std::string(c.size, '\0'));
    waits_ = 0;
    dialogs_.clear();
    Answer(1);
    ASSERT_TRUE(ReadMainConfig("MScrnTimer"));
    EXPECT_EQ(waits_, 8);
    EXPECT_EQ(MainConfig.LastInvoiceNumber, c.want);
    EXPECT_EQ(InvoiceOf(ReadFile(Data("CFGMAIN.DAF"))), c.want);
    // The copy stays where it was.
    EXPECT_EQ(fs::exists(Data("CFGMAIN.BAK")), c.bak);
    const std::string copy = c.bak ? "CFGMAIN.BAK" : "CFGMAIN.BAC";
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], GetText(3096) + Data("CFGMAIN.DAF").string() + GetText(3097) + copy + " (" +
                               FormatDate(FileDayNumber(Data(copy).string()), false, false) + ")" + GetText(3098));
  }
  EXPECT_NE(TraceLog().find("   2 RestoreMCFG  "), std::string::npos);
}

// A file that is there but cannot be opened is not known to be damaged: it
// is not restored on its own. The user is asked at the eighteenth attempt;
// stopping leaves it alone, restoring replaces it.
TEST_F(ConfigStoreTest, UnopenableFileRestoredOnlyWhenTheUserSaysSo) {
  WriteFile(Data("CFGMAIN.BAK"), MainRecord(1));
  fs::create_symlink("CFGMAIN.DAF", Data("CFGMAIN.DAF"));  // a loop: exists, never opens

  Answer(1);  // a link (to itself): said once, never followed
  Answer(2);  // stop
  Answer(1);  // the fatal stop
  EXPECT_FALSE(ReadMainConfig("MScrnTimer"));
  EXPECT_EQ(waits_, 17);  // attempts 1-17 waited, the ninth too (nothing restored)
  ASSERT_EQ(dialogs_.size(), 3u);
  EXPECT_EQ(dialogs_[0], GetText(2930) + Data("CFGMAIN.DAF").string() + GetText(2931));
  EXPECT_EQ(dialogs_[1], GetText(1720) + Data("CFGMAIN.DAF").string() + GetText(1721));
  EXPECT_EQ(dialogs_[2].substr(0, GetText(1995).size()), GetText(1995));
  EXPECT_TRUE(State.FatalStop);
  EXPECT_TRUE(fs::is_symlink(Data("CFGMAIN.DAF")));

  State.FatalStop = false;
  dialogs_.clear();
  Answer(1);  // restore
  Answer(1);  // told that it was restored
  EXPECT_TRUE(ReadMainConfig("MScrnTimer"));
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 1);
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(dialogs_[1].rfind(GetText(3096), 0), 0u);
  EXPECT_FALSE(State.FatalStop);
  EXPECT_NE(TraceLog().find("   1 RestoreMCFG  "), std::string::npos);
}

TEST_F(ConfigStoreTest, VanishedFileEndsTheAttemptsAtTheNinth) {
  MainConfig.LastInvoiceNumber = 99;
  ConfigReadOK = true;
  const int64_t before = ClockMs();
  EXPECT_FALSE(ReadMainConfig("MScrnTimer"));
  EXPECT_FALSE(ConfigReadOK);
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 99);  // the buffer keeps what it held
  EXPECT_EQ(waits_, 8);
  EXPECT_EQ(ClockMs() - before, 2000);
  EXPECT_NE(TraceLog().find("CantReset "), std::string::npos);
  EXPECT_FALSE(fs::exists(Data("CFGMAIN.DAF")));
}

// A damaged file without copies, and a user who keeps answering "restore":
// the attempts end after a bounded time instead of going on for ever.
TEST_F(ConfigStoreTest, AttemptsAreBounded) {
  WriteFile(Data("CFGMAIN.DAF"), "short");
  Answer(1, 9);  // the questions at attempts 18, 36 ... 162
  Answer(1, 2);  // the I/O error report of the last failure and its advice
  EXPECT_FALSE(ReadMainConfig("MScrnTimer"));
  EXPECT_EQ(dialogs_.size(), 11u);
  EXPECT_EQ(ReadFile(Data("CFGMAIN.DAF")), "short");
  EXPECT_NE(TraceLog().find("GiveUpMCFG"), std::string::npos);
  EXPECT_NE(TraceLog().find("Attmpt=180"), std::string::npos);
}

// The lock a read under lock takes is released by the same read, whatever
// the record just read says about reading under lock.
TEST_F(ConfigStoreTest, ReadUnderLockReleasesWhatItTook) {
  State.OnNetwork = true;
  for (const bool before : {true, false}) {
    TMainConfig stored;
    stored.ReadUnderLock = before ? 0 : 1;
    WriteFile(Data("CFGMAIN.DAF"), RecordBytes(stored));
    MainConfig.ReadUnderLock = before ? 1 : 0;
    ASSERT_TRUE(ReadMainConfig("BBTimer"));
    EXPECT_EQ(LockHeldCount("MCFG"), 0);
    EXPECT_FALSE(fs::exists(Data("MCFG.LOK")));
  }
}

// ---------------------------------------------------------------------------
// Read-modify-write of shared fields

TEST_F(ConfigStoreTest, UpdateKeepsAnotherStationsChange) {
  State.OnNetwork = true;
  MainConfig.LastInvoiceNumber = 10;
  MainConfig.BoardPollSeconds = 4;
  ASSERT_TRUE(WriteMainConfig("Initlz"));
  // Another station changes the board's setting meanwhile.
  TMainConfig other = DecodeRecord<TMainConfig>(reinterpret_cast<const uint8_t*>(ReadFile(Data("CFGMAIN.DAF")).data()));
  other.BoardPollSeconds = 9;
  WriteFile(Data("CFGMAIN.DAF"), RecordBytes(other));

  bool lockedWhileChanging = false;
  ASSERT_TRUE(UpdateMainConfig("PrntBill", [&](TMainConfig& c) {
    lockedWhileChanging = fs::exists(Data("MCFG.LOK"));
    ++c.LastInvoiceNumber;
  }));
  EXPECT_TRUE(lockedWhileChanging);
  EXPECT_FALSE(fs::exists(Data("MCFG.LOK")));
  const TMainConfig stored =
      DecodeRecord<TMainConfig>(reinterpret_cast<const uint8_t*>(ReadFile(Data("CFGMAIN.DAF")).data()));
  EXPECT_EQ(stored.LastInvoiceNumber, 11);
  EXPECT_EQ(stored.BoardPollSeconds, 9);
  EXPECT_EQ(MainConfig.BoardPollSeconds, 9);
}

// A change that leaves the record as the file holds it is not written (the
// file is not replaced); a real change, or a file of another size holding the
// same record, is.
TEST_F(ConfigStoreTest, UpdateReplacesTheFileOnlyWhenItsBytesChange) {
  State.OnNetwork = true;
  WriteFile(Data("CFGMAIN.DAF"), MainRecord(10));
  const auto inode = [this] {
    struct stat st {};
    return ::stat(Data("CFGMAIN.DAF").c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const ino_t first = inode();
  ASSERT_NE(first, ino_t(0));
  ASSERT_TRUE(UpdateMainConfig("Initlz", [](TMainConfig& c) { c.LastInvoiceNumber = 10; }));
  EXPECT_EQ(inode(), first);
  EXPECT_EQ(ReadFile(Data("CFGMAIN.DAF")), MainRecord(10));

  ASSERT_TRUE(UpdateMainConfig("PrntBill", [](TMainConfig& c) { ++c.LastInvoiceNumber; }));
  EXPECT_NE(inode(), first);
  EXPECT_EQ(InvoiceOf(ReadFile(Data("CFGMAIN.DAF"))), 11);

  // The same record followed by stray bytes is written back at its size.
  WriteFile(Data("CFGMAIN.DAF"), MainRecord(11) + "xyz");
  ASSERT_TRUE(UpdateMainConfig("Initlz", [](TMainConfig&) {}));
  EXPECT_EQ(ReadFile(Data("CFGMAIN.DAF")), MainRecord(11));
  EXPECT_FALSE(fs::exists(Data("MCFG.LOK")));
}

TEST_F(ConfigStoreTest, UpdateWritesNothingWithoutTheLockOrTheRecord) {
  State.OnNetwork = true;
  WriteFile(Data("CFGMAIN.DAF"), MainRecord(10));
  // Another machine holds "MCFG" and the user gives up waiting.
  platform::StationIdentity other;
  ASSERT_TRUE(platform::ParseIdentity("0123456789abcdef.01234567.4242.99", other));
  if (platform::SameMachine(other, platform::ThisStation())) other.machine = "fedcba9876543210";
  WriteFile(Data("MCFG.LOK"), PadStr("XYZ", 3) + " " + PadStr("MCFG - BBOK", 15) + " " +
                                  PadStr(platform::ShortIdentity(other), 15) + " " + platform::FullIdentity(other) +
                                  "\n");
  GiveUpWaitUi ui;
  SetLockWaitUi(&ui);
  bool changed = false;
  EXPECT_FALSE(UpdateMainConfig("PrntBill", [&](TMainConfig&) { changed = true; }));
  EXPECT_FALSE(WriteMainConfig("PrntBill"));
  EXPECT_FALSE(changed);
  EXPECT_EQ(InvoiceOf(ReadFile(Data("CFGMAIN.DAF"))), 10);
  SetLockWaitUi(nullptr);
  fs::remove(Data("MCFG.LOK"));

  // The file is gone: nothing is changed or written.
  fs::remove(Data("CFGMAIN.DAF"));
  EXPECT_FALSE(UpdateMainConfig("PrntBill", [&](TMainConfig&) { changed = true; }));
  EXPECT_FALSE(changed);
  EXPECT_FALSE(fs::exists(Data("CFGMAIN.DAF")));
}

// ---------------------------------------------------------------------------
// Start-up: creating and repairing the office record

TEST_F(ConfigStoreTest, StartRepairsAMissingFileFromItsCopies) {
  struct Case {
    bool bak, bac;
    int want;
    bool bakAfter, bacAfter;
  };
  for (const Case& c : {Case{true, false, 1, false, true}, Case{true, true, 1, false, true},
                        Case{false, true, 7, false, true}}) {
    SCOPED_TRACE(std::to_string(c.bak) + std::to_string(c.bac));
    for (const char* n : {"CFGMAIN.DAF", "CFGMAIN.BAK", "CFGMAIN.BAC"}) fs::remove(Data(n));
    if (c.bak) WriteFile(Data("CFGMAIN.BAK"), MainRecord(1));
    if (c.bac) WriteFile(Data("CFGMAIN.BAC"), MainRecord(7));
    WorkMainConfig(3);
    EXPECT_TRUE(ConfigReadOK);
    EXPECT_FALSE(SetupMode);
    EXPECT_FALSE(State.FatalStop);
    EXPECT_EQ(MainConfig.LastInvoiceNumber, c.want);
    EXPECT_EQ(InvoiceOf(ReadFile(Data("CFGMAIN.DAF"))), c.want);
    EXPECT_EQ(fs::exists(Data("CFGMAIN.BAK")), c.bakAfter);
    EXPECT_EQ(fs::exists(Data("CFGMAIN.BAC")), c.bacAfter);
    EXPECT_EQ(Tables.EventTypeNames[etToDo - 1].str(), "Meeting");
    EXPECT_EQ(Tables.EventTypeNames[etMeeting - 1].str(), "Call");
    EXPECT_EQ(Tables.EventTypeNames[etOvernight - 1].str(), "Errand");
  }
  EXPECT_NE(TraceLog().find(" BAKmcfgFyl: ABC"), std::string::npos);
  EXPECT_NE(TraceLog().find(" BACmcfgFyl: ABC"), std::string::npos);
}

TEST_F(ConfigStoreTest, FirstRunCreatesTheDefaults) {
  WorkMainConfig(3);
  EXPECT_TRUE(SetupMode);
  EXPECT_FALSE(State.FatalStop);
  EXPECT_EQ(fs::file_size(Data("CFGMAIN.DAF")), 6144u);
  EXPECT_EQ(ReadFile(Data("CFGMAIN.DAF")), RecordBytes(MainConfig));
  EXPECT_FALSE(MainConfig.EventTypeName1.empty());
  EXPECT_EQ(Tables.EventTypeNames[etToDo - 1].str(), MainConfig.EventTypeName1.str());
  EXPECT_NE(TraceLog().find(" NEWmcfgFyl: ABC"), std::string::npos);
}

TEST_F(ConfigStoreTest, LowerLevelsNeverCreate) {
  for (const int level : {0, 1}) {
    WorkMainConfig(level);
    EXPECT_FALSE(ConfigReadOK);
    EXPECT_FALSE(fs::exists(Data("CFGMAIN.DAF")));
  }
}

// Only the backup directory holds copies: the start stops rather than
// begin with an empty configuration beside the office's backups.
TEST_F(ConfigStoreTest, OnlyBackupDirectoryCopiesStopTheStart) {
  fs::create_directories(data_ / "BACKUP");
  WriteFile(data_ / "BACKUP" / "CFGMAIN.BA1", MainRecord(3));
  Answer(3);  // the configuration is missing
  Answer(1);  // the fatal stop
  WorkMainConfig(3);
  EXPECT_TRUE(State.FatalStop);
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(dialogs_[0], GetText(1720) + Data("CFGMAIN.DAF").string() + ".");
  EXPECT_EQ(dialogs_[1], GetText(1995) + (data_ / "BACKUP").string() + GetText(1996) +
                             Data("CFGMAIN.DAF").string() + GetText(1997));
  EXPECT_FALSE(fs::exists(Data("CFGMAIN.DAF")));
}

// A configuration that is there but stays unreadable (and has no copies) is
// never replaced by defaults: the start asks, and stopping stops.
TEST_F(ConfigStoreTest, UnreadableFileIsNeverReplacedByDefaults) {
  WriteFile(Data("CFGMAIN.DAF"), "damaged");
  Answer(2);  // stop at the question
  Answer(1);  // the fatal stop
  WorkMainConfig(3);
  EXPECT_TRUE(State.FatalStop);
  EXPECT_EQ(ReadFile(Data("CFGMAIN.DAF")), "damaged");
  EXPECT_FALSE(SetupMode);
}

TEST_F(ConfigStoreTest, MissingDataDirectory) {
  fs::remove_all(data_);
  Answer(1);  // the report of the failed write
  WorkMainConfig(3);  // gives up on the file, then cannot write the defaults
  EXPECT_FALSE(State.FatalStop);
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_NE(TraceLog().find("LOC[WMCfgf:  Work W: (3)]"), std::string::npos);
  EXPECT_EQ(waits_, 8);

  // The personal record: defaults in memory, the failed write reported.
  Answer(1);
  WorkPersonalConfig(3);
  EXPECT_EQ(PersonalConfig.AlarmBeeps, 2);
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(ConfigStoreTest, LevelTwoWritesWithItsTag) {
  MainConfig.TraceLog = 1;
  MainConfig.LastInvoiceNumber = 5;
  WorkMainConfig(2);
  EXPECT_EQ(InvoiceOf(ReadFile(Data("CFGMAIN.DAF"))), 5);
  EXPECT_NE(TraceLog().find("Src=Work W: (2)  Sz=6144"), std::string::npos);
  EXPECT_NE(TraceLog().find("WORKMcfg  ABC"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The personal record

TEST_F(ConfigStoreTest, PersonalRecordRoundTrip) {
  PersonalConfig.AlarmBeeps = 3;
  ASSERT_TRUE(WritePersonalConfig());
  EXPECT_EQ(ReadFile(Data("CFGABC.DAF")), RecordBytes(PersonalConfig));
  PersonalConfig = TPersonalConfig{};
  EXPECT_TRUE(ReadPersonalConfig());
  EXPECT_EQ(PersonalConfig.AlarmBeeps, 3);
  EXPECT_EQ(DataNames(), std::vector<std::string>{"CFGABC.DAF"});
}

TEST_F(ConfigStoreTest, PersonalDefaultsOnlyForAMissingOrDamagedFile) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool defaultsWritten;
  };
  const Case cases[] = {
      {"missing", [] {}, true},
      {"short for good", [this] { WriteFile(Data("CFGABC.DAF"), PersonalRecord(4).substr(0, 100)); }, true},
      {"random bytes", [this] { WriteFile(Data("CFGABC.DAF"), test::NoiseBytes(1024, 3)); }, true},
      {"a layout the window has not", [this] {
         TPersonalConfig c;
         c.ScreenState = 7;
         WriteFile(Data("CFGABC.DAF"), RecordBytes(c));
       }, true},
      {"unopenable", [this] { fs::create_symlink("CFGABC.DAF", Data("CFGABC.DAF")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Data("CFGABC.DAF"));
    fs::remove(Data("CFGABC.BAD"));
    c.make();
    const bool damaged = !fs::is_symlink(Data("CFGABC.DAF")) && fs::exists(Data("CFGABC.DAF"));
    const std::string before = ReadFile(Data("CFGABC.DAF"));
    // A damaged file is kept aside and the user told; a link is told once.
    if (damaged || std::string(c.name) == "unopenable") Answer(1);
    SetupMode = false;
    PersonalConfigWriteHeld = false;
    PersonalConfig = TPersonalConfig{};
    dialogs_.clear();
    WorkPersonalConfig(3);
    EXPECT_FALSE(ConfigReadOK);
    if (damaged) {
      EXPECT_EQ(ReadFile(Data("CFGABC.BAD")), before);
      ASSERT_EQ(dialogs_.size(), 1u);
      EXPECT_EQ(dialogs_[0],
                GetText(2938) + Data("CFGABC.DAF").string() + GetText(2939) + "CFGABC.BAD" + GetText(2940));
    }
    EXPECT_EQ(PersonalConfig.AlarmBeeps, 2);  // defaults in memory in every case
    EXPECT_EQ(SetupMode, c.defaultsWritten);
    EXPECT_EQ(PersonalConfigWriteHeld, !c.defaultsWritten);
    if (c.defaultsWritten) {
      EXPECT_EQ(ReadFile(Data("CFGABC.DAF")), RecordBytes(PersonalConfig));
    } else {
      EXPECT_TRUE(fs::is_symlink(Data("CFGABC.DAF")));
      // Later writes of this run leave the user's file alone too.
      EXPECT_FALSE(WritePersonalConfig());
      EXPECT_TRUE(fs::is_symlink(Data("CFGABC.DAF")));
    }
  }
}

TEST_F(ConfigStoreTest, PersonalTransientFailureKeepsTheUsersSettings) {
  WriteFile(Data("CFGABC.DAF"), PersonalRecord(7).substr(0, 10));
  onWait_ = [this](int wait) {
    if (wait == 2) WriteFile(Data("CFGABC.DAF"), PersonalRecord(7));
  };
  WorkPersonalConfig(3);
  EXPECT_TRUE(ConfigReadOK);
  EXPECT_EQ(PersonalConfig.AlarmBeeps, 7);
  EXPECT_EQ(PersonalConfig.Password.str(), "secret");
  EXPECT_FALSE(SetupMode);
  EXPECT_EQ(ReadFile(Data("CFGABC.DAF")), PersonalRecord(7));

  // A held write is let go once the file has been read.
  PersonalConfigWriteHeld = true;
  EXPECT_TRUE(ReadPersonalConfig());
  EXPECT_FALSE(PersonalConfigWriteHeld);
  EXPECT_TRUE(WritePersonalConfig());
}

TEST_F(ConfigStoreTest, PersonalLowLevelsOnlyRead) {
  WorkPersonalConfig(1);
  EXPECT_FALSE(ConfigReadOK);
  EXPECT_FALSE(fs::exists(Data("CFGABC.DAF")));
  EXPECT_EQ(waits_, 0);
}

// ---------------------------------------------------------------------------
// File faults

// The configuration form's two saves, the office's settings and the user's
// own, each with every file operation failing in turn: the file holds the
// old settings or the new, whole, a failure is told, and the same save works
// once the fault is gone.
TEST_F(ConfigStoreTest, EachFailingOperationOfASaveKeepsTheOldSettingsOrTheNewAndTheSaveWorksAgain) {
  struct SaveCase {
    const char* name;
    std::function<bool()> save;
  };
  const SaveCase cases[] = {
      {"office", [] { return UpdateMainConfig("CUOK2", [](TMainConfig& c) { c.LastInvoiceNumber = 11; }); }},
      {"own",
       [] {
         PersonalConfig.AlarmBeeps = 7;
         return WritePersonalConfig();
       }},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::FaultSweep sweep;
    sweep.dataDir = data_.string();
    sweep.prepare = [&] {
      for (const auto& e : fs::directory_iterator(data_)) fs::remove_all(e.path());
      WriteFile(Data("CFGMAIN.DAF"), MainRecord(10));
      WriteFile(Data("CFGABC.DAF"), PersonalRecord(3));
      MainConfig = DecodeRecord<TMainConfig>(reinterpret_cast<const uint8_t*>(MainRecord(10).data()));
      PersonalConfig = DecodeRecord<TPersonalConfig>(reinterpret_cast<const uint8_t*>(PersonalRecord(3).data()));
      State.OnNetwork = true;
    };
    sweep.command = c.save;
    sweep.state = [&] {
      const std::string own = ReadFile(Data("CFGABC.DAF"));
      const int beeps = own.size() == TPersonalConfig::kSize
                            ? DecodeRecord<TPersonalConfig>(reinterpret_cast<const uint8_t*>(own.data())).AlarmBeeps
                            : -1;
      return "invoice " + std::to_string(InvoiceOf(ReadFile(Data("CFGMAIN.DAF")))) + ", beeps " +
             std::to_string(beeps);
    };
    sweep.consistency = [&] {
      std::vector<std::string> out;
      for (const char* name : {"CFGMAIN.DAF", "CFGABC.DAF"}) {
        const size_t size = ReadFile(Data(name)).size();
        if (size != (std::string_view(name) == "CFGMAIN.DAF" ? TMainConfig::kSize : TPersonalConfig::kSize))
          out.push_back(std::string(name) + " holds " + std::to_string(size) + " bytes");
      }
      return out;
    };
    test::SweepFileFaults(sweep);
  }
}

TEST_F(ConfigStoreTest, TraceStampLayout) {
  MainConfig.LastDayUsed = int16_t(State.Today - 1);
  MainConfig.EmployeeInitials[0] = "JD";
  const std::string stamp = ConfigTraceStamp();
  EXPECT_EQ(stamp.substr(0, 4), "ABC ");
  EXPECT_EQ(stamp.substr(4, 9), PadStr(FormatDate(State.Today, false, false), -9));
  EXPECT_EQ(stamp.substr(13, 3), " : ");
  EXPECT_EQ(stamp.substr(22, 10), " lastDate=");
  EXPECT_EQ(stamp.substr(41), " Prsn1=\"JD\" ");
}

}  // namespace
}  // namespace calvenor
