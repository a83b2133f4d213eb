#pragma once
// Printing the main window and saving it as a picture: the months a year or
// half-year sheet shows, where each month's picture goes on the page, the
// printing colours, and writing a picture file so that nothing planted under
// its name is written through. The main window's commands that use them are
// in screens/mainscrn_print.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/files.h"
#include "platform/graphics.h"

namespace calvenor {

// The days the sheet's months are painted from, in the order they are
// printed (row by row, left to right): from the 1st of January of the
// selected day's year each step 31 days on, so each lands early in the next
// month; the half year from the 1st of July when the selected day lies in
// July to December.
std::vector<int32_t> YearPrintDays(int32_t selectedDay, bool wholeYear);

// Where picture `index` (0 .. 11, row by row in 3 columns) goes on a page of
// `pageWidth` x `pageHeight` printer pixels: 4 rows for a year, 2 for a half
// year.
platform::TRect YearPrintCell(int index, bool wholeYear, int pageWidth, int pageHeight);

// The printing colours put into `pc`: black text, lines and type colours on
// white.
void ApplyPrintColours(TPersonalConfig& pc);

// Saves `bitmap` as a Windows bitmap file at `path`: the picture is written
// to a new temporary file beside it and renamed over the name, so a link
// planted under the name is replaced, never written through. False when it
// could not be written (the old file is then left as it was).
bool SaveBitmapFile(const platform::TBitmap& bitmap, const std::string& path);

}  // namespace calvenor
