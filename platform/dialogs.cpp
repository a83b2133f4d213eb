#include "platform/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPageLayout>
#include <QPageSetupDialog>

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

// "Text files (*.TXT)|*.TXT|All|*.*" as the desktop's dialogs write it.
QString QtFilter(const std::string& filter) {
  const QStringList parts = internal::FromCp1252(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << parts[i] + " (" + patterns + ")";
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

bool TOpenDialog::Run(bool save) {
  std::string chosen;
  if (DialogsScripted()) {
    ShownDialog shown;
    shown.Kind = save ? DialogKind::SaveFile : DialogKind::OpenFile;
    shown.Caption = title_;
    shown.Text = fileName_;
    if (!filter_.empty()) shown.Choices.push_back(filter_);
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    if (!answer) return false;
    chosen = answer->FileName;
  } else {
    const bool inDir = !initialDir_.empty() && fileName_.find('/') == std::string::npos;
    const QString start = internal::QtPathOf(inDir ? initialDir_ + "/" + fileName_ : fileName_);
    QFileDialog::Options opts;
    if (!(options_ & ofOverwritePrompt)) opts |= QFileDialog::DontConfirmOverwrite;
    const QString title = internal::FromCp1252(title_);
    const QString name = save ? QFileDialog::getSaveFileName(nullptr, title, start, QtFilter(filter_), nullptr, opts)
                              : QFileDialog::getOpenFileName(nullptr, title, start, QtFilter(filter_), nullptr, opts);
    chosen = internal::OsPathOfQt(name).ToProgramText();
  }
  if (chosen.empty()) return false;
  if (save && !defaultExt_.empty()) {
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
