#pragma once
// The configuration store: reading, writing, creating and repairing the two
// configuration records of core/config.h.
//
//   CFGMAIN.DAF       the office configuration (MainConfig), one 6144-byte
//                     record shared by every workstation
//   CFG<initials>.DAF one user's preferences (PersonalConfig), one 1024-byte
//                     record
//
// Both files are always replaced whole: the new record is written to a
// temporary file beside the old one, flushed and renamed over it, so that a
// reader on any station sees the old record or the new one, never a part.
//
// Writes of CFGMAIN.DAF happen under the lock "MCFG". A routine that changes
// a shared field (the billing run's invoice number, the office board's
// settings, the last day used ...) calls UpdateMainConfig, which holds "MCFG"
// from reading the file to writing it back, so that no other station's
// change made in between is lost to this whole-record write.
//
// Reading CFGMAIN.DAF retries every 250 ms. A file that stays shorter than
// its record (damaged, not just being replaced) is restored from its daily
// copy at every ninth attempt, and the user is asked at every eighteenth
// whether to restore it or stop; a file that has vanished ends the attempts
// at the ninth. A file that reads whole is never replaced by a copy.
//
// Every access to CFGMAIN.DAF names its caller with a short source tag
// ("Initlz", "ErlyMrn 1", "MScrnTimer" ...), cut to 15 characters, which
// shows in the lock purpose and the trace lines.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/config.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// State of the store

// Set by the last read of either record: true when the record was read whole.
extern bool ConfigReadOK;
// The size of CFGMAIN.DAF in bytes as last measured; -9 while a read or a
// repair could not measure it.
extern int64_t ConfigFileSize;
// Set while a configuration is created from defaults (the program's first
// run); the sign-in then accepts any initials.
extern bool SetupMode;
// Set when CFG<initials>.DAF exists but could not be read at start-up: the
// program runs on default preferences and does not write them over the
// user's file. A later successful read clears it.
extern bool PersonalConfigWriteHeld;
// What the personal defaults take from the desktop (screen size, button-face
// colour); the start-up fills it from the platform.
extern DesktopDefaults ConfigDesktop;

// ---------------------------------------------------------------------------
// Timing of the retries

inline constexpr int kConfigRetryMs = 250;         // between two read attempts
inline constexpr int kConfigRestoreEvery = 9;      // every ninth attempt may restore
inline constexpr int kConfigAskEvery = 18;         // every eighteenth attempt asks the user
inline constexpr int kConfigReadAttemptLimit = 180;  // after 45 s of failures the read gives up
inline constexpr int kPersonalReadAttempts = 9;    // attempts at an existing personal file
inline constexpr size_t kSourceTagLength = 15;

// The wait between two attempts; Delay by default (which moves the test
// clock instead of sleeping while it is set). Tests may replace it to act
// between attempts.
extern std::function<void(int milliseconds)> ConfigRetryWait;

// ---------------------------------------------------------------------------
// The personal record (CFG<initials>.DAF, Paths.PersonalConfigPath)

// Reads the file into PersonalConfig; sets and returns ConfigReadOK. A file
// that cannot be opened leaves the buffer as it is and reports nothing (a
// new user has none yet); a failed close is reported.
bool ReadPersonalConfig();

// Writes PersonalConfig as the whole file (no lock: the file belongs to one
// user). Does nothing while PersonalConfigWriteHeld is set. True when
// written; a failed write is reported with ReportIOError.
bool WritePersonalConfig();

// Level 2 writes. Any other level reads; above level 1 a failed read is
// retried while the file exists, and default preferences are written only
// when the file is absent or stays shorter than its record (damaged). An
// existing file that cannot be read is never written over: the defaults are
// used for this run only (PersonalConfigWriteHeld).
void WorkPersonalConfig(int level);

// ---------------------------------------------------------------------------
// The office record (CFGMAIN.DAF, Paths.MainConfigPath)

// Reads the file into MainConfig with retry and repair (see above); sets and
// returns ConfigReadOK. With TMainConfig.ReadUnderLock set the read holds
// "MCFG"; when the user gives up waiting for it nothing is read and the
// buffer and ConfigReadOK keep their values. A stored RecurFactor of 0
// reads as 1.0.
bool ReadMainConfig(std::string_view source);

// For a person whom MainConfig does not know: when CFGMAIN.DAF has them
// among its employees or groups (the main user added them on another
// station since this one read the record), reads the record again
// (ReadMainConfig) and finds the user's own slot again, as the rows may have
// moved. True when the record was read again.
bool RereadMainConfigFor(std::string_view person, std::string_view source);

// Writes MainConfig as the whole file under the lock "MCFG". False when the
// lock was not had or the write failed (reported with ReportIOError).
[[nodiscard]] bool WriteMainConfig(std::string_view source);

// Read-modify-write of shared fields: takes "MCFG", reads the file into
// MainConfig, lets `change` change its fields, writes the record and releases
// the lock. Nothing is written when the lock is not had or the file cannot be
// read, nor when the file already holds the changed record byte for byte;
// the result tells whether the change is stored.
[[nodiscard]] bool UpdateMainConfig(std::string_view source, const std::function<void(TMainConfig&)>& change);

// The start-up and configuration-editor entry. Level 2 writes. Any other
// level reads; level 3 and above also repair a missing CFGMAIN.DAF from
// CFGMAIN.BAK, else CFGMAIN.BAC, else (when the backup directory holds no
// CFGMAIN.BA1) create it from defaults (SetupMode). When only the backup
// directory holds copies, or the file exists but cannot be read, the start
// stops through ConfigFatal; a file that exists is never written over with
// defaults. Afterwards the three configurable event type names go into
// Tables.EventTypeNames.
void WorkMainConfig(int level);

// True when the file at `path` reads whole as an office configuration
// record but fails the checks a record passes (a short string longer than
// its capacity: a file of other bytes in its place).
bool MainConfigFileFailsChecks(const std::string& path);

// Puts a damaged configuration file aside as <STEM>.BAD in its folder (an
// older one there replaced); the name it now has, or "" when it could not
// be moved.
std::string PutAside(const std::string& path);

// The stamp of the configuration's trace lines: initials, today, the time,
// the last day used and the initials of employee slot 1.
std::string ConfigTraceStamp();

}  // namespace calvenor
