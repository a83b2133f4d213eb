// What the listings put out, byte for byte: the window's lines with their
// hidden columns, the report file, the printed lines with their fonts and
// pictures, the day and column spool files and the exported entries, for
// each kind of listing over one small office. The expected output is
// tests/reports/listoutput.golden; CALVENOR_WRITE_GOLDEN=1 writes it afresh
// from the program (only after a change meant to alter the output).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/paths.h"
#include "platform/printer.h"
#include "reports/listbodies.h"
#include "reports/listrun.h"
#include "tests/reports/listingtest.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {
namespace {


// Runs each kind of listing over one small office and gathers all the output in out_, which is
// compared with the golden text in one go. The helpers share one pattern: write a heading, set the
// period, destination and report type, clear the shared list, run, then add what came out. They
// work on the same program globals, so a setting made before one run holds for the runs after it
// until it is put back.
class ListOutputTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    std::vector<TEventRecord> s;
    TEventRecord meeting = WithTimes(OneTime(Day(2005, 3, 7), Day(2005, 3, 7), 'A', "Budget meeting"), 900, 1000);
    meeting.ProjectNum = "ACME";
    meeting.Glyph = "PHONE";
    meeting.ItemFlags = 5;
    meeting.Description[1] = "Room 4";
    s.push_back(meeting);
    s.push_back(WithTimes(OneTime(Day(2005, 3, 8), Day(2005, 3, 10), 'F', "Trip to Lyon", {"MK"}), 800, 1700));
    // Runs from 2200 to 600 the next morning, so the end date set on the next line is one day
    // after the begin date.
    s.push_back(WithTimes(OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'B', "Shift", {"MK"}), 2200, 600));
    s.back().EndDate = int16_t(Day(2005, 3, 10));
    TEventRecord call = OneTime(Day(2005, 3, 11), Day(2005, 3, 11), 'C', "Call the bank", {"AB", "MK"});
    call.ProjectNum = "BETA1";
    // Three days before the entry's own day, and still inside the 7 to 11 March period the
    // schedule runs use.
    call.RemindDate = int16_t(Day(2005, 3, 8));
    s.push_back(call);
    // Repeats from before the listed week until after it, so it reaches the listings through the
    // recurrence table that MakeSchedule builds.
    TEventRecord weekly = Weekly(Day(2005, 3, 1), Day(2005, 4, 30), 2, "Weekly review");
    weekly.Description[1] = "Agenda first";
    s.push_back(weekly);
    // Entries are appended in the order pushed, meeting as record 1 to weekly review as record 5.
    // Putting a new one in between renumbers those after it, and the record numbers are part of
    // the golden text.
    MakeSchedule(s);
    auto item = [](int day, char type, double amount, std::vector<std::string> people, double hours = 0) {
      TEventRecord rec = OneTime(Day(2005, 3, day), Day(2005, 3, day), type, "Item " + std::to_string(day), people);
      rec.Amount = amount;
      rec.Hours = hours;
      rec.Category = "FEES";
      return rec;
    };
    Append(LogFilePath(dir_.str(), 2005, 3), {item(3, kTime, 160, {"JS"}, 2), item(4, kTime, 90, {"MK"}, 1.5),
                                             item(10, kDeposit, 500, {}), item(12, kCheque, 75, {"AB"})});
    for (size_t i = 0; i < 4; ++i) MainConfig.EmployeeNames[i] = std::string("Name ") + char('A' + i);
    // ListingTest::SetUp does not reset ListRun, so it is done here.
    ListRun = TListRunState{};
    Switches.WrapListMemos = true;
    Tables.SpoolLaneEnds.fill(0);
  }
  // The export hook set by Exported captures this fixture, so it must be cleared before the
  // fixture goes away.
  void TearDown() override {
    FormEntries.PrintedReport = nullptr;
    FormEntries.ExportEventText = nullptr;
    State.LogMode = false;
    ListingTest::TearDown();
  }

  // Sets the mode and the dates together: the whole of March for the log, Monday 7 to Friday 11
  // March for the schedule. Each helper calls it before its run, so no run depends on the period
  // of the one before.
  void Period(bool log) {
    State.LogMode = log;
    HuntBeginDate = log ? Day(2005, 3, 1) : Day(2005, 3, 7);
    HuntEndDate = log ? Day(2005, 3, 31) : Day(2005, 3, 11);
    HuntParams.IncludeType[16] = log ? 1 : 0;
  }
  void Heading(const std::string& what) { out_ << "== " << what << "\n"; }
  // Whole lines can hold control bytes, for example a style of 5 or 0 as the last byte, hence the
  // escaping.
  void Line(const std::string& text) { out_ << Escaped(text) << "\n"; }

  // The lines the window gets from a run, whole.
  void WindowLines(const std::string& what, int type, bool log) {
    Heading(what);
    Period(log);
    HuntParams.Destination = 1;
    HuntParams.ReportType = uint8_t(type);
    // target_ serves every run, so lines left from the last one would otherwise be listed again
    // under this heading.
    target_.RptList.Clear();
    RunListingReport(target_);
    for (const TListItem& item : target_.RptList.Items()) Line(WholeLine(item));
  }
  // The report file of a run.
  void ReportFile(const std::string& what, int type, bool log) {
    Heading(what);
    Period(log);
    const std::string path = dir_.str() + "/REPORT.TXT";
    // The file has to be open before the run, which writes to it. A failed assertion leaves only
    // this helper; the test goes on, with just the heading in this section.
    ASSERT_TRUE(ReportTextFile.Open(path, true).ok());
    HuntParams.Destination = 3;
    HuntParams.ReportType = uint8_t(type);
    target_.RptList.Clear();
    RunListingReport(target_);
    (void)ReportTextFile.Close();
    std::istringstream in(ReadFile(path));
    for (std::string l; std::getline(in, l);) Line(l);
  }
  // The text, font and pictures a printed run draws.
  void Printed(const std::string& what, int type, bool log) {
    Heading(what);
    Period(log);
    platform::TPrinter* printer = platform::Printer();
    // The output file is named before BeginDoc opens the document.
    printer->SetOutputFile(dir_.str() + "/LISTING.PDF");
    ASSERT_TRUE(printer->BeginDoc());
    platform::TCanvas* canvas = printer->Canvas();
    canvas->SetRecording(true, false);
    // Drops what the canvas recorded earlier, so that the section holds this run's drawing only.
    canvas->ClearRecords();
    canvas->Font()->SetColor(platform::clBlack);  // the day headings keep the colour they find
    HuntParams.Destination = 2;
    HuntParams.ReportType = uint8_t(type);
    target_.RptList.Clear();
    RunListingReport(target_);
    // Other drawing operations are passed over. The two digits after the colour are bold and
    // struck out: 10 is bold and not struck out.
    for (const platform::TDrawRecord& r : canvas->Records()) {
      if (r.Op == platform::TDrawOp::TextOut)
        Line("text " + r.FontName + " " + std::to_string(int(r.FontColor)) + " " +
             std::to_string(r.FontStyle.Contains(platform::fsBold)) +
             std::to_string(r.FontStyle.Contains(platform::fsStrikeOut)) + " " + r.Text);
      else if (r.Op == platform::TDrawOp::StretchDraw)
        Line("picture " + r.Source);
    }
    canvas->SetRecording(false);
    // The document is ended here only if the run has not already done so.
    if (printer->Printing()) printer->EndDoc();
  }
  // The spool files of a scan: the day files of each day, or the column file.
  void Spooled(const std::string& what, int type, char mode) {
    Heading(what);
    Period(false);
    HuntParams.Destination = 2;
    HuntParams.ReportType = uint8_t(type);
    // BuildListing is called directly here, without RunListingReport, so the hunt dates are copied
    // into the listing's own range by hand.
    Listing.ListFromDate = HuntBeginDate;
    Listing.ListToDate = HuntEndDate;
    target_.RptList.Clear();
    BuildListing(target_, mode);
    std::vector<std::string> records;
    // Types 2 to 4 are read from one file per day, the others from a single column file chosen by
    // the same mode letter the scan was given. A day's path depends on the day alone, so the files
    // must be read before the next such run.
    if (type >= 2 && type <= 4) {
      for (int32_t d = HuntBeginDate; d <= HuntEndDate; ++d) {
        // A day whose file can't be read gets no line at all, not even its "day" line.
        if (!ReadSpoolFile(DaySpoolPath(d), records).ok()) continue;
        Line("day " + std::to_string(DayOf(d)));
        for (const std::string& r : records) Line(r);
      }
    } else if (ReadSpoolFile(ColumnSpoolPath(mode), records).ok()) {
      for (const std::string& r : records) Line(r);
    }
  }
  // The entries an export run hands to the export writer.
  void Exported(const std::string& what, int type, bool log) {
    Heading(what);
    Period(log);
    // The output is taken from this hook as the scan calls it, not from the list. Each line has
    // the day number, the record number and the first two description lines, parted by a bar. The
    // hook stays set until TearDown, which is why the export runs come last.
    FormEntries.ExportEventText = [this](const TEventRecord& rec) {
      Line(std::to_string(Listing.ListDate) + " " + std::to_string(Listing.ExportRecNum) + " " +
           rec.Description[0].str() + "|" + rec.Description[1].str());
    };
    HuntParams.Destination = 3;
    HuntParams.ReportType = uint8_t(type);
    Listing.ListFromDate = HuntBeginDate;
    Listing.ListToDate = HuntEndDate;
    target_.RptList.Clear();
    BuildListing(target_, '0');
  }

  static std::string WholeLine(const TListItem& item) { return ListLineText(item); }

  std::ostringstream out_;
};

// The order of the runs is the order of the sections in the golden text, so moving or adding one
// changes the expected output.
TEST_F(ListOutputTest, EveryKindOfListingPutsOutWhatItDid) {
  FormEntries.PrintedReport = [] {};
  WindowLines("window: listing", 0, false);
  HuntSortOrder = 2;
  WindowLines("window: listing by project, then time", 0, false);
  HuntSortOrder = 0;
  WindowLines("window: plain listing", 1, false);
  WindowLines("window: time chart", 7, false);
  WindowLines("window: quick locate", 13, false);
  WindowLines("window: weekly sheet", 17, false);
  WindowLines("window: log listing", 0, true);
  WindowLines("window: log person tables", 16, true);
  // A work day of 800 to 1100 in steps of 60 minutes gives three steps; the budget meeting, 900 to
  // 1000, takes the middle one.
  PersonalConfig.PartitionChanged = 1;
  PersonalConfig.WorkDayBegin = 800;
  PersonalConfig.WorkDayEnd = 1100;
  PersonalConfig.PartitionMinutes = 60;
  Switches.SequenceNumbers = true;
  WindowLines("window: listing with time slots", 0, false);
  Switches.SequenceNumbers = false;
  PersonalConfig.PartitionChanged = 0;
  ListRun.ListCompact = true;
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 500;
  WindowLines("window: compact listing", 0, false);
  // Put back before the file, paper and spool runs, which use the same globals.
  State.CompactMode = false;
  PersonalConfig.ScreenWidthLimit = 640;
  ReportFile("file: listing", 0, false);
  ReportFile("file: plain listing", 1, false);
  ReportFile("file: log listing", 0, true);
  ReportFile("file: quick locate", 13, false);
  Printed("paper: listing", 0, false);
  Printed("paper: plain listing", 1, false);
  Printed("paper: log listing", 0, true);
  Spooled("spool: week pages", 2, '0');
  Spooled("spool: month grid", 3, '0');
  Spooled("spool: six weeks", 4, '0');
  Spooled("spool: one column", 8, '0');
  Spooled("spool: deadline column", 9, 'D');
  Exported("export: schedule", 18, false);
  Exported("export: log", 19, true);

  const auto golden = SourceDir() / "tests" / "reports" / "listoutput.golden";
  // When the golden text is written afresh the test ends as skipped, not passed, since nothing was
  // compared.
  if (WriteGoldenIfAsked(golden, out_.str())) GTEST_SKIP() << "written " << golden.string();
  EXPECT_TRUE(MatchesGolden(golden, out_.str()));
}

}  // namespace
}  // namespace calvenor::test
