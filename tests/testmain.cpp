#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/application.h"
#include "platform/pwhash.h"

int main(int argc, char** argv) {
  // Tests never need a screen: widgets are created on the offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  // The trace log, the per-user data and the run-time files of a test run go
  // to a directory of its own, never into the user's real ones.
  std::string home = (std::filesystem::temp_directory_path() / "calvenor-testhome-XXXXXX").string();
  const bool own_home = mkdtemp(home.data()) != nullptr;
  if (own_home) {
    for (const char* sub : {"state", "data", "run"}) {
      std::error_code ec;
      std::filesystem::create_directory(std::filesystem::path(home) / sub, ec);
      std::filesystem::permissions(std::filesystem::path(home) / sub, std::filesystem::perms::owner_all, ec);
    }
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  }
  // Tests never print on a real printer: the print system they ask is one
  // that is not there, so the machine has no printer for them (a test that
  // prints names its PDF file, or answers the question for one).
  setenv("CUPS_SERVER", (own_home ? home + "/run/no-print-server" : std::string("/nonexistent/cups.sock")).c_str(), 1);

  // Passwords set by tests are hashed at the lowest cost, which checks alike
  // (PasswordHash checks the program's own cost).
  calvenor::platform::SetLowestPasswordHashCostForTests(true);

  testing::InitGoogleTest(&argc, argv);
  calvenor::platform::InitApplication(argc, argv);
  const int result = RUN_ALL_TESTS();
  if (own_home) {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  return result;
}
