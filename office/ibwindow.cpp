/*
 * Runs the list window of a text database, from choosing the file to listing, sorting, searching,
 * tagging, printing and compacting its records. ShowInfobase refuses unsuitable files and shows
 * the form; FormShow resolves the path, finishes an interrupted compaction, reads record 0 and
 * builds the sections before PaintScreen fills the list. Most commands end in showItems, which
 * passes the window's state through ListInput to BuildInfobaseList. The list items carry record
 * numbers, valid while listStamp_ matches the file, so commands on a selected line ask
 * ListStillCurrent first. The editor is driven through the shared InfobaseRec, InfobaseRecNo and
 * DataChanged, which must be set before it opens.
 */
#include "office/ibwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/windowplace.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "office/ibedit.h"
#include "platform/clipboard.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "office/ibcompact.h"
#include "office/iblist.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The list window

namespace {

constexpr size_t kClipboardCapacity = kClipboardBufferSize - 1;

// True when the current record's note file has a line holding the word.
bool FindInNoteFile(const TInfobaseRecord& rec, const std::string& word) {
  std::vector<std::string> lines;
  // A record without a note name is answered without touching the disk, and a note that cannot be
  // read counts as not holding the word.
  if (rec.NoteName.empty() || !ReadInfobaseNote(rec.NoteName.view(), lines)) return false;
  // The word is expected in upper case already; just the note's lines are converted here.
  const std::string w = word.substr(0, 15);
  for (const std::string& line : lines)
    if (UpperCaseStr(std::string_view(line).substr(0, 254)).find(w) != std::string::npos) return true;
  return false;
}

bool IsMainUser() {
  // Without the first test, a configuration that names no main user would make a user without
  // initials the main user.
  return !MainConfig.MainUserInitials.empty() && MainConfig.MainUserInitials.view() == State.CurrentUserInitials.view();
}

}  // namespace

// Creates the controls and wires their events; captions, colours and state follow in FormShow.
// Handlers shared by several controls get the control as Sender, and some act on it:
// filePrintClick tells the whole list from the selection by it, NewEditBtnClick a new record from
// an edit.
Tinfobase::Tinfobase(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("infobase");
  // The form sees typed characters before the focused control does; FormKeyPress depends on this
  // for its one-letter commands.
  SetKeyPreview(true);
  MenuBar = new TMainMenu(this);
  MenuFile = NewMenuItem(this, MenuBar->Items());
  filePrint = NewMenuItem(this, MenuFile, [this](TObject*) { filePrintClick(filePrint); });
  FilePrintList = NewMenuItem(this, MenuFile, [this](TObject*) { filePrintClick(FilePrintList); });
  fileDelete = NewMenuItem(this, MenuFile, [this](TObject*) { fileDeleteClick(fileDelete); });
  menuEdit = NewMenuItem(this, MenuBar->Items());
  editHeadings = NewMenuItem(this, menuEdit, [this](TObject*) { editHeadingsClick(editHeadings); });
  EditCopy = NewMenuItem(this, menuEdit, [this](TObject*) { EditCopyClick(EditCopy); });
  editFieldWidths = NewMenuItem(this, menuEdit, [this](TObject*) { viewFieldWidthsClick(editFieldWidths); });
  menuView = NewMenuItem(this, MenuBar->Items());
  viewFieldWidths = NewMenuItem(this, menuView, [this](TObject*) { viewFieldWidthsClick(viewFieldWidths); });
  viewDelete = NewMenuItem(this, menuView, [this](TObject*) { viewDeleteClick(viewDelete); });
  viewNonDelete = NewMenuItem(this, menuView, [this](TObject*) { viewDeleteClick(viewNonDelete); });
  MenuSearch = NewMenuItem(this, MenuBar->Items());
  SearchQuick = NewMenuItem(this, MenuSearch, [this](TObject*) { SearchQuickClick(SearchQuick); });
  menuHelp = NewMenuItem(this, MenuBar->Items(), [](TObject*) {
    try {
      ShowHelpContext(1400);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "IBHLP");
    }
  });
  SetMenu(MenuBar);

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  ListHeader = new TPaintBox(this);
  ListHeader->SetParent(this);
  ListHeader->OnPaint = [this](TObject*) { PaintHeader(); };
  ListHeader->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int) {
    if (Button != mbLeft) return;
    int right = 0;
    for (int k = 0; k < int(sections_.size()); ++k) {
      right += sections_[size_t(k)].Width;
      // A press within 2 pixels of a section's right edge starts a resize: with two sections of 75
      // pixels, X from 73 to 77 takes hold of the first. Hidden sections are passed over, or they
      // would catch the edge of their neighbour.
      if (sections_[size_t(k)].Width > 0 && std::abs(X - right) <= 2) {
        resizing_ = k;
        resizeStartX_ = X;
        resizeStartWidth_ = sections_[size_t(k)].Width;
        return;
      }
    }
    // Tells the mouse-up handler to treat the release as a click.
    resizing_ = -1;
  };
  ListHeader->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int) {
    if (Button != mbLeft) return;
    if (resizing_ >= 0) {
      const int section = resizing_;
      resizing_ = -1;
      // A release where the press was is no resize and falls through to the click below. Otherwise
      // the width changes by the distance moved, and not below 0: 75 pixels dragged 25 to the
      // right become 100.
      if (X != resizeStartX_) {
        ListHeaderSectionResize(section, std::max(resizeStartWidth_ + X - resizeStartX_, 0));
        return;
      }
    }
    int left = 0;
    for (int k = 0; k < int(sections_.size()); ++k) {
      const int w = sections_[size_t(k)].Width;
      // The right edge belongs to the next section, and a section of width 0 can match no
      // position.
      if (X >= left && X < left + w) {
        ListHeaderSectionClick(k);
        return;
      }
      left += w;
    }
  };

  List = new TListBox(this);
  List->SetParent(this);
  List->SetMultiSelect(true);
  List->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { ListKeyDown(Sender, Key, Shift); };
  List->OnDblClick = [this](TObject* Sender) { ListDblClick(Sender); };
  List->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    // ListDblClick leaves EventPicked set. The next press uses the mark up and starts no drag, so
    // a double-click does not turn into one.
    const bool picked = EventPicked != 0;
    EventPicked = 0;
    if (Button != mbLeft || !PersonalConfig.DragAndDrop || Shift.Contains(ssShift) || Shift.Contains(ssCtrl) ||
        Switches.ReadOnlyUser || dragRecNum_ != 0 || picked)
      return;
    const int index = List->ItemAtPos({X, Y}, true);
    const int32_t rec = LineRecord(index);
    if (rec < 1 || rec > InfobaseRecordCount(infobasePath_)) return;
    dragRecNum_ = rec;
    // The dragged line becomes the one selected line, because the drop handlers of the buttons
    // work on the selection and not on dragRecNum_.
    for (int i = 0; i < List->Count(); ++i) List->SetSelected(i, i == index);
    List->BeginDrag(false);
  };
  // Drags are accepted from this list alone, here and on the two buttons.
  List->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) { Accept = Source == List; };
  List->OnDragDrop = [this](TObject*, TObject*, int X, int Y) {
    // Dropping a line on itself changes nothing. Any other place in the list asks for a rebuild,
    // which waits until OnEndDrag.
    if (LineRecord(List->ItemAtPos({X, Y}, true)) != dragRecNum_) rebuildAfterDrag_ = true;
    dragRecNum_ = 0;
  };
  List->OnEndDrag = [this](TObject*, TObject*, int, int) {
    if (rebuildAfterDrag_) showItems();
    rebuildAfterDrag_ = false;
    dragRecNum_ = 0;
  };

  NewBtn = new TSpeedButton(this);
  NewBtn->SetParent(this);
  NewBtn->SetCaption("+");
  NewBtn->OnClick = [this](TObject* Sender) { NewEditBtnClick(Sender); };
  OldBtn = new TButton(this);
  OldBtn->SetParent(this);
  OldBtn->SetCaption("...");
  OldBtn->OnClick = [this](TObject* Sender) { NewEditBtnClick(Sender); };
  OldBtn->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) { Accept = Source == List; };
  // Dropping a line on the button opens its record, as a double-click on the line does.
  OldBtn->OnDragDrop = [this](TObject*, TObject*, int, int) { ListDblClick(OldBtn); };
  delBtn = new TButton(this);
  delBtn->SetParent(this);
  delBtn->SetCaption("X");
  delBtn->OnClick = [this](TObject* Sender) { delBtnClick(Sender); };
  delBtn->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) { Accept = Source == List; };
  delBtn->OnDragDrop = [this](TObject*, TObject*, int, int) {
    delBtnClick(delBtn);
    dragRecNum_ = 0;
    List->EndDrag(false);
    rebuildAfterDrag_ = true;
  };
  QuickLocate = new TEdit(this);
  QuickLocate->SetParent(this);
  QuickLocate->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
    QuickLocateKeyDown(Sender, Key, Shift);
  };
  // A box emptied by the user takes its filter away at once: the whole
  // list is back without a search.
  QuickLocate->OnChange = [this](TObject*) {
    // The second test keeps a box that is emptied while no filter is set from rebuilding the list;
    // FormShow empties the box before the database is open.
    if (!QuickLocate->GetText().empty() || Records.WorkstationInfo.SearchText.empty()) return;
    Records.WorkstationInfo.SearchText.clear();
    showItems();
  };
  QuickLocate->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    QuickLocate->SetColor(ShadeColor(TColor(PersonalConfig.MemoColor), 0.5));
  };
  OKbtn = new TButton(this);
  OKbtn->SetParent(this);
  OKbtn->SetVisible(false);
  CancelBtn = new TButton(this);
  CancelBtn->SetParent(this);
  CancelBtn->SetCancel(true);
  CancelBtn->OnClick = [this](TObject*) { Close(); };
  // Polls once a second for a moved or resized window; Timer1Timer does the layout and saves the
  // place.
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);
  Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

  // The controls by their names, as the window's own code calls them.
  Label1->SetName("Label1");
  ListHeader->SetName("ListHeader");
  List->SetName("List");
  NewBtn->SetName("NewBtn");
  OldBtn->SetName("OldBtn");
  delBtn->SetName("delBtn");
  QuickLocate->SetName("QuickLocate");
  OKbtn->SetName("OKbtn");
  CancelBtn->SetName("CancelBtn");

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnKeyPress = [this](TObject* Sender, char& Key) { FormKeyPress(Sender, Key); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

// Gives 0 for an index outside the list, such as the -1 for no line, and for the totals line. The
// editor's paging calls it with indexes of its own.
int32_t Tinfobase::LineRecord(int index) const {
  if (index < 0 || index >= List->Count()) return 0;
  return int32_t(List->Items()->ObjectData(index));
}

// The line commands need exactly one selected line that leads to a record; several lines, none, or
// the totals line give -1.
int Tinfobase::SelectedRecordLine() const {
  if (List->SelCount() != 1) return -1;
  for (int i = 0; i < List->Count(); ++i)
    if (List->Selected(i)) return LineRecord(i) > 0 ? i : -1;
  return -1;
}

// Compaction renumbers records, so a line shown before it may lead to another record. On a changed
// stamp the user is told, the list is rebuilt and false comes back; the caller must then give up,
// since its line index belongs to the old list.
bool Tinfobase::ListStillCurrent() {
  platform::FileId now;
  (void)InfobaseFileStamp(infobasePath_, now);
  if (now == listStamp_) return true;
  ShowDialog(calvenor::GetText(2362), 2, calvenor::GetText(29));
  showItems();
  return false;
}

// Headings, widths and compaction are open to the main user and the owner of record 0, and to
// everyone where no user initials are in use. The header is read from disk because InfobaseRec is
// shared with the editor.
bool Tinfobase::HeaderRights() const {
  if (newDatabase_ || State.CurrentUserInitials.empty() || IsMainUser()) return true;
  TInfobaseRecord header;
  ClearInfobaseRec(header);
  (void)ReadInfobaseRecord(infobasePath_, 0, header);
  return header.Owner.view() == State.CurrentUserInitials.view();
}

// Off the network anybody may tag; on it, the record's owner and the main user.
bool Tinfobase::MayTag(const TInfobaseRecord& rec) const {
  if (!State.OnNetwork || newDatabase_) return true;
  return rec.Owner.view() == State.CurrentUserInitials.view() || IsMainUser();
}

void Tinfobase::LayOut() {
  ListHeader->SetBounds(0, 30, ClientWidth() - 4, 18);
  // The list reaches down to a small margin above the window's lower edge
  // (the window's height counts its caption and menu, the client area not).
  const int bottom = ClientHeight() - 16 - State.FontHeightExtra;
  // The list keeps a height of at least 40 however small the window gets.
  List->SetBounds(0, 48, ClientWidth() - 4, std::max(bottom - 48, 40));
  NewBtn->SetBounds(0, 0, 23, 23);
  OldBtn->SetBounds(25, 1, 19, 19);
  delBtn->SetBounds(50, 2, 19, 19);
  QuickLocate->SetBounds(50 + 19 + 14, 2, 92, 20);
  Label1->SetBounds(180, 0, std::max(ClientWidth() - 180 - 90, 10), 28);
  CancelBtn->SetBounds(ClientWidth() - 84, 2, 75, 25);
  // The characters across the list at 8 pixels each, 79 for a width of 632. EditCopyClick cuts
  // lines to it and PrintListLines derives its font size from it.
  lineChars_ = int(RoundHalfToEven(List->Width() / 8.0));
}

// Adds up the same widths as the mouse handlers of the header, so what is drawn and what is hit
// stay together; a change to one needs the other.
void Tinfobase::PaintHeader() {
  platform::TCanvas* c = ListHeader->Canvas();
  c->Brush()->SetColor(platform::clBtnFace);
  c->FillRect({0, 0, ListHeader->Width(), ListHeader->Height()});
  int left = 0;
  for (const THeaderSection& s : sections_) {
    if (s.Width <= 0) continue;
    const platform::TRect r{left, 0, left + s.Width, ListHeader->Height()};
    c->Pen()->SetColor(platform::clGray);
    c->FrameRect(r);
    c->TextRect({r.Left + 1, 1, r.Right - 2, r.Bottom - 1}, r.Left + 3, 2, s.Text);
    left += s.Width;
    if (left > ListHeader->Width()) break;
  }
}

// Sets the window back to its starting state for each showing. The order matters from the path on:
// the recovery may change the file, so it precedes the header read, and the sections are made from
// that header.
void Tinfobase::FormShow(platform::TObject*) {
  try {
    const TPlaceKeeper place(PersonalConfig.InfobaseWindow, kWidthHeightTopLeft);
    // A height of 0 means that no place was saved; the window then gets its default size, centred
    // on the desk and 11 pixels lower.
    if (place.Height() != 0) {
      SetBounds(place.Left(), place.Top(), place.Width(), place.Height());
    } else {
      const int w = 636, h = 453 + State.FontHeightExtra + State.FrameHeightExtra;
      SetBounds(State.DeskLeft + (State.DeskWidth - w) / 2, State.DeskTop + (State.DeskHeight - h) / 2 + 11, w, h);
    }
    // Remembered now, so that the timer does not take this first placing for a move by the user.
    lastW_ = Width(), lastH_ = Height(), lastT_ = Top(), lastL_ = Left();
    Font()->SetSize(8);
    List->Font()->SetName("courier new");
    List->Font()->SetSize(10);
    List->SetColor(platform::TColor(PersonalConfig.DailyDetailColor));
    ListHeader->Font()->SetName("arial");
    ListHeader->Font()->SetSize(10);
    QuickLocate->SetText("");
    QuickLocate->SetColor(ShadeColor(platform::TColor(PersonalConfig.MemoColor), 0.5));
    // Field 1 ascending, without the tag column; this has to agree with the check marks set on the
    // view menu below.
    sortField_ = 0;
    sorted_ = ascending_ = true;
    taggedView_ = totalsView_ = false;
    EventPicked = 0;

    SetCaption(calvenor::GetText(1584));
    MenuFile->SetCaption(calvenor::GetText(41));
    filePrint->SetCaption(calvenor::GetText(1576));
    filePrint->SetShortCut(platform::ShortCut('P', {platform::ssCtrl}));
    FilePrintList->SetCaption(calvenor::GetText(1583));
    fileDelete->SetCaption(calvenor::GetText(1574));
    menuEdit->SetCaption(calvenor::GetText(48));
    editHeadings->SetCaption(calvenor::GetText(1562));
    EditCopy->SetCaption(calvenor::GetText(86));
    editFieldWidths->SetCaption(calvenor::GetText(1561));
    menuView->SetCaption(calvenor::GetText(47));
    viewFieldWidths->SetCaption(calvenor::GetText(1561));
    viewDelete->SetCaption(calvenor::GetText(1572));
    viewDelete->SetChecked(false);
    viewNonDelete->SetCaption(calvenor::GetText(1573));
    viewNonDelete->SetChecked(true);
    MenuSearch->SetCaption(calvenor::GetText(49));
    SearchQuick->SetCaption(calvenor::GetText(1560));
    menuHelp->SetCaption(calvenor::GetText(43));
    menuHelp->SetShortCut(platform::ShortCut(platform::VK_F1, {}));
    OKbtn->SetCaption(calvenor::GetText(37));
    CancelBtn->SetCaption(calvenor::GetText(30));
    NewBtn->SetHint(calvenor::GetText(1552));
    OldBtn->SetHint(calvenor::GetText(1553));
    delBtn->SetHint(calvenor::GetText(1554));
    QuickLocate->SetHint(calvenor::GetText(2076));
    // Hiding the buttons does not close the keyboard and mouse ways to the same commands, so those
    // handlers test ReadOnlyUser too.
    const bool buttons = !Switches.ReadOnlyUser;
    NewBtn->SetVisible(buttons);
    OldBtn->SetVisible(buttons);
    delBtn->SetVisible(buttons);

    // The file on disk in whatever case it has; a new one is named in upper
    // case. The folders keep their own case.
    infobasePath_ = ResolveDataPath(DatabasePath);
    // The editor and the record print take the path from here, so it must be set before either is
    // used.
    Paths.InfobasePath.assign(infobasePath_);
    folders_ = {Paths.DataDir.str(), Paths.NoteDir.str()};
    // Whatever is not a complete database counts as still to be made; ShowInfobase has already
    // turned away files that are too short.
    newDatabase_ = InfobaseFileKind(infobasePath_) != TInfobaseFileKind::kDatabase;
    Label1->SetCaption(InfobaseTitle(infobasePath_));
    Label1->Font()->SetSize(12);
    Label1->Font()->SetStyle({platform::fsBold});
    // An interrupted compaction is finished before anything is listed.
    if (!newDatabase_) (void)RecoverInfobaseCompaction(folders_);
    ClearInfobaseRec(InfobaseRec);
    if (!newDatabase_) (void)ReadInfobaseRecord(infobasePath_, 0, InfobaseRec);
    const bool rights = HeaderRights();
    editHeadings->SetVisible(rights);
    editFieldWidths->SetVisible(rights);
    viewFieldWidths->SetVisible(rights);
    fileDelete->SetVisible(rights);
    sections_ = InfobaseHeaderSections(InfobaseRec, false, newDatabase_);
    LayOut();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IBEDIT1");
  }
  // Outside the try block, so the list is filled even when something above failed and was
  // reported.
  PaintScreen();
}

TInfobaseListInput Tinfobase::ListInput() const {
  TInfobaseListInput in;
  in.Sections = sections_;
  in.TaggedView = taggedView_;
  in.TotalsView = totalsView_;
  in.Sorted = sorted_;
  in.Ascending = ascending_;
  in.SortField = sortField_;
  // The shared search text is the filter: the search dialog and the quick box change it there, and
  // any rebuild applies it until it is cleared.
  in.SearchText = Records.WorkstationInfo.SearchText.str();
  in.WholeTextSearch = WholeTextSearch;
  in.CurrentUser = State.CurrentUserInitials.str();
  in.DecimalSep = State.DecimalSep;
  in.TagText = calvenor::GetText(247);
  in.NoteHasWord = &FindInNoteFile;
  return in;
}

void Tinfobase::showItems() {
  TInfobaseList list;
  // Taken before the records are read: a compaction in between leaves an
  // older stamp, so the lines are refused rather than trusted.
  listStamp_ = platform::FileId{};
  (void)InfobaseFileStamp(infobasePath_, listStamp_);
  try {
    // When this throws, the list stays empty, and so does the box after the message.
    list = BuildInfobaseList(ListInput(), infobasePath_);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IBAI");
  }
  platform::TStrings* items = List->Items();
  items->BeginUpdate();
  List->Clear();
  // Each line leads to its record through the number attached to it; the
  // list shows the line's columns without the blanks after them.
  for (size_t i = 0; i < list.Lines.size(); ++i) {
    std::string& line = list.Lines[i];
    // Takes the record number in columns 211 to 216 off the shown text. The totals line carries no
    // such number and keeps its full length.
    if (list.RecordNumbers[i] != 0) line.resize(std::min(line.size(), kInfobaseLineChars));
    // For a line of nothing but blanks the search gives npos, and npos + 1 is 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    // LineRecord reads this number back; the shown text no longer holds it.
    items->AddObject(line, intptr_t(list.RecordNumbers[i]));
  }
  items->EndUpdate();
  // A separator against the configuration is told once a rebuild.
  if (list.DecimalWarning != 0) ShowDialog(calvenor::GetText(list.DecimalWarning), 2, calvenor::GetText(29));
  ListHeader->Invalidate();
}

void Tinfobase::PaintScreen() {
  // The list is about to be rebuilt anyway, so a rebuild still owed to a drag is dropped.
  rebuildAfterDrag_ = false;
  if (newDatabase_) {
    List->Clear();
    ShowDialog(calvenor::GetText(1580) + calvenor::GetText(1581) + calvenor::GetText(1582), 0, calvenor::GetText(29));
  } else {
    showItems();
  }
  if (Showing()) List->SetFocus();
  // Goes back to the line last opened. The index outlives the window, and a filter or a compaction
  // may have shortened the list, hence the range test.
  if (InfobaseItemIndex >= 0 && InfobaseItemIndex < List->Count()) {
    List->SetItemIndex(InfobaseItemIndex);
    List->SetSelected(InfobaseItemIndex, true);
  } else if (List->Count() > 0 && List->ItemIndex() >= 0) {
    List->SetSelected(List->ItemIndex(), true);
  }
}

// Makes the sections anew from record 0. Widths dragged but not saved are replaced by the stored
// ones, so a change of view brings those back. Callers run showItems afterwards, since the lines
// are laid out by the sections.
void Tinfobase::SetHeaders() {
  TInfobaseRecord header;
  ClearInfobaseRec(header);
  (void)ReadInfobaseRecord(infobasePath_, 0, header);
  InfobaseRec = header;
  sections_ = InfobaseHeaderSections(header, taggedView_ || totalsView_, newDatabase_);
  ListHeader->Invalidate();
}

void Tinfobase::OpenRecord(bool newRecord) {
  const std::string path = infobasePath_;
  ClearInfobaseRec(InfobaseRec);
  (void)ReadInfobaseRecord(path, 0, InfobaseRec);
  if (newRecord) {
    // The count includes record 0, so it is also the number of the next free record: with a header
    // and 5 records it is 6, and the new record becomes number 6.
    InfobaseRecNo = InfobaseRecordCount(path);
  } else {
    const int line = SelectedRecordLine();
    // The stamp is checked before the record number is taken from the line; after a compaction
    // that number could open another record.
    if (line < 0 || Switches.ReadOnlyUser || !ListStillCurrent()) return;
    InfobaseRecNo = LineRecord(line);
    InfobaseItemIndex = line;
  }
  // Cleared before the editor runs, so that a value other than 0 afterwards stems from this
  // session and calls for a rebuild.
  DataChanged = 0;
  {
    platform::TModalForm<TIBeditForm> editor(nullptr);
    editor->PageLineCount = List->Count();
    // The callback reaches into this window; the editor is modal and gone at the end of the block,
    // before the list is rebuilt.
    editor->PageLineRecord = [this](int index) { return LineRecord(index); };
    editor->NewRecord = newRecord;
    editor.ShowModal();
  }
  if (DataChanged != 0) PaintScreen();
}

bool Tinfobase::MakeNewDatabase() {
  TInfobaseRecord header;
  ClearInfobaseRec(header);
  for (int n = 1; n <= 10; ++n) header.Field(n) = (calvenor::GetText(1558) + " " + std::to_string(n)).substr(0, 65);
  header.Field(11) = calvenor::GetText(1564);
  // The file may be there already, empty; when another station has made
  // the database meanwhile its header stays.
  platform::File f;
  platform::IoStatus s = f.OpenOrCreate(infobasePath_);
  if (s.ok()) {
    int64_t size = 0;
    s = f.Size(size);
    // The header goes into an empty file and nowhere else; a file that already has content is left
    // as it is and counts as success.
    if (s.ok() && size == 0) {
      const auto bytes = EncodeRecord(header);
      s = f.WriteAt(0, bytes.data(), bytes.size());
    }
    const platform::IoStatus closed = f.Close();
    // A write may report its failure as late as the close, so that status counts too, unless an
    // earlier error is already held.
    if (s.ok()) s = closed;
  }
  if (!s.ok()) {
    ReportIOError(s, "IBEDIT1");
    return false;
  }
  (void)platform::MakeWritable(infobasePath_);
  // Set after the header is known to be written; on a failure above the window goes on treating
  // the database as new.
  newDatabase_ = false;
  return true;
}

// Any sender but the "+" button means editing the selected record; the Return key arrives here
// with the list as its sender.
void Tinfobase::NewEditBtnClick(platform::TObject* Sender) { NewOrEditRecord(Sender == NewBtn); }

void Tinfobase::NewOrEditRecord(bool newRecord) {
  // A first record needs a database: the file is made, its headings are edited, and then the
  // record opens. When the file cannot be made, nothing opens.
  if (newDatabase_) {
    if (!MakeNewDatabase()) return;
    editHeadingsClick(editHeadings);
    ShowDialog(calvenor::GetText(1578) + calvenor::GetText(1579), 0, calvenor::GetText(29));
  }
  OpenRecord(newRecord);
}

void Tinfobase::ListDblClick(platform::TObject*) {
  if (SelectedRecordLine() >= 0 && !Switches.ReadOnlyUser) {
    OpenRecord(false);
  }
  // The first press of a double-click may have begun a drag, which is ended here. The mark in
  // EventPicked keeps the next press from starting another.
  dragRecNum_ = 0;
  if (List->Dragging()) List->EndDrag(false);
  EventPicked = 1;
}

void Tinfobase::editHeadingsClick(platform::TObject*) {
  // The headings of a database still to be made are saved into the header
  // record that making it writes.
  if (newDatabase_ && !MakeNewDatabase()) return;
  ClearInfobaseRec(InfobaseRec);
  (void)ReadInfobaseRecord(infobasePath_, 0, InfobaseRec);
  // Record 0 with NewRecord left false is what turns the editor into the editor of the headings.
  InfobaseRecNo = 0;
  {
    platform::TModalForm<TIBeditForm> editor(nullptr);
    editor.ShowModal();
  }
  // Sections first, lines second: showItems lays the lines out by the widths SetHeaders has just
  // read.
  SetHeaders();
  showItems();
}

// Tags the selected record, or takes its tag off again; the record itself stays in the file. The
// button, the Delete key and a drop on the button all come here.
void Tinfobase::delBtnClick(platform::TObject*) {
  const int line = SelectedRecordLine();
  if (line < 0 || Switches.ReadOnlyUser || !ListStillCurrent()) return;
  const std::string path = infobasePath_;
  const int32_t n = LineRecord(line);
  if (n >= InfobaseRecordCount(path)) return;
  TInfobaseRecord rec;
  // Read afresh from disk, because the whole record is written back and the list holds no more
  // than its text.
  if (!ReadInfobaseRecord(path, n, rec).ok()) return;
  if (MayTag(rec)) {
    rec.Deleted = rec.Deleted == 1 ? 0 : 1;
    (void)WriteInfobaseRecord(path, n, rec);
  } else {
    ShowDialog(MainConfig.MainUserInitials.str() + " " + calvenor::GetText(27) + " " + rec.Owner.str() + " " + calvenor::GetText(1570), 2,
               calvenor::GetText(29));
  }
  // Rebuilt in the refused case too; a newly tagged record disappears from the normal view at this
  // point.
  showItems();
}

// Both menu items come here and flip together, so one of them is checked at any time. Choosing the
// one already checked changes the view as well.
void Tinfobase::viewDeleteClick(platform::TObject*) {
  viewDelete->SetChecked(!viewDelete->Checked());
  viewNonDelete->SetChecked(!viewNonDelete->Checked());
  taggedView_ = viewDelete->Checked();
  if (!taggedView_ && !totalsView_ && sortField_ < 0) sortField_ = 0;
  // The tag column appears or goes, which shifts the fields by one section, so the sections must
  // be made again before the lines.
  SetHeaders();
  showItems();
}

void Tinfobase::ListHeaderSectionClick(int section) {
  const bool tagColumn = taggedView_ || totalsView_;
  // The section the list is ordered by now. In the tagged view field index 2 stands in section 3,
  // and file order belongs to section 0, the tag column.
  const int current = !sorted_ ? 0 : (tagColumn ? sortField_ + 1 : sortField_);
  // A second click on the same section turns the order round; another section starts ascending.
  // File order can be left over from the tagged view; in the normal view section 0 is field 1, so
  // that click is a new choice and not a repeat.
  const bool same = section == current && (sorted_ || tagColumn);
  ascending_ = same ? !ascending_ : true;
  if (tagColumn && section == 0) {
    // The tag column stands for file order, and a further click on it for file order reversed.
    sorted_ = false;
  } else {
    sorted_ = true;
    sortField_ = tagColumn ? section - 1 : section;
  }
  showItems();
}

void Tinfobase::ListHeaderSectionResize(int section, int width) {
  if (section < 0 || section >= int(sections_.size())) return;
  sections_[size_t(section)].Width = width;
  // The widths decide how many characters of a field a line holds, so the lines have to be built
  // again.
  showItems();
  // Where no user initials are in use the widths are stored at once, and null as Sender keeps that
  // silent. Other users store them with the menu command.
  if (State.CurrentUserInitials.empty()) viewFieldWidthsClick(nullptr);
}

void Tinfobase::viewFieldWidthsClick(platform::TObject* Sender) {
  const std::string path = infobasePath_;
  TInfobaseRecord header;
  // The whole header is written back below, so it is read first to keep its headings and owner;
  // when that fails nothing is stored.
  if (!ReadInfobaseRecord(path, 0, header).ok()) return;
  const bool tagColumn = taggedView_ || totalsView_;
  for (int n = 1; n <= kInfobaseFields; ++n) {
    const int section = tagColumn ? n : n - 1;
    // With the tag column in front the last field has no section, and its stored width stays as it
    // was.
    if (section >= int(sections_.size())) continue;
    header.ColumnWidths[size_t(n - 1)] = int16_t(sections_[size_t(section)].Width);
  }
  (void)WriteInfobaseRecord(path, 0, header);
  if (Sender != nullptr) ShowDialog(calvenor::GetText(1563), 0, calvenor::GetText(29));
}

void Tinfobase::SearchQuickClick(platform::TObject*) {
  // The quick box has already put its text into the shared search text; the menu and the keys ask
  // for it in a dialog. A dialog given up leaves the list as it is.
  if (!searchFromBox_) {
    if (!AskSearchText(kPWDlgInfobaseFind)) {
      PWDlgMode = 0;
      return;
    }
  }
  showItems();
  // Set back after the rebuild, as on the way out above, so that the dialog mode does not outlast
  // the search.
  PWDlgMode = 0;
}

void Tinfobase::QuickLocateKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  // Ctrl and Alt combinations hand the focus to the list, where ListKeyDown deals with the
  // commands.
  if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) {
    List->SetFocus();
    return;
  }
  if (Key == VK_ESCAPE) {
    List->SetFocus();
    Key = 0;
    return;
  }
  if (Key != VK_RETURN) return;
  // A key set to 0 counts as handled and goes no further; the key handlers here rely on this
  // throughout.
  Key = 0;
  const std::string typed = UpperCaseStr(QuickLocate->GetText());
  // In upper case, because the matching compares against upper-cased text, and at most 15
  // characters, as many as the note search uses.
  Records.WorkstationInfo.SearchText = TrimStr(typed).substr(0, 15);
  // Keeps SearchQuickClick from opening its dialog, and must be cleared again afterwards, or the
  // menu command would stop asking.
  searchFromBox_ = true;
  SearchQuickClick(SearchQuick);
  Records.WorkstationInfo.SearchText = typed.substr(0, 15);
  searchFromBox_ = false;
  if (QuickLocate->GetText().empty()) List->SetFocus();
  else QuickLocate->SetFocus();
}

void Tinfobase::ListKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  const bool ctrl = Shift.Contains(ssCtrl);
  if (Key == VK_RETURN) {
    NewEditBtnClick(Sender);
    Key = 0;
  } else if (Key == VK_DELETE) {
    delBtnClick(Sender);
    Key = 0;
  } else if (Key == VK_INSERT && ctrl) {
    EditCopyClick(Sender);
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    Close();
    Key = 0;
  } else if (ctrl && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) && Key == 'T') {
    // The totals view brings the tag column with it, so the sections are rebuilt before the lines.
    totalsView_ = !totalsView_;
    SetHeaders();
    showItems();
    Key = 0;
  } else if (ctrl && Key == 'P') {
    filePrintClick(filePrint);
    Key = 0;
  } else {
    const std::string find = calvenor::GetText(1069);
    // The key for searching comes from the second character of text 1069, so it follows the
    // language of the texts; a text shorter than two characters gives no key.
    if (ctrl && find.size() > 1 && Key == uint8_t(InfobaseFoldCase(find[1]))) {
      SearchQuickClick(SearchQuick);
      Key = 0;
    }
  }
}

void Tinfobase::FormKeyPress(platform::TObject*, char& Key) {
  // Letters typed into the quick box are text, not commands. Control characters are passed on
  // below for the key-down handlers.
  if (QuickLocate->Focused()) return;
  if (uint8_t(Key) < 32) return;
  const char typed = InfobaseFoldCase(Key);
  const std::string n = calvenor::GetText(261), f = calvenor::GetText(268), s = calvenor::GetText(263);
  // The commands are the first letters of three texts. When a search letter is the same as the one
  // for a new record, the new record wins, except for a view-only user, for whom the search is
  // left.
  if (!n.empty() && typed == InfobaseFoldCase(n[0]) && !Switches.ReadOnlyUser) {
    NewOrEditRecord(true);
    Key = 0;
  } else if ((!f.empty() && typed == InfobaseFoldCase(f[0])) || (!s.empty() && typed == InfobaseFoldCase(s[0]))) {
    SearchQuickClick(SearchQuick);
    Key = 0;
  }
}

// Compacts the database and reports the outcome. The list is rebuilt after a failure as well as
// after success, because its lines may no longer fit the file; without the lock or the disk space
// it stays as it was.
void Tinfobase::fileDeleteClick(platform::TObject*) {
  const TCompactResult r = CompactInfobase(infobasePath_, folders_);
  switch (r.Outcome) {
    case TCompactOutcome::kLockGivenUp:
      return;
    case TCompactOutcome::kNoSpace:
      ShowDialog(calvenor::GetText(345) + " " + std::to_string(r.Size) + " (" + std::to_string(r.Free) + ")", 2, calvenor::GetText(29));
      return;
    case TCompactOutcome::kFailed:
      ShowDialog(calvenor::GetText(2364) + " " + r.Status.Describe(), 2, calvenor::GetText(29));
      showItems();
      return;
    case TCompactOutcome::kDone:
      // The records have new numbers and places, so the remembered line means nothing now and the
      // first one takes over.
      InfobaseItemIndex = 0;
      showItems();
      ShowDialog(calvenor::GetText(1575), 0, calvenor::GetText(29));
      return;
  }
}

void Tinfobase::EditCopyClick(platform::TObject*) {
  if (List->SelCount() < 1) return;
  std::vector<std::string> lines;
  // The shown text is copied, so the totals line can be among the lines, and the record numbers
  // are not.
  for (int i = 0; i < List->Count(); ++i)
    if (List->Selected(i)) lines.push_back(List->Items()->Strings(i));
  bool cut = false;
  const std::string text = InfobaseCopyText(lines, lineChars_, kClipboardCapacity, &cut);
  platform::SetClipboardText(text);
  if (cut) ShowDialog(calvenor::GetText(2365), 2, calvenor::GetText(29));
}

void Tinfobase::PrintListLines(const std::vector<std::string>& lines) {
  platform::TPrintDialog dialog(nullptr);
  if (!dialog.Execute()) return;
  try {
    platform::TPrinter* p = platform::Printer();
    p->SetOrientation(platform::poPortrait);
    // More characters across the list give a smaller font: 82000 / 93 is 881 in whole numbers, so
    // 79 characters give size 11 and 100 give 8. The lower bound of 1 prevents a division by zero.
    const int size = 82000 / 93 / std::max(lineChars_, 1);
    if (!p->BeginDoc()) return;
    const auto pages = InfobasePrintPages(lines);
    const int lineHeight = p->PageHeight() / 54;
    for (size_t page = 0; page < pages.size(); ++page) {
      if (page > 0) p->NewPage();
      platform::TCanvas* c = p->Canvas();
      // Set again at the start of a page, and once more below, because the title in between uses
      // another font.
      c->Font()->SetName("courier new");
      c->Font()->SetSize(size);
      c->Font()->SetStyle({});
      c->TextOut(10, 10, calvenor::GetText(725) + " " + std::to_string(page + 1));
      c->MoveTo(0, int(p->PageHeight() / 10.16));
      c->LineTo(p->PageWidth() - 3, int(p->PageHeight() / 10.16));
      c->MoveTo(0, int(p->PageHeight() / 8.2));
      c->LineTo(p->PageWidth() - 3, int(p->PageHeight() / 8.2));
      const std::string title = UpperCaseStr(InfobaseTitle(infobasePath_));
      c->Font()->SetName("Arial");
      c->Font()->SetSize(15);
      c->Font()->SetStyle({platform::fsBold});
      // Centres the title by counting PageHeight / 222 units as half a character: on a page 2220
      // units high a title of 12 characters starts 120 units left of the middle.
      c->TextOut(int(p->PageWidth() / 2 - (p->PageHeight() / 222) * int(title.size())), int(p->PageHeight() * 0.005),
                 title);
      c->Font()->SetName("courier new");
      c->Font()->SetSize(size);
      c->Font()->SetStyle({});
      std::string captions;
      for (const THeaderSection& s : sections_)
        if (s.Width > 16) captions += InfobasePadCut(s.Text, InfobaseSectionChars(s.Width)) + "  ";
      c->TextOut(4, p->PageHeight() / 10, captions);
      int lineNo = 1;
      for (const std::string& line : pages[page]) {
        // Lines are a 54th of the page apart: on a page 5400 units high the first stands at 717
        // and the 47th at 5317.
        c->TextOut(4, int(p->PageHeight() / 7.53) + (lineNo - 1) * lineHeight, line);
        ++lineNo;
      }
    }
    p->EndDoc();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IBPR");
  }
}

void Tinfobase::filePrintClick(platform::TObject* Sender) {
  const int selected = List->SelCount();
  const bool whole = Sender == FilePrintList;
  if (!whole && selected == 0) return;
  // One selected line prints the whole record from the file; several lines, or the whole list,
  // print as they are shown. PrintInfobaseRecord finds its record through InfobaseRecNo, which is
  // set here first.
  if (!whole && selected == 1) {
    const int line = SelectedRecordLine();
    if (line < 0 || !ListStillCurrent()) return;
    InfobaseRecNo = LineRecord(line);
    platform::TPrintDialog dialog(nullptr);
    if (!dialog.Execute()) return;
    TInfobaseRecord header;
    ClearInfobaseRec(header);
    (void)ReadInfobaseRecord(infobasePath_, 0, header);
    PrintInfobaseRecord(header);
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < List->Count(); ++i)
    if (whole || List->Selected(i)) lines.push_back(List->Items()->Strings(i));
  PrintListLines(lines);
}

void Tinfobase::Timer1Timer(platform::TObject*) {
  // Nearly every tick ends here; the layout and the writing of the configuration happen after a
  // real move or resize.
  if (Width() == lastW_ && Height() == lastH_ && Top() == lastT_ && Left() == lastL_) return;
  TPlaceKeeper place(PersonalConfig.InfobaseWindow, kWidthHeightTopLeft);
  place.SetLeft(Left());
  place.SetTop(Top());
  LayOut();
  place.SetWidth(Width());
  place.SetHeight(Height());
  lastW_ = Width(), lastH_ = Height(), lastT_ = Top(), lastL_ = Left();
  if (!State.CompactMode) (void)WritePersonalConfig();
}

void Tinfobase::FormClose(platform::TObject*, platform::TCloseAction&) {
  // The search text is shared and outlives the window; left in place, it would filter the next
  // database opened.
  Records.WorkstationInfo.SearchText.clear();
}


// Checks the file before the window exists, from its name to its contents, and a refusal returns
// before anything is shown. The form gets the path as it was passed in and resolves it again in
// FormShow.
void ShowInfobase(const std::string& path) {
  const std::string found = ResolveDataPath(path);
  // The office keeps its own records, indexes and notes in files ending in
  // .DA and a letter; a text database ends in .DAX. Any other of them (a
  // card file, the schedule, the configuration ...) is not opened as a
  // text database, which would write its records into it.
  if (IsOfficeFileName(found)) {
    ShowDialog(calvenor::GetText(2979) + found + calvenor::GetText(2922), 2, calvenor::GetText(29));
    return;
  }
  if (InfobaseFileKind(found) == TInfobaseFileKind::kTooShort) {
    ShowDialog(calvenor::GetText(2921) + found + calvenor::GetText(2922), 2, calvenor::GetText(29));
    return;
  }
  // A damaged database is named with what is wrong and not opened, so that
  // nothing is shown from it or written into it.
  if (const int what = InfobaseDamage(found); what != 0) {
    Beep();
    ShowDialog(calvenor::GetText(2932) + found + calvenor::GetText(2933) + calvenor::GetText(what) +
                   calvenor::GetText(2944),
               0, calvenor::GetText(29));
    return;
  }
  platform::TModalForm<Tinfobase> form(nullptr);
  form->DatabasePath = path;
  form.ShowModal();
}

void RunTextDatabase() {
  platform::TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(Paths.DataDir.str());
  dialog.SetFilter(calvenor::GetText(1556) + " (*.DAX)|*.DAX|");
  dialog.SetDefaultExt("DAX");
  if (!dialog.Execute()) return;
  const std::string chosen = dialog.FileName();
  // The remembered line belongs to the file used last, so another file starts at the first line.
  // Letter case is ignored, since the same file may be picked in a different spelling.
  if (UpperCaseStr(chosen) != UpperCaseStr(Paths.LastInfobaseFile.str())) InfobaseItemIndex = 0;
  Paths.LastInfobaseFile.assign(chosen);
  ShowInfobase(chosen);
}

}  // namespace calvenor
