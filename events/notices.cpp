#include "events/notices.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/lockwait.h"
#include "platform/files.h"
#include "platform/station.h"

namespace calvenor {

bool EventChanged = false;

namespace {

using platform::IoStatus;

// How long a writer waits for an addressee's notice lock, and a reader for
// its own: both are held only for a file operation.
constexpr int32_t kNoticeLockWaitMs = 3000;
// A signal file is one record; more of a damaged file is not read.
constexpr size_t kMaxSignalBytes = 64;
// A notice file holds a few lines per notice; a damaged one is read this far.
constexpr size_t kMaxNoticeBytes = size_t(4) << 20;

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ToInt(std::string_view s, int64_t& value) {
  if (!IsDigits(s) || s.size() > 9) return false;
  value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return true;
}

std::string DataFile(std::string_view prefix, std::string_view initials) {
  if (initials.empty() || !platform::IsSafeNamePart(initials)) return {};
  return platform::DataFilePath(Paths.DataDir.view(), std::string(prefix) + std::string(initials));
}

std::string NoticeLockName(std::string_view initials) { return "NTFY" + std::string(initials); }

// A name of this process's own beside `path`, for a file it claims.
std::string ClaimPath(const std::string& path) {
  static int counter = 0;
  return path + "." + std::to_string(platform::ThisStation().pid) + "-" + std::to_string(++counter) + ".CLM";
}

// The record of a signal file's bytes: the length byte and the characters
// that are there (a length above 10 reads as 10).
bool SignalRecordText(const std::string& bytes, std::string& text) {
  if (bytes.empty()) return false;
  const size_t len = std::min<size_t>({size_t(uint8_t(bytes[0])), 10, bytes.size() - 1});
  text = bytes.substr(1, len);
  return true;
}

// The initials tokens of a people text: runs of letters and digits, upper
// case; every other character separates.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 128) {
      cur += char(std::toupper(u));
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Signal file

TUserSignal ParseUserSignal(std::string_view text) {
  TUserSignal s;
  size_t i = 0;
  while (i < text.size() && i < 5 && text[i] >= '0' && text[i] <= '9') {
    s.Day = s.Day * 10 + (text[i] - '0');
    ++i;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == kSignalAlarms || c == kSignalRecurring || c == kSignalMessage || c == kSignalBoard) && !s.Has(c))
      s.Letters += c;
  }
  return s;
}

std::string UserSignalText(const TUserSignal& signal) {
  std::string text = signal.Day > 0 ? std::to_string(signal.Day) : std::string();
  text += signal.Letters;
  return text.substr(0, 10);
}

std::string UserSignalPath(std::string_view initials) { return DataFile("TIMER.", initials); }

namespace {

// AddUserSignal with the result of the write (Ok when nothing needed writing).
IoStatus WriteUserSignal(std::string_view initials, int32_t day, std::string_view letters) {
  const std::string path = UserSignalPath(initials);
  if (path.empty()) return IoStatus::Code(platform::kIoFileNotAssigned);
  TUserSignal signal;
  std::string bytes, text;
  const IoStatus read = platform::ReadWholeFile(path, bytes, kMaxSignalBytes);
  if (read.ok() && SignalRecordText(bytes, text)) signal = ParseUserSignal(text);
  const bool usable = signal.Day > 0 || !signal.Letters.empty();
  if (!usable) signal = TUserSignal{day > 0 ? day : 0, {}};
  bool added = !usable && read.ok();  // a damaged record is written clean
  for (char c : letters) {
    if (!signal.Has(c)) {
      signal.Letters += c;
      added = true;
    }
  }
  if (!added) return IoStatus::Ok();
  TUserSignalRecord rec;
  rec.Text = UserSignalText(signal);
  const auto out = EncodeRecord(rec);
  const IoStatus written =
      platform::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
  MakeWritable(path);
  return written;
}

}  // namespace

bool AddUserSignal(std::string_view initials, int32_t day, std::string_view letters) {
  return WriteUserSignal(initials, day, letters).ok();
}

bool ClaimUserSignal(std::string_view initials, TUserSignal& signal, bool& found) {
  signal = TUserSignal{};
  found = false;
  const std::string path = UserSignalPath(initials);
  if (path.empty() || !platform::FileExists(path)) return true;
  const std::string mine = ClaimPath(path);
  const IoStatus moved = platform::RenameFile(path, mine);
  if (!moved.ok()) {
    // Gone meanwhile (another copy of the same user claimed it): nothing to read.
    if (moved.code == platform::kIoFileNotFound || moved.code == platform::kIoPathNotFound) return true;
    return false;
  }
  found = true;
  std::string bytes, text;
  const IoStatus read = platform::ReadWholeFile(mine, bytes, kMaxSignalBytes);
  if (read.ok() && SignalRecordText(bytes, text)) signal = ParseUserSignal(text);
  (void)platform::DeleteFile(mine);  // claimed under a name of its own: never read twice
  return read.ok();
}

// ---------------------------------------------------------------------------
// Notice file

std::string UserNoticePath(std::string_view initials) { return DataFile("NTFY.", initials); }

std::string UserNoticeText(const TUserNotice& n) {
  std::string time;
  if (n.BeginTime > 0) {
    time = std::to_string(n.BeginTime);
    time.insert(0, 4 - std::min<size_t>(time.size(), 4), '0');
  }
  return std::to_string(n.BeginDate) + "\r\n" + time + "\r\n" + n.Owner + "\r\n" + std::to_string(n.RecNum) + "\r\n";
}

std::vector<TUserNotice> ParseUserNotices(std::string_view contents) {
  const std::vector<std::string> lines = SplitTextLines(contents);
  std::vector<TUserNotice> out;
  for (size_t i = 0; i + 4 <= lines.size(); i += 4) {
    TUserNotice n;
    const std::string date = TrimStr(lines[i]);
    const std::string time = TrimStr(lines[i + 1]);
    int64_t value = 0;
    if (ToInt(date, value) && value <= kLastFormattedDay) {
      n.BeginDate = int32_t(value);
    } else {
      const int32_t day = ParseDate(date, "", false);
      n.BeginDate = day == kInvalidDate ? 0 : day;
    }
    if (ToInt(time, value) && value <= kEndOfDay && value % 100 < 60) {
      n.BeginTime = int32_t(value);
    } else {
      n.BeginTime = ParseTime(time);
    }
    n.Owner = TrimStr(lines[i + 2]).substr(0, 3);
    if (!ToInt(TrimStr(lines[i + 3]), value) || value <= 0) continue;
    n.RecNum = int32_t(value);
    out.push_back(n);
  }
  return out;
}

namespace {

enum class TNoticeWrite { kWritten, kBusy, kFailed };

// Appends notice lines to the addressee's notice file under his notice lock,
// waiting up to `waitMs` for it. A file or lock file that cannot be written
// is not reported here: `failure` says why (kFailed).
TNoticeWrite AppendNoticeText(std::string_view initials, std::string_view text, int32_t waitMs, IoStatus& failure) {
  failure = IoStatus::Ok();
  const std::string path = UserNoticePath(initials);
  if (path.empty()) {
    failure = IoStatus::Code(platform::kIoFileNotAssigned);
    return TNoticeWrite::kFailed;
  }
  const std::string lock = NoticeLockName(initials);
  if (!LockWithin(lock, "SEWC3", waitMs, failure)) return failure.ok() ? TNoticeWrite::kBusy : TNoticeWrite::kFailed;
  platform::File file;
  IoStatus st = file.OpenAppend(path);
  if (st.ok()) st = file.Append(text);
  const IoStatus closed = file.Close();
  if (st.ok()) st = closed;
  MakeWritable(path);
  Unlock(lock);
  failure = st;
  return st.ok() ? TNoticeWrite::kWritten : TNoticeWrite::kFailed;
}

// Notices made while their addressee's notice lock was busy, waiting to be
// written.
struct PendingNotice {
  std::string To;
  TUserNotice Notice;
};
std::vector<PendingNotice>& Pending() {
  static std::vector<PendingNotice> pending;
  return pending;
}

constexpr int32_t kPendingNoticeWaitMs = 200;

}  // namespace


bool AppendUserNotice(std::string_view initials, const TUserNotice& notice) {
  IoStatus failure;
  return AppendNoticeText(initials, UserNoticeText(notice), kNoticeLockWaitMs, failure) == TNoticeWrite::kWritten;
}

size_t PendingNoticeCount() { return Pending().size(); }

bool ClaimUserNotices(std::string_view initials, std::vector<TUserNotice>& notices) {
  notices.clear();
  const std::string path = UserNoticePath(initials);
  if (path.empty()) return true;
  const std::string lock = NoticeLockName(initials);
  if (!LockWithin(lock, "MSNTFY", kNoticeLockWaitMs)) return false;
  std::string mine;
  IoStatus moved;  // no notice file: nothing to move
  if (platform::FileExists(path)) {
    mine = ClaimPath(path);
    moved = platform::RenameFile(path, mine);
    if (!moved.ok()) mine.clear();
    LastIOResult = moved.code;
  }
  Unlock(lock);
  // The claim's outcome is the move's: the unlock's erase of the lock file
  // (reported by the lock routines) is no failure of the claim.
  if (mine.empty()) return moved.ok();
  std::string contents;
  const IoStatus read = platform::ReadWholeFile(mine, contents, kMaxNoticeBytes);
  if (read.ok()) {
    notices = ParseUserNotices(contents);
    (void)platform::DeleteFile(mine);  // claimed under a name of its own: never read twice
  } else {
    // Put back for the next claim rather than lose the notices: under the
    // lock, and only while no newer notice file has been started meanwhile
    // (the rename would replace it). Otherwise the claimed file stays under
    // its own name and the trace log names it.
    bool back = false;
    if (LockWithin(lock, "MSNTFY", kNoticeLockWaitMs)) {
      if (!platform::FileExists(path)) back = platform::RenameFile(mine, path).ok();
      Unlock(lock);
    }
    if (!back) WriteTraceLine(TraceLine("NoticeKept", mine, TraceSubject::kFile));
  }
  LastIOResult = read.code;
  return read.ok();
}

// ---------------------------------------------------------------------------
// Addressees

namespace {

// The rules of the addressees as the user, the switches and the
// configuration give them.
TAddresseeRules AddresseeRulesNow() {
  TAddresseeRules rules;
  rules.User = State.CurrentUserInitials.str();
  rules.Everybody = Switches.NotifyAllPeople;
  rules.NotifyList = Paths.NotifyList.str();
  rules.Employees = MainConfig.EmployeeInitials;
  return rules;
}

}  // namespace

std::vector<std::string> EventAddressees(const TEventRecord& rec, const TAddresseeRules& rules) {
  const std::string& self = rules.User;
  std::vector<std::string> out;
  auto add = [&](std::string_view initials) {
    const std::string t(initials);
    if (t.empty() || t == self || !platform::IsSafeNamePart(t)) return;
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  const bool everybody = rec.Employees[0].empty() || rules.Everybody;
  if (everybody) {
    for (const auto& e : rules.Employees) add(e.view());
    return out;
  }
  for (const auto& e : rec.Employees) add(e.view());
  const std::vector<std::string> listed = Tokens(rules.NotifyList);
  for (const auto& e : rules.Employees) {
    if (!e.empty() && std::find(listed.begin(), listed.end(), e.str()) != listed.end()) add(e.view());
  }
  return out;
}

namespace {

// Notes the first failure of an unsent word as its cause.
void NoteCause(TUnsentNotices& unsent, const IoStatus& why) {
  if (unsent.Cause.ok()) unsent.Cause = why;
}

// Writes the pending notices as FlushPendingNotices does; the addressees
// whose notice file (or its lock file) could not be written go to `unsent`.
size_t FlushPendingInto(TUnsentNotices& unsent) {
  std::vector<PendingNotice>& pending = Pending();
  std::vector<PendingNotice> left;
  for (const PendingNotice& p : pending) {
    IoStatus why;
    const TNoticeWrite done = AppendNoticeText(p.To, UserNoticeText(p.Notice), kPendingNoticeWaitMs, why);
    if (done == TNoticeWrite::kWritten) continue;
    left.push_back(p);
    if (done == TNoticeWrite::kFailed) {
      NoteCause(unsent, why);
      if (std::find(unsent.NoticesTo.begin(), unsent.NoticesTo.end(), p.To) == unsent.NoticesTo.end())
        unsent.NoticesTo.push_back(p.To);
    }
  }
  pending.swap(left);
  return pending.size();
}

}  // namespace

size_t FlushPendingNotices() {
  TUnsentNotices unsent;
  return FlushPendingInto(unsent);
}

std::vector<std::string> TUnsentNotices::Addressees() const {
  std::vector<std::string> out;
  auto add = [&out](const std::string& to) {
    if (std::find(out.begin(), out.end(), to) == out.end()) out.push_back(to);
  };
  for (const TSignal& s : Signals) add(s.To);
  for (const std::string& to : NoticesTo) add(to);
  return out;
}

void TUnsentNotices::Merge(const TUnsentNotices& other) {
  if (Cause.ok()) Cause = other.Cause;
  Signals.insert(Signals.end(), other.Signals.begin(), other.Signals.end());
  for (const std::string& to : other.NoticesTo)
    if (std::find(NoticesTo.begin(), NoticesTo.end(), to) == NoticesTo.end()) NoticesTo.push_back(to);
}

TUnsentNotices NotifyEventPeople(const TEventRecord& rec, int32_t recNum) {
  const bool notice = !State.LogMode && (State.NewItem || EventChanged);
  return NotifyEventsPeople({{rec, recNum, notice}});
}

TUnsentNotices NotifyEventsPeople(const std::vector<TNoticedEvent>& events) {
  TUnsentNotices unsent;
  if (events.empty() || !State.OnNetwork || !(Switches.NotifyPeople || Switches.NotifyUnconditional)) return unsent;
  FlushPendingInto(unsent);
  // Per addressee, in the order first met: the day of his first event, the
  // letters of all of them and his notices.
  struct TWord {
    std::string To;
    int32_t Day = 0;
    std::string Letters;
    std::vector<TUserNotice> Notices;
  };
  std::vector<TWord> words;
  const TAddresseeRules rules = AddresseeRulesNow();
  for (const TNoticedEvent& e : events) {
    const TEventRecord& rec = e.Rec;
    const bool notice = e.Notice && Switches.NotifyUnconditional;
    for (const std::string& to : EventAddressees(rec, rules)) {
      auto it = std::find_if(words.begin(), words.end(), [&](const TWord& w) { return w.To == to; });
      if (it == words.end()) {
        words.push_back({to, rec.BeginDate, {}, {}});
        it = words.end() - 1;
      }
      for (char c : {kSignalAlarms, kSignalRecurring}) {
        if (c == kSignalRecurring && rec.Recurring == 0) continue;
        if (it->Letters.find(c) == std::string::npos) it->Letters += c;
      }
      if (notice && PersonInEvent(rec, to)) it->Notices.push_back({rec.BeginDate, rec.BeginTime, rec.Owner.str(), e.RecNum});
    }
  }
  // Nothing here is reported as it happens: the events are stored, and what
  // could not be left for whom is told by the caller once its locks are
  // released (TellUnsentNotices).
  for (const TWord& w : words) {
    const std::string lock = NoticeLockName(w.To);
    // The signal is written even when the lock cannot be had: a letter
    // written twice costs a reload, a letter missing costs a stale view.
    IoStatus lockFailure;
    const bool locked = LockWithin(lock, "SEWC3", kNoticeLockWaitMs, lockFailure);
    if (Switches.NotifyPeople) {
      const IoStatus written = WriteUserSignal(w.To, w.Day, w.Letters);
      if (!written.ok()) {
        unsent.Signals.push_back({w.To, w.Day, w.Letters});
        NoteCause(unsent, written);
      }
    }
    if (!w.Notices.empty()) {
      std::string text;
      for (const TUserNotice& n : w.Notices) text += UserNoticeText(n);
      IoStatus why = lockFailure;
      const TNoticeWrite done = locked ? AppendNoticeText(w.To, text, kNoticeLockWaitMs, why)
                                       : (lockFailure.ok() ? TNoticeWrite::kBusy : TNoticeWrite::kFailed);
      if (done != TNoticeWrite::kWritten) {
        // Kept for a later flush, never dropped.
        for (const TUserNotice& n : w.Notices) Pending().push_back({w.To, n});
        if (done == TNoticeWrite::kBusy) {
          WriteTraceLine("Notices for " + w.To + " pending: their notice file is busy");
        } else {
          WriteTraceLine("Notices for " + w.To + " pending: " + why.Describe());
          unsent.NoticesTo.push_back(w.To);
          NoteCause(unsent, why);
        }
      }
    }
    if (locked) Unlock(lock);
  }
  return unsent;
}

namespace {

// The signals and pending notices of `unsent` written again; what still
// cannot be written is returned.
TUnsentNotices SendAgain(const TUnsentNotices& unsent) {
  TUnsentNotices still;
  for (const TUnsentNotices::TSignal& s : unsent.Signals) {
    const IoStatus written = WriteUserSignal(s.To, s.Day, s.Letters);
    if (!written.ok()) {
      still.Signals.push_back(s);
      NoteCause(still, written);
    }
  }
  if (!unsent.NoticesTo.empty()) FlushPendingInto(still);
  return still;
}

}  // namespace

void TellUnsentNotices(TUnsentNotices unsent) {
  while (!unsent.Empty()) {
    std::string to;
    for (const std::string& t : unsent.Addressees()) to += (to.empty() ? "" : ", ") + t;
    const std::string text = GetText(3181) + " " + to + " " + GetText(3182) + "\r" +
                             IOErrorMessage(unsent.Cause, "SEWC3", unsent.Cause.file);
    if (ShowDialog(text, 0, GetText(3183), GetText(29), {}, 2) != 1) {
      WriteTraceLine("Notices not sent to " + to + ": " + unsent.Cause.Describe());
      return;
    }
    unsent = SendAgain(unsent);
  }
}

}  // namespace calvenor
