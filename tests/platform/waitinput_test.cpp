#include "platform/waitinput.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <vector>

#include "platform/listbox.h"
#include "platform/stdcontrols.h"
#include "tests/support/testui.h"

namespace calvenor::platform {
namespace {

// A window as the program's editors are: a box, a list, Save as the default
// button (Enter clicks it) and Cancel as the cancel button (Esc clicks it).
class TWaitingForm : public TForm {
 public:
  explicit TWaitingForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(10, 10, 300, 200);
    NameBox = new TEdit(this);
    NameBox->SetBounds(8, 30, 120, 21);
    LineList = new TListBox(this);
    LineList->SetBounds(8, 60, 120, 80);
    OKBtn = new TButton(this);
    OKBtn->SetBounds(200, 130, 75, 25);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this);
    CancelBtn->SetBounds(200, 100, 75, 25);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
  }
  TEdit* NameBox;
  TListBox* LineList;
  TButton* OKBtn;
  TButton* CancelBtn;
};

// While a command waits, its windows take no input: a click or Enter does
// not run a second command, a key types nothing and moves nothing, and every
// key pressed comes to the wait instead, also one a handler or a dialog key
// would have taken (Esc on a form with a Cancel button).
TEST(WaitInput, AWaitHoldsBackTheWindowsInputAndHandsItsKeysToTheWait) {
  auto* form = CreateForm<TWaitingForm>(nullptr);
  form->OKBtn->SetModalResult(mrNone);
  form->CancelBtn->SetModalResult(mrNone);
  int oks = 0, cancels = 0, keyDowns = 0;
  form->OKBtn->OnClick = [&](TObject*) { ++oks; };
  form->CancelBtn->OnClick = [&](TObject*) { ++cancels; };
  form->NameBox->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keyDowns; };
  form->Show();
  form->NameBox->SetFocus();
  struct Case {
    const char* what;
    std::function<void()> input;
    uint16_t key;  // the key the wait reads; 0 = none
    char typed;
  } cases[] = {
      {"a click on the default button", [&] { SimulateClick(form->OKBtn, 5, 5); }, 0, 0},
      {"a double click on the list", [&] { SimulateDblClick(form->LineList, 5, 5); }, 0, 0},
      {"Enter", [&] { SimulateKey(form->NameBox, VK_RETURN); }, VK_RETURN, 13},
      {"Esc", [&] { SimulateKey(form->NameBox, VK_ESCAPE); }, VK_ESCAPE, 27},
      {"Ctrl+F", [&] { SimulateKey(form->NameBox, 'F', {ssCtrl}); }, 'F', 6},
      {"a letter", [&] { SimulateKey(form->NameBox, 'Q', {ssShift}); }, 'Q', 'Q'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TTypedKey> typed;
    QTimer::singleShot(0, c.input);
    EXPECT_TRUE(PumpWaitEvents(typed));
    if (c.key == 0) {
      EXPECT_TRUE(typed.empty());
    } else {
      ASSERT_EQ(typed.size(), 1u);
      EXPECT_EQ(typed[0].Key, c.key);
      EXPECT_EQ(typed[0].Char, c.typed);
    }
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(keyDowns, 0);
    EXPECT_EQ(form->NameBox->Text(), "");
    EXPECT_TRUE(form->NameBox->Focused());
  }
  // A modal form opened during the wait (a message a timer shows) is
  // answered as usual.
  {
    test::TestUi ui;
    auto* message = CreateForm<TWaitingForm>(nullptr);
    ui.Form("TWaitingForm", [](TForm& f) { SimulateKey(static_cast<TWaitingForm&>(f).NameBox, VK_RETURN); });
    TModalResult answered = mrNone;
    std::vector<TTypedKey> typed;
    QTimer::singleShot(0, [&] { answered = message->ShowModal(); });
    EXPECT_TRUE(PumpWaitEvents(typed));
    EXPECT_EQ(answered, mrOk);
    EXPECT_TRUE(typed.empty()) << "the message's key is no answer to the wait";
    message->Free();
  }
  // Once the wait is over the window takes its input again.
  SimulateKey(form->NameBox, VK_RETURN);
  EXPECT_EQ(oks, 1);
  form->Free();
}

}  // namespace
}  // namespace calvenor::platform
