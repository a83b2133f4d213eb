#pragma once
// The import and export commands of the File menu: events and cards read
// from exchange files (the own layouts and the other programs' column
// orders) and stored, and the exports run through the Hunt report and the
// card report with a CSV file as their output.
//
// Every imported line is checked before it is stored: a line with a field
// that does not read is rejected with its reason and the run goes on; an
// event that the event file holds already, or a card whose key the card file
// holds, is not stored again. Each event is stored under the lock of the
// file it goes to (the schedule or its month's log), and the duplicate check
// is made under that lock against the records other stations appended
// meanwhile, so that two stations importing the same lines at once store
// each of them once. The lock is taken once for a batch of lines, with the
// files held open, and released between batches so that the other stations
// get their turn. No record of a shared file serves as scratch: the parsed
// line stays in memory.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/calxchg.h"
#include "admin/cardcsv.h"
#include "admin/eventcsv.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "events/writer.h"

namespace calvenor {

// Hears of each line an import reads, with the progress line to show: the
// count of lines so far, ": " and the entry's begin date (events) or the
// card's key (cards).
using TImportProgress = std::function<void(const std::string& line)>;

// The largest exchange file an import reads.
inline constexpr size_t kImportFileCap = size_t(256) << 20;
// The event lines stored under one take of the event lock: enough that the
// lock and the files are not taken per line, few enough that the other
// stations wait a moment at most.
inline constexpr int kImportBatchLines = 500;
// The rejected lines an import names one by one; those past them are
// counted (a file of nothing but garbage would otherwise fill the memory
// with their texts).
inline constexpr size_t kRejectedListed = 10000;

// What an import did with the lines of one file.
struct TImportTally {
  int Lines = 0;       // lines read
  int Stored = 0;      // new records written
  int Updated = 0;     // stored records written over by a line matched to them
  int Duplicates = 0;  // held already (or unchanged): not stored again
  int Skipped = 0;     // marked to be skipped, heading lines, lines without a key
  int GivenUp = 0;     // a lock not had or a write that failed: not stored
  std::vector<std::string> Rejected;  // "line n: reason" of each rejected line (the first kRejectedListed)
  int RejectedUnlisted = 0;           // rejected lines past those listed
  std::vector<int64_t> GivenUpLines;  // the line numbers of the lines given up
  bool Unread = false;  // the file could not be read (nothing was done)
  // Why the file was not imported at all (its encoding, no text, its size);
  // nothing was read from it. Empty when its lines were read.
  std::string Refused;
  // Every line was dealt with (stored, found, skipped or rejected).
  bool Complete() const { return GivenUp == 0 && Refused.empty(); }
};

// Adds a rejected line to the tally as "<where>: <reason>", each byte of
// the reason that stands for no character (a control byte, a NUL) written as
// \xNN, so that the line of a binary file reads as text; past
// kRejectedListed lines it is only counted.
void AddRejectedLine(TImportTally& tally, const std::string& where, std::string_view reason);

// The end message of an import: text 1957, then (for a file refused whole)
// text 3121 with the reason; otherwise the counts with every line
// not stored named, then every rejected line listed (and the count of those
// past the list). ShowImportSummary (admin/importrpt.h) shows it whole.
std::string ImportSummaryText(const TImportTally& tally);

// ---------------------------------------------------------------------------
// Events

enum class TEventLayout {
  kOwn,       // the own 35-field layout
  kCalendar,  // the 22-column calendar exchange layout
};

struct TEventImportOptions {
  TEventLayout Layout = TEventLayout::kOwn;
  bool Csv = true;
  // -1: a line with hours or an amount goes to the log, any other to the
  // schedule; 0: every line to the schedule; 1: every line to the log.
  int LogFile = -1;
  // The sender's initials (drop import): the first person of an entry
  // without people.
  std::string Sender;
  // Lines stored under one take of the event lock.
  int BatchLines = kImportBatchLines;
  // With LogFile -1, an entry of a type of the log (time, expense, payment,
  // cheque, adjustment, leave) goes to the log too.
  bool LogTypesToLog = false;
  // Told of each line read, when set.
  TImportProgress Progress;
};

// The event files of one import run: per file the keys of its records for
// the duplicate check and the identities (entry stamps and first person) of
// its one-time records for the calendar layout's match, brought up to date
// under the file's lock; and the batch the new lines are written in
// (TEventBatch), whose lock is held across the check and the write of each
// line and released every `batchLines` lines.
class TEventImportSession {
 public:
  // `identities`: the identities are kept (the calendar layout's match).
  explicit TEventImportSession(int batchLines = kImportBatchLines, bool identities = true)
      : batchLines_(batchLines), identities_(identities) {}

  struct TFileKeys {
    TEventDuplicateIndex Duplicates;
    std::multimap<std::tuple<int, int, std::string>, int32_t> Identities;  // (EntryDate, EntryTime, person 1)
    int32_t Loaded = 1;  // records read so far (record 0 never holds an event)
    // Takes record n (read from the file, or just written) into the keys
    // (with its identity when `identity`).
    void Note(int32_t n, const TEventRecord& rec, bool identity);
  };
  // Reads the records of `dafPath` added since the last call.
  platform::IoStatus CatchUp(const std::string& dafPath, TFileKeys*& keys);
  // The keys of `dafPath` for a line of the batch in hand: the records other
  // stations appended are read once per batch, under its lock.
  platform::IoStatus KeysOf(const std::string& dafPath, TFileKeys*& keys);
  // The event file of the mode and the month of `day` chosen as the
  // writer needs it (SelectCalendarFiles), again only when it changed.
  std::string SelectFile(bool log, int32_t day);

  // A batch of the kind (`log`) holding its lock, for the next line: the
  // batch in hand when it is of that kind and not full, otherwise a new one
  // after the one in hand has ended. False when the lock was not had.
  [[nodiscard]] bool EnterBatch(bool log);
  // Ends the batch in hand: its people are told and its lock released.
  void EndBatch();
  TEventBatch& Batch() { return batch_; }
  // Another routine of this copy wrote to the files under the batch's lock:
  // they are measured and their keys brought up to date again.
  void WrittenElsewhere();
  // The identities of the one-time records are kept.
  bool KeepsIdentities() const { return identities_; }
  // A recurring event was stored in the run.
  bool RecurringStored() const { return batch_.RecurringWritten(); }

 private:
  struct TOpenFile {
    TFileKeys Keys;
    std::unique_ptr<CalSetReader> Reader;
  };
  std::map<std::string, TOpenFile> files_;
  bool selectedLog_ = false;
  int selectedMonth_ = -1;
  std::string selectedPath_;
  int batchLines_;
  bool identities_;
  std::set<std::string> current_;  // the files whose keys the batch in hand brought up to date
  TEventBatch batch_;              // ended (lock released) before the files' readers close
};

enum class TStoreVerdict { kStored, kUpdated, kDuplicate, kGivenUp, kRejected };

// Stores the imported event `rec`: into the log (`toLog`) or the schedule,
// the file of its begin date's month, under that file's lock. A begin date
// outside 1985-2070 rejects it (`reason`). With `match` (an identity taken
// from a calendar-layout line) the stored one-time record of that identity
// is overlaid by the line and written in place through the event writer; an
// overlay that changes nothing is a duplicate. Otherwise an event the file
// holds already is a duplicate, and a new one is appended in the session's
// batch, which writes it as the event writer does and posts it to its card
// and accounts.
TStoreVerdict StoreImportedEvent(TEventRecord rec, bool toLog, const TEventIdentity& match,
                                 TEventImportSession& session, std::string& reason);

// Imports the event lines of `text` as `opt` says.
TImportTally ImportEventText(std::string_view text, const TEventImportOptions& opt);

// The event import asked for at start ("/IA="): the events of the file at
// `path` (the own layout, CSV when the name ends in "CSV") stored as the
// menu import stores them, each checked against the file it goes to: the
// schedule, or with hours, an amount or a type of the log, the log of its
// month. Nothing is shown; the tally is returned (a file that could not be
// read counts as one given up, so that it is not taken as done). `progress`
// is told of each line.
TImportTally ImportEventFileAtStartup(const std::string& path, const TImportProgress& progress = nullptr);

// ---------------------------------------------------------------------------
// Cards

struct TCardImportOptions {
  int16_t Kind = kProjectCards;  // the card file (kProjectCards or kPhoneBookCards)
  bool Contacts = false;         // the 92-column contacts layout, else the own layout
  bool Csv = true;
  // Take the lock "PROJ" for each line (drop import) rather than once for
  // the whole run (menu import).
  bool LockPerLine = false;
  // Told of each line read, when set.
  TImportProgress Progress;
};

// Imports the card lines of `text` into the card file of opt.Kind, which is
// selected for the run and the project cards afterwards. False with nothing
// read when the lock of a whole run was given up.
bool ImportCardText(std::string_view text, const TCardImportOptions& opt, TImportTally& tally);

// ---------------------------------------------------------------------------
// The commands

// The command letters the main window gives FormEntries.ImportExport.
inline constexpr char kImportOwnEvents = 'S';
inline constexpr char kImportOwnProjects = 'P';
inline constexpr char kImportOwnPhoneBook = 'H';
inline constexpr char kImportCalendarEvents = 's';
inline constexpr char kImportContactProjects = 'p';
inline constexpr char kImportContactPhoneBook = 'h';
inline constexpr char kImportDropDirectory = 'D';
inline constexpr char kExportOwnEvents = 'E';
inline constexpr char kExportCalendarEvents = 'e';
inline constexpr char kExportOwnProjects = 'J';
inline constexpr char kExportContactProjects = 'j';
inline constexpr char kExportOwnPhoneBook = 'B';
inline constexpr char kExportContactPhoneBook = 'b';

// Imports the file at `path` by the import letter, telling `progress` of
// each line; the end message is shown (ShowImportSummary). Returns the tally
// (empty when the file could not be read or the lock was given up).
TImportTally ImportFileByLetter(char letter, const std::string& path, const TImportProgress& progress = nullptr);

// The menu import: asks for the file (text 1640 and 1641 as the filter, the
// data directory to start in) and imports it, telling `progress` of each
// line.
void ImportClick(char letter, const TImportProgress& progress = nullptr);

// The default file of an export in the other column order: CAL.CSV or
// LOG.CSV (events), PROJ.CSV or PHON.CSV (cards) in the data directory,
// with "-<initials>" before the dot when networked; the remembered file of
// the personal configuration wins when set.
std::string DefaultExchangeExportFile(char letter);

// The export: runs the Hunt report (events) or the card report (cards) with
// the export's report type and a CSV output file, and puts back the criteria
// it borrowed.
void ExportClick(char letter);

// FormEntries.ImportExport: the import or export of the command letter; an
// import tells `progress` of each line it reads.
void ImportExportCommand(char letter, const TImportProgress& progress = nullptr);

}  // namespace calvenor
