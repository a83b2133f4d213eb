/*
 * Exercises the about box in both of its roles: the start-up notice, which does not wait for an
 * answer, and the modal box opened from the menu. The notice is reached through the global
 * AboutBox, which ShowStartupSplash fills and CloseStartupSplash sets back to null, while
 * AboutFromMenu set to 1 before the form is created selects the modal box. Both roles depend on
 * globals such as Paths, State, MainConfig and Switches, so the fixture rebuilds these before each
 * test and closes a notice left open afterwards.
 */
#include "office/about.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/backups.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/keys.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;
using test::ReadFile;

// The about box of a program directory holding the program's icon, on
// 15 March 2024.
class AboutBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    FillNameTables();
    fs::copy_file(test::SourceDir() / "resources" / "CALVENOR.ICO", prog_ / "CALVENOR.ICO");
    Paths = TPathTable{};
    Paths.ProgramDir = prog_.str();
    Paths.ProgramTitle = "Calvenor";
    State = TStartupState{};
    // Today has to be set before LastDayUsed is copied from it. With the two equal, a test starts
    // as a second start of the day, without a backup line, unless it moves LastDayUsed back
    // itself.
    State.Today = DayNumberOfDate(2024, 3, 15);
    MainConfig = TMainConfig{};
    MainConfig.LastDayUsed = int16_t(State.Today);
    Switches = TSwitchFlags{};
    AboutFromMenu = 0;
  }
  void TearDown() override {
    // Some tests end with the notice still open, and a failed ASSERT can leave one too. Closing it
    // here keeps AboutBox from pointing at an old form in the next test.
    CloseStartupSplash();
    StartupServices = TStartupServices{};
    AboutFromMenu = 0;
  }

  std::string ImagePath(const std::string& name) { return test::TestImagePath(name).string(); }

  // A new directory for each test, so the program file written by the version line test is not
  // found by the others.
  test::TempDir prog_;
};

TEST_F(AboutBoxTest, StartUpNoticeShowsWithoutWaitingAndNotesTheDailyBackupOnTheFirstStartOfADay) {
  struct Case {
    const char* name;
    int lastDayUsed;  // relative to today
    bool dailyBackup;
    bool noticeShown;
    // Number of the expected text; 0 where no notice is shown, and then it is not compared.
    int noticeText;
  };
  const Case cases[] = {
      {"second start of the day", 0, true, false, 0},
      {"first start with the daily backup still to be made", -1, true, true, 3090},
      {"first start with /BU", -3, false, true, 1940},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The offset picks the kind of start: 0 makes today the last day used, so no backup line
    // appears, while -1 and -3 make this the first start of the day.
    MainConfig.LastDayUsed = int16_t(State.Today + c.lastDayUsed);
    Switches.DailyBackup = c.dailyBackup;
    // No dialog is answered: the notice must not wait for anybody.
    test::TestUi ui;
    ShowStartupSplash();
    ASSERT_NE(AboutBox, nullptr);
    EXPECT_TRUE(AboutBox->Visible());
    EXPECT_FALSE(AboutBox->Modal());
    EXPECT_EQ(AboutBox->Caption(), GetText(778));
    EXPECT_FALSE(AboutBox->OKbtn->Visible());
    EXPECT_EQ(AboutBox->SoftwareName->Caption(), "Calvenor");
    EXPECT_EQ(AboutBox->SoftwareName->Font()->Color(), platform::clBlue);
    EXPECT_EQ(AboutBox->ProductQuote->Caption(), GetText(818));
    EXPECT_EQ(AboutBox->Language->Caption(), GetText(11));
    EXPECT_TRUE(AboutBox->Panel1->Visible());
    EXPECT_EQ(AboutBox->BackupNotice->Visible(), c.noticeShown);
    if (c.noticeShown) {
      EXPECT_EQ(AboutBox->BackupNotice->Text(), GetText(c.noticeText));
    }
    CloseStartupSplash();
    // The global must be null again, since the next round of the loop opens a new notice through
    // it.
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_TRUE(ui.Shown().empty());
  }
}

// Once the first start of the day has run the backup, the notice's red line
// says how it went: made, or failed at a file for a cause; never made before
// it ran or when it failed.
TEST_F(AboutBoxTest, TheStartUpNoticeTellsHowTheDailyBackupWent) {
  MainConfig.LastDayUsed = int16_t(State.Today - 1);
  Switches.DailyBackup = true;
  test::TestUi ui;
  ShowStartupSplash();
  ASSERT_NE(AboutBox, nullptr);
  EXPECT_EQ(AboutBox->BackupNotice->Text(), GetText(3090));
  struct Case {
    BackupRun run;
    platform::IoStatus failure;
    std::string text;
  };
  // A failure line is put together from text 3091, the file's name, a dash and the text for the
  // cause. ENOSPC on SCHED.DAF thus ends in text 3081, and EROFS on BAK.LOK in text 3083.
  const Case cases[] = {
      {BackupRun::kIncomplete, platform::IoStatus::FromErrno(ENOSPC), GetText(3091) + "SCHED.DAF - " + GetText(3081)},
      {BackupRun::kLockFailed, platform::IoStatus::FromErrno(EROFS), GetText(3091) + "BAK.LOK - " + GetText(3083)},
      {BackupRun::kMade, {}, GetText(1802)},
  };
  for (const Case& c : cases) {
    TBackupReport report;
    report.Run = c.run;
    if (!c.failure.ok()) {
      // The report carries a full path but the expected line has only the last part, so
      // "/office/BAK.LOK" must appear as "BAK.LOK".
      report.FailedFile = c.run == BackupRun::kLockFailed ? "/office/BAK.LOK" : "/office/SCHED.DAF";
      report.Failure = c.failure;
    }
    // The same open notice is refreshed in each round, so every text must replace the one before
    // it.
    RefreshStartupSplash(DailyBackupNotice(report));
    EXPECT_TRUE(AboutBox->BackupNotice->Visible());
    EXPECT_EQ(AboutBox->BackupNotice->Text(), c.text);
  }
  CloseStartupSplash();
  RefreshStartupSplash(GetText(1802));  // without a notice: nothing happens
  EXPECT_TRUE(ui.Shown().empty());
}

TEST_F(AboutBoxTest, FromTheMenuTheBoxIsModalAndEscClosesIt) {
  {
    test::TestUi ui;
    // The handler runs while CreateForm is still at work, because the box is shown modally during
    // its own creation. It has to be registered before that call.
    ui.Form("TAboutBox", [](TForm& f) {
      auto& box = static_cast<TAboutBox&>(f);
      EXPECT_EQ(box.Caption(), GetText(12));
      EXPECT_TRUE(box.OKbtn->Visible());
      EXPECT_EQ(box.OKbtn->Caption(), GetText(13));
      EXPECT_FALSE(box.BackupNotice->Visible());
      platform::SimulateKey(box.OKbtn, platform::VK_ESCAPE);
    });
    // Creation reads this flag and puts it back to 0, so it must be set again before each box that
    // should be modal.
    AboutFromMenu = 1;
    auto* box = platform::CreateForm<TAboutBox>(nullptr);
    EXPECT_FALSE(box->Visible());  // closed when the creation returned
    EXPECT_EQ(box->ModalResult(), platform::mrOk);
    EXPECT_EQ(AboutFromMenu, 0);
    // Closing the modal box does not destroy it: its result can still be read, and the caller
    // frees it afterwards.
    box->Free();
    // Shows that the handler was really used; otherwise the checks inside it could be skipped
    // unnoticed.
    EXPECT_EQ(ui.Pending(), 0u);
  }
  // The OK button closes it as well.
  test::TestUi ui;
  ui.Form("TAboutBox", [](TForm& f) { platform::SimulateClick(static_cast<TAboutBox&>(f).OKbtn, 5, 5); });
  AboutFromMenu = 1;
  auto* box = platform::CreateForm<TAboutBox>(nullptr);
  EXPECT_EQ(box->ModalResult(), platform::mrOk);
  box->Free();
}

TEST_F(AboutBoxTest, TheStartUpNoticeIgnoresEsc) {
  ShowStartupSplash();
  ASSERT_NE(AboutBox, nullptr);
  platform::SimulateKey(AboutBox, platform::VK_ESCAPE);
  // The key is sent to a control on the form as well as to the form itself, as Esc may arrive by
  // either way.
  platform::SimulateKey(AboutBox->BackupNotice, platform::VK_ESCAPE);
  EXPECT_TRUE(AboutBox->Visible());
}

TEST_F(AboutBoxTest, VersionLineEndsWithTheProgramFilesDateWhenTheProgramIsThere) {
  EXPECT_EQ(AboutVersionLine(Paths.ProgramDir.view()), GetText(2) + " 6.1");

  // The program file, last changed on 2 February 2024 at noon (local time).
  const fs::path program = prog_ / "calvenor";
  std::ofstream(program) << "program";
  std::tm when{};
  when.tm_year = 2024 - 1900;
  // Months count from 0 in std::tm and years from 1900, so 1 means February.
  when.tm_mon = 1;
  when.tm_mday = 2;
  when.tm_hour = 12;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  when.tm_isdst = -1;
  const auto system = std::chrono::system_clock::from_time_t(std::mktime(&when));
  // The file clock may count from another starting point than the system clock, so the time is
  // carried over as an age: now minus the age on the file clock gives the same moment. Noon leaves
  // hours to spare on both sides of the date.
  const auto age = std::chrono::system_clock::now() - system;
  fs::last_write_time(program, fs::file_time_type::clock::now() -
                                   std::chrono::duration_cast<fs::file_time_type::duration>(age));
  EXPECT_EQ(AboutVersionLine(Paths.ProgramDir.view()), GetText(2) + " 6.1      (2 Feb 24)");

  ShowStartupSplash();
  EXPECT_EQ(AboutBox->Version->Caption(), AboutVersionLine(Paths.ProgramDir.view()));
}

TEST_F(AboutBoxTest, InstalledAsTheStartUpNotice) {
  InstallAboutBoxSplash();
  // Both hooks must be filled before they are called below.
  ASSERT_TRUE(StartupServices.ShowSplash);
  ASSERT_TRUE(StartupServices.CloseSplash);
  StartupServices.ShowSplash();
  ASSERT_NE(AboutBox, nullptr);
  EXPECT_TRUE(AboutBox->Visible());
  StartupServices.CloseSplash();
  EXPECT_EQ(AboutBox, nullptr);
  StartupServices.CloseSplash();  // nothing left to close
}

TEST_F(AboutBoxTest, PicturesOfTheNoticeAndTheBox) {
  // Yesterday as the last day used brings the backup line into the picture.
  MainConfig.LastDayUsed = int16_t(State.Today - 1);
  const std::string notice = ImagePath("about-startup-notice.png");
  const std::string menu = ImagePath("about-box.png");
  ShowStartupSplash();
  ASSERT_NE(AboutBox, nullptr);
  EXPECT_TRUE(AboutBox->SaveFormImage(notice));
  CloseStartupSplash();

  test::TestUi ui;
  ui.Form("TAboutBox", [&](TForm& f) {
    EXPECT_TRUE(f.SaveFormImage(menu));
    // Ends the modal box; without a result CreateForm would not return.
    f.SetModalResult(platform::mrOk);
  });
  AboutFromMenu = 1;
  platform::CreateForm<TAboutBox>(nullptr)->Free();
  for (const std::string& png : {notice, menu}) {
    ASSERT_TRUE(fs::exists(png)) << png;
    // A PNG file starts with one non-text byte followed by these three letters, hence the offset
    // of 1.
    EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
  }
}

}  // namespace
}  // namespace calvenor
