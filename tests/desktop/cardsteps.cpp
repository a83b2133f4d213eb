#include "tests/desktop/cardsteps.h"

#include <cstdint>

#include "core/bytes.h"
#include "tests/support/filebytes.h"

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

TCardRecord ProjectCard(TDesktop& d, const std::string& id) {
  const std::string bytes = ReadFile(d.DataDir() / "PROJ.DAF");
  for (size_t at = TCardRecord::kSize; at + TCardRecord::kSize <= bytes.size(); at += TCardRecord::kSize) {
    const TCardRecord card = DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    if (card.CardId.str() == id) return card;
  }
  return TCardRecord{};
}

}  // namespace calvenor::test
