#pragma once
// The command letters of the main window, the event command that pairs the
// day screen with the event editor, and what the main window does with the
// keys typed into it.
//
// Most command letters are characters of numbered texts (the first
// character, the second, the one after "&", the last), so they follow the
// texts file; a few are fixed ("A" new event with an alarm, "C" clone, "Z"
// zip, " " new event from a view, "I" text database, 13 show the day).
//
// The event command (RunEventCommand, the main window's FileMakeEditClick)
// runs in passes: the day screen picks an event (for the commands that pick
// one), the event editor shows it or a new one, and the pair repeats while
// the command asks for it: the edit command returns to the day screen after
// every accepted edit, zip, clone and cheque picking after every pass, the
// recurring list to the list of recurring events. A letter the user types in
// the day screen closes it; it is left in Command.QueuedCommandKey and the
// main timer runs it on its next tick.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entries.h"
#include "platform/controls.h"
#include "screens/mainscrn_commands.h"

namespace calvenor {

struct TEditorRequest;
struct TEditorResult;

// ---------------------------------------------------------------------------
// Command letters

struct TCommandLetters {
  char Make = 0;        // text 261, first: make a new event
  char Edit = 0;        // text 262, first: edit an event picked in the day screen
  char Hunt = 0;        // text 263, first: search and report
  char GoTo = 0;        // text 264, first: go to a date (date tools)
  char FreeTime = 0;    // text 265, first: the free-time display of the day list
  char Week = 0;        // text 267, first: week screen
  char Locate = 0;      // text 268, first: the quick-locate box
  char ToDo = 0;        // text 269, first: the to-do list in the day screen
  char Bills = 0;       // text 271, first: bills report
  char Tag = 0;         // text 272, first: tag events for deletion
  char ToDo2 = 0;       // text 273, first: the to-do list again
  char EmpPrefix = 0;   // text 276, first: prefix of the employee digits
  char Invoices = 0;    // text 926, first: invoices report
  char Recurring = 0;   // text 56, second: the list of recurring events
  char Schedule = 0;    // text 104, second (with Ctrl)
  char Log = 0;         // text 105, second (with Ctrl)
  char Ledger = 0;      // text 988, second (with Ctrl)
  char PhoneBook = 0;   // text 1104, after "&" (with Ctrl)
  char Project = 0;     // the office's project term, first (with Ctrl)
  char LocateBox = 0;   // text 1069, second (with Ctrl)
  char Print = 0;       // text 1265, second (with Ctrl)
  char Calculator = 0;  // text 1499, first (with Ctrl)
  char Board = 0;       // text 610, last (with Ctrl)
  char InOut = 0;       // text 611, last (with Ctrl)
  char WorkClock = 0;   // event type name 16, first (with Ctrl): the work-clock view
};

// The letters of the texts loaded now, upper case; 0 where a text is empty.
TCommandLetters CommandLetters();

// The keys a text box or memo of the main window keeps when Ctrl is held:
// the modifier keys themselves (the chord is not made yet), the caret and
// editing keys, and the box's own chords (select all, copy, paste, cut,
// undo). Any other Ctrl key is a command of the window.
bool TextBoxCtrlKey(uint16_t key);

// Ctrl+Alt+Shift+P on an event: under the lock "SCHED" the record `recNum` of
// the schedule `schedPath` is read as it is stored now and, when it has a plan and the user
// may change it, its plan name and plan step are emptied and it is written
// back; its people are told. True when it was written.
bool ClearEventPlan(std::string_view schedPath, int32_t recNum);

// ---------------------------------------------------------------------------
// The event command

// The control that started the event command; for any other sender the
// command's letter decides.
enum class TEventSender {
  kOther, kViewJobs, kViewDay, kFileMake, kFileEdit, kEditOldEvent, kEditDeleteTag, kToolsZip, kFileZip,
  kFileClone, kViewToDo, kPrintCheck,
};

// The forms and window steps the event command calls.
struct TEventCommandLinks {
  std::function<TDayScreenResult(const TDayScreenRequest&)> DayScreen;  // shown modally, answers with its pick
  std::function<TEditorResult(const TEditorRequest&)> Editor;  // the event editor shown modally
  std::function<void()> FreeTimeToggle;  // the day list between events and free time
  std::function<void()> AfterDayScreen;  // the day list's heading painted again
  std::function<void(int request)> ShowProjectList;  // the job list the editor asked for
  std::function<void()> PlaceWatchButtons;           // the stopwatch buttons after each editor
  std::function<void()> SuspensesMenu;   // the Suspenses menu rebuilt after a parked time slip
  std::function<void()> EndOfCommand;    // the day-list icons drawn again
};

// The event command, in its passes (see the top). False when its entry test
// refused it: another screen open, the data directory gone, or no write
// permission, except for showing the day (letter 13).
bool RunEventCommand(TCommandWindow& window, const TEventCommandLinks& links, TEventSender sender, char key);

// ---------------------------------------------------------------------------
// Handlers of other parts of the main window that the keys reach

// Each is set by the part of the window that builds it; until then a key
// that reaches it tells the user that it is not available yet.
struct TMainCommandLinks {
  TEntry<void(platform::TObject*)> ViewWeekClick{"ViewWeekClick"};              // the week screen
  TEntry<void(platform::TObject*)> FocusQuickLocate{"FocusQuickLocate"};        // the quick-locate box
  TEntry<void(platform::TObject*)> OpenCardEditing{"OpenCardEditing"};          // project cards
  TEntry<void(platform::TObject*)> DatabaseClick{"DatabaseClick"};              // phone book cards
  // The commands below take the letter that asked for them (0 for a menu item
  // or button that names its command itself).
  TEntry<void(platform::TObject*, char)> FileSwitchClick{"FileSwitchClick"};    // schedule / log / ledger
  TEntry<void(platform::TObject*, char)> ToolsDeleteClick{"ToolsDeleteClick"};  // the date tools
  TEntry<void(platform::TObject*, char)> SearchReportClick{"SearchReportClick"};  // search and report
  TEntry<void(platform::TObject*, char)> PrjctHuntClick{"PrjctHuntClick"};      // bills and invoices
  TEntry<void(platform::TObject*)> FileMacroClick{"FileMacroClick"};            // the macro chooser
  TEntry<void(platform::TObject*)> MemoPaneKey{"MemoPaneKey"};                  // Alt+M: the memo pane
  TEntry<void(platform::TObject*)> FilePrintClick{"FilePrintClick"};            // print the window
  TEntry<void(platform::TObject*)> CalcBtnClick{"CalcBtnClick"};                // the calculator
  TEntry<void(platform::TObject*)> MsgBtnClick{"MsgBtnClick"};                  // the office board
  TEntry<void(platform::TObject*)> AccessEditor{"AccessEditor"};                // the text database
  TEntry<void(platform::TObject*, char)> ViewEmpClick{"ViewEmpClick"};          // the employee shown
  TEntry<void(platform::TObject*)> DailyListBoxDblClick{"DailyListBoxDblClick"};  // open the day-list line
  TEntry<void(platform::TObject*)> LetterListDblClick{"LetterListDblClick"};    // the letter picked
  TEntry<void(platform::TObject*)> PhoneListDblClick{"PhoneListDblClick"};      // the phone card picked
  TEntry<void(platform::TObject*)> PhoneListMemoDblClick{"PhoneListMemoDblClick"};  // a phone detail line
  TEntry<void(platform::TObject*)> EditCopyClick{"EditCopyClick"};              // copy events
  TEntry<void(platform::TObject*)> EditCutClick{"EditCutClick"};                // cut events
  TEntry<void(platform::TObject*)> EditPasteClick{"EditPasteClick"};            // paste events
  TEntry<void(platform::TObject*)> MemoSearchKey{"MemoSearchKey"};              // Ctrl+locate letter in the memo
  TEntry<void(platform::TObject*)> ExpandShrinkMemo{"ExpandShrinkMemo"};        // the memo pane enlarged or back
  // The delete tag of record `recNum` toggled with mark letter `mark` for
  // day `day`; `several` when more than one line is selected.
  TEntry<void(int32_t recNum, char mark, int32_t day, bool several)> ToggleDeleteTag{"ToggleDeleteTag"};
  // An action of the day list's pop-up menu on its selected event, as the
  // icon strip above the list asks for it: 'Z' zip to the log, 'C' clone,
  // 'S' strike out (done mark), 'H' highlight.
  TEntry<void(char action)> DayListPopAction{"DayListPopAction"};
  // The day list sorted by time, people, project, description or category
  // (0..4), the sort before kept as the second key.
  TEntry<void(int sort)> SortDayList{"SortDayList"};
  // The day list filled again for a day.
  TEntry<void(int32_t day)> FillDayList{"FillDayList"};
  // After the editor: the project list it asked for.
  TEntry<void(int request)> ShowProjectList{"ShowProjectList"};
  // After the editor: the stopwatch buttons placed again.
  TEntry<void()> PlaceWatchButtons{"PlaceWatchButtons"};
  // The Suspenses menu built again from the parked time slips.
  TEntry<void()> FillSuspenseMenu{"FillSuspenseMenu"};
  // The main timer's stopwatch step: the running stopwatch's time shown.
  TEntry<void()> StopwatchTick{"StopwatchTick"};
  // Plays the macro file at `path` into this program's windows.
  TEntry<void(const std::string& path)> RunMacroFile{"RunMacroFile"};
  // The merge with the second data directory: its new and changed events
  // and cards, the memo and configuration files copied back when newer.
  TEntry<void()> SyncSecondDataDir{"SyncSecondDataDir"};
  // The action of the icon under pixel (x, y) of the window on the strip
  // above the day list, on the event WriterState.SelectedRecNum (a click,
  // or an event dropped there).
  TEntry<void(int x, int y)> IconStripAction{"IconStripAction"};
  // Every entry above, in order.
  std::vector<TEntryBase*> All();
};
extern TMainCommandLinks MainCommands;

}  // namespace calvenor
