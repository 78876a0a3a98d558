#!/usr/bin/env bash
# The Windows side of the tests: builds the programs and test suites with MinGW-w64 in build-win,
# runs every suite as a Windows program under Wine (ctest), then checks that the Windows command
# line writes the same bytes as the Linux one (build/mapweld) for the same inputs. Prints how long
# each part took. As root it first mounts two small places for the file tests (see
# prepare_places), and unmounts them however it ends.
#   MAPWELD_WIN_BUILD_DIR     the Windows build folder (default build-win)
#   MAPWELD_NATIVE_BUILD_DIR  the Linux build to compare with (default build; without one, the
#                             Linux command line is built in build-win/native)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
build=${MAPWELD_WIN_BUILD_DIR:-"$root/build-win"}
native=${MAPWELD_NATIVE_BUILD_DIR:-"$root/build"}
jobs=2  # the machine has two cores

started=$SECONDS
lap=$SECONDS
timings=""
timed() {  # records the time of the part that just ended
    timings+=$(printf '  %-34s %4d s' "$1" $((SECONDS - lap)))$'\n'
    lap=$SECONDS
}

work=$(mktemp -d)
mounts=()
finish() {
    # Ends this build's Wine sessions (and with them their private X displays): the suites' and
    # the wizard's.
    wine_stop "$build/wine-prefix"
    wine_stop "$build/wine-prefix-gui"
    # The places mounted for the tests, the last first; a busy one goes as soon as it is free.
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
    done
    rm -rf "$work"
    if [ -n "$timings" ]; then
        printf '\nWindows tests, time taken:\n%s  %-34s %4d s\n' "$timings" "total" \
            $((SECONDS - started))
    fi
}
trap finish EXIT

# The cross build needs the packages and the sources of Debian's expat that setup fetches.
"$root/scripts/setup.sh"
(cd "$root" && cmake --preset win -B "$build" >/dev/null)
cmake --build "$build" -j"$jobs"
timed "cross build"

# Places for the tests of a folder that cannot be written and of a disk that fills, which the
# Windows tests cannot make themselves (Wine runs them as root, but they cannot mount), named to
# them in variables; without one the test says why it skips. Only root may mount them:
# - a folder made read-only by a read-only bind mount, with a writable file mounted on its
#   module.xml: the file can be written in place, but nothing can be made beside it;
# - a file system of 256 KB, far too small for the module the test writes there.
prepare_places() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "not root: the tests of a folder that cannot be written and of a full disk skip"
        return 0
    fi
    local folder=$work/unwritable disk=$work/small-disk
    mkdir -p "$folder" "$disk"
    : >"$folder/module.xml"
    : >"$work/module-writable.xml"
    if mount --bind "$folder" "$folder" && mounts+=("$folder") &&
        mount -o remount,bind,ro "$folder" &&
        mount --bind "$work/module-writable.xml" "$folder/module.xml" &&
        mounts+=("$folder/module.xml"); then
        export MAPWELD_TEST_UNWRITABLE_FOLDER
        MAPWELD_TEST_UNWRITABLE_FOLDER=$(winpath "$folder")
    else
        echo "cannot mount a read-only folder: the test of a folder that cannot be written skips"
    fi
    if mount -t tmpfs -o size=256k,mode=755 mapweld-small-disk "$disk" && mounts+=("$disk"); then
        export MAPWELD_TEST_SMALL_DISK
        MAPWELD_TEST_SMALL_DISK=$(winpath "$disk")
    else
        echo "cannot mount a small file system: the test of a full disk skips"
    fi
}
prepare_places

# The comparison below runs also when a suite fails; the script fails at the end.
ctest_status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" || ctest_status=$?
timed "ctest under Wine"

# The same conversions on both systems must give the same bytes.
if [ ! -x "$native/mapweld" ]; then
    native="$build/native"
    (cd "$root" && cmake --preset native -B "$native" -DBUILD_TESTING=OFF >/dev/null)
    cmake --build "$native" --target mapweld_cli -j"$jobs" >/dev/null
fi

mkdir -p "$work/in" "$work/linux" "$work/windows"
# A few inputs beyond the examples: CR-only line ends, a UTF-16 file with a byte-order mark, and
# Shift-JIS names whose trail bytes are ']' and '\' (ゾ, ソ).
printf '[IMD]\rName=CR only\r1=Map\r[Map]\rName=Tones\r1=N,0,0,0,Piano\r2=D,-,-,0,Keys\r[Keys]\r36=Kick\r' \
    >"$work/in/cr-only.imd"
printf '\xff\xfe' >"$work/in/utf16.imd"
printf '[IMD]\r\nName=Wide \xe2\x80\x94 \xe3\x82\xbe\r\n1=Map\r\n[Map]\r\nName=Map\r\n1=N,1,2,3,\xc3\xa9t\xc3\xa9\r\n' |
    iconv -f UTF-8 -t UTF-16LE >>"$work/in/utf16.imd"
printf '[IMD]\r\nName=\x83\x5d\x83\x5c\r\n1=\x83\x5d\r\n[\x83\x5d]\r\nName=\x83\x5c<&>\r\n1=D,0,0,0,\x83\x5c\r\n[\x83\x5c]\r\nName=\x83\x5d"\r\n36=\x83\x5c\x83\x5d\r\n' \
    >"$work/in/trail-bytes.imd"

# Ill-formed Unicode: both builds must write the same '?' for each row. UTF-8 with a mark: cut-off
# sequences, lone continuation bytes, overlong forms, an encoded surrogate, a value past U+10FFFF;
# UTF-16 with lone surrogates and a final odd byte; UTF-8 without a mark (valid, so read as UTF-8,
# and one bad byte, so read as Shift-JIS).
printf '\xef\xbb\xbf[IMD]\r\nName=bad \xe3\x82 \x80\xbf \xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xf0\x9f\x98 end\r\n1=M\r\n[M]\r\nName=\xe3\x83\x94\xe3\r\n1=N,0,0,0,\xf0\x9f\x98\x80 \xc3\xa9\r\n' \
    >"$work/in/utf8-ill-formed.imd"
printf '\xff\xfe' >"$work/in/utf16-ill-formed.imd"
printf '[\0I\0M\0D\0]\0\r\0\n\0N\0a\0m\0e\0=\0a\0\x3d\xd8b\0\x00\xdec\0\x3d\xd8\x3d\xd8\x00\xde\r\0\n\0' \
    >>"$work/in/utf16-ill-formed.imd"
printf '\xfe\xff\0[\0I\0M\0D\0]\0\n\0N\0a\0m\0e\0=\0x\xd8\x3d\0\n\0y' >"$work/in/utf16be-odd.imd"
printf '[IMD]\r\nName=\xe9\x9f\xb3\xe6\xba\x90 \xed\x94\xbc\r\n1=M\r\n[M]\r\nName=\xe3\x82\xb0\xe3\x83\xa9\xe3\x83\xb3\xe3\x83\x89\r\n1=N,0,0,0,\xe3\x80\x9c\r\n' \
    >"$work/in/utf8-unmarked.imd"
printf '[IMD]\r\nName=\xe9\x9f\xb3 \x83\x5c\r\n' >"$work/in/utf8-and-sjis.imd"
# Templates that declare UTF-8 and that are UTF-16.
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<ModuleData Name="%%MODULENAME%%" Folder="%%MODULEFOLDER%%">\r\n<InstrumentList>\r\n%%INSTRUMENTLIST%%</InstrumentList>\r\n<DrumSetList>\r\n%%DRUMSETLIST%%</DrumSetList>\r\n</ModuleData>\r\n' \
    >"$work/template-utf8.xml"
{ printf '\xff\xfe'; sed 's/UTF-8/UTF-16/' "$work/template-utf8.xml" | iconv -f UTF-8 -t UTF-16LE; } \
    >"$work/template-utf16.xml"

failures=0
compare() {  # compare NAME IMD_FILE... [-- OPTIONS...]
    local name=$1
    shift
    local files=() options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do files+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    options=("$@")
    local winfiles=() winoptions=()
    for f in "${files[@]}"; do winfiles+=("$(winpath "$f")"); done
    # Options that name existing files (--template) get the Windows path on Windows.
    for o in "${options[@]}"; do
        if [[ $o == /* ]] && [ -e "$o" ]; then winoptions+=("$(winpath "$o")"); else winoptions+=("$o"); fi
    done

    local linux_status=0 windows_status=0
    LC_ALL=C.UTF-8 "$native/mapweld" "${options[@]}" -o "$work/linux/$name.xml" "${files[@]}" \
        >/dev/null 2>&1 || linux_status=$?
    MAPWELD_WINE_LOCALE=${wine_locale:-ja_JP.UTF-8} \
        "$root/cmake/wine-run.sh" "$build/mapweld-cli.exe" "${winoptions[@]}" \
        -o "$(winpath "$work/windows/$name.xml")" "${winfiles[@]}" >/dev/null 2>&1 ||
        windows_status=$?
    if [ ! -e "$work/linux/$name.xml" ] && [ ! -e "$work/windows/$name.xml" ] &&
        [ "$linux_status" -eq "$windows_status" ]; then
        echo "same      $name (nothing written, exit status $linux_status)"
    elif [ "$linux_status" -ne "$windows_status" ]; then
        echo "DIFFERENT $name: exit status $linux_status on Linux, $windows_status on Windows"
        failures=$((failures + 1))
    elif ! cmp -s "$work/linux/$name.xml" "$work/windows/$name.xml"; then
        echo "DIFFERENT $name:"
        cmp "$work/linux/$name.xml" "$work/windows/$name.xml" || true
        failures=$((failures + 1))
    else
        echo "same      $name (exit status $linux_status)"
    fi
    compare_tree "$name" "${options[@]}" -- "${files[@]}" -- "${winoptions[@]}" -- "${winfiles[@]}"
    if [ -e "$work/linux/$name.xml" ]; then
        compare_tree "$name.xml read back" -- "$work/linux/$name.xml" -- -- \
            "$(winpath "$work/linux/$name.xml")"
    fi
}

# --show prints the same tree, with the same exit status, on both systems (a redirected Windows
# stream has CR LF line ends).
compare_tree() {  # compare_tree NAME OPTIONS... -- FILES... -- WINDOWS_OPTIONS... -- WINDOWS_FILES...
    local name=$1
    shift
    local options=() files=() winoptions=() winfiles=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    while [ "$1" != -- ]; do files+=("$1"); shift; done
    shift
    while [ "$1" != -- ]; do winoptions+=("$1"); shift; done
    shift
    winfiles=("$@")
    local linux_tree windows_tree
    linux_tree=$(LC_ALL=C.UTF-8 "$native/mapweld" --show "${options[@]}" "${files[@]}" 2>/dev/null
        echo "exit status $?")
    windows_tree=$(MAPWELD_WINE_LOCALE=${wine_locale:-ja_JP.UTF-8} \
        "$root/cmake/wine-run.sh" "$build/mapweld-cli.exe" --show "${winoptions[@]}" \
        "${winfiles[@]}" 2>/dev/null | tr -d '\r'
        echo "exit status ${PIPESTATUS[0]}")
    if [ "$linux_tree" = "$windows_tree" ]; then
        echo "same      $name shown ($(printf '%s\n' "$linux_tree" | wc -l) lines, ${linux_tree##*$'\n'})"
    else
        echo "DIFFERENT $name shown:"
        diff <(printf '%s\n' "$linux_tree") <(printf '%s\n' "$windows_tree") | head -20 || true
        failures=$((failures + 1))
    fi
}

compare sample-synth "$root/examples/sample-synth.imd"
compare sample-device "$root/examples/sample-device.midnam"
compare ja-merged "$root/examples/ja/instruments.imd" "$root/examples/ja/drums.imd" -- --folder Examples
compare named "$root/examples/sample-synth.imd" -- --name 'ソフト音源 <&>"'"'" --folder '表示/フォルダ'
for f in "$work"/in/*.imd; do
    compare "fixture-$(basename "$f" .imd)" "$f"
done
compare missing-file "$work/in/does-not-exist.imd"
# .ins files: the example, its instruments merged with an imd file's drums, every reason.
compare sample-gm "$root/examples/sample-gm.ins"
compare gm-and-ja-drums "$root/examples/sample-gm.ins" "$root/examples/ja/drums.imd" -- \
    --instrument "Sample GM"
compare ins-every-reason "$root/tests/fixtures/explain/every-reason.ins"
# Code pages named for the files, names outside ASCII, and templates in other encodings.
compare codepage-65001 "$work/in/utf8-unmarked.imd" -- --codepage 65001 --name 'Café 피아노 〜'
compare codepage-1252 "$work/in/utf8-unmarked.imd" -- --codepage 1252 --name 'Café'
compare codepage-936 "$root/examples/sample-synth.imd" -- --codepage 936 --folder '音源'
compare template-utf8 "$root/examples/ja/instruments.imd" "$work/in/utf8-unmarked.imd" -- \
    --template "$work/template-utf8.xml"
compare template-utf16 "$root/examples/ja/instruments.imd" -- --template "$work/template-utf16.xml"
# The Windows program on an English (code page 1252) and a Chinese (936) system: the same bytes.
for wine_locale in en_US.UTF-8 zh_CN.UTF-8; do
    if ! locale -a 2>/dev/null | grep -qix "${wine_locale%%.*}\.utf-\?8"; then
        echo "DIFFERENT: the $wine_locale locale is missing (scripts/setup.sh generates it)"
        failures=$((failures + 1))
        continue
    fi
    compare "ja-merged-$wine_locale" "$root/examples/ja/instruments.imd" "$root/examples/ja/drums.imd" -- --folder 表示
    compare "utf8-unmarked-$wine_locale" "$work/in/utf8-unmarked.imd"
    compare "utf16-$wine_locale" "$work/in/utf16.imd"
done
wine_locale=

# Standard output carries the same bytes as a file.
LC_ALL=C.UTF-8 "$native/mapweld" -o - "$root/examples/sample-synth.imd" \
    >"$work/linux/stdout.xml" 2>/dev/null || true
"$root/cmake/wine-run.sh" "$build/mapweld-cli.exe" -o - \
    "$(winpath "$root/examples/sample-synth.imd")" >"$work/windows/stdout.xml" 2>/dev/null || true
if [ -s "$work/linux/stdout.xml" ] && cmp -s "$work/linux/stdout.xml" "$work/windows/stdout.xml"; then
    echo "same      sample-synth on standard output"
else
    echo "DIFFERENT sample-synth on standard output"
    failures=$((failures + 1))
fi
timed "Linux and Windows outputs compared"

if [ "$failures" -ne 0 ]; then
    echo "$failures conversions differ between Linux and Windows"
fi
[ "$failures" -eq 0 ] && [ "$ctest_status" -eq 0 ]
