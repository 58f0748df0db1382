#!/usr/bin/env bash
# Builds and runs the benchmarks. OpenCV (Debian's libopencv-dev) is only the
# yardstick of the filter benchmarks: it is installed here, when missing,
# and never needed by the build, the tests or the program.
# Usage: scripts/bench.sh [benchmark name ...]   (default: all)
# The images' side is TANDRY_BENCH_SIDE (4096 when unset), e.g.
#   TANDRY_BENCH_SIDE=8192 scripts/bench.sh bench_filters16
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if ! dpkg-query -W -f='${Status}' libopencv-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing libopencv-dev (benchmark yardstick only)"
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends libopencv-dev
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for b in "$build"/bin/bench_*; do names+=("$(basename "$b")"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  "$build/bin/$n" --benchmark_counters_tabular=true
done
