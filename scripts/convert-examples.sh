#!/bin/sh
# Builds the command line and converts the bundled examples into out/: the worked example
# (examples/sample-synth.imd), an .ins file of two instrument definitions (examples/sample-gm.ins),
# a MIDNAM file of one device (examples/sample-device.midnam) and the Japanese instrument and
# drum files (examples/ja/), which merge into one module. Installs what the build needs first. Safe to run again.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MAPWELD_BUILD_DIR:-"$root/build"}  # another build folder may be given
out="$root/out"

. "$root/scripts/common.sh"
apt_install cmake g++ libexpat1-dev

# The tests need GoogleTest's sources; without them only the programs are built.
testing=""
[ -d /usr/src/googletest ] || testing="-DBUILD_TESTING=OFF"
# shellcheck disable=SC2086
(cd "$root" && cmake --preset native -B "$build" $testing >/dev/null)
cmake --build "$build" --target mapweld_cli -j2 >/dev/null

mkdir -p "$out"
cd "$out"
# Each module is written to "<module name>.xml" in out/; --force replaces the file of a former run.
"$build/mapweld" --force "$root/examples/sample-synth.imd"
"$build/mapweld" --force "$root/examples/sample-gm.ins"
"$build/mapweld" --force "$root/examples/sample-device.midnam"
"$build/mapweld" --force --folder "Examples" \
    "$root/examples/ja/instruments.imd" "$root/examples/ja/drums.imd"
echo "The module files are in $out; copy them into Velmar's [Module] folder and restart Velmar."
