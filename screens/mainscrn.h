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
// FormClose (the memo is saved, the data set is copied to the second data
// directory when the office's data directory is in use and one is set up,
// and with "/SX" the user is signed out on the in/out board) and then
// FormDestroy. When the program is asked to end from outside (SIGTERM,
// SIGHUP, the desktop session ending) the window closes the same way
// without asking anything (CloseWithoutQuestions).
//
// The month view, the menus and buttons, the tray icon and the rest of the
// timer's steps are the calendar screens' own work and come with them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/forms.h"
#include "platform/instance.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"
#include "platform/trayicon.h"
#include "platform/menus.h"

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
// The office board works as a window of its own (0: opened from here).
extern bool BoardIsMainWindow;

// What the main window uses of the folders beside this one (configuration
// and exchange, the office board); the program body fills them. Left empty,
// the step is skipped.
struct TMainWindowLinks {
  // Copies one file of the data directory (its name, or "PROJNOTE/" and a
  // note file's name) to the second data directory.
  std::function<void(std::string_view fileName)> CopyToSecondDataDir;
  // The office board signs the user of employee slot `slot` out.
  std::function<void(int slot)> OutmarkOnExit;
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
  // File / Copy Main Database: copies the data set to the second data
  // directory under the locks SCHED, LOG, PROJ, ACCT and CFGMAIN.
  void FileCopyMainClick(platform::TObject* Sender);
  // Ends the window: the start-up notice, if still there, goes with it.
  void FormDestroy(platform::TObject* Sender);

  // Saves the memo pane (the memo pane comes with the calendar screens).
  void SaveMemo();

  // --- The menus (mainscrn_menus.cpp)
  platform::TMainMenu* MainMenu1 = nullptr;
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

 private:
  void PlaceWindow(bool stored);
  void BuildMainMenu();
  // The window tracking of each tick: follows moves and resizes, keeps the
  // design proportion and stores the bounds.
  void TrackTick();
  bool shownOnce_ = false;
  bool closed_ = false;      // FormClose has run
  bool noQuestions_ = false;  // the close asks nothing
};

// The main window while it exists.
extern TMonthScreen* MonthScreen;

// The files File / Copy Main Database copies, in order, for the selected
// day: the schedule set, the log sets of the day's month and the month
// before, the three card sets, the accounts and categories, the user's and
// the office's configuration and the user's memo.
std::vector<std::string> MainDatabaseFiles(int selectedDay);

// Copies one file of the data directory (its name, or "PROJNOTE/" and a
// note file's name) to the second data directory: the copy is written under
// a temporary name there and renamed over the old file, so a copy that fails
// leaves the old file whole. A file the data directory does not hold is
// skipped.
platform::IoStatus CopyFileToSecondDataDir(std::string_view fileName);

// ---------------------------------------------------------------------------
// The program body

// The single start per user and display: true when this copy may run.
// Otherwise "Calvenor is already running." is shown and the copy must
// end without a window (the running copy is not told).
bool ClaimSingleStart(platform::SingleInstance& instance, std::string_view dir = {});

// Creates the main window (running the start-up) and shows it, then the
// other windows that live as long as the program. From then on a request
// from outside to end the program closes the main window without questions.
void CreateProgramWindows();

}  // namespace calvenor
