/*
 * Checks how a process is identified by machine, boot, process number and start time, and how that
 * identity later tells whether the process still runs. An identity is written as short or full
 * text, or into a temporary file name, and parsed back before it is judged. Forked children supply
 * processes that are running, ended or reaped.
 */
#include "platform/station.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace calvenor::platform {
namespace {

TEST(Station, ThisProcessIsAliveInBothForms) {
  const StationIdentity self = ThisStation();
  EXPECT_EQ(self.pid, getpid());
  EXPECT_EQ(self.machine.size(), 16u);
  EXPECT_GT(self.start_time, 0u);
  EXPECT_EQ(ProcessLiveness(self), Liveness::kAlive);

  const std::string short_form = ShortIdentity(self);
  EXPECT_LE(short_form.size(), 15u);
  StationIdentity parsed;
  ASSERT_TRUE(ParseIdentity(short_form, parsed));
  // The short form carries no start time; 0 means not known, and SameProcess still matches on the
  // rest.
  EXPECT_EQ(parsed.start_time, 0u);
  EXPECT_TRUE(SameProcess(parsed, self));
  EXPECT_EQ(ProcessLiveness(parsed), Liveness::kAlive);

  ASSERT_TRUE(ParseIdentity(FullIdentity(self), parsed));
  EXPECT_EQ(parsed.machine, self.machine);
  EXPECT_EQ(parsed.boot, self.boot);
  EXPECT_EQ(parsed.start_time, self.start_time);
  EXPECT_TRUE(SameProcess(parsed, self));
  EXPECT_FALSE(HostName().empty());
}

TEST(Station, ADeadChildAndAReusedNumberAreDead) {
  const pid_t child = fork();
  // _exit skips the test program's exit handlers and does not flush the output buffers copied by
  // fork.
  if (child == 0) _exit(0);
  // Not yet reaped: the ended child is still listed, but dead.
  const StationIdentity self = ThisStation();
  StationIdentity id = self;
  id.pid = child;
  id.start_time = 0;
  // The child may not have ended yet, so this polls up to 1000 times, sleeping 1 ms between
  // checks.
  for (int i = 0; i < 1000 && ProcessLiveness(id) != Liveness::kDead; ++i) usleep(1000);
  EXPECT_EQ(ProcessLiveness(id), Liveness::kDead);
  int status = 0;
  // Reaping removes the process entry, so the next check covers a number no longer listed.
  waitpid(child, &status, 0);
  EXPECT_EQ(ProcessLiveness(id), Liveness::kDead);

  // This process's number with another start time is a process that ended
  // and whose number came back.
  StationIdentity reused = self;
  reused.start_time = self.start_time + 1;
  EXPECT_EQ(ProcessLiveness(reused), Liveness::kDead);
  EXPECT_FALSE(SameProcess(reused, self));
  StationIdentity rebooted = self;
  rebooted.boot = rebooted.boot == "00000000" ? "00000001" : "00000000";
  EXPECT_EQ(ProcessLiveness(rebooted), Liveness::kDead);
}

TEST(Station, ALiveChildIsAliveAndAnotherMachineIsUnknown) {
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The child must close its copy of the write end, or its read would never see end of file and
    // waitpid below would hang.
    close(gate[1]);
    char c;
    (void)!read(gate[0], &c, 1);
    _exit(0);
  }
  close(gate[0]);
  const std::optional<StationIdentity> id = IdentityOfProcess(child);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(ProcessLiveness(*id), Liveness::kAlive);
  EXPECT_FALSE(SameProcess(*id, ThisStation()));
  close(gate[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(ProcessLiveness(*id), Liveness::kDead);
  EXPECT_FALSE(IdentityOfProcess(child).has_value());

  StationIdentity other = ThisStation();
  // Changing one digit names another machine, whose processes cannot be judged from here: unknown,
  // not dead.
  other.machine[0] = other.machine[0] == '0' ? '1' : '0';
  EXPECT_FALSE(SameMachine(other, ThisStation()));
  EXPECT_EQ(ProcessLiveness(other), Liveness::kUnknown);
}

TEST(Station, ParseRefusesMalformedIdentities) {
  StationIdentity id;
  // Refused here are, among others, process number 0, upper-case hex, a machine part of four
  // digits, trailing letters, and three or five parts.
  for (const char* bad : {"", "abc", "3fa09c", "3fa09c.", "3fa09c.0", "3FA09C.12", "3fa0.12", "3fa09c.12x",
                          "3fa09c5d11e2b7a4.9b1c2d3e.41207", "3fa09c5d11e2b7a4.9b1c2d3e.41207.x",
                          "3fa09c5d11e2b7a4.9b1c2d3e.41207.1.2", "C:1234567890"}) {
    EXPECT_FALSE(ParseIdentity(bad, id)) << bad;
  }
  ASSERT_TRUE(ParseIdentity("3fa09c.41207", id));
  EXPECT_EQ(id.machine, "3fa09c");
  EXPECT_EQ(id.pid, 41207);
  ASSERT_TRUE(ParseIdentity("3fa09c5d11e2b7a4.9b1c2d3e.41207.1079120", id));
  EXPECT_EQ(id.boot, "9b1c2d3e");
  EXPECT_EQ(id.start_time, 1079120u);
}

TEST(Station, TemporaryNamesOfAProcessTellWhoMadeThem) {
  const std::string own = ProcessTempPath("/data/BACKUP/SCHED.BA1");
  EXPECT_EQ(own, "/data/BACKUP/SCHED.BA1." + ShortIdentity(ThisStation()) + "~");
  StationIdentity id;
  ASSERT_TRUE(ParseProcessTempName(own, id));
  EXPECT_EQ(ProcessLiveness(id), Liveness::kAlive);

  // A child's name differs from this process's and, once it has ended, names
  // a dead process.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The parent built a name before the fork; this one must carry the child's own number, not an
    // identity kept from then.
    const std::string name = ProcessTempPath("SCHED.BA1");
    if (write(gate[1], name.data(), name.size()) < 0) _exit(1);
    _exit(0);
  }
  // With this end closed, read returns 0 instead of blocking if the child ends without writing.
  close(gate[1]);
  char buf[128] = {};
  const ssize_t got = read(gate[0], buf, sizeof buf - 1);
  close(gate[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(got, 0);
  const std::string childName(buf, size_t(got));
  EXPECT_NE(childName, ProcessTempPath("SCHED.BA1"));
  ASSERT_TRUE(ParseProcessTempName(childName, id));
  EXPECT_EQ(id.pid, child);
  EXPECT_EQ(ProcessLiveness(id), Liveness::kDead);

  // Names of other kinds carry no identity.
  for (const char* other : {"SCHED.BA1~", "SCHED.BA1", ".~CFGMAIN.DAF.a1B2c3", "x.zz.12~", "3fa09c.41207~",
                            "/a.3fa09c/b.41207~"}) {
    SCOPED_TRACE(other);
    // The identity must follow a file name and lie within the last path part: "3fa09c.41207~" has
    // no name before it, and "/a.3fa09c/b.41207~" is split by a slash.
    EXPECT_FALSE(ParseProcessTempName(other, id));
  }
}

}  // namespace
}  // namespace calvenor::platform
