/*
 * Posts keys into a queue and checks what a real form makes of them once events are pumped.
 * Nothing is delivered at the time of posting; pumping hands the entries over in order, each to
 * whatever has the focus by then, so an earlier key can redirect the later ones. The fixture gives
 * each test a fresh form with the first box focused, and the form records the keys it previews and
 * the menu commands that ran.
 */
#include "platform/keyqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/stdcontrols.h"

namespace calvenor::platform {
namespace {

// Two boxes and a menu with a short cut; the form sees every key first.
class TTypingForm : public TForm {
 public:
  explicit TTypingForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(10, 10, 300, 200);
    FirstBox = new TEdit(this);
    FirstBox->SetBounds(8, 8, 200, 21);
    SecondBox = new TEdit(this);
    SecondBox->SetBounds(8, 40, 200, 21);
    auto* menu = new TMainMenu(this);
    auto* file = new TMenuItem(this);
    file->SetCaption("&File");
    Save = new TMenuItem(this);
    Save->SetCaption("&Save");
    Save->SetShortCut(ShortCut('S', {ssCtrl}));
    Save->OnClick = [this](TObject*) { log += "save;"; };
    file->Add(Save);
    menu->Items()->Add(file);
    SetMenu(menu);
    SetKeyPreview(true);
    // Takes the key by reference but leaves it unchanged, so the key still goes on to the focused
    // box.
    OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) { keys.emplace_back(key, shift); };
  }
  TEdit* FirstBox;
  TEdit* SecondBox;
  TMenuItem* Save;
  std::string log;
  std::vector<std::pair<uint16_t, TShiftState>> keys;
};

class KeyQueue : public ::testing::Test {
 protected:
  // The first pump lets the form finish showing before the focus is set, and the second settles
  // the focus before a test posts its keys.
  void SetUp() override {
    form = CreateForm<TTypingForm>(nullptr);
    form->Show();
    PumpEvents();
    form->FirstBox->SetFocus();
    PumpEvents();
  }
  // The form was created without an owner, so the fixture frees it.
  void TearDown() override { form->Free(); }
  TTypingForm* form = nullptr;
};

TEST_F(KeyQueue, KeysTypeInTurnIntoTheFocusedControl) {
  const char* text = "aZ 9!)_+{}|:\"<>?~-=[]\\;',./`";
  for (const char* p = text; *p != 0; ++p) {
    // The key that types the character on a US keyboard.
    uint16_t vk = 0;
    bool shifted = false;
    // Searches UsKeyChar backwards, trying each code plain and then shifted. 'Z' is met at code 90
    // with shift. The break leaves just the inner loop; the test for vk == 0 ends the outer one.
    for (uint16_t k = 1; k < 256 && vk == 0; ++k)
      for (bool s : {false, true})
        if (UsKeyChar(k, s) == *p) {
          vk = k;
          shifted = s;
          break;
        }
    ASSERT_NE(vk, 0) << *p;
    PostKey(vk, shifted ? TShiftState{ssShift} : TShiftState{});
  }
  EXPECT_EQ(PendingPostedKeys(), int(std::string(text).size()));
  EXPECT_EQ(form->FirstBox->Text(), "");  // nothing arrives before events are handled
  PumpEvents();
  EXPECT_EQ(PendingPostedKeys(), 0);
  EXPECT_EQ(form->FirstBox->Text(), text);
  ASSERT_GE(form->keys.size(), 2u);
  // The second entry is already Z, so shift travels as state with its key and is not previewed as
  // a key press of its own.
  EXPECT_EQ(form->keys[1], std::make_pair(uint16_t('Z'), TShiftState{ssShift}));
}

TEST_F(KeyQueue, KeysFollowTheFocusAndActionsRunInTurn) {
  std::string seen;
  PostKey('A');
  // The action waits its turn in the queue and so sees the boxes between two keys: "a" typed, the
  // second box still empty. It captures by reference, so seen must outlive the pump.
  PostKeyAction([&] { seen += form->FirstBox->Text() + "|" + form->SecondBox->Text() + ";"; });
  PostKey(VK_TAB);
  PostKey('B');
  PostKey(VK_TAB, {ssShift});  // back in the first box, its text selected
  // End drops the selection. Without it C would replace the "a" and the last record would read
  // "c|b;" instead of "ac|b;".
  PostKey(VK_END);
  PostKey('C');
  PostKeyAction([&] { seen += form->FirstBox->Text() + "|" + form->SecondBox->Text() + ";"; });
  PumpEvents();
  EXPECT_EQ(seen, "a|;ac|b;");
}

TEST_F(KeyQueue, ShortCutsOfMenusAndControlKeys) {
  form->FirstBox->SetText("abc");
  PostKey('S', {ssCtrl});
  // Home and then Shift+End select all of "abc" wherever the caret stood, so a single Delete
  // empties the box.
  PostKey(VK_HOME);
  PostKey(VK_END, {ssShift});
  PostKey(VK_DELETE);
  PumpEvents();
  EXPECT_EQ(form->log, "save;");
  EXPECT_EQ(form->FirstBox->Text(), "");
}

TEST_F(KeyQueue, WithoutAFocusedControlKeysAreDropped) {
  // Hiding the form takes the focus away. The key posted next is still removed from the queue, and
  // neither the form's preview nor the box gets it.
  form->Hide();
  PumpEvents();
  PostKey('X');
  PumpEvents();
  EXPECT_EQ(PendingPostedKeys(), 0);
  EXPECT_EQ(form->FirstBox->Text(), "");
  EXPECT_TRUE(form->keys.empty());
}

}  // namespace
}  // namespace calvenor::platform
