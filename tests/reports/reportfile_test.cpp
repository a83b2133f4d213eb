/*
 * Runs the two report openers, OpenReportFile and OpenHuntReportFile, against a file in a
 * temporary directory and checks the result code, the question shown and the bytes left on disk.
 * Both openers take their target from the global HuntParams and leave the opened file in the
 * global ReportTextFile, which the tests write to, close and read back. Replies are queued in
 * answers_ before a call, and what was asked is read from shown_ and buttons_ after it.
 */
#include "reports/reportfile.h"

#include <gtest/gtest.h>

#include "reports/huntparams.h"
#include "tests/events/scheduletest.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {
namespace {

class ReportFileTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    InitHuntParams();
    HuntParams.Destination = 3;
    HuntParams.FileName = dir_.str() + "/REPRT.TXT";
  }
  // These globals outlive a test, so an open report is closed and the settings are put back before
  // the base fixture goes. The close status is dropped because a test may have closed the file
  // already.
  void TearDown() override {
    (void)ReportTextFile.Close();
    HuntParams = THuntParams{};
    ExportKind = 0;
    ScheduleTest::TearDown();
  }
  // Reads from disk, so the report has to be closed before this is called.
  std::string Content() const {
    std::string s;
    EXPECT_TRUE(platform::ReadWholeFile(HuntParams.FileName, s).ok());
    return s;
  }
  void Existing(std::string_view text) {
    ASSERT_TRUE(platform::ReplaceFile(HuntParams.FileName, text).ok());
  }
};

TEST_F(ReportFileTest, ExistingFileIsReplacedAddedToOrLeftAloneByTheAnswer) {
  // Answer 1 replaces, 2 adds to the end and 0 or 3 cancels. With answer 2, the file holding "old"
  // gains the line "new" and ends as "old\r\nnew\r\n".
  struct Case {
    bool hunt;
    int exportKind;
    int answer;  // -1: no question expected
    ReportFileResult result;
    const char* content;
  } cases[] = {
      {false, 0, 1, ReportFileResult::kOpened, "new\r\n"},
      {false, 0, 2, ReportFileResult::kOpened, "old\r\nnew\r\n"},
      {false, 0, 0, ReportFileResult::kCancelled, "old\r\n"},  // Esc
      {true, 0, 1, ReportFileResult::kOpened, "new\r\n"},
      {true, 0, 2, ReportFileResult::kOpened, "old\r\nnew\r\n"},
      {true, 0, 3, ReportFileResult::kCancelled, "old\r\n"},
      {true, 0, 0, ReportFileResult::kCancelled, "old\r\n"},
      {true, 2, -1, ReportFileResult::kOpened, "new\r\n"},  // the other export order replaces silently
      {false, 2, 2, ReportFileResult::kOpened, "old\r\nnew\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hunt) + "/" + std::to_string(c.exportKind) + "/" + std::to_string(c.answer));
    Existing("old\r\n");
    ExportKind = int16_t(c.exportKind);
    shown_.clear();
    buttons_.clear();
    if (c.answer >= 0) answers_.push_back(c.answer);
    EXPECT_EQ(c.hunt ? OpenHuntReportFile() : OpenReportFile(), c.result);
    EXPECT_EQ(shown_.size(), c.answer >= 0 ? 1u : 0u);
    // The emptiness test keeps buttons_[0] from being read when the expected question never came.
    if (c.answer >= 0 && !buttons_.empty()) {
      EXPECT_EQ(buttons_[0], c.hunt ? "Overwrite|Add to end|Cancel" : "Overwrite|Add to end|");
    }
    EXPECT_EQ(ReportTextFile.IsOpen(), c.result == ReportFileResult::kOpened);
    if (ReportTextFile.IsOpen()) {
      ReportTextFile.WriteLine("new");
      EXPECT_TRUE(ReportTextFile.Close().ok());
    }
    EXPECT_EQ(Content(), c.content);
    // Drops a reply that no question took, so that it cannot answer the next case.
    answers_.clear();
  }
}

TEST_F(ReportFileTest, NewFileIsMadeWithoutAQuestionAndOtherDestinationsOpenNothing) {
  HuntParams.Destination = 1;
  EXPECT_EQ(OpenReportFile(), ReportFileResult::kNotFile);
  EXPECT_FALSE(ReportTextFile.IsOpen());
  EXPECT_FALSE(platform::FileExists(HuntParams.FileName));
  HuntParams.Destination = 3;
  EXPECT_EQ(OpenReportFile(), ReportFileResult::kOpened);
  EXPECT_TRUE(shown_.empty());
  ReportTextFile.WriteLine("line");
  EXPECT_TRUE(ReportTextFile.Close().ok());
  EXPECT_EQ(Content(), "line\r\n");
}

TEST_F(ReportFileTest, FileThatCannotBeMadeIsReportedAndNothingIsOpen) {
  HuntParams.FileName = dir_.str() + "/NO/SUCH/DIR/REPRT.TXT";
  for (bool hunt : {false, true}) {
    shown_.clear();
    EXPECT_EQ(hunt ? OpenHuntReportFile() : OpenReportFile(), ReportFileResult::kFailed);
    EXPECT_FALSE(ReportTextFile.IsOpen());
    EXPECT_FALSE(shown_.empty());
    EXPECT_TRUE(Shown(hunt ? "HUNTRPT" : "OPENRPT"));
  }
}

TEST_F(ReportFileTest, QuestionNamesTheFileTwice) {
  const std::string q = ReportFileQuestion("/data/REPRT.TXT");
  EXPECT_EQ(q, "/data/REPRT.TXT exists already. Overwrite it, or add to its end?\r\rOverwrite /data/REPRT.TXT?");
  // A 200-character name fills only the first 121 places of the question.
  EXPECT_EQ(ReportFileQuestion(std::string(200, 'x')).substr(0, 122), std::string(121, 'x') + "e");
}

TEST_F(ReportFileTest, WriteAfterAFailureIsKeptAsTheCloseStatus) {
  // The file was never opened, so the write has nowhere to go. The error shows up at Close, which
  // lets a report write many lines and check once.
  TReportTextFile f;
  f.WriteLine("lost");
  EXPECT_EQ(f.Close().code, platform::kIoFileNotOpen);
}

}  // namespace
}  // namespace calvenor::test
