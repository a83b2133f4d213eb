#pragma once
// Records of the program's files in tests: their bytes, record files of one
// record, and the field list of a record kind checked against its table.
// Header only: for the test executables that link core/.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {

// The bytes of a record as its file holds them.
template <class R>
std::string RecordBytes(const R& rec) {
  const auto bytes = EncodeRecord(rec);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A file holding just `rec`.
template <class R>
void WriteRecordFile(const std::filesystem::path& path, const R& rec) {
  WriteFile(path, RecordBytes(rec));
}

// The first record of a file (a cleared record when the file is shorter).
template <class R>
R ReadRecordFile(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  R rec;
  if (bytes.size() >= R::kSize) DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), rec);
  return rec;
}

// A field of a record's table: where it lies and what it is called.
struct Field {
  size_t offset;
  size_t width;
  const char* name;
};

// Compares the codec's field list of R with the record's table, field by
// field.
template <class R>
void ExpectFields(const std::vector<Field>& want) {
  const std::vector<FieldInfo> got = FieldTable<R>();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << "field " << i;
    EXPECT_EQ(got[i].offset, want[i].offset) << want[i].name;
    EXPECT_EQ(got[i].width, want[i].width) << want[i].name;
  }
}

}  // namespace calvenor::test
