// Omit step 1: the card files, the message board and the accounts file
// compacted, with what hangs on the dropped records, also when the run fails
// or is cut short at any file operation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/filemnt.h"
#include "core/accounts.h"
#include "core/board.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/filefaults.h"
#include "tests/support/filesystemfacts.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/netdrive.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

using test::Day;

TEventRecord CardEvent(const char* subject, std::string_view project, std::string_view plan = {}) {
  TEventRecord rec = test::RecurringEvent(Day(2005, 4, 1), Day(2005, 4, 1), subject);
  rec.Recurring = 0;
  rec.ProjectNum = project;
  rec.PlanName = plan;
  return rec;
}

TCardRecord Card(std::string_view id, std::string_view name, std::string_view note = {}, std::string_view plan = {}) {
  TCardRecord c = test::NewCard(id, name);
  c.NoteFile = note;
  c.PlanFile = plan;
  return c;
}

class OmitCardsTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    FillNameTables();
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    MainConfig = TMainConfig{};
    State.Today = Day(2005, 3, 10);
    State.SelectedDay = State.Today;
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});
    for (const auto* d : {&Paths.PlanDir, &Paths.NoteDir, &Paths.BulletinDir}) fs::create_directories(d->str());
    WriteFixture();
  }
  void TearDown() override {
    platform::ClearTestClock();
    DialogHandler = nullptr;
    State = TStartupState{};
    MainConfig = TMainConfig{};
    Paths = TPathTable{};
  }
  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string NotePath(const std::string& name) const { return (fs::path(Paths.NoteDir.str()) / name).string(); }
  std::string PlanPath(const std::string& name) const { return (fs::path(Paths.PlanDir.str()) / name).string(); }

  // Projects: KEEP (with a note), GONE (tagged: note, plan and two events),
  // a card with neither key nor name, NONAME (a key, no name), PLANNED (its
  // tag box clicked: its plan and the plan's event go, its other event
  // stays). The phone book holds a tagged card with a note. Messages: 0
  // deleted by its sender with a body, 1 with a body, 2 without, 3 with a
  // body. Accounts: one with a removal mark between two without.
  void WriteFixture() {
    TCardRecord gone = Card("GONE", "Gone Ltd", "GONENOTE", "GONEPLAN");
    gone.Tagged = 1;
    TCardRecord planned = Card("PLANNED", "Planned Inc", {}, "PPLAN");
    planned.TagClicked = 1;
    planned.Address3 = "Springfield 12345";
    test::WriteCardSet(dir_.path(), "PROJ",
                       {Card("KEEP", "Keep Co", "KEEPNOTE"), gone, Card("", ""), Card("NONAME", ""), planned},
                       kProjectCards);
    TCardRecord phone = Card("PHONE1", "Old Friend", "PHONENOT");
    phone.Tagged = 1;
    test::WriteCardSet(dir_.path(), "PHONBOOK", {phone, Card("PHONE2", "New Friend")}, kPhoneBookCards);
    test::WriteFile(NotePath("KEEPNOTE.DAN"), "keep");
    test::WriteFile(NotePath("GONENOTE.DAN"), "gone");
    test::WriteFile(NotePath("PHONENOT.DAW"), "phone");
    test::WriteFile(PlanPath("GONEPLAN.DAP"), "plan");
    test::WriteFile(PlanPath("PPLAN.DAP"), "plan");
    ASSERT_TRUE(test::WriteScheduleRecords(PathOf("SCHED.DAF"),
                                           {CardEvent("gone 1", "GONE"), CardEvent("gone plan", "GONE", "GONEPLAN"),
                                            CardEvent("planned step", "PLANNED", "PPLAN"),
                                            CardEvent("planned other", "PLANNED"), CardEvent("keep", "KEEP")},
                                           State.Today));
    const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
    for (int n = 0; n < 4; ++n) {
      TBoardRecord r;
      r.Initials = "AB";
      r.Text = "m" + std::to_string(n);
      r.Status = n == 0 ? 1 : 0;
      ASSERT_TRUE(WriteBoardRecord(msg, n, r, -1, "T"));
      if (n != 2) {
        ASSERT_TRUE(WriteBoardText(n, 0, {"body of m" + std::to_string(n)}));
      }
    }
    TAccountRecord marked = test::NewAccount("200", "Marked", 0);
    marked.Flag = 1;
    test::WriteAccountFile(Paths.AccountPath.str(),
                           {test::NewAccount("", "", 0), test::NewAccount("100", "Cash", 5), marked,
                            test::NewAccount("300", "Bank", 7)});
  }

  std::vector<std::string> CardIds(const std::string& base) {
    std::vector<std::string> ids;
    const std::string bytes = test::ReadFile(PathOf(base + ".DAF"));
    for (size_t at = TCardRecord::kSize; at + TCardRecord::kSize <= bytes.size(); at += TCardRecord::kSize)
      ids.push_back(DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) + at).CardId.str());
    return ids;
  }
  TCardRecord CardAt(const std::string& base, int n) {
    const std::string bytes = test::ReadFile(PathOf(base + ".DAF"));
    return DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) + size_t(n) * TCardRecord::kSize);
  }
  // The schedule's events as subject -> deleted.
  std::map<std::string, bool> Events() {
    std::map<std::string, bool> out;
    const std::string daf = PathOf("SCHED.DAF");
    int32_t count = 0;
    EXPECT_TRUE(CalRecordCount(daf, count).ok());
    for (int32_t n = 1; n < count; ++n) {
      TEventRecord rec;
      EXPECT_TRUE(ReadCalRecordInto(daf, n, rec, "T").ok());
      out[rec.Description[0].str()] = rec.Deleted != 0;
    }
    return out;
  }
  // The messages as "subject:body" ("-" for none).
  std::vector<std::string> Messages() {
    const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
    std::vector<std::string> out;
    for (int32_t n = 0; n < BoardRecordCount(msg); ++n) {
      TBoardRecord r;
      EXPECT_EQ(ReadBoardRecord(msg, n, r, "T"), TBoardRead::kOk);
      std::vector<std::string> lines;
      out.push_back(r.Text.str() + ":" + (ReadBoardText(n, 0, lines) && !lines.empty() ? lines[0] : "-"));
    }
    return out;
  }
  std::vector<std::string> AccountCodes() {
    std::vector<std::string> out;
    const std::string bytes = test::ReadFile(Paths.AccountPath.str());
    for (size_t at = 0; at + TAccountRecord::kSize <= bytes.size(); at += TAccountRecord::kSize)
      out.push_back(DecodeRecord<TAccountRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) + at).Code.str());
    return out;
  }
  bool Exists(const std::string& path) const { return fs::exists(path); }

  test::TempDir dir_;
};

// A kept card's postal code: the digits closing the city line become the
// code when it has none; a code too short goes back to the line; nothing is
// cut off either field.
TEST(OmitPostalCode, TidiedAsACardIsKept) {
  struct Case {
    const char* city;
    const char* zip;
    const char* wantCity;
    const char* wantZip;
  };
  const Case cases[] = {
      {"Springfield 12345", "", "Springfield", "12345"},
      {"Springfield 12", "", "Springfield 12", ""},
      {"Springfield", "1234", "Springfield1234", ""},
      {"Springfield", "12345", "Springfield", "12345"},
      {"  Shelbyville  ", "", "Shelbyville", ""},
      {"Ogdenville 90210-1234", "", "Ogdenville", "90210-1234"},
      {"A 12345678901234", "", "A 12", "345678901234"},
      {"North Haverbrook Heights Wes", "1234", "North Haverbrook Heights Wes", "1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.city);
    TCardRecord card;
    card.Address3 = c.city;
    card.Zip = c.zip;
    TidyPostalCode(card);
    EXPECT_EQ(card.Address3.str(), c.wantCity);
    EXPECT_EQ(card.Zip.str(), c.wantZip);
  }
}

// The whole step: cards, their events, notes and plans; messages with their
// bodies; accounts; the files kept as .BAK; no journal left.
TEST_F(OmitCardsTest, CardsMessagesAndAccountsCompacted) {
  const std::string projBefore = test::ReadFile(PathOf("PROJ.DAF"));
  ASSERT_TRUE(OmitCardsAndMessages(TMaintRun{}));

  EXPECT_EQ(CardIds("PROJ"), (std::vector<std::string>{"KEEP", "NONAME", "PLANNED"}));
  EXPECT_EQ(CardIds("PHONBOOK"), std::vector<std::string>{"PHONE2"});
  TCardRecord cleared;
  ClearCardRecord(cleared);
  EXPECT_TRUE(test::RecordBytes(CardAt("PROJ", 0)) == test::RecordBytes(cleared));
  const TCardRecord planned = CardAt("PROJ", 3);
  EXPECT_EQ(planned.TagClicked, 0);
  EXPECT_EQ(planned.Address3.str(), "Springfield");
  EXPECT_EQ(planned.Zip.str(), "12345");
  EXPECT_TRUE(test::ReadFile(PathOf("PROJ.BAK")) == projBefore);

  EXPECT_EQ(Events(), (std::map<std::string, bool>{{"gone 1", true},
                                                   {"gone plan", true},
                                                   {"planned step", true},
                                                   {"planned other", false},
                                                   {"keep", false}}));
  EXPECT_FALSE(Exists(NotePath("GONENOTE.DAN")));
  EXPECT_FALSE(Exists(NotePath("PHONENOT.DAW")));
  EXPECT_TRUE(Exists(NotePath("KEEPNOTE.DAN")));
  EXPECT_FALSE(Exists(PlanPath("GONEPLAN.DAP")));
  EXPECT_FALSE(Exists(PlanPath("PPLAN.DAP")));

  EXPECT_EQ(Messages(), (std::vector<std::string>{"m1:body of m1", "m2:-", "m3:body of m3"}));
  EXPECT_FALSE(Exists(BoardTextPath(3, 0)));
  EXPECT_EQ(AccountCodes(), (std::vector<std::string>{"", "100", "300"}));

  EXPECT_FALSE(Exists(PathOf("OMIT.JNL")));
  EXPECT_FALSE(Exists(PathOf("OMIT.DAF")));
  EXPECT_FALSE(Exists(PathOf("BBSOMIT.DAF")));
  // The companions were made for the new files.
  EXPECT_EQ(BoardIndexCount(BoardFiles(TBoardKind::kMessages)), 3);
}

// A tagged project that still has a balance or live log entries is omitted
// only when the user says so; No keeps it, tagged. Cards without either go
// without a question, and a deleted log entry does not count.
TEST_F(OmitCardsTest, ATaggedCardWithABalanceOrLogEntriesIsAskedAbout) {
  struct Case {
    const char* name;
    double balance;
    bool liveEntry, deletedEntry;
    int answer;  // 1 Yes, 2 No; 0: no question expected
    bool kept;
  };
  const Case cases[] = {
      {"nothing left", 0, false, true, 0, false},
      {"balance, yes", 12.5, false, false, 1, false},
      {"balance, no", -0.5, false, false, 2, true},
      {"log entry, no", 0, true, false, 2, true},
      {"log entry, yes", 0, true, false, 1, false},
      {"less than a cent", 0.004, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCardRecord gone = Card("GONE", "Gone Ltd");
    gone.Tagged = 1;
    gone.Balance = c.balance;
    test::WriteCardSet(dir_.path(), "PROJ", {Card("KEEP", "Keep Co"), gone}, kProjectCards);
    std::vector<TEventRecord> log;
    TEventRecord live = CardEvent("work", "GONE");
    TEventRecord deleted = CardEvent("gone work", "GONE");
    deleted.Deleted = 1;
    if (c.liveEntry) log.push_back(live);
    if (c.deletedEntry) log.push_back(deleted);
    log.push_back(CardEvent("other work", "KEEP"));
    ASSERT_TRUE(test::WriteScheduleRecords(LogFilePath(dir_.str(), 2005, 4), log, State.Today));
    std::vector<std::string> asked;
    test::CollectMessageTexts(asked, c.answer);
    ASSERT_TRUE(OmitCardsAndMessages(TMaintRun{}));
    DialogHandler = nullptr;
    ASSERT_EQ(asked.size(), c.answer == 0 ? 0u : 1u);
    if (!asked.empty()) {
      EXPECT_NE(asked[0].find("GONE Gone Ltd"), std::string::npos) << asked[0];
      EXPECT_EQ(asked[0].find(GetText(2834)) != std::string::npos, c.balance != 0) << asked[0];
      EXPECT_EQ(asked[0].find(GetText(2835) + "1") != std::string::npos, c.liveEntry) << asked[0];
    }
    EXPECT_EQ(CardIds("PROJ"), c.kept ? (std::vector<std::string>{"KEEP", "GONE"}) : std::vector<std::string>{"KEEP"});
    if (c.kept) {
      EXPECT_EQ(CardAt("PROJ", 2).Tagged, 1);
    }
  }
}

// With Ctrl+E the omitted cards keep their events and plans; their note
// files still go.
TEST_F(OmitCardsTest, WithoutCardEventsOnlyTheNotesGo) {
  TMaintRun run;
  run.OmitCardEvents = false;
  ASSERT_TRUE(OmitCardsAndMessages(run));
  EXPECT_EQ(CardIds("PROJ"), (std::vector<std::string>{"KEEP", "NONAME", "PLANNED"}));
  for (const auto& [subject, deleted] : Events()) EXPECT_FALSE(deleted) << subject;
  EXPECT_TRUE(Exists(PlanPath("GONEPLAN.DAP")));
  EXPECT_TRUE(Exists(PlanPath("PPLAN.DAP")));
  EXPECT_FALSE(Exists(NotePath("GONENOTE.DAN")));
}

// The schedule held by another station whose user is not waited for:
// nothing is compacted, nothing written.
TEST_F(OmitCardsTest, ABusyScheduleRefusesTheStep) {
  std::ofstream(dir_.path() / "SCHED.LOK") << PadStr("ZZ", 3) << " " << PadStr("OTHER", 15) << " "
                                           << PadStr("0badc0.4242", 15) << "\n";
  const std::map<std::string, std::string> before = test::ReadFilesUnder(dir_.path());
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  EXPECT_FALSE(OmitCardsAndMessages(TMaintRun{}));
  EXPECT_TRUE(FinishInterruptedOmit(false));  // no journal: nothing to settle
  SetLockWaitUi(nullptr);
  EXPECT_TRUE(test::ReadFilesUnder(dir_.path()) == before);
}

// The dialog's three steps, one OK press each: cards and messages, the
// schedule up to the date typed (a date within the last 30 days is asked
// about; No leaves the step to run again), then the shown month's log.
TEST_F(OmitCardsTest, TheDialogRunsItsThreeSteps) {
  TEventRecord oldDeleted = CardEvent("old deleted", "");
  oldDeleted.Deleted = 1;
  const std::string log = PathOf("MAR05LOG.DAF");
  ASSERT_TRUE(test::WriteScheduleRecords(log, {CardEvent("log item", ""), oldDeleted}, State.Today));
  SetLogFileNames(State.SelectedDay);
  test::MessageBoxes boxes;
  boxes.Answer(2).Answer(1).Answer(1);  // the recent date: No; the later one: Yes at both steps
  test::TestUi ui;
  ui.Form("TFileMaint", [&](platform::TForm& form) {
    auto& f = static_cast<TFileMaint&>(form);
    EXPECT_EQ(f.Caption(), GetText(330));
    EXPECT_EQ(f.Label1->Caption(), GetText(328) + "\r\n\r\n" + GetText(329));
    EXPECT_FALSE(f.FileMaintDateBox->Visible());
    uint16_t key = 'E';
    f.FormKeyDown(&f, key, platform::TShiftState{platform::ssCtrl});
    EXPECT_FALSE(f.OmitCardEvents);
    EXPECT_EQ(f.Color(), platform::clInfoBk);
    key = 'E';
    f.FormKeyDown(&f, key, platform::TShiftState{platform::ssCtrl});
    EXPECT_TRUE(f.OmitCardEvents);
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-omit-step1.png").string()));
    f.OKbtn->Click();
    EXPECT_EQ(CardIds("PROJ"), (std::vector<std::string>{"KEEP", "NONAME", "PLANNED"}));
    EXPECT_EQ(f.MaintStep, 2);
    EXPECT_TRUE(f.FileMaintDateBox->Visible());
    EXPECT_EQ(f.FileMaintDateBox->Caption(), GetText(336));
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-omit-step2.png").string()));
    f.FileMaintDate->SetText(FormatDate(State.Today - 5, false, true));
    f.OKbtn->Click();
    EXPECT_EQ(f.MaintStep, 2);
    EXPECT_EQ(Events().size(), 5u);
    f.FileMaintDate->SetText(FormatDate(Day(2005, 4, 30), false, true));
    f.OKbtn->Click();
    EXPECT_EQ(f.MaintStep, 3);
    EXPECT_TRUE(Events().empty());  // everything ended on or before the cut-off
    EXPECT_FALSE(f.FileMaintDateBox->Visible());
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-omit-step3.png").string()));
    f.OKbtn->Click();
    EXPECT_NE(f.ModalResult(), platform::mrNone);
  });
  ShowFileMaint('O');
  const auto question = [](int32_t day) { return GetText(1678) + " " + FormatDate(day, false, true) + "?"; };
  EXPECT_EQ(boxes.Shown(), (std::vector<std::string>{question(State.Today - 5), question(Day(2005, 4, 30)),
                                                     question(Day(2005, 4, 30))}));
  EXPECT_EQ(fs::file_size(log), 2u * 1024u);  // record 0 and the log item
  EXPECT_FALSE(fs::exists(PathOf("SCHED.LOK")));
  EXPECT_FALSE(State.LogMode);
}

// Every file operation of the step failing in turn, and the process ending
// before each one: after the restart's settling and a second run, the
// result is the one of a clean run; in between no message has another's
// body, no omitted card's events or files are half handled, and a refused
// run left the data files as they were.
TEST_F(OmitCardsTest, FailuresAndCrashesAtEveryOperation) {
  const std::map<std::string, std::string> before = test::ReadFilesUnder(dir_.path());
  const auto reset = [&] {
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    for (const auto& [name, bytes] : before) {
      fs::create_directories((dir_.path() / name).parent_path());
      test::WriteFile(dir_.path() / name, bytes);
    }
  };
  const std::vector<std::string> endMessages = {"m1:body of m1", "m2:-", "m3:body of m3"};
  // What holds whatever moment the run stopped at: each message has its own
  // body or none; a card that is gone has its events marked once the
  // journal is settled.
  const auto consistent = [&] {
    for (const std::string& m : Messages()) {
      const std::string subject = m.substr(0, m.find(':'));
      const std::string body = m.substr(m.find(':') + 1);
      EXPECT_TRUE(body == "-" || body == "body of " + subject) << m;
    }
  };
  const auto settledState = [&] {
    const std::vector<std::string> ids = CardIds("PROJ");
    const bool goneGone = std::find(ids.begin(), ids.end(), "GONE") == ids.end();
    const auto events = Events();
    EXPECT_EQ(events.at("gone 1"), goneGone);
    EXPECT_EQ(Exists(NotePath("GONENOTE.DAN")), !goneGone);
    EXPECT_EQ(Exists(PlanPath("GONEPLAN.DAP")), !goneGone);
    const std::vector<std::string> msgs = Messages();
    EXPECT_TRUE(msgs == endMessages || msgs.size() == 4) << msgs.size();
    consistent();
  };
  const auto finalState = [&] {
    EXPECT_EQ(CardIds("PROJ"), (std::vector<std::string>{"KEEP", "NONAME", "PLANNED"}));
    EXPECT_EQ(CardIds("PHONBOOK"), std::vector<std::string>{"PHONE2"});
    EXPECT_EQ(Messages(), endMessages);
    EXPECT_EQ(AccountCodes(), (std::vector<std::string>{"", "100", "300"}));
    EXPECT_EQ(Events().at("gone plan"), true);
    EXPECT_EQ(Events().at("planned other"), false);
    EXPECT_FALSE(Exists(PathOf("OMIT.JNL")));
  };

  platform::SetFlushToDiskForTests(false);
  const int ops = test::CountFileOperations([&] { (void)OmitCardsAndMessages(TMaintRun{}); });
  ASSERT_GT(ops, 20);
  // On a network drive, where each run takes many round trips to the file
  // server, every eighth operation fails or ends the run: the case stays
  // within its time there.
  const int step = test::FactsOf(dir_.path()).UserSpace ? 8 : 1;
  if (step > 1) std::printf("network drive: every %dth of %d operations\n", step, ops);
  for (int k = 1; k <= ops; k += step) {
    SCOPED_TRACE("operation " + std::to_string(k) + " failing");
    reset();
    std::vector<test::ShownBox> shown;
    test::CollectMessageBoxes(shown);
    {
      test::FileFaults faults;
      faults.FailAt(k, k % 2 ? EIO : ENOSPC);
      (void)OmitCardsAndMessages(TMaintRun{});
    }
    DialogHandler = nullptr;
    ASSERT_TRUE(FinishInterruptedOmit(true));
    settledState();
    ASSERT_TRUE(OmitCardsAndMessages(TMaintRun{}));
    finalState();
  }
  for (int k = 1;; k += step) {
    SCOPED_TRACE("ended before operation " + std::to_string(k));
    reset();
    const bool killed = test::RunKilledBefore(k, [&] { (void)OmitCardsAndMessages(TMaintRun{}); });
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().extension() == ".LOK") fs::remove(e.path());
    // The restart settles what the ended run left.
    ASSERT_TRUE(FinishInterruptedOmit(false));
    settledState();
    ASSERT_TRUE(OmitCardsAndMessages(TMaintRun{}));
    finalState();
    if (!killed) break;
  }
  platform::SetFlushToDiskForTests(true);
}

// Two copies at once: one runs the omit again and again while the other, as
// the messages' sender, deletes every second message (each found afresh by
// its subject under the board's lock). Afterwards no delete is lost, no
// message is lost or doubled, and every body is its own message's.
class OmitCardsStationsTest : public OmitCardsTest, public test::OnDrives {
 protected:
  void SetUp() override {
    OmitCardsTest::SetUp();
    if (HasFatalFailure()) return;
    if (!ReachDataDir(dir_.path())) GTEST_SKIP() << WhyNotReached();
  }
  // The next station, on the drive's mounts in turn; its output goes to the
  // file named after its command in `out`.
  std::unique_ptr<test::ChildProcess> Station(const test::TempDir& out, const char* initials, const char* command,
                                              int count) {
    return std::make_unique<test::ChildProcess>(
        test::HelperProgram("stations", "calvenor_maint_station"),
        test::StationArgs(StationDir(started_++), initials,
                          {(test::SourceDir() / "resources" / "NOTICES.TXT").string(), command, std::to_string(count)}),
        (out.path() / command).string());
  }
  size_t started_ = 0;
};

TEST_P(OmitCardsStationsTest, AnOmitWhileAnotherStationDeletesMessages) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  for (int n = 0; n < 40; ++n) {
    TBoardRecord r;
    r.Initials = "AB";
    r.Text = "m" + std::to_string(n);
    ASSERT_TRUE(WriteBoardRecord(msg, n, r, -1, "T"));
    ASSERT_TRUE(WriteBoardText(n, 0, {"body of m" + std::to_string(n)}));
  }
  test::TempDir out;
  auto omit = Station(out, "AB", "omit", 12);
  auto sender = Station(out, "AB", "delete", 20);
  EXPECT_EQ(sender->Wait(), 0);
  EXPECT_EQ(omit->Wait(), 0);
  EXPECT_EQ(test::ReadFile(out.path() / "delete"), "done 20\n");
  EXPECT_EQ(test::ReadFile(out.path() / "omit"), "done 12\n");
  ASSERT_TRUE(OmitCardsAndMessages(TMaintRun{}));
  std::vector<std::string> want;
  for (int n = 1; n < 40; n += 2) want.push_back("m" + std::to_string(n) + ":body of m" + std::to_string(n));
  EXPECT_EQ(Messages(), want);
  EXPECT_EQ(BoardIndexCount(msg), 20);
}

// Two copies at once: one runs the reindex under the maintenance dialog's
// locks again and again while another presses its work clock button. Both
// take the locks in one order, so neither waits for the other for ever, and
// every start and stop of the clock is in the month's log.
TEST_P(OmitCardsStationsTest, MaintenanceAndTheWorkClockTakeTurns) {
  const char* initials[] = {"AB", "CD"};
  for (int j = 0; j < 2; ++j) {
    MainConfig.EmployeeInitials[size_t(j)] = initials[j];
    MainConfig.EmployeeNames[size_t(j)] = initials[j];
  }
  test::WriteRecordFile(dir_.path() / "CFGMAIN.DAF", MainConfig);
  const TBoardFiles loc = BoardFiles(TBoardKind::kInOut);
  for (int j = 0; j <= 2; ++j) {
    TBoardRecord r;
    r.Status = 1;
    if (j > 0) r.Initials = initials[j - 1];
    ASSERT_TRUE(WriteBoardRecord(loc, j, r, -1, "T"));
  }
  test::TempDir out;
  auto maintenance = Station(out, "AB", "reindex", 6);
  auto clock = Station(out, "CD", "workclock", 10);
  EXPECT_EQ(clock->Wait(), 0);
  EXPECT_EQ(maintenance->Wait(), 0);
  EXPECT_EQ(test::ReadFile(out.path() / "workclock"), "done 10\n");
  EXPECT_EQ(test::ReadFile(out.path() / "reindex"), "done 6\n");
  TBoardRecord cd;
  ASSERT_EQ(ReadBoardRecord(loc, 2, cd, "T"), TBoardRead::kOk);
  EXPECT_EQ(cd.WorkClockDay, 0) << "started and stopped five times";
  const std::string log = LogFilePath(Paths.DataDir.view(), 2005, 3);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(log, count).ok());
  EXPECT_EQ(count, 6) << "record 0 and one entry per start";
  EXPECT_TRUE(test::CalSetDisagreements(log).empty());
}

CALVENOR_ON_BOTH_DRIVES(OmitCardsStationsTest);

}  // namespace
}  // namespace calvenor
