#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over the whole core) and runs them, starting from the seed corpus in
# fuzz/corpus/:
#
#   scripts/fuzz.sh [SECONDS]        each target for SECONDS (default 60)
#   scripts/fuzz.sh --runs N         each target for N executions (a long run)
#   scripts/fuzz.sh --speed [FOLDER] each target's speed: 30,000 executions from the seeds alone,
#                                    with a fixed random seed, in executions per CPU-second (user
#                                    and system time, start-up included), three rounds; with the
#                                    folder of another build's targets (e.g. an older checkout's
#                                    build-fuzz/fuzz), that build too, the two in turn, and the
#                                    ratio of the medians
#
# A run fails on the first crash, leak, sanitizer report, wrong answer or input that takes over
# 30 s (a bound for a stuck one, with room for a busy machine); the input that
# caused it is kept in build-fuzz/findings/, and `build-fuzz/fuzz/<target> <input>` runs it again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
targets="profile_fuzz load_fuzz export_fuzz ins_fuzz midnam_fuzz"

usage() {
  echo "usage: $0 [SECONDS] | --runs N | --speed [FOLDER]" >&2
  exit 2
}
mode=seconds
limit=${1:-60}
case "${1:-}" in
  --runs)
    mode=runs
    limit=${2:-}
    ;;
  --speed)
    mode=speed
    other=${2:-}
    if [ -n "$other" ] && [ ! -x "$other/profile_fuzz" ]; then
      echo "fuzz: $other holds no built fuzz targets" >&2
      exit 2
    fi
    ;;
esac
if [ "$mode" != speed ]; then
  case "$limit" in '' | *[!0-9]* | 0) usage ;; esac
fi

(cd "$root" && cmake --preset fuzz -B "$build" >/dev/null)
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets
mkdir -p "$build/findings"

# One run of a target: fuzz DIR TARGET CORPUS LOG OPTION...; sets `cpu` to the CPU seconds it took
# and `status` to its exit status (not 0: it stopped on a finding, kept where `found` says).
found="$build/findings/"
fuzz() {
  local dir=$1 target=$2 corpus=$3 log=$4 TIMEFORMAT='%U %S'
  shift 4
  status=0
  # A target may have tokens of its own format (fuzz/ins.dict for ins_fuzz, fuzz/midnam.dict for midnam_fuzz); the others take imd's.
  local dict="$root/fuzz/imd.dict"
  [ -f "$root/fuzz/${target%_fuzz}.dict" ] && dict="$root/fuzz/${target%_fuzz}.dict"
  { time "$dir/$target" "$@" -timeout=30 -rss_limit_mb=2048 -reload=0 \
    -dict="$dict" -artifact_prefix="$found$target-" \
    -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?; } 2>"$log.cpu"
  cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$log.cpu")
}

failed() { # TARGET LOG
  tail -n 80 "$2"
  echo "fuzz: $1 failed; its input is in $build/findings/ (full log: $2)" >&2
  exit 1
}

stat_of() { sed -n "s/^stat::$1: *//p" "$2"; }

if [ "$mode" != speed ]; then
  option="-max_total_time=$limit"
  [ "$mode" = runs ] && option="-runs=$limit"
  for target in $targets; do
    # New inputs go to the build folder's corpus, which grows from run to run; the seeds stay.
    corpus="$build/corpus/$target"
    log="$build/findings/$target.log"
    mkdir -p "$corpus"
    fuzz "$build/fuzz" "$target" "$corpus" "$log" "$option"
    [ "$status" -eq 0 ] || failed "$target" "$log"
    runs=$(stat_of number_of_executed_units "$log")
    took="$cpu CPU-s"
    [ "$mode" = seconds ] && took="$limit s ($took)"
    echo "fuzz: $target: ${runs:-?} runs in $took, peak $(stat_of peak_rss_mb "$log") MB," \
      "nothing found"
  done
  exit 0
fi

# Speed: every run starts from the seeds alone, in a corpus folder of its own; the logs stay in
# build-fuzz/findings/. A finding of the other build (an older one may well have faults since
# mended) is reported, and its round counts the executions it made.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
median() { sort -n | sed -n 2p; }
for target in $targets; do
  : >"$scratch/ours" && : >"$scratch/other"
  for round in 1 2 3; do
    sides="ours"
    [ -n "$other" ] && { [ $((round % 2)) -eq 1 ] && sides="ours other" || sides="other ours"; }
    for side in $sides; do
      dir="$build/fuzz" found="$build/findings/"
      [ "$side" = other ] && dir=$other found="$build/findings/other-"
      log="$build/findings/speed-$side-$target.log"
      rm -rf "$scratch/corpus" && mkdir "$scratch/corpus"
      fuzz "$dir" "$target" "$scratch/corpus" "$log" -runs=30000 -seed=1
      runs=$(stat_of number_of_executed_units "$log")
      if [ "$status" -ne 0 ]; then
        [ "$side" = ours ] && failed "$target" "$log"
        echo "fuzz: the other build's $target stopped on a finding after ${runs:-?} runs" \
          "(its input is in $build/findings/, log: $log)"
      fi
      awk -v r="${runs:-0}" -v c="$cpu" 'BEGIN { printf "%.0f\n", c > 0 ? r / c : 0 }' >>"$scratch/$side"
    done
  done
  ours=$(median <"$scratch/ours")
  line="fuzz: $target: $ours executions per CPU-second (rounds: $(sort -n "$scratch/ours" | paste -sd' '))"
  if [ -n "$other" ]; then
    theirs=$(median <"$scratch/other")
    line="$line; the other build $theirs ($(sort -n "$scratch/other" | paste -sd' ')),"
    line="$line $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", a / b }')x"
  fi
  echo "$line"
done
