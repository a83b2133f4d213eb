#include "screens/dayscrn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>

#include "cards/cardselect.h"
#include "cards/listpages.h"
#include "core/clvdlg.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/linktext.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"
#include "core/windowplace.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/conflicts.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/logzip.h"
#include "events/moves.h"
#include "events/notices.h"
#include "events/ownerrule.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "platform/clipbitmap.h"
#include "platform/formparts.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/printgrids.h"
#include "reports/printservices.h"
#include "screens/daymove.h"
#include "screens/editsteps.h"
#include "screens/mainscrn.h"
#include "screens/layout.h"

namespace calvenor {

TDayScreenKeep DayScreenKeep;

namespace {

using namespace platform;
using M = TDayMode;



std::string CalPath() { return State.LogMode ? Paths.LogPath.str() : Paths.SchedPath.str(); }

int32_t DayModeColor() {
  if (GenLedgerMode) return PersonalConfig.LedgerGridColor;
  if (State.LogMode) return PersonalConfig.LogGridColor;
  return PersonalConfig.GridColor;
}

void Warn(int text) { (void)ShowDialog(calvenor::GetText(text), 2, "", "", calvenor::GetText(29), 3); }

// The owner rule of marks: an event of another owner is refused when it is
// locked, or (with "/PU") when it has people and the user is not among them.
bool OwnerRefuses(const TEventRecord& rec) {
  if (!OwnerRuleRefusesNow(rec, true)) return false;
  ShowEventOwnerNotice(rec, calvenor::GetText(1857), calvenor::GetText(777));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Modes

TDayMode DayModeFor(const TDayScreenRequest& links) {
  const char commandKey = links.CommandKey;
  if (commandKey != 0 && commandKey == EditLetter()) return M::kEdit;
  if (commandKey != 0 && commandKey == SeriesLetter()) return M::kRecurring;
  if (links.ZipMode) return M::kZip;
  if (links.ChequePickMode) return M::kCheque;
  if (links.CloneMode) return M::kClone;
  if (commandKey != 0 && commandKey == CommandLetter(272, 0)) return M::kDelete;
  if (commandKey != 0 && commandKey == CommandLetter(269, 0)) return M::kToDo;
  if (commandKey == ckShowDay) return M::kView;
  if (links.JobListMode) return M::kJobs;
  return M::kNone;
}

char DayCloseCommand(TDayMode mode, char commandKey, int32_t selectedRecNum, int32_t lastRecord) {
  char key = ckShowDay;
  switch (mode) {
    case M::kEdit: key = commandKey == SeriesLetter() ? commandKey : EditLetter(); break;
    case M::kRecurring: key = SeriesLetter(); break;
    case M::kDelete: key = CommandLetter(272, 0); break;
    case M::kZip: key = 'Z'; break;
    case M::kClone: key = 'C'; break;
    default: break;
  }
  const bool maker = mode == M::kEdit || mode == M::kRecurring || mode == M::kView || mode == M::kJobs;
  if (maker && selectedRecNum > lastRecord) key = MakeLetter();
  return key;
}

bool DayEditingAllowed() {
  if (Switches.ReadOnlyUser) return false;
  return !EditorOpener.WorkClockView || State.CurrentUserInitials.str() == MainConfig.MainUserInitials.str();
}

// ---------------------------------------------------------------------------
// Changes made from the screen

bool ToggleDayItemFlag(int32_t recNum, int bit) {
  if (recNum <= 0 || bit < 0 || bit > 1) return false;
  const bool log = State.LogMode;
  const std::string path = CalPath();
  // The editor's record lock first (an editor open on the event, here or on
  // another station, is waited for), then the calendar lock every writer
  // takes, so that no move or save lands between the read and the write.
  ScopedLocks locks;
  if (!locks.Take(EditorLockName(path, recNum), "DSPM")) return false;
  if (!locks.Take(log ? "LOG" : "SCHED", "DSPM")) return false;
  TEventRecord rec;
  if (!ReadCalRecordInto(path, recNum, rec, log ? "PMC1A" : "PMC1B").ok()) return false;
  if (OwnerRefuses(rec)) return false;
  if (rec.Recurring != 0) {
    Warn(1690);
    return false;
  }
  rec.ItemFlags = uint8_t(rec.ItemFlags ^ (1u << bit));
  if (!WriteCalRecordFrom(path, recNum, rec, log ? "PMC2A" : "PMC2B").ok()) return false;
  locks.Release();
  TellUnsentNotices(NotifyEventPeople(rec, recNum));
  DataChanged = 1;
  return true;
}

bool ZipEventToLog(int32_t recNum) {
  if (recNum <= 0 || State.LogMode) return false;
  switch (ZipOrUnzipNow(recNum, "DSZR", "DSY", Switches.ZipCategoryFill)) {
    case TZipOutcome::Zipped:
    case TZipOutcome::Unzipped:
      DataChanged = 1;
      return true;
    case TZipOutcome::RecurringRefused:
      Warn(1062);
      return false;
    case TZipOutcome::Failed:
      break;
  }
  return false;
}

bool CopyDayEvents(const std::vector<int32_t>& recNums, int32_t day, bool cut) {
  const bool log = State.LogMode;
  const std::string path = CalPath();
  ScopedLocks locks;
  if (!locks.Take(log ? "LOG" : "SCHED", "DSWT !!")) return false;
  TEventClipboard clip;
  size_t slot = 0;
  for (int32_t r : recNums) {
    if (slot >= clip.RecNums.size()) break;
    if (r <= 0) continue;
    if (cut) {
      TEventRecord rec;
      if (!ReadCalRecordInto(path, r, rec, log ? "WTR1" : "WTR2").ok()) continue;
      if (!rec.PlanName.empty()) continue;  // an item of a plan stays where it is
      // Another owner's locked event (or one the user is not among the
      // people of, with "/PU") is neither tagged nor taken.
      if (OwnerRefuses(rec)) continue;
      if (rec.Recurring == 0) {
        rec.Deleted = 1;
        if (!WriteCalRecordFrom(path, r, rec, log ? "WTR3" : "WTR4").ok()) continue;
      }
    }
    clip.Day = int16_t(day);
    clip.RecNums[slot++] = r;
  }
  Records.EventClipboard = clip;
  if (cut) DataChanged = 1;
  return true;
}

int PasteDayEvents(int32_t day, int beginTime) {
  const TEventClipboard clip = Records.EventClipboard;
  if (clip.Day == 0) return 0;
  // In log mode the clipboard names items of the log of its day's month;
  // the copies go into the log of the target day's month.
  const bool log = State.LogMode;
  const std::string source = log ? LogFilePath(Paths.DataDir.view(), YearOf(clip.Day), MonthOf(clip.Day))
                                 : Paths.SchedPath.str();
  const std::string path = log ? LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day)) : Paths.SchedPath.str();
  ScopedLocks locks;
  if (!locks.Take(log ? "LOG" : "SCHED", log ? "MSRT" : "DSRT")) return 0;
  int written = 0;
  std::vector<std::pair<TEventRecord, int32_t>> added;
  for (int32_t r : clip.RecNums) {
    if (r <= 0) continue;
    TEventRecord rec;
    if (!ReadCalRecordInto(source, r, rec, log ? "RTR1" : "DRTR2").ok()) continue;
    if (!rec.PlanName.empty()) continue;
    if (rec.Recurring != 0)
      rec.EndDate = int16_t(day + std::max<int>(1, rec.DaysInEvent) - 1);
    else
      rec.EndDate = int16_t(rec.EndDate + (day - rec.BeginDate));
    if (rec.RemindDate != 0) rec.RemindDate = int16_t(day - (rec.BeginDate - rec.RemindDate));
    rec.BeginDate = int16_t(day);
    rec.Deleted = 0;
    rec.Recurring = 0;
    if (log) {
      rec.RemindDate = 0;
      rec.EndDate = rec.BeginDate;
    }
    // The copy is the pasting user's own new item: unlocked, and its people
    // are told of it.
    rec.Owner = State.CurrentUserInitials.str();
    rec.Locked = 0;
    rec.PlanName.clear();
    rec.EntryDate = int16_t(State.Today);
    rec.EntryTime = int16_t(LocalTimeHHMM());
    rec.ItemFlags = uint8_t(rec.ItemFlags & ~ifZipped);  // a copy is not zipped
    if (beginTime > 0) {
      ScopedRestore keep(Records.EventRec, rec);
      MoveContext.MoveOldStartDay = rec.BeginDate;
      MoveContext.MoveOldEndDay = rec.EndDate;
      (void)MoveEvent(0, day, beginTime, true);
      rec = Records.EventRec;
    }
    // The copy's home record is its own number; in the second data
    // directory it has none in the main one yet.
    int32_t count = 0;
    if (!CalRecordCount(path, count).ok()) continue;
    const bool secondDir = !Paths.RemoteDir.empty() && !State.InSecondDataDir;
    rec.HomeRecNum = secondDir ? 0 : (count == 0 ? 1 : count);
    int32_t n = 0;
    if (!AppendCalRecordFrom(path, rec, log ? "RTR5" : "DRTR5", n).ok()) continue;
    added.emplace_back(rec, n);
    ++written;
  }
  locks.Release();
  TUnsentNotices unsent;
  for (const auto& [rec, n] : added) unsent.Merge(NotifyEventPeople(rec, n));
  TellUnsentNotices(unsent);
  if (written > 0) DataChanged = 1;
  return written;
}

// ---------------------------------------------------------------------------
// The window

TDayScreen::TDayScreen(TComponent* AOwner) : TForm(AOwner) {
  SetName("DayScreen");
  SetText("Daily Screen");
  SetBorderStyle(bsSizeable);
  SetKeyPreview(true);
  Font()->SetName("Arial");
  SetClientWidth(662);
  SetClientHeight(381);

  MenuBar = new TMainMenu(this);
  DayPrint = NewMenuItem(this, MenuBar->Items(), "DayPrint");
  DayPrintDetail = NewMenuItem(this, DayPrint, "DayPrintDetail");
  DayEdit = NewMenuItem(this, MenuBar->Items(), "DayEdit");
  DayEditCut = NewMenuItem(this, DayEdit, "DayEditCut");
  DayEditCopy = NewMenuItem(this, DayEdit, "DayEditCopy");
  N1 = NewMenuItem(this, DayEdit, "N1");
  N1->SetCaption("-");
  DayEditRcrdNum = NewMenuItem(this, DayEdit, "DayEditRcrdNum");
  DaySort = NewMenuItem(this, MenuBar->Items(), "DaySort");
  DaySortChron = NewMenuItem(this, DaySort, "DaySortChron");
  DaySortEmp = NewMenuItem(this, DaySort, "DaySortEmp");
  DaySortProj = NewMenuItem(this, DaySort, "DaySortProj");
  DaySortDesc = NewMenuItem(this, DaySort, "DaySortDesc");
  DaySortCat = NewMenuItem(this, DaySort, "DaySortCat");
  DaySortRcrd = NewMenuItem(this, DaySort, "DaySortRcrd");
  DaySortAmt = NewMenuItem(this, DaySort, "DaySortAmt");
  DaySortAmt->SetVisible(false);
  DayHelp = NewMenuItem(this, MenuBar->Items(), "DayHelp");
  SetMenu(MenuBar);

  PopMenu = new TPopupMenu(this);
  TMenuItem* pop = PopMenu->Items();
  PopMenuEdit = NewMenuItem(this, pop, "PopMenuEdit");
  PopMenuDelete = NewMenuItem(this, pop, "PopMenuDelete");
  PopMenuZip = NewMenuItem(this, pop, "PopMenuZip");
  PopMenuClone = NewMenuItem(this, pop, "PopMenuClone");
  popMenuHighlight = NewMenuItem(this, pop, "popMenuHighlight");
  popMenuCompleted = NewMenuItem(this, pop, "popMenuCompleted");

  DayScreenInfo = new TImage(this);
  DayScreenInfo->SetName("DayScreenInfo");
  DayScreenInfo->SetParent(this);
  EditList = new TListBox(this);
  EditList->SetName("EditList");
  EditList->SetParent(this);
  EditList->SetStyle(lbOwnerDrawFixed);
  EditList->SetMultiSelect(true);
  EditList->SetItemHeight(16);
  LeftBtn = NewControl<TSpeedButton>(this, this, "LeftBtn");
  RightBtn = NewControl<TSpeedButton>(this, this, "RightBtn");
  NewBtn = NewControl<TSpeedButton>(this, this, "NewBtn");
  NewBtn->SetText("+");
  ShowButtonPicture(*NewBtn, "NewBtn");
  ExitBtn = NewControl<TSpeedButton>(this, this, "ExitBtn");
  ExitBtn->SetText("x");
  ExitBtn->Hide();
  OKbtn = new TBitBtn(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetParent(this);
  OKbtn->SetBounds(0, 4, 80, 25);
  CancelBtn = new TBitBtn(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(0, 4, 80, 25);
  zipEditBox = new TCheckBox(this);
  zipEditBox->SetName("zipEditBox");
  zipEditBox->SetParent(this);
  zipEditBox->SetBounds(0, 30, 120, 17);
  RcrdNumEntryLabel = new TLabel(this);
  RcrdNumEntryLabel->SetName("RcrdNumEntryLabel");
  RcrdNumEntryLabel->SetParent(this);
  RcrdNumEntryLabel->SetBounds(60, 8, 110, 17);
  RcrdNumEntry = new TEdit(this);
  RcrdNumEntry->SetName("RcrdNumEntry");
  RcrdNumEntry->SetParent(this);
  RcrdNumEntry->SetBounds(170, 5, 70, 21);
  BeginEndTime = new TEdit(this);
  BeginEndTime->SetName("BeginEndTime");
  BeginEndTime->SetParent(this);
  BeginEndTime->Hide();
  dialBtn = NewControl<TSpeedButton>(this, this, "dialBtn");
  dialBtn->SetBounds(84, 4, 22, 23);
  dialBtn->SetText("#");
  ShowButtonPicture(*dialBtn, "dialBtn");
  dialBtn->Hide();
  EventDetailBox = new TGroupBox(this);
  EventDetailBox->SetName("EventDetailBox");
  EventDetailBox->SetParent(this);
  EventDetailBox->Hide();
  eventDetail = new TMemo(EventDetailBox);
  eventDetail->SetName("eventDetail");
  eventDetail->SetParent(EventDetailBox);
  eventDetail->SetReadOnly(true);
  eventDetail->SetMaxLength(1200);
  PrintDialog1 = new TPrintDialog(this);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  ExitBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  NewBtn->OnClick = [this](TObject* s) { NewBtnClick(s); };
  LeftBtn->OnClick = [this](TObject* s) { DirBtnClick(s); };
  RightBtn->OnClick = [this](TObject* s) { DirBtnClick(s); };
  EditList->OnDblClick = [this](TObject* s) { EditListDblClick(s); };
  EditList->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) {
    EditListDrawItem(c, i, r, st);
  };
  EditList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    EditListMouseDown(s, b, sh, x, y);
  };
  EditList->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { EditListMouseMove(s, sh, x, y); };
  EditList->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    EditListMouseUp(s, b, sh, x, y);
  };
  DayScreenInfo->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    DayScreenInfoMouseDown(s, b, sh, x, y);
  };
  DayScreenInfo->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    DayScreenInfoMouseMove(s, sh, x, y);
  };
  DayScreenInfo->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    DayScreenInfoMouseUp(s, b, sh, x, y);
  };
  DayScreenInfo->OnClick = [this](TObject* s) { DayScreenInfoClick(s); };
  DayScreenInfo->OnDblClick = [this](TObject* s) { DayScreenInfoDblClick(s); };
  dialBtn->OnClick = [this](TObject* s) { dialBtnClick(s); };
  // The detail box comes up beside the line pressed: a click on it, or the
  // second click of a double-click on the line that lands on it, acts on
  // that line as a double-click on the list does.
  eventDetail->OnClick = [this](TObject* s) { EditListDblClick(s); };
  for (TControl* box : std::initializer_list<TControl*>{EventDetailBox, eventDetail})
    box->OnDblClick = [this](TObject* s) { EditListDblClick(s); };
  // Over the detail box the hover is suspended for a moment.
  auto overDetail = [this](TObject*, TShiftState, int, int) {
    hoverOff_ = true;
    hotItemIndex_ = CurrentLine();
    hoverHold_ = 2;
  };
  EventDetailBox->OnMouseMove = overDetail;
  eventDetail->OnMouseMove = overDetail;
  zipEditBox->OnClick = [this](TObject* s) { zipEditBoxClick(s); };
  RcrdNumEntry->OnExit = [this](TObject* s) { RcrdNumEntryExit(s); };
  DayEditRcrdNum->OnClick = [this](TObject* s) { DayEditRcrdNumClick(s); };
  DayEditCopy->OnClick = [this](TObject* s) { DayEditCopyClick(s); };
  DayEditCut->OnClick = [this](TObject* s) { DayEditCutClick(s); };
  for (TMenuItem* i : {DaySortChron, DaySortEmp, DaySortProj, DaySortDesc, DaySortCat, DaySortRcrd})
    i->OnClick = [this](TObject* s) { DaySortClick(s); };
  DayPrintDetail->OnClick = [this](TObject* s) { DayPrintDetailClick(s); };
  DayHelp->OnClick = [this](TObject* s) { DayHelpClick(s); };
  PopMenu->OnPopup = [this](TObject* s) { PopMenuPopup(s); };
  PopMenuEdit->OnClick = [this](TObject* s) { EditListDblClick(s); };
  PopMenuDelete->OnClick = [this](TObject* s) { EditListDblClick(s); };
  PopMenuZip->OnClick = [this](TObject* s) { PopMenuCloneClick(s); };
  PopMenuClone->OnClick = [this](TObject* s) { PopMenuCloneClick(s); };
  popMenuHighlight->OnClick = [this](TObject* s) { PopMenuCloneClick(s); };
  popMenuCompleted->OnClick = [this](TObject* s) { popMenuCompletedClick(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

const TDayLine& TDayScreen::Line(int i) const {
  static const TDayLine none;
  return i >= 0 && size_t(i) < lines_.size() ? lines_[size_t(i)] : none;
}

int TDayScreen::CurrentLine() const { return EditList->ItemIndex(); }

int32_t TDayScreen::SelectedLineRecNum() const {
  const int i = CurrentLine();
  return i >= 0 && EditList->Selected(i) ? Line(i).RecNum : 0;
}

std::vector<int32_t> TDayScreen::SelectedRecNums() const {
  std::vector<int32_t> out;
  for (int i = 0; i < EditList->Count() && i < 256; ++i) {
    if (!EditList->Selected(i)) continue;
    const int32_t r = Line(i).RecNum;
    if (r > 0 && (out.empty() || out.back() != r)) out.push_back(r);
  }
  return out;
}

void TDayScreen::SelectOnly(int index) {
  for (int i = 0; i < EditList->Count(); ++i)
    if (EditList->Selected(i)) EditList->SetSelected(i, false);
  if (index >= 0 && index < EditList->Count()) {
    EditList->SetItemIndex(index);
    EditList->SetSelected(index, true);
  }
}

void TDayScreen::ShowNoRecordNotice() {
  (void)ShowDialog(calvenor::GetText(1978) + calvenor::GetText(1979), 2, "", "", calvenor::GetText(29), 3);
}

namespace {

// A date button's arrow: the character `code` of the "Terminal" font (its
// arrows: 27 left, 26 right) drawn as the button's picture.
void DrawDateArrow(TSpeedButton& button, char code) {
  button.SetCaption("");
  TBitmap* g = button.Glyph();
  g->SetSize(14, 14);
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clWhite);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(TRect{0, 0, 14, 14});
  c->Font()->SetName("Terminal");
  c->Font()->SetSize(10);
  c->Font()->SetStyle({fsBold});
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  const std::string arrow(1, code);
  c->TextOut((14 - c->TextWidth(arrow)) / 2, (14 - c->TextHeight(arrow)) / 2, arrow);
  c->Brush()->SetStyle(bsSolid);
  g->SetTransparentColor(clWhite);
  g->SetTransparent(true);
}

}  // namespace

void TDayScreen::FormShow(TObject*) {
  const double s = 1.0;  // the screen works in its own pixels
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  Screen()->SetCursor(crHourGlass);
  const auto& area = EditorOpener;
  formWidth_ = area.FormAreaWidth + 12;
  formHeight_ = area.FormAreaHeight;
  const TPlaceKeeper place(PersonalConfig.DayScreenWindow, kHeightTopLeft);
  if (place.Height() == 0 || State.CompactMode)
    SetBounds(area.FormAreaLeft, area.FormAreaTop, formWidth_, formHeight_);
  else {
    formHeight_ = place.Height();
    SetBounds(place.Left(), place.Top(), formWidth_, formHeight_);
  }
  EditList->SetBounds(0, RoundAway(101 * s), formWidth_ - RoundAway(12 * s),
                      RoundAway(RoundAway(formHeight_ - State.FrameHeightExtra - State.FontHeightExtra - 145) * s));

  DayPrint->SetVisible(false);
  printing_ = false;
  entryLogMode_ = State.LogMode;
  // Each showing starts from its request alone.
  Result = TDayScreenResult{};
  commandKey_ = Request.CommandKey;
  selected_ = 0;
  reselectIndex_ = -1;
  SetDay(Request.Day);
  NoteShownDay(day_);
  SetColor(clBtnFace);
  EditList->Font()->SetName("courier new");
  EditList->Font()->SetPitch(fpFixed);
  EditList->Font()->SetSize(RoundAway(s * ScreenFontScale * 10));
  EditList->SetColor(PersonalConfig.DailyDetailColor);
  keepIndex_ = 0;
  DayScreenInfo->SetBounds(0, 0, area.FormAreaWidth - RoundAway(4 * s), RoundAway(100 * s));
  DayScreenInfo->Bitmap()->SetSize(area.FormAreaWidth - RoundAway(4 * s), RoundAway(100 * s));

  RecurringListMode = false;
  deleteAction_ = clearedAction_ = false;
  zipEditBox->Hide();
  RcrdNumEntry->SetText("");
  RcrdNumEntryLabel->SetCaption(calvenor::GetText(250));
  DayEdit->SetCaption(calvenor::GetText(48));
  DayEditRcrdNum->SetCaption(calvenor::GetText(249));
  DayPrint->SetCaption("&" + calvenor::GetText(721));  // Alt+P, beside Alt+E and Alt+H
  DayPrintDetail->SetCaption(calvenor::GetText(748));
  OKbtn->SetCaption(calvenor::GetText(29));
  CancelBtn->SetCaption(calvenor::GetText(30));
  DaySort->SetCaption(calvenor::GetText(1842));
  DaySortEmp->SetCaption(calvenor::GetText(1844));
  DaySortChron->SetCaption(calvenor::GetText(GenLedgerMode ? 1850 : 1843));
  DaySortProj->SetCaption(calvenor::GetText(GenLedgerMode ? 1848 : 1845));
  DaySortDesc->SetCaption(calvenor::GetText(1846));
  DaySortCat->SetCaption(calvenor::GetText(1847));
  DaySortRcrd->SetCaption(calvenor::GetText(1849));
  DayHelp->SetCaption(calvenor::GetText(43));
  DayEditCopy->SetCaption(calvenor::GetText(86));
  DayEditCopy->SetEnabled(false);
  N1->SetVisible(true);
  DayEditRcrdNum->SetVisible(true);
  RcrdNumEntry->Hide();
  RcrdNumEntryLabel->Hide();
  CancelBtn->Hide();
  DayEditCut->SetVisible(false);
  DaySortChron->SetChecked(true);
  EditList->SetPopupMenu(nullptr);

  // The mode.
  mode_ = DayModeFor(Request);
  const int caption = DayCaptionText(mode_);
  if (caption != 0) SetText(calvenor::GetText(caption));
  auto pickButtons = [this](bool okEnabled) {
    OKbtn->SetCaption(calvenor::GetText(37));
    OKbtn->SetEnabled(okEnabled);
    CancelBtn->Show();
  };
  auto scheduleFiles = [] {
    State.LogMode = false;
    SelectCalendarFiles();
  };
  switch (mode_) {
    case M::kEdit: pickButtons(false); break;
    case M::kRecurring:
      RecurringListMode = true;
      DayScreenKeep.SortKind = 3;
      pickButtons(true);
      scheduleFiles();
      break;
    case M::kZip:
      zipEditBox->SetCaption(calvenor::GetText(427));
      zipEditBox->SetChecked(PersonalConfig.ZipOption != 0);
      zipEditBox->Show();
      pickButtons(true);
      scheduleFiles();
      break;
    case M::kCheque:
    case M::kClone: pickButtons(true); break;
    case M::kDelete: pickButtons(false); break;
    case M::kToDo:
      OKbtn->SetCaption(calvenor::GetText(30));
      scheduleFiles();
      break;
    case M::kView:
      OKbtn->SetCaption(calvenor::GetText(Request.WeekScreenOpen ? 1920 : 248));
      OKbtn->Font()->SetColor(clBlue);
      break;
    default: break;
  }
  if (mode_ != M::kEdit && mode_ != M::kRecurring && mode_ != M::kZip && mode_ != M::kClone) {
    N1->SetVisible(false);
    DayEditRcrdNum->SetVisible(false);
  }
  DayPrint->SetVisible(mode_ == M::kView || mode_ == M::kToDo || mode_ == M::kRecurring);
  DaySort->SetVisible(mode_ == M::kView);

  BuildDayList();
  Screen()->SetCursor(crDefault);

  LeftBtn->SetBounds(4, 5, 21, 21);
  RightBtn->SetBounds(29, 5, 21, 21);
  // The date arrows: characters 27 and 26 of the "Terminal" font.
  DrawDateArrow(*LeftBtn, '\x1b');
  DrawDateArrow(*RightBtn, '\x1a');
  LeftBtn->SetHint(calvenor::GetText(1280));
  RightBtn->SetHint(calvenor::GetText(1279));
  LeftBtn->SetVisible(mode_ != M::kRecurring && mode_ != M::kJobs);
  UpdateRightBtn();

  const int W = area.FormAreaWidth;
  Canvas()->Font()->SetName(zipEditBox->Font()->Name());
  Canvas()->Font()->SetSize(zipEditBox->Font()->Size());
  // The box and the gap before its caption take about 17 pixels; the
  // caption is measured in the window font, a little narrower than the box's.
  zipEditBox->SetWidth(Canvas()->TextWidth(zipEditBox->Caption()) * 6 / 5 + 17);
  zipEditBox->SetLeft(W - zipEditBox->Width() - 10);
  OKbtn->SetLeft(W - OKbtn->Width() - 10);
  CancelBtn->SetLeft(OKbtn->Left() - CancelBtn->Width() - 10);

  NewBtn->Hide();
  if ((mode_ == M::kRecurring || mode_ == M::kView) && DayEditingAllowed()) {
    if (mode_ == M::kRecurring) {
      NewBtn->SetBounds(1, 1, 22, 23);
      NewBtn->SetHint(calvenor::GetText(1659));
    } else {
      NewBtn->SetBounds(60, 4, 22, 23);
      NewBtn->SetHint(calvenor::GetText(1198));
    }
    NewBtn->Show();
  }
  if (State.CompactMode) {
    for (TMenuItem* m : {DayPrint, DayEdit, DaySort, DayHelp}) m->SetVisible(false);
    EditList->SetBounds(0, 15, Width() - 8, Height() - State.FrameHeightExtra - State.FontHeightExtra - 43);
    const int limit = PersonalConfig.ScreenWidthLimit;
    const int size = limit > 600 ? 11 : limit > 540 ? 10 : limit > 470 ? 9 : limit > 430 ? 8 : 7;
    EditList->Font()->SetSize(size);
    if (size == 7 && limit < 335) EditList->Font()->SetName("arial");
    OKbtn->SetTop(9999);
    CancelBtn->SetTop(9999);
    LeftBtn->Hide();
    RightBtn->Hide();
    zipEditBox->Hide();
  }
  if (EditList->CanFocus()) EditList->SetFocus();
}

void TDayScreen::UpdateRightBtn() {
  RightBtn->SetVisible(mode_ != M::kRecurring && mode_ != M::kJobs &&
                       !(mode_ == M::kZip && day_ >= State.Today) && !State.CompactMode);
}

void TDayScreen::BuildDayList() {
  if (State.LogMode) SetLogFileNames(day_);
  const TDayListView v =
      CurrentDayListView(mode_, day_, DayScreenKeep.SortKind, DayScreenKeep.PrevSort);
  // A read failure is reported where it happened; what was read is listed.
  (void)BuildDayLines(v, CalPath(), lines_, lastRecord_);
  DayPrintDetail->SetEnabled(false);
  EditList->Items()->BeginUpdate();
  EditList->Clear();
  for (const TDayLine& l : lines_) (void)EditList->Items()->AddObject(l.Text, intptr_t(l.Color));
  EditList->Items()->EndUpdate();
  DrawDayHeader();
  if (EditList->Count() > 0) {
    DayPrintDetail->SetEnabled(true);
    for (int i = 0; i < EditList->Count(); ++i)
      if (EditList->Selected(i)) EditList->SetSelected(i, false);
  }
  const int n = EditList->Count();
  if (keepIndex_ >= 0 && n > 0) {
    const int below = std::min(keepIndex_ + 8, n - 1);
    EditList->SetItemIndex(below);
    if (keepIndex_ < n) EditList->SetItemIndex(keepIndex_);
    EditList->SetSelected(EditList->ItemIndex(), false);
  }
  if (reselectIndex_ >= 0 && reselectIndex_ < n) {
    SelectOnly(reselectIndex_);
    EditList->SetTopIndex(std::max(EditList->TopIndex(), reselectIndex_ - 8));
    reselectIndex_ = -1;
  }
  keepIndex_ = -1;
}

void TDayScreen::NoteShownDay(int32_t day) {
  Result.ChangedFirstDay = std::min(Result.ChangedFirstDay, day);
  Result.ChangedLastDay = std::max(Result.ChangedLastDay, day);
}

void TDayScreen::DrawDayHeader() {
  const double s = 1.0;
  const bool ledger = GenLedgerMode, log = State.LogMode;
  const TDayListView v = CurrentDayListView(mode_, day_, DayScreenKeep.SortKind, DayScreenKeep.PrevSort);
  const std::string title = calvenor::GetText(DayTitleText(mode_));
  const bool dateLine = mode_ != M::kToDo && mode_ != M::kRecurring && mode_ != M::kJobs;
  const std::string date = DayHeaderDateLine(v, day_, State.ViewEmployeeInitials.view(), MainConfig.EmployeeInitials);
  const std::string columns = calvenor::GetText(DayColumnTitleText(mode_, log, ledger));

  if (printing_) {
    TPrinter* p = Printer();
    TCanvas* c = p->Canvas();
    const int pw = p->PageWidth(), ph = p->PageHeight();
    c->Font()->SetName("Arial");
    c->Font()->SetStyle({});
    c->Font()->SetSize(10);
    c->TextOut(10, 10, calvenor::GetText(725) + " " + std::to_string(p->PageNumber()));
    c->Pen()->SetColor(clBlack);
    for (int y : {int(ph * 0.0984251968503937), int(ph / 8.2)}) {
      c->MoveTo(0, y);
      c->LineTo(pw - 3, y);
    }
    c->Font()->SetStyle(TFontStyles{fsBold});
    c->Font()->SetSize(15);
    const int perChar = int(ph / 222);
    c->TextOut(int(pw * 0.5) - perChar * int(title.size()), int(ph * 0.005), title);
    if (dateLine) c->TextOut(int(pw * 0.5) - perChar * int(date.size()), int(ph * 0.03125), date);
    c->Font()->SetName("courier new");
    c->Font()->SetSize(11);
    c->Font()->SetPitch(fpFixed);
    c->Font()->SetStyle({});
    c->TextOut(4, int(ph * 0.1), columns);
    return;
  }

  TCanvas* c = DayScreenInfo->Canvas();
  const int W = EditorOpener.FormAreaWidth;
  const int off = int((W - 636) * 0.5);
  c->Pen()->SetWidth(1);
  c->Brush()->SetColor(clBtnFace);
  c->Pen()->SetColor(clBtnFace);
  c->Rectangle(0, 0, W - 4, RoundAway(100 * s));
  c->Pen()->SetColor(DayModeColor());
  c->Rectangle(1, RoundAway(80 * s), W - 4, RoundAway(100 * s));
  TFont* f = c->Font();
  f->SetColor(PersonalConfig.FrameColor);
  f->SetName("Arial");
  f->SetStyle(TFontStyles{fsBold});
  f->SetPitch(fpDefault);
  f->SetSize(RoundAway(s * ScreenFontScale * 12));
  c->TextOut(RoundAway(320 * s) - int(c->TextWidth(title) * 0.5), RoundAway(3 * s), title);
  if (dateLine) c->TextOut(RoundAway(320 * s) - int(c->TextWidth(date) * 0.5), RoundAway(28 * s), date);
  if (mode_ == M::kToDo) {
    const std::string span = calvenor::GetText(416) + " " + FormatDate(day_, false, false) + " - " +
                             FormatDate(day_ + v.ToDoSpan, false, false);
    c->TextOut(RoundAway(320 * s) - int(c->TextWidth(span) * 0.5), RoundAway(53 * s), span);
  }
  f->SetPitch(fpFixed);
  if (mode_ == M::kZip) {
    f->SetSize(RoundAway(s * ScreenFontScale * 7));
    const std::string z = calvenor::GetText(2008);
    c->TextOut(RoundAway(320 * s) - int(c->TextWidth(z) * 0.5), RoundAway(19 * s), z);
  }
  const bool bar = mode_ != M::kRecurring && mode_ != M::kToDo && mode_ != M::kJobs;
  if (bar && !ledger) {
    f->SetName("Arial");
    f->SetSize(RoundAway(s * ScreenFontScale * 6));
    for (int n = 1; n <= 23; ++n)
      c->TextOut(off + 26 * (n % 24 == 0 ? 24 : n), RoundAway(48 * s),
                 std::to_string(n <= 12 || PersonalConfig.EuroTimes ? n : n - 12));
  }
  f->SetName("courier new");
  f->SetSize(RoundAway(s * ScreenFontScale * 10));
  c->Brush()->SetColor(clBtnFace);
  c->TextOut(RoundAway(2 * s), RoundAway(81 * s), columns);
  if (bar) {
    // The busy quarter hours of the shown day for the view's people. The
    // map's scan lends the event buffer; it is given back as it was.
    ScopedRestore keep(Records.EventRec);
    int emp = State.ViewEmployeeIndex;
    if (!Records.ViewFilter.PersonFilter.empty())
      emp = EmployeeIndex(UpperCaseStr(Records.ViewFilter.PersonFilter.view()));
    DayTimeMap(day_, uint8_t(std::clamp(State.ViewEmployeeIndex, 0, 50)), Work.ProjectFilter.view(),
               Records.ViewFilter.PersonFilter.view(), 0, uint8_t(std::clamp(emp, 0, 50)));
    if (!ledger) {
      c->Pen()->SetColor(f->Color());
      for (int i = 0; i <= 24; ++i) {
        c->MoveTo(off + 26 * i + 3, RoundAway(59 * s));
        c->LineTo(off + 26 * i + 3, RoundAway(78 * s));
      }
      for (int i = 0; i < 24; ++i)
        for (int j = 1; j <= 4; ++j) {
          const uint8_t key = Tables.DaySlotTypes[size_t(4 * i + j - 1)];
          if (key == 0) continue;
          c->Pen()->SetColor(TypeColor(key));
          for (int x = off + 26 * i + 6 * j - 1; x <= off + 26 * i + 6 * j + 4; ++x) {
            c->MoveTo(x, RoundAway(61 * s));
            c->LineTo(x, RoundAway(76 * s));
          }
        }
    }
  }
  f->SetStyle({});
  if (State.CompactMode) {
    f->SetName("arial");
    f->SetStyle(TFontStyles{fsBold});
    std::string h = std::string(DayNameText(DayOfWeek7(day_))).substr(0, 3) + ", " +
                    FormatDate(day_, false, false) + " " +
                    UpperCaseStr(calvenor::GetText(log ? 105 : 104).substr(1));
    if (State.ViewEmployeeIndex >= 1 && State.ViewEmployeeIndex <= 50)
      h += " " + calvenor::GetText(32) + " " + MainConfig.EmployeeInitials[size_t(State.ViewEmployeeIndex - 1)].str();
    if (mode_ == M::kToDo) h = calvenor::GetText(411);
    if (mode_ == M::kDelete) h = calvenor::GetText(2060);
    c->TextOut(0, -1, h + std::string(255, ' '));
    ExitBtn->SetBounds(PersonalConfig.ScreenWidthLimit - 25, 0, 14, 14);
    ExitBtn->SetHint(calvenor::GetText(1894));
    ExitBtn->Show();
  }
  DayScreenInfo->Invalidate();
}

void TDayScreen::EditListDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState State_) {
  TCanvas* c = EditList->Canvas();
  const TDayLine& line = Line(Index);
  c->FillRect(Rect);
  c->Font()->SetColor(TColor(EditList->Items()->ObjectData(Index)));
  if (State_.Contains(odSelected) && EditList->SelCount() == 1 && (Index != hotItemIndex_ || hoverOff_))
    c->Font()->SetColor(clHighlightText);
  const uint8_t flags = line.Flags;
  TFontStyles style{};
  if (flags & 1) style = style | fsBold;
  if (flags & 2) style = style | fsStrikeOut;
  c->Font()->SetStyle(style);
  // Without the blanks that end it: a done item is struck out under its text only.
  std::string text = line.Text;
  text.erase(text.find_last_not_of(' ') + 1);
  c->TextOut(Rect.Left, Rect.Top, text);
  if (line.Continues) {
    c->Pen()->SetColor(PersonalConfig.BackColor);
    c->MoveTo(Rect.Left, Rect.Top - 1);
    c->LineTo(Rect.Right, Rect.Top - 1);
    c->Pen()->SetColor(DayModeColor());
  } else {
    c->Pen()->SetColor(clSilver);
    c->MoveTo(Rect.Left, Rect.Top - 1);
    c->LineTo(Rect.Right, Rect.Top - 1);
    c->MoveTo(Rect.Left, Rect.Bottom - 1);
    c->LineTo(Rect.Right, Rect.Bottom - 1);
  }
  const std::string& glyph = line.Glyph;
  if (mode_ == M::kView && !glyph.empty()) {
    try {
      DrawEventPicture(glyph, Rect.Left, Rect.Top + 1, uint8_t(Rect.Bottom - Rect.Top - 2),
                       uint8_t(Rect.Bottom - Rect.Top - 2), false, false, true, c);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "\"MSDLBD2\"");
    }
  }
  if (flags & 4) {
    const int x = State.CompactMode ? Rect.Right - 11 : Rect.Left + (mode_ == M::kView ? 310 : 320);
    // In the compact layout the mark sits over the end of the text: its
    // place is blanked first, unless the selection's colour is shown there.
    if (State.CompactMode && (!State_.Contains(odSelected) || Index == hotItemIndex_))
      c->TextOut(x, Rect.Top + 1, std::string(8, ' '));
    DrawEventPicture("CHECK", x, Rect.Top + 1, 11, 11, false, false, true, c);
  }
}

void TDayScreen::MoveDayDate(int delta) {
  const int32_t day = MoveDayDelta(day_, delta, State.Today);
  if (day < FirstShowableDay() || day > LastShowableDay()) return;  // the shown date stays
  if (State.LogMode) {
    // A month without a log (that cannot be made) keeps the shown date.
    SetLogFileNames(day);
    SelectCalendarFiles();
    if (!CalSetExists(Paths.LogPath.view())) {
      SetLogFileNames(day_);
      return;
    }
  }
  SetDay(day);
  SetLogFileNames(day_);
  NoteShownDay(day);
  BuildDayList();
}

void TDayScreen::DirBtnClick(TObject* Sender) {
  MoveDayDate(Sender == LeftBtn ? -1 : 1);
  UpdateRightBtn();
}

void TDayScreen::DaySortClick(TObject* Sender) {
  if (GenLedgerMode) return;
  TMenuItem* items[] = {DaySortChron, DaySortEmp, DaySortProj, DaySortDesc, DaySortCat, DaySortRcrd};
  int chosen = 0;
  for (int i = 0; i < 6; ++i) {
    items[i]->SetChecked(items[i] == Sender);
    if (items[i] == Sender) chosen = i;
  }
  ChooseDaySort(chosen, DayScreenKeep.SortKind, DayScreenKeep.PrevSort);
  BuildDayList();
}

void TDayScreen::DayScreenInfoMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  HideDayDetail();
  if (!DataFilesReachable()) return;
  headerX_ = X;
  headerY_ = Y;
  if (!EventPicked) TimeFromHeaderX('B');
  EventPicked = 0;
}

void TDayScreen::DayScreenInfoMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (barBegin_ <= 0) return;
  headerX_ = X;
  headerY_ = Y;
  if (!Shift.Contains(ssLeft)) {
    BeginEndTime->Hide();
    return;
  }
  const int begin = barBegin_;
  TimeFromHeaderX('E');
  const int end = barEnd_;
  if (end > 0 && end < begin) barBegin_ = end;
  if (end > 0 && end < barBegin_) {
    BeginEndTime->Hide();
    return;
  }
  barBegin_ = std::max(begin, 0);
  std::string text = FormatTime(barBegin_, true, true, false);
  if (end > barBegin_) text += "-" + FormatTime(end, true, true, false);
  BeginEndTime->SetText(text);
  const int width = 7 * int(text.size());
  BeginEndTime->SetBounds(end >= 400 ? X - width : X, Y + 20, width, 18);
  BeginEndTime->Show();
}

void TDayScreen::DayScreenInfoMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  headerX_ = X;
  headerY_ = Y;
  const int begin = barBegin_;
  TimeFromHeaderX('E');
  barBegin_ = begin;
  if (begin > 0 && begin < barEnd_) EditFromTimeBar('D');
  BeginEndTime->Hide();
  barEnd_ = 0;
}

void TDayScreen::DayScreenInfoClick(TObject*) {
  const int sort = HeaderClickSort(mode_, State.LogMode, GenLedgerMode, headerX_, headerY_);
  if (sort < 0 || GenLedgerMode) return;
  TMenuItem* items[] = {DaySortChron, DaySortEmp, DaySortProj, DaySortDesc, DaySortCat, DaySortRcrd};
  DaySortClick(items[sort]);
  BeginEndTime->Hide();
}

void TDayScreen::DayScreenInfoDblClick(TObject*) {
  if (!DataFilesReachable() || !DayEditingAllowed() || (mode_ != M::kView && mode_ != M::kEdit)) return;
  TimeFromHeaderX('B');
  if (cursorTime_ > 0) {
    const int t = cursorTime_;
    // The look-up window runs four minutes on from the time, carried into
    // the next hour where it passes the hour.
    const TTimePick pick = FindEventAtTime(day_, t, AddTimeStep(t, 4), true, viewEmployee_);
    char letter = 'E';
    if (pick.RecNum < 1)
      letter = EventPicked ? 0 : 'M';
    else if (pick.WholeSeries)
      letter = 'R';
    if (letter != 0) EditFromTimeBar(letter, pick.RecNum);
    EventPicked = 1;
    barBegin_ = barEnd_ = 0;
  }
  BeginEndTime->Hide();
}

void TDayScreen::TimeFromHeaderX(char letter) {
  cursorTime_ = 0;
  (letter == 'B' ? barBegin_ : barEnd_) = 0;
  if (!DayEditingAllowed() || (mode_ != M::kView && mode_ != M::kEdit)) return;
  const int off = int((EditorOpener.FormAreaWidth - 636) * 0.5);
  if (!(off + 2 < headerX_ && headerX_ < off + 630 && 58 < headerY_ && headerY_ < 79)) return;
  viewEmployee_ = State.ViewEmployeeIndex >= 1 && State.ViewEmployeeIndex <= 50
                      ? MainConfig.EmployeeInitials[size_t(State.ViewEmployeeIndex - 1)].str()
                      : std::string();
  cursorTime_ = TimeBarTime(headerX_ - (off + 3));
  (letter == 'B' ? barBegin_ : barEnd_) = cursorTime_;
}

void TDayScreen::EditFromTimeBar(char letter, int32_t found) {
  if (EventPicked) return;
  TEditorRequest request;
  if (letter == 'E' || letter == 'R') request.RecNum = found;
  // The times picked on the bar: none for an edit, the time clicked for a
  // new item, the range dragged.
  request.PresetBeginTime = letter == 'E' ? 0 : letter == 'M' ? cursorTime_ : barBegin_;
  request.PresetEndTime = letter == 'E' ? 0 : barEnd_;
  if (letter == 'M' || letter == 'D') {
    request.ClickedField = (State.LogMode && !GenLedgerMode) ? 4 : 6;
    Records.ViewFilter.ClickedPeople =
        !Records.ViewFilter.PersonFilter.empty() ? Records.ViewFilter.PersonFilter.str() : viewEmployee_;
    letter = 'M';
  }
  request.CommandKey = letter == 'M' ? MakeLetter() : letter == 'E' ? EditLetter() : SeriesLetter();
  if (letter == 'M') {
    request.RecNum = 0;
    request.OpenedFromView = true;
    request.NewEventDate = day_;
  }
  request.PickedLineDate = day_;
  DataChanged = 0;
  (void)RunEditor(request);
  EventPicked = 0;
  barBegin_ = barEnd_ = 0;
  selected_ = 0;
  if (DataChanged) BuildDayList();
  NoteShownDay(day_);
}

void ProjectListAfterScreenEdit(int request) {
  if (request == 0) return;
  Screen()->SetCursor(crHourGlass);
  CardSelect.ProjectListColumn = 0;
  ListPages.ProjectListColumn = 0;
  RunGuarded([request] { ShowProjectListAfterEdit(request); });
  Screen()->SetCursor(crDefault);
}

TEditorResult TDayScreen::RunEditor(const TEditorRequest& request) {
  // The field of the line clicked last gets the caret, once.
  TEditorRequest r = request;
  if (!r.ClickedField) r.ClickedField = clickedField_;
  clickedField_ = 0;
  // The editor, and the one-time copy its save may make, take the day shown.
  r.Day = day_;
  const TEditorResult result = RunEditorForWindow(r);
  const TAfterEdit after = StepsAfterEdit(TEditOpener::kDayScreen, AfterEditFacts(result));
  if (after.ClearSelectedRecNum) selected_ = 0;
  ProjectListAfterScreenEdit(after.ProjectList);
  TimeSlipEventNum = 0;
  return result;
}

void TDayScreen::EditFromDayList(char key, int32_t day) {
  bool again = true;
  for (bool first = true; again; first = false) {
    // Only a save of a batch entry asks for the next run: a cancelled or
    // closed editor ends the loop.
    TEditorRequest request;
    request.CommandKey = key;
    request.OpenedFromView = first && key == ' ';
    if (EditList->Focused() && EditList->SelCount() == 1) request.RecNum = SelectedLineRecNum();
    request.NewEventDate = day;
    again = RunEditor(request).ReopenForNext;
  }
}

bool TDayScreen::AskRecurring(int32_t recNum, bool& series) {
  series = false;
  bool recurring = false;
  for (int e = 1; e <= RecurTable.Count(); ++e)
    if (std::abs(RecurTable.Entry(e).RecNum) == recNum) recurring = true;
  if (!recurring) return true;
  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
    Warn(1648);
    return false;
  }
  const int a = ShowDialog(calvenor::GetText(365) + calvenor::GetText(366) + "\r\n\r\n" + calvenor::GetText(367), 3,
                           calvenor::GetText(1971), calvenor::GetText(1972), calvenor::GetText(344), 3);
  if (a == 3 || a == 0) return false;
  series = a == 2;
  return true;
}

void TDayScreen::SetDay(int32_t day) {
  day_ = day;
  State.SelectedDay = day;
}

void TDayScreen::CancelScreen() {
  selected_ = -1;
  if (!((mode_ == M::kView || mode_ == M::kJobs) && DataChanged)) SetDay(Request.PrevSelectedDay);
  closing_ = true;
  Close();
}

void TDayScreen::OKbtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  barBegin_ = 0;
  const bool viewing = DayViewingMode(mode_);
  if (Sender == CancelBtn || Sender == ExitBtn || EditList->SelCount() > 1 || viewing) {
    CancelScreen();
    return;
  }
  if (EditList->SelCount() == 1) reselectIndex_ = CurrentLine();
  const bool oneLine = EditList->SelCount() == 1 && CurrentLine() >= 0;
  if ((oneLine && selected_ == 0 && Result.QueuedCommandKey != ' ') || Sender == NewBtn) {
    if (mode_ == M::kEdit || mode_ == M::kRecurring || mode_ == M::kZip || mode_ == M::kCheque) {
      selected_ = Sender == NewBtn ? lastRecord_ + 1 : SelectedLineRecNum();
      if (selected_ == 0) return;
      pickedIndex_ = CurrentLine();
      if (mode_ == M::kZip) {
        ZipSelectedEvent();
        BuildDayList();
        return;
      }
    } else if (mode_ == M::kClone) {
      EditListDblClick(nullptr);
      BuildDayList();
      return;
    } else if (mode_ == M::kDelete) {
      deleteAction_ = true;
      EditListDblClick(nullptr);
      BuildDayList();
      SelectOnly(pickedIndex_);
      return;
    }
  }
  if ((mode_ == M::kEdit || mode_ == M::kZip) && !State.LogMode) {
    int32_t r = selected_;
    const std::string typed = RcrdNumEntry->Text();
    if (!typed.empty() && typed.find_first_not_of("0123456789") == std::string::npos) r = std::atoi(typed.c_str());
    bool series = false;
    if (r > 0 && !AskRecurring(r, series)) {
      selected_ = 0;
      return;
    }
    if (series) commandKey_ = SeriesLetter();
  }
  if (mode_ == M::kNone) selected_ = 0;
  if (selected_ < 0) selected_ = 0;
  closing_ = true;
  Close();
}

void TDayScreen::FormClose(TObject*, TCloseAction& Action) {
  Result.SelectedRecNum = selected_;
  Result.ClickedField = clickedField_;
  Result.CommandKey = DayCloseCommand(mode_, commandKey_, selected_, lastRecord_);
  if (State.LogMode != entryLogMode_) {
    State.LogMode = entryLogMode_;
    SelectCalendarFiles();
  }
  EditList->Clear();
  lines_.clear();
  // A pick from the recurring events goes on to the editor with the mode
  // still set (the command switch clears it when the command ends); any
  // other close leaves no mode behind.
  if (!(mode_ == M::kRecurring && selected_ > 0)) RecurringListMode = false;
  if (CalFilesHeldOpen()) ReleaseCalFiles();
  Timer1->SetEnabled(false);
  SetModalResult(selected_ > 0 ? mrOk : mrCancel);
  Action = caHide;
}

void TDayScreen::EditListDblClick(TObject* Sender) {
  if (!DayEditingAllowed()) return;
  if (Sender == PopMenuEdit || Sender == PopMenuDelete) {
    selected_ = popupRecord_;
    if (Sender == PopMenuEdit)
      mode_ = M::kEdit;
    else
      mode_ = M::kDelete;
  }
  const int index = CurrentLine();
  pickedIndex_ = index;
  if (index > 0) reselectIndex_ = index;
  if ((mode_ == M::kDelete || deleteAction_ || clearedAction_) && EditList->SelCount() > 0) {
    const bool several = EditList->SelCount() > 1;
    for (int32_t r : SelectedRecNums()) (void)ToggleDeleteTag(r, 'D', clearedAction_, day_, several);
    if (!State.LogMode) deleteAction_ = clearedAction_ = false;
    BuildDayList();
    selected_ = 0;
    return;
  }
  const bool one = EditList->SelCount() == 1 && index >= 0;
  if (!one && Sender != NewBtn) return;
  if (mode_ == M::kEdit || mode_ == M::kRecurring) {
    keepIndex_ = index;
    OKbtnClick(OKbtn);
    return;
  }
  if (mode_ == M::kNone) return;
  const int32_t r = SelectedLineRecNum();
  selected_ = r;
  if (r == 0) {
    ShowNoRecordNotice();
    return;
  }
  if (mode_ == M::kCheque) return;
  if (mode_ == M::kZip) {
    ZipSelectedEvent();
    BuildDayList();
    return;
  }
  bool series = false;
  if (!State.LogMode && !AskRecurring(r, series)) return;
  bool recurring = false;
  for (int e = 1; e <= RecurTable.Count(); ++e)
    if (std::abs(RecurTable.Entry(e).RecNum) == r) recurring = true;
  TEditorRequest request;
  if (r > lastRecord_) {
    request.CommandKey = MakeLetter();
    request.PresetBeginTime = Line(index).BeginTime;
  } else {
    request.CommandKey = (recurring && !series) ? EditLetter() : SeriesLetter();
  }
  if (mode_ == M::kClone) {
    request.CommandKey = 'C';
    request.CloneMode = true;
  }
  request.RecNum = r;
  request.PickedLineDate = day_;
  keepIndex_ = index;
  DataChanged = 0;
  const TEditorResult result = RunEditor(request);
  // The clone of the day screen's clone mode is made: the command's mode ends.
  WriterState.CloneMode = false;
  if (EditList->Count() > index) EditList->SetSelected(index, false);
  if (DataChanged || result.Accepted) BuildDayList();
  keepIndex_ = -1;
  selected_ = -1;
}

void TDayScreen::ZipSelectedEvent() {
  if (!DayEditingAllowed()) return;
  const int32_t r = selected_;
  commandKey_ = 'Z';
  if (PersonalConfig.ZipOption == 0 || State.CompactMode) {
    (void)ZipEventToLog(r);
  } else {
    TEditorRequest request;
    request.RecNum = r;
    request.CommandKey = 'Z';
    request.ZipMode = true;
    (void)RunEditor(request);
  }
  SelectOnly(pickedIndex_);
  selected_ = 0;
}

void TDayScreen::EditListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  hoverOff_ = false;
  if (!DataFilesReachable()) return;
  const int i = EditList->ItemAtPos({X, Y}, true);
  if (Button == mbLeft || mode_ == M::kZip) {
    if (!State.CompactMode) hoverY_ = -99;
    if (mode_ == M::kEdit || mode_ == M::kDelete) OKbtn->SetEnabled(true);
    if (i >= 0) {
      detailX_ = X;
      detailY_ = Y;
      const int32_t r = Line(i).RecNum;
      if (r > 0) {
        hoverRecNum_ = r;
        ShowDayDetail(X, Y - 10);
        hoverY_ = Y;
      }
      hotItemIndex_ = -1;
      // The field the editor puts the caret in, by the column clicked.
      int field;
      if (mode_ == M::kEdit)
        field = X < 75 ? 2 : X < 185 ? 4 : X < 240 ? 5 : X < 295 ? (State.LogMode ? 8 : 6) : X < 327 ? 10 : 11;
      else
        field = X >= 311 ? 11 : X >= 274 ? 10 : X < 17 ? 2 : X < 121 ? 4 : X < 176 ? 5 : X < 231 ? (State.LogMode ? 8 : 6)
                                                                                                 : (State.LogMode ? 0 : 7);
      clickedField_ = field;
      DayEditCopy->SetEnabled(EditList->SelCount() > 0 || i >= 0);
    } else {
      HideDayDetail();
      if (CurrentLine() >= 0) EditList->SetSelected(CurrentLine(), false);
      EditList->SetItemIndex(-1);
      DayEditCopy->SetEnabled(false);
    }
  }
  if (Button == mbRight && i >= 0 && mode_ == M::kView && DayEditingAllowed()) {
    SelectOnly(i);
    popupRecord_ = Line(i).RecNum;
    EditList->SetPopupMenu(popupRecord_ != 0 ? PopMenu : nullptr);
  }
  EventPicked = 0;
  if (!State.CompactMode) UpdateDayDialButton(true, MinDialDigits);
}

void TDayScreen::EditListMouseMove(TObject*, TShiftState, int X, int Y) {
  if (hoverY_ == -99 || std::abs(Y - hoverY_) > 1) {
    HideDayDetail();
    if (EditList->ItemAtPos({X, Y}, true) != CurrentLine() && hoverHold_ == 0) {
      hoverOff_ = false;
      hotItemIndex_ = CurrentLine();
    }
    hoverY_ = Y;
  }
  if (hoverHold_ > 0) --hoverHold_;
}

void TDayScreen::EditListMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  hotItemIndex_ = CurrentLine();
  if (Switches.DetailOnMove) HideDayDetail();
}

void TDayScreen::ShowDayDetail(int x, int y) {
  (void)x;
  if (mode_ == M::kView || hoverRecNum_ <= 0) return;
  eventDetail->Lines()->Clear();
  int lineCount = 0;
  TEventRecord rec;
  if (!ReadCalRecordInto(CalPath(), hoverRecNum_, rec, "DShED1").ok()) return;
  try {
    lineCount += AddEventSummary(rec, day_, eventDetail, EventDetailBox);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"DShED2\"");
  }
  for (const auto& line : rec.Description) {
    if (line.empty() || IsUserTaggedText(line.view())) continue;
    eventDetail->Lines()->Add(line.str());
    ++lineCount;
  }
  const int lh = (rec.ItemFlags & ifHighlighted) ? 16 : 15;
  const int listHeight = EditList->Height();
  const int top = std::min(std::max(y, 0), std::max(0, listHeight - lineCount * 14 - 53));
  eventDetail->SetColor(PersonalConfig.DailyDetailColor);
  eventDetail->Font()->SetColor(LetterColor(rec.ColorLetter, CodeColor(255)));
  eventDetail->Font()->SetStyle((rec.ItemFlags & ifHighlighted) ? TFontStyles{fsBold} : TFontStyles{});
  EventDetailBox->SetColor(PersonalConfig.BorderColor);
  EventDetailBox->SetBounds(EditList->Width() - 270, EditList->Top() + top, 266, lineCount * lh + 26);
  eventDetail->SetBounds(3, 16, EventDetailBox->Width() - 7, EventDetailBox->Height() - 20);
  EventDetailBox->Show();
}

void TDayScreen::HideDayDetail() {
  hotItemIndex_ = -99;
  hoverOff_ = true;
  EventDetailBox->Hide();
}

std::string TDayScreen::LinePhone() const {
  const int i = CurrentLine();
  if (i < 0 || !EditList->Selected(i)) return {};
  const std::string& line = Line(i).Text;
  if (line.size() < 77) return {};
  return ExtractPhone(line.substr(40, 37));
}

void TDayScreen::UpdateDayDialButton(bool show, int minDigits) {
  dialBtn->Hide();
  dialBtn->SetHint("");
  if (!show || mode_ != M::kView) return;
  const std::string number = LinePhone();
  int digits = 0;
  for (char c : number) digits += c >= '0' && c <= '9';
  if (digits < minDigits) return;
  dialBtn->SetHint(calvenor::GetText(1377) + " " + number);
  dialBtn->Show();
}

void TDayScreen::dialBtnClick(TObject*) {
  const std::string number = LinePhone();
  int digits = 0;
  for (char c : number) digits += c >= '0' && c <= '9';
  if (digits < MinDialDigits) return;
  FormEntries.Dialler({true, number});
}

void TDayScreen::PopMenuPopup(TObject*) {
  PopMenuEdit->SetCaption(calvenor::GetText(1590));
  PopMenuDelete->SetCaption(calvenor::GetText(1591));
  PopMenuZip->SetCaption(calvenor::GetText(1592));
  popMenuHighlight->SetCaption("&" + calvenor::GetText(766));
  PopMenuClone->SetCaption(calvenor::GetText(1593));
  popMenuCompleted->SetCaption(calvenor::GetText(1689));
  PopMenuZip->SetVisible(!State.LogMode);
  PopMenuDelete->SetVisible(!State.LogMode);
  popMenuCompleted->SetVisible(true);
}

void TDayScreen::PopMenuCloneClick(TObject* Sender) {
  if (!DataFilesReachable() || !DayEditingAllowed()) return;
  if (Sender == popMenuHighlight) {
    popMenuCompletedClick(Sender);
    return;
  }
  selected_ = popupRecord_;
  TEditorRequest request;
  request.RecNum = popupRecord_;
  if (Sender == PopMenuClone) {
    request.CommandKey = 'C';
    request.CloneMode = true;
    (void)RunEditor(request);
  } else if (PersonalConfig.ZipOption == 0) {
    (void)ZipEventToLog(popupRecord_);
  } else {
    request.CommandKey = 'Z';
    request.ZipMode = true;
    (void)RunEditor(request);
  }
  DataChanged = 1;
  BuildDayList();
  selected_ = -1;
  commandKey_ = 0;
  Result.QueuedCommandKey = 0;
}

void TDayScreen::popMenuCompletedClick(TObject* Sender) {
  if (!DataFilesReachable() || !DayEditingAllowed()) return;
  if (ToggleDayItemFlag(popupRecord_, Sender == popMenuHighlight ? 0 : 1)) BuildDayList();
}

void TDayScreen::NewBtnClick(TObject* Sender) {
  commandKey_ = MakeLetter();
  if (mode_ == M::kView) {
    EditFromDayList(commandKey_, day_);
    if (day_ != Request.PrevSelectedDay) DataChanged = 1;
    BuildDayList();
  } else {
    OKbtnClick(Sender);
  }
}

void TDayScreen::zipEditBoxClick(TObject*) {
  if (mode_ != M::kZip) return;
  PersonalConfig.ZipOption = zipEditBox->Checked() ? 1 : 0;
  (void)WritePersonalConfig();
}

void TDayScreen::DayEditRcrdNumClick(TObject*) {
  RcrdNumEntry->Show();
  RcrdNumEntryLabel->Show();
  if (RcrdNumEntry->CanFocus()) RcrdNumEntry->SetFocus();
}

void TDayScreen::RcrdNumEntryExit(TObject*) {
  const std::string t = RcrdNumEntry->Text();
  int32_t n = 0;
  if (!t.empty() && t.size() < 9 && t.find_first_not_of("0123456789") == std::string::npos) n = std::atoi(t.c_str());
  selected_ = (n < 1 || n > lastRecord_) ? 0 : n;
}

std::string TDayScreen::SelectedLinesText() const {
  // The first 80 characters of each selected line, while the text stays
  // within the clipboard buffer of 8192 characters.
  std::string text;
  for (int i = 0; i < EditList->Count() && i < 256; ++i) {
    if (!EditList->Selected(i)) continue;
    const std::string& l = Line(i).Text;
    if (text.size() + std::min<size_t>(l.size(), 130) >= kClipboardBufferSize) break;
    text += l.substr(0, 80) + "\r\n";
  }
  return text;
}

void TDayScreen::DayEditCopyClick(TObject*) {
  if (EditList->SelCount() == 0) {
    std::unique_ptr<TBitmap> image(GetFormImage());
    if (image) SetClipboardBitmap(*image);
    return;
  }
  (void)CopyDayEvents(SelectedRecNums(), day_, false);
  SetClipboardText(SelectedLinesText());
}

void TDayScreen::DayEditCutClick(TObject*) {
  if (!DayEditingAllowed() || EditList->SelCount() == 0) return;
  const std::string text = SelectedLinesText();
  if (!CopyDayEvents(SelectedRecNums(), day_, true)) return;
  SetClipboardText(text);
  BuildDayList();
}

void TDayScreen::DayEditPasteClick(TObject*) {
  if (!DayEditingAllowed()) return;
  if (State.LogMode) {
    Warn(1644);
    return;
  }
  const int time = EditList->SelCount() == 1 ? Line(CurrentLine()).BeginTime : 0;
  if (PasteDayEvents(day_, time) > 0) BuildDayList();
}

void TDayScreen::DayHelpClick(TObject*) {
  int context = 0;
  switch (mode_) {
    case M::kView:
    case M::kJobs: context = 302; break;
    case M::kEdit: context = 304; break;
    case M::kDelete: context = 306; break;
    case M::kToDo: context = 307; break;
    case M::kRecurring: context = 309; break;
    case M::kZip: context = 310; break;
    case M::kClone: context = 314; break;
    default: break;
  }
  try {
    (void)HelpCommand(HELP_CONTEXT, context);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"EDHLP\"");
  }
}

void TDayScreen::DayPrintDetailClick(TObject*) {
  if (!DataFilesReachable()) return;
  PrintDialog1->SetOptions(poPageNums | poSelection | poWarning);
  if (!PrintDialog1->Execute()) return;
  try {
    PrintDetail(PrintDialog1->PrintRange() == prSelection);
  } catch (const std::exception& e) {
    Screen()->SetCursor(crDefault);
    printing_ = false;
    ShowExceptionError(e, "\"ERDSPR\"");
  }
}

void TDayScreen::PrintDetail(bool selectionOnly) {
  TPrinter* p = Printer();
  p->SetOrientation(poPortrait);
  Screen()->SetCursor(crHourGlass);
  printing_ = true;
  TFont* font = p->Canvas()->Font();
  font->SetStyle({});
  font->SetPitch(fpFixed);
  if (!p->Printing() && !p->BeginDoc()) {
    printing_ = false;
    Screen()->SetCursor(crDefault);
    return;
  }
  FixPrinterFont(p);
  {
    // The page frame of the printed reports, with the time stamp of a plain
    // listing page printed today.
    ScopedRestore type(HuntParams.ReportType, uint8_t(hrListing));
    ScopedRestore from(Listing.ListFromDate, int32_t(State.Today));
    PrintEventList();
  }
  font->SetName("courier new");
  font->SetSize(11);
  DrawDayHeader();
  const int pageLines = 48;
  const int lineHeight = int(p->PageHeight() / 54);
  const int top = int(p->PageHeight() * 0.132802124833997);
  int lineNo = 1;
  for (int i = 0; i < EditList->Count(); ++i) {
    if (selectionOnly && !EditList->Selected(i)) continue;
    font->SetName("courier new");
    font->SetSize(11);
    font->SetPitch(fpFixed);
    font->SetStyle({});
    p->Canvas()->TextOut(4, top + (lineNo - 1) * lineHeight, Line(i).Text.substr(0, 80));
    if (++lineNo >= pageLines) {
      p->NewPage();
      lineNo = 1;
      DrawDayHeader();
    }
  }
  p->EndDoc();
  Screen()->SetCursor(crDefault);
  printing_ = false;
}

void TDayScreen::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  hoverOff_ = false;
  if ((ctrl || alt) && !DataFilesReachable()) return;
  clickedField_ = 0;
  const uint16_t key = Key;
  bool pickKey = false;
  const bool listFocused = EditList->Focused();
  switch (key) {
    case VK_UP:
    case VK_DOWN:
      if (ctrl) {
        MoveDayDate(key == VK_UP ? -7 : 7);
        Key = 0;
      } else if (!listFocused && EditList->Count() > 0) {
        SelectOnly(std::clamp(CurrentLine(), 0, EditList->Count() - 1));
        if (EditList->CanFocus()) EditList->SetFocus();
      } else if (EditList->Count() > 0 && EditList->SelCount() == 0) {
        // Nothing selected yet (the list opens so): the key selects the
        // current line, so that Enter and Delete act on a line the user sees.
        SelectOnly(std::clamp(CurrentLine(), 0, EditList->Count() - 1));
        hotItemIndex_ = CurrentLine();
        Key = 0;
      } else {
        // The detail box follows the line the key moves to.
        const int next = CurrentLine() + (key == VK_UP ? -1 : 1);
        hotItemIndex_ = CurrentLine();
        hoverRecNum_ = 0;
        if (next >= 0 && next < EditList->Count()) {
          hoverRecNum_ = Line(next).RecNum;
          detailY_ += key == VK_UP ? -17 : 17;
          if (hoverRecNum_ >= 1 && hoverRecNum_ <= lastRecord_ + 1)
            ShowDayDetail(detailX_, detailY_ - 10);
          else
            HideDayDetail();
        }
      }
      pickKey = true;
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (mode_ == M::kRecurring) break;
      if (key == VK_NEXT && mode_ == M::kZip &&
          YearOf(day_) * 12 + MonthOf(day_) >= YearOf(State.Today) * 12 + MonthOf(State.Today))
        break;
      MoveDayDate(key == VK_PRIOR ? -30 : 30);
      Key = 0;
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (mode_ == M::kRecurring) break;
      if (key == VK_RIGHT && mode_ == M::kZip && day_ >= State.Today) break;
      MoveDayDate(key == VK_LEFT ? -1 : 1);
      Key = 0;
      break;
    case VK_HOME:
      if (mode_ != M::kRecurring) MoveDayDate(9);
      Key = 0;
      break;
    case VK_F1:
    case VK_F2:
    case VK_F3:
    case VK_F4:
    case VK_F5:
      if (ctrl) {
        TMenuItem* items[] = {DaySortChron, DaySortEmp, DaySortProj, DaySortDesc, DaySortCat};
        DaySortClick(items[key - VK_F1]);
        Key = 0;
      }
      break;
    case VK_RETURN:
      pickKey = true;
      Key = 0;
      if (RcrdNumEntry->Focused()) {
        RcrdNumEntryExit(RcrdNumEntry);
        OKbtnClick(OKbtn);
      } else if (EditList->Count() > 0 && CurrentLine() >= 0 && EditList->Selected(CurrentLine()) &&
                 !(mode_ == M::kDelete && !listFocused)) {
        EditListDblClick(EditList);
      } else {
        OKbtnClick(OKbtn);
      }
      return;
    case VK_DELETE:
      if (!DayEditingAllowed()) break;
      if (shift)
        DayEditCutClick(nullptr);
      else if (mode_ != M::kToDo) {
        deleteAction_ = true;
        EditListDblClick(EditList);
        deleteAction_ = false;
      }
      Key = 0;
      break;
    case VK_INSERT:
      if (ctrl)
        DayEditCopyClick(nullptr);
      else if (shift)
        DayEditPasteClick(nullptr);
      else if (mode_ != M::kToDo) {
        Result.QueuedCommandKey = MakeLetter();
        OKbtnClick(OKbtn);
        return;
      }
      Key = 0;
      break;
    case VK_ESCAPE:
      Key = 0;
      CancelScreen();
      return;
    default:
      if (ctrl && key == uint16_t(UpperCommandLetter(721, 1))) {
        DayPrintDetailClick(nullptr);
        Key = 0;
      } else if (key == 44) {
        DayPrintDetailClick(nullptr);
        Key = 0;
      } else if (ctrl && key == uint16_t(UpperCommandLetter(1499, 0))) {
        FormEntries.Calculator();
        Key = 0;
      } else if (GenLedgerMode && !ctrl && key == uint16_t(UpperCommandLetter(1655, 0))) {
        clearedAction_ = true;
        EditListDblClick(EditList);
        clearedAction_ = false;
        Key = 0;
      } else if (ctrl && key == 'A' && mode_ == M::kView) {
        Switches.AlternateSort = !Switches.AlternateSort;
        BuildDayList();
        Key = 0;
      } else if (!ctrl && !alt && key >= 'A' && key <= 'Z') {
        const char own = mode_ == M::kToDo     ? CommandLetter(269, 0)
                         : mode_ == M::kDelete ? CommandLetter(272, 0)
                         : mode_ == M::kZip    ? CommandLetter(273, 0)
                         : mode_ == M::kEdit   ? EditLetter()
                                               : 0;
        if (own != 0 && char(key) == UpperChar(own)) {
          Key = 0;
          CancelScreen();
          return;
        }
      }
      break;
  }
  NoteShownDay(day_);
  UpdateRightBtn();
  if (!State.CompactMode) UpdateDayDialButton(false, MinDialDigits);
  if (mode_ == M::kEdit || mode_ == M::kDelete) OKbtn->SetEnabled(pickKey);
}

void TDayScreen::FormKeyPress(TObject*, char& Key) {
  if (mode_ != M::kView && mode_ != M::kJobs) return;
  const int keep = CurrentLine();
  const char c = UpperChar(Key);
  Result.QueuedCommandKey = 0;
  const char make = UpperChar(MakeLetter()), edit = UpperChar(EditLetter());
  if ((c != ' ' && c != make && c != edit) || !DayEditingAllowed()) {
    for (int t : {272, 269, 268, 273, 277, 278, 264, 263})
      if (c == UpperCommandLetter(t, 0)) Result.QueuedCommandKey = c;
    if (c == '+' || c == '-') Result.QueuedCommandKey = c;
  } else if (c == make) {
    commandKey_ = c;
    EditFromDayList(c, day_);
    if (day_ != Request.PrevSelectedDay) DataChanged = 1;
    BuildDayList();
  } else if (c == edit) {
    const int32_t r = SelectedLineRecNum();
    if (EditList->SelCount() == 1 && CurrentLine() > 0 && r > 0) {
      TEditorRequest request;
      request.CommandKey = EditLetter();
      request.RecNum = r;
      (void)RunEditor(request);
      BuildDayList();
    } else {
      Result.QueuedCommandKey = c;
    }
  } else if (c == ' ') {
    if (EditList->SelCount() == 1 && SelectedLineRecNum() > 0)
      EditListDblClick(EditList);
    else
      Result.QueuedCommandKey = ' ';
  }
  const bool employeeKey = (c >= '0' && c <= '9') || c == '`' || c == UpperCommandLetter(276, 0);
  if (employeeKey && !Switches.KeepOwnPeople && !State.OwnInitialsOnly) {
    // The views narrowed to one employee slot (0 everybody), or the filter
    // dialog for a slot without initials.
    Records.ViewFilter.PersonFilter.clear();
    const int slot = c == '`' ? State.CurrentUserSlot : (c >= '0' && c <= '9') ? c - '0' : -1;
    const bool known = slot == 0 || (slot >= 1 && slot <= 50 && !MainConfig.EmployeeInitials[size_t(slot - 1)].empty());
    if (known && (slot != State.ViewEmployeeIndex || !State.ViewEmployeeInitials.empty())) {
      State.ViewEmployeeIndex = slot;
      State.ViewEmployeeInitials.clear();
      RepaintViews = 1;
    } else if (!known && slot != State.ViewEmployeeIndex) {
      FormEntries.ViewFilter({});
      RepaintViews = 1;
    }
    BuildDayList();
  } else if (employeeKey) {
    State.ViewEmployeeIndex = State.CurrentUserSlot;
    State.ViewEmployeeInitials.clear();
    Records.ViewFilter.PersonFilter.clear();
    RepaintViews = 0;
  }
  Key = 0;
  if (Result.QueuedCommandKey != 0) {
    commandKey_ = Result.QueuedCommandKey;
    closing_ = true;
    selected_ = -1;
    Close();
    return;
  }
  if (EditList->Count() > 0 && keep >= 0) EditList->SetItemIndex(std::min(keep, EditList->Count() - 1));
}

void TDayScreen::Timer1Timer(TObject*) {
  if (State.CompactMode) return;
  TPlaceKeeper place(PersonalConfig.DayScreenWindow, kHeightTopLeft);
  if (Width() == formWidth_ && Height() == formHeight_ && Top() == place.Top() && Left() == place.Left()) return;
  formHeight_ = Height();
  place.Keep({Left(), Top(), 0, formHeight_});
  SetBounds(place.Left(), place.Top(), formWidth_, formHeight_);
  EditList->SetHeight(RoundAway(formHeight_ - State.FrameHeightExtra - State.FontHeightExtra - 145));
  (void)WritePersonalConfig();
}

TDayScreenResult ShowDayScreen(const TDayScreenRequest& request) {
  TModalForm<TDayScreen> form(nullptr);
  form->Request = request;
  // An opener that gives no day to go back to (the day button) gets the day
  // it opens on: Cancel never leaves the views without a day.
  if (form->Request.PrevSelectedDay <= 0) form->Request.PrevSelectedDay = request.Day;
  form.ShowModal();
  if (!FormAlive(form.Form())) return TDayScreenResult{};
  TDayScreenResult result = form->Result;
  result.Day = form->Day();
  return result;
}

}  // namespace calvenor
