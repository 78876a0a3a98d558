# Shell helpers shared by the scripts and cmake/wine-run.sh; sourced, never run. POSIX sh.
#
#   apt_install PACKAGE...     installs the packages that are missing (Debian), as root or
#                              through sudo, updating the package lists once
#   winpath PATH               prints the Windows path under which Wine's programs see PATH
#                              (drive Z: is the Linux file system)
#   wine_stop PREFIX           ends the Wine session of the prefix: its wineserver and the
#                              programs still running in it (none running is no error)
#   xvfb_start FOLDER SCREEN   starts a private Xvfb on a free display with the given screen
#                              (e.g. 1024x768x24); its log and display number go to FOLDER;
#                              sets xvfb_pid and DISPLAY, or prints why and returns 1

apt_install() {
    _missing=""
    for _package in "$@"; do
        _status=$(dpkg-query -W -f='${db:Status-Status}' "$_package" 2>/dev/null || true)
        [ "$_status" = installed ] || _missing="$_missing $_package"
    done
    [ -n "$_missing" ] || return 0
    _sudo=""
    [ "$(id -u)" -eq 0 ] || _sudo=sudo
    echo "$(basename "$0"): installing$_missing"
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $_sudo apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $_sudo apt-get install -y -qq $_missing >/dev/null
}

winpath() {
    printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"
}

wine_stop() {
    WINEPREFIX="$1" wineserver -k >/dev/null 2>&1 || true
}

# Xvfb picks the display itself (-displayfd), so that several runs never race for one. It
# inherits no descriptor above 2: the callers' locks must not stay held by it.
xvfb_start() {
    rm -f "$1/xvfb.display"
    Xvfb -displayfd 7 -screen 0 "$2" -nolisten tcp 7>"$1/xvfb.display" </dev/null \
        >"$1/xvfb.log" 2>&1 8>&- 9>&- &
    xvfb_pid=$!
    _tries=0
    while [ ! -s "$1/xvfb.display" ]; do
        _tries=$((_tries + 1))
        # A minute only tells an Xvfb that will never come up from a slow start on a busy machine.
        if [ $_tries -gt 600 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start within a minute, see $1/xvfb.log" >&2
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$1/xvfb.display")"
    export DISPLAY
    unset XAUTHORITY
}
