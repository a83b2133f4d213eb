/*
 * Works on the plan grid as a plain table of text cells: row edits renumber the after-step
 * references, and ProcessPlanRows walks the steps from the top down, so that a step can take its
 * date from a base row that was dated before it. Numbers and dates are parsed from the cells
 * whenever they are needed, with a blank date kept apart from an unreadable one. TPlanEditState
 * carries the resume point and the skip row from one processing run to the next, while delete,
 * copy and undelete share the clipboard row at the table's end.
 */
#include "events/planrows.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "core/entries.h"
#include "core/popcal.h"
#include "core/switches.h"
#include "events/schdedit.h"
#include "events/template.h"
#include "events/writer.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The plan window's rules

namespace {

// Grid row 2 is rows[0] and the clipboard row 100 is rows[98]. The index is not checked, so
// callers must bound r first.
TPlanRow& GridRow(TPlanRows& rows, int r) { return rows[size_t(r - kPlanFirstGridRow)]; }
const TPlanRow& GridRow(const TPlanRows& rows, int r) { return rows[size_t(r - kPlanFirstGridRow)]; }

bool HasDescription(const TPlanRow& row) { return !TrimStr(row[kPlanColDescription]).empty(); }

// The last grid row with a description (1 when there is none).
int LastStepRow(const TPlanRows& rows) {
  for (int r = kPlanLastStepRow; r >= kPlanFirstGridRow; --r)
    if (HasDescription(GridRow(rows, r))) return r;
  // Row 1 lies just above the first step row, so a loop that runs up to this result does nothing
  // for an empty plan.
  return 1;
}

// A whole number cell; false when blank or not a number.
bool CellWhole(const std::string& cell, int& value) {
  int16_t v = 0;
  const std::string text = TrimStr(cell);
  // On failure `value` keeps what the caller put there; callers preset it to 0.
  if (text.empty() || !ParseWhole16(text, v)) return false;
  value = v;
  return true;
}

// A date cell's day: 0 blank, kInvalidDate a text that is no date.
int32_t CellDay(const std::string& cell, std::string_view reference = {}) {
  const std::string text = TrimStr(cell);
  if (text.empty()) return 0;
  const int32_t day = ParseDate(text, reference, false);
  // A text that parses to day 0 is turned into kInvalidDate as well, so that 0 stands for a blank
  // cell and nothing else.
  return day == 0 ? kInvalidDate : day;
}

// Shifts after-step numbers above `above` in the rows from..to by `delta`.
void ShiftAfterSteps(TPlanRows& rows, int from, int to, int above, int delta) {
  for (int r = from; r <= to; ++r) {
    std::string& cell = GridRow(rows, r)[kPlanColAfterStep];
    int v = 0;
    // Blank cells and texts that are not numbers stay as they are. With `above` 3 and `delta` 2, a
    // reference to step 4 becomes 6 and one to step 3 stays.
    if (CellWhole(cell, v) && v > above) cell = std::to_string(v + delta);
  }
}

void EmptyRow(TPlanRow& row) {
  // Column 0 is left out because the step number belongs to the grid row, not to the step that
  // happens to stand in it.
  for (int c = 1; c < kPlanColumns; ++c) row[size_t(c)].clear();
}

// Moves the row contents (not the step numbers) of rows r..last down by n.
void MoveRowsDown(TPlanRows& rows, int r, int n) {
  // Runs from the bottom up so that a row is read before it is overwritten. For r = 5 and n = 2,
  // row 99 takes row 97 and so on until row 7 takes row 5; then rows 5 and 6 are emptied.
  for (int to = kPlanLastStepRow; to >= r + n; --to) {
    TPlanRow& dst = GridRow(rows, to);
    const TPlanRow& src = GridRow(rows, to - n);
    for (int c = 1; c < kPlanColumns; ++c) dst[size_t(c)] = src[size_t(c)];
  }
  for (int k = r; k < r + n && k <= kPlanLastStepRow; ++k) EmptyRow(GridRow(rows, k));
}

bool RoomFor(const TPlanRows& rows, int n) {
  // The rows pushed past the last step row must hold nothing.
  for (int r = kPlanLastStepRow - n + 1; r <= kPlanLastStepRow; ++r) {
    const TPlanRow& row = GridRow(rows, r);
    for (int c = 1; c < kPlanColumns; ++c)
      if (!TrimStr(row[size_t(c)]).empty()) return false;
  }
  return true;
}

std::string StepOf(const TPlanRow& row, int r) {
  const std::string step = TrimStr(row[kPlanColStep]);
  return step.empty() ? std::to_string(r - 1) : step;
}

void RefuseRow(TPlanProcessResult& result, int r, int col, const std::string& message) {
  // The message is shown here, so a caller just returns the result. FirstRow and Resume are not
  // set, which makes the next run start at FirstRow itself and check the refused row again.
  ShowDialog(message, 0, GetText(29));
  result.Stop = PlanStop::kRefused;
  result.Row = r;
  result.Col = col;
}

// The first description line of a holiday event on the day; "" when none.
std::string HolidayOn(int32_t day) {
  if (!IsRecurDayInRange(day)) return {};
  const TRecurDayFacts facts = RecurDayFacts(day);
  const TRecurQuery query = MakeRecurQuery(0, "", "", "");
  for (int e : RecurTable.HolidayEntries()) {
    TEventRecord rec;
    if (RecurOccurrence(e, facts, query, rec) && !IsExceptionDate(e, day)) {
      const std::string name = TrimStr(rec.Description[0].str());
      // A holiday without a description gives one space, because an empty string would tell the
      // caller that the day is no holiday.
      return name.empty() ? std::string(" ") : name;
    }
  }
  return {};
}

bool IsTypeNumber(char letter, int n, const TPlanRowRules& rules) {
  // Type numbers start at 1 and the array at 0. The comparison minds upper and lower case, so
  // ProcessPlanRows upper-cases the type cell before asking.
  const std::string& name = rules.TypeNames[size_t(n - 1)];
  return !name.empty() && name[0] == letter;
}

// A schedule type (1 to 7).
bool IsStepType(char letter, const TPlanRowRules& rules) {
  for (int t = 1; t <= 7; ++t)
    if (IsTypeNumber(letter, t, rules)) return true;
  return false;
}

bool IsPersonOrGroup(const std::string& initials, const TPlanRowRules& rules) {
  if (IsEmployee(initials)) return true;
  for (const auto& g : rules.GroupCodes)
    if (!g.empty() && g.str() == initials) return true;
  return false;
}

}  // namespace

TPlanRows EmptyPlanGridRows() {
  // The table has 99 rows, grid rows 2 to 100. The clipboard row gets no step number, and Undelete
  // Row does not take one from it.
  TPlanRows rows(size_t(kPlanClipboardRow - kPlanFirstGridRow + 1));
  for (int r = kPlanFirstGridRow; r <= kPlanLastStepRow; ++r) GridRow(rows, r)[kPlanColStep] = std::to_string(r - 1);
  return rows;
}

int32_t StepDateAfter(int32_t base, int count, char unit) {
  int32_t day = 0;
  if (unit == 'D') {
    day = base + count;
  } else if (unit == 'W') {
    // The flag is 1 just while AddWorkDays runs; the previous value comes back when this block is
    // left.
    const ScopedRestore<uint8_t> holidays(HolidaysOnly, uint8_t(1));
    // A count of 0 gives the base date itself, even when that is not a working day.
    day = count == 0 ? base : AddWorkDays(base, std::abs(count), int8_t(count < 0 ? -1 : 1), 1);
  } else if (unit == 'M') {
    // Division and remainder both round toward zero, so one correction by 12 is enough. From
    // February with a count of -14, the month becomes 2 - 2 = 0 and the year drops by one; the
    // correction then gives December and takes off another year.
    int month = MonthOf(base) + count % 12;
    int year = YearOf(base) + count / 12;
    if (month > 12) {
      month -= 12;
      ++year;
    } else if (month < 1) {
      month += 12;
      --year;
    }
    const int dayOfMonth = std::min(DayOf(base), DaysInMonth(month, year));
    day = DayNumberOfDate(year, month, dayOfMonth);
  }
  // A unit other than D, W or M leaves `day` at 0, so it ends as 0 too.
  return IsRecurDayInRange(day) ? day : 0;
}

int SkipMarkerTarget(std::string_view description, std::string_view description2, int skipUntilRow) {
  const std::string marker = UpperCaseStr(GetText(1610));
  // An empty marker would be found at the start of any text, so it has to be ruled out before the
  // search.
  if (marker.empty()) return skipUntilRow;
  for (std::string_view text : {description, description2}) {
    const std::string upper = UpperCaseStr(text);
    const size_t at = upper.find(marker);
    if (at == std::string::npos) continue;
    const std::string after = upper.substr(at + marker.size(), 99);
    const std::string end = UpperCaseStr(GetText(1611));
    // 255 lies past the last step row, so no later row reaches the end of the skip.
    if (!end.empty() && after.find(end) != std::string::npos) return 255;
    const std::string digits = DigitsOnly(after);
    if (digits.empty()) continue;
    // Four digits at most are read, which keeps the number small. A marker naming step 12 gives
    // grid row 13, the row of step 12 itself and the first one not skipped.
    const int n = std::atoi(digits.substr(0, 4).c_str());
    skipUntilRow = std::max(skipUntilRow, n + 1);
  }
  return skipUntilRow;
}

void SetStepEndDates(TPlanRow& row) {
  const int32_t date = CellDay(row[kPlanColDate]);
  // Without a readable date the end and reminder cells keep their old contents.
  if (date == 0 || date == kInvalidDate) return;
  int days = 0;
  const bool hasDays = CellWhole(row[kPlanColDays], days);
  // The first day counts as one of the days: 3 days from day 100 end on day 102. For 0 days the
  // sum would be day 99, and the outer max lifts it back to 100.
  row[kPlanColEndDate] = DateCell(!hasDays || date < 1 ? date : std::max(date + std::abs(days) - 1, date));
  int lead = 0;
  if (CellWhole(row[kPlanColRemindLead], lead)) row[kPlanColRemindDate] = DateCell(date - std::abs(lead));
}

void FillNewStepDefaults(TPlanRows& rows, int r, int enteredCol) {
  if (r < kPlanFirstGridRow || r > kPlanLastStepRow) return;
  TPlanRow& row = GridRow(rows, r);
  // A row that already has a description is an existing step, and its cells must not be reset.
  if (HasDescription(row)) return;
  auto set = [&](int col, const std::string& value) {
    if (col != enteredCol) row[size_t(col)] = value;
  };
  // Row r holds step r - 1, so the step before it is r - 2: row 5 gets after-step 3. The first
  // step has no step to follow and no person to take over.
  if (r > kPlanFirstGridRow) {
    set(kPlanColAfterStep, std::to_string(r - 2));
    set(kPlanColEmployee, GridRow(rows, r - 1)[kPlanColEmployee]);
  }
  set(kPlanColType, "D");
  set(kPlanColUnit, "D");
  set(kPlanColDays, "1");
}

bool InsertPlanRows(TPlanRows& rows, int r, int n) {
  if (r < kPlanFirstGridRow || r > kPlanLastStepRow || n < 1) return false;
  // The first test has to come before RoomFor: with r at least 2 it limits n to 98, so RoomFor
  // starts no higher than the first step row.
  if (r + n - 1 > kPlanLastStepRow || !RoomFor(rows, n)) return false;
  MoveRowsDown(rows, r, n);
  // The moved rows now begin at r + n, and references above r - 2 name steps that moved. Inserting
  // 2 rows at row 5 turns a reference to step 4 into 6, while one to step 3 stays. Rows above r
  // keep their references.
  ShiftAfterSteps(rows, r + n, kPlanLastStepRow, r - 2, n);
  return true;
}

bool DeletePlanRow(TPlanRows& rows, int r) {
  if (r < kPlanFirstGridRow || r > kPlanLastStepRow) return false;
  if (!TrimStr(GridRow(rows, r)[kPlanColLoadedDate]).empty()) return false;
  // The copy must be taken first, since the loop below overwrites row r with the row under it.
  CopyPlanRow(rows, r);
  for (int to = r; to < kPlanLastStepRow; ++to) {
    TPlanRow& dst = GridRow(rows, to);
    const TPlanRow& src = GridRow(rows, to + 1);
    for (int c = 1; c < kPlanColumns; ++c) dst[size_t(c)] = src[size_t(c)];
  }
  EmptyRow(GridRow(rows, kPlanLastStepRow));
  // Deleting row 5, which is step 4, turns a later reference to step 5 into 4. A reference to the
  // deleted step 4 becomes 3, so its follower now counts from the step before.
  ShiftAfterSteps(rows, r, kPlanLastStepRow, r - 2, -1);
  return true;
}

void CopyPlanRow(TPlanRows& rows, int r) {
  if (r < kPlanFirstGridRow || r > kPlanLastStepRow) return;
  GridRow(rows, kPlanClipboardRow) = GridRow(rows, r);
}

bool UndeletePlanRow(TPlanRows& rows, int r) {
  // The insert stops at row 99 and so leaves the clipboard row intact. The same row can be
  // undeleted again elsewhere.
  if (!InsertPlanRows(rows, r, 1)) return false;
  TPlanRow& row = GridRow(rows, r);
  const TPlanRow& clip = GridRow(rows, kPlanClipboardRow);
  for (int c = 1; c < kPlanColumns; ++c) row[size_t(c)] = clip[size_t(c)];
  // The copy is a new step: it wrote no event yet.
  row[kPlanColLoadedDate].clear();
  row[kPlanColLoadedStep].clear();
  return true;
}

bool InsertTemplateSteps(TPlanRows& rows, int r, const std::vector<TPlanLine>& lines) {
  const int n = int(lines.size());
  if (n == 0) return true;
  if (!InsertPlanRows(rows, r, n)) return false;
  for (int i = 0; i < n; ++i) {
    // The step number passed here is not used in the grid, because the copy below starts at column
    // 1.
    TPlanRow line = PlanLineToRow(lines[size_t(i)], r - 1 + i);
    TPlanRow& row = GridRow(rows, r + i);
    for (int c = 1; c < kPlanColumns; ++c) row[size_t(c)] = line[size_t(c)];
    // PlanLineToRow marks a dated line as loaded. Kept here, the marks would make WritePlanEvents
    // look for an old event under the template's date and step number.
    row[kPlanColLoadedDate].clear();
    row[kPlanColLoadedStep].clear();
    int after = 0;
    // At row 5 the template's first step becomes step 4, so its reference 1 becomes 1 + 3 = 4. A
    // reference of 0 becomes 3, the step just before the inserted block.
    if (CellWhole(row[kPlanColAfterStep], after)) row[kPlanColAfterStep] = std::to_string(after + r - 2);
  }
  return true;
}

void PropagatePlanEmployee(TPlanRows& rows, int r, std::string_view oldInitials, std::string_view newInitials) {
  for (int k = r + 1; k <= kPlanLastStepRow; ++k) {
    TPlanRow& row = GridRow(rows, k);
    // The cell is upper-cased but `oldInitials` is not, so the caller has to pass it in upper
    // case.
    if (HasDescription(row) && UpperCaseStr(TrimStr(row[kPlanColEmployee])) == oldInitials)
      row[kPlanColEmployee] = std::string(newInitials);
  }
}

std::vector<std::string> PlanPrintLines(const TPlanRows& rows) {
  // Cuts the text to `take` characters before padding it to `width`, so that a long cell cannot
  // push the later columns out of line.
  auto field = [](const std::string& text, int take, int width) {
    std::string t = text.substr(0, size_t(take));
    return PadStr(t, width);
  };
  auto line = [&](const TPlanRow& row) {
    return field(row[kPlanColStep], 3, 4) + field(row[kPlanColDescription], 40, 42) +
           field(row[kPlanColEmployee], 6, 8) + field(row[kPlanColType], 2, 3) + field(row[kPlanColCount], 4, 6) +
           field(row[kPlanColUnit], 2, 3) + field(row[kPlanColAfterStep], 3, 5) + field(row[kPlanColDate], 9, 11) +
           field(row[kPlanColDays], 4, 5) + field(row[kPlanColRemindLead], 4, 5) +
           field(row[kPlanColBeginTime], 8, 8) + field(row[kPlanColEndTime], 8, 8) +
           field(row[kPlanColAlarmTime], 10, 10) + field(row[kPlanColDescription2], 41, 42);
  };
  TPlanRow heading0, heading1;
  // The texts alternate between the two heading rows: column 3 takes text 633 above and 634 below.
  for (int c = 0; c <= 14; ++c) {
    heading0[size_t(c)] = GetText(627 + 2 * c);
    heading1[size_t(c)] = GetText(628 + 2 * c);
  }
  heading1[kPlanColDescription2] = GetText(657);
  std::vector<std::string> lines = {line(heading0), line(heading1)};
  for (int r = kPlanFirstGridRow; r <= kPlanLastStepRow; ++r)
    if (HasDescription(GridRow(rows, r))) lines.push_back(line(GridRow(rows, r)));
  return lines;
}

TPlanProcessResult ProcessPlanRows(TPlanRows& rows, TPlanEditState& st, std::string_view planName, bool okButton,
                                   const TPlanRowRules& rules, const TPlanProgress& progress) {
  TPlanProcessResult result;
  // A resumed run starts after the row that stopped it. With FirstRow still 255 the start lies
  // past the last step, so the loop is not entered and the result is kNone.
  int r = st.FirstRow + (st.Resume ? 1 : 0);
  if (okButton) st.SkipUntilRow = 0;
  // The row where processing stopped last gets its end dates.
  if (st.Resume && r - 1 >= kPlanFirstGridRow && r - 1 <= kPlanLastStepRow && st.DatesTouched) {
    TPlanRow& before = GridRow(rows, r - 1);
    const int32_t date = CellDay(before[kPlanColDate]);
    if (date > 0 && date != kInvalidDate) {
      int days = 0;
      int32_t end = date;
      if (CellWhole(before[kPlanColDays], days)) end = std::max(date + std::abs(days) - 1, date);
      if (end > date + 250) end = date;
      before[kPlanColEndDate] = DateCell(end);
      int lead = 0;
      if (CellWhole(before[kPlanColRemindLead], lead)) before[kPlanColRemindDate] = DateCell(date - std::abs(lead));
    }
  }
  st.Resume = false;
  const int last = LastStepRow(rows);
  if (r < kPlanFirstGridRow) r = kPlanFirstGridRow;
  if (r <= last) st.ProcessingStarted = true;
  auto stopAt = [&](int row) {
    st.FirstRow = row;
    st.Resume = true;
  };
  for (; r <= last; ++r) {
    TPlanRow& row = GridRow(rows, r);
    if (!HasDescription(row)) continue;
    if (progress) progress(TrimStr(row[0]));
    // After this trim an empty cell means a blank one, which the tests below rely on.
    for (int c = 1; c <= 16; ++c) row[size_t(c)] = TrimStr(row[size_t(c)]);
    row[kPlanColUnit] = UpperCaseStr(row[kPlanColUnit]);
    const std::string step = StepOf(row, r);
    // Must come before the date steps, which compare r with the skip row that this step may have
    // raised.
    st.SkipUntilRow = SkipMarkerTarget(row[kPlanColDescription], row[kPlanColDescription2], st.SkipUntilRow);

    int count = 0;
    const bool hasCount = CellWhole(row[kPlanColCount], count);
    const std::string unit = row[kPlanColUnit];
    // The unit matters just where there is a count; a step without one may have any unit.
    if (!row[kPlanColCount].empty() && unit != "D" && unit != "W" && unit != "M") {
      RefuseRow(result, r, kPlanColUnit,
                GetText(613) + "\r" + GetText(614) + "\r" + GetText(615) + "\r" + GetText(616) + "\r" +
                    GetText(617) + " " + step + ".");
      return result;
    }
    row[kPlanColType] = UpperCaseStr(row[kPlanColType]);
    const char type = row[kPlanColType].empty() ? ' ' : row[kPlanColType][0];
    if (!IsStepType(type, rules)) {
      RefuseRow(result, r, kPlanColType, GetText(618) + " " + step + ".");
      return result;
    }
    const std::string person = UpperCaseStr(row[kPlanColEmployee]);
    if (!person.empty() && !IsPersonOrGroup(person, rules)) {
      RefuseRow(result, r, kPlanColEmployee, GetText(622) + " " + step + ".");
      return result;
    }
    int days = 0;
    const bool hasDays = CellWhole(row[kPlanColDays], days);
    if ((!row[kPlanColDays].empty() && !hasDays) || (hasDays && (days < 0 || days > 254))) {
      RefuseRow(result, r, kPlanColDays, GetText(623));
      return result;
    }
    // To-dos, appointments and deadlines are limited to a single day.
    if (hasDays && days > 1 && (IsTypeNumber(type, etToDo, rules) || IsTypeNumber(type, etAppointment, rules) ||
                                     IsTypeNumber(type, etDeadline, rules))) {
      RefuseRow(result, r, kPlanColDays, GetText(545) + " " + step + GetText(546));
      return result;
    }
    int lead = 0;
    const bool hasLead = CellWhole(row[kPlanColRemindLead], lead);
    if ((!row[kPlanColRemindLead].empty() && !hasLead) || (hasLead && (lead < 0 || lead > 254))) {
      RefuseRow(result, r, kPlanColRemindLead, GetText(624));
      return result;
    }
    const int begin = ParseTime(row[kPlanColBeginTime]);
    int end = ParseTime(row[kPlanColEndTime]);
    const int alarm = ParseTime(row[kPlanColAlarmTime]);
    // A blank end time takes the begin time, so that the check of end against begin at the bottom
    // does not refuse it.
    if (row[kPlanColEndTime].empty()) end = begin;
    if (begin > 0 && alarm > begin) {
      RefuseRow(result, r, kPlanColAlarmTime, GetText(626) + " " + step + ".");
      return result;
    }
    // A template is done here: its cells are checked but no dates are computed, no day off is
    // asked about and no conflict is looked for.
    if (!st.ProjectMode) continue;

    int after = 0;
    const bool hasAfter = CellWhole(row[kPlanColAfterStep], after);
    // Step n stands in grid row n + 1.
    const int baseRow = after + 1;
    const bool baseInGrid = hasAfter && baseRow >= kPlanFirstGridRow && baseRow <= kPlanLastStepRow;
    if (r > kPlanFirstGridRow) {
      // A counted date cannot stand when its base has none. Working downward, clearing one step
      // this way also clears the steps that count from it further down.
      if (hasCount && baseInGrid && TrimStr(GridRow(rows, baseRow)[kPlanColDate]).empty())
        row[kPlanColDate].clear();
      // With a skip row of 9, rows up to 8 lose their dates, and row 9 ends the skip by setting it
      // to 0. The first step is exempt from this.
      if (r < st.SkipUntilRow) {
        row[kPlanColDate].clear();
        row[kPlanColEndDate].clear();
        row[kPlanColRemindDate].clear();
      } else {
        st.SkipUntilRow = 0;
      }
    }
    if (st.DatesTouched && r > kPlanFirstGridRow && hasCount && baseInGrid && r >= st.SkipUntilRow &&
        !TrimStr(GridRow(rows, baseRow)[kPlanColDate]).empty()) {
      const int32_t base = CellDay(GridRow(rows, baseRow)[kPlanColDate]);
      if (base == kInvalidDate) {
        // The selected cell is the one in the base row, because that is where the unreadable date
        // stands.
        RefuseRow(result, baseRow, kPlanColDate, GridRow(rows, baseRow)[kPlanColDate] + " " + GetText(31));
        return result;
      }
      const int32_t day = StepDateAfter(base, count, unit.empty() ? 'D' : unit[0]);
      if (day == 0) {
        RefuseRow(result, r, kPlanColDate, GetText(627) + " " + step + ": " + GetText(31));
        return result;
      }
      row[kPlanColDate] = DateCell(day);
    }
    if (st.DatesTouched && !row[kPlanColDate].empty()) {
      const int32_t date = CellDay(row[kPlanColDate], row[kPlanColLoadedDate]);
      if (date == kInvalidDate) {
        RefuseRow(result, r, kPlanColDate, row[kPlanColDate] + " " + GetText(31));
        return result;
      }
      // Writes the date back in the grid's own format, whatever form was typed.
      row[kPlanColDate] = DateCell(date);
      if (rules.WarnDaysOff) {
        // A holiday goes before the weekend tests and does not depend on the Saturday and Sunday
        // switches. Weekdays 6 and 7 take texts 182 and 183.
        std::string dayOff = HolidayOn(date);
        const int weekday = DayOfWeek7(date);
        if (dayOff.empty() && weekday == 6 && rules.WarnSaturday) dayOff = GetText(176 + weekday);
        if (dayOff.empty() && weekday == 7 && rules.WarnSunday) dayOff = GetText(176 + weekday);
        if (!dayOff.empty() &&
            ShowDialog("\"" + row[kPlanColDescription] + "\" " + GetText(557) + " " + dayOff + GetText(558), 0,
                       GetText(407), GetText(408), {}, 2) == 1) {
          result.Stop = PlanStop::kQuestion;
          result.Row = r;
          result.Col = kPlanColDate;
          // Resuming after this row is what keeps the next OK from asking the same question about
          // it again.
          stopAt(r);
          return result;
        }
      }
      if (rules.CheckConflicts) {
        std::vector<std::string> lines;
        if (CheckPlanConflicts(row, begin, end, planName, rules.EditedRecNum, lines)) {
          result.Stop = PlanStop::kConflict;
          result.Row = r;
          result.Col = kPlanColDate;
          result.Conflicts = std::move(lines);
          result.ConflictLabel = GetText(1538) + " \"" + row[kPlanColDescription] + "\" (" +
                                 TrimStr(row[kPlanColDate]) + ") " + GetText(1539);
          stopAt(r);
          return result;
        }
      }
    }
    if (st.DatesTouched) SetStepEndDates(row);
    // An end earlier than the begin is accepted for a step of several days, such as 3 days from
    // 1400 to 900. Overnight steps are held to the rule whatever their length.
    if (end < begin && (!hasDays || days <= 1 || IsTypeNumber(type, etOvernight, rules))) {
      RefuseRow(result, r, kPlanColEndTime, GetText(625) + " " + step + ".");
      return result;
    }
  }
  return result;
}

std::string DateCell(int32_t day) { return FormatDate(day, false, false); }

}  // namespace calvenor
