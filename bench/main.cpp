#include <benchmark/benchmark.h>

#include "platform/memory.h"

// The heap as the program has it (on large pages where the system offers
// them), so that the benchmarks time what the program does.
int main(int argc, char** argv) {
  calvenor::platform::UseLargePagesForHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
