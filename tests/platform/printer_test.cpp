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

// The page of `draw` at 100 dots per inch, as PNG bytes.
std::string PrintedPage(const test::TempDir& dir, const std::string& name, const std::function<void(TCanvas*)>& draw) {
  TPrinter* p = Printer();
  const std::string pdf = (dir / (name + ".PDF")).string();
  p->SetOutputFile(pdf);
  if (!p->BeginDoc()) return {};
  TCanvas* c = p->Canvas();
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(10);
  c->Brush()->SetStyle(bsClear);
  draw(c);
  p->EndDoc();
  const std::string stem = (dir / name).string();
  const std::string command = "pdftoppm -png -r 100 -singlefile '" + pdf + "' '" + stem + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(stem + ".png", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A line's pieces drawn as one text land on the page exactly where a
// TextOut of each piece puts them (its blanks draw nothing), and are
// recorded as those TextOuts.
TEST(Printer, LinePiecesDrawnTogetherPrintAsEachPieceAlone) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  test::TempDir dir;
  const std::string line = "05-02-24 Drafting the contract    Caf\xE9    160.00 ";
  const std::vector<TCanvas::TTextPiece> pieces = {{0, 30}, {34, 38}, {42, 48}};
  const std::string alone = PrintedPage(dir, "ALONE", [&](TCanvas* c) {
    for (const auto& piece : pieces)
      c->TextOut(300 + c->TextWidth(line.substr(0, piece.Start)), 400, line.substr(piece.Start, piece.End - piece.Start));
  });
  TPoint pen;
  std::vector<TDrawRecord> records;
  const std::string together = PrintedPage(dir, "TOGETHER", [&](TCanvas* c) {
    c->SetRecording(true);
    c->TextOutPieces(300, 400, line, pieces);
    c->SetRecording(false);
    records = c->Records();
    c->ClearRecords();
    pen = c->PenPos();
  });
  ASSERT_FALSE(alone.empty());
  EXPECT_TRUE(alone != PrintedPage(dir, "BLANK", [](TCanvas*) {}));
  EXPECT_TRUE(alone == together);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Text, "05-02-24 Drafting the contract");
  EXPECT_EQ(records[2].Text, "160.00");
  EXPECT_EQ(records[2].Bounds.Left, 300 + 42 * 50);  // Courier: 50 dots a character at 10 points
  EXPECT_EQ(pen.X, 300 + 48 * 50);
  EXPECT_EQ(pen.Y, 400);
}

}  // namespace
}  // namespace calvenor::platform
