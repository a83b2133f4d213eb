#!/usr/bin/env bash
# Configures (once) and builds into build/, or build-asan/ with CALVENOR_SANITIZE=1.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
args=()
if [ "${CALVENOR_CI_BUILD:-0}" = 1 ]; then
  # A cold one-off build: no debug information (a third of the compile
  # time and most of the link time), and no benchmarks, which no test runs
  # (every landing build compiles them).
  # The library units are compiled a few at a time as one unit (the
  # unity build of cmake/CalvenorFolder.cmake), which a build from nothing
  # gains most from.
  args+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DCALVENOR_BENCH=OFF -DCALVENOR_UNITY_LIBS=ON)
fi
if [ "${CALVENOR_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  args+=(-DCALVENOR_SANITIZE=ON -DCALVENOR_BENCH=OFF)
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
jobs="${CALVENOR_JOBS:-$(nproc)}"
cmake --build "$dir" -j "$jobs"
echo "$dir"
