/*
 * Runs the file layer against real files in a temporary directory and compares status codes,
 * bytes, names and permission bits. The helpers WriteFile and ReadFile from the test support set
 * files up and look at the outcome. Races and process-wide settings go into forked children, which
 * answer through exit codes or a pipe. The fault hook and the latency are set by free functions
 * and not on a File, so a test that sets them must put them back before later tests read anything.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/station.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ReadFile;
using test::WriteFile;

// Runs `body(i)` in n child processes that start together; returns their
// exit codes.
std::vector<int> RunChildren(int n, const std::function<int(int)>& body) {
  // The pipe carries no data. A child blocks in read until no process holds the write end any
  // more, then read returns 0; so the children start only once the parent has forked all of them.
  int gate[2];
  EXPECT_EQ(pipe(gate), 0);
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The child inherits the write end too; while it kept its copy, the end of file would never
      // come and the gate would stay shut for all.
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      // _exit ends the child here, so it does not return into the test and does not run the exit
      // handlers or flush the output buffers it copied from the parent.
      _exit(body(i));
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate: every child's read returns
  std::vector<int> codes;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status holds only eight bits. A child ended by a signal has none and counts as 255,
    // a value outside the 0 to 2 that the bodies in use return.
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
  }
  return codes;
}

TEST(IoCodes, ErrnoTable) {
  struct Case {
    int err;
    IoDirection dir;
    int code;
  };
  // The direction picks the code where errno alone is too coarse: EIO is a read fault, a write
  // fault or, with kOther, a hardware failure.
  const Case cases[] = {
      {0, IoDirection::kOther, kIoOk},
      {ENOENT, IoDirection::kOther, kIoFileNotFound},
      {ENOTDIR, IoDirection::kOther, kIoPathNotFound},
      {EACCES, IoDirection::kOther, kIoAccessDenied},
      {ELOOP, IoDirection::kOther, kIoAccessDenied},
      {EEXIST, IoDirection::kOther, kIoFileExists},
      {ENOSPC, IoDirection::kWrite, kIoDiskWriteError},
      {EDQUOT, IoDirection::kWrite, kIoDiskWriteError},
      {EROFS, IoDirection::kWrite, kIoWriteProtected},
      {ESTALE, IoDirection::kRead, kIoDeviceNotReady},
      {EIO, IoDirection::kRead, kIoDeviceReadFault},
      {EIO, IoDirection::kWrite, kIoDeviceWriteFault},
      {EIO, IoDirection::kOther, kIoHardwareFailure},
      {EBUSY, IoDirection::kOther, kIoSharingViolation},
      {EMFILE, IoDirection::kOther, kIoTooManyOpenFiles},
      {E2BIG, IoDirection::kOther, kIoHardwareFailure},  // anything unlisted
  };
  for (const Case& c : cases) EXPECT_EQ(IoCodeFromErrno(c.err, c.dir), c.code) << c.err;
  const IoStatus s = IoStatus::FromErrno(ENOENT);
  EXPECT_EQ(s.sys_error, ENOENT);
  EXPECT_EQ(s.Describe().substr(0, 2), "2 ");
  EXPECT_EQ(IoStatus::Code(kIoReadPastEnd).Describe(), "100 Read beyond end of file");
}

TEST(Files, StatusOfEveryFailingOperation) {
  TempDir dir;
  WriteFile(dir / "DATA.DAF", "0123456789");
  File f;
  EXPECT_EQ(f.Open(dir.str() + "/MISSING.DAF", OpenMode::kRead).code, kIoFileNotFound);
  // The system answers ENOENT both here and for a missing file in an existing directory; telling
  // the two codes apart needs a look at the directory as well.
  EXPECT_EQ(f.Open(dir.str() + "/NODIR/MISSING.DAF", OpenMode::kRead).code, kIoPathNotFound);
  EXPECT_EQ(f.Open("", OpenMode::kRead).code, kIoFileNotAssigned);
  EXPECT_EQ(f.Open(dir.str(), OpenMode::kRead).code, kIoAccessDenied);  // a directory
  char buf[16];
  EXPECT_EQ(f.ReadAt(0, buf, 1).code, kIoFileNotOpen);
  EXPECT_EQ(f.LastStatus().code, kIoFileNotOpen);

  ASSERT_TRUE(f.Open(dir.str() + "/DATA.DAF", OpenMode::kRead).ok());
  EXPECT_EQ(f.WriteAt(0, "x", 1).code, kIoNotOpenForOutput);
  // Starts at a value no read here can give, so a call that leaves it alone is noticed.
  size_t got = 99;
  // The file has ten bytes: four from offset 8 deliver the two that exist and still report the
  // end, so a caller must look at the count as well as the status.
  EXPECT_EQ(f.ReadAt(8, buf, 4, &got).code, kIoReadPastEnd);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(f.ReadAt(20, buf, 4, &got).code, kIoReadPastEnd);  // a block past the end
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(f.Close().ok());
  EXPECT_EQ(f.Close().code, kIoFileNotOpen);

  File log;
  ASSERT_TRUE(log.OpenAppend(dir.str() + "/LOG.TXT").ok());
  EXPECT_EQ(log.ReadAt(0, buf, 1).code, kIoNotOpenForInput);
}

TEST(Files, ReadWriteAtOffsetsSizeAndResize) {
  TempDir dir;
  const std::string path = dir.str() + "/REC.DAF";
  File f;
  ASSERT_TRUE(f.Create(path).ok());
  ASSERT_TRUE(f.WriteAt(100, "abc", 3).ok());  // a hole before the record reads as zeros
  int64_t size = 0;
  ASSERT_TRUE(f.Size(size).ok());
  EXPECT_EQ(size, 103);
  // Filled with ones, so the zero expected from the hole at offset 99 has to come from the read.
  char buf[4] = {1, 1, 1, 1};
  ASSERT_TRUE(f.ReadAt(99, buf, 4).ok());
  EXPECT_EQ(std::string(buf, 4), std::string("\0abc", 4));
  ASSERT_TRUE(f.Append("de").ok());
  ASSERT_TRUE(f.Flush().ok());
  // The size runs from 103 to 105 with the append; cutting to 102 leaves only a and b behind the
  // hundred zeros.
  ASSERT_TRUE(f.Resize(102).ok());
  ASSERT_TRUE(f.Close().ok());
  EXPECT_EQ(ReadFile(path).substr(100), "ab");
}

TEST(Files, ScatteredPiecesReadOneByOneOrSeveralAtOnce) {
  TempDir dir;
  const std::string path = dir.str() + "/REC.DAF";
  std::string content;
  // 64 blocks of 16 equal letters, 1024 bytes in all; the buffers' question mark is not among
  // them, so an unfilled buffer shows.
  for (int i = 0; i < 64; ++i) content += std::string(16, char('A' + i % 26));
  WriteFile(path, content);
  File f;
  ASSERT_TRUE(f.Open(path, OpenMode::kRead).ok());
  // Local reads, then reads that answer slowly (several under way at once):
  // the same bytes either way; a piece past the end says so.
  for (int64_t latency : {0, 2000}) {
    SCOPED_TRACE(latency);
    SetFileLatencyForTests(latency);
    std::vector<std::string> bufs(12, std::string(16, '?'));
    // The pieces hold bare pointers into bufs, so bufs gets its full size first and is not resized
    // while they are in use.
    std::vector<File::ReadPiece> pieces;
    // Steps of 7 modulo 64 scatter the reads: blocks 0, 7 and so on to 63, then 6 for i = 10, so
    // the offsets do not simply rise.
    for (int i = 0; i < 11; ++i) pieces.push_back({int64_t(((i * 7) % 64) * 16), bufs[size_t(i)].data(), 16, {}});
    // Offset 1016 leaves 8 of the 16 bytes asked for. The other eleven pieces must succeed
    // although the call as a whole reports this failure.
    pieces.push_back({int64_t(63 * 16 + 8), bufs[11].data(), 16, {}});
    EXPECT_EQ(f.ReadPiecesAt(pieces, 4).code, kIoReadPastEnd);
    for (int i = 0; i < 11; ++i) {
      EXPECT_TRUE(pieces[size_t(i)].status.ok());
      EXPECT_EQ(bufs[size_t(i)], content.substr(size_t(((i * 7) % 64) * 16), 16)) << i;
    }
    EXPECT_EQ(pieces[11].status.code, kIoReadPastEnd);
  }
  SetFileLatencyForTests(0);
  // An injected fault hits the same piece whatever overlaps.
  int reads = 0;
  // The hook returns an errno to fail an operation and 0 to let it through. It counts reads, so
  // the failure lands on index 2 only if the hook is asked in the order of the pieces.
  SetFileFaultHook([&](FileOp op, std::string_view) { return op == FileOp::kRead && ++reads == 3 ? EIO : 0; });
  std::vector<std::string> bufs(5, std::string(16, '?'));
  std::vector<File::ReadPiece> pieces;
  for (int i = 0; i < 5; ++i) pieces.push_back({int64_t(i * 16), bufs[size_t(i)].data(), 16, {}});
  EXPECT_FALSE(f.ReadPiecesAt(pieces).ok());
  // Taken away while reads still exists, since the hook refers to that local.
  SetFileFaultHook(nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pieces[size_t(i)].status.ok(), i != 2) << i;
}

// Many pieces (several batches of the kernel's reads): each piece gets what
// ReadAt gives for it, bytes and status, a piece past the end or across it
// and a piece with an injected fault among them.
TEST(Files, ManyScatteredPiecesGiveWhatReadAtGivesForEach) {
  TempDir dir;
  const std::string path = dir.str() + "/SCHED.DAF";
  std::string content;
  for (int i = 0; i < 4000; ++i) content += std::string(16, char('!' + (i * 13) % 90));
  WriteFile(path, content);
  File f;
  ASSERT_TRUE(f.Open(path, OpenMode::kRead).ok());
  constexpr int kPieces = 300;
  // Spreads the pieces over the file and, through i % 3, off the block borders: i = 5 gives block
  // 885 plus 2, offset 14162. Two pieces are bent on purpose: 7 has five bytes left, 250 has none.
  auto offsetOf = [&](int i) -> int64_t {
    if (i == 7) return int64_t(content.size()) - 5;  // across the end
    if (i == 250) return int64_t(content.size()) + 100;  // past it
    return int64_t((i * 977) % 4000) * 16 + i % 3;
  };
  int reads = 0;
  // The 151st read is index 150, a piece lying wholly inside the file, so its failure can only
  // come from the hook.
  SetFileFaultHook([&](FileOp op, std::string_view) { return op == FileOp::kRead && ++reads == 151 ? EIO : 0; });
  std::vector<std::string> bufs(kPieces, std::string(16, '?'));
  std::vector<File::ReadPiece> pieces;
  for (int i = 0; i < kPieces; ++i) pieces.push_back({offsetOf(i), bufs[size_t(i)].data(), 16, {}});
  const IoStatus all = f.ReadPiecesAt(pieces);
  SetFileFaultHook(nullptr);
  EXPECT_EQ(all.code, kIoReadPastEnd);  // the first piece that failed, in order
  for (int i = 0; i < kPieces; ++i) {
    SCOPED_TRACE(i);
    std::string want(16, '?');
    size_t got = 0;
    const IoStatus one = f.ReadAt(offsetOf(i), want.data(), 16, &got);
    // ReadAt succeeds here because the fault is gone, so this piece is held against the injected
    // error instead.
    if (i == 150) {
      EXPECT_EQ(pieces[size_t(i)].status.code, IoStatus::FromErrno(EIO, IoDirection::kRead).code);
      continue;
    }
    EXPECT_EQ(pieces[size_t(i)].status.code, one.code);
    EXPECT_EQ(bufs[size_t(i)].substr(0, got), want.substr(0, got));
  }
  EXPECT_EQ(pieces[7].status.code, kIoReadPastEnd);
  EXPECT_EQ(bufs[7].substr(0, 5), content.substr(content.size() - 5));
  EXPECT_EQ(pieces[250].status.code, kIoReadPastEnd);
}

TEST(Files, AFailedOrRepeatedOpenNeverTruncates) {
  TempDir dir;
  const std::string path = dir.str() + "/JOBNUM.DAF";
  WriteFile(path, "keep me");
  File f;
  EXPECT_EQ(f.Create(path).code, kIoFileExists);
  EXPECT_EQ(ReadFile(path), "keep me");
  ASSERT_TRUE(f.OpenOrCreate(path).ok());
  ASSERT_TRUE(f.Close().ok());
  ASSERT_TRUE(f.Open(path, OpenMode::kReadWrite).ok());
  ASSERT_TRUE(f.Close().ok());
  EXPECT_EQ(ReadFile(path), "keep me");

  // OpenOrCreate makes a missing file empty.
  ASSERT_TRUE(f.OpenOrCreate(dir.str() + "/NEW.DAF").ok());
  int64_t size = -1;
  EXPECT_TRUE(f.Size(size).ok());
  EXPECT_EQ(size, 0);

  // A replace into a missing directory fails and leaves nothing behind.
  EXPECT_EQ(ReplaceFile(dir.str() + "/NODIR/CFGMAIN.DAF", "x").code, kIoPathNotFound);

  // A FIFO planted under a data file's name is refused at once instead of
  // hanging the open.
  const std::string fifo = dir.str() + "/SCHED.DAF";
  if (mkfifo(fifo.c_str(), 0666) != 0)
    GTEST_SKIP() << "the file system of " << dir.str() << " makes no named pipes: " << std::strerror(errno);
  EXPECT_EQ(f.Open(fifo, OpenMode::kRead).code, kIoAccessDenied);
  EXPECT_FALSE(f.OpenAppend(fifo).ok());  // no reader: refused by the system already
}

// An open that finds no regular file names what it found, and a look at the
// file that fails after the open names the system's error: never a
// permission problem that is none. The routine first, over what a look can
// give, then the opens over what a data directory can hold in a file's place.
TEST(Files, AnOpenNamesWhatStandsInPlaceOfTheFileAndWhyALookFailed) {
  struct Look {
    const char* what;
    int statError;
    uint32_t mode;
    IoCause cause;
    int code;
  };
  // The code alone cannot tell five of these rows apart, as a directory, a pipe, both kinds of
  // device and a socket all give kIoAccessDenied; the cause does.
  const Look looks[] = {
      {"regular file", 0, S_IFREG | 0644, IoCause::kOther, kIoOk},
      {"directory", 0, S_IFDIR | 0755, IoCause::kDirectory, kIoAccessDenied},
      {"named pipe", 0, S_IFIFO | 0644, IoCause::kNamedPipe, kIoAccessDenied},
      {"character device", 0, S_IFCHR | 0666, IoCause::kDevice, kIoAccessDenied},
      {"block device", 0, S_IFBLK | 0660, IoCause::kDevice, kIoAccessDenied},
      {"socket", 0, S_IFSOCK | 0755, IoCause::kSocket, kIoAccessDenied},
      {"look failed: drive gone", ENOTCONN, 0, IoCause::kDriveGone, kIoDeviceNotReady},
      {"look failed: stale handle", ESTALE, 0, IoCause::kDriveGone, kIoDeviceNotReady},
      {"look failed: I/O error", EIO, 0, IoCause::kIoError, kIoHardwareFailure},
      {"look failed: too large", EOVERFLOW, 0, IoCause::kOther, kIoSeekError},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.what);
    // A zero error means the look worked and the mode decides; otherwise the error decides.
    const IoStatus st = OpenedFileStatus(l.statError, l.mode);
    EXPECT_EQ(st.code, l.code);
    // A failed look keeps its own errno. A directory is given EISDIR, although the look itself
    // succeeded, and the other kinds keep 0.
    EXPECT_EQ(st.sys_error, l.statError != 0 ? l.statError : l.cause == IoCause::kDirectory ? EISDIR : 0);
    EXPECT_EQ(CauseOf(st), l.cause);
  }

  TempDir dir;
  struct Planted {
    const char* what;
    std::string path;
    IoCause cause;
  };
  std::vector<Planted> planted = {{"directory", dir.str() + "/PROJ.DAF", IoCause::kDirectory},
                                  {"device", "/dev/null", IoCause::kDevice}};
  fs::create_directory(planted[0].path);
  const std::string fifo = dir.str() + "/SCHED.DAF";
  // Pipe and socket join the list only if the system could make them, so the other kinds are
  // tested regardless.
  if (mkfifo(fifo.c_str(), 0666) == 0) planted.push_back({"named pipe", fifo, IoCause::kNamedPipe});
  const std::string socketPath = dir.str() + "/ACCT.DAF";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path is a short fixed array; a longer temporary path would be cut and name another file,
  // so the socket row is left out then.
  if (sock >= 0 && socketPath.size() < sizeof addr.sun_path) {
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
      planted.push_back({"socket", socketPath, IoCause::kSocket});
  }
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.what);
    File f;
    // The four ways share one File; none of them is expected to open it, so nothing has to be
    // closed in between.
    const std::vector<std::pair<const char*, std::function<IoStatus()>>> opens = {
        {"read", [&] { return f.Open(p.path, OpenMode::kRead); }},
        {"read and write", [&] { return f.Open(p.path, OpenMode::kReadWrite); }},
        {"append", [&] { return f.OpenAppend(p.path); }},
        {"open or create", [&] { return f.OpenOrCreate(p.path); }},
    };
    for (const auto& [how, open] : opens) {
      SCOPED_TRACE(how);
      const IoStatus st = open();
      ASSERT_FALSE(st.ok());
      // Where the system itself refused (a device this user may not write)
      // its own error stands.
      if (st.sys_error == EACCES || st.sys_error == EPERM) continue;
      EXPECT_EQ(CauseOf(st), p.cause) << st.Describe();
      EXPECT_EQ(st.file, p.path);
    }
  }
  if (sock >= 0) ::close(sock);
}

TEST(Files, ExclusiveCreateRaceHasOneWinnerWithWholeContent) {
  TempDir dir;
  constexpr int kChildren = 8;
  for (int round = 0; round < 15; ++round) {
    const std::string path = dir.str() + "/SCHED" + std::to_string(round) + ".LOK";
    // Each child writes its own letter 6000 times, so a file mixed from two writers or cut short
    // would match no child's content.
    auto content = [](int i) { return std::string(6000, char('A' + i)) + "\n"; };
    const std::vector<int> codes = RunChildren(kChildren, [&](int i) {
      const IoStatus s = CreateFileExclusive(path, content(i));
      return s.ok() ? 0 : s.code == kIoFileExists ? 1 : 2;
    });
    int winners = 0, winner = -1;
    for (int i = 0; i < kChildren; ++i) {
      EXPECT_NE(codes[i], 2) << "child " << i;
      if (codes[i] == 0) {
        ++winners;
        winner = i;
      }
    }
    // ASSERT, because without a winner the index is still -1 and content(winner) below would mean
    // nothing.
    ASSERT_EQ(winners, 1) << "round " << round;
    EXPECT_EQ(ReadFile(path), content(winner));
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 15u) << "temporary files were left behind";
}

TEST(Files, AtomicReplaceNeverShowsAShortFileToAReader) {
  TempDir dir;
  const std::string path = dir.str() + "/CFGMAIN.DAF";
  // Two contents of equal length, each of one letter: a read that is short or holds both letters
  // equals neither.
  const std::string a(6144, 'a'), b(6144, 'b');
  // The file is there before the reader starts, so a failed read counts as an error too.
  ASSERT_TRUE(ReplaceFile(path, a).ok());
  const std::string done = dir.str() + "/done";
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    close(pipefd[0]);
    int bad = 0, reads = 0;
    // Reads until the writer has finished, then a little more.
    for (int after = 0; after < 50 && bad == 0; ++reads) {
      // The flag file tells the reader that the writer is through; 50 reads are made from then on,
      // so the last replacement is covered too.
      if (access(done.c_str(), F_OK) == 0) ++after;
      std::string got;
      const IoStatus s = ReadWholeFile(path, got);
      if (!s.ok() || (got != a && got != b)) ++bad;
    }
    // The count goes through the pipe because the exit status, already used for bad, holds eight
    // bits only.
    if (write(pipefd[1], &reads, sizeof reads) < 0) bad = 1;
    _exit(bad);
  }
  // With the parent's copy closed, the read below ends instead of waiting for ever if the child
  // dies before it writes.
  close(pipefd[1]);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(ReplaceFile(path, i % 2 ? a : b).ok());
  WriteFile(done, "");
  int status = 0, reads = 0;
  ASSERT_EQ(read(pipefd[0], &reads, sizeof reads), ssize_t(sizeof reads));
  close(pipefd[0]);
  waitpid(reader, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the reader saw a short or mixed file";
  EXPECT_GT(reads, 0);
}

TEST(Files, ReplaceKeepsPermissionsAndAnAbortedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.str() + "/CATGRY.DAF";
  WriteFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // A replacement is a new file renamed into place; unless it took the old one's bits over, 0640
  // would be lost.
  ASSERT_TRUE(ReplaceFile(path, "new").ok());
  EXPECT_EQ(ReadFile(path), "new");
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Begin(path).ok());
    ASSERT_TRUE(w.file().WriteAt(0, "half", 4).ok());
  }  // dropped without Commit
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Files, CopyKeepsContentAndTimeAndAFailedCopyKeepsTheTarget) {
  TempDir dir;
  const std::string src = dir.str() + "/SCHED.DAF", dst = dir.str() + "/SCHED.BA1";
  std::string big(3 << 20, '\0');
  // The low byte of i * 7 runs through 256 values before repeating, so bytes shifted by less than
  // that show up.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  WriteFile(src, big);
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), old_times, 0), 0);
  WriteFile(dst, "previous generation");
  ASSERT_TRUE(CopyFileAtomic(src, dst).ok());
  EXPECT_EQ(ReadFile(dst), big);
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(dst, info).ok());
  EXPECT_EQ(info.mtime_ms, 1000000000000);
  EXPECT_EQ(CopyFileAtomic(dir.str() + "/MISSING.DAF", dst).code, kIoFileNotFound);
  EXPECT_EQ(ReadFile(dst), big);
}

TEST(Files, RenameDeleteInfoAgeAndTouch) {
  TempDir dir;
  const std::string a = dir.str() + "/TIMER.ABC", b = dir.str() + "/TIMER.ABC.123";
  WriteFile(a, "R");
  ASSERT_TRUE(RenameFile(a, b).ok());
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(FileExists(b));
  EXPECT_FALSE(FileExists(dir.str()));
  EXPECT_TRUE(DirectoryExists(dir.str()));
  // UTIME_OMIT leaves the access time alone; the modification time becomes second 1000 of 1970,
  // which puts the age far beyond an hour until TouchFile brings it back to now.
  const timespec old_times[2] = {{0, UTIME_OMIT}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, b.c_str(), old_times, 0), 0);
  EXPECT_GT(FileAgeMs(b), int64_t(3600) * 1000);
  ASSERT_TRUE(TouchFile(b).ok());
  EXPECT_LT(FileAgeMs(b), int64_t(3600) * 1000);
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(b, info).ok());
  EXPECT_TRUE(info.exists && info.is_regular && !info.is_directory);
  EXPECT_EQ(info.size, 1);
  ASSERT_TRUE(DeleteFile(b).ok());
  EXPECT_EQ(DeleteFile(b).code, kIoFileNotFound);
  // For a missing file the answers differ: the age is -1, GetFileInfo succeeds with exists false,
  // and TouchFile reports the file as not found instead of making it.
  EXPECT_EQ(FileAgeMs(b), -1);
  ASSERT_TRUE(GetFileInfo(b, info).ok());
  EXPECT_FALSE(info.exists);
  EXPECT_EQ(TouchFile(b).code, kIoFileNotFound);
}

TEST(Files, CaseInsensitiveLookupAndUpperCaseCreation) {
  TempDir dir;
  WriteFile(dir / "Sched.daf", "x");
  WriteFile(dir / "PROJ.DAF", "p");
  WriteFile(dir / "proj.daf", "q");
  WriteFile(dir / "Caf\xC3\xA9.dat", "c");  // a name written by another machine, in UTF-8
  EXPECT_EQ(FindFileNoCase(dir.str(), "SCHED.DAF"), dir.str() + "/Sched.daf");
  EXPECT_EQ(FindFileNoCase(dir.str(), "sched.DAF"), dir.str() + "/Sched.daf");
  EXPECT_EQ(FindFileNoCase(dir.str(), "proj.daf"), dir.str() + "/proj.daf");  // exact match wins
  // The sought name is Windows-1252, the stored one UTF-8: C9 matches C3 A9 as capital and small e
  // acute. The result has the spelling found on disk, given back in Windows-1252.
  EXPECT_EQ(FindFileNoCase(dir.str(), "CAF\xC9.DAT"), dir.str() + "/Caf\xE9.dat");
  EXPECT_EQ(FindFileNoCase(dir.str(), "LOG.DAF"), "");
  EXPECT_EQ(FindFileNoCase(dir.str() + "/missing", "LOG.DAF"), "");
  // Of several spellings the least one is taken; a plain ASCII name never
  // stands for an accented one of the same length, nor a longer or shorter
  // name for the sought one.
  WriteFile(dir / "mEMO.txt", "m");
  WriteFile(dir / "Memo.txt", "n");
  WriteFile(dir / "Memo.txt~", "o");
  WriteFile(dir / "CafE.dat", "e");
  EXPECT_EQ(FindFileNoCase(dir.str(), "memo.TXT"), dir.str() + "/Memo.txt");
  EXPECT_EQ(FindFileNoCase(dir.str(), "CAF\xC9.DAT"), dir.str() + "/Caf\xE9.dat");
  EXPECT_EQ(FindFileNoCase(dir.str(), "cafe.dat"), dir.str() + "/CafE.dat");
  EXPECT_EQ(FindFileNoCase(dir.str(), "memo.tx"), "");
  // An existing file keeps its spelling; only a missing one gets an upper-case name, accented
  // letters included.
  EXPECT_EQ(DataFilePath(dir.str(), "sched.daf"), dir.str() + "/Sched.daf");
  EXPECT_EQ(DataFilePath(dir.str(), "jan26log.daf"), dir.str() + "/JAN26LOG.DAF");
  EXPECT_EQ(DataFilePath(dir.str() + "/", "x\xE9.daf"), dir.str() + "/X\xC9.DAF");
  // None of these is a plain file name: empty, a dot name, or holding a slash or backslash. Both
  // functions answer with an empty path, so such a name cannot lead out of the directory.
  for (const char* bad : {"", ".", "..", "../CFGMAIN.DAF", "A/B", "..\\X.DAP"}) {
    EXPECT_EQ(DataFilePath(dir.str(), bad), "") << bad;
    EXPECT_EQ(FindFileNoCase(dir.str(), bad), "") << bad;
  }
  // The Windows-1252 path is stored as UTF-8 on disk.
  File f;
  ASSERT_TRUE(f.Create(DataFilePath(dir.str(), "NOTE\xE9.TXT")).ok());
  // E9 is capitalised to C9 first, and that is C3 89 in UTF-8.
  EXPECT_TRUE(fs::exists(dir / "NOTE\xC3\x89.TXT"));
  EXPECT_EQ(FromOsPath(ToOsPath("/d/\xE9")), "/d/\xE9");
}

TEST(Files, NamePartSanitiser) {
  const std::pair<const char*, const char*> cases[] = {
      {"ABC", "ABC"},         {"proj-12_a", "proj-12_a"}, {"../..", ""},           {"..\\CFG", "CFG"},
      {"A/B", "AB"},          {"SCHED.LOK", "SCHEDLOK"},  {"caf\xE9", "caf"},      {"  x y ", "xy"},
      {"~$%&*", ""},              {"", ""},
  };
  // What does not fit is dropped, not replaced, so different inputs can meet: A/B gives AB. An
  // accented letter is dropped as well.
  for (auto [in, out] : cases) EXPECT_EQ(SafeNamePart(in), out) << in;
  EXPECT_EQ(SafeNamePart(std::string("a\0b", 3)), "ab");
  EXPECT_TRUE(IsSafeNamePart("PLAN-7"));
  EXPECT_FALSE(IsSafeNamePart("PLAN.7"));
  EXPECT_FALSE(IsSafeNamePart(""));
  // No separator after an empty directory, or the name would move to the root.
  EXPECT_EQ(JoinPath("", "A"), "A");
  EXPECT_EQ(JoinPath("/d/", "A"), "/d/A");
  EXPECT_EQ(JoinPath("/d", "A"), "/d/A");
}

TEST(Files, AppendOnlyLogIsPrivateAndRefusesASymbolicLink) {
  TempDir dir;
  const std::string log = dir.str() + "/TEST";
  File a, b;
  ASSERT_TRUE(OpenLogForAppend(log, a).ok());
  ASSERT_TRUE(OpenLogForAppend(log, b).ok());
  ASSERT_TRUE(a.Append("one\n").ok());
  ASSERT_TRUE(b.Append("two\n").ok());
  ASSERT_TRUE(a.WriteAt(0, "three\n", 6).ok());  // still lands at the end
  EXPECT_EQ(ReadFile(log), "one\ntwo\nthree\n");
  struct stat st{};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string victim = dir.str() + "/victim", link = dir.str() + "/LINKED";
  WriteFile(victim, "untouched");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  File c;
  EXPECT_EQ(OpenLogForAppend(link, c).code, kIoAccessDenied);
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(ReadFile(victim), "untouched");
}

// A data file replaced by a link to another file (one only the link's
// owner's victim may read) is never read, written or copied through: every
// open refuses the link and tells so, a copy from it copies nothing and a
// write under its name replaces the link. Only a file the user names
// himself follows a link.
TEST(Files, LinksInPlaceOfDataFilesAreNeverFollowed) {
  TempDir dir;
  const std::string victim = dir.str() + "/outside.txt";
  const std::string link = dir.str() + "/PAYEE.DAF";
  struct Case {
    const char* what;
    std::function<IoStatus()> op;
    bool link;  // refused as a link (else: another refusal)
  };
  // Create finds the name taken, since a link counts as an existing entry for an exclusive create
  // and is not followed. Hence that row expects a refusal but no link status.
  const Case cases[] = {
      {"open to read", [&] { File f; return f.Open(link, OpenMode::kRead); }, true},
      {"open to write", [&] { File f; return f.Open(link, OpenMode::kReadWrite); }, true},
      {"open or create", [&] { File f; return f.OpenOrCreate(link); }, true},
      {"create", [&] { File f; return f.Create(link); }, false},
      {"read whole", [&] { std::string c; return ReadWholeFile(link, c); }, true},
      {"copy from", [&] { return CopyFileAtomic(link, dir.str() + "/BACKUP.BA1"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(victim, "secret");
    // Removes the link itself, not the file it leads to, so each case starts from a fresh pair.
    fs::remove(link);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    const IoStatus st = c.op();
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.IsLink(), c.link);
    EXPECT_EQ(ReadFile(victim), "secret");
    EXPECT_TRUE(IsSymbolicLink(link));
  }
  EXPECT_FALSE(fs::exists(dir / "BACKUP.BA1"));
  EXPECT_FALSE(IsSymbolicLink(victim));

  // A whole-file write under the name replaces the link, not the file it
  // leads to; the permissions taken over are not the victim's.
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
  ASSERT_TRUE(ReplaceFile(link, "records").ok());
  EXPECT_FALSE(IsSymbolicLink(link));
  EXPECT_EQ(ReadFile(link), "records");
  EXPECT_EQ(ReadFile(victim), "secret");
  struct stat st{};
  ASSERT_EQ(stat(link.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u);

  // A file the user names himself.
  const std::string chosen = dir.str() + "/import.csv";
  ASSERT_EQ(symlink(victim.c_str(), chosen.c_str()), 0);
  if (char target[512]; readlink(chosen.c_str(), target, sizeof target) < 0)
    GTEST_SKIP() << "the file system of " << dir.str() << " reads no symbolic links: " << std::strerror(errno);
  std::string content;
  EXPECT_TRUE(ReadWholeFileFollowingLinks(chosen, content).ok());
  EXPECT_EQ(content, "secret");
  File f;
  EXPECT_TRUE(f.OpenFollowingLinks(chosen, OpenMode::kRead).ok());
}

// With any umask, what this unit makes in the shared directory (files,
// temporary files renamed into place, lock files, folders) is never
// writable by others; the owner and the group keep what they are given.
TEST(Files, NothingMadeIsWritableByOthersWhateverTheUmask) {
  TempDir dir;
  // The umask belongs to the whole process, so it is changed in a child and the tests that follow
  // keep theirs.
  const std::vector<int> codes = RunChildren(1, [&](int) {
    umask(0);
    const std::string d = dir.str();
    File a, b, c;
    AtomicFileWriter w;
    ExclusiveFileLock lock;
    // The chain stops at the first failure and the child then answers 1, so the parent does not go
    // on to look for files that were never made.
    bool ok = a.Create(d + "/CREATED").ok() && b.OpenOrCreate(d + "/OPENED").ok() &&
              c.OpenAppend(d + "/APPENDED").ok() && ReplaceFile(d + "/REPLACED", "x").ok() &&
              CreateFileExclusive(d + "/EXCLUSIVE.LOK", "x").ok() && w.Begin(d + "/WRITTEN").ok() &&
              w.Commit().ok() && CopyFileAtomic(d + "/REPLACED", d + "/COPIED").ok() &&
              MakeDirectory(d + "/FOLDER/INNER").ok() && lock.Take(d + "/TOKEN", 0).ok();
    // A file left writable by others (made before) loses that when it is
    // made writable for the office.
    WriteFile(d + "/OLD", "x");
    ::chmod((d + "/OLD").c_str(), 0666);
    ok = ok && MakeWritable(d + "/OLD").ok();
    return ok ? 0 : 1;
  });
  ASSERT_EQ(codes, std::vector<int>{0});
  // TOKEN is looked up after the child and its lock object are gone: the lock file stays behind.
  for (const char* name : {"CREATED", "OPENED", "APPENDED", "REPLACED", "EXCLUSIVE.LOK", "WRITTEN", "COPIED",
                           "FOLDER", "FOLDER/INNER", "TOKEN", "OLD"}) {
    struct stat st{};
    ASSERT_EQ(stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << name;
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << name;
  }
  struct stat st{};
  ASSERT_EQ(stat((dir / "OLD").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWGRP, 0u);  // the office's users share it by group
}

TEST(Files, ListFilesByMask) {
  TempDir dir;
  for (const char* n : {"SCHED.DAF", "proj.daf", "Notes.txt", "JAN26LOG.DAF", "A.DAFX", ".~SCHED.DAF.abc123"})
    WriteFile(dir / n, "");
  fs::create_directory(dir / "X.DAF");
  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(dir.str(), "*.DAF", names).ok());
  // Sorted without regard to case; by plain bytes proj.daf would come last.
  EXPECT_EQ(names, (std::vector<std::string>{"JAN26LOG.DAF", "proj.daf", "SCHED.DAF"}));
  ASSERT_TRUE(ListFiles(dir.str(), "*.*", names).ok());
  // Five: the directory and the name starting with .~ are left out.
  EXPECT_EQ(names.size(), 5u);
  // names still holds the last result, so the call must empty it first.
  ASSERT_TRUE(ListFiles(dir.str(), "???26LOG.DAF", names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"JAN26LOG.DAF"}));
  EXPECT_EQ(ListFiles(dir.str() + "/missing", "*.*", names).code, kIoPathNotFound);

  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"SCHED.LOK", "*.LOK", true}, {"sched.lok", "*.LOK", true}, {"SCHED.LOKX", "*.LOK", false},
      {"START.DAM", "START*.DAM", true}, {"STARTABC.DAM", "START*.DAM", true}, {"X.DAM", "START*.DAM", false},
      {"F.DAF", "F???.DAF", false},  {"FABC.DAF", "F???.DAF", true}, {"noext", "*.*", true},
      {"A.B.C", "*.C", true},        {"AAB", "*A*B", true},          {"ABA", "*A*B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Files, DirectoriesFreeSpaceAndStaleTempFiles) {
  TempDir dir;
  const std::string nested = dir.str() + "/PROJPLAN/SUB";
  ASSERT_TRUE(MakeDirectory(nested).ok());
  EXPECT_TRUE(DirectoryExists(nested));
  // Making a directory that exists is no error, but a file in its place or on the way to it is.
  EXPECT_TRUE(MakeDirectory(nested).ok());
  WriteFile(dir / "FILE", "");
  EXPECT_FALSE(MakeDirectory(dir.str() + "/FILE").ok());
  EXPECT_FALSE(MakeDirectory(dir.str() + "/FILE/SUB").ok());
  uint64_t free_bytes = 0;
  ASSERT_TRUE(FreeSpace(dir.str(), free_bytes).ok());
  EXPECT_GT(free_bytes, 0u);

  WriteFile(dir / ".~SCHED.LOK.old123", "x");
  WriteFile(dir / ".~SCHED.LOK.new456", "x");
  const timespec old_times[2] = {{0, UTIME_OMIT}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / ".~SCHED.LOK.old123").c_str(), old_times, 0), 0);
  // The limit is one minute in milliseconds: the file dated 1970 goes, the one just written stays.
  RemoveStaleTempFiles(dir.str(), 60 * 1000);
  EXPECT_FALSE(fs::exists(dir / ".~SCHED.LOK.old123"));
  EXPECT_TRUE(fs::exists(dir / ".~SCHED.LOK.new456"));
  EXPECT_TRUE(fs::exists(dir / "FILE"));
}

TEST(Files, MakeWritableAddsGroupWrite) {
  TempDir dir;
  const std::string path = dir.str() + "/SCHED.DAF";
  WriteFile(path, "");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_TRUE(MakeWritable(path).ok());
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // 0444 gains write for owner and group, 0220, and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_EQ(MakeWritable(dir.str() + "/MISSING").code, kIoFileNotFound);
}

// Temporary files carry their process's identity; the sweep removes those
// of processes that have ended (a real child that exited) and keeps those of
// a live process, of this one and of another machine.
TEST(ProcessTempFiles, OnlyThoseOfEndedProcessesAreRemoved) {
  TempDir dir;
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  // The child must be reaped, as an ended process keeps its pid until its parent has waited for it
  // and could pass for a live one.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const pid_t alive = fork();
  if (alive == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(alive, 0);
  // Builds the tail a temporary name carries: the identity of a process on a machine, by default
  // this one, and a closing tilde.
  const auto of = [](pid_t pid, const std::string& machine = ThisStation().machine) {
    return ShortIdentity({machine, "", pid, 0}) + "~";
  };
  // While a replacement is being written its name tells this process.
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Begin(dir.str() + "/CFGMAIN.DAF").ok());
  std::vector<std::string> own;
  for (const auto& e : fs::directory_iterator(dir.path())) own.push_back(e.path().filename().string());
  ASSERT_EQ(own.size(), 1u);
  StationIdentity id;
  ASSERT_TRUE(ParseProcessTempName(own[0], id));
  EXPECT_TRUE(SameProcess(id, ThisStation()));
  // rfind from position 0 tests for a prefix: the real name comes after .~ and before the
  // identity.
  EXPECT_EQ(own[0].rfind(".~CFGMAIN.DAF.", 0), 0u);

  const std::vector<std::string> gone = {".~CFGMAIN.DAF.1." + of(ended), "SCHED.BA1." + of(ended),
                                         "SCHED.LOK.2." + of(ended)};
  // The ended pid under another machine's name is kept, since a pid says something only on its own
  // machine. NOTES~ ends in a tilde but carries no identity.
  const std::vector<std::string> kept = {".~CFGMAIN.DAF.1." + of(alive), "SCHED.BA1." + of(alive),
                                         "SCHED.BA2." + of(ended, "ffffee"), "SCHED.DAF", "NOTES~"};
  for (const auto& name : gone) WriteFile(dir / name, "x");
  for (const auto& name : kept) WriteFile(dir / name, "x");
  fs::create_directories(dir.path() / ("BACKUP." + of(ended)) / "PROJNOTE");
  // Three files and one directory make 4; the folder inside it goes along without being counted.
  EXPECT_EQ(RemoveEndedProcessTempFiles(dir.str()), 4);
  for (const auto& name : gone) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_FALSE(fs::exists(dir.path() / ("BACKUP." + of(ended))));
  EXPECT_TRUE(fs::exists(dir / own[0]));
  writer.Abort();
  EXPECT_FALSE(fs::exists(dir / own[0]));
  kill(alive, SIGKILL);
  waitpid(alive, nullptr, 0);
}

}  // namespace
}  // namespace calvenor::platform
