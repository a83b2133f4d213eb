// The main window's stopwatch, its Suspenses and Restore menus and the
// keyboard macro chooser.

#include <cmath>
#include <exception>
#include <string>

#include "cards/docdriver.h"
#include "cards/docrun.h"
#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/macrotext.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "platform/clipboard.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/screenmap.h"
#include "screens/stopwatch.h"

namespace calvenor {

namespace {

// The same strings name the items when the menu is built and find them again later; index i stands
// for slot i + 1.
constexpr const char* kSuspenseItems[9] = {"Suspns1", "Suspns2", "Suspns3", "suspns4", "suspns5",
                                           "suspns6", "suspns7", "suspns8", "suspns9"};

// Counts only answer 1 as consent; every other result of the dialog leaves the stopwatch's state
// to StopwatchClick as a refusal.
bool ConfirmStopwatchStop() { return ShowDialog(calvenor::GetText(1937), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 1) == 1; }

}  // namespace

// Creates the menu items once, hidden, and wires the handlers; the fill routines later only set
// captions and visibility. The menu bar, WatchBtn, LetterListBox and the FileRestore and FileMacro
// items must exist before this runs.
void TMonthScreen::BuildWatchMenus() {
  using namespace platform;
  Suspns = new TMenuItem(this);
  Suspns->SetName("Suspns");
  MenuBar->Items()->Add(Suspns);
  for (const char* name : kSuspenseItems) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetVisible(false);
    item->OnClick = [this](TObject* Sender) { SuspenseClick(Sender); };
    Suspns->Add(item);
  }
  Suspns->SetVisible(false);
  // Both lists are read again each time their menu opens.
  Suspns->OnPopup = [this](TObject*) { FillSuspenseMenu(); };
  TMenuItem* restore = MenuItem("FileRestore");
  restore->OnPopup = [this](TObject*) { FillRestoreMenu(); };
  // The digit in the name is the backup set: FillRestoreMenu finds the item by it, and
  // FileRestore1Click turns it back into the number, so FileRestore3 restores set 3.
  for (int n = 0; n <= 4; ++n) {
    auto* item = new TMenuItem(this);
    item->SetName("FileRestore" + std::to_string(n));
    item->SetVisible(false);
    item->OnClick = [this](TObject* Sender) { FileRestore1Click(Sender); };
    restore->Add(item);
  }
  MenuItem("FileMacro")->OnClick = [this](TObject* Sender) { FileMacroClick(Sender); };
  WatchBtn->OnClick = [this](TObject* Sender) { WatchBtnClick(Sender); };
  // The right button toggles directly, without the check of the data files and without the
  // confirmation that WatchBtnClick may ask for.
  WatchBtn->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
    if (button == mbRight) ToggleStopwatch();
  };
  LetterList = new TFileListBox(this);
  LetterList->SetName("LetterList");
  LetterList->SetParent(LetterListBox);
  LetterList->OnDblClick = [this](TObject* Sender) { LetterListDblClick(Sender); };
  // The main window's keys: Enter picks the line, Esc gives the list up.
  LetterList->OnKeyDown = [this](TObject* Sender, uint16_t& key, TShiftState shift) {
    MonthScreenKeyDown(Sender, key, shift);
  };
  // The list serves both letter forms and macros, and its mask tells which. Leaving it closes the
  // box either way, but only the letter use gives the focus back to the phone list.
  LetterList->OnExit = [this](TObject*) {
    LetterListBox->Hide();
    if (LetterList->Mask().find(".DAM") == std::string::npos && PhoneList->CanFocus()) PhoneList->SetFocus();
  };
}

// ---------------------------------------------------------------------------
// The stopwatch

void TMonthScreen::WatchBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  // A null function in place of the confirmation means that no question is asked. Results other
  // than started and stopped leave the button's hint as it was.
  const TWatchClick done =
      StopwatchClick(Stopwatch, SecondsNow(), Switches.StopwatchConfirm ? &ConfirmStopwatchStop : nullptr);
  if (done == TWatchClick::kStarted) WatchBtn->SetHint(calvenor::GetText(1355));
  if (done == TWatchClick::kStopped) WatchBtn->SetHint(calvenor::GetText(1353));
  WatchBtn->Font()->SetColor(Stopwatch.Running() ? platform::clWindowText : platform::clGray);
  PlaceWatchButtons();
}

void TMonthScreen::StopwatchTick() {
  if (!Stopwatch.Running()) return;
  TickStopwatch(Stopwatch, SecondsNow());
  PlaceWatchButtons();
}

void TMonthScreen::ToggleStopwatch() {
  // The qualifier is needed: inside this method the plain name finds the member, which takes no
  // arguments, and not the free function.
  calvenor::ToggleStopwatch(Stopwatch, SecondsNow());
  WatchBtn->Font()->SetColor(Stopwatch.Running() ? platform::clWindowText : platform::clGray);
  PlaceWatchButtons();
}

// Lays out the watch, dial and e-mail buttons from the stopwatch's state, so it is called after
// each click, toggle and running tick. The compact window keeps its own layout.
void TMonthScreen::PlaceWatchButtons() {
  if (State.CompactMode) return;
  WatchBtn->Font()->SetName("Arial");
  WatchBtn->Font()->SetSize(int(std::lround(ScreenFontScale * 8)));
  platform::TControl* dial = FindControl("dialBtn");
  platform::TControl* email = FindControl("emailBtn");
  // One visible contact button is enough to make room for both; a control that was not found
  // counts as hidden, and place skips it.
  const bool contacts = (dial != nullptr && dial->Visible()) || (email != nullptr && email->Visible());
  const TWatchPlaces p = WatchButtonPlaces(Stopwatch, contacts);
  auto place = [](platform::TControl* c, const platform::TRect& r) {
    if (c != nullptr) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  };
  place(WatchBtn, p.Watch);
  place(dial, p.Dial);
  place(email, p.Email);
  WatchBtn->SetText(p.Caption);
  // A negative width means that the quick locate field keeps the width it has.
  if (p.QuickLocateWidth >= 0) QuickLocate->SetWidth(p.QuickLocateWidth);
}

// ---------------------------------------------------------------------------
// The Suspenses menu

void TMonthScreen::SuspenseClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  int slot = 0;
  for (int i = 0; i < 9; ++i)
    if (Sender != nullptr && Sender == MenuItem(kSuspenseItems[i])) slot = i + 1;
  if (slot == 0) return;
  // The suspended item is reopened in the editor from its month's log.
  TimeSlipSlot = int16_t(slot);
  // Records.TimeSlipRec is used only after this read succeeded: its event number and slip date,
  // below, choose the record and the month's log.
  if (!TimeSlipFile(slot, 'R').ok()) return;  // reported to the trace log by the slip routine
  TimeSlipEventNum = Records.TimeSlipRec.EventNum;
  // The editor works on the files the modes select, so both modes are kept here, switched to the
  // log, and followed by the file names before SelectCalendarFiles.
  const bool logBefore = State.LogMode;
  const bool ledgerBefore = GenLedgerMode;
  State.LogMode = true;
  GenLedgerMode = false;
  SetLogFileNames(Records.TimeSlipRec.SlipDate);
  SelectCalendarFiles();
  FileMakeEditClick(Sender);
  // Compared before the modes are put back, as afterwards the two would always be equal. Started
  // from the schedule, LogMode is now true against false, so the month is painted again.
  const bool changed = State.LogMode != logBefore || GenLedgerMode != ledgerBefore;
  State.LogMode = logBefore;
  GenLedgerMode = ledgerBefore;
  // The log names still point at the slip's month; a window that was in log mode needs those of
  // the selected day again before the files are selected.
  if (State.LogMode) SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  if (changed) {
    ResetCellMap();
    PaintMonth();
  }
}

// Collects the slots in use first and then sets each item once. With slips in slots 2 and 5,
// shown[1] and shown[4] become true and the other seven items are hidden; with none, the whole
// menu goes.
void TMonthScreen::FillSuspenseMenu() {
  Suspns->SetCaption(calvenor::GetText(1358));
  // Each item and the menu take their state once: the menu may be opening.
  bool shown[9] = {};
  platform::IoStatus status;
  for (const TSuspenseItem& item : SuspenseItems(Paths.TimeSlipPath.view(), status)) {
    MenuItem(kSuspenseItems[item.Slot - 1])->SetCaption(item.Caption);
    shown[item.Slot - 1] = true;
  }
  bool any = false;
  for (int i = 0; i < 9; ++i) {
    MenuItem(kSuspenseItems[i])->SetVisible(shown[i]);
    any = any || shown[i];
  }
  Suspns->SetVisible(any);
  LastIOResult = status.code;
}

// ---------------------------------------------------------------------------
// The Restore menu

void TMonthScreen::FillRestoreMenu() {
  // All five are hidden first, so a set that is no longer listed does not stay in the menu from
  // its last opening.
  for (int n = 0; n <= 4; ++n) MenuItem("FileRestore" + std::to_string(n))->SetVisible(false);
  for (const TRestoreItem& item : RestoreItems(Paths.BackupDir.view(), State.Today)) {
    platform::TMenuItem* menuItem = MenuItem("FileRestore" + std::to_string(item.Set));
    menuItem->SetCaption(item.Caption);
    menuItem->SetVisible(true);
  }
}

void TMonthScreen::FileRestore1Click(platform::TObject* Sender) {
  if (DataFilesReachable() && MayChangeData()) {
    int set = 0;
    for (int n = 0; n <= 4; ++n)
      if (Sender == MenuItem("FileRestore" + std::to_string(n))) set = n;
    Command.PrevSelectedDay = State.SelectedDay;
    // The range of changed days starts as the selected day alone, before the restore form runs.
    Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
    RunMenuForm([set] { FormEntries.RestoreBackup(set); });
    // The buttons and the month are refreshed whatever the form did, as its outcome is not looked
    // at here.
    SetScreenStateButtons(PersonalConfig.ScreenState);
    RepaintShownMonth();
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

// ---------------------------------------------------------------------------
// Keyboard macros

void TMonthScreen::FileMacroClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  const std::string dir = Paths.DataDir.str();
  LetterList->SetDirectory(dir);
  // An earlier macro choice leaves the mask at *.DAM; passing through *.X makes the next line a
  // change of mask and not a repeat.
  LetterList->SetMask("*.X");
  LetterList->SetMask("*.DAM");
  // Without macro files the help topic opens in place of an empty list, and an error of the help
  // is shown instead of leaving the handler.
  if (LetterList->Items()->Count() == 0) {
    try {
      (void)HelpCommand(HELP_CONTEXT, 690);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "\"MCROHLP\"");
    }
    return;
  }
  // With both scales at 1 the box stands at 73, 100 and is 160 by 200; the list inside it gets 154
  // by 179, leaving 18 above for the title and 3 on the other sides.
  LetterListBox->SetBounds(int(std::lround(ScaleX * 143)) - 70, int(std::lround(Layout.ScaleY * 150)) - 50, 160,
                           200);
  LetterList->SetBounds(3, 18, LetterListBox->Width() - 6, LetterListBox->Height() - 21);
  LetterListBox->SetText(calvenor::GetText(1751));
  LetterList->SetColor(PersonalConfig.MemoColor);
  LetterListBox->Show();
  LetterListBox->BringToFront();
  if (LetterList->CanFocus()) LetterList->SetFocus();
  const int count = LetterList->Items()->Count();
  // The last macro run is selected again; if the list has since become shorter, index 6 of 4 files
  // for instance, the first line is taken.
  LetterList->SetItemIndex(lastMacroIndex_ < count ? lastMacroIndex_ : 0);
}

void TMonthScreen::LetterListDblClick(platform::TObject*) {
  if (LetterList->Mask().find(".DAM") == std::string::npos) {
    // A letter form: the card merged into it onto the clipboard.
    if (!DataFilesReachable() || LetterList->ItemIndex() < 0) return;
    std::string name = LetterList->Items()->Strings(LetterList->ItemIndex());
    // Cuts a four-character extension, dot included: a name of ten characters keeps six. Names of
    // four or fewer stay whole.
    if (name.size() > 4) name.resize(name.size() - 4);
    Paths.CardTemplateName = name;
    // Emptied first, so a merge that breaks off cannot put the text of an earlier letter on the
    // clipboard.
    DocRun.ClipboardText.clear();
    {
      // The document run merges the card of the card buffer: the card whose
      // details are shown, whatever card another window read since.
      ScopedRestore merge(DocRun.LetterMergeRun, true);
      ScopedRestore card(Records.CardRec, PhoneCard);
      RunGuarded([] { RunDocumentTemplate(); });
    }
    // The text up to a zero character, as the clipboard takes it.
    platform::SetClipboardText(std::string(DocRun.ClipboardText.c_str()));
    LetterListBox->Hide();
    if (PhoneList->CanFocus()) PhoneList->SetFocus();
    return;
  }
  const std::string file = LetterList->FileName();
  if (!file.empty() && platform::FileExists(file)) {
    // The choice is remembered, the box hidden and the focus moved before the macro starts, so it
    // does not begin with the list in focus.
    lastMacroIndex_ = LetterList->ItemIndex();
    LetterListBox->Hide();
    if (Dummy->CanFocus()) Dummy->SetFocus();
    RunMacroFile(file);
    return;
  }
  LetterListBox->Hide();
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

}  // namespace calvenor
