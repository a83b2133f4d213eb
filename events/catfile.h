#pragma once
// The category file CATGRY.DAF and the accounts file ACCT.DAF read whole as
// lists: the one place that opens and scans them for the editor's pick
// lists, the look-ups of a category code, the search form and the listings.
// Readers take no lock (the table editors rewrite the files in one piece).

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

struct TCategoryRecord;

// The records of the category file at `path` in file order (record 0
// first), at most `limit` of them; a short last record is left out. False
// (and `records` empty) when the file cannot be opened.
bool ReadCategoryFile(std::string_view path, std::vector<TCategoryRecord>& records,
                      int64_t limit = std::numeric_limits<int64_t>::max());
// The same for the data directory's CATGRY.DAF (CategoryFilePath).
bool ReadCategoryFile(std::vector<TCategoryRecord>& records, int64_t limit = std::numeric_limits<int64_t>::max());

// A category's line in a pick list: its code, ": " and its description,
// cut to 48 characters, every ">" a blank.
std::string CategoryPickLine(const TCategoryRecord& cat);

// The account codes of ACCT.DAF (Paths.AccountPath) in file order, those
// with a blank code left out. False (and `codes` left as they were) when
// the file cannot be opened.
bool ReadAccountCodes(std::vector<std::string>& codes);

}  // namespace calvenor
