#pragma once
// The category file as one listing run sees it: CATGRY.DAF read once at the
// start of the run into memory, so that the category filter, the category
// range and the category totals never open the file per event. A file that
// is missing or cannot be read gives an empty table (no category matches).

#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "events/categories.h"

namespace calvenor {

struct THuntParams;

class TCategoryTable {
 public:
  // Reads the whole file (records numbered from 1 here); false when it is
  // missing or cannot be read, with the table empty.
  bool Load(std::string_view path);
  bool Loaded() const { return loaded_; }
  int Count() const { return int(records_.size()); }
  // Record n, 1 <= n <= Count().
  const TCategoryRecord& Record(int n) const { return records_[size_t(n - 1)]; }
  // The number of the last record whose code equals `code`, both compared
  // in upper case; 0 when none does.
  int Position(std::string_view code) const;

 private:
  std::vector<TCategoryRecord> records_;
  std::vector<std::string> upperCodes_;
  bool loaded_ = false;
};

// The table of the running listing (loaded by the run at its start).
extern TCategoryTable RunCategories;

// The position of the event's category in the table, 0 when it is not there.
int EventCategoryNumber(const TEventRecord& rec, const TCategoryTable& table);

// The criteria's CategoryLow and CategoryHigh from their range "first..last"
// in Category (each part trimmed and upper-cased; the last record of each
// code counts); both 0 when the text holds no "..". A position beyond 255
// does not fit the criteria and counts as none.
void ResolveCategoryRange(const TCategoryTable& table, THuntParams& params);

}  // namespace calvenor
