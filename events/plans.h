#pragma once
// Plans and templates: the files behind the plan window, their loading and
// saving, the events a project plan writes, and the check for clashes with
// the schedule. The rules over the window's rows are events/planrows.h, the
// window itself events/planwindow.h.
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

// What the template list answers.
struct TTemplateChoice {
  std::string Name;        // the template picked (upper case, no extension); "" for none
  bool EmptyPlan = false;  // no template: the user asked for an empty plan
};

// Shows the template list modally for a project plan's start (mode 'P').
using ShowTemplateListFn = std::function<TTemplateChoice()>;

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

// Told the step number (the step's first cell) of each step a long run over
// the steps comes to, so that the window can show how far it has got.
using TPlanProgress = std::function<void(const std::string& step)>;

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

// A number cell's text: a whole number of 16 bits with an optional sign.
bool ParseWhole16(const std::string& text, int16_t& value);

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
// `progress`, when given, is told the step number of each step as its event
// is written.
IoStatus WritePlanEvents(TPlanRows& rows, std::string_view cardId, std::string_view planName,
                         const TPlanProgress& progress = {});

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
TPlanSaveResult SavePlan(TPlanRows& rows, bool projectMode, std::string_view name, std::string_view cardId,
                         const TPlanProgress& progress = {});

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

}  // namespace calvenor
