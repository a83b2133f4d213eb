// The merge from the second data directory: an office and its copy, both
// changed after the copy was made.

#include "admin/secondmerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "admin/eventcsv.h"
#include "admin/filemnt.h"
#include "core/clvdlg.h"
#include "core/recordopen.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/reportfile.h"
#include "tests/events/office.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class SecondMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    MakeOfficeFiles(office_.str());
    SignInToOffice(office_.str(), "AB");
    test::CollectMessageTexts(shown_);
    ASSERT_TRUE(WriteNewItem(OfficeScheduleItem(State.Today + 1, "Board meeting", {"AB"}), false));
    ASSERT_TRUE(WriteNewItem(OfficeScheduleItem(State.Today + 2, "Lunch", {"AB"}), false));
    ASSERT_TRUE(WriteNewItem(OfficeLogItem(9, State.Today, 120.0, "ACME", "Drafting"), true));
    // The copy, as the close of the office's program writes it.
    for (const auto& e : fs::directory_iterator(office_.path()))
      if (e.is_regular_file()) fs::copy_file(e.path(), second_.path() / e.path().filename());
    Paths.RemoteDir = second_.str();
    for (const auto& e : fs::directory_iterator(second_.path()))
      NoteSecondDirBaseline(Paths.RemoteDir.view(), e.path().filename().string());
  }
  void TearDown() override {
    DialogHandler = nullptr;
    ReleaseCalFiles();
    State = TStartupState{};
    Paths = TPathTable{};
  }

  // Signs in as AB working on the copy (the office out of reach): what is
  // written there is marked as changed.
  void WorkOffline() {
    SignInToOffice(second_.str(), "AB");
    Paths.RemoteDir = second_.str();
    State.InSecondDataDir = false;
  }
  // Signs in at the office, with the copy as the second data directory.
  void WorkInOffice(const std::string& who) {
    SignInToOffice(office_.str(), who);
    Paths.RemoteDir = second_.str();
    State.InSecondDataDir = true;
  }
  void Change(int32_t n, const std::function<void(TEventRecord&)>& edit) {
    ASSERT_TRUE(LoadItem(Paths.SchedPath.str(), n, false));
    edit(Records.EventRec);
    ASSERT_TRUE(SaveChange(false));
  }

  TempDir office_, second_;
  std::vector<std::string> shown_;
};

TEST_F(SecondMergeTest, ChangesOnBothSidesLoseNothingAndPostOnce) {
  WorkOffline();
  Change(1, [](TEventRecord& r) { r.BeginTime = 1000; });
  Change(2, [](TEventRecord& r) { r.Description[0] = "Lunch offline"; });
  ASSERT_TRUE(WriteNewItem(OfficeLogItem(9, State.Today, 50.0, "ACME", "Offline work"), true));
  // The hours already posted at the office, raised from 120 to 150.
  SetLogFileNames(State.Today);
  ASSERT_TRUE(LoadItem(OfficeLogPath(1), 1, true));
  Records.EventRec.Amount = 150.0;
  ASSERT_TRUE(SaveChange(true));
  // A record of the copy naming someone who is no employee is not merged.
  TEventRecord stranger = OfficeScheduleItem(State.Today + 3, "Stranger", {"ZZ"});
  stranger.OfflineChanged = 1;
  ASSERT_TRUE(WriteRecordAt(Paths.SchedPath.str(), 3, stranger, "T"));
  TCardRecord beta;
  UseProjectCards();
  ASSERT_TRUE(ReadCardInto(2, beta, "T").ok());
  beta.Phone = "555-0102";
  beta.OfflineChanged = 1;
  ASSERT_TRUE(WriteCardFrom(2, beta, "T").ok());

  // Meanwhile the office changes the lunch too.
  WorkInOffice("CD");
  Change(2, [](TEventRecord& r) { r.Description[0] = "Lunch in town"; });
  const double acme = StoredCard("ACME").Balance;

  WorkInOffice("AB");
  const TMergeTally t = SyncSecondDataDir();
  EXPECT_EQ(t.Merged, 3) << "board meeting, the hours and the card";
  EXPECT_EQ(t.Appended, 2) << "the offline log item and the lunch kept beside the office's";
  EXPECT_EQ(t.Refused, 1);
  ASSERT_EQ(t.Conflicts.size(), 1u);
  EXPECT_NE(t.Conflicts[0].find("Lunch offline"), std::string::npos);
  // What was merged, then the conflict.
  ASSERT_EQ(shown_.size(), 2u) << shown_[0];
  EXPECT_EQ(shown_[0], GetText(2923) + "3" + GetText(2924) + "2" + GetText(2925) + "0" + GetText(2926) + "1" +
                           GetText(2927));
  EXPECT_EQ(shown_[1].find(GetText(2810)), 0u) << shown_[1];

  const auto sched = ReadAllRecords(Paths.SchedPath.str());
  ASSERT_EQ(sched.size(), 3u);
  EXPECT_EQ(sched[0].second.BeginTime, 1000);
  EXPECT_EQ(TrimStr(sched[1].second.Description[0].view()), "Lunch in town");
  EXPECT_EQ(TrimStr(sched[2].second.Description[0].view()), "Lunch offline");
  std::multiset<std::string> log;
  for (const auto& [n, r] : ReadAllRecords(OfficeLogPath(1))) log.insert(TrimStr(r.Description[0].view()));
  EXPECT_EQ(log, (std::multiset<std::string>{"Drafting", "Offline work"}));
  // Only the difference of the changed hours is posted.
  EXPECT_NEAR(double(StoredCard("ACME").Balance), acme + 50.0 + 30.0, 0.005);
  EXPECT_TRUE(TotalsDisagreements().empty());
  EXPECT_EQ(StoredCard("BETA").Phone.str(), "555-0102");

  // The marks of what was merged are cleared; the refused record keeps its.
  for (const auto& [n, r] : ReadAllRecords((second_.path() / "SCHED.DAF").string()))
    EXPECT_EQ(r.OfflineChanged, n == 3 ? 1 : 0) << n;

  // A second merge changes nothing and posts nothing again.
  shown_.clear();
  const std::string schedBytes = ReadFile(Paths.SchedPath.str()), logBytes = ReadFile(OfficeLogPath(1));
  const TMergeTally again = SyncSecondDataDir();
  EXPECT_EQ(again.Merged + again.Appended, 0);
  EXPECT_EQ(shown_, std::vector<std::string>{GetText(2923) + "0" + GetText(2924) + "0" + GetText(2925) + "0" +
                                             GetText(2926) + "1" + GetText(2927)})
      << "only the record still refused";
  EXPECT_EQ(ReadFile(Paths.SchedPath.str()), schedBytes);
  EXPECT_EQ(ReadFile(OfficeLogPath(1)), logBytes);
  EXPECT_NEAR(double(StoredCard("ACME").Balance), acme + 80.0, 0.005);

  // Changed offline once more: goes over its office record, no conflict.
  WorkOffline();
  Change(1, [](TEventRecord& r) { r.BeginTime = 1100; });
  WorkInOffice("AB");
  const TMergeTally third = SyncSecondDataDir();
  EXPECT_EQ(third.Merged, 1);
  EXPECT_TRUE(third.Conflicts.empty());
  EXPECT_EQ(ReadAllRecords(Paths.SchedPath.str())[0].second.BeginTime, 1100);
}

TEST_F(SecondMergeTest, ACardChangedOnBothSidesKeepsTheOfficesAndItsMark) {
  WorkOffline();
  UseProjectCards();
  TCardRecord acme;
  ASSERT_TRUE(ReadCardInto(1, acme, "T").ok());
  acme.Phone = "offline";
  acme.OfflineChanged = 1;
  ASSERT_TRUE(WriteCardFrom(1, acme, "T").ok());
  // A note name that would leave the notes folder is refused.
  TCardRecord gamma;
  ASSERT_TRUE(ReadCardInto(3, gamma, "T").ok());
  gamma.NoteFile = "../X";
  gamma.OfflineChanged = 1;
  ASSERT_TRUE(WriteCardFrom(3, gamma, "T").ok());

  WorkInOffice("CD");
  UseProjectCards();
  TCardRecord office;
  ASSERT_TRUE(ReadCardInto(1, office, "T").ok());
  office.Phone = "office";
  ASSERT_TRUE(WriteCardFrom(1, office, "T").ok());

  const TMergeTally t = ExportNewCardItems(kProjectCards, false);
  EXPECT_EQ(t.Conflicts.size(), 1u);
  EXPECT_EQ(t.Refused, 1);
  EXPECT_EQ(StoredCard("ACME").Phone.str(), "office");
  Paths.DataDir = second_.str();
  (void)SetDataDirPaths();
  UseProjectCards();
  TCardRecord copy;
  ASSERT_TRUE(ReadCardInto(1, copy, "T").ok());
  EXPECT_EQ(copy.OfflineChanged, 1);
}

TEST_F(SecondMergeTest, ARecordChangedOfflineFindsItsOfficeRecordAfterTheOfficeCompactedItsFile) {
  WorkOffline();
  Change(2, [](TEventRecord& r) { r.Description[0] = "Lunch moved offline"; });
  // Meanwhile the office drops the board meeting: the lunch becomes record 1.
  WorkInOffice("CD");
  Change(1, [](TEventRecord& r) { r.Deleted = 1; });
  ASSERT_TRUE(OmitEventFile(Paths.SchedPath.view(), State.Today - 400, TMaintRun{}));
  ASSERT_EQ(ReadAllRecords(Paths.SchedPath.str()).size(), 1u);

  WorkInOffice("AB");
  const TMergeTally t = SyncSecondDataDir();
  EXPECT_EQ(t.Merged, 1);
  EXPECT_EQ(t.Appended, 0) << "the lunch is not doubled";
  EXPECT_TRUE(t.Conflicts.empty());
  const auto sched = ReadAllRecords(Paths.SchedPath.str());
  ASSERT_EQ(sched.size(), 1u);
  EXPECT_EQ(TrimStr(sched[0].second.Description[0].view()), "Lunch moved offline");
  EXPECT_EQ(sched[0].second.HomeRecNum, 1);
  TEventRecord copy;
  ASSERT_TRUE(ReadRecordAt((second_.path() / "SCHED.DAF").string(), 2, "T", copy));
  EXPECT_EQ(copy.HomeRecNum, 1);
  EXPECT_EQ(copy.OfflineChanged, 0);

  // Changed offline once more: it goes over the same office record.
  WorkOffline();
  Change(2, [](TEventRecord& r) { r.BeginTime = 1300; });
  WorkInOffice("AB");
  const TMergeTally again = SyncSecondDataDir();
  EXPECT_EQ(again.Merged, 1);
  EXPECT_EQ(again.Appended, 0);
  ASSERT_EQ(ReadAllRecords(Paths.SchedPath.str()).size(), 1u);
  EXPECT_EQ(ReadAllRecords(Paths.SchedPath.str())[0].second.BeginTime, 1300);
}

TEST_F(SecondMergeTest, ACardChangedOfflineFindsItsOfficeCardAfterTheOfficeOmittedAnother) {
  // The office's cards know their numbers (as its card editor writes them),
  // and the copy is made again.
  UseProjectCards();
  for (int32_t n = 1; n <= 3; ++n) {
    TCardRecord card;
    ASSERT_TRUE(ReadCardInto(n, card, "T").ok());
    card.HomeRecordNum = n;
    ASSERT_TRUE(WriteCardFrom(n, card, "T").ok());
  }
  for (const auto& e : fs::directory_iterator(office_.path()))
    if (e.is_regular_file())
      fs::copy_file(e.path(), second_.path() / e.path().filename(), fs::copy_options::overwrite_existing);
  for (const auto& e : fs::directory_iterator(second_.path()))
    if (e.is_regular_file()) NoteSecondDirBaseline(Paths.RemoteDir.view(), e.path().filename().string());

  WorkOffline();
  UseProjectCards();
  TCardRecord beta;
  ASSERT_TRUE(ReadCardInto(2, beta, "T").ok());
  beta.Phone = "555-0199";
  beta.OfflineChanged = 1;
  ASSERT_TRUE(WriteCardFrom(2, beta, "T").ok());
  // Meanwhile the office omits ACME: BETA becomes card 1.
  WorkInOffice("CD");
  UseProjectCards();
  TCardRecord acme;
  ASSERT_TRUE(ReadCardInto(1, acme, "T").ok());
  acme.Tagged = 1;
  ASSERT_TRUE(WriteCardFrom(1, acme, "T").ok());
  // ACME's hours in the log are asked about: Yes omits it all the same.
  DialogHandler = [](std::string_view, int, std::string_view, std::string_view, std::string_view, int) { return 1; };
  ASSERT_TRUE(OmitCardsAndMessages(TMaintRun{}));
  UseProjectCards();
  TCardRecord first;
  ASSERT_TRUE(ReadCardInto(1, first, "T").ok());
  ASSERT_EQ(TrimStr(first.CardId.view()), "BETA");

  WorkInOffice("AB");
  const TMergeTally t = ExportNewCardItems(kProjectCards, false);
  EXPECT_EQ(t.Merged, 1);
  EXPECT_EQ(t.Appended, 0);
  EXPECT_TRUE(t.Conflicts.empty()) << t.Conflicts[0];
  EXPECT_EQ(StoredCard("BETA").Phone.str(), "555-0199");
  int64_t size = 0;
  ASSERT_TRUE(MeasureFile(CardFilePath("DAF"), size).ok());
  EXPECT_EQ(size, 3 * int64_t(TCardRecord::kSize)) << "no card added";
}

TEST_F(SecondMergeTest, OutOfReachTheChangesGoToTheReportFile) {
  WorkOffline();
  Change(1, [](TEventRecord& r) { r.BeginTime = 1000; });
  const std::string out = (second_.path() / "NEW.CSV").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  HuntParams.ReportType = 18;
  const TMergeTally t = ExportNewEventItems(false);
  ASSERT_TRUE(ReportTextFile.Close().ok());
  EXPECT_EQ(t.Exported, 1);
  TEventRecord rec;
  ASSERT_TRUE(ReadRecordAt(Paths.SchedPath.str(), 1, "T", rec));
  EXPECT_EQ(rec.OfflineChanged, 0);
  TEventRecord marked = rec;
  marked.OfflineChanged = 1;
  EXPECT_EQ(ReadFile(out), EventCsvText(marked, rec.BeginDate, false));
  HuntParams = THuntParams{};
}

TEST_F(SecondMergeTest, AFileOfTheCopyThatIsNoWholeNumberOfRecordsIsPassedOver) {
  WorkOffline();
  Change(1, [](TEventRecord& r) { r.BeginTime = 1000; });
  std::string bytes = ReadFile((second_.path() / "SCHED.DAF").string());
  bytes += "junk";
  WriteFile((second_.path() / "SCHED.DAF").string(), bytes);
  WorkInOffice("AB");
  const TMergeTally t = ExportNewEventItems(false);
  EXPECT_EQ(t.Merged + t.Appended, 0);
  EXPECT_EQ(ReadAllRecords(Paths.SchedPath.str())[0].second.BeginTime, 900);
}

}  // namespace
}  // namespace calvenor::test
