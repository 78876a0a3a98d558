#!/bin/sh
# Installs what the native and the Windows builds and their tests need (Debian packages) and
# generates the locales the Windows tests run Wine under (ja_JP.UTF-8: code page 932, and an
# English and a Chinese one), and fetches the sources of Debian's expat, of the version the native
# build links, for the MinGW build to compile (/usr/src/expat-<version>). Safe to run again:
# only missing packages are installed, the package lists are updated at most once, and the sources
# are fetched only when that version's folder is missing.
set -eu
. "$(dirname "$0")/common.sh"

packages="cmake g++ googletest libxml2-utils libxml2-dev libexpat1-dev dpkg-dev clang libclang-rt-14-dev
g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-noto-cjk fonts-ipafont-gothic locales
imagemagick x11-apps clang-format strace acl attr python3"

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi

# shellcheck disable=SC2086
apt_install $packages

# ja_JP.UTF-8 for Wine's code page 932; en_US.UTF-8 (1252) and zh_CN.UTF-8 (936) for the checks
# that the Windows programs convert the same on English and Chinese systems.
for loc in ja_JP en_US zh_CN; do
    if locale -a 2>/dev/null | grep -qix "$loc\.utf-\?8"; then
        continue
    fi
    echo "setup: generating the $loc.UTF-8 locale"
    if [ -f /etc/locale.gen ] && grep -q "^# *$loc.UTF-8 UTF-8" /etc/locale.gen; then
        $sudo sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        $sudo locale-gen >/dev/null
    elif [ -f /etc/locale.gen ] && grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen; then
        $sudo locale-gen >/dev/null
    else
        $sudo localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
    fi
done

# expat for the MinGW build: Debian's source package of exactly the libexpat1-dev version
# installed, unpacked (with Debian's patches) into /usr/src/expat-<version> (the library in its
# expat/ folder), where the win preset looks for it (cmake/expat.cmake).
expat_version() { dpkg-query -W -f='${Version}' libexpat1-dev; }
expat_folder() { printf '/usr/src/expat-%s' "$(expat_version)"; }
if [ ! -f "$(expat_folder)/expat/lib/xmlparse.c" ]; then
    # The source indexes come from a deb-src entry beside each deb entry of Debian's archive, in
    # the one-line form (sources.list) or in deb822 form (debian.sources), whichever the system
    # uses; an entry that already gives sources is left as it is.
    if ! apt-cache showsrc expat 2>/dev/null | grep -q '^Package: expat'; then
        echo "setup: adding deb-src entries for Debian's source packages"
        entries=$(for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$list" ] && [ "$list" != /etc/apt/sources.list.d/mapweld-deb-src.list ] || continue
            sed -n 's/^[[:space:]]*deb[[:space:]]\(.*\/debian\(-security\)\{0,1\}\/\{0,1\}[[:space:]].*\)/deb-src \1/p' "$list"
        done)
        if [ -n "$entries" ]; then
            printf '%s\n' "$entries" | $sudo tee /etc/apt/sources.list.d/mapweld-deb-src.list >/dev/null
        fi
        for sources in /etc/apt/sources.list.d/*.sources; do
            [ -f "$sources" ] && [ "$sources" != /etc/apt/sources.list.d/mapweld-deb-src.sources ] || continue
            awk 'BEGIN { RS = ""; FS = "\n" }
                {
                    deb = 0; debian = 0
                    for (i = 1; i <= NF; i++) {
                        if ($i ~ /^Types:/ && $i ~ /[ \t]deb([ \t]|$)/) deb = 1
                        if ($i ~ /^URIs:/ && $i ~ /\/debian(-security)?\/?([ \t]|$)/) debian = 1
                    }
                    if (!deb || !debian) next
                    for (i = 1; i <= NF; i++) print ($i ~ /^Types:/ ? "Types: deb-src" : $i)
                    print ""
                }' "$sources"
        done >"${TMPDIR:-/tmp}/mapweld-deb-src.$$"
        if [ -s "${TMPDIR:-/tmp}/mapweld-deb-src.$$" ]; then
            $sudo cp "${TMPDIR:-/tmp}/mapweld-deb-src.$$" /etc/apt/sources.list.d/mapweld-deb-src.sources
        fi
        rm -f "${TMPDIR:-/tmp}/mapweld-deb-src.$$"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
    fi
    # An installed version that the archive no longer carries (a newer point or security release
    # replaced it) is brought up to the archive's, so that both builds use one version.
    if ! apt-cache showsrc expat | grep -q "^Version: $(expat_version)\$"; then
        echo "setup: the archive no longer has expat $(expat_version): updating libexpat1-dev"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq libexpat1-dev >/dev/null
    fi
    folder=$(expat_folder)
    if [ ! -f "$folder/expat/lib/xmlparse.c" ]; then
        echo "setup: fetching Debian's expat $(expat_version) sources into $folder"
        fetch=$($sudo mktemp -d /usr/src/.expat-fetch.XXXXXX)
        (cd "$fetch" && $sudo apt-get source -qq "expat=$(expat_version)" >/dev/null 2>&1) ||
            { $sudo rm -rf "$fetch"; echo "setup: apt-get source expat=$(expat_version) failed" >&2; exit 1; }
        unpacked=$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name 'expat-*' | head -n 1)
        [ -n "$unpacked" ] && [ -f "$unpacked/expat/lib/xmlparse.c" ] ||
            { $sudo rm -rf "$fetch"; echo "setup: the expat source package holds no expat/lib/xmlparse.c" >&2; exit 1; }
        $sudo rm -rf "$folder"
        $sudo mv "$unpacked" "$folder"
        $sudo rm -rf "$fetch"
    fi
fi
