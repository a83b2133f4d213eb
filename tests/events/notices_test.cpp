#include "events/notices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/paths.h"
#include "platform/files.h"
#include "tests/events/officetest.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class NoticesTest : public test::OfficeTest {
 protected:
  void Event(std::initializer_list<const char*> people, bool recurring = false) {
    ClearEventRecord(Records.EventRec);
    Records.EventRec.BeginDate = int16_t(State.Today + 4);
    Records.EventRec.EndDate = int16_t(State.Today + 4);
    Records.EventRec.BeginTime = 1330;
    Records.EventRec.Owner = "AB";
    Records.EventRec.Recurring = recurring ? 1 : 0;
    size_t i = 0;
    for (const char* p : people) Records.EventRec.Employees[i++] = p;
  }
  TUserSignal Claim(const char* who, bool* found = nullptr) {
    TUserSignal s;
    bool f = false;
    EXPECT_TRUE(ClaimUserSignal(who, s, f));
    if (found != nullptr) *found = f;
    return s;
  }
  std::vector<TUserNotice> Notices(const char* who) {
    std::vector<TUserNotice> n;
    EXPECT_TRUE(ClaimUserNotices(who, n));
    return n;
  }
};

// ---------------------------------------------------------------------------
// Who is told

TEST_F(NoticesTest, AddresseesAreTheEventsPeopleOrEverybodyButNeverTheWriter) {
  struct Case {
    std::vector<const char*> people;
    bool all;
    const char* notifyList;
    std::vector<std::string> want;
  } cases[] = {
      {{}, false, "", {"CD", "EF", "GH"}},                    // an event for everybody
      {{"CD"}, true, "", {"CD", "EF", "GH"}},                 // notify-all
      {{"CD", "XY"}, false, "GH", {"CD", "XY", "GH"}},        // people and the notify list
      {{"AB"}, false, "", {}},                                // only the writer
      {{"CD", "CD", "EF"}, false, "EF", {"CD", "EF"}},        // nobody twice
      {{"CD"}, false, "ABC,E,GHX", {"CD"}},                   // list tokens match whole
      {{"CD"}, false, "gh;ef", {"CD", "EF", "GH"}},           // any separator, any case
      {{"C/D", "EF"}, false, "", {"EF"}},                     // initials that cannot name a file
  };
  for (const Case& c : cases) {
    ClearEventRecord(Records.EventRec);
    for (size_t i = 0; i < c.people.size(); ++i) Records.EventRec.Employees[i] = c.people[i];
    TAddresseeRules rules;
    rules.User = State.CurrentUserInitials.str();
    rules.Everybody = c.all;
    rules.NotifyList = c.notifyList;
    rules.Employees = MainConfig.EmployeeInitials;
    EXPECT_EQ(EventAddressees(Records.EventRec, rules), c.want) << ::testing::PrintToString(c.people) << " list " << c.notifyList;
  }
}

TEST_F(NoticesTest, NoticesGoOnlyToTheEventsPeopleForNewOrChangedScheduleItems) {
  struct Case {
    bool log, isNew, changed, notifyPeople, unconditional, network;
    bool signals, notices;
  } cases[] = {
      {false, true, false, true, true, true, true, true},    // a new item
      {false, false, true, true, true, true, true, true},    // a changed item
      {false, false, false, true, true, true, true, false},  // rewritten unchanged
      {true, true, false, true, true, true, true, false},    // a log item
      {false, true, false, true, false, true, true, false},  // "/NU" off
      {false, true, false, false, true, true, false, true},  // "/NO" with "/NU"
      {false, true, false, false, false, true, false, false},
      {false, true, false, true, true, false, false, false},  // not on a network
  };
  for (const Case& c : cases) {
    Event({"CD", "EF"});
    State.LogMode = c.log;
    State.NewItem = c.isNew;
    EventChanged = c.changed;
    Switches.NotifyPeople = c.notifyPeople;
    Switches.NotifyUnconditional = c.unconditional;
    State.OnNetwork = c.network;
    Paths.NotifyList = "GH";
    EXPECT_TRUE(NotifyEventPeople(Records.EventRec, 7).Empty());
    State.OnNetwork = true;
    for (const char* who : {"CD", "EF", "GH"}) {
      bool found = false;
      const TUserSignal s = Claim(who, &found);
      EXPECT_EQ(found, c.signals) << who;
      if (found) {
        EXPECT_EQ(s.Letters, "A");
      }
      const auto n = Notices(who);
      // GH is on the notify list, not one of the event's people.
      EXPECT_EQ(n.size(), c.notices && std::string(who) != "GH" ? 1u : 0u) << who;
    }
    EXPECT_FALSE(fs::exists(Path("TIMER.AB")));
  }
}

// ---------------------------------------------------------------------------
// Signal files

TEST_F(NoticesTest, SignalLettersAreAddedOnceAndTheFirstWritersDayStays) {
  Event({"CD"});
  EXPECT_TRUE(NotifyEventPeople(Records.EventRec, 3).Empty());
  const std::string day = std::to_string(State.Today + 4);
  std::string bytes = FileBytes(Path("TIMER.CD"));
  ASSERT_EQ(bytes.size(), TUserSignalRecord::kSize);
  EXPECT_EQ(bytes.substr(1, size_t(uint8_t(bytes[0]))), day + "A");

  Event({"CD"}, true);
  Records.EventRec.BeginDate = int16_t(State.Today + 9);
  EXPECT_TRUE(NotifyEventPeople(Records.EventRec, 4).Empty());
  bytes = FileBytes(Path("TIMER.CD"));
  EXPECT_EQ(bytes.substr(1, size_t(uint8_t(bytes[0]))), day + "AR");
  const auto before = fs::last_write_time(Path("TIMER.CD"));
  EXPECT_TRUE(NotifyEventPeople(Records.EventRec, 5).Empty());
  EXPECT_EQ(fs::last_write_time(Path("TIMER.CD")), before);  // nothing to add: not rewritten

  // A board letter from another writer keeps what is there.
  ASSERT_TRUE(AddUserSignal("CD", 1, "M"));
  bytes = FileBytes(Path("TIMER.CD"));
  EXPECT_EQ(bytes.substr(1, size_t(uint8_t(bytes[0]))), day + "ARM");
  EXPECT_LE(uint8_t(bytes[0]), 10);
}

TEST_F(NoticesTest, ASignalFileWithGarbageIsReadLenientlyAndWrittenClean) {
  struct Case {
    std::string bytes;
    std::string day;
    std::string letters;
  } cases[] = {
      {std::string("\x05") + "123AR", "123", "AR"},
      {std::string("\xC8") + "77B?xA\x01\x02R", "77", "BAR"},  // a length past 10 reads 10
      {std::string("\x03") + "99", "99", ""},                  // shorter than its length byte
      {std::string("\x04") + "QQQQ", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::ofstream(Path("TIMER.EF"), std::ios::binary) << c.bytes;
    TUserSignal s;
    bool found = false;
    ASSERT_TRUE(ClaimUserSignal("EF", s, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(s.Day == 0 ? std::string() : std::to_string(s.Day), c.day) << c.bytes;
    EXPECT_EQ(s.Letters, c.letters) << c.bytes;

    std::ofstream(Path("TIMER.EF"), std::ios::binary) << c.bytes;
    ASSERT_TRUE(AddUserSignal("EF", 500, "A"));
    const std::string out = FileBytes(Path("TIMER.EF"));
    // Rewritten, it is one whole record; a record that had the letter stays.
    if (out != c.bytes) {
      ASSERT_EQ(out.size(), TUserSignalRecord::kSize);
      ASSERT_LE(uint8_t(out[0]), 10);
    }
    const TUserSignal back = Claim("EF");
    EXPECT_TRUE(back.Has('A'));
    EXPECT_EQ(back.Day, c.day.empty() && c.letters.empty() ? 500 : (c.day.empty() ? 0 : std::stoi(c.day)));
  }
}

TEST_F(NoticesTest, ALetterWrittenAfterTheReaderClaimedItsFileIsNotLost) {
  ASSERT_TRUE(AddUserSignal("GH", 600, "A"));
  // The reader renames the file to its own name before reading; a writer
  // coming now starts a new file.
  bool found = false;
  TUserSignal first;
  ASSERT_TRUE(ClaimUserSignal("GH", first, found));
  ASSERT_TRUE(found);
  ASSERT_TRUE(AddUserSignal("GH", 601, "R"));
  const TUserSignal second = Claim("GH", &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(second.Day, 601);
  EXPECT_EQ(second.Letters, "R");
  Claim("GH", &found);
  EXPECT_FALSE(found);
  std::vector<std::string> left;
  ASSERT_TRUE(platform::ListFiles(dir.str(), "*.CLM", left).ok());
  EXPECT_TRUE(left.empty());
}

// ---------------------------------------------------------------------------
// Notice files

TEST_F(NoticesTest, NoticesAreWrittenInAMachineFormAndReadBackInOrder) {
  TUserNotice a{State.Today + 4, 130, "AB", 12};
  TUserNotice b{State.Today + 5, 0, "CD", 13};
  ASSERT_TRUE(AppendUserNotice("EF", a));
  ASSERT_TRUE(AppendUserNotice("EF", b));
  EXPECT_EQ(FileBytes(Path("NTFY.EF")), std::to_string(a.BeginDate) + "\r\n0130\r\nAB\r\n12\r\n" +
                                            std::to_string(b.BeginDate) + "\r\n\r\nCD\r\n13\r\n");
  // A reader in 12-hour style reads the 24-hour time right.
  PersonalConfig.EuroTimes = 0;
  const auto got = Notices("EF");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].BeginDate, a.BeginDate);
  EXPECT_EQ(got[0].BeginTime, 130);
  EXPECT_EQ(got[1].RecNum, 13);
  EXPECT_EQ(got[1].BeginTime, 0);
  EXPECT_FALSE(fs::exists(Path("NTFY.EF")));
}

TEST_F(NoticesTest, NoticesInTheOldTextFormsAreStillRead) {
  const int day = DayNumberOfDate(2005, 3, 14);
  const std::string old = "14 Mar 05\r\n130P\r\nCD\r\n44\r\n"  // 12-hour time with its mark
                          "14 Mar 05\n0930\nCD\n45\n"         // 24-hour, LF line ends
                          "14 Mar 05\r\n930A\r\nCD\r\nxx\r\n"  // no record number: left out
                          "14 Mar 05\r\n930A\r\n";            // an incomplete group
  const auto got = ParseUserNotices(old);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].BeginDate, day);
  EXPECT_EQ(got[0].BeginTime, 1330);
  EXPECT_EQ(got[0].RecNum, 44);
  EXPECT_EQ(got[1].BeginTime, 930);
  EXPECT_EQ(got[1].Owner, "CD");
}

TEST_F(NoticesTest, ANoticeLockHeldElsewhereKeepsTheNoticePendingUntilItCanBeWritten) {
  HoldElsewhere("NTFYCD");
  Event({"CD", "EF"});
  State.NewItem = true;
  const int64_t start = platform::MonotonicMs();
  EXPECT_TRUE(NotifyEventPeople(Records.EventRec, 9).Empty());
  EXPECT_LT(platform::MonotonicMs() - start, 10000);
  EXPECT_TRUE(fs::exists(Path("TIMER.CD")));
  EXPECT_FALSE(fs::exists(Path("NTFY.CD")));
  EXPECT_TRUE(fs::exists(Path("NTFY.EF")));
  EXPECT_EQ(PendingNoticeCount(), 1u);
  // The reader waits for the lock too, and leaves the file for later.
  std::vector<TUserNotice> n;
  EXPECT_FALSE(ClaimUserNotices("CD", n));
  // Still busy: the notice stays queued.
  EXPECT_EQ(FlushPendingNotices(), 1u);
  fs::remove(Path("NTFYCD.LOK"));
  EXPECT_EQ(FlushPendingNotices(), 0u);
  const std::vector<TUserNotice> cd = Notices("CD");
  ASSERT_EQ(cd.size(), 1u);
  EXPECT_EQ(cd[0].RecNum, 9);
  EXPECT_EQ(Notices("EF").size(), 1u);
}

// A claim is judged by what it did with the notice file, not by the erase of
// its lock file afterwards: a lock file found gone at the erase (broken by
// another station meanwhile) fails no claim, whether a notice was waiting or
// none.
TEST_F(NoticesTest, AClaimIsNotFailedByTheEraseOfItsLockFile) {
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "a notice waiting" : "no notice file");
    if (waiting) {
      Event({"CD"});
      State.NewItem = true;
      EXPECT_TRUE(NotifyEventPeople(Records.EventRec, 9).Empty());
    }
    platform::SetFileFaultHook([](platform::FileOp op, std::string_view path) {
      return op == platform::FileOp::kDelete && path.ends_with("NTFYCD.LOK") ? ENOENT : 0;
    });
    std::vector<TUserNotice> n;
    EXPECT_TRUE(ClaimUserNotices("CD", n));
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(n.size(), waiting ? 1u : 0u);
    fs::remove(Path("NTFYCD.LOK"));  // the erase refused above
  }
}

}  // namespace
}  // namespace calvenor
