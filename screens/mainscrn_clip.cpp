// The main window's Edit / Copy, Cut and Paste (the event clipboard, the
// memo) and the day list's pop-up menu.

#include <string>
#include <vector>

#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"

#include "events/findevent.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "platform/formparts.h"
#include "screens/daylist.h"
#include "screens/daypopup.h"
#include "screens/detailbox.h"
#include "screens/dayscrn.h"
#include "screens/evclip.h"
#include "screens/mainscrn.h"
#include "screens/editsteps.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"

namespace calvenor {

namespace {

using platform::TObject;

// The dialog's answer is dropped because a refusal offers no choice. The caller goes on to its own
// clean-up after it.
void Refuse(const std::string& text) { (void)ShowDialog(text, 2, "", "", calvenor::GetText(29), 3); }

}  // namespace

// Creates the items and hooks up their handlers. No captions are given here except the separators'
// dashes, because PopMenuPopup sets texts and visibility at each opening.
void TMonthScreen::BuildDayPopup() {
  PopMenu->SetName("PopMenu");
  platform::TMenuItem* pop = PopMenu->Items();
  PopMenuEdit = platform::NewMenuItem(this, pop, "PopMenuEdit", [](TObject* s) { MainCommands.DailyListBoxDblClick(s); });
  PopMenuDelete = platform::NewMenuItem(this, pop, "PopMenuDelete", [this](TObject* s) { DelPressed(s); });
  // Zip, Clone and Highlight share one handler, which tells them apart by comparing Sender with
  // the item pointers stored here.
  PopMenuZip = platform::NewMenuItem(this, pop, "PopMenuZip", [this](TObject* s) { PopMenuCloneClick(s); });
  PopMenuClone = platform::NewMenuItem(this, pop, "PopMenuClone", [this](TObject* s) { PopMenuCloneClick(s); });
  popMenuHighlight = platform::NewMenuItem(this, pop, "popMenuHighlight", [this](TObject* s) { PopMenuCloneClick(s); });
  PopMenuStrikeOut = platform::NewMenuItem(this, pop, "PopMenuStrikeOut", [this](TObject* s) { PopMenuStrikeOutClick(s); });
  N19 = platform::NewMenuItem(this, pop, "N19");
  N19->SetCaption("-");
  PopMenuProject = platform::NewMenuItem(this, pop, "PopMenuProject", [this](TObject* s) { PopMenuProjectClick(s); });
  N18 = platform::NewMenuItem(this, pop, "N18");
  N18->SetCaption("-");
  PopMenuHelp = platform::NewMenuItem(this, pop, "PopMenuHelp", [this](TObject* s) { PopMenuHelpClick(s); });
  PopMenu->OnPopup = [this](TObject* s) { PopMenuPopup(s); };
  // These three items are looked up by name and used at once, so the main menu must hold them
  // before this method runs.
  MenuItem("EditCopy")->OnClick = [this](TObject* s) { EditCopyClick(s); };
  MenuItem("EditCut")->OnClick = [this](TObject* s) { EditCutClick(s); };
  MenuItem("EditPaste")->OnClick = [this](TObject* s) { EditPasteClick(s); };
}

// ---------------------------------------------------------------------------
// The event clipboard

bool TMonthScreen::ShiftKeyInMemo(TObject* Sender) const {
  // The key handler passes the control that got the key; the memo itself
  // cuts and pastes with Shift+Delete and Shift+Insert.
  return Sender == Memo && (Command.LastKeyShift & 1) != 0;
}

// Focus alone is not enough. With no line selected the answer is false, and Copy goes on to test
// the memo and the phone list.
bool TMonthScreen::DayListMeant() const {
  // The two hidden memos hold the focus while the month picture is used.
  return (DailyListBox->Focused() || Dummy->Focused() || Font1Dummy->Focused()) && DailyListBox->SelCount() > 0;
}

// Returns the numbers in list order. With LastRecord 40, selected lines numbered 12, 0 and 15 give
// {12, 15}; the result can be empty although lines are selected.
std::vector<int32_t> TMonthScreen::SelectedDayListRecNums() const {
  std::vector<int32_t> out;
  for (int i = 0; i < DailyListBox->Items()->Count(); ++i) {
    if (!DailyListBox->Selected(i)) continue;
    const int32_t n = DayListLine(i).RecNum;
    // Holiday, sun and time-slot lines carry no event.
    if (n > 0 && n <= DayListLines().LastRecord) out.push_back(n);
  }
  return out;
}

// Unlike SelectedDayListRecNums this keeps lines without an event, so the two results can differ
// in length and must not be paired by index.
std::vector<std::string> TMonthScreen::SelectedDayListTexts() const {
  std::vector<std::string> out;
  for (int i = 0; i < DailyListBox->Items()->Count(); ++i)
    if (DailyListBox->Selected(i)) out.push_back(DayListShownText(DayListLine(i)));
  return out;
}

// The day list fills two clipboards: the event clipboard, which Paste reads, and the system
// clipboard, which gets the lines as text.
void TMonthScreen::EditCopyClick(TObject*) {
  if (DataFilesReachable()) {
    if (DayListMeant()) {
      // A failed lock leaves the clipboard as it was (the wait told why).
      (void)CopyDayEvents(SelectedDayListRecNums(), State.SelectedDay, false);
      platform::SetClipboardText(DayLinesClipboardText(SelectedDayListTexts()));
    } else if (Memo->Focused()) {
      Memo->CopyToClipboard();
    } else if (PhoneList->Focused() || PhoneListMemo->Focused()) {
      ShowLetterList();
    }
  }
  // Cleared on every path, even when the files can't be reached. A flag left set would make a
  // later Cut or Paste from the menu look like a key press.
  ClipKeyPending = false;
}

void TMonthScreen::EditCutClick(TObject* Sender) {
  if (DataFilesReachable()) {
    if (Memo->Focused()) {
      // Shift+Delete: the memo cuts by itself; its undo is noted.
      if (ClipKeyPending || ShiftKeyInMemo(Sender)) {
        // A negative length marks removed text, while EditPasteClick notes a positive one. Four
        // characters cut at position 10 are noted as 10 and -4.
        EditUndoStart = Memo->SelStart();
        EditUndoLength = -Memo->SelLength();
      }
    } else if (State.LogMode) {
      Refuse(calvenor::GetText(1007));
    } else if (DayListMeant() && MayChangeData()) {
      // Taken while the list still holds the lines, since FillDayList rebuilds it below. It
      // reaches the system clipboard only if the cut succeeds, so a failed cut leaves the text
      // there alone.
      const std::string text = DayLinesClipboardText(SelectedDayListTexts());
      if (CopyDayEvents(SelectedDayListRecNums(), State.SelectedDay, true)) {
        platform::SetClipboardText(text);
        // The box would go on showing an event that is no longer listed.
        calvenor::HideEventDetail(*this);
        FillDayList(State.SelectedDay);
        RepaintDropDays({State.SelectedDay}, false);
      }
      DataChanged = 0;
    }
  }
  ClipKeyPending = false;
}

void TMonthScreen::EditPasteClick(TObject* Sender) {
  // Focus is read once, so that both halves below decide alike and one command can't paste into
  // the memo and the day as well. The memo half needs no data files and runs before they are
  // tested.
  const bool memo = Memo->Focused();
  if (memo) {
    // Noted before the paste, while the selection start is still the place where the text goes in.
    EditUndoStart = Memo->SelStart();
    EditUndoLength = int(platform::ClipboardText().size());
    // Shift+Insert: the memo pastes by itself.
    if (!ClipKeyPending && !ShiftKeyInMemo(Sender)) Memo->PasteFromClipboard();
  }
  if (DataFilesReachable() && !memo) {
    if (State.LogMode) {
      Refuse(calvenor::GetText(1644));
    } else if (MayChangeData()) {
      PasteEventClipboard();
    }
  }
  ClipKeyPending = false;
}

// The event clipboard goes to the selected day. The list is refilled even if nothing was pasted,
// but the day is repainted only when at least one event was added.
void TMonthScreen::PasteEventClipboard() {
  if (!MayChangeData()) return;
  // With the day list focused and one line selected, the copies take that
  // line's time.
  int time = 0;
  // The index is checked against the list before DayListLine uses it. One selected line with
  // BeginTime 540 passes 540; two selected lines, or none, pass 0.
  const int i = DailyListBox->ItemIndex();
  if (DailyListBox->Focused() && DailyListBox->SelCount() == 1 && i >= 0 && i < DailyListBox->Items()->Count()) {
    time = DayListLine(i).BeginTime;
  }
  if (PasteDayEvents(State.SelectedDay, time) > 0) RepaintDropDays({State.SelectedDay}, false);
  DataChanged = 0;
  FillDayList(State.SelectedDay);
}

// ---------------------------------------------------------------------------
// The pop-up menu

void TMonthScreen::PopMenuPopup(TObject*) {
  PopMenuEdit->SetCaption(calvenor::GetText(1590));
  PopMenuDelete->SetCaption(calvenor::GetText(1591));
  PopMenuZip->SetCaption(calvenor::GetText(1592));
  popMenuHighlight->SetCaption("&" + calvenor::GetText(766));
  PopMenuClone->SetCaption(calvenor::GetText(1593));
  PopMenuStrikeOut->SetCaption(calvenor::GetText(1689));
  PopMenuHelp->SetCaption(calvenor::GetText(43));
  const int32_t n = WriterState.SelectedRecNum;
  TEventRecord rec;
  // Record numbers count within the file on show, so log mode decides which file is read. With no
  // event chosen nothing is read, and DayPopupItems gets a null record.
  const bool read = n > 0 && ReadRecordAt(State.LogMode ? Paths.LogPath.str() : Paths.SchedPath.str(), n, "PMP2", rec);
  const TDayPopupItems m = DayPopupItems(n, read ? &rec : nullptr, State.LogMode, MainConfig.ProjectTerm.str());
  PopMenuEdit->SetVisible(m.Edit);
  PopMenuDelete->SetVisible(m.Delete);
  PopMenuZip->SetVisible(m.Zip);
  PopMenuClone->SetVisible(m.Clone);
  popMenuHighlight->SetVisible(m.Highlight);
  PopMenuStrikeOut->SetVisible(m.StrikeOut);
  // Each separator follows a neighbour, N18 the Help item and N19 the Project item, so no stray
  // line is left when they are hidden.
  N18->SetVisible(m.HelpSeparator);
  PopMenuHelp->SetVisible(m.Help);
  N19->SetVisible(m.Project);
  PopMenuProject->SetVisible(m.Project);
  if (m.Project) PopMenuProject->SetCaption(m.ProjectCaption);
}

void TMonthScreen::PopMenuCloneClick(TObject* Sender) {
  if (!DataFilesReachable() || OtherScreensOpen() || !MayChangeData()) return;
  // Highlight is passed on with its Sender, by which PopMenuStrikeOutClick picks the flag to
  // toggle.
  if (Sender == popMenuHighlight) {
    PopMenuStrikeOutClick(Sender);
    return;
  }
  const int32_t n = WriterState.SelectedRecNum;
  if (n <= 0) return;
  TEventRecord rec;
  if (!ReadRecordAt(State.LogMode ? Paths.LogPath.str() : Paths.SchedPath.str(), n, "MSPM", rec)) return;
  // A zip changes the event: the owner rule first. A clone makes the user's
  // own new event.
  if (Sender == PopMenuZip && !MayChangeEvent(rec, true)) return;
  // Stays set until the last line of this method. A return added in between would have to clear
  // it.
  Command.CommandRunning = true;
  State.NewItem = false;
  Command.PrevSelectedDay = State.SelectedDay;
  Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
  const bool zipped = (rec.ItemFlags & ifZipped) != 0;
  TMonthCommandWindow window(*this);
  // Zipping skips the editor when ZipOption is 0 or the event is already zipped. A recurring event
  // not yet zipped is refused here, but with another ZipOption it goes to the editor.
  if (Sender == PopMenuZip && (PersonalConfig.ZipOption == 0 || zipped)) {
    if (rec.Recurring != 0 && !zipped)
      Refuse(calvenor::GetText(1645) + calvenor::GetText(1646));
    else
      (void)ZipEventToLog(n);
  } else {
    TEditorRequest request;
    request.CommandKey = Sender == PopMenuClone ? 'C' : 'Z';
    request.RecNum = n;
    request.CloneMode = Sender == PopMenuClone;
    request.ZipMode = Sender == PopMenuZip;
    // The lambda holds request by reference, so it must run before ShowCommandForm returns.
    ShowCommandForm(window, [&request] { (void)RunEditorForWindow(request); });
  }
  // The command may have changed the selected day. Without a full repaint the selection moves by
  // the difference: from 15 to 18 is a move of 3.
  if (RepaintViews != 0)
    RepaintShownMonth();
  else
    window.MoveSelectedDay(State.SelectedDay - Command.PrevSelectedDay);
  DataChanged = 0;
  // Cleared only now, because the choice above reads it.
  RepaintViews = 0;
  Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
  FillDayList(State.SelectedDay);
  Command.CommandRunning = false;
}

void TMonthScreen::PopMenuStrikeOutClick(TObject* Sender) {
  if (!DataFilesReachable() || !MayChangeData()) return;
  const int32_t n = WriterState.SelectedRecNum;
  // The record lock of the event's own file and the calendar lock every
  // writer takes; the owner rule; a recurring event is not struck out.
  if (n > 0 && ToggleDayItemFlag(n, Sender == popMenuHighlight ? 0 : 1)) {
    FillDayList(State.SelectedDay);
    RepaintDropDays({State.SelectedDay}, false);
  }
  DataChanged = 0;
  // DayListMeant counts Dummy as the day list, so Copy and Cut still apply to selected lines after
  // this.
  if (Dummy->CanFocus()) Dummy->SetFocus();
  // Puts back the number read at the start, in case the refill or the focus change altered it, so
  // the next command meets the same event.
  WriterState.SelectedRecNum = n;
}

void TMonthScreen::PopMenuProjectClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  TEventRecord rec;
  const int32_t n = WriterState.SelectedRecNum;
  if (n <= 0 || !ReadRecordAt(State.LogMode ? Paths.LogPath.str() : Paths.SchedPath.str(), n, "PMP2", rec)) return;
  {
    // The project card set is bound just for the search. The inner braces end that before
    // PrjctEditClick runs, while CurrentCardNum stays set.
    ScopedRestore bound(Cards.BoundSet, std::string(CardSetBase(kProjectCards)));
    Cards.CurrentCardNum = FindCardForward(rec.ProjectNum.view(), 0, 1);
  }
  PrjctEditClick(Sender);
}

void TMonthScreen::PopMenuHelpClick(TObject*) {
  if (!DataFilesReachable()) return;
  // A failure to open the help is shown as a message and does not leave the menu handler.
  try {
    (void)HelpCommand(HELP_CONTEXT, 190);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"PMHHLP\"");
  }
}

}  // namespace calvenor
