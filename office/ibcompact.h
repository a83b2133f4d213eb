#pragma once
// The compaction of a text database: the tagged records removed, the kept
// records and their notes copied into a work file under a journal, and an
// interrupted compaction completed or rolled back at the next start.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "office/ibase.h"
#include "platform/files.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Compaction

// Called at each step of a compaction (tests stop the process there):
// 1 journal begun, 2 work file begun, 3 first note copied, 4 every record
// copied, 5 committed, 6 the new file in place, 7 first old note deleted.
extern std::function<void(int step)> InfobaseCompactionStep;

// The folders a compaction works in: the data folder (its work file and
// journal) and the note folder.
struct TInfobaseFolders {
  std::string DataDir;
  std::string NoteDir;
};

enum class TCompactOutcome { kDone, kLockGivenUp, kNoSpace, kFailed };
struct TCompactResult {
  TCompactOutcome Outcome = TCompactOutcome::kFailed;
  int64_t Size = 0;        // the database in bytes
  int64_t Free = -1;       // free bytes found, -1 when unknown
  int32_t Kept = 0;        // data records kept
  int32_t Dropped = 0;     // tagged records removed
  platform::IoStatus Status;
};

// Removes the tagged records of a database. Under the work file's lock and
// the database's lock ("IBFD"): the kept records are copied into
// <DataDir>/IBTEMP with fresh note names, their note files copied to those
// names; a journal (<DataDir>/IBTEMP.JNL) lists every new note and every note
// to delete. Only when all of it is on disk does IBTEMP take the database's
// place (one rename, or an atomic copy when the database lies on another
// file system); only then are the tagged records' notes and the kept
// records' old notes deleted. A crash at any point is completed or rolled
// back by RecoverInfobaseCompaction. The free space of the folders written
// (64-bit) must exceed what is written into them.
TCompactResult CompactInfobase(std::string_view path, const TInfobaseFolders& folders);

enum class TRecoverOutcome { kNothing, kCompleted, kRolledBack, kFailed };
// Finishes an interrupted compaction found in the data folder: before
// its commit it is rolled back (the new notes and IBTEMP removed, the
// database as it was); after it, completed (the new file put in place, the
// old notes deleted). Takes the locks itself.
TRecoverOutcome RecoverInfobaseCompaction(const TInfobaseFolders& folders);

}  // namespace calvenor
