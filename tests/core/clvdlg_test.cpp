#include "core/clvdlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/scaling.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"
#include "tests/support/formtest.h"

namespace calvenor {
namespace {

using platform::TButton;

// What a test reads of a box while it is shown.
struct BoxLayout {
  std::string caption;
  int left = 0, top = 0, width = 0, height = 0;
  int messageTop = 0, messageHeight = 0;
  int messageLeft = 0, messageWidth = 0, clientWidth = 0;
  bool visible[3] = {};
  platform::TRect button[3];
  int focused = 0;  // the button with the focus, 0 = none
  bool isDefault[3] = {};
  int fontSize = 0;
};

BoxLayout Read(TCalvenorDialog& box) {
  BoxLayout l;
  l.caption = box.Caption();
  l.left = box.Left();
  l.top = box.Top();
  l.width = box.Width();
  l.height = box.Height();
  l.messageTop = box.DlgMessage->Top();
  l.messageHeight = box.DlgMessage->Height();
  l.messageLeft = box.DlgMessage->Left();
  l.messageWidth = box.DlgMessage->Width();
  l.clientWidth = box.ClientWidth();
  TButton* buttons[] = {box.Button1, box.Button2, box.Button3};
  for (int i = 0; i < 3; ++i) {
    l.visible[i] = buttons[i]->Visible();
    l.button[i] = buttons[i]->BoundsRect();
    l.isDefault[i] = buttons[i]->Default();
    if (box.ActiveControl() == buttons[i]) l.focused = i + 1;
  }
  l.fontSize = box.Font()->Size();
  return l;
}

class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    State = TStartupState{};
    PersonalConfig = TPersonalConfig{};
    DialogHandler = nullptr;
    LastKeyChar = kNoKeyChar;
  }
  void TearDown() override {
    CloseDialogNotice();
    State = TStartupState{};
    platform::ClearQuitRequest();
  }

  // Shows a box and reads its layout while it is shown; the box is then
  // answered with `answer`.
  BoxLayout Show(std::string_view text, int kind, std::string_view c1, std::string_view c2, std::string_view c3,
                 int defaultButton, int answer = 0, int* result = nullptr) {
    test::TestUi ui;
    BoxLayout layout;
    ui.Answer(DialogBoxAnswer("", [&](TCalvenorDialog& box) {
      layout = Read(box);
      TButton* buttons[] = {box.Button1, box.Button2, box.Button3};
      if (answer > 0) SimulateKey(buttons[answer - 1], platform::VK_RETURN);
    }));
    const int r = ShowDialog(text, kind, c1, c2, c3, defaultButton);
    if (result != nullptr) *result = r;
    return layout;
  }
};

// Buttons 1 and 2 stand at 20% and 80% of the width on one row, button 3
// centred below them; with button 3 hidden the row moves down to its place.
TEST_F(DialogTest, ButtonsShowWhereTheirCaptionsAre) {
  struct Case {
    const char* what;
    const char* c1;
    const char* c2;
    const char* c3;
    int defaultButton;
    bool visible[3];
    bool rowAtBottom;  // buttons 1 and 2 on button 3's row
  } cases[] = {
      {"one button, third place", "", "", "OK", 3, {false, false, true}, false},
      {"question", "Yes", "No", "", 2, {true, true, false}, true},
      {"three buttons", "Yes", "No", "Cancel", 1, {true, true, true}, false},
      {"nothing focused", "Yes", "No", "Cancel", 0, {true, true, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    const int answer = c.defaultButton != 0 ? c.defaultButton : 1;
    const BoxLayout l = Show("Delete the selected events?", 3, c.c1, c.c2, c.c3, c.defaultButton, answer, &result);
    // Enter on the focused button answers with its number.
    EXPECT_EQ(result, answer);
    EXPECT_EQ(DialogResult, answer);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.visible[i], c.visible[i]) << "button " << i + 1;

    // The message at (1, 6) over the box's width less 4; H is its height.
    EXPECT_EQ(l.messageTop, 6);
    const int H = l.messageHeight;
    // Width 400; height 1.8 button heights + H + the title allowance of 33,
    // 15 more outside the compact layout.
    EXPECT_EQ(l.width, 400);
    EXPECT_EQ(l.height, 45 + H + 33 + 15);
    // Centred on the main window (640 x 480 at 0, 0) as the box was designed.
    EXPECT_EQ((platform::TPoint{l.left, l.top}), test::ShownAt(120, 156));
    // 75 x 25 buttons at 20%, 80% and 50% of the width.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(l.button[i].Width(), 75);
      EXPECT_EQ(l.button[i].Height(), 25);
    }
    EXPECT_EQ(l.button[0].Left, 40);
    EXPECT_EQ(l.button[1].Left, 280);
    EXPECT_EQ(l.button[2].Left, 160);
    const int bottomRow = H + 28;
    EXPECT_EQ(l.button[2].Top, bottomRow);
    EXPECT_EQ(l.button[0].Top, c.rowAtBottom ? bottomRow : H + 15);
    EXPECT_EQ(l.button[1].Top, l.button[0].Top);
    if (c.defaultButton != 0) {
      EXPECT_EQ(l.focused, c.defaultButton);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.isDefault[i], i + 1 == c.defaultButton);
  }
}

TEST_F(DialogTest, EscAndClosingAnswerZero) {
  for (const int button : {1, 3}) {
    test::TestUi ui;
    ui.Answer(DialogBoxAnswer("Really", [button](TCalvenorDialog& box) {
      SimulateKey(button == 1 ? box.Button1 : box.Button3, platform::VK_ESCAPE);
    }));
    EXPECT_EQ(ShowDialog("Really delete?", 3, "Yes", "No", "Cancel", button), 0);
    EXPECT_EQ(DialogResult, 0);
  }
  {
    test::TestUi ui;
    ui.Message(0, "Really");  // the box is left with Esc
    EXPECT_EQ(ShowDialog("Really delete?", 3, "Yes", "No", {}, 1), 0);
  }
  {
    test::TestUi ui;
    ui.Answer(DialogBoxAnswer("Really", [](TCalvenorDialog& box) { box.Close(); }));
    EXPECT_EQ(ShowDialog("Really delete?", 3, "Yes", "No", {}, 1), 0);
  }
}

// A letter answers with the button it names (its "&" letter, else its first
// letter); a letter of no button, or of two, does nothing.
TEST_F(DialogTest, ALetterAnswersWithTheButtonItNames) {
  struct Case {
    std::vector<std::string> captions;
    uint16_t key;
    int answer;  // -1: the box stays (it is then left with Esc)
  };
  const std::vector<Case> cases = {
      {{"Yes", "No", ""}, 'N', 2},
      {{"Yes", "No", ""}, 'Y', 1},
      {{"Yes", "No", "Cancel"}, 'C', 3},
      {{"&Keep", "Delete", ""}, 'K', 1},
      {{"Yes", "No", ""}, 'Q', -1},
      {{"Save", "Skip", ""}, 'S', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.key)));
    test::TestUi ui;
    ui.Answer(DialogBoxAnswer("Really", [&c](TCalvenorDialog& box) {
      SimulateKey(box.Button1, c.key);
      if (box.Visible()) SimulateKey(box.Button1, platform::VK_ESCAPE);  // no button named: still open
    }));
    EXPECT_EQ(ShowDialog("Really delete?", 3, c.captions[0], c.captions[1], c.captions[2], 1),
              c.answer < 0 ? 0 : c.answer);
  }
}

// A caption longer than the usual width widens every button so that the
// whole caption shows with room for the button's frame: none is cut (an
// accelerator mark "&" is not shown and takes no room).
TEST_F(DialogTest, WideCaptionsWidenEveryButton) {
  platform::TCanvas canvas;
  canvas.Font()->SetName("Arial");
  canvas.Font()->SetHeight(-13);
  for (const char* caption : {"&WWWWWWWWWWWWWW", "Rebuild the index now"}) {
    SCOPED_TRACE(caption);
    const BoxLayout l = Show("Which?", 3, caption, "&No", "", 1, 1);
    std::string shown(caption);
    shown.erase(std::remove(shown.begin(), shown.end(), '&'), shown.end());
    const int text = canvas.TextWidth(shown);
    EXPECT_GT(text, 75);
    for (int i = 0; i < 2; ++i) {
      EXPECT_GE(l.button[i].Width(), text + 16);
      EXPECT_EQ(l.button[i].Width(), l.button[0].Width());
    }
    EXPECT_EQ(l.button[0].Left, int(0.2 * 400 - l.button[0].Width() / 2.0 - 2));
  }
}

TEST_F(DialogTest, CompactLayoutFitsTheSmallScreen) {
  State.CompactMode = true;
  State.DeskWidth = 240;
  State.DeskHeight = 320;
  PersonalConfig.ScreenWidthLimit = 240;
  PersonalConfig.ScreenHeightLimit = 320;
  const BoxLayout l = Show("Delete the selected events?", 3, "Yes", "No", "", 1, 2);
  EXPECT_EQ(l.width, 232);
  EXPECT_EQ(l.fontSize, 8);  // narrower than 260
  const int H = l.messageHeight;
  EXPECT_EQ(l.messageTop, 1);  // no extra room outside the compact layout
  EXPECT_EQ(l.height, 36 + H + 33);  // 20-pixel buttons
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(l.button[i].Height(), 20);
    EXPECT_EQ(l.button[i].Width(), 43);  // 0.1875 of the width
    EXPECT_EQ(l.button[i].Top, 36 + H - 20 - 2);  // on button 3's row
  }
  // Centred by the height designed.
  EXPECT_EQ((platform::TPoint{l.left, l.top}), test::ShownAt(4, (320 - 187 - 33) / 2 + 33 - 7));

  PersonalConfig.ScreenWidthLimit = 200;
  EXPECT_EQ(Show("Delete?", 3, "Yes", "No", "", 1, 1).fontSize, 7);  // narrower than 210
}

// The message stays inside the box's frame; a word wider than the box (a
// file's path) widens the box to show it whole, as far as the screen allows.
TEST_F(DialogTest, TheMessageStaysInsideTheBox) {
  const std::string path = "/home/office/shared/calvenor/" + std::string(20, 'W') + "/SCHED.DAF";
  const std::string endless(200, 'W');
  const struct {
    const char* what;
    std::string text;
    bool wider;
  } cases[] = {
      {"sentence", "Items of the last 30 days would be removed. Omit up to 10 Dec 2026?", false},
      {"path", "The file " + path + " cannot be opened.", true},
      {"wider than the screen", endless, true},
  };
  platform::TCanvas canvas;
  canvas.Font()->SetName("Arial");
  canvas.Font()->SetHeight(-13);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BoxLayout l = Show(c.text, 2, {}, {}, "OK", 3, 3);
    EXPECT_GE(l.messageLeft, 1);
    EXPECT_LE(l.messageLeft + l.messageWidth, l.clientWidth - 1);
    EXPECT_EQ(l.width > 400, c.wider);
    EXPECT_LE(l.width, platform::Screen()->WorkAreaWidth());
    if (c.text.find(path) != std::string::npos) {
      EXPECT_LE(canvas.TextWidth(path), l.messageWidth);  // shown whole
    }
  }
}

// Started with nobody to answer (the offscreen platform, no script), a box
// is told on standard error and takes its focused button, as Enter would.
TEST_F(DialogTest, WithNobodyToAnswerTheBoxIsToldOnStandardErrorAndTakesItsFocusedButton) {
  const struct {
    const char* c1;
    const char* c3;
    int defaultButton;
    int expected;
  } cases[] = {{"Yes", "", 2, 2}, {"", "OK", 3, 3}, {"Yes", "Cancel", 0, 0}, {"", "OK", 1, 0}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowDialog("Nobody reads this", 3, c.c1, "No", c.c3, c.defaultButton), c.expected) << c.defaultButton;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Nobody reads this"), std::string::npos);
    EXPECT_EQ(DialogResult, c.expected);
  }
}

TEST_F(DialogTest, KindNamesTheWindow) {
  const struct {
    int kind;
    std::string caption;
  } cases[] = {{0, GetText(1984)}, {1, GetText(1726)}, {2, GetText(2062)}, {3, GetText(2061)}, {4, ""}, {255, ""}};
  for (const auto& c : cases) {
    test::TestUi ui;
    ui.Message(3);
    EXPECT_EQ(ShowDialog("Saved.", c.kind, {}, {}, "OK", 3), 3);
    ASSERT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown()[0].Caption, c.caption) << c.kind;
    EXPECT_EQ(ui.Shown()[0].Name, "TCalvenorDialog");
    EXPECT_EQ(ui.Shown()[0].Choices, std::vector<std::string>{"OK"});
  }
  // A question of kind 3 (Yes and No, such as "Quit Calvenor?") is captioned
  // as a question, not as a warning.
  test::TestUi ui;
  ui.Message(2);
  EXPECT_EQ(ShowDialog("Quit Calvenor?", 3, GetText(407), GetText(408), {}, 2), 2);
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].Caption, GetText(3163));
  EXPECT_NE(ui.Shown()[0].Caption, GetText(2061));
}

TEST_F(DialogTest, TextAndCaptionsAreKeptCutToTheirRoom) {
  test::TestUi ui;
  ui.Message(1);
  const std::string text(300, 'x');
  const std::string caption = "Rebuild the index now, " + std::string(50, 'y');
  EXPECT_EQ(ShowDialog(text, 2, caption, "", "", 1), 1);
  EXPECT_EQ(DialogKind, 2);
  EXPECT_EQ(DialogDefault, 1);
  EXPECT_EQ(ui.Shown()[0].Text, std::string(254, 'x'));
  EXPECT_EQ(ui.Shown()[0].Choices, std::vector<std::string>{caption.substr(0, 60)});
  EXPECT_EQ(CalvenorDialog, nullptr);  // a modal box is gone once answered
}

TEST_F(DialogTest, UnansweredBoxesFailTheScriptAndAnswerZero) {
  std::vector<std::string> failures;
  {
    platform::ScriptedUi ui([&](const std::string& m) { failures.push_back(m); });
    EXPECT_EQ(ShowDialog("Nobody expected this box", 1, {}, {}, "OK", 3), 0);
    ui.Message(1, "Only");  // button 1 is hidden in the next box
    EXPECT_EQ(ShowDialog("Only the third button", 0, {}, {}, "OK", 3), 0);
    ui.Message(2, "Save");  // the next box says something else
    EXPECT_EQ(ShowDialog("Delete it?", 3, "Yes", "No", {}, 1), 0);
  }
  ASSERT_EQ(failures.size(), 4u);
  EXPECT_NE(failures[0].find("Unexpected message box TCalvenorDialog"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("Nobody expected this box"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("not a button"), std::string::npos) << failures[1];
  EXPECT_NE(failures[2].find("Delete it?"), std::string::npos) << failures[2];
  EXPECT_NE(failures[3].find("never used"), std::string::npos) << failures[3];
}

TEST_F(DialogTest, NoticeShowsWithoutWaiting) {
  test::TestUi ui;  // no answers: nothing waits for the user
  EXPECT_EQ(ShowDialog("*Copying SCHED.DAF", 2, {}, {}, {}, 0), 0);
  ASSERT_NE(CalvenorDialog, nullptr);
  TCalvenorDialog* notice = CalvenorDialog;
  EXPECT_TRUE(notice->Notice());
  EXPECT_TRUE(notice->Visible());
  EXPECT_EQ(notice->Caption(), "Copying SCHED.DAF");
  EXPECT_EQ(notice->DlgMessage->Caption(), "Copying SCHED.DAF");  // the "*" only marks a notice
  EXPECT_EQ(notice->Color(), platform::clRed);
  EXPECT_EQ(notice->DlgMessage->Font()->Name(), "System");
  EXPECT_GE(notice->Width(), 150);
  for (TButton* b : {notice->Button1, notice->Button2, notice->Button3}) EXPECT_FALSE(b->Visible());
  EXPECT_TRUE(ui.Shown().empty());

  // A modal box on top leaves it showing.
  ui.Message(3, "Disk full");
  EXPECT_EQ(ShowDialog("Disk full", 1, {}, {}, "OK", 3), 3);
  EXPECT_EQ(CalvenorDialog, notice);
  EXPECT_TRUE(notice->Visible());

  // A short notice is 150 wide, a long one as wide as its text and 30 more,
  // centred on the main window.
  ShowDialog("*Hi", 2, {}, {}, {}, 0);
  EXPECT_NE(CalvenorDialog, nullptr);
  EXPECT_EQ(CalvenorDialog->Width(), 150);
  EXPECT_EQ(CalvenorDialog->Left(), test::ShownAt((640 - 150 - 4) / 2 + 2, 0).X);
  const std::string wide = "*" + std::string(40, 'W');
  ShowDialog(wide, 2, {}, {}, {}, 0);
  platform::TCanvas canvas;
  canvas.Font()->Assign(*CalvenorDialog->DlgMessage->Font());
  const int width = canvas.TextWidth(wide) + 30;
  EXPECT_EQ(CalvenorDialog->Width(), width);
  EXPECT_EQ(CalvenorDialog->Left(), test::ShownAt(platform::RoundHalfEven((640 - width - 4) / 2.0 + 2), 0).X);
  // One wider than the main window starts at its left; one wider than the
  // screen is cut to the screen.
  ShowDialog("*" + std::string(120, 'W'), 2, {}, {}, {}, 0);
  EXPECT_EQ(CalvenorDialog->Width(), platform::Screen()->WorkAreaWidth());
  EXPECT_EQ(CalvenorDialog->Left(), test::ShownAt(0, 0).X);

  CloseDialogNotice();
  EXPECT_EQ(CalvenorDialog, nullptr);
  CloseDialogNotice();  // nothing left to close
}

TEST_F(DialogTest, NoticeClosedByTheUserStaysForTheCallerToFree) {
  ShowDialog("*Printing", 0, {}, {}, "OK", 3);
  TCalvenorDialog* notice = CalvenorDialog;
  ASSERT_NE(notice, nullptr);
  notice->Close();  // the window's close button
  EXPECT_FALSE(notice->Visible());
  EXPECT_EQ(CalvenorDialog, notice);
  CloseDialogNotice();
  EXPECT_EQ(CalvenorDialog, nullptr);
}

TEST_F(DialogTest, HandlerTakesTheBoxesOfTestsThatAnswerByArguments) {
  std::vector<std::string> seen;
  DialogHandler = [&](std::string_view text, int kind, std::string_view, std::string_view, std::string_view c3,
                      int) {
    seen.push_back(std::string(text) + "|" + std::to_string(kind) + "|" + std::string(c3));
    return 3;
  };
  EXPECT_EQ(ShowDialog("Saved.", 0, {}, {}, "OK", 3), 3);
  EXPECT_EQ(ShowDialog("*Working", 2, {}, {}, {}, 0), 0);
  EXPECT_EQ(CalvenorDialog, nullptr);
  DialogHandler = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"Saved.|0|OK", "*Working|2|"}));
}

TEST_F(DialogTest, TimeOrderMessageNamesBothTimes) {
  test::TestUi ui;
  ui.Message(3, "1:30 PM");
  ShowTimeOrderMessage("1:30 PM", "9:00 AM and more");
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].Text, GetText(148) + "\r" + GetText(149) + "\r\r1:30 PM\r9:00 AM an");
  EXPECT_EQ(ui.Shown()[0].Caption, GetText(1984));
  EXPECT_EQ(ui.Shown()[0].Choices, std::vector<std::string>{GetText(29)});
  EXPECT_EQ(DialogDefault, 3);
}

TEST_F(DialogTest, ExceptionReportBeepsAndNamesClassMessageAndPlace) {
  EXPECT_EQ(ExceptionErrorText("EInOutError", "File not found", "\"MSTT1\""),
            "Exception Error: EInOutError\r\n\nFile not found\r\n\n\"MSTT1\"\r\n\n");
  EXPECT_EQ(ExceptionClassName(std::out_of_range("x")), "std::out_of_range");

  platform::DesktopRecord record;
  platform::RecordDesktopActions(&record);
  test::TestUi ui;
  ui.Message(platform::mrOk, "Exception Error");
  const std::string location = "\"" + std::string(100, 'L') + "\"";
  ShowExceptionError(std::runtime_error("disk gone"), location);
  platform::RecordDesktopActions(nullptr);
  EXPECT_EQ(record.beeps, 1);
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].Kind, platform::DialogKind::Message);
  EXPECT_EQ(ui.Shown()[0].Choices, std::vector<std::string>{"OK"});
  EXPECT_EQ(ui.Shown()[0].Text,
            "Exception Error: std::runtime_error\n\ndisk gone\n\n" + location.substr(0, 80) + "\n\n");
}

TEST_F(DialogTest, Picture) {
  const std::filesystem::path png = test::TestImagePath("message-box.png");
  test::TestUi ui;
  ui.Answer(DialogBoxAnswer("", [&](TCalvenorDialog& box) {
    platform::PumpEvents();
    ASSERT_TRUE(box.SaveFormImage(png.string()));
    SimulateKey(box.Button3, platform::VK_RETURN);
  }));
  EXPECT_EQ(ShowDialog("The event overlaps another one on Friday, 14 March.\rSave it anyway?", 3, "&Save",
                       "&Change", "&Cancel", 3),
            3);
  platform::TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(png.string()));
  EXPECT_EQ(shot.Width(), 400 - 2 * 4);
}

// ---------------------------------------------------------------------------
// Waits

class WaitTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    typing_ = platform::CreateForm<test::TTypingForm>(nullptr);
    typing_->Show();
  }
  void TearDown() override {
    typing_->Free();
    DialogTest::TearDown();
  }
  // Types `key` into another window while the next wait pumps events.
  void TypeDuringWait(uint16_t key, platform::TShiftState shift = {}) {
    test::DuringNextPump([this, key, shift] { SimulateKey(typing_->TypingBox, key, shift); });
  }
  test::TTypingForm* typing_ = nullptr;
};

TEST_F(WaitTest, TypedCharactersReachTheWaitsAsTheyReadThem) {
  struct Case {
    uint16_t key;
    platform::TShiftState shift;
    char expected;
  } cases[] = {
      {'Q', {platform::ssShift}, 'Q'},
      {'Q', {}, 'q'},
      {'F', {platform::ssCtrl}, 6},
      {platform::VK_ESCAPE, {}, 27},
      {platform::VK_DECIMAL, {}, '.'},
      {platform::VK_NUMPAD7, {}, '7'},
      {platform::VK_ADD, {}, '+'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.expected));
    TypeDuringWait(c.key, c.shift);
    EXPECT_TRUE(PumpMessages());
    EXPECT_EQ(LastKeyChar, uint8_t(c.expected));
    EXPECT_EQ(WaitKey(), c.expected);
    EXPECT_EQ(LastKeyChar, kNoKeyChar);
  }
  EXPECT_FALSE(PumpMessages());  // nothing typed
  TypeDuringWait(platform::VK_F5);  // a key that types no character
  EXPECT_FALSE(PumpMessages());
}

TEST_F(WaitTest, WaitKeyPumpsUntilACharacterArrives) {
  TypeDuringWait('X', {platform::ssShift});
  EXPECT_EQ(WaitKey(), 'X');
}

TEST_F(WaitTest, QuitRequestGivesUpEveryWait) {
  platform::Application()->Terminate();
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(LastKeyChar, kEscKey);
  EXPECT_EQ(WaitKey(), kEscKey);
  EXPECT_EQ(WaitKey(), kEscKey);  // not a wait for ever
  std::string typed;
  EXPECT_FALSE(PumpTypedChars(typed));
  EXPECT_TRUE(typed.empty());  // no character was typed
  platform::ClearQuitRequest();
}

}  // namespace
}  // namespace calvenor
