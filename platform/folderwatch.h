#pragma once
// Which files of a folder were written, replaced, added or removed since the
// last look, where the system can tell: on a local file system every change
// to a file of the folder is reported by the system, whoever makes it, so
// that a file reported unchanged needs no look of its own. On a network or
// other file system (where changes made by other machines are not
// reported) the watch does not start, and every file must be looked at.

#include <string>
#include <string_view>
#include <vector>

namespace calvenor::platform {

class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Starts watching the folder `dir` (ending any earlier watch); false when
  // the folder cannot be watched reliably. Changes made from now on are
  // reported.
  bool Start(std::string_view dir);
  void Stop();
  // The watch runs (started, and not lost since).
  bool Watching() const { return fd_ >= 0; }

  // Sets `names` to the names of the folder's files changed since the last
  // call (or the start), each once. False when the watch lost track of
  // changes (the system's queue overflowed, the folder was removed or moved
  // away, or no watch runs): any file may have changed then, and the watch
  // has ended.
  bool TakeChanges(std::vector<std::string>& names);

 private:
  int fd_ = -1;
};

// Tests of the files' own looks turn the watches off (false): Start then
// fails and a running watch ends at its next TakeChanges. On by default.
void SetFolderWatchesForTests(bool on);

}  // namespace calvenor::platform
