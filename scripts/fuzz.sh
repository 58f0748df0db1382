#!/usr/bin/env bash
# Builds every fuzz target (tests/fuzz/fuzz_<name>.cpp) with clang++ and
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into build/fuzz,
# and runs each for FUZZ_SECONDS seconds (default 30) on a scratch copy of its
# seed corpus tests/fuzz/corpus/<name>/. Any crash, leak, timeout or
# undefined behaviour fails the script; the input that caused it is kept in
# build/fuzz/artifacts/<name>/. A target's own libFuzzer flags (an allocation
# limit, say) are read from tests/fuzz/fuzz_<name>.options and given after the
# common ones, which they override.
#
# Usage: scripts/fuzz.sh [target names without fuzz_ ...]
#   FUZZ_SECONDS=300 scripts/fuzz.sh bitmap
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-30}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DTANDRY_GUI=OFF -DTANDRY_TESTS=OFF -DTANDRY_BENCH=OFF -DTANDRY_FUZZ=ON >/dev/null
targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("fuzz_${t#fuzz_}"); done
else
  for src in "$root"/tests/fuzz/fuzz_*.cpp; do
    [ -e "$src" ] || continue
    targets+=("$(basename "$src" .cpp)")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets"; exit 0; }
# Only the fuzz targets and what they link are built.
cmake --build "$build" --target "${targets[@]}"

export TANDRY_DATA_DIR="$build/bin"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tandry-fuzz-corpus-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failed=0
summary=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  exe="$build/bin/$target"
  [ -x "$exe" ] || { echo "fuzz: $exe was not built"; failed=1; continue; }
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  if [ -d "$root/tests/fuzz/corpus/$name" ]; then
    cp -R "$root/tests/fuzz/corpus/$name/." "$corpus/"
  fi
  artifacts="$build/artifacts/$name"
  mkdir -p "$artifacts"
  log="$build/$target.log"
  extra=()
  if [ -f "$root/tests/fuzz/$target.options" ]; then
    read -r -a extra < "$root/tests/fuzz/$target.options"
  fi
  echo "== $target: ${seconds}s on $(find "$corpus" -type f | wc -l) seed inputs"
  set +e
  "$exe" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -error_exitcode=77 -timeout_exitcode=78 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${extra[@]}" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ $rc -ne 0 ]; then
    failed=1
    tail -n 60 "$log"
    summary+=("$target: FAILED (exit $rc, ${execs:-?} executions; log $log, inputs in $artifacts)")
  else
    summary+=("$target: ok, ${execs:-?} executions in ${seconds}s")
  fi
done

printf '%s\n' "${summary[@]}"
exit $failed
