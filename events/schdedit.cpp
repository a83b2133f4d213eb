/*
 * Builds and runs the modal window in which one calendar or log item is entered or changed.
 * RunEventEditor copies a request into shared opener state, shows the form kept in SchedEdit and
 * gathers the answers. A showing goes through LoadRecord, which puts a new item's presets or a
 * stored, locked record in Records.EventRec, then FillControls, which copies that record to the
 * boxes in a fixed order, and ends in FormClose, which drops the lock and the modes. Between them,
 * handlers change the layout with the item's type, show hints and paint the time line. Free
 * functions ahead of the form handle people slots, lookup lists and pixel-to-time arithmetic
 * without needing the window.
 */
#include "events/catfile.h"
#include "events/schdedit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "core/accounts.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/desk.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/textutil.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/categories.h"
#include "events/conflicts.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/notices.h"
#include "events/writer.h"
#include "platform/files.h"

namespace calvenor {

using namespace platform;

// Shared between the code that opens the editor and the form: presets go in, answers come out.
// RunEventEditor resets the values that belong to one showing, while the stale flags for the lists
// stay set across showings until the matching Fill method has read its file with success.
TEditorOpener EditorOpener;

// Moves the flags of the table editors from State to EditorOpener. The exchange clears the source,
// so one change leads to one refill, and a flag that is already set in EditorOpener is not cleared
// here. FillListsAndPeople has to call this before it tests the category and account flags.
void TakeTableEditorSaves() {
  if (std::exchange(State.AccountListStale, false)) EditorOpener.AccountListStale = true;
  if (std::exchange(State.CategoryListStale, false)) EditorOpener.CategoryListStale = true;
}
// The one editor form, null until EnsureSchedEdit makes it and again after FreeSchedEdit. It is
// kept between showings, so boxes, colours and positions of the last item are still there when
// FormShow starts.
TSchedEdit* SchedEdit = nullptr;

namespace {

// The client size of the normal layout. The constructor sets it and SizeEditorWindow sets it again
// at each normal showing, because a compact showing leaves the same window much smaller.
constexpr int kFormWidth = 634;
constexpr int kFormHeight = 458;
constexpr TColor kYellow = clYellow;


// The cast to unsigned char is needed because toupper is undefined for negative values, which
// letters above 127 become where char is signed. Empty text gives 0, so callers that compare two
// results must rule out 0 themselves, as PaintTimeLine does.
char FirstUpper(std::string_view s) {
  return s.empty() ? char(0) : char(std::toupper(static_cast<unsigned char>(s[0])));
}

// A group box with its inner control placed at the usual spot.
TGroupBox* NewBox(TWinControl* parent, int left, int top, int width, int height) {
  // The parent is also the owner, which frees its components when it goes, so nothing made here is
  // deleted by hand. The same holds for NewIn.
  auto* box = new TGroupBox(parent);
  box->SetParent(parent);
  box->SetBounds(left, top, width, height);
  return box;
}

// Coordinates are relative to the parent: a control at 4, 18 in a box at 6, 20 appears at 10, 38
// of the form. Moving a box therefore carries its controls along, which the layout methods rely
// on.
template <class C>
C* NewIn(TWinControl* parent, int left, int top, int width, int height) {
  auto* c = new C(parent);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

// Gives the item a name but no caption; FillCaptionsAndStamp sets the captions at each showing.
TMenuItem* NewItem(TComponent* owner, TMenuItem* parent, const std::string& name) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  parent->Add(item);
  return item;
}

// True when the box named for the alarm holds hours instead of an alarm time. A zip showing uses
// the hours although the schedule is in use, so LogMode alone does not tell which meaning the text
// has.
bool IsLogOrZip() { return State.LogMode || WriterState.ZipMode; }

// The control and its boxes are visible on the form (the form itself may
// still be on its way to the screen).
bool VisibleOnForm(const TControl* c) {
  // Asking the control alone is not enough: SetBoxesForType hides EndDateBox while EndDate inside
  // it still counts as visible. The walk therefore checks each parent and stops at the form.
  // FillControls and FocusByOrigin use it before they give a box the focus.
  for (; c != nullptr && dynamic_cast<const TForm*>(c) == nullptr; c = c->Parent())
    if (!c->Visible()) return false;
  return true;
}

// The pictures of the three tool buttons, 16 x 16 on a see-through ground.
constexpr TColor kSeeThrough = clFuchsia;

// Paints the ground in kSeeThrough, which EndToolPicture later declares transparent. A picture has
// to call both, in that order, and cannot use that colour for its own shapes.
TCanvas* StartToolPicture(TBitmap& picture) {
  picture.SetSize(16, 16);
  TCanvas* c = picture.Canvas();
  c->Brush()->SetColor(kSeeThrough);
  c->FillRect(TRect{0, 0, 16, 16});
  c->Pen()->SetWidth(1);
  return c;
}

void EndToolPicture(TBitmap& picture) {
  picture.SetTransparentColor(kSeeThrough);
  picture.SetTransparent(true);
}

// The colour button: four colour patches in a frame.
void DrawColorPicture(TBitmap& picture) {
  TCanvas* c = StartToolPicture(picture);
  c->Pen()->SetColor(clBlack);
  const TColor patches[4] = {clRed, clYellow, clLime, clBlue};
  for (int i = 0; i < 4; ++i) {
    // i % 2 is the column and i / 2 the row. Patch 3 gives x = 8 and y = 8 and is drawn to 15,
    // patch 0 runs from 1 to 8, so the four patches meet without a gap inside the 16 pixels.
    const int x = 1 + (i % 2) * 7, y = 1 + (i / 2) * 7;
    c->Brush()->SetColor(patches[i]);
    c->Rectangle(x, y, x + 7, y + 7);
  }
  EndToolPicture(picture);
}

// The calculator button: a case with a display and three rows of keys.
void DrawCalculatorPicture(TBitmap& picture) {
  TCanvas* c = StartToolPicture(picture);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clSilver);
  c->Rectangle(2, 0, 14, 16);
  c->Brush()->SetColor(clMoneyGreen);
  c->Rectangle(4, 2, 12, 6);
  c->Brush()->SetColor(clNavy);
  // The keys are 2 pixels square, 3 apart. The last one, row 2 and column 2, fills 10, 13 to 12,
  // 15 and so stays inside the case, which is drawn to 14, 16.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) c->FillRect(TRect{4 + col * 3, 7 + row * 3, 6 + col * 3, 9 + row * 3});
  EndToolPicture(picture);
}

// The time-slip button: a stopwatch with its crown and hands.
void DrawStopwatchPicture(TBitmap& picture) {
  TCanvas* c = StartToolPicture(picture);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{6, 0, 10, 2});
  c->FillRect(TRect{7, 2, 9, 4});
  c->Brush()->SetColor(clWhite);
  c->Ellipse(1, 3, 15, 16);
  c->Pen()->SetColor(clRed);
  c->MoveTo(8, 9);
  c->LineTo(8, 5);
  c->Pen()->SetColor(clBlack);
  c->MoveTo(8, 9);
  c->LineTo(11, 11);
  EndToolPicture(picture);
}

}  // namespace

// The widest range of days for a recurring item. LoadRecord starts RecurRangeBegin and
// RecurRangeEnd from these two and, in RecurringListMode, writes them as a new item's dates. The
// dates are cast to int16_t there, so a changed bound must still fit 16 bits.
int32_t RecurRangeFirstDay() { return DayNumberOfDate(1985, 1, 1); }
int32_t RecurRangeLastDay() { return DayNumberOfDate(2070, 12, 31); }

// Builds the name under which LoadRecord locks one record. Folder and extension are dropped and
// the stem is put in capitals, so "data/sched.daf" with record 12 gives "REC-SCHED-12". Stations
// that reach the file by different paths thus arrive at the same name.
std::string EditorLockName(std::string_view dafPath, int32_t recNum) {
  std::string stem = std::filesystem::path(std::string(dafPath)).stem().string();
  return "REC-" + UpperCaseStr(stem) + "-" + std::to_string(recNum);
}

// ---------------------------------------------------------------------------
// People

std::vector<std::string> SplitEmployeeText(std::string_view text, char separator, TEventRecord& rec) {
  // Fills the people slots of the record from typed or filter text and returns the pieces it could
  // not take. Pieces longer than 3 characters are refused without using up a slot: "AB,SMITH,CD"
  // stores AB and CD and returns SMITH. Only the first 60 characters are read, the limit of the
  // Emplye box. Blank text returns before the record is touched, so its people stay.
  std::vector<std::string> refused;
  std::string source = TrimStr(text.substr(0, 60));
  if (source.empty()) return refused;
  std::vector<std::string> pieces;
  if (separator == 0) separator = ',';
  size_t start = 0;
  // The test includes start equal to the size, so text that ends in a separator gives one last
  // empty piece. For "AB," the second round starts at 3, finds nothing, adds an empty piece and
  // leaves; the loop below skips it.
  while (start <= source.size()) {
    const size_t at = source.find(separator, start);
    pieces.push_back(TrimStr(source.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  size_t slot = 0;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (piece.size() > 3) {
      refused.push_back(piece);
      continue;
    }
    // When the slots are full the rest of the pieces is neither stored nor reported as refused.
    if (slot >= rec.Employees.size()) break;
    rec.Employees[slot++] = piece;
  }
  // Blanks what an earlier, longer list left behind: AB, CD, EF overwritten with "XY" leaves XY
  // alone. When no piece was stored, slot is 0 and the old people stay.
  for (; slot < rec.Employees.size() && slot > 0; ++slot) rec.Employees[slot] = "";
  return refused;
}

// Returns the first unknown person's slot counted from 1, or 0 when all are known. Group codes
// count as known too, and the comparison is exact, so letter case matters. Later unknown people
// are not seen until the first one is dealt with.
int FindUnknownEmployee(const TEventRecord& rec, const TMainConfig& config) {
  for (size_t i = 0; i < rec.Employees.size(); ++i) {
    const std::string p = rec.Employees[i].str();
    if (p.empty()) continue;
    bool known = false;
    for (const auto& e : config.EmployeeInitials)
      if (e.str() == p) known = true;
    for (const auto& g : config.GroupCodes)
      if (g.str() == p) known = true;
    if (!known) return int(i) + 1;
  }
  return 0;
}

// Takes the slot counted from 1, as FindUnknownEmployee returns it, and moves the later people
// down to leave no gap: slot 2 of AB, CD, EF gives AB, EF. A number outside 1 to 15 changes
// nothing, so 0 for "all known" does no harm.
void RemoveEmployeeSlot(TEventRecord& rec, int slot) {
  if (slot < 1 || slot > 15) return;
  for (size_t i = size_t(slot - 1); i + 1 < rec.Employees.size(); ++i) rec.Employees[i] = rec.Employees[i + 1];
  rec.Employees[14] = "";
}

// Builds the drop-down lines: first "initials: name", then "code: members..." for the groups. At
// most four members of a group are shown, and the dots are added whether or not there are more.
// Empty entries of the office record are skipped, so a line's position is not the employee's
// number.
std::vector<std::string> EmployeeListLines() {
  std::vector<std::string> lines;
  for (size_t i = 0; i < 50; ++i) {
    const std::string initials = MainConfig.EmployeeInitials[i].str();
    if (initials.empty()) continue;
    lines.push_back(initials + ": " + MainConfig.EmployeeNames[i].str().substr(0, 25));
  }
  for (size_t g = 0; g < 20; ++g) {
    const std::string code = MainConfig.GroupCodes[g].str();
    if (code.empty()) continue;
    std::string line = code + ": " + MainConfig.GroupMembers[g][0].str();
    for (size_t m = 1; m < 4; ++m) {
      const std::string member = MainConfig.GroupMembers[g][m].str();
      if (!member.empty()) line += "," + member;
    }
    lines.push_back(line + "...");
  }
  return lines;
}

// Writes the filled slots with commas between them, a form that SplitEmployeeText reads back. An
// empty first slot leaves a leading comma, which the splitter skips as an empty piece.
std::string JoinEmployees(const TEventRecord& rec) {
  std::string text = rec.Employees[0].str();
  for (size_t i = 1; i < rec.Employees.size(); ++i) {
    const std::string p = rec.Employees[i].str();
    if (!p.empty()) text += "," + p;
  }
  return text;
}

// ---------------------------------------------------------------------------
// Lookup lists

bool ReadPayeeList(std::vector<std::string>& lines) {
  // Reads the payee cards for the drop-down. The output list is replaced only at the very end, so
  // after false the caller still has its old lines. Counting starts at 1, which leaves out record
  // 0 of the index.
  const std::string dai = FindFileNoCase(Paths.DataDir.view(), "PAYEE.DAI");
  if (dai.empty()) return false;
  RecordScan index;
  if (!index.Open(dai, TCardIndexEntry::kSize).ok()) return false;
  RecordScan names;
  const bool withNames = State.ShowClientNumbers;
  // The name file is needed only when names are shown beside the numbers. Record n of PAYEE.DAE
  // belongs to record n of PAYEE.DAI, so the two files are read in step.
  if (withNames) {
    const std::string dae = FindFileNoCase(Paths.DataDir.view(), "PAYEE.DAE");
    if (dae.empty() || !names.Open(dae, TCardNameEntry::kSize).ok()) return false;
  }
  std::vector<std::string> out;
  for (int64_t n = 1; n < index.Count(); ++n) {
    const uint8_t* bytes = index.Record(n);
    if (bytes == nullptr) break;
    TCardIndexEntry entry;
    DecodeRecord(bytes, entry);
    // Either of two flag bits, 2 or 4, makes a card closed. The mark goes on as the last
    // character, with a blank for open cards, so each line has one; FillProjectList tests the same
    // last character on the project names.
    const bool closed = State.MarkClosedCards && (entry.Flags & (2 | 4)) != 0;
    const char mark = closed ? char(254) : ' ';
    std::string line = entry.CardId.str();
    if (withNames) {
      TCardNameEntry name;
      if (const uint8_t* nb = names.Record(n)) DecodeRecord(nb, name);
      // Cut to 29 characters before the mark is added, so that a long name cannot push the mark
      // off the line.
      line = (line + ": " + name.DisplayName.str()).substr(0, 29);
    }
    out.push_back(line + mark);
  }
  lines = std::move(out);
  return true;
}

// Picks the categories that suit the type in the box, in the order of the table. The caller's
// lines are replaced only after the whole table has been read, and stay as they were when the file
// cannot be read.
bool ReadCategoryList(std::string_view typeText, std::vector<std::string>& lines) {
  std::vector<TCategoryRecord> table;
  if (!ReadCategoryFile(table)) return false;
  char wanted = typeText.empty() ? char(0) : typeText[0];
  // The box holds a type name from the text table while the categories hold State.IncomeLetter or
  // State.ExpenseLetter, so the first letter is translated before the comparison. The blank added
  // to the text makes sure there is a first character even when the text is empty.
  if (wanted == FirstUpper(calvenor::GetText(205)) || wanted == (calvenor::GetText(205) + " ")[0]) wanted = State.IncomeLetter;
  if (wanted == (calvenor::GetText(206) + " ")[0]) wanted = State.ExpenseLetter;
  const char kind788 = (calvenor::GetText(788) + " ")[0];
  const char kind789 = (calvenor::GetText(789) + " ")[0];
  const bool adjustment = BoxTypeIs(typeText, etAdjustment);
  std::vector<std::string> out;
  for (const TCategoryRecord& cat : table) {
    const char letter = cat.TypeLetter;
    bool listed = false;
    // The log lists the categories of the type's own letter. An adjustment may use both income and
    // expense categories, and the ledger mode takes each kind but the one of text 788. The
    // schedule ignores the type and lists the kind of text 789, plus that of 788 with
    // ZipCategoryFill.
    if (State.LogMode) {
      listed = letter == wanted ||
               (adjustment && (letter == State.ExpenseLetter || letter == State.IncomeLetter)) ||
               (GenLedgerMode && letter != kind788);
    } else {
      listed = letter == kind789 || (Switches.ZipCategoryFill && letter == kind788);
    }
    // The test for 0 matters with an empty type box: wanted may then be 0 and would match
    // categories that have no letter.
    if (!listed || letter == 0) continue;
    const std::string code = TrimStr(cat.Code.str());
    if (code.empty() || code == "\"") continue;
    out.push_back(CategoryPickLine(cat));
  }
  lines = std::move(out);
  return true;
}

bool ReadAccountList(std::vector<std::string>& codes) { return ReadAccountCodes(codes); }

// ---------------------------------------------------------------------------
// Time line arithmetic

int TimeLineTimeAt(int x) {
  // Turns a pixel of the time line into hhmm, rounded down to a quarter. An hour is 10 pixels wide
  // and midnight is at 17; an odd x first moves up to the next even one. x = 102 gives 8.5 hours
  // and 830; x = 99 becomes 100, 8.3 hours, 18 minutes, cut to 15, so 815. The callers keep x
  // between 18 and 258, and 258 gives 2400.
  if (x % 2 != 0) x += 1;
  const double hours = (x - 17) * 0.1;
  // The small addend keeps a product that falls just short of a whole minute in floating point
  // from being cut to the minute before, which could move the result to an earlier quarter.
  int m = int(std::trunc((hours - std::trunc(hours)) * 60.0 + 1e-9));
  m -= m % 15;
  return int(std::trunc(hours)) * 100 + int(std::lround(m / 15.0)) * 15;
}

// The way back from TimeLineTimeAt: 830 gives 17 + 85 = 102. Times outside 0 to 2400 are pulled to
// the nearer end, so the result stays between 17 and 257.
int TimeLinePixelOf(int t) {
  if (t < 0) t = 0;
  if (t > 2400) t = 2400;
  return 17 + int(std::lround(10.0 * (t / 100 + (t % 100) / 60.0)));
}

// ---------------------------------------------------------------------------
// The form

TSchedEdit::TSchedEdit(TComponent* AOwner) : TForm(AOwner) {
  // Runs once for the life of the form; what changes from item to item is set in FormShow.
  // BuildControls has to come before BindFieldHandlers, which needs the controls to exist. Scaling
  // is off because the bounds in this code are plain pixels.
  SetBorderStyle(bsSingle);
  SetScaled(false);
  Font()->SetName("Arial");
  Font()->SetHeight(-15);
  SetShowHint(true);
  BuildControls();
  BindFieldHandlers();
  SetClientWidth(kFormWidth);
  SetClientHeight(kFormHeight);
  OnShow = [this](TObject* s) { FormShow(s); };
  // The window's close box (or the window manager's close key) leaves the
  // editor as its Cancel button does: typed changes are dropped only when
  // the user agrees, and the opener sees a cancelled editor.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    // closingItself_ means the form has already settled that it closes, as FormShow does after a
    // failed load; asking again would only get in the way. Otherwise the Cancel path runs with
    // CancelBtn as sender, and the window closes only if that path has set closingItself_.
    if (closingItself_ || QuitRequested()) return;
    OKBtnClick(CancelBtn);
    CanClose = closingItself_;
  };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MiscBoxMouseMove(s, sh, x, y); };
}

// Creates the controls once, at the places of the normal layout and without captions. Some boxes
// share a place, such as PayeeBox and TaxRateBox on the row at 358, and depend on SetLedgerBoxes
// to show the right one. A control that a layout method moves must be put back by the other
// layouts, since the form is used again.
void TSchedEdit::BuildControls() {
  MakeMenu = new TMainMenu(this);
  MakePrint = NewItem(this, MakeMenu->Items(), "MakePrint");
  MakePrintEvent = NewItem(this, MakePrint, "MakePrintEvent");
  MakePrintEvent->SetShortCut(ShortCut('P', {ssCtrl}));
  MakePrintJob = NewItem(this, MakePrint, "MakePrintJob");
  MakePrintJob->SetShortCut(ShortCut('J', {ssCtrl}));
  MakeEdit = NewItem(this, MakeMenu->Items(), "MakeEdit");
  MakeEditCut = NewItem(this, MakeEdit, "MakeEditCut");
  MakeEditCopy = NewItem(this, MakeEdit, "MakeEditCopy");
  MakeEditPaste = NewItem(this, MakeEdit, "MakeEditPaste");
  MenuTimer = NewItem(this, MakeMenu->Items(), "MenuTimer");
  MenuTimer->SetVisible(false);
  MakeHelp = NewItem(this, MakeMenu->Items(), "MakeHelp");
  SetMenu(MakeMenu);

  // Top row: dates and type; the job box sits over the description's left.
  BeginDateBox = NewBox(this, 6, 20, 94, 49);
  BeginDate = NewIn<TMaskEdit>(BeginDateBox, 4, 18, 86, 24);
  BeginDate->SetMaxLength(20);
  EndDateBox = NewBox(this, 102, 20, 94, 49);
  EndDate = NewIn<TMaskEdit>(EndDateBox, 4, 18, 86, 24);
  EndDate->SetMaxLength(20);
  // The type box is wide enough for a type name such as "Appointment" whole
  // beside its drop-down button, and ends where the people box of the wide
  // description begins.
  EventTypeBox = NewBox(this, 198, 20, 108, 49);
  EventType = NewIn<TComboBox>(EventTypeBox, 4, 18, 100, 24);
  for (TControl* c : std::initializer_list<TControl*>{BeginDate, EndDate, EventType}) c->Font()->SetHeight(-13);
  EventType->SetMaxLength(20);
  EventType->OnChange = [this](TObject* s) { EventTypeChange(s); };
  // Remembers the type on entering the box. EventTypeChange uses it to refill a box that was
  // emptied and to tell a real change of type from a repeated event.
  EventType->OnEnter = [this](TObject*) { EntryTypeText = EventType->Text(); };

  // Second row: project; third: people.
  ProjectBox = NewBox(this, 6, 76, 284, 49);
  Project = NewIn<TComboBox>(ProjectBox, 6, 18, 130, 24);
  Project->SetSorted(true);
  // The same 12 characters to which NewItemProject cuts a project.
  Project->SetMaxLength(12);
  ProjectBalLabel = NewIn<TLabel>(ProjectBox, 142, 22, 136, 18);
  ProjectBalLabel->SetAutoSize(false);
  ProjectBalLabel->Hide();

  EmployeeBox = NewBox(this, 6, 132, 275, 77);
  Emplye = NewIn<TEdit>(EmployeeBox, 6, 18, 263, 24);
  Emplye->SetMaxLength(60);
  EmplyeNameList = NewIn<TLabel>(EmployeeBox, 6, 46, 68, 28);
  EmplyeNameList->SetAutoSize(false);
  EmplyeNameList->SetWordWrap(true);
  EmplyeNameList->Font()->SetHeight(-11);
  EmplyeList = NewIn<TComboBox>(EmployeeBox, 76, 46, 193, 24);

  // Time row, then the time line with the category in the same place.
  BeginTimeBox = NewBox(this, 6, 212, 88, 49);
  BeginTime = NewIn<TMaskEdit>(BeginTimeBox, 6, 18, 76, 24);
  BeginTime->SetMaxLength(8);
  EndTimeBox = NewBox(this, 98, 212, 92, 49);
  EndTime = NewIn<TMaskEdit>(EndTimeBox, 6, 18, 80, 24);
  EndTime->SetMaxLength(12);
  AlarmTimeBox = NewBox(this, 194, 212, 96, 49);
  AlarmTime = NewIn<TMaskEdit>(AlarmTimeBox, 6, 18, 84, 24);
  AlarmTime->SetMaxLength(8);

  CatLabel = NewIn<TLabel>(this, 8, 271, 70, 18);
  Category = NewIn<TComboBox>(this, 82, 267, 208, 24);
  Category->SetDropDownCount(20);

  TimeLineBox = NewIn<TShape>(this, 5, 266, 274, 29);
  TimeLineBox->Hide();
  TimeLine = NewIn<TImage>(this, 4, 265, 275, 29);
  TimeLine->Hide();
  TimeLine->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    TimeLineMouseDown(s, b, sh, x, y);
  };
  TimeLine->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { TimeLineMouseMove(s, sh, x, y); };
  TimeLine->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    TimeLineMouseUp(s, b, sh, x, y);
  };

  // Description on the right.
  DescriptionBox = NewBox(this, 306, 74, 321, 217);
  Description = NewIn<TMemo>(DescriptionBox, 4, 18, 313, 195);
  Description->Font()->SetName("Courier New");
  Description->Font()->SetSize(10);
  Description->SetScrollBars(ssVertical);
  // Enter begins a new line of the description (the other boxes move on).
  Description->SetWantReturns(true);
  Description->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MiscBoxMouseMove(s, sh, x, y); };
  zipLabel = NewIn<TLabel>(DescriptionBox, 1, 1, 12, 14);
  zipLabel->Hide();

  JobBox = NewBox(this, 306, 20, 110, 49);
  JobNum = NewIn<TMaskEdit>(JobBox, 6, 18, 98, 24);
  JobBox->Hide();

  // The misc box at the bottom (schedule layout).
  MiscBox = NewBox(this, 4, 296, 623, 115);
  MiscBox->Font()->SetHeight(-13);
  MiscBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MiscBoxMouseMove(s, sh, x, y); };
  SubDateBox = NewBox(MiscBox, 4, 10, 106, 49);
  SubDate1 = NewIn<TMaskEdit>(SubDateBox, 6, 18, 94, 24);
  SubDate1->SetMaxLength(20);
  PriorityLabel = NewIn<TLabel>(MiscBox, 6, 70, 60, 18);
  Priority = NewIn<TMaskEdit>(MiscBox, 70, 66, 24, 24);
  Priority->SetMaxLength(1);
  PrivateBtn = NewIn<TCheckBox>(MiscBox, 118, 12, 106, 18);
  RecurCheckBox = NewIn<TCheckBox>(MiscBox, 118, 32, 106, 18);
  // Setting the mark from the record raises the click event too, so EventChanged is set only once
  // EditorLoaded says the filling is over. The rule boxes follow the mark in both cases.
  RecurCheckBox->OnClick = [this](TObject*) {
    if (EditorLoaded != 0) EventChanged = true;
    SetRecurControls();
  };
  EventLockBtn = NewIn<TCheckBox>(MiscBox, 118, 52, 106, 18);
  BannerCheckBox = NewIn<TCheckBox>(MiscBox, 118, 72, 106, 18);
  DragCheckBox = NewIn<TCheckBox>(MiscBox, 4, 92, 218, 18);

  RecurBox = NewBox(MiscBox, 226, 4, 226, 108);
  RecurBox->Font()->SetHeight(-11);
  RecurBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MiscBoxMouseMove(s, sh, x, y); };
  recurLabel1 = NewIn<TLabel>(RecurBox, 4, 9, 76, 14);
  RecurGrid1 = NewIn<TStringGrid>(RecurBox, 4, 23, 78, 36);
  RecurGrid1->SetColCount(2);
  RecurGrid1->SetRowCount(2);
  RecurGrid1->SetFixedCols(0);
  RecurGrid1->SetFixedRows(1);
  RecurGrid1->SetDefaultRowHeight(16);
  RecurGrid1->SetColWidths(0, 44);
  RecurGrid1->SetColWidths(1, 30);
  RecurLabel2 = NewIn<TLabel>(RecurBox, 84, 9, 138, 14);
  RecurGrid2 = NewIn<TStringGrid>(RecurBox, 84, 23, 138, 36);
  RecurGrid2->SetColCount(7);
  RecurGrid2->SetRowCount(2);
  RecurGrid2->SetFixedCols(0);
  RecurGrid2->SetFixedRows(1);
  RecurGrid2->SetDefaultRowHeight(16);
  RecurGrid2->SetDefaultColWidth(19);
  // Both rule grids are typed into in place (the masks of the cells below).
  for (TStringGrid* g : {RecurGrid1, RecurGrid2})
    g->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing);
  RecurLabel3 = NewIn<TLabel>(RecurBox, 4, 62, 66, 14);
  RecurEdit1 = NewIn<TMaskEdit>(RecurBox, 70, 60, 28, 16);
  RecurEdit1->SetMaxLength(3);
  RecurLabel4 = NewIn<TLabel>(RecurBox, 104, 62, 84, 14);
  RecurEdit2 = NewIn<TMaskEdit>(RecurBox, 190, 60, 30, 16);
  RecurEdit2->SetMaxLength(3);
  DurLabel = NewIn<TLabel>(RecurBox, 4, 79, 66, 14);
  DurEdit = NewIn<TMaskEdit>(RecurBox, 70, 77, 28, 16);
  DurEdit->SetMaxLength(2);
  HolidayCheckBox = NewIn<TCheckBox>(RecurBox, 104, 77, 110, 16);
  NoWkndCheckBox = NewIn<TCheckBox>(RecurBox, 4, 93, 150, 16);
  // Wraps a member function as a mouse handler bound to this form. A label and the box it belongs
  // to get the same handler, so the hint stays the same while the pointer moves from one to the
  // other.
  const auto hint = [this](auto fn) {
    return [this, fn](TObject* s, TShiftState sh, int x, int y) { (this->*fn)(s, sh, x, y); };
  };
  recurLabel1->OnMouseMove = hint(&TSchedEdit::RecurGrid1MouseMove);
  RecurGrid1->OnMouseMove = hint(&TSchedEdit::RecurGrid1MouseMove);
  RecurLabel2->OnMouseMove = hint(&TSchedEdit::RecurGrid2MouseMove);
  RecurGrid2->OnMouseMove = hint(&TSchedEdit::RecurGrid2MouseMove);
  RecurLabel3->OnMouseMove = hint(&TSchedEdit::RecurEdit1MouseMove);
  RecurEdit1->OnMouseMove = hint(&TSchedEdit::RecurEdit1MouseMove);
  RecurLabel4->OnMouseMove = hint(&TSchedEdit::RecurEdit2MouseMove);
  RecurEdit2->OnMouseMove = hint(&TSchedEdit::RecurEdit2MouseMove);
  DurLabel->OnMouseMove = hint(&TSchedEdit::DurEditMouseMove);
  DurEdit->OnMouseMove = hint(&TSchedEdit::DurEditMouseMove);
  NoWkndCheckBox->OnMouseMove = hint(&TSchedEdit::NoWkndCheckBoxMouseMove);
  HolidayCheckBox->OnMouseMove = hint(&TSchedEdit::HolidayCheckBoxMouseMove);

  GlyphBox = NewBox(MiscBox, 456, 4, 160, 86);
  glyph = NewIn<TEdit>(GlyphBox, 4, 18, 80, 24);
  glyph->SetMaxLength(8);
  glyph->OnChange = [this](TObject* s) { glyphChange(s); };
  GlyphBtn = NewIn<TButton>(GlyphBox, 86, 18, 22, 24);
  GlyphImageBox = NewIn<TShape>(GlyphBox, 114, 14, 40, 40);
  glyphImage = NewIn<TImage>(GlyphBox, 117, 17, 34, 34);
  glyphImage->SetStretch(true);
  glyphImage->Hide();
  GlyphDir = NewIn<TFileListBox>(GlyphBox, 10, 11, 120, 65);
  GlyphDir->Hide();
  DeleteBtn = NewIn<TCheckBox>(MiscBox, 456, 94, 150, 18);

  // Money boxes of the log (placed by SetLedgerBoxes).
  AmountBox = NewBox(this, 98, 304, 91, 49);
  Amount = NewIn<TMaskEdit>(AmountBox, 6, 18, 79, 24);
  RateBox = NewBox(this, 4, 304, 91, 49);
  Rate = NewIn<TMaskEdit>(RateBox, 6, 18, 79, 24);
  TaxRateBox = NewBox(this, 6, 358, 91, 49);
  TaxRate = NewIn<TMaskEdit>(TaxRateBox, 6, 18, 79, 24);
  TaxBox = NewBox(this, 96, 358, 91, 49);
  Tax = NewIn<TMaskEdit>(TaxBox, 6, 18, 79, 24);
  AdvanceBox = NewBox(this, 96, 354, 91, 49);
  Advance = NewIn<TMaskEdit>(AdvanceBox, 6, 24, 79, 22);
  AdvanceBalLbl = NewIn<TLabel>(AdvanceBox, 6, 2, 79, 14);
  // Yes and No side by side, each wide enough for its caption.
  ChargeBox = NewBox(this, 190, 304, 103, 49);
  ChargeBtn = NewIn<TRadioButton>(ChargeBox, 4, 18, 52, 22);
  NoChargeBtn = NewIn<TRadioButton>(ChargeBox, 58, 18, 43, 22);
  PayeeBox = NewBox(this, 4, 358, 184, 49);
  payee = NewIn<TComboBox>(PayeeBox, 6, 18, 172, 24);
  payee->SetStyle(csSimple);
  oldPayee = NewIn<TMaskEdit>(PayeeBox, 6, 18, 40, 24);
  oldPayee->Hide();
  CheckNumBox = NewBox(this, 188, 358, 116, 49);
  CheckNum = NewIn<TMaskEdit>(CheckNumBox, 6, 18, 104, 24);
  CheckNum->SetMaxLength(12);
  GL1Box = NewBox(this, 308, 304, 128, 49);
  GL1 = NewIn<TComboBox>(GL1Box, 6, 18, 116, 24);
  GL1->SetSorted(true);
  GL1->SetMaxLength(12);
  GL1BalLabel = NewIn<TLabel>(GL1Box, 2, 2, 124, 14);
  GL1BalLabel->Hide();
  GL2Box = NewBox(this, 308, 358, 128, 49);
  GL2 = NewIn<TComboBox>(GL2Box, 6, 18, 116, 24);
  GL2->SetSorted(true);
  GL2->SetMaxLength(12);
  GL2BalLabel = NewIn<TLabel>(GL2Box, 2, 2, 124, 14);
  GL2BalLabel->Hide();
  SuppressBox = NewIn<TCheckBox>(this, 446, 329, 180, 18);
  InvoiceLbl = NewIn<TLabel>(this, 446, 306, 180, 18);
  InvoiceLbl->Hide();
  ActualDateTimeLbl = NewIn<TLabel>(this, 306, 2, 200, 16);
  ActualDateTimeLbl->Hide();

  EditTimeBox = NewIn<TEdit>(this, 556, 2, 70, 22);
  EditTimeBox->SetEnabled(false);
  EditTimeBox->Font()->SetColor(clBlue);
  EditTimeBox->SetTabStop(false);

  colorBtn = NewIn<TSpeedButton>(this, 476, 2, 23, 24);
  calcBtn = NewIn<TSpeedButton>(this, 503, 2, 23, 24);
  TmSlpBtn = NewIn<TSpeedButton>(this, 529, 2, 23, 23);
  DialBtn = NewIn<TSpeedButton>(this, 450, 2, 23, 24);
  DialBtn->Hide();
  suspendBtn = NewIn<TSpeedButton>(this, 411, 2, 70, 24);
  suspendBtn->Hide();
  DrawColorPicture(*colorBtn->Glyph());
  DrawCalculatorPicture(*calcBtn->Glyph());
  DrawStopwatchPicture(*TmSlpBtn->Glyph());

  Note = NewIn<TMemo>(this, 0, 0, 10, 10);
  Note->Hide();

  OKbtn = NewIn<TBitBtn>(this, 444, 418, 88, 32);
  OKbtn->Font()->SetColor(clGreen);
  OKbtn->Font()->SetStyle({fsBold, fsItalic});
  // With mrNone a click on the button does not end the modal showing by itself, which leaves room
  // for checks before the window closes.
  OKbtn->SetModalResult(mrNone);
  CancelBtn = NewIn<TBitBtn>(this, 538, 418, 88, 32);
  CancelBtn->Font()->SetColor(clRed);
  CancelBtn->Font()->SetStyle({fsBold, fsItalic});
  CancelBtn->SetCancel(true);
  // A modal showing ends through its modal result, which ShowModal returns to RunEventEditor; a
  // window shown in another way has no such loop and is closed directly.
  CancelBtn->OnClick = [this](TObject*) {
    CancelRequested = 1;
    if (Modal())
      SetModalResult(mrCancel);
    else
      Close();
  };

  // The conflict list, the small calendar and the hint panels lie over boxes made earlier. They
  // are created after those boxes, which puts them on top, and start hidden.
  ConflictBox = NewBox(this, 2, 259, 623, 148);
  ConflictBox->SetColor(clLime);
  ConflictLabel = NewIn<TLabel>(ConflictBox, 6, 16, 600, 18);
  ConflictListBox = NewIn<TListBox>(ConflictBox, 6, 36, 500, 104);
  ConflictAccept = NewIn<TButton>(ConflictBox, 512, 40, 104, 30);
  ConflictChange = NewIn<TButton>(ConflictBox, 512, 80, 104, 30);
  ConflictBox->Hide();

  smClndrBox = NewBox(this, 294, 19, 200, 170);
  smClndrBox->SetColor(clYellow);
  SmClndr = NewIn<TImage>(smClndrBox, 4, 16, 192, 150);
  smClndrBox->Hide();

  RecurHint1 = NewIn<TStaticText>(this, 306, 76, 321, 215);
  RecurHint1->SetAutoSize(false);
  RecurHint1->SetWordWrap(true);
  RecurHint1->Hide();
  RecurHint2 = NewIn<TStaticText>(this, 307, 191, 319, 99);
  RecurHint2->SetAutoSize(false);
  RecurHint2->SetWordWrap(true);
  RecurHint2->Hide();

  Timer1 = new TTimer(this);
  Timer1->SetEnabled(false);
  Timer1->SetInterval(500);

  // The check boxes that need no further action share this handler. As with RecurCheckBox, marks
  // set while the record is being shown do not count as the user's changes.
  const TNotifyEvent changed = [this](TObject*) {
    if (EditorLoaded != 0) EventChanged = true;
  };
  for (TCheckBox* c : {PrivateBtn, EventLockBtn, DeleteBtn, DragCheckBox, BannerCheckBox, HolidayCheckBox,
                       NoWkndCheckBox, SuppressBox})
    c->OnClick = changed;

  // The entry fields and buttons go by their names (the desktop tests find
  // them so).
  const std::pair<const char*, TComponent*> named[] = {
      {"BeginDate", BeginDate},     {"EndDate", EndDate},         {"EventType", EventType},
      {"Project", Project},         {"Emplye", Emplye},           {"EmplyeList", EmplyeList},
      {"BeginTime", BeginTime},     {"EndTime", EndTime},         {"AlarmTime", AlarmTime},
      {"Category", Category},       {"Description", Description}, {"SubDate1", SubDate1},
      {"Priority", Priority},       {"PrivateBtn", PrivateBtn},   {"RecurCheckBox", RecurCheckBox},
      {"RecurGrid1", RecurGrid1},   {"RecurGrid2", RecurGrid2},   {"RecurEdit1", RecurEdit1},
      {"RecurEdit2", RecurEdit2},   {"DurEdit", DurEdit},         {"glyph", glyph},
      {"Amount", Amount},           {"Rate", Rate},               {"OKbtn", OKbtn},
      {"CancelBtn", CancelBtn},     {"ConflictListBox", ConflictListBox},
  };
  for (const auto& [name, c] : named) c->SetName(name);
}

// These tests read the text in the type box, not the letter in the record, so the layout follows
// what the user types. Until FillValueBoxes has run, the box still holds the type of the last
// showing; code that runs earlier asks IsEventType on the record instead.
bool TSchedEdit::TypeIs(int n) const { return BoxTypeIs(EventType->Text(), n); }
bool TSchedEdit::TypeNameIs(int n) const { return BoxTypeNameIs(EventType->Text(), n); }
bool TSchedEdit::isEmptyOrTypeIs(int n) const { return TrimStr(EventType->Text()).empty() || TypeIs(n); }

// ---------------------------------------------------------------------------
// Layout

void TSchedEdit::FillTypeList(bool logMode) {
  // Offers the types of the mode in use: five for the log, seven for the schedule, less those
  // without a name text. The list is not a limit on what the box can hold: type 13, which
  // LoadRecord gives a new ledger item, is not in it, and the box is disabled in that mode.
  TStrings* items = EventType->Items();
  items->Clear();
  const std::vector<int> types = logMode ? std::vector<int>{9, 10, 11, 14, 16}
                                               : std::vector<int>{1, 2, 3, 4, 5, 6, 7};
  for (int t : types) {
    const std::string name = std::string(EventTypeNameText(t));
    if (!name.empty()) items->Add(name);
  }
}

// Shows the date, amount and advance boxes that fit the type and the recurrence mark. A recurring
// item needs both dates as the ends of its range, whatever its type, so that test comes first. In
// the log two types have an end date; in the schedule four types do without one.
void TSchedEdit::SetBoxesForType() {
  const bool recurring = RecurCheckBox->Checked();
  bool endShown;
  if (recurring)
    endShown = true;
  else if (State.LogMode)
    endShown = TypeIs(etNoChargeTime) || TypeIs(etWorkClock);
  else
    endShown = !(TypeIs(etToDo) || TypeIs(etAppointment) || TypeIs(etDeadline) || TypeIs(etHoliday));
  EndDateBox->SetVisible(endShown);
  if (endShown) {
    // Only two usable dates are compared; 0 or less and 32767 count as no date. An end before the
    // begin is moved up to it: begin 10 May with end 3 May becomes 10 May in both boxes.
    const int32_t b = ParseDate(TrimStr(BeginDate->Text()), "", false);
    const int32_t e = ParseDate(TrimStr(EndDate->Text()), "", false);
    if (b > 0 && b != 32767 && e > 0 && e != 32767 && e < b) EndDate->SetText(FormatDate(b, false, true));
  }
  if (recurring) {
    BeginDateBox->SetText(calvenor::GetText(196));
    EndDateBox->SetText(calvenor::GetText(198));
  } else {
    EndDateBox->SetText(calvenor::GetText(169));
    BeginDateBox->SetText(endShown ? calvenor::GetText(168) : calvenor::GetText(210));
  }
  bool amountShown = false;
  // The schedule has no amount, so the flag starts false. In the log the no-charge and work clock
  // types go without one, and so does a time item under NoCategoryTotals.
  if (State.LogMode)
    amountShown = !(TypeIs(etNoChargeTime) || TypeIs(etWorkClock) || (TypeIs(etTime) && Switches.NoCategoryTotals));
  AmountBox->SetVisible(amountShown);
  const bool advance =
      State.LogMode && TypeIs(etPayment) && !TrimStr(Project->Text()).empty() && Switches.AdvanceBoxShown;
  AdvanceBox->SetVisible(advance);
  if (advance) {
    // On a stored payment the advance can be changed only with AdvanceAllowed. When it is open the
    // balance label shows above the field and the field sits at 17, just under it; otherwise it
    // sits at 24.
    const bool open = State.NewItem || Switches.AdvanceAllowed;
    Advance->SetEnabled(open);
    AdvanceBalLbl->SetVisible(open);
    Advance->SetTop(open ? 17 : 24);
  }
}

// Shows the rule boxes only while the recurrence mark is on. SetBoxesForType must run as well,
// because the end date box and both date captions depend on the same mark.
void TSchedEdit::SetRecurControls() {
  const bool on = RecurCheckBox->Checked();
  for (TControl* c : std::initializer_list<TControl*>{RecurGrid1, RecurGrid2, recurLabel1, RecurLabel2, RecurLabel3,
                                                      RecurLabel4, RecurEdit1, RecurEdit2, HolidayCheckBox,
                                                      NoWkndCheckBox, DurLabel, DurEdit})
    c->SetVisible(on);
  SetBoxesForType();
  // In the schedule the remind date and a recurrence exclude each other. In the log and for a zip
  // the remind box was hidden by FillCaptionsAndStamp and must not come back here.
  if (!IsLogOrZip()) SubDateBox->SetVisible(!on);
}

// Places and shows the tax, charge, rate, hours, payee and account boxes for the type in the box.
// Both tax boxes are hidden first and shown again only by the branch that wants them, so a change
// of type cannot leave them behind. It can run repeatedly during one showing.
void TSchedEdit::SetLedgerBoxes() {
  const bool log = State.LogMode;
  TaxRateBox->Hide();
  TaxBox->Hide();
  if (log && Switches.TallDescription && TypeIs(etExpense)) {
    // The boxes stand edge to edge: 187 + 91 = 278, 278 + 91 = 369, and the row ends at 369 + 103
    // = 472. SuppressBox therefore starts at 480 and not at 446 when TallDescription is on.
    TaxRateBox->SetBounds(187, 304, 91, 49);
    TaxBox->SetBounds(278, 304, 91, 49);
    ChargeBox->SetBounds(369, 304, 103, 49);
    TaxRateBox->Show();
    TaxBox->Show();
    TaxRateBox->SetTabOrder(12);
    TaxBox->SetTabOrder(13);
    // The tax and Charge boxes take the first account box's place: both
    // account boxes go side by side on the row below, after the cheque box.
    GL1Box->SetBounds(308, 358, 128, GL1Box->Height());
    GL2Box->SetBounds(440, 358, 128, GL2Box->Height());
  } else {
    // The tax rate box ends where the tax box begins.
    if (CompactEditor != 0 && log) {
      TaxRateBox->SetBounds(6, 360, 90, 31);
      TaxBox->SetBounds(96, 360, 91, 31);
      TaxRate->SetBounds(TaxRate->Left(), 10, TaxRate->Width(), 18);
      Tax->SetBounds(Tax->Left(), 10, Tax->Width(), 18);
    } else {
      TaxRateBox->SetBounds(6, 358, 90, 49);
      TaxBox->SetBounds(96, 358, 91, 49);
    }
    ChargeBox->SetBounds(190, 304, 103, 49);
    PayeeBox->SetTabOrder(12);
    GL1Box->SetTabOrder(13);
    // The top position itself tells that the branch above moved the account boxes. The cheque
    // layout has GL1Box at 76, so it is left alone here.
    if (GL1Box->Top() == 358) {  // back from the row of the tax boxes' layout
      GL1Box->SetBounds(308, 304, 128, GL1Box->Height());
      GL2Box->SetBounds(308, 358, 128, GL2Box->Height());
    }
  }
  const bool timedLog = TypeIs(etTime) || TypeIs(etNoChargeTime) || TypeIs(etWorkClock);
  // For log types without clock times the hours and rate boxes take other captions and show only
  // in CategoryRateMode. Otherwise they are emptied as well as hidden, because SyncBoxes copies
  // their text whether or not they can be seen.
  if (log && !timedLog) {
    AlarmTimeBox->SetText(calvenor::GetText(1489));
    RateBox->SetText(calvenor::GetText(1490));
    if (Billing.CategoryRateMode) {
      AlarmTimeBox->Show();
      RateBox->Show();
    } else {
      AlarmTime->SetText("");
      Rate->SetText("");
      AlarmTimeBox->Hide();
      RateBox->Hide();
    }
    BeginTimeBox->Hide();
    EndTimeBox->Hide();
  } else {
    if (IsLogOrZip()) {
      AlarmTimeBox->SetText(calvenor::GetText(802));
      RateBox->SetText(calvenor::GetText(803));
    }
    BeginTimeBox->Show();
    EndTimeBox->Show();
    AlarmTimeBox->Show();
    if (!log && !PersonalConfig.EventAlarms && !WriterState.ZipMode) AlarmTimeBox->Hide();
    // In the schedule this can hide the rate box but not bring it up: it stays only for a zip, and
    // only if it was already showing.
    if (!log) RateBox->SetVisible(WriterState.ZipMode && RateBox->Visible());
    if (TypeIs(etNoChargeTime) || TypeIs(etWorkClock)) {
      RateBox->Hide();
      AmountBox->Hide();
    } else if (log) {
      RateBox->SetVisible(!(Switches.NoCategoryTotals && TypeIs(etTime)));
      // Of the timed log types only a plain time item gets this far. The office tax rate fills the
      // box just when it is empty, so a rate from the record or typed by the user is kept.
      if (MainConfig.TaxRate.value() != 0) {
        TaxRateBox->Show();
        TaxBox->Show();
        if (TrimStr(TaxRate->Text()).empty()) TaxRate->SetText(FormatReal(2, MainConfig.TaxRate.value()));
      }
    }
  }
  // The remaining log types carry payee, cheque and account boxes. A payment has neither payee nor
  // cheque box, and the compact window has no payee box.
  const bool ledgerType = log && !(TypeIs(etTime) || TypeIs(etNoChargeTime) || TypeIs(etAdjustment) || TypeIs(etLongNote) || TypeIs(etWorkClock));
  if (ledgerType) {
    PayeeBox->SetVisible(!TypeIs(etPayment) && CompactEditor == 0);
    CheckNumBox->SetVisible(!TypeIs(etPayment));
    // A cheque shows the first account box in any case, other types only when the ledger is
    // updated automatically. The second account box needs DoubleEntry on top of that.
    GL1Box->SetVisible(MainConfig.AutoUpdateGL != 0 || TypeIs(etCheque));
    GL2Box->SetVisible(MainConfig.DoubleEntry != 0 && (TypeIs(etCheque) || MainConfig.AutoUpdateGL != 0));
  } else {
    PayeeBox->Hide();
    CheckNumBox->Hide();
    GL1Box->Hide();
    GL2Box->Hide();
  }
  // Accounts can be typed on a new item only. A stored item shows them disabled, and a hidden box
  // is disabled too.
  GL1->SetEnabled(GL1Box->Visible() && State.NewItem);
  GL2->SetEnabled(GL2Box->Visible() && State.NewItem);
}

// A priority belongs to to-dos and deadlines; an empty type box passes as a to-do, so the field
// does not vanish while the type is blank. In the compact window this method leaves the field as
// it is for those types, and ApplyCompactLayout hides it. It needs the type text, so
// FillValueBoxes sets that first.
void TSchedEdit::SetPriorityAndLock() {
  EventLockBtn->Hide();
  if (!isEmptyOrTypeIs(etToDo) && !TypeIs(etDeadline)) {
    PriorityLabel->Hide();
    Priority->Hide();
  } else if (CompactEditor == 0) {
    PriorityLabel->SetVisible(!State.LogMode);
    Priority->SetVisible(!State.LogMode);
  }
  if (Switches.EventLockShown) {
    EventLockBtn->Show();
    if (!State.OnNetwork) EventLockBtn->SetEnabled(false);
  }
}

// Copies the boxes to EditorBoxes, where the billing functions find them without knowing the form.
// The copy goes one way: a caller that wants the values those functions change must read them
// back, as SetChargeBox and FillProjectDefaults do.
void TSchedEdit::SyncBoxes() {
  TEditorBoxes& b = EditorBoxes;
  b.EventType = EventType->Text();
  b.Project = Project->Text();
  b.People = Emplye->Text();
  b.Category = Category->Text();
  b.Amount = Amount->Text();
  b.Rate = Rate->Text();
  b.Hours = AlarmTime->Text();
  b.TaxRate = TaxRate->Text();
  b.Tax = Tax->Text();
  b.Advance = Advance->Text();
  b.BeginTime = BeginTime->Text();
  b.EndTime = EndTime->Text();
  b.TaxRateVisible = TaxRateBox->Visible();
  b.ChargeBoxVisible = ChargeBox->Visible();
  b.ChargeClient = ChargeBtn->Checked();
  b.EditorBillMark = EditorBillMark;
  b.EditorColorLetter = EditorColorLetter;
}

// Wraps the free function of the same name, which decides the charge marks from EditorBoxes. The
// call inside must stay qualified: a plain SetChargeBox() would find this method and call itself
// without end. Boxes go out through SyncBoxes first, and the bill mark, choice and visibility come
// back after.
void TSchedEdit::SetChargeBox() {
  SyncBoxes();
  ::calvenor::SetChargeBox();
  const TEditorBoxes& b = EditorBoxes;
  EditorBillMark = b.EditorBillMark;
  if (b.ChargeClient)
    ChargeBtn->SetChecked(true);
  else
    NoChargeBtn->SetChecked(true);
  ChargeBox->SetVisible(b.ChargeBoxVisible);
  ChargeBtn->SetVisible(b.ChargeBoxVisible);
  NoChargeBtn->SetVisible(b.ChargeBoxVisible);
}

// Arranges the buttons at the top for a running or idle time slip. With a slip the stopwatch
// button is 70 wide to show the elapsed time, and the calculator moves to 385 to leave 411 to the
// suspend button. The colour button stays 27 to the left of the calculator: 358 with a slip, 476
// without.
void TSchedEdit::LayoutToolButtons() {
  TmSlpBtn->Font()->SetName("Arial");
  TmSlpBtn->Font()->SetSize(ScaledFontSize(8));
  const bool slipOn = Records.TimeSlipRec.Running != 0;
  if (slipOn) {
    TmSlpBtn->SetBounds(479, 2, 70, 24);
    TmSlpBtn->SetText(SecondsToHMS(Records.TimeSlipRec.ElapsedSecs));
    calcBtn->SetBounds(385, 2, 24, 24);
  } else {
    TmSlpBtn->SetBounds(529, 2, 23, 23);
    TmSlpBtn->SetText("");
    calcBtn->SetBounds(503, 2, 23, 24);
  }
  colorBtn->SetBounds(calcBtn->Left() - 27, 2, calcBtn->Width(), calcBtn->Height());
  colorBtn->SetHint(calvenor::GetText(970));
  const int32_t begin = ParseDate(TrimStr(BeginDate->Text()), "", false);
  const bool today = begin == State.Today;
  // The stopwatch is for log time items dated today. A stored item qualifies only if a slip is
  // already open for it, or if it came from a slip and was loaded with today's date.
  const bool slipVisible =
      State.LogMode && TypeIs(etTime) && today &&
      (State.NewItem || TimeSlipEventNum != 0 || (LoadedRec.TimeSlipFlag != 0 && LoadedRec.BeginDate == State.Today));
  TmSlpBtn->SetVisible(slipVisible);
  suspendBtn->SetBounds(411, 2, 70, 24);
  suspendBtn->SetText(calvenor::GetText(1356));
  suspendBtn->SetVisible(slipOn && slipVisible);
}

// Has to run after the other tab orders are set. An order beyond the number of controls puts a
// control last, so taking the three in this sequence leaves CancelBtn at the very end.
void TSchedEdit::TabToTheButtonsLast() {
  // Tab reads the form as it is read: the boxes, the description, the box
  // of check marks below them, then Save and Cancel.
  for (TWinControl* c : std::initializer_list<TWinControl*>{MiscBox, OKbtn, CancelBtn}) c->SetTabOrder(1000);
}

// Switches between the wide description of a long note and the normal one. Both branches set the
// same group of boxes, since the user can change the type back and forth in one showing. A box
// added to one branch needs its normal place in the other. The compact window keeps the places
// ApplyCompactLayout gives it.
void TSchedEdit::SetDescriptionLayout() {
  if (CompactEditor != 0) return;
  if (State.LogMode && TypeIs(etLongNote)) {
    DescriptionBox->SetBounds(4, 132, 623, 225);
    Description->SetBounds(19, 18, 585, 195);
    Description->SetMaxLength(2000);
    DescriptionBox->SetTabOrder(6);
    EmployeeBox->SetBounds(306, 48, 245, 77);
    Emplye->SetWidth(233);
    EmplyeList->SetWidth(163);
    // The boxes the wide description would cover go below it.
    AmountBox->SetBounds(4, 362, 91, 49);
    CatLabel->SetBounds(104, 376, 70, 18);
    Category->SetBounds(176, 372, 200, 24);
    SuppressBox->SetBounds(6, 420, SuppressBox->Width(), SuppressBox->Height());
  } else {
    // Top 362 is the mark of the long note layout, so the amount box is moved back only from
    // there; the place the cheque layout gives it is not disturbed.
    if (AmountBox->Top() == 362) AmountBox->SetBounds(96, 304, 91, 49);
    CatLabel->SetBounds(8, 271, 70, 18);
    Category->SetBounds(82, 267, 208, 24);
    SuppressBox->SetBounds(Switches.TallDescription ? 480 : 446, 329, SuppressBox->Width(), SuppressBox->Height());
    DescriptionBox->SetBounds(306, 74, 321, 217);
    Description->SetBounds(4, 18, 313, 195);
    Description->SetMaxLength(560);
    DescriptionBox->SetTabOrder(20);
    // 186 is where the cheque layout puts the people box, below two rows of accounts. Any other
    // position, including the 48 of a long note, goes back to 132.
    EmployeeBox->SetBounds(6, EmployeeBox->Top() == 186 ? 186 : 132, 275, 77);
    Emplye->SetWidth(263);
    EmplyeList->SetWidth(193);
  }
  TabToTheButtonsLast();
}

void TSchedEdit::EventTypeChange(TObject*) {
  // Type-dependent code below reads the text of the box, so an emptied box gets back the type it
  // had on entry before the layout is worked out.
  if (TrimStr(EventType->Text()).empty()) EventType->SetText(EntryTypeText);
  SetLedgerBoxes();
  SetBoxesForType();
  // The text differs from the one on entry, so the category list no longer fits the type. It is
  // only marked stale here; FillCategoryList does the reading.
  if (EventType->Text() != EntryTypeText) {
    EditorOpener.CategoryListStale = true;
    SetDescriptionLayout();
  }
  LayoutToolButtons();
}

// Shows the picture named in the box, or none. Success returns early, so an empty name, a missing
// folder or file and a picture that fails to load all end at the Hide below. The trimmed name is
// written back to the box, so surrounding blanks do not stay in it.
void TSchedEdit::glyphChange(TObject*) {
  const std::string name = TrimStr(glyph->Text());
  glyph->SetText(name);
  if (!name.empty()) {
    const std::string dir = FindPictureDir(name);
    if (!dir.empty()) {
      const std::string file = FindFileNoCase(dir, name + ".BMP");
      if (!file.empty() && glyphImage->LoadFromFile(file)) {
        glyphImage->Show();
        return;
      }
    }
  }
  glyphImage->Hide();
}

// Gives the other fields the colours of the description, so the description's own colour must be
// set first. SetDescriptionLook calls this right after choosing it.
void TSchedEdit::RecolorFields() {
  const TColor font = Description->Font()->Color();
  const TColor back = Description->Color();
  for (TControl* c : std::initializer_list<TControl*>{EventType, BeginDate, EndDate, BeginTime, EndTime, AlarmTime,
                                                      Emplye, Category, SubDate1, payee, glyph, Amount, CheckNum,
                                                      TaxRate, Tax, Advance, GL1, GL2, Rate, EmplyeList, Project}) {
    c->Font()->SetColor(font);
    c->SetColor(back);
  }
  TimeLineBox->Brush()->SetColor(Color());
}

// RunStart above 0 means the slip is running. Pausing moves the elapsed seconds to CarrySecs, so
// the count so far is kept while RunStart goes to 0; resuming notes only the new start. The grey
// font shows a paused slip.
void TSchedEdit::ToggleTimeSlipRun() {
  TTimeSlipRecord& slip = Records.TimeSlipRec;
  const int32_t now = SecondsNow();
  if (slip.RunStart > 0) {
    slip.CarrySecs = slip.ElapsedSecs;
    slip.RunStart = 0;
    TmSlpBtn->Font()->SetColor(clGray);
  } else {
    slip.RunStart = now;
    TmSlpBtn->Font()->SetColor(clWindowText);
  }
}

// ---------------------------------------------------------------------------
// Hint panels

void TSchedEdit::ShowRecurHint(const std::string& text1, const std::string& text2, int top2, int height2) {
  // Puts two panels over the description, the second on the lower part of the first. Mouse moves
  // arrive in a stream, so the panels are shown and raised only when they are hidden, while texts
  // and places are renewed each time. RecurHint2 is raised last, or the first panel would cover
  // it.
  RecurHint1->SetBounds(306, 76, 321, 215);
  RecurHint1->SetText(text1);
  RecurHint2->SetBounds(307, top2, 319, height2);
  RecurHint2->SetText(text2);
  if (!RecurHint1->Visible()) {
    RecurHint1->Show();
    RecurHint1->BringToFront();
    RecurHint2->Show();
    RecurHint2->BringToFront();
  }
}

// Shared by the form, MiscBox, RecurBox and the description. The hints have no event of their own
// for the pointer leaving a field, so moving over any of these grounds puts both panels away.
void TSchedEdit::MiscBoxMouseMove(TObject*, TShiftState, int, int) {
  RecurHint1->Hide();
  RecurHint2->Hide();
}

void TSchedEdit::RecurGrid1MouseMove(TObject*, TShiftState, int, int) {
  ShowRecurHint(calvenor::GetText(1813) + calvenor::GetText(1814) + calvenor::GetText(1815) + "\r\n\n" + calvenor::GetText(1816) + calvenor::GetText(1817), "", 191,
                99);
}

// The first text is the longest, with seven further lines, so the second panel starts at 230 and
// not at 191. It ends at 230 + 50 = 280, inside the first panel, which reaches 76 + 215 = 291.
void TSchedEdit::RecurGrid2MouseMove(TObject*, TShiftState, int, int) {
  std::string text = calvenor::GetText(1804) + calvenor::GetText(1805);
  for (int n = 1806; n <= 1812; ++n) text += "\r\n" + calvenor::GetText(n);
  ShowRecurHint(text, calvenor::GetText(1838) + calvenor::GetText(1839), 230, 50);
}

void TSchedEdit::RecurEdit1MouseMove(TObject*, TShiftState, int, int) {
  ShowRecurHint(calvenor::GetText(1822) + calvenor::GetText(1823) + calvenor::GetText(1824) + calvenor::GetText(1825), "", 191, 99);
}

void TSchedEdit::RecurEdit2MouseMove(TObject*, TShiftState, int, int) {
  ShowRecurHint(calvenor::GetText(1818) + calvenor::GetText(1819) + calvenor::GetText(1820) + calvenor::GetText(1821), calvenor::GetText(1840), 191, 99);
}

void TSchedEdit::DurEditMouseMove(TObject*, TShiftState, int, int) {
  ShowRecurHint(calvenor::GetText(1826) + calvenor::GetText(1827) + calvenor::GetText(1828) + calvenor::GetText(1829), "", 191, 99);
}

void TSchedEdit::NoWkndCheckBoxMouseMove(TObject*, TShiftState, int, int) {
  ShowRecurHint(calvenor::GetText(1830) + calvenor::GetText(1831) + calvenor::GetText(1832) + calvenor::GetText(1833), "", 191, 99);
}

void TSchedEdit::HolidayCheckBoxMouseMove(TObject*, TShiftState, int, int) {
  ShowRecurHint(calvenor::GetText(1834) + calvenor::GetText(1835) + calvenor::GetText(1836), "", 191, 99);
}

// ---------------------------------------------------------------------------
// Lists and people

void TSchedEdit::FillPayeeList() {
  // When the file cannot be read the old list stays. The text of the box is not kept here;
  // FillValueBoxes sets it from the record after this call.
  std::vector<std::string> lines;
  if (!ReadPayeeList(lines)) return;
  payee->Items()->Clear();
  for (const std::string& line : lines) payee->Items()->Add(line);
}

// The names are kept in Cards.NameList and taken from there when possible. They are built anew
// when there is no network, when a poll file for this user reports changes, or when the list is
// still empty.
void TSchedEdit::FillProjectList() {
  const bool poll = State.OnNetwork;
  const std::string pollFile =
      FindFileNoCase(Paths.DataDir.view(), "PROJPOLL." + State.CurrentUserInitials.str());
  if (!poll || (!pollFile.empty() && FileExists(pollFile)) || Cards.NameList.empty()) {
    UseProjectCards();
    BuildNameList();
  }
  Project->Items()->Clear();
  for (const std::string& line : Cards.NameList) {
    // Closed cards end in character 254, and with MarkClosedCards on they are not offered for
    // choosing. An item that already has such a project still shows it, since its text is set
    // apart from the list.
    if (State.MarkClosedCards && !line.empty() && line.back() == char(254)) continue;
    Project->Items()->Add(line);
  }
  EditorOpener.ProjectListStale = false;
  // The poll is cleared only after the list has been built again; clearing it earlier could lose
  // the notice if building did not finish.
  if (poll && !pollFile.empty()) ClearProjectPoll();
}

// Emptying the items of a combo box can take its text along, so the text is saved and put back. A
// failed read returns before the stale flag is cleared, and the next showing tries again. The type
// box must be filled first, as it selects the categories.
void TSchedEdit::FillCategoryList() {
  std::vector<std::string> lines;
  if (!ReadCategoryList(EventType->Text(), lines)) return;
  const std::string keep = Category->Text();
  Category->Items()->Clear();
  for (const std::string& line : lines) Category->Items()->Add(line);
  Category->SetText(keep);
  EditorOpener.CategoryListStale = false;
}

// Both account boxes offer the same codes. Their texts are kept across the refill, and the flag
// stays set after a failed read, as for the categories.
void TSchedEdit::FillAccountList() {
  std::vector<std::string> codes;
  if (!ReadAccountList(codes)) return;
  const std::string keep1 = GL1->Text(), keep2 = GL2->Text();
  GL1->Items()->Clear();
  GL2->Items()->Clear();
  for (const std::string& code : codes) {
    GL1->Items()->Add(code);
    GL2->Items()->Add(code);
  }
  GL1->SetText(keep1);
  GL2->SetText(keep2);
  EditorOpener.AccountListStale = false;
}

// Shows the people of Records.EventRec and renews the drop-down. It overwrites the box, so people
// who were typed but are not yet in the record are lost; they have to be split into the slots
// first.
void TSchedEdit::FillEmployeeList() {
  const TEventRecord& rec = Records.EventRec;
  PickedGroupCode = rec.GroupCode.str();
  Emplye->SetText(JoinEmployees(rec));
  EmplyeList->Items()->Clear();
  for (const std::string& line : EmployeeListLines()) EmplyeList->Items()->Add(line);
  // An item without people cannot be marked private, so the mark goes off with the last person.
  if (TrimStr(Emplye->Text()).empty()) PrivateBtn->SetChecked(false);
  if (State.OwnInitialsOnly || Switches.KeepOwnPeople) {
    Emplye->SetEnabled(false);
    EmplyeList->SetEnabled(false);
  }
}

// Settles the first person the office record does not know. True means the item can go on with its
// people; false means that person was taken out of the slots and the box. One call removes at most
// one person, so after false others may still be unknown.
bool TSchedEdit::CheckEventEmployees() {
  TEventRecord& rec = Records.EventRec;
  int slot = FindUnknownEmployee(rec, MainConfig);
  if (slot == 0) return true;
  // Added on another station since this one read the office record: the
  // person is kept.
  if (RereadMainConfigFor(rec.Employees[size_t(slot - 1)].view(), "SEEMP")) {
    // The office record has been read again, so the drop-down is out of date as well and is
    // rebuilt before the people are checked once more.
    FillEmployeeList();
    slot = FindUnknownEmployee(rec, MainConfig);
    if (slot == 0) return true;
  }
  const std::string initials = rec.Employees[size_t(slot - 1)].str();
  const int answer = ShowDialog(calvenor::GetText(215) + " " + initials + calvenor::GetText(1709), 0, calvenor::GetText(407), calvenor::GetText(408), "", 1);
  if (answer == 1) {
    FormEntries.ConfigEditor();
    FillEmployeeList();
    // The user may just have added the person: keep them when now known.
    if (FindUnknownEmployee(rec, MainConfig) != slot) return true;
  }
  RemoveEmployeeSlot(rec, slot);
  Emplye->SetText(JoinEmployees(rec));
  LastIOResult = 0;
  return false;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// A command key that opens the editor on a new item (a quick alarm always
// does).
bool IsNewItemCommand(char key, bool quickAlarm) {
  if (quickAlarm) return true;
  // MakeLetter may return 0 for no letter, so that case is ruled out before comparing; otherwise
  // an unset command key would match it.
  const char make = MakeLetter();
  return key == ' ' || key == '&' || (make != 0 && key == make);
}

// A command key that opens the editor on a stored item; a zip, a clone and a
// time slip's item always do.
bool IsExistingItemCommand(char key, bool zipOrClone, bool timeSlip) {
  // LoadRecord asks IsNewItemCommand first, so a key that both functions accept opens a new item.
  // The blank stands in for the edit letter when there is none.
  const char edit = EditLetter(), series = SeriesLetter();
  return key == (edit != 0 ? edit : ' ') || key == ckShowDay || (series != 0 && key == series) || zipOrClone ||
         timeSlip;
}

// Goes through minutes because hhmm cannot be subtracted directly: 815 less 30 is 495 - 30 = 465
// minutes, which is 745. A result at or before midnight gives 0 and does not wrap to the evening
// before: 10 less 15 is 0.
int AlarmBefore(int begin, int leadMinutes) {
  const int minutes = (begin / 100) * 60 + begin % 100 - leadMinutes;
  if (minutes <= 0) return 0;
  return (minutes / 60) * 100 + minutes % 60;
}

// The category code is in CATGRY.DAF (true also when the file cannot be
// read: nothing is known to be wrong then).
bool CategoryExists(const std::string& code) {
  std::vector<TCategoryRecord> table;
  if (!ReadCategoryFile(table, kCategorySearchLimit)) return true;
  // Codes are compared trimmed and in capitals, so the letter case of the stored item does not
  // lead to a warning.
  const std::string wanted = UpperCaseStr(code);
  for (const TCategoryRecord& cat : table) {
    if (UpperCaseStr(TrimStr(cat.Code.str())) == wanted) return true;
  }
  return false;
}

}  // namespace

// Prepares Records.EventRec for the showing: the presets of a new item, or
// the stored record under its lock. False when the editor must close (the
// record is locked by another station, or cannot be read).
bool TSchedEdit::LoadRecord() {
  // A key that is neither a new nor a stored item's command leaves the record as the opener set
  // it, and only the type check at the end applies. Problems with people, project or category do
  // not stop the loading; they gather in LoadProblems, and FormShow tells them in one dialog.
  TEventRecord& rec = Records.EventRec;
  const char key = commandKey_;
  const bool isNew = IsNewItemCommand(key, EditorOpener.QuickAlarmMode);
  const bool isExisting =
      !isNew && IsExistingItemCommand(key, WriterState.ZipMode || WriterState.CloneMode, TimeSlipEventNum != 0);
  RecurRangeBegin = RecurRangeFirstDay();
  RecurRangeEnd = RecurRangeLastDay();
  if (isNew) {
    ClearEventRec();
    State.NewItem = true;
    rec.BeginDate = int16_t(EditorOpener.NewEventDate >= 1
                                ? EditorOpener.NewEventDate
                                : (EditorOpener.QuickAlarmMode ? State.Today : day_));
    rec.EndDate = int16_t(day_);
    // People: the station's filter, else the view's.
    const std::string stationFilter = Records.WorkstationInfo.PersonFilter.str();
    // A station filter of "-" counts as not set, and the view's filter is used. Either way the
    // text and its separator are kept in PeopleAtOpen and PeopleSeparator, since FocusByOrigin may
    // split them a second time.
    const bool stationSet = !stationFilter.empty() && stationFilter != "-";
    std::string people = stationSet ? stationFilter : Records.ViewFilter.PersonFilter.str();
    PeopleAtOpen = people;
    // A blank separates the people only when there is no comma: "AB CD" is split at the blank,
    // "AB, CD" at the comma with the blank trimmed off.
    PeopleSeparator = (people.find(',') == std::string::npos && people.find(' ') != std::string::npos) ? ' ' : ',';
    std::vector<std::string> refused;
    if (stationSet) {
      refused = SplitEmployeeText(people, PeopleSeparator, rec);
    } else if (State.ViewEmployeeIndex == 0 && TrimStr(people).empty()) {
      // Without any filter and with no person picked in the view, the item goes to the current
      // user. A picked person, counted from 1 to 50, is used only when the filter is blank.
      rec.Employees[0] = State.CurrentUserInitials.str();
    } else if (!TrimStr(people).empty()) {
      refused = SplitEmployeeText(people, PeopleSeparator, rec);
    } else if (State.ViewEmployeeIndex >= 1 && State.ViewEmployeeIndex <= 50) {
      rec.Employees[0] = MainConfig.EmployeeInitials[size_t(State.ViewEmployeeIndex - 1)].str();
    }
    for (const std::string& r : refused) LoadProblems.push_back(calvenor::GetText(215) + " " + r);
    rec.ProjectNum = NewItemProject();
    // The first of several choices, where a later one wins: the type of the mode, then
    // NewEventTypeLetter, then an event when several days were marked, and last the letter kept in
    // NextEntryPreset.
    int type = GenLedgerMode ? 13 : (State.LogMode ? 9 : 4);
    rec.EventType = EventTypeLetter(type);
    if (RecurringListMode) {
      rec.BeginDate = int16_t(RecurRangeBegin);
      rec.EndDate = int16_t(RecurRangeEnd);
      rec.Recurring = 1;
    }
    if (Switches.NewEventTypeLetter != ' ' && Switches.NewEventTypeLetter != 0)
      rec.EventType = Switches.NewEventTypeLetter;
    rec.BeginTime = int16_t(EditorOpener.PresetBeginTime);
    rec.EndTime = int16_t(EditorOpener.PresetEndTime);
    if (EditorOpener.PresetBeginTime == 0 && Switches.NewEventBeginTime != 0)
      rec.BeginTime = Switches.NewEventBeginTime;
    // Equal days, which include the two zeros RunEventEditor sets when no days are named, leave
    // the dates alone. Only a real span of days turns the new item into an event over that range.
    if (EditorOpener.PresetFirstDay < EditorOpener.PresetLastDay) {
      rec.BeginDate = int16_t(EditorOpener.PresetFirstDay);
      rec.EndDate = int16_t(EditorOpener.PresetLastDay);
      rec.EventType = EventTypeLetter(etEvent);
    }
    // Setting the preset times to 0 also reports back: RunEventEditor takes two zeros after the
    // showing to mean that the times were used or that none were given.
    EditorOpener.PresetBeginTime = 0;
    if (rec.BeginTime > 0) {
      if (EditorOpener.PresetEndTime == 0)
        rec.EndTime = int16_t(Switches.EndTimeEqualsBegin ? rec.BeginTime : NextTimeSlot(rec.BeginTime));
      // Carries minutes beyond 59 into the next hour. Adding 40 skips the unused part of hhmm: 870
      // becomes 910, which is 8 hours and 70 minutes.
      if (rec.EndTime % 100 > 59) rec.EndTime = int16_t(rec.EndTime + 40);
      if (!State.LogMode && PersonalConfig.AlarmLeadMinutes != 0)
        rec.AlarmTime = int16_t(AlarmBefore(rec.BeginTime, PersonalConfig.AlarmLeadMinutes));
    }
    if (EditorOpener.PresetEndTime == 0 && Switches.NewEventEndTime != 0) rec.EndTime = Switches.NewEventEndTime;
    // Cleared only here, not beside PresetBeginTime, because the tests above still ask whether the
    // opener gave an end time.
    EditorOpener.PresetEndTime = 0;
    rec.TaxRate = MainConfig.TaxRate.value();
    // Comes after the other date and type presets, so the values carried over for the next entry
    // replace them. A begin date of 0 means there is nothing to carry over.
    if (EditorOpener.NextEntryPreset.BeginDate != 0) {
      rec.BeginDate = EditorOpener.NextEntryPreset.BeginDate;
      rec.EndDate = EditorOpener.NextEntryPreset.EndDate;
      if (EditorOpener.NextEntryPreset.TypeLetter != 0) rec.EventType = EditorOpener.NextEntryPreset.TypeLetter;
    }
  } else if (isExisting) {
    EditorOpener.CategoryListStale = true;
    const std::string path = State.LogMode ? Paths.LogPath.str() : Paths.SchedPath.str();
    Paths.EditEventPath = path;
    EditorOpener.ReopenEditor = false;
    State.NewItem = false;
    if (TimeSlipEventNum > 0) WriterState.SelectedRecNum = TimeSlipEventNum;
    EditRecNum = std::abs(WriterState.SelectedRecNum);
    LockedRecNum = EditRecNum;
    // An earlier lock is given up before the new one is taken. If that fails the method returns
    // before anything is read, FormShow closes the window, and LockedName stays empty because it
    // is set only on success.
    if (EditRecNum != 0) {
      const std::string name = EditorLockName(path, EditRecNum);
      recordLock_.Release();
      if (!recordLock_.Take(name, "SEFS !!")) return false;
      LockedName = name;
    }
    // Read under the lock: the stored record, whatever a screen showed.
    // Record 0 holds no item: without a record number the item is the one
    // the opener left.
    if (EditRecNum != 0 && !ReadCalRecordInto(path, EditRecNum, rec, "SEFS").ok()) return false;
    LoadedFileId = {};
    if (EditRecNum != 0) (void)platform::GetFileId(ResolveDataPath(path), LoadedFileId);
    if (WriterState.ZipMode) StashForZip(rec);
    LoadedWithPlan = rec.PlanName.str().empty() ? 0 : 1;
    if (WriterState.CloneMode) rec.Deleted = 0;
    RecurRangeBegin = rec.BeginDate;
    // A plain item of one day says nothing about how long a series would last, so the range stays
    // open to the last day. An item that recurs or spans several days uses its own end.
    RecurRangeEnd = (rec.EndDate == rec.BeginDate && rec.Recurring == 0) ? RecurRangeLastDay() : rec.EndDate;
    LoadedOwner = rec.Owner.str();
    // An item may rightly end on a later day at an earlier hour, such as 2200 to 600. A stored one
    // of these types is marked as already accepted. FormShow has set the mark to 0 before the
    // load.
    EndBeforeBeginAccepted = (rec.EndDate > rec.BeginDate && rec.EndTime < rec.BeginTime &&
                              (State.LogMode || IsEventType(rec, etToDo) || IsEventType(rec, etAppointment) || IsEventType(rec, etDeadline)))
                                 ? 1
                                 : 0;
    if (Switches.InvoiceLabelShown && State.LogMode && rec.InvoiceNum > 0) {
      InvoiceLbl->SetText(calvenor::GetText(1278) + " " + std::to_string(rec.InvoiceNum));
      InvoiceLbl->Show();
    }
    // Opening one day of a series with the edit key, a zip or a clone turns the record in memory
    // into a plain item of that day: recurrence and holiday marks go off and both dates become the
    // day picked. A holiday without a picture gets the glyph "holiday", as its mark no longer
    // tells what it was. OneTimeCopy passes this on to the writer.
    if (!State.LogMode && rec.Recurring != 0 && rec.Deleted == 0 &&
        (key == (EditLetter() != 0 ? EditLetter() : ' ') || WriterState.ZipMode || WriterState.CloneMode)) {
      OneTimeCopy = 1;
      rec.Recurring = 0;
      if (rec.Holiday != 0 && rec.Glyph.str().empty()) rec.Glyph = "holiday";
      rec.Holiday = 0;
      occurrenceDay_ = EditorOpener.PickedLineDate >= 1 ? EditorOpener.PickedLineDate : day_;
      rec.BeginDate = int16_t(occurrenceDay_);
      rec.EndDate = rec.BeginDate;
    }
    WriterState.OneTimeCopy = OneTimeCopy != 0;
    if (!rec.ProjectNum.str().empty()) {
      // The card lookup and the project defaults work on shared records, so the item is kept aside
      // and put back at the end. What remains are the billing values and the posted card; the item
      // keeps its own fields.
      const TEventRecord keep = rec;
      UseProjectCards();
      const int32_t card = FindCardForward(rec.ProjectNum.str(), 0, 1);
      // FindCardForward also returns numbers that are no card; 32000 and above are sorted out
      // before IsCardNumber is asked. Without a card the project name goes to the list of
      // problems.
      if (card < 32000 && IsCardNumber(card)) {
        WriterState.PostedCardNum = card;
        if (ReadCard(card, "SEFR2").ok()) {
          // The money boxes of the stored item, as the defaults see them.
          EditorBoxes.EventType = TypeName(keep.EventType, State.LogMode);
          EditorBoxes.Project = keep.ProjectNum.str();
          EditorBoxes.People = JoinEmployees(keep);
          EditorBoxes.Rate = keep.Rate.value() == 0 ? std::string() : BoxMoney(keep.Rate.value());
          EditorBoxes.TaxRateVisible = false;
          LoadProjectDefaults();
        }
      } else {
        LoadProblems.push_back("\"" + keep.ProjectNum.str() + calvenor::GetText(394));
      }
      rec = keep;
    }
    if (rec.ColorLetter >= 'A' && rec.ColorLetter <= 'P') EditorColorLetter = rec.ColorLetter;
    for (const auto& person : rec.Employees) {
      const std::string p = person.str();
      if (p.empty()) continue;
      // FindUnknownEmployee stops at the first unknown person, so each one is tested alone in a
      // scratch record. That way the warning can name them all, and the item's people stay as
      // stored.
      TEventRecord one;
      one.Employees[0] = p;
      if (FindUnknownEmployee(one, MainConfig) != 0) LoadProblems.push_back(calvenor::GetText(215) + " " + p);
    }
    const std::string category = TrimStr(rec.Category.str());
    if (!category.empty() && !CategoryExists(category)) LoadProblems.push_back("\"" + category + calvenor::GetText(394));
  }
  // A name of one character or less means the letter in the record has no type name in this mode.
  // The item is still shown, with a warning.
  if (TypeName(rec.EventType, State.LogMode).size() <= 1) LoadProblems.push_back(calvenor::GetText(225));
  return true;
}

// Starts each showing on the reused form. The order matters: old state is reset, the record is
// loaded, the controls are filled, and only then is a failed load answered by closing or the timer
// started. EditorLoaded stays 0 until FillControls is through, which keeps the check box handlers
// from marking the item as changed.
void TSchedEdit::FormShow(TObject*) {
  TEventRecord& rec = Records.EventRec;
  closingItself_ = false;
  // Reset. A calendar a date box opened while the last showing went away
  // (the window manager gave the box the keyboard back after the close) is
  // put away; a date box the showing enters opens it again.
  PopCalendar->SmClndrBox->Hide();
  Billing.CategoryReapply = true;
  Screen()->SetCursor(crHourGlass);
  SetDefaultMaskBlank(' ');
  Billing.HoursTyped = false;
  EndBeforeBeginAccepted = 0;
  EventChanged = false;
  DropSaveReady = 0;
  DropSaveRunning = false;
  FieldEdited = false;
  PeopleChanged = false;
  TemplateApplied = false;
  TemplateAppends = false;
  TemplateForced = false;
  ConflictBackToTime = false;
  ClipKeyPending = false;
  EditUndoLength = 0;
  LastRefusedField = 0;
  FirstEnterPending = true;
  PickedGroupCode.clear();
  EditorLoaded = 0;
  EditorOpener.EditAccepted = false;
  Billing.CurEmployeeIndex = 0;
  Cards.CurrentCardNum = 0;
  WriterState.PostedCardNum = 0;
  CancelRequested = 0;
  Billing.ProjectLoaded = false;
  LoadedWithPlan = 0;
  Billing.CategoryRateMode = false;
  TimeLineEnd = 0;
  LoadedOwner.clear();
  LoadedItemFlags = 0;
  EditorColorLetter = 0;
  TimeLinePickBegin = 0;
  PlanPromptPending = 0;
  OpeningChecksPending = 0;
  LoadProblems.clear();
  LockedName.clear();
  // FormClose takes this back. It also runs when the load fails, because that case ends in Close,
  // so the count stays even.
  EditorOpener.OpenScreens += 1;
  EditorOpener.EditorOpen = true;
  // -99 stands for no record, as 0 already means an item without a record number.
  LockedRecNum = -99;
  TimeMapStale = true;
  ProjectChangeArmed = 1;
  TimeLinePickEnd = EditorOpener.PresetEndTime > 0 ? EditorOpener.PresetEndTime : 0;
  CompactEditor = (State.CompactMode && PersonalConfig.ScreenWidthLimit < 620) ? 1 : 0;
  Timer1->SetInterval(500);
  Font()->SetColor(clWindowText);
  if (CompactEditor != 0) Font()->SetSize(7);
  // The cheque and long note layouts of an earlier showing may have moved these boxes, and later
  // tests such as Top() == 362 go by their position.
  AmountBox->SetBounds(98, 304, AmountBox->Width(), AmountBox->Height());
  RateBox->SetBounds(4, 304, RateBox->Width(), RateBox->Height());
  PayeeBox->SetBounds(4, 358, PayeeBox->Width(), PayeeBox->Height());

  // Time slip lookup.
  if (State.LogMode && TimeSlipEventNum == 0 && (!IsNewItemCommand(commandKey_, EditorOpener.QuickAlarmMode) || EditorOpener.QuickAlarmMode)) {
    // Only an existing slip file is searched: opening the editor writes nothing.
    if (!Paths.TimeSlipPath.str().empty() && FileExists(Paths.TimeSlipPath.str())) (void)TimeSlipFile(0, 'C');
  }
  OneTimeCopy = 0;
  Project->SetEnabled(true);
  InvoiceLbl->Hide();
  if (TimeSlipEventNum == 0) ResetStopwatch();
  EditRecNum = 0;
  if (WriterState.ZipMode) Amount->SetText("");

  // The record.
  const bool loaded = LoadRecord();
  // A copy of the item as loaded, after any change to a one-time copy. LayoutToolButtons compares
  // against it, since Records.EventRec may change while the editor is open.
  LoadedRec = rec;
  WriterState.EditRecNum = EditRecNum;

  // Values kept from the record.
  LoadedItemFlags = rec.ItemFlags;
  if (rec.Recurring != 0) RepaintViews = 1;
  LoadedBillMark = EditorBillMark = rec.BillMark;
  NoteLoadedItem(rec, EditRecNum, WriterState.PostedCardNum);
  Billing.RateLevelInUse = rec.SnoozeTime;
  Billing.CategoryKeepsRate = false;
  Billing.ShownRate = 0;
  Billing.FlatRateUsed = false;
  DragCheckBox->SetChecked(rec.DragForward != 0);
  RecurCheckBox->SetChecked(rec.Recurring != 0);
  // Widens the range of days by those of the item. When the opener named no day the range starts
  // at 32767 and 0, so an item on days 100 to 102 gives exactly 100 and 102. RunEventEditor
  // returns the range to the opener.
  EditorOpener.ChangedFirstDay = std::min<int32_t>(EditorOpener.ChangedFirstDay, rec.BeginDate);
  EditorOpener.ChangedLastDay = std::max<int32_t>(EditorOpener.ChangedLastDay, rec.EndDate);
  TimeLineDragging = 0;

  // Caption.
  if (WriterState.ZipMode)
    SetText(calvenor::GetText(424));
  else if (WriterState.CloneMode)
    SetText(calvenor::GetText(430));
  else if (State.NewItem)
    SetText(calvenor::GetText(166));
  else
    SetText(calvenor::GetText(167));
  SmClndr->Canvas()->Font()->SetName("Arial");
  SmClndr->Canvas()->Font()->SetSize(ScaledFontSize(8));

  // Window place.
  if (!(EditorOpener.NewEntryEditMode && editorPlaced_)) {
    // Reached at the first showing and whenever NewEntryEditMode is off. In that mode a window
    // that was already placed stays where the user moved it.
    int left = EditorOpener.FormAreaLeft;
    if (State.CompactMode) left = std::max(EditorOpener.FormAreaLeft, (State.DeskWidth - EditorOpener.FormAreaWidth) / 2);
    SetLeft(left);
    SetTop(EditorOpener.FormAreaTop);
  }
  editorPlaced_ = true;
  SetColor(PersonalConfig.DailyDetailColor != 0 ? PersonalConfig.DailyDetailColor : clBtnFace);
  MiscBox->SetColor(clBtnFace);
  TypeKeySwallow = 0;
  TimeBoxRefusalTold = false;
  ReminderProposed = false;

  // Runs even after a failed load, so the closing below finds the form in a complete state.
  FillControls();
  Screen()->SetCursor(crDefault);
  if (!loaded) {
    // Another station holds the record, or it could not be read: nothing to edit.
    closingItself_ = true;
    // closingItself_ is set first, so OnCloseQuery lets the window go without asking about
    // changes. FormClose still runs and undoes the count and the modes.
    Close();
    return;
  }
  if (!LoadProblems.empty()) {
    std::string text;
    for (const std::string& p : LoadProblems) text += (text.empty() ? "" : "; ") + p;
    ShowDialog("*" + text, 2, calvenor::GetText(29));
  }
  CaptionBlinkOn = 1;
  // Set only now, after the boxes are filled and the warning has been answered, so neither the
  // timer nor a save meets a half-filled form.
  DropSaveReady = 1;
  Timer1->SetEnabled(true);
}

// The showing's boxes from the record: captions, the record's values, the
// layout and the focus, in turn.
void TSchedEdit::FillControls() {
  // Each step uses results of earlier ones. The lists need the type text from FillValueBoxes, the
  // layout needs the type, and the focus needs the final visibility of the boxes.
  // FillProjectDefaults follows FocusByOrigin because that may change the item's project. The
  // description's look comes near the end, when its text and colour letter are settled.
  FillCaptionsAndStamp();
  FillValueBoxes();
  FillListsAndPeople();
  const std::vector<std::string> lines = FillDescription();
  FillMiscAndRecurrence();
  TWinControl* focus = DefaultFocus();
  FillJobProjectAndLedgerBoxes();
  focus = FocusByOrigin(focus);
  if (focus != nullptr && VisibleOnForm(focus) && focus->Enabled()) SetActiveControl(focus);
  PlanPromptPending = 1;
  OpeningChecksPending = 1;
  // From here on a click on a check box counts as a change by the user, so marks taken from the
  // record have to be set above this line.
  EditorLoaded = 1;
  StartSlipAndToolButtons();
  FillProjectDefaults();
  SetDescriptionLook(lines);
  SizeEditorWindow();
}

// Captions and fixed places of the boxes, the check marks and picture, and
// the entry stamp.
void TSchedEdit::FillCaptionsAndStamp() {
  // Besides the captions this puts back the places that another layout may have changed in the
  // last showing.
  TEventRecord& rec = Records.EventRec;
  const bool logOrZip = IsLogOrZip();
  // Captions and fixed places.
  MakePrint->SetCaption(calvenor::GetText(721));
  MakePrintEvent->SetCaption(calvenor::GetText(749));
  MakePrintJob->SetCaption(calvenor::GetText(1518));
  MakeEdit->SetCaption(calvenor::GetText(48));
  MakeEditCut->SetCaption(calvenor::GetText(202));
  MakeEditCopy->SetCaption(calvenor::GetText(62));
  MakeEditPaste->SetCaption(calvenor::GetText(203));
  MakeHelp->SetCaption(calvenor::GetText(43));
  // Alt and the first letter saves or cancels from any box.
  OKbtn->SetText("&" + calvenor::GetText(74));
  OKbtn->SetHint(calvenor::GetText(1926));
  CancelBtn->SetText("&" + calvenor::GetText(344));
  CancelBtn->SetHint(calvenor::GetText(1927));
  SubDateBox->SetText(calvenor::GetText(197));
  PriorityLabel->SetText(calvenor::GetText(170));
  PrivateBtn->SetText(calvenor::GetText(171));
  EventLockBtn->SetText(calvenor::GetText(1908));
  EventLockBtn->SetBounds(PrivateBtn->Left(), PrivateBtn->Top() + 40, PrivateBtn->Width(), PrivateBtn->Height());
  ChargeBox->SetBounds(190, 304, 103, 49);
  AmountBox->SetBounds(98, 304, 91, 49);
  GlyphBox->SetText(calvenor::GetText(765));
  GlyphBtn->SetText("\x85");
  GlyphDir->SetBounds(10, 11, 120, 65);
  GlyphDir->Hide();
  SuppressBox->SetBounds(Switches.TallDescription ? 480 : 446, 329, SuppressBox->Width(), SuppressBox->Height());
  // The invoice number stands above the suppress box, clear of the Charge box.
  InvoiceLbl->SetBounds(SuppressBox->Left(), 306, InvoiceLbl->Width(), InvoiceLbl->Height());
  SuppressBox->SetText(calvenor::GetText(1029));
  JobBox->SetText(calvenor::GetText(1517));
  JobBox->SetBounds(DescriptionBox->Left(), BeginDateBox->Top(), JobBox->Width(), JobBox->Height());
  TaxRateBox->SetBounds(6, 358, 91, 49);
  TaxBox->SetBounds(96, 358, 91, 49);
  TaxRateBox->SetText(calvenor::GetText(1208));
  TaxBox->SetText(calvenor::GetText(1209));
  ChargeBox->SetText(calvenor::GetText(859));
  ChargeBtn->SetText(calvenor::GetText(860));
  NoChargeBtn->SetText(calvenor::GetText(861));
  // Check marks and picture.
  BannerCheckBox->SetText(calvenor::GetText(766));
  BannerCheckBox->SetChecked((rec.ItemFlags & ifHighlighted) != 0);
  glyph->SetText(rec.Glyph.str());
  glyphImage->Hide();
  // Called directly, so the picture is right whether or not setting the text raised a change
  // event.
  glyphChange(glyph);
  // Box captions.
  EventTypeBox->SetText(calvenor::GetText(172));
  EmployeeBox->SetText(calvenor::GetText(820) + " " + MainConfig.EmployeeTerm.str() + "'s " + calvenor::GetText(114));
  BeginTimeBox->SetText(calvenor::GetText(173));
  EndTimeBox->SetText(calvenor::GetText(174));
  CatLabel->SetText(calvenor::GetText(209));
  AlarmTimeBox->SetText(logOrZip ? calvenor::GetText(802) : calvenor::GetText(175));
  ProjectBox->SetText(MainConfig.ProjectTerm.str());
  Description->Clear();
  zipLabel->SetBounds(1, 1, zipLabel->Width(), zipLabel->Height());
  zipLabel->Font()->SetColor(PersonalConfig.OddsEndsColor);
  zipLabel->SetText("\xFC");
  zipLabel->SetVisible((rec.ItemFlags & ifZipped) != 0);
  // zipLabel stands at 1, 1 over the start of the box's caption; the extra blank keeps the two
  // apart.
  DescriptionBox->SetText(zipLabel->Visible() ? " " + calvenor::GetText(176) : calvenor::GetText(176));
  SubDateBox->SetVisible(!logOrZip);
  // Entry stamp.
  ActualDateTimeLbl->SetText((rec.Owner.str() + " ").substr(0, 4) + calvenor::GetText(1317) + " " +
                             FormatDate(rec.EntryDate, false, true) + ", " + EditorTimeText(rec.EntryTime));
  ActualDateTimeLbl->Hide();
  DeleteBtn->SetText(calvenor::GetText(199));
  MenuTimer->SetVisible(false);
}

// The record's dates, times, money, type, category, alarm or hours and
// priority in their boxes, with the boxes' captions.
void TSchedEdit::FillValueBoxes() {
  // Sets the type text before anything that asks for the type: SetPriorityAndLock at the end and
  // the category list of the next step both read it from the box.
  TEventRecord& rec = Records.EventRec;
  const bool logOrZip = IsLogOrZip();
  // Dates and times.
  BeginDate->SetText(FormatDate(rec.BeginDate, false, true));
  EndDate->SetText(FormatDate(rec.EndDate, false, true));
  SubDate1->SetText(rec.RemindDate != 0 ? FormatDate(rec.RemindDate, false, true) : "");
  LoadedRemindDate = rec.RemindDate;
  BeginTime->SetText(EditorTimeText(rec.BeginTime));
  EndTime->SetText(EditorTimeText(rec.EndTime));
  // Conflict box, calendar, time line; money captions.
  ConflictBox->SetBounds(2, 259, 623, 148);
  smClndrBox->SetBounds(294, 19, smClndrBox->Width(), smClndrBox->Height());
  // The time line goes over the top edge of the box of check marks, under
  // the category row: the category stays where the user can use it.
  TimeLineBox->SetBounds(5, 296, 274, 29);
  TimeLine->SetBounds(4, 295, 275, 29);
  TimeLine->Bitmap()->SetSize(275, 29);
  TimeLine->Canvas()->Brush()->SetColor(kYellow);
  TimeLine->Canvas()->FillRect({0, 0, 275, 29});
  TimeLine->Canvas()->Font()->SetName("Arial");
  TimeLine->Hide();
  ConflictLabel->SetText(calvenor::GetText(238));
  ConflictAccept->SetText(calvenor::GetText(239));
  ConflictChange->SetText(calvenor::GetText(240));
  AmountBox->SetText(calvenor::GetText(208));
  RateBox->SetText(calvenor::GetText(803));
  AdvanceBox->SetText(calvenor::GetText(1248));
  GL1Box->SetText(calvenor::GetText(806));
  GL2Box->SetText(calvenor::GetText(1012));
  ProjectBalLabel->Hide();
  GL1BalLabel->Hide();
  GL2BalLabel->Hide();
  ProjectBox->SetHeight(49);
  GL1Box->SetHeight(49);
  GL2Box->SetHeight(49);
  GL1->SetHeight(24);
  GL2->SetHeight(24);
  // Payee and cheque.
  PayeeBox->SetText(calvenor::GetText(804));
  payee->SetStyle(csSimple);
  // -99 leaves the payee a plain text field. With any other value it becomes a drop-down, and the
  // list is read now, before the payee's own text is set below.
  if (Switches.ChequePrinterIndex != -99) {
    payee->SetStyle(csDropDown);
    FillPayeeList();
  }
  CheckNumBox->SetText(calvenor::GetText(805));
  // Money.
  Amount->SetText(WriterState.ZipMode ? "" : FormatReal(2, rec.Amount.value()));
  Advance->SetText(FormatReal(2, rec.Advance.value()));
  // No rate shows as an empty box, not as 0.00, and the tax rate is treated the same way.
  // SetLedgerBoxes fills in the office tax rate only when its box is empty.
  Rate->SetText(rec.Rate.value() == 0 ? "" : FormatReal(2, rec.Rate.value()));
  Tax->SetText(FormatReal(2, rec.Tax.value()));
  TaxRate->SetText(rec.TaxRate.value() == 0 ? "" : FormatReal(2, rec.TaxRate.value()));
  // Two reserved numbers stand for words instead of a cheque number, and the first two characters
  // of those texts are not shown. The minimum matters because substr throws when it starts beyond
  // the end of a shorter text.
  if (rec.CheckNum == -32000)
    CheckNum->SetText(calvenor::GetText(998).substr(std::min<size_t>(2, calvenor::GetText(998).size())));
  else if (rec.CheckNum == -32001)
    CheckNum->SetText(calvenor::GetText(999).substr(std::min<size_t>(2, calvenor::GetText(999).size())));
  else
    CheckNum->SetText(rec.CheckNum == 0 ? "" : std::to_string(rec.CheckNum));
  payee->SetText(rec.Payee.str());
  // Type, category, alarm or hours.
  EventType->SetText(TypeName(rec.EventType, State.LogMode));
  EventType->Items()->Clear();
  Category->SetText(rec.Category.str());
  AlarmTime->SetText("");
  // The box doubles as hours and alarm time. Hours that were stored are shown as they are;
  // otherwise the inputs go to EditorBoxes, ComputeHours works on them, and the result is read
  // back from there. The fields must all be set before the call, or values of an earlier item
  // would be used.
  if (logOrZip) {
    if (rec.Hours.value() > 0) {
      AlarmTime->SetText(FormatReal(2, rec.Hours.value()));
    } else {
      EditorBoxes.BeginDay = rec.BeginDate;
      EditorBoxes.EndDay = rec.EndDate;
      EditorBoxes.BeginTime = BeginTime->Text();
      EditorBoxes.EndTime = EndTime->Text();
      EditorBoxes.EventType = EventType->Text();
      EditorBoxes.Hours = "";
      ComputeHours();
      AlarmTime->SetText(EditorBoxes.Hours);
    }
  } else {
    AlarmTime->SetText(EditorTimeText(rec.AlarmTime));
  }
  // Priority and lock; the type list.
  SetPriorityAndLock();
  FillTypeList(State.LogMode);
  // Both 'z' and 0 mean no priority and leave the box empty.
  Priority->SetText(rec.Priority == 'z' || rec.Priority == 0 ? "" : std::string(1, rec.Priority));
  Priority->Font()->SetSize(8);
}

// The lookup lists, the check boxes, the project and the people.
void TSchedEdit::FillListsAndPeople() {
  // Reads a list again only when something marked it stale, since the form keeps its lists between
  // showings. The text of a box is set from the record after its list has been filled.
  TEventRecord& rec = Records.EventRec;
  const bool log = State.LogMode;
  // Lists, filled again when stale (another station changed the projects).
  if (State.OnNetwork) {
    const std::string pollFile = FindFileNoCase(Paths.DataDir.view(), "PROJPOLL." + State.CurrentUserInitials.str());
    if (!pollFile.empty() && FileExists(pollFile)) EditorOpener.ProjectListStale = true;
  }
  if (EditorOpener.ProjectListStale && !GenLedgerMode) FillProjectList();
  // Must come before the two tests below, which look at EditorOpener only. Outside the log a stale
  // account list is left for a later showing, with its flag still set.
  TakeTableEditorSaves();
  if (EditorOpener.CategoryListStale) FillCategoryList();
  if (EditorOpener.AccountListStale && log) FillAccountList();
  // Check boxes, project and people.
  PrivateBtn->SetChecked(rec.IsPrivate != 0);
  EventLockBtn->SetChecked(State.NewItem ? Switches.EventLockChecked : rec.Locked != 0);
  DeleteBtn->SetChecked(rec.Deleted != 0);
  Project->SetText(rec.ProjectNum.str());
  EmplyeNameList->SetText(calvenor::GetText(216));
  EmplyeList->SetText("");
  FillEmployeeList();
}

// The description box; a long note shows its two records. The lines
// shown.
std::vector<std::string> TSchedEdit::FillDescription() {
  TEventRecord& rec = Records.EventRec;
  const bool log = State.LogMode;
  const bool longNote = !State.NewItem && log && IsEventType(rec, etLongNote);
  std::vector<std::string> lines;
  if (longNote) {
    // A long note continues in the next record of the file. That record is used only if it exists
    // and IsLongNoteCompanion confirms that it belongs to this note; otherwise the first part is
    // shown alone.
    TEventRecord second;
    bool paired = false;
    CalSetReader reader;
    if (reader.Open(Paths.EditEventPath.view(), "SEFS2").ok()) {
      int32_t count = 0;
      if (reader.RecordCount(count).ok() && EditRecNum + 1 < count && reader.ReadRecord(EditRecNum + 1, second).ok())
        paired = IsLongNoteCompanion(rec, second);
    }
    for (const TEventRecord* part : {&rec, paired ? &second : nullptr}) {
      if (part == nullptr) continue;
      // Two stored lines join into one shown line of at most 82 characters, so the 16 stored lines
      // of a record give 8 lines in the box.
      for (size_t i = 0; i + 1 < 16; i += 2)
        lines.push_back((part->Description[i].str() + part->Description[i + 1].str()).substr(0, 82));
    }
    rec.BillMark = '-';
  } else {
    for (const auto& line : rec.Description) lines.push_back(line.str());
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Lifts the limit while the stored text goes in. SetDescriptionLayout, run by the next step,
  // sets the limit for typing again, except in the compact window.
  Description->SetMaxLength(32000);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + lines[i];
  Description->SetText(text);
  return lines;
}

// The misc part, the recurrence boxes and grids, the type box, and the
// layout of the mode and type.
void TSchedEdit::FillMiscAndRecurrence() {
  // Starts from the schedule's set of boxes and takes away what the log does not use. Both
  // directions are needed because the form may have shown the other mode last time.
  TEventRecord& rec = Records.EventRec;
  const bool log = State.LogMode;
  const bool logOrZip = IsLogOrZip();
  // Visibility of the misc part.
  AmountBox->Hide();
  RateBox->Hide();
  AdvanceBox->Hide();
  for (TControl* c : std::initializer_list<TControl*>{PrivateBtn, BannerCheckBox, glyph, GlyphBox, GlyphImageBox})
    c->Show();
  if (!log && PersonalConfig.EventAlarms == 0 && !WriterState.ZipMode) AlarmTimeBox->Hide();
  MiscBox->SetBounds(4, 296, 623, 115);
  DeleteBtn->SetBounds(456, 94, DeleteBtn->Width(), DeleteBtn->Height());
  PrivateBtn->SetBounds(118, 12, PrivateBtn->Width(), PrivateBtn->Height());
  PrivateBtn->SetVisible(State.OnNetwork);
  // The log needs the misc box only for the delete mark, so it shrinks to a strip beside the money
  // boxes. With the private mark as well it starts 20 pixels higher, at 349, and the delete mark
  // moves to a second row.
  if (log) {
    for (TControl* c :
         std::initializer_list<TControl*>{PrivateBtn, BannerCheckBox, glyph, glyphImage, GlyphBox, GlyphImageBox})
      c->Hide();
    MiscBox->SetBounds(444, 369, 183, 38);
    DeleteBtn->SetBounds(4, 13, DeleteBtn->Width(), DeleteBtn->Height());
    if (State.OnNetwork && Switches.NetworkPeopleLookup) {
      MiscBox->SetBounds(444, 349, 183, 53);
      PrivateBtn->SetBounds(4, 13, PrivateBtn->Width(), PrivateBtn->Height());
      PrivateBtn->Show();
      PrivateBtn->SetChecked(rec.IsPrivate != 0);
      DeleteBtn->SetBounds(4, 33, DeleteBtn->Width(), DeleteBtn->Height());
    }
  }
  // Recurrence.
  recurLabel1->SetText(calvenor::GetText(235));
  RecurLabel2->SetText(calvenor::GetText(236));
  RecurLabel3->SetText(calvenor::GetText(232));
  RecurLabel4->SetText(calvenor::GetText(233));
  RecurCheckBox->SetText(calvenor::GetText(228));
  HolidayCheckBox->SetText(calvenor::GetText(229));
  DragCheckBox->SetText(calvenor::GetText(164));
  RecurBox->SetVisible(!logOrZip);
  RecurCheckBox->SetVisible(!logOrZip);
  RecurCheckBox->SetEnabled(!(!Paths.RemoteDir.str().empty() && !State.InSecondDataDir));
  NoWkndCheckBox->SetText(calvenor::GetText(234));
  HolidayCheckBox->SetChecked(rec.Holiday != 0);
  NoWkndCheckBox->SetChecked(rec.SkipWeekends != 0);
  DurLabel->SetText(calvenor::GetText(165));
  DurEdit->SetText(std::to_string(rec.DaysInEvent));
  // Charge box.
  ChargeBox->Hide();
  SetChargeBox();
  // Repeat grids.
  RecurGrid1->SetCells(0, 0, calvenor::GetText(230));
  RecurGrid1->SetCells(1, 0, calvenor::GetText(231));
  RecurGrid1->SetColWidths(1, 30);
  bool lastPlain = true;
  for (int i = 1; i <= 7; ++i) {
    const std::string day = std::string(DayNameText(i));
    RecurGrid2->SetCells(i - 1, 0, day.empty() ? "" : day.substr(0, 1));
    // 9 means the rule has no entry for that weekday. Otherwise the low four bits hold the number,
    // and bit 16 says that it is shown with a sign, taken from the sign of the whole code: 3 gives
    // "3", 18 gives "+2", -17 gives "-1".
    const int c = rec.WeekdayCode[size_t(i - 1)];
    std::string cell;
    if (c != 9) {
      const int a = std::abs(c);
      cell = std::to_string(a & 15);
      if ((a & 16) != 0) cell = (c > 0 ? "+" : "-") + cell;
      // Keeps whether the last weekday with an entry was shown without a sign; with no entries it
      // stays true. The day cell below depends on it: day 15 shows as "+15" when it is true and
      // "15" when it is false.
      lastPlain = (a & 16) == 0;
    }
    RecurGrid2->SetCells(i - 1, 1, cell);
  }
  RecurGrid1->SetCells(0, 1,
                       rec.RecurMonth >= 1 && rec.RecurMonth <= 12 ? std::string(MonthAbbrevText(rec.RecurMonth)) : "");
  RecurGrid1->SetCells(1, 1,
                       rec.RecurDay == 0 ? "" : (lastPlain ? "+" : "") + std::to_string(int(rec.RecurDay)));
  RecurEdit1->SetText(rec.EveryDays == 0 ? "" : std::to_string(rec.EveryDays));
  RecurEdit2->SetText(rec.EveryMonths == 0 ? "" : std::to_string(int(rec.EveryMonths)));
  // Type box; category.
  EventType->SetEnabled(!GenLedgerMode);
  // The type of a stored log item is fixed, so box and field are both disabled. In the ledger mode
  // the type is fixed for new items too.
  EventTypeBox->SetEnabled(!(log && !State.NewItem));
  if (log && !State.NewItem) EventType->SetEnabled(false);
  Category->Show();
  CatLabel->Show();
  DragCheckBox->SetVisible(!log);
  // A stored expense with a rate keeps the rate of its category.
  if (log && !State.NewItem && IsEventType(rec, etExpense) && rec.Rate.value() != 0) {
    // Has to be set before SetLedgerBoxes, which otherwise would empty and hide the rate of an
    // untimed log item.
    Billing.CategoryRateMode = true;
    PrevCategoryRateMode = 1;
  }
  // Layout.
  SetRecurControls();
  // The layout comes last because it depends on the type text, the recurrence mark and the rate
  // mode, all of which are settled by now.
  SetBoxesForType();
  SetLedgerBoxes();
  SetDescriptionLayout();
}

// The box that receives the focus unless the origin of the showing picks
// another.
TWinControl* TSchedEdit::DefaultFocus() {
  // Only a proposal: FocusByOrigin may replace it, and FillControls checks that the box can be
  // seen and used. An item that already has a begin time starts in the description, an empty one
  // in the type box, and a new ledger item, whose type is fixed, in the first account.
  TWinControl* focus = Description;
  if (WriterState.ZipMode)
    focus = BeginTime;
  else if (RecurringListMode || WriterState.CloneMode || !TrimStr(BeginTime->Text()).empty())
    focus = Description;
  else if (EventType->Enabled())
    focus = EventType;
  else if (GenLedgerMode && State.NewItem)
    focus = GL1;
  return focus;
}

// The bill suppression and job boxes, the project box, the tab order and
// the ledger boxes.
void TSchedEdit::FillJobProjectAndLedgerBoxes() {
  TEventRecord& rec = Records.EventRec;
  const bool log = State.LogMode;
  // Suppress, job.
  SuppressBox->SetVisible(log && !GenLedgerMode);
  SuppressBox->SetChecked(rec.SuppressOnBills != 0);
  JobBox->SetVisible(Switches.UseJobOrders && !GenLedgerMode);
  // A job number that came with the item can be changed only in the log. An item without one
  // leaves the field open in both modes.
  if (rec.JobNum != 0) {
    JobNum->SetText(std::to_string(rec.JobNum));
    JobNum->SetEnabled(log);
  } else {
    JobNum->SetText("");
    JobNum->SetEnabled(true);
  }
  MakePrintJob->SetVisible(!TrimStr(JobNum->Text()).empty() && !log);
  // Project box and tab order.
  ProjectBox->Show();
  EndDateBox->SetTabOrder(3);
  ProjectBox->SetTabOrder(4);
  EmployeeBox->SetTabOrder(5);
  if (!(log && IsEventType(rec, etLongNote))) EmployeeBox->SetTop(132);
  BeginTimeBox->SetTabOrder(6);
  EndTimeBox->SetTabOrder(7);
  AlarmTimeBox->SetTabOrder(8);
  Category->SetTabOrder(9);
  RateBox->SetTabOrder(10);
  PayeeBox->SetTabOrder(12);
  if (Switches.EmployeeFieldsLocked) {
    EmployeeBox->SetEnabled(false);
    Emplye->SetEnabled(false);
    EmplyeList->SetEnabled(false);
  }
  if (EditorOpener.QuickAlarmMode) {
    Category->Hide();
    CatLabel->Hide();
  }
  // Ledger boxes: the cheque layout or the normal one.
  if (TrimStr(EventType->Text()) == TrimStr(std::string(EventTypeNameText(etCheque))) && log) {
    // A cheque has no project, so the first account takes that place with the amount beside it.
    // The second account and cheque number form the row below, and the people box moves down to
    // 186 to clear them. The accounts are shown without their signs.
    ProjectBox->Hide();
    EmployeeBox->SetTop(186);
    GL1Box->SetText(calvenor::GetText(973));
    GL1Box->SetBounds(6, 76, 150, GL1Box->Height());
    GL1->SetWidth(138);
    GL1BalLabel->SetWidth(146);
    GL1Box->SetTabOrder(4);
    AmountBox->SetBounds(176, 76, AmountBox->Width(), AmountBox->Height());
    AmountBox->SetTabOrder(5);
    GL2Box->SetText(calvenor::GetText(997));
    GL2Box->SetBounds(6, 132, 150, GL2Box->Height());
    GL2->SetWidth(138);
    GL2Box->SetTabOrder(6);
    CheckNumBox->SetBounds(176, 132, CheckNumBox->Width(), CheckNumBox->Height());
    CheckNumBox->SetTabOrder(7);
    GL1->SetText(TrimStr(rec.GL1.str()));
    GL2->SetText(TrimStr(rec.GL2.str()));
  } else {
    // Undoes the cheque layout in full, since the form may have shown a cheque before. A box moved
    // above needs its normal place here.
    GL1Box->SetBounds(308, 304, 128, GL1Box->Height());
    GL2Box->SetBounds(308, 358, 128, GL2Box->Height());
    GL1->SetWidth(116);
    GL2->SetWidth(116);
    GL1BalLabel->SetWidth(124);
    GL2BalLabel->SetWidth(124);
    GL1Box->SetTabOrder(13);
    GL2Box->SetTabOrder(15);
    AmountBox->SetBounds(96, 304, 91, AmountBox->Height());
    AmountBox->SetTabOrder(11);
    AdvanceBox->SetBounds(96, 354, AdvanceBox->Width(), AdvanceBox->Height());
    CheckNumBox->SetBounds(188, 358, CheckNumBox->Width(), CheckNumBox->Height());
    CheckNumBox->SetTabOrder(14);
    // Outside the cheque layout the sign stored beside each account is part of the text, in front
    // of the code.
    GL1->SetText(TrimStr(rec.GL1Sign.str() + rec.GL1.str()));
    GL2->SetText(TrimStr(rec.GL2Sign.str() + rec.GL2.str()));
  }
  if (Switches.EventPeopleFixed) EmployeeBox->SetEnabled(false);
  // The normal branch above has just put the amount box at 304, which lies under a long note's
  // wide description, so the long note layout is applied a second time.
  if (log && IsEventType(rec, etLongNote)) SetDescriptionLayout();
  TabToTheButtonsLast();
}

// A project named in the request wins over the view's filter, even an empty one, so an opener can
// ask for an item without a project. The result is cut to 12 characters, like the Project box.
std::string TSchedEdit::NewItemProject() const {
  return presetProjectId_.value_or(Work.ProjectFilter.str()).substr(0, 12);
}

// The focus by the origin of the showing: a new item from a view, the quick
// alarm, the field clicked, a person's column, the project of the log.
TWinControl* TSchedEdit::FocusByOrigin(TWinControl* focus) {
  // The first matching origin decides. The last two branches do more than choose a box: they also
  // set the people and project of the new item, so this must run before FillProjectDefaults, which
  // writes the record's project into its box.
  TEventRecord& rec = Records.EventRec;
  const bool log = State.LogMode;
  if (State.NewItem && EditorOpener.OpenedFromView) {
    // A log item opened from a view starts at the present time, except when the blank key opened
    // it.
    if (log && commandKey_ != ' ') BeginTime->SetText(EditorTimeText(LocalTimeHHMM()));
    focus = (!log && Switches.ShowTimeFirst) ? static_cast<TWinControl*>(BeginTime) : Description;
  } else if (EditorOpener.QuickAlarmMode && AlarmTimeBox->Visible() && AlarmTime->Enabled()) {
    focus = AlarmTime;
  } else if (!State.NewItem) {
    // The number of the clicked column selects the box through byField, where 9 has no box. Log
    // types without clock times hide the boxes for 5 to 7, so a click there leads to the amount,
    // number 8.
    int field = EditorOpener.ClickedField;
    if (log && !(IsEventType(rec, etTime) || IsEventType(rec, etNoChargeTime) || IsEventType(rec, etWorkClock)) && field >= 5 && field <= 7)
      field = 8;
    TWinControl* byField[12] = {nullptr, BeginDate, EventType, EndDate, Project, BeginTime, EndTime,
                                AlarmTime, Amount,  nullptr,   Emplye,  Description};
    if (field >= 1 && field <= 11 && byField[field] != nullptr) {
      TWinControl* c = byField[field];
      if (VisibleOnForm(c) && c->Enabled() && (field != 10 || EmployeeBox->Enabled())) focus = c;
    }
  } else if (EditorOpener.ClickedField == 6 && VisibleOnForm(EndTime) && EndTime->Enabled()) {
    // A click on a person's column of a view: that person.
    const std::string stationFilter = Records.WorkstationInfo.PersonFilter.str();
    // Without a station filter of "-" and with FreeTimeMode at 0, the people from the opening of
    // the editor stand. Otherwise the clicked person's column is used if there is one.
    const std::string clicked = Records.ViewFilter.ClickedPeople.str();
    if (stationFilter != "-" && PersonalConfig.FreeTimeMode == 0) {
      (void)SplitEmployeeText(PeopleAtOpen, PeopleSeparator, rec);
      Emplye->SetText(JoinEmployees(rec));
    } else if (!TrimStr(clicked).empty()) {
      Emplye->SetText(clicked);
    } else {
      (void)SplitEmployeeText(PeopleAtOpen, PeopleSeparator, rec);
      Emplye->SetText(JoinEmployees(rec));
    }
    focus = BeginTime;
    rec.ProjectNum = NewItemProject();
    // Used once and then emptied, so a later new item does not take over the person of this click.
    Records.ViewFilter.ClickedPeople = "";
  } else if (EditorOpener.ClickedField == 4 && VisibleOnForm(Project) && log) {
    if (Records.WorkstationInfo.PersonFilter.str() != "-") {
      (void)SplitEmployeeText(PeopleAtOpen, PeopleSeparator, rec);
      Emplye->SetText(JoinEmployees(rec));
    } else {
      Emplye->SetText(Records.ViewFilter.ClickedPeople.str());
    }
    rec.ProjectNum = NewItemProject();
    // The filter is cleared only when it was the source of the project. A project preset by the
    // request leaves the view's filter as it is.
    if (!presetProjectId_) Work.ProjectFilter = "";
    focus = Project;
  }
  return focus;
}

// A parked time slip runs on; the tool buttons.
void TSchedEdit::StartSlipAndToolButtons() {
  // Time slip and tool buttons.
  if (TimeSlipEventNum > 0) {
    // Two toggles make sure that the slip runs: a paused slip starts with the first. A running one
    // is paused by the first, which saves its elapsed seconds, and started again by the second.
    ToggleTimeSlipRun();
    if (Records.TimeSlipRec.RunStart == 0) ToggleTimeSlipRun();
    Billing.HoursTyped = true;
  }
  TmSlpBtn->SetHint(calvenor::GetText(1353));
  suspendBtn->SetHint(calvenor::GetText(1357));
  calcBtn->SetHint(calvenor::GetText(1499));
  TmSlpBtn->Font()->SetColor(clWindowText);
  LayoutToolButtons();
  SlipRunningAtLoad = Records.TimeSlipRec.Running;
  TimeLineBox->SetHint(calvenor::GetText(1454));
}

// A new item of a project takes the card's defaults; the project's label
// and the person of the people box.
void TSchedEdit::FillProjectDefaults() {
  TEventRecord& rec = Records.EventRec;
  const bool log = State.LogMode;
  // A new item of a project takes the card's defaults when the
  // description comes from the project's template.
  Project->SetText(rec.ProjectNum.str());
  Category->SetText(rec.Category.str());
  const bool fromTemplate =
      (log && !GenLedgerMode && Switches.LogFromTemplate) || (!log && Switches.ScheduleFromTemplate);
  if (State.NewItem && !rec.ProjectNum.str().empty() && fromTemplate) {
    // Reading the card and its defaults can change the shared record. It is put back before the
    // boxes are read and again at the end, so the defaults reach the boxes but not the item
    // itself.
    const TEventRecord keep = rec;
    UseProjectCards();
    const int32_t card = FindCardForward(rec.ProjectNum.str(), 0, 1);
    if (card < 32000 && IsCardNumber(card) && ReadCard(card, "SEFS1a").ok()) {
      rec = keep;
      // LoadProjectDefaults works on EditorBoxes, so the present texts go there first and the
      // people, rate and tax values are copied back afterwards.
      SyncBoxes();
      LoadProjectDefaults();
      Emplye->SetText(EditorBoxes.People);
      Rate->SetText(EditorBoxes.Rate);
      TaxRate->SetText(EditorBoxes.TaxRate);
      Tax->SetText(EditorBoxes.Tax);
      if (Billing.ProjectLoaded) FillDescriptionFromTemplateNow();
    }
    rec = keep;
  }
  // The label beside the project names the card of an item loaded with one,
  // as leaving the project box names a card typed there.
  if (CompactEditor == 0 && Billing.ProjectLoaded && !TrimStr(Project->Text()).empty() &&
      UpperCaseStr(TrimStr(Records.CardRec.CardId.str())) == UpperCaseStr(TrimStr(Project->Text()))) {
    ProjectBox->SetHeight(57);
    ProjectBalLabel->Show();
    ShowProjectBalance();
  }
  // The person of the people box, for the rates.
  for (size_t i = 0; i < 50; ++i)
    if (!MainConfig.EmployeeInitials[i].str().empty() && MainConfig.EmployeeInitials[i].str() == TrimStr(Emplye->Text()))
      Billing.CurEmployeeIndex = int16_t(i + 1);
}

// The description's selection (the detail pane's), colour and style.
void TSchedEdit::SetDescriptionLook(const std::vector<std::string>& lines) {
  TEventRecord& rec = Records.EventRec;
  Description->Font()->SetStyle({});
  Description->SetModified(false);
  Description->SetSelLength(0);
  if (EditorOpener.DetailSelStart >= 0) {
    // The detail pane leaves out empty lines: each one up to the last line
    // with text, whose end lies inside the selection, widens it by a line end.
    int length = EditorOpener.DetailSelLength;
    int lastText = -1;
    for (size_t i = 0; i < lines.size(); ++i)
      if (!TrimStr(lines[i]).empty()) lastText = int(i);
    // pos is the offset of the line in the box, with 2 characters for each line end. With "ABC",
    // an empty line and "DEF", the pane shows 8 characters. The empty line is met at pos 5, inside
    // 0 to 8, so the length grows to 10, which covers the whole text in the box.
    int pos = 0;
    for (int i = 0; i <= lastText; ++i) {
      pos += int(lines[size_t(i)].size());
      if (lines[size_t(i)].empty() && pos >= EditorOpener.DetailSelStart &&
          pos <= EditorOpener.DetailSelStart + length)
        length += 2;
      pos += 2;
    }
    Description->SetSelStart(EditorOpener.DetailSelStart);
    Description->SetSelLength(length);
  }
  Description->Font()->SetColor(EditorColorLetter != 0 ? LetterColor(EditorColorLetter, Font()->Color())
                                                       : Font()->Color());
  // Follows the line above because the other fields copy the description's colour. The styles set
  // below are not copied to them.
  RecolorFields();
  TFontStyles style;
  if ((rec.ItemFlags & ifCompleted) != 0) style << fsStrikeOut;
  if ((rec.ItemFlags & ifHighlighted) != 0) style << fsBold;
  Description->Font()->SetStyle(style);
}

// The size of the window; the OK button.
void TSchedEdit::SizeEditorWindow() {
  // Compact layout; otherwise the designed client area under the menu
  // bar (whose height is known once its items have their captions).
  if (CompactEditor != 0) {
    ApplyCompactLayout();
  } else {
    for (TControl* c : std::initializer_list<TControl*>{BeginDate, EndDate, EventType, MiscBox})
      c->Font()->SetHeight(-13);
    SetClientWidth(kFormWidth);
    SetClientHeight(kFormHeight);
  }
  // Hours rounded; OK only for a user who may change the item.
  Billing.RoundHours = true;
  TimeLineBox->Brush()->SetColor(Color());
  MakePrint->SetVisible(Switches.PrintMenusOn);
  // In the work clock view only the main user may save. For others the OK button is hidden, while
  // the fields can still be read and the window left with Cancel.
  const bool viewOnly = Switches.ReadOnlyUser ||
                        (EditorOpener.WorkClockView && State.CurrentUserInitials.str() != MainConfig.MainUserInitials.str());
  OKbtn->SetVisible(!viewOnly);
}

namespace {

// White is the see-through colour of this picture, so only the red cross appears on the button.
void DrawCancelCross(TBitmap& glyph) {
  glyph.SetSize(14, 14);
  TCanvas* c = glyph.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, 14, 14});
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(3);
  c->MoveTo(2, 2);
  c->LineTo(12, 12);
  c->MoveTo(12, 2);
  c->LineTo(2, 12);
  glyph.SetTransparentColor(clWhite);
  glyph.SetTransparent(true);
}

}  // namespace

// Places the boxes for a window at most 200 wide. The upper rows count from the top, while the
// misc box, buttons and money boxes count from the bottom edge, and the description takes what is
// left between. It runs at the end of FillControls and so overrides the places set by the normal
// layout methods.
void TSchedEdit::ApplyCompactLayout() {
  const int width = std::min(200, EditorOpener.FormAreaWidth);
  const int height =
      std::min(std::max(State.DeskHeight + 30, 239) + 25 + State.FrameHeightExtra + State.FontHeightExtra, 387);
  SetBounds(EditorOpener.FormAreaLeft + (EditorOpener.FormAreaWidth - width) / 2,
            EditorOpener.FormAreaTop + (WriterState.CloneMode ? 25 : 0), width, height);
  for (TControl* c : std::initializer_list<TControl*>{BeginDate, EndDate, EventType, MiscBox}) c->Font()->SetSize(7);
  // The menu items are hidden before the client size is read below, because a menu bar takes its
  // height from the client area.
  MakePrint->SetVisible(false);
  MakeEdit->SetVisible(false);
  MakeHelp->SetVisible(false);
  MenuTimer->SetVisible(false);
  const int w = ClientWidth();
  // Two columns with a gap of 2 between them: at w = 194 half is 91, the left box runs from 4 to
  // 95 and the right one from 97 to 188.
  const int half = (w - 12) / 2;
  const auto place = [](TGroupBox* box, TControl* edit, int left, int top, int width) {
    box->SetBounds(left, top, width, 33);
    edit->SetBounds(2, 11, width - 5, 20);
  };
  place(EventTypeBox, EventType, 4, -2, half);
  EventTypeBox->SetHeight(32);
  place(BeginDateBox, BeginDate, 4, 28, half);
  place(EndDateBox, EndDate, w - 6 - half, 28, half);
  place(ProjectBox, Project, 4, 60, half);
  place(EmployeeBox, Emplye, w - 6 - half, 60, half);
  EmplyeList->Hide();
  EmplyeNameList->Hide();
  // Three columns by the same rule: at w = 194 third is 60, and the boxes begin at 4, 66 and 128,
  // the last ending at 188.
  const int third = (w - 12) / 3;
  place(BeginTimeBox, BeginTime, 4, 92, third);
  place(EndTimeBox, EndTime, 6 + third, 92, third);
  place(AlarmTimeBox, AlarmTime, 8 + 2 * third, 92, third);
  TimeLineBox->SetBounds(4, 126, w - 8, 24);
  TimeLine->SetBounds(3, 125, w - 7, 24);
  CatLabel->SetBounds(4, 132, 50, 16);
  Category->SetBounds(56, 128, w - 62, 22);
  const int bottom = ClientHeight();
  // The description ends 104 above the bottom. The misc box then reaches from 100 to 36 above it
  // and the buttons start at 35, so nothing overlaps. On a very low window the description keeps
  // 40 pixels.
  DescriptionBox->SetBounds(4, 151, w - 8, std::max(40, bottom - 151 - 104));
  Description->SetBounds(4, 14, DescriptionBox->Width() - 8, DescriptionBox->Height() - 18);
  Description->SetScrollBars(ssNone);
  Description->Font()->SetName("Courier New");
  Description->Font()->SetSize(7);
  ConflictBox->SetBounds(2, 151, w - 4, std::max(40, bottom - 151 - 70));
  ConflictLabel->SetText(calvenor::GetText(1539));
  ConflictListBox->SetBounds(4, 30, ConflictBox->Width() - 8, ConflictBox->Height() - 70);
  ConflictListBox->Font()->SetSize(7);
  ConflictAccept->SetBounds(4, ConflictBox->Height() - 36, 80, 28);
  ConflictChange->SetBounds(ConflictBox->Width() - 84, ConflictBox->Height() - 36, 80, 28);
  RecurBox->Hide();
  RecurCheckBox->Hide();
  GlyphBox->Hide();
  PriorityLabel->Hide();
  Priority->Hide();
  // Remind date beside the drag, private and delete marks.
  MiscBox->SetBounds(4, bottom - 100, w - 8, 64);
  // The carry-forward caption is too long for half the narrow box: it takes
  // the box's full width under the remind date, private and delete marks.
  SubDateBox->SetBounds(2, 6, half - 4, 38);
  SubDate1->SetBounds(2, 13, half - 10, 20);
  PrivateBtn->SetBounds(half + 2, 8, half - 10, 17);
  DeleteBtn->SetBounds(half + 2, 26, half - 10, 17);
  DragCheckBox->SetBounds(4, 45, w - 20, 17);
  // Only "Initials" fits over the narrow people box.
  EmployeeBox->SetText(calvenor::GetText(114));
  OKbtn->SetBounds(4, bottom - 35, 90, 30);
  CancelBtn->SetBounds(w - 40, bottom - 35, 36, 30);
  // No room for the caption: the button shows a red cross, its hint still
  // says what it does.
  CancelBtn->SetText("");
  DrawCancelCross(*CancelBtn->Glyph());
  AmountBox->SetBounds(4, bottom - 140, 91, 33);
  RateBox->SetBounds(w - 95, bottom - 140, 91, 33);
  if (State.LogMode) {
    BeginDateBox->SetWidth(BeginTimeBox->Width());
    TaxRateBox->SetBounds(6, bottom - 71, 91, 31);
    TaxBox->SetBounds(96, bottom - 71, 91, 31);
    TaxRate->SetBounds(TaxRate->Left(), 10, TaxRate->Width(), 18);
    Tax->SetBounds(Tax->Left(), 10, Tax->Width(), 18);
  }
  for (TControl* c : std::initializer_list<TControl*>{colorBtn, calcBtn, TmSlpBtn, suspendBtn, EditTimeBox, JobBox})
    c->Hide();
}

// ---------------------------------------------------------------------------
// Closing

void TSchedEdit::FormClose(TObject*, TCloseAction&) {
  // The log in use follows the opener's day again (names only: closing
  // makes no file and touches none).
  SetLogFileNames(day_);
  // The modes of the showing end.
  EditorOpener.OpenedFromView = false;
  // Ends what belongs to this showing. EditAccepted and the changed days are left alone, because
  // RunEventEditor reads them after ShowModal returns.
  EditorOpener.ClickedField = 0;
  WriterState.PostedCardNum = 0;
  GL1->SetText("");
  GL2->SetText("");
  // The pop-up calendar goes with the editor: a date box given the focus
  // back as the editor closes (after the question of a Cancel) does not
  // leave it open over the next showing.
  PopCalendar->SmClndrBox->Hide();
  // Only a new item of a batch entry may ask for the next; the quick alarm ends.
  if (EditorOpener.QuickAlarmMode || PersonalConfig.BatchEntryMode == 0 || !State.NewItem)
    EditorOpener.ReopenEditor = false;
  // Cleared after the test above, which needs to know whether this showing was a quick alarm.
  EditorOpener.QuickAlarmMode = false;
  EditorOpener.EditorOpen = false;
  // Files held open, the stopwatch and the pick; a zip not saved forgets its stash.
  if (CalFilesHeldOpen()) ReleaseCalFiles();
  ResetStopwatch();
  WriterState.SelectedRecNum = 0;
  // After an accepted zip the stash is kept. ZipMode is still on here because RunEventEditor
  // restores the old mode only when it returns, after this method.
  if (WriterState.ZipMode && !EditorOpener.EditAccepted) ClearZipStash();
  // The record lock, on every way out.
  recordLock_.Release();
  LockedName.clear();
  LockedRecNum = -99;
  // The counterpart of the increment in FormShow, kept from going below 0.
  if (EditorOpener.OpenScreens > 0) EditorOpener.OpenScreens -= 1;
  Timer1->SetEnabled(false);
}

// ---------------------------------------------------------------------------
// The time line

void TSchedEdit::TimeLineFrame() {
  // Draws the hour ticks at 10 * h + 17, from 17 for midnight to 257 for 2400, and the two lines
  // along the scale. The coloured bars paint over the ticks, so it is called again after they are
  // drawn.
  TCanvas* c = TimeLine->Canvas();
  c->Pen()->SetColor(clSilver);
  c->Pen()->SetWidth(1);
  for (int h = 0; h <= 24; ++h) {
    c->MoveTo(10 * h + 17, 18);
    c->LineTo(10 * h + 17, 27);
  }
  c->Pen()->SetColor(kYellow);
  c->MoveTo(10, 18);
  c->LineTo(271, 18);
  c->Pen()->SetWidth(2);
  c->MoveTo(3, 27);
  c->LineTo(271, 27);
}

// Draws one upright bar for each x from the first to the last, both included: red marks the pick,
// kYellow wipes it out. When from is greater than to, nothing is drawn.
void TSchedEdit::TimeLineLines(int from, int to, TColor color) {
  TCanvas* c = TimeLine->Canvas();
  c->Pen()->SetColor(color);
  c->Pen()->SetWidth(2);
  for (int x = from; x <= to; ++x) {
    c->MoveTo(x - 1, 19);
    c->LineTo(x - 1, 26);
  }
}

// Draws the whole line from scratch: ground, hour numbers, busy quarters in black and, with
// markPick, the span of the two time boxes in red. Compact windows and recurring items have no
// time line, and then the picture is left as it was.
void TSchedEdit::PaintTimeLine(uint8_t markPick) {
  if (CompactEditor != 0 || RecurCheckBox->Checked()) return;
  if (TrimStr(BeginDate->Text()) != TrimStr(EndDate->Text())) {
    // Over several days a single day's line makes sense only for some types, recognised by their
    // first letter as in the type box. When the dates are equal the type does not matter.
    const char letter = FirstUpper(TrimStr(EventType->Text()));
    bool allowed = false;
    for (int t : {1, 4, 5, 8, 10, 11})
      if (letter != 0 && letter == FirstUpper(std::string(1, EventTypeLetter(t)))) allowed = true;
    if (!allowed) return;
  }
  const int32_t d = ParseDate(TrimStr(BeginDate->Text()), "", false);
  if (TimeMapStale) {
    // DayTimeMap reads other items through the shared record, so the item being edited is put
    // aside and restored. Without that the editor would go on with another item's data.
    const TEventRecord keep = Records.EventRec;
    WriterState.SelectedRecNum = EditRecNum;
    // The people typed, without the item itself; recurring events by the
    // employee slot of the item's person.
    const int16_t recurEmp = Billing.CurEmployeeIndex;
    DayTimeMap(d, 0, "", TrimStr(Emplye->Text()).substr(0, 254), EditRecNum,
               recurEmp >= 0 && recurEmp <= 50 ? uint8_t(recurEmp) : uint8_t(0));
    Records.EventRec = keep;
  }
  TimeLine->Show();
  TimeLine->BringToFront();
  TCanvas* c = TimeLine->Canvas();
  c->Brush()->SetColor(kYellow);
  c->Pen()->SetColor(kYellow);
  c->Rectangle(0, 0, TimeLineBox->Width() + 1, TimeLineBox->Height());
  c->Font()->SetName("Arial");
  c->Font()->SetSize(ScaledFontSize(7));
  c->Font()->SetColor(clBlack);
  c->TextOut(3, 1, calvenor::GetText(369));
  c->Font()->SetSize(ScaledFontSize(5));
  for (int n = 1; n <= 23; ++n) {
    // Without EuroTimes the hours after noon start again at 1, so 15 shows as 3. The number stands
    // 2 pixels to the left of its tick at 10 * n + 17.
    const int shown = (n > 12 && PersonalConfig.EuroTimes == 0) ? n - 12 : n;
    c->TextOut(10 * n + 15, 11, std::to_string(shown));
  }
  TimeLineFrame();
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(2);
  // The slots are numbered from 1 to 96, four to an hour. The quarter at 830 is r = 8 and q = 3,
  // slot 35, and its bar is at 80 + 6 + 17 = 103.
  for (int r = 0; r < 24; ++r)
    for (int q = 1; q <= 4; ++q)
      if (Tables.DaySlotTypes[size_t(4 * r + q)] != 0) {
        c->MoveTo(10 * r + 2 * q + 17, 19);
        c->LineTo(10 * r + 2 * q + 17, 26);
      }
  if (markPick != 0) {
    const int b = ParseTime(TrimStr(BeginTime->Text()));
    const int e = ParseTime(TrimStr(EndTime->Text()));
    c->Pen()->SetColor(clRed);
    for (int r = 0; r < 24; ++r)
      for (int q = 1; q <= 4; ++q) {
        // The time at which the quarter starts: r = 8 and q = 3 give 830. The end is not included,
        // so 830 to 900 marks the quarters 830 and 845 but not 900.
        const int f = 100 * r + 15 * (q - 1);
        if (b <= f && f < e) {
          c->MoveTo(10 * r + 2 * q + 17, 19);
          c->LineTo(10 * r + 2 * q + 17, 26);
        }
      }
    TimeLineFrame();
  }
  c->Pen()->SetWidth(1);
}

// Writes the picked times to the boxes. A time of 0 means no time elsewhere in the editor, so
// midnight is written as 2400: a pick from 0 to 600 gives 2400 and 600. A pick over the whole day
// would read 2400 in both boxes, so its end is written as 2359.
void TSchedEdit::WriteTimeLinePick() {
  BeginTime->SetText(EditorTimeText(TimeLinePickBegin == 0 ? 2400 : TimeLinePickBegin));
  if (TimeLinePickEnd == 0)
    EndTime->SetText(EditorTimeText(2400));
  else if (TimeLinePickEnd == 2400 && TimeLinePickBegin == 0)
    EndTime->SetText(EditorTimeText(2359));
  else
    EndTime->SetText(EditorTimeText(TimeLinePickEnd));
}

// Starts a pick. TimeLineEnd tells which end the press sets: 0 the begin, any other value the end.
// Only pixels 18 to 258 count as time. The line is first painted without the old pick, and the new
// one is then drawn by hand.
void TSchedEdit::TimeLineMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int) {
  TimeLineX = X % 2 != 0 ? X + 1 : X;
  if (!DataFilesReachable() || Button != mbLeft || TimeLineX <= 17 || TimeLineX >= 259) return;
  const int e = ParseTime(TrimStr(EndTime->Text()));
  TimeLineRightEdge = TimeLineEnd != 0 ? TimeLinePixelOf(e) : 17;
  PaintTimeLine(0);
  TimeLineDragging = 1;
  const int t = TimeLineTimeAt(X);
  // To set the end, the press must not lie before the begin and a begin must be in its box. In any
  // other case the press becomes the begin and the end moves only if it would come earlier: with
  // 1000 in the end box, x = 102 gives 830 to 1000.
  if (TimeLineEnd != 0 && t >= TimeLinePickBegin && !TrimStr(BeginTime->Text()).empty()) {
    TimeLinePickEnd = t;
    const int b = ParseTime(TrimStr(BeginTime->Text()));
    TimeLinePickBegin = std::min(b, t);
    TimeLineLimit = TimeLinePixelOf(b) + 1;
  } else {
    TimeLinePickBegin = t;
    TimeLinePickEnd = std::max(ParseTime(TrimStr(EndTime->Text())), t);
  }
  WriteTimeLinePick();
  // Moves the alarm along with the new begin. In the log and for a zip the same box holds hours,
  // which must not be overwritten.
  if (PersonalConfig.AlarmLeadMinutes != 0 && !IsLogOrZip())
    AlarmTime->SetText(EditorTimeText(AlarmBefore(ParseTime(TrimStr(BeginTime->Text())), PersonalConfig.AlarmLeadMinutes)));
  // Leaves out the bar when it would fall on an hour tick: x = 98 gives 80, and its bar at 97 is
  // the tick of 8 o'clock.
  if ((TimeLineX - 18) % 10 != 0) TimeLineLines(TimeLineX, TimeLineX, clRed);
  if (TimeLineEnd != 0 && TimeLineLimit < TimeLineX) TimeLineLines(TimeLineLimit, TimeLineX, clRed);
  if (TimeLineEnd == 0 && TimeLineLimit > TimeLineX) TimeLineLines(TimeLineX, TimeLineLimit, clRed);
  TimeLineFrame();
  if (TimeLineEnd == 0 || TimeLineX < TimeLineLimit) TimeLineLimit = TimeLineX;
}

// Follows a drag begun by TimeLineMouseDown. Dragging to before the begin moves the begin,
// anything else moves the end. Positions off the scale are ignored, so the last valid time stands.
void TSchedEdit::TimeLineMouseMove(TObject*, TShiftState, int X, int) {
  if (TimeLineDragging == 0) return;
  TimeLineX = X % 2 != 0 ? X + 1 : X;
  if (TimeLineX <= 17 || TimeLineX >= 259) return;
  TimeLineTime = TimeLineTimeAt(X);
  if (TimeLineTime < TimeLinePickBegin)
    TimeLinePickBegin = TimeLineTime;
  else
    TimeLinePickEnd = TimeLineTime;
  WriteTimeLinePick();
  // Yellow goes first: when the pointer moves back, the part beyond it must be wiped before the
  // part that remains is drawn in red. The frame comes last because both colours paint over the
  // ticks.
  if (TimeLineLimit > TimeLineX) TimeLineLines(TimeLineX, TimeLineLimit, kYellow);
  if (TimeLineRightEdge > TimeLineX) TimeLineLines(TimeLineX, TimeLineRightEdge, kYellow);
  if (TimeLineEnd != 0 || TimeLineTime > TimeLinePickEnd) TimeLineRightEdge = TimeLineX;
  if (TimeLineLimit > 0 && TimeLineLimit < TimeLineX) TimeLineLines(TimeLineLimit, TimeLineX, clRed);
  if (TimeLineEnd == 0 || TimeLineX < TimeLineLimit) TimeLineLimit = TimeLineX;
  TimeLineFrame();
}

void TSchedEdit::TimeLineMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft) return;
  TimeLineDragging = 0;
  TimeLine->Canvas()->Pen()->SetColor(PersonalConfig.FrameColor);
  TimeLine->Canvas()->Pen()->SetWidth(1);
  // Equal times mean that only one point was picked, so the user goes on to the end time. With a
  // full span the alarm or hours box is next, if it can be used. CanFocus is asked because setting
  // the focus to a control that cannot take it is an error.
  if (TimeLinePickBegin == TimeLinePickEnd) {
    if (EndTime->CanFocus()) EndTime->SetFocus();
  } else if (AlarmTimeBox->Visible() && AlarmTime->Enabled() && AlarmTime->CanFocus()) {
    AlarmTime->SetFocus();
  }
}

// ---------------------------------------------------------------------------

TSchedEdit* EnsureSchedEdit() {
  // Makes the form at the first call and returns the same one afterwards. It has no owner, so it
  // lives until FreeSchedEdit frees it.
  if (SchedEdit == nullptr) SchedEdit = CreateForm<TSchedEdit>(nullptr);
  return SchedEdit;
}

// The way in for other code: fills the shared opener state from the request, runs the showing and
// returns its answers. ShowModal blocks until the window closes, so what is set above it is input
// and what is read below it is output. A request without a record number leaves SelectedRecNum as
// it was set before the call.
TEditorResult RunEventEditor(const TEditorRequest& request) {
  TEditorOpener& o = EditorOpener;
  if (request.RecNum) WriterState.SelectedRecNum = *request.RecNum;
  // The days an opener names hold for this showing only (no view keeps one).
  o.NewEventDate = request.NewEventDate.value_or(0);
  o.PickedLineDate = request.PickedLineDate.value_or(0);
  // So do its presets: what an earlier opener gave and a showing of an
  // existing item left unused is not taken for this one's new item.
  o.PresetBeginTime = request.PresetBeginTime.value_or(0);
  o.PresetEndTime = request.PresetEndTime.value_or(0);
  o.PresetFirstDay = request.PresetFirstDay.value_or(0);
  o.PresetLastDay = request.PresetLastDay.value_or(0);
  o.ClickedField = request.ClickedField.value_or(0);
  o.OpenedFromView = request.OpenedFromView;
  if (!request.KeepEntryPreset) o.NextEntryPreset = TEntryPreset{};
  o.ChangedFirstDay = request.ChangedFromDay.value_or(32767);
  o.ChangedLastDay = request.ChangedFromDay.value_or(0);
  // The modes hold for this showing only; a mode the view's own command set
  // stays on.
  ScopedRestore zip(WriterState.ZipMode, WriterState.ZipMode || request.ZipMode);
  // Both modes return to their old values when this function ends, by whatever way. They are
  // joined with what is already set, so a request cannot turn off a mode that the view's command
  // turned on.
  ScopedRestore clone(WriterState.CloneMode, WriterState.CloneMode || request.CloneMode);
  // The answers start empty: what an earlier showing left (from an opener
  // that never read it) is not taken for this one's.
  o.EditAccepted = false;
  o.ReopenEditor = false;
  o.ProjectListRequest = 0;
  TSchedEdit* editor = EnsureSchedEdit();
  // The form outlives the showing, so each of its inputs is set every time, also to empty. A value
  // left out here would still be that of the last opener.
  editor->presetProjectId_ = request.PresetProjectId;
  editor->commandKey_ = request.CommandKey;
  editor->day_ = request.Day.value_or(State.SelectedDay);
  editor->occurrenceDay_ = editor->day_;
  editor->closedByCancel_ = false;
  const TModalResult modal = editor->ShowModal();
  TEditorResult result;
  // Saved tells how the window closed, Accepted what the flag in EditorOpener says; they are
  // separate answers and a caller has to pick the one it means.
  result.Saved = modal == mrOk;
  result.Accepted = o.EditAccepted;
  result.Cancelled = editor->closedByCancel_;
  result.ReopenForNext = o.ReopenEditor;
  // Handed over once: the exchange leaves 0, so the request is not met again later.
  result.ProjectListRequest = std::exchange(o.ProjectListRequest, 0);
  result.SlipChanged = TimeSlipEventNum != 0;
  result.ChangedFirstDay = o.ChangedFirstDay;
  result.ChangedLastDay = o.ChangedLastDay;
  // A new item sets both preset times to 0 as it takes them.
  result.PresetTimesUsed = o.PresetBeginTime == 0 && o.PresetEndTime == 0;
  return result;
}

// The pointer is cleared before the form is freed, so code that runs during the freeing finds null
// and not a form half gone. A later EnsureSchedEdit builds a new one.
void FreeSchedEdit() {
  if (SchedEdit == nullptr) return;
  TSchedEdit* form = SchedEdit;
  SchedEdit = nullptr;
  form->Free();
}

// The one format for times in the editor's boxes. The boxes are read back with ParseTime, so a
// change here must give text which that function still understands.
std::string EditorTimeText(int hhmm) { return FormatTime(hhmm, true, false, true); }

}  // namespace calvenor
