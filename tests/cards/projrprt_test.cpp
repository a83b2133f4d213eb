#include "cards/projrprt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cards/listproj.h"
#include "core/entries.h"
#include "platform/graphics.h"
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

TEST(CardReportSort, OrganizeSortKeepsTheGroupNumberedWithoutGaps) {
  struct Case {
    std::vector<int> group;
    int index;
    const char* text;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // name 1, card id 2, master id 3: 1 typed into master id swaps it with name.
      {{1, 2, 3, 0, 0, 0, 0, 0}, 3, "1", {3, 2, 1, 0, 0, 0, 0, 0}},
      // Clearing card id closes the gap.
      {{3, 2, 1, 0, 0, 0, 0, 0}, 2, "", {2, 0, 1, 0, 0, 0, 0, 0}},
      // 9 into the empty postal code box gives it the next free number.
      {{1, 2, 3, 0, 0, 0, 0, 0}, 6, "9", {1, 2, 3, 0, 0, 4, 0, 0}},
      // An all-empty group gives the first box 1.
      {{0, 0, 0, 0}, 3, "0", {1, 0, 0, 0}},
      // Moving 3 up to 1 pushes the others down.
      {{1, 2, 3, 0}, 3, "1", {3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> group = c.group;
    OrganizeSortValues(group, c.index, c.text, c.group[size_t(c.index - 1)]);
    EXPECT_EQ(group, c.expected) << c.index << " " << c.text;
  }
}

TEST(CardReportSort, TheResetCountsMinutesWithTheDate) {
  const int32_t saved = ParamsTimeStamp;
  const int32_t day = 20000 * 1440;
  ParamsTimeStamp = day + 10 * 60 + 58;              // 10:58
  EXPECT_FALSE(ProjReportParamsStale(day + 11 * 60));  // 11:00: two minutes later
  EXPECT_TRUE(ProjReportParamsStale(day + 11 * 60 + 4));
  ParamsTimeStamp = day + 23 * 60 + 58;                // 23:58
  EXPECT_TRUE(ProjReportParamsStale(day + 1440 + 5));  // 00:05 the next day
  ParamsTimeStamp = kNoParamsTimeStamp;
  EXPECT_FALSE(ProjReportParamsStale(day + 1440 * 9));
  ParamsTimeStamp = saved;
}

class CardReportTest : public test::CardListTest {
 protected:
  void SetUp() override {
    CardListTest::SetUp();
    ParamsTimeStamp = kNoParamsTimeStamp;
    std::ofstream(Data("LETTER.DAR")) << "Dear ~N\r\n~ ";
  }
  void TearDown() override {
    if (ReportTextFile.IsOpen()) (void)ReportTextFile.Close();
    ExportKind = 0;
    CardListTest::TearDown();
  }
  // Shows the dialog; `work` runs while it is open and must close it.
  // The dialogs the work is to bring up are scripted by `expect`.
  void Show(const std::function<void(test::TestUi&)>& expect, const std::function<void(TProjectReport&)>& work) {
    test::TestUi ui;
    ui.Form("TProjectReport", [&](TForm& f) {
      auto& d = static_cast<TProjectReport&>(f);
      work(d);
      if (f.ModalResult() == mrNone) d.CancelBtn->Click();
    });
    expect(ui);
    ShowCardReport();
    EXPECT_EQ(ui.Pending(), 0u);
  }
  // Types into a box as the user does: enter, text, leave.
  static void Type(TProjectReport& d, TWinControl* box, const std::string& text) {
    d.Enter(box);
    box->SetText(text);
    d.FieldEdited = true;
    d.Exit(box);
  }
};

TEST_F(CardReportTest, TheTypeListAndItsNames) {
  const std::vector<std::string> names = ReportTypeNames(kProjectCards, DocumentTemplateNames(Paths.DataDir.view()));
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[0], GetText(923));
  EXPECT_EQ(names[9], "LETTER");
  EXPECT_EQ(ResolveReportType("card list", kProjectCards, names), 1);
  EXPECT_EQ(ResolveReportType("letter", kProjectCards, names), 9);
  EXPECT_EQ(ResolveReportType("nothing", kProjectCards, names), 254);
  const std::vector<std::string> phone = ReportTypeNames(kPhoneBookCards, {});
  EXPECT_EQ(phone.front(), GetText(1124));
  EXPECT_EQ(ResolveReportType(GetText(1124), kPhoneBookCards, phone), 1);
  // A type whose name begins with "rem" is not offered, yet still resolves.
  {
    std::string all = test::ReadFile(test::SourceDir() / "resources" / "NOTICES.TXT");
    size_t at = 0;
    for (int line = 1; line < 925; ++line) at = all.find('\n', at) + 1;
    const size_t end = all.find_first_of("\r\n", at);
    all.replace(at, end - at, "rem Card summary");
    std::ofstream(Data("NOTICES.TXT"), std::ios::binary) << all;
    ASSERT_TRUE(LoadTexts(Data("NOTICES.TXT")));
  }
  EXPECT_EQ(ReportTypeNames(kProjectCards, {}).size(), 8u);
  EXPECT_EQ(ResolveReportType("rem Card summary", kProjectCards, {}), 2);
  ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
}

TEST_F(CardReportTest, ACardListToTheScreenAFileAndThePrinter) {
  std::vector<std::string> shown;
  const std::string out = Data("PHUNT.TXT").string();
  auto expect = [&](test::TestUi& ui) {
    ui.Form("TListProject", [&](TForm& f) {
      shown = static_cast<TListProject&>(f).Lines();
      f.SetModalResult(mrCancel);
    });
    ui.Message(1, "PHUNT.TXT");  // the file exists: replace it
    ui.Form("TListProject", mrOk);
    ui.Message(3, GetText(1956) + " " + GetText(3164) + " " + out);  // done, and where the file is
  };
  Show(expect, [&](TProjectReport& d) {
    ASSERT_TRUE(d.SaveFormImage(test::TestImagePath("cardreport_dialog.png").string()));
    Type(d, d.clientName, "smith");
    Type(d, d.clientLoBalance, "-20");
    EXPECT_EQ(d.clientLoBalance->GetText(), "-20.00");
    d.ReportType->SetText(GetText(924));
    d.OKbtn->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);  // the dialog stays for the next run
    std::ofstream(out) << "old text";
    d.FileBtn->SetChecked(true);
    d.ReportFileName->SetText(out);
    d.OKbtn->Click();
    d.CancelBtn->Click();
  });
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].substr(0, 5), "SMITH");
  EXPECT_NE(shown[1].find("Bob Smith"), std::string::npos);
  EXPECT_EQ(Records.ProjReportParams.Name.str(), "SMITH");
  EXPECT_DOUBLE_EQ(Records.ProjReportParams.BalanceFrom, -20);
  const std::string text = test::ReadFile(out);
  EXPECT_EQ(text.find("old text"), std::string::npos);
  EXPECT_NE(text.find("Ann Smith"), std::string::npos) << text;
  EXPECT_NE(text.find("-7.50"), std::string::npos) << text;  // the balances' total

  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  const std::string pdf = Data("CARDS.PDF").string();
  Printer()->SetOutputFile(pdf);
  auto printed = [](test::TestUi& ui) {
    ui.Form("TListProject", mrOk);
    ui.Message(3, GetText(1956));
  };
  Show(printed, [&](TProjectReport& d) {
    d.PrinterBtn->SetChecked(true);
    d.OKbtn->Click();
    d.CancelBtn->Click();
  });
  const std::string pdfText = test::PdfText(pdf);
  EXPECT_NE(pdfText.find("Bob Smith"), std::string::npos) << pdfText;
}

TEST_F(CardReportTest, ADocumentTemplateAndRefusals) {
  auto expect = [](test::TestUi& ui) {
    ui.Message(3, GetText(1020));  // not a type
    ui.Message(3, GetText(953));   // no include box
    ui.Form("TListProject", [&](TForm& f) {
      EXPECT_EQ(Records.ProjReportParams.ReportType, 9);
      EXPECT_EQ(Paths.CardTemplateName.str(), "LETTER");
      f.SetModalResult(mrCancel);
    });
  };
  Show(expect, [&](TProjectReport& d) {
    d.ReportType->SetText("nothing");
    d.OKbtn->Click();
    EXPECT_EQ(Records.ProjReportParams.ReportType, 254);
    d.ReportType->SetText("Letter");
    d.IncludeOpenBtn->SetChecked(false);
    d.OKbtn->Click();
    d.IncludeOpenBtn->SetChecked(true);
    d.OKbtn->Click();
    d.CancelBtn->Click();
  });
  EXPECT_EQ(Records.ProjReportParams.DefaultType, 9);
}

// The billing box's labels are read whole beside their boxes, with the
// captions of bills and of invoices: each label has room beyond its text as
// measured (the screen's face may draw it wider), no box lies over it, and
// the boxes stay left of the item sort column, inside the billing box.
TEST_F(CardReportTest, TheBillingLabelsAreNotCoveredByTheirBoxes) {
  for (const int type : {0, 3}) {
    SCOPED_TRACE(type);
    Records.ProjReportParams.ReportType = uint8_t(type);
    Show([](test::TestUi&) {}, [&](TProjectReport& d) {
      const std::pair<TLabel*, TControl*> rows[] = {
          {d.ThruLabel, d.ThruDate}, {d.BillDateLabel, d.BillDate}, {d.OldBillLabel, d.OldBillNum}};
      for (const auto& [label, box] : rows) {
        TCanvas measure;
        measure.Font()->Assign(*label->Font());
        EXPECT_GE(label->Width(), measure.TextWidth(label->Caption()) * 6 / 5) << label->Caption();
        EXPECT_LE(label->Left() + label->Width(), box->Left()) << label->Caption();
        EXPECT_LE(box->Left() + box->Width(), d.ItemSortLabel->Left()) << label->Caption();
      }
      EXPECT_LE(d.ItemSortBoxes[0]->Left() + d.ItemSortBoxes[0]->Width(), d.BillBox->ClientWidth());
    });
  }
}

// The statement and bill-through dates the user typed stay through a click
// on the bill mode already chosen, a pre-bill run and a change between
// pre-bill and new bill; coming back from an earlier bill both are today's.
TEST_F(CardReportTest, TheBillingDatesStayUntilTheUserChangesThem) {
  Records.ProjReportParams.ReportType = 0;
  auto expect = [](test::TestUi& ui) { ui.Form("TListProject", mrCancel); };  // the pre-bill, cancelled
  const int32_t nov30 = DayNumberOfDate(2026, 11, 30);
  Show(expect, [&](TProjectReport& d) {
    ASSERT_TRUE(d.PreBillBtn->Checked());
    Type(d, d.BillDate, "30 Nov 26");
    Type(d, d.ThruDate, "30 Nov 26");
    const auto dates = [&d] { return d.BillDate->GetText() + " / " + d.ThruDate->GetText(); };
    d.PreBillBtn->Click();  // the mode already chosen
    EXPECT_EQ(dates(), "30 Nov 26 / 30 Nov 26");
    d.OKbtn->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(dates(), "30 Nov 26 / 30 Nov 26");
    EXPECT_EQ(Records.ProjReportParams.BillThrough, nov30);
    EXPECT_EQ(Records.ProjReportParams.StatementDate, nov30);
    d.NewBillBtn->SetChecked(true);
    EXPECT_EQ(dates(), "30 Nov 26 / 30 Nov 26");
    d.PreBillBtn->SetChecked(true);
    EXPECT_EQ(dates(), "30 Nov 26 / 30 Nov 26");
    d.OldBillBtn->SetChecked(true);
    EXPECT_EQ(d.ThruDate->GetText(), "");
    d.NewBillBtn->SetChecked(true);
    EXPECT_EQ(dates(), "15 Dec 26 / 15 Dec 26");
    d.CancelBtn->Click();
  });
}

// The earlier bills offered are those of the card typed: a card id that is
// in no card offers none, whatever card another window read last.
TEST_F(CardReportTest, ACardIdOfNoCardOffersNoEarlierBills) {
  Records.ProjReportParams.ReportType = 0;
  Records.CardRec = TCardRecord{};
  Records.CardRec.CardId = "OTHER";
  Records.CardRec.DateOpened = int16_t(DayNumberOfDate(2026, 1, 1));
  Records.CardRec.BillPeriodEnds[0] = int16_t(DayNumberOfDate(2026, 10, 31));
  Show([](test::TestUi&) {}, [&](TProjectReport& d) {
    d.OldBillBtn->SetChecked(true);
    Type(d, d.clientNumber, "NOSUCH");
    ASSERT_EQ(d.OldBillNum->Items()->Count(), 1);
    EXPECT_EQ(d.OldBillNum->Items()->Strings(0), GetText(1072));
    d.CancelBtn->Click();
  });
}

TEST_F(CardReportTest, InvoiceNumbersDatesAndKeys) {
  Records.ProjReportParams.ReportType = 3;
  auto expect = [](test::TestUi& ui) {
    ui.Message(3, GetText(2838));  // a statement date after today
    ui.Message(3, "");             // the invalid pay date
  };
  Show(expect, [&](TProjectReport& d) {
    EXPECT_TRUE(d.BillBox->Visible());
    EXPECT_EQ(d.BillBox->GetText(), GetText(1527));
    EXPECT_TRUE(d.ClientMatter->Visible());
    // An invoice number in the matter box selects Old Bill; clearing it goes back.
    d.NewBillBtn->SetChecked(true);
    Type(d, d.ClientMatter, "501");
    EXPECT_TRUE(d.OldBillBtn->Checked());
    Type(d, d.ClientMatter, "");
    EXPECT_TRUE(d.NewBillBtn->Checked());
    // A statement date before the bill-through date pulls that back.
    Type(d, d.ThruDate, "10 Dec 26");
    Type(d, d.BillDate, "5 Dec 26");
    EXPECT_EQ(d.ThruDate->GetText(), "5 Dec 26");
    // No date after today: it becomes today's, and the user is told.
    Type(d, d.BillDate, "20 Dec 26");
    EXPECT_EQ(d.BillDate->GetText(), "15 Dec 26");
    // Ctrl+U twice leaves the balance of the last bill off.
    uint16_t key = 'U';
    d.KeyDown(d.clientName, key, TShiftState{ssCtrl});
    EXPECT_EQ(Records.ProjReportParams.BalanceOfLastBill, 1);
    key = 'U';
    d.KeyDown(d.clientName, key, TShiftState{ssCtrl});
    EXPECT_EQ(Records.ProjReportParams.BalanceOfLastBill, 0);
    // A date box steps by keys while nothing is typed, with the calendar
    // beside it, which goes when the box is left.
    d.Enter(d.ClientPayDate);
    key = VK_DOWN;
    d.KeyDown(d.ClientPayDate, key, TShiftState{});
    EXPECT_EQ(d.ClientPayDate->GetText(), "22 Dec 26");
    EXPECT_TRUE(d.PopCalendar->SmClndrBox->Visible());
    struct Step {
      uint16_t key;
      const char* want;
    };
    for (const Step& st : {Step{VK_RIGHT, "23 Dec 26"}, Step{VK_LEFT, "22 Dec 26"}, Step{VK_UP, "15 Dec 26"},
                           Step{VK_NEXT, "15 Jan 27"}, Step{VK_PRIOR, "15 Dec 26"}, Step{VK_HOME, "15 Dec 26"}}) {
      key = st.key;
      d.KeyDown(d.ClientPayDate, key, TShiftState{});
      EXPECT_EQ(d.ClientPayDate->GetText(), st.want) << st.key;
    }
    for (TEdit* box : {d.BillDate, d.ThruDate}) {
      d.Exit(d.ClientPayDate);
      EXPECT_FALSE(d.PopCalendar->SmClndrBox->Visible());
      box->SetText("10 Dec 26");
      d.Enter(box);
      EXPECT_TRUE(d.PopCalendar->SmClndrBox->Visible());
      key = VK_LEFT;
      d.KeyDown(box, key, TShiftState{});
      EXPECT_EQ(box->GetText(), "9 Dec 26");
      d.Exit(box);
    }
    // An invalid pay date stops Cancel.
    d.ClientPayDate->SetText("99 Xyz");
    d.CancelBtn->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    d.ClientPayDate->SetText("1 Dec 26");
    d.ClientMatter->SetText("501");
    d.CancelBtn->Click();
  });
  EXPECT_EQ(Records.ProjReportParams.BillNumber, 501);
  EXPECT_EQ(Records.ProjReportParams.BillMode, 3);
  EXPECT_EQ(Records.ProjReportParams.PayDate, DayNumberOfDate(2026, 12, 1));
}

}  // namespace
}  // namespace calvenor
