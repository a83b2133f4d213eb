/*
 * Holds a template in memory, hands it out one character at a time, and supplies the small helpers
 * a document run shares. Get finds characters only after Load or OpenText has filled the source.
 * PrintingRun and PrinterOrFileRun look at the Hunt settings for a user report and at the card
 * report settings otherwise, while AppendOutput fills the current line in DocRun.
 */
#include "cards/docrun.h"

#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "platform/files.h"
#include "reports/huntparams.h"

namespace calvenor {

TDocumentRun DocRun;

bool TTemplateSource::Open(std::string_view path) { return Load(path).ok(); }

platform::IoStatus TTemplateSource::Load(std::string_view path) {
  // Closing first means a failed load leaves the source empty and closed, not still holding the
  // previous template.
  Close();
  if (path.empty() || !platform::FileExists(path)) return platform::IoStatus::Code(platform::kIoFileNotFound);
  // Templates are a few kilobytes; a file far beyond that is no template.
  const platform::IoStatus st = platform::ReadWholeFile(path, text_, size_t(4) << 20);
  if (!st.ok()) {
    text_.clear();
    return st;
  }
  open_ = true;
  return st;
}

void TTemplateSource::OpenText(std::string text) {
  text_ = std::move(text);
  pos_ = 0;
  open_ = true;
}

void TTemplateSource::Close() {
  text_.clear();
  pos_ = 0;
  open_ = false;
}

bool TTemplateSource::Get(char& c) {
  if (pos_ >= text_.size()) return false;
  c = text_[pos_++];
  return true;
}

bool PrintingRun() {
  const TProjReportParams& p = Records.ProjReportParams;
  if (p.ReportType == crUserReport) return HuntParams.Destination == 2;
  return p.Destination == 2;
}

bool PrinterOrFileRun() {
  const TProjReportParams& p = Records.ProjReportParams;
  if (p.ReportType == crUserReport) return HuntParams.Destination == 2 || HuntParams.Destination == 3;
  return p.Destination == 2 || p.Destination == 3 || p.ReportType == crCsvExport;
}

std::string DocumentScratchPath(std::string_view base) {
  std::string name(base);
  if (!State.CurrentUserInitials.empty()) name += "." + State.CurrentUserInitials.str();
  return platform::DataFilePath(Paths.DataDir.view(), name);
}

void AppendOutput(std::string_view text) {
  std::string& line = DocRun.WorkResult;
  // This return also keeps the unsigned subtraction below from wrapping. With 250 characters held,
  // 4 more are taken.
  if (line.size() >= kOutputLineMax) return;
  line.append(text.substr(0, kOutputLineMax - line.size()));
}

}  // namespace calvenor
