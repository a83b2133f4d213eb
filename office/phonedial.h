#pragma once
// The dialler TPhoneDial (form PhoneDial): dials a phone number through the
// modem on a serial port and waits for the user to hang up, or edits the
// dialler settings of the user (TPersonalConfig.DialPort, DialTone,
// DialPrefix).
//
// An opener passes a dial request (core/entries.h) with the text holding the
// number to ShowPhoneDial, which shows the form modally. Without a dial
// request, or when no modem port is set and none answers, the same form
// edits the settings.
//
// What is written to the port is built from digits and dial characters
// only: the number's digits, and of the stored prefix only the characters a
// modem takes in a dial string (digits, "*", "#", ",", "W", "P", "!", "@");
// a command longer than 40 characters is not sent. Port errors are shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/entries.h"
#include "platform/forms.h"
#include "platform/serial.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// The longest dial command written to a modem.
inline constexpr size_t kMaxDialCommand = 40;

// "ATD", the dial mode ('P' pulse, anything else 'T' tone), ",", the dial
// characters of `prefix` and the digits of `number`, without blanks. Empty
// when the number has no digit or the command would be longer than
// kMaxDialCommand.
std::string BuildDialCommand(char dialTone, std::string_view prefix, std::string_view number);

// The device of modem port 1..4 (the stored TPersonalConfig.DialPort).
// platform::ModemPortPath by default; tests point it elsewhere.
extern std::function<std::string(int port)> DialPortPath;

// The reason a modem port could not be used, in words (the system's own
// words for a failure that has none of ours).
std::string PortFailureText(const platform::IoStatus& status);

class TPhoneDial : public platform::TForm {
 public:
  explicit TPhoneDial(platform::TComponent* AOwner);
  ~TPhoneDial() override;

  platform::TButton* HangUpBtn;
  platform::TLabel* Label1;
  platform::TGroupBox* ModemPortBox;
  platform::TRadioButton* ModemPort1;  // the serial port the modem is on: ports 1 to 4
  platform::TRadioButton* ModemPort2;
  platform::TRadioButton* ModemPort3;
  platform::TRadioButton* ModemPort4;
  platform::TPanel* DialModePanel;  // holds Tone and Pulse
  platform::TRadioButton* Tone;
  platform::TRadioButton* Pulse;
  platform::TEdit* Prefix;
  platform::TLabel* PrefixLabel;
  platform::TButton* OKbtn;

  void FormShow(platform::TObject* Sender);
  void OKbtnClick(platform::TObject* Sender);
  void HangUpBtnClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);

  // What the form is shown for; set before it shows.
  TDialRequest Request;

  // True while the form dials (as opposed to editing the settings).
  bool Dialling() const { return dialling_; }
  // The number being dialled (digits), empty when none was found.
  const std::string& Number() const { return number_; }

 private:
  // Tells that port `portLetter` (its device `path`, when there is one)
  // failed with `status`.
  void ReportPortError(char portLetter, const std::string& path, const platform::IoStatus& status);
  std::unique_ptr<platform::SerialPort> port_;
  std::string portPath_;
  std::string number_;
  bool dialling_ = false;
};

// Creates the dialler, shows it modally and frees it (the entry the contact
// actions call for a phone number).
void ShowPhoneDial(const TDialRequest& request);

// Makes the dialler entry (FormEntries.Dialler, which the contact actions
// and the dial commands call) open this dialler.
void InstallPhoneDial();

}  // namespace calvenor
