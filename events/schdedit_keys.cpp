// The event editor's keys, its 500 ms timer and its buttons and menu
// commands.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/linktext.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/categories.h"
#include "events/catfile.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/notices.h"
#include "events/ownerrule.h"
#include "events/plans.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace calvenor {

using namespace platform;

namespace {


// The Exactly tests compare the whole shift set, the Held tests look for one key among others:
// Ctrl+Shift passes CtrlHeld but not ExactlyCtrl.
bool ExactlyAlt(TShiftState s) { return s.bits == ssAlt; }
bool ExactlyCtrl(TShiftState s) { return s.bits == ssCtrl; }
bool ExactlyShift(TShiftState s) { return s.bits == ssShift; }
bool CtrlHeld(TShiftState s) { return s.Contains(ssCtrl); }
bool AltHeld(TShiftState s) { return s.Contains(ssAlt); }

// An empty text gives 0, so callers that compare a key with the result test for an empty text
// first. The cast keeps toupper defined for characters above 127.
char FirstUpperOf(const std::string& s) {
  return s.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(s[0])));
}

// The main window's stopwatch now; all 0 where no main window gives one.
TStopwatchValues MainStopwatchNow() {
  return FormEntries.MainStopwatch.Wired() ? FormEntries.MainStopwatch() : TStopwatchValues{};
}

}  // namespace

// The text of CATGRY.DAF's entry for `word` (upper case): its description,
// followed by the descriptions of the records right after it whose code is a
// double quote, leading ">" removed; empty when the word is not a code.
std::string GlossaryText(std::string_view word) {
  std::vector<TCategoryRecord> rows;
  // A category file that cannot be read gives the same empty result as an unknown word.
  if (!ReadCategoryFile(rows)) return {};
  for (size_t i = 0; i < rows.size(); ++i) {
    // Records without a code are passed over, and the first record whose code matches wins.
    if (rows[i].Code.empty() || !(rows[i].Code.str() == word)) continue;
    std::string text = rows[i].Description.str();
    // The first code other than a double quote ends the text. Records ABC "Call ", then two quote
    // records "the " and "client", give "Call the client".
    for (size_t j = i + 1; j < rows.size() && rows[j].Code.str() == "\""; ++j) text += rows[j].Description.str();
    size_t k = 0;
    while (k < text.size() && text[k] == '>') ++k;
    // Only the run of ">" at the very front goes; one further in, such as at the start of a
    // continuation record, stays.
    return text.substr(k);
  }
  return {};
}

// ---------------------------------------------------------------------------
// Keys

void TSchedEdit::KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  // Keys with Ctrl or Alt need the data directory; a key in a box ends its automatic values.
  if ((CtrlHeld(Shift) || AltHeld(Shift)) && !DataFilesReachable()) return;
  // Moving through the list with the arrow or page keys leaves the mark alone; another key in the
  // project box clears it.
  if (Sender == Project && Key != VK_PRIOR && Key != VK_NEXT && Key != VK_UP && Key != VK_DOWN) ProjectChangeArmed = 0;
  // While HoursTyped is set, Timer1Timer rewrites the time boxes on its ticks. Clearing it here
  // keeps the timer from overwriting what is being typed. The begin box needs a character key for
  // this, the end and hours boxes react to whatever key arrives.
  if ((Sender == BeginTime && platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !ExactlyAlt(Shift)) ||
      Sender == EndTime || Sender == AlarmTime)
    Billing.HoursTyped = false;
  const bool description = Sender == Description;
  const bool dateBox = Sender == BeginDate || Sender == EndDate || Sender == SubDate1;
  // These two shortcuts come from the text table, so changing the texts changes the keys: the
  // first character of 1499 and the second of 721, each pressed with Ctrl.
  const std::string calcKey = calvenor::GetText(1499);
  const std::string printKey = calvenor::GetText(721);

  if (CtrlHeld(Shift) && Key == 'D') {
    // The label is filled from LoadedRec, the record as loaded, so edits in the boxes do not show
    // in it. A new item has no such record, and the key does nothing there.
    if (!State.NewItem) {
      ActualDateTimeLbl->SetText(LoadedRec.Owner.str() + " " + FormatDate(LoadedRec.EntryDate, false, false) + " " +
                                 FormatTime(LoadedRec.EntryTime, true, false, true));
      ActualDateTimeLbl->SetVisible(!ActualDateTimeLbl->Visible());
    }
    return;
  }
  if (Key == VK_RETURN && dateBox) {
    FocusNextBox(static_cast<TWinControl*>(Sender));
    Key = 0;
    return;
  }
  // The sign of EditUndoLength tells what to undo. A positive length is text that was pasted: it
  // is selected and cut. A negative one is text that was cut: it is put back from the clipboard,
  // which must still hold it. Flipping the sign makes the next press redo the step: a paste of 5
  // characters at 10 is cut, the length becomes -5, and the next Alt+Backspace inserts it again.
  if (AltHeld(Shift) && Key == VK_BACK && description && EditUndoLength != 0) {
    Description->SetSelStart(EditUndoStart);
    if (EditUndoLength < 0) {
      Description->SetSelText(ClipboardText());
    } else {
      Description->SetSelLength(EditUndoLength);
      Description->CutToClipboard();
    }
    EditUndoLength = -EditUndoLength;
    Key = 0;
    return;
  }
  if (AltHeld(Shift) && Key == 'A') {
    // In a payment of the log, plain Alt+A only sets the position of the Advance box below; it
    // takes Ctrl as well to open that box. Elsewhere the key fills the description from its
    // template.
    if (State.LogMode && TypeIs(etPayment)) {
      if (CtrlHeld(Shift) && !GenLedgerMode) {
        Advance->SetEnabled(true);
        AdvanceBalLbl->Show();
      }
    } else {
      TemplateForced = true;
      FillDescriptionFromTemplateNow();
    }
    // The box sits higher, at 17, when the balance label is shown, and at 24 when it is not.
    Advance->SetTop(AdvanceBalLbl->Visible() ? 17 : 24);
    return;
  }
  if (AltHeld(Shift) && Key == 'J' && MakePrintJob->Visible()) {
    // The template name and the request number must be set before OKBtnClick, which runs the save.
    // The request is 1 for Alt+J, 3 with Ctrl as well, and 2 from the button in MakePrintJobClick.
    Paths.HuntTemplateName = Records.WorkstationInfo.JobOrderTemplate.empty()
                                 ? std::string("JOBORDER.DAS")
                                 : Records.WorkstationInfo.JobOrderTemplate.str();
    EditorOpener.ProjectListRequest = CtrlHeld(Shift) ? 3 : 1;
    OKBtnClick(nullptr);
    return;
  }
  if (CtrlHeld(Shift) && Key == 'S') {
    OKBtnClick(nullptr);
    Key = 0;
    return;
  }
  if (CtrlHeld(Shift) && Key == 'R' && description) {
    DescriptionDblClick(Sender);
    return;
  }
  // The money and rate boxes are left out, so Ctrl+T there does not touch the stopwatch. Sender is
  // passed on as it is: not being TmSlpBtn, it lets the slip take over the main window's
  // stopwatch.
  if (CtrlHeld(Shift) && Key == 'T' && State.LogMode && TypeIs(etTime) && Sender != Amount && Sender != Tax &&
      Sender != TaxRate && Sender != Rate && Sender != Advance) {
    TmSlpBtnClick(Sender);
    return;
  }
  // Without the test for an empty text, FirstUpperOf would give 0 and a key already set to 0 would
  // count as the shortcut.
  if (CtrlHeld(Shift) && !calcKey.empty() && Key == uint16_t(FirstUpperOf(calcKey))) {
    calcBtnClick(Sender);
    return;
  }
  // The size test guards the read of the second character.
  if (Key == VK_SNAPSHOT || (CtrlHeld(Shift) && printKey.size() > 1 && Key == uint16_t(std::toupper(printKey[1])))) {
    MakePrintEventClick(Sender);
    return;
  }
  // The calendar gets these keys only while the date box is unedited. Once something has been
  // typed, they belong to the text again.
  if (dateBox && !FieldEdited && !CtrlHeld(Shift) && !AltHeld(Shift) && CalendarStepForKey(Key) != 0 &&
      PopCalendar->SmClndrBox->Visible()) {
    // The pop-up calendar steps a day, a week, a month, or to today, and the
    // date box follows it.
    PopCalendar->StepCalendarDate(CalendarStepForKey(Key));
    Key = 0;
    return;
  }
  // Open lists are closed before the focus moves on; the key is left as it is, so Tab still does
  // its work.
  if (Key == VK_TAB) {
    for (TComboBox* cb : {Project, Category, EventType, EmplyeList, GL1, GL2})
      if (Sender == cb) cb->SetDroppedDown(false);
    return;
  }
  // The category box is widened up to 2 short of the description box, and the list inside is 70
  // narrower. With left edges at 150 and 400 the box becomes 248 wide and the list 178. The
  // compact editor keeps its box width.
  if (Key == VK_UP || Key == VK_DOWN) {
    if (Sender == Category && CompactEditor == 0)
      TimeLineBox->SetWidth(DescriptionBox->Left() - TimeLineBox->Left() - 2);
    Category->SetWidth(TimeLineBox->Width() - 70);
    return;
  }
  // Closing by key goes through OKBtnClick, like the other ways out. The key is cleared so that
  // Windows does not act on Alt+F4 as well.
  if (Key == VK_F4 && (CtrlHeld(Shift) || AltHeld(Shift))) {
    OKBtnClick(this);
    Key = 0;
    return;
  }
  // The stamp goes by way of the clipboard, so the paste handler notes its place and length and
  // Alt+Backspace can take it out again.
  if (Key == VK_F5 && description) {
    StampToClipboard('S', false);
    MakeEditPasteClick(Description);
    return;
  }
  if (Key == VK_INSERT && description && CtrlHeld(Shift)) {
    ClipKeyPending = true;
    MakeEditCopyClick(Description);
    return;
  }
  // The key is not cleared, so the memo carries out Shift+Insert itself. ClipKeyPending tells
  // MakeEditPasteClick to note the undo range only; without it the text would go in twice.
  if (Key == VK_INSERT && description && Shift.Contains(ssShift)) {
    ClipKeyPending = true;
    MakeEditPasteClick(Description);
    return;
  }
  // The glossary works only with the caret within the first 256 positions.
  if (Key == VK_INSERT && description && Description->SelStart() < 256) {
    // Glossary: the word before the caret becomes the category's text.
    const std::string text = Description->GetText();
    const int caret = Description->SelStart();
    int start = caret;
    // The word reaches back to a space or a line break. In "see abc" with the caret at 7, start
    // stops at 4 and the word is ABC. A caret right after a space gives an empty word, and nothing
    // is cut.
    while (start > 0 && text[size_t(start - 1)] != ' ' && text[size_t(start - 1)] != '\n' &&
           text[size_t(start - 1)] != '\r')
      --start;
    const std::string word = UpperCaseStr(text.substr(size_t(start), size_t(caret - start)));
    if (!word.empty()) {
      Description->SetSelStart(start);
      Description->SetSelLength(caret - start);
      Description->CutToClipboard();
      const std::string expansion = GlossaryText(word);
      if (!expansion.empty()) {
        // The clipboard holds the cut word until here and the expansion afterwards.
        // CopyTextToClipboard keeps 254 characters, so a longer glossary text goes in shortened.
        CopyTextToClipboard(expansion);
        MakeEditPasteClick(Description);
      }
    }
    Key = 0;
    return;
  }
  // A slip already running is not replaced, and a main stopwatch that is not counting is not
  // taken. The null Sender marks the start as coming from a key, which is what makes TmSlpBtnClick
  // look at the main stopwatch. The key is used up either way.
  if (Key == VK_INSERT && (Sender == BeginTime || Sender == EndTime || Sender == AlarmTime)) {
    // The entry takes over the main window's running stopwatch.
    if (State.LogMode && !GenLedgerMode && Records.TimeSlipRec.Running == 0 && MainStopwatchNow().RunStart > 0)
      TmSlpBtnClick(nullptr);
    Key = 0;
    return;
  }
  if (Key == VK_DELETE) {
    if (description) {
      // Only Shift+Delete is a cut. The flag makes MakeEditCutClick note the selection for undo,
      // while the memo removes the text itself. A plain Delete notes nothing.
      if (Shift.Contains(ssShift)) ClipKeyPending = true;
      MakeEditCutClick(Description);
    }
    if (!ExactlyShift(Shift)) {
      FieldEdited = true;
      EventChanged = true;
    }
    return;
  }
  if ((Key == VK_BACK || Key == VK_SPACE) && description) {
    FieldEdited = true;
    EventChanged = true;
    return;
  }
  if (Key == VK_ESCAPE) {
    EscapeKey(Sender);
    Key = 0;
    return;
  }
  // Once FieldEdited is set, further keys in the same box skip this block. Two boxes need each
  // key: CheckNum is let through by name, and EventType because TypeLetterKey sets FieldEdited
  // back to false.
  if (platform::IsTypingKey(Key, platform::TTypingKeys::kEditing) && (!FieldEdited || Sender == CheckNum) && !ExactlyAlt(Shift) && !ExactlyCtrl(Shift)) {
    FieldEdited = true;
    EventChanged = true;
    if (description) TemplateAppends = true;
    if (Sender == CheckNum) ChequeKey(Key);
    if (Sender == EventType) TypeLetterKey(Key);
  }
}

// Esc works in two steps. In a changed box the first press puts back EntryText; the box then
// equals EntryText, so the next press leaves as Cancel does. After a restore the field is entered
// anew through FieldEnter.
void TSchedEdit::EscapeKey(TObject* Sender) {
  for (TWinControl* c : std::initializer_list<TWinControl*>{BeginDate, EndDate, BeginTime, EndTime, Category,
                                                            AlarmTime, Project, EventType, Emplye, SubDate1, Priority,
                                                            GL1, GL2}) {
    // A control that is neither an edit nor a combo box counts as unchanged below, so Esc in it
    // cancels.
    if (Sender != c) continue;
    auto* e = dynamic_cast<TEdit*>(c);
    auto* cb = dynamic_cast<TComboBox*>(c);
    // A box that still holds what it had when entered has nothing to take
    // back: Esc leaves the editor as Cancel does (as in an unchanged
    // description), so a person at the keyboard can always get out.
    const std::string now = e != nullptr ? e->Text() : cb != nullptr ? cb->Text() : EntryText;
    if (now == EntryText) {
      // Cancelling has no path of its own: CancelRequested must be set before OKBtnClick is
      // called, so that the call is taken as a cancel.
      CancelRequested = 1;
      OKBtnClick(Sender);
      return;
    }
    if (e != nullptr) e->SetText(EntryText);
    if (cb != nullptr) cb->SetText(EntryText);
  }
  if (Sender == Description) {
    if (Description->Modified()) {
      // Only answer 1 puts the old description back; another answer keeps the typed text and the
      // editor open.
      if (ShowDialog(calvenor::GetText(218), 0, calvenor::GetText(407), calvenor::GetText(408), {}, 1) == 1) {
        std::string joined;
        // Line breaks go between the lines, not after the last: "a" and "b" become "a", a break,
        // "b".
        for (size_t i = 0; i < DescriptionAtEntry.size(); ++i) joined += (i ? "\r\n" : "") + DescriptionAtEntry[i];
        Description->SetText(joined);
        // With Modified off, the next Esc in the description cancels the editor instead of asking
        // again.
        Description->SetModified(false);
      }
    } else {
      CancelRequested = 1;
      OKBtnClick(Sender);
      return;
    }
  }
  if (Sender == CancelBtn || Sender == this || Sender == OKbtn) {
    CancelRequested = 1;
    OKBtnClick(Sender);
    return;
  }
  FieldEnter(Sender);
}

// Each of the two texts holds its key in the first character and, from the third on, the words for
// the box. A text "X Word" would make X write "Word". ChequeKeyTaken then has Keypress drop the
// letter, which would otherwise land in the box as well.
void TSchedEdit::ChequeKey(uint16_t key) {
  const std::string t998 = calvenor::GetText(998), t999 = calvenor::GetText(999);
  const std::string l998 = t998.size() > 2 ? t998.substr(2) : "", l999 = t999.size() > 2 ? t999.substr(2) : "";
  const char k = char(std::toupper(int(key)));
  const std::string box = UpperCaseStr(CheckNum->Text());
  if (!t998.empty() && k == FirstUpperOf(t998)) {
    CheckNum->SetText(l998);
    ChequeKeyTaken = true;
  } else if (!t999.empty() && k == FirstUpperOf(t999)) {
    CheckNum->SetText(l999);
    ChequeKeyTaken = true;
  } else if (box == UpperCaseStr(l998) || box == UpperCaseStr(l999)) {
    // Another key typed over one of the two wordings empties the box first, so a number replaces
    // the words instead of being added to them.
    CheckNum->SetText("");
  }
}

void TSchedEdit::TypeLetterKey(uint16_t key) {
  const bool log = State.LogMode;
  // Log items use types 9 to 17 without 13 and 15, scheduled items 1 to 8. A type of the other
  // mode is never picked by a letter.
  const auto ofMode = [log](int k) { return k != 13 && k != 15 && (log ? k >= 9 : k <= 8); };
  // Letters typed in quick succession name a type by its beginning ("Pay"
  // is a payment, not the type of its last letter); a single letter picks
  // by the type letter, a later type with the same letter winning.
  const bool letter = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
  // TypedBeginning adds the key to what was typed just before. More than one character is compared
  // with the type names, a single one with the type letters.
  const std::string typed = letter ? UpperCaseStr(EventType->TypedBeginning(char(key))) : std::string(1, char(key));
  int found = 0;
  if (typed.size() > 1) {
    // The search stops at the first name with this beginning, so the lowest type number wins here,
    // unlike the single letter below.
    for (int k = 1; k <= 17 && found == 0; ++k)
      if (ofMode(k) && UpperCaseStr(std::string(EventTypeNameText(k))).rfind(typed, 0) == 0) found = k;
    // A beginning that names no type types nothing: the type stays.
    if (found == 0) TypeKeySwallow = 1;
  } else {
    for (int k = 1; k <= 17; ++k)
      if (ofMode(k) && EventTypeLetter(k) == char(key)) found = k;
  }
  if (found != 0) {
    // The type name is already written in full, so Keypress must drop the character that belongs
    // to this key.
    TypeKeySwallow = 1;
    const std::string name = std::string(EventTypeNameText(found));
    // Only a real change of type marks the category list stale; it is refilled when the list is
    // next dropped down.
    if (EventType->Text() != name) EditorOpener.CategoryListStale = true;
    EventType->SetText(name);
    SetLedgerBoxes();
    SetBoxesForType();
    SetDescriptionLayout();
  }
  // With FieldEdited off, KeyDown lets the next letter in this box through to this method.
  // EventChanged stays set.
  FieldEdited = false;
  EventType->SelectAll();
  LayoutToolButtons();
}

void TSchedEdit::Keypress(TObject* Sender, char& Key) {
  // KeyDown runs before Keypress for the same stroke. The marks TypeKeySwallow and ChequeKeyTaken
  // carry its decision here and are used up by one character.
  if (Sender == EventType && TypeKeySwallow != 0) {
    TypeKeySwallow = 0;
    Key = 0;
    return;
  }
  // A mark left over from the type box is dropped here, or it would swallow a letter typed there
  // later.
  TypeKeySwallow = 0;
  if (Sender == CheckNum && ChequeKeyTaken) {
    ChequeKeyTaken = false;
    Key = 0;
    return;
  }
  // A time box takes only what a time can hold. The first character it
  // refuses in this item says why; later ones only beep.
  if ((Sender == BeginTime || Sender == EndTime || Sender == AlarmTime) && !TimeBoxTakes(Key)) {
    Key = 0;
    if (TimeBoxRefusalTold) {
      Beep();
    } else {
      TimeBoxRefusalTold = true;
      ShowDialog(calvenor::GetText(2121), 0, calvenor::GetText(29));
    }
    return;
  }
  // In the description Enter stays text. Elsewhere it moves to the next box, and clearing it
  // avoids the beep a one-line edit gives for Enter.
  if (Key == 13 && Sender != Description) {
    Key = 0;
    if (auto* c = dynamic_cast<TWinControl*>(Sender)) FocusNextBox(c);
  }
}

// ---------------------------------------------------------------------------
// The timer

void TSchedEdit::Timer1Timer(TObject*) {
  // The caption of a zip or clone blinks.
  if (WriterState.ZipMode || WriterState.CloneMode) {
    // This stands before the test for a hidden editor, so the caption keeps blinking then too.
    // With both modes on, the zip caption is used.
    CaptionBlinkOn = CaptionBlinkOn != 0 ? 0 : 1;
    SetText(CaptionBlinkOn != 0 ? calvenor::GetText(WriterState.ZipMode ? 424 : 430) : std::string());
  }
  // Nothing more while the editor is hidden.
  if (!Showing()) return;
  // The clock; midnight.
  const int now = LocalTimeHHMM();
  // The box still holds the time of the last tick and must be read before it is rewritten below.
  const int shown = ParseTime(EditTimeBox->Text());
  // A shown time later than now means midnight has passed: 2359 against 0. With a slip running, an
  // end before the begin is then accepted. An empty box, as on a first tick, says nothing.
  if (!TrimStr(EditTimeBox->Text()).empty() && shown > now && Records.TimeSlipRec.Running != 0)
    EndBeforeBeginAccepted = 1;
  EditTimeBox->SetText(RemoveSpaces(FormatTime(now, true, false, true)));
  // The time slip.
  TTimeSlipRecord& slip = Records.TimeSlipRec;
  // The boxes follow the running slip only until a key in them clears HoursTyped. The slip itself
  // goes on counting below.
  if (slip.Running != 0 && Billing.HoursTyped &&
      (State.NewItem || TimeSlipEventNum != 0 || Records.EventRec.TimeSlipFlag != 0)) {
    SyncBoxes();
    ShowTimeSlip();
    BeginTime->SetText(EditorBoxes.BeginTime);
    EndTime->SetText(EditorBoxes.EndTime);
    AlarmTime->SetText(EditorBoxes.Hours);
    Amount->SetText(EditorBoxes.Amount);
  }
  if (slip.RunStart > 0) {
    const int32_t secs = SecondsNow();
    slip.StopSecs = secs;
    // Earlier runs are kept in CarrySecs and the present one is added. Past midnight the
    // difference turns negative and gets a day added: RunStart 86390 and now 20 give -86370, so 30
    // seconds.
    int32_t elapsed = slip.CarrySecs + secs - slip.RunStart;
    if (elapsed < 0) elapsed += 86400;
    slip.ElapsedSecs = elapsed;
    LayoutToolButtons();
  }
  // The plan offer, once.
  bool closing = false;
  if (PlanPromptPending != 0 && LoadedWithPlan != 0 && !Records.EventRec.PlanName.empty() && !State.LogMode &&
      !WriterState.ZipMode) {
    // Cleared before the dialog, because the timer goes on firing while a dialog is open and would
    // otherwise ask again.
    PlanPromptPending = 0;
    const std::string project = Records.EventRec.ProjectNum.str();
    // Here the plan can only be announced; otherwise answer 1 opens it. Whatever the answer, the
    // editor closes afterwards.
    if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
      ShowDialog(calvenor::GetText(1773) + project + calvenor::GetText(1774), 0, calvenor::GetText(29));
    } else if (ShowDialog(calvenor::GetText(565) + project + calvenor::GetText(566), 0, calvenor::GetText(407),
                          calvenor::GetText(408), {}, 1) == 1) {
      ProjectPlanMode = 1;
      FormEntries.ProjectPlan({project});
      ProjectPlanMode = 0;
      RepaintViews = 1;
    }
    closing = true;
  }
  // The opening checks: once, on the record as it was loaded.
  if (!closing && OpeningChecksPending != 0 && !State.NewItem) {
    // Cleared first for the same reason as the plan offer: a tick during the notice must not run
    // the checks again.
    OpeningChecksPending = 0;
    const int refusal = OpeningCheckRefusal(LoadedRec);
    if (refusal != 0) {
      if (refusal == 1) {
        ShowEventOwnerNotice(LoadedRec, calvenor::GetText(1857), calvenor::GetText(777));
      } else if (refusal == 2) {
        ShowDialog(calvenor::GetText(1698) + " " + MainConfig.MainUserInitials.str() + ".", 0, calvenor::GetText(29));
      } else {
        // Initials and a space are cut to four characters: "AB" keeps its space, four initials
        // lose it.
        ShowDialog((MainConfig.MainUserInitials.str() + " ").substr(0, 4) + calvenor::GetText(1627) + " " +
                       std::to_string(MainConfig.EditLockDays) + calvenor::GetText(1628),
                   0, calvenor::GetText(29));
      }
      EditorOpener.EditAccepted = false;
      CloseEditor();
      return;
    }
  }
  if (closing) {
    EditorOpener.EditAccepted = false;
    // A drop still waiting holds the closing back, so that it is saved below first.
    if (!(DropSaveReady != 0 && EditorOpener.DropStartDay >= 0)) {
      CloseEditor();
      return;
    }
  }
  // A dropped event is saved once.
  if (DropSaveReady != 0 && EditorOpener.DropStartDay >= 0 && !DropSaveRunning) {
    // OKBtnClick may open dialogs during which the timer fires again; the flag keeps such a tick
    // from starting a second save. Setting DropStartDay to -1 afterwards ends the matter for good.
    DropSaveRunning = true;
    BeginDate->SetText(FormatDate(EditorOpener.DropStartDay, false, true));
    BeginDate->SetModified(true);
    EndDate->SetText(FormatDate(EditorOpener.DropEndDay, false, true));
    BeginTime->SetText(FormatTime(EditorOpener.DropStartTime, true, false, true));
    EndTime->SetText(FormatTime(EditorOpener.DropEndTime, true, false, true));
    // Moving the focus leaves whichever box had it before the save begins.
    if (OKbtn->CanFocus()) OKbtn->SetFocus();
    OKBtnClick(OKbtn);
    EditorOpener.DropStartDay = -1;
    EditorOpener.CursorTime = Records.EventRec.BeginTime;
    DropSaveRunning = false;
  }
}

// The result is 0 when the record may be edited, else the number of the first rule that refuses: 1
// the owner rule, 2 a work clock entry on a network, 3 the edit lock. The main user is exempt from
// the last two only; Timer1Timer picks its message by the number.
int OpeningCheckRefusal(const TEventRecord& rec) {
  const std::string user = State.CurrentUserInitials.str();
  if (OwnerRuleRefusesNow(rec, true)) return 1;
  const bool mainUser = user == MainConfig.MainUserInitials.str();
  if (BoxTypeIs(std::string(1, rec.EventType), etWorkClock) && State.OnNetwork && !mainUser) return 2;
  // With 30 lock days an item begun 30 days ago still opens and one begun 31 days ago does not. A
  // setting of 0 or less turns the lock off.
  if (MainConfig.EditLockDays > 0 && !mainUser && rec.BeginDate < State.Today - MainConfig.EditLockDays) return 3;
  return 0;
}

// ---------------------------------------------------------------------------
// Buttons and commands

void TSchedEdit::TmSlpBtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  TTimeSlipRecord& slip = Records.TimeSlipRec;
  // An existing item without a time slip cannot be given one here.
  if (!(State.NewItem || TimeSlipEventNum != 0 || Records.EventRec.TimeSlipFlag != 0)) return;
  // The slip has three states: not running, which starts it; running with RunStart above 0, which
  // stops it; and running with RunStart 0, which is a pause and goes to ToggleTimeSlipRun.
  if (slip.Running == 0) {
    slip.Running = 1;
    const int32_t now = SecondsNow();
    // Started from a box or a key rather than the button: the slip takes
    // over the main window's stopwatch when that has counted time.
    const TStopwatchValues main = Sender != TmSlpBtn ? MainStopwatchNow() : TStopwatchValues{};
    // The start comes from the main stopwatch if it has counted time, else from the begin box for
    // an item that already has a slip, else from now.
    if (main.Elapsed > 0) {
      slip.StartSecs = main.Start;
      slip.RunStart = main.RunStart;
      slip.CarrySecs = main.Carry;
      slip.ElapsedSecs = main.Elapsed;
    } else if (Records.EventRec.TimeSlipFlag != 0) {
      const int begin = ParseTime(TrimStr(BeginTime->Text()));
      // The time is held as HHMM: 1330 gives 13 * 3600 + 30 * 60 = 48600 seconds.
      slip.StartSecs = (begin / 100) * 3600 + (begin % 100) * 60;
      slip.ElapsedSecs = now - slip.StartSecs;
      // A begin before midnight wraps: 2300 is 82800, and at 00:30, 1800, the difference of -81000
      // becomes 5400, an hour and a half.
      if (slip.ElapsedSecs < 0) slip.ElapsedSecs += 86400;
    } else {
      slip.StartSecs = now;
      slip.ElapsedSecs = 0;
    }
    // Without a stopwatch taken over, counting begins at the start itself with nothing carried.
    // One taken over keeps its own run and carry, set above.
    if (main.Elapsed <= 0) {
      slip.RunStart = slip.StartSecs;
      slip.CarrySecs = 0;
    }
    TmSlpBtn->SetHint(calvenor::GetText(1355));
    // A stopwatch taken over while paused has RunStart 0, and the button shows gray.
    TmSlpBtn->Font()->SetColor(slip.RunStart > 0 ? clWindowText : clGray);
    // From here on Timer1Timer keeps the time and amount boxes up to date.
    Billing.HoursTyped = true;
    SyncBoxes();
    ShowTimeSlip();
    BeginTime->SetText(EditorBoxes.BeginTime);
    EndTime->SetText(EditorBoxes.EndTime);
    AlarmTime->SetText(EditorBoxes.Hours);
    Amount->SetText(EditorBoxes.Amount);
  } else if (slip.RunStart > 0) {
    bool stop = true;
    // Unless the confirming switch is on, the slip stops at once; with it on, only answer 1 stops
    // it.
    if (Switches.StopwatchConfirm)
      stop = ShowDialog(calvenor::GetText(1937), 0, calvenor::GetText(407), calvenor::GetText(408), {}, 1) == 1;
    if (stop) {
      // StartSecs and ElapsedSecs are left, so the time counted so far survives the stop.
      slip.RunStart = 0;
      slip.Running = 0;
      slip.CarrySecs = 0;
      TmSlpBtn->SetHint(calvenor::GetText(1353));
    }
  } else {
    ToggleTimeSlipRun();
  }
  LayoutToolButtons();
  EventChanged = true;
}

// ---------------------------------------------------------------------------
// The picture of the item

void TSchedEdit::FillGlyphList() {
  GlyphDir->SetMask(JoinPath(Paths.PictureDir.str(), "*.BMP"));
}

// Names are compared without regard to case and without the last four characters of the file, so
// "phone" finds PHONE.BMP. An empty name or one not in the list gives -1, which the callers use as
// "nothing selected".
int TSchedEdit::GlyphListIndex(std::string_view name) const {
  const std::string wanted = UpperCaseStr(TrimStr(name));
  if (wanted.empty()) return -1;
  TStrings* items = GlyphDir->Items();
  for (int i = 0; i < items->Count(); ++i) {
    const std::string file = items->Strings(i);
    if (file.size() > 4 && UpperCaseStr(file.substr(0, file.size() - 4)) == wanted) return i;
  }
  return -1;
}

void TSchedEdit::GlyphBtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (GlyphDir->Visible()) {
    // A second click on the button closes the list the way leaving it does, so a selected picture
    // is taken over.
    GlyphDirExit(GlyphDir);
    return;
  }
  // The list must be refilled before the index is looked up, since the index counts into the new
  // list.
  FillGlyphList();
  GlyphDir->SetItemIndex(GlyphListIndex(glyph->Text()));
  GlyphDir->Show();
  GlyphDir->BringToFront();
}

void TSchedEdit::GlyphDirExit(TObject*) {
  // This handler serves both the click and the exit of the list, so closing may reach it twice;
  // the second call finds the list hidden and does nothing.
  if (!GlyphDir->Visible()) return;
  // Leaving the list without a picture chosen keeps the name typed.
  const int index = GlyphDir->ItemIndex();
  if (index >= 0) {
    const std::string file = GlyphDir->Items()->Strings(index);
    glyph->SetText(file.size() > 4 ? file.substr(0, file.size() - 4) : std::string());
  }
  GlyphDir->Hide();
}

void TSchedEdit::glyphImageClick(TObject*) {
  if (!DataFilesReachable()) return;
  FillGlyphList();
  const int count = GlyphDir->Items()->Count();
  // An empty list must end here, as the remainder below would divide by zero.
  if (count == 0) return;
  // The next picture of the list after the one shown, round to the first.
  const int next = (GlyphListIndex(glyph->Text()) + 1) % count;
  const std::string file = GlyphDir->Items()->Strings(next);
  glyph->SetText(file.size() > 4 ? file.substr(0, file.size() - 4) : std::string());
  glyphChange(glyph);
}

void TSchedEdit::ConflictButtonClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  // One handler serves both buttons. ConflictChange leads back to the begin time without saving;
  // the other saves again, with ConflictAccept as Sender to tell OKBtnClick who asks.
  if (Sender == ConflictChange) {
    ConflictBackToTime = true;
    ConflictBox->Hide();
    if (OKbtn->Visible()) OKbtn->SetEnabled(true);
    FocusField(kFocusBeginTime);
    return;
  }
  if (OKbtn->Visible()) OKbtn->SetEnabled(true);
  ConflictBox->Hide();
  OKBtnClick(ConflictAccept);
}

void TSchedEdit::DeleteBtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (DeleteBtn->Checked()) {
    Amount->SetText("");
    Tax->SetText("");
    Advance->SetText("");
  }
  // While the editor is still loading, setting the box is not a change by the person.
  if (EditorLoaded != 0) {
    EventChanged = true;
    DataChanged = 1;
    FieldEdited = true;
  }
}

void TSchedEdit::ProjectDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (!TrimStr(Project->Text()).empty()) OpenProjectCard(TCardEditMode::kFind);
  if (Project->CanFocus()) Project->SetFocus();
}

void TSchedEdit::AlarmTimeDblClick(TObject*) {
  // Double-clicking the hours switches rounding on and off, only for a new time entry of the log.
  // The boxes are read first, then hours and amount are worked out in that order and written back.
  if (!(State.LogMode && State.NewItem && TypeIs(etTime))) return;
  Billing.RoundHours = !Billing.RoundHours;
  SyncBoxes();
  ComputeHours();
  ComputeAmount();
  AlarmTime->SetText(EditorBoxes.Hours);
  Amount->SetText(EditorBoxes.Amount);
  Tax->SetText(EditorBoxes.Tax);
}

void TSchedEdit::calcBtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (!FormEntries.Calculator()) return;
  // The calculator hands its result over on the clipboard. A money or rate box is replaced by it,
  // the description gets it at the caret; if Calculator returns false, the boxes stay as they are.
  for (TMaskEdit* box : {Amount, Advance, Rate, Tax, TaxRate})
    if (Sender == box) {
      box->SetText("");
      box->PasteFromClipboard();
    }
  if (Sender == Description) Description->SetSelText(ClipboardText());
}

void TSchedEdit::colorBtnClick(TObject*) {
  const std::optional<char> chosen = FormEntries.EventColors();
  if (!chosen) return;
  const char picked = *chosen;
  EditorColorLetter = picked;
  Records.EventRec.ColorLetter = picked;
  // Letters A to P have a color of their own; another letter falls back to the color of the form's
  // font.
  Description->Font()->SetColor(picked >= 'A' && picked <= 'P' ? LetterColor(picked, Font()->Color()) : Font()->Color());
  RecolorFields();
  EventChanged = true;
}

void TSchedEdit::MakeEditCutClick(TObject* Sender) {
  if ((Sender == Description || Sender == MakeEditCut) && ClipKeyPending) {
    // This only notes the cut, as the memo removes the text itself. The selection must be read
    // while it still exists; the negative length marks the text as cut for Alt+Backspace.
    EditUndoStart = Description->SelStart();
    EditUndoLength = -Description->SelLength();
  } else if (Sender == Emplye) {
    Emplye->CutToClipboard();
  }
  ClipKeyPending = false;
}

void TSchedEdit::MakeEditCopyClick(TObject* Sender) {
  if (Sender == Description) Description->CopyToClipboard();
  if (Sender == Emplye) Emplye->CopyToClipboard();
  ClipKeyPending = false;
}

void TSchedEdit::MakeEditPasteClick(TObject* Sender) {
  if (Sender == Description || Sender == MakeEditPaste) {
    const std::string text = ClipboardText();
    Note->SetText(text);
    // The caret is read before the insertion moves it, so undo can select exactly the inserted
    // text.
    EditUndoStart = Description->SelStart();
    EditUndoLength = int(text.size());
    if (!ClipKeyPending) Description->SetSelText(text);
  } else if (Sender == Emplye) {
    Emplye->PasteFromClipboard();
  }
  ClipKeyPending = false;
}

void TSchedEdit::MakePrintEventClick(TObject*) {
  TPrintDialog dialog(this);
  if (!dialog.Execute()) return;
  // The picture is taken only after the print dialog was accepted; cancelling it changes nothing.
  // ScreenBitmap then owns the image and releases the one it held.
  ScreenBitmap.reset(GetFormImage());
  PrintScreen(true);
}

void TSchedEdit::DescriptionDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  (void)LaunchLinkText(PickLinkTextFromMemo(Description));
}

// The order is fixed here, apart from the Tab order. Boxes that cannot take the focus are skipped,
// and from the last one, or a control not listed, the focus stays where it is.
void TSchedEdit::FocusNextBox(TWinControl* from) {
  const std::vector<TWinControl*> order = {BeginDate, EventType, EndDate, Project, Emplye, EmplyeList, BeginTime,
                                           EndTime, AlarmTime, Category, Description, Amount, Rate, TaxRate, Tax,
                                           Advance, payee, CheckNum, GL1, GL2, SubDate1, Priority, OKbtn};
  auto at = std::find(order.begin(), order.end(), from);
  if (at == order.end()) return;
  for (auto it = at + 1; it != order.end(); ++it)
    if ((*it)->CanFocus()) {
      (*it)->SetFocus();
      return;
    }
}

void TSchedEdit::RecurCheckBoxClick(TObject*) {
  if (EditorLoaded != 0) EventChanged = true;
  // Only a click by the person, with the box focused, swaps the dates. A change made by code
  // merely adjusts the controls.
  if (!RecurCheckBox->Focused() || !DataFilesReachable()) {
    SetRecurControls();
    return;
  }
  SetRecurControls();
  if (RecurCheckBox->Checked()) {
    // The typed dates must be kept before the range replaces them; unchecking the box brings them
    // back. An empty kept date means there is nothing to restore.
    KeptBeginDate = BeginDate->Text();
    KeptEndDate = EndDate->Text();
    EndDate->SetText(FormatDate(RecurRangeEnd != 0 ? RecurRangeEnd : RecurRangeLastDay(), false, true));
    if (RecurringListMode)
      BeginDate->SetText(FormatDate(RecurRangeBegin != 0 ? RecurRangeBegin : RecurRangeFirstDay(), false, true));
  } else {
    if (!KeptBeginDate.empty()) BeginDate->SetText(KeptBeginDate);
    if (!KeptEndDate.empty()) EndDate->SetText(KeptEndDate);
  }
}

void TSchedEdit::EmplyeListClick(TObject*) {
  if (!DataFilesReachable()) return;
  // A person the box already names stays as the box has it.
  const std::string picked = UpperCaseStr(TrimStr(EmplyeList->Text().substr(0, EmplyeList->Text().find(':'))));
  std::string token;
  // The added comma closes the last name. For "AB,CD" and a pick of CD, the second name would
  // otherwise never be compared.
  for (const char c : UpperCaseStr(Emplye->Text()) + ",") {
    if (c == ',' || c == ' ') {
      if (!token.empty() && token == picked) return;
      token.clear();
    } else {
      token += c;
    }
  }
  const std::optional<std::string> list = AddPersonToList(EmplyeList->Text(), Emplye->Text());
  if (!list) return;
  PeopleChanged = true;
  EventChanged = true;
  Emplye->SetText(*list);
}

void TSchedEdit::EmplyeListDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  if (const std::optional<std::string> list = ExpandPeopleGroup(EmplyeList->Text())) Emplye->SetText(*list);
}

void TSchedEdit::TmSlpBtnMouseDown(TObject* Sender, TMouseButton Button) {
  if (Button != mbRight || !DataFilesReachable()) return;
  // The right button pauses and resumes a running slip without ending it. With none running it
  // starts one like the left button, without taking over the main stopwatch.
  if (Records.TimeSlipRec.Running != 0) {
    ToggleTimeSlipRun();
    LayoutToolButtons();
  } else {
    TmSlpBtnClick(Sender);
  }
}

void TSchedEdit::HelpQuickHelpClick(TObject*) {
  if (!DataFilesReachable()) return;
  (void)HelpCommand(HELP_CONTEXT, 400);
}

void TSchedEdit::MakePrintJobClick(TObject*) {
  if (!DataFilesReachable()) return;
  Paths.HuntTemplateName = Records.WorkstationInfo.JobOrderTemplate.empty()
                               ? std::string("JOBORDER.DAS")
                               : Records.WorkstationInfo.JobOrderTemplate.str();
  EditorOpener.ProjectListRequest = 2;
  OKBtnClick(MakePrintJob);
}

void TSchedEdit::BindCommandHandlers() {
  RecurCheckBox->OnClick = [this](TObject* s) { RecurCheckBoxClick(s); };
  GlyphBtn->OnClick = [this](TObject* s) { GlyphBtnClick(s); };
  GlyphDir->OnClick = [this](TObject* s) { GlyphDirExit(s); };
  GlyphDir->OnExit = [this](TObject* s) { GlyphDirExit(s); };
  glyphImage->OnClick = [this](TObject* s) { glyphImageClick(s); };
  EmplyeList->OnClick = [this](TObject* s) { EmplyeListClick(s); };
  EmplyeList->OnDblClick = [this](TObject* s) { EmplyeListDblClick(s); };
  TmSlpBtn->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState, int, int) { TmSlpBtnMouseDown(s, b); };
  MakeHelp->OnClick = [this](TObject* s) { HelpQuickHelpClick(s); };
  MakePrintJob->OnClick = [this](TObject* s) { MakePrintJobClick(s); };
  MakePrintEvent->OnClick = [this](TObject* s) { MakePrintEventClick(s); };
  Description->OnDblClick = [this](TObject* s) { DescriptionDblClick(s); };
  RecurGrid1->OnGetEditMask = [](TObject*, int col, int, std::string& mask) { mask = col == 1 ? "###" : "AAA"; };
  RecurGrid2->OnGetEditMask = [](TObject*, int, int, std::string& mask) { mask = "##"; };
  Project->OnDropDown = [this](TObject*) {
    if (State.ShowClientNumbers && CompactEditor == 0) {
      ProjectBox->SetBounds(6, ProjectBox->Top(), 275, ProjectBox->Height());
      Project->SetWidth(263);
    }
    // On a network, a PROJPOLL file bearing the user's initials marks the project list as out of
    // date, so it is refilled before it opens. In ledger mode the list is not refilled here.
    if (State.OnNetwork &&
        FileExists(DataFilePath(Paths.DataDir.view(), "PROJPOLL." + SafeNamePart(State.CurrentUserInitials.view()))))
      EditorOpener.ProjectListStale = true;
    if (EditorOpener.ProjectListStale && !GenLedgerMode) FillProjectList();
  };
  Category->OnDropDown = [this](TObject*) {
    TimeLineBox->SetWidth(DescriptionBox->Left() - TimeLineBox->Left() - 2);
    if (CompactEditor == 0) Category->SetWidth(TimeLineBox->Width() - 70);
    TakeTableEditorSaves();
    if (EditorOpener.CategoryListStale) FillCategoryList();
  };
  GL1->OnDropDown = [this](TObject*) {
    TakeTableEditorSaves();
    if (EditorOpener.AccountListStale) FillAccountList();
  };
  const TNotifyEvent clicked = [this](TObject* s) {
    // Boxes set while the editor loads fire this too, and must not mark the event as changed.
    if (!DataFilesReachable() || EditorLoaded == 0) return;
    if (s == BannerCheckBox) {
      // The banner shows at once as bold text; the other font styles of the description are kept.
      TFontStyles style = Description->Font()->Style();
      if (BannerCheckBox->Checked())
        style << fsBold;
      else
        style >> fsBold;
      Description->Font()->SetStyle(style);
    }
    EventChanged = true;
    DataChanged = 1;
  };
  for (TCheckBox* c : {HolidayCheckBox, NoWkndCheckBox, DragCheckBox, BannerCheckBox, PrivateBtn}) c->OnClick = clicked;
  ChargeBtn->OnClick = clicked;
  NoChargeBtn->OnClick = clicked;
}

// Text beyond 254 characters is dropped, so a caller that pastes from the clipboard gets the
// shortened text.
void CopyTextToClipboard(std::string_view text) { SetClipboardText(text.substr(0, std::min<size_t>(text.size(), 254))); }

}  // namespace calvenor
