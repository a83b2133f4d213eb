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

using platform::File;
using platform::OpenMode;

ShortString<8> ChosenTemplate;
uint8_t ProjectPlanMode = 0;

namespace {

// ---------------------------------------------------------------------------
// Cells

std::string Trimmed(const std::string& cell) { return TrimStr(cell); }

// The day number of a date cell: 0 for a blank cell or a text that is not a
// date (no message).
int32_t CellDate(const std::string& cell) {
  const std::string text = Trimmed(cell);
  if (text.empty()) return 0;
  const int32_t day = ParseDate(text, "", false);
  return day == kInvalidDate ? 0 : day;
}

bool IsDateText(const std::string& text) {
  const int32_t day = ParseDate(text, "", false);
  return day > 0 && day != kInvalidDate;
}

// A whole number of 16 bits with an optional sign.
bool ParseWhole16(const std::string& text, int16_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 32768) return false;
  }
  if (negative) v = -v;
  if (v < -32768 || v > 32767) return false;
  value = int16_t(v);
  return true;
}

// A number cell: `empty` when blank, else its value (the rows have passed
// CheckPlanRows).
int16_t CellNumber(const std::string& cell, int16_t empty) {
  int16_t v = empty;
  const std::string text = Trimmed(cell);
  if (text.empty() || !ParseWhole16(text, v)) return empty;
  return v;
}

char FirstChar(const std::string& cell) {
  const std::string text = Trimmed(cell);
  return text.empty() ? ' ' : text[0];
}

std::string CharCell(char c) { return c == '\0' ? std::string() : std::string(1, c); }

std::string StepLabel(const TPlanRow& row, size_t index) {
  const std::string step = Trimmed(row[kPlanColStep]);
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
  ScopedRestore<bool> logMode{State.LogMode, false};
  ScopedRestore<TCalFileNames> files{CalFiles};
  ScopedRestore<TEventRecord> eventRec{Records.EventRec};
  ScopedRestore<TQuickRecord> quickRec{Records.QuickRec};
  ScopedRestore<TCalIndexRecord> indexRec{Records.CalIndexRec};
};

int32_t LastScheduleRecord(const std::string& sched) {
  int32_t count = 0;
  static_cast<void>(CalRecordCount(sched, count));  // a schedule that cannot be measured has no records
  return std::max<int32_t>(count - 1, 0);
}

// Fills EventRec with the event of a step.
void FillStepEvent(const TPlanRow& row, std::string_view cardId, std::string_view planName) {
  ClearEventRec();
  TEventRecord& e = Records.EventRec;
  e.ProjectNum = UpperCaseStr(cardId);
  e.PlanStep = Trimmed(row[kPlanColStep]);
  e.Description[0] = BeforeBrace(row[kPlanColDescription]);
  const std::string second = row[kPlanColDescription2];
  e.Description[1] = second.empty() || second[0] == '{' ? std::string() : BeforeBrace(second);

  const std::string who = UpperCaseStr(Trimmed(row[kPlanColEmployee]));
  e.Employees[0] = who;
  if (!who.empty()) {
    for (size_t g = 0; g < MainConfig.GroupCodes.size(); ++g) {
      if (MainConfig.GroupCodes[g].view() != who) continue;
      for (size_t m = 0; m < e.Employees.size(); ++m)
        if (!MainConfig.GroupMembers[g][m].empty()) e.Employees[m] = MainConfig.GroupMembers[g][m];
      break;
    }
  }

  const std::string type = Trimmed(row[kPlanColType]);
  if (!type.empty()) {
    e.EventType = UpperCaseStr(type.substr(0, 1))[0];
    const char first = Tables.EventTypeNames[0][0];
    const char fifth = Tables.EventTypeNames[4][0];
    if ((first != '\0' && e.EventType == first) || (fifth != '\0' && e.EventType == fifth)) e.DragForward = 1;
  }

  e.BeginDate = int16_t(CellDate(row[kPlanColDate]));
  const int32_t end = CellDate(row[kPlanColEndDate]);
  e.EndDate = int16_t(std::max<int32_t>(end > 0 ? end : e.BeginDate, e.BeginDate));
  const int32_t remind = CellDate(row[kPlanColRemindDate]);
  if (remind > 0) e.RemindDate = int16_t(std::min<int32_t>(remind, e.BeginDate));

  if (!Trimmed(row[kPlanColBeginTime]).empty()) e.BeginTime = int16_t(ParseTime(row[kPlanColBeginTime]));
  if (!Trimmed(row[kPlanColEndTime]).empty()) e.EndTime = int16_t(ParseTime(row[kPlanColEndTime]));
  if (!Trimmed(row[kPlanColAlarmTime]).empty()) e.AlarmTime = int16_t(ParseTime(row[kPlanColAlarmTime]));
  e.EndTime = std::max(e.EndTime, e.BeginTime);
  e.AlarmTime = std::min(e.AlarmTime, e.BeginTime);
  e.PlanName = planName;
}

// Puts EventRec's index entry into slot n: the span and the reminder lead
// limited to 0..255. A block that cannot be read is not written back.
IoStatus WriteStepIndex(const std::string& sched, int32_t n) {
  const std::string dai = CalCompanionPath(sched, "DAI");
  const int block = CalIndexBlock(n);
  IoStatus st = ReadCalIndex(dai, block, "US5");
  if (!st.ok()) return st;
  const TEventRecord& e = Records.EventRec;
  const size_t slot = size_t(CalIndexSlot(n));
  Records.CalIndexRec.StartDays[slot] = e.BeginDate;
  Records.CalIndexRec.Spans[slot] = uint8_t(std::clamp(int(e.EndDate) - int(e.BeginDate), 0, 255));
  Records.CalIndexRec.RemindLeads[slot] =
      e.RemindDate > 0 ? uint8_t(std::clamp(int(e.BeginDate) - int(e.RemindDate), 0, 255)) : uint8_t(0);
  return WriteCalIndex(dai, block, "US6");
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

bool IsUsablePlanName(std::string_view name) { return platform::IsSafeNamePart(name); }

std::string PlanFilePath(std::string_view planName) {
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
  return std::string(isTemplate ? "TMPL-" : "PLAN-") + UpperCaseStr(platform::SafeNamePart(cardIdOrTemplate));
}

// ---------------------------------------------------------------------------
// Lines and rows

TPlanRow PlanLineToRow(const TPlanLine& line, int stepNo) {
  TPlanRow row;
  row[kPlanColStep] = std::to_string(stepNo);
  row[kPlanColDescription] = line.Description.str();
  row[kPlanColEmployee] = line.Employee.str();
  row[kPlanColType] = CharCell(line.EventType);
  row[kPlanColCount] = line.OffsetCount == TPlanLine::kEmpty ? std::string() : std::to_string(line.OffsetCount);
  row[kPlanColUnit] = CharCell(line.OffsetUnit);
  row[kPlanColAfterStep] = line.AfterStep.str();
  row[kPlanColDate] = FormatDate(line.StepDate, false, false);
  row[kPlanColDays] = line.Days == TPlanLine::kEmpty ? std::string("1") : std::to_string(line.Days);
  row[kPlanColEndDate] = FormatDate(line.EndDate, false, false);
  row[kPlanColRemindLead] = line.RemindLead == TPlanLine::kEmpty ? std::string() : std::to_string(line.RemindLead);
  row[kPlanColRemindDate] = FormatDate(line.RemindDate, false, false);
  row[kPlanColBeginTime] = FormatTime(line.BeginTime, true, false, true);
  row[kPlanColEndTime] = FormatTime(line.EndTime, true, false, true);
  row[kPlanColAlarmTime] = FormatTime(line.AlarmTime, true, false, true);
  row[kPlanColDescription2] = line.Description2.str();
  if (!Trimmed(row[kPlanColDate]).empty()) row[kPlanColLoadedDate] = row[kPlanColDate];
  row[kPlanColLoadedStep] = row[kPlanColStep];
  return row;
}

IoStatus ReadPlanLines(std::string_view path, std::vector<TPlanLine>& lines) {
  lines.clear();
  if (path.empty()) return IoStatus::Code(platform::kIoFileNotAssigned);
  std::string content;
  const IoStatus st = platform::ReadWholeFile(path, content);
  if (!st.ok()) return st;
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
      State.CommandKey = 'P';
      ChosenTemplate.clear();
      if (showTemplateList) showTemplateList();
      const std::string chosen = ChosenTemplate.str();
      if (chosen.empty()) {
        if (State.CommandKey != 'C') out.CloseRequest = true;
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
    if (out.Rows.empty()) {
      TPlanRow first;
      first[kPlanColStep] = "1";
      out.Rows.push_back(first);
    }
    if (Trimmed(out.Rows[0][kPlanColDate]).empty()) out.Rows[0][kPlanColDate] = FormatDate(State.Today, false, false);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Checking and saving

int PlanStepCount(const TPlanRows& rows) {
  for (size_t i = rows.size(); i > 0; --i)
    if (!Trimmed(rows[i - 1][kPlanColDescription]).empty()) return int(i);
  return 0;
}

TPlanSaveResult CheckPlanRows(const TPlanRows& rows) {
  const int steps = PlanStepCount(rows);
  for (int i = 0; i < steps; ++i) {
    const TPlanRow& row = rows[size_t(i)];
    const std::string step = StepLabel(row, size_t(i));
    if (Trimmed(row[kPlanColDescription]).empty())
      return Refused(i, kPlanColDescription, GetText(561) + " " + step + ". " + GetText(560));
    for (int col : {kPlanColCount, kPlanColDate, kPlanColDays, kPlanColEndDate, kPlanColRemindLead,
                    kPlanColRemindDate}) {
      const std::string text = Trimmed(row[size_t(col)]);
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
    line.Employee = UpperCaseStr(Trimmed(row[kPlanColEmployee]));
    line.EventType = FirstChar(row[kPlanColType]);
    line.OffsetCount = CellNumber(row[kPlanColCount], TPlanLine::kEmpty);
    line.OffsetUnit = FirstChar(row[kPlanColUnit]);
    line.AfterStep = Trimmed(row[kPlanColAfterStep]);
    line.StepDate = int16_t(CellDate(row[kPlanColDate]));
    line.Days = CellNumber(row[kPlanColDays], 1);
    const int32_t end = CellDate(row[kPlanColEndDate]);
    line.EndDate = Trimmed(row[kPlanColEndDate]).empty() ? line.StepDate
                                                         : int16_t(std::max<int32_t>(line.StepDate, end));
    row[kPlanColEndDate] = FormatDate(line.EndDate, false, false);
    line.RemindLead = CellNumber(row[kPlanColRemindLead], TPlanLine::kEmpty);
    line.RemindDate = int16_t(std::min<int32_t>(line.StepDate, CellDate(row[kPlanColRemindDate])));
    line.BeginTime = int16_t(ParseTime(row[kPlanColBeginTime]));
    line.EndTime = int16_t(ParseTime(row[kPlanColEndTime]));
    line.AlarmTime = int16_t(ParseTime(row[kPlanColAlarmTime]));
    line.Description2 = row[kPlanColDescription2];
  }
  return lines;
}

IoStatus WritePlanEvents(TPlanRows& rows, std::string_view cardId, std::string_view planName) {
  KeepScheduleState keep;
  const std::string sched = Paths.SchedPath.str();
  const std::string project = UpperCaseStr(cardId).substr(0, 12);
  int32_t last = LastScheduleRecord(sched);

  // The events the steps wrote before, found by the date and step number each
  // row had when it was loaded. Every old event is looked for before any new
  // one is written, so that a new event can never be taken for an old one.
  std::map<std::pair<int32_t, std::string>, size_t> loaded;  // (date, step) -> first row with them
  for (size_t i = 0; i < rows.size(); ++i) {
    const int32_t day = CellDate(rows[i][kPlanColLoadedDate]);
    if (day > 0) loaded.emplace(std::make_pair(day, Trimmed(rows[i][kPlanColLoadedStep])), i);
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
        const int32_t n = int32_t(b) * kIndexSlots + slot + 1;
        if (n > last) break;
        const int32_t day = block.StartDays[size_t(slot)];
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
    if (result.ok() && !st.ok()) result = st;
    return st.ok();
  };

  std::vector<int32_t> reuse(rows.size(), 0);
  std::vector<bool> failed(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (auto& [n, rec] : old[i]) {
      Records.EventRec = rec;
      Records.EventRec.Deleted = 1;
      if (!note(WriteCalRecord(sched, n, "US3"))) failed[i] = true;
      reuse[i] = n;
    }
  }

  for (size_t i = 0; i < rows.size(); ++i) {
    TPlanRow& row = rows[i];
    const bool isStep = !Trimmed(row[kPlanColDescription]).empty();
    const int32_t day = CellDate(row[kPlanColDate]);
    if (!isStep || day <= 0) {
      if (!failed[i]) {
        row[kPlanColLoadedDate].clear();
        row[kPlanColLoadedStep].clear();
      }
      continue;
    }
    FillStepEvent(row, project, planName);
    const bool fresh = reuse[i] == 0;
    const int32_t n = fresh ? last + 1 : reuse[i];
    IoStatus st = WriteCalRecord(sched, n, "US4");
    if (st.ok()) {
      if (fresh) last = n;
      st = WriteStepIndex(sched, n);
    } else if (fresh) {
      last = LastScheduleRecord(sched);
    }
    if (note(st) && !failed[i]) {
      row[kPlanColLoadedDate] = FormatDate(Records.EventRec.BeginDate, false, false);
      row[kPlanColLoadedStep] = Records.EventRec.PlanStep.str();
    }
  }
  MakeWritable(sched);
  return result;
}

TPlanSaveResult SavePlanFile(TPlanRows& rows, bool projectMode, std::string_view name) {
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

TPlanSaveResult SavePlan(TPlanRows& rows, bool projectMode, std::string_view name, std::string_view cardId) {
  TPlanSaveResult r = IsUsablePlanName(name) ? CheckPlanRows(rows) : BadName(name);
  if (r.Status == PlanSaveStatus::kRefused) {
    ShowPlanMessage(r.Message);
    return r;
  }
  if (!projectMode) return SavePlanFile(rows, false, name);

  Lock("SCHED", "PLOK2 !!");
  if (LockBusy) {
    // Without its events the plan must not be saved: the next save would no
    // longer find the events the steps wrote before.
    ShowPlanMessage(GetText(564));
    r.Status = PlanSaveStatus::kSchedBusy;
    return r;
  }
  const IoStatus st = WritePlanEvents(rows, cardId, name);
  if (!st.ok()) ReportIOError(st, "US1");
  r = SavePlanFile(rows, true, name);
  if (r.Status == PlanSaveStatus::kSaved && !st.ok()) r.Status = PlanSaveStatus::kWriteFailed;
  Unlock("SCHED");
  return r;
}

// ---------------------------------------------------------------------------
// Conflicts

bool TimesOverlap(int a, int b, int m, int c) {
  if (b == a && a != 0) b = a + 1;
  if (m >= c || b <= a) return false;
  return a < c && m < b;
}

std::string FormatConflictLine(const TEventRecord& rec, int m, int c) {
  std::string line;
  if (rec.Recurring != 0) {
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
  if (day <= 0) return false;
  KeepScheduleState keep;
  const std::string sched = Paths.SchedPath.str();

  // The step's person: the last employee slot with its initials (a group code
  // names none).
  const std::string people = UpperCaseStr(Trimmed(row[kPlanColEmployee]));
  uint8_t person = 0;
  if (!people.empty())
    for (size_t k = 0; k < MainConfig.EmployeeInitials.size(); ++k)
      if (MainConfig.EmployeeInitials[k].view() == people) person = uint8_t(k + 1);
  const TEventFilter filter = MakeEventFilter(person, people, "", 0, 0);

  const int32_t last = LastScheduleRecord(sched);
  const int32_t skip = State.NewItem ? last + 1 : editRecNum;
  const char thirdType = Tables.EventTypeNames[2][0];
  std::vector<std::pair<std::string, std::string>> found;  // sort key (the two times), line
  auto add = [&found](const TEventRecord& rec, int m, int c) {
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
        if (day > rec.BeginDate && c > 0) m = 1;
        if (day < rec.EndDate && m > 0) c = 2359;
      }
      // An empty plan name on the card would take every event without a
      // plan for one of its own.
      const bool samePlan = !planName.empty() && rec.PlanName.view() == planName;
      if (rec.Recurring == 0 && !samePlan && EventMatches(PeopleOf(rec), filter) && rec.Deleted == 0 &&
          n != skip && (begin == 0 || TimesOverlap(begin, end, m, c)))
        add(rec, m, c);
      return true;
    });
  }
  reader.Close();

  // Recurring events: the first occurrence that covers the day decides. The
  // hits read their records through the schedule held open.
  TScheduleHold hold;
  const TRecurQuery query = MakeRecurQuery(person, "", people, "");
  std::vector<TRecurDayFacts> facts;  // facts[j]: the day j days before the step's day
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    const int span = std::max<int>(RecurTable.Entry(e).DaysInEvent, 1);
    for (int j = 0; j < span; ++j) {
      while (facts.size() <= size_t(j)) facts.push_back(RecurDayFacts(day - int32_t(facts.size())));
      if (!RecurEntryOccurs(e, facts[size_t(j)], query)) continue;
      // The occurrence found: read its event.
      if (!IsRecurringOnDay(e, facts[size_t(j)], person, "", people, 0, "")) break;
      if (!IsExceptionDate(e, day)) {
        const TEventRecord& rec = Records.EventRec;
        int m = rec.BeginTime, c = rec.EndTime;
        if (m == c && m != 0) c = m + 1;
        const int32_t n = std::abs(RecurTable.Entry(e).RecNum);
        if (rec.Deleted == 0 && n != skip && EventMatches(PeopleOf(rec), filter) && rec.Holiday == 0 &&
            (begin == 0 || TimesOverlap(begin, end, m, c)))
          add(rec, m, c);
      }
      break;
    }
  }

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
  for (int64_t offset = 0; offset + int64_t(TPlanLine::kSize) <= size; offset += int64_t(TPlanLine::kSize)) {
    IoStatus st = file.ReadAt(offset, bytes.data(), bytes.size());
    if (!st.ok()) {
      ReportIOError(st, "RPS1");
      return false;
    }
    TPlanLine line = DecodeRecord<TPlanLine>(bytes.data());
    if (line.StepNo.view() != rec.PlanStep.view()) continue;
    line.StepDate = rec.BeginDate;
    EncodeRecord(line, bytes.data());
    st = file.WriteAt(offset, bytes.data(), bytes.size());
    const IoStatus closed = file.Close();
    if (st.ok()) st = closed;
    if (!st.ok()) {
      ReportIOError(st, "RPS2");
      return false;
    }
    MakeWritable(path);
    return true;
  }
  return false;
}

bool RedatePlanStep() { return RedatePlanStep(Records.EventRec); }

// ---------------------------------------------------------------------------
// The plan window's rules

uint8_t CardChangedByPlan = 0;

namespace {

TPlanRow& GridRow(TPlanRows& rows, int r) { return rows[size_t(r - kPlanFirstGridRow)]; }
const TPlanRow& GridRow(const TPlanRows& rows, int r) { return rows[size_t(r - kPlanFirstGridRow)]; }

bool HasDescription(const TPlanRow& row) { return !Trimmed(row[kPlanColDescription]).empty(); }

// The last grid row with a description (1 when there is none).
int LastStepRow(const TPlanRows& rows) {
  for (int r = kPlanLastStepRow; r >= kPlanFirstGridRow; --r)
    if (HasDescription(GridRow(rows, r))) return r;
  return 1;
}

// A whole number cell; false when blank or not a number.
bool CellWhole(const std::string& cell, int& value) {
  int16_t v = 0;
  const std::string text = Trimmed(cell);
  if (text.empty() || !ParseWhole16(text, v)) return false;
  value = v;
  return true;
}

std::string DateCell(int32_t day) { return FormatDate(day, false, false); }

// A date cell's day: 0 blank, kInvalidDate a text that is no date.
int32_t CellDay(const std::string& cell, std::string_view reference = {}) {
  const std::string text = Trimmed(cell);
  if (text.empty()) return 0;
  const int32_t day = ParseDate(text, reference, false);
  return day == 0 ? kInvalidDate : day;
}

// Shifts after-step numbers above `above` in the rows from..to by `delta`.
void ShiftAfterSteps(TPlanRows& rows, int from, int to, int above, int delta) {
  for (int r = from; r <= to; ++r) {
    std::string& cell = GridRow(rows, r)[kPlanColAfterStep];
    int v = 0;
    if (CellWhole(cell, v) && v > above) cell = std::to_string(v + delta);
  }
}

void EmptyRow(TPlanRow& row) {
  for (int c = 1; c < kPlanColumns; ++c) row[size_t(c)].clear();
}

// Moves the row contents (not the step numbers) of rows r..last down by n.
void MoveRowsDown(TPlanRows& rows, int r, int n) {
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
      if (!Trimmed(row[size_t(c)]).empty()) return false;
  }
  return true;
}

std::string StepOf(const TPlanRow& row, int r) {
  const std::string step = Trimmed(row[kPlanColStep]);
  return step.empty() ? std::to_string(r - 1) : step;
}

void RefuseRow(TPlanProcessResult& result, int r, int col, const std::string& message) {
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
      return name.empty() ? std::string(" ") : name;
    }
  }
  return {};
}

bool IsStepType(char letter) {
  for (int t = 1; t <= 7; ++t) {
    const std::string name = Tables.EventTypeNames[size_t(t - 1)].str();
    if (!name.empty() && name[0] == letter) return true;
  }
  return false;
}

bool IsTypeNumber(char letter, int n) {
  const std::string name = Tables.EventTypeNames[size_t(n - 1)].str();
  return !name.empty() && name[0] == letter;
}

bool IsPersonOrGroup(const std::string& initials) {
  if (IsEmployee(initials)) return true;
  for (const auto& g : MainConfig.GroupCodes)
    if (!g.empty() && g.str() == initials) return true;
  return false;
}

}  // namespace

TPlanRows EmptyPlanGridRows() {
  TPlanRows rows(size_t(kPlanClipboardRow - kPlanFirstGridRow + 1));
  for (int r = kPlanFirstGridRow; r <= kPlanLastStepRow; ++r) GridRow(rows, r)[kPlanColStep] = std::to_string(r - 1);
  return rows;
}

int32_t StepDateAfter(int32_t base, int count, char unit) {
  int32_t day = 0;
  if (unit == 'D') {
    day = base + count;
  } else if (unit == 'W') {
    const ScopedRestore<uint8_t> holidays(HolidaysOnly, uint8_t(1));
    day = count == 0 ? base : AddWorkDays(base, std::abs(count), int8_t(count < 0 ? -1 : 1), 1);
  } else if (unit == 'M') {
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
  return IsRecurDayInRange(day) ? day : 0;
}

int SkipMarkerTarget(std::string_view description, std::string_view description2, int skipUntilRow) {
  const std::string marker = UpperCaseStr(GetText(1610));
  if (marker.empty()) return skipUntilRow;
  for (std::string_view text : {description, description2}) {
    const std::string upper = UpperCaseStr(text);
    const size_t at = upper.find(marker);
    if (at == std::string::npos) continue;
    const std::string after = upper.substr(at + marker.size(), 99);
    const std::string end = UpperCaseStr(GetText(1611));
    if (!end.empty() && after.find(end) != std::string::npos) return 255;
    const std::string digits = DigitsOnly(after);
    if (digits.empty()) continue;
    const int n = std::atoi(digits.substr(0, 4).c_str());
    skipUntilRow = std::max(skipUntilRow, n + 1);
  }
  return skipUntilRow;
}

void SetStepEndDates(TPlanRow& row) {
  const int32_t date = CellDay(row[kPlanColDate]);
  if (date == 0 || date == kInvalidDate) return;
  int days = 0;
  const bool hasDays = CellWhole(row[kPlanColDays], days);
  row[kPlanColEndDate] = DateCell(!hasDays || date < 1 ? date : std::max(date + std::abs(days) - 1, date));
  int lead = 0;
  if (CellWhole(row[kPlanColRemindLead], lead)) row[kPlanColRemindDate] = DateCell(date - std::abs(lead));
}

void FillNewStepDefaults(TPlanRows& rows, int r, int enteredCol) {
  if (r < kPlanFirstGridRow || r > kPlanLastStepRow) return;
  TPlanRow& row = GridRow(rows, r);
  if (HasDescription(row)) return;
  auto set = [&](int col, const std::string& value) {
    if (col != enteredCol) row[size_t(col)] = value;
  };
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
  if (r + n - 1 > kPlanLastStepRow || !RoomFor(rows, n)) return false;
  MoveRowsDown(rows, r, n);
  ShiftAfterSteps(rows, r + n, kPlanLastStepRow, r - 2, n);
  return true;
}

bool DeletePlanRow(TPlanRows& rows, int r) {
  if (r < kPlanFirstGridRow || r > kPlanLastStepRow) return false;
  if (!Trimmed(GridRow(rows, r)[kPlanColLoadedDate]).empty()) return false;
  CopyPlanRow(rows, r);
  for (int to = r; to < kPlanLastStepRow; ++to) {
    TPlanRow& dst = GridRow(rows, to);
    const TPlanRow& src = GridRow(rows, to + 1);
    for (int c = 1; c < kPlanColumns; ++c) dst[size_t(c)] = src[size_t(c)];
  }
  EmptyRow(GridRow(rows, kPlanLastStepRow));
  ShiftAfterSteps(rows, r, kPlanLastStepRow, r - 2, -1);
  return true;
}

void CopyPlanRow(TPlanRows& rows, int r) {
  if (r < kPlanFirstGridRow || r > kPlanLastStepRow) return;
  GridRow(rows, kPlanClipboardRow) = GridRow(rows, r);
}

bool UndeletePlanRow(TPlanRows& rows, int r) {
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
    TPlanRow line = PlanLineToRow(lines[size_t(i)], r - 1 + i);
    TPlanRow& row = GridRow(rows, r + i);
    for (int c = 1; c < kPlanColumns; ++c) row[size_t(c)] = line[size_t(c)];
    row[kPlanColLoadedDate].clear();
    row[kPlanColLoadedStep].clear();
    int after = 0;
    if (CellWhole(row[kPlanColAfterStep], after)) row[kPlanColAfterStep] = std::to_string(after + r - 2);
  }
  return true;
}

void PropagatePlanEmployee(TPlanRows& rows, int r, std::string_view oldInitials, std::string_view newInitials) {
  for (int k = r + 1; k <= kPlanLastStepRow; ++k) {
    TPlanRow& row = GridRow(rows, k);
    if (HasDescription(row) && UpperCaseStr(Trimmed(row[kPlanColEmployee])) == oldInitials)
      row[kPlanColEmployee] = std::string(newInitials);
  }
}

std::vector<std::string> PlanPrintLines(const TPlanRows& rows) {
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

TPlanProcessResult ProcessPlanRows(TPlanRows& rows, TPlanEditState& st, std::string_view planName, bool okButton) {
  TPlanProcessResult result;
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
    for (int c = 1; c <= 16; ++c) row[size_t(c)] = Trimmed(row[size_t(c)]);
    row[kPlanColUnit] = UpperCaseStr(row[kPlanColUnit]);
    const std::string step = StepOf(row, r);
    st.SkipUntilRow = SkipMarkerTarget(row[kPlanColDescription], row[kPlanColDescription2], st.SkipUntilRow);

    int count = 0;
    const bool hasCount = CellWhole(row[kPlanColCount], count);
    const std::string unit = row[kPlanColUnit];
    if (!row[kPlanColCount].empty() && unit != "D" && unit != "W" && unit != "M") {
      RefuseRow(result, r, kPlanColUnit,
                GetText(613) + "\r" + GetText(614) + "\r" + GetText(615) + "\r" + GetText(616) + "\r" +
                    GetText(617) + " " + step + ".");
      return result;
    }
    row[kPlanColType] = UpperCaseStr(row[kPlanColType]);
    const char type = row[kPlanColType].empty() ? ' ' : row[kPlanColType][0];
    if (!IsStepType(type)) {
      RefuseRow(result, r, kPlanColType, GetText(618) + " " + step + ".");
      return result;
    }
    const std::string person = UpperCaseStr(row[kPlanColEmployee]);
    if (!person.empty() && !IsPersonOrGroup(person)) {
      RefuseRow(result, r, kPlanColEmployee, GetText(622) + " " + step + ".");
      return result;
    }
    int days = 0;
    const bool hasDays = CellWhole(row[kPlanColDays], days);
    if ((!row[kPlanColDays].empty() && !hasDays) || (hasDays && (days < 0 || days > 254))) {
      RefuseRow(result, r, kPlanColDays, GetText(623));
      return result;
    }
    if (hasDays && days > 1 && (IsTypeNumber(type, 1) || IsTypeNumber(type, 4) || IsTypeNumber(type, 5))) {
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
    if (row[kPlanColEndTime].empty()) end = begin;
    if (begin > 0 && alarm > begin) {
      RefuseRow(result, r, kPlanColAlarmTime, GetText(626) + " " + step + ".");
      return result;
    }
    if (!st.ProjectMode) continue;

    int after = 0;
    const bool hasAfter = CellWhole(row[kPlanColAfterStep], after);
    const int baseRow = after + 1;
    const bool baseInGrid = hasAfter && baseRow >= kPlanFirstGridRow && baseRow <= kPlanLastStepRow;
    if (r > kPlanFirstGridRow) {
      if (hasCount && baseInGrid && Trimmed(GridRow(rows, baseRow)[kPlanColDate]).empty())
        row[kPlanColDate].clear();
      if (r < st.SkipUntilRow) {
        row[kPlanColDate].clear();
        row[kPlanColEndDate].clear();
        row[kPlanColRemindDate].clear();
      } else {
        st.SkipUntilRow = 0;
      }
    }
    if (st.DatesTouched && r > kPlanFirstGridRow && hasCount && baseInGrid && r >= st.SkipUntilRow &&
        !Trimmed(GridRow(rows, baseRow)[kPlanColDate]).empty()) {
      const int32_t base = CellDay(GridRow(rows, baseRow)[kPlanColDate]);
      if (base == kInvalidDate) {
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
      row[kPlanColDate] = DateCell(date);
      if (Switches.PlanWarnDaysOff) {
        std::string dayOff = HolidayOn(date);
        const int weekday = DayOfWeek7(date);
        if (dayOff.empty() && weekday == 6 && Switches.PlanWarnSaturday) dayOff = GetText(176 + weekday);
        if (dayOff.empty() && weekday == 7 && Switches.PlanWarnSunday) dayOff = GetText(176 + weekday);
        if (!dayOff.empty() &&
            ShowDialog("\"" + row[kPlanColDescription] + "\" " + GetText(557) + " " + dayOff + GetText(558), 0,
                       GetText(407), GetText(408), {}, 2) == 1) {
          result.Stop = PlanStop::kQuestion;
          result.Row = r;
          result.Col = kPlanColDate;
          stopAt(r);
          return result;
        }
      }
      if (Switches.PlanCheckConflicts) {
        std::vector<std::string> lines;
        if (CheckPlanConflicts(row, begin, end, planName, State.NewItem ? 0 : WriterState.SelectedRecNum, lines)) {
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
    if (end < begin && (!hasDays || days <= 1 || IsTypeNumber(type, 3))) {
      RefuseRow(result, r, kPlanColEndTime, GetText(625) + " " + step + ".");
      return result;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// The plan window

namespace {

constexpr int kPlanColWidths[kPlanColumns] = {33, 250, 53, 42, 43, 50, 48, 80, 47, 0, 47, 0, 70, 70, 70, 250, 0, 0};
// The most characters each column's cells take.
constexpr int kPlanColLengths[kPlanColumns] = {3, 36, 3, 1, 5, 1, 3, 9, 3, 9, 3, 9, 9, 9, 9, 36, 9, 3};

void ShowPlanNotice(const std::string& text) { ShowDialog(text, 0, calvenor::GetText(29)); }

}  // namespace

TPlan::TPlan(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("Plan");
  SetBounds(0, 0, 638, 459);
  Font()->SetName("Arial");
  Font()->SetHeight(-15);
  SetKeyPreview(true);

  MainMenu1 = new TMainMenu(this);
  auto item = [this](TMenuItem* parent, const char* name) {
    TMenuItem* i = new TMenuItem(this);
    i->SetName(name);
    parent->Add(i);
    return i;
  };
  PlanFile = item(MainMenu1->Items(), "PlanFile");
  PlanFilePrint = item(PlanFile, "PlanFilePrint");
  PlanMenuEdit = item(MainMenu1->Items(), "PlanMenuEdit");
  PlanMenuInsertLine = item(PlanMenuEdit, "PlanMenuInsertLine");
  PlanMenuDeleteLine = item(PlanMenuEdit, "PlanMenuDeleteLine");
  PlanMenuCopyRow = item(PlanMenuEdit, "PlanMenuCopyRow");
  PlanMenuUndeleteRow = item(PlanMenuEdit, "PlanMenuUndeleteRow");
  InsertTemplate = item(PlanMenuEdit, "InsertTemplate");
  PlanHelp = item(MainMenu1->Items(), "PlanHelp");
  PlanHelp->SetShortCut(ShortCut(VK_F1, {}));
  SetMenu(MainMenu1);

  Label1 = new TLabel(this);
  Label1->SetBounds(200, 4, 300, 28);
  deleteBtn = new TCheckBox(this);
  deleteBtn->SetBounds(8, 8, 160, 22);
  PlanGrid = new TStringGrid(this);
  PlanGrid->SetColCount(kPlanColumns);
  PlanGrid->SetRowCount(kPlanGridRows);
  PlanGrid->SetFixedRows(2);
  PlanGrid->SetFixedCols(1);
  PlanGrid->SetDefaultRowHeight(20);
  PlanGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing | goTabs);
  Button1 = new TButton(this);
  Button1->SetBounds(220, 200, 200, 26);
  Button1->SetVisible(false);
  ConflictBox = new TPanel(this);
  ConflictBox->SetBounds(2, 259, 623, 148);
  ConflictBox->SetColor(clLime);
  ConflictBox->SetVisible(false);
  ConflictLabel = new TLabel(ConflictBox);
  ConflictLabel->SetBounds(6, 4, 610, 18);
  ConflictListBox = new TListBox(ConflictBox);
  ConflictListBox->SetBounds(6, 24, 610, 84);
  ConflictListBox->Font()->SetName("Courier New");
  ConflictListBox->Font()->SetHeight(-13);
  ConflictListBox->SetSorted(true);
  ConflictAccept = new TButton(ConflictBox);
  ConflictAccept->SetBounds(380, 114, 110, 28);
  ConflictChange = new TButton(ConflictBox);
  ConflictChange->SetBounds(500, 114, 110, 28);
  CancelBtn = new TButton(this);
  CancelBtn->SetBounds(0, 0, 88, 28);
  OKbtn = new TButton(this);
  OKbtn->SetBounds(0, 0, 88, 28);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);
  PrintDialog1 = new TPrintDialog(this);
  calendar_ = new TPopCalendar(this);
  calendar_->UseOwnDate();
  calendar_->AllowDrag = false;
  calendar_->MonthArrows = false;
  calendar_->OnPlaceBox = [this] { calendar_->SmClndrBox->SetBounds(54, 128, 201, 185); };
  calendar_->OnDateToField = [this](const std::string& dateText) {
    if (curCol_ != kPlanColDate || curRow_ < kPlanFirstGridRow) return true;
    TPlanRows rows = GridRows();
    TPlanRow& row = rows[size_t(curRow_ - kPlanFirstGridRow)];
    row[kPlanColDate] = dateText;
    SetStepEndDates(row);
    SetGridRows(rows);
    state_.Changed = true;
    return true;
  };

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  ConflictAccept->OnClick = [this](TObject* s) { conflicbButtonClick(s); };
  ConflictChange->OnClick = [this](TObject* s) { conflicbButtonClick(s); };
  PlanGrid->OnGetEditText = [this](TObject* s, int c, int r, std::string& v) { PlanGridGetEditText(s, c, r, v); };
  PlanGrid->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    PlanGridSetEditText(s, c, r, v);
  };
  PlanGrid->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { PlanGridSelectCell(s, c, r, can); };
  PlanGrid->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PlanGridMouseDown(s, b, sh, x, y);
  };
  PlanMenuInsertLine->OnClick = [this](TObject* s) { PlanEditClick(s); };
  PlanMenuDeleteLine->OnClick = [this](TObject* s) { PlanEditClick(s); };
  PlanMenuCopyRow->OnClick = [this](TObject* s) { PlanMenuCopyRowClick(s); };
  PlanMenuUndeleteRow->OnClick = [this](TObject* s) { PlanMenuUndeleteRowClick(s); };
  InsertTemplate->OnClick = [this](TObject* s) { InsertTemplateClick(s); };
  PlanFilePrint->OnClick = [this](TObject* s) { PlanFilePrintClick(s); };
  PlanHelp->OnClick = [this](TObject* s) { PlanHelpClick(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

TPlan::~TPlan() = default;

TPlanRows TPlan::GridRows() const {
  TPlanRows rows(size_t(kPlanClipboardRow - kPlanFirstGridRow + 1));
  for (int r = kPlanFirstGridRow; r <= kPlanClipboardRow; ++r)
    for (int c = 0; c < kPlanColumns; ++c) rows[size_t(r - kPlanFirstGridRow)][size_t(c)] = PlanGrid->Cells(c, r);
  return rows;
}

void TPlan::SetGridRows(const TPlanRows& rows) {
  for (int r = kPlanFirstGridRow; r <= kPlanClipboardRow && size_t(r - kPlanFirstGridRow) < rows.size(); ++r)
    for (int c = 0; c < kPlanColumns; ++c) {
      const std::string& v = rows[size_t(r - kPlanFirstGridRow)][size_t(c)];
      if (PlanGrid->Cells(c, r) != v) PlanGrid->SetCells(c, r, v);
    }
}

bool TPlan::LoadCard() {
  // The project cards, whatever set the main window shows.
  const ScopedRestore<std::string> bound(Cards.BoundSet, std::string(CardSetBase(kProjectCards)));
  cardNum_ = 0;
  if (Cards.CurrentCardNum > 0 && !State.CardEditorOpen && ChosenTemplate.empty()) {
    if (ReadCardInto(Cards.CurrentCardNum, card_, "TPFS1").ok() && !card_.CardId.empty()) {
      cardNum_ = Cards.CurrentCardNum;
      Work.PresetCardId = card_.CardId.str();
    }
  }
  if (cardNum_ == 0 && !Work.PresetCardId.empty()) {
    const ScopedRestore<char> keepKey(State.CommandKey);
    const ScopedRestore<TCardRecord> keepCard(Records.CardRec);
    const ScopedRestore<int32_t> keepNum(Cards.CurrentCardNum);
    const int32_t n = FindCardForward(Work.PresetCardId.view(), 0, 1);
    if (n > 0 && ReadCardInto(n, card_, "TPFS1").ok()) cardNum_ = n;
  }
  if (cardNum_ == 0) {
    ShowPlanNotice("\"" + Work.PresetCardId.str() + "\"" + calvenor::GetText(2163));
    return false;
  }
  cardId_ = card_.CardId.str();
  return true;
}

void TPlan::SaveCard(std::string_view purpose, std::string_view tag) {
  if (!state_.ProjectMode || cardNum_ <= 0) return;
  if (State.CardEditorOpen) {
    // The card editor writes its card itself; it takes the plan file name.
    Records.CardRec.PlanFile = card_.PlanFile;
    Records.CardRec.TagClicked = card_.TagClicked;
    return;
  }
  const ScopedRestore<std::string> bound(Cards.BoundSet, std::string(CardSetBase(kProjectCards)));
  ScopedLocks locks;
  if (!locks.Take("PROJ", purpose)) return;
  // The card as stored now, with only the plan's fields changed.
  TCardRecord stored;
  if (!ReadCardInto(cardNum_, stored, tag).ok()) return;
  stored.PlanFile = card_.PlanFile;
  stored.TagClicked = card_.TagClicked;
  const platform::IoStatus st = WriteCardFrom(cardNum_, stored, tag);
  if (!st.ok()) ReportIOError(st, std::string(tag));
}

void TPlan::PlaceControls() {
  // The grid fills the window between the caption line and the buttons.
  const int w = ClientWidth();
  const int h = ClientHeight();
  PlanGrid->SetBounds(1, 37, std::max(w - 2, 100), std::max(h - 37 - 40, 60));
  OKbtn->SetBounds(w - OKbtn->Width() - 10, h - 34, OKbtn->Width(), 28);
  CancelBtn->SetBounds(OKbtn->Left() - 8 - CancelBtn->Width(), h - 34, CancelBtn->Width(), 28);
  Label1->SetLeft(std::max(int((w - Label1->Width()) * 0.45), 0));
}

void TPlan::Relayout() { PlaceControls(); }

void TPlan::FormShow(platform::TObject*) {
  SetScaled(State.FormsScaled);
  EditorOpener.OpenScreens |= 4;
  ready_ = false;
  closeRequest_ = false;
  cancelling_ = false;
  State.CommandKey = 0;
  state_ = TPlanEditState{};
  state_.ProjectMode = ProjectPlanMode != 0;
  lockName_.clear();
  planName_.clear();
  CardChangedByPlan = 0;

  const WindowPlace4& place = PersonalConfig.PlanWindow;  // width, height, top, left
  if (State.CompactMode || place[1] == 0)
    SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, std::max(EditorOpener.FormAreaWidth, 400),
              std::max(EditorOpener.FormAreaHeight, 300));
  else
    SetBounds(place[3], place[2], place[0], place[1]);
  SetColor(platform::clBtnFace);

  PlanFile->SetCaption(calvenor::GetText(721));
  PlanMenuEdit->SetCaption(calvenor::GetText(48));
  PlanMenuInsertLine->SetCaption(calvenor::GetText(94));
  PlanMenuDeleteLine->SetCaption(calvenor::GetText(95));
  PlanMenuCopyRow->SetCaption(calvenor::GetText(1270));
  PlanMenuUndeleteRow->SetCaption(calvenor::GetText(982));
  InsertTemplate->SetCaption(calvenor::GetText(1268));
  PlanHelp->SetCaption(calvenor::GetText(43));
  PlanMenuUndeleteRow->SetEnabled(false);
  PlanMenuCopyRow->SetEnabled(false);
  OKbtn->SetCaption(calvenor::GetText(74));
  CancelBtn->SetCaption(calvenor::GetText(344));
  ConflictLabel->SetCaption(calvenor::GetText(238));
  ConflictAccept->SetCaption(calvenor::GetText(1540));
  ConflictChange->SetCaption(calvenor::GetText(1541));
  calendar_->SmClndrBox->Font()->SetName("Arial");
  calendar_->SmClndrBox->Font()->SetSize(ScaledFontSize(8));
  for (int c = 0; c < kPlanColumns; ++c) {
    int width = kPlanColWidths[c];
    if (c == kPlanColDate && !state_.ProjectMode) width = 0;
    PlanGrid->SetColWidths(c, width);
  }
  for (int r = 0; r < kPlanGridRows; ++r)
    for (int c = 0; c < kPlanColumns; ++c) PlanGrid->SetCells(c, r, "");
  for (int c = 0; c <= 14; ++c) {
    PlanGrid->SetCells(c, 0, calvenor::GetText(627 + 2 * c));
    PlanGrid->SetCells(c, 1, calvenor::GetText(628 + 2 * c));
  }
  PlanGrid->SetCells(kPlanColDescription2, 1, calvenor::GetText(657));
  for (int r = kPlanFirstGridRow; r <= kPlanLastStepRow; ++r) PlanGrid->SetCells(kPlanColStep, r, std::to_string(r - 1));

  std::string caption;
  bool loaded = true;
  if (!state_.ProjectMode) {
    planName_ = ChosenTemplate.str();
    PlanFilePrint->SetCaption(calvenor::GetText(721) + " " + calvenor::GetText(540));
    lockName_ = PlanLockName(planName_, true);
    caption = planName_ + " " + calvenor::GetText(540);
  } else if (LoadCard()) {
    PlanFilePrint->SetCaption(calvenor::GetText(721) + " " + calvenor::GetText(541));
    lockName_ = PlanLockName(cardId_, false);
    caption = cardId_ + " " + calvenor::GetText(541);
  } else {
    loaded = false;
    closeRequest_ = true;
  }
  SetCaption(caption);
  if (loaded && !lockName_.empty()) {
    lockHeld_ = planLock_.Take(lockName_, "PLFS !!");
    if (!lockHeld_) {
      // Another station has this plan open: two editors would overwrite
      // each other's steps.
      closeRequest_ = true;
    } else {
      if (state_.ProjectMode) {
        if (!IsUsablePlanName(card_.PlanFile.view()))
          card_.PlanFile = UniqueNoteFileName(cardId_, 'P').substr(0, 8);
        planName_ = card_.PlanFile.str();
      }
      const TPlanLoad load = LoadPlanFile(state_.ProjectMode, planName_, [] {
        State.CommandKey = 'P';
        ShowTemplateList();
      });
      TPlanRows rows = EmptyPlanGridRows();
      for (size_t i = 0; i < load.Rows.size() && i + kPlanFirstGridRow <= size_t(kPlanLastStepRow); ++i) {
        TPlanRow row = load.Rows[i];
        row[kPlanColStep] = std::to_string(i + 1);
        rows[i] = row;
      }
      SetGridRows(rows);
      if (load.CloseRequest) closeRequest_ = true;
      // A plan started from a template is new: its rows count as typed.
      if (!load.StartTemplate.empty()) state_.Changed = true;
    }
  }
  Button1->SetVisible(false);
  Label1->SetCaption(caption);
  Label1->Font()->SetStyle(platform::TFontStyles{platform::fsBold});
  Label1->Font()->SetSize(ScaledFontSize(12));
  Label1->Font()->SetColor(platform::TColor(PersonalConfig.GridColor));
  Label1->SetWidth(std::max(int(caption.size()) * 11, 40));
  deleteBtn->SetCaption(calvenor::GetText(199));
  deleteBtn->SetVisible(state_.ProjectMode);
  deleteBtn->SetChecked(card_.Tagged != 0 || card_.TagClicked != 0);
  deleteBtn->SetEnabled(card_.Tagged == 0);
  PlaceControls();
  if (State.CompactMode) {
    Font()->SetSize(7);
    PlanGrid->SetDefaultRowHeight(15);
  }
  rememberedEmployee_ = "\\";
  curCol_ = 1;
  SelectPlanCell(1, kPlanFirstGridRow);
  lastWidth_ = Width();
  lastHeight_ = Height();
  lastTop_ = Top();
  lastLeft_ = Left();
  ready_ = true;
}

void TPlan::EnableRowItems(int row) {
  const bool on = row >= kPlanFirstGridRow;
  PlanMenuInsertLine->SetEnabled(on);
  PlanMenuDeleteLine->SetEnabled(on);
  InsertTemplate->SetEnabled(on);
  PlanMenuCopyRow->SetEnabled(on);
}

void TPlan::SelectPlanCell(int col, int row) {
  PlanGrid->SetLeftCol(col < kPlanColDate ? 1 : kPlanColDate);
  PlanGrid->SetTopRow(std::max(row - 5, kPlanFirstGridRow));
  PlanGrid->SetCol(col);
  PlanGrid->SetRow(row);
  curCol_ = col;
  curRow_ = row;
  if (Visible()) PlanGrid->SetFocus();
  EnableRowItems(row);
}

void TPlan::EnterCell(int col, int row) {
  PlanGrid->SetCol(col);
  PlanGrid->SetRow(row);
  std::string value = PlanGrid->Cells(col, row);
  PlanGridGetEditText(PlanGrid, col, row, value);
}

void TPlan::PlanGridGetEditText(platform::TObject*, int ACol, int ARow, std::string& Value) {
  if (ARow < kPlanFirstGridRow || ARow > kPlanLastStepRow) return;
  if (PlanGrid->ColWidths(ACol) == 0) {
    // A hidden column is never edited: the column beside it, in the
    // direction the user moved.
    int col = ACol < curCol_ ? ACol - 1 : ACol + 1;
    while (col > 0 && col < kPlanColumns - 1 && PlanGrid->ColWidths(col) == 0) col += ACol < curCol_ ? -1 : 1;
    col = std::clamp(col, 1, int(kPlanColDescription2));
    SelectPlanCell(col, ARow);
    return;
  }
  curCol_ = ACol;
  curRow_ = ARow;
  state_.FirstRow = std::min(state_.FirstRow, ARow);
  if (ACol >= kPlanColCount && ACol <= kPlanColAfterStep) {
    state_.Resume = false;
    state_.DatesTouched = true;
  }
  rememberedEmployee_ = ACol == kPlanColEmployee ? UpperCaseStr(TrimStr(PlanGrid->Cells(ACol, ARow))) : "\\";
  TPlanRows rows = GridRows();
  FillNewStepDefaults(rows, ARow, ACol);
  TPlanRow& row = rows[size_t(ARow - kPlanFirstGridRow)];
  if (ACol == kPlanColDate && state_.ProjectMode) {
    state_.DatesTouched = true;
    if (TrimStr(row[kPlanColDate]).empty()) row[kPlanColDate] = DateCell(State.Today);
    state_.Resume = true;
    const std::string date = TrimStr(row[kPlanColDate]);
    if (!date.empty() && date[0] >= '1' && date[0] <= '9') SetStepEndDates(row);
    SetGridRows(rows);
    calendar_->SmClndrBox->SetCaption(calvenor::GetText(627 + 2 * kPlanColDate) + " " + calvenor::GetText(628 + 2 * kPlanColDate));
    calendar_->ShowCalendarForField(date);
  } else {
    SetGridRows(rows);
  }
  Value = PlanGrid->Cells(ACol, ARow);
  EnableRowItems(ARow);
}

void TPlan::PlanGridSetEditText(platform::TObject*, int ACol, int ARow, const std::string& Typed) {
  if (ARow < kPlanFirstGridRow || ARow > kPlanLastStepRow || ACol < 0 || ACol >= kPlanColumns) return;
  const std::string Value = Typed.substr(0, size_t(kPlanColLengths[ACol]));
  if (PlanGrid->Cells(ACol, ARow) != Value) {
    PlanGrid->SetCells(ACol, ARow, Value);
    state_.Changed = true;
  }
  if (ACol == kPlanColDate && state_.ProjectMode) {
    const std::string text = TrimStr(Value);
    if (!text.empty() && text[0] >= '1' && text[0] <= '9') {
      const int32_t day = ParseDate(text, "", false);
      if (day > 0 && day != kInvalidDate) {
        TPlanRows rows = GridRows();
        SetStepEndDates(rows[size_t(ARow - kPlanFirstGridRow)]);
        SetGridRows(rows);
      }
    }
  }
  calendar_->SmClndrBox->SetVisible(false);
}

void TPlan::PlanGridSelectCell(platform::TObject*, int, int, bool&) { calendar_->SmClndrBox->SetVisible(false); }

void TPlan::PlanGridMouseDown(platform::TObject*, platform::TMouseButton Button, platform::TShiftState, int X,
                              int Y) {
  if (Button != platform::mbLeft || !DataFilesReachable()) return;
  PropagateEmployeeChange();
  int col = -1, row = -1;
  PlanGrid->MouseToCell(X, Y, col, row);
  if (col < 0 || row < 0) return;
  curCol_ = col;
  curRow_ = row;
  EnableRowItems(row);
}

void TPlan::PropagateEmployeeChange() {
  if (!state_.ProjectMode || curCol_ != kPlanColEmployee || rememberedEmployee_ == "\\") return;
  const std::string now = UpperCaseStr(TrimStr(PlanGrid->Cells(kPlanColEmployee, curRow_)));
  const std::string old = rememberedEmployee_;
  rememberedEmployee_ = "\\";
  if (now == old) return;
  if (ShowDialog(calvenor::GetText(1617) + " \"" + now + " \" " + calvenor::GetText(1618) + " \"" + old + " \" " + calvenor::GetText(1619), 3,
                 calvenor::GetText(407), calvenor::GetText(408)) == 1) {
    TPlanRows rows = GridRows();
    PropagatePlanEmployee(rows, curRow_, old, now);
    SetGridRows(rows);
  }
}

void TPlan::FormKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  if ((Key == VK_TAB || Key == VK_DOWN || Key == VK_UP) && curCol_ == kPlanColEmployee) PropagateEmployeeChange();
  if (Key == VK_ESCAPE) {
    Key = 0;
    State.CommandKey = 27;
    OKbtnClick(CancelBtn);
  } else if (Key == VK_DELETE) {
    state_.Changed = true;
  } else if (((Key >= 48 && Key <= 122) || Key == 187 || Key == 189) &&
             !(Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssShift))) {
    state_.Changed = true;
  }
}

void TPlan::PlanEditClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  TPlanRows rows = GridRows();
  if (Sender == PlanMenuInsertLine) {
    if (!InsertPlanRows(rows, curRow_, 1)) {
      ShowPlanNotice(calvenor::GetText(2164));
      return;
    }
  } else {
    const TPlanRow& row = rows[size_t(std::clamp(curRow_, kPlanFirstGridRow, kPlanLastStepRow) - kPlanFirstGridRow)];
    if (!TrimStr(row[kPlanColLoadedDate]).empty()) {
      ShowPlanNotice(calvenor::GetText(627) + " " + TrimStr(row[kPlanColStep]) + calvenor::GetText(662) + calvenor::GetText(663));
      return;
    }
    if (!DeletePlanRow(rows, curRow_)) return;
    PlanMenuUndeleteRow->SetEnabled(true);
  }
  state_.Changed = true;
  SetGridRows(rows);
}

void TPlan::PlanMenuCopyRowClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  TPlanRows rows = GridRows();
  CopyPlanRow(rows, curRow_);
  SetGridRows(rows);
  PlanMenuUndeleteRow->SetEnabled(true);
}

void TPlan::PlanMenuUndeleteRowClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  TPlanRows rows = GridRows();
  if (!UndeletePlanRow(rows, curRow_)) {
    ShowPlanNotice(calvenor::GetText(2164));
    return;
  }
  SetGridRows(rows);
  state_.Changed = true;
  PlanMenuUndeleteRow->SetEnabled(false);
}

void TPlan::InsertTemplateClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  const ScopedRestore<ShortString<8>> keep(ChosenTemplate);
  State.CommandKey = 'A';
  ShowTemplateList();
  const std::string name = ChosenTemplate.str();
  State.CommandKey = 0;
  if (name.empty()) return;
  if (!IsUsablePlanName(name)) {
    ShowPlanNotice(name + calvenor::GetText(563));
    return;
  }
  std::vector<TPlanLine> lines;
  if (!ReadPlanLines(TemplateFilePath(name), lines).ok()) {
    ShowPlanNotice(name + calvenor::GetText(562));
    return;
  }
  TPlanRows rows = GridRows();
  if (!InsertTemplateSteps(rows, curRow_, lines)) {
    ShowPlanNotice(calvenor::GetText(2164));
    return;
  }
  SetGridRows(rows);
  state_.Changed = true;
  state_.FirstRow = std::min(state_.FirstRow, curRow_);
}

void TPlan::PrintPlan() {
  using namespace platform;
  TPrinter* printer = Printer();
  printer->SetOrientation(poLandscape);
  Screen()->SetCursor(crHourGlass);
  TFont* font = printer->Canvas()->Font();
  font->SetName("Courier New");
  font->SetPitch(fpFixed);
  font->SetSize(7);
  if (!printer->Printing() && !printer->BeginDoc()) {
    Screen()->SetCursor(crDefault);
    return;
  }
  const int firstLine = printer->PageHeight() * 100 / 753;
  // 47 lines a page; on paper shorter than the width calls for, the lines
  // close up so that the last ones still land on the page.
  const int lineHeight = std::min(printer->PageWidth() / 69, (printer->PageHeight() - firstLine) / 48);
  const std::string heading = Caption();
  printer->Canvas()->TextOut(4, 4, heading);
  int line = 0;
  for (const std::string& text : PlanPrintLines(GridRows())) {
    if (line == 47) {
      printer->NewPage();
      printer->Canvas()->TextOut(4, 4, heading);
      line = 0;
    }
    printer->Canvas()->TextOut(4, firstLine + line * lineHeight, text);
    ++line;
  }
  printer->EndDoc();
  Screen()->SetCursor(crDefault);
}

void TPlan::PlanFilePrintClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  if (!PrintDialog1->Execute()) return;
  try {
    PrintPlan();
  } catch (const std::exception& e) {
    platform::Screen()->SetCursor(platform::crDefault);
    ShowExceptionError(e, "\"ERDSPR\"");
  }
}

void TPlan::PlanHelpClick(platform::TObject*) {
  try {
    platform::ShowHelpContext(700);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"PHLP\"");
  }
}

void TPlan::OKbtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Switches.ReadOnlyUser) {
    SetModalResult(platform::mrCancel);
    return;
  }
  card_.TagClicked = deleteBtn->Checked() ? 1 : 0;
  if (Sender == CancelBtn || State.CommandKey == 27) {
    State.CommandKey = 0;
    if (state_.Changed && ShowDialog(calvenor::GetText(568), 3, calvenor::GetText(407), calvenor::GetText(408)) != 1) return;
    SaveCard("PLOK1", "TPFS2");
    SetModalResult(platform::mrCancel);
    return;
  }
  TPlanRows rows = GridRows();
  bool process = true;
  if (!Switches.PlanCheckRows && state_.FirstRow + (state_.Resume ? 1 : 0) <= kPlanLastStepRow &&
      !state_.ProcessingStarted)
    process = ShowDialog(calvenor::GetText(1261) + calvenor::GetText(1262), 3, calvenor::GetText(407), calvenor::GetText(408)) == 1;
  if (process) {
    const TPlanProcessResult r = ProcessPlanRows(rows, state_, planName_, Sender == OKbtn);
    SetGridRows(rows);
    if (r.Stop == PlanStop::kConflict) {
      ConflictLabel->SetCaption(r.ConflictLabel);
      ConflictListBox->Items()->Clear();
      for (const std::string& line : r.Conflicts) ConflictListBox->Items()->Add(line);
      ConflictBox->SetVisible(true);
      ConflictBox->BringToFront();
      OKbtn->SetEnabled(false);
      ConflictChange->SetFocus();
      curRow_ = r.Row;
      return;
    }
    if (r.Stop != PlanStop::kNone) {
      SelectPlanCell(r.Col, r.Row);
      return;
    }
  }
  // Every row passed: the steps are saved (the clipboard row is no step).
  TPlanRows steps(rows.begin(), rows.begin() + (kPlanLastStepRow - kPlanFirstGridRow + 1));
  const TPlanSaveResult saved = SavePlan(steps, state_.ProjectMode, planName_, cardId_);
  std::copy(steps.begin(), steps.end(), rows.begin());
  SetGridRows(rows);
  if (saved.Status == PlanSaveStatus::kRefused) {
    if (saved.Row >= 0) SelectPlanCell(std::max(saved.Col, 1), saved.Row + kPlanFirstGridRow);
    return;
  }
  if (saved.Status != PlanSaveStatus::kSaved) return;  // told; nothing lost, the window stays
  SaveCard("PLOK3", "TPFS3");
  CardChangedByPlan = 1;
  state_.Changed = false;
  SetModalResult(platform::mrOk);
}

void TPlan::conflicbButtonClick(platform::TObject* Sender) {
  ConflictBox->SetVisible(false);
  OKbtn->SetEnabled(true);
  if (Sender == ConflictChange)
    SelectPlanCell(kPlanColDate, curRow_);
  else
    OKbtnClick(ConflictAccept);
}

void TPlan::Timer1Timer(platform::TObject*) {
  if (closeRequest_) {
    closeRequest_ = false;
    SetModalResult(platform::mrCancel);
    return;
  }
  if (State.CompactMode || !ready_) return;
  if (Width() == lastWidth_ && Height() == lastHeight_ && Top() == lastTop_ && Left() == lastLeft_) return;
  lastWidth_ = Width();
  lastHeight_ = Height();
  lastTop_ = Top();
  lastLeft_ = Left();
  Relayout();
  PersonalConfig.PlanWindow = {int16_t(lastWidth_), int16_t(lastHeight_), int16_t(lastTop_), int16_t(lastLeft_)};
  (void)WritePersonalConfig();
}

void TPlan::FormClose(platform::TObject*, platform::TCloseAction& Action) {
  planLock_.Release();
  lockHeld_ = false;
  calendar_->SmClndrBox->SetVisible(false);
  Work.PresetCardId.clear();
  ChosenTemplate.clear();
  EditorOpener.OpenScreens &= ~4;
  ready_ = false;
  Action = platform::caHide;
}

void ShowPlanWindow() {
  try {
    platform::TModalForm<TPlan> plan(nullptr);
    (void)plan.ShowModal();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"TPFS\"");
  }
}

}  // namespace calvenor
