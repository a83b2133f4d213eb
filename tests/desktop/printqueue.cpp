/*
 * Runs a private cupsd as a child process and hands back the PDFs printed on its one printer.
 * Start lays out the directories, writes the two configuration files, forks the scheduler, waits
 * until it answers and then adds the printer with lpadmin, each step relying on the ones before.
 * The paths under dir_ tie the methods together: the socket, the tools' log and the output
 * directory are all derived from it. WaitForPdf polls that output directory and remembers in
 * pdfsSeen_ how many files it has accounted for. Stop deals with what lies outside the directory,
 * the process and the configuration under /etc/cups.
 */
#include "tests/desktop/printqueue.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace calvenor::test {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char* kServerBin = "/usr/lib/cups";

// The temporary stream closes at the end of its statement, so the text is written out before the
// mode is set. Setting the mode explicitly keeps it independent of the umask.
void WriteText(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path, std::ios::trunc) << text;
  fs::permissions(path, perms);
}

// A file that cannot be opened reads as an empty string, so error messages can be put together
// before any log exists.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The backend of a queue run without root: the document (PDF, as the
// program prints it) written whole into the directory its device names.
const char* kOwnBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct pdfdir "Unknown" "PDF files in a directory"'
  exit 0
fi
out="${DEVICE_URI#pdfdir:}"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$out/.job-$1" && mv "$out/.job-$1" "$out/job-$1.pdf"
)";

}  // namespace

TPrintQueue::TPrintQueue() {
  try {
    Start();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so a scheduler already
    // forked has to be ended here.
    Stop();
    throw;
  }
}

void TPrintQueue::Start() {
  const fs::path root = dir_.path();
  const bool asRoot = ::geteuid() == 0;
  // cups-pdf needs root, its backend and its PPD; if one of the three is lacking, the queue uses
  // its own pdfdir backend.
  cupsPdf_ = asRoot && fs::exists(kCupsPdfBackend) && fs::exists(kCupsPdfPpd);
  // The process id keeps printers of test processes running at once apart, which matters because
  // the cups-pdf configuration named after it lies in the shared /etc/cups.
  printer_ = "CalvenorPdf" + std::to_string(::getpid());
  for (const char* sub : {"conf", "spool", "cache", "run", "log", "tmp", "out", "pdfspool", "bin"})
    fs::create_directories(root / sub);
  // The filters run as the scheduler's user (lp when started by root): the
  // directories they read or write are open to it.
  const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
  for (const fs::path& d : {root, root / "conf", root / "cache", root / "run", root / "log", root / "out",
                            root / "pdfspool", root / "bin"})
    fs::permissions(d, open);
  fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
  // Mode 0710: the group may pass through the spool directory to a known path but not list it. As
  // root the group becomes lp, below.
  fs::permissions(root / "spool", fs::perms::owner_all | fs::perms::group_exec);
  if (asRoot) {
    if (const struct group* lp = ::getgrnam("lp")) {
      (void)::chown((root / "spool").c_str(), 0, lp->gr_gid);
    }
  }

  // The server's own tools directory: the system's, with a backend of its
  // own when cups-pdf cannot run.
  std::string serverBin = kServerBin;
  if (!cupsPdf_) {
    serverBin = (root / "bin").string();
    // "backend" is left out of the linked directories on purpose: it becomes a real directory
    // holding pdfdir alone.
    for (const char* sub : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
      if (fs::exists(fs::path(kServerBin) / sub)) fs::create_directory_symlink(fs::path(kServerBin) / sub, root / "bin" / sub);
    fs::create_directories(root / "bin" / "backend");
    WriteText(root / "bin" / "backend" / "pdfdir", kOwnBackend, fs::perms::owner_all | fs::perms::group_read |
                                                                    fs::perms::group_exec | fs::perms::others_read |
                                                                    fs::perms::others_exec);
  }

  const std::string r = root.string();
  WriteText(root / "conf" / "cupsd.conf",
            "LogLevel info\n"
            "Listen " + r + "/run/cups.sock\n"
            "Browsing Off\n"
            "DefaultAuthType None\n"
            "WebInterface No\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n"
            "  JobPrivateAccess all\n  JobPrivateValues none\n"
            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n",
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  std::string files = "ServerRoot " + r + "/conf\n"
                      "RequestRoot " + r + "/spool\n"
                      "CacheDir " + r + "/cache\n"
                      "StateDir " + r + "/run\n"
                      "TempDir " + r + "/tmp\n"
                      "ErrorLog " + r + "/log/error_log\n"
                      "AccessLog " + r + "/log/access_log\n"
                      "PageLog " + r + "/log/page_log\n"
                      "Printcap " + r + "/run/printcap\n"
                      "ServerBin " + serverBin + "\n"
                      "DataDir /usr/share/cups\n"
                      "FileDevice No\n";
  if (!asRoot) {
    // The scheduler runs as this user, who administers it.
    const struct passwd* me = ::getpwuid(::geteuid());
    const struct group* myGroup = ::getgrgid(::getegid());
    if (me != nullptr) files += "User " + std::string(me->pw_name) + "\n";
    if (myGroup != nullptr) files += "Group " + std::string(myGroup->gr_name) + "\nSystemGroup " + myGroup->gr_name + "\n";
  }
  WriteText(root / "conf" / "cups-files.conf", files,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // With -f cupsd stays in the foreground, so the forked pid remains the scheduler's and waitpid
  // and kill reach it.
  const std::vector<std::string> argv{"cupsd", "-f", "-c", r + "/conf/cupsd.conf", "-s", r + "/conf/cups-files.conf"};
  // The pointers refer to the strings in argv, which must stay alive and unchanged until the exec;
  // execvp needs the closing null.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string out = r + "/log/cupsd.out";
  cupsd_ = ::fork();
  if (cupsd_ == 0) {
    ::setpgid(0, 0);
    FILE* f = std::fopen(out.c_str(), "w");
    if (f != nullptr) {
      ::dup2(::fileno(f), 1);
      ::dup2(::fileno(f), 2);
    }
    ::execvp("/usr/sbin/cupsd", args.data());
    ::execvp("cupsd", args.data());
    // Reached when both execs have failed. _exit skips the exit handlers and stdio buffers copied
    // from the test process; the parent then reports that cupsd ended at its start.
    _exit(127);
  }
  if (cupsd_ < 0) throw std::runtime_error("cupsd cannot be started");

  // Ready once it answers on its socket.
  const auto until = Clock::now() + std::chrono::seconds(20);
  // The socket is looked for first, so lpstat is not run before there is something to connect to.
  // The pipeline's result is that of grep, so it is nonzero until the scheduler says it is
  // running.
  while (!fs::exists(Server()) || Tool("lpstat -r | grep -q 'scheduler is running'") != 0) {
    int status = 0;
    if (::waitpid(cupsd_, &status, WNOHANG) == cupsd_) {
      // The child has been reaped here, so its pid may be reused; -1 keeps Stop from signalling
      // it.
      cupsd_ = -1;
      throw std::runtime_error("cupsd ended at its start:\n" + ReadText(out) + Log());
    }
    if (Clock::now() > until) throw std::runtime_error("cupsd does not answer:\n" + ReadText(out) + Log());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  int made = 0;
  if (cupsPdf_) {
    // cups-pdf reads the configuration named after its device from the
    // system's CUPS directory: one of this printer's name sends its output
    // here, and goes with the queue.
    ownConfig_ = fs::path("/etc/cups") / ("cups-pdf-" + printer_ + ".conf");
    // ownConfig_ is set before the write, so Stop removes the file even if a later step throws.
    // With process id 4242 the file is cups-pdf-CalvenorPdf4242.conf and the device
    // cups-pdf:/CalvenorPdf4242; the two names must match.
    WriteText(ownConfig_,
              "Out " + r + "/out\nAnonDirName " + r + "/out\nSpool " + r + "/pdfspool\nLog " + r +
                  "/log\nGrp root\nLogType 3\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // The documents reach cups-pdf as PostScript; made by the Cairo renderer
    // it keeps the text of the program's pages readable in the PDF.
    made = Tool("lpadmin -p " + printer_ + " -E -v cups-pdf:/" + printer_ + " -P " + kCupsPdfPpd +
                " -o pdftops-renderer-default=pdftocairo");
  } else {
    // No PPD is given, so the queue is raw and the document reaches the backend unconverted.
    made = Tool("lpadmin -p " + printer_ + " -E -v pdfdir:" + r + "/out");
  }
  if (made != 0 || Tool("lpadmin -d " + printer_) != 0)
    throw std::runtime_error("the PDF printer cannot be set up:\n" + Log());
}

TPrintQueue::~TPrintQueue() { Stop(); }

void TPrintQueue::Stop() {
  // The test for a positive pid matters: kill with -1 would signal every process this user may
  // signal.
  if (cupsd_ > 0) {
    ::kill(cupsd_, SIGTERM);
    int status = 0;
    // Up to 200 waits of 25 ms, about 5 seconds, for an orderly end. Once the child is reaped
    // here, the next waitpid returns -1 instead of 0 and the SIGKILL branch is skipped. That
    // branch also signals the process group the child made with setpgid.
    for (int i = 0; i < 200 && ::waitpid(cupsd_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (::waitpid(cupsd_, &status, WNOHANG) == 0) {
      ::kill(-cupsd_, SIGKILL);
      ::kill(cupsd_, SIGKILL);
      ::waitpid(cupsd_, &status, 0);
    }
    cupsd_ = -1;
  }
  std::error_code ec;
  // The error_code form does not throw on a failed removal, as this also runs from the destructor.
  if (!ownConfig_.empty()) fs::remove(ownConfig_, ec);
  ownConfig_.clear();
}

// Must name the same socket as the Listen line of cupsd.conf. CUPS takes a value starting with a
// slash as a local socket.
std::string TPrintQueue::Server() const { return (dir_.path() / "run" / "cups.sock").string(); }

// std::system returns a wait status, so on Linux a tool that exits with 1 gives 256; callers
// compare with 0 only. The output is appended to tools.log, which Log() includes.
int TPrintQueue::Tool(const std::string& command) const {
  const std::string line = "CUPS_SERVER='" + Server() + "' " + command + " >>'" +
                           (dir_.path() / "log" / "tools.log").string() + "' 2>&1";
  return std::system(line.c_str());
}

std::string TPrintQueue::Log() const {
  return ReadText(dir_.path() / "log" / "error_log") + ReadText(dir_.path() / "log" / "tools.log");
}

void TPrintQueue::RemovePrinter() {
  if (Tool("lpadmin -x " + printer_) != 0) throw std::runtime_error("the printer cannot be removed:\n" + Log());
}

fs::path TPrintQueue::WaitForPdf(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    std::vector<fs::path> pdfs;
    std::error_code ec;
    // If the directory cannot be read, the loop sees no entries and the next round tries again.
    for (const auto& e : fs::directory_iterator(OutputDir(), ec))
      if (e.path().extension() == ".pdf" && e.path().filename().string()[0] != '.') pdfs.push_back(e.path());
    // After one PDF has been returned pdfsSeen_ is 1, so a second file (2 > 1) is needed to go on.
    // This counts on the files staying in the directory.
    if (int(pdfs.size()) > pdfsSeen_) {
      // The newest one, once it reads as a whole PDF.
      fs::path newest = pdfs.front();
      for (const fs::path& p : pdfs)
        if (fs::last_write_time(p, ec) > fs::last_write_time(newest, ec)) newest = p;
      const std::string check = "pdfinfo '" + newest.string() + "' >/dev/null 2>&1";
      // A file still being written fails pdfinfo; pdfsSeen_ is then left as it was, so the next
      // round looks at it again.
      if (std::system(check.c_str()) == 0) {
        pdfsSeen_ = int(pdfs.size());
        return newest;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("the printer made no PDF in " + std::to_string(ms) + " ms:\n" + Log());
}

}  // namespace calvenor::test
