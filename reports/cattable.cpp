/*
 * Keeps a listing run's categories in memory and answers lookups by code. Load fills the records
 * and a parallel list of upper-cased codes, and Position, which both the event lookup and the
 * range resolver go through, searches that list.
 */
#include "reports/cattable.h"

#include "core/recordscan.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "reports/huntparams.h"
#include "events/catfile.h"

namespace calvenor {

TCategoryTable RunCategories;

bool TCategoryTable::Load(std::string_view path) {
  records_.clear();
  upperCodes_.clear();
  loaded_ = false;
  if (!ReadCategoryFile(path, records_)) return false;
  for (const TCategoryRecord& c : records_) upperCodes_.push_back(UpperCaseStr(c.Code.view()));
  loaded_ = true;
  return true;
}

int TCategoryTable::Position(std::string_view code) const {
  const std::string upper = UpperCaseStr(code);
  // Counting down makes the last duplicate win, and i stays at least 1, which leaves 0 free to
  // mean not found.
  for (size_t i = upperCodes_.size(); i > 0; --i)
    if (upperCodes_[i - 1] == upper) return int(i);
  return 0;
}

int EventCategoryNumber(const TEventRecord& rec, const TCategoryTable& table) {
  return table.Position(rec.Category.view());
}

void ResolveCategoryRange(const TCategoryTable& table, THuntParams& params) {
  params.CategoryLow = 0;
  params.CategoryHigh = 0;
  const std::string text = params.Category.str();
  const size_t dots = text.find("..");
  if (dots == std::string::npos) return;
  const std::string first = UpperCaseStr(TrimStr(text.substr(0, dots)));
  const std::string last = UpperCaseStr(TrimStr(text.substr(dots + 2, 99)));
  const int low = table.Position(first), high = table.Position(last);
  // Position 300, say, would wrap to 44 in a byte, so it becomes 0 instead.
  params.CategoryLow = uint8_t(low <= 255 ? low : 0);
  params.CategoryHigh = uint8_t(high <= 255 ? high : 0);
}

}  // namespace calvenor
