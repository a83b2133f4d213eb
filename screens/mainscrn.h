#pragma once
// The main window TMonthScreen, from its creation to its end, and what the
// program body needs to start it.
//
// Creating the main window runs the start-up: FormCreate calls StartProg,
// which lays the window out, runs ProgramStartup (core/startup.h) and,
// unless the start failed (State.FatalStop), gives the program its title,
// help pages, icon, caption and colour and closes the start-up notice.
// Showing it (FormShow) selects the calendar files of the selected day.
// The window's timer does the background work; its first tick after a
// failed start closes the window, which ends the program.
//
// Closing the main window ends the program. Every way of closing it runs
// FormClose (postings and new items that the drive did not take are tried
// once more, and what is still left is named: the user may keep working;
// then the memo is saved, the data set is copied to the second data
// directory when the office's data directory is in use and one is set up,
// and with "/SX" the user is signed out on the in/out board) and then
// FormDestroy. When the program is asked to end from outside (SIGTERM,
// SIGHUP, the desktop session ending) the window closes the same way
// without asking anything (CloseWithoutQuestions).
//
// The month view, the menus and buttons, the tray icon and the rest of the
// timer's steps are the calendar screens' own work and come with them.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buttons.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/listbox.h"
#include "platform/instance.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"
#include "platform/trayicon.h"
#include "platform/menus.h"
#include "cards/cardedit.h"
#include "screens/daylist.h"
#include "screens/daymove.h"
#include "screens/screenstate.h"
#include "screens/smallcal.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Shared variables of the main window

// 0 from the start of StartProg until the first painting of the month has
// ended; the timer's file work waits for it.
extern bool MainScreenPainted;
// State.CompactMode as the start-up left it.
extern bool CompactModeBefore;
// The screen fonts include Lucida Console.
extern bool LucidaConsoleInstalled;

// What the main window uses of the folders beside this one (configuration
// and exchange, the office board); the program body fills them. Left empty,
// the step is skipped.
struct TAfterEditHands;

struct TMainWindowLinks {
  // Copies one file of the data directory (its name, or "PROJNOTE/" and a
  // note file's name) to the second data directory.
  std::function<void(std::string_view fileName)> CopyToSecondDataDir;
  // Merges what was changed on the copy in the second data directory (its
  // records' changed marks) into the data directory.
  std::function<void()> MergeSecondDataDir;
  // The office board signs the user of employee slot `slot` out.
  std::function<void(int slot)> OutmarkOnExit;
  // The office board's step that runs while its window is not shown: the
  // user marked present shortly after a start with "/SX".
  std::function<void()> BoardSignInAtStart;
};
extern TMainWindowLinks MainWindowLinks;

// ---------------------------------------------------------------------------
// The main window

class TMonthScreen : public platform::TForm {
 public:
  explicit TMonthScreen(platform::TComponent* AOwner);

  platform::TTimer* Timer1;          // the main timer; 1000 ms until the start sets its interval
  platform::TLabel* SmallFontTest;   // hidden; its font is designed 80 pixels high

  // Runs StartProg, then sets the timer's interval from the configuration.
  void FormCreate(platform::TObject* Sender);
  // The start-up of the main window (see the top).
  void StartProg();
  // Selects the calendar files of the selected day and resets the view's
  // one-shot flags; the first showing also minimises the window with "/IM".
  void FormShow(platform::TObject* Sender);
  // The background work: after a failed start, the first tick closes the
  // window; after a first start of the day, stale lock files are removed
  // once.
  void Timer1Timer(platform::TObject* Sender);
  // File / Exit: asks first; only Yes closes the window.
  void MainMenuExitClick(platform::TObject* Sender);
  // Saves the memo, copies the data set to the second data directory
  // (asking unless "/CM") and signs the user out with "/SX".
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  // Closes the window in order, as any close does, but asks nothing: the
  // data set is copied to the second data directory only with "/CM". Does
  // nothing once the window's close has run.
  void CloseWithoutQuestions();
  // The import's progress line in DateReport, shown and painted at once (a
  // few times a second at the most); an empty line hides it.
  void ShowImportProgress(const std::string& line);
  // File / Copy Main Database: copies the data set to the second data
  // directory under the locks SCHED, LOG, PROJ, ACCT and CFGMAIN.
  void FileCopyMainClick(platform::TObject* Sender);
  // Ends the window: the start-up notice, if still there, goes with it.
  void FormDestroy(platform::TObject* Sender);

  // Saves the memo pane to the user's memo file. An edit still in progress
  // (the user has not left the memo) is saved only when the user says so;
  // otherwise it is put back from the file or kept in the pane unsaved.
  void SaveMemo();
  // Fills the memo pane from the user's memo file `memoPath` (text 570 when
  // there is none). An edit not yet saved stays in the pane.
  void LoadMemo(std::string_view memoPath);

  // The program's active window changed (the desktop reports it).
  void FormActivate(platform::TObject* Sender);
  void FormDeactivate(platform::TObject* Sender);
  // Ctrl+Alt+F10 / Ctrl+Shift+F10 (merge from the second data directory)
  // and Ctrl+Alt+F12 / Ctrl+Shift+F12 (back up all files): the desktop keeps
  // Ctrl+Alt+F-keys for its consoles, so the Shift forms do the same.
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);

  // --- The window's controls and its repaint (mainscrn_paint.cpp)
  platform::TImage* MonthScreenImage;  // the month view's picture: frame, grid, small calendars
  platform::TPanel* SpeedBtnBox;       // the toolbar
  platform::TSpeedButton *FullScrnClndrBtn, *SpltScrnClndrBtn, *PhonBookClndrBtn, *memoBtn, *EmpFreeTimeBtn,
      *DetailBtn, *WeekBtn, *DayBtn, *NewBtn, *delBtn, *HuntBtn, *billBtn, *CalcBtn, *MsgBtn, *InOutBtn, *ProjBtn,
      *ScheduleBtn, *logBtn, *GenLdgrBtn, *WatchBtn, *ExitBtn, *leftBtn;
  // The edit-an-item and to-do buttons, at the right end of the toolbar
  // where its length leaves room for them.
  platform::TSpeedButton *OldBtn, *ToDoBtn;
  platform::TEdit* QuickLocate;
  platform::TSpeedButton *TodayBtn, *TopTodayBtn, *UpBtn, *DownBtn, *smClndrBtn, *GoToBtn, *PartitionBtn;
  platform::TLabel* TopTimeLbl;
  platform::TEdit* TimeBox;
  platform::TLabel* DateReport;
  platform::TListBox* DailyListBox;   // the day list of the split states
  platform::TMemo* DailyListBoxMemo;  // the empty area below the day list's lines
  platform::TPopupMenu* PopMenu;      // the day list's pop-up menu
  platform::TGroupBox* memoBox;
  platform::TMemo* Memo;
  platform::TSpeedButton *MemoUpBtn, *memoDnBtn;
  platform::TEdit* MemoLocate;
  platform::TGroupBox* PhoneListBox;
  platform::TListBox* PhoneList;
  platform::TEdit* PhoneListKey;
  platform::TSpeedButton* phoneListNewBtn;
  platform::TMemo* PhoneListMemo;
  platform::TGroupBox* LetterListBox;
  platform::TImage *lastMoClndr, *nextMoClndr, *thisMoClndr;
  platform::TGroupBox* EventDetailBox;
  platform::TMemo *Dummy, *Font1Dummy;  // the key catcher and its twin

  // The control of that name; a name the window lacks is a program fault.
  platform::TControl* Control(std::string_view name) const;
  // Rebuilds the whole window for the screen state, mode and user: bounds
  // and scale, frame and grid, toolbar and header controls, menus and
  // buttons shown, the memo, the small calendars; then the month. Ends with
  // the slow-paint warning when it took longer than "/AV=" seconds.
  void PaintMonth();
  // Moves the selected day (whole days, a month or today) and repaints.
  void MoveSelectedDay(const TDayMove& move);
  // The grid pen colour of the current mode, also kept as the frame colour.
  platform::TColor GetPenColor();
  // The rules under the day-list header and above the memo pane.
  void PaintPaneLines();
  // The day list's header text and rule, and the partition button.
  void PaintDayListHeader();
  // --- The day list of the split states (mainscrn_month.cpp)
  // Names the event file the month painter scans (the log of the shown
  // month in log mode, else the schedule) and measures it.
  void OpenDayFiles();
  // Fills the day list with the lines of `day` (see screens/daylist.h),
  // paints the header strip above it (hour ruler and busy bar, or the
  // ledger balances), scrolls to the current time and places the memo below
  // the last line. An index that does not fit its data file is reported
  // once per run. The day's grid cell is painted again from the files.
  void FillDayList(int32_t day);
  // The day list alone, for a selection whose cell was just painted.
  void FillDayListLines(int32_t day);
  // The owner drawing of one day-list line.
  void DailyListBoxDrawItem(platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                            platform::TOwnerDrawState State);
  // The lines of the last fill, as the list shows them.
  const TDayListFill& DayListLines() const { return dayListFill_; }
  // Line i of the list (an empty line outside it).
  const TDayListLine& DayListLine(int i) const;
  // Puts the lines of a fill into the list, which asks for them when it
  // needs them.
  void ShowDayListLines(TDayListFill fill);
  // --- Day selection (mainscrn_month.cpp)
  int SelectedColumn = 0, SelectedRow = 0;  // the framed grid cell
  bool DayCellHit = false;                  // the last SelectDayAt found a day under its point
  int32_t HoverCalDay = 0;                  // the day under the pointer in a small calendar, 0 = none
  int32_t MonthScanLastRecord = 0;          // the last record number OpenDayFiles found in the file the month shows
  int FreeTimeLineCount = 0;                // the employee lines of the last fill in free-time mode
  // The days whose cells the last move within a month painted again, in
  // order (empty after a move that painted the whole month).
  std::vector<int32_t> LastRepaintedDays;
  // Selects the day of the grid cell under the pixel (x, y) of the month
  // picture: moves the frame, writes the date title of the split states and
  // fills the day list. `press`: a mouse press, which in the full-month
  // state opens the day screen when it lies in the cell's lower right
  // corner. False (nothing selected) for an empty cell and while the year
  // calendar is printed; in the compact window the selection stays and only
  // the day list is filled.
  bool SelectDayAt(int x, int y, bool press = false);
  // Makes the day of the selected cell in the shown month the selected day
  // (and the log of its month the log in use); true in every case.
  bool SetDayFromGrid();
  // Selects the selected day's cell again (after the screen state or the
  // free-time mode changed, and after the month was painted).
  void ShowHighlightedDay();
  // A click in a small month calendar selects the day under the pointer.
  void nextMoClndrClick(platform::TObject* Sender);
  // --- Screen-state and view switches (mainscrn_switch.cpp)
  // The three screen-state buttons (and the compact window's variants).
  void MonthSelectClick(platform::TObject* Sender);
  // Shows the view buttons of the state, repaints and stores the state.
  void AltMonthViewClick(platform::TObject* Sender);
  // Enables the screen-state buttons for the state `screenState`.
  void SetScreenStateButtons(int screenState);
  // The day button: the day list of the compact window, else the day screen.
  void DayBtnClick(platform::TObject* Sender);
  // The day list between its event lines and the free time of the staff.
  void EmpFreeTimeBtnClick(platform::TObject* Sender);
  // The two small month calendars on or off (stored).
  void SmClndrBtnClick(platform::TObject* Sender);
  // The partition display of the day list: none, half hours, quarter hours.
  void PartitionBtnClick(platform::TObject* Sender);
  // The default place of the window, centred, stored at the next tracking.
  void toolsWindowLocationClick(platform::TObject* Sender);

  // The Schedule, Log and ledger buttons for the mode.
  void SetFileBtns();
  // The cell size the month painter uses (design units).
  int CellWidth = 90, CellHeight = 58;
  // The top row has room for the today button and the clock.
  bool WideHeader = false;
  // Set by the colour command around the one repaint that must show the memo.
  bool ForceMemoPane = false;
  // The next repaint shows the small calendars once.
  bool KeepSmallCalendars = false;
  // The year print is painting.
  bool CalendarPrinting = false;
  // The memo has been left (saved or chosen not to); an edit since then
  // asks before it is saved.
  bool MemoExitDone = true;
  // How many times the forms made for the compact window were made again
  // in the full size.
  int FormsRecreated = 0;
  // Seconds the last repaint took (for the slow-paint warning).
  double LastPaintSeconds = 0;

  // --- The menus (mainscrn_menus.cpp)
  platform::TMainMenu* MenuBar = nullptr;
  // The menu item of that name; a name the menus lack is a program fault.
  platform::TMenuItem* MenuItem(std::string_view name) const;
  // Sets every menu caption from the numbered texts and shows or hides the
  // items for this user, office and mode.
  void SetMenuCaptions();

  // --- The tray icon (mainscrn_tray.cpp)
  platform::TTrayIcon* TrayIcon = nullptr;  // while the tray icon is on
  platform::TPopupMenu* TrayIconMenu;
  platform::TMenuItem* IconExit;       // closes the program without asking
  platform::TMenuItem* iconRestore;    // brings the window back
  platform::TMenuItem* iconExitMenu;   // just closes the menu
  platform::TMenuItem* iconTabulator;  // the calculator on its own; disabled while it runs

  // Adds the tray icon when it is on. A desktop without a tray turns the
  // tray options off, so that the window stays reachable.
  void AddTrayIcon();
  void RemoveTrayIcon();
  // Captions of the tray menu (before it opens).
  void TrayIconMenuPopup(platform::TObject* Sender);
  void TrayIconMenuClick(platform::TObject* Sender);
  // Brings the program's window back from the tray or the task bar.
  void RestoreFromTray();

  // --- Commands and keys (mainscrn_keys.cpp)
  // The event command of the menu items FileMake, FileEdit, FileClone,
  // FileZip, PrintCheck, EditOldEvent, EditDeleteTag, ViewDay, ViewJobs and
  // ViewToDo; for any other Sender the command of `key` (RunEventCommand).
  // False when its entry test refused it.
  bool FileMakeEditClick(platform::TObject* Sender, char key = 0);
  // Runs the command of the letter `typed`; Sender is the control that
  // received the key, or the window.
  void DoCommandKey(platform::TObject* Sender, char typed);
  // Edit / Recurring events: the list of recurring events to pick one from.
  void EditRecursClick(platform::TObject* Sender);
  // The new-event button (a new event on the selected day); the phone
  // list's new button makes a new phone card.
  void NewBtnClick(platform::TObject* Sender);
  // The project button: the project cards.
  void ProjBtnClick(platform::TObject* Sender);
  // The edit button: the selected day-list line's event when exactly one is
  // selected, else the day screen to pick the event to edit.
  void oldBtnClick(platform::TObject* Sender);
  // The to-do button: the to-do list in the day screen.
  void ToDoBtnClick(platform::TObject* Sender);
  // A typed character of the window, the day list, the phone list, the key
  // catchers and the day-list buttons: its command (not Enter, which the
  // key-down handler takes).
  void MonthScreenKeyPress(platform::TObject* Sender, char& Key);
  // A key down in the window and its lists, memo and buttons: the key table.
  void MonthScreenKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  // Tags the selected events of the day list for deletion.
  void DelPressed(platform::TObject* Sender);
  // The begin and end time of a new event from the selected day-list lines.
  void PresetTimesFromSelection();
  // --- Menu and button commands (mainscrn_handlers.cpp)
  // Each command that opens a form shows it with the day list in the busy
  // colour and the toolbar off, inside the error guard, and puts the window
  // back afterwards (RunMenuForm).
  void RunMenuForm(const std::function<void()>& show);
  // Inverts the toolbar buttons' Enabled state (the Schedule, Log and ledger
  // buttons go off; SetFileBtns brings them back).
  void ToggleToolbarButtons();
  // The shown month painted again from the files.
  void RepaintShownMonth();
  // The schedule / log / general-ledger switch (Log and GenLedger menus, and
  // the three buttons and the keys with the letter they give SwitchFiles).
  void FileSwitchClick(platform::TObject* Sender);
  void SwitchFiles(platform::TObject* Sender, char key);
  void ScheduleBtnClick(platform::TObject* Sender);
  void logBtnClick(platform::TObject* Sender);
  void GenLdgrBtnClick(platform::TObject* Sender);
  void EditConfigurationClick(platform::TObject* Sender);
  void EditTemplateClick(platform::TObject* Sender);
  // Card pick list, card editor and a card's plan.
  void PrjctEditClick(platform::TObject* Sender);
  void EditPlanClick(platform::TObject* Sender);
  void OpenCardEditing(platform::TObject* Sender);
  // The phone book or the payees, then the card commands.
  void DatabaseClick(platform::TObject* Sender);
  void MainMenuProjClick(platform::TObject* Sender);
  // Card reports (bills, invoices, lists).
  void PrjctHuntClick(platform::TObject* Sender);
  // The card report for the letter that asked for it (bills, invoices; 0
  // the default report).
  void CardReportFor(platform::TObject* Sender, char key);
  void prjctBillClick(platform::TObject* Sender);
  void billBtnClick(platform::TObject* Sender);
  // The File menu's imports and exports and the drop directory import: the
  // item's command letter goes to FormEntries.ImportExport.
  void FileExchangeClick(platform::TObject* Sender);
  // The search and report dialog (or the quick-locate box).
  void SearchReportClick(platform::TObject* Sender);
  // The dialog when asked by a menu item or the search letter `key`.
  void SearchReport(platform::TObject* Sender, char key);
  void HuntBtnClick(platform::TObject* Sender);
  // The employee the views show (digit keys) or the view filter.
  void ViewEmpClick(platform::TObject* Sender);
  // A digit `key` (or the numeric keypad's, or 192) shows that employee;
  // anything else opens the view filter.
  void ChooseViewPeople(platform::TObject* Sender, char key);
  void ViewWeekClick(platform::TObject* Sender);
  void ViewWorldTimesClick(platform::TObject* Sender);
  void EditIncExpCatClick(platform::TObject* Sender);
  void EditAccountsClick(platform::TObject* Sender);
  // Text-file editors and the text database, through an open dialog.
  void AccessEditor(platform::TObject* Sender);
  void EditFindWordClick(platform::TObject* Sender);
  void ToolChangePWClick(platform::TObject* Sender);
  void ToolsColorsClick(platform::TObject* Sender);
  void DialParamChangeClick(platform::TObject* Sender);
  void CalcBtnClick(platform::TObject* Sender);
  void MsgBtnClick(platform::TObject* Sender);
  void ToolOptionsSwitch(platform::TObject* Sender);
  // File maintenance and the date tools.
  void ToolsDeleteClick(platform::TObject* Sender);
  // The date tool of the letter `key` ('+', '-', the go-to letter) or of
  // the menu item or button Sender.
  void DateTools(platform::TObject* Sender, char key);
  void HelpAboutClick(platform::TObject* Sender);
  void HelpQuickHelpClick(platform::TObject* Sender);
  void HelpTutorialClick(platform::TObject* Sender);
  void FilePrinterSetupClick(platform::TObject* Sender);
  // The project list the event editor asked for (`request`, its result's
  // ProjectListRequest: 1 screen, 2 printer, 3 file; 0 none), run in the card
  // list window as the job order of the item saved; the report criteria it
  // borrows are put back.
  void ShowProjectList(int request);
  // The window's own hands for the steps after the event editor
  // (TakeStepsAfterEdit).
  TAfterEditHands AfterEditHands();
  // The menu items and buttons bound to the handlers above.
  void WireMenuCommands();

  // --- Stopwatch, Suspenses and Restore menus, macros (mainscrn_watch.cpp)
  // The Suspenses menu (its nine items Suspns1 .. suspns9) and the Restore
  // items FileRestore0 .. FileRestore4; the macro chooser's file list.
  platform::TMenuItem* Suspns = nullptr;
  platform::TFileListBox* LetterList = nullptr;
  // The stopwatch button: starts the stopwatch, stops a running one (asking
  // first with "/SW"), lets a paused one run on.
  void WatchBtnClick(platform::TObject* Sender);
  // The right button on the stopwatch: pauses it or lets it run on.
  void ToggleStopwatch();
  // The main timer's stopwatch step: a running stopwatch shows its time.
  void StopwatchTick();
  // The stopwatch, dial and e-mail buttons placed for the stopwatch's state,
  // the stopwatch showing its time.
  void PlaceWatchButtons();
  // The Suspenses menu from the user's parked time slips.
  void FillSuspenseMenu();
  // A Suspenses item: the suspended time slip's item opened in the editor
  // from its month's log, the modes put back afterwards.
  void SuspenseClick(platform::TObject* Sender);
  // The Restore menu from the backup sets there are.
  void FillRestoreMenu();
  // A Restore item: restores its backup set (asking first) and repaints.
  void FileRestore1Click(platform::TObject* Sender);
  // File / Macro and the K key: the list of the macro files to choose one
  // from, or the macros' help page when there is none.
  void FileMacroClick(platform::TObject* Sender);
  // A chosen macro file is played.
  void LetterListDblClick(platform::TObject* Sender);

  // --- Picking with the mouse, the detail box and the day list's mouse
  // (screens/monthpick, detailbox, daylistmouse, timepicks)
  platform::TMemo* eventDetail = nullptr;    // the detail box's lines
  platform::TEdit* HintBox = nullptr;        // the hint over the icon strip
  platform::TLabel* BeginEndTime = nullptr;  // the time range being picked
  // --- Drag and drop (mainscrn_drag.cpp; the rules in screens/dragdrop.h)
  // Over the month picture: the detail box goes; near the small calendars
  // they show.
  void MonthScreenImageDragOver(platform::TObject* Sender, platform::TObject* Source, int X, int Y,
                                platform::TDragState State, bool& Accept);
  // Dropped on a day cell (the event to that day) or on the hour band (the
  // event, or a new event for a phone card, at that time).
  void MonthScreenImageDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  // Dropped on a line of the partitioned day list: at the line's time.
  void DailyListBoxDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  // Dropped on a day of a small month calendar.
  void nextMoClndrDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  // Dropped on the delete button: the event's delete tag toggled.
  void delBtnDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  // Dropped on the edit button: the dropped event opened as a double click
  // on the day list (split states) or the month picture (full month) opens it.
  void oldBtnDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  // The delete button: the selected line's delete tag toggled, or the delete
  // command's day screen.
  void delBtnClick(platform::TObject* Sender);
  // The end of a drag from the lists and pictures, and from the phone list.
  void DailyListBoxEndDrag(platform::TObject* Sender, platform::TObject* Target, int X, int Y);
  void PhoneListEndDrag(platform::TObject* Sender, platform::TObject* Target, int X, int Y);
  // A double click on a small calendar makes a new event.
  void lastMoClndrDblClick(platform::TObject* Sender);
  // Edit / Move Events: the selected day-list events to a date asked for.
  void EditMoveEventsClick(platform::TObject* Sender);

  // --- The event clipboard and the day list's pop-up menu (mainscrn_clip.cpp)
  platform::TMenuItem *PopMenuEdit = nullptr, *PopMenuDelete = nullptr, *PopMenuZip = nullptr,
                      *PopMenuClone = nullptr, *popMenuHighlight = nullptr, *PopMenuStrikeOut = nullptr,
                      *N19 = nullptr, *PopMenuProject = nullptr, *N18 = nullptr, *PopMenuHelp = nullptr;
  // Shift+Delete or Shift+Insert reached the memo, which cuts or pastes by
  // itself; the memo's one-step undo: where the last cut or paste began and
  // its length (negative for a cut).
  bool ClipKeyPending = false;
  int EditUndoStart = 0;
  int EditUndoLength = 0;
  // Alt+Backspace in the memo: undoes its last cut or paste (and redoes it).
  void MemoUndoStep();
  // Edit / Copy and Cut: the selected day-list events into the event
  // clipboard (a cut tags them deleted) and their lines as text on the
  // desktop's clipboard; in the memo its selection. Edit / Paste: copies of
  // the clipboard's events on the selected day (refused in the log), or the
  // clipboard's text into the memo. Each change needs the write permission.
  void EditCopyClick(platform::TObject* Sender);
  void EditCutClick(platform::TObject* Sender);
  void EditPasteClick(platform::TObject* Sender);
  // Copies of the clipboard's events on the selected day, at the time of
  // the one selected line of the focused day list.
  void PasteEventClipboard();
  // The pop-up menu's items for the picked event (WriterState.SelectedRecNum).
  void PopMenuPopup(platform::TObject* Sender);
  // Zip to the log, clone (through the editor) and highlight.
  void PopMenuCloneClick(platform::TObject* Sender);
  // Strike-out or highlight toggled, under the event file's record lock and
  // the calendar lock.
  void PopMenuStrikeOutClick(platform::TObject* Sender);
  // The event's project card.
  void PopMenuProjectClick(platform::TObject* Sender);
  void PopMenuHelpClick(platform::TObject* Sender);
  // --- The phone list pane (mainscrn_phone.cpp)
  platform::TSpeedButton *dialBtn = nullptr, *emailBtn = nullptr;  // on the toolbar, shown for a number or address
  int32_t LastPhoneRecNum = 0;  // the last record number of the card file listed
  TCardRecord PhoneCard;        // the card whose details are shown (empty when none is)
  std::string PhoneNoteText;    // the note of the card whose details are shown
  TEmailMark EmailBody;         // the e-mail text marked in that note
  int PhoneDetailColumn = 0;    // the detail list's character column of the last double click (from 0)
  // Fills the phone list from the phone book (or the project cards when the
  // phone book is not linked): every card, or with a search text the cards
  // whose fields or note lines hold it; the new-entry line first.
  void GetPhoneNums();
  // The details of the card picked (or the pane put back when none is).
  void PhoneListClick(platform::TObject* Sender);
  // The card editor on the card picked, on a new card from the new-entry
  // line or the new button; the list refilled afterwards when cards changed.
  void phoneListDblClick(platform::TObject* Sender);
  void PhoneListEnter(platform::TObject* Sender);
  void PhoneListBoxEnter(platform::TObject* Sender);
  // Leaving the pane puts it back to its narrow place and empties the search.
  void PhoneListExit(platform::TObject* Sender);
  void PhoneListKeyKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void PhoneListKeyExit(platform::TObject* Sender);
  // Acts on the detail line's text from the word under the pointer (a
  // number is dialled, an address mailed or opened after the user agrees).
  void PhoneListMemoDblClick(platform::TObject* Sender);
  // The dial and e-mail buttons for the number or address in view.
  void UpdateContactButtons();
  void dialBtnClick(platform::TObject* Sender);
  void emailBtnClick(platform::TObject* Sender);
  // Edit/Copy from the phone list: the letter forms (*.DAR) to merge the
  // card into, or, when there are none, the window's image on the clipboard.
  void ShowLetterList();
  void HideLetterList();

  // --- The memo pane and the quick locate (mainscrn_memo.cpp)
  bool MemoKeepEdited = false;  // the size buttons were used: entering the memo again keeps its edit
  void MemoEnter(platform::TObject* Sender);
  // Leaving the memo saves it (asking first about an edit typed since it
  // was entered), unless a memo search is under way.
  void MemoExit(platform::TObject* Sender);
  // Acts on the word or quoted text at the caret (opened or mailed after the
  // user agrees, a number dialled; a program is never run).
  void MemoDblClick(platform::TObject* Sender);
  // The memo box between its normal place and enlarged over the calendar.
  void ExpandShrinkMemo();
  void MemoUpBtnClick(platform::TObject* Sender);
  // The memo pane on or off (stored with the personal settings).
  void memobtnClick(platform::TObject* Sender);
  // The memo shown enlarged (the memo key), even when the pane is off.
  void OpenMemoPane();
  void MemoLocateKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void MemoLocateExit(platform::TObject* Sender);
  // Selects the next place of the memo search box's word in the memo.
  void FindWordInMemo();
  // The search key in the memo: the search goes on, or the search box takes
  // the focus when it is empty.
  void MemoSearchKey();
  // The quick-locate box takes the focus (the dial and e-mail buttons make room).
  void FocusQuickLocate();
  void QuickLocateEnter(platform::TObject* Sender);
  void QuickLocateExit(platform::TObject* Sender);
  void QuickLocateKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  // Lists every event whose description holds the quick-locate word in the
  // listing window; the search criteria are the user's own again afterwards.
  void QuickLocateSearch();

  // --- Printing and pictures of the window (mainscrn_print.cpp)
  // Prints the window as it is seen.
  void FilePrintClick(platform::TObject* Sender);
  // Saves the window as a picture file the user names (asking before an
  // existing file is replaced).
  void FileScreenToFileClick(platform::TObject* Sender);
  // Prints the selected day's year (FilePrintYear) or half year (any other
  // sender) as month grids on one sheet, painted in black on white. The
  // colours, the screen state, the selected day, the printer's orientation
  // and the controls are put back from memory afterwards, also when the
  // print fails; the user's stored settings are never written meanwhile.
  void FilePrintYearClick(platform::TObject* Sender);

  // The strip over the day list: the hour ruler and the day's busy quarter
  // hours (the ledger balances in general-ledger mode).
  void PaintDayListStrip();

 private:
  // The letter of the last command typed on the window (the employee prefix
  // letter makes the digit typed next choose the employee shown).
  char lastCommandKey_ = 0;
  // The start-up layout of the window (mode 1 before the core start-up,
  // mode 2 after it, with the user's stored bounds).
  void StartLayout(int mode);
  void BuildMainMenu();
  void BuildControls();
  // The tool buttons show their pictures from the program directory.
  void ShowToolPictures();
  void ApplyRules();
  void PlaceToolbar();
  void PlaceHeader();
  void ApplyPanes();
  void PaintFrameAndGrid();
  void PaintSmallCalendars();
  void CompactLayout();
  void DrawDayListIcons(const TPersonalConfig& pc);
  void WireSwitches();
  // The month view's navigation: the selected day moved (whole days, a
  // month or today) and the view repainted; the Up/Down and Today buttons.
  void WireMonthView();
  // The Suspenses and Restore menus' items and the macro chooser's list.
  void BuildWatchMenus();
  // The phone list pane's handlers and its dial and e-mail buttons.
  void WirePhonePane();
  // The memo pane's and the quick-locate box's handlers.
  void WireMemoPane();
  // The print and picture menu items.
  void WirePrinting();
  // The control or menu item of that name, or nullptr.
  platform::TControl* FindControl(std::string_view name) const;
  int lastMacroIndex_ = 0;  // the macro chooser's line of the macro played last
  void UpDnBtnClick(platform::TObject* Sender);
  void TodayBtnClick(platform::TObject* Sender);
  void ApplyCompactSwitch(const TCompactSwitch& s);
  void LeaveCompactLayout();
  void DrawSmallCalendar(platform::TImage* image, TSmallCal which);
  std::map<std::string, platform::TControl*, std::less<>> controls_;
  template <class C>
  C* Make(const char* name, platform::TWinControl* parent);
  // The window tracking of each tick: follows moves and resizes, keeps the
  // design proportion and stores the bounds.
  void TrackTick();
  bool shownOnce_ = false;
  bool closed_ = false;      // FormClose has run
  int64_t importProgressPainted_ = 0;  // when the import's progress line was last painted
  bool noQuestions_ = false;  // the close asks nothing
  // The key handlers on the window's lists, memos and buttons.
  void WireKeys();
  // Drag and drop (mainscrn_drag.cpp): the handlers bound.
  void WireDragDrop();
  // The editor on a dropped event whose people are busy at the new place;
  // false when it was cancelled.
  bool DropConflictEditor();
  // The cells of the days a drop changed (those of the shown month, each
  // once), or the whole month, painted again.
  void RepaintDropDays(const std::vector<int32_t>& changed, bool wholeMonth);
  // The pop-up menu's items and the Edit menu's clipboard commands bound
  // (mainscrn_clip.cpp).
  void BuildDayPopup();
  // The event commands act on the day list (it or a key catcher has the
  // focus and lines are selected); its selected events, and the text the
  // selected lines show.
  bool DayListMeant() const;
  std::vector<int32_t> SelectedDayListRecNums() const;
  std::vector<std::string> SelectedDayListTexts() const;
  // Shift+Delete or Shift+Insert typed in the memo (`Sender` is the control
  // that got the key).
  bool ShiftKeyInMemo(platform::TObject* Sender) const;
  // The main timer's steps (mainscrn_timer.cpp).
  void TimerClock();
  void TimerRollOver();
  void TimerQueuedCommand();
  void TimerSignalFile();
  void TimerNoticeFile();
  void TimerFirstRunOrAlarm();
  void TimerCardImport();
  void TimerEventImport();
  void TimerSync();
  void TimerStartMacro();
  void TimerCalculatorTotal();
  void TimerTrayFlash();
  TDayListFill dayListFill_;  // the day list's lines of the last fill
  void DrawSelectionFrame(int column, int row, platform::TColor color);
  void PaintDateTitle();
  int CellAtPixel(int x, int y, int& column, int& row) const;
};

// The main window while it exists.
extern TMonthScreen* MonthScreen;

// The files File / Copy Main Database copies, in order, for the selected
// day: the schedule set, the log sets of the day's month and the month
// before, the three card sets, the accounts and categories, the user's and
// the office's configuration and the memo of the user `user`.
std::vector<std::string> MainDatabaseFiles(int selectedDay, std::string_view user);

// Copies one file of the data directory (its name, or "PROJNOTE/" and a
// note file's name) to the second data directory: the copy is written under
// a temporary name there and renamed over the old file, so a copy that fails
// leaves the old file whole. A file the data directory does not hold is
// skipped.
platform::IoStatus CopyFileToSecondDataDir(std::string_view fileName);

// Sets a control's bounds to `b`.
void Place(platform::TControl* c, const TBounds& b);

// Tells the user that another window of the program is still open (and,
// when known, which ones by their bits).
void ShowOpenScreensNotice();
// Tells the user that the chosen line has no item behind it.
void ShowNoRecordNotice();
// Runs `show` (a form shown modally, a form made): an error whose text
// contains the open-window text (numbered text 1886) shows that notice,
// any other error is dropped, so no error leaves a handler.
void RunGuarded(const std::function<void()>& show);

// ---------------------------------------------------------------------------
// The program body

// The single start per user and display: true when this copy may run.
// Otherwise "Calvenor is already running." is shown and the copy must
// end without a window (the running copy is not told).
bool ClaimSingleStart(platform::SingleInstance& instance, std::string_view dir = {});

// The program keeps to the tray: a tray icon with the start in the tray.
bool TrayMode();

// Creates the main window (running the start-up) and shows it, then the
// other windows that live as long as the program. From then on a request
// from outside to end the program closes the main window without questions.
void CreateProgramWindows();

}  // namespace calvenor
