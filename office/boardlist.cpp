/*
 * Turns the record and index files of the in/out and message boards into sorted display lines, and
 * decides when they have to be listed again. FillBoardLists picks the file pair and hands it to
 * one of two fillers, which walk the index by record number, filter, and build lines that
 * BoardLineText can render in columns. Listing also writes: the in/out filler rebuilds a missing
 * or broken pair and signs stale entries back in, and the message filler deletes and archives
 * expired messages. Names and initials come from the shared MainConfig, where an employee's slot
 * equals his record number on the in/out board. BoardPollDue compares two file snapshots, and
 * TakeBoardReloadFlag renews the configuration and the user's slot.
 */
#include "office/boardlist.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace calvenor {

namespace {

std::string Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// The date in numeric style without century and without blanks.
std::string ListDate(int32_t day) {
  return RemoveSpaces(FormatNumericDate(day));
}

std::string ListTime(int hhmm) { return FormatTime(hhmm, true, true, false); }

std::string Left(std::string_view s, int n) { return PadStr(s, n); }
std::string Right(std::string_view s, int n) { return PadStr(s, -n); }

// The time of the last "cannot read the board" notice, so that a board
// that stays unreadable tells the user once a minute, not on every tick.
int64_t lastUnavailableNoticeMs = -1000000;

}  // namespace

// Keys are compared as plain text in rising order, so every number is zero-padded to a fixed
// width. Orders 2 and 3 sort by text and by sender then text, the same way in both lists; any
// other order sorts by date and time, and only there does upperList matter.
std::string MessageSortKey(const TBoardRecord& rec, int sortOrder, bool upperList) {
  if (sortOrder == 2) return Left(rec.Text.view(), 10);
  if (sortOrder == 3) return Left(rec.Initials.view(), 3) + Left(rec.Text.view(), 7);
  const int year = YearOf(rec.Day);
  int yy = year < 2000 ? year - 1900 : year - 2000;
  int mm = MonthOf(rec.Day), dd = DayOf(rec.Day), t = rec.Time;
  // The lower list runs newest first, which a rising sort gives when each part is subtracted from
  // its maximum. For 5 March 2024 at 14:30 the upper key is 2403051430 and the lower one
  // 7509260929; a later message gets a smaller lower key.
  if (!upperList) {
    yy = 99 - yy;
    mm = 12 - mm;
    dd = 31 - dd;
    t = 2359 - t;
  }
  return Digits(yy, 2) + Digits(mm, 2) + Digits(dd, 2) + Digits(t, 4);
}

TBoardLine MessageLine(const TBoardRecord& rec, int32_t n, int sortOrder, bool upperList) {
  TBoardLine line;
  line.Layout = TBoardLineLayout::kMessage;
  line.SortKey = MessageSortKey(rec, sortOrder, upperList);
  line.Name = rec.Initials.str();
  line.Text = rec.Text.str();
  line.Deleted = rec.Status == 1;
  line.Day = rec.Day;
  line.Time = rec.Time;
  line.RecNum = n;
  return line;
}

// The flags come from the index entry, not from the record, so the caller must pass the pair that
// belongs together. The colour is left for the caller to set.
TBoardLine InOutLine(const TBoardRecord& rec, int32_t n, uint8_t flags, std::string_view name,
                     const TBoardView& view, int32_t today) {
  TBoardLine line;
  line.Layout = view.Compact       ? TBoardLineLayout::kInOutCompact
                : view.ReturnTimes ? TBoardLineLayout::kInOutReturnTimes
                                   : TBoardLineLayout::kInOut;
  line.SortKey = Left(name, 10);
  line.Name = std::string(name);
  line.NotSignedIn = (flags & kBoardFlagNotSignedIn) != 0;
  // For an employee not signed in, text 1445 takes the place of whatever location the record
  // holds.
  std::string location = line.NotSignedIn ? GetText(1445) : rec.Text.str();
  // The time of leaving is put before the location only when both day and time are set; on another
  // day than today a shortened date goes in front of the time.
  if (view.ShowOutTime && rec.Day != 0 && rec.Time != 0) {
    if (rec.Day == today) {
      location = "(" + ListTime(rec.Time) + ") " + location;
    } else {
      const std::string date = TrimStr(Right(ListDate(rec.Day).substr(0, 5), 7));
      location = "(" + date + "/" + ListTime(rec.Time) + ") " + location;
    }
  }
  line.Text = std::move(location);
  // A return today needs no date, so the column stays blank. The day value 32765 is blanked too;
  // FillInOut likewise exempts it when it looks for stale entries.
  line.ReturnDate = (rec.ReturnDay == today || rec.ReturnDay == 32765) ? "" : ListDate(rec.ReturnDay);
  line.ReturnTime = ListTime(rec.ReturnTime);
  line.RecNum = n;
  return line;
}

// The three column layouts have widths that add up to the same 83: for a message 53 + 3 + 8 + 7 +
// 1 + 11. Whoever widens one column must take the blanks from another, or the lines no longer
// match in length.
std::string BoardLineText(const TBoardLine& line) {
  const std::string returnTime = Right(line.ReturnTime, 6);
  switch (line.Layout) {
    case TBoardLineLayout::kMessage:
      // A date of eight characters and a time of six would run together:
      // the time takes one of the blanks before the sender.
      return Left(line.Text, 53) + (line.Deleted ? " * " : "   ") + Left(ListDate(line.Day), 8) +
             Right(ListTime(line.Time), 7) + " " + Left(line.Name, 11);
    case TBoardLineLayout::kInOutCompact:
      // The compact line has no name column: name, location and return run on as one string, and
      // only the whole is fitted to 93.
      return Left(TrimStr(line.Name) + ": " + line.Text + "  " + returnTime + Right(line.ReturnDate, 8), 93);
    case TBoardLineLayout::kInOutReturnTimes: {
      // The return part is 6 + 8 + 3 = 17 wide, exactly the first column. An employee not signed
      // in has his text there instead, and it appears again in the location column.
      const std::string ret = line.NotSignedIn ? line.Text : returnTime + Right(line.ReturnDate, 8) + "   ";
      return Left(ret, 17) + Left(line.Name, 23) + Left(line.Text, 36) + "  " + "     ";
    }
    case TBoardLineLayout::kInOut:
      break;
  }
  return Left(line.Name, 23) + Left(line.Text, 36) + " " + returnTime + Right(line.ReturnDate, 8) +
         std::string(9, ' ');
}

bool BoardLineShowsReturn(const TBoardLine& line) {
  if (line.Layout == TBoardLineLayout::kMessage) return false;
  // In this layout the first column holds the text rather than a return time, so the start of the
  // text decides.
  if (line.Layout == TBoardLineLayout::kInOutReturnTimes && line.NotSignedIn)
    return !TrimStr(Left(line.Text, 5)).empty();
  return !TrimStr(line.ReturnTime).empty();
}

// Initials and names are parallel arrays, and the first slot with matching initials wins. Empty
// initials are turned away first, since they would otherwise match the first vacant slot.
std::string EmployeeNameOf(std::string_view initials) {
  if (initials.empty()) return {};
  for (size_t j = 0; j < MainConfig.EmployeeInitials.size(); ++j)
    if (MainConfig.EmployeeInitials[j].view() == initials) return MainConfig.EmployeeNames[j].str();
  return {};
}

// Slots count from 1 while the array counts from 0; the result 0 means no such employee, which
// callers use as the test for configured initials.
int EmployeeSlotOf(std::string_view initials) {
  if (initials.empty()) return 0;
  for (size_t j = 0; j < MainConfig.EmployeeInitials.size(); ++j)
    if (MainConfig.EmployeeInitials[j].view() == initials) return int(j) + 1;
  return 0;
}

// A slot outside 1 to 50 gives empty initials, so callers may pass record 0 or a number past the
// last slot.
std::string SlotInitials(const std::array<ShortString<3>, 50>& employees, int slot) {
  return slot >= 1 && slot <= 50 ? employees[size_t(slot - 1)].str() : std::string();
}

// Discards all sign-outs: each employee gets a fresh record with Status 1 and the body text of
// each entry is deleted. False means either that the lock was not had, with nothing touched, or
// that a file could not be replaced, which is reported.
bool RebuildInOutBoard() {
  const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
  ScopedLocks lock;
  if (!lock.Take(kInOutBoardLock, "BBSL1")) return false;
  // Made whole in a scratch pair first, then put in place, so that a reader
  // never sees a half-made board.
  std::string daf, dai;
  // 51 records are made for 50 slots: record 0 belongs to nobody and keeps record number and slot
  // equal.
  for (int j = 0; j <= 50; ++j) {
    TBoardRecord r;
    r.Status = 1;
    r.Initials = SlotInitials(MainConfig.EmployeeInitials, j);
    const auto bytes = EncodeRecord(r);
    daf.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto entry = EncodeRecord(BoardIndexEntryOf(files, r, -1));
    dai.append(reinterpret_cast<const char*>(entry.data()), entry.size());
    DeleteBoardText(j, 1);
  }
  if (TraceOn()) WriteTraceLine("ShowLoc Write1: " + State.CurrentUserInitials.str());
  // The index is replaced only after the data file succeeded; a failure of either makes the whole
  // rebuild count as failed.
  const bool ok = platform::ReplaceFile(files.Daf, daf).ok() && platform::ReplaceFile(files.Dai, dai).ok();
  MakeWritable(files.Daf);
  MakeWritable(files.Dai);
  if (!ok) ReportIOError(platform::kIoDeviceWriteFault, "SOSL-2");
  return ok;
}

namespace {

// A file that does not exist counts as empty and not as a failure; false means a file is there but
// could not be read. The two reads happen one after the other without a lock here, so the contents
// may differ in length.
bool ReadPair(const TBoardFiles& files, std::string& daf, std::string& dai) {
  daf.clear();
  dai.clear();
  if (platform::FileExists(files.Dai) && !platform::ReadWholeFile(files.Dai, dai).ok()) return false;
  if (platform::FileExists(files.Daf) && !platform::ReadWholeFile(files.Daf, daf).ok()) return false;
  return true;
}

// An index entry whose record lies beyond the end of the data, or is cut off there, gives a
// default record instead of a read past the buffer.
TBoardRecord RecordAt(const std::string& daf, int32_t j) {
  const size_t at = size_t(j) * TBoardRecord::kSize;
  if (at + TBoardRecord::kSize > daf.size()) return TBoardRecord{};
  return DecodeRecord<TBoardRecord>(reinterpret_cast<const uint8_t*>(daf.data() + at));
}

bool ConfiguredInitials(std::string_view initials) { return EmployeeSlotOf(initials) != 0; }

// The sort is stable, so lines with equal keys stay in the order of their record numbers, in which
// the fillers add them.
void SortByKey(std::vector<TBoardLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TBoardLine& a, const TBoardLine& b) { return a.SortKey < b.SortKey; });
}

// Reads the in/out pair, retrying for a while. Missing or broken files are
// made anew; files that are there but cannot be read now are left alone.
TBoardListStatus OpenInOut(const TBoardView& view, const TBoardFiles& files, std::string& daf, std::string& dai) {
  TBoardPairState state = TBoardPairState::kUnknown;
  // Up to eleven tries with ten pauses of 500 ms, so about five seconds of waiting at most. Sizes
  // that are not whole multiples of a record also lead to another try.
  for (int cycle = 0; cycle <= 10; ++cycle) {
    state = BoardPairState(files);
    if (state == TBoardPairState::kSound && ReadPair(files, daf, dai) && daf.size() % TBoardRecord::kSize == 0 &&
        dai.size() % TBoardIndexRecord::kSize == 0)
      return TBoardListStatus::kOk;
    if (state == TBoardPairState::kMissing || state == TBoardPairState::kBroken) break;  // nothing to wait for
    if (cycle < 10) CurrentLockWaitUi().Pause(500);
  }
  if (state != TBoardPairState::kMissing && state != TBoardPairState::kBroken) {
    const int64_t now = platform::MonotonicMs();
    // The starting value lies far enough in the past that the first failure is always told; after
    // that the notice waits 60 seconds.
    if (now - lastUnavailableNoticeMs >= 60000) {
      lastUnavailableNoticeMs = now;
      Beep();
      WriteTraceLine("New LOCATE: cannot read " + files.Daf + ", " + State.CurrentUserInitials.str());
      ShowDialog("*" + GetText(1601) + GetText(1602) + GetText(1603), 0, GetText(29));
    }
    return TBoardListStatus::kUnavailable;
  }
  // A poll never rebuilds; it reports the board as unavailable and leaves the rebuild to an
  // ordinary listing.
  if (view.PollReload || !RebuildInOutBoard()) return TBoardListStatus::kUnavailable;
  if (!ReadPair(files, daf, dai)) return TBoardListStatus::kUnavailable;
  return TBoardListStatus::kRebuilt;
}

void FillInOut(const TBoardView& view, const TBoardFiles& files, TBoardLists& lists) {
  std::string daf, dai;
  lists.Status = OpenInOut(view, files, daf, dai);
  if (lists.Status == TBoardListStatus::kUnavailable) return;
  const int32_t today = State.Today;
  const int32_t count = int32_t(dai.size() / TBoardIndexRecord::kSize);
  // The index decides how many entries there are. The walk starts at 1 because record 0 is no
  // employee's slot.
  for (int32_t j = 1; j < count; ++j) {
    TBoardIndexRecord entry =
        DecodeRecord<TBoardIndexRecord>(reinterpret_cast<const uint8_t*>(dai.data() + size_t(j) * 3));
    TBoardRecord rec = RecordAt(daf, j);
    const bool in = (entry.Flags & kBoardFlagIn) != 0;
    // An entry is stale when the employee is out and its day has passed, or when its initials are
    // no longer configured. An entry dated today is not stale yet, and day 0 and 32765 never make
    // it so.
    const bool stale = (!in && entry.Day != 0 && entry.Day < today && entry.Day != 32765) ||
                       !ConfiguredInitials(rec.Initials.view());
    if (!view.PollReload && stale && j <= 50) {
      ScopedLocks lock;
      // Without the lock the entry is simply listed as first read, and the next ordinary listing
      // tries again.
      if (lock.Take(kInOutBoardLock, "BBSL4")) {
        if (TraceOn()) WriteTraceLine("ShowLoc Write3: " + State.CurrentUserInitials.str());
        // Read again under the lock: another station may have just signed
        // the employee out again.
        TBoardRecord fresh;
        TBoardIndexRecord freshEntry;
        // An entry that cannot be read again (reported) is left as it is:
        // a cleared read must not pass for an entry to sign back in.
        const bool readAgain = ReadBoardRecord(files, j, fresh, "SOSL-3") == TBoardRead::kOk &&
                               ReadBoardIndexEntry(files, j, freshEntry) == TBoardRead::kOk;
        const bool stillStale = readAgain && (((freshEntry.Flags & kBoardFlagIn) == 0 && freshEntry.Day != 0 &&
                                               freshEntry.Day < today && freshEntry.Day != 32765) ||
                                              !ConfiguredInitials(fresh.Initials.view()));
        if (stillStale) {
          TBoardRecord reset;
          // The work clock is carried over from the fresh record, since signing someone back in
          // must not lose his counted time. Location and return are dropped, and the initials are
          // taken from the configuration, which also corrects a slot that changed hands.
          reset.WorkClockSeconds = fresh.WorkClockSeconds;
          reset.WorkClockDay = fresh.WorkClockDay;
          reset.WorkClockRecord = fresh.WorkClockRecord;
          reset.Status = 1;
          reset.Initials = SlotInitials(MainConfig.EmployeeInitials, j);
          if (WriteBoardRecord(files, j, reset, int(freshEntry.Flags | kBoardFlagIn), "SOSL-3")) {
            DeleteBoardText(j, 1);
            rec = reset;
            // The copies in memory must follow the file, because the filters below work on them
            // and not on a new read.
            entry.Flags = uint8_t(freshEntry.Flags | kBoardFlagIn);
            entry.Day = 0;
          } else {
            // Not written (reported): shown as it stands in the file.
            rec = fresh;
            entry = freshEntry;
          }
        } else if (readAgain) {
          // Another station changed the entry in the meantime, so its newer state is the one
          // listed.
          rec = fresh;
          entry = freshEntry;
        }
      }
    }
    // Worked out again, since the steps above may have signed the employee in or picked up a newer
    // entry.
    const bool isIn = (entry.Flags & kBoardFlagIn) != 0;
    if (isIn && !view.ShowAll) continue;
    // The search runs before the record of a signed-in employee is blanked below, so it still sees
    // what the file holds.
    if (!view.Search.empty() && !BoardEntryMatches(rec, j, view.Search, false)) continue;
    if (view.OwnOnly && rec.Initials.view() != State.CurrentUserInitials.view()) continue;
    // An employee who is in is shown with his initials and work clock only, so that a location or
    // return time left in the record does not appear. This changes the display copy, not the file.
    if (isIn) {
      TBoardRecord shown;
      shown.WorkClockSeconds = rec.WorkClockSeconds;
      shown.WorkClockDay = rec.WorkClockDay;
      shown.WorkClockRecord = rec.WorkClockRecord;
      shown.Status = 1;
      shown.Initials = SlotInitials(MainConfig.EmployeeInitials, j);
      rec = shown;
    }
    if (rec.Initials.empty() && !view.ShowAll) continue;
    if (rec.Text.view() == "2") {
      rec.Text = "";
      // A failed write is reported by it; the mark is cleared at the next listing.
      if (!view.PollReload) (void)WriteBoardRecord(files, j, rec, entry.Flags, "SOSL-5");
    }
    std::string name = EmployeeNameOf(rec.Initials.view());
    // A slot may have a name but no initials; the lookup by initials finds nothing then, so the
    // name is taken by slot number.
    if (rec.Initials.empty() && j <= 50 && !TrimStr(MainConfig.EmployeeNames[size_t(j - 1)].view()).empty())
      name = MainConfig.EmployeeNames[size_t(j - 1)].str();
    // A slot of no employee (neither initials nor a name) is nobody's line.
    if (rec.Initials.empty() && TrimStr(name).empty()) continue;
    const bool notSignedIn = (entry.Flags & kBoardFlagNotSignedIn) != 0;
    // Signed-in employees have an empty text by now, so they too need ListBlankEntries, unless
    // they are marked as not signed in.
    if (!view.ListBlankEntries && rec.Text.empty() && !notSignedIn) continue;
    TBoardLine line = InOutLine(rec, j, entry.Flags, name, view, today);
    line.Color = EmployeeColor(rec.Initials.view());
    lists.Upper.push_back(std::move(line));
  }
  SortByKey(lists.Upper);
}

void FillMessages(const TBoardView& view, const TBoardFiles& files, TBoardLists& lists) {
  std::string daf, dai;
  if (!ReadPair(files, daf, dai)) return;  // the message board goes on with an empty list
  const int32_t today = State.Today;
  const std::string_view user = State.CurrentUserInitials.view();
  const int slot = State.CurrentUserSlot;
  const int32_t count = int32_t(dai.size() / TBoardIndexRecord::kSize);
  for (int32_t j = 0; j < count; ++j) {
    TBoardIndexRecord entry =
        DecodeRecord<TBoardIndexRecord>(reinterpret_cast<const uint8_t*>(dai.data() + size_t(j) * 3));
    bool deleted = (entry.Flags & 1) != 0;
    // With today at day 1000 and an expiry of 30 days, a message of day 969 expires and one of day
    // 970 stays. The archive is exempt, and any user's listing may do this, not just the sender's.
    if (!deleted && !view.ArchiveView && entry.Day < today - view.MessageExpiryDays) {
      ScopedLocks lock;
      if (lock.Take(kMessageBoardLock, "BBSL2")) {
        TBoardRecord rec;
        // The status is read again under the lock so that a message another station has just
        // deleted is not archived a second time. Archiving follows only a successful write.
        if (ReadBoardRecord(files, j, rec, "SOSL-4") == TBoardRead::kOk && rec.Status != 1) {
          rec.Status = 1;
          if (WriteBoardRecord(files, j, rec, -1, "SOSL-4")) ArchiveMessages(j, rec, view.AutoArchive);
        }
        deleted = true;
      }
    }
    // One view shows either live or deleted messages, never both; a message expired just above
    // already counts as deleted here.
    if (deleted != view.DeletedView) continue;
    const TBoardRecord rec = RecordAt(daf, j);
    const bool sender = rec.Initials.view() == user;
    if (!IsBoardRecipient(rec, user) && !sender) continue;
    if (!view.Search.empty() && !BoardEntryMatches(rec, j, view.Search, view.ArchiveView)) continue;
    const uint8_t mark = slot >= 1 && slot <= 50 ? rec.ReadStatus[size_t(slot)] : 0;
    // For a recipient, mark 0 puts the message in the upper list, 1 in the lower, and 2 or 3 hide
    // it. The sender's own messages go to the lower list whatever his mark. A user without a slot
    // has mark 0.
    if (mark != 1 && !sender) {
      if ((mark & 2) != 0) continue;  // hidden by this reader
      lists.Upper.push_back(MessageLine(rec, j, view.SortOrder, true));
    } else {
      lists.Lower.push_back(MessageLine(rec, j, view.SortOrder, false));
    }
  }
  SortByKey(lists.Upper);
  SortByKey(lists.Lower);
}

}  // namespace

TBoardLists FillBoardLists(const TBoardView& view) {
  TBoardLists lists;
  const TBoardFiles files = SelectBoardFiles(view.InOut, view.ArchiveView);
  if (view.InOut) FillInOut(view, files, lists);
  else FillMessages(view, files, lists);
  return lists;
}

// ---------------------------------------------------------------------------
// The poll

TBoardFileAges CurrentBoardFileAges(const TBoardFiles& files) {
  // A file that is missing or cannot be queried keeps the default age, so its appearing later
  // shows up as a change.
  TBoardFileAges ages;
  platform::FileInfo info;
  if (platform::GetFileInfo(files.Daf, info).ok() && info.exists) ages.Daf = {info.size, info.mtime_ms};
  if (platform::GetFileInfo(files.Dai, info).ok() && info.exists) ages.Dai = {info.size, info.mtime_ms};
  ages.Settled = platform::FileTimeSettled(ages.Daf.MtimeMs) && platform::FileTimeSettled(ages.Dai.MtimeMs);
  return ages;
}

// Equal ages prove nothing changed only if the earlier snapshot was settled; otherwise a further
// write could have left the same size and time, so the board is read again.
bool BoardPollDue(const TBoardFileAges& seen, const TBoardFileAges& now, int64_t nowMs, int slot,
                  bool skipMemoPoll) {
  if (seen.Daf == now.Daf && seen.Dai == now.Dai && seen.Settled) return false;
  if (!skipMemoPoll) return true;
  // Each station waits as many seconds after the last change as its slot number, 7000 ms for slot
  // 7, which spreads the reading out. nowMs must come from the same clock as the file times.
  const int64_t wait = int64_t(slot) * 1000;
  return nowMs - now.Daf.MtimeMs >= wait && nowMs - now.Dai.MtimeMs >= wait;
}

bool TakeBoardReloadFlag(std::string_view source) {
  const std::string flag =
      platform::DataFilePath(Paths.DataDir.view(), "EMP" + platform::SafeNamePart(State.CurrentUserInitials.view()));
  if (!platform::FileExists(flag)) return false;
  // A flag that cannot be removed only has the configuration read again
  // at the next poll.
  (void)platform::DeleteFile(flag);
  // The flag is removed before the reading, so one set again meanwhile is still there for the next
  // poll.
  ReadMainConfig(source);
  // Slots may have moved in the new configuration; a user no longer in it gets slot 0.
  State.CurrentUserSlot = EmployeeSlotOf(State.CurrentUserInitials.view());
  return true;
}

}  // namespace calvenor
