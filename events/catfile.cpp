/*
 * Reads the category and account files through RecordScan, one fixed-size record at a time, into
 * vectors for the caller; a record that cannot be read ends the list there without making the call
 * fail.
 */
#include "events/catfile.h"

#include <algorithm>

#include "core/accounts.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/categories.h"

namespace calvenor {

bool ReadCategoryFile(std::string_view path, std::vector<TCategoryRecord>& records, int64_t limit) {
  records.clear();
  RecordScan scan;
  if (path.empty() || !scan.Open(path, TCategoryRecord::kSize).ok()) return false;
  for (int64_t n = 0; n < scan.Count() && n < limit; ++n) {
    const uint8_t* bytes = scan.Record(n);
    if (bytes == nullptr) break;
    records.push_back(DecodeRecord<TCategoryRecord>(bytes));
  }
  return true;
}

bool ReadCategoryFile(std::vector<TCategoryRecord>& records, int64_t limit) {
  return ReadCategoryFile(CategoryFilePath(), records, limit);
}

// A full code and description take 12 + 2 + 34 = 48 characters, so the cut lies just behind the
// longest line.
std::string CategoryPickLine(const TCategoryRecord& cat) {
  std::string line = (cat.Code.str() + ": " + cat.Description.str()).substr(0, 48);
  std::replace(line.begin(), line.end(), '>', ' ');
  return line;
}

bool ReadAccountCodes(std::vector<std::string>& codes) {
  RecordScan scan;
  const std::string path = ResolveDataPath(Paths.AccountPath.view());
  if (path.empty() || !scan.Open(path, TAccountRecord::kSize).ok()) return false;
  // Collected apart, so that `codes` changes only once the file has opened and the scan is over.
  std::vector<std::string> out;
  for (int64_t n = 0; n < scan.Count(); ++n) {
    const uint8_t* bytes = scan.Record(n);
    if (bytes == nullptr) break;
    const TAccountRecord acct = DecodeRecord<TAccountRecord>(bytes);
    if (!TrimStr(acct.Code.str()).empty()) out.push_back(acct.Code.str());
  }
  codes = std::move(out);
  return true;
}

}  // namespace calvenor
