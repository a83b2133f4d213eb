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
// companion is written under a temporary name, and the three are put in
// place together (core/setswap.h), so a reader sees the old companions or the
// new ones, never a part.

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace calvenor {

struct TEventRecord;

// What a rebuild found.
struct TReindexReport {
  int32_t Records = 0;  // whole records of the .DAF, the header included
  int Blocks = 0;       // index blocks written
};

// True when the .DAF exists and its .DAI, .DAE or .DAQ is missing or shorter
// than its whole records need (an index block for every record, a key and
// a quick record for each record, the header included).
bool CalCompanionsShort(std::string_view dafPath);

// True when the .DAF exists and its companions do not fit its records: short
// (CalCompanionsShort), longer than the records (left from a longer file),
// or with index slots of the first and the last record that do not hold
// those records' days.
bool CalCompanionsOutOfStep(std::string_view dafPath);

// What the maintenance's reindex mends in the records on the way; the
// start's repair changes no record.
struct TReindexOptions {
  // A record whose start day is negative, or whose end lies before its
  // start, gets the start's absolute value and an end not before it, and is
  // written back ("RI1b").
  bool RepairDates = false;
  // The schedule's items assigned through a group (GroupCode) that start
  // today or later, or recur, get the group's members of now as their
  // people (see RefreshGroupPeople), written back ("RI1a").
  bool GroupRefresh = false;
};

// Builds the .DAI, .DAE and .DAQ of a calendar set anew from its .DAF. The
// caller holds the set's lock. Failures are reported with the locations
// "RI1" (reading the records), "RI1a"/"RI1b" (writing a mended record back)
// and "RI2" (writing a companion); a companion that could not be written
// whole is left as it was.
platform::IoStatus ReindexCalendarSet(std::string_view dafPath, TReindexReport* report = nullptr,
                                      const TReindexOptions& options = {});

class TSetSwap;
// Stages the .DAI, .DAE and .DAQ of the calendar set at `targetDaf` in
// `swap`, built from every whole record of `sourceDaf` (the set's new .DAF,
// staged beside it), so that the records and their companions are put in
// place together. Reported with "RI1" (reading) and "RI2" (writing).
platform::IoStatus StageCalendarCompanions(std::string_view sourceDaf, std::string_view targetDaf, TSetSwap& swap);

// The people of an item assigned through group `code`, from the groups of
// the configuration: the 15 people slots emptied and filled again from each
// group of that code, member entry by member entry; a member entry that is
// itself the code of a group stands for that group's members (one level
// deep), each in the next slot; filling stops at 15 slots. False (and
// nothing changed) when no group has the code.
bool RefreshGroupPeople(TEventRecord& rec);

// ---------------------------------------------------------------------------
// Card and board files

// Builds the .DAI (key and flags) and .DAE (display name) of the card set of
// `kind` (Cards.CardFileKind numbering) anew from its .DAF; a missing .DAF
// gets empty companions. Reported with "RIP1" (reading) and "RI2" (writing);
// on a failure the companions stay as they were.
platform::IoStatus ReindexCardSet(int16_t kind, int32_t* records = nullptr);

// Stages the .DAI and .DAE of the card set of `kind` in `swap`, built from
// the cards of `sourceDaf` (the set's new .DAF, staged beside it).
platform::IoStatus StageCardCompanions(std::string_view sourceDaf, int16_t kind, TSetSwap& swap);

// Builds the .DAI of the message board and the in/out board anew from their
// .DAF (the archive is left to ReindexBoardArchive). An entry carries what
// the record gives: the in/out board's mark for an employee not yet signed
// in today is gone until the next first start of a day sets it again.
// Reported with "RIP2" (reading) and "RIP3" (writing).
platform::IoStatus ReindexBoardFiles();
// The same for the message archive MESSARC.
platform::IoStatus ReindexBoardArchive();

// A run that writes marks into many records of a set in place, each record
// followed by its quick record (the archive's deleted marks), keeps this
// file beside the record file, <STEM>.MRK, from before its first write
// until its last: a copy of the program that ended between a record and its
// quick record leaves it behind, and the next RepairCalendarCompanions
// builds the companions anew (a quick record that differs from its record
// does not show in the sizes or index slots CalCompanionsOutOfStep looks at).
std::string CalMarksUnderWayPath(std::string_view dafPath);

// The start's repair of a calendar set: when a swap of the set was cut short
// (its journal is there), a run of marks was (CalMarksUnderWayPath) or its
// companions do not fit its records (see CalCompanionsOutOfStep), takes the
// set's lock ("SCHED" for the schedule, "LOG" for a monthly log), settles
// the swap (SettleSetSwap), looks again (another copy may have rebuilt them
// meanwhile) and rebuilds them; the marker of the marks goes once they are
// rebuilt. When the .DAF holds events, the user is told
// once (texts 1912 and 1913); a set with its header only gets its empty
// companions without a word. True when the companions were rebuilt.
bool RepairCalendarCompanions(std::string_view dafPath);

// True when the .DAF of the card set of `kind` exists and its .DAI does not
// hold one entry for each card, its .DAE holds more names than cards, or the
// index entries of the first and the last card are not those cards'.
bool CardCompanionsOutOfStep(int16_t kind);

// The start's repair of a card set, as RepairCalendarCompanions, under the
// lock "PROJ": a swap cut short settled, then companions that do not fit
// rebuilt, and the user told once when the set holds cards. True when the
// companions were rebuilt.
bool RepairCardCompanions(int16_t kind);

}  // namespace calvenor
