#pragma once
// Steps of the journeys that several suites take with the card files.

#include <string>

#include "core/cards.h"
#include "tests/desktop/desktop.h"

namespace calvenor::test {

// Project › New Project: a card with the ID and name typed into its boxes;
// returns the card editor, not saved.
TWindow TypeNewCardByMenu(TDesktop& d, const std::string& id, const std::string& name);

// The same card saved with OK; returns once the card editor has closed.
void AddCardByMenu(TDesktop& d, const std::string& id, const std::string& name);

// Log › Back to the log, then Insert: a time slip of today for the project
// `id`, its hours, rate and description typed into their boxes, each box
// clicked first; returns the editor, not saved.
TWindow TypeTimeSlip(TDesktop& d, const std::string& id, const std::string& hours, const std::string& rate,
                     const std::string& description);

// The project card `id` of the office, read with the program's codec (a
// cleared record when there is none).
TCardRecord ProjectCard(TDesktop& d, const std::string& id);

}  // namespace calvenor::test
