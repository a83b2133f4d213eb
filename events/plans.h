#pragma once
// Plans and templates: the files behind the plan window.
//
// A plan is a numbered list of steps (a description, a person or group, an
// event type, a date given absolutely or counted from an earlier step, a
// length in days, a reminder lead, times). Two kinds of file hold plans, both
// files of 114-byte TPlanLine records, one per step, in step order:
//
//   project plan  <PlanDir>/<the card's PlanFile>.DAP, one per project card;
//                 its dated steps are written into the schedule as events of
//                 the project (WritePlanEvents)
//   template      <DataDir>/<name>.DAT, a reusable plan without dates
//
// The plan window edits a plan in a string grid of 18 columns. The routines
// here never see the grid: they take and give row tables (TPlanRows), one
// row per step, row i being grid row i + 2 (step i + 1), with the grid's
// columns as texts. Columns 16 and 17 are hidden: the date and the step
// number a row had when it was loaded, by which the next save finds the
// event that step wrote before.
//
// Names built from data (the card's plan file name, a typed template name)
// must be letters, digits, "_" and "-" only; any other name is refused, so a
// plan file never lies outside PROJPLAN or the data directory.
//
// Saving (SavePlan) checks every row before anything is written, writes the
// events (project plans, under the lock "SCHED") and only then replaces the
// plan file whole (a temporary file renamed over it): a refused row, a busy
// schedule or a failed event write leave the plan file and the schedule as
// they were.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/locks.h"
#include "core/popcal.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/menus.h"
#include "platform/listbox.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// TPlanLine: one step of a plan or template file (114 bytes).

struct TPlanLine {
  static constexpr size_t kSize = 114;
  // A number field that holds nothing.
  static constexpr int16_t kEmpty = -32000;

  ShortString<3> StepNo;         // the step's number as shown; written on save, not read back
  ShortString<3> AfterStep;      // the earlier step this step's date counts from; "" = none
  ShortString<3> Employee;       // initials or a group code, upper case; "" = everyone
  ShortString<40> Description;   // first description line of the step's event
  ShortString<40> Description2;  // second description line
  int16_t OffsetCount = kEmpty;  // signed count of units from the AfterStep step's date
  int16_t Days = 1;              // days the step lasts
  int16_t RemindLead = kEmpty;   // days before the step date the reminder starts
  int16_t StepDate = 0;          // day number; 0 = none
  int16_t EndDate = 0;           // last day, never before StepDate
  int16_t RemindDate = 0;        // first reminder day, never after StepDate; 0 = none
  int16_t BeginTime = 0;         // hhmm; 0 = none
  int16_t EndTime = 0;
  int16_t AlarmTime = 0;
  char OffsetUnit = ' ';         // 'D' days, 'W' working days, 'M' months; ' ' = none
  char EventType = ' ';          // event type letter; ' ' = none

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "StepNo", self.StepNo);
    v(4, "AfterStep", self.AfterStep);
    v(8, "Employee", self.Employee);
    v(12, "Description", self.Description);
    v(53, "Description2", self.Description2);
    v(94, "OffsetCount", self.OffsetCount);
    v(96, "Days", self.Days);
    v(98, "RemindLead", self.RemindLead);
    v(100, "StepDate", self.StepDate);
    v(102, "EndDate", self.EndDate);
    v(104, "RemindDate", self.RemindDate);
    v(106, "BeginTime", self.BeginTime);
    v(108, "EndTime", self.EndTime);
    v(110, "AlarmTime", self.AlarmTime);
    v(112, "OffsetUnit", self.OffsetUnit);
    v(113, "EventType", self.EventType);
  }
};

// ---------------------------------------------------------------------------
// Row tables: the plan grid's steps without the grid.

inline constexpr int kPlanColumns = 18;
// Grid row of the first step (rows 0 and 1 are headings).
inline constexpr int kPlanFirstGridRow = 2;

enum PlanColumn : int {
  kPlanColStep = 0,          // step number (row number - 1)
  kPlanColDescription = 1,
  kPlanColEmployee = 2,
  kPlanColType = 3,
  kPlanColCount = 4,         // OffsetCount
  kPlanColUnit = 5,          // OffsetUnit
  kPlanColAfterStep = 6,
  kPlanColDate = 7,          // StepDate
  kPlanColDays = 8,
  kPlanColEndDate = 9,       // hidden in the window
  kPlanColRemindLead = 10,
  kPlanColRemindDate = 11,   // hidden in the window
  kPlanColBeginTime = 12,
  kPlanColEndTime = 13,
  kPlanColAlarmTime = 14,
  kPlanColDescription2 = 15,
  kPlanColLoadedDate = 16,   // hidden: the date text as loaded ("" = the step had no date)
  kPlanColLoadedStep = 17,   // hidden: the step number as loaded
};

using TPlanRow = std::array<std::string, kPlanColumns>;
using TPlanRows = std::vector<TPlanRow>;

// ---------------------------------------------------------------------------
// Shared state of the plan window and the template list

// The template chosen in the template list (upper case, no extension); ""
// for none.
extern ShortString<8> ChosenTemplate;
// 1 while the plan window edits a project plan, 0 for a template.
extern uint8_t ProjectPlanMode;

// ---------------------------------------------------------------------------
// Names

// True for a name a plan or template file may carry: not empty, letters,
// digits, "_" and "-" only. A card whose PlanFile is not usable is treated
// as a card without a plan file (the window gives it a new name).
bool IsUsablePlanName(std::string_view name);

// <PlanDir>/<NAME>.DAP and <DataDir>/<NAME>.DAT, found in whatever case the
// file has on disk (upper case when it does not exist); "" when the name is
// not usable.
std::string PlanFilePath(std::string_view planName);
std::string TemplateFilePath(std::string_view templateName);
// The one or the other.
std::string PlanOrTemplatePath(bool projectMode, std::string_view name);

// The lock the plan window holds while it is open on a project's plan
// ("PLAN-" + the card id) or on a template ("TMPL-" + its name): the prefix
// keeps a card id such as "SCHED" or "123" from taking a lock of the system
// or of an event record.
std::string PlanLockName(std::string_view cardIdOrTemplate, bool isTemplate);

// ---------------------------------------------------------------------------
// Lines and rows

// The row of a line as the load fills it: step number `stepNo` in column 0,
// the fields in their columns (an empty number as "", Days as "1", dates
// with FormatDate, which gives nine blanks for no date, times with colon and
// long suffix); column 16 the date when there is one, column 17 the step
// number.
TPlanRow PlanLineToRow(const TPlanLine& line, int stepNo);

// Reads every whole record of a plan or template file (bytes of a last,
// partial record are no record). A missing file gives kIoFileNotFound.
IoStatus ReadPlanLines(std::string_view path, std::vector<TPlanLine>& lines);
// Replaces the file whole with the lines (temporary file and rename),
// making its directory when it is missing.
IoStatus WritePlanLines(std::string_view path, const std::vector<TPlanLine>& lines);

// ---------------------------------------------------------------------------
// Loading

// Shows the template list modally: State.CommandKey holds 'P' when it is
// called; afterwards ChosenTemplate holds the name picked ("" for none) and
// CommandKey is 'C' when the user asked for an empty plan.
using ShowTemplateListFn = std::function<void()>;

struct TPlanLoad {
  TPlanRows Rows;              // the steps, row i = step i + 1
  bool FromFile = false;       // the rows come from the plan or from a template
  std::string StartTemplate;   // a project plan without a file started from this template
  bool CloseRequest = false;   // the template list was cancelled: the window closes
};

// Loads a project plan (projectMode, `name` = the card's PlanFile) or a
// template (`name` = its name). A template that cannot be opened loads
// nothing. A project plan without a file offers the template list
// (showTemplateList, may be empty for none): a template picked is loaded
// (one that cannot be opened is named with text 562 and the list is offered
// again); no pick leaves an empty plan, and a cancelled list also asks the
// window to close. In project mode the first step gets today's date when it
// has none (an empty plan gets one row for it), and a plan started from a
// template empties ChosenTemplate (the next save writes the project's
// file). A name that is not usable is refused with a message (text 563).
TPlanLoad LoadPlanFile(bool projectMode, std::string_view name, const ShowTemplateListFn& showTemplateList);

// ---------------------------------------------------------------------------
// Checking and saving

// What a check or save found. Row and Col name the cell to select (row in
// the table, column of the grid) when something was refused.
enum class PlanSaveStatus {
  kSaved,        // the plan file (and the events) were written
  kRefused,      // a row or the name was refused: nothing was written
  kSchedBusy,    // the schedule's lock was not had: nothing was written
  kWriteFailed,  // writing failed (reported): see SavePlan for what was written
};
struct TPlanSaveResult {
  PlanSaveStatus Status = PlanSaveStatus::kSaved;
  int Row = -1;
  int Col = -1;
  std::string Message;  // the refusal, as shown
};

// The number of steps a save keeps: the rows up to the last one with a
// description.
int PlanStepCount(const TPlanRows& rows);

// Checks the steps a save keeps, without showing anything: every step needs
// a description (a blank one before a later step would drop or renumber the
// steps after it), every date cell (7, 9, 11) that is not blank must be a
// date, every number cell (4, 8, 10) that is not blank a whole number of 16
// bits. The first refusal names the cell and the step (texts 559-561).
TPlanSaveResult CheckPlanRows(const TPlanRows& rows);

// The lines of the steps (the rows must have passed CheckPlanRows): the
// fields of each row as the file stores them, with EndDate made at least the
// step date and RemindDate at most the step date. Column 9 of each row is
// rewritten with the end date stored.
std::vector<TPlanLine> PlanRowsToLines(TPlanRows& rows);

// Writes the dated steps of a project plan into the schedule (SCHED.DAF with
// its companions) as events of card `cardId` carrying the plan name
// `planName`; the caller holds the lock "SCHED". First every step whose row
// has a loaded date (column 16) has the events it wrote before marked
// deleted: the events whose index starts on that date, whose project is the
// card and whose PlanStep is the loaded step number (column 17). Then each
// step with a description and a date gets its event, in the record of its
// old event (each old record serves one step) or in a new record at the
// end, with its index slot. A step without a date, or a row without a
// description, gets none. No notices, no postings. Afterwards columns 16 and
// 17 hold what the schedule now holds (the date and step number written, ""
// for no event), so a second save finds these events. LogMode, the calendar
// file variables and EventRec are kept.
IoStatus WritePlanEvents(TPlanRows& rows, std::string_view cardId, std::string_view planName);

// Checks the rows and replaces the plan or template file with their lines.
// A refusal is shown (one button, text 29) and nothing is written.
TPlanSaveResult SavePlanFile(TPlanRows& rows, bool projectMode, std::string_view name);

// The save of the plan window's OK: checks every row and the name (a
// refusal is shown, nothing written); for a project plan takes the lock
// "SCHED" (purpose "PLOK2 !!"): when it is not had nothing is written and
// the user is told (text 564), so that the next save still finds the old
// events; otherwise writes the events and, only when they were written, the
// plan file, and releases the lock. A template is just saved. The caller
// writes the card afterwards (lock "PROJ").
TPlanSaveResult SavePlan(TPlanRows& rows, bool projectMode, std::string_view name, std::string_view cardId);

// ---------------------------------------------------------------------------
// Conflicts

// The step's times a..b (hhmm) against another event's times m..c: b = a
// (a not 0) counts as a..a+1. False when m >= c or b <= a; otherwise true
// when the half-open ranges [a, b) and [m, c) share a minute.
bool TimesOverlap(int a, int b, int m, int c);

// One line of the conflict list for an event with its times m and c (as the
// check adjusted them): 17 blanks for a recurring event, else the begin and
// end date without blanks, each right-aligned in 7, joined by "-", and two
// blanks; the two times (colon, short suffix), the first left-aligned and
// the second right-aligned in 5, joined by "-", and two blanks; the first
// person left-aligned in 5; "(" + project + ") " when it has one; the first
// description line.
std::string FormatConflictLine(const TEventRecord& rec, int m, int c);

// The schedule events that clash with the step in `row` on its date (column
// 7) for its person (column 2), its times being begin..end (end = begin when
// no end time was typed; begin 0 = the step takes the whole day). `lines`
// gets their FormatConflictLine lines sorted by the events' times. Events of
// the plan `planName` never clash; neither does record `editRecNum` (the
// event open in the editor; with State.NewItem none). One-time events are
// found through the index (tags "PC1", "PC2"), recurring ones through the
// recurring-event table. EventRec and LogMode are kept.
// True when there is at least one.
bool CheckPlanConflicts(const TPlanRow& row, int begin, int end, std::string_view planName, int32_t editRecNum,
                        std::vector<std::string>& lines);

// ---------------------------------------------------------------------------
// The carry-forward's change of a step's date

// Gives the step of the plan that wrote the event (its PlanName and PlanStep)
// the event's BeginDate: the first line of <PlanDir>/<PlanName>.DAP whose
// StepNo is the event's PlanStep gets it as StepDate, written in place. A
// plan that cannot be opened (or an unusable name) is left alone; false
// then, and when no line was changed.
bool RedatePlanStep(const TEventRecord& rec);
// The same for Records.EventRec.
bool RedatePlanStep();

// ---------------------------------------------------------------------------
// The plan window's rules (plain routines over the grid's rows)
//
// The window's grid has heading rows 0 and 1, step rows 2..99 (step n in
// row n + 1) and row 100, the row clipboard of Copy Row and Undelete Row.
// The routines below take the rows 2..100 as a table: rows[r - 2] is grid
// row r.

inline constexpr int kPlanLastStepRow = 99;
inline constexpr int kPlanClipboardRow = 100;
inline constexpr int kPlanGridRows = 101;
// The table of grid rows 2..100.
TPlanRows EmptyPlanGridRows();

// The date of a step counted `count` units from its base step's date:
// 'D' days; 'W' working days (Monday to Friday without a holiday event),
// counted one day at a time in the count's direction; 'M' months, the day
// kept where the new month has it, else its last day. 0 when the date falls
// outside the dates the program takes.
int32_t StepDateAfter(int32_t base, int count, char unit);

// The skip marker (text 1610) in a step's description lines: the text after
// it naming text 1611 skips to the end (255); its digits N skip the rows
// below grid row N + 1 (the rows of steps up to N - 1). Returns the new
// skip row: the larger of `skipUntilRow` and the marker's; `skipUntilRow`
// when there is no marker.
int SkipMarkerTarget(std::string_view description, std::string_view description2, int skipUntilRow);

// What the window's editing has touched, for OK processing.
struct TPlanEditState {
  bool ProjectMode = true;
  int FirstRow = 255;            // lowest grid row entered since the window opened (255 = none)
  bool Resume = false;           // processing stopped at FirstRow and goes on after it
  bool DatesTouched = false;     // a count, unit, after-step or date cell was entered
  bool Changed = false;          // something was typed
  bool ProcessingStarted = false;
  int SkipUntilRow = 0;          // rows below this grid row lose their dates
};

// Where OK processing stopped.
enum class PlanStop : uint8_t {
  kNone,      // every row passed: the plan may be saved
  kRefused,   // a row was refused (its message shown)
  kQuestion,  // the user stopped at a step on a day off
  kConflict,  // a step clashes with schedule events
};
struct TPlanProcessResult {
  PlanStop Stop = PlanStop::kNone;
  int Row = -1;  // grid row and column of the cell to select
  int Col = -1;
  std::string ConflictLabel;           // kConflict: the box's heading
  std::vector<std::string> Conflicts;  // kConflict: the clashing events
};

// OK processing (the rows must be trimmed and checked one by one before the
// plan is saved): from row FirstRow + Resume to the last step, each step is
// checked (unit, type, person, days, reminder lead, times), its date
// computed from its base step when the dates were touched, the skip markers
// applied, and, in a project plan, the step date asked about when it falls
// on a holiday or a weekend and checked for conflicts. A refused row shows
// its message. A stop for a question or a conflict sets FirstRow to the row
// and Resume, so that the next OK goes on after it. `okButton` is true for
// the OK button itself (it clears the skip row), false for the conflict
// box's Keep.
TPlanProcessResult ProcessPlanRows(TPlanRows& rows, TPlanEditState& state, std::string_view planName,
                                   bool okButton);

// A new step's defaults when a cell of a row without a description is
// entered (every cell but the one entered): after-step the step before and
// its person (from grid row 3 on), type "D", unit "D", days "1".
void FillNewStepDefaults(TPlanRows& rows, int row, int enteredCol);

// The hidden end and reminder dates of a step from its date, days and lead.
void SetStepEndDates(TPlanRow& row);

// Inserts n empty rows at grid row r: the rows from r on move down (false,
// nothing moved, when a step would be pushed past the last step row); the
// after-step numbers above r - 2 in the moved rows grow by n. Step numbers
// stay with their grid rows.
bool InsertPlanRows(TPlanRows& rows, int r, int n);
// Deletes grid row r: it goes to the clipboard row, the rows below move up,
// after-step numbers above r - 2 shrink by one. False, and nothing deleted,
// for a step that wrote an event (its loaded date is set).
bool DeletePlanRow(TPlanRows& rows, int r);
// Copies grid row r to the clipboard row.
void CopyPlanRow(TPlanRows& rows, int r);
// Inserts the clipboard row at grid row r (after-step numbers as an insert
// of one); false when the grid is full.
bool UndeletePlanRow(TPlanRows& rows, int r);
// Inserts the steps of a template at grid row r, each after-step shifted by
// r - 2 so that it points into the inserted copy; false when they do not fit.
bool InsertTemplateSteps(TPlanRows& rows, int r, const std::vector<TPlanLine>& lines);
// Gives every row after grid row r that has a description and the person
// `oldInitials` the person `newInitials`.
void PropagatePlanEmployee(TPlanRows& rows, int r, std::string_view oldInitials, std::string_view newInitials);

// The printed lines of the plan: the heading row (texts 627 + 2c), then
// every row whose description is set (the second heading row first), as
// fields of fixed width.
std::vector<std::string> PlanPrintLines(const TPlanRows& rows);

// ---------------------------------------------------------------------------
// The plan window

// Set while the plan window changed the card in Records.CardRec.
extern uint8_t CardChangedByPlan;

class TPlan : public platform::TForm {
 public:
  explicit TPlan(platform::TComponent* AOwner);
  ~TPlan() override;

  platform::TLabel* Label1;
  platform::TCheckBox* deleteBtn;  // the project card's tag mark
  platform::TStringGrid* PlanGrid;
  platform::TButton* Button1;      // progress line
  platform::TPanel* ConflictBox;
  platform::TLabel* ConflictLabel;
  platform::TListBox* ConflictListBox;
  platform::TButton* ConflictAccept;
  platform::TButton* ConflictChange;
  platform::TButton* CancelBtn;
  platform::TButton* OKbtn;
  platform::TMainMenu* MainMenu1;
  platform::TMenuItem* PlanFile;
  platform::TMenuItem* PlanFilePrint;
  platform::TMenuItem* PlanMenuEdit;
  platform::TMenuItem* PlanMenuInsertLine;
  platform::TMenuItem* PlanMenuDeleteLine;
  platform::TMenuItem* PlanMenuCopyRow;
  platform::TMenuItem* PlanMenuUndeleteRow;
  platform::TMenuItem* InsertTemplate;
  platform::TMenuItem* PlanHelp;
  platform::TTimer* Timer1;
  platform::TPrintDialog* PrintDialog1;

  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  // OK, Cancel, Esc and the conflict box's Keep.
  void OKbtnClick(platform::TObject* Sender);
  void PlanGridGetEditText(platform::TObject* Sender, int ACol, int ARow, std::string& Value);
  void PlanGridSetEditText(platform::TObject* Sender, int ACol, int ARow, const std::string& Value);
  void PlanGridSelectCell(platform::TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void PlanGridMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                         int X, int Y);
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void PlanEditClick(platform::TObject* Sender);  // Insert Line, Delete Line
  void PlanMenuCopyRowClick(platform::TObject* Sender);
  void PlanMenuUndeleteRowClick(platform::TObject* Sender);
  void InsertTemplateClick(platform::TObject* Sender);
  void PlanFilePrintClick(platform::TObject* Sender);
  void PlanHelpClick(platform::TObject* Sender);
  void conflicbButtonClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);

  // Enters a cell as the user does (the grid's editor opening on it).
  void EnterCell(int col, int row);
  void SelectPlanCell(int col, int row);
  // The grid's step rows 2..100 as a table, and back.
  TPlanRows GridRows() const;
  void SetGridRows(const TPlanRows& rows);
  const TPlanEditState& EditState() const { return state_; }
  // The name the window edits (the template or the card's plan file).
  const std::string& PlanName() const { return planName_; }

 private:
  void PropagateEmployeeChange();
  void PlaceControls();
  void EnableRowItems(int row);
  void PrintPlan();
  bool LoadCard();
  void SaveCard(std::string_view purpose, std::string_view tag);
  void Relayout();
  TPlanEditState state_;
  ScopedLocks planLock_;
  TPopCalendar* calendar_ = nullptr;
  std::string lockName_;
  std::string planName_;
  std::string cardId_;
  int32_t cardNum_ = 0;
  TCardRecord card_;
  std::string rememberedEmployee_ = "\\";
  bool closeRequest_ = false;
  bool ready_ = false;
  bool lockHeld_ = false;
  bool cancelling_ = false;
  int curCol_ = 1;
  int curRow_ = 2;
  int lastWidth_ = 0, lastHeight_ = 0, lastTop_ = 0, lastLeft_ = 0;
};

// The plan window: a project's plan (ProjectPlanMode 1, the card in
// Work.PresetCardId or Cards.CurrentCardNum) or the template ChosenTemplate
// (ProjectPlanMode 0). FormEntries.ProjectPlan.
void ShowPlanWindow();

}  // namespace calvenor
