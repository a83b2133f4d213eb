/*
 * Runs one modal form that serves as sign-in, password check, password change or search entry,
 * depending on shared variables the caller sets beforehand. Creating the form shows it at once:
 * FormShow picks the prompt and the first PasswordStep, and each OK or Enter runs OKBtnClick,
 * which hands the entry to the routine for that purpose and step. Results come back through
 * State.FatalStop, the form's own flags and the search variables, not through the modal result.
 * The wrappers at the end set the variables, create the form, read the outcome and free it, so the
 * mode must be set before creation.
 */
#include "core/pwdlg.h"

#include <algorithm>
#include <exception>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/password.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/keys.h"
#include "platform/scaling.h"

namespace calvenor {

using platform::TObject;

bool SignInMode = false;
int16_t PWDlgMode = kPWDlgPassword;
bool PasswordChangeRequested = false;
int PasswordStep = 0;
bool PasswordCheckPending = false;
bool PasswordRecheck = false;
bool PasswordDialogClosed = true;
bool WholeTextSearch = true;

namespace {

// Plain ranges keep the answer independent of the locale; accented letters are refused.
bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Initials as a table or the typist may hold them, for comparing.
std::string Folded(std::string_view initials) { return UpperCaseStr(TrimStr(initials)); }

// A text mode: any mode but the password mode, unless signing in.
bool TextMode() { return !SignInMode && PWDlgMode != kPWDlgPassword; }

}  // namespace

// ---------------------------------------------------------------------------
// Routines

bool InitialsWellFormed(std::string_view initials) {
  // The empty test is needed because all_of is true for an empty range. "AB1" passes; "ABCD" and
  // "A-B" do not.
  if (initials.empty() || initials.size() > size_t(kInitialsMaxLength)) return false;
  return std::all_of(initials.begin(), initials.end(), IsAsciiLetterOrDigit);
}

bool InitialsMaySignIn(std::string_view initials) {
  const std::string typed = Folded(initials);
  // Blank initials are refused before any comparison, even in SetupMode, because they would
  // otherwise equal an unfilled entry of the employee table.
  if (typed.empty()) return false;
  if (SetupMode) return true;
  for (const auto& employee : MainConfig.EmployeeInitials)
    if (Folded(employee.view()) == typed) return true;
  return Folded(MainConfig.MainUserInitials.view()) == typed;
}

std::string UnknownInitialsText() {
  return calvenor::GetText(556) + calvenor::GetText(2023) + MainConfig.MainUserInitials.str() + calvenor::GetText(2024);
}

platform::TPoint PWDlgPlace(int width, int height, const platform::TRect& workArea) {
  if (Switches.SmallDialogs) return {PersonalConfig.ScreenLeft, PersonalConfig.ScreenHeightLimit};
  // A place counts as missing only when the left edge is 0 and the width is at most 630: a window
  // at left 0 with width 800 is still used for centring.
  const TPersonalConfig& pc = PersonalConfig;
  // No stored place of the main window (the sign-in comes before the user's
  // settings are read, and a new user has none): centred on the screen.
  if (pc.MainWindowLeft == 0 && pc.MainWindowWidth <= 630)
    return {workArea.Left + std::max(0, platform::Trunc((workArea.Width() - width) * 0.5)),
            workArea.Top + std::max(0, platform::Trunc((workArea.Height() - height) * 0.5))};
  // For a 330 wide dialog over a window at left 100 with width 800: (800 - 330) * 0.5 = 235, plus
  // 100 gives 335. Over a window at left 20 with width 200 it gives -65 + 20 = -45, which the
  // return raises to 0.
  const int left = platform::Trunc((pc.MainWindowWidth - width) * 0.5) + pc.MainWindowLeft;
  const int top = platform::Trunc((pc.MainWindowHeight - height) * 0.5) + pc.MainWindowTop;
  return {std::max(0, left), std::max(0, top)};
}

void StoreSearchText(std::string_view entry, bool wholeTextChosen) {
  std::string text = UpperCaseStr(TrimStr(entry));
  // The choice and a typed "&" lead to the same form: "smith" with the choice and "&smith" without
  // it both become "&SMITH", then search text "SMITH" with WholeTextSearch set. A second "&" is
  // not added when both are given.
  if (wholeTextChosen && !text.empty() && text[0] != '&') text.insert(0, 1, '&');
  WholeTextSearch = !text.empty() && text[0] == '&';
  if (WholeTextSearch) text.erase(0, 1);
  Records.WorkstationInfo.SearchText = text;
}

// ---------------------------------------------------------------------------
// The form

TPWDlg::TPWDlg(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("PWDlg");
  SetCaption("Password");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 330, 150);  // client 322 x 119
  // The form sees keys before the focused control does, which lets FormKeyDown handle Enter
  // wherever the focus is.
  SetKeyPreview(true);

  Label1 = new TLabel(this);
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetBounds(8, 8, 141, 71);
  PasWrd = new TEdit(this);
  PasWrd->SetBounds(203, 8, 111, 21);
  ChoiceBtn1 = new TRadioButton(this);
  ChoiceBtn1->SetBounds(203, 36, 111, 17);
  ChoiceBtn2 = new TRadioButton(this);
  ChoiceBtn2->SetBounds(203, 56, 111, 17);
  OKbtn = new TButton(this);
  OKbtn->SetBounds(158, 86, 75, 25);
  OKbtn->SetCaption("OK");
  CancelBtn = new TButton(this);
  CancelBtn->SetBounds(239, 86, 75, 25);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetCancel(true);  // Esc
  Label2 = new TLabel(this);
  Label2->SetBounds(8, 90, 0, 0);
  Label3 = new TLabel(this);
  Label3->SetBounds(8, 90, 0, 0);
  Label4 = new TLabel(this);
  Label4->SetBounds(8, 90, 0, 0);
  Button1 = new TButton(this);
  Button1->SetBounds(0, 0, 0, 0);

  // The handlers are attached after all controls exist, because FormCreate shows the dialog and
  // FormShow then uses those controls.
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  OKbtn->OnClick = [this](TObject* Sender) { OKBtnClick(Sender); };
  // Cancel shares the handler of OK; OKBtnClick tells them apart by Sender.
  CancelBtn->OnClick = [this](TObject* Sender) { OKBtnClick(Sender); };
  PasWrd->OnKeyPress = [this](TObject* Sender, char& Key) { PasWrdKeyPress(Sender, Key); };
  ChoiceBtn1->OnClick = [this](TObject* Sender) { ChoiceBtnClick(Sender); };
  ChoiceBtn2->OnClick = [this](TObject* Sender) { ChoiceBtnClick(Sender); };
}

void TPWDlg::FormCreate(TObject*) { ShowModal(); }

void TPWDlg::FormShow(TObject*) {
  using namespace platform;
  try {
    finished_ = false;
    textEntered_ = false;
    passwordGiven_ = false;
    PasswordDialogClosed = false;
    SetAutoScroll(false);
    const TPoint place = PWDlgPlace(Width(), Height(), Screen()->WorkAreaRect());
    SetBounds(place.X, place.Y, Width(), Height());

    const bool textMode = TextMode();
    const bool stored = PasswordStored();
    // Step 2 fits every purpose except a change with a password stored, which is moved back to
    // step 1 below.
    PasswordStep = 2;
    PasswordCheckPending = false;
    PasWrd->SetMaxLength(textMode ? kSearchTextMaxLength : kPasswordMaxLength);
    // FatalStop is raised before anything is typed, so every way out except the right password
    // leaves it set; PasswordPass lowers it again.
    if (!PasswordChangeRequested && !textMode && !SignInMode && stored) {
      // Only the right password lets the program go on (at start-up).
      if (!PasswordRecheck) State.FatalStop = true;
      PasswordCheckPending = true;
    }

    // The look of the password check is laid down first as the default. The order of the blocks
    // below matters: the one for no stored password can also run in a text mode or at sign-in, and
    // their later blocks then replace its prompt.
    SetCaption(Paths.ProgramTitle.str() + " " + calvenor::GetText(547));
    Label1->SetWidth(187);
    Label1->SetAlignment(taLeftJustify);
    Label1->SetCaption(calvenor::GetText(548));
    PasWrd->SetText("");
    PasWrd->SetPasswordChar('*');
    CancelBtn->SetCaption(calvenor::GetText(344));
    OKbtn->SetCaption(calvenor::GetText(29));
    ChoiceBtn1->SetVisible(false);
    ChoiceBtn2->SetVisible(false);
    Label2->SetVisible(false);
    Label3->SetVisible(false);
    Label4->SetVisible(false);
    Button1->SetVisible(false);
    Button1->SetBounds(Button1->Left(), Button1->Top(), 0, 0);

    if (!stored) {
      // A new password: the user sees what he types.
      Label1->SetCaption(calvenor::GetText(551));
      PasWrd->SetPasswordChar(0);
    } else if (PasswordChangeRequested) {
      Label1->SetCaption(calvenor::GetText(552));
      PasswordStep = 1;
    }

    if (textMode) {
      SetCaption(calvenor::GetText(769));
      // This prompt stays for the quick-locate mode; the other text modes replace it below.
      Label1->SetCaption(State.LogMode ? calvenor::GetText(768) : calvenor::GetText(767));
      if (PWDlgMode == kPWDlgBoardFind) {
        Label1->SetCaption(calvenor::GetText(1492));
      } else if (PWDlgMode == kPWDlgInfobaseFind) {
        Label1->SetCaption(calvenor::GetText(1559));
        Label1->SetAlignment(taRightJustify);
        // The right-aligned prompt ends 8 before the entry: with the constructor's positions, 203
        // - 8 - 8 = 187.
        Label1->SetWidth(PasWrd->Left() - 8 - Label1->Left());
        ChoiceBtn1->SetCaption(calvenor::GetText(1568));
        ChoiceBtn2->SetCaption(calvenor::GetText(1569));
        ChoiceBtn1->SetVisible(true);
        ChoiceBtn2->SetVisible(true);
        // SearchText is kept without its "&", so the scope of the last search is shown through the
        // choice instead.
        if (WholeTextSearch) ChoiceBtn2->SetChecked(true);
        else ChoiceBtn1->SetChecked(true);
      } else if (PWDlgMode == kPWDlgFindText) {
        Label1->SetCaption(calvenor::GetText(1070));
      }
      PasWrd->SetPasswordChar(0);
      PasWrd->SetText(Records.WorkstationInfo.SearchText.str());
    }

    if (SignInMode) {
      PasWrd->SetMaxLength(kInitialsMaxLength);
      PasWrd->SetPasswordChar(0);
      SetCaption(calvenor::GetText(554));
      Label1->SetCaption(calvenor::GetText(555));
    }

    PasWrd->SetFocus();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"PWFS\"");
  }
}

void TPWDlg::FormKeyDown(TObject*, uint16_t& Key, platform::TShiftState) {
  if (Key != platform::VK_RETURN) return;
  // Clearing the key keeps a focused button from acting on the same Enter. Passing the form as
  // Sender makes Enter count as OK even with the focus on Cancel.
  Key = 0;
  OKBtnClick(this);
}

void TPWDlg::PasWrdKeyPress(TObject*, char& Key) {
  // Initials become parts of file names: letters and digits only. Control
  // characters (Backspace) pass.
  if (SignInMode && uint8_t(Key) >= 32 && !IsAsciiLetterOrDigit(Key)) Key = 0;
}

void TPWDlg::ChoiceBtnClick(TObject*) {
  if (PasWrd->CanFocus()) PasWrd->SetFocus();
}

void TPWDlg::Finish(platform::TModalResult result) {
  // Tells FormClose that the outcome is already settled, so that it does not treat the closing as
  // a cancel.
  finished_ = true;
  SetModalResult(result);
}

void TPWDlg::CancelPass() {
  // Cancelling a password change, a recheck or a text entry leaves FatalStop as it was.
  if ((PasswordCheckPending && !PasswordRecheck) || SignInMode) State.FatalStop = true;
}

void TPWDlg::OKBtnClick(TObject* Sender) {
  try {
    const bool cancelled = Sender == CancelBtn;
    // After a first password was set without a change request the step is 3, and the next OK ends
    // here. PasswordCheckPending is false then, so CancelPass does not stop the program.
    if (cancelled || PasswordStep > 3 || (PasswordStep > 2 && !PasswordChangeRequested)) {
      CancelPass();
      PasWrd->SetText("");
      Finish(cancelled ? platform::mrCancel : platform::mrOk);
      return;
    }

    std::string entry = TrimStr(PasWrd->Text());
    if (TextMode()) {
      entry = UpperCaseStr(entry);
      PasWrd->SetText(entry);
      // The choice buttons are set only in mode 5; in the other text modes the typed "&" alone
      // decides the scope.
      StoreSearchText(entry, ChoiceBtn2->Checked());
      textEntered_ = true;
      Finish(platform::mrOk);
      return;
    }

    // Password mode: sign-in, check, change. The entry field is emptied
    // after every pass, so no password stays on screen or in the box.
    const bool stored = PasswordStored();
    // An empty entry is let through where it has a meaning: as the new password, where
    // NewPasswordPass offers to turn asking off, and at step 3 of a change, where OK just closes
    // the dialog.
    if (entry.empty() && (SignInMode || (stored && (!PasswordChangeRequested || PasswordStep == 1)))) {
      Beep();
      // A beep alone says nothing on a desktop without sound: the sign-in
      // says what it wants.
      if (SignInMode) ShowDialog(calvenor::GetText(2907), 0, calvenor::GetText(29), {}, {}, 1);
    } else if (SignInMode) {
      SignInPass(UpperCaseStr(entry));
    } else if (PasswordStep == 1 || (stored && !PasswordChangeRequested)) {
      PasswordPass(entry);
    } else if (PasswordStep == 2) {
      NewPasswordPass(entry);
    } else {
      // Step 3 of a requested change: the confirmation has been read.
      Finish(platform::mrOk);
    }
    PasWrd->SetText("");
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"PWOBC\"");
  }
}

void TPWDlg::SignInPass(const std::string& entry) {
  // Tested again although PasWrdKeyPress filters keys, because text can also reach the entry by
  // pasting.
  if (!InitialsWellFormed(entry)) {
    Beep();
    ShowDialog(calvenor::GetText(2907), 0, calvenor::GetText(29), {}, {}, 1);
    return;
  }
  if (!InitialsMaySignIn(entry)) {
    ShowDialog(UnknownInitialsText(), 0, calvenor::GetText(29), {}, {}, 1);
    return;
  }
  State.CurrentUserInitials = entry;
  // While no main user is set, the first one to sign in becomes it. The value is only set in
  // memory here.
  if (MainConfig.MainUserInitials.empty()) MainConfig.MainUserInitials = entry;
  PasswordStep = 4;
  Finish(platform::mrOk);
}

// Serves both the check and the first step of a change. A wrong password leaves the step alone, so
// the same question stands for the next try.
void TPWDlg::PasswordPass(const std::string& entry) {
  if (!CheckPassword(entry)) {
    Beep();
    return;
  }
  Label1->SetCaption(calvenor::GetText(551));
  // In a change this goes from 1 to 2, which sends the next OK to NewPasswordPass.
  ++PasswordStep;
  if (PasswordChangeRequested) {
    PasWrd->SetPasswordChar(0);  // the new password is seen as typed
  } else {
    if (!PasswordRecheck) State.FatalStop = false;
    passwordGiven_ = true;
    Finish(platform::mrOk);
  }
}

// Returns a change to its beginning when the user declines to go without a password.
void TPWDlg::AskOldPassword() {
  if (PasswordStored()) {
    PasswordStep = 1;
    Label1->SetCaption(calvenor::GetText(552));
    PasWrd->SetPasswordChar('*');
  } else {
    // Nothing to ask: the new password is asked again.
    PasswordStep = 2;
    Label1->SetCaption(calvenor::GetText(551));
  }
}

void TPWDlg::NewPasswordPass(const std::string& entry) {
  // The password and the asking flag are changed in memory before the settings are written. These
  // copies undo that when the write fails, so that memory does not run ahead of the file.
  const TStoredPassword old = SaveStoredPassword();
  const uint8_t oldAskPassword = PersonalConfig.AskPassword;
  if (entry.empty()) {
    if (ShowDialog(calvenor::GetText(1656), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 1) != 1) {
      AskOldPassword();
      return;
    }
    // No password, and no more asking for one.
    ClearPassword();
    PersonalConfig.AskPassword = 0;
    if (!WritePersonalConfig()) {
      RestoreStoredPassword(old);
      PersonalConfig.AskPassword = oldAskPassword;
      Beep();
      return;
    }
    Finish(platform::mrOk);
    return;
  }
  // The settings are written only when SetPassword succeeded. Either failure keeps step 2, so
  // another password can be entered.
  if (!SetPassword(entry) || !WritePersonalConfig()) {
    // Nothing was stored: the old password stays.
    RestoreStoredPassword(old);
    Beep();
    return;
  }
  // Done: the change is confirmed without showing the password.
  Label1->SetCaption(calvenor::GetText(553));
  CancelBtn->SetVisible(false);
  PasWrd->SetVisible(false);
  // The entry that held the focus is hidden now, so OK takes it.
  OKbtn->SetFocus();
  PasswordStep = 3;
}

void TPWDlg::FormClose(TObject*, platform::TCloseAction& Action) {
  if (!finished_) CancelPass();  // closed by the window frame: as Cancel
  PasWrd->SetText("");
  PasswordDialogClosed = true;
  PasswordChangeRequested = false;
  Action = platform::caHide;
}

// ---------------------------------------------------------------------------
// The uses

bool RunPWDlg() {
  auto* dialog = platform::CreateForm<TPWDlg>(nullptr);
  // Must be read before Free, since the flag lives in the form.
  const bool textEntered = dialog->TextEntered();
  const bool textMode = TextMode();
  dialog->Free();
  return textMode ? textEntered : !State.FatalStop;
}

bool SignIn() {
  ClearPassword();
  PWDlgMode = kPWDlgPassword;
  PasswordChangeRequested = false;
  // Set only around the dialog: while it is set, TextMode is false whatever PWDlgMode holds.
  SignInMode = true;
  RunPWDlg();
  SignInMode = false;
  // FatalStop is not cleared by the sign-in, so one set earlier also gives false.
  return !State.FatalStop;
}

bool CheckPasswordAtStart() {
  PWDlgMode = kPWDlgPassword;
  PasswordChangeRequested = false;
  return RunPWDlg();
}

bool RecheckPassword() {
  PWDlgMode = kPWDlgPassword;
  PasswordChangeRequested = false;
  PasswordRecheck = true;
  // RunPWDlg is not used because it answers from FatalStop, which a recheck leaves untouched. With
  // no password stored the dialog asks for a new one and the answer is false.
  auto* dialog = platform::CreateForm<TPWDlg>(nullptr);
  const bool given = dialog->PasswordGiven();
  dialog->Free();
  PasswordRecheck = false;
  return given;
}

void ChangePassword() {
  // Tested before the dialog opens, as the new password has to be written at its end.
  if (!DataFilesReachable()) return;
  PWDlgMode = kPWDlgPassword;
  PasswordChangeRequested = true;
  RunPWDlg();
  PasswordChangeRequested = false;
}

bool AskSearchText(int16_t mode) {
  // SignInMode must be false here, or the dialog would ask for initials instead.
  PWDlgMode = mode;
  return RunPWDlg();
}

}  // namespace calvenor
