#pragma once
// The table of the program's directories and file paths. Every screen and
// routine reaches its directories and data files through the one table
// `Paths`: 13 directory slots of at most 80 characters, then 39 file slots of
// at most 120 characters. Some slots hold a short text that travels with the
// paths (the program title, the holiday text of the day being drawn ...).
//
// Paths are Linux paths with "/" separators, held as Windows-1252 text like
// every string of the program; the platform layer converts them where they
// meet the file system. Data file names are created in upper case.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace calvenor {

using DirSlot = ShortString<80>;
using FileSlot = ShortString<120>;

struct TPathTable {
  static constexpr size_t kSize = 5772;

  // Directories (and a few texts of directory length).
  DirSlot ProgramDir;        // the program's own directory, no trailing separator
  DirSlot DataDir;           // the data directory: ProgramDir unless "/MD=" gives another
  DirSlot PlanDir;           // DataDir/PROJPLAN
  DirSlot NoteDir;           // DataDir/PROJNOTE
  DirSlot BulletinDir;       // DataDir/BULLETIN
  DirSlot RemoteDir;         // the second data directory ("/RD="); empty = none
  DirSlot EmailDropDir;      // the e-mail drop directory ("/ED=")
  DirSlot HuntTemplateName;  // user report template chosen in the Hunt dialog
  DirSlot CardTemplateName;  // card document template chosen in the card report
  DirSlot ProgramTitle;      // application title, captions, message boxes
  DirSlot PictureDir;        // ProgramDir/PICTURES, or ProgramDir when that holds no *.BMP
  DirSlot TitleSuffix;       // appended after a blank to the application title ("/AN=")
  DirSlot BackupDir;         // DataDir/BACKUP unless "/BD=" gives another

  // Files.
  FileSlot MainConfigPath;      // DataDir/CFGMAIN.DAF
  FileSlot DoneEventPath;       // calendar file whose record the done-mark toggle changes
  FileSlot PersonalConfigPath;  // DataDir/CFG<initials>.DAF
  FileSlot SchedPath;           // DataDir/SCHED.DAF
  FileSlot SchedIndexPath;      // DataDir/SCHED.DAI
  FileSlot LogPath;             // DataDir/<MMM><YY>LOG.DAF of the month in use
  FileSlot LogIndexPath;        // its .DAI
  FileSlot DropLogPath;         // log file named by the screens' drag and drop
  FileSlot ProjPath;            // DataDir/PROJ.DAF
  FileSlot ProjIndexPath;       // DataDir/PROJ.DAI
  FileSlot ProjNamePath;        // DataDir/PROJ.DAE
  FileSlot CategoryPath;        // DataDir/CATGRY.DAF
  FileSlot AccountPath;         // DataDir/ACCT.DAF
  FileSlot CalcPath;            // DataDir/CALC<initials>.DAF, the calculator tape
  FileSlot InfobasePath;        // the open text-database file
  FileSlot NotifyList;          // initials list of "/NL="
  FileSlot LastInfobaseFile;    // the text-database file last chosen in the main window
  FileSlot RetainerText;        // description of retainer postings of the billing run
  FileSlot InterestText;        // description of interest postings
  FileSlot UpliftText;          // description of uplift postings
  FileSlot HolidayText;         // holiday and religious date text of the day being drawn
  FileSlot SavedDir;            // scratch path: the current directory, the "/IA=" import file
  FileSlot BoardPath;           // the office board file in use
  FileSlot BoardIndexPath;      // its .DAI
  FileSlot WorkFilePath;        // data file being backed up or restored
  FileSlot CardPath;            // .DAF of the current card kind
  FileSlot ScreenEventPath;     // calendar .DAF scanned by the month, week and day screens
  FileSlot ScreenQuickPath;     // its .DAQ
  FileSlot ScreenIndexPath;     // its .DAI
  FileSlot StampText;           // last date and time stamp put on the clipboard
  FileSlot ListEventPath;       // calendar .DAF read by a listing or the billing run
  FileSlot HuntPeopleText;      // people text typed in the Hunt dialog
  FileSlot EditEventPath;       // calendar .DAF of the item being edited
  FileSlot MemoPath;            // DataDir/MEMO<initials>.DAF, the user's memo pane
  FileSlot BoardMemoPath;       // DataDir/SOMEMO.DAF, the board memo
  FileSlot TimeSlipPath;        // DataDir/TMSLP.<initials>, the user's time slips
  FileSlot TextsPath;           // ProgramDir/NOTICES.TXT
  FileSlot ListIndexPath;       // .DAI of ListEventPath
  FileSlot WriteEventPath;      // calendar .DAF the event writer writes to

  // The slots in table order (offsets of the table as one block, used to
  // check that no slot is missing or out of place).
  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "ProgramDir", self.ProgramDir);
    v(81, "DataDir", self.DataDir);
    v(162, "PlanDir", self.PlanDir);
    v(243, "NoteDir", self.NoteDir);
    v(324, "BulletinDir", self.BulletinDir);
    v(405, "RemoteDir", self.RemoteDir);
    v(486, "EmailDropDir", self.EmailDropDir);
    v(567, "HuntTemplateName", self.HuntTemplateName);
    v(648, "CardTemplateName", self.CardTemplateName);
    v(729, "ProgramTitle", self.ProgramTitle);
    v(810, "PictureDir", self.PictureDir);
    v(891, "TitleSuffix", self.TitleSuffix);
    v(972, "BackupDir", self.BackupDir);
    v(1053, "MainConfigPath", self.MainConfigPath);
    v(1174, "DoneEventPath", self.DoneEventPath);
    v(1295, "PersonalConfigPath", self.PersonalConfigPath);
    v(1416, "SchedPath", self.SchedPath);
    v(1537, "SchedIndexPath", self.SchedIndexPath);
    v(1658, "LogPath", self.LogPath);
    v(1779, "LogIndexPath", self.LogIndexPath);
    v(1900, "DropLogPath", self.DropLogPath);
    v(2021, "ProjPath", self.ProjPath);
    v(2142, "ProjIndexPath", self.ProjIndexPath);
    v(2263, "ProjNamePath", self.ProjNamePath);
    v(2384, "CategoryPath", self.CategoryPath);
    v(2505, "AccountPath", self.AccountPath);
    v(2626, "CalcPath", self.CalcPath);
    v(2747, "InfobasePath", self.InfobasePath);
    v(2868, "NotifyList", self.NotifyList);
    v(2989, "LastInfobaseFile", self.LastInfobaseFile);
    v(3110, "RetainerText", self.RetainerText);
    v(3231, "InterestText", self.InterestText);
    v(3352, "UpliftText", self.UpliftText);
    v(3473, "HolidayText", self.HolidayText);
    v(3594, "SavedDir", self.SavedDir);
    v(3715, "BoardPath", self.BoardPath);
    v(3836, "BoardIndexPath", self.BoardIndexPath);
    v(3957, "WorkFilePath", self.WorkFilePath);
    v(4078, "CardPath", self.CardPath);
    v(4199, "ScreenEventPath", self.ScreenEventPath);
    v(4320, "ScreenQuickPath", self.ScreenQuickPath);
    v(4441, "ScreenIndexPath", self.ScreenIndexPath);
    v(4562, "StampText", self.StampText);
    v(4683, "ListEventPath", self.ListEventPath);
    v(4804, "HuntPeopleText", self.HuntPeopleText);
    v(4925, "EditEventPath", self.EditEventPath);
    v(5046, "MemoPath", self.MemoPath);
    v(5167, "BoardMemoPath", self.BoardMemoPath);
    v(5288, "TimeSlipPath", self.TimeSlipPath);
    v(5409, "TextsPath", self.TextsPath);
    v(5530, "ListIndexPath", self.ListIndexPath);
    v(5651, "WriteEventPath", self.WriteEventPath);
  }
};

// The one path table of the program.
extern TPathTable Paths;

// The directory, a separator and the file name in upper case (Windows-1252
// letters, as the case-insensitive file lookup folds them), uncut.
std::string JoinUpperPath(std::string_view dir, std::string_view fileName);

// The directory of a path ("/" for a file in the root, empty when the path
// has no separator) and the name after its last separator.
std::string_view PathDir(std::string_view path);
std::string_view PathName(std::string_view path);

// The file on disk that a full path names, in whatever case its name has
// there (platform::DataFilePath); a missing file is named in upper case. A
// path whose last part is not a plain file name is returned as it is.
std::string ResolveDataPath(std::string_view path);

// Puts JoinUpperPath(dir, fileName) into a slot, cut to the slot's capacity.
// Returns false when the path had to be cut (the slot then names another,
// shorter path; callers that can tell the user do so).
template <size_t N>
bool SetPath(ShortString<N>& slot, std::string_view dir, std::string_view fileName) {
  const std::string path = JoinUpperPath(dir, fileName);
  slot.assign(path);
  return path.size() <= N;
}

// Sets the slots that follow from Paths.DataDir: the plan, note and board
// directories and the shared data files (configuration, schedule, card and
// category files, accounts, board memo). Returns false when one was cut.
bool SetDataDirPaths();

// Sets the per-user slots from the signed-in user's initials: the personal
// configuration, memo, calculator tape and time-slip files. Only the letters,
// digits, "_" and "-" of the initials are used (platform::SafeNamePart), so
// the files stay in the data directory. Returns false when one was cut.
bool SetUserPaths(std::string_view initials);

}  // namespace calvenor
