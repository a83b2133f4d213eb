#pragma once
// The office board window, TBulBrd (form BulBrd): the message board (new
// messages above, sent and read ones below) or the in/out board (one line per
// employee), with the announcement memo on top and a painted heading. The
// main window shows it modally, in the mode BoardMode names; the window's
// commands open the entry form (office/boardentryform.h) for a line, sign
// people in and out, hide and delete messages and print the list.
//
// The rules of the window are plain routines here: which command a key
// means, where the window goes, which sort order a heading click picks,
// how a printed page is laid out. The window calls them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/windowplace.h"
#include "office/boardlist.h"
#include "office/inout.h"
#include "platform/forms.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Keys

// Where a key was pressed.
enum class TBoardKeyPlace { kForm, kList, kOldList, kWho, kMemo };

struct TBoardKeyInput {
  uint16_t Key = 0;
  platform::TShiftState Shift;
  TBoardKeyPlace Place = TBoardKeyPlace::kForm;
  bool InOut = false;
  bool ArchiveView = false;
  bool TypeAhead = false;        // "/SS"
  bool MemoEnlarged = false;
  bool WorkClockOn = true;       // "/WC"
  bool AutoArchive = false;      // the office keeps an archive
  bool LineReady = false;        // the list has a current line and exactly one selected
};

enum class TBoardKeyAction {
  kNone,
  kFocusNext,          // Enter in the type-ahead box
  kOpenLine,           // Enter on a line: as a double-click
  kToggleDeletedView,  // Ctrl+Delete in a list
  kDeleteLine,         // Delete in a list: remove the line (after asking for another's)
  kHideDial,           // Up, Down, PageUp, PageDown in a list
  kTypeAhead,          // a letter on the in/out board with "/SS": the type-ahead box
  kWhoCancel,          // Esc in the type-ahead box
  kMemoExit,           // Esc with the memo enlarged
  kToggleShowAll,      // Ctrl+A on the in/out board
  kToggleBlankEntries, // Alt+A on the in/out board
  kWorkClock,          // Ctrl+W, Ctrl+T, Ctrl+C on the in/out board
  kPrint,              // Print Screen, or Ctrl with the print letter
  kToggleArchive,      // Ctrl+A on the message board of an office that archives
  kSignInOut,          // Ctrl with the in/out board's letter: the user signs himself out or in
  kNewEntry,           // the new-entry letter (not from a list or the memo), or Ctrl with the message board's letter
};

// The command of a key, the first matching row of the board's key table.
// The letters of new entries, printing and the two boards come from the
// texts (261, 720, 721, 610, 611).
TBoardKeyAction BoardKeyAction(const TBoardKeyInput& in);

// The sort order a click on the heading picks (message board): within the
// column-heading band (y 81 to 99) x below 75 the subject (2), x 456 to 565
// the date (1), x from 566 the sender (3); 0 elsewhere.
int BoardHeadingSortOrder(int x, int y);

// ---------------------------------------------------------------------------
// Place and size

struct TBoardPlaceInput {
  double Scale = 1.0;
  int DeskLeft = 0, DeskTop = 0, DeskWidth = 640, DeskHeight = 480;
  int FontHeightExtra = 0, FrameHeightExtra = 8;
  TWindowPlace Stored{};  // the place kept; left 0 = none kept
  bool Compact = false;
  int AreaLeft = 0, AreaTop = 0, AreaWidth = 640, AreaHeight = 480;
};
struct TBoardPlace {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
// Where the window goes when it is shown: the place the user left it (a
// stored left other than 0), else centred over the main window at the
// designed width; in the compact window the form area's middle column.
TBoardPlace BoardWindowPlace(const TBoardPlaceInput& in);

// rnd(x): to the nearest integer, halves to even.
int RoundHalfEven(double x);

// ---------------------------------------------------------------------------
// The window

class TBulBrd : public platform::TForm {
 public:
  explicit TBulBrd(platform::TComponent* AOwner);
  ~TBulBrd() override;

  platform::TPaintBox* BulBrdInfo;
  platform::TMemo* Memo;
  platform::TListBox* BBSlist;
  platform::TListBox* BBSoldList;
  platform::TLabel* Label1;
  platform::TButton* OutBtn;
  platform::TButton* MsgBtn;
  platform::TButton* DelBtn;
  platform::TButton* dialBtn;
  platform::TButton* WorkClockBtn;
  platform::TButton* OKbtn;
  platform::TEdit* QuickLocate;
  platform::TGroupBox* WhoBox;
  platform::TEdit* Who;
  platform::TLabel* PersMemoHint;
  platform::TMainMenu* MenuBar;
  platform::TMenuItem* BBSPrint;
  platform::TMenuItem* BBSPrintDetail;
  platform::TMenuItem* BBSsearch;
  platform::TMenuItem* BBSfind;
  platform::TMenuItem* BBShelp;
  platform::TTimer* Timer1;
  platform::TTimer* Timer2;
  platform::TTimer* AlertTimer;  // spaces the repeats of the new-message alert

  // The window's state.
  double BoardScale = 1.0;
  int BoardWidth = 636;
  bool BoardPrinting = false;
  bool BoardMemoSmall = true;
  int32_t HotItemIndex = -1;
  bool EventPicked = false;
  bool BoardDeleteRequest = false;
  bool BoardDeleteAsk = false;
  bool QuickFindRunning = false;
  bool DeletedView = false;
  bool ShowAll = true;
  bool BlankEntries = true;
  int SortOrder = 1;
  std::string SearchWord;
  bool EmployeeWarningShown = false;  // the empty employee table was pointed out since the window opened

  void FormShow(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void PaintBoardHeading();
  void BBSlistDrawItem(platform::TWinControl* Control, int Index, const platform::TRect& Rect,
                       platform::TOwnerDrawState State);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  // The character a key types: the one that opens the type-ahead box goes
  // into it.
  void KeyPress(platform::TObject* Sender, char& Key);
  void BBSlistDblClick(platform::TObject* Sender);
  void BBSoldListDblClick(platform::TObject* Sender);
  void BBSlistMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                        int Y);
  void BBSlistDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  void BBSlistEndDrag(platform::TObject* Sender, platform::TObject* Target, int X, int Y);
  void OutBtnDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  void DelBtnDragDrop(platform::TObject* Sender, platform::TObject* Source, int X, int Y);
  void OutBtnClick(platform::TObject* Sender);
  void WorkClockBtnClick(platform::TObject* Sender);
  void dialBtnClick(platform::TObject* Sender);
  void SwitchClick(platform::TObject* Sender);
  void BBShelpClick(platform::TObject* Sender);
  void BBSfindClick(platform::TObject* Sender);
  void BBSPrintDetailClick(platform::TObject* Sender);
  void WhoExit(platform::TObject* Sender);
  void BulBrdInfoMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                         int Y);
  void Timer1Timer(platform::TObject* Sender);
  void Timer2Timer(platform::TObject* Sender);
  void QuickLocateKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void MemoExit();
  void MemoDblClick(platform::TObject* Sender);
  void BBSlistMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
  void BBSlistKeyUp(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  // A signal letter for the open window: "M" shows the messages (an in/out
  // board switches over) and reloads them; "B" reloads the announcement
  // unless the user is editing it.
  void Signalled(bool message, bool announcement);
  // The new-message alert: the user's alarm sound (or a beep when it is not
  // there) as many times as his alarm beeps. Each sound plays to its end and
  // the next begins as many whole seconds after it, and one more, as it
  // played; a beep every half second. It plays on when the window closes.
  void PlayBoardAlert();

  // Rebuilds both lists from the board files.
  void FillBoardLists();
  // The record or slot number of line i of a list; -1 when none.
  int32_t LineNumber(platform::TListBox* list, int i) const;
  bool LineMarkedX(platform::TListBox* list, int i) const;
  // The employee's name on an in/out line (its first 23 characters, trimmed).
  std::string LineName(platform::TListBox* list, int i) const;

 private:
  void LayOut();
  void PaintHeadingOn(platform::TCanvas* c, bool printer, int pageWidth, int pageHeight, int page);
  void OpenLoop(platform::TListBox* list, int32_t n);
  bool LineReady(platform::TListBox* list) const;
  void SelectOnly(platform::TListBox* list, int i);
  void SetDialFrom(platform::TListBox* list, int i);
  void UpdateOutButtonFor(int n);
  TBoardView View() const;

  void PlayNextAlert();

  std::vector<TBoardLine> upper_, lower_;
  TBoardFileAges ages_;
  bool shownOnce_ = false;
  bool typeAheadKey_ = false;  // the key down opens the type-ahead box with what it types
  TOutButtonState clock_;      // the user's work clock, as the out button last read it
  std::string alertSound_;     // the sound of the alert being played; empty: beeps
  int alertPlaysLeft_ = 0;
  int64_t alertStartMs_ = -1;  // when the sound playing now began; -1: none
  int64_t alertEndMs_ = -1;    // when it ended; -1: still playing
  static constexpr int kAlertWatchMs = 100;
};

// Set by the main window when a message signal opens the board: the board
// plays its new-message alert on its next tick.
extern bool BoardAlertPending;

// The step of the board's timer that runs also while the window is not
// shown (the main window's timer calls it): with "/SX" the user is marked
// present on the in/out board once, shortly after the start.
void BoardSignInAtStart();

// Shows the board window modally in the mode BoardMode names: one window
// for the whole run, made at its first showing, whose timers go on while it
// is hidden.
void ShowBoardWindow();

// Passes the main window's signal letters to the board window when it is
// open (TBulBrd::Signalled); nothing otherwise.
void BoardWindowSignalled(bool message, bool announcement);

}  // namespace calvenor
