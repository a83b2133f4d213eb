// The event editor's save: OK, Suspend and Cancel (OKBtnClick), with the
// plain routines the save uses.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/backups.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/conflicts.h"
#include "events/eventtypes.h"
#include "events/jobnum.h"
#include "events/moves.h"
#include "events/notices.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/files.h"

namespace calvenor {

using namespace platform;

namespace {


bool IsDigitOrLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

bool BeginsWithSign(std::string_view s) { return !s.empty() && (s[0] == '+' || s[0] == '-'); }

// The whole-number value of a cell or box, 0 when it holds none.
int WholeValue(std::string_view text) {
  const std::string t = TrimStr(text);
  if (t.empty() || !IsNumberText(t, false)) return 0;
  return int(ParseReal(t));
}

bool IsNumeric(std::string_view text) {
  const std::string t = TrimStr(text);
  return !t.empty() && IsNumberText(t, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Plain routines

int SubtractLeadTime(int t, int leadMinutes) {
  const int minutes = HHMMToMinutes(t) - leadMinutes;
  return minutes < 0 ? 0 : MinutesToHHMM(minutes);
}

int AddTimeStep(int t, int stepMinutes) {
  const int minutes = HHMMToMinutes(t) + stepMinutes;
  if (minutes == 1440) return 2400;  // the end of the day
  return MinutesToHHMM(((minutes % 1440) + 1440) % 1440);
}

bool TimeTextValid(std::string_view text) {
  std::string digits, mark;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!mark.empty()) return false;  // the half-day mark ends the time
      digits += c;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      mark += char(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  // Letters are only the half-day mark after the digits ("9:30 PM", "8a"):
  // a word such as "noon" is no time, and is not taken as none.
  if (!mark.empty() && (digits.empty() || (mark != "A" && mark != "P" && mark != "AM" && mark != "PM"))) return false;
  if (digits.empty()) return true;  // no time
  if (digits.size() > 4) return false;
  const int n = std::stoi(digits);
  if (digits.size() <= 2) return n <= 24;
  const int h = n / 100, m = n % 100;
  return m <= 59 && (h < 24 || (h == 24 && m == 0));
}

bool TimeBoxTakes(char c) {
  if (static_cast<unsigned char>(c) < 32 || (c >= '0' && c <= '9')) return true;
  return std::string_view(":., -aApPmMsSlL").find(c) != std::string_view::npos;
}

std::pair<std::string, std::string> WrapLongNoteLine(std::string_view line) {
  constexpr size_t kWidth = 37;
  if (line.size() <= kWidth) return {std::string(line), std::string()};
  size_t cut = kWidth;  // characters kept in the first half
  const size_t floor = line.size() > 2 * kWidth ? kWidth : line.size() - kWidth;
  for (size_t pos = kWidth; pos >= std::max<size_t>(floor, 1); --pos) {
    const char c = line[pos - 1];
    if (c == ' ' || c == '!' || c == '"' || c == '.' || c == ':' || c == ';' || c == '?') {
      cut = pos;
      break;
    }
  }
  return {std::string(line.substr(0, cut)), std::string(line.substr(cut))};
}

std::vector<std::string> WrapDescriptionLine(std::string_view line) {
  constexpr size_t kWidth = 41;
  std::vector<std::string> lines;
  while (line.size() > kWidth) {
    size_t cut = kWidth;
    for (size_t pos = kWidth; pos > 1; --pos)
      if (line[pos - 1] == ' ') {
        cut = pos;
        break;
      }
    lines.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut);
  }
  lines.emplace_back(line);
  return lines;
}

std::string ParseEmployeeList(std::string_view box, const TMainConfig& office, TEventRecord& rec,
                              std::string& groupCode, std::vector<std::string>& refused) {
  for (auto& e : rec.Employees) e.clear();
  refused.clear();
  std::vector<std::string> people;
  std::string expanded;
  auto addPerson = [&](const std::string& p) {
    if (std::find(people.begin(), people.end(), p) == people.end()) people.push_back(p);
  };
  size_t p = 0;
  const std::string text = UpperCaseStr(box);
  while (p < text.size()) {
    if (!IsDigitOrLetter(text[p])) {
      expanded += text[p];
      ++p;
      continue;
    }
    size_t q = p;
    while (q < text.size() && IsDigitOrLetter(text[q])) ++q;
    const std::string token = text.substr(p, q - p);
    p = q;
    // A group code counts only as a whole token, so initials that begin with
    // a group's code stay those initials.
    int group = -1;
    for (size_t g = 0; g < office.GroupCodes.size(); ++g)
      if (!office.GroupCodes[g].empty() && office.GroupCodes[g].str() == token) {
        group = int(g);
        break;
      }
    if (group >= 0) {
      groupCode = token;
      std::string members;
      for (const auto& m : office.GroupMembers[size_t(group)])
        if (!m.empty()) {
          addPerson(m.str());
          members += m.str() + ",";
        }
      expanded += members;
      if (p < text.size() && !IsDigitOrLetter(text[p])) ++p;  // the separator after the code
      continue;
    }
    expanded += token;
    if (token.size() > 3) {
      refused.push_back(token);
      continue;
    }
    addPerson(token);
  }
  for (size_t i = 0; i < people.size() && i < rec.Employees.size(); ++i) rec.Employees[i] = people[i];
  return expanded;
}

TSaveRefusal CheckRepeatRule(const TRepeatCells& cells, TEventRecord& rec, bool endDateShown) {
  bool hasWeekday = false;
  const std::string dayCell = TrimStr(cells.Day);
  for (size_t i = 0; i < 7; ++i) {
    const std::string cell = TrimStr(cells.Weekdays[i]);
    if (cell.empty()) {
      rec.WeekdayCode[i] = 9;
      rec.WeekdayUsed[i] = 0;
      continue;
    }
    if (rec.EveryDays != 0) return {{284, 285}, kFocusRecurGrid2, -1};
    int n = WholeValue(cell);
    if (BeginsWithSign(cell)) n = n >= 0 && cell[0] == '+' ? std::abs(n) + 16 : -(std::abs(n) + 16);
    rec.WeekdayCode[i] = int8_t(n);
    rec.WeekdayUsed[i] = 1;
    hasWeekday = true;
    if (!dayCell.empty() && BeginsWithSign(dayCell) == BeginsWithSign(cell)) return {{280, 281}, kFocusRecurGrid1, 1};
  }
  const bool hasDay = rec.RecurDay != 0;
  if (rec.RecurMonth == 0 && rec.RecurDay == 0 && rec.EveryMonths == 0 && rec.EveryDays == 0 && !hasWeekday)
    return {{1782, 1783}, kFocusRecurGrid1, 0};
  if (rec.RecurMonth != 0 && !hasDay && !hasWeekday) return {{299}, kFocusRecurGrid1, 0};
  if (rec.EveryMonths != 0 && rec.RecurMonth != 0 && dayCell.empty()) return {{286, 287}, kFocusRecurGrid1, 0};
  if (rec.EveryMonths > 0 && rec.EveryMonths % 12 == 0) {
    if (rec.RecurDay == 0) rec.RecurDay = uint8_t(DayOf(rec.BeginDate));
    if (rec.RecurMonth == 0) rec.RecurMonth = uint8_t(MonthOf(rec.BeginDate));
    if (rec.EveryMonths == 12) rec.EveryMonths = 0;
  } else if (rec.EveryMonths > 0 && rec.RecurDay == 0 && rec.RecurMonth == 0) {
    rec.RecurDay = uint8_t(DayOf(rec.BeginDate));
  }
  if (rec.EveryMonths > 11 && rec.EveryMonths % 12 != 0) return {{2051, 2052}, kFocusRecurEdit2, -1};
  if (!endDateShown) rec.EndDate = rec.BeginDate;
  rec.RemindDate = 0;
  switch (rec.EveryMonths) {
    case 1: case 5: case 7: case 8: case 9: case 10: case 11:
      return {{288}, kFocusRecurEdit2, -1};
    default:
      break;
  }
  if (rec.EveryDays > 0 && rec.RecurDay != 0) return {{297, 298}, kFocusRecurGrid1, 1};
  if (rec.EveryDays > 0 && rec.SkipWeekends != 0) return {{295, 296}, kFocusNoWeekends, -1};
  if (rec.RecurMonth != 0) {
    const bool zeroDay = dayCell == "0";
    const bool negativeAlone = !dayCell.empty() && dayCell[0] == '-' && !hasWeekday;
    const int leapDays = DaysInMonth(rec.RecurMonth, 2000);
    if (zeroDay || negativeAlone || (rec.RecurDay > leapDays && rec.RecurDay != 32)) return {{283}, kFocusRecurGrid1, 1};
  }
  if (rec.DaysInEvent == 0) return {{317}, kFocusDurEdit, -1};
  return {};
}

char EntryKindFromAmounts(const TCardRecord& card) {
  char mark = 'X';
  if (card.Retainer.value() != 0) mark = 'R';
  if (card.ContingentPercent.value() != 0) mark = 'C';
  if (card.FixedFee.value() != 0) mark = 'F';
  return mark;
}

void SetProjectLinkFields(TEventRecord& rec, const TCardRecord& card, int16_t rateLevel, bool logEntry) {
  if (!logEntry || rec.ProjectNum.empty()) return;
  rec.SnoozeTime = rateLevel;
  const std::string matter = TrimStr(card.MatterCode.view());
  if (!matter.empty() && IsNumberText(matter, false)) rec.SnoozeDate = int16_t(ParseReal(matter));
}

void SplitAccountCodes(TEventRecord& rec) {
  rec.GL2Sign = "+";
  TAccountRecord a1, a2;
  int32_t i1 = -1, i2 = -1;
  const char t1 = FindAccountInto(rec.GL1.view(), a1, i1, "SExitAc1") ? a1.TypeLetter : ' ';
  const char t2 = FindAccountInto(rec.GL2.view(), a2, i2, "SExitAc2") ? a2.TypeLetter : ' ';
  if (t1 != t2 && t1 != ' ' && t2 != ' ' && t1 != 0 && t2 != 0)
    rec.GL2Sign = rec.GL1Sign;
  else if (rec.GL1Sign == "+")
    rec.GL2Sign = "-";
}


std::string UserDataFile(std::string_view stem) {
  return DataFilePath(Paths.DataDir.view(), std::string(stem) + SafeNamePart(State.CurrentUserInitials.view()));
}

// ---------------------------------------------------------------------------
// The form's save

TWinControl* TSchedEdit::FocusControl(int focus) {
  switch (focus) {
    case kFocusBeginDate: return BeginDate;
    case kFocusEndDate: return EndDate;
    case kFocusSubDate: return SubDate1;
    case kFocusDescription: return Description;
    case kFocusGL1: return GL1;
    case kFocusAmount: return Amount;
    case kFocusCheckNum: return CheckNum;
    case kFocusEventType: return EventType;
    case kFocusBeginTime: return BeginTime;
    case kFocusEndTime: return EndTime;
    case kFocusAlarmTime: return AlarmTime;
    case kFocusRecurGrid1: return RecurGrid1;
    case kFocusRecurGrid2: return RecurGrid2;
    case kFocusRecurEdit2: return RecurEdit2;
    case kFocusNoWeekends: return NoWkndCheckBox;
    case kFocusDurEdit: return DurEdit;
    case kFocusEmplye: return Emplye;
    case kFocusJobNum: return JobNum;
    case kFocusProject: return Project;
    case kFocusCategory: return Category;
    case kFocusGL2: return GL2;
    default: return nullptr;
  }
}

void TSchedEdit::FocusField(int focus, int column) {
  TWinControl* c = FocusControl(focus);
  if (c == nullptr) return;
  if (column >= 0 && c == RecurGrid1) RecurGrid1->SetCol(column);
  if (c->CanFocus()) c->SetFocus();
  SetActiveControl(c);
  LastRefusedField = focus;
}

bool TSchedEdit::Refuse(int focus, const std::vector<int>& texts, int column) {
  if (!texts.empty()) {
    std::string text;
    for (int n : texts) text += calvenor::GetText(n);
    ShowDialog(text, 0, calvenor::GetText(29));
  }
  FocusField(focus, column);
  return false;
}

void TSchedEdit::CloseEditor() {
  closingItself_ = true;
  if (Modal())
    SetModalResult(ItemSaved ? mrOk : mrCancel);
  else
    Close();
}

std::vector<std::string> TSchedEdit::MemoLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < Description->Lines()->Count(); ++i) lines.push_back(Description->Lines()->Strings(i));
  return lines;
}

void TSchedEdit::OKBtnClick(TObject* Sender) {
  TSaveRun run;
  run.Sender = Sender;
  if (!StartSave(run) || !CheckBeforeComposing(run) || !ComposeDates(run) || !ComposeTimesAndMoney(run) ||
      !ComposeTypeAndTimeOrder(run) || !ComposePeopleAndDescription(run) || !ComposeRepeatRule(run) ||
      !ComposeJobAndHours(run))
    return;
  ComposeMarksAndText(run);
  // The item's file stays held from the write to the end of the after-effects.
  ScopedLocks fileHeld;
  if (!WriteSavedItem(run, fileHeld)) return;
  AfterSave(run);
}

// The save starts: reachable, a user who may change the item, Cancel, and
// the box left runs its exit rules.
bool TSchedEdit::StartSave(TSaveRun& run) {
  TObject* Sender = run.Sender;
  LastRefusedField = 0;
  ItemSaved = false;
  // Reachable, and a user who may change the item.
  if (Sender != CancelBtn && CancelRequested == 0 && !DataFilesReachable()) return false;
  const bool viewOnly =
      Switches.ReadOnlyUser ||
      (EditorOpener.WorkClockView && !(State.CurrentUserInitials == MainConfig.MainUserInitials));
  if (viewOnly) {
    CloseEditor();
    return false;
  }
  // The editor's modes end; a new item of a batch entry asks for the next.
  EditorOpener.OpenedFromView = false;
  if (Sender == OKbtn || Sender == CancelBtn) EditorOpener.EditAccepted = true;
  if (!TypeIs(etTime) && !TypeIs(etNoChargeTime) && !TypeIs(etWorkClock)) EditorOpener.CategoryListStale = true;
  EditorOpener.ReopenEditor = PersonalConfig.BatchEntryMode != 0 && State.NewItem;
  commandKey_ = 0;
  // Cancel: a change is dropped only when the user agrees.
  if (Sender == CancelBtn || CancelRequested != 0) {
    CancelRequested = 0;
    EditorOpener.EditAccepted = false;
    // Text typed into the box just left is a change like any other: one
    // press asks (or, unchanged, closes); none is lost to a silent first
    // press.
    if (FieldEdited) EventChanged = true;
    FieldEdited = false;
    if (EventChanged || TimeSlipEventNum != 0) {
      if (ShowDialog(calvenor::GetText(28), 0, calvenor::GetText(407), calvenor::GetText(408), {}, 2) != 1) {
        return false;
      }
    }
    EditorOpener.ReopenEditor = false;
    closedByCancel_ = true;
    CloseEditor();
    return false;
  }
  run.Suspend = Sender == suspendBtn;
  // The box left: the focus goes to OK, so the box runs its exit rules; one that
  // refuses keeps the caret and stops the save. (An item whose record lock
  // another station holds is never shown: the load closes the editor at
  // once, so no save comes from it.)
  if (OKbtn->CanFocus() && !OKbtn->Focused()) {
    OKbtn->SetFocus();
    if (LastRefusedField != 0) return false;
  }
  return true;
}

// The checks before the record is composed: the billed period, an old log
// item, the delete mark and the category, the description, the first account
// of a ledger entry, and the conflicts of a changed item.
bool TSchedEdit::CheckBeforeComposing(TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  run.Log = State.LogMode;
  run.Zip = WriterState.ZipMode;
  run.BeginRef = TrimStr(BeginDate->Text());
  const bool log = run.Log, zip = run.Zip;
  const std::string& beginRef = run.BeginRef;
  // A date in a period already billed on the card.
  if (!State.NewItem && CheckClosedPeriod(ParseDate(beginRef, beginRef, false))) {
    FocusField(kFocusBeginDate);
    return false;
  }
  // An old log item of the main data directory is not changed from the second one.
  if (log && !Paths.RemoteDir.empty() && !State.InSecondDataDir && rec.HomeRecNum != 0 &&
      (!State.NewItem || (LoadedRec.BeginDate != 0 && LoadedRec.BeginDate < State.Today - 28))) {
    ShowDialog(calvenor::GetText(1550) + calvenor::GetText(1551), 0, calvenor::GetText(29));
    CloseEditor();
    return false;
  }
  // The delete mark; the category (the quick alarm's time) runs its exit rules.
  rec.Deleted = DeleteBtn->Checked() ? 1 : 0;
  if (rec.Deleted != 0) {
    Amount->SetText("");
    Tax->SetText("");
    Advance->SetText("");
  }
  Billing.CategoryReapply = false;
  Billing.DescCategoryMatch = 0;
  if (EditorOpener.QuickAlarmMode)
    FieldExit(AlarmTime);
  else
    FieldExit(Category);
  Billing.CategoryReapply = true;
  if (LastRefusedField != 0) return false;
  run.Memo = MemoLines();
  const std::vector<std::string>& memo = run.Memo;
  // A description is needed (not for Suspend).
  bool& anyText = run.AnyText;
  anyText = false;
  for (size_t i = 0; i < memo.size() && i < 5; ++i)
    if (!TrimStr(memo[i]).empty()) anyText = true;
  if (!run.Suspend && !anyText) {
    Refuse(kFocusDescription, {214});
    return false;
  }
  // A general-ledger entry names its first account.
  if (GenLedgerMode && TrimStr(GL1->Text()).empty()) {
    Refuse(kFocusGL1, {1274});
    return false;
  }
  // Conflicts with the people's other items.
  std::vector<std::string> refusedPeople;
  if (!log && !zip && !DeleteBtn->Checked() && !RecurCheckBox->Checked()) {
    std::string group = PickedGroupCode;
    ParseEmployeeList(UpperCaseStr(TrimStr(Emplye->Text())), MainConfig, rec, group, refusedPeople);
    const bool modified = BeginDate->Modified() || EndDate->Modified() || BeginTime->Modified() ||
                          EndTime->Modified() || Emplye->Modified();
    if (run.Sender != ConflictAccept && (State.NewItem || modified || PeopleChanged) &&
        (EditorOpener.DropStartDay == -1 || EditorOpener.DropStartDay != day_)) {
      const int32_t day = ParseDate(beginRef, beginRef, false);
      TConflictCheck check;
      check.EditRecNum = State.NewItem ? 0 : EditRecNum;  // the item never clashes with itself
      check.LoadedItemFlags = rec.ItemFlags;
      const TEventRecord keep = rec;
      const bool found = day > 0 && day != 32767 &&
                         CheckConflicts(ParseTime(TrimStr(BeginTime->Text())), ParseTime(TrimStr(EndTime->Text())),
                                        keep.Employees, day, check);
      rec = keep;
      if (found) {
        TStrings* lines = ConflictListBox->Items();
        lines->BeginUpdate();
        lines->Clear();
        for (const std::string& line : ConflictList) lines->Add(line);
        lines->EndUpdate();
        ConflictBox->Show();
        ConflictBox->BringToFront();
        if (OKbtn->Visible()) OKbtn->SetEnabled(false);
        if (ConflictChange->CanFocus()) ConflictChange->SetFocus();
        LastRefusedField = kFocusConflicts;
        return false;
      }
    }
  }
  return true;
}

// Group code and marks, the dates and the reminder date.
bool TSchedEdit::ComposeDates(const TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const bool log = run.Log;
  const std::string& beginRef = run.BeginRef;
  // Group code, bill suppression and the recurring mark.
  rec.GroupCode = PickedGroupCode.substr(0, 3);
  rec.SuppressOnBills = SuppressBox->Checked() ? 1 : 0;
  rec.Recurring = RecurCheckBox->Checked() ? 1 : 0;
  // Dates.
  // A day alone takes its month and year from the text the box entered
  // last had on entry.
  int32_t begin = ParseEnteredDate(beginRef, EntryText, true);
  if (begin == 32767) {
    rec.BeginDate = 0;
    FocusField(kFocusBeginDate);
    return false;
  }
  if (begin == 0) {
    Refuse(kFocusBeginDate, {213});
    return false;
  }
  rec.BeginDate = int16_t(begin);
  if (EndBeforeBeginAccepted != 0) EndDate->SetText(FormatDate(begin + 1, false, true));
  const std::string endText = TrimStr(EndDate->Text());
  int32_t end = ParseEnteredDate(endText, beginRef, true);
  if (end == 32767) {
    rec.EndDate = rec.BeginDate;
    FocusField(kFocusEndDate);
    return false;
  }
  if (end == 0) end = begin;
  if (begin > end) {
    if (EndDateBox->Visible()) {
      Refuse(kFocusEndDate, {211});
      return false;
    }
    end = begin;
  }
  if (!EndDateBox->Visible() && EndBeforeBeginAccepted == 0) end = begin;
  rec.EndDate = int16_t(end);
  // The reminder date: at most 255 days before the begin date.
  // A proposal still shown in the focused box (saved by a key without
  // leaving it) was neither typed nor picked.
  if (ReminderProposed && !FieldEdited && ActiveControl() == SubDate1) SubDate1->SetText("");
  int32_t remind = rec.Recurring != 0 ? 0 : ParseEnteredDate(TrimStr(SubDate1->Text()), beginRef, true);
  if (remind == 32767) {
    rec.RemindDate = 0;
    FocusField(kFocusSubDate);
    return false;
  }
  rec.RemindDate = int16_t(remind);
  if (!log && remind != 0 && !(begin - 255 <= remind && remind < begin)) {
    Refuse(kFocusSubDate, {200});
    return false;
  }
  return true;
}

// Times, amount, advance, rate, tax, payee, cheque number and accounts.
bool TSchedEdit::ComposeTimesAndMoney(const TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const bool log = run.Log;
  // Times.
  const bool timed = !log || TypeIs(etTime) || TypeIs(etNoChargeTime) || TypeIs(etWorkClock);
  rec.Category = UpperCaseStr(TrimStr(Category->Text())).substr(0, 12);
  if (timed) {
    if (!TimeTextValid(BeginTime->Text()) || !TimeTextValid(EndTime->Text())) {
      Refuse(TimeTextValid(BeginTime->Text()) ? kFocusEndTime : kFocusBeginTime, {2121});
      return false;
    }
    const int bt = ParseTime(TrimStr(BeginTime->Text()));
    const int et = ParseTime(TrimStr(EndTime->Text()));
    rec.BeginTime = int16_t(bt);
    rec.EndTime = int16_t(et);
  } else {
    rec.BeginTime = rec.EndTime = 0;
  }
  // Amount.
  const std::string amountText = TrimStr(Amount->Text());
  if (!amountText.empty() && !IsNumberText(amountText, true)) {
    FocusField(kFocusAmount);
    return false;
  }
  double amount = amountText.empty() ? 0 : ParseReal(amountText);
  if (!TypeNameIs(etAdjustment)) amount = std::fabs(amount);
  rec.Amount = CutToCents(amount);
  // The advance of a payment of a project.
  if ((State.NewItem || Switches.AdvanceAllowed) && log && !TrimStr(Project->Text()).empty() && TypeIs(etPayment)) {
    const double advance = BoxValue(TrimStr(Advance->Text()));
    rec.Advance = advance < 0 ? 0.0 : advance;
  }
  // A log item with money needs its amount.
  if (log && rec.Amount.value() == 0 && rec.Deleted == 0 && !TypeIs(etTime) && !TypeIs(etNoChargeTime) && !TypeIs(etLongNote) &&
      !TypeIs(etWorkClock)) {
    Beep();
    FocusField(kFocusAmount);
    return false;
  }
  // Rate, tax rate, tax and payee.
  for (auto [box, field] : {std::pair{Rate, &rec.Rate}}) {
    const std::string t = TrimStr(box->Text());
    if (!t.empty() && !IsNumberText(t, true)) {
      FocusField(kFocusAmount);
      return false;
    }
    *field = t.empty() ? 0.0 : ParseReal(t);
  }
  auto shownNumber = [](TGroupBox* group, TMaskEdit* box) {
    const std::string t = TrimStr(box->Text());
    return group->Visible() && !t.empty() ? BoxValue(t) : 0.0;
  };
  rec.TaxRate = shownNumber(TaxRateBox, TaxRate);
  rec.Tax = shownNumber(TaxBox, Tax);
  rec.Payee = TrimStr(payee->Text()).substr(0, 25);
  // Cheque number.
  const std::string cheque = TrimStr(CheckNum->Text());
  const std::string deposit = calvenor::GetText(998).size() > 2 ? calvenor::GetText(998).substr(2) : "";
  const std::string withdrawal = calvenor::GetText(999).size() > 2 ? calvenor::GetText(999).substr(2) : "";
  if (TypeNameIs(etCheque) && cheque.empty()) {
    Refuse(kFocusCheckNum, {1000});
    return false;
  }
  if (!cheque.empty()) {
    if (UpperCaseStr(cheque) == UpperCaseStr(deposit)) {
      rec.CheckNum = -32000;
    } else if (UpperCaseStr(cheque) == UpperCaseStr(withdrawal)) {
      rec.CheckNum = -32001;
    } else {
      if (!IsNumberText(cheque, true)) {
        FocusField(kFocusCheckNum);
        return false;
      }
      rec.CheckNum = int32_t(ParseReal(cheque));
    }
  } else {
    rec.CheckNum = 0;
    const std::string gl1 = TrimStr(GL1->Text());
    if (log && !TypeIs(etCheque) && !gl1.empty()) rec.CheckNum = gl1[0] == '+' ? -32000 : -32001;
  }
  // Accounts.
  GL1->SetText(UpperCaseStr(TrimStr(GL1->Text())));
  GL2->SetText(UpperCaseStr(TrimStr(GL2->Text())));
  rec.GL1Sign.clear();
  rec.GL2Sign.clear();
  rec.GL1.clear();
  rec.GL2.clear();
  const std::string gl1 = GL1->Text(), gl2 = GL2->Text();
  if (UpperCaseStr(TrimStr(EventType->Text())) == UpperCaseStr(TrimStr(EventTypeNameText(etCheque)))) {
    if (gl1.size() >= 2) rec.GL1 = gl1.substr(0, 12);
    if (gl2.size() >= 2) rec.GL2 = gl2.substr(0, 12);
    rec.GL1Sign = (rec.CheckNum > 0 || rec.CheckNum == -32001) ? "-" : "+";
    if (!rec.GL2.empty()) SplitAccountCodes(rec);
  } else {
    if (gl1.size() >= 2) {
      rec.GL1Sign = gl1.substr(0, 1);
      rec.GL1 = gl1.substr(1, 12);
    }
    if (gl2.size() >= 2) {
      rec.GL2Sign = gl2.substr(0, 1);
      rec.GL2 = gl2.substr(1, 12);
    }
  }
  return true;
}

// The alarm and check marks, the type, and the order of the times.
bool TSchedEdit::ComposeTypeAndTimeOrder(TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const bool log = run.Log, zip = run.Zip;
  // The alarm, the priority and the check marks.
  if (!log && !zip) {
    if (!TimeTextValid(AlarmTime->Text())) {
      Refuse(kFocusAlarmTime, {2121});
      return false;
    }
    const int alarm = ParseTime(TrimStr(AlarmTime->Text()));
    rec.AlarmTime = int16_t(alarm);
  }
  if (rec.EndTime == 0) rec.EndTime = rec.BeginTime;
  const std::string prio = Priority->Text();
  rec.Priority = (prio.empty() || prio == " ") ? 'z' : prio[0];
  rec.IsPrivate = PrivateBtn->Checked() ? 1 : 0;
  if (EventLockBtn->Visible()) rec.Locked = EventLockBtn->Checked() ? 1 : 0;
  rec.ItemFlags = uint8_t((rec.ItemFlags & ~1u) | (BannerCheckBox->Checked() ? 1u : 0u));
  rec.Glyph = TrimStr(glyph->Text()).substr(0, 8);
  rec.DragForward = DragCheckBox->Checked() ? 1 : 0;
  // Type.
  int& typeNum = run.TypeNum;
  typeNum = 0;
  const std::string typeText = UpperCaseStr(TrimStr(EventType->Text()));
  for (int k = 1; k <= 17; ++k) {
    if (k == 15) continue;
    if (log ? k < 9 : k > 8) continue;
    if (!typeText.empty() && typeText == UpperCaseStr(TrimStr(EventTypeNameText(k)))) typeNum = k;
  }
  if (typeNum == 0) {
    EventType->SetEnabled(true);
    Refuse(kFocusEventType, {225});
    return false;
  }
  rec.EventType = typeText[0];
  // Types of one day end on their begin date.
  if ((typeNum == 1 || typeNum == 4 || typeNum == 5 || typeNum == 8 || typeNum == 10 || typeNum == 11) &&
      EndBeforeBeginAccepted == 0 && rec.Recurring == 0)
    rec.EndDate = rec.BeginDate;
  // Time order.
  if (rec.Deleted == 0) {
    const char type3 = MainConfig.EventTypeName3.empty() ? 0 : char(std::toupper(MainConfig.EventTypeName3.str()[0]));
    if (rec.BeginTime > rec.EndTime && rec.BeginTime != 2400 &&
        (rec.BeginDate == rec.EndDate || (type3 != 0 && rec.EventType == type3))) {
      Refuse(kFocusEndTime, {148});
      return false;
    }
    if (rec.EndTime > 0 && rec.BeginTime == 0) {
      Refuse(kFocusEndTime, {161});
      return false;
    }
    if (!log && !zip && AlarmTimeBox->Visible()) {
      if (rec.BeginTime < rec.AlarmTime && rec.BeginTime != 0 && rec.AlarmTime != 2400) {
        Refuse(kFocusAlarmTime, {212});
        return false;
      }
      if (rec.AlarmTime != 0 && rec.EndDate == State.Today && LocalTimeHHMM() >= rec.AlarmTime) {
        Refuse(kFocusAlarmTime, {289});
        return false;
      }
    }
  }
  return true;
}

// People, owner and project, and the description lines to store.
bool TSchedEdit::ComposePeopleAndDescription(TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const std::vector<std::string>& memo = run.Memo;
  // People.
  if (!NormaliseEmployees()) {
    FocusField(kFocusEmplye);
    return false;
  }
  // Owner and project.
  rec.Owner = LoadedOwner.empty() ? State.CurrentUserInitials.str() : LoadedOwner;
  rec.ProjectNum = UpperCaseStr(TrimStr(Project->Text())).substr(0, 12);
  rec.RespEmployee = rec.ProjectNum.empty() ? std::string() : Records.CardRec.RespEmployee.str();
  // The description, kept in memory: at most 16 lines of the record's
  // width; a longer line of the box takes as many as it needs.
  std::vector<std::string> kept;
  if (run.Log && run.TypeNum == etLongNote) {
    kept = memo;
  } else {
    for (const std::string& line : memo)
      for (std::string& part : WrapDescriptionLine(line)) kept.push_back(std::move(part));
  }
  for (size_t i = 16; i < kept.size(); ++i)
    if (!TrimStr(kept[i]).empty()) {
      ShowDialog(calvenor::GetText(201) + " 16.", 0, calvenor::GetText(29));
      FocusField(kFocusDescription);
      return false;
    }
  std::vector<std::string>& lines = run.Lines;
  lines.clear();
  run.LongNote = run.Log && run.TypeNum == etLongNote;
  const bool longNote = run.LongNote;
  for (size_t i = 0; i < 16; ++i) {
    const std::string line = i < kept.size() ? kept[i] : std::string();
    if (longNote) {
      auto [first, second] = WrapLongNoteLine(line);
      lines.push_back(first);
      lines.push_back(second);
    } else if (i < kept.size()) {
      lines.push_back(line);
    }
  }
  return true;
}

// The repeat fields and rule, and the span of the item.
bool TSchedEdit::ComposeRepeatRule(const TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const int typeNum = run.TypeNum;
  // Repeat fields.
  {
    const std::string monthCell = UpperCaseStr(TrimStr(RecurGrid1->Cells(0, 1)));
    int month = 0;
    for (int m = 1; m <= 12; ++m)
      if (!monthCell.empty() && monthCell == UpperCaseStr(MonthAbbrevText(m))) month = m;
    if (month == 0 && !monthCell.empty()) {
      if (std::isdigit(static_cast<unsigned char>(monthCell[0])) && IsNumberText(monthCell, false)) {
        month = int(ParseReal(monthCell));
      } else {
        Refuse(kFocusRecurGrid1, {282}, 0);
        return false;
      }
    }
    rec.RecurMonth = uint8_t(std::clamp(month, 0, 12));
    rec.RecurDay = uint8_t(std::clamp(std::abs(WholeValue(RecurGrid1->Cells(1, 1))), 0, 32));
    rec.EveryDays = int16_t(std::clamp(WholeValue(RecurEdit1->Text()), 0, 32767));
    rec.EveryMonths = uint8_t(std::clamp(WholeValue(RecurEdit2->Text()), 0, 255));
    rec.DaysInEvent = IsNumeric(DurEdit->Text()) ? uint8_t(std::clamp(WholeValue(DurEdit->Text()), 0, 255)) : 1;
    rec.Holiday = HolidayCheckBox->Checked() ? 1 : 0;
    rec.SkipWeekends = NoWkndCheckBox->Checked() ? 1 : 0;
    SetProjectLinkFields(rec, Records.CardRec, Billing.RateLevelInUse, State.LogMode);
    // The repeat rule of a recurring item.
    if (rec.Recurring != 0) {
      TRepeatCells cells;
      cells.Day = RecurGrid1->Cells(1, 1);
      for (int i = 0; i < 7; ++i) cells.Weekdays[size_t(i)] = RecurGrid2->Cells(i, 1);
      const TSaveRefusal r = CheckRepeatRule(cells, rec, EndDateBox->Visible());
      if (r.Focus != 0) {
        Refuse(r.Focus, r.Texts, r.Column);
        return false;
      }
      if (rec.DaysInEvent > 1 && (typeNum == 1 || typeNum == 4 || typeNum == 5 || typeNum == 8)) {
        Refuse(kFocusDurEdit, {318});
        return false;
      }
    }
  }
  // Span.
  if (rec.Recurring == 0 && rec.EndDate - rec.BeginDate > 254 &&
      !(rec.BeginDate == RecurRangeFirstDay() && rec.EndDate == RecurRangeLastDay())) {
    if (EndDateBox->Visible()) {
      Refuse(kFocusEndDate, {219});
      return false;
    }
    rec.EndDate = rec.BeginDate;
  }
  if ((typeNum == 1 || typeNum == 4 || typeNum == 5) && rec.Recurring == 0 && EndBeforeBeginAccepted == 0)
    rec.EndDate = rec.BeginDate;
  rec.JobFlag = 1;
  return true;
}

// Job number and hours.
bool TSchedEdit::ComposeJobAndHours(const TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const bool log = run.Log;
  // Job number.
  const std::string jobText = RemoveSpaces(JobNum->Text());
  if (Switches.UseJobOrders && !jobText.empty()) {
    if (!IsNumberText(jobText, true)) {
      FocusField(kFocusJobNum);
      return false;
    }
    if (!log && rec.BeginTime == 0 && Switches.TimeRequired) {
      if (ShowDialog(calvenor::GetText(1520), 0, calvenor::GetText(407), calvenor::GetText(408), {}, 2) != 2) {
        FocusField(kFocusBeginTime);
        return false;
      }
      rec.JobFlag = 0;
      EditorOpener.ProjectListRequest = 0;
    }
    std::string taken = jobText;
    if (State.NewItem && !log) {
      const TJobNumberResult r = NextJobNumber(true, jobText);
      if (r.Done) {
        taken = r.Text;
        JobNum->SetText(r.Text);
      }
    }
    rec.JobNum = int32_t(ParseReal(taken));
  }
  // Hours.
  rec.Hours = 0.0;
  if (log && (TypeIs(etTime) || TypeIs(etExpense) || TypeIs(etNoChargeTime) || TypeIs(etWorkClock))) {
    const std::string hours = TrimStr(AlarmTime->Text());
    if (!hours.empty()) {
      if (!IsNumberText(hours, true)) {
        FocusField(kFocusAlarmTime);
        return false;
      }
      rec.Hours = ParseReal(hours);
    }
  }
  return true;
}

// The marks, stamps and description lines that complete the record.
void TSchedEdit::ComposeMarksAndText(TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const bool log = run.Log, zip = run.Zip;
  const std::vector<std::string>& lines = run.Lines;
  const bool longNote = run.LongNote;
  // Bill mark, project amounts, entry stamp and colour.
  if (rec.Recurring != 0) RepaintViews = 1;
  rec.BillMark = '-';
  // Only a Charge Client box the user sees decides: the buttons of a hidden
  // box say nothing about the entry.
  if (ChargeBox->Visible() && NoChargeBtn->Checked() && Billing.ProjectLoaded)
    rec.BillMark = EntryKindFromAmounts(Records.CardRec);
  if (State.NewItem && Billing.ProjectLoaded) rec.ProjectAmount = Records.CardRec.Balance;
  if (TypeIs(etTime) && !rec.ProjectNum.empty()) rec.HoursAmount = rec.Hours.value() * Billing.EntryRate;
  // An item zipped before and zipped again is taken back from the log: it
  // keeps its entry stamp, by which its log copy is found.
  run.Unzipping = zip && (LoadedItemFlags & 4u) != 0;
  const bool unzipping = run.Unzipping;
  if (State.NewItem || (zip && !unzipping) || WriterState.CloneMode) {
    rec.EntryDate = int16_t(State.Today);
    rec.EntryTime = int16_t(LocalTimeHHMM());
  }
  if (State.NewItem && log && Records.TimeSlipRec.Running != 0) rec.TimeSlipFlag = 1;
  rec.ColorLetter = EditorColorLetter;
  EditorBillMark = rec.BillMark;
  EditorOpener.ChangedFirstDay = std::min<int32_t>(EditorOpener.ChangedFirstDay, rec.BeginDate);
  EditorOpener.ChangedLastDay = std::max<int32_t>(EditorOpener.ChangedLastDay, rec.EndDate);
  glyph->SetText(TrimStr(glyph->Text()));
  // The description lines, leading empty lines removed.
  for (auto& d : rec.Description) d.clear();
  size_t first = 0;
  if (run.AnyText)
    while (first < lines.size() && first < 16 && lines[first].empty()) {
      if (longNote) {
        if (first + 1 < lines.size() && lines[first + 1].empty()) {
          first += 2;
          continue;
        }
        break;
      }
      ++first;
    }
  for (size_t i = 0; i < 16 && first + i < lines.size() && (!longNote || first + i < 16 + first); ++i)
    rec.Description[i] = lines[first + i].substr(0, 41);
  WriterState.HasCompanion = false;
  if (longNote) {
    WriterState.HasCompanion = true;
    for (size_t i = 0; i < 16; ++i) {
      const size_t at = first + 16 + i;
      WriterState.CompanionLines[i] = at < lines.size() ? lines[at].substr(0, 41) : std::string();
    }
  }
  if (!State.NewItem) UpdateRevisionLines(rec, Switches.RevisionLines);
  if (rec.Deleted != 0) {
    const int now = LocalTimeHHMM();  // may move Today across midnight first
    AddChangeStamp(rec, State.CurrentUserInitials.view(), State.Today, now);
  }
  // Today's alarms, once the record is complete.
  run.AlarmToday = !log && !zip && rec.BeginDate == State.Today;
}

// The write: nothing when the item's file was replaced since the item was
// read, or when the writer refused (it said why); the editor then stays open.
bool TSchedEdit::WriteSavedItem(const TSaveRun& run, ScopedLocks& fileHeld) {
  TEventRecord& rec = Records.EventRec;
  const bool zip = run.Zip, unzipping = run.Unzipping;
  // The item's file held from here to the write: when file maintenance put
  // a compacted or restored file in its place since the item was read, the
  // record number no longer leads to it, and nothing is written.
  if (!State.NewItem && EditRecNum != 0 && LoadedFileId.inode != 0) {
    const std::string itemFile = ResolveDataPath(Paths.EditEventPath.view());
    const bool inSchedule = itemFile == ResolveDataPath(Paths.SchedPath.view());
    if (!fileHeld.Take(inSchedule ? "SCHED" : "LOG", "SEOKF")) {
      LastRefusedField = kFocusNotSaved;
      return false;
    }
    platform::FileId now;
    (void)platform::GetFileId(itemFile, now);
    if (!(now == LoadedFileId)) {
      ShowDialog(calvenor::GetText(2324), 0, calvenor::GetText(29));
      RepaintViews = 1;
      EditorOpener.ReopenEditor = false;
      CloseEditor();
      return false;
    }
  }
  bool saved = true;
  if (!(EditorOpener.DropInProgress && !zip && !WriterState.CloneMode)) {
    WriterState.CalRecNum = EditRecNum;
    if (unzipping) {
      // The schedule item as it stands, put back zipped should its log copy
      // not be taken back.
      TEventRecord zipped;
      const bool read = ReadCalRecordInto(Paths.SchedPath.view(), WriterState.CalRecNum, zipped, "SEOK").ok();
      rec.ItemFlags = uint8_t(rec.ItemFlags & ~4u);
      saved = read && WriteCalRecord(Paths.SchedPath.view(), WriterState.CalRecNum, "SEOK").ok();
      if (saved) {
        const TEventRecord unzipped = rec;
        // A log copy that is not found (or not one alone) was named to the
        // user and is left as it is; the schedule item is taken back anyway.
        // One that could not be taken back (the user was told why) keeps
        // the item zipped, as the log still holds it.
        switch (DeleteLinkedLogEntry()) {
          case TLinkedCopyUndo::kTakenBack:
            break;
          case TLinkedCopyUndo::kNotFound:
            (void)WriteTraceLine("SEOK unzip: no single log copy");
            break;
          case TLinkedCopyUndo::kFailed:
            (void)WriteCalRecordFrom(Paths.SchedPath.view(), WriterState.CalRecNum, zipped, "SEOK");
            saved = false;
            break;
        }
        Records.EventRec = unzipped;
      } else if (read) {
        // The record may have been written in part: it is put back as read.
        (void)WriteCalRecordFrom(Paths.SchedPath.view(), WriterState.CalRecNum, zipped, "SEOK");
      }
    } else {
      if (zip || WriterState.CloneMode) {
        rec.EntryDate = int16_t(State.Today);
        rec.EntryTime = int16_t(LocalTimeHHMM());
        rec.Owner = State.CurrentUserInitials;
      }
      TWriteRequest write;
      write.Record = rec;
      write.NewItem = State.NewItem;
      write.ZipMode = WriterState.ZipMode;
      write.CloneMode = WriterState.CloneMode;
      write.OneTimeCopy = OneTimeCopy != 0;
      // The series gives up the day of the occurrence the copy was made of.
      write.OccurrenceDay = occurrenceDay_;
      write.EditRecNum = WriterState.EditRecNum;
      write.CalRecNum = EditRecNum;
      write.SelectedRecNum = WriterState.SelectedRecNum;
      write.ZipLinkKey = zip ? LoadedOwner + std::to_string(WriterState.SavedEntryDate) +
                                   std::to_string(WriterState.SavedEntryTime)
                             : rec.Owner.str() + std::to_string(rec.EntryDate) + std::to_string(rec.EntryTime);
      const TWriteOutcome written = WriteEvent(write);
      // The editor goes on with the item as written, and its pick.
      Records.EventRec = written.Record;
      WriterState.SelectedRecNum = written.SelectedRecNum;
      saved = written.Saved;
    }
  }
  if (!saved) {
    // Nothing was written (the writer said why): the editor stays open.
    LastRefusedField = kFocusNotSaved;
    return false;
  }
  ItemSaved = true;
  return true;
}

// After the write: today's alarms, the time slip, the views, the batch
// entry, the description kept, the backup of an ended log month; the editor
// closes.
void TSchedEdit::AfterSave(const TSaveRun& run) {
  TEventRecord& rec = Records.EventRec;
  const bool suspend = run.Suspend, log = run.Log;
  const std::vector<std::string>& memo = run.Memo;
  if (run.AlarmToday) {
    const std::string people = UpperCaseStr(TrimStr(Emplye->Text()));
    const uint8_t index = LastEmployeeSlot(people, MainConfig.EmployeeInitials);
    if (EventMatches(rec, uint8_t(index), people, TrimStr(Project->Text()), 0, 0)) UpdateTodayAlarms(rec, WriterState.CalRecNum);
  }
  // The time slip.
  TTimeSlipRecord& slip = Records.TimeSlipRec;
  if (slip.Running != 0 || SlipRunningAtLoad != 0 || suspend) {
    bool park = suspend;
    if (SlipRunningAtLoad != 0 && slip.Running == 0 && !suspend) {
      slip.EventNum = 0;
      slip.Running = 0;
    }
    if (!suspend && rec.Deleted == 0 && slip.EventNum != 0) {
      if (ShowDialog(calvenor::GetText(1642) + calvenor::GetText(1643), 0, calvenor::GetText(407),
                     calvenor::GetText(408), {}, 1) == 1) {
        ResetStopwatch();
        (void)TimeSlipFile(TimeSlipSlot, 'W');
      } else {
        park = true;
      }
    }
    if (park) {
      ToggleTimeSlipRun();
      slip.EventNum = WriterState.CalRecNum;
      slip.Label = !rec.ProjectNum.empty() ? rec.ProjectNum.str()
                                           : ("\"" + rec.Description[0].str().substr(0, 10) + "\"").substr(0, 12);
      slip.SlipDate = rec.BeginDate;
    }
    if (TimeSlipEventNum == 0 && (slip.Running != 0 || suspend)) {
      TimeSlipEventNum = -1;
      TimeSlipSlot = 99;
    }
    if (rec.Deleted != 0) {
      slip.EventNum = 0;
      slip.Running = 0;
    }
    const IoStatus st = TimeSlipFile(TimeSlipSlot, 'W');
    if (!st.ok()) (void)WriteTraceLine("SEOK TMSLP not written");
  }
  // The views repaint a changed month.
  if (MonthOf(day_) == MonthOf(rec.BeginDate) || MonthOf(day_) == MonthOf(rec.EndDate))
    DataChanged = 1;
  // Batch entry: the next item's presets.
  if (PersonalConfig.BatchEntryMode != 0 && State.NewItem) {
    TEntryPreset& p = EditorOpener.NextEntryPreset;
    p.BeginDate = rec.BeginDate;
    p.EndDate = rec.EndDate;
    p.TypeLetter = rec.EventType;
    p.ProjectNum = rec.ProjectNum.str();
    p.Employee = rec.Employees[0].str();
    p.Category = rec.Category.str();
  }
  // The description kept for the next item that asks for the same one.
  if (!memo.empty() && !memo[0].empty()) SaveSameDescription();
  // A log month that has ended is backed up once it was changed.
  if (Switches.DailyBackup && log) {
    const int32_t monthStart = rec.BeginDate - DayOf(rec.BeginDate) + 1;
    if (monthStart + DaysInMonth(MonthOf(rec.BeginDate), YearOf(rec.BeginDate)) < State.Today)
      (void)BackupAllFiles(kBackupDaily, 2);
  }
  // Closed.
  CloseEditor();
}

bool TSchedEdit::NormaliseEmployees() {
  Emplye->SetText(UpperCaseStr(TrimStr(Emplye->Text())));
  std::vector<std::string> refused;
  std::string group = PickedGroupCode;
  const std::string expanded = ParseEmployeeList(Emplye->Text(), MainConfig, Records.EventRec, group, refused);
  if (!refused.empty()) {
    ShowDialog(calvenor::GetText(2120) + " " + refused[0] + ".", 0, calvenor::GetText(29));
    return false;
  }
  PickedGroupCode = group;
  Records.EventRec.GroupCode = PickedGroupCode.substr(0, 3);
  Emplye->SetText(expanded);
  return CheckEventEmployees();
}

void TSchedEdit::SaveSameDescription() {
  TStringList lines;
  for (const std::string& l : MemoLines()) lines.Add(l);
  const std::string text = lines.Text();
  // Written over the old text and cut to its new length rather than
  // emptied first: a file emptied and written again is put on the disk at
  // once by some file systems, which would make every save wait for it.
  platform::File file;
  IoStatus st = file.OpenOrCreate(UserDataFile("SAMEDESC."));
  if (st.ok()) st = file.WriteAt(0, text.data(), text.size());
  if (st.ok()) st = file.Resize(int64_t(text.size()));
  const IoStatus closed = file.Close();
  if (!st.ok() || !closed.ok()) (void)WriteTraceLine("SEOK SAMEDESC not written");
}

}  // namespace calvenor
