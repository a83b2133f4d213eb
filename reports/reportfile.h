#pragma once
// The report output file: the text file that a report with the destination
// "file" (HuntParams.Destination 3) is written to, through the one shared
// ReportTextFile. Before a run the file named by HuntParams.FileName is
// opened: created when it does not exist, otherwise, after a question,
// replaced or added to. Whoever opened it closes it after the run.
//
// A file that cannot be made or opened is reported (ReportIOError with the
// caller's location) and the caller runs nothing; Esc at the question, and
// the Cancel button of the Hunt dialog's variant, cancel the run and leave
// the file as it was, closed.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace calvenor {

using platform::IoStatus;

// Report text written line by line; the program's text files end their
// lines with CR LF.
class TReportTextFile {
 public:
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Path() const { return path_; }
  // Opens `path` emptied (replace = true, created when missing) or for
  // adding at its end.
  IoStatus Open(std::string_view path, bool replace);
  // Writes the text as it stands / followed by CR LF. The first failure is
  // kept (FirstError) and every later write is skipped, so a run that could
  // not write says so once at its end instead of leaving a cut file unsaid.
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  IoStatus FirstError() const { return error_; }
  // Closes; the status of the close, or of the first failed write.
  IoStatus Close();

 private:
  platform::File file_;
  std::string path_;
  IoStatus error_;
};

extern TReportTextFile ReportTextFile;

enum class ReportFileResult {
  kNotFile,    // the destination is not a file: nothing was opened
  kOpened,     // ReportTextFile is open, emptied or at its end
  kCancelled,  // the user cancelled at the question: nothing was opened
  kFailed,     // the file could not be made or opened (reported)
};

// The question for an existing file: the name and a blank (cut together to
// 121 characters), texts 733 and 734, two CRs, text 735, a blank, the name
// again and "?".
std::string ReportFileQuestion(std::string_view fileName);

// The calendar screens' opener (before the project list the event editor
// asked for): buttons 1982 (replace) and 1983 (add, the default).
ReportFileResult OpenReportFile();

// The Hunt dialog's opener: as OpenReportFile with a third button, 344
// (cancel, the default); with ExportKind 2 an existing file is replaced
// without a question.
ReportFileResult OpenHuntReportFile();

}  // namespace calvenor
