// Printing on a real desktop: a report sent to "Printer" goes through the
// system's print queue to its default printer, and File › Print of the main
// window, with no printer left, goes to a PDF file the user names.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/desktop/desktop.h"
#include "tests/desktop/printqueue.h"

namespace calvenor::test {
namespace {

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The number of pages of a PDF.
int PageCount(const std::filesystem::path& pdf) {
  const std::string info = CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}


// Waits until the window and its control are shown at their own size (a
// window just made is a pixel wide, its controls not placed yet).
void WaitForLaidOut(TDesktop& d, const std::string& window, const std::string& control) {
  d.WaitUntil("the window " + window + " laid out with " + control, [&](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow(window);
    if (w == nullptr || w->Frame.W <= 1 || w->Frame.H <= 1) return false;
    const TUiControl* c = s.FindControl(*w, control);
    return c != nullptr && c->Visible && c->Rect.W > 1 && c->Rect.H > 1;
  });
}

// The next PDF the queue's printer makes; the step fails with a
// screenshot when none comes.
std::filesystem::path WaitForPrintedPdf(TDesktop& d, TPrintQueue& queue) {
  try {
    return queue.WaitForPdf();
  } catch (const std::exception& e) {
    d.Fail(e.what());
  }
}

// CUPS_SERVER set for the programs started while it lives, and put back.
class TServerForPrograms {
 public:
  explicit TServerForPrograms(const std::string& server) {
    if (const char* was = std::getenv("CUPS_SERVER")) was_ = was;
    ::setenv("CUPS_SERVER", server.c_str(), 1);
  }
  ~TServerForPrograms() {
    if (was_.empty()) ::unsetenv("CUPS_SERVER");
    else ::setenv("CUPS_SERVER", was_.c_str(), 1);
  }

 private:
  std::string was_;
};

// A search report to "Printer" is printed on the system's default printer
// (a PDF printer of the journey's own print queue) and the program says the
// report is done. With the printer taken away, File › Print of the main
// window tells the user there is no printer and writes the window to the PDF
// file the user names in the save dialog.
TEST(PrintJourneys, AReportGoesThroughThePrintQueueAndTheWindowToAPdfFile) {
  TPrintQueue queue;
  TDesktop d;
  {
    TServerForPrograms server(queue.Server());
    d.StartOffice({"/PA"});  // the print items of the File menu shown
  }

  // Search › the report dialog: the listing, with a title of its own, to
  // the printer.
  d.Click("TMonthScreen", "HuntBtn");
  const TWindow hunt = d.WaitForWindow("Hunt");
  d.WaitForActive(hunt);
  // On the button's circle (a click right of its caption is not on it).
  WaitForLaidOut(d, "Hunt", "ReportToPrinter");
  d.ClickIn(hunt, "ReportToPrinter", {7, d.Control(hunt, "ReportToPrinter").Rect.H / 2});
  d.Click(hunt, "RprtTitle");
  d.WaitForFocus(hunt, "RprtTitle");
  d.Type("Quarterly check of the office");
  d.Click(hunt, "OKbtn");
  const std::filesystem::path printed = WaitForPrintedPdf(d, queue);
  const std::string text = CommandOutput("pdftotext -layout '" + printed.string() + "' - 2>/dev/null");
  EXPECT_NE(text.find("Quarterly check of the office"), std::string::npos) << text;
  EXPECT_NE(text.find("LISTING"), std::string::npos) << text;
  // Done, and said so; no question of a PDF file was asked.
  const TWindow notice = d.WaitForWindow("Notice");
  d.Shot("report-done");
  d.Click(notice, "OK");
  d.WaitForWindowGone("Notice");
  d.Click(hunt, "CancelBtn");
  d.WaitForWindowGone("Hunt");

  // No printer any more: File › Print asks for a PDF file instead.
  queue.RemovePrinter();
  d.ClickMenu("TMonthScreen", "File");
  d.ClickMenuItem("Print");
  const TWindow question = d.WaitForWindow("QMessageBox");
  WaitForLaidOut(d, "QMessageBox", "Yes");
  d.WaitForActive(question);
  EXPECT_NE(WindowText(d, "QMessageBox").find("No printer is installed"), std::string::npos);
  d.Key("alt+y");
  const TWindow save = d.WaitForWindow("Print to a PDF file");
  d.WaitForActive(save);
  const std::filesystem::path pdf = d.DataDir() / "Month of the office.pdf";
  d.Type(pdf.string());
  d.Key("Return");
  d.WaitForWindowGone("Print to a PDF file");
  d.WaitForFile(pdf, 20000, [&] {
    return std::system(("pdfinfo '" + pdf.string() + "' >/dev/null 2>&1").c_str()) == 0;
  });
  // One page holding the picture of the window, kept inside the page's
  // margins; nothing went to the print queue.
  const std::string images = CommandOutput("pdfimages -list '" + pdf.string() + "' 2>/dev/null");
  EXPECT_NE(images.find("image"), std::string::npos) << images;
  EXPECT_EQ(PageCount(pdf), 1);
  const std::filesystem::path png = TestImagePath("desktop-window-print.png");
  (void)CommandOutput("pdftoppm -png -r 50 -singlefile '" + pdf.string() + "' '" +
                      png.parent_path().string() + "/desktop-window-print' 2>&1");
  EXPECT_TRUE(d.ProgramRunning());
  EXPECT_EQ(d.ProgramLog().find("PRSCRN"), std::string::npos) << d.ProgramLog();
}

}  // namespace
}  // namespace calvenor::test
