#!/bin/sh
# Installs what the native and the Windows builds and their tests need (Debian packages) and
# generates the locales the Windows tests run Wine under (ja_JP.UTF-8: code page 932, and an
# English and a Chinese one). Safe to run again:
# only missing packages are installed, and the package lists are updated at most once.
set -eu
. "$(dirname "$0")/common.sh"

packages="cmake g++ googletest libxml2-utils libxml2-dev clang libclang-rt-14-dev
g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-noto-cjk fonts-ipafont-gothic locales
imagemagick x11-apps clang-format strace acl attr"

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
