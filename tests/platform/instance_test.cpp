/*
 * Checks the lock that admits one running copy of the program, and the per-user directories made
 * from environment variables. Rival claims are made in forked children, which report through their
 * exit status, because a real second start is another process. The other tests rewrite the process
 * environment, so they save the variables first and put them back at the end for whatever runs
 * next in the same process.
 */
#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/userdirs.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

// Whether a second process could claim the lock in `dir`.
bool SecondStartClaims(const std::string& dir) {
  const pid_t child = fork();
  if (child == 0) {
    SingleInstance other;
    // Exit status 0 means the claim succeeded. _exit skips destructors and exit handlers, so the
    // child neither runs the test program's cleanup nor flushes its inherited output a second
    // time.
    _exit(other.Claim(dir) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status of its own and counts as not having claimed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SingleInstance, SecondClaimIsRefusedUntilTheFirstEnds) {
  test::TempDir dir;
  {
    SingleInstance first;
    ASSERT_TRUE(first.Claim(dir.str()));
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(SecondStartClaims(dir.str()));
    // A lock owned by the process as a whole, as fcntl record locks are, would let this claim
    // through.
    SingleInstance same_process;  // a second claim inside one process is refused too
    EXPECT_FALSE(same_process.Claim(dir.str()));
    EXPECT_FALSE(same_process.Held());
  }
  EXPECT_TRUE(SecondStartClaims(dir.str()));

  // A copy that ended without releasing (killed) leaves no stale lock.
  const pid_t holder = fork();
  if (holder == 0) {
    SingleInstance held;
    held.Claim(dir.str());
    _exit(0);  // ends without the destructor
  }
  int status = 0;
  // Waiting makes sure the holder is gone before the next claim is tried.
  waitpid(holder, &status, 0);
  EXPECT_TRUE(SecondStartClaims(dir.str()));
}

TEST(SingleInstance, LockNameDependsOnUserAndDisplay) {
  const char* old_display = std::getenv("DISPLAY");
  const char* old_wayland = std::getenv("WAYLAND_DISPLAY");
  // Copied because setenv may invalidate the pointers getenv returned; afterwards those are tested
  // for null and not read.
  const std::string saved_display = old_display ? old_display : "";
  const std::string saved_wayland = old_wayland ? old_wayland : "";
  // Cleared so that a desktop session's own value cannot shape the names compared below.
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":0", 1);
  const std::string a = SingleInstance::LockName();
  setenv("DISPLAY", ":0.1", 1);
  EXPECT_EQ(SingleInstance::LockName(), a);  // another screen of the same display
  setenv("DISPLAY", ":1", 1);
  EXPECT_NE(SingleInstance::LockName(), a);
  // A slash carried into the name would turn it into a path leading out of its folder.
  setenv("DISPLAY", "../../x:0", 1);
  EXPECT_EQ(SingleInstance::LockName().find('/'), std::string::npos);
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_NE(SingleInstance::LockName(), a);
  EXPECT_NE(a.find(std::to_string(getuid())), std::string::npos);
  if (old_display) setenv("DISPLAY", saved_display.c_str(), 1); else unsetenv("DISPLAY");
  if (old_wayland) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1); else unsetenv("WAYLAND_DISPLAY");
}

TEST(UserDirs, CreatedPrivateUnderTheBaseDirectories) {
  test::TempDir dir;
  const char* vars[] = {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"};
  std::string saved[4];
  // Tells an unset variable from an empty one, which the saved text alone cannot.
  bool had[4];
  for (int i = 0; i < 4; ++i) {
    const char* v = std::getenv(vars[i]);
    had[i] = v != nullptr;
    saved[i] = v ? v : "";
  }
  setenv("XDG_STATE_HOME", (dir.str() + "/state").c_str(), 1);
  // The XDG rules accept absolute paths only, so this value is passed over and the data directory
  // falls back to .local/share under HOME.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", (dir.str() + "/home").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (dir.str() + "/run").c_str(), 1);
  IoStatus s;
  EXPECT_EQ(StateDir(&s), dir.str() + "/state/calvenor");
  EXPECT_TRUE(s.ok());
  struct stat st{};
  ASSERT_EQ(stat((dir.str() + "/state/calvenor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(UserDataDir(&s), dir.str() + "/home/.local/share/calvenor");
  EXPECT_TRUE(s.ok());
  // The parents did not exist either, so this shows that directories made on the way are private
  // too, not just the last one.
  ASSERT_EQ(stat((dir.str() + "/home/.local/share").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Unlike the two above, the runtime directory is the base itself with no program folder added,
  // and it is created when missing.
  EXPECT_EQ(RuntimeDir(&s), dir.str() + "/run");
  EXPECT_TRUE(DirectoryExists(dir.str() + "/run"));

  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = RuntimeDir(&s);
  EXPECT_TRUE(s.ok());
  // lstat does not follow a symbolic link, so a link put in the directory's place would fail the
  // next check.
  ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, getuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  for (int i = 0; i < 4; ++i) {
    if (had[i]) setenv(vars[i], saved[i].c_str(), 1); else unsetenv(vars[i]);
  }
}

}  // namespace
}  // namespace calvenor::platform
