// Record files met damaged or as links when they are opened: named with
// what is wrong and what to do, never written into (or through) until they
// are repaired.

#include "core/recordopen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/rebuild.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/support/filebytes.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

class DamagedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    test::CollectMessageTexts(dialogs_);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    platform::ClearTestClock();
    State = TStartupState{};
    Paths = TPathTable{};
    Cards = TCardFileState{};
  }
  // A new data directory (each case its own: a file is told of once a run).
  std::string NewDataDir() {
    dirs_.push_back(std::make_unique<test::TempDir>());
    const std::string dir = dirs_.back()->str();
    Paths = TPathTable{};
    Paths.DataDir.assign(dir);
    EXPECT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    State.Today = DayNumberOfDate(2005, 3, 10);
    State.CurrentUserInitials = "AB";
    Cards = TCardFileState{};
    dialogs_.clear();
    return dir;
  }
  bool Told(std::string_view path, const std::string& what) const {
    const std::string text = GetText(2932) + std::string(path) + GetText(2933) + what + GetText(2937);
    for (const std::string& d : dialogs_)
      if (d == text) return true;
    return false;
  }

  std::vector<std::unique_ptr<test::TempDir>> dirs_;
  std::vector<std::string> dialogs_;
};

// The record from which a file lengthened with zero bytes holds nothing else.
int64_t ZeroFrom = 0;

struct Damage {
  const char* what;
  std::function<void(const std::string& path, size_t record)> spoil;
  int told;  // the text that says what is wrong; 0: the zero bytes from ZeroFrom on
  std::string Told() const {
    return told != 0 ? GetText(told) : GetText(3127) + std::to_string(ZeroFrom) + GetText(3128);
  }
};

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      // A sparse file: the size grown, nothing written (whole records of
      // zero bytes, however large).
      {"lengthened by zero bytes",
       [](const std::string& p, size_t record) {
         ZeroFrom = int64_t(fs::file_size(p) / record);
         fs::resize_file(p, fs::file_size(p) + 300 * record);
       },
       0},
      {"3,001 stray bytes at the end", [](const std::string& p, size_t) { test::AppendToFile(p, test::NoiseBytes(3001, 1)); }, 2934},
      {"cut to an odd size", [](const std::string& p, size_t) { fs::resize_file(p, fs::file_size(p) - 100); }, 2934},
      {"a record's worth of bytes in front",
       [](const std::string& p, size_t record) { test::WriteFile(p, test::NoiseBytes(record, 2) + test::ReadFile(p)); }, 2935},
      {"a last record of other bytes",
       [](const std::string& p, size_t record) { test::AppendToFile(p, test::NoiseBytes(record, 3)); }, 2936},
  };
  return damages;
}

// A damaged card file, at the start's opening of the card files: the user is
// told which file, what is wrong and what to do; a card written later is not
// written into it (the file stays byte for byte, the program goes on); after
// the rebuild the file is whole and takes cards again.
TEST_F(DamagedFilesTest, ADamagedCardFileIsToldAndNotWrittenUntilRebuilt) {
  for (const Damage& d : Damages()) {
    SCOPED_TRACE(d.what);
    const std::string dir = NewDataDir();
    test::WriteCardSet(dir, "PROJ", {test::NewCard("ACME", "Acme"), test::NewCard("BETA", "Beta")});
    const std::string daf = dir + "/PROJ.DAF";
    d.spoil(daf, TCardRecord::kSize);
    const std::string damaged = test::ReadFile(daf);
    OpenCardFiles();
    EXPECT_TRUE(Told(daf, d.Told())) << (dialogs_.empty() ? "" : dialogs_[0]);
    EXPECT_TRUE(RecordFileWritesHeld(daf));

    UseProjectCards();
    dialogs_.clear();
    EXPECT_FALSE(WriteCardFrom(3, test::NewCard("NEW", "New"), "T").ok());
    EXPECT_TRUE(test::ReadFile(daf) == damaged);
    EXPECT_FALSE(State.FatalStop);
    EXPECT_TRUE(dialogs_.empty());  // told once, at the opening

    TCardRecord first;
    ClearCardRecord(first);
    TRecordFileShape shape{int(TCardRecord::kSize), test::RecordBytes(first), "FMRBPR", -1};
    const TRebuildResult r = RebuildRecordFile(daf, shape).Result;
    EXPECT_TRUE(r == TRebuildResult::kRepaired || r == TRebuildResult::kWhole);
    EXPECT_FALSE(RecordFileWritesHeld(daf));
    EXPECT_TRUE(WriteCardFrom(int32_t(fs::file_size(daf) / TCardRecord::kSize), test::NewCard("NEW", "New"), "T").ok());
  }
}

// The same for the schedule at the start's opening of the calendar files.
TEST_F(DamagedFilesTest, ADamagedScheduleIsToldAndNotWrittenUntilRebuilt) {
  for (const Damage& d : Damages()) {
    SCOPED_TRACE(d.what);
    const std::string dir = NewDataDir();
    const std::string daf = test::WriteSmallSchedule(dir, State.Today);
    d.spoil(daf, TEventRecord::kSize);
    const std::string damaged = test::ReadFile(daf);
    OpenCalendarFiles(dir + "/SCHED");
    EXPECT_TRUE(Told(daf, d.Told()));
    EXPECT_FALSE(State.FatalStop);
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = int16_t(State.Today);
    int32_t n = 0;
    EXPECT_FALSE(AppendCalRecordFrom(daf, rec, "T", n).ok());
    EXPECT_TRUE(test::ReadFile(daf) == damaged);
    EXPECT_FALSE(State.FatalStop);

    TEventRecord first;
    ClearEventRecord(first);
    TRecordFileShape shape{int(TEventRecord::kSize), test::RecordBytes(first), "FMRB", -1};
    (void)RebuildRecordFile(daf, shape);
    EXPECT_TRUE(AppendCalRecordFrom(daf, rec, "T", n).ok());
  }
}

// A file emptied (or cut to its header) beside companions that count its
// records is not taken for an empty file: it is told as damaged, its
// companions keep their length (they are not rebuilt to fit it), and
// nothing is written into it.
TEST_F(DamagedFilesTest, AFileEmptiedBesideItsIndexIsToldAndKeepsItsCompanions) {
  struct Set {
    const char* name;
    std::vector<const char*> companions;
  };
  for (const Set& set : {Set{"SCHED", {"DAI", "DAE", "DAQ"}}, Set{"PROJ", {"DAI", "DAE"}}}) {
    SCOPED_TRACE(set.name);
    const std::string dir = NewDataDir();
    const std::string daf = dir + "/" + set.name + ".DAF";
    if (std::string(set.name) == "SCHED")
      test::WriteSmallSchedule(dir, State.Today);
    else
      test::WriteCardSet(dir, "PROJ", {test::NewCard("ACME", "Acme"), test::NewCard("BETA", "Beta")});
    std::vector<uintmax_t> sizes;
    for (const char* ext : set.companions) sizes.push_back(fs::file_size(dir + "/" + set.name + "." + ext));
    fs::resize_file(daf, 0);
    dialogs_.clear();
    if (std::string(set.name) == "SCHED")
      OpenCalendarFiles(dir + "/SCHED");
    else
      OpenCardFiles();
    EXPECT_TRUE(Told(daf, GetText(3095))) << (dialogs_.empty() ? "" : dialogs_[0]);
    for (size_t i = 0; i < sizes.size(); ++i)
      EXPECT_EQ(fs::file_size(dir + "/" + set.name + "." + set.companions[i]), sizes[i]) << set.companions[i];
    EXPECT_EQ(fs::file_size(daf), 0u);
    EXPECT_TRUE(RecordFileWritesHeld(daf));
    EXPECT_FALSE(State.FatalStop);
  }
}

// A month's log this user may not write (another user's file), or one on a
// read-only file system: the start says so, naming the file (and its owner)
// and the cause, offers no restore (which would meet the same refusal, and
// used to ask again and again) and stops; nothing is changed.
TEST_F(DamagedFilesTest, ALogThisUserMayNotWriteIsToldAndNotTakenForDamage) {
  struct Case {
    int error;
    int cause;
    bool owner;
  } cases[] = {{EACCES, 3082, true}, {EPERM, 3082, true}, {EROFS, 3083, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string dir = NewDataDir();
    const std::string daf = test::WriteSmallSchedule(dir, State.Today);
    const std::string log = dir + "/DEC26LOG.DAF";
    fs::copy_file(daf, log);
    for (const char* ext : {"DAI", "DAE", "DAQ"})
      fs::copy_file(dir + "/SCHED." + ext, dir + "/DEC26LOG." + ext);
    const std::string before = test::ReadFile(log);
    platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
      return op == platform::FileOp::kOpen && path == log ? c.error : 0;
    });
    OpenCalendarFiles(dir + "/DEC26LOG");
    platform::SetFileFaultHook(nullptr);
    const std::string owner = c.owner ? GetText(3087) + platform::AccountName(int64_t(geteuid())) : "";
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], GetText(3088) + log + owner + ":\r" + GetText(c.cause) + ".\r\r" + GetText(3089));
    EXPECT_TRUE(State.FatalStop);
    EXPECT_EQ(test::ReadFile(log), before);
  }
}

// A record file this user may not write, met by a save: the user is told at
// once which file, its owner and why; the open is not tried ten more times a
// second apart first (waiting does not change permissions). During the start
// the program stops; once it runs, only the save fails, and the same save
// is made once the user may write the file, without a restart.
TEST_F(DamagedFilesTest, ASaveIntoAFileThisUserMayNotWriteIsToldAtOnce) {
  struct Case {
    int error;
    int cause;
    bool owner;
    bool started;
  } cases[] = {{EACCES, 3082, true, false}, {EPERM, 3082, true, false}, {EROFS, 3083, false, false},
               {EACCES, 3082, true, true},  {EROFS, 3083, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + (c.started ? " running" : " starting"));
    dialogs_.clear();
    State.FatalStop = false;
    WriteRefusalStopsProgram = !c.started;
    const std::string dir = NewDataDir();
    const std::string daf = test::WriteSmallSchedule(dir, State.Today);
    const std::string before = test::ReadFile(daf);
    int opens = 0;
    platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
      if (op != platform::FileOp::kOpen || path != daf) return 0;
      ++opens;
      return c.error;
    });
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(State.Today);
    EXPECT_FALSE(WriteCalRecordFrom(daf, 1, rec, "T").ok());
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(opens, 1);
    const std::string owner = c.owner ? GetText(3087) + platform::AccountName(int64_t(geteuid())) : "";
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], GetText(3088) + daf + owner + ":\r" + GetText(c.cause) + ".\r\r" +
                               GetText(c.started ? 3160 : 3089));
    EXPECT_EQ(State.FatalStop, !c.started);
    EXPECT_EQ(test::ReadFile(daf), before);
    if (c.started) {
      // The user may write the file now: the same save is made.
      dialogs_.clear();
      EXPECT_TRUE(WriteCalRecordFrom(daf, 1, rec, "T").ok());
      EXPECT_TRUE(dialogs_.empty()) << dialogs_[0];
      EXPECT_NE(test::ReadFile(daf), before);
    }
  }
  WriteRefusalStopsProgram = true;
}

// A named pipe where a data file should be: a writer names what stands
// there at once (no ten retries a second apart, and no permission problem
// that is none), and the program stops.
TEST_F(DamagedFilesTest, APipeInPlaceOfADataFileIsToldAsWhatItIs) {
  struct Case {
    const char* what;
    int cause;
  } cases[] = {{"named pipe", 3144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = NewDataDir();
    const std::string daf = test::WriteSmallSchedule(dir, State.Today);
    fs::remove(daf);
    if (mkfifo(daf.c_str(), 0666) != 0) {
      GTEST_SKIP() << "the file system of " << dir << " makes no named pipes: " << std::strerror(errno);
    }
    State.FatalStop = false;
    dialogs_.clear();
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});  // a wait between retries moves it
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(State.Today);
    EXPECT_FALSE(WriteCalRecordFrom(daf, 1, rec, "T").ok());
    const platform::LocalDateTime now = platform::Now();
    EXPECT_EQ(now.minute * 60 + now.second, 0);  // no retries a second apart
    EXPECT_TRUE(State.FatalStop);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], GetText(3088) + daf + ":\r" + GetText(c.cause) + ".\r\r" + GetText(3150));
  }
}

// A link where a data file should be: the start names it and stops, and
// nothing is read from or written into the file it leads to; a writer meets
// it the same way, without ten retries first.
TEST_F(DamagedFilesTest, ALinkInPlaceOfADataFileIsToldAndNeverFollowed) {
  const std::string dir = NewDataDir();
  test::TempDir elsewhere;
  const std::string outside = elsewhere.str() + "/own.txt";
  test::WriteFile(outside, "someone's own file");
  const std::string daf = test::WriteSmallSchedule(dir, State.Today);
  fs::remove(daf);
  fs::create_symlink(outside, daf);
  OpenCalendarFiles(dir + "/SCHED");
  EXPECT_TRUE(State.FatalStop);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], GetText(2930) + daf + GetText(2931));
  EXPECT_EQ(test::ReadFile(outside), "someone's own file");

  State.FatalStop = false;
  dialogs_.clear();
  platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});  // a wait between retries moves it
  TEventRecord rec;
  ClearEventRecord(rec);
  EXPECT_FALSE(WriteCalRecordFrom(daf, 1, rec, "T").ok());
  const platform::LocalDateTime now = platform::Now();
  EXPECT_EQ(now.minute * 60 + now.second, 0);  // no retries a second apart
  EXPECT_TRUE(State.FatalStop);
  EXPECT_TRUE(dialogs_.empty());  // told once in a run
  EXPECT_EQ(test::ReadFile(outside), "someone's own file");
}

}  // namespace
}  // namespace calvenor
