/*
 * Checks the helpers that build a menu item or control in one call, by reading back where each
 * part ended up. Every test gets a fresh form, which owns most of the parts. Owner and parent are
 * given separately, and the cases vary them to show which one decides placement and which one
 * decides lookup.
 */
#include "platform/formparts.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor::platform {
namespace {

class FormPartsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created without an owner, so TearDown has to free it.
    form = CreateForm<TForm>(nullptr);
    form->SetBounds(30, 30, 640, 480);
  }
  void TearDown() override { form->Free(); }
  TForm* form = nullptr;
};

TEST_F(FormPartsFixture, MenuItemsHangInTheirMenuInOrderNamedAndAnswerTheirClick) {
  auto* bar = new TMainMenu(form);
  std::vector<TObject*> clicked;
  TMenuItem* file = NewMenuItem(form, bar->Items(), "File");
  TMenuItem* print = NewMenuItem(form, file, "Print", [&](TObject* s) { clicked.push_back(s); });
  TMenuItem* line = NewMenuItem(form, file);
  TMenuItem* help = NewMenuItem(form, bar->Items(), [&](TObject* s) { clicked.push_back(s); });
  // With a null parent the item still belongs to the form but hangs in no menu, so the menu's Find
  // cannot reach it.
  TMenuItem* loose = NewMenuItem(form, nullptr, "Loose");

  ASSERT_EQ(bar->Items()->Count(), 2);
  EXPECT_EQ(bar->Items()->Items(0), file);
  EXPECT_EQ(bar->Items()->Items(1), help);
  ASSERT_EQ(file->Count(), 2);
  EXPECT_EQ(file->Items(0), print);
  EXPECT_EQ(file->Items(1), line);
  EXPECT_EQ(bar->Find("Print"), print);
  EXPECT_EQ(line->Name(), "");
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_EQ(bar->Find("Loose"), nullptr);
  EXPECT_EQ(loose->Owner(), form);

  print->Click();
  line->Click();  // no handler: nothing happens
  help->Click();
  // The handlers record their sender, so this proves both the click order and that each item
  // passes itself.
  EXPECT_EQ(clicked, (std::vector<TObject*>{print, help}));
}

TEST_F(FormPartsFixture, ControlsArePlacedInTheirParentOrWhereTheirOwnerPutsThem) {
  auto* box = NewControl<TGroupBox>(form, form, "Box", 8, 4, 200, 100);
  auto* check = NewControl<TCheckBox>(form, box, "Check", 10, 16, 150, 20);
  // No parent is given here, so the owner, box, becomes the parent as well.
  auto* owned = NewControl<TEdit>(box, nullptr, "", 10, 40, 60, 21);
  auto* noBounds = NewControl<TLabel>(form, box, "Label");

  EXPECT_EQ(box->Parent(), form);
  EXPECT_EQ(box->Name(), "Box");
  EXPECT_EQ(check->Parent(), box);
  EXPECT_EQ(check->Owner(), form);
  EXPECT_EQ(check->BoundsRect(), Bounds(10, 16, 150, 20));
  EXPECT_EQ(owned->Parent(), box);
  EXPECT_EQ(owned->Owner(), box);
  EXPECT_EQ(owned->Name(), "");
  EXPECT_EQ(owned->BoundsRect(), Bounds(10, 40, 60, 21));
  EXPECT_EQ(noBounds->Parent(), box);
  // The form finds check by name although its parent is box, because the form is its owner.
  EXPECT_EQ(form->FindComponent("Check"), check);
}

}  // namespace
}  // namespace calvenor::platform
