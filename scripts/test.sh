#!/usr/bin/env bash
# Runs every test suite: the native build, the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows build under Wine. Installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

"$root/scripts/setup.sh"

step() { printf '\n=== %s\n' "$*"; }
started=$SECONDS

step "native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

step "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMAPWELD_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

step "fuzzing: each target for 60 s"
"$root/scripts/fuzz.sh" 60

step "Windows build and tests under Wine"
"$root/scripts/test-windows.sh"

step "release archives: built, unpacked, and the examples converted with each program in them"
"$root/scripts/release.sh" --check

step "all suites passed in $((SECONDS - started)) s"
