/*
 * Exercises the dialog that serves for sign-in, the password check, a change of password and the
 * find text, together with the functions that open it. A typical test registers a script for the
 * form and then calls the function; the script types and clicks while the dialog is up, and
 * afterwards the test looks at the return value, the globals and the written file. Dialog mode,
 * password step and startup flags are shared globals, so the fixture sets them afresh before each
 * test. Message boxes go to a handler that records them and takes its answers from a queue.
 */
#include "core/pwdlg.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
#include "platform/desktop.h"
#include "platform/keys.h"
#include "platform/pwhash.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::mrNone;
using platform::TForm;
using test::ReadFile;

// A message box as the dialog asked for it.
struct Box {
  std::string Text;
  int Kind;
  std::string Caption1, Caption2;
  int Default;
};

// User "ABC" of an office with employees AB and CD and main user MU, its
// data directory of its own, beeps counted and message boxes answered from a
// queue (a box nobody expected fails the test).
class PWDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    Paths = TPathTable{};
    Paths.ProgramTitle = "Calvenor";
    // The data directory is entered before the two calls that set up the data and user paths, and
    // the user is fixed there as ABC, so the personal file is CFGABC.DAF whoever signs in later.
    Paths.DataDir = dir_.str();
    ASSERT_TRUE(SetDataDirPaths());
    ASSERT_TRUE(SetUserPaths("ABC"));
    State = TStartupState{};
    Records.WorkstationInfo = TWorkstationInfo{};
    MainConfig = TMainConfig{};
    MainConfig.EmployeeInitials[0] = "AB";
    // Slot 7 is used and the slots after the first are left empty, so a search that stopped at the
    // first empty slot would miss CD.
    MainConfig.EmployeeInitials[7] = "CD";
    MainConfig.MainUserInitials = "MU";
    PersonalConfig = TPersonalConfig{};
    SetupMode = false;
    PersonalConfigWriteHeld = false;
    Switches = TSwitchFlags{};
    SignInMode = false;
    PWDlgMode = kPWDlgPassword;
    PasswordChangeRequested = false;
    PasswordStep = 0;
    PasswordCheckPending = false;
    PasswordDialogClosed = true;
    WholeTextSearch = true;
    DialogHandler = [this](std::string_view text, int kind, std::string_view c1, std::string_view c2,
                           std::string_view, int defaultButton) {
      // The box is recorded before an answer is looked for, so an unexpected one is in boxes_ as
      // well. It is answered with 0 and fails the test without ending it.
      boxes_.push_back({std::string(text), kind, std::string(c1), std::string(c2), defaultButton});
      if (answers_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << text;
        return 0;
      }
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    // From here on desk_ receives the desktop actions, among them the beeps that the tests count.
    platform::RecordDesktopActions(&desk_);
  }

  void TearDown() override {
    // The handler and the desktop recorder both point into this fixture, so they are taken away
    // before it is destroyed.
    DialogHandler = nullptr;
    platform::RecordDesktopActions(nullptr);
    EXPECT_TRUE(answers_.empty()) << "message boxes expected but not shown";
    // One test turns the trace log on; it must not stay on for the tests that follow.
    MainConfig.TraceLog = 0;
  }

  // The user's stored password and the wish to be asked for it.
  void StorePassword(const std::string& password) {
    // A failed ASSERT leaves just this helper, and the test that called it goes on.
    ASSERT_TRUE(SetPassword(password));
    PersonalConfig.AskPassword = 1;
    ASSERT_TRUE(WritePersonalConfig());
  }

  std::string PersonalFile() const { return ReadFile(dir_ / "CFGABC.DAF"); }

  // The hash in the personal file as stored.
  std::string FileHash() const {
    const std::string bytes = PersonalFile();
    if (bytes.size() != TPersonalConfig::kSize) return {};
    // The byte at kPasswordHashOffset holds the length and the hash follows it. The cast keeps a
    // length above 127 from turning negative where char is signed. A file of the wrong size has
    // already given an empty hash.
    return bytes.substr(kPasswordHashOffset + 1, uint8_t(bytes[kPasswordHashOffset]));
  }

  test::TempDir dir_;
  platform::DesktopRecord desk_;
  std::deque<int> answers_;
  std::vector<Box> boxes_;
};

// The cast is unchecked, so the form must be the one the script asked for by the name TPWDlg.
TPWDlg& Dlg(TForm& f) { return static_cast<TPWDlg&>(f); }

// Types into the entry and presses Enter.
void Enter(TPWDlg& d, const std::string& typed) {
  // With an empty text just the Enter key arrives, which is how the tests answer with nothing
  // typed.
  platform::SimulateTyping(d.PasWrd, typed);
  platform::SimulateKey(d.PasWrd, platform::VK_RETURN);
}

bool StillOpen(const TPWDlg& d) { return d.ModalResult() == mrNone; }

// ---------------------------------------------------------------------------
// Sign-in

TEST_F(PWDlgTest, SignInAcceptsEmployeesTheMainUserAndAnyInitialsWhileSettingUp) {
  // Initials are put in capitals, and outside setup they must belong to an employee or be the main
  // user's. An empty main user is filled with the initials that sign in, while one already there
  // stays: QX7 takes the empty place, ZZ leaves MU alone.
  struct Case {
    const char* name;
    bool setup;
    const char* mainUser;
    const char* typed;
    const char* initials;  // signed in as
    const char* mainAfter;
  };
  const Case cases[] = {
      {"employee, typed in lower case", false, "MU", "ab", "AB", "MU"},
      {"employee in a later slot", false, "MU", "CD", "CD", "MU"},
      {"main user outside the employee table", false, "MU", "mu", "MU", "MU"},
      {"first initials become the main user", false, "", "cd", "CD", "CD"},
      {"setting up: any initials", true, "", "qx7", "QX7", "QX7"},
      {"setting up with a main user", true, "MU", "ZZ", "ZZ", "MU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State = TStartupState{};
    SetupMode = c.setup;
    MainConfig.MainUserInitials = c.mainUser;
    PersonalConfig.Password = ScrambleText("OLD", 1);  // whoever signs in, this record is not his
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) {
      TPWDlg& d = Dlg(f);
      EXPECT_EQ(d.Caption(), GetText(554));
      EXPECT_EQ(d.Label1->Caption(), GetText(555));
      EXPECT_EQ(d.PasWrd->MaxLength(), 3);
      // A password character of 0 masks nothing, so initials are seen as typed.
      EXPECT_EQ(d.PasWrd->PasswordChar(), 0);
      Enter(d, c.typed);
    });
    EXPECT_TRUE(SignIn());
    EXPECT_EQ(State.CurrentUserInitials.str(), c.initials);
    EXPECT_EQ(MainConfig.MainUserInitials.str(), c.mainAfter);
    EXPECT_FALSE(State.FatalStop);
    // The old password put into the record above has to be gone, or the person signing in would be
    // measured against somebody else's.
    EXPECT_FALSE(PasswordStored());
    // Sign-in leaves step 4 behind, outside the steps 1 to 3 that a password change goes through.
    EXPECT_EQ(PasswordStep, 4);
    EXPECT_FALSE(SignInMode);
    EXPECT_TRUE(PasswordDialogClosed);
  }
  EXPECT_EQ(desk_.beeps, 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PWDlgTest, SignInRefusesUnknownEmptyAndUnsafeInitialsAndStaysOpen) {
  // One answer for each box to come: the empty entry, the pasted text and the unknown initials.
  answers_ = {1, 1, 1};
  test::TestUi ui;
  ui.Form("TPWDlg", [&](TForm& f) {
    TPWDlg& d = Dlg(f);
    // Nothing typed, or pasted initials that are not letters and digits:
    // a beep and a word on what is wanted.
    Enter(d, "");
    EXPECT_EQ(desk_.beeps, 1);
    // SetText goes past the filter on typed keys, which would drop the slash, so the text reaches
    // the check made on Enter.
    d.PasWrd->SetText("A/B");
    platform::SimulateKey(d.PasWrd, platform::VK_RETURN);
    EXPECT_EQ(desk_.beeps, 2);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].Text, GetText(2907));
    EXPECT_EQ(boxes_[1].Text, GetText(2907));
    boxes_.clear();
    Enter(d, "zz");  // not an employee, not the main user
    ASSERT_EQ(boxes_.size(), 1u);
    // The message is joined from three texts, with the main user's initials put in before the last
    // one. The blank in front of MU has to come from the text before it.
    EXPECT_EQ(boxes_[0].Text, GetText(556) + GetText(2023) + "MU" + GetText(2024));
    EXPECT_NE(boxes_[0].Text.find(" MU."), std::string::npos) << "the initials stand apart";
    EXPECT_EQ(boxes_[0].Caption1, GetText(29));
    EXPECT_TRUE(StillOpen(d));
    EXPECT_EQ(d.PasWrd->Text(), "");
    // The box takes letters and digits only.
    platform::SimulateTyping(d.PasWrd, "c.d");
    EXPECT_EQ(d.PasWrd->Text(), "cd");
    platform::SimulateKey(d.PasWrd, platform::VK_RETURN);
    EXPECT_FALSE(StillOpen(d));
  });
  EXPECT_TRUE(SignIn());
  EXPECT_EQ(State.CurrentUserInitials.str(), "CD");
  EXPECT_FALSE(State.FatalStop);
}

// The three ways must end alike: SignIn returns false, FatalStop is set, there is no current user
// and the main user is unchanged. The third types valid initials but no Enter, so text in the
// entry alone signs nobody in.
TEST_F(PWDlgTest, SignInGivenUpStopsTheProgram) {
  // Cancel, Esc, or the window closed by its frame (the script leaves it
  // without an answer).
  const std::vector<std::function<void(TPWDlg&)>> ways = {
      [](TPWDlg& d) { platform::SimulateClick(d.CancelBtn, 5, 5); },
      [](TPWDlg& d) { platform::SimulateKey(d.PasWrd, platform::VK_ESCAPE); },
      [](TPWDlg& d) { platform::SimulateTyping(d.PasWrd, "AB"); },
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    State = TStartupState{};
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) { ways[i](Dlg(f)); });
    EXPECT_FALSE(SignIn());
    EXPECT_TRUE(State.FatalStop);
    EXPECT_TRUE(State.CurrentUserInitials.empty());
    EXPECT_EQ(MainConfig.MainUserInitials.str(), "MU");
    EXPECT_TRUE(PasswordDialogClosed);
  }
}

// ---------------------------------------------------------------------------
// The password check at start

TEST_F(PWDlgTest, PasswordCheckLetsOnlyTheRightPasswordThrough) {
  // FatalStop is already set when the dialog appears, and only the right password clears it, so
  // leaving the dialog in another way still stops the program. Upper and lower case count, and an
  // empty entry beeps just as a wrong one does.
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    bool cancelAfter;
    bool fatal;
    int beeps;
  };
  const Case cases[] = {
      {"right at once", {"Secret-1"}, false, false, 0},
      {"wrong case, then right", {"secret-1", "Secret-1"}, false, false, 1},
      {"nothing, wrong, then cancelled", {"", "Secret-2"}, true, true, 2},
      {"cancelled at once", {}, true, true, 0},
  };
  StorePassword("Secret-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State = TStartupState{};
    // The counter lives as long as the fixture, so it is set back for each case.
    desk_.beeps = 0;
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) {
      TPWDlg& d = Dlg(f);
      EXPECT_TRUE(State.FatalStop);  // until the right password is given
      EXPECT_TRUE(PasswordCheckPending);
      EXPECT_EQ(d.Caption(), "Calvenor " + GetText(547));
      EXPECT_EQ(d.Label1->Caption(), GetText(548));
      EXPECT_EQ(d.PasWrd->PasswordChar(), '*');
      EXPECT_EQ(d.PasWrd->MaxLength(), kPasswordMaxLength);
      for (const std::string& t : c.typed) {
        Enter(d, t);
        // The entry is emptied after a try, so the next text starts from nothing and is not added
        // to the wrong one.
        EXPECT_EQ(d.PasWrd->Text(), "");
      }
      if (c.cancelAfter) platform::SimulateClick(d.CancelBtn, 5, 5);
    });
    // The script registered above runs inside this call, while the dialog is up.
    EXPECT_EQ(CheckPasswordAtStart(), !c.fatal);
    EXPECT_EQ(State.FatalStop, c.fatal);
    EXPECT_EQ(desk_.beeps, c.beeps);
  }
}

// The password asked again while the program runs (before a restore): the
// dialog's own answer, and FatalStop, which the main window's timer reads as
// the order to end the program, is never set while it shows or after it.
TEST_F(PWDlgTest, APasswordAskedAgainLaterNeverStopsTheProgram) {
  // RecheckPassword uses the same dialog as the check at start but answers by its return value.
  // Closing the window without an answer counts as not given, like Cancel, and the PasswordRecheck
  // flag must not outlast the call.
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    bool cancelAfter;
    bool given;
  };
  const Case cases[] = {
      {"right at once", {"Secret-1"}, false, true},
      {"wrong, then right", {"Secret-2", "Secret-1"}, false, true},
      {"wrong, then cancelled", {"Secret-2"}, true, false},
      {"closed by its frame", {}, false, false},
  };
  StorePassword("Secret-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State = TStartupState{};
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) {
      TPWDlg& d = Dlg(f);
      EXPECT_FALSE(State.FatalStop);
      EXPECT_EQ(d.PasWrd->PasswordChar(), '*');
      for (const std::string& t : c.typed) {
        Enter(d, t);
        EXPECT_FALSE(State.FatalStop);
      }
      if (c.cancelAfter) platform::SimulateClick(d.CancelBtn, 5, 5);
    });
    EXPECT_EQ(RecheckPassword(), c.given);
    EXPECT_FALSE(State.FatalStop);
    EXPECT_FALSE(PasswordRecheck);
  }
}

// With AskPassword set but no password stored there is nothing to compare with, so the dialog
// opens at the entry of a new one. After Enter the entry is hidden and the label shows the closing
// text; the OK button then ends the dialog, and the check counts as passed.
TEST_F(PWDlgTest, AskedForAPasswordWithoutOneTheUserSetsOne) {
  PersonalConfig.AskPassword = 1;
  test::TestUi ui;
  ui.Form("TPWDlg", [&](TForm& f) {
    TPWDlg& d = Dlg(f);
    EXPECT_FALSE(State.FatalStop);
    EXPECT_EQ(d.Label1->Caption(), GetText(551));
    EXPECT_EQ(d.PasWrd->PasswordChar(), 0);  // a new password is seen as typed
    Enter(d, "  First Pass  ");
    EXPECT_EQ(d.Label1->Caption(), GetText(553));
    EXPECT_FALSE(d.PasWrd->Visible());
    platform::SimulateKey(d.OKbtn, platform::VK_RETURN);
    EXPECT_FALSE(StillOpen(d));
  });
  EXPECT_TRUE(CheckPasswordAtStart());
  EXPECT_TRUE(platform::VerifyPassword(FileHash(), "First Pass"));  // outer blanks trimmed
}

// The old form holds capitals and is compared without regard to case, so Secret matches the stored
// SECRET. The hash is made from the text as typed, so from then on case counts and SECRET is
// refused.
TEST_F(PWDlgTest, OldScrambledPasswordIsMovedToTheHashAtTheFirstCheck) {
  PersonalConfig.Password = ScrambleText("SECRET", 1);
  PersonalConfig.AskPassword = 1;
  ASSERT_TRUE(WritePersonalConfig());

  {
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) {
      TPWDlg& d = Dlg(f);
      Enter(d, "secreT!");
      EXPECT_TRUE(StillOpen(d));
      EXPECT_FALSE(PersonalConfig.Password.empty());  // a wrong entry moves nothing
      Enter(d, "Secret");
    });
    EXPECT_TRUE(CheckPasswordAtStart());
  }
  const std::string bytes = PersonalFile();
  // The nine bytes from offset 98 have to be zero, so that the scrambled form does not stay in the
  // file beside the hash.
  EXPECT_EQ(bytes.substr(98, 9), std::string(9, '\0'));
  EXPECT_TRUE(platform::VerifyPassword(FileHash(), "Secret"));

  // The next start checks the hash.
  PersonalConfig = TPersonalConfig{};
  // Reading into a cleared record makes the second check work from the file and not from what the
  // first one left in memory.
  ASSERT_TRUE(ReadPersonalConfig());
  State = TStartupState{};
  desk_.beeps = 0;
  test::TestUi ui;
  ui.Form("TPWDlg", [&](TForm& f) {
    TPWDlg& d = Dlg(f);
    Enter(d, "SECRET");
    EXPECT_EQ(desk_.beeps, 1);
    Enter(d, "Secret");
  });
  EXPECT_TRUE(CheckPasswordAtStart());
  EXPECT_FALSE(State.FatalStop);
}

// ---------------------------------------------------------------------------
// Changing the password

TEST_F(PWDlgTest, ChangeAsksTheOldPasswordThenTheNewOneWithoutShowingIt) {
  // The log is on before the first password is stored, so the search at the end covers the storing
  // as well as the change.
  MainConfig.TraceLog = 1;
  StorePassword("Old-pw-42");
  test::TestUi ui;
  ui.Form("TPWDlg", [&](TForm& f) {
    TPWDlg& d = Dlg(f);
    EXPECT_FALSE(State.FatalStop);
    // Step 1 asks for the old password, 2 for the new one, and 3 shows the closing text. An empty
    // or wrong entry beeps and stays at step 1.
    EXPECT_EQ(PasswordStep, 1);
    EXPECT_EQ(d.Label1->Caption(), GetText(552));
    EXPECT_EQ(d.PasWrd->PasswordChar(), '*');
    Enter(d, "");
    Enter(d, "old-pw-42");
    EXPECT_EQ(desk_.beeps, 2);
    EXPECT_EQ(PasswordStep, 1);
    Enter(d, "Old-pw-42");
    EXPECT_EQ(PasswordStep, 2);
    EXPECT_EQ(d.Label1->Caption(), GetText(551));
    EXPECT_EQ(d.PasWrd->PasswordChar(), 0);
    Enter(d, "Brand new Pass 7");
    EXPECT_EQ(PasswordStep, 3);
    EXPECT_EQ(d.Label1->Caption(), GetText(553));
    // The new password could be read while it was typed. Once accepted, it may no longer appear in
    // what the dialog shows.
    EXPECT_EQ(d.ScriptText().find("Brand"), std::string::npos);
    EXPECT_EQ(d.PasWrd->Text(), "");
    EXPECT_FALSE(d.PasWrd->Visible());
    EXPECT_FALSE(d.CancelBtn->Visible());
    // Enter on the new password does not close the dialog. With Cancel hidden, the OK button is
    // what the script ends it with.
    EXPECT_TRUE(StillOpen(d));
    platform::SimulateClick(d.OKbtn, 5, 5);
    EXPECT_FALSE(StillOpen(d));
  });
  ChangePassword();
  EXPECT_FALSE(State.FatalStop);
  EXPECT_FALSE(PasswordChangeRequested);
  EXPECT_TRUE(PasswordDialogClosed);
  EXPECT_TRUE(platform::VerifyPassword(FileHash(), "Brand new Pass 7"));
  EXPECT_FALSE(platform::VerifyPassword(FileHash(), "Old-pw-42"));
  // Neither password is anywhere in the file, the trace log or what the
  // dialog showed.
  const std::string traceLog = ReadFile(TraceLogPath());
  // The beginnings of the passwords are searched for, so that a cut-off copy is found too, and the
  // third text finds the old one turned into capitals.
  for (const std::string secret : {"Brand new", "Old-pw", "OLD-PW"}) {
    EXPECT_EQ(PersonalFile().find(secret), std::string::npos) << secret;
    EXPECT_EQ(traceLog.find(secret), std::string::npos) << secret;
    for (const auto& shown : ui.Shown()) EXPECT_EQ(shown.Describe().find(secret), std::string::npos);
  }
}

// Outer blanks are trimmed, so three blanks count as an empty password and lead to the question
// just as nothing typed does. The answers are 1 for Yes and 2 for No.
TEST_F(PWDlgTest, EmptyNewPasswordAsksWhetherToStopAsking) {
  // Yes: no password, no more asking, and the file says so.
  StorePassword("Old-pw");
  answers_ = {1};
  {
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) {
      TPWDlg& d = Dlg(f);
      Enter(d, "Old-pw");
      Enter(d, "   ");
      EXPECT_FALSE(StillOpen(d));
    });
    ChangePassword();
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].Text, GetText(1656));
  EXPECT_EQ(boxes_[0].Kind, 3);
  EXPECT_EQ(boxes_[0].Caption1, GetText(407));
  EXPECT_EQ(boxes_[0].Caption2, GetText(408));
  EXPECT_EQ(boxes_[0].Default, 1);
  EXPECT_FALSE(PasswordStored());
  EXPECT_EQ(PersonalConfig.AskPassword, 0);
  const std::string bytes = PersonalFile();
  EXPECT_EQ(uint8_t(bytes[136]), 0);
  // The hash field is compared over its full size, length byte included, so no rest of the old
  // hash may remain behind a length of 0.
  EXPECT_EQ(bytes.substr(kPasswordHashOffset, kPasswordHashBytes), std::string(kPasswordHashBytes, '\0'));

  // No: the old password stays and is asked again.
  StorePassword("Old-pw");
  // The first half removed the password, so it has just been stored again. The boxes are cleared
  // to make the count below this half's own.
  boxes_.clear();
  answers_ = {2};
  test::TestUi ui;
  ui.Form("TPWDlg", [&](TForm& f) {
    TPWDlg& d = Dlg(f);
    Enter(d, "Old-pw");
    Enter(d, "");
    // No does not close the dialog: it goes back to the question for the old password, masked
    // again, and the script has to cancel.
    EXPECT_EQ(PasswordStep, 1);
    EXPECT_EQ(d.Label1->Caption(), GetText(552));
    EXPECT_EQ(d.PasWrd->PasswordChar(), '*');
    platform::SimulateClick(d.CancelBtn, 5, 5);
  });
  ChangePassword();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(State.FatalStop);  // a cancelled change stops nothing
  EXPECT_TRUE(CheckPassword("Old-pw"));
  EXPECT_EQ(PersonalConfig.AskPassword, 1);
  EXPECT_TRUE(platform::VerifyPassword(FileHash(), "Old-pw"));
}

// ---------------------------------------------------------------------------
// Text entry for the find commands

TEST_F(PWDlgTest, TextModesStoreTheSearchTextAndTheWholeTextChoice) {
  // The typed text is trimmed and put in capitals; a leading & is cut off and turns the whole-text
  // search on. Without it a plain find turns that search off, while the text database goes by its
  // two buttons. There the & outranks the titles button: &abc with button 1 clicked gives ABC and
  // true. An empty text turns the search off even with button 2 clicked.
  struct Case {
    const char* name;
    int16_t mode;
    bool logMode;
    bool wholeBefore;
    const char* typed;
    int click;  // 1 or 2: the choice clicked in mode 5, 0 none
    const char* text;
    bool whole;
    int label;
  };
  const Case cases[] = {
      {"find text, trimmed and upper case", kPWDlgFindText, false, true, "  find me ", 0, "FIND ME", false, 1070},
      {"a leading & searches the whole text", kPWDlgFindText, false, false, "&word", 0, "WORD", true, 1070},
      {"quick locate", kPWDlgQuickLocate, false, true, "abc", 0, "ABC", false, 767},
      {"quick locate in the log", kPWDlgQuickLocate, true, true, "abc", 0, "ABC", false, 768},
      {"office board", kPWDlgBoardFind, false, false, "memo", 0, "MEMO", false, 1492},
      {"text database, whole text kept", kPWDlgInfobaseFind, false, true, "abc", 0, "ABC", true, 1559},
      {"text database, titles kept", kPWDlgInfobaseFind, false, false, "abc", 0, "ABC", false, 1559},
      {"text database, whole text chosen", kPWDlgInfobaseFind, false, false, "abc", 2, "ABC", true, 1559},
      {"text database, titles chosen, & typed", kPWDlgInfobaseFind, false, true, "&abc", 1, "ABC", true, 1559},
      {"text database, whole text and nothing typed", kPWDlgInfobaseFind, false, true, "", 2, "", false, 1559},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // LogMode decides the label of quick locate: text 768 in the log, 767 otherwise.
    State.LogMode = c.logMode;
    WholeTextSearch = c.wholeBefore;
    Records.WorkstationInfo.SearchText = "EARLIER";
    const bool infobase = c.mode == kPWDlgInfobaseFind;
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) {
      TPWDlg& d = Dlg(f);
      EXPECT_EQ(d.Caption(), GetText(769));
      EXPECT_EQ(d.Label1->Caption(), GetText(c.label));
      EXPECT_EQ(d.PasWrd->Text(), "EARLIER");
      EXPECT_EQ(d.PasWrd->PasswordChar(), 0);
      EXPECT_EQ(d.PasWrd->MaxLength(), 15);
      EXPECT_EQ(d.ChoiceBtn1->Visible(), infobase);
      EXPECT_EQ(d.ChoiceBtn2->Visible(), infobase);
      if (infobase) {
        EXPECT_EQ(d.ChoiceBtn2->Checked(), c.wholeBefore);
        EXPECT_EQ(d.ChoiceBtn1->Checked(), !c.wholeBefore);
        EXPECT_EQ(d.Label1->Alignment(), platform::taRightJustify);
        // The label's right edge has to end 8 pixels before the entry.
        EXPECT_EQ(d.Label1->Left() + d.Label1->Width(), d.PasWrd->Left() - 8);
      }
      if (c.click == 1) platform::SimulateClick(d.ChoiceBtn1, 3, 3);
      if (c.click == 2) platform::SimulateClick(d.ChoiceBtn2, 3, 3);
      // Set and not typed, so that it replaces the earlier search text with which the entry was
      // filled.
      d.PasWrd->SetText(c.typed);
      platform::SimulateKey(d.PasWrd, platform::VK_RETURN);
    });
    EXPECT_TRUE(AskSearchText(c.mode));
    EXPECT_EQ(Records.WorkstationInfo.SearchText.str(), c.text);
    EXPECT_EQ(WholeTextSearch, c.whole);
    EXPECT_EQ(PWDlgMode, c.mode);
    EXPECT_FALSE(State.FatalStop);
  }
}

TEST_F(PWDlgTest, TextModeTakesFifteenCharactersAndCancelKeepsTheOldText) {
  // The earlier text is emptied so that the typing alone fills the entry. Of the 20 letters typed
  // the first 15 are kept, ending with O.
  Records.WorkstationInfo.SearchText = "";
  {
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) { Enter(Dlg(f), "abcdefghijklmnopqrst"); });
    EXPECT_TRUE(AskSearchText(kPWDlgFindText));
  }
  EXPECT_EQ(Records.WorkstationInfo.SearchText.str(), "ABCDEFGHIJKLMNO");

  WholeTextSearch = true;
  test::TestUi ui;
  ui.Form("TPWDlg", [&](TForm& f) {
    TPWDlg& d = Dlg(f);
    // Accepted, this text would replace the search text and, having no leading &, turn the
    // whole-text search off. Esc has to leave both as they were.
    d.PasWrd->SetText("other");
    platform::SimulateKey(d.PasWrd, platform::VK_ESCAPE);
  });
  EXPECT_FALSE(AskSearchText(kPWDlgFindText));
  EXPECT_EQ(Records.WorkstationInfo.SearchText.str(), "ABCDEFGHIJKLMNO");
  EXPECT_TRUE(WholeTextSearch);
  EXPECT_FALSE(State.FatalStop);
}

// ---------------------------------------------------------------------------
// Placement and picture

TEST_F(PWDlgTest, PlacedOnTheMainWindowOrBelowTheCompactOne) {
  // Half the difference in size is added to the window's corner, and the half is cut, not rounded:
  // (641 - 330) / 2 = 155. A negative place becomes 0 and not the screen's own corner of 10, 30:
  // -400 + (700 - 330) / 2 = -215 gives 0.
  struct Case {
    const char* name;
    bool small;
    int mwLeft, mwTop, mwWidth, mwHeight;
    int left, top;
  };
  const Case cases[] = {
      {"centred on the main window", false, 100, 50, 640, 480, 100 + (640 - 330) / 2, 50 + (480 - 150) / 2},
      {"odd sizes: the half is cut", false, 0, 0, 641, 481, 155, 165},
      {"never left of or above the screen", false, -400, -300, 700, 500, 0, 0},
      {"small dialogs: below the compact window", true, 100, 50, 640, 480, 20, 200},
      // The sign-in comes before the user's settings are read: it stood at
      // the screen's top left corner.
      {"no place stored: centred on the screen", false, 0, 0, 0, 0, 10 + (1280 - 330) / 2, 30 + (770 - 150) / 2},
      {"a narrow place off the left edge is a stored place", false, -20, 0, 500, 400, 65, 125},
  };
  // For small dialogs these two values are the place itself, 20 and 200. In the other cases they
  // must have no effect.
  PersonalConfig.ScreenLeft = 20;
  PersonalConfig.ScreenHeightLimit = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switches.SmallDialogs = c.small;
    PersonalConfig.MainWindowLeft = int16_t(c.mwLeft);
    PersonalConfig.MainWindowTop = int16_t(c.mwTop);
    PersonalConfig.MainWindowWidth = int16_t(c.mwWidth);
    PersonalConfig.MainWindowHeight = int16_t(c.mwHeight);
    // A corner of 0, 0 does not by itself mean that no place is stored: the odd-sized window
    // stands there and is still centred on. The case without a place has zero width and height
    // too, and goes by the screen: 10 + 475 = 485 and 30 + 310 = 340.
    const platform::TPoint place = PWDlgPlace(330, 150, platform::Bounds(10, 30, 1280, 770));
    EXPECT_EQ(place.X, c.left);
    EXPECT_EQ(place.Y, c.top);
  }
}

TEST_F(PWDlgTest, PicturesOfTheSignInAndTheFindDialog) {
  const fs::path signIn = test::TestImagePath("pwdlg-signin.png");
  const fs::path find = test::TestImagePath("pwdlg-find-text-database.png");
  {
    test::TestUi ui;
    ui.Form("TPWDlg", [&](TForm& f) {
      TPWDlg& d = Dlg(f);
      platform::SimulateTyping(d.PasWrd, "ab");
      // Saved before Enter, while the typed initials are still in the entry.
      EXPECT_TRUE(f.SaveFormImage(signIn.string()));
      platform::SimulateKey(d.PasWrd, platform::VK_RETURN);
    });
    EXPECT_TRUE(SignIn());
  }
  Records.WorkstationInfo.SearchText = "INVOICE";
  test::TestUi ui;
  ui.Form("TPWDlg", [&](TForm& f) {
    EXPECT_TRUE(f.SaveFormImage(find.string()));
    // The bitmap belongs to the caller, so the pointer frees it. Its size is the form's client
    // area.
    std::unique_ptr<platform::TBitmap> image(f.GetFormImage());
    EXPECT_EQ(image->Width(), f.ClientWidth());
    EXPECT_EQ(image->Height(), f.ClientHeight());
    Enter(Dlg(f), "");
  });
  AskSearchText(kPWDlgInfobaseFind);
  for (const fs::path& p : {signIn, find}) {
    ASSERT_TRUE(fs::exists(p)) << p;
    // A PNG file starts with one byte that is not ASCII, followed by the letters PNG, hence the
    // start at 1.
    EXPECT_EQ(ReadFile(p).substr(1, 3), "PNG");
  }
}

}  // namespace
}  // namespace calvenor
