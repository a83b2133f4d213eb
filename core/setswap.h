#pragma once
// Putting a record file and its companions in place together.
//
// A run that writes a record file anew (the omit of an event file, its
// rebuild, the restore of a backup) writes the companions that belong to the
// new records too, each under a staging name of its own beside the file it
// replaces (a platform::ProcessTempPath name, so that the staging files of a
// run that died are swept away later). Only once every staging file is
// complete and on disk does a journal beside the record file,
// <STEM>.JNL (SCHED.JNL, MAR26LOG.JNL, PROJ.JNL), list the staging files with
// the files they replace and how those files stood; then each staging file
// is renamed over its file, one right after the other, the record file last,
// and the journal goes last. So the record file and its companions change
// together or not at all:
//
//   - a run cut short before the journal was written changed nothing;
//   - a run cut short after it is finished by SettleSetSwap, which the next
//     use of the set runs (the start, the selection of a month's log, the
//     next maintenance), under the set's lock: the staging files still there
//     are renamed over their files, unless another copy of the program has
//     written one of those files since (it went on working in the old set
//     meanwhile): then the old set stays, the staging files go, and what does
//     not fit is rebuilt from the records.
//
// A swap of companions alone (a reindex: the records stay as they are) needs
// no journal: each new companion fits the records as well as the old one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace calvenor {

// The journal of the set whose record file is `dafPath`: <STEM>.JNL in the
// same folder (the stem is the file name before its first dot).
std::string SetSwapJournalPath(std::string_view dafPath);

class TSetSwap {
 public:
  // `dafPath`: the set's record file; the journal is named after it.
  explicit TSetSwap(std::string_view dafPath);
  ~TSetSwap();  // a swap not committed is given up: its staging files go
  TSetSwap(const TSetSwap&) = delete;
  TSetSwap& operator=(const TSetSwap&) = delete;

  // A new staging file for `target` (a file of the set, in its folder), open
  // for writing; `file` points at it until Commit or Abort.
  platform::IoStatus Stage(std::string_view target, platform::File*& file);
  // A new name for a staging file of `target`, for a staging file made
  // elsewhere (a copy) and then taken into the swap by Adopt.
  static std::string StagingPathFor(std::string_view target);
  // Takes a complete staging file made elsewhere (named by StagingPathFor)
  // into the swap; it is renamed over `target` at Commit, or removed by
  // Abort.
  void Adopt(std::string_view staged, std::string_view target);
  // The staging file of `target` ("" when it has none).
  std::string StagedPath(std::string_view target) const;

  // Puts every staging file in place as described above, the record file
  // last, after its companions. On a failure nothing more is changed: the
  // files not yet renamed stay as they were and the staging files and the
  // journal go; the record file is then the old one, and a companion already
  // renamed does not fit it (CalCompanionsOutOfStep: the caller or the next
  // start rebuilds it). The status of the failure (reported by the caller).
  platform::IoStatus Commit();
  void Abort();

 private:
  struct TEntry {
    std::unique_ptr<platform::AtomicFileWriter> Writer;  // null for an adopted file
    std::string Staged;
    std::string Target;
  };
  std::string daf_;
  std::string journal_;
  std::vector<TEntry> entries_;
};

// Settles the journal `journalPath` left by a swap cut short (see above); the
// caller holds the set's lock. True when no journal is left (none was
// there, or it was settled); false when it cannot be read as a journal of
// this program (it is left for a look) or a rename failed.
bool SettleSetSwap(std::string_view journalPath);

// The staging files named by the journals of `dir` (*.JNL): files a sweep of
// temporary files must leave in place until their journal is settled.
std::vector<std::string> SetSwapStagingNames(std::string_view dir);

}  // namespace calvenor
