/*
 * Defines the shared global state and the routines that reset or fill parts of it.
 */
#include "core/shared.h"

#include <cmath>

namespace calvenor {

TSharedRecords Records;
TCardChangeFlags CardChanges;
TWorkTexts Work;
TSharedTables Tables;
TStartupState State;
double ScreenFontScale = 1.0;

// Halves round away from zero: 10 points at scale 1.25 give 13.
int ScaledFontSize(double points) { return static_cast<int>(std::lround(ScreenFontScale * points)); }

void ClearRecentIds() { Records.RecentIds = TRecentIds{}; }

void ClearAlarmTable() { Records.DueAlarms = TDueAlarms{}; }

// SlipDate and Label keep their values.
void ResetStopwatch() {
  TTimeSlipRecord& slip = Records.TimeSlipRec;
  slip.StartSecs = 0;
  slip.StopSecs = 0;
  slip.ElapsedSecs = 0;
  slip.RunStart = 0;
  slip.CarrySecs = 0;
  slip.EventNum = 0;
  slip.Running = 0;
}

void FillQuarterHours() {
  // j = 95 gives 2300 + 45 = 2345; entries 97 to 99 are not written.
  for (int j = 0; j <= 96; ++j) Tables.QuarterHours[size_t(j)] = int16_t((j / 4) * 100 + (j % 4) * 15);
}

}  // namespace calvenor
