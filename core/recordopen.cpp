#include "core/recordopen.h"

#include <string>

#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"

namespace calvenor {

using platform::File;
using platform::IoStatus;
using platform::OpenMode;

namespace {

constexpr int kOpenRetries = 10;

}  // namespace

bool PathTaken(std::string_view path) {
  platform::FileInfo info;
  return platform::GetFileInfo(path, info).ok() && info.exists;
}

IoStatus OpenRecordFileRetrying(std::string_view path, File& file, bool create, bool* created, bool* gaveUp) {
  if (created) *created = false;
  if (gaveUp) *gaveUp = false;
  // Two rounds: a file that another station makes between the look and the
  // create is opened (with its retries) in the second.
  for (int round = 0; round < 2; ++round) {
    IoStatus st = file.Open(path, OpenMode::kReadWrite);
    if (st.ok()) return st;
    if (PathTaken(path)) {
      for (int attempt = 0; attempt < kOpenRetries; ++attempt) {
        Beep();
        Delay(1000);
        st = file.Open(path, OpenMode::kReadWrite);
        if (st.ok()) return st;
      }
      if (gaveUp) *gaveUp = true;
      return st;
    }
    if (!create) return st;
    st = file.Create(path);
    if (st.ok() && created) *created = true;
    if (st.code != platform::kIoFileExists) return st;
  }
  return IoStatus::Code(platform::kIoFileExists);
}

void TellRecordFileClosed(std::string_view path) {
  Beep();
  ShowDialog(GetText(1901) + "\"" + std::string(path) + GetText(1902) + GetText(1903), 0, {}, {}, GetText(29), 3);
  State.FatalStop = true;
}

IoStatus OpenRecordFileForWrite(std::string_view path, File& file, bool* created, bool* gaveUp) {
  bool closed = false;
  const IoStatus st = OpenRecordFileRetrying(path, file, true, created, &closed);
  if (gaveUp) *gaveUp = closed;
  if (closed) {
    TellRecordFileClosed(path);
    MakeWritable(path);
  }
  return st;
}

}  // namespace calvenor
