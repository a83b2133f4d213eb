#pragma once
// The format-file editor TEditForm (form EditForm): the plain-text editor in
// which the users write their templates (letters, report forms, bill and
// cheque formats) and keyboard macro files, and in which the office board
// opens an employee's note, to be edited or read only. It loads one text
// file into a memo, offers cut, copy, paste with a one-step undo, find and
// print, and saves the file, under another name when asked.

#include <string>
#include <vector>

#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// What the editor offers for a kind of file: the save dialog's filter and
// default extension, and the help topic.
struct TEditorFileKind {
  std::string Filter;      // "" leaves the dialog's filter as it is (notes)
  std::string DefaultExt;
  int HelpContext = 685;
};
// Kind L document template, M macro, C cheque format, G log report form,
// S calendar report form, anything else a bill format; a note (noteMode 1
// or 2) has the extension DAN.
TEditorFileKind EditorFileKind(char kind, int noteMode);

// Where each line of a printed text goes: the page (from 1) and the row on
// it. The rows of the first page count from 0, those of later pages from 1;
// a line holding a form feed starts a new page, and so does a line that
// would fall below the last of `rowsPerPage` rows.
struct TPrintedLine {
  int Page = 1;
  int Row = 0;
  std::string Text;  // without form feeds
};
std::vector<TPrintedLine> LayOutPrintedText(const std::vector<std::string>& lines, int rowsPerPage);

class TEditForm : public platform::TForm {
 public:
  explicit TEditForm(platform::TComponent* AOwner);
  ~TEditForm() override;

  platform::TMemo* EditBox;
  platform::TSaveDialog* SaveDialog1;
  platform::TMainMenu* MainMenu1;
  platform::TMenuItem* EditorHelp;
  platform::TMenuItem* EditorEdit;
  platform::TMenuItem* EditCut;
  platform::TMenuItem* EditCopy;
  platform::TMenuItem* EditPaste;
  platform::TMenuItem* EditorFile;
  platform::TMenuItem* FileSave;
  platform::TMenuItem* FileExit;
  platform::TMenuItem* N1;
  platform::TMenuItem* FileSaveAs;
  platform::TMemo* NewEditBox;  // never shown: measures the clipboard's text as the memo counts it
  platform::TMenuItem* N2;
  platform::TMenuItem* FilePrint;
  platform::TBitBtn* CancelBtn;
  platform::TBitBtn* OKbtn;
  platform::TMenuItem* EditFind;
  platform::TTimer* Timer1;
  platform::TPrintDialog* PrintDialog1;

  // Set by the opener before the editor is shown.
  std::string FilePath;   // the file to edit
  char FileKind = 'L';    // L, M, C, G, S or B
  int NoteMode = 0;       // 0 a file above; 1 an employee's note; 2 a note read only
  int NoteEmployee = 0;   // the employee (1..50) whose note it is

  bool FieldEdited = false;  // the text was changed since the editor opened

  void FormShow(platform::TObject* Sender);
  // OKbtn, CancelBtn, FileSave, FileExit; FileSaveAs and Esc come here too.
  void OKbtnClick(platform::TObject* Sender);
  void FileSaveAsClick(platform::TObject* Sender);
  void EditorHelpClick(platform::TObject* Sender);
  void EditKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void EditCutClick(platform::TObject* Sender);
  void EditCopyClick(platform::TObject* Sender);
  void EditPasteClick(platform::TObject* Sender);
  void EditFindClick(platform::TObject* Sender);
  void FilePrintClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);

  bool NewFile() const { return newFile_; }
  int UndoStart() const { return undoStart_; }
  int UndoLength() const { return undoLength_; }

 private:
  void LayOut();
  bool WriteFile(const std::string& path);

  bool newFile_ = false;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  int undoStart_ = 0;     // where the last cut or paste was
  int undoLength_ = 0;    // minus the length cut, or the length pasted; 0 none
  bool clipKeyPending_ = false;  // a clipboard key: the memo does the cut or paste itself
};

// Opens the editor modally on a file (the opener's entry).
void RunFormatFileEditor(const std::string& path, char kind, int noteMode, int employee);

}  // namespace calvenor
