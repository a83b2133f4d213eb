#pragma once
// Moving a project's calendar entries to its new ID: after the card editor
// has written a project under a changed ID, every schedule item and every
// log item that carried the old ID is written again with the new one, so
// that no entry is left keyed to an ID that no card has.
//
// The move is maintenance, not a view: it takes every entry of the old ID
// (recurring ones, other users' private ones, deleted-tagged ones and past
// ones alike), found through each set's key file (.DAE); a key file that is
// missing or short is rebuilt first, and one that still cannot be read is
// passed over for the records themselves. The schedule is rewritten under
// its lock "SCHED", each month's log under "LOG".

#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

struct TReKeyCount {
  int Moved = 0;   // entries written with the new ID
  int Failed = 0;  // entries that could not be read or written (reported where they failed)
  bool LockBusy = false;  // a set's lock could not be had: its entries were left
};

// The log files (<MMM><YY>LOG.DAF) of the data directory `dataDir`, found in
// any case.
std::vector<std::string> LogFilesOfDataDir(std::string_view dataDir);

// Rewrites the entries of `oldId` in the set of `dafPath` with `newId`,
// holding `lockName`.
TReKeyCount ReKeyCalendarSet(std::string_view dafPath, std::string_view lockName, std::string_view oldId,
                             std::string_view newId);

// Gives every other project card whose master ID is `oldId` the master ID
// `newId`, under the lock "PROJ"; the number of cards written (Failed and
// LockBusy as above).
TReKeyCount ReKeyMasterIds(std::string_view oldId, std::string_view newId);

// The schedule at `schedPath`, and every log of the data directory `dataDir`.
TReKeyCount ReKeySchedule(std::string_view schedPath, std::string_view oldId, std::string_view newId);
TReKeyCount ReKeyLogs(std::string_view dataDir, std::string_view oldId, std::string_view newId);

}  // namespace calvenor
