#pragma once
// A pseudo-terminal that stands in for a modem port: the program opens the
// terminal side (path()), the test reads what arrives on the other side.
// Header only.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace calvenor::test {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
  }
  ~PseudoTerminal() {
    if (answerer_.joinable()) answerer_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  // Holds the terminal side open as well, so that what the program writes
  // just before it closes the port is still there to read (the last close
  // of the terminal side drops what was not read).
  void KeepOpen() {
    if (slave_ < 0 && !path_.empty()) slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  const std::string& path() const { return path_; }

  // Answers as a modem does, once: waits (on a thread of its own, at most
  // `waitMs`) for a command ending in a carriage return, takes it off the
  // line and sends `reply`. The command is kept for Command().
  void AnswerOnce(std::string reply, int waitMs = 5000) {
    if (answerer_.joinable()) answerer_.join();
    command_.clear();
    answerer_ = std::thread([this, reply, waitMs] {
      for (int i = 0; i < waitMs / 10 && command_.find('\r') == std::string::npos; ++i) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char c = 0;
        while (read(master_, &c, 1) == 1) {
          command_ += c;
          if (c == '\r') break;
        }
      }
      if (command_.find('\r') == std::string::npos) return;
      // The line end after the carriage return goes with the command.
      pollfd p{master_, POLLIN, 0};
      char c = 0;
      if (poll(&p, 1, 50) > 0 && read(master_, &c, 1) == 1) command_ += c;
      if (write(master_, reply.data(), reply.size()) < 0) return;
    });
  }
  // The command AnswerOnce took, once its answer has gone.
  std::string Command() {
    if (answerer_.joinable()) answerer_.join();
    return command_;
  }

  // What the port has sent, read until `want` characters arrived (bounded:
  // about `waitMs` milliseconds).
  std::string Received(size_t want, int waitMs = 2000) {
    std::string out;
    for (int i = 0; i < waitMs / 10 && out.size() < want; ++i) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[256];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) out.append(buf, size_t(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread answerer_;
  std::string command_;
};

}  // namespace calvenor::test
