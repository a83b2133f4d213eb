#include "cards/listproj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cards/cardselect.h"
#include "cards/docrun.h"
#include "core/entries.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/scriptedui.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"
#include "tests/cards/cardlisttest.h"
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
  static std::vector<std::string> Ids(const std::vector<std::string>& lines) {
    std::vector<std::string> ids;
    for (const std::string& l : lines)
      if (ListLineCardNum(l) > 0) ids.push_back(TrimStr(l.substr(0, 12)));
    return ids;
  }
};

TEST_F(ListProjectTest, ACardListOnTheScreenWithItsTotals) {
  Show([&](TListProject& w) {
    const std::vector<std::string> lines = w.Lines();
    EXPECT_EQ(Ids(lines), (std::vector<std::string>{"ADAMS", "INV", "SMITH", "SMITH"}));
    ASSERT_EQ(lines.size(), 4u + 7u);  // the cards and the totals footer
    EXPECT_NE(lines[10].find("1072.50"), std::string::npos) << lines[10];
    EXPECT_FALSE(w.OKbtn->Visible());
    EXPECT_EQ(ProjListCount(), 4);
    ASSERT_TRUE(w.SaveFormImage(test::TestImagePath("cardlist_window.png").string()));
  });
  EXPECT_EQ(ProjListCount(), 0);  // erased when the window closed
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
    w.HuntList->SetItemIndex(1);
    for (int i = 0; i < 4; ++i) w.HuntList->SetSelected(i, i == 1);
    uint16_t key = VK_MULTIPLY;
    w.KeyDown(w.HuntList, key, TShiftState{});
    EXPECT_EQ(w.Lines()[1][12], ' ');
    std::vector<std::string> rec;
    ASSERT_TRUE(ReadProjList(1, 1, rec));
    EXPECT_EQ(rec[0][32], ' ');
    // The saved list keeps the marked cards, by master id: INV is unmarked.
    const std::vector<std::string> saved = SaveReportList();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], "SMITH       000001");  // no master id first
    EXPECT_EQ(saved[1], "SMITH       000008");
    EXPECT_EQ(saved[2], "ADAMS       000007");  // master M2
    EXPECT_EQ(ReadReportList(), saved);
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

TEST_F(ListProjectTest, AByEmployeeUserReportGoesThroughEverySlot) {
  MainConfig.EmployeeInitials[4] = "GAP";  // slot 5 after empty slots 3 and 4
  MainConfig.EmployeeInitials[49] = "LST";  // slot 50
  EXPECT_EQ(ReportEmployeeSlots(1), (std::vector<int>{1, 2, 5, 50}));
  EXPECT_EQ(ReportEmployeeSlots(2), (std::vector<int>{2, 5, 50}));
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
