/*
 * Tests the rewrite that follows the renaming of an event type: events carry the first letter of
 * their type's name, so a new name changes that letter in the schedule and the logs.
 * BeginTypeLetterRewrite writes a journal, the caller stores the new names, and
 * ContinueTypeLetterRewrite changes the files and removes the journal. After an interruption
 * FinishTypeLetterRewrite compares the journal with the names in MainConfig: new names mean the
 * work is completed, old ones that the journal is dropped. The tests hold the SCHED and LOG locks
 * for the first two calls and release them before the third.
 */
#include "core/typeletters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

// The letters (type 1, type 3, type 2) of the office whose names the tests
// rename: "Meeting", "Phone", "Call".
TTypeLetters Letters(const char* three) { return {three[0], three[1], three[2]}; }

// Gives each test a data directory of its own with a schedule and two monthly logs holding the
// same nine events. The tests then compare whole strings of letters, one per event, so a wrong,
// missed or extra change shows by its position.
class TypeLetterRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static makes the texts load once for all tests of this fixture, while the check after it
    // still runs for each of them.
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    State.Today = DayNumberOfDate(2005, 3, 10);
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});
    SetLockWaitUi(&giveUp_);
    test::CollectMessageTexts(dialogs_, 0);
    // The schedule and two logs: every letter of interest in each.
    const std::string types = "MPCXMPCTM";
    // The X in types belongs to no type and must survive every rename. The T is a letter that some
    // tests rename M to, so it shows that an event already carrying the new letter is kept.
    for (const std::string& name : {std::string("SCHED.DAF"), std::string("FEB05LOG.DAF"), std::string("MAR05LOG.DAF")}) {
      const std::string path = dir_.str() + "/" + name;
      ASSERT_TRUE(CreateCalendarSet(path, State.Today).ok());
      for (size_t i = 0; i < types.size(); ++i) {
        TEventRecord rec;
        ClearEventRecord(rec);
        // One event a day, starting today, in the order of the letters.
        rec.BeginDate = rec.EndDate = int16_t(State.Today + int(i));
        rec.EventType = types[i];
        // File name and index mark each event, so LettersOf can tell that a record still sits in
        // its own file and place after a rewrite.
        rec.Description[0] = name + " " + std::to_string(i);
        int32_t n = 0;
        ASSERT_TRUE(AppendCalRecordFrom(path, rec, "T", n).ok());
      }
      files_.push_back(path);
    }
    original_ = types;
  }
  void TearDown() override {
    // A fatal assertion can leave a test while the hook is still set, and the hook refers to that
    // test's local variables. It is cleared here so that no later rewrite calls it.
    TypeLetterStepHook = nullptr;
    DialogHandler = nullptr;
    // The wait UI is a member of the fixture, so the pointer to it has to be withdrawn before the
    // fixture is destroyed.
    SetLockWaitUi(nullptr);
    platform::ClearTestClock();
    State = TStartupState{};
    Paths = TPathTable{};
    MainConfig = TMainConfig{};
  }

  // The letters of every event of a file, with their quick copies.
  std::string LettersOf(const std::string& path) {
    std::string letters;
    CalSetReader reader;
    EXPECT_TRUE(reader.Open(path, "T").ok());
    int32_t count = 0;
    EXPECT_TRUE(reader.RecordCount(count).ok());
    // Events start at record 1 and the count includes record 0, so nine events give a count of 10
    // and the last one read is record 9. That is also why the description holds n - 1.
    for (int32_t n = 1; n < count; ++n) {
      TEventRecord rec;
      TQuickRecord quick;
      EXPECT_TRUE(reader.ReadRecord(n, rec).ok());
      EXPECT_TRUE(reader.ReadQuick(n, quick).ok());
      // The type letter is stored twice, in the record and in its quick copy, and a rewrite has to
      // change both.
      EXPECT_EQ(quick.EventType, rec.EventType) << path << " record " << n;
      EXPECT_EQ(rec.Description[0].str(), platform::FromOsPath(platform::ToOsPath(path).filename()) + " " +
                                              std::to_string(n - 1));
      letters += rec.EventType;
    }
    return letters;
  }

  // Runs the editor's part: journal, stored names, rewrite.
  bool Rename(const TTypeLetterChange& change) {
    // Both locks are held until the function returns, so no other station can change the files
    // between the journal and the last rewritten record.
    ScopedLocks locks;
    EXPECT_TRUE(locks.Take("SCHED", "T") && locks.Take("LOG", "T"));
    // A false result means that the journal was not completed, so the names must stay old: new
    // names without a journal would leave the events with letters no one converts.
    if (!BeginTypeLetterRewrite(change)) return false;
    // Only the first letter of a name counts here, so a filler follows it. The letters come in the
    // order type 1, 3, 2, hence New[1] goes to name 3 and New[2] to name 2.
    MainConfig.EventTypeName1 = std::string(1, change.New[0]) + "x";
    MainConfig.EventTypeName3 = std::string(1, change.New[1]) + "x";
    MainConfig.EventTypeName2 = std::string(1, change.New[2]) + "x";
    // False here means the rewrite stopped partway; the journal and the new names then remain for
    // FinishTypeLetterRewrite.
    return ContinueTypeLetterRewrite();
  }

  test::TempDir dir_;
  test::GiveUpWaitUi giveUp_;
  std::vector<std::string> files_;
  std::vector<std::string> dialogs_;
  std::string original_;
};

// Map looks up a letter once and does not map the result again, so a swap of M and P turns M into
// P and leaves it there. When types 1 and 3 share M, type 1 decides and M becomes A, not B. A
// letter of no type stays as it is, and so does a zero byte, even where a type's own old letter is
// zero.
TEST(TypeLetters, TheFirstOfTypes1Then3Then2Wins) {
  struct Case {
    const char* old;
    const char* now;
    char in, out;
  };
  const Case cases[] = {
      {"MPC", "TPC", 'M', 'T'}, {"MPC", "TPC", 'P', 'P'}, {"MPC", "PMC", 'M', 'P'}, {"MPC", "PMC", 'P', 'M'},
      {"MMC", "ABC", 'M', 'A'}, {"MPC", "ABD", 'X', 'X'}, {"M\0C", "ABD", '\0', '\0'},
  };
  for (const Case& c : cases) {
    const TTypeLetterChange change{Letters(c.old), Letters(c.now)};
    EXPECT_EQ(change.Map(c.in), c.out) << c.old << " -> " << c.now << " of " << c.in;
  }
}

// The values are picked to strain the text form: E9 lies outside ASCII and record 70000 does not
// fit in 16 bits.
TEST(TypeLetters, AJournalReadsBackAndACutOneIsRefused) {
  TTypeLetterJournal j;
  j.Change = {Letters("MPC"), Letters("\xE9QC")};
  j.Files = {"SCHED.DAF", "MAR05LOG.DAF"};
  j.HasList = true;
  j.Edits = {{3, 'M', '\xE9'}, {70000, 'P', 'Q'}};
  const std::string text = TypeLetterJournalText(j);
  TTypeLetterJournal back;
  ASSERT_TRUE(ParseTypeLetterJournal(text, back));
  EXPECT_EQ(back.Change.Old, j.Change.Old);
  EXPECT_EQ(back.Change.New, j.Change.New);
  EXPECT_EQ(back.Files, j.Files);
  ASSERT_EQ(back.Edits.size(), 2u);
  EXPECT_EQ(back.Edits[1].Record, 70000);
  EXPECT_EQ(back.Edits[0].New, '\xE9');
  // Losing just the last four characters is enough for a refusal, so a journal that was only
  // partly written is not acted on.
  for (size_t cut : {text.size() - 4, text.size() / 2, size_t(10)})
    EXPECT_FALSE(ParseTypeLetterJournal(text.substr(0, cut), back)) << cut;
  // This one has its closing line, but OLD lists two letters where three are needed.
  EXPECT_FALSE(ParseTypeLetterJournal("CALVENOR TYPE LETTERS\nOLD 1 2\nNEW 1 2 3\nEND\n", back));
}

TEST_F(TypeLetterRewrite, RenamesEveryScheduleAndLogEventAndNothingElse) {
  // Type 1 M -> T, type 3 P stays, type 2 C -> K.
  ASSERT_TRUE(Rename({Letters("MPC"), Letters("TPK")}));
  // MPCXMPCTM turns into TPKXTPKTT: M and C change, P and X stay. The eighth event was T all along
  // and can no longer be told from the renamed ones.
  for (const std::string& f : files_) EXPECT_EQ(LettersOf(f), "TPKXTPKTT") << f;
  EXPECT_FALSE(platform::FileExists(TypeLetterJournalPath()));
  EXPECT_TRUE(dialogs_.empty());
}

// Two types trading letters, cut short at every step of the rewrite, are
// finished by the next start: every event ends with exactly the letter of
// its type, in the schedule and in both logs.
TEST_F(TypeLetterRewrite, ACrashAtAnyStepIsFinishedByTheNextStart) {
  // A swap is the hardest case to resume: a P may be an event not yet handled or an M already
  // changed, so applying the mapping to every letter again would turn finished events back.
  const TTypeLetterChange swap{Letters("MPC"), Letters("PMC")};
  const std::string expected = "PMCXPMCTP";
  // Count the steps of a whole run first.
  std::vector<std::string> steps;
  {
    // The hook is called before each step with its name; true lets the step go ahead, false stops
    // the rewrite there.
    TypeLetterStepHook = [&](const std::string& step) {
      steps.push_back(step);
      return true;
    };
    ASSERT_TRUE(Rename(swap));
    TypeLetterStepHook = nullptr;
    for (const std::string& f : files_) ASSERT_EQ(LettersOf(f), expected);
  }
  // Without this check a hook that is hardly called would leave the loop below with little or
  // nothing to test.
  ASSERT_GT(steps.size(), 10u);
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("stopped before " + steps[k]);
    // Back to the old letters (the rewrite above ran once more in reverse).
    MainConfig.EventTypeName1 = "Mx";
    MainConfig.EventTypeName3 = "Px";
    MainConfig.EventTypeName2 = "Cx";
    // A swap can be reversed exactly because it maps the letters one to one. Renaming M to T could
    // not be undone this way, since the event that was T from the start would become M too.
    ASSERT_TRUE(Rename({Letters("PMC"), Letters("MPC")}));
    for (const std::string& f : files_) ASSERT_EQ(LettersOf(f), original_);
    size_t seen = 0;
    // Lets the first k steps through and refuses from step k on. With k = 0 even the first step,
    // the writing of the journal, does not happen.
    TypeLetterStepHook = [&](const std::string&) { return seen++ < k; };
    const bool finished = Rename(swap);
    TypeLetterStepHook = nullptr;
    EXPECT_FALSE(finished);
    // The stored names are the new ones once the journal was written.
    if (k > 0) {
      ASSERT_TRUE(platform::FileExists(TypeLetterJournalPath()));
      FinishTypeLetterRewrite();
      for (const std::string& f : files_) EXPECT_EQ(LettersOf(f), expected) << f;
    } else {
      // Stopped before the journal: nothing was changed.
      for (const std::string& f : files_) EXPECT_EQ(LettersOf(f), original_) << f;
      MainConfig.EventTypeName1 = "Px";
      MainConfig.EventTypeName3 = "Mx";
      // The swap is made after all, so that the next round finds the swapped letters it reverses
      // first, just as after the other branch.
      ASSERT_TRUE(Rename(swap));
    }
    EXPECT_FALSE(platform::FileExists(TypeLetterJournalPath()));
  }
}

TEST_F(TypeLetterRewrite, AJournalOfASaveThatNeverHappenedIsDropped) {
  {
    ScopedLocks locks;
    // Only the journal is written; the block then ends the locks, as if the program had stopped
    // before the names were saved.
    ASSERT_TRUE(locks.Take("SCHED", "T") && locks.Take("LOG", "T"));
    ASSERT_TRUE(BeginTypeLetterRewrite({Letters("MPC"), Letters("TPC")}));
  }
  // CFGMAIN.DAF still holds the old names.
  MainConfig.EventTypeName1 = "Meeting";
  MainConfig.EventTypeName3 = "Phone";
  MainConfig.EventTypeName2 = "Call";
  // The stored names still begin with M, P and C while the journal expects T, P and C, so the
  // rename never took effect and the events must keep their letters.
  FinishTypeLetterRewrite();
  EXPECT_FALSE(platform::FileExists(TypeLetterJournalPath()));
  for (const std::string& f : files_) EXPECT_EQ(LettersOf(f), original_);
}

TEST_F(TypeLetterRewrite, ANewRenameDropsTheJournalOfASaveThatNeverHappened) {
  ScopedLocks locks;
  ASSERT_TRUE(locks.Take("SCHED", "T") && locks.Take("LOG", "T"));
  MainConfig.EventTypeName1 = "Meeting";
  MainConfig.EventTypeName3 = "Phone";
  MainConfig.EventTypeName2 = "Call";
  ASSERT_TRUE(BeginTypeLetterRewrite({Letters("MPC"), Letters("TPC")}));  // never saved
  // The second call finds the first journal while the names are still the old ones, and replaces
  // it. Had the first been carried out, the M events would have become T; the result below changes
  // C to K alone.
  ASSERT_TRUE(BeginTypeLetterRewrite({Letters("MPC"), Letters("MPK")}));
  MainConfig.EventTypeName2 = "Kx";
  ASSERT_TRUE(ContinueTypeLetterRewrite());
  for (const std::string& f : files_) EXPECT_EQ(LettersOf(f), "MPKXMPKTM") << f;
}

TEST_F(TypeLetterRewrite, TheNextStartWaitsForTheScheduleLock) {
  {
    ScopedLocks locks;
    ASSERT_TRUE(locks.Take("SCHED", "T") && locks.Take("LOG", "T"));
    ASSERT_TRUE(BeginTypeLetterRewrite({Letters("MPC"), Letters("TPC")}));
  }
  // The names now begin with T, P and C as the journal expects, so the rewrite is due and only the
  // lock can hold it back.
  MainConfig.EventTypeName1 = "To do";
  MainConfig.EventTypeName3 = "Phone";
  MainConfig.EventTypeName2 = "Call";
  // Another station holds the schedule: the journal stays for later.
  test::WriteFile(dir_ / "SCHED.LOK", "ZZ  X               0badc0.4242\n");
  FinishTypeLetterRewrite();
  EXPECT_TRUE(platform::FileExists(TypeLetterJournalPath()));
  for (const std::string& f : files_) EXPECT_EQ(LettersOf(f), original_);
  // Once the other station's lock file is gone, a second call with the same journal does the whole
  // job.
  ASSERT_TRUE(platform::DeleteFile((dir_ / "SCHED.LOK").string()).ok());
  FinishTypeLetterRewrite();
  for (const std::string& f : files_) EXPECT_EQ(LettersOf(f), "TPCXTPCTT");
}

// The start finds the journal of a renaming cut short after its save and
// finishes it before the schedule is first read.
TEST(TypeLetterStart, TheStartFinishesARenameCutShort) {
  test::TempDir prog;
  test::InstallProgramFiles(prog.path());
  platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
  test::ClearStartupState();
  StoredMainUserInitials.clear();
  const int today = DayNumberOfDate(2024, 3, 15);
  ASSERT_TRUE(LoadTexts(prog.path() / "NOTICES.TXT"));
  State.Today = today;
  InitMainConfig();
  MainConfig.LastDayUsed = int16_t(today);
  // Old and new letters are read from the configuration before and after the name changes, so the
  // test does not depend on the default names.
  const TTypeLetters old = TypeLettersOf(MainConfig);
  MainConfig.EventTypeName1 = "Job";  // saved before the program stopped
  const TTypeLetters now = TypeLettersOf(MainConfig);
  test::WriteRecordFile(prog.path() / "CFGMAIN.DAF", MainConfig);
  TPersonalConfig mine;
  mine.LastDayUsed = int16_t(today);
  test::WriteRecordFile(prog.path() / "CFG.DAF", mine);
  const std::string sched = (prog.path() / "SCHED.DAF").string();
  ASSERT_TRUE(CreateCalendarSet(sched, today).ok());
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.BeginDate = rec.EndDate = int16_t(today);
  rec.EventType = old[0];
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(sched, rec, "T", n).ok());
  TTypeLetterJournal journal;
  // The journal names the schedule but carries no edits, so the start has to find the affected
  // events itself.
  journal.Change = {old, now};
  journal.Files = {"SCHED.DAF"};
  test::WriteFile(prog.path() / std::string(kTypeLetterJournalName), TypeLetterJournalText(journal));
  // Emptied so that the new name can reach the start only through the CFGMAIN.DAF written above.
  MainConfig = TMainConfig{};

  std::string lettersAtRecur;
  StartupInput.ProgramDir = prog.str();
  // The schedule is read from disk at the moment the recurrence table is built. Looking only after
  // ProgramStartup would also accept a rewrite that came too late for it.
  StartupServices.BuildRecurTable = [&] { lettersAtRecur = std::string(1, test::ReadFile(sched)[1024 + 18]); };
  ProgramStartup();
  EXPECT_FALSE(State.FatalStop);
  EXPECT_EQ(lettersAtRecur, std::string(1, now[0]));
  EXPECT_FALSE(std::filesystem::exists(prog.path() / std::string(kTypeLetterJournalName)));

  // This test runs without the fixture, so it has to clear the global state itself, after as well
  // as before.
  test::ClearStartupState();
  StoredMainUserInitials.clear();
  platform::ClearTestClock();
}

}  // namespace
}  // namespace calvenor
