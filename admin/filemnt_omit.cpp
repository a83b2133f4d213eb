// File maintenance: the runs that change what the event files hold (the
// omit of an event file and the change of the repeat factor).

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "admin/filemnt.h"
#include "core/backups.h"
#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/alarms.h"

namespace calvenor {

using platform::IoStatus;

namespace {

// Writes the event file anew through a temporary file put in its place in
// one rename: record 0 cleared, then each record that `keep` keeps (it may
// change it) in order. With `backup` the old file is kept under that name
// first. A read or write failure is reported with `readTag`/`writeTag` and
// leaves the file (and the backup) as they were.
bool RewriteEventFile(const std::string& daf, std::string_view readTag, std::string_view writeTag,
                      const std::string& backup, const std::function<bool(int32_t, TEventRecord&)>& keep) {
  CalSetReader reader;
  IoStatus st = reader.Open(daf, readTag);
  if (!st.ok()) return false;
  platform::AtomicFileWriter out;
  st = out.Begin(daf);
  if (!st.ok()) {
    ReportIOError(st, writeTag);
    return false;
  }
  std::string buffer;
  const auto add = [&](const TEventRecord& rec) {
    const auto bytes = EncodeRecord(rec);
    buffer.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (buffer.size() >= (size_t(1) << 20)) {
      if (st.ok()) st = out.file().Append(buffer);
      buffer.clear();
    }
  };
  TEventRecord cleared;
  ClearEventRecord(cleared);
  add(cleared);
  IoStatus rs = reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& stored) {
    TEventRecord rec = stored;
    if (keep(n, rec)) add(rec);
    return st.ok();
  });
  reader.Close();
  if (!rs.ok()) return false;  // reported by the reader
  if (st.ok() && !buffer.empty()) st = out.file().Append(buffer);
  if (st.ok() && !backup.empty()) {
    if (platform::FileExists(backup)) st = platform::DeleteFile(backup);
    if (st.ok()) {
      st = platform::LinkFile(daf, backup);
      if (!st.ok() && st.code != platform::kIoFileExists) st = platform::CopyFileAtomic(daf, backup);
    }
  }
  if (st.ok()) st = out.Commit();
  if (!st.ok()) {
    ReportIOError(st, writeTag);
    return false;
  }
  MakeWritable(daf);
  return true;
}

// A number brought to the nearest whole one, halves to the even one.
int32_t RoundEven(double x) { return int32_t(std::nearbyint(x)); }

}  // namespace

bool OmitEventFile(std::string_view dafPath, int32_t cutOff, const TMaintRun& run) {
  const std::string daf = ResolveDataPath(dafPath);
  const bool schedule = daf == ResolveDataPath(Paths.SchedPath.view());
  ScopedLocks locks;
  if (!locks.Take(schedule ? "SCHED" : "LOG", "FMOE !!")) return false;
  platform::FileInfo info;
  if (!platform::GetFileInfo(daf, info).ok() || !info.is_regular) return false;
  const int64_t bytes = info.size / int64_t(TEventRecord::kSize) * int64_t(TEventRecord::kSize);
  if (run.FreeSpace >= 0 && bytes >= run.FreeSpace) {
    ShowDialog(GetText(345) + " " + std::to_string(bytes) + " (" + std::to_string(run.FreeSpace) + ")", 1, GetText(29));
    return false;
  }
  // The backup holds the file as it was before the first omit of the day.
  const std::string backup = platform::DataFilePath(Paths.DataDir.view(), schedule ? "SCHED.BAK" : "LOG.BAK");
  const bool backupOfToday = platform::FileExists(backup) && FileDayNumber(backup) >= State.Today;
  int32_t next = 1;
  const bool ok = RewriteEventFile(daf, "FMOE1", "FMOE2", backupOfToday ? std::string() : backup,
                                   [&](int32_t, TEventRecord& rec) {
                                     if (rec.Deleted != 0) return false;
                                     if (Switches.DeleteTaggedOnRebuild && (rec.ItemFlags & 2) != 0) return false;
                                     if (schedule && rec.BeginDate <= cutOff && rec.EndDate <= cutOff) return false;
                                     rec.HomeRecNum = next++;
                                     return true;
                                   });
  if (!ok) return false;
  if (!backupOfToday) (void)platform::TouchFile(backup);  // dated today: the day's first omit
  (void)ReindexEventFile(daf, run);
  UpdateAlarmList();
  return true;
}

bool AdjustRecurringFactor(std::string_view typed, const TMaintRun& run) {
  ScopedLocks locks;
  if (!locks.Take("CFGMAIN", "FMARS1 !!") || !locks.Take("SCHED", "FMARS2 !!")) return false;
  double factorNew = MainConfig.RecurFactor.value();
  const std::string text = TrimStr(typed);
  if (!IsNumberText(text, true)) return false;
  factorNew = ParseReal(text);
  if (!(factorNew > 0)) {
    // A factor of 0 or below would stop or reverse every such series.
    ShowDialog(GetText(2321), 1, GetText(29));
    return false;
  }
  const double stored = MainConfig.RecurFactor.value();
  const double oldF = stored == 0 ? 1.0 : stored;
  const double newF = factorNew;
  const int32_t today = State.Today;
  if (oldF != newF) {
    const std::string daf = ResolveDataPath(Paths.SchedPath.view());
    const bool ok = RewriteEventFile(daf, "ARSD3", "ARSD4", std::string(), [&](int32_t, TEventRecord& rec) {
      if (rec.Recurring == 0 || rec.EveryDays <= 0) return true;
      int32_t a = rec.BeginDate;
      for (;;) {
        const int32_t nextDay = RoundEven(oldF * rec.EveryDays + a);
        if (nextDay > today || nextDay <= a) break;
        a = nextDay;
      }
      rec.BeginDate = int16_t(today - RoundEven(newF * (today - a) / oldF));
      return true;
    });
    if (!ok) return false;
  }
  if (!ReadMainConfig("AdjstRcur")) return false;
  MainConfig.RecurFactor = factorNew;
  if (!WriteMainConfig("AdjstRcur")) return false;
  (void)ReindexEventFile(Paths.SchedPath.view(), run);
  return true;
}

}  // namespace calvenor
