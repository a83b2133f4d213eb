#pragma once
// Named kinds: the event types, the report types of the search dialog and of
// the card report, the bits of an event's ItemFlags and the fixed command
// keys that windows pass to their openers and the commands they run; and the
// command letters that are characters of numbered texts, read in one place.
//
// The enums are plain (unscoped) so that a name stands wherever its number
// stood: the values are those stored in records and configuration files
// and passed between windows, and never change. This header is included
// widely: it includes nothing.

namespace calvenor {

// ---------------------------------------------------------------------------
// Event types, numbered 1 to 17 by their place in Tables.EventTypeNames; a
// record keeps only the first letter of its type's name (EventTypeLetter).
// 1-8 are schedule types, 9-17 log types. The names say what each type is;
// the texts that name the types to the user (87 + type) may say otherwise,
// and only their first letters are stored.
enum TEventType : int {
  etToDo = 1,          // configurable; dragged forward while undone
  etMeeting = 2,       // configurable
  etOvernight = 3,     // configurable; may end earlier in the day than it began
  etAppointment = 4,
  etDeadline = 5,
  etEvent = 6,
  etReminder = 7,
  etHoliday = 8,
  etTime = 9,          // the first log type: chargeable time
  etExpense = 10,      // a charge
  etPayment = 11,
  etNoChargeTime = 12,
  etCheque = 13,
  etAdjustment = 14,
  etBill = 15,
  etLongNote = 16,     // a note whose description goes on in the next record (its
                       // companion, BillMark '2'); only the first record is listed
  etWorkClock = 17,    // the work clock's entry: written by the office board's work
                       // clock, the only entries the work-clock view shows
};

inline constexpr int kFirstScheduleType = etToDo;
inline constexpr int kLastConfigurableType = etOvernight;  // types 1-3 take their names from the configuration
inline constexpr int kLastScheduleType = etHoliday;
inline constexpr int kFirstLogType = etTime;
inline constexpr int kLastLogType = etWorkClock;

// ---------------------------------------------------------------------------
// Report types of the search-and-report dialog (HuntParams.ReportType): the
// number is the report's place in texts 672..692.
enum THuntReportType : int {
  hrListing = 0,
  hrLogListing = 1,
  hrWeekPages = 2,
  hrMonthCalendar = 3,
  hrSixWeekCalendar = 4,
  hrYearCalendars = 5,
  hrStaffGrid = 6,
  hrListingWithTimeChart = 7,
  hrStaffGridTwoColumns = 8,
  hrStaffGridThreeColumns = 9,
  hrMonthShortPages = 10,
  hrColumnPerPerson = 11,
  hrBlankForm = 12,
  hrQuickLocate = 13,
  hrCategoryStatement = 14,
  hrPlainListing = 15,
  hrPlainLogListing = 16,
  hrWeeklySheet = 17,
  hrEventExport = 18,
  hrDayListExport = 19,
  hrCsvExport = 20,
  hrUserReport = 99,    // a user report file (*.DAS, *.DAL in the log)
  hrUnknown = 254,      // no report type of that name
};

// Report types of the card report (ReportParams.ReportType): the number is
// the report's place in texts 923..932. The phone list and the payee list
// are card lists.
enum TCardReportType : int {
  crBills = 0,
  crCardList = 1,
  crCardSummary = 2,
  crInvoices = 3,
  crLabels = 4,
  crEnvelopes = 5,
  crCsvExport = 6,
  crTextExport = 7,
  crCardExport = 8,
  crDocument = 9,       // a document template (*.DAR)
  crUserReport = 99,    // named by a file: a user report of the search dialog run over
                        // the cards; in the card report dialog, a typed name that is
                        // none of the above
  crUnknown = 254,
};

// ---------------------------------------------------------------------------
// Bits of TEventRecord.ItemFlags.
enum TItemFlag : unsigned {
  ifHighlighted = 1,    // shown in bold (the editor's banner check mark)
  ifCompleted = 2,      // done: shown struck out
  ifZipped = 4,         // zipped to the log
};

// ---------------------------------------------------------------------------
// Fixed command keys (the letters that follow the texts file are read by
// CommandLetter below).
enum TCommandKey : char {
  ckNone = 0,
  ckNextCard = 3,          // the card editor's PageDown: go on to the next card
  ckDial = 4,              // the card editor's Ctrl+D: dial the card's phone
  ckEmail = 5,             // the card editor's Ctrl+E: write to the card's e-mail address
  ckShowDay = 13,          // Enter: show the selected day, or open the selected item itself
  ckPreviousCard = 18,     // the card editor's PageUp
  ckEditorCancelled = 26,  // the event editor closed without saving
  ckEscape = 27,           // Esc: the window was left by Cancel
};

// ---------------------------------------------------------------------------
// Command letters that follow the texts file: the character of numbered
// text `text` at `place` (0 the first, 1 the second, -1 the last), as it
// stands; 0 when the text has no such character.
char CommandLetter(int text, int place);
// The same letter in upper case (the letters a..z; any other character as it
// stands), as a key compares with it.
char UpperCommandLetter(int text, int place);
// The character after the first '&' of the text; 0 when there is none.
char AmpersandLetter(int text);
// The Ctrl command of text `text`: its second character in upper case, as
// the control code Ctrl gives it (the letter's code minus 64); 0 when the
// text is shorter.
char CtrlCommandLetter(int text);

// The letters the event editor's openers leave for it.
char MakeLetter();    // a new item: the first character of text 261
char EditLetter();    // the selected item (a recurring one as a one-time copy): text 262's first
char SeriesLetter();  // the selected item itself: the second character of text 56

}  // namespace calvenor
