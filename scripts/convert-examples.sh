#!/bin/sh
# Builds the command line and converts the bundled examples into out/: the worked example
# (examples/sample-synth.imd) and the Japanese instrument and drum files (examples/ja/), which
# merge into one module. Installs what the build needs first. Safe to run again.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MAPWELD_BUILD_DIR:-"$root/build"}  # another build folder may be given
out="$root/out"

if [ -x "$root/scripts/setup.sh" ] && grep -q -- '--native' "$root/scripts/setup.sh"; then
    "$root/scripts/setup.sh" --native
else
    missing=""
    command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
    command -v g++ >/dev/null 2>&1 || missing="$missing g++"
    if [ -n "$missing" ]; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        echo "convert-examples: installing$missing"
        export DEBIAN_FRONTEND=noninteractive
        $sudo apt-get update -qq
        # shellcheck disable=SC2086
        $sudo apt-get install -y -qq $missing >/dev/null
    fi
fi

# The tests need GoogleTest's sources; without them only the programs are built.
testing=""
[ -d /usr/src/googletest ] || testing="-DBUILD_TESTING=OFF"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release $testing >/dev/null
cmake --build "$build" --target mapweld_cli -j2 >/dev/null

mkdir -p "$out"
cd "$out"
# Each module is written to "<module name>.xml" in out/; --force replaces the file of a former run.
"$build/mapweld" --force "$root/examples/sample-synth.imd"
"$build/mapweld" --force --folder "Examples" \
    "$root/examples/ja/instruments.imd" "$root/examples/ja/drums.imd"
echo "The module files are in $out; copy them into Velmar's [Module] folder and restart Velmar."
