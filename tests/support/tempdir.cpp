/*
 * Finds the directories the tests work in, and ties a temporary one to the lifetime of an object.
 */
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace calvenor::test {

std::filesystem::path TempRoot() {
  if (const char* dir = std::getenv("CALVENOR_TEST_TMPDIR"); dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::temp_directory_path();
}

std::filesystem::path ShortTempRoot() { return std::filesystem::temp_directory_path(); }

TempDir::TempDir() : TempDir(TempRoot()) {}

TempDir::TempDir(const std::filesystem::path& root) {
  // mkdtemp writes the name it made over the X's in the string's own buffer; `root` must already
  // exist.
  std::string pattern = (root / "calvenor-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a file it cannot delete instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path SourceDir() {
  // The environment goes before the path compiled in, and that before the current directory.
  if (const char* s = std::getenv("CALVENOR_SOURCE_DIR")) return s;
#ifdef CALVENOR_SOURCE_DIR
  return CALVENOR_SOURCE_DIR;
#else
  return ".";
#endif
}

std::filesystem::path BinaryDir() {
  if (const char* s = std::getenv("CALVENOR_BINARY_DIR")) return s;
#ifdef CALVENOR_BINARY_DIR
  return CALVENOR_BINARY_DIR;
#else
  return ".";
#endif
}

std::filesystem::path TestImagePath(const std::string& name) {
  const std::filesystem::path dir = BinaryDir() / "test-images";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / name);
  return dir / name;
}

}  // namespace calvenor::test
