/*
 * Turns switch texts such as "/ST" or "/MD=..." into settings, from the command line first, then
 * the user's switch file, then the office's. Each text is compared with a table whose matching
 * rows convert the value and call an action. Actions write straight into the shared settings, or
 * park the value in SwitchOverlay when it belongs to a configuration record; ApplySwitchOverlay
 * later lays the parked values over the loaded records. A plain value given by several sources
 * ends up as the last one read, so the office file wins. ReadSwitches must therefore run before
 * the overlay is applied, and MainConfigToStore serves when the overlaid record is saved.
 */
#include "core/switches.h"

#include <array>
#include <limits>
#include <type_traits>

#include "core/cfgstore.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace calvenor {

TSwitchFlags Switches;
// Holds the parked values until ApplySwitchOverlay runs; until then a switch such as "/LI=" has no
// effect on the configuration records.
TSwitchOverlay SwitchOverlay;
// Filled by Refuse in the order the texts are parsed and emptied by SetSwitchDefaults.
std::vector<TSwitchRefusal> SwitchRefusals;

namespace {

// ---------------------------------------------------------------------------
// One switch text as a row's action sees it.

struct SwitchArg {
  // This view points into a local string of ParseText, so it is valid only while the action runs.
  std::string_view Value;  // the value as taken: upper case, or in the case it was given for a path
  // Already parsed but not yet checked against the target's range; StoreNumber or the action does
  // that.
  int64_t Number = 0;      // a number value
  char Char = 0;           // a character value
  SwitchSource Source = SwitchSource::kCommandLine;
};

using SwitchAction = void (*)(const SwitchArg&);

// How a row takes its value.
enum class Take : uint8_t {
  kNothing,
  kText,           // characters from `From` on, at most `Width` (0 = all); the target cuts to its capacity
  kPath,           // a directory or file path from `From` on, in the case it was given; `Width` = longest (0 = any the system takes)
  kNumber,         // a whole number from the characters `From` .. `From + Width - 1` (Width 0 = all)
  kCheckedNumber,  // the same after IsNumberText has checked the text (and named a bad one)
  kChar,           // the character at `From`
};

// Switches that may decide who the user is, what he may do, where the data
// lives or which files are imported or deleted are taken from the command
// line only: the switch files lie in the shared data directory.
enum class Allow : uint8_t { kAnywhere, kCommandLineOnly };

// One row ties a literal to the way its value is cut out and to the action that receives it. For
// example {"/EL=", kNum, 5, 5} takes characters 5 to 9, so "/EL=300" hands the number 300 to its
// action.
struct SwitchRow {
  std::string_view Literal;
  Take How;
  // With a four-character literal such as "/EP=" the value starts at 5, with "/EPO=" at 6. Rows
  // that take no value carry 0.
  uint8_t From;   // first character of the value, counted from 1
  uint8_t Width;  // see Take
  Allow Where;
  SwitchAction Apply;
};

// ---------------------------------------------------------------------------
// Actions that set one member of Switches or SwitchOverlay.

template <class C>
C& Home();
// These specializations map a class to its single global object, which lets Field work from a
// member pointer alone.
template <>
TSwitchFlags& Home<TSwitchFlags>() {
  return Switches;
}
template <>
TSwitchOverlay& Home<TSwitchOverlay>() {
  return SwitchOverlay;
}

// Declared without a body because it is used only inside decltype, to find out which class a
// member pointer belongs to.
template <class C, class T>
C ClassOf(T C::*);

// Resolves a member pointer to the live field: for &TSwitchFlags::SmallFonts, ClassOf gives
// TSwitchFlags, Home gives Switches, and the result is a reference to Switches.SmallFonts.
template <auto Member>
auto& Field() {
  return Home<decltype(ClassOf(Member))>().*Member;
}

// Stores `n` when the target can hold it; a number out of its range is
// ignored like any other bad number.
template <class T>
void StoreNumber(T& target, int64_t n) {
  // The comparison is made in 64 bits before the cast, because casting first would wrap: 300 for
  // an 8-bit unsigned target would become 44 instead of being ignored.
  if (n < int64_t(std::numeric_limits<T>::min()) || n > int64_t(std::numeric_limits<T>::max())) return;
  target = T(n);
}

// Each member gets its own instance of this template, so the table can hold plain function
// pointers without a separate function written per flag.
template <auto Member>
void On(const SwitchArg&) {
  Field<Member>() = true;
}
template <auto Member>
void Off(const SwitchArg&) {
  Field<Member>() = false;
}
// Depends on the value before it, so the same switch given twice, say on the command line and in a
// file, cancels itself.
template <auto Member>
void Toggle(const SwitchArg&) {
  Field<Member>() = !Field<Member>();
}
template <auto Member>
void Number(const SwitchArg& a) {
  StoreNumber(Field<Member>(), a.Number);
}
// The number less 1 (the printer numbers).
template <auto Member>
void NumberLess1(const SwitchArg& a) {
  // "/P1=2" stores 1. "/P1=0" gives -1, which StoreNumber keeps only if the target's type can hold
  // it.
  StoreNumber(Field<Member>(), a.Number - 1);
}
// Leaves Clear untouched, so both halves of a pair can be on at once; which one wins is settled
// when the overlay is applied.
template <auto Member>
void PairSet(const SwitchArg&) {
  Field<Member>().Set = true;
}
template <auto Member>
void PairClear(const SwitchArg&) {
  Field<Member>().Clear = true;
}
// For switches that are accepted without effect. Their rows still make SwitchOrigin and
// SwitchLiterals know the literal.
void Nothing(const SwitchArg&) {}

// ---------------------------------------------------------------------------
// Actions of their own.

// The path without its trailing separators (a lone "/" stays).
std::string WithoutTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  // A path such as "/data//" becomes "/data"; the size test in the loop keeps the last character,
  // so the root is not reduced to an empty path.
  return std::string(path);
}

// A backup directory the system cannot take stops the start: ProgramStartup
// checks the directories once the switches are read.
void SetBackupBelowDataDir() { static_cast<void>(SetPath(Paths.BackupDir, Paths.DataDir.view(), "BACKUP")); }

// Resets the backup directory as well, so a "/BD=" holds only when it comes after "/MD=" on the
// command line.
void DataDirSwitch(const SwitchArg& a) {
  Paths.DataDir = a.Value;
  (void)platform::MakeDirectory(Paths.DataDir.view());  // a failure stops the start once the texts are read
  SetBackupBelowDataDir();
}

// Decides by the data directory known at this moment, so "/MD=" has to come before "/RD=" for the
// test to look in the right place.
void SecondDataDirSwitch(const SwitchArg& a) {
  Paths.RemoteDir = a.Value;
  (void)platform::MakeDirectory(Paths.RemoteDir.view());  // a failure shows when a copy is written there
  // The presence of the main configuration file marks a data directory in use. The name is
  // compared without regard to case.
  if (!platform::FindFileNoCase(Paths.DataDir.view(), "CFGMAIN.DAF").empty()) {
    // The data directory is the office's own; the second one is its copy.
    State.InSecondDataDir = true;
  } else {
    // No office configuration here: the program works in the second directory.
    Paths.DataDir = Paths.RemoteDir;
    // The data directory has just changed, so the backup directory has to be derived again from
    // the new one.
    SetBackupBelowDataDir();
  }
}

// Splits the value into marks and initials: "/MU=AB*#" sets the star and carry-all marks and
// leaves "AB" as the initials.
void MainUserSwitch(const SwitchArg& a) {
  std::string value(a.Value);
  // Each mark present sets its flag and its first occurrence is taken out.
  auto takeMark = [&value](char mark) {
    const size_t at = value.find(mark);
    if (at == std::string::npos) return false;
    // Only the first occurrence goes; a second mark of the same kind stays in the text and counts
    // as part of the initials.
    value.erase(at, 1);
    return true;
  };
  if (takeMark('*')) SwitchOverlay.SwitchMainUserStar = true;
  if (takeMark('#')) SwitchOverlay.SwitchCarryAllMark = true;
  if (takeMark('-')) SwitchOverlay.SwitchCarryOffMark = true;
  // Cut to three characters after the marks are out, so a mark in front costs no place: "*ABC"
  // still gives "ABC".
  SwitchOverlay.SwitchMainUser = std::string_view(value).substr(0, 3);
  // With "XXX" the marks and the overlay entry stand, but the immediate effects below are left
  // out.
  if (SwitchOverlay.SwitchMainUser == "XXX") return;
  // Set here as well as in the overlay, so the initials count at once; the overlay repeats them on
  // the record passed to ApplySwitchOverlay.
  MainConfig.MainUserInitials = SwitchOverlay.SwitchMainUser;
  State.OnNetwork = true;
  // Only a value of exactly 3 is raised. A different number from an earlier "/AV=" is kept, and a
  // later "/AV=" replaces the 7.
  if (Switches.SlowPaintSeconds == 3) Switches.SlowPaintSeconds = 7;
}

// The card's extra field is one of three kinds.
void CardExtraKind(bool customer, bool matterPlan, bool contact) {
  // All three flags are written each time, so the kinds exclude each other and the last of "/CU",
  // "/MP" and "/CT" wins.
  Switches.CardExtraIsCustomer = customer;
  Switches.CardExtraIsMatterPlan = matterPlan;
  Switches.CardExtraIsContact = contact;
}

// ---------------------------------------------------------------------------
// The switch table, in the order the literals are tested. Every literal is
// tested against every text, so a text that begins with a shorter literal
// fires that one too ("/IPX" fires "/IP", "/LK+" fires "/LK", "/PDH=" fires
// "/PD").

using F = TSwitchFlags;
using O = TSwitchOverlay;
constexpr Allow kAny = Allow::kAnywhere;
constexpr Allow kCmd = Allow::kCommandLineOnly;
constexpr Take kNone = Take::kNothing;
constexpr Take kText = Take::kText;
constexpr Take kPath = Take::kPath;
constexpr Take kNum = Take::kNumber;
constexpr Take kChecked = Take::kCheckedNumber;
constexpr Take kChar = Take::kChar;


// A literal without a closing "=" or sign accepts any tail, so a new literal must be checked
// against the existing ones for a shared beginning. "/EPO=" does not fire "/EP=" because their
// fourth characters differ. When one text fires several rows, the later row acts last.
const SwitchRow kSwitchTable[] = {
    {"/MD=", kPath, 5, 0, kCmd, &DataDirSwitch},
    {"/TU=", kText, 5, 0, kCmd, [](const SwitchArg& a) { State.CurrentUserInitials = a.Value; }},
    {"/MU=", kText, 5, 0, kCmd, &MainUserSwitch},
    {"/DP=", kText, 5, 0, kAny, [](const SwitchArg& a) { Records.ViewFilter.PersonFilter = a.Value; }},
    {"/EP=", kText, 5, 15, kAny, [](const SwitchArg& a) { Records.WorkstationInfo.PersonFilter = a.Value; }},
    {"/EPO=", kText, 6, 15, kAny,
     [](const SwitchArg& a) {
       // Takes the same value as "/EP=" but also marks the choice as fixed.
       Records.WorkstationInfo.PersonFilter = a.Value;
       Switches.EventPeopleFixed = true;
     }},
    {"/KP", kNone, 0, 0, kAny, &On<&F::KeepOwnPeople>},
    {"/CS", kNone, 0, 0, kAny, &On<&F::EmployeeFieldsLocked>},
    {"/RD=", kPath, 5, 0, kCmd, &SecondDataDirSwitch},
    {"/EX", kNone, 0, 0, kAny, &On<&F::SyncSecondDirPending>},
    {"/ED=", kPath, 5, 0, kCmd, [](const SwitchArg& a) { Paths.EmailDropDir = a.Value; }},
    {"/BD=", kPath, 5, 0, kCmd, [](const SwitchArg& a) { Paths.BackupDir = a.Value; }},
    {"/CU", kNone, 0, 0, kAny, [](const SwitchArg&) { CardExtraKind(true, false, false); }},
    {"/MP", kNone, 0, 0, kAny, [](const SwitchArg&) { CardExtraKind(false, true, false); }},
    {"/CT", kNone, 0, 0, kAny, [](const SwitchArg&) { CardExtraKind(false, false, true); }},
    {"/ET=", kNum, 5, 0, kAny, &Number<&O::SwitchEditType>},
    {"/P1=", kChecked, 5, 0, kAny, &NumberLess1<&F::DefaultPrinterIndex>},
    {"/LP=", kChecked, 5, 0, kAny, &NumberLess1<&F::LinePrinterIndex>},
    {"/CP=", kChecked, 5, 0, kAny, &NumberLess1<&F::ChequePrinterIndex>},
    {"/UD", kNone, 0, 0, kAny, &On<&F::UsageDialogFlag>},
    {"/PN=", kNum, 5, 0, kAny, [](const SwitchArg& a) { StoreNumber(MinDialDigits, a.Number); }},
    {"/EM=", kNum, 5, 0, kAny, &Number<&F::MessageExpiryDays>},
    {"/AN=", kText, 5, 80, kAny, [](const SwitchArg& a) { Paths.TitleSuffix = a.Value; }},
    {"/ST", kNone, 0, 0, kAny, &On<&F::ShowTimeFirst>},
    {"/BG", kNone, 0, 0, kAny, &On<&F::DayListKeyPrompt>},
    {"/IM", kNone, 0, 0, kAny, &On<&F::StartMinimized>},
    {"/LI=", kChecked, 5, 0, kAny, &Number<&O::SwitchLastInvoice>},
    {"/QF", kNone, 0, 0, kAny, &On<&F::QuickFileScan>},
    {"/FP", kNone, 0, 0, kAny, &Nothing},
    {"/PP", kNone, 0, 0, kAny, [](const SwitchArg&) { State.NoPhoneBookLink = true; }},
    {"/EB", kNone, 0, 0, kAny, &On<&F::EndTimeEqualsBegin>},
    {"/UM", kNone, 0, 0, kAny,
     [](const SwitchArg&) {
       Switches.MidnightUpdateOn = false;
       Switches.MacroAtStart = false;
     }},
    {"/BL", kNone, 0, 0, kAny, &Nothing},
    {"/FM", kNone, 0, 0, kAny, &Off<&F::DayCellMapFile>},
    {"/AM", kNone, 0, 0, kAny, &PairSet<&O::AutoArchive>},
    {"/DA", kNone, 0, 0, kAny, &PairClear<&O::AutoArchive>},
    {"/EL=", kNum, 5, 5, kAny, &Number<&O::SwitchStaleLockSeconds>},
    {"/SI+", kNone, 0, 0, kAny, &PairClear<&O::KeepOutmarks>},
    {"/SI-", kNone, 0, 0, kAny, &PairSet<&O::KeepOutmarks>},
    {"/SJ+", kNone, 0, 0, kAny, &PairSet<&O::MorningSignInAsk>},
    {"/SJ-", kNone, 0, 0, kAny, &PairClear<&O::MorningSignInAsk>},
    {"/IL+", kNone, 0, 0, kAny, &PairSet<&O::LockToOwnInitials>},
    {"/IL-", kNone, 0, 0, kCmd, &PairClear<&O::LockToOwnInitials>},
    {"/IL*", kNone, 0, 0, kCmd, &On<&F::InitialsExempt>},
    {"/PW+", kNone, 0, 0, kAny, &On<&O::SwitchPasswordOn>},
    {"/UA+", kNone, 0, 0, kAny, &PairSet<&O::AskPasswordAll>},
    {"/UA-", kNone, 0, 0, kCmd, &PairClear<&O::AskPasswordAll>},
    {"/EA", kNone, 0, 0, kCmd, &On<&F::AdvanceAllowed>},
    {"/NT", kNone, 0, 0, kAny, &Off<&F::TinyPrint>},
    {"/FH", kNone, 0, 0, kAny, &On<&F::HolidaysOnPrint>},
    {"/PS", kNone, 0, 0, kAny, &On<&F::PeopleInDayList>},
    {"/PA", kNone, 0, 0, kAny, &On<&F::PrintMenusOn>},
    {"/VO", kNone, 0, 0, kAny, &On<&F::ReadOnlyUser>},
    {"/ME", kNone, 0, 0, kAny, &On<&F::NoEventMarks>},
    {"/LE", kNone, 0, 0, kAny, &Off<&F::BoardEntriesAll>},
    {"/WC", kNone, 0, 0, kAny, &Toggle<&F::WorkClockOn>},
    {"/SA", kNone, 0, 0, kAny, &On<&F::ShowAllOnBoard>},
    {"/NP", kNone, 0, 0, kAny, &Off<&F::PlanCheckRows>},
    {"/UP", kNone, 0, 0, kAny, &On<&F::BillUnbilledOnly>},
    {"/PB", kNone, 0, 0, kAny, &On<&F::BillPerProject>},
    {"/MC", kNone, 0, 0, kCmd, [](const SwitchArg&) { SetupMode = true; }},
    {"/TO", kNone, 0, 0, kAny, &Off<&F::HintStripAlways>},
    {"/PH", kNone, 0, 0, kAny, &Off<&F::ClientNumberInReport>},
    {"/PR", kNone, 0, 0, kAny, &On<&F::ShowProjectInDayList>},
    {"/SF", kNone, 0, 0, kAny, &On<&F::SmallFonts>},
    {"/FE", kNone, 0, 0, kAny, &On<&F::FullEventsInListing>},
    {"/FS", kNone, 0, 0, kAny, &On<&F::FullPeopleInListing>},
    {"/AE", kNone, 0, 0, kAny, &On<&F::ShowEventAmounts>},
    {"/LF", kNone, 0, 0, kAny, &Off<&F::SmallFonts>},
    {"/RT", kNone, 0, 0, kAny, &On<&F::ReturnTimesOnBoard>},
    {"/AI", kNone, 0, 0, kAny, &On<&F::AutoIncrementIds>},
    {"/AS", kNone, 0, 0, kAny, &On<&F::AlternateSort>},
    {"/PX", kNone, 0, 0, kAny, [](const SwitchArg&) { State.ProjectFilterByPeople = true; }},
    {"/SN", kNone, 0, 0, kAny, [](const SwitchArg&) { State.ShowClientNumbers = true; }},
    {"/ND", kNone, 0, 0, kAny, [](const SwitchArg&) { State.MarkClosedCards = true; }},
    {"/PU", kNone, 0, 0, kAny, &On<&F::WarnOthersEvents>},
    {"/UE", kNone, 0, 0, kCmd, &On<&F::AnyoneEditsEvents>},
    {"/FL", kNone, 0, 0, kAny, &On<&F::SwitchFullLog>},
    {"/NO", kNone, 0, 0, kAny, &Off<&F::NotifyPeople>},
    {"/NA-", kNone, 0, 0, kAny, &Off<&F::NotifyAllPeople>},
    {"/NL=", kText, 5, 120, kAny,
     [](const SwitchArg& a) {
       // Giving a list also turns notification on, so between "/NL=" and "/NO" the one parsed
       // later decides.
       Paths.NotifyList = a.Value;
       Switches.NotifyPeople = true;
     }},
    {"/NU", kNone, 0, 0, kAny, &On<&F::NotifyUnconditional>},
    {"/LU", kNone, 0, 0, kAny, &On<&F::SingleUserLookup>},
    {"/TS", kNone, 0, 0, kAny, &On<&F::TallBoard>},
    {"/MM", kNone, 0, 0, kAny, &On<&F::BoardMemoLocked>},
    {"/DB", kNone, 0, 0, kAny, &Off<&F::ShowDateButtons>},
    {"/WN", kNone, 0, 0, kAny, &Off<&F::WrapListNames>},
    {"/NB", kNone, 0, 0, kAny, &Off<&F::DrawFontBold>},
    {"/DV", kNone, 0, 0, kAny,
     [](const SwitchArg&) {
       Switches.DayViewDefault = true;
       Switches.DayViewSticky = true;
     }},
    {"/BA", kNone, 0, 0, kAny, &On<&F::BillAllProjects>},
    {"/CD", kNone, 0, 0, kAny, &Off<&O::SwitchConfirmDelete>},
    {"/OE", kNone, 0, 0, kAny, &Off<&F::ClosedPeriodCheck>},
    {"/AD", kNone, 0, 0, kAny, &On<&F::CategoryDescriptions>},
    {"/12", kNone, 0, 0, kAny, &Off<&O::SwitchClock24>},
    {"/SC", kNone, 0, 0, kAny, &On<&F::ScheduleFromTemplate>},
    {"/LC", kNone, 0, 0, kAny, &On<&F::LogFromTemplate>},
    {"/OT", kNone, 0, 0, kAny, &On<&F::ShowOutTime>},
    {"/SP", kNone, 0, 0, kAny, &Nothing},
    {"/SQ", kNone, 0, 0, kAny, &On<&F::SequenceNumbers>},
    {"/MF", kNone, 0, 0, kAny, [](const SwitchArg&) { TextsAsRecords = true; }},
    {"/UI", kNone, 0, 0, kAny, &On<&F::InvoiceLabelShown>},
    {"/UF", kNone, 0, 0, kAny, &On<&F::UseFactorMenu>},
    {"/CB", kNone, 0, 0, kAny, &On<&F::ClientMatterShown>},
    {"/UJ", kText, 5, 0, kAny,
     [](const SwitchArg& a) {
       Switches.UseJobOrders = true;
       // A bare "/UJ" has no fifth character and so an empty value, which keeps the template set
       // by SetSwitchDefaults. In "/UJ=FORM.DAS" the value is "FORM.DAS".
       if (!a.Value.empty()) Records.WorkstationInfo.JobOrderTemplate = a.Value;
     }},
    {"/JS", kNone, 0, 0, kAny, &On<&F::TimeRequired>},
    {"/WR", kNone, 0, 0, kAny, &Off<&F::ReminderOnDueDay>},
    {"/SD", kNone, 0, 0, kAny, &On<&F::WeekTypeMenu>},
    {"/SL+", kNone, 0, 0, kAny, &PairSet<&O::InOutLog>},
    {"/SLO+", kNone, 0, 0, kAny, &PairSet<&O::InOutLogSingle>},
    {"/SL-", kNone, 0, 0, kAny, &PairClear<&O::InOutLog>},
    {"/SLO-", kNone, 0, 0, kAny, &PairClear<&O::InOutLogSingle>},
    {"/TB+", kNone, 0, 0, kAny, &PairSet<&O::TraceLog>},
    {"/TB-", kNone, 0, 0, kAny, &PairClear<&O::TraceLog>},
    {"/SM", kNone, 0, 0, kAny, &Off<&F::CarryForwardNote>},
    {"/SO", kNone, 0, 0, kAny, &Nothing},
    {"/PF", kNone, 0, 0, kAny, [](const SwitchArg&) { State.FindPartial = true; }},
    {"/MS", kNone, 0, 0, kAny, &On<&F::NoBoardMemo>},
    {"/DL", kNone, 0, 0, kAny, &On<&F::DeleteTaggedOnRebuild>},
    {"/PC", kNone, 0, 0, kAny, &Off<&F::PlanWarnDaysOff>},
    {"/PT", kNone, 0, 0, kAny, &Off<&F::PlanCheckConflicts>},
    {"/C6", kNone, 0, 0, kAny, &Off<&F::PlanWarnSaturday>},
    {"/C7", kNone, 0, 0, kAny, &Off<&F::PlanWarnSunday>},
    {"/DD", kNone, 0, 0, kAny, &On<&F::DropDownOnEnter>},
    {"/CM", kNone, 0, 0, kAny, &On<&F::CopyMainOnExit>},
    {"/DS", kNone, 0, 0, kAny, &Off<&F::BoardAutoShow>},
    {"/BP", kNone, 0, 0, kAny, &On<&F::BookkeepingOn>},
    {"/NC", kNone, 0, 0, kAny, &On<&F::NoCategoryTotals>},
    {"/NR", kNone, 0, 0, kAny, &On<&F::NoRateTotals>},
    {"/IA=", kPath, 5, 0, kCmd,
     [](const SwitchArg& a) {
       Paths.SavedDir = a.Value;
       Switches.ImportAtStart = true;
     }},
    {"/IAX", kNone, 0, 0, kCmd, &On<&F::DeleteImportFile>},
    {"/IP", kNone, 0, 0, kCmd, &On<&F::ImportPhoneAtStart>},
    {"/IPX", kNone, 0, 0, kCmd, &On<&F::DeletePhoneImportFile>},
    {"/HP", kNone, 0, 0, kAny, &On<&F::HidePrivate>},
    {"/QR-", kNone, 0, 0, kAny, &Toggle<&F::CloseFilesAfterRead>},
    {"/AV=", kNum, 5, 2, kAny, &Number<&F::SlowPaintSeconds>},
    {"/TD", kNone, 0, 0, kAny, &On<&F::TallDescription>},
    {"/ID", kNone, 0, 0, kAny, &Nothing},
    {"/CC=", kChar, 5, 1, kAny, [](const SwitchArg& a) { SwitchOverlay.SwitchCurrencyChar = a.Char; }},
    {"/DT", kNone, 0, 0, kAny, &On<&F::CheckReturnTime>},
    {"/WL=", kNum, 5, 2, kAny, &Number<&F::WeekLineLength>},
    {"/CL=", kNum, 5, 0, kAny, &Number<&O::SwitchCalcLines>},
    {"/EE=", kNum, 5, 0, kCmd, &Number<&O::SwitchEditLockDays>},
    {"/PE=", kNum, 5, 0, kAny, &Number<&F::ExportDaysAround>},
    {"/PM=", kNum, 5, 0, kAny, &Number<&F::CardTextLimit>},
    {"/NS", kNone, 0, 0, kAny, &Off<&F::ScreenPrintStretch>},
    {"/JW=", kNum, 5, 1, kAny, &Number<&F::WeekNumberOffset>},
    {"/DC=", kChar, 5, 1, kAny, [](const SwitchArg& a) { Switches.NewEventTypeLetter = a.Char; }},
    {"/D1=", kNum, 5, 0, kAny, &Number<&F::NewEventBeginTime>},
    {"/D2=", kNum, 5, 0, kAny, &Number<&F::NewEventEndTime>},
    {"/LB", kNone, 0, 0, kAny, &Off<&F::ShowLogButton>},
    {"/SZ=", kNum, 5, 0, kAny, [](const SwitchArg& a) { StoreNumber(ClockShiftHours, a.Number); }},
    {"/ZC", kNone, 0, 0, kAny, &On<&F::ZipCategoryFill>},
    {"/FF", kNone, 0, 0, kAny, &On<&F::FontsFollowScale>},
    {"/CN", kNone, 0, 0, kAny, &On<&F::CopyToSecondDir>},
    {"/BC+", kNone, 0, 0, kAny, &On<&F::ConflictGuardOff>},
    {"/TY", kNone, 0, 0, kAny, &Off<&F::TrayIconOn>},
    {"/FI", kNone, 0, 0, kAny, &On<&F::StartInTray>},
    {"/SB", kNone, 0, 0, kAny, &Off<&F::SearchByName>},
    {"/NN", kNone, 0, 0, kAny, &Off<&F::KeyHelpShown>},
    {"/DN", kNone, 0, 0, kAny, &On<&F::NoDetailOnDoubleClick>},
    {"/LK", kNone, 0, 0, kAny, &On<&F::EventLockShown>},
    {"/LK+", kNone, 0, 0, kAny, &On<&F::EventLockChecked>},
    // The hour itself is kept (0..23); the roll-over reads it as hour x 100.
    {"/UT=", kNum, 5, 2, kAny,
     [](const SwitchArg& a) {
       // Checked here rather than by StoreNumber, since an 8-bit target would also hold 24 and
       // above. "/UT=24" leaves the overlay as it was.
       if (a.Number >= 0 && a.Number <= 23) SwitchOverlay.SwitchRollOverHour = uint8_t(a.Number);
     }},
    {"/SS", kNone, 0, 0, kAny, &On<&F::BoardTypeAhead>},
    {"/FT=", kNum, 5, 3, kAny, &Number<&O::SwitchTimerSeconds>},
    {"/BT=", kNum, 5, 3, kAny, &Number<&O::SwitchBoardSeconds>},
    {"/WM", kNone, 0, 0, kAny, &Off<&F::WrapListMemos>},
    {"/BU", kNone, 0, 0, kAny, &Off<&F::DailyBackup>},
    {"/SW", kNone, 0, 0, kAny, &On<&F::StopwatchConfirm>},
    {"/OC=", kNum, 5, 2, kAny, &Number<&F::InOutColorIndex>},
    {"/LM+", kNone, 0, 0, kAny, &Nothing},
    {"/LM-", kNone, 0, 0, kAny, &Nothing},
    {"/SR+", kNone, 0, 0, kAny, [](const SwitchArg&) { SwitchOverlay.SwitchMemoPoll = 1; }},
    {"/SR-", kNone, 0, 0, kAny, [](const SwitchArg&) { SwitchOverlay.SwitchMemoPoll = 2; }},
    {"/TT", kNone, 0, 0, kAny, &On<&F::TimeBarsInDayList>},
    {"/UR", kNone, 0, 0, kAny, &Nothing},
    {"/BE", kNone, 0, 0, kAny, &On<&F::OptionsMenuShown>},
    {"/IT", kNone, 0, 0, kAny, &On<&F::ItemizedTotals>},
    {"/LS", kNone, 0, 0, kAny, &On<&F::LocateOwnOnly>},
    {"/RA", kNone, 0, 0, kAny, &On<&F::AdvanceBoxShown>},
    {"/RC", kNone, 0, 0, kAny, &On<&F::RevisionLines>},
    {"/ES", kNone, 0, 0, kAny, &Off<&F::QuoteExportFields>},
    {"/SX", kNone, 0, 0, kAny,
     [](const SwitchArg&) {
       Switches.OutmarkAllOnExit = true;
       Switches.BoardSignInAsk = true;
     }},
    {"/PD", kNone, 0, 0, kAny,
     [](const SwitchArg&) {
       // Also reached through "/PDH=", "/PDW=", "/PDL=" and "/PDT=", which all begin with "/PD":
       // giving one of these measures turns on the compact mode too.
       Switches.CompactMode = true;
       Switches.SmallDialogs = true;
     }},
    {"/PDH=", kNum, 6, 3, kAny, &Number<&O::SwitchScreenHeight>},
    {"/PDW=", kNum, 6, 3, kAny, &Number<&O::SwitchDialogWidth>},
    {"/PDL=", kNum, 6, 3, kAny, &Number<&O::SwitchScreenLeft>},
    {"/PDT=", kNum, 6, 3, kAny, &Number<&O::SwitchScreenTop>},
    {"/DM", kNone, 0, 0, kAny, &On<&F::DetailOnMove>},
    {"/EC", kNone, 0, 0, kAny, [](const SwitchArg&) { State.DecimalSep = ','; }},
    {"/F1=", kNum, 5, 3, kAny, &Number<&F::CellTextPercent>},
    {"/PLE", kNone, 0, 0, kAny, &On<&F::NetworkPeopleLookup>},
};

// Given has the same length as the table and shares its index, so a row added to the table needs
// no change elsewhere.
constexpr size_t kSwitchCount = std::size(kSwitchTable);

// Where each row's switch was last taken from.
std::array<std::optional<SwitchSource>, kSwitchCount> Given;

// ---------------------------------------------------------------------------
// Values

// A whole number: an optional sign and digits, blanks around it allowed.
// Nothing for anything else, and for a number too long to be meant.
std::optional<int64_t> WholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Works on the trimmed text: " -007 " loses its blanks, then its sign, then the leading zeros,
  // and gives -7.
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A text of blanks or a lone sign ends here and is no number, rather than 0.
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  // Counted after the leading zeros are gone. Eighteen digits stay below the 64-bit limit of about
  // 9.2 x 10^18, so neither the loop below nor the negation can overflow.
  if (text.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return negative ? -n : n;
}

// Characters from position `from` (counted from 1), at most `width` of them
// (0 = all).
std::string_view Slice(std::string_view text, size_t from, size_t width) {
  // Rows without a value have position 0, and a text may end right after its literal: "/MD=" has 4
  // characters and asks for the fifth. Both give an empty value; substr would throw for a start
  // beyond the end.
  if (from < 1 || from > text.size()) return {};
  const std::string_view rest = text.substr(from - 1);
  // A width larger than what is left is no error: position 5 and width 5 of "/EL=30" give "30".
  return width == 0 ? rest : rest.substr(0, width);
}

std::string SourceName(SwitchSource source) {
  switch (source) {
    case SwitchSource::kCommandLine: return "the command line";
    // The name is built from the initials in force now, so it matches the file being read only
    // while those are unchanged.
    case SwitchSource::kUserFile: return UserSwitchFileName(State.CurrentUserInitials.view());
    case SwitchSource::kOfficeFile: return std::string(kOfficeSwitchFile);
  }
  // Reached only for a value outside the three named sources.
  return {};
}

// Only reports; the caller must skip the action itself. A refused row leaves Given as it was, so a
// refusal does not look like a switch that was taken.
void Refuse(SwitchSource source, std::string_view text, std::string_view literal, std::string_view reason) {
  // Makes copies, because the views passed in point into strings that end with ParseText.
  SwitchRefusals.push_back({source, std::string(text), std::string(literal), std::string(reason)});
  WriteTraceLine(TraceLine("Switch from " + SourceName(source) + " refused (" + std::string(reason) + ")",
                           text, TraceSubject::kFile));
}

// Parses one switch text. `given` is the text as it came, `faithful` false
// when it had characters the code page cannot hold (they became "?", so a path
// taken from it would name another file).
void ParseText(std::string_view given, SwitchSource source, bool faithful) {
  // Measured before the text is shortened on the next line. Only path rows treat it as a fault;
  // text and number rows work with the shortened text.
  const bool cut = given.size() > kSwitchTextLength;  // a path cut here would name another
  given = given.substr(0, kSwitchTextLength);
  const std::string text = UpperCaseStr(given);  // only a-z change, so positions stay
  // There is no break after a match: the loop runs to the end of the table so that every row whose
  // literal begins the text is served.
  for (size_t i = 0; i < kSwitchCount; ++i) {
    const SwitchRow& row = kSwitchTable[i];
    if (!text.starts_with(row.Literal)) continue;
    // Refuses this row alone; other rows matching the same text are still tried. From a switch
    // file "/IL-" ends here while "/IL+" is taken.
    if (row.Where == Allow::kCommandLineOnly && source != SwitchSource::kCommandLine) {
      Refuse(source, text, row.Literal, "command line only");
      continue;
    }
    SwitchArg arg;
    arg.Source = source;
    // Declared outside the switch below because arg.Value refers to it until the action has run.
    std::string path;
    switch (row.How) {
      case Take::kNothing: break;
      // Cut from the upper-case text, so lower-case letters typed in a name or filter arrive as
      // capitals.
      case Take::kText: arg.Value = Slice(text, row.From, row.Width); break;
      case Take::kPath: {
        // Paths keep the case they were given in: the file system tells cases apart.
        path = WithoutTrailingSeparators(Slice(given, row.From, 0));
        // The tests run in order and only the first fault found is reported.
        const char* fault = nullptr;
        if (path.empty()) {
          fault = "no path";
        } else if (!faithful) {
          fault = "path with characters the program cannot hold";
        } else if (cut || (row.Width != 0 && path.size() > row.Width) || !platform::PathUsable(path)) {
          fault = "path too long";  // cut, it would name another directory or file
        }
        if (fault != nullptr) {
          Refuse(source, text, row.Literal, fault);
          continue;
        }
        // Assigned only after all the path tests have passed, so an action never receives an empty
        // or shortened path.
        arg.Value = path;
        break;
      }
      case Take::kCheckedNumber:
        // A text that fails the check is skipped without an entry in SwitchRefusals, and the
        // setting keeps its value.
        if (!IsNumberText(Slice(text, row.From, row.Width), true)) continue;
        // The check only judges the text; the conversion itself is shared with the unchecked kind.
        [[fallthrough]];
      case Take::kNumber: {
        const std::optional<int64_t> n = WholeNumber(Slice(text, row.From, row.Width));
        // An unreadable or missing number, as in "/EM=", must not be taken for 0, so the row is
        // skipped.
        if (!n) continue;
        arg.Number = *n;
        break;
      }
      case Take::kChar:
        // "/CC=" alone has 4 characters and no fifth one to read; without this test the index
        // would point past the text.
        if (text.size() < row.From) continue;
        arg.Char = text[row.From - 1];
        break;
    }
    row.Apply(arg);
    // Remembers the latest source for this row. It is set even when the action ignored a number
    // out of range, so it tells that the switch was given, not that a value changed.
    Given[i] = source;
  }
}

// The lines of a switch file: LF or CR LF ends a line; a file without any
// text still gives one (empty) line.
void ParseSwitchFile(std::string_view name, SwitchSource source) {
  // Looked up in the data directory as the command line left it, without regard to case.
  const std::string path = platform::FindFileNoCase(Paths.DataDir.view(), name);
  if (path.empty() || !platform::FileExists(path)) return;  // only a plain file: never wait on a pipe
  std::string content;
  // The limit passed is 1,048,576 bytes. If the read does not succeed, nothing from the file is
  // parsed.
  if (!platform::ReadWholeFile(path, content, size_t(1) << 20).ok()) return;
  std::string_view rest = content;
  // For "/ST", CR LF, "/BG", LF the first round parses "/ST" without its CR, the second "/BG", and
  // the loop ends: a closing line end adds no further line.
  do {
    const size_t end = rest.find('\n');
    // Without a line end `end` is npos, and substr then takes everything that is left.
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The file's bytes are used without conversion, so no character can have been replaced on the
    // way.
    ParseText(line, source, true);
    // The test for npos is needed because npos + 1 wraps to 0, which would parse the last line
    // over and over.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  } while (!rest.empty());
}

}  // namespace

// ---------------------------------------------------------------------------

std::string UserSwitchFileName(std::string_view initials) {
  // The initials become part of a file name, so they pass through SafeNamePart first.
  return "F" + platform::SafeNamePart(UpperCaseStr(initials)) + ".DAF";
}

// Gives every reading the same starting point, so results of an earlier one do not linger. The
// data, second, backup and e-mail directories are not reset: what stood there stays unless a
// switch replaces it.
void SetSwitchDefaults() {
  // Carried across the reset, so the font choice made before the switches are read holds unless
  // "/SF" or "/LF" changes it.
  const bool smallFonts = Switches.SmallFonts;
  Switches = TSwitchFlags{};
  Switches.SmallFonts = smallFonts;
  SwitchOverlay = TSwitchOverlay{};

  // These settings lie outside the two structures reset above and have to be put back one by one;
  // a new switch with such a target needs its own line here.
  TextsAsRecords = false;
  MinDialDigits = 7;
  ClockShiftHours = -99;
  SetupMode = false;

  State.FatalStop = false;
  State.CurrentUserInitials.clear();
  State.OnNetwork = false;
  State.OwnInitialsOnly = false;
  State.InSecondDataDir = false;
  State.UserMayUseLedger = true;
  State.NoPhoneBookLink = false;
  State.ShowClientNumbers = false;
  State.ProjectFilterByPeople = false;
  State.MarkClosedCards = false;
  State.FindPartial = false;
  Records.ViewFilter.PersonFilter.clear();

  Records.WorkstationInfo.PersonFilter = "-";
  Records.WorkstationInfo.JobOrderTemplate = "JOBORDER.DAS";
  Paths.NotifyList.clear();
  Paths.TitleSuffix.clear();
  Paths.SavedDir.clear();

  // Cleared together with the settings, so SwitchOrigin and the refusals speak only of the present
  // reading.
  Given.fill(std::nullopt);
  SwitchRefusals.clear();
}

// The reset comes first because the switches only record deviations from the defaults; running it
// later would wipe out what was read.
void ReadSwitches(const std::vector<std::string>& args) {
  SetSwitchDefaults();
  for (const std::string& arg : args) {
    // The program works in code page 1252, one byte per character, which is what lets the table
    // count positions.
    const std::string text = platform::Utf8ToCp1252(arg);
    // The shortest literals have three characters, so a text of one or two could match nothing.
    if (text.size() <= 2) continue;
    // The fit is judged on the original argument, because in the converted text a replaced
    // character is just a "?".
    ParseText(text, SwitchSource::kCommandLine, platform::FitsCp1252(arg));
  }
  // Must follow the whole command line: "/TU=" supplies the initials in the file's name and "/MD="
  // or "/RD=" the directory it lies in. None of the three is accepted from a file, so the files
  // cannot redirect the reading.
  ParseSwitchFile(UserSwitchFileName(State.CurrentUserInitials.view()), SwitchSource::kUserFile);
  // Read last, so its values replace those of the user's file and the command line, and a toggle
  // given here flips once more.
  ParseSwitchFile(kOfficeSwitchFile, SwitchSource::kOfficeFile);
}

// Adds one switch to those already read, without a reset. The text must already be in the
// program's code page, since a path is not checked here for replaced characters.
void ParseSwitch(std::string_view text, SwitchSource source) { ParseText(text, source, true); }


// The literal must be spelled exactly as in the table, with its "=" or sign. An unknown literal
// and a switch that was not given both yield nothing.
std::optional<SwitchSource> SwitchOrigin(std::string_view literal) {
  for (size_t i = 0; i < kSwitchCount; ++i)
    if (kSwitchTable[i].Literal == literal) return Given[i];
  return std::nullopt;
}

// The views refer to the string constants of the table and stay valid as long as the program runs.
std::vector<std::string_view> SwitchLiterals() {
  std::vector<std::string_view> out;
  out.reserve(kSwitchCount);
  for (const SwitchRow& row : kSwitchTable) out.push_back(row.Literal);
  return out;
}

// ---------------------------------------------------------------------------
// The overlay

namespace {

// The setting switch first, so that the clearing one wins when both are given.
void ApplyPair(const TSwitchPair& pair, uint8_t& field) {
  // When neither half was given, the field keeps its loaded value.
  if (pair.Set) field = 1;
  if (pair.Clear) field = 0;
}

}  // namespace

// Lets the trace setting take effect ahead of the rest. ApplySwitchOverlay applies the same pair
// again, which gives the same result.
void ApplyTraceSwitches(TMainConfig& main) { ApplyPair(SwitchOverlay.TraceLog, main.TraceLog); }

// Copies what the switches gave over the loaded records, skipping values that still carry their
// "not given" mark. That mark differs by field: an empty text, a negative number, 0 or -99. The
// records must be loaded before the call, or loading would undo it.
void ApplySwitchOverlay(TMainConfig& main, TPersonalConfig& personal) {
  const TSwitchOverlay& o = SwitchOverlay;
  if (!o.SwitchMainUser.empty()) main.MainUserInitials = o.SwitchMainUser;
  // Either mark settles both fields: "/MU=AB#" gives all = 1 and no-ask = 0, "/MU=AB*" the
  // reverse, and "/MU=AB*#" sets both to 1. With neither mark the loaded values stand.
  if (o.SwitchCarryAllMark || o.SwitchMainUserStar) {
    main.CarryForwardAll = o.SwitchCarryAllMark ? 1 : 0;
    main.CarryForwardNoAsk = o.SwitchMainUserStar ? 1 : 0;
  }
  // Comes after the block above, so "-" wins when it is given along with "*" or "#".
  if (o.SwitchCarryOffMark) {
    main.CarryForwardAll = 0;
    main.CarryForwardNoAsk = 0;
  }
  if (o.SwitchEditType >= 0) personal.EditTypeDefault = char(o.SwitchEditType);
  if (o.SwitchLastInvoice > 0) main.LastInvoiceNumber = o.SwitchLastInvoice;
  // Here 0 is a value that can be set; only a negative number means that nothing was given.
  if (o.SwitchStaleLockSeconds >= 0) main.StaleLockSeconds = o.SwitchStaleLockSeconds;
  if (o.SwitchEditLockDays >= 0) main.EditLockDays = o.SwitchEditLockDays;
  if (o.SwitchCalcLines != 0) personal.CalcTapeLines = o.SwitchCalcLines;
  // This and the next field are written whether or not a switch was given, so the loaded values do
  // not survive the call.
  personal.Clock24 = o.SwitchClock24 ? 1 : 0;
  personal.ConfirmDelete = o.SwitchConfirmDelete ? 1 : 0;
  if (o.SwitchCurrencyChar != 0) State.CurrencySymbol = o.SwitchCurrencyChar;
  if (o.SwitchRollOverHour > 0) main.RollOverHour = o.SwitchRollOverHour;
  if (o.SwitchTimerSeconds != 0) main.TimerSecondsLess1 = o.SwitchTimerSeconds;
  // Stored less 1: "/BT=30" puts 29 into the record. The test for 0 also keeps the subtraction
  // from wrapping to 255.
  if (o.SwitchBoardSeconds != 0) main.BoardPollSeconds = uint8_t(o.SwitchBoardSeconds - 1);
  // Three states are needed to tell "/SR+" (1) and "/SR-" (2) from no switch at all, which leaves
  // the loaded value alone.
  if (o.SwitchMemoPoll == 1) main.SkipMemoPoll = 1;
  if (o.SwitchMemoPoll == 2) main.SkipMemoPoll = 0;
  // The four screen measures use -99 as the mark for "not given", so 0 can be set.
  if (o.SwitchDialogWidth != -99) personal.ScreenWidthLimit = o.SwitchDialogWidth;
  if (o.SwitchScreenHeight != -99) personal.ScreenHeightLimit = o.SwitchScreenHeight;
  if (o.SwitchScreenLeft != -99) personal.ScreenLeft = o.SwitchScreenLeft;
  if (o.SwitchScreenTop != -99) personal.ScreenTop = o.SwitchScreenTop;

  ApplyPair(o.AutoArchive, main.AutoArchive);
  ApplyPair(o.KeepOutmarks, main.KeepOutmarks);
  // Here the clearing switch goes first and the setting one wins.
  if (o.MorningSignInAsk.Clear) main.MorningSignInAsk = 0;
  // With both "/SJ+" and "/SJ-" given the result is 1, whereas ApplyPair would end at 0; the two
  // lines cannot simply be replaced by a call to it.
  if (o.MorningSignInAsk.Set) main.MorningSignInAsk = 1;
  ApplyPair(o.InOutLog, main.InOutLog);
  ApplyPair(o.InOutLogSingle, main.InOutLogSingle);
  ApplyPair(o.TraceLog, main.TraceLog);
  ApplyPair(o.LockToOwnInitials, main.LockToOwnInitials);
  ApplyPair(o.AskPasswordAll, main.AskPasswordAll);
  // Can only turn the question on; without the switch the loaded value stays.
  if (o.SwitchPasswordOn) personal.AskPassword = 1;

  // A stored byte of 128 to 255 reads as negative, for example 255 as -1; it means hour 0 with the
  // macro at start turned off. The test follows the overlay, so an hour from "/UT=" has already
  // replaced such a byte.
  if (int8_t(main.RollOverHour) < 0) {
    main.RollOverHour = 0;
    Switches.MacroAtStart = false;
  }
}

// Gives the record to write back: the overlaid one, but with the fields that "/MU=" governs taken
// from the record as it was read. Other overlaid values stay in the result.
TMainConfig MainConfigToStore(const TMainConfig& overlaid, const TMainConfig& asRead) {
  TMainConfig out = overlaid;
  // Asks whether the switch was given at all, not what it held, so "/MU=XXX" also brings the read
  // values back.
  if (SwitchOrigin("/MU=")) {
    out.MainUserInitials = asRead.MainUserInitials;
    out.CarryForwardAll = asRead.CarryForwardAll;
    out.CarryForwardNoAsk = asRead.CarryForwardNoAsk;
  }
  return out;
}

// Turns the stored hour into a clock number of the form HHMM: 5 gives 500 and 23 gives 2300.
int RollOverBaseHHMM(uint8_t storedRollOverHour) {
  if (storedRollOverHour <= 23) return storedRollOverHour * 100;
  // A stored 100 is already in the HHMM form and means the same as a stored 1. Other values above
  // 23, such as 24, fall through to midnight.
  if (storedRollOverHour == 100) return 100;
  return 0;
}

}  // namespace calvenor
