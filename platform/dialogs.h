#pragma once
// Standard message boxes and the common dialogs (open, save, colour, print,
// printer setup). Each passes through the scripted answers under test
// (platform/scriptedui.h).

#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/forms.h"
#include "platform/graphics.h"

namespace calvenor::platform {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint16_t {
  mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64, mbAll = 128,
  mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024
};
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel, mbOKCancel = mbOK | mbCancel,
                         mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// A message box with the buttons given; returns the modal result of the
// button chosen (mrCancel when closed).
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// An information box with one OK button.
void ShowMessage(const std::string& text);

enum TOpenOption : uint32_t {
  ofReadOnly = 1, ofOverwritePrompt = 2, ofHideReadOnly = 4, ofNoChangeDir = 8, ofAllowMultiSelect = 0x200,
  ofPathMustExist = 0x800, ofFileMustExist = 0x1000, ofCreatePrompt = 0x2000
};

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  // True when a file was chosen (FileName holds it).
  virtual bool Execute();
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name) { fileName_ = name; }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
  // "Text files (*.TXT)|*.TXT|All files (*.*)|*.*"
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t options) { options_ = options; }

 protected:
  bool Run(bool save);
  std::string fileName_;
  std::string initialDir_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string defaultExt_;
  std::string title_;
  uint32_t options_ = ofHideReadOnly;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner);
  bool Execute() override;
};

class TColorDialog : public TComponent {
 public:
  explicit TColorDialog(TComponent* AOwner);
  bool Execute();
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }

 private:
  TColor color_ = clBlack;
};

enum TPrintRange { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption : uint32_t { poPrintToFile = 1, poPageNums = 2, poSelection = 4, poWarning = 8, poHelp = 16,
                                     poDisablePrintToFile = 32 };

// Choosing a printer here makes the printer print on it from now on;
// choosing a PDF file writes the next document to that file.
class TPrintDialog : public TComponent {
 public:
  explicit TPrintDialog(TComponent* AOwner);
  bool Execute();
  TPrintRange PrintRange() const { return printRange_; }
  void SetPrintRange(TPrintRange r) { printRange_ = r; }
  int FromPage() const { return fromPage_; }
  void SetFromPage(int p) { fromPage_ = p; }
  int ToPage() const { return toPage_; }
  void SetToPage(int p) { toPage_ = p; }
  int MinPage() const { return minPage_; }
  void SetMinPage(int p) { minPage_ = p; }
  int MaxPage() const { return maxPage_; }
  void SetMaxPage(int p) { maxPage_ = p; }
  int Copies() const { return copies_; }
  void SetCopies(int c) { copies_ = c; }
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t o) { options_ = o; }

 private:
  TPrintRange printRange_ = prAllPages;
  int fromPage_ = 0, toPage_ = 0, minPage_ = 0, maxPage_ = 0, copies_ = 1;
  uint32_t options_ = 0;
};

class TPrinterSetupDialog : public TComponent {
 public:
  explicit TPrinterSetupDialog(TComponent* AOwner);
  bool Execute();
};

}  // namespace calvenor::platform
