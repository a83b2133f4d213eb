#pragma once
// The day list's mouse on the main window: selecting lines (Shift extends
// the selection), the editor's field from the x of the press, arming a drag
// of an event line, copying with Ctrl, the detail box following the
// pointer, opening an event with a double click, a new event over a range
// of time-slot lines or a range of the free-time list, and, beside the
// phone list, the card of the clicked event's project.
//
// Above the list, a strip of column headings re-sorts it and a row of icons
// acts on the selected event; every icon that changes data passes the write
// permission, and the colour icon writes to the file of the mode in use.
// A press on the phone list arms a drag of a phone card.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"

namespace calvenor {

class TMonthScreen;

// The sort before the day list's last re-sort (-1: the list was already by
// time when the time heading was chosen).
extern int DayListPrevSort;

// ---------------------------------------------------------------------------
// Plain routines

// The editor field a press at x (pixels of the list) chooses: 11 the
// description, 10 the people (without a view employee), 6 the end time, 5
// the begin time. `f` is the list's font scale.
int ClickedFieldAt(int x, double f, bool viewEmployee);

// The sort a click on the strip's headings at x chooses (-1 none); H is the
// left of the headings.
int SortHeadingAt(int x, int H, bool logMode, bool ledgerMode, bool narrowed);

// The range of time-slot lines of a day list to a new event: `times` holds
// each line's time (0 when the line is no time), `selected` whether it is
// selected, `recNums` its record number; lastRecord is the file's last
// record. The end is the time of the slot line after the last selected one,
// or the next slot of the partition after the list's last line. False when
// the selection holds no such range.
struct TSlotRange {
  int First = -1, Last = -1;  // lines p and q
  int Begin = 0, End = 0;     // hhmm
};
bool SlotRangeOf(const std::vector<int>& times, const std::vector<bool>& selected,
                 const std::vector<int32_t>& recNums, int32_t lastRecord, TSlotRange& out);

// ---------------------------------------------------------------------------
// The handlers (the press is shared with the month picture)

// The press steps that note and select the line under the point.
void DayListPressLine(TMonthScreen& w, platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y);
// The list's branch of a left press: field, menus, Ctrl copy, drag arming.
void DayListPressBranch(TMonthScreen& w, platform::TShiftState Shift, int X, int Y);
// A press on the phone list (partition display on): a drag of its card.
void PhoneListPressBranch(TMonthScreen& w, platform::TShiftState Shift, int X, int Y);

void DailyListBoxMouseMove(TMonthScreen& w, platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
void DailyListBoxMouseUp(TMonthScreen& w, platform::TObject* Sender, platform::TMouseButton Button,
                         platform::TShiftState Shift, int X, int Y);
void DailyListBoxDblClick(TMonthScreen& w, platform::TObject* Sender);
void DailyListBoxClick(TMonthScreen& w, platform::TObject* Sender);
// A click on the month picture: the strip above the day list.
void MonthScreenImageClick(TMonthScreen& w, platform::TObject* Sender);
// The icon under Pointer.MouseX acts on the event WriterState.SelectedRecNum.
void IconStripAction(TMonthScreen& w);
// The free-time release that makes no range: the event at the point.
void ShowFreeTimeEvent(TMonthScreen& w);
// Ctrl+F1 .. Ctrl+F5: the day list by time, people, project, description or
// category, the sort before kept.
void SortDayList(TMonthScreen& w, int sort);

// Binds the day list's handlers, the area below its lines and the key
// catchers' focus.
void WireDayListMouse(TMonthScreen& w);

}  // namespace calvenor
