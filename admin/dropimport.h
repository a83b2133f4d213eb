#pragma once
// The drop directory import ("/ED="): exchange files that others leave in a
// directory, named by their kind and the sender's initials (SAB.TXT: the
// schedule events of AB; L, P and B files: log events, project cards and
// phone-book cards), each imported as the menu import would import it.
//
// The directory may be written by anyone, so its files are input from
// outside: only regular files are read (never through a link, never a FIFO
// or device), only names of the strict form <kind><1-3 initials>.CSV or .TXT
// whose initials are an employee's, and only up to a size cap. Each line is
// checked and stored under the lock of the file it goes to, with the
// duplicate check. A file whose lines were all dealt with is moved to the
// folder PROCESSED of the drop directory; its rejected lines are written
// with their reasons to REJECTED/<name>.ERR. A file that could not be read,
// or with a line that could not be stored (a lock given up), stays where it
// is: nothing that was not imported is removed, and a later run stores only
// the lines not stored yet.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/exchange.h"

namespace calvenor {

// The largest drop file read.
inline constexpr size_t kDropFileCap = size_t(16) << 20;

// The kind letter (upper case) and initials of a drop file's name, when the
// name has the form <B|L|P|S><1-3 letters or digits>.<CSV|TXT> (any case).
bool ParseDropFileName(std::string_view name, char& kind, std::string& initials);

enum class TDropOutcome {
  kImported,   // every line dealt with; moved to PROCESSED
  kPartial,    // some lines could not be stored; left in place
  kIgnored,    // not a drop file name; left alone
  kUnknownSender,  // a drop file name whose initials are no employee's; left in place
  kUnreadable, // a link, not a regular file, over the cap, or a read error; left in place
};

struct TDropFileResult {
  std::string Name;
  std::string Sender;  // the initials of the file's name
  TDropOutcome Outcome = TDropOutcome::kIgnored;
  TImportTally Tally;
};

// Imports every drop file of `dir`, in name order; the calendar files of the
// selected day `selectedDay` are selected again afterwards.
std::vector<TDropFileResult> ImportDropDirectory(const std::string& dir, int32_t selectedDay);

// The menu command: imports the drop directory of Paths.EmailDropDir and
// shows what was done.
void ImportDropDirectoryClick();

}  // namespace calvenor
