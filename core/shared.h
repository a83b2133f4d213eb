#pragma once
// The shared state of the program: the record buffers, work texts and tables
// that every screen and routine reaches directly, and the state the start-up
// sets. They are grouped by concern in a few plain structs, each with one
// global instance:
//
//   Records  the shared record buffers (recent values, the station record,
//            the event clipboard, today's alarms, the time slip ...)
//   Work     the shared work texts and text buffers
//   Tables   name tables, quarter-hour maps, calendar grids, totals and the
//            religious-calendar tables
//   State    the start-up state (today, modes, the user's slot, separators)
//
// The configuration records are in core/config.h, the path table in
// core/paths.h. Every string block keeps its capacity: a text put into it
// is cut to that many characters.
//
// The start-up sets these once; afterwards each value belongs to the unit
// that uses it. Units that define a record kind of their own add its shared
// buffer to Records (the places are marked below).
//
// The comment of each value ends with its owners in brackets: the units that
// write it (a unit of this folder by its name, others with their folder);
// every other unit only reads it ("the editor" is the event editor,
// events/schdedit*; "the main window" is screens/mainscrn*). A routine that
// lends a value for a while does it with ScopedRestore, so it is back on
// every path out.
// Routines hand records to each other by argument, not through these
// buffers; the buffers serve the forms that show a record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/accounts.h"
#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/reportparams.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Record kinds of the shared buffers

// The last value typed per kind of box, recalled by a box left holding the
// single letter "S"; kept for the program run only. Fields at their byte
// offsets (the slot numbers 1..14 of the boxes follow the order).
struct TRecentIds {
  static constexpr size_t kSize = 222;

  ShortString<12> CardId;         // slot 1: card id
  ShortString<12> Account;        // slot 2: account code
  ShortString<12> Amount;         // slot 3
  ShortString<12> Category;       // slot 4
  ShortString<12> People;         // slot 5: people text
  ShortString<12> BeginTime;      // slot 6
  ShortString<12> EndTime;        // slot 7
  ShortString<12> AlarmTime;      // slot 8: alarm time in the schedule
  ShortString<12> Hours;          // slot 9: the hours box in log mode
  ShortString<12> Rate;           // slot 10
  ShortString<12> Date;           // slot 11: last date typed
  ShortString<12> ChequeNumber;   // slot 12
  ShortString<12> DebitAccount;   // slot 13: first account code of the last account posting
  ShortString<12> CreditAccount;  // slot 14: second account code of that posting
  Real48 DebitBalance;            // balance of the first account after that posting
  Real48 CreditBalance;           // balance of the second account after that posting
  char LastLogType = 0;           // letter of the last log type typed
  char LastScheduleType = 0;      // letter of the last schedule type typed
  ShortString<25> Payee;          // the last payee

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "CardId", self.CardId);
    v(13, "Account", self.Account);
    v(26, "Amount", self.Amount);
    v(39, "Category", self.Category);
    v(52, "People", self.People);
    v(65, "BeginTime", self.BeginTime);
    v(78, "EndTime", self.EndTime);
    v(91, "AlarmTime", self.AlarmTime);
    v(104, "Hours", self.Hours);
    v(117, "Rate", self.Rate);
    v(130, "Date", self.Date);
    v(143, "ChequeNumber", self.ChequeNumber);
    v(156, "DebitAccount", self.DebitAccount);
    v(169, "CreditAccount", self.CreditAccount);
    v(182, "DebitBalance", self.DebitBalance);
    v(188, "CreditBalance", self.CreditBalance);
    v(194, "LastLogType", self.LastLogType);
    v(195, "LastScheduleType", self.LastScheduleType);
    v(196, "Payee", self.Payee);
  }
};

// Events picked in the day screen's list, which that screen later writes
// again, as new records, on the day it then shows. Slots left at 0 are
// skipped.
struct TEventClipboard {
  static constexpr size_t kSize = 62;

  int16_t Day = 0;                    // the day whose list the events were taken from
  std::array<int32_t, 15> RecNums{};  // record numbers of the picked events

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Day", self.Day);
    v(2, "RecNums", self.RecNums);
  }
};

// Today's due alarms of the user: slot k (1..20) being Times[k-1] with
// RecNums[k-1]. A time of 0 marks a free slot (or one rung and done). A day
// with more alarms grows the table in memory: slots 21 and up live in
// MoreTimes and MoreRecNums (they are not part of the 120-byte record).
// Time(k) and RecNum(k) reach any slot. The alarm list unit (events/alarms.h)
// fills and reads it.
struct TDueAlarms {
  static constexpr size_t kSize = 120;
  static constexpr int kFixedSlots = 20;
  static constexpr int kMaxSlots = 32767;  // slot numbers fit DueAlarmIndex (int16)

  std::array<int16_t, 20> Times{};    // alarm time as hhmm
  std::array<int32_t, 20> RecNums{};  // record number in SCHED.DAF
  std::vector<int16_t> MoreTimes;     // slots 21 and up, in memory only
  std::vector<int32_t> MoreRecNums;

  int SlotCount() const { return kFixedSlots + int(MoreTimes.size()); }
  // Slot k, 1 <= k <= SlotCount().
  int16_t& Time(int k) { return k <= kFixedSlots ? Times[size_t(k - 1)] : MoreTimes[size_t(k - kFixedSlots - 1)]; }
  int16_t Time(int k) const { return k <= kFixedSlots ? Times[size_t(k - 1)] : MoreTimes[size_t(k - kFixedSlots - 1)]; }
  int32_t& RecNum(int k) {
    return k <= kFixedSlots ? RecNums[size_t(k - 1)] : MoreRecNums[size_t(k - kFixedSlots - 1)];
  }
  int32_t RecNum(int k) const {
    return k <= kFixedSlots ? RecNums[size_t(k - 1)] : MoreRecNums[size_t(k - kFixedSlots - 1)];
  }
  // Adds a free slot at the end; its number, or 0 when the table is full.
  int AddSlot() {
    if (SlotCount() >= kMaxSlots) return 0;
    MoreTimes.push_back(0);
    MoreRecNums.push_back(0);
    return SlotCount();
  }

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Times", self.Times);
    v(40, "RecNums", self.RecNums);
  }
};

// A time slip: the stopwatch that the event editor runs for one log item, and
// a record of the user's file of parked slips (TMSLP.<initials>). The first
// 24 bytes and Running are the stopwatch state. The time-slip unit owns its
// use.
struct TTimeSlipRecord {
  static constexpr size_t kSize = 40;

  int32_t StartSecs = 0;    // start of the slip, seconds since midnight
  int32_t StopSecs = 0;     // last tick while running, seconds since midnight
  int32_t ElapsedSecs = 0;  // elapsed seconds
  int32_t RunStart = 0;     // start of the current run; 0 = paused
  int32_t CarrySecs = 0;    // seconds of the earlier runs
  int32_t EventNum = 0;     // record number of the item; 0 or less = free slot
  int16_t SlipDate = 0;     // day number: the item's begin date
  ShortString<12> Label;    // the item's project number, or a quoted start of its description
  uint8_t Running = 0;      // 1 while the stopwatch is on (running or paused)

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "StartSecs", self.StartSecs);
    v(4, "StopSecs", self.StopSecs);
    v(8, "ElapsedSecs", self.ElapsedSecs);
    v(12, "RunStart", self.RunStart);
    v(16, "CarrySecs", self.CarrySecs);
    v(20, "EventNum", self.EventNum);
    v(24, "SlipDate", self.SlipDate);
    v(26, "Label", self.Label);
    v(39, "Running", self.Running);
  }
};

// The station's short texts, each at most 15 characters.
struct TWorkstationInfo {
  static constexpr size_t kSize = 208;

  ShortString<15> DateText;           // date text of the current day of the calendar views
  ShortString<15> SearchText;         // text typed in the password dialog's text modes, the find and quick-locate boxes
  ShortString<15> PickDateText;       // date text stepped by the pop-up month calendar
  ShortString<15> PersonFilter;       // the station's person filter ("/EP="); "-" hides every event
  ShortString<15> MachineIdentity;    // this station's identity, carried by its lock files
  ShortString<15> LockHolderMachine;  // machine identity read from an existing lock file
  ShortString<15> PendingKeystrokes;  // text the main timer's next tick types into the active window (the calculator's total)
  ShortString<15> BoardLockName;      // lock of the current office board: "LOCATELK" or "MEMOLK"
  ShortString<15> CalendarDateText;   // "01 <Mmm> <yy>" of the month a small or pop-up calendar paints
  ShortString<15> PhoneSearchText;    // the phone list's search text, upper case
  ShortString<15> ProjectRunText;     // project text of a by-project report run
  ShortString<15> SavedProjectId;     // the Hunt project id that the quick locate puts aside
  ShortString<15> JobOrderTemplate;   // job-order template name ("/UJ")

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "DateText", self.DateText);
    v(16, "SearchText", self.SearchText);
    v(32, "PickDateText", self.PickDateText);
    v(48, "PersonFilter", self.PersonFilter);
    v(64, "MachineIdentity", self.MachineIdentity);
    v(80, "LockHolderMachine", self.LockHolderMachine);
    v(96, "PendingKeystrokes", self.PendingKeystrokes);
    v(112, "BoardLockName", self.BoardLockName);
    v(128, "CalendarDateText", self.CalendarDateText);
    v(144, "PhoneSearchText", self.PhoneSearchText);
    v(160, "ProjectRunText", self.ProjectRunText);
    v(176, "SavedProjectId", self.SavedProjectId);
    v(192, "JobOrderTemplate", self.JobOrderTemplate);
  }
};

// ---------------------------------------------------------------------------
// Shared record buffers

struct TSharedRecords {
  TRecentIds RecentIds;              // cleared by ClearRecentIds
                                     // [shared (ClearRecentIds), events/writer, the editor, reports/hunt_keys,
                                     //   the main window]
  TWorkstationInfo WorkstationInfo;  // the station record [switches, pwdlg, locks, board, desk]
  TEventClipboard EventClipboard;    // zeroed at start-up [startup, screens/dayscrn, the main window]
  TDueAlarms DueAlarms;              // cleared by ClearAlarmTable
                                     // [events/alarms, events/moves, shared (ClearAlarmTable)]
  int16_t DueAlarmIndex = 0;         // slot of the earliest pending alarm, 0 = none [events/alarms]
  TTimeSlipRecord TimeSlipRec;       // the time slip of the item in the editor
                                     // [events/billing, events/alarms, the editor, shared (ResetStopwatch)]
  TEventRecord EventRec;             // the event or log item being read, edited or written
                                     // [the editor and the event routines that lend it (writer, moves, alarms,
                                     //   recur, plans ...); the record files only through their buffer forms]
  TQuickRecord QuickRec;             // its quick record [calfiles (WriteCalRecord), events/recur, events/plans]
  TCalIndexRecord CalIndexRec;       // the index block last read or to be written
                                     // [calfiles (buffer forms), events/firstday, events/plans]
  TCalKeyEntry CalKeyEntry;          // the key last written [calfiles (WriteCalRecord)]

  TCardRecord CardRec;                 // the card being worked on (core/cards.h)
                                       // [cards (buffer forms and the card windows), events (billing, writer, moves,
                                       //   planwindow, the editor), screens (dragdrop, the main window's phone list)]
  TCardIndexEntry CardIndexEntry;      // the card index entry last found or written [cards]
  TCardNameEntry CardNameEntry;        // the card name entry last found or written [cards]
  TAccountRecord AccountRec;           // the account found or being written (core/accounts.h)
                                       // [accounts (FindAccount)]
  TProjReportParams ProjReportParams;  // the card report criteria (core/reportparams.h) [reportparams]
  TViewFilter ViewFilter;              // the people filter of the calendar views and its work texts
                                       // [startup, switches, events/eventtypes (people lists), the editor,
                                       //   reports (hunt, viewfilter), office/outmark, screens (dayscrn,
                                       //   weekscrn, the main window's handlers)]

  // Room for the buffers of the record kinds defined by their own units:
  // the event and index records (EventRec, QuickRec, CalIndexRec), the
  // category record (CategoryRec), the board and text-database records,
  // NextEntryPreset (TEntryPreset), RecurTable and HuntParams (THuntParams).
};

// ---------------------------------------------------------------------------
// Shared work texts

// The characters a copy to the clipboard holds, its end included.
inline constexpr size_t kClipboardBufferSize = 8192;

struct TWorkTexts {
  ShortString<120> CoreWorkText;  // [cards, tracelog]
  ShortString<120> CardFieldText;  // [cards/cardedit]
  ShortString<120> SavedReportFile;  // [reports/huntparams]
  ShortString<120> LockLine;  // first line of the last lock file read [locks]
  ShortString<60> AlarmSoundPath;  // [events/alarms]
  ShortString<12> ProjectFilter;  // the project filter of the views [reports/viewfilter, the editor;
                                  //   read by the views, events/findevent and the editor's new items]
  ShortString<12> SavedHuntProjectId;  // [reports/huntparams]
  ShortString<12> PickListStartKey;  // [startup]
};

// ---------------------------------------------------------------------------
// Shared tables

struct TSharedTables {
  // Name tables filled from the numbered texts at start-up; entry n - 1 holds
  // name n. (The schedule and log words are kept by the texts unit.)
  std::array<ShortString<20>, 17> EventTypeNames;  // [startup, cfgstore, events/billing, cards/templcmd,
                                                   //   admin/configeditor]
  std::array<ShortString<10>, 12> MonthNames;  // [startup]
  std::array<ShortString<3>, 12> MonthAbbrevs;  // [startup]
  std::array<ShortString<10>, 7> DayNames;  // [startup]

  // Quarter hours of a day as hhmm: entry j (0..96) = (j div 4) x 100 +
  // (j mod 4) x 15, so 0, 15, 30, 45, 100 ... 2345, 2400. FillQuarterHours.
  std::array<int16_t, 100> QuarterHours{};  // [shared (FillQuarterHours)]
  std::array<uint8_t, 100> DaySlotTypes{};                     // colour key per quarter hour of the painted day
                                                               // [events/conflicts, reports (listing, printgrids),
                                                               //   the main window]
  std::array<std::array<int32_t, 100>, 50> SlotRecordMap{};    // per employee slot and quarter hour [the main window]

  // Calendar grids: day of month per cell, index column x 6 + row; 0 = empty.
  std::array<uint8_t, 42> CalendarPickDays{};  // [popcal]
  std::array<uint8_t, 42> MonthGridDays{};  // [the month view]
  std::array<int16_t, 25> SpoolLaneEnds{};        // last day per lane of the day spool [reports (listing, listlines)]

  // Totals of report and template runs.
  std::array<Real48, 40> ListingTotals;  // [reports (listing runs and totals), cards (cardselect, projtrans)]
  std::array<Real48, 200> CategoryAmountTotals;  // element i - 1 belongs to category record i - 1
                                                 // [reports (listrun, listtotals)]
  std::array<Real48, 200> CategoryHourTotals;  // [reports/listtotals]
  // Room for EmployeeTotals (the per-employee totals block of the report runs).

  // Religious calendars.
  std::array<int16_t, 12> IslamicMonthStarts{};  // [holidays]
  std::array<int16_t, 30> IslamicYearStarts{};  // [holidays]
  std::array<int16_t, 90> HebrewYearStarts{};  // [holidays]
  std::array<uint8_t, 90> HebrewYearTypes{};  // [holidays]
};

// ---------------------------------------------------------------------------
// Start-up state

struct TStartupState {
  int Today = 0;                   // day number of the system date
                                   // [startup, dates, the main window (the day changing at midnight)]
  int SelectedDay = 0;             // day selected in the calendar views [startup and the calendar views]
  bool LogMode = false;            // the schedule log instead of the schedule
                                   // [startup and the log command; lent by events/writer, firstday, plans]
  bool OnNetwork = false;          // the data directory is shared: locks and signal files are used
                                   // [startup, switches, admin/configeditor]
  ShortString<3> CurrentUserInitials;  // the signed-in user's initials; empty until sign-in
                                       // [pwdlg (sign-in), switches]
  int CurrentUserSlot = 0;         // 1..50, 0 = the user is not in the employee table [startup, office/boardlist]
  int ViewEmployeeIndex = 0;       // employee slot the views are limited to, 0 = none
                                   // [startup, reports/viewfilter, the calendar screens]
  ShortString<3> ViewEmployeeInitials;  // initials or group code the views are limited to
                                        // [startup, reports/viewfilter, the calendar screens]
  bool UserMayUseLedger = false;   // the ledger and account menus are offered [startup, switches]
  bool OwnInitialsOnly = false;    // the user may enter only their own initials [startup, switches]
  bool FatalStop = false;          // the start-up failed: the main window closes on its first tick
                                   // [any unit that stops the start (startup, switches, cfgstore, backups,
                                   //   recordopen, calfiles, pwdlg, events/firstday)]
  bool LockSweepDue = false;       // the first start of a day ran: the first tick sweeps stale locks
                                   // [startup; cleared by the main window]
  bool InSecondDataDir = false;    // the program works in the data directory and the second one ("/RD=") is its copy
                                   // [switches]
  bool CarryForwardActive = false; // the carry-forward of unfinished events is running [events/firstday]
  bool BatchRunActive = false;     // a long unattended run is active (no month's log is made on the way)
                                   // [startup, reports/listing, cards/billprint, admin/filemnt, the main window's
                                   //   printing]
  bool ImportRunning = false;      // an import is running [startup, admin/exchange]
  // Set after a save by the accounts and categories table editors; the event
  // editor and the Hunt dialog refill their drop-down lists and clear them.
  bool AccountListStale = false;       // [cards/acctedit]
  bool HuntAccountListStale = false;   // [cards/acctedit; cleared by reports/hunt]
  bool CategoryListStale = false;      // [cards/catedit]
  bool HuntCategoryListStale = false;  // [cards/catedit; cleared by reports/hunt]
  char ExpenseLetter = 0;          // category type letters of expenses and income [startup]
  char IncomeLetter = 0;  // [startup]
  char CurrencySymbol = 0;  // [startup, switches]
  char DecimalSep = '.';           // "." or "," [startup, switches]

  // Switches and modes the card files follow; the switches and the screens
  // that own the modes set them.
  bool NoPhoneBookLink = false;        // "/PP": the phone book is kept in the project file [switches]
  bool ShowClientNumbers = false;      // "/SN": name lists show the display name before the card id [switches]
  bool ProjectFilterByPeople = false;  // "/PX": card lists follow the people the views are narrowed to [switches]
  bool MarkClosedCards = false;        // "/ND": name lists mark closed cards with character 254 [switches]
  bool FindPartial = false;            // "/PF": card searches match anywhere in the text [switches]
  bool CardEditorOpen = false;         // the card editor is open [the card editor]
  bool NewItem = false;                // the editor works on a new record
                                       // [the editor and its openers (events/eventdrop, reports/listactions, the main
                                       //   window's clipboard, admin exchange and merge), events/writer; the card,
                                       //   board and text-database editors for their own records]

  // Window geometry the main window computes; every other window places and
  // sizes itself by it. The defaults stand for the 640 x 480 design space
  // until the main window has measured itself.
  bool CompactMode = false;       // the main window is 639 pixels wide or less [screens/layout]
  bool FormsScaled = true;        // the Scaled setting every window applies when shown [constant: nothing changes it]
  int16_t FontHeightExtra = 0;    // extra height that larger system fonts need [the main window]
  int16_t FrameHeightExtra = 8;   // extra height of a window frame [the main window]
  int32_t DeskLeft = 0;           // the main window's own bounds as last applied [the main window]
  int32_t DeskTop = 0;  // [the main window]
  int32_t DeskWidth = 640;  // [the main window]
  int32_t DeskHeight = 480;  // [the main window]
};

// The lists of cards that read their cards again after a card editor save
// (each reader clears its flag once it has read them again).
struct TCardChangeFlags {
  bool ProjectCardsChanged = false;   // [cards/cardedit]
  bool ProjectListStale = false;      // [cards/cardedit]
  bool ProjectPickStale = false;      // [cards/cardedit]
  bool HuntProjectListStale = false;  // [cards/cardedit]
  bool ReportCardListStale = false;   // [cards/cardedit]
  bool EmpPrjListStale = false;       // [cards/cardedit]
  bool PhonePickStale = false;        // [cards/cardedit]
  bool PhoneListStale = false;        // [cards/cardedit]
  bool PayeePickStale = false;        // [cards/cardedit]
};

extern TSharedRecords Records;
extern TCardChangeFlags CardChanges;
extern TWorkTexts Work;
extern TSharedTables Tables;
extern TStartupState State;

// The point size of the main window's font test label over 60, set at start:
// every form multiplies its designed font sizes by it.
extern double ScreenFontScale;
// A designed point size scaled by ScreenFontScale, rounded.
int ScaledFontSize(double points);

// ---------------------------------------------------------------------------
// Scoped restore

// Saves a shared field's value and puts it back on every path out of the
// scope (return, exception): a routine that must lend a shared buffer or
// switch a mode for a while does it through one of these.
//
//   ScopedRestore keepCard(Records.CardRec);
//   ScopedRestore logMode(State.LogMode, true);  // set for the scope
template <typename T>
class ScopedRestore {
 public:
  explicit ScopedRestore(T& field) : field_(field), saved_(field) {}
  ScopedRestore(T& field, T value) : field_(field), saved_(field) { field_ = std::move(value); }
  ~ScopedRestore() { field_ = std::move(saved_); }
  ScopedRestore(const ScopedRestore&) = delete;
  ScopedRestore& operator=(const ScopedRestore&) = delete;

  // The value the field had when the scope began.
  const T& Saved() const { return saved_; }

 private:
  T& field_;
  T saved_;
};

// ---------------------------------------------------------------------------
// Record initialisers

// Empties every recent value (all 222 bytes zero).
void ClearRecentIds();
// Frees every slot of today's alarm table (all 120 bytes zero) and drops
// the slots past the 20th.
void ClearAlarmTable();
// Zeroes the stopwatch state of the time slip (its first 24 bytes) and its
// running flag.
void ResetStopwatch();
// Fills Tables.QuarterHours.
void FillQuarterHours();

}  // namespace calvenor
