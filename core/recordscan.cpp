#include "core/recordscan.h"

#include <algorithm>

namespace calvenor {

using platform::IoStatus;

IoStatus RecordScan::Open(std::string_view path, size_t recordSize, size_t chunkBytes) {
  Close();
  record_size_ = recordSize == 0 ? 1 : recordSize;
  chunk_records_ = std::max<size_t>(1, chunkBytes / record_size_);
  status_ = file_.Open(path, platform::OpenMode::kRead);
  if (!status_.ok()) return status_;
  int64_t size = 0;
  status_ = file_.Size(size);
  if (!status_.ok()) {
    (void)file_.Close();  // read only; the size's status is returned
    return status_;
  }
  count_ = size / int64_t(record_size_);
  return status_;
}

void RecordScan::Close() {
  if (file_.IsOpen()) (void)file_.Close();  // read only: nothing to lose
  count_ = 0;
  first_ = 0;
  loaded_ = 0;
  buffer_.clear();
}

const uint8_t* RecordScan::Record(int64_t n) {
  if (!file_.IsOpen()) {
    status_ = IoStatus::Code(platform::kIoFileNotOpen);
    return nullptr;
  }
  if (n < 0 || n >= count_) {
    status_ = IoStatus::Code(platform::kIoReadPastEnd);
    return nullptr;
  }
  if (n >= first_ && n < first_ + loaded_) {
    status_ = IoStatus::Ok();
    return buffer_.data() + size_t(n - first_) * record_size_;
  }
  // Chunks are aligned on multiples of the chunk size, so a forward and a
  // backward scan both read each chunk once.
  const int64_t first = n - n % int64_t(chunk_records_);
  const int64_t want = std::min<int64_t>(int64_t(chunk_records_), count_ - first);
  buffer_.resize(size_t(want) * record_size_);
  size_t got = 0;
  status_ = file_.ReadAt(first * int64_t(record_size_), buffer_.data(), buffer_.size(), &got);
  first_ = first;
  loaded_ = int64_t(got / record_size_);
  if (n >= first_ + loaded_) {
    // The file became shorter since it was opened, or the read failed.
    if (status_.ok()) status_ = IoStatus::Code(platform::kIoReadPastEnd);
    return nullptr;
  }
  status_ = IoStatus::Ok();
  return buffer_.data() + size_t(n - first_) * record_size_;
}

}  // namespace calvenor
