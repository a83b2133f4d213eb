#include "platform/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <memory>

#include "platform/files.h"
#include "platform/internal/qtbridge.h"
#include "platform/printer.h"
#include "platform/scriptedui.h"

namespace calvenor::platform {

namespace internal {
QPrinter* PrinterDevice();
// The page of the printer device as the printer keeps it, and back.
void FitPrinterPage();
void KeepPrinterPage();
}  // namespace internal

namespace {

struct ButtonRow {
  TMsgDlgBtn button;
  TModalResult result;
  const char* name;
  QMessageBox::StandardButton qt;
};

constexpr ButtonRow kButtons[] = {
    {mbYes, mrYes, "Yes", QMessageBox::Yes},          {mbNo, mrNo, "No", QMessageBox::No},
    {mbOK, mrOk, "OK", QMessageBox::Ok},              {mbCancel, mrCancel, "Cancel", QMessageBox::Cancel},
    {mbAbort, mrAbort, "Abort", QMessageBox::Abort},  {mbRetry, mrRetry, "Retry", QMessageBox::Retry},
    {mbIgnore, mrIgnore, "Ignore", QMessageBox::Ignore}, {mbAll, mrAll, "All", QMessageBox::YesAll},
    {mbNoToAll, mrNoToAll, "No to all", QMessageBox::NoToAll},
    {mbYesToAll, mrYesToAll, "Yes to all", QMessageBox::YesToAll}, {mbHelp, mrNone, "Help", QMessageBox::Help}};

const char* TypeName(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirmation";
    default: return "Message";
  }
}

// The answer of a box left to its default button: OK, else Yes, else Retry,
// else its first button.
TModalResult DefaultResult(TMsgDlgButtons buttons) {
  for (const TMsgDlgBtn preferred : {mbOK, mbYes, mbRetry})
    for (const ButtonRow& b : kButtons)
      if (b.button == preferred && (buttons & b.button)) return b.result;
  for (const ButtonRow& b : kButtons)
    if (buttons & b.button) return b.result;
  return mrCancel;
}

// "Text files (*.TXT)|*.TXT|All|*.*" as the desktop's dialogs write it.
QString QtFilter(const std::string& filter) {
  const QStringList parts = internal::FromCp1252(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // A description that names its patterns already keeps them once.
    const bool named = parts[i].endsWith("(" + patterns + ")") || parts[i].endsWith("(" + parts[i + 1] + ")");
    out << (named ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  return out.join(";;");
}

}  // namespace

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  if (DialogsScripted()) {
    ShownDialog shown;
    shown.Kind = DialogKind::Message;
    shown.Name = TypeName(type);
    shown.Caption = Application()->Title();
    shown.Text = text;
    for (const ButtonRow& b : kButtons)
      if (buttons & b.button) shown.Choices.push_back(b.name);
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    if (!answer) return mrCancel;
    if (answer->TakeDefault) return DefaultResult(buttons);
    for (const ButtonRow& b : kButtons)
      if ((buttons & b.button) && b.result == answer->Result) return answer->Result;
    ReportScriptFailure("Scripted answer " + std::to_string(answer->Result) + " is not a button of " +
                        shown.Describe());
    return mrCancel;
  }
  QMessageBox box;
  box.setWindowTitle(internal::FromCp1252(Application()->Title()));
  box.setText(internal::FromCp1252(text));
  box.setIcon(type == mtWarning ? QMessageBox::Warning
              : type == mtError ? QMessageBox::Critical
              : type == mtConfirmation ? QMessageBox::Question
              : type == mtInformation ? QMessageBox::Information
                                      : QMessageBox::NoIcon);
  QMessageBox::StandardButtons qb;
  for (const ButtonRow& b : kButtons)
    if (buttons & b.button) qb |= b.qt;
  box.setStandardButtons(qb);
  const int chosen = box.exec();
  for (const ButtonRow& b : kButtons)
    if (b.qt == chosen) return b.result;
  return mrCancel;
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtCustom, mbOK); }

// ---- open and save

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

namespace {
// Whether the dialog takes a name that does not exist yet.
bool TakesNewName(const TOpenDialog& d, bool save) { return save || !(d.Options() & ofFileMustExist); }
}  // namespace

namespace internal {

// The desktop's file dialog for an open or save dialog of the program: its
// title, folder, name, filters and the names it takes. An open dialog
// without ofFileMustExist takes a name that does not exist yet (the file is
// made by the form it opens); the desktop's own native choosers know no such
// mode, so that dialog is always Qt's.
std::unique_ptr<QFileDialog> MakeFileDialog(const TOpenDialog& d, bool save) {
  const bool inDir = !d.InitialDir().empty() && d.FileName().find('/') == std::string::npos;
  auto dialog = std::make_unique<QFileDialog>(nullptr, FromCp1252(d.Title()),
                                              QtPathOf(inDir ? d.InitialDir() + "/" + d.FileName() : d.FileName()),
                                              QtFilter(d.Filter()));
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(TakesNewName(d, save) ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QFileDialog::Options opts;
  if (!(d.Options() & ofOverwritePrompt)) opts |= QFileDialog::DontConfirmOverwrite;
  if (!save && TakesNewName(d, save)) opts |= QFileDialog::DontUseNativeDialog;
  dialog->setOptions(opts);
  return dialog;
}

}  // namespace internal

bool TOpenDialog::Run(bool save) {
  const bool newName = TakesNewName(*this, save);
  std::string chosen;
  if (DialogsScripted()) {
    ShownDialog shown;
    shown.Kind = save ? DialogKind::SaveFile : DialogKind::OpenFile;
    shown.Caption = title_;
    shown.Text = fileName_;
    shown.NewName = newName;
    if (!filter_.empty()) shown.Choices.push_back(filter_);
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    if (!answer) return false;
    chosen = answer->FileName;
    if (!chosen.empty() && !newName && !FileExists(chosen)) {
      ReportScriptFailure("Scripted answer " + chosen + " does not exist, and " + shown.Describe() +
                          " takes only existing files");
      return false;
    }
  } else {
    const std::unique_ptr<QFileDialog> dialog = internal::MakeFileDialog(*this, save);
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
      chosen = internal::OsPathOfQt(dialog->selectedFiles().constFirst()).ToProgramText();
  }
  if (chosen.empty()) return false;
  // A name typed without an extension takes the default one; an open
  // dialog leaves an existing file's name as it is.
  if (newName && !defaultExt_.empty() && (save || !FileExists(chosen))) {
    const size_t slash = chosen.find_last_of("/\\");
    const std::string base = chosen.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.find('.') == std::string::npos) chosen += "." + defaultExt_;
  }
  fileName_ = chosen;
  return true;
}

// ---- colour

TColorDialog::TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TColorDialog::Execute() {
  if (DialogsScripted()) {
    ShownDialog shown;
    shown.Kind = DialogKind::Color;
    shown.Text = std::to_string(color_);
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    if (!answer || !answer->Color) return false;
    color_ = *answer->Color;
    return true;
  }
  const QColor c = QColorDialog::getColor(internal::ToQColor(color_));
  if (!c.isValid()) return false;
  color_ = internal::FromQColor(c);
  return true;
}

// ---- print

TPrintDialog::TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TPrintDialog::Execute() {
  if (DialogsScripted()) {
    ShownDialog shown;
    shown.Kind = DialogKind::Print;
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    if (!answer || answer->Result == 0) return false;
    if (!answer->FileName.empty()) Printer()->ChooseFileForNextDocument(answer->FileName);
    return true;
  }
  TPrinter* target = Printer();
  QPrinter* printer = internal::PrinterDevice();
  // The dialog opens on the printer in use (the system's default unless
  // another was chosen); with no printer it offers a PDF file.
  const std::string current = target->PrinterIndex() > 0 ? target->Printers()[size_t(target->PrinterIndex())]
                                                         : DefaultPrinterName();
  printer->setOutputFileName(QString());
  printer->setOutputFormat(QPrinter::NativeFormat);
  if (!current.empty()) printer->setPrinterName(internal::FromCp1252(current));
  QPrintDialog dialog(printer);
  QAbstractPrintDialog::PrintDialogOptions opts = QAbstractPrintDialog::PrintShowPageSize;
  if (options_ & poPageNums) opts |= QAbstractPrintDialog::PrintPageRange;
  if (options_ & poSelection) opts |= QAbstractPrintDialog::PrintSelection;
  if (!(options_ & poDisablePrintToFile)) opts |= QAbstractPrintDialog::PrintToFile;
  dialog.setOptions(opts);
  if (maxPage_ > 0) dialog.setMinMax(minPage_, maxPage_);
  if (dialog.exec() != QDialog::Accepted) return false;
  // A file chosen here takes this one document; a printer stays chosen.
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
    target->ChooseFileForNextDocument(internal::ToCp1252(printer->outputFileName()));
  else
    target->ChoosePrinter(internal::ToCp1252(printer->printerName()));
  internal::KeepPrinterPage();
  printRange_ = dialog.printRange() == QAbstractPrintDialog::Selection   ? prSelection
                : dialog.printRange() == QAbstractPrintDialog::PageRange ? prPageNums
                                                                         : prAllPages;
  fromPage_ = dialog.fromPage();
  toPage_ = dialog.toPage();
  copies_ = printer->copyCount();
  return true;
}

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TPrinterSetupDialog::Execute() {
  if (DialogsScripted()) {
    ShownDialog shown;
    shown.Kind = DialogKind::PrinterSetup;
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    return answer && answer->Result != 0;
  }
  TPrinter* target = Printer();
  QPrinter* printer = internal::PrinterDevice();
  // The page of the printer in use (the system's default unless another
  // was chosen); its orientation and margins are kept for the documents
  // that follow.
  const std::string current = target->PrinterIndex() > 0 ? target->Printers()[size_t(target->PrinterIndex())]
                                                         : DefaultPrinterName();
  if (!current.empty()) {
    printer->setOutputFileName(QString());
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPrinterName(internal::FromCp1252(current));
  }
  internal::FitPrinterPage();
  QPageSetupDialog dialog(printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  internal::KeepPrinterPage();
  return true;
}

}  // namespace calvenor::platform
