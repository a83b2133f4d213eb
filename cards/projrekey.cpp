#include "cards/projrekey.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/calfiles.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reindex.h"
#include "core/textutil.h"
#include "platform/files.h"
#include "reports/projsched.h"

namespace calvenor {

std::vector<std::string> LogFilesOfDataDir() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(platform::ToOsPath(Paths.DataDir.view()), ec)) {
    const std::string name = UpperCaseStr(platform::FromOsPath(e.path().filename()));
    // <MMM><YY>LOG.DAF: three letters, two digits.
    if (name.size() != 12 || name.substr(5) != "LOG.DAF") continue;
    if (!std::isalpha(uint8_t(name[0])) || !std::isalpha(uint8_t(name[1])) || !std::isalpha(uint8_t(name[2])) ||
        !std::isdigit(uint8_t(name[3])) || !std::isdigit(uint8_t(name[4])))
      continue;
    files.push_back(platform::FromOsPath(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TReKeyCount ReKeyCalendarSet(std::string_view dafPath, std::string_view lockName, std::string_view oldId,
                             std::string_view newId) {
  TReKeyCount count;
  if (oldId.empty() || !platform::FileExists(dafPath)) return count;
  // A missing or short key file is rebuilt before the set is locked for the
  // move (the rebuild takes the lock itself).
  (void)RepairCalendarCompanions(dafPath);
  ScopedLocks locks;
  if (!locks.Take(lockName, "PBRK")) {
    count.LockBusy = true;
    return count;
  }
  for (const int32_t n : ProjectRecordNumbers(std::string(dafPath), oldId, false)) {
    TEventRecord rec;
    if (!ReadRecordAt(dafPath, int32_t(n), "PBRK1", rec)) {
      ++count.Failed;
      continue;
    }
    if (rec.ProjectNum.view() != oldId) continue;  // a key left behind by an older write
    rec.ProjectNum = std::string(newId);
    if (WriteCalRecordFrom(dafPath, int32_t(n), rec, "PBRK2").ok()) ++count.Moved;
    else ++count.Failed;
  }
  return count;
}

namespace {

void Add(TReKeyCount& total, const TReKeyCount& part) {
  total.Moved += part.Moved;
  total.Failed += part.Failed;
  total.LockBusy = total.LockBusy || part.LockBusy;
}

}  // namespace

TReKeyCount ReKeySchedule(std::string_view oldId, std::string_view newId) {
  return ReKeyCalendarSet(ResolveDataPath(Paths.SchedPath.view()), "SCHED", oldId, newId);
}

TReKeyCount ReKeyLogs(std::string_view oldId, std::string_view newId) {
  TReKeyCount total;
  for (const std::string& log : LogFilesOfDataDir()) Add(total, ReKeyCalendarSet(log, "LOG", oldId, newId));
  return total;
}

}  // namespace calvenor
