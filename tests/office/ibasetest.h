#pragma once
// A data directory with text databases made record by record, for the text
// database tests.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/moves.h"
#include "office/ibcompact.h"
#include "platform/files.h"
#include "platform/station.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

// The folders a compaction of the signed-in data directory works in.
inline TInfobaseFolders InfobaseFolders() { return {Paths.DataDir.str(), Paths.NoteDir.str()}; }

// One data record: fields 1..n, its marks and its note (no note file when
// empty; a name without a file when `noteName` is set and `note` empty).
struct TestRecord {
  TestRecord(std::vector<std::string> fields, int deleted = 0, int priv = 0, std::string owner = "ABC",
             std::string noteName = "", std::string note = "")
      : Fields(std::move(fields)), Deleted(uint8_t(deleted)), Private(uint8_t(priv)), Owner(std::move(owner)),
        NoteName(std::move(noteName)), Note(std::move(note)) {}
  std::vector<std::string> Fields;
  uint8_t Deleted = 0;
  uint8_t Private = 0;
  std::string Owner = "ABC";
  std::string NoteName;
  std::string Note;  // the note file's text
};

class InfobaseTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(SourceDir() / "resources" / "NOTICES.TXT"));
    Paths = TPathTable{};
    Paths.DataDir = data_.str();
    ASSERT_TRUE(SetDataDirPaths());
    ASSERT_TRUE(platform::MakeDirectory(Paths.NoteDir.str()).ok());
    State = TStartupState{};
    State.CurrentUserInitials = "ABC";
    MainConfig = TMainConfig{};
    WriteRecordFile(Paths.MainConfigPath.str(), MainConfig);  // the data directory is reachable
    PersonalConfig = TPersonalConfig{};
    PersonalConfig.DailyDetailColor = 0xFFFFFF;  // the colours of a configured user
    PersonalConfig.MemoColor = 0xE0FFFF;
    PersonalConfig.BackColor = 0xF0F0F0;
    Switches = TSwitchFlags{};
    Records.WorkstationInfo.SearchText.clear();
    WholeTextSearch = false;
    InfobaseItemIndex = 0;
    InfobaseCompactionStep = nullptr;
    AnswerMessageBoxes(answers_, boxes_, Unanswered::kDefaultButton);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    InfobaseCompactionStep = nullptr;
  }

  std::string DbPath(const std::string& name = "PHONES.DAX") const { return (data_.path() / name).string(); }

  // Headings 1..n (others empty), all widths 75 unless given.
  static TInfobaseRecord Header(const std::vector<std::string>& headings, const std::vector<int16_t>& widths = {}) {
    TInfobaseRecord h;
    ClearInfobaseRec(h);
    for (size_t i = 0; i < headings.size(); ++i) h.Field(int(i + 1)) = headings[i];
    for (size_t i = 0; i < widths.size(); ++i) h.ColumnWidths[i] = widths[i];
    return h;
  }

  void MakeDatabase(const std::string& path, const TInfobaseRecord& header, const std::vector<TestRecord>& records) {
    std::string bytes;
    const auto h = EncodeRecord(header);
    bytes.append(reinterpret_cast<const char*>(h.data()), h.size());
    for (const TestRecord& r : records) {
      TInfobaseRecord rec;
      ClearInfobaseRec(rec);
      for (size_t i = 0; i < r.Fields.size(); ++i) rec.Field(int(i + 1)) = r.Fields[i];
      rec.Deleted = r.Deleted;
      rec.Private = r.Private;
      rec.Owner = r.Owner;
      rec.NoteName = r.NoteName;
      const auto b = EncodeRecord(rec);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
      if (!r.NoteName.empty() && !r.Note.empty()) WriteFile(NotePath(r.NoteName), r.Note);
    }
    WriteFile(path, bytes);
  }

  std::filesystem::path NotePath(const std::string& name) const {
    return std::filesystem::path(Paths.NoteDir.str()) / (name + ".DAI");
  }

  static TInfobaseRecord Read(const std::string& path, int32_t n) {
    TInfobaseRecord rec;
    ClearInfobaseRec(rec);
    EXPECT_TRUE(ReadInfobaseRecord(path, n, rec).ok()) << "record " << n;
    return rec;
  }

  // The note files of the note folder.
  std::vector<std::string> NoteFiles() const {
    std::vector<std::string> names;
    (void)platform::ListFiles(Paths.NoteDir.str(), "*.DAI", names);
    return names;
  }

  // A lock held by a process of another machine.
  static void HoldLockElsewhere(const std::string& name, const std::string& purpose) {
    platform::StationIdentity id;
    ASSERT_TRUE(platform::ParseIdentity("0123456789abcdef.01234567.4242.99", id));
    if (platform::SameMachine(id, platform::ThisStation())) id.machine = "fedcba9876543210";
    std::string line = "XYZ " + purpose;
    line.resize(20, ' ');
    std::string shortId = platform::ShortIdentity(id);
    shortId.resize(15, ' ');
    WriteFile(LockFilePath(name), line + shortId + " " + platform::FullIdentity(id) + "\n");
  }

  TempDir data_;
  std::deque<int> answers_;
  std::vector<std::string> boxes_;
};

}  // namespace calvenor::test
