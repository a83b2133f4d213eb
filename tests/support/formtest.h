#pragma once
// Helpers for tests of forms: input that arrives while a wait processes
// events, and where the platform reports a window once it is shown.

#include <functional>
#include <utility>

#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor::test {

// Runs `action` inside the next pass of the event processing (the next
// platform::PumpEvents), as input that arrives while a wait pumps events.
inline void DuringNextPump(std::function<void()> action) {
  auto* carrier = platform::CreateForm<platform::TForm>(nullptr);
  carrier->OnDestroy = [action = std::move(action)](platform::TObject*) { action(); };
  carrier->Release();  // freed by the event processing
}

// A window the user types into while the program waits: one edit box and no
// buttons, so that every key reaches the wait.
class TTypingForm : public platform::TForm {
 public:
  explicit TTypingForm(platform::TComponent* AOwner) : TForm(AOwner) {
    SetBounds(0, 0, 200, 80);
    TypingBox = new platform::TEdit(this);
    TypingBox->SetBounds(8, 8, 120, 21);
  }
  platform::TEdit* TypingBox;
};

// Where a bordered window placed at (left, top) reports itself once shown
// (the desktop's window frame may shift what a shown window reports), so
// that tests compare a form's place with the place the form asked for.
inline platform::TPoint ShownAt(int left, int top, platform::TFormBorderStyle border = platform::bsDialog) {
  auto* form = platform::CreateForm<platform::TForm>(nullptr);
  form->SetBorderStyle(border);
  form->SetBounds(left, top, 400, 200);
  form->Show();
  const platform::TPoint p{form->Left(), form->Top()};
  form->Free();
  return p;
}

}  // namespace calvenor::test
