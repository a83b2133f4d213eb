// Another copy of the program working in the office of tests/events/office.h:
// signed in as <initials>, it makes, changes, moves, clones and zips items,
// posts them to cards and accounts, tells the other people of its events and
// reads its own notices, in a seeded random order, while other copies do the
// same on the same data directory.
//
//   calvenor_writer_station <data dir> <initials> <seed> <rounds> [--moves] <other initials>...
//
// It prints one line per fact the test checks afterwards:
//   log <tag>            a live log item with this tag (description line 1) now exists
//   sched <tag>          a schedule item with this tag was made
//   zipped <tag>         that schedule item was zipped to the log
//   sent <to> <recnum>   a notice for <to> about schedule record <recnum> was due
//   got <recnum>         a notice about <recnum> was read from this user's file
//   signal <letters>     this user's signal file was read
//   notsaved <tag>       a write was refused (a lock could not be had): nothing changed
//   bad <what>           something that must never happen
// Exit code 0, or 1 after a "bad" line, 2 for bad arguments.
//
// With --moves it also moves its schedule and log items, makes weekly series
// and moves their occurrences, marks the events it is listed in done (and
// occurrences of such series), and takes zips back:
//   people <tag> <list>  the schedule item <tag> was made for these people ("-": nobody)
//   series <tag> <list>  a weekly series <tag> was made for these people
//   moved <tag> <day> <time>  the item <tag> now begins on <day> at <time>
//   copy <tag>           a one-time copy of an occurrence of <tag> was written
//   except <tag> <day>   <day> left the series <tag>
//   left <tag>           this user left the people of <tag>
//   done <tag>           this user marked <tag> done
//   unzipped <tag>       the zip of <tag> was taken back
//   unlog <tag>          its log copy is no longer live

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/clvdlg.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/lockwait.h"
#include "events/moves.h"
#include "events/notices.h"
#include "events/writer.h"
#include "platform/clock.h"
#include "tests/events/office.h"
#include "tests/stations/station.h"

namespace {

using namespace calvenor;

struct LogItem {
  std::string tag;
  int month = 0;
  int32_t recnum = 0;
};

struct SchedItem {
  std::string tag;
  int32_t recnum = 0;
  bool zipped = false;
};

class Station {
 public:
  Station(std::string me, uint32_t seed, std::vector<std::string> others, bool moves = false)
      : me_(std::move(me)), rng_(seed), others_(std::move(others)), moves_(moves) {}

  int Run(int rounds) {
    for (int i = 0; i < rounds && !bad_; ++i) {
      switch (rng_() % (moves_ ? 15 : 8)) {
        case 0:
        case 1:
          NewLogItem();
          break;
        case 2:
          ChangeLogItem();
          break;
        case 3:
          NewScheduleItem();
          break;
        case 4:
          Zip();
          break;
        case 5:
          Clone();
          break;
        case 8:
          NewSeries();
          break;
        case 9:
          MoveScheduleItem();
          break;
        case 10:
          MoveOccurrence();
          break;
        case 11:
          MarkDone();
          break;
        case 12:
          MarkOccurrenceDone();
          break;
        case 13:
          Unzip();
          break;
        case 14:
          MoveLogItem();
          break;
        default:
          Claim();
          break;
      }
      std::fflush(stdout);
    }
    // Notices whose addressee's file was busy are written before the end.
    while (FlushPendingNotices() != 0) platform::SleepMs(20);
    return bad_ ? 1 : 0;
  }

 private:
  std::string Tag() { return me_ + "-" + std::to_string(++count_); }
  int Pick(size_t n) { return int(rng_() % n); }
  int DayIn(int month) { return DayNumberOfDate(test::kOfficeMonths[month][0], test::kOfficeMonths[month][1], 1 + Pick(25)); }

  void Bad(const std::string& what) {
    std::printf("bad %s\n", what.c_str());
    bad_ = true;
  }

  void NewLogItem() {
    static const int types[] = {9, 9, 10, 11, 14};
    static const char* cards[] = {"ACME", "BETA", "GAMMA", ""};
    const int type = types[Pick(5)];
    const int month = Pick(3);
    double amount = double(1 + rng_() % 50000) / 100.0;
    if (type == 14 && Pick(2) == 0) amount = -amount;
    const std::string tag = Tag();
    TEventRecord rec = test::OfficeLogItem(type, DayIn(month), amount, cards[Pick(4)], tag);
    if (type == 9) rec.Hours = double(Pick(16)) / 4.0;
    switch (Pick(3)) {
      case 0:
        rec.GL1Sign = "+";
        rec.GL1 = "FEES";
        rec.GL2Sign = "-";
        rec.GL2 = "CASH";
        break;
      case 1:
        rec.GL1Sign = "-";
        rec.GL1 = "BANK";
        break;
      default:
        break;
    }
    if (!test::WriteNewItem(rec, true)) {
      std::printf("notsaved %s\n", tag.c_str());
      return;
    }
    log_.push_back({tag, month, WriterState.CalRecNum});
    std::printf("log %s\n", tag.c_str());
  }

  bool Load(const LogItem& item) {
    if (!test::LoadItem(test::OfficeLogPath(item.month), item.recnum, true)) {
      Bad("cannot read " + item.tag);
      return false;
    }
    if (Records.EventRec.Description[0].str() != item.tag || Records.EventRec.Deleted != 0) {
      Bad("record " + std::to_string(item.recnum) + " holds " + Records.EventRec.Description[0].str() +
          " in place of " + item.tag);
      return false;
    }
    return true;
  }

  void ChangeLogItem() {
    if (log_.empty()) return NewLogItem();
    LogItem& item = log_[size_t(Pick(log_.size()))];
    if (!Load(item)) return;
    TEventRecord& rec = Records.EventRec;
    rec.Amount = double(1 + rng_() % 50000) / 100.0;
    int month = item.month;
    if (Pick(3) == 0) {
      month = (item.month + 1 + Pick(2)) % 3;
      rec.BeginDate = rec.EndDate = int16_t(DayIn(month));
    }
    if (!test::SaveChange(true)) {
      std::printf("notsaved %s\n", item.tag.c_str());
      return;
    }
    item.month = month;
    item.recnum = WriterState.CalRecNum;
  }

  void NewScheduleItem() {
    std::vector<std::string> people;
    for (const std::string& o : others_)
      if (Pick(2) == 0) people.push_back(o);
    if (Pick(2) == 0) people.push_back(me_);
    const std::string tag = Tag();
    TEventRecord rec = test::OfficeScheduleItem(DayIn(Pick(3)), tag, people);
    if (Pick(2) == 0) rec.ProjectNum = "ACME";
    if (!test::WriteNewItem(rec, false)) {
      std::printf("notsaved %s\n", tag.c_str());
      return;
    }
    const int32_t n = WriterState.CalRecNum;
    sched_.push_back({tag, n, false});
    std::printf("sched %s\n", tag.c_str());
    if (moves_) std::printf("people %s %s\n", tag.c_str(), PeopleText(rec).c_str());
    // An event that lists nobody concerns everybody.
    for (const std::string& p : people.empty() ? others_ : people)
      if (p != me_) std::printf("sent %s %d\n", p.c_str(), int(n));
  }

  void Zip() {
    std::vector<SchedItem*> open;
    for (SchedItem& s : sched_)
      if (!s.zipped) open.push_back(&s);
    if (open.empty()) return NewScheduleItem();
    SchedItem& item = *open[size_t(Pick(open.size()))];
    if (!test::ZipFromScreen(item.recnum)) {
      std::printf("notsaved %s\n", item.tag.c_str());
      return;
    }
    item.zipped = true;
    int month = -1;
    for (int i = 0; i < 3; ++i)
      if (SamePath(Paths.LogPath.str(), test::OfficeLogPath(i))) month = i;
    if (month < 0) return Bad("zip of " + item.tag + " went to " + Paths.LogPath.str());
    log_.push_back({item.tag, month, WriterState.CalRecNum});
    std::printf("zipped %s\nlog %s\n", item.tag.c_str(), item.tag.c_str());
  }

  static bool SamePath(const std::string& a, const std::string& b) { return UpperCaseStr(a) == UpperCaseStr(b); }

  void Clone() {
    if (log_.empty()) return NewLogItem();
    const LogItem item = log_[size_t(Pick(log_.size()))];
    if (!Load(item)) return;
    const std::string tag = Tag();
    Records.EventRec.Description[0] = tag;
    if (!test::SaveClone(true)) {
      std::printf("notsaved %s\n", tag.c_str());
      return;
    }
    log_.push_back({tag, item.month, WriterState.CalRecNum});
    std::printf("log %s\n", tag.c_str());
  }

  void Claim() {
    std::vector<TUserNotice> notices;
    if (ClaimUserNotices(me_, notices))
      for (const TUserNotice& n : notices) std::printf("got %d\n", int(n.RecNum));
    TUserSignal signal;
    bool found = false;
    if (ClaimUserSignal(me_, signal, found) && found) std::printf("signal %s\n", signal.Letters.c_str());
  }

  // ---------------------------------------------------------------------
  // Moves, done marks and zips taken back (--moves)

  static std::string PeopleText(const TEventRecord& rec) {
    std::string out;
    for (const auto& e : rec.Employees)
      if (!e.empty()) out += (out.empty() ? "" : ",") + e.str();
    return out.empty() ? "-" : out;
  }

  // The notices due for the event in EventRec, record n, as written.
  void SentFor(int32_t n) {
    const TEventRecord& rec = Records.EventRec;
    std::vector<std::string> people;
    for (const auto& e : rec.Employees)
      if (!e.empty()) people.push_back(e.str());
    for (const std::string& p : people.empty() ? others_ : people)
      if (p != me_) std::printf("sent %s %d\n", p.c_str(), int(n));
  }

  static bool Lists(const TEventRecord& rec, const std::string& who) {
    for (const auto& e : rec.Employees)
      if (e.str() == who) return true;
    return false;
  }

  static bool IsSeriesTag(const std::string& tag) { return tag.find("-S") != std::string::npos; }

  // Thursdays of the three months.
  int Thursday() { return DayNumberOfDate(2005, 2, 3) + 7 * Pick(12); }

  void NewSeries() {
    std::vector<std::string> people = {me_};
    for (const std::string& o : others_)
      if (Pick(2) == 0) people.push_back(o);
    const std::string tag = me_ + "-S" + std::to_string(++count_);
    TEventRecord rec = test::OfficeScheduleItem(DayNumberOfDate(2005, 2, 3), tag, people);
    rec.Recurring = 1;
    rec.EndDate = int16_t(DayNumberOfDate(2005, 4, 28));
    rec.WeekdayUsed[3] = 1;
    rec.WeekdayCode[3] = 0;
    if (!test::WriteNewItem(rec, false)) {
      std::printf("notsaved %s\n", tag.c_str());
      return;
    }
    const int32_t n = WriterState.CalRecNum;
    series_.push_back({tag, n, false});
    std::printf("series %s %s\n", tag.c_str(), PeopleText(rec).c_str());
    Records.EventRec = rec;
    SentFor(n);
  }

  // The drag of record r of the schedule from `from`, as the screens leave it.
  bool Drag(int32_t r, int from, int to, int time) {
    test::ClearModes();
    State.SelectedDay = from;
    MoveContext = TMoveContext{};
    MoveContext.DragRecNum = r;
    MoveContext.DragSourceDay = from;
    MoveContext.MoveOldStartDay = MoveContext.MoveOldEndDay = int16_t(from);
    const bool ok = MoveEvent(r, to, time, false);
    State.SelectedDay = State.Today;
    return ok;
  }

  bool ReadSched(int32_t n, TEventRecord& rec) {
    if (!ReadCalRecord(Paths.SchedPath.view(), n, "TSR").ok()) return false;
    rec = Records.EventRec;
    return true;
  }

  void MoveScheduleItem() {
    if (sched_.empty()) return NewScheduleItem();
    SchedItem& item = sched_[size_t(Pick(sched_.size()))];
    TEventRecord rec;
    if (!ReadSched(item.recnum, rec) || rec.Description[0].str() != item.tag)
      return Bad("schedule record " + std::to_string(item.recnum) + " is not " + item.tag);
    const int to = DayIn(Pick(3));
    const int time = Pick(2) == 0 ? 0 : 800 + 100 * Pick(12) + 15 * Pick(4);
    if (!Drag(item.recnum, rec.BeginDate, to, time)) {
      std::printf("notsaved %s\n", item.tag.c_str());
      return;
    }
    if (MoveContext.MovedRecNum != item.recnum) return Bad("moved " + item.tag + " to another record");
    const TEventRecord& now = Records.EventRec;
    std::printf("moved %s %d %d\n", item.tag.c_str(), int(now.BeginDate), int(now.BeginTime));
    SentFor(item.recnum);
  }

  // A Thursday of series `rec` that has not left it yet; 0 when the series
  // has had its share of exceptions.
  int OpenThursday(const TEventRecord& rec) {
    int used = 0;
    for (int16_t d : rec.ExceptionDates) used += d != 0 ? 1 : 0;
    if (used >= 6) return 0;
    for (int tries = 0; tries < 12; ++tries) {
      const int day = Thursday();
      if (std::find(rec.ExceptionDates.begin(), rec.ExceptionDates.end(), day) == rec.ExceptionDates.end()) return day;
    }
    return 0;
  }

  void MoveOccurrence() {
    if (series_.empty()) return NewSeries();
    const SchedItem& item = series_[size_t(Pick(series_.size()))];
    TEventRecord rec;
    if (!ReadSched(item.recnum, rec) || rec.Description[0].str() != item.tag || rec.Recurring == 0)
      return Bad("schedule record " + std::to_string(item.recnum) + " is not the series " + item.tag);
    const int day = OpenThursday(rec);
    if (day == 0) return;
    if (!Drag(item.recnum, day, day + 1 + Pick(3), 0)) {
      std::printf("notsaved %s\n", item.tag.c_str());
      return;
    }
    std::printf("copy %s\nexcept %s %d\n", item.tag.c_str(), item.tag.c_str(), day);
    SentFor(MoveContext.MovedRecNum);
  }

  // A live record of the schedule that lists this user (another user's too).
  bool PickListed(bool series, int32_t& n, TEventRecord& rec) {
    std::vector<std::pair<int32_t, TEventRecord>> listed;
    for (const auto& [k, r] : test::ReadAllRecords(Paths.SchedPath.str())) {
      if (r.Deleted != 0 || !Lists(r, me_) || (r.Recurring != 0) != series) continue;
      if (IsSeriesTag(r.Description[0].str()) != series) continue;
      listed.emplace_back(k, r);
    }
    if (listed.empty()) return false;
    std::tie(n, rec) = listed[size_t(Pick(listed.size()))];
    return true;
  }

  void MarkDone() {
    int32_t n = 0;
    TEventRecord rec;
    if (!PickListed(false, n, rec)) return;
    const std::string tag = rec.Description[0].str();
    test::ClearModes();
    if (!ToggleEventDone(n, 'L', false, rec.BeginDate, true)) {
      std::printf("notsaved %s\n", tag.c_str());
      return;
    }
    const TEventRecord& now = Records.EventRec;
    if (now.Description[0].str() != tag) return Bad("done on " + tag + " wrote " + now.Description[0].str());
    if (!Lists(now, me_))
      std::printf("left %s\n", tag.c_str());
    else if (now.Deleted != 0)
      std::printf("done %s\n", tag.c_str());
    else
      Bad("done on " + tag + " changed nothing");
  }

  void MarkOccurrenceDone() {
    int32_t n = 0;
    TEventRecord rec;
    if (!PickListed(true, n, rec)) return;
    const std::string tag = rec.Description[0].str();
    const int day = OpenThursday(rec);
    if (day == 0) return;
    test::ClearModes();
    const int32_t before = Count();
    if (!ToggleEventDone(n, 'L', false, day, true)) {
      std::printf("notsaved %s\n", tag.c_str());
      return;
    }
    if (Count() <= before) return Bad("no copy of " + tag);
    std::printf("copy %s\nexcept %s %d\n", tag.c_str(), tag.c_str(), day);
  }

  int32_t Count() {
    int32_t count = 0;
    if (!CalRecordCount(Paths.SchedPath.view(), count).ok()) return -1;
    return count;
  }

  void Unzip() {
    std::vector<SchedItem*> zipped;
    for (SchedItem& s : sched_)
      if (s.zipped) zipped.push_back(&s);
    if (zipped.empty()) return Zip();
    SchedItem& item = *zipped[size_t(Pick(zipped.size()))];
    test::ClearModes();
    Lock("SCHED", "TUZ");
    if (LockBusy) {
      std::printf("notsaved %s\n", item.tag.c_str());
      return;
    }
    TEventRecord rec;
    if (!ReadSched(item.recnum, rec) || rec.Description[0].str() != item.tag || (rec.ItemFlags & ifZipped) == 0) {
      Unlock("SCHED");
      return Bad("schedule record " + std::to_string(item.recnum) + " is not the zipped " + item.tag);
    }
    rec.ItemFlags = uint8_t(rec.ItemFlags & ~ifZipped);
    Records.EventRec = rec;
    const bool written = WriteCalRecord(Paths.SchedPath.view(), item.recnum, "TUZ").ok();
    Unlock("SCHED");
    if (!written) return Bad("cannot unzip " + item.tag);
    item.zipped = false;
    std::printf("unzipped %s\n", item.tag.c_str());
    Records.EventRec = rec;
    if (DeleteLinkedLogEntry() != TLinkedCopyUndo::kTakenBack) return;
    // The log copy taken back is no longer one of this station's items.
    for (auto it = log_.begin(); it != log_.end();) {
      if (it->tag == item.tag && ReadCalRecord(test::OfficeLogPath(it->month), it->recnum, "TUL").ok() &&
          Records.EventRec.Deleted != 0) {
        std::printf("unlog %s\n", item.tag.c_str());
        it = log_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void MoveLogItem() {
    if (log_.empty()) return NewLogItem();
    LogItem& item = log_[size_t(Pick(log_.size()))];
    if (!Load(item)) return;
    const int from = Records.EventRec.BeginDate;
    const int month = Pick(3);
    test::ClearModes();
    State.LogMode = true;
    State.SelectedDay = from;
    SetLogFileNames(from);
    MoveContext = TMoveContext{};
    MoveContext.DragRecNum = item.recnum;
    MoveContext.DragSourceDay = from;
    MoveContext.MoveOldStartDay = MoveContext.MoveOldEndDay = int16_t(from);
    const bool ok = MoveEvent(item.recnum, DayIn(month), 0, false);
    State.LogMode = false;
    State.SelectedDay = State.Today;
    if (!ok) {
      std::printf("notsaved %s\n", item.tag.c_str());
      return;
    }
    if (!SamePath(MoveContext.MovedPath, test::OfficeLogPath(month)))
      return Bad("log move of " + item.tag + " went to " + MoveContext.MovedPath);
    item.month = month;
    item.recnum = MoveContext.MovedRecNum;
  }

  std::string me_;
  std::mt19937 rng_;
  std::vector<std::string> others_;
  std::vector<LogItem> log_;
  std::vector<SchedItem> sched_;
  std::vector<SchedItem> series_;
  int count_ = 0;
  bool bad_ = false;
  bool moves_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (!test::HasArguments(argc, argv, 5, "<data dir> <initials> <seed> <rounds> <other initials>...")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  test::SignInToOffice(argv[1], argv[2]);
  BoundedLockWaitMs = 20000;
  std::vector<std::string> others;
  bool moves = false;
  for (int i = 5; i < argc; ++i) {
    if (std::string(argv[i]) == "--moves")
      moves = true;
    else
      others.emplace_back(argv[i]);
  }
  Station station(argv[2], uint32_t(std::strtoul(argv[3], nullptr, 10)), others, moves);
  return station.Run(int(std::strtol(argv[4], nullptr, 10)));
}
