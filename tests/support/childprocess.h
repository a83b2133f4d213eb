#pragma once
// Helper programs of the build (tests/stations, tests/tools) run as separate
// processes: each is another copy of the program working on the same data
// directory as the test.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace calvenor::test {

// One helper process. It is killed and reaped when the object goes out of
// scope before Wait() (a test that stopped early leaves no process behind).
class ChildProcess {
 public:
  // Starts `program` with `args`; its standard output goes to the file
  // `outputFile`, its standard input stays the test's.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& outputFile);
  // Starts `program` with `args`, its standard input and output piped to the
  // test (ReadLine, Lines, CloseInput); a read waits `readMs` at the most
  // for output unless it says otherwise. The pipes are closed on exec, so
  // that no other helper inherits them: a helper sees the end of its input
  // when the test closes it.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, int readMs = 120000);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line printed ("" at the end of the output or after `ms`
  // without output).
  std::string ReadLine(int ms);
  std::string ReadLine() { return ReadLine(readMs_); }
  // Every line printed until the end of the output (the process ended) or
  // until `ms` have passed without output.
  std::vector<std::string> Lines(int ms);
  std::vector<std::string> Lines() { return Lines(readMs_); }
  // Closes the helper's standard input.
  void CloseInput();
  // Waits for the end of the process: its exit code, -1 when it was killed
  // (or never started).
  int Wait();
  void Kill();
  // Sends the signal `signal` (SIGTERM, SIGHUP ...) to the helper.
  void Signal(int signal);

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int readMs_ = 0;
  bool waited_ = false;
};

// The helper program `name` built from tests/<folder>/.
std::string HelperProgram(const std::string& folder, const std::string& name);

// The arguments of a station program: the data directory and the initials
// of its user come first, then `more`.
std::vector<std::string> StationArgs(const std::string& dataDir, const std::string& initials,
                                     const std::vector<std::string>& more);

// The lines of a text file, each split into its words; blank lines are left
// out.
std::vector<std::vector<std::string>> WordLines(const std::filesystem::path& path);

// What the shell command `command` writes to its standard output.
std::string RunCommand(const std::string& command);

}  // namespace calvenor::test
