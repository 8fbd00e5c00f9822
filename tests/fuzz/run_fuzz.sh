#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for FUZZ_SECONDS (default 60). New inputs go to build/fuzz/corpus, never
# into the seed corpus; crashes to build/fuzz/artifacts/NAME/. A table of the
# runs (what this run found) goes to build/fuzz/summary.md. FUZZ_TARGETS picks
# targets by name.
set -uo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
build=${BUILD_FUZZ:-build/fuzz}
jobs=${JOBS:-2}
fuzz=tests/fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTARN_FUZZ=ON -DTARN_TESTS=OFF -DTARN_SANITIZE=OFF >/dev/null || exit 1
cmake --build "$build" --target fuzzers -j "$jobs" || exit 1

targets=${FUZZ_TARGETS:-$(grep -E '^[a-z]' "$fuzz/targets.txt" | awk '{print $1}')}
mkdir -p "$build/logs"
summary="$build/summary.md"
{
  echo "| target | seconds | total execs | exec/s | crashes, leaks, timeouts |"
  echo "|---|---|---|---|---|"
} >"$summary"
failed=()
for t in $targets; do
  work="$build/corpus/$t" artifacts="$build/artifacts/$t/"
  mkdir -p "$work" "$artifacts"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts")
  [ -f "$fuzz/dicts/$t.dict" ] && options+=(-dict="$fuzz/dicts/$t.dict")
  dirs=("$work" "$fuzz/corpus/$t")
  [ -d "$fuzz/regressions/$t" ] && dirs+=("$fuzz/regressions/$t")
  echo "== $t ($seconds s)"
  # Only what this run finds is counted; earlier runs' artifacts stay for reading.
  touch "$build/logs/$t.start"
  start=$(date +%s)
  "$build/fuzz_$t" "${options[@]}" "${dirs[@]}" >"$build/logs/$t.log" 2>&1 || failed+=("$t")
  took=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/logs/$t.log" | tail -1)
  found=$(find "$artifacts" -type f -newer "$build/logs/$t.start" | wc -l)
  echo "| $t | $took | ${execs:-?} | ${rate:-?} | $found |" >>"$summary"
done
cat "$summary"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]} (see $build/logs and $build/artifacts)"
  exit 1
fi
