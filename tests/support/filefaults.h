#pragma once
// Failing file operations on demand: the k-th file operation of a piece of
// work fails with a system error (EIO, ENOSPC), or the process ends right
// before it as a crash would. Header only: for the test executables that
// link platform/.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string_view>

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
  void Clear() { platform::SetFileFaultHook(nullptr); }
  int Operations() const { return count_; }

 private:
  int count_ = 0;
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
