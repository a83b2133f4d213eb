#pragma once

// The one place where the program connects its folders.
//
// A lower folder reaches a higher one only through a named hook declared in
// the lower folder: the start-up services (core/startup.h), the main
// window's links (screens/mainscrn.h) and the form entries (core/entries.h).
// WireProgram sets every hook whose implementation exists; the program body
// calls it once before the start-up, and so do the tests that run the whole
// program. The hooks whose forms or services are not built yet are listed in
// HooksNotAvailableYet: they keep their defaults (a start-up step is skipped,
// a form entry says the form is not available yet).

#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

// Sets every hook that has an implementation.
void WireProgram();

// One hook and whether it is set now.
struct THookState {
  std::string Name;
  bool Wired = false;
};

// Every hook through which a lower folder calls a higher one, in a fixed
// order, with its current state.
std::vector<THookState> ProgramHooks();

// The hooks deliberately left unset, by name: their form or service is not
// built yet.
const std::vector<std::string_view>& HooksNotAvailableYet();

}  // namespace calvenor
