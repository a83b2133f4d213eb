#!/usr/bin/env bash
# Installs what is missing, builds, and starts Calvenor; extra arguments go to the program.
# Without /MD= the office's data lives in the user's data directory
# ($XDG_DATA_HOME/calvenor, by default ~/.local/share/calvenor), never in the
# build directory, which a clean build deletes.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
dir=$(scripts/build.sh | tail -n 1)
for arg in "$@"; do
  case "${arg^^}" in
    /MD=*) exec "$dir/calvenor" "$@" ;;
  esac
done
base="${XDG_DATA_HOME:-}"
case "$base" in
  /*) ;;
  *) base="$HOME/.local/share" ;;
esac
data="$base/calvenor"
mkdir -p -m 700 "$data"
exec "$dir/calvenor" "/MD=$data" "$@"
