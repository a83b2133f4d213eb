/*
 * Works the THunt report dialog by calling its handlers as the user's actions would, and checks
 * which report it starts, with which criteria and to which destination. The fixture puts recorders
 * in the FormEntries hooks, so a run started by OK stores the global criteria in runs_ and writes
 * a line or a page where a real report would. Tests set the globals first, do their work inside
 * WithDialog, and then look at runs_, the messages shown and the output file. HuntParams, State,
 * Listing and the configuration are shared by the dialog and the tests, so their order of setting
 * matters and TearDown puts much of it back.
 */
#include "reports/hunt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/categories.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/reportfile.h"
#include "tests/events/scheduletest.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor::test {
namespace {

using platform::TForm;

// What the listing window (or the other run entries) found when the dialog
// ran a report.
struct TRunSeen {
  std::string entry;
  // Stays -1 until a recorder fills it in, as 0 is a real type, the listing.
  int type = -1;
  int destination = 0;
  int32_t begin = 0, end = 0;
  std::string employees, words, project;
  bool byEntryDate = false;
  // Taken during the run, because the dialog has closed the file again by the time a test can
  // look.
  bool fileOpen = false;
};

// Replaces the three run entries with recorders and gives the dialog a small staff: JS and MK, and
// the group TM made up of both.
class HuntDialogTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    MainConfig.EmployeeTerm = "Employee";
    MainConfig.GroupCodes = {};
    MainConfig.GroupMembers = {};
    MainConfig.GroupCodes[0] = "TM";
    MainConfig.GroupMembers[0][0] = "JS";
    MainConfig.GroupMembers[0][1] = "MK";
    MainConfig.EmployeeNames = {};
    MainConfig.EmployeeNames[0] = "Jane Smith";
    MainConfig.EmployeeNames[1] = "Mark King";
    InitHuntParams();
    // With no time stamp the dialog shows the criteria as a test left them in HuntParams; the test
    // that sets Words to KEEP relies on this.
    ParamsTimeStamp = kNoParamsTimeStamp;
    HuntSortOrder = 0;
    HuntSecondSortOrder = -1;
    ExportKind = 0;
    outFile_ = dir_.str() + "/OUT.TXT";
    // Makes one recorder for each entry. The inner function copies the entry pointer, which stays
    // valid because it points to a string literal, and keeps this, so it must not be called after
    // the fixture is gone.
    auto record = [this](const char* entry) {
      return [this, entry] {
        TRunSeen s;
        s.entry = entry;
        s.type = HuntParams.ReportType;
        s.destination = HuntParams.Destination;
        s.begin = HuntBeginDate;
        s.end = HuntEndDate;
        s.employees = HuntParams.Employees.str();
        s.words = HuntParams.Words.str();
        s.project = HuntParams.ProjectId.str();
        s.byEntryDate = Listing.ListByEntryDate;
        s.fileOpen = ReportTextFile.IsOpen();
        if (s.fileOpen) ReportTextFile.WriteLine("REPORT");
        // A run for the printer prints its page, when the printer begins.
        platform::TPrinter* printer = platform::Printer();
        // The destination is tested first, so BeginDoc is asked for a printer run only. When it
        // returns false, nothing is drawn and EndDoc is not called.
        if (s.destination == 2 && printer->BeginDoc()) {
          printer->Canvas()->TextOut(0, 0, "REPORT");
          printer->EndDoc();
        }
        runs_.push_back(s);
      };
    };
    FormEntries.ListingWindow = record("listing");
    FormEntries.CardListWindow = record("cards");
    FormEntries.NewItemsExport = record("new");
    // Printer runs go to a PDF in the test's directory, so the tests need no installed printer.
    platform::Printer()->SetOutputFile(dir_.str() + "/REPORT.PDF");
  }
  void TearDown() override {
    platform::Printer()->SetOutputFile("");
    platform::SetPrintFileChooser(nullptr);
    FreeHunt();
    (void)ReportTextFile.Close();
    // The recorders hold a pointer to this fixture while FormEntries outlives it, so they are
    // taken out before the next test starts.
    FormEntries.ListingWindow = nullptr;
    FormEntries.CardListWindow = nullptr;
    FormEntries.NewItemsExport = nullptr;
    HuntParams = THuntParams{};
    Listing = TListingState{};
    GenLedgerMode = false;
    Records.WorkstationInfo.ProjectRunText.clear();  // a by-project run's filter stays with the station
    ScheduleTest::TearDown();
  }

  // Shows the dialog and works it as the user would; the dialog is closed
  // with its Cancel button afterwards.
  void WithDialog(const std::function<void(THunt&)>& work) {
    // The handler is registered before ShowHuntDialog, which brings up the form it waits for. A
    // failed ASSERT inside work returns from work alone, so Cancel is still pressed and the dialog
    // closes.
    TestUi ui;
    ui.Form("THunt", [&](TForm& f) {
      auto& h = static_cast<THunt&>(f);
      work(h);
      // OK and Cancel share one handler, which tells them apart by the sender.
      h.OKbtnClick(h.CancelBtn);
    });
    ShowHuntDialog();
  }
  // Leaves a field the way the focus leaving it does.
  static void Type(THunt& h, platform::TWinControl* box, const std::string& text) {
    // Enter comes first because the dialog notes the field's text there, and Exit puts that text
    // back when the new one is no good, as with the date "99 Foo".
    h.Enter(box);
    box->SetText(text);
    h.Exit(box);
  }
  static void ChooseType(THunt& h, const std::string& name) {
    // The change handler is called by hand, so the rules of the new type are applied before the
    // next step of the test.
    h.ReportType->SetText(name);
    h.ReportTypeChange(h.ReportType);
  }

  std::string outFile_;
  // One entry for each run, in the order they happened; tests that loop clear it in each round.
  std::vector<TRunSeen> runs_;
  uint16_t key_ = 0;
};

// ---------------------------------------------------------------------------
// Plain routines

TEST_F(HuntDialogTest, TheReportTypeListHidesRemTypesTheStatementOutsideTheLogAndRateTypesWithNR) {
  // The numbers in hidden are type numbers, the offset from text 672. Outside the log with no
  // rates, for example, 14, 15 and 16 are missing and 21 - 3 = 18 lines are left.
  struct Case {
    bool log, noRates;
    std::vector<int> hidden;
  } cases[] = {{false, false, {14}}, {true, false, {}}, {true, true, {15, 16}}, {false, true, {14, 15, 16}}};
  for (const Case& c : cases) {
    const std::vector<std::string> items = ReportTypeItems(c.log, c.noRates, {});
    SCOPED_TRACE(std::to_string(c.log) + std::to_string(c.noRates));
    EXPECT_EQ(items.size(), 21u - c.hidden.size());
    for (int i = 0; i <= 20; ++i) {
      const bool listed = std::find(items.begin(), items.end(), GetText(672 + i)) != items.end();
      // The right side is true when i is not among the hidden types, so the line fails both for a
      // type wrongly listed and for one wrongly missing.
      EXPECT_EQ(listed, std::find(c.hidden.begin(), c.hidden.end(), i) == c.hidden.end()) << i;
    }
  }
}

TEST_F(HuntDialogTest, UserReportFilesFollowTheStandardTypesUpperCaseWithoutExtension) {
  for (const char* name : {"zeta.das", "ALPHA.DAS", "Log1.dal", "notes.txt"}) WriteFile(dir_.str() + "/" + name, "x");
  // The flag picks the extension: false reads the .das files, true the .dal files. The names come
  // back sorted, ALPHA before ZETA, though zeta.das was written first.
  EXPECT_EQ(UserReportFiles(Paths.DataDir.view(), false), (std::vector<std::string>{"ALPHA", "ZETA"}));
  EXPECT_EQ(UserReportFiles(Paths.DataDir.view(), true), (std::vector<std::string>{"LOG1"}));
  const auto items = ReportTypeItems(false, false, UserReportFiles(Paths.DataDir.view(), false));
  EXPECT_EQ(items.back(), "ZETA");
  EXPECT_EQ(ReportTypeByName(" ZETA ", items), hrUserReport);
  EXPECT_EQ(ReportTypeByName("zeta", items), hrUnknown);  // a file name must match exactly
  // Spaces around a name are dropped for both kinds, but only the standard types are found in
  // another letter case.
  EXPECT_EQ(ReportTypeByName(" listing ", items), 0);
  EXPECT_EQ(ReportTypeByName(GetText(692), items), 20);
  EXPECT_EQ(ReportTypeByName("NO SUCH", items), hrUnknown);
}

TEST_F(HuntDialogTest, EmployeeEntriesAreThreeLettersOrDigitsAndTheFirstUnknownIsNamedAndRemoved) {
  struct Case {
    const char* text;
    std::vector<std::string> entries;
    const char* unknown;
  } cases[] = {
      {"JS,MK", {"JS", "MK"}, ""},
      {"JS;;MK", {"JS", "MK"}, ""},      // two separators make no empty entry
      {"JS,ABC1", {"JS"}, "ABC"},        // four characters: the first three count
      {"XY,MK,QQ", {"MK", "QQ"}, "XY"},  // the first unknown only; later ones unlooked at
      {"TM", {"TM"}, ""},                // a group code
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    // Reading stops at the first unknown entry and takes it out. From "XY,MK,QQ" XY goes, while QQ
    // stays in the list although it is no known person either.
    const TEmployeeCheck check = ReadEmployeeEntries(c.text, MainConfig);
    EXPECT_EQ(check.Entries, c.entries) << c.text;
    EXPECT_EQ(check.Unknown, c.unknown) << c.text;
  }
  EXPECT_FALSE(CheckEmployeeList("js,abc1"));
  EXPECT_TRUE(Shown(GetText(215) + " ABC."));
  std::string group;
  EXPECT_EQ(ExpandGroupText(" tm ", MainConfig, group), "JS,MK");
  EXPECT_EQ(group, "TM");
  // A group is expanded only when its code is the whole text. The variable still holds TM from the
  // call before, which shows that the call empties it when nothing is expanded.
  EXPECT_EQ(ExpandGroupText("TM,AB", MainConfig, group), "TM,AB");
  EXPECT_EQ(group, "");
}

// ---------------------------------------------------------------------------
// OK

TEST_F(HuntDialogTest, OkRefusesOneBadFieldAtATimeAndTouchesNoOutputFile) {
  struct Case {
    const char* name;
    std::function<void(THunt&)> spoil;
    THuntField field;
    std::string message;
    std::vector<int> answers;
  } cases[] = {
      {"unknown initials", [](THunt& h) { h.Emplye->SetText("JS,XX"); }, THuntField::kEmployees, GetText(215) + " XX.", {}},
      {"bad begin date", [](THunt& h) { h.BeginDate->SetText("abc"); }, THuntField::kBeginDate, "", {}},
      {"bad end date", [](THunt& h) { h.EndDate->SetText("xyz"); }, THuntField::kEndDate, "", {}},
      {"end before begin", [](THunt& h) { h.EndDate->SetText("1 Mar 2005"); }, THuntField::kEndDate, GetText(211), {}},
      {"unknown report type", [](THunt& h) { h.ReportType->SetText("NO SUCH"); }, THuntField::kReportType,
       "\"NO SUCH" + GetText(1020), {}},
      {"no type box", [](THunt& h) { for (auto* b : {h.IncludeAppt, h.IncludeDead, h.IncludeGotc, h.IncludeTrip,
                                                     h.IncludeVaca, h.IncludeExer, h.IncludeMisc, h.IncludeRmnd})
                                       b->SetChecked(false); },
       THuntField::kTypeBoxes, GetText(704), {}},
      {"one person for a column per person", [](THunt& h) { ChooseType(h, GetText(683)); h.Emplye->SetText("JS"); },
       THuntField::kEmployees, GetText(770), {}},
      {"replace question cancelled", [](THunt&) {}, THuntField::kFileName, GetText(733), {3}},
  };
  // Each round starts from criteria that OK would accept and spoils one thing, so the refusal can
  // come from that field alone. The last case spoils nothing and answers the replace question with
  // 3, cancel.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitHuntParams();  // a refused OK keeps what it stored before the refusal
    WriteFile(outFile_, "OLD\r\n");
    HuntParams.FileName = outFile_;
    HuntParams.Destination = 3;
    shown_.clear();
    answers_.assign(c.answers.begin(), c.answers.end());
    runs_.clear();
    WithDialog([&](THunt& h) {
      h.ReportToFile->SetChecked(true);
      h.ReportFileName->SetText(outFile_);
      h.BeginDate->SetText("10 Mar 2005");
      h.EndDate->SetText("20 Mar 2005");
      // The cases for initials and dates set the text without leaving the field. Leaving it would
      // correct the value first, as when an end date of 1 March pulls the begin date back, and OK
      // would have nothing to refuse.
      c.spoil(h);
      h.OKbtnClick(h.OKbtn);
      EXPECT_EQ(h.LastRefusal, c.field);
      EXPECT_EQ(h.RunsDone, 0);
    });
    EXPECT_TRUE(runs_.empty());
    EXPECT_FALSE(ReportTextFile.IsOpen());
    // The old content shows that the file is opened for writing only after the checks and the
    // replace question are passed.
    EXPECT_EQ(ReadFile(outFile_), "OLD\r\n");
    EXPECT_FALSE(shown_.empty());
    // The two unreadable dates give no expected text; for them it is enough that some message
    // appeared.
    if (!c.message.empty()) {
      EXPECT_TRUE(Shown(c.message)) << (shown_.empty() ? "" : shown_.front());
    }
    EXPECT_FALSE(Shown(GetText(1956)));
    EXPECT_EQ(ParamsTimeStamp, kNoParamsTimeStamp);
  }
}

TEST_F(HuntDialogTest, OkStoresTheCriteriaAndRunsTheListingThenStaysOpen) {
  MainConfig.EmployeeInitials[5] = "PQ";
  WithDialog([&](THunt& h) {
    Type(h, h.BeginDate, "5 Mar 2005");
    Type(h, h.EndDate, "25 Mar 2005");
    Type(h, h.Emplye, "mk, js");
    Type(h, h.Project, "alpha");
    Type(h, h.Event, "  lunch ");
    h.IncludeDead->SetChecked(false);
    h.OKbtnClick(h.OKbtn);
    EXPECT_EQ(h.LastRefusal, THuntField::kNone);
    EXPECT_TRUE(h.Visible());
  });
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].entry, "listing");
  EXPECT_EQ(runs_[0].type, 0);
  EXPECT_EQ(runs_[0].destination, 1);
  EXPECT_EQ(runs_[0].begin, Day(2005, 3, 5));
  EXPECT_EQ(runs_[0].end, Day(2005, 3, 25));
  EXPECT_EQ(runs_[0].employees, "MK,JS");
  EXPECT_EQ(runs_[0].words, "LUNCH");
  EXPECT_EQ(runs_[0].project, "ALPHA");
  // People are counted from 1 here: the list starts with MK, who stands at index 1 in the
  // configuration.
  EXPECT_EQ(HuntParams.FirstEmployee, 2);
  EXPECT_EQ(HuntParams.IncludeType[4], 0);
  EXPECT_EQ(HuntParams.IncludeType[3], 1);
  EXPECT_EQ(Paths.HuntTemplateName.str(), GetText(672));
  EXPECT_NE(ParamsTimeStamp, kNoParamsTimeStamp);
  EXPECT_FALSE(Shown(GetText(1956)));  // the screen needs no notice
  // Within five minutes the dialog shows the same criteria again.
  SetClock(10, 4);
  WithDialog([&](THunt& h) { EXPECT_EQ(h.Emplye->Text(), "MK,JS"); });
  // Later it starts from the defaults.
  SetClock(10, 30);
  WithDialog([&](THunt& h) { EXPECT_EQ(h.Emplye->Text(), ""); });
}

TEST_F(HuntDialogTest, EveryReportTypeRunsThroughItsEntryWithItsCriteria) {
  // Log mode offers the types that the schedule hides, and it is also why the user report below is
  // a .DAL file.
  State.LogMode = true;
  Switches.WorkClockOn = true;
  WriteFile(dir_.str() + "/MYLIST.DAL", "x");
  const std::vector<std::string> items = ReportTypeItems(true, false, {"MYLIST"});
  struct Expect {
    std::string name;
    int type;
    const char* entry;
    bool onlyNew;
  };
  std::vector<Expect> expects;
  for (int i = 0; i <= 20; ++i) expects.push_back({GetText(672 + i), i, "listing", false});
  // Types 18 and 19 are run a second time with the new items box checked, which sends them to the
  // export entry instead of the listing.
  expects.push_back({GetText(690), 18, "new", true});
  expects.push_back({GetText(691), 19, "new", true});
  expects.push_back({"MYLIST", hrUserReport, "cards", false});
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.name);
    runs_.clear();
    shown_.clear();
    (void)platform::DeleteFile(outFile_);
    // The file of the round before is deleted above, so no question about replacing it comes up
    // between OK and the run.
    HuntParams.FileName = outFile_;
    WithDialog([&](THunt& h) {
      h.ReportFileName->SetText(outFile_);
      ChooseType(h, e.name);
      // Two people are needed because type 11, the column per person, refuses a single one.
      Type(h, h.Emplye, "JS,MK");
      if (e.onlyNew) {
        ASSERT_TRUE(h.IncludeNewItems->Visible());
        h.IncludeNewItems->SetChecked(true);
      }
      h.OKbtnClick(h.OKbtn);
      EXPECT_EQ(h.LastRefusal, THuntField::kNone);
    });
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].entry, e.entry);
    EXPECT_EQ(runs_[0].type, e.type);
    const int dest = HuntParams.Destination;
    // Types 8 to 10 take today's date for both ends whatever the date fields hold.
    if (e.type >= 8 && e.type <= 10) {
      EXPECT_EQ(runs_[0].begin, State.Today);
      EXPECT_EQ(runs_[0].end, State.Today);
    }
    if (e.type >= 18 && e.type <= 20) {
      EXPECT_EQ(dest, 3);
      EXPECT_TRUE(runs_[0].fileOpen);
      // The name is read back from HuntParams and not from outFile_, because choosing type 20
      // changes the extension to .CSV.
      EXPECT_EQ(ReadFile(HuntParams.FileName), "REPORT\r\n");
      EXPECT_EQ(CsvMode, e.type == 20 ? 1 : 0);
    }
    // The notice that the report is done belongs to printer and file runs; on the screen,
    // destination 1, the report is its own notice.
    EXPECT_EQ(Shown(GetText(1956)), dest != 1);
    EXPECT_FALSE(ReportTextFile.IsOpen());
  }
}

// A run for the printer with no printer installed: the user declines the
// PDF file offered instead, and is not told that the report is done; with a
// file chosen, the report is printed into it and done.
TEST_F(HuntDialogTest, APrinterRunIsDoneOnlyWhenItPrinted) {
  // Takes away the PDF file that SetUp gave the printer, so that the chooser has to be asked.
  platform::Printer()->SetOutputFile("");
  InstallPrintFileChooser();
  const std::string pdf = dir_.str() + "/Search.pdf";
  for (bool chosen : {false, true}) {
    SCOPED_TRACE(chosen);
    runs_.clear();
    shown_.clear();
    HuntParams.Destination = 2;
    // WithDialog is not used here, since its TestUi is out of reach and the answers to the printer
    // question must be lined up before the dialog is shown.
    TestUi ui;
    ui.Form("THunt", [&](TForm& f) {
      auto& h = static_cast<THunt&>(f);
      h.OKbtnClick(h.OKbtn);
      h.OKbtnClick(h.CancelBtn);
    });
    if (chosen) ui.Message(platform::mrYes, GetText(2811)).SaveFile(pdf);
    else ui.Message(platform::mrNo, GetText(2811));
    ShowHuntDialog();
    // The run is started in both rounds; what differs is whether the printer could begin, and the
    // notice must follow that.
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].destination, 2);
    EXPECT_EQ(Shown(GetText(1956)), chosen);
    EXPECT_EQ(platform::FileExists(pdf), chosen);
  }
}

TEST_F(HuntDialogTest, AnOutputFileThatExistsIsReplacedOrAddedToByTheAnswer) {
  // Answer 1 replaces the file and leaves one REPORT line; answer 2 adds to it, so OLD stays in
  // front.
  for (int answer : {1, 2}) {
    WriteFile(outFile_, "OLD\r\n");
    HuntParams.FileName = outFile_;
    HuntParams.Destination = 3;
    answers_ = {answer};
    WithDialog([&](THunt& h) { h.OKbtnClick(h.OKbtn); });
    EXPECT_EQ(ReadFile(outFile_), answer == 1 ? "REPORT\r\n" : "OLD\r\nREPORT\r\n");
  }
  // A file that cannot be made is reported, and nothing runs.
  runs_.clear();
  shown_.clear();
  HuntParams.FileName = dir_.str() + "/missing/OUT.TXT";
  WithDialog([&](THunt& h) {
    h.OKbtnClick(h.OKbtn);
    EXPECT_EQ(h.LastRefusal, THuntField::kFileName);
  });
  EXPECT_TRUE(runs_.empty());
  EXPECT_FALSE(Shown(GetText(1956)));
}

TEST_F(HuntDialogTest, ATypeWhoseRunIsNotAvailableSaysSoAndLeavesTheOutputFileAlone) {
  // User reports run through this entry, so without it type MINE has nothing to start.
  FormEntries.CardListWindow = nullptr;
  WriteFile(dir_.str() + "/MINE.DAS", "x");
  WriteFile(outFile_, "OLD\r\n");
  HuntParams.FileName = outFile_;
  answers_ = {1};  // replace, were the question asked
  WithDialog([&](THunt& h) {
    ChooseType(h, "MINE");
    h.ReportToFile->SetChecked(true);
    h.OKbtnClick(h.OKbtn);
  });
  EXPECT_TRUE(Shown(GetText(2032)));
  // The missing entry must be noticed before the question about the file is asked. The other way
  // round, the waiting answer 1 would replace the old file for a report that cannot run.
  EXPECT_FALSE(Shown(GetText(733)));
  EXPECT_FALSE(Shown(GetText(1956)));
  EXPECT_EQ(ReadFile(outFile_), "OLD\r\n");
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(HuntDialogTest, TheCategoryListIsRefilledWhenStaleWithEveryKindButNone) {
  struct Row {
    const char* code;
    const char* description;
    char kind;
  } rows[] = {{"FOOD", "Meals>out", 'E'}, {"\"", "quoted", 'E'}, {"NONE", "no kind", 0}, {"BLANK", "", ' '},
              {"INC", "Income", 'I'}};
  std::string bytes;
  // The file is the encoded records one after the other. Of the five rows FOOD and INC reach the
  // list; the row whose code is a quotation mark and the two with a zero or blank kind are left
  // out. The > in a description is shown as a space.
  for (const Row& r : rows) {
    TCategoryRecord cat;
    cat.Code = r.code;
    cat.Description = r.description;
    cat.TypeLetter = r.kind;
    const auto b = EncodeRecord(cat);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  WithDialog([&](THunt& h) {
    // No file yet: the list stays as it was and still stale.
    State.HuntCategoryListStale = true;
    h.Enter(h.Category);
    EXPECT_EQ(h.Category->Items()->Count(), 0);
    EXPECT_TRUE(State.HuntCategoryListStale);
    WriteFile(CategoryFilePath(), bytes);
    h.Enter(h.Category);
    ASSERT_EQ(h.Category->Items()->Count(), 2);
    EXPECT_EQ(h.Category->Items()->Strings(0), "FOOD: Meals out");
    EXPECT_EQ(h.Category->Items()->Strings(1), "INC: Income");
    EXPECT_FALSE(State.HuntCategoryListStale);
    // A picked line leaves its code.
    h.Category->SetText("FOOD: Meals out");
    h.Exit(h.Category);
    EXPECT_EQ(h.Category->Text(), "FOOD");
    EXPECT_EQ(h.CategoryBox->Width(), 147);
  });
}

TEST_F(HuntDialogTest, PickingFromTheNameListAddsThePersonAndADoubleClickTakesTheCode) {
  WithDialog([&](THunt& h) {
    const int mk = h.EmplyeList->Items()->IndexOf("MK: Mark King");
    const int tm = h.EmplyeList->Items()->IndexOf("TM: JS,MK...");
    ASSERT_GE(mk, 0);
    ASSERT_GE(tm, 0);
    // AB is no known person, which shows that a click appends to the text as it stands, without
    // checking it.
    h.Emplye->SetText("AB");
    h.EmplyeList->SetItemIndex(mk);
    h.EmplyeListClick(h.EmplyeList);
    EXPECT_EQ(h.Emplye->Text(), "AB,MK");
    // The double click replaces the whole text, and the group's code goes in as TM, not expanded
    // to its people.
    h.EmplyeList->SetItemIndex(tm);
    h.EmplyeListDblClick(h.EmplyeList);
    EXPECT_EQ(h.Emplye->Text(), "TM");
  });
}

TEST_F(HuntDialogTest, WithOwnInitialsOnlyThePeopleCannotBeChanged) {
  State.OwnInitialsOnly = true;
  // SetUp has already filled in the criteria with the restriction off, so they are made again now
  // that it is on.
  InitHuntParams();
  WithDialog([&](THunt& h) {
    EXPECT_EQ(h.Emplye->Text(), "JS");
    EXPECT_FALSE(h.Emplye->Enabled());
    EXPECT_FALSE(h.EmplyeList->Enabled());
  });
}

// ---------------------------------------------------------------------------
// Report type rules

TEST_F(HuntDialogTest, TheReportTypeSetsDestinationOrientationDatesAndPrintSizes) {
  struct Case {
    int type;
    bool screenEnabled, printer, file, landscape, portraitEnabled, landscapeEnabled, sizes, datesEnabled, sort;
  } cases[] = {
      {0, true, false, false, false, true, true, false, true, true},
      {2, false, true, false, false, true, false, false, true, true},
      {3, false, true, false, false, true, true, true, true, true},
      {5, false, true, false, true, false, true, false, true, false},
      {9, false, true, false, true, false, true, false, false, false},
      {10, false, true, false, false, true, false, true, false, false},
      {17, false, true, false, true, false, true, false, true, false},
      {20, false, false, true, false, true, true, false, true, false},
  };
  State.LogMode = true;
  // Reading a row: type 5 cannot go to the screen, so the printer is checked; it is landscape with
  // the portrait button disabled, has no choice of print size, keeps its dates and cannot be
  // sorted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Set again in each round, so that type 20 starts from a .TXT name and the change to .CSV can
    // be seen.
    HuntParams.FileName = dir_.str() + "/REPRT.TXT";
    WithDialog([&](THunt& h) {
      ChooseType(h, GetText(672 + c.type));
      EXPECT_EQ(h.ReportToScreen->Enabled(), c.screenEnabled);
      EXPECT_EQ(h.ReportToPrinter->Checked(), c.printer);
      EXPECT_EQ(h.ReportToFile->Checked(), c.file);
      EXPECT_EQ(h.ReportFileName->Visible(), c.file);
      EXPECT_EQ(h.LandscapeBtn->Checked(), c.landscape);
      EXPECT_EQ(h.PortraitBtn->Enabled(), c.portraitEnabled);
      EXPECT_EQ(h.LandscapeBtn->Enabled(), c.landscapeEnabled);
      EXPECT_EQ(h.StdPrintSize->Enabled(), c.sizes);
      if (!c.sizes) {
        EXPECT_TRUE(h.LrgPrintSize->Checked());
      }
      EXPECT_EQ(h.BeginDate->Enabled(), c.datesEnabled);
      EXPECT_EQ(h.Sort->Enabled(), c.sort);
      EXPECT_EQ(h.IncludeBox->Visible(), c.type != 17);
      if (c.type == 20) {
        EXPECT_EQ(h.ReportFileName->Text(), dir_.str() + "/REPRT.CSV");
      }
      // Back to the listing: the screen the user had comes back.
      ChooseType(h, GetText(672));
      EXPECT_TRUE(h.ReportToScreen->Enabled());
      EXPECT_TRUE(h.ReportToScreen->Checked());
      EXPECT_TRUE(h.BeginDate->Enabled());
    });
  }
}

// A type that forces the orientation or the page length disables the other
// buttons; once the dialog shows a listing again (Reset gives the criteria
// back to the listing and shows them), both orientations and both page
// lengths can be chosen again.
TEST_F(HuntDialogTest, ResetToTheListingGivesBackThePageButtonsAForcingTypeDisabled) {
  for (const int type : {5, 15, 17}) {
    SCOPED_TRACE(type);
    WithDialog([&](THunt& h) {
      ChooseType(h, GetText(672 + type));
      // True when at least one of the two is disabled, as which orientation is forced depends on
      // the type.
      EXPECT_FALSE(h.PortraitBtn->Enabled() && h.LandscapeBtn->Enabled());
      h.menuResetParametersClick(h.MenuReset);
      EXPECT_EQ(h.ReportType->Text(), GetText(672));
      EXPECT_TRUE(h.PortraitBtn->Enabled());
      EXPECT_TRUE(h.LandscapeBtn->Enabled());
      EXPECT_TRUE(h.ShortLengthBtn->Enabled());
      // The two must differ, so exactly one orientation is checked after the reset.
      EXPECT_NE(h.PortraitBtn->Checked(), h.LandscapeBtn->Checked());
    });
  }
}

TEST_F(HuntDialogTest, ShowingPutsTheDefaultRangeForwardInTheScheduleAndBackInTheLog) {
  // Both default ranges meet at 10 March 2005: the schedule runs from it to the end of the month,
  // the log from the first of the month up to it.
  WithDialog([&](THunt& h) {
    EXPECT_EQ(h.BeginDate->Text(), FormatDate(Day(2005, 3, 10), false, true));
    EXPECT_EQ(h.EndDate->Text(), FormatDate(Day(2005, 3, 31), false, true));
    EXPECT_EQ(h.ReportType->Items()->IndexOf(GetText(686)), -1);  // the category statement is the log's
  });
  State.LogMode = true;
  WithDialog([&](THunt& h) {
    EXPECT_EQ(h.BeginDate->Text(), FormatDate(Day(2005, 3, 1), false, true));
    EXPECT_EQ(h.EndDate->Text(), FormatDate(Day(2005, 3, 10), false, true));
    EXPECT_EQ(h.IncludeAppt->Caption(), "Invoices");  // the log's entry 8
    EXPECT_EQ(h.IncludeRmnd->Caption(), GetText(1247));
    EXPECT_FALSE(h.IncludeRmnd->Checked());  // entry 16 starts off
    EXPECT_TRUE(h.PayeeBox->Visible());
  });
}

TEST_F(HuntDialogTest, InTheLedgerOnlyItsOwnTypeIsOfferedAndClosingGivesTheOthersBack) {
  State.LogMode = true;
  GenLedgerMode = true;
  // The two entries go in with values opposite to what the ledger shows, so the checks after
  // closing prove that the ledger's own choice was not stored over them.
  HuntParams.IncludeType[9] = 1;
  HuntParams.IncludeType[12] = 0;
  WithDialog([&](THunt& h) {
    EXPECT_TRUE(h.IncludeVaca->Checked());  // entry 12
    EXPECT_FALSE(h.IncludeDead->Checked());
    EXPECT_FALSE(h.HuntByPrjct->Visible());
    EXPECT_FALSE(h.ProjectBox->Visible());
    EXPECT_TRUE(h.AccountBox->Visible());
  });
  EXPECT_EQ(HuntParams.IncludeType[9], 1);
  EXPECT_EQ(HuntParams.IncludeType[12], 0);
}

// ---------------------------------------------------------------------------
// Fields and keys

TEST_F(HuntDialogTest, LeavingFieldsNormalisesRecallsAndExpandsGroups) {
  Records.RecentIds.CardId = "BETA";
  Records.RecentIds.People = "AB,CD";
  WithDialog([&](THunt& h) {
    // A lone S, in either case, recalls the last value used: the recent card here and the recent
    // people further down.
    Type(h, h.Project, "s");
    EXPECT_EQ(h.Project->Text(), "BETA");
    // In this field the code is what follows the colon, the reverse of the category field, where
    // it stands before it. The result also becomes the recent card.
    Type(h, h.Project, "Acme Ltd: gamma");
    EXPECT_EQ(h.Project->Text(), "GAMMA");
    EXPECT_EQ(Records.RecentIds.CardId.str(), "GAMMA");
    Type(h, h.Emplye, "S");
    EXPECT_EQ(h.Emplye->Text(), "AB,CD");
    Type(h, h.Emplye, "tm");
    // The field shows the people, while the group's code is kept in GroupCode.
    EXPECT_EQ(h.Emplye->Text(), "JS,MK");
    EXPECT_EQ(HuntParams.GroupCode.str(), "TM");
    Type(h, h.LowAmt, "12.5");
    EXPECT_EQ(h.LowAmt->Text(), "12.50");
    // An amount of zero counts as no limit given and leaves the field empty.
    Type(h, h.HighAmt, "0");
    EXPECT_EQ(h.HighAmt->Text(), "");
    // Dates: arithmetic from the picked date, the end never before the begin.
    Type(h, h.BeginDate, "12 Mar 2005");
    h.Enter(h.BeginDate);
    // The step counts from the date the field had on entry: 12 March and 7 days give 19 March.
    h.BeginDate->SetText("+7");
    h.Exit(h.BeginDate);
    EXPECT_EQ(h.BeginDate->Text(), FormatDate(Day(2005, 3, 19), false, true));
    // 15 March lies before the begin date of 19 March, so the begin date is moved back to it and
    // the end date stands.
    Type(h, h.EndDate, "15 Mar 2005");
    EXPECT_EQ(h.BeginDate->Text(), FormatDate(Day(2005, 3, 15), false, true));
    // A date that is no date puts back the text on entry.
    Type(h, h.EndDate, "99 Foo");
    EXPECT_EQ(h.EndDate->Text(), FormatDate(Day(2005, 3, 15), false, true));
    // An unknown report type name is refused on leaving the box.
    Type(h, h.ReportType, "NONSENSE");
    EXPECT_TRUE(Shown(GetText(726) + " \"NONSENSE\"."));
  });
}

TEST_F(HuntDialogTest, KeysSortResetJumpToATypeAndChooseTheDestination) {
  HuntParams.Words = "KEEP";
  WithDialog([&](THunt& h) {
    uint16_t key = platform::VK_F3;
    h.KeyDown(h.OKbtn, key, {platform::ssCtrl});
    EXPECT_EQ(HuntSortOrder, 2);
    EXPECT_TRUE(h.sortProj->Checked());
    key = platform::VK_F1;
    h.KeyDown(h.OKbtn, key, {platform::ssCtrl});
    // The order chosen last comes first and the one it displaces becomes the second: after Ctrl+F3
    // and Ctrl+F1 these are 0 and 2.
    EXPECT_EQ(HuntSortOrder, 0);
    EXPECT_EQ(HuntSecondSortOrder, 2);
    // Ctrl+R: the defaults.
    EXPECT_EQ(h.Event->Text(), "KEEP");
    key = 'R';
    h.KeyDown(h.OKbtn, key, {platform::ssCtrl});
    EXPECT_EQ(h.Event->Text(), "");
    // A letter in the closed type box jumps to the first type with it.
    h.ReportType->SetFocus();
    key = uint16_t(GetText(684)[0]);  // the blank form, the first type with its letter
    h.KeyDown(h.ReportType, key, {});
    EXPECT_EQ(h.ReportType->Text(), GetText(684));
    // Ctrl + the first letter of a destination checks it.
    char c = char(GetText(697)[0] - 64);
    // Ctrl with a letter arrives as the letter's code less 64, so F, 70, would come as 6.
    h.KeyPress(h.OKbtn, c);
    EXPECT_TRUE(h.ReportToFile->Checked());
    EXPECT_TRUE(h.ReportFileName->Visible());
    // Esc puts back the text a field had when entered.
    h.Enter(h.Event);
    h.Event->SetText("typed");
    key = platform::VK_ESCAPE;
    h.KeyDown(h.Event, key, {});
    // Ctrl+R had emptied the field before it was entered, so the text put back is empty.
    EXPECT_EQ(h.Event->Text(), "");
    // Ctrl+X switches the grid line variant with a notice each way.
    key = 'X';
    h.KeyDown(h.OKbtn, key, {platform::ssCtrl});
    EXPECT_TRUE(Shown(GetText(1729)));
    key = 'X';
    h.KeyDown(h.OKbtn, key, {platform::ssCtrl});
    EXPECT_TRUE(Shown(GetText(1730)));
  });
}

TEST_F(HuntDialogTest, ByEmployeeAndByProjectRunsLeaveTheScreenAndNormalGivesItBack) {
  WithDialog([&](THunt& h) {
    Type(h, h.Emplye, "JS,MK");
    Paths.HuntPeopleText.assign("JS,MK");
    // The button gets the focus before it is checked, the order in which a click on it would work.
    h.HuntByEmp->SetFocus();
    h.HuntByEmp->SetChecked(true);
    EXPECT_EQ(h.Emplye->Text(), "");
    // These runs make one report after another, so the screen is not offered and the printer takes
    // its place.
    EXPECT_FALSE(h.ReportToScreen->Enabled());
    EXPECT_TRUE(h.ReportToPrinter->Checked());
    // Entering the people field falls back to the normal method.
    h.Enter(h.Emplye);
    EXPECT_EQ(h.Emplye->Text(), "JS,MK");
    EXPECT_TRUE(h.NormalHunt->Checked());
    EXPECT_TRUE(h.ReportToScreen->Enabled());
    EXPECT_TRUE(h.ReportToScreen->Checked());
    Type(h, h.Project, "alpha");
    h.HuntByPrjct->SetFocus();
    h.HuntByPrjct->SetChecked(true);
    EXPECT_EQ(Records.WorkstationInfo.ProjectRunText.str(), "ALPHA");
    h.OKbtnClick(h.OKbtn);
  });
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(HuntParams.HuntMethod, 1);
  // The destination was the screen again before this method was chosen, so the 2 comes from
  // choosing it.
  EXPECT_EQ(runs_[0].destination, 2);
}

TEST_F(HuntDialogTest, KeysInADateFieldStepThePopUpCalendarUntilTheFieldIsTypedIn) {
  WithDialog([&](THunt& h) {
    h.BeginDate->SetFocus();
    h.Enter(h.BeginDate);
    ASSERT_TRUE(h.PopCalendar->SmClndrBox->Visible());
    struct Step {
      uint16_t key;
      int32_t day;
    } steps[] = {{platform::VK_DOWN, Day(2005, 3, 17)},  {platform::VK_RIGHT, Day(2005, 3, 18)},
                 {platform::VK_NEXT, Day(2005, 4, 18)},  {platform::VK_UP, Day(2005, 4, 11)},
                 {platform::VK_HOME, Day(2005, 3, 10)}};
    // The steps build on each other from 10 March: Down adds a week (17), Right a day (18), Next a
    // month (18 April), Up takes off a week (11 April) and Home returns to 10 March. The order of
    // the table therefore matters.
    for (const Step& s : steps) {
      uint16_t key = s.key;
      h.KeyDown(h.BeginDate, key, {});
      EXPECT_EQ(ParseDate(h.BeginDate->Text(), {}, false), s.day) << s.key;
    }
    // Once typed in, the arrows belong to the field.
    key_ = '1';
    h.KeyDown(h.BeginDate, key_, {});
    EXPECT_TRUE(h.FieldEdited);
    key_ = platform::VK_DOWN;
    h.KeyDown(h.BeginDate, key_, {});
    // The date is still 10 March: calling KeyDown with 1 marks the field as edited but types
    // nothing, and Down no longer moves the calendar.
    EXPECT_EQ(ParseDate(h.BeginDate->Text(), {}, false), Day(2005, 3, 10));
    // Enter in a date field goes on to the next field.
    key_ = platform::VK_RETURN;
    h.KeyDown(h.BeginDate, key_, {});
    EXPECT_TRUE(h.EndDate->Focused());
  });
}

TEST_F(HuntDialogTest, TheReportTitleIsKeptInThePersonalSettings) {
  // The title is stored trimmed when the field is left, without OK, so closing with Cancel keeps
  // it.
  WithDialog([&](THunt& h) { Type(h, h.RprtTitle, "  Weekly review "); });
  EXPECT_EQ(PersonalConfig.ReportHeading.str(), "Weekly review");
  WithDialog([&](THunt& h) { EXPECT_EQ(h.RprtTitle->Text(), "Weekly review"); });
}

TEST_F(HuntDialogTest, CtrlAltShiftEnterListsByEntryDateForOneRun) {
  WithDialog([&](THunt& h) {
    uint16_t key = platform::VK_RETURN;
    h.KeyDown(h.OKbtn, key, {platform::ssCtrl, platform::ssAlt, platform::ssShift});
    key = platform::VK_RETURN;
    h.KeyDown(h.OKbtn, key, {platform::ssCtrl, platform::ssAlt});
  });
  // Both key combinations start a run by themselves; the shift key alone decides whether it lists
  // by entry date.
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_TRUE(runs_[0].byEntryDate);
  EXPECT_FALSE(runs_[1].byEntryDate);
  // The flag is reset after the run, which is why the recorder has to copy it while the run is
  // going on.
  EXPECT_FALSE(Listing.ListByEntryDate);
}

TEST_F(HuntDialogTest, Pictures) {
  PersonalConfig.DailyDetailColor = 0xC0E0F0;
  // The check is that the picture could be saved; its content is not compared with anything.
  WithDialog([&](THunt& h) { EXPECT_TRUE(h.SaveFormImage(TestImagePath("hunt-dialog.png").string())); });
  State.LogMode = true;
  WithDialog([&](THunt& h) {
    ChooseType(h, GetText(691));
    EXPECT_TRUE(h.SaveFormImage(TestImagePath("hunt-dialog-log-export.png").string()));
  });
}

}  // namespace
}  // namespace calvenor::test
