#pragma once
// Opening a record file for writing, as every writer of the shared record
// files does it (calendar sets, card files, the accounts). Another station
// may hold a file for a moment: a file that is there but does not open is
// tried again 10 times, one second apart with a beep each time. A file that
// is not there is made empty, and only then: an existing file is never
// replaced.

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace calvenor {

// True when something has the name `path`: a file, or anything else that
// then fails to open rather than being replaced by a new file. A name that
// cannot be looked at because the drive is gone (DriveFailed) counts as
// taken: nothing is made in its place on a drive that may come back with
// the file.
bool PathTaken(std::string_view path);

// Whether a failure is the drive's: it or its network connection is gone or
// failed under the file (an input/output error). Trying again at once does
// not help, and the program goes on: the user is told and does the command
// again once the drive is back.
bool DriveFailed(const platform::IoStatus& st);

// The size of the file at `path` as the file server has it, measured from the
// file opened now: a network drive's client may still hold an older size for
// the name, and a record numbered by it would land on one another station
// wrote. 0 and ok for a missing file.
platform::IoStatus MeasureFile(std::string_view path, int64_t& size);

// Opens `path` for reading and writing. An existing file that does not open
// is tried 10 more times (beep, wait 1000 ms, open again); `gaveUp` tells
// that it still did not open. A failure of the drive (DriveFailed) is
// returned at once, without `gaveUp`: the file is not refused, the drive is
// away. A symbolic link is refused at once (gaveUp), and so are a file that
// its permissions or a read-only file system refuse and a named pipe,
// device or socket under the file's name. A
// file whose writes are held (HoldDamagedRecordFile) is refused with
// kIoAccessDenied, the user told once. A missing file is made empty when `create` is
// set (`created` tells so); when another station makes it first, that file is
// opened as an existing one. Without `create` a missing file gives the
// failed open. Nothing is shown or reported here.
platform::IoStatus OpenRecordFileRetrying(std::string_view path, platform::File& file, bool create,
                                          bool* created = nullptr, bool* gaveUp = nullptr);

// The message of a record file that stays closed to writing, `status`
// being its last failed open: TellWriteRefused's message when the file's
// permissions or a read-only file system refused it; otherwise a beep,
// texts 1901, a double quote, the path, 1902 and 1903 with the single
// button text 29. State.FatalStop is set, so the program stops. A file that
// is a link is told as such (TellLinkedFile); a named pipe, device or
// socket under the file's name as what it is (texts 3088, the path, the
// cause, 3150: move it away). A file whose writes are held
// for damage was told of already and does not stop the program.
void TellRecordFileClosed(std::string_view path, const platform::IoStatus& status);
// Whether a record file this user may not write stops the program (during
// the start, when nothing has been typed yet); the main window clears it once
// it has shown, and from then on only the command that met the file fails.
extern bool WriteRefusalStopsProgram;

// When `status` (the failed open of `path` for writing) says that the
// file's permissions or a read-only file system refuse it, tells the user so,
// naming the file and its owner (texts 3088, 3087, the cause, 3089: nothing
// was changed, the program stops), and returns true. Such a file is not
// damaged: no restore is offered for it.
bool TellWriteRefused(std::string_view path, const platform::IoStatus& status);

// When `path` is a symbolic link (which no file of the program is ever read,
// written or copied through: it could lead to any file the user may read or
// write), tells the user so, naming it (texts 2930 and 2931, once per path
// in a run) and returns true.
bool TellLinkedFile(std::string_view path);

// ---------------------------------------------------------------------------
// Damaged record files

// What is wrong with the shape of a record file whose records end with the
// record-end marker (event and card files).
enum class TRecordFileDamage {
  kNone,           // whole records only (or no file, or an empty one)
  kPartialRecord,  // its size is not a whole number of records
  kBadFirstRecord, // record 0 does not end with the marker (bytes put in front, a header of another kind)
  kBadLastRecord,  // the last record does not end with the marker
  kZeroTail,       // the file runs on past its records in nothing but zero bytes (lengthened, never written)
  kShorterThanIndex,  // it holds fewer records than its companions count (cut, or emptied)
};
// The companions of a calendar set (.DAE and .DAQ, one entry per record)
// and of a card file (.DAI, one entry per card) count its records; a file
// that holds fewer (beyond its header record 0) was cut after they were
// written. While a swap of the set
// is under way (its journal is there) they are not compared.
TRecordFileDamage RecordFileDamage(std::string_view path, int recordSize);

// The check of a record file when it is opened (the start, the choice of a
// month's log): a damaged file is named to the user with what is wrong and
// what he can do (texts 2932-2937 and 3127-3128: File, Rebuild, or File, Restore; once a
// run) and nothing is written into it (every writer opens it through
// OpenRecordFileRetrying, which refuses) until it is whole again. Reading it
// goes on as before: the whole records are read. True when damaged.
bool HoldDamagedRecordFile(std::string_view path, int recordSize);

// True while writes into `path` are held. A held file that is whole again
// (repaired here or by another copy of the program) is released.
bool RecordFileWritesHeld(std::string_view path);

// OpenRecordFileRetrying with `create`; when it gave up on an existing file,
// TellRecordFileClosed names it and the path is made writable for the other
// stations.
platform::IoStatus OpenRecordFileForWrite(std::string_view path, platform::File& file, bool* created = nullptr,
                                          bool* gaveUp = nullptr);

}  // namespace calvenor
