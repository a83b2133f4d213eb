/*
 * Reads the last job number from a small text file and works out the next one, either as a preview
 * or by writing it back. Reading, checking and replacing all happen under one lock, so two
 * stations cannot take the same number. A preview changes no existing number, so a later commit
 * reads the file afresh and may give a higher one.
 */
#include "events/jobnum.h"

#include <charconv>
#include <string>

#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

namespace {

using platform::IoStatus;

constexpr std::string_view kJobFileName = "JOBNUM.DAF";

// A whole number of at most nine digits with an optional sign; false for
// anything else.
bool WholeNumber(std::string_view text, int32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  const char* first = text.data();
  // from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
  if (*first == '+') ++first;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

}  // namespace

std::string JobNumberPath(std::string_view dataDir) { return platform::DataFilePath(dataDir, kJobFileName); }

TJobNumberResult NextJobNumber(bool commit, std::string_view boxText) {
  TJobNumberResult result;
  result.Text = std::string(boxText);
  ScopedLocks jobLock;
  if (!jobLock.Take("JOB", "SEGNJ")) return result;

  int32_t proposed = 0;
  if (!WholeNumber(RemoveSpaces(boxText), proposed)) proposed = 0;

  const std::string path = JobNumberPath(Paths.DataDir.view());
  std::string content;
  IoStatus st = platform::ReadWholeFile(path, content, 4096);
  int32_t last = 0;
  if (st.code == platform::kIoFileNotFound) {
    // The first job number of the office: the counter starts at 0. Made only
    // when no such file exists, never over one another station just made.
    st = platform::CreateFileExclusive(path, "0\r\n");
    // Another station made the file between the read and the create, so its content counts, not 0.
    if (st.code == platform::kIoFileExists) st = platform::ReadWholeFile(path, content, 4096);
    else content.assign(1, '0');
  }
  if (st.ok()) {
    const std::vector<std::string> lines = SplitTextLines(content);
    const std::string first = lines.empty() ? std::string() : TrimStr(lines.front());
    // An empty file fails here too: it is reported as a data error instead of restarting the count
    // at 0.
    if (!WholeNumber(first, last) || last < 0) st = IoStatus::Code(platform::kIoDataError);
  }
  if (!st.ok()) {
    LastIOResult = st.code;
    ReportIOError(st, "JOBN-SEGNJ");
    return result;
  }

  result.JobNum = last + 1;
  result.Text = std::to_string(result.JobNum);
  if (commit) {
    st = platform::ReplaceFile(path, result.Text + "\r\n");
    LastIOResult = st.code;
    if (!st.ok()) {
      ReportIOError(st, "JOBW-SEGNJ");
      result.Text = std::string(boxText);
      MakeWritable(path);
      return result;
    }
    // If the box proposed 42 but another station took 42 meanwhile, the file gives 43 and the user
    // is told.
    if (proposed != result.JobNum) {
      result.Moved = true;
      ShowDialog(GetText(1519) + " " + result.Text, 0, GetText(29));
    }
  }
  result.Done = true;
  MakeWritable(path);
  return result;
}

}  // namespace calvenor
