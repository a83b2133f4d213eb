/*
 * Finds accounts by reading the accounts file from its start, and writes single records back by
 * number. The finders all end in FindAccountStatus and the writers in WriteAccountFrom; the short
 * forms use the shared Records.AccountRec. A search yields the record number that a later write
 * needs to hit the same account.
 */
#include "core/accounts.h"

#include <algorithm>
#include <string>

#include "core/paths.h"
#include "core/recordopen.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/tracelog.h"

namespace calvenor {

using platform::IoStatus;

// Each FindAccount call replaces it, so keep a copy if another search comes before the write.
int32_t FoundAccountIndex = -1;

bool FindAccount(std::string_view code, std::string_view tag) {
  return FindAccountInto(code, Records.AccountRec, FoundAccountIndex, tag);
}

bool FindAccountInto(std::string_view code, TAccountRecord& account, int32_t& index, std::string_view tag) {
  bool found = false;
  (void)FindAccountStatus(code, account, index, found, tag);
  return found;
}

IoStatus FindAccountStatus(std::string_view code, TAccountRecord& account, int32_t& index, bool& found,
                           std::string_view tag) {
  code = code.substr(0, 12);
  index = -1;
  // Cleared before the file is opened, so a failed search never leaves the previous account in the
  // buffer.
  account = TAccountRecord{};

  RecordScan file;
  IoStatus st = file.Open(ResolveDataPath(Paths.AccountPath.view()), TAccountRecord::kSize);
  found = false;
  if (st.ok() && !code.empty()) {
    for (int64_t n = 0; n < file.Count(); ++n) {
      const uint8_t* rec = file.Record(n);
      if (rec == nullptr) {
        st = file.Status();
        break;
      }
      // The first byte of a record is the length of its code. Lengths must agree as well as
      // letters, so "AB" does not find "ABC"; case counts.
      if (std::min<size_t>(rec[0], 12) == code.size() && std::string_view(reinterpret_cast<const char*>(rec + 1), code.size()) == code) {
        DecodeRecord(rec, account);
        index = int32_t(n);
        found = true;
        break;
      }
    }
  }
  file.Close();
  // An office that has set up no accounts yet has no ACCT.DAF: nothing is
  // found, and nothing went wrong.
  if (st.code == platform::kIoFileNotFound || st.code == platform::kIoPathNotFound) st = IoStatus::Ok();
  LastIOResult = st.code;
  ReportIOError(st, "RAcR-" + std::string(tag));
  return st;
}

IoStatus WriteAccount(int32_t n, std::string_view tag) { return WriteAccountFrom(n, Records.AccountRec, tag); }

IoStatus WriteAccountFrom(int32_t n, const TAccountRecord& account, std::string_view tag) {
  const std::string location = "WAcR-" + std::string(tag);
  const std::string path = ResolveDataPath(Paths.AccountPath.view());
  platform::File file;
  bool gaveUp = false;
  IoStatus st = OpenRecordFileForWrite(path, file, nullptr, &gaveUp);
  if (!st.ok()) {
    LastIOResult = st.code;
    // When the open gave up, the user has already been told, so it is not reported twice.
    if (!gaveUp) ReportIOError(st, location);
    return st;
  }
  int64_t at = n;
  if (n < 0) {
    int64_t size = 0;
    st = file.Size(size);
    // Only an empty file is written at its start without a record number.
    if (st.ok() && size >= int64_t(TAccountRecord::kSize)) st = IoStatus::Code(platform::kIoSeekError);
    at = 0;
  }
  if (st.ok()) {
    const auto bytes = EncodeRecord(account);
    // Records lie end to end without a header: record 3 starts at byte 204.
    st = file.WriteAt(at * int64_t(TAccountRecord::kSize), bytes.data(), bytes.size());
  }
  const IoStatus closed = file.Close();
  // A failed close counts as a failed write, but an earlier error is kept.
  if (st.ok()) st = closed;
  LastIOResult = st.code;
  ReportIOError(st, location);
  MakeWritable(path);
  return st;
}

}  // namespace calvenor
