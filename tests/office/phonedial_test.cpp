/*
 * Runs the dialler form against a pseudo-terminal in place of a modem, after checking the two
 * plain functions that word a port failure and build the dial command. A test sets PersonalConfig
 * and the terminal's reply, then opens the form; a callback inspects and closes it while it is
 * shown. What reached the terminal, which ports were asked for and which message boxes appeared is
 * compared mostly after the form has closed.
 */
#include "office/phonedial.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/entries.h"
#include "core/linktext.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"
#include "tests/support/messageboxes.h"
#include "tests/support/pseudoterminal.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using platform::TForm;

// Why a port could not be used, in words, never as a bare number.
TEST(DialPort, FailuresInWords) {
  ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
  using platform::IoStatus;
  struct Case {
    IoStatus status;
    int text;
  };
  // A device that is not ready reads the same with or without a system error beside it: both last
  // rows give text 2910.
  const Case cases[] = {
      {IoStatus::FromErrno(ENOENT), 2914},        {IoStatus::FromErrno(EACCES), 2911},
      {IoStatus::FromErrno(EBUSY), 2912},         {IoStatus::FromErrno(ENOTTY), 2913},
      {{platform::kIoDeviceNotReady, ETIMEDOUT}, 2910}, {IoStatus::Code(platform::kIoDeviceNotReady), 2910},
  };
  for (const Case& c : cases) EXPECT_EQ(PortFailureText(c.status), GetText(c.text)) << c.status.Describe();
  // An error without words of its own gets the general text 2915, and the search for digits shows
  // that its error number does not slip in.
  const std::string other = PortFailureText(IoStatus::FromErrno(EIO));
  EXPECT_EQ(other.rfind(GetText(2915), 0), 0u);
  EXPECT_EQ(other.find_first_of("0123456789"), std::string::npos) << other;
}

TEST(DialCommand, DigitsAndDialCharactersOnly) {
  struct Case {
    char tone;
    std::string prefix, number, command;
  };
  // The prefix is filtered like the number: of "9;ATZ\r\n+++" only the 9 is left, so its line end
  // cannot cut the command in two. Commas, '*' and 'W' stay. A text without digits gives an empty
  // command even when a prefix is set.
  const Case cases[] = {
      {'T', "9", "Call 555-1234 today", "ATDT,95551234"},
      {'P', "", "(030) 555 1234", "ATDP,0305551234"},
      {0, "9W", "5551234", "ATDT,9W5551234"},  // no dial mode stored: tone
      {'T', "9;ATZ\r\n+++", "5551234", "ATDT,95551234"},
      {'T', "*70,", "5551234", "ATDT,*70,5551234"},
      {'T', "9", "no digits here", ""},
      {'T', "", std::string(35, '5'), "ATDT," + std::string(35, '5')},  // 40 characters
      {'T', "", std::string(36, '5'), ""},                             // 41: not sent
  };
  for (const Case& c : cases) EXPECT_EQ(BuildDialCommand(c.tone, c.prefix, c.number), c.command) << c.number;
}

// The dialler on a pseudo-terminal standing in for the modem of port 2.
class PhoneDialTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    ASSERT_FALSE(pty_.path().empty());
    pty_.KeepOpen();
    test::AnswerMessageBoxes(answers_, boxes_);
    PersonalConfig = TPersonalConfig{};
    PersonalConfig.DialPort = '2';
    PersonalConfig.DialTone = 'T';
    PersonalConfig.DialPrefix = "9";
    Paths.DataDir = dir_.str();
    Paths.PersonalConfigPath = platform::JoinPath(dir_.str(), "CFGABC.DAF");
    // 555-1234 has exactly seven digits, so the tests dial at the limit itself.
    MinDialDigits = 7;
    // The hook is a global that captures this fixture, so TearDown has to replace it before the
    // fixture goes away.
    DialPortPath = [this](int port) {
      ports_.push_back(port);
      return pty_.path();
    };
    // With no port stored the dialler probes for a modem; answering no for each port keeps the
    // tests off the machine's real ports and leads to the settings.
    ModemPortProbe = [](int) { return false; };
  }
  void TearDown() override {
    DialogHandler = nullptr;
    DialPortPath = [](int port) { return platform::ModemPortPath(port); };
    ModemPortProbe = nullptr;
    FormEntries.Dialler = nullptr;
  }
  // Opens the dialler to dial `text`; `whileShown` works it.
  void Dial(const std::string& text, std::function<void(TPhoneDial&)> whileShown) {
    // The handler has to be registered before ShowPhoneDial, which opens the form. The callback
    // must close the form itself, by a click or a key, so that the checks after Dial see the
    // finished state.
    test::TestUi ui;
    ui.Form("TPhoneDial", [&](TForm& f) { whileShown(static_cast<TPhoneDial&>(f)); });
    ShowPhoneDial({true, text});
  }

  test::TempDir dir_;
  test::PseudoTerminal pty_;
  // Port numbers in the order their paths were asked for; empty means that no port was looked up.
  std::vector<int> ports_;
  // Button numbers for the message boxes to come, filled in before the form opens.
  std::deque<int> answers_;
  std::vector<std::string> boxes_;
};

TEST_F(PhoneDialTest, DialsTheNumberAndHangsUp) {
  // The reply is prepared first because the dialler asks "AT" on opening and dials only after an
  // answer.
  pty_.AnswerOnce("\r\nOK\r\n");
  Dial("Call 555-1234 today", [&](TPhoneDial& d) {
    EXPECT_TRUE(d.Dialling());
    // Five bytes of "ATH\r\n" and fifteen of the dial command make the 20. The opening "AT\r\n" is
    // not among them, as the terminal keeps it apart for Command(). The prefix 9 is sent but left
    // out of the caption.
    EXPECT_EQ(pty_.Received(20), "ATH\r\nATDT,95551234\r\n");
    EXPECT_EQ(d.Caption(), GetText(1363) + " 5551234 . . .");
    EXPECT_EQ(d.HangUpBtn->Caption(), GetText(1364));
    EXPECT_EQ(d.Label1->Caption(), GetText(1378));
    EXPECT_TRUE(d.HangUpBtn->Visible());
    EXPECT_FALSE(d.OKbtn->Visible());
    EXPECT_FALSE(d.ModemPortBox->Visible());
    EXPECT_TRUE(d.SaveFormImage(test::TestImagePath("phone-dial-dialling.png").string()));
    platform::SimulateClick(d.HangUpBtn, 5, 5);
  });
  // The click on the button hangs up with a second "ATH", sent after the dial command.
  EXPECT_EQ(pty_.Received(5), "ATH\r\n");
  EXPECT_EQ(pty_.Command(), "AT\r\n") << "the modem was asked first";
  EXPECT_EQ(ports_, std::vector<int>{2});
  EXPECT_TRUE(boxes_.empty());
}

// A serial port with no modem behind it takes what is written and answers
// nothing: the user is told so and nothing is dialled.
TEST_F(PhoneDialTest, APortWhereNoModemAnswersDialsNothingAndSaysSo) {
  answers_ = {1};
  Dial("555-1234", [&](TPhoneDial& d) {
    EXPECT_EQ(d.Caption(), GetText(2948)) << "the number was found: the modem is what is missing";
    EXPECT_EQ(d.HangUpBtn->Caption(), GetText(30));
    platform::SimulateClick(d.HangUpBtn, 5, 5);
  });
  // Asking for 20 bytes where four are due lets a dial command sent by mistake show up in the
  // comparison.
  EXPECT_EQ(pty_.Received(20, 300), "AT\r\n") << "only the question";
  EXPECT_EQ(boxes_, std::vector<std::string>{GetText(2916) + pty_.path() + GetText(2917)});
}

TEST_F(PhoneDialTest, ATextWithoutANumberDialsNothing) {
  Dial("Call me later", [&](TPhoneDial& d) {
    EXPECT_EQ(d.Caption(), GetText(1375));
    EXPECT_EQ(d.HangUpBtn->Caption(), GetText(30));
    EXPECT_TRUE(d.HangUpBtn->Visible());
    platform::SimulateKey(&d, platform::VK_ESCAPE);
  });
  EXPECT_EQ(pty_.Received(1, 300), "");  // nothing sent
  // The number is looked for before the port, so without one not even the port's path is asked
  // for.
  EXPECT_TRUE(ports_.empty());
}

TEST_F(PhoneDialTest, PortErrorsAreShown) {
  DialPortPath = [this](int) { return dir_.str() + "/no-such-port"; };
  // One answer for each of the two dials below, as each shows one box.
  answers_ = {1, 1};
  Dial("555-1234", [&](TPhoneDial& d) {
    // Dialling() tells the dialling view from the settings view; it is true here although the port
    // could not be opened.
    EXPECT_TRUE(d.Dialling());
    platform::SimulateClick(d.HangUpBtn, 5, 5);
  });
  ASSERT_EQ(boxes_.size(), 1u);
  // The missing path fails with ENOENT, which is worded as text 2914.
  EXPECT_EQ(boxes_[0], GetText(2908) + dir_.str() + "/no-such-port: " + GetText(2914) + ".");

  // A number too long for the modem is refused with a message, nothing sent.
  boxes_.clear();
  DialPortPath = [this](int) { return pty_.path(); };
  PersonalConfig.DialPrefix = "0001112223334445556";
  // "ATDT," with 19 prefix digits and 20 number digits makes 44 characters, over the limit of 40.
  // The number without the prefix would fit, so the prefix has to be counted.
  Dial(std::string(20, '5'), [&](TPhoneDial& d) { platform::SimulateClick(d.HangUpBtn, 5, 5); });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(pty_.Received(1, 300), "");  // nothing sent
}

TEST_F(PhoneDialTest, WithoutAPortTheSettingsShowAndOkStoresThem) {
  // Zero, not the character '0', means no port is stored; stored ports are characters such as '2'.
  PersonalConfig.DialPort = 0;
  PersonalConfig.DialTone = 'T';
  PersonalConfig.DialPrefix = "9";
  Dial("555-1234", [&](TPhoneDial& d) {
    EXPECT_FALSE(d.Dialling());
    EXPECT_EQ(d.Caption(), GetText(1367));
    // With nothing stored, port 1 is offered as the starting choice.
    EXPECT_TRUE(d.ModemPort1->Checked());
    EXPECT_TRUE(d.Tone->Checked());
    EXPECT_EQ(d.Prefix->GetText(), "9");
    EXPECT_FALSE(d.HangUpBtn->Visible());
    EXPECT_TRUE(d.OKbtn->Visible());
    EXPECT_TRUE(d.SaveFormImage(test::TestImagePath("phone-dial-settings.png").string()));
    d.ModemPort3->SetChecked(true);
    d.Pulse->SetChecked(true);
    d.Prefix->SetText("0,");
    platform::SimulateClick(d.OKbtn, 5, 5);
  });
  EXPECT_EQ(PersonalConfig.DialPort, '3');
  EXPECT_EQ(PersonalConfig.DialTone, 'P');
  EXPECT_EQ(PersonalConfig.DialPrefix.str(), "0,");
  EXPECT_TRUE(platform::FileExists(Paths.PersonalConfigPath.str()));
  EXPECT_TRUE(ports_.empty());

  // Opened for the settings with a port stored: that port is checked.
  test::TestUi ui;
  ui.Form("TPhoneDial", [](TForm& f) {
    auto& d = static_cast<TPhoneDial&>(f);
    EXPECT_TRUE(d.ModemPort3->Checked());
    EXPECT_TRUE(d.Pulse->Checked());
    f.SetModalResult(platform::mrCancel);
  });
  // The form has no owner, so the test frees it after ShowModal returns.
  auto* form = platform::CreateForm<TPhoneDial>(nullptr);
  form->ShowModal();
  form->Free();
}

TEST_F(PhoneDialTest, WithoutAStoredPortTheModemIsLookedForFirst) {
  pty_.AnswerOnce("\r\nOK\r\n");
  PersonalConfig.DialPort = 0;
  std::vector<int> probed;
  // Only port 3 answers, so the search goes 1, 2, 3 and stops there. The port found is stored and
  // dialled at once, without showing the settings.
  ModemPortProbe = [&](int port) {
    probed.push_back(port);
    return port == 3;
  };
  Dial("555-1234", [&](TPhoneDial& d) {
    EXPECT_TRUE(d.Dialling());
    EXPECT_EQ(pty_.Received(20), "ATH\r\nATDT,95551234\r\n");
    platform::SimulateClick(d.HangUpBtn, 5, 5);
  });
  EXPECT_EQ(probed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(PersonalConfig.DialPort, '3');
  EXPECT_EQ(ports_, std::vector<int>{3});
}

TEST_F(PhoneDialTest, APhoneNumberInATextIsDialledThroughTheContactActions) {
  pty_.AnswerOnce("\r\nOK\r\n");
  InstallPhoneDial();
  test::TestUi ui;
  ui.Form("TPhoneDial", [&](TForm& f) {
    EXPECT_EQ(pty_.Received(20), "ATH\r\nATDT,95551234\r\n");
    platform::SimulateClick(static_cast<TPhoneDial&>(f).HangUpBtn, 5, 5);
  });
  // The name before the number and the full stop after it must not reach the modem. The form opens
  // inside this call, so its handler is registered beforehand.
  EXPECT_EQ(LaunchLinkText("Anna: 555-1234."), LinkAction::kDialled);
  EXPECT_EQ(pty_.Received(5), "ATH\r\n");
}

}  // namespace
}  // namespace calvenor
