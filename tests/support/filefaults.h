#pragma once
// Failing file operations on demand: the k-th file operation of a piece of
// work fails with a system error (EIO, ENOSPC), or the process ends right
// before it as a crash would. Header only: for the test executables that
// link platform/.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace calvenor::test {

// Sets a fault hook for the life of the object and removes it after.
class FileFaults {
 public:
  FileFaults() = default;
  ~FileFaults() { platform::SetFileFaultHook(nullptr); }
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  // Counts the operations from now on; none fails.
  void Count() {
    count_ = 0;
    platform::SetFileFaultHook([this](platform::FileOp, std::string_view) {
      ++count_;
      return 0;
    });
  }
  // Operation k (1 = the next one) fails with `error`; the others go on.
  void FailAt(int k, int error) {
    count_ = 0;
    platform::SetFileFaultHook([this, k, error](platform::FileOp, std::string_view) { return ++count_ == k ? error : 0; });
  }
  // Every operation from the k-th on fails with `error` (a disk that stays
  // full).
  void FailFrom(int k, int error) {
    count_ = 0;
    platform::SetFileFaultHook([this, k, error](platform::FileOp, std::string_view) { return ++count_ >= k ? error : 0; });
  }
  // Every write and flush from the k-th operation on fails with `error` (a
  // disk that stays full: reads, and files cut shorter, still work).
  void FailWritesFrom(int k, int error) {
    count_ = 0;
    platform::SetFileFaultHook([this, k, error](platform::FileOp op, std::string_view) {
      const bool write = op == platform::FileOp::kWrite || op == platform::FileOp::kFlush;
      return ++count_ >= k && write ? error : 0;
    });
  }
  void Clear() { platform::SetFileFaultHook(nullptr); }
  int Operations() const { return count_; }

 private:
  int count_ = 0;
};

// A network drive that drops away and comes back, for the files under
// `dir`: while it is gone every operation on them fails with ENOTCONN (a
// close still releases the file); once it is back, a file opened before
// stays dead (EIO for its reads and writes) until its name is opened
// again, as a descriptor of a mount that went away does.
class DroppedDrive {
 public:
  explicit DroppedDrive(std::string dir) : dir_(std::move(dir)) {
    platform::SetFileFaultHook([this](platform::FileOp op, std::string_view path) { return Fault(op, path); });
  }
  ~DroppedDrive() { platform::SetFileFaultHook(nullptr); }
  DroppedDrive(const DroppedDrive&) = delete;
  DroppedDrive& operator=(const DroppedDrive&) = delete;

  // Gone from now on.
  void Drop() { gone_ = true; }
  // Gone from the first `op` on a file whose name ends with `name` (that
  // operation fails already).
  void DropAt(platform::FileOp op, std::string name) { at_.emplace(op, std::move(name)); }
  // Gone from the k-th operation on the files under the directory from now
  // on (1 = the next one; that operation fails already). With `blip` it is
  // back right after that operation: only the files opened before stay dead.
  void DropAtOperation(int k, bool blip = false) {
    dropAt_ = operations_ + k;
    blip_ = blip;
  }
  // The operations on the files under the directory so far, and the name
  // (below the directory) of the file each worked on.
  int Operations() const { return operations_; }
  const std::vector<std::string>& OperationFiles() const { return names_; }
  // Whether the drive went away (at DropAt, DropAtOperation or Drop).
  bool Dropped() const { return dropped_ || gone_; }
  // Back: files opened from now on work.
  void Back() {
    gone_ = false;
    at_.reset();
    dropAt_ = -1;
    back_ = true;
    reopened_.clear();
  }
  bool Gone() const { return gone_; }

 private:
  int Fault(platform::FileOp op, std::string_view path) {
    if (!path.starts_with(dir_)) return 0;
    ++operations_;
    names_.emplace_back(path.substr(dir_.size()));
    if (!gone_ && at_ && op == at_->first && path.ends_with(at_->second)) {
      gone_ = true;
      at_.reset();
    }
    if (!gone_ && operations_ == dropAt_) {
      dropped_ = true;
      if (blip_) {
        Back();
        return ENOTCONN;
      }
      gone_ = true;
    }
    if (gone_) {
      dropped_ = true;
      return ENOTCONN;
    }
    if (op == platform::FileOp::kOpen) {
      (back_ ? reopened_ : openedBefore_).insert(std::string(path));
      return 0;
    }
    if (!back_) return 0;
    const bool onOpenFile = op == platform::FileOp::kRead || op == platform::FileOp::kWrite ||
                            op == platform::FileOp::kResize || op == platform::FileOp::kFlush;
    const std::string name(path);
    return onOpenFile && openedBefore_.count(name) != 0 && reopened_.count(name) == 0 ? EIO : 0;
  }

  std::string dir_;
  bool gone_ = false;
  bool back_ = false;
  std::optional<std::pair<platform::FileOp, std::string>> at_;
  int operations_ = 0;
  std::vector<std::string> names_;
  int dropAt_ = -1;  // the operation the drive goes at (-1: none)
  bool blip_ = false;
  bool dropped_ = false;
  std::set<std::string> openedBefore_;  // names opened before the drop
  std::set<std::string> reopened_;      // names opened since the drive is back
};

// How many file operations `work` makes.
inline int CountFileOperations(const std::function<void()>& work) {
  FileFaults faults;
  faults.Count();
  work();
  return faults.Operations();
}

// Runs `work` in a child process that ends right before its k-th file
// operation, leaving the files as a crash there would. True when the child
// was ended there; false when `work` finished with fewer operations.
inline bool RunKilledBefore(int k, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    int count = 0;
    platform::SetFileFaultHook([&count, k](platform::FileOp, std::string_view) {
      if (++count == k) _exit(77);
      return 0;
    });
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 77;
}

}  // namespace calvenor::test
