#pragma once
// The table of the program's directories and file paths. Every screen and
// routine reaches its directories and data files through the one table
// `Paths`: 13 directory slots, then 36 file slots, each of any length (the
// table lives only in memory, so a data directory deep in a network share
// works). Some slots hold a short text that travels with the paths (the
// program title, the holiday text of the day being drawn ...).
//
// Paths are Linux paths with "/" separators, held as Windows-1252 text like
// every string of the program; the platform layer converts them where they
// meet the file system. Data file names are created in upper case.

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace calvenor {

// A slot of the path table: text of any length that reads like the short
// strings of the records (str, view, empty, comparison with text).
class PathSlot {
 public:
  PathSlot() = default;
  PathSlot(std::string_view text) : text_(text) {}       // NOLINT: strings convert implicitly
  PathSlot(const char* text) : text_(text) {}            // NOLINT
  PathSlot(const std::string& text) : text_(text) {}     // NOLINT
  template <size_t M>
  PathSlot(const ShortString<M>& other) : text_(other.view()) {}  // NOLINT

  void assign(std::string_view text) { text_.assign(text); }
  void clear() { text_.clear(); }
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  operator std::string() const { return text_; }  // NOLINT
  char operator[](size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  bool operator==(std::string_view other) const { return text_ == other; }
  template <size_t M>
  bool operator==(const ShortString<M>& other) const {
    return view() == other.view();
  }
  template <std::same_as<PathSlot> T>
  bool operator==(const T& other) const {
    return text_ == other.text_;
  }

 private:
  std::string text_;
};

using DirSlot = PathSlot;
using FileSlot = PathSlot;

struct TPathTable {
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

  bool operator==(const TPathTable&) const = default;

  // The slots in table order, each with its name.
  template <class S, class V>
  static void Slots(S& self, V&& v) {
    v("ProgramDir", self.ProgramDir);
    v("DataDir", self.DataDir);
    v("PlanDir", self.PlanDir);
    v("NoteDir", self.NoteDir);
    v("BulletinDir", self.BulletinDir);
    v("RemoteDir", self.RemoteDir);
    v("EmailDropDir", self.EmailDropDir);
    v("HuntTemplateName", self.HuntTemplateName);
    v("CardTemplateName", self.CardTemplateName);
    v("ProgramTitle", self.ProgramTitle);
    v("PictureDir", self.PictureDir);
    v("TitleSuffix", self.TitleSuffix);
    v("BackupDir", self.BackupDir);
    v("MainConfigPath", self.MainConfigPath);
    v("DoneEventPath", self.DoneEventPath);
    v("PersonalConfigPath", self.PersonalConfigPath);
    v("SchedPath", self.SchedPath);
    v("SchedIndexPath", self.SchedIndexPath);
    v("LogPath", self.LogPath);
    v("LogIndexPath", self.LogIndexPath);
    v("DropLogPath", self.DropLogPath);
    v("ProjPath", self.ProjPath);
    v("ProjIndexPath", self.ProjIndexPath);
    v("ProjNamePath", self.ProjNamePath);
    v("CategoryPath", self.CategoryPath);
    v("AccountPath", self.AccountPath);
    v("CalcPath", self.CalcPath);
    v("InfobasePath", self.InfobasePath);
    v("NotifyList", self.NotifyList);
    v("LastInfobaseFile", self.LastInfobaseFile);
    v("SavedDir", self.SavedDir);
    v("BoardPath", self.BoardPath);
    v("BoardIndexPath", self.BoardIndexPath);
    v("WorkFilePath", self.WorkFilePath);
    v("CardPath", self.CardPath);
    v("ScreenEventPath", self.ScreenEventPath);
    v("ScreenQuickPath", self.ScreenQuickPath);
    v("ScreenIndexPath", self.ScreenIndexPath);
    v("StampText", self.StampText);
    v("ListEventPath", self.ListEventPath);
    v("HuntPeopleText", self.HuntPeopleText);
    v("EditEventPath", self.EditEventPath);
    v("MemoPath", self.MemoPath);
    v("BoardMemoPath", self.BoardMemoPath);
    v("TimeSlipPath", self.TimeSlipPath);
    v("TextsPath", self.TextsPath);
    v("ListIndexPath", self.ListIndexPath);
    v("WriteEventPath", self.WriteEventPath);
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

// Puts JoinUpperPath(dir, fileName) into a slot, whole. Returns false when
// the system cannot take the path (too long for it, or a part longer than a
// file name may be): the caller must not use the slot then, and tells the
// user where it can.
[[nodiscard]] bool SetPath(PathSlot& slot, std::string_view dir, std::string_view fileName);

// Sets the slots that follow from Paths.DataDir: the plan, note and board
// directories and the shared data files (configuration, schedule, card and
// category files, accounts, board memo). Returns false when the system
// cannot take one of them.
[[nodiscard]] bool SetDataDirPaths();

// Sets the per-user slots from the signed-in user's initials: the personal
// configuration, memo, calculator tape and time-slip files. Only the letters,
// digits, "_" and "-" of the initials are used (platform::SafeNamePart), so
// the files stay in the data directory. Returns false when the system cannot
// take one of them.
[[nodiscard]] bool SetUserPaths(std::string_view initials);

}  // namespace calvenor
