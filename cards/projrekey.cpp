/*
 * Replaces an old ID with a new one in the records that refer to it: the project number in the
 * schedule and the monthly logs, and the master ID in project cards. Schedule and logs share one
 * routine that works through a calendar set's keys, while the cards are found by scanning their
 * file. Each record is written on its own, so a failure is counted and earlier changes stay.
 * Changed records no longer match the old ID, so a repeated run passes over them.
 */
#include "cards/projrekey.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/shared.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reindex.h"
#include "core/textutil.h"
#include "platform/files.h"
#include "reports/projsched.h"

namespace calvenor {

std::vector<std::string> LogFilesOfDataDir(std::string_view dataDir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(platform::ToOsPath(dataDir), ec)) {
    const std::string name = UpperCaseStr(platform::FromOsPath(e.path().filename()));
    // <MMM><YY>LOG.DAF: three letters, two digits.
    if (name.size() != 12 || name.substr(5) != "LOG.DAF") continue;
    if (!std::isalpha(uint8_t(name[0])) || !std::isalpha(uint8_t(name[1])) || !std::isalpha(uint8_t(name[2])) ||
        !std::isdigit(uint8_t(name[3])) || !std::isdigit(uint8_t(name[4])))
      continue;
    files.push_back(platform::FromOsPath(e.path()));
  }
  // Directory order is unspecified, so sorting makes runs repeatable. The order is by path text,
  // not by date: APR24LOG.DAF comes before JAN24LOG.DAF.
  std::sort(files.begin(), files.end());
  return files;
}

TReKeyCount ReKeyCalendarSet(std::string_view dafPath, std::string_view lockName, std::string_view oldId,
                             std::string_view newId) {
  TReKeyCount count;
  // An empty old ID would match records that belong to no project, so it moves nothing.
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
  // One busy set marks the whole total as busy, even when other sets were moved.
  total.LockBusy = total.LockBusy || part.LockBusy;
}

}  // namespace

TReKeyCount ReKeyMasterIds(std::string_view oldId, std::string_view newId) {
  TReKeyCount count;
  if (oldId.empty()) return count;
  ScopedRestore keepKind(Cards.CardFileKind, kProjectCards);
  ScopedRestore keepSet(Cards.BoundSet);
  AssignCardFiles();
  // Declared after the two restores, the lock is released before the caller's card set and kind
  // come back.
  ScopedLocks locks;
  if (!locks.Take("PROJ", "PBRK3")) {
    count.LockBusy = true;
    return count;
  }
  // The cards naming the old master, found in one pass over the file.
  std::vector<int32_t> found;
  platform::File file;
  int64_t size = 0;
  if (!file.Open(CardFilePath("DAF"), platform::OpenMode::kRead).ok() || !file.Size(size).ok()) return count;
  const int64_t cards = size / int64_t(TCardRecord::kSize);
  constexpr int64_t kPiece = 512;
  std::string buf;
  // Record 0 is skipped and the rest is read in pieces of 512. With 1300 records the pieces are
  // 1-512, 513-1024 and 1025-1299.
  for (int64_t first = 1; first < cards; first += kPiece) {
    const int64_t n = std::min(kPiece, cards - first);
    buf.resize(size_t(n) * TCardRecord::kSize);
    size_t got = 0;
    if (!file.ReadAt(first * int64_t(TCardRecord::kSize), buf.data(), buf.size(), &got).ok() || got != buf.size()) {
      // A failed or short read ends the scan and counts once; cards found in earlier pieces are
      // still changed below.
      ++count.Failed;
      break;
    }
    for (int64_t k = 0; k < n; ++k) {
      const TCardRecord card =
          DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(buf.data()) + size_t(k) * TCardRecord::kSize);
      // A card whose own ID is the old one is left out, even when it names itself as master.
      if (card.MasterId.view() == oldId && card.CardId.view() != oldId) found.push_back(int32_t(first + k));
    }
  }
  (void)file.Close();
  // Writing starts after the scan is finished and its file closed. Each card is read afresh and
  // its master ID compared again before it is written back.
  for (const int32_t n : found) {
    TCardRecord card;
    if (!ReadCardInto(n, card, "PBRK4").ok()) {
      ++count.Failed;
      continue;
    }
    if (card.MasterId.view() != oldId) continue;
    card.MasterId = std::string(newId);
    if (WriteCardFrom(n, card, "PBRK5").ok()) ++count.Moved;
    else ++count.Failed;
  }
  return count;
}

TReKeyCount ReKeySchedule(std::string_view schedPath, std::string_view oldId, std::string_view newId) {
  return ReKeyCalendarSet(ResolveDataPath(schedPath), "SCHED", oldId, newId);
}

TReKeyCount ReKeyLogs(std::string_view dataDir, std::string_view oldId, std::string_view newId) {
  TReKeyCount total;
  // The lock is taken and released for each log separately, so a busy or failing log does not stop
  // the ones after it.
  for (const std::string& log : LogFilesOfDataDir(dataDir)) Add(total, ReKeyCalendarSet(log, "LOG", oldId, newId));
  return total;
}

}  // namespace calvenor
