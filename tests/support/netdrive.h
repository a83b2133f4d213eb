#pragma once
// The office's data directory on a network drive, as workstations reach it:
// an ssh server of the test's own, listening on 127.0.0.1 only, serves a
// directory of this machine, and sshfs mounts it twice. Each mount is a
// client of its own, with its own caches of names, sizes and contents, as
// two computers on one file server have; stations split over the two mounts
// see each other's work only through the server.
//
// Everything the setup needs (host key, client key, server configuration,
// mount points) is made in a temporary directory of its own; no system
// configuration is read or changed. Where the machine cannot do it (no FUSE
// device, no sshfs or ssh server installed, a server that does not start),
// Ready() is false and Why() says why: the test skips with that reason.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace calvenor::test {

// The sshfs options of the mounts when the environment does not name
// others (CALVENOR_NETWORK_MOUNT_OPTIONS, comma-separated as sshfs takes
// them): the client's own defaults, whose attribute caches are kept for
// seconds, so the program must ask the server where it matters.
std::string NetworkMountOptions();

class NetworkDrive {
 public:
  // Serves `dir` and mounts it twice, with the sshfs `options` (empty: the
  // client's defaults) added to those the setup needs.
  explicit NetworkDrive(const std::filesystem::path& dir, const std::string& options = NetworkMountOptions());
  // Unmounts both mounts and stops the server.
  ~NetworkDrive();
  NetworkDrive(const NetworkDrive&) = delete;
  NetworkDrive& operator=(const NetworkDrive&) = delete;

  bool Ready() const { return why_.empty(); }
  // Why the drive could not be had.
  const std::string& Why() const { return why_; }
  // The served directory as mount i (0 or 1) reaches it.
  std::string Mount(size_t i) const { return mounts_[i % mounts_.size()].string(); }
  // Mount i's client killed, as a workstation loses the drive: every use
  // of the mount fails (the connection is gone) until it is mounted again.
  bool Drop(size_t i);
  // Mount i made again after a Drop, at the same place.
  bool Remount(size_t i);

 private:
  bool Fail(const std::string& why);
  bool StartServer();
  bool MountTwice(const std::filesystem::path& dir, const std::string& options);
  bool MountAt(const std::filesystem::path& point);
  void Unmount();
  void StopServer();

  TempDir work_;  // keys, configuration and mount points; removed last
  std::string why_;
  pid_t server_ = -1;
  int port_ = 0;
  std::vector<std::filesystem::path> mounts_;
  std::string sshOptions_, served_;
  std::vector<bool> mounted_;
};

// Where the stations of a multi-station test reach the data directory: the
// local disk, or a network drive with the stations split over its two
// mounts.
enum class Drive { kLocalDisk, kNetworkDrive };

// The parameter of a test suite run on both drives; its cases are named
// ".../LocalDisk" and ".../NetworkDrive" (ctest gives the second ones the
// label "network"). The fixture calls ReachDataDir in SetUp and skips when
// it returns false:
//
//   void SetUp() override {
//     ...
//     if (!ReachDataDir(dir.path())) GTEST_SKIP() << WhyNotReached();
//   }
//
// and starts station i on StationDir(i).
class OnDrives : public ::testing::WithParamInterface<Drive> {
 protected:
  // Makes `dir` reachable on the parameter's drive; false when the network
  // drive cannot be had.
  bool ReachDataDir(const std::filesystem::path& dir);
  const std::string& WhyNotReached() const;
  // The data directory as station i reaches it: `dir` itself on the local
  // disk, the drive's mounts in turn on the network drive.
  std::string StationDir(size_t i) const;

 private:
  std::string local_;
  std::unique_ptr<NetworkDrive> drive_;
};

std::string DriveName(const ::testing::TestParamInfo<Drive>& info);
void PrintTo(Drive drive, std::ostream* out);

}  // namespace calvenor::test

// Runs every case of the value-parameterised suite `Suite` (a fixture
// deriving from OnDrives) once on each drive.
#define CALVENOR_ON_BOTH_DRIVES(Suite)                                                                         \
  INSTANTIATE_TEST_SUITE_P(Drives, Suite,                                                                      \
                           ::testing::Values(::calvenor::test::Drive::kLocalDisk,                              \
                                             ::calvenor::test::Drive::kNetworkDrive),                          \
                           ::calvenor::test::DriveName)
