#!/usr/bin/env bash
# Installs what is missing, builds, and starts Calvenor; extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
dir=$(scripts/build.sh | tail -n 1)
exec "$dir/calvenor" "$@"
