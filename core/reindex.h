#pragma once
// Rebuilding the companions of a record file from its records.
//
// Nothing but the writers keeps a set's companions true to its records: a
// companion lost, emptied or cut short (a file removed by hand, a disk
// that filled, a copy of the program killed between the record and its
// index) hides records that are intact in the .DAF. The companions are then
// thrown away and built again from the records, which are never changed.
//
// Calendar sets (core/calfiles.h): the .DAI gets every record's start day,
// span and reminder lead, the .DAE every record's key and the .DAQ every
// record's quick record, in one sequential pass over the .DAF. Each
// companion is written under a temporary name and put in place whole, so a
// reader sees the old companion or the new one, never a part.

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace calvenor {

// What a rebuild found.
struct TReindexReport {
  int32_t Records = 0;  // whole records of the .DAF, the header included
  int Blocks = 0;       // index blocks written
};

// True when the .DAF exists and its .DAI, .DAE or .DAQ is missing or shorter
// than its whole records need (an index block for every record, a key and
// a quick record for each record, the header included).
bool CalCompanionsShort(std::string_view dafPath);

// Builds the .DAI, .DAE and .DAQ of a calendar set anew from its .DAF. The
// caller holds the set's lock. Failures are reported with the locations
// "RI1" (reading the records) and "RI2" (writing a companion); a companion
// that could not be written whole is left as it was.
platform::IoStatus ReindexCalendarSet(std::string_view dafPath, TReindexReport* report = nullptr);

// The start's repair of a calendar set: when its companions are short (see
// CalCompanionsShort), takes the set's lock ("SCHED" for the schedule, "LOG"
// for a monthly log), looks again (another copy may have rebuilt them
// meanwhile) and rebuilds them. When the .DAF holds events, the user is told
// once (texts 1912 and 1913); a set with its header only gets its empty
// companions without a word. True when the companions were rebuilt.
bool RepairCalendarCompanions(std::string_view dafPath);

}  // namespace calvenor
