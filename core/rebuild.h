#pragma once
// Repairing a damaged record file.
//
// Every event record ends with the 9 characters "*ZUV7837*" (bytes 1015 to
// 1023) and every card with the same characters (bytes 2039 to 2047). A
// rebuild relies on nothing else: it walks the file's bytes, and each
// stretch of bytes that ends with the marker is a whole record when it is
// exactly one record long. A longer stretch is damaged bytes followed by the
// whole record that the marker closes (a record whose marker was damaged,
// garbage, a record that lost bytes, and then a good record): the record
// stays and only the bytes before it are cut. A shorter stretch and the
// partial bytes after the last marker are cut whole. What is cut is
// appended, raw, to BUILDERR in the data directory.
//
// The repaired file is written whole under a temporary name and put in place
// of the old one in one rename (with the companions the caller builds from
// it, all together: core/setswap.h), after the old file was kept as
// <BASE>.BAK beside it; a read or write failure anywhere leaves the old
// file, its .BAK and BUILDERR as they were. Every whole record is kept in its order (also
// one whose subject is blank); record 0, when damaged, is replaced by the
// record the caller gives, so that the records keep their places after it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace calvenor {

class TSetSwap;

// The record-end marker of event and card records.
inline constexpr std::string_view kRecordEndMarker = "*ZUV7837*";

// <DataDir>/BUILDERR: what the last rebuild run cut out.
std::string BuildErrPath();
// Makes BUILDERR empty (the rebuild dialog does it when it opens).
platform::IoStatus ClearBuildErr();

enum class TRebuildResult {
  kWhole,      // only whole records: the file was left as it was
  kRepaired,   // stretches were cut; the repaired file is in place
  kMissing,    // there is no such file
  kNoSpace,    // refused for lack of free space (text 345 was shown)
  kFailed,     // a read or write failed (reported); nothing was changed
};

struct TRebuildReport {
  TRebuildResult Result = TRebuildResult::kMissing;
  int32_t Records = 0;   // records of the file afterwards, record 0 included
  int Cuts = 0;          // stretches cut out
  int64_t CutBytes = 0;  // bytes cut out (appended to BUILDERR)
  bool Record0Replaced = false;
};

// What a rebuild needs to know of a record file.
struct TRecordFileShape {
  int RecordSize = 0;       // 1024 events, 2048 cards
  std::string Record0;      // the bytes put in place of a damaged record 0
  std::string_view TagPrefix;  // "FMRB" events, "FMRBPR" cards: + 1 read, 2 write, 3 BUILDERR, 5 swap
  // Free bytes of the data directory's file system, measured when the
  // maintenance began; negative when unknown. A file that is empty, or not
  // smaller than this, is refused with text 345 and its size and the free
  // space.
  int64_t FreeSpace = -1;
  // Stages the companions of the repaired records (read from the repaired
  // file, staged at `staged`) in `swap`, so that the file and its companions
  // are put in place together; none when empty.
  std::function<platform::IoStatus(const std::string& staged, TSetSwap& swap)> StageCompanions = nullptr;
};

// Repairs the record file at `path` as described above.
TRebuildReport RebuildRecordFile(std::string_view path, const TRecordFileShape& shape);

// The free bytes of the data directory's file system, -1 when they cannot
// be read.
int64_t DataDirFreeSpace();

}  // namespace calvenor
