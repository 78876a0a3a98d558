#!/bin/sh
# Runs a Windows program under Wine:  wine-run.sh PROGRAM.exe [ARGUMENTS...]
# This is the cross build's CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs the Windows tests
# through it.
#
# - The Wine prefix is `wine-prefix` in the build folder that holds the program (the nearest
#   folder above it with a CMakeCache.txt), or $MAPWELD_WINE_PREFIX. It is created once with
#   `wineboot -i`, under a lock, so that tests started in parallel wait for it instead of racing.
# - LC_ALL=ja_JP.UTF-8 makes Wine's ANSI code page 932 ($MAPWELD_WINE_LOCALE picks another for
#   one program: en_US.UTF-8 gives 1252, zh_CN.UTF-8 936); no Mono or Gecko prompts; no Wine logs.
# - Programs run in one Wine virtual desktop of $MAPWELD_WINE_DESKTOP (default 1280x1024, the
#   private display's size), set when the prefix is made.
# - A prefix made with MAPWELD_WINE_DPI set has that display scale (LogPixels; 144 is 150 %), and
#   one made with MAPWELD_WINE_REG set has that .reg file imported: give such a prefix a folder of
#   its own (MAPWELD_WINE_PREFIX), since both only apply when the prefix is made.
# - Arguments and environment go to the program as they are: whoever calls it passes Windows
#   paths (Z:\...) where the program needs paths.
# - The display is $DISPLAY when its X server is there, otherwise a private Xvfb. Wine's desktop
#   process picks its display when the Wine session starts and every program of the session
#   uses that one, so the session always gets a display, also for console programs. The Xvfb
#   ends shortly after the session.
# - The Wine session (its server and background processes) is started apart from the program's
#   output, and stays a few seconds after the last program so that the next test finds it
#   running. Otherwise ctest would wait on the output pipe for the session to end.
set -eu
. "$(dirname "$0")/../scripts/common.sh"

if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi
program=$1
shift

find_build_dir() {
    dir=$(cd "$(dirname "$1")" && pwd)
    while [ "$dir" != / ]; do
        if [ -f "$dir/CMakeCache.txt" ]; then
            echo "$dir"
            return 0
        fi
        dir=$(dirname "$dir")
    done
    return 1
}

if [ -n "${MAPWELD_WINE_PREFIX:-}" ]; then
    prefix=$MAPWELD_WINE_PREFIX
elif build=$(find_build_dir "$program"); then
    prefix=$build/wine-prefix
else
    echo "$0: $program is not inside a build folder; set MAPWELD_WINE_PREFIX" >&2
    exit 2
fi
state=$prefix.state
mkdir -p "$state"

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL="${MAPWELD_WINE_LOCALE:-ja_JP.UTF-8}"
# Only the 64-bit loader is installed; pointing at it directly skips the launcher's checks.
if [ -z "${WINELOADER:-}" ] && [ -x /usr/lib/wine/wine64 ]; then
    export WINELOADER=/usr/lib/wine/wine64
fi

display_usable() {
    case "${DISPLAY:-}" in
        "") return 1 ;;
        :*) number=${DISPLAY#:}; [ -S "/tmp/.X11-unix/X${number%%.*}" ] ;;
        *) return 0 ;;
    esac
}

xvfb_alive() {
    [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null
}

# Starts Xvfb on a free display, and a watcher that stops it once nobody holds the display
# users' lock: the programs hold it while they run, and so does the Wine server, which inherits
# it from the program that started it.
start_xvfb() {
    xvfb_start "$state" 1280x1024x24 || exit 1
    echo "$xvfb_pid" >"$state/xvfb.pid"
    (
        while :; do
            flock -x 8
            flock -u 8
            sleep 2  # the next test may be about to start
            if flock -x -n 8; then
                break
            fi
        done
        kill "$xvfb_pid" 2>/dev/null || true
        rm -f "$state/xvfb.pid" "$state/xvfb.display"
    ) 8>"$state/display-users.lock" </dev/null >/dev/null 2>&1 9>&- &
}

exec 9>"$state/setup.lock"
flock 9

if ! display_usable; then
    # The users' lock is taken before the look at the display, so that the watcher cannot stop
    # it between the look and the start of the program. The program keeps it (fd 8).
    exec 8>"$state/display-users.lock"
    flock -s 8
    if ! xvfb_alive; then
        start_xvfb
    fi
    export DISPLAY=":$(head -n1 "$state/xvfb.display")"
    unset XAUTHORITY
fi

# The prefix: created by the first program; the others wait for it.
if [ ! -f "$state/ready" ]; then
    rm -rf "$prefix"
    if ! wineboot -i </dev/null >"$state/wineboot.log" 2>&1 9>&-; then
        echo "$0: wineboot -i failed, see $state/wineboot.log" >&2
        exit 1
    fi
    # Windows that Wine frames itself: without a window manager, hiding or destroying a managed
    # window waits two seconds for a manager that never answers, and no caption is drawn.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
        </dev/null >>"$state/wineboot.log" 2>&1 9>&- || true
    # One virtual desktop, the size of the screen, in which Wine itself decides which window is
    # active, as Windows does. Without it Wine follows the X server's focus, and another program
    # of the session that maps or ends a window takes the keyboard from the window under test.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
        </dev/null >>"$state/wineboot.log" 2>&1 9>&- || true
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${MAPWELD_WINE_DESKTOP:-1280x1024}" /f \
        </dev/null >>"$state/wineboot.log" 2>&1 9>&- || true
    if [ -n "${MAPWELD_WINE_DPI:-}" ]; then
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d "$MAPWELD_WINE_DPI" /f </dev/null >>"$state/wineboot.log" 2>&1 9>&-
    fi
    if [ -n "${MAPWELD_WINE_REG:-}" ]; then
        wine reg import "$(winpath "$MAPWELD_WINE_REG")" \
            </dev/null >>"$state/wineboot.log" 2>&1 9>&-
    fi
    # The session that made the prefix opened its desktop before the settings above were there,
    # and every program started while it lasts would join that one: end it, so that the first
    # program already runs in the virtual desktop.
    wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$state/ready"
fi

# The session: a server that stays 10 seconds after its last program, and its background
# processes, started by `wineboot` with no output to hold.
if wineserver -p10 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
fi

exec 9>&-
exec wine "$program" "$@"
