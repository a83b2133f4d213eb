#pragma once
// Reading a file of fixed-size records in large chunks. A scan over a record
// file opens it once and reads many records with each read, whichever way it
// steps through the file, instead of opening the file or calling the system
// once per record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace calvenor {

class RecordScan {
 public:
  // Bytes read at a time unless the caller asks for another chunk size.
  static constexpr size_t kDefaultChunkBytes = size_t(1) << 20;

  RecordScan() = default;
  RecordScan(const RecordScan&) = delete;
  RecordScan& operator=(const RecordScan&) = delete;

  // Opens the file for reading (never creates it). The record count is the
  // number of whole records the file holds when it is opened; bytes of a
  // last, partial record are not part of any record.
  platform::IoStatus Open(std::string_view path, size_t recordSize, size_t chunkBytes = kDefaultChunkBytes);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  int64_t Count() const { return count_; }
  size_t RecordSize() const { return record_size_; }

  // The bytes of record n, valid until the next call; nullptr when n is not a
  // record of the file or the read failed (Status() then tells why: a record
  // that is no longer there gives kIoReadPastEnd).
  const uint8_t* Record(int64_t n);

  // The status of the last open or read.
  const platform::IoStatus& Status() const { return status_; }

 private:
  platform::File file_;
  platform::IoStatus status_;
  size_t record_size_ = 0;
  size_t chunk_records_ = 1;
  int64_t count_ = 0;
  std::vector<uint8_t> buffer_;
  int64_t first_ = 0;   // record number of the first record in the buffer
  int64_t loaded_ = 0;  // records in the buffer
};

}  // namespace calvenor
