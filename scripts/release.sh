#!/usr/bin/env bash
# Builds the release archives into dist/:
#   mapweld-<version>-windows.zip   mapweld.exe (the wizard), mapweld-cli.exe, template.xml, and
#                                   wine-ms-pgothic.reg (a proportional font for Wine users)
#   mapweld-<version>-linux.tar.gz  mapweld (the command line), template.xml
# both with the Japanese user guide (README.ja.md and its screenshots), the licence and the
# examples to try at once (examples/sample-synth.imd, examples/ja/instruments.imd and drums.imd),
# in one folder mapweld-<version>/ in which the programs find template.xml beside themselves.
#
#   scripts/release.sh [--check]
#   --check  then unpacks both archives into a temporary folder and converts the examples they
#            carry with every program in them: the Linux command line, the Windows command line under Wine,
#            and the wizard under Wine, worked through its three steps by wizard_driver.exe. It
#            also installs the Linux build with `cmake --install` into a temporary prefix and
#            converts with the installed program. Every module must equal the expected bytes. The
#            shipped Windows programs must carry their manifests, version resources and icons.
#
#   MAPWELD_RELEASE_BUILD_DIR  the native Release build (default build-release)
#   MAPWELD_WIN_BUILD_DIR      the Windows cross build (default build-win); its programs are
#                              brought up to date, its Wine prefix is used by --check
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
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$release" --target mapweld_cli -j"$jobs" >/dev/null
if [ ! -f "$win/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
fi
targets=(mapweld_cli mapweld_gui)
# Test helpers: one works the wizard from outside, one reads the programs' resources.
$check && targets+=(wizard_driver resources_win_test)
cmake --build "$win" --target "${targets[@]}" -j"$jobs" >/dev/null

# --- stage and pack --------------------------------------------------------------------------
work=$(mktemp -d)
cleanup() {
    if [ -n "${wine_used:-}" ]; then
        WINEPREFIX="$win/wine-prefix" wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The guide and the licence, with the screenshots where the guide links them, and the examples
# its first steps use.
examples=(examples/sample-synth.imd examples/ja/instruments.imd examples/ja/drums.imd)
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
$check || exit 0

# --- check -----------------------------------------------------------------------------------
failures=0
pass() { echo "ok        $*"; }
fail() {
    echo "FAILED    $*"
    failures=$((failures + 1))
}
# same FILE EXPECTED WHAT: the module written must be the expected bytes, and well-formed XML.
same() {
    if [ ! -f "$1" ]; then
        fail "$3: nothing written"
    elif ! cmp -s "$1" "$2"; then
        fail "$3: differs from ${2#"$root"/}"
    elif ! xmllint --noout "$1" 2>/dev/null; then
        fail "$3: not well-formed XML"
    else
        pass "$3"
    fi
}

unpacked=$work/unpacked
out=$work/out
mkdir -p "$unpacked/windows" "$unpacked/linux" "$out"
(cd "$unpacked/windows" && cmake -E tar xf "$zip")
(cd "$unpacked/linux" && cmake -E tar xf "$tarball")

# Exactly the files meant to be there.
shots=$(cd "$root" && ls docs/screenshots/*.png)
expect_listing() {  # FOLDER FILE...
    local folder=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@" "$shots" | sort)
    actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
    if [ "$expected" = "$actual" ]; then
        pass "contents of ${folder#"$unpacked"/}"
    else
        fail "contents of ${folder#"$unpacked"/}:"
        diff <(echo "$expected") <(echo "$actual") || true
    fi
}
expect_listing "$unpacked/windows/$name" mapweld.exe mapweld-cli.exe template.xml README.ja.md \
    LICENSE wine-ms-pgothic.reg "${examples[@]}"
expect_listing "$unpacked/linux/$name" mapweld template.xml README.ja.md LICENSE "${examples[@]}"

# The examples as each archive carries them.
sample=$unpacked/linux/$name/examples/sample-synth.imd
ja=("$unpacked/linux/$name/examples/ja/instruments.imd" "$unpacked/linux/$name/examples/ja/drums.imd")
win_examples=$unpacked/windows/$name/examples
win_sample=$win_examples/sample-synth.imd
win_ja=("$win_examples/ja/instruments.imd" "$win_examples/ja/drums.imd")

# The Linux command line, in a folder of its own: the template beside it is the one it uses.
linux_cli=$unpacked/linux/$name/mapweld
LC_ALL=C.UTF-8 "$linux_cli" -o "$out/linux-sample.xml" "$sample" >/dev/null
same "$out/linux-sample.xml" "$root/tests/fixtures/sample-synth.xml" "Linux mapweld: sample-synth"
LC_ALL=C.UTF-8 "$linux_cli" -o "$out/linux-ja.xml" "${ja[@]}" >/dev/null
if xmllint --noout "$out/linux-ja.xml" 2>/dev/null; then
    pass "Linux mapweld: ja"
else
    fail "Linux mapweld: ja: not well-formed XML"
fi

# The installed program finds its template in share/mapweld.
prefix=$work/prefix
cmake --install "$release" --prefix "$prefix" >/dev/null
LC_ALL=C.UTF-8 "$prefix/bin/mapweld" -o "$out/installed-ja.xml" "${ja[@]}" >/dev/null || true
same "$out/installed-ja.xml" "$out/linux-ja.xml" "cmake --install: bin/mapweld with share/mapweld/template.xml"

# The Windows programs under Wine, in the build's Wine prefix, given Windows paths.
export MAPWELD_WINE_PREFIX="$win/wine-prefix"
wine_used=yes
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
run() { "$root/cmake/wine-run.sh" "$@"; }
windows_cli=$unpacked/windows/$name/mapweld-cli.exe
run "$windows_cli" -o "$(winpath "$out/windows-sample.xml")" "$(winpath "$win_sample")" \
    >/dev/null 2>&1 || true
same "$out/windows-sample.xml" "$root/tests/fixtures/sample-synth.xml" \
    "Windows mapweld-cli.exe: sample-synth"
run "$windows_cli" -o "$(winpath "$out/windows-ja.xml")" "$(winpath "${win_ja[0]}")" \
    "$(winpath "${win_ja[1]}")" >/dev/null 2>&1 || true
same "$out/windows-ja.xml" "$out/linux-ja.xml" "Windows mapweld-cli.exe: ja"

# The programs as shipped (stripped) still carry their manifests, version resources and icons.
if MAPWELD_BUILD_DIR="$(winpath "$unpacked/windows/$name")" run "$win/resources_win_test.exe" \
    >"$out/resources.log" 2>&1; then
    pass "Windows programs: manifests, version resources, icon sizes"
else
    fail "Windows programs: manifests, version resources, icon sizes:"
    cat "$out/resources.log"
fi

# The wizard, on the zip's examples: add the files, Next, Next, write; then the success message
# and Exit.
drive() { run "$win/wizard_driver.exe" "$@" >/dev/null 2>&1; }
wizard_converts() {  # OUTPUT EXPECTED WHAT IMD_FILE...
    local output=$1 expected=$2 what=$3
    shift 3
    run "$unpacked/windows/$name/mapweld.exe" >/dev/null 2>&1 &
    local wizard=$! added=true file
    drive wait || added=false
    for file in "$@"; do
        $added && { drive add "$(winpath "$file")" || added=false; }
    done
    if $added && drive next && drive next && drive export "$(winpath "$output")" &&
        drive wait-box && drive close-box && drive exit; then
        wait "$wizard" || true
        same "$output" "$expected" "$what"
    else
        kill "$wizard" 2>/dev/null || true
        fail "$what: could not be worked through its steps"
    fi
}
wizard_converts "$out/wizard-ja.xml" "$out/linux-ja.xml" "Windows mapweld.exe (the wizard): ja" \
    "${win_ja[@]}"
wizard_converts "$out/wizard-sample.xml" "$root/tests/fixtures/sample-synth.xml" \
    "Windows mapweld.exe (the wizard): sample-synth" "$win_sample"

if [ "$failures" -ne 0 ]; then
    echo "$failures release checks failed"
    exit 1
fi
echo "release archives checked"
