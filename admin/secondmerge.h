#pragma once
// The merge from the second data directory ("/RD="): the events and cards
// changed while the program worked on the offline copy (their changed mark
// set) are written into the office's data directory, or, when the program
// runs on the copy because the office's directory is out of reach, written
// as text to the report file.
//
// The copy is input from outside the office's files: a file whose size is
// not a whole number of records is passed over, and a record without its
// end marker, with a begin date outside 1985-2070, with people who are not
// employees, a card without a key or with an unsafe note name is not merged
// (and keeps its mark). A changed record goes over the office's record it
// came from (its home record, or the record of the same number, with the
// same entry stamps or card key), or is appended. When the office changed
// that record too since the copy was made (its content differs from the
// content noted when the copy was written, SYNCBASE/<NAME>.SUM of the second
// directory), the office's record is kept: a changed event is added beside
// it, a changed card is left marked in the copy, and either is named in the
// list of conflicts. Events go through the event writer, which posts only
// the difference to what was posted for the record before. A record's
// changed mark is cleared only after its write was read back intact.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

struct TMergeTally {
  int Merged = 0;      // written over their home record
  int Appended = 0;    // added to the office's file
  int Exported = 0;    // written as text (the office's directory out of reach)
  int Refused = 0;     // failed a check of the copy: not merged, mark kept
  int GivenUp = 0;     // a lock not had or a write not verified: mark kept
  std::vector<std::string> Conflicts;  // "<file> record n: ..." of each conflict
};

// The hashes of the records of a record file (record n at entry n).
std::vector<uint64_t> RecordHashes(std::string_view path, size_t recordSize);

// Notes the content of the copy `fileName` (relative to the directories)
// just written to the second data directory `secondDir`, for the conflict
// check of a later merge: event and card files only.
void NoteSecondDirBaseline(std::string_view secondDir, std::string_view fileName);

// Copies the note file `name` (a safe name with the note extension of the
// card file kind) from the PROJNOTE folder of the second data directory
// `secondDir` into the note folder `noteDir`, through a temporary file.
bool CopyNoteFromSecondDataDir(std::string_view secondDir, std::string_view noteDir, std::string_view name);

// Merges (or exports) the changed events of every event file of the second
// directory: the schedule and every month's log. `fullMerge` takes every
// record, marked or not (F10).
TMergeTally ExportNewEventItems(bool fullMerge);

// The same for the cards of one card file kind.
TMergeTally ExportNewCardItems(int16_t kind, bool fullMerge);

// What a merge did, in words for the user: how many records went over the
// office's, were added, were written as text and were not merged; empty
// when the merge found nothing to do.
std::string MergeSummaryText(const TMergeTally& t);

// The main timer's synchronisation: events, then project cards, phone book
// and payees; the conflicts, when any, are shown. Returns the tally.
TMergeTally SyncSecondDataDir();

}  // namespace calvenor
