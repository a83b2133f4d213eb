#include "office/ibedit.h"

#include <algorithm>
#include <stdexcept>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "office/ibcompact.h"
#include "office/iblist.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace calvenor {

namespace {

// The editor's place when it opens: the form area of the main window.
constexpr int kAreaWidth = 636;
constexpr int kAreaHeight = 465;
// The editor's bit in the open windows of the main window.
constexpr int kEditorOpenScreenBit = 128;
constexpr int kBoxTops[10] = {45, 64, 83, 102, 121, 139, 158, 177, 196, 215};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool IsPlaceChar(char c) {
  return c == '0' || c == '9' || c == '#' || c == 'L' || c == 'l' || c == 'A' || c == 'a' || c == 'C' || c == 'c';
}

}  // namespace

// ---------------------------------------------------------------------------
// Headings and masks

bool ValidEditMask(std::string_view mask) {
  // mask[;save flag[;blank]]
  const size_t first = mask.find(';');
  const std::string_view body = mask.substr(0, first);
  if (body.empty()) return false;
  bool place = false;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      if (i + 1 >= body.size()) return false;  // an escape with nothing to escape
      ++i;
      continue;
    }
    if (IsPlaceChar(body[i])) place = true;
  }
  if (!place) return false;
  if (first == std::string_view::npos) return true;
  const std::string_view rest = mask.substr(first + 1);
  const size_t second = rest.find(';');
  const std::string_view flag = rest.substr(0, second);
  if (flag != "0" && flag != "1") return false;
  if (second == std::string_view::npos) return true;
  return rest.substr(second + 1).size() == 1;
}

THeadingMask HeadingLabelAndMask(std::string_view headingIn) {
  THeadingMask m;
  std::string heading(headingIn.substr(0, 60));
  const size_t brace = heading.find('{');
  if (brace == std::string::npos) {
    m.Label = heading;
    return m;
  }
  while (!heading.empty() && heading.back() == '}') heading.pop_back();
  m.Label = heading.substr(0, brace);
  if (brace >= heading.size()) {
    m.Valid = false;  // "{" with no mask after it
    return m;
  }
  m.Mask = heading.substr(brace + 1);
  if (!(heading.size() >= 2 && heading[heading.size() - 2] == ';')) m.Mask += ";1;_";
  m.Valid = ValidEditMask(m.Mask);
  if (!m.Valid) m.Mask.clear();
  return m;
}

void FitHeadingWidths(TInfobaseRecord& header) {
  for (int n = 1; n <= kInfobaseFields; ++n) {
    const int len = int(header.Field(n).size());
    int16_t& w = header.ColumnWidths[size_t(n - 1)];
    if (len == 0) {
      w = 0;
      continue;
    }
    // A new column (still at the width of a cleared record, or hidden until
    // now for want of a heading) is given room for a name or a phone number
    // as well as its heading (a column as narrow as a short heading cut the
    // names listed under it); a column the user made narrower than its
    // heading is widened to the heading.
    const int fit = (len + 3) * 8;
    if (w == kInfobaseDefaultWidth || w == 0) w = int16_t(std::max(fit, kInfobaseNewColumnWidth));
    else if (w < fit) w = int16_t(fit);
  }
}

// ---------------------------------------------------------------------------
// Saving

TInfobaseSave SaveInfobaseRecord(TInfobaseSaveRequest& req) {
  // An interrupted compaction is finished first: it decides which records
  // the file holds.
  (void)RecoverInfobaseCompaction({Paths.DataDir.str(), Paths.NoteDir.str()});
  ScopedLocks lock;
  if (!lock.Take(InfobaseLockName(req.Path), "IBES")) return TInfobaseSave::kLockGivenUp;

  if (!req.New) {
    // A database that cannot be looked at is named; nothing is written.
    platform::FileId now;
    if (const platform::IoStatus st = InfobaseFileStamp(req.Path, now); !st.ok()) {
      ReportIOError(st, "IBES1");
      return TInfobaseSave::kFailed;
    }
    if (!(now == req.Stamp)) return TInfobaseSave::kRenumbered;
    TInfobaseRecord disk;
    if (const platform::IoStatus st = ReadInfobaseRecord(req.Path, req.RecNo, disk); !st.ok()) {
      if (st.code != platform::kIoReadPastEnd) {
        ReportIOError(st, "IBES2");
        return TInfobaseSave::kFailed;
      }
      return TInfobaseSave::kRenumbered;
    }
    const bool ownAttempt = req.AttemptRecNo == req.RecNo && EncodeRecord(disk) == req.Attempt;
    if (EncodeRecord(disk) != req.Shown && !ownAttempt) return TInfobaseSave::kChangedOnDisk;
  } else {
    TInfobaseRecord disk;
    if (req.AttemptRecNo >= 1 && ReadInfobaseRecord(req.Path, req.AttemptRecNo, disk).ok() &&
        EncodeRecord(disk) == req.Attempt) {
      // The new record stored by the save whose outcome was not known: its
      // place and its note name are kept.
      req.RecNo = req.AttemptRecNo;
      req.Rec.NoteName = disk.NoteName;
    } else {
      req.RecNo = InfobaseRecordCount(req.Path);
      if (req.RecNo < 1) req.RecNo = 1;
    }
  }
  req.AttemptRecNo = 0;

  if (!IsInfobaseNoteName(req.Rec.NoteName.view())) req.Rec.NoteName.clear();
  std::string text;
  for (const std::string& line : req.Memo) text += line + "\r\n";
  const bool writeNote = !Switches.ReadOnlyUser;
  if (writeNote) (void)platform::MakeDirectory(Paths.NoteDir.str());
  std::string madeNote;  // a note file made here, removed again when the record is not written
  if (req.Rec.NoteName.empty() && !req.Memo.empty()) {
    // A new note name is taken by making its file, which fails when another
    // database's editor made a file of that name meanwhile.
    for (int attempt = 0; attempt < 100; ++attempt) {
      req.Rec.NoteName = NewInfobaseNoteName(req.Path, req.RecNo);
      if (!writeNote) break;
      const platform::IoStatus made = platform::CreateFileExclusive(InfobaseNotePath(req.Rec.NoteName.view()), text);
      if (made.ok()) madeNote = InfobaseNotePath(req.Rec.NoteName.view());
      if (made.code != platform::kIoFileExists) break;
    }
  }

  bool reached = false;
  const platform::IoStatus written = WriteInfobaseRecord(req.Path, req.RecNo, req.Rec, &reached);
  if (!written.ok()) {
    if (!madeNote.empty()) (void)platform::DeleteFile(madeNote);
    if (reached) {
      req.AttemptRecNo = req.RecNo;
      req.Attempt = EncodeRecord(req.Rec);
    }
    ReportIOError(written, "IBES");
    return TInfobaseSave::kFailed;
  }
  if (!req.Rec.NoteName.empty() && writeNote && madeNote.empty()) {
    const std::string note = InfobaseNotePath(req.Rec.NoteName.view());
    // A note file that cannot be written leaves the record's 19 lines.
    if (!note.empty()) (void)platform::ReplaceFile(note, text);
  }
  (void)platform::MakeWritable(req.Path);
  req.Shown = EncodeRecord(req.Rec);
  if (req.New) (void)InfobaseFileStamp(req.Path, req.Stamp);
  return TInfobaseSave::kSaved;
}

// ---------------------------------------------------------------------------
// Printing

void PrintInfobaseRecord(const TInfobaseRecord& header) {
  try {
    TInfobaseRecord rec;
    ClearInfobaseRec(rec);
    if (!ReadInfobaseRecord(Paths.InfobasePath.str(), InfobaseRecNo, rec).ok()) return;
    std::vector<std::string> note;
    if (!rec.NoteName.empty()) (void)ReadInfobaseNote(rec.NoteName.view(), note);
    const std::vector<std::string> lines = InfobaseRecordPrintLines(header, rec, note);
    platform::TPrinter* p = platform::Printer();
    p->SetOrientation(platform::poPortrait);
    p->Canvas()->Font()->SetName("courier new");
    p->Canvas()->Font()->SetSize(11);
    if (!p->Printing() && !p->BeginDoc()) return;
    const int lineHeight = p->PageHeight() / 54;
    int lineNo = 1;
    for (const std::string& line : lines) {
      p->Canvas()->TextOut(4, p->PageHeight() / 15 + (lineNo - 1) * lineHeight, line);
      if (++lineNo == 48) {
        p->NewPage();
        lineNo = 1;
      }
    }
    p->EndDoc();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IBEDPR");
  }
}

// ---------------------------------------------------------------------------
// The editor

TIBeditForm::TIBeditForm(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("IBeditForm");
  SetKeyPreview(true);
  MenuBar = new TMainMenu(this);
  menuFile = NewMenuItem(this, MenuBar->Items());
  filePrint = NewMenuItem(this, menuFile, [this](TObject*) { filePrintClick(filePrint); });
  MenuEdit = NewMenuItem(this, MenuBar->Items());
  EditFind = NewMenuItem(this, MenuEdit, [this](TObject*) { EditFindClick(EditFind); });
  // Cut, Copy and Paste act on the one-line box with the caret, else on
  // the memo.
  editCut = NewMenuItem(this, MenuEdit, [this](TObject*) {
    if (TMaskEdit* e = FocusedBox()) e->CutToClipboard();
    else List->CutToClipboard();
  });
  editCopy = NewMenuItem(this, MenuEdit, [this](TObject*) {
    if (TMaskEdit* e = FocusedBox()) e->CopyToClipboard();
    else List->CopyToClipboard();
  });
  editPaste = NewMenuItem(this, MenuEdit, [this](TObject*) {
    if (TMaskEdit* e = FocusedBox()) e->PasteFromClipboard();
    else List->PasteFromClipboard();
  });
  menuHelp = NewMenuItem(this, MenuBar->Items(), [](TObject*) {
    try {
      ShowHelpContext(1400);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "IBHLP");
    }
  });
  SetMenu(MenuBar);

  for (int i = 0; i < 22; ++i) {
    Labels[size_t(i)] = new TLabel(this);
    Labels[size_t(i)]->SetParent(this);
  }
  for (int i = 0; i < 10; ++i) {
    auto* e = new TMaskEdit(this);
    e->SetParent(this);
    e->SetMaxLength(65);
    e->OnChange = [this](TObject* Sender) { EditChange(Sender); };
    e->OnEnter = [this, e](TObject*) { ApplyFoundSelection(e); };
    Edits[size_t(i)] = e;
  }
  List = new TMemo(this);
  List->SetParent(this);
  List->SetScrollBars(ssVertical);
  List->SetWordWrap(false);
  List->OnChange = [this](TObject* Sender) { EditChange(Sender); };
  List->OnDblClick = [this](TObject*) { ListDblClick(); };
  // Entering the memo clears its selection.
  List->OnEnter = [this](TObject*) {
    List->SetSelLength(0);
    ApplyFoundSelection(List);
  };
  Memo1 = new TMemo(this);
  Memo1->SetParent(this);
  Memo1->SetReadOnly(true);
  Memo1->SetColor(clSilver);
  deleteBox = new TCheckBox(this);
  deleteBox->SetParent(this);
  deleteBox->OnClick = [this](TObject*) {
    if (!displaying_) changed_ = true;
  };
  PrivateBox = new TCheckBox(this);
  PrivateBox->SetParent(this);
  PrivateBox->OnClick = [this](TObject*) {
    if (!displaying_) changed_ = true;
  };
  OKbtn = new TButton(this);
  OKbtn->SetParent(this);
  OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
  cancelBtn = new TButton(this);
  cancelBtn->SetParent(this);
  cancelBtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);
  Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

  // The controls by their names, as the window's own code calls them.
  for (int i = 0; i < 10; ++i) Edits[size_t(i)]->SetName("edit" + std::to_string(i + 1));
  for (int i = 0; i < 22; ++i) Labels[size_t(i)]->SetName("Label" + std::to_string(i + 1));
  List->SetName("List");
  Memo1->SetName("Memo1");
  deleteBox->SetName("deleteBox");
  PrivateBox->SetName("PrivateBox");
  OKbtn->SetName("OKbtn");
  cancelBtn->SetName("cancelBtn");

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    CanClose = true;
    if (changed_ && !saved_ && !closeAfterRenumber_) CanClose = ShowDialog(calvenor::GetText(28), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 2) == 1;
  };
  OnClose = [this](TObject*, TCloseAction&) {
    if (deleteBox->Checked() != shownDeleted_ || PrivateBox->Checked() != shownPrivate_) DataChanged = 1;
    EditorOpener.OpenScreens &= ~kEditorOpenScreenBit;
  };
}

TIBeditForm::~TIBeditForm() = default;

void TIBeditForm::FormShow(platform::TObject*) {
  // In the form area, where the other forms of the main window open.
  SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, std::max(EditorOpener.FormAreaWidth, kAreaWidth),
            std::max(EditorOpener.FormAreaHeight, kAreaHeight));
  EditorOpener.OpenScreens |= kEditorOpenScreenBit;
  lastW_ = Width(), lastH_ = Height(), lastT_ = Top(), lastL_ = Left();
  SetColor(platform::TColor(PersonalConfig.BackColor));
  Font()->SetName("arial");
  Font()->SetSize(10);
  List->Font()->SetName("courier new");
  List->Font()->SetSize(9);
  List->SetColor(platform::TColor(PersonalConfig.DailyDetailColor));
  header_ = InfobaseRec;

  // Labels and masks from the headings; a mask the boxes cannot take is
  // told once and its box takes any text.
  std::string refused;
  for (int k = 0; k < 10; ++k) {
    const THeadingMask m = HeadingLabelAndMask(header_.Field(k + 1).view());
    Labels[size_t(k)]->SetCaption(m.Label);
    maskRefused_[size_t(k)] = false;
    if (heading()) {
      Edits[size_t(k)]->SetEditMask("");
      Labels[size_t(k)]->SetCaption(ExtractHeading(header_.Field(k + 1).view()));
      continue;
    }
    Edits[size_t(k)]->SetEditMask(m.Mask);
    if (!m.Valid) {
      maskRefused_[size_t(k)] = true;
      if (refused.empty()) refused = header_.Field(k + 1).str();
    }
  }
  for (int k = 10; k < 21; ++k) Labels[size_t(k)]->SetCaption(header_.Field(k + 1).str());
  if (!refused.empty()) ShowDialog(calvenor::GetText(2363) + " " + refused, 2, calvenor::GetText(29));

  menuFile->SetCaption(calvenor::GetText(41));
  filePrint->SetCaption(calvenor::GetText(1577));
  filePrint->SetShortCut(platform::ShortCut('P', {platform::ssCtrl}));
  MenuEdit->SetCaption(calvenor::GetText(48));
  EditFind->SetCaption(calvenor::GetText(1071));
  editCut->SetCaption(calvenor::GetText(92));
  editCopy->SetCaption(calvenor::GetText(86));
  editPaste->SetCaption(calvenor::GetText(93));
  menuHelp->SetCaption(calvenor::GetText(43));
  menuHelp->SetShortCut(platform::ShortCut(platform::VK_F1, {}));
  deleteBox->SetCaption(calvenor::GetText(199));
  PrivateBox->SetCaption(calvenor::GetText(171));
  OKbtn->SetCaption(calvenor::GetText(74));
  cancelBtn->SetCaption(calvenor::GetText(344));
  cancelBtn->SetEnabled(true);
  changed_ = saved_ = false;
  DataChanged = 0;
  listIndex_ = InfobaseItemIndex;
  DisplayRecord();
}

void TIBeditForm::LayOut() {
  const int boxWidth = Width() - 170;
  const bool head = heading();
  int y = kBoxTops[0];
  int shown = 0;
  for (int k = 0; k < 10; ++k) {
    platform::TMaskEdit* e = Edits[size_t(k)];
    const bool visible = head || !TrimStr(Labels[size_t(k)]->Caption()).empty();
    e->SetVisible(visible);
    if (!visible) continue;
    e->SetBounds(160, head ? kBoxTops[k] : y, boxWidth, 19);
    y += 19;
    ++shown;
  }
  const int memoTop = head ? 234 : y;
  const int bottom = Height() - 58 - State.FontHeightExtra - State.FrameHeightExtra;
  List->SetBounds(160, memoTop, boxWidth, std::max(bottom - memoTop, 40));
  if (head) {
    // The heading editor's help stands beside the notes' headings, not over
    // them: the headings take the left half, the help the right.
    const int notesWidth = std::max(boxWidth / 2, 120);
    List->SetWidth(notesWidth);
    Memo1->SetBounds(List->Left() + notesWidth + 8, memoTop, std::max(boxWidth - notesWidth - 8, 40), List->Height());
  }
  List->SetVisible(head || !header_.Field(11).empty());
  EditFind->SetEnabled(List->Visible() && List->Enabled());
  OKbtn->SetBounds(Width() - 86, 4, 75, 25);
  cancelBtn->SetBounds(Width() - 166, 4, 75, 25);
  (void)shown;
  SetLabelBounds();
}

void TIBeditForm::SetLabelBounds() {
  for (int k = 0; k < 10; ++k) {
    platform::TLabel* l = Labels[size_t(k)];
    const bool visible = Edits[size_t(k)]->Visible() && !TrimStr(l->Caption()).empty();
    l->SetVisible(visible);
    if (visible) l->SetBounds(5, Edits[size_t(k)]->Top() + 2, 150, 17);
    l->SetAlignment(platform::taRightJustify);
  }
  for (int k = 10; k < 21; ++k) {
    platform::TLabel* l = Labels[size_t(k)];
    const bool visible = List->Visible() && !TrimStr(l->Caption()).empty();
    l->SetVisible(visible);
    l->SetAlignment(platform::taRightJustify);
    if (visible) l->SetBounds(5, List->Top() + 3 + (k - 10) * 15, 150, 15);
  }
}

void TIBeditForm::DisplayRecord() {
  if (!DataFilesReachable()) return;
  ScopedRestore displaying(displaying_, true);
  SetCaption(calvenor::GetText(250) + " " + std::to_string(InfobaseRecNo));
  TInfobaseRecord rec;
  ClearInfobaseRec(rec);
  shown_ = EncodeRecord(rec);
  (void)InfobaseFileStamp(Paths.InfobasePath.str(), stamp_);
  if (!NewRecord) {
    if (ReadInfobaseRecord(Paths.InfobasePath.str(), InfobaseRecNo, rec).ok()) shown_ = EncodeRecord(rec);
  }
  InfobaseRec = rec;
  const std::string me = State.CurrentUserInitials.str();
  const bool mainUser = !MainConfig.MainUserInitials.empty() && MainConfig.MainUserInitials.view() == me;
  const bool head = heading();
  deleteBox->SetBounds(4, 4, 200, 17);
  deleteBox->SetChecked(rec.Deleted == 1);
  deleteBox->SetVisible(!head && (!State.OnNetwork || rec.Owner.view() == me || mainUser));
  PrivateBox->SetBounds(4, 22, 200, 17);
  PrivateBox->SetChecked(rec.Private == 1);
  PrivateBox->SetVisible(!head && State.OnNetwork && (NewRecord || rec.Owner.view() == me));
  shownDeleted_ = deleteBox->Checked();
  shownPrivate_ = PrivateBox->Checked();

  for (int k = 0; k < 10; ++k) Edits[size_t(k)]->SetText(rec.Field(k + 1).str());
  std::vector<std::string> memo;
  for (int n = 11; n <= kInfobaseFields; ++n) memo.push_back(rec.Field(n).str());
  // The note file holds the whole memo; a name that leads to no file is
  // dropped, and the record shows its 19 lines.
  if (!rec.NoteName.empty()) {
    std::vector<std::string> note;
    if (IsInfobaseNoteName(rec.NoteName.view()) && platform::FileExists(InfobaseNotePath(rec.NoteName.view()))) {
      if (ReadInfobaseNote(rec.NoteName.view(), note)) memo = note;
      else ShowExceptionError("EInOutError", "note file", "IBRN3");
    } else {
      InfobaseRec.NoteName.clear();
    }
  }
  // Trailing empty memo lines are not kept.
  while (!memo.empty() && memo.back().empty()) memo.pop_back();
  std::string text;
  for (size_t i = 0; i < memo.size(); ++i) text += (i ? "\r\n" : "") + memo[i];
  List->SetText(text);

  Memo1->SetVisible(head);
  Labels[21]->SetVisible(head);
  if (head) {
    Memo1->SetText(calvenor::GetText(1565) + calvenor::GetText(1566));
    Labels[21]->SetCaption(calvenor::GetText(1567));
    Labels[21]->SetBounds(0, 0, Width(), 20);
  }
  const auto& b = rec.EditorBounds;
  if (b[0] > 0 && b[2] > 0 && b[3] > 0) {
    // The record is shared: a place kept at a workstation with a larger
    // screen is brought onto this one before it is remembered, so that
    // showing the record is not taken for the user moving its window.
    const platform::TRect placed =
        platform::FitWindowInArea(platform::Bounds(b[0], b[1], b[2], b[3]), platform::Screen()->WorkAreaRect());
    SetBounds(placed.Left, placed.Top, placed.Width(), placed.Height());
    lastW_ = Width(), lastH_ = Height(), lastT_ = Top(), lastL_ = Left();
  }
  LayOut();
  // The keyboard goes to the first box shown (the notes when no box is), also
  // while the window is still to come up, so that what is typed at once is
  // the record's.
  platform::TWinControl* first = List->Visible() ? static_cast<platform::TWinControl*>(List) : nullptr;
  for (auto it = Edits.rbegin(); it != Edits.rend(); ++it)
    if ((*it)->Visible()) first = *it;
  if (first != nullptr) SetActiveControl(first);
}

platform::TMaskEdit* TIBeditForm::FocusedBox() const {
  for (platform::TMaskEdit* e : Edits)
    if (e->Visible() && e->Focused()) return e;
  return nullptr;
}

std::vector<std::string> TIBeditForm::MemoLines() const {
  // An empty memo has no lines; any text has at least one (an empty line
  // counts).
  const std::string text = List->GetText();
  if (text.empty()) return {};
  return SplitTextLines(text);
}

void TIBeditForm::FillRecordFromWindow(TInfobaseRecord& rec) const {
  for (int k = 0; k < 10; ++k) rec.Field(k + 1) = TrimStr(Edits[size_t(k)]->GetText()).substr(0, 65);
  const std::vector<std::string> memo = MemoLines();
  for (int n = 0; n < kInfobaseMemoFields; ++n)
    rec.Field(11 + n) = size_t(n) < memo.size() ? memo[size_t(n)].substr(0, 65) : std::string();
  if (heading()) FitHeadingWidths(rec);
  rec.Deleted = deleteBox->Checked() ? 1 : 0;
  if (NewRecord) rec.Owner = State.CurrentUserInitials;
  if (rec.Owner.view() == State.CurrentUserInitials.view()) rec.Private = PrivateBox->Checked() ? 1 : 0;
}

bool TIBeditForm::SaveRecord() {
  TInfobaseSaveRequest req;
  req.Path = Paths.InfobasePath.str();
  req.RecNo = InfobaseRecNo;
  req.New = NewRecord;
  req.Rec = InfobaseRec;
  FillRecordFromWindow(req.Rec);
  req.Memo = MemoLines();
  req.Shown = shown_;
  req.Stamp = stamp_;
  req.AttemptRecNo = attemptRecNo_;
  req.Attempt = attempt_;
  const TInfobaseSave saved = SaveInfobaseRecord(req);
  attemptRecNo_ = req.AttemptRecNo;
  attempt_ = req.Attempt;
  switch (saved) {
    case TInfobaseSave::kSaved:
      InfobaseRecNo = req.RecNo;
      InfobaseRec = req.Rec;
      shown_ = req.Shown;
      stamp_ = req.Stamp;
      if (NewRecord) {
        NewRecord = false;
        SetCaption(calvenor::GetText(250) + " " + std::to_string(InfobaseRecNo));
      }
      DataChanged = 1;
      return true;
    case TInfobaseSave::kLockGivenUp:
      ShowDialog(calvenor::GetText(2360), 2, calvenor::GetText(29));
      return false;
    case TInfobaseSave::kChangedOnDisk:
      ShowDialog(calvenor::GetText(2361), 2, calvenor::GetText(29));
      changed_ = false;
      DisplayRecord();
      return false;
    case TInfobaseSave::kRenumbered:
      ShowDialog(calvenor::GetText(2362), 2, calvenor::GetText(29));
      // The record numbers changed: the list is built anew and the editor
      // closes, so nothing can be written to the wrong record.
      DataChanged = 1;
      closeAfterRenumber_ = true;
      if (Modal()) SetModalResult(platform::mrCancel);
      return false;
    case TInfobaseSave::kFailed:
      return false;
  }
  return false;
}

void TIBeditForm::OKbtnClick(platform::TObject* Sender) {
  if (Sender == OKbtn) {
    if (!SaveRecord()) return;  // a refused save keeps the editor open with the changes
    saved_ = true;
    SetModalResult(platform::mrOk);
    return;
  }
  SetModalResult(platform::mrCancel);
}

void TIBeditForm::EditChange(platform::TObject* Sender) {
  if (displaying_) return;
  changed_ = true;
  DataChanged = 1;
  if (!heading()) return;
  // The heading editor's labels follow the typing.
  for (int k = 0; k < 10; ++k)
    if (Sender == Edits[size_t(k)]) Labels[size_t(k)]->SetCaption(ExtractHeading(Edits[size_t(k)]->GetText()));
  if (Sender == List) {
    const std::vector<std::string> memo = SplitTextLines(List->GetText());
    for (int k = 10; k < 21; ++k)
      Labels[size_t(k)]->SetCaption(size_t(k - 10) < memo.size() ? memo[size_t(k - 10)] : std::string());
  }
  SetLabelBounds();
}

void TIBeditForm::PageTo(int step) {
  if (NewRecord) return;
  if (step > 0 && listIndex_ < PageLineCount - 1) ++listIndex_;
  if (step < 0 && listIndex_ > 0) --listIndex_;
  // Only a changed record is saved; a refused save stays on the record.
  if (changed_ && !SaveRecord()) return;
  if (closeAfterRenumber_) return;
  const int32_t rec = PageLineRecord ? PageLineRecord(listIndex_) : 0;
  if (rec > 0) {
    InfobaseRecNo = rec;
    changed_ = false;
    DisplayRecord();
  }
}

void TIBeditForm::FormKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  // A key means the focus is where the user works: a find's selection is
  // not put back any more.
  found_.Control = nullptr;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool inMemo = List->Focused();
  if ((Key == VK_NEXT || Key == VK_PRIOR) && !inMemo) {
    PageTo(Key == VK_NEXT ? 1 : -1);
    Key = 0;
    return;
  }
  if (ctrl && Key == 'S') {
    OKbtnClick(OKbtn);
    Key = 0;
    return;
  }
  if (ctrl && Key == 'P') {
    filePrintClick(filePrint);
    Key = 0;
    return;
  }
  const std::string find = calvenor::GetText(1069);
  if (ctrl && find.size() > 1 && Key == uint8_t(Upper(find[1]))) {
    EditFindClick(EditFind);
    Key = 0;
    return;
  }
  const std::string calc = calvenor::GetText(1499);
  if (ctrl && !calc.empty() && Key == uint8_t(Upper(calc[0])) && DataFilesReachable()) {
    if (FormEntries.Calculator() && inMemo) List->PasteFromClipboard();
    Key = 0;
    return;
  }
  if (ctrl && Key == 'L' && Switches.LinePrinterIndex != -99) {
    PrintAddressLabel();
    Key = 0;
    return;
  }
  if (inMemo && Key == VK_F5) {
    StampToClipboard('P', false);
    List->PasteFromClipboard();
    changed_ = true;
    Key = 0;
    return;
  }
  if (inMemo && ctrl && Key == 'R') {
    ListDblClick();
    Key = 0;
    return;
  }
  if (inMemo && Shift.Contains(ssAlt) && Key == VK_BACK) {
    UndoClipboardKey();
    Key = 0;
    return;
  }
  if (inMemo && ((Shift.Contains(ssShift) && (Key == VK_DELETE || Key == VK_INSERT)) || (ctrl && Key == VK_INSERT))) {
    // The memo cuts, copies or pastes by itself; what it changes is noted
    // first, so that Alt+Backspace can undo it.
    if (Key == VK_DELETE) {
      undoStart_ = List->SelStart();
      undoLength_ = -List->SelLength();
    } else if (Shift.Contains(ssShift)) {
      Memo1->SetText(platform::ClipboardText());
      undoStart_ = List->SelStart();
      undoLength_ = int(Memo1->GetText().size());
    }
    changed_ = true;
    DataChanged = 1;
    return;
  }
  if (Key == VK_ESCAPE) {
    Close();
    Key = 0;
    return;
  }
  if (Key == VK_DELETE || (platform::IsTypingKey(Key, platform::TTypingKeys::kTextChange) && !ctrl)) {
    changed_ = true;
    DataChanged = 1;
  }
}

void TIBeditForm::filePrintClick(platform::TObject*) {
  platform::TPrintDialog dialog(nullptr);
  if (!dialog.Execute()) return;
  if (!SaveRecord()) return;
  cancelBtn->SetEnabled(false);
  PrintInfobaseRecord(header_);
}

void TIBeditForm::ApplyFoundSelection(platform::TWinControl* control) {
  if (found_.Control != control) return;
  found_.Control = nullptr;
  if (control == List) {
    List->SetSelStart(found_.Start);
    List->SetSelLength(found_.Length);
  } else if (auto* e = dynamic_cast<platform::TMaskEdit*>(control)) {
    e->SetSelStart(found_.Start);
    e->SetSelLength(found_.Length);
  }
}

void TIBeditForm::EditFindClick(platform::TObject*) {
  found_.Control = nullptr;
  if (List->Focused()) {
    FindWordActive = 1;
    if (AskSearchText(2)) FindTextInMemo(List);
    FindWordActive = 0;
    PWDlgMode = 0;
    return;
  }
  const bool asked = AskSearchText(2);
  PWDlgMode = 0;
  const std::string word = Records.WorkstationInfo.SearchText.str();
  if (!asked || word.empty() || !DataFilesReachable()) return;
  for (platform::TMaskEdit* e : Edits) {
    if (!e->Visible()) continue;
    const size_t at = UpperCaseStr(e->GetText()).find(word);
    if (at == std::string::npos) continue;
    e->SetFocus();
    e->SetSelStart(int(at));
    e->SetSelLength(int(word.size()));
    // The box is entered only once this window is active again after the
    // dialog, and entering it selects its whole text: the word found is
    // selected again then.
    found_ = {e, int(at), int(word.size())};
    return;
  }
  List->SetFocus();
  List->SetSelStart(0);
  FindTextInMemo(List);
  // Entering the memo clears its selection: the text found is selected
  // again once the focus has come to it.
  if (List->SelLength() > 0) found_ = {List, List->SelStart(), List->SelLength()};
}

void TIBeditForm::Timer1Timer(platform::TObject*) {
  if (Width() == lastW_ && Height() == lastH_ && Top() == lastT_ && Left() == lastL_) return;
  lastW_ = Width(), lastH_ = Height(), lastT_ = Top(), lastL_ = Left();
  LayOut();
  InfobaseRec.EditorBounds = {int16_t(Left()), int16_t(Top()), int16_t(Width()), int16_t(Height())};
  changed_ = true;
}

void TIBeditForm::ListDblClick() {
  const std::string text = PickLinkTextFromMemo(List);
  if (!text.empty()) (void)LaunchLinkText(text);
}

void TIBeditForm::UndoClipboardKey() {
  if (undoLength_ == 0) return;
  List->SetSelStart(undoStart_);
  if (undoLength_ < 0) {
    List->SetSelLength(0);
    List->PasteFromClipboard();  // the cut text back
  } else {
    List->SetSelLength(undoLength_);
    List->CutToClipboard();  // the pasted text out again
  }
  undoLength_ = -undoLength_;
  changed_ = true;
}

void TIBeditForm::PrintAddressLabel() {
  PrintLinePrinterLabel(AddressLabelLines(Edits[0]->GetText(), Edits[1]->GetText(), Edits[2]->GetText(),
                                          Edits[3]->GetText(), Edits[4]->GetText()),
                        ScaledFontSize(10), "IBEDPR");
}

std::vector<std::string> AddressLabelLines(std::string_view line1, std::string_view line2, std::string_view line3,
                                           std::string_view line4, std::string_view line5) {
  std::string first(line1);
  const size_t comma = first.find(',');
  // A name stored as surname, comma, first name prints first name first.
  if (comma != std::string::npos) first = TrimStr(first.substr(comma + 1) + " " + first.substr(0, comma));
  return {first, std::string(line2), std::string(line3), std::string(line4), std::string(line5)};
}

}  // namespace calvenor
