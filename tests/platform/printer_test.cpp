#include "platform/printer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include <memory>

#include <QPageSetupDialog>
#include <QPrinter>

#include "platform/dialogs.h"
#include "platform/scriptedui.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

std::string PdfText(const std::string& pdf) {
  std::string out;
  const std::string command = "pdftotext -layout '" + pdf + "' - 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return out;
}

TEST(Printer, WritesATwoPagePdfWhoseTextReadsBack) {
  test::TempDir dir;
  const std::string pdf = (dir / "LISTING.PDF").string();
  TPrinter* p = Printer();
  p->SetOutputFile(pdf);
  p->SetOrientation(poPortrait);
  p->SetTitle("Listing");
  ASSERT_TRUE(p->BeginDoc());
  EXPECT_TRUE(p->Printing());
  EXPECT_EQ(p->Resolution(), 600);
  EXPECT_GT(p->PageHeight(), p->PageWidth());
  TCanvas* c = p->Canvas();
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(10);
  EXPECT_EQ(c->Font()->Height(), -83);  // 10 points at 600 dots per inch
  c->TextOut(600, 600, "Schedule listing page one");
  c->Pen()->SetWidth(5);
  c->Rectangle(500, 500, p->PageWidth() - 500, 1000);
  p->NewPage();
  EXPECT_EQ(p->PageNumber(), 2);
  c->TextOut(600, 600, "Caf\xE9 bill, page two");
  p->EndDoc();
  EXPECT_FALSE(p->Printing());

  const std::string text = PdfText(pdf);
  const size_t one = text.find("Schedule listing page one");
  const size_t two = text.find("Caf\u00E9 bill, page two");
  ASSERT_NE(one, std::string::npos) << text;
  ASSERT_NE(two, std::string::npos) << text;
  EXPECT_NE(text.find('\f', one), std::string::npos);  // a page break between them
  EXPECT_LT(text.find('\f', one), two);

  p->SetOrientation(poLandscape);
  EXPECT_GT(p->PageWidth(), p->PageHeight());
  p->SetOrientation(poPortrait);
}

// The tests run with no printer installed (tests/testmain.cpp): a document
// for the printer asks for a PDF file. The chooser below answers from a
// list and notes each question.
class PrinterDestination : public testing::Test {
 protected:
  void SetUp() override {
    SetPrintFileChooser([this](TPrintFileReason reason) {
      asked_.push_back(reason);
      if (answers_.empty()) return std::string();
      std::string a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
    Printer()->SetOutputFile("");
  }
  void TearDown() override {
    SetPrintFileChooser(nullptr);
    Printer()->SetOutputFile("");
  }
  // Prints one page reading `text`; false when nothing was begun.
  static bool PrintOne(const std::string& text) {
    TPrinter* p = Printer();
    if (!p->BeginDoc()) return false;
    p->Canvas()->Font()->SetName("Courier New");
    p->Canvas()->Font()->SetSize(12);
    p->Canvas()->TextOut(0, 0, text);
    p->EndDoc();
    return true;
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  static void ChooseFileForNextDocumentByDialog(const std::string& file) {
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.PrintToFile(file);
    TPrintDialog dialog(nullptr);
    EXPECT_TRUE(dialog.Execute());
  }

  test::TempDir dir_;
  std::vector<std::string> answers_;
  std::vector<TPrintFileReason> asked_;
};

// Each document goes where the user sent it; a PDF file the user picked for
// one document never takes a later one without a word.
TEST_F(PrinterDestination, AFileTheUserPicksTakesOneDocumentOnly) {
  ASSERT_TRUE(DefaultPrinterName().empty());
  TPrinter* p = Printer();
  const int made = p->DocumentsMade();
  // No printer: the user is asked, and picks a file.
  answers_ = {File("BILL.PDF")};
  ASSERT_TRUE(PrintOne("The bill"));
  EXPECT_EQ(asked_, std::vector<TPrintFileReason>{TPrintFileReason::NoPrinter});
  EXPECT_EQ(p->DocumentsMade(), made + 1);
  // The next document asks again; declined, nothing is begun or made and
  // the bill's file keeps the bill.
  EXPECT_FALSE(PrintOne("The search"));
  EXPECT_TRUE(p->Declined());
  EXPECT_EQ(asked_.size(), 2u);
  EXPECT_EQ(p->DocumentsMade(), made + 1);
  EXPECT_NE(PdfText(File("BILL.PDF")).find("The bill"), std::string::npos);
  // A file picked in the print dialog ("print to file") takes the next
  // document without a question; the one after asks again.
  ChooseFileForNextDocumentByDialog(File("LETTER.PDF"));
  answers_ = {File("SEARCH.PDF")};
  ASSERT_TRUE(PrintOne("The letter"));
  EXPECT_EQ(asked_.size(), 2u);
  ASSERT_TRUE(PrintOne("The search"));
  EXPECT_EQ(asked_.size(), 3u);
  EXPECT_NE(PdfText(File("LETTER.PDF")).find("The letter"), std::string::npos);
  EXPECT_EQ(PdfText(File("LETTER.PDF")).find("The search"), std::string::npos);
  EXPECT_NE(PdfText(File("SEARCH.PDF")).find("The search"), std::string::npos);
  // "PDF file" chosen as the printer, with no file named: the user is asked
  // for one (without being told of a missing printer).
  p->SetPrinterIndex(0);
  answers_ = {File("TAPE.PDF")};
  ASSERT_TRUE(PrintOne("The tape"));
  EXPECT_EQ(asked_.back(), TPrintFileReason::PdfChosen);
  // A printer index outside the list is the default printer again.
  p->SetPrinterIndex(-1);
  EXPECT_FALSE(PrintOne("Nothing"));
  EXPECT_EQ(asked_.back(), TPrintFileReason::NoPrinter);
  // A file the program names takes every document until it is changed.
  p->SetOutputFile(File("RUN.PDF"));
  const size_t questions = asked_.size();
  ASSERT_TRUE(PrintOne("First"));
  ASSERT_TRUE(PrintOne("Second"));
  EXPECT_EQ(asked_.size(), questions);
  EXPECT_NE(PdfText(File("RUN.PDF")).find("Second"), std::string::npos);
}

// A document begun and aborted leaves no file behind, and counts as nothing
// made.
TEST_F(PrinterDestination, AnAbortedDocumentLeavesNoFile) {
  const int made = Printer()->DocumentsMade();
  answers_ = {File("ABORTED.PDF")};
  ASSERT_TRUE(Printer()->BeginDoc());
  Printer()->Canvas()->TextOut(10, 10, "never printed");
  Printer()->Abort();
  EXPECT_FALSE(std::filesystem::exists(File("ABORTED.PDF")));
  EXPECT_EQ(Printer()->DocumentsMade(), made);
}

TEST(Printer, WithoutAnOutputFileNothingIsBegun) {
  TPrinter* p = Printer();
  p->SetOutputFile("");
  EXPECT_FALSE(p->BeginDoc());
  EXPECT_FALSE(p->Printing());
  test::TempDir dir;
  p->SetOutputFile((dir / "ABORTED.PDF").string());
  ASSERT_TRUE(p->BeginDoc());
  p->Canvas()->TextOut(10, 10, "never printed");
  p->Abort();
  EXPECT_TRUE(p->Aborted());
  EXPECT_FALSE(std::filesystem::exists(dir / "ABORTED.PDF"));
}

TEST(Printer, CanvasFontKeepsItsPointSizeAtThePrintersResolution) {
  test::TempDir dir;
  TPrinter* p = Printer();
  p->SetOutputFile((dir / "FONTS.PDF").string());
  TFont* font = p->Canvas()->Font();
  // Set up for the screen before the document, and again during it.
  font->SetPixelsPerInch(96);
  font->SetSize(12);
  ASSERT_TRUE(p->BeginDoc());
  EXPECT_EQ(font->PixelsPerInch(), 600);
  EXPECT_EQ(font->Size(), 12);
  EXPECT_EQ(font->Height(), -100);
  struct Case {
    int points, height;  // at 600 dots per inch
  };
  for (const Case c : {Case{8, -67}, Case{10, -83}, Case{11, -92}, Case{20, -167}}) {
    SCOPED_TRACE(c.points);
    font->SetPixelsPerInch(96);
    font->SetSize(c.points);
    p->FitCanvasFont();
    EXPECT_EQ(font->PixelsPerInch(), p->Resolution());
    EXPECT_EQ(font->Size(), c.points);
    EXPECT_EQ(font->Height(), c.height);
  }
  p->FitCanvasFont();  // twice changes nothing
  EXPECT_EQ(font->Height(), -167);
  p->Abort();
}

// The first page of a PDF in grey at `dpi` dots per inch: width, height and
// one byte a dot.
struct GreyPage {
  int width = 0, height = 0;
  std::string dots;
  int At(int x, int y) const { return static_cast<unsigned char>(dots[size_t(y) * size_t(width) + size_t(x)]); }
};
GreyPage ReadGreyPage(const test::TempDir& dir, const std::string& pdf, int dpi) {
  GreyPage page;
  const std::string stem = (dir / "PAGE").string();
  const std::string command =
      "pdftoppm -gray -r " + std::to_string(dpi) + " -f 1 -singlefile '" + pdf + "' '" + stem + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return page;
  std::ifstream in(stem + ".pgm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> page.width >> page.height >> maxValue;
  in.get();
  page.dots.assign(std::istreambuf_iterator<char>(in), {});
  if (magic != "P5" || page.dots.size() < size_t(page.width) * size_t(page.height)) return GreyPage{};
  return page;
}

// The printable area lies inside a margin of 10 mm on every side: what is
// drawn over the whole area leaves the paper's edges blank, in either
// orientation.
TEST(Printer, PagesKeepTheirMargins) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  test::TempDir dir;
  TPrinter* p = Printer();
  for (TPrinterOrientation o : {poPortrait, poLandscape}) {
    SCOPED_TRACE(o);
    const std::string pdf = (dir / "MARGINS.PDF").string();
    p->SetOutputFile(pdf);
    p->SetOrientation(o);
    ASSERT_TRUE(p->BeginDoc());
    // A4 less 20 mm each way, at 600 dots per inch (the margins are kept in
    // whole points).
    EXPECT_NEAR(p->PageWidth(), (o == poPortrait ? 190 : 277) / 25.4 * 600, 12);
    EXPECT_NEAR(p->PageHeight(), (o == poPortrait ? 277 : 190) / 25.4 * 600, 12);
    p->Canvas()->Brush()->SetColor(clBlack);
    p->Canvas()->FillRect(Rect(0, 0, p->PageWidth(), p->PageHeight()));
    p->EndDoc();
    // At 127 dots per inch a millimetre is 5 dots: 10 mm is 50.
    const GreyPage page = ReadGreyPage(dir, pdf, 127);
    ASSERT_GT(page.width, 0);
    EXPECT_EQ(page.width > page.height, o == poLandscape);
    const int w = page.width, h = page.height;
    struct Dot {
      int x, y;
      bool inked;
    } const dots[] = {{45, 45, false},        {55, 55, true},        {w - 46, h - 46, false}, {w - 56, h - 56, true},
                      {w / 2, 45, false},     {w / 2, 55, true},     {45, h / 2, false},      {w - 46, h / 2, false},
                      {w / 2, h - 46, false}, {w / 2, h - 56, true}};
    for (const Dot& d : dots) EXPECT_EQ(page.At(d.x, d.y) < 128, d.inked) << d.x << "," << d.y;
  }
  p->SetOrientation(poPortrait);
  p->SetOutputFile("");
}

// The print system's own dialogs scale their fonts from the application's
// font: painting the page set-up dialog (its page preview writes in a font a
// quarter of that size) makes no font of a size of zero or less.
TEST(Printer, ThePageSetUpDialogPaintsWithFontsOfAPositiveSize) {
  static std::vector<std::string> warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    warnings.push_back(m.toStdString());
  });
  {
    QPrinter printer(QPrinter::HighResolution);
    QPageSetupDialog dialog(&printer);
    dialog.resize(600, 500);
    (void)dialog.grab();
  }
  qInstallMessageHandler(previous);
  for (const std::string& w : warnings) EXPECT_EQ(w.find("Point size"), std::string::npos) << w;
}

// The pages of `draw` at 100 dots per inch, as the bytes of their PNGs.
std::string PrintedPages(const test::TempDir& dir, const std::string& name, const std::function<void(TCanvas*)>& draw) {
  TPrinter* p = Printer();
  const std::string pdf = (dir / (name + ".PDF")).string();
  p->SetOutputFile(pdf);
  if (!p->BeginDoc()) return {};
  TCanvas* c = p->Canvas();
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(10);
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  draw(c);
  p->EndDoc();
  const std::string stem = (dir / name).string();
  const std::string command = "pdftoppm -png -r 100 '" + pdf + "' '" + stem + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::string out;
  for (int page = 1; page <= 2; ++page) {
    std::ifstream in(stem + "-" + std::to_string(page) + ".png", std::ios::binary);
    out += std::string(std::istreambuf_iterator<char>(in), {}) + "|";
  }
  return out;
}

// Lines' pieces drawn together land on the pages exactly where a TextOut of
// each piece puts them (their blanks draw nothing), under what is drawn
// after them, in their own font and colour, and each on its own page; they
// are recorded as those TextOuts. The first document ends in red: the
// second still begins in black.
TEST(Printer, LinePiecesDrawnTogetherPrintAsEachPieceAlone) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  test::TempDir dir;
  const std::string line = "05-02-24 Drafting the contract    Caf\xE9    160.00 ";
  const std::vector<TCanvas::TTextPiece> pieces = {{0, 30}, {34, 38}, {42, 48}};
  auto page = [&](TCanvas* c, const std::function<void(int y)>& print) {
    print(400);
    c->Pen()->SetWidth(20);
    c->Rectangle(250, 380, 1200, 700);  // over the first line and under the second
    print(500);
    c->Font()->SetSize(12);
    print(600);
    c->Font()->SetColor(clRed);
    print(700);
    Printer()->NewPage();
    print(400);
  };
  const std::string alone = PrintedPages(dir, "ALONE", [&](TCanvas* c) {
    page(c, [&](int y) {
      for (const auto& piece : pieces)
        c->TextOut(300 + c->TextWidth(line.substr(0, piece.Start)), y, line.substr(piece.Start, piece.End - piece.Start));
    });
  });
  TPoint pen;
  std::vector<TDrawRecord> records;
  const std::string together = PrintedPages(dir, "TOGETHER", [&](TCanvas* c) {
    c->SetRecording(true);
    page(c, [&](int y) {
      c->TextOutPieces(300, y, line, pieces);
      pen = c->PenPos();
    });
    c->SetRecording(false);
    for (const TDrawRecord& r : c->Records())
      if (r.Op == TDrawOp::TextOut) records.push_back(r);
    c->ClearRecords();
  });
  ASSERT_FALSE(alone.empty());
  EXPECT_TRUE(alone != PrintedPages(dir, "BLANK", [](TCanvas*) {}));
  EXPECT_TRUE(alone == together);
  ASSERT_EQ(records.size(), 15u);
  EXPECT_EQ(records[0].Text, "05-02-24 Drafting the contract");
  EXPECT_EQ(records[2].Text, "160.00");
  EXPECT_EQ(records[2].Bounds.Left, 300 + 42 * 50);  // Courier: 50 dots a character at 10 points
  EXPECT_EQ(records[14].Bounds.Top, 400);
  EXPECT_EQ(pen.X, 300 + 48 * 60);                   // 60 dots at 12 points
  EXPECT_EQ(pen.Y, 400);
}

}  // namespace
}  // namespace calvenor::platform
