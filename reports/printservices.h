#pragma once
// The drawing services that every printed report shares: the page frame
// and the grid of each layout (PrintEventList), the small month calendar
// (PrintMonthHeader), the time chart's month ruler (MonthRuler), the printer
// font with the staff grid's hour scale (SetPrintFonts), the page header
// (PrintPageHeader), the column captions under it (PrintReportTitle), the
// header block of a report written to a text file (WriteReportHeader), a
// picture glyph (DrawPageGlyph) and the listing window's header image
// (DrawListHeader, DrawListCaption).
//
// Places on the page are fractions of the printer's page: the layouts are
// drawn on a design page of 2454 x 3228 pixels, so n design pixels across
// are PW x n / 2454 printer pixels and n down PH x n / 3228, each product cut
// to a whole pixel. None of these services begins or ends a print job; the
// printing ones do nothing while the printer is not printing.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics.h"

namespace calvenor {

// The geometry of the printer's page (read afresh at each use).
struct TPageGeometry {
  int PW = 0;  // page width in printer pixels
  int PH = 0;  // page height
  int dx(double n) const { return int(double(PW) * n / 2454.0); }
  int dy(double n) const { return int(double(PH) * n / 3228.0); }
  int H1() const { return int(PH / 10.16); }  // first header rule; the week page's grid top
  int H2() const { return int(int64_t(PH) * 5 / 41); }  // second header rule; the other grids' top
  int W7() const { return PW / 7; }           // a column of the month and six-week grids
};
TPageGeometry PageGeometry();

// Whether the printer is in a print job, and the canvas of its page.
bool PrinterPrinting();
platform::TCanvas* PrinterCanvas();

// The print state the layouts share (one set for the program).
struct TPrintState {
  int PrintAreaHeight = 0;  // bottom of the grid area (PrintEventList sets it)
  int WeekRowOnPage = 1;    // 1..6: the row of a six-week page being filled
  bool ListPrintActive = false;  // the listing window prints its list
  int RulerMonth = 1;       // MonthRuler's working month and year
  int RulerYear = 0;
  int RulerColumn = 0;
  int TimeChartStartMonth = 1;  // the time chart's first month (callers reset RulerMonth from it)
};
extern TPrintState PrintState;

// The column (1..7) of a day in a week laid out in seven columns: column 1
// is Monday with `mondayFirst` (the user's weeks start on Monday), else
// Sunday.
int WeekColumn(int32_t day, bool mondayFirst);

// The staff rows of a column page (types 8-10) and their hour scale: the
// right edge they must end at (the three-column page's first column rule,
// else the page's frame) and the font size, at most the one set, at which a
// row of `columns` characters drawn from `left` ends there.
int StaffColumnRight();
int StaffColumnFontSize(int left, size_t columns);

// The page frame, the time stamp and the grid of HuntParams.ReportType;
// sets PrintState.PrintAreaHeight.
void PrintEventList();
// One small month calendar with its top-left text at (x, y), `step` pixels
// between lines: the month name, the weekday letters and six rows of days,
// Monday first with `mondayFirst`, else Sunday.
// With `room` (pixels) above 0 the font steps down for the calendar, until
// its seven columns of four characters stand within that width (the size
// is put back afterwards).
void PrintMonthHeader(int y, int x, int32_t day, int step, bool mondayFirst, int room = 0);
// The month ruler of the time chart, from PrintState.RulerMonth on.
std::string MonthRuler();
// The printer font of a report; the staff grid's hour scale unless
// HuntParams.WideLayout is set.
void SetPrintFonts();
// Page number, rules, heading, report name and period of a printed page.
void PrintPageHeader();
// The column captions of the layout under the page header.
void PrintReportTitle();
// The header block of a report written to the report text file.
void WriteReportHeader(int32_t fromDay, int32_t toDay);
// The picture <name>.BMP (first 8 characters of the name) stretched into a
// square of the line height at (x, y); nothing when no such file is found.
void DrawPageGlyph(std::string_view name, int x, int y, int lineHeight);

// The listing window's header image (80 pixels high, `width` wide) on the
// canvas, and its column caption line.
void DrawListHeader(platform::TCanvas& canvas, int width);
void DrawListCaption(platform::TCanvas& canvas);
// The staff grid's hour scale in the window's header (report type 6).
void DrawStaffCaption(platform::TCanvas& canvas);

// The x where a text of `length` characters centred on `centre` starts:
// the half width is estimated as length x Trunc(PH / 180) (PH / 83 for the
// weekday captions); a heading too long for the page starts at its left
// edge, never before it.
int CentredX(int centre, size_t length, int perChar);

// Sets the printing services as the listing's page steps (page header and
// captions, text-file header, page frame).
void InstallPrintServices();

}  // namespace calvenor
