#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/textutil.h"
#include "events/categories.h"
#include "events/schdedit.h"
#include "platform/printer.h"
#include "reports/cattable.h"
#include "reports/listrun.h"
#include "reports/printcals.h"
#include "reports/printgrids.h"
#include "reports/printrun.h"
#include "reports/printservices.h"
#include "tests/reports/listingtest.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {
namespace {

using platform::TDrawOp;
using platform::TDrawRecord;

// The schedule of the printed layouts: March 2005.
std::vector<TEventRecord> PrintSchedule() {
  std::vector<TEventRecord> s;
  s.push_back(WithTimes(OneTime(Day(2005, 3, 7), Day(2005, 3, 7), 'A', "Budget meeting"), 900, 1000));
  s.push_back(WithTimes(OneTime(Day(2005, 3, 8), Day(2005, 3, 10), 'F', "Trip to Lyon", {"MK"}), 800, 1700));
  s.push_back(OneTime(Day(2005, 3, 11), Day(2005, 3, 11), 'C', "Call the bank", {"AB"}));
  s.push_back(WithTimes(OneTime(Day(2005, 3, 22), Day(2005, 3, 22), 'A', "Dentist"), 1400, 1500));
  s.push_back(WithTimes(OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'A', "Staff review"), 1000, 1130));
  return s;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class PrintLayoutTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    MakeSchedule(PrintSchedule());
    FillQuarterHours();
    ListRun = TListRunState{};
    PrintState = TPrintState{};
    HuntBeginDate = Day(2005, 3, 7);
    HuntEndDate = Day(2005, 3, 11);
    HuntParams.Destination = 2;
    Paths.ProgramTitle.assign("Calvenor");
    Paths.HuntTemplateName.assign("Printed report");
    PersonalConfig.ReportHeading = "Smith and Partners";
    FormEntries.PrintedReport = &PrintReportLayout;
    InstallPrintServices();
    printer_ = platform::Printer();
    printer_->SetOrientation(platform::poPortrait);
    pdf_ = (dir_.path() / "REPORT.PDF").string();
    printer_->SetOutputFile(pdf_);
  }
  void TearDown() override {
    if (printer_->Printing()) printer_->Abort();
    printer_->Canvas()->SetRecording(false);
    printer_->Canvas()->ClearRecords();
    FormEntries.PrintedReport = nullptr;
    State.LogMode = false;
    PrintState = TPrintState{};
    ListingTest::TearDown();
  }
  // The run of the report type to the PDF; its text.
  std::string RunToPdf(int type) {
    HuntParams.ReportType = uint8_t(type);
    target_.RptList.Clear();
    RunListingReport(target_);
    EXPECT_FALSE(printer_->Printing());
    return PdfText(pdf_);
  }
  static int Pages(const std::string& text) { return CountOf(text, "\f"); }
  // The first page of the PDF as a picture of the test images.
  void Picture(const std::string& name) {
    const std::string out = TestImagePath(name + ".png").string();
    const std::string prefix = out.substr(0, out.size() - 4);
    const std::string command = "pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + pdf_ + "' '" + prefix + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
  }
  // Begins a document and records what is drawn on it.
  void BeginRecording() {
    ASSERT_TRUE(printer_->BeginDoc());
    printer_->FitCanvasFont();
    printer_->Canvas()->SetRecording(true, false);
    printer_->Canvas()->ClearRecords();
  }
  std::vector<TDrawRecord> Ops(TDrawOp op) const {
    std::vector<TDrawRecord> out;
    for (const TDrawRecord& r : printer_->Canvas()->Records())
      if (r.Op == op) out.push_back(r);
    return out;
  }
  bool HasLine(int x1, int y1, int x2, int y2) const {
    for (const TDrawRecord& r : Ops(TDrawOp::Line))
      if (r.Bounds == platform::TRect{x1, y1, x2, y2}) return true;
    return false;
  }
  const TDrawRecord* Text(const std::string& text) const {
    for (const TDrawRecord& r : printer_->Canvas()->Records())
      if (r.Op == TDrawOp::TextOut && r.Text == text) return &r;
    return nullptr;
  }
  bool NoSpoolFilesLeft() const {
    for (const auto& [name, bytes] : ReadFilesUnder(dir_.path()))
      if (name.find(".RPT") != std::string::npos) return false;
    return true;
  }
  void WriteDay(int32_t day, const std::vector<std::string>& records) {
    platform::File file;
    ASSERT_TRUE(CreateSpoolFile(DaySpoolPath(day), file).ok());
    for (const std::string& r : records) ASSERT_TRUE(WriteSpoolRecord(file, r).ok());
    ASSERT_TRUE(file.Close().ok());
  }

  platform::TPrinter* printer_ = nullptr;
  std::string pdf_;
};

// ---------------------------------------------------------------------------
// Printing services

TEST_F(PrintLayoutTest, FramesAndGridsStandOnTheDesignPageFractions) {
  BeginRecording();
  const TPageGeometry g = PageGeometry();
  const int PW = g.PW, PH = g.PH;
  Listing.ListFromDate = Day(2005, 3, 1);
  Listing.ListToDate = Day(2005, 3, 31);
  struct Case {
    const char* name;
    int type;
    bool shortPage;
    int frameBottom;  // y of the frame's lower edge
    std::vector<platform::TRect> lines;
  };
  const int h1 = int(PH / 10.16), h2 = PH * 5 / 41, w7 = PW / 7;
  const int pa45 = int(PH * 0.45);
  const Case cases[] = {
      {"month page: column rules, the right five cells of the bottom row open", 3, false, PH - 2,
       {{w7, h2, w7, PH}, {2 * w7, h2, 2 * w7, PH}, {3 * w7, h2, 3 * w7, PH - int((PH - PH / 8.2) / 6)},
        {0, h2 + (PH - h2) / 6, PW - 4, h2 + (PH - h2) / 6}}},
      {"short month page ends at 45 per cent", 3, true, pa45 - 2,
       {{w7, h2, w7, pa45}, {0, h2 + (pa45 - h2) * 5 / 6, PW - 4, h2 + (pa45 - h2) * 5 / 6}}},
      {"week page: half rule of the shared box", 2, false, PH - 2,
       {{PW / 2, h1, PW / 2, PH}, {0, h1 + (PH - h1) / 3, PW - 4, h1 + (PH - h1) / 3},
        {PW / 2, h1 + (PH - h1) * 5 / 6, PW - 4, h1 + (PH - h1) * 5 / 6}}},
      {"three columns: the closing stroke of the left column", 9, false, PH - 2,
       {{PW / 3, h2, PW / 3, PH}, {1, int(PH * 0.67), PW / 3, int(PH * 0.67) - 5}}},
      {"year calendar: quadrants", 5, false, PH - 2, {{0, PH / 2, PW, PH / 2}, {PW / 2, 0, PW / 2, PH}}},
  };
  for (const Case& c : cases) {
    printer_->Canvas()->ClearRecords();
    HuntParams.ReportType = uint8_t(c.type);
    HuntParams.ShortPage = c.shortPage ? 1 : 0;
    PrintEventList();
    const auto frames = Ops(TDrawOp::Polyline);
    ASSERT_EQ(frames.size(), 1u) << c.name;
    EXPECT_EQ(frames[0].Points, (std::vector<platform::TPoint>{{1, 1}, {PW - 4, 1}, {PW - 4, c.frameBottom},
                                                               {1, c.frameBottom}, {1, 1}}))
        << c.name;
    EXPECT_EQ(frames[0].PenWidth, 3) << c.name;
    for (const platform::TRect& l : c.lines)
      EXPECT_TRUE(HasLine(l.Left, l.Top, l.Right, l.Bottom))
          << c.name << ": " << l.Left << "," << l.Top << " " << l.Right << "," << l.Bottom;
  }
  // Type 10 moves the frame down by PH / 1.93.
  printer_->Canvas()->ClearRecords();
  HuntParams.ReportType = 10;
  HuntParams.ShortPage = 1;
  PrintEventList();
  const int off = int(PH / 1.93);
  EXPECT_EQ(Ops(TDrawOp::Polyline)[0].Points[0], (platform::TPoint{1, off + 1}));
  // The time stamp at the top right, its right edge 8 pixels from the page's.
  HuntParams.ReportType = 0;
  HuntParams.ShortPage = 0;
  printer_->Canvas()->ClearRecords();
  PrintEventList();
  const auto texts = Ops(TDrawOp::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text.rfind("Calvenor  ", 0), 0u);
  EXPECT_EQ(texts[0].Bounds.Top, 4);
  EXPECT_EQ(texts[0].FontSize, 5);
  Switches.TinyPrint = false;
  printer_->Canvas()->ClearRecords();
  PrintEventList();
  EXPECT_TRUE(Ops(TDrawOp::TextOut).empty());
}

TEST_F(PrintLayoutTest, PageHeaderCentresByCharactersAndNeverStartsLeftOfThePage) {
  BeginRecording();
  const TPageGeometry g = PageGeometry();
  HuntParams.ReportType = 0;
  Listing.ListFromDate = Day(2005, 3, 7);
  Listing.ListToDate = Day(2005, 3, 11);
  HuntParams.Employees = "MK,AB";
  HuntParams.ProjectId = "&ACME";
  PrintPageHeader();
  const TDrawRecord* heading = Text("Smith and Partners");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->Bounds.Left, g.PW / 2 - 18 * (g.PH / 180));
  EXPECT_EQ(heading->Bounds.Top, int(g.PH * 0.005));
  EXPECT_EQ(heading->FontName, "Arial");
  EXPECT_TRUE(heading->FontStyle.Contains(platform::fsBold));
  ASSERT_NE(Text(GetText(725) + " 1"), nullptr);
  EXPECT_EQ(Text(GetText(725) + " 1")->Bounds.Left, 10);
  // Period, people and project (without its "&").
  const std::string line3 = "3/7/05 - 3/11/05 " + GetText(32) + " MK,AB (" + GetText(32) + " ACME)";
  bool found = false;
  for (const TDrawRecord& r : Ops(TDrawOp::TextOut))
    if (r.Text.find(" MK,AB (" + GetText(32) + " ACME)") != std::string::npos) {
      found = true;
      EXPECT_EQ(r.Bounds.Top, int(g.PH / 17));
      EXPECT_GE(r.Bounds.Left, 0);
    }
  EXPECT_TRUE(found) << line3;
  EXPECT_TRUE(HasLine(0, int(g.PH / 10.16), g.PW - 4, int(g.PH / 10.16)));
  EXPECT_TRUE(HasLine(0, g.PH * 5 / 41, g.PW - 4, g.PH * 5 / 41));

  // A heading longer than the estimate allows starts at the page's edge;
  // "//2" and "//3" leave out lines 2 and 3.
  printer_->Canvas()->ClearRecords();
  const std::string longHeading(70, 'W');
  PersonalConfig.ReportHeading = longHeading + "//2//3";
  PrintPageHeader();
  ASSERT_NE(Text(longHeading), nullptr);
  EXPECT_EQ(Text(longHeading)->Bounds.Left, 0);
  EXPECT_EQ(Text("Printed report"), nullptr);
  EXPECT_EQ(Ops(TDrawOp::TextOut).size(), 2u);  // page number and heading
  EXPECT_EQ(CentredX(100, 10, 7), 30);
  EXPECT_EQ(CentredX(100, 20, 7), 0);

  // A six-week page prints its heading on the first week row only.
  printer_->Canvas()->ClearRecords();
  HuntParams.ReportType = 4;
  PrintState.WeekRowOnPage = 2;
  PrintPageHeader();
  EXPECT_TRUE(Ops(TDrawOp::TextOut).empty());
  // Nothing for the screen unless the listing window prints.
  printer_->Canvas()->ClearRecords();
  HuntParams.Destination = 1;
  HuntParams.ReportType = 0;
  PrintPageHeader();
  EXPECT_TRUE(printer_->Canvas()->Records().empty());
}

// The listing window repaints its heading after every change of the list
// (an item edited from it): the second painting must look like the first,
// although the first ends with the fixed-pitch face the list uses.
TEST_F(PrintLayoutTest, TheListingWindowsHeadingKeepsItsFaceWhenPaintedAgain) {
  HuntParams.ReportType = 0;
  Listing.ListFromDate = Day(2005, 3, 7);
  Listing.ListToDate = Day(2005, 3, 11);
  platform::TBitmap header(640, 80);
  platform::TCanvas& canvas = *header.Canvas();
  auto paint = [&] {
    canvas.SetRecording(true);
    canvas.ClearRecords();
    DrawListHeader(canvas, 640);
    std::vector<TDrawRecord> texts;
    for (const TDrawRecord& r : canvas.Records())
      if (r.Op == TDrawOp::TextOut) texts.push_back(r);
    canvas.SetRecording(false);
    return texts;
  };
  const std::vector<TDrawRecord> first = paint();
  const std::vector<TDrawRecord> second = paint();
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(second[i].Text, first[i].Text);
    EXPECT_EQ(second[i].Bounds.Left, first[i].Bounds.Left) << first[i].Text;
    EXPECT_EQ(second[i].Bounds.Right, first[i].Bounds.Right) << first[i].Text;
  }
}

TEST_F(PrintLayoutTest, PrintedListingCarriesHeaderCaptionAndFrame) {
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 31);
  const std::string text = RunToPdf(0);
  EXPECT_EQ(Pages(text), 1) << text;
  for (const std::string& want : {GetText(725) + " 1", std::string("Smith and Partners"), std::string("Printed report"),
                                  std::string("3/1/05 - 3/31/05"), GetText(706), std::string("Budget meeting"),
                                  std::string("Calvenor")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// The lines of a printed listing stand one a line height below the other,
// so each line must be no taller than that height on either orientation
// (the caption line above them is printed in a larger type of its own); the
// day headings and the page's time stamp are black, whatever colour the
// entry printed before them had.
TEST_F(PrintLayoutTest, PrintedListingLinesFitTheirLineHeightAndHeadingsStayBlack) {
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 31);
  HuntParams.ReportType = 0;
  TEventRecord blue = WithTimes(OneTime(Day(2005, 3, 8), Day(2005, 3, 8), 'A', "Lunch with the auditors"), 1200, 1300);
  blue.ColorLetter = 'C';  // blue
  Append(Sched(), {blue});
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    printer_->SetOrientation(landscape ? platform::poLandscape : platform::poPortrait);
    HuntParams.Landscape = landscape;
    BeginRecording();
    target_.RptList.Clear();
    RunListingReport(target_);
    const int top = int(PageGeometry().PH * 0.1328021248);
    int headings = 0, entries = 0, coloured = 0;
    for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) {
      if (r.Bounds.Top < top || r.FontName != "courier new") continue;
      EXPECT_LE(r.Bounds.Bottom - r.Bounds.Top, Listing.LineHeight) << r.Text;
      if (r.Text.find(" Mar 05 ") != std::string::npos && r.Text.find("---") != std::string::npos) {
        ++headings;
        EXPECT_EQ(r.FontColor, platform::clBlack) << r.Text;
      } else {
        ++entries;
        if (r.FontColor != platform::clBlack) ++coloured;
      }
    }
    EXPECT_GE(headings, 5);
    EXPECT_GE(entries, 6);
    EXPECT_GT(coloured, 0);  // the entries have colours the headings could take on
    const TDrawRecord* stamp = nullptr;
    const std::vector<TDrawRecord> texts = Ops(TDrawOp::TextOut);  // the records `stamp` points into
    for (const TDrawRecord& r : texts)
      if (r.Text.rfind("Calvenor  ", 0) == 0) stamp = &r;
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->FontColor, platform::clBlack);
  }
}

// The time chart's month ruler and its bars are printed in one type, on
// either orientation, so that the day a bar begins stands under its month.
TEST_F(PrintLayoutTest, TimeChartRulerAndBarsShareTheirColumns) {
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 31);
  HuntParams.ReportType = 7;
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    printer_->SetOrientation(landscape ? platform::poLandscape : platform::poPortrait);
    HuntParams.Landscape = landscape;
    BeginRecording();
    target_.RptList.Clear();
    RunListingReport(target_);
    auto columnWidth = [](const TDrawRecord& r) { return double(r.Bounds.Right - r.Bounds.Left) / double(r.Text.size()); };
    const TDrawRecord* ruler = nullptr;
    const TDrawRecord* bar = nullptr;
    const std::vector<TDrawRecord> texts = Ops(TDrawOp::TextOut);  // the records `ruler` and `bar` point into
    for (const TDrawRecord& r : texts) {
      if (r.Text.find("|" + TrimStr(Tables.MonthAbbrevs[2].view())) != std::string::npos) ruler = &r;
      if (r.Text.rfind("Budget meeting", 0) == 0) bar = &r;
    }
    ASSERT_NE(ruler, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ruler->Bounds.Left, bar->Bounds.Left);
    EXPECT_NEAR(columnWidth(*ruler), columnWidth(*bar), 0.01) << ruler->Text << "\n" << bar->Text;
  }
}

// The weekly sheet's first day begins after the rows' labels: an entry on
// the week's first day leaves "Wk" and "Hours" whole, on the screen and on
// paper, and its times and hours stand in that day's column.
TEST_F(PrintLayoutTest, WeeklySheetFirstDayEntryLeavesTheRowLabelsWhole) {
  // MK (slot 2) on the Monday, an event of the second type from 9:00 to 17:00.
  Append(Sched(), {WithTimes(OneTime(Day(2005, 3, 7), Day(2005, 3, 7), 'B', "Audit", {"MK"}), 900, 1700)});
  HuntBeginDate = HuntEndDate = Day(2005, 3, 7);
  HuntParams.ReportType = 17;
  for (const int destination : {1, 2}) {
    SCOPED_TRACE(destination == 1 ? "screen" : "paper");
    HuntParams.Destination = uint8_t(destination);
    std::vector<std::string> rows;
    if (destination == 2) {
      BeginRecording();
      target_.RptList.Clear();
      RunListingReport(target_);
      for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) rows.push_back(r.Text);
    } else {
      target_.RptList.Clear();
      RunListingReport(target_);
      for (const TListItem& item : target_.RptList.Items()) rows.push_back(ListLineText(item));
    }
    auto endsWith = [](const std::string& text, const std::string& tail) {
      return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    int seen = 0;
    for (const std::string& row : rows) {
      const bool begin = row.find(FormatTime(900, true, true, false)) != std::string::npos;
      const bool end = row.find(FormatTime(1700, true, true, false)) != std::string::npos;
      if (!begin && !end) continue;
      ++seen;
      const size_t w = destination == 2 ? 27 : 22;
      ASSERT_GE(row.size(), w) << row;
      EXPECT_TRUE(endsWith(TrimStr(row.substr(0, w)), TrimStr(GetText(begin ? 1191 : 1192)))) << row;
    }
    EXPECT_EQ(seen, 2);
  }
}

// The account list's lines are shorter than a page line; their hidden
// record-number columns ("000000") stay out of print.
TEST_F(PrintLayoutTest, PrintedAccountListLeavesItsHiddenColumnsOut) {
  HuntParams.ReportType = 15;
  BeginRecording();
  target_.RptList.Clear();
  RunListingReport(target_);
  int lines = 0;
  for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) {
    if (r.Text.find(GetText(1006)) != std::string::npos || r.Text.find(GetText(1009)) != std::string::npos) ++lines;
    EXPECT_EQ(r.Text.find("000000"), std::string::npos) << r.Text;
  }
  EXPECT_EQ(lines, 2);
}

TEST_F(PrintLayoutTest, TextFileHeaderKeepsTheWholeHeadingAndItsCaption) {
  const std::string out = (dir_.path() / "HEAD.TXT").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  HuntParams.Destination = 3;
  HuntParams.ReportType = 0;
  HuntParams.ProjectId = "&ACME";
  PersonalConfig.ReportHeading = "Head//2//3";
  WriteReportHeader(Day(2005, 3, 7), Day(2005, 3, 11));
  HuntParams.ReportType = 14;  // one dash line, no caption
  WriteReportHeader(Day(2005, 3, 7), Day(2005, 3, 11));
  HuntParams.ReportType = 19;  // exports get no header
  WriteReportHeader(Day(2005, 3, 7), Day(2005, 3, 11));
  ASSERT_TRUE(ReportTextFile.Close().ok());
  const std::string dashes(80, '-');
  const std::string period = "3/7/05 - 3/11/05 (&ACME)";
  auto centred = [](const std::string& s) { return std::string(size_t(40 - int(s.size() / 2)), ' ') + s + "\r\n"; };
  const std::string first = centred("Head//2//3") + centred("Printed report") + centred(period) + dashes + "\r\n" +
                            GetText(706) + "\r\n" + dashes + "\r\n";
  const std::string second = centred("Head//2//3") + centred("Printed report") + centred(period) + dashes + "\r\n";
  EXPECT_EQ(ReadFile(out), first + second);
}

TEST_F(PrintLayoutTest, MonthRulerRunsOnPastDecember) {
  Listing.TimeChartIndent = 5;
  Listing.TimeChartWidth = 40;
  Listing.TimeChartDaysPerChar = 7;
  PrintState.RulerMonth = 11;
  PrintState.RulerYear = 99;
  const std::string ruler = MonthRuler();
  EXPECT_EQ(ruler.rfind("    |Nov|Dec", 0), 0u) << ruler;
  EXPECT_NE(ruler.find("|Jan"), std::string::npos) << ruler;
  EXPECT_EQ(PrintState.RulerYear, 0);
}

// The ruler line under a time chart's text-file header starts at the chart's
// first month, or at the period's first month before a chart is laid out.
TEST_F(PrintLayoutTest, TimeChartCaptionStartsAtTheChartsMonthOrElseThePeriods) {
  const std::string out = (dir_.path() / "CHART.TXT").string();
  HuntParams.Destination = 3;
  HuntParams.ReportType = 7;
  Listing.TimeChartIndent = 1;
  Listing.TimeChartDaysPerChar = 1;
  const struct {
    int32_t chartMonthStart;
    int periodMonth;
    const char* caption;
  } cases[] = {
      {0, 11, "|Nov"},
      {0, 1, "|Jan"},
      {Day(2005, 3, 1), 11, "|Mar"},
      {Day(2005, 12, 1), 12, "|Dec"},
  };
  for (const auto& c : cases) {
    Listing.TimeChartMonthStart = c.chartMonthStart;
    PrintState.TimeChartStartMonth = c.periodMonth;
    PrintState.RulerMonth = 6;  // left over from an earlier ruler
    ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
    WriteReportHeader(Day(2005, 3, 7), Day(2005, 3, 11));
    ASSERT_TRUE(ReportTextFile.Close().ok());
    const std::string text = ReadFile(out);
    const std::string dashes(80, '-');
    EXPECT_NE(text.find(dashes + "\r\n" + c.caption + "  "), std::string::npos) << c.caption << "\n" << text;
  }
}

TEST_F(PrintLayoutTest, JulianWeeksOfSundayWeeksCountFromTheWeekOfFirstJanuary) {
  BeginRecording();
  HuntParams.ReportType = 3;
  PersonalConfig.JulianWeeks = 1;
  PersonalConfig.JulianDates = " ";
  const TPageGeometry g = PageGeometry();
  const int pa = g.PH, h2 = g.PH * 5 / 41;
  struct Case {
    int year;
    bool monday;
    int sundayOrMonday;  // the day of January whose cell is checked
    std::string want;
  } cases[] = {
      // 1 January 2006 is a Sunday: week 1 starts on it.
      {2006, false, 1, GetText(763) + " 1, " + GetText(764) + " 1"},
      // 1 January 2007 is a Monday: week 1 started on the Sunday before.
      {2007, false, 7, GetText(763) + " 7, " + GetText(764) + " 2"},
      {2007, true, 8, GetText(763) + " 8, " + GetText(764) + " 2"},
  };
  for (const Case& c : cases) {
    printer_->Canvas()->ClearRecords();
    PersonalConfig.WeekStartsMonday = c.monday ? 1 : 0;
    Listing.ListFromDate = Day(c.year, 1, 1);
    Listing.ListToDate = Day(c.year, 1, 31);
    PrintEventList();
    const TDrawRecord* t = Text(c.want);
    ASSERT_NE(t, nullptr) << c.want;
    const int32_t d = Day(c.year, 1, c.sundayOrMonday);
    const int cellIndex = (d - Listing.ListFromDate) + WeekColumn(Listing.ListFromDate, PersonalConfig.WeekStartsMonday) - 1;
    const int r = cellIndex / 7, col = cellIndex % 7 + 1;
    EXPECT_EQ(col, 1) << c.want;
    EXPECT_EQ(t->Bounds.Left, g.W7() * (col - 1) + 5);
    EXPECT_EQ(t->Bounds.Top, h2 + g.dy(1) + int((pa - h2) * r / 6.0 + 2));
  }
}

// ---------------------------------------------------------------------------
// Printed calendars

TEST(SpoolCells, FieldsPastTheTextSetPictureColourAndStyle) {
  const std::string text = "Meeting with the board";
  const std::string padded = text + std::string(216 - text.size(), ' ');
  struct Case {
    const char* name;
    std::string record;
    size_t cut;
    std::string wantText, wantPicture;
    int32_t wantColor;
    uint8_t wantStyle;
  } cases[] = {
      {"short record: black, plain", text + "   ", 216, text, "", 0, 0},
      {"picture only", padded + "PHONE   ", 216, text, "PHONE", 0, 0},
      {"colour 255 is red", padded + "        " + "255       ", 216, text, "", 255, 0},
      {"white prints black", padded + "        " + "16777215  ", 216, text, "", 0, 0},
      {"style: bold, struck, check", padded + "        " + "          " + char(7), 216, text, "", 0, 7},
      {"week page cuts a long record to 81", std::string(100, 'x') + std::string(116, ' ') + "CROSS   ", 81,
       std::string(81, 'x'), "CROSS", 0, 0},
  };
  for (const Case& c : cases) {
    const TSpoolCell cell = ParseSpoolCell(c.record, c.cut);
    EXPECT_EQ(cell.Text, c.wantText) << c.name;
    EXPECT_EQ(cell.Picture, c.wantPicture) << c.name;
    EXPECT_EQ(cell.Color, c.wantColor) << c.name;
    EXPECT_EQ(cell.Style, c.wantStyle) << c.name;
  }
}

TEST_F(PrintLayoutTest, WeekBoxesShowTheArrowOnlyWhenTheDayHoldsMore) {
  BeginRecording();
  HuntParams.ReportType = 2;
  Listing.PageLines = 30;  // ten line slots a box, half boxes fewer than four
  Listing.LineHeight = 40;
  Listing.ListFromDate = Day(2005, 3, 7);
  Listing.ListToDate = Day(2005, 3, 13);
  auto lines = [](int n, const char* what) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back(std::string(what) + " " + std::to_string(i));
    return v;
  };
  WriteDay(Day(2005, 3, 7), lines(10, "Mon"));  // exactly the box: no arrow
  WriteDay(Day(2005, 3, 8), lines(11, "Tue"));  // one more: arrow on slot 10
  WriteDay(Day(2005, 3, 12), lines(5, "Sat"));  // half box: lines 1-3, arrow from line 3
  WriteDay(Day(2005, 3, 13), lines(2, "Sun"));
  PrintEventList();
  printer_->Canvas()->ClearRecords();
  PrintWeekCalendar();
  const TPageGeometry g = PageGeometry();
  const int half = g.PW / 2, lh = 40, h1 = int(g.PH / 10.16), pa = g.PH;
  auto y = [&](int r, int h, int line) { return (pa - h1) * (r - 1) / 3 + h1 + 1 + int(h * (10 * 0.5 + 1) * lh) + int(lh * 1.5) + (line - 1) * lh; };
  ASSERT_NE(Text("Mon 10"), nullptr);
  EXPECT_EQ(Text("Mon 10")->Bounds.Left, 8);
  EXPECT_EQ(Text("Mon 10")->Bounds.Top, y(1, 0, 10));
  ASSERT_NE(Text("Tue 10"), nullptr);
  EXPECT_EQ(Text("Tue 10")->Bounds.Left, half + 8);
  EXPECT_EQ(Text("Tue 11"), nullptr);
  EXPECT_NE(Text("Sat 3"), nullptr);
  EXPECT_EQ(Text("Sat 4"), nullptr);
  ASSERT_NE(Text("Sun 1"), nullptr);
  EXPECT_EQ(Text("Sun 1")->Bounds.Top, y(3, 1, 1));
  std::vector<platform::TPoint> arrows;
  for (const TDrawRecord& r : Ops(TDrawOp::TextOut))
    if (r.FontName == "symbol" && r.Text == std::string(1, char(175))) arrows.push_back({r.Bounds.Left, r.Bounds.Top});
  EXPECT_EQ(arrows, (std::vector<platform::TPoint>{{half + 8 + half - lh, y(1, 0, 10)}, {half + 8 + half - lh, y(3, 0, 3)}}));
}

// A printed log listing with its totals on a portrait page: every line of
// the totals block, the widest the listing prints, ends inside the frame, so
// that no amount loses its last digits at the page's edge.
TEST_F(PrintLayoutTest, TheTotalsLinesOfAPrintedListingStandInsideTheFrame) {
  TEventRecord slip = OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'I', "Drafting the lease", {"JS"});
  slip.Hours = 2.5;
  slip.Amount = 250;
  Append(LogFilePath(dir_.str(), 2005, 3), {slip});
  State.LogMode = true;
  HuntParams.ReportType = 0;
  HuntParams.Destination = 2;
  HuntParams.IncludeType[16] = 1;  // the totals
  BeginRecording();
  target_.RptList.Clear();
  RunListingReport(target_);
  const int frameRight = PageGeometry().PW - 4;
  int totalsLines = 0;
  for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) {
    if (r.Text.find(GetText(1221)) == std::string::npos && r.Text.find(GetText(1228)) == std::string::npos) continue;
    ++totalsLines;
    // The right edge of its last character (the font has a fixed pitch; the
    // blanks after it are drawn too).
    const size_t used = r.Text.find_last_not_of(' ') + 1;
    const int right = r.Bounds.Left + int(int64_t(r.Bounds.Right - r.Bounds.Left) * int64_t(used) / int64_t(r.Text.size()));
    EXPECT_LE(right, frameRight) << r.Text;
  }
  EXPECT_EQ(totalsLines, 2);
}

TEST_F(PrintLayoutTest, MonthStartingInTheLastColumnFillsTheSixthRow) {
  BeginRecording();
  HuntParams.ReportType = 3;
  Listing.PageLines = 48;
  Listing.LineHeight = 30;
  ListRun.PrintFontSize = 4;  // a month page's size
  // May 2005 begins on a Sunday: with Monday weeks its 31st stands in row 6.
  Listing.ListFromDate = Day(2005, 5, 1);
  Listing.ListToDate = Day(2005, 5, 31);
  WriteDay(Day(2005, 5, 31), {"Quarter close"});
  WriteDay(Day(2005, 5, 1), {"Opening", std::string(216, ' ') + "        " + "255       " + char(5)});
  PrintEventList();
  printer_->Canvas()->ClearRecords();
  PrintMonthCalendar('M');
  const TPageGeometry g = PageGeometry();
  const int h2 = g.PH * 5 / 41, pa = g.PH;
  ASSERT_NE(Text("Quarter close"), nullptr);
  EXPECT_EQ(Text("Quarter close")->Bounds.Left, g.W7() * 1 + 8);
  EXPECT_EQ(Text("Quarter close")->Bounds.Top, (pa - h2) * 5 / 6 + h2 + g.dy(50));
  ASSERT_NE(Text("Opening"), nullptr);
  EXPECT_EQ(Text("Opening")->Bounds.Left, g.W7() * 6 + 8);
  // The record with colour 255 and bold + check mark: an empty text in red,
  // its check mark in the accent colour.
  int checks = 0;
  for (const TDrawRecord& r : Ops(TDrawOp::TextOut))
    if (r.FontName == "symbol" && r.Text == std::string(1, char(214))) ++checks;
  EXPECT_EQ(checks, 1);
  // One week row of a six-week page goes to its own row.
  printer_->Canvas()->ClearRecords();
  HuntParams.ReportType = 4;
  PrintState.WeekRowOnPage = 4;
  Listing.ListFromDate = Day(2005, 5, 30);
  Listing.ListToDate = Day(2005, 6, 5);
  PrintMonthCalendar('W');
  ASSERT_NE(Text("Quarter close"), nullptr);
  EXPECT_EQ(Text("Quarter close")->Bounds.Top, (pa - h2) * 3 / 6 + h2 + g.dy(50));
}

// A day's line stays inside its box on the month page (an entry over
// several days keeps its bar across the days it covers).
TEST_F(PrintLayoutTest, AMonthBoxKeepsItsDaysLinesInside) {
  BeginRecording();
  HuntParams.ReportType = 3;
  Listing.PageLines = 48;
  Listing.LineHeight = 30;
  ListRun.PrintFontSize = 4;
  Listing.ListFromDate = Day(2005, 5, 1);
  Listing.ListToDate = Day(2005, 5, 31);
  const std::string longLine = "9:00A-10:00A (JS) (ACME1) Searching the register at the county hall";
  const std::string bar = "<------ Trip to Lyon (5/10 - 5/12) ------>";
  WriteDay(Day(2005, 5, 10), {longLine, bar});
  PrintEventList();
  printer_->Canvas()->ClearRecords();
  PrintMonthCalendar('M');
  const int w7 = PageGeometry().W7();
  bool seenLong = false, seenBar = false;
  for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) {
    if (longLine.rfind(r.Text, 0) == 0 && r.Text.size() > 10) {
      seenLong = true;
      const int boxRight = (r.Bounds.Left / w7 + 1) * w7;
      EXPECT_LE(r.Bounds.Left + printer_->Canvas()->TextWidth(r.Text), boxRight) << r.Text;
    }
    if (r.Text == bar) seenBar = true;
  }
  EXPECT_TRUE(seenLong);
  EXPECT_TRUE(seenBar);
}

// In the log the month page lists the log's entries.
TEST_F(PrintLayoutTest, TheLogsMonthPageListsItsEntries) {
  TEventRecord slip = OneTime(Day(2005, 3, 15), Day(2005, 3, 15), 'I', "Drafting the lease", {"JS"});
  slip.Hours = 2.5;
  slip.Amount = 250;
  TEventRecord fee = OneTime(Day(2005, 3, 15), Day(2005, 3, 15), 'J', "Registry fee", {"JS"});
  fee.Amount = 45.5;
  Append(LogFilePath(dir_.str(), 2005, 3), {slip, fee});
  State.LogMode = true;
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 10);
  const std::string text = RunToPdf(3);
  for (const std::string& want : {std::string("Drafting the lease"), std::string("Registry fee"), std::string("March 2005")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_TRUE(NoSpoolFilesLeft());
  Picture("printed-month-calendar-log");
}

TEST_F(PrintLayoutTest, MonthWeekAndSixWeekPagesReadBackFromThePdf) {
  HuntBeginDate = Day(2005, 3, 7);
  HuntEndDate = Day(2005, 3, 11);
  std::string text = RunToPdf(3);
  EXPECT_EQ(Pages(text), 1) << text;
  // A day's line is cut to its box: the week's first day holds the
  // meeting's times, initials and the start of its name.
  for (const std::string& want : {std::string("March 2005"), std::string("(JS) Budget meet"), std::string("Dentist"),
                                  std::string("Call the bank"), std::string("Wednesday"), std::string("FEBRUARY"),
                                  std::string("APRIL"), std::string("31")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_TRUE(NoSpoolFilesLeft());
  Picture("printed-month-calendar");

  text = RunToPdf(2);
  EXPECT_EQ(Pages(text), 1) << text;
  for (const std::string& want : {std::string("Monday, 7 March 05"), std::string("Sunday, 13 March 05"),
                                  std::string("Budget meeting"), std::string("Trip to Lyon"),
                                  std::string("Staff review")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("Dentist"), std::string::npos);
  EXPECT_TRUE(NoSpoolFilesLeft());
  Picture("printed-week-calendar");

  HuntEndDate = Day(2005, 4, 20);  // seven weeks: two six-week pages
  text = RunToPdf(4);
  EXPECT_EQ(Pages(text), 2) << text;
  EXPECT_EQ(CountOf(text, "Wednesday"), 2) << text;  // the captions once a page
  EXPECT_NE(text.find("7 Mar"), std::string::npos) << text;
  EXPECT_NE(text.find("Dentist"), std::string::npos) << text;
  EXPECT_TRUE(NoSpoolFilesLeft());
}

TEST_F(PrintLayoutTest, HolidaySymbolsStandAtTheTopOfTheBoxOutsideTheLog) {
  platform::TBitmap cross;
  cross.SetSize(8, 8);
  ASSERT_TRUE(cross.SaveToFile((dir_.path() / "CROSS.BMP").string()));
  PersonalConfig.HolidaysOnReports = 1;
  PersonalConfig.ChristmasEaster = 1;
  BeginRecording();
  HuntParams.ReportType = 3;
  Listing.PageLines = 48;
  Listing.LineHeight = 30;
  Listing.ListFromDate = Day(2005, 12, 1);
  Listing.ListToDate = Day(2005, 12, 31);
  PrintEventList();
  const TPageGeometry g = PageGeometry();
  const int h2 = g.PH * 5 / 41;
  for (bool log : {false, true}) {
    printer_->Canvas()->ClearRecords();
    State.LogMode = log;
    PrintMonthCalendar('M');
    const auto pictures = Ops(TDrawOp::StretchDraw);
    if (log) {
      EXPECT_TRUE(pictures.empty());
      continue;
    }
    // Christmas Day 2005, a Sunday: row 4, column 7 with Monday weeks.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Bounds, (platform::TRect{g.W7() * 6 + 8, (g.PH - h2) * 3 / 6 + h2 + 8,
                                                   g.W7() * 6 + 8 + 30, (g.PH - h2) * 3 / 6 + h2 + 8 + 30}));
  }
}

TEST_F(PrintLayoutTest, ProjectListAfterAnEditRunsInTheCardListWindow) {
  std::vector<std::pair<int, int>> runs;
  FormEntries.CardListWindow = [&] {
    runs.emplace_back(Records.ProjReportParams.ReportType, HuntParams.Destination);
    if (HuntParams.Destination == 3) {
      EXPECT_TRUE(ReportTextFile.IsOpen());
    }
  };
  Records.ProjReportParams.ReportType = 4;
  HuntParams.FileName = (dir_.path() / "PROJLIST.TXT").string();
  for (int request : {1, 3, 0}) {
    ShowProjectListAfterEdit(request);
    EXPECT_FALSE(ReportTextFile.IsOpen());
  }
  FormEntries.CardListWindow = nullptr;
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{99, 1}, {99, 3}}));
  EXPECT_EQ(Records.ProjReportParams.ReportType, 4);
  EXPECT_EQ(HuntParams.Destination, 2);
}

// ---------------------------------------------------------------------------
// Grids and columns

TEST_F(PrintLayoutTest, StaffGridRowsMarkTheQuarterHoursOfTheirWindow) {
  FillQuarterHours();
  const TEventRecord rec = WithTimes(OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'A', "Review"), 1000, 1130);
  Tables.DaySlotTypes.fill(0);
  MarkEventSlots(rec, Day(2005, 3, 9));
  TDaySlots slots{};
  for (size_t s = 0; s < 100; ++s) slots[s] = Tables.DaySlotTypes[s];
  {
    // An event of a type that is not searched marks its quarter hours by
    // its own colour letter, whatever event the editor's buffer holds.
    ScopedRestore keep(Records.EventRec);
    const auto marked = [&](char own, char buffer) {
      TEventRecord other = WithTimes(OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'H', "Holiday"), 1000, 1130);
      other.ColorLetter = own;
      Records.EventRec.ColorLetter = buffer;
      Tables.DaySlotTypes.fill(0);
      MarkEventSlots(other, Day(2005, 3, 9));
      return int(Tables.DaySlotTypes[41]);
    };
    EXPECT_EQ(marked(0, 'K'), 0);
    EXPECT_EQ(marked('C', 0), 'C');
  }
  struct Case {
    int type;
    bool wide;
    int first, last;  // grid characters marked (1-based)
  } cases[] = {{6, false, 25, 30}, {8, false, 17, 22}, {6, true, 41, 46}};
  for (const Case& c : cases) {
    const std::string row = StaffGridRow(Day(2005, 3, 9), slots, StaffWindow(c.type, c.wide), '#');
    ASSERT_EQ(row.size(), 142u);
    EXPECT_EQ(row.substr(0, 6), std::to_string(Day(2005, 3, 9)).insert(0, 6 - std::to_string(Day(2005, 3, 9)).size(), '0'));
    EXPECT_EQ(row.substr(6, 6), "   3/9");
    const std::string grid = row.substr(13, 123);
    EXPECT_EQ(grid.find('#'), size_t(c.first - 1)) << c.type << c.wide;
    EXPECT_EQ(grid.rfind('#'), size_t(c.last - 1)) << c.type << c.wide;
  }
  // The hour scales stand over their hours: 10:00 (slot 41) in the printed
  // type 6 row, the types 8-11 column and the wide file row.
  PersonalConfig.EuroTimes = 1;
  struct Scale {
    int type;
    bool wide;
    std::string caption;
  } scales[] = {{6, false, GetText(602)}, {8, false, GetText(756)}, {6, true, GetText(419) + GetText(420)}};
  for (const Scale& c : scales) {
    const std::string row = StaffGridRow(Day(2005, 3, 9), slots, StaffWindow(c.type, c.wide), '#').substr(6);
    ASSERT_EQ(row.find('#'), size_t(7 + 41 - StaffWindow(c.type, c.wide).First)) << c.caption;
    EXPECT_EQ(c.caption.substr(row.find('#'), 2), "10") << c.caption;
  }
  EXPECT_EQ(GetText(601).substr(7, 2), "4a");
  EXPECT_EQ(GetText(757).substr(7 + 4 * 4, 3), "10a");
  PersonalConfig.EuroTimes = 0;
  // Separators after every fourth day row, over any number of days.
  std::map<int32_t, TDaySlots> none;
  struct Rows {
    int days;
    size_t want;
  } counts[] = {{1, 1}, {9, 11}, {300, 374}};
  for (const Rows& r : counts) {
    const int32_t from = Day(2005, 1, 1);
    const auto rows = StaffGridRows(none, from, from + r.days - 1, 6, false, '#', true, 48);
    EXPECT_EQ(rows.size(), r.want) << r.days;
    if (r.days == 9) {
      EXPECT_EQ(rows[4], std::string(6, ' ') + std::string(134, '-'));
      EXPECT_EQ(rows[9], rows[4]);
      EXPECT_EQ(rows[5].substr(0, 6), "   1/5");  // the key is off
    }
  }
  // Types 8-11 stop after PageLines + 1 rows.
  EXPECT_EQ(StaffGridRows(none, Day(2005, 1, 1), Day(2005, 1, 1) + 120, 8, false, '#', true, 26).size(), 27u);
}

TEST_F(PrintLayoutTest, StaffGridPrintsItsDaysAndFillsTheListOnScreen) {
  HuntBeginDate = Day(2005, 3, 7);
  HuntEndDate = Day(2005, 3, 11);
  std::string text = RunToPdf(6);
  EXPECT_EQ(Pages(text), 1) << text;
  for (const std::string& want : {std::string(" 3/7 "), std::string(" 3/11"), GetText(725) + " 1"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  Picture("printed-staff-grid");
  // On paper every hour column of the window, 4a to 10p, stands inside the
  // frame between two rules, and a row's marks start at the rule of their
  // hour.
  printer_->Canvas()->SetRecording(true);
  printer_->Canvas()->ClearRecords();
  for (int size : {12, 9}) {
    SCOPED_TRACE(size);
    ListRun.PrintFontSize = size;
    printer_->Canvas()->ClearRecords();
    text = RunToPdf(6);
    const int pw = printer_->PageWidth();
    std::vector<int> rules;
    for (const TDrawRecord& r : Ops(TDrawOp::Line))
      if (r.Bounds.Left == r.Bounds.Right) rules.push_back(r.Bounds.Left);
    ASSERT_EQ(rules.size(), 20u);  // 19 hours
    EXPECT_LE(rules.back(), pw - 4);
    std::optional<TDrawRecord> monday;
    for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) {
      if (r.Text.find(ListRun.StaffSlotChar) != std::string::npos || r.Text.find(GetText(601).substr(7, 2)) == 7) {
        EXPECT_LE(r.Bounds.Left + printer_->Canvas()->TextWidth(r.Text), pw - 4) << r.Text;
      }
      if (r.Text.rfind("   3/7 ", 0) == 0) monday = r;
    }
    ASSERT_TRUE(monday.has_value());
    const int cw = (rules[1] - rules[0]) / 4;
    // 9:00 is the sixth hour of the window (4a 5a 6a 7a 8a 9a).
    EXPECT_EQ(monday->Bounds.Left + int(monday->Text.find(ListRun.StaffSlotChar)) * cw, rules[5]);
    EXPECT_NE(text.find(GetText(601).substr(GetText(601).size() - 4, 3)), std::string::npos) << text;
  }
  printer_->Canvas()->SetRecording(false);
  // On screen: five rows, a separator after the fourth, the keys taken off.
  HuntParams.Destination = 1;
  HuntParams.ReportType = 6;
  target_.RptList.Clear();
  RunListingReport(target_);
  const auto& items = target_.RptList.Items();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].Text.substr(0, 6), "   3/7");  // the dates whole, their year in the heading
  EXPECT_EQ(TrimStr(items[4].Text), "");
  EXPECT_EQ(items[5].Text.substr(0, 6), "  3/11");
  // 9:00-10:00 on Monday 7 March: slots 37-40, grid characters 21-24.
  EXPECT_EQ(items[0].Text.substr(7 + 20, 4), std::string(4, ListRun.StaffSlotChar));
  EXPECT_EQ(items[0].Text[7 + 19], ' ');
}

TEST_F(PrintLayoutTest, ColumnPagesPrintListingAndStaffRowsAndLeaveNoSpoolFiles) {
  for (int type : {8, 9, 10}) {
    HuntBeginDate = Day(2005, 3, 7);
    HuntEndDate = Day(2005, 3, 11);
    const std::string text = RunToPdf(type);
    for (const std::string& want : {std::string("Budget meeting"), std::string("7 Mar 05")})
      EXPECT_NE(text.find(want), std::string::npos) << type << ": " << want << "\n" << text;
    if (type != 9) {
      EXPECT_NE(text.find(GetText(753)), std::string::npos) << type << "\n" << text;
    }
    if (type == 9) {
      for (const std::string& want : {GetText(755), GetText(754), std::string("FEBRUARY"), std::string("JULY")})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    }
    if (type == 10) {
      EXPECT_NE(text.find("March 2005"), std::string::npos) << text;
    }
    EXPECT_EQ(Pages(text), 1) << type;
    EXPECT_TRUE(NoSpoolFilesLeft()) << type;
    Picture("printed-column-page-" + std::to_string(type));
  }
  EXPECT_EQ(HuntParams.ShortPage, 0);
}

// The column pages on portrait paper: every text ends inside the page's
// frame (hour scale, staff rows, note lines and small months), the texts of
// a column end before the next column begins (on the three-column page the
// staff rows, their hour scale and the to-do list before the first rule, the
// listing before the calendars), and the left small months end before the
// right ones begin.
TEST_F(PrintLayoutTest, TheColumnPagesStandInsideTheirFrameAndColumns) {
  MakeSchedule({WithTimes(OneTime(Day(2005, 3, 8), Day(2005, 3, 8), 'A',
                                  "A meeting with a description long enough to run past its column"),
                          600, 2300)});
  for (int type : {8, 9, 10}) {
    SCOPED_TRACE(type);
    printer_->Canvas()->SetRecording(true);
    printer_->Canvas()->ClearRecords();
    (void)RunToPdf(type);
    const TPageGeometry g = PageGeometry();
    const int firstRule = g.PW / 3, secondRule = int(g.PW * 0.67), half = g.PW / 2;
    const int rightMonths = int(g.PW * 5 / 6.0) + 4;
    int months = 0, staffRows = 0;
    for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) {
      const size_t used = r.Text.find_last_not_of(' ') + 1;
      if (used == 0 || r.Text.size() == 0) continue;
      const int right =
          r.Bounds.Left + int(int64_t(r.Bounds.Right - r.Bounds.Left) * int64_t(used) / int64_t(r.Text.size()));
      EXPECT_LE(right, g.PW - 4) << r.Text;
      const bool staffRow = r.Text.find("3/8") != std::string::npos && r.Text.find(ListRun.StaffSlotChar) != std::string::npos;
      staffRows += staffRow ? 1 : 0;
      if (type == 9) {
        // Below the page header; the column captions are centred on their rules.
        const bool inColumns = r.Bounds.Top > g.H1() && r.Text != GetText(753) && r.Text != GetText(754);
        if (inColumns && r.Bounds.Left < firstRule) {
          EXPECT_LE(right, firstRule) << r.Text;
        }
        if (inColumns && r.Bounds.Left > firstRule && r.Bounds.Left < int(g.PW * 4 / 6.0)) {
          EXPECT_LE(right, secondRule) << r.Text;
        }
        if (r.Bounds.Left == int(g.PW * 4 / 6.0) + 4) {  // a small month of the left column
          EXPECT_LE(right, rightMonths) << r.Text;
          if (r.Text.find("FEBRUARY") != std::string::npos || r.Text.find("APRIL") != std::string::npos) ++months;
        }
      } else if (r.Bounds.Left < half && r.Text.find("meeting") != std::string::npos) {
        EXPECT_LE(right, half) << r.Text;
      }
    }
    EXPECT_EQ(months, type == 9 ? 2 : 0);
    EXPECT_EQ(staffRows, 1);
  }
}

TEST_F(PrintLayoutTest, PersonColumnsPrintEachPersonsDayOnItsPage) {
  MainConfig.EmployeeNames[0] = "Jo Smith";
  MainConfig.EmployeeNames[1] = "Mary Kaye";
  HuntParams.Employees = "JS,MK";
  HuntBeginDate = Day(2005, 3, 9);
  HuntEndDate = Day(2005, 3, 10);
  const std::string text = RunToPdf(11);
  EXPECT_EQ(Pages(text), 2) << text;
  EXPECT_EQ(CountOf(text, "Jo Smith"), 2) << text;
  EXPECT_EQ(CountOf(text, "Mary Kaye"), 2) << text;
  EXPECT_NE(text.find("Staff review"), std::string::npos) << text;  // Jo's on the 9th
  EXPECT_EQ(CountOf(text, "Trip to Lyon"), 2) << text;              // Mary's on both days
  EXPECT_TRUE(NoSpoolFilesLeft());
}

TEST_F(PrintLayoutTest, PersonColumnsStandInTheirGridCell) {
  for (const auto orientation : {platform::poPortrait, platform::poLandscape}) {
    SCOPED_TRACE(orientation == platform::poPortrait ? "portrait" : "landscape");
    printer_->SetOrientation(orientation);
    BeginRecording();
    HuntParams.ReportType = 11;
    ListRun.PrintFontSize = 12;
    Listing.LineHeight = 20;
    Listing.ListFromDate = Day(2005, 3, 8);
    MainConfig.EmployeeNames[1] = "Mary Kaye";
    // The spool of employee slot 2 with 40 lines.
    {
      ScopedRestore slot(Listing.ReportEmployeeIndex, 2);
      platform::File file;
      ASSERT_TRUE(CreateSpoolFile(ColumnSpoolPath('0'), file).ok());
      for (int i = 1; i <= 40; ++i) ASSERT_TRUE(WriteSpoolRecord(file, "Line " + std::to_string(i)).ok());
      ASSERT_TRUE(file.Close().ok());
    }
    PrintPersonColumn(5, 2, 5);  // the fifth of five: row 2, column 2 of three
    const TPageGeometry g = PageGeometry();
    ASSERT_NE(Text("Line 1"), nullptr);
    EXPECT_EQ(Text("Line 1")->Bounds.Left, g.PW / 3);
    EXPECT_EQ(Text("Line 1")->Bounds.Top, g.PH / 2 + g.dy(150));
    EXPECT_NE(Text("Line 32"), nullptr);
    EXPECT_EQ(Text("Line 33"), nullptr);
    ASSERT_NE(Text("Mary Kaye"), nullptr);
    EXPECT_EQ(Text("Mary Kaye")->Bounds.Top, g.PH / 2);
    // The date below the name, clear of it.
    const std::string date = FormatDate(Listing.ListFromDate, true, true);
    ASSERT_NE(Text(date), nullptr);
    EXPECT_GE(Text(date)->Bounds.Top, Text("Mary Kaye")->Bounds.Bottom) << "printer at " << printer_->Resolution();
    EXPECT_TRUE(NoSpoolFilesLeft());
    printer_->Abort();
  }
}

class CategoryStatementTest : public PrintLayoutTest {
 protected:
  void WriteCategories(const std::vector<std::tuple<std::string, std::string, char>>& rows) {
    std::string bytes;
    for (const auto& [code, description, kind] : rows) {
      TCategoryRecord rec;
      rec.Code = code;
      rec.Description = description;
      rec.TypeLetter = kind;
      const auto encoded = EncodeRecord(rec);
      bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    }
    WriteFile(CategoryFilePath(), bytes);
    ASSERT_TRUE(RunCategories.Load(CategoryFilePath()));
  }
};

TEST_F(CategoryStatementTest, OutlineRollsUpAndBlocksCloseWithTheirTotals) {
  State.IncomeLetter = 'I';
  State.ExpenseLetter = 'E';
  WriteCategories({{"OFF", "Office", 'E'},
                   {"RENT", ">>Rent and rates", 'E'},
                   {"PAP", ">>Paper", 'E'},
                   {"SEP", "<>", 'E'},
                   {"\"", "Left out", 'E'},
                   {"X", ">ab", 'E'},
                   {"FEE", "Fees", 'I'},
                   {"NOTE", "A note", 'N'}});
  Tables.CategoryAmountTotals.fill(Real48{});
  Tables.CategoryAmountTotals[1] = 100.0;
  Tables.CategoryAmountTotals[2] = 25.5;
  Tables.CategoryAmountTotals[5] = 7.0;
  Tables.CategoryAmountTotals[6] = 900.0;
  Tables.ListingTotals.fill(Real48{});
  Tables.ListingTotals[10] = 900.0;
  Tables.ListingTotals[11] = 132.5;
  Tables.ListingTotals[12] = 132.5;
  Tables.ListingTotals[13] = 4.0;
  const TStatementResult s = CategoryStatementLines();
  auto line = [](std::string description, int level, double amount) {
    description += "  ";
    if (level > 0) description = std::string(size_t(2 * level), ' ') + description.substr(size_t(level));
    return description + std::string(size_t(66 - int(description.size()) - 8 * level), '.') +
           PadStr(FormatReal(2, amount), -10);
  };
  auto total = [](int text, double amount) {
    return GetText(text) + " " + std::string(size_t(65 - int(GetText(text).size())), '.') + PadStr(FormatReal(2, amount), -10);
  };
  const std::vector<std::string> want = {
      line("Office", 0, 125.5),  // the two ">>" lines below it rolled up
      line(">>Rent and rates", 2, 100.0),
      line(">>Paper", 2, 25.5),
      "",
      line(">ab", 1, 7.0),  // three characters: level 0 in the roll-up, indented as level 1
      total(1052, 132.5), "", total(1054, 4.0), "", "",
      line("Fees", 0, 900.0),
      total(1053, 900.0), "", total(1055, 132.5), "", "", total(1056, 4.0 - 132.5)};
  EXPECT_EQ(s.Lines, want);
  EXPECT_FALSE(s.OrderWarning);
  // Four blanks and 16 dots fewer for ">>".
  EXPECT_EQ(s.Lines[1].find_first_not_of(' '), 4u);
  EXPECT_EQ(s.Lines[1].find_last_of('.') + 16, s.Lines[0].find_last_of('.'));

  // Income first: the expense block's totals come before the first income line.
  WriteCategories({{"FEE", "Fees", 'I'}, {"OFF", "Office", 'E'}});
  const TStatementResult mixed = CategoryStatementLines();
  EXPECT_EQ(mixed.Lines[0], total(1052, 132.5));
  EXPECT_TRUE(mixed.OrderWarning);
}

TEST_F(CategoryStatementTest, StatementPrintsToThePdf) {
  State.IncomeLetter = 'I';
  State.ExpenseLetter = 'E';
  WriteCategories({{"OFF", "Office costs", 'E'}, {"PAP", ">>Paper", 'E'}, {"FEE", "Fees", 'I'}});
  Tables.CategoryAmountTotals.fill(Real48{});
  Tables.CategoryAmountTotals[1] = 42.0;
  Tables.CategoryAmountTotals[2] = 1500.0;
  HuntParams.ReportType = 14;
  Listing.ListFromDate = Day(2005, 3, 1);
  Listing.ListToDate = Day(2005, 3, 31);
  ReportRunTarget = &target_;
  ASSERT_TRUE(printer_->BeginDoc());
  printer_->FitCanvasFont();
  printer_->Canvas()->SetRecording(true);
  ListRun.PrintFontSize = 12;
  Listing.PageLines = 48;
  Listing.LineHeight = printer_->PageHeight() / 54;
  PrintPageHeader();
  PrintReportLayout();
  ReportRunTarget = nullptr;
  EXPECT_FALSE(printer_->Printing());
  const std::string text = PdfText(pdf_);
  for (const std::string& want : {std::string("Office costs"), std::string("Paper"), std::string("1500.00"),
                                  std::string("42.00"), GetText(1056), std::string("Smith and Partners")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(Pages(text), 1);
  // Every statement line, amounts included, ends inside the page's frame
  // (the font is fixed-pitch: the blanks after the last character are
  // drawn too).
  const int frameRight = PageGeometry().PW - 4;
  int amountLines = 0;
  for (const TDrawRecord& r : Ops(TDrawOp::TextOut)) {
    if (r.Text.find("1500.00") == std::string::npos && r.Text.find("42.00") == std::string::npos) continue;
    ++amountLines;
    const size_t used = r.Text.find_last_not_of(' ') + 1;
    const int right = r.Bounds.Left + int(int64_t(r.Bounds.Right - r.Bounds.Left) * int64_t(used) / int64_t(r.Text.size()));
    EXPECT_LE(right, frameRight) << r.Text;
  }
  EXPECT_GE(amountLines, 3);
  Picture("printed-category-statement");
  // The window's list holds the same lines in the order built.
  ASSERT_GT(target_.RptList.Count(), 3);
  EXPECT_EQ(target_.RptList.Items()[0].Text.substr(0, 12), "Office costs");
}

TEST_F(PrintLayoutTest, YearCalendarPrintsFourYearsOnOnePage) {
  HuntBeginDate = Day(2005, 3, 7);
  const std::string text = RunToPdf(5);
  EXPECT_EQ(Pages(text), 1);
  for (const char* want : {"2005", "2006", "2007", "2008", "JANUARY", "DECEMBER"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

}  // namespace
}  // namespace calvenor::test
