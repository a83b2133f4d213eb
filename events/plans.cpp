/*
 * Converts plan rows to fixed-size file lines and back, and keeps a project's dated steps in the
 * schedule as events. A row finds the event it wrote before by the date and step number in its
 * loaded columns. SavePlan therefore checks the rows first, takes the SCHED lock, lets
 * WritePlanEvents replace the events and update those columns, and then writes the plan file.
 * CheckPlanConflicts compares one step with the one-time and the recurring events of its day, and
 * RedatePlanStep changes a single line within a stored plan.
 */
#include "events/plans.h"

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
#include "events/billing.h"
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

using platform::File;
using platform::OpenMode;

ShortString<8> ChosenTemplate;
uint8_t ProjectPlanMode = 0;

namespace {

// ---------------------------------------------------------------------------
// Cells


// The day number of a date cell: 0 for a blank cell or a text that is not a
// date (no message).
int32_t CellDate(const std::string& cell) {
  const std::string text = TrimStr(cell);
  if (text.empty()) return 0;
  const int32_t day = ParseDate(text, "", false);
  // Blank and unreadable cells look alike here. Callers that must tell them apart need
  // CheckPlanRows first, or a bad date would pass for no date.
  return day == kInvalidDate ? 0 : day;
}

bool IsDateText(const std::string& text) {
  const int32_t day = ParseDate(text, "", false);
  return day > 0 && day != kInvalidDate;
}

}  // namespace

bool ParseWhole16(const std::string& text, int16_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Refuses an empty text and a sign that stands alone.
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Stopping inside the loop keeps a long row of digits from overflowing v. 32768 itself is let
    // through because -32768 is a valid value; the range test below refuses it without the minus
    // sign.
    if (v > 32768) return false;
  }
  if (negative) v = -v;
  if (v < -32768 || v > 32767) return false;
  value = int16_t(v);
  return true;
}

namespace {

// A number cell: `empty` when blank, else its value (the rows have passed
// CheckPlanRows).
int16_t CellNumber(const std::string& cell, int16_t empty) {
  int16_t v = empty;
  const std::string text = TrimStr(cell);
  // An unreadable number also gives `empty`, so a caller cannot tell it from a blank cell.
  if (text.empty() || !ParseWhole16(text, v)) return empty;
  return v;
}

char FirstChar(const std::string& cell) {
  const std::string text = TrimStr(cell);
  return text.empty() ? ' ' : text[0];
}

std::string CharCell(char c) { return c == '\0' ? std::string() : std::string(1, c); }

std::string StepLabel(const TPlanRow& row, size_t index) {
  const std::string step = TrimStr(row[kPlanColStep]);
  return step.empty() ? std::to_string(index + 1) : step;
}

// Text up to, not including, its first "{" when that stands at the second
// place or later; the whole text otherwise.
std::string BeforeBrace(const std::string& text) {
  const size_t brace = text.find('{');
  return brace != std::string::npos && brace >= 1 ? text.substr(0, brace) : text;
}

void ShowPlanMessage(const std::string& text) { ShowDialog(text, 0, GetText(29)); }

TPlanSaveResult Refused(int row, int col, std::string message) {
  TPlanSaveResult r;
  r.Status = PlanSaveStatus::kRefused;
  r.Row = row;
  r.Col = col;
  r.Message = std::move(message);
  return r;
}

TPlanSaveResult BadName(std::string_view name) {
  return Refused(-1, -1, std::string(name) + GetText(563));
}

std::string ParentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Keeps the shared buffers and modes that the schedule routines below use
// as work space, and puts them back on every way out.
struct KeepScheduleState {
  // LogMode is switched off while this object lives, whereas the other members just save what they
  // find. The object needs a name in its routine: an unnamed one would put everything back at
  // once.
  ScopedRestore<bool> logMode{State.LogMode, false};
  ScopedRestore<TCalFileNames> files{CalFiles};
  ScopedRestore<TEventRecord> eventRec{Records.EventRec};
  ScopedRestore<TQuickRecord> quickRec{Records.QuickRec};
  ScopedRestore<TCalIndexRecord> indexRec{Records.CalIndexRec};
};

int32_t LastScheduleRecord(const std::string& sched) {
  int32_t count = 0;
  static_cast<void>(CalRecordCount(sched, count));  // a schedule that cannot be measured has no records
  // The highest record number is one less than the count. An empty or unmeasurable schedule gives
  // 0, which callers take as nothing to read.
  return std::max<int32_t>(count - 1, 0);
}

// The event of a step.
TEventRecord StepEvent(const TPlanRow& row, std::string_view cardId, std::string_view planName) {
  TEventRecord e;
  ClearEventRecord(e);
  e.ProjectNum = UpperCaseStr(cardId);
  e.PlanStep = TrimStr(row[kPlanColStep]);
  e.Description[0] = BeforeBrace(row[kPlanColDescription]);
  const std::string second = row[kPlanColDescription2];
  // BeforeBrace would keep a text that begins with a brace whole, so a second line of that kind is
  // dropped here instead.
  e.Description[1] = second.empty() || second[0] == '{' ? std::string() : BeforeBrace(second);

  const std::string who = UpperCaseStr(TrimStr(row[kPlanColEmployee]));
  e.Employees[0] = who;
  if (!who.empty()) {
    // The first matching group code decides, and its members fill the person slots by position.
    // Where a member is blank the slot stays as it was, so the first slot keeps the group code if
    // the group's first member is blank.
    for (size_t g = 0; g < MainConfig.GroupCodes.size(); ++g) {
      if (MainConfig.GroupCodes[g].view() != who) continue;
      for (size_t m = 0; m < e.Employees.size(); ++m)
        if (!MainConfig.GroupMembers[g][m].empty()) e.Employees[m] = MainConfig.GroupMembers[g][m];
      break;
    }
  }

  const std::string type = TrimStr(row[kPlanColType]);
  if (!type.empty()) {
    e.EventType = UpperCaseStr(type.substr(0, 1))[0];
    // To-dos and deadlines get DragForward. The test for '\0' keeps a type that has no letter from
    // matching.
    const char first = EventTypeLetter(etToDo);
    const char fifth = EventTypeLetter(etDeadline);
    if ((first != '\0' && e.EventType == first) || (fifth != '\0' && e.EventType == fifth)) e.DragForward = 1;
  }

  e.BeginDate = int16_t(CellDate(row[kPlanColDate]));
  const int32_t end = CellDate(row[kPlanColEndDate]);
  // A missing end date becomes the begin date, and one before the begin date is raised to it.
  e.EndDate = int16_t(std::max<int32_t>(end > 0 ? end : e.BeginDate, e.BeginDate));
  const int32_t remind = CellDate(row[kPlanColRemindDate]);
  // A reminder later than the event is moved back to the begin date; without a reminder date the
  // cleared value stays.
  if (remind > 0) e.RemindDate = int16_t(std::min<int32_t>(remind, e.BeginDate));

  if (!TrimStr(row[kPlanColBeginTime]).empty()) e.BeginTime = int16_t(ParseTime(row[kPlanColBeginTime]));
  if (!TrimStr(row[kPlanColEndTime]).empty()) e.EndTime = int16_t(ParseTime(row[kPlanColEndTime]));
  if (!TrimStr(row[kPlanColAlarmTime]).empty()) e.AlarmTime = int16_t(ParseTime(row[kPlanColAlarmTime]));
  e.EndTime = std::max(e.EndTime, e.BeginTime);
  e.AlarmTime = std::min(e.AlarmTime, e.BeginTime);
  e.PlanName = planName;
  return e;
}

// Puts the index entry of step event `e` into slot n: the span and the
// reminder lead limited to 0..255. A block that cannot be read is not
// written back.
IoStatus WriteStepIndex(const std::string& sched, int32_t n, const TEventRecord& e) {
  const std::string dai = CalCompanionPath(sched, "DAI");
  const int block = CalIndexBlock(n);
  TCalIndexRecord index;
  // A block holds the entries of many records, so it is read, changed in one slot and written back
  // whole; the other slots keep their values.
  IoStatus st = ReadCalIndexInto(dai, block, index, "US5");
  if (!st.ok()) return st;
  const size_t slot = size_t(CalIndexSlot(n));
  index.StartDays[slot] = e.BeginDate;
  // An event from day 100 to day 102 has span 2. A longer span than 255 is stored as 255, and
  // CheckPlanConflicts then goes by the end date in the record.
  index.Spans[slot] = uint8_t(std::clamp(int(e.EndDate) - int(e.BeginDate), 0, 255));
  // A reminder on day 97 for an event on day 100 gives a lead of 3; no reminder gives 0.
  index.RemindLeads[slot] =
      e.RemindDate > 0 ? uint8_t(std::clamp(int(e.BeginDate) - int(e.RemindDate), 0, 255)) : uint8_t(0);
  return WriteCalIndexFrom(dai, block, index, "US6");
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

bool IsUsablePlanName(std::string_view name) { return platform::IsSafeNamePart(name); }

std::string PlanFilePath(std::string_view planName) {
  // An unusable name gives an empty path, which ReadPlanLines and WritePlanLines turn down with an
  // error instead of opening something.
  if (!IsUsablePlanName(planName)) return {};
  return platform::DataFilePath(Paths.PlanDir.view(), std::string(planName) + ".DAP");
}

std::string TemplateFilePath(std::string_view templateName) {
  if (!IsUsablePlanName(templateName)) return {};
  return platform::DataFilePath(Paths.DataDir.view(), std::string(templateName) + ".DAT");
}

std::string PlanOrTemplatePath(bool projectMode, std::string_view name) {
  return projectMode ? PlanFilePath(name) : TemplateFilePath(name);
}

std::string PlanLockName(std::string_view cardIdOrTemplate, bool isTemplate) {
  // The prefix keeps a template and a card of the same name on separate locks, and upper case
  // makes differently typed forms of one name share a lock.
  return std::string(isTemplate ? "TMPL-" : "PLAN-") + UpperCaseStr(platform::SafeNamePart(cardIdOrTemplate));
}

// ---------------------------------------------------------------------------
// Lines and rows

TPlanRow PlanLineToRow(const TPlanLine& line, int stepNo) {
  TPlanRow row;
  // The number comes from the caller, not from the line's own StepNo, so loaded rows are numbered
  // by their place.
  row[kPlanColStep] = std::to_string(stepNo);
  row[kPlanColDescription] = line.Description.str();
  row[kPlanColEmployee] = line.Employee.str();
  row[kPlanColType] = CharCell(line.EventType);
  row[kPlanColCount] = line.OffsetCount == TPlanLine::kEmpty ? std::string() : std::to_string(line.OffsetCount);
  row[kPlanColUnit] = CharCell(line.OffsetUnit);
  row[kPlanColAfterStep] = line.AfterStep.str();
  row[kPlanColDate] = FormatDate(line.StepDate, false, false);
  // An empty day count shows as 1, unlike the offset count and the reminder lead, which stay
  // blank.
  row[kPlanColDays] = line.Days == TPlanLine::kEmpty ? std::string("1") : std::to_string(line.Days);
  row[kPlanColEndDate] = FormatDate(line.EndDate, false, false);
  row[kPlanColRemindLead] = line.RemindLead == TPlanLine::kEmpty ? std::string() : std::to_string(line.RemindLead);
  row[kPlanColRemindDate] = FormatDate(line.RemindDate, false, false);
  row[kPlanColBeginTime] = FormatTime(line.BeginTime, true, false, true);
  row[kPlanColEndTime] = FormatTime(line.EndTime, true, false, true);
  row[kPlanColAlarmTime] = FormatTime(line.AlarmTime, true, false, true);
  row[kPlanColDescription2] = line.Description2.str();
  // The date and step number as loaded are the key by which WritePlanEvents finds the step's old
  // event. They must stay as they are while the user edits the date, and an undated line gets no
  // loaded date because it has no event to find.
  if (!TrimStr(row[kPlanColDate]).empty()) row[kPlanColLoadedDate] = row[kPlanColDate];
  row[kPlanColLoadedStep] = row[kPlanColStep];
  return row;
}

IoStatus ReadPlanLines(std::string_view path, std::vector<TPlanLine>& lines) {
  lines.clear();
  if (path.empty()) return IoStatus::Code(platform::kIoFileNotAssigned);
  std::string content;
  const IoStatus st = platform::ReadWholeFile(path, content);
  if (!st.ok()) return st;
  // The division drops an incomplete line at the end of the file.
  const size_t count = content.size() / TPlanLine::kSize;
  lines.resize(count);
  const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
  for (size_t i = 0; i < count; ++i) DecodeRecord(bytes + i * TPlanLine::kSize, lines[i]);
  return IoStatus::Ok();
}

IoStatus WritePlanLines(std::string_view path, const std::vector<TPlanLine>& lines) {
  if (path.empty()) return IoStatus::Code(platform::kIoFileNotAssigned);
  const std::string dir = ParentDir(std::string(path));
  if (!dir.empty() && !platform::DirectoryExists(dir)) {
    const IoStatus made = platform::MakeDirectory(dir);
    if (!made.ok()) return made;
  }
  // The lines are encoded in memory before the file is touched, and ReplaceFile gets the finished
  // content in one piece.
  std::string content(lines.size() * TPlanLine::kSize, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(content.data());
  for (size_t i = 0; i < lines.size(); ++i) EncodeRecord(lines[i], bytes + i * TPlanLine::kSize);
  const IoStatus st = platform::ReplaceFile(path, content);
  if (st.ok()) MakeWritable(path);
  return st;
}

// ---------------------------------------------------------------------------
// Loading

TPlanLoad LoadPlanFile(bool projectMode, std::string_view name, const ShowTemplateListFn& showTemplateList) {
  TPlanLoad out;
  std::vector<TPlanLine> lines;
  if (!IsUsablePlanName(name)) {
    ShowPlanMessage(std::string(name) + GetText(563));
    out.CloseRequest = true;
    return out;
  }
  const std::string path = PlanOrTemplatePath(projectMode, name);
  IoStatus st = ReadPlanLines(path, lines);
  if (st.ok()) {
    out.FromFile = true;
  } else if (projectMode && platform::FileExists(path)) {
    // The plan is there but cannot be read: never offer to start it afresh,
    // which would replace it on the next save.
    ReportIOError(st, "LPF1");
    out.CloseRequest = true;
    return out;
  } else if (projectMode) {
    // A project without a plan yet: offer a template to start from.
    for (;;) {
      ChosenTemplate.clear();
      const TTemplateChoice pick = showTemplateList ? showTemplateList() : TTemplateChoice{};
      const std::string chosen = pick.Name;
      if (chosen.empty()) {
        // No name together with EmptyPlan means a fresh plan; no name without it closes the
        // window.
        if (!pick.EmptyPlan) out.CloseRequest = true;
        break;
      }
      if (!IsUsablePlanName(chosen)) {
        ShowPlanMessage(chosen + GetText(563));
        continue;
      }
      if (ReadPlanLines(TemplateFilePath(chosen), lines).ok()) {
        out.FromFile = true;
        out.StartTemplate = chosen;
        // The next save writes the project's own plan.
        ChosenTemplate.clear();
        break;
      }
      ShowPlanMessage(chosen + GetText(562));
    }
  }

  out.Rows.reserve(lines.size() + 1);
  for (size_t i = 0; i < lines.size(); ++i) out.Rows.push_back(PlanLineToRow(lines[i], int(i + 1)));
  if (projectMode && !out.CloseRequest) {
    // A project plan needs at least one row, because the line after this block puts today's date
    // into the first step when it has none.
    if (out.Rows.empty()) {
      TPlanRow first;
      first[kPlanColStep] = "1";
      out.Rows.push_back(first);
    }
    if (TrimStr(out.Rows[0][kPlanColDate]).empty()) out.Rows[0][kPlanColDate] = FormatDate(State.Today, false, false);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Checking and saving

int PlanStepCount(const TPlanRows& rows) {
  // Searches from the end, so blank rows in between are counted: descriptions in rows 1 and 3 give
  // 3. CheckPlanRows then refuses the gap.
  for (size_t i = rows.size(); i > 0; --i)
    if (!TrimStr(rows[i - 1][kPlanColDescription]).empty()) return int(i);
  return 0;
}

TPlanSaveResult CheckPlanRows(const TPlanRows& rows) {
  const int steps = PlanStepCount(rows);
  // The row number in a refusal is this index, starting at 0, and not a grid row.
  for (int i = 0; i < steps; ++i) {
    const TPlanRow& row = rows[size_t(i)];
    const std::string step = StepLabel(row, size_t(i));
    if (TrimStr(row[kPlanColDescription]).empty())
      return Refused(i, kPlanColDescription, GetText(561) + " " + step + ". " + GetText(560));
    for (int col : {kPlanColCount, kPlanColDate, kPlanColDays, kPlanColEndDate, kPlanColRemindLead,
                    kPlanColRemindDate}) {
      const std::string text = TrimStr(row[size_t(col)]);
      // Blank cells pass; PlanRowsToLines has a value for each of them.
      if (text.empty()) continue;
      const bool isDate = col == kPlanColDate || col == kPlanColEndDate || col == kPlanColRemindDate;
      int16_t number = 0;
      const bool readable = isDate ? IsDateText(text) : ParseWhole16(text, number);
      if (!readable)
        return Refused(i, col, "\"" + text + "\" " + GetText(559) + " " + step + ". " + GetText(560));
    }
  }
  return {};
}

std::vector<TPlanLine> PlanRowsToLines(TPlanRows& rows) {
  const int steps = PlanStepCount(rows);
  std::vector<TPlanLine> lines(size_t(std::max(steps, 0)));
  for (int i = 0; i < steps; ++i) {
    TPlanRow& row = rows[size_t(i)];
    TPlanLine& line = lines[size_t(i)];
    line.StepNo = StepLabel(row, size_t(i));
    line.Description = row[kPlanColDescription];
    line.Employee = UpperCaseStr(TrimStr(row[kPlanColEmployee]));
    line.EventType = FirstChar(row[kPlanColType]);
    line.OffsetCount = CellNumber(row[kPlanColCount], TPlanLine::kEmpty);
    line.OffsetUnit = FirstChar(row[kPlanColUnit]);
    line.AfterStep = TrimStr(row[kPlanColAfterStep]);
    line.StepDate = int16_t(CellDate(row[kPlanColDate]));
    line.Days = CellNumber(row[kPlanColDays], 1);
    const int32_t end = CellDate(row[kPlanColEndDate]);
    // A blank end date takes the step's date, and an end before the step is raised to it.
    line.EndDate = TrimStr(row[kPlanColEndDate]).empty() ? line.StepDate
                                                         : int16_t(std::max<int32_t>(line.StepDate, end));
    // The grid row gets the end date that is stored, so that the window and the file agree. This
    // is why the rows are not const.
    row[kPlanColEndDate] = FormatDate(line.EndDate, false, false);
    line.RemindLead = CellNumber(row[kPlanColRemindLead], TPlanLine::kEmpty);
    // A blank reminder reads as 0, and the smaller of 0 and the step's date stays 0, meaning none.
    // A reminder after the step is moved back to the step's date.
    line.RemindDate = int16_t(std::min<int32_t>(line.StepDate, CellDate(row[kPlanColRemindDate])));
    line.BeginTime = int16_t(ParseTime(row[kPlanColBeginTime]));
    line.EndTime = int16_t(ParseTime(row[kPlanColEndTime]));
    line.AlarmTime = int16_t(ParseTime(row[kPlanColAlarmTime]));
    line.Description2 = row[kPlanColDescription2];
  }
  return lines;
}

IoStatus WritePlanEvents(TPlanRows& rows, std::string_view cardId, std::string_view planName,
                         const TPlanProgress& progress) {
  // The shared records and file names used below come back on every return, including the early
  // ones on a read error.
  KeepScheduleState keep;
  const std::string sched = Paths.SchedPath.str();
  // The shortened upper-case id is used twice: to recognise the project's old events and as the id
  // in the new ones. Both have to be cut alike, or the next save would not find what this one
  // wrote.
  const std::string project = UpperCaseStr(cardId).substr(0, 12);
  int32_t last = LastScheduleRecord(sched);

  // The events the steps wrote before, found by the date and step number each
  // row had when it was loaded. Every old event is looked for before any new
  // one is written, so that a new event can never be taken for an old one.
  std::map<std::pair<int32_t, std::string>, size_t> loaded;  // (date, step) -> first row with them
  for (size_t i = 0; i < rows.size(); ++i) {
    const int32_t day = CellDate(rows[i][kPlanColLoadedDate]);
    // emplace does not replace an entry, so when two rows share a date and step number the first
    // one gets the old event and the other is written as new.
    if (day > 0) loaded.emplace(std::make_pair(day, TrimStr(rows[i][kPlanColLoadedStep])), i);
  }
  std::vector<std::vector<std::pair<int32_t, TEventRecord>>> old(rows.size());
  if (!loaded.empty() && last > 0) {
    std::set<int32_t> days;
    for (const auto& [key, row] : loaded) days.insert(key.first);
    CalSetReader reader;
    IoStatus st = reader.Open(sched, "US2");
    if (!st.ok()) return st;
    TCalIndexRecord block;
    for (int b = 0; b <= CalIndexBlock(last); ++b) {
      st = reader.ReadIndexBlock(b, block);
      if (!st.ok()) return st;  // an old event could be missed: write nothing
      for (int slot = 0; slot < kIndexSlots; ++slot) {
        // Record numbers start at 1, so slot 0 of block 0 belongs to record 1.
        const int32_t n = int32_t(b) * kIndexSlots + slot + 1;
        if (n > last) break;
        const int32_t day = block.StartDays[size_t(slot)];
        // The start day in the index rules out most work early: a record is read just when its day
        // is one that some row was loaded with.
        if (day <= 0 || days.count(day) == 0) continue;
        TEventRecord rec;
        st = reader.ReadRecord(n, rec);
        if (!st.ok()) return st;
        if (UpperCaseStr(rec.ProjectNum.view()) != project) continue;
        const auto it = loaded.find({day, rec.PlanStep.str()});
        if (it != loaded.end()) old[it->second].emplace_back(n, rec);
      }
    }
  }

  IoStatus result;
  auto note = [&result](const IoStatus& st) {
    // Keeps the first error and lets the work go on, so that one failed write does not hold up the
    // steps after it.
    if (result.ok() && !st.ok()) result = st;
    return st.ok();
  };

  // The old events are marked deleted in a pass of their own, before any step is written. In one
  // joint pass, a record already rewritten for one step could be marked over by another.
  std::vector<int32_t> reuse(rows.size(), 0);
  std::vector<bool> failed(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (auto& [n, rec] : old[i]) {
      TEventRecord mark = rec;
      mark.Deleted = 1;
      if (!note(WriteCalRecordFrom(sched, n, mark, "US3"))) failed[i] = true;
      // When a row has several old events, the last one's record is reused and the earlier ones
      // stay deleted.
      reuse[i] = n;
    }
  }

  for (size_t i = 0; i < rows.size(); ++i) {
    TPlanRow& row = rows[i];
    const bool isStep = !TrimStr(row[kPlanColDescription]).empty();
    const int32_t day = CellDate(row[kPlanColDate]);
    // A row that lost its text or date writes nothing, so its old event stays deleted. Its loaded
    // marks are cleared unless the deleting failed; then they remain for the next save to find the
    // event again.
    if (!isStep || day <= 0) {
      if (!failed[i]) {
        row[kPlanColLoadedDate].clear();
        row[kPlanColLoadedStep].clear();
      }
      continue;
    }
    if (progress) progress(TrimStr(row[0]));
    const TEventRecord e = StepEvent(row, project, planName);
    // 0 can stand for no record here because record numbers start at 1.
    const bool fresh = reuse[i] == 0;
    IoStatus st;
    if (fresh) {
      // Appended as every new item is: a save done again after one the drive
      // did not finish stores its step once.
      int32_t n = 0;
      st = AppendCalRecordFrom(sched, e, "US4", n);
      last = st.ok() ? n : LastScheduleRecord(sched);
    } else {
      st = WriteCalRecordFrom(sched, reuse[i], e, "US4");
      // The index entry follows the record, and just when the record was written, so that it does
      // not point to a date the record lacks.
      if (st.ok()) st = WriteStepIndex(sched, reuse[i], e);
    }
    // note has to stand first in this test: the other way round, an error would go unrecorded for
    // a row that had already failed.
    if (note(st) && !failed[i]) {
      // The marks take the date and step as stored in the event, which is what the next save
      // compares with.
      row[kPlanColLoadedDate] = FormatDate(e.BeginDate, false, false);
      row[kPlanColLoadedStep] = e.PlanStep.str();
    }
  }
  MakeWritable(sched);
  return result;
}

TPlanSaveResult SavePlanFile(TPlanRows& rows, bool projectMode, std::string_view name) {
  // The name is checked first, and BadName gives its refusal the row and column -1 because no cell
  // is at fault.
  TPlanSaveResult r = IsUsablePlanName(name) ? CheckPlanRows(rows) : BadName(name);
  if (r.Status == PlanSaveStatus::kRefused) {
    ShowPlanMessage(r.Message);
    return r;
  }
  const std::vector<TPlanLine> lines = PlanRowsToLines(rows);
  const IoStatus st = WritePlanLines(PlanOrTemplatePath(projectMode, name), lines);
  if (!st.ok()) {
    ReportIOError(st, "SPF1");
    r.Status = PlanSaveStatus::kWriteFailed;
  }
  return r;
}

TPlanSaveResult SavePlan(TPlanRows& rows, bool projectMode, std::string_view name, std::string_view cardId,
                         const TPlanProgress& progress) {
  // This check has to come before the schedule is touched. WritePlanEvents reads a bad date as no
  // date and would delete the step's event for it.
  TPlanSaveResult r = IsUsablePlanName(name) ? CheckPlanRows(rows) : BadName(name);
  if (r.Status == PlanSaveStatus::kRefused) {
    ShowPlanMessage(r.Message);
    return r;
  }
  if (!projectMode) return SavePlanFile(rows, false, name);

  // Lock reports through the global LockBusy, which must be read before anything else can set it.
  Lock("SCHED", "PLOK2 !!");
  if (LockBusy) {
    // Without its events the plan must not be saved: the next save would no
    // longer find the events the steps wrote before.
    ShowPlanMessage(GetText(564));
    r.Status = PlanSaveStatus::kSchedBusy;
    return r;
  }
  // The events go before the plan file because they update the rows' loaded marks. The file is
  // saved even when an event failed, and the lock is held until both are done.
  const IoStatus st = WritePlanEvents(rows, cardId, name, progress);
  if (!st.ok()) ReportIOError(st, "US1");
  r = SavePlanFile(rows, true, name);
  // A stored file does not hide failed events: the caller still gets kWriteFailed.
  if (r.Status == PlanSaveStatus::kSaved && !st.ok()) r.Status = PlanSaveStatus::kWriteFailed;
  Unlock("SCHED");
  return r;
}

// ---------------------------------------------------------------------------
// Conflicts

bool TimesOverlap(int a, int b, int m, int c) {
  // A time without length counts as one minute, so 1000 to 1000 meets 930 to 1030. Both zero means
  // no time at all, and the next line answers false for it.
  if (b == a && a != 0) b = a + 1;
  if (m >= c || b <= a) return false;
  // The end is not part of the span: 900 to 1000 and 1000 to 1100 do not overlap, as 1000 < 1000
  // is false.
  return a < c && m < b;
}

std::string FormatConflictLine(const TEventRecord& rec, int m, int c) {
  std::string line;
  if (rec.Recurring != 0) {
    // 17 blanks are as wide as the two dates with their dash and spaces, 7 + 1 + 7 + 2, so the
    // times stay in one column.
    line = std::string(17, ' ');
  } else {
    line = PadStr(RemoveSpaces(FormatDate(rec.BeginDate, false, false)), -7) + "-" +
           PadStr(RemoveSpaces(FormatDate(rec.EndDate, false, false)), -7) + "  ";
  }
  line += PadStr(FormatTime(m, true, true, false), 5) + "-" + PadStr(FormatTime(c, true, true, false), -5) + "  ";
  line += PadStr(rec.Employees[0].view(), 5);
  if (!rec.ProjectNum.empty()) line += "(" + rec.ProjectNum.str() + ") ";
  line += rec.Description[0].str();
  return line;
}

bool CheckPlanConflicts(const TPlanRow& row, int begin, int end, std::string_view planName, int32_t editRecNum,
                        std::vector<std::string>& lines) {
  lines.clear();
  const int32_t day = CellDate(row[kPlanColDate]);
  // A step without a readable date has no day to compare and so no conflicts.
  if (day <= 0) return false;
  KeepScheduleState keep;
  const std::string sched = Paths.SchedPath.str();

  // The step's person: the last employee slot with its initials (a group code
  // names none).
  const std::string people = UpperCaseStr(TrimStr(row[kPlanColEmployee]));
  uint8_t person = 0;
  if (!people.empty())
    for (size_t k = 0; k < MainConfig.EmployeeInitials.size(); ++k)
      if (MainConfig.EmployeeInitials[k].view() == people) person = uint8_t(k + 1);
  const TEventFilter filter = MakeEventFilter(person, people, "", 0, 0);

  const int32_t last = LastScheduleRecord(sched);
  // A new item has no record yet, so `skip` becomes a number past the last record and leaves
  // nothing out.
  const int32_t skip = State.NewItem ? last + 1 : editRecNum;
  const char thirdType = EventTypeLetter(etOvernight);
  std::vector<std::pair<std::string, std::string>> found;  // sort key (the two times), line
  auto add = [&found](const TEventRecord& rec, int m, int c) {
    // The times are padded to four places because the sort compares text: 0900 comes before 1000,
    // while 900 would come after it.
    found.emplace_back(ZeroPad(std::to_string(m), -4) + ZeroPad(std::to_string(c), -4),
                       FormatConflictLine(rec, m, c));
  };

  // One-time events whose index covers the day (a recurring event's slot
  // never does: the table below decides those).
  CalSetReader reader;
  if (last > 0 && reader.Open(sched, "PC1").ok()) {
    // A block or record that cannot be read is reported by the reader and passed over.
    (void)ForEachEventOnDays(reader, day, day, "PC1", "PC2", [&](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
      // A span of 255 means 255 days or more: the record tells the end.
      if (slot.Span == 255 && day > rec.EndDate) return true;
      int m = rec.BeginTime, c = rec.EndTime;
      if (m == c && m != 0) {
        c = m + 1;
      } else if (thirdType == '\0' || rec.EventType != thirdType) {
        // An event over several days is cut to the part that falls on this day. From 1400 on the
        // first day to 900 on the third, it runs 1400 to 2359, then 1 to 2359, then 1 to 900.
        // Overnight events skip this and keep their own times on each day.
        if (day > rec.BeginDate && c > 0) m = 1;
        if (day < rec.EndDate && m > 0) c = 2359;
      }
      // An empty plan name on the card would take every event without a
      // plan for one of its own.
      const bool samePlan = !planName.empty() && rec.PlanName.view() == planName;
      // A step without a begin time clashes with any matching event of the day, whatever its
      // hours. Events of the step's own plan are left out, since the save rewrites them.
      if (rec.Recurring == 0 && !samePlan && EventMatches(PeopleOf(rec), filter) && rec.Deleted == 0 &&
          n != skip && (begin == 0 || TimesOverlap(begin, end, m, c)))
        add(rec, m, c);
      return true;
    });
  }
  reader.Close();

  // Recurring events: the first occurrence that covers the day decides. The
  // hits read their records through the schedule held open.
  TScheduleHold hold(Paths.SchedPath.view());
  const TRecurQuery query = MakeRecurQuery(person, "", people, "");
  std::vector<TRecurDayFacts> facts;  // facts[j]: the day j days before the step's day
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    const int span = std::max<int>(RecurTable.Entry(e).DaysInEvent, 1);
    // Looks back from the step's day for an occurrence long enough to reach it: with 3 days,
    // starts on the day itself, one day before and two days before are tried. `facts` grows as
    // needed and is shared by the entries, so a day is worked out once.
    for (int j = 0; j < span; ++j) {
      while (facts.size() <= size_t(j)) facts.push_back(RecurDayFacts(day - int32_t(facts.size())));
      // The table alone rules out most starts here, before the call below has to read a record.
      if (!RecurEntryOccurs(e, facts[size_t(j)], query)) continue;
      // The occurrence found: read its event.
      if (!IsRecurringOnDay(e, facts[size_t(j)], person, "", people, 0, "")) break;
      // The exception is looked up for the step's day, not for the day on which the occurrence
      // began.
      if (!IsExceptionDate(e, day)) {
        const TEventRecord& rec = Records.EventRec;
        int m = rec.BeginTime, c = rec.EndTime;
        if (m == c && m != 0) c = m + 1;
        // RecNum may be negative, so its sign is dropped before it is compared with a record
        // number.
        const int32_t n = std::abs(RecurTable.Entry(e).RecNum);
        if (rec.Deleted == 0 && n != skip && EventMatches(PeopleOf(rec), filter) && rec.Holiday == 0 &&
            (begin == 0 || TimesOverlap(begin, end, m, c)))
          add(rec, m, c);
      }
      // Leaves the search after the first occurrence, so a recurring event gives one line at most.
      break;
    }
  }

  // Orders by begin time, then end time, then the text of the line.
  std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first < y.first : x.second < y.second;
  });
  for (auto& f : found) lines.push_back(std::move(f.second));
  return !lines.empty();
}

// ---------------------------------------------------------------------------
// The carry-forward's change of a step's date

bool RedatePlanStep(const TEventRecord& rec) {
  if (rec.PlanStep.empty()) return false;
  const std::string path = PlanFilePath(rec.PlanName.view());
  if (path.empty()) return false;
  File file;
  if (!file.Open(path, OpenMode::kReadWrite).ok()) return false;
  int64_t size = 0;
  if (!file.Size(size).ok()) return false;
  std::array<uint8_t, TPlanLine::kSize> bytes{};
  // The condition asks for a full line, so an incomplete one at the end is neither read nor
  // written.
  for (int64_t offset = 0; offset + int64_t(TPlanLine::kSize) <= size; offset += int64_t(TPlanLine::kSize)) {
    IoStatus st = file.ReadAt(offset, bytes.data(), bytes.size());
    if (!st.ok()) {
      ReportIOError(st, "RPS1");
      return false;
    }
    TPlanLine line = DecodeRecord<TPlanLine>(bytes.data());
    if (line.StepNo.view() != rec.PlanStep.view()) continue;
    // The line is changed in the buffer it was read from and written back at the same offset, so
    // the rest of the plan file stays as it is. The first line with the step number is the one
    // that counts.
    line.StepDate = rec.BeginDate;
    EncodeRecord(line, bytes.data());
    st = file.WriteAt(offset, bytes.data(), bytes.size());
    const IoStatus closed = file.Close();
    // A failed close counts like a failed write, but an earlier write error is the one reported.
    if (st.ok()) st = closed;
    if (!st.ok()) {
      ReportIOError(st, "RPS2");
      return false;
    }
    MakeWritable(path);
    return true;
  }
  // No line has this step number, so nothing was changed.
  return false;
}

}  // namespace calvenor
