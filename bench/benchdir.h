#pragma once
// What the benchmarks share: the directories they make their data files in,
// nobody to answer their boxes, and the application their windows need.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace calvenor {
struct TEventRecord;
}

namespace calvenor::bench {

// A fresh directory "calvenor-<name>-XXXXXX" under the system's temporary
// directory, removed with everything in it when the object goes: at the end
// of the run for the data a benchmark makes once per run.
class BenchDir {
 public:
  explicit BenchDir(std::string_view name);
  ~BenchDir();
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;

  // False when the directory could not be made (str() is then empty).
  bool made() const { return !path_.empty(); }
  const std::string& str() const { return path_; }
  // The schedule's data file in the directory.
  std::string SchedDaf() const { return path_ + "/SCHED.DAF"; }

 private:
  std::string path_;
};

// Nobody sits at a benchmark: a text missing from the texts file (none is
// loaded) is not reported, and every message box takes its default button.
void NobodyToAsk();

// The application object, on the offscreen platform unless QT_QPA_PLATFORM
// names another: made by the first call, kept for the rest of the run.
void EnsureApplication();

// The program's own files (texts, calendar tables, icon) copied from the
// source tree into `dir`.
void CopyProgramFiles(const std::string& dir);

// A main window's start from program directory `dir`: the program's files
// copied there, the test clock at `now`, the start-up input, services and
// state cleared and the about box installed as the splash.
void PrepareMainWindowStart(const std::string& dir, const platform::LocalDateTime& now);

// The large offices' scattered recurring events: about one record in ten,
// chosen by its record number `n`, is made to recur every week on a working
// day for a year from its first day (for test::WriteLargeSchedule).
void MakeScatteredRecurring(int32_t n, TEventRecord& rec);

}  // namespace calvenor::bench
