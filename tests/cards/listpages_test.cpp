// The card list's page printer: directives, page and document ends on the
// printer (recorded on the printer's canvas) and in the report output file,
// label sheets, footer blocks and the file heading.

#include <string>
#include <vector>

#include "cards/listpages.h"
#include "platform/graphics.h"
#include "platform/printer.h"
#include "tests/cards/doctest.h"

namespace calvenor {
namespace {

using Lines = std::vector<std::string>;

class ListPagesTest : public test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ListPages = TListPageState{};
    DocRun.LinesPerPage = 10;
    DocRun.LineHeight = 60;
    DocRun.TopMargin = 100;
    DocRun.LeftMargin = 200;
    Records.ProjReportParams.ReportType = 0;
  }
  void TearDown() override {
    platform::Printer()->Canvas()->SetRecording(false);
    EndListPrintJob();
    DocumentTest::TearDown();
  }
  // Begins a printed document whose canvas records what is drawn.
  void BeginPrinted() {
    Records.ProjReportParams.Destination = 2;
    platform::TPrinter* p = platform::Printer();
    p->SetOutputFile((dir_ / "PAGES.PDF").string());
    ASSERT_TRUE(p->BeginDoc());
    p->Canvas()->ClearRecords();
    p->Canvas()->SetRecording(true);
  }
  std::vector<platform::TDrawRecord> Texts() {
    std::vector<platform::TDrawRecord> out;
    for (const auto& r : platform::Printer()->Canvas()->Records())
      if (r.Op == platform::TDrawOp::TextOut) out.push_back(r);
    return out;
  }
  // Writes the lines to the report output file; its text.
  std::string Filed(Lines lines, int width) {
    Records.ProjReportParams.Destination = 3;
    const std::string path = (dir_ / "OUT.TXT").string();
    EXPECT_TRUE(ReportTextFile.Open(path, true).ok());
    PrintListPages(lines, width);
    (void)ReportTextFile.Close();
    return test::ReadFile(path);
  }
};

TEST_F(ListPagesTest, FontDirectivesTakeNoPageLine) {
  BeginPrinted();
  Lines lines = {".FONTS 12", "first", ".FONTN \"Courier New[b]\"", "second"};
  PrintListPages(lines, 254);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Text, "first");
  EXPECT_EQ(texts[0].Bounds.Top, 100 + 1 * 60);
  EXPECT_EQ(texts[0].FontSize, 12);
  EXPECT_EQ(texts[1].Text, "second");
  EXPECT_EQ(texts[1].Bounds.Top, 100 + 2 * 60);
  EXPECT_EQ(texts[1].FontName, "Courier New");
  EXPECT_FALSE(texts[1].FontStyle.Contains(platform::fsBold));
  // A document that ends leaves the next one to begin on a new page.
  EXPECT_TRUE(ListPages.PendingNewPage);
  EXPECT_EQ(DocRun.PrintLineNo, 1);
}

// A printed line goes on the page as its pieces between longer runs of
// blanks, each where the whole line puts it, with no box behind the text;
// the canvas's brush is put back afterwards.
TEST_F(ListPagesTest, ALineIsPrintedAsItsPiecesInTheirColumns) {
  BeginPrinted();
  platform::TCanvas* canvas = platform::Printer()->Canvas();
  canvas->Brush()->SetStyle(platform::bsSolid);
  Lines lines = {"Fees      120.00 ", "  a b  c", "   "};
  PrintListPages(lines, 254);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Text, "Fees");
  EXPECT_EQ(texts[0].Bounds.Left, 200);
  EXPECT_EQ(texts[1].Text, "120.00");
  EXPECT_EQ(texts[1].Bounds.Left, 200 + canvas->TextWidth("Fees      "));
  EXPECT_EQ(texts[2].Text, "a b  c");
  EXPECT_EQ(texts[2].Bounds.Left, 200 + canvas->TextWidth("  "));
  EXPECT_EQ(texts[2].Bounds.Top, 100 + 2 * 60);
  for (const auto& t : texts) EXPECT_EQ(t.BrushStyle, platform::bsClear) << t.Text;
  EXPECT_EQ(canvas->Brush()->Style(), platform::bsSolid);
}

TEST_F(ListPagesTest, KeepTogetherEndsThePageWhenTooFewLinesAreLeft) {
  BeginPrinted();
  DocRun.PageBreaks = true;
  Lines lines = {"a", "b", "c", "d", "e", "f", ".FF 5", "g"};
  PrintListPages(lines, 255);
  EXPECT_EQ(platform::Printer()->PageNumber(), 2);
  EXPECT_EQ(Texts().back().Text, "g");
  EXPECT_EQ(Texts().back().Bounds.Top, 100 + 1 * 60);
  // With room for it, nothing happens; ".FF 255" ends the page wherever.
  lines = {".FF 3", "h", ".FF 255", "i"};
  PrintListPages(lines, 255);
  EXPECT_EQ(platform::Printer()->PageNumber(), 3);
  EXPECT_EQ(Texts().back().Bounds.Top, 100 + 1 * 60);
}

TEST_F(ListPagesTest, FileRuns) {
  // Directive lines are not written but count towards the page length.
  DocRun.LinesPerPage = 4;
  Lines lines = {".FONTS 12", "one", ".FONTN \"Arial\"", "two", "three"};
  EXPECT_EQ(Filed(lines, 254), "one\r\n\r\n\ftwo\r\nthree\r\n\r\n\f");
  // A piece of a longer listing ends no document.
  DocRun.PrintLineNo = 1;
  lines = {"x"};
  EXPECT_EQ(Filed(lines, 255), "x\r\n");
  // A bill is cut to 125 characters; a card list keeps whole lines.
  const std::string wide(150, 'w');
  DocRun.PrintLineNo = 1;
  lines = {wide};
  EXPECT_EQ(Filed(lines, 255), wide.substr(0, 125) + "\r\n");
  Records.ProjReportParams.ReportType = 1;
  DocRun.PrintLineNo = 1;
  lines = {wide};
  EXPECT_EQ(Filed(lines, 255), wide + "\r\n");
  // An e-mail body gets no form feed.
  Records.ProjReportParams.ReportType = 0;
  DocRun.EmailSubject = "Your bill";
  DocRun.PrintLineNo = 1;
  lines = {"a", "b", "c", "d", "e"};
  EXPECT_EQ(Filed(lines, 254), "a\r\nb\r\nc\r\nd\r\ne\r\n");
}

TEST_F(ListPagesTest, LabelSheetEndsAPageOnlyAfterAFullRow) {
  BeginPrinted();
  DocRun.LabelsAcross = 3;
  DocRun.LinesPerPage = 2;
  DocRun.FormFeedAtEnd = false;
  for (int label = 1; label <= 5; ++label) {
    DocRun.LabelCounter = label;
    DocRun.PrintLineNo = 1;
    Lines lines = {"label " + std::to_string(label)};
    PrintListPages(lines, 254);
  }
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 5u);
  const int column = platform::Printer()->PageWidth() / 3;
  EXPECT_EQ(texts[4].Bounds.Left, 200 + column);  // label 5 in the second column
  EXPECT_EQ(platform::Printer()->PageNumber(), 2);  // only label 3 ended a page
}

TEST_F(ListPagesTest, FooterFillsTheLastLinesOfTheDocumentsPage) {
  BeginPrinted();
  test::WriteFile(dir_ / "FOOTER.ABC", test::TemplateText({"foot one", "foot two", "foot three"}));
  DocRun.FooterPresent = 3;
  Lines lines = {"body"};
  PrintListPages(lines, 254);
  std::vector<int> footerLines;
  for (const auto& t : Texts())
    if (t.Text.rfind("foot", 0) == 0) footerLines.push_back((t.Bounds.Top - 100) / 60 + 1);
  EXPECT_EQ(footerLines, (std::vector<int>{8, 9, 10}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "HEADFOOT.ABC"));
}

TEST_F(ListPagesTest, FileHeadingOfCardLists) {
  Paths.CardTemplateName = "Clients";
  Records.ProjReportParams.Destination = 3;
  const std::string path = (dir_ / "HEAD.TXT").string();
  auto heading = [&](int type) {
    Records.ProjReportParams.ReportType = uint8_t(type);
    EXPECT_TRUE(ReportTextFile.Open(path, true).ok());
    WriteListFileHeader();
    (void)ReportTextFile.Close();
    return test::ReadFile(path);
  };
  EXPECT_EQ(heading(7), "");
  EXPECT_EQ(heading(0), std::string(49 - 7, ' ') + "Clients\r\n");
  Paths.CardTemplateName = std::string(40, 'T');
  EXPECT_EQ(heading(0), std::string(40, 'T') + "\r\n");
  Records.ProjReportParams.CardSortKeys = {2, 1, 0, 0, 0, 0, 0, 0};
  Paths.CardTemplateName = "Clients";
  const std::string list = heading(1);
  EXPECT_NE(list.find(GetText(876) + " " + GetText(959) + ", " + GetText(958) + "\r\n\n\n" + GetText(1134) + "\r\n" +
                      std::string(104, '-') + "\r\n"),
            std::string::npos)
      << list;
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(ListPagesTest, HeaderImageOfTheCardListWindow) {
  struct TCase {
    int Type;
    bool SmallFonts;
    std::string Title, Second, Headings;
  };
  Paths.CardTemplateName = "Clients";
  Records.ProjReportParams.CardSortKeys = {1, 0, 0, 0, 0, 0, 0, 0};
  for (const TCase& c : {TCase{0, true, "", GetText(969), GetText(1133)}, TCase{0, false, "", GetText(969), GetText(1409)},
                         TCase{1, false, "Clients", GetText(876) + " " + GetText(958), GetText(1409)},
                         TCase{2, false, "Clients", GetText(876) + " " + GetText(958), GetText(965)}}) {
    SCOPED_TRACE(c.Type);
    Switches.SmallFonts = c.SmallFonts;
    Records.ProjReportParams.ReportType = uint8_t(c.Type);
    platform::TBitmap image;
    image.SetSize(625, 181);
    image.Canvas()->SetRecording(true);
    DrawCardListHeader(*image.Canvas(), 600);
    std::vector<std::string> texts;
    for (const auto& r : image.Canvas()->Records())
      if (r.Op == platform::TDrawOp::TextOut) texts.push_back(r.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{c.Title, c.Second, c.Headings}));
  }
}

// The window paints its header again on the same picture for every list it
// makes (a click on a column heading makes it anew): the title and the sort
// order come out as they did the first time.
TEST_F(ListPagesTest, TheHeaderImagePaintedAgainLooksTheSame) {
  Paths.CardTemplateName = "Clients";
  Records.ProjReportParams.ReportType = 1;
  platform::TBitmap image;
  image.SetSize(625, 181);
  image.Canvas()->SetRecording(true);
  const auto paint = [&] {
    image.Canvas()->ClearRecords();
    DrawCardListHeader(*image.Canvas(), 600);
    std::vector<std::pair<std::string, int>> placed;
    for (const auto& r : image.Canvas()->Records())
      if (r.Op == platform::TDrawOp::TextOut) placed.emplace_back(r.Text, r.Bounds.Right - r.Bounds.Left);
    return placed;
  };
  const auto first = paint();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(paint(), first);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// A printed document run goes through the page printer, which begins the
// print job when nobody has.
TEST_F(ListPagesTest, PrintedDocumentThroughThePagePrinter) {
  const std::string pdf = (dir_ / "LETTER.PDF").string();
  platform::Printer()->SetOutputFile(pdf);
  Records.ProjReportParams.Destination = 2;
  Records.ProjReportParams.ReportType = 9;
  FormEntries.PrintListPages = &PrintListPages;
  Run({"|LINEHEIGHT 100", "Dear ~B,", "all is well."});
  FormEntries.PrintListPages = nullptr;
  ASSERT_TRUE(platform::Printer()->Printing());
  EndListPrintJob();
  const std::string text = test::PdfText(pdf);
  if (text.empty()) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_NE(text.find("all is well."), std::string::npos) << text;
}

}  // namespace
}  // namespace calvenor
