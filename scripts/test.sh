#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, window, cross-check and short fuzz runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
"$root/scripts/build.sh"
( cd "${BUILD_DIR:-$root/build}" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@" )
if [ -x "$root/scripts/fuzz.sh" ] && [ -z "${TANDRY_NO_FUZZ:-}" ]; then
  "$root/scripts/fuzz.sh"
fi
