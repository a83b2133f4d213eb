#pragma once
// Opening a record file for writing, as every writer of the shared record
// files does it (calendar sets, card files, the accounts). Another station
// may hold a file for a moment: a file that is there but does not open is
// tried again 10 times, one second apart with a beep each time. A file that
// is not there is made empty, and only then: an existing file is never
// replaced.

#include <string_view>

#include "platform/files.h"

namespace calvenor {

// True when something has the name `path`: a file, or anything else that
// then fails to open rather than being replaced by a new file.
bool PathTaken(std::string_view path);

// Opens `path` for reading and writing. An existing file that does not open
// is tried 10 more times (beep, wait 1000 ms, open again); `gaveUp` tells
// that it still did not open. A missing file is made empty when `create` is
// set (`created` tells so); when another station makes it first, that file is
// opened as an existing one. Without `create` a missing file gives the
// failed open. Nothing is shown or reported here.
platform::IoStatus OpenRecordFileRetrying(std::string_view path, platform::File& file, bool create,
                                          bool* created = nullptr, bool* gaveUp = nullptr);

// The message of a record file that stays closed to writing: a beep, texts
// 1901, a double quote, the path, 1902 and 1903 with the single button text
// 29; State.FatalStop is set, so the program stops.
void TellRecordFileClosed(std::string_view path);

// OpenRecordFileRetrying with `create`; when it gave up on an existing file,
// TellRecordFileClosed names it and the path is made writable for the other
// stations.
platform::IoStatus OpenRecordFileForWrite(std::string_view path, platform::File& file, bool* created = nullptr,
                                          bool* gaveUp = nullptr);

}  // namespace calvenor
