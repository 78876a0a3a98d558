#!/usr/bin/env bash
# Checks the release archives that scripts/release.sh wrote: unpacks both into a temporary folder
# and converts the examples they carry with every program in them: the Linux command line, the
# Windows command line under Wine, and the wizard under Wine, worked through its three steps by
# wizard_driver.exe. It also installs the Linux build with `cmake --install` into a temporary
# prefix and converts with the installed program. Every module must equal the expected bytes. The
# shipped Windows programs must carry their manifests, version resources and icons.
#
#   scripts/check-release.sh WINDOWS_ZIP LINUX_TARBALL
#
#   MAPWELD_RELEASE_BUILD_DIR  the native Release build the archives came from (default
#                              build-release), installed for the check
#   MAPWELD_WIN_BUILD_DIR      the Windows cross build (default build-win): the wizard driver and
#                              the resource test are built there, its Wine prefix is used
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
release=${MAPWELD_RELEASE_BUILD_DIR:-"$root/build-release"}
win=${MAPWELD_WIN_BUILD_DIR:-"$root/build-win"}
jobs=2  # the machine has two cores

if [ $# -ne 2 ]; then
    echo "usage: $0 WINDOWS_ZIP LINUX_TARBALL" >&2
    exit 2
fi
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tarball=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
name=$(basename "$zip" -windows.zip)  # mapweld-<version>, the folder inside both archives

# Test helpers: one works the wizard from outside, one reads the programs' resources.
cmake --build "$win" --target wizard_driver resources_win_test -j"$jobs" >/dev/null

work=$(mktemp -d)
wine_used=""
cleanup() {
    if [ -n "$wine_used" ]; then
        wine_stop "$win/wine-prefix"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

examples=(examples/sample-synth.imd examples/sample-gm.ins examples/sample-device.midnam
    examples/ja/instruments.imd examples/ja/drums.imd)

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
gm=$unpacked/linux/$name/examples/sample-gm.ins
device=$unpacked/linux/$name/examples/sample-device.midnam
ja=("$unpacked/linux/$name/examples/ja/instruments.imd" "$unpacked/linux/$name/examples/ja/drums.imd")
win_examples=$unpacked/windows/$name/examples
win_sample=$win_examples/sample-synth.imd
win_gm=$win_examples/sample-gm.ins
win_device=$win_examples/sample-device.midnam
win_ja=("$win_examples/ja/instruments.imd" "$win_examples/ja/drums.imd")

# The Linux command line, in a folder of its own: the template beside it is the one it uses.
linux_cli=$unpacked/linux/$name/mapweld
LC_ALL=C.UTF-8 "$linux_cli" -o "$out/linux-sample.xml" "$sample" >/dev/null
same "$out/linux-sample.xml" "$root/tests/fixtures/sample-synth.xml" "Linux mapweld: sample-synth"
LC_ALL=C.UTF-8 "$linux_cli" -o "$out/linux-gm.xml" "$gm" >/dev/null 2>&1
same "$out/linux-gm.xml" "$root/tests/fixtures/sample-gm.xml" "Linux mapweld: sample-gm.ins"
LC_ALL=C.UTF-8 "$linux_cli" -o "$out/linux-device.xml" "$device" >/dev/null 2>&1
same "$out/linux-device.xml" "$root/tests/fixtures/sample-device.xml" \
    "Linux mapweld: sample-device.midnam"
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
run() { "$root/cmake/wine-run.sh" "$@"; }
windows_cli=$unpacked/windows/$name/mapweld-cli.exe
run "$windows_cli" -o "$(winpath "$out/windows-sample.xml")" "$(winpath "$win_sample")" \
    >/dev/null 2>&1 || true
same "$out/windows-sample.xml" "$root/tests/fixtures/sample-synth.xml" \
    "Windows mapweld-cli.exe: sample-synth"
run "$windows_cli" -o "$(winpath "$out/windows-gm.xml")" "$(winpath "$win_gm")" >/dev/null 2>&1 ||
    true
same "$out/windows-gm.xml" "$root/tests/fixtures/sample-gm.xml" \
    "Windows mapweld-cli.exe: sample-gm.ins"
run "$windows_cli" -o "$(winpath "$out/windows-device.xml")" "$(winpath "$win_device")" \
    >/dev/null 2>&1 || true
same "$out/windows-device.xml" "$root/tests/fixtures/sample-device.xml" \
    "Windows mapweld-cli.exe: sample-device.midnam"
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
