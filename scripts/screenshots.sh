#!/bin/sh
# Makes the README's pictures of the wizard, docs/screenshots/*.png: mapweld.exe runs under Wine
# on a private X display and is walked through the three steps on the examples in examples/ja
# by wizard_driver.exe, which presses its buttons and fills its file dialogs from outside as a
# user would; each step, the module's tree, the success message and the About box are cut out of
# the screen. Then the same again at 150 % (144 DPI) into docs/screenshots/dpi144/.
#
# Usage: scripts/screenshots.sh [BUILD_FOLDER]
#   BUILD_FOLDER: a MinGW cross build (default: build-win), configured with
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake; the two programs are built if needed.
#   MAPWELD_SCREENSHOT_DPI: take only the pictures at this DPI (LogPixels), into
#   docs/screenshots/dpiN/ unless it is 96.
# Needs Wine, Xvfb, ImageMagick and fonts-ipafont-gothic; registers Wine's Marlett font and the
# proportional stand-in for the dialogs' font (res/wine-ms-pgothic.reg) in its own prefix. The
# Wine prefix is BUILD_FOLDER/screenshots-prefix (screenshots-prefix-dpiN at another DPI), made on
# the first run.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
build=$(cd "${1:-$root/build-win}" && pwd)
dpi=${MAPWELD_SCREENSHOT_DPI:-96}
out=$root/docs/screenshots
prefix=$build/screenshots-prefix
if [ "$dpi" != 96 ]; then
    out=$out/dpi$dpi
    prefix=$prefix-dpi$dpi
fi

cmake --build "$build" --target mapweld_gui wizard_driver >/dev/null

work=$(mktemp -d)
xvfb=""
app=""
export MAPWELD_WINE_PREFIX="$prefix"
export MAPWELD_WINE_DPI="$dpi"  # taken when the prefix is made
export MAPWELD_WINE_DESKTOP=1024x768  # the size of the display below
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    wine_stop "$MAPWELD_WINE_PREFIX"
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A display of our own, so that nothing else shows up in the pictures.
xvfb_status=0
xvfb_start "$work" 1024x768x24 || xvfb_status=$?
xvfb=$xvfb_pid  # stopped at exit, also when it did not come up
[ "$xvfb_status" -eq 0 ] || exit 1

run() { "$root/cmake/wine-run.sh" "$@"; }
drive() { run "$build/wizard_driver.exe" "$@"; }

# Cuts the wizard's window (and the box over it, if any) out of the screen. The driver paints
# both before it tells where they are; Wine hands what was painted to the X server a little
# later, so the picture is taken once two captures in a row are the same. Wine's desktop fills
# the display, so that its coordinates are the screen's.
# With "box" as the second argument, the box over the wizard alone.
shot() {
    rect=$(drive rect ${2:-}) || exit 1
    # shellcheck disable=SC2086  # the four numbers
    set -- "$1" $rect
    crop="${4}x${5}+${2}+${3}"
    import -window root -crop "$crop" +repage "$work/before.png"
    # Two minutes only tell a screen that keeps changing from a slow machine.
    deadline=$(($(date +%s) + 120))
    while :; do
        sleep 0.2  # how often to look, not how long painting takes
        import -window root -crop "$crop" +repage "$work/now.png"
        compare -metric AE "$work/before.png" "$work/now.png" null: 2>/dev/null && break
        if [ "$(date +%s)" -gt "$deadline" ]; then
            echo "$0: the screen did not stop changing within two minutes for $1.png" >&2
            exit 1
        fi
        mv "$work/now.png" "$work/before.png"
    done
    mv "$work/now.png" "$out/$1.png"
    echo "wrote ${out#"$root"/}/$1.png"
}

# The dialogs' font has a free stand-in with the same metrics (fonts-ipafont-gothic), so that
# the texts take the room they were laid out for: the same .reg file the release zip gives Wine
# users. Without it Wine picks a monospaced Japanese font and cuts the texts.
fc-list | grep -q IPAPGothic ||
    echo "$0: IPAPGothic is missing (fonts-ipafont-gothic): texts may not fit" >&2
run regedit "$(winpath "$root/res/wine-ms-pgothic.reg")" >/dev/null 2>&1

# The caption buttons are glyphs of Wine's Marlett font. Wine does not find the fonts of its own
# data folder in this installation, so that the buttons would show as letters ("r", "0"):
# the font goes into the prefix's Fonts folder, where every program finds it.
marlett=$(find /usr/share/wine /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine -name marlett.ttf \
    2>/dev/null | head -n1)
if [ -n "$marlett" ]; then
    mkdir -p "$MAPWELD_WINE_PREFIX/drive_c/windows/Fonts"
    cp "$marlett" "$MAPWELD_WINE_PREFIX/drive_c/windows/Fonts/marlett.ttf"
    run reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
        /v 'Marlett (TrueType)' /d marlett.ttf /f >/dev/null 2>&1
else
    echo "$0: Wine's marlett.ttf is missing: the caption buttons will show as letters" >&2
fi

# A caret that blinks would be in one picture and not in the next: it stays on, as after a click.
run reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /d -1 /f >/dev/null 2>&1

# The examples in a folder of the Windows drive, as a user would have them; made afresh, so that
# the module written by an earlier run does not make the save dialog ask to replace it.
rm -rf "$MAPWELD_WINE_PREFIX/drive_c/imd"
mkdir -p "$MAPWELD_WINE_PREFIX/drive_c/imd"
cp "$root/examples/ja/instruments.imd" "$root/examples/ja/drums.imd" \
    "$root/examples/sample-gm.ins" "$MAPWELD_WINE_PREFIX/drive_c/imd/"

mkdir -p "$out"
run "$build/mapweld.exe" &
app=$!
drive wait

drive add 'C:\imd\instruments.imd'
drive add 'C:\imd\drums.imd'
shot step1-files

drive next
drive type 1004 "ソフト音源"
shot step2-settings

drive tree
shot tree box
drive close-box

drive next
shot step3-export

drive export 'C:\imd\module.xml'
drive wait-box
shot step3-written
drive close-box

drive about
drive wait-box
shot about
drive close-box

# An .ins file of two instrument definitions beside the imd files: step 2 offers the choice.
drive back
drive back
drive add 'C:\imd\sample-gm.ins'
drive next
shot step2-definitions

drive exit
wait "$app"
app=""

if [ -z "${MAPWELD_SCREENSHOT_DPI:-}" ]; then
    MAPWELD_SCREENSHOT_DPI=144 "$0" "$build"
fi
