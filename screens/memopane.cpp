/*
 * Computes the memo box's place and fills the quick locate's criteria from plain inputs, while
 * BorrowAllForQuickLocate, to be called before the filling, keeps the user's global criteria for
 * the run.
 */
#include "screens/memopane.h"

#include "core/dates.h"
#include "core/kinds.h"

namespace calvenor {

// Compact wins over enlarged, and enlarged over the screen state. A compact window of 300 by 400
// with FrameExtra 10 gives 0, 25, 292, 339.
TBounds MemoBoxPlace(const TMemoPlaceInput& in) {
  if (in.Compact) return {0, 25, in.CompactWidth - 8, in.CompactHeight - (in.FrameExtra + 51)};
  if (in.Enlarged) return {38, 28, 560, 382};
  if (in.ScreenState > 0) return {284, 352, 346, 80};
  return {184, 378, 446, 54};
}

void SetQuickLocateCriteria(const TQuickLocateInput& in, THuntParams& p, int32_t& beginDate, int32_t& endDate) {
  p.IncludeType.fill(1);
  if (in.GenLedgerMode) {
    for (int k : {8, 9, 10, 11, 13}) p.IncludeType[size_t(k)] = 0;
  } else if (in.LogMode) {
    for (int k : {12, 15}) p.IncludeType[size_t(k)] = 0;
  }
  p.ProjectId = "";
  if (in.OwnInitialsOnly) {
    // The restriction to the user's own initials stays with the listing.
    p.Employees = in.UserInitials;
    p.UserInitials = in.UserInitials;
  } else {
    p.FirstEmployee = 0;
    p.Employees = "";
    p.UserInitials = "";
  }
  p.Words = in.Words.substr(0, 15);
  p.ReportType = hrQuickLocate;
  p.Destination = 1;
  if (in.LogMode) {
    // With today 15 March 2024, 3650 days back is 18 March 2014, so the range runs from 1 March
    // 2014 to 31 March 2024.
    const int32_t back = in.Today - 3650;
    beginDate = DayNumberOfDate(YearOf(back), MonthOf(back), 1);
    endDate = DayNumberOfDate(YearOf(in.Today), MonthOf(in.Today), DaysInMonth(MonthOf(in.Today), YearOf(in.Today)));
  } else {
    beginDate = 400;
    endDate = DayNumberOfDate(2070, 12, 31);
  }
}

THuntBorrow BorrowAllForQuickLocate() {
  // Copied before Keep, so the kept record already holds it.
  HuntParams.SavedIncludeType = HuntParams.IncludeType;
  THuntBorrow b;
  b.Keep(HuntParams).Keep(HuntBeginDate).Keep(HuntEndDate);
  return b;
}

}  // namespace calvenor
