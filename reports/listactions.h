#pragma once
// The actions the two event-list windows share: the listing window
// (listscrn) and a card's project schedule (projsched) both list events one
// line each, and on the picked lines offer the same pop-up menu (Edit,
// Delete, Zip to log, Clone), the same deletion mark, the same zip and
// clone, the same copy of lines to the clipboard, and the same window place
// kept by their timer.
//
// Each window reads the record numbers and log months out of its own lines
// and passes them here; the routines say what happened, and the window
// rebuilds its list and paints what they return. The guards that differ
// between the windows (which users may act, which other screens must be
// closed) stay in the windows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/windowplace.h"

namespace calvenor {

struct TEditorRequest;
struct TEditorResult;

// ---------------------------------------------------------------------------
// Pop-up menu

// The items of the pop-up menu shown for the picked event (`pickedRecNum`,
// 0 when no line with an event is picked): Delete and Zip only for a
// schedule event, Edit and Clone for any picked event.
struct TListMenuItems {
  bool Edit = false;
  bool Delete = false;
  bool Zip = false;
  bool Clone = false;
};
TListMenuItems ListMenuItems(bool logMode, int32_t pickedRecNum);

// ---------------------------------------------------------------------------
// Delete

// Toggles the deletion mark of the events of the selected lines.
// `lineRecNums` holds one record number per selected line, 0 for a blank
// line or one without an event (those are passed over, but they count when
// the marks are toggled quietly for several lines). `day` is the day the
// marks are toggled for. Returns how many events were toggled.
int ToggleListedDeletion(const std::vector<int32_t>& lineRecNums, int32_t day);

// ---------------------------------------------------------------------------
// Zip to log and clone

enum class TListZipClone {
  kNothing,           // no event picked, or it could not be read
  kZipped,            // copied to its month's log at once
  kUnzipped,          // its log copy removed, the event a schedule event again
  kRecurringRefused,  // a recurring event is not zipped at once (the user was told)
  kFailed,            // the zip or unzip could not be written
  kEdited,            // the editor ran: a clone, or a zip through the editor
};

struct TListZipCloneRequest {
  int32_t RecNum = 0;            // the picked event (its schedule record; negative numbers as positive)
  bool Clone = false;            // Clone; else Zip to log (or unzip a zipped event)
  int32_t LogMonth = 0;          // in log mode, a day of the month whose log the line came from (0 = none)
  bool ZipThroughEditor = false; // the personal setting: zips go through the editor
  bool ReapplyCategory = false;  // "/ZC": the zip applies the event's category afresh
  std::string SchedPath;         // the schedule's .DAF, which the picked event is read from
};

// Zips the picked event to the log (or unzips it) at once, or opens the
// editor on it for a clone or for a zip through the editor. The clone and
// zip modes are set for the action and cleared afterwards; the calendar
// views are marked for a repaint. The caller rebuilds its list.
TListZipClone ZipOrCloneListed(const TListZipCloneRequest& request);

// Opens the event editor from a list for `request`. In log mode the log of
// `logMonth`'s month is selected first when it is not 0. An error inside the
// editor is swallowed (the editor is closed when it is still open, and the
// result is empty); one saying that other screens are open is shown to the
// user.
TEditorResult RunListEditor(const TEditorRequest& request, int32_t logMonth);

// ---------------------------------------------------------------------------
// Copy

// The text that Copy puts on the clipboard for the selected lines: the first
// 80 characters of each line followed by CR LF, in list order, as long as
// they fit the 8192-byte clipboard buffer with its terminating zero (the
// first line that does not fit ends the copy).
std::string ListLinesClipboardText(const std::vector<std::string>& lines);

// ---------------------------------------------------------------------------
// Window place

// What a list window's timer does with its place. `now` is the window's
// place, `frameWidth` and `frameHeight` the size it was given last, `kept`
// the place stored in the personal configuration. When the size or the
// place differs, the window is put back: its width returns to the form
// area's width + 12 (`formAreaWidth`), its left, top and height stay as the
// user left them; the result is that place, to be set and stored. nullopt
// when nothing changed.
std::optional<TWindowPlace> ListWindowPlaceAfterMove(const TWindowPlace& now, int frameWidth, int frameHeight,
                                                     const TWindowPlace& kept, int formAreaWidth);

}  // namespace calvenor
