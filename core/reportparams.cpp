/*
 * Fills the shared card report criteria from the global paths, user and day, which must therefore
 * be set before the call.
 */
#include "core/reportparams.h"

#include <string>

#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "platform/files.h"

namespace calvenor {

void InitProjReportParams() {
  TProjReportParams& p = Records.ProjReportParams;
  p = TProjReportParams{};
  // The initials become part of a file name: only their safe characters.
  const std::string who = State.OnNetwork ? platform::SafeNamePart(State.CurrentUserInitials.view()) : std::string();
  p.OutputFile.assign(JoinUpperPath(Paths.DataDir.view(), "PHUNT" + who + ".TXT"));
  p.Destination = 1;
  p.IncludeOpen = 1;
  p.CardSortKeys[0] = 1;
  p.ItemSortKeys[0] = 1;
  p.BillMode = 1;
  const int32_t today = State.Today;
  p.PayDate = int16_t(today);
  p.ReportType = crCardList;
  p.DefaultType = crCardList;
  // On the 17th this gives today - 17 + 1, the day number of the 1st; an unset day (0 or less)
  // gives 0.
  p.PeriodBegin = int16_t(today > 0 ? today - DayOf(today) + 1 : 0);
  p.PeriodEnd = int16_t(today);
}

}  // namespace calvenor
