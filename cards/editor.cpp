/*
 * Shows a modal text editor for template files and employee notes, and prints the text.
 * RunFormatFileEditor fills in the path, kind and note mode, and FormShow then loads the file into
 * the memo and sets up the window from those fields. Saving, cancelling and leaving all end in
 * OKbtnClick, which tells them apart by the sender and writes through WriteFile. Cut and paste
 * share a one-step undo record, a start and a signed length, which Alt+Backspace in EditKeyDown
 * plays back. A timer notices size changes and lays the controls out again.
 */
#include "cards/editor.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/kinds.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/windowplace.h"
#include "events/schdedit.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/printer.h"

namespace calvenor {

namespace {

// The editor's bit in EditorOpener.OpenScreens: set in FormShow, cleared on close and again in the
// destructor, so a form freed without closing does not leave it set.
constexpr int kOpenScreenBit = 8;

// Splits at LF and drops one CR before it, so files with either line end load alike. "a\r\nb" and
// "a\r\nb\n" both give two lines; the final line end is lost here, and FormShow has to look at the
// text itself to put it back.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> MemoLines(platform::TMemo* memo) {
  std::vector<std::string> lines;
  platform::TStrings* l = memo->Lines();
  for (int i = 0; i < l->Count(); ++i) lines.push_back(l->Strings(i));
  return lines;
}


}  // namespace

// A note mode above 0 overrides the kind letter and gives an empty filter, which makes OKbtnClick
// leave the dialog's filter alone. A letter not in the table falls back to the 'B' row. For 'M'
// the filter is text 1751 followed by " (*.DAM)|*.DAM|".
TEditorFileKind EditorFileKind(char kind, int noteMode) {
  if (noteMode > 0) return {"", "DAN", 685};
  struct Row {
    char Kind;
    int Text;
    const char* Pattern;
    const char* Ext;
  };
  static constexpr Row kRows[] = {
      {'L', 3162, "*.DAR", "DAR"}, {'M', 1751, "*.DAM", "DAM"}, {'C', 1256, "CHECK.DAK", "DAK"},
      {'G', 1257, "*.DAL", "DAL"}, {'S', 1258, "*.DAS", "DAS"},
  };
  Row row{'B', 1259, "*.DAB", "DAB"};
  for (const Row& r : kRows)
    if (r.Kind == kind) row = r;
  const std::string pattern = row.Pattern;
  return {calvenor::GetText(row.Text) + " (" + pattern + ")|" + pattern + "|", row.Ext, kind == 'M' ? 690 : 685};
}

// Assigns a page and row to each line. A form feed anywhere in a line moves the whole line to a
// new page, and several in one line still make one break. Rows count from 0 on page 1 and from 1
// on later pages: with 60 rows, page 1 takes 60 lines and a full later page 59.
std::vector<TPrintedLine> LayOutPrintedText(const std::vector<std::string>& lines, int rowsPerPage) {
  std::vector<TPrintedLine> out;
  int page = 1;
  int row = 0;
  for (const std::string& line : lines) {
    if (line.find('\f') != std::string::npos || row >= rowsPerPage) {
      ++page;
      row = 1;
    }
    std::string text;
    for (char c : line)
      if (c != '\f') text += c;
    out.push_back({page, row, text});
    ++row;
  }
  return out;
}

TEditForm::TEditForm(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("EditForm");
  SetText("Editor");
  SetKeyPreview(false);
  MainMenu1 = new TMainMenu(this);
  EditorFile = NewMenuItem(this, MainMenu1->Items());
  // Both save items, Exit and both buttons end in OKbtnClick, which compares the sender with these
  // pointers. A new control wired to it counts as a cancel until it is added to the test there.
  FileSave = NewMenuItem(this, EditorFile, [this](TObject* s) { OKbtnClick(s); });
  FileSaveAs = NewMenuItem(this, EditorFile, [this](TObject* s) { FileSaveAsClick(s); });
  N2 = NewMenuItem(this, EditorFile);
  N2->SetCaption("-");
  FilePrint = NewMenuItem(this, EditorFile, [this](TObject* s) { FilePrintClick(s); });
  N1 = NewMenuItem(this, EditorFile);
  N1->SetCaption("-");
  FileExit = NewMenuItem(this, EditorFile, [this](TObject* s) { OKbtnClick(s); });
  EditorEdit = NewMenuItem(this, MainMenu1->Items());
  EditFind = NewMenuItem(this, EditorEdit, [this](TObject* s) { EditFindClick(s); });
  EditCut = NewMenuItem(this, EditorEdit, [this](TObject* s) { EditCutClick(s); });
  EditCopy = NewMenuItem(this, EditorEdit, [this](TObject* s) { EditCopyClick(s); });
  EditPaste = NewMenuItem(this, EditorEdit, [this](TObject* s) { EditPasteClick(s); });
  EditorHelp = NewMenuItem(this, MainMenu1->Items(), [this](TObject* s) { EditorHelpClick(s); });
  SetMenu(MainMenu1);

  EditBox = new TMemo(this);
  EditBox->SetName("EditBox");
  EditBox->SetParent(this);
  EditBox->SetScrollBars(ssBoth);
  EditBox->SetWordWrap(false);
  EditBox->SetWantTabs(true);
  EditBox->OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState shift) { EditKeyDown(s, key, shift); };
  EditBox->OnChange = [this](TObject*) { FieldEdited = true; };
  NewEditBox = new TMemo(this);
  NewEditBox->SetParent(this);
  NewEditBox->SetVisible(false);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetOptions(ofHideReadOnly | ofNoChangeDir | ofCreatePrompt);
  PrintDialog1 = new TPrintDialog(this);
  OKbtn = new TBitBtn(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetParent(this);
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  CancelBtn = new TBitBtn(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [](TObject*, TCloseAction&) { EditorOpener.OpenScreens &= ~kOpenScreenBit; };
}

TEditForm::~TEditForm() { EditorOpener.OpenScreens &= ~kOpenScreenBit; }

// The memo starts at 35, below buttons that end at 30. The buttons hang on the right edge: at a
// width of 800, OK stands at 713 and Cancel at 630.
void TEditForm::LayOut() {
  const int w = Width();
  const int h = Height();
  EditBox->SetBounds(0, 35, w - 8, h - 81 - (State.FontHeightExtra + State.FrameHeightExtra));
  OKbtn->SetBounds(w - 12 - 75, 5, 75, 25);
  CancelBtn->SetBounds(OKbtn->Left() - 8 - 75, 5, 75, 25);
}

void TEditForm::FormShow(platform::TObject*) {
  using platform::TColor;
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  EditorOpener.OpenScreens |= kOpenScreenBit;
  const TPlaceKeeper place(PersonalConfig.EditorWindow, kTopLeftWidthHeight);
  // Only notes outside compact mode use the stored window place; the rest fill the desk. A stored
  // top of 0 is taken as no place yet, and the window is then set in from the desk's edges.
  if (NoteMode > 0 && !State.CompactMode) {
    if (place.Top() == 0)
      SetBounds(State.DeskLeft + 35, State.DeskTop + 25, State.DeskWidth - 70, State.DeskHeight - 70);
    else
      SetBounds(place.Left(), place.Top(), place.Width(), place.Height());
  } else {
    SetBounds(State.DeskLeft, State.DeskTop, State.DeskWidth, State.DeskHeight);
  }
  // Remembering the opening size keeps the timer from taking it for a resize and storing it as the
  // user's choice.
  lastWidth_ = Width();
  lastHeight_ = Height();
  SetColor(TColor(PersonalConfig.BackColor));
  EditBox->SetColor(TColor(PersonalConfig.DailyDetailColor));
  EditBox->Clear();
  EditBox->SetVisible(true);
  EditBox->Font()->SetName("Courier New");
  EditBox->Font()->SetPitch(platform::fpFixed);
  EditBox->Font()->SetSize(ScaledFontSize(9));
  LayOut();

  EditorFile->SetCaption(calvenor::GetText(41));
  FileSave->SetCaption(calvenor::GetText(74));
  FileSaveAs->SetCaption(calvenor::GetText(1471));
  FilePrint->SetCaption(calvenor::GetText(721));
  FileExit->SetCaption(calvenor::GetText(30));
  EditorEdit->SetCaption(calvenor::GetText(48));
  EditFind->SetCaption(calvenor::GetText(1071));
  EditCut->SetCaption(calvenor::GetText(92));
  EditCopy->SetCaption(calvenor::GetText(86));
  EditPaste->SetCaption(calvenor::GetText(93));
  EditorHelp->SetCaption(calvenor::GetText(43));
  OKbtn->SetText(calvenor::GetText(74));
  CancelBtn->SetText(calvenor::GetText(344));
  SetText(calvenor::GetText(1021));
  // Everything is put back to the editable state first; the note and .DAN branches below then
  // switch off or show only what differs.
  for (platform::TMenuItem* m : {EditCut, EditPaste, FileSave, FileSaveAs}) m->SetEnabled(true);
  OKbtn->SetVisible(true);
  CancelBtn->SetVisible(true);
  FilePrint->SetVisible(false);
  N2->SetVisible(false);
  EditBox->SetReadOnly(false);
  for (platform::TMenuItem* m : {EditorFile, EditorEdit, EditorHelp}) m->SetVisible(true);

  try {
    if (platform::FileExists(FilePath)) {
      std::string text;
      const platform::IoStatus st = platform::ReadWholeFile(FilePath, text);
      if (!st.ok()) throw std::runtime_error(st.Describe());
      std::string joined;
      const std::vector<std::string> lines = SplitLines(text);
      for (size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : "\r\n") + lines[i];
      // A last line that ends in a line end keeps it: the caret at the end
      // of the text then stands on a line of its own, so what is typed there
      // is not joined to the file's last line.
      if (!joined.empty() && text.back() == '\n') joined += "\r\n";
      EditBox->SetText(joined);
      newFile_ = false;
    } else {
      newFile_ = true;
    }
    SaveDialog1->SetFileName(FilePath);
    SetText(FilePath);
    if (NoteMode > 0) {
      EditorHelp->SetVisible(false);
      const int e = NoteEmployee;
      // Employees count from 1 and the arrays from 0. A number outside 1..50 gives empty names
      // instead of reading past the arrays.
      const std::string name = e >= 1 && e <= 50 ? MainConfig.EmployeeNames[size_t(e - 1)].str() : std::string();
      const std::string initials =
          e >= 1 && e <= 50 ? MainConfig.EmployeeInitials[size_t(e - 1)].str() : std::string();
      std::string caption = name + " " + calvenor::GetText(1797);
      // Mode 2 shows the note read only: the one button left is OK, wearing the Cancel button's
      // text, and the commands that change or save are disabled.
      if (NoteMode == 2) {
        EditBox->SetReadOnly(true);
        CancelBtn->SetVisible(false);
        OKbtn->SetText(calvenor::GetText(344));
        for (platform::TMenuItem* m : {FileSaveAs, FileSave, EditCut, EditPaste}) m->SetEnabled(false);
        caption += calvenor::GetText(1798) + initials;
        if (initials != MainConfig.MainUserInitials.view())
          caption += " " + calvenor::GetText(27) + " " + MainConfig.MainUserInitials.str();
        caption += ")";
      }
      SetText(caption);
    }
    const std::string upper = UpperCaseStr(FilePath);
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".DAN") == 0) {
      FilePrint->SetVisible(true);
      N2->SetVisible(true);
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"EEDIT1\"");
  }
  undoStart_ = 0;
  undoLength_ = 0;
  clipKeyPending_ = false;
  // Cleared last, because filling the memo above can fire OnChange, and an untouched file would
  // then ask about lost changes on leaving.
  FieldEdited = false;
}

// Writes each memo line with CR LF, the last one included, so a file read with bare LF is saved
// with CR LF. On failure the user is told here, and the caller only has to keep the form open.
bool TEditForm::WriteFile(const std::string& path) {
  std::string content;
  for (const std::string& line : MemoLines(EditBox)) content += line + "\r\n";
  const platform::IoStatus st = platform::ReplaceFile(path, content);
  if (st.ok()) return true;
  ShowExceptionError("EInOutError", st.Describe() + ": " + path, "\"EEDIT2\"");
  return false;
}

// The sender decides what happens. Esc passes nullptr, which matches no save control and so takes
// the leaving path.
void TEditForm::OKbtnClick(platform::TObject* Sender) {
  const bool save = Sender == OKbtn || Sender == FileSave || Sender == FileSaveAs;
  if (!save || NoteMode == 2) {
    // Cancel, Exit, Esc, and OK of a note shown read only: nothing is written.
    if (NoteMode != 2 && FieldEdited &&
        ShowDialog(calvenor::GetText(1024), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 1) != 1)
      return;
    // Closing a read-only note with OK also gives mrOk, so that result does not prove that a file
    // was written.
    SetModalResult(save ? platform::mrOk : platform::mrCancel);
    return;
  }
  const TEditorFileKind kind = EditorFileKind(FileKind, NoteMode);
  SaveDialog1->SetInitialDir(Paths.DataDir.str());
  // The dialog keeps its options between calls, so the overwrite flag is removed first and set
  // again only for a file that did not exist when opened. An existing file saved back under its
  // own name brings no question.
  uint32_t options = SaveDialog1->Options() & ~uint32_t(platform::ofOverwritePrompt);
  if (newFile_) options |= platform::ofOverwritePrompt;
  SaveDialog1->SetOptions(options);
  if (!kind.Filter.empty()) SaveDialog1->SetFilter(kind.Filter);
  SaveDialog1->SetDefaultExt(kind.DefaultExt);
  // The Save item and the OK button of a note write straight to the name FormShow gave the dialog.
  // OK on a template and Save As ask for a name first.
  const bool atOnce = Sender == FileSave || (NoteMode > 0 && Sender == OKbtn);
  if (!atOnce && !SaveDialog1->Execute()) return;  // given up: nothing written
  if (!Switches.ReadOnlyUser) {
    // A save that failed keeps the editor open with the text in it.
    if (!WriteFile(SaveDialog1->FileName())) return;
    FilePath = SaveDialog1->FileName();
    newFile_ = false;
  }
  SetModalResult(platform::mrOk);
}

void TEditForm::FileSaveAsClick(platform::TObject*) { OKbtnClick(FileSaveAs); }

void TEditForm::EditorHelpClick(platform::TObject*) {
  try {
    // Note mode 0 is passed on purpose of the lookup alone: the help page depends on the kind
    // letter, 690 for 'M' and 685 for the rest.
    if (!platform::ShowHelpContext(EditorFileKind(FileKind, 0).HelpContext))
      throw std::runtime_error("no help");
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"EEDITHLP\"");
  }
}

// Setting Key to 0 swallows a key; leaving it lets the memo act on it as well. The order of the
// tests matters: Shift+Delete must be met before plain Delete, which ignores the shift state and
// would record no undo.
void TEditForm::EditKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool shift = Shift.Contains(ssShift);
  const bool alt = Shift.Contains(ssAlt);
  if (alt && Key == VK_BACK) {
    // A negative length means a cut, a positive one a paste. After cutting 5 characters at 12 the
    // record is 12 and -5: the first Alt+Backspace pastes at 12 and flips it to 5, the next
    // selects those 5 and cuts them again. Only position and length are stored, so the text must
    // still be on the clipboard.
    if (undoLength_ != 0) {
      EditBox->SetSelStart(undoStart_);
      if (undoLength_ < 0) {
        EditBox->SetSelLength(0);
        EditBox->PasteFromClipboard();  // the cut text back
      } else {
        EditBox->SetSelLength(undoLength_);
        EditBox->CutToClipboard();  // the pasted text out again
      }
      undoLength_ = -undoLength_;
      FieldEdited = true;
    }
    Key = 0;
    return;
  }
  if (shift && Key == VK_DELETE) {
    // Tells the click handler to record the undo data only. The memo handles the key itself, and
    // without the flag the clipboard action would be carried out twice. The handler clears the
    // flag, so it covers one key press.
    clipKeyPending_ = true;
    EditCutClick(EditBox);
    return;  // the memo cuts the selection itself
  }
  if (Key == VK_DELETE) {
    FieldEdited = true;
    return;  // the memo deletes; nothing to undo
  }
  if (ctrl && Key == VK_INSERT) {
    clipKeyPending_ = true;
    EditCopyClick(EditBox);
    return;
  }
  if (shift && Key == VK_INSERT) {
    clipKeyPending_ = true;
    EditPasteClick(EditBox);
    return;  // the memo pastes itself
  }
  if (Key == VK_ESCAPE) {
    Key = 0;
    OKbtnClick(nullptr);
    return;
  }
  if (Key == VK_SNAPSHOT) {
    Key = 0;
    FilePrintClick(EditBox);
    return;
  }
  const char print = UpperCommandLetter(721, 1);
  // The cast keeps a letter above 127 from becoming negative where char is signed, since it would
  // then equal no key code. A letter of 0 switches the shortcut off.
  if (ctrl && print != 0 && Key == uint8_t(print)) {
    Key = 0;
    if (FilePrint->Visible()) FilePrintClick(EditBox);
    return;
  }
  const char find = UpperCommandLetter(1069, 1);
  if (ctrl && find != 0 && Key == uint8_t(find)) {
    Key = 0;
    EditFindClick(EditBox);
    return;
  }
  FieldEdited = true;
}

void TEditForm::EditPasteClick(platform::TObject*) {
  // The hidden memo only measures the clipboard text, so that undo knows how much to select. The
  // start is taken before pasting because the caret moves afterwards.
  NewEditBox->SetText(platform::ClipboardText());
  undoStart_ = EditBox->SelStart();
  undoLength_ = int(NewEditBox->GetText().size());
  if (!clipKeyPending_) EditBox->PasteFromClipboard();
  clipKeyPending_ = false;
  FieldEdited = true;
}

void TEditForm::EditCutClick(platform::TObject*) {
  undoStart_ = EditBox->SelStart();
  // With nothing selected the length is 0, which leaves Alt+Backspace nothing to undo.
  undoLength_ = -EditBox->SelLength();
  if (!clipKeyPending_) EditBox->CutToClipboard();
  clipKeyPending_ = false;
  FieldEdited = true;
}

void TEditForm::EditCopyClick(platform::TObject*) {
  if (!clipKeyPending_) EditBox->CopyToClipboard();
  clipKeyPending_ = false;
}

void TEditForm::EditFindClick(platform::TObject* Sender) {
  if (Sender != EditBox) EditBox->SetFocus();
  // FindWordActive stays set through both the question and the search, and it and PWDlgMode are
  // reset even when the user gives up.
  FindWordActive = 1;
  if (AskSearchText(2)) FindTextInMemo(EditBox);
  FindWordActive = 0;
  PWDlgMode = 0;
}

void TEditForm::FilePrintClick(platform::TObject*) {
  platform::TPrinter* printer = platform::Printer();
  if (printer->Printing()) return;
  if (!PrintDialog1->Execute()) return;
  try {
    printer->SetOrientation(platform::poPortrait);
    platform::TFont* font = printer->Canvas()->Font();
    font->SetName("Courier New");
    font->SetSize(10);
    font->SetPitch(platform::fpFixed);
    if (!printer->BeginDoc()) {
      // The user chose no PDF file for want of a printer: nothing to report.
      if (printer->Declined()) return;
      throw std::runtime_error("the printer cannot be opened");
    }
    FixPrinterFont(printer);
    // The 60 here must match the row count given to LayOutPrintedText. A page 6600 high gives
    // steps of 110, and the last row, 59, prints at 6490.
    const int step = printer->PageHeight() / 60;
    int page = 1;
    for (const TPrintedLine& line : LayOutPrintedText(MemoLines(EditBox), 60)) {
      // Advances until the printer reaches the line's page, so a form feed in the very first line
      // leaves page 1 blank.
      while (page < line.Page) {
        printer->NewPage();
        ++page;
      }
      printer->Canvas()->TextOut(20, line.Row * step, line.Text);
    }
    printer->EndDoc();
  } catch (const std::exception& e) {
    // An error after BeginDoc leaves the job open; it is aborted before the message is shown, as
    // the check at the top refuses to print while a job is running.
    if (printer->Printing()) printer->Abort();
    ShowExceptionError(e, "\"EDPRINT\"");
  }
}

// Runs once a second and does nothing until the size differs. For notes the position is stored
// together with the new size.
void TEditForm::Timer1Timer(platform::TObject*) {
  if (Width() == lastWidth_ && Height() == lastHeight_) return;
  lastWidth_ = Width();
  lastHeight_ = Height();
  LayOut();
  if (NoteMode > 0)
    TPlaceKeeper(PersonalConfig.EditorWindow, kTopLeftWidthHeight).Keep({Left(), Top(), Width(), Height()});
}

// The fields must be set before ShowModal, because FormShow reads them. A noteMode of 0 edits a
// format file, 2 shows a note read only, and other positive values edit a note. The modal result
// is not passed on.
void RunFormatFileEditor(const std::string& path, char kind, int noteMode, int employee) {
  auto* form = platform::CreateForm<TEditForm>(nullptr);
  form->FilePath = path;
  form->FileKind = kind;
  form->NoteMode = noteMode;
  form->NoteEmployee = employee;
  form->ShowModal();
  form->Free();
}

}  // namespace calvenor
