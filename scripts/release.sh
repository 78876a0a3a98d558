#!/usr/bin/env bash
# Builds the release archives into dist/:
#   mapweld-<version>-windows.zip   mapweld.exe (the wizard), mapweld-cli.exe, template.xml, and
#                                   wine-ms-pgothic.reg (a proportional font for Wine users)
#   mapweld-<version>-linux.tar.gz  mapweld (the command line), template.xml
# both with the Japanese user guide (README.ja.md and its screenshots), the licence and the
# examples to try at once (examples/sample-synth.imd, examples/sample-gm.ins,
# examples/sample-device.midnam,
# examples/ja/instruments.imd and drums.imd),
# in one folder mapweld-<version>/ in which the programs find template.xml beside themselves.
#
#   scripts/release.sh [--check]
#   --check  then checks the archives with scripts/check-release.sh
#
#   MAPWELD_RELEASE_BUILD_DIR  the native Release build (default build-release)
#   MAPWELD_WIN_BUILD_DIR      the Windows cross build (default build-win); its programs are
#                              brought up to date
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=${MAPWELD_RELEASE_BUILD_DIR:-"$root/build-release"}
win=${MAPWELD_WIN_BUILD_DIR:-"$root/build-win"}
dist=$root/dist
jobs=2  # the machine has two cores

check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

version=$(sed -n 's/^project(mapweld VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "$0: no version in CMakeLists.txt" >&2; exit 1; }
name=mapweld-$version

# --- build -----------------------------------------------------------------------------------
# The builds need the packages and the sources of Debian's expat that setup fetches.
"$root/scripts/setup.sh"
(cd "$root" && cmake --preset release -B "$release" >/dev/null)
cmake --build "$release" --target mapweld_cli -j"$jobs" >/dev/null
if [ ! -f "$win/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset win -B "$win" >/dev/null)
fi
cmake --build "$win" --target mapweld_cli mapweld_gui -j"$jobs" >/dev/null

# --- stage and pack --------------------------------------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The guide and the licence, with the screenshots where the guide links them, and the examples
# its first steps use.
examples=(examples/sample-synth.imd examples/sample-gm.ins examples/sample-device.midnam
    examples/ja/instruments.imd examples/ja/drums.imd)
stage_docs() {
    cp "$root/README.ja.md" "$root/LICENSE" "$1/"
    mkdir -p "$1/docs/screenshots"
    cp "$root"/docs/screenshots/*.png "$1/docs/screenshots/"
    local example
    for example in "${examples[@]}"; do
        mkdir -p "$1/$(dirname "$example")"
        cp "$root/$example" "$1/$example"
    done
}

# Archives carry the date of the last commit, so that the same sources give the same archives.
mtime=()
if stamp=$(TZ=UTC git -C "$root" log -1 --date=format-local:'%Y-%m-%d %H:%M:%S UTC' \
    --format=%cd 2>/dev/null) && [ -n "$stamp" ]; then
    mtime=(--mtime="$stamp")
fi

windows=$work/windows/$name
mkdir -p "$windows"
cp "$win/mapweld.exe" "$win/mapweld-cli.exe" "$windows/"
x86_64-w64-mingw32-strip "$windows/mapweld.exe" "$windows/mapweld-cli.exe"
cp "$root/res/template.xml" "$windows/"
# For Wine users only: a proportional Japanese font for the dialogs' font (see README.ja.md).
cp "$root/res/wine-ms-pgothic.reg" "$windows/"
stage_docs "$windows"

linux=$work/linux/$name
mkdir -p "$linux"
cp "$release/mapweld" "$linux/"
strip "$linux/mapweld"
cp "$root/res/template.xml" "$linux/"
stage_docs "$linux"

mkdir -p "$dist"
zip=$dist/$name-windows.zip
tarball=$dist/$name-linux.tar.gz
rm -f "$zip" "$tarball"
(cd "$work/windows" && cmake -E tar cf "$zip" --format=zip "${mtime[@]}" "$name")
(cd "$work/linux" && cmake -E tar czf "$tarball" "${mtime[@]}" "$name")
echo "wrote ${zip#"$root"/} and ${tarball#"$root"/}"
if $check; then
    "$root/scripts/check-release.sh" "$zip" "$tarball"
fi

