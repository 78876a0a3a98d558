#!/usr/bin/env bash
# Checks the sources' format, then runs every test suite: the native build, the same suites under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build under Wine. Installs what
# it needs first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

"$root/scripts/setup.sh"

step() { printf '\n=== %s\n' "$*"; }
started=$SECONDS

step "C++ sources formatted with .clang-format"
"$root/scripts/format.sh" --check

# The builds are the presets of CMakePresets.json: native (build/), asan (build-asan/), win
# (build-win/, through test-windows.sh), fuzz and release.
step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"

step "real .ins and MIDNAM files from Debian's packages converted and checked"
"$root/scripts/check-real-files.sh" "$root/build/mapweld"

step "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

step "fuzzing: each target for 60 s"
"$root/scripts/fuzz.sh" 60

step "Windows build and tests under Wine"
"$root/scripts/test-windows.sh"

step "release archives: built, unpacked, and the examples converted with each program in them"
"$root/scripts/release.sh" --check

step "all suites passed in $((SECONDS - started)) s"
