#pragma once
// Files as the data directory needs them: every operation returns an explicit
// status that carries the program's run-time I/O result code (the code the
// trace log and the I/O error message show) and the system error behind it.
//
// Paths and names are Windows-1252 text, as everywhere in the program; they
// are converted to UTF-8 for the file system here. Nothing in this unit ever
// truncates an existing file by accident: opening never creates, creating
// never replaces, and whole-file rewrites go through a temporary file that is
// renamed over the old one only once it is complete and on disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor::platform {

// ---------------------------------------------------------------------------
// Run-time I/O result codes

enum IoCode : int {
  kIoOk = 0,
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoTooManyOpenFiles = 4,
  kIoAccessDenied = 5,
  kIoInvalidHandle = 6,
  kIoNotSameDevice = 17,
  kIoSharingViolation = 32,  // the file or device is busy (held by another program)
  kIoFileExists = 80,
  kIoReadPastEnd = 100,      // fewer bytes than asked for were there to read
  kIoDiskWriteError = 101,   // the disk or the quota is full
  kIoFileNotAssigned = 102,  // no file name given
  kIoFileNotOpen = 103,
  kIoNotOpenForInput = 104,
  kIoNotOpenForOutput = 105,
  kIoWriteProtected = 150,    // read-only file system
  kIoDeviceNotReady = 152,    // device or network share gone, timed out
  kIoDataError = 154,         // the data could not be read back intact
  kIoSeekError = 156,
  kIoDeviceWriteFault = 160,  // input/output error while writing
  kIoDeviceReadFault = 161,   // input/output error while reading
  kIoHardwareFailure = 162,   // any other failure of the system call
};

// What an operation was doing when it failed; some errors map differently
// for reading and writing.
enum class IoDirection { kRead, kWrite, kOther };

// The run-time code for a system error number (errno); 0 gives 0.
int IoCodeFromErrno(int sys_error, IoDirection direction = IoDirection::kOther);

// What a failure means for the user, from the system's error behind it or
// from what this layer found at the path.
enum class IoCause {
  kOther,       // no error of the system, or one of the others
  kNoSpace,     // no space left on the disk, or the user's quota is used up
  kPermission,  // the file's permissions do not let this user do it
  kReadOnly,    // the file system is mounted read-only
  kDriveGone,   // the drive or its network connection is gone
  kIoError,     // an input/output error of the disk or the network
  kDirectory,   // a directory stands where the file should be
  kNamedPipe,   // a named pipe (FIFO) stands where the file should be
  kDevice,      // a device stands where the file should be
  kSocket,      // a socket stands where the file should be
};

struct [[nodiscard]] IoStatus {
  int code = kIoOk;   // run-time I/O result code, 0 = success
  int sys_error = 0;  // the errno behind it; 0 when the code is the layer's own
  // The file a failed operation was on, as this layer knows it (a temporary
  // file is named by the file it was made for); empty when unknown.
  std::string file;
  // What an open found at the path in place of a file (a named pipe, a
  // device, a socket), where no system error says it; kOther otherwise.
  IoCause found = IoCause::kOther;

  IoStatus() = default;
  IoStatus(int code_, int sys_error_) : code(code_), sys_error(sys_error_) {}

  bool ok() const { return code == kIoOk; }
  // The name is a symbolic link, which the opens of this unit refuse.
  bool IsLink() const;
  // The code and the system's wording, for trace lines ("2 No such file or directory").
  std::string Describe() const;

  static IoStatus Ok() { return {}; }
  static IoStatus FromErrno(int sys_error, IoDirection direction = IoDirection::kOther);
  static IoStatus Code(int code) { return {code, 0}; }
  // This status naming `path` as its file, when it is a failure that names
  // none yet.
  IoStatus WithFile(std::string_view path) &&;
};

// The cause of a failure: what the open found at the path, else the cause
// of the system's error.
IoCause CauseOf(const IoStatus& status);

// What an open gives once the file is open and looked at: `stat_error` is
// the system's error of the look when it failed (its own cause: the drive
// went away, an I/O error), else `mode` (st_mode) tells what the name leads
// to: ok for a regular file; a directory (EISDIR), a named pipe, a device or
// a socket is refused (kIoAccessDenied) naming what it is. The opens of this
// unit also name a named pipe, device or socket that the system refused to
// open (ENXIO) by what it is.
IoStatus OpenedFileStatus(int stat_error, uint32_t mode);

// The name of the system account `owner` (FileInfo::owner); the number as
// text when the account has no name, empty for -1.
std::string AccountName(int64_t owner);

// ---------------------------------------------------------------------------
// Paths

// The file-system form of a Windows-1252 path, and back. A name on disk that
// the code page cannot hold comes back with '?' in its place.
std::filesystem::path ToOsPath(std::string_view path);
std::string FromOsPath(const std::filesystem::path& path);

// dir + "/" + name (no separator doubled; an empty dir gives the name).
std::string JoinPath(std::string_view dir, std::string_view name);

// Keeps ASCII letters, digits, '_' and '-' of a name part built from data
// (card ids, plan and note names, initials, lock names) and drops everything
// else, so that the result can never leave the directory it is put in. The
// result may be empty; callers refuse an empty name.
std::string SafeNamePart(std::string_view text);
bool IsSafeNamePart(std::string_view text);

// True when the system can take `path` as it stands: not empty, no NUL, each
// part within the longest file name and the whole within the longest path
// (counted in the file-system form).
bool PathUsable(std::string_view path);

// True for a single plain file name: not empty, not "." or "..", no '/' or
// NUL byte.
bool IsPlainFileName(std::string_view name);

// The existing entry of `dir` whose name equals `name` ignoring case (an
// exact match wins); its full path, or empty when there is none or `name` is
// not a plain file name. Data directories copied from other machines may hold
// their files in any case.
std::string FindFileNoCase(std::string_view dir, std::string_view name);

// The path under which a data file is opened or created: the existing entry
// in whatever case it has, otherwise `name` in upper case. Empty when `name`
// is not a plain file name.
std::string DataFilePath(std::string_view dir, std::string_view name);

// ---------------------------------------------------------------------------
// Facts about a path

struct FileInfo {
  bool exists = false;
  bool is_directory = false;
  bool is_regular = false;
  int64_t size = 0;
  int64_t mtime_ms = 0;  // last change, milliseconds since 1970-01-01 UTC
  int64_t owner = -1;    // the system account that owns the file (-1: none)
};

// Follows symbolic links. A missing path is ok() with exists false.
IoStatus GetFileInfo(std::string_view path, FileInfo& info);
// True when `path` itself is a symbolic link (to anything, or to nothing).
bool IsSymbolicLink(std::string_view path);
bool FileExists(std::string_view path);       // an existing regular file
bool DirectoryExists(std::string_view path);  // an existing directory

// Which file a name leads to: two names with the same device and inode are
// one file, also when its content was written again.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// The identity of the file `path` leads to (following links); not ok() and
// a zero identity when it cannot be had. A file put in place of another by a
// rename has another identity, however alike their names and contents.
IoStatus GetFileId(std::string_view path, FileId& id);

// What tells whether a file was written since it was last looked at: which
// file the name leads to, its size and the time of its last change in
// nanoseconds. A link is not followed (its own facts are given); a missing
// name gives exists false.
struct FileWriteState {
  bool exists = false;
  FileId id;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileWriteState&) const = default;
};
IoStatus GetFileWriteState(std::string_view path, FileWriteState& state);

// Age of the last change in milliseconds (system time now minus mtime; may be
// negative when another machine's clock runs ahead). -1 when missing.
int64_t FileAgeMs(std::string_view path);

// Some file systems keep a file's times to the whole second (network drives
// among them), and a file server's clock may run a little apart from this
// machine's: a file written again soon after it was looked at may show the
// same size and time as then. A cache that knows a file by its size and
// time trusts them only once the time is settled, this far in the past;
// only then does every later change show in it.
inline constexpr int64_t kFileTimeSettleMs = 2000;
bool FileTimeSettled(int64_t mtime_ms);

// Sets the file's times to now (the file server's time on a network share),
// so that its age shows a holder is still alive.
IoStatus TouchFile(std::string_view path);

// ---------------------------------------------------------------------------
// A file handle

enum class OpenMode { kRead, kReadWrite };

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file; never creates it and never truncates it. A
  // symbolic link as the last part of the path is refused (IsLink() of the
  // status): the files of the shared data directory are never read or
  // written through a link that someone put in their place, which could lead
  // to any file the user may read or write.
  IoStatus Open(std::string_view path, OpenMode mode);
  // The same, following a symbolic link: only for a file the user names
  // himself (an import file picked in a dialog or given on the command
  // line), where a link leads where he meant.
  IoStatus OpenFollowingLinks(std::string_view path, OpenMode mode);
  // Creates a new empty file for reading and writing; fails with
  // kIoFileExists when the name exists already (it is left untouched; a
  // symbolic link counts as existing and is never followed). The file gets
  // `permissions` less the umask, and never write permission for others
  // (as every file and folder this unit makes).
  IoStatus Create(std::string_view path, int permissions = 0666);
  // Opens the file for reading and writing, creating it empty only when it
  // does not exist; an existing file keeps its content. Refuses a symbolic
  // link as the last part of the path.
  IoStatus OpenOrCreate(std::string_view path);
  // Opens for appending (every write lands at the end, also with other
  // writers), creating the file with `permissions` (less the umask and
  // others' write permission) when missing. Refuses a symbolic link as the
  // last part of the path.
  IoStatus OpenAppend(std::string_view path, int permissions = 0666);
  // Opens an existing regular file for reading, refusing a symbolic link as
  // the last part of the path.
  IoStatus OpenReadNoFollow(std::string_view path);

  // Reads n bytes at offset. Fewer bytes before the end of the file give
  // kIoReadPastEnd, with the bytes that were there in buf and their count in
  // *got; an error of the system gives its code.
  IoStatus ReadAt(int64_t offset, void* buf, size_t n, size_t* got = nullptr);
  // A piece for ReadPiecesAt: `size` bytes at `offset` into `buf`; `status`
  // is what ReadAt would have given for it.
  struct ReadPiece {
    int64_t offset = 0;
    void* buf = nullptr;
    size_t size = 0;
    IoStatus status;
  };
  // Reads every piece as ReadAt reads one. Eight pieces or more go to the
  // kernel in batches, one call per batch, where the system allows it.
  // Otherwise, while the file answers as a local disk does they are read
  // one after another; once the reads take longer (a file server answering
  // each request after a round trip), the rest are read with up to
  // `inFlight` reads under way at once, so that many scattered pieces take
  // the time of a few. The status of the first piece (in order) that failed
  // is returned and left as the last status.
  IoStatus ReadPiecesAt(std::vector<ReadPiece>& pieces, int inFlight = 16);
  // Writes all n bytes at offset (the file grows as needed); on a file opened
  // with OpenAppend, at the end.
  IoStatus WriteAt(int64_t offset, const void* data, size_t n);
  // Writes all n bytes at the end of the file.
  IoStatus Append(const void* data, size_t n);
  IoStatus Append(std::string_view data) { return Append(data.data(), data.size()); }
  // The size and the facts of the open file as the file server has them
  // now (a network client is made to ask it, not to answer from its cache).
  IoStatus Size(int64_t& size);
  IoStatus Info(FileInfo& info);
  // Which file is open: its device and inode.
  IoStatus Id(FileId& id);
  // Shortens or lengthens the file to `size` bytes.
  IoStatus Resize(int64_t size);
  // Puts what was written on the disk (fsync).
  IoStatus Flush();
  // Closes; reports a failure the file server gives only at close.
  IoStatus Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The status of the last operation.
  const IoStatus& LastStatus() const { return last_; }

 private:
  friend struct FileAccess;
  IoStatus OpenFlags(std::string_view path, int flags, int permissions, bool writable, bool readable);
  // Keeps `status` as the last one, naming this file when it failed.
  IoStatus Done(IoStatus status);

  int fd_ = -1;
  bool readable_ = false;
  bool writable_ = false;
  bool append_ = false;
  std::string path_;
  // The file a temporary file is made for, named in failures in its place.
  std::string shown_path_;
  IoStatus last_;
};

// An exclusive lock of the operating system on a file, held while the object
// lives. The system drops it when the process ends, however it ends, so it
// can never be left behind. For short pieces of work that only one process
// at a time may do (breaking a stale lock file of the data directory).
class ExclusiveFileLock {
 public:
  ExclusiveFileLock() = default;
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  // Opens `path` (created when missing, writable for the group) and locks
  // it, trying for up to `wait_ms` milliseconds: kIoSharingViolation when
  // another holds it that long; another code when the file cannot be opened
  // or the file system has no locks.
  IoStatus Take(std::string_view path, int wait_ms);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens the program's own log file (the trace log) for appending: created
// 0600 when missing, never through a symbolic link.
IoStatus OpenLogForAppend(std::string_view path, File& file);

// Reads the whole file; a file longer than max_bytes is cut there. A
// symbolic link is refused, as File::Open refuses it.
IoStatus ReadWholeFile(std::string_view path, std::string& content, size_t max_bytes = size_t(64) << 20);
// The same for a file the user names himself (File::OpenFollowingLinks).
IoStatus ReadWholeFileFollowingLinks(std::string_view path, std::string& content,
                                     size_t max_bytes = size_t(64) << 20);
// The same, giving also which file was read (the one that was open).
IoStatus ReadWholeFile(std::string_view path, std::string& content, size_t max_bytes, FileId& id);
// Reads a file that others may have put in place (a drop directory): only a
// regular file is read, never through a symbolic link as the last part of
// the path, and never a FIFO or device (kIoAccessDenied). At most
// max_bytes + 1 bytes are read, so the caller can tell a file over its cap.
IoStatus ReadUntrustedFile(std::string_view path, std::string& content, size_t max_bytes);

// ---------------------------------------------------------------------------
// Whole-file operations that other copies never see half done

// Creates `path` holding `content` only when no such name exists. The
// content is complete and on disk before the name becomes visible to anyone:
// a unique temporary file is written and flushed, then linked to the final
// name, which fails when the name exists (also on network file systems). On
// a file system without hard links it falls back to an exclusive create.
// Fails with kIoFileExists when another has the name.
// kVisible skips the flushes to disk: the content is still complete for every
// other reader before the name appears, but a crash of the machine may leave
// the file empty. Lock files need no more than that, and the flush is most of
// their cost.
enum class FileDurability { kOnDisk, kVisible };
IoStatus CreateFileExclusive(std::string_view path, std::string_view content,
                             FileDurability durability = FileDurability::kOnDisk);

// Replaces the whole content of `path` (creating it when missing): a
// temporary file in the same directory is written, flushed and renamed over
// the old file, and the directory is flushed. A reader sees the old or the
// new content, never a part. The permissions of an existing file are kept.
// With kVisible nothing is flushed: for scratch files that are made anew at
// every start, where a flush would cost more than the file is worth.
IoStatus ReplaceFile(std::string_view path, std::string_view content,
                     FileDurability durability = FileDurability::kOnDisk);

// Writes a new file in pieces and puts it in place of `path` as ReplaceFile
// does, when Commit is called; dropped without Commit it leaves `path` as
// it was and removes its temporary file.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  IoStatus Begin(std::string_view path);
  File& file() { return file_; }  // the temporary file, open for writing
  // The temporary file's path (empty when none is open or it was committed).
  const std::string& TempPath() const { return temp_; }
  // Flushes and closes the temporary file, leaving it under its temporary
  // name until Commit: several files made ready first are then put in place
  // one right after the other.
  IoStatus Prepare();
  IoStatus Commit(FileDurability durability = FileDurability::kOnDisk);
  void Abort();

 private:
  File file_;
  std::string target_;
  std::string temp_;
};

// Copies `from` to `to` through a temporary file renamed over `to`, so that
// `to` is the old file or the whole new copy. The copy keeps the source's
// modification time. A source that is a symbolic link is refused (nothing is
// copied through it); a link under the name `to` is replaced, not written
// through.
IoStatus CopyFileAtomic(std::string_view from, std::string_view to);

// Renames `from` to `to`, replacing `to` when it exists (atomic on one
// file system).
IoStatus RenameFile(std::string_view from, std::string_view to);

// Swaps the files of the names `a` and `b` in one step: no other process ever
// finds either name missing. Both must exist (kIoFileNotFound otherwise).
// kIoNotSameDevice when the file system cannot swap (some network file
// systems); nothing is changed then.
IoStatus ExchangeFiles(std::string_view a, std::string_view b);

// Gives the file `from` the second name `to`; kIoFileExists when `to` exists
// (never replaced).
IoStatus LinkFile(std::string_view from, std::string_view to);

// Deletes a file; a missing file gives kIoFileNotFound.
IoStatus DeleteFile(std::string_view path);

// Gives the user and the group write permission on a file this user owns,
// so that the other workstations' users (in the same group) can write it;
// others lose any write permission. A symbolic link is left as it is.
IoStatus MakeWritable(std::string_view path);

// Removes the temporary files this unit left in `dir` (after a crash) that
// are older than min_age_ms.
void RemoveStaleTempFiles(std::string_view dir, int64_t min_age_ms);

// Removes the temporary files and folders in `dir` named by ProcessTempPath
// (this unit's own temporary files among them) whose process has ended:
// never one of a live process, of this process or of another machine. Only
// names beginning with `prefix` are looked at. Returns how many it removed.
int RemoveEndedProcessTempFiles(std::string_view dir, std::string_view prefix = {});
// The same, leaving the names in `keep` where they are (files a journal
// still needs).
int RemoveEndedProcessTempFiles(std::string_view dir, std::string_view prefix, const std::vector<std::string>& keep);

// ---------------------------------------------------------------------------
// Directories

// Creates the directory and any missing parents; an existing directory is
// ok. New folders get `permissions` less the umask and less write
// permission for others.
IoStatus MakeDirectory(std::string_view path, int permissions = 0777);

// Names (not paths) of the regular files in `dir` that match `mask`, ignoring
// case: '*' stands for any run of characters, '?' for one; "*.*" matches
// every name. Sorted ignoring case. This unit's temporary files and names the
// code page cannot hold are left out.
IoStatus ListFiles(std::string_view dir, std::string_view mask, std::vector<std::string>& names);

// True when `name` matches the mask as ListFiles matches it.
bool MatchesMask(std::string_view name, std::string_view mask);

// Bytes free for this user on the file system holding `path`.
IoStatus FreeSpace(std::string_view path, uint64_t& bytes);

// ---------------------------------------------------------------------------
// Failures on demand, for tests of what a crash or a failing disk leaves

// The operations of this unit that a fault hook is asked about.
enum class FileOp { kOpen, kRead, kWrite, kResize, kFlush, kClose, kRename, kLink, kDelete };

// Called before each operation above with the path it works on; a non-zero
// system error number it returns makes the operation fail with that error
// (EIO, ENOSPC ...) without doing it (a close still releases the file). The
// hook may also end the process there, as a crash would. Null: no hook.
using FileFaultHook = std::function<int(FileOp op, std::string_view path)>;
void SetFileFaultHook(FileFaultHook hook);

// A stand-in for a network drive in benchmarks and tests: every open and
// every read of a File waits this many microseconds first (0: none).
void SetFileLatencyForTests(int64_t microseconds);

// Tests that end a process at every file operation turn the flushes to the
// disk off (false) for speed: an ended process loses nothing the system
// holds for it. On by default.
void SetFlushToDiskForTests(bool on);

}  // namespace calvenor::platform
