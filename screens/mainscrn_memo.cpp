// The main window's memo pane (the user's note in MEMO<initials>.DAF, with
// its search box and its two sizes) and the quick-locate box of the toolbar,
// which lists the events holding a word in the listing window.

#include <algorithm>
#include <string>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/linktext.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/writer.h"
#include "platform/keys.h"
#include "platform/scaling.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_keys.h"
#include "screens/mainscrn_commands.h"
#include "screens/memopane.h"
#include "screens/screenstate.h"
#include "screens/stopwatch.h"

namespace calvenor {

namespace {


}  // namespace

void TMonthScreen::WireMemoPane() {
  using namespace platform;
  Memo->OnEnter = [this](TObject* s) { MemoEnter(s); };
  Memo->OnExit = [this](TObject* s) { MemoExit(s); };
  Memo->OnDblClick = [this](TObject* s) { MemoDblClick(s); };
  MemoUpBtn->OnClick = [this](TObject* s) { MemoUpBtnClick(s); };
  memoDnBtn->OnClick = [this](TObject* s) { MemoUpBtnClick(s); };
  memoBtn->OnClick = [this](TObject* s) { memobtnClick(s); };
  MemoLocate->OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState shift) { MemoLocateKeyDown(s, key, shift); };
  MemoLocate->OnExit = [this](TObject* s) { MemoLocateExit(s); };
  QuickLocate->OnEnter = [this](TObject* s) { QuickLocateEnter(s); };
  QuickLocate->OnExit = [this](TObject* s) { QuickLocateExit(s); };
  QuickLocate->OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState shift) { QuickLocateKeyDown(s, key, shift); };
  const auto shade = [this](TObject*) { QuickLocate->SetColor(ShadeColor(PersonalConfig.MemoColor, 0.5)); };
  QuickLocate->OnChange = shade;
  QuickLocate->OnMouseDown = [shade](TObject* s, TMouseButton, TShiftState, int, int) { shade(s); };
}

// ---------------------------------------------------------------------------
// Entering and leaving the memo

void TMonthScreen::MemoEnter(platform::TObject*) {
  MemoExitDone = false;
  for (const char* name : {"EditCopy", "EditCut", "EditPaste"}) MenuItem(name)->SetEnabled(true);
  Memo->SetSelLength(0);
  // The memo's edit stays marked as an edit (Modified) until it is saved or
  // put back from the file, so a repaint never reloads over it.
  MemoKeepEdited = false;
}

void TMonthScreen::MemoExit(platform::TObject*) {
  for (const char* name : {"EditCopy", "EditCut", "EditPaste", "EditMoveEvents", "EditFindWord"})
    MenuItem(name)->SetEnabled(false);
  if (FindWordActive != 0 || MemoKeepEdited) return;
  SaveMemo();
  MemoExitDone = true;
}

void TMonthScreen::MemoDblClick(platform::TObject*) {
  // An empty memo picks nothing.
  const std::string text = PickLinkTextFromMemo(Memo);
  if (TrimStr(text).empty()) return;
  // The link handler never runs a program and asks before it opens anything.
  (void)LaunchLinkText(text);
}

// ---------------------------------------------------------------------------
// The sizes of the memo box

void TMonthScreen::ExpandShrinkMemo() {
  if (!DataFilesReachable()) return;
  EventDetailBox->Hide();
  const bool compact = State.CompactMode;
  const bool enlarge = Layout.MemoNormalSize;
  TMemoPlaceInput in;
  in.Compact = compact;
  in.Enlarged = enlarge;
  in.ScreenState = PersonalConfig.ScreenState;
  in.CompactWidth = PersonalConfig.ScreenWidthLimit;
  in.CompactHeight = PersonalConfig.ScreenHeightLimit;
  in.FrameExtra = Layout.FrameHeightExtra + Layout.FontHeightExtra;
  const TBounds b = MemoBoxPlace(in);
  if (compact)
    memoBox->SetBounds(b.Left, b.Top, b.Width, b.Height);
  else
    memoBox->SetBounds(R(ScaleX * b.Left), R(Layout.ScaleY * b.Top), R(ScaleX * b.Width), R(Layout.ScaleY * b.Height));
  if (!compact) {
    MemoUpBtn->SetHint(calvenor::GetText(enlarge ? 1794 : 1793));
    MemoUpBtn->SetVisible(!enlarge);
  }
  const int locateWidth = R(Switches.PaneScale * 65);
  MemoLocate->SetBounds(memoBox->Width() - locateWidth - MemoUpBtn->Width() - 12, 0, locateWidth,
                        std::max(16, R(11 * ScaleX)));
  MemoLocate->Font()->SetSize(std::max(1, R(Switches.CellScale * 8)));
  MemoUpBtn->SetLeft(memoBox->Width() - MemoUpBtn->Width() - 4);
  memoDnBtn->SetLeft(MemoUpBtn->Left());
  memoDnBtn->SetVisible(!MemoUpBtn->Visible());
  if (compact) {
    MemoUpBtn->Hide();
    memoDnBtn->Hide();
  }
  const int memoTop = std::max(22, MemoLocate->Top() + MemoLocate->Height() + 2);
  Memo->SetBounds(4, memoTop, std::max(0, memoBox->Width() - 8), std::max(0, memoBox->Height() - memoTop - 4));
  if (PersonalConfig.ShowMemoPane != 0) {
    memoBox->Show();
    memoBox->BringToFront();
    if (Memo->CanFocus()) Memo->SetFocus();
  } else {
    memoBox->Hide();
  }
  PaintPaneLines();
  Memo->SetSelStart(0);
  Memo->SetSelLength(0);
  Layout.MemoNormalSize = !Layout.MemoNormalSize;
}

void TMonthScreen::MemoUpBtnClick(platform::TObject*) {
  MemoKeepEdited = true;
  ExpandShrinkMemo();
  MemoKeepEdited = false;
}

void TMonthScreen::memobtnClick(platform::TObject*) {
  if (DataFilesReachable()) {
    TPersonalConfig& pc = PersonalConfig;
    pc.ShowMemoPane = pc.ShowMemoPane != 0 ? 0 : 1;
    if (State.CompactMode) {
      if (pc.ScreenState == 2) MonthSelectClick(PhonBookClndrBtn);
      if (thisMoClndr->Visible() && !Switches.CompactShowsCalendar) MonthSelectClick(FullScrnClndrBtn);
    } else {
      // A setting that cannot be written is reported by the writer; the pane
      // follows the choice for this session.
      (void)WritePersonalConfig();
    }
    DailyListBox->SetHeight(std::max(0, DoListHeights()));
    // A pane turned on shows enlarged; turned off it is left at normal size.
    Layout.MemoNormalSize = pc.ShowMemoPane != 0;
    ExpandShrinkMemo();
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::OpenMemoPane() {
  if (State.CompactMode) {
    memobtnClick(memoBtn);
    return;
  }
  if (PersonalConfig.ShowMemoPane == 0) {
    EventDetailBox->Hide();
    Layout.MemoNormalSize = false;
    memoBox->SetBounds(R(ScaleX * 38), R(Layout.ScaleY * 28), R(ScaleX * 560), R(Layout.ScaleY * 382));
    const int locateWidth = R(Switches.PaneScale * 65);
    MemoLocate->SetBounds(memoBox->Width() - locateWidth - MemoUpBtn->Width() - 12, 0, locateWidth,
                          std::max(16, R(11 * ScaleX)));
    MemoLocate->Show();
    MemoUpBtn->SetLeft(memoBox->Width() - MemoUpBtn->Width() - 4);
    memoDnBtn->SetLeft(MemoUpBtn->Left());
    MemoUpBtn->Hide();
    memoDnBtn->Show();
    const int memoTop = std::max(22, MemoLocate->Top() + MemoLocate->Height() + 2);
    Memo->SetBounds(4, memoTop, std::max(0, memoBox->Width() - 8), std::max(0, memoBox->Height() - memoTop - 4));
    memoBox->Show();
    memoBox->BringToFront();
    if (Memo->CanFocus()) Memo->SetFocus();
    Memo->SetSelLength(0);
  } else if (Layout.MemoNormalSize) {
    ExpandShrinkMemo();
  }
}

// ---------------------------------------------------------------------------
// The memo search

void TMonthScreen::MemoLocateKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState) {
  using namespace platform;
  if (!DataFilesReachable()) return;
  if (Key == VK_RETURN) {
    Key = 0;
    if (!TrimStr(MemoLocate->Text()).empty()) {
      FindWordInMemo();
    } else {
      // An empty search leaves the memo as leaving it does: saved.
      MemoExit(Memo);
    }
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    MemoLocate->SetText("");
    if (PersonalConfig.ShowMemoPane == 0 || Layout.MemoNormalSize) {
      if (Dummy->CanFocus()) Dummy->SetFocus();
    } else if (Memo->CanFocus()) {
      Memo->SetFocus();
    }
  }
}

void TMonthScreen::MemoLocateExit(platform::TObject*) { MemoLocate->SetColor(PhoneListKey->Color()); }

void TMonthScreen::FindWordInMemo() {
  if (Layout.MemoNormalSize) OpenMemoPane();
  EventDetailBox->Hide();
  FindWordActive = 1;
  PWDlgMode = 2;
  const std::string word = UpperCaseStr(TrimStr(MemoLocate->Text())).substr(0, kSearchTextMaxLength);
  Records.WorkstationInfo.SearchText = word;
  // Selects the word's next place (or says there is none); the search is
  // over afterwards.
  FindTextInMemo(Memo);
  if (Memo->CanFocus()) Memo->SetFocus();
}

void TMonthScreen::MemoSearchKey() {
  if (!TrimStr(MemoLocate->Text()).empty()) {
    FindWordInMemo();
    return;
  }
  MemoLocate->SetColor(PersonalConfig.OddsEndsColor);
  if (MemoLocate->CanFocus()) MemoLocate->SetFocus();
}

// ---------------------------------------------------------------------------
// The quick locate

void TMonthScreen::FocusQuickLocate() {
  dialBtn->Hide();
  emailBtn->Hide();
  if (Stopwatch.On && !State.CompactMode) {
    WatchBtn->Hide();
    QuickLocate->SetWidth(121);
  }
  if (QuickLocate->CanFocus()) QuickLocate->SetFocus();
}

void TMonthScreen::QuickLocateEnter(platform::TObject*) { QuickLocate->SetColor(PersonalConfig.OddsEndsColor); }

void TMonthScreen::QuickLocateExit(platform::TObject*) {
  QuickLocate->SetText("");
  PWDlgMode = 0;
  Records.WorkstationInfo.SearchText = "";
  if (!State.CompactMode) WatchBtn->Show();
  UpdateContactButtons();
  QuickLocate->SetColor(ShadeColor(PersonalConfig.MemoColor, 0.5));
}

void TMonthScreen::QuickLocateKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  // Ctrl or Alt with a key the box does not keep leaves it for the key catcher.
  if ((Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) && Key != VK_CONTROL && Key != VK_MENU &&
      (Shift.Contains(ssAlt) || !TextBoxCtrlKey(Key))) {
    if (Dummy->CanFocus()) Dummy->SetFocus();
    return;
  }
  if (Key == VK_RETURN) {
    Key = 0;
    const std::string word = UpperCaseStr(TrimStr(QuickLocate->Text())).substr(0, kSearchTextMaxLength);
    if (!word.empty()) {
      PWDlgMode = 1;
      Records.WorkstationInfo.SearchText = word;
      QuickLocateSearch();
    }
    if (Dummy->CanFocus()) Dummy->SetFocus();
    // The box is left. The listing's window had the keyboard meanwhile, and
    // the focus then comes back to this window without the box hearing its
    // exit: its search mode and text would stay (a card's log would list no
    // totals afterwards), so the exit runs here.
    QuickLocateExit(QuickLocate);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    if (Dummy->CanFocus()) Dummy->SetFocus();
    else QuickLocateExit(QuickLocate);
  }
}

void TMonthScreen::QuickLocateSearch() {
  if (OtherScreensOpen()) return;
  {
    // Every criterion the listing borrows, and the listing's caption (which
    // names a user report of the Hunt dialog otherwise), are the user's own
    // again after the listing, on every path out.
    THuntBorrow borrow = BorrowAllForQuickLocate();
    ScopedRestore keepCaption(Paths.HuntTemplateName);
    TQuickLocateInput in;
    in.Words = Records.WorkstationInfo.SearchText.str();
    in.LogMode = State.LogMode;
    in.GenLedgerMode = GenLedgerMode;
    in.Today = State.Today;
    in.OwnInitialsOnly = State.OwnInitialsOnly;
    in.UserInitials = State.CurrentUserInitials.str();
    SetQuickLocateCriteria(in, HuntParams, HuntBeginDate, HuntEndDate);
    Paths.HuntTemplateName = calvenor::GetText(685);
    RunMenuForm([] { FormEntries.ListingWindow(); });
  }
  if (RepaintViews != 0) {
    RepaintShownMonth();
    RepaintViews = 0;
  }
}

}  // namespace calvenor
