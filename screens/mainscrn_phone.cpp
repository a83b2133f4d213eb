// The main window's phone list pane: the list of the phone book's cards with
// its search box, the details of the card picked, the card editor on a
// double click, the dial and e-mail buttons and the letter forms merged onto
// the clipboard. The list's lines and the search are plain routines of
// screens/phonelist.h.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "cards/docdriver.h"
#include "cards/docrun.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/linktext.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/clipbitmap.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/scaling.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/phonelist.h"
#include "screens/stopwatch.h"

namespace calvenor {

namespace {


// The pane's narrow place below the month grid (state 2), or the compact
// window's whole area.
void PlacePhoneBoxNarrow(TMonthScreen& w) {
  // Other screen states leave the pane's bounds alone, so callers need no test of their own, in
  // the compact window either.
  if (PersonalConfig.ScreenState != 2) return;
  if (State.CompactMode) {
    const int E = Layout.FrameHeightExtra + Layout.FontHeightExtra;
    w.PhoneListBox->SetBounds(0, 25, PersonalConfig.ScreenWidthLimit - 8, PersonalConfig.ScreenHeightLimit - (E + 51));
  } else {
    // Left, top and height match the wide place set in PhoneListClick; only the width differs, 278
    // here against 626 there.
    w.PhoneListBox->SetBounds(R(ScaleX * 4), R(Layout.ScaleY * 352), R(ScaleX * 278), R(Layout.ScaleY * 80));
  }
}

}  // namespace

// The handlers hold this form by pointer, so the controls must not fire them after the form is
// gone.
void TMonthScreen::WirePhonePane() {
  using namespace platform;
  // The detail list lies in the pane, right of the list, once the pane has
  // widened for it.
  PhoneListMemo->SetParent(PhoneListBox);
  dialBtn = Make<TSpeedButton>("dialBtn", SpeedBtnBox);
  emailBtn = Make<TSpeedButton>("emailBtn", SpeedBtnBox);
  dialBtn->SetText("#");
  emailBtn->SetText("@");
  // Both buttons start hidden; UpdateContactButtons shows one only when there is a number to dial
  // or an address to write to.
  for (TSpeedButton* b : {dialBtn, emailBtn}) {
    b->SetFlat(true);
    b->SetShowHint(true);
    b->Hide();
  }
  dialBtn->OnClick = [this](TObject* s) { dialBtnClick(s); };
  emailBtn->OnClick = [this](TObject* s) { emailBtnClick(s); };
  // Each line shows its display text; the card's id and number after it
  // are for the program.
  PhoneList->SetStyle(lbOwnerDrawFixed);
  // The line height follows the list's font with 2 pixels to spare, but never under 14: a text
  // height of 15 gives 17, one of 10 gives 14.
  PhoneList->SetItemHeight(std::max(14, PhoneList->Canvas()->TextHeight("Wg") + 2));
  PhoneList->OnDrawItem = [this](TWinControl*, int index, const TRect& r, TOwnerDrawState st) {
    TCanvas* c = PhoneList->Canvas();
    const bool selected = st.Contains(odSelected);
    c->Brush()->SetColor(selected ? clHighlight : PhoneList->Color());
    c->FillRect(r);
    c->Font()->SetColor(selected ? clHighlightText : PhoneList->Font()->Color());
    // The background is filled before this test, so a draw call without a valid line still wipes
    // its rectangle.
    if (index < 0 || index >= PhoneList->Items()->Count()) return;
    std::string text = PhoneListLineText(PhoneList->Items()->Strings(index));
    // With nothing but blanks, find_last_not_of returns npos and adding 1 wraps to 0, so the whole
    // text is erased as wanted.
    text.erase(text.find_last_not_of(' ') + 1);
    c->TextOut(r.Left + 2, r.Top + 1, text);
  };
  PhoneList->OnClick = [this](TObject* s) { PhoneListClick(s); };
  PhoneList->OnDblClick = [this](TObject* s) { phoneListDblClick(s); };
  PhoneList->OnEnter = [this](TObject* s) { PhoneListEnter(s); };
  PhoneList->OnExit = [this](TObject* s) { PhoneListExit(s); };
  PhoneListKey->OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState shift) { PhoneListKeyKeyDown(s, key, shift); };
  PhoneListKey->OnExit = [this](TObject* s) { PhoneListKeyExit(s); };
  PhoneListMemo->OnDblClick = [this](TObject* s) { PhoneListMemoDblClick(s); };
  // The compact window that shows the details while moving through the list
  // hides them again when the button is let go.
  PhoneList->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
    if (State.CompactMode && Switches.DetailOnMove) PhoneListMemo->Hide();
  };
}

// Refills the list from the phone book's cards that match the stored search. Clearing the list
// drops the picked line, so a caller that wants it back must find it again by card number, as
// phoneListDblClick does.
void TMonthScreen::GetPhoneNums() {
  PhoneList->Clear();
  UsePhoneBookCards();
  // Read after the switch to the phone book's cards, so that the query, the file base and the
  // new-entry text all go by the kind of that set.
  const int16_t kind = Cards.CardFileKind;
  TPhoneListQuery q;
  q.SearchText = TrimStr(UpperCaseStr(Records.WorkstationInfo.PhoneSearchText.view()));
  q.UserInitials = State.CurrentUserInitials.str();
  q.Kind = kind;
  q.NoteDir = Paths.NoteDir.str();
  TPhoneListResult r = ReadPhoneList(Paths.DataDir.view(), CardSetBase(kind), q);
  // PhoneListClick and phoneListDblClick take this as the upper limit of existing cards; a higher
  // number means a card not yet made.
  LastPhoneRecNum = r.LastRecNum;
  // Only the first unreadable card is reported, so several bad cards bring one message and the
  // readable lines are still listed.
  if (!r.Unreadable.empty())
    ShowExceptionError(std::runtime_error("Card " + std::to_string(r.Unreadable.front()) + " cannot be read"),
                       q.SearchText.empty() ? "\"GPN2\"" : "\"GPN4\"");
  // The new-entry line starts with a blank, so it sorts first.
  if (!phoneListNewBtn->Visible() && !Switches.ReadOnlyUser)
    r.Lines.push_back(PhoneNewEntryLine(calvenor::GetText(kind == kProjectCards ? 1049 : 1135), std::max(1, r.LastRecNum + 1)));
  // The new-entry line carries the number one past the last card: 42 after card 41, and 1 in an
  // empty book. phoneListDblClick tells a new card by that number.
  std::sort(r.Lines.begin(), r.Lines.end());
  for (const std::string& line : r.Lines) PhoneList->Items()->Add(line);
  // The routines here that select the phone book's cards go back to the project cards when done; a
  // new way out after the switch must do the same.
  UseProjectCards();
  CardChanges.EmpPrjListStale = true;
  // While this flag stays set, each call of PhoneListKeyExit that can reach the data files fills
  // the list again.
  CardChanges.PhoneListStale = false;
  CardChanges.ProjectCardsChanged = false;
}

// Loads the picked card into PhoneCard, its note into PhoneNoteText and the note's mail address
// mark into EmailBody, which the contact buttons then use. phoneListDblClick also calls it
// directly to show a card afresh after editing.
void TMonthScreen::PhoneListClick(platform::TObject*) {
  // The mark points into the previous card's note, so it is dropped before any early return.
  EmailBody = TEmailMark{};
  if (!DataFilesReachable()) return;
  const bool compact = State.CompactMode;
  if (compact && !Switches.DetailOnMove) PhoneListMemo->Show();
  const int index = PhoneList->ItemIndex();
  // Without a picked line the pane goes back to its narrow place and the memo pane returns if the
  // settings show it.
  if (index < 0 || index >= PhoneList->Items()->Count()) {
    PlacePhoneBoxNarrow(*this);
    memoBox->SetVisible(PersonalConfig.ShowMemoPane != 0);
    UseProjectCards();
    return;
  }
  UsePhoneBookCards();
  const int16_t kind = Cards.CardFileKind;
  // UpdateContactButtons accepts the card or a detail line as its source only while this box is
  // hidden.
  memoBox->Hide();
  if (PersonalConfig.ScreenState == 2 && !compact)
    PhoneListBox->SetBounds(R(ScaleX * 4), R(Layout.ScaleY * 352), R(ScaleX * 626), R(Layout.ScaleY * 80));
  PhoneListMemo->Clear();
  // At a scale of 1 the normal window gets 261 - 14 = 247; PhoneListExit gives 329 when the memo
  // pane is off.
  DailyListBox->SetHeight(std::max(0, compact ? Height() - Layout.FrameHeightExtra - Layout.FontHeightExtra - 66
                                              : R(261 * Layout.ScaleY) - 14));
  // The card number comes from the tail of the line, not from its place in the list, since the
  // lines are sorted and filtered.
  Cards.CurrentCardNum = PhoneListLineRecNum(PhoneList->Items()->Strings(index));
  // Note and card are emptied before reading, so the new-entry line or a failed read leaves
  // nothing of the previous card for the e-mail button.
  PhoneNoteText.clear();
  PhoneCard = TCardRecord{};
  // The new-entry line fails this test, as its number is one above the last card, and so shows
  // empty details.
  if (Cards.CurrentCardNum >= 1 && Cards.CurrentCardNum <= LastPhoneRecNum) {
    // A failed read is reported by the reader and leaves an empty card.
    (void)ReadCardInto(Cards.CurrentCardNum, PhoneCard, "PLClk1");
    for (const std::string& line : PhoneDetailLines(PhoneCard, PhoneLabelsFromTexts(), compact))
      PhoneListMemo->Lines()->Add(line);
    const std::string note = CardNotePath(PhoneCard, kind, Paths.NoteDir.view());
    if (!note.empty() && platform::FileExists(note)) {
      const platform::IoStatus st = platform::ReadWholeFile(note, PhoneNoteText);
      if (!st.ok()) {
        // Whatever part was read is discarded; EmailBody is still empty from the start of the
        // method.
        PhoneNoteText.clear();
        ShowExceptionError(std::runtime_error("Cannot read " + note + ": " + st.Describe()), "\"PLC1\"");
      } else {
        EmailBody = FindEmailMark(PhoneNoteText, calvenor::GetText(1994));
        // A negative length is brought to 0, so the tests for Len > 0 elsewhere mean a mark was
        // found.
        if (EmailBody.Len < 0) EmailBody.Len = 0;
      }
    }
  }
  if (!compact) PhoneListMemo->Show();
  UseProjectCards();
  // This comes last because it looks at PhoneCard, EmailBody and which panes are visible by now.
  UpdateContactButtons();
}

// The sender decides the card: the new button takes the number after the last, the details keep
// the current card, and otherwise the picked line gives it. Only that last case needs a valid
// pick.
void TMonthScreen::phoneListDblClick(platform::TObject* Sender) {
  if (!DataFilesReachable() || OtherScreensOpen()) return;
  const bool fromNew = Sender == phoneListNewBtn;
  const bool fromDetail = Sender == PhoneListMemo;
  const int index = PhoneList->ItemIndex();
  if (!fromNew && !fromDetail && (index < 0 || index >= PhoneList->Items()->Count())) return;
  if (!MayChangeData()) return;
  int32_t n = Cards.CurrentCardNum;
  if (fromNew) n = LastPhoneRecNum + 1;
  else if (!fromDetail) n = PhoneListLineRecNum(PhoneList->Items()->Strings(index));
  // With 41 as the last card, 42 opens the editor for a new card and 7 for an existing one; 0
  // opens nothing.
  const bool isNew = n > LastPhoneRecNum;
  if (isNew || n > 0) {
    Command.PhoneCardEditing = true;
    UsePhoneBookCards();
    // The editor's arguments carry the mode but no card number, so the number must be set before
    // it starts.
    Cards.CurrentCardNum = n;
    RunMenuForm([isNew] { (void)FormEntries.CardEditor({{}, isNew ? TCardEditMode::kNew : TCardEditMode::kEdit}); });
    UseProjectCards();
    Command.PhoneCardEditing = false;
    // The refill is skipped when nothing marked the list stale, and the picked line then stays as
    // it is.
    if (CardChanges.PhoneListStale && PersonalConfig.ScreenState == 2) {
      GetPhoneNums();
      // The card edited is picked again in the refilled list.
      for (int i = 0; i < PhoneList->Items()->Count(); ++i)
        if (PhoneListLineRecNum(PhoneList->Items()->Strings(i)) == Cards.CurrentCardNum) {
          PhoneList->SetItemIndex(i);
          break;
        }
    }
    PhoneListClick(PhoneList);
  }
  // Taking the focus off the list runs PhoneListExit, which clears the pick and narrows the pane.
  if (!fromNew && !fromDetail && Font1Dummy->CanFocus()) Font1Dummy->SetFocus();
  if (State.CompactMode && !fromNew && !fromDetail) PhoneListMemo->Hide();
}

// Day lines are deselected because UpdateContactButtons prefers a selected day line to the phone
// card.
void TMonthScreen::PhoneListEnter(platform::TObject*) {
  for (int i = 0; i < DailyListBox->Items()->Count(); ++i)
    if (DailyListBox->Selected(i)) DailyListBox->SetSelected(i, false);
  PhoneListBoxEnter(PhoneList);
}

void TMonthScreen::PhoneListBoxEnter(platform::TObject*) { MenuItem("EditCopy")->SetEnabled(true); }

void TMonthScreen::PhoneListExit(platform::TObject*) {
  // Moving into the card's details keeps the pane as it is.
  if (PhoneListMemo->Focused()) return;
  // Copy and Cut stay enabled if a day line is still selected, as they then serve the day list.
  bool dayLineSelected = false;
  for (int i = 0; i < DailyListBox->Items()->Count(); ++i) dayLineSelected = dayLineSelected || DailyListBox->Selected(i);
  if (!dayLineSelected) {
    MenuItem("EditCopy")->SetEnabled(false);
    MenuItem("EditCut")->SetEnabled(false);
  }
  PhoneList->SetItemIndex(-1);
  PlacePhoneBoxNarrow(*this);
  memoBox->SetVisible(PersonalConfig.ShowMemoPane != 0);
  // In the normal window the day list grows only when the memo pane is off; otherwise it keeps its
  // height.
  if (State.CompactMode)
    DailyListBox->SetHeight(std::max(0, Height() - Layout.FrameHeightExtra - Layout.FontHeightExtra - 66));
  else if (!memoBox->Visible())
    DailyListBox->SetHeight(std::max(0, R(343 * Layout.ScaleY) - 14));
  if (!State.CompactMode) PhoneListMemo->Hide();
  // Emptying the box and running its exit routine by hand ends the search: after a search for
  // SMITH the stored text differs, so the full list is read again.
  PhoneListKey->SetText("");
  PhoneListKeyExit(PhoneListKey);
  dialBtn->Hide();
  emailBtn->Hide();
  if (!Stopwatch.On && !State.CompactMode) QuickLocate->SetWidth(92);
}

void TMonthScreen::PhoneListKeyKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  // Moving the focus to the list fires the box's exit handler, which does the search; it is called
  // directly only when the list cannot take the focus.
  if (Key == VK_RETURN) {
    Key = 0;
    if (PhoneList->CanFocus()) PhoneList->SetFocus();
    else PhoneListKeyExit(PhoneListKey);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    // The stored search is put back before the focus leaves, so the exit handler sees no change
    // and starts no new search.
    PhoneListKey->SetText(Records.WorkstationInfo.PhoneSearchText.str());
    if (Dummy->CanFocus()) Dummy->SetFocus();
  } else if (Shift.Contains(ssCtrl) && !TextBoxCtrlKey(Key)) {
    // A command chord leaves the box for the key catcher; the box keeps its
    // own editing keys.
    if (Dummy->CanFocus()) Dummy->SetFocus();
  }
}

void TMonthScreen::PhoneListKeyExit(platform::TObject*) {
  PhoneListKey->SetColor(MemoLocate->Color());
  const std::string typed = UpperShort(PhoneListKey->Text());
  // The stored search is trimmed and cut to 15 characters, while the box keeps the text as typed
  // apart from what UpperShort does.
  const std::string search = TrimStr(typed).substr(0, 15);
  if (search != TrimStr(Records.WorkstationInfo.PhoneSearchText.view())) CardChanges.PhoneListStale = true;
  PhoneListKey->SetText(typed);
  // Must be stored before the refill, since GetPhoneNums takes its search from here and not from
  // the box.
  Records.WorkstationInfo.PhoneSearchText = search;
  // If the data files are out of reach the stale flag stays set, so a later exit from the box can
  // still refill the list.
  if (CardChanges.PhoneListStale && DataFilesReachable()) GetPhoneNums();
}

void TMonthScreen::PhoneListMemoDblClick(platform::TObject*) {
  // The double click put the caret on (or selected) the word under the
  // pointer: its column in the line.
  const int caret = PhoneListMemo->SelStart();
  const int line = PhoneListMemo->LineFromPos(caret);
  if (line < 0 || line >= PhoneListMemo->Lines()->Count()) return;
  // The column counts from 0: a caret at 57 in a line starting at 40 gives 17.
  PhoneDetailColumn = std::max(0, caret - PhoneListMemo->LineStart(line));
  const std::string text = DetailTextFromColumn(PhoneListMemo->Lines()->Strings(line), PhoneDetailColumn);
  if (TrimStr(text).empty()) return;
  // The link handler never runs a program, asks before it opens a document
  // or an address, and encodes every part of a mail address.
  (void)LaunchLinkText(text);
}

// Picks one source for the buttons, in this order: the focused detail line, the selected day line,
// the picked card. ContactButtonsFor then decides what can be dialled or mailed.
void TMonthScreen::UpdateContactButtons() {
  if (State.CompactMode) return;
  const bool watch = Stopwatch.On;
  if (!watch) QuickLocate->SetWidth(92);
  dialBtn->SetBounds(583, 0, 23, 22);
  emailBtn->SetBounds(556, 0, 23, 22);
  dialBtn->Hide();
  emailBtn->Hide();
  // dialBtnClick takes its number from this hint, so an old one must not remain.
  dialBtn->SetHint("");
  TContactInput in;
  const int dayIndex = DailyListBox->ItemIndex();
  const bool dayLineSelected = DailyListBox->Visible() && dayIndex >= 0 && dayIndex < DailyListBox->Items()->Count() &&
                               DailyListBox->Selected(dayIndex);
  const int detailLine = PhoneListMemo->LineFromPos(PhoneListMemo->SelStart());
  if (PhoneListMemo->Visible() && PhoneList->Items()->Count() > 0 && detailLine >= 0 &&
      detailLine < PhoneListMemo->Lines()->Count() && PhoneListMemo->Focused() && !memoBox->Visible() &&
      !dayLineSelected) {
    in.DetailLineSource = true;
    in.DetailLine = PhoneListMemo->Lines()->Strings(detailLine);
  } else if (dayLineSelected) {
    in.DayLineSource = true;
    in.DayLineText = DayListLine(dayIndex).Text;
  } else if (PhoneListBox->Visible() && !memoBox->Visible() && PhoneList->ItemIndex() >= 0) {
    in.PhoneCardSource = true;
    in.CardPhone = PhoneCard.Phone.str();
    in.CardEmail = PhoneCard.Email.str();
    in.EmailMarked = EmailBody.Len > 0;
  }
  in.DayListFocused = DailyListBox->Focused();
  in.MinDigits = MinDialDigits;
  const TContactButtons b = ContactButtonsFor(in);
  // While the stopwatch runs both buttons stay hidden and QuickLocate keeps its width.
  if (watch) return;
  if (b.Email) {
    emailBtn->SetHint(calvenor::GetText(1703) + " " + b.EmailShown);
    emailBtn->Show();
  }
  if (b.Dial) {
    dialBtn->SetHint(calvenor::GetText(1377) + " " + b.Number);
    dialBtn->Show();
  }
  // The search field shrinks from 92 to 47 to make room for the buttons.
  if (b.Email || b.Dial) QuickLocate->SetWidth(47);
}

void TMonthScreen::dialBtnClick(platform::TObject*) {
  if (!DataFilesReachable() || !dialBtn->Visible()) return;
  // The hint holds the caption and the number together; it must yield at least MinDialDigits
  // before the dialler opens, and the dialler gets the whole hint, up to 254 characters.
  const std::string text = dialBtn->Hint().substr(0, 254);
  if (int(ExtractPhone(text).size()) < MinDialDigits) return;
  RunMenuForm([text] { FormEntries.Dialler({true, text}); });
}

void TMonthScreen::emailBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  if (PhoneCard.Email.empty() && EmailBody.Len <= 0) return;
  // An address marked in the note goes before the one on the card.
  const std::string to = EmailBody.Len > 0 ? EmailMarkText(PhoneNoteText, EmailBody) : PhoneCard.Email.str();
  // Every part is encoded: the address (from a card or a note) adds no
  // header field and no body.
  if (!platform::OpenUrl(PhoneMailAddress(to))) WriteTraceLine("The mail program could not be opened.");
}

// ---------------------------------------------------------------------------
// The letter list

void TMonthScreen::ShowLetterList() {
  if (!DataFilesReachable()) return;
  LetterList->SetDirectory(Paths.DataDir.str());
  // Setting another mask first makes the second call a real change, even if *.DAR was already in
  // place.
  LetterList->SetMask("*.X");
  LetterList->SetMask("*.DAR");
  // With no letter forms to choose from, an image of the form goes to the clipboard instead and
  // the box is not opened.
  if (LetterList->Items()->Count() == 0) {
    std::unique_ptr<platform::TBitmap> image(GetFormImage());
    if (image) platform::SetClipboardBitmap(*image);
    return;
  }
  // The box starts at 286, just right of the narrow phone pane, which ends at 4 + 278 = 282 before
  // scaling.
  LetterListBox->SetBounds(R(ScaleX * 286), R(Layout.ScaleY * 353), R(ScaleX * 346), R(Layout.ScaleY * 81));
  LetterList->SetBounds(3, 18, LetterListBox->Width() - 6, LetterListBox->Height() - 21);
  LetterListBox->SetText(calvenor::GetText(1473) + " \"" + PhoneCard.Name.str() + "\"");
  LetterList->SetColor(PersonalConfig.OddsEndsColor);
  LetterListBox->Show();
  LetterListBox->BringToFront();
  if (LetterList->CanFocus()) LetterList->SetFocus();
  LetterList->SetItemIndex(0);
}

void TMonthScreen::HideLetterList() { LetterListBox->Hide(); }

}  // namespace calvenor
