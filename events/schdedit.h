#pragma once
// The event editor TSchedEdit: the one dialog in which a schedule item or a
// log item is made, changed, copied or zipped from the schedule to the log.
//
// An opener calls RunEventEditor with a TEditorRequest (the command letter,
// the item, the zip or clone mode, the presets of a new item) and reads the
// TEditorResult it returns. RunEventEditor puts the request where the form
// reads it (its command letter, EditorOpener, WriterState) and shows the form
// modally; the view's modes (State.LogMode, GenLedgerMode,
// RecurringListMode) are the view's own. FormShow picks the path:
//
//   new item       ' ', '&', the first letter of text 261, or any key under
//                  QuickAlarmMode: a cleared record with the presets of the
//                  view, the switches and the batch entry
//   existing item  the first letter of text 262, Enter (13), the second
//                  character of text 56, or any key in zip or clone mode or
//                  with a parked time slip: the record is read after its
//                  record lock is taken, so the editor always shows what is
//                  stored now (another station's change included); a lock
//                  held by another station closes the editor at once
//   neither        Records.EventRec as the opener left it
//
// A recurring schedule item opened with the edit letter (or zipped or
// cloned) becomes a one-time copy of the occurrence on the picked day. A
// long note of the log keeps its description in two records (n and its
// companion n + 1), eight memo lines from each.
//
// The layout routines show, hide, caption and place the boxes for the mode
// (schedule, log, general ledger) and the event type; they read only the
// controls and the shared flags. The lookup lists are filled from PAYEE,
// the project card names, CATGRY.DAF and ACCT.DAF.
//
// Cancel and the frame's close button write nothing; closing releases the
// record lock on every way out, also when the data directory has become
// unreachable.
//
// Event types are numbered 1..17 as in events/eventtypes.h; the rules
// compare the first character of the type box with the type's letter.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/locks.h"
#include "core/popcal.h"
#include "platform/buttons.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/maskedit.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// What the opener leaves for the editor, and what the editor leaves back

struct TEntryPreset {
  int16_t BeginDate = 0;  // 0 = no preset
  int16_t EndDate = 0;
  char TypeLetter = 0;
  std::string ProjectNum;  // 12 characters
  std::string Category;    // 12 characters
  std::string Employee;    // the first person of the item saved
};

struct TEditorOpener {
  // Modes the opener chooses.
  bool QuickAlarmMode = false;  // a new item for today whose alarm time is typed first
  bool OpenedFromView = false;  // a new item from a calendar view: the view's presets apply
  bool WorkClockView = false;   // the work-clock view of the log is current
  // Presets of a new item: those of the showing, which RunEventEditor puts
  // here from its request (the new item uses up the preset times).
  int32_t NewEventDate = 0;
  int32_t PickedLineDate = 0;
  int32_t PresetFirstDay = 0;
  int32_t PresetLastDay = 0;
  int32_t PresetBeginTime = 0;
  int32_t PresetEndTime = 0;
  TEntryPreset NextEntryPreset;
  // The field that receives the focus: 1 begin date, 2 type, 3 end date,
  // 4 project, 5 begin time, 6 end time, 7 alarm / hours, 8 amount,
  // 10 people, 11 description; 0 leaves the focus. The showing's, from the
  // request.
  int ClickedField = 0;
  // The selection of the detail pane to restore in the description (-1 none).
  int DetailSelStart = -1;
  int DetailSelLength = 0;
  bool NewEntryEditMode = false;  // the editor keeps the place of its first showing
  // Lists to refill at the next showing.
  bool ProjectListStale = true;
  bool CategoryListStale = true;
  bool AccountListStale = true;
  // Left by the editor.
  bool EditorOpen = false;
  int OpenScreens = 0;
  bool EditAccepted = false;
  bool ReopenEditor = false;
  int32_t ChangedFirstDay = 32767;  // the days of this showing (the result's)
  int32_t ChangedLastDay = 0;
  // Set by the save's job keys while the editor shows: 1 print the job, 2 the
  // job from the menu, 3 the job and the list; 0 none. RunEventEditor hands
  // it to its opener in the result and leaves 0 here.
  int ProjectListRequest = 0;
  // A drag-and-drop reschedule that the opener makes through the editor: the
  // editor's timer puts the target into the boxes and saves once.
  int32_t DropStartDay = -1;  // -1 = no drop
  int32_t DropEndDay = 0;
  int32_t DropStartTime = 0;
  int32_t DropEndTime = 0;
  bool DropInProgress = false;  // a drop of several events: the editor writes nothing
  int32_t CursorTime = 0;       // left by the dropped-event save: its begin time
  // The window area the main window gives its forms.
  int FormAreaLeft = 0;
  int FormAreaTop = 0;
  int FormAreaWidth = 640;
  int FormAreaHeight = 480;
};
extern TEditorOpener EditorOpener;

// A save of the accounts or the categories table (State.AccountListStale,
// State.CategoryListStale, which their editors set) marks the editor's list
// of it for filling again; the State flag is taken.
void TakeTableEditorSaves();

// ---------------------------------------------------------------------------
// Opening the editor: a request in, a result out

// What an opener asks of the editor. The item left unset is the one the
// view picked (WriterState.SelectedRecNum); the presets left unset are none
// (a window that keeps presets of its pointer puts them in); the answers
// (TEditorResult) start empty at every showing.
struct TEditorRequest {
  // The command letter: a new item (' ', '&', the first letter of text 261),
  // an existing one (the first letter of text 262, Enter, the second
  // character of text 56, 'C' clone, 'Z' zip), as FormShow reads it.
  char CommandKey = 0;
  std::optional<int32_t> RecNum;  // the item picked (its absolute value counts); unset: the view's pick
  // The item is zipped to the log, or saved as a new copy. Off here leaves
  // the mode as the command that opened the view set it.
  bool ZipMode = false;
  bool CloneMode = false;
  // The day the opener shows: a new item's dates, the occurrence of a
  // recurring item made a one-time copy, the log in use after the editor.
  // Unset: the main window's selected day.
  std::optional<int32_t> Day;
  std::optional<int32_t> NewEventDate;     // the begin date of a new item (unset: the day)
  std::optional<int32_t> PickedLineDate;   // the day of the line picked, the occurrence of a recurring item (unset: the day)
  std::optional<int32_t> PresetBeginTime;  // the times of a new item picked on a time bar (unset: none)
  std::optional<int32_t> PresetEndTime;
  std::optional<int32_t> PresetFirstDay;   // the days of a new item dragged over several days (unset: none)
  std::optional<int32_t> PresetLastDay;
  std::optional<int> ClickedField;         // the field that receives the focus (see ClickedField; unset: none)
  bool OpenedFromView = false;             // a new item with the view's presets (the editor ends the mode)
  bool KeepEntryPreset = false;            // the presets a batch entry left for its next item apply
  std::optional<int32_t> ChangedFromDay;   // the result's changed days start as this day (else none)
  // The project of a new item (a card's own list opens the editor for that
  // card); unset: the project the views are filtered to.
  std::optional<std::string> PresetProjectId;
};

// What the editor leaves its opener.
struct TEditorResult {
  bool Saved = false;        // the item was written (OK, Suspend or a save key)
  bool Accepted = false;     // the editor was closed by its OK button and not cancelled after
  bool Cancelled = false;    // Cancel, Esc or a confirmed discard closed it: nothing written
  bool ReopenForNext = false;  // a batch entry was saved: the opener shows the editor again for the next item
  int ProjectListRequest = 0;  // the job list the save's job keys asked for: 1 screen, 2 printer, 3 file; 0 none
  bool SlipChanged = false;    // a time slip was parked or taken up (TimeSlipEventNum is set)
  int32_t ChangedFirstDay = 32767;  // the days the item covered before and after (first > last: none)
  int32_t ChangedLastDay = 0;
  // The preset times are used up: a new item took them, or none were given.
  // A window that keeps them clears its own then.
  bool PresetTimesUsed = false;
};

// Shows the editor (made at its first use) for `request` and returns when it
// has closed. An exception of the form reaches the caller, which reports it
// under its own location code.
TEditorResult RunEventEditor(const TEditorRequest& request);

// The full date range of a recurring item: 1 January 1985 to 31 December 2070.
int32_t RecurRangeFirstDay();
int32_t RecurRangeLastDay();

// The record lock of an item being edited: "REC-" + the file's stem + "-" +
// the record number, so that record locks never meet the system locks, card
// ids, or the same number in another file.
std::string EditorLockName(std::string_view dafPath, int32_t recNum);

// ---------------------------------------------------------------------------
// People (plain routines)

// Splits a people text into the 15 people slots of `rec` at `separator`
// (',' or ' '); blanks around a piece are dropped. A piece longer than three
// characters names nobody: it is not written (initials have at most three)
// and is returned among the refused pieces. Pieces after the 15th are
// dropped. An empty text leaves the slots as they are.
std::vector<std::string> SplitEmployeeText(std::string_view text, char separator, TEventRecord& rec);

// The first people slot of `rec` (1..15) that holds neither an employee's
// initials nor a group code of `config`; 0 when every slot is known (empty
// slots are skipped).
int FindUnknownEmployee(const TEventRecord& rec, const TMainConfig& config);
// Removes people slot `slot` (1..15): the later slots move up one place.
void RemoveEmployeeSlot(TEventRecord& rec, int slot);

// The employee pick list: "<initials>: <name>" for each employee, then
// "<code>: <m1>,<m2>,<m3>,<m4>..." for each group.
std::vector<std::string> EmployeeListLines();
// The people of `rec` joined with ",".
std::string JoinEmployees(const TEventRecord& rec);

// ---------------------------------------------------------------------------
// Lookup lists (plain routines; each returns false when its file cannot be
// read, and the list is then left as it was)

// PAYEE card ids (with "/SN" "id: display name" cut to 29) each followed by
// a blank or, with "/ND" and a closed card, character 254.
[[nodiscard]] bool ReadPayeeList(std::vector<std::string>& lines);
// The category lines a type box text offers in the mode: "code: description"
// cut to 48, ">" made blanks.
[[nodiscard]] bool ReadCategoryList(std::string_view typeText, std::vector<std::string>& lines);
// The account codes of ACCT.DAF.
[[nodiscard]] bool ReadAccountList(std::vector<std::string>& codes);

// ---------------------------------------------------------------------------
// Field arithmetic and the save's routines (plain routines)

// t (hhmm) minus leadMinutes; an alarm that would lie before midnight is 0.
int SubtractLeadTime(int t, int leadMinutes);
// t (hhmm) plus stepMinutes, past midnight counted on from 0:00 (exactly
// midnight is 2400, the end of the day).
int AddTimeStep(int t, int stepMinutes);
// Whether a time box's text is a time of day: its digits as whole hours (one
// or two digits, at most 24) or as hhmm with minutes up to 59 and at most
// 24:00, followed at most by the half-day mark (A, P, AM, PM). An empty text
// (no time) passes; letters without digits ("noon") do not.
bool TimeTextValid(std::string_view text);
// Whether a character typed into a time box (begin, end, alarm) can be part
// of what the box holds: a time ("9:30a", "10:15 PM", "0930", "9.30"), the
// letters S and L that recall the last times, and in the log the hours or
// sum the boxes hold there ("-1,5"). Control characters (Backspace) pass.
bool TimeBoxTakes(char c);

// One description line of a long note as its two record lines of at
// most 37 characters: a longer line is cut after the last blank or mark of
// ! " . : ; ? at or before its 37th character (but not before the point
// where the rest still fits), else after the 37th.
std::pair<std::string, std::string> WrapLongNoteLine(std::string_view line);

// One line of the description box as the record lines of at most 41
// characters that hold it whole: a longer line (the box wraps it on the
// screen) goes on in the next record line after its last blank at or before
// the 41st character, else after the 41st.
std::vector<std::string> WrapDescriptionLine(std::string_view line);

// Fills the people of `rec` from the people box text: initials are the runs
// of letters and digits; a run equal to a group code (a whole run, never a
// part of longer initials) becomes the group's members, and `groupCode` that
// code. A person named twice is kept once; runs longer than three characters
// name nobody and are returned in `refused`. Returns the box text with the
// group codes expanded ("M1,M2,..."). The groups are those of `office`.
std::string ParseEmployeeList(std::string_view box, const TMainConfig& office, TEventRecord& rec,
                              std::string& groupCode, std::vector<std::string>& refused);

// The field a refused save puts the caret in.
enum : int {
  kFocusNone = 0,
  kFocusBeginDate,
  kFocusEndDate,
  kFocusSubDate,
  kFocusDescription,
  kFocusGL1,
  kFocusAmount,
  kFocusCheckNum,
  kFocusEventType,
  kFocusBeginTime,
  kFocusEndTime,
  kFocusAlarmTime,
  kFocusRecurGrid1,
  kFocusRecurGrid2,
  kFocusRecurEdit2,
  kFocusNoWeekends,
  kFocusDurEdit,
  kFocusEmplye,
  kFocusJobNum,
  kFocusProject,
  kFocusCategory,
  kFocusGL2,
  kFocusMoney,      // one of the money boxes (the box left is focused)
  kFocusConflicts,  // the conflict box is shown
  kFocusNotSaved,   // the writer refused (it said why)
  kFocusStayed,     // a question kept the editor open
};
struct TSaveRefusal {
  std::vector<int> Texts;  // the message, texts joined
  int Focus = kFocusNone;  // kFocusNone: no refusal
  int Column = -1;         // the grid column for kFocusRecurGrid1
};
// The repeat grids' cells as typed.
struct TRepeatCells {
  std::string Day;                      // the day cell of the month grid
  std::array<std::string, 7> Weekdays;  // Monday .. Sunday
};
// Checks the repeat rule of a recurring item whose repeat fields (month,
// day, every N days and months, days, skip weekends) are filled, and fills
// the weekday slots from the cells; completes a yearly rule from the begin
// date. A refusal names its texts and field.
TSaveRefusal CheckRepeatRule(const TRepeatCells& cells, TEventRecord& rec, bool endDateShown);

// The bill mark of an entry not charged to the client: 'X', or the card's
// billing kind ('R' retainer, 'C' contingent, 'F' fixed fee; the last that
// applies).
char EntryKindFromAmounts(const TCardRecord& card);
// A log entry (`logEntry`) of a project keeps the rate level in SnoozeTime and
// the card's matter code (when a number) in SnoozeDate.
void SetProjectLinkFields(TEventRecord& rec, const TCardRecord& card, int16_t rateLevel, bool logEntry);
// The second account's sign of a cheque with two accounts, from the two
// accounts' type letters.
void SplitAccountCodes(TEventRecord& rec);
// DataDir/<stem><initials of the user> (SAMEDESC., DESC).
std::string UserDataFile(std::string_view stem);

// The description lines (16) a project card fills from a description
// template: from line j on, each template line fills one line; "~" and a
// code letter in it are replaced by the card's field (C case name, D name
// and first name, E company, F G address lines 1 and 2, H address line 3 and
// postal code, I phones and fax, Q..X misc lines 1..8, j e-mail, n the note
// file's lines up to its first empty line), with the text around the code
// kept; a code the table does not know leaves the line as written. Without
// template lines the card's name, address, phones, e-mail and case name go
// into consecutive lines (an empty field takes none).
std::vector<std::string> FillLinesFromTemplate(const std::vector<std::string>& templateLines, const TCardRecord& card,
                                               std::vector<std::string> lines, size_t j);

// Why the opening checks refuse an existing item to this user: 0 none, 1 it
// is another owner's (locked, or with "/PU" one that does not list the user),
// 2 a type-17 item on a network for a user other than the main user, 3
// older than the edit-age limit for a user other than the main user.
int OpeningCheckRefusal(const TEventRecord& rec);
// The glossary text of a word (upper case) in CATGRY.DAF: the description
// of the category with that code, followed by the descriptions of the
// records after it whose code is a double quote, leading ">" removed; empty
// when no category has that code or the file cannot be read.
std::string GlossaryText(std::string_view word);
// Puts `text` (at most 254 characters) on the clipboard.
void CopyTextToClipboard(std::string_view text);

// ---------------------------------------------------------------------------
// The time line (plain routines)

// The quarter-hour time under pixel x of the strip (x made even first).
int TimeLineTimeAt(int x);
// The pixel where time t (hhmm) is drawn: 17 + 10 x (hours + minutes / 60).
int TimeLinePixelOf(int t);

// ---------------------------------------------------------------------------
// The form

class TSchedEdit : public platform::TForm {
 public:
  explicit TSchedEdit(platform::TComponent* AOwner);

  // Controls (inner controls follow their group box).
  platform::TGroupBox* BeginDateBox;
  platform::TMaskEdit* BeginDate;
  platform::TGroupBox* EndDateBox;
  platform::TMaskEdit* EndDate;
  platform::TGroupBox* EventTypeBox;
  platform::TComboBox* EventType;
  platform::TGroupBox* ProjectBox;
  platform::TComboBox* Project;
  platform::TLabel* ProjectBalLabel;
  platform::TGroupBox* EmployeeBox;
  platform::TEdit* Emplye;
  platform::TComboBox* EmplyeList;
  platform::TLabel* EmplyeNameList;
  platform::TGroupBox* BeginTimeBox;
  platform::TMaskEdit* BeginTime;
  platform::TGroupBox* EndTimeBox;
  platform::TMaskEdit* EndTime;
  platform::TGroupBox* AlarmTimeBox;
  platform::TMaskEdit* AlarmTime;
  platform::TComboBox* Category;
  platform::TLabel* CatLabel;
  platform::TGroupBox* DescriptionBox;
  platform::TMemo* Description;
  platform::TLabel* zipLabel;
  platform::TShape* TimeLineBox;
  platform::TImage* TimeLine;
  platform::TGroupBox* MiscBox;
  platform::TGroupBox* SubDateBox;
  platform::TMaskEdit* SubDate1;
  platform::TLabel* PriorityLabel;
  platform::TMaskEdit* Priority;
  platform::TCheckBox* PrivateBtn;
  platform::TCheckBox* EventLockBtn;
  platform::TCheckBox* DeleteBtn;
  platform::TCheckBox* RecurCheckBox;
  platform::TGroupBox* RecurBox;
  platform::TLabel* recurLabel1;
  platform::TStringGrid* RecurGrid1;
  platform::TLabel* RecurLabel2;
  platform::TStringGrid* RecurGrid2;
  platform::TLabel* RecurLabel3;
  platform::TMaskEdit* RecurEdit1;
  platform::TLabel* RecurLabel4;
  platform::TMaskEdit* RecurEdit2;
  platform::TLabel* DurLabel;
  platform::TMaskEdit* DurEdit;
  platform::TCheckBox* HolidayCheckBox;
  platform::TCheckBox* NoWkndCheckBox;
  platform::TCheckBox* DragCheckBox;
  platform::TCheckBox* BannerCheckBox;
  platform::TGroupBox* GlyphBox;
  platform::TEdit* glyph;
  platform::TButton* GlyphBtn;
  platform::TShape* GlyphImageBox;
  platform::TImage* glyphImage;
  platform::TFileListBox* GlyphDir;
  platform::TGroupBox* AmountBox;
  platform::TMaskEdit* Amount;
  platform::TGroupBox* RateBox;
  platform::TMaskEdit* Rate;
  platform::TGroupBox* TaxRateBox;
  platform::TMaskEdit* TaxRate;
  platform::TGroupBox* TaxBox;
  platform::TMaskEdit* Tax;
  platform::TGroupBox* AdvanceBox;
  platform::TMaskEdit* Advance;
  platform::TLabel* AdvanceBalLbl;
  platform::TGroupBox* ChargeBox;
  platform::TRadioButton* ChargeBtn;
  platform::TRadioButton* NoChargeBtn;
  platform::TGroupBox* PayeeBox;
  platform::TComboBox* payee;
  platform::TMaskEdit* oldPayee;
  platform::TGroupBox* CheckNumBox;
  platform::TMaskEdit* CheckNum;
  platform::TGroupBox* GL1Box;
  platform::TComboBox* GL1;
  platform::TLabel* GL1BalLabel;
  platform::TGroupBox* GL2Box;
  platform::TComboBox* GL2;
  platform::TLabel* GL2BalLabel;
  platform::TCheckBox* SuppressBox;
  platform::TGroupBox* JobBox;
  platform::TMaskEdit* JobNum;
  platform::TLabel* InvoiceLbl;
  platform::TLabel* ActualDateTimeLbl;
  platform::TEdit* EditTimeBox;
  platform::TGroupBox* ConflictBox;
  platform::TLabel* ConflictLabel;
  platform::TListBox* ConflictListBox;
  platform::TButton* ConflictAccept;
  platform::TButton* ConflictChange;
  platform::TGroupBox* smClndrBox;
  platform::TImage* SmClndr;
  platform::TStaticText* RecurHint1;
  platform::TStaticText* RecurHint2;
  platform::TSpeedButton* colorBtn;
  platform::TSpeedButton* calcBtn;
  platform::TSpeedButton* TmSlpBtn;
  platform::TSpeedButton* DialBtn;
  platform::TSpeedButton* suspendBtn;
  platform::TMemo* Note;
  platform::TBitBtn* OKbtn;
  platform::TBitBtn* CancelBtn;
  platform::TMainMenu* MakeMenu;
  platform::TMenuItem* MakePrint;
  platform::TMenuItem* MakePrintEvent;
  platform::TMenuItem* MakePrintJob;
  platform::TMenuItem* MakeEdit;
  platform::TMenuItem* MakeEditCut;
  platform::TMenuItem* MakeEditCopy;
  platform::TMenuItem* MakeEditPaste;
  platform::TMenuItem* MenuTimer;
  platform::TMenuItem* MakeHelp;
  platform::TTimer* Timer1;

  // The editor's own state (reset by FormShow).
  uint8_t CompactEditor = 0;
  uint8_t EditorLoaded = 0;
  int32_t LockedRecNum = -99;
  std::string LockedName;  // the record lock held, "" = none
  // The event file as the item was read from it: file maintenance that puts
  // a compacted or restored file in its place renumbers the records, and
  // the item is then not saved to the number it was read from.
  platform::FileId LoadedFileId;
  int32_t EditRecNum = 0;
  int32_t RecurRangeBegin = 0, RecurRangeEnd = 0;
  int32_t LoadedRemindDate = 0;
  std::string LoadedOwner;
  uint8_t LoadedItemFlags = 0;
  char LoadedBillMark = 0;
  char EditorBillMark = '-';
  uint8_t LoadedWithPlan = 0;
  uint8_t SlipRunningAtLoad = 0;
  char EditorColorLetter = 0;
  char PeopleSeparator = ',';
  std::string PeopleAtOpen;  // the people a new item starts with (the station's or the view's filter)
  uint8_t TypeKeySwallow = 0;
  uint8_t CancelRequested = 0;
  uint8_t ProjectChangeArmed = 0;
  uint8_t OneTimeCopy = 0;
  uint8_t PlanPromptPending = 0;
  // Set once per showing; the editor timer's first tick runs the opening
  // checks and clears it, so they never repeat on later ticks.
  uint8_t OpeningChecksPending = 0;
  uint8_t EndBeforeBeginAccepted = 0;
  uint8_t PrevCategoryRateMode = 0;
  std::string PickedGroupCode;
  std::string EntryTypeText;  // the type box's text when it received the focus
  // What went wrong while loading, in the program's texts (shown once).
  std::vector<std::string> LoadProblems;
  // The loaded record as stored (the record the form shows).
  TEventRecord LoadedRec;

  // Time line state.
  uint8_t TimeLineDragging = 0;
  uint8_t TimeLineEnd = 0;
  int32_t TimeLinePickBegin = 0, TimeLinePickEnd = 0;
  int32_t TimeLineLimit = -1;
  int32_t TimeLineRightEdge = 17;
  int32_t TimeLineX = 0;
  int32_t TimeLineTime = 0;

  // Handlers.
  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void EventTypeChange(platform::TObject* Sender);
  void MiscBoxMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void RecurGrid1MouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void RecurGrid2MouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void RecurEdit1MouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void RecurEdit2MouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void DurEditMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void NoWkndCheckBoxMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void HolidayCheckBoxMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void TimeLineMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                         int X, int Y);
  void TimeLineMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void TimeLineMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                       int Y);

  // Layout.
  void SetBoxesForType();
  void SetRecurControls();
  void SetLedgerBoxes();
  void SetPriorityAndLock();
  void SetChargeBox();
  void LayoutToolButtons();
  void SetDescriptionLayout();
  // The check-mark box and the buttons last in the Tab order.
  void TabToTheButtonsLast();
  void glyphChange(platform::TObject* Sender);
  void RecolorFields();
  void ToggleTimeSlipRun();
  void PaintTimeLine(uint8_t markPick);

  // Field entry and exit (the OnEnter and OnExit of the boxes).
  void FieldEnter(platform::TObject* Sender);
  void FieldExit(platform::TObject* Sender);
  void SetAlarmBeforeBegin(int t);
  void SetEndAfterBegin(int t);
  void SetFieldTabStops();
  void OpenProjectCard(TCardEditMode mode);
  // Fills the description from the project card's template (when the
  // template is on for the mode, or a key asked for it).
  void FillDescriptionFromTemplateNow();
  void ShowProjectBalance();
  void ProjectBalLabelClick(platform::TObject* Sender);

  // Saving: the handler of OK, Suspend and Cancel (and of the conflict box's
  // accept button, which saves without the conflict check). Its steps run in
  // turn; a step that refuses (it put the caret in the box and said why) or
  // closes the editor ends the save.
  void OKBtnClick(platform::TObject* Sender);
  bool NormaliseEmployees();

  // Keys, timer and commands.
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void Keypress(platform::TObject* Sender, char& Key);
  void Timer1Timer(platform::TObject* Sender);
  void TmSlpBtnClick(platform::TObject* Sender);
  void ConflictButtonClick(platform::TObject* Sender);
  void DeleteBtnClick(platform::TObject* Sender);
  void ProjectDblClick(platform::TObject* Sender);
  void AlarmTimeDblClick(platform::TObject* Sender);
  void calcBtnClick(platform::TObject* Sender);
  void colorBtnClick(platform::TObject* Sender);
  void MakeEditCutClick(platform::TObject* Sender);
  void MakeEditCopyClick(platform::TObject* Sender);
  void MakeEditPasteClick(platform::TObject* Sender);
  void MakePrintEventClick(platform::TObject* Sender);
  void DescriptionDblClick(platform::TObject* Sender);
  void RecurCheckBoxClick(platform::TObject* Sender);
  void EmplyeListClick(platform::TObject* Sender);
  void EmplyeListDblClick(platform::TObject* Sender);
  void TmSlpBtnMouseDown(platform::TObject* Sender, platform::TMouseButton Button);
  void HelpQuickHelpClick(platform::TObject* Sender);
  // The picture of the item: the button opens the list of the pictures
  // (the one named in the box selected) and closes it again; choosing from
  // the list, or leaving it, puts the chosen name into the box; a click on
  // the picture steps to the next one of the list.
  void GlyphBtnClick(platform::TObject* Sender);
  void GlyphDirExit(platform::TObject* Sender);
  void glyphImageClick(platform::TObject* Sender);
  void MakePrintJobClick(platform::TObject* Sender);

  // Field state.
  std::string EntryText;        // the focused box's text when it was entered
  std::string EnteredFieldText; // a date box's text when it was entered
  bool FieldEdited = false;     // the user typed into the focused box
  bool PeopleChanged = false;
  bool TypeRecognised = false;
  bool ReminderTyped = false;
  // The reminder box shows the day before the begin as a proposal: it is
  // kept only when the user picks it or types into the box.
  bool ReminderProposed = false;
  bool RateTyped = false;
  bool TemplateForced = false;
  bool TemplateAppends = false;
  bool TemplateApplied = false;
  bool ConflictBackToTime = false;
  bool ClipKeyPending = false;
  int EditUndoStart = 0;
  int EditUndoLength = 0;
  uint8_t CaptionBlinkOn = 0;
  uint8_t DropSaveReady = 0;
  bool DropSaveRunning = false;
  std::vector<std::string> DescriptionAtEntry;  // the description when it was entered (Esc brings it back)
  // The field the last refused save or exit put the caret in (kFocus...).
  int LastRefusedField = 0;
  // The box of a kFocus... value.
  platform::TWinControl* FocusControl(int focus);
  // The pop-up month calendar beside the date boxes.
  TPopCalendar* PopCalendar = nullptr;

  // Lists and people.
  void FillPayeeList();
  void FillProjectList();
  void FillCategoryList();
  void FillAccountList();
  void FillEmployeeList();
  // The people check before a save: the first unknown person is asked
  // about (text 215, the initials, text 1709); "yes" opens the
  // configuration editor (FormEntries.ConfigEditor). The person is removed
  // unless the configuration now knows them. False when a person was
  // removed.
  bool CheckEventEmployees();

  // The type of the type box is type n (its first character is n's letter).
  bool TypeIs(int n) const;
  bool TypeNameIs(int n) const;

  // The command letter of this showing (its request's), 0 once a save
  // began; whether it was closed by Cancel without saving.
  char CommandKey() const { return commandKey_; }
  bool ClosedByCancel() const { return closedByCancel_; }

 private:
  friend TEditorResult RunEventEditor(const TEditorRequest& request);
  char commandKey_ = 0;
  bool closedByCancel_ = false;
  int32_t day_ = 0;  // the opener's day (its request's)
  // The day of the occurrence a recurring item was opened as a one-time
  // copy of: the line picked, else the opener's day.
  int32_t occurrenceDay_ = 0;
  // The project the opener gave a new item (unset: the views' filter).
  std::optional<std::string> presetProjectId_;
  std::string NewItemProject() const;
  void BuildControls();
  void FillTypeList(bool logMode);  // the types of the log or of the schedule
  bool LoadRecord();
  void FillControls();
  // The steps of FillControls.
  void FillCaptionsAndStamp();
  void FillValueBoxes();
  void FillListsAndPeople();
  std::vector<std::string> FillDescription();
  void FillMiscAndRecurrence();
  platform::TWinControl* DefaultFocus();
  void FillJobProjectAndLedgerBoxes();
  platform::TWinControl* FocusByOrigin(platform::TWinControl* focus);
  void StartSlipAndToolButtons();
  void FillProjectDefaults();
  void SetDescriptionLook(const std::vector<std::string>& lines);
  void SizeEditorWindow();
  void ApplyCompactLayout();
  void ShowRecurHint(const std::string& text1, const std::string& text2, int top2, int height2);
  void WriteTimeLinePick();
  void TimeLineLines(int from, int to, platform::TColor color);
  void TimeLineFrame();
  void SyncBoxes();
  bool isEmptyOrTypeIs(int n) const;
  void FocusField(int focus, int column = -1);
  bool Refuse(int focus, const std::vector<int>& texts, int column = -1);
  void CloseEditor();
  std::vector<std::string> MemoLines() const;
  void SaveSameDescription();
  // What one save carries from step to step.
  struct TSaveRun {
    platform::TObject* Sender = nullptr;  // OK, Suspend, Cancel or the conflict box's accept button
    bool Suspend = false;                 // Suspend: the time slip is parked
    bool Log = false;                     // a log item
    bool Zip = false;                     // the item is zipped to the log
    std::string BeginRef;                 // the begin date box's text: the reference of the other dates
    std::vector<std::string> Memo;        // the description box's lines
    bool AnyText = false;                 // one of the first five lines holds text
    int TypeNum = 0;                      // the event type of the type box
    std::vector<std::string> Lines;       // the description lines to store (two per line of a long note)
    bool LongNote = false;                // a long note of the log
    bool Unzipping = false;               // an item zipped before is taken back from the log
    bool AlarmToday = false;              // a schedule item of today: today's alarms are updated
  };
  bool StartSave(TSaveRun& run);
  bool CheckBeforeComposing(TSaveRun& run);
  bool ComposeDates(const TSaveRun& run);
  bool ComposeTimesAndMoney(const TSaveRun& run);
  bool ComposeTypeAndTimeOrder(TSaveRun& run);
  bool ComposePeopleAndDescription(TSaveRun& run);
  bool ComposeRepeatRule(const TSaveRun& run);
  bool ComposeJobAndHours(const TSaveRun& run);
  void ComposeMarksAndText(TSaveRun& run);
  bool WriteSavedItem(const TSaveRun& run, ScopedLocks& fileHeld);
  void AfterSave(const TSaveRun& run);
  void BindFieldHandlers();
  void ProjectExit();
  void CategoryExit();
  void AccountExit(platform::TComboBox* box, platform::TGroupBox* group, platform::TLabel* label, int which);
  bool DateExit(platform::TMaskEdit* box);
  void TimeExit(platform::TMaskEdit* box);
  void AlarmExit();
  // After a time box was left: the running time slip stops when the user
  // typed into the box.
  void StopSlipAfterTyping(platform::TObject* box);
  // The pictures of the picture directory (*.BMP) read into GlyphDir, and
  // the line of the picture `name` (any case) there, -1 when not listed.
  void FillGlyphList();
  int GlyphListIndex(std::string_view name) const;
  void TypeExit();
  void PeopleExit(platform::TObject* Sender);
  void MoneyExit(platform::TMaskEdit* box);
  void ChequeExit();
  void DateOpenedMessage(int16_t opened);
  void EscapeKey(platform::TObject* Sender);
  void ChequeKey(uint16_t key);
  void TypeLetterKey(uint16_t key);
  void FocusNextBox(platform::TWinControl* from);
  bool ChequeKeyTaken = false;
  bool TimeBoxRefusalTold = false;  // a time box refused a character of this item with a message
  void BindCommandHandlers();
  void OpenDateCalendar(platform::TMaskEdit* box);
  std::string KeptBeginDate, KeptEndDate;  // the dates before the recurring box was checked
  bool FirstEnterPending = false;
  bool ItemSaved = false;  // the last OK, Suspend or key save wrote the item (the modal result is OK)  // the next enter is the one of the showing
  bool closingItself_ = false;  // the editor's own save, cancel or load closes it (not the window's close box)
  bool editorPlaced_ = false;
  // The record lock of the item shown, held from the load to the close.
  ScopedLocks recordLock_;
};

// The editor form of the program (made at its first use).
extern TSchedEdit* SchedEdit;
TSchedEdit* EnsureSchedEdit();
void FreeSchedEdit();

// A time as the editor's time boxes show it.
std::string EditorTimeText(int hhmm);


}  // namespace calvenor
