// File maintenance: the runs that change what the event files hold (the
// omit of an event file and the change of the repeat factor).

#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>

#include "admin/filemnt.h"
#include "core/backups.h"
#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reindex.h"
#include "core/setswap.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/billing.h"

namespace calvenor {

using platform::IoStatus;

namespace {

// Writes the event file anew: record 0 cleared, then each record that
// `keep` keeps (it may change it) in order, with the companions of the new
// records, all under staging names put in place together (core/setswap.h).
// With `backup` the old file is kept under that name first. A read or write
// failure is reported with `readTag`/`writeTag` and leaves the file, its
// companions (and the backup) as they were.
bool RewriteEventFile(const std::string& daf, std::string_view readTag, std::string_view writeTag,
                      const std::string& backup, const std::function<bool(int32_t, TEventRecord&)>& keep) {
  CalSetReader reader;
  IoStatus st = reader.Open(daf, readTag);
  if (!st.ok()) return false;
  TSetSwap swap(daf);
  platform::File* out = nullptr;
  st = swap.Stage(daf, out);
  if (!st.ok()) {
    ReportIOError(st, writeTag);
    return false;
  }
  std::string buffer;
  const auto add = [&](const TEventRecord& rec) {
    const auto bytes = EncodeRecord(rec);
    buffer.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (buffer.size() >= (size_t(1) << 20)) {
      if (st.ok()) st = out->Append(buffer);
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
  if (st.ok() && !buffer.empty()) st = out->Append(buffer);
  if (!st.ok()) {
    ReportIOError(st, writeTag);
    return false;
  }
  if (!StageCalendarCompanions(swap.StagedPath(daf), daf, swap).ok()) return false;  // reported
  if (st.ok() && !backup.empty()) {
    if (platform::FileExists(backup)) st = platform::DeleteFile(backup);
    if (st.ok()) {
      st = platform::LinkFile(daf, backup);
      if (!st.ok() && st.code != platform::kIoFileExists) st = platform::CopyFileAtomic(daf, backup);
    }
  }
  if (st.ok()) st = swap.Commit();
  if (!st.ok()) {
    ReportIOError(st, writeTag);
    // The old records stay; a companion put in place before the failure is
    // built again from them.
    (void)RepairCalendarCompanions(daf);
    return false;
  }
  MakeWritable(daf);
  for (const char* ext : {"DAI", "DAE", "DAQ"}) MakeWritable(CalCompanionPath(daf, ext));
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
  // The backup holds the file as it was before the first omit of the day.
  const std::string backup = platform::DataFilePath(Paths.DataDir.view(), schedule ? "SCHED.BAK" : "LOG.BAK");
  const bool backupOfToday = platform::FileExists(backup) && FileDayNumber(backup) >= State.Today;
  // Room for the new file and, at the day's first omit, for the backup's
  // copy of the old one (where the drive cannot give the old file a second
  // name), less the older backup it replaces.
  int64_t needed = bytes;
  if (!backupOfToday) {
    platform::FileInfo old;
    const int64_t freed = platform::GetFileInfo(backup, old).ok() && old.exists ? old.size : 0;
    needed += std::max<int64_t>(bytes - freed, 0);
  }
  if (run.FreeSpace >= 0 && needed >= run.FreeSpace) {
    ShowDialog(GetText(345) + " " + std::to_string(needed) + " (" + std::to_string(run.FreeSpace) + ")", 1, GetText(29));
    return false;
  }
  int32_t next = 1;
  const bool ok = RewriteEventFile(daf, "FMOE1", "FMOE2", backupOfToday ? std::string() : backup,
                                   [&](int32_t, TEventRecord& rec) {
                                     if (rec.Deleted != 0) return false;
                                     if (Switches.DeleteTaggedOnRebuild && (rec.ItemFlags & ifCompleted) != 0) return false;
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

namespace {

// The hours of an archived item: from its start time to its end time, over
// the days it spans (hhmm + 2400 a day), each time as hours and minutes / 60.
double ArchivedHours(const TEventRecord& rec, bool& changed) {
  changed = rec.BeginTime < rec.EndTime || rec.EndDate > rec.BeginDate;
  if (!changed) return 0;
  const int end = rec.EndDate > rec.BeginDate ? rec.EndTime + (rec.EndDate - rec.BeginDate) * 2400 : rec.EndTime;
  const auto h = [](int t) { return double(t / 100) + double(t % 100) / 60.0; };
  return h(end) - h(rec.BeginTime);
}

std::string ItemBytes(const TEventRecord& rec) {
  const auto b = EncodeRecord(rec);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

}  // namespace

TEventRecord ArchivedItemOf(const TEventRecord& event, char noChargeType) {
  TEventRecord rec = event;
  rec.EventType = noChargeType;
  rec.RemindDate = 0;
  bool changed = false;
  const double hours = ArchivedHours(event, changed);
  if (changed) rec.Hours = hours;
  rec.Deleted = 0;
  rec.Recurring = 0;
  return rec;
}

bool ArchiveOldEvents(int32_t cutOff, const TMaintRun& run) {
  ScopedLocks locks;
  if (!locks.Take("LOG", "FMAE1 !!") || !locks.Take("SCHED", "FMAE2 !!")) return false;
  ScopedRestore logMode(State.LogMode, false);
  const std::string sched = ResolveDataPath(Paths.SchedPath.view());
  int32_t count = 0;
  if (const IoStatus counted = CalRecordCount(sched, count); !counted.ok()) {
    ReportIOError(counted, "FMARC0");
    return false;
  }
  const int64_t bytes = int64_t(count) * int64_t(TEventRecord::kSize);
  if (run.FreeSpace >= 0 && bytes >= run.FreeSpace) {
    ShowDialog(GetText(345) + " " + std::to_string(bytes) + " (" + std::to_string(run.FreeSpace) + ")", 1, GetText(29));
    return false;
  }
  // The items each month log holds already: an item a run that was stopped
  // appended but did not yet mark in the schedule is not appended twice.
  std::map<std::string, std::set<std::string>> held;
  const auto itemsOf = [&](const std::string& log) -> std::set<std::string>& {
    auto it = held.find(log);
    if (it != held.end()) return it->second;
    std::set<std::string>& items = held[log];
    if (platform::FileExists(log)) {
      CalSetReader reader;
      if (reader.Open(log, "FMARC3").ok())
        (void)reader.ForEachRecord(1, [&](int32_t, const TEventRecord& r) {
          items.insert(ItemBytes(r));
          return true;
        });
    }
    return items;
  };
  bool allMoved = true;
  bool markFailed = false;
  ScopedRestore batch(State.BatchRunActive, false);
  // The schedule is read through one open file and its marks written through
  // another (with their quick records), not a file opened per record: on a
  // network drive each open is several round trips to the file server.
  CalSetReader schedule;
  CalRecordMarker marks;
  // A run ended between a record's mark and its quick record leaves the
  // marker: the next start builds the schedule's companions anew.
  const std::string marksUnderWay = CalMarksUnderWayPath(sched);
  bool markerWritten = false;
  const auto archive = [&](int32_t n, const TEventRecord& stored) {
    if (n >= count) return false;
    TEventRecord event = stored;
    if (event.Deleted != 0 || event.Recurring != 0 || event.EndDate > cutOff) return true;
    const TEventRecord item = ArchivedItemOf(event, EventTypeLetter(etNoChargeTime));
    const std::string log =
        platform::DataFilePath(Paths.DataDir.view(), LogFileStem(YearOf(event.BeginDate), MonthOf(event.BeginDate)) + "LOG.DAF");
    std::set<std::string>& items = itemsOf(log);
    const std::string itemBytes = ItemBytes(item);
    if (items.count(itemBytes) == 0) {
      // Appended and read back before the schedule's copy is marked.
      int32_t at = 0;
      TEventRecord back;
      if (!AppendCalRecordFrom(log, item, "FMARC3", at).ok() || !ReadCalRecordInto(log, at, back, "FMARC3").ok() ||
          ItemBytes(back) != itemBytes) {
        allMoved = false;
        return true;
      }
      items.insert(itemBytes);
    }
    if (!markerWritten) {
      if (const IoStatus st = platform::ReplaceFile(marksUnderWay, ""); !st.ok()) {
        ReportIOError(st, "FMARC4");
        allMoved = false;
        return false;
      }
      markerWritten = true;
    }
    event.Deleted = 1;
    if (!marks.WriteWithQuick(sched, n, event, "FMARC2").ok()) {
      allMoved = false;
      markFailed = true;
    }
    return true;
  };
  IoStatus read = IoStatus::Ok();
  if (count > 1) {
    read = schedule.Open(sched, "FMARC1");
    if (read.ok()) read = schedule.ForEachRecord(1, archive);
  }
  schedule.Close();
  marks.Close();
  if (!read.ok()) allMoved = false;  // reported by the reader
  for (const auto& [log, items] : held)
    if (platform::FileExists(log)) (void)ReindexEventFile(log, run);
  // A mark that failed may have reached the record and not its quick
  // record: the schedule's companions are built again from its records (or,
  // when that fails too, at the next start, by the marker left).
  const bool companionsFit = !markFailed || ReindexEventFile(sched, run);
  if (markerWritten && companionsFit) (void)platform::DeleteFile(marksUnderWay);
  // Only when every finished event is in its log does the schedule lose them.
  if (allMoved) allMoved = OmitEventFile(sched, cutOff, run);
  SetLogFileNames(State.SelectedDay);
  return allMoved;
}

}  // namespace calvenor
