/*
 * Sends lines of text to the printer or the report file, counts them against the page, and draws
 * the headings, borders and blocks around them. PrintListPages is the centre: it takes the lines
 * one at a time, lets directives change the font or the count, draws or writes the others, then
 * decides whether the page is full. The count, margins and label layout live in DocRun, and the
 * footer and header blocks advance the same count, so changing it in one place moves what the
 * others draw. The printer canvas's font is shared in the same way.
 */
#include "cards/listpages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cards/docdriver.h"
#include "cards/docrun.h"
#include "core/cards.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"

namespace calvenor {

TListPageState ListPages;

namespace {

using platform::TPrinter;

TPrinter* ThePrinter() { return platform::Printer(); }

int RT() { return Records.ProjReportParams.ReportType; }

// A user report takes its destination from HuntParams, every other type from the card report
// criteria; 2 is the printer and 3 the file.
bool PrinterRun() {
  const int rt = RT();
  return (Records.ProjReportParams.Destination == 2 && rt != crUserReport) || (HuntParams.Destination == 2 && rt == crUserReport);
}

// The CSV export counts as a file run whatever its destination, so this and PrinterRun can both
// hold; hence the tests for fileRun && !printerRun further down.
bool FileRun() {
  const int rt = RT();
  return ((Records.ProjReportParams.Destination == 3 || rt == crCsvExport) && rt != crUserReport) ||
         (HuntParams.Destination == 3 && rt == crUserReport);
}

bool DocumentType() {
  const int rt = RT();
  return rt == crBills || rt == crInvoices || rt == crDocument || rt == crUserReport;
}

// The number in the decimal digits of a line (at most 12 digits, held at the
// largest int); -1 when it holds none.
int64_t LineNumber(std::string_view line) {
  int64_t n = 0;
  int digits = 0;
  for (char c : line) {
    // Other characters are passed over and do not end the number: ".FF 12" gives 12, but ".FF 1 2"
    // gives 12 as well, and a minus sign is lost.
    if (c < '0' || c > '9') continue;
    // Twelve digits fit easily in 64 bits, so the product cannot overflow before the result is
    // held at the largest int.
    if (digits == 12) break;
    n = n * 10 + (c - '0');
    ++digits;
  }
  if (digits == 0) return -1;
  return std::min<int64_t>(n, std::numeric_limits<int>::max());
}

bool Begins(std::string_view line, std::string_view head) { return line.substr(0, head.size()) == head; }

int PW() { return ThePrinter()->PageWidth(); }
int PH() { return ThePrinter()->PageHeight(); }
// Scales a distance measured on a page 2454 units wide to the real page: on a page 4908 wide,
// Dx(10) is 20. The product is taken in 64 bits so that it cannot overflow.
int Dx(int n) { return int(int64_t(PW()) * n / 2454); }
int Dy(int n) { return int(int64_t(PH()) * n / 3228); }

// Prints a block of the user's (FOOTER or HEADER2) for the current card.
void PrintBlock(std::string_view base) {
  TDocumentRun& run = DocRun;
  run.HeaderFooterRun = true;
  const std::string path = DocumentScratchPath(base);
  if (platform::FileExists(path) && ThePrinter()->PageNumber() > 0) {
    // PrintHeadFootLines draws line n one row higher than PrintListPages draws a document's line
    // n. The extra step puts the footer's first line on the next free row, not on top of the last
    // line printed.
    if (base == "FOOTER") ++run.PrintLineNo;
    ExpandBlockFile(base);
  }
  PrintHeadFootLines();
  run.HeaderFooterRun = false;
}

// The new page is begun only when another line arrives, so the last document of a run leaves no
// blank page behind it.
void StartPendingPage() {
  if (!ListPages.PendingNewPage) return;
  ListPages.PendingNewPage = false;
  if (ThePrinter()->Printing()) ThePrinter()->NewPage();
}

// A document line on the page: its pieces between runs of three blanks or
// more, each in the column the whole line gives it, drawn together as one
// text of the line.
void PrintLinePieces(platform::TCanvas* canvas, int x, int y, std::string_view text) {
  constexpr size_t kSplitRun = 3;
  // Static only to keep its storage from line to line; the contents never outlive a call.
  static std::vector<platform::TCanvas::TTextPiece> pieces;
  pieces.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = start;
    while (end < text.size()) {
      const size_t blank = text.find(' ', end);
      if (blank == std::string_view::npos) {
        end = text.size();
        break;
      }
      // Shorter runs of blanks stay inside a piece. In "a b   c" the single blank is passed over
      // and the run of three ends the piece, giving the pieces 0 to 3 and 6 to 7. Trailing blanks
      // belong to no piece.
      const size_t after = text.find_first_not_of(' ', blank);
      if (after == std::string_view::npos || after - blank >= kSplitRun) {
        end = blank;
        break;
      }
      end = after;
    }
    pieces.push_back({start, end});
    at = end;
  }
  if (!pieces.empty()) canvas->TextOutPieces(x, y, text, pieces);
}

void WriteFormFeed() {
  ReportTextFile.Write("\r\n\f");
}

}  // namespace

void EndListPrintJob() {
  ListPages.PendingNewPage = false;
  if (ThePrinter()->Printing()) ThePrinter()->EndDoc();
}

void ParsePrinterFontSpec(std::string_view text) {
  platform::TFont* font = ThePrinter()->Canvas()->Font();
  // The closing quote goes first, so that for .FONTN "Arial" the quote found below is the opening
  // one and Arial is left as the name.
  std::string s(text);
  while (!s.empty() && s.back() == '"') s.pop_back();
  s = TrimStr(s);
  const size_t quote = s.find('"');
  if (quote != std::string::npos) s = s.substr(quote + 1);
  s = s.substr(0, 99);
  // Keeps the name before the first bracket; with nothing before it the name becomes empty and the
  // font keeps the name it has. After "[B]" is handled no bracket is left, so "[B]" wins over a
  // "[b]" in the same text. With neither mark the style stays as it was.
  auto cut = [&]() {
    const size_t bracket = s.find('[');
    s = bracket != std::string::npos && bracket > 0 ? TrimStr(s.substr(0, bracket)) : std::string();
  };
  if (s.find("[B]") != std::string::npos) {
    font->SetStyle(platform::TFontStyles{platform::fsBold});
    cut();
  }
  if (s.find("[b]") != std::string::npos) {
    font->SetStyle(platform::TFontStyles{});
    cut();
  }
  if (!s.empty()) font->SetName(s);
  font->SetPitch(platform::fpFixed);
}

void PrintHeadFootLines() {
  const std::string path = DocumentScratchPath("HEADFOOT");
  std::string content;
  if (!platform::FileExists(path) || !platform::ReadWholeFile(path, content, size_t(1) << 20).ok()) return;
  TDocumentRun& run = DocRun;
  TPrinter* printer = ThePrinter();
  size_t at = 0;
  // The last line may lack a line break: its end is then the end of the text, and the next start
  // lies past it, which ends the loop.
  while (at < content.size() && printer->Printing()) {
    size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(std::min<size_t>(line.size(), 254));
    // Lines beginning with ".F" are not drawn and take no row, so the row count advances only for
    // text.
    if (!Begins(line, ".F")) {
      printer->Canvas()->TextOut(run.LeftMargin, run.TopMargin + (run.PrintLineNo - 1) * run.LineHeight, line);
      ++run.PrintLineNo;
      continue;
    }
    if (Begins(line, ".FONTS")) {
      const int64_t n = LineNumber(line);
      if (n >= 0) printer->Canvas()->Font()->SetSize(int(n));
    }
    if (Begins(line, ".FONTN")) ParsePrinterFontSpec(line);
  }
  (void)platform::DeleteFile(path);
}

void DrawPageBorder() {
  TPrinter* printer = ThePrinter();
  platform::TCanvas* canvas = printer->Canvas();
  const int pw = PW(), ph = PH();
  canvas->Polyline({{1, 1}, {pw - 4, 1}, {pw - 4, ph - 2}, {1, ph - 2}, {1, 1}});
  if (!Switches.TinyPrint) return;
  // The small size is not put back here. PrintListPages calls PrintListPageHeader after the
  // border, and that sets the list's font again.
  canvas->Font()->SetSize(5);
  const std::string stamp = Paths.ProgramTitle.str() + "  " + FormatDate(State.Today, false, false) + ", " +
                            FormatTime(LocalTimeHHMM(), true, true, true);
  DocRun.WorkResult = stamp;
  canvas->TextOut(pw - 8 - canvas->TextWidth(stamp), 4, stamp);
}

// keys[k - 1] is the priority of key k, and a key whose value lies outside 1 to 8 is left out.
// With keys 2, 1, 0, 0 and so on, text 959 comes first and text 958 second.
std::string CardSortOrderLine(const std::array<uint8_t, 8>& keys) {
  std::string line;
  for (int p = 1; p <= 8; ++p) {
    for (int k = 1; k <= 8; ++k) {
      if (keys[size_t(k - 1)] != p) continue;
      if (p > 1) line += ", ";
      // The eighth key's name is text 831 without its first two characters; the min keeps substr
      // from throwing when that text is shorter.
      line += k < 8 ? GetText(957 + k) : GetText(831).substr(std::min<size_t>(2, GetText(831).size()));
    }
  }
  return line.substr(0, 99);
}

void PrintListPageHeader() {
  TPrinter* printer = ThePrinter();
  if (!printer->Printing()) return;
  platform::TCanvas* canvas = printer->Canvas();
  const int pw = PW(), ph = PH();
  // The two rules enclose the column headings, and the list's lines start below them. On a page
  // 6600 high the rules lie at 649 and 804, the headings at 687 and the first line at 876, so
  // these divisors and the 7.53 in PrintListPages must change together.
  for (int y : {int(ph / 10.16), int(ph / 8.2)}) {
    canvas->MoveTo(0, y);
    canvas->LineTo(pw - 3, y);
  }
  platform::TFont* font = canvas->Font();
  font->SetName("courier new");
  font->SetPitch(platform::fpFixed);
  font->SetStyle(platform::TFontStyles{});
  font->SetSize(ListPages.ListPrintFontSize);
  canvas->TextOut(10, 10, GetText(725) + " " + std::to_string(printer->PageNumber()));
  font->SetName("Arial");
  font->SetStyle(platform::TFontStyles{platform::fsBold});
  font->SetSize(15);
  const std::string title = Paths.CardTemplateName.str();
  // Centred by an estimate of half a character's width, ph / 180, not by measuring: on a page 6600
  // high a title of 20 characters starts 720 to the left of the middle.
  canvas->TextOut(int(pw * 0.5) - int(ph / 180) * int(title.size()), Dy(5), title);
  if (ListPages.ProjectListColumn == 0) {
    const std::string order = GetText(876) + " " + CardSortOrderLine(Records.ProjReportParams.CardSortKeys);
    canvas->TextOut(int(pw * 0.5) - int(ph / 180) * int(order.size()), int(ph / 32), order);
  }
  // The list's lines are drawn in whatever font is left here, so the title's bold Arial must give
  // way to the fixed-pitch font again.
  font->SetName("courier new");
  font->SetPitch(platform::fpFixed);
  font->SetSize(ListPages.ListPrintFontSize);
  font->SetStyle(platform::TFontStyles{});
  std::string headings;
  if (Cards.CardFileKind != kProjectCards) headings = GetText(1127);
  else if (RT() == 1) headings = GetText(1134);
  else if (RT() == 2) headings = GetText(966);
  if (!headings.empty()) canvas->TextOut(Dx(10), int(ph / 9.6), headings);
}

void WriteListFileHeader() {
  const int rt = RT();
  if (rt >= crCsvExport && rt <= crCardExport) return;
  auto centred = [](const std::string& text) {
    const int field = (105 - int(text.size())) / 2;
    const int blanks = field - int(text.size());
    return (blanks > 0 ? std::string(size_t(blanks), ' ') : std::string()) + text;
  };
  const std::string title = Paths.CardTemplateName.str();
  ReportTextFile.Write(centred(title) + "\r\n");
  if (ListPages.ProjectListColumn != 0) return;
  std::string heading;
  if (Cards.CardFileKind != kProjectCards) heading = GetText(1127);
  else if (rt == crCardList) heading = GetText(1134);
  else if (rt == crCardSummary) heading = GetText(966);
  if (heading.empty()) return;
  ReportTextFile.Write(centred(GetText(876) + " " + CardSortOrderLine(Records.ProjReportParams.CardSortKeys)) + "\r\n\n\n");
  ReportTextFile.Write(heading + "\r\n" + std::string(104, '-') + "\r\n");
}

void DrawCardListHeader(platform::TCanvas& canvas, int width) {
  const int rt = RT();
  canvas.Brush()->SetColor(platform::clBtnFace);
  canvas.Pen()->SetColor(platform::clBtnFace);
  canvas.Rectangle(0, 0, width + 16, 80);
  // The second rectangle, outlined in the grid colour, is the band from 60 to 80 that holds the
  // column headings. TListProject::ProjectInfoClick takes clicks below 60 as clicks on a column,
  // so the two must agree.
  canvas.Pen()->SetColor(platform::TColor(PersonalConfig.GridColor));
  canvas.Rectangle(0, 60, width, 80);
  platform::TFont* font = canvas.Font();
  font->SetColor(platform::TColor(PersonalConfig.FrameColor));
  font->SetName("Arial");
  font->SetPitch(platform::fpDefault);  // the headings of the last painting left it fixed
  font->SetStyle(platform::TFontStyles{platform::fsBold});
  font->SetSize(int(std::lround(ScreenFontScale * 12)));
  const std::string title = rt == crCardList || rt == crCardSummary ? Paths.CardTemplateName.str() : std::string();
  canvas.TextOut(320 - int(canvas.TextWidth(title) * 0.5), 3, title);
  if (ListPages.ProjectListColumn == 0) {
    const std::string second = rt == crCardList || rt == crCardSummary ? GetText(876) + " " + CardSortOrderLine(Records.ProjReportParams.CardSortKeys) : GetText(969);
    canvas.TextOut(320 - int(canvas.TextWidth(second) * 0.5), 28, second);
  }
  font->SetName("courier new");
  font->SetStyle(platform::TFontStyles{});
  font->SetSize(int(std::lround(ScreenFontScale * 10)));
  font->SetPitch(platform::fpFixed);
  std::string headings;
  const bool projects = Cards.CardFileKind == kProjectCards;
  if (rt == crBills || rt == crCardList || rt == crInvoices || rt == crDocument)
    headings = Switches.SmallFonts ? GetText(projects ? 1133 : 1128) : GetText(projects ? 1409 : 1408);
  else if (rt == crCardSummary)
    headings = GetText(965);
  if (!headings.empty()) canvas.TextOut(2, 63, headings);
  // Drawn last because it lies over the title at the top edge.
  if (ListPages.CompactListLayout) {
    font->SetName("arial");
    font->SetStyle(platform::TFontStyles{platform::fsBold});
    canvas.TextOut(0, -1, PadStr(GetText(2065) + ListPages.LocateSearchText + "\"", 255));
  }
}

void PrintListPages(std::vector<std::string>& lines, int width) {
  TDocumentRun& run = DocRun;
  TPrinter* printer = ThePrinter();
  const bool printerRun = PrinterRun();
  const bool fileRun = FileRun();
  const bool document = DocumentType();
  const int rt = RT();
  // A printer run whose caller has not begun the print job yet begins it
  // here (as a document run did before it printed through the page printer),
  // so its lines are not lost.
  if (printerRun && !printer->Printing() && !lines.empty() && printer->BeginDoc()) {
    FixPrinterFont(printer);
    run.PrintLineNo = 1;
  }
  // The lines are printed on the page as they are, without a box of the
  // brush's colour behind each one: on paper the box shows nothing, and
  // it would cover what the page holds beneath the line (a letterhead, a
  // frame) and cost a filled rectangle in the page's drawing per line.
  platform::TBrush* brush = printer->Canvas()->Brush();
  const platform::TBrushStyle brushStyle = brush->Style();
  if (printerRun && brushStyle != platform::bsClear) brush->SetStyle(platform::bsClear);
  // Restores the caller's brush style on every way out, an exception included.
  struct TPutBack {
    platform::TBrush* Brush;
    platform::TBrushStyle Style;
    ~TPutBack() {
      if (Brush->Style() != Style) Brush->SetStyle(Style);
    }
  } putBack{brush, brushStyle};
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Without a print job or a file run a line is dropped and not counted.
    if (!(printer->Printing() || fileRun)) continue;
    if (printerRun && printer->Printing()) {
      // The pending page is begun before the line's directive is obeyed, so a font directive that
      // opens a document acts on its own page.
      StartPendingPage();
      if (Begins(line, ".FONTS")) {
        // Every line is counted at the foot of the loop; taking one off here makes the directive
        // use no row.
        --run.PrintLineNo;
        const int64_t n = LineNumber(line);
        if (n >= 0) printer->Canvas()->Font()->SetSize(int(n));
      }
      if (Begins(line, ".FONTN")) {
        --run.PrintLineNo;
        ParsePrinterFontSpec(line.substr(0, 254));
      }
    }
    bool pageEnded = false;
    if (Begins(line, ".FF")) {
      --run.PrintLineNo;
      const int64_t n = LineNumber(line);
      if (n >= 0) {
        // With 60 lines a page and n = 5, a next line of 56 still fits the block; at 57 the count
        // is now 56, above 55, and the page ends. With n = 255 the left side is negative for such
        // a page, so the page ends wherever the count stands.
        if (run.LinesPerPage - n < run.PrintLineNo) {
          // One past the last line: the page-full test below then ends the page in the same pass.
          run.PrintLineNo = run.LinesPerPage + 1;
        } else if (printerRun && printer->Printing() &&
                   printer->Canvas()->PenPos().Y + 2 * run.LineHeight > PH() - n * run.LineHeight) {
          run.PrintLineNo = run.LinesPerPage + 1;
        }
      }
    }
    if (run.PrintLineNo <= run.LinesPerPage && !Begins(line, ".F")) {
      platform::TCanvas* canvas = printer->Canvas();
      if (printerRun && printer->Printing()) {
        const size_t docWidth = size_t(std::min(width, 125));
        // A counter of 99 means no label sheet, as TListProject::FormShow sets it. Otherwise the
        // counter picks the column: with 3 labels across and a page 4800 wide, label 5 is in the
        // second column, 1600 right of the margin.
        if (run.LabelCounter < 99) {
          const int across = std::max(run.LabelsAcross, 1);
          canvas->TextOut(run.LeftMargin + ((run.LabelCounter - 1) % across) * (PW() / across),
                          run.TopMargin + run.PrintLineNo * run.LineHeight, line.substr(0, docWidth));
        } else if (document) {
          PrintLinePieces(canvas, run.LeftMargin, run.TopMargin + run.PrintLineNo * run.LineHeight, std::string_view(line).substr(0, docWidth));
        } else {
          canvas->TextOut(Dx(10), int(PH() / 7.53) + (run.PrintLineNo - 1) * run.LineHeight,
                          line.substr(0, size_t(std::max(width, 0))));
        }
      } else if (fileRun) {
        ReportTextFile.WriteLine(rt == crBills || rt == crInvoices ? line.substr(0, 125) : line);
      }
    }
    ++run.PrintLineNo;
    const bool last = i + 1 == lines.size();
    // A width of 255 marks a piece of a longer listing, so its last line must not end the page.
    if (last && run.FormFeedAtEnd && width != 255) {
      if (fileRun && !printerRun) {
        if (DocRun.EmailSubject.empty()) WriteFormFeed();
        // Keeps the page-full test below from ending the same page a second time.
        pageEnded = true;
      } else {
        if (run.FooterPresent > 0 && Records.ProjReportParams.Destination == 2) {
          // Moves the footer to the foot of the page however short the last page is: with 60 lines
          // and a footer of 4, the count goes to 56.
          run.PrintLineNo = run.LinesPerPage - run.FooterPresent;
          PrintBlock("FOOTER");
        }
        if (printer->Printing() && document) ListPages.PendingNewPage = true;  // the next document begins a page
        pageEnded = true;
      }
      run.PrintLineNo = 1;
    }
    if (fileRun && !printerRun) {
      if (run.PrintLineNo >= run.LinesPerPage) {
        // With page breaks off, or a text meant for e-mail, the count starts again but no form
        // feed is written.
        if (run.PageBreaks && !pageEnded && DocRun.EmailSubject.empty()) WriteFormFeed();
        run.PrintLineNo = 1;
      }
    } else if (printerRun && printer->Printing()) {
      // Full when the count reaches the footer's lines, or when fewer than two more lines would
      // fit on the paper above them.
      bool full = run.PrintLineNo >= run.LinesPerPage - run.FooterPresent ||
                  printer->Canvas()->PenPos().Y + 2 * run.LineHeight > PH() - run.FooterPresent * run.LineHeight;
      // Labels side by side share a row of the sheet, so the page may end only after the last one
      // across: with 3 across, labels 4 and 5 hold it open and label 6 lets it end.
      if (run.LabelCounter <= 98 && run.LabelsAcross > 0 && run.LabelCounter % run.LabelsAcross != 0) full = false;
      if (full && !pageEnded) {
        // The order matters: the footer and border belong to the page being left, so they come
        // before NewPage, while the count is reset before HEADER2, whose lines are placed by it.
        if (run.FooterPresent > 0) PrintBlock("FOOTER");
        if (!document) DrawPageBorder();
        if (run.PageBreaks) printer->NewPage();
        run.PrintLineNo = 1;
        if (!document) PrintListPageHeader();
        if (run.Header2Present > 0) PrintBlock("HEADER2");
      }
    }
  }
}

}  // namespace calvenor
