/*
 * Moves whole files between disk and strings in binary, so that tests compare exact bytes, and
 * sets modification times across a directory tree. The golden-file check builds on ReadFile, which
 * gives an empty string for a file it cannot open, and MatchesGolden turns that into a failure.
 * The two functions that set times pass over a file whose time cannot be read or set. No state is
 * kept between calls.
 */
#include "tests/support/filebytes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace calvenor::test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys are relative, so the same data set in two directories gives equal maps. Directories
// themselves leave no entry.
std::map<std::string, std::string> ReadFilesUnder(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().lexically_relative(dir).string()] = ReadFile(entry.path());
  return files;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes with every library.
// One draw makes one byte, so a shorter result is the beginning of a longer one.
std::string NoiseBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(n, '\0');
  for (char& c : out) c = char(rng() & 0xff);
  return out;
}

std::string PdfText(const std::filesystem::path& path) {
  std::string text;
  const std::string command = "pdftotext -layout '" + path.string() + "' - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buf[4096];
  size_t got = 0;
  while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, got);
  (void)pclose(pipe);
  return text;
}

void AgeFiles(const std::filesystem::path& dir, int seconds) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const auto time = std::filesystem::last_write_time(entry.path(), ec);
    // After a failed read `time` holds no usable value, so it is written back only when `ec` is
    // clear.
    if (!ec) std::filesystem::last_write_time(entry.path(), time - std::chrono::seconds(seconds), ec);
  }
}

void SetFilesTime(const std::filesystem::path& dir, int64_t ms) {
  // The file clock may count from another epoch than 1970, hence the conversion.
  const auto time = std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)));
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::filesystem::last_write_time(entry.path(), time, ec);
  }
}

std::string Escaped(std::string_view s) {
  std::string out;
  // Taken as unsigned, byte 0xE9 prints as \xE9; a negative char would be widened to \xFFFFFFE9.
  for (unsigned char c : s) {
    if (c < 32 || c > 126 || c == '\\') {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += char(c);
    }
  }
  return out;
}

bool WriteGoldenIfAsked(const std::filesystem::path& golden, const std::string& got) {
  const char* write = std::getenv("CALVENOR_WRITE_GOLDEN");
  if (write == nullptr || std::string(write) != "1") return false;
  std::ofstream(golden, std::ios::binary) << got;
  return true;
}

testing::AssertionResult MatchesGolden(const std::filesystem::path& golden, const std::string& got) {
  std::istringstream want(ReadFile(golden)), have(got);
  if (want.str().empty()) return testing::AssertionFailure() << "no golden file " << golden.string();
  int n = 0;
  for (std::string w, g;;) {
    // Both sides advance every round, even when one has ended, so `n` counts for both. A final
    // newline on one side only is no difference.
    const bool moreWant = bool(std::getline(want, w)), moreGot = bool(std::getline(have, g));
    ++n;
    if (!moreWant && !moreGot) return testing::AssertionSuccess();
    if (g != w) return testing::AssertionFailure() << "line " << n << "\n  got:  " << g << "\n  want: " << w;
  }
}

}  // namespace calvenor::test
