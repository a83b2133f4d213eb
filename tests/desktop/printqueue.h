#pragma once
// A print system of the journey's own: a CUPS scheduler (cupsd) with its own
// configuration, spool, logs and socket in a temporary directory, never the
// machine's, and one PDF printer as its default printer. A program started
// with CUPS_SERVER set to Server() sees that printer alone; each document
// printed on it becomes a PDF file in OutputDir().
//
// Run as root (as in CI), the printer is Debian's cups-pdf, its output
// directory set by a configuration file of the printer's own name that lives
// only as long as the queue (cups-pdf reads its configuration from the
// system's CUPS directory). Without root, where cups-pdf cannot run, the
// printer hands each document (the program prints PDF) to a small backend of
// the queue's own that writes it into OutputDir().
//
//   TPrintQueue queue;
//   setenv("CUPS_SERVER", queue.Server().c_str(), 1);   // before the start
//   d.StartProgram(...);
//   ...print...
//   const std::filesystem::path pdf = queue.WaitForPdf();

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/tempdir.h"

namespace calvenor::test {

class TPrintQueue {
 public:
  // Starts the scheduler and sets up the printer; throws std::runtime_error
  // with the scheduler's log when it cannot.
  TPrintQueue();
  // Ends the scheduler and removes everything it made.
  ~TPrintQueue();
  TPrintQueue(const TPrintQueue&) = delete;
  TPrintQueue& operator=(const TPrintQueue&) = delete;

  // The value of CUPS_SERVER that reaches this scheduler (its socket).
  std::string Server() const;
  // The printer's name (the default printer).
  const std::string& PrinterName() const { return printer_; }
  std::filesystem::path OutputDir() const { return dir_.path() / "out"; }
  // True when the printer is Debian's cups-pdf (run as root).
  bool CupsPdf() const { return cupsPdf_; }

  // Waits for the next PDF the printer makes (one not returned before),
  // whole; its path. Throws std::runtime_error after `ms`, with the
  // scheduler's log.
  std::filesystem::path WaitForPdf(int ms = 60000);
  // Takes the printer away: the system has no printer from then on.
  void RemovePrinter();
  // The scheduler's log of errors.
  std::string Log() const;

 private:
  void Start();
  // Ends the scheduler and removes cups-pdf's configuration of the printer.
  void Stop();
  // Runs a CUPS command line tool against this scheduler; its exit code.
  int Tool(const std::string& command) const;

  TempDir dir_;
  std::string printer_;
  std::filesystem::path ownConfig_;  // cups-pdf's configuration of this printer
  pid_t cupsd_ = -1;
  bool cupsPdf_ = false;
  int pdfsSeen_ = 0;
};

}  // namespace calvenor::test
