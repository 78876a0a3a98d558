#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over the whole core) and runs each for the given number of seconds
# (default 60), starting from the seed corpus in fuzz/corpus/. Fails on the first crash, leak,
# sanitizer report, wrong answer or timeout; the input that caused it is kept in
# build-fuzz/findings/, and `build-fuzz/fuzz/<target> <input>` runs it again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"
targets="profile_fuzz load_fuzz export_fuzz"

(cd "$root" && cmake --preset fuzz -B "$build" >/dev/null)
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets

mkdir -p "$build/findings"
for target in $targets; do
  # New inputs go to the build folder's corpus, which grows from run to run; the seeds stay.
  corpus="$build/corpus/$target"
  log="$build/findings/$target.log"
  mkdir -p "$corpus"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -reload=0 \
      -dict="$root/fuzz/imd.dict" -artifact_prefix="$build/findings/$target-" \
      -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $target failed; its input is in $build/findings/ (full log: $log)" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target: ${runs:-?} runs in $seconds s, nothing found"
done
