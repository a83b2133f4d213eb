/*
 * Drives the desktop through the menus and boxes that open and fill a project card or a time slip,
 * and reads a card back from the data file. The typing steps return the editor still open, so the
 * caller decides how it closes. Before typing they wait until the box holds the focus, because
 * typed keys go wherever the focus is.
 */
#include "tests/desktop/cardsteps.h"

#include <cstdint>

#include "core/bytes.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {

TWindow TypeNewCardByMenu(TDesktop& d, const std::string& id, const std::string& name) {
  d.ClickMenu("TMonthScreen", "Project");
  d.ClickMenuItem("New Project");
  const TWindow card = d.WaitForWindow("BigProjectRecord");
  d.WaitForFocus(card, "ClientNumber");
  d.Type(id);
  d.Click(card, "ClientName");
  d.WaitForFocus(card, "ClientName");
  d.Type(name);
  return card;
}

void AddCardByMenu(TDesktop& d, const std::string& id, const std::string& name) {
  const TWindow card = TypeNewCardByMenu(d, id, name);
  d.Click(card, "OKbtn");
  d.WaitForWindowGone("BigProjectRecord");
}

TCardRecord ProjectCard(TDesktop& d, const std::string& id) {
  const std::string bytes = ReadFile(d.DataDir() / "PROJ.DAF");
  // The search starts at the second slot, so the first record's worth of bytes is never matched. A
  // partial record at the end is not decoded.
  for (size_t at = TCardRecord::kSize; at + TCardRecord::kSize <= bytes.size(); at += TCardRecord::kSize) {
    const TCardRecord card = DecodeRecord<TCardRecord>(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    if (card.CardId.str() == id) return card;
  }
  return TCardRecord{};
}

TWindow TypeTimeSlip(TDesktop& d, const std::string& id, const std::string& hours, const std::string& rate,
                     const std::string& description) {
  d.ClickMenu("TMonthScreen", "Log");
  d.ClickMenuItem("Back to the log");
  d.Key("Insert");
  const TWindow slip = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(slip);
  d.Click(slip, "Project");
  d.WaitForFocus(slip, "Project");
  d.Type(id);
  d.Click(slip, "AlarmTime");  // the hours of a time slip
  d.WaitForFocus(slip, "AlarmTime");
  // Selects what the box holds, so that the typing replaces it.
  d.Key("ctrl+a");
  d.Type(hours);
  d.Click(slip, "Rate");
  d.WaitForFocus(slip, "Rate");
  d.Key("ctrl+a");
  d.Type(rate);
  d.Click(slip, "Description");
  d.WaitForFocus(slip, "Description");
  d.Type(description);
  return slip;
}

}  // namespace calvenor::test
