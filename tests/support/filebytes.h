#pragma once
// Whole files as bytes, for tests that plant a file or compare what the
// program wrote.

#include <filesystem>
#include <string>
#include <string_view>

namespace calvenor::test {

// The bytes of a file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// Replaces (or creates) a file with exactly `bytes`.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace calvenor::test
