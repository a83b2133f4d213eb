#pragma once
// The memo pane's places and the quick locate's search criteria: plain
// routines the main window's memo and quick-locate handlers call
// (screens/mainscrn_memo.cpp).

#include <cstdint>
#include <string>
#include <string_view>

#include "reports/huntparams.h"
#include "screens/layout.h"

namespace calvenor {

// Where the memo box goes, in design units (the compact window: pixels of
// its usable area): enlarged over the calendar, or at its normal place for
// the screen state (below the day list in the split states, below the grid
// in the full month).
struct TMemoPlaceInput {
  bool Compact = false;
  bool Enlarged = false;
  int ScreenState = 0;
  int CompactWidth = 0, CompactHeight = 0;  // the compact window's usable size
  int FrameExtra = 0;                       // FrameHeightExtra + FontHeightExtra
};
TBounds MemoBoxPlace(const TMemoPlaceInput& in);

// The quick locate's criteria for one listing of the events whose
// descriptions hold `words`: every type switch on (off in the ledger for
// entries 8-11 and 13, in the log for 12 and 15), the report type 13 to the
// screen, no project, and the whole range of the schedule, or in the log
// the months from ten years back to the end of this month. A user limited
// to their own initials stays limited to them: the employees and the user
// field keep the user's initials.
struct TQuickLocateInput {
  std::string Words;  // upper case, at most 15 characters
  bool LogMode = false;
  bool GenLedgerMode = false;
  int32_t Today = 0;
  bool OwnInitialsOnly = false;
  std::string UserInitials;
};
void SetQuickLocateCriteria(const TQuickLocateInput& in, THuntParams& params, int32_t& beginDate, int32_t& endDate);

// Keeps the whole criteria record and both dates for the run of one quick
// locate: everything is the user's own again afterwards, on every path out.
THuntBorrow BorrowAllForQuickLocate();

}  // namespace calvenor
