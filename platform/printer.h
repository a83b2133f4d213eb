#pragma once
// The printer. A document is begun, drawn on the printer's canvas page by
// page (coordinates in printer pixels: PageWidth x PageHeight at
// Resolution dots per inch, from the top-left corner of the printable area
// inside the page's margins) and ended.
//
// Where a document goes: by default to the system's default printer; to the
// printer chosen in the print dialog or by its index; or to a PDF file. A
// PDF file the user picks (in the print dialog, or when asked because the
// system has no printer) takes the one document begun next, never a later
// one; a file the program names (SetOutputFile) takes every document until
// another destination is chosen.

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace calvenor::platform {

enum TPrinterOrientation { poPortrait, poLandscape };

// Why a PDF file is asked for when a document begins.
enum class TPrintFileReason {
  NoPrinter,  // the document was for a printer and the system has none
  PdfChosen,  // "PDF file" is the chosen printer and no file is named
};

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;

  // False when the output cannot be opened (no printer and no file chosen
  // instead, a folder that does not exist).
  bool BeginDoc();
  void NewPage();
  void EndDoc();
  // Ends the document without output.
  void Abort();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  // True when the last BeginDoc began nothing because no printer took the
  // document and the user chose no file instead (nothing to report).
  bool Declined() const { return declined_; }
  int PageNumber() const { return pageNumber_; }
  // The documents ended with their pages since the program started: a run
  // that compares it before and after knows whether it made anything.
  int DocumentsMade() const { return documentsMade_; }
  TCanvas* Canvas() { return &canvas_; }
  // Puts the canvas font at the printer's resolution, keeping its point size,
  // so that a font set up for the screen (96 pixels per inch) prints at the
  // size it names. BeginDoc does it; a caller that set up the canvas font
  // from a screen font does it again.
  void FitCanvasFont();

  // The printable area inside the page's margins.
  int PageWidth() const;
  int PageHeight() const;
  // Dots per inch across and down (the same for both).
  int Resolution() const;
  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation o);
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // The PDF file the next documents are written to, until a printer is
  // chosen; an empty name goes back to the system's default printer.
  const std::string& OutputFile() const { return outputFile_; }
  void SetOutputFile(const std::string& path);
  // True while the document begun (or the next one) goes to a printer.
  bool UsingPrinter() const;
  // The printers: "PDF file" first, then the system's printers.
  std::vector<std::string> Printers() const;
  // The index in Printers() of the chosen printer; -1 for the system's
  // default printer.
  int PrinterIndex() const { return printerIndex_; }
  // An index outside the list chooses the system's default printer.
  void SetPrinterIndex(int index);
  // The print dialog's choice: a printer by its name (kept for later
  // documents), or a PDF file for the next document only.
  void ChoosePrinter(const std::string& name);
  void ChooseFileForNextDocument(const std::string& path);

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend struct PrinterAccess;
  std::unique_ptr<Impl> impl_;
  TCanvas canvas_;
  bool printing_ = false;
  bool aborted_ = false;
  bool declined_ = false;
  int pageNumber_ = 0;
  int documentsMade_ = 0;
  TPrinterOrientation orientation_ = poPortrait;
  std::string title_;
  std::string outputFile_;
  std::string nextFile_;      // the user's file for the next document
  std::string documentFile_;  // the file of the document begun, if any
  std::string printerName_;   // the chosen printer; empty: the default
  int printerIndex_ = -1;
};

TPrinter* Printer();

// Asks the user for the PDF file a document is written to (the program sets
// it at start-up: it tells why and shows a save dialog). Returns the file,
// or empty when the user declines. Unset: no file, and nothing is begun.
using TPrintFileChooser = std::function<std::string(TPrintFileReason)>;
void SetPrintFileChooser(TPrintFileChooser chooser);

// The name of the system's default printer; empty when it has none.
std::string DefaultPrinterName();

}  // namespace calvenor::platform
