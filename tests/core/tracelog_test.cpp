#include "core/tracelog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// 5 March 1997 and the day before (day 1 is 1 January 1984).
constexpr int kMar5th1997 = 4813;

// A station on a shared data directory with its trace log in a temporary
// state directory, the clock at 5 March 1997 13:30 and every message box
// recorded.
class TraceLogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    data_ = (root_ / "data").string();
    fs::create_directory(data_);
    Paths = TPathTable{};
    Paths.DataDir = data_;
    Paths.MainConfigPath = data_ + "/CFGMAIN.DAF";
    State = TStartupState{};
    State.OnNetwork = true;
    State.CurrentUserInitials = "ABC";
    State.Today = kMar5th1997;
    MainConfig = TMainConfig{};
    MainConfig.LastDayUsed = kMar5th1997 - 1;
    PersonalConfig = TPersonalConfig{};
    platform::SetTestClock({1997, 3, 5, 13, 30, 0, 0});
    DialogHandler = [this](std::string_view text, int kind, std::string_view c1, std::string_view,
                           std::string_view, int) {
      dialogs_.push_back(std::string(text));
      EXPECT_EQ(kind, 0);
      EXPECT_EQ(c1, GetText(29));
      return 1;
    };
  }
  void TearDown() override {
    DialogHandler = nullptr;
    platform::ClearTestClock();
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
  }

  fs::path LogFile() const { return state_.path() / "calvenor" / "TEST"; }
  std::vector<std::string> LogLines() const { return SplitTextLines(ReadFile(LogFile())); }

  test::TempDir state_;
  test::TempDir root_;
  std::string data_;
  std::vector<std::string> dialogs_;
};

TEST_F(TraceLogTest, ErrorLineInTheUsersDateAndClockStyle) {
  LastYearText = "88";  // what a date typed without its year takes
  EXPECT_EQ(ErrorLogLine(101, "WCR-SEWC1"),
            "ERR[101] LOC[WCR-SEWC1] TU[ABC] DATE[3/5/97] TIME[1:30P]  LAST[3/4/97]");
  PersonalConfig.EuroTimes = 1;
  EXPECT_EQ(ErrorLogLine(2, "a location tag longer than twenty-five"),
            "ERR[2] LOC[a location tag longer tha] TU[ABC] DATE[5/3/97] TIME[13:30]  LAST[4/3/97]");
  PersonalConfig.DateStyleDots = 1;
  MainConfig.LastDayUsed = 0;
  EXPECT_EQ(ErrorLogLine(5, "X"), "ERR[5] LOC[X] TU[ABC] DATE[5.3.97] TIME[13:30]  LAST[         ]");
  EXPECT_EQ(LastYearText, "88");
}

TEST_F(TraceLogTest, TraceLinesOfLocksAndFiles) {
  EXPECT_EQ(TraceLine("Locking", "SCHED", TraceSubject::kLock), "Locking \"SCHED\" ABC    3/5/97 : 1:30P ");
  State.CurrentUserInitials = "J";
  platform::SetTestClock({2003, 12, 25, 9, 5, 0, 0});
  State.Today = 7299;  // 25 December 2003
  EXPECT_EQ(TraceLine("RCR", "/d/SCHED.DAF", TraceSubject::kFile),
            "RCR \"/d/SCHED.DAF\"     J  12/25/03 : 9:05A ");
}

TEST_F(TraceLogTest, LinesAreAppendedOneByOneToAPrivateFile) {
  ASSERT_TRUE(AppendTraceLine("first").ok());
  ASSERT_TRUE(AppendTraceLine("second\nwith a line end inside").ok());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"first", "second with a line end inside"}));
  EXPECT_EQ(LastIOResult, 0);
  struct stat st{};
  ASSERT_EQ(stat(LogFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(TraceLogPath(), LogFile().string());
}

TEST_F(TraceLogTest, VerboseTracesOnlyWhileTracingIsOn) {
  Trace("Locking", "SCHED", TraceSubject::kLock);
  EXPECT_FALSE(fs::exists(LogFile()));
  MainConfig.TraceLog = 1;
  Trace("Locking", "SCHED", TraceSubject::kLock);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(LogLines()[0].rfind("Locking \"SCHED\" ABC", 0), 0u);
}

TEST_F(TraceLogTest, RefusesALogThatIsASymbolicLink) {
  fs::create_directories(LogFile().parent_path());
  const fs::path target = root_ / "elsewhere";
  std::ofstream(target) << "keep\n";
  fs::create_symlink(target, LogFile());
  EXPECT_FALSE(AppendTraceLine("planted").ok());
  EXPECT_NE(LastIOResult, 0);
  EXPECT_EQ(ReadFile(target), "keep\n");
  EXPECT_NE(OpenActivityLog(), 0);
  // An error report still shows its message when the log cannot be written.
  ReportIOError(2, "RCR-X");
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(ReadFile(target), "keep\n");
}

TEST_F(TraceLogTest, OpenActivityLogCreatesTheLog) {
  EXPECT_EQ(OpenActivityLog(), 0);
  EXPECT_TRUE(fs::exists(LogFile()));
  EXPECT_EQ(CloseActivityLog(), 0);
}

TEST_F(TraceLogTest, MessagesForTheRunTimeCodes) {
  struct Case {
    int code;
    int text;  // 0: a double quote and the code
  } cases[] = {{100, 301}, {101, 302}, {103, 303}, {104, 303}, {105, 303}, {150, 304}, {152, 305},
               {154, 306}, {155, 307}, {156, 308}, {157, 309}, {158, 310}, {159, 311}, {160, 312},
               {161, 313}, {162, 314}, {2, 0},     {5, 0},     {102, 0},   {32, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(IOErrorText(c.code), c.text != 0 ? GetText(c.text) : "\"" + std::to_string(c.code)) << c.code;
}

TEST_F(TraceLogTest, ReportShowsTheMessageAndLogsTheErrorLine) {
  ReportIOError(0, "RCR-X");
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_FALSE(fs::exists(LogFile()));

  ReportIOError(2, "RCR-SEWC1");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], "\"2 (RCR-SEWC1)\"\r\r" + GetText(315) + GetText(316));
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(LogLines()[0], ErrorLogLine(2, "RCR-SEWC1"));
  EXPECT_EQ(Work.CoreWorkText.str(), "\"2");
}

TEST_F(TraceLogTest, FileErrorsAddTheirAdviceBoxes) {
  const std::string advice = GetText(1601) + GetText(1602) + GetText(1603);
  const std::string reachable = GetText(1650) + GetText(1651) + GetText(1652);
  const std::string unreachable = GetText(1653) + " " + data_ + GetText(1654);
  struct Case {
    int code;
    bool onNetwork;
    bool remoteDir;
    bool dataDirThere;
    std::vector<std::string> boxes;  // after the first
  } cases[] = {
      {100, true, false, true, {advice}},
      {101, true, false, true, {advice}},
      {103, true, false, true, {reachable, advice}},
      {105, true, false, false, {unreachable, advice}},
      {104, false, false, false, {advice}},  // single station: no probe
      {103, true, true, false, {advice}},    // working on a second data directory: no probe
      {150, true, false, false, {}},
  };
  for (const Case& c : cases) {
    dialogs_.clear();
    State.OnNetwork = c.onNetwork;
    Paths.RemoteDir = c.remoteDir ? "/elsewhere" : "";
    if (c.dataDirThere)
      fs::create_directories(data_);
    else
      fs::remove_all(data_);
    ReportIOError(c.code, "W");
    ASSERT_EQ(dialogs_.size(), 1 + c.boxes.size()) << c.code;
    EXPECT_EQ(dialogs_[0], IOErrorText(c.code) + " (W)\r\r" + GetText(315) + GetText(316));
    for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(dialogs_[i + 1], c.boxes[i]) << c.code;
  }
  EXPECT_EQ(LogLines().size(), std::size(cases));
}

// A failure the system explains is told by its cause in words, with the
// location tag (no stray quote after it) and the file it was on, which the
// failed status carries: the file a temporary copy was made for, not the
// temporary file; a file refused by its permissions with its owner. A file
// the caller names is named instead; a failure known by its code alone is
// told by its code, naming no file.
TEST_F(TraceLogTest, FailuresNameTheirCauseAndTheirFile) {
  const std::string path = data_ + "/SCHED.LOK";
  const std::string owner = platform::AccountName(int64_t(geteuid()));
  struct Case {
    platform::FileOp op;
    int error;
    int cause;        // the text of the first line
    bool showsOwner;
  } cases[] = {
      {platform::FileOp::kWrite, ENOSPC, 3081, false}, {platform::FileOp::kWrite, EDQUOT, 3081, false},
      {platform::FileOp::kOpen, EACCES, 3082, true},   {platform::FileOp::kRename, EPERM, 3082, true},
      {platform::FileOp::kOpen, EROFS, 3083, false},   {platform::FileOp::kFlush, ENOTCONN, 3084, false},
      {platform::FileOp::kWrite, ESTALE, 3084, false}, {platform::FileOp::kClose, EIO, 3085, false},
      {platform::FileOp::kRename, EISDIR, 3142, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::ofstream(path) << "old";
    dialogs_.clear();
    platform::SetFileFaultHook([&](platform::FileOp op, std::string_view) { return op == c.op ? c.error : 0; });
    const platform::IoStatus st = platform::ReplaceFile(path, "new");
    platform::SetFileFaultHook(nullptr);
    ASSERT_FALSE(st.ok());
    ReportIOError(st, "LOK-SCHED");
    ASSERT_FALSE(dialogs_.empty());
    const std::string file = GetText(3086) + path + (c.showsOwner ? GetText(3087) + owner : "");
    EXPECT_EQ(dialogs_[0], GetText(c.cause) + " (LOK-SCHED)\r" + file + "\r\r" + GetText(315) + GetText(316));
    EXPECT_EQ(LogLines().back(), ErrorLogLine(st.code, "LOK-SCHED"));

    // The code alone: neither cause nor file.
    dialogs_.clear();
    ReportIOError(st.code, "LOK-SCHED");
    ASSERT_FALSE(dialogs_.empty());
    EXPECT_EQ(dialogs_[0], IOErrorMessage(platform::IoStatus::Code(st.code), "LOK-SCHED", {}) + "\r\r" +
                               GetText(315) + GetText(316));
    EXPECT_EQ(dialogs_[0].find(path), std::string::npos);
  }

  // What an open found in place of the file, in words: never a permission
  // problem.
  const std::pair<uint32_t, int> found[] = {{S_IFIFO, 3144}, {S_IFCHR, 3145}, {S_IFBLK, 3145}, {S_IFSOCK, 3146}};
  for (const auto& [mode, text] : found) {
    SCOPED_TRACE(text);
    dialogs_.clear();
    ReportIOError(platform::OpenedFileStatus(0, mode), "OCF1", data_ + "/SCHED.DAF");
    EXPECT_EQ(dialogs_.at(0), GetText(text) + " (OCF1)\r" + GetText(3086) + data_ + "/SCHED.DAF\r\r" + GetText(315) +
                                  GetText(316));
  }

  // A failure the system does not explain keeps its own text, and the file.
  dialogs_.clear();
  platform::File missing;
  ASSERT_FALSE(missing.Open(data_ + "/NONE.DAF", platform::OpenMode::kRead).ok());
  ReportIOError(missing.LastStatus(), "RCR-X");
  EXPECT_EQ(dialogs_.at(0), "\"2 (RCR-X)\"\r" + GetText(3086) + data_ + "/NONE.DAF\r\r" + GetText(315) + GetText(316));

  // The status keeps its file whatever the file layer does after it.
  dialogs_.clear();
  const platform::IoStatus failed = missing.LastStatus();
  platform::File there;
  ASSERT_TRUE(there.Open(path, platform::OpenMode::kRead).ok());
  ReportIOError(failed, "RCR-Y");
  EXPECT_EQ(dialogs_.at(0), "\"2 (RCR-Y)\"\r" + GetText(3086) + data_ + "/NONE.DAF\r\r" + GetText(315) + GetText(316));

  // A file the caller names stands in place of the status's.
  dialogs_.clear();
  ReportIOError(failed, "RCR-Z", data_ + "/SCHED.DAF");
  EXPECT_EQ(dialogs_.at(0), "\"2 (RCR-Z)\"\r" + GetText(3086) + data_ + "/SCHED.DAF\r\r" + GetText(315) + GetText(316));
}

TEST_F(TraceLogTest, DataFilesReachableNamesTheDataDirectory) {
  EXPECT_FALSE(DataFilesReachable());
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], GetText(1795) + data_ + GetText(1796));

  std::ofstream(data_ + "/CFGMAIN.DAF") << "x";
  EXPECT_TRUE(DataFilesReachable());
  fs::remove_all(data_);
  State.OnNetwork = false;  // a single station does not look
  EXPECT_TRUE(DataFilesReachable());
  EXPECT_EQ(dialogs_.size(), 1u);
}

TEST_F(TraceLogTest, MakeWritableGivesTheGroupWriteOnASharedDirectory) {
  const std::string file = data_ + "/SCHED.DAF";
  std::ofstream(file) << "x";
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  State.OnNetwork = false;
  MakeWritable(file);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::group_write, fs::perms::none);
  State.OnNetwork = true;
  MakeWritable(file);
  EXPECT_NE(fs::status(file).permissions() & fs::perms::group_write, fs::perms::none);
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(LastIOResult, 0);
  MakeWritable(data_ + "/MISSING.DAF");  // a missing file is left alone
  EXPECT_FALSE(fs::exists(data_ + "/MISSING.DAF"));
}

}  // namespace
}  // namespace calvenor
