#pragma once
// Picking events on the month picture of the main window.
//
// The month view is one painted picture; the pointer handlers here turn a
// press, the moves, the release and a double click on it into the user's
// actions: selecting a day, picking an event line or an event's picture,
// arming a drag of it, picking a time on the hour band or in the selected
// day's hour grid, and opening the event editor.
//
// A press, a double click and a drag agree on which line of a day cell
// holds an event: the cell's eight map lines (cell lines 2 to 9).
// Everything that changes data (pasting the event clipboard with Shift or
// Ctrl, arming a drag, the editor from a double click or a time range)
// needs the write permission.
//
// The zones are plain routines over the picture's geometry; the handlers
// bind them to the window.

#include <cstdint>
#include <vector>

#include "platform/controls.h"
#include "screens/monthgrid.h"

namespace calvenor {

class TMonthScreen;

// ---------------------------------------------------------------------------
// Zones of the month picture (pixels; plain routines)

// The grid zone of a screen state for a press, for a double click and for
// the double click's last step (the full-month state from the title down).
bool InPressGrid(int x, int y, int screenState, double sx, double sy);
bool InDblClickGrid(int x, int y, int screenState, double sx, double sy);
bool InLastStepGrid(int x, int y, double sx, double sy);

// The index in `pics` of the title picture under (x, y) in the split
// states (-1 none); `dblClick` takes the double click's zones (one unit
// narrower on the left).
int TitlePictureAt(int x, int y, const std::vector<TDayPicture>& pics, bool wideHeader, int deskWidth, double sx,
                   double sy, bool dblClick);
// The left edge b, the direction d and the step index j of title picture k
// (0-based), as TitlePictureAt places it.
void TitlePicturePlace(int k, bool wideHeader, int deskWidth, double sx, int& b, int& d, int& j);

// The index in `pics` of the small picture under (x, y) in the selected
// cell (column, row) of a split state with pictures in the squares (-1
// none). The pictures drawn there are those not drawn in the strip.
int CellPictureAt(int x, int y, const std::vector<TDayPicture>& pics, int column, int row, int cellHeight,
                  int screenState, double sx, double sy);

// The index in `pics` of the picture under (x, y) in the symbol strip of
// the full-month cell (column, row) (-1 none; the last hit wins);
// `symbolOffset` is the part of the strip the cell's symbols take.
int StripPictureAt(int x, int y, const std::vector<TDayPicture>& pics, int column, int row, int cellWidth,
                   int cellHeight, int symbolOffset, double sx, double sy);

// The part of the full-month cell's strip that the day's symbols take
// before its pictures (design units).
int SymbolOffsetOf(int32_t day);

// The pictures of a day of the month shown now (its picture table).
const std::vector<TDayPicture>& DayPictures(int32_t day);

// The map line of a cell line (cell lines 2 to 9 are map lines 0 to 7), -1
// for the strip or below the lines.
int MapLineOfCellLine(int cellLine);

// ---------------------------------------------------------------------------
// The handlers

void MonthScreenImageMouseDown(TMonthScreen& w, platform::TObject* Sender, platform::TMouseButton Button,
                               platform::TShiftState Shift, int X, int Y);
void MonthScreenImageMouseMove(TMonthScreen& w, platform::TObject* Sender, platform::TShiftState Shift, int X,
                               int Y);
void MonthScreenImageMouseUp(TMonthScreen& w, platform::TObject* Sender, platform::TMouseButton Button,
                             platform::TShiftState Shift, int X, int Y);
void MonthScreenDblClick(TMonthScreen& w, platform::TObject* Sender);

// Binds the handlers of the month picture, the day list and the detail box
// to the window's controls (called once when the window is made).
void WireMousePicking(TMonthScreen& w);

}  // namespace calvenor
