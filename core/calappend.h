#pragma once
// Appends whose outcome is not known.
//
// An append of a new record to a calendar set that fails once its record
// was being written (the drive went away during the write) may have stored
// the record all the same. Before the append counts as failed the file is
// looked at: a record that reached it is completed in place (its key, quick
// record and index entry) and the append is done. When the file cannot be
// looked at, or the record not completed, this copy of the program keeps it
// for its next append to that set, and the user is told that it is not known
// whether the item was stored (texts 3139, 3140).
//
// The next append to the set looks at that record first. The same item
// appended again (every byte alike but the home record number, the entry
// stamp and the mark of a change away from the second data directory, which
// a command done again gives anew) is written there, keeping its home record
// and stamp. Another item comes after it, once its key, quick record and
// index entry are whole. While it still cannot be looked at, nothing is
// appended. So a command done again after such a failure stores its item
// once, whichever command appends it: the editor's save, a drag or a done
// mark of an occurrence, a paste, the work clock, a template command, a plan.
// A command whose append went through but whose later step failed keeps its
// append the same way (NoteUnfinishedAppend).
//
// A command that changes a record of its own after its append (the series
// that gives a day up to its copy, the old copy of an item moved to another
// month) names that step. When another item comes next, the record held is
// made whole only when that record holds the change; when it does not, the
// command did not happen: its item stays where it was, and the record held
// is taken back (made a blank record marked deleted), so that the item does
// not stand twice. While the record cannot be read, nothing is appended.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor::platform {
struct IoStatus;
}

namespace calvenor {

struct TEventRecord;

// Whether the user is told of an append whose outcome is not known; the
// event writer turns it off while it saves a new item, whose save tells of
// it in its own words.
extern bool CalAppendTellsUnknown;

// Before an append of `rec` to the set `daf` (its path as found on disk):
// settles an earlier append of this copy to the set whose outcome was not
// known, as above. `done` tells that `rec` was written in place of the
// earlier one, as record `n`. A failure (reported) means that nothing may be
// appended now.
platform::IoStatus SettleEarlierAppend(const std::string& daf, TEventRecord& rec, std::string_view tag, int32_t& n,
                                       bool& done);

// After an append of `rec` to `daf` that failed with `failed` once it was
// writing record n: Ok when the record is in the file and now whole;
// otherwise `failed`, the record kept for the next append when it may be
// there.
platform::IoStatus SettleFailedAppend(const std::string& daf, int32_t n, const TEventRecord& rec,
                                      std::string_view tag, const platform::IoStatus& failed);

// An append that went through, of a command that failed at a later step
// (the series that gives a day up to its copy, the old copy of an item
// moved to another month, the schedule item of a zip): kept as one whose
// outcome is not known, `rec` as the command gave it, so that the command
// done again writes its item there rather than a second time. Nothing is
// told here: the failure was.
void NoteUnfinishedAppend(std::string_view dafPath, int32_t n, const TEventRecord& rec);

// The later step of a command that appends: record `Num` of the set `Daf`
// changed after the append; `Done` tells whether that record, as read,
// holds the change.
struct TLaterStep {
  std::string Daf;
  int32_t Num = 0;
  std::function<bool(const TEventRecord&)> Done;
};
// NoteUnfinishedAppend, naming the step the command did not make.
void NoteUnfinishedAppend(std::string_view dafPath, int32_t n, const TEventRecord& rec, TLaterStep step);
// An append of such a command that failed, record n of the set being kept
// as one whose outcome is not known (SettleFailedAppend): it is given the
// step, which the command did not make. Nothing happens when record n of
// the set is not kept.
void NoteLaterStepOf(std::string_view dafPath, int32_t n, TLaterStep step);

// Settles, appending nothing, every append of this copy whose outcome is
// not known, as the next append to its set would: a record that reached
// its file is made whole (or taken back, when its command's later step was
// not made); one that did not reach it is forgotten, the user having been
// told at its failure. Those whose files do not answer are kept, without a
// word. Returns how many are kept.
int SettleHeldAppends();
// The items of the appends kept, one text each (HeldItemText).
std::vector<std::string> HeldAppendItems();
// An item named for the user: its first description line in quotes and its
// day.
std::string HeldItemText(const TEventRecord& rec);
// A command that appended `count` records to `daf` from record `first` on
// (an item moved to another month, with its companion) and then failed to
// change its old records (marking them deleted): the old records are put
// back as they were read before (`oldRecords`, from record `old` of
// `oldDaf` on, with their index entries), then the appended ones taken back
// while they are still the last of the set, so that the item stays once,
// where it was. False, with the appended records left, when that cannot be
// done now (a file still failing, or records of others after them): the
// caller keeps them for the command done again (NoteUnfinishedAppend).
[[nodiscard]] bool TakeBackAppendedMove(std::string_view daf, int32_t first, int32_t count, std::string_view oldDaf,
                                        int32_t old, const std::vector<TEventRecord>& oldRecords);

// An append of a command that moves an item (into another month, the old
// copy not marked yet; an occurrence's copy, the day not given up by its
// series yet) that failed once it was writing record n of the set
// `daf`: what reached the set of it (up to `count` records from n on) is
// taken back now, so that the item stays once, where it was. Only when that
// cannot be done now is the record kept as one whose outcome is not known,
// with the step the command did not make (NoteLaterStepOf), and the user
// told so (texts 3139, 3140): the next append to the set takes it back.
// Nothing happens for n < 1 (nothing was written).
void TakeBackFailedAppend(std::string_view daf, int32_t n, int32_t count, TLaterStep step);

// Whether any append's outcome is not known.
bool UnknownAppendsHeld();
// Forgets the one of the set `dafPath`: its caller has settled it itself.
void ForgetUnknownAppendOf(std::string_view dafPath);
// Forgets them all (tests).
void ForgetUnknownAppends();

}  // namespace calvenor
