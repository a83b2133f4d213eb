#pragma once
// The event detail box of the main window and its hover hints.
//
// The box shows one event beside the pointer or beside the day list: a
// summary line (people, project, times, reminder) and the event's
// description lines, in the colour of the event, bold when it is
// highlighted. Lines that start with "<" and an employee's initials (notes
// the staff tag for themselves) are left out. A long note of the log
// shows the lines of its companion record after its own, once the record
// after it is checked to be that companion (same owner and entry stamp).
//
// The box disappears when the pointer leaves the event's neighbourhood,
// before every command and when another screen takes over; a click in it
// opens the event in the editor at the clicked field and place.
//
// The hints over the icon strip above the day list, the side calendars
// shown as the pointer passes their area and the day under the pointer in a
// small calendar live here too.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "screens/layout.h"

namespace calvenor {

class TMonthScreen;
struct TEventRecord;

// ---------------------------------------------------------------------------
// The box's text (plain routines)

struct TDetailText {
  std::string Caption;             // the event's type name (and its recurring notes)
  bool HasSummary = false;         // the first line is the summary line, the second a blank
  std::vector<std::string> Lines;  // the memo's lines
  bool Highlighted = false;        // ItemFlags bit 0
  bool HasProject = false;
  bool HasSecondPerson = false;
  int32_t Color = 0;               // the event's colour
};

// The text of record `recNum` of `dafPath` for the box on `day` (the day
// the view shows), `logMode` when the file is a log: false (nothing to show) when the record cannot be read or
// its first description line is empty. The shared event buffer is left as
// it was.
bool EventDetailText(std::string_view dafPath, int32_t recNum, bool logMode, int32_t day, TDetailText& out);

// Where the box goes. `x` = -1: beside the day list with its top near `y`;
// else a point of the month picture.
struct TDetailPlaceInput {
  int X = 0, Y = 0;
  int LineCount = 0;
  bool Highlighted = false;
  int ScreenState = 0;
  bool Compact = false;
  bool CompactShowsCalendar = false;
  int SelectedColumn = 0;
  int CellWidth = 90;
  int MouseY = 0;
  double ViewScale = 1.0, ScaleX = 1.0, ScaleY = 1.0;
  TBounds List;         // the day list
  int DeskHeight = 480;
  int BaseItemHeight = 13;
  int ScreenWidthLimit = 640;
};
struct TDetailPlace {
  TBounds Box;
  bool MemoScrollBar = false;  // compact: the lines do not fit
};
TDetailPlace PlaceDetailBox(const TDetailPlaceInput& in);

// The neighbourhood rule of a move over the month picture: true when the box
// stays. `hoverX`, `hoverY` is its anchor (-99 none); `listLeft`, `listTop`
// and `listRight` the day list's edges.
bool DetailBoxStays(int x, int y, int hoverX, int hoverY, int screenState, int listLeft, int listTop, int listRight,
                    double sx, double sy);

// The icons of the strip above the day list, as the hint and the click find
// them at x (the first icon whose zone holds x).
enum class TStripIcon { kNone, kZip, kDelete, kNew, kClone, kStrike, kColours, kHighlight };
TStripIcon StripIconAt(int x, int listLeft, int listRight, bool compact, bool logMode);
// The numbered text of an icon's hint (0 for the new-event icon, whose hint
// is that of the new-event button).
int StripIconHintText(TStripIcon icon);

// The editor's field and caret from a click at `selStart` in the box's text
// whose first line is `firstLine` long.
struct TDetailCaret {
  int Field = 11;
  int Caret = 0;
};
TDetailCaret DetailCaretAt(const TDetailText& text, int selStart, int firstLineLength);

// ---------------------------------------------------------------------------
// The box on the main window

// Fills the box with the event Command.HoverRecNum of the file the day list
// shows and shows it near (x, y) (x = -1: beside the day list).
void ShowEventDetail(TMonthScreen& w, int x, int y);
void HideEventDetail(TMonthScreen& w);
// The text the box shows now.
const TDetailText& ShownDetailText();

// Steps of a move over the month picture: the icon strip's hint, the
// box's follow-up (anchor, title pictures, keep or hide) and the side
// calendars, shown while the pointer passes their area.
void IconStripHint(TMonthScreen& w, int x, int y);
void DetailBoxFollow(TMonthScreen& w, int x, int y);
void SideCalendarsFollow(TMonthScreen& w, int x, int y);
// The side calendars hidden again (unless they are kept shown) and the hint
// strip they covered painted.
void HideSideCalendars(TMonthScreen& w);

// A move over a small calendar (x, y of its picture): the day number under
// the pointer is highlighted and becomes the day a click selects
// (TMonthScreen::HoverCalDay); the number highlighted before is written
// back in the calendar's colour.
void SmallCalendarMouseMove(TMonthScreen& w, platform::TObject* Sender, int x, int y);

// Makes the box's text memo, the hint label and the range label, and binds
// the box's own handlers.
void BuildDetailBox(TMonthScreen& w);

}  // namespace calvenor
