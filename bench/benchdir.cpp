/*
 * Gives benchmarks a controlled setting: temporary directories tied to an object's lifetime,
 * process-wide hooks and start-up state, and generated recurring events. PrepareMainWindowStart
 * builds on CopyProgramFiles and overwrites globals, so it has to run before the window start it
 * prepares. Nothing here puts the hooks or globals back.
 */
#include "bench/benchdir.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "office/about.h"
#include "platform/application.h"
#include "tests/fixtures/recurfixtures.h"

namespace calvenor::bench {

namespace fs = std::filesystem;

BenchDir::BenchDir(std::string_view name) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return;
  std::string pattern = (temp / ("calvenor-" + std::string(name) + "-XXXXXX")).string();
  // mkdtemp writes the final name into pattern itself; on failure path_ stays empty, and the
  // destructor then removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

BenchDir::~BenchDir() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void NobodyToAsk() {
  MissingTextHook = {};
  DialogHandler = [](std::string_view, int, std::string_view, std::string_view, std::string_view, int button) {
    return button;
  };
}

void EnsureApplication() {
  // Static, so the arguments outlive this call.
  static int argc = 1;
  static char name[] = "calvenor_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::InitApplication(argc, argv);
}

void CopyProgramFiles(const std::string& dir) {
  const std::filesystem::path resources = std::filesystem::path(CALVENOR_SOURCE_DIR) / "resources";
  for (const char* file : {"NOTICES.TXT", "JWYEAR.LBF", "JWTYPE.LBF", "CALVENOR.ICO"})
    std::filesystem::copy_file(resources / file, std::filesystem::path(dir) / file);
}

void PrepareMainWindowStart(const std::string& dir, const platform::LocalDateTime& now) {
  CopyProgramFiles(dir);
  platform::SetTestClock(now);
  StartupInput = TStartupInput{};
  StartupInput.ProgramDir = dir;
  StartupServices = TStartupServices{};
  InstallAboutBoxSplash();
  State = TStartupState{};
}

void MakeScatteredRecurring(int32_t n, TEventRecord& rec) {
  // The multiplication scatters neighbouring numbers; bits from 16 up pick the record, bits from 8
  // up its weekday. Record 0 hashes to 0 and recurs on weekday 1; record 1 gives 40503, remainder
  // 3, and is left alone.
  const uint32_t h = uint32_t(n) * 2654435761u;
  if ((h >> 16) % 10 != 0) return;
  rec.Recurring = 1;
  rec.EndDate = int16_t(rec.BeginDate + 365);
  test::UseWeekday(rec, 1 + int((h >> 8) % 5), 0);
}

}  // namespace calvenor::bench
