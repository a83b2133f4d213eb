/*
 * Checks how the calendar is printed and saved as a picture: which months a sheet holds, where
 * their cells lie, and what a real print leaves behind. The first tests call the layout and file
 * functions directly. The window tests start a main window in a temporary office, send its printer
 * to a PDF and read that back with the poppler tools. They compare snapshots taken before and
 * after a print, so a test must finish its own changes to the configuration and window before
 * taking the first one.
 */
#include "screens/winprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "platform/printer.h"
#include "platform/station.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/screenmap.h"
#include "tests/screens/mainwindowoffice.h"
#include "tests/support/childprocess.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// The pages of a PDF and the pictures on them, as the poppler tools read it.
struct PdfSummary {
  int pages = 0;
  int images = 0;
  bool landscape = false;
};
// Runs pdfinfo for the page count and size and pdfimages for the pictures. Error output is
// dropped, so a PDF that was never written yields empty text and the defaults stay: no pages, no
// images, not landscape. The caller's page count check then fails.
PdfSummary ReadPdf(const fs::path& pdf) {
  PdfSummary s;
  const std::string info = test::RunCommand("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  // The 6 is the length of "Pages:"; stoi skips the blanks that follow and stops after the digits.
  if (const size_t at = info.find("Pages:"); at != std::string::npos) s.pages = std::stoi(info.substr(at + 6));
  if (const size_t at = info.find("Page size:"); at != std::string::npos) {
    double w = 0, h = 0;
    // The 10 is the length of "Page size:". For "595 x 842 pts" the scan gives w = 595 and h =
    // 842, so the page is not landscape; a square page is not either.
    if (std::sscanf(info.c_str() + at + 10, " %lf x %lf", &w, &h) == 2) s.landscape = w > h;
  }
  const std::string list = test::RunCommand("pdfimages -list '" + pdf.string() + "' 2>/dev/null");
  // Two heading lines, then one line per picture.
  int lines = 0;
  for (char c : list) lines += c == '\n';
  // Fourteen lines mean twelve pictures. Empty output would give -2, which the max turns into 0.
  s.images = std::max(0, lines - 2);
  return s;
}

// A whole-year sheet ignores the month it is asked from, while a half-year sheet starts at January
// or July. Months 6 and 7 are the two sides of that boundary.
TEST(YearPrint, MonthsOfTheSheet) {
  struct Case {
    int month;
    bool year;
    std::vector<int> months;
  } const cases[] = {
      {3, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {11, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {6, false, {1, 2, 3, 4, 5, 6}},
      {7, false, {7, 8, 9, 10, 11, 12}},
      {12, false, {7, 8, 9, 10, 11, 12}},
  };
  // One common year and one leap year, so that a slip in stepping from month to month by day
  // numbers shows.
  for (int year : {2023, 2024}) {
    for (const Case& c : cases) {
      std::vector<int> months;
      // The day asked for is in mid-month. Only the year and month of each returned day are
      // compared, not which day of the month it is.
      for (int32_t d : YearPrintDays(DayNumberOfDate(year, c.month, 15), c.year)) {
        EXPECT_EQ(YearOf(d), year);
        months.push_back(MonthOf(d));
      }
      EXPECT_EQ(months, c.months) << year << "-" << c.month;
    }
  }
}

TEST(YearPrint, CellsOfTheSheetLieOnThePageApart) {
  for (bool year : {true, false}) {
    // The whole year stands upright and the half year lies on its side, so width and height change
    // places.
    const int w = year ? 2480 : 3508, h = year ? 3508 : 2480;
    const int count = year ? 12 : 6;
    for (int i = 0; i < count; ++i) {
      const platform::TRect r = YearPrintCell(i, year, w, h);
      EXPECT_GE(r.Left, 0);
      EXPECT_GE(r.Top, 0);
      EXPECT_LE(r.Right, w);
      EXPECT_LE(r.Bottom, h);
      EXPECT_GT(r.Width(), w / 4);
      // Comparing with earlier cells only is enough, since every pair then meets once.
      for (int k = 0; k < i; ++k) {
        const platform::TRect o = YearPrintCell(k, year, w, h);
        // Two cells are apart when one ends at or before the start of the other on either axis;
        // touching edges count as apart.
        EXPECT_TRUE(r.Left >= o.Right || o.Left >= r.Right || r.Top >= o.Bottom || o.Top >= r.Bottom) << i << "/" << k;
      }
    }
    // Three columns in both layouts, with four rows for the year and two for the half year, less
    // 25 for the gap. The year cell is 2480 / 3 - 25 = 801 wide and 3508 / 4 - 25 = 852 high; the
    // half-year cell is 1144 by 1215.
    EXPECT_EQ(YearPrintCell(0, year, w, h), platform::Rect(0, 0, w / 3 - 25, (year ? h / 4 : h / 2) - 25));
  }
}

TEST(PictureFile, ALinkUnderTheNameIsReplacedNotWrittenThrough) {
  test::TempDir dir;
  const fs::path victim = dir.path() / "victim.txt";
  std::ofstream(victim) << "keep me";
  platform::TBitmap bmp(20, 10);
  for (const std::string& planted : {std::string("SHOT.BMP"), std::string()}) {
    const std::string path = (dir.path() / "SHOT.BMP").string();
    // Clears what an earlier pass may have left, because create_symlink throws when the name is
    // already taken.
    fs::remove(path);
    // A link at the picture's name, or at the temporary name beside it.
    const fs::path link = planted.empty() ? fs::path(platform::ProcessTempPath(path)) : fs::path(path);
    fs::create_symlink(victim, link);
    ASSERT_TRUE(SaveBitmapFile(bmp, path));
    EXPECT_FALSE(fs::is_symlink(path));
    // This check follows links, so it would also pass for a link to the victim; the is_symlink
    // check before it is what rules that out.
    EXPECT_TRUE(fs::is_regular_file(path));
    std::string kept;
    // Reading into a string stops at the first blank, so "keep me" comes back as "keep".
    std::ifstream(victim) >> std::noskipws >> kept;
    EXPECT_EQ(kept, "keep");
    platform::TBitmap back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Width(), 20);
    std::error_code ec;
    fs::remove(link, ec);
  }
}

// The main window of user AB, printing to PDF files.
class WindowPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    // The shell's "command -v" prints nothing for a program it cannot find, so empty output means
    // the tool is missing.
    if (test::RunCommand("command -v pdfimages").empty() || test::RunCommand("command -v pdfinfo").empty())
      GTEST_SKIP() << "the poppler tools are not installed";
    ASSERT_FALSE(test::PrepareMainWindowOffice(prog_.path(), {2024, 3, 15, 10, 0, 0, 0}).empty());
    StartupInput.Args = {"/TU=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    // Lets the pending events of the newly shown window run before FatalStop is looked at.
    platform::PumpEvents();
    ASSERT_FALSE(State.FatalStop);
    w_ = MonthScreen;
  }
  // GoogleTest also runs this after SetUp has skipped or failed, so the window may not exist yet,
  // hence the null check below.
  void TearDown() override {
    // Cleared first, as a test's handler may hold references to locals of a test body that has
    // already ended.
    DialogHandler = nullptr;
    platform::Printer()->SetOutputFile("");
    platform::Printer()->SetOrientation(platform::poPortrait);
    if (MonthScreen != nullptr) MonthScreen->Free();
    platform::ClearQuitRequest();
    test::ClearStartupState();
    Switches = TSwitchFlags{};
    Command = TCommandState{};
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    platform::ClearTestClock();
  }
  // What the print must put back.
  struct Snapshot {
    // The configuration is kept in its encoded form, so one comparison covers every byte of the
    // record.
    std::array<uint8_t, TPersonalConfig::kSize> config;
    int32_t day;
    bool printing, batch, mapWriting;
    std::string configFile;
    std::vector<bool> visible;
    bool operator==(const Snapshot&) const = default;
  };
  // Reads the configuration file from disk as well as the record in memory, so a temporary print
  // setting that was saved to the file is noticed too. The returned values must stay in the order
  // in which Snapshot declares its fields.
  Snapshot Take() const {
    std::vector<bool> visible;
    for (const char* name : {"UpBtn", "DownBtn", "GoToBtn", "TodayBtn", "TimeBox", "SpeedBtnBox", "WatchBtn",
                             "HuntBtn", "DailyListBox", "PhoneListBox"})
      visible.push_back(w_->Control(name)->Visible());
    std::string file;
    (void)platform::ReadWholeFile(std::string(Paths.PersonalConfigPath.view()), file);
    return {EncodeRecord(PersonalConfig), State.SelectedDay, w_->CalendarPrinting, State.BatchRunActive,
            MonthMapWriting, file, visible};
  }
  test::TempDir prog_;
  TMonthScreen* w_ = nullptr;
};

TEST_F(WindowPrintTest, YearAndHalfYearSheetsAndTheWindowThemselves) {
  PersonalConfig.ScreenState = 2;
  PersonalConfig.BackColor = 0x00C0FFEE & 0xFFFFFF;
  w_->PaintMonth();
  // The opposite of what the year sheet needs, so the test sees both that the print turns the page
  // and that it turns it back.
  platform::Printer()->SetOrientation(platform::poLandscape);
  const Snapshot before = Take();
  const fs::path year = prog_.path() / "YEAR.PDF";
  platform::Printer()->SetOutputFile(year.string());
  w_->FilePrintYearClick(w_->MenuItem("FilePrintYear"));
  EXPECT_EQ(Take(), before);
  EXPECT_EQ(PersonalConfig.ScreenState, 2);
  EXPECT_EQ(platform::Printer()->Orientation(), platform::poLandscape);  // as before the print
  PdfSummary s = ReadPdf(year);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.images, 12);  // the twelve months
  EXPECT_FALSE(s.landscape);
  // The sheet as a picture for a reviewer to look at.
  fs::path sheet = test::TestImagePath("year-print-sheet.png");
  (void)test::RunCommand("pdftoppm -png -r 40 -singlefile '" + year.string() + "' '" + sheet.replace_extension().string() +
                       "' 2>/dev/null");
  // No picture file was left in the data directory.
  for (const auto& e : fs::directory_iterator(prog_.path()))
    EXPECT_NE(e.path().filename().string().rfind("pict", 0), 0u) << e.path();

  const fs::path half = prog_.path() / "HALF.PDF";
  platform::Printer()->SetOutputFile(half.string());
  // Both menu items go to the same click handler; the item passed as sender is what tells the half
  // year from the whole year.
  w_->FilePrintYearClick(w_->MenuItem("FilePrintHalfYear"));
  EXPECT_EQ(Take(), before);
  s = ReadPdf(half);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.images, 6);
  EXPECT_TRUE(s.landscape);

  const fs::path window = prog_.path() / "WINDOW.PDF";
  platform::Printer()->SetOutputFile(window.string());
  w_->FilePrintClick(w_);
  s = ReadPdf(window);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.images, 1);
  EXPECT_EQ(Take(), before);
}

// Each month of the year sheet is painted with no day framed: the frame of
// the day selected before the print (a cell of another month) must not be
// drawn into the pictures, in any screen state.
TEST_F(WindowPrintTest, PrintedMonthsFrameNoDay) {
  for (const int state : {0, 1, 2}) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = state;
    // A colour chosen to stand out, since the frame is later looked for by comparing pixels with
    // exactly this value.
    PersonalConfig.BorderColor = 0x123456;
    w_->PaintMonth();
    // Taken before the day changes: this is the cell of the day selected until now, where a
    // leftover frame would appear.
    const int column = w_->SelectedColumn, row = w_->SelectedRow;
    // As the year print paints each month: the selection is left alone.
    w_->CalendarPrinting = true;
    State.SelectedDay = DayNumberOfDate(2024, 7, 1);
    ResetCellMap();
    w_->PaintMonth();
    if (state != 0) w_->FillDayList(State.SelectedDay);
    w_->CalendarPrinting = false;
    platform::TCanvas* c = w_->MonthScreenImage->Canvas();
    const double sx = ScaleX, sy = Layout.ScaleY;
    const int x1 = int(std::lround(sx * (column * w_->CellWidth + 6)));
    const int y1 = int(std::lround(sy * (row * w_->CellHeight + 90)));
    const int x2 = int(std::lround(sx * (column * w_->CellWidth + w_->CellWidth - 1)));
    int framed = 0;
    // Walks one pixel row along the top of the old cell and counts the pixels in the frame colour.
    for (int x = x1; x <= x2; ++x) framed += c->Pixels(x, y1) == platform::TColor(0x123456);
    EXPECT_EQ(framed, 0) << "the old selected cell (" << column << ", " << row << ") is framed";
    // Back to the office's start day, so the next screen state begins from the same selection.
    State.SelectedDay = DayNumberOfDate(2024, 3, 15);
  }
}

TEST_F(WindowPrintTest, AFailedPrintPutsEverythingBack) {
  PersonalConfig.ScreenState = 1;
  w_->PaintMonth();
  const Snapshot before = Take();
  // The printer cannot begin its document (a folder that is not there),
  // after every month has been painted in black and white.
  platform::Printer()->SetOutputFile((prog_.path() / "NO" / "SUCH" / "YEAR.PDF").string());
  std::vector<std::string> reported;
  // Collects each message and answers 1, so the failed print can go on to its clean-up without
  // waiting for a user.
  DialogHandler = [&](std::string_view text, int, std::string_view, std::string_view, std::string_view, int) {
    reported.emplace_back(text);
    return 1;
  };
  w_->FilePrintYearClick(w_->MenuItem("FilePrintYear"));
  DialogHandler = nullptr;
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("YPRSCRN"), std::string::npos) << reported[0];
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(platform::Printer()->Printing());
}

TEST_F(WindowPrintTest, SavedPictureAsksBeforeReplacing) {
  test::TestUi ui;
  // The name keeps the case the user typed; a name without an extension
  // gets the picture's.
  const fs::path chosen = prog_.path() / "Screen shot";
  // The answers for the file dialog and the message box are set up before the click that asks for
  // them.
  ui.SaveFile(chosen.string());
  ui.Message(platform::mrOk, "Screen shot.BMP");
  w_->FileScreenToFileClick(w_);
  const fs::path saved = prog_.path() / "Screen shot.BMP";
  ASSERT_TRUE(fs::is_regular_file(saved));
  EXPECT_FALSE(fs::exists(prog_.path() / "SCREEN SHOT.BMP"));
  platform::TBitmap back;
  ASSERT_TRUE(back.LoadFromFile(saved.string()));
  EXPECT_EQ(back.Width(), w_->ClientWidth());

  // Saved again under the name: asked first; No leaves the file alone.
  const auto size = fs::file_size(saved);
  ui.SaveFile(saved.string());
  ui.Message(platform::mrNo, "Screen shot.BMP");
  // Cuts the picture down to one byte, so a size of 1 after the click shows that nothing was
  // written over it.
  std::ofstream(saved, std::ios::trunc) << "x";
  w_->FileScreenToFileClick(w_);
  EXPECT_EQ(fs::file_size(saved), 1u);
  // Makes the check above meaningful: the real picture was not one byte long itself.
  EXPECT_NE(size, 1u);
}

}  // namespace
}  // namespace calvenor
