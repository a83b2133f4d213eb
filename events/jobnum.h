#pragma once
// The office-wide job-number counter: JOBNUM.DAF in the data directory, a
// text file whose first line is the last job number handed out. It is read
// and rewritten only under the lock "JOB". The event editor proposes the
// next number while a new schedule item is edited (not reserved) and takes
// one when the item is saved.

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor {

struct TJobNumberResult {
  bool Done = false;     // the counter was read (and, committing, advanced)
  int32_t JobNum = 0;    // the number proposed or taken
  std::string Text;      // what the job box shows afterwards
  bool Moved = false;    // committing gave another number than the box proposed (text 1519 said so)
};

// JOBNUM.DAF of the data directory `dataDir` as found on disk (any case), or
// its upper-case name.
std::string JobNumberPath(std::string_view dataDir);

// Proposes (commit false) or takes (commit true) the next job number.
// `boxText` is the job box's text; its value (without blanks; 0 when empty
// or not a whole number) is the number proposed before. The counter file is
// made holding "0" only when it does not exist; one that exists but cannot be
// read, or holds no number, is reported and left alone, and nothing is taken.
// Committing rewrites the file whole with the new number and, when that
// differs from the proposed one, tells the user (text 1519 and the number).
// The result's Text gets the new number; when the lock is
// given up or the file fails, the box keeps its text. The lock is released
// on every way out.
TJobNumberResult NextJobNumber(bool commit, std::string_view boxText);

}  // namespace calvenor
