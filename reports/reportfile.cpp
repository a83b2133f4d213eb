/*
 * Opens the text file a report goes to and keeps its first write error until the file is closed.
 * OpenAnswered looks at the destination, asks when the file already exists, and hands the path to
 * the shared ReportTextFile. The report then writes through that object, and Close returns the
 * outcome, so a failed write becomes known there.
 */
#include "reports/reportfile.h"

#include "core/clvdlg.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "reports/huntparams.h"

namespace calvenor {

TReportTextFile ReportTextFile;

IoStatus TReportTextFile::Open(std::string_view path, bool replace) {
  if (IsOpen()) (void)Close();
  path_.assign(path);
  error_ = IoStatus::Ok();
  IoStatus st = replace ? file_.OpenOrCreate(path) : file_.OpenAppend(path);
  if (st.ok() && replace) st = file_.Resize(0);
  // A file that opened but could not be emptied is closed again, so after a failed Open IsOpen is
  // false.
  if (!st.ok()) (void)file_.Close();
  return st;
}

void TReportTextFile::Write(std::string_view text) {
  if (!error_.ok() || text.empty()) return;
  if (!file_.IsOpen()) {
    error_ = IoStatus::Code(platform::kIoFileNotOpen);
    return;
  }
  const IoStatus st = file_.Append(text);
  if (!st.ok()) error_ = st;
}

void TReportTextFile::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

IoStatus TReportTextFile::Close() {
  IoStatus st = file_.IsOpen() ? file_.Close() : IoStatus::Ok();
  // The first write error outranks the status of the close, and it is reset so that it does not
  // carry over to the next file.
  if (!error_.ok()) st = error_;
  error_ = IoStatus::Ok();
  return st;
}

std::string ReportFileQuestion(std::string_view fileName) {
  std::string text = std::string(fileName) + " ";
  if (text.size() > 121) text.resize(121);
  return text + GetText(733) + GetText(734) + "\r\r" + GetText(735) + " " + std::string(fileName) + "?";
}

namespace {

ReportFileResult OpenAnswered(bool huntVariant) {
  if (HuntParams.Destination != 3) return ReportFileResult::kNotFile;
  if (ReportTextFile.IsOpen()) (void)ReportTextFile.Close();
  const std::string& name = HuntParams.FileName;
  bool replace = true;
  const bool exists = platform::FileExists(name);
  if (exists && !(huntVariant && ExportKind == 2)) {
    const int answer = huntVariant ? ShowDialog(ReportFileQuestion(name), 0, GetText(1982), GetText(1983),
                                                GetText(344), 3)
                                   : ShowDialog(ReportFileQuestion(name), 0, GetText(1982), GetText(1983), {}, 2);
    // Answer 1 replaces and 2 adds; any other answer returns before Open, with the file untouched.
    if (answer != 1 && answer != 2) return ReportFileResult::kCancelled;
    replace = answer == 1;
  }
  const IoStatus st = ReportTextFile.Open(name, replace);
  if (!st.ok()) {
    ReportIOError(st, huntVariant ? "HUNTRPT" : "OPENRPT");
    return ReportFileResult::kFailed;
  }
  return ReportFileResult::kOpened;
}

}  // namespace

ReportFileResult OpenReportFile() { return OpenAnswered(false); }
ReportFileResult OpenHuntReportFile() { return OpenAnswered(true); }

}  // namespace calvenor
