// What the card list puts out, byte for byte: the records of the per-user
// list file PROJLIST, the lines the window paints (text and colour), the
// lines it copies and prints, the report file and the printed pages of
// runs that go straight to a file or the printer, and the saved report
// list of a card-by-card run, for each layout of a line over the small card
// files of the card list fixture. The expected output is
// tests/cards/listprojoutput.golden; CALVENOR_WRITE_GOLDEN=1 writes it afresh
// from the program (only after a change meant to alter the output).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "cards/listpages.h"
#include "cards/listproj.h"
#include "core/cards.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "reports/reportfile.h"
#include "tests/cards/cardlisttest.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor::test {
namespace {

using namespace platform;


class ListProjOutputTest : public CardListTest {
 protected:
  void SetUp() override {
    CardListTest::SetUp();
    Paths.CardTemplateName = "Card list";
    // Two cards with colour letters, one with a master ID besides.
    for (const auto& [n, letter] : {std::pair<int32_t, char>{7, 'C'}, {1, 'P'}}) {
      TCardRecord card;
      ASSERT_TRUE(ReadCardInto(n, card, "T").ok());
      card.ColorLetter = letter;
      if (n == 1) card.MasterId = "SMITHS";
      ASSERT_TRUE(WriteCardFrom(n, card, "T").ok());
    }
  }
  void TearDown() override {
    if (ReportTextFile.IsOpen()) (void)ReportTextFile.Close();
    Printer()->Canvas()->SetRecording(false);
    Printer()->Canvas()->ClearRecords();
    CardListTest::TearDown();
  }

  void Heading(const std::string& what) { out_ << "== " << what << "\n"; }
  void Line(std::string_view text) { out_ << Escaped(text) << "\n"; }

  // Shows the window with the report type and destination; `work` runs
  // while it is open.
  void Show(int type, int destination, const std::function<void(TListProject&)>& work) {
    Records.ProjReportParams.ReportType = uint8_t(type);
    Records.ProjReportParams.Destination = uint8_t(destination);
    TestUi ui;
    ui.Form("TListProject", [&](TForm& f) {
      auto& w = static_cast<TListProject&>(f);
      work(w);
      if (f.ModalResult() == mrNone) w.CancelBtn->Click();
    });
    ShowCardListWindow();
    EXPECT_EQ(ui.Pending(), 0u);
  }

  // The records of the list file: the length byte, the text, and how many
  // bytes after the text are zero (all of the rest, in a sound record).
  void ListFile() {
    const std::string bytes = ReadFile(ProjListPath());
    Line("list file: " + std::to_string(bytes.size()) + " bytes");
    for (size_t at = 0; at + 256 <= bytes.size(); at += 256) {
      const size_t n = uint8_t(bytes[at]);
      size_t zeros = 0;
      for (size_t i = at + 1 + n; i < at + 256; ++i) zeros += bytes[i] == '\0';
      Line(std::to_string(n) + " " + std::to_string(zeros) + " |" + bytes.substr(at + 1, n) + "|");
    }
  }
  // What the window paints for each line: its colour and text.
  void Painted(TListProject& w) {
    Line("painted:");
    TCanvas* canvas = w.HuntList->Canvas();
    canvas->SetRecording(true, false);
    for (int i = 0; i < w.HuntList->Count(); ++i) {
      canvas->ClearRecords();
      w.HuntListDrawItem(w.HuntList, i, TRect{0, i * 17, 880, i * 17 + 17}, TOwnerDrawState{});
      for (const TDrawRecord& r : canvas->Records())
        if (r.Op == TDrawOp::TextOut) Line(std::to_string(int(r.FontColor)) + " |" + r.Text + "|");
    }
    canvas->SetRecording(false);
    canvas->ClearRecords();
  }
  // Every line selected and copied to the clipboard.
  void Copied(TListProject& w) {
    for (int i = 0; i < w.HuntList->Count(); ++i) w.HuntList->SetSelected(i, true);
    w.ProjCopyClick(&w);
    Line("copied:");
    std::istringstream in(ClipboardText());
    for (std::string l; std::getline(in, l);) Line(l);
  }
  // What the print command draws on the page.
  void PrintedFromWindow(TListProject& w) {
    for (int i = 0; i < w.HuntList->Count(); ++i) w.HuntList->SetSelected(i, false);
    Line("print command:");
    Printer()->SetOutputFile(Data("WINDOW.PDF").string());
    TCanvas* canvas = Printer()->Canvas();
    canvas->SetRecording(true, false);
    canvas->ClearRecords();
    {
      TestUi ui;
      ui.Print(true);
      w.ListPrintClick(&w);
    }
    Drawn();
    canvas->SetRecording(false);
    canvas->ClearRecords();
  }
  void Drawn() {
    for (const TDrawRecord& r : Printer()->Canvas()->Records())
      if (r.Op == TDrawOp::TextOut) Line("text " + r.FontName + " " + std::to_string(r.FontSize) + " |" + r.Text + "|");
  }

  // A list on the screen: the file, the painted lines, the copy and the print.
  void Window(const std::string& what, int type) {
    Heading(what);
    Show(type, 1, [&](TListProject& w) {
      ListFile();
      Painted(w);
      Copied(w);
      PrintedFromWindow(w);
    });
  }
  // A list written straight to the report file.
  void ToFile(const std::string& what, int type) {
    Heading(what);
    const std::string out = Data("REPORT.TXT").string();
    ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
    Show(type, 3, [](TListProject&) {});
    ASSERT_TRUE(ReportTextFile.Close().ok());
    std::istringstream in(ReadFile(out));
    for (std::string l; std::getline(in, l);) Line(l);
  }
  // A list printed straight away.
  void ToPrinter(const std::string& what, int type) {
    Heading(what);
    Printer()->SetOutputFile(Data("LIST.PDF").string());
    TCanvas* canvas = Printer()->Canvas();
    canvas->SetRecording(true, false);
    canvas->ClearRecords();
    Show(type, 2, [](TListProject&) {});
    if (Printer()->Printing()) Printer()->EndDoc();
    Drawn();
    canvas->SetRecording(false);
    canvas->ClearRecords();
  }

  std::ostringstream out_;
};

TEST_F(ListProjOutputTest, EveryLayoutOfTheCardListPutsOutWhatItDid) {
  FormEntries.PrintListPages = &PrintListPages;
  Window("window: card list", crCardList);
  Window("window: aged balances", crCardSummary);
  ToFile("file: card list", crCardList);
  ToFile("file: aged balances", crCardSummary);
  ToPrinter("paper: card list", crCardList);
  ToPrinter("paper: aged balances", crCardSummary);

  // A bill list: its lines are marked; the mark key takes the mark off one
  // line and its record; the marked cards are saved for the run.
  Heading("window: bills, one mark taken off");
  Records.ProjReportParams.PreList = 1;
  Show(crBills, 1, [&](TListProject& w) {
    w.HuntList->SetItemIndex(1);
    for (int i = 0; i < w.HuntList->Count(); ++i) w.HuntList->SetSelected(i, i == 1);
    uint16_t key = VK_MULTIPLY;
    w.KeyDown(w.HuntList, key, TShiftState{});
    ListFile();
    Painted(w);
    (void)SaveReportList();
    const std::string saved = ReadFile(ReportListPath());
    Line("saved list: " + std::to_string(saved.size()) + " bytes");
    for (size_t at = 0; at + 26 <= saved.size(); at += 26) Line(saved.substr(at, 26));
  });
  Records.ProjReportParams.PreList = 0;

  // The phone book's layout, and a card list in the compact window.
  Cards.CardFileKind = kPhoneBookCards;
  AssignCardFiles();
  Window("window: phone book", crCardList);
  Cards.CardFileKind = kProjectCards;
  AssignCardFiles();
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 500;
  Heading("window: compact card list");
  Show(crCardList, 1, [&](TListProject& w) {
    ListFile();
    Painted(w);
  });
  State.CompactMode = false;
  FormEntries.PrintListPages = nullptr;

  const auto golden = SourceDir() / "tests" / "cards" / "listprojoutput.golden";
  if (WriteGoldenIfAsked(golden, out_.str())) GTEST_SKIP() << "written " << golden.string();
  EXPECT_TRUE(MatchesGolden(golden, out_.str()));
}

}  // namespace
}  // namespace calvenor::test
