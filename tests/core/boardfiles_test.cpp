// The board record files read and written by argument: records and their
// index entries, files that are missing or cut short, the message archive,
// the in/out log and the matching of records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// Gives each test fresh directories and a fixed moment, 10 March 2005 at 14:05, with AB signed in.
// The global tables are rebuilt in SetUp because the board functions take their paths, user and
// settings from them.
class BoardFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Loaded once for the whole process, as the texts do not change between tests. A failed load
    // is remembered too, so each later test of this fixture stops in SetUp.
    static const bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    Paths = TPathTable{};
    Paths.DataDir = data_.str();
    ASSERT_TRUE(SetDataDirPaths());
    // Has to follow SetDataDirPaths, since the path table was emptied above and BulletinDir is
    // filled in there.
    fs::create_directories(Paths.BulletinDir.str());
    State = TStartupState{};
    State.CurrentUserInitials = "AB";
    State.Today = DayNumberOfDate(2005, 3, 10);
    platform::SetTestClock({2005, 3, 10, 14, 5, 0, 0});
    MainConfig = TMainConfig{};
  }
  void TearDown() override {
    platform::ClearTestClock();
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
    MainConfig = TMainConfig{};
  }
  // Recipients, Status and ReadStatus keep their defaults, so the message is addressed to
  // everybody until a test fills them. Times are hour times 100 plus minutes: 930 is 9:30.
  static TBoardRecord Message(const char* from, const char* subject, int day) {
    TBoardRecord r;
    r.Initials = from;
    r.EnteredBy = from;
    r.Text = subject;
    r.Day = int16_t(day);
    r.Time = 930;
    return r;
  }
  // Decodes the index straight from the disk instead of through ReadBoardIndexEntry, so a fault
  // shared by the board's reader and writer cannot hide. A partial entry at the end is left out.
  std::vector<TBoardIndexRecord> Index(const TBoardFiles& f) const {
    const std::string bytes = test::ReadFile(f.Dai);
    std::vector<TBoardIndexRecord> out;
    for (size_t at = 0; at + 3 <= bytes.size(); at += 3)
      out.push_back(DecodeRecord<TBoardIndexRecord>(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return out;
  }

  test::TempDir state_;
  test::TempDir data_;
};

TEST_F(BoardFilesTest, RecordsComeBackAsWrittenWithTheirIndexInAgreement) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  EXPECT_EQ(fs::path(msg.Daf).filename(), "MESSAGE.DAF");
  EXPECT_EQ(fs::path(loc.Dai).filename(), "LOCATE.DAI");
  EXPECT_EQ(fs::path(SelectBoardFiles(false, true).Daf).filename(), "MESSARC.DAF");
  EXPECT_EQ(BoardLockOf(loc), "LOCATELK");
  EXPECT_EQ(BoardLockOf(msg), "MEMOLK");

  std::vector<TBoardRecord> written;
  for (int n = 0; n < 4; ++n) {
    TBoardRecord r = Message("CD", ("Subject " + std::to_string(n)).c_str(), State.Today - n);
    r.Recipients[0] = "AB";
    r.ReadStatus[7] = uint8_t(n);
    r.Status = uint8_t(n == 2);
    written.push_back(r);
    // With -1 the index flags are taken from the record's Status, so only entry 2 gets 1 here; a
    // value such as the 3 used further down replaces them.
    ASSERT_TRUE(WriteBoardRecord(msg, n, r, -1, "T"));
  }
  EXPECT_EQ(fs::file_size(msg.Daf), 4u * 512u);
  EXPECT_EQ(BoardRecordCount(msg), 4);
  EXPECT_EQ(BoardIndexCount(msg), 4);
  const auto index = Index(msg);
  for (int n = 0; n < 4; ++n) {
    TBoardRecord back;
    ASSERT_EQ(ReadBoardRecord(msg, n, back, "T"), TBoardRead::kOk);
    EXPECT_EQ(EncodeRecord(back), EncodeRecord(written[size_t(n)]));
    EXPECT_EQ(index[size_t(n)].Day, written[size_t(n)].Day) << "messages are indexed by the day sent";
    EXPECT_EQ(index[size_t(n)].Flags, written[size_t(n)].Status);
  }
  // The subject sits at its offset in the file.
  EXPECT_EQ(test::ReadFile(msg.Daf).substr(512 + 213, 10), std::string("\x09Subject 1", 10));

  // The in/out board is indexed by the return day; an override keeps flags.
  TBoardRecord out;
  out.Initials = "AB";
  out.Day = int16_t(State.Today);
  out.ReturnDay = int16_t(State.Today + 2);
  ASSERT_TRUE(WriteBoardRecord(loc, 1, out, -1, "T"));
  ASSERT_TRUE(WriteBoardRecord(loc, 2, out, 3, "T"));
  const auto inout = Index(loc);
  EXPECT_EQ(inout[1].Day, State.Today + 2);
  EXPECT_EQ(inout[1].Flags, 0);
  EXPECT_EQ(inout[2].Flags, 3);
}

TEST_F(BoardFilesTest, AWriteToAMissingOrShortFileLandsAtItsOwnNumber) {
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  TBoardRecord r;
  r.Initials = "EF";
  r.Status = 1;
  // The file does not exist yet, so records 0 to 4 are created blank in front of this one and both
  // files end up with six entries.
  ASSERT_TRUE(WriteBoardRecord(loc, 5, r, -1, "T"));
  EXPECT_EQ(BoardRecordCount(loc), 6);
  EXPECT_EQ(BoardIndexCount(loc), 6);
  TBoardRecord back;
  for (int n = 0; n < 5; ++n) {
    ASSERT_EQ(ReadBoardRecord(loc, n, back, "T"), TBoardRead::kOk);
    EXPECT_EQ(back.Initials.str(), "") << "padding record " << n;
  }
  ASSERT_EQ(ReadBoardRecord(loc, 5, back, "T"), TBoardRead::kOk);
  EXPECT_EQ(back.Initials.str(), "EF");
  EXPECT_EQ(Index(loc)[5].Flags, 1);

  // A cut-off record at the end is overwritten by the padding, so record 8
  // still lands at 8 x 512.
  std::string bytes = test::ReadFile(loc.Daf);
  // Six records are 3072 bytes; 100 more make 3172, which is no multiple of 512, and the pair
  // counts as broken.
  bytes += std::string(100, 'x');
  test::WriteFile(loc.Daf, bytes);
  EXPECT_EQ(BoardPairState(loc), TBoardPairState::kBroken);
  // Padding starts at 3072, the last whole record boundary, and covers the stray bytes with blank
  // records 6 and 7. The index is extended as well, or the pair would not be sound again.
  ASSERT_TRUE(WriteBoardRecord(loc, 8, r, -1, "T"));
  EXPECT_EQ(fs::file_size(loc.Daf), 9u * 512u);
  EXPECT_EQ(BoardPairState(loc), TBoardPairState::kSound);
  fs::remove(loc.Dai);
  EXPECT_EQ(BoardPairState(loc), TBoardPairState::kMissing);
  fs::create_symlink("LOCATE.DAI", loc.Dai);  // a loop the system will not follow
  EXPECT_EQ(BoardPairState(loc), TBoardPairState::kUnknown);
  fs::remove(loc.Dai);
  // Record 6 begins where the stray bytes were, so a blank record proves they are gone. The index
  // has just been removed, which shows that reading a record does not need it.
  ASSERT_EQ(ReadBoardRecord(loc, 6, back, "T"), TBoardRead::kOk);
  EXPECT_EQ(back.Initials.str(), "");
}

TEST_F(BoardFilesTest, AReadPastTheEndClearsTheRecordAndSaysNotFound) {
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  // Filled beforehand so that anything left over from an earlier read would show up; a caller that
  // ignores the result must not see another person's entry.
  TBoardRecord held = Message("ZZ", "someone else's entry", State.Today);
  EXPECT_EQ(ReadBoardRecord(loc, 3, held, "T"), TBoardRead::kNotFound) << "missing file";
  EXPECT_EQ(held.Initials.str(), "");
  // Writing record 1 also creates record 0, so number 2 is the first one past the end.
  ASSERT_TRUE(WriteBoardRecord(loc, 1, Message("AB", "x", 1), -1, "T"));
  held = Message("ZZ", "someone else's entry", State.Today);
  EXPECT_EQ(ReadBoardRecord(loc, 2, held, "T"), TBoardRead::kNotFound);
  EXPECT_EQ(EncodeRecord(held), EncodeRecord(TBoardRecord{}));
  TBoardIndexRecord entry{7, 3};
  EXPECT_EQ(ReadBoardIndexEntry(loc, 2, entry), TBoardRead::kNotFound);
  EXPECT_EQ(entry.Flags, 0);
}

TEST_F(BoardFilesTest, ArchivingCopiesTheMessageLiveAndUnreadAndAlwaysDropsTheBody) {
  TBoardRecord r = Message("CD", "Lunch", State.Today - 30);
  r.Status = 1;
  r.ReadStatus[3] = 3;
  r.ReadStatus[9] = 1;
  ASSERT_TRUE(WriteBoardText(4, 0, {"first line", "second"}));
  EXPECT_EQ(test::ReadFile(BoardTextPath(4, 0)), "first line\r\nsecond\r\n");

  // Without archiving the result is -1 although nothing failed: the body is deleted and no archive
  // file is made.
  EXPECT_EQ(ArchiveMessages(4, r, false), -1);
  EXPECT_FALSE(fs::exists(BoardTextPath(4, 0)));
  EXPECT_FALSE(fs::exists(BoardFiles(TBoardKind::kArchive).Daf));

  ASSERT_TRUE(WriteBoardText(4, 0, {"first line", "second"}));
  ASSERT_TRUE(WriteBoardText(6, 0, {"body six"}));
  // The result is the new record number in the archive, counted from 0 and independent of the old
  // one: message 4 becomes 0 and message 6 becomes 1. The bodies move to these numbers too, under
  // kind 2 instead of 0.
  EXPECT_EQ(ArchiveMessages(4, r, true), 0);
  EXPECT_EQ(ArchiveMessages(6, r, true), 1);
  const TBoardFiles arc = BoardFiles(TBoardKind::kArchive);
  TBoardRecord back;
  ASSERT_EQ(ReadBoardRecord(arc, 0, back, "T"), TBoardRead::kOk);
  EXPECT_EQ(back.Status, 0);
  EXPECT_EQ(back.ReadStatus[3], 0);
  EXPECT_EQ(back.ReadStatus[9], 0);
  EXPECT_EQ(back.Text.str(), "Lunch");
  // The index flags follow the cleared Status, not the 1 the message carried, while the day stays
  // the day sent.
  EXPECT_EQ(Index(arc)[1].Flags, 0);
  EXPECT_EQ(Index(arc)[1].Day, State.Today - 30);
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadBoardText(0, 2, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second"}));
  ASSERT_TRUE(ReadBoardText(1, 2, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"body six"}));
  EXPECT_FALSE(fs::exists(BoardTextPath(6, 0)));
}

TEST_F(BoardFilesTest, ABodyThatCannotBeArchivedStaysWithItsMessage) {
  test::MessageBoxes boxes;
  boxes.Answer(1);
  TBoardRecord r = Message("CD", "Lunch", State.Today - 30);
  r.Status = 1;
  ASSERT_TRUE(WriteBoardText(4, 0, {"the only copy"}));
  // The archive's body 0 cannot be written (a folder holds its name).
  fs::create_directories(fs::path(BoardTextPath(0, 2)) / "x");
  // The same -1 as for a message that is not archived, so the message box is what tells a failure
  // apart. Body and archive are checked below: the original must survive, and no archive record
  // may point to a body that was not copied.
  EXPECT_EQ(ArchiveMessages(4, r, true), -1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].find("ARCH-B"), std::string::npos) << boxes.Shown()[0];
  EXPECT_EQ(test::ReadFile(BoardTextPath(4, 0)), "the only copy\r\n");
  EXPECT_FALSE(fs::exists(BoardFiles(TBoardKind::kArchive).Daf));

  // Nor can a body be saved: the box names the folder as the cause, the
  // location and the file.
  fs::create_directories(fs::path(BoardTextPath(5, 0)) / "x");
  boxes.Answer(1);
  EXPECT_FALSE(WriteBoardText(5, 0, {"a body"}));
  ASSERT_EQ(boxes.Shown().size(), 2u);
  // Searching with rfind from position 0 tests for a prefix, so the box may go on with further
  // text after the file name.
  EXPECT_EQ(boxes.Shown()[1].rfind(GetText(3142) + " (WBT-0)\r" + GetText(3086) + BoardTextPath(5, 0) + "\r", 0), 0u)
      << boxes.Shown()[1];
}

TEST_F(BoardFilesTest, InOutLogLinesInTheirColumns) {
  TBoardRecord r;
  r.Initials = "AB";
  r.EnteredBy = "AB";
  const std::string date = TrimStr(FormatDate(State.Today, false, false));
  const std::string own = InOutLogShortLine('I', r, State.Today, 1405, "AB");
  EXPECT_EQ(own.substr(9, 7), PadStr(FormatTime(1405, true, true, false), -7));
  // The initials part is 9 characters wide, so the text starts at column 25. No name follows it,
  // because the one making the entry is the employee.
  EXPECT_EQ(own.substr(16), "   AB    " + GetText(1486));
  const std::string other = InOutLogShortLine('O', r, State.Today, 1405, "CD");
  EXPECT_EQ(other.substr(16), "   AB    " + GetText(1487) + " (" + GetText(1488) + " CD)");

  r.Day = int16_t(State.Today);
  r.Time = 830;
  r.ReturnDay = int16_t(State.Today + 1);
  r.ReturnTime = 1700;
  const std::string own2 = InOutLogLongText(r, {"At the bank", "then lunch"});
  const std::string head = own2.substr(0, own2.find("\r\n"));
  const std::string back = GetText(1392) + ": ";
  const size_t at = head.find(back);
  ASSERT_NE(at, std::string::npos);
  // The return day and time take 17 characters; any extra length would be the entered-by part.
  EXPECT_EQ(head.size(), at + back.size() + 17) << "no entered-by part for the employee himself";
  EXPECT_NE(own2.find("\r\n    At the bank\r\n    then lunch"), std::string::npos);
  r.EnteredBy = "CD";
  const std::string byOther = InOutLogLongText(r, {});
  // The position found in the first text still holds, since only the part after the return time
  // differs. With no remark lines the text ends right after the bracket, without a line break.
  EXPECT_EQ(byOther.substr(at + back.size() + 17), " (" + GetText(1447) + " CD)");

  // Logging off writes nothing (and nothing failed); per employee, else one shared file.
  EXPECT_TRUE(WriteInOutLogLine('I', r));
  EXPECT_FALSE(fs::exists(data_.path() / "INOUTAB.DAF"));
  MainConfig.InOutLog = 1;
  EXPECT_TRUE(WriteInOutLogLine('I', r));
  // The time is the test clock's 14:05, not the 830 stored in the record.
  EXPECT_EQ(test::ReadFile(data_.path() / "INOUTAB.DAF"),
            InOutLogShortLine('I', r, State.Today, 1405, "AB") + "\r\n");
  // InOutLog stays on; this second switch only moves the line to the shared file.
  MainConfig.InOutLogSingle = 1;
  EXPECT_TRUE(WriteInOutLogLine('O', r));
  EXPECT_TRUE(fs::exists(data_.path() / "INOUT.DAF"));
}

TEST_F(BoardFilesTest, RecipientsAndSearch) {
  TBoardRecord r = Message("CD", "Quarterly figures", State.Today);
  EXPECT_TRUE(IsBoardRecipient(r, "AB")) << "an empty first recipient means everybody";
  r.Recipients[5] = "XY";
  EXPECT_TRUE(IsBoardRecipient(r, "AB")) << "still everybody with later entries";
  // The first slot alone decides whether the message is for everybody. Once it holds something,
  // even "nul", the initials must be listed, and they are compared whole: "X" does not match "XY".
  r.Recipients[0] = "nul";
  EXPECT_FALSE(IsBoardRecipient(r, "AB"));
  EXPECT_TRUE(IsBoardRecipient(r, "XY"));
  EXPECT_FALSE(IsBoardRecipient(r, "X"));

  // Both bodies have number 2 and differ only in kind, so the searches below show which one the
  // last argument selects.
  ASSERT_TRUE(WriteBoardText(2, 0, {"nothing here", "the BUDGET is due"}));
  ASSERT_TRUE(WriteBoardText(2, 2, {"archived words"}));
  EXPECT_TRUE(BoardEntryMatches(r, 2, "", false));
  // The search words here are upper case while the subject is not, so the record's text is
  // compared without regard to case. The lower-case archived body shows the same for body texts.
  EXPECT_TRUE(BoardEntryMatches(r, 2, "FIGURES", false));
  EXPECT_TRUE(BoardEntryMatches(r, 2, "CD", false));
  EXPECT_TRUE(BoardEntryMatches(r, 2, "BUDGET", false));
  EXPECT_FALSE(BoardEntryMatches(r, 2, "BUDGET", true));
  EXPECT_TRUE(BoardEntryMatches(r, 2, "ARCHIVED", true));
  EXPECT_FALSE(BoardEntryMatches(r, 3, "BUDGET", false)) << "no body file";
}

}  // namespace
}  // namespace calvenor
