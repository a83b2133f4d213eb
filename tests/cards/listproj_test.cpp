#include "cards/listproj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cards/cardselect.h"
#include "cards/docrun.h"
#include "cards/listpages.h"
#include "cards/projtrans.h"
#include "core/cards.h"
#include "core/kinds.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/entries.h"
#include "core/startup.h"
#include "events/billing.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clock.h"
#include "platform/keyqueue.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/scriptedui.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"
#include "tests/cards/cardlisttest.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using namespace platform;

class ListProjectTest : public test::CardListTest {
 protected:
  void SetUp() override {
    CardListTest::SetUp();
    Paths.CardTemplateName = "Card list";
  }
  void TearDown() override {
    if (ReportTextFile.IsOpen()) (void)ReportTextFile.Close();
    HuntParams = THuntParams{};
    CardListTest::TearDown();
  }
  // Shows the window; `work` runs while it is open (a window that closed
  // itself at once has its modal result set then).
  // Presses the mark key on line `index`, selected alone.
  static void Mark(TListProject& w, int index) {
    w.HuntList->SetItemIndex(index);
    for (int i = 0; i < w.HuntList->Count(); ++i) w.HuntList->SetSelected(i, i == index);
    uint16_t key = VK_MULTIPLY;
    w.KeyDown(w.HuntList, key, TShiftState{});
  }
  void Show(const std::function<void(TListProject&)>& work) {
    test::TestUi ui;
    ui.Form("TListProject", [&](TForm& f) {
      auto& w = static_cast<TListProject&>(f);
      work(w);
      if (f.ModalResult() == mrNone) w.CancelBtn->Click();
    });
    ShowCardListWindow();
    EXPECT_EQ(ui.Pending(), 0u);
  }
  // The IDs of the cards the lines stand for.
  static std::vector<std::string> Ids(const std::vector<TProjLine>& lines) {
    std::vector<std::string> ids;
    for (const TProjLine& l : lines)
      if (ProjLineCardNum(l) > 0) ids.push_back(l.CardId);
    return ids;
  }
};

TEST_F(ListProjectTest, ACardListOnTheScreenWithItsTotals) {
  Show([&](TListProject& w) {
    const std::vector<std::string> lines = w.Lines();
    EXPECT_EQ(Ids(w.Rows()), (std::vector<std::string>{"ADAMS", "INV", "SMITH", "SMITH"}));
    ASSERT_EQ(lines.size(), 4u + 7u);  // the cards and the totals footer
    ASSERT_EQ(w.Rows().size(), lines.size());
    EXPECT_NE(lines[10].find("1072.50"), std::string::npos) << lines[10];
    // A card's line is shown without its record number, master ID and
    // colour letter; the totals lines to column 124.
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string whole = ProjLineText(w.Rows()[i]);
      EXPECT_EQ(lines[i], whole.substr(0, i < 4 ? 106 : 124)) << whole;
      if (i >= 4) {
        EXPECT_EQ(lines[i].find("0000"), std::string::npos) << lines[i];
      }
    }
    EXPECT_FALSE(w.OKbtn->Visible());
    EXPECT_EQ(ProjListCount(), 4);
    ASSERT_TRUE(w.SaveFormImage(test::TestImagePath("cardlist_window.png").string()));
  });
  EXPECT_EQ(ProjListCount(), 0);  // erased when the window closed
}

// The list and its buttons are laid out below the menu bar as it shows,
// titles and all: the timer's first look at the window's place (which
// stores it and lays the window out again) leaves them at their height, so
// a click aimed at Cancel as the window comes up lands on it.
TEST_F(ListProjectTest, TheListAndItsButtonsStayAtTheHeightTheyFirstShowAt) {
  const std::string keptPath = Paths.PersonalConfigPath;
  Paths.PersonalConfigPath = Data("CFGABC.DAF").string();  // the timer keeps the window's place there
  Show([&](TListProject& w) {
    auto heights = [&] {
      return std::vector<int>{w.HuntList->Top(), w.HuntList->Height(), w.CancelBtn->Top(), w.CancelBtn->Height()};
    };
    const std::vector<int> shown = heights();
    w.Timer1->Tick();
    EXPECT_NE(PersonalConfig.ListWindow, WindowPlace4{});  // the tick did store the place
    EXPECT_EQ(heights(), shown);
  });
  Paths.PersonalConfigPath = keptPath;
}

TEST(HeaderColumnAtTest, TheHeadingUnderTheClickAndWhetherTheOrderChanges) {
  struct Case {
    int x, cardKind, previous;
    int column;
    bool changed;
  };
  const Case cases[] = {
      // Project cards: ID | name to 352 | case to 562 | balance.
      {0, kProjectCards, 0, 1, true},
      {91, kProjectCards, 0, 1, true},
      {92, kProjectCards, 0, 2, false},  // the list's own order counts as the name column
      {351, kProjectCards, 1, 2, true},
      {352, kProjectCards, 2, 3, true},
      {561, kProjectCards, 3, 3, false},
      {562, kProjectCards, 3, 4, true},
      {900, kProjectCards, 4, 4, false},
      // The phone book and payees: name to 307, case to 522.
      {306, kPhoneBookCards, 0, 2, false},
      {307, kPhoneBookCards, 0, 3, true},
      {521, kPayeeCards, 4, 3, true},
      {522, kPayeeCards, 3, 4, true},
  };
  for (const Case& c : cases) {
    const THeaderColumnClick got = HeaderColumnAt(c.x, c.cardKind, c.previous);
    EXPECT_EQ(got.Column, c.column) << "x " << c.x << " kind " << c.cardKind;
    EXPECT_EQ(got.Changed, c.changed) << "x " << c.x << " kind " << c.cardKind << " previous " << c.previous;
  }
}

TEST_F(ListProjectTest, AClickOnAColumnHeadingSortsTheListByIt) {
  struct Restore {
    ~Restore() { CardSelect.ProjectListColumn = ListPages.ProjectListColumn = 0; }
  } restore;
  CardSelect.ProjectListColumn = ListPages.ProjectListColumn = 0;
  const auto click = [](TListProject& w, int x, int y) {
    w.ProjectInfoMouseDown(w.ProjectInfo, mbLeft, TShiftState{}, x, y);
    w.ProjectInfo->Click();
  };
  Show([&](TListProject& w) {
    // The header stands above the list, the list below its headings.
    EXPECT_TRUE(w.ProjectInfo->Visible());
    EXPECT_EQ(w.HuntList->Top(), 81);
    EXPECT_GE(w.ProjectInfo->Height(), 81);
    const std::vector<std::string> byName{"ADAMS", "INV", "SMITH", "SMITH"};
    EXPECT_EQ(Ids(w.Rows()), byName);
    click(w, 600, 20);  // on the title, not on a heading
    EXPECT_EQ(CardSelect.ProjectListColumn, 0);
    click(w, 600, 70);  // balance: the negative one first
    EXPECT_EQ(CardSelect.ProjectListColumn, 4);
    EXPECT_EQ(ListPages.ProjectListColumn, 4);
    ASSERT_EQ(Ids(w.Rows()), (std::vector<std::string>{"SMITH", "SMITH", "INV", "ADAMS"}));
    EXPECT_EQ(w.Rows()[0].RecNum, 1);  // Smith, Ann: -12.50
    EXPECT_NE(w.Lines()[0].find("<"), std::string::npos) << w.Lines()[0];
    EXPECT_EQ(w.Lines().size(), 4u + 7u);  // the totals footer is made once
    click(w, 400, 70);  // case name: all blank, so in the file's order
    EXPECT_EQ(Ids(w.Rows()), (std::vector<std::string>{"SMITH", "INV", "ADAMS", "SMITH"}));
    click(w, 200, 70);  // name
    EXPECT_EQ(CardSelect.ProjectListColumn, 2);
    EXPECT_EQ(Ids(w.Rows()), byName);
  });
}

TEST_F(ListProjectTest, ACardListToAFileAndToThePrinter) {
  Records.ProjReportParams.Destination = 3;
  const std::string out = Data("PHUNT.TXT").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  Show([](TListProject& w) { EXPECT_NE(w.ModalResult(), mrNone); });
  ASSERT_TRUE(ReportTextFile.Close().ok());
  const std::string text = test::ReadFile(out);
  for (const char* expected : {"ADAMS", "Invoice Co", "Ann Smith", "<  12.50>", "1072.50"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The totals lines are their text alone.
  EXPECT_EQ(text.find("000000"), std::string::npos) << text;

  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  const std::filesystem::path pdf = Data("CARDS.PDF");
  Printer()->SetOutputFile(pdf.string());
  Records.ProjReportParams.Destination = 2;
  Records.ProjReportParams.ReportType = 2;  // aged balances
  Show([](TListProject& w) { EXPECT_NE(w.ModalResult(), mrNone); });
  const std::string printed = test::PdfText(pdf);
  for (const char* expected : {"ADAMS", "INV", "80.00", "1000.00"})
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

// A card list printed as it is made: each page begins with its heading, and
// every line below it, the totals too, stands below the line before.
TEST_F(ListProjectTest, APrintedCardListHasItsHeadingAndItsTotalsBelowItsLines) {
  test::WriteSampleCardSet(dir_ / "data", "PROJ", 80);
  AssignCardFiles();
  Records.ProjReportParams.IncludeClosed = 1;
  Records.ProjReportParams.IncludeTagged = 1;
  Records.ProjReportParams.Destination = 2;
  Printer()->SetOutputFile(Data("CARDS.PDF").string());
  TCanvas* canvas = Printer()->Canvas();
  canvas->SetRecording(true, false);
  canvas->ClearRecords();
  FormEntries.PrintListPages = &PrintListPages;  // the totals go through the page printer, as in the program
  Show([](TListProject& w) { EXPECT_NE(w.ModalResult(), mrNone); });
  FormEntries.PrintListPages = nullptr;
  // The fixed-pitch texts of each page, from its page number on.
  std::vector<std::vector<TDrawRecord>> pages;
  for (const TDrawRecord& r : canvas->Records()) {
    if (r.Op != TDrawOp::TextOut) continue;
    if (r.Text.rfind(GetText(725) + " ", 0) == 0) pages.emplace_back();
    if (!pages.empty() && r.FontName == "courier new") pages.back().push_back(r);
  }
  canvas->SetRecording(false);
  canvas->ClearRecords();
  ASSERT_EQ(pages.size(), 2u);
  bool totals = false;
  for (const std::vector<TDrawRecord>& page : pages) {
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(page[1].Text, GetText(1134));  // the column headings
    for (size_t i = 2; i < page.size(); ++i) {
      EXPECT_GT(page[i].Bounds.Top, page[i - 1].Bounds.Top) << page[i].Text;
      totals = totals || page[i].Text.rfind(GetText(957), 0) == 0;
    }
  }
  EXPECT_TRUE(totals);
}

// A user report printed from its template: each line stands below the one
// before, a whole line height apart, on the printer's own scale.
TEST_F(ListProjectTest, APrintedUserReportKeepsItsLinesApart) {
  std::ofstream(Data("WHO.DAS")) << "First line\r\nSecond line\r\n~ ";
  Paths.HuntTemplateName = "WHO";
  Records.ProjReportParams.ReportType = 99;
  Records.ProjReportParams.Destination = 2;
  HuntParams.Destination = 2;
  Printer()->SetOutputFile(Data("WHO.PDF").string());
  Printer()->Canvas()->SetRecording(true);
  Printer()->Canvas()->ClearRecords();
  Show([](TListProject&) {});
  if (Printer()->Printing()) Printer()->EndDoc();
  std::vector<int> tops;
  int height = 0;
  for (const platform::TDrawRecord& r : Printer()->Canvas()->Records())
    if (r.Op == platform::TDrawOp::TextOut && (r.Text == "First line" || r.Text == "Second line")) {
      tops.push_back(r.Bounds.Top);
      height = r.Bounds.Bottom - r.Bounds.Top;
    }
  Printer()->Canvas()->SetRecording(false);
  Printer()->Canvas()->ClearRecords();
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_GE(tops[1] - tops[0], height);
}

TEST_F(ListProjectTest, AgedBalancesAndAUserReportToAFile) {
  const std::string out = Data("OUT.TXT").string();
  Records.ProjReportParams.ReportType = 2;
  Records.ProjReportParams.Destination = 3;
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  Show([](TListProject& w) { EXPECT_NE(w.ModalResult(), mrNone); });
  ASSERT_TRUE(ReportTextFile.Close().ok());
  std::string text = test::ReadFile(out);
  // The file's columns are 3 wider than the screen's.
  EXPECT_NE(text.find("SMITH           <    12.50>"), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(967)), std::string::npos) << text;

  // A Hunt user report (type 99) to the file the Hunt dialog opened.
  std::ofstream(Data("WHO.DAS")) << "Report line\r\n~ ";
  Paths.HuntTemplateName = "WHO";
  Records.ProjReportParams.ReportType = 99;
  HuntParams.Destination = 3;
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  Show([](TListProject& w) { EXPECT_NE(w.ModalResult(), mrNone); });
  ASSERT_TRUE(ReportTextFile.Close().ok());
  text = test::ReadFile(out);
  EXPECT_NE(text.find("Report line"), std::string::npos) << text;
}

TEST_F(ListProjectTest, TheMarkKeyChangesTheLineAndItsRecord) {
  Records.ProjReportParams.ReportType = 9;
  Show([&](TListProject& w) {
    ASSERT_EQ(w.HuntList->Count(), 4);
    EXPECT_EQ(w.Lines()[1][12], '*');
    EXPECT_EQ(w.Rows()[1].Mark, '*');
    w.HuntList->SetItemIndex(1);
    for (int i = 0; i < 4; ++i) w.HuntList->SetSelected(i, i == 1);
    uint16_t key = VK_MULTIPLY;
    w.KeyDown(w.HuntList, key, TShiftState{});
    EXPECT_EQ(w.Lines()[1][12], ' ');
    EXPECT_EQ(w.Rows()[1].Mark, ' ');
    std::vector<TProjListRecord> rec;
    ASSERT_TRUE(ReadProjList(1, 1, rec));
    EXPECT_EQ(rec[0].Line.Mark, ' ');
    EXPECT_EQ(rec[0].Line.CardId, "INV");
    // The saved list keeps the marked cards, by master id: INV is unmarked.
    const std::vector<TSavedCard> saved = SaveReportList();
    const auto show = [](const std::vector<TSavedCard>& cards) {
      std::vector<std::string> out;
      for (const TSavedCard& c : cards) out.push_back(c.CardId + " " + std::to_string(c.RecNum));
      return out;
    };
    // No master id first, then master M2.
    EXPECT_EQ(show(saved), (std::vector<std::string>{"SMITH 1", "SMITH 8", "ADAMS 7"}));
    EXPECT_EQ(show(ReadReportList()), show(saved));
  });
}


TEST_F(ListProjectTest, RangesOf450Lines) {
  test::WriteSampleCardSet(dir_ / "data", "PROJ", 1000);
  AssignCardFiles();
  Records.ProjReportParams.IncludeClosed = 1;
  Records.ProjReportParams.IncludeTagged = 1;
  Show([&](TListProject& w) {
    EXPECT_EQ(w.ListLineTotal, 1000);
    EXPECT_EQ(w.HuntList->Count(), 451);
    EXPECT_TRUE(w.NextBtn->Visible());
    EXPECT_FALSE(w.BackBtn->Enabled());
    w.NextBtn->Click();
    EXPECT_EQ(w.ListRangeStart, 450);
    EXPECT_TRUE(w.BackBtn->Enabled());
    EXPECT_TRUE(w.NextBtn->Enabled());
    w.NextBtn->Click();
    EXPECT_EQ(w.ListRangeStart, 900);
    EXPECT_EQ(w.HuntList->Count(), 100 + 7);  // the last lines and the footer
    EXPECT_FALSE(w.NextBtn->Enabled());
    // Up on the first line goes back a range with its last line selected.
    w.HuntList->SetItemIndex(0);
    uint16_t key = VK_UP;
    w.KeyDown(w.HuntList, key, TShiftState{});
    EXPECT_EQ(w.ListRangeStart, 450);
  });
}

TEST_F(ListProjectTest, TheDetailFollowsTheCursor) {
  Show([&](TListProject& w) {
    w.HuntList->SetItemIndex(1);  // INV; Down shows SMITH (card 1)
    uint16_t key = VK_DOWN;
    w.KeyDown(w.HuntList, key, TShiftState{});
    EXPECT_EQ(w.HoverRecNum, 1);
    EXPECT_TRUE(w.ProjDetailBox->Visible());
    EXPECT_NE(w.ProjDetailBox->GetText().find("SMITH"), std::string::npos);
    ASSERT_TRUE(w.SaveFormImage(test::TestImagePath("cardlist_detail.png").string()));
    // The mouse over the first line shows Adams (card 7); over the footer nothing.
    w.HuntListMouseMove(w.HuntList, TShiftState{}, 20, 3);
    EXPECT_EQ(w.HoverRecNum, 7);
    EXPECT_TRUE(w.ProjDetailBox->Visible());
    w.HuntListMouseMove(w.HuntList, TShiftState{}, 20, w.HuntList->ItemHeight() * 5 + 3);
    EXPECT_FALSE(w.ProjDetailBox->Visible());
  });
}

// The detail box comes up for the line under the mouse, which need not be
// the line selected: a click on the box, or a double-click landing on it,
// opens the card the box shows.
TEST_F(ListProjectTest, AClickOnTheDetailBoxOpensTheCardItShows) {
  std::vector<int32_t> opened;
  FormEntries.CardEditor = [&](const TCardEditorRequest&) {
    opened.push_back(Cards.CurrentCardNum);
    return TCardEditorResult{};
  };
  Show([&](TListProject& w) {
    for (TControl* box : std::initializer_list<TControl*>{w.ProjDetail, w.ProjDetailBox}) {
      w.HuntList->SetItemIndex(1);
      for (int i = 0; i < w.HuntList->Count(); ++i) w.HuntList->SetSelected(i, i == 1);
      w.HuntListMouseMove(w.HuntList, TShiftState{}, 20, 3);  // over Adams (card 7)
      ASSERT_TRUE(w.ProjDetailBox->Visible());
      if (box == w.ProjDetail) box->Click();
      else if (box->OnDblClick) box->OnDblClick(box);
      EXPECT_EQ(w.HuntList->ItemIndex(), 0);
    }
  });
  FormEntries.CardEditor = nullptr;
  EXPECT_EQ(opened, (std::vector<int32_t>{7, 7}));
}

TEST_F(ListProjectTest, AByEmployeeUserReportGoesThroughEverySlot) {
  MainConfig.EmployeeInitials[4] = "GAP";  // slot 5 after empty slots 3 and 4
  MainConfig.EmployeeInitials[49] = "LST";  // slot 50
  EXPECT_EQ(ReportEmployeeSlots(1, MainConfig.EmployeeInitials), (std::vector<int>{1, 2, 5, 50}));
  EXPECT_EQ(ReportEmployeeSlots(2, MainConfig.EmployeeInitials), (std::vector<int>{2, 5, 50}));
  std::ofstream(Data("WHO.DAS")) << "Report line\r\n~ ";
  Paths.HuntTemplateName = "WHO";
  Records.ProjReportParams.ReportType = 99;
  HuntParams.HuntMethod = 2;
  HuntParams.FirstEmployee = 1;
  HuntParams.Destination = 1;
  HuntParams.Employees = "ABC";
  int passes = 0;
  Show([&](TListProject& w) { passes = w.HuntList->Count(); });
  EXPECT_GE(passes, 4);
  EXPECT_EQ(HuntParams.Employees.str(), "ABC");  // put back
}

// A user report's transaction line on the screen carries its entry's month
// and record: a double-click opens that entry in the event editor. (A
// layout without a description code puts no description lines under it.)
TEST_F(ListProjectTest, DoubleClickingAUserReportLineOpensItsEntry) {
  FillNameTables();
  TEventRecord visit;
  ClearEventRecord(visit);
  visit.EventType = EventTypeLetter(etToDo);
  visit.BeginDate = visit.EndDate = int16_t(State.Today);
  visit.Description[0] = "Visit";
  ASSERT_TRUE(test::WriteScheduleRecords(Paths.SchedPath.str(), {visit, visit}, State.Today));
  ClearRecurTable();
  std::ofstream(Data("WHO.DAS")) << "|TRANS=" << EventTypeLetter(etToDo) << "\r\n~2xxxxxx ~Kxxxxxxxxx\r\n~ ";
  Paths.HuntTemplateName = "WHO";
  Records.ProjReportParams.ReportType = 99;
  HuntParams.Destination = 1;
  HuntParams.IncludeType[0] = 1;
  HuntBeginDate = HuntEndDate = State.Today;
  FormEntries.ProjectTransactions = &ListProjectTransactions;
  WriterState.SelectedRecNum = 0;
  Show([&](TListProject& w) {
    ASSERT_EQ(w.HuntList->Count(), 2);
    const std::string line = w.Lines()[1];
    EXPECT_EQ(line.substr(125, 11), "Dec26000002");
    w.HuntList->SetItemIndex(1);
    for (int i = 0; i < 2; ++i) w.HuntList->SetSelected(i, i == 1);
    test::TestUi ui;
    int32_t opened = 0;
    char key = 0;
    ui.Form("TSchedEdit", [&](TForm& f) {
      opened = WriterState.SelectedRecNum;
      key = static_cast<TSchedEdit&>(f).CommandKey();
      f.SetModalResult(mrCancel);
    });
    w.HuntListDblClick(w.HuntList);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(key, GetText(262)[0]);
    // The report is made again after the entry was saved, not after a
    // cancel (a line added by hand marks the list as it was).
    for (const bool save : {false, true}) {
      SCOPED_TRACE(save ? "saved" : "cancelled");
      w.HuntList->Items()->Add("as it was");
      w.HuntList->SetItemIndex(1);
      for (int i = 0; i < w.HuntList->Count(); ++i) w.HuntList->SetSelected(i, i == 1);
      test::TestUi again;
      again.Form("TSchedEdit", [&](TForm& f) {
        auto& editor = static_cast<TSchedEdit&>(f);
        if (!save) {
          editor.CancelBtn->Click();
          return;
        }
        editor.Description->Lines()->SetStrings(0, "Visit the bank");
        editor.OKbtn->Click();
      });
      w.HuntListDblClick(w.HuntList);
      const std::vector<std::string> lines = w.Lines();
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "as it was"), save ? 0 : 1);
    }
  });
  TEventRecord saved;
  ASSERT_TRUE(ReadCalRecordInto(Paths.SchedPath.view(), 2, saved, "TST").ok());
  EXPECT_EQ(saved.Description[0].str(), "Visit the bank");
  FormEntries.ProjectTransactions = nullptr;
}

TEST_F(ListProjectTest, CardByCardRunsTakeTheCardsTheMarkedLinesStandFor) {
  // Exports: each marked card once, in the saved order, by its own record.
  std::vector<int32_t> exported;
  FormEntries.CardRecordText = [&](const TCardRecord& card, int32_t n) {
    exported.push_back(n);
    ReportTextFile.WriteLine(card.CardId.str());
  };
  Records.ProjReportParams.ReportType = 7;
  Records.ProjReportParams.Destination = 3;
  const std::string out = Data("PHUNT.TXT").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  Show([&](TListProject& w) {
    // Unmark INV (line 1): the run leaves it out and still exports the
    // cards of the other lines, not the first lines of the list.
    w.HuntList->SetItemIndex(1);
    for (int i = 0; i < w.HuntList->Count(); ++i) w.HuntList->SetSelected(i, i == 1);
    uint16_t key = VK_MULTIPLY;
    w.KeyDown(w.HuntList, key, TShiftState{});
    w.OKbtn->Click();
  });
  FormEntries.CardRecordText = nullptr;
  ASSERT_TRUE(ReportTextFile.Close().ok());
  EXPECT_EQ(exported, (std::vector<int32_t>{1, 8, 7}));
  EXPECT_EQ(test::ReadFile(out), "SMITH\r\nSMITH\r\nADAMS\r\n");

  // Documents to a file: the template merged for each marked card.
  std::ofstream(Data("LETTER.DAR")) << "Dear ~D\r\n~ ";
  Paths.CardTemplateName = "LETTER";
  Records.ProjReportParams.ReportType = 9;
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  Show([&](TListProject& w) { w.OKbtn->Click(); });
  ASSERT_TRUE(ReportTextFile.Close().ok());
  const std::string letters = test::ReadFile(out);
  EXPECT_NE(letters.find("Adams"), std::string::npos) << letters;
  EXPECT_NE(letters.find("Invoice Co"), std::string::npos) << letters;
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// The bill runs of the window over the fixture's four marked cards (saved
// in master order: SMITH 1, SMITH 8, INV, ADAMS), with a bill format that
// names the card and, for cards of a master group, a summary format.
class ListRunTest : public ListProjectTest {
 protected:
  void SetUp() override {
    ListProjectTest::SetUp();
    std::ofstream(Data("BILFMT1.DAB")) << "Bill for ~D\r\n|TRANS=T\r\n~2xxxxxx\r\n~ ";
    std::ofstream(Data("BILFMT99.DAB")) << "Summary for ~D\r\n|TRANS=T\r\n~rxxxxxxxxx ~zxxxxxxxxx\r\n~ ";
    FormEntries.ProjectTransactions = [this] {
      ++walks_;
      if (onWalk_) onWalk_();
    };
    Records.ProjReportParams.ReportType = 0;
    Records.ProjReportParams.BillMode = 2;
    Paths.PersonalConfigPath = Data("CFGABC.DAF").string();  // the timer keeps the window's place there
  }
  void TearDown() override {
    FormEntries.ProjectTransactions = nullptr;
    ListProjectTest::TearDown();
  }
  // The cards whose history holds today's bill.
  std::vector<int32_t> BilledCards() {
    std::vector<int32_t> billed;
    for (int32_t n = 1; n <= 8; ++n) {
      TCardRecord c;
      if (ReadCardInto(n, c, "T").ok() && c.BillPeriodEnds[0] == State.Today) billed.push_back(n);
    }
    return billed;
  }
  std::function<void()> onWalk_;
  int walks_ = 0;
};

// A letter run on the screen: the window names the card whose letter it
// shows, and its button goes on to the next card (nothing is posted).
TEST_F(ListRunTest, ALetterRunOnTheScreenNamesItsCardAndGoesOnWithNext) {
  std::ofstream(Data("LETTER.DAR")) << "Dear ~D\r\n~ ";
  Paths.CardTemplateName = "LETTER";
  Records.ProjReportParams.ReportType = 9;
  Show([&](TListProject& w) {
    w.Timer1->Tick();
    ASSERT_TRUE(w.RunStarted);
    EXPECT_EQ(w.OKbtn->Caption(), GetText(1203));
    EXPECT_NE(w.Caption(), GetText(736));
    EXPECT_NE(w.Caption().find(GetText(32) + " SMITH"), std::string::npos) << w.Caption();
    ASSERT_FALSE(w.Lines().empty());
    EXPECT_EQ(w.Lines()[0], "Dear Ann Smith");
    w.OKbtn->Click();
    EXPECT_NE(w.Caption().find(GetText(32) + " SMITH"), std::string::npos) << w.Caption();  // the second SMITH
    w.CancelBtn->Click();
  });
}

TEST_F(ListRunTest, OnTheScreenTheTimerStartsTheRunAndEachOkMakesTheNextBill) {
  Show([&](TListProject& w) {
    ASSERT_EQ(w.HuntList->Count(), 4);
    w.Timer1->Tick();
    EXPECT_TRUE(w.AutoOkDone && w.RunStarted);
    EXPECT_EQ(w.Lines().at(0), "Bill for Ann Smith");
    EXPECT_EQ(w.Caption(), GetText(912) + " " + GetText(32) + " SMITH");
    EXPECT_EQ(w.OKbtn->Caption(), GetText(1017));
    ASSERT_TRUE(w.SaveFormImage(test::TestImagePath("cardlist_billrun.png").string()));
    w.Timer1->Tick();  // the timer starts a run once
    EXPECT_EQ(BilledCards(), (std::vector<int32_t>{1}));
    for (const char* name : {"Bob Smith", "Invoice Co", "Adams"}) {
      w.OKbtn->Click();
      ASSERT_FALSE(w.Lines().empty());
      EXPECT_EQ(w.Lines()[0], std::string("Bill for ") + name);
      EXPECT_EQ(w.ModalResult(), mrNone);
    }
    EXPECT_TRUE(std::filesystem::exists(ReportListPath()));
    w.OKbtn->Click();  // the saved list is used up: the run ends
    EXPECT_TRUE(w.RunFinished);
    EXPECT_EQ(w.ModalResult(), mrOk);
    EXPECT_FALSE(std::filesystem::exists(ReportListPath()));
  });
  EXPECT_EQ(BilledCards(), (std::vector<int32_t>{1, 6, 7, 8}));
}

// A pre-bill of every card on the screen: each OK (it reads Next, nothing is
// posted) shows the next card's draft; a card that makes no draft (opened
// after the bill-through date) is passed over instead of showing an empty
// page; the OK after the last draft ends the run.
TEST_F(ListRunTest, APreBillOnTheScreenShowsEachCardsDraftInTurn) {
  std::ofstream(Data("BILFMT0.DAB")) << "Draft for ~D\r\n|TRANS=T\r\n~2xxxxxx\r\n~ ";
  Records.ProjReportParams.BillMode = 1;
  Records.ProjReportParams.BillThrough = int16_t(State.Today);
  for (int32_t n = 1; n <= 8; ++n) {
    TCardRecord c;
    if (!ReadCardInto(n, c, "T").ok() || c.Name.str() != "Invoice Co") continue;
    c.DateOpened = int16_t(State.Today + 5);
    c.BillPeriodEnds.fill(0);
    ASSERT_TRUE(WriteCardFrom(n, c, "T").ok());
  }
  std::vector<std::string> drafts;
  Show([&](TListProject& w) {
    w.Timer1->Tick();
    EXPECT_EQ(w.OKbtn->Caption(), GetText(1017));
    EXPECT_EQ(UpperCaseStr(w.OKbtn->Caption()).find("POST"), std::string::npos);
    for (int step = 0; step < 4 && w.ModalResult() == mrNone; ++step) {
      drafts.push_back(w.Lines().empty() ? std::string() : w.Lines()[0]);
      EXPECT_TRUE(w.OKbtn->Visible() && w.CancelBtn->Visible());
      w.OKbtn->Click();
    }
    EXPECT_EQ(w.ModalResult(), mrOk);
  });
  EXPECT_EQ(drafts, (std::vector<std::string>{"Draft for Ann Smith", "Draft for Bob Smith", "Draft for Adams"}));
  EXPECT_TRUE(BilledCards().empty()) << "a pre-bill posts nothing";
}

// To a file one OK runs every card; Esc pauses the run and OK goes on with
// the next card: every card is billed once, and the two cards of master
// SMITH (saved after masters M1 and M2) get their summary after them.
TEST_F(ListRunTest, AFileRunPausedWithEscAndGoneOnBillsEachCardOnce) {
  for (int32_t n : {1, 8}) {
    TCardRecord c;
    ASSERT_TRUE(ReadCardInto(n, c, "T").ok());
    c.MasterId = "SMITH";
    ASSERT_TRUE(WriteCardFrom(n, c, "T").ok());
  }
  Records.ProjReportParams.Destination = 3;
  const std::string out = Data("BILLS.TXT").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  Show([&](TListProject& w) {
    onWalk_ = [&] {
      if (walks_ == 2) PostKey(VK_ESCAPE);
    };
    w.HuntList->SetFocus();
    w.OKbtn->Click();
    EXPECT_TRUE(w.RunPaused);
    EXPECT_EQ(w.ModalResult(), mrNone);
    EXPECT_EQ(BilledCards(), (std::vector<int32_t>{6, 7}));
    EXPECT_TRUE(w.OKbtn->Visible());
    onWalk_ = nullptr;
    w.OKbtn->Click();
    EXPECT_EQ(w.ModalResult(), mrOk);
  });
  ASSERT_TRUE(ReportTextFile.Close().ok());
  EXPECT_EQ(BilledCards(), (std::vector<int32_t>{1, 6, 7, 8}));
  const std::string text = test::ReadFile(out);
  std::vector<std::string> heads;
  for (std::string l : SplitTextLines(text)) {
    l.erase(0, l.find_first_not_of('\f') == std::string::npos ? l.size() : l.find_first_not_of('\f'));
    if (l.rfind("Bill for", 0) == 0 || l.rfind("Summary for", 0) == 0) heads.push_back(TrimStr(l));
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"Bill for Invoice Co", "Bill for Adams", "Bill for Ann Smith",
                                             "Bill for Bob Smith", "Summary for Ann Smith"}))
      << text;
}

// A new bill run through a day the cards were billed past already bills
// none of them. Only a card the criteria name is told why; the cards of a
// run over the whole file are passed over without a message each.
TEST_F(ListRunTest, OnlyTheCardTheCriteriaNameIsToldItWasBilledPastTheDay) {
  for (int32_t n = 1; n <= 8; ++n) {
    TCardRecord c;
    ASSERT_TRUE(ReadCardInto(n, c, "T").ok());
    c.BillPeriodEnds[0] = int16_t(State.Today - 10);
    c.BillPeriodEnds[1] = int16_t(State.Today - 30);
    ASSERT_TRUE(WriteCardFrom(n, c, "T").ok());
  }
  std::vector<std::string> told;
  DialogHandler = [&](std::string_view text, int, std::string_view, std::string_view, std::string_view, int) {
    if (text.find(GetText(1685)) != std::string_view::npos) told.emplace_back(text);
    return 1;
  };
  Records.ProjReportParams.BillThrough = int16_t(State.Today - 40);
  Records.ProjReportParams.Destination = 3;
  const std::string out = Data("BILLS.TXT").string();
  for (const std::string criterion : {"", "ADAMS"}) {
    SCOPED_TRACE(criterion);
    told.clear();
    Records.ProjReportParams.CardId = criterion;
    ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
    Show([&](TListProject& w) {
      w.OKbtn->Click();
      EXPECT_EQ(w.ModalResult(), mrOk);
    });
    ASSERT_TRUE(ReportTextFile.Close().ok());
    EXPECT_TRUE(BilledCards().empty());
    if (criterion.empty()) {
      EXPECT_TRUE(told.empty()) << testing::PrintToString(told);
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].rfind("ADAMS" + GetText(1685), 0), 0u) << told[0];
    }
  }
  DialogHandler = nullptr;
}

// A bill run to the printer in an office without a printer, whose user
// declines to write the pages to a file instead: asked once, the run ends
// there, and no card is billed without its bill being printed.
TEST_F(ListRunTest, ABillRunWhosePrintingIsDeclinedBillsNoCard) {
  Records.ProjReportParams.Destination = 2;
  Printer()->SetOutputFile("");  // the tests' print system has no printer
  int asked = 0;
  SetPrintFileChooser([&](TPrintFileReason) {
    ++asked;
    return std::string();
  });
  Show([&](TListProject& w) {
    w.OKbtn->Click();
    EXPECT_EQ(w.ModalResult(), mrOk);
  });
  SetPrintFileChooser(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(BilledCards().empty());
}

TEST_F(ListRunTest, WhatTheTimerWaitsForAndKeeps) {
  // A request that asks to see the list first waits for the user's OK.
  Records.ProjReportParams.PreList = 1;
  Show([&](TListProject& w) {
    w.Timer1->Tick();
    EXPECT_FALSE(w.AutoOkDone);
    EXPECT_EQ(w.ModalResult(), mrNone);
    // A moved window keeps its place.
    w.SetBounds(40, 50, 700, 400);
    w.Timer1->Tick();
    EXPECT_EQ(PersonalConfig.ListWindow, (WindowPlace4{40, 50, int16_t(w.Width()), int16_t(w.Height())}));
  });
  // An unattended run over no cards says so for five seconds and closes.
  Records.ProjReportParams.PreList = 0;
  Records.ProjReportParams.CardId = "NOSUCHCARD";
  SetTestClock({2026, 12, 15, 9, 0, 0, 0});
  const int64_t before = MonotonicMs();
  Show([&](TListProject& w) {
    ASSERT_EQ(w.HuntList->Count(), 0);
    w.Timer1->Tick();
    EXPECT_TRUE(w.RunFinished);
    EXPECT_EQ(w.ModalResult(), mrOk);
  });
  EXPECT_GE(MonotonicMs() - before, 5000);
  ClearTestClock();
  EXPECT_EQ(walks_, 0);
}

// The mark belongs to a card's line: on a line of no card the key leaves
// the text as it is (a totals line, a bill shown during a run).
TEST_F(ListRunTest, TheMarkKeyLeavesLinesOfNoCardAlone) {
  Records.ProjReportParams.PreList = 1;
  Show([&](TListProject& w) {
    w.OKbtn->Click();
    ASSERT_FALSE(w.Lines().empty());
    const std::vector<std::string> bill = w.Lines();
    EXPECT_EQ(bill[0], "Bill for Ann Smith");
    Mark(w, 0);
    EXPECT_EQ(w.Lines(), bill);
  });
  Records.ProjReportParams.ReportType = 1;
  Show([&](TListProject& w) {
    ASSERT_EQ(w.HuntList->Count(), 4 + 7);
    const std::vector<std::string> before = w.Lines();
    Mark(w, 8);  // the totals heading
    EXPECT_EQ(w.Lines(), before);
  });
}

// "New" on a bill list opens the event editor for a new item of the card of
// the line; the views' project filter stays as it was (it narrowed the
// calendar to that card after the editor had closed).
TEST_F(ListRunTest, NewMakesAnItemForTheCardOfTheLine) {
  Records.ProjReportParams.PreList = 1;
  Work.ProjectFilter.clear();
  Show([&](TListProject& w) {
    ASSERT_TRUE(w.NewBtn->Visible());
    w.HuntList->SetItemIndex(1);  // INV
    test::TestUi ui;
    char shownWith = 0;  // the command letter the editor opened with
    std::string project;  // the new item's project
    ui.Form("TSchedEdit", [&](TForm& f) {
      shownWith = static_cast<TSchedEdit&>(f).CommandKey();
      project = Records.EventRec.ProjectNum.str();
      f.SetModalResult(mrCancel);
    });
    w.NewBtn->Click();
    EXPECT_EQ(project, "INV");
    EXPECT_EQ(Work.ProjectFilter.str(), "");
    EXPECT_EQ(shownWith, GetText(261)[0]);
  });
  Work.ProjectFilter.clear();
}

// What a document run prints, recorded from the printer's canvas: the
// text lines drawn and the pages of the print job.
struct TPrintedRun {
  int Pages = 0;
  std::vector<TDrawRecord> Lines;
};

class PrintedRunTest : public ListRunTest {
 protected:
  void SetUp() override {
    ListRunTest::SetUp();
    Records.ProjReportParams.ReportType = 9;
    Records.ProjReportParams.Destination = 2;
    Printer()->SetOutputFile(Data("RUNS.PDF").string());
    FormEntries.PrintListPages = &PrintListPages;  // the pages are made as in the program
    Printer()->Canvas()->SetRecording(true);
  }
  void TearDown() override {
    Printer()->Canvas()->SetRecording(false);
    Printer()->Canvas()->ClearRecords();
    FormEntries.PrintListPages = nullptr;
    ListRunTest::TearDown();
  }
  // Runs the document template `name` to the printer for every card.
  TPrintedRun Print(const std::string& name) {
    Paths.CardTemplateName = name;
    TCanvas* canvas = Printer()->Canvas();
    canvas->ClearRecords();
    Show([](TListProject& w) { w.Timer1->Tick(); });  // the run goes through every card
    TPrintedRun out;
    out.Pages = Printer()->PageNumber();
    for (const TDrawRecord& r : canvas->Records())
      if (r.Op == TDrawOp::TextOut && !TrimStr(r.Text).empty()) out.Lines.push_back(r);
    return out;
  }
};

// Letters and bills line their columns up with blanks: they are printed in
// a fixed-pitch font, whatever the printer's font was before.
TEST_F(PrintedRunTest, DocumentsArePrintedInAFixedPitchFont) {
  std::ofstream(Data("LETTER.DAR")) << "Dear ~D\r\nBalance    ~J\r\n~ ";
  Printer()->Canvas()->Font()->SetName("Arial");
  const TPrintedRun letters = Print("LETTER");
  ASSERT_GE(letters.Lines.size(), 8u);  // the blanks of a line may part it
  for (const TDrawRecord& r : letters.Lines) EXPECT_EQ(UpperCaseStr(r.FontName), "COURIER NEW") << r.Text;
}

// Runs printed one after another: a statement (ending its page), a label
// sheet (three across, no form feed at its end) and then letters. The labels
// share one page in their columns, with no empty page before them; each
// letter has a page of its own at the left margin, its first line where the
// first letter's stands, not in a label's column.
TEST_F(PrintedRunTest, EachRunStartsFromItsOwnPageLayout) {
  std::ofstream(Data("STATEMNT.DAR")) << "Statement for ~D\r\n~ ";
  std::ofstream(Data("ADDRLBL.DAR")) << "|NOFF\r\n|PAGE-M=3X10\r\n~D\r\n~ ";
  std::ofstream(Data("LETTER.DAR")) << "Dear ~D\r\n~ ";
  const TPrintedRun statements = Print("STATEMNT");
  const TPrintedRun labels = Print("ADDRLBL");
  const TPrintedRun letters = Print("LETTER");
  EXPECT_EQ(statements.Pages, 4);
  ASSERT_EQ(labels.Lines.size(), 4u);
  EXPECT_EQ(labels.Pages, 1);
  EXPECT_LT(labels.Lines[0].Bounds.Left, labels.Lines[1].Bounds.Left);
  EXPECT_LT(labels.Lines[1].Bounds.Left, labels.Lines[2].Bounds.Left);
  EXPECT_EQ(labels.Lines[3].Bounds.Left, labels.Lines[0].Bounds.Left);  // the second row
  ASSERT_EQ(letters.Lines.size(), 4u);
  EXPECT_EQ(letters.Pages, 4);
  for (const TDrawRecord& r : letters.Lines) {
    EXPECT_EQ(r.Bounds.Left, 170) << r.Text;
    EXPECT_EQ(r.Bounds.Top, statements.Lines[0].Bounds.Top) << r.Text;
  }
}

TEST_F(ListRunTest, ThePrintDialogComesFirstAndTheCompactWindow) {
  Records.ProjReportParams.ReportType = 1;
  const std::filesystem::path pdf = Data("LIST.PDF");
  Printer()->SetOutputFile(pdf.string());
  Show([&](TListProject& w) {
    {
      test::TestUi ui;
      ui.Print(false);
      w.ListPrintClick(&w);
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    test::TestUi ui;
    ui.Print(true);
    w.ListPrintClick(&w);
  });
  EXPECT_TRUE(std::filesystem::exists(pdf));
  if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
    const std::string text = test::PdfText(pdf);
    EXPECT_NE(text.find("ADAMS"), std::string::npos) << text;
  }
  // The compact main window: the list alone with a small close button.
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 500;
  Show([&](TListProject& w) {
    EXPECT_TRUE(w.CompactListWindow);
    EXPECT_TRUE(w.ExitBtn->Visible());
    EXPECT_FALSE(w.OKbtn->Visible());
    EXPECT_LE(w.ClientWidth(), 350);
    EXPECT_EQ(w.HuntList->Count(), 4);  // no totals footer
    ASSERT_TRUE(w.SaveFormImage(test::TestImagePath("cardlist_compact.png").string()));
    w.ExitBtn->Click();
    EXPECT_EQ(w.ModalResult(), mrCancel);
  });
}

}  // namespace
}  // namespace calvenor
