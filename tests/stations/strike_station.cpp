// Another copy of the program striking one event of the schedule out and in
// again from the day list's pop-up menu, while the test's main window drags
// the same event from day to day (the multi-process drag and drop tests).
//
//   calvenor_strike_station <data dir> <initials> <record> <times>
//
// It prints "struck <k>" after the k-th toggle was written, "bad <k>" when a
// toggle could not be written, and "end" at the end. Exit code 0, or 2 for
// bad arguments.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/clock.h"
#include "screens/dayscrn.h"
#include "tests/stations/station.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  if (!test::HasArguments(argc, argv, 5, "<data dir> <initials> <record> <times>")) return 2;
  test::StartStation();
  test::EchoMessageBoxes();
  test::JoinDataDir(argv[1], argv[2]);
  const int32_t record = int32_t(std::strtol(argv[3], nullptr, 10));
  const int times = int(std::strtol(argv[4], nullptr, 10));
  std::mt19937 rng{uint32_t(record)};
  for (int k = 1; k <= times; ++k) {
    std::printf("%s %d\n", ToggleDayItemFlag(record, 1) ? "struck" : "bad", k);
    std::fflush(stdout);
    platform::SleepMs(int(rng() % 6));
  }
  std::printf("end\n");
  std::fflush(stdout);
  return 0;
}
