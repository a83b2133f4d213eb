#pragma once
// Command-line switches and switch files.
//
// Each workstation and user is configured by switches: a slash, two to four
// characters and optionally "=" with a value, or "+", "-" or "*" ("/MD=/srv/office",
// "/SI+", "/IL*"). They come from the command line and, one per line, from
// two switch files in the data directory: F<initials>.DAF for one user and
// FALL.DAF for everybody. ReadSwitches sets every switch variable to its
// default and then hands every switch text, command line first, to
// ParseSwitch, which tests it against each literal of the switch table in
// the table's fixed order. A literal matches when the text begins with it, so
// "/IPX" also fires "/IP" and "/LK+" also fires "/LK". Text that matches no
// literal is ignored.
//
// Most switches set a flag of TSwitchFlags (Switches) that a screen or a
// routine reads. Some set a variable that has its home elsewhere: the paths
// of Paths, the start-up state and the card files' switches of State
// ("/PP", "/SN", "/PX", "/ND", "/PF"), the station record, the view filter's
// person filter ("/DP="), TextsAsRecords
// ("/MF", core/texts.h), MinDialDigits ("/PN=", core/textutil.h),
// ClockShiftHours ("/SZ=", core/dates.h) and SetupMode ("/MC",
// core/cfgstore.h). A few change the configuration records: their values
// wait in TSwitchOverlay (SwitchOverlay) until the start-up lays them over
// MainConfig and PersonalConfig (ApplySwitchOverlay).
//
// The switch files lie in the shared data directory, which every user of the
// office can write. Switches that decide who the user is, what he may do,
// where the data lives or which files are imported or deleted are therefore
// taken from the command line only; from a switch file they are refused, and
// each refusal is written to the trace log and kept in SwitchRefusals.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/config.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Where a switch text came from.

enum class SwitchSource : uint8_t {
  kCommandLine,  // a parameter of the command line
  kUserFile,     // F<initials>.DAF in the data directory
  kOfficeFile,   // FALL.DAF in the data directory
};

// ---------------------------------------------------------------------------
// The shared flags the switches set. Defaults as the member initialisers;
// SetSwitchDefaults puts them back before the switches are read.
//
// Some screens know a flag by another name:
//   MidnightUpdateOn ("/UM")     PrintScreenEnabled, PrintMenusShown = PrintMenusOn ("/PA")
//   DigitKeysDirect = KeyHelpShown ("/NN")
//   ScrollDayListToNow = TimeBarsInDayList ("/TT")
//   FreeTimeNames = ShowEventAmounts ("/AE")
//   OutlookSubjectPeople = QuoteExportFields ("/ES")
//   InOutShowAll = BoardEntriesAll ("/LE")

struct TSwitchFlags {
  // --- People, rights and sign-in
  bool EventPeopleFixed = false;      // "/EPO=": the event editor's people box is disabled
  bool KeepOwnPeople = false;         // "/KP": editor, Hunt dialog and view filter keep to the user's initials
  bool EmployeeFieldsLocked = false;  // "/CS": the event editor's people fields are disabled
  bool InitialsExempt = false;        // "/IL*": this station is exempt from TMainConfig.LockToOwnInitials
  bool SingleUserLookup = false;      // "/LU": the views keep to the user's own employee slot
  bool NetworkPeopleLookup = false;   // "/PLE": the editor takes the networked people path
  bool ReadOnlyUser = false;          // "/VO": view-only use; editors hide OK and refuse to save
  bool AdvanceAllowed = false;        // "/EA": users other than the main user may set the advance field
  bool WarnOthersEvents = false;      // "/PU": changing another owner's event asks first
  bool AnyoneEditsEvents = false;     // "/UE": that question is never asked

  // --- Second data directory, imports
  bool SyncSecondDirPending = false;   // "/EX": the main timer merges from the second data directory once
  bool ReindexAfterSync = false;       // that merge reindexes the calendar files afterwards
  bool CopyMainOnExit = false;         // "/CM": the data set is copied to the second directory on exit
  bool CopyToSecondDir = false;        // "/CN": new card items are also written to the second data directory
  bool ImportAtStart = false;          // "/IA=": the first timer tick imports the event file in Paths.SavedDir
  bool DeleteImportFile = false;       // "/IAX": that file is deleted after the import
  bool ImportPhoneAtStart = false;     // "/IP": the first timer tick imports the contacts file
  bool DeletePhoneImportFile = false;  // "/IPX": that file is deleted after the import

  // --- Card files
  bool CardExtraIsCustomer = false;    // "/CU": the card's extra field is a customer field
  bool CardExtraIsMatterPlan = false;  // "/MP": the extra field is a matter plan
  bool CardExtraIsContact = false;     // "/CT": the extra field is a contact
  bool AutoIncrementIds = false;       // "/AI": new cards are numbered automatically
  bool ClientMatterShown = false;      // "/CB": card editor and card report show the client matter field
  bool ClientNumberInReport = true;    // "/PH" clears: the card report hides the client number box
  bool SearchByName = true;            // "/SB" clears: the card pick list searches by number
  int32_t CardTextLimit = 999;         // "/PM=": most items taken from one card record into a text

  // --- Printers (the printer's number less 1; -99 = not given)
  int32_t DefaultPrinterIndex = -99;  // "/P1=": printer selected at start
  int32_t LinePrinterIndex = -99;     // "/LP=": calculator tape, card and text-database printing
  int32_t ChequePrinterIndex = -99;   // "/CP=": bookkeeping entries

  // --- Events and the event editor
  bool ShowTimeFirst = false;         // "/ST": a new schedule entry focuses the begin time
  bool EndTimeEqualsBegin = false;    // "/EB": a new event's end time is its begin time
  bool TallDescription = false;       // "/TD": editor layout with a taller description
  bool AdvanceBoxShown = false;       // "/RA": the editor shows the advance box
  bool RevisionLines = false;         // "/RC": edited events get change lines
  bool InvoiceLabelShown = false;     // "/UI": the editor shows the invoice label of invoiced log entries
  bool UseJobOrders = false;          // "/UJ": job numbers in the editor and the Hunt dialog
  bool TimeRequired = false;          // "/JS": saving a schedule entry without a begin time asks first
  bool ScheduleFromTemplate = false;  // "/SC": a new schedule entry takes its description from the template
  bool LogFromTemplate = false;       // "/LC": the same for log entries
  bool EventLockShown = false;        // "/LK": the editor shows and stores the event lock
  bool EventLockChecked = false;      // "/LK+": a new event starts locked
  char NewEventTypeLetter = ' ';      // "/DC=": event type letter preset of a new event
  int16_t NewEventBeginTime = 0;      // "/D1=": hhmm begin time preset of a new event
  int16_t NewEventEndTime = 0;        // "/D2=": hhmm end time preset of a new event
  bool ZipCategoryFill = false;       // "/ZC": zipping or cloning re-applies the category first
  bool CategoryDescriptions = false;  // "/AD": a category writes its code and ": " into an empty first line
  bool ClosedPeriodCheck = true;      // "/OE" clears: entries of a closed period change without a question
  bool BookkeepingOn = false;         // "/BP": money fields of log entries
  bool DropDownOnEnter = false;       // "/DD": combo boxes drop down when entered
  bool DetailOnMove = false;          // "/DM": lists open the detail on selection
  bool UseFactorMenu = false;         // "/UF": the recurrence factor menu and TMainConfig.RecurFactor are used
  bool ConflictGuardOff = false;      // "/BC+": the conflict test skips its guard for empty or inverted ranges
  bool ReminderOnDueDay = true;       // "/WR" clears
  bool HidePrivate = false;           // "/HP": private events are hidden from their owner too
  bool QuickFileScan = false;         // "/QF": recurring-event scans keep their file open and seek directly
  bool CloseFilesAfterRead = true;    // "/QR-" toggles: calendar scans close their files after each scan

  // --- Notices to other users
  bool NotifyPeople = true;          // "/NO" clears, "/NL=" sets: signal files are written for an event's people
  bool NotifyAllPeople = true;       // "/NA-" clears: only the event's people and Paths.NotifyList are told
  bool NotifyUnconditional = false;  // "/NU": notice files are written also when "/NO" turned signal files off

  // --- Main window, views and layout
  bool StartMinimized = false;         // "/IM": the main window starts minimised
  bool StartInTray = false;            // "/FI": the main window starts hidden in the tray
  bool TrayIconOn = true;              // "/TY" clears: no tray icon
  bool DayListKeyPrompt = false;       // "/BG": the day list shows a key prompt
  bool PeopleInDayList = false;        // "/PS": day-list and listing lines show the people
  bool ShowProjectInDayList = false;   // "/PR": day-list lines show the project number
  bool ShowEventAmounts = false;       // "/AE": day-list lines show the amount
  bool NoEventMarks = false;           // "/ME": list lines without their leading mark characters
  bool TimeBarsInDayList = false;      // "/TT": the day list draws time bars for all lines
  bool AlternateSort = false;          // "/AS": listings and the day list shade alternate lines
  bool ShowDateButtons = true;         // "/DB" clears: the main window hides its date buttons
  bool ShowLogButton = true;           // "/LB" clears: the log button and menus are hidden
  bool KeyHelpShown = true;            // "/NN" clears: no key help
  bool NoDetailOnDoubleClick = false;  // "/DN": a double click on a day-list line does not open the detail
  bool DayViewDefault = false;         // "/DV": the day screen opens in its detailed view ...
  bool DayViewSticky = false;          // ... and stays in it
  bool WeekTypeMenu = false;           // "/SD": the week screen shows its event-type menu
  int16_t WeekLineLength = 0;          // "/WL=": the week screen cuts line texts to this many characters; 0 = off
  uint8_t WeekNumberOffset = 0;        // "/JW=": subtracted from the week numbers shown
  int16_t CellTextPercent = 100;       // "/F1=": text height in month day cells, in percent
  bool DayCellMapFile = true;          // "/FM" clears: day cells are painted without the day-cell map file
  bool HintStripAlways = true;         // "/TO" clears: the hint strip only in the split-screen state
  bool OptionsMenuShown = false;       // "/BE": the main window shows its options menu
  bool FontsFollowScale = false;       // "/FF": fonts follow the window scale
  bool SmallFonts = false;             // "/SF" sets, "/LF" clears; otherwise set from the system font
  bool CompactMode = false;            // "/PD": compact main window ...
  bool SmallDialogs = false;           // ... and small dialogs
  uint8_t SlowPaintSeconds = 4;        // "/AV=": painting slower than this shows the slow-drive warning
  bool MidnightUpdateOn = true;        // "/UM" clears: the day roll-over only tells the user and goes to today
  bool MacroAtStart = true;            // "/UM" clears: the start-up macro is not played
  bool SwitchFullLog = false;          // "/FL": the program starts in the schedule log
  bool PrintMenusOn = false;           // "/PA" (the start-up shows the print menus anyway)
  bool UsageDialogFlag = false;        // "/UD" (the start-up clears it again)
  bool StopwatchConfirm = false;       // "/SW": the stopwatch buttons ask first

  // --- Listings, printing and exports
  bool TinyPrint = true;             // "/NT" clears: printed lists without the small-font note lines
  bool HolidaysOnPrint = false;      // "/FH": printed week and month calendars show holidays
  bool FullEventsInListing = false;  // "/FE": listings use a 50-character description column
  bool FullPeopleInListing = false;  // "/FS": listings print all people instead of four
  bool SequenceNumbers = false;      // "/SQ": listings print record numbers
  bool NoCategoryTotals = false;     // "/NC": listings without category totals
  bool NoRateTotals = false;         // "/NR": listings without per-person and rate totals
  bool WrapListNames = true;         // "/WN" clears: listing name columns are not wrapped
  bool WrapListMemos = true;         // "/WM" clears: listing memo layout
  bool DrawFontBold = true;          // "/NB" clears: printed listings without bold
  bool ScreenPrintStretch = true;    // "/NS" clears: the printed screen image is not stretched
  bool ItemizedTotals = false;       // "/IT" (the start-up clears it again)
  int32_t ExportDaysAround = 60;     // "/PE=": days covered by the calendar export in the other column order
  bool QuoteExportFields = true;     // "/ES" clears: exported fields without double quotes

  // --- Billing
  bool BillUnbilledOnly = false;  // "/UP": billing condition for single projects
  bool BillPerProject = false;    // "/PB": billing condition for other project kinds
  bool BillAllProjects = false;   // "/BA": billing runs include master projects

  // --- Plan window
  bool PlanCheckRows = true;       // "/NP" clears: OK asks before it processes the rows
  bool PlanWarnDaysOff = true;     // "/PC" clears: no question about step dates on days off
  bool PlanCheckConflicts = true;  // "/PT" clears: dated steps are not checked for conflicts
  bool PlanWarnSaturday = true;    // "/C6" clears: a Saturday step date raises no question
  bool PlanWarnSunday = true;      // "/C7" clears: a Sunday step date raises no question

  // --- Office board
  int16_t MessageExpiryDays = 20;   // "/EM=": board entries older than this count as expired
  bool BoardEntriesAll = true;      // "/LE" clears: a board list option starts off
  bool WorkClockOn = true;          // "/WC" toggles: the board's work clock, the Hunt dialog's new items
  bool ShowAllOnBoard = false;      // "/SA": board entries in the day list; the message button opens the in/out board
  bool ReturnTimesOnBoard = false;  // "/RT": the board shows return times
  bool TallBoard = false;           // "/TS": the office board takes the screen height
  bool BoardMemoLocked = false;     // "/MM": the board memo is read-only
  bool ShowOutTime = false;         // "/OT": the board shows the out time
  bool NoBoardMemo = false;         // "/MS": the office board hides its memo pane
  bool BoardAutoShow = true;        // "/DS" clears: office board layout
  bool CheckReturnTime = false;     // "/DT": the board entry form refuses a return time already past today
  bool BoardTypeAhead = false;      // "/SS": typing on the in/out board selects an employee
  uint8_t InOutColorIndex = 0;      // "/OC=": colour index 1..16 of the in/out board
  bool LocateOwnOnly = false;       // "/LS": the in/out board lists only the user's own entry
  bool OutmarkAllOnExit = false;    // "/SX": the user is signed out on exit ...
  bool BoardSignInAsk = false;      // ... and the board's sign-in handling

  // --- Daily work and maintenance
  bool DeleteTaggedOnRebuild = false;  // "/DL": a rebuild also drops events tagged for deletion
  bool DailyBackup = true;             // "/BU" clears: no daily data backup
  bool CarryForwardNote = true;        // "/SM" clears: carried events get no note line

  // --- Start values set with the switch defaults (no switch sets them)
  bool FirstRunPending = true;
  bool CompactShowsCalendar = true;
  bool ListBlankEntries = true;
  int16_t BaseFontSize = 8;
  int16_t BaseItemHeight = 13;
  double FontScale = 1.0;
  double CellScale = 1.0;
  double PaneScale = 1.0;
  ShortString<8> HolidaySymbol;  // cleared

  bool operator==(const TSwitchFlags&) const = default;
};

// ---------------------------------------------------------------------------
// Switch values laid over the configuration records by ApplySwitchOverlay.
// Each default means the switch was not given.

// A pair of switches that set and clear one configuration field; a switch not
// given leaves the field alone.
struct TSwitchPair {
  bool Set = false;
  bool Clear = false;

  bool operator==(const TSwitchPair&) const = default;
};

struct TSwitchOverlay {
  ShortString<3> SwitchMainUser;      // "/MU=": the main user's initials; empty = not given
  bool SwitchMainUserStar = false;    // the "*" mark of "/MU=": carry forward without asking
  bool SwitchCarryAllMark = false;    // the "#" mark: carry forward the events of all users
  bool SwitchCarryOffMark = false;    // the "-" mark: no carry-forward of all users, and asking
  int8_t SwitchEditType = -99;        // "/ET=": TPersonalConfig.EditTypeDefault when 0 or more
  int32_t SwitchLastInvoice = 0;      // "/LI=": TMainConfig.LastInvoiceNumber when above 0
  int16_t SwitchStaleLockSeconds = -1;  // "/EL=": TMainConfig.StaleLockSeconds when 0 or more
  int16_t SwitchEditLockDays = -1;    // "/EE=": TMainConfig.EditLockDays when 0 or more
  int16_t SwitchCalcLines = 0;        // "/CL=": TPersonalConfig.CalcTapeLines when not 0
  bool SwitchClock24 = true;          // "/12" clears; always copied into TPersonalConfig.Clock24
  bool SwitchConfirmDelete = true;    // "/CD" clears; always copied into TPersonalConfig.ConfirmDelete
  char SwitchCurrencyChar = 0;        // "/CC=": replaces State.CurrencySymbol when not 0
  uint8_t SwitchRollOverHour = 0;     // "/UT=": the hour 0..23 of the staggered roll-over; above 0 is laid over
  uint8_t SwitchTimerSeconds = 0;     // "/FT=": TMainConfig.TimerSecondsLess1 when not 0
  uint8_t SwitchBoardSeconds = 0;     // "/BT=": TMainConfig.BoardPollSeconds := value - 1 when not 0
  uint8_t SwitchMemoPoll = 0;         // "/SR+" 1 sets, "/SR-" 2 clears TMainConfig.SkipMemoPoll
  int16_t SwitchDialogWidth = -99;    // "/PDW=": TPersonalConfig.ScreenWidthLimit when not -99
  int16_t SwitchScreenHeight = -99;   // "/PDH=": TPersonalConfig.ScreenHeightLimit
  int16_t SwitchScreenLeft = -99;     // "/PDL=": TPersonalConfig.ScreenLeft
  int16_t SwitchScreenTop = -99;      // "/PDT=": TPersonalConfig.ScreenTop
  bool SwitchPasswordOn = false;      // "/PW+": TPersonalConfig.AskPassword := 1

  TSwitchPair AutoArchive;        // "/AM" sets, "/DA" clears TMainConfig.AutoArchive
  TSwitchPair KeepOutmarks;       // "/SI-" sets, "/SI+" clears TMainConfig.KeepOutmarks
  TSwitchPair MorningSignInAsk;   // "/SJ+" sets, "/SJ-" clears TMainConfig.MorningSignInAsk
  TSwitchPair InOutLog;           // "/SL+" sets, "/SL-" clears TMainConfig.InOutLog
  TSwitchPair InOutLogSingle;     // "/SLO+" sets, "/SLO-" clears TMainConfig.InOutLogSingle
  TSwitchPair TraceLog;           // "/TB+" sets, "/TB-" clears TMainConfig.TraceLog
  TSwitchPair LockToOwnInitials;  // "/IL+" sets, "/IL-" clears TMainConfig.LockToOwnInitials
  TSwitchPair AskPasswordAll;     // "/UA+" sets, "/UA-" clears TMainConfig.AskPasswordAll

  bool operator==(const TSwitchOverlay&) const = default;
};

extern TSwitchFlags Switches;
extern TSwitchOverlay SwitchOverlay;

// ---------------------------------------------------------------------------
// Refused switches

// A switch text that was not taken, and why.
struct TSwitchRefusal {
  SwitchSource Source = SwitchSource::kCommandLine;
  std::string Text;     // the switch text as parsed (upper case)
  std::string Literal;  // the literal it matched
  std::string Reason;   // "command line only", "path too long" ...
};

// The refusals of the last ReadSwitches (and of ParseSwitch calls since),
// in the order they happened. Each one is also written to the trace log.
extern std::vector<TSwitchRefusal> SwitchRefusals;

// ---------------------------------------------------------------------------
// Reading the switches

// The longest switch text; longer parameters and lines are cut to it.
inline constexpr size_t kSwitchTextLength = 254;

// The switch files in the data directory (found in any case).
inline constexpr std::string_view kOfficeSwitchFile = "FALL.DAF";
// F<initials>.DAF: the user's initials made safe for a file name; empty
// initials give F.DAF.
std::string UserSwitchFileName(std::string_view initials);

// Puts every switch variable back to its default (see the structs above;
// SmallFonts keeps the value the system font gave it) together with the
// start values the switches go with: TextsAsRecords off, MinDialDigits 7,
// ClockShiftHours -99, SetupMode off; in State, FatalStop,
// CurrentUserInitials, OnNetwork, OwnInitialsOnly, InSecondDataDir and the
// card files' switches cleared and UserMayUseLedger set; the view filter's
// person filter emptied; the station's person filter "-" and its job-order
// template "JOBORDER.DAS"; Paths.NotifyList, TitleSuffix and SavedDir
// emptied. Forgets which switches were given and the refusals.
void SetSwitchDefaults();

// Sets the defaults, then parses, in this order: the command-line parameters
// `args` (parameters 1..n as the system passes them, UTF-8; parameters of two
// characters or fewer are skipped); F<initials>.DAF and then FALL.DAF in
// Paths.DataDir as the command line left it, one switch a line. A switch file
// that is missing or cannot be read is skipped.
void ReadSwitches(const std::vector<std::string>& args);

// Parses one switch text (Windows-1252) from `source`: upper-cased and cut to
// 254 characters, tested against every literal in table order. Never fails;
// a refused switch is noted in SwitchRefusals and the trace log.
void ParseSwitch(std::string_view text, SwitchSource source);

// Where a switch (its literal, e.g. "/MU=") was last taken from in this
// start; nothing when it was not given (or only refused).
std::optional<SwitchSource> SwitchOrigin(std::string_view literal);

// The literals of the switch table in the order they are tested.
std::vector<std::string_view> SwitchLiterals();

// ---------------------------------------------------------------------------
// Laying the switch values over the configuration records

// "/TB+" sets and then "/TB-" clears `main.TraceLog`; the start-up calls it
// before and again after the configuration is read.
void ApplyTraceSwitches(TMainConfig& main);

// Lays the switch values over the configuration records just read: the
// values of TSwitchOverlay as their comments say (the on/off pairs apply the
// setting switch first, so that the clearing one wins when both are given,
// except "/SJ-" and "/SJ+", where "/SJ+" wins), State.CurrencySymbol from
// "/CC=". Finally a RollOverHour that reads negative as a signed byte
// becomes 0 and the start-up macro is switched off.
void ApplySwitchOverlay(TMainConfig& main, TPersonalConfig& personal);

// The office configuration as the start-up may write it back to the shared
// file after ApplySwitchOverlay: `overlaid` with the main user and the two
// carry-forward fields put back as they were read (`asRead`) when "/MU="
// was given. "/MU=" comes from the command line only and holds for this run
// of this station; it never becomes the office's main user.
TMainConfig MainConfigToStore(const TMainConfig& overlaid, const TMainConfig& asRead);

// The hhmm base of the staggered daily roll-over from the stored
// TMainConfig.RollOverHour: an hour 0..23 gives hour x 100, a stored 100 is
// already 01:00, anything else gives 0.
int RollOverBaseHHMM(uint8_t storedRollOverHour);

}  // namespace calvenor
