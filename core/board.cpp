#include "core/board.h"

#include <string>
#include <vector>

#include "core/config.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

std::string InOutBoardIndexPath() { return platform::DataFilePath(Paths.DataDir.view(), kInOutBoardIndexFile); }

int SignAllOut() {
  Records.WorkstationInfo.BoardLockName = kInOutBoardLock;
  Lock(kInOutBoardLock, "SAO");
  if (LockBusy != 0) return 0;

  const std::string dai = InOutBoardIndexPath();
  int marked = 0;
  if (platform::FileExists(dai)) {
    platform::File file;
    platform::IoStatus st = file.Open(dai, platform::OpenMode::kReadWrite);
    int64_t size = 0;
    if (st.ok()) st = file.Size(size);
    // The board holds 51 entries: read at once, each change written in place.
    std::vector<uint8_t> entries;
    if (st.ok()) {
      entries.resize(size_t(size / int64_t(TBoardIndexRecord::kSize)) * TBoardIndexRecord::kSize);
      if (!entries.empty()) st = file.ReadAt(0, entries.data(), entries.size());
    }
    const size_t count = entries.size() / TBoardIndexRecord::kSize;
    for (size_t n = 1; st.ok() && n < count; ++n) {
      uint8_t* at = entries.data() + n * TBoardIndexRecord::kSize;
      TBoardIndexRecord entry = DecodeRecord<TBoardIndexRecord>(at);
      if (entry.Day >= State.Today || (entry.Flags & kBoardFlagNotSignedIn) != 0) continue;
      entry.Flags = uint8_t(entry.Flags | kBoardFlagNotSignedIn);
      EncodeRecord(entry, at);
      st = file.WriteAt(int64_t(n * TBoardIndexRecord::kSize), at, TBoardIndexRecord::kSize);
      if (!st.ok()) break;
      ++marked;
      if (TraceOn())
        WriteTraceLine("Signing All Out: " + State.CurrentUserInitials.str() + "  " + TraceDateText(State.Today) +
                       " : " + TraceTimeText(false) + "  indxDate=" + TraceDateText(entry.Day));
    }
    const platform::IoStatus closed = file.Close();
    if (st.ok()) st = closed;
    if (!st.ok()) ReportIOError(st, "SAO");
  }

  Unlock(kInOutBoardLock);
  MakeWritable(dai);
  return marked;
}

}  // namespace calvenor
