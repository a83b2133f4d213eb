// File maintenance: the restore of a backup generation.

#include <memory>
#include <string>
#include <vector>

#include "admin/filemnt.h"
#include "core/accounts.h"
#include "core/backups.h"
#include "core/board.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/password.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/rebuild.h"
#include "core/reindex.h"
#include "core/setswap.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/station.h"

namespace calvenor {

using platform::IoStatus;

std::function<bool()> RestorePasswordCheck = [] {
  // The main user's own password, when one is set, asked again: the restore
  // replaces every file of the office.
  if (!PasswordStored()) return true;
  return RecheckPassword();
};

namespace {

constexpr int kWorkFiles = 62;

// The record length of work file `kind`, or 0 for a file of no fixed
// records (the memos).
size_t RecordLengthOf(int kind) {
  switch (kind) {
    case 0: return TMainConfig::kSize;
    case 1:
    case 2: return TEventRecord::kSize;
    case 3:
    case 4:
    case 5: return TCardRecord::kSize;
    case 6:
    case 7:
    case 8: return TBoardRecord::kSize;
    case 9: return TAccountRecord::kSize;
    default: return 0;
  }
}

// True when a backup copy reads as a file of its kind: the configuration
// whole, a record file a whole number of records, event and card records
// each ending with the record-end marker.
bool BackupLooksWhole(int kind, const std::string& path) {
  const size_t len = RecordLengthOf(kind);
  if (len == 0) return platform::FileExists(path);
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, size_t(1) << 40).ok()) return false;
  if (kind == 0) return bytes.size() == len;
  if (bytes.size() % len != 0) return false;
  if (kind >= 1 && kind <= 5)
    for (size_t at = len; at <= bytes.size(); at += len)
      if (std::string_view(bytes).substr(at - kRecordEndMarker.size(), kRecordEndMarker.size()) != kRecordEndMarker)
        return false;
  return true;
}

std::string CopyFailure(const IoStatus& st, const std::string& path, int text) {
  return GetText(1726) + std::to_string(st.code) + ": \"" + path + GetText(text);
}

struct TRestoreFile {
  int Kind = 0;
  std::string Data;    // the data file
  std::string Backup;  // its copy of the generation restored
  std::string Safety;  // its BA9 copy
  std::string Staged;  // the backup copy staged beside the data file
  // An event file and the companions built from its staged copy, put in
  // place together.
  std::unique_ptr<TSetSwap> Set;
};

}  // namespace

bool RestoreFromBackup(int generation) {
  // Only the main user restores; an office without a main user (one person
  // working alone) lets its user restore, as it lets them run the other file
  // commands.
  const std::string mainUser = TrimStr(MainConfig.MainUserInitials.view());
  if (!mainUser.empty() && mainUser != TrimStr(State.CurrentUserInitials.view())) return false;
  if (generation < 0 || generation > 4) return false;
  const char gen = char('0' + generation);
  ScopedRestore logMode(State.LogMode);
  ScopedLocks locks;
  for (const char* name : {"BAK", "SCHED", "LOG", "PROJ", "MEMOLK", "LOCATELK"})
    if (!locks.Take(name, "RSTOR !!")) return false;

  const std::string backupDir = BackupDirectory();
  const std::string marker = BackupFileName(platform::JoinPath(backupDir, "CFGMAIN.DAF"), "BA", gen);
  if (!platform::FileExists(marker)) {
    ShowDialog(GetText(1737), 1, GetText(29));
    return false;
  }
  const int32_t markerDay = FileDayNumber(marker);
  std::string ask = GetText(1779) + GetText(1780) + "\r\n\r\n" + GetText(generation == 0 ? 1865 : 1736) + " " +
                    TraceDateText(markerDay) + "?";
  if (ShowDialog(ask, 3, GetText(407), GetText(408), {}, 2) != 1) return false;
  if (ShowDialog(GetText(1748) + GetText(1750) + "\r\n\r\n" + GetText(1749), 3, GetText(407), GetText(408), {}, 2) != 1)
    return false;
  if (!RestorePasswordCheck()) return false;

  // The generation is checked whole before anything changes.
  std::vector<TRestoreFile> files;
  for (int kind = 0; kind < kWorkFiles; ++kind) {
    SetWorkFile(kind);
    TRestoreFile f;
    f.Kind = kind;
    f.Data = FindDataFile(Paths.WorkFilePath.view());
    if (PathName(f.Data) == "@.@") continue;
    const std::string base = platform::JoinPath(backupDir, PathName(f.Data));
    f.Backup = BackupFileName(base, "BA", gen);
    f.Safety = BackupFileName(base, "BA", '9');
    if (platform::FileExists(f.Backup) && !BackupLooksWhole(kind, f.Backup)) {
      ShowDialog(GetText(2322) + " \"" + f.Backup + "\"", 1, GetText(29));
      return false;
    }
    files.push_back(std::move(f));
  }
  // Staged: each backup copied beside its data file under a name of this
  // run (what a run that died left is swept away later), so that the swap is
  // a rename on one file system; an event file with the companions of its
  // records.
  const auto dropStaged = [&] {
    for (TRestoreFile& f : files) {
      if (f.Set) f.Set->Abort();
      else if (!f.Staged.empty()) (void)platform::DeleteFile(f.Staged);
    }
  };
  for (TRestoreFile& f : files) {
    if (!platform::FileExists(f.Backup)) continue;
    const bool eventFile = f.Kind == 1 || f.Kind == 2;
    const std::string staged =
        eventFile ? TSetSwap::StagingPathFor(f.Data) : platform::ProcessTempPath(f.Data);
    IoStatus st = platform::CopyFileAtomic(f.Backup, staged);
    if (st.ok() && eventFile) {
      f.Set = std::make_unique<TSetSwap>(f.Data);
      f.Set->Adopt(staged, f.Data);
      st = StageCalendarCompanions(staged, f.Data, *f.Set);
    } else if (!st.ok()) {
      (void)platform::DeleteFile(staged);
    }
    if (!st.ok()) {
      ShowDialog(CopyFailure(st, f.Data, 1728), 1, GetText(29));
      dropStaged();
      return false;
    }
    f.Staged = staged;
  }
  // The safety generation: the restore goes on only when every current file
  // was kept. A restore that did not finish (a file could not be put in
  // place, or the run was cut short) leaves its mark in the backup
  // directory: the files it had put in place are no longer the office's
  // files as they were, so the safety generation it made stays as it is
  // until a restore ends whole.
  const std::string unfinished = platform::JoinPath(backupDir, "RESTORE.RUN");
  if (!platform::FileExists(unfinished)) {
    for (const TRestoreFile& f : files) {
      if (platform::FileExists(f.Safety)) (void)platform::DeleteFile(f.Safety);
      if (!platform::FileExists(f.Data)) continue;
      const IoStatus st = platform::CopyFileAtomic(f.Data, f.Safety);
      if (!st.ok()) {
        ShowDialog(CopyFailure(st, f.Data, 1727), 1, GetText(29));
        dropStaged();
        return false;
      }
    }
    if (const IoStatus st = platform::ReplaceFile(unfinished, {}); !st.ok()) {
      ShowDialog(CopyFailure(st, unfinished, 1727), 1, GetText(29));
      dropStaged();
      return false;
    }
  }
  // A file that could not be put in place is named; the restore goes on
  // with the others and ends as not done.
  bool complete = true;
  for (TRestoreFile& f : files) {
    if (f.Staged.empty()) continue;
    const IoStatus st = f.Set ? f.Set->Commit() : platform::RenameFile(f.Staged, f.Data);
    if (!st.ok()) {
      ShowDialog(CopyFailure(st, f.Data, 1728), 1, GetText(29));
      complete = false;
    }
    f.Staged.clear();
  }

  // Plans, notes and text databases of the generation replace the files of
  // their names; files only the data directory has stay.
  struct Family {
    const char* subdir;
    const char* prefix;
    const char* ext;
  };
  static constexpr Family kFamilies[] = {
      {"PROJPLAN", "BA", "DAP"}, {"PROJNOTE", "BA", "DAN"}, {"PROJNOTE", "IA", "DAI"},
      {"PROJNOTE", "WA", "DAW"}, {"", "XA", "DAX"},
  };
  for (const Family& fam : kFamilies) {
    const std::string sub = fam.subdir;
    const std::string from = sub.empty() ? backupDir : platform::JoinPath(backupDir, sub);
    const std::string to = sub.empty() ? Paths.DataDir.str() : platform::DataFilePath(Paths.DataDir.view(), sub);
    std::vector<std::string> names;
    if (!platform::ListFiles(from, std::string("*.") + fam.prefix + gen, names).ok()) continue;
    for (const std::string& name : names) {
      const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
      if (!platform::IsSafeNamePart(stem)) continue;  // a name no backup run makes
      const std::string target = platform::DataFilePath(to, stem + "." + fam.ext);
      const IoStatus st = platform::CopyFileAtomic(platform::JoinPath(from, name), target);
      if (!st.ok()) {
        ShowDialog(CopyFailure(st, target, 1728), 1, GetText(29));
        complete = false;
      }
    }
  }

  // The companions of the restored records.
  const TMaintRun run;
  (void)ReindexEventFile(Paths.SchedPath.view(), run);
  {
    ScopedRestore batch(State.BatchRunActive, true);
    const int32_t day = State.SelectedDay;
    for (const std::string& log : LogsToSweep(Paths.DataDir.view(), day - 90, day + 70, day - 150))
      (void)ReindexEventFile(log, run);
  }
  (void)ReindexCardFiles();
  (void)ReindexBoardArchive();

  if (complete) (void)platform::DeleteFile(unfinished);
  (void)WriteTraceLine(std::string("DataRestore") + gen + "  " + TraceTail());
  (void)ReadMainConfig("RestoreData");
  return complete;
}

}  // namespace calvenor
