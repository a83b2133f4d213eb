// Another copy of the program working in the office of tests/events/office.h:
// signed in as <initials>, it makes, changes, moves, clones and zips items,
// posts them to cards and accounts, tells the other people of its events and
// reads its own notices, in a seeded random order, while other copies do the
// same on the same data directory.
//
//   calvenor_writer_station <data dir> <initials> <seed> <rounds> <other initials>...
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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/lockwait.h"
#include "events/notices.h"
#include "events/writer.h"
#include "platform/clock.h"
#include "tests/events/office.h"

namespace {

using namespace calvenor;

class SleepingWaitUi final : public LockWaitUi {
 public:
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {}
  char TakeAnswer() override { return 0; }
  bool QuitRequested() override { return false; }
  void Pause(int milliseconds) override { platform::SleepMs(milliseconds); }
};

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
  Station(std::string me, uint32_t seed, std::vector<std::string> others)
      : me_(std::move(me)), rng_(seed), others_(std::move(others)) {}

  int Run(int rounds) {
    for (int i = 0; i < rounds && !bad_; ++i) {
      switch (rng_() % 8) {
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
        default:
          Claim();
          break;
      }
      std::fflush(stdout);
    }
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

  std::string me_;
  std::mt19937 rng_;
  std::vector<std::string> others_;
  std::vector<LogItem> log_;
  std::vector<SchedItem> sched_;
  int count_ = 0;
  bool bad_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <data dir> <initials> <seed> <rounds> <other initials>...\n", argv[0]);
    return 2;
  }
  MissingTextHook = {};
  DialogHandler = [](std::string_view text, int, std::string_view, std::string_view, std::string_view, int button) {
    std::fprintf(stderr, "dialog: %.*s\n", int(text.size()), text.data());
    return button;
  };
  static SleepingWaitUi ui;
  SetLockWaitUi(&ui);
  test::SignInToOffice(argv[1], argv[2]);
  BoundedLockWaitMs = 20000;
  std::vector<std::string> others;
  for (int i = 5; i < argc; ++i) others.emplace_back(argv[i]);
  Station station(argv[2], uint32_t(std::strtoul(argv[3], nullptr, 10)), others);
  return station.Run(int(std::strtol(argv[4], nullptr, 10)));
}
