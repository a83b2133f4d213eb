#pragma once
// The plan window's rules over its rows: step dates counted from their base
// steps, skip markers, new-step defaults, row insert, delete, copy and
// undelete with their after-step numbers kept pointing at their steps, the
// printed lines, and OK processing (the checks of every step, its date, the
// question about a day off and the conflicts with the schedule). Plain
// routines over row tables (TPlanRows, events/plans.h); the window
// (events/planwindow.h) calls them and shows what they return.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "events/plans.h"

namespace calvenor {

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

// A plan grid's date cell for a day.
std::string DateCell(int32_t day);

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

// What OK processing goes by besides the rows: the plan checks of the
// switches, the office's type names and group codes, and the item that the
// conflict check leaves out. The plan window fills it as it stands.
struct TPlanRowRules {
  bool WarnDaysOff = true;     // a step date on a holiday or weekend day is asked about
  bool WarnSaturday = true;    // ... on a Saturday
  bool WarnSunday = true;      // ... on a Sunday
  bool CheckConflicts = true;  // dated steps are checked for conflicts
  int32_t EditedRecNum = 0;    // the schedule item being edited (0 for a new item)
  std::array<std::string, 17> TypeNames;            // the names of the 17 event types
  std::array<ShortString<3>, 20> GroupCodes;        // the configured group codes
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
// box's Keep. `progress`, when given, is told the step number of each step
// as it is checked.
TPlanProcessResult ProcessPlanRows(TPlanRows& rows, TPlanEditState& state, std::string_view planName,
                                   bool okButton, const TPlanRowRules& rules, const TPlanProgress& progress = {});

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

}  // namespace calvenor
