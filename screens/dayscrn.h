#pragma once
// The day screen TDayScreen: the modal window that lists the events of one
// day (of a month in the to-do list, of the whole schedule for the recurring
// events and the open jobs), one fixed-column line per description line
// (screens/daylines.h). The main window opens it for every command that has
// to pick events and as a day view of its own; the week screen opens it from
// its "more" mark. The opener hands it a TDayScreenRequest (core/entries.h),
// the command letter and the command's modes, which FormShow turns into one
// of the nine modes. The screen answers with a TDayScreenResult: the picked
// record (-1 after Cancel; 0 when nothing was picked; the number after the
// file's last record for a new event), the command to run on it, a command
// queued for the main window, the days it showed or changed and the day it
// was left on. The screen keeps the day it shows as its own and gives it to
// the event editor in its request (the editor's save gives it to the
// writer). It still lends it to State.SelectedDay: the main window's openers
// take the day the screen was left on from there, and the steps after the
// editor read it.
//
// Changes made from the screen (marks, zips, cuts and pastes) are written
// under the calendar lock every writer takes ("SCHED", or "LOG" in log
// mode); a mark also takes the record lock of the event editor, so that an
// editor open on the event on another station is waited for. They are
// offered only to a user who may edit.

#include <cstdint>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/entries.h"
#include "platform/buttons.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"
#include "screens/daylines.h"

namespace calvenor {

struct TEditorRequest;
struct TEditorResult;

// What the screen keeps from one opening to the next.
struct TDayScreenKeep {
  int SortKind = 0;   // 0 time, 1 person, 2 project, 3 description, 4 category, 5 record number
  int PrevSort = -1;  // the secondary sort key, -1 none
};
extern TDayScreenKeep DayScreenKeep;

// The mode a request opens the screen in (the first match of: edit,
// recurring list, zip, cheque, clone, delete, to-do, day view; the open jobs
// from their flag).
TDayMode DayModeFor(const TDayScreenRequest& request);
// The command letter the screen leaves when it closes in `mode`, with the
// picked record and the file's last record number.
char DayCloseCommand(TDayMode mode, char commandKey, int32_t selectedRecNum, int32_t lastRecord);
// Editing is allowed: not a view-only user, and in the work-clock view only
// the main user.
bool DayEditingAllowed();

// ---------------------------------------------------------------------------
// Changes made from the screen (plain routines; each takes its locks, reads
// the record under them, writes and tells the event's people)

// Toggles bit `bit` (0 highlight, 1 completed) of the event's ItemFlags:
// refused for an event of another owner (the owner rule) and for a recurring
// event (text 1690). True when the record was written.
bool ToggleDayItemFlag(int32_t recNum, int bit);

// Zips schedule record `recNum` to the month's log, or takes an earlier zip
// back (its log copy marked done and the zipped mark cleared). A recurring
// event is not zipped (text 1062). True when written.
bool ZipEventToLog(int32_t recNum);

// The day screen's own event clipboard (Records.EventClipboard): the records
// of `recNums` (at most 15) from `day`. With `cut` each one-time event is
// tagged deleted; events with a plan, and those the owner rule keeps from
// the user (the user is told whose they are), are left out. False when the calendar
// lock was not had (the clipboard is then unchanged).
bool CopyDayEvents(const std::vector<int32_t>& recNums, int32_t day, bool cut);
// Appends copies of the clipboard's events on `day`, each keeping its length
// and reminder lead; with `beginTime` > 0 (one line selected) at that time.
// The copies are the user's own, unlocked, and their people are told. In
// log mode the clipboard's items are read from the log of its day's month
// and the copies, one-day items without a reminder, go into the log of
// `day`'s month. The number of copies written.
int PasteDayEvents(int32_t day, int beginTime);

// ---------------------------------------------------------------------------
// The window

class TDayScreen : public platform::TForm {
 public:
  explicit TDayScreen(platform::TComponent* AOwner);

  platform::TImage* DayScreenInfo;
  platform::TListBox* EditList;
  platform::TSpeedButton* LeftBtn;
  platform::TSpeedButton* RightBtn;
  platform::TSpeedButton* NewBtn;
  platform::TBitBtn* OKbtn;
  platform::TBitBtn* CancelBtn;
  platform::TSpeedButton* ExitBtn;
  platform::TCheckBox* zipEditBox;
  platform::TEdit* RcrdNumEntry;
  platform::TEdit* BeginEndTime;  // the time range being dragged on the header's time bar
  platform::TSpeedButton* dialBtn;
  platform::TGroupBox* EventDetailBox;
  platform::TMemo* eventDetail;
  platform::TLabel* RcrdNumEntryLabel;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* DayPrint;
  platform::TMenuItem* DayPrintDetail;
  platform::TMenuItem* DayEdit;
  platform::TMenuItem* DayEditCut;
  platform::TMenuItem* DayEditCopy;
  platform::TMenuItem* N1;
  platform::TMenuItem* DayEditRcrdNum;
  platform::TMenuItem* DaySort;
  platform::TMenuItem* DaySortChron;
  platform::TMenuItem* DaySortEmp;
  platform::TMenuItem* DaySortProj;
  platform::TMenuItem* DaySortDesc;
  platform::TMenuItem* DaySortCat;
  platform::TMenuItem* DaySortRcrd;
  platform::TMenuItem* DaySortAmt;
  platform::TMenuItem* DayHelp;
  platform::TPopupMenu* PopMenu;
  platform::TMenuItem* PopMenuEdit;
  platform::TMenuItem* PopMenuDelete;
  platform::TMenuItem* PopMenuZip;
  platform::TMenuItem* PopMenuClone;
  platform::TMenuItem* popMenuHighlight;
  platform::TMenuItem* popMenuCompleted;
  platform::TPrintDialog* PrintDialog1;
  platform::TTimer* Timer1;

  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  // OK, Cancel, Exit and the new-event button.
  void OKbtnClick(platform::TObject* Sender);
  void EditListDblClick(platform::TObject* Sender);
  void EditListDrawItem(platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                        platform::TOwnerDrawState State);
  void EditListMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                         int X, int Y);
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void FormKeyPress(platform::TObject* Sender, char& Key);
  void EditListMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void EditListMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                       int Y);
  // The header: a press, drag and release on the time bar make a new event
  // for the time range; a double click opens the event at that time; a click
  // on the column titles sorts.
  void DayScreenInfoMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                              int X, int Y);
  void DayScreenInfoMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void DayScreenInfoMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                            int X, int Y);
  void DayScreenInfoClick(platform::TObject* Sender);
  void DayScreenInfoDblClick(platform::TObject* Sender);
  void dialBtnClick(platform::TObject* Sender);
  void DirBtnClick(platform::TObject* Sender);
  void NewBtnClick(platform::TObject* Sender);
  void zipEditBoxClick(platform::TObject* Sender);
  void RcrdNumEntryExit(platform::TObject* Sender);
  void DayEditRcrdNumClick(platform::TObject* Sender);
  void DayEditCopyClick(platform::TObject* Sender);
  void DayEditCutClick(platform::TObject* Sender);
  void DayEditPasteClick(platform::TObject* Sender);
  void DaySortClick(platform::TObject* Sender);
  void DayPrintDetailClick(platform::TObject* Sender);
  void DayHelpClick(platform::TObject* Sender);
  void PopMenuPopup(platform::TObject* Sender);
  void PopMenuCloneClick(platform::TObject* Sender);
  void popMenuCompletedClick(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);

  // Rebuilds the list for the day shown and draws the header.
  void BuildDayList();
  // Draws the header image, or while printing the page header.
  void DrawDayHeader();
  // +30 / -30 a month, 9 today, else that many days; then rebuilds.
  void MoveDayDate(int delta);

  // The detail box of the event HoverRecNum (the picking modes only).
  void ShowDayDetail(int x, int y);
  void HideDayDetail();
  // The dial button for the current line's phone number (of at least
  // `minDigits` digits).
  void UpdateDayDialButton(bool show, int minDigits);

  // The request of the showing and the answer it builds.
  TDayScreenRequest Request;
  TDayScreenResult Result;

  TDayMode Mode() const { return mode_; }
  int32_t Day() const { return day_; }  // the day shown
  int32_t Picked() const { return selected_; }  // the record picked so far
  int32_t LastRecord() const { return lastRecord_; }
  // List line i (an empty line past the list's end).
  const TDayLine& Line(int i) const;

 private:
  TEditorResult RunEditor(const TEditorRequest& request);
  // The editor for the make letter `key`, again after each
  // save of a batch entry; the one selected line of the focused list is
  // handed to it.
  void EditFromDayList(char key, int32_t day);
  void SelectOnly(int index);
  int CurrentLine() const;
  int32_t SelectedLineRecNum() const;
  bool AskRecurring(int32_t recNum, bool& series);  // false: stay open
  void CancelScreen();
  void ZipSelectedEvent();
  void ShowNoRecordNotice();
  void UpdateRightBtn();
  void PrintDetail(bool selectionOnly);
  std::vector<int32_t> SelectedRecNums() const;
  std::string SelectedLinesText() const;
  void TimeFromHeaderX(char letter);
  void EditFromTimeBar(char letter, int32_t found = 0);  // found: the event at the time, for E and R
  std::string LinePhone() const;

  void NoteShownDay(int32_t day);  // into the result's changed days
  // Makes `day` the day shown and lends it to State.SelectedDay.
  void SetDay(int32_t day);

  TDayMode mode_ = TDayMode::kNone;
  int32_t day_ = 0;              // the day shown
  char commandKey_ = 0;          // the command letter, as the screen's keys change it
  int32_t selected_ = 0;         // the record picked (the answer's SelectedRecNum)
  int32_t keepIndex_ = -1;       // line to keep in view after the next rebuild, -1 none
  int32_t reselectIndex_ = -1;   // line to select again after the next rebuild, -1 none
  int clickedField_ = 0;         // the editor's field of the column of the line clicked last, 0 none
  // The time bar: the time under the mouse, and the range being dragged.
  int cursorTime_ = 0, barBegin_ = 0, barEnd_ = 0;
  bool deleteAction_ = false, clearedAction_ = false;
  bool entryLogMode_ = false;
  bool printing_ = false;
  int32_t lastRecord_ = 0;
  std::vector<TDayLine> lines_;  // the list's lines, in the list's order
  int32_t popupRecord_ = 0;
  int32_t pickedIndex_ = -1;
  int formWidth_ = 0, formHeight_ = 0;
  int headerX_ = 0, headerY_ = 0;
  int32_t hoverRecNum_ = 0;
  int hoverY_ = -99;
  // The hover highlight: the line under the mouse keeps its own colour when
  // selected, until the hover is suspended (the detail box was left or hidden).
  int hotItemIndex_ = -1;
  bool hoverOff_ = false;
  int hoverHold_ = 0;
  int detailX_ = 0, detailY_ = 0;
  std::string viewEmployee_;
  bool closing_ = false;
};

// Opens the day screen on the request's day as `request` asks and returns
// its answer (the entry FormEntries.DayScreen).
TDayScreenResult ShowDayScreen(const TDayScreenRequest& request);

// After an editor run from the day or week screen: the card list that the
// editor asked for (`request`, its result's ProjectListRequest: 1 screen,
// 2 printer, 3 file; 0 none), from the list's default information column,
// in the card list window (FormEntries.CardListWindow).
void ProjectListAfterScreenEdit(int request);

}  // namespace calvenor
