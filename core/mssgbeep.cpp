#include "core/mssgbeep.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/clvdlg.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/scaling.h"

namespace calvenor {

using platform::TObject;
using platform::TShiftState;

uint8_t FlashShowing = 0;
TBeepMssg* BeepMssg = nullptr;

namespace {

// The notice shows at most this many characters.
constexpr size_t kFlashTextLength = 80;
// A wait that finds nothing to do rests this long before it looks again.
constexpr int kIdleWaitMs = 10;
// A wait pumps events at least this often; an answer older than a longer
// gap was typed during an earlier wait and is dropped.
constexpr int64_t kStaleAnswerMs = 1000;

class FlashNoticeWait final : public LockWaitUi {
 public:
  void Flash(std::string_view text, int milliseconds) override {
    FlashNotice().Flash(text, uint16_t(std::clamp(milliseconds, 0, 65535)));
  }

  void PumpEvents() override {
    const int64_t now = platform::MonotonicMs();
    if (now - lastPump_ > kStaleAnswerMs) pending_ = 0;
    lastPump_ = now;
    std::string typed;
    PumpTypedChars(typed);
    bool heard = false;
    for (const char c : typed)
      if (c == kEscKey || c == kForceLockKey) {
        pending_ = c;
        heard = true;
      }
    // The answer is heard: the notice goes at once (a wait that goes on
    // after Ctrl+F flashes it anew).
    if (heard && BeepMssg != nullptr) BeepMssg->CloseNow();
  }

  char TakeAnswer() override { return std::exchange(pending_, 0); }

  bool AnswerPending() const override { return pending_ != 0; }

  bool QuitRequested() override { return platform::QuitRequested(); }

  void Pause(int milliseconds) override {
    if (platform::TestClockSet()) {
      platform::AdvanceTestClock(milliseconds);
      PumpEvents();
      return;
    }
    const int64_t until = platform::MonotonicMs() + milliseconds;
    for (;;) {
      PumpEvents();
      const int64_t left = until - platform::MonotonicMs();
      if (left <= 0 || QuitRequested()) return;
      platform::SleepMs(int(std::min<int64_t>(left, kIdleWaitMs)));
    }
  }

 private:
  char pending_ = 0;
  int64_t lastPump_ = 0;
};

}  // namespace

TBeepMssg::TBeepMssg(platform::TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(platform::bsNone);
  SetPosition(platform::poDesigned);
  // It never takes the keyboard: what the user types goes on to the window
  // the user works in, where the wait reads it.
  SetEnabled(false);
  SetScaled(false);
  Font()->SetName("Arial");
  Font()->SetHeight(-15);
  Font()->SetColor(platform::clBlack);  // plain text, though the window is disabled
  SetBounds(0, 0, 320, 66);
  Label1 = new platform::TLabel(this);
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetShowAccelChar(false);
  Label1->SetAlignment(platform::taCenter);
  Label1->SetLayout(platform::tlCenter);
  Timer = new platform::TTimer(this);
  Timer->SetEnabled(false);
  Timer->SetInterval(1);
  Timer->OnTimer = [this](TObject* Sender) { TimerTimer(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
}

TBeepMssg::~TBeepMssg() {
  if (BeepMssg == this) {
    BeepMssg = nullptr;
    FlashShowing = 0;
  }
}

void TBeepMssg::Flash(std::string_view text, uint16_t duration) {
  if (FlashShowing) return;
  text = text.substr(0, kFlashTextLength);
  SetBorderStyle(platform::bsSingle);
  SetCaption(calvenor::GetText(18));
  const int length = int(text.size());
  const size_t cr = text.find('\r');
  const int firstLine = cr == std::string_view::npos ? 0 : std::min(int(cr) + 1, length);
  const int width = std::min(640, 10 * std::max(int(Caption().size()) + 16, firstLine));
  // A line of 22 pixels for every width's worth of text, and the title bar
  // with the program's frame allowance.
  const int height = 22 * ((10 * (length - 1)) / width + 1) + 22 + State.FrameHeightExtra + State.FontHeightExtra;
  SetBounds(platform::Trunc(State.DeskLeft + 320 - width / 2.0), platform::Trunc(State.DeskTop + 221 - height / 2.0),
            width, height);
  Timer->SetInterval(duration);
  Timer->SetEnabled(true);
  Label1->SetCaption(ScreenLineEnds(text));
  Show();
}

void TBeepMssg::FormShow(TObject*) {
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  FlashShowing = 1;
  Label1->SetAlign(platform::alClient);
  Label1->SetAlignment(platform::taCenter);
}

void TBeepMssg::TimerTimer(TObject*) {
  if (Timer->Interval() == 1) return;
  FlashShowing = 0;
  Timer->SetEnabled(false);
  Close();
}

void TBeepMssg::CloseNow() {
  Timer->SetEnabled(false);
  FlashShowing = 0;
  if (Visible()) Close();
}

void TBeepMssg::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (Key == platform::VK_ESCAPE) {
    LockAnswer = kEscKey;
  } else if (Key == 'F' && Shift.Contains(platform::ssCtrl)) {
    LockAnswer = kForceLockKey;
  } else {
    return;
  }
  Key = 0;
  Close();
}

TBeepMssg& FlashNotice() {
  if (BeepMssg == nullptr) BeepMssg = platform::CreateForm<TBeepMssg>(nullptr);
  return *BeepMssg;
}

LockWaitUi& FlashNoticeWaitUi() {
  static FlashNoticeWait ui;
  return ui;
}

void InstallFlashNotice() { SetLockWaitUi(&FlashNoticeWaitUi()); }

}  // namespace calvenor
