#include "platform/printer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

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

struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
};

struct PrinterAccess {
  static QPrinter* Q(TPrinter* p) { return p->impl_->printer.get(); }
  static void UsePrinter(TPrinter* p, bool on) { p->usingPrinter_ = on; }
};

namespace internal {
QPrinter* PrinterDevice() { return PrinterAccess::Q(Printer()); }
void UseChosenPrinter(bool on) { PrinterAccess::UsePrinter(Printer(), on); }
}  // namespace internal

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {
  impl_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  impl_->printer->setOutputFormat(QPrinter::PdfFormat);
  impl_->printer->setResolution(kResolution);
  impl_->printer->setPageSize(QPageSize(QPageSize::A4));
  impl_->printer->setPageMargins(QMarginsF(0, 0, 0, 0));
  impl_->printer->setFullPage(true);
}

TPrinter::~TPrinter() {
  if (impl_->painter.isActive()) impl_->painter.end();
}

TPrinter* Printer() {
  static TPrinter* printer = new TPrinter;
  return printer;
}

int TPrinter::Resolution() const { return impl_->printer->resolution(); }

int TPrinter::PageWidth() const { return impl_->printer->pageLayout().fullRectPixels(Resolution()).width(); }
int TPrinter::PageHeight() const { return impl_->printer->pageLayout().fullRectPixels(Resolution()).height(); }

void TPrinter::SetOrientation(TPrinterOrientation o) {
  orientation_ = o;
  impl_->printer->setPageOrientation(o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TPrinter::SetOutputFile(const std::string& path) {
  outputFile_ = path;
  usingPrinter_ = false;
  printerIndex_ = 0;
  impl_->printer->setOutputFormat(QPrinter::PdfFormat);
  impl_->printer->setResolution(kResolution);
}

std::vector<std::string> TPrinter::Printers() const {
  std::vector<std::string> names{"PDF file"};
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(internal::ToCp1252(n));
  return names;
}

void TPrinter::SetPrinterIndex(int index) {
  const std::vector<std::string> names = Printers();
  if (index <= 0 || index >= int(names.size())) {
    SetOutputFile(outputFile_);
    return;
  }
  printerIndex_ = index;
  impl_->printer->setOutputFormat(QPrinter::NativeFormat);
  impl_->printer->setPrinterName(internal::FromCp1252(names[size_t(index)]));
  usingPrinter_ = true;
}

bool TPrinter::BeginDoc() {
  if (printing_) return true;
  QPrinter* p = impl_->printer.get();
  if (!usingPrinter_) {
    if (outputFile_.empty()) return false;
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(internal::QtPathOf(outputFile_));
  }
  p->setDocName(internal::FromCp1252(title_));
  KeepFreedMemoryForNextPages();
  if (!impl_->painter.begin(p)) return false;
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
}

void TPrinter::Abort() {
  if (!printing_) return;
  internal::DetachCanvas(canvas_);
  impl_->printer->abort();
  impl_->painter.end();
  printing_ = false;
  aborted_ = true;
  if (!usingPrinter_) QFile::remove(internal::QtPathOf(outputFile_));
}

}  // namespace calvenor::platform
