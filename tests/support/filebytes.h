#pragma once
// Whole files as bytes, for tests that plant a file or compare what the
// program wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace calvenor::test {

// The bytes of a file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// Every file under `dir` (its path relative to `dir`) with its bytes: a
// data set to compare before and after an action that must write nothing.
std::map<std::string, std::string> ReadFilesUnder(const std::filesystem::path& dir);

// Replaces (or creates) a file with exactly `bytes`.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Adds `bytes` at the end of a file (a file damaged by stray bytes).
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

// `n` bytes of noise, the same for the same seed (a file of random bytes in
// a data file's place).
std::string NoiseBytes(size_t n, unsigned seed);

// Sets the modification time of every file under `dir` `seconds` back:
// files whose size and time a cache may trust (it trusts no time younger
// than the file system's resolution).
void AgeFiles(const std::filesystem::path& dir, int seconds);

// Sets the modification time of every file under `dir` to `ms` since
// 1970-01-01 UTC (a whole second for files as a file system of one-second
// times keeps them).
void SetFilesTime(const std::filesystem::path& dir, int64_t ms);

// The text of a printed PDF, laid out as on the page ("" when it cannot be
// read).
std::string PdfText(const std::filesystem::path& path);

// Control bytes, those past 126 and the backslash as \xNN, so that output
// holding any bytes stays one line of a golden file per line.
std::string Escaped(std::string_view s);

// A golden file of expected output: with CALVENOR_WRITE_GOLDEN=1 the file is
// written afresh from `got` and the result is true (the caller skips);
// otherwise false and nothing is written.
bool WriteGoldenIfAsked(const std::filesystem::path& golden, const std::string& got);

// `got` against the golden file, line by line: fails at an empty or missing
// golden file and names the first line that differs.
testing::AssertionResult MatchesGolden(const std::filesystem::path& golden, const std::string& got);

}  // namespace calvenor::test
