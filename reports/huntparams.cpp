/*
 * Holds the criteria that the report dialog and other runs share, and sets their defaults. The
 * values are globals, so a run that needs its own takes a THuntBorrow first, which is told which
 * of them to keep. A finished OK stamps the time, and parameters left too long after that stamp go
 * back to the defaults.
 */
#include "reports/huntparams.h"

#include <algorithm>

#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "events/eventtypes.h"
#include "platform/files.h"

namespace calvenor {

THuntParams HuntParams;
int32_t HuntBeginDate = 0;
int32_t HuntEndDate = 0;
int32_t ParamsTimeStamp = kNoParamsTimeStamp;
uint8_t HuntSortOrder = 0;
int8_t HuntSecondSortOrder = -1;
uint8_t CsvMode = 0;
int16_t ExportKind = 0;

void InitHuntParams() {
  HuntParams = THuntParams{};
  HuntParams.IncludeType.fill(1);
  // Every type is included except entry 16, which the last type box stands for in the log.
  HuntParams.IncludeType[16] = 0;
  const std::string name =
      State.OnNetwork ? "REPRT" + std::string(State.CurrentUserInitials.view()) + ".TXT" : std::string("REPRT.TXT");
  HuntParams.FileName = platform::JoinPath(Paths.DataDir.view(), name);
  // Gives the first of the month: on the 17th, today less 17 plus 1 is 16 days back.
  HuntBeginDate = State.Today - DayOf(State.Today) + 1;
  HuntEndDate = State.Today;
  HuntParams.Destination = 1;
  if (State.OwnInitialsOnly) {
    HuntParams.UserInitials = State.CurrentUserInitials;
    HuntParams.Employees = State.CurrentUserInitials;
  }
}

void InstallHuntParams() { StartupServices.InitHuntParams = &InitHuntParams; }

bool ResetStaleHuntParams() {
  // With a stamp of 600 the parameters still stand at 605 and are reset at 606. The stamp is then
  // cleared, so nothing more is reset until the next run.
  if (ParamsTimeStamp == kNoParamsTimeStamp || CalendarMinutesNow() <= ParamsTimeStamp + 5) return false;
  InitHuntParams();
  ParamsTimeStamp = kNoParamsTimeStamp;
  return true;
}

void StampHuntParams() { ParamsTimeStamp = CalendarMinutesNow(); }

int ReportType() { return HuntParams.ReportType; }

bool ReportTypeIn(std::initializer_list<int> types) {
  return std::find(types.begin(), types.end(), ReportType()) != types.end();
}

bool ReportToPrinter() { return HuntParams.Destination == 2; }

bool IncludesType(int k) { return HuntParams.IncludeType[size_t(k)] != 0; }

// Maps a type box to its entry in IncludeType: box 3 is entry 3 in the schedule and 8 in the log.
// A box out of range gives -1, which must not be used as an index.
int HuntTypeBoxEntry(int box, bool logMode) {
  static constexpr int kSchedule[kHuntTypeBoxes] = {0, 1, 2, 3, 4, 5, 6, 14};
  static constexpr int kLog[kHuntTypeBoxes] = {10, 13, 15, 8, 9, 11, 12, 16};
  if (box < 0 || box >= kHuntTypeBoxes) return -1;
  return logMode ? kLog[box] : kSchedule[box];
}

THuntBorrow BorrowForQuickLocate() {
  HuntParams.SavedIncludeType = HuntParams.IncludeType;
  THuntBorrow b;
  b.Keep(HuntParams.IncludeType)
      .Keep(HuntParams.ReportType)
      .Keep(HuntParams.Destination)
      .Keep(HuntBeginDate)
      .Keep(HuntEndDate)
      .Keep(HuntParams.Words)
      .Keep(HuntParams.ProjectId)
      .Keep(HuntParams.Employees);
  return b;
}

THuntBorrow BorrowForExport() {
  Work.SavedReportFile = HuntParams.FileName;
  THuntBorrow b;
  b.Keep(HuntParams.ReportType)
      .Keep(HuntParams.Destination)
      .Keep(HuntBeginDate)
      .Keep(HuntEndDate)
      .Keep(HuntParams.UserInitials)
      .Keep(HuntParams.Employees)
      .Keep(HuntParams.FileName);
  return b;
}

THuntBorrow BorrowForListingRun() {
  THuntBorrow b;
  // Only the field this mode uses is kept. Work.SavedHuntProjectId therefore holds an account, not
  // a project, outside ledger mode.
  if (GenLedgerMode) {
    Work.SavedHuntProjectId = HuntParams.ProjectId;
    b.Keep(HuntParams.ProjectId);
  } else {
    Work.SavedHuntProjectId = HuntParams.Account;
    b.Keep(HuntParams.Account);
  }
  b.Keep(HuntParams.Employees);
  return b;
}

THuntBorrow BorrowForProjectList() {
  THuntBorrow b;
  b.Keep(HuntParams.Destination).Keep(Records.ProjReportParams.ReportType);
  return b;
}

THuntBorrow BorrowForDayPrint() {
  THuntBorrow b;
  b.Keep(HuntParams.ReportType);
  return b;
}

THuntBorrow BorrowForCardList() {
  THuntBorrow b;
  b.Keep(HuntParams.Destination).Keep(HuntParams.Employees);
  return b;
}

}  // namespace calvenor
