#pragma once

#include <filesystem>

namespace calvenor::test {

// What the file system of `dir` gives, for the cases that need more than
// every file system gives (the network drive of calvenor_network_drive, a
// client in user space over ssh, has neither fine times nor change times):
// each is found by trying it in a directory of its own under `dir`. A case
// that needs one skips, saying why, where it is missing.
struct FileSystemFacts {
  bool FineTimes = false;        // times finer than the whole second
  bool ChangeTimes = false;      // a change time of its own, apart from the modification time
  bool UserSpace = false;        // a client in user space, where every file operation is a round trip
};
FileSystemFacts FactsOf(const std::filesystem::path& dir);

}  // namespace calvenor::test
