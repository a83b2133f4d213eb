#include "tests/support/netdrive.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace calvenor::test {

namespace fs = std::filesystem;

namespace {

// Limits in milliseconds. The server's applies to each try, so three tries that time out take 30
// seconds, plus the time to stop each server.
constexpr int kServerStartMs = 10000;
constexpr int kMountMs = 20000;
constexpr int kCommandMs = 20000;
constexpr int kServerTries = 3;

// The first of `candidates` that exists and may be run.
std::string Program(std::initializer_list<const char*> candidates) {
  // Earlier candidates win; an empty result means that none can be run.
  for (const char* c : candidates)
    if (::access(c, X_OK) == 0) return c;
  return {};
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Starts `argv` with its standard output and error going to `log` (nothing
// read from standard input); its process id, or -1.
pid_t Start(const std::vector<std::string>& argv, const fs::path& log) {
  // The argument array is built before the fork, because a child forked from a process with
  // several threads should not allocate memory before execv. `words` owns the writable strings
  // that `args` points into. execv does not search PATH, so argv[0] must be a full path.
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  const std::string logPath = log.string();
  const pid_t pid = ::fork();
  // A program that cannot be executed ends the child with 127, so the caller sees an exit code and
  // not a failed start.
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setpgid(0, 0);  // no terminal signal of the test reaches it
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Waits up to `ms` for the process to end: its exit code, -1 when it was
// killed or did not end in time (it is killed and reaped then).
int Finish(pid_t pid, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  for (;;) {
    // The process is looked at before the clock, so one that ended just at the limit still gives
    // its own exit code.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs `argv` to its end; true on exit code 0. What it printed goes to
// `output`.
bool Run(const std::vector<std::string>& argv, const fs::path& log, std::string& output, int ms = kCommandMs) {
  std::error_code ec;
  // Start appends to the log, so what an earlier run printed would otherwise turn up in `output`.
  fs::remove(log, ec);
  const pid_t pid = Start(argv, log);
  const int code = pid > 0 ? Finish(pid, ms) : -1;
  output = Trimmed(ReadText(log));
  return code == 0;
}

// A port of 127.0.0.1 that nobody listens on now.
int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  // The port stays 0, which makes bind choose a free one; getsockname then tells which. The socket
  // is closed before the server starts, so another process can take the port in between:
  // StartServer tries again for that reason. A result of 0 means failure.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// True once a server on 127.0.0.1:port greets with an ssh banner.
bool GreetsAsSsh(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Without a receive limit, a listener that accepts but says nothing would hold up the caller's
  // own deadline.
  timeval tv{1, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  bool ok = false;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    char banner[8] = {};
    // An ssh server's identification begins with these four bytes. MSG_WAITALL waits for all of
    // them should they arrive in pieces.
    ok = ::recv(s, banner, 4, MSG_WAITALL) == 4 && std::memcmp(banner, "SSH-", 4) == 0;
  }
  ::close(s);
  return ok;
}

std::string UserName() {
  // The server's AllowUsers and the sshfs login both take this name, so they agree on the account
  // the test runs under.
  const passwd* pw = ::getpwuid(::geteuid());
  return pw != nullptr ? pw->pw_name : "root";
}

}  // namespace

std::string NetworkMountOptions() {
  if (const char* o = std::getenv("CALVENOR_NETWORK_MOUNT_OPTIONS")) return o;
  return {};
}

NetworkDrive::NetworkDrive(const fs::path& dir, const std::string& options) {
  // Opened and not just looked for, since the device can exist and still be refused to this
  // process.
  const int fuse = ::open("/dev/fuse", O_RDWR);
  if (fuse < 0) {
    Fail(std::string("no network drive: the FUSE device /dev/fuse cannot be opened (") + std::strerror(errno) + ")");
    return;
  }
  ::close(fuse);
  if (Program({"/usr/bin/sshfs"}).empty()) {
    Fail("no network drive: sshfs is not installed");
    return;
  }
  if (Program({"/usr/sbin/sshd"}).empty() || Program({"/usr/bin/ssh-keygen"}).empty()) {
    Fail("no network drive: the ssh server (openssh-server) is not installed");
    return;
  }
  if (Program({"/usr/bin/fusermount3", "/bin/fusermount3", "/usr/bin/fusermount", "/bin/fusermount"}).empty()) {
    Fail("no network drive: fusermount is not installed");
    return;
  }
  if (StartServer()) MountTwice(dir, options);
}

// Unmounting comes first, while the server still answers; `work_`, a member, is removed only after
// this body has run.
NetworkDrive::~NetworkDrive() {
  Unmount();
  StopServer();
}

// Keeps the first reason, the one nearest the cause. The result is false so that callers can
// return it directly.
bool NetworkDrive::Fail(const std::string& why) {
  if (why_.empty()) why_ = why;
  return false;
}

bool NetworkDrive::StartServer() {
  const fs::path w = work_.path();
  std::string out;
  // Two key pairs: the host key proves the server to the client through known_hosts, the client
  // key proves the client to the server through authorized_keys. ssh-keygen puts each public half
  // beside it as .pub.
  for (const char* key : {"host_key", "client_key"}) {
    if (!Run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "calvenor-test", "-f", (w / key).string()},
             w / "keygen.log", out))
      return Fail("no network drive: ssh-keygen failed: " + out);
  }
  fs::copy_file(w / "client_key.pub", w / "authorized_keys");
  ::chmod((w / "authorized_keys").c_str(), 0600);
  const std::string hostKey = Trimmed(ReadText(w / "host_key.pub"));

  // As root the server wants its privilege separation directory, which an
  // installed but never started server may not have: it gets a private
  // /run of its own, seen by no other process.
  const bool root = ::geteuid() == 0;
  const bool ownRun = root && !fs::is_directory("/run/sshd");
  const std::string unshare = Program({"/usr/bin/unshare", "/bin/unshare"});
  if (ownRun && unshare.empty()) return Fail("no network drive: the ssh server needs /run/sshd and unshare is missing");

  // Each try takes a new port, and both files that name the port are written again to match.
  for (int attempt = 0; attempt < kServerTries; ++attempt) {
    port_ = FreeLoopbackPort();
    if (port_ == 0) return Fail("no network drive: no free port on 127.0.0.1");
    // The stream is a temporary, so the file is complete and closed before the server reads it.
    // StrictModes is off because sshd would otherwise also judge the owner and permissions of the
    // directories above authorized_keys. internal-sftp needs no separate sftp program.
    std::ofstream(w / "sshd_config") << "ListenAddress 127.0.0.1:" << port_ << "\n"
                                     << "HostKey " << (w / "host_key").string() << "\n"
                                     << "PidFile none\n"
                                     << "AuthorizedKeysFile " << (w / "authorized_keys").string() << "\n"
                                     << "AuthenticationMethods publickey\n"
                                     << "PasswordAuthentication no\n"
                                     << "KbdInteractiveAuthentication no\n"
                                     << "PermitRootLogin prohibit-password\n"
                                     << "AllowUsers " << UserName() << "\n"
                                     << "UsePAM no\n"
                                     << "StrictModes no\n"
                                     << "X11Forwarding no\n"
                                     << "AllowTcpForwarding no\n"
                                     << "Subsystem sftp internal-sftp\n";
    std::ofstream(w / "known_hosts") << "[127.0.0.1]:" << port_ << " " << hostKey << "\n";
    // With -D the server stays in the foreground, so `server_` is the process to wait for and to
    // stop; -e sends its messages to the log.
    std::vector<std::string> argv = {"/usr/sbin/sshd", "-D", "-e", "-f", (w / "sshd_config").string()};
    if (ownRun) {
      // unshare and the shell each replace themselves by exec, so the process id from Start ends
      // up as the server's. In the shell line $0 is the sshd path and $@ its arguments.
      argv.insert(argv.begin(), {unshare, "--mount", "--propagation", "private", "/bin/sh", "-c",
                                 "mount -t tmpfs calvenor-test /run && mkdir -m 755 /run/sshd && exec \"$0\" \"$@\""});
    }
    std::error_code ec;
    fs::remove(w / "sshd.log", ec);
    server_ = Start(argv, w / "sshd.log");
    if (server_ < 0) return Fail("no network drive: the ssh server could not be started");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerStartMs);
    for (;;) {
      if (GreetsAsSsh(port_)) return true;
      int status = 0;
      if (::waitpid(server_, &status, WNOHANG) == server_) {
        // Already reaped: its id may be given to another process, which StopServer must not
        // signal.
        server_ = -1;
        break;  // ended: the port was taken meanwhile, or it cannot run here
      }
      if (std::chrono::steady_clock::now() >= until) {
        StopServer();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return Fail("no network drive: the ssh server did not start: " + Trimmed(ReadText(w / "sshd.log")));
}

bool NetworkDrive::MountTwice(const fs::path& dir, const std::string& options) {
  const fs::path w = work_.path();
  // Kept in a member because Remount mounts with the same options. BatchMode makes ssh fail where
  // it would ask, as nobody is there to answer.
  sshOptions_ = "port=" + std::to_string(port_) + ",IdentityFile=" + (w / "client_key").string() +
                ",IdentitiesOnly=yes,UserKnownHostsFile=" + (w / "known_hosts").string() +
                ",GlobalKnownHostsFile=/dev/null,StrictHostKeyChecking=yes,BatchMode=yes";
  if (!options.empty()) sshOptions_ += "," + options;
  // Absolute, because the server would look for a relative path from the user's home directory.
  served_ = UserName() + "@127.0.0.1:" + fs::absolute(dir).string();
  for (const char* name : {"a", "b"}) {
    const fs::path point = w / name;
    fs::create_directory(point);
    if (!MountAt(point)) return false;
    // Recorded only once mounted: if the second mount fails, the destructor still takes down the
    // first.
    mounts_.push_back(point);
    mounted_.push_back(true);
  }
  return true;
}

bool NetworkDrive::MountAt(const fs::path& point) {
  std::string out;
  // sshfs returns once the mount is made, leaving its client running.
  if (!Run({"/usr/bin/sshfs", "-F", "/dev/null", "-o", sshOptions_, served_, point.string()}, work_.path() / "sshfs.log",
           out, kMountMs))
    return Fail("no network drive: sshfs could not mount " + served_ + ": " + out);
  return true;
}

// Kills the client without unmounting, so the mount point stays but its operations fail, as on a
// drive that went away. `mounted_` stays true, so Unmount still detaches it. False when no client
// was found or killed.
bool NetworkDrive::Drop(size_t i) {
  // The client is the sshfs process whose arguments name the mount point.
  const std::string point = mounts_.at(i).string();
  bool killed = false;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    // /proc also holds entries that are no processes, such as "self" and "meminfo".
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = ReadText(e.path() / "cmdline");
    // Each argument in cmdline ends with a NUL, the last one too. As spaces they bound every word,
    // so the search for " /x/a " does not match /x/ab.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.rfind("/usr/bin/sshfs ", 0) == 0 && cmdline.find(" " + point + " ") != std::string::npos)
      killed = ::kill(pid_t(std::stol(pid)), SIGKILL) == 0 || killed;
  }
  return killed;
}

// The dead mount is detached lazily, since files still open on it would make a plain unmount fail
// as busy. That result is ignored: whether the new mount succeeds decides.
bool NetworkDrive::Remount(size_t i) {
  const std::string fusermount =
      Program({"/usr/bin/fusermount3", "/bin/fusermount3", "/usr/bin/fusermount", "/bin/fusermount"});
  std::string out;
  (void)Run({fusermount, "-u", "-z", mounts_.at(i).string()}, work_.path() / "umount.log", out);
  return MountAt(mounts_.at(i));
}

void NetworkDrive::Unmount() {
  const std::string fusermount =
      Program({"/usr/bin/fusermount3", "/bin/fusermount3", "/usr/bin/fusermount", "/bin/fusermount"});
  for (size_t i = 0; i < mounts_.size(); ++i) {
    if (!mounted_[i]) continue;
    std::string out;
    // A mount still in use (a station that never ended) is detached lazily,
    // so the temporary directory below is never removed through it.
    if (!Run({fusermount, "-u", mounts_[i].string()}, work_.path() / "umount.log", out))
      (void)Run({fusermount, "-u", "-z", mounts_[i].string()}, work_.path() / "umount.log", out);
    // Cleared even when both attempts failed, so a second call does nothing.
    mounted_[i] = false;
  }
}

void NetworkDrive::StopServer() {
  // Covers a server that never started and one already reaped; kill with -1 would signal every
  // process the user may signal.
  if (server_ <= 0) return;
  ::kill(server_, SIGTERM);
  (void)Finish(server_, 5000);
  server_ = -1;
}

// On the local disk nothing has to be set up. A drive that is not ready is kept all the same,
// because WhyNotReached takes its reason from it.
bool OnDrives::ReachDataDir(const fs::path& dir) {
  local_ = dir.string();
  if (GetParam() == Drive::kLocalDisk) return true;
  drive_ = std::make_unique<NetworkDrive>(dir);
  return drive_->Ready();
}

const std::string& OnDrives::WhyNotReached() const {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const std::string none;
  return drive_ ? drive_->Why() : none;
}

// On the local disk every station gets the same path; on the drive `i` picks the mount, and with
// it the client.
std::string OnDrives::StationDir(size_t i) const {
  if (drive_ && drive_->Ready()) return drive_->Mount(i);
  return local_;
}

// googletest accepts only letters, digits and underscores in such a name, hence no spaces here,
// unlike in PrintTo.
std::string DriveName(const ::testing::TestParamInfo<Drive>& info) {
  return info.param == Drive::kLocalDisk ? "LocalDisk" : "NetworkDrive";
}

void PrintTo(Drive drive, std::ostream* out) {
  *out << (drive == Drive::kLocalDisk ? "the local disk" : "a network drive");
}

}  // namespace calvenor::test
