#pragma once
// The week screen TWeekScreen: seven days side by side on one image, in one
// of four views (see screens/weeklayout.h), opened modally by the main
// window's week command through FormEntries.WeekScreen.
//
// Its commands: the week and month moves, today, the people shown (digits,
// the grave accent, the filter letter), the views and the hour scale, a new
// event by key, printing the screen and saving it as a picture. Its mouse:
// in the description view a press finds the event of a painted line through
// the week map, a release shows its detail, a double click opens it in the
// editor, the more mark opens the day screen and a drag moves the event to
// the day it is dropped on (after a conflict check that may open the
// editor); in the time-allocated view a press on a person row picks a time,
// a drag along the row a time range for a new event of that person.
//
// The opener gives it the day it opens on; the screen keeps its selected
// day as its own (WeekDay) and gives it to the event editor in its request
// (the editor's save gives it to the writer). It still lends it to
// State.SelectedDay while it shows, for the routines that still read the
// selected day there (the move of a dropped event takes it as the day the
// event was dragged from).
//
// What it leaves for the main window when it closes: State.SelectedDay as it
// was when it opened, State.LogMode as it was,
// RepaintViews set after a drop, DataChanged 0 after each editor run, the
// people chosen and the view and hour scale chosen.

#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/buttons.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "screens/daymove.h"
#include "screens/weeklayout.h"

namespace calvenor {

struct TDayScreenResult;
struct TEditorRequest;
struct TEditorResult;

// Set while the week screen is open (the day screen captions its OK button
// for the way back to the week).
extern bool WeekScreenOpen;

// --- Painting, without a window

// The screen's scale and size: S (ViewScale) across for the week's own
// places, ScaleX and ScaleY, the font scale, and the client size in pixels.
struct TWeekGeometry {
  double S = 1.0, SX = 1.0, SY = 1.0, SFS = 1.0;
  int W = 636, H = 455;
  // The description view's texts follow the view's height and stand at
  // least at the smallest readable size: the items' lines (points, and the
  // pitch of their lines in pixels), the dates above the day columns, and
  // the number of line places that fit a day column.
  int ItemSize = 8, DateSize = 10;
  int LinePitch = 13;
  int Lines = 29;
  // The line place at a height of the image, -1 above the first.
  int LineAt(int y) const;
  int LineTop(int line) const;
};
// The geometry of a week screen of that scale and size; `smallest` is the
// smallest readable font size.
TWeekGeometry WeekGeometryFor(double S, double SX, double SY, double SFS, int frameExtra, int smallest);
TWeekGeometry CurrentWeekGeometry();

// What a painting shows besides the placement.
struct TWeekPaintInput {
  TWeekGeometry G;
  TWeekView View;
  std::vector<int> RowSlots;  // the employee slots of the person rows
  int RowHeight = 8;          // design units
  bool TwentyHours = false;   // the twenty-hour scale of the time-allocated view
  TPersonalConfig Personal;   // the personal settings: the colours and the time style
  TScreenMap* Map = nullptr;  // the week map: the description view's lines, and the more mark it records
};
TWeekPaintInput CurrentWeekPaintInput(const TWeekGeometry& g);

// The background and the empty frame of the view.
void PaintWeekFrame(platform::TCanvas& c, const TWeekPaintInput& in);
// The bands, the day names, the title and filter line, and each day's
// column as the placement holds it (the description view's lines and
// letters as the week map holds them; the more mark is recorded there).
void PaintWeekOn(platform::TCanvas& c, const TWeekPaintInput& in, const TWeekPlacement& p);
// One day column painted again from the map (after a drop).
void PaintWeekColumn(platform::TCanvas& c, const TWeekPaintInput& in, const TWeekPlacement& p, int column);

// The calendar a day of the week is read from: the schedule, or in log mode
// the log of the day's month; empty when it does not exist.
std::string WeekCalendarOf(int32_t day);

// Places and paints the week of `day` on the canvas for the current view:
// the frame, the map and the picture. The people filter of the view is the
// same afterwards, on every way out.
platform::IoStatus PaintWeekOf(platform::TCanvas& c, int32_t day, TWeekPlacement& p);

// --- After the event editor, without a window

// Where the week screen opened the event editor from.
enum class TWeekEditOpener : uint8_t {
  kNewEventKey,   // the blank or the make letter: a new event (again while the editor asks for the next)
  kEmptyLine,     // a double click on an empty line of a day (description view)
  kEventLine,     // a double click on an event's line (description view)
  kTimeBlock,     // the time-allocated view: a new event at a time or over a range, or the event at the time
  kDropConflict,  // a dropped event with conflicts, shown in the editor at its new day
};

// What the screen does once the editor has closed; after every run the time
// slip in hand is given up and DataChanged is cleared.
struct TWeekAfterEdit {
  bool Repaint = false;           // the week is painted again
  int EventPicked = -1;           // EventPicked becomes 0 or 1; -1 leaves it
  bool ClearPresetTimes = false;  // the preset begin and end times are used up
  bool MarkSelectedDay = false;   // ChangedFirstDay and ChangedLastDay become the selected day
  bool HideDetail = false;        // the event detail box is hidden
  bool operator==(const TWeekAfterEdit&) const = default;
};

// The steps after an editor opened from `opener`. The week is painted again
// when the editor changed data, and after an event line or a drop whose
// event recurs (`editedRecurring`) also when it did not. An event line and
// a drop leave the event picked (the release that follows shows no detail
// and starts no time range); the time block leaves nothing picked and its
// preset times used up. Every opener but the empty line hides the detail
// box; the event line, the time block and the drop mark the selected day
// as the day changed.
TWeekAfterEdit WeekStepsAfterEdit(TWeekEditOpener opener, bool dataChanged, bool editedRecurring);

// --- The form

// What the week screen keeps while it shows. Every opening starts from these
// values: the window itself is kept between openings (FormShow sets them
// back).
struct TWeekScreenState {
  int WeekSelectedColumn = 0;
  int32_t WeekDay = 0;             // the screen's selected day
  int32_t WeekRememberedDay = 0;   // the day the painting selects again
  int32_t WeekEntryDay = 0;        // the day the screen opened on (its opener's selected day)
  bool WeekSavedLogMode = false;
  bool WeekShown = false;
  bool Closed = false;             // the screen closed itself
  std::vector<int> RowSlots;
  int WeekRowHeight = 8;
  // Pointer state.
  int WeekMouseX = 0, WeekMouseY = 0, WeekDetailColumn = 0, WeekDetailX = -99, WeekDetailY = -99;
  int WeekMouseRow = 0, WeekRowTop = 0, WeekMouseColumn = 0, WeekDragColumn = 0;
  std::string WeekRowInitials;
  double WeekSlotMinutes = 15.0;
  int CellLine = 255;
  int32_t HoverRecNum = 0;
  int32_t DragRecNum = 0;
  int32_t DragSourceDay = 0;
  int CursorTime = 0;
  // The days of the time block being dragged (0 = none): its first day from
  // the press, its last from the release that opens the editor.
  int32_t BlockFirstDay = 0, BlockLastDay = 0;
  bool WeekEditedRecurring = false;
};

class TWeekScreen : public platform::TForm, public TWeekScreenState {
 public:
  explicit TWeekScreen(platform::TComponent* AOwner);

  platform::TImage* MonthScreenImage;
  platform::TListBox* DailyListBox;  // 0 x 0: holds the focus after the week buttons
  platform::TSpeedButton *UpBtn, *DnBtn, *DescriptionBtn, *TimeBlockBtn, *tenHrBtn, *twentyHrBtn;
  platform::TEdit* BeginEndTime;     // the time range being dragged out
  platform::TGroupBox* EventDetailBox;
  platform::TMemo* eventDetail;
  platform::TButton* OKbtn;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem *DayFile, *FileScreenToFile, *DayPrintScreen, *WView, *ViewDescription1, *ViewTimeAlloc,
      *ViewEventType, *ViewDescription2, *DayHelp;

  // Handlers.
  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void KeyPress(platform::TObject* Sender, char& Key);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void OKbtnClick(platform::TObject* Sender);
  void UpBtnClick(platform::TObject* Sender);
  void DescriptionBtnClick(platform::TObject* Sender);
  void twentyHrBtnClick(platform::TObject* Sender);
  void twentyHrClick(platform::TObject* Sender);
  void WViewClick(platform::TObject* Sender);
  void DayPrintScreenClick(platform::TObject* Sender);
  void FileScreenToFileClick(platform::TObject* Sender);
  void DayHelpClick(platform::TObject* Sender);
  void MouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                 int Y);
  void MonthScreenImageMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void MonthScreenImageMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                               int X, int Y);
  void WeekScreenDblClick(platform::TObject* Sender);
  void MonthScreenImageDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  void MonthScreenImageEndDrag(platform::TObject* Sender, platform::TObject* Target, int X, int Y);
  void eventDetailClick(platform::TObject* Sender);

  // Operations.
  void LayoutWeekScreen();
  void ShowWeekOfDate(int32_t day);
  void MoveWeek(const TDayMove& move);
  void AcceptWeekDate();
  void ChooseWeekPeople(char key);
  void SelectWeekColumnAt(int x);
  void TimeAtMouse(char which);
  void OpenEditorFromTimeBlock(char code);
  void ShowEventDetail(int x, int y);
  void HideEventDetail();
  // The drop of the dragged event on the column under x: true when it moved.
  bool DropEventAt(int x, int y);

  // The day the next opening starts from, set by the opener.
  int32_t OpeningDay = 0;

  // State of the screen.
  const TWeekPlacement& Placement() const { return placement_; }
  int32_t WeekFirstDay() const { return placement_.FirstDay; }

 private:
  void BuildControls();
  void PlaceControls();
  void SetButtonStates(bool twentyHours);  // the view buttons; the ten-hour button offered on the twenty-hour scale
  void RepaintWeek();
  // Makes `day` the screen's selected day and lends it to State.SelectedDay.
  void SetWeekDay(int32_t day);
  // Takes the day the day screen was left on as the screen's day.
  void ReturnFromDayScreen(const TDayScreenResult& shown);
  // Runs the event editor for `request` on the screen's selected day, then
  // the card list it asked for and the steps after it for `opener`
  // (WeekStepsAfterEdit).
  TEditorResult RunEditor(const TEditorRequest& request, TWeekEditOpener opener);
  void WriteViewSetting();
  bool EditingAllowed() const;
  int View() const;
  void HideButtonsFor(const std::function<void()>& action);
  TWeekPlacement placement_;
  TWeekGeometry geometry_;
  TEventRecord detailRec_;  // the event the detail box shows
  bool dropped_ = false;    // an event was dropped on the screen
};

// Opens the week screen of `day` modally (the entry FormEntries.WeekScreen).
// The window is made at the first opening and hidden, not freed, when it
// closes.
void ShowWeekScreen(int32_t day);

}  // namespace calvenor
