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
  // The notice named the holder.
  ASSERT_NE(BeepMssg, nullptr);
  EXPECT_TRUE(BeepMssg->Visible());
  EXPECT_EQ(BeepMssg->Label1->Caption(), GetText(16) + " JD\n" + GetText(17));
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
  EXPECT_EQ(State.CommandKey, 'X');  // what was typed meanwhile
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
