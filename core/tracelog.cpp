/*
 * Writes one-line trace and error records to a log in the state directory and tells the user about
 * failed file operations. Trace joins a tag, a subject and a tail of initials, date and time when
 * tracing is configured; ReportIOError shows its dialogs first and then hands on an ERR line.
 * AppendTraceLine opens and closes the log for each line, so no handle is held between calls.
 * LastIOResult is shared by several of these functions and overwritten by the next one, so read it
 * straight after the call it belongs to.
 */
#include "core/tracelog.h"

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/userdirs.h"

namespace calvenor {

int32_t LastIOResult = 0;

namespace {

using platform::IoStatus;

// A trace line stays one line: line ends inside it (a path or a name taken
// from data) become blanks.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The log file

std::string TraceLogPath() {
  IoStatus status;
  const std::string dir = platform::StateDir(&status);
  // An empty path means that there is no usable directory; AppendTraceLine and OpenActivityLog
  // both turn it into kIoPathNotFound.
  if (!status.ok() || dir.empty()) return {};
  return platform::JoinPath(dir, kTraceLogName);
}

bool TraceOn() { return MainConfig.TraceLog != 0; }

IoStatus AppendTraceLine(std::string_view line) {
  const std::string path = TraceLogPath();
  // Stands as the result when there is no path and the block below is skipped.
  IoStatus status = IoStatus::Code(platform::kIoPathNotFound);
  if (!path.empty()) {
    platform::File log;
    status = platform::OpenLogForAppend(path, log);
    if (status.ok()) {
      std::string text = OneLine(line);
      text += '\n';
      status = log.Append(text);
      // Closed even after a failed append. The append's error is kept, and an error from closing
      // counts only if the append succeeded.
      const IoStatus closed = log.Close();
      if (status.ok()) status = closed;
    }
  }
  LastIOResult = status.code;
  return status;
}

// Only tries whether the log can be opened and closes it again at once. Nothing stays open, which
// is why CloseActivityLog has nothing to do.
int OpenActivityLog() {
  const std::string path = TraceLogPath();
  if (path.empty()) return LastIOResult = platform::kIoPathNotFound;
  platform::File log;
  IoStatus status = platform::OpenLogForAppend(path, log);
  if (status.ok()) status = log.Close();
  return LastIOResult = status.code;
}

int CloseActivityLog() { return platform::kIoOk; }

// ---------------------------------------------------------------------------
// Trace line layout

std::string TraceDateText(int day) {
  // The numeric form of the user's date style.
  return NumericDateAside(day);
}

std::string TraceTimeText(bool longSuffix) { return FormatTime(LocalTimeHHMM(), true, !longSuffix, longSuffix); }

std::string TraceTail() {
  // Negative widths right-align, so initials "AB" become " AB". PadStr also cuts longer parts to
  // 3, 9 and 6 characters, which keeps the columns in line.
  return PadStr(State.CurrentUserInitials.view(), -3) + " " + PadStr(TraceDateText(State.Today), -9) + " : " +
         PadStr(TraceTimeText(false), 6);
}

std::string TraceLine(std::string_view tag, std::string_view subject, TraceSubject kind) {
  std::string line(tag);
  line += " \"";
  line += subject;
  line += kind == TraceSubject::kLock ? "\" " : "\"   ";
  line += TraceTail();
  return line;
}

void Trace(std::string_view tag, std::string_view subject, TraceSubject kind) {
  // The setting is tested before the line is built, so a call costs little while tracing is off.
  // ReportIOError calls WriteTraceLine directly and does not pass this test.
  if (TraceOn()) WriteTraceLine(TraceLine(tag, subject, kind));
}

// ---------------------------------------------------------------------------
// I/O error reports

std::string IOErrorText(int code) {
  switch (code) {
    case 100: return GetText(301);
    case 101: return GetText(302);
    case 103:
    case 104:
    case 105: return GetText(303);
    case 150: return GetText(304);
    case 152: return GetText(305);
    case 154: return GetText(306);
    case 155: return GetText(307);
    case 156: return GetText(308);
    case 157: return GetText(309);
    case 158: return GetText(310);
    case 159: return GetText(311);
    case 160: return GetText(312);
    case 161: return GetText(313);
    case 162: return GetText(314);
    // Only the opening quote is set here. IOErrorMessage adds the closing one after the location,
    // so code 5 at "Save" reads "5 (Save)" within quotes.
    default: return "\"" + std::to_string(code);
  }
}

std::string ErrorLogLine(int code, std::string_view where) {
  return "ERR[" + std::to_string(code) + "] LOC[" + std::string(where.substr(0, 25)) + "] TU[" +
         State.CurrentUserInitials.str() + "] DATE[" + TraceDateText(State.Today) + "] TIME[" +
         TraceTimeText(false) + "]  LAST[" + TraceDateText(MainConfig.LastDayUsed) + "]";
}

std::string IOCauseText(platform::IoCause cause) {
  switch (cause) {
    case platform::IoCause::kNoSpace: return GetText(3081);
    case platform::IoCause::kPermission: return GetText(3082);
    case platform::IoCause::kReadOnly: return GetText(3083);
    case platform::IoCause::kDriveGone: return GetText(3084);
    case platform::IoCause::kIoError: return GetText(3085);
    case platform::IoCause::kDirectory: return GetText(3142);
    case platform::IoCause::kNamedPipe: return GetText(3144);
    case platform::IoCause::kDevice: return GetText(3145);
    case platform::IoCause::kSocket: return GetText(3146);
    // kOther gives an empty text, which tells IOErrorMessage to fall back to the text of the code.
    case platform::IoCause::kOther: break;
  }
  return {};
}

std::string IOErrorMessage(const platform::IoStatus& status, std::string_view where, std::string_view file) {
  where = where.substr(0, 25);
  const platform::IoCause cause = platform::CauseOf(status);
  std::string message = IOCauseText(cause);
  // The cause is preferred because it says more precisely what went wrong; the code's own text is
  // used only when no cause is known.
  if (message.empty()) message = IOErrorText(status.code);
  message += " (" + std::string(where) + ")";
  // The code of a failure without a text of its own stands in quotes.
  if (!message.empty() && message[0] == '"') message += '"';
  if (!file.empty()) {
    message += "\r" + GetText(3086) + std::string(file);
    // The owner is named only for a permission failure, and only when the file's details can be
    // read and hold an owner number of 0 or more; otherwise the message ends with the file name.
    if (cause == platform::IoCause::kPermission) {
      platform::FileInfo info;
      if (platform::GetFileInfo(file, info).ok() && info.exists && info.owner >= 0)
        message += GetText(3087) + platform::AccountName(info.owner);
    }
  }
  return message;
}

void ReportIOError(const platform::IoStatus& status, std::string_view where, std::string_view file) {
  // Code 0 is success, so a caller may pass on a status without testing it first.
  if (status.code == 0) return;
  where = where.substr(0, 25);
  // The file the caller names, else the one the failed operation was on.
  const std::string_view path = file.empty() ? std::string_view(status.file) : file;
  const int code = status.code;
  Work.CoreWorkText = IOErrorText(code);
  const std::string ok = GetText(29);
  ShowDialog(IOErrorMessage(status, where, path) + "\r\r" + GetText(315) + GetText(316), 0, ok);
  if (code >= 100 && code <= 105) {
    // Codes 100 to 102 skip this check and get only the general advice below. Code 104 on a
    // network without a RemoteDir first gets one of the two messages here, then that advice.
    if (code >= 103 && State.OnNetwork && Paths.RemoteDir.empty()) {
      // Whether the data directory itself can still be reached tells a lost
      // connection from a file that cannot be opened.
      if (!platform::DirectoryExists(Paths.DataDir.view())) {
        // LastIOResult now tells whether the data directory was reachable, not which code was
        // reported; when the check is skipped, this function does not set it itself.
        LastIOResult = platform::kIoPathNotFound;
        ShowDialog(GetText(1653) + " " + Paths.DataDir.str() + GetText(1654), 0, ok);
      } else {
        LastIOResult = platform::kIoOk;
        ShowDialog(GetText(1650) + GetText(1651) + GetText(1652), 0, ok);
      }
    }
    ShowDialog(GetText(1601) + GetText(1602) + GetText(1603), 0, ok);
  }
  // Reached for every nonzero code, whichever dialogs were shown before.
  WriteTraceLine(ErrorLogLine(code, where));
}

// The temporary status lives until the call returns, so the view taken of its file name stays
// valid throughout.
void ReportIOError(int code, std::string_view where) { ReportIOError(platform::IoStatus::Code(code), where, {}); }

// ---------------------------------------------------------------------------
// Guards

bool DataFilesReachable() {
  if (!State.OnNetwork) return true;
  // The main configuration file serves as the probe for the whole data directory; without a
  // network nothing is tested.
  if (platform::FileExists(Paths.MainConfigPath.view())) return true;
  Beep();
  ShowDialog(GetText(1795) + Paths.DataDir.str() + GetText(1796), 0, GetText(29));
  return false;
}

void MakeWritable(std::string_view path) {
  if (!State.OnNetwork) return;
  // A missing file leaves LastIOResult as it was, so an old code there says nothing about this
  // call.
  if (!platform::FileExists(path)) return;
  LastIOResult = platform::MakeWritable(path).code;
}

}  // namespace calvenor
