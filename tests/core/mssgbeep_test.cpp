#include "core/mssgbeep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/keys.h"
#include "platform/station.h"
#include "platform/timers.h"
#include "tests/support/formtest.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

const std::string kLockNotice = "Waiting for a lock held by JD\rCtrl+F breaks the lock, Esc gives up.";

class FlashNoticeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    State = TStartupState{};
    if (BeepMssg != nullptr) BeepMssg->Free();
    LockAnswer = 0;
  }
  void TearDown() override {
    if (BeepMssg != nullptr) BeepMssg->Free();
    SetLockWaitUi(nullptr);
    platform::ClearQuitRequest();
    State = TStartupState{};
  }
};

TEST_F(FlashNoticeTest, SizedByItsFirstLineAndTheLengthOfItsText) {
  const int title = int(GetText(18).size());
  struct Case {
    const char* what;
    std::string text;
    int width;
    int lines;
  } cases[] = {
      {"short", "Please wait", 10 * (title + 16), 1},
      {"first line longer than the title", kLockNotice, 300, 3},
      {"80 characters and no line break", std::string(100, 'x'), 10 * (title + 16), 80 * 10 / (10 * (title + 16)) + 1},
      {"a first line wider than the layout width", std::string(70, 'y') + "\rz", 640, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBeepMssg& notice = FlashNotice();
    notice.Flash(c.text, 1000);
    const std::string shown = c.text.substr(0, 80);
    EXPECT_EQ(notice.Caption(), GetText(18));
    EXPECT_EQ(notice.BorderStyle(), platform::bsSingle);
    EXPECT_EQ(notice.Label1->Caption(), ScreenLineEnds(shown));
    EXPECT_EQ(notice.Width(), c.width);
    // 22 pixels a line, the title bar and the frame allowance of 8.
    EXPECT_EQ(notice.Height(), 22 * c.lines + 22 + 8);
    EXPECT_EQ((platform::TPoint{notice.Left(), notice.Top()}),
              test::ShownAt(320 - c.width / 2, 221 - (22 * c.lines + 30) / 2, platform::bsSingle));
    EXPECT_EQ(notice.Label1->Align(), platform::alClient);
    EXPECT_EQ(notice.Label1->Alignment(), platform::taCenter);
    notice.Free();
  }
}

TEST_F(FlashNoticeTest, ShownOnceWhileShowingUntilItsTimeIsUp) {
  TBeepMssg& notice = FlashNotice();
  notice.Flash(kLockNotice, 1000);
  EXPECT_TRUE(notice.Visible());
  EXPECT_FALSE(notice.Enabled());  // shown without taking the keyboard
  EXPECT_EQ(FlashShowing, 1);
  notice.Flash("Something else", 5000);  // a notice is showing: nothing changes
  EXPECT_EQ(notice.Label1->Caption(), ScreenLineEnds(kLockNotice));
  EXPECT_EQ(notice.Timer->Interval(), 1000);
  platform::TickTimers(999);
  EXPECT_TRUE(notice.Visible());
  platform::TickTimers(1);
  EXPECT_FALSE(notice.Visible());
  EXPECT_EQ(FlashShowing, 0);
  notice.Flash("Something else", 500);
  EXPECT_TRUE(notice.Visible());
  EXPECT_EQ(notice.Label1->Caption(), "Something else");
  EXPECT_EQ(notice.Timer->Interval(), 500);
}

TEST_F(FlashNoticeTest, EscAndCtrlFAnswerTheWait) {
  struct Case {
    uint16_t key;
    platform::TShiftState shift;
    char answer;
  } cases[] = {
      {platform::VK_ESCAPE, {}, kEscKey},
      {'F', {platform::ssCtrl}, kForceLockKey},
      {'F', {}, 0},
      {platform::VK_RETURN, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    LockAnswer = 0;
    TBeepMssg& notice = FlashNotice();
    notice.Flash(kLockNotice, 1000);
    uint16_t key = c.key;
    notice.FormKeyDown(&notice, key, c.shift);  // the notice takes no keys from the user
    EXPECT_EQ(LockAnswer, c.answer);
    EXPECT_EQ(key, c.answer != 0 ? 0 : c.key);
    EXPECT_EQ(notice.Visible(), c.answer == 0);  // an answer closes the notice
    notice.Free();
  }
}

TEST_F(FlashNoticeTest, Picture) {
  TBeepMssg& notice = FlashNotice();
  notice.Flash(kLockNotice, 1000);
  platform::PumpEvents();
  const fs::path png = test::TestImagePath("flash-notice.png");
  ASSERT_TRUE(notice.SaveFormImage(png.string()));
  platform::TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(png.string()));
  EXPECT_EQ(shot.Width(), notice.ClientWidth());
}

// ---------------------------------------------------------------------------
// A lock wait with the flash notice

// A process of another machine.
platform::StationIdentity OtherMachine() {
  platform::StationIdentity id;
  EXPECT_TRUE(platform::ParseIdentity("0123456789abcdef.01234567.4242.99", id));
  if (platform::SameMachine(id, platform::ThisStation())) id.machine = "fedcba9876543210";
  return id;
}

// User "ABC" on a shared data directory whose schedule lock user "JD" of
// another workstation holds; the lock waits use the flash notice.
class FlashNoticeWaitTest : public FlashNoticeTest {
 protected:
  void SetUp() override {
    FlashNoticeTest::SetUp();
    Paths = TPathTable{};
    Paths.DataDir = data_.str();
    State.OnNetwork = true;
    State.CurrentUserInitials = "ABC";
    MainConfig = TMainConfig{};
    const platform::StationIdentity holder = OtherMachine();
    held_ = PadStr("JD", 3) + " " + PadStr("SEWC1", 15) + " " + PadStr(platform::ShortIdentity(holder), 15) + " " +
            platform::FullIdentity(holder) + "\n";
    std::ofstream(LockPath(), std::ios::binary) << held_;
    InstallFlashNotice();
    typing_ = platform::CreateForm<test::TTypingForm>(nullptr);
    typing_->Show();
  }
  void TearDown() override {
    typing_->Free();
    Paths = TPathTable{};
    FlashNoticeTest::TearDown();
  }
  fs::path LockPath() const { return data_.path() / "SCHED.LOK"; }
  // Types `key` into the window the user works in while the wait goes on.
  void TypeDuringWait(uint16_t key, platform::TShiftState shift = {}) {
    test::DuringNextPump([this, key, shift] { SimulateKey(typing_->TypingBox, key, shift); });
  }

  test::TempDir data_;
  std::string held_;
  test::TTypingForm* typing_ = nullptr;
};

TEST_F(FlashNoticeWaitTest, EscTypedWhileWaitingGivesUp) {
  TypeDuringWait(platform::VK_ESCAPE);
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(LockAnswer, kEscKey);
  EXPECT_EQ(ReadFile(LockPath()), held_);
  // The notice named the holder, and went once Esc was read.
  ASSERT_NE(BeepMssg, nullptr);
  EXPECT_EQ(BeepMssg->Label1->Caption(), GetText(16) + " JD\n" + GetText(17));
  EXPECT_FALSE(BeepMssg->Visible());
  EXPECT_EQ(FlashShowing, 0);
}

// A window that saves under the schedule lock, as the program's editors do:
// Save is its default button (Enter in its box clicks it), Cancel its cancel
// button (Esc clicks it), and its box takes Esc for itself.
class TSavingForm : public platform::TForm {
 public:
  explicit TSavingForm(platform::TComponent* AOwner) : TForm(AOwner) {
    SetBounds(0, 0, 260, 120);
    Box = new platform::TEdit(this);
    Box->SetBounds(8, 8, 120, 21);
    Box->OnKeyDown = [](platform::TObject*, uint16_t& key, platform::TShiftState) {
      if (key == platform::VK_ESCAPE) key = 0;
    };
    SaveBtn = new platform::TButton(this);
    SaveBtn->SetBounds(8, 60, 75, 25);
    SaveBtn->SetDefault(true);
    SaveBtn->OnClick = [this](platform::TObject*) {
      Lock("SCHED", "SEWC1");
      if (LockBusy != 0) return;
      ++saves;
      Unlock("SCHED");
    };
    CancelBtn = new platform::TButton(this);
    CancelBtn->SetBounds(100, 60, 75, 25);
    CancelBtn->SetCancel(true);
    CancelBtn->OnClick = [this](platform::TObject*) { ++cancels; };
  }
  platform::TEdit* Box;
  platform::TButton* SaveBtn;
  platform::TButton* CancelBtn;
  int saves = 0;
  int cancels = 0;
};

// Save pressed again (a click, Enter) while the first save waits for the
// lock, as the holder lets go: the item is saved once.
TEST_F(FlashNoticeWaitTest, SaveAgainWhileTheSaveWaitsSavesOnce) {
  auto* form = platform::CreateForm<TSavingForm>(nullptr);
  form->Show();
  form->Box->SetFocus();
  test::DuringNextPump([&] {
    fs::remove(LockPath());
    platform::SimulateClick(form->SaveBtn, 5, 5);
    platform::SimulateKey(form->Box, platform::VK_RETURN);
  });
  platform::SimulateClick(form->SaveBtn, 5, 5);
  EXPECT_EQ(form->saves, 1);
  EXPECT_EQ(form->cancels, 0);
  EXPECT_FALSE(fs::exists(LockPath()));
  form->Free();
}

// Esc reaches the wait from whichever window has the keyboard, also from a
// box or a form that takes Esc for itself; it gives up the wait, and the
// window's own Esc does nothing meanwhile.
TEST_F(FlashNoticeWaitTest, EscFromAWindowThatTakesEscItselfGivesUpTheWait) {
  auto* form = platform::CreateForm<TSavingForm>(nullptr);
  form->Show();
  form->Box->SetFocus();
  test::DuringNextPump([&] {
    platform::SimulateKey(form->Box, platform::VK_ESCAPE);
    // Had the wait missed the Esc, it would end here with the lock.
    test::DuringNextPump([this] { fs::remove(LockPath()); });
  });
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(LockAnswer, kEscKey);
  EXPECT_EQ(form->cancels, 0);
  platform::PumpEvents();  // what was left for the next pass
  form->Free();
}

TEST_F(FlashNoticeWaitTest, CtrlFTypedWhileWaitingBreaksTheLock) {
  TypeDuringWait('F', {platform::ssCtrl});
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 0);
  EXPECT_EQ(ReadFile(LockPath()).substr(0, 9), "ABC SEWC1");
  Unlock("SCHED");
  EXPECT_FALSE(fs::exists(LockPath()));
}

TEST_F(FlashNoticeWaitTest, OtherKeysWaitOnUntilTheHolderReleases) {
  test::DuringNextPump([this] {
    SimulateKey(typing_->TypingBox, 'X', {platform::ssShift});
    test::DuringNextPump([this] { fs::remove(LockPath()); });
  });
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 0);
  Unlock("SCHED");
}

// An Esc typed as an earlier wait ended (the lock came free meanwhile) does
// not give up the next wait.
TEST_F(FlashNoticeWaitTest, AnAnswerLeftFromAnEarlierWaitIsDropped) {
  LockWaitUi& ui = FlashNoticeWaitUi();
  TypeDuringWait(platform::VK_ESCAPE);
  ui.PumpEvents();
  ui.PumpEvents();
  EXPECT_EQ(ui.TakeAnswer(), kEscKey);  // taken in the wait it was typed in
  TypeDuringWait(platform::VK_ESCAPE);
  ui.PumpEvents();
  platform::SetTestClock({2025, 3, 14, 9, 0, 0, 0});
  platform::AdvanceTestClock(5000);  // the wait ended; a later one begins
  ui.PumpEvents();
  platform::ClearTestClock();
  EXPECT_EQ(ui.TakeAnswer(), 0);
}

TEST_F(FlashNoticeWaitTest, QuitRequestGivesUpTheWait) {
  test::DuringNextPump([] { platform::Application()->Terminate(); });
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(ReadFile(LockPath()), held_);
}

}  // namespace
}  // namespace calvenor
