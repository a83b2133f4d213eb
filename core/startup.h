#pragma once
// The start-up of the program: ProgramStartup prepares everything the
// windows use before the main window is shown. It works out the program,
// data and backup directories and the paths of the data files, reads the
// command-line switches and the switch files, loads the numbered texts,
// reads both configuration records, signs the user in, checks the card
// files, opens today's calendar files, finds the user's employee slot, and
// on the first start of a day runs the daily work. The main window's
// creation runs it once; when it returns with State.FatalStop set (no texts
// file, a configuration that cannot be used, an unknown user, a sign-in or
// password given up) the main window closes on its first tick and the
// program ends.
//
// A few steps need services of the folders above this one (the event
// engine, the about box, the first start of a day, the Hunt criteria).
// They are reached through StartupServices, which the program body and the
// main window fill before the start; a service left empty is skipped.
//
// Departures from the program this one follows:
//   - The program directory is the directory of the executable; the files
//     installed there (NOTICES.TXT, the holiday tables, the icon, the help
//     pages) are found in any letter case.
//   - The data directory is the program directory unless "/MD=" names
//     another; when the program directory cannot be written, it is the
//     user's own data directory ($XDG_DATA_HOME/calvenor).
//   - Whoever is the main user is decided by the main user stored in
//     CFGMAIN.DAF, never by one given with "/MU="; the values of the
//     switches written back to the shared configuration never include the
//     "/MU=" main user (MainConfigToStore), and they are written by a
//     read-modify-write under the lock "MCFG", so that changes other
//     stations made meanwhile are kept.
//   - The user signs in whenever a main user is stored or more than one
//     employee is configured.
//   - The modem is not looked for at every start: the dialler asks for it
//     when it needs it (EnsureModemPort), and a probe never waits long.
//   - A start that cannot go on (no texts, no usable configuration, a
//     sign-in or password given up) stops at that step: nothing more is
//     read or created.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The program's name and version

inline constexpr std::string_view kProgramTitle = "Calvenor";
// The version as the about box shows it and TMainConfig.ProgramVersion
// stores it.
inline constexpr std::string_view kProgramVersionText = "6.1";
inline constexpr double kProgramVersion = 6.1;
// The name of the program file and of the installed icon and help.
inline constexpr std::string_view kProgramFileName = "calvenor";
inline constexpr std::string_view kTextsFileName = "NOTICES.TXT";
inline constexpr std::string_view kIconFileName = "CALVENOR.ICO";
inline constexpr std::string_view kHelpFolderName = "help";

// ---------------------------------------------------------------------------
// What the program body hands to the start-up

struct TStartupInput {
  // The command-line parameters 1..n as the system passed them (UTF-8).
  std::vector<std::string> Args;
  // The program directory; empty = the directory of the executable.
  std::string ProgramDir;
};
extern TStartupInput StartupInput;

// ---------------------------------------------------------------------------
// Services of the folders above this one

// The stand-in of the first start of a day: writes "first start of day
// pending" to the trace log.
void FirstStartOfDayPending();

struct TStartupServices {
  // Creates and shows the start-up notice (the about box) without waiting.
  std::function<void()> ShowSplash;
  // Removes the start-up notice once the main window is ready.
  std::function<void()> CloseSplash;
  // Shows in the start-up notice the line given about today's backup, once
  // the first start of the day has run it (DailyBackupNotice).
  std::function<void(const std::string& backupNotice)> RefreshSplash;
  // Builds the recurring-event table from the schedule.
  std::function<void()> BuildRecurTable;
  // The first start of a day: the daily copies and backups, the month's
  // log, the last days used, the carry-forward of unfinished events. Until
  // its own unit takes over, the stand-in FirstStartOfDayPending only notes
  // in the trace log that it is due.
  std::function<void()> EarlyMorningStuff = &FirstStartOfDayPending;
  // Rebuilds today's alarm table of the user.
  std::function<void()> UpdateAlarmList;
  // Puts the Hunt criteria back to their defaults.
  std::function<void()> InitHuntParams;
  // Finishes (or undoes) a file maintenance run that was cut short, unless
  // another station is running one.
  std::function<void()> FinishMaintenance;
};
extern TStartupServices StartupServices;

// ---------------------------------------------------------------------------
// Start-up state kept here

// The main user's initials as CFGMAIN.DAF stores them (read at start-up,
// before any switch is laid over the record).
extern ShortString<3> StoredMainUserInitials;

// The in/out board's log: sign-ins and sign-outs are logged, and in one
// shared file (which implies logging).
extern bool InOutLogEnabled;
extern bool InOutLogSingleFile;

// The start-up notice is showing (between ShowSplash and CloseSplash).
extern bool SplashShowing;

// True when the signed-in user is the main user as stored: the initials
// equal StoredMainUserInitials (also when both are empty, a start without
// sign-in in an office without a main user).
bool IsStoredMainUser();

// True when the user must sign in: a main user is stored, or more than one
// employee is configured.
bool SignInRequired();

// ---------------------------------------------------------------------------
// The start-up

// Runs the start-up; results in the shared state (core/shared.h, the path
// table, the configuration buffers) and State.FatalStop.
void ProgramStartup();

// The directory of the running program (Windows-1252 text, no trailing
// separator).
std::string ExecutableDir();

// The data directory of a start without "/MD=": the program directory when
// files can be made in it, otherwise the user's own data directory.
std::string DefaultDataDir(std::string_view programDir);

// True when a file can be made in `dir` (tried with a file of its own,
// removed again).
bool DirectoryWritable(std::string_view dir);

// Tables.MonthNames, MonthAbbrevs, DayNames and EventTypeNames from the
// numbered texts.
void FillNameTables();

// Checks the three card files (a set whose .DAF or .DAI cannot be opened is
// made whole again by writing an empty card 0), builds the project name
// list, and writes the user's screen maps MB.<initials> and WB.<initials>
// anew with 256 blank lines.
void OpenCardFiles();

// The screen maps of the user: 256 records of 51 bytes, each a short string
// of capacity 50; a blank line is 13 blanks followed by "000000".
inline constexpr int kScreenMapLines = 256;
inline constexpr int kScreenMapRecordSize = 51;
inline constexpr std::string_view kScreenMapBlankLine = "             000000";
// The path of the user's month ('M', MB.<initials>) or week ('W',
// WB.<initials>) screen map in the data directory, found in any case (upper
// case when it does not exist yet).
std::string ScreenMapPath(char which);

// The directory of the event pictures: the program directory's PICTURES
// folder when it holds a *.BMP, else the program directory.
std::string FindPictureFolder(std::string_view programDir);

// ---------------------------------------------------------------------------
// The modem port, probed on demand

// Probes modem port n (1 = the first serial device that may hold a modem):
// true when its clear-to-send line is on. Each probe opens the port without
// waiting for a carrier, for a bounded time, and closes it at once. Tests
// replace it.
extern std::function<bool(int port)> ModemPortProbe;

// Port 0 probes ports 1 to 4 in order, port 1..4 that port only; stops at
// the first port with clear-to-send and returns true, storing its digit in
// TPersonalConfig.DialPort and writing the personal configuration (not while
// the program works in the data directory and the second one is its copy).
bool FindModemPort(int port);

// The dialler's entry: the stored port (DialPort '1'..'4') when it still
// answers, else every port. True when a modem answered.
bool EnsureModemPort();

}  // namespace calvenor
