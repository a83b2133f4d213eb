// Runs a command with the tests' temporary directories on a network drive:
// an empty directory of this machine is served and mounted as the network
// tests' drive is (tests/support/netdrive.h, with the same mount options and
// synchronous writes, as an office mounts an sshfs drive: README.md), the
// command runs with CALVENOR_TEST_TMPDIR set to one of its mounts, and the
// drive is taken down when the command ends.
//
//   calvenor_network_drive <command> [<argument>...]
//   for example: build/tests/tools/calvenor_network_drive ctest --test-dir build -j 4
//
// Exit code: the command's; 77 when the drive cannot be had (the reason goes
// to standard error), 2 without a command.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/netdrive.h"
#include "tests/support/tempdir.h"

int main(int argc, char** argv) {
  using namespace calvenor::test;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <command> [<argument>...]\n", argv[0]);
    return 2;
  }
  int code = 77;
  {
    TempDir served;
    // Without sshfs_sync the client answers every write at once and sends it
    // on with no bound; a run of thousands of small writes (a large card set
    // written record by record) queues up at the ssh server faster than it
    // carries them out, and every other test's request on the mount waits
    // behind them for minutes.
    std::string options = NetworkMountOptions();
    if (options.find("sshfs_sync") == std::string::npos) options += options.empty() ? "sshfs_sync" : ",sshfs_sync";
    NetworkDrive drive(served.path(), options);
    if (!drive.Ready()) {
      std::fprintf(stderr, "%s\n", drive.Why().c_str());
      return 77;
    }
    ::setenv("CALVENOR_TEST_TMPDIR", drive.Mount(0).c_str(), 1);
    std::fprintf(stderr, "temporary directories on %s (sshfs -o %s)\n", drive.Mount(0).c_str(), options.c_str());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execvp(argv[1], argv + 1);
      ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  return code;
}
