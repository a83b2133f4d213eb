#pragma once
// The trace log, the report of a failed file operation, and two guards that
// nearly every command uses.
//
// The trace log is the text file "TEST" in the user's own state directory
// (platform::StateDir, normally ~/.local/state/calvenor/TEST). Every writer
// opens it for appending, writes one whole line and closes it again, so the
// file is never held open and lines of several writers never mix. It is
// never opened through a symbolic link. A failed log write is ignored apart
// from its code landing in LastIOResult.
//
// Every reported I/O error writes an error line, whatever the trace setting:
//
//   ERR[<code>] LOC[<where>] TU[<initials>] DATE[<today>] TIME[<time>]  LAST[<last day used>]
//
// Further trace lines are written while verbose tracing is on
// (TMainConfig.TraceLog, also set by the switch "/TB+").

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace calvenor {

// The last run-time I/O result code (platform::IoCode) that a file routine
// stored; 0 = success.
extern int32_t LastIOResult;

// The file name of the trace log inside the state directory.
inline constexpr std::string_view kTraceLogName = "TEST";

// The full path of the trace log; empty when the state directory cannot be
// made.
std::string TraceLogPath();

// True while verbose tracing is on (TMainConfig.TraceLog set).
bool TraceOn();

// Appends `line` and a line end to the trace log, opening and closing it
// around the write. The status is also left in LastIOResult.
platform::IoStatus AppendTraceLine(std::string_view line);

// AppendTraceLine for the trace lines the program writes as it goes: a line
// that cannot be written is not a failure of what is being traced, so only
// its code lands in LastIOResult.
inline void WriteTraceLine(std::string_view line) { (void)AppendTraceLine(line); }

// Makes sure the trace log exists (creating it empty) and returns the I/O
// result. The log is opened per line anyway; this and CloseActivityLog
// bracket a run of trace lines for callers that want to know early that the
// log cannot be written.
int OpenActivityLog();
int CloseActivityLog();

// ---------------------------------------------------------------------------
// Trace line layout

// What a trace line names: a lock (its name) or a file (its path).
enum class TraceSubject { kLock, kFile };

// The common tail of trace lines: the user's initials padded on the left to
// 3, a blank, today's numeric date padded on the left to 9, " : " and the
// local time in the user's clock style padded on the right to 6.
std::string TraceTail();

// A trace line in the common layout: the tag, a blank, the subject in double
// quotes, then one blank (lock) or three blanks (file), then TraceTail():
//   Locking "SCHED" ABC   3/5/97 : 13:30
std::string TraceLine(std::string_view tag, std::string_view subject, TraceSubject kind);

// Writes TraceLine(tag, subject, kind) when verbose tracing is on.
void Trace(std::string_view tag, std::string_view subject, TraceSubject kind);

// The date and time texts the trace lines use: the numeric date of a day
// number in the user's style ("3/5/97", "5/3/97" day first with EuroTimes,
// "5.3.97" with dotted dates), blanks for no date; the local clock time in
// the user's style ("13:30", or "1:30P" / "1:30 PM" with longSuffix).
std::string TraceDateText(int day);
std::string TraceTimeText(bool longSuffix);

// ---------------------------------------------------------------------------
// I/O error reports

// The message for a run-time I/O result code: texts 301-314 for the codes
// they name, otherwise a double quote and the code in decimal.
std::string IOErrorText(int code);

// The error line of the trace log for `code` at `where` (cut to 25
// characters); see the layout at the top.
std::string ErrorLogLine(int code, std::string_view where);

// The cause of a failure in words (texts 3081-3085: no space left, permission
// denied, read-only file system, the drive is gone, an input/output error;
// text 3142: a directory in the file's place; texts 3144-3146: a named pipe,
// a device, a socket in the file's place); empty for the other failures.
std::string IOCauseText(platform::IoCause cause);

// The first box of a failure report: the cause in words when the system's
// error names one, otherwise IOErrorText (a code without a text of its own
// stands in double quotes: "2); then the location tag in brackets and, when
// known, a line naming the file (text 3086), with its owner (text 3087) when
// its permissions refused the operation:
//   No space is left on the disk (LOK-LOG)
//   File: /data/LOG.LOK
std::string IOErrorMessage(const platform::IoStatus& status, std::string_view where, std::string_view file);

// Reports a failed file operation: does nothing for code 0; otherwise shows
// IOErrorMessage in the program's message box (texts 315 and 316 advise
// what to check), for codes 100-105 a second box (for 103-105 on a shared
// data directory first whether the data directory can be reached), and
// writes the error line to the trace log. The cause comes from the system's
// error the status holds; the file named is `file` when the caller gives
// one, otherwise the file the status names (status.file). It never stops
// the program; the caller decides what follows. `where` is the caller's
// short location tag ("RCR-", "WCR-SEWC1", "OCF1" ...).
void ReportIOError(const platform::IoStatus& status, std::string_view where, std::string_view file);
// A failure known by its code alone: no cause in words, no file.
void ReportIOError(int code, std::string_view where);
inline void ReportIOError(const platform::IoStatus& status, std::string_view where) {
  ReportIOError(status, where, {});
}

// ---------------------------------------------------------------------------
// Guards

// The guard at the start of a command: true when the data directory is not
// shared (State.OnNetwork clear) or the main configuration file
// (Paths.MainConfigPath) exists; otherwise it beeps, names the data
// directory in a message (texts 1795, 1796) and returns false.
bool DataFilesReachable();

// Lets the other workstations' users write a file this station has just
// written (user and group write permission), only on a shared data
// directory and only when the file exists. The result goes to LastIOResult.
void MakeWritable(std::string_view path);

}  // namespace calvenor
