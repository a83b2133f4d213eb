#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
# CALVENOR_SANITIZE=1 ./test.sh builds and runs them under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
dir=$(scripts/build.sh | tail -n 1)
export QT_QPA_PLATFORM=offscreen
# Under the sanitizers the first report ends the process, so its test fails.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
cd "$dir"
ctest --output-on-failure -j "${CALVENOR_JOBS:-$(nproc)}" --timeout 600 "$@"
