#pragma once
// The sign-in and password dialog TPWDlg, and the small text-entry dialog of
// the find commands: one modal form whose purpose the caller chooses through
// the shared variables below before creating it.
//
//   sign-in        SignInMode: the user types his initials; they must be an
//                  employee's or the main user's (any initials while a new
//                  configuration is set up) and are letters and digits only
//   password check PWDlgMode 0 with a password stored: only the right
//                  password lets the program go on (FatalStop otherwise)
//   password change PasswordChangeRequested: old password, new password,
//                  done; an empty new password may turn asking off
//   text entry     PWDlgMode 1, 2, 4 or 5: a search text of at most 15
//                  characters into WorkstationInfo.SearchText; a leading "&"
//                  (or the "whole text" choice of mode 5) sets WholeTextSearch
//
// The dialog shows itself modally while it is being created: when
// CreateForm<TPWDlg> returns it has been closed again, and the caller frees
// it and reads the results (RunPWDlg does both). The routines at the end
// wrap the four uses.
//
// What is typed never goes to the trace log: passwords are kept only as a
// hash (core/password.h), and the entry field is emptied after every
// password pass.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The dialog's shared variables

// PWDlgMode values.
inline constexpr int16_t kPWDlgPassword = 0;     // sign-in, password check or change
inline constexpr int16_t kPWDlgQuickLocate = 1;  // quick-locate text
inline constexpr int16_t kPWDlgFindText = 2;     // find text (memos, notes, format files)
inline constexpr int16_t kPWDlgBoardFind = 4;    // office board find
inline constexpr int16_t kPWDlgInfobaseFind = 5; // text-database quick search

// Longest entry of the text modes and of the initials.
inline constexpr int kSearchTextMaxLength = 15;
inline constexpr int kInitialsMaxLength = 3;

extern bool SignInMode;               // set around the sign-in: the dialog asks for initials
extern int16_t PWDlgMode;             // 0 password; 1, 2, 4, 5 text entry (above)
extern bool PasswordChangeRequested;  // the caller asks for a change; cleared when the dialog closes
// The dialog's step: 1 old password asked, 2 new password asked (or the
// password check), 3 change done, 4 initials accepted.
extern int PasswordStep;
extern bool PasswordCheckPending;     // a stored password must be given: cancelling stops the program
// Set around a check of the password while the program runs (RecheckPassword):
// the answer is the dialog's own and never stops the program.
extern bool PasswordRecheck;
extern bool PasswordDialogClosed;     // true while the dialog is not showing
// Result of the text modes: the search runs beyond the titles (the whole
// text). True at program start.
extern bool WholeTextSearch;

// ---------------------------------------------------------------------------
// The routines behind the dialog (usable without it)

// True for initials made of 1 to 3 letters (A-Z, a-z) and digits only.
bool InitialsWellFormed(std::string_view initials);

// True when upper-case `initials` may sign in: one of the 50 employees'
// initials, the main user's, or any initials while SetupMode is set.
bool InitialsMaySignIn(std::string_view initials);

// The message for initials that may not sign in: texts 556 and 2023, the
// main user's initials, text 2024.
std::string UnknownInitialsText();

// Where the dialog of `width` x `height` (outer size) is placed: with small
// dialogs (switch "/PD") at TPersonalConfig.ScreenLeft, below the compact
// main window (TPersonalConfig.ScreenHeightLimit); otherwise centred on the
// main window's stored place, never left of or above the screen, or on the
// screen's `workArea` while no place is stored.
platform::TPoint PWDlgPlace(int width, int height, const platform::TRect& workArea);

// Stores the result of a text mode: the trimmed, upper-case `entry`, with
// an "&" put in front when `wholeTextChosen` (and it is not empty); a
// leading "&" then sets WholeTextSearch and is dropped, otherwise
// WholeTextSearch is cleared. The text, cut to 15, goes into
// Records.WorkstationInfo.SearchText.
void StoreSearchText(std::string_view entry, bool wholeTextChosen);

// ---------------------------------------------------------------------------
// The form

class TPWDlg : public platform::TForm {
 public:
  explicit TPWDlg(platform::TComponent* AOwner);

  platform::TLabel* Label1;      // the prompt
  platform::TEdit* PasWrd;       // the entry
  platform::TRadioButton* ChoiceBtn1;  // mode 5: the titles only
  platform::TRadioButton* ChoiceBtn2;  // mode 5: the whole text
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;
  platform::TLabel* Label2;      // kept hidden
  platform::TLabel* Label3;      // kept hidden
  platform::TLabel* Label4;      // kept hidden
  platform::TButton* Button1;    // kept hidden, no size

  // Shows the dialog modally (it is created to be shown).
  void FormCreate(platform::TObject* Sender);
  // Sets the dialog up for its purpose, places it and focuses the entry.
  void FormShow(platform::TObject* Sender);
  // OK, Enter and Cancel: one pass of the dialog's steps.
  void OKBtnClick(platform::TObject* Sender);
  // Enter anywhere in the dialog runs OKBtnClick.
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  // While signing in, the entry takes letters and digits only.
  void PasWrdKeyPress(platform::TObject* Sender, char& Key);
  // A click on either choice returns the focus to the entry.
  void ChoiceBtnClick(platform::TObject* Sender);
  // Marks the dialog closed; a dialog closed without OK or Cancel (by its
  // window frame) counts as cancelled.
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);

  // True when a text mode ended with OK (the search text was stored).
  bool TextEntered() const { return textEntered_; }
  // True when the password check ended with the right password.
  bool PasswordGiven() const { return passwordGiven_; }

 private:
  void Finish(platform::TModalResult result);
  void CancelPass();
  void SignInPass(const std::string& entry);
  void PasswordPass(const std::string& entry);
  void NewPasswordPass(const std::string& entry);
  void AskOldPassword();

  bool finished_ = false;
  bool textEntered_ = false;
  bool passwordGiven_ = false;
};

// Creates the dialog (which shows itself) and frees it. For the text modes,
// true when the user ended it with OK; otherwise true unless FatalStop is
// set.
bool RunPWDlg();

// The sign-in at start-up: forgets the password held in PersonalConfig (the
// record of whoever signs in is read afterwards), asks for the initials and
// leaves them in State.CurrentUserInitials (MainConfig.MainUserInitials
// takes them when it is empty). False when the user cancelled: FatalStop is
// then set.
bool SignIn();

// The password check at start-up (PWDlgMode 0). With a password stored only
// the right one clears FatalStop; without one the user is led to set one.
// False when FatalStop is set afterwards.
bool CheckPasswordAtStart();

// The stored password asked again while the program runs (before a command
// that replaces the office's files): true when the right one was given.
// Unlike the check at start-up it leaves FatalStop alone, which the main
// window's timer reads as the order to end the program.
bool RecheckPassword();

// The change of password from the menus: when the data directory is
// reachable (DataFilesReachable), asks the old password, then the new one.
void ChangePassword();

// A text mode (1, 2, 4, 5): asks for the search text, showing the one in
// WorkstationInfo.SearchText. True when OK stored a new text; PWDlgMode
// keeps `mode` (the caller's search reads it and clears it).
bool AskSearchText(int16_t mode);

}  // namespace calvenor
