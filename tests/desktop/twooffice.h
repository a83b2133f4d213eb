#pragma once
// The office the two-station journeys start from.

#include <filesystem>

namespace calvenor::test {

// An office of Ann Baker (AB, the main user) and Carl Dunn (CD) that both
// have worked in before, written with the program's own writers before
// either station starts.
void WriteTwoPersonOffice(const std::filesystem::path& dir);

}  // namespace calvenor::test
