#include "platform/printer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <memory>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {
constexpr int kResolution = 600;

// A print job builds each page in memory and compresses it into the file
// when the next page begins, in buffers of several megabytes. The memory
// freed after a page is kept for the next one instead of being handed back
// to the system and asked for again page after page (which costs more than
// the pages' drawing on a long run of bills). Up to 64 MB of freed memory
// stay with the program once it has printed.
void KeepFreedMemoryForNextPages() {
#ifdef __GLIBC__
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    return true;
  }();
  (void)done;
#endif
}
}  // namespace

// Every printed page keeps a margin: printers cannot print to the paper's
// edge, and text set at the origin of the page would touch it. 10 mm on
// every side unless the page set-up dialog gave others.
constexpr double kMarginMillimetres = 10.0;

struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
  QMarginsF margins{kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres};
};

namespace {

TPrintFileChooser& FileChooser() {
  static TPrintFileChooser chooser;
  return chooser;
}

void FitPage(QPrinter* p, const QMarginsF& margins) {
  p->setResolution(kResolution);
  p->setFullPage(false);
  p->setPageMargins(margins, QPageLayout::Millimeter);
}

bool PrinterInstalled(const std::string& name) {
  return !name.empty() && QPrinterInfo::availablePrinterNames().contains(internal::FromCp1252(name));
}

}  // namespace

void SetPrintFileChooser(TPrintFileChooser chooser) { FileChooser() = std::move(chooser); }

std::string DefaultPrinterName() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  return info.isNull() ? std::string() : internal::ToCp1252(info.printerName());
}

struct PrinterAccess {
  static QPrinter* Q(TPrinter* p) { return p->impl_->printer.get(); }
  static void FitPage(TPrinter* p) {
    calvenor::platform::FitPage(p->impl_->printer.get(), p->impl_->margins);
    p->impl_->printer->setPageOrientation(p->orientation_ == poLandscape ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
  }
  static void KeepPage(TPrinter* p) {
    const QPageLayout layout = p->impl_->printer->pageLayout();
    p->impl_->margins = layout.margins(QPageLayout::Millimeter);
    p->SetOrientation(layout.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait);
  }
};

namespace internal {
QPrinter* PrinterDevice() { return PrinterAccess::Q(Printer()); }
void FitPrinterPage() { PrinterAccess::FitPage(Printer()); }
void KeepPrinterPage() { PrinterAccess::KeepPage(Printer()); }
}  // namespace internal

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {
  impl_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  impl_->printer->setOutputFormat(QPrinter::PdfFormat);
  impl_->printer->setPageSize(QPageSize(QPageSize::A4));
  FitPage(impl_->printer.get(), impl_->margins);
}

TPrinter::~TPrinter() {
  if (impl_->painter.isActive()) impl_->painter.end();
}

TPrinter* Printer() {
  static TPrinter* printer = new TPrinter;
  return printer;
}

int TPrinter::Resolution() const { return impl_->printer->resolution(); }

int TPrinter::PageWidth() const { return impl_->printer->pageLayout().paintRectPixels(Resolution()).width(); }
int TPrinter::PageHeight() const { return impl_->printer->pageLayout().paintRectPixels(Resolution()).height(); }

void TPrinter::SetOrientation(TPrinterOrientation o) {
  orientation_ = o;
  impl_->printer->setPageOrientation(o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TPrinter::SetOutputFile(const std::string& path) {
  outputFile_ = path;
  nextFile_.clear();
  printerName_.clear();
  printerIndex_ = path.empty() ? -1 : 0;
}

bool TPrinter::UsingPrinter() const {
  if (printing_) return documentFile_.empty();
  return printerIndex_ != 0 && nextFile_.empty();
}

std::vector<std::string> TPrinter::Printers() const {
  std::vector<std::string> names{"PDF file"};
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(internal::ToCp1252(n));
  return names;
}

void TPrinter::SetPrinterIndex(int index) {
  nextFile_.clear();
  const std::vector<std::string> names = Printers();
  if (index < 0 || index >= int(names.size())) {
    printerIndex_ = -1;
    printerName_.clear();
    return;
  }
  printerIndex_ = index;
  printerName_ = index == 0 ? std::string() : names[size_t(index)];
}

void TPrinter::ChoosePrinter(const std::string& name) {
  nextFile_.clear();
  const std::vector<std::string> names = Printers();
  const auto it = std::find(names.begin() + 1, names.end(), name);
  printerIndex_ = it == names.end() ? -1 : int(it - names.begin());
  printerName_ = it == names.end() ? std::string() : name;
}

void TPrinter::ChooseFileForNextDocument(const std::string& path) { nextFile_ = path; }

bool TPrinter::BeginDoc() {
  if (printing_) return true;
  QPrinter* p = impl_->printer.get();
  // Where this document goes: a file the user picked for it, the program's
  // file, or a printer; without a printer the user may pick a file.
  declined_ = false;
  std::string file;
  std::string printer;
  const auto ask = [this](TPrintFileReason reason) {
    std::string chosen = FileChooser() ? FileChooser()(reason) : std::string();
    declined_ = chosen.empty();
    return chosen;
  };
  if (!nextFile_.empty()) {
    file = std::exchange(nextFile_, std::string());
  } else if (printerIndex_ == 0) {
    file = outputFile_.empty() ? ask(TPrintFileReason::PdfChosen) : outputFile_;
    if (file.empty()) return false;
  } else {
    printer = printerIndex_ > 0 ? printerName_ : DefaultPrinterName();
    if (!PrinterInstalled(printer)) {
      printer.clear();
      file = ask(TPrintFileReason::NoPrinter);
      if (file.empty()) return false;
    }
  }
  if (!file.empty()) {
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(internal::QtPathOf(file));
  } else {
    p->setOutputFormat(QPrinter::NativeFormat);
    p->setPrinterName(internal::FromCp1252(printer));
    p->setOutputFileName(QString());
  }
  PrinterAccess::FitPage(this);
  documentFile_ = file;
  p->setDocName(internal::FromCp1252(title_));
  KeepFreedMemoryForNextPages();
  if (!impl_->painter.begin(p)) {
    documentFile_.clear();
    return false;
  }
  // The PDF writer keeps the pen and brush of the document before, while a
  // painter begun again takes its own defaults to be in force and would
  // not send them: they are sent, so that the first text of this document
  // is not printed in the colour the last one ended with.
  impl_->painter.setPen(Qt::NoPen);
  impl_->painter.setPen(QPen());
  impl_->painter.setBrush(Qt::SolidPattern);
  impl_->painter.setBrush(QBrush());
  printing_ = true;
  aborted_ = false;
  pageNumber_ = 1;
  internal::AttachCanvas(canvas_, &impl_->painter);
  FitCanvasFont();
  return true;
}

void TPrinter::FitCanvasFont() {
  TFont* font = canvas_.Font();
  const int size = font->Size();
  font->SetPixelsPerInch(Resolution());
  font->SetSize(size);
}

void TPrinter::NewPage() {
  if (!printing_) return;
  internal::FlushCanvasText(canvas_);
  impl_->printer->newPage();
  ++pageNumber_;
}

void TPrinter::EndDoc() {
  if (!printing_) return;
  internal::DetachCanvas(canvas_);
  impl_->painter.end();
  printing_ = false;
  documentFile_.clear();
  ++documentsMade_;
}

void TPrinter::Abort() {
  if (!printing_) return;
  internal::DetachCanvas(canvas_);
  impl_->printer->abort();
  impl_->painter.end();
  printing_ = false;
  aborted_ = true;
  if (!documentFile_.empty()) QFile::remove(internal::QtPathOf(documentFile_));
  documentFile_.clear();
}

}  // namespace calvenor::platform
