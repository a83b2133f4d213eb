#include "core/clvdlg.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/locks.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/scaling.h"
#include "platform/sound.h"
#include "platform/waitinput.h"

namespace calvenor {

using platform::TButton;
using platform::TCanvas;
using platform::TComponent;
using platform::TObject;
using platform::TShiftState;

uint8_t DialogKind = 0;
uint8_t DialogDefault = 0;
uint8_t DialogResult = 0;
TCalvenorDialog* CalvenorDialog = nullptr;
int LastKeyChar = kNoKeyChar;
DialogHandlerFn DialogHandler;

namespace {

// The designed size of a button of the box.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// What a button needs beside its caption: its frame and the margins inside.
constexpr int kButtonMargins = 20;
// Waits that find nothing to do rest this long before they look again.
constexpr int kIdleWaitMs = 10;

// The notice that ShowDialog left showing.
TCalvenorDialog* g_notice = nullptr;

bool FormExists(const platform::TForm* form) {
  if (form == nullptr) return false;
  for (int i = 0; i < platform::Application()->FormCount(); ++i)
    if (platform::Application()->Forms(i) == form) return true;
  return false;
}

// The window caption of a box of `kind`; a box of kind 3 that offers a
// choice of answers asks a question and is captioned as one.
std::string KindCaption(int kind, bool question) {
  switch (kind) {
    case 0: return GetText(1984);
    case 1: return GetText(1726);
    case 2: return GetText(2062);
    case 3: return question ? GetText(3163) : GetText(2061);
    default: return {};
  }
}

// The character a wait reads for a key typed: the typed character, except
// that a key of the numeric keypad gives its own character whatever the
// keyboard layout makes of it (the keypad's decimal key gives ".").
char WaitChar(const platform::TTypedKey& key) {
  if (key.Char == 0) return 0;
  if (key.Keypad) {
    if (key.Key >= platform::VK_NUMPAD0 && key.Key <= platform::VK_NUMPAD9)
      return char('0' + (key.Key - platform::VK_NUMPAD0));
    if (key.Key >= platform::VK_MULTIPLY && key.Key <= platform::VK_DIVIDE)
      return char('*' + (key.Key - platform::VK_MULTIPLY));
  }
  return key.Char;
}

// The width of the widest run of the text without a blank or line end.
int WidestWord(TCanvas& canvas, const std::string& text) {
  int widest = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of(" \n", start), text.size());
    if (end > start) widest = std::max(widest, canvas.TextWidth(text.substr(start, end - start)));
    start = end + 1;
  }
  return widest;
}

// Answers the box through the scripted answers of a test: the box is laid
// out and shown, the script gives the button (or works the box itself).
int AnswerScripted(TCalvenorDialog& box) {
  box.Show();
  platform::PumpEvents();  // the box active, its focus in place, as a modal box is
  platform::ShownDialog shown;
  shown.Kind = platform::DialogKind::Message;
  shown.Name = "TCalvenorDialog";
  shown.Caption = box.Caption();
  shown.Text = box.Text();
  TButton* buttons[] = {box.Button1, box.Button2, box.Button3};
  for (TButton* b : buttons)
    if (b->Visible()) shown.Choices.push_back(b->Caption());
  const std::optional<platform::DialogAnswer> answer = platform::TakeScriptedAnswer(shown);
  if (answer && answer->TakeDefault) {
    // Nobody to answer: the focused button, as Enter would choose it.
    const int focused = box.DefaultButton();
    if (focused >= 1 && focused <= 3 && buttons[focused - 1]->Visible()) buttons[focused - 1]->Click();
  } else if (answer) {
    if (answer->WhileShown) {
      answer->WhileShown(box);
    } else if (answer->Result >= 1 && answer->Result <= 3 && buttons[answer->Result - 1]->Visible()) {
      buttons[answer->Result - 1]->Click();
    } else if (answer->Result != 0) {
      platform::ReportScriptFailure("Scripted answer " + std::to_string(answer->Result) + " is not a button of " +
                                    shown.Describe());
    }
  }
  if (box.Visible()) box.Hide();
  return box.Answer();
}

}  // namespace

std::string ScreenLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// ---------------------------------------------------------------------------
// TCalvenorDialog

TCalvenorDialog::TCalvenorDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(platform::bsDialog);
  SetPosition(platform::poDesigned);
  Font()->SetName("Arial");
  Font()->SetHeight(-13);
  SetBounds(0, 0, 400, 187);
  DlgMessage = new platform::TLabel(this);
  DlgMessage->SetShowAccelChar(false);
  DlgMessage->SetWordWrap(true);
  DlgMessage->SetBounds(1, 1, 396, 16);
  Button1 = new TButton(this);
  Button2 = new TButton(this);
  Button3 = new TButton(this);
  for (TButton* b : {Button1, Button2, Button3}) {
    b->SetBounds(0, 0, kButtonWidth, kButtonHeight);
    b->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
    b->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { ButtonKeyDown(Sender, Key, Shift); };
  }
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void TCalvenorDialog::FormShow(TObject*) {
  using platform::RoundHalfEven;
  using platform::Trunc;
  const std::string& text = text_;
  // The allowance for the title bar.
  const int A = State.FrameHeightExtra + State.FontHeightExtra + 25;

  int width = 400;
  int height = 187;
  if (State.CompactMode) {
    if (PersonalConfig.ScreenWidthLimit > 0) width = std::min(width, PersonalConfig.ScreenWidthLimit - 8);
    if (PersonalConfig.ScreenHeightLimit > 0) height = std::min(height, PersonalConfig.ScreenHeightLimit - A);
  }
  if (width < 210) Font()->SetSize(7);
  else if (width < 260) Font()->SetSize(8);
  Button1->SetHeight(Font()->Size() < 10 ? 20 : kButtonHeight);
  const int buttonHeight = Button1->Height();

  // The message stays inside the box's frame; a word too wide for it (a
  // file's path) widens the box, as far as the screen allows.
  const int frame = Width() - ClientWidth();
  // A notice's leading "*" only marks it as one; the label shows the rest.
  const bool notice = !text.empty() && text[0] == '*';
  const std::string shownText = ScreenLineEnds(notice ? std::string_view(text).substr(1) : std::string_view(text));
  if (!State.CompactMode) {
    TCanvas words;
    words.Font()->Assign(*DlgMessage->Font());
    const int widest = WidestWord(words, shownText);
    width = std::max(width, std::min(widest + frame + 6, platform::Screen()->WorkAreaWidth()));
  }

  // Centred on the main window.
  int left = State.DeskLeft + RoundHalfEven((State.DeskWidth - width - 4) / 2.0 + 2);
  const int top = State.DeskTop + RoundHalfEven((State.DeskHeight - height - A) / 2.0 + A) - 7;

  DlgMessage->SetBounds(1, 1, std::min(width - 4, width - frame - 2), DlgMessage->Height());
  DlgMessage->SetCaption(shownText);
  const int H = DlgMessage->Height();
  height = Trunc(1.8 * buttonHeight) + H + A;

  // Every button as wide as the widest caption needs: the whole caption
  // (an accelerator mark is not shown) and the button's frame and margins
  // on both sides, so that no caption is cut.
  TCanvas measure;
  measure.Font()->Assign(*Font());
  int widest = 0;
  for (const std::string& caption : captions_) {
    std::string shown = caption;
    shown.erase(std::remove(shown.begin(), shown.end(), '&'), shown.end());
    if (!shown.empty()) widest = std::max(widest, measure.TextWidth(shown) + kButtonMargins);
  }
  const int buttonWidth = std::max(widest, std::min(kButtonWidth, Trunc(0.1875 * width)));
  for (TButton* b : {Button1, Button2, Button3}) b->SetBounds(b->Left(), b->Top(), buttonWidth, buttonHeight);
  Button1->SetBounds(Trunc(0.2 * width - buttonWidth / 2.0 - 2), H + 5, buttonWidth, buttonHeight);
  Button2->SetLeft(Trunc(0.8 * width - buttonWidth / 2.0 - 2));
  Button3->SetBounds(Trunc(0.5 * width - buttonWidth / 2.0 - 2), height - A - buttonHeight - 2, buttonWidth,
                     buttonHeight);

  const int answers =
      int(std::count_if(captions_.begin(), captions_.end(), [](const std::string& c) { return !c.empty(); }));
  SetCaption(KindCaption(uint8_t(kind_), answers > 1));

  answer_ = 0;
  escPressed_ = false;
  TButton* buttons[] = {Button1, Button2, Button3};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->SetCaption(captions_[size_t(i)]);
    buttons[i]->SetVisible(!captions_[size_t(i)].empty());
  }

  if (!State.CompactMode) {
    DlgMessage->SetTop(DlgMessage->Top() + 5);
    Button1->SetTop(Button1->Top() + 10);
    Button3->SetTop(Button3->Top() + 10);
    height += 15;
  }
  if (!Button3->Visible()) Button1->SetTop(Button3->Top());
  Button2->SetTop(Button1->Top());

  if (default_ >= 1 && default_ <= 3) {
    TButton* focused = buttons[default_ - 1];
    if (focused->Visible()) {
      focused->SetDefault(true);
      SetActiveControl(focused);
    }
  }

  if (notice) {
    DlgMessage->Font()->SetName("System");
    TCanvas system;
    system.Font()->Assign(*DlgMessage->Font());
    const std::string shown = ScreenLineEnds(text);
    int textWidth = 0;
    for (size_t start = 0;;) {
      const size_t end = std::min(shown.find('\n', start), shown.size());
      textWidth = std::max(textWidth, system.TextWidth(shown.substr(start, end - start)));
      if (end == shown.size()) break;
      start = end + 1;
    }
    width = std::max(150, textWidth + 30);
    left = std::max<int>(State.DeskLeft, State.DeskLeft + RoundHalfEven((State.DeskWidth - width - 4) / 2.0 + 2));
    SetCaption(text.substr(1));
    SetColor(platform::clRed);
  }
  SetBounds(left, top, width, height);
}

void TCalvenorDialog::ButtonClick(TObject* Sender) {
  if (escPressed_) answer_ = 0;
  else if (Sender == Button1) answer_ = 1;
  else if (Sender == Button2) answer_ = 2;
  else answer_ = 3;
  DialogResult = uint8_t(answer_);
  if (Modal()) SetModalResult(answer_ != 0 ? platform::mrOk : platform::mrCancel);
  else Close();
}

void TCalvenorDialog::ButtonKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (Key == platform::VK_ESCAPE) {
    Key = 0;
    escPressed_ = true;
    ButtonClick(Sender);
    return;
  }
  // A letter answers with the one button it names: the letter marked with
  // "&" in its caption, else its first letter (Y for Yes, N for No). A letter
  // that names no button, or two, does nothing.
  if (Key < 'A' || Key > 'Z' || Shift.Contains(platform::ssCtrl) || Shift.Contains(platform::ssAlt)) return;
  TButton* named = nullptr;
  int count = 0;
  for (TButton* b : {Button1, Button2, Button3}) {
    if (!b->Visible() || !b->Enabled()) continue;
    const std::string caption = b->Caption();
    const size_t amp = caption.find('&');
    const char letter = amp != std::string::npos && amp + 1 < caption.size() ? caption[amp + 1]
                        : caption.empty()                                     ? 0
                                                                              : caption[0];
    if (std::toupper(static_cast<unsigned char>(letter)) != Key) continue;
    named = b;
    ++count;
  }
  if (count != 1) return;
  Key = 0;
  ButtonClick(named);
}

// ---------------------------------------------------------------------------
// ShowDialog

int ShowDialog(std::string_view text, int kind, std::string_view caption1, std::string_view caption2,
               std::string_view caption3, int defaultButton) {
  const std::string shownText(text.substr(0, 254));
  const std::array<std::string, 3> captions{std::string(caption1.substr(0, 60)), std::string(caption2.substr(0, 60)),
                                            std::string(caption3.substr(0, 60))};
  DialogKind = uint8_t(kind);
  DialogDefault = uint8_t(defaultButton);
  DialogResult = 0;
  const bool notice = !shownText.empty() && shownText[0] == '*';

  if (DialogHandler) {
    const int answer = DialogHandler(shownText, kind, captions[0], captions[1], captions[2], defaultButton);
    if (notice) return 0;
    DialogResult = uint8_t(answer);
    return answer;
  }

  auto newBox = [&] {
    auto* box = platform::CreateForm<TCalvenorDialog>(nullptr);
    box->text_ = shownText;
    box->captions_ = captions;
    box->kind_ = kind;
    box->default_ = defaultButton;
    return box;
  };
  if (notice) {
    CloseDialogNotice();
    TCalvenorDialog* box = newBox();
    box->notice_ = true;
    // Over the window whose work it tells of, a modal dialog too (which the
    // desktop would otherwise raise over it).
    box->SetFormStyle(platform::fsStayOnTop);
    g_notice = box;
    CalvenorDialog = box;
    box->Show();
    return 0;
  }

  TCalvenorDialog* outer = CalvenorDialog;
  TCalvenorDialog* box = newBox();
  CalvenorDialog = box;
  int answer = 0;
  if (platform::DialogsScripted()) {
    answer = AnswerScripted(*box);
  } else {
    box->ShowModal();
    answer = box->Answer();
  }
  box->Free();
  if (!FormExists(g_notice)) g_notice = nullptr;
  CalvenorDialog = FormExists(outer) ? outer : g_notice;
  DialogResult = uint8_t(answer);
  return answer;
}

void CloseDialogNotice() {
  TCalvenorDialog* notice = std::exchange(g_notice, nullptr);
  if (CalvenorDialog == notice) CalvenorDialog = nullptr;
  if (FormExists(notice)) notice->Free();
}

platform::DialogAnswer DialogBoxAnswer(std::string textContains, std::function<void(TCalvenorDialog&)> whileShown) {
  platform::DialogAnswer a;
  a.Kind = platform::DialogKind::Message;
  a.Match = std::move(textContains);
  a.WhileShown = [whileShown = std::move(whileShown)](platform::TForm& form) {
    if (auto* box = dynamic_cast<TCalvenorDialog*>(&form)) whileShown(*box);
  };
  return a;
}

std::string RefusedCharactersText(const std::u32string& refused) {
  std::string text = GetText(3281);
  for (char32_t c : refused) {
    char code[16];
    std::snprintf(code, sizeof code, " U+%04X", unsigned(c));
    text += code;
  }
  return text + "\r" + GetText(3282);
}

void ShowRefusedCharacters(const std::u32string& refused) {
  (void)ShowDialog(RefusedCharactersText(refused), 0, GetText(29));
}

void ShowTimeOrderMessage(std::string_view firstTime, std::string_view secondTime) {
  const std::string text = GetText(148) + "\r" + GetText(149) + "\r\r" + std::string(firstTime.substr(0, 10)) +
                           "\r" + std::string(secondTime.substr(0, 10));
  ShowDialog(text, 0, {}, {}, GetText(29), 3);
}

// ---------------------------------------------------------------------------
// Exceptions

std::string ExceptionClassName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

std::string ExceptionErrorText(std::string_view className, std::string_view message, std::string_view location) {
  constexpr std::string_view kBreak = "\r\n\n";
  std::string text = "Exception Error: ";
  text += className;
  text += kBreak;
  text += message;
  text += kBreak;
  text += location.substr(0, 80);
  text += kBreak;
  return text;
}

void ShowExceptionError(const std::exception& e, std::string_view location) {
  ShowExceptionError(ExceptionClassName(e), e.what(), location);
}

void ShowExceptionError(std::string_view className, std::string_view message, std::string_view location) {
  Beep();
  const std::string text = ExceptionErrorText(className, message, location);
  if (DialogHandler) {
    DialogHandler(text, 1, "OK", {}, {}, 1);
    return;
  }
  platform::MessageDlg(ScreenLineEnds(text), platform::mtInformation, platform::mbOK);
}

// ---------------------------------------------------------------------------
// Beeps and waits

void Beep() { platform::Beep(); }

// The waits pump here: while a command waits its windows take no input (no
// second command starts, a second Save saves nothing), and the keys pressed
// in any of them come to the wait instead (platform::PumpWaitEvents).
bool PumpTypedChars(std::string& typed) {
  std::vector<platform::TTypedKey> keys;
  const bool going = platform::PumpWaitEvents(keys);
  for (const platform::TTypedKey& key : keys) {
    const char c = WaitChar(key);
    if (c == 0) continue;
    typed += c;
  }
  return going;
}

bool PumpMessages() {
  std::string typed;
  if (!PumpTypedChars(typed)) {
    LastKeyChar = kEscKey;
    return true;
  }
  if (typed.empty()) return false;
  LastKeyChar = uint8_t(typed.back());
  return true;
}

char WaitKey() {
  while (LastKeyChar == kNoKeyChar)
    if (!PumpMessages()) platform::SleepMs(kIdleWaitMs);
  const char c = char(LastKeyChar);
  LastKeyChar = kNoKeyChar;
  return c;
}

}  // namespace calvenor
