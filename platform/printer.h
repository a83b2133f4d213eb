#pragma once
// The printer. A document is begun, drawn on the printer's canvas page by
// page (coordinates in printer pixels: PageWidth x PageHeight at
// Resolution dots per inch) and ended. By default the pages go to a PDF
// file the caller names (SetOutputFile); after a print dialog chose a
// printer they go to that printer.

#include <string>
#include <vector>

#include "platform/graphics.h"

namespace calvenor::platform {

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;

  // False when the output cannot be opened (no file named, a folder that
  // does not exist, no printer).
  bool BeginDoc();
  void NewPage();
  void EndDoc();
  // Ends the document without output.
  void Abort();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pageNumber_; }
  TCanvas* Canvas() { return &canvas_; }
  // Puts the canvas font at the printer's resolution, keeping its point size,
  // so that a font set up for the screen (96 pixels per inch) prints at the
  // size it names. BeginDoc does it; a caller that set up the canvas font
  // from a screen font does it again.
  void FitCanvasFont();

  int PageWidth() const;
  int PageHeight() const;
  // Dots per inch across and down (the same for both).
  int Resolution() const;
  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation o);
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // The PDF file the next documents are written to; naming one makes the
  // printer write files again after a printer was chosen.
  const std::string& OutputFile() const { return outputFile_; }
  void SetOutputFile(const std::string& path);
  // True while a real printer (chosen in the print dialog) is used.
  bool UsingPrinter() const { return usingPrinter_; }
  // The printers: "PDF file" first, then the system's printers.
  std::vector<std::string> Printers() const;
  int PrinterIndex() const { return printerIndex_; }
  void SetPrinterIndex(int index);

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend struct PrinterAccess;
  std::unique_ptr<Impl> impl_;
  TCanvas canvas_;
  bool printing_ = false;
  bool aborted_ = false;
  int pageNumber_ = 0;
  TPrinterOrientation orientation_ = poPortrait;
  std::string title_;
  std::string outputFile_;
  bool usingPrinter_ = false;
  int printerIndex_ = 0;
};

TPrinter* Printer();

}  // namespace calvenor::platform
