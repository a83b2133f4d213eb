/*
 * Tests the settings window and the routines behind it, first the parsing and rights functions
 * alone, then the window as a whole. The window fixture writes a main settings file for a small
 * office into a temporary directory and fills the global settings. Open shows the window and hands
 * it to a lambda, which edits controls and ends with OK or Cancel. Most results are then read from
 * the files at fixed byte offsets, apart from the program's record layouts, and messages are
 * answered from a prepared list whose texts are checked.
 */
#include "admin/configeditor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/password.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "core/typeletters.h"
#include "events/schdedit.h"
#include "office/citytime.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

// ---------------------------------------------------------------------------
// Bytes of a record file at their offsets, read without the program's
// record layouts.

uint8_t ByteAt(const std::string& bytes, size_t off) { return uint8_t(bytes.at(off)); }
// Low byte first: 730 is stored as DA 02, and 218 + 2 * 256 gives 730 again.
int16_t Int16At(const std::string& bytes, size_t off) {
  return int16_t(ByteAt(bytes, off) | (ByteAt(bytes, off + 1) << 8));
}
// The byte at the offset is the length and the text follows it; whatever lies behind that length
// is not looked at.
std::string StringAt(const std::string& bytes, size_t off) { return bytes.substr(off + 1, ByteAt(bytes, off)); }
// Copies the six bytes of a Real48 and lets the type convert them. Unlike at(), the copy checks no
// bounds, so six bytes must exist from the offset on.
double RealAt(const std::string& bytes, size_t off) {
  Real48 r;
  std::memcpy(r.bytes.data(), bytes.data() + off, 6);
  return r.value();
}

// ---------------------------------------------------------------------------
// Routines

TEST(ConfigEditorRights, WhoMayChangeWhat) {
  struct Case {
    const char* name;
    const char* storedMain;
    const char* user;
    bool remoteNamed, inSecondDir;
    bool shared, mainUser;
  };
  // The shared right goes to the main user, to anybody while there is none, and to someone offline
  // from the second directory unless that directory itself is being worked in. Changing the main
  // user depends on the first two rules alone.
  const Case cases[] = {
      {"the main user", "AB", "AB", false, false, true, true},
      {"another user", "AB", "CD", false, false, false, false},
      {"no main user", "", "CD", false, false, true, true},
      {"offline in the second directory", "AB", "CD", true, false, true, false},
      {"working in the second directory itself", "AB", "CD", true, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedSettingsRight(c.storedMain, c.user, c.remoteNamed, c.inSecondDir), c.shared) << c.name;
    EXPECT_EQ(MainUserChangeRight(c.storedMain, c.user), c.mainUser) << c.name;
  }
}

// Turns texts of letter, degrees, minutes and seconds into degrees, with north and west positive
// and south and east negative.
TEST(ConfigEditorRoutines, LocationTextsAsSignedDegrees) {
  struct Case {
    const char* text;
    double degrees;
  };
  // S:33:52:00 gives -(33 + 52/60), about -33.867. Parts left out count as zero, as in N:51, and a
  // text without a direction letter followed by a colon gives 0.
  const Case cases[] = {
      {"S:33:52:00", -(33 + 52.0 / 60)}, {"N:40:42:46", 40 + 42.0 / 60 + 46.0 / 3600}, {"W:074:00:21", 74 + 21.0 / 3600},
      {"E:151:12:30", -(151 + 12.0 / 60 + 30.0 / 3600)}, {"N:00:00:00", 0}, {"0:12:00:00", 0}, {"N12:00", 0},
      {"N:51", 51}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ParseLatLong(c.text), c.degrees, 1e-9) << c.text;
}

TEST(ConfigEditorRoutines, GroupMembersFromTheCell) {
  // Starts as true, so the check below shows that the call itself clears it.
  bool overflow = true;
  auto m = ParseGroupMembers("ab, cd,,ef", overflow);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(m[0], "AB");
  EXPECT_EQ(m[1], "CD");
  // The empty place between two commas is kept, so EF stays fourth and does not move up.
  EXPECT_EQ(m[2], "");
  EXPECT_EQ(m[3], "EF");
  m = ParseGroupMembers("abcd;x", overflow);
  EXPECT_EQ(m[0], "ABC");  // a member holds 3 characters
  EXPECT_EQ(m[1], "X");
  // Builds the letters A to P separated by commas, one member more than the fifteen that a group
  // holds.
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += (i ? "," : "") + std::string(1, char('A' + i));
  m = ParseGroupMembers(sixteen, overflow);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(m[14], "O");  // the fifteenth is kept, the sixteenth is not

  std::array<ShortString<3>, 15> stored;
  stored[0] = "AB";
  stored[2] = "EF";
  // Joining leaves out empty places, so the gap at index 1 does not produce two commas in a row.
  EXPECT_EQ(JoinGroupMembers(stored), "AB,EF");
}

// One field holds both the number of beeps and an optional sound file, and these checks cover
// writing it and reading it back.
TEST(ConfigEditorRoutines, AlarmBeepsField) {
  EXPECT_EQ(AlarmBeepsText(3, ""), "3");
  // The count follows the file behind a slash, except for a single play, where the path stands
  // alone.
  EXPECT_EQ(AlarmBeepsText(4, "/snd/bell.wav"), "/snd/bell.wav /4");
  EXPECT_EQ(AlarmBeepsText(1, "/snd/bell.wav"), "/snd/bell.wav");
  struct Case {
    const char* text;
    bool blank, count;
    int beeps;
    const char* file;
  };
  // A slash separates a count only when a number follows it. In bell.wav/ nothing follows, so the
  // slash stays in the name, and in /snd/bell.wav the slashes belong to the path. A blank field
  // counts as 5 beeps.
  const Case cases[] = {
      {"  ", true, false, 5, ""},
      {"3", false, true, 3, ""},
      {"bell.wav / 4", false, false, 4, "bell.wav"},
      {"bell.wav/", false, false, 1, "bell.wav/"},
      {"/snd/bell.wav /12", false, false, 12, "/snd/bell.wav"},
      {"/snd/bell.wav", false, false, 1, "/snd/bell.wav"},
      {"bell.wav", false, false, 1, "bell.wav"},
  };
  for (const Case& c : cases) {
    const TAlarmBeepsEntry e = ParseAlarmBeeps(c.text);
    EXPECT_EQ(e.Blank, c.blank) << c.text;
    EXPECT_EQ(e.Count, c.count) << c.text;
    EXPECT_EQ(e.Beeps, c.beeps) << c.text;
    EXPECT_EQ(e.SoundFile, c.file) << c.text;
  }
}

// Returns 0 when the names are usable and otherwise the number of the message to show: 1981 for an
// empty name, 150 for two names with the same first letter, whether the second is another editable
// name or a fixed one. The letters matter because events are stored with them.
TEST(ConfigEditorRoutines, TypeNamesNeedDistinctFirstLetters) {
  const std::array<std::string, 5> fixed = {"Holiday", "Deadline", "Reminder", "Log", "Expense"};
  EXPECT_EQ(CheckTypeNames({"To do", "Meeting", "Overnight"}, fixed), 0);
  EXPECT_EQ(CheckTypeNames({"To do", "", "Overnight"}, fixed), 1981);
  EXPECT_EQ(CheckTypeNames({"To do", "Task", "Overnight"}, fixed), 150);
  EXPECT_EQ(CheckTypeNames({"To do", "Holiday", "Overnight"}, fixed), 150);
  EXPECT_EQ(CheckTypeNames({"To do", "meeting", "Meet"}, fixed), 0);  // case counts
}

// ---------------------------------------------------------------------------
// The window

class ConfigEditorTest : public ::testing::Test {
 protected:
  // The order matters here: paths come before files, and the main settings are complete before
  // they are written. Personal settings are set up afterwards in memory, so no personal file
  // exists until a test saves.
  void SetUp() override {
    // Static, so the texts are loaded once for all tests of the fixture, while each test still
    // checks that it worked.
    static const bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    // Sends the per-user state into a temporary directory, away from that of the person running
    // the tests.
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    Paths = TPathTable{};
    Paths.DataDir = data_.str();
    Paths.ProgramTitle = "Calvenor";
    // Has to follow the assignment of DataDir, from which the other paths are made.
    ASSERT_TRUE(SetDataDirPaths());
    fs::create_directories(Paths.BulletinDir.str());
    State = TStartupState{};
    State.Today = DayNumberOfDate(2005, 3, 10);
    // Same day as State.Today above, so that code asking the clock and code using the stored day
    // agree.
    platform::SetTestClock({2005, 3, 10, 14, 5, 0, 0});
    // Ends a wait for a locked file by giving up, so a test with a held lock does not hang.
    SetLockWaitUi(&giveUp_);
    InitMainConfig();
    const char* initials[] = {"AB", "CD", "EF"};
    const char* names[] = {"Anna Berg", "Carl Dunn", "Eva Fox"};
    for (size_t j = 0; j < 3; ++j) {
      MainConfig.EmployeeInitials[j] = initials[j];
      MainConfig.EmployeeNames[j] = names[j];
    }
    MainConfig.EmployeeRates[0][0] = 80.0;
    MainConfig.GroupCodes[0] = "ALL";
    MainConfig.GroupMembers[0][0] = "AB";
    MainConfig.GroupMembers[0][1] = "CD";
    MainConfig.MainUserInitials = "AB";
    MainConfig.LastInvoiceNumber = 41;
    // The rights go by this copy of the stored main user, so it has to match the initials written
    // to the file.
    StoredMainUserInitials = "AB";
    for (size_t i = 0; i < 3; ++i) Tables.EventTypeNames[i] = GetText(127 + int(i));
    const char* fixed[] = {"Holiday", "Deadline", "Reminder", "Log", "Expense"};
    for (size_t i = 0; i < 5; ++i) Tables.EventTypeNames[3 + i] = fixed[i];
    // As the start-up reads them: Monday first.
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (size_t i = 0; i < 7; ++i) Tables.DayNames[i] = days[i];
    // Writes the global settings as they stand now. Tests that compare the file before and after
    // depend on this state.
    ASSERT_TRUE(WriteMainConfig("T"));
    InitPersonalConfig(DesktopDefaults{});
    PersonalConfig.WorkDayBegin = 800;
    PersonalConfig.WorkDayEnd = 1730;
    PersonalConfig.AlarmBeeps = 2;
    // Comes last among the user settings: it selects AB and points the personal path at that
    // user's file.
    SignInAs("AB");
    State.OnNetwork = true;
  }
  // The settings are globals and outlive the fixture, so they are emptied here. The wait handler
  // is a member of the fixture and has to be unhooked before it is destroyed.
  void TearDown() override {
    SetLockWaitUi(nullptr);
    platform::ClearTestClock();
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
    MainConfig = TMainConfig{};
    PersonalConfig = TPersonalConfig{};
    StoredMainUserInitials.clear();
    SetupMode = false;
  }
  // Sets the current initials and the matching paths together; changing one alone would save one
  // user's settings in another's file. The assertion ends this helper, not the calling test.
  void SignInAs(const char* initials) {
    State.CurrentUserInitials = initials;
    ASSERT_TRUE(SetUserPaths(initials));
  }
  std::string MainFile() { return test::ReadFile(Paths.MainConfigPath.str()); }
  // Gives an empty string when there is no file, so a test can tell that nothing was stored.
  std::string PersonalFile() {
    return fs::exists(Paths.PersonalConfigPath.str()) ? test::ReadFile(Paths.PersonalConfigPath.str()) : "";
  }
  // Shows the editor; `whileShown` works it and ends with OK or Cancel.
  void Open(std::function<void(TCustom&)> whileShown) {
    // The handler is registered under the form's name and runs when ShowConfigEditor shows that
    // form.
    test::TestUi ui;
    ui.Form("TCustom", [&](TForm& f) {
      auto& c = static_cast<TCustom&>(f);
      whileShown(c);
      // If the lambda leaves the window open, for example after a refused OK, it is closed here so
      // that ShowConfigEditor returns.
      if (c.ModalResult() == platform::mrNone) c.SetModalResult(platform::mrAbort);
    });
    ShowConfigEditor();
  }

  test::TempDir state_;
  test::TempDir data_;
  test::GiveUpWaitUi giveUp_;
};

// Changes nearly every control, saves once, and checks each value at its place in the two files. A
// field stored in the wrong place shows up here even if the program would read it back
// consistently.
TEST_F(ConfigEditorTest, EveryFieldChangedIsStoredAtItsOffset) {
  test::MessageBoxes boxes;
  Open([](TCustom& f) {
    EXPECT_TRUE(f.SharedRight());
    EXPECT_EQ(f.EmpGrid->Cells(0, 1), "AB");
    EXPECT_EQ(f.EmpGrid->Cells(2, 1), "80.00");
    EXPECT_EQ(f.GrpGrid->Cells(1, 1), "AB,CD");
    EXPECT_EQ(f.WorkDayBeginTime->Text(), FormatTime(800, true, false, true));
    EXPECT_EQ(f.MaxBeeps->Text(), "alarm.wav /2");  // the default sound, played twice
    // Personal settings.
    f.EuroTm->SetChecked(true);
    f.MondayBtn->SetChecked(true);
    f.AlarmCheckBox->SetChecked(true);
    f.Reminders->SetChecked(true);
    // A number alone replaces the sound shown before, so the file has to hold 3 beeps and an empty
    // sound name.
    f.MaxBeeps->SetText("3");
    f.AlrmIntvl->SetText("10");
    f.ReAlrmIntvl->SetText("5");
    f.Muslim->SetChecked(true);
    f.Christian->SetChecked(true);
    f.ChristmasEaster->SetChecked(true);  // unchecks Christian
    EXPECT_FALSE(f.Christian->Checked());
    f.JulianDateCheckBox->SetChecked(true);
    f.JulianWeekCheckBox->SetChecked(true);
    f.AutoDetailCheckBox->SetChecked(true);
    f.PicsBtn->SetChecked(true);
    f.PartitionCheckBox->SetChecked(true);
    f.PartitionInterval->SetText("15");
    f.Jewish->SetChecked(true);
    f.ReportRelig->SetChecked(true);  // stored at once
    f.PasswordCheckBox->SetChecked(true);
    f.WorkDayBeginTime->SetText("0730");
    // Setting the text does not leave the field, so the exit handler is called directly; it is
    // what checks the time and takes it over.
    f.WorkDayTimeExit(f.WorkDayBeginTime);
    f.WorkDayEndTime->SetText("1800");
    f.WorkDayTimeExit(f.WorkDayEndTime);
    f.ChrgTimeIntvl1->SetText("0.25");
    f.ChrgTimeIntvl2->SetText("1.5");
    // Shared settings.
    f.TermSubsGrid->SetCells(1, 0, "Matter");
    // Rows 0 and 1 are the words for project and employee, rows 2 to 4 the three type names, and
    // rows 5 to 12 the eight extra terms.
    f.TermSubsGrid->SetCells(1, 1, "  ");  // blank: the default
    f.TermSubsGrid->SetCells(1, 5, "Court");
    f.TermSubsGrid->SetCells(1, 12, "Fee");
    f.TermSubsGrid->SetCells(1, 6, " ");  // a blank extra term stays blank
    f.TermSubsGrid->SetCells(1, 3, "Appointment");
    f.TermSubsGrid->SetCells(1, 4, "Away");
    // Grid row 5 is to become the fourth employee, slot 3 in the file, because the empty row 4 is
    // closed up on saving.
    f.EmpGrid->SetCells(0, 5, "gh");  // rows 4 empty: closed up
    f.EmpGrid->SetCells(1, 5, "Gus Hill");
    f.EmpGrid->SetCells(2, 5, "12.5");
    // The last column says whether the employee goes to the ledger; "no" has to set
    // EmployeeNoLedger.
    f.EmpGrid->SetCells(7, 5, "no");
    f.GrpGrid->SetCells(0, 2, "sal");
    f.GrpGrid->SetCells(1, 2, "ab, cd,,ef");
    f.DragDeadLn->SetChecked(true);
    f.DragRmndr->SetChecked(false);
    f.dragConfirm->SetChecked(true);
    f.AutoUpdateGL->SetChecked(true);
    f.DoubleEntry->SetChecked(true);
    f.DragPlan->SetChecked(true);
    f.IntFree->SetText("30");
    f.Tax->SetText("7.5");
    f.RiseSetCheckBox->SetChecked(true);
    f.latitude->SetText("S:33:52:00");
    f.Longitude->SetText("E:151:12:00");
    // Leaving the box turns both texts into degrees that wait in the window for the save.
    f.latlongboxExit(f.latlongbox);
    EXPECT_EQ(MainConfig.LatitudeText.str(), "");  // not in memory before the save
    // A simulated mouse click, so the button's own path is tested and not just its handler.
    platform::SimulateClick(f.OKbtn, 5, 5);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  EXPECT_TRUE(boxes.Shown().empty());

  const std::string p = PersonalFile();
  // The size comes first, since the offsets below mean something only in a record of the expected
  // length.
  ASSERT_EQ(p.size(), 1024u);
  EXPECT_EQ(ByteAt(p, 109), 1);  // EuroTimes
  EXPECT_EQ(ByteAt(p, 108), 1);  // WeekStartsMonday
  EXPECT_EQ(ByteAt(p, 114), 1);  // EventAlarms
  EXPECT_EQ(ByteAt(p, 113), 1);  // Reminders
  EXPECT_EQ(Int16At(p, 94), 3);  // AlarmBeeps
  EXPECT_EQ(StringAt(p, 901), "");  // AlarmSound
  EXPECT_EQ(Int16At(p, 96), 10);  // AlarmLeadMinutes
  EXPECT_EQ(ByteAt(p, 942), 5);   // ReAlarmMinutes
  EXPECT_EQ(ByteAt(p, 116), 1);   // MuslimDates
  EXPECT_EQ(ByteAt(p, 118), 0);   // ChristianDates
  EXPECT_EQ(ByteAt(p, 251), 1);   // ChristmasEaster
  // Stored as a string and not as a flag: ticked means a single blank.
  EXPECT_EQ(StringAt(p, 81), " ");  // JulianDates
  EXPECT_EQ(ByteAt(p, 139), 1);   // JulianWeeks
  EXPECT_EQ(ByteAt(p, 872), 1);   // AutoDetail
  EXPECT_EQ(ByteAt(p, 137), 1);   // FillSquares
  EXPECT_EQ(ByteAt(p, 250), 1);   // PicsInSquares
  EXPECT_EQ(ByteAt(p, 91), 15);   // PartitionMinutes
  EXPECT_EQ(ByteAt(p, 249), 1);   // PartitionChanged
  EXPECT_DOUBLE_EQ(RealAt(p, 143), 0.25);  // ChargeInterval1
  EXPECT_DOUBLE_EQ(RealAt(p, 149), 1.5);   // ChargeInterval2
  EXPECT_EQ(ByteAt(p, 119), 1);   // SunTimes
  EXPECT_EQ(ByteAt(p, 117), 1);   // JewishDates
  EXPECT_EQ(ByteAt(p, 123), 1);   // HolidaysOnReports
  EXPECT_EQ(ByteAt(p, 136), 1);   // AskPassword
  EXPECT_EQ(Int16At(p, 40), 730);   // WorkDayBegin
  EXPECT_EQ(Int16At(p, 42), 1800);  // WorkDayEnd

  const std::string m = MainFile();
  ASSERT_EQ(m.size(), 6144u);
  EXPECT_EQ(StringAt(m, 4628), "Matter");           // ProjectTerm
  // A blank word for employee falls back to its default, unlike the blank extra term further down,
  // which stays empty.
  EXPECT_EQ(StringAt(m, 4692), GetText(136));       // EmployeeTerm, the default
  EXPECT_EQ(StringAt(m, 4830), "Court");            // ExtraTerms[0]
  // Each term takes 16 bytes, and grid row 12 is extra term 12 - 5 = 7.
  EXPECT_EQ(StringAt(m, 4830 + 7 * 16), "Fee");     // ExtraTerms[7]
  EXPECT_EQ(StringAt(m, 4830 + 16), "");            // ExtraTerms[1]
  EXPECT_EQ(StringAt(m, 4644), GetText(127));       // EventTypeName1
  // The second type name lies behind the third in the record, at 4676 against 4660, so the order
  // of the grid is not that of the file.
  EXPECT_EQ(StringAt(m, 4676), "Appointment");      // EventTypeName2
  EXPECT_EQ(StringAt(m, 4660), "Away");             // EventTypeName3
  EXPECT_EQ(ByteAt(m, 4612), 1);                    // DoubleEntry
  EXPECT_EQ(ByteAt(m, 4605), 1);                    // DragPlanDeadlines
  EXPECT_EQ(StringAt(m, 4739), "E:151:12:00");      // LongitudeText
  // Initials take 4 bytes each, a length and three characters, so slot 3 starts at 6 + 12 = 18.
  // Names take 21 bytes each.
  EXPECT_EQ(StringAt(m, 6 + 3 * 4), "GH");          // EmployeeInitials[3]
  EXPECT_EQ(StringAt(m, 206 + 3 * 21), "Gus Hill");  // EmployeeNames[3]
  // An employee has five rates of six bytes, 30 in all, which puts the first rate of slot 3 at
  // 1256 + 90 = 1346.
  EXPECT_DOUBLE_EQ(RealAt(m, 1256 + 3 * 30), 12.5);  // EmployeeRates[3][0]
  EXPECT_DOUBLE_EQ(RealAt(m, 1256), 80);             // EmployeeRates[0][0] kept
  EXPECT_EQ(ByteAt(m, 4975 + 3), 1);                 // EmployeeNoLedger[3]
  EXPECT_EQ(ByteAt(m, 4975 + 0), 0);
  EXPECT_EQ(StringAt(m, 3256 + 4), "SAL");           // GroupCodes[1]
  // A group holds fifteen members of 4 bytes, so the second group starts 60 bytes on. Its third
  // member is empty because the cell had two commas in a row.
  EXPECT_EQ(StringAt(m, 3336 + 60 + 0), "AB");       // GroupMembers[1][0]
  EXPECT_EQ(StringAt(m, 3336 + 60 + 4), "CD");
  EXPECT_EQ(StringAt(m, 3336 + 60 + 8), "");
  EXPECT_EQ(StringAt(m, 3336 + 60 + 12), "EF");
  EXPECT_EQ(ByteAt(m, 4603), 1);  // DragDeadlines
  EXPECT_EQ(ByteAt(m, 4604), 0);  // DragReminders
  EXPECT_EQ(ByteAt(m, 4606), 1);  // ConfirmDragging
  EXPECT_EQ(ByteAt(m, 4611), 1);  // AutoUpdateGL
  EXPECT_EQ(ByteAt(m, 4803), 30);  // InterestFreeDays
  EXPECT_DOUBLE_EQ(RealAt(m, 4804), 7.5);  // TaxRate
  EXPECT_EQ(StringAt(m, 4726), "S:33:52:00");  // LatitudeText
  EXPECT_NEAR(RealAt(m, 4708), -(33 + 52.0 / 60), 1e-9);
  EXPECT_NEAR(RealAt(m, 4714), -(151 + 12.0 / 60), 1e-9);
  EXPECT_EQ(StringAt(m, 4799), "AB");  // MainUserInitials
  // The save updates the settings in memory as well, so the running program goes on with the new
  // word.
  EXPECT_EQ(MainConfig.ProjectTerm.str(), "Matter");
}

// Types through the grid's cell editor, as a user would, where other tests set the cells directly.
// Cancel has to notice the typing and ask, and the save afterwards has to store the row.
TEST_F(ConfigEditorTest, AnEmployeeTypedIntoTheGridIsStored) {
  test::MessageBoxes boxes;
  boxes.Answer(2);  // Cancel after typing asks first; No
  Open([](TCustom& f) {
    f.EmpGrid->SetFocus();
    // Entering the employee table is enough to ask for the in/out board to be rebuilt on saving.
    EXPECT_TRUE(f.LocateRebuildPending);
    EXPECT_TRUE(f.MenuEditInsert->Enabled());
    f.EmpGrid->SetRow(4);
    f.EmpGrid->SetCol(0);
    // The cell editor is opened before typing and closed before moving on, so that the text is in
    // the cell when the selection handler looks at it.
    f.EmpGrid->SetEditorMode(true);
    platform::SimulateTyping(f.EmpGrid, "gh");
    f.EmpGrid->SetEditorMode(false);
    f.EmpGrid->SetCol(1);  // leaving the initials cell
    EXPECT_EQ(f.EmpGrid->Cells(0, 4), "GH");
    f.EmpGrid->SetEditorMode(true);
    platform::SimulateTyping(f.EmpGrid, "Gus Hill");
    f.EmpGrid->SetEditorMode(false);
    EXPECT_TRUE(f.SettingsChanged);
    platform::SimulateClick(f.CancelBtn, 5, 5);
    // The question was answered with No, so the window stays and the typed row can still be saved.
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    platform::SimulateClick(f.OKbtn, 5, 5);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string m = MainFile();
  EXPECT_EQ(StringAt(m, 6 + 3 * 4), "GH");
  EXPECT_EQ(StringAt(m, 206 + 3 * 21), "Gus Hill");
  EXPECT_EQ(test::ReadFile(data_ / "EMPGH"), "1");  // the in/out board was rebuilt
}

// Each week-start button is captioned with its own day and ticked as the
// file says.
TEST_F(ConfigEditorTest, TheWeekStartButtonsNameTheirDays) {
  // Both settings are tried, because one alone could not tell a button that follows the file from
  // one with a fixed state.
  for (const uint8_t monday : {uint8_t(0), uint8_t(1)}) {
    PersonalConfig.WeekStartsMonday = monday;
    Open([monday](TCustom& f) {
      EXPECT_EQ(f.SundayBtn->Caption(), "Sunday");
      EXPECT_EQ(f.MondayBtn->Caption(), "Monday");
      EXPECT_EQ(f.MondayBtn->Checked(), monday == 1);
      EXPECT_EQ(f.SundayBtn->Checked(), monday == 0);
      f.SetModalResult(platform::mrCancel);
    });
  }
}

// A row with a name (or rates) and no initials is refused with a word on
// what is missing; nothing is stored until it is mended.
TEST_F(ConfigEditorTest, AnEmployeeWithoutInitialsIsRefused) {
  test::MessageBoxes boxes;
  boxes.Answer(1);
  const std::string before = MainFile();
  Open([](TCustom& f) {
    f.EmpGrid->SetCells(1, 5, "Nora Nobody");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    // The cursor goes to the first column of the row at fault, the place where the initials have
    // to be typed.
    EXPECT_EQ(f.EmpGrid->Row(), 5);
    EXPECT_EQ(f.EmpGrid->Col(), 0);
    EXPECT_EQ(f.EmpGrid->Cells(1, 5), "Nora Nobody") << "the row is kept for mending";
    f.EmpGrid->SetCells(0, 5, "NN");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(2905) + "5 (Nora Nobody)" + GetText(2906)});
  EXPECT_NE(MainFile(), before);
  // Mended in grid row 5 but stored in slot 3, as the empty row 4 is closed up.
  EXPECT_EQ(StringAt(MainFile(), 6 + 3 * 4), "NN");
}

TEST_F(ConfigEditorTest, ASaveKeepsWhatAnotherStationStoredMeanwhile) {
  // Another station's billing run drew invoice 42 after this one read 41.
  TMainConfig other = MainConfig;
  other.LastInvoiceNumber = 42;
  {
    // WriteMainConfig writes the global record, so the other station's copy is put in its place
    // for one write and this station's copy, still with invoice 41, is put back.
    const TMainConfig mine = MainConfig;
    MainConfig = other;
    ASSERT_TRUE(WriteMainConfig("T"));
    MainConfig = mine;
  }
  Open([](TCustom& f) {
    f.TermSubsGrid->SetCells(1, 0, "Matter");
    f.OKBtnClick(f.OKbtn);
  });
  const std::string m = MainFile();
  EXPECT_EQ(StringAt(m, 4628), "Matter");
  // The save has to bring its changes into the record as the file now holds it. Writing back its
  // own copy whole would set the number to 41 again, and an invoice number would be used twice.
  EXPECT_EQ(ByteAt(m, 4820), 42);
}

TEST_F(ConfigEditorTest, CancelStoresNothingAndAsksOnlyAfterAChange) {
  const std::string before = MainFile();
  // The editor opens in the form area and is counted among the open
  // windows while it is shown.
  EditorOpener.FormAreaLeft = 37;
  // Places the form area away from the corner, so the position check cannot be met by a window
  // that simply opens at 0, 0.
  EditorOpener.FormAreaTop = 61;
  Open([](TCustom& f) {
    // (brought inside the screen where the form area would push it out)
    const platform::TRect at =
        platform::FitWindowInArea(platform::Bounds(37, 61, f.Width(), f.Height()), platform::Screen()->WorkAreaRect());
    EXPECT_NEAR(f.Left(), at.Left, 4) << "its frame may stand a little out";
    EXPECT_NEAR(f.Top(), at.Top, 4);
    EXPECT_NE(EditorOpener.OpenScreens & 64, 0);
    f.OKBtnClick(f.CancelBtn);
    EXPECT_EQ(f.ModalResult(), platform::mrCancel);
  });
  EXPECT_EQ(EditorOpener.OpenScreens & 64, 0);
  // TearDown does not reset the opener, so the form area is put back here for the tests that
  // follow.
  EditorOpener.FormAreaLeft = EditorOpener.FormAreaTop = 0;
  {
    test::MessageBoxes boxes;
    // 2 answers No and 1 answers Yes, in the order in which the questions come.
    boxes.Answer(2).Answer(1);
    Open([](TCustom& f) {
      f.TermSubsGrid->SetCells(1, 0, "Matter");
      f.Tax->SetText("9");
      f.Muslim->SetChecked(true);
      platform::SimulateClick(f.CancelBtn, 5, 5);  // No: the window stays
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      platform::SimulateClick(f.CancelBtn, 5, 5);
      EXPECT_EQ(f.ModalResult(), platform::mrCancel);
    });
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0], GetText(28));
  }
  EXPECT_EQ(MainFile(), before);
  // The personal file does not even exist, so Cancel has not written the ticked box either.
  EXPECT_EQ(PersonalFile(), "");
  EXPECT_EQ(MainConfig.ProjectTerm.str(), GetText(137));
}

// Who may change which controls, and what OK stores for each.
TEST_F(ConfigEditorTest, RightsTable) {
  struct Case {
    const char* name;
    const char* storedMain;
    const char* user;
    bool remoteNamed;
    bool shared, mainUser;
  };
  const Case cases[] = {
      {"main user", "AB", "AB", false, true, true},
      {"other user", "AB", "CD", false, false, false},
      {"no main user", "", "CD", false, true, true},
      {"offline in the second directory", "AB", "CD", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainConfig.MainUserInitials = c.storedMain;
    // The main user is set in memory, in the stored copy and, by the write below, in the file, so
    // all three agree before the window opens.
    StoredMainUserInitials = c.storedMain;
    ASSERT_TRUE(WriteMainConfig("T"));
    const std::string before = MainFile();
    SignInAs(c.user);
    State.OnNetwork = true;
    Paths.RemoteDir = c.remoteNamed ? data_.str() : "";
    Open([&](TCustom& f) {
      EXPECT_EQ(f.SharedRight(), c.shared);
      EXPECT_EQ(f.MainUserRight(), c.mainUser);
      for (platform::TWinControl* w : std::initializer_list<platform::TWinControl*>{
               f.EmpGrid, f.GrpGrid, f.TermSubsGrid, f.AutoUpdateGL, f.DoubleEntry, f.Tax, f.IntFree})
        EXPECT_EQ(w->Enabled(), c.shared) << w->Name();
      EXPECT_EQ(f.MultiUserCheckBox->Enabled(), c.mainUser);
      EXPECT_EQ(f.MainUserInitials->Enabled(), c.mainUser);
      // Whatever reaches the controls, only the right decides: unticking
      // "several users" gives nobody the right.
      f.MultiUserCheckBox->SetChecked(false);
      f.TermSubsGrid->SetCells(1, 0, "Matter");
      f.Muslim->SetChecked(true);
      f.OKBtnClick(f.OKbtn);
      EXPECT_EQ(f.ModalResult(), platform::mrOk);
    });
    EXPECT_EQ(ByteAt(PersonalFile(), 116), 1);  // the personal record in every case
    const std::string after = MainFile();
    // The new word is in the file exactly when the user has the shared right; the controls were
    // filled in for everybody.
    EXPECT_EQ(StringAt(after, 4628) == "Matter", c.shared);
    if (!c.shared) {
      EXPECT_EQ(after, before);
    }
    // Only the main user (or anybody while there is none) changes the main
    // user; unticking "several users" then empties it.
    EXPECT_EQ(StringAt(after, 4799), c.mainUser ? "" : c.storedMain);
    // Unticking "several users" takes effect on the running session too, but only for someone who
    // may change the main user.
    EXPECT_EQ(State.OnNetwork, !c.mainUser);
    // Removed so that the next case has to write its own personal file and cannot pass on this
    // one.
    ASSERT_TRUE(platform::DeleteFile(Paths.PersonalConfigPath.str()).ok());
    // The next case writes the global settings to the file first. With Matter still in memory it
    // would be stored before the window opens, and a user without the right would seem to have
    // saved it.
    MainConfig.ProjectTerm = GetText(137);
  }
}

// With a password set, changes to shared settings ask for it on OK. A wrong one stores nothing and
// leaves the window open, so the user can try again.
TEST_F(ConfigEditorTest, TheMainUsersPasswordIsAskedBeforeTheSharedSave) {
  ASSERT_TRUE(SetPassword("Secret"));
  const std::string before = MainFile();
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    // Registered by hand and not through Open, because the password window needs handlers too. Its
    // two handlers are used in turn: the first OK meets the wrong password, the second the right
    // one.
    test::TestUi ui;
    ui.Form("TCustom", [](TForm& form) {
      auto& f = static_cast<TCustom&>(form);
      f.TermSubsGrid->SetCells(1, 0, "Matter");
      f.OKBtnClick(f.OKbtn);  // a wrong password: nothing stored, the window stays
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      f.OKBtnClick(f.OKbtn);  // the right one
      EXPECT_EQ(f.ModalResult(), platform::mrOk);
    });
    ui.Form("TMainUserPasswordDlg", [](TForm& d) {
      auto& p = static_cast<TMainUserPasswordDlg&>(d);
      // Differs from the password in one capital letter, so it also shows that case counts.
      p.PasWrd->SetText("secret");
      EXPECT_TRUE(p.SaveFormImage(test::TestImagePath("config-editor-password.png").string()));
      p.OKbtn->Click();
    });
    ui.Form("TMainUserPasswordDlg", [](TForm& d) {
      static_cast<TMainUserPasswordDlg&>(d).PasWrd->SetText("Secret");
      static_cast<TMainUserPasswordDlg&>(d).OKbtn->Click();
    });
    ShowConfigEditor();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(2281));
  }
  EXPECT_EQ(StringAt(MainFile(), 4628), "Matter");
  // Personal settings alone need no password.
  Open([](TCustom& f) {
    // No handler for the password window is registered this time, and OK has to succeed without
    // it.
    f.Muslim->SetChecked(true);
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  EXPECT_NE(MainFile(), before);
}

TEST_F(ConfigEditorTest, AMainUserMustBeAnEmployeeAndSeveralUsersNeedOne) {
  test::MessageBoxes boxes;
  boxes.Answer(1).Answer(1);
  const std::string before = MainFile();
  Open([](TCustom& f) {
    // ZZ is not among the employees AB, CD and EF. The empty field afterwards fails for another
    // reason: the window still stands at several users, and these need a main user.
    f.MainUserInitials->SetText("zz");
    f.TermSubsGrid->SetCells(1, 0, "Matter");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    f.MainUserInitials->SetText("");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
  });
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0], GetText(2020));
  EXPECT_EQ(boxes.Shown()[1], GetText(2022) + " Calvenor.");
  EXPECT_EQ(MainFile(), before);
  // The refusal comes before any writing, so the personal settings are not stored on their own.
  EXPECT_EQ(PersonalFile(), "");
  EXPECT_EQ(MainConfig.ProjectTerm.str(), GetText(137));
}

// A group needs a code and at least two members, and at most fifteen. OK is refused otherwise,
// with the cursor on the members of that row.
TEST_F(ConfigEditorTest, GroupChecksStopOk) {
  struct Case {
    const char* code;
    const char* members;
    std::string message;
  };
  // The table below keeps a pointer into this string, so it has to stay alive and unchanged while
  // the cases run.
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += (i ? "," : "") + std::string(1, char('A' + i));
  const Case cases[] = {
      {"SAL", "", GetText(1760) + " 2" + GetText(1761)},
      {"SAL", "AB", GetText(716) + GetText(717)},
      {"SAL", sixteen.c_str(), GetText(1760) + " 2" + GetText(2282)},
  };
  const std::string before = MainFile();
  for (const Case& c : cases) {
    // A new set of answers for each case, so the count of messages starts from zero.
    test::MessageBoxes boxes;
    boxes.Answer(1);
    Open([&](TCustom& f) {
      f.GrpGrid->SetCells(0, 2, c.code);
      f.GrpGrid->SetCells(1, 2, c.members);
      f.OKBtnClick(f.OKbtn);
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      EXPECT_EQ(f.GrpGrid->Row(), 2);
      // Column 1 holds the members, which is what has to be mended in each of these cases.
      EXPECT_EQ(f.GrpGrid->Col(), 1);
      f.OKBtnClick(f.CancelBtn);  // Cancel skips the check (and asks: nothing was marked)
    });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], c.message);
  }
  EXPECT_EQ(MainFile(), before);
}

TEST_F(ConfigEditorTest, RowCommandsAndDuplicateInitials) {
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Open([](TCustom& f) {
    // Fills all twenty rows, so it can be seen what happens to the last one.
    for (int r = 1; r <= 20; ++r) f.GrpGrid->SetCells(0, r, "G" + std::to_string(r));
    // The menu commands act on the grid and row noted in these two fields and not on the focus, so
    // a test can choose them directly.
    f.EmployeeGridActive = false;
    f.GridRow = 3;
    f.MenuEditInsertClick(f.MenuEditInsert);
    EXPECT_EQ(f.GrpGrid->Cells(0, 3), "");
    EXPECT_EQ(f.GrpGrid->Cells(0, 4), "G3");
    // Inserting at row 3 moves the rows below down by one; G20 has no room left and drops out.
    EXPECT_EQ(f.GrpGrid->Cells(0, 20), "G19");
    f.MenuEditDeleteClick(f.MenuEditDelete);
    EXPECT_EQ(f.GrpGrid->Cells(0, 3), "G3");
    EXPECT_EQ(f.GrpGrid->Cells(0, 19), "G19");
    // Deleting closes the gap and leaves the last row empty; G20 does not come back.
    EXPECT_EQ(f.GrpGrid->Cells(0, 20), "");
    f.GridRow = -1;  // no row chosen: nothing happens
    f.MenuEditDeleteClick(f.MenuEditDelete);
    EXPECT_EQ(f.GrpGrid->Cells(0, 3), "G3");

    // Initials typed in lower case become upper case on leaving the cell;
    // a second AB is refused there.
    // The employees' box stands whole above the groups' box, as wide as the
    // column so that the rates show, and entering its grid covers nothing.
    const auto below = [](platform::TControl* upper, platform::TControl* lower) {
      // True when the upper control ends at or before the line where the lower one begins, so the
      // two do not overlap.
      return upper->Top() + upper->Height() <= lower->Top();
    };
    EXPECT_TRUE(below(f.EmpBox, f.GrpBox));
    EXPECT_TRUE(below(f.GrpBox, f.MultiUserBox));
    EXPECT_TRUE(below(f.GrpBox, f.DragBox));
    f.EmpGridEnter(f.EmpGrid);
    EXPECT_TRUE(below(f.EmpBox, f.GrpBox));
    // 50 + 160 + 294 = 504 at least, enough to show the columns without scrolling.
    EXPECT_GE(f.EmpGrid->Width(), 50 + 160 + 6 * 49);  // initials, name and the rate columns
    bool ok = true;
    f.EmpGrid->SetCells(0, 4, "ab");
    // Column comes before row. The first call enters the initials cell and the second leaves it,
    // which is when the initials are checked; ok becomes false when the move is refused.
    f.EmpGridSelectCell(f.EmpGrid, 0, 4, ok);
    f.EmpGridSelectCell(f.EmpGrid, 1, 4, ok);  // leaving the initials cell
    EXPECT_FALSE(ok);
    // The text is put into upper case before the comparison, so "ab" is recognised as the AB
    // already there.
    EXPECT_EQ(f.EmpGrid->Cells(0, 4), "AB");
    f.EmpGrid->SetCells(0, 4, "gh");
    // Leaving the whole grid has to treat the initials as leaving the cell does.
    f.EmpGridExit(f.EmpGrid);
    EXPECT_EQ(f.EmpGrid->Cells(0, 4), "GH");
    EXPECT_TRUE(below(f.EmpBox, f.GrpBox));
    f.SetModalResult(platform::mrCancel);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], "\"AB\" " + GetText(119) + " \"AB\".");
}

// Initials typed a second time and the table left for Save at once: the
// refusal puts the cursor on the row just typed, not on the colleague who
// had the initials first.
TEST_F(ConfigEditorTest, TheRefusalOfInitialsTakenTwicePointsAtTheRowJustTyped) {
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Open([](TCustom& f) {
    f.EmpGridEnter(f.EmpGrid);
    f.EmpGrid->SetCells(0, 1, "AB");
    f.EmpGrid->SetCells(0, 2, "CD");
    bool ok = true;
    // Selects row 5 first, so the window knows which cell was being edited when the grid is left.
    f.EmpGridSelectCell(f.EmpGrid, 0, 5, ok);
    f.EmpGrid->SetCells(0, 5, "cd");
    f.OKbtn->SetFocus();
    f.EmpGridExit(f.EmpGrid);
    // Row 2 had CD first and stays as it is; the row to be changed is the one typed last.
    EXPECT_EQ(f.EmpGrid->Row(), 5);
    EXPECT_EQ(f.EmpGrid->Col(), 0);
    EXPECT_EQ(f.EmpGrid->Cells(0, 2), "CD");
    f.SetModalResult(platform::mrCancel);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], "\"CD\" " + GetText(119) + " \"CD\".");
}

// The begin may not lie after the end and the end not before the begin, except that a begin of
// 2400 stands for no work day and lifts the rule.
TEST_F(ConfigEditorTest, WorkDayTimesKeepTheirOrder) {
  test::MessageBoxes boxes;
  boxes.Answer(1).Answer(1);
  Open([](TCustom& f) {
    // Does what leaving the field would do: sets the text and calls the exit handler with the
    // field as sender.
    auto exitWith = [&](platform::TEdit* e, const std::string& text) {
      e->SetText(text);
      f.WorkDayTimeExit(e);
    };
    exitWith(f.WorkDayBeginTime, "1800");  // after the end: refused
    EXPECT_EQ(PersonalConfig.WorkDayBegin, 800);
    // The refused text is replaced by the old time, so the field and the setting agree again.
    EXPECT_EQ(f.WorkDayBeginTime->Text(), FormatTime(800, true, false, true));
    exitWith(f.WorkDayEndTime, "0700");  // before the begin: refused
    EXPECT_EQ(PersonalConfig.WorkDayEnd, 1730);
    exitWith(f.WorkDayBeginTime, "2400");  // no work day: taken
    EXPECT_EQ(PersonalConfig.WorkDayBegin, 2400);
    exitWith(f.WorkDayEndTime, "0700");  // taken while the begin is 2400
    EXPECT_EQ(PersonalConfig.WorkDayEnd, 700);
    f.SetModalResult(platform::mrCancel);
  });
  // One message for each of the two refusals; the two times taken at 2400 say nothing.
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(ConfigEditorTest, KeysMarkChangesAndCtrlTabLeavesTheGrids) {
  Open([](TCustom& f) {
    EXPECT_FALSE(f.SettingsChanged);
    // The key is passed by reference, and the handler can set it to 0 to show that it has dealt
    // with it.
    uint16_t key = platform::VK_DELETE;
    f.KeyDown(f.MaxBeeps, key, {});
    EXPECT_TRUE(f.SettingsChanged);
    f.SettingsChanged = false;
    key = 'A';
    f.KeyDown(f.MaxBeeps, key, {platform::ssAlt});  // Alt alone: a short cut, no change
    EXPECT_FALSE(f.SettingsChanged);
    f.KeyDown(f.MaxBeeps, key, {});
    EXPECT_TRUE(f.SettingsChanged);
    struct Case {
      platform::TWinControl* from;
      platform::TWinControl* to;
    };
    // Ctrl+Tab goes from the employees to the groups, from there to the week-start buttons, and
    // from the terms to the first box of religious dates.
    for (const Case& c : {Case{f.EmpGrid, f.GrpGrid}, Case{f.GrpGrid, f.SundayBtn}, Case{f.TermSubsGrid, f.Muslim}}) {
      // Set again for each pair, because the handler has cleared it in the round before.
      key = platform::VK_TAB;
      f.KeyDown(c.from, key, {platform::ssCtrl});
      EXPECT_EQ(key, 0);
      EXPECT_TRUE(c.to->Focused()) << c.to->Name();
    }
    f.SetModalResult(platform::mrCancel);
  });
}

TEST_F(ConfigEditorTest, TypeNamesAreCheckedInTheGrid) {
  test::MessageBoxes boxes;
  boxes.Answer(1).Answer(1);
  Open([](TCustom& f) {
    // Row 3 is the second type name, and its H clashes with the fixed name Holiday.
    f.TermSubsGrid->SetCells(1, 3, "Holiday party");
    EXPECT_FALSE(f.CheckTermSubstitutions());
    f.TermSubsGrid->SetCells(1, 3, "");
    EXPECT_FALSE(f.CheckTermSubstitutions());
    f.TermSubsGrid->SetCells(1, 3, "Meeting");
    EXPECT_TRUE(f.CheckTermSubstitutions());
    // The handler runs while the word is being typed, so the captions of both boxes follow before
    // anything is saved.
    f.TermSubsGridSetEditText(f.TermSubsGrid, 1, 1, "Partner");
    EXPECT_EQ(f.EmpBox->Caption(), "Partners");
    EXPECT_EQ(f.GrpBox->Caption(), "Partner " + GetText(714) + "s");
    f.SetModalResult(platform::mrCancel);
  });
  ASSERT_EQ(boxes.Shown().size(), 2u);
  // rfind with position 0 tests whether the message starts with this text. It lists the type
  // names, so the user can see the clash.
  EXPECT_EQ(boxes.Shown()[0].rfind(GetText(150) + "\n" + GetText(151) + "\n\n" + GetText(127) + "\nHoliday party\n", 0),
            0u);
  EXPECT_EQ(boxes.Shown()[1], GetText(1981));
}

// Renaming the first type from "To do" to "Job" turns every T of the
// schedule and of the logs into J, and leaves the other types alone; names
// unchanged leave the schedule untouched.
TEST_F(ConfigEditorTest, RenamedTypesCarryTheirLetterIntoTheEvents) {
  std::vector<std::string> files;
  for (const char* name : {"SCHED.DAF", "MAR05LOG.DAF"}) {
    const std::string path = data_.str() + "/" + name;
    ASSERT_TRUE(CreateCalendarSet(path, State.Today).ok());
    // Two T records around an M and an O: each T has to be found, not just the first, and the
    // others have to stay.
    for (char type : std::string("TMOT")) {
      TEventRecord rec;
      ClearEventRecord(rec);
      rec.BeginDate = rec.EndDate = int16_t(State.Today);
      rec.EventType = type;
      int32_t n = 0;
      ASSERT_TRUE(AppendCalRecordFrom(path, rec, "T", n).ok());
    }
    files.push_back(path);
  }
  // Collects the type letters straight from the file. Records are 1024 bytes long with the letter
  // at offset 18, and record 0 is skipped since the appended events start at 1.
  const auto letters = [](const std::string& path) {
    std::string out;
    const std::string bytes = test::ReadFile(path);
    for (size_t n = 1; n * 1024 < bytes.size(); ++n) out += bytes[n * 1024 + 18];
    return out;
  };
  const std::string schedBefore = test::ReadFile(files[0]);
  Open([](TCustom& f) {
    f.Muslim->SetChecked(true);
    f.OKBtnClick(f.OKbtn);
  });
  // A save that renames nothing must not rewrite the schedule, so the bytes are compared and not
  // just the letters.
  EXPECT_EQ(test::ReadFile(files[0]), schedBefore);

  Open([](TCustom& f) {
    f.TermSubsGrid->SetCells(1, 2, "Job");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  for (const std::string& path : files) EXPECT_EQ(letters(path), "JMOJ") << path;
  EXPECT_EQ(StringAt(MainFile(), 4644), "Job");
  EXPECT_EQ(Tables.EventTypeNames[etToDo - 1].str(), "Job");
  // The journal exists for the time of the renaming; once all files are done it must be gone.
  EXPECT_FALSE(platform::FileExists(TypeLetterJournalPath()));

  // Without the right nothing is renamed.
  SignInAs("CD");
  Open([](TCustom& f) {
    f.TermSubsGrid->SetCells(1, 2, "Task");
    f.OKBtnClick(f.OKbtn);
  });
  for (const std::string& path : files) EXPECT_EQ(letters(path), "JMOJ") << path;
}

// Letters in the schedule and names in the settings have to change together. When the schedule
// cannot be locked, neither may change, or old events would carry a letter that no type has.
TEST_F(ConfigEditorTest, ABusyScheduleKeepsTheOldNamesEverywhere) {
  const std::string path = data_.str() + "/SCHED.DAF";
  ASSERT_TRUE(CreateCalendarSet(path, State.Today).ok());
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.EventType = 'T';
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(path, rec, "T", n).ok());
  const std::string sched = test::ReadFile(path);
  const std::string before = MainFile();
  // Another station holds the schedule; this user gives up waiting.
  test::WriteFile(data_ / "SCHED.LOK", "ZZ  X               0badc0.4242\n");
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Open([](TCustom& f) {
    f.TermSubsGrid->SetCells(1, 2, "Job");
    f.Muslim->SetChecked(true);
    f.OKBtnClick(f.OKbtn);
    // The window closes all the same; the message tells the user about the shared part, and the
    // personal part is stored.
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], GetText(2283));
  EXPECT_EQ(MainFile(), before);
  EXPECT_EQ(test::ReadFile(path), sched);
  // The names in memory stay the old ones too, so this session goes on matching the letters in the
  // file.
  EXPECT_EQ(MainConfig.EventTypeName1.str(), GetText(127));
  EXPECT_EQ(ByteAt(PersonalFile(), 116), 1);  // the user's own settings are kept
  EXPECT_FALSE(platform::FileExists(TypeLetterJournalPath()));
}

// The board has one record for each employee, in the order of the table. When rows move, each
// person's entry has to move along and must not stay with the old row number.
TEST_F(ConfigEditorTest, TheInOutBoardFollowsTheEmployees) {
  const TBoardFiles board = BoardFiles(TBoardKind::kInOut);
  // Record 0 belongs to nobody, so employee n of the table has record n.
  const char* initials[] = {"", "AB", "CD", "EF"};
  for (int n = 0; n <= 3; ++n) {
    TBoardRecord r;
    r.Initials = initials[n];
    r.Status = n == 3 ? 0 : 1;
    r.Text = n == 3 ? "At the court" : "";
    r.ReturnDay = int16_t(n == 3 ? State.Today + 1 : 0);
    ASSERT_TRUE(WriteBoardRecord(board, n, r, n == 2 ? 1 + kBoardFlagNotSignedIn : -1, "T"));
  }
  test::MessageBoxes boxes;
  Open([](TCustom& f) {
    f.EmpGridEnter(f.EmpGrid);
    f.GridRow = 2;  // CD leaves, EF moves up, IJ joins
    f.EmployeeGridActive = true;
    f.MenuEditDeleteClick(f.MenuEditDelete);
    // After the deletion EF stands in row 2 and row 3 is free for the newcomer.
    f.EmpGrid->SetCells(0, 3, "IJ");
    f.EmpGrid->SetCells(1, 3, "Ida Jones");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  // Record 0 and one for each of the fifty employee slots: the initials fill bytes 6 to 205 of the
  // main file at 4 bytes each.
  EXPECT_EQ(BoardRecordCount(board), 51);
  EXPECT_EQ(BoardIndexCount(board), 51);
  const std::string daf = test::ReadFile(board.Daf);
  const std::string dai = test::ReadFile(board.Dai);
  EXPECT_EQ(StringAt(daf, 512 * 1), "AB");
  EXPECT_EQ(StringAt(daf, 512 * 2), "EF");
  // Board records are 512 bytes long with the text at 213. EF's text has moved from record 3 to
  // record 2 with its owner.
  EXPECT_EQ(StringAt(daf, 512 * 2 + 213), "At the court");
  // An index entry takes three bytes, the return day in two and the status in one, so record 2
  // starts at byte 6.
  EXPECT_EQ(Int16At(dai, 3 * 2), State.Today + 1);  // return day
  EXPECT_EQ(ByteAt(dai, 3 * 2 + 2), 0);              // out, signed in
  EXPECT_EQ(StringAt(daf, 512 * 3), "IJ");
  // IJ takes over the record that was EF's, so the old text must not be left in it.
  EXPECT_EQ(StringAt(daf, 512 * 3 + 213), "");
  EXPECT_EQ(ByteAt(dai, 3 * 3 + 2), 1 + kBoardFlagNotSignedIn);  // in, not signed in today
  EXPECT_EQ(StringAt(daf, 512 * 4), "");
  EXPECT_FALSE(platform::FileExists(data_.str() + "/TEMPLOC.DAF"));
  // Written for EF, whose record number changed, and for IJ, who is new. AB kept record 1 and CD
  // has left, so neither gets a file.
  EXPECT_EQ(test::ReadFile(data_ / "EMPEF"), "1");
  EXPECT_EQ(test::ReadFile(data_ / "EMPIJ"), "1");
  EXPECT_FALSE(fs::exists(data_ / "EMPAB"));
  EXPECT_FALSE(fs::exists(data_ / "EMPCD"));
}

TEST_F(ConfigEditorTest, AFailedInOutRebuildLeavesTheOldBoard) {
  const TBoardFiles board = BoardFiles(TBoardKind::kInOut);
  for (int n = 0; n <= 3; ++n) {
    TBoardRecord r;
    r.Initials = n == 0 ? "" : MainConfig.EmployeeInitials[size_t(n - 1)].str();
    ASSERT_TRUE(WriteBoardRecord(board, n, r, -1, "T"));
  }
  const std::string before = test::ReadFile(board.Daf);
  // A directory under the name of the work file makes its creation fail, whatever rights the test
  // runs with.
  fs::create_directories(data_ / "TEMPLOC.DAI");  // the work file cannot be made
  test::MessageBoxes boxes;
  boxes.Answer(1);
  EXPECT_FALSE(RebuildLocateFiles());
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(test::ReadFile(board.Daf), before);
  // Still the four records written above, so the index was not replaced while the data file stayed
  // behind.
  EXPECT_EQ(BoardIndexCount(board), 4);
}

// In setup mode OK leads on to the city window, and the zone and daylight saving dates of the city
// chosen there are stored for the office.
TEST_F(ConfigEditorTest, TheFirstRunPicksTheOfficesTimeZone) {
  SetupMode = true;
  MainConfig.DstStartRule.clear();
  test::TestUi ui;
  ui.Form("TCustom", [](TForm& form) {
    auto& f = static_cast<TCustom&>(form);
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  ui.Form("TCityTimes", [](TForm& city) {
    EXPECT_EQ(static_cast<TCityTimes&>(city).PickMode, 1);
    // The city line has fixed columns, so the padding matters: the name, the zone, a stretch of
    // blanks, then the two daylight saving dates.
    TakeCityZone(PickCityLine(PadStr("Halifax", 34) + PadStr("-4", -5) + std::string(25, ' ') + "030205   110105"));
    city.SetModalResult(platform::mrOk);
  });
  ShowConfigEditor();
  EXPECT_FALSE(SetupMode);
  const std::string m = MainFile();
  // The city line says -4 and the setting holds 4: the sign is turned round on the way.
  EXPECT_DOUBLE_EQ(RealAt(m, 4720), 4);         // ZoneDifference
  EXPECT_EQ(StringAt(m, 4585), "030205");       // DstStartRule
  EXPECT_EQ(StringAt(m, 4594), "110105");       // DstEndRule
}

// The time zone is the office's: asked at a first run only while the
// office has none, and only of someone who may store it. A zone without
// daylight saving (no rules) was asked again of every new person, and a
// person without the right was asked for a zone that was then not stored.
TEST_F(ConfigEditorTest, TheTimeZoneIsAskedOnceForTheOfficeAndOnlyOfWhoMayStoreIt) {
  // A zone of -99 stands for none chosen yet, while 0 is a real zone. The start rule is empty in
  // all three cases, so it cannot be what decides.
  struct Case { const char* name; const char* user; double zone; bool asked; } cases[] = {
      {"the main user, no zone yet", "AB", -99, true},
      {"the main user, a zone without daylight saving", "AB", 0, false},
      {"another person, no zone yet", "CD", -99, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInAs(c.user);
    SetupMode = true;
    MainConfig.DstStartRule.clear();
    MainConfig.ZoneDifference = c.zone;
    bool asked = false;
    test::TestUi ui;
    ui.Form("TCustom", [](TForm& form) {
      auto& f = static_cast<TCustom&>(form);
      f.OKBtnClick(f.OKbtn);
      EXPECT_EQ(f.ModalResult(), platform::mrOk);
    });
    // The handler is registered just where the city window is expected, and asked records whether
    // it was really shown.
    if (c.asked)
      ui.Form("TCityTimes", [&](TForm& city) {
        asked = true;
        city.SetModalResult(platform::mrCancel);
      });
    ShowConfigEditor();
    EXPECT_EQ(asked, c.asked);
    EXPECT_FALSE(SetupMode);
  }
}

// The first session of a new office runs without initials. When its Save
// names the main user, the session is that user's: the settings made in it
// ("Ask for a password" among them) are in the file the main user's sign-in
// reads. They went to the file of no one's initials and were lost.
TEST_F(ConfigEditorTest, TheFirstSessionsSettingsAreKeptAsTheMainUsersItNames) {
  MainConfig.MainUserInitials.clear();
  StoredMainUserInitials.clear();
  ASSERT_TRUE(WriteMainConfig("T"));
  SignInAs("");
  // Together with the empty initials and the empty main user, this is the state of an office that
  // has not been set up.
  State.OnNetwork = false;
  Open([](TCustom& f) {
    f.PasswordCheckBox->SetChecked(true);
    f.MultiUserCheckBox->SetChecked(true);
    f.MainUserInitials->SetText("ab");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  EXPECT_EQ(State.CurrentUserInitials.str(), "AB");
  // Slots count from 1, so AB, at index 0 of the employee table, is slot 1.
  EXPECT_EQ(State.CurrentUserSlot, 1);
  EXPECT_TRUE(State.OnNetwork);
  EXPECT_EQ(fs::path(Paths.PersonalConfigPath.str()).filename(), "CFGAB.DAF");
  // What the next start's sign-in as AB reads.
  PersonalConfig = TPersonalConfig{};
  // The settings in memory were emptied just before, so the ticked box can come from AB's file
  // alone.
  ASSERT_TRUE(ReadPersonalConfig());
  EXPECT_EQ(PersonalConfig.AskPassword, 1);
  EXPECT_EQ(StoredMainUserInitials.str(), "AB");
}

TEST_F(ConfigEditorTest, FieldsLeftWithNoNumberOrAMissingSoundAreRefused) {
  // The setting keeps 40 characters of the path: the files lie in a short one.
  test::TempDir sounds(test::ShortTempRoot());
  // The content does not matter here; the file has to exist for its name to be accepted.
  test::WriteFile(sounds / "gong.wav", "RIFF");
  test::MessageBoxes boxes;
  boxes.Answer(1).Answer(1).Answer(1);
  Open([&](TCustom& f) {
    // Left for Cancel, a field refuses nothing: the refusal would take the
    // click away from Cancel and keep the window open.
    f.CancelBtn->SetFocus();
    f.Tax->SetText("7x");
    f.NumberFieldExit(f.Tax);
    EXPECT_TRUE(boxes.Shown().empty());
    f.Tax->SetText("");
    f.OKbtn->SetFocus();  // the fields are left for another control than Cancel
    f.Tax->SetText("7x");
    f.NumberFieldExit(f.Tax);
    f.Tax->SetText("");
    f.IntFree->SetText("3");
    f.NumberFieldExit(f.IntFree);  // a number: nothing said
    // Days have a message of their own, different from the one for the tax field.
    f.IntFree->SetText("xy");
    f.NumberFieldExit(f.IntFree);  // one message, about days
    f.IntFree->SetText("3");
    // A location of no degrees stores nothing.
    f.RiseSetCheckBox->SetChecked(true);
    f.latitude->SetText("N:00:00:00");
    f.Longitude->SetText("W:074:00:00");
    f.latlongboxExit(f.latlongbox);
    // The latitude is a valid zero and the longitude is read on its own, so one does not spoil the
    // other.
    EXPECT_EQ(f.PendingLatitude(), 0);
    EXPECT_EQ(f.PendingLongitude(), 74);
    // A sound file that is not there keeps the window open.
    f.MaxBeeps->SetText((sounds / "bell.wav").string() + " / 4");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    f.MaxBeeps->SetText((sounds / "gong.wav").string() + " / 4");
    f.OKBtnClick(f.OKbtn);
    EXPECT_EQ(f.ModalResult(), platform::mrOk);
  });
  ASSERT_EQ(boxes.Shown().size(), 3u);
  // The tax field was left twice with 7x but speaks once, as the first time was on the way to
  // Cancel.
  EXPECT_EQ(boxes.Shown()[0], "\"7x\"" + GetText(1207));
  EXPECT_EQ(boxes.Shown()[1], "\"xy\"" + GetText(1075));
  EXPECT_EQ(boxes.Shown().back(), "\"" + (sounds / "bell.wav").string() + GetText(933));
  const std::string p = PersonalFile();
  // The path is cut to the 40 characters that the setting holds, so the comparison cuts it too.
  EXPECT_EQ(StringAt(p, 901), (sounds / "gong.wav").string().substr(0, 40));
  EXPECT_EQ(Int16At(p, 94), 4);
  EXPECT_EQ(StringAt(MainFile(), 4739), "W:074:00:00");
}

// Saves pictures of the window in several states for looking at; the checks cover the saving and
// not what the pictures show.
TEST_F(ConfigEditorTest, PicturesOfTheWindow) {
  Open([](TCustom& f) {
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("config-editor.png").string()));
    f.EmpGridEnter(f.EmpGrid);
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("config-editor-employees.png").string()));
    f.EmpGridExit(f.EmpGrid);
    f.TermSubsGridEnter(f.TermSubsGrid);
    f.AlarmCheckBox->SetChecked(true);
    f.PartitionCheckBox->SetChecked(true);
    f.RiseSetCheckBox->SetChecked(true);
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("config-editor-terms.png").string()));
    f.SetModalResult(platform::mrCancel);
  });
  SignInAs("CD");
  // CD is not the main user, so this picture has the shared settings disabled.
  Open([](TCustom& f) {
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("config-editor-other-user.png").string()));
    f.SetModalResult(platform::mrCancel);
  });
}

}  // namespace
}  // namespace calvenor
