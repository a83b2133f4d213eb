// The event editor's field entry and exit: what each box does when the
// caret moves into it and out of it (recall of the last value typed,
// parsing, corrections of related boxes, refusals with the caret kept in the
// box), the project card lookup and the description template.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/categories.h"
#include "events/conflicts.h"
#include "events/eventtypes.h"
#include "events/jobnum.h"
#include "events/notices.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/files.h"

namespace calvenor {

using namespace platform;

namespace {


// Only the bare letter counts, so a name that starts with S is taken as typed. The test trims
// nothing itself, and a blank after the letter defeats it.
bool IsS(const std::string& v) { return v == "S" || v == "s"; }

// Slot n (1..12) of the last values typed.
ShortString<12>& RecentSlot(int n) {
  // The table holds addresses inside the shared record, so assigning through the returned
  // reference changes Records.RecentIds itself. The exit methods use the bare slot numbers, so
  // inserting or reordering an entry here would silently mix up their recalls.
  TRecentIds& r = Records.RecentIds;
  ShortString<12>* slots[] = {&r.CardId,    &r.Account,   &r.Amount,    &r.Category, &r.People, &r.BeginTime,
                              &r.EndTime,   &r.AlarmTime, &r.Hours,     &r.Rate,     &r.Date,   &r.ChequeNumber};
  // A number out of range lands on an end slot instead of outside the table: 0 gives CardId, 13
  // gives ChequeNumber.
  return *slots[std::clamp(n, 1, 12) - 1];
}

// A value that is not empty is kept in the box's slot.
void Keep(const std::string& value, int slot) {
  // The cut to 12 characters matches the size of the slot. Passing through an empty box leaves the
  // earlier value there to be recalled.
  if (!value.empty()) RecentSlot(slot) = value.substr(0, 12);
}



}  // namespace

// ---------------------------------------------------------------------------
// Binding

void TSchedEdit::BindFieldHandlers() {
  // One enter and one exit handler serve all the boxes bound below, and they tell the boxes apart
  // by comparing Sender. A box added to the form needs a place in these lists and a branch in
  // FieldEnter and FieldExit if it has rules of its own.
  const TNotifyEvent enter = [this](TObject* s) { FieldEnter(s); };
  const TNotifyEvent exit = [this](TObject* s) { FieldExit(s); };
  for (TWinControl* c : std::initializer_list<TWinControl*>{
           JobNum, SubDate1, BeginDate, EndDate, EventType, EmplyeList, Emplye, BeginTime, EndTime, AlarmTime, Project,
           Amount, Rate, oldPayee, payee, CheckNum, GL1, GL2, Tax, TaxRate, Advance, Category, Description}) {
    c->OnEnter = enter;
    c->OnExit = exit;
  }
  // The conflict panel needs no entry step. Its exit hides it again and gives the OK button back.
  ConflictBox->OnExit = exit;
  const TKeyEvent keys = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
  const TKeyPressEvent press = [this](TObject* s, char& k) { Keypress(s, k); };
  for (TWinControl* c : std::initializer_list<TWinControl*>{
           JobNum, SubDate1, BeginDate, EndDate, EventType, EmplyeList, Emplye, BeginTime, EndTime, AlarmTime, Project,
           Amount, Rate, oldPayee, payee, CheckNum, GL1, GL2, Tax, TaxRate, Advance, Category, Description, Priority,
           OKbtn, CancelBtn, glyph, DurEdit, RecurEdit1, RecurEdit2}) {
    c->OnKeyDown = keys;
    // Enter on a button presses it; elsewhere it moves to the next box.
    if (c != OKbtn && c != CancelBtn) c->OnKeyPress = press;
  }
  OnKeyDown = keys;
  OnKeyPress = press;
  // With key preview off, the form's own key handlers don't get a key ahead of the focused
  // control, so one key press doesn't go through KeyDown once for the form and again for the box.
  SetKeyPreview(false);
  OKbtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  CancelBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  suspendBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  ConflictAccept->OnClick = [this](TObject* s) { ConflictButtonClick(s); };
  ConflictChange->OnClick = [this](TObject* s) { ConflictButtonClick(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  TmSlpBtn->OnClick = [this](TObject* s) { TmSlpBtnClick(s); };
  DeleteBtn->OnClick = [this](TObject* s) { DeleteBtnClick(s); };
  Project->OnDblClick = [this](TObject* s) { ProjectDblClick(s); };
  AlarmTime->OnDblClick = [this](TObject* s) { AlarmTimeDblClick(s); };
  ProjectBalLabel->OnClick = [this](TObject* s) { ProjectBalLabelClick(s); };
  calcBtn->OnClick = [this](TObject* s) { calcBtnClick(s); };
  colorBtn->OnClick = [this](TObject* s) { colorBtnClick(s); };
  MakeEditCut->OnClick = [this](TObject* s) { MakeEditCutClick(s); };
  MakeEditCopy->OnClick = [this](TObject* s) { MakeEditCopyClick(s); };
  MakeEditPaste->OnClick = [this](TObject* s) { MakeEditPasteClick(s); };
  BindCommandHandlers();
  PopCalendar = new TPopCalendar(this);
  PopCalendar->SmClndrBox->Hide();
  // A picked date goes into whichever of the three date boxes has the focus. With the focus
  // elsewhere nothing is written, yet the answer is still true.
  PopCalendar->OnDateToField = [this](const std::string& dateText) {
    TWinControl* focused = ActiveControl();
    for (TMaskEdit* box : {BeginDate, EndDate, SubDate1})
      if (focused == box) {
        box->SetText(dateText);
        if (box == SubDate1) {
          // A picked date is a real reminder. Without clearing ReminderProposed, FieldExit could
          // take the date for an untouched proposal and empty the box, because picking is not
          // typing.
          ReminderTyped = true;
          ReminderProposed = false;
        }
      }
    return true;
  };
}

// Titles the calendar after the box it serves, places it for the editor's layout and opens it at
// the date in the box. FieldEnter calls this for the three date boxes; FieldExit hides the
// calendar again.
void TSchedEdit::OpenDateCalendar(TMaskEdit* box) {
  TGroupBox* cal = PopCalendar->SmClndrBox;
  if (box == BeginDate)
    cal->SetText(EndDateBox->Visible() ? BeginDateBox->Caption() : calvenor::GetText(210));
  else if (box == EndDate)
    cal->SetText(EndDateBox->Caption());
  else
    cal->SetText(calvenor::GetText(197));
  // In the compact layout the calendar hangs 2 pixels under its date box. For the reminder it
  // stands above MiscBox instead, in line with EndDateBox: with MiscBox at 300 and a calendar 120
  // high, its top is 300 - 16 - 120 = 164.
  if (CompactEditor != 0) {
    TGroupBox* under = box == BeginDate ? BeginDateBox : EndDateBox;
    const int top = box == SubDate1 ? MiscBox->Top() - 16 - cal->Height() : under->Top() + under->Height() + 2;
    cal->SetBounds(under->Left(), top, cal->Width(), cal->Height());
  } else {
    // At the lower right of the form, ending with the box of check marks:
    // clear of the boxes read before the description and of the
    // description's first lines, a click meant for them never lands on the
    // calendar. What it covers (the picture, the delete mark) comes last.
    const int left = std::max(0, ClientWidth() - cal->Width() - 6);
    // The lower bound of 0 keeps the calendar's upper left corner on the form when the calendar is
    // larger than the space left for it.
    const int top = std::max(0, MiscBox->Top() + MiscBox->Height() - cal->Height());
    cal->SetBounds(left, top, cal->Width(), cal->Height());
  }
  PopCalendar->ShowCalendarForField(TrimStr(box->Text()));
  cal->BringToFront();
}

// ---------------------------------------------------------------------------
// Enter

void TSchedEdit::FieldEnter(TObject* Sender) {
  // The order matters here: proposals are written into the box first, then EntryText is taken,
  // then the text is selected and the box's own preparation runs. Since EntryText already holds
  // the proposal, an exit that compares with it doesn't see an untouched proposal as a change.
  auto* box = dynamic_cast<TWinControl*>(Sender);
  if (box == nullptr) return;
  // For the memo just the first line serves as the entry value; the full description is kept apart
  // in DescriptionAtEntry. A control of another kind gives an empty text.
  auto textOf = [](TWinControl* c) -> std::string {
    if (auto* e = dynamic_cast<TEdit*>(c)) return e->Text();
    if (auto* m = dynamic_cast<TMemo*>(c)) return m->Lines()->Count() > 0 ? m->Lines()->Strings(0) : std::string();
    if (auto* cb = dynamic_cast<TComboBox*>(c)) return cb->Text();
    return {};
  };
  // The entry value, the whole text selected.
  if (Sender == EndDate && TrimStr(EndDate->Text()).empty()) EndDate->SetText(BeginDate->Text());
  if (Sender == SubDate1) ReminderProposed = false;
  if (Sender == SubDate1 && TrimStr(SubDate1->Text()).empty()) {
    const int32_t b = ParseDate(TrimStr(BeginDate->Text()), {}, false);
    // The day before the begin date is proposed. A begin of 1 would give 0, which DateExit reads
    // as no date, and 32767 is the value it treats as refused text, so neither leads to a
    // proposal.
    if (b > 1 && b != 32767) {
      SubDate1->SetText(FormatDate(b - 1, false, true));
      ReminderProposed = true;
    }
  }
  if (Sender == EndTime) {
    // An earlier consent to an end before the begin is dropped when a new item's end is still
    // empty, so TimeExit asks again for the time typed now.
    if (State.NewItem && TrimStr(EndTime->Text()).empty()) EndBeforeBeginAccepted = 0;
    // In the log the begin time is proposed for the three timed types only. For the other log
    // types TimeExit formats the begin box as a plain number, which would be no use as an end
    // time.
    if (TrimStr(EndTime->Text()).empty() && (!State.LogMode || TypeIs(etTime) || TypeIs(etNoChargeTime) || TypeIs(etWorkClock)))
      EndTime->SetText(BeginTime->Text());
  }
  // These three boxes leave EntryText as an earlier box set it. MoneyExit compares with EntryText
  // for the rate alone, so code added there for the other boxes can't rely on it.
  if (Sender != Advance && Sender != Tax && Sender != TaxRate) {
    EntryText = Sender == JobNum ? RemoveSpaces(JobNum->Text()) : textOf(box);
  }
  // The focus the showing puts in a box keeps the selection the load made.
  const bool showing = FirstEnterPending;
  FirstEnterPending = false;
  if (auto* e = dynamic_cast<TEdit*>(box)) {
    if (!showing) e->SelectAll();
    e->SetModified(false);
  } else if (auto* cb = dynamic_cast<TComboBox*>(box)) {
    if (!showing) cb->SelectAll();
  }
  if (Switches.DropDownOnEnter)
    for (TComboBox* cb : {Project, EventType, GL1, GL2, Category})
      if (Sender == cb) cb->SetDroppedDown(true);
  // The Edit menu serves the description only.
  MakeEdit->SetEnabled(Sender == Description);
  // Box by box.
  if (Sender == BeginDate || Sender == EndDate) EnteredFieldText = EntryText;
  if (Sender == BeginDate || Sender == EndDate || Sender == SubDate1) OpenDateCalendar(static_cast<TMaskEdit*>(Sender));
  if (Sender == BeginTime) {
    TimeLineLimit = -1;
    TimeLineEnd = 0;
  }
  if (Sender == EndTime) {
    TimeLineLimit = 2401;
    TimeLineEnd = 1;
  }
  // In the schedule the time line shows the day's busy hours while a time
  // is typed.
  if ((Sender == BeginTime || Sender == EndTime) && !State.LogMode && !TimeLine->Visible()) {
    // The box is shown before painting, and PaintTimeLine settles whether the line itself becomes
    // visible. If it doesn't, the empty box is taken away again. FieldExit undoes the display and
    // brings the category back.
    TimeLineBox->Show();
    PaintTimeLine(0);
    if (!TimeLine->Visible()) TimeLineBox->Hide();
  }
  if (Sender == Category) {
    // Finds out whether the description still begins with the text that belongs to the current
    // category. ApplyCategory returns that text in listed, and the match survives only if the
    // first line starts with it, in either case: "COURT hearing" matches "Court". CategoryExit
    // uses the flag to decide whether the first line may be replaced.
    Billing.DescCategoryMatch = 0;
    SyncBoxes();
    std::string listed;
    ApplyCategory(TrimStr(Category->Text()), 0, listed);
    const std::string first = Description->Lines()->Count() > 0 ? Description->Lines()->Strings(0) : "";
    if (listed.empty() || UpperCaseStr(first).rfind(UpperCaseStr(listed), 0) != 0) Billing.DescCategoryMatch = 0;
  }
  // The forced filling lasts for one stay in the project box; entering the box anew puts the
  // template switches back in charge.
  if (Sender == Project) TemplateForced = false;
  if (Sender == Emplye) PeopleChanged = false;
  if (Sender == Rate) RateTyped = false;
  if (Sender == Description) {
    // The description as it is now, kept in memory for Esc.
    DescriptionAtEntry = MemoLines();
    if (!showing) Description->SetSelLength(0);
    if (State.NewItem && (Description->Lines()->Count() == 0 || Description->Lines()->Strings(0).empty()))
      Description->SetSelStart(0);
  }
  if (Sender == JobNum) {
    MakePrintJob->SetVisible(true);
    // The number is replaced only when NextJobNumber reports it done. EntryText was taken before
    // this step and still holds what the box contained on entry.
    if (!State.LogMode && Switches.UseJobOrders) {
      const TJobNumberResult r = NextJobNumber(false, EntryText);
      if (r.Done) JobNum->SetText(r.Text);
    }
  }
  // Nothing typed into the box yet.
  FieldEdited = false;
}

// ---------------------------------------------------------------------------
// Exit

void TSchedEdit::FieldExit(TObject* Sender) {
  PlanPromptPending = 0;
  // The calendar and the time line are taken down before the Cancel test further on, so they also
  // disappear when the user leaves for the Cancel button.
  if (Sender == BeginDate || Sender == EndDate || Sender == SubDate1) PopCalendar->SmClndrBox->Hide();
  // A box left for the Cancel button is not checked: the user is giving the
  // item up, and a refusal would keep the caret in the box and the editor
  // open. A save checks every box again.
  if (Sender == BeginTime || Sender == EndTime) {
    // Moving between the two time boxes keeps the time line up. Once the focus goes anywhere else,
    // the line is hidden and the category box and its label are shown again.
    TWinControl* other = Sender == BeginTime ? static_cast<TWinControl*>(EndTime) : BeginTime;
    if (!State.LogMode && Screen()->ActiveControl() != other && TimeLine->Visible()) {
      TimeLine->Hide();
      TimeLineBox->Hide();
      Category->Show();
      CatLabel->Show();
    }
  }
  // The conflict panel is the exception to the Cancel rule, because its exit must still hide it
  // and enable OK.
  if (Sender != ConflictBox && Screen()->ActiveControl() == CancelBtn) return;
  if (Sender == BeginDate || Sender == EndDate) {
    DateExit(static_cast<TMaskEdit*>(Sender));
  } else if (Sender == SubDate1) {
    // A proposal passed over (nothing typed, nothing picked) is no reminder.
    if (ReminderProposed && !FieldEdited) SubDate1->SetText("");
    // If the proposal was wiped, DateExit finds an empty reminder box and returns without setting
    // ReminderTyped, so no reminder comes of merely passing through.
    ReminderProposed = false;
    DateExit(SubDate1);
  } else if (Sender == BeginTime || Sender == EndTime) {
    TimeExit(static_cast<TMaskEdit*>(Sender));
  } else if (Sender == AlarmTime) {
    AlarmExit();
  } else if (Sender == EventType) {
    TypeExit();
  } else if (Sender == Emplye || Sender == EmplyeList) {
    PeopleExit(Sender);
  } else if (Sender == Project) {
    ProjectExit();
  } else if (Sender == Category) {
    CategoryExit();
  } else if (Sender == GL1) {
    AccountExit(GL1, GL1Box, GL1BalLabel, 1);
  } else if (Sender == GL2) {
    AccountExit(GL2, GL2Box, GL2BalLabel, 2);
  } else if (Sender == payee) {
    std::string v = TrimStr(payee->Text());
    if (IsS(v)) v = Records.RecentIds.Payee.str();
    payee->SetText(v);
    // The payee has a recall field of its own, cut to 25 characters rather than the 12 of the
    // numbered slots. It is written without the test for empty that Keep makes.
    Records.RecentIds.Payee = v.substr(0, 25);
  } else if (Sender == Amount || Sender == Advance || Sender == TaxRate || Sender == Tax || Sender == Rate) {
    MoneyExit(static_cast<TMaskEdit*>(Sender));
  } else if (Sender == CheckNum) {
    ChequeExit();
  } else if (Sender == Description) {
    const std::vector<std::string> lines = MemoLines();
    const std::string same = UserDataFile("SAMEDESC.");
    // The first line must be exactly the letter, without blanks. The saved text then replaces the
    // whole description, further lines included. If no saved file exists, the letter simply stays
    // as text.
    if (!lines.empty() && IsS(lines[0]) && FileExists(same)) {
      TStringList loaded;
      if (loaded.LoadFromFile(same)) {
        std::string joined;
        for (int i = 0; i < loaded.Count(); ++i) joined += (i ? "\r\n" : "") + loaded.Strings(i);
        Description->SetText(joined);
      }
    }
    if (Description->Lines()->Count() > 0 && !Description->Lines()->Strings(0).empty()) SaveSameDescription();
    SetFieldTabStops();
  } else if (Sender == ConflictBox) {
    ConflictBox->Hide();
    if (OKbtn->Visible()) OKbtn->SetEnabled(true);
    // When the conflict is to be solved by another time, the caret goes back to the begin time,
    // provided that box is on view.
    if (ConflictBackToTime && BeginTime->Visible()) FocusField(kFocusBeginTime);
  }
}

void TSchedEdit::DateOpenedMessage(int16_t opened) {
  ShowDialog(calvenor::GetText(1142) + " " + FormatDate(opened, false, false) + calvenor::GetText(1143) +
                 calvenor::GetText(1144),
             0, calvenor::GetText(29));
}

// A date box left: date arithmetic, recall, parsing with the entry value as
// the reference. False when the box was refused (the caret stays in it).
bool TSchedEdit::DateExit(TMaskEdit* box) {
  std::string text = TrimStr(box->Text());
  const std::string entry = box == SubDate1 ? EntryText : EnteredFieldText;
  // Date arithmetic from the date the box held.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    std::string out;
    const int32_t base = ParseDate(entry, {}, false);
    // Counting starts from the date the box held on entry. If that was empty or unreadable it
    // starts from today, so "+3" in an empty box means three days from now.
    const std::string baseText = base > 0 && base != 32767 ? FormatDate(base, false, true) : FormatDate(State.Today, false, true);
    // When the arithmetic fails, the text stays as typed and goes to the parser, which decides
    // whether to refuse it.
    if (DateArith(baseText, text, out)) text = out;
  }
  if (IsS(text)) text = Records.RecentIds.Date.str();
  if (box != SubDate1) {
    if (text != EnteredFieldText) EventChanged = true;
    // An emptied begin or end date falls back to its entry value, and so does a log date for which
    // SelectLogForDate fails. The reminder date is left out because it may be empty.
    if (text.empty() || (State.LogMode && !SelectLogForDate(text))) text = entry;
  }
  // A day past its month's end is refused, not carried into the next month.
  int32_t day = text.empty() ? 0 : ParseEnteredDate(text, entry, true);
  // Two outcomes end here. Refused text gives way to the entry value with the caret put back, and
  // an empty reminder box is accepted as no reminder.
  if (day == 32767 || (text.empty() && box == SubDate1)) {
    if (day == 32767) {
      box->SetText(entry);
      FocusField(box == BeginDate ? kFocusBeginDate : box == EndDate ? kFocusEndDate : kFocusSubDate);
      return false;
    }
    box->SetText("");
    return true;
  }
  if (day == 0) return true;
  box->SetText(FormatDate(day, false, true));
  // The text is kept as typed, not as reformatted, and the three date boxes share this slot. A
  // recalled value therefore goes through the parser again, with the date of the box it is
  // recalled into as reference.
  Keep(text, 11);
  if (box == SubDate1) {
    ReminderTyped = true;
    return true;
  }
  const int32_t other = ParseDate(TrimStr((box == BeginDate ? EndDate : BeginDate)->Text()), {}, false);
  if (box == EndDate) {
    // Keeps the begin from lying after the end by moving the box that was not typed in: with a
    // begin of 10 March, typing 8 March as the end moves the begin to 8 March. The begin branch
    // below does the reverse. An empty or unreadable partner is left alone.
    if (other > 0 && other != 32767 && day < other) BeginDate->SetText(box->Text());
    if (box->Text() != entry) TimeMapStale = true;
    return true;
  }
  // The begin date.
  if (other > 0 && other != 32767 && other < day) EndDate->SetText(box->Text());
  if (State.LogMode && !State.NewItem && !WriterState.CloneMode && LoadedRec.BeginDate != 0 &&
      MonthOf(day) != MonthOf(LoadedRec.BeginDate) && YearOf2(day) != YearOf2(LoadedRec.BeginDate)) {
    ShowDialog(calvenor::GetText(790) + calvenor::GetText(791) + calvenor::GetText(792), 0, calvenor::GetText(29));
    day = LoadedRec.BeginDate;
    box->SetText(FormatDate(day, false, true));
  }
  if (box->Text() != entry) TimeMapStale = true;
  // With the end date box hidden the item lasts one day, so the hidden end must follow the begin;
  // otherwise an old end date would stay behind unseen.
  if (!EndDateBox->Visible()) EndDate->SetText(box->Text());
  const TCardRecord& card = Records.CardRec;
  // ProjectLoaded guards the comparison, since the card record is shared and means something here
  // only once the project's card is loaded. A begin before the opening date is set to that date,
  // and false tells the caller that the caret stays.
  if (!TrimStr(Project->Text()).empty() && Billing.ProjectLoaded && card.DateOpened != 0 && day < card.DateOpened &&
      !CancelBtn->Focused()) {
    DateOpenedMessage(card.DateOpened);
    box->SetText(FormatDate(card.DateOpened, false, true));
    FocusField(kFocusBeginDate);
    return false;
  }
  if (State.NewItem && CheckClosedPeriod(day)) {
    FocusField(kFocusBeginDate);
    return false;
  }
  SetFieldTabStops();
  if (!State.NewItem) EndBeforeBeginAccepted = 0;
  return true;
}

// Handles both time boxes: recall and validity are common, then the begin branch adjusts alarm,
// end, hours and the running slip and returns, and the rest deals with the end. Times are numbers
// in HHMM form, so differences must go through HHMMToMinutes.
void TSchedEdit::TimeExit(TMaskEdit* box) {
  const bool log = State.LogMode;
  std::string text = TrimStr(box->Text());
  const bool isBegin = box == BeginTime;
  if (IsS(text)) text = RecentSlot(isBegin ? 6 : 7).str();
  // L recalls the last value of the other time box. Typing it as the begin time gives the last end
  // time, so an item can start where the one before stopped: with 11:30 as the last end, L gives
  // 11:30.
  if (text == "L" || text == "l") text = RecentSlot(isBegin ? 7 : 6).str();
  if (!TimeTextValid(text)) {
    Refuse(isBegin ? kFocusBeginTime : kFocusEndTime, {2121});
    box->SetText(EntryText);
    return;
  }
  const bool timedLog = TypeIs(etTime) || TypeIs(etNoChargeTime) || TypeIs(etWorkClock);
  const bool changed = text != EntryText;
  if (isBegin) {
    const int oldBegin = ParseTime(EntryText);
    // For the remaining log types the begin box holds a plain number, shown with two decimals.
    // Returning here keeps the alarm, end and hours steps away from it.
    if (log && !timedLog) {
      box->SetText(text.empty() ? "" : FormatReal(2, ParseReal(DigitsOnly(text))));
      Keep(text, 6);
      return;
    }
    const int begin = ParseTime(text);
    box->SetText(text.empty() ? "" : EditorTimeText(begin));
    // The alarm keeps its distance from the begin time.
    if (!log) {
      const std::string alarmText = TrimStr(AlarmTime->Text());
      int lead = 0;
      bool fromEntry = false;
      if (!EntryText.empty() && !text.empty() && !alarmText.empty() && changed) {
        // The distance comes from the times before the change: begin 0900 and alarm 0845 give 15
        // minutes, so a new begin of 1000 puts the alarm at 0945. Without all three old and new
        // values, the user's standard lead is taken instead.
        lead = HHMMToMinutes(oldBegin) - HHMMToMinutes(ParseTime(alarmText));
        fromEntry = true;
      } else {
        lead = PersonalConfig.AlarmLeadMinutes;
      }
      // The standard lead is applied only while the end is still empty, so an alarm settled
      // earlier isn't overwritten. Adding 1440 before the second remainder wraps past midnight:
      // begin 0005 less 15 minutes is -10, which becomes 1430 minutes, or 2350.
      if (lead != 0 && !text.empty() && (TrimStr(EndTime->Text()).empty() || fromEntry) && AlarmTime->Visible())
        AlarmTime->SetText(EditorTimeText(MinutesToHHMM(((HHMMToMinutes(begin) - lead) % 1440 + 1440) % 1440)));
    }
    // The end follows the begin.
    const int end = ParseTime(TrimStr(EndTime->Text()));
    const bool exempt = !log && (TrimStr(EventType->Text()).empty() || TypeIs(etMeeting) || TypeIs(etEvent) || TypeIs(etReminder) || begin == 2400);
    if (!exempt && !text.empty()) {
      // With a slip running and an end already given, the typed begin yields to the end: begin
      // 1400 against end 1330 becomes 1330. Otherwise the end moves, and 1330 becomes 1400.
      if (Records.TimeSlipRec.Running != 0 && end != 0 && end < begin)
        box->SetText(EndTime->Text());
      else if (end < begin)
        EndTime->SetText(EditorTimeText(begin));
    }
    // A new item's default length.
    const int step = PersonalConfig.PartitionMinutes;
    // The default length is for a new schedule item whose end is not after its begin. A preset end
    // or a range picked on the time line takes precedence, and a step of 0 turns the default off.
    if (step != 0 && EditorOpener.PresetEndTime == 0 && !WriterState.ZipMode && !log && !text.empty() &&
        TimeLinePickEnd <= TimeLinePickBegin && (State.NewItem && (ParseTime(TrimStr(EndTime->Text())) <= begin)))
      SetEndAfterBegin(begin);
    if (changed && (log || WriterState.ZipMode)) {
      // The Compute methods work on EditorBoxes and not on the controls. The controls are
      // therefore copied in first, the hours are worked out before the amount, and the results are
      // written back by hand. In the log the alarm box displays the hours.
      SyncBoxes();
      ComputeHours();
      ComputeAmount();
      AlarmTime->SetText(EditorBoxes.Hours);
      Amount->SetText(EditorBoxes.Amount);
      Tax->SetText(EditorBoxes.Tax);
    }
    Keep(text, 6);
    SetFieldTabStops();
    if (FieldEdited && Records.TimeSlipRec.RunStart > 0 && !EntryText.empty() && changed) {
      // The slip's start moves with the typed begin, converted from minutes to seconds: from 0900
      // to 0845 is -15 minutes, so RunStart drops by 900. A result of 0 or less is not stored,
      // because the code takes a positive RunStart as the sign of a start.
      const int32_t moved = Records.TimeSlipRec.RunStart + (HHMMToMinutes(begin) - HHMMToMinutes(oldBegin)) * 60;
      if (moved > 0) Records.TimeSlipRec.RunStart = moved;
    }
    return;
  }
  // The end time.
  if (!log || timedLog) {
    std::string value = text;
    const int begin = ParseTime(TrimStr(BeginTime->Text()));
    // An end not later than the begin gets a second reading by ParseTimeAmPm with the begin time
    // beside it. A later or empty end needs none; it withdraws an earlier consent and keeps a
    // hidden end date on the begin date.
    if (!value.empty() && begin >= ParseTime(value)) {
      value = ParseTimeAmPm(BeginTime->Text(), value, 'E');
    } else {
      EndBeforeBeginAccepted = 0;
      if (!EndDateBox->Visible()) EndDate->SetText(BeginDate->Text());
    }
    const int end = value.empty() ? 0 : ParseTime(value);
    box->SetText(value.empty() ? "" : EditorTimeText(end));
    const bool exempt =
        !log && (TrimStr(EventType->Text()).empty() || TypeIs(etMeeting) || TypeIs(etEvent) || TypeIs(etReminder) || RecurCheckBox->Checked());
    if (!exempt && end > 0 && begin > end && begin != 2400) {
      // Answer 2 moves the begin to the end, so begin 1000 with end 0900 becomes 0900 for both.
      // Any other answer records the consent, and the times stay as typed.
      if (ShowDialog(calvenor::GetText(1452) + calvenor::GetText(1453), 0, calvenor::GetText(407),
                     calvenor::GetText(408), {}, 2) != 2)
        EndBeforeBeginAccepted = 1;
      else
        BeginTime->SetText(box->Text());
    }
  }
  if (changed && (log || WriterState.ZipMode)) {
    SyncBoxes();
    ComputeHours();
    ComputeAmount();
    AlarmTime->SetText(EditorBoxes.Hours);
    Amount->SetText(EditorBoxes.Amount);
    Tax->SetText(EditorBoxes.Tax);
  }
  Keep(text, 7);
  StopSlipAfterTyping(box);
}

// One box serves two purposes. For timed entries, expenses and ZipMode it holds hours as a decimal
// number; otherwise it holds an alarm time. The hours branch returns early, so nothing after it
// ever sees hours.
void TSchedEdit::AlarmExit() {
  const bool log = State.LogMode;
  std::string text = TrimStr(AlarmTime->Text());
  const bool hours = WriterState.ZipMode || (log && (TypeIs(etTime) || TypeIs(etExpense) || TypeIs(etNoChargeTime) || TypeIs(etWorkClock)));
  if (IsS(text)) text = RecentSlot(log ? 9 : 8).str();
  if (hours) {
    if (!text.empty()) {
      if (!IsNumberText(text, true)) {
        FocusField(kFocusAlarmTime);
        return;
      }
      AlarmTime->SetText(FormatReal(2, ParseReal(text)));
      if (text != EntryText && !WriterState.ZipMode) {
        // Hours typed by hand are marked as such before the amount is worked out. ComputeHours is
        // deliberately not run at this point, as it would derive the hours afresh and override
        // what was typed.
        Billing.HoursTyped = true;
        SyncBoxes();
        ComputeAmount();
        Amount->SetText(EditorBoxes.Amount);
        Tax->SetText(EditorBoxes.Tax);
      }
    }
    Keep(text, 9);
    StopSlipAfterTyping(AlarmTime);
    return;
  }
  if (!TimeTextValid(text)) {
    Refuse(kFocusAlarmTime, {2121});
    AlarmTime->SetText(EntryText);
    return;
  }
  if (!text.empty()) {
    int value = ParseTime(ParseTimeAmPm(BeginTime->Text(), text, 'A'));
    // The plain reading is compared with the clock: at 1430 today, an alarm typed as 3:10 reads as
    // 310 and is moved to 1510. An A in the text keeps it in the morning, and readings from 1200
    // on are not shifted.
    const int typed = ParseTime(text);
    const int32_t begin = ParseDate(TrimStr(BeginDate->Text()), {}, false);
    // An alarm already past this morning is read as the afternoon's, on a
    // 12-hour clock only.
    if (!PersonalConfig.EuroTimes && typed > 0 && begin == State.Today && typed < LocalTimeHHMM() &&
        UpperCaseStr(text).find('A') == std::string::npos && typed < 1200)
      value = typed + 1200;
    AlarmTime->SetText(EditorTimeText(value));
  }
  Keep(text, 8);
  // A quick alarm with no description yet gets its time as the start of the first line, followed
  // by two blanks. Later lines are kept, and a first line with text is never touched.
  if (EditorOpener.QuickAlarmMode && (Description->Lines()->Count() == 0 || Description->Lines()->Strings(0).empty())) {
    std::vector<std::string> lines = MemoLines();
    if (lines.empty()) lines.push_back("");
    lines[0] = AlarmTime->Text() + "  ";
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
    Description->SetText(joined);
  }
  SetFieldTabStops();
  StopSlipAfterTyping(AlarmTime);
}

// FieldEdited limits this to real typing, so walking through the box leaves the slip running. The
// stop goes through the time-slip button's own handler, with the box as sender, and comes last in
// the callers, after the typed value is in its box.
void TSchedEdit::StopSlipAfterTyping(TObject* box) {
  // A time or hours typed while the time slip runs ends the slip: the
  // typed value stands instead of the running clock.
  if (FieldEdited && Records.TimeSlipRec.Running != 0 && Records.TimeSlipRec.RunStart > 0) TmSlpBtnClick(box);
}

void TSchedEdit::TypeExit() {
  std::string text = TrimStr(EventType->Text());
  if (text.empty()) text = EntryText;
  const bool log = State.LogMode;
  if (IsS(text)) {
    // Schedule and log remember their last type separately. If none is remembered, the text
    // becomes empty, matches no type and runs into the refusal below.
    const char letter = log ? Records.RecentIds.LastLogType : Records.RecentIds.LastScheduleType;
    text = letter == 0 ? std::string() : std::string(1, letter);
  }
  TypeRecognised = false;
  const char first = text.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(text[0])));
  // Only the first letter decides, and the full name then replaces what was typed. Numbers 1 to 8
  // are open to the schedule and 9 to 17 to the log, without 13 and 15, which are never offered to
  // either.
  for (int k = 1; k <= 17; ++k) {
    if (k == 13 || k == 15) continue;
    if (log ? k < 9 : k > 8) continue;
    if (first != 0 && EventTypeLetter(k) == first) {
      EventType->SetText(std::string(EventTypeNameText(k)));
      TypeRecognised = true;
    }
  }
  if (!TypeRecognised && !CancelBtn->Focused() && EventType->Enabled()) {
    Refuse(kFocusEventType, {225});
    return;
  }
  if (EventType->Text() != EntryText) {
    // The check mark is set for a to-do or deadline and cleared for other types, and the category
    // list is filled again. This happens on a change of type only, so a mark the user altered
    // survives a mere pass through the box.
    DragCheckBox->SetChecked(TypeIs(etToDo) || TypeIs(etDeadline));
    FillCategoryList();
  }
  SetLedgerBoxes();
  SetBoxesForType();
  SetDescriptionLayout();
  SetPriorityAndLock();
  ChargeBox->Show();
  SetChargeBox();
  if (!TrimStr(EventType->Text()).empty()) {
    const char letter = char(std::toupper(static_cast<unsigned char>(TrimStr(EventType->Text())[0])));
    (log ? Records.RecentIds.LastLogType : Records.RecentIds.LastScheduleType) = letter;
  }
  LayoutToolButtons();
}

void TSchedEdit::PeopleExit(TObject* Sender) {
  std::string text = UpperCaseStr(TrimStr(Emplye->Text()));
  if (text == "S") text = RecentSlot(5).str();
  Billing.CurEmployeeIndex = 0;
  const bool changed = text != UpperCaseStr(TrimStr(EntryText));
  if (changed) {
    TimeMapStale = true;
    PeopleChanged = true;
    PickedGroupCode.clear();
  }
  if (!text.empty()) {
    // The index is stored one higher than the array position, because 0 means no single employee
    // was recognised. Initials found at position 4 give 5.
    for (size_t i = 0; i < 50; ++i)
      if (MainConfig.EmployeeInitials[i].str() == text) Billing.CurEmployeeIndex = int16_t(i + 1);
    if (Sender == EmplyeList) {
      const std::string line = EmplyeList->Text();
      const size_t colon = line.find(':'), comma = line.find(',');
      // A list line with a colon and a comma is a group: "LAW:AB,CD" gives the code LAW. At most
      // three characters before the colon are taken.
      if (colon != std::string::npos && comma != std::string::npos && comma >= 1)
        PickedGroupCode = TrimStr(line.substr(0, std::min<size_t>(colon, 3)));
    }
    // A typed group code is replaced by its members, so a group of AB and CD puts "AB,CD" into the
    // box, while PickedGroupCode keeps the code itself.
    for (size_t g = 0; g < MainConfig.GroupCodes.size(); ++g) {
      if (MainConfig.GroupCodes[g].empty() || MainConfig.GroupCodes[g].str() != text) continue;
      PickedGroupCode = text;
      std::string members;
      for (const auto& m : MainConfig.GroupMembers[g])
        if (!m.empty()) members += (members.empty() ? "" : ",") + m.str();
      text = members;
      break;
    }
    Emplye->SetText(text);
  }
  // The employee's rate applies when one known employee is named and the card has no flat rate. A
  // list of several people matches no initials, so the index stays 0 and the rate is untouched.
  // The test for levels 1 to 5 protects the column index, which starts at 0.
  if (State.LogMode && changed && !TrimStr(Project->Text()).empty() && Records.CardRec.FlatRate.value() == 0 &&
      Billing.CurEmployeeIndex > 0 && Billing.RateLevelInUse >= 1 && Billing.RateLevelInUse <= 5) {
    const double rate =
        MainConfig.EmployeeRates[size_t(Billing.CurEmployeeIndex - 1)][size_t(Billing.RateLevelInUse - 1)].value();
    Billing.ShownRate = rate;
    Rate->SetText(FormatReal(2, rate));
    SyncBoxes();
    ComputeAmount();
    Amount->SetText(EditorBoxes.Amount);
    Tax->SetText(EditorBoxes.Tax);
  }
  Keep(text, 5);
}

// ---------------------------------------------------------------------------
// Project, category, accounts, money

void TSchedEdit::ProjectExit() {
  std::string value = UpperCaseStr(TrimStr(Project->Text()));
  const size_t colon = value.find(':');
  // With client numbers shown, the part after the colon is what identifies the card: "SMITH:1042"
  // becomes "1042".
  if (State.ShowClientNumbers && colon != std::string::npos) value = TrimStr(value.substr(colon + 1, 12));
  if (IsS(value)) value = RecentSlot(1).str();
  Project->SetText(value);
  const bool changed = value != UpperCaseStr(TrimStr(EntryText));
  int result = 1;
  if (!value.empty() && changed) {
    std::vector<std::string> entries;
    for (int i = 0; i < Project->Items()->Count(); ++i) entries.push_back(Project->Items()->Strings(i));
    // Starts at 2 just to enter the loop. The check then gives 1 for a project in the list, 0 for
    // none and 2 when a card has to be made. Making one sets 0, so the body runs once.
    result = 2;
    while (result == 2) {
      Billing.ProjectLoaded = false;
      std::string text = value;
      result = CheckProjectInList(text, entries, State.ShowClientNumbers);
      if (result == 1) {
        UseProjectCards();
        const int32_t card = FindCardForward(value, 0, 1);
        // Being listed is not enough: if the card search finds no valid number, the project is
        // handled like an unknown one and the card editor opens.
        if (!IsCardNumber(card)) {
          result = 2;
        } else if (ReadCard(card, "SEEXPR").ok()) {
          SyncBoxes();
          LoadProjectDefaults();
          Emplye->SetText(EditorBoxes.People);
          Rate->SetText(EditorBoxes.Rate);
          TaxRate->SetText(EditorBoxes.TaxRate);
          WriterState.PostedCardNum = WriterState.PostedCardNum;  // the card posted to before stays noted
          const int32_t begin = ParseDate(TrimStr(BeginDate->Text()), {}, false);
          // The project stays in its box and the caret is sent to the begin date, where DateExit
          // makes the correction when that box is left.
          if (State.LogMode && !GenLedgerMode && Records.CardRec.DateOpened != 0 && begin < Records.CardRec.DateOpened &&
              !CancelBtn->Focused()) {
            DateOpenedMessage(Records.CardRec.DateOpened);
            FocusField(kFocusBeginDate);
          } else if (State.LogMode && State.NewItem && CheckClosedPeriod(begin)) {
            FocusField(kFocusBeginDate);
          }
        }
      }
      if (result == 0 && State.LogMode) {
        Project->SetText("");
        FocusField(kFocusProject);
      }
      if (result == 2) {
        OpenProjectCard(TCardEditMode::kNew);
        if (Cards.CurrentCardNum == -1) Project->SetText("");
        Billing.ProjectLoaded = true;
        result = 0;
      }
      ChargeBox->Show();
      SetChargeBox();
    }
    if (Billing.ProjectLoaded && State.NewItem) {
      const double deposit = Records.CardRec.DepositBalance.value();
      AdvanceBalLbl->SetText(calvenor::GetText(1249) + " " + FormatReal(2, deposit));
      const double amount = BoxValue(Amount->Text());
      // The advance proposed is the smaller of amount and deposit: with a deposit of 500, an
      // amount of 200 proposes 200.00 and one of 800 proposes 500.00. If the amount is no number,
      // the whole deposit is proposed.
      Advance->SetText(FormatReal(2, IsNumberText(TrimStr(Amount->Text()), false) && amount < deposit ? amount : deposit));
      FillDescriptionFromTemplateNow();
    }
    if (Billing.ProjectLoaded && Records.CardRec.ColorLetter != 0) {
      EditorColorLetter = Records.CardRec.ColorLetter;
      Description->Font()->SetColor(LetterColor(EditorColorLetter, Font()->Color()));
      RecolorFields();
    }
  }
  if (CompactEditor == 0) {
    // When the project was not changed, result still has its starting 1, so a balance on display
    // stays there.
    if (value.empty() || result == 0) {
      ProjectBox->SetHeight(49);
      ProjectBalLabel->Hide();
    } else if (Billing.ProjectLoaded) {
      ProjectBox->SetHeight(57);
      ProjectBalLabel->Show();
      ShowProjectBalance();
    }
  }
  if (changed && State.LogMode) {
    SyncBoxes();
    ComputeHours();
    ComputeAmount();
    AlarmTime->SetText(EditorBoxes.Hours);
    Amount->SetText(EditorBoxes.Amount);
    Tax->SetText(EditorBoxes.Tax);
  }
  // This must come after the template filling, which compares the project with this same slot to
  // recognise one already used. Kept earlier, a new project would look like the old one and its
  // description would not be refilled.
  Keep(value, 1);
  SetBoxesForType();
}

void TSchedEdit::OpenProjectCard(TCardEditMode mode) {
  // NewItem is shared state and the card editor works with a new-or-old distinction of its own, so
  // the event's value is saved and put back afterwards.
  const bool savedNew = State.NewItem;
  (void)FormEntries.CardEditor({UpperCaseStr(TrimStr(Project->Text())).substr(0, 12), mode});
  if (mode == TCardEditMode::kNew && Cards.CurrentCardNum >= 0 && !Records.CardRec.CardId.empty()) {
    // The identifier may have been changed in the card editor, so the box takes it from the
    // record. Adding it to the list lets the next exit check find it there.
    Project->SetText(Records.CardRec.CardId.str());
    if (Project->Items()->IndexOf(Records.CardRec.CardId.str()) < 0) Project->Items()->Add(Records.CardRec.CardId.str());
  }
  State.NewItem = savedNew;
}

void TSchedEdit::ShowProjectBalance() {
  const TCardRecord& card = Records.CardRec;
  const std::string balance = FormatReal(2, card.Balance.value()).substr(0, 12);
  switch (PersonalConfig.ProjectBalanceView) {
    case 0: {
      // The person's name as it is written: first name, a blank, name.
      const std::string first = TrimStr(card.FirstName.str()), name = TrimStr(card.Name.str());
      ProjectBalLabel->SetText((first.empty() || name.empty() ? first + name : first + " " + name).substr(0, 30));
      break;
    }
    case 1:
      ProjectBalLabel->SetText(balance);
      break;
    default:
      ProjectBalLabel->SetText(card.CaseName.str());
      break;
  }
}

void TSchedEdit::ProjectBalLabelClick(TObject*) {
  if (!DataFilesReachable()) return;
  // Each click moves on through name, balance and case name, and (2 + 1) % 3 leads back to 0. The
  // view is stored in the personal settings, which is why nothing happens when the data files
  // can't be reached.
  PersonalConfig.ProjectBalanceView = uint8_t((PersonalConfig.ProjectBalanceView + 1) % 3);
  ShowProjectBalance();
  if (!WritePersonalConfig()) return;
}

void TSchedEdit::CategoryExit() {
  std::string value = TrimStr(Category->Text());
  const size_t colon = value.find(':');
  // In contrast to the project box, the part before the colon counts here: "COURT: Court time"
  // becomes "COURT".
  if (colon != std::string::npos) value = TrimStr(value.substr(0, colon));
  if (IsS(value)) value = RecentSlot(4).str();
  Category->SetText(value);
  if (Billing.CategoryReapply) {
    // The former rate mode is noted before ApplyCategory can set a new one; the comparison at the
    // end of this method decides from it whether the boxes and the caret must change.
    PrevCategoryRateMode = Billing.CategoryRateMode ? 1 : 0;
    Billing.CategoryRateMode = false;
  }
  if (value.empty()) {
    Billing.CategoryKeepsRate = false;
    return;
  }
  SyncBoxes();
  const uint8_t ok = ApplyCategory(value, 1);
  Category->SetText(EditorBoxes.Category.empty() ? value : value);
  if (ok == 0) {
    if (EditorBoxes.Category.empty()) Category->SetText("");
    FocusField(kFocusCategory);
    return;
  }
  Rate->SetText(EditorBoxes.Rate);
  TaxRate->SetText(EditorBoxes.TaxRate);
  EditorColorLetter = EditorBoxes.EditorColorLetter;
  // An empty text is also written when the first line had matched the old category, so that
  // category's wording doesn't linger. The lines below the first are kept.
  if (!EditorBoxes.Description1.empty() || Billing.DescCategoryMatch != 0) {
    std::vector<std::string> lines = MemoLines();
    if (lines.empty()) lines.push_back("");
    lines[0] = EditorBoxes.Description1;
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
    Description->SetText(joined);
  }
  // The loop works from a copy, so whatever the account lookups do to shared records can't change
  // the postings halfway through.
  const TCategoryRecord cat = CategoryRec;
  const bool cheque = TypeIs(etCheque);
  for (int k = 1; k <= 2; ++k) {
    const std::string posting = TrimStr((k == 1 ? cat.Posting1 : cat.Posting2).view());
    TComboBox* box = k == 1 ? GL1 : GL2;
    if (posting.empty() || !box->Enabled()) continue;
    const std::string code = (posting[0] == '+' || posting[0] == '-') ? posting.substr(1) : posting;
    // A posting may carry a sign, while accounts are looked up without it. From "+400" a cheque
    // gets "400" and other types get "+400", which fits the rule in AccountExit that only cheques
    // go unsigned. An account already in the box is kept.
    if (TrimStr(box->Text()).empty()) box->SetText(cheque ? code : posting);
    TAccountRecord acct;
    int32_t at = -1;
    if (!FindAccountInto(code, acct, at, "SEacEx0")) {
      ShowDialog(calvenor::GetText(989) + " " + code + calvenor::GetText(990), 0, calvenor::GetText(29));
      // An unknown first account sends the caret back and ends the method before the category is
      // kept for recall. For the second account the message is all that happens.
      if (k == 1) {
        FocusField(kFocusCategory);
        return;
      }
    } else if (k == 1 && MainConfig.DoubleEntry != 0 && State.LogMode && !TypeIs(etTime) && !TypeIs(etNoChargeTime) &&
               !TypeIs(etWorkClock) && !TypeIs(etAdjustment)) {
      GL2Box->Show();
    }
  }
  if (Billing.CategoryRateMode != (PrevCategoryRateMode != 0)) {
    SetLedgerBoxes();
    // After a switch of mode the caret goes where the next value is expected: the hours when the
    // category works by rate, otherwise the amount for log types that aren't timed.
    if (Billing.CategoryRateMode && AlarmTime->CanFocus())
      AlarmTime->SetFocus();
    else if (State.LogMode && !TypeIs(etTime) && !TypeIs(etNoChargeTime) && !TypeIs(etWorkClock) && Amount->CanFocus())
      Amount->SetFocus();
  }
  Keep(value, 4);
}

void TSchedEdit::AccountExit(TComboBox* box, TGroupBox* group, TLabel* label, int which) {
  std::string value = UpperCaseStr(TrimStr(box->Text()));
  if (value == "S") value = RecentSlot(2).str();
  box->SetText(value);
  // Both refusals end alike: message, emptied box, caret back. The callers return right after it,
  // so a refused account is neither displayed with a balance nor kept.
  auto refuse = [&](const std::string& message) {
    ShowDialog(message, 0, calvenor::GetText(29));
    box->SetText("");
    FocusField(which == 1 ? kFocusGL1 : kFocusGL2);
  };
  if (!value.empty()) {
    const bool cheque = TypeIs(etCheque);
    if (!cheque && value[0] != '+' && value[0] != '-') {
      refuse(calvenor::GetText(986) + calvenor::GetText(987) + value + "\".");
      return;
    }
    const std::string code = cheque ? value : value.substr(1);
    TAccountRecord acct;
    int32_t at = -1;
    const char* tag = which == 1 ? (cheque ? "SEacEx1" : "SEacEx2") : (cheque ? "SEacEx3" : "SEacEx4");
    if (!FindAccountInto(code, acct, at, tag)) {
      refuse(calvenor::GetText(985) + code + "\".");
      return;
    }
    if (CompactEditor == 0) {
      group->SetHeight(55);
      label->SetText(calvenor::GetText(1059) + " " + FormatReal(2, acct.Balance.value()));
      label->Show();
      box->SetHeight(22);
    }
    // The second account appears only after a valid first one, and only with double entry in the
    // log.
    if (which == 1 && MainConfig.DoubleEntry != 0 && State.LogMode) GL2Box->Show();
  } else if (CompactEditor == 0) {
    group->SetHeight(49);
    label->Hide();
    box->SetHeight(24);
  }
  if (!value.empty()) Keep((value[0] == '+' || value[0] == '-') ? value.substr(1) : value, 2);
}

void TSchedEdit::MoneyExit(TMaskEdit* box) {
  std::string value = TrimStr(box->Text());
  if (value.empty()) return;
  if (box == Amount && IsS(value)) value = RecentSlot(3).str();
  if (box == Rate && IsS(value)) value = RecentSlot(10).str();
  // The text is left as typed with the caret returned, so the user can mend it. An empty box
  // returned earlier and triggers no calculation.
  if (!IsNumberText(value, true)) {
    if (box->CanFocus()) box->SetFocus();
    LastRefusedField = box == Amount ? kFocusAmount : kFocusMoney;
    return;
  }
  const double v = ParseReal(value);
  if (box == Amount) {
    const bool negative = !value.empty() && value[0] == '-';
    // Only an adjustment may be negative: "-50" becomes "-50.00" there and "50.00" for other
    // types.
    box->SetText((TypeIs(etAdjustment) && negative ? "-" : "") + FormatReal(2, std::fabs(v)));
    SyncBoxes();
    ComputeTax();
    Tax->SetText(EditorBoxes.Tax);
    ChargeBox->Show();
    SetChargeBox();
    // Copied in a second time because the tax and the charge box have changed since; the fee cap
    // check would otherwise work on stale values. The charge mark is read from EditorBoxes after
    // that check.
    SyncBoxes();
    CheckFeeCap();
    if (!EditorBoxes.ChargeClient) NoChargeBtn->SetChecked(true);
    Keep(value, 3);
    if (Billing.ProjectLoaded) {
      // The advance as its box shows it: at most 12 characters; an advance
      // that is no number stays as it was.
      std::string advance = Advance->Text().substr(0, 12);
      if (IsNumberText(TrimStr(Advance->Text()), false))
        advance = FormatReal(2, std::fabs(ParseReal(TrimStr(Advance->Text())))).substr(0, 12);
      // For a new item the share from the deposit replaces the value just formatted. For an
      // existing one the recorded advance stands.
      if (State.NewItem) advance = AdvanceFromDeposit(box->Text()).substr(0, 12);
      Advance->SetText(advance);
    }
    return;
  }
  if (box == Advance) {
    std::string advance = FormatReal(2, std::fabs(v)).substr(0, 12);
    if (State.NewItem) advance = AdvanceFromDeposit(advance).substr(0, 12);
    box->SetText(advance);
    return;
  }
  if (box == Rate) {
    const size_t dot = value.find('.');
    // The rate keeps the precision it was typed with: "125.375" has 7 characters and its point at
    // index 3, giving 3 decimals, while "80" gets the usual two. At most 6 are kept.
    const int decimals = dot == std::string::npos ? 2 : int(value.size() - dot - 1);
    box->SetText(FormatReal(uint8_t(std::clamp(decimals, 0, 6)), v));
    if (value != EntryText) {
      SyncBoxes();
      Billing.ShownRate = v;
      ComputeAmount();
      Amount->SetText(EditorBoxes.Amount);
      Tax->SetText(EditorBoxes.Tax);
    }
    RateTyped = true;
    Keep(value, 10);
    return;
  }
  box->SetText(FormatReal(2, v));
  // A new tax rate recalculates the tax. A tax amount typed directly is merely formatted, so it
  // stands as entered.
  if (box == TaxRate) {
    SyncBoxes();
    ComputeTax();
    Tax->SetText(EditorBoxes.Tax);
  }
}

void TSchedEdit::ChequeExit() {
  std::string value = TrimStr(CheckNum->Text());
  if (value.empty()) return;
  if (IsS(value)) value = RecentSlot(12).str();
  const std::string t998 = calvenor::GetText(998), t999 = calvenor::GetText(999);
  const char first = char(std::toupper(static_cast<unsigned char>(value[0])));
  // Both texts are laid out as a key letter, one separator and the label, so a text "X Label"
  // would turn a typed x into "Label". The tests for empty texts come first because their first
  // character is read.
  if (!t998.empty() && first == std::toupper(static_cast<unsigned char>(t998[0])) && value.size() == 1)
    value = t998.size() > 2 ? t998.substr(2) : t998;
  else if (!t999.empty() && first == std::toupper(static_cast<unsigned char>(t999[0])) && value.size() == 1)
    value = t999.size() > 2 ? t999.substr(2) : t999;
  CheckNum->SetText(value);
  if ((value == "N" || value == "n") && !TrimStr(GL1->Text()).empty()) {
    std::string code = TrimStr(GL1->Text());
    if (code[0] == '+' || code[0] == '-') code = code.substr(1);
    TAccountRecord acct;
    int32_t at = -1;
    // N asks for the next number of the account in the first ledger box: after 1041 comes 1042. If
    // the account isn't found, the entry value returns. The account record is a local copy, so
    // nothing is used up here.
    value = FindAccountInto(code, acct, at, "SEchNm1") ? std::to_string(acct.LastNumber + 1) : EntryText;
    CheckNum->SetText(value);
  }
  const std::string label998 = t998.size() > 2 ? t998.substr(2) : t998;
  const std::string label999 = t999.size() > 2 ? t999.substr(2) : t999;
  const bool special = UpperCaseStr(value) == UpperCaseStr(label998) || UpperCaseStr(value) == UpperCaseStr(label999);
  if (!special && !CancelBtn->Focused()) {
    bool whole = !value.empty();
    for (char c : value)
      if (c < '0' || c > '9') whole = false;
    if (!whole) {
      FocusField(kFocusCheckNum);
      return;
    }
    // Digits alone get this far, and nine of them fit a 32-bit long, so the conversion can't
    // throw. It also drops leading zeros: "0012" becomes "12".
    CheckNum->SetText(std::to_string(std::stol(value.substr(0, 9))));
  }
  Keep(value, 12);
}

// ---------------------------------------------------------------------------
// Helpers of the time boxes

void TSchedEdit::SetAlarmBeforeBegin(int t) {
  AlarmTime->SetText(EditorTimeText(SubtractLeadTime(t, PersonalConfig.AlarmLeadMinutes)));
}

void TSchedEdit::SetEndAfterBegin(int t) {
  // No end is proposed while DropStartDay holds a day, that is, anything but -1.
  if (EditorOpener.DropStartDay != -1) return;
  const int step = PersonalConfig.PartitionMinutes;
  if (step == 0) return;
  EndTime->SetText(EditorTimeText(AddTimeStep(t, step)));
}

void TSchedEdit::SetFieldTabStops() {
  // Every box the user sees is reached with Tab: the reminder date and the
  // private mark as well, whatever the day and the reminders option.
  SubDate1->SetTabStop(SubDateBox->Visible());
  PrivateBtn->SetTabStop(PrivateBtn->Visible());
}

// ---------------------------------------------------------------------------
// The description template

namespace {

// Translates the letter after a tilde into text from the card. Empty comes back both for an empty
// field and for an unknown letter, and the caller has to tell them apart. Only code n fills
// noteLines, with one entry per note line.
std::string TemplateCode(const TCardRecord& card, char code, std::vector<std::string>& noteLines) {
  auto misc = [&](int i) {
    if (i == 0) return card.Misc[0].str() + card.MiscTail[0].str();
    return card.Misc[size_t(i)].str() + card.MiscTail[size_t(i)].str();
  };
  switch (code) {
    case 'C': return card.CaseName.str();
    case 'D': return card.Name.str() + (card.FirstName.empty() ? "" : ", " + card.FirstName.str());
    case 'E': return card.Company.str();
    case 'F': return card.Address1.str();
    case 'G': return card.Address2.str();
    case 'H': return card.Address3.str() + "  " + card.Zip.str();
    case 'I': return card.Phone.str() + "/" + card.CellPhone.str() + "/" + card.Fax.str();
    case 'j': return card.Email.str();
    case 'n': {
      noteLines.clear();
      const std::string name = SafeNamePart(card.NoteFile.view());
      if (name.empty()) return {};
      std::ifstream in(ToOsPath(DataFilePath(Paths.NoteDir.view(), name + ".DAN")));
      std::string line;
      while (std::getline(in, line)) {
        // The carriage return must go before the test for empty, or a blank line in a file with
        // CRLF endings would not end the note. Reading stops at the first blank line, and a file
        // that can't be opened yields no lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        noteLines.push_back(line);
      }
      return noteLines.empty() ? std::string() : noteLines[0];
    }
    default:
      // Q to X stand for the miscellaneous fields 0 to 7, each joined from its two stored parts.
      if (code >= 'Q' && code <= 'X') return misc(code - 'Q');
      return {};
  }
}

}  // namespace

// Writes template or card data into a description of 16 rows from row j on and returns the result.
// An empty template means there is none, and a fixed selection of card fields is used instead. The
// list is taken by value, so the caller's own is unchanged.
std::vector<std::string> FillLinesFromTemplate(const std::vector<std::string>& templateLines, const TCardRecord& card,
                                               std::vector<std::string> lines, size_t j) {
  if (lines.size() < 16) lines.resize(16);
  if (!templateLines.empty()) {
    for (const std::string& t : templateLines) {
      if (j > 15) break;
      const size_t tilde = t.find('~');
      // Only the first tilde of a line is replaced: "Re: ~C today" puts the case name between "Re:
      // " and " today". A tilde at the very end has no code, and such a line comes out empty.
      if (t.size() >= 2 && tilde != std::string::npos && tilde + 1 < t.size()) {
        const std::string before = t.substr(0, tilde), after = t.substr(tilde + 2);
        std::vector<std::string> notes;
        const std::string r = TemplateCode(card, t[tilde + 1], notes);
        if (t[tilde + 1] == 'n') {
          for (size_t k = 0; k < notes.size() && j + k <= 15; ++k)
            lines[j + k] = (k == 0 ? before : "") + notes[k] + (k + 1 == notes.size() ? after : "");
          // A note of three lines starting at row 4 fills rows 4 to 6; j grows by 2 here and by 1
          // at the end of the loop, so the next template line goes to row 7. The cap stops the
          // note at row 15.
          if (notes.size() > 1) j += std::min<size_t>(notes.size() - 1, 15 - j);
        } else if (!r.empty()) {
          // An empty field leaves its row as it was, text around the code included. The list of
          // letters in the next test must match TemplateCode; a code added there alone would print
          // the raw template line whenever its field is empty.
          lines[j] = before + r + after;
        } else if (std::string(1, t[tilde + 1]).find_first_of("CDEFGHIjQRSTUVWX") == std::string::npos) {
          // An unknown code: the line is kept as written.
          lines[j] = t;
        }
      } else {
        lines[j] = t.find('~') == std::string::npos ? t : std::string();
      }
      ++j;
    }
    return lines;
  }
  std::vector<std::string> fields = {
      card.Name.str() + (card.FirstName.empty() ? "" : ", " + card.FirstName.str()), card.Address1.str(),
      card.Address2.str(), card.Address3.str() + (card.Zip.empty() ? "" : "  " + card.Zip.str()),
      card.Phone.str() + (card.CellPhone.empty() ? "" : "/" + card.CellPhone.str()) +
          (card.Fax.empty() ? "" : "/" + card.Fax.str()),
      card.Email.str(), card.CaseName.str()};
  for (const std::string& f : fields) {
    if (j > 15) break;
    // Here empty fields take up no row, whereas a template line keeps its row even if its field is
    // empty.
    if (TrimStr(f).empty()) continue;
    lines[j++] = f;
  }
  return lines;
}

void TSchedEdit::FillDescriptionFromTemplateNow() {
  const bool on = (State.LogMode && !GenLedgerMode && Switches.LogFromTemplate) ||
                  (!State.LogMode && Switches.ScheduleFromTemplate) || TemplateForced;
  if (!on) return;
  // Once filled, the description isn't filled again for the same project, nor at all in append
  // mode, so the user's own changes aren't overwritten on every exit from the project box.
  if (TemplateApplied &&
      (UpperCaseStr(TrimStr(Project->Text())) == RecentSlot(1).str() || TemplateAppends))
    return;
  std::vector<std::string> lines = MemoLines();
  size_t j = 0;
  // Appending starts at the first empty line, and if 16 lines are already in use nothing is added.
  // Without appending, the present description is discarded.
  if (TemplateAppends) {
    while (j < lines.size() && j < 16 && !lines[j].empty()) ++j;
  } else {
    lines.clear();
  }
  const std::string stem = State.LogMode ? "PRJ2L" : "PRJ2C";
  std::string path = DataFilePath(Paths.DataDir.view(), stem + SafeNamePart(State.CurrentUserInitials.view()) + ".DAF");
  // A template of the user's own, named with the initials, goes before the common one.
  if (!FileExists(path)) path = DataFilePath(Paths.DataDir.view(), stem + ".DAF");
  std::vector<std::string> templ;
  if (FileExists(path)) {
    TStringList t;
    if (t.LoadFromFile(path))
      for (int i = 0; i < t.Count(); ++i) templ.push_back(t.Strings(i));
    // An existing but empty template counts as a wish for an empty description. The single blank
    // line keeps FillLinesFromTemplate from falling back on the card fields, which are meant for
    // when there is no file.
    if (templ.empty()) templ.push_back("");
  }
  lines = FillLinesFromTemplate(templ, Records.CardRec, lines, j);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
  Description->SetText(joined);
  TemplateApplied = true;
}

}  // namespace calvenor
