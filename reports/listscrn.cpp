/*
 * Runs a report and shows its lines in a window where they can be sorted, edited, copied and
 * printed. FormShow borrows the criteria and calls RunReport, which runs RunListingReport into
 * target_; FillList then takes the lines over into lines_, and the list box asks for them by
 * index. Handlers that change data or the sort order do not patch the list but call RunReport
 * again, so a row number or a reference to a line may mean something else afterwards. FormClose
 * puts the criteria, log mode and current files back. Output that is not meant for the screen
 * closes the window straight after its run.
 */
#include "reports/listscrn.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <exception>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/windowplace.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/logzip.h"
#include "events/moves.h"
#include "events/notices.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "platform/clipbitmap.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/printer.h"
#include "platform/waitinput.h"
#include "reports/listactions.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/listtotals.h"
#include "reports/printgrids.h"
#include "reports/printservices.h"

namespace calvenor {

using namespace platform;

// ---------------------------------------------------------------------------
// Reading a line

namespace {

// A time-slot line going on with an entry's text (its quote marks at
// column 43): drawn in the colour of the line before it.
bool SlotContinuation(const TListItem& line) {
  // Column 43 is index 42, so the length has to be tested before the character is read.
  return line.Text.size() > 42 && line.Text[42] == '"' && ListLineWidth(line) > 144;
}

}  // namespace

int32_t ListLineRecNum(const TListItem& line) { return line.RecNum; }

int32_t ListLineLogMonth(const TListItem& line) { return line.LogMonth; }

// Returns 0 for a line without a readable date, and callers must allow for that. The date stands
// at column 1 in the compact layout and at column 15 otherwise.
int32_t ListLineDay(const TListItem& line, bool compact) {
  const std::string text = TrimStr(ColumnsOf(line.Text, compact ? 1 : 15, 9));
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  const int32_t day = ParseDate(text, {}, false);
  return day == 32767 ? 0 : day;
}

std::string ListLineEventPath(const TListItem& line) {
  if (!State.LogMode) return Paths.SchedPath.str();
  // LogMonth is a day number within the month, not 1 to 12, which is why both YearOf and MonthOf
  // take it. A log listing can span months, so each line leads to its own file; 0 falls back to
  // the current log.
  const int32_t month = ListLineLogMonth(line);
  if (month == 0) return Paths.LogPath.str();
  return LogFilePath(Paths.DataDir.view(), YearOf(month), MonthOf(month));
}

bool ListLineBlank(const TListItem& line) { return ListLineShown(line).empty(); }

// Gives the sort order for a click at x, in the numbering of HuntSortOrder, or -1 where the header
// has nothing to sort by. The ledger layout has its own column positions, and the first range that
// fits decides. At x = 130 a plain log listing of type 0 gives 4, and other non-ledger listings
// give 0.
int HeaderClickSortOrder(int x, int reportType, bool ledger, bool log) {
  if (reportType != hrListing && reportType != hrLogListing && reportType != hrQuickLocate) return -1;
  auto in = [x](int a, int b) { return x >= a && x <= b; };
  if (in(16, 74)) return 2;
  if (!ledger && (in(121, 154) || in(186, 229))) return (in(121, 154) && log && reportType == 0) ? 4 : 0;
  if (ledger && in(86, 129)) return 0;
  if (ledger && in(201, 249)) return 6;
  if (log && in(231, 284)) return 6;
  if (!ledger && in(288, 318)) return 1;
  if (ledger && in(146, 189)) return 1;
  if (ledger && in(256, 359)) return 3;
  if (in(320, 429)) return 3;
  return -1;
}

std::string ListCopyText(const std::vector<std::string>& lines) { return ListLinesClipboardText(lines); }

// ---------------------------------------------------------------------------
// The window

TListScreen::TListScreen(TComponent* AOwner) : TForm(AOwner) {
  SetName("ListScreen");
  SetBounds(0, 0, 630, 454);
  SetColor(clBtnFace);
  SetKeyPreview(false);
  RptInfo = new TImage(this);
  RptInfo->SetBounds(0, 0, 618, 80);
  RptList = new TListBox(this);
  RptList->SetName("RptList");
  // Owner drawing makes RptListDrawItem paint each row; the fixed row height of 17 is also the
  // step by which the arrow keys move the detail box.
  RptList->SetStyle(lbOwnerDrawFixed);
  RptList->SetItemHeight(17);
  RptList->SetMultiSelect(true);
  RptList->SetBounds(0, 81, 618, 300);
  Okbtn = new TBitBtn(this);
  Okbtn->SetKind(bkCancel);
  Okbtn->SetBounds(270, 392, 89, 25);
  ExitBtn = new TSpeedButton(this);
  ExitBtn->SetVisible(false);
  EventDetailBox = new TGroupBox(this);
  EventDetailBox->SetVisible(false);
  eventDetail = new TMemo(EventDetailBox);
  eventDetail->SetReadOnly(true);
  eventDetail->SetMaxLength(1200);
  eventDetail->SetWordWrap(false);
  eventDetail->Font()->SetName("Courier New");

  MainMenu1 = new TMainMenu(this);
  ListPrint = NewMenuItem(this, MainMenu1->Items());
  RptSort = NewMenuItem(this, MainMenu1->Items());
  // One handler serves the six sort items and tells them apart by the sender.
  const TNotifyEvent sortClick = [this](TObject* s) { RptSortClick(s); };
  RptSortChron = NewMenuItem(this, RptSort, sortClick);
  RptSortEmp = NewMenuItem(this, RptSort, sortClick);
  RptSortProj = NewMenuItem(this, RptSort, sortClick);
  RptSortDesc = NewMenuItem(this, RptSort, sortClick);
  RptSortCat = NewMenuItem(this, RptSort, sortClick);
  RptSortRcrdNum = NewMenuItem(this, RptSort, sortClick);
  RptEdit = NewMenuItem(this, MainMenu1->Items());
  RptEditCopy = NewMenuItem(this, RptEdit);
  RptHelp = NewMenuItem(this, MainMenu1->Items());
  for (auto [item, text] : {std::pair{ListPrint, 721}, {RptSort, 1842}, {RptSortChron, 1843}, {RptSortEmp, 1844},
                            {RptSortProj, GenLedgerMode ? 1848 : 1845}, {RptSortDesc, 1846}, {RptSortCat, 1847},
                            {RptSortRcrdNum, 1849}, {RptEdit, 48}, {RptEditCopy, 86}, {RptHelp, 43}})
    item->SetCaption(calvenor::GetText(text));
  for (TMenuItem* i : {RptSortChron, RptSortEmp, RptSortProj, RptSortDesc, RptSortCat, RptSortRcrdNum})
    i->SetRadioItem(true);
  SetMenu(MainMenu1);
  PopMenu = new TPopupMenu(this);
  PopMenuEdit = new TMenuItem(this);
  PopMenuDelete = new TMenuItem(this);
  PopMenuZip = new TMenuItem(this);
  PopMenuClone = new TMenuItem(this);
  for (TMenuItem* i : {PopMenuEdit, PopMenuDelete, PopMenuZip, PopMenuClone}) PopMenu->Items()->Add(i);
  RptList->SetPopupMenu(PopMenu);
  PrintDialog1 = new TPrintDialog(this);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  RptList->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) { RptListDrawItem(c, i, r, st); };
  RptList->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { RptListKeyDown(s, k, sh); };
  RptList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { RptListMouseDown(s, b, sh, x, y); };
  RptList->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { RptListMouseUp(s, b, sh, x, y); };
  RptList->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { RptListMouseMove(s, sh, x, y); };
  RptList->OnDblClick = [this](TObject* s) { RptListDblClick(s); };
  PopMenuEdit->OnClick = [this](TObject* s) { RptListDblClick(s); };
  PopMenuDelete->OnClick = [this](TObject* s) { DelPressed(s); };
  // Zip and clone share a handler, which compares the sender with PopMenuClone.
  PopMenuZip->OnClick = [this](TObject* s) { PopMenuCloneClick(s); };
  PopMenuClone->OnClick = [this](TObject* s) { PopMenuCloneClick(s); };
  PopMenu->OnPopup = [this](TObject* s) { PopMenuPopup(s); };
  RptInfo->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { RptInfoMouseDown(s, b, sh, x, y); };
  RptInfo->OnClick = [this](TObject* s) { RptInfoClick(s); };
  RptEditCopy->OnClick = [this](TObject* s) { RptEditCopyClick(s); };
  ListPrint->OnClick = [this](TObject* s) { ListPrintClick(s); };
  RptHelp->OnClick = [this](TObject* s) { RptHelpClick(s); };
  Okbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  ExitBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  eventDetail->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { eventDetailMouseMove(s, sh, x, y); };
  // The detail box comes up over the right of the line pressed: a click on
  // it, or the second click of a double-click on the line that lands on it,
  // edits that line's event as a double-click on the list does.
  eventDetail->OnClick = [this](TObject* s) { RptListDblClick(s); };
  for (TControl* box : std::initializer_list<TControl*>{EventDetailBox, eventDetail})
    box->OnDblClick = [this](TObject* s) { RptListDblClick(s); };
}

// The list asks the window for its lines: it lets go of them before the
// window's lines go.
TListScreen::~TListScreen() {
  RptList->Clear();
  KeepListStorage(lines_);
}

bool TListScreen::Compact() const { return ListRun.ListCompact; }

const TListItem& TListScreen::Line(int i) const {
  // Stands in for an index out of range, so callers may pass the ItemIndex of -1 that an empty
  // selection gives. A reference to a real line is good until the next run replaces lines_.
  static const TListItem none;
  return i >= 0 && size_t(i) < lines_.size() ? lines_[size_t(i)] : none;
}

int32_t TListScreen::LineColor(int i) const {
  if (i < 0 || size_t(i) >= lines_.size()) return 0;
  // A time-slot line going on with an entry's text is drawn in the colour
  // of the line before it (and so of the entry's first line).
  if (slotColors_)
    while (i > 0 && SlotContinuation(lines_[size_t(i)])) --i;
  return lines_[size_t(i)].Object;
}

std::vector<int> TListScreen::SelectedIndexes() const {
  // The indexes come out in ascending order and are equally indexes into lines_, as the box has
  // one row per line.
  std::vector<int> out;
  for (int i = 0; i < RptList->Count(); ++i)
    if (RptList->Selected(i)) out.push_back(i);
  return out;
}

bool TListScreen::MayWrite() const { return !Switches.ReadOnlyUser; }

void TListScreen::PlaceControls() {
  // The header, the list and under it the close button, inside the window's
  // client area (what the frame, the title and the menu leave), so that the
  // button is always in sight.
  const int w = ClientWidth(), h = ClientHeight();
  // Leaves 81 pixels for the header and 33 for the button. A client height of 420 gives a list of
  // 306, with the button from 391 to 416; a very low window still keeps 40 for the list.
  RptList->SetBounds(0, 81, w, std::max(40, h - 81 - 33));
  RptInfo->SetBounds(0, 0, w, 80);
  Okbtn->SetBounds(w / 2 - 44, RptList->Top() + RptList->Height() + 4, 89, 25);
}

// ---------------------------------------------------------------------------
// The run

void TListScreen::FormShow(TObject*) {
  // Done once per window. A second borrowing would take criteria the run has already changed for
  // the ones to put back.
  if (!borrowed_) {
    borrow_ = std::make_unique<THuntBorrow>(BorrowForListingRun());
    borrowed_ = true;
    savedLogMode_ = State.LogMode;
    // The window's place: the stored one, or the form area.
    const TPlaceKeeper place(PersonalConfig.ListWindow, kLeftTopWidthHeight);
    ListFrameWidth = EditorOpener.FormAreaWidth + 12;
    ListFrameHeight = EditorOpener.FormAreaHeight;
    // A height of 0 means that no place has been stored yet.
    if (place.Height() == 0 || State.CompactMode) {
      SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, ListFrameWidth - 12, ListFrameHeight);
    } else {
      ListFrameWidth = place.Width();
      ListFrameHeight = place.Height();
      SetBounds(place.Left(), place.Top(), ListFrameWidth, ListFrameHeight);
    }
    PlaceControls();
  }
  RunReport();
  // Printer and file output, and the export of type 20, leave nothing to
  // show: the window closes as soon as it would be painted.
  FormPaint();
}

void TListScreen::RunReport() {
  SetText(Paths.HuntTemplateName.str());
  Okbtn->SetText(calvenor::GetText(30));
  Okbtn->SetHint(calvenor::GetText(1924));
  RptSortRcrdNum->SetCaption(calvenor::GetText(1849));
  TMenuItem* sorts[] = {RptSortChron, RptSortEmp, RptSortProj, RptSortDesc, RptSortCat, RptSortRcrdNum};
  // Sort order 6 has no menu item, so with it none of the six is checked.
  for (int i = 0; i < 6; ++i) sorts[i]->SetChecked(HuntSortOrder == i);
  RptList->Font()->SetName("courier new");
  RptList->Font()->SetSize(ScaledFontSize(10));
  ListPrintActive = false;
  // RunListingReport works this out again, but the controls and the font are laid out before the
  // run and need it now.
  ListRun.ListCompact = State.CompactMode && PersonalConfig.ScreenWidthLimit < 620;
  if (ListRun.ListCompact) {
    for (TMenuItem* i : {ListPrint, RptEdit, RptSort, RptHelp}) i->SetVisible(false);
    RptList->SetBounds(0, 15, Width() - 8, Height() - (State.FrameHeightExtra + State.FontHeightExtra + 43));
    ExitBtn->SetBounds(PersonalConfig.ScreenWidthLimit - 25, 0, 14, 14);
    ExitBtn->SetHint(calvenor::GetText(1894));
    ExitBtn->SetVisible(true);
    const int limit = PersonalConfig.ScreenWidthLimit;
    RptList->Font()->SetName("arial");
    // A limit of 480, for example, is over 470 but not over 550 and gives size 10.
    RptList->Font()->SetSize(limit > 550 ? 12 : limit > 470 ? 10 : limit > 420 ? 9 : limit > 390 ? 8 : 7);
  }
  // A negative HoverY means that no line is being hovered over; RptListMouseMove then leaves the
  // detail box as it is.
  HoverY = -99;
  HideListDetail();
  // These steps hold this window, so they are installed for the run and cleared again below.
  ListingSteps.HideListDetail = [this] { HideListDetail(); };
  ListingSteps.DrawListHeader = [this] { DrawListHeader(*RptInfo->Canvas(), RptInfo->Width()); };
  // Every run starts from the mode the window was opened in (a category
  // statement or a person totals report switches to the log for its run).
  State.LogMode = savedLogMode_;
  ShowDialog("*" + calvenor::GetText(736), 2, {}, {}, {});
  // Starts the interval now, so that KeepAnswering does not turn to the windows at its first call.
  answeredAt_ = MonotonicMs();
  stopAsked_ = false;
  ListingSteps.KeepAnswering = [this] { return KeepAnswering(); };
  // Catching here lets the notice be closed and the steps be cleared after a failed run too.
  try {
    RunListingReport(target_);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "LSRUN");
  }
  CloseDialogNotice();
  ListingSteps.HideListDetail = nullptr;
  ListingSteps.DrawListHeader = nullptr;
  ListingSteps.KeepAnswering = nullptr;
  FillList();
  // Stopped with Esc: the window goes, back to where the report was asked for.
  if (stopAsked_ && !closing_) {
    // Set before Close, so that the FormPaint call at the end of FormShow does not close the
    // window a second time.
    closing_ = true;
    Close();
  }
}

bool TListScreen::KeepAnswering() {
  // A report of a large office runs for seconds: the program's windows are
  // painted and the desktop answered meanwhile, about twenty times a second.
  // They take no input while it runs (no second command starts); Esc stops a
  // report for the screen.
  constexpr int64_t kAnswerEveryMs = 50;
  const int64_t now = MonotonicMs();
  // Between two turns this repeats the last answer cheaply. Once a stop is asked for, false is
  // returned for the rest of the run.
  if (stopAsked_ || now - answeredAt_ < kAnswerEveryMs) return !stopAsked_;
  std::vector<TTypedKey> typed;
  const bool goOn = PumpWaitEvents(typed);
  // Read again because answering the windows takes time itself; the 50 ms count from its end.
  answeredAt_ = MonotonicMs();
  if (!goOn) stopAsked_ = true;  // the program is asked to end
  if (HuntParams.Destination == 1)
    for (const TTypedKey& k : typed)
      if (k.Key == VK_ESCAPE) stopAsked_ = true;
  return !stopAsked_;
}

void TListScreen::FillList() {
  KeepListStorage(lines_);
  lines_ = target_.RptList.TakeItems();
  // Each line carries its colour, so painting reads no record; a line's
  // colour is looked up as it is drawn (a listing of millions of lines
  // keeps no second copy of them).
  slotColors_ = PersonalConfig.PartitionChanged != 0;
  // The box keeps no copy of the lines: it asks the window for a line's
  // shown part when it needs one (the window draws them itself).
  RptList->SetLineSource(
      int(lines_.size()), [this](int i) { return ListLineShown(Line(i)); },
      [this](int i) { return intptr_t(i >= 0 && size_t(i) < lines_.size() ? lines_[size_t(i)].Object : 0); });
  if (!lines_.empty()) {
    // The first line becomes the current one but is not selected, so a key such as Enter does not
    // open it for editing.
    RptList->SetItemIndex(0);
    RptList->SetSelected(0, false);
  }
}

void TListScreen::FormClose(TObject*, TCloseAction& Action) {
  // Order 6 is set by a click on the header and has no menu item; it falls back to order 0 here.
  if (HuntSortOrder == 6) HuntSortOrder = 0;
  if (borrow_) borrow_->Restore();
  State.LogMode = savedLogMode_;
  // The run walked the logs of its period: the files of the selected day
  // are the current ones again.
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  ProjectFilterContains = false;
  HotItemIndex = -1;
  // The box goes first because it still asks the window for lines by index.
  RptList->Clear();
  KeepListStorage(lines_);
  // Keeps Timer1Timer from acting on a window that is closing.
  ListRun.ListReady = false;
  // The window is freed by its opener once its modal showing ends.
  Action = caHide;
}

void TListScreen::FormPaint() {
  // closing_ is already set when Esc stopped the run and RunReport closed the window.
  if ((HuntParams.Destination != 1 || Type() == hrCsvExport) && !closing_) {
    closing_ = true;
    Close();
  }
}

// ---------------------------------------------------------------------------
// Painting

void TListScreen::RptListDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState State) {
  // The parameter State hides the program's global of that name, which is why the log mode is read
  // through ::calvenor::State further down.
  TCanvas* c = RptList->Canvas();
  c->FillRect(Rect);
  const TListItem& line = Line(Index);
  const bool listing = Type() == hrListing || Type() == hrLogListing || Type() == hrQuickLocate;
  // Lines other than entries count as unstyled. In Style, 1 is bold, 2 struck out and 4 a mark in
  // the symbol font.
  const uint8_t style = line.Tail == TLineTail::kEntry ? line.Style : 0;
  TFontStyles fs;
  if (listing) {
    c->Font()->SetColor(LineColor(Index));
    if (style & 1) fs = fs | fsBold;
    if (style & 2) fs = fs | fsStrikeOut;
  }
  if (PersonalConfig.PartitionChanged && SlotContinuation(line)) c->Font()->SetColor(LineColor(Index));
  c->Font()->SetStyle(fs);
  // The hot line keeps its own colour while the detail box is allowed to show.
  if (State.Contains(odSelected) && !(Index == HotItemIndex && !ListDetailHidden)) c->Font()->SetColor(clHighlightText);
  c->TextOut(Rect.Left, Rect.Top, ListLineColumns(line, 132));
  if (PersonalConfig.PartitionChanged) {
    // A head that is blank or holds dashes is a partition and gets one line above it; other rows
    // are ruled above and below.
    const std::string head = ListLineColumns(line, 41);
    if (head.find_first_not_of(' ') == std::string::npos || head.find("---") != std::string::npos) {
      c->Pen()->SetColor(PersonalConfig.BackColor);
      c->MoveTo(Rect.Left, Rect.Top);
      c->LineTo(Rect.Right, Rect.Top);
      // The pen keeps this colour for the rows that follow, as their branch draws without setting
      // one.
      c->Pen()->SetColor(GenLedgerMode ? PersonalConfig.LedgerGridColor
                                       : ::calvenor::State.LogMode ? PersonalConfig.LogGridColor
                                                                   : PersonalConfig.GridColor);
    } else {
      c->MoveTo(Rect.Left, Rect.Top);
      c->LineTo(Rect.Right, Rect.Top);
      c->MoveTo(Rect.Left, Rect.Bottom - 1);
      c->LineTo(Rect.Right, Rect.Bottom - 1);
    }
  }
  if (listing) {
    if (style & 4) {
      c->Font()->SetName("symbol");
      c->Font()->SetStyle(TFontStyles{});
      c->Font()->SetColor(PersonalConfig.OddsEndsColor);
      c->TextOut(Compact() ? Rect.Right - 14 : Rect.Left + 312, Rect.Top, std::string(1, char(214)));
      // The canvas is shared by all rows, so the symbol font may not stay on it.
      c->Font()->SetName("courier new");
    }
    const std::string symbol = line.Tail == TLineTail::kEntry ? ListLineSymbol(line) : std::string();
    if (!symbol.empty() && !Compact()) {
      try {
        auto it = pictures_.find(symbol);
        if (it == pictures_.end()) {
          // Each picture is looked for and read once per window.
          std::unique_ptr<TBitmap> picture;
          const std::string dir = FindPictureDir(symbol);
          if (!dir.empty()) {
            picture = std::make_unique<TBitmap>();
            if (!picture->LoadFromFile(JoinPath(dir, symbol + ".BMP"))) picture.reset();
          }
          // A picture that was not found or did not load is stored as null, so it is not searched
          // for again at each repaint.
          it = pictures_.emplace(symbol, std::move(picture)).first;
        }
        // With rows of 17 pixels the picture is drawn 15 by 15 at the left edge.
        if (it->second)
          c->StretchDraw(TRect{Rect.Left, Rect.Top + 1, Rect.Left + (Rect.Bottom - Rect.Top) - 2, Rect.Bottom - 1},
                         *it->second);
      } catch (const std::exception& e) {
        // Caught here so that a bad picture does not break off the painting.
        ShowExceptionError(e, "RLDI");
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Detail box

void TListScreen::HideListDetail() {
  // -99 matches no row, and -1 no record.
  HotItemIndex = -99;
  ListDetailHidden = true;
  EventDetailBox->SetVisible(false);
  DetailRecNum = -1;
}

// Fills and places the box for HoverRecNum, which the caller must have set; y is measured within
// the list. The text colour comes from the current row, so ItemIndex should be on the same entry.
void TListScreen::ShowListDetail(int y) {
  const int t = Type();
  // These types show the box just in the compact layout.
  const bool compactOnly = t == hrListing || t == hrMonthCalendar || t == hrSixWeekCalendar || (t >= hrStaffGridTwoColumns && t <= hrColumnPerPerson) || (t == hrWeekPages && Switches.WrapListNames);
  if (compactOnly && !Compact()) return;
  const TListItem& line = Line(RptList->ItemIndex());
  const std::string path = ListLineEventPath(line);
  // Record numbers run from 1 to LastEventRecord; outside that there is no event to read.
  if (HoverRecNum < 1 || HoverRecNum > Listing.LastEventRecord) {
    HideListDetail();
    return;
  }
  DetailLineCount = 0;
  eventDetail->Clear();
  TEventRecord rec;
  if (!ReadCalRecordInto(path, HoverRecNum, rec, "LShED1").ok()) return;
  try {
    Records.EventRec = rec;
    AddEventSummary(rec, State.SelectedDay, eventDetail, EventDetailBox);
    DetailLineCount = eventDetail->Lines()->Count();
    auto addLines = [&](const TEventRecord& r) {
      for (const auto& d : r.Description)
        if (!d.empty() && !IsUserTaggedText(d.view())) {
          eventDetail->Lines()->Add(d.str());
          ++DetailLineCount;
        }
    };
    addLines(rec);
    // The text of such a log entry goes on in the record after it, so the description of that one
    // is added too.
    if (State.LogMode && IsOfEntry(rec, 15)) {
      TEventRecord second;
      if (ReadCalRecordInto(path, HoverRecNum + 1, second, "LShED1").ok()) addLines(second);
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "LShED3");
  }
  // Highlighted events are shown in bold and get 16 pixels a line instead of 15.
  const int e = (rec.ItemFlags & ifHighlighted) ? 2 : 1;
  // Moves the box up when it would hang over the end of the list. Six lines in a list 300 high
  // allow at most 300 - (84 + 33) = 183, so a y of 250 becomes 183. A box taller than the list
  // starts at 0.
  y = std::min(std::max(0, RptList->Height() - (DetailLineCount * 14 + 33)), std::max(0, y));
  eventDetail->SetColor(PersonalConfig.DailyDetailColor);
  eventDetail->Font()->SetColor(LineColor(RptList->ItemIndex()));
  eventDetail->Font()->SetStyle((rec.ItemFlags & ifHighlighted) ? TFontStyles{fsBold} : TFontStyles{});
  EventDetailBox->SetColor(PersonalConfig.BorderColor);
  if (!Compact()) {
    // The right edge stays 4 pixels inside the list. Six plain lines make a height of 6 * 15 + 26
    // = 116.
    EventDetailBox->SetBounds(RptList->Width() - 270, RptList->Top() + y, 266, DetailLineCount * (14 + e) + 26);
  } else {
    const int w = std::min(194, RptList->Width() - 49);
    EventDetailBox->SetBounds(RptList->Width() - std::min(194, RptList->Width() - 50), RptList->Top() + y, w,
                              std::min(DetailLineCount * (14 + e) + 29, RptList->Height() - 2));
  }
  eventDetail->SetBounds(3, 16, EventDetailBox->Width() - 7, EventDetailBox->Height() - 20);
  EventDetailBox->SetVisible(true);
  DetailRecNum = HoverRecNum;
}

// ---------------------------------------------------------------------------
// Keys

void TListScreen::RptListKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt), shift = Shift.Contains(ssShift);
  if ((ctrl || alt) && !DataFilesReachable()) return;
  ListDetailHidden = false;
  const int count = RptList->Count();
  // This is the line before the key takes effect, as the list box moves its index after this
  // handler. The arrow keys therefore work out the next line themselves.
  const int current = RptList->ItemIndex();
  if (Key == VK_DELETE) {
    // The Delete key switches the done state of the selected entries. Deletion is DelPressed,
    // reached from the popup menu.
    ToggleListedDone();
  } else if ((Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT) && !RptList->Focused() && count > 0) {
    RptList->SetItemIndex(std::max(0, std::min(count - 1, current)));
    RptList->SetSelected(RptList->ItemIndex(), true);
    RptList->SetFocus();
  }
  if (Key == VK_UP || Key == VK_DOWN) {
    const int t = Type();
    if (t != hrStaffGrid && !(t >= hrCategoryStatement && t <= hrPlainLogListing)) {
      // Stays 0 when the step would leave the list, and the test below then hides the box.
      HoverRecNum = 0;
      const int next = current + (Key == VK_UP ? -1 : 1);
      if (next >= 0 && next < count) {
        HoverRecNum = ListLineRecNum(Line(next));
        DetailY += Key == VK_UP ? -17 : 17;
      }
      // Only records the file holds: the time-slot marker past its last
      // record has no event to show.
      if (HoverRecNum >= 1 && HoverRecNum <= Listing.LastEventRecord)
        ShowListDetail(DetailY - 10);
      else
        HideListDetail();
    }
    HotItemIndex = current;
  } else if (Type() == hrStaffGrid || (Type() >= hrCategoryStatement && Type() <= hrPlainLogListing)) {
    HotItemIndex = -1;
  }
  const bool onlyCtrl = ctrl && !alt && !shift;
  if (Key == VK_INSERT && onlyCtrl) {
    RptEditCopyClick(nullptr);
  } else if (Key == VK_RETURN && current >= 0 && RptList->Selected(current)) {
    RptListDblClick(RptList);
  } else if (ctrl && (Key == 'A' || Key == VK_NUMPAD1)) {
    // Changes the sorting within the program's switches, so the whole report has to run again.
    Switches.AlternateSort = !Switches.AlternateSort;
    RunReport();
  } else if (ctrl && Key >= VK_F1 && Key <= VK_F6) {
    TMenuItem* sorts[] = {RptSortChron, RptSortEmp, RptSortProj, RptSortDesc, RptSortCat, RptSortRcrdNum};
    // The function keys have consecutive codes, so Ctrl+F3 picks index 2, the project order.
    RptSortClick(sorts[Key - VK_F1]);
  } else if (ctrl && !alt && Key == uint16_t(UpperCommandLetter(1499, 0))) {
    FormEntries.Calculator();
  } else if (ctrl && alt && shift && Key == 'P') {
    DetachPlan();
  } else if (Key == VK_SNAPSHOT ||
             (ctrl && calvenor::GetText(721).size() > 1 && Key == uint16_t(std::toupper(static_cast<unsigned char>(calvenor::GetText(721)[1]))))) {
    // Ctrl with the second character of the print item's caption gets here as well, so the key
    // follows the caption's language. A caption shorter than two characters has no such key.
    ListPrintClick(nullptr);
  } else if (!ctrl && !alt && Key == uint16_t(UpperCommandLetter(1655, 0)) && GenLedgerMode) {
    ToggleChequeCleared();
  }
  // HideListDetail may have set it above; cleared, it lets the next key or mouse step show the
  // box.
  ListDetailHidden = false;
}

void TListScreen::DetachPlan() {
  if (SelectedRecNum == 0 || State.LogMode || !MayWrite()) return;
  // The listed number can be negative; its absolute value is the record in the file.
  const int32_t n = std::abs(SelectedRecNum);
  ScopedLocks lock;
  // Taken before the record is read, so that no other holder of the lock changes it between
  // reading and writing back.
  if (!lock.Take("SCHED", "LSKD")) return;
  TEventRecord rec;
  if (!ReadCalRecordInto(Paths.SchedPath.view(), n, rec, "LSKD1").ok()) return;
  if (rec.PlanName.empty()) return;
  Beep();
  rec.PlanName.clear();
  rec.PlanStep.clear();
  if (!WriteCalRecordFrom(Paths.SchedPath.view(), n, rec, "LSKD2").ok()) return;
}

void TListScreen::ToggleChequeCleared() {
  const int index = RptList->ItemIndex();
  if (index < 0 || RptList->SelCount() != 1 || !RptList->Selected(index) || !MayWrite()) return;
  // A copy, because RunReport below replaces the lines.
  const TListItem line = Line(index);
  const int32_t n = ListLineRecNum(line);
  const int32_t month = ListLineLogMonth(line);
  bool written = false;
  if (n > 0 && month != 0) {
    const std::string path = LogFilePath(Paths.DataDir.view(), YearOf(month), MonthOf(month));
    ScopedLocks lock;
    TEventRecord rec;
    // An entry without a cheque number is left as it is.
    if (lock.Take("LOG", "RLKD") && ReadCalRecordInto(path, n, rec, "RLKD1").ok() && rec.CheckNum > 0) {
      rec.ChequeCleared = rec.ChequeCleared ? 0 : 1;
      written = WriteCalRecordFrom(path, n, rec, "RLKD2").ok();
    }
  }
  if (written) {
    // The lock has gone out of scope with the block above, so it is not held while the report
    // runs.
    RunReport();
    SelectAgain(index);
  }
  // Done whether or not anything was written, because a run can leave the file names on another
  // month.
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
}

void TListScreen::SelectAgain(int index) {
  const int count = RptList->Count();
  if (index < 0 || index >= count) return;
  if (count >= 20) {
    // Going first to a line up to nine further down scrolls the list so that the wanted line does
    // not end at its lower edge. Index 50 goes by way of 59, or of 54 in a list of 55 lines.
    const int below = std::min(index + 9, count - 1);
    RptList->SetItemIndex(below);
    // That line was just a stop on the way and must not stay selected.
    RptList->SetSelected(below, false);
  }
  RptList->SetItemIndex(index);
  RptList->SetSelected(index, true);
}

// ---------------------------------------------------------------------------
// Mouse

void TListScreen::RptListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (!DataFilesReachable()) return;
  ListDetailHidden = false;
  DetailY = Y;
  if (!Compact()) HoverY = -99;
  const int t = Type();
  if ((t == hrListing || t == hrLogListing || t == hrListingWithTimeChart || t == hrQuickLocate) && RptList->Count() > 0) {
    // In a list with multiple selection the earlier line would stay selected beside the one
    // pressed, and the popup menu is meant for a single line.
    if (Button == mbRight && HotItemIndex >= 0 && HotItemIndex < RptList->Count()) RptList->SetSelected(HotItemIndex, false);
    const int index = RptList->ItemAtPos(TPoint{X, Y}, true);
    if (index < 0) return;
    RptList->SetItemIndex(index);
    RptList->SetSelected(index, true);
    RptEditCopy->SetEnabled(true);
    // The popup menu, cloning and DetachPlan work from this number later on, not from the current
    // row.
    SelectedRecNum = ListLineRecNum(Line(index));
    WriterState.SelectedRecNum = SelectedRecNum;
    // Lines without an event of their own have no detail to show.
    if (SelectedRecNum > 0) {
      HoverRecNum = SelectedRecNum;
      ShowListDetail(Y - 10);
      HoverY = Y;
    }
  } else {
    if (Switches.DetailOnMove) HideListDetail();
    RptEditCopy->SetEnabled(false);
  }
}

void TListScreen::RptListMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // Must come before the index is stored, as HideListDetail sets HotItemIndex to -99.
  if (Switches.DetailOnMove) HideListDetail();
  const int t = Type();
  if (t == hrListing || t == hrLogListing || t == hrListingWithTimeChart || t == hrQuickLocate || RptList->Count() == 0) {
    HotItemIndex = RptList->ItemIndex();
  } else {
    const int index = RptList->ItemAtPos(TPoint{X, Y}, true);
    if (index >= 0) RptList->SetItemIndex(index);
  }
}

void TListScreen::RptListMouseMove(TObject*, TShiftState, int X, int Y) {
  // One pixel up or down is tolerated: with HoverY at 100 the box stays for 99 to 101 and goes at
  // 98 or 102.
  if (Y < HoverY - 1 || (HoverY >= 0 && Y > HoverY + 1)) {
    HideListDetail();
    if (RptList->ItemAtPos(TPoint{X, Y}, true) != RptList->ItemIndex() && DetailGrace == 0) {
      ListDetailHidden = false;
      HotItemIndex = RptList->ItemIndex();
    }
    HoverY = Y;
  }
  // The detail box sets the count to 2 when the pointer crosses it, so the first two moves back on
  // the list do not bring the box up again.
  if (DetailGrace > 0) --DetailGrace;
}

void TListScreen::eventDetailMouseMove(TObject*, TShiftState, int, int) {
  ListDetailHidden = true;
  HotItemIndex = RptList->ItemIndex();
  DetailGrace = 2;
}

// ---------------------------------------------------------------------------
// Editing

TEditorResult TListScreen::RunEditor(const TEditorRequest& request) { return RunListEditor(request, 0); }

void TListScreen::RptListDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  const int index = RptList->ItemIndex();
  // Enter, the popup menu and the detail box arrive here too, so the conditions are tested here:
  // exactly one selected line, with text on it, and a user who may write.
  if (index < 0 || RptList->SelCount() != 1 || ListLineBlank(Line(index)) || Switches.ReadOnlyUser) return;
  if (EditorOpener.WorkClockView && !(State.CurrentUserInitials == MainConfig.MainUserInitials)) return;
  EditLine(index);
}

void TListScreen::EditLine(int index) {
  // Copied because the editor and the new run may replace lines_.
  const TListItem line = Line(index);
  const int t = Type();
  bool edit = false;
  TEditorRequest request;
  if (t == hrListing || t == hrLogListing || t == hrListingWithTimeChart || t == hrQuickLocate) {
    const int32_t n = ListLineRecNum(line);
    SelectedRecNum = n;
    if (n == 0) return;
    char key = UpperCommandLetter(262, 0);
    if (State.LogMode) {
      const int32_t month = ListLineLogMonth(line);
      if (month != 0) {
        // The editor works on the current files, so these must first be the ones of the line's own
        // month.
        SetLogFileNames(month);
        SelectCalendarFiles();
      }
    } else {
      bool recurring = false;
      // Entries count from 1 and the first with record number 0 ends the table. The sign is
      // ignored in the comparison.
      for (int e = 1; e <= RecurTable.Count() && RecurTable.Entry(e).RecNum != 0; ++e)
        if (std::abs(RecurTable.Entry(e).RecNum) == std::abs(n)) recurring = true;
      if (recurring) {
        // With a remote directory set, a recurring event is opened from the second data directory
        // alone; otherwise a notice is shown and nothing is edited.
        if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
          ShowDialog(calvenor::GetText(1648), 0, {}, {}, calvenor::GetText(29), 3);
          return;
        }
        const int answer = ShowDialog(calvenor::GetText(365) + calvenor::GetText(366) + "\r\r" + calvenor::GetText(367), 0, calvenor::GetText(1971),
                                      calvenor::GetText(1972), calvenor::GetText(344), 3);
        // Answer 2 edits the whole series, if there is a letter for that; answer 1 keeps the
        // ordinary edit command, and any other answer gives up.
        if (answer == 2) {
          if (SeriesLetter() != 0) key = SeriesLetter();
        } else if (answer != 1) {
          return;
        }
      }
    }
    request.CommandKey = key;
    request.RecNum = n;
    // Tells the editor which occurrence was picked, since one record can stand on several dates.
    if (!State.LogMode && (t == hrListing || t == hrLogListing || t == hrQuickLocate)) request.PickedLineDate = ListLineDay(line, Compact());
    edit = true;
  } else if (t == hrStaffGrid) {
    // The grid keeps the day number in columns 131 to 136. There the double-click starts a new
    // event on that day rather than editing one.
    const int32_t day = std::atoi(TrimStr(ColumnsOf(line.Text, 131, 6)).c_str());
    if (day >= 1) {
      request.NewEventDate = day;
      request.CommandKey = UpperCommandLetter(261, 0);
      edit = true;
    }
  }
  if (!edit) return;
  const TEditorResult result = RunEditor(request);
  ShowProjectListAfterEdit(result.ProjectListRequest);
  // EventChanged also counts changes made while the editor was open without its result being
  // accepted.
  const bool changed = result.Accepted || EventChanged;
  if (changed) RepaintViews = 1;
  TimeSlipEventNum = 0;
  if (changed) {
    RunReport();
    // Picks the same row number again, which can hold another entry after the change.
    if (index < RptList->Count()) SelectAgain(index);
  }
}

void TListScreen::DelPressed(TObject*) {
  const int index = RptList->ItemIndex();
  if (index < 0 || !MayWrite()) return;
  std::vector<int32_t> recNums;
  // The record numbers are gathered before anything is changed. A blank line goes in as 0, so
  // record 12 followed by a blank gives 12 and 0.
  for (int i : SelectedIndexes()) recNums.push_back(ListLineBlank(Line(i)) ? 0 : ListLineRecNum(Line(i)));
  if (ToggleListedDeletion(recNums, State.SelectedDay) > 0) RepaintViews = 1;
  RunReport();
  DataChanged = 0;
}

void TListScreen::ToggleListedDone() {
  // Done marks belong to the plan; in the log the key just beeps.
  if (State.LogMode) {
    Beep();
    return;
  }
  if (!DataFilesReachable() || !MayWrite()) return;
  if (EditorOpener.WorkClockView && !(State.CurrentUserInitials == MainConfig.MainUserInitials)) return;
  const int t = Type();
  if (t == hrListing || t == hrLogListing || t == hrListingWithTimeChart || t == hrQuickLocate) {
    const std::vector<int> selected = SelectedIndexes();
    for (int i : selected) {
      const int32_t n = ListLineRecNum(Line(i));
      if (ListLineBlank(Line(i)) || n == 0) continue;
      WriterState.SelectedRecNum = n;
      int32_t day = ListLineDay(Line(i), Compact());
      // A line without a date of its own counts for the selected day.
      if (day == 0) day = State.SelectedDay;
      (void)ToggleEventDone(n, 'L', false, day, selected.size() > 1);
      RepaintViews = 1;
    }
  }
  RunReport();
}

void TListScreen::PopMenuCloneClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  // Refused while other screens are open, before any request is put together.
  if (EditorOpener.OpenScreens != 0) {
    ShowDialog(calvenor::GetText(1886), 0, calvenor::GetText(29));
    return;
  }
  if (!MayWrite()) return;
  TListZipCloneRequest request;
  request.RecNum = SelectedRecNum;
  request.Clone = Sender == PopMenuClone;
  // The record number comes from the last mouse press, the month from the current row.
  request.LogMonth = ListLineLogMonth(Line(RptList->ItemIndex()));
  request.ZipThroughEditor = PersonalConfig.ZipOption != 0;
  request.ReapplyCategory = Switches.ZipCategoryFill;
  request.SchedPath = Paths.SchedPath.str();
  (void)ZipOrCloneListed(request);
  RunReport();
}

void TListScreen::PopMenuPopup(TObject*) {
  PopMenuEdit->SetCaption(calvenor::GetText(1590));
  PopMenuDelete->SetCaption(calvenor::GetText(1591));
  PopMenuZip->SetCaption(calvenor::GetText(1592));
  PopMenuClone->SetCaption(calvenor::GetText(1593));
  // Worked out each time the menu opens, since the line and the log mode may have changed.
  const TListMenuItems shown = ListMenuItems(State.LogMode, SelectedRecNum);
  PopMenuEdit->SetVisible(shown.Edit);
  PopMenuDelete->SetVisible(shown.Delete);
  PopMenuZip->SetVisible(shown.Zip);
  PopMenuClone->SetVisible(shown.Clone);
}

// ---------------------------------------------------------------------------
// Sorting, copying, printing, help

void TListScreen::RptSortClick(TObject* Sender) {
  TMenuItem* sorts[] = {RptSortChron, RptSortEmp, RptSortProj, RptSortDesc, RptSortCat, RptSortRcrdNum};
  for (int i = 0; i < 6; ++i) {
    if (Sender != sorts[i]) continue;
    // The order that held until now becomes the second one, so this has to come before the new
    // order is set. Going from project (2) to employee (1) sorts by employee and then by project.
    HuntSecondSortOrder = int8_t(HuntSortOrder);
    HuntSortOrder = uint8_t(i);
    sorts[i]->SetChecked(true);
    RunReport();
    return;
  }
}

void TListScreen::RptInfoMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  HideListDetail();
  // The click event carries no position, so it is kept here for RptInfoClick.
  HeaderClickX = X;
  HeaderClickY = Y;
}

void TListScreen::RptInfoClick(TObject*) {
  // The lower 20 pixels of the header do not sort.
  if (HeaderClickY >= 60) return;
  const int order = HeaderClickSortOrder(HeaderClickX, Type(), GenLedgerMode, State.LogMode);
  if (order < 0) return;
  // Handled apart because the array below ends at index 5; the second sort order is left alone.
  if (order == 6) {
    HuntSortOrder = 6;
    RunReport();
    return;
  }
  TMenuItem* sorts[] = {RptSortChron, RptSortEmp, RptSortProj, RptSortDesc, RptSortCat, RptSortRcrdNum};
  RptSortClick(sorts[order]);
}

void TListScreen::RptEditCopyClick(TObject*) {
  if (!DataFilesReachable()) return;
  std::vector<std::string> selected;
  for (int i : SelectedIndexes()) selected.push_back(ListLineText(Line(i)));
  if (!selected.empty()) {
    SetClipboardText(ListCopyText(selected));
  } else {
    // With nothing selected the copy is a picture of the window, owned here until the clipboard
    // has been set.
    std::unique_ptr<TBitmap> image(GetFormImage());
    if (image) SetClipboardBitmap(*image);
  }
}

void TListScreen::ListPrintClick(TObject*) {
  if (!DataFilesReachable()) return;
  ListPrintActive = true;
  PrintState.ListPrintActive = true;
  PrintedLines = 0;
  TPrinter* printer = Printer();
  printer->SetOrientation(poPortrait);
  if (PrintDialog1->Execute()) {
    try {
      // Worked out after the dialog, as another printer or paper changes the page height.
      Listing.LineHeight = printer->PageHeight() / 54;
      if (!printer->Printing() && printer->BeginDoc()) printer->FitCanvasFont();
      if (ListingSteps.PrintPageHeader) ListingSteps.PrintPageHeader();
      TCanvas* c = printer->Canvas();
      c->Font()->SetName("courier new");
      c->Font()->SetSize(12);
      c->Font()->SetStyle(TFontStyles{});
      c->Font()->SetPitch(fpFixed);
      Listing.PrintLineNo = 1;
      const std::vector<int> selected = SelectedIndexes();
      const int pageLines = Listing.PageLines > 1 ? Listing.PageLines : 48;
      for (int i = 0; i < int(lines_.size()) && printer->Printing(); ++i) {
        // A single selected line is usually just the last one clicked, so the whole list is
        // printed; two or more restrict the printing to themselves.
        if (selected.size() >= 2 && !RptList->Selected(i)) continue;
        c->TextOut(int(printer->PageWidth() * 4 / 2454),
                   int(printer->PageHeight() / 7.53) + (Listing.PrintLineNo - 1) * Listing.LineHeight,
                   ListLineColumns(Line(i), 79));
        ++Listing.PrintLineNo;
        ++PrintedLines;
        // The count starts at 1 and is raised before this test, so 48 page lines put 47 on a page.
        if (Listing.PrintLineNo >= pageLines) {
          printer->NewPage();
          Listing.PrintLineNo = 1;
          if (ListingSteps.PrintPageHeader) ListingSteps.PrintPageHeader();
        }
      }
      // The job can have ended during the loop, and then there is nothing to close.
      if (printer->Printing()) printer->EndDoc();
    } catch (const std::exception& e) {
      ShowExceptionError(e, "LSPRSCR");
    }
  }
  // Reached after a cancelled dialog and after an error as well.
  ListPrintActive = false;
  PrintState.ListPrintActive = false;
}

void TListScreen::RptHelpClick(TObject*) {
  if (!DataFilesReachable()) return;
  try {
    (void)ShowHelpContext(600);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELSHLP");
  }
}

void TListScreen::OKbtnClick(TObject*) {
  if (!DataFilesReachable()) return;
  Close();
}

// ---------------------------------------------------------------------------
// Timer

void TListScreen::Timer1Timer(TObject*) {
  // The timer can tick during a run or while one of the messages below is open; neither may start
  // a second message.
  if (!ListRun.ListReady || TimerMessageShowing) return;
  TimerMessageShowing = true;
  // Both warnings share one flag, so a window shows at most one of them, and later runs in it do
  // not repeat it.
  if (Listing.StoppedEarly && !CutShortWarned) {
    CutShortWarned = true;
    ShowDialog(calvenor::GetText(1046) + calvenor::GetText(1139), 0, {}, {}, calvenor::GetText(29), 3);
  }
  if (ListRun.CategoryOrderWarning && !CutShortWarned) {
    CutShortWarned = true;
    ShowDialog(calvenor::GetText(1057) + calvenor::GetText(1058), 0, {}, {}, calvenor::GetText(29), 3);
  }
  TimerMessageShowing = false;
  if (Compact()) return;
  TPlaceKeeper place(PersonalConfig.ListWindow, kLeftTopWidthHeight);
  const std::optional<TWindowPlace> moved = ListWindowPlaceAfterMove(TWindowPlace{Left(), Top(), Width(), Height()}, ListFrameWidth,
                                                                     ListFrameHeight, place.Place(), EditorOpener.FormAreaWidth);
  // Without a move there is no value, which keeps the configuration from being written every
  // second.
  if (moved) {
    ListFrameWidth = moved->Width;
    ListFrameHeight = moved->Height;
    SetBounds(moved->Left, moved->Top, moved->Width, moved->Height);
    PlaceControls();
    // Asks the window again after SetBounds, so the place stored is the one it really has.
    place.Keep(TWindowPlace{Left(), Top(), Width(), Height()});
    (void)WritePersonalConfig();
  }
}

void ShowListingWindow() {
  // The window lives for this call, so its lines go when the modal showing ends.
  TModalForm<TListScreen> window(nullptr);
  window.ShowModal();
}

}  // namespace calvenor
