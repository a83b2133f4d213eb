#pragma once
// Copies that protect the data directory.
//
// The office configuration CFGMAIN.DAF has two daily copies beside it,
// CFGMAIN.BAK (today's) and CFGMAIN.BAC (the one before), from which a
// damaged or missing configuration is restored.
//
// Every data file has rotating backup generations in the backup directory
// (Paths.BackupDir). A backup's name is the file's name with its extension
// replaced by a two-letter family prefix and the generation character:
//
//   the 62 work files (SetWorkFile)      BackupDir/<name>           "BA"
//   PROJPLAN/*.DAP (plans)               BackupDir/PROJPLAN/<name>  "BA"
//   PROJNOTE/*.DAN (notes)               BackupDir/PROJNOTE/<name>  "BA"
//   PROJNOTE/*.DAI (note indexes)        BackupDir/PROJNOTE/<name>  "IA"
//   PROJNOTE/*.DAW (phone notes)         BackupDir/PROJNOTE/<name>  "WA"
//   *.DAX (text databases)               BackupDir/<name>           "XA"
//
// Generations: "1" the newest daily copy, "2" the one before, "3" and "4"
// older copies moved down at most every nine days, "0" the last backup on
// demand and "-" the one before it (SCHED.DAF: SCHED.BA1 ... SCHED.BA4,
// SCHED.BA0, SCHED.BA-).
//
// Every copy is written to a temporary file of this process
// (platform::ProcessTempPath) and renamed into place, and a
// file's new copy is complete before any of its generations moves, so a
// failure or a crash in the middle of a run leaves every generation there
// (old or new, never missing or half written). A run holds the lock "BAK".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "platform/files.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Run state

// Set per daily run: generations 3 and 4 move down too.
extern bool DeepRotation;
// The I/O result code of the last copy (0 = success).
extern int LastCopyResult;
// The family prefix of the file being backed up: "BA", "IA", "WA" or "XA".
extern ShortString<2> BackupPrefix;
// The backup base of the file being backed up: BackupDir and the file's path
// below the data directory (its name with the extension).
extern std::string BackupBaseName;

// Modes and selections of a run.
inline constexpr char kBackupDaily = 0;
inline constexpr char kBackupOnDemand = 'a';
inline constexpr int kWorkFileKinds = 62;    // kinds 0..61
inline constexpr int kBackupAllKinds = 'c';  // 99 and above: every kind and the plan, note and text-database files

// A work file this size or larger, whose generation-1 backup is at most
// kPlausibleBackupSize, looks damaged.
inline constexpr int64_t kSuspectWorkFileSize = 33000001;
inline constexpr int64_t kPlausibleBackupSize = 31999999;

// The copy routine of the runs: platform::CopyFileAtomic. Tests replace it
// to make a copy fail in the middle of a run.
extern std::function<platform::IoStatus(std::string_view from, std::string_view to)> BackupCopyFile;

// ---------------------------------------------------------------------------
// The daily configuration copies

// Refreshes CFGMAIN.BAK and CFGMAIN.BAC once a day: when CFGMAIN.BAK is
// dated Today or later nothing happens; otherwise CFGMAIN.BAK becomes
// CFGMAIN.BAC and CFGMAIN.DAF becomes CFGMAIN.BAK. A copy replaces its
// target only when its source exists.
void DailyConfigCopy();

// Restores CFGMAIN.DAF from CFGMAIN.BAK (else CFGMAIN.BAC) through a
// temporary file, under the lock "MCFG", but only while CFGMAIN.DAF is
// missing or does not read whole: a configuration that reads whole is kept.
// `code` goes into the trace line: '1' the file could not be opened, '2' not
// read. A restored configuration is told, naming the copy and its day
// (texts 3096-3098): the settings changed since are lost. A failed copy asks
// whether to go on (texts 1720, 1721); stopping calls ConfigFatal. True when
// the file was restored.
bool RestoreMainConfig(char code);

// The fatal stop of the configuration: beeps, names the backup directory and
// the configuration (texts 1995-1997) and sets State.FatalStop; the main
// window then closes on its first tick.
void ConfigFatal();

// ---------------------------------------------------------------------------
// Work files

// Puts the full path of work file `kind` (0..61) into Paths.WorkFilePath:
//   0 CFGMAIN.DAF, 1 Paths.SchedPath, 2 Paths.LogPath, 3 Paths.ProjPath,
//   4 PHONBOOK.DAF, 5 PAYEE.DAF, 6 LOCATE.DAF, 7 MESSAGE.DAF, 8 MESSARC.DAF,
//   9 ACCT.DAF, 10 CATGRY.DAF, 11 MEMO.DAF, 12..61 MEMO<initials>.DAF of
//   employee slot kind - 11 (an empty slot gives the name "@.@", which never
//   exists). An existing file is found in whatever case its name has.
void SetWorkFile(int kind);

// True when the work file is kSuspectWorkFileSize bytes or more while its
// generation-1 backup exists and is at most kPlausibleBackupSize: it looks
// damaged by size. Shows nothing.
bool WorkFileTooLarge();

// Tells the user that the work file is much larger than its last backup
// (texts 2073-2075). The main user (anyone when no main user is set) is
// asked whether to back it up all the same (text 2071); true when so.
bool ConfirmLargeWorkFile();

// True when work file `kind` (in Paths.WorkFilePath) is a record file
// (SCHED, the log, the card files) that holds no record beyond its header
// while its index files count records (RecordFileDamage: emptied or cut).
// Its backup would push a good generation out. Shows nothing.
bool WorkFileDamaged(int kind);

// True when work file `kind` (in Paths.WorkFilePath) holds nothing while
// the newest backup the run `mode` would push down (generation 1, or 0 on
// demand) holds more: the record files SCHED, the log and the card and board
// files are empty or hold their header record only, the configuration, the
// accounts and the categories are empty. A file that shrank to nothing
// overnight is more likely damaged than emptied. Memos are not checked (a
// user may empty his). Shows nothing.
bool WorkFileShrank(int kind, char mode);

// Tells the user that the work file holds nothing now (texts 2070, 2074,
// 2075). The main user (anyone when no main user is set) is asked whether to
// back it up all the same (text 2071); true when so.
bool ConfirmShrunkWorkFile();

// The backup file of generation `generation` ('0'-'4', '-') of a backup base
// with a family prefix: "<dir>/SCHED.DAF", "BA", '1' -> "<dir>/SCHED.BA1".
// An existing backup is found in whatever case its name has.
std::string BackupFileName(std::string_view base, std::string_view prefix, char generation);

// Backs Paths.WorkFilePath up into BackupBaseName with BackupPrefix: the new
// copy is made first, then the generations move down (mode kBackupDaily: 3
// to 4 and 2 to 3 when DeepRotation is set, then 1 to 2, the copy becoming
// 1; mode kBackupOnDemand: 0 to "-", the copy becoming 0). A generation is
// replaced only by an existing one; a work file that does not exist is left
// out. A failed copy shows text 1726, the error and the path and text 1727,
// and leaves every generation there. False only when a copy failed.
// A daily generation 1 carries the day of the run that made it: a run made
// again the same day after one that did not finish replaces a generation 1
// of today alone, and does not make again the moves a failed run made (the
// two generations of its last move are alike), so a good generation is
// never pushed out by a run that did not finish.
bool RotateBackups(char mode);

// The outcome of a backup run.
enum class BackupRun {
  kMade,          // every existing file was backed up
  kIncomplete,    // some copies failed (each was reported)
  kDoneToday,     // today's daily backup exists: nothing was done
  kLockBusy,      // the user gave up waiting for the lock "BAK"
  kDirUnusable,   // the backup directory cannot be used (reported)
  kLockFailed,    // the lock file "BAK" could not be written (reported)
};

// True for the outcomes that leave the run's backup unmade or unfinished.
bool BackupFailed(BackupRun run);

// How a BackupAllFiles run went, for the start-up notice and the first
// start of a day.
struct TBackupReport {
  BackupRun Run = BackupRun::kMade;
  std::string FailedFile;    // the first file that could not be backed up (or the backup directory, the lock file)
  platform::IoStatus Failure;  // why
  std::vector<std::string> LeftOut;  // files left out as damaged; their generations are kept
};

// The line of the start-up notice about today's backup before the first
// start of the day has made it: empty when this is not the office's first
// start today; "Making today's backup..." (text 3090), or text 1940 when the
// daily backup is switched off.
std::string PendingBackupNotice();

// The file a failed run `report` stopped at and why, in words where the
// system's error names a cause: "SCHED.DAF - No space is left on the disk".
std::string BackupFailureText(const TBackupReport& report);

// The line of the start-up notice once the daily run `report` is over:
// text 1802 when it was made (or was made already today), text 3093 naming
// the files left out as damaged, text 3091 naming the file that failed and
// why when it failed; text 1940 when the run was given up.
std::string DailyBackupNotice(const TBackupReport& report);

// A backup directory that does not exist is made with its PROJNOTE and
// PROJPLAN folders in one step. On a shared data directory the daily run
// refuses an existing backup directory that holds neither a backup of the
// configuration nor those folders (text 1910): it may be the wrong place. One
// that has them is a backup directory whose first run was interrupted, and
// the run goes on there.
//
// Backs up one work file kind (`which` below kBackupAllKinds) or every kind
// and the plan, note and text-database files (`which` kBackupAllKinds or
// more). Mode kBackupDaily runs once a day (CFGMAIN.BA1 dated today means
// done; a run over everything backs the configuration up last, and only
// when every other copy was made, so that only a finished run counts and a
// failed one is made again by the next run); kBackupOnDemand always runs and
// fills generations 0 and "-". `report`, when given, tells how it went. A file
// that looks damaged by size (much larger than its last backup, or shrunk
// to nothing) is left out, keeping every generation,
// unless the main user confirms it; a damaged record file (WorkFileDamaged)
// is left out unasked. The run and the start go on.
BackupRun BackupAllFiles(char mode, int which, TBackupReport* report = nullptr);

// ---------------------------------------------------------------------------
// Helpers

// The backup directory: Paths.BackupDir, or DataDir/BACKUP while it is unset.
std::string BackupDirectory();

// The path under which a data file given by its full path exists, in
// whatever case its name has; the path itself when there is none.
std::string FindDataFile(std::string_view path);

// The day number of a file's last change in local time; 0 when missing.
int FileDayNumber(std::string_view path);

}  // namespace calvenor
