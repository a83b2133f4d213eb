#pragma once
// The two configuration records and their defaults.
//
// TMainConfig is the office-wide configuration shared by every workstation,
// the one 6144-byte record of CFGMAIN.DAF in the data directory. TPersonalConfig
// holds one user's preferences, the one 1024-byte record of CFG<initials>.DAF.
// Each has one buffer in memory, MainConfig and PersonalConfig: a routine
// reads the whole record into the buffer, works on it and writes it back
// whole. Reading and writing the files is the configuration store's work.
//
// Every field sits at its byte offset in the file; reserved runs are carried
// unchanged (a write stores whatever the buffer holds).

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

namespace calvenor {

// A colour as the records store it: red + 256 x green + 65536 x blue.
constexpr int32_t Rgb(int red, int green, int blue) { return int32_t(red | (green << 8) | (blue << 16)); }

// ---------------------------------------------------------------------------
// TMainConfig (CFGMAIN.DAF, one record)

// Some screens know two fields by other names: LockConfigReads is
// ReadUnderLock and StaleLockMinutes is StaleLockSeconds.
struct TMainConfig {
  static constexpr size_t kSize = 6144;

  int16_t CreatedDay = 0;   // day the configuration was created
  int16_t LastDayUsed = 0;  // the last day on which any user started the program
  Bytes<2> Reserved4;
  std::array<ShortString<3>, 50> EmployeeInitials;  // employees 1..50; the position is the slot number
  std::array<ShortString<20>, 50> EmployeeNames;
  // Five money or rate columns per employee; listings use the block as
  // scratch for totals and read the file again afterwards.
  std::array<std::array<Real48, 5>, 50> EmployeeRates;
  Bytes<500> Reserved2756;
  std::array<ShortString<3>, 20> GroupCodes;                     // employee group codes
  std::array<std::array<ShortString<3>, 15>, 20> GroupMembers;  // up to 15 member initials per group
  Bytes<49> Reserved4536;
  ShortString<8> DstStartRule;  // daylight-saving start rule
  ShortString<8> DstEndRule;    // daylight-saving end rule
  uint8_t DragDeadlines = 0;      // carry unfinished deadlines forward
  uint8_t DragReminders = 0;      // carry reminders forward
  uint8_t DragPlanDeadlines = 0;  // carry plan deadlines forward
  uint8_t ConfirmDragging = 0;    // ask before each carry-forward
  uint8_t AskPasswordAll = 0;     // every user is asked the program password at start
  uint8_t CarryForwardAll = 0;    // carry forward the events of all users
  uint8_t CarryForwardNoAsk = 0;  // carry forward without the question form
  Bytes<1> Reserved4610;
  uint8_t AutoUpdateGL = 0;  // post to the general ledger automatically
  uint8_t DoubleEntry = 0;   // double-entry bookkeeping
  Bytes<15> Reserved4613;
  ShortString<15> ProjectTerm;     // the office's word for "project"
  ShortString<15> EventTypeName1;  // the configurable event type names, stored as 1, 3, 2
  ShortString<15> EventTypeName3;
  ShortString<15> EventTypeName2;
  ShortString<15> EmployeeTerm;    // the office's word for "employee"
  Real48 Latitude;                 // signed degrees, north positive
  Real48 Longitude;                // signed degrees, west positive
  Real48 ZoneDifference;           // time-zone difference in hours; -99 = unset
  ShortString<10> LatitudeText;    // N:dd:mm:ss as typed
  Bytes<2> Reserved4737;
  ShortString<11> LongitudeText;   // W:ddd:mm:ss as typed
  Bytes<48> Reserved4751;
  ShortString<3> MainUserInitials;  // when set, users sign in and only this user changes shared settings
  uint8_t InterestFreeDays = 0;
  Real48 TaxRate;
  Bytes<10> Reserved4810;
  int32_t LastInvoiceNumber = 0;  // last invoice number of the billing run
  Real48 ProgramVersion;          // version of the program that last started
  std::array<ShortString<15>, 8> ExtraTerms;  // eight more office words
  uint8_t KeepOutmarks = 0;      // 1 = the first start of a day does not sign everybody out
  uint8_t MorningSignInAsk = 0;  // the office board asks for the morning sign-in
  uint8_t AutoArchive = 0;       // board messages are archived automatically
  Bytes<3> Reserved4961;
  uint8_t InOutLog = 0;        // sign-ins and sign-outs are logged
  uint8_t InOutLogSingle = 0;  // one shared in/out log instead of one per employee
  uint8_t TraceLog = 0;        // verbose trace lines
  Real48 RecurFactor;          // factor of every-N-days recurrences; 0 reads as 1.0
  int16_t EditLockDays = 0;    // older events only for the main user; 0 or less = off
  std::array<uint8_t, 50> EmployeeNoLedger{};  // per employee slot: 1 = no ledger or account menus
  Bytes<8> Reserved5025;
  int16_t StaleLockSeconds = 0;   // waiting seconds after which a lock of the same other station is broken; 0 = never
  uint8_t LockToOwnInitials = 0;  // users may enter only their own initials
  Bytes<1> Reserved5036;
  uint8_t RollOverHour = 0;       // base of the staggered daily roll-over of the main timer
  uint8_t TimerSecondsLess1 = 0;  // the main timer runs every (value + 1) seconds
  Bytes<4> Reserved5039;
  uint8_t BoardPollSeconds = 0;  // office board timer interval minus 1
  uint8_t ReadUnderLock = 0;     // reading the file takes the lock "MCFG"
  uint8_t SkipMemoPoll = 0;      // the office board timer does not watch the shared memo file
  Bytes<1098> Reserved5046;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "CreatedDay", self.CreatedDay);
    v(2, "LastDayUsed", self.LastDayUsed);
    v(4, "Reserved4", self.Reserved4);
    v(6, "EmployeeInitials", self.EmployeeInitials);
    v(206, "EmployeeNames", self.EmployeeNames);
    v(1256, "EmployeeRates", self.EmployeeRates);
    v(2756, "Reserved2756", self.Reserved2756);
    v(3256, "GroupCodes", self.GroupCodes);
    v(3336, "GroupMembers", self.GroupMembers);
    v(4536, "Reserved4536", self.Reserved4536);
    v(4585, "DstStartRule", self.DstStartRule);
    v(4594, "DstEndRule", self.DstEndRule);
    v(4603, "DragDeadlines", self.DragDeadlines);
    v(4604, "DragReminders", self.DragReminders);
    v(4605, "DragPlanDeadlines", self.DragPlanDeadlines);
    v(4606, "ConfirmDragging", self.ConfirmDragging);
    v(4607, "AskPasswordAll", self.AskPasswordAll);
    v(4608, "CarryForwardAll", self.CarryForwardAll);
    v(4609, "CarryForwardNoAsk", self.CarryForwardNoAsk);
    v(4610, "Reserved4610", self.Reserved4610);
    v(4611, "AutoUpdateGL", self.AutoUpdateGL);
    v(4612, "DoubleEntry", self.DoubleEntry);
    v(4613, "Reserved4613", self.Reserved4613);
    v(4628, "ProjectTerm", self.ProjectTerm);
    v(4644, "EventTypeName1", self.EventTypeName1);
    v(4660, "EventTypeName3", self.EventTypeName3);
    v(4676, "EventTypeName2", self.EventTypeName2);
    v(4692, "EmployeeTerm", self.EmployeeTerm);
    v(4708, "Latitude", self.Latitude);
    v(4714, "Longitude", self.Longitude);
    v(4720, "ZoneDifference", self.ZoneDifference);
    v(4726, "LatitudeText", self.LatitudeText);
    v(4737, "Reserved4737", self.Reserved4737);
    v(4739, "LongitudeText", self.LongitudeText);
    v(4751, "Reserved4751", self.Reserved4751);
    v(4799, "MainUserInitials", self.MainUserInitials);
    v(4803, "InterestFreeDays", self.InterestFreeDays);
    v(4804, "TaxRate", self.TaxRate);
    v(4810, "Reserved4810", self.Reserved4810);
    v(4820, "LastInvoiceNumber", self.LastInvoiceNumber);
    v(4824, "ProgramVersion", self.ProgramVersion);
    v(4830, "ExtraTerms", self.ExtraTerms);
    v(4958, "KeepOutmarks", self.KeepOutmarks);
    v(4959, "MorningSignInAsk", self.MorningSignInAsk);
    v(4960, "AutoArchive", self.AutoArchive);
    v(4961, "Reserved4961", self.Reserved4961);
    v(4964, "InOutLog", self.InOutLog);
    v(4965, "InOutLogSingle", self.InOutLogSingle);
    v(4966, "TraceLog", self.TraceLog);
    v(4967, "RecurFactor", self.RecurFactor);
    v(4973, "EditLockDays", self.EditLockDays);
    v(4975, "EmployeeNoLedger", self.EmployeeNoLedger);
    v(5025, "Reserved5025", self.Reserved5025);
    v(5033, "StaleLockSeconds", self.StaleLockSeconds);
    v(5035, "LockToOwnInitials", self.LockToOwnInitials);
    v(5036, "Reserved5036", self.Reserved5036);
    v(5037, "RollOverHour", self.RollOverHour);
    v(5038, "TimerSecondsLess1", self.TimerSecondsLess1);
    v(5039, "Reserved5039", self.Reserved5039);
    v(5043, "BoardPollSeconds", self.BoardPollSeconds);
    v(5044, "ReadUnderLock", self.ReadUnderLock);
    v(5045, "SkipMemoPoll", self.SkipMemoPoll);
    v(5046, "Reserved5046", self.Reserved5046);
  }
};

// ---------------------------------------------------------------------------
// TPersonalConfig (CFG<initials>.DAF, one record)

// A window place of the personal record: four or three int16 slots, in an
// order of the window's own (the window keeps no width when it has only
// three); core/windowplace.h reads and stores them by name.
using WindowPlace4 = std::array<int16_t, 4>;
using WindowPlace3 = std::array<int16_t, 3>;

// Some screens know fields of this record by other names:
//   TextColor = GridColor               PanelColor = DailyDetailColor
//   ButtonColor = MemoColor             AlarmColor = BorderColor
//   AccentColor = OddsEndsColor         ScheduleColor = LogGridColor
//   LogColor = LedgerGridColor          PrioritySort = Clock24
//   DragEnabled = DragAndDrop           SplitShowsPhoneBook = RememberedScreenState
//   PartitionMode = PartitionChanged    SmallCalendarsFixed = ShowSideCalendars
//   WeekTwentyHours = WeekHourButton    ZipWithEditor, ZipThroughEditor = ZipOption
struct TPersonalConfig {
  static constexpr size_t kSize = 1024;

  int32_t GridColor = 0;         // schedule grid; default event colour in the schedule
  int32_t BackColor = 0;         // background
  int32_t FrameColor = 0;        // frames and lines
  int32_t DailyDetailColor = 0;  // daily detail pane
  int32_t MemoColor = 0;         // memo pane
  int32_t PrintColor = 0;        // printing
  int32_t BorderColor = 0;       // borders
  int32_t OddsEndsColor = 0;     // the remaining screen elements
  int32_t LogGridColor = 0;      // log grid; default event colour in log mode
  int32_t LedgerGridColor = 0;   // general-ledger grid; default event colour there
  int16_t WorkDayBegin = 0;      // hhmm; 2400 = none
  int16_t WorkDayEnd = 0;        // hhmm
  Bytes<6> Reserved44;
  Bytes<6> Reserved50;
  Bytes<25> Reserved56;
  ShortString<1> JulianDates;  // one blank = show Julian day numbers, empty = off
  Bytes<8> Reserved83;
  uint8_t PartitionMinutes = 0;  // day partition interval in minutes, 0 = off
  Bytes<1> Reserved92;
  uint8_t ScreenState = 0;         // main window layout state 0, 1 or 2
  int16_t AlarmBeeps = 0;          // number of alarm beeps
  int16_t AlarmLeadMinutes = 0;    // alarm pre-interval in minutes
  ShortString<8> Password;         // scrambled password of earlier files; cleared once read (core/password.h)
  uint8_t DateStyleDots = 0;       // numeric dates as d.m.yy
  uint8_t WeekStartsMonday = 0;
  uint8_t EuroTimes = 0;           // 24-hour times and day-first dates
  Bytes<1> Reserved110;
  Bytes<1> Reserved111;
  uint8_t Clock24 = 0;             // 24-hour display of event times
  uint8_t Reminders = 0;           // prompt for reminders
  uint8_t EventAlarms = 0;         // prompt for event alarms
  Bytes<1> Reserved115;
  uint8_t MuslimDates = 0;         // show Islamic dates
  uint8_t JewishDates = 0;         // show Hebrew dates and holidays
  uint8_t ChristianDates = 0;      // extra Christian holidays
  uint8_t SunTimes = 0;            // sunrise and sunset on daily listings
  Bytes<1> Reserved120;
  Bytes<2> Reserved121;
  uint8_t HolidaysOnReports = 0;   // religious dates also on reports
  Bytes<1> Reserved124;
  Bytes<2> Reserved125;
  Bytes<1> Reserved127;
  Bytes<3> Reserved128;
  uint8_t ShowMemoPane = 0;        // memo pane state of the main window
  Bytes<4> Reserved132;
  uint8_t AskPassword = 0;         // ask this user for the password at start
  uint8_t FillSquares = 0;         // fill the daily squares with pictures or allocated time
  uint8_t DragAndDrop = 0;         // events may be dragged with the mouse
  uint8_t JulianWeeks = 0;         // show week numbers
  uint8_t ConfirmDelete = 0;       // ask before deleting
  int16_t LastDayUsed = 0;         // the last day this user started the program
  Real48 ChargeInterval1;          // minimum time charged, first rule
  Real48 ChargeInterval2;          // minimum time charged, second rule
  uint8_t BatchHuntMode = 0;
  uint8_t BatchEntryMode = 0;      // a new event starts from the last one saved
  Bytes<1> Reserved157;
  char EditTypeDefault = 0;        // default event type letter of the editor ("/ET=")
  Bytes<1> Reserved159;
  int16_t MainWindowLeft = 0;
  int16_t MainWindowTop = 0;
  int16_t MainWindowWidth = 0;
  int16_t MainWindowHeight = 0;
  uint8_t ProjectBalanceView = 0;  // which of three balances the event editor shows
  int16_t CalcTapeLines = 0;       // calculator tape setting ("/CL=")
  std::array<int32_t, 17> TypeColors{};  // colours of the 17 event types
  uint8_t ColorByEmployee = 0;     // colour events by employee instead of by type
  WindowPlace4 BoardWindow{};      // kWidthHeightTopLeft
  uint8_t RememberedScreenState = 0;  // the main window returns to layout state 2
  uint8_t PartitionChanged = 0;
  uint8_t PicsInSquares = 0;       // pictures in the day squares
  uint8_t ChristmasEaster = 0;     // show Christmas and Easter
  ShortString<60> ExportFrom;
  ShortString<60> ExportTo;
  WindowPlace4 InfobaseWindow{};   // kWidthHeightTopLeft
  WindowPlace4 ListWindow{};       // kLeftTopWidthHeight (shared by the listing windows)
  WindowPlace4 CategoriesWindow{}; // kWidthHeightTopLeft
  WindowPlace4 PlanWindow{};       // kWidthHeightTopLeft
  WindowPlace3 AccountsWindow{};   // kHeightTopLeft
  WindowPlace3 DayScreenWindow{};  // kHeightTopLeft
  WindowPlace3 CardPickWindow{};   // kHeightTopLeft
  WindowPlace4 EditorWindow{};     // kTopLeftWidthHeight (the format file editor)
  WindowPlace3 CalculatorWindow{}; // kTopLeftHeight
  int16_t ScreenHeightLimit = 0;   // usable screen height ("/PDH=")
  int16_t ScreenWidthLimit = 0;    // usable screen width ("/PDW=")
  int16_t ScreenTop = 0;           // top of the usable screen ("/PDT=")
  int16_t ScreenLeft = 0;          // left of the usable screen ("/PDL=")
  Bytes<426> Reserved446;          // 446-573: the password hash, length byte + 127 characters (core/password.h)
  uint8_t AutoDetail = 0;          // show the event detail automatically
  uint8_t ShowSideCalendars = 0;   // small previous- and next-month calendars
  uint8_t ZipOption = 0;           // option of the zip-to-log command
  uint8_t WeekHourButton = 0;      // enables the hour button of the week screen
  uint8_t WeekLayout = 0;          // week screen layout state
  uint8_t FreeTimeMode = 0;        // day list in free-time mode
  Bytes<1> Reserved878;
  char DialTone = 0;               // 'T' tone or 'P' pulse dialling
  char DialPort = 0;               // '1'..'4': the modem's serial port; 0 = none
  ShortString<19> DialPrefix;
  ShortString<40> AlarmSound;      // alarm sound file, optionally "/" and a repeat count
  uint8_t ReAlarmMinutes = 0;      // re-alarm interval
  ShortString<80> ReportHeading;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "GridColor", self.GridColor);
    v(4, "BackColor", self.BackColor);
    v(8, "FrameColor", self.FrameColor);
    v(12, "DailyDetailColor", self.DailyDetailColor);
    v(16, "MemoColor", self.MemoColor);
    v(20, "PrintColor", self.PrintColor);
    v(24, "BorderColor", self.BorderColor);
    v(28, "OddsEndsColor", self.OddsEndsColor);
    v(32, "LogGridColor", self.LogGridColor);
    v(36, "LedgerGridColor", self.LedgerGridColor);
    v(40, "WorkDayBegin", self.WorkDayBegin);
    v(42, "WorkDayEnd", self.WorkDayEnd);
    v(44, "Reserved44", self.Reserved44);
    v(50, "Reserved50", self.Reserved50);
    v(56, "Reserved56", self.Reserved56);
    v(81, "JulianDates", self.JulianDates);
    v(83, "Reserved83", self.Reserved83);
    v(91, "PartitionMinutes", self.PartitionMinutes);
    v(92, "Reserved92", self.Reserved92);
    v(93, "ScreenState", self.ScreenState);
    v(94, "AlarmBeeps", self.AlarmBeeps);
    v(96, "AlarmLeadMinutes", self.AlarmLeadMinutes);
    v(98, "Password", self.Password);
    v(107, "DateStyleDots", self.DateStyleDots);
    v(108, "WeekStartsMonday", self.WeekStartsMonday);
    v(109, "EuroTimes", self.EuroTimes);
    v(110, "Reserved110", self.Reserved110);
    v(111, "Reserved111", self.Reserved111);
    v(112, "Clock24", self.Clock24);
    v(113, "Reminders", self.Reminders);
    v(114, "EventAlarms", self.EventAlarms);
    v(115, "Reserved115", self.Reserved115);
    v(116, "MuslimDates", self.MuslimDates);
    v(117, "JewishDates", self.JewishDates);
    v(118, "ChristianDates", self.ChristianDates);
    v(119, "SunTimes", self.SunTimes);
    v(120, "Reserved120", self.Reserved120);
    v(121, "Reserved121", self.Reserved121);
    v(123, "HolidaysOnReports", self.HolidaysOnReports);
    v(124, "Reserved124", self.Reserved124);
    v(125, "Reserved125", self.Reserved125);
    v(127, "Reserved127", self.Reserved127);
    v(128, "Reserved128", self.Reserved128);
    v(131, "ShowMemoPane", self.ShowMemoPane);
    v(132, "Reserved132", self.Reserved132);
    v(136, "AskPassword", self.AskPassword);
    v(137, "FillSquares", self.FillSquares);
    v(138, "DragAndDrop", self.DragAndDrop);
    v(139, "JulianWeeks", self.JulianWeeks);
    v(140, "ConfirmDelete", self.ConfirmDelete);
    v(141, "LastDayUsed", self.LastDayUsed);
    v(143, "ChargeInterval1", self.ChargeInterval1);
    v(149, "ChargeInterval2", self.ChargeInterval2);
    v(155, "BatchHuntMode", self.BatchHuntMode);
    v(156, "BatchEntryMode", self.BatchEntryMode);
    v(157, "Reserved157", self.Reserved157);
    v(158, "EditTypeDefault", self.EditTypeDefault);
    v(159, "Reserved159", self.Reserved159);
    v(160, "MainWindowLeft", self.MainWindowLeft);
    v(162, "MainWindowTop", self.MainWindowTop);
    v(164, "MainWindowWidth", self.MainWindowWidth);
    v(166, "MainWindowHeight", self.MainWindowHeight);
    v(168, "ProjectBalanceView", self.ProjectBalanceView);
    v(169, "CalcTapeLines", self.CalcTapeLines);
    v(171, "TypeColors", self.TypeColors);
    v(239, "ColorByEmployee", self.ColorByEmployee);
    v(240, "BoardWindow", self.BoardWindow);
    v(248, "RememberedScreenState", self.RememberedScreenState);
    v(249, "PartitionChanged", self.PartitionChanged);
    v(250, "PicsInSquares", self.PicsInSquares);
    v(251, "ChristmasEaster", self.ChristmasEaster);
    v(252, "ExportFrom", self.ExportFrom);
    v(313, "ExportTo", self.ExportTo);
    v(374, "InfobaseWindow", self.InfobaseWindow);
    v(382, "ListWindow", self.ListWindow);
    v(390, "CategoriesWindow", self.CategoriesWindow);
    v(398, "PlanWindow", self.PlanWindow);
    v(406, "AccountsWindow", self.AccountsWindow);
    v(412, "DayScreenWindow", self.DayScreenWindow);
    v(418, "CardPickWindow", self.CardPickWindow);
    v(424, "EditorWindow", self.EditorWindow);
    v(432, "CalculatorWindow", self.CalculatorWindow);
    v(438, "ScreenHeightLimit", self.ScreenHeightLimit);
    v(440, "ScreenWidthLimit", self.ScreenWidthLimit);
    v(442, "ScreenTop", self.ScreenTop);
    v(444, "ScreenLeft", self.ScreenLeft);
    v(446, "Reserved446", self.Reserved446);
    v(872, "AutoDetail", self.AutoDetail);
    v(873, "ShowSideCalendars", self.ShowSideCalendars);
    v(874, "ZipOption", self.ZipOption);
    v(875, "WeekHourButton", self.WeekHourButton);
    v(876, "WeekLayout", self.WeekLayout);
    v(877, "FreeTimeMode", self.FreeTimeMode);
    v(878, "Reserved878", self.Reserved878);
    v(879, "DialTone", self.DialTone);
    v(880, "DialPort", self.DialPort);
    v(881, "DialPrefix", self.DialPrefix);
    v(901, "AlarmSound", self.AlarmSound);
    v(942, "ReAlarmMinutes", self.ReAlarmMinutes);
    v(943, "ReportHeading", self.ReportHeading);
  }
};

// The two configuration buffers of the program.
extern TMainConfig MainConfig;
extern TPersonalConfig PersonalConfig;

// ---------------------------------------------------------------------------
// Defaults

// Fills MainConfig with the defaults of a new office configuration; every
// byte without a default becomes 0. TraceLog keeps the value it had.
void InitMainConfig();

// What the personal defaults take from the desktop: the screen size in
// pixels and the system's button-face colour (the memo pane's colour). The
// platform layer supplies them; the defaults below stand in where it cannot.
struct DesktopDefaults {
  int ScreenWidth = 640;
  int ScreenHeight = 480;
  int32_t ButtonFaceColor = Rgb(240, 240, 240);
};

// Fills PersonalConfig with the defaults of a new user; every byte without a
// default becomes 0. Colours come from SetDefaultColors, the main window's
// place from SetDefaultMainWindowPlace.
void InitPersonalConfig(const DesktopDefaults& desktop);

// Sets the ten screen colours and the 17 type colours of PersonalConfig to
// their defaults; the memo pane takes the button-face colour given.
void SetDefaultColors(int32_t buttonFaceColor);

// Places the main window for a screen of width x height pixels: left and top
// 1 or 2 pixels in (less on a screen of the smallest size), width and height
// the screen's less 4 pixels but at least 640 x 480.
void SetDefaultMainWindowPlace(int screenWidth, int screenHeight);

}  // namespace calvenor
