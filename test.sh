#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
# CALVENOR_SANITIZE=1 ./test.sh builds and runs them under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
dir=$(scripts/build.sh | tail -n 1)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
cd "$dir"
ctest --output-on-failure -j "${CALVENOR_JOBS:-$(nproc)}" --timeout 600 "$@"
