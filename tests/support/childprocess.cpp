/*
 * Starts helper programs with fork and execv, keeps the test's ends of their pipes, and reaps
 * them. The object holds the process id, the pipe descriptors and whether the process was waited
 * for; -1 marks a process or pipe it does not have. Wait() does not close the helper's input, so a
 * helper that reads to the end of its input needs CloseInput() first. The free functions build
 * paths and arguments and read back text output.
 */
#include "tests/support/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/tempdir.h"

namespace calvenor::test {

namespace {

// The argument list of execv: the program, its arguments, a null pointer.
// Made before the fork, so that the child only duplicates descriptors and
// executes.
class ArgumentList {
 public:
  ArgumentList(const std::string& program, const std::vector<std::string>& args) : words_{program} {
    words_.insert(words_.end(), args.begin(), args.end());
    // Taken only after words_ is complete: growing the vector could move the strings and leave
    // these pointers dangling.
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
  }
  const char* program() const { return words_[0].c_str(); }
  char* const* argv() { return argv_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outputFile) {
  ArgumentList list(program, args);
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    execv(list.program(), list.argv());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the test; Wait() then returns 127.
    _exit(127);
  }
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, int readMs)
    : readMs_(readMs) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  ArgumentList list(program, args);
  pid_ = fork();
  if (pid_ == 0) {
    // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1 survive
    // execv.
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execv(list.program(), list.argv());
    _exit(127);
  }
  // The test must drop its copy of the helper's write end, or reading would never come to the end
  // of the output.
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !waited_) {
    // Killed first, since waiting for a helper that still runs could block forever.
    Kill();
    Wait();
  }
  CloseInput();
  if (stdout_ >= 0) close(stdout_);
}

std::string ChildProcess::ReadLine(int ms) {
  std::string line;
  char c = 0;
  for (;;) {
    pollfd p{stdout_, POLLIN, 0};
    // The limit holds for each byte, not for the line; a timeout or the end of the output in
    // mid-line returns the part read so far.
    if (poll(&p, 1, ms) <= 0 || read(stdout_, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

std::vector<std::string> ChildProcess::Lines(int ms) {
  std::vector<std::string> lines;
  for (std::string line = ReadLine(ms); !line.empty(); line = ReadLine(ms)) lines.push_back(line);
  return lines;
}

void ChildProcess::CloseInput() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  // From here on Signal() and the destructor leave the process id alone, as the system may give it
  // to another process.
  waited_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !waited_) kill(pid_, signal);
}

void ChildProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

std::string HelperProgram(const std::string& folder, const std::string& name) {
  return (BinaryDir() / "tests" / folder / name).string();
}

std::vector<std::string> StationArgs(const std::string& dataDir, const std::string& initials,
                                     const std::vector<std::string>& more) {
  std::vector<std::string> all = {dataDir, initials};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

std::vector<std::vector<std::string>> WordLines(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  // When the pipe cannot be opened the result is empty.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace calvenor::test
