// Card files in a real window: a project made and found again through the
// pick list, and the card editor's focus.

#include <gtest/gtest.h>

#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

class CardJourneys : public DesktopGroup {};

// A new project is made from the Project menu; the pick list then lists it,
// a click on its line shows its detail, and Pick opens the line clicked in
// the card editor.
TEST_F(CardJourneys, AProjectMadeIsPickedFromThePickListAndOpens) {
  TDesktop& d = Office();
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow editor = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(editor, "ClientNumber");  // a new project: its ID first
  d.Type("ACME1");
  d.Click(editor, "ClientName");
  d.WaitForFocus(editor, "ClientName");
  d.Type("Acme Ltd");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");

  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("Change Project");
  const TWindow pick = d.WaitForWindow("ProjectScreen");
  d.ClickCell(pick, "EditList", 0, 0);
  d.Shot("pick-list-detail");
  EXPECT_TRUE(d.Control(pick, "OKbtn").Enabled);
  d.Click(pick, "OKbtn");
  const TWindow opened = d.WaitForWindow("BigProjectRecord");
  d.WaitUntil("the card ACME1 in the editor", [](const TUiSnapshot& s) {
    const TUiWindow* w = s.FindWindow("BigProjectRecord");
    const TUiControl* id = w != nullptr ? s.FindControl(*w, "ClientNumber") : nullptr;
    return id != nullptr && id->Text == "ACME1";
  });
  EXPECT_EQ(d.Text(opened, "ClientName"), "Acme Ltd");
  d.WaitForFocus(opened, "ClientMasterNumber");  // an existing project: its master ID
  d.Click(opened, "CancelBtn");
  d.WaitForWindowGone("BigProjectRecord");
  d.Click(pick, "CancelBtn");
  d.WaitForWindowGone("ProjectScreen");
}

}  // namespace
}  // namespace calvenor::test
