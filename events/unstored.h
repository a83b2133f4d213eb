#pragma once
// What the program's close would leave not stored for certain.
//
// Postings of saved items that the drive did not take wait in this copy of
// the program (events/writer.h), and so do appends whose outcome is not
// known (core/calappend.h), until the drive answers again. At the close they
// are tried once more; what is still left is named to the user, item by
// item, so that it is not lost with this run without a word: the user may
// try again (once the drive is back), close anyway, knowing what to check,
// or keep working.

namespace calvenor {

// Tries the waiting postings and the appends whose outcome is not known once
// more. When some are still left: with `ask` the user is told which items
// and chooses (text 3153 and on); without it (the desktop ends the
// session, nobody to ask) what is left goes to the trace log. True when the
// program may close.
bool UnstoredWorkAllowsClose(bool ask);

}  // namespace calvenor
