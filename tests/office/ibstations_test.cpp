// Copies of the program on one text database: a deletion of tagged records
// killed at each of its steps, and an editor open while another copy
// deletes (tests/stations/ibase_station.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "office/ibcompact.h"
#include "office/ibwindow.h"
#include "office/ibedit.h"
#include "tests/office/ibasetest.h"
#include "tests/support/childprocess.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::TestRecord;

class InfobaseStations : public test::InfobaseTest {
 protected:
  // Six records, 2 and 4 tagged; each record's note names its record.
  void SixRecords() {
    std::vector<TestRecord> recs;
    for (int n = 1; n <= 6; ++n)
      recs.push_back(TestRecord({"Record " + std::to_string(n)}, n == 2 || n == 4 ? 1 : 0, 0, "ABC",
                                "PH000" + std::to_string(n) + "1", "Note of record " + std::to_string(n) + "\r\n"));
    MakeDatabase(DbPath(), Header({"Name"}), recs);
  }
  // Runs the station; returns its output.
  std::vector<std::string> Compact(int stopAt) {
    const fs::path out = outDir_.path() / ("compact" + std::to_string(stopAt));
    test::ChildProcess station(test::HelperProgram("stations", "calvenor_ibase_station"),
                               test::StationArgs(data_.str(), "XYZ",
                                                 {(test::SourceDir() / "resources" / "NOTICES.TXT").string(),
                                                  "compact", DbPath(), std::to_string(stopAt)}),
                               out.string());
    station.Wait();
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Each record's field 1 with its note's first line.
  std::vector<std::pair<std::string, std::string>> Contents() {
    std::vector<std::pair<std::string, std::string>> out;
    const int32_t count = InfobaseRecordCount(DbPath());
    for (int32_t n = 1; n < count; ++n) {
      const TInfobaseRecord rec = Read(DbPath(), n);
      std::vector<std::string> note;
      (void)ReadInfobaseNote(rec.NoteName.view(), note);
      out.emplace_back(rec.Field(1).str(), note.empty() ? std::string() : note[0]);
    }
    return out;
  }
  test::TempDir outDir_;
};

TEST_F(InfobaseStations, ADeletionKilledAtAnyStepIsFinishedOrUndoneAtTheNextOpen) {
  using P = std::pair<std::string, std::string>;
  const std::vector<P> all = {{"Record 1", "Note of record 1"}, {"Record 2", "Note of record 2"},
                              {"Record 3", "Note of record 3"}, {"Record 4", "Note of record 4"},
                              {"Record 5", "Note of record 5"}, {"Record 6", "Note of record 6"}};
  const std::vector<P> kept = {{"Record 1", "Note of record 1"},
                               {"Record 3", "Note of record 3"},
                               {"Record 5", "Note of record 5"},
                               {"Record 6", "Note of record 6"}};
  for (int step = 1; step <= 7; ++step) {
    for (const std::string& name : NoteFiles()) fs::remove(fs::path(Paths.NoteDir.str()) / name);
    SixRecords();
    const std::string before = test::ReadFile(DbPath());
    EXPECT_EQ(Compact(step), (std::vector<std::string>{"stopped " + std::to_string(step)}));
    // The next open finds the journal: before the commit (steps 1 to 4) the
    // database is as it was; after it (5 to 7) the deletion is finished.
    const TRecoverOutcome recovered = RecoverInfobaseCompaction(test::InfobaseFolders());
    if (step <= 4) {
      EXPECT_EQ(recovered, TRecoverOutcome::kRolledBack) << "step " << step;
      EXPECT_EQ(test::ReadFile(DbPath()), before) << "step " << step;
      EXPECT_EQ(Contents(), all) << "step " << step;
      EXPECT_EQ(NoteFiles().size(), 6u) << "step " << step << ": no copy left behind";
    } else {
      EXPECT_EQ(recovered, TRecoverOutcome::kCompleted) << "step " << step;
      EXPECT_EQ(Contents(), kept) << "step " << step;
      EXPECT_EQ(NoteFiles().size(), 4u) << "step " << step << ": the old notes are gone";
    }
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(Paths.DataDir.str(), "IBTEMP"))) << "step " << step;
    EXPECT_EQ(RecoverInfobaseCompaction(test::InfobaseFolders()), TRecoverOutcome::kNothing) << "step " << step;
    // Deleting again now works and ends in the same place.
    ASSERT_EQ(CompactInfobase(DbPath(), test::InfobaseFolders()).Outcome, TCompactOutcome::kDone) << "step " << step;
    EXPECT_EQ(Contents(), kept) << "step " << step;
  }
}

TEST_F(InfobaseStations, AnEditorRefusesToWriteAfterAnotherCopyDeleted) {
  SixRecords();
  State.OnNetwork = true;
  test::TestUi ui;
  ui.Form("Tinfobase", [&](platform::TForm& f) {
    auto& list = static_cast<Tinfobase&>(f);
    // Record 5 is the fourth line (Record 1, 3, 5, 6).
    ASSERT_EQ(list.List->Count(), 4);
    ASSERT_EQ(list.LineRecord(2), 5);
    list.List->SetItemIndex(2);
    for (int i = 0; i < list.List->Count(); ++i) list.List->SetSelected(i, i == 2);
    list.OldBtn->Click();
    // Afterwards the list shows the file as it is now.
    EXPECT_EQ(list.List->Count(), 4);
    EXPECT_EQ(list.LineRecord(2), 3);
    list.SetModalResult(platform::mrCancel);
  });
  ui.Form("TIBeditForm", [&](platform::TForm& f) {
    auto& editor = static_cast<TIBeditForm&>(f);
    EXPECT_EQ(editor.Edits[0]->GetText(), "Record 5");
    editor.Edits[0]->SetText("Record 5 changed");
    // Meanwhile another copy deletes the tagged records: record 5 becomes 3.
    EXPECT_EQ(Compact(0), (std::vector<std::string>{"done 4 2"}));
    editor.OKbtn->Click();
    EXPECT_NE(boxes_.back().find(GetText(2362)), std::string::npos) << "the user is told";
    EXPECT_EQ(f.ModalResult(), platform::mrCancel) << "the editor closes";
  });
  ShowInfobase(DbPath());
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Contents(), (std::vector<P>{{"Record 1", "Note of record 1"},
                                       {"Record 3", "Note of record 3"},
                                       {"Record 5", "Note of record 5"},
                                       {"Record 6", "Note of record 6"}}))
      << "nothing written to the wrong record";
}

}  // namespace
}  // namespace calvenor
