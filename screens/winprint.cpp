#include "screens/winprint.h"

#include <cmath>

#include "core/dates.h"
#include "platform/station.h"

namespace calvenor {

std::vector<int32_t> YearPrintDays(int32_t selectedDay, bool wholeYear) {
  int32_t day = DayNumberOfDate(YearOf(selectedDay), 1, 1);
  if (!wholeYear && MonthOf(selectedDay) > 6) day += 183;
  std::vector<int32_t> days;
  const int count = wholeYear ? 12 : 6;
  for (int i = 0; i < count; ++i, day += 31) days.push_back(day);
  return days;
}

platform::TRect YearPrintCell(int index, bool wholeYear, int pageWidth, int pageHeight) {
  const int row = index / 3, column = index % 3;
  const int W = int(std::trunc(pageWidth * (1.0 / 3)));
  const int H = int(std::trunc(pageHeight * (wholeYear ? 0.25 : 0.5)));
  const int left = (W - 5) * column, top = (H - 5) * row;
  return platform::Rect(left, top, left + W - 25, top + H - 25);
}

void ApplyPrintColours(TPersonalConfig& pc) {
  pc.GridColor = 0;          // the text colour
  pc.BackColor = 0xFFFFFF;
  pc.FrameColor = 0;
  pc.PrintColor = 0;
  pc.BorderColor = 0;        // the alarm colour
  pc.LedgerGridColor = 0;    // the log colour
  pc.LogGridColor = 0;       // the schedule colour
  pc.MemoColor = 0xFFFFFF;   // the button colour, so that shaded buttons print white
  pc.TypeColors.fill(0);
}

bool SaveBitmapFile(const platform::TBitmap& bitmap, const std::string& path) {
  const std::string temp = platform::ProcessTempPath(path);
  // Whatever lies under the temporary name (left behind, or planted) goes
  // first; the picture is then renamed over the chosen name, which replaces
  // a link there instead of following it.
  (void)platform::DeleteFile(temp);
  if (!bitmap.SaveToFile(temp)) {
    (void)platform::DeleteFile(temp);
    return false;
  }
  if (!platform::RenameFile(temp, path).ok()) {
    (void)platform::DeleteFile(temp);
    return false;
  }
  return true;
}

}  // namespace calvenor
