#pragma once
// The fixture of the writer's tests: a fresh office in a temporary data
// directory, signed in as AB, the clock at 10 March 2005 9:00, message boxes
// collected and answered from a queue (the default button when it is empty),
// lock waits that move the test clock instead of sleeping.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/calappend.h"
#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/texts.h"
#include "events/billing.h"
#include "events/lockwait.h"
#include "events/moves.h"
#include "events/recur.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "tests/events/office.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

class ClockWaitUi : public LockWaitUi {
 public:
  void Flash(std::string_view text, int) override { flashes.emplace_back(text); }
  void PumpEvents() override { ++passes; }
  // Esc once the wait has gone on for `escAfter` passes (-1: never).
  char TakeAnswer() override { return escAfter >= 0 && passes > escAfter ? kEscKey : 0; }
  bool QuitRequested() override { return false; }
  void Pause(int milliseconds) override { platform::AdvanceTestClock(milliseconds); }
  std::vector<std::string> flashes;
  int passes = 0;
  int escAfter = -1;
};

class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool textsLoaded = LoadTexts(SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});
    AnswerMessageBoxes(answers, dialogs, Unanswered::kDefaultButton);
    SetLockWaitUi(&waitUi);
    BoundedLockWaitMs = 2000;
    // The recurring table describes the schedule of the test that built it:
    // rules of another test's schedule would send the next one's scans to
    // records its own schedule does not have.
    ClearRecurTable();
    MakeOfficeFiles(dir.str());
    SignInToOffice(dir.str(), "AB");
  }
  void TearDown() override {
    SetLockWaitUi(nullptr);
    DialogHandler = nullptr;
    BoundedLockWaitMs = 15000;
    ReleaseCalFiles();
    ClearRecurTable();
    ForgetWaitingPostings();
    ForgetUnknownAppends();
    ForgetUnsureTakeBack();
    platform::ClearTestClock();
    State = TStartupState{};
    // What the editor's boxes and the last card used held: the next test's
    // project defaults would read them as its own.
    EditorBoxes = TEditorBoxes{};
    ClearRecentIds();
  }

  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  bool Shown(const std::string& part) const {
    for (const std::string& d : dialogs)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }
  int32_t Count(const std::string& daf) const {
    int32_t n = 0;
    EXPECT_TRUE(CalRecordCount(daf, n).ok()) << daf;
    return n;
  }
  TEventRecord Record(const std::string& daf, int32_t n) const {
    const TEventRecord keep = Records.EventRec;
    (void)ReadCalRecord(daf, n, "TRR");  // past the end the buffer stays as it was, as some tests check
    TEventRecord rec = Records.EventRec;
    Records.EventRec = keep;
    return rec;
  }
  std::vector<std::string> LockFiles() const {
    std::vector<std::string> names;
    EXPECT_TRUE(platform::ListFiles(dir.str(), "*.LOK", names).ok());
    return names;
  }
  // A lock file as another workstation holding `name` would leave it.
  void HoldElsewhere(const std::string& name, const std::string& initials = "ZZ") {
    std::ofstream(Path(name + ".LOK")) << PadStr(initials, 3) << " " << PadStr("OTHER", 15) << " "
                                       << PadStr("0badc0.4242", 15) << "\n";
  }

  TempDir dir;
  std::vector<std::string> dialogs;
  std::deque<int> answers;
  ClockWaitUi waitUi;
};

// Writer stations (tests/stations/writer_station.cpp) started at once on the
// office's data directory, one per person of `people`, each told of the
// other people: person i reaches the directory as dataDir(i), runs `rounds`
// rounds from seed firstSeed + i, and its facts go to the file named after
// its initials in `outputs`. The `options` (such as "--moves") come before
// the other people.
inline std::vector<std::unique_ptr<ChildProcess>> StartWriterStations(
    const std::function<std::string(size_t)>& dataDir, const std::vector<std::string>& people, int firstSeed,
    int rounds, const std::vector<std::string>& options, const TempDir& outputs) {
  std::vector<std::unique_ptr<ChildProcess>> stations;
  for (size_t i = 0; i < people.size(); ++i) {
    std::vector<std::string> args =
        StationArgs(dataDir(i), people[i], {std::to_string(firstSeed + int(i)), std::to_string(rounds)});
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& p : people)
      if (p != people[i]) args.push_back(p);
    stations.push_back(std::make_unique<ChildProcess>(HelperProgram("stations", "calvenor_writer_station"), args,
                                                      (outputs / people[i]).string()));
  }
  return stations;
}

// The live items of the three office logs counted by their tag (the first
// description line), each checked to end with its marker and to belong to the
// person the tag's first two letters name; the companions of every log must
// agree with its records.
inline std::map<std::string, int> LiveLogTagsOwnedByTheirMakers() {
  std::map<std::string, int> live;
  for (int m = 0; m < 3; ++m) {
    for (const auto& [n, rec] : ReadAllRecords(OfficeLogPath(m))) {
      EXPECT_TRUE(HasEndMarker(rec));
      if (rec.Deleted != 0) continue;
      const std::string tag = rec.Description[0].str();
      ++live[tag];
      EXPECT_EQ(tag.substr(0, 2), rec.Owner.str()) << tag;
    }
    EXPECT_TRUE(CalSetDisagreements(OfficeLogPath(m)).empty()) << m;
  }
  return live;
}

}  // namespace calvenor::test
