// Record files met damaged or as links when they are opened: named with
// what is wrong and what to do, never written into (or through) until they
// are repaired.

#include "core/recordopen.h"

#include <gtest/gtest.h>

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
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/support/filebytes.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

class DamagedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    DialogHandler = [this](std::string_view text, int, std::string_view, std::string_view, std::string_view,
                           int button) {
      dialogs_.emplace_back(text);
      return button;
    };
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
