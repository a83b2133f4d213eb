#pragma once
// Time picks and the event editor's openers of the main window.
//
// Two time picks turn the pointer into a time: the hour band above the day
// list of the split states (a 24-hour bar whose right half is squeezed) and
// the busy bars of the free-time list, where the pick also names the
// employee of the line. Picked minutes snap to the slot of the day
// partition (at most 15 minutes); a point in the last part of a slot before
// the full hour gives the full hour.
//
// Two openers show the event editor: for a new event at a picked time or
// over a picked range, for the event found at a picked time, or for an event
// picked on the month picture, each with its command letter and presets,
// and bring the views up to date afterwards.
//
// The pointer state the month picture, the detail box and the day list
// share lives here too (Pointer).

#include <cstdint>
#include <string>

#include "core/kinds.h"

namespace calvenor {

struct TEditorRequest;

class TMonthScreen;

// ---------------------------------------------------------------------------
// The pointer state of the main window's mouse handlers

struct TPointerState {
  int MouseX = 0, MouseY = 0;  // the last press or release, and moves along a time range
  int PressX = 0, PressY = 0;  // the last press on the window's controls
  int HoverX = -99, HoverY = -99;  // anchor of the detail box; -99 = none
  int CellLine = 0;            // line of the month cell under the last grid press (0, 1: symbol strip)
  int OffsetX = 0, OffsetY = 0;  // point in the hour grid; free-time list: top of the picked line
  int SlotMinutes = 15;        // step picked minutes snap to
  std::string PickedInitials;  // whose events a time pick looks up (empty = everyone)
  int CursorTime = 0;          // hhmm under the point, 0 = none
  int FreeTimeLine = 0;        // employee line picked in the free-time list, from 1 (0 = none)
  int FreeTimeDownItem = -1;   // free-time list: the line under the last press
  int DragStartIndex = -1;     // -1 at every press; 999 after a picture pick; the armed day-list line
  bool DragArmed = false;      // a left press on a day-list event line armed a drag
  int32_t PressedRecNum = 0;   // the day-list line's event under the last left press; -1 after an icon action
  bool PressPending = false;   // a press not yet released
  int32_t DetailRecNum = -1;   // the event the hover paths show in the detail box; -1 = none
  int HoverLineIndex = -1;     // the day-list line under the pointer (or the range label's offset)
  bool DetailMemoEntered = false;  // the pointer passed over the box's text
  int DetailHoldMoves = 0;     // the day list's next moves keep the hot line
  bool ShowHotAsSelected = false;  // the day list paints its hot line selected once
  int PhoneDetailColumn = 0;   // trunc(x * 10 / 81) + 1 of the last press
  // What the pointer left for the next new item of the calendar windows (the
  // main window and the screens it opens): the times picked on a time bar or
  // by the day list's selection (0 = none), used up by the new item that
  // takes them; and the field a click pointed to (0 = none), used by the
  // editor's next showing.
  int32_t PresetBeginTime = 0;
  int32_t PresetEndTime = 0;
  int ClickedField = 0;
};
extern TPointerState Pointer;

// ---------------------------------------------------------------------------
// Time arithmetic (plain routines)

// The slot picked minutes snap to: the partition's minutes (at most 15)
// while the partition display is on, else 15.
int SlotMinutesFor(int partitionMode, int partitionMinutes);

// hhmm plus `minutes` (which may be negative or have a fraction), rounded to
// whole minutes with halves to even; the hour carries (0958 + 4 = 1002).
// Never below 0.
int AddMinutesHHMM(int hhmm, double minutes);

// The end of the look-up window of a time pick at `t`: t plus the minutes of
// one pixel of the hour band (14 * sx pixels an hour), carried across the
// hour.
int LookUpEnd(int t, double sx);

// The time of the point `off` pixels into a band (the hour band or a
// free-time bar, 14 * sx pixels an hour, after the squeeze of its right
// half), snapped to `slot` minutes, or to the minute with `exact`; a point
// in the slot before the full hour gives the full hour. 0 outside the band
// (off < 0 or off >= 337 * sx).
int BandTimeAt(int off, double sx, int slot, bool exact);

// The band offset of the pointer's x: from `origin` design units on, the
// part right of `knee` design units squeezed (the hour band: 291 and 168
// after 459; the free-time bars: 7 and 175 after 175).
int BandOffset(int mouseX, double sx, double origin, double kneeX, double kneeOff);

// The point lies on the hour band of the split states (bounds included).
bool OnHourBand(int x, int y, double sx, double sy);

// The time under a point of the selected cell's hour grid (split states; six
// hours a row, four pixels an hour at scale 1, state 2 from 6:00); sets
// `offsetX`, `offsetY` to the point relative to the grid.
int HourGridTime(int mouseX, int mouseY, int column, int row, int cellHeight, int screenState, int slot,
                 double sx, double sy, int& offsetX, int& offsetY);

// The line of a month cell under y: 0 and 1 are the symbol strip, 2.. the
// cell's event lines (map line = line - 2).
int MonthCellLine(int y, int cellHeight, int cellTextPercent, double sy);

// ---------------------------------------------------------------------------
// The picks and openers of the main window

// The command letters handed to the editor (MakeLetter, EditLetter,
// SeriesLetter) are those of core/kinds.h.

// The initials of the employee the views show (empty without one).
std::string ViewEmployeeInitials();

// The time under (Pointer.MouseX, MouseY) on the hour band: sets
// Pointer.CursorTime and, with 'B', Pointer.PresetBeginTime, else
// PresetEndTime; 'X' picks the exact minute. Nothing (0) when the user may
// not write or the point is off the band.
void HourBandTime(char letter);

// The same on the free-time list of `w` (points of the day list); 'B' also
// picks the employee line under the point.
void FreeTimeAt(TMonthScreen& w, char letter);

// Opens the editor for a new event at the picked time ('M'), over the
// preset range ('D'), or for the event found at the picked time ('E' a day
// of it, 'R' the recurring event itself), then brings the views up to date.
// Nothing when the gesture already acted or another screen is open.
void OpenEditorForTime(TMonthScreen& w, char letter, bool fromFreeTime);

// The editor shown for `request` (its changed days starting at the selected
// day), then the views brought up to date (the day list, or the selection
// moved by the whole number of days the editor moved it); the gesture has
// acted.
void RunTimeEditor(TMonthScreen& w, TEditorRequest request);

// Opens the event `recNum` that a double click picked on the month
// picture, asking first for a recurring event; true when the
// editor was shown.
bool OpenPickedEvent(TMonthScreen& w, int32_t recNum);

// The recurring test and question of the openers for record `recNum`:
// false when the pick ends (a recurring event in a second data directory it
// is not in, or the question cancelled; EventPicked is set); `recurring`
// tells whether the event is edited as recurring.
bool AskRecurringPick(int32_t recNum, bool& recurring);

}  // namespace calvenor
