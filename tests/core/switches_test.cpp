#include "core/switches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// A station whose program and data directory is a fresh temporary
// directory, with its trace log in a temporary state directory and every
// message box recorded. The shared variables the switches touch are put back
// afterwards.
class SwitchesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    if (const char* home = getenv("XDG_STATE_HOME")) savedStateHome_ = home;
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    saved_ = {Switches,       SwitchOverlay, Paths,           State,           Records.WorkstationInfo,
              Records.ViewFilter, MainConfig, PersonalConfig, TextsAsRecords, MinDialDigits,
              ClockShiftHours,    SetupMode};
    data_ = (root_ / "data").string();
    fs::create_directory(data_);
    Paths = TPathTable{};
    Paths.ProgramDir = data_;
    Paths.DataDir = data_;
    ASSERT_TRUE(SetPath(Paths.BackupDir, data_, "BACKUP"));
    State = TStartupState{};
    MainConfig = TMainConfig{};
    PersonalConfig = TPersonalConfig{};
    test::CollectMessageTexts(dialogs_);
    SetSwitchDefaults();
  }
  void TearDown() override {
    DialogHandler = nullptr;
    if (savedStateHome_) {
      setenv("XDG_STATE_HOME", savedStateHome_->c_str(), 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
    Switches = saved_.switches;
    SwitchOverlay = saved_.overlay;
    Paths = saved_.paths;
    State = saved_.state;
    Records.WorkstationInfo = saved_.station;
    Records.ViewFilter = saved_.viewFilter;
    MainConfig = saved_.main;
    PersonalConfig = saved_.personal;
    TextsAsRecords = saved_.textsAsRecords;
    MinDialDigits = saved_.minDialDigits;
    ClockShiftHours = saved_.clockShift;
    SetupMode = saved_.setupMode;
    SwitchRefusals.clear();
    TextList.clear();
  }

  fs::path DataPath(const std::string& name) const { return fs::path(data_) / name; }
  std::string TraceLog() const { return ReadFile(state_.path() / "calvenor" / "TEST"); }
  std::vector<std::string> RefusedLiterals() const {
    std::vector<std::string> out;
    for (const TSwitchRefusal& r : SwitchRefusals) out.push_back(r.Literal);
    return out;
  }

  struct Saved {
    TSwitchFlags switches;
    TSwitchOverlay overlay;
    TPathTable paths;
    TStartupState state;
    TWorkstationInfo station;
    TViewFilter viewFilter;
    TMainConfig main;
    TPersonalConfig personal;
    bool textsAsRecords;
    int16_t minDialDigits;
    int8_t clockShift;
    bool setupMode;
  } saved_;
  std::optional<std::string> savedStateHome_;
  test::TempDir state_;
  test::TempDir root_;
  std::string data_;
  std::vector<std::string> dialogs_;
};

// ---------------------------------------------------------------------------
// The table: every switch and its effect.

// A switch text and what it must have done; `effect` must be false with the
// defaults and true after the text is parsed. An empty effect: the switch is
// accepted and changes nothing.
struct SwitchCase {
  std::string_view literal;
  std::string text;
  std::function<bool()> effect;
};

const std::vector<SwitchCase>& EveryCase() {
  static const std::vector<SwitchCase> cases = {
      {"/MD=", "", nullptr},  // filled in by the test: it needs the temporary directory
      {"/TU=", "/TU=abc", [] { return State.CurrentUserInitials == "ABC"; }},
      {"/MU=", "/MU=AB",
       [] {
         return SwitchOverlay.SwitchMainUser == "AB" && MainConfig.MainUserInitials == "AB" && State.OnNetwork;
       }},
      {"/DP=", "/DP=AB,CD", [] { return Records.ViewFilter.PersonFilter == "AB,CD"; }},
      {"/EP=", "/EP=AB,CD",
       [] {
         return Records.WorkstationInfo.PersonFilter == "AB,CD" && !Switches.EventPeopleFixed;
       }},
      {"/EPO=", "/EPO=AB", [] { return Records.WorkstationInfo.PersonFilter == "AB" && Switches.EventPeopleFixed; }},
      {"/KP", "/KP", [] { return Switches.KeepOwnPeople; }},
      {"/CS", "/CS", [] { return Switches.EmployeeFieldsLocked; }},
      {"/RD=", "", nullptr},  // filled in by the test
      {"/EX", "/EX", [] { return Switches.SyncSecondDirPending; }},
      {"/ED=", "/ED=/srv/Drop", [] { return Paths.EmailDropDir == "/srv/Drop"; }},
      {"/BD=", "/BD=/srv/Backup/", [] { return Paths.BackupDir == "/srv/Backup"; }},
      {"/CU", "/CU",
       [] {
         return Switches.CardExtraIsCustomer && !Switches.CardExtraIsMatterPlan && !Switches.CardExtraIsContact;
       }},
      {"/MP", "/MP",
       [] {
         return !Switches.CardExtraIsCustomer && Switches.CardExtraIsMatterPlan && !Switches.CardExtraIsContact;
       }},
      {"/CT", "/CT",
       [] {
         return !Switches.CardExtraIsCustomer && !Switches.CardExtraIsMatterPlan && Switches.CardExtraIsContact;
       }},
      {"/ET=", "/ET=12", [] { return SwitchOverlay.SwitchEditType == 12; }},
      {"/P1=", "/P1=3", [] { return Switches.DefaultPrinterIndex == 2; }},
      {"/LP=", "/LP=1", [] { return Switches.LinePrinterIndex == 0; }},
      {"/CP=", "/CP=2", [] { return Switches.ChequePrinterIndex == 1; }},
      {"/UD", "/UD", [] { return Switches.UsageDialogFlag; }},
      {"/PN=", "/PN=5", [] { return MinDialDigits == 5; }},
      {"/EM=", "/EM=45", [] { return Switches.MessageExpiryDays == 45; }},
      {"/AN=", "/AN=Front desk", [] { return Paths.TitleSuffix == "FRONT DESK"; }},
      {"/ST", "/ST", [] { return Switches.ShowTimeFirst; }},
      {"/BG", "/BG", [] { return Switches.DayListKeyPrompt; }},
      {"/IM", "/IM", [] { return Switches.StartMinimized; }},
      {"/LI=", "/LI=1200", [] { return SwitchOverlay.SwitchLastInvoice == 1200; }},
      {"/QF", "/QF", [] { return Switches.QuickFileScan; }},
      {"/FP", "/FP", nullptr},
      {"/PP", "/PP", [] { return State.NoPhoneBookLink; }},
      {"/EB", "/EB", [] { return Switches.EndTimeEqualsBegin; }},
      {"/UM", "/UM", [] { return !Switches.MidnightUpdateOn && !Switches.MacroAtStart; }},
      {"/BL", "/BL", nullptr},
      {"/FM", "/FM", [] { return !Switches.DayCellMapFile; }},
      {"/AM", "/AM", [] { return SwitchOverlay.AutoArchive == TSwitchPair{true, false}; }},
      {"/DA", "/DA", [] { return SwitchOverlay.AutoArchive == TSwitchPair{false, true}; }},
      {"/EL=", "/EL=30", [] { return SwitchOverlay.SwitchStaleLockSeconds == 30; }},
      {"/SI+", "/SI+", [] { return SwitchOverlay.KeepOutmarks == TSwitchPair{false, true}; }},
      {"/SI-", "/SI-", [] { return SwitchOverlay.KeepOutmarks == TSwitchPair{true, false}; }},
      {"/SJ+", "/SJ+", [] { return SwitchOverlay.MorningSignInAsk == TSwitchPair{true, false}; }},
      {"/SJ-", "/SJ-", [] { return SwitchOverlay.MorningSignInAsk == TSwitchPair{false, true}; }},
      {"/IL+", "/IL+", [] { return SwitchOverlay.LockToOwnInitials == TSwitchPair{true, false}; }},
      {"/IL-", "/IL-", [] { return SwitchOverlay.LockToOwnInitials == TSwitchPair{false, true}; }},
      {"/IL*", "/IL*", [] { return Switches.InitialsExempt && SwitchOverlay.LockToOwnInitials == TSwitchPair{}; }},
      {"/PW+", "/PW+", [] { return SwitchOverlay.SwitchPasswordOn; }},
      {"/UA+", "/UA+", [] { return SwitchOverlay.AskPasswordAll == TSwitchPair{true, false}; }},
      {"/UA-", "/UA-", [] { return SwitchOverlay.AskPasswordAll == TSwitchPair{false, true}; }},
      {"/EA", "/EA", [] { return Switches.AdvanceAllowed; }},
      {"/NT", "/NT", [] { return !Switches.TinyPrint; }},
      {"/FH", "/FH", [] { return Switches.HolidaysOnPrint; }},
      {"/PS", "/PS", [] { return Switches.PeopleInDayList; }},
      {"/PA", "/PA", [] { return Switches.PrintMenusOn; }},
      {"/VO", "/VO", [] { return Switches.ReadOnlyUser; }},
      {"/ME", "/ME", [] { return Switches.NoEventMarks; }},
      {"/LE", "/LE", [] { return !Switches.BoardEntriesAll; }},
      {"/WC", "/WC", [] { return !Switches.WorkClockOn; }},
      {"/SA", "/SA", [] { return Switches.ShowAllOnBoard; }},
      {"/NP", "/NP", [] { return !Switches.PlanCheckRows; }},
      {"/UP", "/UP", [] { return Switches.BillUnbilledOnly; }},
      {"/PB", "/PB", [] { return Switches.BillPerProject; }},
      {"/MC", "/MC", [] { return SetupMode; }},
      {"/TO", "/TO", [] { return !Switches.HintStripAlways; }},
      {"/PH", "/PH", [] { return !Switches.ClientNumberInReport; }},
      {"/PR", "/PR", [] { return Switches.ShowProjectInDayList; }},
      {"/SF", "/SF", [] { return Switches.SmallFonts; }},
      {"/FE", "/FE", [] { return Switches.FullEventsInListing; }},
      {"/FS", "/FS", [] { return Switches.FullPeopleInListing; }},
      {"/AE", "/AE", [] { return Switches.ShowEventAmounts; }},
      {"/LF", "", nullptr},  // filled in by the test: it needs small fonts on first
      {"/RT", "/RT", [] { return Switches.ReturnTimesOnBoard; }},
      {"/AI", "/AI", [] { return Switches.AutoIncrementIds; }},
      {"/AS", "/AS", [] { return Switches.AlternateSort; }},
      {"/PX", "/PX", [] { return State.ProjectFilterByPeople; }},
      {"/SN", "/SN", [] { return State.ShowClientNumbers; }},
      {"/ND", "/ND", [] { return State.MarkClosedCards; }},
      {"/PU", "/PU", [] { return Switches.WarnOthersEvents; }},
      {"/UE", "/UE", [] { return Switches.AnyoneEditsEvents; }},
      {"/FL", "/FL", [] { return Switches.SwitchFullLog; }},
      {"/NO", "/NO", [] { return !Switches.NotifyPeople; }},
      {"/NA-", "/NA-", [] { return !Switches.NotifyAllPeople; }},
      {"/NL=", "/NO /NL=ab,cd", [] { return Paths.NotifyList == "AB,CD" && Switches.NotifyPeople; }},
      {"/NU", "/NU", [] { return Switches.NotifyUnconditional; }},
      {"/LU", "/LU", [] { return Switches.SingleUserLookup; }},
      {"/TS", "/TS", [] { return Switches.TallBoard; }},
      {"/MM", "/MM", [] { return Switches.BoardMemoLocked; }},
      {"/DB", "/DB", [] { return !Switches.ShowDateButtons; }},
      {"/WN", "/WN", [] { return !Switches.WrapListNames; }},
      {"/NB", "/NB", [] { return !Switches.DrawFontBold; }},
      {"/DV", "/DV", [] { return Switches.DayViewDefault && Switches.DayViewSticky; }},
      {"/BA", "/BA", [] { return Switches.BillAllProjects; }},
      {"/CD", "/CD", [] { return !SwitchOverlay.SwitchConfirmDelete; }},
      {"/OE", "/OE", [] { return !Switches.ClosedPeriodCheck; }},
      {"/AD", "/AD", [] { return Switches.CategoryDescriptions; }},
      {"/12", "/12", [] { return !SwitchOverlay.SwitchClock24; }},
      {"/SC", "/SC", [] { return Switches.ScheduleFromTemplate; }},
      {"/LC", "/LC", [] { return Switches.LogFromTemplate; }},
      {"/OT", "/OT", [] { return Switches.ShowOutTime; }},
      {"/SP", "/SP", nullptr},
      {"/SQ", "/SQ", [] { return Switches.SequenceNumbers; }},
      {"/MF", "/MF", [] { return TextsAsRecords; }},
      {"/UI", "/UI", [] { return Switches.InvoiceLabelShown; }},
      {"/UF", "/UF", [] { return Switches.UseFactorMenu; }},
      {"/CB", "/CB", [] { return Switches.ClientMatterShown; }},
      {"/UJ", "/UJ=jobs.das",
       [] {
         return Switches.UseJobOrders && Records.WorkstationInfo.JobOrderTemplate == "JOBS.DAS";
       }},
      {"/JS", "/JS", [] { return Switches.TimeRequired; }},
      {"/WR", "/WR", [] { return !Switches.ReminderOnDueDay; }},
      {"/SD", "/SD", [] { return Switches.WeekTypeMenu; }},
      {"/SL+", "/SL+", [] { return SwitchOverlay.InOutLog == TSwitchPair{true, false}; }},
      {"/SLO+", "/SLO+",
       [] {
         return SwitchOverlay.InOutLogSingle == TSwitchPair{true, false} && SwitchOverlay.InOutLog == TSwitchPair{};
       }},
      {"/SL-", "/SL-", [] { return SwitchOverlay.InOutLog == TSwitchPair{false, true}; }},
      {"/SLO-", "/SLO-",
       [] {
         return SwitchOverlay.InOutLogSingle == TSwitchPair{false, true} && SwitchOverlay.InOutLog == TSwitchPair{};
       }},
      {"/TB+", "/TB+", [] { return SwitchOverlay.TraceLog == TSwitchPair{true, false}; }},
      {"/TB-", "/TB-", [] { return SwitchOverlay.TraceLog == TSwitchPair{false, true}; }},
      {"/SM", "/SM", [] { return !Switches.CarryForwardNote; }},
      {"/SO", "/SO", nullptr},
      {"/PF", "/PF", [] { return State.FindPartial; }},
      {"/MS", "/MS", [] { return Switches.NoBoardMemo; }},
      {"/DL", "/DL", [] { return Switches.DeleteTaggedOnRebuild; }},
      {"/PC", "/PC", [] { return !Switches.PlanWarnDaysOff; }},
      {"/PT", "/PT", [] { return !Switches.PlanCheckConflicts; }},
      {"/C6", "/C6", [] { return !Switches.PlanWarnSaturday; }},
      {"/C7", "/C7", [] { return !Switches.PlanWarnSunday; }},
      {"/DD", "/DD", [] { return Switches.DropDownOnEnter; }},
      {"/CM", "/CM", [] { return Switches.CopyMainOnExit; }},
      {"/DS", "/DS", [] { return !Switches.BoardAutoShow; }},
      {"/BP", "/BP", [] { return Switches.BookkeepingOn; }},
      {"/NC", "/NC", [] { return Switches.NoCategoryTotals; }},
      {"/NR", "/NR", [] { return Switches.NoRateTotals; }},
      {"/IA=", "/IA=/srv/In/Events.csv",
       [] {
         return Switches.ImportAtStart && Paths.SavedDir == "/srv/In/Events.csv";
       }},
      {"/IAX", "/IAX", [] { return Switches.DeleteImportFile && !Switches.ImportAtStart; }},
      {"/IP", "/IP", [] { return Switches.ImportPhoneAtStart && !Switches.DeletePhoneImportFile; }},
      {"/IPX", "/IPX", [] { return Switches.ImportPhoneAtStart && Switches.DeletePhoneImportFile; }},
      {"/HP", "/HP", [] { return Switches.HidePrivate; }},
      {"/QR-", "/QR-", [] { return !Switches.CloseFilesAfterRead; }},
      {"/AV=", "/AV=9", [] { return Switches.SlowPaintSeconds == 9; }},
      {"/TD", "/TD", [] { return Switches.TallDescription; }},
      {"/ID", "/ID", nullptr},
      {"/CC=", "/CC=$", [] { return SwitchOverlay.SwitchCurrencyChar == '$'; }},
      {"/DT", "/DT", [] { return Switches.CheckReturnTime; }},
      {"/WL=", "/WL=30", [] { return Switches.WeekLineLength == 30; }},
      {"/CL=", "/CL=40", [] { return SwitchOverlay.SwitchCalcLines == 40; }},
      {"/EE=", "/EE=30", [] { return SwitchOverlay.SwitchEditLockDays == 30; }},
      {"/PE=", "/PE=90", [] { return Switches.ExportDaysAround == 90; }},
      {"/PM=", "/PM=50", [] { return Switches.CardTextLimit == 50; }},
      {"/NS", "/NS", [] { return !Switches.ScreenPrintStretch; }},
      {"/JW=", "/JW=2", [] { return Switches.WeekNumberOffset == 2; }},
      {"/DC=", "/DC=m", [] { return Switches.NewEventTypeLetter == 'M'; }},
      {"/D1=", "/D1=830", [] { return Switches.NewEventBeginTime == 830; }},
      {"/D2=", "/D2=1715", [] { return Switches.NewEventEndTime == 1715; }},
      {"/LB", "/LB", [] { return !Switches.ShowLogButton; }},
      {"/SZ=", "/SZ=-5", [] { return ClockShiftHours == -5; }},
      {"/ZC", "/ZC", [] { return Switches.ZipCategoryFill; }},
      {"/FF", "/FF", [] { return Switches.FontsFollowScale; }},
      {"/CN", "/CN", [] { return Switches.CopyToSecondDir; }},
      {"/BC+", "/BC+", [] { return Switches.ConflictGuardOff; }},
      {"/TY", "/TY", [] { return !Switches.TrayIconOn; }},
      {"/FI", "/FI", [] { return Switches.StartInTray; }},
      {"/SB", "/SB", [] { return !Switches.SearchByName; }},
      {"/NN", "/NN", [] { return !Switches.KeyHelpShown; }},
      {"/DN", "/DN", [] { return Switches.NoDetailOnDoubleClick; }},
      {"/LK", "/LK", [] { return Switches.EventLockShown && !Switches.EventLockChecked; }},
      {"/LK+", "/LK+", [] { return Switches.EventLockShown && Switches.EventLockChecked; }},
      {"/UT=", "/UT=2", [] { return SwitchOverlay.SwitchRollOverHour == 2; }},
      {"/SS", "/SS", [] { return Switches.BoardTypeAhead; }},
      {"/FT=", "/FT=4", [] { return SwitchOverlay.SwitchTimerSeconds == 4; }},
      {"/BT=", "/BT=10", [] { return SwitchOverlay.SwitchBoardSeconds == 10; }},
      {"/WM", "/WM", [] { return !Switches.WrapListMemos; }},
      {"/BU", "/BU", [] { return !Switches.DailyBackup; }},
      {"/SW", "/SW", [] { return Switches.StopwatchConfirm; }},
      {"/OC=", "/OC=12", [] { return Switches.InOutColorIndex == 12; }},
      {"/LM+", "/LM+", nullptr},
      {"/LM-", "/LM-", nullptr},
      {"/SR+", "/SR+", [] { return SwitchOverlay.SwitchMemoPoll == 1; }},
      {"/SR-", "/SR-", [] { return SwitchOverlay.SwitchMemoPoll == 2; }},
      {"/TT", "/TT", [] { return Switches.TimeBarsInDayList; }},
      {"/UR", "/UR", nullptr},
      {"/BE", "/BE", [] { return Switches.OptionsMenuShown; }},
      {"/IT", "/IT", [] { return Switches.ItemizedTotals; }},
      {"/LS", "/LS", [] { return Switches.LocateOwnOnly; }},
      {"/RA", "/RA", [] { return Switches.AdvanceBoxShown; }},
      {"/RC", "/RC", [] { return Switches.RevisionLines; }},
      {"/ES", "/ES", [] { return !Switches.QuoteExportFields; }},
      {"/SX", "/SX", [] { return Switches.OutmarkAllOnExit && Switches.BoardSignInAsk; }},
      {"/PD", "/PD",
       [] {
         return Switches.CompactMode && Switches.SmallDialogs && SwitchOverlay.SwitchScreenHeight == -99;
       }},
      {"/PDH=", "/PDH=600", [] { return SwitchOverlay.SwitchScreenHeight == 600 && Switches.CompactMode; }},
      {"/PDW=", "/PDW=800", [] { return SwitchOverlay.SwitchDialogWidth == 800 && Switches.SmallDialogs; }},
      {"/PDL=", "/PDL=10", [] { return SwitchOverlay.SwitchScreenLeft == 10 && Switches.CompactMode; }},
      {"/PDT=", "/PDT=0", [] { return SwitchOverlay.SwitchScreenTop == 0 && Switches.CompactMode; }},
      {"/DM", "/DM", [] { return Switches.DetailOnMove; }},
      {"/EC", "/EC", [] { return State.DecimalSep == ','; }},
      {"/F1=", "/F1=120", [] { return Switches.CellTextPercent == 120; }},
      {"/PLE", "/PLE", [] { return Switches.NetworkPeopleLookup; }},
  };
  return cases;
}

// Every literal of the table has a case, and the cases follow the table's order.
TEST_F(SwitchesTest, EveryLiteralHasACase) {
  std::vector<std::string_view> literals;
  for (const SwitchCase& c : EveryCase()) literals.push_back(c.literal);
  EXPECT_EQ(literals, SwitchLiterals());
}

TEST_F(SwitchesTest, EachSwitchAndItsEffect) {
  const std::string other = (root_ / "Other Dir").string();
  for (SwitchCase c : EveryCase()) {
    if (c.literal == "/MD=") {
      c.text = "/MD=" + other + "/";
      c.effect = [other] { return Paths.DataDir == other && Paths.BackupDir == other + "/BACKUP"; };
    } else if (c.literal == "/RD=") {
      c.text = "/RD=" + other;
      c.effect = [other] { return Paths.RemoteDir == other && Paths.DataDir == other; };
    } else if (c.literal == "/LF") {
      c.text = "/SF /LF";
      c.effect = [] { return !Switches.SmallFonts && SwitchOrigin("/LF").has_value(); };
    }
    SCOPED_TRACE(c.text);
    Switches.SmallFonts = false;
    SetSwitchDefaults();
    Paths.DataDir = data_;
    const TSwitchFlags flags = Switches;
    const TSwitchOverlay overlay = SwitchOverlay;
    if (c.effect) {
      EXPECT_FALSE(c.effect()) << "with the defaults";
    }
    // Several texts in one case go in one after the other, as parameters do.
    std::string rest = c.text;
    for (size_t blank; (blank = rest.find(" /")) != std::string::npos; rest = rest.substr(blank + 1))
      ParseSwitch(rest.substr(0, blank), SwitchSource::kCommandLine);
    ParseSwitch(rest, SwitchSource::kCommandLine);
    if (c.effect) {
      EXPECT_TRUE(c.effect());
    } else {
      EXPECT_TRUE(Switches == flags && SwitchOverlay == overlay) << "a switch without effect changed something";
    }
    EXPECT_EQ(SwitchOrigin(c.literal), SwitchSource::kCommandLine);
    EXPECT_TRUE(SwitchRefusals.empty());
  }
  EXPECT_TRUE(fs::is_directory(other)) << "the data directory is created";
}

// ---------------------------------------------------------------------------
// Prefix matching

TEST_F(SwitchesTest, ALongerSwitchAlsoFiresTheShorterOnesItBeginsWith) {
  struct Case {
    std::string text;
    std::vector<std::string_view> fired;
  };
  const Case cases[] = {
      {"/IPX", {"/IP", "/IPX"}},
      {"/IP", {"/IP"}},
      {"/LK+", {"/LK", "/LK+"}},
      {"/PDW=640", {"/PD", "/PDW="}},
      {"/SLO+", {"/SLO+"}},
      {"/SL+", {"/SL+"}},
      {"/EPO=AB", {"/EPO="}},
      {"/IAX", {"/IAX"}},
      {"/KPXYZ", {"/KP"}},  // what follows a literal without a value does not matter
      {"/IL*", {"/IL*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetSwitchDefaults();
    ParseSwitch(c.text, SwitchSource::kCommandLine);
    std::vector<std::string_view> fired;
    for (std::string_view literal : SwitchLiterals())
      if (SwitchOrigin(literal)) fired.push_back(literal);
    EXPECT_EQ(fired, c.fired);
  }
}

TEST_F(SwitchesTest, UnknownSwitchesAndTextWithoutASlashAreIgnored) {
  for (std::string_view text : {"/XYZ", "KP", "", "/", "-KP", " /KP", "/K", "//KP", "/MU", "/E P=AB", "/1"}) {
    SCOPED_TRACE(text);
    SetSwitchDefaults();
    const TSwitchFlags flags = Switches;
    const TSwitchOverlay overlay = SwitchOverlay;
    const TPathTable paths = Paths;
    ParseSwitch(text, SwitchSource::kCommandLine);
    EXPECT_TRUE(Switches == flags);
    EXPECT_TRUE(SwitchOverlay == overlay);
    EXPECT_TRUE(Paths == paths);
    EXPECT_TRUE(SwitchRefusals.empty());
  }
  EXPECT_TRUE(dialogs_.empty());
}

// ---------------------------------------------------------------------------
// Values

TEST_F(SwitchesTest, TextValuesAreCutToTheirTargets) {
  const std::string longText(300, 'q');
  struct Case {
    std::string text;
    std::function<std::string()> value;
    std::string expected;
  };
  const Case cases[] = {
      {"/TU=ABCD", [] { return State.CurrentUserInitials.str(); }, "ABC"},
      {"/MU=ABCDE", [] { return SwitchOverlay.SwitchMainUser.str(); }, "ABC"},
      {"/EP=" + longText, [] { return Records.WorkstationInfo.PersonFilter.str(); }, std::string(15, 'Q')},
      {"/EPO=" + longText, [] { return Records.WorkstationInfo.PersonFilter.str(); }, std::string(15, 'Q')},
      {"/DP=" + longText, [] { return Records.ViewFilter.PersonFilter.str(); }, std::string(60, 'Q')},
      {"/AN=" + longText, [] { return Paths.TitleSuffix.str(); }, std::string(80, 'Q')},
      {"/NL=" + longText, [] { return Paths.NotifyList.str(); }, std::string(120, 'Q')},
      {"/UJ" + longText, [] { return Records.WorkstationInfo.JobOrderTemplate.str(); }, std::string(15, 'Q')},
      {"/UJ", [] { return Records.WorkstationInfo.JobOrderTemplate.str(); }, "JOBORDER.DAS"},
      {"/TU=", [] { return State.CurrentUserInitials.str(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 8));
    SetSwitchDefaults();
    ParseSwitch(c.text, SwitchSource::kCommandLine);
    EXPECT_EQ(c.value(), c.expected);
  }
}

TEST_F(SwitchesTest, NumberValuesTakeTheirDigitsAndIgnoreWhatIsNotAWholeNumber) {
  struct Case {
    std::string text;
    std::function<int64_t()> value;
    int64_t expected;  // the default when the value is ignored
  };
  const Case cases[] = {
      // Only so many characters count.
      {"/EL=1234567", [] { return SwitchOverlay.SwitchStaleLockSeconds; }, 12345},
      {"/FT=1234", [] { return SwitchOverlay.SwitchTimerSeconds; }, 123},
      {"/BT=0455", [] { return SwitchOverlay.SwitchBoardSeconds; }, 45},
      {"/AV=123", [] { return Switches.SlowPaintSeconds; }, 12},
      {"/WL=456", [] { return Switches.WeekLineLength; }, 45},
      {"/OC=165", [] { return Switches.InOutColorIndex; }, 16},
      {"/JW=12", [] { return Switches.WeekNumberOffset; }, 1},
      {"/PDH=12345", [] { return SwitchOverlay.SwitchScreenHeight; }, 123},
      {"/F1=0805", [] { return Switches.CellTextPercent; }, 80},
      {"/PE=365", [] { return Switches.ExportDaysAround; }, 365},
      // Not whole numbers: ignored.
      {"/PN=", [] { return MinDialDigits; }, 7},
      {"/PN=abc", [] { return MinDialDigits; }, 7},
      {"/PN=5X", [] { return MinDialDigits; }, 7},
      {"/EM=1.5", [] { return Switches.MessageExpiryDays; }, 20},
      {"/EL=12A", [] { return SwitchOverlay.SwitchStaleLockSeconds; }, -1},
      {"/ET=--1", [] { return SwitchOverlay.SwitchEditType; }, -99},
      // Blanks around the number do not matter (a switch file line may end in one).
      {"/EM=30 ", [] { return Switches.MessageExpiryDays; }, 30},
      // Signs.
      {"/SZ=+3", [] { return ClockShiftHours; }, 3},
      {"/SZ=-11", [] { return ClockShiftHours; }, -11},
      // Values the target cannot hold are ignored, not wrapped round.
      {"/FT=999", [] { return SwitchOverlay.SwitchTimerSeconds; }, 0},
      {"/PN=70000", [] { return MinDialDigits; }, 7},
      {"/SZ=200", [] { return ClockShiftHours; }, -99},
      {"/ET=300", [] { return SwitchOverlay.SwitchEditType; }, -99},
      {"/PM=99999999999999999999", [] { return Switches.CardTextLimit; }, 999},
      {"/D1=40000", [] { return Switches.NewEventBeginTime; }, 0},
      // The roll-over hour is an hour of the day.
      {"/UT=23", [] { return SwitchOverlay.SwitchRollOverHour; }, 23},
      {"/UT=24", [] { return SwitchOverlay.SwitchRollOverHour; }, 0},
      {"/UT=-1", [] { return SwitchOverlay.SwitchRollOverHour; }, 0},
      // Character values: the character right after "=".
      {"/CC=", [] { return SwitchOverlay.SwitchCurrencyChar; }, 0},
      {"/DC=", [] { return Switches.NewEventTypeLetter; }, ' '},
      {"/CC=\xA3xyz", [] { return SwitchOverlay.SwitchCurrencyChar; }, '\xA3'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetSwitchDefaults();
    ParseSwitch(c.text, SwitchSource::kCommandLine);
    EXPECT_EQ(c.value(), c.expected);
  }
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(SwitchesTest, PrinterAndInvoiceNumbersAreCheckedAndABadOneIsNamed) {
  struct Case {
    std::string text;
    std::function<int64_t()> value;
    int64_t expected;
    size_t messages;
  };
  const Case cases[] = {
      {"/P1=2", [] { return Switches.DefaultPrinterIndex; }, 1, 0},
      {"/LP=X", [] { return Switches.LinePrinterIndex; }, -99, 1},
      {"/CP=", [] { return Switches.ChequePrinterIndex; }, -99, 1},
      {"/LI=9X", [] { return SwitchOverlay.SwitchLastInvoice; }, 0, 1},
      {"/LI=4711", [] { return SwitchOverlay.SwitchLastInvoice; }, 4711, 0},
      // A number, but not a whole one: no message, and ignored all the same.
      {"/P1=2.5", [] { return Switches.DefaultPrinterIndex; }, -99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetSwitchDefaults();
    dialogs_.clear();
    ParseSwitch(c.text, SwitchSource::kCommandLine);
    EXPECT_EQ(c.value(), c.expected);
    EXPECT_EQ(dialogs_.size(), c.messages);
  }
}

TEST_F(SwitchesTest, ACommandLineParameterIsCutTo254Characters) {
  // 4 + 249 + 1 characters are kept: the last digit is gone.
  ReadSwitches({"/PE=" + std::string(249, '0') + "75"});
  EXPECT_EQ(Switches.ExportDaysAround, 7);
  // The same for a mark of "/MU=" past the cut.
  ReadSwitches({"/MU=" + std::string(250, 'x') + "*"});
  EXPECT_EQ(SwitchOverlay.SwitchMainUser, "XXX");
  EXPECT_FALSE(SwitchOverlay.SwitchMainUserStar);
}

TEST_F(SwitchesTest, MainUserMarks) {
  struct Case {
    std::string text;
    std::string mainUser;
    bool star, carryAll, carryOff, onNetwork;
  };
  const Case cases[] = {
      {"/MU=AB*#", "AB", true, true, false, true},
      {"/MU=#A*B", "AB", true, true, false, true},
      {"/MU=AB-", "AB", false, false, true, true},
      {"/MU=A**B", "A*B", true, false, false, true},  // only the first occurrence goes
      {"/MU=XXX", "XXX", false, false, false, false},
      {"/MU=XXX*", "XXX", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetSwitchDefaults();
    MainConfig = TMainConfig{};
    ParseSwitch(c.text, SwitchSource::kCommandLine);
    EXPECT_EQ(SwitchOverlay.SwitchMainUser, c.mainUser);
    EXPECT_EQ(SwitchOverlay.SwitchMainUserStar, c.star);
    EXPECT_EQ(SwitchOverlay.SwitchCarryAllMark, c.carryAll);
    EXPECT_EQ(SwitchOverlay.SwitchCarryOffMark, c.carryOff);
    EXPECT_EQ(State.OnNetwork, c.onNetwork);
    EXPECT_EQ(MainConfig.MainUserInitials, c.onNetwork ? c.mainUser : "");
  }
}

TEST_F(SwitchesTest, MainUserStretchesASlowPaintLimitOfThree) {
  ReadSwitches({"/AV=3", "/MU=AB"});
  EXPECT_EQ(Switches.SlowPaintSeconds, 7);
  ReadSwitches({"/AV=5", "/MU=AB"});
  EXPECT_EQ(Switches.SlowPaintSeconds, 5);
  ReadSwitches({"/AV=3", "/MU=XXX"});
  EXPECT_EQ(Switches.SlowPaintSeconds, 3);
}

TEST_F(SwitchesTest, TogglesActOncePerText) {
  ReadSwitches({"/WC", "/QR-", "/WC"});
  EXPECT_TRUE(Switches.WorkClockOn);
  EXPECT_FALSE(Switches.CloseFilesAfterRead);
}

TEST_F(SwitchesTest, DefaultsComeBackAtEveryRead) {
  ReadSwitches({"/KP", "/TU=AB", "/EC", "/MF", "/PN=4", "/SZ=2", "/AN=X", "/EP=AB", "/DP=AB", "/PP", "/PF"});
  State.FatalStop = true;
  Switches.SmallFonts = true;  // as the font test of the main window left it
  ReadSwitches({});
  EXPECT_TRUE(Switches.SmallFonts);
  Switches.SmallFonts = false;
  EXPECT_TRUE(Switches == TSwitchFlags{});
  EXPECT_TRUE(SwitchOverlay == TSwitchOverlay{});
  EXPECT_TRUE(State.CurrentUserInitials.empty());
  EXPECT_FALSE(State.FatalStop);
  EXPECT_TRUE(State.UserMayUseLedger);
  EXPECT_FALSE(TextsAsRecords);
  EXPECT_EQ(MinDialDigits, 7);
  EXPECT_EQ(ClockShiftHours, -99);
  EXPECT_TRUE(Paths.TitleSuffix.empty());
  EXPECT_EQ(Records.WorkstationInfo.PersonFilter, "-");
  EXPECT_TRUE(Records.ViewFilter.PersonFilter.empty());
  EXPECT_FALSE(State.NoPhoneBookLink);
  EXPECT_FALSE(State.FindPartial);
  EXPECT_EQ(Records.WorkstationInfo.JobOrderTemplate, "JOBORDER.DAS");
  EXPECT_FALSE(SwitchOrigin("/KP").has_value());
}

// ---------------------------------------------------------------------------
// Directory switches

TEST_F(SwitchesTest, DataDirectoryKeepsItsCaseLosesTrailingSeparatorsAndTheSwitchFilesAreReadThere) {
  const std::string other = (root_ / "Office Data").string();
  fs::create_directory(other);
  WriteFile(fs::path(other) / "fall.daf", "/kp\r\n");
  ReadSwitches({"/md=" + other + "//\\"});
  EXPECT_EQ(Paths.DataDir, other);
  EXPECT_EQ(Paths.BackupDir, other + "/BACKUP");
  EXPECT_TRUE(Switches.KeepOwnPeople);
}

TEST_F(SwitchesTest, SecondDataDirectoryIsACopyTargetOnlyWhereTheOfficeConfigurationIs) {
  const std::string second = (root_ / "second").string();
  // No configuration in the data directory: the program works in the second one.
  ReadSwitches({"/RD=" + second + "/"});
  EXPECT_EQ(Paths.RemoteDir, second);
  EXPECT_EQ(Paths.DataDir, second);
  EXPECT_EQ(Paths.BackupDir, second + "/BACKUP");
  EXPECT_FALSE(State.InSecondDataDir);
  EXPECT_TRUE(fs::is_directory(second));

  // With the configuration (in any case) the data directory stays.
  Paths.DataDir = data_;
  ASSERT_TRUE(SetPath(Paths.BackupDir, data_, "BACKUP"));
  WriteFile(DataPath("CfgMain.daf"), std::string(6144, '\0'));
  ReadSwitches({"/RD=" + second});
  EXPECT_EQ(Paths.RemoteDir, second);
  EXPECT_EQ(Paths.DataDir, data_);
  EXPECT_EQ(Paths.BackupDir, data_ + "/BACKUP");
  EXPECT_TRUE(State.InSecondDataDir);
}

TEST_F(SwitchesTest, APathThatWouldNotBeTheOneGivenIsRefused) {
  // A path of exactly n characters below the temporary directory.
  const auto pathOf = [this](size_t n) { return root_.str() + "/" + std::string(n - root_.str().size() - 1, 'd'); };
  struct Case {
    std::string arg;
    std::string_view literal;
    std::string_view reason;
  };
  const Case cases[] = {
      {"/MD=" + root_.str() + "/" + std::string(256, 'd'), "/MD=", "path too long"},  // no file name that long
      {"/RD=" + root_.str() + "/" + std::string(256, 'd'), "/RD=", "path too long"},
      {"/BD=" + pathOf(260), "/BD=", "path too long"},  // longer than a switch: cut, it would be another
      {"/ED=" + pathOf(260), "/ED=", "path too long"},
      {"/IA=" + pathOf(260), "/IA=", "path too long"},
      {"/MD=", "/MD=", "no path"},
      {"/BD=", "/BD=", "no path"},
      {"/MD=" + root_.str() + "/\xE6\x97\xA5\xE6\x9C\xAC", "/MD=", "path with characters the program cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg.substr(0, 12));
    Paths.DataDir = data_;
    ASSERT_TRUE(SetPath(Paths.BackupDir, data_, "BACKUP"));
    ReadSwitches({c.arg});
    EXPECT_EQ(Paths.DataDir, data_);
    EXPECT_EQ(Paths.BackupDir, data_ + "/BACKUP");
    EXPECT_TRUE(Paths.RemoteDir.empty());
    EXPECT_TRUE(Paths.EmailDropDir.empty());
    EXPECT_TRUE(Paths.SavedDir.empty());
    EXPECT_FALSE(Switches.ImportAtStart);
    ASSERT_EQ(SwitchRefusals.size(), 1u);
    EXPECT_EQ(SwitchRefusals[0].Literal, c.literal);
    EXPECT_EQ(SwitchRefusals[0].Reason, c.reason);
    EXPECT_EQ(SwitchRefusals[0].Source, SwitchSource::kCommandLine);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()), 1)
      << "no directory made for a refused path";
  // Long paths are taken whole.
  ReadSwitches({"/MD=" + pathOf(145), "/IA=" + pathOf(200)});
  EXPECT_EQ(Paths.DataDir, pathOf(145));
  EXPECT_EQ(Paths.SavedDir, pathOf(200));
  EXPECT_TRUE(SwitchRefusals.empty());
}

// ---------------------------------------------------------------------------
// Switch files

// Switches that decide who the user is, what he may do, where the data lives
// or which files are imported or deleted; paths point below `dir`.
std::vector<std::string> GuardedSwitches(const std::string& dir) {
  return {"/TU=ZZ", "/MU=ZZ",           "/MC",          "/UA-",           "/IL-",           "/IL*",
          "/EA",    "/UE",              "/EE=0",        "/MD=" + dir + "/md", "/RD=" + dir + "/rd", "/ED=/tmp/drop",
          "/BD=/tmp/backup", "/IA=/etc/hosts", "/IAX", "/IP", "/IPX"};
}

TEST_F(SwitchesTest, SwitchFilesCannotChangeWhoTheUserIsHisRightsOrWhereTheDataIs) {
  for (SwitchSource source : {SwitchSource::kOfficeFile, SwitchSource::kUserFile}) {
    SCOPED_TRACE(int(source));
    std::string content;
    for (const std::string& text : GuardedSwitches(root_.str())) content += text + "\r\n";
    content += "/KP\r\n";  // an ordinary switch among them still counts
    const fs::path file = DataPath(source == SwitchSource::kOfficeFile ? "FALL.DAF" : "FAB.DAF");
    WriteFile(file, content);
    ReadSwitches({"/TU=AB"});
    fs::remove(file);

    EXPECT_TRUE(Switches.KeepOwnPeople);
    Switches.KeepOwnPeople = false;
    EXPECT_TRUE(Switches == TSwitchFlags{});
    EXPECT_TRUE(SwitchOverlay == TSwitchOverlay{});
    EXPECT_EQ(State.CurrentUserInitials, "AB");
    EXPECT_TRUE(MainConfig.MainUserInitials.empty());
    EXPECT_FALSE(State.OnNetwork);
    EXPECT_EQ(Paths.DataDir, data_);
    EXPECT_EQ(Paths.BackupDir, data_ + "/BACKUP");
    EXPECT_TRUE(Paths.RemoteDir.empty());
    EXPECT_TRUE(Paths.EmailDropDir.empty());
    EXPECT_TRUE(Paths.SavedDir.empty());
    EXPECT_FALSE(fs::exists(root_ / "md"));
    EXPECT_FALSE(fs::exists(root_ / "rd"));

    const std::vector<std::string> refused = {"/TU=", "/MU=", "/MC",  "/UA-", "/IL-", "/IL*", "/EA",
                                              "/UE",  "/EE=", "/MD=", "/RD=", "/ED=", "/BD=", "/IA=",
                                              "/IAX", "/IP",  "/IP",  "/IPX"};
    EXPECT_EQ(RefusedLiterals(), refused);
    for (const TSwitchRefusal& r : SwitchRefusals) {
      EXPECT_EQ(r.Source, source);
      EXPECT_EQ(r.Reason, "command line only");
    }
    EXPECT_EQ(SwitchOrigin("/TU="), SwitchSource::kCommandLine);
    EXPECT_FALSE(SwitchOrigin("/MC").has_value());
  }
  // Each refusal is in the trace log with the file it came from.
  const std::string log = TraceLog();
  EXPECT_NE(log.find("Switch from FALL.DAF refused (command line only) \"/IA=/ETC/HOSTS\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("Switch from FAB.DAF refused (command line only) \"/TU=ZZ\""), std::string::npos) << log;
}

TEST_F(SwitchesTest, TheSameSwitchesAreTakenFromTheCommandLine) {
  ReadSwitches(GuardedSwitches(root_.str()));
  EXPECT_TRUE(SwitchRefusals.empty());
  EXPECT_EQ(State.CurrentUserInitials, "ZZ");
  EXPECT_EQ(SwitchOverlay.SwitchMainUser, "ZZ");
  EXPECT_TRUE(SetupMode);
  EXPECT_TRUE(SwitchOverlay.AskPasswordAll.Clear);
  EXPECT_TRUE(SwitchOverlay.LockToOwnInitials.Clear);
  EXPECT_TRUE(Switches.InitialsExempt);
  EXPECT_TRUE(Switches.AdvanceAllowed);
  EXPECT_TRUE(Switches.AnyoneEditsEvents);
  EXPECT_EQ(SwitchOverlay.SwitchEditLockDays, 0);
  EXPECT_EQ(Paths.RemoteDir, root_.str() + "/rd");
  EXPECT_EQ(Paths.DataDir, root_.str() + "/rd");  // no configuration in the first one
  EXPECT_TRUE(fs::is_directory(root_ / "md"));
  EXPECT_EQ(Paths.EmailDropDir, "/tmp/drop");
  EXPECT_EQ(Paths.BackupDir, "/tmp/backup");
  EXPECT_EQ(Paths.SavedDir, "/etc/hosts");
  EXPECT_TRUE(Switches.ImportAtStart && Switches.DeleteImportFile);
  EXPECT_TRUE(Switches.ImportPhoneAtStart && Switches.DeletePhoneImportFile);
  EXPECT_EQ(SwitchOrigin("/MU="), SwitchSource::kCommandLine);
}

TEST_F(SwitchesTest, SwitchFilesAreReadUserFirstThenOfficeAfterTheCommandLine) {
  WriteFile(DataPath("fab.daf"), "/AN=user\n/QR-\n");
  WriteFile(DataPath("Fall.Daf"), "/AN=office\n/QR-\n/PN=5");
  ReadSwitches({"/TU=ab", "/AN=command"});
  EXPECT_EQ(Paths.TitleSuffix, "OFFICE");
  EXPECT_TRUE(Switches.CloseFilesAfterRead);  // toggled twice
  EXPECT_EQ(MinDialDigits, 5);                // a last line without a line end counts
  EXPECT_EQ(SwitchOrigin("/AN="), SwitchSource::kOfficeFile);
  EXPECT_EQ(SwitchOrigin("/TU="), SwitchSource::kCommandLine);
}

TEST_F(SwitchesTest, MissingAndUnreadableSwitchFilesAreSkipped) {
  // No files at all.
  ReadSwitches({"/TU=AB", "/KP"});
  EXPECT_TRUE(Switches.KeepOwnPeople);
  EXPECT_TRUE(SwitchRefusals.empty());
  // A directory in a switch file's place, and a data directory that is gone.
  fs::create_directory(DataPath("FALL.DAF"));
  ReadSwitches({"/TU=AB"});
  EXPECT_TRUE(Switches == TSwitchFlags{});
  Paths.DataDir = (root_ / "gone").string();
  ReadSwitches({"/KP"});
  EXPECT_TRUE(Switches.KeepOwnPeople);
}

TEST_F(SwitchesTest, UserSwitchFileNameIsSafe) {
  EXPECT_EQ(UserSwitchFileName("ab"), "FAB.DAF");
  EXPECT_EQ(UserSwitchFileName(""), "F.DAF");
  EXPECT_EQ(UserSwitchFileName("../"), "F.DAF");
  EXPECT_EQ(UserSwitchFileName("A/B"), "FAB.DAF");

  // Without initials the user file is F.DAF.
  WriteFile(DataPath("F.DAF"), "/KP\n");
  ReadSwitches({});
  EXPECT_TRUE(Switches.KeepOwnPeople);
}

TEST_F(SwitchesTest, GarbageLinesAndHighBytesInASwitchFile) {
  std::string content;
  content += "\xE9\xFF/KP\n";                          // does not begin with a slash
  content += std::string("\0\0/CS\n", 6);              // nor does this
  content += "/an=Caf\xE9 \xC0 la carte\n";            // only a-z change case
  content += "\n\r\n   \n";                            // empty and blank lines
  content += "/X\n";                                   // too short to be anything
  content += "/EM=" + std::string(300, '9') + "\n";    // cut to 254: still no number the target holds
  content += "/NL=" + std::string(260, 'n') + "\n";    // cut to 254, then to 120
  content += "/\x80\x81\x82\xFE\xFF\n";
  content += "/DC=\xE4\n";                             // a character above 127 as the type letter
  content += std::string(5000, '\x01') + "\n";
  content += "/ST";
  WriteFile(DataPath("FALL.DAF"), content);
  ReadSwitches({});
  EXPECT_FALSE(Switches.KeepOwnPeople);
  EXPECT_FALSE(Switches.EmployeeFieldsLocked);
  EXPECT_EQ(Paths.TitleSuffix, "CAF\xE9 \xC0 LA CARTE");
  EXPECT_EQ(Switches.MessageExpiryDays, 20);
  EXPECT_EQ(Paths.NotifyList, std::string(120, 'N'));
  EXPECT_EQ(Switches.NewEventTypeLetter, '\xE4');
  EXPECT_TRUE(Switches.ShowTimeFirst);
  EXPECT_TRUE(SwitchRefusals.empty());
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(SwitchesTest, AnEmptySwitchFileChangesNothing) {
  WriteFile(DataPath("FALL.DAF"), "");
  ReadSwitches({});
  EXPECT_TRUE(Switches == TSwitchFlags{});
  EXPECT_TRUE(SwitchOverlay == TSwitchOverlay{});
}

// ---------------------------------------------------------------------------
// The overlay

TEST_F(SwitchesTest, OffWinsOverOnInEachPair) {
  struct Case {
    std::vector<std::string> args;
    uint8_t TMainConfig::*field;
    uint8_t before;
    uint8_t after;
  };
  const Case cases[] = {
      {{"/AM", "/DA"}, &TMainConfig::AutoArchive, 0, 0},
      {{"/DA", "/AM"}, &TMainConfig::AutoArchive, 1, 0},
      {{"/AM"}, &TMainConfig::AutoArchive, 0, 1},
      {{}, &TMainConfig::AutoArchive, 1, 1},
      {{"/SI+", "/SI-"}, &TMainConfig::KeepOutmarks, 1, 0},
      {{"/SI-"}, &TMainConfig::KeepOutmarks, 0, 1},
      {{"/SI+"}, &TMainConfig::KeepOutmarks, 1, 0},
      {{"/SJ+", "/SJ-"}, &TMainConfig::MorningSignInAsk, 0, 1},  // here the setting switch wins
      {{"/SJ-"}, &TMainConfig::MorningSignInAsk, 1, 0},
      {{"/SL+", "/SL-"}, &TMainConfig::InOutLog, 0, 0},
      {{"/SL+"}, &TMainConfig::InOutLog, 0, 1},
      {{"/SLO-", "/SLO+"}, &TMainConfig::InOutLogSingle, 1, 0},
      {{"/SLO+"}, &TMainConfig::InOutLogSingle, 0, 1},
      {{"/TB+", "/TB-"}, &TMainConfig::TraceLog, 1, 0},
      {{"/TB+"}, &TMainConfig::TraceLog, 0, 1},
      {{"/IL+", "/IL-"}, &TMainConfig::LockToOwnInitials, 1, 0},
      {{"/IL+"}, &TMainConfig::LockToOwnInitials, 0, 1},
      {{"/UA+", "/UA-"}, &TMainConfig::AskPasswordAll, 1, 0},
      {{"/UA+"}, &TMainConfig::AskPasswordAll, 0, 1},
      {{"/SR+"}, &TMainConfig::SkipMemoPoll, 0, 1},
      {{"/SR-"}, &TMainConfig::SkipMemoPoll, 1, 0},
      {{}, &TMainConfig::SkipMemoPoll, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ReadSwitches(c.args);
    TMainConfig main{};
    main.*c.field = c.before;
    TPersonalConfig personal{};
    ApplySwitchOverlay(main, personal);
    EXPECT_EQ(main.*c.field, c.after);
  }
}

TEST_F(SwitchesTest, TraceSwitchesApplyBeforeAndAfterTheConfigurationIsRead) {
  ReadSwitches({"/TB+"});
  TMainConfig main{};
  ApplyTraceSwitches(main);
  EXPECT_EQ(main.TraceLog, 1);
  ReadSwitches({"/TB-", "/TB+"});
  main.TraceLog = 1;
  ApplyTraceSwitches(main);
  EXPECT_EQ(main.TraceLog, 0);
}

TEST_F(SwitchesTest, OverlayValuesReplaceTheRecordsOnlyWhenGiven) {
  TMainConfig main{};
  main.MainUserInitials = "OLD";
  main.LastInvoiceNumber = 100;
  main.StaleLockSeconds = 20;
  main.EditLockDays = 10;
  main.RollOverHour = 3;
  main.TimerSecondsLess1 = 2;
  main.BoardPollSeconds = 5;
  main.CarryForwardAll = 1;
  main.CarryForwardNoAsk = 1;
  TPersonalConfig personal{};
  personal.EditTypeDefault = 'S';
  personal.CalcTapeLines = 5;
  personal.Clock24 = 0;
  personal.ConfirmDelete = 0;
  personal.ScreenWidthLimit = 9999;
  personal.ScreenHeightLimit = 9999;
  State.CurrencySymbol = '$';

  // Nothing given: only the two always-copied fields change.
  ReadSwitches({});
  TMainConfig m = main;
  TPersonalConfig p = personal;
  ApplySwitchOverlay(m, p);
  EXPECT_EQ(m.MainUserInitials, "OLD");
  EXPECT_EQ(m.LastInvoiceNumber, 100);
  EXPECT_EQ(m.StaleLockSeconds, 20);
  EXPECT_EQ(m.EditLockDays, 10);
  EXPECT_EQ(m.RollOverHour, 3);
  EXPECT_EQ(m.TimerSecondsLess1, 2);
  EXPECT_EQ(m.BoardPollSeconds, 5);
  EXPECT_EQ(m.CarryForwardAll, 1);
  EXPECT_EQ(p.EditTypeDefault, 'S');
  EXPECT_EQ(p.CalcTapeLines, 5);
  EXPECT_EQ(p.Clock24, 1);
  EXPECT_EQ(p.ConfirmDelete, 1);
  EXPECT_EQ(p.ScreenWidthLimit, 9999);
  EXPECT_EQ(p.AskPassword, 0);
  EXPECT_EQ(State.CurrencySymbol, '$');
  EXPECT_TRUE(Switches.MacroAtStart);

  // Everything given.
  ReadSwitches({"/MU=NEW-", "/ET=0", "/LI=200", "/EL=0", "/EE=0", "/CL=-3", "/12", "/CD", "/CC=#", "/UT=1",
                "/FT=9", "/BT=10", "/PDW=640", "/PDH=480", "/PDL=5", "/PDT=6", "/PW+"});
  m = main;
  p = personal;
  ApplySwitchOverlay(m, p);
  EXPECT_EQ(m.MainUserInitials, "NEW");
  EXPECT_EQ(m.CarryForwardAll, 0);
  EXPECT_EQ(m.CarryForwardNoAsk, 0);
  EXPECT_EQ(p.EditTypeDefault, 0);
  EXPECT_EQ(m.LastInvoiceNumber, 200);
  EXPECT_EQ(m.StaleLockSeconds, 0);
  EXPECT_EQ(m.EditLockDays, 0);
  EXPECT_EQ(p.CalcTapeLines, -3);
  EXPECT_EQ(p.Clock24, 0);
  EXPECT_EQ(p.ConfirmDelete, 0);
  EXPECT_EQ(State.CurrencySymbol, '#');
  EXPECT_EQ(m.RollOverHour, 1);
  EXPECT_EQ(m.TimerSecondsLess1, 9);
  EXPECT_EQ(m.BoardPollSeconds, 9);
  EXPECT_EQ(p.ScreenWidthLimit, 640);
  EXPECT_EQ(p.ScreenHeightLimit, 480);
  EXPECT_EQ(p.ScreenLeft, 5);
  EXPECT_EQ(p.ScreenTop, 6);
  EXPECT_EQ(p.AskPassword, 1);

  // Values that mean "leave it": an invoice number of 0, a roll-over hour of 0.
  ReadSwitches({"/LI=0", "/UT=0", "/FT=0", "/BT=0", "/CL=0", "/ET=-1", "/EL=-5"});
  m = main;
  p = personal;
  ApplySwitchOverlay(m, p);
  EXPECT_EQ(m.LastInvoiceNumber, 100);
  EXPECT_EQ(m.RollOverHour, 3);
  EXPECT_EQ(m.TimerSecondsLess1, 2);
  EXPECT_EQ(m.BoardPollSeconds, 5);
  EXPECT_EQ(p.CalcTapeLines, 5);
  EXPECT_EQ(p.EditTypeDefault, 'S');
  EXPECT_EQ(m.StaleLockSeconds, 20);
}

TEST_F(SwitchesTest, CarryForwardMarksOfTheMainUser) {
  struct Case {
    std::string arg;
    uint8_t all, noAsk;
  };
  const Case cases[] = {
      {"/MU=AB*#", 1, 1},  // both carry-forward fields set after the configuration is read
      {"/MU=AB#", 1, 0},
      {"/MU=AB*", 0, 1},
      {"/MU=AB*#-", 0, 0},  // the "-" mark clears them last
      {"/MU=AB", 1, 1},     // no mark: the record keeps what it had
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    ReadSwitches({c.arg});
    TMainConfig main{};
    main.CarryForwardAll = 1;
    main.CarryForwardNoAsk = 1;
    TPersonalConfig personal{};
    ApplySwitchOverlay(main, personal);
    EXPECT_EQ(main.CarryForwardAll, c.all);
    EXPECT_EQ(main.CarryForwardNoAsk, c.noAsk);
  }
}

TEST_F(SwitchesTest, MainUserXXXBecomesTheMainUserAfterTheRead) {
  ReadSwitches({"/MU=XXX"});
  EXPECT_FALSE(State.OnNetwork);
  TMainConfig main{};
  TPersonalConfig personal{};
  ApplySwitchOverlay(main, personal);
  EXPECT_EQ(main.MainUserInitials, "XXX");
}

TEST_F(SwitchesTest, ANegativeRollOverHourIsResetAndTheStartMacroSwitchedOff) {
  ReadSwitches({});
  TMainConfig main{};
  main.RollOverHour = 200;  // as an hour of 2 times 100 used to be stored
  TPersonalConfig personal{};
  ApplySwitchOverlay(main, personal);
  EXPECT_EQ(main.RollOverHour, 0);
  EXPECT_FALSE(Switches.MacroAtStart);
}

TEST_F(SwitchesTest, RollOverBaseIsTheHourTimesHundred) {
  EXPECT_EQ(RollOverBaseHHMM(0), 0);
  EXPECT_EQ(RollOverBaseHHMM(1), 100);
  EXPECT_EQ(RollOverBaseHHMM(23), 2300);
  EXPECT_EQ(RollOverBaseHHMM(100), 100);
  EXPECT_EQ(RollOverBaseHHMM(24), 0);
  EXPECT_EQ(RollOverBaseHHMM(255), 0);
}

TEST_F(SwitchesTest, AMainUserFromTheCommandLineIsNeverStoredForTheOffice) {
  TMainConfig asRead{};
  asRead.MainUserInitials = "BOS";
  asRead.CarryForwardAll = 0;
  asRead.CarryForwardNoAsk = 0;
  ReadSwitches({"/MU=ME*#", "/LI=77"});
  TMainConfig overlaid = asRead;
  TPersonalConfig personal{};
  ApplySwitchOverlay(overlaid, personal);
  EXPECT_EQ(overlaid.MainUserInitials, "ME");  // this run of this station
  const TMainConfig stored = MainConfigToStore(overlaid, asRead);
  EXPECT_EQ(stored.MainUserInitials, "BOS");
  EXPECT_EQ(stored.CarryForwardAll, 0);
  EXPECT_EQ(stored.CarryForwardNoAsk, 0);
  EXPECT_EQ(stored.LastInvoiceNumber, 77);  // the other switch values stay

  // Without "/MU=" the overlaid record is stored as it is.
  ReadSwitches({"/LI=77"});
  overlaid = asRead;
  overlaid.MainUserInitials = "NEW";  // as the configuration editor may have set it
  EXPECT_EQ(MainConfigToStore(overlaid, asRead).MainUserInitials, "NEW");
}

}  // namespace
}  // namespace calvenor
