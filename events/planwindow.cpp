/*
 * Runs the modal window in which the steps of a project's plan, or of a plan template, are typed
 * into a string grid and saved. FormShow picks the mode, takes a lock on the plan, reads the steps
 * and puts them in the grid. Menu commands and most cell handlers copy the grid out with GridRows,
 * change that copy through the row functions and write it back with SetGridRows. OKbtnClick runs
 * the rows through ProcessPlanRows and then SavePlan, and may be entered a second time from the
 * conflict panel. The handlers share curCol_, curRow_ and state_, so code that moves the cursor or
 * edits steps must keep these up to date. FormClose releases the lock and clears the shared marks
 * set for this showing.
 */
#include "events/planwindow.h"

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
#include "core/windowplace.h"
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
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "events/planrows.h"

namespace calvenor {

// Copies the settings and shared tables into one value, so that row processing works from this
// copy and not from the globals. EditedRecNum is 0 for a new item, since no stored record is being
// edited then.
TPlanRowRules PlanRowRulesNow() {
  TPlanRowRules rules;
  rules.WarnDaysOff = Switches.PlanWarnDaysOff;
  rules.WarnSaturday = Switches.PlanWarnSaturday;
  rules.WarnSunday = Switches.PlanWarnSunday;
  rules.CheckConflicts = Switches.PlanCheckConflicts;
  rules.EditedRecNum = State.NewItem ? 0 : WriterState.SelectedRecNum;
  for (size_t t = 0; t < rules.TypeNames.size(); ++t) rules.TypeNames[t] = Tables.EventTypeNames[t].str();
  rules.GroupCodes = MainConfig.GroupCodes;
  return rules;
}

// ---------------------------------------------------------------------------
// The plan window

uint8_t CardChangedByPlan = 0;

namespace {



// Pixel widths by column number. A width of 0 hides the column while its cells still hold data,
// and the cursor code tests for that 0 to step past such columns. FormShow also sets the date
// column to 0 for a template.
constexpr int kPlanColWidths[kPlanColumns] = {33, 250, 53, 42, 43, 50, 48, 80, 47, 0, 47, 0, 70, 70, 70, 250, 0, 0};
// The most characters each column's cells take.
constexpr int kPlanColLengths[kPlanColumns] = {3, 36, 3, 1, 5, 1, 3, 9, 3, 9, 3, 9, 9, 9, 9, 36, 9, 3};

void ShowPlanNotice(const std::string& text) { ShowDialog(text, 0, calvenor::GetText(29)); }

}  // namespace

// Builds the controls in code and connects the handlers after all of them exist. Captions, column
// widths and cell contents are left to FormShow, because they depend on the mode and on settings
// at the time of showing.
TPlan::TPlan(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("Plan");
  SetBounds(0, 0, 638, 459);
  Font()->SetName("Arial");
  Font()->SetHeight(-15);
  // With key preview the form sees a key before the focused grid does, which FormKeyDown needs in
  // order to note changes and to catch Escape while a cell is being edited.
  SetKeyPreview(true);

  MenuBar = new TMainMenu(this);
  PlanFile = NewMenuItem(this, MenuBar->Items(), "PlanFile");
  PlanFilePrint = NewMenuItem(this, PlanFile, "PlanFilePrint");
  PlanMenuEdit = NewMenuItem(this, MenuBar->Items(), "PlanMenuEdit");
  PlanMenuInsertLine = NewMenuItem(this, PlanMenuEdit, "PlanMenuInsertLine");
  PlanMenuDeleteLine = NewMenuItem(this, PlanMenuEdit, "PlanMenuDeleteLine");
  PlanMenuCopyRow = NewMenuItem(this, PlanMenuEdit, "PlanMenuCopyRow");
  PlanMenuUndeleteRow = NewMenuItem(this, PlanMenuEdit, "PlanMenuUndeleteRow");
  InsertTemplate = NewMenuItem(this, PlanMenuEdit, "InsertTemplate");
  PlanHelp = NewMenuItem(this, MenuBar->Items(), "PlanHelp");
  PlanHelp->SetShortCut(ShortCut(VK_F1, {}));
  SetMenu(MenuBar);

  Label1 = new TLabel(this);
  Label1->SetBounds(200, 4, 300, 28);
  deleteBtn = new TCheckBox(this);
  deleteBtn->SetBounds(8, 8, 160, 22);
  PlanGrid = new TStringGrid(this);
  PlanGrid->SetName("PlanGrid");
  PlanGrid->SetColCount(kPlanColumns);
  PlanGrid->SetRowCount(kPlanGridRows);
  PlanGrid->SetFixedRows(2);
  PlanGrid->SetFixedCols(1);
  PlanGrid->SetDefaultRowHeight(20);
  PlanGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing | goTabs);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetBounds(220, 200, 200, 26);
  Button1->SetTabStop(false);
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
  // The list sorts itself, so conflict lines appear in text order and not in the order they were
  // added.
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
  // Takes a day picked in the calendar into the row at curRow_, and works out the end dates again
  // because they depend on the step date. If the cursor is no longer in the date column the pick
  // is ignored.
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
  // OK and Cancel share one handler, which tells them apart by the sender.
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  ConflictAccept->OnClick = [this](TObject* s) { conflicbButtonClick(s); };
  ConflictChange->OnClick = [this](TObject* s) { conflicbButtonClick(s); };
  PlanGrid->OnGetEditText = [this](TObject* s, int c, int r, std::string& v) { PlanGridGetEditText(s, c, r, v); };
  PlanGrid->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    PlanGridSetEditText(s, c, r, v);
  };
  PlanGrid->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { PlanGridSelectCell(s, c, r, can); };
  PlanGrid->OnGetEditMask = [this](TObject* s, int c, int r, std::string& v) { PlanGridGetEditMask(s, c, r, v); };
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

// Index 0 of the result is grid row kPlanFirstGridRow, so callers subtract that constant from a
// grid row to get an index. The clipboard row is the last element, after the steps, and has to be
// cut off before saving.
TPlanRows TPlan::GridRows() const {
  TPlanRows rows(size_t(kPlanClipboardRow - kPlanFirstGridRow + 1));
  for (int r = kPlanFirstGridRow; r <= kPlanClipboardRow; ++r)
    for (int c = 0; c < kPlanColumns; ++c) rows[size_t(r - kPlanFirstGridRow)][size_t(c)] = PlanGrid->Cells(c, r);
  return rows;
}

// Writes back what GridRows took out, touching only cells whose text differs. A shorter vector
// leaves the remaining grid rows as they are.
void TPlan::SetGridRows(const TPlanRows& rows) {
  for (int r = kPlanFirstGridRow; r <= kPlanClipboardRow && size_t(r - kPlanFirstGridRow) < rows.size(); ++r)
    for (int c = 0; c < kPlanColumns; ++c) {
      const std::string& v = rows[size_t(r - kPlanFirstGridRow)][size_t(c)];
      if (PlanGrid->Cells(c, r) != v) PlanGrid->SetCells(c, r, v);
    }
}

// Finds the project card the plan belongs to and fills card_, cardNum_ and cardId_. The main
// window's current card comes first, and its id then replaces ProjectId. With the card editor
// open, a template chosen or an unreadable card, the search goes by ProjectId instead. Returns
// false after a notice if neither way gives a card.
bool TPlan::LoadCard() {
  // The project cards, whatever set the main window shows.
  const ScopedRestore<std::string> bound(Cards.BoundSet, std::string(CardSetBase(kProjectCards)));
  cardNum_ = 0;
  if (Cards.CurrentCardNum > 0 && !State.CardEditorOpen && ChosenTemplate.empty()) {
    if (ReadCardInto(Cards.CurrentCardNum, card_, "TPFS1").ok() && !card_.CardId.empty()) {
      cardNum_ = Cards.CurrentCardNum;
      ProjectId = card_.CardId.str();
    }
  }
  if (cardNum_ == 0 && !ProjectId.empty()) {
    // The search works on the shared card record and number, so both are put back at the end of
    // this block and the main window keeps its own card.
    const ScopedRestore<TCardRecord> keepCard(Records.CardRec);
    const ScopedRestore<int32_t> keepNum(Cards.CurrentCardNum);
    const int32_t n = FindCardForward(ProjectId, 0, 1);
    if (n > 0 && ReadCardInto(n, card_, "TPFS1").ok()) cardNum_ = n;
  }
  if (cardNum_ == 0) {
    ShowPlanNotice("\"" + ProjectId + "\"" + calvenor::GetText(2163));
    return false;
  }
  cardId_ = card_.CardId.str();
  return true;
}

// Stores the plan file name and the tag mark in the project card; a template has no card, so
// nothing happens there. A refused lock or a failed read leaves the stored card as it was.
void TPlan::SaveCard(std::string_view purpose, std::string_view tag) {
  if (!state_.ProjectMode || cardNum_ <= 0) return;
  if (State.CardEditorOpen) {
    // The card editor writes its card itself; it takes the plan file name.
    Records.CardRec.PlanFile = card_.PlanFile;
    Records.CardRec.TagClicked = card_.TagClicked;
    return;
  }
  const ScopedRestore<std::string> bound(Cards.BoundSet, std::string(CardSetBase(kProjectCards)));
  // The lock is held until the method returns, so the read and the write below are one step for
  // other stations. Writing card_ as it was read when the window opened would undo changes made to
  // the card since.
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
  // The grid starts 37 pixels down and leaves 40 for the buttons. In a client area of 630 by 400
  // it is 628 wide and 323 high and ends at 360, while the buttons start at 366.
  PlanGrid->SetBounds(1, 37, std::max(w - 2, 100), std::max(h - 37 - 40, 60));
  OKbtn->SetBounds(w - OKbtn->Width() - 10, h - 34, OKbtn->Width(), 28);
  // Cancel is placed from the left edge of OK, so OK has to be positioned first.
  CancelBtn->SetBounds(OKbtn->Left() - 8 - CancelBtn->Width(), h - 34, CancelBtn->Width(), 28);
  Label1->SetLeft(std::max(int((w - Label1->Width()) * 0.45), 0));
}

void TPlan::Relayout() { PlaceControls(); }

// Resets everything left from an earlier showing, then loads the plan. A failure here does not
// close the window directly: it sets closeRequest_, and the next timer tick ends the window as
// cancelled.
void TPlan::FormShow(platform::TObject*) {
  SetScaled(State.FormsScaled);
  // This bit marks the plan window as open; FormClose clears the same bit.
  EditorOpener.OpenScreens |= 4;
  // While this is false the timer ignores size and position, so the moves made during setup are
  // not stored as the user's choice.
  ready_ = false;
  closeRequest_ = false;
  cancelling_ = false;
  state_ = TPlanEditState{};
  state_.ProjectMode = ProjectPlanMode != 0;
  lockName_.clear();
  planName_.clear();
  CardChangedByPlan = 0;

  // A stored height of 0 counts as no stored place. The window then fills the form area, at least
  // 400 by 300, as it also does in compact mode.
  const TPlaceKeeper place(PersonalConfig.PlanWindow, kWidthHeightTopLeft);
  if (State.CompactMode || place.Height() == 0)
    SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, std::max(EditorOpener.FormAreaWidth, 400),
              std::max(EditorOpener.FormAreaHeight, 300));
  else
    SetBounds(place.Left(), place.Top(), place.Width(), place.Height());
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
    // A template's steps have no dates of their own, so the date column is hidden and the cursor
    // passes over it.
    if (c == kPlanColDate && !state_.ProjectMode) width = 0;
    PlanGrid->SetColWidths(c, width);
  }
  for (int r = 0; r < kPlanGridRows; ++r)
    for (int c = 0; c < kPlanColumns; ++c) PlanGrid->SetCells(c, r, "");
  // Each column has two heading texts with consecutive numbers: column 3 takes 633 and 634. Column
  // 14 ends at 656, so the single heading of the second description follows at 657.
  for (int c = 0; c <= 14; ++c) {
    PlanGrid->SetCells(c, 0, calvenor::GetText(627 + 2 * c));
    PlanGrid->SetCells(c, 1, calvenor::GetText(628 + 2 * c));
  }
  PlanGrid->SetCells(kPlanColDescription2, 1, calvenor::GetText(657));
  // The two heading rows come first, so grid row 2 is step 1.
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
    // The lock is taken before the plan is read and kept until FormClose, so the steps shown
    // cannot be changed by another station between loading and saving.
    lockHeld_ = planLock_.Take(lockName_, "PLFS !!");
    if (!lockHeld_) {
      // Another station has this plan open: two editors would overwrite
      // each other's steps.
      closeRequest_ = true;
    } else {
      if (state_.ProjectMode) {
        // A card without a usable plan file name gets a new one made from its id, cut to 8
        // characters. It is only in card_ for now; SaveCard carries it to the stored card.
        if (!IsUsablePlanName(card_.PlanFile.view()))
          card_.PlanFile = UniqueNoteFileName(cardId_, 'P').substr(0, 8);
        planName_ = card_.PlanFile.str();
      }
      const TPlanLoad load = LoadPlanFile(state_.ProjectMode, planName_, [this] { return ShowTemplateList('P', ProjectId); });
      TPlanRows rows = EmptyPlanGridRows();
      for (size_t i = 0; i < load.Rows.size() && i + kPlanFirstGridRow <= size_t(kPlanLastStepRow); ++i) {
        TPlanRow row = load.Rows[i];
        // Step numbers follow the position in the grid and not the loaded text: the third row gets
        // 3 whatever it held.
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
  // The width is an estimate of 11 pixels a character, so a caption of 20 characters gets 220. It
  // must be set before PlaceControls, which places the label by its width.
  Label1->SetWidth(std::max(int(caption.size()) * 11, 40));
  deleteBtn->SetCaption(calvenor::GetText(199));
  deleteBtn->SetVisible(state_.ProjectMode);
  // A card with Tagged set shows a ticked box that cannot be changed here. OKbtnClick copies the
  // tick into TagClicked, so such a card is saved with TagClicked 1.
  deleteBtn->SetChecked(card_.Tagged != 0 || card_.TagClicked != 0);
  deleteBtn->SetEnabled(card_.Tagged == 0);
  PlaceControls();
  if (State.CompactMode) {
    Font()->SetSize(7);
    PlanGrid->SetDefaultRowHeight(15);
  }
  // The backslash means that no employee is remembered. An empty string cannot serve for that,
  // because an empty employee cell is a value that may be replaced.
  rememberedEmployee_ = "\\";
  curCol_ = 1;
  SelectPlanCell(1, kPlanFirstGridRow);
  // These are the values the timer compares with. They are taken after the last layout change and
  // before ready_ is set, so opening the window does not count as moving it.
  lastWidth_ = Width();
  lastHeight_ = Height();
  lastTop_ = Top();
  lastLeft_ = Left();
  ready_ = true;
}

// Switches off the row commands when the cursor is on a heading row. The undelete item is left
// alone, since it depends on an earlier delete or copy and not on the row.
void TPlan::EnableRowItems(int row) {
  const bool on = row >= kPlanFirstGridRow;
  PlanMenuInsertLine->SetEnabled(on);
  PlanMenuDeleteLine->SetEnabled(on);
  InsertTemplate->SetEnabled(on);
  PlanMenuCopyRow->SetEnabled(on);
}

// Moves the cursor from code and scrolls so that the cell can be seen. Columns before the date
// column are shown from column 1, later ones from the date column. Up to five rows stay visible
// above: row 12 puts row 7 on top, and row 4 puts the first step there. Focus is requested only
// when the window is visible, because FormShow calls this too.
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

// Moves to a cell and runs the same entry work as when the user opens it for editing. The text
// handed back is not used.
void TPlan::EnterCell(int col, int row) {
  PlanGrid->SetCol(col);
  PlanGrid->SetRow(row);
  std::string value = PlanGrid->Cells(col, row);
  PlanGridGetEditText(PlanGrid, col, row, value);
}

// Entering a cell does more than supply its text: it records the position, notes which dates may
// need work, fills the defaults of a new step and opens the calendar on the date column.
void TPlan::PlanGridGetEditText(platform::TObject*, int ACol, int ARow, std::string& Value) {
  if (ARow < kPlanFirstGridRow || ARow > kPlanLastStepRow) return;
  if (PlanGrid->ColWidths(ACol) == 0) {
    // A hidden column is never edited: the column beside it, in the
    // direction the user moved.
    int col = ACol < curCol_ ? ACol - 1 : ACol + 1;
    while (col > 0 && col < kPlanColumns - 1 && PlanGrid->ColWidths(col) == 0) col += ACol < curCol_ ? -1 : 1;
    // The search can stop at either end of the grid, so the result is held between column 1 and
    // the second description.
    col = std::clamp(col, 1, int(kPlanColDescription2));
    SelectPlanCell(col, ARow);
    return;
  }
  curCol_ = ACol;
  curRow_ = ARow;
  // The lowest row entered so far is kept, as OKbtnClick uses it to decide whether there are rows
  // left to ask about.
  state_.FirstRow = std::min(state_.FirstRow, ARow);
  if (ACol >= kPlanColCount && ACol <= kPlanColAfterStep) {
    state_.Resume = false;
    state_.DatesTouched = true;
  }
  // The employee is remembered trimmed and in capitals as the cell is entered, for
  // PropagateEmployeeChange to compare when it is left.
  rememberedEmployee_ = ACol == kPlanColEmployee ? UpperCaseStr(TrimStr(PlanGrid->Cells(ACol, ARow))) : "\\";
  TPlanRows rows = GridRows();
  FillNewStepDefaults(rows, ARow, ACol);
  TPlanRow& row = rows[size_t(ARow - kPlanFirstGridRow)];
  if (ACol == kPlanColDate && state_.ProjectMode) {
    state_.DatesTouched = true;
    // An empty step date starts as today, so entering the cell is enough to give the step a date.
    if (TrimStr(row[kPlanColDate]).empty()) row[kPlanColDate] = DateCell(State.Today);
    state_.Resume = true;
    const std::string date = TrimStr(row[kPlanColDate]);
    // Only text starting with a digit from 1 to 9 is treated as a date here; with anything else
    // the end dates keep their values.
    if (!date.empty() && date[0] >= '1' && date[0] <= '9') SetStepEndDates(row);
    SetGridRows(rows);
    calendar_->SmClndrBox->SetCaption(calvenor::GetText(627 + 2 * kPlanColDate) + " " + calvenor::GetText(628 + 2 * kPlanColDate));
    calendar_->ShowCalendarForField(date);
  } else {
    SetGridRows(rows);
  }
  // Read from the grid again, because the defaults or today's date may just have filled this cell.
  Value = PlanGrid->Cells(ACol, ARow);
  EnableRowItems(ARow);
}

// Takes over typed text, cut to the column's length: "12345" in a column of 3 becomes "123". Only
// a real difference marks the plan as changed.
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
      // A half-typed date that does not parse leaves the end dates as they were.
      if (day > 0 && day != kInvalidDate) {
        TPlanRows rows = GridRows();
        SetStepEndDates(rows[size_t(ARow - kPlanFirstGridRow)]);
        SetGridRows(rows);
      }
    }
  }
  calendar_->SmClndrBox->SetVisible(false);
}

void TPlan::PlanGridGetEditMask(platform::TObject*, int ACol, int, std::string& Value) {
  // The counts, the step a step follows, its days and its reminder lead are
  // whole numbers, perhaps with a sign: a letter typed there is refused as
  // it is typed, not only when the plan is saved.
  switch (ACol) {
    case kPlanColCount: Value = "#####;1; "; break;
    case kPlanColAfterStep:
    case kPlanColDays:
    case kPlanColRemindLead: Value = "###;1; "; break;
    default: Value.clear(); break;
  }
}

void TPlan::ShowProgress(const std::string& caption) {
  Button1->SetCaption(caption);
  Button1->Show();
  Button1->BringToFront();
  // Draws the button at once. The row loops run without returning to the message loop, so the
  // caption would otherwise not change until they ended.
  Button1->Repaint();
}

void TPlan::PlanGridSelectCell(platform::TObject*, int ACol, int ARow, bool&) {
  calendar_->SmClndrBox->SetVisible(false);
  // selCol_ follows each selection and serves only to find the direction of the move. A move
  // within the same column counts as forward.
  const int from = selCol_;
  selCol_ = ACol;
  // Tab and the arrow keys also stop on the hidden columns (the end and
  // reminder dates, the step date of a template, the columns as loaded),
  // where a typed text would go into a cell nobody sees and stop the save.
  // The keyboard goes on to the shown column beside it, in the direction it
  // moved; past the last column, to the next step's description.
  if (ARow < kPlanFirstGridRow || ARow > kPlanLastStepRow || ACol < 0 || PlanGrid->ColWidths(ACol) != 0) return;
  const int step = ACol < from ? -1 : 1;
  // Column 9 is hidden, so moving right from 8 lands on 10 and moving left from 10 lands on 8.
  // Moving right from 15 finds only hidden columns and runs off the end, which leads to column 1
  // of the next row.
  int col = ACol + step;
  while (col > 0 && col < kPlanColumns && PlanGrid->ColWidths(col) == 0) col += step;
  if (col >= kPlanColumns) {
    if (ARow < kPlanLastStepRow) SelectPlanCell(1, ARow + 1);
    else SelectPlanCell(kPlanColDescription2, ARow);
    return;
  }
  SelectPlanCell(std::max(col, 1), ARow);
}

void TPlan::PlanGridMouseDown(platform::TObject*, platform::TMouseButton Button, platform::TShiftState, int X,
                              int Y) {
  if (Button != platform::mbLeft || !DataFilesReachable()) return;
  // This must run before curCol_ and curRow_ change, because it reads the cell that is being left.
  PropagateEmployeeChange();
  int col = -1, row = -1;
  PlanGrid->MouseToCell(X, Y, col, row);
  if (col < 0 || row < 0) return;
  curCol_ = col;
  curRow_ = row;
  EnableRowItems(row);
}

// Offers to carry a changed employee over to other rows of a project plan. Case and outer blanks
// do not count, so "ab" changed to "AB " asks nothing.
void TPlan::PropagateEmployeeChange() {
  if (!state_.ProjectMode || curCol_ != kPlanColEmployee || rememberedEmployee_ == "\\") return;
  const std::string now = UpperCaseStr(TrimStr(PlanGrid->Cells(kPlanColEmployee, curRow_)));
  const std::string old = rememberedEmployee_;
  // Cleared before the question, so one change is asked about once, even if another key or click
  // brings the code here again.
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
  // These keys leave the cell, so the employee check comes first, while curCol_ and curRow_ still
  // point at it.
  if ((Key == VK_TAB || Key == VK_DOWN || Key == VK_UP) && curCol_ == kPlanColEmployee) PropagateEmployeeChange();
  if (Key == VK_ESCAPE) {
    // A key of 0 keeps the grid from handling Escape as well.
    Key = 0;
    OKbtnClick(CancelBtn);
  } else if (Key == VK_DELETE) {
    state_.Changed = true;
  } else if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) &&
             !(Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssShift))) {
    // Characters typed with Alt alone are menu keys and do not count as a change; with Ctrl and
    // Alt together they can be real text, so they do.
    state_.Changed = true;
  }
}

// Inserts or deletes a row, depending on the sender. The work is done on a copy, so each early
// return leaves the grid untouched.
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
    // A row with a loaded date is not deleted; the notice names its step number.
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
  // Copying enables the undelete item just as deleting does. The plan is not marked as changed
  // here, because that happens when the row is put back.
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
  // One undelete for each delete or copy: the item stays off until the next one.
  PlanMenuUndeleteRow->SetEnabled(false);
}

// Adds the steps of a chosen template at the current row. The name is checked before a path is
// made from it, and an unusable name, a failed read or lack of room ends with a notice and an
// unchanged grid.
void TPlan::InsertTemplateClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  const std::string name = ShowTemplateList('A').Name;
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
  // The inserted steps count as entered, so processing must not start below them.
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
    // A new page starts only when there is another line to print, so a plan of exactly 47 lines
    // does not end with an empty page.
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
    // PrintPlan sets the hourglass and an exception skips its own reset, so the cursor is put back
    // here.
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

// Handles OK, Cancel and the accept button of the conflict panel. The window closes only through
// the paths that set a modal result; each other return leaves it open with the steps still in the
// grid.
void TPlan::OKbtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Switches.ReadOnlyUser) {
    SetModalResult(platform::mrCancel);
    return;
  }
  // Read before the branches, because Cancel stores the tag as well.
  card_.TagClicked = deleteBtn->Checked() ? 1 : 0;
  // The progress line goes on every way out.
  struct HideProgress {
    platform::TButton* b;
    ~HideProgress() { b->SetVisible(false); }
  } hideProgress{Button1};
  if (Sender == CancelBtn) {
    // Only changed steps are asked about, and any answer but the first button keeps the window
    // open.
    if (state_.Changed && ShowDialog(calvenor::GetText(568), 3, calvenor::GetText(407), calvenor::GetText(408)) != 1) return;
    SaveCard("PLOK1", "TPFS2");
    SetModalResult(platform::mrCancel);
    return;
  }
  TPlanRows rows = GridRows();
  bool process = true;
  // The question comes only when row checking is not switched on, a step row is left to process
  // and processing has not begun. A no skips ProcessPlanRows and goes straight to saving.
  if (!Switches.PlanCheckRows && state_.FirstRow + (state_.Resume ? 1 : 0) <= kPlanLastStepRow &&
      !state_.ProcessingStarted)
    process = ShowDialog(calvenor::GetText(1261) + calvenor::GetText(1262), 3, calvenor::GetText(407), calvenor::GetText(408)) == 1;
  if (process) {
    // The fourth argument is true for OK and false when ConflictAccept carries on after a
    // conflict. state_ outlives the stop, so the second call starts from what the first one left
    // there.
    const TPlanProcessResult r = ProcessPlanRows(rows, state_, planName_, Sender == OKbtn, PlanRowRulesNow(),
                                                 [this](const std::string& step) { ShowProgress("Processing line " + step); });
    SetGridRows(rows);
    if (r.Stop == PlanStop::kConflict) {
      ConflictLabel->SetCaption(r.ConflictLabel);
      ConflictListBox->Items()->Clear();
      for (const std::string& line : r.Conflicts) ConflictListBox->Items()->Add(line);
      ConflictBox->SetVisible(true);
      ConflictBox->BringToFront();
      // OK stays off until one of the two conflict buttons is used, and curRow_ keeps the row in
      // conflict for them.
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
  const TPlanSaveResult saved = SavePlan(steps, state_.ProjectMode, planName_, cardId_,
                                         [this](const std::string& step) { ShowProgress("Writing line " + step); });
  // Copied back before the status is looked at, so whatever SavePlan changed in the steps shows in
  // the grid even when it refused them.
  std::copy(steps.begin(), steps.end(), rows.begin());
  SetGridRows(rows);
  if (saved.Status == PlanSaveStatus::kRefused) {
    // The row counts from 0 at the first step, so the first grid row is added. A negative row
    // means there is no cell to go to.
    if (saved.Row >= 0) SelectPlanCell(std::max(saved.Col, 1), saved.Row + kPlanFirstGridRow);
    return;
  }
  if (saved.Status != PlanSaveStatus::kSaved) return;  // told; nothing lost, the window stays
  SaveCard("PLOK3", "TPFS3");
  CardChangedByPlan = 1;
  state_.Changed = false;
  SetModalResult(platform::mrOk);
}

// Ends the conflict stop. One button returns to the date of the row in conflict; the other enters
// OKbtnClick again with ConflictAccept as sender, so that processing goes on.
void TPlan::conflicbButtonClick(platform::TObject* Sender) {
  ConflictBox->SetVisible(false);
  OKbtn->SetEnabled(true);
  if (Sender == ConflictChange)
    SelectPlanCell(kPlanColDate, curRow_);
  else
    OKbtnClick(ConflictAccept);
}

// Closes the window when FormShow asked for it, and otherwise looks once a second for a new size
// or position. The close request is handled first, so it also works in compact mode, where no
// place is stored.
void TPlan::Timer1Timer(platform::TObject*) {
  if (closeRequest_) {
    closeRequest_ = false;
    SetModalResult(platform::mrCancel);
    return;
  }
  if (State.CompactMode || !ready_) return;
  // The settings are written only after a difference, and at most once a tick while the window is
  // being dragged.
  if (Width() == lastWidth_ && Height() == lastHeight_ && Top() == lastTop_ && Left() == lastLeft_) return;
  lastWidth_ = Width();
  lastHeight_ = Height();
  lastTop_ = Top();
  lastLeft_ = Left();
  Relayout();
  TPlaceKeeper(PersonalConfig.PlanWindow, kWidthHeightTopLeft).Keep({lastLeft_, lastTop_, lastWidth_, lastHeight_});
  (void)WritePersonalConfig();
}

void TPlan::FormClose(platform::TObject*, platform::TCloseAction& Action) {
  planLock_.Release();
  lockHeld_ = false;
  calendar_->SmClndrBox->SetVisible(false);
  // A name left here would make LoadCard pass over the current card the next time a project plan
  // is opened.
  ChosenTemplate.clear();
  EditorOpener.OpenScreens &= ~4;
  ready_ = false;
  Action = platform::caHide;
}

// Shows the window and returns when it is closed. An exception is reported here and does not reach
// the caller.
void ShowPlanWindow(const TPlanRequest& request) {
  try {
    platform::TModalForm<TPlan> plan(nullptr);
    // Must be set before the window is shown, because FormShow looks up the card by it.
    plan->ProjectId = request.ProjectId;
    (void)plan.ShowModal();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"TPFS\"");
  }
}

}  // namespace calvenor
