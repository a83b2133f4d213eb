#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <linux/io_uring.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>
#include <utility>

#include "platform/codepage.h"
#include "platform/ospath.h"
#include "platform/station.h"

namespace calvenor::platform {

// ---------------------------------------------------------------------------
// Result codes

namespace {

struct ErrnoRow {
  int sys_error;
  int read_code;   // when reading
  int other_code;  // when writing, opening or anything else
};

// The one table from system errors to the program's run-time I/O codes.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, kIoFileNotFound, kIoFileNotFound},
    {ENOTDIR, kIoPathNotFound, kIoPathNotFound},
    {ENAMETOOLONG, kIoPathNotFound, kIoPathNotFound},
    {EACCES, kIoAccessDenied, kIoAccessDenied},
    {EPERM, kIoAccessDenied, kIoAccessDenied},
    {EISDIR, kIoAccessDenied, kIoAccessDenied},
    {ELOOP, kIoAccessDenied, kIoAccessDenied},  // a symbolic link refused
    {ENOTEMPTY, kIoAccessDenied, kIoAccessDenied},
    {EMFILE, kIoTooManyOpenFiles, kIoTooManyOpenFiles},
    {ENFILE, kIoTooManyOpenFiles, kIoTooManyOpenFiles},
    {EBADF, kIoInvalidHandle, kIoInvalidHandle},
    {EXDEV, kIoNotSameDevice, kIoNotSameDevice},
    {EBUSY, kIoSharingViolation, kIoSharingViolation},
    {ETXTBSY, kIoSharingViolation, kIoSharingViolation},
    {EAGAIN, kIoSharingViolation, kIoSharingViolation},
    {EEXIST, kIoFileExists, kIoFileExists},
    {ENOSPC, kIoDiskWriteError, kIoDiskWriteError},
    {EDQUOT, kIoDiskWriteError, kIoDiskWriteError},
    {EFBIG, kIoDiskWriteError, kIoDiskWriteError},
    {EROFS, kIoWriteProtected, kIoWriteProtected},
    {ENXIO, kIoDeviceNotReady, kIoDeviceNotReady},
    {ENODEV, kIoDeviceNotReady, kIoDeviceNotReady},
    {ENOTTY, kIoDeviceNotReady, kIoDeviceNotReady},
    {ENOMEDIUM, kIoDeviceNotReady, kIoDeviceNotReady},
    {ETIMEDOUT, kIoDeviceNotReady, kIoDeviceNotReady},
    {ESTALE, kIoDeviceNotReady, kIoDeviceNotReady},
    {ENOTCONN, kIoDeviceNotReady, kIoDeviceNotReady},
    {ECONNRESET, kIoDeviceNotReady, kIoDeviceNotReady},
    {EHOSTDOWN, kIoDeviceNotReady, kIoDeviceNotReady},
    {EHOSTUNREACH, kIoDeviceNotReady, kIoDeviceNotReady},
    {ENETDOWN, kIoDeviceNotReady, kIoDeviceNotReady},
    {ENETUNREACH, kIoDeviceNotReady, kIoDeviceNotReady},
    {ENOLINK, kIoDeviceNotReady, kIoDeviceNotReady},
    {EBADMSG, kIoDataError, kIoDataError},
    {EUCLEAN, kIoDataError, kIoDataError},
    {ESPIPE, kIoSeekError, kIoSeekError},
    {EOVERFLOW, kIoSeekError, kIoSeekError},
    {EIO, kIoDeviceReadFault, kIoDeviceWriteFault},
};

}  // namespace

int IoCodeFromErrno(int sys_error, IoDirection direction) {
  if (sys_error == 0) return kIoOk;
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.sys_error != sys_error) continue;
    if (row.sys_error == EIO && direction == IoDirection::kOther) return kIoHardwareFailure;
    return direction == IoDirection::kRead ? row.read_code : row.other_code;
  }
  return kIoHardwareFailure;
}

IoStatus IoStatus::FromErrno(int sys_error, IoDirection direction) {
  return {IoCodeFromErrno(sys_error, direction), sys_error};
}

bool IoStatus::IsLink() const { return sys_error == ELOOP; }

std::string IoStatus::Describe() const {
  std::string out = std::to_string(code);
  if (sys_error != 0) {
    char buf[160];
    out += ' ';
    out += strerror_r(sys_error, buf, sizeof buf);
  } else {
    switch (code) {
      case kIoOk: break;
      case kIoFileExists: out += " File exists"; break;
      case kIoReadPastEnd: out += " Read beyond end of file"; break;
      case kIoFileNotAssigned: out += " No file name"; break;
      case kIoFileNotOpen: out += " File not open"; break;
      case kIoNotOpenForInput: out += " File not open for input"; break;
      case kIoNotOpenForOutput: out += " File not open for output"; break;
      case kIoDiskWriteError: out += " Disk write error"; break;
      default: break;
    }
    switch (found) {
      case IoCause::kNamedPipe: out += " Named pipe in place of the file"; break;
      case IoCause::kDevice: out += " Device in place of the file"; break;
      case IoCause::kSocket: out += " Socket in place of the file"; break;
      default: break;
    }
  }
  return out;
}

IoStatus IoStatus::WithFile(std::string_view path) && {
  if (code != kIoOk && file.empty()) file.assign(path);
  return std::move(*this);
}

IoCause CauseOf(const IoStatus& status) {
  if (status.found != IoCause::kOther) return status.found;
  switch (status.sys_error) {
    case ENOSPC:
    case EDQUOT: return IoCause::kNoSpace;
    case EACCES:
    case EPERM: return IoCause::kPermission;
    case EROFS: return IoCause::kReadOnly;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
    case ESTALE:
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOLINK: return IoCause::kDriveGone;
    case EIO: return IoCause::kIoError;
    case EISDIR: return IoCause::kDirectory;
    default: return IoCause::kOther;
  }
}

IoStatus OpenedFileStatus(int stat_error, uint32_t mode) {
  if (stat_error != 0) return IoStatus::FromErrno(stat_error);
  if (S_ISREG(mode)) return IoStatus::Ok();
  if (S_ISDIR(mode)) return IoStatus::FromErrno(EISDIR);
  IoStatus status = IoStatus::Code(kIoAccessDenied);
  if (S_ISFIFO(mode)) status.found = IoCause::kNamedPipe;
  else if (S_ISCHR(mode) || S_ISBLK(mode)) status.found = IoCause::kDevice;
  else if (S_ISSOCK(mode)) status.found = IoCause::kSocket;
  return status;
}

std::string AccountName(int64_t owner) {
  if (owner < 0) return {};
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid_t(owner), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr)
    return OsPath::FromSystem(std::string(found->pw_name)).ToProgramText();
  return std::to_string(owner);
}

// ---------------------------------------------------------------------------
// Paths

namespace {

constexpr std::string_view kTempPrefix = ".~";

OsPath Os(std::string_view path) { return OsPath::FromProgramText(path); }

int RetryOpen(const OsPath& os_path, int flags, int permissions) {
  int fd;
  do {
    fd = ::open(os_path.c_str(), flags | O_CLOEXEC, permissions);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string_view DirPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string_view BasePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A missing file whose directory is missing too is "path not found".
IoStatus OpenError(int err, std::string_view path) {
  IoStatus status = IoStatus::FromErrno(err);
  if (err == ENOENT) {
    const std::string_view dir = DirPart(path);
    struct stat st{};
    if (!dir.empty() && (::stat(Os(dir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) status = {kIoPathNotFound, err};
  }
  if (err == ENXIO) {
    // The system refuses to open a socket, and a named pipe for writing
    // that no one reads: named by what stands there, not as a drive gone.
    struct stat st{};
    if (::lstat(Os(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      IoStatus found = OpenedFileStatus(0, st.st_mode);
      if (found.found != IoCause::kOther) status = std::move(found);
    }
  }
  return std::move(status).WithFile(path);
}

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t MtimeMs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000; }

// The process's umask, read without changing it (umask(2) cannot be read
// without setting it, which would race with other threads). Read at each
// use, so that a umask changed while the program runs counts.
mode_t ProcessUmask() {
  mode_t m = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        m = mode_t(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(f);
  }
  return m;
}

// The mode a file or folder of the shared data directory is made with: what
// the caller asks less write permission for others, whatever the umask (the
// umask takes its share at the system call). The owner and the group (the
// office's users, where it shares by group) may write; nobody else ever may.
mode_t SharedMode(int permissions) { return mode_t(permissions) & ~mode_t(S_IWOTH); }

// Whether flushes reach the disk (tests of many simulated crashes turn
// them off: a killed process loses nothing the kernel holds).
std::atomic<bool>& FlushesToDisk() {
  static std::atomic<bool> on{true};
  return on;
}

// Flushes a directory, so that a rename or a new name in it survives a crash.
void FlushDirectory(std::string_view dir) {
  if (!FlushesToDisk().load(std::memory_order_relaxed)) return;
  const int fd = RetryOpen(Os(dir.empty() ? "." : dir), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems refuse to flush a directory; nothing to do then
  ::close(fd);
}

}  // namespace

std::filesystem::path ToOsPath(std::string_view path) { return Os(path).Fs(); }

std::string FromOsPath(const std::filesystem::path& path) { return OsPath::FromSystem(path).ToProgramText(); }

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string SafeNamePart(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-';
    if (keep) out += c;
  }
  return out;
}

bool IsSafeNamePart(std::string_view text) { return !text.empty() && SafeNamePart(text) == text; }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

std::string FindFileNoCase(std::string_view dir, std::string_view name) {
  if (!IsPlainFileName(name)) return {};
  struct stat st{};
  const std::string exact = JoinPath(dir, name);
  if (::lstat(Os(exact).c_str(), &st) == 0) return exact;
  const std::string upper_name = UpperCp1252(name);
  const std::string upper = JoinPath(dir, upper_name);
  if (::lstat(Os(upper).c_str(), &st) == 0) return upper;

  DIR* d = ::opendir(Os(dir.empty() ? "." : dir).c_str());
  if (d == nullptr) return {};
  std::string best;
  std::string cp_name;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view os_name(e->d_name);
    if (std::all_of(os_name.begin(), os_name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
      // A name of plain ASCII (nearly every name of a data directory) is its
      // own program text, and its capitals are ASCII too: only a name of the
      // sought length can match, and it is compared without a copy.
      if (os_name.size() != upper_name.size() ||
          !std::equal(os_name.begin(), os_name.end(), upper_name.begin(),
                      [](char a, char b) { return UpperCp1252(a) == b; }))
        continue;
      cp_name.assign(os_name);
    } else {
      if (!OsPath::FromSystem(std::string(os_name)).ToProgramTextExact(cp_name)) continue;
      if (UpperCp1252(cp_name) != upper_name) continue;
    }
    if (best.empty() || cp_name < best) best = cp_name;
  }
  ::closedir(d);
  return best.empty() ? std::string() : JoinPath(dir, best);
}

std::string DataFilePath(std::string_view dir, std::string_view name) {
  if (!IsPlainFileName(name)) return {};
  std::string found = FindFileNoCase(dir, name);
  return found.empty() ? JoinPath(dir, UpperCp1252(name)) : found;
}

// ---------------------------------------------------------------------------
// Facts about a path

IoStatus GetFileInfo(std::string_view path, FileInfo& info) {
  info = FileInfo{};
  struct stat st{};
  if (::stat(Os(path).c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return IoStatus::Ok();
    return IoStatus::FromErrno(err);
  }
  info.exists = true;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.size = st.st_size;
  info.mtime_ms = MtimeMs(st);
  info.owner = int64_t(st.st_uid);
  return IoStatus::Ok();
}

bool IsSymbolicLink(std::string_view path) {
  struct stat st{};
  return ::lstat(Os(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FileExists(std::string_view path) {
  FileInfo info;
  return GetFileInfo(path, info).ok() && info.is_regular;
}

bool DirectoryExists(std::string_view path) {
  FileInfo info;
  return GetFileInfo(path, info).ok() && info.is_directory;
}

int64_t FileAgeMs(std::string_view path) {
  FileInfo info;
  if (!GetFileInfo(path, info).ok() || !info.exists) return -1;
  return NowMs() - info.mtime_ms;
}

bool FileTimeSettled(int64_t mtime_ms) { return NowMs() - mtime_ms > kFileTimeSettleMs; }

IoStatus TouchFile(std::string_view path) {
  if (::utimensat(AT_FDCWD, Os(path).c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0) return IoStatus::FromErrno(errno);
  return IoStatus::Ok();
}

// ---------------------------------------------------------------------------
// File

// Gives the whole-file operations access to a handle's descriptor.
struct FileAccess {
  static int Fd(const File& f) { return f.fd_; }
  static void Adopt(File& f, int fd, std::string path, std::string shown = {}) {
    if (f.IsOpen()) (void)f.Close();  // an earlier handle is let go; the adopted one replaces it
    f.fd_ = fd;
    f.readable_ = true;
    f.writable_ = true;
    f.append_ = false;
    f.path_ = std::move(path);
    f.shown_path_ = std::move(shown);
    f.last_ = IoStatus::Ok();
  }
};

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept
    : fd_(other.fd_),
      readable_(other.readable_),
      writable_(other.writable_),
      append_(other.append_),
      path_(std::move(other.path_)),
      shown_path_(std::move(other.shown_path_)),
      last_(other.last_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    readable_ = other.readable_;
    writable_ = other.writable_;
    append_ = other.append_;
    path_ = std::move(other.path_);
    shown_path_ = std::move(other.shown_path_);
    last_ = other.last_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

FileFaultHook& FaultHook() {
  static FileFaultHook hook;
  return hook;
}

// The error the fault hook asks for (0: none, the usual case).
int InjectedFault(FileOp op, std::string_view path) {
  const FileFaultHook& hook = FaultHook();
  return hook ? hook(op, path) : 0;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) { FaultHook() = std::move(hook); }

namespace {

std::atomic<int64_t>& LatencyMicros() {
  static std::atomic<int64_t> micros{0};
  return micros;
}

void WaitLatency() {
  const int64_t us = LatencyMicros().load(std::memory_order_relaxed);
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// pread of all n bytes (again after an interruption); the bytes read in *got.
int PreadWhole(int fd, void* buf, size_t n, int64_t offset, size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, static_cast<char*>(buf) + got, n - got, off_t(offset + int64_t(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return 0;
}

// A thread's submission ring: many small reads handed to the kernel in one
// call (one system call per batch instead of one per read, which counts
// where every call into the kernel is dear). Made at the first batch of a
// thread and kept for the thread's later reads; where the system refuses it,
// the reads are made one by one.
class ReadRing {
 public:
  static constexpr unsigned kEntries = 128;
  ~ReadRing() {
    if (sq_ != nullptr) ::munmap(sq_, sqBytes_);
    if (cq_ != nullptr) ::munmap(cq_, cqBytes_);
    if (sqes_ != nullptr) ::munmap(sqes_, sqesBytes_);
    if (fd_ >= 0) ::close(fd_);
  }
  static ReadRing* OfThread() {
    thread_local ReadRing ring;
    thread_local bool tried = false;
    if (!tried) {
      tried = true;
      ring.Setup();
    }
    return ring.fd_ >= 0 ? &ring : nullptr;
  }
  // Reads n bytes at `offset` of `fd` into `buf` for each of `count` reads
  // (at most kEntries): res[i] gets the bytes read or a negated error code.
  // False when the ring failed: nothing is known of the reads.
  bool Read(int fd, const std::vector<std::pair<int64_t, std::pair<void*, size_t>>>& reads, size_t from, size_t count,
            std::vector<int>& res) {
    unsigned tail = *sqTail_;
    for (size_t i = 0; i < count; ++i) {
      const unsigned idx = (tail + unsigned(i)) & *sqMask_;
      io_uring_sqe& e = sqes_[idx];
      std::memset(&e, 0, sizeof e);
      e.opcode = IORING_OP_READ;
      e.fd = fd;
      e.addr = reinterpret_cast<uint64_t>(reads[from + i].second.first);
      e.len = unsigned(reads[from + i].second.second);
      e.off = uint64_t(reads[from + i].first);
      e.user_data = from + i;
      sqArray_[idx] = idx;
    }
    __atomic_store_n(sqTail_, tail + unsigned(count), __ATOMIC_RELEASE);
    size_t submitted = 0, done = 0;
    auto reap = [&] {
      unsigned head = *cqHead_;
      const unsigned ctail = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
      for (; head != ctail; ++head) {
        const io_uring_cqe& c = cqes_[head & *cqMask_];
        res[size_t(c.user_data)] = c.res;
        ++done;
      }
      __atomic_store_n(cqHead_, head, __ATOMIC_RELEASE);
    };
    int retries = 0;
    while (done < count) {
      const unsigned toSubmit = unsigned(count - submitted);
      const long r = ::syscall(__NR_io_uring_enter, fd_, toSubmit, unsigned(std::min<size_t>(count - done, 1)),
                               IORING_ENTER_GETEVENTS, nullptr, 0);
      if (r < 0) {
        const int err = errno;
        // Interrupted, or short of resources for the moment: what has
        // completed is taken, and the call made again (a shortage that
        // lasts gives the ring up).
        if (err == EINTR || ((err == EAGAIN || err == EBUSY) && ++retries < 1000)) {
          reap();
          if (err != EINTR) std::this_thread::yield();
          continue;
        }
        // The ring cannot be used any more. Reads it has taken still write
        // into the caller's buffers: their completions are awaited in the
        // ring's memory before the ring is given up and the buffers handed
        // back.
        for (reap(); done < submitted; reap()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        Drop();
        return false;
      }
      submitted += size_t(r);
      reap();
    }
    return true;
  }

 private:
  void Setup() {
    io_uring_params p{};
    const long fd = ::syscall(__NR_io_uring_setup, kEntries, &p);
    if (fd < 0) return;
    fd_ = int(fd);
    sqBytes_ = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    cqBytes_ = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    sqesBytes_ = p.sq_entries * sizeof(io_uring_sqe);
    auto map = [this](size_t bytes, off_t what) -> void* {
      void* m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, what);
      return m == MAP_FAILED ? nullptr : m;
    };
    sq_ = static_cast<char*>(map(sqBytes_, IORING_OFF_SQ_RING));
    cq_ = static_cast<char*>(map(cqBytes_, IORING_OFF_CQ_RING));
    sqes_ = static_cast<io_uring_sqe*>(map(sqesBytes_, IORING_OFF_SQES));
    if (sq_ == nullptr || cq_ == nullptr || sqes_ == nullptr || p.sq_entries < kEntries) {
      Drop();
      return;
    }
    sqTail_ = reinterpret_cast<unsigned*>(sq_ + p.sq_off.tail);
    sqMask_ = reinterpret_cast<unsigned*>(sq_ + p.sq_off.ring_mask);
    sqArray_ = reinterpret_cast<unsigned*>(sq_ + p.sq_off.array);
    cqHead_ = reinterpret_cast<unsigned*>(cq_ + p.cq_off.head);
    cqTail_ = reinterpret_cast<unsigned*>(cq_ + p.cq_off.tail);
    cqMask_ = reinterpret_cast<unsigned*>(cq_ + p.cq_off.ring_mask);
    cqes_ = reinterpret_cast<io_uring_cqe*>(cq_ + p.cq_off.cqes);
  }
  // The ring is given up: later reads of the thread go one by one.
  void Drop() {
    if (sq_ != nullptr) ::munmap(sq_, sqBytes_);
    if (cq_ != nullptr) ::munmap(cq_, cqBytes_);
    if (sqes_ != nullptr) ::munmap(sqes_, sqesBytes_);
    if (fd_ >= 0) ::close(fd_);
    sq_ = cq_ = nullptr;
    sqes_ = nullptr;
    fd_ = -1;
  }
  int fd_ = -1;
  char* sq_ = nullptr;
  char* cq_ = nullptr;
  io_uring_sqe* sqes_ = nullptr;
  size_t sqBytes_ = 0, cqBytes_ = 0, sqesBytes_ = 0;
  unsigned* sqTail_ = nullptr;
  unsigned* sqMask_ = nullptr;
  unsigned* sqArray_ = nullptr;
  unsigned* cqHead_ = nullptr;
  unsigned* cqTail_ = nullptr;
  unsigned* cqMask_ = nullptr;
  io_uring_cqe* cqes_ = nullptr;
};

}  // namespace

void SetFlushToDiskForTests(bool on) { FlushesToDisk().store(on); }

void SetFileLatencyForTests(int64_t microseconds) { LatencyMicros().store(microseconds < 0 ? 0 : microseconds); }

namespace {

// A client of a file system in user space (sshfs among them) may keep a
// file's size and times by name in a cache of its own and answer from it even
// for an open file told to ask the server: for a while after another machine
// changed the file it gives the old size, also to a file opened just now when
// another program on this computer wrote through the same client meanwhile.
// A change of the file's links through the client makes it drop what it
// holds: the open file gets a second name of this process's own, removed at
// once (a name left by a process that ended is swept with the other temporary
// files). Where that cannot be done (no hard links, no right to the folder)
// the file is asked as it is. Local and kernel network file systems are left
// alone: they fetch a file's facts anew on open and when told to.
void DropClientCachedFacts(int fd, std::string_view path) {
  constexpr int64_t kUserSpaceFileSystem = 0x65735546;  // FUSE
  struct statfs fs{};
  if (path.empty() || ::fstatfs(fd, &fs) != 0 || int64_t(fs.f_type) != kUserSpaceFileSystem) return;
  const std::string_view base = BasePart(path);
  if (!IsPlainFileName(base)) return;
  static std::atomic<uint64_t> counter{0};
  const std::string name =
      ProcessTempPath(std::string(kTempPrefix) + std::string(base) + ".f" + std::to_string(counter.fetch_add(1) + 1));
  const OsPath second = Os(JoinPath(DirPart(path), name));
  // The open file itself, also when its name was given to another file since.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, second.c_str(), AT_SYMLINK_FOLLOW) == 0) ::unlink(second.c_str());
}

// The facts of an open file as the file server has them now. A network
// client may answer from sizes and times it cached before another machine
// changed the file (and then also reads nothing past the size it believes);
// it is told to fetch them anew. A local file system answers as fstat does.
int FreshStat(int fd, std::string_view path, struct stat& st) {
  DropClientCachedFacts(fd, path);
  struct statx sx{};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx) != 0) return ::fstat(fd, &st);
  st = {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_size = off_t(sx.stx_size);
  st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
  st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
  return 0;
}

}  // namespace

IoStatus File::OpenFlags(std::string_view path, int flags, int permissions, bool writable, bool readable) {
  // A handle still open is let go first; a caller that needs its close
  // checked closes it itself.
  if (fd_ >= 0) (void)Close();
  path_ = std::string(path);
  shown_path_.clear();
  if (path.empty()) return Done(IoStatus::Code(kIoFileNotAssigned));
  if (const int err = InjectedFault(FileOp::kOpen, path)) return Done(OpenError(err, path));
  WaitLatency();
  // Opened without blocking, so that a FIFO or device planted under a data
  // file's name cannot hang the program; such names are refused below.
  const int fd = RetryOpen(Os(path), flags | O_NONBLOCK, permissions);
  if (fd < 0) return Done(OpenError(errno, path));
  // The size and times are fetched from the server here, so that what the
  // file is measured and read as from now on is the file as it is.
  struct stat st{};
  const int looked = FreshStat(fd, path, st) == 0 ? 0 : (errno != 0 ? errno : EIO);
  if (IoStatus status = OpenedFileStatus(looked, st.st_mode); !status.ok()) {
    ::close(fd);
    return Done(std::move(status));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  readable_ = readable;
  writable_ = writable;
  append_ = (flags & O_APPEND) != 0;
  return Done(IoStatus::Ok());
}

IoStatus File::Done(IoStatus status) {
  if (!status.ok()) status = std::move(status).WithFile(shown_path_.empty() ? path_ : shown_path_);
  return last_ = status;
}

IoStatus File::Open(std::string_view path, OpenMode mode) {
  const bool rw = mode == OpenMode::kReadWrite;
  return OpenFlags(path, (rw ? O_RDWR : O_RDONLY) | O_NOFOLLOW, 0, rw, true);
}

IoStatus File::OpenFollowingLinks(std::string_view path, OpenMode mode) {
  const bool rw = mode == OpenMode::kReadWrite;
  return OpenFlags(path, rw ? O_RDWR : O_RDONLY, 0, rw, true);
}

IoStatus File::Create(std::string_view path, int permissions) {
  return OpenFlags(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, SharedMode(permissions), true, true);
}

IoStatus File::OpenOrCreate(std::string_view path) {
  return OpenFlags(path, O_RDWR | O_CREAT | O_NOFOLLOW, SharedMode(0666), true, true);
}

IoStatus File::OpenAppend(std::string_view path, int permissions) {
  return OpenFlags(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, SharedMode(permissions), true, false);
}

IoStatus File::OpenReadNoFollow(std::string_view path) {
  return OpenFlags(path, O_RDONLY | O_NOFOLLOW, 0, false, true);
}

namespace {

// Writes all n bytes by calls of `step` (one system write of `left` bytes
// from `from`, `done` bytes being written already): again after an
// interruption and for what a short write left.
template <class Step>
IoStatus WriteWhole(const void* data, size_t n, Step step) {
  size_t total = 0;
  while (total < n) {
    const ssize_t w = step(static_cast<const char*>(data) + total, n - total, total);
    if (w < 0) {
      if (errno == EINTR) continue;
      return IoStatus::FromErrno(errno, IoDirection::kWrite);
    }
    if (w == 0) return IoStatus::Code(kIoDiskWriteError);
    total += size_t(w);
  }
  return IoStatus::Ok();
}

}  // namespace

IoStatus File::ReadAt(int64_t offset, void* buf, size_t n, size_t* got) {
  if (got != nullptr) *got = 0;
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  if (const int err = InjectedFault(FileOp::kRead, path_)) return Done(IoStatus::FromErrno(err, IoDirection::kRead));
  if (!readable_) return Done(IoStatus::Code(kIoNotOpenForInput));
  WaitLatency();
  size_t total = 0;
  const int err = PreadWhole(fd_, buf, n, offset, total);
  if (got != nullptr) *got = total;
  if (err != 0) return Done(IoStatus::FromErrno(err, IoDirection::kRead));
  return Done(total < n ? IoStatus::Code(kIoReadPastEnd) : IoStatus::Ok());
}

// Pieces from this many on go through the thread's ring.
constexpr size_t kRingPieces = 8;

IoStatus File::ReadPiecesAt(std::vector<ReadPiece>& pieces, int inFlight) {
  // Each piece that failed names the file, as a failed ReadAt does; the
  // first one is the result.
  const auto finish = [&] {
    IoStatus first;
    for (ReadPiece& p : pieces)
      if (!p.status.ok()) {
        p.status = std::move(p.status).WithFile(shown_path_.empty() ? path_ : shown_path_);
        if (first.ok()) first = p.status;
      }
    return Done(first);
  };
  if (fd_ < 0 || !readable_) {
    const IoStatus st = IoStatus::Code(fd_ < 0 ? kIoFileNotOpen : kIoNotOpenForInput);
    for (ReadPiece& p : pieces) p.status = st;
    return finish();
  }
  // The fault hook is asked in the caller's thread, piece by piece in order,
  // so that an injected fault hits the same piece however the reads overlap.
  std::vector<int> faults(pieces.size(), 0);
  for (size_t i = 0; i < pieces.size(); ++i) faults[i] = InjectedFault(FileOp::kRead, path_);
  auto readOne = [&](size_t i) {
    ReadPiece& p = pieces[i];
    if (faults[i] != 0) {
      p.status = IoStatus::FromErrno(faults[i], IoDirection::kRead);
      return;
    }
    WaitLatency();
    size_t got = 0;
    const int err = PreadWhole(fd_, p.buf, p.size, p.offset, got);
    p.status = err != 0 ? IoStatus::FromErrno(err, IoDirection::kRead)
               : got < p.size ? IoStatus::Code(kIoReadPastEnd)
                              : IoStatus::Ok();
  };
  // Many pieces go to the kernel in batches through the thread's ring, each
  // finished as ReadAt would (a short read completed, an interrupted one
  // made again); a ring that fails leaves the pieces to the reads below.
  std::vector<bool> ringDone;
  if (pieces.size() >= kRingPieces && LatencyMicros().load(std::memory_order_relaxed) == 0) {
    if (ReadRing* ring = ReadRing::OfThread()) {
      std::vector<size_t> which;
      std::vector<std::pair<int64_t, std::pair<void*, size_t>>> reads;
      for (size_t k = 0; k < pieces.size(); ++k)
        if (faults[k] == 0 && pieces[k].size > 0) {
          which.push_back(k);
          reads.push_back({pieces[k].offset, {pieces[k].buf, pieces[k].size}});
        }
      std::vector<int> res(reads.size(), 0);
      bool ok = true;
      for (size_t from = 0; ok && from < reads.size(); from += ReadRing::kEntries)
        ok = ring->Read(fd_, reads, from, std::min<size_t>(ReadRing::kEntries, reads.size() - from), res);
      if (ok) {
        ringDone.assign(pieces.size(), false);
        for (size_t r = 0; r < reads.size(); ++r) {
          ReadPiece& p = pieces[which[r]];
          int err = 0;
          size_t got = 0;
          if (res[r] == -EINTR || res[r] == -EAGAIN) {
            err = PreadWhole(fd_, p.buf, p.size, p.offset, got);
          } else if (res[r] < 0) {
            err = -res[r];
          } else {
            got = size_t(res[r]);
            if (got > 0 && got < p.size) {
              size_t more = 0;
              err = PreadWhole(fd_, static_cast<char*>(p.buf) + got, p.size - got, p.offset + int64_t(got), more);
              got += more;
            }
          }
          p.status = err != 0 ? IoStatus::FromErrno(err, IoDirection::kRead)
                     : got < p.size ? IoStatus::Code(kIoReadPastEnd)
                                    : IoStatus::Ok();
          ringDone[which[r]] = true;
        }
      }
    }
  }
  if (!ringDone.empty()) {
    for (size_t k = 0; k < pieces.size(); ++k)
      if (!ringDone[k]) readOne(k);
    return finish();
  }
  // One after another while the file answers fast (a local disk: threads
  // would cost more than they save); once a read takes longer than a local
  // disk ever does, the rest go several at once.
  size_t i = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (; i < pieces.size(); ++i) {
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    if (i > 0 && inFlight > 1 && elapsed > std::chrono::microseconds(250) * int64_t(i)) break;
    readOne(i);
  }
  const size_t rest = pieces.size() - i;
  const size_t workers = std::min<size_t>(size_t(std::max(1, inFlight)), rest);
  if (workers == 1) {
    for (; i < pieces.size(); ++i) readOne(i);
  } else if (workers > 1) {
    std::atomic<size_t> next{i};
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w)
      threads.emplace_back([&] {
        for (size_t k = next++; k < pieces.size(); k = next++) readOne(k);
      });
    for (std::thread& t : threads) t.join();
  }
  return finish();
}

IoStatus File::WriteAt(int64_t offset, const void* data, size_t n) {
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  if (!writable_) return Done(IoStatus::Code(kIoNotOpenForOutput));
  if (append_) return Append(data, n);
  if (const int err = InjectedFault(FileOp::kWrite, path_)) return Done(IoStatus::FromErrno(err, IoDirection::kWrite));
  return Done(WriteWhole(data, n, [this, offset](const char* from, size_t left, size_t done) {
    return ::pwrite(fd_, from, left, off_t(offset + int64_t(done)));
  }));
}

IoStatus File::Append(const void* data, size_t n) {
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  if (!writable_) return Done(IoStatus::Code(kIoNotOpenForOutput));
  if (!append_) {
    int64_t size = 0;
    const IoStatus s = Size(size);
    if (!s.ok()) return s;
    return WriteAt(size, data, n);
  }
  if (const int err = InjectedFault(FileOp::kWrite, path_)) return Done(IoStatus::FromErrno(err, IoDirection::kWrite));
  return Done(WriteWhole(data, n, [this](const char* from, size_t left, size_t) { return ::write(fd_, from, left); }));
}

IoStatus GetFileId(std::string_view path, FileId& id) {
  id = FileId{};
  struct stat st{};
  if (::stat(Os(path).c_str(), &st) != 0) return IoStatus::FromErrno(errno);
  id.device = uint64_t(st.st_dev);
  id.inode = uint64_t(st.st_ino);
  return IoStatus::Ok();
}

IoStatus GetFileWriteState(std::string_view path, FileWriteState& state) {
  state = FileWriteState{};
  struct stat st{};
  if (::lstat(Os(path).c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return IoStatus::Ok();
    return IoStatus::FromErrno(err);
  }
  state.exists = true;
  state.id.device = uint64_t(st.st_dev);
  state.id.inode = uint64_t(st.st_ino);
  state.size = st.st_size;
  state.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return IoStatus::Ok();
}

IoStatus File::Id(FileId& id) {
  id = FileId{};
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return Done(IoStatus::FromErrno(errno));
  id.device = uint64_t(st.st_dev);
  id.inode = uint64_t(st.st_ino);
  return Done(IoStatus::Ok());
}

IoStatus File::Size(int64_t& size) {
  size = 0;
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  struct stat st{};
  if (FreshStat(fd_, path_, st) != 0) return Done(IoStatus::FromErrno(errno));
  size = st.st_size;
  return Done(IoStatus::Ok());
}

IoStatus File::Info(FileInfo& info) {
  info = FileInfo{};
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  struct stat st{};
  if (FreshStat(fd_, path_, st) != 0) return Done(IoStatus::FromErrno(errno));
  info.exists = true;
  info.is_regular = S_ISREG(st.st_mode);
  info.size = st.st_size;
  info.mtime_ms = MtimeMs(st);
  info.owner = int64_t(st.st_uid);
  return Done(IoStatus::Ok());
}

IoStatus File::Resize(int64_t size) {
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  if (!writable_) return Done(IoStatus::Code(kIoNotOpenForOutput));
  if (const int err = InjectedFault(FileOp::kResize, path_)) return Done(IoStatus::FromErrno(err, IoDirection::kWrite));
  int r;
  do {
    r = ::ftruncate(fd_, off_t(size));
  } while (r != 0 && errno == EINTR);
  if (r != 0) return Done(IoStatus::FromErrno(errno, IoDirection::kWrite));
  return Done(IoStatus::Ok());
}

IoStatus File::Flush() {
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  if (const int err = InjectedFault(FileOp::kFlush, path_)) return Done(IoStatus::FromErrno(err, IoDirection::kWrite));
  if (!FlushesToDisk().load(std::memory_order_relaxed)) return Done(IoStatus::Ok());
  int r;
  do {
    r = ::fsync(fd_);
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno != EINVAL && errno != EROFS) return Done(IoStatus::FromErrno(errno, IoDirection::kWrite));
  return Done(IoStatus::Ok());
}

IoStatus File::Close() {
  if (fd_ < 0) return Done(IoStatus::Code(kIoFileNotOpen));
  const int fd = fd_;
  fd_ = -1;
  if (const int err = InjectedFault(FileOp::kClose, path_)) {
    ::close(fd);
    return Done(IoStatus::FromErrno(err, IoDirection::kWrite));
  }
  // Linux releases the descriptor even when close reports EINTR, so it is
  // never retried; an error the file server reports here is passed on.
  if (::close(fd) != 0 && errno != EINTR) return Done(IoStatus::FromErrno(errno, IoDirection::kWrite));
  return Done(IoStatus::Ok());
}

IoStatus OpenLogForAppend(std::string_view path, File& file) { return file.OpenAppend(path, 0600); }

namespace {

// Reads the open file `f` from its start into `content`, in 64 KB pieces,
// up to its end or `cap` bytes.
IoStatus ReadToEnd(File& f, std::string& content, size_t cap) {
  constexpr size_t kChunk = 64 * 1024;
  while (content.size() < cap) {
    const size_t want = std::min(kChunk, cap - content.size());
    const size_t old = content.size();
    content.resize(old + want);
    size_t got = 0;
    const IoStatus s = f.ReadAt(int64_t(old), content.data() + old, want, &got);
    content.resize(old + got);
    if (s.code == kIoReadPastEnd) break;
    if (!s.ok()) return s;
  }
  return IoStatus::Ok();
}

}  // namespace

IoStatus ReadWholeFile(std::string_view path, std::string& content, size_t max_bytes) {
  FileId id;
  return ReadWholeFile(path, content, max_bytes, id);
}

IoStatus ReadWholeFile(std::string_view path, std::string& content, size_t max_bytes, FileId& id) {
  content.clear();
  id = FileId{};
  File f;
  IoStatus s = f.Open(path, OpenMode::kRead);
  if (!s.ok()) return s;
  s = f.Id(id);
  if (!s.ok()) return s;
  return ReadToEnd(f, content, max_bytes);
}

IoStatus ReadWholeFileFollowingLinks(std::string_view path, std::string& content, size_t max_bytes) {
  content.clear();
  File f;
  const IoStatus s = f.OpenFollowingLinks(path, OpenMode::kRead);
  if (!s.ok()) return s;
  return ReadToEnd(f, content, max_bytes);
}

IoStatus ReadUntrustedFile(std::string_view path, std::string& content, size_t max_bytes) {
  content.clear();
  File f;
  IoStatus s = f.OpenReadNoFollow(path);
  if (!s.ok()) return s;
  return ReadToEnd(f, content, max_bytes + 1);
}

// ---------------------------------------------------------------------------
// Whole-file operations

namespace {

// Creates a temporary file beside `path`, readable and writable for others
// as a file created by the program would be. Its name is this process's own
// (".~<name>.<count>" made into ProcessTempPath), so a sweep can tell when the
// process that left one behind has ended.
IoStatus MakeTemp(std::string_view path, File& file, std::string& temp) {
  static std::atomic<uint64_t> counter{0};
  temp.clear();
  const std::string_view base = BasePart(path);
  if (!IsPlainFileName(base)) return IoStatus::Code(kIoFileNotAssigned);
  if (const int err = InjectedFault(FileOp::kOpen, path)) return OpenError(err, path);
  for (;;) {
    const std::string name = ProcessTempPath(std::string(kTempPrefix) + std::string(base) + "." +
                                             std::to_string(counter.fetch_add(1) + 1));
    const std::string candidate = JoinPath(DirPart(path), name);
    const int fd = RetryOpen(Os(candidate), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, SharedMode(0666));
    if (fd < 0) {
      if (errno == EEXIST) continue;  // left by an earlier process of this number
      return OpenError(errno, path);
    }
    ::fchmod(fd, SharedMode(0666) & ~ProcessUmask());
    temp = candidate;
    FileAccess::Adopt(file, fd, temp, std::string(path));
    return IoStatus::Ok();
  }
}

}  // namespace

IoStatus CreateFileExclusive(std::string_view path, std::string_view content, FileDurability durability) {
  const bool on_disk = durability == FileDurability::kOnDisk;
  File tmp;
  std::string temp;
  IoStatus s = MakeTemp(path, tmp, temp);
  if (!s.ok()) return s;
  s = tmp.WriteAt(0, content.data(), content.size());
  if (s.ok() && on_disk) s = tmp.Flush();
  // Closing hands the content to the file server (network file systems write
  // on close), so it is there for every reader before the name appears.
  if (s.ok()) s = tmp.Close();
  if (s.ok()) {
    if (::link(Os(temp).c_str(), Os(path).c_str()) != 0) {
      const int err = errno;
      struct stat st{};
      if (err == EEXIST) {
        s = IoStatus::FromErrno(err);
      } else if (::stat(Os(temp).c_str(), &st) == 0 && st.st_nlink == 2) {
        // The link was made but its reply was lost (a network file system
        // retrying the call); the link count tells.
        s = IoStatus::Ok();
      } else if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK) {
        // No hard links on this file system: create the name exclusively and
        // fill it; a reader may see it empty for a moment.
        File direct;
        s = direct.Create(path);
        if (s.ok()) s = direct.WriteAt(0, content.data(), content.size());
        if (s.ok() && on_disk) s = direct.Flush();
        if (s.ok()) s = direct.Close();
      } else {
        s = OpenError(err, path);
      }
    }
  }
  (void)tmp.Close();  // the temporary name goes next; the result is s
  ::unlink(Os(temp).c_str());
  return s;
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

IoStatus AtomicFileWriter::Begin(std::string_view path) {
  Abort();
  IoStatus s = MakeTemp(path, file_, temp_);
  if (!s.ok()) return s;
  target_ = std::string(path);
  // The file replaced keeps its permissions (not those of a file a link
  // under its name leads to), less any write permission for others.
  struct stat st{};
  if (::lstat(Os(path).c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::fchmod(FileAccess::Fd(file_), SharedMode(int(st.st_mode & 07777)));
  return IoStatus::Ok();
}

IoStatus AtomicFileWriter::Prepare() {
  if (temp_.empty()) return IoStatus::Code(kIoFileNotOpen);
  if (!file_.IsOpen()) return IoStatus::Ok();
  IoStatus s = file_.Flush();
  if (s.ok()) s = file_.Close();
  if (!s.ok()) Abort();
  return s;
}

IoStatus AtomicFileWriter::Commit(FileDurability durability) {
  if (temp_.empty()) return IoStatus::Code(kIoFileNotOpen);
  const bool onDisk = durability == FileDurability::kOnDisk;
  IoStatus s;
  if (file_.IsOpen()) {  // not made ready by Prepare
    s = onDisk ? file_.Flush() : IoStatus::Ok();
    if (s.ok()) s = file_.Close();
  }
  if (s.ok()) {
    if (const int err = InjectedFault(FileOp::kRename, target_)) s = IoStatus::FromErrno(err);
    else if (::rename(Os(temp_).c_str(), Os(target_).c_str()) != 0) s = IoStatus::FromErrno(errno);
    s = std::move(s).WithFile(target_);
  }
  if (!s.ok()) {
    Abort();
    return s;
  }
  temp_.clear();
  if (onDisk) FlushDirectory(DirPart(target_));
  return IoStatus::Ok();
}

void AtomicFileWriter::Abort() {
  if (file_.IsOpen()) (void)file_.Close();  // the temporary file is removed next
  if (!temp_.empty()) ::unlink(Os(temp_).c_str());
  temp_.clear();
}

IoStatus ReplaceFile(std::string_view path, std::string_view content, FileDurability durability) {
  AtomicFileWriter w;
  IoStatus s = w.Begin(path);
  if (s.ok()) s = w.file().WriteAt(0, content.data(), content.size());
  if (s.ok()) s = w.Commit(durability);
  return s;
}

IoStatus CopyFileAtomic(std::string_view from, std::string_view to) {
  File src;
  IoStatus s = src.Open(from, OpenMode::kRead);
  if (!s.ok()) return s;
  AtomicFileWriter w;
  s = w.Begin(to);
  if (!s.ok()) return s;
  constexpr size_t kChunk = 1 << 20;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    s = src.ReadAt(offset, buf.get(), kChunk, &got);
    if (!s.ok() && s.code != kIoReadPastEnd) return s;
    const bool last = s.code == kIoReadPastEnd;
    if (got > 0) {
      const IoStatus ws = w.file().WriteAt(offset, buf.get(), got);
      if (!ws.ok()) return ws;
      offset += int64_t(got);
    }
    if (last) break;
  }
  struct stat st{};
  if (::fstat(FileAccess::Fd(src), &st) == 0) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(FileAccess::Fd(w.file()), times);
  }
  return w.Commit();
}

IoStatus RenameFile(std::string_view from, std::string_view to) {
  if (const int err = InjectedFault(FileOp::kRename, to)) return OpenError(err, from);
  if (::rename(Os(from).c_str(), Os(to).c_str()) != 0) return OpenError(errno, from);
  return IoStatus::Ok();
}

ExclusiveFileLock::~ExclusiveFileLock() { Release(); }

IoStatus ExclusiveFileLock::Take(std::string_view path, int wait_ms) {
  Release();
  int fd;
  do {
    fd = ::open(Os(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenError(errno, path);
  ::fchmod(fd, 0664);  // the other users' copies must open it too
  for (int waited = 0;; ++waited) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return IoStatus::Ok();
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || waited >= wait_ms) {
      ::close(fd);
      return err == EWOULDBLOCK ? IoStatus{kIoSharingViolation, err} : IoStatus::FromErrno(err);
    }
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

void ExclusiveFileLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

bool PathUsable(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  const std::string os = Os(path).Bytes();
  if (os.size() >= PATH_MAX) return false;
  size_t start = 0;
  while (start <= os.size()) {
    size_t end = os.find('/', start);
    if (end == std::string::npos) end = os.size();
    if (end - start > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

IoStatus ExchangeFiles(std::string_view a, std::string_view b) {
  if (const int err = InjectedFault(FileOp::kRename, b)) return OpenError(err, a);
  if (::renameat2(AT_FDCWD, Os(a).c_str(), AT_FDCWD, Os(b).c_str(), RENAME_EXCHANGE) != 0) {
    const int err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) return {kIoNotSameDevice, err};
    return OpenError(err, a);
  }
  return IoStatus::Ok();
}

IoStatus LinkFile(std::string_view from, std::string_view to) {
  if (const int err = InjectedFault(FileOp::kLink, to)) return OpenError(err, from);
  if (::link(Os(from).c_str(), Os(to).c_str()) != 0) {
    const int err = errno;
    return err == EEXIST ? IoStatus::FromErrno(err) : OpenError(err, from);
  }
  return IoStatus::Ok();
}

IoStatus DeleteFile(std::string_view path) {
  if (const int err = InjectedFault(FileOp::kDelete, path)) return OpenError(err, path);
  if (::unlink(Os(path).c_str()) != 0) return OpenError(errno, path);
  return IoStatus::Ok();
}

IoStatus MakeWritable(std::string_view path) {
  struct stat st{};
  const OsPath os = Os(path);
  if (::lstat(os.c_str(), &st) != 0) return OpenError(errno, path);
  // A link is left as it is (its mode is not the file's); so is anything
  // that is not a plain file.
  if (!S_ISREG(st.st_mode)) return IoStatus::Ok();
  const mode_t want = SharedMode(int(st.st_mode | S_IWUSR | S_IWGRP));
  if ((st.st_mode & 07777) == (want & 07777)) return IoStatus::Ok();
  if (::chmod(os.c_str(), want & 07777) != 0) return IoStatus::FromErrno(errno).WithFile(path);
  return IoStatus::Ok();
}

void RemoveStaleTempFiles(std::string_view dir, int64_t min_age_ms) {
  const OsPath os_dir = Os(dir.empty() ? "." : dir);
  DIR* d = ::opendir(os_dir.c_str());
  if (d == nullptr) return;
  const int64_t now = NowMs();
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix) continue;
    const OsPath full = os_dir.ChildFromSystem(name);
    struct stat st{};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - MtimeMs(st) >= min_age_ms)
      ::unlink(full.c_str());
  }
  ::closedir(d);
}

int RemoveEndedProcessTempFiles(std::string_view dir, std::string_view prefix) {
  return RemoveEndedProcessTempFiles(dir, prefix, {});
}

int RemoveEndedProcessTempFiles(std::string_view dir, std::string_view prefix, const std::vector<std::string>& keep) {
  const OsPath os_dir = Os(dir.empty() ? "." : dir);
  DIR* d = ::opendir(os_dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> ended;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view os_name = e->d_name;
    if (os_name.empty() || os_name.back() != '~') continue;
    std::string name;
    if (!OsPath::FromSystem(std::string(os_name)).ToProgramTextExact(name)) continue;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    StationIdentity id;
    if (!ParseProcessTempName(name, id)) continue;
    if (SameProcess(id, ThisStation()) || ProcessLiveness(id) != Liveness::kDead) continue;
    ended.push_back(std::string(os_name));
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& os_name : ended) {
    const OsPath full = os_dir.ChildFromSystem(os_name);
    struct stat st{};
    if (::lstat(full.c_str(), &st) != 0) continue;
    bool gone = false;
    if (S_ISDIR(st.st_mode)) {
      std::error_code ec;
      std::filesystem::remove_all(full.Fs(), ec);
      gone = !ec;
    } else {
      gone = ::unlink(full.c_str()) == 0;
    }
    if (gone) ++removed;
  }
  return removed;
}

// ---------------------------------------------------------------------------
// Directories

IoStatus MakeDirectory(std::string_view path, int permissions) {
  if (path.empty()) return IoStatus::Code(kIoFileNotAssigned);
  struct stat st{};
  const OsPath os = Os(path);
  if (::stat(os.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? IoStatus::Ok() : IoStatus::Code(kIoPathNotFound);
  std::string_view parent = DirPart(path);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (!parent.empty() && parent != path) {
    const IoStatus s = MakeDirectory(parent, permissions);
    if (!s.ok()) return s;
  }
  if (::mkdir(os.c_str(), SharedMode(permissions)) != 0) {
    const int err = errno;
    if (err == EEXIST && ::stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return IoStatus::Ok();
    return IoStatus::FromErrno(err);
  }
  return IoStatus::Ok();
}

namespace {

bool MatchesEveryName(std::string_view mask) { return mask == "*.*" || mask == "*"; }

// MatchesMask on a name and a mask both in upper case already.
bool MatchesUpperMask(std::string_view n, std::string_view m) {
  // Greedy match with one back-track point: linear for masks with one '*'.
  size_t ni = 0, mi = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
      ++ni;
      ++mi;
    } else if (mi < m.size() && m[mi] == '*') {
      star = mi++;
      mark = ni;
    } else if (star != std::string::npos) {
      mi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  return MatchesEveryName(mask) || MatchesUpperMask(UpperCp1252(name), UpperCp1252(mask));
}

IoStatus ListFiles(std::string_view dir, std::string_view mask, std::vector<std::string>& names) {
  names.clear();
  const OsPath os_dir = Os(dir.empty() ? "." : dir);
  DIR* d = ::opendir(os_dir.c_str());
  if (d == nullptr) return OpenError(errno, JoinPath(dir, "x"));
  // Each name is put in upper case once: for the mask and as its sort key.
  const bool every = MatchesEveryName(mask);
  const std::string upper_mask = UpperCp1252(mask);
  std::vector<std::pair<std::string, std::string>> found;  // upper case, name
  while (const dirent* e = ::readdir(d)) {
    const std::string_view os_name = e->d_name;
    if (os_name == "." || os_name == ".." || os_name.substr(0, kTempPrefix.size()) == kTempPrefix) continue;
    std::string name;
    if (!OsPath::FromSystem(std::string(os_name)).ToProgramTextExact(name)) continue;  // the code page cannot hold the name
    std::string upper = UpperCp1252(name);
    if (!every && !MatchesUpperMask(upper, upper_mask)) continue;
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st{};
      regular = ::stat(os_dir.ChildFromSystem(os_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) found.emplace_back(std::move(upper), std::move(name));
  }
  ::closedir(d);
  // Ignoring case; names equal but for case in byte order.
  std::sort(found.begin(), found.end());
  names.reserve(found.size());
  for (auto& f : found) names.push_back(std::move(f.second));
  return IoStatus::Ok();
}

IoStatus FreeSpace(std::string_view path, uint64_t& bytes) {
  bytes = 0;
  struct statvfs sv{};
  if (::statvfs(Os(path.empty() ? "." : path).c_str(), &sv) != 0) return OpenError(errno, path);
  bytes = uint64_t(sv.f_bavail) * uint64_t(sv.f_frsize);
  return IoStatus::Ok();
}

}  // namespace calvenor::platform
