#include "core/backups.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/station.h"

namespace calvenor {

bool DeepRotation = false;
int LastCopyResult = 0;
ShortString<2> BackupPrefix = "BA";
std::string BackupBaseName;

std::function<platform::IoStatus(std::string_view from, std::string_view to)> BackupCopyFile =
    [](std::string_view from, std::string_view to) { return platform::CopyFileAtomic(from, to); };

namespace {

using platform::IoStatus;

// The name of generation `generation` of a file name: its extension replaced
// by the prefix and the generation character, upper case.
std::string GenerationName(std::string_view fileName, std::string_view prefix, char generation) {
  const size_t dot = fileName.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
  return platform::UpperCp1252(std::string(stem) + "." + std::string(prefix) + generation);
}

// The backup files of one run, looked up ignoring case. Each directory is
// listed once per run, so that a run over thousands of note files does not
// scan the backup directory once per file and generation.
class BackupNames {
 public:
  // The existing file of `dir` named `name` in any case, else dir/NAME.
  std::string Find(const std::string& dir, const std::string& name) {
    auto [it, fresh] = dirs_.try_emplace(dir);
    if (fresh) {
      std::vector<std::string> names;
      // A directory that cannot be listed finds no names: dir/NAME is used.
      if (!platform::ListFiles(dir, "*", names).ok()) names.clear();
      for (const std::string& n : names) {
        const std::string upper = platform::UpperCp1252(n);
        auto [entry, added] = it->second.try_emplace(upper, n);
        if (!added && n == upper) entry->second = n;  // an exact upper-case name wins
      }
    }
    const std::string upper = platform::UpperCp1252(name);
    const auto found = it->second.find(upper);
    return platform::JoinPath(dir, found == it->second.end() ? upper : found->second);
  }

  // Notes a file the run has just created.
  void Add(const std::string& path) {
    const auto it = dirs_.find(std::string(PathDir(path)));
    if (it == dirs_.end()) return;
    const std::string name(PathName(path));
    it->second.try_emplace(platform::UpperCp1252(name), name);
  }

 private:
  std::map<std::string, std::map<std::string, std::string>> dirs_;
};

std::string GenerationPath(BackupNames& names, std::string_view base, std::string_view prefix, char generation) {
  return names.Find(std::string(PathDir(base)), GenerationName(PathName(base), prefix, generation));
}

// Tells a failed copy; the first one of a run goes into its report.
void ShowCopyFailure(TBackupReport& report, const IoStatus& s, std::string_view path) {
  if (report.FailedFile.empty()) {
    report.FailedFile = std::string(path);
    report.Failure = s;
  }
  ShowDialog(GetText(1726) + s.Describe() + ": \"" + std::string(path) + GetText(1727), 0, GetText(29));
}

// Copies generation `from` over generation `to` when `from` exists.
IoStatus MoveGeneration(BackupNames& names, std::string_view base, std::string_view prefix, char from, char to) {
  const std::string source = GenerationPath(names, base, prefix, from);
  if (!platform::FileExists(source)) return IoStatus::Ok();
  const std::string target = GenerationPath(names, base, prefix, to);
  const IoStatus s = BackupCopyFile(source, target);
  if (s.ok()) names.Add(target);
  return s;
}

void StampWithClock(std::string_view path);

// Whether a daily generation 1 was made by a run of today: it carries the
// day of its run (a day up to six days ahead counts too: a clock set back).
bool MadeToday(const std::string& generation1) {
  if (!platform::FileExists(generation1)) return false;
  const int day = FileDayNumber(generation1);
  return day >= State.Today && day <= State.Today + 6;
}

// Whether two generations are one copy: both there, of one size and time.
bool SameCopy(const std::string& a, const std::string& b) {
  platform::FileInfo x, y;
  return platform::GetFileInfo(a, x).ok() && platform::GetFileInfo(b, y).ok() && x.exists && y.exists &&
         x.size == y.size && x.mtime_ms == y.mtime_ms;
}

// The rotation of one file (see RotateBackups).
bool Rotate(BackupNames& names, TBackupReport& report, char mode, const std::string& work, const std::string& base,
            const std::string& prefix) {
  // A link where the file should be is not copied through (it could lead to
  // any file of the user's, which would land in the shared backups).
  if (!work.empty() && TellLinkedFile(work)) return false;
  if (work.empty() || !platform::FileExists(work)) return true;
  const std::string target = GenerationPath(names, base, prefix, mode == kBackupOnDemand ? '0' : '1');
  // The new copy is made complete under a name of its own first, so that a
  // failure leaves the generations as they were; it becomes generation 1
  // (or 0) by a rename once the older ones have moved down. The name is this
  // process's own: another copy backing up at the same time never takes or
  // removes it, and the stale-file sweep can tell when its maker has ended.
  const std::string staged = platform::ProcessTempPath(target);
  IoStatus s = BackupCopyFile(work, staged);
  if (s.ok()) {
    if (mode == kBackupOnDemand) {
      s = MoveGeneration(names, base, prefix, '0', '-');
    } else if (MadeToday(target)) {
      // Generation 1 was made by an earlier run of today that did not
      // finish: the generations moved down for today already, and moving
      // them again would push a good one out. The copy replaces it alone.
    } else {
      // The moves, the oldest first. A run of today that failed among them
      // left the two generations of the last move it made alike (a move
      // copies the file with its time): the moves up to that one are not
      // made again, which would push the generation above out.
      std::vector<std::pair<char, char>> moves;
      if (DeepRotation) moves = {{'3', '4'}, {'2', '3'}};
      moves.emplace_back('1', '2');
      for (size_t i = moves.size(); i-- > 0;) {
        if (SameCopy(GenerationPath(names, base, prefix, moves[i].first),
                     GenerationPath(names, base, prefix, moves[i].second))) {
          moves.erase(moves.begin(), moves.begin() + std::ptrdiff_t(i) + 1);
          break;
        }
      }
      for (const auto& [from, to] : moves)
        if (s.ok()) s = MoveGeneration(names, base, prefix, from, to);
    }
    if (s.ok()) s = platform::RenameFile(staged, target);
  }
  LastCopyResult = s.code;
  if (!s.ok()) {
    (void)platform::DeleteFile(staged);  // may not exist yet; the failure is shown next
    ShowCopyFailure(report, s, work);
    return false;
  }
  names.Add(target);
  // A daily generation 1 carries the day of the run that made it.
  if (mode != kBackupOnDemand) StampWithClock(target);
  return true;
}

// Sets a file's last change to the program's clock, in local time.
void StampWithClock(std::string_view path) {
  int64_t ms = 0;
  if (!platform::EpochMsFromLocal(platform::Now(), ms)) return;
  // Whole seconds, as the day of the file is all that is read back.
  const auto when = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::time_t(ms / 1000)));
  std::error_code ec;
  std::filesystem::last_write_time(platform::ToOsPath(path), when, ec);
}

// True when the file opens and its first `recordSize` bytes read whole.
bool ReadsWhole(const std::string& path, size_t recordSize) {
  platform::File f;
  if (!f.Open(path, platform::OpenMode::kRead).ok()) return false;
  std::vector<uint8_t> buf(recordSize);
  return f.ReadAt(0, buf.data(), buf.size()).ok();
}

bool IsMainUser() {
  const std::string main = TrimStr(MainConfig.MainUserInitials.view());
  return main.empty() || main == TrimStr(State.CurrentUserInitials.view());
}

// The folders a backup run keeps below the backup directory.
constexpr const char* kBackupSubdirs[] = {"PROJNOTE", "PROJPLAN"};

// Makes a new backup directory with its folders in one step: they are made
// under a name of this process's own and renamed into place, so the
// directory never exists without them (see MadeByABackupRun). When another
// copy made the directory meanwhile, theirs stays.
IoStatus MakeBackupDirectory(const std::string& dir) {
  const std::string temp = platform::ProcessTempPath(dir);
  IoStatus s = platform::MakeDirectory(temp);
  for (const char* sub : kBackupSubdirs)
    if (s.ok()) s = platform::MakeDirectory(platform::JoinPath(temp, sub));
  if (s.ok()) s = platform::RenameFile(temp, dir);
  if (!s.ok()) {
    std::error_code ec;
    std::filesystem::remove_all(platform::ToOsPath(temp), ec);
  }
  return platform::DirectoryExists(dir) ? IoStatus::Ok() : s;
}

// True when the backup directory holds the folders that a backup run makes
// with it: a run began there, even if it ended before its first copy was in
// place (a copy of the program killed in the middle of the office's first
// backup). A directory that was there without them (a share that is not
// mounted, a mistyped directory) lacks them.
bool MadeByABackupRun(const std::string& dir) {
  for (const char* sub : kBackupSubdirs)
    if (!platform::DirectoryExists(platform::JoinPath(dir, sub))) return false;
  return true;
}

BackupRun RunBackup(char mode, int which, TBackupReport& report) {
  const std::string backupDir = BackupDirectory();
  const std::string dataDir = Paths.DataDir.str();
  BackupNames names;

  const bool existed = platform::DirectoryExists(backupDir);
  const IoStatus made = existed ? IoStatus::Ok() : MakeBackupDirectory(backupDir);
  if (!platform::DirectoryExists(backupDir)) {
    Beep();
    ShowCopyFailure(report, made.ok() ? IoStatus::Code(platform::kIoPathNotFound) : made, backupDir);
    return BackupRun::kDirUnusable;
  }
  const std::string configBase = platform::JoinPath(backupDir, "CFGMAIN.DAF");
  // A shared backup directory that was there already but holds no backup of
  // the configuration may be the wrong place (a share not mounted, a
  // mistyped directory): the daily run does not fill it. A backup on demand
  // is the user's explicit wish and makes the first one.
  if (existed && State.OnNetwork && mode != kBackupOnDemand && !MadeByABackupRun(backupDir) &&
      !platform::FileExists(GenerationPath(names, configBase, "BA", '0')) &&
      !platform::FileExists(GenerationPath(names, configBase, "BA", '1'))) {
    Beep();
    report.FailedFile = backupDir;
    ShowDialog(GetText(1910) + backupDir + GetText(1911), 0, GetText(29));
    return BackupRun::kDirUnusable;
  }
  // A subdirectory that cannot be made shows as the failed copy of the
  // first file backed up into it.
  for (const char* sub : kBackupSubdirs) (void)platform::MakeDirectory(platform::JoinPath(backupDir, sub));

  if (mode != kBackupOnDemand) {
    if (MadeToday(GenerationPath(names, configBase, "BA", '1'))) return BackupRun::kDoneToday;
    const std::string ba3 = GenerationPath(names, configBase, "BA", '3');
    DeepRotation = !platform::FileExists(ba3) ||
                   FileDayNumber(FindDataFile(platform::JoinPath(dataDir, "CFGMAIN.DAF"))) >= FileDayNumber(ba3) + 9;
  }

  const bool everything = which >= kBackupAllKinds;
  const int first = everything ? 0 : which;
  const int last = everything ? kWorkFileKinds - 1 : which;

  // Size check first, so that every question comes before the copying. A
  // file left out keeps all its generations; the others are backed up.
  std::vector<bool> leaveOut(kWorkFileKinds, false);
  for (int kind = first; kind <= last && kind < kWorkFileKinds; ++kind) {
    if (kind < 0) continue;
    SetWorkFile(kind);
    if (WorkFileDamaged(kind)) {
      // Its damage was told when it was opened; its generations stay.
      leaveOut[size_t(kind)] = true;
      report.LeftOut.push_back(Paths.WorkFilePath.str());
      WriteTraceLine("BackupLeftOut \"" + Paths.WorkFilePath.str() + "\"  damaged");
    } else if (WorkFileTooLarge() && !ConfirmLargeWorkFile()) leaveOut[size_t(kind)] = true;
    else if (WorkFileShrank(kind, mode) && !ConfirmShrunkWorkFile()) leaveOut[size_t(kind)] = true;
  }

  bool failed = false;
  const auto backUpKind = [&](int kind) {
    if (kind < 0 || leaveOut[size_t(kind)]) return;
    SetWorkFile(kind);
    const std::string work = Paths.WorkFilePath.str();
    BackupPrefix = "BA";
    BackupBaseName = platform::JoinPath(backupDir, PathName(work));
    if (!Rotate(names, report, mode, work, BackupBaseName, BackupPrefix.str())) {
      failed = true;
    } else if (kind == 0 && mode != kBackupOnDemand && platform::FileExists(work)) {
      // Generation 1 of the configuration marks the day of the run: it
      // takes the day it was made, so a second run that day does nothing.
      StampWithClock(GenerationPath(names, BackupBaseName, "BA", '1'));
    }
  };
  // A run over everything backs the configuration up last: its generation 1
  // marks the day's run as done, so a run that was interrupted (the copy of
  // the program killed) is not taken for done and runs again.
  for (int kind = first; kind <= last && kind < kWorkFileKinds; ++kind)
    if (!(everything && kind == 0)) backUpKind(kind);

  if (everything) {
    struct FileSet {
      const char* subdir;  // below the data and the backup directory; empty = none
      const char* mask;
      const char* prefix;
    };
    static constexpr FileSet kSets[] = {
        {"PROJPLAN", "*.DAP", "BA"}, {"PROJNOTE", "*.DAN", "BA"}, {"PROJNOTE", "*.DAI", "IA"},
        {"PROJNOTE", "*.DAW", "WA"}, {"", "*.DAX", "XA"},
    };
    for (const FileSet& set : kSets) {
      const std::string sub = set.subdir;
      const std::string from = sub.empty() ? dataDir : platform::DataFilePath(dataDir, sub);
      const std::string to = sub.empty() ? backupDir : platform::JoinPath(backupDir, sub);
      std::vector<std::string> files;
      const IoStatus listed = platform::ListFiles(from, set.mask, files);
      if (!listed.ok()) {
        // A folder not made yet holds nothing to back up; one that cannot be
        // read leaves the run incomplete.
        if (listed.code != platform::kIoPathNotFound && listed.code != platform::kIoFileNotFound) {
          ShowCopyFailure(report, listed, from);
          failed = true;
        }
        continue;
      }
      for (const std::string& name : files) {
        Paths.WorkFilePath = platform::JoinPath(from, name);
        BackupPrefix = set.prefix;
        BackupBaseName = platform::JoinPath(to, name);
        if (!Rotate(names, report, mode, platform::JoinPath(from, name), BackupBaseName, set.prefix)) failed = true;
      }
    }
  }
  // A run that failed leaves the configuration's generations (and so the
  // mark of a finished run) as they were: the next run makes the day's
  // backup again.
  if (everything && !failed) backUpKind(0);
  return failed ? BackupRun::kIncomplete : BackupRun::kMade;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

std::string BackupDirectory() {
  if (!Paths.BackupDir.empty()) return Paths.BackupDir.str();
  return platform::JoinPath(Paths.DataDir.view(), "BACKUP");
}

std::string FindDataFile(std::string_view path) {
  const std::string_view name = PathName(path);
  if (!platform::IsPlainFileName(name)) return std::string(path);
  const std::string found = platform::FindFileNoCase(PathDir(path), name);
  return found.empty() ? std::string(path) : found;
}

int FileDayNumber(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.exists) return 0;
  platform::LocalDateTime t;
  if (!platform::LocalFromEpochMs(info.mtime_ms, t)) return 0;
  return DayNumberOfDate(t.year, t.month, t.day);
}

std::string BackupFileName(std::string_view base, std::string_view prefix, char generation) {
  return platform::DataFilePath(PathDir(base), GenerationName(PathName(base), prefix, generation));
}

// ---------------------------------------------------------------------------
// The daily configuration copies

void DailyConfigCopy() {
  const std::string dir = Paths.DataDir.str();
  const std::string daf = platform::DataFilePath(dir, "CFGMAIN.DAF");
  const std::string bak = platform::DataFilePath(dir, "CFGMAIN.BAK");
  const std::string bac = platform::DataFilePath(dir, "CFGMAIN.BAC");
  if (platform::FileExists(bak) && !platform::IsSymbolicLink(bak) && FileDayNumber(bak) >= State.Today) return;
  // Nothing is copied through a link: the configuration's own is told; a
  // link in place of a copy is not moved down but replaced below.
  if (TellLinkedFile(daf)) return;
  // When the older copy cannot be moved down, .BAK is kept as it is rather
  // than overwritten: the two copies stay of two different days.
  if (platform::FileExists(bak) && !platform::IsSymbolicLink(bak)) {
    const IoStatus s = platform::CopyFileAtomic(bak, bac);
    if (!s.ok()) {
      ReportIOError(s, "DCC-BAC");
      return;
    }
  }
  if (platform::FileExists(daf)) {
    const IoStatus s = platform::CopyFileAtomic(daf, bak);
    if (!s.ok()) ReportIOError(s, "DCC-BAK");
  }
}

bool RestoreMainConfig(char code) {
  const std::string target = FindDataFile(Paths.MainConfigPath.view());
  const std::string dir(PathDir(target));
  const std::string_view name = PathName(target);
  const std::string stem(name.substr(0, name.size() >= 3 ? name.size() - 3 : 0));
  // A copy that is no configuration record (a file of other bytes) is no
  // copy to restore from.
  const auto usable = [](const std::string& copy) {
    return platform::FileExists(copy) && !MainConfigFileFailsChecks(copy);
  };
  std::string source = platform::DataFilePath(dir, stem + "BAK");
  if (!usable(source)) source = platform::DataFilePath(dir, stem + "BAC");
  if (!usable(source)) return false;

  // Under the writers' lock, so that a configuration another station writes
  // meanwhile is not replaced by the older copy.
  Lock("MCFG", "MCFG - RstrMCFG");
  if (LockBusy != 0) return false;
  bool restored = false;
  const std::string tag = std::string("   ") + code;
  if (ReadsWhole(target, TMainConfig::kSize) && !MainConfigFileFailsChecks(target)) {
    // It reads whole now: it is the current configuration and stays.
    WriteTraceLine(tag + " KeepMCFG  " + target + "  reads whole");
  } else {
    platform::FileInfo info;
    const int64_t size = platform::GetFileInfo(target, info).ok() && info.exists ? info.size : -9;
    // A file of other bytes in its place is kept aside for a look.
    if (MainConfigFileFailsChecks(target)) (void)PutAside(target);
    const IoStatus copied = platform::CopyFileAtomic(source, target);
    WriteTraceLine(tag + " RestoreMCFG  " + source + "->" + target + "    Cls:Del:Cpy[0:0:" +
                   std::to_string(copied.code) + "]  sz=" + std::to_string(size));
    if (copied.ok()) {
      restored = true;
      MakeWritable(target);
      // The settings changed since the copy was made are gone: the user
      // is told which copy the configuration now holds.
      Beep();
      ShowDialog(GetText(3096) + target + GetText(3097) + std::string(PathName(source)) + " (" +
                     FormatDate(FileDayNumber(source), false, false) +
                     ")" + GetText(3098),
                 0, GetText(29));
    } else if (ShowDialog(GetText(1720) + target + GetText(1721), 0, GetText(407), GetText(408), {}, 2) == 2) {
      ConfigFatal();
    }
  }
  Unlock("MCFG");
  return restored;
}

void ConfigFatal() {
  Beep();
  ShowDialog(GetText(1995) + BackupDirectory() + GetText(1996) + Paths.MainConfigPath.str() + GetText(1997), 0,
             GetText(29));
  State.FatalStop = true;
}

// ---------------------------------------------------------------------------
// Work files

void SetWorkFile(int kind) {
  static constexpr const char* kFixed[] = {"CFGMAIN.DAF", nullptr,       nullptr,       nullptr,
                                           "PHONBOOK.DAF", "PAYEE.DAF",  "LOCATE.DAF",  "MESSAGE.DAF",
                                           "MESSARC.DAF",  "ACCT.DAF",   "CATGRY.DAF",  "MEMO.DAF"};
  const std::string dir = Paths.DataDir.str();
  std::string path;
  if (kind == 1) {
    path = Paths.SchedPath.str();
  } else if (kind == 2) {
    path = Paths.LogPath.str();
  } else if (kind == 3) {
    path = Paths.ProjPath.str();
  } else if (kind >= 0 && kind < 12) {
    path = JoinUpperPath(dir, kFixed[kind]);
  } else if (kind >= 12 && kind < kWorkFileKinds) {
    const std::string who = platform::SafeNamePart(MainConfig.EmployeeInitials[size_t(kind - 12)].view());
    // An empty slot names a file that never exists, so nothing is copied.
    path = who.empty() ? platform::JoinPath(dir, "@.@") : JoinUpperPath(dir, "MEMO" + who + ".DAF");
  }
  Paths.WorkFilePath = path.empty() ? path : FindDataFile(path);
}

bool WorkFileTooLarge() {
  const std::string work = Paths.WorkFilePath.str();
  platform::FileInfo info;
  if (work.empty() || !platform::GetFileInfo(work, info).ok() || !info.is_regular) return false;
  if (info.size < kSuspectWorkFileSize) return false;
  const std::string ba1 = BackupFileName(platform::JoinPath(BackupDirectory(), PathName(work)), "BA", '1');
  platform::FileInfo backup;
  return platform::GetFileInfo(ba1, backup).ok() && backup.is_regular && backup.size <= kPlausibleBackupSize;
}

bool WorkFileDamaged(int kind) {
  const std::string work = Paths.WorkFilePath.str();
  if (work.empty() || !platform::FileExists(work)) return false;
  // A file cut short of its records: what it still holds is less than its
  // last backup, which must stay. (A file with a piece of a record at its
  // end holds its records and is backed up.)
  if (kind == 1 || kind == 2) return RecordFileDamage(work, kCalRecordSize) == TRecordFileDamage::kShorterThanIndex;
  if (kind >= 3 && kind <= 5)
    return RecordFileDamage(work, int(TCardRecord::kSize)) == TRecordFileDamage::kShorterThanIndex;
  return false;
}

bool WorkFileShrank(int kind, char mode) {
  int64_t header = 0;  // what the file holds when it holds nothing
  if (kind == 1 || kind == 2) header = int64_t(TEventRecord::kSize);
  else if (kind >= 3 && kind <= 5) header = int64_t(TCardRecord::kSize);
  else if (kind >= 6 && kind <= 8) header = int64_t(TBoardRecord::kSize);
  else if (kind > 10) return false;  // a memo may be emptied by its user
  const std::string work = Paths.WorkFilePath.str();
  platform::FileInfo info;
  if (work.empty() || !platform::GetFileInfo(work, info).ok() || !info.is_regular || info.size > header) return false;
  const std::string newest = BackupFileName(platform::JoinPath(BackupDirectory(), PathName(work)), "BA",
                                            mode == kBackupOnDemand ? '0' : '1');
  platform::FileInfo backup;
  return platform::GetFileInfo(newest, backup).ok() && backup.is_regular && backup.size > header;
}

bool ConfirmShrunkWorkFile() {
  Beep();
  const std::string text = std::string(PathName(Paths.WorkFilePath.view())) + GetText(2070) + GetText(2074) +
                           GetText(2075);
  if (IsMainUser()) return ShowDialog(text + GetText(2071), 0, GetText(407), GetText(408), {}, 2) == 1;
  ShowDialog(text, 0, GetText(29));
  return false;
}

bool ConfirmLargeWorkFile() {
  Beep();
  const std::string text = std::string(PathName(Paths.WorkFilePath.view())) + GetText(2073) + GetText(2074) +
                           GetText(2075);
  if (IsMainUser()) return ShowDialog(text + GetText(2071), 0, GetText(407), GetText(408), {}, 2) == 1;
  ShowDialog(text, 0, GetText(29));
  return false;
}

bool RotateBackups(char mode) {
  BackupNames names;
  TBackupReport report;
  return Rotate(names, report, mode, Paths.WorkFilePath.str(), BackupBaseName, BackupPrefix.str());
}

bool BackupFailed(BackupRun run) {
  return run == BackupRun::kIncomplete || run == BackupRun::kDirUnusable || run == BackupRun::kLockFailed;
}

BackupRun BackupAllFiles(char mode, int which, TBackupReport* given) {
  TBackupReport own;
  TBackupReport& report = given != nullptr ? *given : own;
  report = TBackupReport{};
  IoStatus lockFailure;
  Lock("BAK", "BACKUP", lockFailure);
  if (LockBusy != 0) {
    // The lock file could not be written (reported), or the wait was given
    // up: another station is backing up.
    if (!lockFailure.ok()) {
      report.Run = BackupRun::kLockFailed;
      report.FailedFile = LockFilePath("BAK");
      report.Failure = lockFailure;
    } else {
      report.Run = BackupRun::kLockBusy;
    }
    return report.Run;
  }
  report.Run = RunBackup(mode, which, report);
  Unlock("BAK");
  return report.Run;
}

std::string PendingBackupNotice() {
  if (MainConfig.LastDayUsed == State.Today) return {};
  return Switches.DailyBackup ? GetText(3090) : GetText(1940);
}

std::string BackupFailureText(const TBackupReport& r) {
  std::string line(PathName(r.FailedFile));
  std::string cause = IOCauseText(platform::CauseOf(r.Failure));
  if (cause.empty() && !r.Failure.ok()) cause = r.Failure.Describe();
  if (!cause.empty()) line += " - " + cause;
  return line;
}

std::string DailyBackupNotice(const TBackupReport& r) {
  if (BackupFailed(r.Run)) return GetText(3091) + BackupFailureText(r);
  if (r.Run == BackupRun::kLockBusy) return GetText(1940);
  if (r.LeftOut.empty()) return GetText(1802);
  std::string names;
  for (const std::string& file : r.LeftOut) names += (names.empty() ? "" : ", ") + std::string(PathName(file));
  return GetText(3093) + names + GetText(3094);
}

}  // namespace calvenor
