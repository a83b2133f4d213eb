#pragma once
// Zipping a schedule event to the log and taking the zip back.
//
// A zip copies the schedule event into the log of its month (the writer
// appends the copy and marks the schedule event zipped, bit 2 of its
// ItemFlags); an unzip clears the mark and takes the log copy back. The
// day screen, the main window's pop-up menu and the two event-list windows
// call these; each shows its own refusal and reports its reads and writes
// under its own location codes.

#include <cstdint>
#include <string_view>

namespace calvenor {

struct TEventRecord;

enum class TZipOutcome {
  Zipped,            // the log copy is written and the schedule event marked
  Unzipped,          // the mark is cleared and the log copy taken back
  RecurringRefused,  // a recurring event is not zipped at once (nothing changed)
  Failed,            // a read, lock or write failed (reported where it failed)
};

// Zips schedule record `recNum`, read as `rec`: the writer writes the log
// copy with the link key (owner, entry date and entry time) and marks the
// event zipped. With "/ZC" (`reapplyCategory`) the log copy takes its
// category's rate afresh, as the editor applies it. A recurring event is
// refused.
TZipOutcome ZipToLog(int32_t recNum, const TEventRecord& rec, bool reapplyCategory);

// Takes back the zip of schedule record `recNum`: under the schedule lock,
// held throughout, the record is read again, its zipped mark cleared and a
// drag-forward that the zip set aside armed again, the record written back
// (`tag` names the read and the write, and the lock's purpose); then the
// linked log copy is taken back (DeleteLinkedLogEntry tells the user when no
// single copy is found; the schedule event stays unzipped). When the copy
// could not be taken back (a lock, a log or its card could not be had, read
// or written; the user was told why) the record is put back zipped and the
// outcome is Failed: the mark always tells whether the log holds the copy.
TZipOutcome UnzipFromLog(int32_t recNum, std::string_view tag);

// A zip done at once: reads schedule record `recNum` (`readTag`) and takes
// its zip back when it is zipped, else zips it (`unzipTag` as for
// UnzipFromLog). Failed when the record cannot be read.
TZipOutcome ZipOrUnzipNow(int32_t recNum, std::string_view readTag, std::string_view unzipTag, bool reapplyCategory);

// True when the zipped mark of `rec` is set.
bool IsZipped(const TEventRecord& rec);

}  // namespace calvenor
