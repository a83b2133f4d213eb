#include "core/cfgstore.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/backups.h"
#include "core/bytes.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

bool ConfigReadOK = false;
int64_t ConfigFileSize = -9;
bool SetupMode = false;
bool PersonalConfigWriteHeld = false;
DesktopDefaults ConfigDesktop;

std::function<void(int milliseconds)> ConfigRetryWait = [](int milliseconds) { Delay(uint16_t(milliseconds)); };

namespace {

using platform::File;
using platform::IoStatus;
using platform::OpenMode;

// A missing file is told apart from one whose state cannot be seen (a
// network error, no permission): only a missing file may be created anew.
enum class PathState { kMissing, kPresent, kUnknown };

PathState StateOf(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok()) return PathState::kUnknown;
  return info.exists ? PathState::kPresent : PathState::kMissing;
}

std::string Tag(std::string_view source) { return std::string(source.substr(0, kSourceTagLength)); }

std::string MainConfigFile() { return FindDataFile(Paths.MainConfigPath.view()); }
std::string PersonalConfigFile() { return FindDataFile(Paths.PersonalConfigPath.view()); }

// One attempt at reading the one record of a configuration file.
struct RecordAttempt {
  IoStatus open;     // the open's status
  IoStatus read;     // the read's status (only after a successful open)
  IoStatus close;    // the close's status
  int64_t size = -9;  // the file's size, -9 when it could not be opened
  bool damaged = false;  // read whole, but the record fails its checks
};

// The checks a configuration record passes when it is one: every short
// string within its capacity (a file of other bytes almost never is), and
// for the personal record a window layout the main window has.
bool RecordPasses(const TMainConfig& c) { return ShortStringsWithinCapacity(c); }
bool RecordPasses(const TPersonalConfig& c) { return ShortStringsWithinCapacity(c) && c.ScreenState <= 2; }

template <class R>
RecordAttempt ReadRecordFile(const std::string& path, R& record) {
  RecordAttempt a;
  File f;
  a.open = f.Open(path, OpenMode::kRead);
  if (a.open.IsLink()) (void)TellLinkedFile(path);  // never read through; told once
  if (!a.open.ok()) return a;
  int64_t size = 0;
  if (f.Size(size).ok()) a.size = size;
  std::array<uint8_t, R::kSize> buf{};
  a.read = f.ReadAt(0, buf.data(), buf.size());
  // The buffer changes only when the whole record was read and passes its
  // checks.
  if (a.read.ok()) {
    const R read = DecodeRecord<R>(buf.data());
    if (RecordPasses(read)) record = read;
    else a.damaged = true;
  }
  a.close = f.Close();
  return a;
}

// True when the record file at `path` reads whole but fails its checks.
template <class R>
bool RecordFileFailsChecks(const std::string& path) {
  R scratch;
  return ReadRecordFile(path, scratch).damaged;
}

}  // namespace

std::string PutAside(const std::string& path) {
  const std::string_view name = PathName(path);
  const size_t dot = name.find('.');
  const std::string bad =
      platform::DataFilePath(PathDir(path), std::string(dot == std::string_view::npos ? name : name.substr(0, dot)) + ".BAD");
  const IoStatus st = platform::RenameFile(path, bad);
  WriteTraceLine("PutAside \"" + path + "\" -> \"" + bad + "\"  " + st.Describe());
  return st.ok() ? bad : std::string();
}

namespace {

std::string ShortDate(int day) { return FormatDate(day, false, false); }
std::string ClockText() { return FormatTime(LocalTimeHHMM(), true, true, false); }

// The fields of the repair trace lines: initials, today, the time and the level.
std::string WorkFields(int level) {
  return State.CurrentUserInitials.str() + "  " + ShortDate(State.Today) + " : " + ClockText() +
         "  Lvl=" + std::to_string(level);
}

template <class R>
IoStatus ReplaceWithRecord(const std::string& path, const R& record) {
  const auto bytes = EncodeRecord(record);
  return platform::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The file holds exactly the record's bytes (read whole; a file of another
// size, or one that cannot be read, does not).
template <class R>
bool FileHoldsRecord(const std::string& path, const R& record) {
  std::string content;
  if (!platform::ReadWholeFile(path, content, R::kSize + 1).ok() || content.size() != R::kSize) return false;
  const auto bytes = EncodeRecord(record);
  return std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(content.data()));
}

// Writes MainConfig while the caller holds "MCFG".
bool WriteMainConfigHeld(const std::string& tag) {
  const std::string path = MainConfigFile();
  const IoStatus s = ReplaceWithRecord(path, MainConfig);
  platform::FileInfo info;
  ConfigFileSize = platform::GetFileInfo(path, info).ok() && info.exists ? info.size : -9;
  ReportIOError(s, ("WMCfgf:  " + tag).substr(0, 24));
  if (MainConfig.TraceLog != 0)
    WriteTraceLine("WriteMCFG " + ConfigTraceStamp() + "  Src=" + tag + "  Sz=" + std::to_string(ConfigFileSize));
  MakeWritable(path);
  return s.ok();
}

// The read with its retries and repairs; the caller holds "MCFG" when the
// read is to be under the lock.
bool ReadMainConfigBody(const std::string& tag) {
  const bool traceWas = MainConfig.TraceLog != 0;
  ConfigReadOK = false;
  int lastCode = 0;
  std::string path;
  for (int n = 1;; ++n) {
    path = MainConfigFile();
    const RecordAttempt a = ReadRecordFile(path, MainConfig);
    ConfigFileSize = a.size;
    char restoreCode = '1';
    if (!a.open.ok()) {
      lastCode = a.open.code;
      WriteTraceLine("CantReset " + ConfigTraceStamp() + "  Src=" + tag + "  Attmpt=" + std::to_string(n) +
                     "  ERR=" + std::to_string(a.open.code));
    } else if (a.read.ok() && !a.damaged) {
      ConfigReadOK = true;
      lastCode = a.close.code;
      break;
    } else if (a.read.ok()) {
      // Read whole, but no configuration record: never taken into the
      // buffer; restored from a daily copy that is one, else given up.
      restoreCode = '2';
      WriteTraceLine(" BadMCFG " + ConfigTraceStamp() + "  Src=" + tag + "  Attmpt=" + std::to_string(n) +
                     "  Sz=" + std::to_string(a.size));
      if (n % kConfigRestoreEvery == 0) {
        if (!RestoreMainConfig(restoreCode)) break;
        continue;
      }
      ConfigRetryWait(kConfigRetryMs);
      continue;
    } else {
      restoreCode = '2';
      lastCode = a.read.code;
      WriteTraceLine(" CantRead " + ConfigTraceStamp() + "  Src=" + tag + "  Attmpt=" + std::to_string(n) + "  ERR[" +
                     std::to_string(a.read.code) + "]  Sz=" + std::to_string(a.size));
    }

    // The attempts end after a bounded time: the user has then been asked
    // several times, and a caller that needs the record stops the start.
    if (n >= kConfigReadAttemptLimit) {
      WriteTraceLine("GiveUpMCFG " + ConfigTraceStamp() + "  Src=" + tag + "  Attmpt=" + std::to_string(n));
      break;
    }
    if (n % kConfigRestoreEvery != 0) {
      ConfigRetryWait(kConfigRetryMs);
      continue;
    }
    if (StateOf(path) == PathState::kMissing) {
      lastCode = 0;
      break;
    }
    if (n % kConfigAskEvery == 0) {
      const int answer = ShowDialog(GetText(1720) + path + GetText(1721), 0, GetText(407), GetText(408), {}, 1);
      if (answer != 1) {
        ConfigFatal();
        lastCode = 0;
        break;
      }
      RestoreMainConfig(restoreCode);
      continue;
    }
    // A file that opens but has stayed shorter than its record through
    // every attempt so far is damaged, not being replaced (writers replace
    // it whole in one step): it is restored. A file that cannot be opened
    // or read for another reason is left to the user's question.
    if (restoreCode == '2' && a.size >= 0 && a.size < int64_t(TMainConfig::kSize)) {
      RestoreMainConfig(restoreCode);
      continue;
    }
    ConfigRetryWait(kConfigRetryMs);
  }

  if (MainConfig.RecurFactor.value() == 0.0) MainConfig.RecurFactor = Real48(1.0);
  ReportIOError(lastCode, "RMCfg:  " + tag);
  if (traceWas) {
    WriteTraceLine("ReadMCFG  " + ConfigTraceStamp() + "  Src=" + tag +
                   "  FileRet=" + (ConfigReadOK ? "TRUE" : "FALSE"));
  }
  MakeWritable(path);
  return ConfigReadOK;
}

// True when a personal file opens but is shorter than its record.
bool PersonalFileShort(const std::string& path) {
  File f;
  if (!f.Open(path, OpenMode::kRead).ok()) return false;
  int64_t size = 0;
  return f.Size(size).ok() && size < int64_t(TPersonalConfig::kSize);
}

void CopyEventTypeNames() {
  Tables.EventTypeNames[etToDo - 1] = MainConfig.EventTypeName1;
  Tables.EventTypeNames[etMeeting - 1] = MainConfig.EventTypeName2;
  Tables.EventTypeNames[etOvernight - 1] = MainConfig.EventTypeName3;
}

}  // namespace

bool MainConfigFileFailsChecks(const std::string& path) { return RecordFileFailsChecks<TMainConfig>(path); }

std::string ConfigTraceStamp() {
  return PadStr(State.CurrentUserInitials.view(), -3) + " " + PadStr(ShortDate(State.Today), -9) + " : " +
         PadStr(ClockText(), 6) + " lastDate=" + PadStr(ShortDate(MainConfig.LastDayUsed), -9) +
         PadStr(" Prsn1=\"" + MainConfig.EmployeeInitials[0].str() + "\"", 12);
}

// ---------------------------------------------------------------------------
// The personal record

bool ReadPersonalConfig() {
  ConfigReadOK = false;
  const RecordAttempt a = ReadRecordFile(PersonalConfigFile(), PersonalConfig);
  if (!a.open.ok()) return false;
  if (a.read.ok() && !a.damaged) {
    ConfigReadOK = true;
    PersonalConfigWriteHeld = false;
  }
  ReportIOError(a.close, "RPCfg");
  return ConfigReadOK;
}

bool WritePersonalConfig() {
  const std::string path = PersonalConfigFile();
  if (PersonalConfigWriteHeld) {
    WriteTraceLine("HeldPCfg " + ConfigTraceStamp() + "  " + path);
    return false;
  }
  const IoStatus s = ReplaceWithRecord(path, PersonalConfig);
  ReportIOError(s, "WPCfg");
  MakeWritable(path);
  return s.ok();
}

void WorkPersonalConfig(int level) {
  if (level == 2) {
    WritePersonalConfig();
  } else {
    ReadPersonalConfig();
    if (!ConfigReadOK && level > 1) {
      const std::string path = PersonalConfigFile();
      // An existing file that could not be read is tried again: a network
      // hiccup or a copy in progress must not cost the user's settings. One
      // that reads whole but is no settings record is not read again.
      bool garbage = RecordFileFailsChecks<TPersonalConfig>(path);
      for (int n = 2; !garbage && n <= kPersonalReadAttempts && StateOf(path) != PathState::kMissing; ++n) {
        ConfigRetryWait(kConfigRetryMs);
        if (ReadPersonalConfig()) break;
        garbage = RecordFileFailsChecks<TPersonalConfig>(path);
      }
      if (!ConfigReadOK) {
        const bool missing = StateOf(path) == PathState::kMissing;
        const bool damaged = !missing && (garbage || PersonalFileShort(path));
        InitPersonalConfig(ConfigDesktop);
        if (damaged) {
          // Kept aside for a look; the user is told his settings start anew.
          const std::string bad = PutAside(path);
          if (!bad.empty())
            ShowDialog(GetText(2938) + path + GetText(2939) + std::string(PathName(bad)) + GetText(2940), 0, GetText(29));
        }
        if (missing || damaged) {
          SetupMode = true;
          PersonalConfigWriteHeld = false;
          WritePersonalConfig();
        } else {
          // The user's file is there but cannot be read: run on defaults
          // without writing them over it.
          PersonalConfigWriteHeld = true;
        }
      }
    }
  }
  MakeWritable(PersonalConfigFile());
}

// ---------------------------------------------------------------------------
// The office record

bool ReadMainConfig(std::string_view source) {
  const std::string tag = Tag(source);
  // The lock taken here is released here, whatever the record read says.
  const bool underLock = MainConfig.ReadUnderLock != 0;
  if (underLock) {
    Lock("MCFG", "RMCfg - " + tag);
    if (LockBusy != 0) return ConfigReadOK;
  } else {
    LockBusy = 0;
  }
  ReadMainConfigBody(tag);
  if (underLock) Unlock("MCFG");
  return ConfigReadOK;
}

bool RereadMainConfigFor(std::string_view person, std::string_view source) {
  std::string content;
  const std::string path = MainConfigFile();
  if (person.empty() || !platform::ReadWholeFile(path, content, TMainConfig::kSize + 1).ok() ||
      content.size() != TMainConfig::kSize)
    return false;
  const TMainConfig onDisk = DecodeRecord<TMainConfig>(reinterpret_cast<const uint8_t*>(content.data()));
  bool known = false;
  for (const auto& e : onDisk.EmployeeInitials) known = known || e.view() == person;
  for (const auto& g : onDisk.GroupCodes) known = known || g.view() == person;
  if (!known || !ReadMainConfig(source)) return false;
  State.CurrentUserSlot = 0;
  for (size_t i = 0; i < MainConfig.EmployeeInitials.size(); ++i)
    if (!State.CurrentUserInitials.empty() && MainConfig.EmployeeInitials[i] == State.CurrentUserInitials)
      State.CurrentUserSlot = int(i) + 1;
  return true;
}

bool WriteMainConfig(std::string_view source) {
  const std::string tag = Tag(source);
  Lock("MCFG", "MCFG - " + tag);
  if (LockBusy != 0) return false;
  const bool ok = WriteMainConfigHeld(tag);
  Unlock("MCFG");
  return ok;
}

bool UpdateMainConfig(std::string_view source, const std::function<void(TMainConfig&)>& change) {
  const std::string tag = Tag(source);
  Lock("MCFG", "MCFG - " + tag);
  if (LockBusy != 0) return false;
  bool ok = ReadMainConfigBody(tag);
  if (ok) {
    change(MainConfig);
    // A change that leaves the file's bytes as they are is not written: every
    // start stores its values this way, and a replace flushes the disk.
    if (!FileHoldsRecord(MainConfigFile(), MainConfig)) ok = WriteMainConfigHeld(tag);
  }
  Unlock("MCFG");
  return ok;
}

void WorkMainConfig(int level) {
  // Copies are consumed as they are tried (.BAK, then .BAC by way of .BAK),
  // so a few passes try every copy; a copy that cannot even be written
  // must not keep the start going round.
  constexpr int kRepairPasses = 4;
  const std::string lvl = std::to_string(level);
  std::string putAside;  // where a damaged configuration was kept
  if (level != 2) {
    State.FatalStop = false;
    // A file that reads whole but is no configuration record is put aside
    // at the start; the repair below puts a daily copy (one that is a
    // record) or the defaults in its place, and the user is told.
    if (level >= 3) {
      const std::string daf = MainConfigFile();
      Lock("MCFG", "MCFG - BadMCFG");
      if (LockBusy == 0) {
        if (RecordFileFailsChecks<TMainConfig>(daf)) putAside = PutAside(daf);
        for (const char* copy : {"CFGMAIN.BAK", "CFGMAIN.BAC"}) {
          const std::string path = platform::DataFilePath(Paths.DataDir.view(), copy);
          if (RecordFileFailsChecks<TMainConfig>(path)) (void)platform::DeleteFile(path);  // no copy of anything
        }
        Unlock("MCFG");
      }
    }
    const auto tellPutAside = [&] {
      if (putAside.empty()) return;
      ShowDialog(GetText(2941) + MainConfigFile() + GetText(2939) + std::string(PathName(putAside)) +
                     GetText(SetupMode ? 2943 : 2942),
                 0, GetText(29));
    };
    for (int pass = 0;; ++pass) {
      ReadMainConfig("Work R: (" + lvl + ")");
      if (ConfigReadOK || level < 3 || State.FatalStop) {
        if (ConfigReadOK) tellPutAside();
        CopyEventTypeNames();
        MakeWritable(MainConfigFile());
        return;
      }
      const std::string daf = MainConfigFile();
      if (StateOf(daf) != PathState::kMissing || pass >= kRepairPasses) {
        // The file is there but could not be read (or the user gave up
        // waiting for its lock): it is never written over with defaults.
        if (LockBusy != 0)
          State.FatalStop = true;
        else
          ConfigFatal();
        CopyEventTypeNames();
        return;
      }
      InitMainConfig();
      SetupMode = true;
      const std::string dir = Paths.DataDir.str();
      const std::string bak = platform::DataFilePath(dir, "CFGMAIN.BAK");
      const std::string bac = platform::DataFilePath(dir, "CFGMAIN.BAC");
      // A copy is consumed only once it has been copied on: a copy that
      // cannot be put in place stops the start with the copy still there,
      // rather than going on with a configuration made anew.
      if (platform::FileExists(bak)) {
        const IoStatus copied = platform::CopyFileAtomic(bak, daf);
        WriteTraceLine(" BAKmcfgFyl: " + WorkFields(level));
        if (!copied.ok()) {
          ReportIOError(copied, "WMCfg-BAK");
          ConfigFatal();
          CopyEventTypeNames();
          return;
        }
        const bool spare = platform::FileExists(bac) || platform::CopyFileAtomic(bak, bac).ok();
        if (spare) (void)platform::DeleteFile(bak);  // a .BAK left behind is only tried once more
        SetupMode = false;
        continue;
      }
      if (platform::FileExists(bac)) {
        const IoStatus copied = platform::CopyFileAtomic(bac, bak);
        WriteTraceLine(" BACmcfgFyl: " + WorkFields(level));
        if (!copied.ok()) {
          ReportIOError(copied, "WMCfg-BAC");
          ConfigFatal();
          CopyEventTypeNames();
          return;
        }
        (void)platform::DeleteFile(bac);  // a .BAC left behind is only tried once more
        SetupMode = false;
        continue;
      }
      const std::string ba1 = BackupFileName(platform::JoinPath(BackupDirectory(), "CFGMAIN.DAF"), "BA", '1');
      if (platform::FileExists(ba1)) {
        ShowDialog(GetText(1720) + daf + ".", 0, {}, {}, GetText(29), 3);
        ConfigFatal();
        CopyEventTypeNames();
        return;
      }
      WriteTraceLine(" NEWmcfgFyl: " + WorkFields(level));
      tellPutAside();
      break;
    }
  }
  if (MainConfig.TraceLog != 0) {
    const std::string fields = State.CurrentUserInitials.str() + "  " + ShortDate(State.Today) + " : " + ClockText() +
                               "   lastDateUsed = " + ShortDate(MainConfig.LastDayUsed) + "  Lvl=" + lvl;
    WriteTraceLine("WorkMcfgFyl: " + fields + " NEW FILE!!");
    WriteTraceLine("WORKMcfg  " + fields + " WRITING WORKMCFG");
  }
  if (!State.FatalStop) (void)WriteMainConfig("Work W: (" + lvl + ")");  // a failed write is reported by it
  CopyEventTypeNames();
  MakeWritable(MainConfigFile());
}

}  // namespace calvenor
