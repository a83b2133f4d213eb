/*
 * Builds a modem dial string, sends it over a serial port and keeps that port open until the user
 * hangs up; the same form also edits the stored port, dial mode and prefix. ShowPhoneDial sets
 * Request before the form shows, because FormShow reads it to choose between dialling and
 * settings. When dialling, FormShow opens the port, checks for a modem, sends the command and only
 * then hands the port to port_. HangUpBtnClick and FormClose both end the call through port_, and
 * whichever runs first clears it. In settings mode OKbtnClick writes the choices to
 * PersonalConfig, which the next dialling reads.
 */
#include "office/phonedial.h"

#include <cerrno>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/linktext.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"
#include "platform/keys.h"

namespace calvenor {

// Called with 1 to 4. An empty function or an empty returned path both count as a port without a
// device, which FormShow reports instead of opening anything.
std::function<std::string(int port)> DialPortPath = [](int port) { return platform::ModemPortPath(port); };

namespace {

// Wide enough for the caption "Dialling" with a long number and its dots.
constexpr int kDialWidth = 420;
constexpr int kDialHeight = 224;

// Waits for the port at most this long when it opens and when it writes.
constexpr int kPortOpenMs = 1000;
// Also bounds WaitSent. FormShow runs these waits one after another, so the limits of one dialling
// add up to 1000 + 2000 + 1500 + 3 * 2000 = 10500 ms.
constexpr int kPortWriteMs = 2000;
// A modem answers "AT" at once; this long is given to it.
constexpr int kModemAnswerMs = 1500;

// Modems answer in words ("OK") or, when set to numeric results, with "0" and a carriage return.
// The match may sit anywhere, so an echoed "AT" ahead of it does no harm.
bool ModemAnswered(std::string_view received) {
  return received.find("OK") != std::string_view::npos || received.find("0\r") != std::string_view::npos;
}

bool IsDialChar(char c) {
  return (c >= '0' && c <= '9') || std::string_view("*#,WwPp!@").find(c) != std::string_view::npos;
}

// The port is stored as a character, not a number; FormShow subtracts '0' only after this check
// has passed.
bool ValidPort(char port) { return port >= '1' && port <= '4'; }

}  // namespace

// With 'T', prefix "0,", and number "555-0123" the result is "ATDT,0,5550123". A "+" or letters in
// the number are dropped.
std::string BuildDialCommand(char dialTone, std::string_view prefix, std::string_view number) {
  std::string digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.empty()) return {};
  std::string command = "ATD";
  command += dialTone == 'P' ? 'P' : 'T';
  command += ',';
  // Filtering keeps a carriage return or other command characters in the stored prefix from ending
  // the dial string early or adding to it.
  for (char c : prefix)
    if (IsDialChar(c)) command += c;
  command += digits;
  // "ATDT," takes 5 of the 40 characters, so a full prefix of 19 still leaves room for 16 digits.
  // A longer command is given up whole, since a shortened one would dial a different number.
  if (command.size() > kMaxDialCommand) return {};
  return command;
}

TPhoneDial::TPhoneDial(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("PhoneDial");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, kDialWidth, kDialHeight);
  SetText("Dialing");
  SetKeyPreview(true);

  Label1 = new TLabel(this);
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetBounds(16, 24, kDialWidth - 32, 60);

  ModemPortBox = new TGroupBox(this);
  ModemPortBox->SetBounds(12, 8, 130, 128);
  ModemPort1 = new TRadioButton(ModemPortBox);
  ModemPort2 = new TRadioButton(ModemPortBox);
  ModemPort3 = new TRadioButton(ModemPortBox);
  ModemPort4 = new TRadioButton(ModemPortBox);
  int top = 22;
  for (TRadioButton* r : {ModemPort1, ModemPort2, ModemPort3, ModemPort4}) {
    r->SetBounds(12, top, 100, 20);
    top += 24;
  }

  // The dial mode buttons sit on a panel of their own, so that they do not
  // exclude the port buttons.
  DialModePanel = new TPanel(this);
  DialModePanel->SetBevelOuter(bvNone);
  DialModePanel->SetText("");
  DialModePanel->SetBounds(156, 16, 150, 52);
  Tone = new TRadioButton(DialModePanel);
  Tone->SetBounds(4, 4, 140, 20);
  Pulse = new TRadioButton(DialModePanel);
  Pulse->SetBounds(4, 28, 140, 20);
  PrefixLabel = new TLabel(this);
  PrefixLabel->SetBounds(160, 80, 140, 16);
  Prefix = new TEdit(this);
  Prefix->SetBounds(160, 98, 140, 22);
  Prefix->SetMaxLength(19);

  HangUpBtn = new TButton(this);
  // OKbtn gets the same place below; FormShow shows only one of the two.
  HangUpBtn->SetBounds((ClientWidth() - 90) / 2, ClientHeight() - 44, 90, 28);
  HangUpBtn->SetCancel(true);
  HangUpBtn->OnClick = [this](TObject* Sender) { HangUpBtnClick(Sender); };

  OKbtn = new TButton(this);
  OKbtn->SetBounds((ClientWidth() - 90) / 2, ClientHeight() - 44, 90, 28);
  OKbtn->SetDefault(true);
  OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

TPhoneDial::~TPhoneDial() = default;

std::string PortFailureText(const platform::IoStatus& status) {
  // The system error is looked at first; the portable code decides only when the error is none of
  // these.
  switch (status.sys_error) {
    case ENOENT: return calvenor::GetText(2914);
    case EACCES:
    case EPERM: return calvenor::GetText(2911);
    case EBUSY: return calvenor::GetText(2912);
    case ENOTTY: return calvenor::GetText(2913);
    case ETIMEDOUT: return calvenor::GetText(2910);
    default: break;
  }
  if (status.code == platform::kIoDeviceNotReady) return calvenor::GetText(2910);
  if (status.code == platform::kIoSharingViolation) return calvenor::GetText(2912);
  if (status.code == platform::kIoAccessDenied) return calvenor::GetText(2911);
  if (status.code == platform::kIoFileNotFound || status.code == platform::kIoPathNotFound)
    return calvenor::GetText(2914);
  // Anything else in the system's own words.
  std::string words = status.Describe();
  // Drops the first word of the description; a description without a blank is used whole.
  const size_t blank = words.find(' ');
  return calvenor::GetText(2915) + (blank == std::string::npos ? words : words.substr(blank + 1));
}

void TPhoneDial::ReportPortError(char portLetter, const std::string& path, const platform::IoStatus& status) {
  // An empty path means that no device belongs to the port: the message then names the port by its
  // letter, and `status` is not used.
  const std::string port = path.empty() ? calvenor::GetText(2919) + " " + std::string(1, portLetter) : path;
  const std::string why = path.empty() ? calvenor::GetText(2909) : PortFailureText(status);
  ShowDialog(calvenor::GetText(2908) + port + ": " + why + ".", 1, calvenor::GetText(29));
}

void TPhoneDial::FormShow(platform::TObject*) {
  SetLeft(State.DeskLeft + (State.DeskWidth - Width()) / 2);
  SetTop(State.DeskTop + (State.DeskHeight - Height()) / 2);
  // Both modes share the form and their controls overlap, so everything is hidden before one set
  // is shown.
  for (platform::TControl* c : std::initializer_list<platform::TControl*>{
           HangUpBtn, ModemPortBox, Label1, Prefix, PrefixLabel, DialModePanel, OKbtn})
    c->Hide();

  // A dial request without a stored port looks for the modem first.
  if (Request.Dial && !ValidPort(PersonalConfig.DialPort)) EnsureModemPort();
  // Checked again because EnsureModemPort may have stored a port. If there is still none, the
  // settings are shown.
  dialling_ = Request.Dial && ValidPort(PersonalConfig.DialPort);
  if (dialling_) {
    HangUpBtn->Show();
    Label1->Show();
    number_ = ExtractPhone(Request.NumberText);
    // Without a number no port is opened; the form stays up and its button merely closes it.
    if (number_.empty()) {
      HangUpBtn->SetCaption(calvenor::GetText(30));
      SetCaption(calvenor::GetText(1375));
      return;
    }
    SetCaption(calvenor::GetText(1363) + " " + number_ + " . . .");
    HangUpBtn->SetCaption(calvenor::GetText(1364));
    Label1->SetCaption(calvenor::GetText(1378));
    const std::string command =
        BuildDialCommand(PersonalConfig.DialTone, PersonalConfig.DialPrefix.view(), number_);
    if (command.empty()) {
      ShowDialog(calvenor::GetText(2918) + number_, 1, calvenor::GetText(29));
      return;
    }
    port_.reset();
    portPath_ = DialPortPath ? DialPortPath(PersonalConfig.DialPort - '0') : std::string();
    if (portPath_.empty()) {
      ReportPortError(PersonalConfig.DialPort, portPath_, platform::IoStatus::Code(platform::kIoDeviceNotReady));
      return;
    }
    // Held locally until the dial command is out, so that an early return leaves port_ null and
    // closing the form sends no hang-up.
    auto port = std::make_unique<platform::SerialPort>();
    platform::IoStatus status = port->Open(portPath_, kPortOpenMs, true);
    if (status.ok()) status = port->Configure({});
    if (!status.ok()) {
      ReportPortError(PersonalConfig.DialPort, portPath_, status);
      return;
    }
    // A serial port takes what is written whether a modem is behind it or
    // not: only a modem's answer to "AT" tells that one is there.
    std::string answer;
    status = port->Write("AT\r\n", kPortWriteMs);
    if (status.ok()) status = port->ReadUntil(answer, kModemAnswerMs, &ModemAnswered);
    if (!status.ok()) {
      port->Close(0);
      const std::string text = calvenor::GetText(2916) + portPath_ + calvenor::GetText(2917);
      SetCaption(calvenor::GetText(2948));
      HangUpBtn->SetCaption(calvenor::GetText(30));
      Label1->SetCaption(text);
      ShowDialog(text, 1, calvenor::GetText(29));
      return;
    }
    // Puts the line on hook first, so that dialling starts from a known state.
    status = port->Write("ATH\r\n", kPortWriteMs);
    if (status.ok()) status = port->Write(command + "\r\n", kPortWriteMs);
    if (status.ok()) status = port->WaitSent(kPortWriteMs);
    if (!status.ok()) {
      ReportPortError(PersonalConfig.DialPort, portPath_, status);
      return;
    }
    // From here on a non-null port_ means a call that has to be hung up.
    port_ = std::move(port);
    return;
  }

  SetCaption(calvenor::GetText(1367));
  ModemPortBox->SetCaption(calvenor::GetText(1366));
  ModemPort1->SetCaption(calvenor::GetText(1368));
  ModemPort2->SetCaption(calvenor::GetText(1369));
  ModemPort3->SetCaption(calvenor::GetText(1370));
  ModemPort4->SetCaption(calvenor::GetText(1371));
  PrefixLabel->SetCaption(calvenor::GetText(1365));
  OKbtn->SetCaption(calvenor::GetText(29));
  Tone->SetCaption(calvenor::GetText(1372));
  Pulse->SetCaption(calvenor::GetText(1373));
  for (platform::TControl* c : std::initializer_list<platform::TControl*>{ModemPortBox, Prefix, PrefixLabel,
                                                                          DialModePanel, OKbtn})
    c->Show();
  // Port 1 is the choice when none of the later tests matches, as with a port never set.
  ModemPort1->SetChecked(true);
  if (PersonalConfig.DialPort == '2') ModemPort2->SetChecked(true);
  if (PersonalConfig.DialPort == '3') ModemPort3->SetChecked(true);
  if (PersonalConfig.DialPort == '4') ModemPort4->SetChecked(true);
  if (PersonalConfig.DialTone == 'T') Tone->SetChecked(true);
  else Pulse->SetChecked(true);
  Prefix->SetText(PersonalConfig.DialPrefix.str());
  OKbtn->SetFocus();
}

void TPhoneDial::OKbtnClick(platform::TObject*) {
  char port = '1';
  if (ModemPort2->Checked()) port = '2';
  if (ModemPort3->Checked()) port = '3';
  if (ModemPort4->Checked()) port = '4';
  PersonalConfig.DialPort = port;
  PersonalConfig.DialTone = Tone->Checked() ? 'T' : 'P';
  // Stored as typed; BuildDialCommand filters it when dialling.
  PersonalConfig.DialPrefix = Prefix->GetText();
  (void)WritePersonalConfig();
  SetModalResult(platform::mrOk);
}

void TPhoneDial::HangUpBtnClick(platform::TObject*) {
  if (port_ != nullptr) {
    const platform::IoStatus status = port_->Write("ATH\r\n", kPortWriteMs);
    if (status.ok()) (void)port_->WaitSent(kPortWriteMs);
    port_->Close();
    // Cleared before the form closes, so that FormClose does not hang up a second time.
    port_.reset();
  }
  SetModalResult(platform::mrCancel);
}

void TPhoneDial::FormClose(platform::TObject*, platform::TCloseAction&) {
  // A port still open (the window closed another way) is hung up as well.
  if (port_ != nullptr) {
    (void)port_->Write("ATH\r\n", kPortWriteMs);
    port_->Close();
    port_.reset();
  }
}

void ShowPhoneDial(const TDialRequest& request) {
  auto* form = platform::CreateForm<TPhoneDial>(nullptr);
  form->Request = request;
  form->ShowModal();
  form->Free();
}

void InstallPhoneDial() { FormEntries.Dialler = &ShowPhoneDial; }

}  // namespace calvenor
