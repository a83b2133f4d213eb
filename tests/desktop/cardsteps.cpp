#include "tests/desktop/cardsteps.h"

namespace calvenor::test {

void AddCardByMenu(TDesktop& d, const std::string& id, const std::string& name) {
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow card = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(card, "ClientNumber");
  d.Type(id);
  d.Click(card, "ClientName");
  d.WaitForFocus(card, "ClientName");
  d.Type(name);
  d.Click(card, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
}

}  // namespace calvenor::test
